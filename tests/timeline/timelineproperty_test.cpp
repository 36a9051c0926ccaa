#include "tests/timeline/timelinefixture.h"

#include <random>

using namespace kvtest;

namespace {

// Random sequences of edits checked against the layout rules after every step: the main track is one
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
            const QString effect =
                doc->createClip(Enums::ColorClip, effects, colour.uuid, pos(scene), clip(scene)->clipDuration());
            doc->setClipProperty(scene, PropertyKeys::VideoEffects, QStringList{effect}, Enums::DontMerge);
        }
        doc->undoStack()->clear();
    }

    // A scene's length changed the way the timing operations change it: its transitions refitted
    // first, then the scene itself, then everything after it rippled by the difference.
    void changeDuration(const QString &scene, Time duration)
    {
        SimpleTimelineEditor::MacroScope macro(editor, QStringLiteral("Изменение длительности"));
        const DocClipPtr x = clip(scene);
        editor.refitTransitions(x, duration);
        const Time delta = duration - x->clipDuration();
        const Time start = x->clipPos();
        doc->setClipProperty(scene, PropertyKeys::ClipDuration, QVariant::fromValue(duration), Enums::DontMerge);
        editor.rippleFrom(videoTrack, start + Time(1), delta, {scene});
        editor.alignAttachedEffects(x);
    }

    void checkLayout(const char *step)
    {
        SCOPED_TRACE(step);
        const QStringList order = doc->clipsOfTrackByPos(videoTrack);
        ASSERT_EQ(order.size(), scenes.size());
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
            ASSERT_EQ(pos(right), clip(left)->clipEnd() - a.dur) << "edge " << i;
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
        ASSERT_EQ(transitionClips, transitions) << "no transition clip is left behind";
        for (const QString &scene : order) {
            const DocClipPtr host = clip(scene);
            for (const QString &effect : host->property(PropertyKeys::VideoEffects).toStringList()) {
                ASSERT_EQ(pos(effect), host->clipPos());
                ASSERT_EQ(clip(effect)->clipDuration(), host->clipDuration());
            }
        }
    }

    QStringList scenes;
};

TEST_F(TimelinePropertyTest, RandomEditSequencesKeepTheLayout)
{
    std::mt19937 random(20261215);
    const QStringList kinds{PlainTransition, LongTransition, OtherTransition, SimpleTimelineEditor::NoTransitionUuid,
                            SimpleTimelineEditor::RandomTransitionUuid};
    auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    QUndoStack *stack = doc->undoStack();
    const PropertySnapshot initial = snapshot();
    constexpr int Sequences = 10000;
    for (int sequence = 0; sequence < Sequences; ++sequence) {
        const int length = 1 + pick(4);
        for (int step = 0; step < length; ++step) {
            const PropertySnapshot before = snapshot();
            const int countBefore = stack->index();
            const QString scene = doc->clipsOfTrackByPos(videoTrack).at(pick(scenes.size()));
            const int operation = pick(10);
            if (operation < 5)
                editor.setTransition(scene, kinds.at(pick(kinds.size())));
            else if (operation < 6)
                editor.setTransitionForAll(videoTrack, kinds.at(pick(kinds.size())));
            else if (operation < 9)
                changeDuration(scene, ms(500 + 250 * pick(40)));
            else if (stack->canUndo())
                stack->undo();
            ASSERT_EQ(editor.macroDepth(), 0);
            ASSERT_NO_FATAL_FAILURE(checkLayout("after the operation")) << "sequence " << sequence;
            if (operation == 9 || stack->index() == countBefore)
                continue;
            ASSERT_EQ(stack->index(), countBefore + 1) << "one step per operation, sequence " << sequence;
            stack->undo();
            ASSERT_EQ(snapshot(), before) << "undo restores the properties, sequence " << sequence;
            stack->redo();
            ASSERT_NO_FATAL_FAILURE(checkLayout("after redo")) << "sequence " << sequence;
        }
        if (sequence % 100 == 99) {
            while (stack->canUndo())
                stack->undo();
            ASSERT_EQ(snapshot(), initial) << "sequence " << sequence;
            stack->clear();
        }
    }
}

} // namespace
