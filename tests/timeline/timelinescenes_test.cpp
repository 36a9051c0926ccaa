/*
 * Runs scene and audio-gap edits through the editor on a small document and checks what they leave
 * behind: clip order, start times, transition kinds and sizes, attached clips and the number of
 * undo steps. A typical test builds a track, notes positions and the undo count, makes one edit
 * and compares, so those readings have to come after the setup and before the edit. Expected
 * positions follow from one rule: a transition makes two neighbours overlap by its length, so the
 * later scene starts that much earlier. Settings live in a temporary ini file that the application
 * uses for the length of one test.
 */
#include "tests/timeline/timelinefixture.h"

#include "document/croplogic.h"
#include "document/settingsprovider.h"
#include "uilib/capplicaiton.h"

#include <QTemporaryDir>

using namespace kvtest;

namespace {

namespace PK = PropertyKeys;

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory
// and settings file, and a default stored by one test does not reach the next.
class TimelineScenesTest : public TimelineFixture
{
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // A fatal failure here leaves SetUp and GoogleTest skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath(QStringLiteral("settings.ini")),
                                                      QSettings::IniFormat);
        application()->setSettings(settings.get());
    }

    // The application was given a raw pointer to a provider this fixture owns. Members are
    // destroyed after TearDown, so the pointer has to be cleared here or it would outlive its
    // object.
    void TearDown() override { application()->setSettings(nullptr); }

    // The cast gives null unless the test program created a CApplicaiton, and callers use the
    // result unchecked, so that application object must exist before these tests run.
    static CApplicaiton *application() { return qobject_cast<CApplicaiton *>(QCoreApplication::instance()); }

    // Each call merges an item under a fresh uuid, so clips made through it never share a library
    // item.
    QString colourItem()
    {
        MediaLibraryItem colour;
        colour.clipType = Enums::ColorClip;
        colour.uuid = QUuid::createUuid().toString();
        doc->libraryModel()->mergeItems({colour});
        return colour.uuid;
    }

    // A clip on the track `above` the main one covering `start`..`start + length`.
    QString clipAbove(const QString &above, Time start, Time length)
    {
        return doc->createClip(Enums::ColorClip, above, colourItem(), start, length);
    }

    // Each of the scene's four attachment lists gets one clip.
    QStringList attachAll(const QString &scene)
    {
        // The attached clips are placed from the scene's position at this moment, so the scene has
        // to be on the track already.
        const DocClipPtr host = clip(scene);
        const QString effect = clipAbove(doc->effectTrackAbove(videoTrack), host->clipPos(), host->clipDuration());
        const QString motion = clipAbove(doc->effectTrackAbove(videoTrack), host->clipPos(), host->clipDuration());
        const QString title = clipAbove(doc->textTrackAbove(videoTrack), host->clipPos(), host->clipDuration());
        // The linked clip starts 500 ms into the scene, unlike the other three, which start with
        // it. A copy placed merely at its scene's start would therefore be noticed. The host must
        // last at least 1500 ms for the clip to stay within it.
        const QString linked =
            clipAbove(doc->addTrack(Enums::VideoTrack, QString()), host->clipPos() + ms(500), ms(1000));
        doc->setClipProperty(scene, PK::VideoEffects, QStringList{effect}, Enums::DontMerge);
        doc->setClipProperty(scene, PK::MotionEffects, QStringList{motion}, Enums::DontMerge);
        doc->setClipProperty(scene, PK::TextEffects, QStringList{title}, Enums::DontMerge);
        doc->setClipProperty(scene, PK::LinkedClips, QStringList{linked}, Enums::DontMerge);
        // The order matches the order of the property keys in the duplicate test, which pairs the
        // two lists by index.
        return {effect, motion, title, linked};
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
};

TEST_F(TimelineScenesTest, APhotoOnAnEmptyTrackGetsTheDefaultDuration)
{
    const struct
    {
        // The duration in the settings before the edit, the length the new clip must get, and the
        // duration in the settings afterwards. Zero and negative values give 3000 ms, and that
        // value is also written back: -20 gives a clip of 3000 ms and a stored 3000.
        qint64 storedMs, expectedMs, storedAfterMs;
    } cases[] = {{4500, 4500, 4500}, {0, 3000, 3000}, {-20, 3000, 3000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.storedMs);
        // A new document per case gives an empty track and an empty undo stack, which the counts
        // of 1 below depend on. The assignment destroys the previous document, so the photo has to
        // be merged again and both queries and editor pointed at the new one before any edit.
        doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        doc->libraryModel()->mergeItems({photo});
        videoTrack = doc->mainVideoTrack(true);
        queries.setDocument(doc.get());
        editor.setDocument(doc.get());
        settings->setDefPhotoDurationMsec(c.storedMs);

        // A photo ignores the duration asked for: its length is the setting's.
        editor.addScene(videoTrack, Enums::PhotoClip, photo.uuid, ms(9000), 0);

        const QStringList order = doc->clipsOfTrackByPos(videoTrack);
        ASSERT_EQ(order.size(), 1);
        EXPECT_EQ(pos(order[0]), ms(0));
        EXPECT_EQ(clip(order[0])->clipDuration(), ms(c.expectedMs));
        EXPECT_EQ(settings->defPhotoDurationMsec(), c.storedAfterMs);
        // The stack is new, so this also shows that creating the main track above leaves no step
        // of its own.
        EXPECT_EQ(doc->undoStack()->count(), 1);
        EXPECT_EQ(doc->undoStack()->text(0), QStringLiteral("Добавление сцены"));
    }
}

TEST_F(TimelineScenesTest, AnInsertBetweenJoinedScenesPutsTheKindOnBothItsEdges)
{
    const QStringList scenes = addScenes({10000, 10000});
    editor.setTransition(scenes[0], LongTransition);
    const Time s0 = edge(scenes[0], PK::RightTransition).dur;
    // 0.33 x 10000 = 3300 ms is longer than the item's 2 s, so the item's own length is used.
    ASSERT_EQ(s0, ms(2000));
    const Time secondBefore = pos(scenes[1]);
    const int steps = doc->undoStack()->count();

    editor.addScene(videoTrack, Enums::PhotoClip, photo.uuid, ms(0), 1);

    const QStringList order = doc->clipsOfTrackByPos(videoTrack);
    ASSERT_EQ(order.size(), 3);
    const QString added = order[1];
    EXPECT_EQ(order[2], scenes[1]);
    EXPECT_EQ(kindAfter(scenes[0]), LongTransition);
    EXPECT_EQ(kindAfter(added), LongTransition);
    // Each edge sized for its own pair: 0.33 x 3000 ms = 990 ms, below the item's 2 s.
    const Time s1 = edge(scenes[0], PK::RightTransition).dur;
    const Time s2 = edge(added, PK::RightTransition).dur;
    EXPECT_EQ(s1, ms(990));
    EXPECT_EQ(s2, ms(990));
    // The second scene started at 10000 - 2000 = 8000 ms. It is pushed right by the photo's 3000
    // ms, gets back the old 2000 ms overlap and loses two of 990 ms: 8000 + 3000 + 2000 - 990 -
    // 990 = 11020 ms.
    EXPECT_EQ(pos(scenes[1]), secondBefore + ms(3000) + s0 - s1 - s2);
    EXPECT_EQ(layoutFault(videoTrack), "");
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    doc->undoStack()->undo();
    EXPECT_EQ(pos(scenes[1]), secondBefore);
    EXPECT_EQ(kindAfter(scenes[0]), LongTransition);
}

TEST_F(TimelineScenesTest, ANewPhotoIsFramedByHowCloseItsShapeIsToTheProjects)
{
    // The stored preset differs from the one expected for the close match, so the first case
    // cannot pass just by taking the setting.
    settings->setDefCropPreset(CropLogic::BlackBars);
    const struct
    {
        QSize size;
        CropLogic::CropPreset expected;
    } cases[] = {{QSize(1770, 1000), CropLogic::RemoveBlackBars}, // 1.77 against 1.7778
                 {QSize(1330, 1000), CropLogic::BlackBars}};      // 1.33: the setting
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.width());
        MediaLibraryItem item = photo;
        item.uuid = QUuid::createUuid().toString();
        item.properties.insert(PK::ImageSize, c.size);
        doc->libraryModel()->mergeItems({item});
        // Index -1 appends, which is why the last clip on the track is the one just added, also in
        // the second case when the first photo is still there.
        editor.addScene(videoTrack, Enums::PhotoClip, item.uuid, ms(0), -1);
        const QString added = doc->clipsOfTrackByPos(videoTrack).last();
        EXPECT_EQ(CropLogic::cropStateOfClip(doc.get(), added).preset, c.expected);
    }
}

TEST_F(TimelineScenesTest, DeletingTheMiddleSceneTakesItsClipsAndJoinsItsNeighbours)
{
    const QStringList scenes = addScenes({5000, 4000, 6000});
    const QStringList attached = attachAll(scenes[1]);
    editor.setTransition(scenes[0], OtherTransition);
    editor.setTransition(scenes[1], PlainTransition);
    // These have to be read before the deletion, because the middle scene and its edges no longer
    // exist afterwards.
    const Time thirdBefore = pos(scenes[2]);
    const Time size01 = edge(scenes[0], PK::RightTransition).dur;
    const Time size12 = edge(scenes[1], PK::RightTransition).dur;
    const int steps = doc->undoStack()->count();

    editor.deleteScene(scenes[1]);

    EXPECT_FALSE(clip(scenes[1]));
    // The attached clips lie on other tracks, so the order check on the video track would not show
    // one that stayed.
    for (const QString &uuid : attached)
        EXPECT_FALSE(clip(uuid)) << "attached clip left behind";
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{scenes[0], scenes[2]}));
    // Of the two kinds beside the deleted scene, the one before it survives on the joined edge.
    EXPECT_EQ(kindAfter(scenes[0]), OtherTransition);
    const Time size02 = edge(scenes[0], PK::RightTransition).dur;
    // 0.33 x 5000 = 1650 ms does not limit this edge, so it has the item's full 800 ms.
    EXPECT_EQ(size02, ms(800));
    // The third scene moves left by the deleted 4 s, with the overlaps before and after accounted.
    EXPECT_EQ(pos(scenes[2]), thirdBefore - ms(4000) + size01 + size12 - size02);
    EXPECT_EQ(layoutFault(videoTrack), "");
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_EQ(doc->undoStack()->text(steps), QStringLiteral("Удаление сцены"));
}

TEST_F(TimelineScenesTest, DeletingAnAudioClipLeavesNoDoubleOrTrailingSilence)
{
    const QString audio = doc->mainAudioTrack(true);
    auto put = [&](const QString &item, qint64 startMs, qint64 lengthMs) {
        return doc->createClip(Enums::AudioClip, audio, item, ms(startMs), ms(lengthMs));
    };
    // silence 1 s, sound, silence 2 s, sound
    const QString firstGap = put(silence.uuid, 0, 1000);
    const QString firstSound = put(sound.uuid, 1000, 20000);
    put(silence.uuid, 21000, 2000);
    const QString lastSound = put(sound.uuid, 23000, 20000);

    // With the sound gone, the silences of 1 s and 2 s become neighbours. The first clip is kept
    // and grows to 3 s, and the last sound moves from 23000 to 3000 ms.
    editor.deleteScene(firstSound);
    QStringList order = doc->clipsOfTrackByPos(audio);
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order[0], firstGap);
    EXPECT_EQ(clip(firstGap)->clipDuration(), ms(3000)) << "the two silences became one";
    EXPECT_EQ(pos(lastSound), ms(3000));

    // Now only the merged silence would remain, with no sound after it, so it goes too and the
    // track ends up empty.
    editor.deleteScene(lastSound);
    EXPECT_TRUE(doc->clipsOfTrackByPos(audio).isEmpty()) << "no silence is left at the end";
}

TEST_F(TimelineScenesTest, MovingTheFirstSceneLastClosesItsPlaceAndEndsWhereTheTrackEnded)
{
    const QStringList scenes = addScenes({2000, 3000, 4000});

    // The target index counts places in the track without the moved scene, so 2 means after both
    // remaining scenes.
    editor.moveScene(scenes[0], 0, 2);

    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{scenes[1], scenes[2], scenes[0]}));
    EXPECT_EQ(pos(scenes[1]), ms(0));
    EXPECT_EQ(pos(scenes[2]), ms(3000));
    EXPECT_EQ(pos(scenes[0]), ms(9000 - 2000));
    EXPECT_EQ(doc->undoStack()->text(doc->undoStack()->count() - 1), QStringLiteral("Перемещение сцены"));

    const int steps = doc->undoStack()->count();
    // Equal indexes or a negative one on either side must do nothing, not even push an empty undo
    // step.
    for (const auto &indexes : {std::make_pair(1, 1), std::make_pair(-1, 1), std::make_pair(1, -1)}) {
        editor.moveScene(scenes[0], indexes.first, indexes.second);
        EXPECT_EQ(doc->undoStack()->count(), steps) << indexes.first << " -> " << indexes.second;
    }
}

TEST_F(TimelineScenesTest, AMoveCarriesTheThreeTransitionKindsToTheirNewEdges)
{
    // 0 -Plain- 1 -Long- 2 -Other- 3; scene 1 moves to index 2 of the track without it: 0 2 1 3.
    const QStringList scenes = addScenes({9000, 9000, 9000, 9000});
    editor.setTransition(scenes[0], PlainTransition);
    editor.setTransition(scenes[1], LongTransition);
    editor.setTransition(scenes[2], OtherTransition);

    editor.moveScene(scenes[1], 1, 2);

    ASSERT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{scenes[0], scenes[2], scenes[1], scenes[3]}));
    EXPECT_EQ(kindAfter(scenes[0]), PlainTransition) << "the old neighbours keep the kind before the scene";
    EXPECT_EQ(kindAfter(scenes[2]), OtherTransition) << "the scene before the place gets the kind before it";
    EXPECT_EQ(kindAfter(scenes[1]), LongTransition) << "the moved scene keeps the kind after it";
    EXPECT_EQ(layoutFault(videoTrack), "");

    // And back to the left: 0 1 2 3 again, each edge still joined.
    editor.moveScene(scenes[1], 2, 1);
    ASSERT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{scenes[0], scenes[1], scenes[2], scenes[3]}));
    EXPECT_EQ(layoutFault(videoTrack), "");
    // Three edges for four scenes: the last one has no transition after it. This checks that some
    // transition is there, not which kind.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(kindAfter(scenes[i]).isEmpty()) << "edge " << i;
}

TEST_F(TimelineScenesTest, ADuplicateFollowsItsSceneWithCopiesOfItsClips)
{
    const QStringList scenes = addScenes({5000, 7000});
    const QStringList attached = attachAll(scenes[0]);
    doc->setClipProperty(scenes[0], PK::Brightness, 0.25, Enums::DontMerge);
    editor.setTransition(scenes[0], OtherTransition);
    const int steps = doc->undoStack()->count();

    editor.duplicateScene(scenes[0]);

    const QStringList order = doc->clipsOfTrackByPos(videoTrack);
    ASSERT_EQ(order.size(), 3);
    const DocClipPtr copy = clip(order[1]);
    EXPECT_EQ(order[0], scenes[0]);
    EXPECT_EQ(order[2], scenes[1]);
    EXPECT_EQ(copy->libUuid(), photo.uuid);
    EXPECT_EQ(copy->clipDuration(), ms(5000));
    EXPECT_EQ(copy->property(PK::Brightness).toDouble(), 0.25);
    // Same order as the list attachAll returns, so keys[i] and attached[i] belong together.
    const QLatin1String keys[] = {PK::VideoEffects, PK::MotionEffects, PK::TextEffects, PK::LinkedClips};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(keys[i].data());
        const QStringList copies = copy->property(keys[i]).toStringList();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_NE(copies[0], attached[i]) << "a copy of its own";
        // With an 800 ms overlap the copy starts at 5000 - 800 = 4200 ms, so the copy of the
        // linked clip, 500 ms into its scene, has to start at 4700 ms on the original's track.
        EXPECT_EQ(doc->trackOfClip(copies[0]), doc->trackOfClip(attached[i]));
        // Shifted by where the copy starts against the scene (its transitions taken into account).
        EXPECT_EQ(pos(copies[0]) - copy->clipPos(), pos(attached[i]) - pos(scenes[0]));
    }
    // The scene's kind is used twice: between the scene and its copy, and between the copy and the
    // next scene.
    EXPECT_EQ(kindAfter(scenes[0]), OtherTransition);
    EXPECT_EQ(kindAfter(order[1]), OtherTransition);
    EXPECT_EQ(layoutFault(videoTrack), "");
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
}

TEST_F(TimelineScenesTest, ADuplicateThatCannotBeMadeLeavesTheTrackAsItWas)
{
    const QStringList scenes = addScenes({5000, 7000, 3000});
    editor.setTransition(scenes[0], OtherTransition);
    const Time secondBefore = pos(scenes[1]);
    const Time thirdBefore = pos(scenes[2]);
    // A scene whose library item is gone can be kept but not copied.
    doc->libraryModel()->removeItem(photo.uuid);
    const int steps = doc->undoStack()->count();

    editor.duplicateScene(scenes[0]);

    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), scenes);
    EXPECT_EQ(pos(scenes[1]), secondBefore);
    EXPECT_EQ(pos(scenes[2]), thirdBefore);
    EXPECT_EQ(kindAfter(scenes[0]), OtherTransition) << "the transition taken off comes back";
    EXPECT_EQ(layoutFault(videoTrack), "");
    // Either no step or one step with no net effect is accepted; what counts is that the track is
    // unchanged.
    EXPECT_LE(doc->undoStack()->count(), steps + 1);
    // The macro must be closed on the failing path too, since commands pushed while one is open
    // would become part of it.
    EXPECT_EQ(editor.macroDepth(), 0);
}

TEST_F(TimelineScenesTest, DraggingAnAudioGapIsOneStepThatMakesAndTakesTheSilence)
{
    const QString audio = doc->mainAudioTrack(true);
    const QString first = doc->createClip(Enums::AudioClip, audio, sound.uuid, ms(0), ms(20000));
    const QString second = doc->createClip(Enums::AudioClip, audio, sound.uuid, ms(20000), ms(20000));
    const int steps = doc->undoStack()->count();

    // The first call opens a macro that stays open across further calls until endMoveMacro, so a
    // whole drag becomes one undo step.
    editor.setAudioGap(second, ms(1000));
    EXPECT_TRUE(editor.isMoveMacroOpen());
    // The gap is an absolute length, not an increment: after 1000 and then 2000 the silence lasts
    // 2000 ms, and the second sound starts at 20000 + 2000 = 22000 ms.
    editor.setAudioGap(second, ms(2000));
    QStringList order = doc->clipsOfTrackByPos(audio);
    ASSERT_EQ(order.size(), 3);
    EXPECT_TRUE(queries.isSilenceClip(order[1]));
    EXPECT_EQ(clip(order[1])->clipDuration(), ms(2000)) << "one silence clip, resized";
    EXPECT_EQ(pos(second), ms(22000));
    // A gap of zero removes the silence clip rather than leaving one of no length.
    editor.setAudioGap(second, ms(0));
    editor.endMoveMacro();

    EXPECT_EQ(doc->clipsOfTrackByPos(audio), (QStringList{first, second}));
    EXPECT_EQ(pos(second), ms(20000));
    // The drag still counts as one step although it ended where it began.
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_EQ(doc->undoStack()->text(steps), QStringLiteral("Перемещение сцены"));
    EXPECT_EQ(editor.macroDepth(), 0);

    editor.setAudioGap(second, ms(2000));
    // The macro has to be closed first, as QUndoStack does not undo while one is being composed.
    // The single undo then takes away the silence made by this second drag.
    editor.endMoveMacro();
    doc->undoStack()->undo();
    EXPECT_EQ(doc->clipsOfTrackByPos(audio), (QStringList{first, second}));
}

} // namespace
