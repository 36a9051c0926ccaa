#pragma once

#include "app/export/iexportdialoghost.h"
#include "properties/iplayerpause.h"
#include "timeline/itimelineshell.h"
#include "uilib/csystemtools.h"
#include "widgets/ishellactions.h"

#include <functional>
#include <memory>

class Application;
class DndVisualizer;
class Player;
class ProgressDialog;
class TaskbarButton;
class ThumbCache;

// The editor's system tools: besides the library's boxes, dialogs and notifications it installs the
// editor's theme before any window exists, makes the main window with its launcher entry, keeps the
// windows the pages share (the progress window, the thumbnail cache, the drag visuals), reaches the
// main window's player and drives the launcher's progress. It answers the lower layers' questions of
// the shell: pausing the player for a popup (IPlayerPause), the storyboard's player and open error
// (ITimelineShell, with the storyboard page registered as the timeline page), the title bar's commands
// (IShellActions), the export dialog's host (IExportDialogHost), and, once the main window exists,
// the preview player, the library's simple list views and the formats the library takes. One per
// process, reached through CSystemTools::instance(). GUI thread only.
class Ui : public CSystemTools,
           public IPlayerPause,
           public IShellActions,
           public ITimelineShell,
           public IExportDialogHost
{
public:
    explicit Ui(Application *application);
    ~Ui() override;

    // The process's tools when they are the editor's, else null.
    static Ui *instance();

    // Makes the main window. The default is the editor's MainWindow; tools and tests may make another.
    using MainWindowFactory = std::function<CWindow *()>;
    static void setMainWindowFactory(MainWindowFactory factory);

    void registerIcons() override;
    void retranslate();

    // The main window's player; null without a main window or player.
    Player *player() const override;
    void pausePlayer() override;

    ProgressDialog *progressDialog();
    ThumbCache *thumbCache();
    DndVisualizer *dndVisualizer();

    // While the program is not the active application: the main window asks for attention and a
    // notification with the application's name shows the text.
    void alertIfInactive(const QString &text) override;

    // The launcher entry's progress: -1 shows activity without an amount, else the percent.
    void setTaskbarProgressVisible(bool visible) override;
    void setTaskbarProgress(int value) override;
    void setTaskbarProgressPaused(bool paused) override;
    TaskbarButton *taskbarButton() const;

    // While set, message boxes take the theme's minimum width.
    void setMessageBoxMinimumWidth(bool enabled) override;
    bool messageBoxMinimumWidth() const;

    // IExportDialogHost: the main window's preview core, logind's power-off.
    playercore *previewCore() const override;
    bool powerOff() override;

    // The export command of the main window's export button: saves the current project, runs the
    // export dialog with autosave suspended and shows the written file when the dialog asks for it.
    void exportCurrentDocument();

    void showFileOpenError() override;
    // A newer version is out: the notice with a link to what is new and a download button.
    void showUpdateMessage(const QString &version, const QString &newFeaturesUrl, const QString &downloadUrl);

    // IShellActions
    QString downloadUrl() const override;
    void showAbout() override;
    void showSettings() override;

protected:
    CWindow *createMainWindow() override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
