// Finding transitions along their track gives what the document's look-up gives, whatever order the
// uuids are asked in: forwards and backwards as a pass walks, skipping, from another track, gone or
// unknown.

#include "tests/timeline/timelinefixture.h"

#include "timeline/clipsalongtrack.h"

#include <QUuid>

using namespace kvtest;

namespace {

namespace PK = PropertyKeys;

class ClipsAlongTrackTest : public TimelineFixture
{
protected:
    // Eight scenes of 3 s joined by the plain transition: seven transitions above them, and the
    // scenes' own uuids on another track.
    void SetUp() override
    {
        TimelineFixture::SetUp();
        scenes = addScenes({3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000});
        editor.setTransitionForAll(videoTrack, PlainTransition);
        ASSERT_EQ(layoutFault(videoTrack), "");
        for (int i = 0; i + 1 < scenes.size(); ++i)
            transitions.append(clip(scenes[i])->property(PK::RightTransition).value<TransitionInfo>().libUuid);
        ASSERT_EQ(transitions.size(), 7);
    }

    QStringList scenes;
    QStringList transitions;
};

TEST_F(ClipsAlongTrackTest, EveryOrderOfAskingGivesTheDocumentsClips)
{
    const QString unknown = QUuid::createUuid().toString();
    const struct
    {
        const char *name;
        QStringList asked;
    } cases[] = {
        {"forwards", transitions},
        {"backwards",
         {transitions[6], transitions[5], transitions[4], transitions[3], transitions[2], transitions[1],
          transitions[0]}},
        {"every other one, then back",
         {transitions[0], transitions[2], transitions[4], transitions[6], transitions[3], transitions[1]}},
        {"far apart", {transitions[6], transitions[0], transitions[5], transitions[1]}},
        {"tracks in turn", {transitions[0], scenes[1], transitions[1], scenes[2], transitions[2], scenes[7]}},
        {"the same one twice", {transitions[3], transitions[3], transitions[4]}},
        {"unknown and empty between", {transitions[1], unknown, transitions[2], QString(), transitions[3]}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClipsAlongTrack along(doc.get());
        for (const QString &uuid : c.asked) {
            const DocClipPtr found = along.find(uuid);
            EXPECT_EQ(found, doc->clip(uuid)) << qPrintable(uuid);
            EXPECT_EQ(found.isNull(), uuid == unknown || uuid.isEmpty()) << qPrintable(uuid);
        }
    }
}

TEST_F(ClipsAlongTrackTest, AClipDeletedBeforeThePassIsNotFound)
{
    const QString gone = transitions[3];
    doc->deleteClip(gone);
    ASSERT_TRUE(doc->clip(gone).isNull());
    ClipsAlongTrack along(doc.get());
    for (const QString &uuid : transitions)
        EXPECT_EQ(along.find(uuid), doc->clip(uuid)) << qPrintable(uuid);
}

} // namespace
