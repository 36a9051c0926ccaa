// The project package dialogs on Qt's offscreen platform: the export dialog's modes against the free
// space of a fake drive, its file path and messages; the import dialog's free-space warning and the
// paths it remembers; and both through the shell's answers to the projects page, with the real
// package jobs writing and reading a project the test makes of media the ffmpeg program generates.

#include "app/dialogs/exportdocumentdialog.h"
#include "app/dialogs/freespacesource.h"
#include "app/dialogs/importdocumentdialog.h"
#include "app/dialogs/projectsshell.h"
#include "tests/app/apptesting.h"

#include "foundation/fileutils.h"
#include "storage/documentsstorage.h"
#include "storage/projectpackage.h"
#include "tests/app/dialogtesting.h"
#include "tests/storage/projectfixture.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "uilib/capplicaiton.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"

#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using apptest::FileSystemUser;
using apptest::writeAll;

// Sets the free space through a fake drive and the remembered folders through the test's settings,
// then acts on the dialogs' fields and reads back button states, label texts and what was stored.
// The smaller cases hold a dialog directly. The end-to-end case goes through ProjectsShell, whose
// calls return once the dialog is answered, so the user's part is registered with whenShown
// beforehand. The path, mode and folder that come back are handed to DocumentsStorage, which
// writes a real package and reads it in again.
constexpr qint64 MiB = 1024 * 1024;

// A drive of a chosen size: every path has the same free bytes; the paths asked are kept.
class FakeFreeSpace : public FreeSpaceSource
{
public:
    explicit FakeFreeSpace(qint64 bytes)
        : free(bytes)
    {
    }
    qint64 bytesAvailable(const QString &path) const override
    {
        asked.append(path);
        return free;
    }
    // Can be changed while a dialog is open: the dialog holds a pointer to this object and sees
    // the new value at its next question.
    qint64 free;
    // Mutable because the overridden method is const and still has to record the path.
    mutable QStringList asked;
};

// A hidden message counts as none, even when its label still holds an old text.
QString messageOf(CLinEdit *field)
{
    return field->isMessageShown() ? field->messageLabel()->text() : QString();
}

// How many pixels of the widget, painted over a white backdrop, show the colour's hue: a disabled
// label paints its text faded, which keeps the hue but not the colour.
int pixelsOfHue(QWidget &widget, const QColor &color)
{
    const QImage image = themetest::picture(widget, Qt::white);
    const int hue = color.hsvHue();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.hsvHue() - hue);
            // Hue is a circle of 360 degrees, so the shorter way round counts: hues 355 and 5
            // differ by 350 one way and 10 the other, which is a match. The saturation bound drops
            // white and grey pixels, whose hue Qt gives as -1 and which would otherwise pass for a
            // red of hue 2.
            if (pixel.hsvSaturation() > 60 && std::min(distance, 360 - distance) <= 12)
                ++count;
        }
    }
    return count;
}

// The visible top-level window of the kind, as a user finds the dialog a function opened.
template<typename T> T *shownDialog()
{
    // Hidden windows of the same type are passed over, so a dialog that is closed but not yet
    // deleted is not returned. The result is null when none is visible, and callers have to check
    // it.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = dynamic_cast<T *>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

class PackageDialogsTest : public dialogtest::DialogTest
{
protected:
    // The export folder has to exist and be stored before a dialog is made, because the dialog
    // takes its starting folder from the settings.
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("out")));
        settings().setExportDirPath(path("out"));
    }

    // The dialog keeps the address of the drive, so the drive must outlive it. Callers declare the
    // drive first, and locals are destroyed in reverse order.
    std::unique_ptr<ExportDocumentDialog> openExport(const FakeFreeSpace &drive, qint64 whole, qint64 timeline)
    {
        auto dialog = std::make_unique<ExportDocumentDialog>(QStringLiteral("Поездка"), nullptr, &drive);
        // Mode 0 is the whole library and mode 1 the timeline files only; the sizes are in bytes.
        dialog->setModeSizes({{0, whole}, {1, timeline}});
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
};

} // namespace

// The sizes stay at 50 and 5 MiB and only the drive changes: 100 MiB holds either, 10 MiB holds
// just the timeline files, 1 MiB holds neither.
TEST_F(PackageDialogsTest, ModesFollowTheFreeSpaceOfTheDrive)
{
    const QColor warning = theme().color(19);
    const QColor recommended = theme().color(0);
    const struct
    {
        const char *name;
        qint64 free;
        bool wholeFits;
        bool timelineFits;
        int checked; // -1: none
        const char *wholeText;
        // The comparison is exact, so the space after the closing bracket of the recommended text
        // is part of what is expected.
        const char *timelineText;
    } cases[] = {
        {"room for both", 100 * MiB, true, true, 1, "50.0МБ", "5.0МБ (рекомендовано) "},
        {"room for the timeline files only", 10 * MiB, false, true, 1, "50.0МБ (недостаточно места)",
         "5.0МБ (рекомендовано) "},
        {"room for neither", 1 * MiB, false, false, -1, "50.0МБ (недостаточно места)", "5.0МБ (недостаточно места)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFreeSpace drive(c.free);
        auto dialog = openExport(drive, 50 * MiB, 5 * MiB);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Создать резервную копию"));
        EXPECT_EQ(dialog->sizeLabel(0)->text(), QString::fromUtf8(c.wholeText));
        EXPECT_EQ(dialog->sizeLabel(1)->text(), QString::fromUtf8(c.timelineText));
        EXPECT_EQ(dialog->modeButton(0)->isEnabled(), c.wholeFits);
        EXPECT_EQ(dialog->sizeLabel(0)->isAvailable(), c.wholeFits);
        EXPECT_EQ(dialog->modeButton(1)->isEnabled(), c.timelineFits);
        EXPECT_EQ(dialog->modeButton(1)->isChecked(), c.checked == 1);
        EXPECT_FALSE(dialog->modeButton(0)->isChecked());
        // With no mode checked exportMode still answers 0, the same as for the whole library. The
        // disabled export button is what tells the two apart.
        EXPECT_EQ(dialog->exportMode(), c.checked == 1 ? 1 : 0);
        EXPECT_EQ(dialog->dialogButton(ExportDocumentDialog::ExportButton)->isEnabled(), c.checked >= 0);
        // What the user sees: the red warning, the accent of the recommended mode.
        EXPECT_EQ(pixelsOfHue(*dialog->sizeLabel(0), warning) > 0, !c.wholeFits);
        EXPECT_EQ(pixelsOfHue(*dialog->sizeLabel(1), warning) > 0, !c.timelineFits);
        // The accent goes with the recommendation: once the timeline files do not fit either,
        // their label carries the warning instead.
        EXPECT_EQ(pixelsOfHue(*dialog->sizeLabel(1), recommended) > 0, c.timelineFits);
        EXPECT_FALSE(drive.asked.isEmpty());
        // The dialog asks about a path directly inside the target folder, so the parent of that
        // path is compared.
        EXPECT_EQ(QFileInfo(drive.asked.last()).absolutePath(), path("out")) << "the free space of the target";
    }
}

// With room for both the dialog starts on mode 1, so mode 0 can only come from the user's click.
TEST_F(PackageDialogsTest, TheUsersModeStaysUntilItNoLongerFits)
{
    FakeFreeSpace drive(100 * MiB);
    auto dialog = openExport(drive, 50 * MiB, 5 * MiB);
    kvtest::userClick(dialog->modeButton(0));
    QApplication::processEvents();
    EXPECT_EQ(dialog->exportMode(), 0);
    // A smaller drive chosen: the whole library no longer fits, the timeline files are chosen.
    drive.free = 10 * MiB;
    ASSERT_TRUE(QDir().mkpath(path("small")));
    // Changing the drive's number tells the dialog nothing; the new folder makes it ask again. Of
    // 50 and 5 MiB only the second fits into 10.
    dialog->folderEdit()->setPath(path("small"));
    EXPECT_EQ(dialog->exportMode(), 1);
    EXPECT_TRUE(dialog->modeButton(1)->isChecked());
    EXPECT_TRUE(dialog->dialogButton(ExportDocumentDialog::ExportButton)->isEnabled());
}

TEST_F(PackageDialogsTest, FilePathGetsOneSuffixAndAnEmptyFolderBecomesTheDesktop)
{
    FakeFreeSpace drive(100 * MiB);
    // One byte for each mode keeps free space out of this case, so the button depends on the name
    // alone.
    auto dialog = openExport(drive, 1, 1);
    const struct
    {
        const char *typed;
        const char *file;
    } names[] = {
        {"Поездка", "Поездка.zep"},
        {"Поездка.ZEP", "Поездка.ZEP"},
        {"архив.zip", "архив.zip.zep"},
        {"a.zep.Zep", "a.zep.Zep"},
    };
    // The suffix is looked for at the end of the name and without regard to case. A name ending in
    // .ZEP stays as typed, while one ending in .zip gets .zep added after it.
    for (const auto &n : names) {
        dialog->fileNameEdit()->setText(QString::fromUtf8(n.typed));
        EXPECT_EQ(dialog->filePath(), path("out") + "/" + QString::fromUtf8(n.file)) << n.typed;
    }
    dialog->fileNameEdit()->clear();
    // An empty name still gives a path, made from a default name with this prefix, so a caller
    // cannot tell from filePath that the name is missing.
    EXPECT_TRUE(dialog->filePath().startsWith(path("out") + "/Видеопроект_"));
    EXPECT_TRUE(dialog->filePath().endsWith(".zep"));
    EXPECT_FALSE(dialog->dialogButton(ExportDocumentDialog::ExportButton)->isEnabled()) << "no name, no export";

    // A remembered folder that is gone: the field starts empty and the Desktop is filled in.
    const QString desktop = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
    ASSERT_FALSE(desktop.isEmpty());
    // The machine running the tests may have no Desktop folder, and the fallback is to be checked
    // with one that exists.
    ASSERT_TRUE(QDir().mkpath(desktop));
    settings().setExportDirPath(path("gone"));
    // The first dialog already has its folder, so a second one is made to start from the changed
    // setting.
    ExportDocumentDialog fresh(QStringLiteral("Поездка"), nullptr, &drive);
    fresh.fileNameEdit()->setText(QStringLiteral("копия"));
    EXPECT_EQ(fresh.filePath(), QDir(desktop).absoluteFilePath(QStringLiteral("копия.zep")));
    EXPECT_EQ(fresh.folderEdit()->path(), desktop);
}

TEST_F(PackageDialogsTest, MessagesForAnExistingFileAndAFolderThatCannotBeWritten)
{
    FakeFreeSpace drive(100 * MiB);
    // The file must be there before its name is typed, since the warning depends on what the
    // folder holds.
    ASSERT_TRUE(writeAll(path("out/старая.zep"), "package"));
    auto dialog = openExport(drive, 1, 1);
    CButton *exportButton = dialog->dialogButton(ExportDocumentDialog::ExportButton);
    dialog->fileNameEdit()->setText(QStringLiteral("старая"));
    EXPECT_EQ(messageOf(dialog->fileNameEdit()), QStringLiteral("Файл с таким именем будет перезаписан!"));
    EXPECT_TRUE(exportButton->isEnabled()) << "a warning, not a refusal";
    dialog->fileNameEdit()->setText(QStringLiteral("новая"));
    // The warning belongs to the name, not to the dialog: it goes as soon as the name is free.
    EXPECT_EQ(messageOf(dialog->fileNameEdit()), QString());

    // The folder is remembered as soon as it is chosen, even when the dialog is then cancelled.
    ASSERT_TRUE(QDir().mkpath(path("locked")));
    // Mode 0555 leaves the folder readable and open to enter, but not to write in.
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0555), 0);
    {
        // Permission bits do not hold back root, so the checks that depend on them run while this
        // object lives, and the block ends it right after them.
        FileSystemUser user;
        dialog->folderEdit()->setPath(path("locked"));
        EXPECT_EQ(messageOf(dialog->folderEdit()), QStringLiteral("Выбранная папка защищена от записи!"));
        EXPECT_FALSE(exportButton->isEnabled());
    }
    // Even a folder that was refused is remembered, and the cancel below does not bring the
    // earlier one back.
    EXPECT_EQ(settings().exportDirPath(), path("locked"));
    dialog->done(ExportDocumentDialog::CancelButton);
    EXPECT_EQ(settings().exportDirPath(), path("locked"));
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
}

TEST_F(PackageDialogsTest, ReturnInTheNameConfirmsOnlyWhenExportIsPossible)
{
    FakeFreeSpace drive(100 * MiB);
    auto dialog = openExport(drive, 1, 1);
    // The key goes straight to the name field, so the case does not depend on the focus or on an
    // active window. sendEvent returns after delivery and does not take the event over, so it can
    // live on the stack; processEvents then runs whatever the key has queued.
    const auto pressReturn = [&dialog] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog->fileNameEdit(), &press);
        QApplication::processEvents();
    };
    dialog->fileNameEdit()->clear();
    pressReturn();
    EXPECT_TRUE(dialog->isVisible()) << "no name, nothing to confirm";
    dialog->fileNameEdit()->setText(QStringLiteral("копия"));
    pressReturn();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PackageDialogsTest, ImportWarnsAboutFreeSpaceOnlyWhenTheFolderChangesAndNeverBlocks)
{
    // The size of this file, 4096 bytes, is what the dialog weighs against the free space.
    ASSERT_TRUE(writeAll(path("trip.zep"), QByteArray(4096, 'p')));
    ASSERT_TRUE(QDir().mkpath(path("first")));
    ASSERT_TRUE(QDir().mkpath(path("second")));
    settings().setImportProjectDirPath(path("first"));
    FakeFreeSpace drive(100);
    ImportDocumentDialog dialog(path("trip.zep"), nullptr, &drive);
    dialog.show();
    CButton *importButton = dialog.dialogButton(ImportDocumentDialog::ImportButton);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Импорт проекта"));
    EXPECT_EQ(dialog.importFolder(), path("first"));
    EXPECT_EQ(messageOf(dialog.importFolderEdit()), QString()) << "the folder shown at opening is not checked";
    // The drive has 100 bytes for a package of 4096, so a check at opening would have warned; not
    // even the question was asked.
    EXPECT_TRUE(drive.asked.isEmpty());
    EXPECT_TRUE(importButton->isEnabled());

    dialog.importFolderEdit()->setPath(path("second"));
    EXPECT_EQ(dialog.importFolderEdit()->messageLabel()->text(), QStringLiteral("Недостаточно места на диске"));
    EXPECT_TRUE(importButton->isEnabled()) << "the warning does not block";
    // One change of folder asks once, and about the folder itself rather than a file in it.
    EXPECT_EQ(drive.asked, QStringList{path("second")});
    EXPECT_EQ(settings().importProjectDirPath(), path("second"));

    // The limit itself: 4096 bytes free for 4096 needed is enough, so the warning has to go.
    drive.free = 4096;
    dialog.importFolderEdit()->setPath(path("first"));
    EXPECT_EQ(dialog.importFolderEdit()->messageLabel()->text(), QString()) << "exactly the package's size fits";

    // Both fields are required. Each is emptied in turn and then restored, so that the second
    // round again starts with the other field filled and tests one empty field only.
    for (FolderLineEdit *field : {dialog.projectFileEdit(), dialog.importFolderEdit()}) {
        const QString kept = field->text();
        field->setText(QString());
        EXPECT_FALSE(importButton->isEnabled());
        field->setText(kept);
        EXPECT_TRUE(importButton->isEnabled());
    }
}

TEST_F(PackageDialogsTest, ImportRemembersAnotherPackagesFolderAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(path("packages")));
    ASSERT_TRUE(writeAll(path("trip.zep"), "p"));
    ASSERT_TRUE(writeAll(path("packages/other.zep"), "p"));
    // The spy comes before the dialog, so that a store made while the dialog is being built would
    // be caught too.
    QSignalSpy stored(&settings(), &SettingsProvider::importProjectFilePathChanged);
    ImportDocumentDialog dialog(path("trip.zep"), nullptr);
    EXPECT_EQ(stored.count(), 0) << "the package handed in is not a change";
    dialog.projectFileEdit()->setPath(path("packages/other.zep"));
    ASSERT_EQ(stored.count(), 1);
    // Despite its name the setting holds the folder of the package, not the package file.
    EXPECT_EQ(settings().importProjectFilePath(), path("packages"));
    dialog.done(ImportDocumentDialog::CancelButton);
    EXPECT_EQ(settings().importProjectFilePath(), path("packages"));
    // Cancelling leaves the field as it was; the dialog still answers with the last file picked.
    EXPECT_EQ(dialog.projectFilePath(), path("packages/other.zep"));
    EXPECT_EQ(ImportDocumentDialog::fileDialogTitle(), QStringLiteral("Выберите файл проекта для импорта"));
}

// The shell's answers to the projects page, with the real package jobs on both sides.
class PackageDialogsEndToEnd : public PackageDialogsTest
{
protected:
    // The media is generated once for the whole suite, as each run of the program costs time. A
    // failure is only noted in s_made here, and SetUp turns it into a failed assertion for each
    // case.
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        const QString d = s_media->path() + "/";
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1"};
        s_made = kvtest::runFfmpeg(picture + QStringList{"-c:v", "mpeg4", d + "walk.avi"}) &&
                 kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", d + "photo.png"});
    }
    static void TearDownTestSuite()
    {
        // Deleting the temporary directory object also removes the generated files from the disk.
        delete s_media;
        s_media = nullptr;
    }

    void SetUp() override
    {
        PackageDialogsTest::SetUp();
        ASSERT_TRUE(s_made) << "the ffmpeg program could not make the test files";
        kvtest::fillPresetLibraries();
        // Projects left from an earlier run would change the outcome, for instance the number that
        // an imported title gets, so the stored projects and the preview cache go before the
        // storage is made.
        for (const char *name : {"documents_v4", "documents_v3", "documents_v2", "documents", "previewcache"})
            ASSERT_TRUE(removeDirectory(CApplicaiton::dataFolderPath(name)));
        storage = std::make_unique<DocumentsStorage>();
        ASSERT_TRUE(ensureDir(DocumentsStorage::storageRoot()));
    }

    void TearDown() override
    {
        // The storage, made last, goes first, while what the base class set up is still there.
        storage.reset();
        PackageDialogsTest::TearDown();
    }

    static QString media(const QString &name) { return s_media->path() + "/" + name; }

    std::unique_ptr<DocumentsStorage> storage;
    // Catches message boxes for the whole case, so that the package jobs do not wait for an
    // answer. The texts add up until clear is called.
    MessageBoxCatcher user;
    static inline QTemporaryDir *s_media = nullptr;
    static inline bool s_made = false;
};

TEST_F(PackageDialogsEndToEnd, ThePageExportsTheTimelineFilesAndImportsThemIntoTheChosenFolder)
{
    Document *trip = storage->createDocument();
    ASSERT_TRUE(trip);
    trip->setTitle(QStringLiteral("Поездка"));
    MediaLibraryModel *library = trip->libraryModel();
    // Two files enter the library but only the video gets a clip, so an export of the timeline
    // files must differ from one of the whole library.
    library->addFiles({media("walk.avi"), media("photo.png")});
    QString walk;
    // The item is found by its file name, so the case does not depend on the order of the rows.
    for (int row = 0; row < library->rowCount(); ++row) {
        const MediaLibraryItem item = library->item(library->index(row, 0));
        if (item.file.fileName() == QLatin1String("walk.avi"))
            walk = item.uuid;
    }
    ASSERT_FALSE(walk.isEmpty());
    ASSERT_FALSE(
        trip->createClip(Enums::VideoClip, trip->mainVideoTrack(true), walk, Time(), Time::fromMsecs(1000)).isEmpty());
    ASSERT_TRUE(storage->saveDocument(trip));

    // The page asks the shell, the user names the file and confirms the recommended mode.
    ProjectsShell shell;
    const QMap<int, qint64> sizes = storage->exportSizes(trip);
    QString package;
    // No mode has the value -1, so the later comparison proves that the shell wrote its answer
    // here.
    int mode = -1;
    // Has to be registered before the call that opens the dialog, because that call does not
    // return until the dialog is answered. An ASSERT that fails inside leaves only the lambda, not
    // the test.
    dialogtest::whenShown([] {
        auto *dialog = shownDialog<ExportDocumentDialog>();
        ASSERT_TRUE(dialog);
        dialog->fileNameEdit()->setText(QStringLiteral("поездка.ZEP"));
        kvtest::userClick(dialog->dialogButton(ExportDocumentDialog::ExportButton));
    });
    ASSERT_TRUE(shell.askExportTarget(trip->title(), sizes, nullptr, &package, &mode));
    EXPECT_EQ(package, path("out/поездка.ZEP"));
    EXPECT_EQ(mode, int(DocumentsStorage::ExportTimelineFiles));
    storage->exportDocument(trip, package, static_cast<DocumentsStorage::ExportDocumentMode>(mode));
    EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Ваш проект был успешно экспортирован!")});

    QStringList entries;
    ProjectPackage reader;
    ASSERT_TRUE(reader.open(package, ProjectPackage::ReadMode));
    // After open the reader already stands on the first entry, so the name is read before moving
    // on; a plain while loop over nextEntry would lose document.json.
    do {
        entries << reader.entryName();
    } while (reader.nextEntry());
    // The media entry is named by the item's uuid, not by its file name.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("document.json"), walk})) << "the photo is not on the timeline";

    // And back in: the page offers a file that is no package; in the dialog the user picks the
    // package instead and the target folder.
    ASSERT_TRUE(QDir().mkpath(path("imported")));
    ASSERT_TRUE(writeAll(path("wrong.zep"), "not a package"));
    QString folder;
    QString chosen;
    // The package path is captured by value, so the lambda keeps its own copy whenever it runs.
    dialogtest::whenShown([this, package] {
        auto *dialog = shownDialog<ImportDocumentDialog>();
        ASSERT_TRUE(dialog);
        dialog->projectFileEdit()->setPath(package);
        dialog->importFolderEdit()->setPath(path("imported"));
        kvtest::userClick(dialog->dialogButton(ImportDocumentDialog::ImportButton));
    });
    ASSERT_TRUE(shell.askImportFolder(path("wrong.zep"), nullptr, &folder, &chosen));
    // The package comes back separately because it may differ from the one offered: wrong.zep went
    // in and the user's choice came out.
    EXPECT_EQ(chosen, package);
    EXPECT_EQ(folder, path("imported"));
    EXPECT_EQ(settings().importProjectDirPath(), path("imported"));
    EXPECT_EQ(settings().importProjectFilePath(), path("out"));
    // Drops the message about the successful export, so that a failed import below reports only
    // its own texts.
    user.clear();
    Document *imported = storage->importDocument(chosen, folder);
    ASSERT_TRUE(imported) << user.texts().join("; ").toStdString();
    // The exported project is still in the storage under the plain title, so the imported one gets
    // a number to stay distinct.
    EXPECT_EQ(imported->title(), QStringLiteral("Поездка (1)"));
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // The import puts a number before the original file name. Only the video arrives, as the photo
    // was not in the package.
    ASSERT_EQ(files, QStringList{QStringLiteral("00001 walk.avi")});
    QFile copy(folder + "/" + files.first());
    QFile original(media("walk.avi"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // Equal bytes show that the media went through the package unchanged, with no new encoding on
    // the way.
    EXPECT_EQ(copy.readAll(), original.readAll());
}
