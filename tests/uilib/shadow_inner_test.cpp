/*
 * Checks when the shadow strips of a scroll area exist, when they show and where they lie. Sides
 * are bits that can be combined, and a strip shows only while content is hidden beyond its side.
 */
#include "uilib/widgets/cshadowedge.h"
#include "uilib/widgets/cshadowinner.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

TEST(ShadowInner, ShowRunsOneRefreshAndNoSideCreatesNoStrip)
{
    QScrollArea area;
    CShadowInner shadow(&area, &area);
    area.resize(100, 100);
    area.show();
    EXPECT_EQ(shadow.refreshCount(), 1);
    for (int side : {1, 2, 4, 8})
        EXPECT_EQ(shadow.edge(side), nullptr);
}

TEST(ShadowInner, StripsFollowTheScrollPosition)
{
    QScrollArea area;
    auto *content = new QWidget;
    content->resize(100, 400);
    area.setWidget(content);
    area.resize(120, 100);
    CShadowInner shadow(&area, &area);
    shadow.setSides(1 | 8);
    area.show();
    // At the start nothing is hidden above, but 400 pixels of content run on below.
    EXPECT_FALSE(shadow.edge(1)->isVisible());
    EXPECT_TRUE(shadow.edge(8)->isVisible());
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    EXPECT_TRUE(shadow.edge(1)->isVisible());
}

TEST(ShadowInner, EdgeGeometryInsideOrOutsideTheReference)
{
    const QRect r(10, 20, 100, 50);
    EXPECT_EQ(CShadowEdge::edgeGeometry(1, 2, r, 4), QRect(10, 20, 100, 4));
    // The second argument places the strip: 2 inside the rectangle, 1 outside, so the top strip
    // starts at 20 - 4 = 16.
    EXPECT_EQ(CShadowEdge::edgeGeometry(1, 1, r, 4), QRect(10, 16, 100, 4));
    EXPECT_EQ(CShadowEdge::edgeGeometry(4, 2, r, 4), QRect(106, 20, 4, 50));
    EXPECT_EQ(CShadowEdge::edgeGeometry(8, 1, r, 4), QRect(10, 70, 100, 4));
}
