/*
 * Drives the timeline editor through changes of time: photo durations, video speed, trims, splits,
 * fades, animations and loops. Each test builds a small track through the document, makes editor
 * calls on it, then reads back clip positions, lengths and transition edges. The undo stack is
 * checked beside the layout, because an edit has to be a single step and a call that changes
 * nothing has to leave none. The step count is taken after the setup, since building the track
 * goes through the same document and its undo stack.
 */
#include "tests/timeline/timelinefixture.h"

#include "timeline/motionrandomizer.h"

using namespace kvtest;

namespace {

namespace PK = PropertyKeys;

// Adds a 20 s video to what the base fixture offers. The length is built into the expected values,
// for instance 20000 - 1000 = 19000 ms after a trim and 20000 / 2 = 10000 ms at double speed.
class TimelineTimingTest : public TimelineFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the lines below use `doc`, which this class does not
        // create itself.
        TimelineFixture::SetUp();
        video.clipType = Enums::VideoClip;
        video.uuid = QUuid::createUuid().toString();
        video.file = QFileInfo(QStringLiteral("/media/video.mp4"));
        video.properties.insert(PK::Duration, QVariant::fromValue(ms(20000)));
        video.properties.insert(PK::ImageSize, QSize(1280, 720));
        doc->libraryModel()->mergeItems({video});
    }

    // The length equals the Duration stored on the library item, so the clip starts with nothing
    // trimmed off. If one of the two numbers changes, the other has to follow.
    QString addVideo(Time at) { return doc->createClip(Enums::VideoClip, videoTrack, video.uuid, at, ms(20000)); }

    // A clip on its own track above the main one, `start` .. `start + length`, listed by the host.
    QString addLinked(const QString &host, qint64 startMs, qint64 lengthMs)
    {
        MediaLibraryItem colour;
        colour.clipType = Enums::ColorClip;
        colour.uuid = QUuid::createUuid().toString();
        doc->libraryModel()->mergeItems({colour});
        // A new track for each call, so that a second linked clip cannot collide with an earlier
        // one.
        const QString track = doc->addTrack(Enums::VideoTrack, QString());
        const QString linked = doc->createClip(Enums::ColorClip, track, colour.uuid, ms(startMs), ms(lengthMs));
        // The property is written as a whole list, so the present entries are read first. Writing
        // only the new uuid would drop the clips linked earlier, and the trim test links two to
        // one host.
        QStringList list = doc->clipProperty(host, PK::LinkedClips).toStringList();
        list.append(linked);
        doc->setClipProperty(host, PK::LinkedClips, list, Enums::DontMerge);
        return linked;
    }

    MediaLibraryItem video;
};

TEST_F(TimelineTimingTest, AShorterPhotoShrinksItsTransitionsFirstAndPullsTheRestIn)
{
    // 10 s, 5 s photo, 10 s, 4 s; 1000 ms transitions on both sides of the photo.
    const QStringList scenes = addScenes({10000, 5000, 10000, 4000});
    editor.setTransition(scenes[0], PlainTransition);
    editor.setTransition(scenes[1], PlainTransition);
    const Time photoBefore = pos(scenes[1]);
    const Time nextBefore = pos(scenes[2]);
    const Time lastBefore = pos(scenes[3]);
    const int steps = doc->undoStack()->count();

    // Before: the photo is at 10000 - 1000 = 9000 and the next scene at 9000 + 5000 - 1000 =
    // 13000. After: 10000 - 660 = 9340 and 9340 + 2000 - 660 = 10680, which is 2320 earlier. The
    // last scene has no transition before it and moves by the same 2320.
    editor.setSceneDuration(scenes[1], ms(2000));

    EXPECT_EQ(edge(scenes[0], PK::RightTransition).dur, ms(660)); // 0.33 x 2 s
    EXPECT_EQ(edge(scenes[1], PK::RightTransition).dur, ms(660));
    EXPECT_EQ(pos(scenes[1]), photoBefore + ms(340));
    EXPECT_EQ(pos(scenes[2]), nextBefore - ms(2320));
    EXPECT_EQ(pos(scenes[3]), lastBefore - ms(2320));
    EXPECT_EQ(clip(scenes[1])->clipDuration(), ms(2000));
    EXPECT_EQ(layoutFault(videoTrack), "");
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    // The count from before the edit is also the index of the command the edit pushed, so
    // text(steps) is the name of the new step.
    EXPECT_EQ(doc->undoStack()->text(steps), QStringLiteral("Изменение длительности"));

    // Longer again: the transitions grow back after the change.
    editor.setSceneDuration(scenes[1], ms(5000));
    // 0.33 x 5000 = 1650 is above the 1000 ms default, so the default is the limit again and the
    // old layout comes back.
    EXPECT_EQ(edge(scenes[0], PK::RightTransition).dur, ms(1000));
    EXPECT_EQ(pos(scenes[2]), nextBefore);
    EXPECT_EQ(layoutFault(videoTrack), "");
}

TEST_F(TimelineTimingTest, DurationsChangeOnlyWhereTheyAreStoredAndDiffer)
{
    const QStringList photos = addScenes({3000, 5000});
    const QString clipOfVideo = addVideo(ms(8000));
    const int steps = doc->undoStack()->count();

    editor.setSceneDuration(clipOfVideo, ms(4000));
    EXPECT_EQ(clip(clipOfVideo)->clipDuration(), ms(20000)) << "a video's length comes from its trims";
    EXPECT_EQ(doc->undoStack()->count(), steps);

    // The first photo is 3000 ms long already, the second goes from 5000 to 3000, and the video
    // keeps its length but is pulled from 8000 to 6000.
    editor.setDurationForAll(videoTrack, ms(3000));
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_EQ(doc->undoStack()->text(steps), QStringLiteral("Применить длительность ко всем"));
    EXPECT_EQ(clip(photos[0])->clipDuration(), ms(3000));
    EXPECT_EQ(clip(photos[1])->clipDuration(), ms(3000));
    EXPECT_EQ(clip(clipOfVideo)->clipDuration(), ms(20000));
    EXPECT_EQ(pos(clipOfVideo), ms(6000));

    editor.setDurationForAll(videoTrack, ms(3000));
    EXPECT_EQ(doc->undoStack()->count(), steps + 1) << "nothing differs: no step";
}

TEST_F(TimelineTimingTest, SpeedDividesTheTrimmedLengthAndMovesWhatFollows)
{
    const QString clipOfVideo = addVideo(ms(0));
    const QStringList after = addScenes({6000, 6000});
    editor.setTransition(clipOfVideo, PlainTransition);
    editor.setTransition(after[0], PlainTransition);

    editor.setSpeed(clipOfVideo, 2.0);
    EXPECT_EQ(clip(clipOfVideo)->clipDuration(), ms(10000));
    const Time nextAtTwo = pos(after[0]);
    EXPECT_EQ(layoutFault(videoTrack), "");

    // The speed applies to the trimmed 20000 ms and not to the 10000 ms now shown: 20000 / 0.5 =
    // 40000. That is 30000 more than at double speed, so the next scene moves right by exactly
    // that.
    editor.setSpeed(clipOfVideo, 0.5);
    EXPECT_EQ(clip(clipOfVideo)->clipDuration(), ms(40000));
    EXPECT_EQ(pos(after[0]), nextAtTwo + ms(30000));
    EXPECT_EQ(edge(clipOfVideo, PK::RightTransition).dur, ms(1000));
    EXPECT_EQ(layoutFault(videoTrack), "");

    const int steps = doc->undoStack()->count();
    editor.setSpeed(clipOfVideo, 0.5);
    EXPECT_EQ(doc->undoStack()->count(), steps) << "the same length: not even the speed is written";
}

TEST_F(TimelineTimingTest, TrimmingTheStartMovesALinkedTitleLeftBeforeItIsClamped)
{
    const QString clipOfVideo = addVideo(ms(0));
    const QString title = addLinked(clipOfVideo, 4000, 3000);
    const QString early = addLinked(clipOfVideo, 500, 2000);

    // The pair holds the left trim first, so this cuts one second off the start. The clip keeps
    // its place while its picture shifts, which is why the clips linked to it have to move.
    editor.setTrims(clipOfVideo, TimePair{ms(1000), ms(0)});

    EXPECT_EQ(clip(clipOfVideo)->clipDuration(), ms(19000));
    EXPECT_EQ(pos(title), ms(3000)) << "one second to the left with the picture under it";
    EXPECT_EQ(clip(title)->clipDuration(), ms(3000));
    // 500 ms - 1 s starts before the clip: clamped to its start, 500 ms shorter.
    EXPECT_EQ(pos(early), ms(0));
    EXPECT_EQ(clip(early)->clipDuration(), ms(1500));
}

TEST_F(TimelineTimingTest, ASplitCutsAtWholeMillisecondsAndSharesTheLinkedClips)
{
    const QString clipOfVideo = doc->createClip(Enums::VideoClip, videoTrack, video.uuid, ms(0), ms(10000));
    // The clip shows 10 s of a 20 s file, and the hidden rest has to be recorded as a right trim
    // for the length to come out as 20000 - 10000. The trims expected after the split build on
    // this value.
    doc->setClipProperty(clipOfVideo, PK::RightTrimSize, QVariant::fromValue(ms(10000)), Enums::DontMerge);
    ASSERT_EQ(clip(clipOfVideo)->clipDuration(), ms(10000));
    const QString spanning = addLinked(clipOfVideo, 3000, 2000);
    const QString title =
        doc->createClip(Enums::ColorClip, doc->textTrackAbove(videoTrack), clip(spanning)->libUuid(), ms(0), ms(10000));
    doc->setClipProperty(clipOfVideo, PK::TextEffects, QStringList{title}, Enums::DontMerge);
    const int steps = doc->undoStack()->count();

    // A millisecond is 10000 ticks, so this asks for 4000.4 ms and the cut falls on 4000.
    editor.splitScene(clipOfVideo, Time(40004000)); // 4.0004 s

    const QStringList order = doc->clipsOfTrackByPos(videoTrack);
    ASSERT_EQ(order.size(), 2);
    const DocClipPtr first = clip(order[0]);
    const DocClipPtr second = clip(order[1]);
    EXPECT_EQ(first->uuid(), clipOfVideo);
    EXPECT_EQ(first->clipDuration(), ms(4000));
    // Each part hides what the other shows: the first gets 10000 + 6000 = 16000 of right trim, the
    // second 4000 of left trim, which leaves it 20000 - 4000 - 10000 = 6000 ms.
    EXPECT_EQ(first->rightTrimSize(), ms(16000));
    EXPECT_EQ(second->clipPos(), ms(4000));
    EXPECT_EQ(second->clipDuration(), ms(6000));
    EXPECT_EQ(second->leftTrimSize(), ms(4000));
    EXPECT_TRUE(second->property(PK::TextEffects).toStringList().isEmpty());
    EXPECT_EQ(clip(title)->clipDuration(), ms(4000)) << "the title stays with the first part";
    const QStringList secondLinked = second->property(PK::LinkedClips).toStringList();
    ASSERT_EQ(secondLinked.size(), 1);
    EXPECT_EQ(pos(spanning), ms(3000));
    EXPECT_EQ(clip(spanning)->clipEnd(), ms(4000)) << "the first part keeps the piece before the cut";
    EXPECT_EQ(pos(secondLinked[0]), ms(4000));
    EXPECT_EQ(clip(secondLinked[0])->clipEnd(), ms(5000)) << "the second part gets the piece after it";
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_EQ(doc->undoStack()->text(steps), QStringLiteral("Разделение сцены"));
}

TEST_F(TimelineTimingTest, ASplitOutsideTheVisiblePartDoesNothing)
{
    const QString left = addVideo(ms(0));
    const QString right = addVideo(ms(20000));
    editor.setTransition(left, PlainTransition); // 1000 ms: the left clip is visible up to 19 s
    // The times are ticks, 10000 to a millisecond. 4000 ticks are 0.4 ms, which comes down to 0,
    // the clip's own start; 190000000 ticks are 19 s, where the right clip begins to overlap. The
    // cases share one document, as none of them may change it.
    const struct
    {
        const char *name;
        qint64 ticks;
    } cases[] = {{"at the start", 0},
                 {"less than a millisecond after the start", 4000},
                 {"at the visible end", 190000000},
                 {"inside the transition", 195000000},
                 {"past the end", 250000000}};
    const int steps = doc->undoStack()->count();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor.splitScene(left, Time(c.ticks));
        EXPECT_EQ(doc->undoStack()->count(), steps);
    }
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{left, right}));
}

TEST_F(TimelineTimingTest, ASplitAudioClipHalvesTheFadeThatNoLongerFits)
{
    const QString audio = doc->mainAudioTrack(true);
    const QString voice = doc->createClip(Enums::AudioClip, audio, sound.uuid, ms(0), ms(20000));
    doc->setClipProperty(voice, PK::FadeOut, QVariant::fromValue(ms(3000)), Enums::DontMerge);

    // The second part is only 1000 ms long, so the 3000 ms fade is cut to half of that part, 500
    // ms. The first part has 19000 ms and keeps its fade whole.
    editor.splitScene(voice, ms(19000));

    const QStringList order = doc->clipsOfTrackByPos(audio);
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(clip(order[1])->clipDuration(), ms(1000));
    EXPECT_EQ(clip(order[1])->property(PK::FadeOut).value<Time>(), ms(500));
    EXPECT_EQ(clip(order[0])->property(PK::FadeOut).value<Time>(), ms(3000));
}

TEST_F(TimelineTimingTest, ASplitThatCannotBeMadeKeepsTheTransition)
{
    const QString clipOfVideo = addVideo(ms(0));
    const QStringList after = addScenes({6000});
    editor.setTransition(clipOfVideo, OtherTransition);
    const Time nextBefore = pos(after[0]);
    // The clip stays on the timeline but its library item is gone, and this is what keeps the
    // split from being made. The checks below want scenes, transition and positions just as they
    // were.
    doc->libraryModel()->removeItem(video.uuid);

    editor.splitScene(clipOfVideo, ms(5000));

    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{clipOfVideo, after[0]}));
    EXPECT_EQ(kindAfter(clipOfVideo), OtherTransition);
    EXPECT_EQ(pos(after[0]), nextBefore);
    EXPECT_EQ(layoutFault(videoTrack), "");
    // A macro left open by the failed split would swallow the edits that come after it into one
    // undo step.
    EXPECT_EQ(editor.macroDepth(), 0);
}

TEST_F(TimelineTimingTest, AnimationIsOneEffectClipAndRandomNeverRepeatsTwiceInARow)
{
    // Two motion effects of their own besides whatever the shipped library holds.
    MediaLibraryModel *effects = IDocumentHost::instance()->modelByClipType(Enums::EffectClip);
    ASSERT_NE(effects, nullptr);
    QStringList motions;
    QVector<MediaLibraryItem> items;
    // The marker gives the two effects different properties; without it two different draws could
    // compare equal below. With two effects there is also something to draw other than the
    // previous one.
    for (const char *marker : {"pan", "zoom"}) {
        MediaLibraryItem item;
        item.clipType = Enums::EffectClip;
        item.uuid = QUuid::createUuid().toString();
        item.folders = QStringList{MotionRandomizer::MotionFolderUuid};
        item.properties.insert(QStringLiteral("marker"), QString::fromLatin1(marker));
        items.append(item);
        motions.append(item.uuid);
    }
    MediaLibraryItem none;
    none.clipType = Enums::EffectClip;
    none.uuid = SimpleTimelineEditor::NoAnimationUuid;
    MediaLibraryItem random = none;
    random.uuid = SimpleTimelineEditor::RandomAnimationUuid;
    items << none << random;
    // These items go into the model the host hands out for effects, not into the library of `doc`.
    effects->mergeItems(items);
    const QStringList photos = addScenes({3000, 3000, 3000, 3000, 3000, 3000});

    editor.setAnimation(photos[0], motions[0]);
    QStringList listed = clip(photos[0])->property(PK::MotionEffects).toStringList();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(clip(listed[0])->libUuid(), motions[0]);
    EXPECT_EQ(pos(listed[0]), pos(photos[0]));
    EXPECT_EQ(clip(listed[0])->clipDuration(), ms(3000));

    // `listed` keeps the uuid from before this call, so the next check can ask for the clip that
    // was removed.
    editor.setAnimation(photos[0], SimpleTimelineEditor::NoAnimationUuid);
    EXPECT_FALSE(clip(listed[0])) << "the effect clip is deleted";
    EXPECT_TRUE(clip(photos[0])->property(PK::MotionEffects).toStringList().isEmpty());

    const int steps = doc->undoStack()->count();
    editor.setAnimationForAll(videoTrack, SimpleTimelineEditor::RandomAnimationUuid);
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_EQ(doc->undoStack()->text(steps), QStringLiteral("Применить анимацию ко всем"));
    // Starts empty, so the first photo passes the comparison as long as its draw is not empty;
    // from then on each draw is compared with its neighbour's.
    QVariantHash previous;
    for (int i = 0; i < photos.size(); ++i) {
        listed = clip(photos[i])->property(PK::MotionEffects).toStringList();
        ASSERT_EQ(listed.size(), 1) << "photo " << i;
        const DocClipPtr motion = clip(listed[0]);
        // The effect clip goes on naming the random item; which motion was drawn shows only in its
        // EffectProperties.
        EXPECT_EQ(motion->libUuid(), SimpleTimelineEditor::RandomAnimationUuid);
        const QVariantHash drawn = motion->property(PK::EffectProperties).toHash();
        EXPECT_FALSE(drawn.isEmpty()) << "photo " << i;
        EXPECT_NE(drawn, previous) << "photo " << i << " drew what photo " << i - 1 << " drew";
        previous = drawn;
    }

    // Every photo already shows the effect: nothing to do, no step.
    editor.setAnimationForAll(videoTrack, motions[1]);
    // Counted after the first call, which does replace the random effects and so may add a step.
    // Only the repeat has to be without one.
    const int afterAll = doc->undoStack()->count();
    editor.setAnimationForAll(videoTrack, motions[1]);
    EXPECT_EQ(doc->undoStack()->count(), afterAll);
}

TEST_F(TimelineTimingTest, LoopIsOneStepAndOnlyForASoundThatIsNotASilence)
{
    const QString audio = doc->mainAudioTrack(true);
    const QString gap = doc->createClip(Enums::AudioClip, audio, silence.uuid, ms(0), ms(1000));
    const QString voice = doc->createClip(Enums::AudioClip, audio, sound.uuid, ms(1000), ms(20000));
    const int steps = doc->undoStack()->count();

    // Neither call has anything to do: the first clip is a silence, and the second is not looping
    // yet.
    editor.setLoop(gap, true);
    editor.setLoop(voice, false);
    EXPECT_EQ(doc->undoStack()->count(), steps);
    editor.setLoop(voice, true);
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_TRUE(clip(voice)->property(PK::Loop).toBool());
}

} // namespace
