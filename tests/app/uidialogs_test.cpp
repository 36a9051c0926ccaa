// The shell's dialogs reached the way the rest of the editor asks for them: the title bar's commands
// through IShellActions and the projects page's questions through IProjectsShell, both answered by
// the editor's system tools.

#include "app/application.h"
#include "app/dialogs/aboutdialog2.h"
#include "app/dialogs/settingsdialog.h"
#include "app/ui/ui.h"
#include "pages/iprojectsshell.h"
#include "tests/app/apptesting.h"
#include "tests/app/dialogtesting.h"
#include "widgets/ishellactions.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using apptest::makeUi;

template<typename T> T *shownWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = dynamic_cast<T *>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

} // namespace

TEST(UiDialogs, TheToolsAnswerTheProjectsPageWhileTheyLive)
{
    {
        auto ui = makeUi();
        ASSERT_NE(IProjectsShell::instance(), nullptr);
        EXPECT_EQ(IProjectsShell::instance()->projectFileSuffix(), QStringLiteral("zep"));
    }
    EXPECT_EQ(IProjectsShell::instance(), nullptr);
}

TEST(UiDialogs, TheTitleBarsCommandsOpenTheAboutBoxAndTheSettings)
{
    auto ui = makeUi();
    ui->ensureMainWindow();
    // A dialog over a hidden main window waits until that window is shown.
    ASSERT_NE(ui->mainWindow(), nullptr);
    ui->mainWindow()->show();

    // The about box comes on the next turn of the event loop and runs modally until closed.
    IShellActions::instance()->showAbout();
    EXPECT_EQ(shownWindow<AboutDialog2>(), nullptr);
    bool sawAbout = false;
    dialogtest::whenShown([&sawAbout] {
        QTimer::singleShot(0, qApp, [&sawAbout] {
            AboutDialog2 *about = shownWindow<AboutDialog2>();
            sawAbout = about != nullptr;
            if (about)
                kvtest::userClick(about->closeButton());
        });
    });
    QDeadlineTimer deadline(30000);
    while (!sawAbout && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(sawAbout);

    QPointer<SettingsDialog> settings;
    bool sawSettings = false;
    dialogtest::whenShown([&settings, &sawSettings] {
        settings = shownWindow<SettingsDialog>();
        sawSettings = !settings.isNull();
        if (settings)
            kvtest::userClick(settings->dialogButton(SettingsDialog::CancelButton));
    });
    IShellActions::instance()->showSettings();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sawSettings);
    EXPECT_TRUE(settings.isNull()) << "closed and deleted";
    EXPECT_EQ(shownWindow<SettingsDialog>(), nullptr);
}
