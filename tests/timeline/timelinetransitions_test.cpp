/*
 * Checks how transitions between neighbouring scenes are created, sized, replaced, copied and
 * removed. A transition is recorded in three places that have to agree: the right edge of the left
 * scene, the left edge of the right scene, and a clip on a transitions track that covers their
 * overlap. The tests change it through the editor, then compare those places, the scene positions
 * and the undo history. Several compare whole property snapshots, so that undo, redo and refused
 * calls are held to the exact former state. The apply-to-all tests also measure one large step
 * against edge-by-edge edits or a computed expectation.
 */
#include "tests/timeline/timelinefixture.h"

#include "timeline/transitionsnapshot.h"

#include <QSignalSpy>

#include <iterator>
#include <random>

using namespace kvtest;

namespace {

// Holds the checks the tests share for a single edge. They read the state through the document
// each time, so they can be called after an edit, an undo or a redo alike.
class TimelineTransitionsTest : public TimelineFixture
{
protected:
    // What the layout rule asks of the edge between `left` and `right` with a transition of `size`.
    void expectTransition(const QString &left, const QString &right, Time size, const QString &kind)
    {
        // Both edges are read, because each scene stores its own copy: the size, the scene on the
        // other side and the uuid of the transition clip. An edit that writes only one of them
        // fails here.
        const TransitionInfo a = edge(left, PropertyKeys::RightTransition);
        const TransitionInfo b = edge(right, PropertyKeys::LeftTransition);
        EXPECT_EQ(a.dur, size);
        EXPECT_EQ(b.dur, size);
        EXPECT_EQ(a.overlappedClip, right);
        EXPECT_EQ(b.overlappedClip, left);
        // A failed ASSERT leaves only this helper, not the test that called it. It stands here
        // because the lines below look up and dereference the clip with this uuid.
        ASSERT_FALSE(a.libUuid.isEmpty());
        EXPECT_EQ(a.libUuid, b.libUuid);
        const DocClipPtr transition = clip(a.libUuid);
        ASSERT_TRUE(transition);
        EXPECT_EQ(transition->type(), Enums::TransitionClip);
        EXPECT_EQ(transition->libUuid(), kind);
        EXPECT_EQ(doc->trackType(doc->trackOfClip(a.libUuid)), Enums::TransitionsTrack);
        // The transition clip covers exactly the overlap. With scenes of 10000 and 2000 ms and a
        // size of 660, the right scene starts at 9340, the left one ends at 10000, and the clip
        // lies between the two.
        EXPECT_EQ(transition->clipPos(), pos(right));
        EXPECT_EQ(transition->clipPos(), clip(left)->clipEnd() - size);
        EXPECT_EQ(transition->clipDuration(), size);
        EXPECT_EQ(transition->property(PropertyKeys::TransitionPath).toString(), left + "_" + right);
    }

    void expectNoTransition(const QString &left, const QString &right)
    {
        // A cleared edge is cleared as a whole: a duration of zero and neither a neighbour nor a
        // clip uuid left behind.
        const TransitionInfo none{ms(0), {}, {}};
        EXPECT_EQ(edge(left, PropertyKeys::RightTransition), none);
        EXPECT_EQ(edge(right, PropertyKeys::LeftTransition), none);
        // Without an overlap the right scene starts where the left one ends, so no gap may stay
        // either.
        EXPECT_EQ(pos(right), clip(left)->clipEnd());
    }

    // Counts over the whole document, not by following the edges, so a transition clip that no
    // edge names any more is found too.
    int transitionClipCount() const
    {
        int count = 0;
        // The comparison gives 0 or 1, which is added to the count.
        for (const DocClipPtr &each : doc->clips())
            count += each->type() == Enums::TransitionClip;
        return count;
    }
};

TEST_F(TimelineTransitionsTest, NewTransitionIsSizedByTheShorterSceneAndTheDefault)
{
    // size = min(default, 0.33 x left, 0.33 x right), truncated to whole milliseconds.
    const struct
    {
        qint64 left, right;
        QString kind;
        qint64 expectedMs;
    } cases[] = {
        {10000, 2000, PlainTransition, 660},   {10000, 10000, LongTransition, 2000},
        {30000, 30000, PlainTransition, 1000}, {1001, 10000, PlainTransition, 330},
        {10000, 10000, OtherTransition, 800},  {2000, 10000, LongTransition, 660},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " + " << c.right);
        // Each row gets a new document, so it starts from an empty track and the positions can be
        // worked out from the row alone.
        doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        doc->libraryModel()->mergeItems({photo});
        videoTrack = doc->mainVideoTrack(true);
        // The queries and the editor have each been given a document of their own to work on;
        // replacing `doc` alone would not move them to the new one.
        queries.setDocument(doc.get());
        editor.setDocument(doc.get());
        const QStringList scenes = addScenes({c.left, c.right, 3000});
        const int before = doc->undoStack()->count();

        // For 1001 + 10000 with the plain kind the limits are 1000, 330.33 and 3300, so the size
        // is 330. For 10000 + 10000 with the long kind they are 2000 and twice 3300, so the
        // default decides.
        editor.setTransition(scenes[0], c.kind);

        const Time size = ms(c.expectedMs);
        expectTransition(scenes[0], scenes[1], size, c.kind);
        EXPECT_EQ(pos(scenes[1]), ms(c.left) - size);
        // Only the first edge has a transition, so the third scene moves by that one size: 10000 +
        // 2000 - 660 = 11340 in the first row.
        EXPECT_EQ(pos(scenes[2]), ms(c.left + c.right) - size) << "later scenes move left by the size";
        EXPECT_EQ(doc->undoStack()->count(), before + 1);
        EXPECT_EQ(doc->undoStack()->text(doc->undoStack()->count() - 1), QStringLiteral("Смена перехода"));
        EXPECT_EQ(editor.macroDepth(), 0);
    }
}

TEST_F(TimelineTransitionsTest, NoTransitionItemRemovesTheTransitionAndMovesTheRestBack)
{
    const QStringList scenes = addScenes({10000, 2000, 4000});
    editor.setTransition(scenes[0], PlainTransition);
    const QString transition = edge(scenes[0], PropertyKeys::RightTransition).libUuid;
    const PropertySnapshot withTransition = snapshot();

    // For a single edge, the "no transition" item and an empty uuid both mean removal.
    // Apply-to-all differs: there an empty uuid does nothing.
    for (const QString &removal : {SimpleTimelineEditor::NoTransitionUuid, QString()}) {
        editor.setTransition(scenes[0], removal);
        EXPECT_FALSE(clip(transition));
        expectNoTransition(scenes[0], scenes[1]);
        EXPECT_EQ(pos(scenes[1]), ms(10000));
        EXPECT_EQ(pos(scenes[2]), ms(12000));
        EXPECT_EQ(transitionClipCount(), 0);
        // The undo is a check and also the setup of the second round, which needs the transition
        // back under the same uuid.
        doc->undoStack()->undo();
        EXPECT_EQ(snapshot(), withTransition);
    }
}

TEST_F(TimelineTransitionsTest, ReplacementKeepsThePlaceAndTheSize)
{
    const QStringList scenes = addScenes({10000, 2000, 4000});
    editor.setTransition(scenes[0], PlainTransition);
    const QString old = edge(scenes[0], PropertyKeys::RightTransition).libUuid;

    // The new kind's own default (2 s) would give another size; a replacement keeps 660 ms.
    editor.setTransition(scenes[0], LongTransition);

    expectTransition(scenes[0], scenes[1], ms(660), LongTransition);
    // The replacement is a new clip with its own uuid. The old one has to leave the document, or
    // the count below would be 2.
    EXPECT_FALSE(clip(old));
    EXPECT_EQ(transitionClipCount(), 1);
    // Only one edge overlaps: 10000 + 2000 - 660 = 11340.
    EXPECT_EQ(pos(scenes[2]), ms(11340));
}

TEST_F(TimelineTransitionsTest, HalfSetOrInvalidEdgesAreLeftAlone)
{
    const QStringList scenes = addScenes({5000, 5000});
    const QString audioTrack = doc->mainAudioTrack(true);
    const QString music = doc->createClip(Enums::AudioClip, audioTrack, sound.uuid, ms(0), Time());
    // Scene 1 now claims a transition on its left, while the right edge of scene 0 records
    // nothing. The two sides contradict each other, so the editor must not build on them.
    doc->setClipProperty(scenes[1], PropertyKeys::LeftTransition,
                         QVariant::fromValue(TransitionInfo{ms(500), scenes[0], QStringLiteral("{x}")}),
                         Enums::DontMerge);
    // Taken after the property above was written, since the setup adds to the same stack.
    const int before = doc->undoStack()->count();
    const PropertySnapshot state = snapshot();

    editor.setTransition(scenes[0], PlainTransition); // right neighbour's edge is half-set
    editor.setTransition(scenes[1], PlainTransition); // the last scene has no right neighbour
    editor.setTransition(music, PlainTransition);     // not a visual clip
    editor.setTransition(QStringLiteral("{gone}"), PlainTransition);
    editor.setTransitionForAll(audioTrack, PlainTransition); // not a video track
    editor.setTransitionForAll(videoTrack, QString());       // no item

    // A refused call may not leave an empty step either, which the snapshot alone would not show.
    EXPECT_EQ(doc->undoStack()->count(), before);
    EXPECT_EQ(snapshot(), state);
}

TEST_F(TimelineTransitionsTest, ApplyToAllIsOneStepOverEveryEdge)
{
    const QStringList scenes = addScenes({3000, 3000, 3000, 3000});
    editor.setTransitionForAll(videoTrack, LongTransition);
    // The 4 are the steps from adding the four scenes, the 1 is the whole apply-to-all with its
    // three edges.
    ASSERT_EQ(doc->undoStack()->count(), 1 + 4);
    EXPECT_EQ(doc->undoStack()->text(doc->undoStack()->count() - 1), QStringLiteral("Применить переход ко всем"));
    for (int i = 0; i + 1 < scenes.size(); ++i)
        expectTransition(scenes[i], scenes[i + 1], ms(990), LongTransition);
    // 0.33 x 3000 = 990 is below the 2000 ms default of the long kind. Three overlaps of 990 take
    // 2970 off the 12000 ms, so the track ends at 9030.
    EXPECT_EQ(queries.trackEnd(videoTrack), ms(12000 - 3 * 990));

    editor.setTransitionForAll(videoTrack, SimpleTimelineEditor::NoTransitionUuid);
    for (int i = 0; i + 1 < scenes.size(); ++i)
        expectNoTransition(scenes[i], scenes[i + 1]);
    EXPECT_EQ(transitionClipCount(), 0);
    EXPECT_EQ(pos(scenes[0]), ms(0));
}

// "Apply to all" moves every clip once, by the sum of the edges before it; the result must be the one
// of setting the kind on each edge in turn, whatever mix of transitions the track held.
TEST_F(TimelineTransitionsTest, ApplyToAllEndsAsSettingEachEdgeInTurn)
{
    const QString kinds[] = {PlainTransition, LongTransition, SimpleTimelineEditor::NoTransitionUuid,
                             SimpleTimelineEditor::RandomTransitionUuid};
    // The project as each edge sees it: scene lengths and the transitions already there.
    const auto build = [this](Document &project, SimpleTimelineEditor &edits) {
        project.libraryModel()->mergeItems({photo});
        const QString track = project.mainVideoTrack(true);
        // Each scene gets an effect clip of the same place and length, listed in its VideoEffects.
        // It shows whether the clips that belong to a scene move along with it.
        const QString effects = project.effectTrackAbove(track);
        Time at(0);
        for (qint64 length : {4000, 2500, 6000, 1200, 3000, 8000, 5000}) {
            const QString scene = project.createClip(Enums::PhotoClip, track, photo.uuid, at, ms(length));
            const QString effect = project.createClip(Enums::PhotoClip, effects, photo.uuid, at, ms(length));
            project.setClipProperty(scene, PropertyKeys::VideoEffects, QStringList{effect}, Enums::DontMerge);
            at += ms(length);
        }
        // Seven scenes make six edges. Edges 0, 2 and 4 get a transition and 1, 3 and 5 stay
        // empty, so each kind meets edges to fill and edges to replace. The first one is 0.33 x
        // 2500 = 825 ms, below the long kind's default.
        const QStringList order = project.clipsOfTrackByPos(track);
        edits.setTransition(order[0], LongTransition);
        edits.setTransition(order[2], OtherTransition);
        edits.setTransition(order[4], SimpleTimelineEditor::RandomTransitionUuid);
        return track;
    };
    // Every position, length and transition, by index, for comparing two projects.
    const auto describe = [](Document &project, const QString &track) {
        QStringList lines;
        const QStringList order = project.clipsOfTrackByPos(track);
        for (int i = 0; i < order.size(); ++i) {
            const DocClipPtr scene = project.clip(order[i]);
            // value(0) gives an empty string for an empty list, where indexing would fail.
            const DocClipPtr effect = project.clip(scene->property(PropertyKeys::VideoEffects).toStringList().value(0));
            const TransitionInfo right = scene->property(PropertyKeys::RightTransition).value<TransitionInfo>();
            const DocClipPtr transition = project.clip(right.libUuid);
            // Ticks are printed and not milliseconds, so a difference of less than a millisecond
            // shows as well.
            QString line = QStringLiteral("%1: %2+%3 effect %4 right %5")
                               .arg(i)
                               .arg(scene->clipPos().ticks())
                               .arg(scene->clipDuration().ticks())
                               .arg(effect ? effect->clipPos().ticks() : -1)
                               .arg(right.dur.ticks());
            // The clip is described by its library item, place and marker. Its own uuid stays out,
            // because the two projects create their own clips and those uuids would not match.
            if (transition)
                line += QStringLiteral(" %1 at %2 %3")
                            .arg(transition->libUuid())
                            .arg(transition->clipPos().ticks())
                            .arg(transition->property(PropertyKeys::EffectProperties)
                                     .toHash()
                                     .value(QStringLiteral("marker"))
                                     .toString());
            lines.append(line);
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    };
    for (const QString &kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        // The draws come in the same order on both projects: one a random transition made.
        const QStringList cycle{OtherTransition, PlainTransition, LongTransition};
        // The lambda below holds this counter by reference, so setting it back to 0 starts the
        // same series of draws again.
        int draws = 0;
        const auto draw = [&cycle, &draws] { return cycle.at(draws++ % cycle.size()); };
        Document eachEdge(DocType::Simple, 16.0 / 9.0);
        ClipOrderQueries eachQueries;
        SimpleTimelineEditor eachEditor;
        eachQueries.setDocument(&eachEdge);
        eachEditor.setClipOrder(&eachQueries);
        eachEditor.setDocument(&eachEdge);
        eachEditor.setRandomTransitionChoice(draw);
        const QString eachTrack = build(eachEdge, eachEditor);
        {
            // Joins the single calls into one macro, which ends with this block and before the
            // second project is built.
            SimpleTimelineEditor::MacroScope macro(eachEditor, QStringLiteral("each"));
            QStringList order = eachEdge.clipsOfTrackByPos(eachTrack);
            // The last scene has no right neighbour and so no edge to set.
            order.removeLast();
            // The list was taken before the first edit; it holds uuids, so the loop is not
            // disturbed when the scenes move. qAsConst keeps the range loop from detaching the
            // list.
            for (const QString &uuid : qAsConst(order))
                eachEditor.setTransition(uuid, kind);
        }

        // Building a project uses up a draw for its fourth edge with a transition kind of its own,
        // so the series has to restart before the second build and not after it.
        draws = 0;
        Document all(DocType::Simple, 16.0 / 9.0);
        ClipOrderQueries allQueries;
        SimpleTimelineEditor allEditor;
        allQueries.setDocument(&all);
        allEditor.setClipOrder(&allQueries);
        allEditor.setDocument(&all);
        allEditor.setRandomTransitionChoice(draw);
        const QString allTrack = build(all, allEditor);
        const int steps = all.undoStack()->count();
        const std::string before = describe(all, allTrack);
        allEditor.setTransitionForAll(allTrack, kind);

        // Guards the comparison below: if the kind changed nothing, two untouched projects would
        // also be equal.
        EXPECT_NE(describe(all, allTrack), before) << "every kind changes some edge of this track";
        EXPECT_EQ(describe(all, allTrack), describe(eachEdge, eachTrack));
        EXPECT_EQ(all.undoStack()->count(), steps + 1);
        all.undoStack()->undo();
        EXPECT_EQ(describe(all, allTrack), before);
    }
}

// "Apply to all" on a track of three dozen scenes of mixed lengths whose edges hold transitions of
// every kind or none, one kind after another. Each is one step; every edge then holds the kind, an edge
// that had a transition keeping its size and an empty one taking the rule's (the kind's default, at most
// 0.33 of the shorter scene); a random transition shows its own draw; undo gives back exactly the
// properties of every clip from before the step, and redo those from after it.
TEST_F(TimelineTransitionsTest, ApplyToAllOnAMixedTrackIsUndoneAndRedoneExactly)
{
    // A fixed seed gives the same lengths and the same mix of transitions on each run, so a
    // failure can be repeated.
    std::mt19937 random(20261217);
    // Lengths whose third (0.33 of them) is a whole millisecond.
    const qint64 lengths[] = {600, 1500, 2400, 3000, 4500, 6000, 9000};
    QStringList scenes;
    QVector<qint64> sceneMs;
    Time at = queries.trackEnd(videoTrack);
    for (int i = 0; i < 36; ++i) {
        const qint64 length = lengths[random() % std::size(lengths)];
        scenes.append(doc->createClip(Enums::PhotoClip, videoTrack, photo.uuid, at, ms(length)));
        sceneMs.append(length);
        at += ms(length);
    }
    const QStringList cycle{OtherTransition, PlainTransition, LongTransition};
    // In the same order as `cycle`, so the marker at an index belongs to the transition drawn at
    // that index.
    const QStringList markers{QStringLiteral("other"), QStringLiteral("plain"), QStringLiteral("long")};
    int draws = 0;
    editor.setRandomTransitionChoice([&] { return cycle.at(draws++ % cycle.size()); });
    const QString mixed[] = {PlainTransition, LongTransition, OtherTransition,
                             SimpleTimelineEditor::RandomTransitionUuid, QString()};
    for (int i = 0; i + 1 < scenes.size(); ++i) {
        const QString kind = mixed[random() % std::size(mixed)];
        // The empty entry of `mixed` leaves the edge without a transition, which is how the track
        // gets its gaps.
        if (!kind.isEmpty())
            editor.setTransition(scenes[i], kind);
    }
    ASSERT_EQ(layoutFault(videoTrack), "");
    // The mix has to hold both sorts of edge, or one branch of the size rule would go untested in
    // the first round. There are 35 edges for the 36 scenes.
    ASSERT_GT(transitionClipCount(), 0);
    ASSERT_LT(transitionClipCount(), scenes.size() - 1);

    const QHash<QString, qint64> defaultMs{{PlainTransition, 1000},
                                           {LongTransition, 2000},
                                           {OtherTransition, 800},
                                           {SimpleTimelineEditor::RandomTransitionUuid, 1000}};
    QUndoStack *stack = doc->undoStack();
    // The order matters, as each round starts from the result of the one before. The long kind
    // meets the mixed track, the removal empties it, the next kind fills each edge by the rule,
    // and the last two replace transitions on a full track.
    for (const QString &kind : {LongTransition, SimpleTimelineEditor::NoTransitionUuid, OtherTransition,
                                SimpleTimelineEditor::RandomTransitionUuid, PlainTransition}) {
        SCOPED_TRACE(kind.toStdString());
        const bool removing = kind == SimpleTimelineEditor::NoTransitionUuid;
        QVector<qint64> expectedMs;
        for (int i = 0; i + 1 < scenes.size(); ++i) {
            // Read before the edit, since the size an edge holds now decides what it must hold
            // afterwards.
            const Time held = edge(scenes[i], PropertyKeys::RightTransition).dur;
            const qint64 third = qMin(sceneMs[i], sceneMs[i + 1]) * 33 / 100;
            // Scenes of 2400 and 9000 ms give a third of 792. An empty edge then gets 792 from the
            // 800 ms kind, while one that already holds a transition keeps its size whatever the
            // default is.
            expectedMs.append(removing ? 0 : !held.isZero() ? held.toMsecs() : qMin(defaultMs.value(kind), third));
        }
        const PropertySnapshot before = snapshot();
        const int steps = stack->count();
        // Restarted so that edge 0 gets the first entry of `cycle`; the check by `i %
        // markers.size()` relies on this and on one draw for each edge.
        draws = 0;

        editor.setTransitionForAll(videoTrack, kind);

        ASSERT_EQ(stack->count(), steps + 1);
        EXPECT_EQ(layoutFault(videoTrack), "");
        for (int i = 0; i + 1 < scenes.size(); ++i) {
            SCOPED_TRACE(i);
            if (removing) {
                expectNoTransition(scenes[i], scenes[i + 1]);
                continue;
            }
            expectTransition(scenes[i], scenes[i + 1], ms(expectedMs[i]), kind);
            if (kind == SimpleTimelineEditor::RandomTransitionUuid) {
                // Drawn edge by edge in their order.
                const DocClipPtr transition = queries.rightTransitionClip(clip(scenes[i]));
                ASSERT_TRUE(transition);
                // Edge 4, for example, takes the fifth draw: 4 % 3 = 1, the plain one.
                EXPECT_EQ(transition->property(PropertyKeys::EffectProperties).toHash().value("marker").toString(),
                          markers.at(i % markers.size()));
            }
        }
        EXPECT_EQ(transitionClipCount(), removing ? 0 : scenes.size() - 1);
        const PropertySnapshot after = snapshot();

        stack->undo();
        ASSERT_TRUE(snapshot() == before) << snapshotDifference(snapshot(), before);
        // The redo also puts the track back into the state the next round starts from.
        stack->redo();
        ASSERT_TRUE(snapshot() == after) << snapshotDifference(snapshot(), after);
    }
}

TEST_F(TimelineTransitionsTest, ApplyToAllOnOneSceneOpensAStepAndChangesNothing)
{
    addScenes({3000});
    const PropertySnapshot state = snapshot();
    const int before = doc->undoStack()->count();
    editor.setTransitionForAll(videoTrack, PlainTransition);
    EXPECT_EQ(snapshot(), state);
    EXPECT_EQ(editor.macroDepth(), 0);
    // One scene has no edge, so there is nothing to write. An empty step is accepted here, but no
    // more than one.
    EXPECT_LE(doc->undoStack()->count(), before + 1);
}

TEST_F(TimelineTransitionsTest, RandomItemCarriesTheDrawnTransitionsProperties)
{
    const QStringList scenes = addScenes({5000, 5000, 5000, 5000});
    // Each draw takes the front entry off this list. It holds just enough for the calls below, so
    // a further random transition in this test needs another entry.
    QStringList draws{LongTransition, PlainTransition, OtherTransition};
    editor.setRandomTransitionChoice([&draws] { return draws.takeFirst(); });

    editor.setTransition(scenes[0], SimpleTimelineEditor::RandomTransitionUuid);
    const DocClipPtr random = clip(edge(scenes[0], PropertyKeys::RightTransition).libUuid);
    ASSERT_TRUE(random);
    EXPECT_EQ(random->libUuid(), SimpleTimelineEditor::RandomTransitionUuid);
    EXPECT_EQ(random->property(PropertyKeys::EffectProperties).toHash().value("marker"), "long");

    // A snapshot of scene 1's left edge, restored on scene 2's right edge: with copy, the same draw;
    // without, a new one.
    TransitionSnapshot snapshotOfEdge(editor, queries, clip(scenes[1]));
    // The left edge of scene 1 and the right edge of scene 0 are one transition, so the snapshot
    // has to find the clip set above.
    ASSERT_EQ(snapshotOfEdge.transitionClip(), random);
    snapshotOfEdge.restore(clip(scenes[2]), true);
    const DocClipPtr copied = queries.rightTransitionClip(clip(scenes[2]));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->property(PropertyKeys::EffectProperties).toHash().value("marker"), "long");

    snapshotOfEdge.restore(clip(scenes[1]), false);
    const DocClipPtr drawn = queries.rightTransitionClip(clip(scenes[1]));
    ASSERT_TRUE(drawn);
    // This is the third entry of the list. The restore with copy took the second draw as well,
    // although the transition it made shows the first one's properties.
    EXPECT_EQ(drawn->property(PropertyKeys::EffectProperties).toHash().value("marker"), "other");
    // The size is 1000 ms and not the 800 ms default of the transition that was drawn: the draw
    // supplies properties, not the length.
    expectTransition(scenes[1], scenes[2], ms(1000), SimpleTimelineEditor::RandomTransitionUuid);
}

TEST_F(TimelineTransitionsTest, RefitFollowsANewDurationOfTheScene)
{
    const QStringList scenes = addScenes({6000, 6000, 6000, 6000});
    editor.setTransitionForAll(videoTrack, LongTransition); // 1980 ms each
    const Time endBefore = queries.trackEnd(videoTrack);

    // Scene 1 is about to become 3 s long: both of its transitions shrink to 990 ms; the scene and
    // everything after it keep their overlaps, so scene 1 moves right by the left change.
    editor.beginPendingMacro(QStringLiteral("refit"));
    // The 3000 ms only serve to work out the new sizes, 0.33 x 3000 = 990; the scene itself is
    // still 6000 ms long afterwards. It moves from 4020 to 5010, and the next scene to 5010 + 6000
    // - 990 = 10020.
    editor.refitTransitions(clip(scenes[1]), ms(3000));
    editor.endPendingMacro();

    EXPECT_EQ(edge(scenes[0], PropertyKeys::RightTransition).dur, ms(990));
    EXPECT_EQ(edge(scenes[1], PropertyKeys::RightTransition).dur, ms(990));
    // This edge does not touch scene 1, so it keeps 0.33 x 6000 = 1980.
    EXPECT_EQ(edge(scenes[2], PropertyKeys::RightTransition).dur, ms(1980));
    EXPECT_EQ(pos(scenes[1]), ms(6000 - 990));
    EXPECT_EQ(pos(scenes[2]), clip(scenes[1])->clipEnd() - ms(990));
    const DocClipPtr left = queries.rightTransitionClip(clip(scenes[0]));
    EXPECT_EQ(left->clipPos(), pos(scenes[1]));
    EXPECT_EQ(left->clipDuration(), ms(990));
    const DocClipPtr right = queries.rightTransitionClip(clip(scenes[1]));
    EXPECT_EQ(right->clipPos(), pos(scenes[2]));
    // Two overlaps each gave back 1980 - 990 = 990 ms, so the end moves from 18060 to 20040.
    EXPECT_EQ(queries.trackEnd(videoTrack), endBefore + ms(2 * 990));
}

TEST_F(TimelineTransitionsTest, SizeChangesNeedAMacroAndOneTransition)
{
    const QStringList scenes = addScenes({6000, 6000, 6000});
    editor.setTransition(scenes[0], PlainTransition);
    const DocClipPtr transition = queries.rightTransitionClip(clip(scenes[0]));
    ASSERT_TRUE(transition);

    // The return value is the amount by which the overlap shrank; a refused call returns zero.
    EXPECT_EQ(editor.setTransitionSize(clip(scenes[0]), clip(scenes[1]), transition, ms(500)), ms(0))
        << "outside a macro nothing changes";
    editor.beginPendingMacro(QStringLiteral("sizes"));
    EXPECT_EQ(editor.setTransitionSize(clip(scenes[1]), clip(scenes[2]), transition, ms(500)), ms(0))
        << "the edges do not name this transition";
    // A negative size is refused, and the transition is still 1000 ms long: the next call returns
    // 1000 - 400 = 600.
    EXPECT_EQ(editor.setTransitionSize(clip(scenes[0]), clip(scenes[1]), transition, ms(-1)), ms(0));
    EXPECT_EQ(editor.setTransitionSize(clip(scenes[0]), clip(scenes[1]), transition, ms(400)), ms(600));
    EXPECT_EQ(edge(scenes[1], PropertyKeys::LeftTransition).dur, ms(400));
    EXPECT_EQ(transition->clipDuration(), ms(400));
    // Size zero removes the transition. The result is the 400 ms that were left, and the document
    // no longer has the clip, though the local pointer can still be asked for its uuid.
    EXPECT_EQ(editor.setTransitionSize(clip(scenes[0]), clip(scenes[1]), transition, ms(0)), ms(400));
    EXPECT_FALSE(clip(transition->uuid()));
    editor.endPendingMacro();
}

TEST_F(TimelineTransitionsTest, DefaultDurationIsBoundedAndRemembered)
{
    const QString huge = QStringLiteral("{c3f0a3d6-0000-4000-8000-0000000000ff}");
    MediaLibraryItem item = transitionItem(huge, 0, "x");
    // Replaces the duration already on the item, if there is one. The number does not fit into 32
    // bits, so it is stored as a 64-bit integer.
    item.properties.insert(SimpleTimelineEditor::TransitionDurationProperty, qint64(5000000000));
    IDocumentHost::instance()->modelByClipType(Enums::TransitionClip)->mergeItems({item});
    // The stored value is cut down to 1000000000 ticks, which is 100 s at 10000 ticks to a
    // millisecond.
    EXPECT_EQ(editor.defaultTransitionDuration(huge), Time(1000000000));
    EXPECT_EQ(editor.defaultTransitionDuration(PlainTransition), ms(1000));
    // An item that is not in the model falls back to 1000 ms and not to zero.
    EXPECT_EQ(editor.defaultTransitionDuration(QStringLiteral("{unknown}")), ms(1000));
    // A scene without length allows no overlap, as 0.33 x 0 is the smallest limit. Null clips in
    // place of lengths give zero too.
    EXPECT_EQ(editor.transitionSize(PlainTransition, ms(0), ms(5000)), ms(0));
    EXPECT_EQ(editor.transitionSize(PlainTransition, DocClipPtr(), DocClipPtr()), ms(0));
}

} // namespace
