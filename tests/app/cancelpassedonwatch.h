#pragma once
// The progress window as a package job's wait sees it, for the cases that cancel a held job. Header only.
#include "foundation/iprogresswindow.h"
#include "widgets/progressdialog.h"

#include <atomic>
#include <functional>

namespace apptest {

// The progress window as the package wait sees it: every call passed on to the real window, and a
// callback once the wait has read a cancel twice. The wait passes a cancel on to the package at the
// read that sees it, so by the second read the package has it, whatever else that turn of the wait does.
// It also tells when the wait has started the window for its own job: until then a window on the
// screen is the one of a job before, still closing, and a cancel pressed there is not this job's.
class CancelPassedOnWatch : public IProgressWindow
{
public:
    explicit CancelPassedOnWatch(std::function<void()> onPassedOn)
        : m_onPassedOn(std::move(onPassedOn))
    {
        IProgressWindow::setProvider([this] { return this; });
    }
    ~CancelPassedOnWatch() override
    {
        IProgressWindow::setProvider([] { return ProgressDialog::instance(); });
    }
    CancelPassedOnWatch(const CancelPassedOnWatch &) = delete;
    CancelPassedOnWatch &operator=(const CancelPassedOnWatch &) = delete;

    void reset() override { window()->reset(); }
    void setMaximum(int max) override { window()->setMaximum(max); }
    void setRange(int min, int max) override { window()->setRange(min, max); }
    void setValue(int value) override { window()->setValue(value); }
    void setPauseButtonVisible(bool visible) override { window()->setPauseButtonVisible(visible); }
    void startProgress() override
    {
        window()->startProgress();
        m_started = true;
    }
    bool windowStarted() const { return m_started; }
    void finishProgress(int msecDelay) override { window()->finishProgress(msecDelay); }
    bool wasCanceled() override
    {
        const bool canceled = window()->wasCanceled();
        if (canceled && ++m_canceledReads == 2)
            m_onPassedOn();
        return canceled;
    }
    bool threadSafeIsVisible() override { return window()->threadSafeIsVisible(); }
    void threadSafeSetWindowTitle(const QString &value) override { window()->threadSafeSetWindowTitle(value); }

private:
    static ProgressDialog *window() { return ProgressDialog::instance(); }

    std::function<void()> m_onPassedOn;
    std::atomic<int> m_canceledReads{0};
    std::atomic<bool> m_started{false};
};

} // namespace apptest
