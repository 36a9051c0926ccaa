#include "widgets/progressdialog.h"

#include <QCoreApplication>
#include <QPushButton>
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

} // namespace

TEST(ProgressDialog, EqualBoundsAreBusyUntilAValueArrives)
{
    ProgressDialog dialog;
    dialog.setRange(0, 100);
    EXPECT_EQ(dialog.barState(), ProgressDialog::BarState::Normal);
    dialog.setMaximum(0);
    EXPECT_EQ(dialog.barState(), ProgressDialog::BarState::Indeterminate);
    dialog.setValue(0);
    EXPECT_EQ(dialog.barState(), ProgressDialog::BarState::Normal);
    dialog.setRange(5, 5);
    EXPECT_EQ(dialog.barState(), ProgressDialog::BarState::Indeterminate);
}

TEST(ProgressDialog, CancelIsTakenOnceAndSticksUntilReset)
{
    ProgressDialog dialog;
    QSignalSpy cancelled(&dialog, &ProgressDialog::cancelClicked);
    dialog.startProgress();
    dialog.cancelButton()->click();
    dialog.cancelButton()->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(dialog.wasCanceled());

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
    dialog.finishProgress(0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog, PauseTogglesAndRenamesTheButton)
{
    ProgressDialog dialog;
    QSignalSpy paused(&dialog, &ProgressDialog::pauseClicked);
    QSignalSpy resumed(&dialog, &ProgressDialog::resumeClicked);
    dialog.pauseButton()->click();
    EXPECT_TRUE(dialog.wasPaused());
    EXPECT_EQ(dialog.barState(), ProgressDialog::BarState::Paused);
    EXPECT_EQ(dialog.pauseButton()->text(), QString::fromUtf8("Запустить"));
    dialog.pauseButton()->click();
    EXPECT_FALSE(dialog.wasPaused());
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

TEST(ProgressDialog, WorkerThreadPostsSettersAndWaitsForAnswers)
{
    ProgressDialog dialog;
    dialog.startProgress();
    dialog.cancelButton()->click();
    const auto worker = QtConcurrent::run([&dialog] {
        dialog.setRange(0, 10);
        dialog.setValue(7);
        dialog.threadSafeSetWindowTitle(QStringLiteral("Открыть проект…"));
        // Queries run after the setters posted before them.
        return dialog.value() == 7 && dialog.maximum() == 10 && dialog.wasCanceled() && dialog.threadSafeIsVisible();
    });
    EXPECT_TRUE(waitSpinning(worker));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Открыть проект…"));
    dialog.finishProgress();
}

TEST(ProgressDialog, InstanceIsSharedAndReleasable)
{
    ProgressDialog *first = ProgressDialog::instance();
    EXPECT_EQ(first, ProgressDialog::instance());
    ProgressDialog::releaseInstance();
    EXPECT_NE(ProgressDialog::instance(), nullptr);
}
