#include "tests/document/documentfixture.h"

#include "document/idocumenthost.h"

#include <QBrush>
#include <QColor>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <iterator>
#include <random>
#include <thread>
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

namespace {

// Everything a clip holds of itself: each value with its type, its media facts and what a pass reads.
struct ClipContent
{
    QMap<QString, QPair<int, QVariant>> values;
    QString libUuid;
    QString filePath;
    Time mediaDuration;
    QSize imageSize;
    int rotation = 0;
    bool fileMissing = false;
    bool animates = false;
    bool hasAudio = false;
    Time length;
    bool hasAttachments = false;

    explicit ClipContent(const DocClip &clip)
        : libUuid(clip.libUuid())
        , filePath(clip.filePath())
        , mediaDuration(clip.mediaDuration())
        , imageSize(clip.imageSize())
        , rotation(clip.rotation())
        , fileMissing(clip.isFileMissing())
        , animates(clip.imageAnimationSupport())
        , hasAudio(clip.hasAudioSubtrack())
        , length(clip.clipDuration())
        , hasAttachments(clip.passView().hasAttachments)
    {
        clip.forEachProperty([this](const QString &key, const QVariant &value) {
            values.insert(key, {value.userType(), value});
        });
    }

    bool operator==(const ClipContent &other) const
    {
        return values == other.values && libUuid == other.libUuid && filePath == other.filePath &&
               mediaDuration == other.mediaDuration && imageSize == other.imageSize && rotation == other.rotation &&
               fileMissing == other.fileMissing && animates == other.animates && hasAudio == other.hasAudio &&
               length == other.length && hasAttachments == other.hasAttachments;
    }
};

// The braced, lower-case form of a random (version 4, DCE variant) uuid.
const QRegularExpression
    RandomUuidText(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}$"));

} // namespace

// A clip made in a batch holds exactly what the same request made alone gives it, for every kind of
// item: the same values of the same types (the defaults, the item's own values, the given ones over
// them), the same media facts and the same length; several items in one batch, each read once for its
// run of clips. The values the requests name are checked against the requests themselves too.
// Thousands of clips on one track, taken off in seeded random batches and one at a time, one batch
// undone and redone: after every step the track lists exactly the clips still on it, and the
// project ends where the latest of them ends (clip i stands at i s for 1 s). The track's list and
// its ends are kept in tables of their own; a clip left out of them or listed twice after others
// beside it leave shows here.
TEST_F(ClipBatchCommands, ATrackListsTheClipsLeftAfterThousandsComeAndGo)
{
    constexpr int Count = 3000;
    Document::NewClips asked;
    for (int i = 0; i < Count; ++i)
        asked.append({Enums::PhotoClip, videoTrack, photo.uuid, secs(i), secs(1), {}});
    const QStringList made = doc->createClips(asked);
    ASSERT_EQ(made.size(), Count);
    std::vector<int> order(Count);
    for (int i = 0; i < Count; ++i)
        order[size_t(i)] = i;
    std::mt19937 random(20261218);
    std::shuffle(order.begin(), order.end(), random);

    std::vector<bool> present(Count, true);
    const auto check = [&](const char *step) {
        QStringList expected;
        int latest = -1;
        for (int i = 0; i < Count; ++i) {
            if (present[size_t(i)]) {
                expected.append(made.at(i));
                latest = i;
            }
        }
        QStringList listed = doc->clipsOfTrack(videoTrack);
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(listed == expected) << step << ": " << listed.size() << " listed, " << expected.size()
                                        << " expected";
        EXPECT_EQ(doc->graphicalDuration(), secs(latest + 1)) << step;
    };
    const auto takeOff = [&](int from, int to) {
        QVector<DocClipPtr> held;
        for (int step = from; step < to; ++step) {
            held.append(doc->clip(made.at(order[size_t(step)])));
            present[size_t(order[size_t(step)])] = false;
        }
        doc->deleteClips(held);
    };
    const auto putBack = [&](int from, int to) {
        for (int step = from; step < to; ++step)
            present[size_t(order[size_t(step)])] = true;
    };
    check("made");
    takeOff(0, 1000);
    check("a batch taken off");
    doc->undoStack()->undo();
    putBack(0, 1000);
    check("the batch undone");
    doc->undoStack()->redo();
    takeOff(0, 1000);
    check("the batch redone");
    for (int step = 1000; step < 1100; ++step) {
        doc->deleteClip(made.at(order[size_t(step)]));
        present[size_t(order[size_t(step)])] = false;
    }
    check("single clips taken off");
    takeOff(1100, Count);
    check("the rest taken off");
}

TEST_F(ClipBatchCommands, ABatchMakesEveryKindOfClipAsASingleCreationDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // GIFs of two frames and of one written by the ffmpeg program, both flagged as animatable by the
    // library: only the first really animates.
    const auto writeGif = [&dir](const QString &name, int frames) {
        const QString path = dir.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=s=32x32:r=10"),
                      QStringLiteral("-frames:v"), QString::number(frames), path});
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
        MediaLibraryItem item = mediaItem(Enums::PhotoClip, Time(), QSize(32, 32), path);
        item.properties.insert(PK::ImageAnimationSupport, true);
        return item;
    };
    const MediaLibraryItem gif = writeGif(QStringLiteral("two.gif"), 2);
    const MediaLibraryItem still = writeGif(QStringLiteral("one.gif"), 1);
    MediaLibraryItem colour = mediaItem(Enums::ColorClip, Time(), QSize(), QString());
    colour.brush = QBrush(QColor(10, 20, 30));
    MediaLibraryItem turned =
        mediaItem(Enums::VideoClip, secs(10), QSize(1920, 1080), QStringLiteral("/media/turned.mp4"));
    turned.properties.insert(PK::Rotation, 90);
    turned.properties.insert(PK::HasAudioSubtrack, true);
    turned.fileMissing = true;
    // Titles, effects and transitions come from the application's libraries, left as they were found.
    MediaLibraryItem title = mediaItem(Enums::TextClip, Time(), QSize(), QString());
    title.properties.insert(PK::TextColor, QColor(Qt::yellow));
    MediaLibraryItem effect = mediaItem(Enums::EffectClip, Time(), QSize(), QString());
    effect.properties.insert(QStringLiteral("Strength"), 3);
    MediaLibraryItem transition = mediaItem(Enums::TransitionClip, Time(), QSize(), QString());
    transition.properties.insert(QStringLiteral("Angle"), 90);
    struct Lent
    {
        QVector<QPair<MediaLibraryModel *, QString>> items;
        ~Lent()
        {
            for (const auto &item : qAsConst(items))
                item.first->removeItem(item.second);
        }
    } lent;
    for (const MediaLibraryItem &item : {title, effect, transition}) {
        MediaLibraryModel *model = IDocumentHost::instance()->modelByClipType(item.clipType);
        ASSERT_NE(model, nullptr) << item.clipType;
        model->mergeItems({item});
        lent.items.append({model, item.uuid});
    }
    doc->libraryModel()->mergeItems({gif, still, colour, turned});
    Document alike(DocType::Pro, 16.0 / 9.0);
    alike.libraryModel()->mergeItems({video, photo, audio, gif, still, colour, turned});

    const QVariantHash drawn{{QStringLiteral("Angle"), 45}};
    enum TrackKind { Scenes, Sounds, Titles, Effects, Transitions };
    const struct
    {
        const char *name;
        Enums::ClipType type;
        TrackKind track;
        QString libUuid;
        Time position;
        Time duration;
        Document::PropertyList given;
        // A transition's path given apart from the list (set before the list's values), as "apply to
        // all" gives it.
        QString path = QString();
    } cases[] = {
        {"photo", Enums::PhotoClip, Scenes, photo.uuid, secs(0), secs(3), {{QString(PK::Brightness), 30}}},
        {"photo again", Enums::PhotoClip, Scenes, photo.uuid, secs(3), secs(2), {}},
        {"animated picture", Enums::PhotoClip, Scenes, gif.uuid, secs(5), secs(2), {}},
        {"still picture flagged animatable", Enums::PhotoClip, Scenes, still.uuid, secs(5), secs(2), {}},
        {"video cut to 4 s, reversed",
         Enums::VideoClip,
         Scenes,
         video.uuid,
         secs(7),
         Time(),
         {{QString(PK::Reverse), true}, {QString(PK::ClipDuration), QVariant::fromValue(secs(4))}}},
        {"video whole", Enums::VideoClip, Scenes, video.uuid, secs(11), Time(), {}},
        {"turned video of a missing file", Enums::VideoClip, Scenes, turned.uuid, secs(21), Time(), {}},
        {"colour", Enums::ColorClip, Scenes, colour.uuid, secs(31), secs(2), {}},
        {"sound", Enums::AudioClip, Sounds, audio.uuid, secs(0), Time(), {{QString(PK::Volume), 50}}},
        {"title",
         Enums::TextClip,
         Titles,
         title.uuid,
         secs(1),
         secs(2),
         {{QString(PK::Html), QStringLiteral("<p>x</p>")}}},
        {"effect", Enums::EffectClip, Effects, effect.uuid, secs(1), secs(2), {}},
        {"transition",
         Enums::TransitionClip,
         Transitions,
         transition.uuid,
         secs(2),
         secs(1),
         {{QString(PK::TransitionPath), QStringLiteral("a_b")}}},
        {"random transition",
         Enums::TransitionClip,
         Transitions,
         transition.uuid,
         secs(4),
         secs(1),
         {{QString(PK::TransitionPath), QStringLiteral("b_c")}, {QString(PK::EffectProperties), drawn}}},
        {"transition, its path apart",
         Enums::TransitionClip,
         Transitions,
         transition.uuid,
         secs(6),
         secs(1),
         {},
         QStringLiteral("c_d")},
        {"random transition, its path apart",
         Enums::TransitionClip,
         Transitions,
         transition.uuid,
         secs(8),
         secs(1),
         {{QString(PK::EffectProperties), drawn}},
         QStringLiteral("d_e")},
        {"a path apart, and one in the list set after it",
         Enums::TransitionClip,
         Transitions,
         transition.uuid,
         secs(10),
         secs(1),
         {{QString(PK::TransitionPath), QStringLiteral("f_g")}},
         QStringLiteral("e_f")},
    };
    const auto trackOf = [](Document &document, TrackKind kind) {
        const QString scenes = document.mainVideoTrack(true);
        switch (kind) {
        case Scenes:
            return scenes;
        case Sounds:
            return document.mainAudioTrack(true);
        case Titles:
            return document.textTrackAbove(scenes);
        case Effects:
            return document.effectTrackAbove(scenes);
        case Transitions:
            break;
        }
        return document.transitionsTrackAbove(scenes);
    };

    Document::NewClips asked;
    QStringList alone;
    for (const auto &c : cases) {
        asked.append({c.type, trackOf(*doc, c.track), c.libUuid, c.position, c.duration, c.given,
                      c.path.isNull() ? QVariant() : QVariant(c.path)});
        Document::PropertyHash properties;
        if (!c.path.isNull())
            properties.insert(PK::TransitionPath, c.path);
        for (const auto &value : c.given)
            properties.insert(value.first, value.second);
        alone.append(alike.createClip(c.type, trackOf(alike, c.track), c.libUuid, c.position, c.duration, properties));
    }
    const QStringList made = doc->createClips(asked);
    ASSERT_EQ(made.size(), int(std::size(cases)));
    for (int index = 0; index < made.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        const DocClipPtr batched = doc->clip(made.at(index));
        const DocClipPtr single = alike.clip(alone.at(index));
        ASSERT_TRUE(batched);
        ASSERT_TRUE(single);
        EXPECT_TRUE(ClipContent(*batched) == ClipContent(*single));
        const auto keysOf = [](const DocClip &clip) {
            return QStringList(ClipContent(clip).values.keys()).join(QLatin1Char(',')).toStdString();
        };
        EXPECT_EQ(keysOf(*batched), keysOf(*single));
        EXPECT_TRUE(RandomUuidText.match(batched->uuid()).hasMatch()) << qPrintable(batched->uuid());
        EXPECT_EQ(batched->clipPos(), cases[index].position);
    }
    // What the requests name, read back.
    const auto clipOf = [&](int index) { return doc->clip(made.at(index)); };
    EXPECT_EQ(clipOf(0)->property(PK::Brightness), QVariant(30));
    EXPECT_EQ(clipOf(0)->clipDuration(), secs(3));
    EXPECT_EQ(clipOf(0)->imageSize(), QSize(640, 480));
    EXPECT_TRUE(clipOf(2)->imageAnimationSupport());
    EXPECT_FALSE(clipOf(3)->imageAnimationSupport());
    EXPECT_FALSE(clipOf(0)->imageAnimationSupport());
    EXPECT_EQ(clipOf(4)->clipDuration(), secs(4));
    EXPECT_EQ(clipOf(4)->rightTrimSize(), secs(6)) << "10 s of media cut to 4 s";
    EXPECT_TRUE(clipOf(4)->isReversed());
    EXPECT_EQ(clipOf(5)->clipDuration(), secs(10));
    EXPECT_EQ(clipOf(6)->rotation(), 90);
    EXPECT_TRUE(clipOf(6)->hasAudioSubtrack());
    EXPECT_TRUE(clipOf(6)->isFileMissing());
    EXPECT_EQ(clipOf(6)->filePath(), QStringLiteral("/media/turned.mp4"));
    EXPECT_EQ(clipOf(7)->property(PK::Brush).value<QBrush>(), QBrush(QColor(10, 20, 30)));
    EXPECT_EQ(clipOf(8)->property(PK::Volume), QVariant(50));
    EXPECT_EQ(clipOf(8)->clipDuration(), secs(20));
    EXPECT_EQ(clipOf(9)->property(PK::TextColor).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(clipOf(9)->property(PK::Html).toString(), QStringLiteral("<p>x</p>"));
    EXPECT_EQ(clipOf(10)->property(PK::EffectProperties).toHash(), effect.properties);
    EXPECT_EQ(clipOf(11)->property(PK::EffectProperties).toHash(), transition.properties);
    EXPECT_EQ(clipOf(11)->property(PK::TransitionPath).toString(), QStringLiteral("a_b"));
    EXPECT_EQ(clipOf(12)->property(PK::EffectProperties).toHash(), drawn);
    EXPECT_EQ(clipOf(12)->clipDuration(), secs(1));
    EXPECT_EQ(clipOf(13)->property(PK::TransitionPath).toString(), QStringLiteral("c_d"));
    EXPECT_EQ(clipOf(13)->property(PK::EffectProperties).toHash(), transition.properties);
    EXPECT_EQ(clipOf(14)->property(PK::TransitionPath).toString(), QStringLiteral("d_e"));
    EXPECT_EQ(clipOf(14)->property(PK::EffectProperties).toHash(), drawn);
    EXPECT_EQ(clipOf(15)->property(PK::TransitionPath).toString(), QStringLiteral("f_g"));
    for (int index = 0; index < 11; ++index)
        EXPECT_FALSE(clipOf(index)->hasProperty(PK::TransitionPath)) << index;
}

// Every clip of a batch gets a uuid of its own in the form Qt writes a random uuid in, whichever
// thread makes it: Qt's own parser reads each back as the same version 4 uuid of the DCE variant.
TEST_F(ClipBatchCommands, EveryNewClipHasAFreshRandomUuid)
{
    Document::NewClips asked;
    for (int i = 0; i < 2000; ++i)
        asked.append({Enums::PhotoClip, videoTrack, photo.uuid, secs(i), secs(1), {}});
    QStringList uuids = doc->createClips(asked);
    ASSERT_EQ(uuids.size(), 2000);
    // Clips made on two other threads at once draw from generators of their own.
    QStringList fromThreads[2];
    const auto makeClips = [](QStringList &out) {
        // An item of the thread's own: a file's details are read into it as they are asked for.
        const MediaLibraryItem item = mediaItem(Enums::PhotoClip, Time(), QSize(8, 8), QStringLiteral("/media/a.jpg"));
        for (int i = 0; i < 1000; ++i)
            out.append(DocClipPtr::create(Enums::PhotoClip, QString(), item, secs(i), secs(1))->uuid());
    };
    std::thread first(makeClips, std::ref(fromThreads[0]));
    std::thread second(makeClips, std::ref(fromThreads[1]));
    first.join();
    second.join();
    uuids += fromThreads[0] + fromThreads[1];
    for (const QString &uuid : qAsConst(uuids)) {
        ASSERT_TRUE(RandomUuidText.match(uuid).hasMatch()) << qPrintable(uuid);
        const QUuid read(uuid);
        ASSERT_EQ(read.toString(), uuid);
        ASSERT_EQ(read.version(), QUuid::Random);
        ASSERT_EQ(read.variant(), QUuid::DCE);
    }
    QStringList distinct = uuids;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), 4000);
}
