// The library list as a user works it: the context menu's entries, drags of mixed selections, the
// keys, presses that end over another item, a list that keeps one item selected, and the prompt of
// an empty library, also after the window moved to a screen of another scale. The items are real
// files taken in by the real importer.

#include "library/librarydragdata.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "tests/pages/librarypagetesting.h"
#include "uilib/csystemtools.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/dndvisualizer.h"

#include <QCursor>
#include <QDrag>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace librarypagetest;

namespace libraryviewtest {

// The entries are recognised by their shown text and compared as ordered lists, so a change of
// wording or order in the menu fails the cases below.
const QString kToTimeline = QStringLiteral("Добавить файл(ы) на таймлайн");
const QString kRemove = QStringLiteral("Удалить файл(ы) из Медиатеки");
const QString kShowInShell = QStringLiteral("Показать в проводнике");
const QString kClear = QStringLiteral("Очистить медиатеку");

// Puts the view on a proxy over a library model that starts empty in each case. A case that needs
// tiles calls fill() first, since rowOf(), select(), setMissing() and menuEntries() work on rows
// and laid out tiles; the cases of the empty prompt skip it and show the view themselves.
class LibraryView : public LibraryPageTest
{
protected:
    void SetUp() override
    {
        LibraryPageTest::SetUp();
        // Parks the pointer outside the 520 by 360 list, so a position left by an earlier case
        // does not hover over a tile.
        QCursor::setPos(QPoint(2000, 2000));
        proxy.setSourceModel(&model);
        proxy.setFolderUuid(MediaItemsUuids::UsersFolder);
        proxy.setSortMode(MediaLibraryProxyModel::SourceOrder);
        view = std::make_unique<MediaLibraryView>(MediaLibraryView::MediaLibrary);
        view->setModel(&proxy);
        view->setGeometry(0, 0, 520, 360);
    }
    void TearDown() override
    {
        // The view goes first: the base class then takes the generator away from the thumbnail
        // cache and destroys it.
        view.reset();
        LibraryPageTest::TearDown();
    }

    // Meant for one call per case: the row count is compared with the names of this call alone, so
    // a second call would fail. A failed ASSERT here leaves only fill(), not the case that called
    // it.
    void fill(const QStringList &names)
    {
        addFiles(model, names);
        ASSERT_EQ(model.rowCount(), names.size());
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // QListView may put its layout off until later; doing it now gives visualRect() the final
        // places the cases aim their clicks at.
        view->doItemsLayout();
        view->clearSelection();
    }
    // Searches the proxy's rows for the file name and returns the first match, or -1, for which
    // proxy.index() gives an invalid index. Look the row up again after each change instead of
    // keeping it: removing an item shifts the rows behind it.
    int rowOf(const QString &fileName) const
    {
        for (int row = 0; row < proxy.rowCount(); ++row) {
            if (QFileInfo(proxy.index(row, 0).data(MediaLibraryModel::FilePathRole).toString()).fileName() == fileName)
                return row;
        }
        return -1;
    }
    // Goes through the selection model instead of clicks. The Select flag adds to what is
    // selected, so the names gather after the one clearing at the start.
    void select(const QStringList &names)
    {
        view->clearSelection();
        for (const QString &name : names)
            view->selectionModel()->select(proxy.index(rowOf(name), 0), QItemSelectionModel::Select);
    }
    // Call it before select(): marking replaces the row, and the view loses that row's selection.
    // The row is found in the proxy but changed in the source model, hence the mapping.
    void setMissing(const QString &name, bool missing)
    {
        setFileMissing(model, proxy.mapToSource(proxy.index(rowOf(name), 0)), missing);
    }
    // The entries of the menu a right click opens, in order; empty when none opened.
    QStringList menuEntries(CWindowMenu **opened = nullptr)
    {
        // The event is aimed at the first row whatever is selected, and it is sent without a mouse
        // press, so no click changes the selection the case has made.
        const QPoint at = view->visualRect(proxy.index(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        // The search runs once sendEvent() has returned, so it relies on the menu still being open
        // then as a child of the view.
        const QList<CWindowMenu *> menus = view->findChildren<CWindowMenu *>();
        QStringList entries;
        for (CWindowMenu *menu : menus) {
            for (CButton *item : menu->findChildren<CButton *>())
                entries << item->text();
            // A caller that passes a pointer gets the menu still open, and the view stays its
            // parent. Otherwise the menu is deleted at once, or the next call would find it again
            // and list its entries twice.
            if (opened)
                *opened = menu;
            else
                delete menu;
        }
        return entries;
    }

    // Declared before the view, so they outlive it when the members are destroyed.
    MediaLibraryModel model;
    MediaLibraryProxyModel proxy;
    std::unique_ptr<MediaLibraryView> view;
};

TEST_F(LibraryView, TheContextMenuOffersWhatTheSelectionAllows)
{
    fill({"video.mp4", "song.mp3", "photo.jpg"});
    struct Case
    {
        const char *what;
        QStringList selected;
        int rows;
        QString missing;
        QStringList entries;
    };
    // The order matters: the library is only ever made smaller, so the case with two rows has to
    // stay last. With three rows the entry that clears the library is expected, with two it is
    // not.
    const QList<Case> cases = {
        {"one file of three", {"song.mp3"}, 3, {}, {kToTimeline, kRemove, kShowInShell, kClear}},
        {"two files", {"video.mp4", "photo.jpg"}, 3, {}, {kToTimeline, kRemove, kClear}},
        {"nothing selected", {}, 3, {}, {kClear}},
        {"a missing file", {"video.mp4"}, 3, "video.mp4", {kRemove, kClear}},
        {"one file of two", {"song.mp3"}, 2, {}, {kToTimeline, kRemove, kShowInShell}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Acts in the last case alone, where 3 rows are more than the 2 wanted: photo.jpg goes,
        // and video.mp4 and song.mp3 stay.
        if (proxy.rowCount() > c.rows)
            model.removeItem(proxy.index(rowOf("photo.jpg"), 0).data(MediaLibraryModel::ItemUuidRole).toString());
        ASSERT_EQ(proxy.rowCount(), c.rows);
        if (!c.missing.isEmpty())
            setMissing(c.missing, true);
        // Selecting comes after the marking, which would drop the selection of the replaced row.
        select(c.selected);
        EXPECT_EQ(menuEntries(), c.entries);
        if (!c.missing.isEmpty())
            setMissing(c.missing, false);
    }
}

TEST_F(LibraryView, WithTheMenuSwitchedOffARightClickOpensNothingAndKeepsTheSelection)
{
    fill({"video.mp4", "song.mp3"});
    view->setContextMenuEnabled(false);
    select({"song.mp3"});
    // The click lands on the item that is not selected, where a right click that did select would
    // show. The menu is then asked for separately, by the event menuEntries() sends.
    const QPoint at = view->visualRect(proxy.index(rowOf("video.mp4"), 0)).center();
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(menuEntries(), QStringList());
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), rowOf("song.mp3"));
}

TEST_F(LibraryView, TheMenuPlacesTheFilesThatCanGoOnTheTimeline)
{
    fill({"video.mp4", "song.mp3", "photo.jpg"});
    setMissing("photo.jpg", true);
    select({"video.mp4", "song.mp3", "photo.jpg"});
    QList<LibraryDragItem> placed;
    // Starts at another value than the expected -1, so the check below also shows that the slot
    // ran.
    int index = 0;
    QObject::connect(view.get(), &MediaLibraryView::placeOnTimeline, view.get(), [&](const QObject *data, int at) {
        placed = libraryItemsFromMimeData(qobject_cast<const QMimeData *>(data));
        index = at;
    });
    CWindowMenu *menu = nullptr;
    ASSERT_EQ(menuEntries(&menu).first(), kToTimeline);
    QSignalSpy emitted(view.get(), &MediaLibraryView::placeOnTimeline);
    kvtest::userClick(menu->findChildren<CButton *>().first());
    // wait() reports only a signal that arrives after it has begun, so this relies on the entry's
    // action reaching the signal through the event loop and not already inside userClick().
    ASSERT_TRUE(emitted.wait(5000));
    EXPECT_EQ(index, -1);
    QStringList uuids;
    for (const LibraryDragItem &item : placed)
        uuids << item.uuid;
    // Compared as sets, as the order of the placed items is not part of the expectation. photo.jpg
    // was selected too, but it is missing and must not be among them.
    EXPECT_EQ(QSet<QString>(uuids.begin(), uuids.end()),
              QSet<QString>({proxy.index(rowOf("video.mp4"), 0).data(MediaLibraryModel::ItemUuidRole).toString(),
                             proxy.index(rowOf("song.mp3"), 0).data(MediaLibraryModel::ItemUuidRole).toString()}));
}

TEST_F(LibraryView, ADragCarriesPicturesOrSoundNeverBoth)
{
    fill({"video.mp4", "song.mp3", "tone.wav", "photo.jpg", "photo.png"});
    // The drag picture belongs to the main window.
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 800, 600);
    CSystemTools::instance().setMainWindow(&mainWindow);
    // An instance without a drag icon may be left from before the main window was set. It is
    // deleted so that the next instance() call builds one with this window in place.
    if (!DndVisualizer::instance()->dragIcon())
        delete DndVisualizer::instance();
    DndVisualizer *visualizer = DndVisualizer::instance();
    ASSERT_NE(visualizer->dragIcon(), nullptr);
    view->raise();
    struct Case
    {
        const char *what;
        QStringList selected;
        QString pressed;
        QString missing;
        QStringList carried;
        bool audioOnly;
    };
    // The pressed file decides the kind: a press on video.mp4 leaves the selected song.mp3 behind,
    // while a press on tone.wav takes both sounds. A missing file is left out even when its kind
    // fits.
    const QList<Case> cases = {
        {"sound and video", {"song.mp3", "video.mp4"}, "video.mp4", {}, {"video.mp4"}, false},
        {"two sounds", {"song.mp3", "tone.wav"}, "tone.wav", {}, {"song.mp3", "tone.wav"}, true},
        {"a missing photo", {"photo.jpg", "photo.png"}, "photo.png", "photo.jpg", {"photo.png"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.missing.isEmpty())
            setMissing(c.missing, true);
        select(c.selected);
        const QModelIndex pressed = proxy.index(rowOf(c.pressed), 0);
        const QPoint at = view->visualRect(pressed).topLeft() + QPoint(30, 20);
        const QPoint global = view->viewport()->mapToGlobal(at);
        // The real pointer is put where the sent events claim to be, so code that reads either one
        // finds the same place.
        QCursor::setPos(global);
        QCoreApplication::processEvents();

        QList<LibraryDragItem> carried;
        DragParams params;
        // The drag has to be read while it runs, as its parameters are reset when it ends. The
        // reset arrives as NoDrag and is skipped, or it would overwrite the values kept from the
        // start.
        const QMetaObject::Connection watch =
            QObject::connect(visualizer, &DndVisualizer::dragParamsChanged, view.get(), [&](const DragParams &started) {
                if (started.type == DndVisualizer::NoDrag)
                    return;
                params = started;
                for (QDrag *drag : view->findChildren<QDrag *>())
                    carried = libraryItemsFromMimeData(drag->mimeData());
            });
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &press);
        // The first step of 2 pixels stays within Qt's default drag distance of 10; the second, 40
        // + 30 = 70 from the press, goes beyond it and starts the drag.
        for (const QPoint step : {QPoint(2, 0), QPoint(40, 30)}) {
            QMouseEvent move(QEvent::MouseMove, at + step, global + step, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &move);
        }
        // The slot refers to variables of this pass of the loop, so it must be cut off before they
        // go out of scope.
        QObject::disconnect(watch);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &release);

        const QPoint tile = view->viewport()->mapToGlobal(view->visualRect(pressed).topLeft());
        // The press was (30, 20) in from the tile's corner, so a picture drag is expected to have
        // its hot spot at (30 - 7, 20 - 7) = (23, 13). For sounds this offset is not used.
        expectLibraryDrag(model, carried, params, c.carried, c.audioOnly, global - tile);
        // Carries out pending deleteLater() calls now; a finished QDrag still under the view could
        // otherwise turn up in the next case's findChildren().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(visualizer->dragParams().type, DndVisualizer::NoDrag) << "the finished drag resets the picture";
        if (!c.missing.isEmpty())
            setMissing(c.missing, false);
    }
    // Both steps are needed before the case returns: the drag picture belongs to mainWindow, a
    // local, and CSystemTools would keep pointing at it.
    delete visualizer;
    CSystemTools::instance().setMainWindow(nullptr);
}

TEST_F(LibraryView, SpaceGoesToTheWindowAndDeleteAsksForTheRemovableSelection)
{
    fill({"video.mp4", "song.mp3", "photo.jpg"});
    QWidget window;
    view->setParent(&window);
    window.setGeometry(0, 0, 520, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int windowSpaces = 0;
    // Counts the Space presses that reach the window. Qt hands a key press on to the parent widget
    // when the focused one ignores it, so a count of 1 means the view did not keep the key for
    // itself. Returning false lets the event go on.
    struct Listener : QObject
    {
        int *count;
        explicit Listener(int *c)
            : count(c)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
                ++*count;
            return false;
        }
    } listener(&windowSpaces);
    window.installEventFilter(&listener);
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(windowSpaces, 1);

    // Set on the source model and before select(), so that the change cannot disturb the selection
    // under test.
    model.setData(proxy.mapToSource(proxy.index(rowOf("photo.jpg"), 0)), false, MediaLibraryModel::CanRemoveRole);
    select({"video.mp4", "photo.jpg"});
    QSignalSpy removed(view.get(), &MediaLibraryView::remove);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    ASSERT_EQ(removed.count(), 1);
    const QModelIndexList indexes = removed.at(0).at(0).value<QModelIndexList>();
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes.first().row(), rowOf("video.mp4"));

    select({"photo.jpg"});
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(removed.count(), 1) << "nothing removable: no request";
    // The view belongs to the fixture's unique_ptr. Left as a child, it would be deleted by the
    // window at the end of the case and once more in TearDown().
    view->setParent(nullptr);
}

TEST_F(LibraryView, APressReleasedOverAnotherItemClicksThePressedOne)
{
    fill({"video.mp4", "song.mp3"});
    QSignalSpy clicked(view.get(), &QAbstractItemView::clicked);
    const QPoint from = view->visualRect(proxy.index(0, 0)).center();
    const QPoint to = view->visualRect(proxy.index(1, 0)).center();
    view->setPlainMouseMove(false);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(clicked.count(), 1);
    // QAbstractItemView by itself emits clicked only when press and release hit the same item, so
    // this signal has to come from the view's own handling. No move is sent between the two, which
    // keeps a drag from starting.
    EXPECT_EQ(clicked.at(0).at(0).toModelIndex(), proxy.index(0, 0));
}

TEST_F(LibraryView, AListThatKeepsOneItemSelectedKeepsItOnAClickOnFreeSpace)
{
    fill({"video.mp4", "song.mp3"});
    view->setViewKind(MediaLibraryView::SimpleList);
    view->setAllowEmptySelection(false);
    // The other view kind can place the items differently, so they are laid out again before a
    // free point is looked for.
    view->doItemsLayout();
    // The second row is kept, not the first, so a view that merely fell back to row 0 would fail.
    view->setCurrentIndex(proxy.index(1, 0));
    const QPoint free(view->viewport()->width() - 5, view->viewport()->height() - 5);
    ASSERT_FALSE(view->indexAt(free).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, free);
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), proxy.index(1, 0));
}

// Implements the three functions QPlatformScreen leaves pure. The screen covers x from 800 to
// 1599, so the later move to (900, 100) lies within it.
class SecondScreen : public QPlatformScreen
{
public:
    QRect geometry() const override { return QRect(800, 0, 800, 600); }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_ARGB32_Premultiplied; }
};

TEST_F(LibraryView, TheEmptyPromptIsDrawnAndDrawnAgainOnAScreenOfAnotherScale)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        FAIL() << "adds a screen to the offscreen platform: runs in the main run only";
    view->setEmptyText(QStringLiteral("<span style='color: #afafaf; font-family: Segoe UI, Tahoma; "
                                      "font-size:15pt;'>Перетащите</span>"));
    // The getter returns the rewritten text, not the one passed in: the family list becomes Tahoma
    // alone and 15pt becomes 13pt, while the colour and the words stay.
    EXPECT_EQ(view->emptyText(),
              QStringLiteral("<span style='color: #afafaf; font-family: Tahoma; font-size:13pt;'>Перетащите</span>"));
    view->setEmptyState(true);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    ASSERT_FALSE(view->emptyPixmap().isNull());
    EXPECT_DOUBLE_EQ(view->emptyPixmap().devicePixelRatio(), 1.0);

    // The text's grey in the middle of the list, inside the frame; the frame's grey near its edge.
    const QImage shown = view->viewport()->grab().toImage();
    // Leaving out 40 pixels on each side keeps the frame out of the search. 0xaf is 175, so
    // channels from 152 to 198 count as text; the frame's range below, 113 to 143, does not
    // overlap it.
    const QRect text = librarytest::extentOf(shown, shown.rect().adjusted(40, 40, -40, -40), [](const QColor &c) {
        return std::abs(c.red() - 0xaf) < 24 && std::abs(c.green() - 0xaf) < 24 && std::abs(c.blue() - 0xaf) < 24;
    });
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.center().x(), shown.width() / 2, 4);
    EXPECT_NEAR(text.center().y(), shown.height() / 2, 4);
    const QRect frame = librarytest::extentOf(shown, QRect(0, 0, shown.width(), 40), [](const QColor &c) {
        return std::abs(c.red() - 0x80) < 16 && c.red() == c.green() && c.green() == c.blue();
    });
    EXPECT_FALSE(frame.isEmpty());

    auto *platformScreen = new SecondScreen;
    // The window system takes the screen over; handleScreenRemoved() at the end deletes it, so it
    // must not be deleted here.
    QWindowSystemInterface::handleScreenAdded(platformScreen);
    QScreen *second = platformScreen->screen();
    ASSERT_NE(second, nullptr);
    QHighDpiScaling::setScreenFactor(second, 1.5);
    view->move(900, 100);
    view->windowHandle()->setScreen(second);
    ASSERT_DOUBLE_EQ(view->devicePixelRatioF(), 1.5);
    // Grabbing paints the viewport at the new scale. The pixmap's ratio is read after it, when the
    // painting has had its chance to draw the prompt again.
    const QImage sharp = view->viewport()->grab().toImage();
    EXPECT_DOUBLE_EQ(view->emptyPixmap().devicePixelRatio(), 1.5);
    // extentOf() takes the area in logical units and scales it by the image's ratio: 440 by 280 at
    // (40, 40) becomes 660 by 420 at (60, 60) in device pixels.
    EXPECT_FALSE(librarytest::extentOf(
                     sharp, QRect(QPoint(40, 40), view->viewport()->size() - QSize(80, 80)),
                     [](const QColor &c) { return std::abs(c.red() - 0xaf) < 24 && std::abs(c.green() - 0xaf) < 24; })
                     .isEmpty());

    // Hidden first, so the screen is not removed from under a shown window.
    view->hide();
    QWindowSystemInterface::handleScreenRemoved(platformScreen);
}

TEST_F(LibraryView, AClickOnThePromptAsksForFiles)
{
    view->setEmptyText(QStringLiteral("<span>Перетащите</span>"));
    view->setEmptyState(true);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QSignalSpy asked(view.get(), &MediaLibraryView::emptyLibraryClicked);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->viewport()->rect().center());
    // As with the menu, the signal must come from the event loop after the click has returned; one
    // emitted during mouseClick() would leave wait() to time out.
    ASSERT_TRUE(asked.wait(5000));
    EXPECT_EQ(asked.count(), 1);
}

} // namespace libraryviewtest
