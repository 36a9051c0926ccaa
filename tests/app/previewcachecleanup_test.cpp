#include "app/previewcachecleanup.h"

#include "app/application.h"
#include "document/settingsprovider.h"
#include "foundation/fileutils.h"
#include "storage/documentsstorage.h"
#include "tests/storage/projectfixture.h"
#include "uilib/capplicaiton.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/time.h>

using namespace kvtest;

namespace {

constexpr qint64 GiB = qint64(1) << 30;
constexpr qint64 DayMs = qint64(24) * 60 * 60 * 1000;

// A fixed local noon: the day check and the ten days are counted from it.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
}

QString projectUuid(int n)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

QJsonObject metaProject(const QString &uuid, qint64 modifiedMs)
{
    return QJsonObject{{"Meta", QJsonObject{{"DocType", "Simple"},
                                            {"Uuid", uuid},
                                            {"Title", uuid},
                                            {"CreatedTimestamp", QString::number(modifiedMs - 1000)},
                                            {"ModifiedTimestamp", QString::number(modifiedMs)}}}};
}

QString cacheFolderOf(const QString &uuid)
{
    return CApplicaiton::dataFolderPath(QStringLiteral("previewcache")) + QLatin1Char('/') + uuid;
}

// A store of the given size that takes no disk space (a sparse file).
bool writeStore(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
}

bool setModifiedTime(const QString &path, const QDateTime &time)
{
    const qint64 seconds = time.toSecsSinceEpoch();
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

// Projects on disk whose modification times are counted back from fixedNow, each with a preview
// cache of one reverse-video store of a chosen size and one file of another kind.
class PreviewCacheCleanupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillPresetLibraries();
        for (const char *name : {"documents_v4", "documents_v3", "documents_v2", "documents", "previewcache"})
            ASSERT_TRUE(removeDirectory(CApplicaiton::dataFolderPath(QString::fromLatin1(name))));
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
        Application::instance()->setSettings(settings.get());
        // The first storage of the process names the root; a case after another remakes it.
        Application::instance()->documentsStorage();
        ASSERT_TRUE(ensureDir(DocumentsStorage::storageRoot()));
    }

    void TearDown() override { Application::instance()->setSettings(nullptr); }

    // A project last modified this long before fixedNow, with a store of storeBytes (none when negative).
    void addProject(const QString &uuid, qint64 ageMs, qint64 storeBytes)
    {
        const QString folder = DocumentsStorage::storageRoot() + QLatin1Char('/') + uuid;
        ASSERT_TRUE(ensureDir(folder));
        ASSERT_TRUE(
            writeBytes(folder + "/document.json", toBytes(metaProject(uuid, fixedNow().toMSecsSinceEpoch() - ageMs))));
        if (storeBytes < 0)
            return;
        ASSERT_TRUE(ensureDir(cacheFolderOf(uuid)));
        ASSERT_TRUE(writeStore(storePath(uuid), storeBytes));
        ASSERT_TRUE(writeBytes(otherFilePath(uuid), "not a store"));
    }

    static QString storePath(const QString &uuid) { return cacheFolderOf(uuid) + "/{clip}.rev"; }
    static QString otherFilePath(const QString &uuid) { return cacheFolderOf(uuid) + "/notes.rvs"; }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
};

struct TrimCase
{
    const char *name;
    // Age before fixedNow and store size of projects 1..4, oldest first.
    qint64 ageMs[4];
    qint64 storeBytes[4];
    int currentProject; // 0: none
    bool deleted[4];
};

std::ostream &operator<<(std::ostream &out, const TrimCase &trimCase)
{
    return out << trimCase.name;
}

class PreviewCacheTrim : public PreviewCacheCleanupTest, public ::testing::WithParamInterface<TrimCase>
{
};

constexpr qint64 TenDaysMs = 10 * DayMs;

const TrimCase trimCases[] = {
    {"ExactlyTheLimitDeletesNothing",
     {30 * DayMs, 20 * DayMs, 11 * DayMs, DayMs},
     {GiB, GiB, 0, 3 * GiB},
     0,
     {false, false, false, false}},
    {"OneByteOverDeletesTheOldestProjectOnly",
     {30 * DayMs, 20 * DayMs, 11 * DayMs, DayMs},
     {GiB, GiB, 1, 3 * GiB},
     0,
     {true, false, false, false}},
    {"OldestFirstUntilNoMoreThanTheLimit",
     {30 * DayMs, 20 * DayMs, 11 * DayMs, DayMs},
     {GiB / 2, 2 * GiB, GiB, 3 * GiB},
     0,
     {true, true, false, false}},
    {"TheCurrentProjectCountsButIsNeverTrimmed",
     {30 * DayMs, 20 * DayMs, 11 * DayMs, DayMs},
     {GiB, GiB, 1, 0},
     1,
     {false, true, false, false}},
    {"ProjectsOfTheLastTenDaysAreNeitherCountedNorTrimmed",
     {TenDaysMs + 1, TenDaysMs, 9 * DayMs, DayMs},
     {GiB, 3 * GiB, 3 * GiB, 3 * GiB},
     0,
     {false, false, false, false}},
    {"TenDaysAndAMillisecondIsOld",
     {TenDaysMs + 2, TenDaysMs + 1, TenDaysMs, DayMs},
     {2 * GiB, GiB, 3 * GiB, 3 * GiB},
     0,
     {true, false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PreviewCacheTrim, ::testing::ValuesIn(trimCases),
                         [](const ::testing::TestParamInfo<TrimCase> &info) { return info.param.name; });

TEST_P(PreviewCacheTrim, DeletesTheStoresOfOldProjectsOverTheLimit)
{
    const TrimCase &trimCase = GetParam();
    DocumentsStorage storage;
    for (int i = 0; i < 4; ++i)
        addProject(projectUuid(i + 1), trimCase.ageMs[i], trimCase.storeBytes[i]);
    storage.reload();
    const QString current = trimCase.currentProject ? projectUuid(trimCase.currentProject) : QString();

    PreviewCacheCleanup(PreviewCacheCleanup::snapshot(&storage), [current] { return current; }).run(fixedNow());

    for (int i = 0; i < 4; ++i) {
        const QString uuid = projectUuid(i + 1);
        EXPECT_EQ(QFileInfo::exists(storePath(uuid)), !trimCase.deleted[i]) << "project " << i + 1;
        // Only reverse-video stores are ever deleted.
        EXPECT_TRUE(QFileInfo::exists(otherFilePath(uuid))) << "project " << i + 1;
    }
}

// The check that main starts once per run: nothing when the data folder was already modified today.
TEST_F(PreviewCacheCleanupTest, RunsOnlyOnTheFirstStartOfADay)
{
    Application *app = Application::instance();
    addProject(projectUuid(101), 30 * DayMs, 2 * GiB);
    addProject(projectUuid(102), 20 * DayMs, 1);
    app->documentsStorage()->reload();
    const QString dataFolder = CApplicaiton::dataFolderPath(QString());

    QThreadPool pool;
    ASSERT_TRUE(setModifiedTime(dataFolder, fixedNow().addSecs(-6 * 60 * 60)));
    app->startCleanUpCheck(&pool, fixedNow());
    ASSERT_TRUE(pool.waitForDone(60000));
    EXPECT_TRUE(QFileInfo::exists(storePath(projectUuid(101))));

    ASSERT_TRUE(setModifiedTime(dataFolder, fixedNow().addDays(-1)));
    app->startCleanUpCheck(&pool, fixedNow());
    ASSERT_TRUE(pool.waitForDone(60000));
    EXPECT_FALSE(QFileInfo::exists(storePath(projectUuid(101))));
    EXPECT_TRUE(QFileInfo::exists(storePath(projectUuid(102))));
}

// The worker gets the project list before the GUI thread makes one of them current and removes
// another; it neither trims the new current project nor reaches the removed one's object.
TEST_F(PreviewCacheCleanupTest, ProjectMadeCurrentOrRemovedMeanwhileIsSafe)
{
    Application *app = Application::instance();
    DocumentsStorage *storage = app->documentsStorage();
    const QString madeCurrent = projectUuid(201);
    const QString removed = projectUuid(202);
    const QString trimmed = projectUuid(203);
    const QString recent = projectUuid(204);
    addProject(madeCurrent, 40 * DayMs, GiB + GiB / 2);
    addProject(removed, 30 * DayMs, GiB);
    addProject(trimmed, 20 * DayMs, GiB);
    addProject(recent, DayMs, GiB / 4);
    storage->reload();
    auto byUuid = [storage](const QString &uuid) -> Document * {
        for (Document *document : storage->documents()) {
            if (document->uuid() == uuid)
                return document;
        }
        return nullptr;
    };
    app->setCurrentDocument(byUuid(recent));
    ASSERT_EQ(app->currentDocumentUuid(), recent);
    ASSERT_TRUE(setModifiedTime(CApplicaiton::dataFolderPath(QString()), fixedNow().addDays(-1)));

    // The pool's one thread is held until the switch and the removal are done.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore gate;
    pool.start([&gate] { gate.acquire(); });
    app->startCleanUpCheck(&pool, fixedNow());
    app->setCurrentDocument(byUuid(madeCurrent));
    ASSERT_EQ(app->currentDocumentUuid(), madeCurrent);
    storage->removeDocument(byUuid(removed));
    ASSERT_EQ(byUuid(removed), nullptr);
    gate.release();
    ASSERT_TRUE(pool.waitForDone(60000));

    EXPECT_TRUE(QFileInfo::exists(storePath(madeCurrent)));
    EXPECT_FALSE(QFileInfo::exists(storePath(trimmed)));
    EXPECT_TRUE(QFileInfo::exists(storePath(recent)));
}

} // namespace
