// The user's files against the faults a user meets while projects go to and from packages and while
// the editor tidies its caches: a disk that fills (a small tmpfs where the process may mount one, and
// a file-size limit, RLIMIT_FSIZE, everywhere: a write past it fails with EFBIG as one past a full
// disk fails with ENOSPC), a media file that changes while it is packed, a cancel, packages that are
// refused, a preview cache that holds links, packages that list an entry several times or carry a
// name too long for the numbered copy, and project files that cannot be read. After each, every file
// of the user's is byte for byte what it was, and the user reads what failed and why.
//
// The faults of editing itself (the editor ended by SIGTERM or SIGHUP while a project is open) have
// their own cases beside the autosave's, which run the editor as a child process.

#include "app/application.h"
#include "app/previewcachecleanup.h"
#include "document/settingsprovider.h"
#include "foundation/fileutils.h"
#include "storage/documentsstorage.h"
#include "storage/projectexportjob.h"
#include "storage/projectpackage.h"
#include "tests/app/cancelpassedonwatch.h"
#include "tests/app/progresswindowwatch.h"
#include "tests/storage/projectfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/poolgate.h"
#include "tests/support/syntheticproject.h"
#include "tests/support/userclick.h"
#include "uilib/capplicaiton.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/progressdialog.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/time.h>
#include <unistd.h>

using namespace kvtest;

namespace {

// A file's content by its hash. A large file (the sparse stores of gigabytes) by its size, its time
// and the hash of its first mebibyte: reading it whole three times a case would take longer than the
// case, and the faults here never write into the middle of a file.
QByteArray contentKey(const QString &path, const QFileInfo &info)
{
    const qint64 largeBytes = qint64(16) << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    if (info.size() <= largeBytes)
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
    return QByteArray::number(info.size()) + " " + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + " " +
           QCryptographicHash::hash(file.read(1 << 20), QCryptographicHash::Md5).toHex();
}

// Every entry under a folder, links included and never followed: a file by its content, a link by
// its target, a folder as such. Two equal snapshots mean nothing in it changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(folder).relativeFilePath(path);
        if (info.isSymLink())
            entries.insert(name, "link to " + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(name, "folder");
        else
            entries.insert(name, contentKey(path, info));
    }
    return entries;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString exportFailed(const QString &reason)
{
    return QStringLiteral("Не удалось экспортировать файл проекта: %1.").arg(reason);
}

// A tmpfs of the given size mounted on a folder for as long as it lives, where the process may mount
// one (CI runs as root); detached on the way out, also while files in it are open.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes)
        : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

class UserFileFaults : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        const QString d = s_media->path() + "/";
        // A picture of a few kilobytes and a sound of about a megabyte and a half.
        s_made = runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90", "-frames:v", "1", d + "photo.png"}) &&
                 runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=8", "-ac", "2", "-c:a", "pcm_s16le",
                            d + "long.wav"});
    }
    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_made) << "the ffmpeg program could not make the test files";
        fillPresetLibraries();
        for (const char *name : {"documents_v4", "documents_v3", "documents_v2", "documents", "previewcache"})
            ASSERT_TRUE(removeDirectory(CApplicaiton::dataFolderPath(name)));
        settings = std::make_unique<SettingsProvider>(work.filePath("settings.ini"), QSettings::IniFormat);
        Application::instance()->setSettings(settings.get());
        storage = std::make_unique<DocumentsStorage>();
        ASSERT_TRUE(ensureDir(DocumentsStorage::storageRoot()));
        ASSERT_TRUE(ensureDir(home()));
    }

    void TearDown() override
    {
        storage.reset();
        Application::instance()->setSettings(nullptr);
    }

    static QString media(const QString &name) { return s_media->path() + "/" + name; }
    // The user's own folder, where packages go and media come.
    QString home() const { return work.filePath("home"); }

    // The current project with the photo on its timeline.
    Document *makeAlbum()
    {
        Document *album = storage->createDocument();
        album->setTitle("Альбом");
        album->libraryModel()->addFiles({media("photo.png")});
        const QString photo = uuidOfFile(album, "photo.png");
        EXPECT_FALSE(photo.isEmpty());
        EXPECT_FALSE(
            album->createClip(Enums::PhotoClip, album->mainVideoTrack(true), photo, Time(), Time::fromMsecs(1000))
                .isEmpty());
        EXPECT_TRUE(storage->saveDocument(album));
        return album;
    }

    // Adds the long sound to the project's timeline, so that its next package is larger.
    void addSound(Document *album)
    {
        album->libraryModel()->addFiles({media("long.wav")});
        const QString sound = uuidOfFile(album, "long.wav");
        ASSERT_FALSE(sound.isEmpty());
        ASSERT_FALSE(
            album->createClip(Enums::AudioClip, album->mainAudioTrack(true), sound, Time(), Time::fromMsecs(1000))
                .isEmpty());
        ASSERT_TRUE(storage->saveDocument(album));
    }

    static QString uuidOfFile(Document *document, const QString &name)
    {
        MediaLibraryModel *library = document->libraryModel();
        for (int row = 0; row < library->rowCount(); ++row) {
            const MediaLibraryItem item = library->item(library->index(row, 0));
            if (item.file.fileName() == name)
                return item.uuid;
        }
        return QString();
    }

    // Exports the project into folder/name and checks that it went.
    QString exportOnce(Document *album, const QString &folder, const QString &name = "album.zep")
    {
        const QString path = folder + "/" + name;
        user.clear();
        EXPECT_FALSE(storage->exportDocument(album, path, DocumentsStorage::ExportTimelineFiles).failed());
        EXPECT_EQ(user.texts(), QStringList{"Ваш проект был успешно экспортирован!"});
        user.clear();
        return path;
    }

    QTemporaryDir work;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<DocumentsStorage> storage;
    MessageBoxCatcher user;
    static inline QTemporaryDir *s_media = nullptr;
    static inline bool s_made = false;
};

} // namespace

// A re-export that meets a full disk leaves the earlier package as it was, and says that the disk is
// full; nothing of the attempt is left beside it.
TEST_F(UserFileFaults, AReExportOntoAFullTmpfsKeepsTheEarlierPackage)
{
    const QString disk = work.filePath("disk");
    ASSERT_TRUE(ensureDir(disk));
    // Room for the package of the photo, not for the one with the sound.
    SmallDisk small(disk, 512 * 1024);
    if (!small.mounted()) {
        ASSERT_NE(::geteuid(), 0u) << "root could not mount a tmpfs: " << std::strerror(small.error());
        GTEST_SKIP() << "no tmpfs without root; the file-size limit case stands in for it";
    }
    Document *album = makeAlbum();
    const QString package = exportOnce(album, disk);
    const QMap<QString, QByteArray> before = snapshot(disk);
    ASSERT_EQ(before.size(), 1);

    addSound(album);
    EXPECT_EQ(storage->exportDocument(album, package, DocumentsStorage::ExportTimelineFiles).error(), ENOSPC);
    EXPECT_EQ(user.texts(),
              QStringList{exportFailed("не удалось записать файл «" + package + "» (недостаточно места на диске)")});
    EXPECT_EQ(snapshot(disk), before);
}

TEST_F(UserFileFaults, AReExportPastTheFileSizeLimitKeepsTheEarlierPackage)
{
    Document *album = makeAlbum();
    const QString package = exportOnce(album, home());
    const QMap<QString, QByteArray> before = snapshot(home());

    addSound(album);
    StorageFailure failure;
    {
        FileSizeLimit full(QFileInfo(package).size() + 4096);
        ASSERT_TRUE(full.isSet());
        failure = storage->exportDocument(album, package, DocumentsStorage::ExportTimelineFiles);
    }
    EXPECT_EQ(failure.step(), StorageFailure::WritePackage);
    EXPECT_EQ(user.texts(), QStringList{exportFailed("не удалось записать файл «" + package +
                                                     "» (файл превысил допустимый размер)")});
    EXPECT_EQ(snapshot(home()), before);
    EXPECT_FALSE(Application::instance()->isAutosaveSuspended());

    // With room again, the same export replaces the package whole.
    user.clear();
    EXPECT_FALSE(storage->exportDocument(album, package, DocumentsStorage::ExportTimelineFiles).failed());
    EXPECT_GT(QFileInfo(package).size(), QFileInfo(media("long.wav")).size());
    EXPECT_EQ(namesIn(home()), QStringList{"album.zep"});
}

// A media file that grows while it is packed (files under /proc report 0 bytes, then deliver some)
// fails the package, which then never takes the name of the earlier one.
TEST_F(UserFileFaults, AMediaFileThatChangesWhilePackedKeepsTheEarlierPackage)
{
    Document *album = makeAlbum();
    const QString package = exportOnce(album, home());
    const QMap<QString, QByteArray> before = snapshot(home());

    ProjectExportJob job(std::make_shared<ProjectPackage>(), package, storage->documentFilePath(album),
                         {{"{00000000-0000-4000-8000-000000000001}", "/proc/self/status"}});
    const StorageFailure failure = job.run();
    EXPECT_EQ(failure.step(), StorageFailure::MediaChanged);
    EXPECT_EQ(failure.text(), "файл «/proc/self/status» изменился во время экспорта");
    EXPECT_EQ(snapshot(home()), before);
}

// The user cancels a re-export: the earlier package stays, and no message follows the cancel.
TEST_F(UserFileFaults, ACancelledReExportKeepsTheEarlierPackage)
{
    Document *album = makeAlbum();
    const QString package = exportOnce(album, home());
    addSound(album);
    const QMap<QString, QByteArray> before = snapshot(home());

    // The job waits in the pool's queue until the window is up and the cancel has reached the package.
    auto gate = std::make_unique<kvtest::PoolGate>(QThreadPool::globalInstance());
    ASSERT_TRUE(gate->isHolding());
    ProgressDialog *window = ProgressDialog::instance();
    // Pressed once the window is on the screen, as a user would.
    apptest::ProgressWindowWatch shown(
        [window] { QTimer::singleShot(0, window, [window] { kvtest::userClick(window->cancelButton()); }); });
    apptest::CancelPassedOnWatch passedOn([&gate] { gate->release(); });
    window->installEventFilter(&shown);
    const StorageFailure failure = storage->exportDocument(album, package, DocumentsStorage::ExportTimelineFiles);
    window->removeEventFilter(&shown);
    gate.reset();

    ASSERT_GE(shown.shownAt, 0);
    EXPECT_TRUE(failure.isCancelled());
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("; ").toStdString();
    EXPECT_EQ(snapshot(home()), before);
    EXPECT_FALSE(Application::instance()->isAutosaveSuspended());
}

// Refused packages imported into an empty folder the user chose, and into an empty Desktop (the
// default target): each folder stays, empty, and the user reads why the package was refused.
TEST_F(UserFileFaults, RefusedImportsKeepTheEmptyFoldersTheUserChose)
{
    Document *album = makeAlbum();
    const QString good = exportOnce(album, home());
    const QByteArray bytes = readBytes(good);
    // Cut inside the photo, the package's last entry.
    ASSERT_GT(bytes.size(), QFileInfo(media("photo.png")).size() + 100);
    const QString cut = home() + "/cut.zep";
    const QString garbage = home() + "/garbage.zep";
    ASSERT_TRUE(writeBytes(cut, bytes.left(bytes.size() - 10)));
    ASSERT_TRUE(writeBytes(garbage, "not a package at all"));
    const QString missing = home() + "/missing.zep";
    const QString chosen = home() + "/Импорт";
    const QString desktop = home() + "/Desktop";
    ASSERT_TRUE(ensureDir(chosen));
    ASSERT_TRUE(ensureDir(desktop));
    const QMap<QString, QByteArray> before = snapshot(home());
    const int listed = storage->documents().size();

    const struct
    {
        QString package;
        QString message;
    } cases[] = {
        {cut, "Не удалось загрузить проект: файл «" + cut + "» повреждён (часть его данных обрезана или испорчена)."},
        {garbage, "Не удалось загрузить проект: неверный формат файла или он повреждён."},
        {missing,
         "Не удалось загрузить проект: не удалось открыть файл «" + missing + "» (папка или файл не найдены)."},
    };
    for (const QString &folder : {chosen, desktop}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(QString(folder + " <- " + c.package).toStdString());
            user.clear();
            EXPECT_EQ(storage->importDocument(c.package, folder), nullptr);
            EXPECT_EQ(user.texts(), QStringList{c.message}) << user.texts().join("; ").toStdString();
            EXPECT_EQ(snapshot(home()), before);
            EXPECT_EQ(storage->documents().size(), listed);
        }
    }
}

// A link in the preview caches' folder, standing for a project's cache, and a link inside a real
// cache, each leading to the user's own reverse-video stores: the daily trim neither follows them nor
// counts what they point at; it trims the real caches only.
TEST_F(UserFileFaults, ThePreviewCacheTrimNeverFollowsALink)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    const QDateTime old = now.addDays(-30);
    const QString caches = CApplicaiton::dataFolderPath("previewcache");
    ASSERT_TRUE(ensureDir(caches));
    const QString mine = home() + "/Мои обратные видео";
    ASSERT_TRUE(ensureDir(mine));
    // The user's stores: larger than the limit, so that counting them would make the trim run.
    const qint64 GiB = qint64(1) << 30;
    for (const QString &name : {"a.rev", "b.rev"}) {
        QFile store(mine + "/" + name);
        ASSERT_TRUE(store.open(QIODevice::WriteOnly) && store.resize(2 * GiB) && store.write("мой", 6) == 6);
    }
    const QString linkedUuid = "{00000000-0000-4000-8000-00000000000a}";
    const QString realUuid = "{00000000-0000-4000-8000-00000000000b}";
    ASSERT_TRUE(QFile::link(mine, caches + "/" + linkedUuid));
    const QString realCache = caches + "/" + realUuid;
    ASSERT_TRUE(ensureDir(realCache));
    ASSERT_TRUE(QFile::link(mine + "/a.rev", realCache + "/link.rev"));
    const QMap<QString, QByteArray> before = snapshot(home());

    // Only links: nothing of ours to count, nothing to trim.
    const QList<PreviewCacheCleanup::Project> projects{{linkedUuid, old, caches + "/" + linkedUuid},
                                                       {realUuid, old, realCache}};
    EXPECT_EQ(PreviewCacheCleanup(projects, [] { return QString(); }).run(now), 0);
    EXPECT_EQ(snapshot(home()), before);
    EXPECT_TRUE(QFileInfo(realCache + "/link.rev").isSymLink());

    // With real stores past the limit the trim runs, and still only they go.
    {
        QFile store(realCache + "/{clip}.rev");
        ASSERT_TRUE(store.open(QIODevice::WriteOnly) && store.resize(3 * GiB));
    }
    EXPECT_EQ(PreviewCacheCleanup(projects, [] { return QString(); }).run(now), 0);
    EXPECT_FALSE(QFileInfo::exists(realCache + "/{clip}.rev"));
    EXPECT_TRUE(QFileInfo(realCache + "/link.rev").isSymLink());
    EXPECT_EQ(snapshot(home()), before);
}

// A package that lists one item's file three times, and an item whose file name takes 250 bytes and
// more (125 Cyrillic letters, legal on Linux): the import copies each file once, under a numbered name
// that fits the file system's limit with its suffix kept; the user's own file of the first number stays.
TEST_F(UserFileFaults, RepeatedEntriesAndLongNamesImportOnce)
{
    const QString same = "{a0000000-0000-4000-8000-000000000001}";
    const QString longNamed = "{a0000000-0000-4000-8000-000000000002}";
    const QString longName = QString(125, QChar(0x0444)) + QStringLiteral("ёж.png"); // ф... : 254 bytes and more
    ASSERT_GT(longName.toUtf8().size(), 250);
    const auto item = [](const QString &uuid, const QString &path) {
        return QJsonObject{{"Type", "PhotoClip"},
                           {"Uuid", uuid},
                           {"Folders", QString(MediaItemsUuids::UsersFolder)},
                           {"FilePath", path}};
    };
    const QJsonObject top{
        {"Meta",
         QJsonObject{{"DocType", "Simple"}, {"Uuid", "{b0000000-0000-4000-8000-000000000001}"}, {"Title", "Повторы"}}},
        {"Library", QJsonObject{{"Clips", QJsonArray{item(same, "/elsewhere/same.png"),
                                                     item(longNamed, "/elsewhere/" + longName)}}}}};
    const QString project = work.filePath("document.json");
    ASSERT_TRUE(writeBytes(project, toBytes(top)));
    const QString package = home() + "/repeats.zep";
    {
        ProjectPackage writer;
        ASSERT_TRUE(writer.open(package, ProjectPackage::WriteMode));
        ASSERT_TRUE(writer.addFile(project, "document.json"));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.addFile(media("photo.png"), same));
        ASSERT_TRUE(writer.addFile(media("photo.png"), longNamed));
        ASSERT_TRUE(writer.close());
    }
    const QString folder = home() + "/media";
    ASSERT_TRUE(ensureDir(folder));
    ASSERT_TRUE(writeBytes(folder + "/00001 same.png", "the user's own picture"));
    const QMap<QString, QByteArray> before = snapshot(home());

    Document *imported = storage->importDocument(package, folder);
    ASSERT_TRUE(imported) << user.texts().join("; ").toStdString();
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("; ").toStdString();
    const QStringList files = namesIn(folder);
    ASSERT_EQ(files.size(), 3) << files.join(" | ").toStdString();
    EXPECT_EQ(files.at(0), "00001 same.png");
    EXPECT_EQ(files.at(1), "00002 same.png");
    const QString shortened = files.at(2);
    EXPECT_TRUE(shortened.startsWith("00003 " + QString(60, QChar(0x0444)))) << shortened.toStdString();
    EXPECT_TRUE(shortened.endsWith(".png"));
    EXPECT_LE(shortened.toUtf8().size(), 255);
    EXPECT_GT(shortened.toUtf8().size(), 250);
    EXPECT_EQ(readBytes(folder + "/" + files.at(1)), readBytes(media("photo.png")));
    EXPECT_EQ(readBytes(folder + "/" + shortened), readBytes(media("photo.png")));
    // Nothing the user had changed.
    QMap<QString, QByteArray> after = snapshot(home());
    after.remove("media/00002 same.png");
    after.remove("media/" + shortened);
    EXPECT_EQ(after, before);

    ASSERT_TRUE(storage->loadDocument(imported));
    EXPECT_EQ(imported->libraryModel()->itemByUuid(same).file.absoluteFilePath(), folder + "/00002 same.png");
    EXPECT_EQ(imported->libraryModel()->itemByUuid(longNamed).file.absoluteFilePath(), folder + "/" + shortened);
}

// Project files that cannot be read (cut short, empty, garbage, nested deeper than any reader takes):
// none is listed, the user is told once which folder holds each and why, and every folder stays as it
// was, at this start and the next.
TEST_F(UserFileFaults, UnreadableProjectsAreToldOnceAndKept)
{
    const QString root = DocumentsStorage::storageRoot();
    const QByteArray whole = SyntheticProject(3, 2).toBytes();
    QByteArray nested = "{\"Meta\": {\"DocType\": \"Simple\", \"Uuid\": \"{x}\"}, \"Library\": ";
    nested += QByteArray(2000, '[') + QByteArray(2000, ']') + "}";
    const struct
    {
        const char *uuid;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"{c0000000-0000-4000-8000-000000000001}", whole.left(whole.size() / 2), "файл обрезан"},
        {"{c0000000-0000-4000-8000-000000000002}", QByteArray(), "файл пуст"},
        {"{c0000000-0000-4000-8000-000000000003}", QByteArray("\x01\x02garbage", 9),
         "файл повреждён: в нём не текст проекта"},
        {"{c0000000-0000-4000-8000-000000000004}", nested, "слишком глубокая вложенность данных"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(ensureDir(root + "/" + c.uuid));
        ASSERT_TRUE(writeBytes(root + "/" + c.uuid + "/document.json", c.bytes));
    }
    const QMap<QString, QByteArray> before = snapshot(root);

    storage->reload();
    EXPECT_TRUE(storage->documents().isEmpty());
    storage->tellAboutUnreadableProjects();
    ASSERT_EQ(user.texts().size(), 1);
    const QString told = user.texts().first();
    EXPECT_TRUE(told.startsWith("Не удалось прочитать проекты из папок (они оставлены как есть):\n"))
        << told.toStdString();
    for (const auto &c : cases) {
        const QString line = "«" + root + "/" + c.uuid + "» (" + c.reason + ")";
        EXPECT_TRUE(told.contains(line)) << line.toStdString() << "\n" << told.toStdString();
    }

    // Told once: scanning again says nothing more.
    user.clear();
    storage->reload();
    storage->tellAboutUnreadableProjects();
    EXPECT_TRUE(user.texts().isEmpty());
    EXPECT_EQ(snapshot(root), before);

    // The next start keeps them too.
    DocumentsStorage next;
    next.reload();
    EXPECT_EQ(next.unreadableProjects().size(), 4);
    EXPECT_EQ(snapshot(root), before);
}

// A listed project whose file has since become unreadable: its open fails and says which file and
// what is wrong with it, for each reason a file can have.
TEST_F(UserFileFaults, AProjectThatCannotBeOpenedSaysWhy)
{
    const QString uuid = "{d0000000-0000-4000-8000-000000000001}";
    const QString folder = DocumentsStorage::storageRoot() + "/" + uuid;
    const QString file = folder + "/document.json";
    ASSERT_TRUE(ensureDir(folder));
    ASSERT_TRUE(writeBytes(file, SyntheticProject(3, 2).withMeta(uuid, "Путешествие", false).toBytes()));
    storage->reload();
    ASSERT_EQ(storage->documents().size(), 1);
    Document *listed = storage->documents().first();

    const QByteArray nested = "{\"Meta\": {\"DocType\": \"Simple\", \"Uuid\": \"" + uuid.toUtf8() +
                              "\"}, \"Library\": " + QByteArray(2000, '[') + QByteArray(2000, ']') + "}";
    const struct
    {
        const char *name;
        QByteArray bytes; // empty with missing: no file at all
        bool missing;
        QString reason;
    } cases[] = {
        {"missing", {}, true, "папка или файл не найдены"},
        {"empty", {}, false, "файл пуст"},
        {"cut short", "{\"Meta\": {\"DocType\": \"Simple\"", false, "файл обрезан"},
        {"garbage", "{\"Meta\": nonsense}", false, "файл повреждён: ошибка в данных на позиции 11"},
        {"nested too deep", nested, false, "слишком глубокая вложенность данных"},
        {"no project in it", "{\"Something\": 1}", false, "в файле нет описания проекта"},
        {"a project without its type", "{\"Meta\": {\"Uuid\": \"" + uuid.toUtf8() + "\"}}", false,
         "в описании проекта нет «DocType»"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (!c.missing)
            ASSERT_TRUE(writeBytes(file, c.bytes));
        StorageFailure failure;
        EXPECT_FALSE(storage->loadDocument(listed, &failure));
        storage->unloadDocument(listed);
        EXPECT_EQ(failure.step(), StorageFailure::ReadProject);
        EXPECT_EQ(failure.text(), "не удалось прочитать файл проекта «" + file + "» (" + c.reason + ")")
            << failure.text().toStdString();
        // Nothing of the file was changed or taken away.
        EXPECT_EQ(QFileInfo::exists(file), !c.missing);
        if (!c.missing)
            EXPECT_EQ(readBytes(file), c.bytes);
    }
}

// A package named like a folder that is there, and a folder that is not there: each export says so.
TEST_F(UserFileFaults, AnExportThatCannotCreateItsPackageSaysWhy)
{
    Document *album = makeAlbum();
    const QString taken = home() + "/album.zep";
    ASSERT_TRUE(ensureDir(taken));
    const QMap<QString, QByteArray> before = snapshot(home());
    EXPECT_EQ(storage->exportDocument(album, taken, DocumentsStorage::ExportTimelineFiles).step(),
              StorageFailure::CreatePackage);
    EXPECT_EQ(user.texts(),
              QStringList{exportFailed("не удалось создать файл «" + taken + "» (на этом месте находится папка)")});
    EXPECT_EQ(snapshot(home()), before);
}
