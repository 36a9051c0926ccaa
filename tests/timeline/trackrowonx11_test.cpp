// One real drag under a real X server (scripts/test.sh runs this suite under xvfb-run): a photo taken
// from the media library's list, carried through the platform's own drag loop by the pointer and let
// go over the second tile of the video row, lands there as a placement request for that photo at
// index 1.

#include "library/librarydragdata.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "tests/timeline/rowfixture.h"
#include "uilib/csystemtools.h"

#include <QCursor>
#include <QSignalSpy>
#include <QTimer>

using namespace rowtest;

namespace {

class TrackRowDragOnX11 : public RowFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        RowFixture::SetUp();
        host->setWindowFlags(Qt::FramelessWindowHint);
        host->setGeometry(0, 0, 1000, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        CSystemTools::instance().setMainWindow(host.get());
    }

    void TearDown() override
    {
        CSystemTools::instance().setMainWindow(nullptr);
        RowFixture::TearDown();
    }
};

TEST_F(TrackRowDragOnX11, APhotoDraggedFromTheLibraryLandsOnTheVideoRow)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::PhotoClip, photoItem, 0, 3000));
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::ColorClip, colourUuid, 3000, 3000));
    Q_UNUSED(a)

    MediaLibraryItem item;
    item.clipType = Enums::PhotoClip;
    item.uuid = QUuid::createUuid().toString();
    item.title = QStringLiteral("в библиотеке");
    item.file = QFileInfo(photo());
    item.folders << QString(MediaItemsUuids::UsersFolder);
    item.canPlaceOnTimeline = true;
    item.properties.insert(PropertyKeys::ImageSize, QSize(640, 480));
    doc->libraryModel()->mergeItems({item});
    MediaLibraryProxyModel proxy;
    proxy.setSourceModel(doc->libraryModel());
    proxy.setFolderUuid(MediaItemsUuids::UsersFolder);
    auto *view = new MediaLibraryView(MediaLibraryView::MediaLibrary, host.get());
    view->setModel(&proxy);
    view->setGeometry(0, 300, 1000, 300);
    view->show();
    ASSERT_EQ(proxy.rowCount(), 1);
    view->doItemsLayout();
    QCoreApplication::processEvents();

    QList<LibraryDragItem> carried;
    int index = -1;
    QObject::connect(r, &SimpleTimelineTrackWidget::placeOnTimelineRequested, r, [&](const QObject *data, int at) {
        carried = libraryItemsFromMimeData(qobject_cast<const QMimeData *>(data));
        index = at;
    });

    const QPoint start = view->viewport()->mapTo(host.get(), view->visualRect(proxy.index(0, 0)).center());
    const QPoint overB = b->mapTo(host.get(), b->rect().center());
    // Inside the platform's drag loop: the pointer goes to B; once the row shows where the photo
    // would land, the button is let go there. A deadline ends the drag with Escape in any case.
    QTimer walk;
    walk.setInterval(20);
    bool moved = false;
    int ticks = 0;
    QObject::connect(&walk, &QTimer::timeout, r, [&] {
        if (++ticks > 1000) {
            walk.stop();
            QTest::keyClick(host->windowHandle(), Qt::Key_Escape);
            return;
        }
        if (!moved) {
            moved = true;
            QCursor::setPos(host->mapToGlobal(overB));
            return;
        }
        if (r->isDropTargetVisible()) {
            walk.stop();
            QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, overB);
        }
    });
    QCursor::setPos(host->mapToGlobal(start));
    QCoreApplication::processEvents();
    walk.start();
    QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, start);
    // Far enough to start the drag: the view runs the drag loop from here until the drop.
    QTest::mouseMove(host->windowHandle(), start + QPoint(30, -30));
    QTest::mouseMove(host->windowHandle(), start + QPoint(60, -60));
    ASSERT_TRUE(processEventsUntil([&] { return !walk.isActive(); }, 30000));

    ASSERT_EQ(carried.size(), 1);
    EXPECT_EQ(carried.first().uuid, item.uuid);
    EXPECT_EQ(carried.first().clipType, Enums::PhotoClip);
    EXPECT_EQ(index, 1) << "the photo takes the place of the tile it was let go over";
    EXPECT_TRUE(r->isDropTargetVisible()) << "the target waits for the new tile";
    r->finishDrop();
    EXPECT_FALSE(r->isDropTargetVisible());
    delete view;
}

} // namespace
