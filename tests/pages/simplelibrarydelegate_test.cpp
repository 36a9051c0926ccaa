// The short library lists' tiles (colour samples, preset lists): sized by their icon, framed, with
// the order in which a preset is applied as a badge in the top-right corner.

#include "pages/simplelibrarydelegate.h"
#include "tests/pages/librarytesting.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

using namespace librarytest;
using namespace themetest;

namespace simpledelegatetest {

class SimpleLibraryTiles : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_view = tileView(m_model, QSize(400, 300));
        m_delegate = new SimpleLibraryDelegate(m_view.get());
        // The view has its delegate read the texts when it takes it.
        m_delegate->retranslate();
        m_view->setItemDelegate(m_delegate);
    }
    void TearDown() override
    {
        m_view.reset();
        LibraryTest::TearDown();
    }

    QModelIndex add(const MediaLibraryItem &item)
    {
        m_model.mergeItems({item});
        m_view->doItemsLayout();
        return m_model.index(m_model.rowCount() - 1, 0);
    }

    MediaLibraryModel m_model;
    std::unique_ptr<QListView> m_view;
    SimpleLibraryDelegate *m_delegate = nullptr;
};

TEST_F(SimpleLibraryTiles, ATileIsItsIconsSizeOrTheThemesWithTheFrameAround)
{
    // Borders 2 on every side, margins 0, 0, 6, 6.
    const QModelIndex plain = add(colourItem(Qt::red));
    EXPECT_EQ(m_delegate->sizeHint(QStyleOptionViewItem(), plain), QSize(137 + 10, 81 + 10));
    MediaLibraryItem preset = newLibraryItem();
    preset.clipType = Enums::EffectClip;
    preset.properties.insert(PropertyKeys::IconPath, QStringLiteral(":/svg/cross-15.svg"));
    const QModelIndex withIcon = add(preset);
    EXPECT_EQ(m_delegate->sizeHint(QStyleOptionViewItem(), withIcon), QSize(15 + 10, 15 + 10));
}

TEST_F(SimpleLibraryTiles, TheAppliedOrderStandsInTheTopRightCornerWhenAboveZero)
{
    struct Case
    {
        const char *name;
        int order;
        bool badge;
    };
    for (const Case &c : {Case{"third", 3, true}, Case{"none", 0, false}, Case{"not applied", -1, false}}) {
        MediaLibraryItem item = colourItem(Qt::white);
        item.appliedOrder = c.order;
        const QModelIndex index = add(item);
        // The picture inside borders of 2; the digit in the badge text colour at its top right, below
        // and left of the picture's rounded corner.
        const QRect inner = m_view->visualRect(index).adjusted(2, 2, -8, -8);
        const QRect corner(inner.right() - 20, inner.top() + 3, 18, 14);
        const QImage picture = viewPicture(*m_view);
        const QRect text = extentOf(picture, corner, [](const QColor &c) { return c.value() < 100; });
        EXPECT_EQ(text.isValid(), c.badge) << c.name;
        if (c.badge) {
            EXPECT_LE(text.right(), inner.right());
            EXPECT_GE(text.top(), inner.top());
        }
    }
}

TEST_F(SimpleLibraryTiles, ASelectedTileIsFramedInTheAccent)
{
    const QModelIndex index = add(colourItem(Qt::white));
    const QRect tile = m_view->visualRect(index);
    QImage picture = viewPicture(*m_view);
    // At rest the border of 2 is clear; the picture fills what lies inside it.
    EXPECT_TRUE(nearColor(pixelAt(picture, tile.left() + 1, tile.center().y()), kBackdrop, 3));
    EXPECT_TRUE(nearColor(pixelAt(picture, tile.left() + 2, tile.center().y()), Qt::white, 3));
    m_view->selectionModel()->select(index, QItemSelectionModel::Select);
    picture = viewPicture(*m_view);
    EXPECT_TRUE(nearColor(pixelAt(picture, tile.left() + 1, tile.center().y()), hex("#FFAF01"), 3));
}

TEST_F(SimpleLibraryTiles, AMissingFileShowsThePlaceholderOverThePicture)
{
    MediaLibraryItem item = colourItem(Qt::white);
    item.fileMissing = true;
    const QModelIndex index = add(item);
    const QRect inner = m_view->visualRect(index).adjusted(2, 2, -8, -8);
    const QImage picture = viewPicture(*m_view);
    // The placeholder's opaque outline (a text is shown) at the picture's edge.
    EXPECT_TRUE(nearColor(pixelAt(picture, inner.left() + 1, inner.center().y()), hex("#E43939"), 3));
}

} // namespace simpledelegatetest
