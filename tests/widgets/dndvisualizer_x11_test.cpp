// A real drag on X11 (QDrag::exec, the platform's own drag loop, which swallows mouse moves): the
// picture follows the pointer as it is warped, never takes the focus and never becomes the drop
// target under the pointer. Needs a real X server: scripts/test.sh runs it under xvfb-run; elsewhere
// it skips.

#include "tests/widgets/themetesting.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/csystemtools.h"
#include "widgets/dndvisualizer.h"
#include "widgets/dragicon.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace themetest;

namespace dragonx11test {

namespace {

// Accepts every drag and remembers where the last move came.
class DropTarget : public QWidget
{
public:
    explicit DropTarget(QWidget *parent)
        : QWidget(parent)
    {
        setAcceptDrops(true);
    }
    int moves = 0;
    QPoint lastMove;
    std::function<void()> onMove;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        ++moves;
        lastMove = mapToGlobal(event->pos());
        event->acceptProposedAction();
        if (onMove)
            onMove();
    }
};

// Walks the pointer through the stops from inside the drag loop, to the next stop each time both the
// picture and the drop target have seen the pointer at the current one, then ends the drag with
// Escape. A deadline ends it in any case.
class PointerWalk : public QObject
{
public:
    PointerWalk(DragIcon *icon, DropTarget *target, QList<QPoint> stops, QPoint anchor)
        : m_icon(icon)
        , m_target(target)
        , m_stops(std::move(stops))
        , m_anchor(anchor)
    {
        icon->installEventFilter(this);
        target->onMove = [this] { check(); };
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(20000);
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish(); });
    }

    void start()
    {
        m_deadline.start();
        QTimer::singleShot(0, this, [this] { next(); });
    }

    int reached = 0;
    bool iconWasActive = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_icon && event->type() == QEvent::WindowActivate)
            iconWasActive = true;
        if (watched == m_icon && event->type() == QEvent::Move)
            QTimer::singleShot(0, this, [this] { check(); });
        return false;
    }

private:
    void check()
    {
        if (m_finished || m_current < 0 || m_current >= m_stops.size() || m_arrived == m_current)
            return;
        const QPoint stop = m_stops[m_current];
        // Off the window no drop target hears of the drag: only the picture follows there.
        const bool overTarget = m_target->rect().contains(m_target->mapFromGlobal(stop));
        if (m_icon && m_icon->pos() == stop - m_anchor && (!overTarget || m_target->lastMove == stop)) {
            m_arrived = m_current;
            ++reached;
            QTimer::singleShot(0, this, [this] { next(); });
        }
    }

    void next()
    {
        ++m_current;
        if (m_current >= m_stops.size()) {
            finish();
            return;
        }
        QCursor::setPos(m_stops[m_current]);
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_deadline.stop();
        QTest::keyClick(m_target, Qt::Key_Escape);
    }

    QPointer<DragIcon> m_icon;
    DropTarget *m_target;
    QList<QPoint> m_stops;
    QPoint m_anchor;
    int m_current = -1;
    int m_arrived = -1;
    bool m_finished = false;
    QTimer m_deadline;
};

class DragOnX11 : public ThemeTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        ThemeTest::SetUp();
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(0, 0, 640, 480);
        target = new DropTarget(window.get());
        target->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        CSystemTools::instance().setMainWindow(window.get());
        visualizer = std::make_unique<DndVisualizer>();
        ASSERT_NE(visualizer->dragIcon(), nullptr);
    }
    void TearDown() override
    {
        visualizer.reset();
        CSystemTools::instance().setMainWindow(nullptr);
        window.reset();
        ThemeTest::TearDown();
    }

    std::unique_ptr<QWidget> window;
    DropTarget *target = nullptr;
    std::unique_ptr<DndVisualizer> visualizer;
};

} // namespace

TEST_F(DragOnX11, ThePictureFollowsThePointerThroughThePlatformsDragLoop)
{
    QCursor::setPos(QPoint(320, 240));
    DragParams params;
    params.type = DndVisualizer::DragFromLibrary;
    params.picture = true;
    QPixmap picture(160, 90);
    picture.fill(Qt::red);
    params.pixmap = picture;
    params.hotSpot = QPoint(80, 45);
    visualizer->setDragIconEnabled(false);
    visualizer->setDragParams(params);
    // At rest: 112 x 63, the cursor centred and 16 pixels below the top edge.
    visualizer->animator()->setPos("iconScale", CAnimateionProp::End, false);
    DragIcon *icon = visualizer->dragIcon();
    ASSERT_EQ(icon->geometry(), QRect(QPoint(320 - 56, 240 - 16), QSize(112, 63)));
    EXPECT_TRUE(icon->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(icon->windowFlags() & Qt::WindowDoesNotAcceptFocus);

    // The third stop lies off the main window, on the bare screen.
    const QList<QPoint> stops = {QPoint(200, 150), QPoint(450, 330), QPoint(900, 600), QPoint(300, 200)};
    PointerWalk walk(icon, target, stops, QPoint(56, 16));

    auto *drag = new QDrag(window.get());
    auto *data = new QMimeData;
    data->setText(QStringLiteral("clip"));
    drag->setMimeData(data);
    // The platform's own picture is made invisible, as the library view does.
    QPixmap none(10, 10);
    none.fill(Qt::transparent);
    drag->setPixmap(none);
    QObject::connect(drag, &QObject::destroyed, visualizer.get(), &DndVisualizer::resetDragParams);
    walk.start();
    drag->exec(Qt::CopyAction);
    delete drag;

    // Every stop was reached by following the pointer.
    EXPECT_EQ(walk.reached, stops.size());
    // At every stop the drop target under the picture saw the drag: the picture is not a target.
    EXPECT_GE(target->moves, stops.size() - 1);
    EXPECT_FALSE(walk.iconWasActive);
    EXPECT_NE(QGuiApplication::focusWindow(), icon->windowHandle());
    // The drag object went: the visuals ended with it.
    EXPECT_FALSE(icon->isVisible());
    EXPECT_FALSE(visualizer->isFollowingMouse());
}

} // namespace dragonx11test
