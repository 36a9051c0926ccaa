#include "tests/document/documentfixture.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <algorithm>
#include <tuple>

using namespace kvtest;
namespace PK = PropertyKeys;

namespace {

// Everything a reader of the document sees of its timeline: each clip's values and track, each
// track's order by position, and the durations.
struct TimelineState
{
    QMap<QString, QMap<QString, QVariant>> clips;
    QMap<QString, QStringList> orders;
    Time total;
    Time graphical;

    bool operator==(const TimelineState &other) const
    {
        return clips == other.clips && orders == other.orders && total == other.total && graphical == other.graphical;
    }
};

// A clip as the user sees it, without its uuid: two documents made alike are compared by these.
using Placement = std::tuple<int, qint64, qint64, QString>; // type, position, length, library item

class ClipBatchCommands : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        audioTrack = doc->mainAudioTrack(true);
    }

    TimelineState state() const
    {
        TimelineState all;
        for (const DocClipPtr &each : doc->clips()) {
            QMap<QString, QVariant> values;
            const auto hash = each->properties();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                values.insert(it.key(), it.value());
            values.insert(QStringLiteral("#track"), doc->trackOfClip(each->uuid()));
            all.clips.insert(each->uuid(), values);
        }
        for (const QString &track : doc->trackUuids()) {
            all.orders.insert(track, doc->clipsOfTrackByPos(track));
            QStringList members = doc->clipsOfTrack(track);
            std::sort(members.begin(), members.end());
            QStringList ordered = all.orders.value(track);
            std::sort(ordered.begin(), ordered.end());
            EXPECT_EQ(members, ordered) << "the track's clips and its order agree";
        }
        all.total = doc->totalDuration();
        all.graphical = doc->graphicalDuration();
        return all;
    }

    static QVector<Placement> layout(Document &document, const QString &track)
    {
        QVector<Placement> placed;
        for (const QString &uuid : document.clipsOfTrackByPos(track)) {
            const DocClipPtr clip = document.clip(uuid);
            placed.append({int(clip->type()), clip->clipPos().ticks(), clip->clipDuration().ticks(), clip->libUuid()});
        }
        return placed;
    }

    // Photos between and after the videos already on the track, a sound, and one clip of an item the
    // library does not have.
    Document::NewClips batch(const MediaLibraryItem &unknown) const
    {
        Document::NewClips clips;
        clips.append({Enums::PhotoClip, videoTrack, photo.uuid, secs(10), secs(3), {}});
        clips.append({Enums::PhotoClip, videoTrack, photo.uuid, secs(40), secs(4), {}});
        clips.append({Enums::PhotoClip, videoTrack, unknown.uuid, secs(50), secs(4), {}});
        clips.append({Enums::AudioClip, audioTrack, audio.uuid, secs(5), Time(), {}});
        clips.append({Enums::PhotoClip, videoTrack, photo.uuid, secs(25), secs(2), {{QString(PK::Brightness), 30}}});
        return clips;
    }

    QString audioTrack;
};

} // namespace

// A batch of clips made in one step and deleted in another (one of them deleted already) leaves the
// document as making and deleting them one by one does, and undo and redo of each step bring back
// exactly what a reader saw before and after it.
TEST_F(ClipBatchCommands, UndoAndRedoOfABatchGiveTheStatesBeforeAndAfterIt)
{
    const QString first = addVideo(Time());
    const QString second = addVideo(secs(30));
    doc->clipsOfTrackByPos(videoTrack); // an order kept for the track, which the batch keeps in step
    const MediaLibraryItem unknown = mediaItem(Enums::PhotoClip, Time(), QSize(1, 1), QStringLiteral("/none.jpg"));
    const TimelineState empty = state();
    const int steps = doc->undoStack()->count();

    const QStringList made = doc->createClips(batch(unknown));
    EXPECT_EQ(doc->undoStack()->count(), steps + 1) << "one step";
    ASSERT_EQ(made.size(), 5);
    EXPECT_TRUE(made.at(2).isEmpty()) << "no clip of an unknown item";
    const TimelineState created = state();
    // Written from the requests: the videos are 10 s, the sound 20 s from 5 s.
    EXPECT_EQ(created.orders.value(videoTrack), (QStringList{first, made.at(0), made.at(4), second, made.at(1)}));
    EXPECT_EQ(created.orders.value(audioTrack), QStringList{made.at(3)});
    EXPECT_EQ(doc->clip(made.at(4))->property(PK::Brightness), QVariant(30));
    EXPECT_EQ(doc->totalDuration(), secs(44));

    // The same edits one by one in a document alike.
    Document alike(DocType::Pro, 16.0 / 9.0);
    alike.libraryModel()->mergeItems({video, photo, audio});
    const QString alikeVideo = alike.mainVideoTrack(false);
    const QString alikeAudio = alike.mainAudioTrack(true);
    alike.createClip(Enums::VideoClip, alikeVideo, video.uuid, Time(), Time());
    alike.createClip(Enums::VideoClip, alikeVideo, video.uuid, secs(30), Time());
    for (const Document::NewClip &clip : batch(unknown)) {
        const QString track = clip.type == Enums::AudioClip ? alikeAudio : alikeVideo;
        Document::PropertyHash properties;
        for (const auto &property : clip.properties)
            properties.insert(property.first, property.second);
        alike.createClip(clip.type, track, clip.libUuid, clip.position, clip.duration, properties);
    }
    EXPECT_EQ(layout(*doc, videoTrack), layout(alike, alikeVideo));
    EXPECT_EQ(layout(*doc, audioTrack), layout(alike, alikeAudio));

    const DocClipPtr photoAt25 = doc->clip(made.at(4));
    doc->undoStack()->undo();
    EXPECT_TRUE(state() == empty);
    EXPECT_FALSE(doc->clip(made.at(0)));
    doc->undoStack()->redo();
    EXPECT_TRUE(state() == created);
    EXPECT_EQ(doc->clip(made.at(4)), photoAt25) << "the same object back";

    // Deleted: a photo, the sound, a clip gone before the step, a video, and no clip at all.
    const DocClipPtr gone = doc->clip(made.at(1));
    doc->deleteClip(made.at(1));
    const TimelineState beforeDeleting = state();
    doc->deleteClips({doc->clip(made.at(0)), doc->clip(made.at(3)), gone, doc->clip(second), DocClipPtr()});
    const TimelineState deleted = state();
    EXPECT_EQ(deleted.orders.value(videoTrack), (QStringList{first, made.at(4)}));
    EXPECT_TRUE(deleted.orders.value(audioTrack).isEmpty());
    EXPECT_EQ(doc->totalDuration(), secs(27));

    doc->undoStack()->undo();
    EXPECT_TRUE(state() == beforeDeleting);
    EXPECT_FALSE(doc->clip(made.at(1))) << "a clip gone before the step stays gone";
    doc->undoStack()->redo();
    EXPECT_TRUE(state() == deleted);
    // Back to the start, step by step.
    doc->undoStack()->undo();
    doc->undoStack()->undo();
    EXPECT_EQ(doc->clip(made.at(1)), gone);
    doc->undoStack()->undo();
    EXPECT_TRUE(state() == empty);
}

// A view that places each announced clip by the track's order (as the storyboard's tiles are placed)
// ends with the document's order, whether a batch is made, undone or redone; each clip is announced
// once, on its track, in the order given (undo from the last back).
TEST_F(ClipBatchCommands, ListenersAreToldOfEveryClipOnce)
{
    addVideo(Time());
    addVideo(secs(30));
    QStringList tiles = doc->clipsOfTrackByPos(videoTrack);
    QStringList told;
    QObject::connect(doc.get(), &Document::clipAdded, [&](const QString &clip, const QString &track) {
        told.append(QStringLiteral("+") + clip + (track == videoTrack ? QString() : "@" + track));
        if (track == videoTrack)
            tiles.insert(std::min<int>(tiles.size(), doc->clipsOfTrackByPos(track).indexOf(clip)), clip);
    });
    QObject::connect(doc.get(), &Document::clipDeleted, [&](const QString &clip, const QString &track) {
        told.append(QStringLiteral("-") + clip + (track == videoTrack ? QString() : "@" + track));
        tiles.removeOne(clip);
    });

    const MediaLibraryItem unknown = mediaItem(Enums::PhotoClip, Time(), QSize(1, 1), QStringLiteral("/none.jpg"));
    Document::NewClips asked = batch(unknown);
    // Given in their order on the track, as the editor gives them.
    std::sort(asked.begin(), asked.end(),
              [](const Document::NewClip &a, const Document::NewClip &b) { return a.position < b.position; });
    const QStringList made = doc->createClips(asked);
    ASSERT_EQ(made.size(), 5);
    QStringList expected;
    for (int index = 0; index < made.size(); ++index) {
        if (!made.at(index).isEmpty())
            expected.append("+" + made.at(index) +
                            (asked.at(index).type == Enums::AudioClip ? "@" + audioTrack : QString()));
    }
    EXPECT_EQ(told, expected);
    EXPECT_EQ(tiles, doc->clipsOfTrackByPos(videoTrack));

    told.clear();
    doc->undoStack()->undo();
    QStringList undone;
    for (auto it = expected.crbegin(); it != expected.crend(); ++it)
        undone.append("-" + it->mid(1));
    EXPECT_EQ(told, undone);
    EXPECT_EQ(tiles, doc->clipsOfTrackByPos(videoTrack));

    told.clear();
    doc->undoStack()->redo();
    EXPECT_EQ(told, expected);
    EXPECT_EQ(tiles, doc->clipsOfTrackByPos(videoTrack));
}

// Batches that would change nothing push no step.
TEST_F(ClipBatchCommands, ABatchThatChangesNothingIsNoStep)
{
    const QString clip = addVideo(Time());
    const DocClipPtr held = doc->clip(clip);
    doc->deleteClip(clip);
    const int steps = doc->undoStack()->count();
    const MediaLibraryItem unknown = mediaItem(Enums::PhotoClip, Time(), QSize(1, 1), QStringLiteral("/none.jpg"));

    EXPECT_EQ(doc->createClips({{Enums::PhotoClip, videoTrack, unknown.uuid, secs(1), secs(1), {}}}), QStringList());
    doc->deleteClips({held, DocClipPtr()});
    doc->deleteClips({});
    EXPECT_EQ(doc->undoStack()->count(), steps);
}

// The commands hold the clips they take off: an undone creation's clips and a standing deletion's go
// with the command, and a clip deleted by one batch, brought back and deleted by another stays
// with the one that stands.
TEST_F(ClipBatchCommands, ClipsTakenOffGoWithTheirCommand)
{
    const QStringList made = doc->createClips({{Enums::PhotoClip, videoTrack, photo.uuid, Time(), secs(2), {}},
                                               {Enums::PhotoClip, videoTrack, photo.uuid, secs(2), secs(2), {}}});
    ASSERT_EQ(made.size(), 2);
    QWeakPointer<DocClip> first = doc->clip(made.at(0)).toWeakRef();
    QWeakPointer<DocClip> second = doc->clip(made.at(1)).toWeakRef();

    doc->deleteClips({doc->clip(made.at(1))});
    doc->undoStack()->undo();
    doc->deleteClips({doc->clip(made.at(1))}); // drops the undone deletion
    doc->undoStack()->undo();
    ASSERT_EQ(doc->clip(made.at(1)), second.toStrongRef()) << "brought back by the deletion that stands";
    doc->undoStack()->redo();
    EXPECT_FALSE(second.isNull()) << "kept for the deletion's undo";

    doc->undoStack()->undo(); // the deletion
    doc->undoStack()->undo(); // the creation
    EXPECT_FALSE(first.isNull()) << "kept for redo";
    doc->setAspectRatio(1.0); // a new push drops both undone commands
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(doc->clipsOfTrackByPos(videoTrack).isEmpty());
}
