// The storyboard's playhead over tiles of equal width: pixels map to times cell by cell, so a short
// tile gets as many pixels as a long one. The figures are the Part's own worked examples, from
// round-half-away-from-zero arithmetic on a 180-pixel tile and 1-pixel spacing.

#include "tests/timeline/tilefixture.h"
#include "timeline/simpletimelineposslider.h"
#include "uilib/csystemtools.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/dndvisualizer.h"

#include <QTest>

using namespace tiletest;

namespace {

class PosSlider : public TileFixture
{
protected:
    void SetUp() override
    {
        TileFixture::SetUp();
        host->resize(1200, 260);
        slider = new SimpleTimelinePosSlider(host.get());
    }

    static QVector<Time> seconds(std::initializer_list<double> values)
    {
        QVector<Time> out;
        for (double s : values)
            out << Time(qint64(s * Time::TicksPerSecond));
        return out;
    }

    SimpleTimelinePosSlider *slider = nullptr;
};

TEST_F(PosSlider, TwoTilesOfTenAndTwoSeconds)
{
    slider->setBoundaries(seconds({0, 10, 12}), Time(0));
    EXPECT_EQ(slider->tileWidth(), 180);
    EXPECT_EQ(slider->tileSpacing(), 1);
    EXPECT_EQ(slider->pixelAtTime(Time::fromMsecs(5000)), 91);
    EXPECT_EQ(slider->pixelAtTime(Time::fromMsecs(11000)), 272);
    EXPECT_EQ(slider->pixelAtTime(Time::fromMsecs(10000)), 181);
    EXPECT_EQ(slider->timeAtPixel(91), Time::fromMsecs(5028));
    EXPECT_EQ(slider->timeAtPixel(0), Time(0));
    EXPECT_EQ(slider->timeAtPixel(2 * 181), Time::fromMsecs(12000)) << "the right end of the last tile";
    EXPECT_EQ(slider->timeAtPixel(5000), Time::fromMsecs(12000)) << "clamped to the maximum";
    EXPECT_EQ(slider->segment(1), qMakePair(10000, 12000));
    EXPECT_EQ(slider->segment(2), qMakePair(12000, 0));
    // The handle's centre starts over the first tile's left edge (16) and travels the two cells.
    EXPECT_TRUE(slider->isVisibleTo(host.get()));
    EXPECT_EQ(slider->geometry(), QRect(16 - 10, 11, 2 * 181 + 2 * 20, 20));
    EXPECT_EQ(slider->maximum(), Time::fromMsecs(12000));
}

TEST_F(PosSlider, AClickInTheMiddleOfTheLastCellGoesHalfWayBetweenItsBoundaries)
{
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    slider->setBoundaries(seconds({0, 4, 10, 16}), Time(0));
    const QPoint middle(10 + 2 * 181 + 90, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, {}, middle);
    // Half of the last cell is 13 s; one pixel of it is 6 s / 181.
    EXPECT_NEAR(double(slider->value().toMsecs()), 13000.0, 6000.0 / 181.0);
}

TEST_F(PosSlider, WithoutTilesTheSliderIsHiddenOverAnEmptyRange)
{
    slider->setBoundaries(seconds({0, 3}), Time(0));
    ASSERT_TRUE(slider->isVisibleTo(host.get()));
    for (const QVector<Time> &none : {QVector<Time>(), seconds({0})}) {
        slider->setBoundaries(none, Time(0));
        EXPECT_FALSE(slider->isVisibleTo(host.get()));
        EXPECT_EQ(slider->minimum(), Time(0));
        EXPECT_EQ(slider->maximum(), Time(0));
        slider->setBoundaries(seconds({0, 3}), Time(0));
    }
}

TEST_F(PosSlider, BoundariesThatRepeatShareOnePixel)
{
    // The second tile shows nothing of its own: 5 s is both its start and its end.
    slider->setBoundaries(seconds({0, 5, 5, 8}), Time(0));
    EXPECT_EQ(slider->pixelAtTime(Time::fromMsecs(5000)), 181);
    EXPECT_EQ(slider->timeAtPixel(181 + 90), Time::fromMsecs(5000)) << "the whole empty cell is 5 s";
    EXPECT_EQ(slider->timeAtPixel(2 * 181 + 90), Time::fromMsecs(5000 + qRound(90.0 / 181.0 * 3000.0)));
    EXPECT_EQ(slider->pixelAtTime(Time::fromMsecs(6500)), 2 * 181 + qRound(0.5 * 181));
}

TEST_F(PosSlider, AnUnchangedListLeavesThePlayheadAlone)
{
    slider->setBoundaries(seconds({0, 10, 12}), Time::fromMsecs(3000));
    EXPECT_EQ(slider->value(), Time::fromMsecs(3000));
    slider->setBoundaries(seconds({0, 10, 12}), Time::fromMsecs(7000));
    EXPECT_EQ(slider->value(), Time::fromMsecs(3000));
    // A list without its leading 0 gets one.
    slider->setBoundaries(seconds({4, 6}), Time::fromMsecs(5000));
    EXPECT_EQ(slider->boundaries(), seconds({0, 4, 6}));
    EXPECT_EQ(slider->value(), Time::fromMsecs(5000));
    EXPECT_EQ(slider->maximum(), Time::fromMsecs(6000));
}

TEST_F(PosSlider, DragsGoThroughTheSliderOnceTheMainWindowExists)
{
    slider->setBoundaries(seconds({0, 10, 12}), Time(0));
    host->show();
    QWidget window;
    CSystemTools &tools = CSystemTools::instance();
    tools.setMainWindow(&window);
    emit tools.mainWindowCreated(nullptr);
    DndVisualizer *visualizer = DndVisualizer::instance();
    ASSERT_NE(visualizer->dragIcon(), nullptr);
    const QPoint overHandle = slider->mapTo(host.get(), slider->handle()->geometry().center());
    EXPECT_EQ(host->childAt(overHandle), slider->handle());

    for (DndVisualizer::DragType type : {DndVisualizer::DragFromLibrary, DndVisualizer::DragFromTimeline}) {
        DragParams params;
        params.type = type;
        visualizer->setDragParams(params);
        EXPECT_TRUE(slider->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_NE(host->childAt(overHandle), slider->handle()) << "the handle is never grabbed by a drag";
        visualizer->resetDragParams();
        EXPECT_FALSE(slider->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(host->childAt(overHandle), slider->handle());
    }
    tools.setMainWindow(nullptr);
}

} // namespace
