#pragma once
// An application object of the UI library's own, for the cases that follow the application object
// from its construction: every overridable member records its call, and the start-up does what the
// program's start-up does with them (its init makes the main window, then calls onMainWindowCreated).

#include "uilib/capplicaiton.h"
#include "uilib/csystemtools.h"
#include "uilib/windows/cwindow.h"

#include <QStringList>

namespace kvtest {

// The calls in the order they came.
inline QStringList &recordedCalls()
{
    static QStringList calls;
    return calls;
}

class RecordingTools : public CSystemTools
{
public:
    using CSystemTools::CSystemTools;
    void registerIcons() override
    {
        recordedCalls() << QStringLiteral("registerIcons");
        CSystemTools::registerIcons();
    }

protected:
    CWindow *createMainWindow() override
    {
        recordedCalls() << QStringLiteral("createMainWindow");
        auto *window = new CWindow(CWindow::TitleBar | CWindow::Movable);
        window->resize(320, 200);
        return window;
    }
};

class RecordingApplication : public CApplicaiton
{
public:
    RecordingApplication(int &argc, char **argv)
        : CApplicaiton(argc, argv)
        , firstRunAtConstruction(firstRun())
    {
    }

    bool init() override
    {
        recordedCalls() << QStringLiteral("init");
        systemTools()->ensureMainWindow();
        onMainWindowCreated();
        return CApplicaiton::init();
    }

    const bool firstRunAtConstruction;

protected:
    void onMainWindowCreated() override { recordedCalls() << QStringLiteral("onMainWindowCreated"); }
    CSystemTools *createSystemTools() override
    {
        recordedCalls() << QStringLiteral("createSystemTools");
        return new RecordingTools;
    }
    void onAboutToQuit() override { recordedCalls() << QStringLiteral("onAboutToQuit"); }
    void onStartScreenDestroyed() override { recordedCalls() << QStringLiteral("onStartScreenDestroyed"); }
};

} // namespace kvtest
