/*
 * Checks the application object and its static helpers: number formatting, data folders, the
 * settings pointer, the first-run flag, the version and font loading. The tests share the one live
 * instance, so whatever they change on it carries over to later tests unless it is put back. The
 * folder tests delete the data folder first, to see which calls create it. The locale is settled
 * when the application object starts, so that test needs a new process.
 */
#include "uilib/capplicaiton.h"

#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Null when there is no application or it is of another class, which is why callers assert on the
// result before using it.
CApplicaiton *application()
{
    return qobject_cast<CApplicaiton *>(QCoreApplication::instance());
}

// Builds the expected path from Qt's own values, independently of the code under test, and creates
// nothing on disk.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/") +
           QCoreApplication::applicationName();
}

} // namespace

TEST(CApplicaitonDeathTest, NumbersAreWrittenTheCWayWhateverTheUserLocale)
{
    // A fresh run of this program, whose application object starts under the user's locale; the
    // test set-up leaves the numeric locale alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray previous = qgetenv("LC_ALL");
    // Set before EXPECT_EXIT, because the child process inherits the environment and picks its
    // locale while starting.
    qputenv("LC_ALL", "C.UTF-8");
    // The child reports through its exit code and a line on stderr. Dots in the expected pattern
    // match any character, so it is the string comparison behind the exit code that rules out a
    // form such as 1,5.
    EXPECT_EXIT(
        {
            ASSERT_NE(application(), nullptr);
            // The user's locale was applied: only the numbers are held to C.
            const bool userLocale = std::string(std::setlocale(LC_CTYPE, nullptr)) == "C.UTF-8";
            const bool cNumbers = std::string(std::setlocale(LC_NUMERIC, nullptr)) == "C";
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", 1.5);
            std::fprintf(stderr, "ctype %s numeric %s 1.5 as %s\n", std::setlocale(LC_CTYPE, nullptr),
                         std::setlocale(LC_NUMERIC, nullptr), text);
            std::exit(userLocale && cNumbers && std::string(text) == "1.5" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "numeric C 1.5 as 1.5");
    // A null value means the variable was not set and has to be removed again; one that was set
    // but empty is put back as empty.
    if (previous.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", previous);
}

TEST(CApplicaiton, DataPathsLiveInTheGenericDataFolder)
{
    // With the folder gone, finding it again below proves that dataFilePath() created it.
    QDir(dataFolder()).removeRecursively();
    EXPECT_EQ(CApplicaiton::dataFilePath(QStringLiteral("settings.ini")), dataFolder() + "/settings.ini");
    EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    EXPECT_TRUE(dataFolder().endsWith(QLatin1String("/.local/share/Kelvaron Video Editor")));

    // Unlike dataFilePath(), this call only composes the path, so the subfolder must not appear.
    EXPECT_EQ(CApplicaiton::dataFolderPath(QStringLiteral("documents_v4/sub")), dataFolder() + "/documents_v4/sub");
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + "/documents_v4"));
}

TEST(CApplicaiton, AppDataPathIsTheDataFolderOfTheApplication)
{
    const QString base = dataFolder();
    QDir(base).removeRecursively();
    EXPECT_EQ(CApplicaiton::appDataPath(), base);
    EXPECT_TRUE(QFileInfo(base).isDir());
    // The leading slash of the argument is not doubled, and here the subfolder is created.
    EXPECT_EQ(CApplicaiton::appDataPath(QStringLiteral("/favorites")), base + "/favorites");
    EXPECT_TRUE(QFileInfo(base + "/favorites").isDir());
    EXPECT_TRUE(base.endsWith(QLatin1String("/Kelvaron Video Editor")));
}

TEST(CApplicaiton, SettingsAreGuarded)
{
    CApplicaiton *app = application();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->settings(), nullptr);
    auto *settings =
        new QSettings(CApplicaiton::dataFilePath(QStringLiteral("settings.ini")), QSettings::IniFormat, app);
    app->setSettings(settings);
    EXPECT_EQ(app->settings(), settings);
    // The settings object is deleted behind the application's back; the stored pointer must turn
    // null rather than dangle. This also leaves the shared application without settings, as the
    // first check expects.
    delete settings;
    EXPECT_EQ(app->settings(), nullptr);
}

TEST(CApplicaiton, FirstRunAndVersion)
{
    CApplicaiton *app = application();
    ASSERT_NE(app, nullptr);
    // True at construction (tests/uilibapp follows it from there); the settings storage decides.
    app->setFirstRun(false);
    EXPECT_FALSE(app->firstRun());
    app->setFirstRun(true);
    EXPECT_TRUE(app->firstRun());
    EXPECT_EQ(app->version(), QStringLiteral(KV_APP_VERSION));
    // version() follows the value held by QCoreApplication, not a constant. The real version is
    // restored afterwards, since the application outlives this test.
    QCoreApplication::setApplicationVersion(QStringLiteral("9.9.9"));
    EXPECT_EQ(app->version(), QStringLiteral("9.9.9"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION));
}

TEST(CApplicaiton, ApplicationFontRetriesAFailedRegistration)
{
    const QString system = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (system.isEmpty())
        KV_SKIP_WITHOUT_DEPENDENCY("DejaVu Sans is not installed (scripts/setup.sh installs it)");
    QTemporaryDir tmp;
    // The fresh temporary folder guarantees that no file exists under this path yet.
    const QString path = tmp.path() + QStringLiteral("/late.ttf");

    // A file that cannot be loaded gives the application font, and a size of 0 keeps the default
    // point size.
    const QFont missing = CApplicaiton::applicationFont(path, 0);
    EXPECT_EQ(missing.family(), QApplication::font().family());
    EXPECT_EQ(missing.pointSizeF(), QFont().pointSizeF());

    ASSERT_TRUE(QFile::copy(system, path));
    // Same path as the failed call, now with a file behind it. Had the failure been remembered for
    // that path, the default family would come back.
    const QFont font = CApplicaiton::applicationFont(path, 13.5);
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 13.5);
    EXPECT_EQ(CApplicaiton::applicationFont(path, 0).family(), QStringLiteral("DejaVu Sans"));
}
