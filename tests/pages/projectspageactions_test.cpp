// What the user does on the projects page: delete with its question, the keys, the tile's menu and
// where it opens, copies, and project packages written and read through the storage's real jobs
// (the package folder naming of an import, a damaged package).
#include "tests/pages/projectspagetesting.h"

#include "document/settingsprovider.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "uilib/capplicaiton.h"
#include "uilib/popup/cwindowmenu.h"
#include "widgets/doctitlelineedit.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace kvtest;

namespace {

CWindowMenu *openMenu(MyVideosLibrary *page)
{
    const QList<CWindowMenu *> menus = page->findChildren<CWindowMenu *>();
    for (CWindowMenu *menu : menus) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

// The menu's entries from top to bottom.
QStringList entriesOf(CWindowMenu *menu)
{
    QStringList texts;
    QBoxLayout *items = menu->itemLayout();
    for (int index = 0; index < items->count(); ++index) {
        if (auto *button = qobject_cast<CButton *>(items->itemAt(index)->widget()))
            texts << button->text();
    }
    return texts;
}

CButton *menuEntry(CWindowMenu *menu, const QString &text)
{
    for (CButton *button : menu->findChildren<CButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void closeMenus(MyVideosLibrary *page)
{
    for (CWindowMenu *menu : page->findChildren<CWindowMenu *>())
        menu->hide();
    QApplication::processEvents();
}

QString makeProjectsPageFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(ProjectsPageTest, DeletingAsksAndOnlyYesRemovesTheProject)
{
    Document *kept = projectAt(local(16, 9), QStringLiteral("Отпуск"));
    MyVideosLibrary *page = makePage();
    page->show();
    const QString folder = shell->storage->documentFolder(kept);
    ASSERT_TRUE(QFileInfo(folder).isDir());

    QString text;
    QString title;
    answerMessageBox(QStringLiteral("Нет"), &text, &title);
    emit page->tileOf(kept)->closeClicked();
    EXPECT_EQ(text, QStringLiteral("Вы уверены что хотите удалить проект «Отпуск»?"));
    EXPECT_EQ(title, QStringLiteral("Важно!"));
    EXPECT_EQ(shell->storage->documents().size(), 1);
    EXPECT_NE(page->tileOf(kept), nullptr);

    // The Delete key asks the same about the selected tile.
    page->selectDocument(kept);
    answerMessageBox(QStringLiteral("Да"));
    QTest::keyClick(page, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_FALSE(shell->storage->documents().contains(kept));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(page->groups().size(), 1) << "the replacement project the storage makes is the only one left";
}

TEST_F(ProjectsPageTest, KeysOpenAndRenameTheSelectedTileAndLetEscapeThrough)
{
    Document *first = projectAt(local(16, 8), QStringLiteral("Первый"));
    Document *second = projectAt(local(16, 9), QStringLiteral("Второй"));
    MyVideosLibrary *page = makePage();
    page->show();
    QSignalSpy finished(page, &PageWithToolbar::finished);
    ASSERT_EQ(shell->current, second);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &escape);
    EXPECT_FALSE(escape.isAccepted()) << "Escape goes on to the window";

    page->selectDocument(first);
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(shell->current, first);
    EXPECT_EQ(finished.count(), 1);
    QTest::keyClick(page, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(finished.count(), 2);
    QTest::keyClick(page, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(finished.count(), 2) << "a modified Return opens nothing";

    QApplication::setActiveWindow(page);
    QTest::keyClick(page, Qt::Key_F2);
    EXPECT_TRUE(page->tileOf(first)->titleEdit()->hasFocus());
}

TEST_F(ProjectsPageTest, TheMenuOffersPlayAndFolderOnlyWhileTheExportedFileExists)
{
    QTemporaryDir videos;
    const QString video = makeProjectsPageFile(videos.filePath(QStringLiteral("film.mp4")));
    Document *document = projectAt(local(16, 9), QStringLiteral("Фильм"));
    MyVideosLibrary *page = makePage();
    page->show();
    MyVideosClipWidget *tile = page->tileOf(document);
    const QStringList always{QStringLiteral("Открыть проект"), QStringLiteral("Создать копию"),
                             QStringLiteral("Экспортировать проект")};

    struct Case
    {
        const char *name;
        QString exported;
        QStringList entries;
        QString pathAfter;
    };
    const Case cases[] = {
        {"never exported", QString(), always + QStringList{QStringLiteral("Удалить")}, QString()},
        {"exported file present", video,
         always +
             QStringList{QStringLiteral("Воспроизвести"), QStringLiteral("Открыть папку"), QStringLiteral("Удалить")},
         video},
        {"exported file gone", videos.filePath(QStringLiteral("gone.mp4")),
         always + QStringList{QStringLiteral("Удалить")}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        document->setLastExportedPath(c.exported);
        page->showContextMenu(tile, QRect());
        CWindowMenu *menu = openMenu(page);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entriesOf(menu), c.entries);
        EXPECT_EQ(document->lastExportedPath(), c.pathAfter);
        closeMenus(page);
    }
}

TEST_F(ProjectsPageTest, ARightClickOpensTheMenuAtTheCursorAndTheMenuButtonBesideIt)
{
    Document *document = projectAt(local(16, 9), QStringLiteral("Фильм"));
    MyVideosLibrary *page = makePage();
    page->move(100, 100);
    page->show();
    QApplication::processEvents();
    MyVideosClipWidget *tile = page->tileOf(document);

    QCursor::setPos(tile->mapToGlobal(QPoint(40, 60)));
    emit tile->customContextMenuRequested(QPoint(40, 60));
    CWindowMenu *atCursor = openMenu(page);
    ASSERT_NE(atCursor, nullptr);
    EXPECT_LE((atCursor->geometry().topLeft() - QCursor::pos()).manhattanLength(), 40)
        << "menu at " << atCursor->x() << "," << atCursor->y();
    closeMenus(page);

    kvtest::userClick(tile->menuButton());
    QApplication::processEvents();
    CWindowMenu *beside = openMenu(page);
    ASSERT_NE(beside, nullptr);
    const QRect button(tile->menuButton()->mapToGlobal(QPoint()), tile->menuButton()->size());
    // Beside the button: touching it above or below, not at the cursor.
    const QRect grown = button.adjusted(-beside->width(), -beside->height() - 8, beside->width(), beside->height() + 8);
    EXPECT_TRUE(grown.contains(beside->geometry()));
    EXPECT_FALSE(beside->geometry().intersects(button));
    EXPECT_EQ(page->selectedTile(), tile) << "the menu button selects its tile";
    closeMenus(page);
}

TEST_F(ProjectsPageTest, ACopyFromTheMenuGetsItsOwnTileAndTheSelection)
{
    Document *document = projectAt(local(16, 9), QStringLiteral("Фильм"));
    MyVideosLibrary *page = makePage();
    page->show();
    page->showContextMenu(page->tileOf(document), QRect());
    CWindowMenu *menu = openMenu(page);
    ASSERT_NE(menu, nullptr);
    kvtest::userClick(menuEntry(menu, QStringLiteral("Создать копию")));
    QApplication::processEvents();
    QApplication::processEvents();

    ASSERT_EQ(shell->storage->documents().size(), 2);
    Document *copy = shell->storage->documents().last();
    ASSERT_NE(page->tileOf(copy), nullptr);
    EXPECT_EQ(page->selectedTile(), page->tileOf(copy));
    EXPECT_NE(copy->title(), document->title());
}

TEST(ProjectsPageImportFolder, APackageGetsAFolderOfItsOwnUnlessTheChosenOneIsEmpty)
{
    struct Case
    {
        const char *name;
        QStringList files; // made inside the chosen folder first
        QStringList folders;
        QString expected; // relative to the chosen folder; "." is the folder itself
    };
    const Case cases[] = {
        {"empty folder", {}, {}, QStringLiteral(".")},
        {"folder with files", {QStringLiteral("a.txt")}, {}, QStringLiteral("Film")},
        {"Film and Film_1 taken",
         {QStringLiteral("a.txt"), QStringLiteral("Film/x.mp4"), QStringLiteral("Film_1/y.mp4")},
         {},
         QStringLiteral("Film_2")},
        {"an empty Film is used again", {QStringLiteral("a.txt")}, {QStringLiteral("Film")}, QStringLiteral("Film")},
        {"a hidden file counts", {QStringLiteral(".hidden")}, {}, QStringLiteral("Film")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir chosen;
        for (const QString &file : c.files)
            makeProjectsPageFile(chosen.filePath(file));
        for (const QString &folder : c.folders)
            QDir().mkpath(chosen.filePath(folder));
        bool created = false;
        const QString folder =
            MyVideosLibrary::importTargetFolder(chosen.path(), QStringLiteral("/elsewhere/Film.kvp"), &created);
        EXPECT_EQ(QDir(folder), QDir(chosen.filePath(c.expected)));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(created, c.expected != "." && c.folders.isEmpty());
    }
}

TEST(ProjectsPageImportFolder, AFolderThatCannotBeMadeIsToldAndNothingIsImported)
{
    QTemporaryDir chosen;
    makeProjectsPageFile(chosen.filePath(QStringLiteral("a.txt")));
    // A plain file stands where the folder would go.
    makeProjectsPageFile(chosen.filePath(QStringLiteral("Film")));
    QString text;
    QString title;
    answerMessageBox(QStringLiteral("ОК"), &text, &title);
    const QString folder = MyVideosLibrary::importTargetFolder(chosen.path(), QStringLiteral("/elsewhere/Film.kvp"));
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(text, QStringLiteral("Не удалось создать папку «%1»")
                        .arg(QDir::toNativeSeparators(chosen.filePath(QStringLiteral("Film")))));
    EXPECT_EQ(title, QStringLiteral("Предупреждение!"));
}

class ProjectsPagePackages : public ProjectsPageTest
{
protected:
    void SetUp() override
    {
        ProjectsPageTest::SetUp();
        settings = std::make_unique<SettingsProvider>(work.filePath("settings.ini"), QSettings::IniFormat);
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(settings.get());
        picture = work.filePath(QStringLiteral("media/picture.png"));
        QDir().mkpath(work.filePath(QStringLiteral("media")));
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", picture}));
    }
    void TearDown() override
    {
        ProjectsPageTest::TearDown();
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(nullptr);
    }

    // A project with one photo in its library, written by the storage.
    Document *projectWithPhoto()
    {
        Document *document = projectAt(local(16, 9), QStringLiteral("Film"));
        // Added as the user adds it, through the media importer.
        MediaLibraryModel *library = document->libraryModel();
        library->addFiles({picture});
        QString uuid;
        for (int row = 0; row < library->rowCount(); ++row) {
            const MediaLibraryItem item = library->item(library->index(row, 0));
            if (item.file.absoluteFilePath() == QFileInfo(picture).absoluteFilePath())
                uuid = item.uuid;
        }
        EXPECT_FALSE(uuid.isEmpty());
        EXPECT_FALSE(document
                         ->createClip(Enums::PhotoClip, document->mainVideoTrack(true), uuid, Time(0),
                                      Time(5 * Time::TicksPerSecond))
                         .isEmpty());
        EXPECT_TRUE(shell->storage->saveDocument(document));
        return document;
    }

    // Runs the page's import with the file dialog answered with the package.
    void importThroughThePage(MyVideosLibrary *page, const QString &package)
    {
        onModal<QFileDialog>([package](QFileDialog *dialog) {
            dialog->selectFile(package);
            static_cast<QDialog *>(dialog)->accept();
        });
        page->importProject();
    }

    QTemporaryDir work;
    std::unique_ptr<SettingsProvider> settings;
    QString picture;
};

TEST_F(ProjectsPagePackages, AProjectExportedFromTheMenuComesBackInAFolderOfItsOwn)
{
    Document *document = projectWithPhoto();
    MyVideosLibrary *page = makePage();
    page->show();
    const QString package = work.filePath(QStringLiteral("out/Film.kvp"));
    QDir().mkpath(work.filePath(QStringLiteral("out")));
    shell->exportPath = package;

    MessageBoxCatcher boxes;
    page->showContextMenu(page->tileOf(document), QRect());
    kvtest::userClick(menuEntry(openMenu(page), QStringLiteral("Экспортировать проект")));
    QApplication::processEvents();
    EXPECT_EQ(shell->exportAskedFor, QStringLiteral("Film"));
    EXPECT_GT(shell->exportSizes.value(DocumentsStorage::ExportWholeLibrary), 0);
    ASSERT_TRUE(QFileInfo(package).isFile());
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("Ваш проект был успешно экспортирован!")}));

    // Imported into a folder that already holds something: the project's media get "Film".
    const QString target = work.filePath(QStringLiteral("imports"));
    makeProjectsPageFile(target + QStringLiteral("/notes.txt"));
    shell->importFolder = target;
    boxes.clear();
    importThroughThePage(page, package);

    EXPECT_EQ(shell->importAskedFor, package);
    EXPECT_EQ(settings->importProjectFilePath(), package);
    ASSERT_EQ(shell->storage->documents().size(), 2) << boxes.texts().join('\n').toStdString();
    Document *imported = shell->storage->documents().last();
    EXPECT_EQ(page->selectedTile(), page->tileOf(imported));
    // The photo, copied byte for byte into the project's own folder.
    const QStringList copied = QDir(target + QStringLiteral("/Film")).entryList(QDir::Files);
    ASSERT_EQ(copied.size(), 1)
        << QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString() << " / "
        << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(fileBytes(target + QStringLiteral("/Film/") + copied.first()), fileBytes(picture));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Film", "notes.txt"}));
}

TEST_F(ProjectsPagePackages, ADamagedPackageIsToldAndLeavesNothingBehind)
{
    Document *document = projectWithPhoto();
    MyVideosLibrary *page = makePage();
    const QString package = work.filePath(QStringLiteral("Film.kvp"));
    MessageBoxCatcher boxes;
    shell->storage->exportDocument(document, package, DocumentsStorage::ExportWholeLibrary);
    ASSERT_TRUE(QFileInfo(package).isFile());
    // A download cut short in the middle of the photo.
    QFile cut(package);
    ASSERT_TRUE(cut.resize(cut.size() - 100));

    const QString target = work.filePath(QStringLiteral("imports"));
    makeProjectsPageFile(target + QStringLiteral("/notes.txt"));
    shell->importFolder = target;
    const QStringList projectFolders =
        QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    boxes.clear();
    importThroughThePage(page, package);

    EXPECT_EQ(boxes.texts(),
              QStringList({QStringLiteral("Не удалось загрузить проект: неверный формат файла или он повреждён.")}));
    EXPECT_EQ(shell->storage->documents().size(), 1);
    EXPECT_EQ(page->groups().size(), 1);
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"notes.txt"}));
    EXPECT_EQ(QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), projectFolders);
}
