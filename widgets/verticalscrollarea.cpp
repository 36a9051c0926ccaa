#include "widgets/verticalscrollarea.h"

#include <QEvent>
#include <QScrollBar>

namespace {

// The smallest height offered: a row of an editor, the rest scrolls.
constexpr int kMinimumHeight = 48;
// The theme's scroll view: thin bars over the content.
constexpr int kThemedScrollView = 39;

} // namespace

VerticalScrollArea::VerticalScrollArea(QWidget *parent)
    : CScrollArea(kThemedScrollView, parent, true)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The theme's bar, laid over the content's edge, once the area knows it scrolls only vertically.
    CScrollArea::applyStyle();
}

int VerticalScrollArea::barRoom() const
{
    // A theme's bar that lies over the content switches the area's own bar off and needs no room.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return 0;
    return verticalScrollBar()->sizeHint().width();
}

QSize VerticalScrollArea::sizeHint() const
{
    if (!widget())
        return CScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(barRoom(), 0);
}

QSize VerticalScrollArea::minimumSizeHint() const
{
    if (!widget())
        return CScrollArea::minimumSizeHint();
    const QSize content = widget()->minimumSizeHint();
    return QSize(content.width() + barRoom(), qMin(content.height(), kMinimumHeight));
}

bool VerticalScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's minimum changes with what it shows (a page of another size): the area's follows.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return CScrollArea::eventFilter(watched, event);
}
