#pragma once

#include "foundation/iprogresswindow.h"

#include <QDialog>

class QCloseEvent;
class QProgressBar;
class QPushButton;

// The one progress window of the program. Long jobs (loading and exporting projects, adding media,
// packages) report to it from worker threads and poll it for cancel and pause.
//
// Threads. The widget lives on the GUI thread. Every operation may be called from any thread: on
// another thread the setters post themselves to the GUI thread (queued, in order) and return at
// once; the queries block until the GUI thread has answered them, so the GUI thread must be
// processing events meanwhile and must never wait for the asking thread.
class ProgressDialog : public QDialog, public IProgressWindow
{
    Q_OBJECT
public:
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

    // What the bar shows: the busy animation, a value, or a paused value.
    enum class BarState { Normal, Indeterminate, Paused };
    BarState barState() const { return m_barState; }
    bool isIdle() const { return m_idle; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *pauseButton() const { return m_pauseButton; }

Q_SIGNALS:
    void cancelClicked();
    void pauseClicked();
    void resumeClicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool onGuiThread() const;
    void onCancelPressed();
    void onPausePressed();
    void setBarState(BarState state);
    void retranslate();

    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_pauseButton = nullptr;
    BarState m_barState = BarState::Indeterminate;
    bool m_canceled = false;
    bool m_paused = false;
    bool m_idle = true;
    bool m_waitCursorSet = false;
};
