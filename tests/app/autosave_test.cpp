// When the current project is written on its own: the autosave's rules with a timer the test fires,
// then the application's save of a real project on disk.
#include "tests/app/manualautosavetimer.h"
#include "tests/support/messageboxcatcher.h"

#include "app/application.h"
#include "app/autosave/autosave.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "storage/documentsstorage.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using kvtest::ManualAutosaveTimer;

namespace {

// Autosave sees the program only through three callbacks that read this fixture's members when
// called. A case therefore changes minutes or activity and the next call into autosave works with
// the new value, with no real waiting.
class AutosaveRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        autosave =
            std::make_unique<Autosave>([this] { ++saves; }, [this] { return minutes; }, [this] { return activity; });
        auto timer = std::make_unique<ManualAutosaveTimer>(&log);
        // The plain pointer is taken before the move, since autosave owns the timer afterwards. It
        // is valid only as long as autosave keeps that timer.
        manual = timer.get();
        autosave->setTimer(std::move(timer));
    }

    int saves = 0;
    int minutes = 5;
    Autosave::Activity activity = Autosave::Activity::Idle;
    ManualAutosaveTimer::Log log;
    ManualAutosaveTimer *manual = nullptr;
    // Declared last so that it is destroyed first, while the log its timer writes to and the
    // members its callbacks read still exist.
    std::unique_ptr<Autosave> autosave;
};

} // namespace

TEST_F(AutosaveRules, APeriodIsTheSettingsMinutesTimesSixtyThousandMilliseconds)
{
    // Each save starts a new period, so the last logged start belongs to the setting just made: 5
    // minutes give 300000 ms.
    for (int setting : {1, 2, 3, 5, 10, 15, 20}) {
        minutes = setting;
        autosave->saveNow();
        ASSERT_FALSE(log.starts.empty());
        EXPECT_EQ(log.starts.back(), setting * 60 * 1000) << setting;
    }
    // A changed setting starts a period of the new length, also while suspended.
    autosave->setSuspended(true);
    minutes = 3;
    autosave->onPeriodChanged();
    EXPECT_EQ(log.starts.back(), 180000);
    manual->fire();
    // The seven are the saves of the loop above, one for each setting; the timeout adds none.
    EXPECT_EQ(saves, 7) << "a timeout while suspended saves nothing";
}

TEST_F(AutosaveRules, ATimeoutActsOnWhatTheProgramIsDoing)
{
    // When idle, the timeout saves and starts a full period. Playback saves nothing and asks again
    // after 30 seconds, an export after 300000 ms, and without a player the timer stays stopped.
    const struct
    {
        Autosave::Activity activity;
        int saves;
        int restartMs; // 0: not restarted
    } cases[] = {
        {Autosave::Activity::Idle, 1, 5 * 60000},
        {Autosave::Activity::Playing, 0, 30000},
        {Autosave::Activity::Exporting, 0, 300000},
        {Autosave::Activity::NoPlayer, 0, 0},
    };
    for (const auto &c : cases) {
        saves = 0;
        activity = c.activity;
        // Suspending and resuming gives each row a freshly started timer whatever the row before
        // left behind. The log is cleared after that, so it holds only what the timeout itself
        // starts.
        autosave->setSuspended(true);
        autosave->setSuspended(false);
        log.starts.clear();
        manual->fire();
        EXPECT_EQ(saves, c.saves) << int(c.activity);
        if (c.restartMs) {
            ASSERT_EQ(log.starts.size(), 1u) << int(c.activity);
            EXPECT_EQ(log.starts.front(), c.restartMs) << int(c.activity);
            EXPECT_TRUE(log.active);
        } else {
            EXPECT_TRUE(log.starts.empty()) << int(c.activity);
            EXPECT_FALSE(log.active);
        }
    }
}

TEST_F(AutosaveRules, PlayingPostponesTheSaveToTheFirstTimeoutAfterThePause)
{
    autosave->setSuspended(true);
    autosave->setSuspended(false);
    activity = Autosave::Activity::Playing;
    // Four timeouts pass during playback. The postponed saves do not add up: the first idle
    // timeout below saves once, not four times.
    for (int i = 0; i < 4; ++i)
        manual->fire();
    EXPECT_EQ(saves, 0);
    activity = Autosave::Activity::Idle;
    manual->fire();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(log.starts.back(), 5 * 60000) << "a save starts a full period";
}

TEST_F(AutosaveRules, SuspendingStopsTheTimerAndResumingStartsAFullPeriod)
{
    autosave->saveNow();
    ASSERT_EQ(saves, 1);
    autosave->setSuspended(true);
    EXPECT_FALSE(log.active);
    autosave->saveNow();
    EXPECT_EQ(saves, 1) << "no save while suspended";
    // Forgets the period started by the first save, so that the count below covers the resume
    // alone.
    log.starts.clear();
    autosave->setSuspended(false);
    ASSERT_EQ(log.starts.size(), 1u);
    EXPECT_EQ(log.starts.front(), 5 * 60000);
    // A second resume must not start the period again, or repeated calls would keep pushing the
    // next save away.
    autosave->setSuspended(false);
    EXPECT_EQ(log.starts.size(), 1u) << "resuming twice is one resume";
}

TEST_F(AutosaveRules, QuittingSavesExactlyOnceAndNothingFiresAfterwards)
{
    autosave->setSuspended(true);
    autosave->setSuspended(false);
    // Saves at once without waiting for a timeout. The calls after it try both ways back in, a
    // late timeout and a changed period, and neither may lead to another save.
    autosave->quit();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(log.active);
    manual->fire();
    autosave->onPeriodChanged();
    manual->fire();
    EXPECT_EQ(saves, 1);
}

namespace {

// The application with settings of its own, a project of its own made current, and its autosave on a
// timer the test fires.
class ApplicationAutosave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
        app()->setSettings(settings.get());
        // The first storage of the process names the root.
        app()->documentsStorage();
        ASSERT_TRUE(QDir().mkpath(DocumentsStorage::storageRoot()));
        // In place before the project is created, so that periods started from here on go to the
        // log and not to a real clock.
        app()->setAutosaveTimer(std::make_unique<ManualAutosaveTimer>(&log));
        document = app()->documentsStorage()->createDocument();
        ASSERT_EQ(app()->currentDocument(), document);
    }

    void TearDown() override
    {
        // The application outlives the fixture, while the timer writes to the fixture's log and
        // the settings object belongs to it. Both are taken out here so that the application keeps
        // no pointer to them.
        app()->setAutosaveTimer(nullptr);
        app()->setSettings(nullptr);
    }

    static Application *app() { return Application::instance(); }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    ManualAutosaveTimer::Log log;
    Document *document = nullptr;
};

} // namespace

TEST_F(ApplicationAutosave, SavingWritesTheProjectAndStartsAFullPeriod)
{
    settings->setValue(QStringLiteral("autosaveInterval"), 2);
    document->setTitle(QStringLiteral("Отпуск"));
    // Drops whatever was started while the project was set up, leaving just the start made by the
    // save; 2 minutes give 120000 ms.
    log.starts.clear();
    app()->saveCurrentDocument();
    const QString path = app()->documentsStorage()->documentFilePath(document);
    EXPECT_TRUE(kvtest::readWholeFile(path).contains("Отпуск")) << path.toStdString();
    ASSERT_EQ(log.starts.size(), 1u);
    EXPECT_EQ(log.starts.front(), 2 * 60000);
}

TEST_F(ApplicationAutosave, AFullDiskTellsWhyAndKeepsThePreviousFile)
{
    document->setTitle(QStringLiteral("Первый"));
    // This save succeeds and leaves a whole file on disk, the one that the failed save must not
    // touch.
    app()->saveCurrentDocument();
    const QString path = app()->documentsStorage()->documentFilePath(document);
    const QByteArray before = kvtest::readWholeFile(path);
    ASSERT_TRUE(before.contains("Первый"));

    document->setTitle(QStringLiteral("Второй"));
    // Set up before the failing save, so that its message is recorded for the checks below.
    MessageBoxCatcher boxes;
    {
        // The limit is kept to this block, so that the checks and later cases run without it. The
        // assertion makes sure it took hold, since the save would otherwise succeed and prove
        // nothing.
        kvtest::FileSizeLimit full(64);
        ASSERT_TRUE(full.isSet());
        app()->saveCurrentDocument();
    }
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().startsWith(QStringLiteral("Не удалось сохранить проект «Второй»")))
        << boxes.texts().first().toStdString();
    // Compared byte for byte: a failed save may not shorten the old file or leave part of the new
    // title in it.
    EXPECT_EQ(kvtest::readWholeFile(path), before);
    EXPECT_TRUE(log.active) << "the next period tries again";
}
