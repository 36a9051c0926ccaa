// Scenes reordered on the whole storyboard page under a real X server and window manager: the tiles
// sit in the page's kinetic scroll area, which watches every left-button drag inside it. A
// tile dragged by the X server's test input (held before it moves, flicked in one jump, or slid in
// many small steps) lands where the pointer let go of it, the project's scenes take that order, and
// the row lets the mouse go.

#include "tests/support/x11windowmanager.h"
#include "tests/timeline/timelinewidgetfixture.h"
#include "uilib/csystemtools.h"

#include <QProcess>
#include <QScrollBar>
#include <QScroller>
#include <QStandardPaths>
#include <QTest>

using namespace timelinetest;

namespace {

class StoryboardDragOnX11 : public TimelineWidgetFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        TimelineWidgetFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        CSystemTools::instance().setMainWindow(host.get());
    }

    void TearDown() override
    {
        CSystemTools::instance().setMainWindow(nullptr);
        TimelineWidgetFixture::TearDown();
    }

    // The scenes of the project's video track, as their positions order them.
    QStringList sceneOrder() const { return doc->clipsOfTrackByPos(videoTrack); }

    // Runs xdotool with the arguments while the editor's event loop keeps turning, so that the input
    // reaches the page at the pace the commands give it, as a user's hand would.
    static bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForStarted(10000))
            return false;
        if (!tiletest::processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 20000))
            return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

TEST_F(StoryboardDragOnX11, ASceneDraggedAsAUserDoesLandsWhereThePointerLetGo)
{
    kvtest::X11WindowManager wm;
    ASSERT_TRUE(wm.failure().isEmpty()) << wm.failure().toStdString();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is missing (scripts/setup.sh installs it)";
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), 10000));
    for (int i = 0; i < 12; ++i)
        addClip(Enums::ColorClip, colourUuid, 3000 * i, 3000);
    page->rebind(doc.get());
    settle();
    ClipsScrollArea *area = page->scrollArea();
    // More scenes than the page shows: the scroll area has somewhere to scroll, so its kinetic
    // scroller watches every left-button drag.
    ASSERT_GT(area->horizontalScrollBar()->maximum(), 0);
    // The scroller of the gesture the area grabbed for the left button.
    QScroller *scroller = QScroller::scroller(area);
    SimpleTimelineTrackWidget *row = page->videoRow();

    struct Case
    {
        const char *what;
        // The moves between press and release: the pause before the first, the number of steps and
        // the pause between steps, in seconds.
        double hold;
        int steps;
        double pause;
    };
    const Case cases[] = {
        {"held before it moves, then ten steps", 0.4, 10, 0.0},
        {"a press, one jump and a release", 0.0, 1, 0.0},
        {"many small steps over 300 ms", 0.0, 15, 0.02},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const QStringList before = sceneOrder();
        ASSERT_EQ(before.size(), 12);
        SimpleTimelineClipWidget *first = page->clipWidget(before.at(0));
        SimpleTimelineClipWidget *third = page->clipWidget(before.at(2));
        ASSERT_TRUE(first && third);
        const QPoint from = first->mapToGlobal(first->rect().center());
        const QPoint to = third->mapToGlobal(third->rect().center());
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
        QStringList drag = {"mousedown", "1"};
        if (k.hold > 0)
            drag << "sleep" << QString::number(k.hold);
        for (int step = 1; step <= k.steps; ++step) {
            const QPoint at = from + (to - from) * step / k.steps;
            drag << "mousemove" << QString::number(at.x()) << QString::number(at.y());
            if (k.pause > 0)
                drag << "sleep" << QString::number(k.pause);
        }
        drag << "mouseup"
             << "1";
        ASSERT_TRUE(xdotool(drag));

        QStringList expected = before;
        expected.move(0, 2);
        EXPECT_TRUE(tiletest::processEventsUntil([&] { return sceneOrder() == expected; }, 5000))
            << "the scene was not moved two places to the right";
        EXPECT_TRUE(tiletest::processEventsUntil([&] { return QWidget::mouseGrabber() == nullptr; }, 5000))
            << "the row still holds the mouse";
        settle();
        EXPECT_FALSE(row->isDropTargetVisible());
        EXPECT_EQ(row->dragState(), SimpleTimelineTrackWidget::NoDrag);
        EXPECT_EQ(row->tileIndex(first), 2) << "the tile stands in its new place in the row";
        // The page is at rest for the next drag: the scroller still, the kinetic gesture taken back.
        ASSERT_TRUE(tiletest::processEventsUntil(
            [&] { return scroller->state() == QScroller::Inactive && area->isGestureGrabbed(); }, 5000));
        settle();
    }
}

} // namespace
