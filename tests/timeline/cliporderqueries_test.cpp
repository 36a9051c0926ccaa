/*
 * Checks the questions asked about clips by their place on a track: the clip at an index, the
 * insert position, the neighbours, the track's end, the clip behind a right transition and the
 * kind of a clip. Each test fills the fixture's document first, then compares the answers of the
 * fixture's queries object with a table or with the uuids it got back. The last test takes the
 * document away and expects empty answers.
 */
#include "tests/timeline/timelinefixture.h"

using namespace kvtest;

namespace {

class ClipOrderQueriesTest : public TimelineFixture
{
};

TEST_F(ClipOrderQueriesTest, ClipAtAnswersOnlyForIndexesInsideTheTrack)
{
    const QStringList scenes = addScenes({3000, 2000, 1000});
    const struct
    {
        int index;
        QString expected;
    } cases[] = {{-1, QString()}, {0, scenes[0]}, {1, scenes[1]}, {2, scenes[2]}, {3, QString()}, {99, QString()}};
    for (const auto &c : cases) {
        const DocClipPtr found = queries.clipAt(videoTrack, c.index);
        // A null clip becomes an empty string, so one column can express both a hit and a miss.
        // With three scenes index 2 is the last hit; -1 and 3 are the nearest misses.
        EXPECT_EQ(found ? found->uuid() : QString(), c.expected) << "index " << c.index;
    }
}

TEST_F(ClipOrderQueriesTest, InsertPositionFollowsTheTrackOrder)
{
    const QString empty = doc->mainAudioTrack(true);
    for (int index : {-1, 0, 1, 5})
        EXPECT_EQ(queries.insertPosition(empty, index), ms(0)) << "empty track, index " << index;

    // Added out of order: the answers follow the positions, not the order of creation.
    const QString second = doc->createClip(Enums::PhotoClip, videoTrack, photo.uuid, ms(4000), ms(2500));
    // This clip covers 0 to 4000 and so stands before the one made first, which covers 4000 to
    // 6500. Index 0 gives 0 and index 1 gives 4000; -1, 2 and 7 give the track's end, 6500.
    doc->createClip(Enums::PhotoClip, videoTrack, photo.uuid, ms(0), ms(4000));
    const struct
    {
        int index;
        Time expected;
    } cases[] = {{-1, ms(6500)}, {0, ms(0)}, {1, ms(4000)}, {2, ms(6500)}, {7, ms(6500)}};
    for (const auto &c : cases)
        EXPECT_EQ(queries.insertPosition(videoTrack, c.index), c.expected) << "index " << c.index;
    EXPECT_EQ(queries.trackEnd(videoTrack), ms(6500));
    EXPECT_EQ(queries.trackEnd(empty), ms(0));
    EXPECT_EQ(queries.nextClip(clip(second)), DocClipPtr());
}

TEST_F(ClipOrderQueriesTest, NeighboursStopAtTheEndsOfTheTrack)
{
    const QStringList scenes = addScenes({1000, 1000, 1000});
    EXPECT_EQ(queries.previousClip(clip(scenes[0])), DocClipPtr());
    EXPECT_EQ(queries.nextClip(clip(scenes[2])), DocClipPtr());
    EXPECT_EQ(queries.previousClip(clip(scenes[2]))->uuid(), scenes[1]);
    EXPECT_EQ(queries.nextClip(clip(scenes[0]))->uuid(), scenes[1]);
    // The second argument counts steps along the track: two from the first of three scenes reach
    // the last, three run past it and give null.
    EXPECT_EQ(queries.neighbourClip(scenes[0], 2)->uuid(), scenes[2]);
    EXPECT_EQ(queries.neighbourClip(scenes[0], 3), DocClipPtr());
    EXPECT_EQ(queries.previousClip(DocClipPtr()), DocClipPtr());
    // An unknown uuid gives null even for 0 steps.
    EXPECT_EQ(queries.neighbourClip(QStringLiteral("{not-a-clip}"), 0), DocClipPtr());
}

TEST_F(ClipOrderQueriesTest, RightTransitionClipNeedsASizeAndASibling)
{
    const QStringList scenes = addScenes({3000, 3000});
    // Any existing clip will do as the named transition clip: the query only follows the uuid.
    const QString named = scenes[1];
    const struct
    {
        const char *name;
        TransitionInfo info;
        bool found;
    } cases[] = {
        {"complete", {ms(500), scenes[1], named}, true},
        {"no sibling", {ms(500), QString(), named}, false},
        {"no size", {ms(0), scenes[1], named}, false},
        {"negative size", {ms(-500), scenes[1], named}, false},
        {"unknown clip", {ms(500), scenes[1], QStringLiteral("{gone}")}, false},
    };
    for (const auto &c : cases) {
        doc->setClipProperty(scenes[0], PropertyKeys::RightTransition, QVariant::fromValue(c.info), Enums::DontMerge);
        EXPECT_EQ(!queries.rightTransitionClip(clip(scenes[0])).isNull(), c.found) << c.name;
        // The stored value comes back unchanged in every case, also where the look-up above finds
        // no clip.
        EXPECT_EQ(ClipOrderQueries::rightTransitionOf(clip(scenes[0])), c.info) << c.name;
    }
    EXPECT_EQ(ClipOrderQueries::rightTransitionOf(DocClipPtr()), (TransitionInfo{ms(0), {}, {}}));
}

TEST_F(ClipOrderQueriesTest, ClipKindsAreToldApart)
{
    const QString scene = addScenes({1000}).first();
    const QString audioTrack = doc->mainAudioTrack(true);
    const QString gap = doc->createClip(Enums::AudioClip, audioTrack, silence.uuid, ms(0), ms(1000));
    const QString music = doc->createClip(Enums::AudioClip, audioTrack, sound.uuid, ms(1000), Time());
    EXPECT_TRUE(queries.isSilenceClip(gap));
    EXPECT_FALSE(queries.isSilenceClip(music));
    EXPECT_FALSE(queries.isSilenceClip(scene));
    EXPECT_TRUE(ClipOrderQueries::isPhotoOrColorClip(clip(scene)));
    EXPECT_FALSE(ClipOrderQueries::isPhotoOrColorClip(clip(music)));
    const struct
    {
        int type;
        bool photoOrColour;
    } types[] = {{Enums::PhotoClip, true},   {Enums::ColorClip, true},     {Enums::VideoClip, false},
                 {Enums::AudioClip, false},  {Enums::TextClip, false},     {Enums::TransitionClip, false},
                 {Enums::EffectClip, false}, {Enums::UndefinedClip, false}};
    for (const auto &t : types)
        EXPECT_EQ(ClipOrderQueries::isPhotoOrColorClip(t.type), t.photoOrColour) << t.type;
}

TEST_F(ClipOrderQueriesTest, EveryAnswerIsEmptyWithoutADocument)
{
    const QStringList scenes = addScenes({1000, 1000});
    // Fetched before the document goes, so that nextClip below is asked about a clip that was on
    // the track.
    const DocClipPtr first = clip(scenes[0]);
    for (bool destroyed : {false, true}) {
        if (destroyed) {
            // The queries get the document back first, so that they hold it at the moment it is
            // destroyed; document() must then be null and not a dangling pointer. This round has
            // to be the second one, because doc is empty after it.
            queries.setDocument(doc.get());
            doc.reset();
        } else {
            queries.setDocument(nullptr);
        }
        EXPECT_EQ(queries.document(), nullptr);
        EXPECT_EQ(queries.clipAt(videoTrack, 0), DocClipPtr());
        EXPECT_EQ(queries.nextClip(first), DocClipPtr());
        EXPECT_EQ(queries.insertPosition(videoTrack, 1), ms(0));
        EXPECT_EQ(queries.trackEnd(videoTrack), ms(0));
        EXPECT_FALSE(queries.isSilenceClip(scenes[0]));
    }
}

} // namespace
