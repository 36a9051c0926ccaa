/*
 * Exercises the timeline editor's low-level edits and its macro nesting on a real document,
 * reading the results back as clip positions, durations, properties and undo steps. Tests first
 * lay out clips and attach properties directly on the document, then call the editor between
 * beginPendingMacro and endPendingMacro, because outside a macro the primitives change nothing.
 * The document, the editor and its clip-order queries come from the fixture, and its SetUp builds
 * a fresh project for each test.
 */
#include "tests/timeline/timelinefixture.h"

#include <QSignalSpy>

using namespace kvtest;

namespace {

class SimpleTimelineEditorTest : public TimelineFixture
{
protected:
    // Puts a colour clip on the effect track above the main video track and returns its uuid. The
    // clip is not attached to a scene yet: the caller has to list the uuid in the scene's
    // VideoEffects or LinkedClips property.
    QString addEffectOn(const QString &host, Time start, Time duration)
    {
        const QString track = doc->effectTrackAbove(videoTrack);
        MediaLibraryItem colour;
        colour.clipType = Enums::ColorClip;
        colour.uuid = QUuid::createUuid().toString();
        doc->libraryModel()->mergeItems({colour});
        // Any clip on another track shows the rule; a colour clip keeps its stored duration.
        Q_UNUSED(host);
        return doc->createClip(Enums::ColorClip, track, colour.uuid, start, duration);
    }

    // Uses the library item whose uuid is ClipOrderQueries::SilenceItemUuid, which sets these
    // clips apart from ordinary audio such as the sound item.
    QString silenceAt(const QString &track, qint64 startMs, qint64 lengthMs)
    {
        return doc->createClip(Enums::AudioClip, track, silence.uuid, ms(startMs), ms(lengthMs));
    }
};

TEST_F(SimpleTimelineEditorTest, PrimitivesActOnlyInsideAMacro)
{
    const QStringList scenes = addScenes({1000, 1000});
    // Counted after the scenes are added, so only steps pushed by the calls below could change it.
    const int before = doc->undoStack()->count();
    editor.rippleFrom(videoTrack, ms(0), ms(500), {});
    editor.shiftWithAttachments(clip(scenes[0]), ms(500));
    editor.clampFades(clip(scenes[0]));
    editor.mergeSilences(videoTrack);
    editor.removeTransitions(clip(scenes[0]), true, true);
    editor.refitTransitions(clip(scenes[0]), ms(100));
    EXPECT_EQ(doc->undoStack()->count(), before);
    // A ripple that took effect would have put this scene at 1500 ms.
    EXPECT_EQ(pos(scenes[1]), ms(1000));
}

TEST_F(SimpleTimelineEditorTest, RippleMovesASharedTransitionOnce)
{
    const QStringList scenes = addScenes({4000, 4000, 4000});
    editor.setTransition(scenes[1], PlainTransition); // 1000 ms between scenes 1 and 2
    // The 1000 ms overlap pulls the third scene from 8000 back to 7000 ms, and the transition clip
    // starts where that scene does. It is named by the edges of both neighbours, so a ripple that
    // moves both scenes meets it twice; moving it each time would leave it at 10000 ms.
    const DocClipPtr transition = queries.rightTransitionClip(clip(scenes[1]));
    ASSERT_TRUE(transition);
    ASSERT_EQ(transition->clipPos(), ms(7000));

    editor.beginPendingMacro(QStringLiteral("ripple"));
    editor.rippleFrom(videoTrack, ms(4000), ms(1500), {});
    editor.endPendingMacro();

    EXPECT_EQ(pos(scenes[0]), ms(0));
    EXPECT_EQ(pos(scenes[1]), ms(5500));
    EXPECT_EQ(pos(scenes[2]), ms(8500));
    EXPECT_EQ(transition->clipPos(), ms(8500)) << "moved by the delta once, not twice";
}

TEST_F(SimpleTimelineEditorTest, ShiftCarriesAttachedClipsAndAZeroShiftPushesNothing)
{
    const QStringList scenes = addScenes({3000});
    const QString effect = addEffectOn(scenes[0], ms(0), ms(3000));
    const QString linked = addEffectOn(scenes[0], ms(1000), ms(1000));
    doc->setClipProperty(scenes[0], PropertyKeys::VideoEffects, QStringList{effect}, Enums::DontMerge);
    doc->setClipProperty(scenes[0], PropertyKeys::LinkedClips, QStringList{linked}, Enums::DontMerge);
    // Created after the attachments are set, so it records only the changes the shifts make.
    QSignalSpy changes(doc.get(), &Document::clipPropertyChanged);

    editor.beginPendingMacro(QStringLiteral("shift"));
    editor.shiftWithAttachments(clip(scenes[0]), ms(0));
    EXPECT_EQ(changes.count(), 0);
    editor.shiftWithAttachments(clip(scenes[0]), ms(250));
    editor.endPendingMacro();

    EXPECT_EQ(pos(scenes[0]), ms(250));
    EXPECT_EQ(pos(effect), ms(250));
    // The linked clip keeps its offset of 1000 ms from the scene: 1000 + 250.
    EXPECT_EQ(pos(linked), ms(1250));
}

TEST_F(SimpleTimelineEditorTest, LinkedClipsAreClampedToAShortenedHost)
{
    const QStringList scenes = addScenes({6000});
    // The host is cut from 6000 to 4000 ms. A clip running from 3000 to 5000 ms keeps 1000 ms,
    // while one starting at exactly 4000 ms has nothing left to cover and is deleted.
    const struct
    {
        const char *name;
        qint64 start, length;
        qint64 expectedStart, expectedLength; // -1: deleted
    } cases[] = {
        {"inside", 500, 1000, 500, 1000},
        {"crosses the new end", 3000, 2000, 3000, 1000},
        {"starts at the new end", 4000, 1000, -1, -1},
        {"starts after the new end", 5000, 500, -1, -1},
    };
    QStringList linked;
    for (const auto &c : cases)
        linked.append(addEffectOn(scenes[0], ms(c.start), ms(c.length)));
    doc->setClipProperty(scenes[0], PropertyKeys::LinkedClips, linked, Enums::DontMerge);
    doc->setClipProperty(scenes[0], PropertyKeys::ClipDuration, QVariant::fromValue(ms(4000)), Enums::DontMerge);

    editor.beginPendingMacro(QStringLiteral("clamp"));
    editor.clampLinkedClips(clip(scenes[0]), ms(0));
    editor.endPendingMacro();

    QStringList kept;
    for (int i = 0; i < linked.size(); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        const DocClipPtr each = clip(linked[i]);
        if (c.expectedStart < 0) {
            EXPECT_FALSE(each);
            continue;
        }
        kept.append(linked[i]);
        ASSERT_TRUE(each);
        EXPECT_EQ(each->clipPos(), ms(c.expectedStart));
        EXPECT_EQ(each->clipDuration(), ms(c.expectedLength));
    }
    // Deleted clips must also leave the host's list, and the survivors keep their order in it.
    EXPECT_EQ(doc->clipProperty(scenes[0], PropertyKeys::LinkedClips).toStringList(), kept);
}

TEST_F(SimpleTimelineEditorTest, FadesAreHeldToHalfOfTheAudioClip)
{
    const QString track = doc->mainAudioTrack(true);
    const QString music = doc->createClip(Enums::AudioClip, track, sound.uuid, ms(0), Time());
    // Trimming 16000 ms off the 20000 ms sound leaves 4000 ms, so the limit for each fade is 2000
    // ms.
    doc->setClipProperty(music, PropertyKeys::RightTrimSize, QVariant::fromValue(ms(16000)), Enums::DontMerge);
    ASSERT_EQ(clip(music)->clipDuration(), ms(4000));
    const struct
    {
        qint64 fadeIn, fadeOut, expectedIn, expectedOut;
    } cases[] = {{3000, 1500, 2000, 1500}, {1000, 2500, 1000, 2000}, {2000, 2000, 2000, 2000}};
    // The cases share one clip, so both fades are written anew each round and a clamped value does
    // not carry over. Each side is limited on its own: 3000 and 1500 become 2000 and 1500, and a
    // fade of exactly half stays as it is.
    for (const auto &c : cases) {
        doc->setClipProperty(music, PropertyKeys::FadeIn, QVariant::fromValue(ms(c.fadeIn)), Enums::DontMerge);
        doc->setClipProperty(music, PropertyKeys::FadeOut, QVariant::fromValue(ms(c.fadeOut)), Enums::DontMerge);
        editor.beginPendingMacro(QStringLiteral("fades"));
        editor.clampFades(clip(music));
        editor.endPendingMacro();
        EXPECT_EQ(doc->clipProperty(music, PropertyKeys::FadeIn).value<Time>(), ms(c.expectedIn)) << c.fadeIn;
        EXPECT_EQ(doc->clipProperty(music, PropertyKeys::FadeOut).value<Time>(), ms(c.expectedOut)) << c.fadeOut;
    }
}

TEST_F(SimpleTimelineEditorTest, NeighbouringSilencesMergeAndATrailingOneGoes)
{
    const QString track = doc->mainAudioTrack(true);
    const QString first = silenceAt(track, 0, 1000);
    const QString second = silenceAt(track, 1000, 2000);
    const QString third = silenceAt(track, 3000, 3000);
    // The music fills 6000 to 26000 ms, which separates the leading run of silences from the two
    // at the tail.
    const QString music = doc->createClip(Enums::AudioClip, track, sound.uuid, ms(6000), Time());
    const QString tailA = silenceAt(track, 26000, 500);
    const QString tailB = silenceAt(track, 26500, 700);

    editor.beginPendingMacro(QStringLiteral("merge"));
    editor.mergeSilences(track);
    editor.endPendingMacro();

    // The leading run collapses into its first clip, 1000 + 2000 + 3000 = 6000 ms, so the music
    // need not move. The tail has no clip after it to hold in place and disappears entirely.
    EXPECT_EQ(doc->clipsOfTrackByPos(track), (QStringList{first, music}));
    EXPECT_EQ(pos(first), ms(0));
    EXPECT_EQ(clip(first)->clipDuration(), ms(6000));
    for (const QString &gone : {second, third, tailA, tailB})
        EXPECT_FALSE(clip(gone));
}

TEST_F(SimpleTimelineEditorTest, PendingMacroIsOneStepAndADocumentSwitchForgetsTheDepth)
{
    const QStringList scenes = addScenes({1000, 1000});
    const int before = doc->undoStack()->count();
    editor.beginPendingMacro(QStringLiteral("Добавление сцен"));
    EXPECT_TRUE(editor.isInMacro());
    editor.setTransition(scenes[0], PlainTransition);
    editor.beginPendingMacro(QStringLiteral("inner"));
    editor.endPendingMacro();
    // Ending the inner macro only lowers the depth; the outer one is still open.
    EXPECT_TRUE(editor.isInMacro());
    editor.endPendingMacro();
    editor.endPendingMacro(); // nothing pending: ignored
    EXPECT_FALSE(editor.isInMacro());
    EXPECT_EQ(doc->undoStack()->count(), before + 1);
    // Undo steps are indexed from zero, so the old count is the index of the new step. It carries
    // the outer title, not the inner one.
    EXPECT_EQ(doc->undoStack()->text(before), QStringLiteral("Добавление сцен"));

    editor.beginPendingMacro(QStringLiteral("left open"));
    Document other;
    editor.setDocument(&other);
    EXPECT_EQ(editor.macroDepth(), 0);
    EXPECT_FALSE(editor.isMoveMacroOpen());
    // The editor has dropped its depth and now points at the other document, so the macro left
    // open on the first one is closed there directly.
    doc->endMacro();
}

} // namespace
