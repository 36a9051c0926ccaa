/*
 * Paints the storyboard's backdrop from values kept in members, so a paint asks neither the
 * palette nor the document. updateStyle() fills in the metrics, colours and fonts, while the
 * setters hold the tile boundaries, the label opacity and the state of the rows, and request a
 * repaint only on a change. A paint runs in layers: background, time labels, ruler line and ticks,
 * separators, video hint, audio band, audio hint. Tile positions follow from a fixed pitch, so
 * only the number of boundaries matters for the lines and their values just for the labels.
 */
#include "timeline/simpletimelinecontentcontainer.h"

#include "foundation/timeformat.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Keys into the palette. Metrics, sizes, margins and colours are fetched through separate
// functions, so the same number under two names, such as 1021 for the audio row's margins and for
// the background, means two different entries.
constexpr int kSpacingMetric = 1051;
constexpr int kTileSize = 1007;
constexpr int kAudioTileSize = 1006;
constexpr int kVideoRowMargins = 1024;
constexpr int kAudioRowMargins = 1021;
constexpr int kBackgroundColor = 1021;
constexpr int kRulerLineMetric = 1057;
constexpr int kTickLengthMetric = 1058;
constexpr int kRulerLineWidthMetric = 1056;
constexpr int kRulerLineColor = 1027;
constexpr int kTextColor = 1028;
constexpr int kRulerFontMetric = 1065;
constexpr int kSeparatorColor = 1024;
constexpr int kSpacerMetric = 1047;
constexpr int kAudioBandColor = 1023;
constexpr int kAudioHintFontMetric = 1066;
constexpr int kVideoHintFontMetric = 1067;
constexpr int kBubbleColor = 1021;
constexpr int kBubblePadding = 1023;
constexpr double kHintOpacity = 0.5;

QFont uiFont(int pixelSize)
{
    QFont font(QStringLiteral("Tahoma"));
    // QFont accepts only pixel sizes above zero, so a missing or zero metric is raised to 1.
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(50);
    return font;
}

// Onto the device-pixel grid of the ratio.
double snap(double value, double ratio)
{
    // At a ratio of 1.5, the position 11 is device pixel 16.5, which rounds to 17 and comes back
    // as 11.33.
    return std::round(value * ratio) / ratio;
}

} // namespace

SimpleTimelineContentContainer::SimpleTimelineContentContainer(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateStyle();
    retranslate();
}

SimpleTimelineContentContainer::~SimpleTimelineContentContainer() = default;

void SimpleTimelineContentContainer::setBoundaries(QVector<Time> boundaries)
{
    // Dropped before the comparison, so a list with the leading 0 equals the stored one without
    // it. [0, 3, 7] is kept as [3, 7], one boundary per tile's right edge, and paintEvent() takes
    // the size as the number of tiles.
    if (!boundaries.isEmpty() && boundaries.first() == Time(0))
        boundaries.removeFirst();
    if (boundaries == m_boundaries)
        return;
    m_boundaries = boundaries;
    update();
}

void SimpleTimelineContentContainer::setDndActivateProgress(double progress)
{
    // Progress runs against opacity: at 0.25 the labels are painted at 0.75.
    const double opacity = 1.0 - progress;
    if (opacity == m_rulerOpacity)
        return;
    m_rulerOpacity = opacity;
    update();
}

// Takes the member itself by reference, so the five flag setters share one test and repaint only
// when their flag really flips.
void SimpleTimelineContentContainer::setFlag(bool &flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    update();
}

void SimpleTimelineContentContainer::setLibraryEmpty(bool empty)
{
    setFlag(m_libraryEmpty, empty);
}

void SimpleTimelineContentContainer::setVideoRowEmpty(bool empty)
{
    setFlag(m_videoRowEmpty, empty);
}

void SimpleTimelineContentContainer::setAudioRowEmpty(bool empty)
{
    setFlag(m_audioRowEmpty, empty);
}

void SimpleTimelineContentContainer::setPlacingAudio(bool placing)
{
    setFlag(m_placingAudio, placing);
}

void SimpleTimelineContentContainer::setPlacingVisual(bool placing)
{
    setFlag(m_placingVisual, placing);
}

void SimpleTimelineContentContainer::retranslate()
{
    m_videoHint = QStringLiteral("Перетащите файлы сюда");
    m_audioHint = QStringLiteral("Перетащите аудиофайлы сюда");
    update();
}

void SimpleTimelineContentContainer::updateStyle()
{
    // Without a palette the members keep what they have, at first the defaults of the header, and
    // no repaint is requested.
    const Cpalette *palette = Cpalette::current();
    if (!palette)
        return;
    m_spacing = palette->metric(kSpacingMetric);
    m_tileWidth = palette->defaultSize(kTileSize).width();
    m_videoRowMargins = palette->margins(kVideoRowMargins);
    m_audioRowMargins = palette->margins(kAudioRowMargins);
    m_background = palette->color(kBackgroundColor);
    m_rulerLineY = palette->metric(kRulerLineMetric);
    // Uses the ruler line's position read just before, so that line must stay first: 22 plus a
    // tick of 6 ends at 28.
    m_tickEndY = m_rulerLineY + palette->metric(kTickLengthMetric);
    m_rulerLineWidth = palette->metric(kRulerLineWidthMetric);
    m_rulerLineColor = palette->color(kRulerLineColor);
    m_textColor = palette->color(kTextColor);
    m_rulerFont = uiFont(palette->metric(kRulerFontMetric));
    m_separatorColor = palette->color(kSeparatorColor);
    m_spacerHeight = palette->metric(kSpacerMetric);
    // Needs the audio row's margins from above: 8 + 8 around a tile of 26 gives a band of 42.
    m_audioBandHeight =
        m_audioRowMargins.top() + m_audioRowMargins.bottom() + palette->defaultSize(kAudioTileSize).height();
    m_audioBandColor = palette->color(kAudioBandColor);
    m_audioHintFont = uiFont(palette->metric(kAudioHintFontMetric));
    m_bubbleColor = palette->color(kBubbleColor);
    m_videoHintFont = uiFont(palette->metric(kVideoHintFontMetric));
    m_bubblePadding = palette->margins(kBubblePadding);
    update();
}

void SimpleTimelineContentContainer::paintEvent(QPaintEvent *event)
{
    const double dpr = devicePixelRatioF();
    const auto px = [dpr](double v) { return snap(v, dpr); };
    QRectF r = QRectF(event->region().boundingRect());
    // Whole ratios put integer edges on the device grid already; only a fractional one such as
    // 1.25 needs the area's edges rounded.
    if (dpr != std::floor(dpr))
        r = QRectF(QPointF(px(r.left()), px(r.top())), QPointF(px(r.right()), px(r.bottom())));
    const double h = height();

    // One pixel left of the first tile, so that cell edges fall into the gap before each tile.
    // With a margin of 16, a width of 180 and a spacing of 1, the edges are 15, 196, 377, and the
    // first tile fills 16 to 195.
    const double x0 = m_videoRowMargins.left() - 1;
    const double pitch = m_tileWidth + m_spacing;
    const double band = px(m_audioBandHeight);
    const double spacer = px(m_spacerHeight);
    // The band lies above the spacer, and the strip of equal height reaches the bottom. At a
    // height of 300 with a band of 42 and a spacer of 14 they cover 244 to 286 and 258 to 300;
    // united, they colour the spacer too.
    const QRectF audioBand(r.left(), px(h - band - spacer), r.width(), band);
    const QRectF bottomStrip(r.left(), px(h - band), r.width(), band);
    const QRectF videoArea(QPointF(r.left(), px(m_videoRowMargins.top())),
                           QPointF(r.right(), audioBand.top() - px(m_videoRowMargins.bottom()) - spacer));
    // The cells the repainted area touches.
    const int first = qRound((r.left() - x0) / pitch);
    const int last = qRound((r.right() - x0) / pitch);
    const int count = m_boundaries.size();
    // Positions are snapped one by one, so a long row of tiles does not drift off the grid.
    const auto cellEdge = [&](int i) { return px(x0 + i * pitch); };

    QPainter painter(this);
    painter.fillRect(r, m_background);
    paintLabels(painter, r, first, last, x0, pitch);

    QPen rulerPen(m_rulerLineColor, px(m_rulerLineWidth), Qt::SolidLine, Qt::FlatCap);
    painter.setPen(rulerPen);
    const double rulerY = px(m_rulerLineY);
    painter.drawLine(QPointF(std::max(r.left(), px(x0)), rulerY),
                     QPointF(std::min(r.right(), px(width() - x0)), rulerY));
    // The whole number of device pixels closest to one logical pixel, which moves the tick from
    // the gap onto the tile's first column: 1 at a ratio of 1 or 2, and 2 / 1.5 = 1.33 at 1.5.
    const double tickShift = px(std::round(dpr) / dpr);
    // One tick more than there are tiles: three boundaries give ticks 0 to 3, the first at the
    // start of the row.
    for (int i = std::max(first, 0); i <= std::min(count, last); ++i) {
        const double x = cellEdge(i) + tickShift;
        painter.drawLine(QPointF(x, rulerY), QPointF(x, px(m_tickEndY)));
    }

    QPen separatorPen(m_separatorColor, 1.0 / dpr, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(separatorPen);
    // Starts at the right edge of the last tile, which is cell 0 when the row is empty. The pen is
    // one device pixel wide at any ratio.
    for (int k = count; k <= last; ++k) {
        const double x = cellEdge(k);
        painter.drawLine(QPointF(x, videoArea.top()), QPointF(x, videoArea.bottom()));
    }

    if (!m_libraryEmpty && m_videoRowEmpty && !m_placingVisual)
        paintHint(painter, videoArea, m_videoHint, m_videoHintFont, true);
    // The fill has to come before the audio hint, which would otherwise be painted over.
    painter.fillRect(audioBand.united(bottomStrip), m_audioBandColor);
    if (!m_libraryEmpty && m_audioRowEmpty && !m_placingAudio)
        paintHint(painter, audioBand, m_audioHint, m_audioHintFont, false);
}

void SimpleTimelineContentContainer::paintLabels(QPainter &painter, const QRectF &area, int first, int last, double x0,
                                                 double pitch)
{
    painter.save();
    painter.setFont(m_rulerFont);
    painter.setPen(QPen(m_textColor, 1, Qt::SolidLine, Qt::SquareCap));
    // Applies to the labels alone; restore() brings back full opacity for the ruler line and
    // ticks.
    painter.setOpacity(m_rulerOpacity);
    const QFontMetrics metrics(m_rulerFont);
    // Label j stands over the right edge of tile j, half a cell right of where cell j begins: the one
    // left of the first repainted cell reaches into it.
    const int from = std::max(first - 1, 0);
    // Without boundaries this is -1 and the loop does not run.
    const int to = std::min(m_boundaries.size() - 1, last);
    for (int j = from; j <= to; ++j) {
        const QString text = formatRoundedTime(m_boundaries.at(j));
        const int w = metrics.horizontalAdvance(text);
        // Centred on the boundary and as high as the space above the ruler line: label 0 with a
        // width of 31 is centred on 15 + 181 = 196 and starts at 196 - 15 = 181.
        const QRectF rect(std::round(x0 + (j + 1) * pitch) - w / 2, 0, w, m_rulerLineY);
        if (rect.intersects(area))
            painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
    painter.restore();
}

void SimpleTimelineContentContainer::paintHint(QPainter &painter, const QRectF &area, const QString &text,
                                               const QFont &font, bool bubble)
{
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    QRectF box(QPointF(0, 0), textSize);
    box.moveCenter(area.center());
    if (bubble) {
        // The padding surrounds the measured text, and a radius of half the height rounds the ends
        // fully: a text 20 high with a padding of 20 gives a bubble of 60 and a radius of 30.
        const QRectF bubbleRect = box.marginsAdded(QMarginsF(m_bubblePadding));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_bubbleColor);
        painter.setRenderHint(QPainter::Antialiasing);
        drawRoundedRect(&painter, bubbleRect, bubbleRect.height() / 2);
        // The text is then centred in the bubble, even if the paddings of opposite sides differ.
        box = bubbleRect;
    }
    painter.setPen(m_textColor);
    // Set only after the bubble is drawn, so the bubble stays solid and the text alone is faded.
    painter.setOpacity(kHintOpacity);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}
