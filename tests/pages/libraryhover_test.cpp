// The hover of the library list under a real pointer (the offscreen platform's cursor, which sends
// the window its enter and move events): the delete button of the hovered item, the animated
// preview of a hovered video, and both following a wheel turned under a still pointer.

#include "library/mediaitemsuuids.h"
#include "library/medialibraryproxymodel.h"
#include "pages/deletebuttonsmanager.h"
#include "pages/medialibraryview.h"
#include "pages/previewanimationmanager.h"
#include "tests/pages/librarypagetesting.h"
#include "uilib/anim/canimationwheel.h"
#include "uilib/widgets/cbutton.h"

#include <QCursor>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace librarypagetest;

namespace libraryhovertest {

// The tests name tiles by proxy row, the order in which the view shows them, while the hover
// managers report indexes of the source model. That is why expected values go through mapToSource
// before they are compared.
class LibraryHover : public LibraryPageTest
{
protected:
    void SetUp() override
    {
        LibraryPageTest::SetUp();
        // The view covers 440 by 300 pixels from the origin, so this point lies off it. The cursor
        // outlives a single test; starting away from the tiles makes the first pointAt a real
        // entry.
        QCursor::setPos(QPoint(2000, 2000));
        addFiles(model, {"video.mp4", "mute.mp4", "song.mp3", "tone.wav", "photo.jpg", "photo.png"});
        ASSERT_EQ(model.rowCount(), 6);
        proxy.setSourceModel(&model);
        proxy.setFolderUuid(MediaItemsUuids::UsersFolder);
        // Source order ties proxy rows to the model's own order, so the literal row numbers in the
        // tests stay put.
        proxy.setSortMode(MediaLibraryProxyModel::SourceOrder);
        view = std::make_unique<MediaLibraryView>(MediaLibraryView::MediaLibrary);
        view->setModel(&proxy);
        view->setGeometry(0, 0, 440, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // pointAt and buttonsOn rely on visualRect, so the items are laid out now instead of
        // whenever the view gets round to it.
        view->doItemsLayout();
    }
    void TearDown() override
    {
        QCursor::setPos(QPoint(2000, 2000));
        // The view goes while the proxy and model it reads are still alive; those are members and
        // last until the fixture is destroyed.
        view.reset();
        LibraryPageTest::TearDown();
    }

    // Gives the proxy row of the first item whose path ends in this name, whatever its directory,
    // or -1 if none does.
    int rowOf(const QString &fileName) const
    {
        for (int row = 0; row < proxy.rowCount(); ++row) {
            if (QFileInfo(proxy.index(row, 0).data(MediaLibraryModel::FilePathRole).toString()).fileName() == fileName)
                return row;
        }
        return -1;
    }
    // The pointer moved by the user onto the middle of a row's tile.
    void pointAt(int row)
    {
        const QRect tile = view->visualRect(proxy.index(row, 0));
        // visualRect is in viewport coordinates, hence the mapping from the viewport and not from
        // the view. The row has to be scrolled into sight, or its centre is not over the tile.
        QCursor::setPos(view->viewport()->mapToGlobal(tile.center()));
        QCoreApplication::processEvents();
    }
    // The delete buttons a user sees on a tile.
    QVector<CButton *> buttonsOn(int row) const
    {
        const QRect tile = view->visualRect(proxy.index(row, 0));
        QVector<CButton *> shown;
        for (CButton *button : view->viewport()->findChildren<CButton *>()) {
            // A button counts only when it lies wholly inside the tile. A button still fading out
            // is visible and counts too.
            if (button->isVisible() && tile.contains(button->geometry()))
                shown << button;
        }
        return shown;
    }

    MediaLibraryModel model;
    MediaLibraryProxyModel proxy;
    std::unique_ptr<MediaLibraryView> view;
};

TEST_F(LibraryHover, TheDeleteButtonSitsInTheTopRightCornerOfTheHoveredItemOnly)
{
    pointAt(1);
    const QModelIndex hovered = proxy.mapToSource(proxy.index(1, 0));
    EXPECT_EQ(view->deleteButtons()->hoveredIndex(), hovered);
    const QVector<CButton *> buttons = buttonsOn(1);
    ASSERT_EQ(buttons.size(), 1);
    for (int row : {0, 2, 3, 4, 5})
        EXPECT_TRUE(buttonsOn(row).isEmpty()) << row;
    // Right edge less the button's theme offset (button margin 5 + frame margin 2 + gap), top plus it.
    const Cpalette *palette = Cpalette::current();
    const int gap = palette->metric(1003);
    const QRect tile = view->visualRect(proxy.index(1, 0));
    // QRect::right() is the last pixel inside, on both sides of the comparison. With a gap of 3
    // and a tile ending at 199, the button ends at 189; its top is 9 below the tile's, since the
    // vertical inset uses 1 where the horizontal one uses 2.
    EXPECT_EQ(buttons.first()->geometry().right(), tile.right() - (5 + 2 + gap));
    EXPECT_EQ(buttons.first()->y(), tile.top() + 5 + 1 + gap);

    // Moving on to another item moves the hover; the first button fades out.
    pointAt(3);
    EXPECT_EQ(view->deleteButtons()->hoveredIndex(), proxy.mapToSource(proxy.index(3, 0)));
    EXPECT_EQ(view->previewAnimation()->hoveredIndex(), proxy.mapToSource(proxy.index(3, 0)));
    // Row 1 is not checked again here, because its button may still be visible during the fade.
    EXPECT_EQ(buttonsOn(3).size(), 1);
}

TEST_F(LibraryHover, NoDeleteButtonForAnItemThatMayNotBeRemovedOrWhileSeveralAreSelected)
{
    const int photo = rowOf(QStringLiteral("photo.jpg"));
    // The flag is cleared before the pointer arrives, so the item is already unremovable when the
    // hover begins.
    model.setData(proxy.mapToSource(proxy.index(photo, 0)), false, MediaLibraryModel::CanRemoveRole);
    pointAt(photo);
    EXPECT_FALSE(view->deleteButtons()->hoveredIndex().isValid());
    EXPECT_TRUE(view->previewAnimation()->hoveredIndex().isValid()) << "the preview still follows it";

    pointAt(0);
    // Without a hover to start from, the check after the selection would pass for nothing. The
    // pointer stays still in between, so only the selection can end the hover.
    ASSERT_TRUE(view->deleteButtons()->hoveredIndex().isValid());
    view->selectionModel()->select(proxy.index(4, 0), QItemSelectionModel::Select);
    view->selectionModel()->select(proxy.index(5, 0), QItemSelectionModel::Select);
    EXPECT_FALSE(view->deleteButtons()->hoveredIndex().isValid()) << "a second selected item hides the button";
    // Entering another item while two are selected shows none either.
    pointAt(2);
    EXPECT_FALSE(view->deleteButtons()->hoveredIndex().isValid());

    view->setDeleteButtonsEnabled(false);
    // With the selection gone, the disabled setting is what remains to keep the button away from
    // row 1.
    view->clearSelection();
    pointAt(1);
    EXPECT_FALSE(view->deleteButtons()->hoveredIndex().isValid());
}

TEST_F(LibraryHover, ClickingTheButtonAsksToRemoveExactlyItsItem)
{
    // Another item is selected on purpose: a removal that took the selection would report row 0 or
    // two items instead of row 2.
    view->selectionModel()->select(proxy.index(0, 0), QItemSelectionModel::Select);
    pointAt(2);
    const QVector<CButton *> buttons = buttonsOn(2);
    ASSERT_EQ(buttons.size(), 1);
    QSignalSpy removed(view.get(), &MediaLibraryView::remove);
    kvtest::userClick(buttons.first());
    // QSignalSpy::wait notices only signals that arrive while it waits, so this also requires the
    // request to come after userClick has returned.
    ASSERT_TRUE(removed.wait(5000));
    const QModelIndexList indexes = removed.at(0).at(0).value<QModelIndexList>();
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes.first(), proxy.index(2, 0));
}

TEST_F(LibraryHover, AWheelUnderAStillPointerMovesTheHoverAndTheButton)
{
    // At 120 pixels high the six items no longer fit, which gives the wheel something to scroll.
    view->resize(440, 120);
    view->doItemsLayout();
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
    pointAt(0);
    const QPoint pointer = QCursor::pos();
    ASSERT_EQ(view->deleteButtons()->hoveredIndex(), proxy.mapToSource(proxy.index(0, 0)));

    qint64 nowMs = 1000;
    CAnimationWheel *wheel = view->wheelAnimation();
    // The animation reads this variable as its clock, so scrolling depends on the loop below and
    // not on the speed of the machine.
    wheel->setClock([&nowMs] { return nowMs; });
    const QPoint local = view->viewport()->mapFromGlobal(pointer);
    // An angle delta of -600 is five notches of 120, turned towards the end of the list.
    QWheelEvent turn(local, pointer, QPoint(), QPoint(0, -120 * 5), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QCoreApplication::sendEvent(view->viewport(), &turn);
    // Each step is 8 ms of pretended time; the limit of 1000 steps, 8 seconds of it, keeps an
    // animation that fails to settle from hanging the test.
    for (int step = 0; wheel->isScrolling() && step < 1000; ++step) {
        nowMs += 8;
        wheel->tick();
    }
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(QCursor::pos(), pointer);

    // The viewport point is unchanged but the contents have moved, so the same point now finds a
    // different item.
    const QModelIndex under = view->indexAt(local);
    ASSERT_TRUE(under.isValid());
    ASSERT_NE(under.row(), 0) << "the wheel brought another item under the pointer";
    EXPECT_EQ(view->deleteButtons()->hoveredIndex(), proxy.mapToSource(under));
    EXPECT_EQ(view->previewAnimation()->hoveredIndex(), proxy.mapToSource(under));
    EXPECT_EQ(buttonsOn(under.row()).size(), 1);
}

TEST_F(LibraryHover, AHoveredVideoRepaintsEveryFiftyMillisecondsAndPhotosAndSoundNever)
{
    const QTimer &timer = view->previewAnimation()->timer();
    EXPECT_EQ(timer.interval(), 50);
    QSignalSpy leaved(view.get(), &MediaLibraryView::indexLeaved);

    struct Case
    {
        const char *file;
        bool repaints;
    };
    // The order matters: tone.wav follows a video, so it shows that the timer stops on leaving
    // one, and mute.mp4 comes last because the checks after the loop leave from it.
    for (const Case &c : {Case{"photo.jpg", false}, Case{"song.mp3", false}, Case{"video.mp4", true},
                          Case{"tone.wav", false}, Case{"mute.mp4", true}}) {
        SCOPED_TRACE(c.file);
        const int row = rowOf(QString::fromLatin1(c.file));
        const QModelIndex source = proxy.mapToSource(proxy.index(row, 0));
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        pointAt(row);
        // The start time is set for photos and sounds as well; only the repaint timer tells videos
        // apart.
        EXPECT_GE(source.data(MediaLibraryModel::PreviewStartRole).toLongLong(), before);
        EXPECT_EQ(timer.isActive(), c.repaints);
        if (c.repaints) {
            // The spy is made after the hover has begun, so the change that stored the start time
            // is not taken for the first repaint.
            QSignalSpy repaint(&model, &QAbstractItemModel::dataChanged);
            ASSERT_TRUE(repaint.wait(5000));
            EXPECT_EQ(repaint.at(0).at(0).toModelIndex(), source);
            EXPECT_EQ(repaint.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::DecorationRole});
        }
    }
    // Leaving the view clears the start, stops the repaints and tells the page which item was left.
    const QModelIndex last = proxy.mapToSource(proxy.index(rowOf(QStringLiteral("mute.mp4")), 0));
    // Moves between tiles may have been recorded as well; dropping them lets the count below stand
    // for the exit from the view alone.
    leaved.clear();
    QCursor::setPos(QPoint(2000, 2000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(last.data(MediaLibraryModel::PreviewStartRole).toLongLong(), 0);
    ASSERT_EQ(leaved.count(), 1);
    EXPECT_EQ(leaved.at(0).at(0).toModelIndex(), last);
    EXPECT_FALSE(view->deleteButtons()->hoveredIndex().isValid());
}

} // namespace libraryhovertest
