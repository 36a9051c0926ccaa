// What the user does on the projects page: delete with its question, the keys, the tile's menu and
// where it opens, copies, and project packages written and read through the storage's real jobs
// (the package folder naming of an import, a damaged package).
#include "tests/pages/projectspagetesting.h"

#include "document/settingsprovider.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/eventloopstallwatch.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/poolgate.h"
#include "tests/support/processeventsuntil.h"
#include "tests/support/screenpixels.h"
#include "tests/support/syntheticproject.h"
#include "uilib/capplicaiton.h"
#include "uilib/popup/cwindowmenu.h"
#include "widgets/doctitlelineedit.h"
#include "widgets/progressdialog.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace kvtest;

namespace {

// Drives the projects page through the signals, keys and menu clicks a user would cause, then
// checks the page, the storage and the folders on disk against one another. The menu cases share
// one path: a menu is opened on a tile, found among the page's children by its being visible, and
// its entries are picked by their exact text. It is hidden before another is looked for, so that
// the lookup cannot return the old one. Work that ends later is awaited by turning the event loop
// until a condition holds. Answers to modal questions are arranged before the action that raises
// them.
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
        // A layout item may be a spacer with no widget, or hold a widget that is not a button; the
        // cast gives null for both, so only button texts reach the list and its order is that of
        // the layout.
        if (auto *button = qobject_cast<CButton *>(items->itemAt(index)->widget()))
            texts << button->text();
    }
    return texts;
}

// Nested children are searched too and the text must match in full; null means the menu has no
// such entry. A disabled entry is found like an enabled one, which lets a case ask for its state.
CButton *menuEntry(CWindowMenu *menu, const QString &text)
{
    for (CButton *button : menu->findChildren<CButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The menus are hidden, not deleted, so they can remain children of the page; this is why openMenu
// has to test for visibility. The events are turned afterwards so that whatever the hiding queued
// is handled before the next step.
void closeMenus(MyVideosLibrary *page)
{
    for (CWindowMenu *menu : page->findChildren<CWindowMenu *>())
        menu->hide();
    QApplication::processEvents();
}

// The parent folders are made first because QFile does not create them. A file already at the path
// is truncated. The default single byte is enough where only the file's existence counts, and the
// path is handed back so that a call can stand inside an initialiser.
QString makeProjectsPageFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A file that cannot be opened gives the same empty array as a file without content, so existence
// has to be checked apart wherever the difference matters.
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
    // The path is taken while the document exists, because the check after the deletion can no
    // longer ask the storage for it.
    const QString folder = shell->storage->documentFolder(kept);
    ASSERT_TRUE(QFileInfo(folder).isDir());

    QString text;
    QString title;
    // The answer has to be waiting before the signal: the question comes up inside the emit, and
    // its text and title are read straight after it.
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
    // Only the pointer's value is compared; the document behind it may already be destroyed, so
    // nothing may be read through it from here on.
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
    // The project made last starts as the current one. Without this the later check on the first
    // project would not show that anything had changed.
    ASSERT_EQ(shell->current, second);

    // Sent by hand because the check needs the event object itself after delivery. A QKeyEvent
    // starts out accepted, so a false flag afterwards means that the page ignored it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &escape);
    EXPECT_FALSE(escape.isAccepted()) << "Escape goes on to the window";

    page->selectDocument(first);
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(shell->current, first);
    EXPECT_EQ(finished.count(), 1);
    // Enter on the number pad arrives with KeypadModifier set. That flag must not count as a
    // modifier the way Shift does, so the count goes to 2 here and stays at 2 after Shift+Return.
    QTest::keyClick(page, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(finished.count(), 2);
    QTest::keyClick(page, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(finished.count(), 2) << "a modified Return opens nothing";

    // A widget has keyboard focus only within the active window, so the page is activated before
    // F2 is expected to move the focus into the title.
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
    // These three entries lead the menu in each case. The delete entry stays last, and the two
    // entries that need the exported file come between them.
    const QStringList always{QStringLiteral("Открыть проект"), QStringLiteral("Создать копию"),
                             QStringLiteral("Экспортировать проект")};

    // The last field is the path the document holds once the menu has been opened. Opening it
    // drops a path whose file is missing: the third case goes in with gone.mp4 and comes out with
    // an empty string, while the second keeps film.mp4.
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

    // The cursor is moved before the signal is sent, because the menu's place is measured below
    // against the real cursor and not against the point the signal carries.
    QCursor::setPos(tile->mapToGlobal(QPoint(40, 60)));
    emit tile->customContextMenuRequested(QPoint(40, 60));
    CWindowMenu *atCursor = openMenu(page);
    ASSERT_NE(atCursor, nullptr);
    // The distance is the horizontal offset plus the vertical one: a corner 25 pixels right and 15
    // down of the cursor makes 40 and passes, 30 and 15 makes 45 and fails.
    EXPECT_LE((atCursor->geometry().topLeft() - QCursor::pos()).manhattanLength(), 40)
        << "menu at " << atCursor->x() << "," << atCursor->y();
    closeMenus(page);

    kvtest::userClick(tile->menuButton());
    QApplication::processEvents();
    CWindowMenu *beside = openMenu(page);
    ASSERT_NE(beside, nullptr);
    // The button is put into screen coordinates because the menu's geometry is compared with it
    // directly.
    const QRect button(tile->menuButton()->mapToGlobal(QPoint()), tile->menuButton()->size());
    // Beside the button: touching it above or below, not at the cursor.
    const QRect grown = button.adjusted(-beside->width(), -beside->height() - 8, beside->width(), beside->height() + 8);
    // The grown rectangle allows a gap of at most 8 pixels above or below the button. With a menu
    // 150 high and a button whose last row is 300, the limit is row 458, so the menu may start at
    // row 309 at the latest. The next check rules out a menu lying over the button, which this one
    // alone would let through.
    EXPECT_TRUE(grown.contains(beside->geometry()));
    EXPECT_FALSE(beside->geometry().intersects(button));
    EXPECT_EQ(page->selectedTile(), tile) << "the menu button selects its tile";
    closeMenus(page);
}

// The tile's menu is the dark window kind the page asks for, its items read on it (4.5:1 at least),
// and it opens inside the editor's window on a laptop screen and on a large one.
TEST_F(ProjectsPageTest, TheMenuReadsClearlyAndOpensInsideTheWindow)
{
    Document *document = projectAt(local(16, 9), QStringLiteral("Фильм"));
    for (const QSize &screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        // Each screen size gets a page from a new makePage call, so the tile has to be looked up
        // again on that page; the document is the same in both rounds.
        MyVideosLibrary *page = makePage();
        page->setGeometry(QRect(QPoint(0, 0), screen));
        page->show();
        QApplication::processEvents();
        MyVideosClipWidget *tile = page->tileOf(document);
        ASSERT_NE(tile, nullptr);
        kvtest::userClick(tile->menuButton());
        QApplication::processEvents();
        CWindowMenu *menu = openMenu(page);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->styleType(), 2);
        EXPECT_TRUE(page->window()->geometry().contains(menu->geometry()))
            << "menu " << menu->x() << "," << menu->y() << " " << menu->width() << "x" << menu->height();
        EXPECT_LT(menu->width(), 300) << "as wide as its items";

        // Grabbing the menu alone makes its own corner the origin of the picture. The conversion
        // drops the alpha channel, so the contrast is measured on plain opaque colours.
        const QImage picture = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double ratio = picture.devicePixelRatio();
        for (CButton *item : menu->findChildren<CButton *>()) {
            // A hidden button is not in the picture and one without text has nothing to read, so
            // neither can be measured.
            if (!item->isVisible() || item->text().isEmpty())
                continue;
            SCOPED_TRACE(item->text().toStdString());
            // The text rectangle is relative to the button; it is moved into the menu's
            // coordinates to match the grabbed picture.
            const QRect text = item->textRect().translated(item->mapTo(menu, QPoint(0, 0)));
            // The rectangle is in logical pixels and the picture in device pixels. QRect's right
            // and bottom are inclusive, so 1 is added before scaling and taken off afterwards: at
            // a ratio of 1.5 a text from 10 to 19 covers pixels 15 to 29, which is 15 pixels for
            // 10.
            const QRect pixels(QPoint(int(text.left() * ratio), int(text.top() * ratio)),
                               QPoint(int((text.right() + 1) * ratio) - 1, int((text.bottom() + 1) * ratio) - 1));
            EXPECT_GE(kvtest::drawnContrast(picture, pixels), 4.5);
        }
        closeMenus(page);
    }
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
    // The click only starts the copy, so the case waits until the storage lists two documents. The
    // events turned after that let the page catch up with its tile and selection before they are
    // checked.
    ASSERT_TRUE(processEventsUntil([&] { return shell->storage->documents().size() == 2; }, 60000));
    QApplication::processEvents();

    ASSERT_EQ(shell->storage->documents().size(), 2);
    // A new document joins the storage's list at the end, so the last entry is the copy.
    Document *copy = shell->storage->documents().last();
    ASSERT_NE(page->tileOf(copy), nullptr);
    EXPECT_EQ(page->selectedTile(), page->tileOf(copy));
    EXPECT_NE(copy->title(), document->title());
}

namespace {

// A project of many scenes as the editor leaves it in the projects folder: its file and a picture of
// every scene in "imagecache" (and, when asked, one more picture of that many bytes).
QString writeProjectOfScenes(const QString &uuid, const QString &title, int scenes, qint64 bigPictureBytes = 0)
{
    // The project is written straight to disk without the storage's help, so callers do this
    // before makePage and then find it listed. The uuid names the folder and also goes into the
    // project's own data.
    const QString folder = DocumentsStorage::storageRoot() + QLatin1Char('/') + uuid;
    QDir().mkpath(folder + QStringLiteral("/imagecache"));
    // The second argument is half the scene count, 150 for 300 scenes and 5 for 10. For a single
    // scene the integer division gives 0, which qMax raises to 1.
    const QByteArray text =
        SyntheticProject(scenes, qMax(1, scenes / 2)).withTitles().withMeta(uuid, title, false).toBytes();
    makeProjectsPageFile(folder + QStringLiteral("/document.json"), text);
    // The picture is encoded once in memory and the same bytes are written under each scene's
    // number, so 300 scenes need 300 small writes but one encoding.
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 85);
    for (int i = 0; i < scenes; ++i)
        makeProjectsPageFile(QStringLiteral("%1/imagecache/%2.jpg").arg(folder).arg(i), jpeg);
    // The bytes of this file are no image. It serves by its length alone, as something for a file
    // copy to run into a size limit on.
    if (bigPictureBytes > 0)
        makeProjectsPageFile(folder + QStringLiteral("/imagecache/big.jpg"), QByteArray(int(bigPictureBytes), 'j'));
    return folder;
}

// Every file below a folder with its bytes, by its path relative to the folder.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    // The map is ordered by relative path, so two folders can be compared with == whatever order
    // the iterator visits them in. Hidden files are taken in as well, so that a stray one makes
    // the folders differ.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

// The list is sorted by name so that two snapshots can be compared as they are, and hidden entries
// are included so that a leftover with a dotted name would show.
QStringList rootEntries()
{
    return QDir(DocumentsStorage::storageRoot())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The tiles' titles as the user reads them, in the page's order.
QStringList shownTitles(MyVideosLibrary *page)
{
    QStringList titles;
    for (MyVideosGroupWidget *group : page->groups()) {
        for (MyVideosClipWidget *tile : group->tiles())
            titles << tile->titleEdit()->text();
    }
    return titles;
}

} // namespace

// Three hundred scenes copied from the tile's menu: the page goes on while the copy is made (a timer
// keeps ticking, without a stall), the progress window says a copy is being made, the project can be
// neither copied again nor deleted meanwhile, and the copy arrives as a tile of its own, selected,
// under its title, with every file of the original.
TEST_F(ProjectsPageTest, ACopyOfManyScenesIsMadeWhileThePageGoesOnAndArrivesAsItsOwnTile)
{
    const QString uuid = QStringLiteral("{00000000-0000-4000-8000-000000000300}");
    const QString source = writeProjectOfScenes(uuid, QStringLiteral("Фильм"), 300);
    MyVideosLibrary *page = makePage();
    page->show();
    ASSERT_EQ(shell->storage->documents().size(), 1);
    Document *original = shell->storage->documents().first();
    page->selectDocument(original);
    MessageBoxCatcher boxes;
    // The signal also comes for a copy that failed, then with a null copy. The waits therefore
    // watch the counter, and the pointer tells whether there was success; counting also shows that
    // the signal came just once.
    Document *arrived = nullptr;
    int ended = 0;
    QObject::connect(shell->storage.get(), &DocumentsStorage::copyFinished, page, [&](Document *, Document *copy) {
        arrived = copy;
        ++ended;
    });
    // The event loop turns while the copy waits for a worker, and while it is being made.
    EventLoopStallWatch waiting;
    EventLoopStallWatch copying;
    ProgressDialog *window = ProgressDialog::instance();
    {
        // The workers wait until the case has looked at the page while the copy is pending.
        PoolGate gate(QThreadPool::globalInstance());
        // The case rests on the gate really holding the workers. Otherwise the copy could be
        // finished before the checks on its pending state are made.
        ASSERT_TRUE(gate.isHolding());
        waiting.start();
        page->showContextMenu(page->tileOf(original), QRect());
        // The click returns with the job still queued behind the gate, so the title list read next
        // must be unchanged.
        kvtest::userClick(menuEntry(openMenu(page), QStringLiteral("Создать копию")));
        EXPECT_EQ(shownTitles(page), QStringList{QStringLiteral("Фильм")}) << "the copy is made off the click";

        closeMenus(page);
        // The menu is closed and opened again, so that its entries are checked as they are offered
        // while the copy is pending.
        page->showContextMenu(page->tileOf(original), QRect());
        CWindowMenu *menu = openMenu(page);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menuEntry(menu, QStringLiteral("Создать копию"))->isEnabled());
        EXPECT_FALSE(menuEntry(menu, QStringLiteral("Удалить"))->isEnabled());
        EXPECT_TRUE(menuEntry(menu, QStringLiteral("Открыть проект"))->isEnabled());
        closeMenus(page);
        // Deleting is tried by the key and by the tile's close button. The catcher records the
        // text of the boxes shown, so an empty list afterwards means that neither way came as far
        // as asking.
        QTest::keyClick(page, Qt::Key_Delete);
        emit page->tileOf(original)->closeClicked();
        EXPECT_TRUE(boxes.texts().isEmpty()) << "no question about deleting a project being copied";
        // This call goes past the disabled menu entry to the storage, which has to refuse the
        // second copy itself by returning false.
        EXPECT_FALSE(shell->storage->duplicateDocument(original)) << "a second copy of the same project";

        // Half a second on, the user sees that a copy is being made.
        ASSERT_TRUE(processEventsUntil([&] { return window->isVisible(); }, 10000));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Копирование проекта…"));
        EXPECT_FALSE(window->pauseButton()->isVisibleTo(window));
        // This watch is stopped before the workers are let go, so its ticks belong to the wait
        // alone; the copy is measured by the second watch.
        waiting.stop();
        EXPECT_GE(waiting.ticks(), 10) << "the event loop turned while the copy waited";
        QElapsedTimer copyTime;
        copyTime.start();
        copying.start();
        // The second watch is already running at this point, so it sees the copy from its
        // beginning. The wait that follows could not end while the workers were still held.
        gate.release();
        ASSERT_TRUE(processEventsUntil([&] { return ended > 0; }, 60000));
        copying.stop();
        RecordProperty("copyMs", std::to_string(copyTime.elapsed()));
    }
    RecordProperty("longestGapMs", std::to_string(copying.longestGapMs()));
    // One tick is enough here because a fast disk may finish the copy very soon; the check on the
    // longest gap is what limits a stall.
    EXPECT_GE(copying.ticks(), 1);
    // Even an idle event loop leaves a gap of one tick between two timer events, so the limit is
    // that tick plus 100 ms.
    EXPECT_LE(copying.longestGapMs(), EventLoopStallWatch::TickMs + 100)
        << "the event loop stalled during the copy: " << copying.longestGapParts().toStdString();

    ASSERT_NE(arrived, nullptr) << boxes.texts().join('\n').toStdString();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
    QStringList titles = shownTitles(page);
    // Both titles are sorted because the order of the tiles on the page is not what is being
    // checked.
    titles.sort();
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Фильм"), QStringLiteral("Фильм – Копия")}));
    EXPECT_EQ(page->selectedTile(), page->tileOf(arrived));
    // The progress window may stay up a little after the signal, so its closing is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return !window->isVisible(); }, 10000));

    const QString copyFolder = DocumentsStorage::storageRoot() + QLatin1Char('/') + arrived->uuid();
    QMap<QString, QByteArray> copied = filesBelow(copyFolder);
    QMap<QString, QByteArray> originals = filesBelow(source);
    // 300 scene pictures and one document.json make 301 files.
    EXPECT_EQ(copied.size(), 301);
    // The project file is left out on both sides because the copy has a uuid and a title of its
    // own. What remains, the pictures, must agree in name and in each byte.
    copied.remove(QStringLiteral("document.json"));
    originals.remove(QStringLiteral("document.json"));
    EXPECT_TRUE(copied == originals) << "the scenes' pictures differ";
    QStringList expectedRoot{uuid, arrived->uuid()};
    expectedRoot.sort();
    EXPECT_EQ(rootEntries(), expectedRoot) << "nothing but the two projects in the projects folder";

    // Once the copy is there the project may be copied and deleted again.
    page->showContextMenu(page->tileOf(original), QRect());
    EXPECT_TRUE(menuEntry(openMenu(page), QStringLiteral("Создать копию"))->isEnabled());
    EXPECT_TRUE(menuEntry(openMenu(page), QStringLiteral("Удалить"))->isEnabled());
    closeMenus(page);
}

// A copy that fails says why in a box, and the page lists nothing new: a scene picture larger than
// the disk takes (a file-size limit stands in for a full disk), a project file gone since the list
// was read.
TEST_F(ProjectsPageTest, AFailedCopyIsToldAndListsNothingNew)
{
    const qint64 limit = 256 * 1024;
    struct Case
    {
        const char *name;
        qint64 bigPicture;
        bool removeProjectFile;
        QString message;
    };
    // The first case's picture is 262145 bytes against a limit of 262144, so it fails by a single
    // byte. The second case sets no limit, and its message gives no reason after the project's
    // title.
    const Case cases[] = {
        {"a picture past the room on the disk", limit + 1, false,
         QStringLiteral("Не удалось создать копию проекта «Фильм»: файл превысил допустимый размер.")},
        {"the project file gone", 0, true, QStringLiteral("Не удалось создать копию проекта «Фильм».")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The page goes before the shell, because it shows the documents of the storage that the
        // shell owns.
        page.reset();
        // The double registers itself: the one before must be gone first.
        shell.reset();
        shell = std::make_unique<ProjectsShellDouble>();
        // The folder is emptied and made again for each round, so that the list holds just the
        // project written below and the counts and snapshots start from a known state.
        ASSERT_TRUE(removeDirectory(DocumentsStorage::storageRoot()));
        ASSERT_TRUE(ensureDir(DocumentsStorage::storageRoot()));
        // The counter is padded with zeros to twelve digits: the rounds get uuids ending in
        // 000000000001 and 000000000002, so no two rounds share a project folder.
        const QString uuid = QStringLiteral("{00000000-0000-4000-8000-%1}").arg(++n, 12, 10, QLatin1Char('0'));
        const QString source = writeProjectOfScenes(uuid, QStringLiteral("Фильм"), 10, c.bigPicture);
        MyVideosLibrary *projectsPage = makePage();
        projectsPage->show();
        ASSERT_EQ(shell->storage->documents().size(), 1);
        Document *original = shell->storage->documents().first();
        // The file is removed only after the page has listed the project, so the copy starts from
        // a document the storage knows but whose file is no longer there.
        if (c.removeProjectFile) {
            ASSERT_TRUE(QFile::remove(source + QStringLiteral("/document.json")));
        }
        const QStringList before = rootEntries();
        // A second storage reads the folder afresh, as a new start of the program would. Its count
        // is compared with the one taken before the copy and not with 1, since in the second case
        // the project has already lost its file.
        const auto listedAtAStart = [] {
            DocumentsStorage next;
            next.reload();
            return next.documents().size();
        };
        const int listedBefore = listedAtAStart();
        int ended = 0;
        Document *arrived = nullptr;
        QObject::connect(shell->storage.get(), &DocumentsStorage::copyFinished, projectsPage,
                         [&](Document *, Document *copy) {
                             arrived = copy;
                             ++ended;
                         });

        MessageBoxCatcher boxes;
        {
            // The limit is set only now because the large picture, itself over the limit, had to
            // be written first. It is lifted at the end of this block, so that the checks after it
            // run without it.
            std::unique_ptr<FileSizeLimit> full;
            if (c.bigPicture > 0) {
                full = std::make_unique<FileSizeLimit>(limit);
                ASSERT_TRUE(full->isSet());
            }
            projectsPage->showContextMenu(projectsPage->tileOf(original), QRect());
            kvtest::userClick(menuEntry(openMenu(projectsPage), QStringLiteral("Создать копию")));
            ASSERT_TRUE(processEventsUntil([&] { return ended > 0; }, 60000));
        }
        EXPECT_EQ(arrived, nullptr);
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(shownTitles(projectsPage), QStringList{QStringLiteral("Фильм")});
        EXPECT_EQ(shell->storage->documents(), DocumentsList{original});
        EXPECT_EQ(rootEntries(), before) << "nothing of the copy is left in the projects folder";
        EXPECT_EQ(listedAtAStart(), listedBefore);
    }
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
    // The folder takes the package's base name, and a number is added while a folder with content
    // stands in the way: with Film and Film_1 each holding a file, Film_2 is next. The package
    // itself is not created here; its path alone is enough to find the name.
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
        // Comparing as QDir and not as strings lets the "." of the first case match the chosen
        // folder itself.
        EXPECT_EQ(QDir(folder), QDir(chosen.filePath(c.expected)));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        // The flag is true only for a folder that the call made. It stays false when the chosen
        // folder is used and when the empty Film, prepared by the case, is taken over.
        EXPECT_EQ(created, c.expected != "." && c.folders.isEmpty());
    }
}

TEST(ProjectsPageImportFolder, AFolderThatCannotBeMadeIsToldAndNothingIsImported)
{
    QTemporaryDir chosen;
    // This file makes the chosen folder non-empty, which is what sends the import on to a folder
    // named after the package.
    makeProjectsPageFile(chosen.filePath(QStringLiteral("a.txt")));
    // A plain file stands where the folder would go.
    makeProjectsPageFile(chosen.filePath(QStringLiteral("Film")));
    QString text;
    QString title;
    answerMessageBox(QStringLiteral("ОК"), &text, &title);
    const QString folder = MyVideosLibrary::importTargetFolder(chosen.path(), QStringLiteral("/elsewhere/Film.kvp"));
    // The empty path is how the caller learns of the failure; the box is for the user.
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(text, QStringLiteral("Не удалось создать папку «%1»")
                        .arg(QDir::toNativeSeparators(chosen.filePath(QStringLiteral("Film")))));
    EXPECT_EQ(title, QStringLiteral("Предупреждение!"));
}

// Adds what real packages need: application settings kept in a temporary file, and a photo that
// ffmpeg makes for the project's library. Cases build a project with projectWithPhoto, export it
// and bring the package back with importThroughThePage.
class ProjectsPagePackages : public ProjectsPageTest
{
protected:
    void SetUp() override
    {
        ProjectsPageTest::SetUp();
        settings = std::make_unique<SettingsProvider>(work.filePath("settings.ini"), QSettings::IniFormat);
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(settings.get());
        picture = work.filePath(QStringLiteral("media/picture.png"));
        // The folder is made first because ffmpeg does not create the folder of its output file.
        QDir().mkpath(work.filePath(QStringLiteral("media")));
        // A failure here is fatal to the set-up, so GoogleTest leaves out the case's body but
        // still runs TearDown.
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", picture}));
    }
    void TearDown() override
    {
        // The base is torn down while the settings are still in place. The application's pointer
        // is cleared after that but before the fixture's members are destroyed, or it would be
        // left pointing at a deleted provider.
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
        // The library is searched for the photo by its path to learn the uuid that createClip
        // needs. Both sides are made absolute, so that two notations of the same path still match.
        for (int row = 0; row < library->rowCount(); ++row) {
            const MediaLibraryItem item = library->item(library->index(row, 0));
            if (item.file.absoluteFilePath() == QFileInfo(picture).absoluteFilePath())
                uuid = item.uuid;
        }
        // The function returns a value, so the fatal ASSERT macros cannot be used in it; a failure
        // is recorded and the function goes on.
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
        // The answer is registered before the import starts, because the dialog then runs its own
        // event loop and importProject does not return until it is closed.
        onModal<QFileDialog>([package](QFileDialog *dialog) {
            dialog->selectFile(package);
            // QFileDialog declares accept as protected while QDialog has it public, so the cast
            // makes it callable; being virtual, it still runs the file dialog's own version.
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
    // The shell double gives this path when the page asks where to export, so it is set before the
    // menu entry is clicked.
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
    // The message about the export is dropped, so that anything caught from here on belongs to the
    // import.
    boxes.clear();
    importThroughThePage(page, package);

    EXPECT_EQ(shell->importAskedFor, package);
    // The page also keeps the chosen package's path in the application's settings.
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
    // QDir sorts by name without regard to case unless told otherwise, so the order is fixed. The
    // file that was there before must still be present beside the new folder.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Film", "notes.txt"}));
}

TEST_F(ProjectsPagePackages, ADamagedPackageIsToldAndLeavesNothingBehind)
{
    Document *document = projectWithPhoto();
    MyVideosLibrary *page = makePage();
    const QString package = work.filePath(QStringLiteral("Film.kvp"));
    MessageBoxCatcher boxes;
    // The export goes straight through the storage, since the way through the menu is not what
    // this case is about.
    shell->storage->exportDocument(document, package, DocumentsStorage::ExportWholeLibrary);
    ASSERT_TRUE(QFileInfo(package).isFile());
    // A download cut short in the middle of the photo.
    QFile cut(package);
    // The last 100 bytes go and the beginning stays as it was, so the file still starts like a
    // proper package.
    ASSERT_TRUE(cut.resize(cut.size() - 100));

    const QString target = work.filePath(QStringLiteral("imports"));
    makeProjectsPageFile(target + QStringLiteral("/notes.txt"));
    shell->importFolder = target;
    // Taken before the import, so that a project folder left half made would show as a difference
    // at the end.
    const QStringList projectFolders =
        QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    boxes.clear();
    importThroughThePage(page, package);

    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("Не удалось загрузить проект: файл «%1» повреждён (часть его "
                                                         "данных обрезана или испорчена).")
                                              .arg(package)}));
    EXPECT_EQ(shell->storage->documents().size(), 1);
    EXPECT_EQ(page->groups().size(), 1);
    // No Film folder may remain beside the notes, although the non-empty target calls for a folder
    // of the project's own.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"notes.txt"}));
    EXPECT_EQ(QDir(DocumentsStorage::storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), projectFolders);
}
