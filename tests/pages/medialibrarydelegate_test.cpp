// The media library's tiles as a user sees them in a list view: their size as the view's width
// changes, the frame of a selected item, the hairline around a resting one, the marks, the
// placeholder of a missing file over the tile, and the title making room for the delete button.

#include "pages/medialibrarydelegate.h"
#include "tests/pages/librarytesting.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace librarytest;
using namespace themetest;

namespace librarydelegatetest {

const QColor kTileFill = hex("#0E0E0E");    // colours 1002 to 1004
const QColor kAudioFill = hex("#CE44A2");   // colour 1005
const QColor kSelected = hex("#FFAF01");    // state colours 1011, pressed
const QColor kHairline = hex("#616D7E");    // colour 1015
const QColor kPlaceholder = hex("#E43939"); // colour 1009 at opacity 0.3

QColor over(const QColor &top, double alpha, const QColor &below)
{
    return QColor(int(top.red() * alpha + below.red() * (1 - alpha) + 0.5),
                  int(top.green() * alpha + below.green() * (1 - alpha) + 0.5),
                  int(top.blue() * alpha + below.blue() * (1 - alpha) + 0.5));
}

class MediaLibraryTiles : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_model = std::make_unique<MediaLibraryModel>();
        m_view = tileView(*m_model, QSize(600, 400));
        m_delegate = new MediaLibraryDelegate(m_view.get());
        m_delegate->retranslate();
        m_view->setItemDelegate(m_delegate);
    }
    void TearDown() override
    {
        m_view.reset();
        m_model.reset();
        LibraryTest::TearDown();
    }

    QModelIndex add(const MediaLibraryItem &item)
    {
        m_model->mergeItems({item});
        m_view->doItemsLayout();
        return m_model->index(m_model->rowCount() - 1, 0);
    }
    // An empty library in the same view.
    void renew()
    {
        auto model = std::make_unique<MediaLibraryModel>();
        m_view->setModel(model.get());
        m_model = std::move(model);
    }

    // The tile's content: its rectangle less the frame's margins (1, 1, 2, 2) and borders (6).
    QRect contentOf(const QModelIndex &index) const { return m_view->visualRect(index).adjusted(7, 7, -8, -8); }

    std::unique_ptr<MediaLibraryModel> m_model;
    std::unique_ptr<QListView> m_view;
    MediaLibraryDelegate *m_delegate = nullptr;
};

TEST_F(MediaLibraryTiles, TilesKeepTheirSizeUntilARowNoLongerFitsThenFillTheWidth)
{
    struct Case
    {
        const char *name;
        int items;
        int viewportWidth;
        QSize expected;
    };
    // Tile 128 x 128, at least 70 % of it (90 x 90), at most 5 columns; 15 of frame around each;
    // 3 pixels of the width are kept free.
    const Case cases[] = {
        {"no width known yet", 1, 0, QSize(143, 143)},
        {"one item in a wide view", 1, 1003, QSize(143, 143)},
        {"three items with room to spare", 3, 1003, QSize(143, 143)},
        {"room for one tile but not for two small ones: one grown tile", 2, 203, QSize(200, 200)},
        {"narrower than one tile: it shrinks to the width", 1, 103, QSize(100, 100)},
        {"ten items: as many columns of at least 90 as fit", 10, 503, QSize(125, 125)},
    };
    for (const Case &c : cases) {
        m_delegate->setItemCount(c.items);
        // A viewport of 3 pixels leaves no width: the view has not been laid out yet.
        m_delegate->setAvailableWidth(c.viewportWidth == 0 ? 3 : c.viewportWidth);
        EXPECT_EQ(m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()), c.expected) << c.name;
    }
}

TEST_F(MediaLibraryTiles, ASelectedItemWearsTheAccentFrameWhileItsViewOrAPopupHasTheFocus)
{
    const QModelIndex index = add(colourItem(Qt::darkGreen));
    m_view->show();
    QApplication::setActiveWindow(m_view.get());
    m_view->selectionModel()->select(index, QItemSelectionModel::Select);
    const QRect tile = m_view->visualRect(index);
    const QPoint border(tile.left() + 4, tile.center().y());
    const QPoint ring(tile.left() + 6, tile.center().y());

    // At rest: no frame colour, the hairline around the picture.
    m_view->selectionModel()->clearSelection();
    QImage picture = viewPicture(*m_view);
    EXPECT_TRUE(nearColor(pixelAt(picture, border.x(), border.y()), kBackdrop)) << "no frame";
    EXPECT_TRUE(nearColor(pixelAt(picture, ring.x(), ring.y()), kHairline, 3));

    m_view->selectionModel()->select(index, QItemSelectionModel::Select);
    m_view->setFocus();
    ASSERT_TRUE(m_view->hasFocus());
    picture = viewPicture(*m_view);
    EXPECT_TRUE(nearColor(pixelAt(picture, border.x(), border.y()), kSelected));
    EXPECT_TRUE(nearColor(pixelAt(picture, ring.x(), ring.y()), kSelected)) << "no hairline when selected";

    // Selected without the focus: at rest. With a popup open over it: selected.
    m_view->clearFocus();
    ASSERT_FALSE(m_view->hasFocus());
    picture = viewPicture(*m_view);
    EXPECT_TRUE(nearColor(pixelAt(picture, border.x(), border.y()), kBackdrop));
    QWidget popup(nullptr, Qt::Popup);
    popup.resize(50, 50);
    popup.show();
    ASSERT_TRUE(QApplication::activePopupWidget());
    picture = viewPicture(*m_view);
    EXPECT_TRUE(nearColor(pixelAt(picture, border.x(), border.y()), kSelected));
    popup.close();
}

TEST_F(MediaLibraryTiles, TheUsedMarkComesFirstAndTheNoAudioMarkOnlyForVideos)
{
    struct Case
    {
        const char *name;
        Enums::ClipType type;
        bool used;
        QVariant hasAudio;
        bool firstMark;
        bool secondMark;
    };
    const Case cases[] = {
        {"used video without sound", Enums::VideoClip, true, false, true, true},
        {"unused video without sound", Enums::VideoClip, false, false, true, false},
        {"used video with sound", Enums::VideoClip, true, true, true, false},
        {"used photo without sound", Enums::PhotoClip, true, false, true, false},
        {"unused photo", Enums::PhotoClip, false, false, false, false},
    };
    for (const Case &c : cases) {
        renew();
        MediaLibraryItem item = mediaItem(c.type, QStringLiteral("/nowhere/clip.mp4"));
        item.isUsed = c.used;
        if (c.hasAudio.isValid())
            item.properties.insert(PropertyKeys::HasAudioSubtrack, c.hasAudio);
        const QModelIndex index = add(item);
        const QRect content = contentOf(index);
        // Marks stand on the content's bottom less 8, from its left plus 10, 16 wide and 4 apart.
        const QRect first(content.left() + 10, content.bottom() - 8 - 15, 16, 16);
        const QRect second = first.translated(20, 0);
        const QRect third = second.translated(20, 0);
        const QImage picture = viewPicture(*m_view);
        EXPECT_EQ(extentOf(picture, first, isWhite).isValid(), c.firstMark) << c.name;
        EXPECT_EQ(extentOf(picture, second, isWhite).isValid(), c.secondMark) << c.name;
        EXPECT_FALSE(extentOf(picture, third, isWhite).isValid()) << c.name;
    }
}

TEST_F(MediaLibraryTiles, AMissingFileLaysItsPlaceholderOverTheDurationAndTheMarks)
{
    MediaLibraryItem item = mediaItem(Enums::AudioClip, QStringLiteral("/nowhere/song.mp3"), 65000);
    item.isUsed = true;
    const QModelIndex index = add(item);
    const QRect content = contentOf(index);
    // The duration "01:05" stands at the bottom right less 8: its black label's left edge.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    const QSize label = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("01:05")) + QSize(16, 5);
    const QPoint labelFill(content.right() - 8 - label.width() + 3, content.bottom() - 8 - label.height() / 2);
    QImage picture = viewPicture(*m_view);
    EXPECT_TRUE(nearColor(pixelAt(picture, labelFill.x(), labelFill.y()), Qt::black));

    const QRect tile = m_view->visualRect(index);
    renew();
    item.fileMissing = true;
    const QModelIndex missing = add(item);
    ASSERT_EQ(m_view->visualRect(missing), tile);
    picture = viewPicture(*m_view);
    // The placeholder's red at 0.3 over the label; over the tile's inside the same over its colour.
    EXPECT_TRUE(nearColor(pixelAt(picture, labelFill.x(), labelFill.y()), over(kPlaceholder, 0.3, Qt::black), 3));
    EXPECT_TRUE(
        nearColor(pixelAt(picture, content.left() + 4, content.top() + 30), over(kPlaceholder, 0.3, kAudioFill), 3))
        << "the audio tile's fill under a placeholder with its opaque outline beside";
    // "Файл был переименован или перемещен" in white in the middle.
    EXPECT_TRUE(extentOf(picture, content.adjusted(20, 30, -20, -30), isWhite).isValid());
}

TEST_F(MediaLibraryTiles, ATitleMakesRoomForTheDeleteButton)
{
    MediaLibraryItem item = colourItem(QColor(0x20, 0xA0, 0x40), QStringLiteral("Очень длинное название цвета"));
    const QModelIndex index = add(item);
    const QRect content = contentOf(index);
    // The black name label at the top left, less 8 on every side.
    const auto label = [&] {
        return extentOf(viewPicture(*m_view), content, [](const QColor &c) { return c.value() < 12; });
    };
    const QRect full = label();
    ASSERT_TRUE(full.isValid());
    EXPECT_EQ(full.left(), content.left() + 8 - 0);
    EXPECT_EQ(full.top(), content.top() + 8);
    EXPECT_LE(full.right(), content.right() - 8);
    EXPECT_GE(full.right(), content.right() - 8 - 16) << "elided to the width, not much shorter";

    m_delegate->setDeleteButtonUuids({item.uuid});
    const QRect cut = label();
    EXPECT_LE(cut.right(), content.right() - 8 - 25);
    EXPECT_LT(cut.width(), full.width());
}

TEST_F(MediaLibraryTiles, PicturesAtRatioOneAndAHalfStayOnTheirPixels)
{
    const QModelIndex index = add(colourItem(QColor(0x20, 0xA0, 0x40), QStringLiteral("Зелёный")));
    const QRect tile(QPoint(0, 0), m_delegate->sizeHint(QStyleOptionViewItem(), index));
    const QImage picture = tilePicture(*m_delegate, index, tile.size(), 1.5);
    // The picture starts on the device pixel nearest 7 x 1.5; the hairline, round(1.5) = 2 device
    // pixels wide, starts one device pixel before it.
    const int pictureX = qRound((tile.left() + 7) * 1.5);
    const int y = qRound(tile.center().y() * 1.5);
    EXPECT_TRUE(nearColor(picture.pixelColor(pictureX - 1, y), kHairline, 3));
    EXPECT_TRUE(nearColor(picture.pixelColor(pictureX, y), kHairline, 3));
    EXPECT_TRUE(nearColor(picture.pixelColor(pictureX + 1, y), QColor(0x20, 0xA0, 0x40), 3));
    EXPECT_TRUE(nearColor(picture.pixelColor(pictureX - 2, y), kBackdrop, 3)) << "the frame's border is clear at rest";
}

TEST_F(MediaLibraryTiles, ATileAnywhereShowsItsThumbnailPixelForPixel)
{
    // A photo of four colours, so that a picture moved or scaled inside its tile shows.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quarters.png"));
    QImage quarters(400, 400, QImage::Format_RGB32);
    QPainter painter(&quarters);
    painter.fillRect(0, 0, 200, 200, QColor(0xD0, 0x20, 0x20));
    painter.fillRect(200, 0, 200, 200, QColor(0x20, 0xC0, 0x20));
    painter.fillRect(0, 200, 200, 200, QColor(0x20, 0x40, 0xD0));
    painter.fillRect(200, 200, 200, 200, QColor(0xE0, 0xE0, 0x20));
    painter.drawLine(0, 0, 400, 400);
    painter.end();
    ASSERT_TRUE(quarters.save(path));
    const QModelIndex index = add(mediaItem(Enums::PhotoClip, path));
    const QSize size = m_delegate->sizeHint(QStyleOptionViewItem(), index);
    for (double ratio : {1.0, 1.5}) {
        int state = -1;
        ThumbCache::instance()->libraryThumbnail(index, QSize(128, 128), ratio, &state);
        ASSERT_TRUE(m_generator->waitUntilIdle(60000));
        QCoreApplication::processEvents();
        const QImage thumbnail =
            ThumbCache::instance()->libraryThumbnail(index, QSize(128, 128), ratio, &state).toImage();
        ASSERT_EQ(state, ThumbCache::ThumbReady);
        const QPoint origin(301, 40);
        const QImage picture = tilePicture(*m_delegate, index, size, ratio, QStyle::State_Enabled, origin);
        // The picture's device corner: the tile's edge, the margin of 1 and the border of 6, each on the
        // device grid.
        const QPoint corner(qRound(origin.x() * ratio) + qRound(ratio) + int(6 * ratio),
                            qRound(origin.y() * ratio) + qRound(ratio) + int(6 * ratio));
        int differing = 0;
        for (int y = 10; y < thumbnail.height() - 10; ++y) {
            for (int x = 10; x < thumbnail.width() - 10; ++x)
                differing += nearColor(picture.pixelColor(corner + QPoint(x, y)), thumbnail.pixelColor(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << ratio;
    }
}

TEST_F(MediaLibraryTiles, ToolTipsNameTheItemBelowTheTileCorner)
{
    MediaLibraryItem item = colourItem(Qt::red, QStringLiteral("Красный"));
    const QModelIndex index = add(item);
    m_view->show();
    QStyleOptionViewItem option;
    option.rect = m_view->visualRect(index);
    const QPoint at = option.rect.center();
    QHelpEvent tip(QEvent::ToolTip, at, m_view->viewport()->mapToGlobal(at));
    EXPECT_TRUE(m_delegate->helpEvent(&tip, m_view.get(), option, index));
    EXPECT_EQ(QToolTip::text(), index.data(Qt::ToolTipRole).toString());
    QToolTip::hideText();
    EXPECT_FALSE(m_delegate->helpEvent(nullptr, m_view.get(), option, index));
}

} // namespace librarydelegatetest
