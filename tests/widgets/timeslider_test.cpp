// The editor's time slider, shown on the offscreen platform under the editor's theme as the player's
// slider (style 1047): exact times beside whole-millisecond steps, the state record that signals only
// what changed, the move-range drag, the texts on the trim handles, the groove while trimming, and
// the keys it leaves to its parent.
#include "widgets/timeslider.h"

#include "tests/widgets/themetesting.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int PlayerSlider = 1047;

Time ms(double milliseconds)
{
    return Time(qint64(std::llround(milliseconds * Time::TicksPerMsec)));
}

Time secs(double seconds)
{
    return ms(seconds * 1000.0);
}

bool isWholeMillisecond(const Time &time)
{
    return time.ticks() % Time::TicksPerMsec == 0;
}

// The times a spy recorded, in order.
QList<Time> timesOf(const QSignalSpy &spy)
{
    QList<Time> times;
    for (const QList<QVariant> &arguments : spy)
        times << arguments.at(0).value<Time>();
    return times;
}

class TimeSliderTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        parent = std::make_unique<QWidget>();
        parent->resize(440, 60);
        slider = new TimeSlider(PlayerSlider, parent.get());
        slider->setGeometry(10, 20, 420, 20);
        slider->setHandleAnimated(false);
        parent->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        parent.reset();
        ThemeTest::TearDown();
    }

    // Trimming over 0..10 s with the move-range handle shown, the trims exact to a tenth of a
    // millisecond.
    TimeSlider::State trimmingState() const
    {
        TimeSlider::State state;
        state.minimum = Time(0);
        state.maximum = secs(10);
        state.value = ms(2500.25);
        state.lowerTrim = ms(2000.25);
        state.upperTrim = ms(5000.75);
        state.trimEnabled = true;
        state.moveRangeVisible = true;
        return state;
    }

    void send(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // A drag of a child handle by dx pixels, as the user makes it: press, moves, release.
    void drag(QWidget *handle, int dx, int steps = 4)
    {
        const QPoint start(handle->width() / 2, handle->height() / 2);
        send(handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            send(handle, QEvent::MouseMove, start + QPoint(dx * i / steps, 0), Qt::NoButton, Qt::LeftButton);
        send(handle, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
    }

    std::unique_ptr<QWidget> parent;
    TimeSlider *slider = nullptr;
};

} // namespace

TEST_F(TimeSliderTest, ExactTimeSurvivesUntilTheUserDragsTheHandle)
{
    slider->setRange(Time(0), secs(10));
    QSignalSpy changed(slider, &TimeSlider::timeValueChanged);
    const Time exact(12345678); // 1234.5678 ms
    slider->setValue(exact);
    EXPECT_EQ(slider->value(), exact);
    EXPECT_EQ(timesOf(changed), QList<Time>{exact});
    EXPECT_EQ(slider->CSlider::value(), 1234);

    QSignalSpy moved(slider, &TimeSlider::timeSliderMoved);
    changed.clear();
    drag(slider->handle(), 60);
    ASSERT_FALSE(moved.isEmpty());
    for (const Time &time : timesOf(moved))
        EXPECT_TRUE(isWholeMillisecond(time)) << time.ticks();
    ASSERT_FALSE(changed.isEmpty()) << "the value is committed on release";
    EXPECT_TRUE(isWholeMillisecond(timesOf(changed).last()));
    EXPECT_TRUE(isWholeMillisecond(slider->value()));
    EXPECT_GT(slider->value(), exact);
    EXPECT_EQ(slider->value(), Time::fromMsecs(slider->CSlider::value()));
}

TEST_F(TimeSliderTest, ValueInTheSameStepIsKeptWithoutASignal)
{
    slider->setRange(Time(0), secs(10));
    slider->setValue(ms(1000.2));
    QSignalSpy changed(slider, &TimeSlider::timeValueChanged);
    slider->setValue(ms(1000.7));
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(slider->value(), ms(1000.7));

    slider->setValueSilently(ms(3000.9));
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(slider->value(), ms(3000.9));
}

TEST_F(TimeSliderTest, RangeChangedOnTheBaseDropsTheExactRange)
{
    slider->setRange(ms(100.4), ms(9000.6));
    EXPECT_EQ(slider->minimum(), ms(100.4));
    EXPECT_EQ(slider->maximum(), ms(9000.6));
    slider->CSlider::setRange(200, 8000);
    EXPECT_EQ(slider->minimum(), ms(200));
    EXPECT_EQ(slider->maximum(), ms(8000));
}

// Each row changes some fields of a trimming state; setState then emits exactly the signals of the
// fields that changed, each once, and every exact time stays as given.
TEST_F(TimeSliderTest, SetStateEmitsOnlyWhatChangedAndKeepsExactTimes)
{
    struct Row
    {
        const char *name;
        std::function<void(TimeSlider::State &)> change;
        int values;
        int lowerTrims;
        int upperTrims;
    };
    const QList<Row> rows = {
        {"nothing", [](TimeSlider::State &) {}, 0, 0, 0},
        {"value in another step", [](TimeSlider::State &s) { s.value = ms(4000.1); }, 1, 0, 0},
        {"value in the same step", [](TimeSlider::State &s) { s.value = ms(2500.75); }, 0, 0, 0},
        {"upper trim", [](TimeSlider::State &s) { s.upperTrim = ms(7000.5); }, 0, 0, 1},
        {"both trims and the value",
         [](TimeSlider::State &s) {
             s.lowerTrim = ms(1000.3);
             s.upperTrim = ms(3000.3);
             s.value = ms(1500.3);
         },
         1, 1, 1},
        {"range only", [](TimeSlider::State &s) { s.maximum = ms(12000.5); }, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        slider->setState(trimmingState());
        ASSERT_EQ(slider->state(), trimmingState());
        TimeSlider::State wanted = trimmingState();
        row.change(wanted);

        QSignalSpy values(slider, &TimeSlider::timeValueChanged);
        QSignalSpy lowers(slider, &TimeSlider::timeLowerTrimChanged);
        QSignalSpy uppers(slider, &TimeSlider::timeUpperTrimChanged);
        slider->setState(wanted);
        EXPECT_EQ(values.count(), row.values);
        EXPECT_EQ(lowers.count(), row.lowerTrims);
        EXPECT_EQ(uppers.count(), row.upperTrims);
        if (row.values > 0) {
            EXPECT_EQ(timesOf(values).last(), wanted.value) << "the exact value, not its step";
        }
        if (row.upperTrims > 0) {
            EXPECT_EQ(timesOf(uppers).last(), Time::fromMsecs(wanted.upperTrim.toMsecs()))
                << "trim signals carry the step";
        }

        const TimeSlider::State now = slider->state();
        EXPECT_EQ(now.value, wanted.value);
        EXPECT_EQ(now.lowerTrim, wanted.lowerTrim);
        EXPECT_EQ(now.upperTrim, wanted.upperTrim);
        EXPECT_EQ(now.minimum, wanted.minimum);
        EXPECT_EQ(now.maximum, wanted.maximum);
        EXPECT_TRUE(now == wanted);
    }
}

TEST_F(TimeSliderTest, StateWithoutTrimmingHidesTheMoveRangeHandle)
{
    slider->setState(trimmingState());
    EXPECT_TRUE(slider->moveRangeButton()->isVisible());
    EXPECT_TRUE(slider->lowerTrimHandle()->isVisible());
    TimeSlider::State plain = trimmingState();
    plain.trimEnabled = false;
    plain.trimHandlesDisabled = true;
    slider->setState(plain);
    EXPECT_FALSE(slider->moveRangeButton()->isVisible());
    EXPECT_FALSE(slider->lowerTrimHandle()->isVisible());
    EXPECT_FALSE(slider->lowerTrimHandle()->isEnabled());
    EXPECT_EQ(slider->state(), plain);
}

// The drag keeps the exact length of the range (3000.5 ms) wherever it goes; against the maximum the
// range stops with its upper end on it.
TEST_F(TimeSliderTest, MoveRangeDragKeepsItsLengthUpToTheMaximum)
{
    slider->setState(trimmingState());
    const Time length = ms(3000.5);
    QSignalSpy pressed(slider, &TimeSlider::moveRangePressed);
    QSignalSpy moved(slider, &TimeSlider::moveRangeMoved);
    QSignalSpy released(slider, &TimeSlider::moveRangeReleased);
    QWidget *handle = slider->moveRangeButton();

    drag(handle, 60);
    EXPECT_EQ(timesOf(pressed), QList<Time>{ms(2000.25)});
    ASSERT_EQ(moved.count(), 4);
    Time previous = ms(2000.25);
    for (const Time &lower : timesOf(moved)) {
        EXPECT_GT(lower, previous);
        previous = lower;
    }
    QPair<Time, Time> trims = slider->trimRange();
    EXPECT_EQ(trims.second - trims.first, length);
    EXPECT_EQ(timesOf(released), QList<Time>{trims.first});
    EXPECT_EQ(slider->CSlider::trimRange(), qMakePair(int(trims.first.toMsecs()), int(trims.second.toMsecs())));

    drag(handle, 400);
    trims = slider->trimRange();
    EXPECT_EQ(trims.second, secs(10));
    EXPECT_EQ(trims.first, secs(10) - length);
    EXPECT_EQ(timesOf(released).last(), secs(10) - length);

    drag(handle, -600);
    trims = slider->trimRange();
    EXPECT_EQ(trims.first, Time(0));
    EXPECT_EQ(trims.second, length);
}

// The handles show the trim's distance from the start of the range: "mm:ss" and the tenths.
TEST_F(TimeSliderTest, TrimTextsCountFromTheMinimumAndNeverGoBelowZero)
{
    struct Row
    {
        const char *name;
        Time minimum;
        Time lower;
        Time upper;
        const char *lowerMain;
        const char *lowerTenths;
        const char *upperMain;
        const char *upperTenths;
    };
    const QList<Row> rows = {
        {"inside", secs(1), ms(3540), ms(75250), "00:02", ".5", "01:14", ".2"},
        {"lower a fraction of a step below the minimum", ms(5000.7), ms(5000.2), secs(6), "00:00", ".0", "00:00", ".9"},
        {"lower seconds below the minimum", secs(5), secs(2), secs(8), "00:00", ".0", "00:03", ".0"},
        {"past an hour", Time(0), secs(10), secs(3725.3), "00:10", ".0", "1:02:05", ".3"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TimeSlider::State state;
        state.minimum = row.minimum;
        state.maximum = secs(4000);
        state.value = row.upper;
        state.lowerTrim = row.lower;
        state.upperTrim = row.upper;
        state.trimEnabled = true;
        slider->setState(state);
        EXPECT_EQ(slider->lowerTrimHandle()->text(), QLatin1String(row.lowerMain));
        EXPECT_EQ(slider->lowerTrimHandle()->secondText(), QLatin1String(row.lowerTenths));
        EXPECT_EQ(slider->upperTrimHandle()->text(), QLatin1String(row.upperMain));
        EXPECT_EQ(slider->upperTrimHandle()->secondText(), QLatin1String(row.upperTenths));
    }
}

// The handle spans the trims, one pixel in from the lower centre and, on a screen of a whole pixel
// ratio, two from the upper one (one on a fractional ratio, where rounding already keeps it clear).
TEST_F(TimeSliderTest, MoveRangeHandleSitsJustInsideTheTrimCentres)
{
    slider->setState(trimmingState());
    const QPair<int, int> steps = slider->CSlider::trimRange();
    const int lowerCentre = slider->positionFromValue(steps.first).x();
    const int upperCentre = slider->positionFromValue(steps.second).x();
    const double ratio = slider->devicePixelRatioF();
    const QRect geometry = slider->moveRangeButton()->geometry();
    EXPECT_EQ(geometry.left(), lowerCentre + 1);
    EXPECT_EQ(geometry.right(), upperCentre - (ratio == std::round(ratio) ? 2 : 1)) << "ratio " << ratio;
    EXPECT_EQ(geometry.top(), (slider->height() - geometry.height()) / 2);
}

// Only the groove is painted (no handles): outside the trims the groove colour, from the lower trim to
// the main handle the played part, then the remaining part in the fill colour. The played part is
// darker while the move-range handle is hidden.
TEST_F(TimeSliderTest, GrooveShowsThePlayedPartOfTheTrimmedRange)
{
    // At the screen's own pixel ratio, as the user sees it.
    const auto grooveRow = [this] {
        const double ratio = slider->devicePixelRatioF();
        QImage image(slider->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        slider->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const QColor groove(0x99, 0x99, 0x99);
    const QColor fill = themetest::kAccent; // the theme's trim fill, colour 0
    const auto xOf = [this](Time t) { return slider->positionFromValue(slider->timeToSteps(t)).x(); };

    for (bool moveRangeVisible : {true, false}) {
        SCOPED_TRACE(moveRangeVisible ? "move-range handle shown" : "move-range handle hidden");
        TimeSlider::State state = trimmingState();
        state.value = secs(4);
        state.moveRangeVisible = moveRangeVisible;
        slider->setState(state);
        const QImage image = grooveRow();
        // The 2-pixel groove lies in the middle of the 20-pixel slider.
        const int y = slider->height() / 2;
        const QColor played = moveRangeVisible ? fill : fill.darker(150);
        EXPECT_EQ(themetest::pixelAt(image, xOf(secs(1)), y).rgba(), groove.rgba());
        EXPECT_EQ(themetest::pixelAt(image, xOf(secs(3)), y).rgba(), played.rgba());
        EXPECT_EQ(themetest::pixelAt(image, xOf(ms(4500)), y).rgba(), fill.rgba());
        EXPECT_EQ(themetest::pixelAt(image, xOf(secs(8)), y).rgba(), groove.rgba());
    }
}

namespace {

class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

} // namespace

TEST_F(TimeSliderTest, SpaceReachesTheParentWhileArrowsMoveTheSlider)
{
    KeyRecorder recorder;
    auto *own = new TimeSlider(PlayerSlider, &recorder);
    own->setRange(Time(0), secs(10));
    recorder.resize(300, 40);
    own->setGeometry(0, 10, 300, 20);
    recorder.show();
    own->setFocus();
    QTest::keyClick(own, Qt::Key_Space);
    QTest::keyClick(own, Qt::Key_Right);
    EXPECT_EQ(recorder.keys.count(Qt::Key_Space), 1);
    EXPECT_EQ(own->value(), own->stepsToTime(own->singleStep()));

    // While trimming too.
    TimeSlider::State trimming;
    trimming.maximum = secs(10);
    trimming.upperTrim = secs(10);
    trimming.trimEnabled = true;
    own->setState(trimming);
    QTest::keyClick(own, Qt::Key_Space);
    EXPECT_EQ(recorder.keys.count(Qt::Key_Space), 2);
}
