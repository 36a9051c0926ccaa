// The saves a user does not ask for (the autosave's period, a file added to the library) write the
// project on the storage's worker: a snapshot taken on the GUI thread, written there one at a time, the
// newest waiting one winning. The disk is slowed by a writer that waits at a gate the test opens: a
// GUI thread that waited for the write would never get past the save, and the case would hang. And a
// save that fails at quit asks before the window goes.
#include "tests/app/manualautosavetimer.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/hostilefiles.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/syntheticproject.h"
#include "tests/support/testenvironment.h"

#include "app/application.h"
#include "document/docclip.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "storage/documentserializer.h"
#include "storage/documentsstorage.h"
#include "storage/projectsavequeue.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using kvtest::ManualAutosaveTimer;

namespace {

// A project of its own for each case: the application keeps the one made current in memory.
QString nextSlowProjectUuid()
{
    static int made = 0;
    return QStringLiteral("{b0000000-0000-4000-8000-%1}").arg(++made, 12, 10, QLatin1Char('0'));
}
constexpr int SlowProjectScenes = 300;

QString titleInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("Meta"))
        .toObject()
        .value(QStringLiteral("Title"))
        .toString();
}

// The worker's writes wait here until the test lets each one through; the paths written are kept.
class SlowDisk
{
public:
    SlowDisk()
    {
        ProjectSaveQueue::setWriteGate([this](const QString &path) {
            {
                std::lock_guard<std::mutex> locker(m_mutex);
                m_writes << path;
            }
            m_arrived.release();
            m_open.acquire();
        });
    }
    ~SlowDisk()
    {
        // A write still waiting goes through before the gate goes.
        m_open.release(1000);
        ProjectSaveQueue::setWriteGate({});
    }

    // Blocks until a write waits at the gate; false when none came within the time.
    bool waitForWrite() { return m_arrived.tryAcquire(1, 60000); }
    void letOneThrough() { m_open.release(); }
    int writes() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_writes.size();
    }

private:
    // A standard lock: ThreadSanitizer sees its ordering.
    mutable std::mutex m_mutex;
    QStringList m_writes;
    QSemaphore m_arrived;
    QSemaphore m_open;
};

// The application with settings of its own, a project of 300 scenes made current, and its autosave on
// a timer the test fires.
class BackgroundSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
        app()->setSettings(settings.get());
        storage = app()->documentsStorage();
        const QString uuid = nextSlowProjectUuid();
        const QString folder = DocumentsStorage::storageRoot() + QLatin1Char('/') + uuid;
        ASSERT_TRUE(QDir().mkpath(folder));
        path = folder + QStringLiteral("/document.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            kvtest::SyntheticProject(SlowProjectScenes, 30).withMeta(uuid, QStringLiteral("Начало"), true).toBytes());
        file.close();
        storage->reload();
        for (Document *listed : storage->documents())
            document = listed->uuid() == uuid ? listed : document;
        ASSERT_NE(document, nullptr);
        auto timer = std::make_unique<ManualAutosaveTimer>(&log);
        autosaveTimer = timer.get();
        app()->setAutosaveTimer(std::move(timer));
        app()->setActivityProbe([] { return Autosave::Activity::Idle; });
        app()->setCurrentDocument(document);
        ASSERT_EQ(app()->currentDocument(), document);
        ASSERT_EQ(int(document->clips().size()), SlowProjectScenes);
    }

    void TearDown() override
    {
        storage->waitForBackgroundSaves();
        app()->setActivityProbe(nullptr);
        app()->setAutosaveTimer(nullptr);
        app()->setSettings(nullptr);
    }

    static Application *app() { return Application::instance(); }

    // An undoable edit of the timeline: the first scene goes.
    void deleteAScene()
    {
        QStringList uuids;
        for (const DocClipPtr &clip : document->clips())
            uuids << clip->uuid();
        std::sort(uuids.begin(), uuids.end());
        document->deleteClip(uuids.first());
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    ManualAutosaveTimer::Log log;
    ManualAutosaveTimer *autosaveTimer = nullptr;
    DocumentsStorage *storage = nullptr;
    Document *document = nullptr;
    QString path;
};

} // namespace

TEST_F(BackgroundSave, TheAutosaveReturnsWhileTheDiskWritesAndTheNewestWaitingStateWins)
{
    SlowDisk disk;
    document->setTitle(QStringLiteral("Первое"));
    // The period ends: the save is handed to the worker, which waits at the gate, and the GUI thread
    // is back at once (were it waiting for the write, the gate would never open).
    autosaveTimer->fire();
    ASSERT_TRUE(disk.waitForWrite());
    EXPECT_TRUE(log.active) << "the next period runs";
    // Meanwhile the interface turns: a timer fires, edits go on, and two more saves are asked for.
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(turned);
    document->setTitle(QStringLiteral("Второе"));
    storage->saveDocumentInBackground(document);
    deleteAScene();
    document->setTitle(QStringLiteral("Третье"));
    storage->saveDocumentInBackground(document);
    EXPECT_EQ(titleInFile(path), QStringLiteral("Начало")) << "nothing written yet";

    disk.letOneThrough();
    ASSERT_TRUE(disk.waitForWrite());
    EXPECT_EQ(titleInFile(path), QStringLiteral("Первое"));
    disk.letOneThrough();
    storage->waitForBackgroundSave(document);
    // "Второе" waited and was replaced by the newer state: two writes in all.
    EXPECT_EQ(disk.writes(), 2);
    EXPECT_EQ(titleInFile(path), QStringLiteral("Третье"));
    EXPECT_FALSE(document->saveState().metaChanged);
    EXPECT_TRUE(document->undoStack()->isClean());
    // The file holds the 299 scenes the document has.
    DocumentSerializer serializer;
    std::unique_ptr<Document> reread(serializer.loadMeta(path, nullptr));
    ASSERT_TRUE(reread && serializer.load(reread.get(), path)) << serializer.errorText().toStdString();
    EXPECT_EQ(int(reread->clips().size()), SlowProjectScenes - 1);
}

TEST_F(BackgroundSave, AnEditMadeWhileItsSnapshotIsWrittenStaysToBeSaved)
{
    SlowDisk disk;
    document->setTitle(QStringLiteral("Снимок"));
    storage->saveDocumentInBackground(document);
    ASSERT_TRUE(disk.waitForWrite());
    // After the capture: neither in this write nor marked as saved by it.
    document->setTitle(QStringLiteral("После снимка"));
    deleteAScene();
    disk.letOneThrough();
    storage->waitForBackgroundSave(document);
    EXPECT_EQ(titleInFile(path), QStringLiteral("Снимок"));
    EXPECT_TRUE(document->saveState().metaChanged);
    EXPECT_FALSE(document->undoStack()->isClean());

    disk.letOneThrough();
    ASSERT_TRUE(storage->saveDocument(document));
    EXPECT_EQ(titleInFile(path), QStringLiteral("После снимка"));
    EXPECT_TRUE(document->undoStack()->isClean());
}

TEST_F(BackgroundSave, AFailedWriteTellsWhyAndKeepsTheFileAndTheChanges)
{
    const QByteArray before = kvtest::readWholeFile(path);
    document->setTitle(QStringLiteral("Не поместится"));
    MessageBoxCatcher boxes;
    QStringList reasons;
    QObject::connect(storage, &DocumentsStorage::backgroundSaveFinished, &boxes,
                     [&reasons](Document *, bool saved, const QString &reason) {
                         reasons << (saved ? QStringLiteral("saved") : reason);
                     });
    {
        kvtest::FileSizeLimit full(64);
        ASSERT_TRUE(full.isSet());
        storage->saveDocumentInBackground(document);
        storage->waitForBackgroundSave(document);
    }
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_NE(reasons.first(), QStringLiteral("saved"));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().first(),
              QStringLiteral("Не удалось сохранить проект «Не поместится»: %1.").arg(reasons.first()));
    EXPECT_EQ(kvtest::readWholeFile(path), before);
    EXPECT_TRUE(document->saveState().metaChanged);
}

TEST_F(BackgroundSave, AFailedSaveAtQuitAsksBeforeTheWindowGoes)
{
    const struct
    {
        QList<int> answers; // to the boxes in turn: 1 quit without saving, 2 try again, 0 closed
        bool roomOnRetry;   // the disk has room again once the first box is answered
        bool windowMayClose;
        int boxes;
        QString title; // in the file afterwards
    } cases[] = {
        {{2, 1}, false, true, 2, QStringLiteral("Начало")},
        {{2}, true, true, 1, QStringLiteral("Выход")},
        {{0}, false, false, 1, QStringLiteral("Начало")},
    };
    for (const auto &c : cases) {
        document->setTitle(QStringLiteral("Выход"));
        auto full = std::make_unique<kvtest::FileSizeLimit>(64);
        ASSERT_TRUE(full->isSet());
        MessageBoxCatcher boxes;
        QList<int> answers = c.answers;
        boxes.setAnswer([&](const QString &) {
            if (c.roomOnRetry)
                full.reset();
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
        EXPECT_EQ(app()->saveBeforeWindowCloses(), c.windowMayClose) << c.answers.size();
        full.reset();
        ASSERT_EQ(boxes.texts().size(), c.boxes);
        EXPECT_TRUE(boxes.texts().first().startsWith(QStringLiteral("Не удалось сохранить проект «Выход»: ")))
            << boxes.texts().first().toStdString();
        EXPECT_EQ(titleInFile(path), c.title);
        document->setTitle(QStringLiteral("Начало"));
        ASSERT_TRUE(storage->saveDocument(document));
    }
}
