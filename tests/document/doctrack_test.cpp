/*
 * Pins down how a document keeps its tracks in a stack ordered by index, and which defaults a
 * single track starts with. Tracks are added, moved, deleted or looked up by uuid, and the
 * resulting indices, return values and emitted signals are compared. The lookups for main tracks
 * and for tracks above another one may create what they fail to find, so several tests call them
 * twice or count tracks to tell finding from creating. Each test builds its own objects, so none
 * depends on another having run.
 */
#include "document/doctrack.h"
#include "document/document.h"
#include "foundation/propertykeys.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace PK = PropertyKeys;

namespace {

// Pads n with zeros to the 12 digits of the last uuid group, so uuidOf(7) ends in 000000000007 and
// the result stays well-formed.
QString uuidOf(int n)
{
    return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// Track uuid by index, for comparing whole stacks.
QMap<int, QString> stack(const Document &doc)
{
    // Keyed by index, so the comparison does not depend on the order of trackUuids(). Two tracks
    // sharing an index would collapse into one entry and show up as a missing track.
    QMap<int, QString> result;
    for (const QString &uuid : doc.trackUuids())
        result.insert(doc.trackIndex(uuid), uuid);
    return result;
}

} // namespace

TEST(DocTrack, StartsUnmutedWithItsOwnUuid)
{
    const DocTrack video(Enums::VideoTrack, QString());
    EXPECT_FALSE(QUuid(video.uuid()).isNull());
    // QUuid also parses text without braces, so the braced form needs its own check.
    EXPECT_TRUE(video.uuid().startsWith(QLatin1Char('{')));
    EXPECT_EQ(video.type(), Enums::VideoTrack);
    // The whole hash is compared, so an extra default would fail too. Video carries SubtrackMuted,
    // while the audio track below starts with Muted alone.
    EXPECT_EQ(video.properties(), (DocTrack::PropertyHash{{PK::Muted, false}, {PK::SubtrackMuted, false}}));

    DocTrack audio(Enums::AudioTrack, uuidOf(7));
    EXPECT_EQ(audio.uuid(), uuidOf(7));
    EXPECT_EQ(audio.properties(), (DocTrack::PropertyHash{{PK::Muted, false}}));
    EXPECT_FALSE(audio.property(PK::IsVoiceover).isValid());
    audio.setProperty(PK::IsVoiceover, true);
    EXPECT_EQ(audio.property(PK::IsVoiceover), QVariant(true));
    // setProperties replaces the whole set instead of merging: Muted and the IsVoiceover set just
    // before are both gone.
    audio.setProperties({{PK::IsPiP, true}});
    EXPECT_EQ(audio.properties(), (DocTrack::PropertyHash{{PK::IsPiP, true}}));
    EXPECT_NE(DocTrack(Enums::TextTrack, QString()).uuid(), DocTrack(Enums::TextTrack, QString()).uuid());
}

TEST(DocumentTracks, PuttingATrackOnAnOccupiedIndexShiftsTheRunAbove)
{
    Document doc;
    doc.addTrack(Enums::VideoTrack, uuidOf(2), 2);
    doc.addTrack(Enums::AudioTrack, uuidOf(3), 3);
    doc.addTrack(Enums::TextTrack, uuidOf(5), 5);
    // The spies are attached after the setup, so the three tracks above do not count.
    QSignalSpy moved(&doc, &Document::trackIndexChanged);
    QSignalSpy added(&doc, &Document::trackAdded);

    doc.addTrack(Enums::EffectTrack, uuidOf(9), 2);
    // The new track takes 2, which pushes 2 to 3 and 3 to 4. The gap at 4 absorbs the shift, so
    // the track at 5 stays put.
    EXPECT_EQ(stack(doc), (QMap<int, QString>{{2, uuidOf(9)}, {3, uuidOf(2)}, {4, uuidOf(3)}, {5, uuidOf(5)}}));
    ASSERT_EQ(moved.count(), 1) << "shifted tracks are not announced";
    // The arguments are uuid, old index and new index; -1 stands for a track that had no index
    // yet.
    EXPECT_EQ(moved.at(0), (QList<QVariant>{uuidOf(9), -1, 2}));
    EXPECT_EQ(added.count(), 1);
    // trackUuids() lists from the lowest index to the highest, not in the order of adding.
    EXPECT_EQ(doc.trackUuids(), (QStringList{uuidOf(9), uuidOf(2), uuidOf(3), uuidOf(5)}));

    // Moving an existing track announces its old index.
    doc.setTrackIndex(uuidOf(5), 0);
    EXPECT_EQ(moved.at(1), (QList<QVariant>{uuidOf(5), 5, 0}));
    EXPECT_EQ(doc.trackIndex(uuidOf(5)), 0);
}

TEST(DocumentTracks, AddingWithoutIndexGoesOnTop)
{
    Document doc;
    EXPECT_EQ(doc.addTrack(Enums::AudioTrack, uuidOf(1)), uuidOf(1));
    EXPECT_EQ(doc.trackIndex(uuidOf(1)), 0) << "an empty document starts at 0";
    doc.addTrack(Enums::VideoTrack, uuidOf(2), 4);
    doc.addTrack(Enums::TextTrack, uuidOf(3));
    // The top is the highest index plus one, 4 + 1 = 5, not the number of tracks, which is 2 here.
    EXPECT_EQ(doc.trackIndex(uuidOf(3)), 5);
    // A known uuid is returned unchanged and nothing moves.
    QSignalSpy added(&doc, &Document::trackAdded);
    EXPECT_EQ(doc.addTrack(Enums::TextTrack, uuidOf(1), 7), uuidOf(1));
    EXPECT_EQ(doc.trackIndex(uuidOf(1)), 0);
    EXPECT_EQ(added.count(), 0);
    // A new track without a uuid gets one.
    const QString fresh = doc.addTrack(Enums::EffectTrack, QString());
    EXPECT_FALSE(QUuid(fresh).isNull());
    EXPECT_EQ(doc.trackType(fresh), Enums::EffectTrack);
}

TEST(DocumentTracks, DeletedTrackComesBackAtItsFormerIndex)
{
    Document doc(DocType::Pro, 16.0 / 9.0);
    const QString video = doc.mainVideoTrack(false);
    const QString text = doc.addTrack(Enums::TextTrack, QString(), 3);
    QSignalSpy deleted(&doc, &Document::trackDeleted);

    doc.deleteTrack(video);
    // The refused deletion emits nothing either; the zero count below covers both this call and
    // the unknown uuid.
    EXPECT_EQ(doc.trackIndex(video), 0) << "the only video track stays";
    doc.deleteTrack(uuidOf(99));
    EXPECT_EQ(deleted.count(), 0);

    doc.deleteTrack(text);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(doc.trackIndex(text), -1);
    EXPECT_EQ(doc.trackUuids(), QStringList{video});

    // No index is passed, so a new track would land at 1, just above the video track. The uuid of
    // the deleted track brings back 3 instead.
    EXPECT_EQ(doc.addTrack(Enums::TextTrack, text), text);
    EXPECT_EQ(doc.trackIndex(text), 3);

    // With a second video track the first may go; the main video track follows.
    const QString upper = doc.addTrack(Enums::VideoTrack, QString(), 1);
    // Two video tracks exist now, at 0 and 1, and the lower one counts as main.
    EXPECT_EQ(doc.mainVideoTrack(false), video);
    doc.deleteTrack(video);
    EXPECT_EQ(doc.trackIndex(video), -1);
    EXPECT_EQ(doc.mainVideoTrack(false), upper);
}

TEST(DocumentTracks, MainAudioTrackIsCreatedAtTheBottom)
{
    Document doc(DocType::Pro, 16.0 / 9.0);
    const QString video = doc.mainVideoTrack(false);
    // With false the lookup just reports an empty uuid; the track count confirms that nothing was
    // created.
    EXPECT_EQ(doc.mainAudioTrack(false), QString());
    EXPECT_EQ(doc.trackUuids().size(), 1);

    const QString audio = doc.mainAudioTrack(true);
    EXPECT_EQ(doc.trackType(audio), Enums::AudioTrack);
    EXPECT_EQ(doc.trackIndex(audio), 0);
    // The new audio track takes index 0 and pushes the video track from 0 to 1, yet it remains the
    // main video track.
    EXPECT_EQ(doc.trackIndex(video), 1);
    EXPECT_EQ(doc.mainVideoTrack(false), video);
    EXPECT_EQ(doc.mainAudioTrack(true), audio);
}

TEST(DocumentTracks, MainAudioTrackIsNeverAVoiceover)
{
    Document doc;
    // The voiceover sits below the music track, so a search by type and lowest index alone would
    // pick it.
    doc.addTrackWithProperties(Enums::AudioTrack, 0, {{PK::IsVoiceover, true}});
    const QString music = doc.addTrack(Enums::AudioTrack, QString(), 2);
    EXPECT_EQ(doc.mainAudioTrack(false), music);
    EXPECT_EQ(doc.mainVideoTrack(false), QString());
    const QString video = doc.mainVideoTrack(true);
    EXPECT_EQ(doc.trackIndex(video), 0);
    EXPECT_EQ(doc.trackType(video), Enums::VideoTrack);
}

TEST(DocumentTracks, EffectTrackGoesDirectlyAbove)
{
    Document doc(DocType::Pro, 16.0 / 9.0);
    const QString video = doc.mainVideoTrack(false);
    const QString text = doc.textTrackAbove(video);
    EXPECT_EQ(doc.trackIndex(text), 1);

    const QString effect = doc.effectTrackAbove(video);
    EXPECT_EQ(doc.trackType(effect), Enums::EffectTrack);
    // The track found at 1 is a text track, so a new effect track is inserted there and the text
    // track moves up to 2.
    EXPECT_EQ(doc.trackIndex(effect), 1);
    EXPECT_EQ(doc.trackIndex(text), 2);
    EXPECT_EQ(doc.effectTrackAbove(video), effect);
    // Titles may have effect tracks between them and their track.
    EXPECT_EQ(doc.textTrackAbove(video), text);
    EXPECT_EQ(doc.trackUuids().size(), 3);
}

TEST(DocumentTracks, SubtitleTrackStopsTheTitleScan)
{
    Document doc(DocType::Pro, 16.0 / 9.0);
    const QString video = doc.mainVideoTrack(false);
    const QString subtitles = doc.addTrackWithProperties(Enums::TextTrack, 1, {{PK::IsSubtitle, true}});
    // The subtitle track has the same type as a title track and differs by its property. The scan
    // does not go past it, so a new track is inserted at 1, beneath the subtitles.
    const QString titles = doc.textTrackAbove(video);
    EXPECT_NE(titles, subtitles);
    EXPECT_EQ(doc.trackIndex(titles), 1);
    EXPECT_EQ(doc.trackIndex(subtitles), 2);
}

TEST(DocumentTracks, TransitionsTrackGoesOnTop)
{
    Document doc(DocType::Pro, 16.0 / 9.0);
    const QString video = doc.mainVideoTrack(false);
    doc.addTrack(Enums::TextTrack, QString(), 4);
    const QString transitions = doc.transitionsTrackAbove(video);
    // Unlike effect and text tracks, this one is not placed directly above the video at 1 but over
    // the whole stack: 4 + 1 = 5.
    EXPECT_EQ(doc.trackIndex(transitions), 5);
    doc.addTrack(Enums::AudioTrack, QString(), 9);
    // The search passes the text track at 4 and finds the existing track at 5, although it is no
    // longer on top.
    EXPECT_EQ(doc.transitionsTrackAbove(video), transitions);
    // Nothing above the top track: one is added above it.
    const QString top = doc.transitionsTrackAbove(transitions);
    // Seen from index 5, just the audio track at 9 lies above, so the new track gets 9 + 1 = 10.
    EXPECT_EQ(doc.trackIndex(top), 10);
}

TEST(DocumentTracks, UnknownTrackHasNothingAbove)
{
    Document doc(DocType::Pro, 16.0 / 9.0);
    QSignalSpy added(&doc, &Document::trackAdded);
    // An empty uuid and an unknown one are treated alike: the result is empty and no track is
    // created, so callers have to check for an empty uuid.
    EXPECT_TRUE(doc.effectTrackAbove(QString()).isEmpty());
    EXPECT_TRUE(doc.textTrackAbove(uuidOf(1)).isEmpty());
    EXPECT_TRUE(doc.transitionsTrackAbove(uuidOf(1)).isEmpty());
    EXPECT_EQ(added.count(), 0);
}

TEST(DocumentTracks, AddTrackWithPropertiesAnnouncesIndexThenTrack)
{
    Document doc;
    QStringList order;
    // A lambda connected without a context object runs during the emit, so the list records the
    // true order of the signals. A listener to trackAdded can therefore rely on the index having
    // been announced.
    QObject::connect(&doc, &Document::trackIndexChanged, [&] { order.append(QStringLiteral("index")); });
    QObject::connect(&doc, &Document::trackAdded, [&] { order.append(QStringLiteral("added")); });
    const QString track = doc.addTrackWithProperties(Enums::AudioTrack, 2, {{PK::Muted, true}, {PK::IsPiP, true}});
    EXPECT_EQ(order, (QStringList{"index", "added"}));
    EXPECT_EQ(doc.trackProperty(track, PK::Muted), QVariant(true));
    EXPECT_EQ(doc.trackProperty(track, PK::IsPiP), QVariant(true));
    // The requested index is kept even in an empty document, leaving 0 and 1 free.
    EXPECT_EQ(doc.trackIndex(track), 2);
}
