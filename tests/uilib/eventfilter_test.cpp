// Event filters on real widgets of the offscreen platform. Mouse input goes through Qt's window-system
// path (QTest on the window), as the system's own input would.
#include "uilib/events/ceventchildren.h"
#include "uilib/events/ceventfocus1.h"
#include "uilib/events/ceventgeom.h"
#include "uilib/events/ceventmouse.h"
#include "uilib/events/ceventscroll.h"
#include "uilib/events/ceventtip.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A top-level widget that is already exposed when the constructor returns. handle() depends on
// that, because windowHandle() is null until the native window exists. The constructor uses
// EXPECT_TRUE since the ASSERT macros return from the function and don't compile in a constructor.
struct ShownWindow
{
    ShownWindow()
    {
        widget.resize(200, 150);
        widget.move(30, 40);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    QWindow *handle() { return widget.windowHandle(); }
    QWidget widget;
};

// The order of the bases matters: QLineEdit is constructed first, so the mixin receives a pointer
// to a finished line edit.
class LineEditWithFocusMixin : public QLineEdit, public CEventFocus1
{
public:
    explicit LineEditWithFocusMixin(QWidget *parent)
        : QLineEdit(parent)
        , CEventFocus1(this)
    {
    }
};

struct Press
{
    QPoint position;
    Qt::MouseButton button;
};

// Counts the events of some types that reach a widget.
class EventCounter : public QObject
{
public:
    // The tests declare a counter after its widget exists and let it go first; QObject's
    // destructor then takes the filter off.
    explicit EventCounter(QWidget *widget) { widget->installEventFilter(this); }
    int enters = 0;
    int leaves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        enters += event->type() == QEvent::Enter;
        leaves += event->type() == QEvent::Leave;
        // False passes the event on, so counting doesn't change what the widget does.
        return false;
    }
};

} // namespace

TEST(EventFilterMouse, PressesOfTheThreeButtonsAreReportedAtTheirGlobalPosition)
{
    ShownWindow window;
    // The listener is given no widget or window, yet it hears the clicks sent to the window.
    CEventMouse mouse;
    std::vector<Press> presses;
    QObject::connect(&mouse, &CEventMouse::mousePressed, [&](QPoint position, Qt::MouseButton button) {
        presses.push_back({position, button});
    });
    const QPoint local(20, 30);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(window.handle(), button, Qt::NoModifier, local);
    // A fourth click with a button outside the three: the size of 3 below shows that it left no
    // record.
    QTest::mouseClick(window.handle(), Qt::BackButton, Qt::NoModifier, local);

    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].button, Qt::LeftButton);
    EXPECT_EQ(presses[1].button, Qt::RightButton);
    EXPECT_EQ(presses[2].button, Qt::MiddleButton);
    // A whole pixel ratio of 1 here: device pixels are the logical ones.
    EXPECT_EQ(presses[2].position, window.widget.mapToGlobal(local));
}

TEST(EventFilterMouse, ADoubleClickIsNotReported)
{
    ShownWindow window;
    CEventMouse mouse;
    int presses = 0;
    QObject::connect(&mouse, &CEventMouse::mousePressed, [&] { ++presses; });
    QTest::mouseDClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(presses, 1) << "the first press only";
    // A single click at the same place still counts after the double click, taking the total from
    // 1 to 2.
    QTest::mouseClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(presses, 2);
}

TEST(EventFilterMouse, ARepeatedMovePositionIsReportedOnce)
{
    ShownWindow window;
    CEventMouse mouse;
    QSignalSpy moves(&mouse, &CEventMouse::mouseMoved);
    auto moveTo = [&](QPoint local) {
        QMouseEvent event(QEvent::MouseMove, local, window.widget.mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        // The events go straight to the window object, so the same position can be delivered twice
        // in a row.
        QCoreApplication::sendEvent(window.handle(), &event);
    };
    moveTo(QPoint(5, 5));
    moveTo(QPoint(5, 5));
    moveTo(QPoint(6, 5));
    // Three moves over two positions: (5,5), its repeat, and (6,5). Index 1 is therefore the move
    // to (6,5).
    ASSERT_EQ(moves.count(), 2);
    EXPECT_EQ(moves.at(1).at(0).toPoint(), window.widget.mapToGlobal(QPoint(6, 5)));
}

TEST(EventFilterMouse, AListenerDeletedDuringABroadcastIsSkipped)
{
    ShownWindow window;
    auto first = std::make_unique<CEventMouse>();
    auto *second = new CEventMouse;
    QPointer<CEventMouse> secondGuard(second);
    int secondHeard = 0;
    // The first listener reacts by deleting the second before the second has had its turn for the
    // same press. The QPointer turns null with the deletion, so when this lambda runs again on a
    // later press it deletes null, which does nothing.
    QObject::connect(first.get(), &CEventMouse::mousePressed, [&] { delete secondGuard.data(); });
    QObject::connect(second, &CEventMouse::mousePressed, [&] { ++secondHeard; });
    QTest::mouseClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(secondGuard.isNull());
    EXPECT_EQ(secondHeard, 0);

    // The last listener deleting itself in its own reaction, then a new listener hears the next press.
    CEventMouse *last = first.release();
    QObject::connect(last, &CEventMouse::mousePressed, [last] { delete last; });
    QTest::mouseClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Created when no other listener is left, so it hears the press only if listening starts again
    // after the last one went.
    CEventMouse next;
    int presses = 0;
    QObject::connect(&next, &CEventMouse::mousePressed, [&] { ++presses; });
    QTest::mouseClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 10));
    EXPECT_EQ(presses, 1);
}

TEST(EventFilterFocus, AClickOutsideAFocusedEditClearsItsFocus)
{
    ShownWindow window;
    auto *edit = new LineEditWithFocusMixin(&window.widget);
    edit->setGeometry(10, 10, 100, 24);
    edit->show();
    edit->setClearFocusOnClickOutside(true);
    EXPECT_TRUE(edit->clearsFocusOnClickOutside());
    // hasFocus() is true only in the active window, so the window is activated before the edit
    // takes the focus.
    QApplication::setActiveWindow(&window.widget);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());

    // The edit covers x from 10 to 109 and y from 10 to 33: (50,20) lies inside it, (150,100)
    // outside.
    QTest::mouseClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    EXPECT_TRUE(edit->hasFocus()) << "a click inside keeps it";
    QTest::mouseClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    EXPECT_FALSE(edit->hasFocus());

    edit->setClearFocusOnClickOutside(false);
    edit->setFocus();
    // The same outside click with the option off: the focus stays, so the loss above came from the
    // mixin and not from the window.
    QTest::mouseClick(window.handle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    EXPECT_TRUE(edit->hasFocus());
}

TEST(EventFilterChildren, AnyWatchFlagFollowsAdditionsAndRemovals)
{
    QWidget parent;
    // Only WatchAdded is set, yet the removal is expected below as well: one flag is enough to
    // follow both.
    CEventChildren watcher(CEventChildren::WatchAdded, &parent);
    QSignalSpy added(&watcher, &CEventChildren::childWidgetAdded);
    QSignalSpy removed(&watcher, &CEventChildren::childWidgetRemoved);
    auto *child = new QWidget(&parent);
    EXPECT_EQ(added.count(), 1);
    delete child;
    EXPECT_EQ(removed.count(), 1);

    CEventChildren enterWatcher(CEventChildren::WatchEnter, &parent);
    QSignalSpy leaved(&enterWatcher, &CEventChildren::childWidgetLeaved);
    // The child is created after the watcher on purpose: without Recursive, a child that was there
    // before is not tracked.
    auto *later = new QWidget(&parent);
    QEvent leave(QEvent::Leave);
    // Sent directly, since no window is shown here that could produce a real Leave. Only
    // WatchEnter was asked for, and the Leave is still reported.
    QCoreApplication::sendEvent(later, &leave);
    EXPECT_EQ(leaved.count(), 1);
}

TEST(EventFilterChildren, OnlyChildrenAddedLaterAreTrackedWithoutRecursion)
{
    QWidget parent;
    // Exists before the watcher does, so its Enter must go unreported, while the same event on the
    // later child counts.
    auto *before = new QWidget(&parent);
    CEventChildren watcher(CEventChildren::WatchEnter | CEventChildren::WatchLeave, &parent);
    QSignalSpy entered(&watcher, &CEventChildren::childWidgetEntered);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(before, &enter);
    EXPECT_EQ(entered.count(), 0);
    auto *after = new QWidget(&parent);
    QCoreApplication::sendEvent(after, &enter);
    EXPECT_EQ(entered.count(), 1);
    // Without Recursive, a grandchild is nobody's business.
    QSignalSpy added(&watcher, &CEventChildren::childWidgetAdded);
    new QWidget(after);
    EXPECT_EQ(added.count(), 0);
}

TEST(EventFilterChildren, RecursiveWatchReportsGrandchildren)
{
    QWidget parent;
    // Unlike in the test above, this child is older than the watcher; Recursive still makes its
    // own new children known.
    auto *child = new QWidget(&parent);
    CEventChildren watcher(CEventChildren::WatchAdded | CEventChildren::Recursive, &parent);
    QSignalSpy added(&watcher, &CEventChildren::childWidgetAdded);
    auto *grandchild = new QWidget(child);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).value<QWidget *>(), grandchild);
    new QWidget(grandchild);
    EXPECT_EQ(added.count(), 2) << "the new grandchild is tracked in turn";
}

TEST(EventFilterGeom, InWindowFrameIgnoresWindowMovesButNotWidgetMoves)
{
    ShownWindow window;
    auto *child = new QWidget(&window.widget);
    child->setGeometry(10, 10, 20, 20);
    child->show();
    auto *geom = new CEventGeom(child, CEventGeom::InWindow);
    EXPECT_EQ(geom->widget(), child);
    QSignalSpy changes(geom, &CEventGeom::windowGeometryChanged);

    child->move(11, 10);
    ASSERT_EQ(changes.count(), 1);
    // The child sits directly in the window, so its rectangle in window coordinates equals its own
    // geometry.
    EXPECT_EQ(changes.at(0).at(0).toRect(), QRect(11, 10, 20, 20));
    // From (30,40) to (80,90) the child moves by (50,50) on the screen but not within its window,
    // so the count must stay at 1.
    window.widget.move(80, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);
}

TEST(EventFilterScroll, ScrollingUnderAStillMouseMovesTheHover)
{
    ShownWindow window;
    auto *area = new QScrollArea(&window.widget);
    area->setGeometry(0, 0, 200, 100);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *rows[4];
    for (QWidget *&row : rows) {
        row = new QWidget;
        row->setFixedHeight(50);
        layout->addWidget(row);
    }
    // The content follows the viewport's width, but its four fixed rows still need 200 pixels of
    // height in an area of 100, which leaves room to scroll.
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->show();
    auto *scroll = new CEventScroll(area);
    // Lets the layout place the rows before positions are computed from them.
    QCoreApplication::processEvents();

    const QPoint cursor = area->viewport()->mapToGlobal(QPoint(20, 10));
    // The real cursor is placed as well as the event sent: after the scroll no mouse event
    // follows, so the new hover has to come from where the cursor rests.
    QCursor::setPos(cursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), cursor, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &move);
    ASSERT_EQ(scroll->hoveredWidget(), rows[0]);
    // Row 1 has not been hovered yet and already tracks the mouse; without tracking a widget gets
    // moves only while a button is held.
    EXPECT_TRUE(rows[1]->hasMouseTracking());

    // The counters are attached after the first hover, so the Enter into row 0 is not counted.
    EventCounter first(rows[0]);
    EventCounter second(rows[1]);
    // Scrolling by one row height puts content y 10 + 50 = 60 under the cursor, which is in row 1
    // (50 to 99).
    area->verticalScrollBar()->setValue(50);
    EXPECT_EQ(scroll->hoveredWidget(), rows[1]);
    EXPECT_EQ(first.leaves, 1);
    EXPECT_EQ(second.enters, 1);
    // Neither count can be negative, so a sum of 0 means that both are 0: no Enter for the old row
    // and no Leave for the new one.
    EXPECT_EQ(first.enters + second.leaves, 0);
}

TEST(EventFilterTip, AnEmptyTextHidesTheTip)
{
    ShownWindow window;
    QString answer = QStringLiteral("at 5");
    QPoint asked;
    // The callback captures answer by reference, so clearing the string later changes what the
    // next request gets.
    auto *tip = new CEventTip(&window.widget, [&](const QPoint &pos) {
        asked = pos;
        return answer;
    });
    window.widget.installEventFilter(tip);

    QHelpEvent request(QEvent::ToolTip, QPoint(5, 6), window.widget.mapToGlobal(QPoint(5, 6)));
    // sendEvent() returns true here when the filter consumes the request. The callback must see
    // the local position (5,6), not the global one.
    EXPECT_TRUE(QCoreApplication::sendEvent(&window.widget, &request)) << "the request is answered here";
    EXPECT_EQ(asked, QPoint(5, 6));
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), answer);

    answer.clear();
    QCoreApplication::sendEvent(&window.widget, &request);
    // QToolTip hides its label after a short delay, so the check polls instead of looking once.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 10000);
}
