// Project packages end to end: a project made of media files the ffmpeg program generates, exported
// through the real jobs on the global thread pool, read back entry by entry, and imported into new
// projects beside the original, with the real media importer, progress window and message boxes.

#include "storage/documentsstorage.h"

#include "app/application.h"
#include "document/settingsprovider.h"
#include "foundation/fileutils.h"
#include "foundation/iprogresswindow.h"
#include "storage/documentserializer.h"
#include "storage/importjournal.h"
#include "storage/projectimportjob.h"
#include "storage/projectpackage.h"
#include "tests/app/cancelpassedonwatch.h"
#include "tests/app/progresswindowwatch.h"
#include "tests/storage/projectfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/heldimporter.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/poolgate.h"
#include "tests/support/userclick.h"
#include "uilib/capplicaiton.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/progressdialog.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>
#include <QUuid>
#include <QtEndian>

#include <atomic>
#include <functional>

using namespace kvtest;

namespace {

const QString ExportedText = QStringLiteral("Ваш проект был успешно экспортирован!");
const QString ImportFailedText = QStringLiteral("Не удалось загрузить проект: неверный формат файла или он повреждён.");

QString exportFailedText(const QString &reason)
{
    return QStringLiteral("Не удалось экспортировать файл проекта: %1.").arg(reason);
}

QString importFailedText(const QString &reason)
{
    return QStringLiteral("Не удалось загрузить проект: %1.").arg(reason);
}
const QString BuiltinFile = QStringLiteral(":/builtin/effects/#order.json");

struct Entry
{
    QString name;
    QByteArray bytes;
};

QVector<Entry> packageEntries(const QString &path)
{
    QVector<Entry> entries;
    ProjectPackage package;
    if (!package.open(path, ProjectPackage::ReadMode))
        return entries;
    do {
        entries.append({package.entryName(), package.readEntryData(static_cast<qint32>(package.entrySize()))});
    } while (package.nextEntry());
    return entries;
}

QStringList namesOf(const QVector<Entry> &entries)
{
    QStringList names;
    for (const Entry &entry : entries)
        names << entry.name;
    return names;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// What a project shows, apart from identities the import renews: its tracks and, per clip, the
// library item, the place and the length.
QStringList timelineShape(Document *document)
{
    QStringList lines;
    for (const QString &track : document->trackUuids()) {
        QStringList clips;
        for (const QString &clip : document->clipsOfTrackByPos(track)) {
            const DocClipPtr c = document->clip(clip);
            clips << QStringLiteral("%1@%2+%3")
                         .arg(c->libUuid())
                         .arg(c->property("ClipPos").value<Time>().ticks())
                         .arg(c->property("ClipDuration").value<Time>().ticks());
        }
        lines << trackTypeToString(document->trackType(track)) + ": " + clips.join(", ");
    }
    return lines;
}

class ProjectPackageJobs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        const QString d = s_media->path() + "/";
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        s_made = runFfmpeg(picture + tone +
                           QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", d + "walk.mp4"}) &&
                 runFfmpeg(tone + QStringList{"-c:a", "libmp3lame", d + "song.mp3"}) &&
                 runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", d + "photo.png"}) &&
                 runFfmpeg(picture + QStringList{"-c:v", "mpeg4", d + "unused.avi"});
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
    }

    void TearDown() override
    {
        // The shared progress window closes with the case that showed it, not a moment into the next.
        ProgressDialog::instance()->finishProgress(0);
        storage.reset();
        Application::instance()->setSettings(nullptr);
    }

    static QString media(const QString &name) { return s_media->path() + "/" + name; }

    // The current project "Поездка": a video, a song and a photo on the timeline; a second video
    // and one of the program's own resources only in its library.
    Document *makeTrip()
    {
        Document *trip = storage->createDocument();
        EXPECT_EQ(Application::instance()->currentDocument(), trip);
        trip->setTitle("Поездка");
        MediaLibraryModel *library = trip->libraryModel();
        library->addFiles({media("walk.mp4"), media("song.mp3"), media("photo.png"), media("unused.avi")});
        MediaLibraryItem builtin = newLibraryItem();
        builtin.clipType = Enums::PhotoClip;
        builtin.file = QFileInfo(BuiltinFile);
        builtin.folders = QStringList{MediaItemsUuids::UsersFolder};
        library->mergeItems({builtin});
        builtinUuid = builtin.uuid;

        const QString video = trip->mainVideoTrack(true);
        const Time second = Time::fromMsecs(1000);
        EXPECT_FALSE(trip->createClip(Enums::VideoClip, video, uuidOfFile("walk.mp4"), Time(), second).isEmpty());
        EXPECT_FALSE(trip->createClip(Enums::PhotoClip, video, uuidOfFile("photo.png"), second, second).isEmpty());
        EXPECT_FALSE(
            trip->createClip(Enums::AudioClip, trip->mainAudioTrack(true), uuidOfFile("song.mp3"), Time(), second)
                .isEmpty());
        EXPECT_TRUE(storage->saveDocument(trip));
        return trip;
    }

    QString uuidOfFile(const QString &name) const
    {
        MediaLibraryModel *library = Application::instance()->currentDocument()->libraryModel();
        for (int row = 0; row < library->rowCount(); ++row) {
            const MediaLibraryItem item = library->item(library->index(row, 0));
            if (item.file.fileName() == name)
                return item.uuid;
        }
        return QString();
    }

    // A package of twelve videos imported into a folder that holds a file of the user's; the user
    // cancels in the import's window while the fifth file is being written. Only what the import made
    // goes; the user's file stays.
    void cancelImportAtTheFifthFile()
    {
        const QString walk = media("walk.mp4");
        QJsonArray items;
        const int count = 12;
        for (int i = 0; i < count; ++i) {
            items.append(
                QJsonObject{{"Type", "VideoClip"},
                            {"Uuid", QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QChar('0'))},
                            {"Folders", QString(MediaItemsUuids::UsersFolder)},
                            {"Title", "walk.mp4"},
                            {"FilePath", "/elsewhere/walk.mp4"}});
        }
        QJsonObject top{{"Meta", QJsonObject{{"DocType", "Pro"},
                                             {"Uuid", "{b0000000-0000-4000-8000-000000000000}"},
                                             {"Title", "Прогулки"}}},
                        {"Library", QJsonObject{{"Clips", items}}}};
        const QString project = work.filePath("document.json");
        ASSERT_TRUE(writeBytes(project, toBytes(top)));
        const QString path = work.filePath("walks.zep");
        {
            ProjectPackage package;
            ASSERT_TRUE(package.open(path, ProjectPackage::WriteMode));
            ASSERT_TRUE(package.addFile(project, "document.json"));
            for (const QJsonValue &item : qAsConst(items))
                ASSERT_TRUE(package.addFile(walk, item.toObject()["Uuid"].toString()));
            ASSERT_TRUE(package.close());
        }

        const QString folder = work.filePath("target");
        ASSERT_TRUE(ensureDir(folder));
        ASSERT_TRUE(writeBytes(folder + "/mine.txt", "the user's own file"));
        // The job stops on the fifth file (under the import's hidden name), four made and a fifth begun,
        // until the wait has passed the user's cancel on: the window has all the time it needs, and the
        // cancel reaches a job with work left.
        HeldImporter importer([](const QString &path) { return path.endsWith("-00005.mp4"); });
        apptest::CancelPassedOnWatch passedOn([&importer] { importer.release(); });
        ProgressDialog *dialog = ProgressDialog::instance();
        QStringList madeWhenPressed;
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, [&] {
            // The window the import's wait started, not one of a job before that is still closing.
            if (madeWhenPressed.isEmpty() && passedOn.windowStarted() && dialog->isVisible() && importer.reached()) {
                madeWhenPressed = filesIn(folder);
                kvtest::userClick(dialog->cancelButton());
            }
        });
        canceller.start(5);
        const int listed = storage->documents().size();

        EXPECT_EQ(storage->importDocument(path, folder), nullptr);
        ASSERT_FALSE(madeWhenPressed.isEmpty()) << "the import ended before the progress window showed";
        // Until the project is listed, the files bear only the import's hidden names.
        ASSERT_EQ(madeWhenPressed.size(), 6);
        EXPECT_EQ(madeWhenPressed.last(), "mine.txt");
        const QRegularExpression hidden(
            R"(^\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}-0000([1-5])\.mp4$)");
        for (int i = 0; i < 5; ++i) {
            const QRegularExpressionMatch match = hidden.match(madeWhenPressed.at(i));
            EXPECT_TRUE(match.hasMatch()) << madeWhenPressed.at(i).toStdString();
            EXPECT_EQ(match.captured(1), QString::number(i + 1));
            EXPECT_EQ(madeWhenPressed.at(i).left(37), madeWhenPressed.first().left(37));
        }
        EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("; ").toStdString();
        EXPECT_EQ(filesIn(folder), QStringList{"mine.txt"});
        EXPECT_EQ(storage->documents().size(), listed);
        EXPECT_TRUE(QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

        // The window closes a moment later; until then it still reports the cancel to whoever asks.
        QElapsedTimer closing;
        closing.start();
        while (dialog->isVisible() && closing.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(dialog->isVisible());
    }

    QTemporaryDir work;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<DocumentsStorage> storage;
    QString builtinUuid;
    // Reads and answers every message box while the test runs.
    MessageBoxCatcher user;
    static inline QTemporaryDir *s_media = nullptr;
    static inline bool s_made = false;
};

} // namespace

TEST_F(ProjectPackageJobs, ExportAndImportInBothModes)
{
    Document *trip = makeTrip();
    const QStringList used{uuidOfFile("walk.mp4"), uuidOfFile("song.mp3"), uuidOfFile("photo.png")};
    const QString unused = uuidOfFile("unused.avi");
    for (const QString &uuid : used)
        ASSERT_TRUE(trip->libraryModel()->itemByUuid(uuid).isUsed);

    const qint64 usedBytes = QFileInfo(media("walk.mp4")).size() + QFileInfo(media("song.mp3")).size() +
                             QFileInfo(media("photo.png")).size();
    const QMap<int, qint64> sizes = storage->exportSizes(trip);
    EXPECT_GT(DocumentsStorage::bytesAvailable(work.filePath("whole.zep")), 0);

    user.clear();
    const QString whole = work.filePath("whole.zep");
    const QString timeline = work.filePath("timeline.zep");
    EXPECT_FALSE(storage->exportDocument(trip, whole, DocumentsStorage::ExportWholeLibrary).failed());
    EXPECT_FALSE(storage->exportDocument(trip, timeline, DocumentsStorage::ExportTimelineFiles).failed());
    EXPECT_EQ(user.texts(), (QStringList{ExportedText, ExportedText}));
    EXPECT_FALSE(Application::instance()->isAutosaveSuspended());
    // The free-space check weighs the packages as they land on the disk: the media, the project file
    // and the headers, to the byte.
    EXPECT_EQ(sizes, (QMap<int, qint64>{{0, QFileInfo(whole).size()}, {1, QFileInfo(timeline).size()}}));
    EXPECT_GT(sizes.value(1), usedBytes);

    // The project file first, then the media in library order, never the program's own resources.
    const QVector<Entry> wholeEntries = packageEntries(whole);
    EXPECT_EQ(namesOf(wholeEntries), (QStringList{"document.json"} + used.mid(0, 3) + QStringList{unused}));
    EXPECT_EQ(wholeEntries.value(0).bytes, readBytes(storage->documentFilePath(trip)));
    EXPECT_EQ(wholeEntries.value(1).bytes, readBytes(media("walk.mp4")));
    EXPECT_EQ(wholeEntries.value(4).bytes, readBytes(media("unused.avi")));
    EXPECT_EQ(namesOf(packageEntries(timeline)), QStringList{"document.json"} + used);

    const QString library = trip->libraryModel()->itemByUuid(used.first()).file.absoluteFilePath();
    const QStringList shape = timelineShape(trip);
    const struct
    {
        QString package;
        QString title;
        QStringList files;
    } cases[] = {
        {whole, "Поездка (1)", {"00001 walk.mp4", "00002 song.mp3", "00003 photo.png", "00004 unused.avi"}},
        {whole, "Поездка (2)", {"00001 walk.mp4", "00002 song.mp3", "00003 photo.png", "00004 unused.avi"}},
        {timeline, "Поездка (3)", {"00001 walk.mp4", "00002 song.mp3", "00003 photo.png"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString folder = work.filePath("import" + QString::number(n++));
        ASSERT_TRUE(ensureDir(folder));
        user.clear();
        Document *imported = storage->importDocument(c.package, folder);
        ASSERT_TRUE(imported) << c.title.toStdString();
        EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("; ").toStdString();
        EXPECT_EQ(imported->title(), c.title);
        EXPECT_NE(imported->uuid(), trip->uuid());
        EXPECT_EQ(imported->parent(), storage.get());
        EXPECT_EQ(storage->documents().last(), imported);
        EXPECT_FALSE(imported->timelineLoaded()); // listed like every other project
        EXPECT_EQ(filesIn(folder), c.files);
        for (const QString &file : c.files)
            EXPECT_EQ(readBytes(folder + "/" + file), readBytes(media(file.mid(6)))) << file.toStdString();

        // Open it: the same timeline over the copies, clips with identities of their own.
        Application::instance()->setCurrentDocument(imported);
        ASSERT_EQ(Application::instance()->currentDocument(), imported);
        EXPECT_EQ(timelineShape(imported), shape);
        for (const DocClipPtr &clip : imported->clips())
            EXPECT_FALSE(trip->clip(clip->uuid())) << clip->uuid().toStdString();
        MediaLibraryModel *model = imported->libraryModel();
        EXPECT_EQ(model->itemByUuid(used.at(0)).file.absoluteFilePath(), folder + "/00001 walk.mp4");
        EXPECT_EQ(model->itemByUuid(used.at(2)).file.absoluteFilePath(), folder + "/00003 photo.png");
        EXPECT_EQ(model->itemByUuid(builtinUuid).file.filePath(), BuiltinFile);
        // An item the package does not carry leaves the library.
        EXPECT_EQ(model->indexByUuid(unused).isValid(), c.files.size() == 4);
        Application::instance()->setCurrentDocument(trip);
    }
    EXPECT_EQ(trip->libraryModel()->itemByUuid(used.first()).file.absoluteFilePath(), library);

    // The next start lists the imported projects from the files the import wrote.
    DocumentsStorage next;
    next.reload();
    QStringList titles;
    for (Document *document : next.documents())
        titles << document->title();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Поездка", "Поездка (1)", "Поездка (2)", "Поездка (3)"}));
}

TEST_F(ProjectPackageJobs, ProjectThatIsNotCurrentIsLoadedForSizesAndExportAndClosedAgain)
{
    Document *trip = makeTrip();
    Document *other = storage->createDocument();
    ASSERT_EQ(Application::instance()->currentDocument(), other);
    trip = storage->documents().first();
    storage->unloadDocument(trip);

    const qint64 usedBytes = QFileInfo(media("walk.mp4")).size() + QFileInfo(media("song.mp3")).size() +
                             QFileInfo(media("photo.png")).size();
    const qint64 timelineBytes = storage->exportSizes(trip).value(DocumentsStorage::ExportTimelineFiles);
    EXPECT_GT(timelineBytes, usedBytes);
    EXPECT_FALSE(trip->libraryLoaded());

    user.clear();
    const QString path = work.filePath("trip.zep");
    storage->exportDocument(trip, path, DocumentsStorage::ExportTimelineFiles);
    EXPECT_EQ(user.texts(), QStringList{ExportedText});
    EXPECT_EQ(QFileInfo(path).size(), timelineBytes);
    EXPECT_EQ(packageEntries(path).size(), 4);
    EXPECT_FALSE(trip->timelineLoaded());
    EXPECT_FALSE(trip->libraryLoaded());
}

TEST_F(ProjectPackageJobs, AnExportHeldInThePoolsQueueShowsTheProgressWindowAndEndsWithTheJob)
{
    Document *trip = makeTrip();
    user.clear();
    // The package job waits in the pool's queue until the window is up: as slow as the window needs.
    auto gate = std::make_unique<kvtest::PoolGate>(QThreadPool::globalInstance());
    ASSERT_TRUE(gate->isHolding());
    apptest::ProgressWindowWatch watch([&gate] { gate->release(); });
    ProgressDialog *window = ProgressDialog::instance();
    window->installEventFilter(&watch);
    const QString path = work.filePath("held.zep");
    storage->exportDocument(trip, path, DocumentsStorage::ExportTimelineFiles);
    window->removeEventFilter(&watch);
    gate.reset();

    ASSERT_GE(watch.shownAt, 0) << "a job held past half a second shows the window";
    EXPECT_GE(watch.shownAt, 500) << "never sooner";
    EXPECT_EQ(user.texts(), QStringList{ExportedText}) << "the wait ends when the job does";
    EXPECT_EQ(packageEntries(path).size(), 4);
    EXPECT_FALSE(Application::instance()->isAutosaveSuspended());
}

TEST_F(ProjectPackageJobs, CurrentProjectIsPackedAsTheUserSeesIt)
{
    // Read from an older root and edited: the save moves it into the current root first.
    const QJsonObject legacy = readObject(fixturePath("current-layout.json"));
    const QString folder = CApplicaiton::dataFolderPath("documents_v3") + "/walk";
    ASSERT_TRUE(ensureDir(folder));
    ASSERT_TRUE(writeBytes(folder + "/document.json", toBytes(legacy)));
    storage->reload();
    Document *old = storage->documents().first();
    Application::instance()->setCurrentDocument(old);
    ASSERT_EQ(Application::instance()->currentDocument(), old);
    old->setAspectRatio(1.0);

    const QString path = work.filePath("old.zep");
    storage->exportDocument(old, path, DocumentsStorage::ExportWholeLibrary);
    EXPECT_EQ(user.texts(), QStringList{ExportedText});
    EXPECT_TRUE(old->undoStack()->isClean());
    const QVector<Entry> entries = packageEntries(path);
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(entries.first().bytes)["Meta"]["AspectRatioV2"].toDouble(), 1.0);
    EXPECT_EQ(readObject(folder + "/document.json"), legacy); // older roots are never written
}

TEST_F(ProjectPackageJobs, ExportFailuresAreReportedAndLeaveNoPackage)
{
    // A package that cannot be written.
    Document *trip = makeTrip();
    user.clear();
    const QString nowhere = work.filePath("missing folder/trip.zep");
    storage->exportDocument(trip, nowhere, DocumentsStorage::ExportWholeLibrary);
    // Said as it is: the folder is missing, not the free space.
    EXPECT_EQ(user.texts(),
              QStringList{exportFailedText("папка «" + work.filePath("missing folder") + "» не существует")});
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    // The current project cannot be saved: its older file must not go out as if it were the project.
    const QJsonObject legacy = readObject(fixturePath("current-layout.json"));
    const QString uuid = legacy["Meta"].toObject()["Uuid"].toString();
    const QString folder = CApplicaiton::dataFolderPath("documents_v3") + "/walk";
    ASSERT_TRUE(ensureDir(folder));
    ASSERT_TRUE(writeBytes(folder + "/document.json", toBytes(legacy)));
    storage->reload();
    Document *old = storage->documents().last();
    ASSERT_EQ(old->uuid(), uuid);
    Application::instance()->setCurrentDocument(old);
    ASSERT_EQ(Application::instance()->currentDocument(), old);
    old->setAspectRatio(1.0);
    ASSERT_TRUE(writeBytes(DocumentsStorage::storageRoot() + "/" + uuid, "in the way"));

    user.clear();
    const QString path = work.filePath("old.zep");
    storage->exportDocument(old, path, DocumentsStorage::ExportWholeLibrary);
    EXPECT_EQ(user.texts(), QStringList{exportFailedText("не удалось сохранить проект перед экспортом (" +
                                                         storage->saveErrorText() + ")")});
    EXPECT_FALSE(storage->saveErrorText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(old->undoStack()->isClean());
    EXPECT_FALSE(Application::instance()->isAutosaveSuspended());
}

TEST_F(ProjectPackageJobs, BrokenPackagesAreRefusedAndLeaveNothingBehind)
{
    Document *trip = makeTrip();
    user.clear();
    const QString good = work.filePath("good.zep");
    storage->exportDocument(trip, good, DocumentsStorage::ExportWholeLibrary);
    ASSERT_EQ(user.texts(), QStringList{ExportedText});
    const QByteArray bytes = readBytes(good);

    // A package whose project entry is not a project: the same layout with other bytes in it.
    const QString notJson = work.filePath("notjson.zep");
    {
        const QString fake = work.filePath("document.json");
        ASSERT_TRUE(writeBytes(fake, "{ this is not json"));
        ProjectPackage package;
        ASSERT_TRUE(package.open(notJson, ProjectPackage::WriteMode));
        ASSERT_TRUE(package.addFile(fake, "document.json"));
        ASSERT_TRUE(package.addFile(media("walk.mp4"), uuidOfFile("walk.mp4")));
        ASSERT_TRUE(package.close());
    }
    const QString garbage = work.filePath("garbage.zep");
    ASSERT_TRUE(writeBytes(garbage, "ZEP     but nothing after the tag"));
    // Cut inside the second media entry: the walk stops at the first entry that is not whole.
    const QString cut = work.filePath("cut.zep");
    ASSERT_TRUE(writeBytes(cut, bytes.left(bytes.size() - QFileInfo(media("unused.avi")).size() / 2)));

    const int listed = storage->documents().size();
    const QString absent = work.filePath("absent.zep");
    const struct
    {
        QString package;
        QString message;
    } refused[] = {
        {notJson, importFailedText("файл проекта в «" + notJson +
                                   "» не удалось прочитать (файл повреждён: ошибка в данных на позиции 3)")},
        {garbage, ImportFailedText},
        {absent, importFailedText("не удалось открыть файл «" + absent + "» (папка или файл не найдены)")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.package.toStdString());
        const QString folder = work.filePath("target");
        ASSERT_TRUE(ensureDir(folder));
        user.clear();
        EXPECT_EQ(storage->importDocument(c.package, folder), nullptr);
        EXPECT_EQ(user.texts(), QStringList{c.message}) << user.texts().join("; ").toStdString();
        // The chosen folder was empty and stays so: the user's own folder is never removed.
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(filesIn(folder).isEmpty());
        EXPECT_EQ(storage->documents().size(), listed);
    }

    // A package cut short (an interrupted download) or with one damaged header byte would lose the
    // media of every later entry: it is refused as damaged, and only what the import made goes.
    const QString flipped = work.filePath("flipped.zep");
    {
        // The second entry starts after the tag, the first marker, its header and its data.
        const auto int64At = [&bytes](int offset) { return qFromLittleEndian<qint64>(bytes.constData() + offset); };
        const int firstHeaderLength = int(int64At(16) & 0xFFFFFFFF);
        const int secondEntry = 16 + 8 + firstHeaderLength + int(int64At(16 + 8));
        QByteArray damaged = bytes;
        damaged[secondEntry + 8 + 32] = char(damaged[secondEntry + 8 + 32] ^ 0x10); // a byte of its name
        ASSERT_TRUE(writeBytes(flipped, damaged));
    }
    for (const QString &package : {cut, flipped}) {
        SCOPED_TRACE(package.toStdString());
        const QString folder = work.filePath("cut");
        ASSERT_TRUE(ensureDir(folder));
        ASSERT_TRUE(writeBytes(folder + "/00001 walk.mp4", "the user's own file"));
        user.clear();
        EXPECT_EQ(storage->importDocument(package, folder), nullptr);
        EXPECT_EQ(user.texts(), QStringList{importFailedText("файл «" + package +
                                                             "» повреждён (часть его данных обрезана или испорчена)")});
        EXPECT_EQ(filesIn(folder), QStringList{"00001 walk.mp4"});
        EXPECT_EQ(readBytes(folder + "/00001 walk.mp4"), "the user's own file");
        EXPECT_EQ(storage->documents().size(), listed);
    }
}

// The import copies the media into the folder the user chose, then writes the project into a folder
// of its own. When either write fails (here a file past the process's size limit, as on a full disk)
// nothing of the import is left, neither in the projects folder nor in the chosen folder, nothing is
// listed, now or at the next start, and the user reads which write failed and why. Without the limit
// the same package imports whole: listed at once and at the next start, and it opens with every scene.
TEST_F(ProjectPackageJobs, AnImportWhoseFilesCannotBeWrittenLeavesNothingAndSaysWhy)
{
    Document *album = storage->createDocument();
    album->setTitle("Альбом");
    album->libraryModel()->addFiles({media("photo.png")});
    const QString photo = uuidOfFile("photo.png");
    const QString video = album->mainVideoTrack(true);
    const int scenes = 300;
    for (int i = 0; i < scenes; ++i)
        ASSERT_FALSE(album->createClip(Enums::PhotoClip, video, photo, Time::fromMsecs(1000 * i), Time::fromMsecs(1000))
                         .isEmpty());
    ASSERT_TRUE(storage->saveDocument(album));
    const QString package = work.filePath("album.zep");
    user.clear();
    storage->exportDocument(album, package, DocumentsStorage::ExportTimelineFiles);
    ASSERT_EQ(user.texts(), QStringList{ExportedText});
    const qint64 photoBytes = QFileInfo(media("photo.png")).size();
    const qint64 projectBytes = QFileInfo(storage->documentFilePath(album)).size();
    ASSERT_GT(projectBytes, 4 * photoBytes);

    const QString root = DocumentsStorage::storageRoot();
    const auto rootEntries = [root] {
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QStringList before = rootEntries();
    const DocumentsList listed = storage->documents();
    const QString folder = work.filePath("target");
    const struct
    {
        const char *failing;
        qint64 limit;
        QString message;
    } cases[] = {
        {"the photo's copy", photoBytes / 2,
         "Не удалось загрузить проект: не удалось скопировать его файлы в папку «" + folder +
             "» (файл превысил допустимый размер)."},
        {"the project file", photoBytes + (projectBytes - photoBytes) / 4,
         "Не удалось загрузить проект: его не удалось записать в папку проектов (файл превысил допустимый размер)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        ASSERT_TRUE(ensureDir(folder));
        user.clear();
        {
            FileSizeLimit full(c.limit);
            ASSERT_TRUE(full.isSet());
            EXPECT_EQ(storage->importDocument(package, folder), nullptr);
        }
        EXPECT_EQ(user.texts(), QStringList{c.message});
        EXPECT_EQ(rootEntries(), before);
        EXPECT_EQ(storage->documents(), listed);
        // The photo's copy went; the folder the user chose stays, empty as it was found.
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(filesIn(folder).isEmpty());
        DocumentsStorage next;
        next.reload();
        ASSERT_EQ(next.documents().size(), 1);
        EXPECT_EQ(next.documents().first()->title(), "Альбом");
    }

    ASSERT_TRUE(ensureDir(folder));
    user.clear();
    Document *imported = storage->importDocument(package, folder);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("; ").toStdString();
    QStringList after = before + QStringList{imported->uuid()};
    after.sort();
    EXPECT_EQ(rootEntries(), after);
    EXPECT_EQ(storage->documentFilePath(imported), root + "/" + imported->uuid() + "/document.json");
    {
        DocumentsStorage next;
        next.reload();
        QStringList titles;
        for (Document *document : next.documents())
            titles << document->title();
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"Альбом", "Альбом (1)"}));
    }
    const QStringList shape = timelineShape(album);
    Application::instance()->setCurrentDocument(imported);
    ASSERT_EQ(Application::instance()->currentDocument(), imported);
    EXPECT_EQ(imported->clips().size(), scenes);
    EXPECT_EQ(timelineShape(imported), shape);
    Application::instance()->setCurrentDocument(album);
}

// An import killed (or the power gone) after any of its steps, as DocumentsStorage::importDocument
// takes them, leaves the folder the user chose for the media as it found it once the next start has
// scanned the projects: the media written under the import's hidden names, and those already given
// their numbered names, go; the user's own file under the name the import would have taken first
// stays. Killed once the project is listed, the folder holds exactly the imported files beside the
// user's, and they stay, also when a copy of that project (made from its folder, journal and all)
// is cut short in turn; the next scan deletes the journal left in the listed project. A finished
// import leaves the same files, and no journal.
TEST_F(ProjectPackageJobs, AnImportCutShortAtAnyStepLeavesNothingInTheChosenFolderAfterTheNextScan)
{
    Document *trip = makeTrip();
    const QString package = work.filePath("trip.zep");
    storage->exportDocument(trip, package, DocumentsStorage::ExportWholeLibrary);
    ASSERT_EQ(user.texts(), QStringList{ExportedText});
    const QString root = DocumentsStorage::storageRoot();
    const auto rootEntries = [root] {
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QStringList projectsBefore = rootEntries();
    const QStringList userFiles{"00001 walk.mp4", "notes.txt"};
    const QStringList imported{"00002 walk.mp4", "00003 song.mp3", "00004 photo.png", "00005 unused.avi"};
    const auto chosenFolder = [&](const QString &name) {
        const QString folder = work.filePath(name);
        EXPECT_TRUE(ensureDir(folder));
        EXPECT_TRUE(writeBytes(folder + "/00001 walk.mp4", "the user's own film"));
        EXPECT_TRUE(writeBytes(folder + "/notes.txt", "the user's notes"));
        return folder;
    };
    const auto checkUserFiles = [](const QString &folder) {
        EXPECT_EQ(readBytes(folder + "/00001 walk.mp4"), "the user's own film");
        EXPECT_EQ(readBytes(folder + "/notes.txt"), "the user's notes");
    };

    const QStringList steps{"the journal",        "the media under hidden names", "the project file",
                            "the names recorded", "the first file named",         "every file named",
                            "the project listed"};
    for (int done = 0; done <= steps.size(); ++done) {
        SCOPED_TRACE(done == 0 ? std::string("nothing but the hidden folder") : steps.at(done - 1).toStdString());
        const QString folder = chosenFolder("chosen" + QString::number(done));
        const QString uuid = QUuid::createUuid().toString();
        const QString writing = root + "/.writing-" + uuid;
        ASSERT_TRUE(ensureDir(writing));
        ImportJournal journal(writing, uuid);
        std::unique_ptr<Document> document;
        QVector<ImportJournal::PlacedFile> placed;
        for (int step = 0; step < done; ++step) {
            switch (step) {
            case 0:
                ASSERT_EQ(journal.begin(folder), 0);
                break;
            case 1: {
                ProjectImportJob job(std::make_shared<ProjectPackage>(), package, folder, uuid,
                                     QThread::currentThread());
                ASSERT_FALSE(job.run().failed());
                document.reset(job.document());
                document->takeNewIdentity(uuid, QDateTime::currentDateTimeUtc());
                placed = job.placedFiles();
                ASSERT_EQ(placed.size(), imported.size());
                break;
            }
            case 2:
                ASSERT_TRUE(DocumentSerializer().save(document.get(), writing + "/document.json"));
                break;
            case 3:
                ASSERT_EQ(journal.recordPlaced(placed), 0);
                break;
            case 4:
                ASSERT_EQ(ImportJournal::giveNames(placed.mid(0, 1)), 0);
                break;
            case 5:
                ASSERT_EQ(ImportJournal::giveNames(placed.mid(1)), 0);
                break;
            case 6:
                ASSERT_EQ(renameWithoutReplacing(writing, root + "/" + uuid), 0);
                break;
            }
        }

        // Killed once listed, while a copy of the project (made from its folder, journal and all) was
        // being made in turn.
        const QString cutCopy = root + "/.writing-" + QUuid::createUuid().toString();
        if (done == steps.size()) {
            ASSERT_TRUE(copyDirectory(root + "/" + uuid, cutCopy));
        }
        DocumentsStorage next;
        next.reload();
        checkUserFiles(folder);
        if (done < steps.size()) {
            EXPECT_EQ(filesIn(folder), userFiles);
            EXPECT_EQ(rootEntries(), projectsBefore);
            EXPECT_EQ(next.documents().size(), 1);
            continue;
        }
        QStringList whole = userFiles + imported;
        whole.sort();
        EXPECT_EQ(filesIn(folder), whole);
        ASSERT_EQ(next.documents().size(), 2);
        EXPECT_TRUE(next.documents().first()->uuid() == uuid || next.documents().last()->uuid() == uuid);
        EXPECT_EQ(readBytes(folder + "/00002 walk.mp4"), readBytes(media("walk.mp4")));
        EXPECT_FALSE(QFileInfo::exists(cutCopy));
        // The journal's work was all done: it goes, and the imported files stay.
        EXPECT_EQ(QDir(root + "/" + uuid).entryList(QDir::Files | QDir::Hidden), QStringList{"document.json"});
        // A copy of the listed project cut short after that scan.
        const QString copy = root + "/.writing-" + QUuid::createUuid().toString();
        ASSERT_TRUE(copyDirectory(root + "/" + uuid, copy));
        DocumentsStorage afterCopy;
        afterCopy.reload();
        EXPECT_EQ(filesIn(folder), whole);
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_EQ(afterCopy.documents().size(), 2);
        ASSERT_TRUE(removeDirectory(root + "/" + uuid));
    }

    const QString folder = chosenFolder("finished");
    Document *finished = storage->importDocument(package, folder);
    ASSERT_TRUE(finished);
    QStringList whole = userFiles + imported;
    whole.sort();
    EXPECT_EQ(filesIn(folder), whole);
    checkUserFiles(folder);
    EXPECT_EQ(QDir(root + "/" + finished->uuid()).entryList(QDir::Files | QDir::Hidden), QStringList{"document.json"});
    DocumentsStorage next;
    next.reload();
    EXPECT_EQ(filesIn(folder), whole);
}

TEST_F(ProjectPackageJobs, CancelledImportDeletesOnlyWhatItMade)
{
    cancelImportAtTheFifthFile();
}

// The window of the job before closes a moment after its job ended (the progress window is shared),
// and the user pressed its cancel too late. The import takes the window over for itself: the late
// press stops nothing, the user's cancel in the import's own window does.
TEST_F(ProjectPackageJobs, ACancelPressedInTheClosingWindowOfTheJobBeforeLeavesTheImportToItsOwn)
{
    ProgressDialog *dialog = ProgressDialog::instance();
    dialog->reset();
    dialog->startProgress();
    // Longer than the import takes to show its window: the import finds this one still up.
    dialog->finishProgress(2000);
    ASSERT_TRUE(dialog->isVisible());
    kvtest::userClick(dialog->cancelButton());
    // The button reports its click on the next turn of the event loop.
    QCoreApplication::processEvents();
    cancelImportAtTheFifthFile();
}

TEST_F(ProjectPackageJobs, PackageCannotPointTheProjectAtTheImportingUsersFiles)
{
    QTemporaryDir home;
    const QString secret = home.filePath("secret.mp4");
    const QString secretAlias = home.filePath("alias.mp4");
    ASSERT_TRUE(QFile::copy(media("walk.mp4"), secret));
    ASSERT_TRUE(QFile::copy(media("walk.mp4"), secretAlias));
    const QString named = "{a0000000-0000-4000-8000-000000000001}";
    const QString aliased = "{a0000000-0000-4000-8000-000000000002}";
    const QString notMedia = "{a0000000-0000-4000-8000-000000000003}";
    const auto item = [](const QString &uuid, const QString &path) {
        return QJsonObject{{"Type", "VideoClip"},
                           {"Uuid", uuid},
                           {"Folders", QString(MediaItemsUuids::UsersFolder)},
                           {"FilePath", path}};
    };
    QJsonObject withAlias = item(aliased, "/another/machine/walk.mp4");
    withAlias["AliasFilePath"] = secretAlias;
    const QJsonObject clip{{"Type", "VideoClip"},
                           {"Uuid", "{c0000000-0000-4000-8000-000000000001}"},
                           {"LibUuid", named},
                           {"Properties", QJsonObject{{"ClipPos", "0"}, {"ClipDuration", "10000000"}}}};
    QJsonObject lost = clip;
    lost["Uuid"] = "{c0000000-0000-4000-8000-000000000002}";
    lost["LibUuid"] = "{a0000000-0000-4000-8000-0000000000ff}";
    const QJsonObject top{
        {"Meta",
         QJsonObject{{"DocType", "Pro"}, {"Uuid", "{b0000000-0000-4000-8000-000000000000}"}, {"Title", "Чужой"}}},
        {"Library", QJsonObject{{"Clips", QJsonArray{item(named, secret), withAlias,
                                                     item(notMedia, "/another/machine/notes.mp4")}}}},
        {"Timeline", QJsonObject{{"Tracks", QJsonArray{QJsonObject{{"Index", 0},
                                                                   {"Uuid", "{70000000-0000-4000-8000-000000000000}"},
                                                                   {"Type", "VideoTrack"},
                                                                   {"Properties", QJsonObject{{"Muted", false}}},
                                                                   {"Clips", QJsonArray{clip, lost}}}}}}}};
    const QString project = work.filePath("document.json");
    const QString notes = work.filePath("notes.txt");
    ASSERT_TRUE(writeBytes(project, toBytes(top)));
    ASSERT_TRUE(writeBytes(notes, "Not a film.\n"));
    const QString path = work.filePath("foreign.zep");
    {
        ProjectPackage package;
        ASSERT_TRUE(package.open(path, ProjectPackage::WriteMode));
        ASSERT_TRUE(package.addFile(project, "document.json"));
        ASSERT_TRUE(package.addFile(media("walk.mp4"), aliased));
        ASSERT_TRUE(package.addFile(notes, notMedia));
        ASSERT_TRUE(package.close());
    }

    const QString folder = work.filePath("target");
    ASSERT_TRUE(ensureDir(folder));
    Document *imported = storage->importDocument(path, folder);
    ASSERT_TRUE(imported);
    // The scene without media and the file that is no media are named to the user, and the project
    // comes in all the same.
    ASSERT_EQ(user.texts().size(), 2);
    EXPECT_TRUE(user.texts().at(0).contains("«Чужой» (1)")) << user.texts().at(0).toStdString();
    EXPECT_TRUE(user.texts().at(1).startsWith("Не удалось открыть следующие документы:\n"));
    EXPECT_TRUE(user.texts().at(1).contains("00002 notes.mp4")) << user.texts().at(1).toStdString();

    ASSERT_TRUE(storage->loadDocument(imported));
    MediaLibraryModel *library = imported->libraryModel();
    // Used by a clip but not in the package: kept among the removed items, never pointing at the file.
    const MediaLibraryItem kept = library->itemByUuid(named);
    EXPECT_EQ(kept.file.filePath(), secret + " [can't import]");
    EXPECT_TRUE(kept.folders.contains(MediaItemsUuids::RemovedFolder));
    const MediaLibraryItem copied = library->itemByUuid(aliased);
    EXPECT_EQ(copied.file.filePath(), folder + "/00001 walk.mp4");
    EXPECT_TRUE(copied.aliasFilePath.isEmpty());
    EXPECT_EQ(library->itemByUuid(notMedia).file.filePath(), folder + "/00002 notes.mp4 [can't import]");
    EXPECT_EQ(readBytes(secret), readBytes(media("walk.mp4")));
    EXPECT_EQ(readBytes(secretAlias), readBytes(media("walk.mp4")));
    EXPECT_EQ(filesIn(home.path()), (QStringList{"alias.mp4", "secret.mp4"}));
}
