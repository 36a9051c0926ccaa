// Many clips moved by one command: every clip ends where the deltas put it, each move is announced
// as a position change, the track's order by position stays the one a fresh sort gives, and undo puts
// every clip back.

#include "tests/document/documentfixture.h"

#include "document/clipshiftcommand.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <algorithm>

using namespace kvtest;
namespace PK = PropertyKeys;

namespace {

class ClipShiftCommandTest : public DocumentFixture
{
protected:
    QStringList sortedOrder() const
    {
        QVector<QPair<Time, QString>> byPos;
        for (const QString &uuid : doc->clipsOfTrack(videoTrack))
            byPos.append(qMakePair(doc->clip(uuid)->clipPos(), uuid));
        std::sort(byPos.begin(), byPos.end());
        QStringList order;
        for (const auto &entry : qAsConst(byPos))
            order.append(entry.second);
        return order;
    }
    Time pos(const QString &uuid) const { return doc->clip(uuid)->clipPos(); }
};

TEST_F(ClipShiftCommandTest, MovesEveryClipOnceAndUndoPutsThemBack)
{
    // Eight photos of 2 s; the order asked for once so that it is kept from now on.
    QStringList photos;
    for (int i = 0; i < 8; ++i)
        photos.append(addPhoto(secs(2 * i), secs(2)));
    ASSERT_EQ(doc->clipsOfTrackByPos(videoTrack), photos);
    const struct
    {
        const char *name;
        QVector<double> deltas; // seconds, per photo
        bool askedLastFirst;    // the moves listed from the last photo to the first, as a ripple lists them
    } cases[] = {
        {"the tail later", {0, 0, 0, 1.5, 1.5, 1.5, 1.5, 1.5}, false},
        {"the tail later, asked last first", {0, 0, 0, 1.5, 1.5, 1.5, 1.5, 1.5}, true},
        {"the tail earlier", {0, 0, 0, 0, -1, -1, -1, -1}, false},
        {"the tail earlier, asked last first", {0, 0, 0, 0, -1, -1, -1, -1}, true},
        {"a middle run past the clip after it", {0, 0, 3, 3, 0, 0, 0, 0}, false},
        // A scene moved later over the scenes after it, which each step onto the place of the one before.
        {"one clip later, a run onto its neighbours' places", {0, 0, 6, -2, -2, -2, 0, 0}, false},
        {"each its own way", {5, -0.5, 0.25, 0, -3, 2, 0, 7}, false},
        {"each its own way, asked last first", {5, -0.5, 0.25, 0, -3, 2, 0, 7}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<ClipShiftCommand::Move> moves;
        QVector<Time> expected;
        for (int i = 0; i < photos.size(); ++i) {
            expected.append(pos(photos[i]) + secs(c.deltas[i]));
            if (c.deltas[i] != 0)
                moves.append({photos[i], pos(photos[i]), expected.last()});
        }
        if (c.askedLastFirst)
            std::reverse(moves.begin(), moves.end());
        const QVector<Time> before = [&] {
            QVector<Time> all;
            for (const QString &photo : photos)
                all.append(pos(photo));
            return all;
        }();
        QSignalSpy changes(doc.get(), &Document::clipPropertyChanged);
        const int steps = doc->undoStack()->index();

        doc->undoStack()->push(new ClipShiftCommand(doc.get(), moves));

        EXPECT_EQ(doc->undoStack()->index(), steps + 1);
        int positionChanges = 0;
        for (const auto &change : changes)
            positionChanges += change.at(1).toString() == PK::ClipPos;
        EXPECT_EQ(positionChanges, moves.size());
        for (int i = 0; i < photos.size(); ++i)
            EXPECT_EQ(pos(photos[i]), expected[i]) << "photo " << i;
        EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), sortedOrder());

        doc->undoStack()->undo();
        for (int i = 0; i < photos.size(); ++i)
            EXPECT_EQ(pos(photos[i]), before[i]) << "photo " << i;
        EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), sortedOrder());
        doc->undoStack()->redo();
        EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), sortedOrder());
        doc->undoStack()->undo();
    }
}

// One shift moving the clips of three tracks whose positions alternate (as a ripple moves scenes and
// the transitions above them in turn), two of them with a kept order and one without: every track's
// order is the one a fresh sort of its own clips gives, and the project and its main track end where their last clips
// end.
TEST_F(ClipShiftCommandTest, ClipsOfTracksInTurnKeepEachTracksOrderAndTheProjectEnd)
{
    const QString upper = doc->addTrack(Enums::VideoTrack, QString(), 1);
    const QString third = doc->addTrack(Enums::VideoTrack, QString(), 2);
    QVector<QPair<QString, QString>> clips; // uuid, track
    for (int i = 0; i < 6; ++i) {
        clips.append({addPhoto(secs(3 * i), secs(2)), videoTrack});
        clips.append({doc->createClip(Enums::PhotoClip, upper, photo.uuid, secs(3 * i + 1), secs(1)), upper});
        clips.append({doc->createClip(Enums::PhotoClip, third, photo.uuid, secs(3 * i + 2), secs(1)), third});
    }
    auto orderOf = [&](const QString &track) {
        QVector<QPair<Time, QString>> byPos;
        for (const auto &clip : qAsConst(clips)) {
            if (clip.second == track)
                byPos.append({pos(clip.first), clip.first});
        }
        std::sort(byPos.begin(), byPos.end());
        QStringList order;
        for (const auto &entry : qAsConst(byPos))
            order.append(entry.second);
        return order;
    };
    // The end of the last clip, of one track or (empty) of all.
    auto endOf = [&](const QString &track) {
        Time end;
        for (const auto &clip : qAsConst(clips)) {
            if (track.isEmpty() || clip.second == track)
                end = std::max(end, pos(clip.first) + (clip.second == videoTrack ? secs(2) : secs(1)));
        }
        return end;
    };
    ASSERT_EQ(doc->clipsOfTrackByPos(videoTrack), orderOf(videoTrack));
    ASSERT_EQ(doc->clipsOfTrackByPos(upper), orderOf(upper));

    const struct
    {
        const char *name;
        double delta; // seconds, for every clip from the fifth on
        int passer;   // a clip moved past the two after it as well, or -1
    } cases[] = {{"later", 4, -1},
                 {"earlier", -0.5, -1},
                 {"later, one past its neighbours", 2, 7},
                 {"earlier, one past its neighbours", -1, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<ClipShiftCommand::Move> moves;
        for (int i = 4; i < clips.size(); ++i) {
            const Time from = pos(clips[i].first);
            moves.append({clips[i].first, from, from + secs(c.delta) + (i == c.passer ? secs(7) : Time())});
        }
        doc->undoStack()->push(new ClipShiftCommand(doc.get(), moves));
        for (const QString &track : {videoTrack, upper, third})
            EXPECT_EQ(doc->clipsOfTrackByPos(track), orderOf(track)) << qPrintable(track);
        EXPECT_EQ(doc->totalDuration(), endOf(QString()));
        EXPECT_EQ(doc->graphicalDuration(), endOf(videoTrack));
        doc->undoStack()->undo();
        for (const QString &track : {videoTrack, upper, third})
            EXPECT_EQ(doc->clipsOfTrackByPos(track), orderOf(track)) << qPrintable(track);
        EXPECT_EQ(doc->totalDuration(), endOf(QString()));
        EXPECT_EQ(doc->graphicalDuration(), endOf(videoTrack));
    }
}

// Clips of two tracks that start together, as a scene and the transition that starts with it, moved
// in pairs (a ripple lists the later pair first): every clip ends where its delta puts it, each track's
// order is the one a fresh sort of its own clips gives, and undo puts every clip back.
TEST_F(ClipShiftCommandTest, ClipsStartingTogetherOnTwoTracksMoveInPairs)
{
    const QString upper = doc->addTrack(Enums::VideoTrack, QString(), 1);
    QStringList photos;
    QStringList above;
    for (int i = 0; i < 6; ++i) {
        photos.append(addPhoto(secs(2 * i), secs(2)));
        above.append(doc->createClip(Enums::PhotoClip, upper, photo.uuid, secs(2 * i), secs(1)));
    }
    const QStringList photosInOrder = photos;
    const QStringList aboveInOrder = above;
    ASSERT_EQ(doc->clipsOfTrackByPos(videoTrack), photosInOrder);
    ASSERT_EQ(doc->clipsOfTrackByPos(upper), aboveInOrder);
    const struct
    {
        const char *name;
        double delta; // seconds, for every pair from the third on
        bool askedLastFirst;
    } cases[] = {{"later, the last pair first", 3, true},
                 {"later, the first pair first", 3, false},
                 {"earlier, the last pair first", -1.5, true},
                 {"earlier, the first pair first", -1.5, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<ClipShiftCommand::Move> moves;
        for (int i = 2; i < photos.size(); ++i) {
            for (const QString &clip : {photos[i], above[i]})
                moves.append({clip, pos(clip), pos(clip) + secs(c.delta)});
        }
        if (c.askedLastFirst) {
            for (int i = 0; i + 1 < moves.size(); i += 2)
                std::swap(moves[i], moves[i + 1]); // each pair stays the scene first
            std::reverse(moves.begin(), moves.end());
        }
        doc->undoStack()->push(new ClipShiftCommand(doc.get(), moves));
        for (int i = 0; i < photos.size(); ++i) {
            const Time expected = secs(2 * i + (i >= 2 ? c.delta : 0));
            EXPECT_EQ(pos(photos[i]), expected) << "photo " << i;
            EXPECT_EQ(pos(above[i]), expected) << "clip above " << i;
        }
        EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), sortedOrder());
        EXPECT_EQ(doc->clipsOfTrackByPos(upper), aboveInOrder);
        doc->undoStack()->undo();
        for (int i = 0; i < photos.size(); ++i) {
            EXPECT_EQ(pos(photos[i]), secs(2 * i)) << "photo " << i;
            EXPECT_EQ(pos(above[i]), secs(2 * i)) << "clip above " << i;
        }
        EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), photosInOrder);
        EXPECT_EQ(doc->clipsOfTrackByPos(upper), aboveInOrder);
    }
}

// A move that carries its clip (as the editor's do) moves that clip only while it is in the document:
// deleted after the command was made it stays where the deletion left it, restored it moves again, as
// a move that names the clip by uuid would. The kept order's clips are the document's own throughout.
TEST_F(ClipShiftCommandTest, AMoveCarryingItsClipSkipsItWhileItIsDeleted)
{
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos.append(addPhoto(secs(2 * i), secs(2)));
    ASSERT_EQ(doc->clipsOfTrackByPos(videoTrack), photos);
    const auto clipsInOrder = [&] {
        QVector<DocClipPtr> clips;
        for (const QString &uuid : doc->clipsOfTrackByPos(videoTrack))
            clips.append(doc->clip(uuid));
        return clips;
    };
    const DocClipPtr last = doc->clip(photos[3]);
    QVector<ClipShiftCommand::Move> moves;
    for (int i = 2; i < 4; ++i) {
        const DocClipPtr clip = doc->clip(photos[i]);
        moves.append({photos[i], clip->clipPos(), clip->clipPos() + secs(1), clip});
    }
    doc->undoStack()->push(new ClipShiftCommand(doc.get(), moves));
    EXPECT_EQ(pos(photos[3]), secs(7));
    doc->deleteClip(photos[3]);
    EXPECT_EQ(doc->trackClipsByPos(videoTrack), clipsInOrder());

    // Undoing the deletion restores the clip at 7 s; then the shift's own undo puts it back at 6 s.
    doc->undoStack()->undo();
    EXPECT_TRUE(last->isInDocument());
    EXPECT_EQ(pos(photos[3]), secs(7));
    doc->undoStack()->undo();
    EXPECT_EQ(pos(photos[2]), secs(4));
    EXPECT_EQ(pos(photos[3]), secs(6));
    EXPECT_EQ(doc->trackClipsByPos(videoTrack), clipsInOrder());

    // The shift and the deletion redone: a new shift carrying the deleted clip moves only the other one.
    doc->undoStack()->redo();
    doc->undoStack()->redo();
    EXPECT_FALSE(last->isInDocument());
    const Time deletedAt = last->clipPos();
    auto *again = new ClipShiftCommand(doc.get(), {{photos[2], secs(5), secs(9), doc->clip(photos[2])},
                                                   {photos[3], deletedAt, deletedAt + secs(5), last}});
    doc->undoStack()->push(again);
    EXPECT_EQ(pos(photos[2]), secs(9));
    EXPECT_EQ(last->clipPos(), deletedAt);
    EXPECT_EQ(doc->trackClipsByPos(videoTrack), clipsInOrder());
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), sortedOrder());
}

} // namespace
