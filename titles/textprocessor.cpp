/*
 * Draws a clip's title or subtitle onto a frame on the GPU for one moment in time. The render
 * method takes the timing from the clip, lays the text out as a picture, and runs up to three
 * chains of shader layers: on the text itself, on the frame behind it, and on the frame with the
 * text over it. Each chain feeds one layer's result to the next through pool targets that have a
 * single owner at a time. Text pictures and layer pictures are cached in the processor, while GPU
 * copies stay in the clip's record between frames. The frame size has to be set first, since
 * without it no text is laid out.
 */
#include "titles/textprocessor.h"

#include "document/clipproperties.h"
#include "foundation/propertykeys.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/effectkeys.h"
#include "render/render.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"
#include "titles/cliprecord.h"
#include "titles/colorsettingsrange.h"
#include "titles/itextlayerhost.h"
#include "titles/presetlayerkeys.h"
#include "titles/simpleimagecache.h"
#include "titles/textanimationphases.h"
#include "titles/textpresetlayers.h"
#include "titles/textpresetlook.h"
#include "titles/textrender.h"
#include "titles/textrenderfactory.h"
#include "titles/transformranges.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace PK = PropertyKeys;

namespace {

constexpr int kTextImageCapacity = 10;
constexpr int kTextureCapacity = 5;
// Subtitles fade in during the 0.2 s before their position and out during the 0.2 s after their end.
constexpr qint64 kSubtitleFadeTicks = 2000000;
// A tick is 100 ns, so the 2000000 ticks of the subtitle fade are 200 ms.
constexpr qint64 kTicksPerMsec = 10000;
constexpr char kDissolveEffect[] = "{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}";
// The record name of the kept text. Layer pictures are kept in the same record under their paths.
const QString kTextTexture = QStringLiteral("text");

// A picture fits the frame when it spans one dimension exactly and does not exceed the other.
bool fitsFrame(const QImage &picture, const QSize &frame)
{
    // For a 1920x1080 frame, 1920x800 and 1440x1080 fit, but 1280x720 does not, because it reaches
    // neither edge and still has to be scaled up.
    return (picture.width() == frame.width() && picture.height() <= frame.height()) ||
           (picture.height() == frame.height() && picture.width() <= frame.width());
}

// The layer's own progress: the chain's, or mapped into the layer's (from, to) range.
float rangedProgress(const QVariantHash &table, float progress)
{
    // With a range of (0.5, 1.0), a chain progress of 0.4 becomes 0.5 + 0.5 * 0.4 = 0.7. The
    // result is not clamped, so a progress outside 0 to 1 leaves the range too.
    auto range = table.constFind(QLatin1String(ProgressRangeKey));
    if (range == table.constEnd())
        return progress;
    const QPointF fromTo = range.value().toPointF();
    return float(fromTo.x() + (fromTo.y() - fromTo.x()) * progress);
}

// Replaces the table's transform with the one interpolated at the fraction, and leaves a table
// without ranges alone. The iterator is read before insert is called and must not be used after
// it, since inserting may rearrange the hash.
void putTransform(QVariantHash &table, float fraction)
{
    auto ranges = table.constFind(QLatin1String(TransformRangesKey));
    if (ranges != table.constEnd())
        table.insert(EffectKeys::transform(),
                     QVariant::fromValue(lerpTransform(TransformRanges::fromVariant(ranges.value()), fraction)));
}

// Works as putTransform does, for the colour settings. The two take separate fractions because
// drawChildren drives them by different progress values.
void putColorSettings(QVariantHash &table, float fraction)
{
    auto range = table.constFind(QLatin1String(ColorSettingsRangeKey));
    if (range != table.constEnd())
        table.insert(EffectKeys::colorSettings(),
                     QVariant::fromValue(lerpColorSettings(ColorSettingsRange::fromVariant(range.value()), fraction)));
}

// The target takes over whatever the pool gave before the result is checked, so nothing leaks on a
// failure.
HRESULT acquire(rendertargetpool *pool, rendertargetptr &target, int kind = rendertarget::RenderTarget)
{
    rendertarget *acquired = nullptr;
    const HRESULT hr = pool->acquire(&acquired, kind);
    target.reset(acquired);
    // Success without a target counts as a failure, so callers may dereference the target after
    // checking the result alone.
    if (SUCCEEDED(hr) && !acquired)
        return E_FAIL;
    return hr;
}

// A new pool target holding a copy of a texture kept in a clip's record.
HRESULT copyOfStored(rendertargetpool *pool, rendertarget *stored, rendertargetptr &target)
{
    // Callers draw on with the copy and give it back to the pool, while the stored texture stays
    // in the record for later frames.
    HRESULT hr = acquire(pool, target);
    if (SUCCEEDED(hr))
        hr = stored->copyTo(target.get());
    return hr;
}

// Uploads a picture and draws it into a new pool target through the basic render, which the caller
// sets up knowing the part of the upload the picture fills.
template<typename Configure>
HRESULT uploadAndDraw(dxengine *engine, rendertargetpool *pool, const QImage &picture, rendertargetptr &target,
                      Configure configure)
{
    rendertargetptr upload;
    HRESULT hr = acquire(pool, upload, rendertarget::Dynamic);
    if (FAILED(hr))
        return hr;
    // The picture may be smaller than the upload target. This receives the part it covers, which
    // configure needs to work out a scale.
    QRect filled;
    hr = copyImageToView(engine->device().get(), picture, upload->texture(), filled, false);
    if (FAILED(hr))
        return hr;
    hr = acquire(pool, target);
    if (FAILED(hr))
        return hr;
    ::render basic;
    basic.setFitToFrame(false);
    configure(basic, filled, target.get());
    // The target is cleared first, because a pool target may still hold an earlier picture where
    // this one does not reach.
    return basic.draw(engine, upload->shaderResourceView(), target->renderTargetView(), true, QRect(), QRectF(), 1.0);
}

// Keeps a copy of the target in the clip's record under the name, in a staging texture made on
// first use; whether the copy is there.
bool storeCopy(rendertargetpool *pool, ClipRecord &record, const QString &name, rendertarget *target)
{
    rendertarget *stored = record.texture(name);
    if (!stored) {
        rendertargetptr staging;
        if (FAILED(acquire(pool, staging, rendertarget::Staging)))
            return false;
        // The raw pointer has to be taken before release() empties the smart pointer. From then on
        // the record holds the texture, and the pointer is still needed for the copy below.
        stored = staging.get();
        record.setTexture(name, staging.release());
    }
    return SUCCEEDED(target->copyTo(stored));
}

// Draws a picture unchanged (or turned upside down) over or into a target of the same size.
HRESULT drawPlain(dxengine *engine, gpu::Texture *input, rendertarget *target, bool clear, bool upsideDown = false)
{
    ::render basic;
    basic.setFlip(false, upsideDown);
    return basic.draw(engine, input, target->renderTargetView(), clear, QRect(), QRectF(), 1.0);
}

} // namespace

// What the layers of one chain need to know. The render method fills a single instance and reuses
// it for the three chains, changing kind, area, progress and bottomUp between them. The pointers
// are borrowed and own nothing.
struct TextProcessor::ChainContext
{
    Chain kind = Chain::Text;
    ITextLayerHost *context = nullptr;
    dxengine *engine = nullptr;
    rendertargetpool *pool = nullptr;
    ClipRecord *record = nullptr;
    // In fractions of the picture, 0 to 1. Handed to layers whose own properties name no area.
    QRectF area;
    float progress = 0.0f;
    // Passed on as 1 or 0 to the layers that ask for the time.
    bool inPhase = true;
    qint64 timeMs = 0;
    // The chain's pictures are kept bottom-up: its shaders draw through their bottom-up variants.
    bool bottomUp = false;
};

TextProcessor::TextProcessor()
    : m_textImages(std::make_shared<simpleimagecache>(kTextImageCapacity))
    , m_textures(std::make_shared<simpleimagecache>(kTextureCapacity))
    , m_factory(std::make_shared<TextRenderFactory>())
{
}

TextProcessor::~TextProcessor() = default;

// Text pictures are laid out for one frame size, and their key does not contain it, so they must
// go when it changes, together with their rectangles. The layer pictures may stay, because
// layerPicture checks each against the current size.
void TextProcessor::setFrameSize(const QSize &size)
{
    m_frameSize = size;
    m_textImages->clear();
    m_textRects.clear();
}

// The layers of a preset are built once and then shared by all clips using it, so the chains work
// on copies of the property tables and never change the set.
QSharedPointer<PresetLayerSet> TextProcessor::presetLayers(const QString &presetId)
{
    auto found = m_presetLayers.constFind(presetId);
    if (found != m_presetLayers.constEnd())
        return found.value();
    QSharedPointer<PresetLayerSet> layers = textPresetLayers(presetId);
    m_presetLayers.insert(presetId, layers);
    return layers;
}

// Turns a time into visibility and two progress values, one for the text and one for the layers
// behind and over it. A negative start or a length below one tick means that the clip's own value
// is used.
TextProcessor::Timing TextProcessor::timingAt(const DocClip &clip, Time t, Time clipStart, Time animationStart,
                                              Time animationLength)
{
    if (clipStart.ticks() < 0)
        clipStart = clip.clipPos();
    if (animationStart.ticks() < 0)
        animationStart = clip.startAfterLeftTransition();
    if (animationLength.ticks() < 1)
        animationLength = clip.clipDuration();

    const TextAnimationPhases phases = textAnimationPhases(animationLength, clip.textAnimationSpeed());
    bool inPhase = true;
    float progress = textAnimationProgress(phases, t, animationStart, inPhase);

    if (clip.property(PK::Subtitle).toBool()) {
        // A subtitle ignores the animation's phases and the speed: a fixed fade around its own span.
        const qint64 position = clip.clipPos().ticks();
        const qint64 length = clip.clipDuration().ticks();
        // For a subtitle at 10 s, the fade-in starts at 9.8 s. At 9.9 s, 0.1 s of the 0.2 s has
        // passed and the progress is 0.5.
        const qint64 sinceFadeIn = t.ticks() - (position - kSubtitleFadeTicks);
        if (sinceFadeIn < 0) {
            progress = -1.0f;
        } else if (sinceFadeIn <= kSubtitleFadeTicks) {
            inPhase = true;
            progress = float(double(sinceFadeIn) / double(kSubtitleFadeTicks));
        } else {
            // If that subtitle lasts 3 s, it is gone at 13.2 s. At 13.05 s, 0.15 s is left, so the
            // progress is 0.75 and falling, and the out-phase is reported.
            const qint64 untilGone = (position + length + kSubtitleFadeTicks) - t.ticks();
            if (untilGone < 0) {
                progress = -1.0f;
            } else if (untilGone >= kSubtitleFadeTicks) {
                progress = 1.0f;
            } else {
                inPhase = false;
                progress = float(double(untilGone) / double(kSubtitleFadeTicks));
            }
        }
    }

    Timing timing;
    // A negative progress hides the title only after the animation's start; before it, the layers
    // are already shown. A subtitle's fade-in lies before the clip's position, so it is seen only
    // when the caller passes an earlier clipStart.
    if (t < clipStart || (t > animationStart && progress < 0.0f))
        return timing;
    timing.visible = true;
    // Until the animation starts, the layers behind and over the text rest at their first state,
    // while the text keeps its raw, possibly negative, progress.
    timing.layerProgress = t <= animationStart ? 0.0f : progress;
    timing.textProgress = progress;
    timing.inPhase = inPhase;
    return timing;
}

// Collects everything from the clip that decides how the text picture looks. A value used by
// textImage has to be part of textKey as well, or a change to it would go on showing the cached
// picture.
TextProcessor::TextValues TextProcessor::textValuesOf(const DocClip &clip)
{
    TextValues values;
    const DocClip::PropertyHash properties = clip.properties();
    values.html = properties.value(PK::Html).toString();
    values.presetId = properties.value(PK::TextPreset).toString();

    const QVariant position = properties.value(PK::TextPosition);
    if (position.isValid()) {
        // A position that is set but not a number becomes 0, whereas a missing one keeps the
        // default of TextValues.
        bool converted = false;
        const int value = position.toInt(&converted);
        values.position = converted ? value : 0;
    }

    const QVariant size = properties.value(PK::TextSize);
    if (size.isValid()) {
        bool converted = false;
        const float value = size.toFloat(&converted);
        // A size that is not a finite number would make the font size undefined.
        if (converted && std::isfinite(value))
            values.size = value;
    }
    values.fontFamily = properties.value(PK::FontFamily).toString();

    values.backColor = clip.property(PK::BackColor).value<QColor>();
    // For other presets the colour stays invalid, which keeps it out of the key and leaves the
    // fill to the factory.
    if (TextPresetLook::of(values.presetId).takesClipTextColor)
        values.textColor = clip.property(PK::TextColor).value<QColor>();
    return values;
}

// Identifies one laid-out text. The HTML goes in as a digest to keep the key short; position 4 and
// size 32.5 add "4_32.5". Colours are added only when valid, with their alpha, so a change of
// opacity alone also gives a new picture.
QString TextProcessor::textKey(const QString &clipUuid, const TextValues &values)
{
    const QByteArray digest = QCryptographicHash::hash(values.html.toUtf8(), QCryptographicHash::Md5).toHex();
    QString key = clipUuid + QString::fromLatin1(digest) + values.presetId + QString::number(values.position, 10) +
                  QLatin1Char('_') + QString::number(values.size, 'g', 6);
    if (values.textColor.isValid())
        key += values.textColor.name(QColor::HexArgb);
    if (values.backColor.isValid())
        key += values.backColor.name(QColor::HexArgb);
    return key + values.fontFamily;
}

// The text's rectangle as fractions of the picture, or an empty one for an empty picture.
// QRect::right() is x + width - 1, so a rectangle 961 wide at x 480 in a 1920 wide picture runs
// from 480 / 1920 = 0.25 to 1440 / 1920 = 0.75.
QRectF TextProcessor::textArea(const QRect &textRect, const QSize &imageSize)
{
    if (imageSize.isEmpty())
        return QRectF();
    const double l = double(textRect.x()) / imageSize.width();
    const double t = double(textRect.y()) / imageSize.height();
    const double r = double(textRect.right()) / imageSize.width();
    const double b = double(textRect.bottom()) / imageSize.height();
    return QRectF(l, t, r - l, b - t);
}

// The strip of the frame that the background and overlay layers work in. It runs from the edge the
// text is aligned to, past the text, by the same margin as lies between that edge and the text.
// Centred text and unknown positions get the whole frame.
QRectF TextProcessor::band(int position, const QRect &textRect, const QSize &imageSize)
{
    const QRectF whole(0.0, 0.0, 1.0, 1.0);
    if (imageSize.isEmpty())
        return whole;
    const double l = double(textRect.x()) / imageSize.width();
    const double t = double(textRect.y()) / imageSize.height();
    const double r = double(textRect.right()) / imageSize.width();
    const double b = double(textRect.bottom()) / imageSize.height();
    switch (position) {
    case ClipProperties::Position_LeftTop:
    case ClipProperties::Position_LeftCenter:
    case ClipProperties::Position_LeftBottom:
        // Text from 0.05 to 0.45 has a left margin of 0.05, so the strip ends at 0.45 + 0.05 =
        // 0.5.
        return QRectF(0.0, 0.0, std::min(l + r, 1.0), 1.0);
    case ClipProperties::Position_CenterTop:
        return QRectF(0.0, 0.0, 1.0, std::min(t + b, 1.0));
    case ClipProperties::Position_RightTop:
    case ClipProperties::Position_RigthCenter:
    case ClipProperties::Position_RightBottom: {
        // Text from 0.6 to 0.95 leaves 0.05 on the right, so the strip starts at 0.6 - 0.05 = 0.55
        // and is 0.45 wide.
        const double x0 = l - (1.0 - r);
        return QRectF(x0, 0.0, 1.0 - x0, 1.0);
    }
    case ClipProperties::Position_CenterBottom: {
        // Text from 0.7 to 0.9 leaves 0.1 below it, so the strip starts at 0.6 and is 0.4 high.
        const double y0 = t - (1.0 - b);
        return QRectF(0.0, y0, 1.0, 1.0 - y0);
    }
    default:
        return whole;
    }
}

// Lays the text out only when the key is not cached, and records its rectangle under the same key.
// Callers therefore have to call this before they look the rectangle up.
QImage TextProcessor::textImage(const QString &key, const TextValues &values)
{
    // Without a frame size there is nothing to draw the text into.
    if (m_frameSize.isEmpty())
        return QImage();
    if (!m_textImages->contains(key)) {
        std::unique_ptr<TextRender> text = m_factory->create(values.html, values.presetId, m_frameSize, values.position,
                                                             values.size, values.fontFamily);
        if (values.textColor.isValid()) {
            // The brush is copied before backColor may replace it below, so the text takes its
            // style from the brush the factory set.
            QBrush brush = text->backgroundBrush;
            brush.setColor(values.textColor);
            text->textBrush = brush;
        }
        if (values.backColor.isValid())
            text->backgroundBrush = QBrush(values.backColor);
        QImage image;
        text->render(image);
        m_textImages->insert(key, image);
        m_textRects.insert(key, text->textRect.toRect());
    }
    // A copy (sharing the pixels): the cache's reference is valid only until its next change.
    return m_textImages->get(key);
}

// Gives the caller a target of its own holding the unanimated text, either copied from the clip's
// record or uploaded anew. It is never the stored texture itself, because runChain takes the
// target over and returns it to the pool.
HRESULT TextProcessor::textTexture(const ChainContext &chain, const QString &key, const QImage &image,
                                   rendertarget **texture)
{
    ClipRecord &record = *chain.record;
    const bool keep = chain.context->keepTextTextures();
    rendertarget *stored = keep ? record.texture(kTextTexture) : nullptr;

    rendertargetptr target;
    // The stored copy is used only for the text it was made from, so a title edited without a
    // prune of the clip's record never shows the previous text.
    if (stored && record.textTextureKey == key) {
        const HRESULT hr = copyOfStored(chain.pool, stored, target);
        if (FAILED(hr))
            return hr;
        *texture = target.release();
        return S_OK;
    }

    const HRESULT hr = uploadAndDraw(chain.engine, chain.pool, image, target,
                                     [](::render &basic, const QRect &, rendertarget *) { basic.setScale(1.0); });
    if (FAILED(hr))
        return hr;
    if (keep) {
        // The key is cleared before the texture is overwritten and set again only after a good
        // copy, so a failed copy is never taken for the current text.
        record.textTextureKey.clear();
        if (storeCopy(chain.pool, record, kTextTexture, target.get()))
            record.textTextureKey = key;
    }
    *texture = target.release();
    return S_OK;
}

// Returns true only when the cached picture was used as it is. False tells layerTexture that the
// picture was loaded just now, so a GPU copy from before may not match it and must be made again.
bool TextProcessor::layerPicture(const QString &path, QImage &picture)
{
    if (m_textures->contains(path)) {
        picture = m_textures->get(path);
        if (fitsFrame(picture, m_frameSize))
            return true;
        // The frame size has changed since the picture was cached. It is read from its file again,
        // so that it is scaled from the original and not from an already scaled copy.
        m_textures->remove(path);
        picture = QImage(path);
    } else {
        picture = QImage(path);
        if (fitsFrame(picture, m_frameSize)) {
            m_textures->insert(path, picture);
            return false;
        }
    }
    // A 1280x640 picture becomes 1920x960 in a 1920x1080 frame. It then spans the width exactly,
    // so the next call finds that it fits.
    if (!picture.isNull() && !m_frameSize.isEmpty())
        picture = picture.scaled(m_frameSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A missing picture is not cached, so that a later frame looks for it again.
    if (!picture.isNull())
        m_textures->insert(path, picture);
    return false;
}

// Makes the second input of a layer that names a picture: the picture in a pool target, with the
// layer's children applied to it. The caller owns the result.
HRESULT TextProcessor::layerTexture(const ChainContext &chain, const PresetLayer &layer, float parentProgress,
                                    rendertarget **texture)
{
    const QString path = layer.properties.value(QLatin1String(TextureKey)).toString();
    QImage picture;
    const bool unchanged = layerPicture(path, picture);
    // The failure ends the chain in runChain: the text keeps what its earlier layers made, while a
    // background or overlay chain gives nothing.
    if (picture.isNull())
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

    const bool backgroundOrOverlay = chain.kind != Chain::Text;
    // The uploaded pictures behind and over the text are kept per clip, so later frames copy them on
    // the GPU instead of uploading again; a bottom-up chain keeps its own, turned, copy.
    const bool keep = backgroundOrOverlay && chain.context->keepLayerTextures();
    const QString storedName = chain.bottomUp ? path + QStringLiteral("#bottom-up") : path;
    ClipRecord &record = *chain.record;
    rendertarget *stored = keep ? record.texture(storedName) : nullptr;

    rendertargetptr target;
    if (keep && unchanged && stored) {
        const HRESULT hr = copyOfStored(chain.pool, stored, target);
        if (FAILED(hr))
            return hr;
    } else {
        // A 1440x1080 picture in a 1920x1080 target gets a scale of max(1.33, 1.0) = 1.33 behind
        // or over the text, so its width reaches both sides and its height goes beyond the frame.
        const HRESULT hr =
            uploadAndDraw(chain.engine, chain.pool, picture, target,
                          [backgroundOrOverlay, &chain](::render &basic, const QRect &filled, rendertarget *t) {
                              // Layer pictures go under upright chains turned upside
                              // down; a bottom-up chain sees them as upright chains
                              // do once it turns them back.
                              basic.setFlip(false, !chain.bottomUp);
                              // Behind and over the text the picture covers the whole
                              // frame; on the text it keeps its shape.
                              if (backgroundOrOverlay && !filled.isEmpty())
                                  basic.setScale(std::max(double(t->width()) / filled.width(),
                                                          double(t->height()) / filled.height()));
                          });
        if (FAILED(hr))
            return hr;
        // The copy is kept before the children are drawn, as their result changes with the
        // progress and has to be made anew for each frame.
        if (keep)
            storeCopy(chain.pool, record, storedName, target.get());
    }

    // Ownership passes to drawChildren, which leaves null here when it fails, so there is nothing
    // to free on that path.
    rendertarget *drawn = target.release();
    const HRESULT hr = drawChildren(chain, layer, parentProgress, &drawn);
    if (FAILED(hr))
        return hr;
    *texture = drawn;
    return S_OK;
}

// Runs the child effects one after another over the layer's picture. It takes the target in
// *texture over and puts the last result in its place; without children the same target comes
// back.
HRESULT TextProcessor::drawChildren(const ChainContext &chain, const PresetLayer &layer, float parentProgress,
                                    rendertarget **texture)
{
    rendertargetptr current(*texture);
    *texture = nullptr;
    for (const PresetLayer &child : layer.children) {
        QVariantHash table = child.properties;
        if (!table.contains(EffectKeys::area()))
            table.insert(EffectKeys::area(), chain.area);
        // A child's shader runs on the chain's progress mapped by its own range, its transform on
        // the unmapped chain progress, and its colours on the parent layer's progress. In runChain
        // all three use the layer's mapped progress.
        const float progress = rangedProgress(table, chain.progress);
        putTransform(table, chain.progress);
        putColorSettings(table, parentProgress);

        rendertargetptr next;
        HRESULT hr = acquire(chain.pool, next);
        if (FAILED(hr))
            return hr;
        m_builder.setShaderAndProperties(child.effectId, table, 0, progress);
        m_builder.setBottomUp(chain.bottomUp);
        gpu::Texture *inputs[] = {current->shaderResourceView()};
        hr = m_builder.apply(chain.engine, inputs, 1, next->renderTargetView(), true);
        if (FAILED(hr))
            return hr;
        // The child's input goes back only now, after the draw that read it.
        current = std::move(next);
    }
    *texture = current.release();
    return S_OK;
}

// Runs the layers in order, each reading the result of the one before. Without layers the text
// chain gives back its own input, and the other chains give null, meaning that their input stands
// unchanged. The input view is only read; ownedInput, when given, is the target behind it and is
// taken over.
HRESULT TextProcessor::runChain(const ChainContext &chain, const QList<PresetLayer> &layers, gpu::Texture *input,
                                rendertarget *ownedInput, rendertarget **result)
{
    // previous: the latest result (or the chain's own input); spare: the target to draw into next.
    rendertargetptr previous(ownedInput);
    gpu::Texture *previousView = input;
    rendertargetptr spare;
    HRESULT hr = S_OK;
    for (int i = 0; i < layers.size(); ++i) {
        const PresetLayer &layer = layers.at(i);
        QVariantHash table = layer.properties;
        if (!table.contains(EffectKeys::area()))
            table.insert(EffectKeys::area(), chain.area);
        // Only layers that already carry a time entry get the current time and phase; the value in
        // the preset merely marks them.
        if (table.contains(EffectKeys::timeMs())) {
            table.insert(EffectKeys::timeMs(), chain.timeMs);
            table.insert(EffectKeys::parameter2(), chain.inPhase ? 1 : 0);
        }
        const float progress = rangedProgress(table, chain.progress);
        putTransform(table, progress);
        putColorSettings(table, progress);

        rendertargetptr second;
        if (table.contains(QLatin1String(TextureKey))) {
            rendertarget *texture = nullptr;
            hr = layerTexture(chain, layer, progress, &texture);
            // Holds the picture until the end of this pass, past the draw that reads it.
            second.reset(texture);
            if (FAILED(hr))
                break;
        }
        // Two targets are enough for a chain of any length: the first layer draws into A, the
        // second into B, the third into A again.
        if (!spare) {
            hr = acquire(chain.pool, spare);
            if (FAILED(hr))
                break;
        }
        m_builder.setShaderAndProperties(layer.effectId, table, 0, progress);
        m_builder.setBottomUp(chain.bottomUp);
        gpu::Texture *inputs[] = {previousView, second ? second->shaderResourceView() : nullptr};
        hr = m_builder.apply(chain.engine, inputs, second ? 2 : 1, spare->renderTargetView(), true);
        if (FAILED(hr))
            break;

        // The old result is set aside first, as assigning to previous would otherwise give it up.
        // The view has to follow previous, since the next layer reads through it.
        rendertargetptr replaced = std::move(previous);
        previous = std::move(spare);
        previousView = previous->shaderResourceView();
        // The incoming text goes back once the first layer has drawn it; later replaced results
        // are drawn into again.
        if (chain.kind == Chain::Text && i == 0)
            replaced.reset();
        else
            spare = std::move(replaced);
    }

    if (FAILED(hr) && chain.kind != Chain::Text) {
        // A background or overlay chain that failed gives nothing and keeps nothing.
        return hr;
    }
    // The text chain keeps what its last good layer made (the untouched text when none did).
    *result = previous.release();
    // The text chain may return a failure together with a usable result, so the result has to be
    // taken whatever the code says.
    return hr;
}

// Gives the finished frame in *out, which the caller then owns. When the title is hidden or has
// nothing to draw, the call succeeds and leaves *out untouched, so the caller should set it to
// null beforehand and go on with its own frame.
HRESULT TextProcessor::render(const DocClipPtr &clip, ITextLayerHost *context, gpu::Texture *frame, rendertarget **out,
                              Time t, Time clipStart, Time animationStart, Time animationLength, bool bottomUpFrame)
{
    if (!clip || !context || !context->engine() || !frame || !out)
        return E_INVALIDARG;
    const Timing timing = timingAt(*clip, t, clipStart, animationStart, animationLength);
    if (!timing.visible)
        return S_OK;

    ChainContext chain;
    chain.context = context;
    chain.engine = context->engine();
    chain.pool = chain.engine->targetPool();
    chain.record = &context->clipData(clip->uuid());
    chain.inPhase = timing.inPhase;
    // 12340000 ticks become 1234 ms.
    chain.timeMs = t.ticks() / kTicksPerMsec;

    const TextValues values = textValuesOf(*clip);
    const QString key = textKey(clip->uuid(), values);
    // This has to come before the rectangle is read, because it fills m_textRects. With a null
    // picture the band below is the whole frame.
    const QImage image = textImage(key, values);
    const QRect rect = m_textRects.value(key);
    const QRectF bandArea = band(values.position, rect, image.size());
    const QSharedPointer<PresetLayerSet> layers = presetLayers(values.presetId);

    // The text, through its own chain; any failure before the chain leaves the text out.
    rendertargetptr text;
    if (timing.drawsText() && !image.isNull()) {
        rendertarget *texture = nullptr;
        if (SUCCEEDED(textTexture(chain, key, image, &texture))) {
            // The text is laid out top-down; it is turned the frame's way when it goes over it.
            chain.kind = Chain::Text;
            chain.bottomUp = false;
            chain.area = textArea(rect, image.size());
            chain.progress = timing.textProgress;
            rendertarget *drawn = nullptr;
            // The result code is dropped on purpose: drawn holds the last good picture even when a
            // layer failed.
            runChain(chain, layers->textLayers, texture->shaderResourceView(), texture, &drawn);
            text.reset(drawn);
        }
    }

    chain.area = bandArea;
    chain.progress = timing.layerProgress;
    chain.kind = Chain::Background;
    chain.bottomUp = bottomUpFrame;
    rendertarget *background = nullptr;
    // A failure is not passed on. It leaves composed empty, just as a preset without background
    // layers does, and the text then goes onto a plain copy of the frame.
    runChain(chain, layers->backgroundLayers, frame, nullptr, &background);
    rendertargetptr composed(background);

    if (text) {
        // The text needs a target to be drawn over, and the caller's frame is only read, so it is
        // copied when no background layer has made a new picture.
        bool ready = bool(composed);
        if (!ready && SUCCEEDED(acquire(chain.pool, composed)))
            ready = SUCCEEDED(drawPlain(chain.engine, frame, composed.get(), true));
        // Drawn without clearing, so the background stays visible around the letters.
        if (ready)
            drawPlain(chain.engine, text->shaderResourceView(), composed.get(), false, bottomUpFrame);
        else
            composed.reset();
        // Given back now, so that the overlay chain can use the target.
        text.reset();
    }

    // The area, progress and direction set for the background chain hold for this one too.
    chain.kind = Chain::Overlay;
    rendertarget *overlay = nullptr;
    const HRESULT hr =
        runChain(chain, layers->overlayLayers, composed ? composed->shaderResourceView() : frame, nullptr, &overlay);
    // Unlike the other two chains, a failed overlay gives up the whole title, and *out stays
    // untouched.
    if (FAILED(hr))
        return hr;
    rendertargetptr finished(overlay);
    if (!finished)
        finished = std::move(composed);
    if (!finished)
        return hr;

    // If an overlay was drawn, composed is no longer needed and serves as the target. Otherwise it
    // has become finished and is empty here, so a new target is acquired, because the dissolve
    // cannot write to the picture it reads.
    if (!timing.inPhase) {
        // The out-phase: the finished frame dissolves back into the frame without the title.
        rendertargetptr dissolved = std::move(composed);
        if (!dissolved && FAILED(acquire(chain.pool, dissolved))) {
            *out = finished.release();
            return hr;
        }
        m_builder.setShaderAndProperties(QString::fromLatin1(kDissolveEffect), clip->properties(), 0,
                                         timing.textProgress);
        m_builder.setBottomUp(bottomUpFrame);
        gpu::Texture *inputs[] = {frame, finished->shaderResourceView()};
        // When the dissolve fails, the finished frame is returned undissolved.
        if (SUCCEEDED(m_builder.apply(chain.engine, inputs, 2, dissolved->renderTargetView(), true)))
            finished = std::move(dissolved);
    }
    *out = finished.release();
    return hr;
}
