// The picture area of the preview: the picture's rectangle at the project's aspect with even sides,
// and which clicks reach the player.

#include "pages/rendercontainer.h"
#include "tests/widgets/themetesting.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct GeometryCase
{
    QSize room;
    double aspect;
    QRect picture; // worked by hand from the rule: fit, centre, make the height even, width by ratio, even
};

class RenderGeometry : public themetest::ThemeTest, public ::testing::WithParamInterface<GeometryCase>
{
};

TEST_P(RenderGeometry, ThePictureKeepsTheAspectWithEvenSidesInTheMiddle)
{
    const GeometryCase geometry = GetParam();
    RenderContainer container(nullptr, 4.0 / 3.0);
    container.resize(geometry.room);
    QSignalSpy changed(&container, &RenderContainer::renderGeometryChanged);
    container.setAspect(geometry.aspect);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toRect(), geometry.picture);
    EXPECT_EQ(container.renderGeometry(), geometry.picture);
}

// 1000 x 400 at 16:9: 400 x 1.777 = 711.1, placed 711 x 400 at x 144, then made even: 710.
// 1000 x 401: 712 x 401 at 144; ratio 712 / 401; height 400, width 400 x 1.7756 = 710.2: 710.
// 300 x 400: 711 x 400 scaled to 300 x 168 at y 116; 168 x 300 / 168 = 300.
// 401 x 300 at 1:1: 300 x 300 at x 50 (centring truncates 50.5).
INSTANTIATE_TEST_SUITE_P(Rooms, RenderGeometry,
                         ::testing::Values(GeometryCase{QSize(1000, 400), 16.0 / 9.0, QRect(144, 0, 710, 400)},
                                           GeometryCase{QSize(1000, 401), 16.0 / 9.0, QRect(144, 0, 710, 400)},
                                           GeometryCase{QSize(300, 400), 16.0 / 9.0, QRect(0, 116, 300, 168)},
                                           GeometryCase{QSize(401, 300), 1.0, QRect(50, 0, 300, 300)}));

TEST(RenderContainerAspect, TheSameAspectWithinTheFuzzyComparisonChangesNothing)
{
    RenderContainer container(nullptr, 16.0 / 9.0);
    container.resize(1000, 400);
    QSignalSpy changed(&container, &RenderContainer::renderGeometryChanged);
    container.setAspect(16.0 / 9.0 * (1 + 1e-13));
    EXPECT_EQ(changed.count(), 0);
    container.setAspect(16.0 / 9.0 * (1 + 1e-9));
    EXPECT_EQ(changed.count(), 1);
}

TEST(RenderContainerClicks, OnlyALeftClickOnThePictureReachesThePlayer)
{
    RenderContainer container(nullptr, 16.0 / 9.0);
    container.setContentsMargins(16, 16, 16, 8);
    container.resize(1000, 424);
    container.show();
    QSignalSpy clicked(&container, &RenderContainer::playerClicked);
    const QPoint inside = container.renderGeometry().center();
    QTest::mouseClick(&container, Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_EQ(clicked.count(), 0) << "right button";
    QTest::mouseClick(&container, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 0) << "in the margin";
    QMouseEvent both(QEvent::MouseButtonPress, inside, container.mapToGlobal(inside), Qt::LeftButton,
                     Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&container, &both);
    EXPECT_EQ(clicked.count(), 0) << "two buttons held";
    container.setEnabled(false);
    QTest::mouseClick(&container, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(clicked.count(), 0) << "disabled";
    container.setEnabled(true);
    QTest::mouseClick(&container, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
