// The picture under the pointer while library items are dragged: up to three stacked tiles of the
// first items, slightly turned, with a badge counting every item.

#include "pages/medialibrarydelegate.h"
#include "tests/pages/librarytesting.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace librarytest;
using namespace themetest;

namespace dragpicturetest {

const QColor kColours[] = {QColor(0xE0, 0x20, 0x20), QColor(0x20, 0xE0, 0x20), QColor(0x20, 0x20, 0xE0),
                           QColor(0xE0, 0xE0, 0x20), QColor(0xE0, 0x20, 0xE0)};

class DragPicture : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_view = tileView(m_model, QSize(600, 400));
        m_delegate = new MediaLibraryDelegate(m_view.get());
        m_view->setItemDelegate(m_delegate);
    }
    void TearDown() override
    {
        m_view.reset();
        LibraryTest::TearDown();
    }

    QModelIndexList addColours(int count)
    {
        QModelIndexList indexes;
        for (int i = 0; i < count; ++i) {
            m_model.mergeItems({colourItem(kColours[i % 5])});
            indexes << m_model.index(m_model.rowCount() - 1, 0);
        }
        return indexes;
    }

    static int pixelsNear(const QImage &image, const QColor &colour)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += nearColor(image.pixelColor(x, y), colour, 6) ? 1 : 0;
        }
        return count;
    }

    MediaLibraryModel m_model;
    std::unique_ptr<QListView> m_view;
    MediaLibraryDelegate *m_delegate = nullptr;
};

TEST_F(DragPicture, FiveItemsShowThreeTilesAndTheBadgeFive)
{
    const QModelIndexList five = addColours(5);
    const QImage picture = m_delegate->dragPixmap(m_view.get(), five).toImage().convertToFormat(QImage::Format_ARGB32);
    // A tile: the 128 x 128 picture in a border of 6 of the pressed frame colour. The turned ones
    // lie 10, 8 and 20, 16 further, each grown by its turn of 1.5 and 2.25 degrees.
    EXPECT_GE(picture.width(), 140 + 20);
    EXPECT_LE(picture.width(), 140 + 20 + 8);
    EXPECT_GE(picture.height(), 140 + 16);
    EXPECT_LE(picture.height(), 140 + 16 + 8);
    EXPECT_GT(pixelsNear(picture, kColours[0]), 100 * 100) << "the front tile";
    EXPECT_GT(pixelsNear(picture, kColours[1]), 100) << "the second, behind it";
    EXPECT_GT(pixelsNear(picture, kColours[2]), 100) << "the third, at the back";
    EXPECT_EQ(pixelsNear(picture, kColours[3]), 0);
    EXPECT_EQ(pixelsNear(picture, kColours[4]), 0);
    EXPECT_TRUE(nearColor(picture.pixelColor(3, 70), hex("#FFAF01"))) << "the front tile's border";
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, 0).alpha(), 0);

    // The badge: a black label centred on the front tile, as wide as "5" and its padding.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    const QSize label = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("5")) + QSize(16, 5);
    const QRect black = extentOf(picture, QRect(0, 0, 140, 140), [](const QColor &c) { return c.value() < 12; });
    EXPECT_NEAR(black.width(), label.width(), 1);
    EXPECT_NEAR(black.height(), label.height(), 1);
    EXPECT_NEAR(black.center().x(), 70, 1);
    EXPECT_NEAR(black.center().y(), 70, 1);
    EXPECT_TRUE(extentOf(picture, black, isWhite).isValid()) << "its digit";

    // The count is every item's, not the three shown.
    const QModelIndexList twelve = five + addColours(7);
    const QImage more = m_delegate->dragPixmap(m_view.get(), twelve).toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect wider = extentOf(more, QRect(0, 0, 140, 140), [](const QColor &c) { return c.value() < 12; });
    EXPECT_EQ(wider.width() - black.width(),
              QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("12")).width() -
                  QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("5")).width());
}

TEST_F(DragPicture, OneItemIsOneTileWithoutABadgeAndAudioIsAStrip)
{
    const QModelIndexList one = addColours(1);
    const QPixmap single = m_delegate->dragPixmap(m_view.get(), one);
    EXPECT_EQ(single.size(), QSize(140, 140));
    const QImage image = single.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(extentOf(image, image.rect(), [](const QColor &c) { return c.value() < 12; }).isValid());

    MediaLibraryItem song = mediaItem(Enums::AudioClip, QStringLiteral("/nowhere/song.mp3"), 1000);
    song.title = QStringLiteral("Песня");
    m_model.mergeItems({song});
    const QPixmap strip = m_delegate->dragPixmap(m_view.get(), {m_model.index(m_model.rowCount() - 1, 0)});
    // The audio strip of 168 x 26 in its colour, in the same border of 6.
    EXPECT_EQ(strip.size(), QSize(180, 38));
    const QImage stripImage = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(nearColor(stripImage.pixelColor(170, 19), hex("#CE44A2")));
    EXPECT_TRUE(extentOf(stripImage, QRect(11, 8, 60, 22), isWhite).isValid()) << "the title at the left";
}

TEST_F(DragPicture, FollowsTheViewsPixelRatio)
{
    const QModelIndexList three = addColours(3);
    const QPixmap picture = m_delegate->dragPixmap(m_view.get(), three);
    EXPECT_EQ(picture.devicePixelRatio(), m_view->devicePixelRatioF());
}

} // namespace dragpicturetest
