#pragma once

#include "foundation/iprogresswindow.h"
#include "uilib/progress/cprogressbar.h"
#include "uilib/windows/cdialog.h"

#include <QTimer>

class CButton;
class MetroProgressBar;

// The one progress window of the program: a modal dialog with a bar (the sweeping dots while the
// amount of work is unknown) and two buttons, pause/resume and cancel. Long jobs (loading and
// exporting projects, adding media, packages) report to it from worker threads and poll it for cancel
// and pause.
//
// Threads. The widget and every member live on the GUI thread. Every operation may be called from any
// thread: on another thread the setters and commands post themselves to the GUI thread (queued, in
// order) and return at once; the queries block until the GUI thread has answered them, so the GUI
// thread must be processing events meanwhile and must never wait for the asking thread.
class ProgressDialog : public CDialog, public IProgressWindow
{
    Q_OBJECT

public:
    // The dialog's button indices.
    enum Button { CancelButton = 0, PauseButton = 1 };

    // Made on first use, with the main window as parent when there is one.
    static ProgressDialog *instance();
    // Deletes the window; the application object calls this before it goes away.
    static void releaseInstance();

    explicit ProgressDialog(QWidget *parent = nullptr);
    ~ProgressDialog() override;

    Q_INVOKABLE void reset() override;
    Q_INVOKABLE int minimum();
    Q_INVOKABLE void setMinimum(int min);
    Q_INVOKABLE int maximum();
    Q_INVOKABLE void setMaximum(int max) override;
    Q_INVOKABLE void setRange(int min, int max) override;
    Q_INVOKABLE void setMessage(const QString &value);
    Q_INVOKABLE void setPauseButtonVisible(bool visible) override;
    Q_INVOKABLE void setCancelButtonEnabled(bool canCancel);
    Q_INVOKABLE void startProgress() override;
    Q_INVOKABLE int value();
    Q_INVOKABLE void setValue(int val) override;
    Q_INVOKABLE void finishProgress(int msecDelay) override;
    Q_INVOKABLE void finishProgress();
    Q_INVOKABLE bool wasCanceled() override;
    Q_INVOKABLE bool wasPaused();
    Q_INVOKABLE bool threadSafeIsVisible() override;
    Q_INVOKABLE void threadSafeSetWindowTitle(const QString &value) override;

    // GUI thread only.
    CProgressBar::State barState() const;
    bool isIdle() const { return m_idle; }
    MetroProgressBar *bar() const { return m_bar; }
    CButton *cancelButton() const { return m_cancelButton; }
    CButton *pauseButton() const { return m_pauseButton; }
    // Milliseconds until a delayed finish closes the window; -1 when none is pending.
    int pendingFinishMs() const;

    void retranslateUi() override;
    // Button 0 cancels, button 1 pauses or resumes; any other index ends the dialog.
    void done(int result) override;

Q_SIGNALS:
    void cancelClicked();
    void pauseClicked();
    void resumeClicked();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool onGuiThread() const;
    void cancel();
    void togglePause();
    void restoreWaitCursor();
    void updatePauseText();

    MetroProgressBar *m_bar = nullptr;
    CButton *m_cancelButton = nullptr;
    CButton *m_pauseButton = nullptr;
    QTimer m_finishTimer;
    bool m_canceled = false;
    bool m_paused = false;
    bool m_idle = true;
    // The task ended and the window waits out its delayed finish.
    bool m_closing = false;
    // The busy cursor of a cancel is this dialog's to take back, whatever happened to the task since.
    bool m_waitCursorSet = false;
};
