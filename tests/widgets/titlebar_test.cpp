// The editor's controls in the main window's title bar, on a real frameless window under the editor's
// theme, with a settings file of the test's own and a fake shell for the dialogs and the download page.
#include "widgets/titlebar.h"

#include "document/document.h"
#include "tests/support/userclick.h"
#include "tests/widgets/fakeshell.h"
#include "tests/widgets/themetesting.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"
#include "widgets/doctitlelineedit.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using kvtest::FakeShell;

namespace {

// The test of the button order expects the minimize and maximize buttons among the bar's last
// items, so both are asked for here.
const int MainWindowOptions =
    CWindow::Movable | CWindow::Resizable | CWindow::TitleBar | CWindow::MinimizeButton | CWindow::MaximizeButton;

// Each test runs with its own temporary folder, which holds the settings file and is also the
// working folder. The application's settings, its version and the working folder belong to the
// whole process, so whatever SetUp() replaces has to be put back in TearDown().
class TitlebarTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
        ASSERT_NE(application, nullptr);
        settings =
            std::make_unique<CSettingsStorage>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        // The application gets a plain pointer while the fixture keeps the ownership.
        application->setSettings(settings.get());
        savedVersion = QCoreApplication::applicationVersion();
        // With 1.9.3 running, a reported 1.10.0 tells the two ways of comparing apart: it is newer
        // by number (10 > 9) but would come first as text.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.9.3"));
        // The crash marker is looked for in the working folder: the test's own.
        startFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
    }
    void TearDown() override
    {
        // The pointer is withdrawn before the settings are destroyed, so the application never
        // holds a dangling one.
        application->setSettings(nullptr);
        settings.reset();
        QCoreApplication::setApplicationVersion(savedVersion);
        // The working folder is left before the fixture's members go, because QTemporaryDir
        // removes its folder on destruction and some systems refuse to remove a current folder.
        QDir::setCurrent(startFolder);
        ThemeTest::TearDown();
    }

    // A main window with the controls, shown and laid out.
    std::unique_ptr<CWindow> mainWindow()
    {
        // Nothing here shows the window: each test first puts its Titlebar on it and then calls
        // layOut().
        auto window = std::make_unique<CWindow>(MainWindowOptions);
        window->resize(900, 500);
        return window;
    }
    // Activating both layouts computes the geometry now instead of on a later layout event. The
    // tests also need the window shown, since isVisible() is false for any child of a hidden
    // window.
    static void layOut(CWindow &window)
    {
        window.show();
        window.layout()->activate();
        window.titleBar()->layout()->activate();
        QCoreApplication::processEvents();
    }
    // Reads the tail of the bar's row in order: with 9 items and a count of 6 it takes indexes 3
    // to 8. The row must hold at least count items. A spacer or nested layout gives a null entry,
    // so one standing between the expected widgets makes the comparison fail.
    static QList<QWidget *> lastItemsOfTheBar(CTitleBar *bar, int count)
    {
        QList<QWidget *> widgets;
        QLayout *row = bar->layout();
        for (int i = row->count() - count; i < row->count(); ++i)
            widgets << row->itemAt(i)->widget();
        return widgets;
    }

    // Declared before the settings, so it is destroyed after them and the file's folder outlives
    // its user.
    QTemporaryDir folder;
    CApplicaiton *application = nullptr;
    std::unique_ptr<CSettingsStorage> settings;
    QString savedVersion;
    QString startFolder;
};

} // namespace

// With or without the developer's crash button, and with more controls added to the bar later,
// settings and about stay right before the window's own buttons, in the row and on the screen.
TEST_F(TitlebarTest, SettingsAndAboutStandJustBeforeTheWindowButtons)
{
    // The pass without the marker has to come first, because the file made in the second pass
    // stays in the folder.
    for (bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "with the crash marker" : "without the crash marker");
        if (marker) {
            // Opening for writing creates the empty file, and it is closed at the end of this
            // block, before the Titlebar is built.
            QFile file(Titlebar::crashMarkerPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        std::unique_ptr<CWindow> window = mainWindow();
        Titlebar titlebar(window.get());
        CTitleBar *bar = window->titleBar();
        // These arrive after the Titlebar has placed its own controls; neither may slip in between
        // the settings button and the window buttons.
        bar->rightLayout()->addWidget(new CButton(1015, QStringLiteral(":/svg/undo.svg"), bar));
        bar->leftLayout()->addWidget(new CButton(1015, QStringLiteral(":/svg/redo.svg"), bar));
        const QList<QWidget *> expected = {titlebar.settingsButton(), titlebar.aboutButton(), bar->minimizeButton(),
                                           bar->maximizeButton(),     bar->restoreButton(),   bar->closeButton()};
        // The row can be compared before the window is shown, as a layout keeps its items for
        // hidden widgets too.
        EXPECT_EQ(lastItemsOfTheBar(bar, 6), expected);

        layOut(*window);
        const QRect settingsRect = titlebar.settingsButton()->geometry();
        const QRect aboutRect = titlebar.aboutButton()->geometry();
        // QRect::right() is the last pixel inside the rectangle, so the strict comparison means
        // the two buttons share no column.
        EXPECT_LT(settingsRect.right(), aboutRect.left());
        EXPECT_LE(aboutRect.right(), bar->minimizeButton()->geometry().left());
        EXPECT_GT(settingsRect.left(), bar->rightArea()->geometry().left());
        EXPECT_EQ(bar->height(), theme().metric(1020));
    }
}

// The running program is 1.9.3 unless the row says otherwise.
TEST_F(TitlebarTest, UpdateLinkShowsOnlyForANewerVersionComparedByNumber)
{
    struct Row
    {
        bool checksOn;
        const char *reported;
        const char *running;
        bool shown;
    };
    // The rows cover a part that grows to two digits, equal and older versions, a missing last
    // part ("1.10" is not newer than "1.10.0"), a single number ("2" is newer than "1.9.3"), no
    // reported version, and checks turned off.
    const QList<Row> rows = {
        {true, "1.10.0", "1.9.3", true}, {true, "1.9.4", "1.9.3", true},    {true, "1.9.3", "1.9.3", false},
        {true, "1.9.2", "1.9.3", false}, {true, "1.9.3", "1.10.0", false},  {true, "1.10", "1.10.0", false},
        {true, "", "1.9.3", false},      {false, "1.10.0", "1.9.3", false}, {true, "2", "1.9.3", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QStringLiteral("checks %1, reported %2, running %3")
                         .arg(row.checksOn)
                         .arg(QLatin1String(row.reported), QLatin1String(row.running))
                         .toStdString());
        // Settings and version are in place before the Titlebar is built, so each row tests what a
        // new bar shows, not how it reacts to a change.
        settings->setUpdateCheckerEnabled(row.checksOn);
        settings->setUpdateCheckerShowedVersion(QLatin1String(row.reported));
        QCoreApplication::setApplicationVersion(QLatin1String(row.running));
        std::unique_ptr<CWindow> window = mainWindow();
        Titlebar titlebar(window.get());
        layOut(*window);
        EXPECT_EQ(titlebar.updateLink()->isVisible(), row.shown);
    }
}

TEST_F(TitlebarTest, TurningChecksOnWithANewerVersionShowsTheLinkAtOnce)
{
    FakeShell shell;
    settings->setUpdateCheckerEnabled(false);
    std::unique_ptr<CWindow> window = mainWindow();
    Titlebar titlebar(window.get());
    layOut(*window);
    EXPECT_FALSE(titlebar.updateLink()->isVisible());
    // A newer version alone must not reveal the link while checks are off.
    settings->setUpdateCheckerShowedVersion(QStringLiteral("1.10.0"));
    EXPECT_FALSE(titlebar.updateLink()->isVisible());
    // No events are turned before the next check, so the link has to appear within this call.
    settings->setUpdateCheckerEnabled(true);
    EXPECT_TRUE(titlebar.updateLink()->isVisible());
    const QString text = titlebar.updateLink()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Доступно обновление")));
    EXPECT_TRUE(text.contains(Cpalette::current()->color(17).name()));

    // The signal is emitted directly, which spares finding the link's place in the text. Its
    // argument is not the address: the page opened must be the shell's download address.
    emit titlebar.updateLink()->linkActivated(QStringLiteral("link"));
    EXPECT_EQ(shell.opened, QList<QUrl>{QUrl(shell.downloadUrl())});

    settings->setUpdateCheckerEnabled(false);
    EXPECT_FALSE(titlebar.updateLink()->isVisible());
}

// A developer's machine is told by a "crashme.txt" in the folder the program starts from.
TEST_F(TitlebarTest, CrashButtonOnlyWhenTheMarkerLiesInTheWorkingFolder)
{
    {
        std::unique_ptr<CWindow> window = mainWindow();
        Titlebar titlebar(window.get());
        layOut(*window);
        EXPECT_EQ(titlebar.crashButton(), nullptr);
        const QList<CButton *> buttons = window->titleBar()->findChildren<CButton *>();
        // Without this the loop below would pass on an empty list.
        EXPECT_FALSE(buttons.isEmpty());
        for (CButton *button : buttons)
            EXPECT_NE(button->text(), QStringLiteral("Crash me!"));
    }
    {
        // The name is written out here rather than taken from crashMarkerPath(), so the test pins
        // both the name and the folder. The relative path resolves to the folder set in SetUp().
        QFile marker(QStringLiteral("crashme.txt"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<CWindow> window = mainWindow();
    Titlebar titlebar(window.get());
    layOut(*window);
    // Fatal, because the lines below use the pointer.
    ASSERT_NE(titlebar.crashButton(), nullptr);
    EXPECT_EQ(titlebar.crashButton()->text(), QStringLiteral("Crash me!"));
    EXPECT_TRUE(titlebar.crashButton()->isVisible());
    EXPECT_EQ(titlebar.crashButton()->height(), 24);
    EXPECT_TRUE(window->titleBar()->rightArea()->isAncestorOf(titlebar.crashButton()));
}

TEST_F(TitlebarTest, WindowTitleAndTheProjectTitleFollowTheDocument)
{
    std::unique_ptr<CWindow> window = mainWindow();
    Titlebar titlebar(window.get());
    titlebar.retranslate();
    layOut(*window);
    EXPECT_EQ(window->titleBar()->titleLabel()->text(), QStringLiteral("Kelvaron Видео Редактор 1.9.3"));
    // Only the left flag is tested, so a vertical alignment may be combined with it.
    EXPECT_TRUE(window->titleBar()->titleLabel()->alignment() & Qt::AlignLeft);

    Document document(DocType::Simple, 16.0 / 9.0);
    document.setTitle(QStringLiteral("Отпуск 2026"));
    // The title was set before binding, so this checks that it is taken over at once; the next
    // change checks that it is followed.
    titlebar.rebind(&document);
    EXPECT_EQ(titlebar.titleEdit()->text(), QStringLiteral("Отпуск 2026"));
    document.setTitle(QStringLiteral("Море"));
    EXPECT_EQ(titlebar.titleEdit()->text(), QStringLiteral("Море"));
    EXPECT_EQ(window->titleBar()->titleLabel()->text(), QStringLiteral("Kelvaron Видео Редактор 1.9.3"));

    // The document is declared after the Titlebar and so is destroyed first; by then the bar is no
    // longer bound to it.
    titlebar.rebind(nullptr);
    EXPECT_TRUE(titlebar.titleEdit()->text().isEmpty());
}

TEST_F(TitlebarTest, ButtonsOpenTheDialogsAndTheBackButtonStandsForTheIcon)
{
    FakeShell shell;
    std::unique_ptr<CWindow> window = mainWindow();
    Titlebar titlebar(window.get());
    titlebar.retranslate();
    layOut(*window);
    EXPECT_EQ(titlebar.backButton()->toolTip(), QStringLiteral("Назад"));
    EXPECT_EQ(titlebar.settingsButton()->toolTip(), QStringLiteral("Параметры программы"));
    EXPECT_EQ(titlebar.aboutButton()->toolTip(), QStringLiteral("О программе"));

    kvtest::userClick(titlebar.settingsButton());
    kvtest::userClick(titlebar.aboutButton());
    // Lets any opening that a click has queued take place before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.settingsShown, 1);
    EXPECT_EQ(shell.aboutShown, 1);

    // The back button and the window's icon exclude each other, so both are checked after each
    // switch.
    titlebar.setBackButtonVisible(false);
    EXPECT_FALSE(titlebar.backButton()->isVisible());
    EXPECT_TRUE(window->titleBar()->iconWidget()->isVisible());
    titlebar.setBackButtonVisible(true);
    EXPECT_TRUE(titlebar.backButton()->isVisible());
    EXPECT_FALSE(window->titleBar()->iconWidget()->isVisible());
    EXPECT_EQ(titlebar.backButton()->width(), 52);
}
