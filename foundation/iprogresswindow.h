#pragma once

#include <QString>

#include <functional>

// The one progress window of the program, as the layers below the widgets see it: long jobs
// (loading and exporting projects, adding media, packages) report to it and poll it for cancel.
// The widgets layer provides the window and the application registers it at start-up; without a
// registration (tools, benchmarks) a silent window stands in that shows nothing and is never
// cancelled. Every operation may be called from any thread (see ProgressDialog for how).
class IProgressWindow
{
public:
    virtual ~IProgressWindow() = default;

    // The registered window (made by the provider on first use), else the silent one; never null.
    static IProgressWindow *instance();
    // An empty provider unregisters.
    static void setProvider(std::function<IProgressWindow *()> provider);

    virtual void reset() = 0;
    virtual void setMaximum(int max) = 0;
    virtual void setRange(int min, int max) = 0;
    virtual void setValue(int val) = 0;
    virtual void setPauseButtonVisible(bool visible) = 0;
    virtual void startProgress() = 0;
    virtual void finishProgress(int msecDelay) = 0;
    virtual bool wasCanceled() = 0;
    virtual bool threadSafeIsVisible() = 0;
    virtual void threadSafeSetWindowTitle(const QString &value) = 0;
};
