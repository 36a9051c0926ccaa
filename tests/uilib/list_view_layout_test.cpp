// The list view's sizing and gliding, the flow layout and the icon state of item styles.
#include "uilib/lists/ccustomlayout.h"
#include "uilib/lists/clistview.h"
#include "uilib/lists/iconstate.h"

#include <QApplication>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QStringListModel>
#include <gtest/gtest.h>

namespace {

// The fixed size makes size hint, minimum and maximum equal, so a layout can neither stretch nor
// squeeze a tile and the positions in the tables below are exact.
QWidget *tile()
{
    auto *widget = new QWidget;
    widget->setFixedSize(100, 50);
    return widget;
}

QStringList rows(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("Строка %1").arg(i);
    return list;
}

} // namespace

TEST(CustomLayout, WrapsIntoRowsByWidth)
{
    // With spacing 10, two tiles take 100 + 10 + 100 = 210, and a third would need 320. So 250
    // wraps it to y = 50 + 10 = 60, and 330 holds all three in one row. At 90 not even one tile
    // fits, yet each row still gets one: 3 x 50 + 2 x 10 = 170 high.
    const struct
    {
        int width;
        int height;
        QList<QPoint> positions;
    } cases[] = {
        {250, 110, {QPoint(0, 0), QPoint(110, 0), QPoint(0, 60)}},
        {330, 50, {QPoint(0, 0), QPoint(110, 0), QPoint(220, 0)}},
        {90, 170, {QPoint(0, 0), QPoint(0, 60), QPoint(0, 120)}},
    };
    for (const auto &c : cases) {
        QWidget host;
        auto *layout = new CCustomLayout(&host, QMargins(), 10, 10);
        for (int i = 0; i < 3; ++i)
            layout->insertWidget(-1, tile());
        // The height is asked for before any geometry is set, so it has to come from the width
        // alone.
        EXPECT_EQ(layout->heightForWidth(c.width), c.height) << c.width;
        layout->setGeometry(QRect(0, 0, c.width, c.height));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(layout->widgetAt(i)->pos(), c.positions[i]) << c.width << " item " << i;
    }
}

TEST(CustomLayout, EmptyLayoutIsItsMarginsAndIndexesOutsideAnswerNull)
{
    QWidget host;
    // The layout lives on the stack below its host and so is destroyed first. In the other order
    // the host would delete a child that was never allocated on the heap.
    CCustomLayout layout(&host, QMargins(3, 5, 7, 11), 10, 10);
    // With no items only the margins count: 5 + 11 = 16 high, 3 + 7 = 10 wide, and no spacing is
    // added.
    EXPECT_EQ(layout.heightForWidth(200), 16);
    EXPECT_EQ(layout.minimumSize(), QSize(10, 16));
    EXPECT_EQ(layout.itemAt(0), nullptr);
    // Indexes below zero, past the end and into an empty layout give null, which code walking a
    // QLayout relies on to stop.
    EXPECT_EQ(layout.takeAt(-1), nullptr);
    EXPECT_EQ(layout.widgetAt(3), nullptr);
    layout.insertWidget(0, tile());
    layout.insertWidget(0, tile());
    EXPECT_EQ(layout.count(), 2);
    // The minimum is that of one tile plus the margins, 100 + 10 by 50 + 16, however many tiles
    // there are, because the rest can wrap.
    EXPECT_EQ(layout.minimumSize(), QSize(110, 66));
}

TEST(IconState, FromStyleOptionState)
{
    // The order of the cases shows the precedence: selection beats hovering, On counts like
    // Selected, and without State_Enabled the answer is 8 whatever else is set.
    const struct
    {
        QStyle::State state;
        int expected;
    } cases[] = {
        {QStyle::State_Enabled, 1},
        {QStyle::State_Enabled | QStyle::State_MouseOver, 2},
        {QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_MouseOver, 4},
        {QStyle::State_Enabled | QStyle::State_On, 4},
        {QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_On, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(iconStateFromStyleOption(c.state), c.expected) << int(c.state);
}

TEST(ListView, SizeToContentsSumsTheRows)
{
    QStringListModel model(rows(4));
    CListView view;
    view.setSpacing(2);
    view.setModel(&model);
    view.setSizeToContents(true);
    const QSize hint = view.sizeHint();
    int expected = 0;
    for (int row = 0; row < 4; ++row)
        expected += view.sizeHintForRow(row);
    // Four rows have three gaps of 2 between them; nothing is added above the first or below the
    // last.
    expected += 3 * 2;
    EXPECT_EQ(hint.height(), expected);
    EXPECT_EQ(hint.width(), view.sizeHintForColumn(0));
    EXPECT_EQ(view.minimumSizeHint(), view.minimumSize());

    // Without rows there are no gaps either. A plain (rows - 1) * spacing would give -2 here.
    QStringListModel emptyModel;
    view.setModel(&emptyModel);
    EXPECT_EQ(view.sizeHint().height(), 0);
}

TEST(ListView, ScrollToAVisibleItemOnlyRepaintsAndToAnItemBelowGlides)
{
    QStringListModel model(rows(60));
    CListView view;
    view.setSpacing(2);
    view.setModel(&model);
    view.resize(200, 120);
    view.show();
    // The rows' rectangles and the scroll range depend on the shown size, so the pending layout
    // work has to run before either is read.
    QApplication::processEvents();
    QScroller *scroller = QScroller::scroller(view.viewport());

    view.scrollTo(model.index(1, 0));
    EXPECT_EQ(scroller->state(), QScroller::Inactive);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    const QModelIndex far = model.index(30, 0);
    const QRect r = view.visualRect(far);
    // QRect::bottom() is the last row of pixels inside the item, and the viewport's last one is
    // height - 1. If bottom were 639 and the viewport 120 high, the target would be 639 + 2 - 119
    // = 522, which leaves the spacing of 2 visible below the item.
    const int expected = r.bottom() + 2 - view.viewport()->height() + 1;
    EXPECT_EQ(view.scrollTargetFor(far, QAbstractItemView::EnsureVisible), QPoint(0, expected));
    // QSignalSpy can only record an argument type the meta-type system knows, so this comes before
    // the spy.
    qRegisterMetaType<QScroller::State>();
    QSignalSpy states(scroller, &QScroller::stateChanged);
    view.scrollTo(far);
    EXPECT_EQ(scroller->state(), QScroller::Scrolling);
    // Gliding is animated: it ends by itself on the event loop.
    while (scroller->state() != QScroller::Inactive)
        ASSERT_TRUE(states.wait(5000));
    EXPECT_EQ(view.verticalScrollBar()->value(), expected);
    EXPECT_EQ(view.visualRect(far).bottom() + 2, view.viewport()->height() - 1);
}
