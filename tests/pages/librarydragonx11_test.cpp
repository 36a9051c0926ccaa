// Drags out of the library list under a real X server with a real window manager (scripts/test.sh
// runs this suite under xvfb-run): the pointer is moved and its button pressed and let go through
// the X server's test input (xdotool), so the press, the moves and the drop travel the platform's
// own drag loop. A drop target in the same window takes what the drag carries: pictures or sounds,
// never both, with the drag picture held where the pointer took it.

#include "library/librarydragdata.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "tests/pages/librarypagetesting.h"
#include "tests/support/processeventsuntil.h"
#include "tests/support/x11windowmanager.h"
#include "uilib/csystemtools.h"
#include "widgets/dndvisualizer.h"

#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace librarypagetest;

namespace librarydragonx11test {

// Takes the editor's library items, as the timeline's rows do.
class DropTarget : public QWidget
{
public:
    explicit DropTarget(QWidget *parent)
        : QWidget(parent)
    {
        setAcceptDrops(true);
    }
    bool entered = false;
    bool dropped = false;
    QList<LibraryDragItem> carried;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (!event->mimeData()->hasFormat(libraryItemListMimeType()))
            return;
        entered = true;
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        carried = libraryItemsFromMimeData(event->mimeData());
        dropped = true;
        event->acceptProposedAction();
    }
};

// Counts the presses and moves the list's viewport gets.
class PointerWatch : public QObject
{
public:
    int presses = 0;
    int moves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseMove)
            ++moves;
        return false;
    }
};

// The X server's test input: the pointer and its button as a user moves and presses them.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Where the X server has the pointer ("x:12 y:34 screen:0 window:..."), as the drag picture's hold
// is measured from it.
QPoint pointerOnServer()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
    if (!process.waitForFinished(10000))
        return QPoint(-1, -1);
    QPoint at(-1, -1);
    for (const QString &field : QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char(' '))) {
        if (field.startsWith(QLatin1String("x:")))
            at.setX(field.mid(2).toInt());
        else if (field.startsWith(QLatin1String("y:")))
            at.setY(field.mid(2).toInt());
    }
    return at;
}

// A drag through the X server may wait on the window manager: half a minute, not the usual 20 s.
template<typename Condition> bool processEventsUntil(Condition condition, int timeoutMs = 30000)
{
    return kvtest::processEventsUntil(condition, timeoutMs);
}

class LibraryDragOnX11 : public LibraryPageTest
{
protected:
    void SetUp() override
    {
        wm = std::make_unique<kvtest::X11WindowManager>();
        ASSERT_TRUE(wm->failure().isEmpty()) << wm->failure().toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool is missing (scripts/setup.sh installs it)";
        LibraryPageTest::SetUp();
        proxy.setSourceModel(&model);
        proxy.setFolderUuid(MediaItemsUuids::UsersFolder);
        proxy.setSortMode(MediaLibraryProxyModel::SourceOrder);
        host = std::make_unique<QWidget>();
        host->setWindowFlags(Qt::FramelessWindowHint);
        host->setGeometry(0, 0, 900, 640);
        view = new MediaLibraryView(MediaLibraryView::MediaLibrary, host.get());
        view->setModel(&proxy);
        view->setGeometry(0, 0, 900, 300);
        target = new DropTarget(host.get());
        target->setGeometry(0, 380, 900, 260);
        // The drag picture belongs to the main window.
        CSystemTools::instance().setMainWindow(host.get());
        delete DndVisualizer::instance();
    }
    void TearDown() override
    {
        delete DndVisualizer::instance();
        CSystemTools::instance().setMainWindow(nullptr);
        host.reset();
        LibraryPageTest::TearDown();
        wm.reset();
    }

    int rowOf(const QString &fileName) const
    {
        for (int row = 0; row < proxy.rowCount(); ++row) {
            if (QFileInfo(proxy.index(row, 0).data(MediaLibraryModel::FilePathRole).toString()).fileName() == fileName)
                return row;
        }
        return -1;
    }

    std::unique_ptr<kvtest::X11WindowManager> wm;
    MediaLibraryModel model;
    MediaLibraryProxyModel proxy;
    std::unique_ptr<QWidget> host;
    MediaLibraryView *view = nullptr;
    DropTarget *target = nullptr;
};

TEST_F(LibraryDragOnX11, APressAndMoveOnATileDragsPicturesOrSoundsToTheTarget)
{
    addFiles(model, {"video.mp4", "song.mp3", "tone.wav", "photo.jpg"});
    ASSERT_EQ(proxy.rowCount(), 4);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), 10000)) << "the window manager gives the window focus";
    DndVisualizer *visualizer = DndVisualizer::instance();
    ASSERT_NE(visualizer->dragIcon(), nullptr);
    view->doItemsLayout();

    struct Case
    {
        const char *what;
        QStringList selected;
        QString pressed;
        QStringList carried;
        bool audioOnly;
    };
    const QList<Case> cases = {
        {"sound and video", {"song.mp3", "video.mp4"}, "video.mp4", {"video.mp4"}, false},
        {"two sounds", {"song.mp3", "tone.wav"}, "tone.wav", {"song.mp3", "tone.wav"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        target->entered = target->dropped = false;
        target->carried.clear();
        view->clearSelection();
        for (const QString &name : c.selected)
            view->selectionModel()->select(proxy.index(rowOf(name), 0), QItemSelectionModel::Select);
        const QModelIndex pressed = proxy.index(rowOf(c.pressed), 0);
        view->setCurrentIndex(pressed);
        for (const QString &name : c.selected)
            view->selectionModel()->select(proxy.index(rowOf(name), 0), QItemSelectionModel::Select);
        const QRect tile = view->visualRect(pressed);
        const QPoint press = view->viewport()->mapToGlobal(tile.topLeft() + QPoint(40, 30));
        const QPoint drop = target->mapToGlobal(target->rect().center());

        // The pointer rests on the tile, and the button goes down there.
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(press.x()), QString::number(press.y())}));
        PointerWatch watch;
        view->viewport()->installEventFilter(&watch);
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        ASSERT_TRUE(processEventsUntil([&] { return watch.presses > 0; })) << "the press reaches the list";
        watch.moves = 0;

        // From here the platform's drag loop runs inside the list's move handler: each step is taken
        // by a timer once the one before has shown its outcome.
        enum Step { Move, Started, OverTarget, Released, Done } step = Move;
        bool firstMoveSent = false;
        DragParams params;
        QPoint pointerAtStart;
        int ticks = 0;
        QTimer walk;
        walk.setInterval(20);
        QObject::connect(&walk, &QTimer::timeout, view, [&] {
            if (++ticks > 1500) {
                walk.stop();
                xdotool({"mouseup", "1"});
                xdotool({"key", "Escape"});
                return;
            }
            switch (step) {
            case Move:
                // A first step makes the list ready to drag (once it has seen it, as the X connection
                // merges moves still waiting); one past the drag distance starts it, and the pointer
                // stays there while it starts.
                if (watch.moves == 0) {
                    if (!firstMoveSent)
                        firstMoveSent = xdotool(
                            {"mousemove", "--sync", QString::number(press.x() + 2), QString::number(press.y())});
                    return;
                }
                xdotool({"mousemove", "--sync", QString::number(press.x() + 2 * QApplication::startDragDistance()),
                         QString::number(press.y())});
                step = Started;
                return;
            case Started:
                if (visualizer->dragParams().type != DndVisualizer::DragFromLibrary)
                    return;
                params = visualizer->dragParams();
                pointerAtStart = pointerOnServer();
                xdotool({"mousemove", QString::number(drop.x()), QString::number(drop.y())});
                step = OverTarget;
                return;
            case OverTarget:
                // The target has taken the drag and the drag shows its picture again.
                if (!target->entered || !visualizer->isDragIconEnabled())
                    return;
                xdotool({"mouseup", "1"});
                step = Released;
                return;
            case Released:
                if (target->dropped) {
                    step = Done;
                    walk.stop();
                }
                return;
            case Done:
                return;
            }
        });
        walk.start();
        ASSERT_TRUE(processEventsUntil([&] { return !walk.isActive(); }, 60000));
        view->viewport()->removeEventFilter(&watch);
        ASSERT_EQ(step, Done) << "the drag reached the target and was let go there";

        // The pointer's place when the drag started, from the tile's corner.
        const QPoint tileOnScreen = view->viewport()->mapToGlobal(tile.topLeft());
        expectLibraryDrag(model, target->carried, params, c.carried, c.audioOnly, pointerAtStart - tileOnScreen);
        ASSERT_TRUE(processEventsUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return visualizer->dragParams().type == DndVisualizer::NoDrag;
        })) << "the finished drag takes its picture away";
    }
}

} // namespace librarydragonx11test
