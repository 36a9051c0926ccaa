#include "tests/timeline/timelinefixture.h"

#include "document/clippropertycommand.h"
#include "document/clipshiftcommand.h"

#include <QSignalSpy>

#include <functional>

using namespace kvtest;

namespace {

namespace PK = PropertyKeys;

// What one edit leaves on the undo stack: however often it moves the rest of the track (a transition
// taken off, the gap, each transition put back), every move of the edit is in one shift command, and
// undo and redo of the edit give back exactly the clips before and after it.
class TimelineRippleTest : public TimelineFixture
{
protected:
    // Five scenes of 5 s (the middle one a video of 5 s) joined by the plain transition, which is
    // 1000 ms on every edge (0.33 x 5000 ms is longer).
    void SetUp() override
    {
        TimelineFixture::SetUp();
        MediaLibraryItem video;
        video.clipType = Enums::VideoClip;
        video.uuid = QUuid::createUuid().toString();
        video.file = QFileInfo(QStringLiteral("/media/video.mp4"));
        video.properties.insert(PK::Duration, QVariant::fromValue(ms(5000)));
        video.properties.insert(PK::ImageSize, QSize(640, 480));
        doc->libraryModel()->mergeItems({video});
        scenes = addScenes({5000, 5000});
        scenes.append(doc->createClip(Enums::VideoClip, videoTrack, video.uuid, ms(10000), ms(5000)));
        scenes += addScenes({5000, 5000});
        editor.setTransitionForAll(videoTrack, PlainTransition);
        ASSERT_EQ(layoutFault(videoTrack), "");
        ASSERT_EQ(pos(scenes[4]), ms(16000));
    }

    struct Commands
    {
        int shifts = 0;
        int movedClips = 0;
        int positionCommands = 0;
    };

    static void count(const QUndoCommand *command, Commands &commands)
    {
        if (const auto *shift = dynamic_cast<const ClipShiftCommand *>(command)) {
            ++commands.shifts;
            commands.movedClips += shift->moves().size();
        }
        const auto *property = dynamic_cast<const ClipPropertyCommand *>(command);
        if (property && property->key() == PK::ClipPos)
            ++commands.positionCommands;
        for (int i = 0; i < command->childCount(); ++i)
            count(command->child(i), commands);
    }

    QStringList scenes;
};

TEST_F(TimelineRippleTest, OneEditMovesTheRestOfTheTrackInOneShiftCommand)
{
    const struct
    {
        const char *name;
        std::function<void()> edit;
        qint64 lastSceneMs;   // where the last scene starts after the edit, from the layout rules
        bool onePass = false; // every clip is placed once: a follower hears of each move once
    } cases[] = {
        // The copy adds 5 s and one more 1 s overlap.
        {"duplicate", [this] { editor.duplicateScene(scenes[1]); }, 16000 + 5000 - 1000, true},
        // The copy of the scene before the last one.
        {"duplicate before the last", [this] { editor.duplicateScene(scenes[3]); }, 16000 + 5000 - 1000, true},
        // 5 s less and one overlap less.
        {"delete", [this] { editor.deleteScene(scenes[1]); }, 16000 - 5000 + 1000},
        // Same scenes, same transitions: the last scene ends where it was.
        {"move", [this] { editor.moveScene(scenes[3], 3, 1); }, 16000, true},
        {"move right", [this] { editor.moveScene(scenes[0], 0, 2); }, 16000, true},
        // The last scene goes first, without a transition after it: none stood after it.
        {"move to the front", [this] { editor.moveScene(scenes[4], 4, 0); }, 0, true},
        // Two halves of 2.5 s: each edge beside them is 0.33 x 2500 = 825 ms, the cut has none.
        {"split", [this] { editor.splitScene(scenes[2], pos(scenes[2]) + ms(2500)); }, 16000 + 2 * (1000 - 825), true},
        // Halves of 1.5 s and 3.5 s: the edge before them 0.33 x 1500 = 495 ms, the one after stays 1000 ms.
        {"split near the start", [this] { editor.splitScene(scenes[2], pos(scenes[2]) + ms(1500)); },
         16000 + 1000 - 495, true},
        {"duration", [this] { editor.setSceneDuration(scenes[1], ms(8000)); }, 16000 + 3000},
        // Four photos of 2 s and the video: every edge is 0.33 x 2000 = 660 ms.
        {"duration for all", [this] { editor.setDurationForAll(videoTrack, ms(2000)); },
         2000 + 2000 + 5000 + 2000 - 4 * 660},
        {"transition off", [this] { editor.setTransition(scenes[1], SimpleTimelineEditor::NoTransitionUuid); },
         16000 + 1000},
        {"transitions off for all",
         [this] { editor.setTransitionForAll(videoTrack, SimpleTimelineEditor::NoTransitionUuid); }, 20000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const PropertySnapshot before = snapshot();
        QUndoStack *stack = doc->undoStack();
        const int steps = stack->count();
        QSignalSpy changes(doc.get(), &Document::clipPropertyChanged);

        c.edit();

        if (c.onePass) {
            QMap<QString, int> moves;
            for (const QList<QVariant> &change : qAsConst(changes)) {
                if (change.at(1).toString() == PK::ClipPos)
                    ++moves[change.at(0).toString()];
            }
            for (auto it = moves.cbegin(); it != moves.cend(); ++it)
                EXPECT_EQ(it.value(), 1) << "moves of " << it.key().toStdString();
        }

        ASSERT_EQ(stack->count(), steps + 1);
        Commands commands;
        count(stack->command(steps), commands);
        EXPECT_EQ(commands.shifts, 1);
        EXPECT_EQ(commands.positionCommands, 0);
        // At least the last scene and the transition before it moved, once each.
        EXPECT_GE(commands.movedClips, 2);
        EXPECT_EQ(pos(scenes[4]), ms(c.lastSceneMs));
        EXPECT_EQ(layoutFault(videoTrack), "");
        const PropertySnapshot after = snapshot();

        stack->undo();
        EXPECT_EQ(snapshotDifference(snapshot(), before), "");
        stack->redo();
        EXPECT_EQ(snapshotDifference(snapshot(), after), "");
        EXPECT_EQ(layoutFault(videoTrack), "");
    }
}

} // namespace
