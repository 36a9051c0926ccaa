// Scrolling a library of 2,000 videos whose thumbnails are not made yet: every tile is painted at
// once with a placeholder while the decodes wait in the generator's queue. The generator's only
// thread is held for the whole scroll, so a paint that waited for a decode would never finish.

#include "pages/medialibrarydelegate.h"
#include "tests/pages/librarytesting.h"
#include "tests/support/thumbmedia.h"

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace librarytest;

namespace libraryscrollingtest {

constexpr int kItems = 2000;
constexpr int kFiles = 4;

using LibraryScrolling = LibraryTest;

TEST_F(LibraryScrolling, TwoThousandVideosScrollWhileEveryDecodeIsHeldBack)
{
    QTemporaryDir folder;
    const QString first = kvtest::quadrantVideo(folder.filePath(QStringLiteral("clip0.mp4")), 2.0);
    ASSERT_FALSE(first.isEmpty());
    QStringList files{first};
    for (int i = 1; i < kFiles; ++i) {
        files << folder.filePath(QStringLiteral("clip%1.mp4").arg(i));
        ASSERT_TRUE(QFile::copy(first, files.last()));
    }
    QVector<MediaLibraryItem> items;
    for (int i = 0; i < kItems; ++i)
        items << mediaItem(Enums::VideoClip, files.at(i % kFiles), 2000);
    MediaLibraryModel model;
    model.mergeItems(items);
    ASSERT_EQ(model.rowCount(), kItems);

    holdJobs();
    QSignalSpy ready(m_generator.get(), &ThumbGenerator::imageReady);
    const std::unique_ptr<QListView> view = tileView(model, QSize(620, 420));
    auto *delegate = new MediaLibraryDelegate(view.get());
    view->setItemDelegate(delegate);
    view->show();
    view->doItemsLayout();
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 60000) << "500 rows of tiles";

    int screens = 0;
    for (int value = 0;; value += view->viewport()->height()) {
        bar->setValue(std::min(value, bar->maximum()));
        viewPicture(*view);
        ++screens;
        if (value >= bar->maximum())
            break;
    }
    EXPECT_GT(screens, 150);
    EXPECT_EQ(ready.count(), 0) << "no decode ran while the tiles were painted";
    // The last screen's tiles wait for their pictures.
    int state = -1;
    ThumbCache::instance()->libraryThumbnail(model.index(kItems - 1, 0), QSize(128, 128), 1.0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbGenerating);

    // The waiting decodes are dropped with the generator, before its thread is let go.
    view->hide();
    ThumbCache::instance()->setGenerator(nullptr);
    m_generator.reset();
}

} // namespace libraryscrollingtest
