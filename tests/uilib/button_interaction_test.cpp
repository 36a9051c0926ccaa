/*
 * Drives a button with hand-made mouse events and checks what it emits, when it does so, and what
 * state it is left in; then checks how a group keeps one member selected. Events go straight to
 * the button through QApplication::sendEvent, so its handlers have finished when the call returns,
 * while the signals under test arrive only once the event loop turns. The tests therefore act,
 * read the state, call nextTurn() or processEvents(), and only then read the log. Reading the log
 * earlier is itself a check that nothing was emitted from inside the handler.
 */
#include "uilib/anim/canimationwidget.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cbuttongroup.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// A shown button with its emitted logged in arrival order.
struct Fixture
{
    // The window is the button's Qt parent and deletes it, so the raw pointer below needs no
    // delete.
    QWidget window;
    CButton *button;
    QStringList log;

    Fixture()
    {
        window.resize(200, 100);
        button = new CButton(-1, &window, true);
        button->setGeometry(10, 10, 80, 30);
        window.show();
        // The lambdas hold this, so a Fixture has to stay where it was built.
        QObject::connect(button, &CButton::clicked, [this] { log.append("clicked"); });
        // The bool is formatted as a number, so the log reads toggled(1) or toggled(0).
        QObject::connect(button, &CButton::toggled, [this](bool c) { log.append(QString("toggled(%1)").arg(c)); });
    }

    // For a press, held includes the button that went down; for a release it no longer does; for a
    // move, which is NoButton. The default point lies inside the 80 x 30 button.
    void send(QEvent::Type type, Qt::MouseButton which, Qt::MouseButtons held, const QPoint &at = QPoint(5, 5))
    {
        QMouseEvent event(type, at, button->mapToGlobal(at), which, held, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    void enter()
    {
        // underMouse() reads this attribute. No real pointer moves here, so it is set by hand,
        // before the event, to keep the two in agreement.
        button->setAttribute(Qt::WA_UnderMouse, true);
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(button, &event);
    }
    void leaveWhileDragging()
    {
        button->setAttribute(Qt::WA_UnderMouse, false);
        // x = 150 is beyond the 80 pixel width. A pressed widget keeps receiving moves while the
        // button is held, so the exit shows as a move with an outside position.
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(150, 5));
    }
    void returnWhileDragging()
    {
        button->setAttribute(Qt::WA_UnderMouse, true);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    }
    void press() { send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); }
    void release() { send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }
    void click()
    {
        enter();
        press();
        release();
    }
    static void nextTurn() { QCoreApplication::processEvents(); }
};

} // namespace

TEST(Button, ClickIsReportedOnTheNextLoopTurn)
{
    Fixture f;
    f.click();
    // The release has already been handled, so an empty log here proves that the emission is
    // deferred.
    EXPECT_TRUE(f.log.isEmpty());
    Fixture::nextTurn();
    EXPECT_EQ(f.log, QStringList({"clicked"}));
}

// Click signalling matters for checkable buttons: without it a click reports only the toggle, with
// it the click follows the toggle. The plain button of the previous test reports clicks without
// the switch.
TEST(Button, CheckableToggleComesBeforeClickOnlyWithClickSignalling)
{
    struct Case
    {
        bool signalling;
        QStringList expected;
    };
    const Case cases[] = {{false, {"toggled(1)"}}, {true, {"toggled(1)", "clicked"}}};
    for (const Case &c : cases) {
        Fixture f;
        f.button->setCheckable(true);
        f.button->setClickSignalling(c.signalling);
        f.click();
        // The checked state changes at once; only its signal waits for the loop.
        EXPECT_TRUE(f.button->isChecked());
        Fixture::nextTurn();
        EXPECT_EQ(f.log, c.expected);
    }
}

TEST(Button, CheckedExclusiveButtonIgnoresClicksUnlessClickSignalling)
{
    Fixture f;
    f.button->setCheckable(true);
    f.button->setExclusive(true);
    // setChecked() is the silent form, so the log starts empty.
    f.button->setChecked(true);
    f.enter();
    f.press();
    // With nothing to toggle and no click to report, the press is refused outright rather than
    // cancelled at the release.
    EXPECT_FALSE(f.button->isPressed());
    f.release();
    Fixture::nextTurn();
    EXPECT_TRUE(f.log.isEmpty());

    f.button->setClickSignalling(true);
    f.press();
    EXPECT_TRUE(f.button->isPressed());
    f.release();
    Fixture::nextTurn();
    // The click is reported without a toggle, because an exclusive button that is already checked
    // stays checked.
    EXPECT_EQ(f.log, QStringList({"clicked"}));
    EXPECT_TRUE(f.button->isChecked());
}

TEST(Button, DraggingOffCancelsAndDraggingBackClicks)
{
    Fixture f;
    f.enter();
    f.press();
    f.leaveWhileDragging();
    // Leaving drops the pressed state but not the gesture: the second half returns with the button
    // still held and is pressed again without a new press event.
    EXPECT_FALSE(f.button->isPressed());
    f.release();
    Fixture::nextTurn();
    EXPECT_TRUE(f.log.isEmpty());

    f.enter();
    f.press();
    f.leaveWhileDragging();
    f.returnWhileDragging();
    EXPECT_TRUE(f.button->isPressed());
    f.release();
    Fixture::nextTurn();
    EXPECT_EQ(f.log, QStringList({"clicked"}));
}

// A button that appears, or starts taking clicks, under a pointer that does not move gets no enter:
// the user's press and release on it still click it.
TEST(Button, APressAndReleaseWithNoEnterBeforeThemStillClick)
{
    Fixture f;
    // Click signalling is left off, so the completed click shows in the log as the toggle alone.
    f.button->setCheckable(true);
    f.press();
    f.release();
    EXPECT_TRUE(f.button->isChecked());
    Fixture::nextTurn();
    EXPECT_EQ(f.log, QStringList({"toggled(1)"}));
}

TEST(Button, RightOrChordedPressIsNotArmed)
{
    Fixture f;
    f.enter();
    f.send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(f.button->isPressed());
    // The left button goes down while the right one is still held. The event's own button is the
    // left one, so a check of that alone would arm the button.
    f.send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(f.button->isPressed());
    // Nothing was armed, so this otherwise normal left release must not count as a click.
    f.release();
    Fixture::nextTurn();
    EXPECT_TRUE(f.log.isEmpty());
}

TEST(Button, CheckedNotifyTwiceInOneTurnTogglesOnceAndSilentFormEmitsNothing)
{
    Fixture f;
    f.button->setCheckable(true);
    f.button->setCheckedNotify(true);
    // The state is already true by now although the first signal is still pending, so this call
    // must not queue a second one.
    f.button->setCheckedNotify(true);
    Fixture::nextTurn();
    EXPECT_EQ(f.log, QStringList({"toggled(1)"}));
    f.log.clear();
    f.button->setChecked(false);
    Fixture::nextTurn();
    EXPECT_TRUE(f.log.isEmpty());
    EXPECT_FALSE(f.button->isChecked());
}

TEST(Button, ModalDialogOpenedDuringPressLeavesNoPressedLook)
{
    Fixture f;
    f.enter();
    f.press();
    ASSERT_TRUE(f.button->isPressed());
    QDialog dialog(&f.window);
    // An application-modal dialog blocks input to the window beneath, so the button may never see
    // the release of this press and has to let go by itself.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    Fixture::nextTurn();
    EXPECT_FALSE(f.button->isPressed());
    // The animation keeps pressed and hovered flags of its own. Resetting only the button would
    // leave it drawn as held.
    EXPECT_FALSE(f.button->stateAnimation()->isPressed());
    EXPECT_FALSE(f.button->stateAnimation()->isHovered());
    dialog.hide();
    Fixture::nextTurn();
    // Closing the dialog must not bring the interrupted press back.
    EXPECT_FALSE(f.button->isPressed());
}

TEST(Button, SizeHintIsCachedUntilContentChanges)
{
    Fixture f;
    f.button->setText(QStringLiteral("Да"));
    // Asking for the hint here fills the cache; if setText() did not drop it, the longer text
    // would get the same width and the comparison would fail.
    const QSize first = f.button->sizeHint();
    f.button->setText(QStringLiteral("Отмена операции"));
    EXPECT_GT(f.button->sizeHint().width(), first.width());
}

TEST(Button, ElidedTextBecomesToolTipUnlessOwnTipIsSet)
{
    Fixture f;
    f.button->setText(QStringLiteral("Очень длинная надпись на узкой кнопке"));
    f.button->resize(30, 20);
    // grab() paints the button right away, and the elided state is read only after that paint at
    // the narrow size.
    f.button->grab();
    ASSERT_TRUE(f.button->isTextElided());
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), f.button->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(QApplication::sendEvent(f.button, &help));
    EXPECT_EQ(QToolTip::text(), f.button->text());
    QToolTip::hideText();
    // An explicit tooltip wins even though the text is still elided.
    f.button->setToolTip(QStringLiteral("Своя подсказка"));
    QApplication::sendEvent(f.button, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Своя подсказка"));
}

TEST(ButtonGroup, ClickSelectsMemberAndUnchecksOthersSilently)
{
    QWidget window;
    CButtonGroup group(-1);
    auto *a = group.addButton(new CButton(-1, &window, true), QVariant(1));
    auto *b = group.addButton(new CButton(-1, &window, true), QVariant(2));
    // Adding a member again returns the same button and keeps its first data: 1 stays, 99 is
    // ignored.
    EXPECT_EQ(group.addButton(a, QVariant(99)), a);
    EXPECT_EQ(CButtonGroup::userData(a), QVariant(1));
    EXPECT_FALSE(group.checkedData().isValid());
    // The silent setter gives the group a selected member before the signals are connected.
    a->setChecked(true);

    QStringList log;
    QObject::connect(a, &CButton::toggled, [&log](bool c) { log.append(QString("a(%1)").arg(c)); });
    QObject::connect(b, &CButton::toggled, [&log](bool c) { log.append(QString("b(%1)").arg(c)); });
    QObject::connect(&group, &CButtonGroup::toggled,
                     [&log](CButton *, QVariant data) { log.append(QString("group(%1)").arg(data.toInt())); });
    // Selecting by data checks b at once and leaves the signals to the loop, member first and
    // group second. Unchecking a is silent, so a(0) does not appear in the log.
    EXPECT_TRUE(group.setCheckedData(2));
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList({"b(1)", "group(2)"}));
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(group.checkedButton(), b);

    log.clear();
    // The result tells whether a member carries the data, not whether anything changed: 2 is
    // already selected and gives true, 7 is unknown and gives false. Neither emits.
    EXPECT_TRUE(group.setCheckedData(2));
    EXPECT_FALSE(group.setCheckedData(7));
    EXPECT_TRUE(group.setCheckedDataSilently(1));
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());

    // Deleting the checked member leaves the group with no selection instead of a dangling
    // pointer.
    delete a;
    EXPECT_EQ(group.button(1), nullptr);
    EXPECT_EQ(group.checkedButton(), nullptr);
}

TEST(ButtonGroup, BlockedMemberStillUnchecksOthersWithoutSignals)
{
    QWidget window;
    CButtonGroup group(-1);
    auto *a = group.addButton(new CButton(-1, &window, true), QVariant(QStringLiteral("a")));
    auto *b = group.addButton(new CButton(-1, &window, true), QVariant(QStringLiteral("b")));
    a->setChecked(true);
    int emitted = 0;
    QObject::connect(&group, &CButtonGroup::toggled, [&emitted] { ++emitted; });
    QObject::connect(b, &CButton::toggled, [&emitted] { ++emitted; });
    // With b's signals blocked the group cannot learn of the change through them, yet it must
    // still uncheck a.
    b->blockSignals(true);
    b->setCheckedNotify(true);
    // Signals are unblocked before the loop turns, so an emission that was merely queued would be
    // counted below. Blocking at the time of the change has to suppress it for good.
    b->blockSignals(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(group.checkedData(), QVariant(QStringLiteral("b")));
}
