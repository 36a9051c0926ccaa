/*
 * Ties the editor's lower layers to its windows. The constructor registers this object and three
 * helpers held in Private as the instances those layers ask, and the destructor withdraws them.
 * Whatever needs the player goes through player(), which looks at the main window anew each time
 * and yields null when there is none of the right class. createMainWindow() also makes the
 * launcher entry, and the progress setters act only while that entry exists.
 */
#include "app/ui/ui.h"

#include "app/application.h"
#include "app/dialogs/aboutdialog2.h"
#include "app/dialogs/projectsshell.h"
#include "app/dialogs/settingsdialog.h"
#include "app/export/exportdialog.h"
#include "app/export/logindpoweroff.h"
#include "app/ui/libraryrepositoryviews.h"
#include "app/ui/mainwindow.h"
#include "app/ui/shellpreviewplayer.h"
#include "document/document.h"
#include "engine/export/mediaencoder.h"
#include "pages/medialibrarywidget.h"
#include "pages/player.h"
#include "timeline/simpletimelinewidget.h"
#include "uilib/popup/cwidgetnotify.h"
#include "uilib/progress/taskbarbutton.h"
#include "uilib/progress/taskbarprogress.h"
#include "widgets/dndvisualizer.h"
#include "widgets/kvstyle.h"
#include "widgets/progressdialog.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// The static is made on first use, so a factory can be set before a Ui exists and whatever the
// order in which other files' globals are initialised.
Ui::MainWindowFactory &mainWindowFactory()
{
    static Ui::MainWindowFactory factory;
    return factory;
}

} // namespace

class Ui::Private
{
public:
    Application *application = nullptr;
    // Guarded: it turns null when the entry is deleted, which is what the progress setters test.
    QPointer<TaskbarButton> taskbarButton;
    QPointer<ThumbCache> thumbCache;
    bool messageBoxMinimumWidth = true;
    ProjectsShell projectsShell;
    LibraryRepositoryViews repositoryViews;
    std::unique_ptr<ShellPreviewPlayer> previewPlayer;
};

Ui::Ui(Application *application)
    : CSystemTools(application)
    , d(std::make_unique<Private>())
{
    d->application = application;
    // Before any window exists, so that every window is made in the editor's look.
    ThemeInstaller::install(this, [this] { return d->messageBoxMinimumWidth; });
    IPlayerPause::setInstance(this);
    ITimelineShell::setInstance(this);
    SimpleTimelineWidget::registerFactory();
    IShellActions::setInstance(this);
    IProjectsShell::setInstance(&d->projectsShell);
    IRepositoryViews::setInstance(&d->repositoryViews);
    // The player is looked up at each call, not here, since no main window need exist yet.
    d->previewPlayer = std::make_unique<ShellPreviewPlayer>([this] { return player(); });
    IPreviewPlayer::setInstance(d->previewPlayer.get());
    MediaLibraryWidget::setSupportedFormats({Application::supportedAudioFormats(), Application::supportedImageFormats(),
                                             Application::supportedVideoFormats()});
}

// Each registration is withdrawn only while it is still this object's own, so one set by somebody
// else stays. This body runs before d is destroyed, so the helpers are unregistered while they
// still live.
Ui::~Ui()
{
    if (IPreviewPlayer::instance() == d->previewPlayer.get())
        IPreviewPlayer::setInstance(nullptr);
    if (IRepositoryViews::instance() == &d->repositoryViews)
        IRepositoryViews::setInstance(nullptr);
    if (IProjectsShell::instance() == &d->projectsShell)
        IProjectsShell::setInstance(nullptr);
    if (IShellActions::instance() == this)
        IShellActions::setInstance(nullptr);
    if (IPlayerPause::instance() == this)
        IPlayerPause::setInstance(nullptr);
    if (ITimelineShell::instance() == this)
        ITimelineShell::setInstance(nullptr);
}

Ui *Ui::instance()
{
    return dynamic_cast<Ui *>(&CSystemTools::instance());
}

// Counts for windows made afterwards; an empty function brings back the default MainWindow.
void Ui::setMainWindowFactory(MainWindowFactory factory)
{
    mainWindowFactory() = std::move(factory);
}

void Ui::registerIcons()
{
    CSystemTools::registerIcons();
    retranslate();
    // Clicking any notification brings the main window back, minimised or not.
    connect(notifier(), &CWidgetNotify::clicked, this, [this] {
        if (auto *window = qobject_cast<CWindow *>(mainWindow()))
            window->showWithStrategy(CWindow::NoChange);
    });
}

void Ui::retranslate()
{
    // A cache made later reads its texts when it is made.
    if (d->thumbCache)
        d->thumbCache->retranslate();
}

CWindow *Ui::createMainWindow()
{
    CWindow *window = mainWindowFactory() ? mainWindowFactory()() : new MainWindow();
    d->taskbarButton = new TaskbarButton(window);
    d->taskbarButton->setWindow(window->windowHandle());
    return window;
}

Player *Ui::player() const
{
    // A window from another factory that is no MainWindow gives null here, the same as no window.
    auto *window = qobject_cast<MainWindow *>(mainWindow());
    return window ? window->player() : nullptr;
}

void Ui::pausePlayer()
{
    if (Player *shown = player())
        shown->pause();
}

ProgressDialog *Ui::progressDialog()
{
    return ProgressDialog::instance();
}

// Remembers the cache so that retranslate() can reach it; before the first call here retranslate()
// passes it over.
ThumbCache *Ui::thumbCache()
{
    // The cache configures itself once, when it is first made (capacities, position factor, texts, theme).
    d->thumbCache = ThumbCache::instance();
    return d->thumbCache;
}

DndVisualizer *Ui::dndVisualizer()
{
    return DndVisualizer::instance();
}

void Ui::alertIfInactive(const QString &text)
{
    QWidget *window = mainWindow();
    // activeWindow() is null only while none of this program's windows has the focus, so an active
    // dialog also keeps the alert away.
    if (!window || QApplication::activeWindow())
        return;
    // A duration of 0 lets the alert last until the window becomes active.
    QApplication::alert(window, 0);
    notifier()->showMessage(QCoreApplication::applicationName(), text, 0);
}

TaskbarButton *Ui::taskbarButton() const
{
    return d->taskbarButton;
}

void Ui::setTaskbarProgressVisible(bool visible)
{
    if (d->taskbarButton)
        d->taskbarButton->progress()->setVisible(visible);
}

void Ui::setTaskbarProgress(int value)
{
    if (!d->taskbarButton)
        return;
    TaskbarProgress *progress = d->taskbarButton->progress();
    // -1 collapses the range to 0..0. Any other value first puts 0..100 back, so 40 after a -1
    // again means 40 of 100.
    if (value == -1) {
        progress->setRange(0, 0);
        progress->setValue(0);
        return;
    }
    progress->setRange(0, 100);
    progress->setValue(value);
}

void Ui::setTaskbarProgressPaused(bool paused)
{
    if (d->taskbarButton)
        d->taskbarButton->progress()->setPaused(paused);
}

void Ui::setMessageBoxMinimumWidth(bool enabled)
{
    // The function given to ThemeInstaller in the constructor reads this field, so a change counts
    // from the next time the theme asks.
    d->messageBoxMinimumWidth = enabled;
}

bool Ui::messageBoxMinimumWidth() const
{
    return d->messageBoxMinimumWidth;
}

void Ui::showFileOpenError()
{
    messageBox(QStringLiteral("Не удалось открыть файл"), QStringLiteral("Предупреждение!"), DefaultIcon);
}

void Ui::showUpdateMessage(const QString &version, const QString &newFeaturesUrl, const QString &downloadUrl)
{
    const QString link = linkHtml(newFeaturesUrl, QStringLiteral("о нововведениях"));
    // The message is HTML, so the version is escaped: a less-than sign in it shows as a character
    // and starts no tag.
    const QString message = QStringLiteral("Доступна новая версия программы: <b>%1</b>").arg(version.toHtmlEscaped()) +
                            QStringLiteral("<br>") + QStringLiteral("Читать") + QLatin1Char(' ') + link;
    const int answer = messageBox(message, QStringLiteral("Доступно обновление!"), 0, QStringLiteral("ОТМЕНА"),
                                  QStringLiteral("ЗАГРУЗИТЬ"));
    // 2 is the answer of the second button, the download one; any other answer opens nothing.
    if (answer == 2)
        openUrl(downloadUrl);
}

QString Ui::downloadUrl() const
{
    return d->application ? d->application->downloadUrl() : QString();
}

void Ui::showAbout()
{
    // Put off to the next pass of events, so the caller returns before the dialog's own loop
    // starts. With this as context the call is dropped if the object is gone by then.
    QTimer::singleShot(0, this, [this] {
        AboutDialog2 dialog(mainWindow());
        dialog.exec();
    });
}

void Ui::showSettings()
{
    // The dialog deletes itself once it has closed.
    auto *dialog = new SettingsDialog(mainWindow());
    dialog->exec();
}

playercore *Ui::previewCore() const
{
    const Player *shown = player();
    // The shared pointer is a temporary, so the caller gets no share in the core and must not keep
    // the address beyond the player's own hold on it.
    return shown ? shown->playerCore().data() : nullptr;
}

bool Ui::powerOff()
{
    LogindPowerOff logind;
    return logind.powerOff();
}

void Ui::exportCurrentDocument()
{
    Document *document = d->application ? d->application->currentDocument() : nullptr;
    if (!document)
        return;
    pausePlayer();
    d->application->saveCurrentDocument();
    // Stays in force while the dialog runs its event loop. A return added between here and the
    // matching call at the end would leave autosave suspended.
    d->application->setAutosaveSuspended(true);
    {
        // The inner block destroys the dialog before autosave resumes.
        ExportDialog dialog(document->title(), mainWindow(), this);
        const int result = dialog.exec(CWindow::CenteredOnParent);
        const QString written = mediaencoder::instance()->outputPath();
        // Only result 3 asks for the file to be shown, and a path with no file behind it is passed
        // over.
        if (result == 3 && QFileInfo::exists(written))
            showInExplorer(written);
    }
    d->application->setAutosaveSuspended(false);
}
