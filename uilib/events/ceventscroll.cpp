/*
 * Tracks which widget of a scroll area is under the cursor and sends the missing enter and leave
 * events when the content moves instead of the mouse. Mouse moves over the viewport only update
 * the remembered widget. Scroll bar changes lead straight to resynchronise(), layout requests
 * reach it through a zero timer, and it compares the remembered widget with the one now under the
 * cursor. Both paths share m_hovered, so what one records is the starting point of the other.
 */
#include "uilib/events/ceventscroll.h"

#include "uilib/events/ceventchildren.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

CEventScroll::CEventScroll(QAbstractScrollArea *area)
    : QObject(area)
    , m_area(area)
{
    // A single shot at interval 0 fires once control is back in the event loop, so a burst of
    // layout requests ends in one check.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    if (!area)
        return;

    // Hover under a still mouse needs every widget of the view to follow the mouse.
    const auto descendants = area->findChildren<QWidget *>();
    for (QWidget *widget : descendants)
        widget->setMouseTracking(true);
    auto *children = new CEventChildren(CEventChildren::WatchAdded | CEventChildren::Recursive, area, area);
    connect(children, &CEventChildren::childWidgetAdded, this, [](QWidget *child) { child->setMouseTracking(true); });

    area->viewport()->installEventFilter(this);
    connect(area->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, &CEventScroll::resynchronise);
    connect(area->verticalScrollBar(), &QAbstractSlider::valueChanged, this, &CEventScroll::resynchronise);
    connect(&m_timer, &QTimer::timeout, this, &CEventScroll::resynchronise);
}

CEventScroll::~CEventScroll() = default;

QWidget *CEventScroll::chainTop() const
{
    auto *scrollArea = qobject_cast<QScrollArea *>(m_area.data());
    return scrollArea ? scrollArea->widget() : nullptr;
}

QWidget *CEventScroll::widgetAt(const QPoint &globalPos) const
{
    if (!m_area)
        return nullptr;
    // Bare viewport or bare content counts as nothing hovered, the same as a position outside the
    // area.
    QWidget *widget = m_area->childAt(m_area->mapFromGlobal(globalPos));
    if (widget == m_area->viewport() || (widget && widget == chainTop()))
        return nullptr;
    return widget;
}

bool CEventScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_area || watched != m_area->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        m_hovered = widgetAt(static_cast<QMouseEvent *>(event)->globalPos());
        break;
    case QEvent::Leave:
        // Only the innermost widget is told here, not its parents; the QPointer is null if it has
        // died since.
        if (m_hovered && m_hovered != watched) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(m_hovered, &leave);
        }
        m_hovered = nullptr;
        break;
    case QEvent::LayoutRequest:
        // The filter runs before the viewport handles the request, so the widgets still have their
        // old places; the check has to wait.
        m_timer.start();
        break;
    default:
        break;
    }
    return false;
}

QList<QWidget *> CEventScroll::chainOf(QWidget *widget) const
{
    // Innermost first; stops below the content widget of a QScrollArea.
    QList<QWidget *> chain;
    QWidget *top = chainTop();
    for (QWidget *w = widget; w && w != top; w = w->parentWidget())
        chain.append(w);
    return chain;
}

void CEventScroll::resynchronise()
{
    if (!m_area)
        return;
    const QPoint globalPos = QCursor::pos();
    QPointer<QWidget> oldHovered = m_hovered;
    // Stored before any event goes out: a receiver that scrolls the view re-enters this method and
    // must compare with the new state.
    m_hovered = widgetAt(globalPos);
    QPointer<QWidget> newHovered = m_hovered;
    if (oldHovered == newHovered)
        return;

    QList<QWidget *> oldChain = chainOf(oldHovered);
    QList<QWidget *> newChain = chainOf(newHovered);
    // Shared parents sit at the end of both chains and stay hovered. With label, rowA, list
    // against button, rowB, list, the list is dropped; rowA and label get a leave, then rowB and
    // button an enter.
    while (!oldChain.isEmpty() && !newChain.isEmpty() && oldChain.last() == newChain.last()) {
        oldChain.removeLast();
        newChain.removeLast();
    }
    QList<QPointer<QWidget>> leaving;
    for (auto it = oldChain.crbegin(); it != oldChain.crend(); ++it)
        leaving.append(*it);
    QList<QPointer<QWidget>> entering;
    for (auto it = newChain.crbegin(); it != newChain.crend(); ++it)
        entering.append(*it);

    // Outermost first. The receivers may react by changing the view: each is checked before use.
    for (const QPointer<QWidget> &widget : qAsConst(leaving)) {
        if (!widget)
            continue;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
    for (const QPointer<QWidget> &widget : qAsConst(entering)) {
        if (!widget)
            continue;
        const QPointF local = widget->mapFromGlobal(globalPos);
        const QPointF inWindow = widget->window()->mapFromGlobal(globalPos);
        QEnterEvent enter(local, inWindow, globalPos);
        QCoreApplication::sendEvent(widget, &enter);
    }
}
