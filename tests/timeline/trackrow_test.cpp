// The storyboard's rows as a user works them: library drags taken or refused by what they carry and
// which row they reach, where the dashed drop target lands as the cursor moves, tile drags that report
// a move only when the tile changed place, Escape, the keys that move the selection and Delete, and
// tiles kept in clip order.

#include "tests/timeline/rowfixture.h"
#include "timeline/simpletimelineclipwidget.h"

#include <QSignalSpy>

using namespace rowtest;

namespace {

// Drives the rows with synthetic drag, mouse and key events and checks both what the user sees
// (tile order with "T" for the drop target, widths) and the signals the row sends. Library drags
// go through enter and move and then a drop event; tile drags go through press, moveMouse and
// release. In both, a move places the target, and letting go turns its place into a request with a
// tile index. The row only asks, so the tests stand in for the receiver with insertTile,
// finishDrop or repositionTile. After a finished tile drag, settle must run before widths and
// order are read.
class TrackRow : public RowFixture
{
};

// The whole content of the drag decides, not its first item, and both rows are offered the same
// data so that a wrong match on either side shows.
TEST_F(TrackRow, LibraryDragsAreTakenByTheRowOfWhatTheyCarry)
{
    SimpleTimelineTrackWidget *video = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineTrackWidget *audio = row(SimpleTimelineTrackWidget::AudioTrack, 42);
    const QString effect = presetItem(Enums::EffectClip);
    const QString text = presetItem(Enums::TextClip);
    const QString transition = presetItem(Enums::TransitionClip);
    // The two flags say which row takes the drag. A photo next to a sound is refused by both rows,
    // while a filter next to a sound does not keep the audio row from taking it. A filter, title
    // or transition alone is taken by neither.
    const struct
    {
        const char *what;
        QStringList items;
        bool video;
        bool audio;
    } cases[] = {
        {"a photo", {photoItem}, true, false},        {"a video and a colour", {videoItem, colourUuid}, true, false},
        {"a sound", {soundItem}, false, true},        {"a photo and a sound", {photoItem, soundItem}, false, false},
        {"a filter", {effect}, false, false},         {"a title", {text}, false, false},
        {"a transition", {transition}, false, false}, {"a sound and a filter", {soundItem, effect}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QMimeData> data(libraryData(c.items));
        EXPECT_EQ(enter(video, data.get(), QPoint(500, 100)), c.video);
        // A refused drag must leave the row idle (state 0); a taken one is remembered as a library
        // drag until it is dropped, cancelled or leaves.
        EXPECT_EQ(video->dragState(), c.video ? SimpleTimelineTrackWidget::LibraryDrag : 0);
        EXPECT_EQ(enter(audio, data.get(), QPoint(500, 20)), c.audio);
        // Both rows go back to idle, so a drag taken in one case cannot colour the state read in
        // the next.
        for (SimpleTimelineTrackWidget *r : {video, audio})
            r->cancelDrag();
    }
    // Files from outside and drags while the row is locked are not the row's.
    QMimeData files;
    // The picture comes as a file URL instead of library data, so it is refused at the very point
    // where the photo item was taken above.
    files.setUrls({QUrl::fromLocalFile(photo())});
    EXPECT_FALSE(enter(video, &files, QPoint(500, 100)));
    std::unique_ptr<QMimeData> photoData(libraryData({photoItem}));
    // The row took this same photo data at this point in the first case, so the refusal that
    // follows can only come from the lock.
    video->setDragsEnabled(false);
    EXPECT_FALSE(enter(video, photoData.get(), QPoint(500, 100)));
}

TEST_F(TrackRow, TheDropTargetTakesTheHoveredTilesPlaceOnTheVideoRow)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::PhotoClip, photoItem, 0, 3000));
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::PhotoClip, photoItem, 3000, 3000));
    SimpleTimelineClipWidget *c = append(r, addClip(Enums::ColorClip, colourUuid, 6000, 3000));
    const QList<QWidget *> tiles = {a, b, c};
    const QStringList names = {"A", "B", "C"};
    // Both spies start before the drag enters, so their counts cover the whole drag and can be
    // checked against the number of steps.
    QSignalSpy shown(r, &SimpleTimelineTrackWidget::dropTargetVisibilityChanged);
    QSignalSpy placed(r, &SimpleTimelineTrackWidget::dropTargetGeometryChanged);
    std::unique_ptr<QMimeData> data(libraryData({photoItem, videoItem}));
    ASSERT_TRUE(enter(r, data.get(), QPoint(900, 100)));

    // Reads the geometry at the moment of the call. The target pushes tiles aside as it moves, so
    // a centre stored before the first step would soon point at another tile.
    const auto centreOf = [&](QWidget *w) { return w->geometry().center(); };
    // Each step: where the cursor goes and the order the user then sees.
    EXPECT_TRUE(move(r, data.get(), centreOf(b)));
    EXPECT_EQ(order(r, tiles, names), QStringList({"A", "T", "B", "C"}));
    EXPECT_EQ(r->dropTarget()->width(), 180) << "a library drag's target is one standard tile wide";
    // B now stands one target width further right with the target on its left, and hovering it
    // again sends the target to its right. That is how a drag to the right gets past a tile.
    EXPECT_TRUE(move(r, data.get(), centreOf(b) + QPoint(30, 0)));
    EXPECT_EQ(order(r, tiles, names), QStringList({"A", "B", "T", "C"})) << "it jumps to the tile's other side";
    // When the target takes a tile's place it ends up under the cursor, as in the first step. If
    // hovering the target moved it, the order would flicker under a nearly still cursor.
    EXPECT_TRUE(move(r, data.get(), centreOf(r->dropTarget())));
    EXPECT_EQ(order(r, tiles, names), QStringList({"A", "B", "T", "C"})) << "over the target nothing moves";
    EXPECT_TRUE(move(r, data.get(), QPoint(950, 100)));
    EXPECT_EQ(order(r, tiles, names), QStringList({"A", "B", "C", "T"})) << "past the last tile: the end";
    EXPECT_TRUE(move(r, data.get(), centreOf(a)));
    EXPECT_EQ(order(r, tiles, names), QStringList({"T", "A", "B", "C"}));
    // The target is shown once and then only moved: a change of place must not be reported as
    // hiding and showing again.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toBool(), true);
    // Five moves give four placements: before B, after B, at the end and at the front. The move
    // over the target itself adds none.
    ASSERT_EQ(placed.count(), 4);
    EXPECT_EQ(placed.last().at(0).toRect(), r->dropTarget()->geometry());
    EXPECT_EQ(r->dropTarget()->geometry().left(), 0);

    // A cursor that leaves the row takes the target with it.
    QDragLeaveEvent leaving;
    QCoreApplication::sendEvent(r, &leaving);
    EXPECT_FALSE(r->isDropTargetVisible());
    EXPECT_EQ(order(r, tiles, names), QStringList({"A", "B", "C"}));
    // The second signal is the hiding; leaving also ends the drag, hence the state 0 below.
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(r->dragState(), 0);
}

// On the audio row the half of the strip under the cursor picks the side, wherever the target
// stood before. The video row's jump to the other side does not apply here.
TEST_F(TrackRow, TheDropTargetGoesToTheSideOfTheHalfOfTheStrip)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::AudioTrack, 42);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::AudioClip, soundItem, 0, 4000), 100);
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::AudioClip, soundItem, 4000, 4000), 100);
    const QList<QWidget *> tiles = {a, b};
    const QStringList names = {"A", "B"};
    std::unique_ptr<QMimeData> data(libraryData({soundItem}));
    ASSERT_TRUE(enter(r, data.get(), QPoint(900, 20)));
    // Takes x from the strip's left edge at the time of the step, since the target shifts the
    // strips. They are 100 wide, so 20 lies in the left half and 80 in the right.
    const auto at = [&](QWidget *w, int x) { return QPoint(w->x() + x, 20); };
    // The steps build on each other: each starts with the target where the one before left it. The
    // "again" steps repeat a position and must give the same order, which shows that the target
    // does not swing back and forth.
    const struct
    {
        const char *where;
        QWidget *strip;
        int x;
        QStringList order;
    } steps[] = {
        {"A's right half, no target yet", a, 80, {"A", "T", "B"}},
        {"A's right half again", a, 80, {"A", "T", "B"}},
        {"A's left half", a, 20, {"T", "A", "B"}},
        {"A's left half again", a, 20, {"T", "A", "B"}},
        {"B's left half", b, 20, {"A", "T", "B"}},
        {"B's right half", b, 80, {"A", "B", "T"}},
        {"B's left half after it", b, 20, {"A", "T", "B"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.where);
        EXPECT_TRUE(move(r, data.get(), at(s.strip, s.x)));
        EXPECT_EQ(order(r, tiles, names), s.order);
    }
    EXPECT_EQ(r->dropTarget()->width(), 168) << "a library drag's target is one standard strip wide";
}

TEST_F(TrackRow, ADropAsksForThePlacementAndTheTargetWaitsForTheTile)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::PhotoClip, photoItem, 0, 3000));
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::PhotoClip, photoItem, 3000, 3000));
    QList<QPair<const QObject *, int>> requests;
    QObject::connect(r, &SimpleTimelineTrackWidget::placeOnTimelineRequested, r,
                     [&](const QObject *data, int index) { requests << qMakePair(data, index); });
    std::unique_ptr<QMimeData> data(libraryData({videoItem}));

    // Dropped before B: the request names the data and index 1; the target stays until the new tile.
    ASSERT_TRUE(enter(r, data.get(), b->geometry().center()));
    // Entering alone places no target, so this move is needed before the drop; the last part of
    // the test leaves it out and is refused.
    ASSERT_TRUE(move(r, data.get(), b->geometry().center()));
    QDropEvent drop(r->dropTarget()->geometry().center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(r, &drop);
    // Qt creates a drop event as ignored, so the accepted state comes from the row's handling.
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).first, data.get());
    EXPECT_EQ(requests.at(0).second, 1);
    // The target keeps the gap open until the tile arrives. Hiding it at the drop would make the
    // row close up and then open again.
    EXPECT_TRUE(r->isDropTargetVisible());
    auto *fresh = new SimpleTimelineClipWidget(doc.get(), addClip(Enums::VideoClip, videoItem, 3000, 8000), r, r);
    // The index is the one the request gave. It counts tiles and not the target, which still
    // stands here: afterwards a is 0, the new tile 1 and b 2.
    r->insertTile(1, fresh);
    fresh->show();
    settle(r);
    EXPECT_FALSE(r->isDropTargetVisible());
    EXPECT_EQ(r->tileIndex(a), 0);
    EXPECT_EQ(r->tileIndex(fresh), 1);
    EXPECT_EQ(r->tileIndex(b), 2);
    EXPECT_EQ(r->dragState(), 0);

    // A placement that brought no tile ends with finishDrop.
    ASSERT_TRUE(enter(r, data.get(), QPoint(900, 100)));
    ASSERT_TRUE(move(r, data.get(), QPoint(900, 100)));
    QDropEvent second(QPoint(900, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(r, &second);
    ASSERT_EQ(requests.count(), 2);
    // The row holds a, the new tile and b at 0 to 2, so the end is index 3.
    EXPECT_EQ(requests.at(1).second, 3) << "past the last tile";
    r->finishDrop();
    EXPECT_FALSE(r->isDropTargetVisible());
    EXPECT_EQ(r->dragState(), 0);

    // A drop where no target stands is refused.
    ASSERT_TRUE(enter(r, data.get(), QPoint(900, 100)));
    QDropEvent refused(QPoint(900, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(r, &refused);
    EXPECT_FALSE(refused.isAccepted());
    // The count is still that of the two earlier drops: a refused drop sends no request.
    EXPECT_EQ(requests.count(), 2);
    EXPECT_EQ(r->dragState(), 0);
}

TEST_F(TrackRow, ATileDragReportsAMoveOnlyWhenTheTileChangedPlace)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::PhotoClip, photoItem, 0, 3000));
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::PhotoClip, photoItem, 3000, 3000));
    SimpleTimelineClipWidget *c = append(r, addClip(Enums::ColorClip, colourUuid, 6000, 3000));
    const QList<QWidget *> tiles = {a, b, c};
    const QStringList names = {"A", "B", "C"};
    // Never cleared, so the first release must leave it empty for at(0) further down to be the
    // move of the second drag.
    QSignalSpy moves(r, &SimpleTimelineTrackWidget::clipMoveRequested);
    const QPoint pressAt = a->geometry().center();

    // Released over its own place: nothing to report, the tile back at its width.
    press(pressAt);
    moveMouse(pressAt + QPoint(2, 0));
    // With the tile 180 wide, 40 pixels right of its centre is still within its own place, so the
    // target stays at index 0 and the release changes nothing.
    moveMouse(pressAt + QPoint(40, 0));
    EXPECT_TRUE(r->isDropTargetVisible());
    EXPECT_EQ(a->width(), 0) << "the dragged tile collapses while the target stands in for it";
    EXPECT_EQ(r->dropTarget()->width(), 180);
    release(pressAt + QPoint(40, 0));
    EXPECT_EQ(moves.count(), 0);
    EXPECT_FALSE(r->isDropTargetVisible());
    settle(r);
    EXPECT_EQ(order(r, tiles, names), QStringList({"A", "B", "C"}));
    EXPECT_EQ(a->width(), 180);

    // Dropped over C: A goes to the end and the move names its old and new index.
    const QPoint overC = c->geometry().center();
    press(pressAt);
    moveMouse(pressAt + QPoint(2, 0));
    moveMouse(overC);
    EXPECT_EQ(order(r, tiles, names), QStringList({"B", "C", "T"}));
    release(overC);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.at(0).at(0).value<SimpleTimelineClipWidget *>(), a);
    EXPECT_EQ(moves.at(0).at(1).toInt(), 0);
    // The new index counts the tiles as they stand after the move: B is 0, C is 1 and A is 2.
    EXPECT_EQ(moves.at(0).at(2).toInt(), 2);
    settle(r);
    EXPECT_EQ(order(r, tiles, names), QStringList({"B", "C", "A"}));
    EXPECT_EQ(a->width(), 180);
    // A grab left behind after the release would send all further mouse input to the row.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A flick: the platform merges the moves of a quick drag, so the row may see the press, one move and
// the release. The tile lands where it lands when dragged in many small steps.
TEST_F(TrackRow, AQuickDragOfOneMoveLandsTheTileAsADragInSmallStepsDoes)
{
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
        int newIndex;
        QStringList order;
    };
    const Case cases[] = {
        {"one place right", b->geometry().center(), 1, {"B", "A", "C", "D"}},
        {"two places right", c->geometry().center(), 2, {"B", "C", "A", "D"}},
        {"to the end", QPoint(950, a->geometry().center().y()), 3, {"B", "C", "D", "A"}},
    };
    const QPoint pressAt = a->geometry().center();
    for (const Case &k : cases) {
        for (const int steps : {1, 40}) {
            SCOPED_TRACE(std::string(k.what) + (steps == 1 ? ", one move" : ", small steps"));
            // A fresh spy for each drag, so the count starts at zero and at(0) belongs to this
            // drag.
            QSignalSpy moves(r, &SimpleTimelineTrackWidget::clipMoveRequested);
            press(pressAt);
            // The last step, i == steps, falls exactly on the release point, so both runs share
            // their start and end and differ only in the number of moves between.
            for (int i = 1; i <= steps; ++i)
                moveMouse(pressAt + (k.to - pressAt) * i / steps);
            release(k.to);
            ASSERT_EQ(moves.count(), 1);
            EXPECT_EQ(moves.at(0).at(1).toInt(), 0);
            EXPECT_EQ(moves.at(0).at(2).toInt(), k.newIndex);
            settle(r);
            EXPECT_EQ(order(r, tiles, names), k.order);
            EXPECT_EQ(a->width(), 180);
            EXPECT_FALSE(r->isDropTargetVisible());
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
            // Back to the place of its clip (the start) for the next drag.
            r->repositionTile(a);
            settle(r);
            // The press point was taken once for all six drags. If A were not back at the start,
            // the next press would pick up another tile, so the test stops here.
            ASSERT_EQ(order(r, tiles, names), names);
        }
    }
}

// The click goes through the window, so the row sees its presses first and may prepare a drag. The
// tile must still get the double click, and neither drag state nor mouse grab may remain.
TEST_F(TrackRow, ADoubleClickStillReachesTheTileTheRowHeldTheMouseFor)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::PhotoClip, photoItem, 0, 3000));
    QSignalSpy pages(a, &SimpleTimelineClipWidget::showPropertyPageRequest);
    QTest::mouseDClick(host->windowHandle(), Qt::LeftButton, {}, a->geometry().center());
    ASSERT_TRUE(processEventsUntil([&] { return pages.count() > 0; }, 10000));
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(r->dragState(), 0);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(TrackRow, EscapeAndABlockingWindowPutTheDraggedTileBack)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::PhotoClip, photoItem, 0, 3000));
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::PhotoClip, photoItem, 3000, 3000));
    const QList<QWidget *> tiles = {a, b};
    const QStringList names = {"A", "B"};
    QSignalSpy moves(r, &SimpleTimelineTrackWidget::clipMoveRequested);
    QSignalSpy shown(r, &SimpleTimelineTrackWidget::dropTargetVisibilityChanged);
    for (const char *how : {"Escape", "a modal window"}) {
        SCOPED_TRACE(how);
        // The tile spy restarts for each way of cancelling, so the two signals counted below are
        // one showing and one hiding; the spy for moves is left to run over both.
        shown.clear();
        const QPoint pressAt = a->geometry().center();
        press(pressAt);
        moveMouse(pressAt + QPoint(2, 0));
        moveMouse(QPoint(950, 100));
        ASSERT_EQ(order(r, tiles, names), QStringList({"B", "T"}));
        if (QLatin1String(how) == QLatin1String("Escape")) {
            QTest::keyClick(r, Qt::Key_Escape);
        } else {
            // Qt sends this event to a window that a modal one blocks. Sending it directly gives
            // the row the same notice without opening a dialog.
            QEvent blocked(QEvent::WindowBlocked);
            QCoreApplication::sendEvent(r, &blocked);
        }
        EXPECT_FALSE(r->isDropTargetVisible());
        EXPECT_EQ(shown.count(), 2);
        settle(r);
        EXPECT_EQ(order(r, tiles, names), QStringList({"A", "B"}));
        EXPECT_EQ(a->width(), 180);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // The button is still down after a cancel, as it is for a user. Its late release must not
        // count as a drop at the end of the row.
        release(QPoint(950, 100));
        EXPECT_EQ(moves.count(), 0);
    }
}

TEST_F(TrackRow, LoopingAndSilenceStripsStayPut)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::AudioTrack, 42);
    Document::PropertyHash looping;
    looping.insert(PropertyKeys::Loop, true);
    SimpleTimelineClipWidget *gap = append(r, addClip(Enums::AudioClip, silence.uuid, 0, 2000), 100);
    SimpleTimelineClipWidget *loop = append(r, addClip(Enums::AudioClip, soundItem, 2000, 4000, looping), 200);
    // Make sure the two strips really are of the special kinds; ordinary strips would be dragged
    // and the checks below would test something else.
    ASSERT_FALSE(gap->isEnabled());
    ASSERT_TRUE(loop->isLoop());
    for (SimpleTimelineClipWidget *strip : {gap, loop}) {
        const QPoint at = strip->geometry().center();
        press(at);
        moveMouse(at + QPoint(2, 0));
        moveMouse(QPoint(900, 20));
        EXPECT_FALSE(r->isDropTargetVisible());
        EXPECT_EQ(r->dragState(), 0);
        release(QPoint(900, 20));
        // A strip picked up for a drag collapses to width 0, so an unchanged width shows that no
        // drag began.
        EXPECT_EQ(strip->width(), strip == gap ? 100 : 200);
    }
}

TEST_F(TrackRow, KeysMoveTheSelectionAndDeleteAsksToRemoveIt)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::AudioTrack, 42);
    SimpleTimelineClipWidget *a = append(r, addClip(Enums::AudioClip, soundItem, 0, 4000));
    SimpleTimelineClipWidget *gap = append(r, addClip(Enums::AudioClip, silence.uuid, 4000, 1000));
    SimpleTimelineClipWidget *b = append(r, addClip(Enums::AudioClip, soundItem, 5000, 4000));
    SimpleTimelineClipWidget *c = append(r, addClip(Enums::AudioClip, soundItem, 9000, 4000));
    const QList<SimpleTimelineClipWidget *> strips = {a, gap, b, c};
    // Checks the chosen strip and unchecks the rest; null matches no strip and so leaves nothing
    // selected.
    const auto selectOnly = [&](SimpleTimelineClipWidget *chosen) {
        for (SimpleTimelineClipWidget *s : strips)
            s->setCheckedSilently(s == chosen);
    };
    // Home and End go to the outer strips, Left and Right to the nearest strip that is not
    // silence, and there is no wrap at either end. Without a selection Right starts at the first
    // strip, while Left does nothing.
    const struct
    {
        const char *what;
        SimpleTimelineClipWidget *selected;
        Qt::Key key;
        SimpleTimelineClipWidget *expected; // null: no tile chosen
    } cases[] = {
        {"Home", c, Qt::Key_Home, a},
        {"End", a, Qt::Key_End, c},
        {"Right without a selection starts at the first", nullptr, Qt::Key_Right, a},
        {"Left without a selection", nullptr, Qt::Key_Left, nullptr},
        {"Right skips the silence", a, Qt::Key_Right, b},
        {"Left skips the silence", b, Qt::Key_Left, a},
        {"Right at the end", c, Qt::Key_Right, nullptr},
        {"Left at the start", a, Qt::Key_Left, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        selectOnly(k.selected);
        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        for (SimpleTimelineClipWidget *s : strips)
            clicks.push_back(std::make_unique<QSignalSpy>(s, &AbstractClipWidget::clicked));
        QKeyEvent key(QEvent::KeyPress, k.key, Qt::NoModifier);
        QCoreApplication::sendEvent(r, &key);
        // A key that finds no strip to go to is left unaccepted, so Qt can pass it on to the
        // parent widgets.
        EXPECT_EQ(key.isAccepted(), k.expected != nullptr);
        for (int i = 0; i < strips.size(); ++i)
            EXPECT_EQ(clicks[size_t(i)]->count(), strips[i] == k.expected ? 1 : 0) << i;
        // The timeline's tile group unchecks the others when the chosen one says it was clicked.
        if (k.expected) {
            EXPECT_TRUE(k.expected->isChecked());
        }
    }
    // A modifier leaves the key to others.
    selectOnly(a);
    // Plain End would move the selection from a to c, as the table shows, so only the modifier can
    // be the reason for the refusal.
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::sendEvent(r, &shifted);
    EXPECT_FALSE(shifted.isAccepted());
    EXPECT_TRUE(a->isChecked());

    // Delete: the selected strip asks to go; without a selection nothing happens.
    QSignalSpy closeB(b, &AbstractClipWidget::closeClicked);
    selectOnly(b);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(r, &del);
    EXPECT_TRUE(del.isAccepted());
    // The row removes nothing itself: the strip emits closeClicked and stays alive, which the next
    // selectOnly relies on.
    EXPECT_EQ(closeB.count(), 1);
    selectOnly(nullptr);
    QKeyEvent idle(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(r, &idle);
    EXPECT_FALSE(idle.isAccepted());
    EXPECT_EQ(closeB.count(), 1);
}

TEST_F(TrackRow, ATileMovesToThePlaceOfItsClipPosition)
{
    SimpleTimelineTrackWidget *r = row(SimpleTimelineTrackWidget::VideoTrack);
    const DocClipPtr first = addClip(Enums::PhotoClip, photoItem, 0, 3000);
    const DocClipPtr second = addClip(Enums::PhotoClip, photoItem, 3000, 3000);
    const DocClipPtr third = addClip(Enums::ColorClip, colourUuid, 6000, 3000);
    SimpleTimelineClipWidget *a = append(r, first);
    SimpleTimelineClipWidget *b = append(r, second);
    SimpleTimelineClipWidget *c = append(r, third);
    const QList<QWidget *> tiles = {a, b, c};
    const QStringList names = {"A", "B", "C"};
    // Each case starts from the positions the one before left. At 4500 a passes b at 3000 but not
    // c at 6000; at 9000 it passes both; then c at 0 comes before b at 3000 and a at 9000.
    const struct
    {
        const char *what;
        SimpleTimelineClipWidget *tile;
        qint64 positionMs;
        QStringList order;
    } cases[] = {
        {"the first moved behind the second", a, 4500, {"B", "A", "C"}},
        {"moved to the end", a, 9000, {"B", "C", "A"}},
        {"to the very start", c, 0, {"C", "B", "A"}},
        {"where it already is", c, 0, {"C", "B", "A"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        set(k.tile->clip(), PropertyKeys::ClipPos, QVariant::fromValue(Time::fromMsecs(k.positionMs)));
        // The clip's position is changed first because the row reads the tile's new place from it.
        // Calling this again for a tile already in place must change nothing, as the last case
        // shows.
        r->repositionTile(k.tile);
        EXPECT_EQ(order(r, tiles, names), k.order);
        // Three tiles and the stretch. A tile put behind the stretch would be pushed away from the
        // others.
        EXPECT_EQ(r->itemCount(), 4) << "the stretch stays last";
    }
}

} // namespace
