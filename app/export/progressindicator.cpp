/*
 * Draws export progress as a ring of two arcs with text inside. The constructor takes sizes,
 * colours and fonts from the theme or from fallbacks and passes visibility changes on to the host.
 * The owner then writes the public fields: setTimeLeft repaints by itself, other changes need an
 * update() from the caller, and a changed state text needs its font fitted again. Painting reads
 * the fields afresh, and canceling wins over paused.
 */
#include "app/export/progressindicator.h"

#include "app/export/iexportdialoghost.h"
#include "foundation/time.h"
#include "foundation/timeformat.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int RingWidthMetric = 1017;
constexpr int RingSizeRole = 1001;
constexpr int DoneColorRole = 0;
constexpr int RestDarkerFactor = 175;
const char *const FontFamily = "Tahoma";

QFont tahoma(int pixelSize, int weight)
{
    QFont font(QString::fromLatin1(FontFamily));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

ProgressIndicator::ProgressIndicator(IExportDialogHost *host, QWidget *parent)
    : CWidgetBase(parent)
{
    initAppearance();
    // Comes before the font fits, which measure against rect().
    setFixedSize(m_ringSize);
    fitPausedFont();
    fitCancelingFont();
    if (host) {
        connect(this, &CWidgetBase::visibilityChanged, this,
                [host](bool visible) { host->setTaskbarProgressVisible(visible); });
    }
}

void ProgressIndicator::initAppearance()
{
    const Cpalette *theme = Cpalette::current();
    m_ringWidth = theme ? std::max(1, theme->metric(RingWidthMetric)) : 8;
    m_ringSize = theme ? theme->defaultSize(RingSizeRole) : QSize();
    if (m_ringSize.isEmpty())
        m_ringSize = QSize(220, 220);
    m_doneColor = theme ? theme->color(DoneColorRole) : QColor(Qt::white);
    m_restColor = m_doneColor.darker(RestDarkerFactor);
    m_textColor = theme ? theme->textColor() : QColor(Qt::black);
    m_percentFont = tahoma(48, 25);
    m_labelFont = tahoma(14, 25);
    m_timeFont = tahoma(14, 63);
}

void ProgressIndicator::setTimeLeft(qlonglong milliseconds)
{
    // Zero is a valid time and differs from the null start value, so even 0 replaces the
    // estimating text.
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(milliseconds));
    if (time == timeLeft)
        return;
    timeLeft = time;
    update();
}

QFont ProgressIndicator::fittedFont(const QString &text) const
{
    // Keeps the text clear of the ring: with the fallback width of 8, a 220 x 220 widget loses 24
    // on each side and leaves 172 x 172.
    const QRect inner = rect().adjusted(3 * m_ringWidth, 3 * m_ringWidth, -3 * m_ringWidth, -3 * m_ringWidth);
    return fitFontToRect(m_percentFont, QRectF(inner), text, false, 0.5);
}

void ProgressIndicator::fitPausedFont()
{
    m_pausedFont = fittedFont(pausedText);
}

void ProgressIndicator::fitCancelingFont()
{
    m_cancelingFont = fittedFont(cancelingText);
}

QString ProgressIndicator::timeText() const
{
    if (timeLeft.isNull())
        return estimatingText;
    return formatRoundedTime(Time::fromMsecs(timeLeft.msecsSinceStartOfDay()));
}

void ProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const int half = m_ringWidth / 2;
    // A pen paints half its width on either side of the path, so the rectangle is inset by that
    // half: with width 8 and size 220 it starts at 4 and is 212 wide, and the stroke ends at the
    // widget's edge.
    const QRect ring(half, half, m_ringSize.width() - m_ringWidth, m_ringSize.height() - m_ringWidth);
    const QPointF top(ring.center().x(), ring.top());
    QPen donePen(m_doneColor, m_ringWidth, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    QPen restPen(m_restColor, m_ringWidth, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);

    QPainterPath done(top);
    // arcTo counts degrees counter-clockwise from three o'clock, so 90 is the top and a negative
    // sweep runs clockwise. At a progress of 0.25 this arc sweeps -90 and the other +270, and they
    // meet at three o'clock.
    done.arcTo(ring, 90.0, -(progress * 360.0));
    painter.strokePath(done, donePen);
    QPainterPath rest(top);
    rest.arcTo(ring, 90.0, 360.0 - progress * 360.0);
    painter.strokePath(rest, restPen);

    if (canceling)
        drawStateText(painter, cancelingText, m_cancelingFont);
    else if (paused)
        drawStateText(painter, pausedText, m_pausedFont);
    else
        drawNumbers(painter);
}

void ProgressIndicator::drawStateText(QPainter &painter, const QString &text, const QFont &font)
{
    painter.setPen(m_textColor);
    painter.setFont(font);
    // pixelSize() is -1 for a font sized in points; QFontInfo then gives the size in pixels.
    const int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Cutting a fifth of the font size off the bottom lifts the centred text by a tenth: a
    // 40-pixel font moves up 4.
    painter.drawText(rect().adjusted(0, 0, 0, -(pixelSize / 5)), Qt::AlignCenter, text);
}

void ProgressIndicator::drawNumbers(QPainter &painter)
{
    const QString lines[3] = {QStringLiteral("%1%").arg(std::lround(progress * 100.0)), timeLeftLabel, timeText()};
    const QFont fonts[3] = {m_percentFont, m_labelFont, m_timeFont};
    QRect boxes[3];
    int heights = 0;
    for (int i = 0; i < 3; ++i) {
        // The advance, not the ink's bounding box: a glyph's ink may start left of its origin.
        const QFontMetrics metrics(fonts[i]);
        boxes[i] = QRect(0, 0, metrics.horizontalAdvance(lines[i]) + 2, metrics.height());
        boxes[i].moveCenter(rect().center());
        heights += boxes[i].height();
    }
    // Centres the three lines as one block: heights of 58, 17 and 17 make 92, so in 220 pixels the
    // tops fall at 64, 122 and 139.
    int y = (height() - heights) / 2;
    painter.setPen(m_textColor);
    for (int i = 0; i < 3; ++i) {
        boxes[i].moveTop(y);
        y += boxes[i].height();
        painter.setFont(fonts[i]);
        painter.drawText(boxes[i], Qt::AlignCenter, lines[i]);
    }
}
