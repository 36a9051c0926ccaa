// Real drags under a real X server (scripts/test.sh runs this suite under xvfb-run): a photo taken
// from the media library's list, carried through the platform's own drag loop by the pointer and let
// go over the second tile of the video row, lands there as a placement request for that photo at
// index 1; a tile flicked along the row by the X server's test input (press, one jump of the pointer,
// release, under openbox) lands where the pointer let go of it.

#include "library/librarydragdata.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "tests/support/x11windowmanager.h"
#include "tests/timeline/rowfixture.h"
#include "uilib/csystemtools.h"

#include <QCursor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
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

// The X server's test input, as a user's pointer and button.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST_F(TrackRowDragOnX11, ATileFlickedAlongTheRowLandsWhereThePointerLetGo)
{
    kvtest::X11WindowManager wm;
    ASSERT_TRUE(wm.failure().isEmpty()) << wm.failure().toStdString();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is missing (scripts/setup.sh installs it)";
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), 10000));
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::PhotoClip, photoItem, 0, 3000));
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::PhotoClip, photoItem, 3000, 3000));
    SimpleTimelineClipWidget *c = append(r, addClip(Enums::ColorClip, colourUuid, 6000, 3000));
    SimpleTimelineClipWidget *d = append(r, addClip(Enums::PhotoClip, photoItem, 9000, 3000));
    const QList<QWidget *> tiles = {a, b, c, d};
    const QStringList names = {"A", "B", "C", "D"};
    struct Case
    {
        const char *what;
        QPoint to;
        QStringList order;
    };
    const Case cases[] = {
        {"two places right", c->geometry().center(), {"B", "C", "A", "D"}},
        {"one place right", b->geometry().center(), {"B", "A", "C", "D"}},
        {"to the end", QPoint(950, a->geometry().center().y()), {"B", "C", "D", "A"}},
    };
    const QPoint pressAt = r->mapToGlobal(a->geometry().center());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        QSignalSpy moves(r, &SimpleTimelineTrackWidget::clipMoveRequested);
        const QPoint to = r->mapToGlobal(k.to);
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(pressAt.x()), QString::number(pressAt.y())}));
        // One command: the press, the jump and the release reach the X server back to back, before the
        // editor has handled any of them.
        ASSERT_TRUE(
            xdotool({"mousedown", "1", "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"}));
        ASSERT_TRUE(processEventsUntil([&] { return QWidget::mouseGrabber() == nullptr && moves.count() > 0; }, 10000))
            << "the tile was not moved";
        settle(r);
        EXPECT_EQ(order(r, tiles, names), k.order);
        EXPECT_EQ(a->width(), 180);
        EXPECT_FALSE(r->isDropTargetVisible());
        r->repositionTile(a);
        settle(r);
        ASSERT_EQ(order(r, tiles, names), names);
    }
}

} // namespace
