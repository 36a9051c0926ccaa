// Adding the user's files to a library: real files of every kind made with the ffmpeg program, the
// real media importer on the global thread pool, the real progress window and message boxes, which
// the test reads and answers.

#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/heldimporter.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/userclick.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/ctitlebar.h"
#include "widgets/progressdialog.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::runFfmpeg;

const QString Users = MediaItemsUuids::UsersFolder;
const QString Removed = MediaItemsUuids::RemovedFolder;
const QString NotFound = QStringLiteral(" (Файл не найден)");
const QString Unsupported = QStringLiteral(" (Неподдерживаемый формат)");
const QString NoAudioDecoder = QStringLiteral(" (Аудиодекодер не найден)");
const QString PresentBox = QStringLiteral("Следующие файлы уже есть в Медиатеке:\n");
const QString ErrorsBox = QStringLiteral("Не удалось открыть следующие документы:\n");
const QString WarningsBox = QStringLiteral("Файлы были добавлены со следующими ограничениями:\n");

class AddFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString d = s_dir->path() + "/";
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        s_made = runFfmpeg(picture + tone +
                           QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", d + "video.mp4"}) &&
                 runFfmpeg(tone + QStringList{"-c:a", "libmp3lame", d + "song.mp3"}) &&
                 runFfmpeg(picture + tone + QStringList{"-c:v", "libvpx", "-c:a", "libopus", d + "opus.mkv"}) &&
                 kvtest::writePatchedCopy(d + "opus.mkv", d + "muted.mkv", "A_OPUS", "A_OPUX");
        for (const char *name : {"photo.jpg", "a.jpg", "b.jpg", "c.jpg"})
            s_made = s_made && runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", d + name});
        QFile notes(d + "notes.txt");
        s_made = s_made && notes.open(QIODevice::WriteOnly) && notes.write("Not a film.\n") > 0;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << "the ffmpeg program could not make the test files"; }
    // A window still closing after its task would be taken for the next case's.
    void TearDown() override { ProgressDialog::releaseInstance(); }

    static QString path(const QString &name) { return s_dir->path() + "/" + name; }
    static QString native(const QString &name) { return QDir::toNativeSeparators(path(name)); }

    QStringList rowFiles() const
    {
        QStringList names;
        for (int row = 0; row < library.rowCount(); ++row)
            names << QFileInfo(library.index(row, 0).data(MediaLibraryModel::FilePathRole).toString()).fileName();
        return names;
    }
    static QList<int> rowsOf(const QSignalSpy &selections, int at)
    {
        QList<int> rows;
        for (const QPersistentModelIndex &index : selections.at(at).at(0).value<QVector<QPersistentModelIndex>>())
            rows << index.row();
        return rows;
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline bool s_made = false;
    MediaLibraryModel library;
    MessageBoxCatcher boxes;
};

TEST_F(AddFiles, EveryKindOfFile)
{
    QSignalSpy selections(&library, &MediaLibraryModel::selectRequest);
    const QDateTime before = QDateTime::currentDateTime();
    library.addFiles({path("video.mp4"), path("song.mp3"), path("photo.jpg"), path("notes.txt"), path("muted.mkv"),
                      path("gone.mp4")});

    ASSERT_EQ(rowFiles(), QStringList({"video.mp4", "song.mp3", "photo.jpg", "muted.mkv"}));
    const QVector<Enums::ClipType> kinds = {Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip, Enums::VideoClip};
    for (int row = 0; row < library.rowCount(); ++row) {
        const MediaLibraryItem item = library.item(library.index(row, 0));
        EXPECT_EQ(item.clipType, kinds.at(row)) << row;
        EXPECT_EQ(item.folders, QStringList({Users})) << row;
        EXPECT_TRUE(item.canPlay && item.canPlaceOnTimeline && item.canRename && item.canRemove && item.canShowInShell);
        EXPECT_GE(item.timeAdded, before.addMSecs(-1000));
        EXPECT_TRUE(item.uuid.startsWith('{') && item.uuid.endsWith('}'));
    }
    EXPECT_EQ(library.item(library.index(0, 0)).title, QStringLiteral("video"));
    EXPECT_TRUE(library.index(0, 0).data(MediaLibraryModel::DurationRole).isValid());
    EXPECT_EQ(library.index(2, 0).data(MediaLibraryModel::ImageSizeRole).toSize(), QSize(320, 180));

    ASSERT_EQ(selections.count(), 1);
    EXPECT_EQ(rowsOf(selections, 0), QList<int>({0, 1, 2, 3}));
    // The missing file first (it was sorted out before the worker ran), then the importer's refusal.
    EXPECT_EQ(boxes.texts(), QStringList({ErrorsBox + "\n1. " + native("gone.mp4") + NotFound + "\n2. " +
                                              native("notes.txt") + Unsupported,
                                          WarningsBox + native("muted.mkv") + NoAudioDecoder}));
}

TEST_F(AddFiles, FilesAlreadyThereAndFilesTakenBack)
{
    library.addFiles({path("video.mp4"), path("photo.jpg")});
    ASSERT_EQ(library.rowCount(), 2);
    boxes.clear();
    QSignalSpy selections(&library, &MediaLibraryModel::selectRequest);

    // Only files already there: nothing new, one box, and the existing rows are selected.
    library.addFiles({path("photo.jpg"), s_dir->path() + "/./video.mp4"});
    EXPECT_EQ(library.rowCount(), 2);
    ASSERT_EQ(selections.count(), 1);
    EXPECT_EQ(rowsOf(selections, 0), QList<int>({1, 0}));
    EXPECT_EQ(boxes.texts(), QStringList({PresentBox + "\n1. " + native("photo.jpg") + "\n2. " + native("video.mp4")}));
    boxes.clear();

    // The photo is removed while a clip still shows it: it waits in the removed items.
    const QString photoUuid = library.index(1, 0).data(MediaLibraryModel::UuidRole).toString();
    library.setData(library.index(1, 0), true, MediaLibraryModel::IsUsedRole);
    library.setData(library.index(1, 0), QDateTime::currentDateTime().addDays(-3), MediaLibraryModel::TimeAddedRole);
    library.removeItem(photoUuid);
    ASSERT_EQ(library.itemByUuid(photoUuid).folders, QStringList({Removed}));

    // Adding it again brings it back, selected together with the new file; the file already there is
    // listed but not selected.
    library.addFiles({path("photo.jpg"), path("video.mp4"), path("song.mp3")});
    EXPECT_EQ(rowFiles(), QStringList({"video.mp4", "photo.jpg", "song.mp3"}));
    const MediaLibraryItem photo = library.itemByUuid(photoUuid);
    EXPECT_EQ(photo.folders, QStringList({Users}));
    EXPECT_GT(photo.timeAdded, QDateTime::currentDateTime().addSecs(-60));
    ASSERT_EQ(selections.count(), 2);
    EXPECT_EQ(rowsOf(selections, 1), QList<int>({1, 2}));
    EXPECT_EQ(boxes.texts(), QStringList({PresentBox + native("video.mp4")}));
}

TEST_F(AddFiles, MissingFilesAreListedAtMostTen)
{
    struct Case
    {
        int missing;
        int lines;
        bool ellipsis;
    };
    for (const Case &c : {Case{1, 0, false}, Case{10, 10, false}, Case{12, 10, true}}) {
        QStringList paths;
        for (int i = 1; i <= c.missing; ++i)
            paths << path(QStringLiteral("lost%1.mp4").arg(i));
        boxes.clear();
        library.addFiles(paths);
        ASSERT_EQ(boxes.texts().size(), 1) << c.missing;
        QString expected = ErrorsBox;
        if (c.missing == 1)
            expected += native("lost1.mp4") + NotFound;
        for (int i = 1; i <= c.lines; ++i)
            expected += QStringLiteral("\n%1. ").arg(i) + native(QStringLiteral("lost%1.mp4").arg(i)) + NotFound;
        if (c.ellipsis)
            expected += "\n...";
        EXPECT_EQ(boxes.texts().first(), expected) << c.missing;
    }
    EXPECT_EQ(library.rowCount(), 0);
}

// A named pipe is never opened (the open would wait for a writer for good): added as a video or as a
// picture, it is refused at once as a file of no known format.
TEST_F(AddFiles, PipesAreRefusedWithoutBeingOpened)
{
    const QString video = path("pipe.mp4");
    const QString picture = path("pipe.jpg");
    for (const QString &pipe : {video, picture})
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    library.addFiles({video, picture, path("a.jpg")});
    EXPECT_EQ(rowFiles(), QStringList({"a.jpg"}));
    EXPECT_EQ(boxes.texts(), QStringList({ErrorsBox + "\n1. " + native("pipe.mp4") + Unsupported + "\n2. " +
                                          native("pipe.jpg") + Unsupported}));
}

// A file that takes long to read: the progress window shows up and can be cancelled while the worker
// is on that file.
TEST_F(AddFiles, CancelKeepsWhatWasPrepared)
{
    const QString slow = path("slow.mp4");
    {
        QFile junk(slow);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("no media in here");
    }
    kvtest::HeldImporter importer(slow);
    ProgressDialog *dialog = ProgressDialog::instance();
    QElapsedTimer clock;
    qint64 shownAfterMs = -1;
    QString titleWhenShown;
    QString titleBarWhenShown;
    int maximumWhenShown = 0;
    bool pauseVisible = true;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!dialog->isVisible())
            return;
        if (shownAfterMs < 0) {
            shownAfterMs = clock.elapsed();
            titleWhenShown = dialog->windowTitle();
            titleBarWhenShown = dialog->titleBar()->titleLabel()->text();
            maximumWhenShown = dialog->maximum();
            pauseVisible = dialog->pauseButton()->isVisible();
        }
        // Once the worker is on the third file, which it cannot finish before it is released.
        if (!importer.reached())
            return;
        kvtest::userClick(dialog->cancelButton());
        importer.release();
        driver.stop();
    });
    driver.start(10);
    clock.start();
    library.addFiles({path("a.jpg"), path("b.jpg"), slow, path("c.jpg")});

    EXPECT_GE(shownAfterMs, 500);
    EXPECT_EQ(titleWhenShown, QStringLiteral("Подготовка файлов…"));
    EXPECT_EQ(titleBarWhenShown, QStringLiteral("Подготовка файлов…"));
    EXPECT_EQ(maximumWhenShown, 4);
    EXPECT_FALSE(pauseVisible);
    // The file being read when the user cancelled is finished and reported; the one after it is not.
    EXPECT_EQ(rowFiles(), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(boxes.texts(), QStringList({ErrorsBox + native("slow.mp4") + Unsupported}));
}

TEST(FormatFileList, NumbersAndShortensTheList)
{
    const QString text = QStringLiteral("Files:%1");
    EXPECT_EQ(MediaLibraryModel::formatFileList(text, {"a"}), "Files:a");
    EXPECT_EQ(MediaLibraryModel::formatFileList(text, {"a", "b"}), "Files:\n1. a\n2. b");
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QString(QChar('a' + i));
    EXPECT_EQ(MediaLibraryModel::formatFileList(text, eleven),
              "Files:\n1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n10. j\n...");
}

} // namespace

// The window of a task before, cancelled and not yet closed, is not this task's: its cancel keeps
// nothing from being added.
TEST_F(AddFiles, AnEarlierTasksCancelDoesNotStopTheNextAdd)
{
    ProgressDialog *dialog = ProgressDialog::instance();
    dialog->startProgress();
    QCoreApplication::processEvents();
    kvtest::userClick(dialog->cancelButton());
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->wasCanceled());

    library.addFiles({path("a.jpg"), path("b.jpg")});
    EXPECT_EQ(rowFiles(), QStringList({"a.jpg", "b.jpg"}));
}
