/*
 * Checks how CDialog::exec() runs, which index it returns and when the dialog is deleted, and also
 * how CDialogMessage wraps its text and validates an edit. exec() blocks in its own event loop, so
 * whileRunning() is called first to queue steps that run inside that loop; one of them has to end
 * the dialog, or exec() would not return. The result is a button's index, the number given to
 * done(), or 0 for cancelling, closing, hiding, a nested exec() or deletion.
 */
#include "tests/uilib/windows_fixture.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialog.h"
#include "uilib/windows/cdialogmessage.h"

#include "tests/support/userclick.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

CButton *makeButton()
{
    auto *button = new CButton(20, nullptr);
    button->setFixedSize(80, 24);
    return button;
}

// Builds a dialog with buttons 1, 2, 3, the third one the default.
void addThreeButtons(CDialog &dialog)
{
    for (int index = 1; index <= 3; ++index)
        dialog.addButton(index, makeButton(), index == 3);
}

// Runs the steps one event-loop turn after another while exec() is inside its loop.
void whileRunning(std::vector<std::function<void()>> steps)
{
    // An empty list ends the chain of timers.
    if (steps.empty())
        return;
    // The zero timer fires only once an event loop runs, which here is the one inside exec(). The
    // rest of the list is queued after the step has returned, so a step that blocks holds back
    // those behind it. Steps capture test locals by reference, so those locals must live until
    // exec() is done.
    QTimer::singleShot(0, [steps]() mutable {
        // Copied out first, because erase() destroys the element.
        std::function<void()> first = steps.front();
        steps.erase(steps.begin());
        first();
        whileRunning(steps);
    });
}

} // namespace

using WindowDialog = WindowsTest;

TEST_F(WindowDialog, ExecReturnsTheIndexOfWhatEndedIt)
{
    struct Case
    {
        const char *what;
        std::function<void(CDialog &)> act;
        int expected;
    };
    const Case cases[] = {
        {"Return takes the default", [](CDialog &d) { QTest::keyClick(&d, Qt::Key_Return); }, 3},
        {"Escape cancels", [](CDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
        {"a click on button 2", [](CDialog &d) { kvtest::userClick(d.button(2)); }, 2},
        {"closing", [](CDialog &d) { d.close(); }, 0},
        {"hiding", [](CDialog &d) { d.hide(); }, 0},
        {"done", [](CDialog &d) { d.done(7); }, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CDialog dialog;
        addThreeButtons(dialog);
        whileRunning({[&] {
            ASSERT_TRUE(dialog.isVisible());
            c.act(dialog);
        }});
        EXPECT_EQ(dialog.exec(CWindow::NoChange), c.expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(WindowDialog, DefaultStaysWithTheFirstAndReturnNeedsOne)
{
    CDialog dialog;
    // Both buttons ask to be the default; the later request does not replace the earlier one.
    dialog.addButton(1, makeButton(), true);
    dialog.addButton(2, makeButton(), true);
    EXPECT_EQ(dialog.defaultButton(), dialog.button(1));

    CDialog none;
    none.addButton(1, makeButton());
    // The check sits in the next loop turn, so that the key press has been handled by then.
    whileRunning({[&] { QTest::keyClick(&none, Qt::Key_Return); },
                  [&] {
                      EXPECT_TRUE(none.isVisible()) << "Return without a default does not end the dialog";
                      QTest::keyClick(&none, Qt::Key_Escape);
                  }});
    EXPECT_EQ(none.exec(CWindow::NoChange), 0);
}

TEST_F(WindowDialog, ExecDeletesADeleteOnCloseDialogAfterwardsOnly)
{
    // QPointer turns null when its object is destroyed, which is how the test sees the deletion.
    QPointer<CDialog> dialog = new CDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    addThreeButtons(*dialog);
    whileRunning({[&] {
        // The attribute is off while the loop runs, so ending the dialog cannot delete it under
        // exec(); the deletion comes before exec() returns.
        EXPECT_FALSE(dialog->testAttribute(Qt::WA_DeleteOnClose));
        kvtest::userClick(dialog->button(1));
    }});
    EXPECT_EQ(dialog->exec(CWindow::NoChange), 1);
    EXPECT_TRUE(dialog.isNull());

    // A second exec while one runs answers 0 at once; a dialog deleted under its loop answers 0.
    QPointer<CDialog> doomed = new CDialog;
    // If the nested exec() started a loop of its own, the test would hang: the step that deletes
    // the dialog is queued only after the first one returns.
    whileRunning({[&] { EXPECT_EQ(doomed->exec(CWindow::NoChange), 0); }, [&] { delete doomed.data(); }});
    EXPECT_EQ(doomed->exec(CWindow::NoChange), 0);
    EXPECT_TRUE(doomed.isNull());
}

TEST_F(WindowDialog, WaitsForAMinimisedParentAndThenCentresOnIt)
{
    CWindow parent(CWindow::TitleBar | CWindow::MinimizeButton);
    parent.setGeometry(60, 40, 600, 400);
    parent.show();
    parent.showMinimized();
    CDialog dialog(&parent);
    dialog.contentPanel()->setFixedSize(200, 100);
    addThreeButtons(dialog);
    whileRunning({[&] {
                      // exec() is already in its loop although nothing is on screen; restoring the
                      // parent lets the pending show go ahead by the next turn.
                      EXPECT_FALSE(dialog.isVisible());
                      EXPECT_TRUE(dialog.isShowPending());
                      parent.showNormal();
                  },
                  [&] {
                      EXPECT_TRUE(dialog.isVisible());
                      EXPECT_EQ(dialog.geometry().center(), parent.geometry().center());
                      QTest::keyClick(&dialog, Qt::Key_Return);
                  }});
    EXPECT_EQ(dialog.exec(CWindow::NoChange), 3);
}

TEST_F(WindowDialog, MinimisingADialogWithTheButtonKeepsItRunning)
{
    CDialog dialog(CWindow::MinimizeButton, nullptr);
    addThreeButtons(dialog);
    // Unlike hide(), minimising does not end the loop; had it done so, the result would be 0 and
    // not 2.
    whileRunning({[&] { dialog.showMinimized(); },
                  [&] {
                      dialog.showNormal();
                      kvtest::userClick(dialog.button(2));
                  }});
    EXPECT_EQ(dialog.exec(CWindow::NoChange), 2);
}

TEST_F(WindowDialog, MessageWrapsAnywhereOnlyForWordsLongerThan100)
{
    CDialogMessage message;
    CWidgetText *label = message.textLabel();
    ASSERT_TRUE(label->wordWrap());
    // 101 characters is one past the limit and 100 is exactly on it, so the limit itself still
    // breaks only between words. The second text also shows that the flag is taken back.
    message.setText(QStringLiteral("Файл ") + QString(101, QLatin1Char('x')) + QStringLiteral(" не найден"));
    EXPECT_TRUE(label->wrapAnywhere());
    message.setText(QStringLiteral("Файл ") + QString(100, QLatin1Char('x')) + QStringLiteral(" не найден"));
    EXPECT_FALSE(label->wrapAnywhere());

    message.setIcon(QString());
    // isHidden() is asked because the message was never shown, so isVisible() would be false in
    // any case.
    EXPECT_TRUE(message.iconWidget()->isHidden());
}

TEST_F(WindowDialog, ValidatedEditKeepsTheDefaultButtonDisabledWhileEmpty)
{
    CDialogMessage message;
    message.addButton(1, makeButton());
    message.addButton(2, makeButton(), true);
    // Starting with text makes clear() a real change to empty.
    auto *edit = new QLineEdit(QStringLiteral("имя"));
    message.addWidget(edit);
    edit->clear();
    EXPECT_FALSE(message.defaultButton()->isEnabled());
    EXPECT_TRUE(message.button(1)->isEnabled());
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_TRUE(message.defaultButton()->isEnabled());

    auto *free = new QLineEdit;
    // The second argument exempts this edit from the check, so emptying it leaves the default
    // button enabled.
    message.addWidget(free, true);
    // Filled first, since clearing an edit that is already empty emits no textChanged.
    free->setText(QStringLiteral("x"));
    free->clear();
    EXPECT_TRUE(message.defaultButton()->isEnabled());
}
