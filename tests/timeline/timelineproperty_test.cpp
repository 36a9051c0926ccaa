/*
 * Runs a seeded stream of storyboard edits against one document and checks the result after each
 * of them. Every step takes a property snapshot, applies one operation, checks the layout, then
 * undoes and redoes the step to compare snapshots and check the layout again. The document and its
 * undo stack carry over from one sequence to the next, so layouts drift far from the starting one;
 * every hundredth sequence unwinds the stack and compares with the first snapshot. The fixture
 * therefore has to leave a valid layout and an empty undo stack behind.
 */
#include "tests/timeline/timelinefixture.h"

#include <random>

using namespace kvtest;

namespace {

// Random sequences of edits (transitions, lengths, speed, adding, deleting, moving, duplicating and
// splitting scenes, undo) checked against the layout rules after every step: the main track is one
// unbroken run from 0, neighbours overlap by exactly their transition, both edges of a transition
// mirror each other and name a transition clip on the transitions track with the right path and span,
// attached effects cover their scene, every operation is one undo step, and undoing that step brings
// back exactly the properties there were before it.
class TimelinePropertyTest : public TimelineFixture
{
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        scenes = addScenes({4000, 2500, 6000, 1200, 3000, 8000});
        const QString effects = doc->effectTrackAbove(videoTrack);
        MediaLibraryItem colour;
        colour.clipType = Enums::ColorClip;
        colour.uuid = QUuid::createUuid().toString();
        doc->libraryModel()->mergeItems({colour});
        for (const QString &scene : qAsConst(scenes)) {
            // The effect gets its scene's own start and length, so the rule on attached effects
            // holds before the first edit. The video scene is added after this loop and has no
            // effect.
            const QString effect =
                doc->createClip(Enums::ColorClip, effects, colour.uuid, pos(scene), clip(scene)->clipDuration());
            doc->setClipProperty(scene, PropertyKeys::VideoEffects, QStringList{effect}, Enums::DontMerge);
        }
        MediaLibraryItem video;
        video.clipType = Enums::VideoClip;
        video.uuid = QUuid::createUuid().toString();
        video.file = QFileInfo(QStringLiteral("/media/video.mp4"));
        video.properties.insert(PropertyKeys::Duration, QVariant::fromValue(ms(20000)));
        doc->libraryModel()->mergeItems({video});
        // Placing the video at the track's end keeps the run unbroken, and its length equals the
        // library item's 20000 ms.
        scenes.append(
            doc->createClip(Enums::VideoClip, videoTrack, video.uuid, queries.trackEnd(videoTrack), ms(20000)));
        // Without this the random undo and the periodic unwinding could take the setup itself
        // apart, and the starting snapshot would not be met again.
        doc->undoStack()->clear();
    }

    // A scene's length changed the way the timing operations change it: its transitions are refitted
    // while the scene is at its longer length (before it shrinks, after it grows), so that the next
    // scene never starts before it, and everything after it ripples by the difference.
    void changeDuration(const QString &scene, Time duration)
    {
        SimpleTimelineEditor::MacroScope macro(editor, QStringLiteral("Изменение длительности"));
        const DocClipPtr x = clip(scene);
        const bool grows = duration > x->clipDuration();
        if (!grows)
            editor.refitTransitions(x, duration);
        // Read before the new length is stored, or the difference would be zero. It is signed:
        // going from 4000 to 1500 ms gives -2500, which pulls the later scenes back.
        const Time delta = duration - x->clipDuration();
        doc->setClipProperty(scene, PropertyKeys::ClipDuration, QVariant::fromValue(duration), Enums::DontMerge);
        editor.rippleFrom(videoTrack, x->clipPos() + Time(1), delta, {scene});
        if (grows)
            editor.refitTransitions(x, duration);
        // Comes last because the effects have to match the scene's final start and length.
        editor.alignAttachedEffects(x);
    }

    // A failed ASSERT leaves only this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void checkLayout(const char *step)
    {
        SCOPED_TRACE(step);
        const QStringList order = doc->clipsOfTrackByPos(videoTrack);
        ASSERT_FALSE(order.isEmpty());
        ASSERT_EQ(pos(order.first()), ms(0));
        const TransitionInfo none{ms(0), {}, {}};
        EXPECT_EQ(edge(order.first(), PropertyKeys::LeftTransition), none);
        EXPECT_EQ(edge(order.last(), PropertyKeys::RightTransition), none);
        int transitions = 0;
        for (int i = 0; i + 1 < order.size(); ++i) {
            const QString &left = order[i];
            const QString &right = order[i + 1];
            const TransitionInfo a = edge(left, PropertyKeys::RightTransition);
            const TransitionInfo b = edge(right, PropertyKeys::LeftTransition);
            // With a left scene ending at 4000 ms and a transition of 1000, the right one has to
            // start at 3000; with no transition it starts at 4000.
            ASSERT_EQ(pos(right), clip(left)->clipEnd() - a.dur) << "edge " << i;
            // A zero length alone is not enough: neither edge may still name a transition clip or
            // a neighbour.
            if (a.dur.isZero()) {
                ASSERT_EQ(a, none) << "edge " << i;
                ASSERT_EQ(b, none) << "edge " << i;
                continue;
            }
            ++transitions;
            ASSERT_EQ(a.dur, b.dur);
            ASSERT_EQ(a.libUuid, b.libUuid);
            ASSERT_EQ(a.overlappedClip, right);
            ASSERT_EQ(b.overlappedClip, left);
            const DocClipPtr transition = clip(a.libUuid);
            ASSERT_TRUE(transition) << "edge " << i;
            ASSERT_EQ(transition->clipPos(), pos(right));
            ASSERT_EQ(transition->clipDuration(), a.dur);
            ASSERT_EQ(transition->property(PropertyKeys::TransitionPath).toString(), left + "_" + right);
            ASSERT_EQ(doc->trackType(doc->trackOfClip(a.libUuid)), Enums::TransitionsTrack);
        }
        int transitionClips = 0;
        for (const DocClipPtr &each : doc->clips())
            transitionClips += each->type() == Enums::TransitionClip;
        // Each joined edge has already been matched to its own clip by path, so equal counts rule
        // out orphans.
        ASSERT_EQ(transitionClips, transitions) << "no transition clip is left behind";
        for (const QString &scene : order) {
            const DocClipPtr host = clip(scene);
            for (const QString &effect : host->property(PropertyKeys::VideoEffects).toStringList()) {
                ASSERT_EQ(pos(effect), host->clipPos());
                ASSERT_EQ(clip(effect)->clipDuration(), host->clipDuration());
            }
        }
    }

    // Each scene as start+length>transition, for a failure message.
    std::string layoutText()
    {
        // Two scenes of 4000 and 2500 ms joined by a transition of 1000 read "before: 0+4000>1000
        // 3000+2500>0".
        std::string text = "before:";
        for (const QString &scene : doc->clipsOfTrackByPos(videoTrack)) {
            const DocClipPtr each = clip(scene);
            text += " " + std::to_string(each->clipPos().toMsecs()) + "+" +
                    std::to_string(each->clipDuration().toMsecs()) + ">" +
                    std::to_string(edge(scene, PropertyKeys::RightTransition).dur.toMsecs());
        }
        return text;
    }

    QStringList scenes;
};

TEST_F(TimelinePropertyTest, RandomEditSequencesKeepTheLayout)
{
    // The fixed seed repeats the same run with the same standard library; the distribution's
    // mapping may differ between libraries, so a failing sequence number need not carry over.
    std::mt19937 random(20261215);
    const QStringList kinds{PlainTransition, LongTransition, OtherTransition, SimpleTimelineEditor::NoTransitionUuid,
                            SimpleTimelineEditor::RandomTransitionUuid};
    auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    // Undo is the highest number and falls to the switch's default, so a new operation needs its
    // own case and this constant raised.
    constexpr int UndoOperation = 12;
    constexpr int Operations = UndoOperation + 1;
    constexpr int MinScenes = 2;
    constexpr int MaxScenes = 12;
    QUndoStack *stack = doc->undoStack();
    const PropertySnapshot initial = snapshot();
    constexpr int Sequences = 10000;
    for (int sequence = 0; sequence < Sequences; ++sequence) {
        const int length = 1 + pick(4);
        for (int step = 0; step < length; ++step) {
            const PropertySnapshot before = snapshot();
            // The index is compared rather than the count, because after an undo the count still
            // includes the steps waiting for redo.
            const int countBefore = stack->index();
            const QStringList order = doc->clipsOfTrackByPos(videoTrack);
            const int count = order.size();
            const int sceneIndex = pick(count);
            const QString scene = order.at(sceneIndex);
            const int operation = pick(Operations);
            // One number from 0 to 39 serves every operation, each reducing it to the range it
            // needs.
            const int argument = pick(40);
            SCOPED_TRACE(layoutText());
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << " step " << step << " operation " << operation
                                            << " scene " << sceneIndex << " argument " << argument);
            switch (operation) {
            case 0:
            case 1:
            case 2:
                editor.setTransition(scene, kinds.at(argument % kinds.size()));
                break;
            case 3:
                editor.setTransitionForAll(videoTrack, kinds.at(argument % kinds.size()));
                break;
            case 4:
                // The helper changes a stored length; a video's comes from its trims.
                if (!clip(scene)->durationFromTrims())
                    changeDuration(scene, ms(500 + 250 * argument));
                break;
            case 5:
                // Lengths run from 500 ms to 10250 ms, for argument 39.
                editor.setSceneDuration(scene, ms(500 + 250 * argument));
                break;
            case 6:
                if (count < MaxScenes)
                    editor.addScene(videoTrack, Enums::PhotoClip, photo.uuid, ms(0), argument % (count + 2) - 1);
                break;
            case 7:
                if (count > MinScenes)
                    editor.deleteScene(scene);
                break;
            case 8:
                editor.moveScene(scene, sceneIndex, argument % count);
                break;
            case 9:
                if (count < MaxScenes)
                    editor.duplicateScene(scene);
                break;
            // The cut falls between 0 and 39/40 of the scene: argument 0 is exactly its start, 20
            // its middle, and its end is not reached.
            case 10:
                // Photos refuse a split; the video scenes are cut anywhere along them.
                if (count < MaxScenes)
                    editor.splitScene(scene, clip(scene)->clipPos() + clip(scene)->clipDuration() * (argument / 40.0));
                break;
            case 11:
                editor.setSpeed(scene, argument % 3 == 0 ? 0.5 : argument % 3 == 1 ? 1.0 : 2.0);
                break;
            default:
                if (stack->canUndo())
                    stack->undo();
                break;
            }
            // Checked first because QUndoStack keeps its index while a macro is open: an unclosed
            // one would pass below for an operation that changed nothing.
            ASSERT_EQ(editor.macroDepth(), 0);
            ASSERT_NO_FATAL_FAILURE(checkLayout("after the operation")) << "sequence " << sequence;
            // An undo moves the index back, and a skipped or refused operation leaves it alone;
            // neither has a new step to take back.
            if (operation == UndoOperation || stack->index() == countBefore)
                continue;
            ASSERT_EQ(stack->index(), countBefore + 1) << "one step per operation, sequence " << sequence;
            stack->undo();
            const PropertySnapshot undone = snapshot();
            ASSERT_TRUE(undone == before) << "undo restores the properties, sequence " << sequence << ", operation "
                                          << operation << snapshotDifference(undone, before);
            // The next step continues from the edited layout, so the edits accumulate.
            stack->redo();
            ASSERT_NO_FATAL_FAILURE(checkLayout("after redo")) << "sequence " << sequence;
        }
        if (sequence % 100 == 99) {
            while (stack->canUndo())
                stack->undo();
            const PropertySnapshot undone = snapshot();
            ASSERT_TRUE(undone == initial) << "sequence " << sequence << snapshotDifference(undone, initial);
            // Unwinding leaves the undone steps available for redo; clearing drops them before the
            // next hundred sequences.
            stack->clear();
        }
    }
}

} // namespace
