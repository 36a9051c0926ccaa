#include "widgets/progressdialog.h"

#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/ctitlebar.h"
#include "widgets/metroprogressbar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Spins the event loop until the future is done, as the jobs' callers do.
template<typename T> T waitSpinning(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.result();
}

// A user's click on one of the dialog's buttons; the button reports it on the next turn of the loop.
void press(CButton *button)
{
    kvtest::userClick(button);
    QCoreApplication::processEvents();
}

// The window a user sees, laid out at its own size.
QImage picture(QWidget &window)
{
    window.layout()->activate();
    return window.grab().toImage();
}

} // namespace

TEST(ProgressDialog, EqualBoundsAreBusyUntilAValueArrives)
{
    ProgressDialog dialog;
    dialog.setRange(0, 100);
    EXPECT_EQ(dialog.barState(), CProgressBar::Normal);
    dialog.setMaximum(0);
    EXPECT_EQ(dialog.barState(), CProgressBar::Indeterminate);
    dialog.setValue(0);
    EXPECT_EQ(dialog.barState(), CProgressBar::Normal);
    dialog.setRange(5, 5);
    EXPECT_EQ(dialog.barState(), CProgressBar::Indeterminate);
}

TEST(ProgressDialog, CancelIsTakenOnceAndSticksUntilReset)
{
    ProgressDialog dialog;
    QSignalSpy cancelled(&dialog, &ProgressDialog::cancelClicked);
    dialog.startProgress();
    press(dialog.cancelButton());
    press(dialog.cancelButton());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(dialog.wasCanceled());
    EXPECT_FALSE(dialog.pauseButton()->isEnabled());

    dialog.setCancelButtonEnabled(true);
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    dialog.reset();
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());
    EXPECT_FALSE(dialog.wasCanceled());
    dialog.finishProgress();
}

TEST(ProgressDialog, ClosingWhileRunningCancelsAndStaysOpen)
{
    ProgressDialog dialog;
    QSignalSpy cancelled(&dialog, &ProgressDialog::cancelClicked);
    dialog.startProgress();
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(cancelled.count(), 1);
    // The title bar's close button and Escape go the same way, and cancel only once.
    press(dialog.titleBar()->closeButton());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(cancelled.count(), 1);
    dialog.finishProgress(0);
    EXPECT_FALSE(dialog.isVisible());
}

// A job polls the window from its worker, as the loaders do; the user closes the window.
TEST(ProgressDialog, ClosingWhileATaskRunsCancelsTheTask)
{
    ProgressDialog dialog;
    dialog.reset();
    dialog.startProgress();
    QSemaphore polling;
    const auto task = QtConcurrent::run([&] {
        int polls = 0;
        while (!dialog.wasCanceled()) {
            dialog.setValue(++polls % 100);
            if (polls == 1)
                polling.release();
        }
        return polls;
    });
    while (!polling.tryAcquire())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    dialog.close();
    EXPECT_GE(waitSpinning(task), 1);
    EXPECT_TRUE(dialog.isVisible()) << "the window stays until the job finishes";
    dialog.finishProgress();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog, PauseTogglesAndRenamesTheButton)
{
    ProgressDialog dialog;
    QSignalSpy paused(&dialog, &ProgressDialog::pauseClicked);
    QSignalSpy resumed(&dialog, &ProgressDialog::resumeClicked);
    dialog.setRange(0, 10);
    dialog.setValue(4);
    press(dialog.pauseButton());
    EXPECT_TRUE(dialog.wasPaused());
    EXPECT_EQ(dialog.barState(), CProgressBar::Paused);
    EXPECT_FALSE(dialog.bar()->isEnabled());
    EXPECT_EQ(dialog.pauseButton()->text(), QString::fromUtf8("Запустить"));
    press(dialog.pauseButton());
    EXPECT_FALSE(dialog.wasPaused());
    EXPECT_TRUE(dialog.bar()->isEnabled());
    // Resuming leaves the state to the next value.
    EXPECT_EQ(dialog.barState(), CProgressBar::Paused);
    dialog.setValue(5);
    EXPECT_EQ(dialog.barState(), CProgressBar::Normal);
    EXPECT_EQ(dialog.pauseButton()->text(), QString::fromUtf8("Приостановить"));
    EXPECT_EQ(paused.count(), 1);
    EXPECT_EQ(resumed.count(), 1);
}

TEST(ProgressDialog, DelayedFinishClosesLater)
{
    ProgressDialog dialog;
    dialog.startProgress();
    dialog.finishProgress(200);
    EXPECT_TRUE(dialog.isVisible());
    QElapsedTimer timer;
    timer.start();
    while (dialog.isVisible() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_GE(timer.elapsed(), 150);
}

TEST(ProgressDialog, ZeroOrNegativeDelayClosesAtOnce)
{
    for (const int delay : {0, -1}) {
        SCOPED_TRACE(delay);
        ProgressDialog dialog;
        dialog.startProgress();
        dialog.finishProgress(delay);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.pendingFinishMs(), -1);
    }
}

// The next task starts while the last one's delayed close is still pending: its window must stay and
// keep taking the user's cancel.
TEST(ProgressDialog, NextTaskStopsThePendingFinishOfTheLast)
{
    struct Case
    {
        const char *name;
        bool resetFirst;
    };
    for (const Case &c : {Case{"reset, then start", true}, Case{"start alone", false}}) {
        SCOPED_TRACE(c.name);
        ProgressDialog dialog;
        dialog.startProgress();
        dialog.finishProgress(500);
        const int pending = dialog.pendingFinishMs();
        EXPECT_GT(pending, 0);
        EXPECT_LE(pending, 525) << "a coarse timer is moved by up to 5 %";

        if (c.resetFirst)
            dialog.reset();
        dialog.startProgress();
        EXPECT_EQ(dialog.pendingFinishMs(), -1);
        EXPECT_TRUE(dialog.isVisible());
        QSignalSpy cancelled(&dialog, &ProgressDialog::cancelClicked);
        EXPECT_FALSE(dialog.close());
        EXPECT_EQ(cancelled.count(), 1);
        EXPECT_TRUE(dialog.isVisible());
        dialog.finishProgress();
    }
}

// The window of a finished task stays a moment for the user to see its end. A cancel or a pause pressed
// then is for no task, and a cancel pressed while the task ran is that task's: neither may wait in the
// window for the next task to read it.
TEST(ProgressDialog, TheClosingWindowOfAFinishedTaskTakesNoPress)
{
    ProgressDialog dialog;
    dialog.reset();
    dialog.startProgress();
    dialog.finishProgress(5000);
    ASSERT_TRUE(dialog.isVisible());
    QSignalSpy cancelled(&dialog, &ProgressDialog::cancelClicked);
    QSignalSpy paused(&dialog, &ProgressDialog::pauseClicked);
    press(dialog.cancelButton());
    press(dialog.pauseButton());
    EXPECT_FALSE(dialog.wasCanceled());
    EXPECT_FALSE(dialog.wasPaused());
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_EQ(paused.count(), 0);
    EXPECT_TRUE(dialog.isVisible()) << "the window still shows the end of its task";
    EXPECT_FALSE(dialog.threadSafeIsVisible()) << "a task asking finds no window of its own";

    // The next task takes the window over, with or without a reset: its own cancel counts.
    dialog.startProgress();
    EXPECT_TRUE(dialog.threadSafeIsVisible());
    press(dialog.cancelButton());
    EXPECT_TRUE(dialog.wasCanceled());
    EXPECT_EQ(cancelled.count(), 1);
    // That task ends cancelled; the window that closes after it offers its cancel to nobody.
    dialog.finishProgress(5000);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.threadSafeIsVisible());
    dialog.finishProgress();
}

// Cancel shows the busy cursor until the window goes or the next task begins; a cursor somebody else
// set before stays.
TEST(ProgressDialog, WaitCursorOfACancelIsTakenBackOnResetAndOnHide)
{
    struct Case
    {
        const char *name;
        std::function<void(ProgressDialog &)> after;
    };
    const QList<Case> cases = {
        {"reset while shown", [](ProgressDialog &d) { d.reset(); }},
        {"finished", [](ProgressDialog &d) { d.finishProgress(); }},
        {"reset, then finished",
         [](ProgressDialog &d) {
             d.reset();
             d.finishProgress();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        {
            ProgressDialog dialog;
            dialog.startProgress();
            press(dialog.cancelButton());
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            c.after(dialog);
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
            dialog.finishProgress();
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        }
        QApplication::restoreOverrideCursor();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST(ProgressDialog, WorkerThreadPostsSettersAndWaitsForAnswers)
{
    ProgressDialog dialog;
    dialog.startProgress();
    press(dialog.cancelButton());
    const auto worker = QtConcurrent::run([&dialog] {
        dialog.setRange(0, 10);
        dialog.setValue(7);
        dialog.threadSafeSetWindowTitle(QStringLiteral("Открыть проект…"));
        // Queries run after the setters posted before them.
        bool inOrder =
            dialog.value() == 7 && dialog.maximum() == 10 && dialog.wasCanceled() && dialog.threadSafeIsVisible();
        for (int value = 0; value <= 10; ++value)
            dialog.setValue(value);
        inOrder = inOrder && dialog.value() == 10 && dialog.minimum() == 0;
        dialog.setMaximum(1000);
        dialog.setPauseButtonVisible(false);
        return inOrder && dialog.maximum() == 1000 && !dialog.wasPaused();
    });
    EXPECT_TRUE(waitSpinning(worker));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Открыть проект…"));
    EXPECT_EQ(dialog.titleBar()->titleLabel()->text(), QStringLiteral("Открыть проект…"));
    EXPECT_FALSE(dialog.pauseButton()->isVisible());
    dialog.finishProgress();
}

// The worker's question is answered by the GUI thread, never by the worker itself: while the GUI
// thread does not turn its loop, the worker waits.
TEST(ProgressDialog, AQueryWaitsForTheGuiThread)
{
    ProgressDialog dialog;
    dialog.setRange(0, 100);
    QSemaphore asking;
    const auto worker = QtConcurrent::run([&] {
        dialog.setValue(42);
        asking.release();
        return dialog.value();
    });
    asking.acquire();
    EXPECT_FALSE(worker.isFinished());
    EXPECT_EQ(dialog.value(), 0) << "the posted value waits for the loop too";
    EXPECT_EQ(waitSpinning(worker), 42);
}

// What the user sees of a task: the title in the title bar, the bar, pause and cancel in that order.
TEST(ProgressDialog, WindowShowsTitleBarAndButtons)
{
    ProgressDialog dialog;
    dialog.reset();
    // Callers that set the window's title directly (the project loader does) reach the title bar too.
    dialog.setWindowTitle(QStringLiteral("Экспорт проекта…"));
    dialog.setRange(0, 100);
    dialog.startProgress();
    EXPECT_EQ(dialog.titleBar()->titleLabel()->text(), QStringLiteral("Экспорт проекта…"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Отменить"));
    EXPECT_EQ(dialog.pauseButton()->text(), QStringLiteral("Приостановить"));
    dialog.layout()->activate();
    const QPoint pause = dialog.pauseButton()->mapTo(&dialog, QPoint(0, 0));
    const QPoint cancel = dialog.cancelButton()->mapTo(&dialog, QPoint(0, 0));
    const QPoint bar = dialog.bar()->mapTo(&dialog, QPoint(0, 0));
    EXPECT_LT(pause.x(), cancel.x());
    EXPECT_LT(bar.y(), cancel.y());
    EXPECT_FALSE(dialog.bar()->isTextVisible());

    dialog.setPauseButtonVisible(false);
    EXPECT_FALSE(dialog.pauseButton()->isVisible());
    dialog.setPauseButtonVisible(true);
    EXPECT_TRUE(dialog.pauseButton()->isVisible());
    dialog.finishProgress();
}

// The bar is filled to the value's share of its width: 37 of 0..100 is 37 %.
TEST(ProgressDialog, BarShowsTheShareDone)
{
    ProgressDialog dialog;
    dialog.reset();
    dialog.setRange(0, 100);
    dialog.setValue(37);
    dialog.startProgress();
    picture(dialog);
    MetroProgressBar *bar = dialog.bar();
    const QImage image = bar->grab().toImage();
    const int y = image.height() / 2;
    const QRgb done = image.pixel(image.width() / 10, y);
    const QRgb left = image.pixel(image.width() * 9 / 10, y);
    ASSERT_NE(done, left);
    int edge = 0;
    while (edge < image.width() && image.pixel(edge, y) != left)
        ++edge;
    // The edge of what is done lies within the two pixels around 37 % of the groove.
    EXPECT_NEAR(edge, 0.37 * image.width(), 3.0) << image.width();
    EXPECT_FALSE(bar->isAnimating());
    dialog.finishProgress();
}

// Without a known amount of work the bar sweeps its dots; a value stops them.
TEST(ProgressDialog, DotsRunOnlyWhileTheAmountIsUnknown)
{
    ProgressDialog dialog;
    dialog.reset();
    dialog.startProgress();
    picture(dialog);
    EXPECT_TRUE(dialog.bar()->isAnimating());
    dialog.setMaximum(10);
    dialog.setValue(3);
    picture(dialog);
    EXPECT_FALSE(dialog.bar()->isAnimating());
    press(dialog.cancelButton());
    picture(dialog);
    EXPECT_TRUE(dialog.bar()->isAnimating()) << "a cancelled task waits busily for its end";
    dialog.finishProgress();
    EXPECT_FALSE(dialog.bar()->isAnimating());
}

TEST(ProgressDialog, InstanceIsSharedAndReleasable)
{
    ProgressDialog *first = ProgressDialog::instance();
    EXPECT_EQ(first, ProgressDialog::instance());
    // The layers below reach the same window through their interface.
    EXPECT_EQ(IProgressWindow::instance(), static_cast<IProgressWindow *>(first));
    ProgressDialog::releaseInstance();
    EXPECT_NE(ProgressDialog::instance(), nullptr);
}

class ThemedProgressDialog : public themetest::ThemeTest
{
};

// Under the editor's theme the bar is filled in the theme's colour 1000 over a light grey groove.
TEST_F(ThemedProgressDialog, BarShowsTheShareDoneInTheThemeColours)
{
    ProgressDialog dialog;
    dialog.reset();
    dialog.setRange(0, 100);
    dialog.setValue(37);
    dialog.startProgress();
    picture(dialog);
    const QImage image = dialog.bar()->grab().toImage();
    const int y = image.height() / 2;
    EXPECT_TRUE(themetest::nearColor(image.pixelColor(image.width() / 10, y), themetest::kConfirm));
    EXPECT_TRUE(themetest::nearColor(image.pixelColor(image.width() * 9 / 10, y), themetest::hex("#cccccc")));
    int edge = 0;
    while (edge < image.width() && themetest::nearColor(image.pixelColor(edge, y), themetest::kConfirm))
        ++edge;
    EXPECT_NEAR(edge, 0.37 * image.width(), 2.0) << image.width();
    dialog.finishProgress();
}
