// The library's scroll area: reported visible part and auto size.
#include "uilib/scroll/cscrollarea.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class FixedHint : public QWidget
{
public:
    explicit FixedHint(QSize hint)
        : m_hint(hint)
    {
    }
    QSize sizeHint() const override { return m_hint; }
    void setHint(QSize hint)
    {
        m_hint = hint;
        // Tells the parent layout that the hint changed; without it the layout would go on using
        // the size it had cached.
        updateGeometry();
    }

private:
    QSize m_hint;
};

} // namespace

TEST(ScrollArea, OneStepReportsTheNewTopLeftOnceAndTheSamePlaceNothing)
{
    CScrollArea area(-1, nullptr, true);
    auto *content = new QWidget;
    // 600 pixels of content in an area 100 high leave the bar a range, so a single step really
    // moves it.
    content->setMinimumSize(100, 600);
    area.setWidget(content);
    area.resize(200, 100);
    area.show();
    // Lets the first layout settle before the spy exists, so that only the step is counted.
    QApplication::processEvents();
    QSignalSpy spy(&area, &CScrollArea::visibleWidgetRectChanged);
    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(bar->value() + bar->singleStep());
    ASSERT_EQ(spy.count(), 1);
    // Taking the entry empties the spy, so the count of 0 at the end concerns only the repeated
    // value.
    const QRect reported = spy.takeFirst().at(0).toRect();
    EXPECT_EQ(reported.topLeft(), QPoint(0, bar->singleStep()));
    EXPECT_EQ(reported.size(), area.viewport()->size());
    bar->setValue(bar->value());
    EXPECT_EQ(spy.count(), 0);
}

TEST(ScrollArea, HiddenReportsANullRectAndShownTheRealOne)
{
    CScrollArea area(-1, nullptr, true);
    area.setWidget(new QWidget);
    area.resize(120, 80);
    area.show();
    QSignalSpy spy(&area, &CScrollArea::visibleWidgetRectChanged);
    QSignalSpy visibility(&area, &CScrollArea::visibilityChanged);
    area.hide();
    ASSERT_EQ(spy.count(), 1);
    // The hide and show reports are checked with no event turn between, so both signals must come
    // during the calls themselves.
    EXPECT_TRUE(spy.at(0).at(0).toRect().isNull());
    area.show();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toRect(), QRect(QPoint(0, 0), area.viewport()->size()));
    ASSERT_EQ(visibility.count(), 2);
    EXPECT_FALSE(visibility.at(0).at(0).toBool());
    EXPECT_TRUE(visibility.at(1).at(0).toBool());
}

TEST(ScrollArea, AutoSizeAsksForTheContentAndFollowsIt)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *area = new CScrollArea(-1, &window, true);
    layout->addWidget(area);
    // The stretch takes the spare height of the window, so the area's height comes from its hint:
    // 120 of 400 here.
    layout->addStretch(1);
    auto *content = new FixedHint(QSize(300, 120));
    area->setWidget(content);
    QSignalSpy changed(area, &CScrollArea::autoSizeEnabledChanged);
    area->setAutoSizeEnabled(true);
    area->setAutoSizeEnabled(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(area->sizeHint(), QSize(300, 120));
    // The minimum keeps the content's width but not its height, so a layout may still squeeze the
    // area vertically.
    EXPECT_EQ(area->minimumSizeHint(), QSize(300, 32));
    window.resize(400, 400);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(area->height(), 120);

    content->setHint(QSize(300, 200));
    content->resize(300, 200);
    // updateGeometry() only posts a layout request, so the new height of 200 shows after the
    // events have run.
    QApplication::processEvents();
    EXPECT_EQ(area->height(), 200);
}
