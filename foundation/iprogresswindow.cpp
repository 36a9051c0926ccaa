/*
 * Each instance() call asks the current provider again, so setProvider() takes effect from the
 * next lookup, while pointers handed out earlier stay as they were.
 */
#include "foundation/iprogresswindow.h"

namespace {

class SilentProgressWindow final : public IProgressWindow
{
public:
    void reset() override {}
    void setMaximum(int) override {}
    void setRange(int, int) override {}
    void setValue(int) override {}
    void setPauseButtonVisible(bool) override {}
    void startProgress() override {}
    void finishProgress(int) override {}
    bool wasCanceled() override { return false; }
    bool threadSafeIsVisible() override { return false; }
    void threadSafeSetWindowTitle(const QString &) override {}
};

// Set at start-up on the GUI thread, before any job runs; only read afterwards.
std::function<IProgressWindow *()> &provider()
{
    // Built on first use, so registration does not depend on the order in which static objects are
    // constructed.
    static std::function<IProgressWindow *()> registered;
    return registered;
}

} // namespace

IProgressWindow *IProgressWindow::instance()
{
    // Shared by all callers and owned here; nobody may delete it.
    static SilentProgressWindow silent;
    // A provider that returns null also leads to the silent window.
    IProgressWindow *window = provider() ? provider()() : nullptr;
    return window ? window : &silent;
}

void IProgressWindow::setProvider(std::function<IProgressWindow *()> newProvider)
{
    provider() = std::move(newProvider);
}
