// The paint of a timeline tile: background, thumbnail or audio grid, labels and badges, the title of
// an audio strip and the text line of a picture tile, and where the duration label goes.

#include "document/clipproperties.h"
#include "foundation/propertykeys.h"
#include "foundation/timeformat.h"
#include "properties/durationpopupbutton.h"
#include "timeline/audiomovehandle.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelineclipwidgetprivate.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "widgets/thumbcache.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// These two keys name the icons that CIconRepo hands out; their default sizes also set how much
// room the badge and the loop mark take.
const QString kReverseIcon = QStringLiteral(":/svg/reverse-20.svg");
const QString kLoopIcon = QStringLiteral(":/svg/loop-20.svg");
constexpr int kTextBandHeight = 40;
// An audio label is painted only if more than this many pixels are left over for the title; see
// updateDurationLabel().
constexpr int kLabelFitSlack = 15;

// The tolerance is relative, about one part in 10^12 of the smaller magnitude: 1.0 passes (1 >=
// 0), 1.25 fails (1 against 2.5e11), and 0 fails too, because the left side is then 0.
bool isOne(double speed)
{
    return std::min(std::fabs(speed), 1.0) >= std::fabs(speed - 1.0) * 1e12;
}

} // namespace

void SimpleTimelineClipWidget::paintEvent(QPaintEvent *)
{
    // Labels of an audio strip are laid out in the part left visible by scrolling, not in the
    // whole widget. A tile without a visible part stops here, so the painting below can count on a
    // height above zero.
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        return;
    // Clearing the rectangle is what makes updateDurationLabel() place the label again. A picture
    // tile's label hangs on the tile's own corner and does not depend on the visible part, so it
    // is kept.
    if (visible != d->lastVisibleRect) {
        d->lastVisibleRect = visible;
        if (isAudioTile())
            d->durationLabelRect = QRect();
    }
    // Both label pixmaps were rendered for the old pixel ratio. They are dropped here, before
    // anything is painted, and made again on demand later in this same paint.
    if (!qFuzzyCompare(ClipPainter::devicePixelRatio(), devicePixelRatioF())) {
        setDevicePixelRatio(devicePixelRatioF());
        d->durationLabel = QPixmap();
        d->durationLabelRect = QRect();
        d->speedLabel = QPixmap();
    }

    QPainter painter(this);
    paintBackground(painter);
    paintContent(painter);

    bool labelMoved = false;
    // This must come before the text rectangle is worked out: it fills in the label's pixmap, its
    // place and durationLabelFits, all read just below.
    updateDurationLabel(&labelMoved);
    if (labelMoved && isAudioTile())
        updateCloseButtonGeometry();

    QRect textRect = isAudioTile() ? visible.marginsRemoved(d->audioTextMargins) : visible;
    // A picture tile with a duration button shows the time in that button, so nothing is painted
    // for it. An audio strip shows its label only when room for the title remains, and a silence
    // shows none.
    const bool labelDrawn =
        (isPictureTile() && !d->durationButton) || (isAudioTile() && d->durationLabelFits && !d->silence);
    if (labelDrawn && !d->durationLabel.isNull()) {
        painter.drawPixmap(d->durationLabelRect.topLeft(), d->durationLabel);
        // From the label's far edge, so that a copy sized to its content shows the whole title.
        textRect.setLeft(d->durationLabelRect.x() + d->durationLabelRect.width() + margins().right());
    }

    // Painted after the content and the duration label, so it lies over both, while badges and
    // titles come later and stay on top. An audio strip gets it over its visible part only and
    // without text.
    if (d->fileMissing()) {
        if (isAudioTile())
            painter.drawPixmap(visible.topLeft(), drawPlaceholder(visible.size(), QString()));
        else
            painter.drawPixmap(0, 0, drawPlaceholder(size(), missingFileText()));
    }

    // Stays null for audio strips, for tiles with a duration button and at normal speed;
    // paintReverseBadge() then takes the place next to the duration label itself.
    QRect speedRect;
    if (isPictureTile() && labelDrawn)
        speedRect = paintBadges(painter);
    if (d->clip && d->clip->isReversed())
        paintReverseBadge(painter, speedRect);
    if (isAudioTile())
        paintAudioTitle(painter, textRect);
    // Cleared on each paint because paintTextLine() has several early returns and sets it only
    // when an attached text is shown over a finished picture; otherwise the place of an earlier
    // text would linger.
    d->editTextRect = QRect();
    if (isPictureTile())
        paintTextLine(painter);
}

void SimpleTimelineClipWidget::paintBackground(QPainter &painter)
{
    if (isAudioTile() && d->silence) {
        // Slanted stripes, not a bar: the gap is no clip of the user's.
        const double h = height();
        // A parallelogram leaning right, half a height wide and repeated every full height, so
        // stripes and gaps are equally wide: at a height of 26, stripes of 13 every 26 pixels.
        const QPolygonF stripe({QPointF(0, h), QPointF(h / 2, 0), QPointF(h, 0), QPointF(h / 2, h)});
        QColor colour = d->background;
        colour.setAlphaF(0.2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Starts at -0.7 of the height so that the first stripe is cut by the left edge. The step
        // is the height, which paintEvent() has made sure is not zero, so the loop ends.
        for (double x = -0.7 * h; x < width() + h; x += h)
            painter.drawPolygon(stripe.translated(x, 0));
        painter.restore();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(d->background);
    painter.drawRoundedRect(rect(), tileCornerRadius(), tileCornerRadius());
    painter.restore();
}

void SimpleTimelineClipWidget::paintContent(QPainter &painter)
{
    // A tile without a clip has the type UndefinedClip and falls through to the default. That is
    // why paintThumbnail() and paintColorSwatch() may use d->clip without testing it.
    switch (d->clipType()) {
    case Enums::VideoClip:
    case Enums::PhotoClip:
        paintThumbnail(painter);
        break;
    case Enums::AudioClip:
        if (!d->silence)
            paintAudioGrid(painter);
        break;
    case Enums::ColorClip:
        paintColorSwatch(painter);
        break;
    default:
        break;
    }
}

void SimpleTimelineClipWidget::paintThumbnail(QPainter &painter)
{
    const DocClipPtr &clip = d->clip;
    // The first frame the viewer sees: after the leading trim in playback order and any transition.
    Time position = clip->clipPos();
    // A reversed clip plays from its media end, so its right trim is the one cut off at the start.
    const Time leadingTrim = clip->isReversed() ? clip->rightTrimSize() : clip->leftTrimSize();
    ThumbCache *cache = ThumbCache::instance();
    // An untrimmed clip is represented by a point inside it: with a ratio of 0.25, a clip of 8 s
    // gives 2 s past its start. A trimmed one uses the distance to its visible start, scaled by
    // the speed: 3 s at double speed gives 6 s.
    if (leadingTrim.isZero()) {
        position += clip->clipDuration() * cache->thumbPositionRatio();
    } else {
        position += (clip->visibleStart() - clip->clipPos()) * speed();
    }
    const Time mediaTime = clip->mediaTimeAt(position);
    const auto turn = clip->property(PropertyKeys::RotateFlip).value<ClipProperties::RotateFlipStruct>();
    int state = 0;
    const QPixmap picture =
        cache->thumbnailFor(clip->uuid(), clip->filePath(), int(clip->type()), size(), ClipPainter::devicePixelRatio(),
                            mediaTime.ticks(), turn.vFlip, turn.hFlip, turn.angle, this, &state);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The picture is used as a brush, so the rounded rectangle cuts its corners. A texture brush
    // repeats from the origin, hence the picture is requested at exactly the tile's size.
    painter.setBrush(picture);
    painter.drawRoundedRect(rect(), tileCornerRadius(), tileCornerRadius());
    painter.restore();
    // The signal goes out once, on the change away from ThumbGenerating to whatever state follows.
    // The new state is stored first, so a slot that looks at the tile finds it up to date;
    // paintTextLine() reads it later in this paint.
    if (state != d->lastThumbState) {
        const bool arrived = d->lastThumbState == ThumbCache::ThumbGenerating;
        d->lastThumbState = state;
        if (arrived)
            emit thumbGeneratingDone();
    }
}

void SimpleTimelineClipWidget::paintAudioGrid(QPainter &painter)
{
    // The lines keep their place in the row however the strip is cut, so neighbouring strips line up.
    const int step = d->audioSize.width() + d->tileSpacing;
    // Guards the remainder below against a division by zero.
    if (step <= 0)
        return;
    QPen pen(d->background.lighter(110), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.save();
    painter.setPen(pen);
    // Turns the strip's place in the row into the distance to the next grid line. With a step of
    // 169, a left margin of 16 and the strip at x = 200, the remainder is 15 and the first line
    // falls at 154 - 1, which is 353 in the row; a strip at x = 16 puts one there as well (2 * 169
    // - 1 = 337).
    const int first = step - ((x() - d->audioGridMargins.left()) % step);
    for (int f = first; f < width(); f += step)
        painter.drawLine(f - 1, 0, f - 1, height());
    painter.restore();
}

void SimpleTimelineClipWidget::paintColorSwatch(QPainter &painter)
{
    const QBrush brush = d->clip->property(PropertyKeys::Brush).value<QBrush>();
    // Asked for by the library item's uuid and the brush, whereas paintThumbnail() asks by the
    // uuid of the clip itself.
    const QPixmap swatch =
        ThumbCache::instance()->thumbnail(d->clip->libUuid(), brush, size(), ClipPainter::devicePixelRatio());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(swatch);
    painter.drawRoundedRect(rect(), tileCornerRadius(), tileCornerRadius());
    painter.restore();
}

QRect SimpleTimelineClipWidget::paintBadges(QPainter &painter)
{
    if (isOne(d->speed) || d->durationLabelRect.isNull())
        return QRect();
    // Rendered once and kept, so whoever changes the speed has to clear the pixmap or the old
    // figure stays. A speed of 1.5 reads "x1.5", 2 reads "x2".
    if (d->speedLabel.isNull())
        d->speedLabel = nameLabel(QStringLiteral("x%1").arg(d->speed, 0, 'g', -1), QSize());
    // Pixmap sizes are in device pixels, the layout in logical ones: 60 x 32 at a ratio of 2 takes
    // up 30 x 16.
    const QSize logical = (QSizeF(d->speedLabel.size()) / d->speedLabel.devicePixelRatio()).toSize();
    QRect speedRect(QPoint(d->durationLabelRect.left(), 0), logical);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: with the label's
    // top at 100 and a spacing of 4, the badge ends on row 95 and rows 96 to 99 stay free.
    speedRect.moveBottom(d->durationLabelRect.top() - d->spacing - 1);
    painter.drawPixmap(speedRect.topLeft(), d->speedLabel);
    return speedRect;
}

void SimpleTimelineClipWidget::paintReverseBadge(QPainter &painter, const QRect &speedRect)
{
    CIcon *icon = CIconRepo::instance().icon(kReverseIcon);
    QRect badge(QPoint(), icon->defaultSize());
    // Right of the speed badge when there is one, otherwise in the place that badge would have
    // had, above the duration label.
    if (!speedRect.isEmpty()) {
        badge.moveTopLeft(QPoint(speedRect.right() + 1 + d->spacing, speedRect.top()));
    } else {
        badge.moveLeft(d->durationLabelRect.left());
        badge.moveBottom(d->durationLabelRect.top() - d->spacing - 1);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(d->badgeBackground);
    painter.drawRoundedRect(badge, d->badgeRadius, d->badgeRadius);
    icon->paint(&painter, badge, Qt::AlignCenter, icon->defaultSize(), d->badgeIcon, CIcon::Normal);
    painter.restore();
}

void SimpleTimelineClipWidget::paintAudioTitle(QPainter &painter, QRect textRect)
{
    // Each mark in front of the title pushes the left edge further in. The rectangle is a copy, so
    // the caller's is untouched.
    if (d->loop) {
        CIcon *icon = CIconRepo::instance().icon(kLoopIcon);
        icon->paint(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, icon->defaultSize(), QColor(), CIcon::Normal);
        textRect.setLeft(textRect.left() + icon->defaultSize().width() + d->loopGap);
    }
    if (d->moveHandle && d->moveHandle->isVisible())
        textRect.setLeft(textRect.left() + d->audioTextMargins.left());
    // Reset before the early return, so that an empty title does not keep the flag of an earlier
    // one.
    d->titleElided = false;
    QString text = titleText();
    if (text.isEmpty())
        return;
    const QFontMetrics metrics(d->titleFont);
    d->titleElided = metrics.horizontalAdvance(text) > textRect.width();
    if (d->titleElided) {
        text = metrics.elidedText(text, Qt::ElideRight, textRect.width());
        // A lone ellipsis says nothing, so the strip is left blank; titleElided stays true, since
        // the title is indeed not shown in full.
        if (text == QStringLiteral("…"))
            text.clear();
    }
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(d->titleFont);
    painter.setPen(d->titleColor);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

void SimpleTimelineClipWidget::paintTextLine(QPainter &painter)
{
    const DocClipPtr text = d->textClip;
    // Painting a colour swatch records no thumbnail state, so a colour clip must be excluded or it
    // would count as waiting for its picture forever.
    const bool placeholder = d->lastThumbState != ThumbCache::ThumbReady && d->clipType() != Enums::ColorClip;
    if (!text && !placeholder)
        return;
    QRect area = rect().marginsRemoved(d->pictureMargins);
    if (isCloseButtonVisible())
        area.setRight(closeButtonRect().left());
    if (area.isEmpty())
        return;
    // An attached text wins; the tile's title only stands in while the picture is not ready.
    QString line = text ? text->property(PropertyKeys::Html).toString() : d->title;
    line.replace(QChar(10), QChar(' ')).replace(QChar(9), QChar(' '));
    if (line.isEmpty())
        return;
    const QRect band(rect().topLeft(), QSize(width(), kTextBandHeight));
    QLinearGradient shade(band.topLeft(), band.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 192));
    shade.setColorAt(0.9, QColor(0, 0, 0, 8));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(band, shade);
    painter.restore();
    QRect bounds;
    const QPixmap picture = textPixmap(line, area.size(), &bounds);
    if (!picture.isNull())
        painter.drawPixmap(area.topLeft(), picture);
    // The bounds are relative to the text area, so they are moved into the tile and widened by a
    // pixel on each side: 50 x 20 at the origin of an area at (8, 6) becomes 52 x 22 at (7, 5).
    if (text && !placeholder)
        d->editTextRect = bounds.translated(area.topLeft()).adjusted(-1, -1, 1, 1);
}

bool SimpleTimelineClipWidget::updateDurationLabel(bool *changed)
{
    if (changed)
        *changed = false;
    // Content that exists and has a place is left alone. To force a new layout, clear
    // durationLabelRect; to change the painted time, clear the durationLabel pixmap as well.
    const bool placeOnly = d->durationButton || !d->durationLabel.isNull();
    if (placeOnly && !d->durationLabelRect.isNull())
        return false;
    if (!isVisible())
        return false;
    // A looping strip shows the length of the whole project instead of its own.
    const Time duration = d->loop && d->document ? d->document->graphicalDuration() : clipDuration();
    if (!d->durationButton && d->durationLabel.isNull())
        d->durationLabel = durationLabel(duration);
    else if (d->durationButton)
        d->durationButton->setText(formatRoundedTime(duration));

    const QRect old = d->durationLabelRect;
    QSize labelSize;
    // Measured after setText() above, because the button's size hint depends on its text.
    if (d->durationButton)
        labelSize = d->durationButton->sizeHint();
    else
        labelSize = (QSizeF(d->durationLabel.size()) / d->durationLabel.devicePixelRatio()).toSize();
    QRect label(QPoint(), labelSize);
    if (isAudioTile()) {
        const QRect v = visibleRegion().boundingRect();
        int left = 0;
        if (d->loop) {
            left = v.left() + margins().left();
        } else {
            const int handle = d->moveHandle ? d->moveHandle->sizeHint().width() : 0;
            // The label keeps clear of the move handle, yet follows the visible edge when
            // scrolled: with a handle of 20 and a margin of 8 it stands at 28, and at 108 once the
            // first 100 pixels are hidden.
            left = std::max(v.left(), handle + contentsRect().left()) + margins().left();
        }
        label.moveTo(left, (v.top() + v.height() - label.height()) / 2 + 1);
        // What remains for the title between label and right edge, less both text margins. With
        // margins of 8 and the label ending at 60, a visible right edge of 199 leaves 123 and
        // fits; one of 85 leaves 9 and does not.
        d->durationLabelFits =
            v.right() - d->audioTextMargins.right() - std::max(v.x(), label.right()) - d->audioTextMargins.left() >
            kLabelFitSlack;
    } else {
        label.moveTo(d->pictureMargins.left(), height() - d->pictureMargins.bottom() - label.height());
    }
    d->durationLabelRect = label;
    if (d->durationButton)
        d->durationButton->setGeometry(label);
    // After a reset the old rectangle is null, so a label that returns to the same place still
    // counts as moved, and the parts placed around it are laid out again.
    const bool moved = label != old;
    if (changed)
        *changed = moved;
    if (moved)
        updateMoveHandle();
    return moved;
}
