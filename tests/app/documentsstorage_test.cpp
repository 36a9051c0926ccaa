#include "storage/documentsstorage.h"

#include "app/application.h"
#include "document/settingsprovider.h"
#include "foundation/fileutils.h"
#include "tests/storage/projectfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/poolgate.h"
#include "tests/support/processeventsuntil.h"
#include "uilib/capplicaiton.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUndoStack>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kvtest;

namespace {

QString dataFolder(const QString &name)
{
    return CApplicaiton::dataFolderPath(name);
}

QJsonObject metaProject(const QString &uuid, const QString &title, qint64 modifiedMs = 1700000000000)
{
    return QJsonObject{{"Meta", QJsonObject{{"DocType", "Simple"},
                                            {"Uuid", uuid},
                                            {"Title", title},
                                            {"CreatedTimestamp", QString::number(modifiedMs - 1000)},
                                            {"ModifiedTimestamp", QString::number(modifiedMs)}}}};
}

QString uuidOf(int n)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

Document *byUuid(const DocumentsList &documents, const QString &uuid)
{
    for (Document *document : documents) {
        if (document->uuid() == uuid)
            return document;
    }
    return nullptr;
}

QStringList titlesOf(const DocumentsList &documents)
{
    QStringList titles;
    for (Document *document : documents)
        titles << document->title();
    return titles;
}

// Every entry of a folder, hidden ones included, by name.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file below a folder with its bytes, by its path relative to the folder.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readBytes(path));
    }
    return files;
}

// Starts a copy and turns the event loop until it has ended, as the projects page does: the listed
// copy, or null when none was made.
Document *copyOf(DocumentsStorage &storage, Document *document)
{
    bool ended = false;
    Document *copy = nullptr;
    const QMetaObject::Connection connection =
        QObject::connect(&storage, &DocumentsStorage::copyFinished, [&](Document *, Document *made) {
            ended = true;
            copy = made;
        });
    const bool started = storage.duplicateDocument(document);
    const bool inTime = !started || processEventsUntil([&] { return ended; }, 60000);
    QObject::disconnect(connection);
    EXPECT_TRUE(inTime) << "the copy did not end";
    return copy;
}

bool isPipe(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Keeps a test that would block on a named pipe from hanging the run: when the test has not
// finished within the limit, a writer opens the pipe once, which releases a reader stuck in its
// open, and the failure is recorded.
class PipeReleaser
{
public:
    explicit PipeReleaser(const QString &pipe)
        : m_pipe(QFile::encodeName(pipe))
        , m_thread([this] { watch(); })
    {
    }
    ~PipeReleaser()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    bool hadToRelease() const { return m_released; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_finished; })) {
            const int descriptor = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK);
            if (descriptor >= 0) {
                m_released = true;
                ::close(descriptor);
            }
        }
    }

    QByteArray m_pipe;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// Every test starts from empty roots, a settings file of its own and no current project.
class DocumentsStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillPresetLibraries();
        qRegisterMetaType<Document *>();
        for (const char *name : {"documents_v4", "documents_v3", "documents_v2", "documents", "previewcache"})
            ASSERT_TRUE(removeDirectory(dataFolder(name)));
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
        Application::instance()->setSettings(settings.get());
        storage = std::make_unique<DocumentsStorage>();
        // The first storage of the process made the root; tests after the first one remake it.
        ASSERT_TRUE(ensureDir(DocumentsStorage::storageRoot()));
        ASSERT_EQ(DocumentsStorage::storageRoot(), dataFolder("documents_v4"));
    }

    void TearDown() override
    {
        storage.reset();
        Application::instance()->setSettings(nullptr);
    }

    // Writes root/folder/document.json.
    static QString writeProjectFolder(const QString &root, const QString &folder, const QJsonObject &top)
    {
        const QString dir = dataFolder(root) + QLatin1Char('/') + folder;
        EXPECT_TRUE(ensureDir(dir));
        EXPECT_TRUE(writeBytes(dir + "/document.json", toBytes(top)));
        return dir;
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<DocumentsStorage> storage;
};

} // namespace

TEST_F(DocumentsStorageTest, ScanListsEachReadableProjectOnceFromItsFirstRoot)
{
    writeProjectFolder("documents_v4", uuidOf(1), metaProject(uuidOf(1), "current copy"));
    // The same project under another folder name in an older root is the same project.
    writeProjectFolder("documents_v3", "renamed", metaProject(uuidOf(1), "older copy"));
    writeProjectFolder("documents_v3", uuidOf(2), metaProject(uuidOf(2), "from v3"));
    writeProjectFolder("documents_v2", uuidOf(3), metaProject(uuidOf(3), "from v2"));
    writeProjectFolder("documents", "anything", metaProject(uuidOf(4), "from the oldest root"));
    writeProjectFolder("documents_v4", "bad", metaProject(uuidOf(5), "in bad"));
    writeProjectFolder("documents_v3", uuidOf(6), QJsonObject{{"NoMeta", true}});
    ASSERT_TRUE(ensureDir(dataFolder("documents_v2") + "/empty"));
    ASSERT_TRUE(writeBytes(dataFolder("documents_v2") + "/empty/document.json", "{ not json"));
    // Identities that cannot name a folder make the project unreadable.
    for (const QString &uuid :
         {QString(""), QString("."), QString(".."), QString("a/b"), QString("../../outside"), QString("{not-a-uuid}"),
          QString("00000000-0000-4000-8000-000000000009"), QString("{00000000-0000-4000-8000-000000000009}x")})
        writeProjectFolder("documents_v4", "odd" + QString::number(qHash(uuid)), metaProject(uuid, "odd"));

    QSignalSpy changed(storage.get(), &DocumentsStorage::storageChanged);
    storage->reload();

    ASSERT_EQ(changed.count(), 1);
    const DocumentsList listed = storage->documents();
    EXPECT_EQ(changed.at(0).at(0).value<DocumentsList>(), listed);
    QStringList titles = titlesOf(listed);
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"current copy", "from the oldest root", "from v2", "from v3"}));
    // Projects read but not listed are not kept alive.
    EXPECT_EQ(storage->findChildren<Document *>(QString(), Qt::FindDirectChildrenOnly).size(), listed.size());
    for (Document *document : listed)
        EXPECT_EQ(document->parent(), storage.get());
}

TEST_F(DocumentsStorageTest, NewProjectsAreNumberedPastEveryListedTitle)
{
    writeProjectFolder("documents_v4", uuidOf(1), metaProject(uuidOf(1), "Проект №1"));
    writeProjectFolder("documents_v4", uuidOf(2), metaProject(uuidOf(2), "проект №2"));
    storage->reload();
    settings->setLastDocNumber(0);

    QSignalSpy added(storage.get(), &DocumentsStorage::documentAdded);
    QSignalSpy current(Application::instance(), &Application::currentDocumentChanged);
    Document *created = storage->createDocument();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title(), "Проект №3");
    EXPECT_EQ(settings->lastDocNumber(), 3);
    EXPECT_EQ(created->docType(), DocType::Simple);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(Application::instance()->currentDocument(), created);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(storage->documents().last(), created);
    const QString file = DocumentsStorage::storageRoot() + "/" + created->uuid() + "/document.json";
    EXPECT_EQ(readObject(file)["Meta"].toObject()["Title"].toString(), "Проект №3");

    // The counter only grows: a free lower number is not taken again.
    EXPECT_EQ(storage->createDocument()->title(), "Проект №4");
}

TEST_F(DocumentsStorageTest, DuplicatesGetTheirOwnIdentityAndCopyTitles)
{
    const QString source = writeProjectFolder("documents_v3", "trip", metaProject(uuidOf(1), "Отпуск"));
    ASSERT_TRUE(ensureDir(source + "/imagecache"));
    ASSERT_TRUE(writeBytes(source + "/imagecache/thumb.png", "png"));
    storage->reload();
    Document *original = storage->documents().first();

    QSignalSpy added(storage.get(), &DocumentsStorage::documentAdded);
    Document *first = copyOf(*storage, original);
    Document *second = copyOf(*storage, original);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->title(), "Отпуск – Копия");
    EXPECT_EQ(second->title(), "Отпуск – Копия (2)");
    EXPECT_EQ(added.count(), 2);
    for (Document *copy : {first, second}) {
        EXPECT_NE(copy->uuid(), original->uuid());
        const QString folder = DocumentsStorage::storageRoot() + "/" + copy->uuid();
        const QJsonObject meta = readObject(folder + "/document.json")["Meta"].toObject();
        EXPECT_EQ(meta["Uuid"].toString(), copy->uuid());
        EXPECT_EQ(meta["FilePath"].toString(), "");
        EXPECT_EQ(readBytes(folder + "/imagecache/thumb.png"), "png");
    }
    EXPECT_EQ(readObject(source + "/document.json"), metaProject(uuidOf(1), "Отпуск")); // untouched

    // A project whose file is gone cannot be copied; nothing is left behind, and the user is told.
    QFile::remove(source + "/document.json");
    const QStringList before = QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    MessageBoxCatcher boxes;
    EXPECT_EQ(copyOf(*storage, original), nullptr);
    EXPECT_EQ(QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(boxes.texts(), QStringList{"Не удалось создать копию проекта «Отпуск»."});
    EXPECT_FALSE(storage->duplicateDocument(nullptr));
}

// A copy is made on a worker. While it is being made its project is neither copied again nor
// removed. A quit meanwhile stops it: nothing of it is listed then or at the next start, nothing is
// left in the projects folder and nobody is told of a failure. A copy stopped at any moment is there
// whole or not at all.
TEST_F(DocumentsStorageTest, ACopyStoppedByAQuitIsListedWholeOrNotAtAll)
{
    const QString root = DocumentsStorage::storageRoot();
    const QString source = writeProjectFolder("documents_v4", uuidOf(1), metaProject(uuidOf(1), "Отпуск"));
    ASSERT_TRUE(ensureDir(source + "/imagecache"));
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(writeBytes(source + QString("/imagecache/%1.jpg").arg(i), QByteArray(2000, char('a' + i % 26))));
    storage->reload();
    Document *original = storage->documents().first();
    const QStringList before = entriesOf(root);
    MessageBoxCatcher boxes;
    int ended = 0;
    Document *arrived = nullptr;
    QObject::connect(storage.get(), &DocumentsStorage::copyFinished, storage.get(),
                     [&](Document *from, Document *copy) {
                         EXPECT_EQ(from, original);
                         arrived = copy;
                         ++ended;
                     });

    {
        PoolGate gate(QThreadPool::globalInstance());
        ASSERT_TRUE(gate.isHolding());
        ASSERT_TRUE(storage->duplicateDocument(original));
        EXPECT_TRUE(storage->isBeingCopied(original));
        EXPECT_FALSE(storage->duplicateDocument(original)) << "a second copy of the same project";
        storage->removeDocument(original);
        EXPECT_TRUE(storage->documents().contains(original));
        EXPECT_TRUE(QFileInfo(source + "/document.json").isFile());
        // The quit's wait ends although the worker has not started.
        storage->stopCopies(50);
    }
    ASSERT_TRUE(processEventsUntil([&] { return ended == 1; }, 60000));
    EXPECT_EQ(arrived, nullptr);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
    EXPECT_FALSE(storage->isBeingCopied(original));
    EXPECT_EQ(entriesOf(root), before);
    EXPECT_EQ(storage->documents(), DocumentsList{original});
    {
        DocumentsStorage next;
        next.reload();
        EXPECT_EQ(titlesOf(next.documents()), QStringList{"Отпуск"});
    }

    // Stopped as soon as it started, wherever the worker then is: the copy is listed with every file
    // of the original, or nothing of it is left.
    const QMap<QString, QByteArray> originals = filesBelow(source);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ended = 0;
        ASSERT_TRUE(storage->duplicateDocument(original));
        storage->stopCopies(DocumentsStorage::StopCopiesWaitMs);
        ASSERT_TRUE(processEventsUntil([&] { return ended == 1; }, 60000));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
        QStringList expected = before;
        if (arrived) {
            QMap<QString, QByteArray> copied = filesBelow(root + "/" + arrived->uuid());
            EXPECT_EQ(readObject(root + "/" + arrived->uuid() + "/document.json")["Meta"].toObject()["Uuid"],
                      arrived->uuid());
            copied.remove("document.json");
            QMap<QString, QByteArray> withoutFile = originals;
            withoutFile.remove("document.json");
            EXPECT_EQ(copied, withoutFile);
            storage->removeDocument(arrived);
        }
        EXPECT_EQ(entriesOf(root), expected);
        DocumentsStorage next;
        next.reload();
        EXPECT_EQ(titlesOf(next.documents()), QStringList{"Отпуск"});
    }
}

TEST_F(DocumentsStorageTest, SortOrders)
{
    // Created and modified times run in opposite directions here.
    for (int i = 1; i <= 3; ++i) {
        QJsonObject top = metaProject(uuidOf(i), QString::number(i), 1700000000000 + i * 1000);
        QJsonObject meta = top["Meta"].toObject();
        meta["CreatedTimestamp"] = QString::number(1600000000000 - i * 1000);
        top["Meta"] = meta;
        writeProjectFolder("documents_v4", uuidOf(i), top);
    }
    storage->reload();
    const struct
    {
        int order;
        QStringList titles;
    } cases[] = {{DocumentsStorage::CreatedAscending, {"3", "2", "1"}},
                 {DocumentsStorage::CreatedDescending, {"1", "2", "3"}},
                 {DocumentsStorage::ModifiedAscending, {"1", "2", "3"}},
                 {DocumentsStorage::ModifiedDescending, {"3", "2", "1"}}};
    for (const auto &c : cases)
        EXPECT_EQ(titlesOf(storage->sortedDocuments(c.order)), c.titles) << c.order;
    EXPECT_EQ(storage->sortedDocuments(7), storage->documents());
}

TEST_F(DocumentsStorageTest, RemovingTheOnlyCurrentProjectReplacesItAndDeletesEveryCopy)
{
    writeProjectFolder("documents_v4", uuidOf(1), metaProject(uuidOf(1), "Проект №1"));
    writeProjectFolder("documents_v3", uuidOf(1), metaProject(uuidOf(1), "older"));
    writeProjectFolder("documents", "legacy name", metaProject(uuidOf(1), "oldest"));
    ASSERT_TRUE(ensureDir(dataFolder("previewcache") + "/" + uuidOf(1) + "/reverse"));
    storage->reload();
    settings->setLastDocNumber(1);
    Document *only = storage->documents().first();
    Application::instance()->setCurrentDocument(only);
    ASSERT_EQ(Application::instance()->currentDocument(), only);

    QStringList events;
    QObject::connect(storage.get(), &DocumentsStorage::documentAboutToBeRemoved,
                     [&](Document *doc) { events << "removing " + doc->title(); });
    QObject::connect(storage.get(), &DocumentsStorage::documentAdded,
                     [&](Document *doc) { events << "added " + doc->title(); });
    storage->removeDocument(only);

    EXPECT_EQ(events, (QStringList{"removing Проект №1", "added Проект №2"}));
    Document *replacement = Application::instance()->currentDocument();
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacement->title(), "Проект №2");
    EXPECT_EQ(storage->documents(), DocumentsList{replacement});
    for (const QString &gone :
         QStringList{dataFolder("documents_v4") + "/" + uuidOf(1), dataFolder("documents_v3") + "/" + uuidOf(1),
                     dataFolder("previewcache") + "/" + uuidOf(1)})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // Older roots are never written, so only the folder the project was listed from goes there.
    EXPECT_TRUE(QFileInfo::exists(dataFolder("documents") + "/legacy name"));
    EXPECT_TRUE(QFileInfo::exists(DocumentsStorage::storageRoot() + "/" + replacement->uuid() + "/document.json"));
}

TEST_F(DocumentsStorageTest, RemovingTheCurrentProjectOpensTheNextOlderOne)
{
    // Titles are the modification order: 1 oldest, 4 newest.
    for (int i = 1; i <= 4; ++i)
        writeProjectFolder("documents_v4", uuidOf(i), metaProject(uuidOf(i), QString::number(i), 1700000000000 + i));
    storage->reload();
    const struct
    {
        QString removed;
        QString successor;
    } cases[] = {{"3", "2"}, {"4", "2"}, {"1", "2"}};
    for (const auto &c : cases) {
        Document *removed = nullptr;
        for (Document *document : storage->documents()) {
            if (document->title() == c.removed)
                removed = document;
        }
        ASSERT_TRUE(removed);
        Application::instance()->setCurrentDocument(removed);
        ASSERT_EQ(Application::instance()->currentDocument(), removed);
        storage->removeDocument(removed);
        ASSERT_TRUE(Application::instance()->currentDocument());
        EXPECT_EQ(Application::instance()->currentDocument()->title(), c.successor)
            << "removing " << c.removed.toStdString();
    }
}

TEST_F(DocumentsStorageTest, RemovalNeverReachesOutsideTheRoots)
{
    QTemporaryDir outside;
    ASSERT_TRUE(writeBytes(outside.filePath("precious.mp4"), "keep me"));
    // The project is listed from a folder of another name in an older root; where its own folder
    // and its preview cache would be stand links to a user's folder.
    const QString root = DocumentsStorage::storageRoot();
    const QString linked = root + "/" + uuidOf(1);
    writeProjectFolder("documents_v3", "listed", metaProject(uuidOf(1), "linked"));
    ASSERT_TRUE(QFile::link(outside.path(), linked));
    ASSERT_TRUE(ensureDir(dataFolder("previewcache")));
    ASSERT_TRUE(QFile::link(outside.path(), dataFolder("previewcache") + "/" + uuidOf(1)));
    // Unlisted projects with identities that are not folder names.
    QStringList odd;
    for (const QString &uuid : {QString(""), QString("."), QString(".."), QString("a/b")})
        odd << writeProjectFolder("documents_v4", "odd" + QString::number(odd.size()), metaProject(uuid, "odd"));
    storage->reload();
    ASSERT_EQ(storage->documents().size(), 1);

    storage->removeDocument(storage->documents().first());

    EXPECT_TRUE(storage->documents().isEmpty());
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_FALSE(QFileInfo(dataFolder("previewcache") + "/" + uuidOf(1)).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dataFolder("documents_v3") + "/listed"));
    EXPECT_EQ(readBytes(outside.filePath("precious.mp4")), "keep me");
    for (const QString &folder : odd)
        EXPECT_TRUE(QFileInfo::exists(folder + "/document.json"));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_TRUE(QFileInfo(dataFolder("previewcache")).isDir());
}

// A removal cut short (the editor killed) leaves its folders under the hidden name it renames them to
// before any file goes: whatever they still hold, no scan lists them, and the next one deletes them. A
// removal that ran to its end leaves nothing behind in any root.
TEST_F(DocumentsStorageTest, WhatAnInterruptedRemovalLeftIsNeverListedAndGoesAtTheNextScan)
{
    const QString whole =
        writeProjectFolder("documents_v4", ".removing-" + uuidOf(1), metaProject(uuidOf(1), "cut short at once"));
    const QString partly =
        writeProjectFolder("documents_v3", ".removing-" + uuidOf(2), metaProject(uuidOf(2), "cut short later"));
    ASSERT_TRUE(ensureDir(partly + "/imagecache"));
    ASSERT_TRUE(writeBytes(partly + "/imagecache/2.jpg", "a thumbnail"));
    const QString kept = writeProjectFolder("documents_v4", uuidOf(3), metaProject(uuidOf(3), "kept"));
    ASSERT_TRUE(ensureDir(kept + "/imagecache"));
    ASSERT_TRUE(writeBytes(kept + "/imagecache/3.jpg", "a thumbnail"));
    writeProjectFolder("documents_v2", uuidOf(3), metaProject(uuidOf(3), "older copy"));

    storage->reload();

    EXPECT_EQ(titlesOf(storage->documents()), QStringList{"kept"});
    EXPECT_FALSE(QFileInfo::exists(whole));
    EXPECT_FALSE(QFileInfo::exists(partly));

    storage->removeDocument(storage->documents().first());

    EXPECT_TRUE(storage->documents().isEmpty());
    for (const QString &root : DocumentsStorage::roots()) {
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList())
            << root.toStdString();
    }
}

// A copy of a project stops at whichever of its writes fails (here a file past the process's size
// limit, as a full disk stops it): the first thumbnail, a later one, the project file, or the project
// file's new identity. Nothing of it is left in the projects folder or listed, now or at the next
// start, and the user is told why. The same copy without the limit is listed whole.
TEST_F(DocumentsStorageTest, ACopyThatFailsAtAnyOfItsWritesLeavesNothingAndTellsTheUser)
{
    const qint64 limit = 64 * 1024;
    const QString copyFailed = QStringLiteral("Не удалось создать копию проекта «Отпуск»");
    const struct
    {
        const char *failing;
        QString largeThumbnail; // past the limit; the others are small
        qint64 projectBytes;    // the project file's size; 0: small
        QString message;
    } cases[] = {
        {"the first thumbnail", "1.jpg", 0, copyFailed + ": файл превысил допустимый размер."},
        {"the last thumbnail", "3.jpg", 0, copyFailed + ": файл превысил допустимый размер."},
        {"the project file", QString(), limit + 1, copyFailed + ": файл превысил допустимый размер."},
        // Copied whole at the limit, it grows past it with the copy's title.
        {"the copy's identity", QString(), limit, copyFailed + ": файл превысил допустимый размер."},
    };
    const QString root = DocumentsStorage::storageRoot();
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        ASSERT_TRUE(removeDirectory(root));
        ASSERT_TRUE(ensureDir(root));
        QJsonObject project = metaProject(uuidOf(++n), "Отпуск");
        if (c.projectBytes > 0) {
            project["Padding"] = "";
            const qint64 bare = toBytes(project).size();
            project["Padding"] = QString(int(c.projectBytes - bare), QLatin1Char('p'));
            ASSERT_EQ(toBytes(project).size(), c.projectBytes);
        }
        const QString source = writeProjectFolder("documents_v4", uuidOf(n), project);
        ASSERT_TRUE(ensureDir(source + "/imagecache"));
        for (const QString &thumbnail : {QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg")}) {
            const QByteArray bytes(thumbnail == c.largeThumbnail ? int(limit + 1) : 1000, thumbnail.at(0).toLatin1());
            ASSERT_TRUE(writeBytes(source + "/imagecache/" + thumbnail, bytes));
        }
        DocumentsStorage projects;
        projects.reload();
        ASSERT_EQ(projects.documents().size(), 1);
        Document *original = projects.documents().first();
        const QStringList before = entriesOf(root);

        MessageBoxCatcher boxes;
        {
            kvtest::FileSizeLimit full(limit);
            ASSERT_TRUE(full.isSet());
            EXPECT_EQ(copyOf(projects, original), nullptr);
        }
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(projects.documents(), DocumentsList{original});
        EXPECT_EQ(entriesOf(root), before);
        DocumentsStorage next;
        next.reload();
        EXPECT_EQ(titlesOf(next.documents()), QStringList{"Отпуск"});

        // Without the limit: every file of the original in the copy, and the copy listed at the next start.
        boxes.clear();
        Document *copy = copyOf(projects, original);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("; ").toStdString();
        EXPECT_EQ(entriesOf(root), (QStringList{uuidOf(n), copy->uuid()}));
        QMap<QString, QByteArray> copied = filesBelow(root + "/" + copy->uuid());
        QMap<QString, QByteArray> originals = filesBelow(source);
        EXPECT_EQ(readObject(root + "/" + copy->uuid() + "/document.json")["Meta"].toObject()["Uuid"], copy->uuid());
        copied.remove("document.json");
        originals.remove("document.json");
        EXPECT_EQ(copied, originals);
        DocumentsStorage afterCopy;
        afterCopy.reload();
        QStringList listed = titlesOf(afterCopy.documents());
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"Отпуск", "Отпуск – Копия"}));
    }
}

// A copy or an import is written under a hidden name and renamed to its own once whole. Killed at any
// moment before that, it leaves the hidden folder as it was: empty, with some thumbnails, with the
// original's project file copied but not yet given its own identity, or whole. None of these is ever
// listed (the third would pass for the original), and the next scan deletes them all.
TEST_F(DocumentsStorageTest, WhatACopyOrAnImportCutShortLeftIsNeverListedAndGoesAtTheNextScan)
{
    const QString root = DocumentsStorage::storageRoot();
    const QString original = writeProjectFolder("documents_v4", uuidOf(1), metaProject(uuidOf(1), "Отпуск"));
    ASSERT_TRUE(ensureDir(original + "/imagecache"));
    ASSERT_TRUE(writeBytes(original + "/imagecache/1.jpg", "a thumbnail"));
    const struct
    {
        QString uuid;
        QJsonObject project; // empty: no project file yet
        bool thumbnail;
    } leftovers[] = {
        {uuidOf(2), QJsonObject(), false},
        {uuidOf(3), QJsonObject(), true},
        {uuidOf(4), metaProject(uuidOf(1), "Отпуск"), true},
        {uuidOf(5), metaProject(uuidOf(5), "Отпуск – Копия"), true},
    };
    for (const auto &leftover : leftovers) {
        const QString folder = root + "/.writing-" + leftover.uuid;
        ASSERT_TRUE(ensureDir(folder + "/imagecache"));
        if (leftover.thumbnail) {
            ASSERT_TRUE(writeBytes(folder + "/imagecache/1.jpg", "a thumbnail"));
        }
        if (!leftover.project.isEmpty()) {
            ASSERT_TRUE(writeBytes(folder + "/document.json", toBytes(leftover.project)));
        }
    }

    storage->reload();

    ASSERT_EQ(titlesOf(storage->documents()), QStringList{"Отпуск"});
    EXPECT_EQ(storage->documentFolder(storage->documents().first()), original);
    EXPECT_EQ(entriesOf(root), QStringList{uuidOf(1)});
}

TEST_F(DocumentsStorageTest, FailedSaveLeavesTheProjectDirty)
{
    Document *document = storage->createDocument();
    ASSERT_TRUE(document);
    document->setAspectRatio(4.0 / 3.0); // one undoable edit
    ASSERT_FALSE(document->undoStack()->isClean());

    // Something that is not a folder stands where the project folder must be.
    const QString folder = DocumentsStorage::storageRoot() + "/" + document->uuid();
    ASSERT_TRUE(removeDirectory(folder));
    ASSERT_TRUE(writeBytes(folder, "in the way"));
    EXPECT_FALSE(storage->saveDocument(document));
    EXPECT_FALSE(document->undoStack()->isClean());

    QFile::remove(folder);
    EXPECT_TRUE(storage->saveDocument(document));
    EXPECT_TRUE(document->undoStack()->isClean());
    EXPECT_DOUBLE_EQ(readObject(folder + "/document.json")["Meta"].toObject()["AspectRatioV2"].toDouble(), 4.0 / 3.0);
}

// A save that fails is never silent: switching away from a project that cannot be written, and
// duplicating the current project while it cannot be written (the copy would be of an older file),
// each tell the user which project and why. The duplicate is not made.
TEST_F(DocumentsStorageTest, SaveFailuresReachTheUser)
{
    MessageBoxCatcher boxes;
    const QJsonObject fixture = readObject(fixturePath("current-layout.json"));
    const QString uuid = fixture["Meta"].toObject()["Uuid"].toString();
    const QString walkFolder = writeProjectFolder("documents_v4", uuid, fixture);
    storage->reload();
    Document *walk = byUuid(storage->documents(), uuid);
    Document *fresh = storage->createDocument();
    ASSERT_EQ(Application::instance()->currentDocument(), fresh);
    ASSERT_TRUE(boxes.texts().isEmpty());
    fresh->setAspectRatio(1.0);

    // Something that is not a folder stands where the new project's folder must be.
    const QString freshFolder = DocumentsStorage::storageRoot() + "/" + fresh->uuid();
    ASSERT_TRUE(removeDirectory(freshFolder));
    ASSERT_TRUE(writeBytes(freshFolder, "in the way"));
    Application::instance()->setCurrentDocument(walk);
    ASSERT_EQ(Application::instance()->currentDocument(), walk);
    EXPECT_EQ(boxes.texts(),
              QStringList{QString("Не удалось сохранить проект «%1»: не удалось создать папку проекта «%2».")
                              .arg(fresh->title(), freshFolder)});
    EXPECT_FALSE(fresh->undoStack()->isClean());

    // The open project's file replaced by a folder: its save, and so its duplicate, cannot be made.
    boxes.clear();
    walk->setTitle("Прогулка");
    ASSERT_TRUE(QFile::remove(walkFolder + "/document.json"));
    ASSERT_TRUE(QDir().mkpath(walkFolder + "/document.json"));
    const int listed = storage->documents().size();
    EXPECT_EQ(copyOf(*storage, walk), nullptr);
    EXPECT_EQ(storage->documents().size(), listed);
    EXPECT_EQ(boxes.texts(), QStringList{"Не удалось сохранить проект «Прогулка»: на этом месте находится папка."});
    EXPECT_EQ(QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{uuid});
}

TEST_F(DocumentsStorageTest, ProjectFileThatIsAPipeIsUnreadableAndNeverBlocks)
{
    const QString folder = writeProjectFolder("documents_v4", uuidOf(1), metaProject(uuidOf(1), "piped"));
    storage->reload();
    Document *document = storage->documents().first();
    const QString file = folder + "/document.json";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    const PipeReleaser releaser(file);

    EXPECT_FALSE(storage->loadDocument(document));
    document->setTitle("renamed");
    storage->saveDocumentMeta(document);
    EXPECT_FALSE(storage->saveDocument(document));
    DocumentsStorage next;
    next.reload();
    EXPECT_TRUE(next.documents().isEmpty());

    EXPECT_FALSE(releaser.hadToRelease());
    EXPECT_TRUE(isPipe(file));
}

// Projects are made only by the editor inside its data folder: a link found there (from a copied
// or unpacked folder) is never followed by a save, a cache or a duplicate.
TEST_F(DocumentsStorageTest, LinksNeverCarryWritesOutOfTheProjectFolder)
{
    QTemporaryDir outside;
    const QByteArray usersFile = toBytes(metaProject(uuidOf(1), "the user's own"));
    ASSERT_TRUE(writeBytes(outside.filePath("document.json"), usersFile));
    ASSERT_TRUE(writeBytes(outside.filePath("private.txt"), "keep me"));
    const QStringList outsideEntries = QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // A project folder that is a link, and a project file that is a link, are not listed.
    ASSERT_TRUE(QFile::link(outside.path(), DocumentsStorage::storageRoot() + "/" + uuidOf(1)));
    const QString own = writeProjectFolder("documents_v4", uuidOf(2), metaProject(uuidOf(2), "own"));
    ASSERT_TRUE(QFile::remove(own + "/document.json"));
    ASSERT_TRUE(QFile::link(outside.filePath("document.json"), own + "/document.json"));
    // The same two projects listed from real folders of an older root.
    const QString listedOne = writeProjectFolder("documents_v3", "one", metaProject(uuidOf(1), "one"));
    writeProjectFolder("documents_v3", "two", metaProject(uuidOf(2), "two"));
    storage->reload();
    ASSERT_EQ(storage->documents().size(), 2);
    Document *one = byUuid(storage->documents(), uuidOf(1));
    Document *two = byUuid(storage->documents(), uuidOf(2));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(QStringList({one->title(), two->title()}), QStringList({"one", "two"}));

    // Saves whose targets are links fail and write nothing.
    for (Document *document : {one, two}) {
        ASSERT_TRUE(storage->loadDocument(document));
        document->setTitle("renamed");
        storage->saveDocumentMeta(document);
        EXPECT_FALSE(storage->saveDocument(document));
    }

    // The folder a listed project was read from turns into a link: no cache, no copy through it.
    ASSERT_TRUE(removeDirectory(listedOne));
    ASSERT_TRUE(QFile::link(outside.path(), listedOne));
    EXPECT_TRUE(storage->imageCacheDir(one).isEmpty());
    const int listed = storage->documents().size();
    MessageBoxCatcher boxes;
    EXPECT_EQ(copyOf(*storage, one), nullptr);
    EXPECT_EQ(storage->documents().size(), listed);
    EXPECT_EQ(boxes.texts(), QStringList{"Не удалось создать копию проекта «renamed»."});

    EXPECT_EQ(readBytes(outside.filePath("document.json")), usersFile);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideEntries);
    const QStringList currentRoot = QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(currentRoot, QStringList({uuidOf(1), uuidOf(2)})); // the two links' places, nothing copied
}

TEST_F(DocumentsStorageTest, SavingAProjectFromAnOlderRootKeepsItsContent)
{
    const QJsonObject legacy = readObject(fixturePath("current-layout.json"));
    const QString uuid = legacy["Meta"].toObject()["Uuid"].toString();
    writeProjectFolder("documents_v2", "old", legacy);
    storage->reload();
    Document *document = storage->documents().first();
    ASSERT_FALSE(document->libraryLoaded());

    // A rename of the listed (Meta only) project, then a full save of it.
    document->setTitle("Переименован");
    storage->saveDocumentMeta(document);
    const QString file = DocumentsStorage::storageRoot() + "/" + uuid + "/document.json";
    QJsonObject written = readObject(file);
    EXPECT_EQ(written["Meta"].toObject()["Title"].toString(), "Переименован");
    EXPECT_EQ(written["Library"], legacy["Library"]);
    EXPECT_EQ(written["Timeline"], legacy["Timeline"]);

    EXPECT_TRUE(storage->saveDocument(document));
    written = readObject(file);
    EXPECT_EQ(written["Library"], legacy["Library"]);
    EXPECT_EQ(written["Timeline"], legacy["Timeline"]);

    // The next start lists the current root's copy.
    DocumentsStorage next;
    next.reload();
    ASSERT_EQ(next.documents().size(), 1);
    EXPECT_EQ(next.documents().first()->storagePath(), file);
}

TEST_F(DocumentsStorageTest, CacheFolders)
{
    writeProjectFolder("documents_v3", "listed", metaProject(uuidOf(1), "old"));
    storage->reload();
    Document *document = storage->documents().first();
    const QString folder = dataFolder("documents_v3") + "/listed";
    EXPECT_EQ(storage->documentFolder(document), folder);
    EXPECT_EQ(storage->documentFilePath(document), folder + "/document.json");
    EXPECT_EQ(storage->imageCacheDir(document), folder + "/imagecache");
    EXPECT_TRUE(QFileInfo(folder + "/imagecache").isDir());
    const QString preview = dataFolder("previewcache") + "/" + uuidOf(1);
    EXPECT_EQ(storage->previewCachePath(document), preview);
    EXPECT_FALSE(QFileInfo::exists(preview));
    EXPECT_EQ(storage->previewCacheDir(document), preview);
    EXPECT_TRUE(QFileInfo(preview).isDir());

    // A project never saved lives under the current root by its uuid.
    Document fresh(DocType::Pro, 1.0);
    EXPECT_EQ(storage->documentFilePath(&fresh),
              DocumentsStorage::storageRoot() + "/" + fresh.uuid() + "/document.json");
    for (const QString &path : {storage->documentFolder(nullptr), storage->documentFilePath(nullptr),
                                storage->previewCachePath(nullptr), storage->imageCacheDir(nullptr)})
        EXPECT_TRUE(path.isEmpty());
}

TEST_F(DocumentsStorageTest, SwitchingProjectsLoadsOnAWorkerAndSavesThePreviousOne)
{
    const QJsonObject fixture = readObject(fixturePath("current-layout.json"));
    const QString uuid = fixture["Meta"].toObject()["Uuid"].toString();
    writeProjectFolder("documents_v4", uuid, fixture);
    const QString brokenFolder = writeProjectFolder("documents_v4", uuidOf(7), metaProject(uuidOf(7), "broken"));
    storage->reload();
    Document *walk = byUuid(storage->documents(), uuid);
    Document *broken = byUuid(storage->documents(), uuidOf(7));
    Document *fresh = storage->createDocument();
    ASSERT_EQ(Application::instance()->currentDocument(), fresh);
    fresh->setAspectRatio(1.0);

    QSignalSpy current(Application::instance(), &Application::currentDocumentChanged);
    QSignalSpy path(Application::instance(), &Application::currentDocumentPathChanged);
    Application::instance()->setCurrentDocument(walk);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).value<Document *>(), walk);
    EXPECT_EQ(path.at(0).at(0).toString(), storage->documentFilePath(walk));
    EXPECT_TRUE(walk->timelineLoaded());
    EXPECT_EQ(walk->clips().size(),
              fixture["Timeline"].toObject()["Tracks"].toArray().at(0).toObject()["Clips"].toArray().size() +
                  fixture["Timeline"].toObject()["Tracks"].toArray().at(1).toObject()["Clips"].toArray().size());
    EXPECT_EQ(settings->lastOpenedDocUuid(), uuid);
    // The previous project was written as it was left.
    EXPECT_TRUE(fresh->undoStack()->isClean());
    EXPECT_DOUBLE_EQ(readObject(storage->documentFilePath(fresh))["Meta"].toObject()["AspectRatioV2"].toDouble(), 1.0);

    // Making the current project current again does nothing.
    Application::instance()->setCurrentDocument(walk);
    EXPECT_EQ(current.count(), 1);

    // A project that cannot be read stays closed, the current one stays, and the user is told why.
    ASSERT_TRUE(writeBytes(brokenFolder + "/document.json", "{ broken"));
    MessageBoxCatcher user;
    Application::instance()->setCurrentDocument(broken);
    ASSERT_EQ(user.texts().size(), 1);
    EXPECT_TRUE(user.texts().first().contains("Не удалось открыть проект")) << user.texts().first().toStdString();
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(Application::instance()->currentDocument(), walk);
    EXPECT_FALSE(broken->timelineLoaded());
    EXPECT_FALSE(broken->libraryLoaded());
}

TEST_F(DocumentsStorageTest, ScenesLostForMissingMediaAreReportedOncePerProject)
{
    QJsonObject top = readObject(fixturePath("current-layout.json"));
    QJsonObject library = top["Library"].toObject();
    library["Clips"] = QJsonArray(); // the media item every video clip shows is gone
    top["Library"] = library;
    const QString uuid = top["Meta"].toObject()["Uuid"].toString();
    writeProjectFolder("documents_v4", uuid, top);
    writeProjectFolder("documents_v4", uuidOf(1), metaProject(uuidOf(1), "other"));
    storage->reload();
    Document *lossy = byUuid(storage->documents(), uuid);
    Document *other = byUuid(storage->documents(), uuidOf(1));

    MessageBoxCatcher user;
    Application::instance()->setCurrentDocument(lossy);
    ASSERT_EQ(Application::instance()->currentDocument(), lossy);
    ASSERT_EQ(user.texts().size(), 1);
    EXPECT_TRUE(user.texts().first().contains("Прогулка")) << user.texts().first().toStdString();
    EXPECT_TRUE(user.texts().first().contains("(2)")) << user.texts().first().toStdString();

    Application::instance()->setCurrentDocument(other);
    Application::instance()->setCurrentDocument(lossy);
    EXPECT_EQ(Application::instance()->currentDocument(), lossy);
    EXPECT_EQ(user.texts().size(), 1);
}
