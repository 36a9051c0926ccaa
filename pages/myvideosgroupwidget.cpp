/*
 * Shows one day's clip tiles in a flow layout and paints the heading above them by hand. The
 * layout is the only list of tiles: addTile keeps it sorted by modification time, and tiles()
 * reads it back in that order. The layout's top margin doubles as the heading's height, so
 * paintEvent takes its geometry from there. updateStyle and retranslate change the stored colours,
 * sizes or text and then ask for a repaint.
 */
#include "pages/myvideosgroupwidget.h"

#include "pages/myvideosclipwidget.h"
#include "uilib/lists/ccustomlayout.h"
#include "uilib/style/cpalette.h"

#include <QLocale>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr int LineColor = 1016;
constexpr int LineWidthMetric = 1028;
constexpr int TextGapMetric = 1029;
constexpr int TileSpacingMetric = 1031;
constexpr int LayoutMargins = 1010;

QString headerFor(const QDate &day, const QDate &today)
{
    // Tested first, since an invalid day would equal an invalid today and be headed as today.
    if (!day.isValid())
        return QStringLiteral("Дата неизвестна");
    if (day == today)
        return QStringLiteral("Сегодня");
    if (day == today.addDays(-1))
        return QStringLiteral("Вчера");
    return QLocale().toString(day, QLocale::LongFormat);
}

// A coordinate or width on whole device pixels, so that a thin line stays sharp at ratio 1.5.
double snapped(double value, double ratio)
{
    // At ratio 1.5 a value of 10.3 is 15.45 device pixels, rounded to 15, which gives back 10.0.
    return std::round(value * ratio) / ratio;
}

} // namespace

class MyVideosGroupWidget::Private
{
public:
    QDate day;
    ProjectDayClock clock;
    CCustomLayout *layout = nullptr;
    QString header;
    QColor textColor = Qt::white;
    QColor lineColor = Qt::gray;
    int lineWidth = 1;
    int textGap = 8;
};

MyVideosGroupWidget::MyVideosGroupWidget(const QDate &day, const ProjectDayClock &clock, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->day = day;
    d->clock = clock;
    // These margins and gaps hold until a palette supplies others; the 47 on top is the room for
    // the heading.
    d->layout = new CCustomLayout(this, QMargins(16, 47, 16, 16), 15, 15);
    d->header = headerFor(d->day, d->clock.today());
    updateStyle();
}

MyVideosGroupWidget::~MyVideosGroupWidget() = default;

QDate MyVideosGroupWidget::date() const
{
    return d->day;
}

QString MyVideosGroupWidget::headerText() const
{
    return d->header;
}

void MyVideosGroupWidget::addTile(MyVideosClipWidget *tile)
{
    if (!tile)
        return;
    // A tile already here is taken out first, so that it is not compared with itself and the
    // indexes below count only the others. Deleting the layout item leaves the widget alive.
    const int present = d->layout->indexOf(tile);
    if (present >= 0)
        delete d->layout->takeAt(present);
    const QDateTime time = tile->modifiedTime();
    int position = -1;
    for (int index = 0; index < d->layout->count(); ++index) {
        auto *other = qobject_cast<MyVideosClipWidget *>(d->layout->widgetAt(index));
        // Strictly older, so a tile goes behind those of equal time: with tiles of 12:00, 10:00
        // and 9:00, a new one of 10:00 gets position 2. Without an older tile the position stays
        // -1.
        if (other && other->modifiedTime() < time) {
            position = index;
            break;
        }
    }
    if (tile->parentWidget() != this)
        tile->setParent(this);
    d->layout->insertWidget(position, tile);
    tile->show();
}

QList<MyVideosClipWidget *> MyVideosGroupWidget::tiles() const
{
    QList<MyVideosClipWidget *> shown;
    for (int index = 0; index < d->layout->count(); ++index) {
        if (auto *tile = qobject_cast<MyVideosClipWidget *>(d->layout->widgetAt(index)))
            shown << tile;
    }
    return shown;
}

void MyVideosGroupWidget::updateStyle()
{
    if (const Cpalette *palette = Cpalette::current()) {
        d->textColor = palette->textColor();
        d->lineColor = palette->color(LineColor);
        d->lineWidth = palette->metric(LineWidthMetric);
        d->textGap = palette->metric(TextGapMetric);
        d->layout->setHorizontalSpacing(palette->metric(TileSpacingMetric));
        d->layout->setVerticalSpacing(palette->metric(TileSpacingMetric));
        d->layout->setContentsMargins(palette->margins(LayoutMargins));
    }
    update();
}

void MyVideosGroupWidget::retranslate()
{
    const QString header = headerFor(d->day, d->clock.today());
    if (header == d->header)
        return;
    d->header = header;
    update();
}

void MyVideosGroupWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QMargins margins = d->layout->contentsMargins();
    const QRect textArea(margins.left(), 0, width() - margins.left() - margins.right(), margins.top());
    painter.setFont(font());
    painter.setPen(d->textColor);
    QRect textBounds;
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, d->header, &textBounds);

    const double ratio = devicePixelRatioF();
    // At least one device pixel. A width of 1 at ratio 1.5 rounds to 2 device pixels, an even
    // width.
    const double lineWidth = std::max(1.0 / ratio, snapped(d->lineWidth, ratio));
    // A line an odd number of device pixels wide is centred on a pixel's middle.
    const bool oddWidth = std::fmod(std::round(lineWidth * ratio), 2.0) == 1.0;
    // With a top margin of 47 at ratio 1, 23.5 rounds to 24 and a line one pixel wide gets y =
    // 24.5, filling exactly the row from 24 to 25.
    const double y = snapped(textArea.height() / 2.0, ratio) + (oddWidth ? 0.5 / ratio : 0.0);
    // QRect::right() is the last column inside the rectangle, hence the + 1 here and below.
    const double from = snapped(textBounds.right() + 1 + d->textGap, ratio);
    const double to = snapped(textArea.right() + 1, ratio);
    // A long heading or a narrow widget leaves no room for the line.
    if (from >= to)
        return;
    QPen pen(d->lineColor, lineWidth, Qt::SolidLine, Qt::SquareCap);
    painter.setPen(pen);
    // Square caps reach half the width past each end.
    painter.drawLine(QLineF(from + lineWidth / 2, y, to - lineWidth / 2, y));
}
