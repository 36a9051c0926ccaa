// The durations and the tracks' orders by position are kept up to date edit by edit; after any
// sequence of edits, undos and redos they must equal what a walk over every clip gives.

#include "tests/document/documentfixture.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QUndoStack>

#include <algorithm>

using namespace kvtest;
namespace PK = PropertyKeys;

namespace {

class IncrementalDocument : public DocumentFixture
{
protected:
    // The order a fresh sort of the track's clips gives (position, then uuid).
    QStringList sortedOrder(const QString &track) const
    {
        QVector<QPair<Time, QString>> byPos;
        for (const QString &uuid : doc->clipsOfTrack(track))
            byPos.append(qMakePair(doc->clip(uuid)->clipPos(), uuid));
        std::sort(byPos.begin(), byPos.end());
        QStringList order;
        for (const auto &entry : qAsConst(byPos))
            order.append(entry.second);
        return order;
    }

    void expectConsistent(const char *step, int round)
    {
        for (const QString &track : doc->trackUuids())
            EXPECT_EQ(doc->clipsOfTrackByPos(track), sortedOrder(track)) << step << " " << round;
        int placed = 0;
        for (const QString &track : doc->trackUuids())
            placed += doc->clipsOfTrack(track).size();
        EXPECT_EQ(placed, doc->clips().size()) << step << " " << round;

        const Time total = doc->totalDuration();
        const Time graphical = doc->graphicalDuration();
        doc->updateDurations();
        EXPECT_EQ(doc->totalDuration(), total) << step << " " << round;
        EXPECT_EQ(doc->graphicalDuration(), graphical) << step << " " << round;
    }
};

TEST_F(IncrementalDocument, SeededEditsKeepOrdersAndDurationsExact)
{
    const QString audioTrack = doc->mainAudioTrack(true);
    QRandomGenerator random(20261214);
    QStringList clips;
    for (int round = 0; round < 400; ++round) {
        const int action = int(random.bounded(6));
        if (action == 0 || clips.size() < 3) {
            const Time pos = secs(random.bounded(50));
            if (random.bounded(2) == 0)
                clips.append(addVideo(pos));
            else
                clips.append(doc->createClip(Enums::AudioClip, audioTrack, audio.uuid, pos, Time()));
            expectConsistent("create", round);
        } else if (action == 1) {
            const QString uuid = clips.takeAt(int(random.bounded(clips.size())));
            doc->deleteClip(uuid);
            expectConsistent("delete", round);
        } else if (action == 2 || action == 3) {
            const QString uuid = clips.at(int(random.bounded(clips.size())));
            if (!doc->clip(uuid))
                continue;
            // Equal positions happen on purpose: ties are ordered by uuid.
            doc->setClipProperty(uuid, PK::ClipPos, tv(secs(random.bounded(20))), Enums::DontMerge);
            expectConsistent("move", round);
        } else if (action == 4) {
            const QString uuid = clips.at(int(random.bounded(clips.size())));
            if (!doc->clip(uuid))
                continue;
            doc->setClipProperty(uuid, PK::RightTrimSize, tv(secs(random.bounded(5))), Enums::DontMerge);
            expectConsistent("trim", round);
        } else if (doc->undoStack()->canUndo() && random.bounded(2) == 0) {
            doc->undoStack()->undo();
            expectConsistent("undo", round);
        } else if (doc->undoStack()->canRedo()) {
            doc->undoStack()->redo();
            expectConsistent("redo", round);
        }
        // Clips taken away by an undo come back with a redo: the list keeps only living ones.
        if (round % 50 == 49) {
            QStringList living;
            for (const DocClipPtr &clip : doc->clips())
                living.append(clip->uuid());
            clips = living;
        }
    }
}

TEST_F(IncrementalDocument, MacroOfManyCreationsEndsWithExactDurations)
{
    doc->beginMacro(QStringLiteral("paste"));
    for (int i = 0; i < 50; ++i)
        addVideo(secs(10 * i));
    doc->endMacro();
    EXPECT_EQ(doc->graphicalDuration(), secs(500));
    doc->undoStack()->undo();
    EXPECT_EQ(doc->graphicalDuration(), Time());
    EXPECT_TRUE(doc->clipsOfTrackByPos(videoTrack).isEmpty());
    doc->undoStack()->redo();
    EXPECT_EQ(doc->graphicalDuration(), secs(500));
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack).size(), 50);
}

// A paste of many clips, its undo and its redo each announce the durations once, with the final
// values, as a listener redrawing the timeline on every announcement needs.
TEST_F(IncrementalDocument, MacroAnnouncesDurationsOncePerStep)
{
    QSignalSpy total(doc.get(), &Document::totalDurationChanged);
    QSignalSpy graphical(doc.get(), &Document::graphicalDurationChanged);
    const auto expectOnce = [&](Time expected, const char *step) {
        ASSERT_EQ(total.count(), 1) << step;
        ASSERT_EQ(graphical.count(), 1) << step;
        EXPECT_EQ(total.takeFirst().at(0).value<Time>(), expected) << step;
        EXPECT_EQ(graphical.takeFirst().at(0).value<Time>(), expected) << step;
    };

    doc->beginMacro(QStringLiteral("paste"));
    for (int i = 0; i < 20; ++i)
        addVideo(secs(10 * i));
    EXPECT_EQ(total.count(), 0) << "nothing is announced while the paste goes on";
    doc->endMacro();
    expectOnce(secs(200), "paste");
    doc->undoStack()->undo();
    expectOnce(Time(), "undo");
    doc->undoStack()->redo();
    expectOnce(secs(200), "redo");

    // A single edit outside a macro is announced as soon as it is done.
    const QString last = doc->clipsOfTrackByPos(videoTrack).last();
    doc->setClipProperty(last, PK::ClipPos, tv(secs(195)), Enums::DontMerge);
    expectOnce(secs(205), "move");
}

} // namespace
