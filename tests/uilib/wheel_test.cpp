// Smooth wheel scrolling. The clock is the test's own and the ticks are called by hand: the event loop
// never runs, so the step timer never fires by itself and the results do not depend on the machine's load.
#include "uilib/anim/canimationwheel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Records the wheel deltas that reach a scroll bar, and consumes them so that ranges stay put.
class WheelRecorder : public QObject
{
public:
    explicit WheelRecorder(QScrollBar *bar) { bar->installEventFilter(this); }
    std::vector<QPoint> deltas;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        deltas.push_back(static_cast<QWheelEvent *>(event)->angleDelta());
        return true;
    }
};

struct WheelFixture
{
    WheelFixture(int horizontalMax, int verticalMax)
    {
        QApplication::setWheelScrollLines(3);
        area.resize(200, 200);
        area.horizontalScrollBar()->setRange(0, horizontalMax);
        area.verticalScrollBar()->setRange(0, verticalMax);
        wheel = new CAnimationWheel(&area);
        wheel->setClock([this] { return nowMs; });
    }

    void turn(int notches = 1, QPoint angle = QPoint(0, 120))
    {
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(QPointF(10, 10), QPointF(110, 110), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area.viewport(), &event);
            EXPECT_TRUE(event.isAccepted());
        }
    }

    int tickUntilIdle()
    {
        int ticks = 0;
        while (wheel->isScrolling() && ticks < 1000) {
            wheel->tick();
            ++ticks;
        }
        return ticks;
    }

    qint64 nowMs = 100000;
    QAbstractScrollArea area;
    CAnimationWheel *wheel = nullptr;
    WheelRecorder horizontal{area.horizontalScrollBar()};
    WheelRecorder vertical{area.verticalScrollBar()};
};

// What one step of a 24-step run contributes to a movement of delta (step 0 is the first).
double stepShare(double delta, int step)
{
    const int m = 12;
    return (std::cos(std::abs(step - m) * M_PI / m) + 1.0) / (2.0 * m) * delta;
}

std::vector<int> expectedRun(double delta)
{
    std::vector<int> run;
    for (int step = 0; step < 24; ++step)
        run.push_back(int(std::lround(stepShare(delta, step))));
    return run;
}

std::vector<int> verticalDeltas(const WheelRecorder &recorder)
{
    std::vector<int> deltas;
    for (const QPoint &angle : recorder.deltas) {
        EXPECT_EQ(angle.x(), 0);
        deltas.push_back(angle.y());
    }
    return deltas;
}

} // namespace

TEST(Wheel, OneNotchIsSpreadOverTwentyFourWholeSteps)
{
    WheelFixture f(0, 1000);
    f.turn();
    EXPECT_EQ(f.tickUntilIdle(), 24);

    // 120 / 3 lines, accelerated by 2.5 x 1/15 for the single recent notch.
    const double movement = 40.0 * (1.0 + 2.5 / 15.0);
    EXPECT_NEAR(movement, 46.7, 0.05);
    double exactSum = 0.0;
    for (int step = 0; step < 24; ++step)
        exactSum += stepShare(movement, step);
    EXPECT_NEAR(exactSum, movement, 1e-9);

    const std::vector<int> sent = verticalDeltas(f.vertical);
    EXPECT_EQ(sent, expectedRun(movement));
    EXPECT_EQ(sent.front(), 0);
    EXPECT_EQ(*std::max_element(sent.begin(), sent.end()), sent[12]);
    EXPECT_TRUE(f.horizontal.deltas.empty());
    EXPECT_FALSE(f.wheel->isScrolling());
}

TEST(Wheel, FifteenQuickNotchesScrollThreeAndAHalfTimesAsFar)
{
    WheelFixture f(0, 100000);
    f.turn(14);
    f.tickUntilIdle();
    f.vertical.deltas.clear();

    f.nowMs += 400; // still within half a second of the first
    f.turn();
    f.tickUntilIdle();
    EXPECT_EQ(verticalDeltas(f.vertical), expectedRun(40.0 * 3.5));

    f.vertical.deltas.clear();
    f.nowMs += 101; // the first fourteen are now older than 500 ms
    f.turn();
    f.tickUntilIdle();
    EXPECT_EQ(verticalDeltas(f.vertical), expectedRun(40.0 * (1.0 + 2.5 * 2 / 15.0)));
}

TEST(Wheel, ALateTickCatchesUpWithTwelvePasses)
{
    WheelFixture f(0, 1000);
    f.turn();
    const double movement = 40.0 * (1.0 + 2.5 / 15.0);
    f.wheel->tick();
    f.nowMs += 100; // 3 whole units of 32 ms late: 3 x 4 x 1 passes
    f.wheel->tick();
    ASSERT_EQ(f.vertical.deltas.size(), 2u);
    double twelve = 0.0;
    for (int step = 1; step <= 12; ++step)
        twelve += stepShare(movement, step);
    EXPECT_EQ(f.vertical.deltas[1].y(), int(std::lround(twelve)));

    // The catch-up rate holds for the rest of the run: the 11 steps left go in one tick.
    EXPECT_TRUE(f.wheel->isScrolling());
    f.wheel->tick();
    EXPECT_FALSE(f.wheel->isScrolling());
    double rest = 0.0;
    for (int step = 13; step < 24; ++step)
        rest += stepShare(movement, step);
    EXPECT_EQ(f.vertical.deltas[2].y(), int(std::lround(rest)));
}

TEST(Wheel, NothingIsSentWhenNeitherBarCanScroll)
{
    WheelFixture f(0, 0);
    f.turn();
    EXPECT_TRUE(f.wheel->isScrolling());
    EXPECT_EQ(f.tickUntilIdle(), 24) << "the timer still stops once the queue is empty";
    EXPECT_TRUE(f.vertical.deltas.empty());
    EXPECT_TRUE(f.horizontal.deltas.empty());
}

TEST(Wheel, VerticalWheelScrollsAHorizontalOnlyViewWithOrWithoutTheSwap)
{
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        WheelFixture f(1000, 0);
        f.wheel->setOrientationSwapped(swapped);
        f.turn();
        f.tickUntilIdle();
        EXPECT_TRUE(f.vertical.deltas.empty());
        ASSERT_EQ(f.horizontal.deltas.size(), 24u);
        for (const QPoint &angle : f.horizontal.deltas)
            EXPECT_EQ(angle.y(), 0);
        EXPECT_GT(f.horizontal.deltas[12].x(), 0);
    }
}

TEST(Wheel, SwapSendsAVerticalWheelToTheHorizontalBarFirst)
{
    WheelFixture f(1000, 1000);
    f.wheel->setOrientationSwapped(true);
    f.turn();
    f.tickUntilIdle();
    EXPECT_TRUE(f.vertical.deltas.empty());
    EXPECT_EQ(f.horizontal.deltas.size(), 24u);
}

TEST(Wheel, WheelEventsOfOtherObjectsPassUntouched)
{
    WheelFixture f(0, 1000);
    QWheelEvent event(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.area.verticalScrollBar(), &event);
    EXPECT_FALSE(f.wheel->isScrolling());
    ASSERT_EQ(f.vertical.deltas.size(), 1u);
    EXPECT_EQ(f.vertical.deltas[0], QPoint(0, -120));
}
