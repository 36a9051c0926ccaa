/*
 * Draws a glyph run cluster by cluster, each with its own opacity, transform and blur taken from a
 * collection of animations. drawGlyphRun() resets the shared cluster state, lets applyAnimation()
 * fold in each animation in collection order, then passes the result to drawSharp() or, when there
 * is blur and a scratch picture, to drawBlurred(). That state lives in members and is valid for
 * one cluster only, so a renderer must not draw from two threads at once. The object deletes
 * itself when release() brings its reference count to zero.
 */
#include "titles/animatedtextrenderer.h"

#include "titles/glyphblur.h"
#include "titles/textanimation.h"
#include "titles/textanimationcollection.h"
#include "titles/textdrawingcontext.h"
#include "titles/textglyphrun.h"

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <cmath>
#include <new>

namespace {

// The blur's standard deviation in pixels at a blur amount of 1.
constexpr float BlurSigmaPerAmount = 40.0f;
// From this amount on a cluster is blurred beyond recognition and is not drawn at all.
constexpr float HiddenBlurAmount = 0.999f;
// Larger working pictures are drawn smaller still, whatever the blur.
constexpr int MaxScratchSide = 4096;

void drawGlyphs(QPainter *painter, const TextGlyphRun::Cluster &cluster, QPointF origin, const QBrush &brush)
{
    // drawGlyphRun() paints with the pen, so the brush travels in it.
    painter->setPen(QPen(brush, 0));
    for (const QGlyphRun &glyphs : cluster.glyphs)
        painter->drawGlyphRun(origin, glyphs);
}

// The outlines of the cluster's glyphs. A blurred cluster is drawn from them rather than from
// rasterised glyphs, because the small working picture would hint glyphs at a size several
// times smaller and move their edges by pixels of the final size.
QPainterPath outline(const TextGlyphRun::Cluster &cluster, QPointF origin)
{
    QPainterPath path;
    for (const QGlyphRun &glyphs : cluster.glyphs) {
        const QRawFont font = glyphs.rawFont();
        const QVector<quint32> indexes = glyphs.glyphIndexes();
        const QVector<QPointF> positions = glyphs.positions();
        for (int i = 0; i < indexes.size() && i < positions.size(); ++i)
            path.addPath(font.pathForGlyph(indexes.at(i)).translated(origin + positions.at(i)));
    }
    return path;
}

// The pixels the cluster's glyphs cover, relative to the cluster's origin on the baseline.
QRectF inkBounds(const TextGlyphRun::Cluster &cluster)
{
    QRectF bounds;
    for (const QGlyphRun &glyphs : cluster.glyphs) {
        const QRawFont font = glyphs.rawFont();
        const QVector<quint32> indexes = glyphs.glyphIndexes();
        const QVector<QPointF> positions = glyphs.positions();
        for (int i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QRectF glyph = font.boundingRect(indexes.at(i));
            // Glyphs without ink, such as a space, add nothing.
            if (!glyph.isEmpty())
                bounds |= glyph.translated(positions.at(i));
        }
    }
    return bounds;
}

const KeyframeTrack *findTrack(const TextAnimation *animation, TextAnimationProperty property)
{
    // The pointer leads into the animation's own table and holds only while that table is
    // unchanged.
    auto found = animation->tracks.constFind(property);
    return found == animation->tracks.constEnd() ? nullptr : &found.value();
}

} // namespace

struct AnimatedTextRenderer::ClusterDraw
{
    TextDrawingContext *context = nullptr;
    const TextGlyphRun::Cluster *cluster = nullptr;
    QPointF origin;
    QTransform transform;
    qreal baseOpacity = 1.0;
    bool shadow = false;
    QPointF shadowOffset;
};

HRESULT createAnimatedTextRenderer(float pixelsPerDip, AnimatedTextRenderer **renderer)
{
    if (!renderer)
        return E_INVALIDARG;
    *renderer = new (std::nothrow) AnimatedTextRenderer(pixelsPerDip);
    return *renderer ? S_OK : E_OUTOFMEMORY;
}

AnimatedTextRenderer::AnimatedTextRenderer(float pixelsPerDip)
    : m_pixelsPerDip(pixelsPerDip)
{
}

int AnimatedTextRenderer::addRef()
{
    return ++m_referenceCount;
}

int AnimatedTextRenderer::release()
{
    // Kept in a local because no member may be read after the delete.
    const int remaining = --m_referenceCount;
    if (remaining == 0)
        delete this;
    return remaining;
}

void AnimatedTextRenderer::resetClusterState()
{
    m_opacity = 1.0f;
    m_blurAmount = 0.0f;
    m_scaleMatrix.reset();
    m_translationMatrix.reset();
    m_rotationMatrix.reset();
}

void AnimatedTextRenderer::applyAnimation(TextAnimation *animation, int time, QPointF centre, float weight)
{
    if (!animation)
        return;
    const float w = weight;

    // Translation: the last animation with a non-zero offset decides.
    float dx = 0.0f;
    float dy = 0.0f;
    // The common track sets both axes and a track for one axis then replaces its value: Translate
    // 10 and TranslateY 4 at weight 0.5 give dx 5 and dy 2.
    if (const KeyframeTrack *track = findTrack(animation, AnimTranslate))
        dx = dy = track->valueAt(time) * w;
    if (const KeyframeTrack *track = findTrack(animation, AnimTranslateX))
        dx = track->valueAt(time) * w;
    if (const KeyframeTrack *track = findTrack(animation, AnimTranslateY))
        dy = track->valueAt(time) * w;
    if (dx != 0.0f || dy != 0.0f)
        m_translationMatrix = QTransform::fromTranslate(dx, dy);

    // Scale about the centre.
    float sx = 1.0f;
    float sy = 1.0f;
    // The weight blends between full size and the keyed scale: 0.9 at weight 0.5 gives 0.95, and
    // weight 0 leaves 1.
    if (const KeyframeTrack *track = findTrack(animation, AnimScale))
        sx = sy = 1.0f + w * (track->valueAt(time) - 1.0f);
    if (const KeyframeTrack *track = findTrack(animation, AnimScaleX))
        sx = 1.0f + w * (track->valueAt(time) - 1.0f);
    if (const KeyframeTrack *track = findTrack(animation, AnimScaleY))
        sy = 1.0f + w * (track->valueAt(time) - 1.0f);
    if (sx != 1.0f || sy != 1.0f) {
        const qreal cx = centre.x();
        const qreal cy = centre.y();
        // The offset holds the centre still: with cx 100 and sx 0.9 it is 10, and 100 * 0.9 + 10
        // is 100 again.
        m_scaleMatrix = QTransform(sx, 0.0, 0.0, sy, cx - cx * sx, cy - cy * sy);
    }

    if (const KeyframeTrack *track = findTrack(animation, AnimOpacity)) {
        const float v = track->valueAt(time);
        // Add and subtract work with the difference between value and weight. For add, value 0.2
        // at weight 1 takes opacity 1 to 0.2, while weight 0 gives 1.2, which the caller bounds to
        // 1 after the last animation. The other modes ignore the weight.
        switch (animation->opacityMode) {
        case TextAnimation::OpacityAdd:
            m_opacity += v - w;
            break;
        case TextAnimation::OpacitySubtract:
            m_opacity -= v - w;
            break;
        case TextAnimation::OpacityMin:
            m_opacity = std::min(v, m_opacity);
            break;
        case TextAnimation::OpacityMax:
            m_opacity = std::max(v, m_opacity);
            break;
        default:
            m_opacity = v;
            break;
        }
    }

    // Rotation in degrees, clockwise on screen, about the centre.
    if (const KeyframeTrack *track = findTrack(animation, AnimRotation)) {
        // QTransform applies the last call first: the centre moves to the origin, the turn
        // happens, and the centre moves back.
        QTransform rotation;
        rotation.translate(centre.x(), centre.y());
        rotation.rotate(track->valueAt(time) * w);
        rotation.translate(-centre.x(), -centre.y());
        m_rotationMatrix = rotation;
    }

    // Blur adds up over the animations; the caller bounds the sum to 0..1.
    if (const KeyframeTrack *track = findTrack(animation, AnimBlur))
        m_blurAmount += track->valueAt(time) * w;
}

HRESULT AnimatedTextRenderer::drawGlyphRun(TextDrawingContext *context, float baselineOriginX, float baselineOriginY,
                                           const TextGlyphRun &glyphRun, TextAnimationCollection *drawingEffect)
{
    if (!context || !context->painter || !context->painter->isActive())
        return S_OK;
    QPainter *painter = context->painter;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QTransform saved = painter->worldTransform();
    const qreal baseOpacity = painter->opacity();

    // Whole-text animations act about the middle of the target picture.
    bool invertible = false;
    // If the transform can't be inverted, the fallback centre has no effect on the picture,
    // because each cluster's transform is then singular too and is skipped below.
    const QTransform toUser = saved.inverted(&invertible);
    const QPointF deviceCentre(painter->device()->width() * 0.5, painter->device()->height() * 0.5);
    const QPointF textCentre = invertible ? toUser.map(deviceCentre) : deviceCentre;

    // Keyframe times are thousandths of the progress: 0.5 becomes 500.
    const int time = int(context->progress * 1000.0f);
    // Odd bidi levels run right to left.
    const bool rightToLeft = glyphRun.bidiLevel & 1;
    qreal penX = baselineOriginX;
    const qreal baselineY = baselineOriginY;
    for (const TextGlyphRun::Cluster &cluster : glyphRun.clusters) {
        // The pen marks the cluster's leading edge. From pen 200 with advance 20, left is 200 and
        // the pen goes on to 220; right to left, left is 180 and the pen goes on to 180.
        const qreal left = rightToLeft ? penX - cluster.advance : penX;
        const QPointF centre(left + cluster.advance * 0.5, baselineY + glyphRun.descent);

        resetClusterState();
        if (drawingEffect) {
            for (int i = 0; i < drawingEffect->count(); ++i) {
                TextAnimation *animation = drawingEffect->at(i);
                if (!animation)
                    continue;
                if (animation->unitType == TextAnimation::UnitWholeText) {
                    // Every cluster gets the same centre and full weight, so the text moves as one
                    // piece.
                    applyAnimation(animation, time, textCentre, 1.0f);
                    continue;
                }
                if (animation->unitType == TextAnimation::UnitWord &&
                    (animation->wordStarts.isEmpty() || animation->wordStarts.last() != context->text.size()))
                    animation->wordStarts = TextAnimation::findWordStarts(context->text);
                applyAnimation(animation, time, centre, animation->weight(cluster.firstGlyph, time));
            }
            m_blurAmount = qBound(0.0f, m_blurAmount, 1.0f);
        }
        // Bounded only now, so that a sum may leave the range between two animations.
        m_opacity = qBound(0.0f, m_opacity, 1.0f);

        ClusterDraw draw;
        draw.context = context;
        draw.cluster = &cluster;
        draw.origin = QPointF(left, baselineY);
        // Qt multiplies row vectors from the left, so a point is rotated first, then scaled,
        // moved, and last taken through the painter's own transform.
        draw.transform = m_rotationMatrix * m_scaleMatrix * m_translationMatrix * saved;
        draw.baseOpacity = baseOpacity;
        draw.shadow = context->shadowOffsetX != 0.0f && context->shadowOffsetY != 0.0f &&
                      context->shadowBrush.style() != Qt::NoBrush;
        draw.shadowOffset = QPointF(context->shadowOffsetX, context->shadowOffsetY);
        // A cluster scaled to nothing has nothing to show.
        if (draw.transform.isInvertible()) {
            if (m_blurAmount > 0.0f && context->scratchImage)
                drawBlurred(draw);
            else
                drawSharp(draw);
        }
        // Advances for skipped clusters too, or those after them would shift.
        penX = rightToLeft ? penX - cluster.advance : penX + cluster.advance;
    }
    painter->restore();
    return S_OK;
}

void AnimatedTextRenderer::drawSharp(const ClusterDraw &draw)
{
    QPainter *painter = draw.context->painter;
    painter->setWorldTransform(draw.transform);
    if (draw.shadow) {
        painter->setOpacity(draw.baseOpacity);
        drawGlyphs(painter, *draw.cluster, draw.origin + draw.shadowOffset, draw.context->shadowBrush);
    }
    painter->setOpacity(draw.baseOpacity * m_opacity);
    drawGlyphs(painter, *draw.cluster, draw.origin, draw.context->brush);
}

void AnimatedTextRenderer::drawBlurred(const ClusterDraw &draw)
{
    if (m_blurAmount >= HiddenBlurAmount)
        return;
    QRectF ink = inkBounds(*draw.cluster);
    if (ink.isEmpty())
        return;
    if (draw.shadow)
        ink |= ink.translated(draw.shadowOffset);

    // The working picture holds the glyphs with room for the blur to spread (three deviations),
    // drawn `factor` times smaller (see glyphblur.h).
    const float sigma = m_blurAmount * BlurSigmaPerAmount;
    // Blur 0.5 gives sigma 20 and a margin of 60 + 2 = 62 on each side.
    const qreal margin = std::ceil(3.0 * sigma) + 2.0;
    const QRectF area = ink.adjusted(-margin, -margin, margin, margin).translated(draw.origin);
    int factor = glyphblur::downscaleFactor(sigma);
    // An area 10000 wide with factor 1 ends at 3: 10000 / 2 is still over 4096, 10000 / 3 is not.
    while (area.width() / factor > MaxScratchSide || area.height() / factor > MaxScratchSide)
        ++factor;
    const QSize size(int(std::ceil(area.width() / factor)), int(std::ceil(area.height() / factor)));

    QImage &scratch = *draw.context->scratchImage;
    // The caller's picture is reused while size and format fit, so it must be cleared of the
    // previous cluster.
    if (scratch.size() != size || scratch.format() != QImage::Format_ARGB32_Premultiplied)
        scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        // The inner block ends this painter before the blur works on the pixels.
        QPainter small(&scratch);
        small.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        small.scale(1.0 / factor, 1.0 / factor);
        small.translate(-area.topLeft());
        const QPainterPath glyphs = outline(*draw.cluster, draw.origin);
        if (draw.shadow)
            small.fillPath(glyphs.translated(draw.shadowOffset), draw.context->shadowBrush);
        small.setOpacity(m_opacity);
        small.fillPath(glyphs, draw.context->brush);
    }
    glyphblur::blur(scratch, glyphblur::smallSigma(sigma, factor));

    QPainter *painter = draw.context->painter;
    painter->setWorldTransform(draw.transform);
    // The painter's own opacity comes in once, here, over the whole picture.
    painter->setOpacity(draw.baseOpacity);
    // The target is the rounded-up size times the factor, not the area, so pixels aren't squeezed:
    // width 101 at factor 4 is 26 pixels, drawn 104 wide.
    painter->drawImage(QRectF(area.topLeft(), QSizeF(size) * factor), scratch);
}
