/*
 * Exercises a document through its public calls: edits go in, and the state, the emitted signals
 * and the undo stack are compared before, after, on undo and on redo. Most cases build on a
 * fixture that supplies the document, a video track and library items, while the first few make a
 * bare document of their own. Signal spies are attached just before the step they measure, so
 * their counts leave out the setup. Expected durations follow from clip positions and lengths, the
 * fixture's video being 10 s long and its sound 20 s.
 */
#include "tests/document/documentfixture.h"

#include "document/doctrack.h"
#include "document/idocumenthost.h"
#include "foundation/timepair.h"
#include "foundation/timetriple.h"
#include "library/mediaitemsuuids.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <chrono>
#include <future>

using namespace kvtest;
namespace PK = PropertyKeys;

namespace {

// Every (key, value) announced by clipPropertyChanged, in order.
QVector<QPair<QString, QVariant>> announced(const QSignalSpy &spy)
{
    // Arguments 1 and 2 of the signal are the key and the value. Argument 0 is dropped, so callers
    // compare what changed and in which order.
    QVector<QPair<QString, QVariant>> result;
    for (const QList<QVariant> &args : spy)
        result.append(qMakePair(args.at(1).toString(), args.at(2)));
    return result;
}

// The clock of every document made while it lives; it moves only when told.
class ManualClock
{
public:
    explicit ManualClock(const QDateTime &start)
    {
        // The time is set before the clock is installed, so a document asking at once gets the
        // start value.
        time = start;
        Document::setClock([] { return time; });
    }
    // Without this the lambda would go on giving the frozen time to documents of later tests.
    ~ManualClock() { Document::setClock(nullptr); }
    // A copy would clear the clock in its destructor while the first object is still in use.
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    static void advance(int msecs) { time = time.addMSecs(msecs); }

    // Static, so the installed lambda can read it without a capture and sees each advance at once.
    // Two clocks alive together would share this one value.
    static inline QDateTime time;
};

} // namespace

TEST(Document, NewProjectHoldsOneVideoTrackAndItsOwnLibrary)
{
    // Both arguments differ from what a default-made document reports (Pro and 16:9), so the
    // checks below show that they were really taken over.
    Document doc(DocType::Simple, 4.0 / 3.0);
    const QStringList tracks = doc.trackUuids();
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(doc.trackType(tracks.first()), Enums::VideoTrack);
    EXPECT_EQ(doc.trackIndex(tracks.first()), 0);
    EXPECT_EQ(doc.trackProperty(tracks.first(), PK::Muted), QVariant(false));
    EXPECT_EQ(doc.trackProperty(tracks.first(), PK::SubtrackMuted), QVariant(false));
    EXPECT_EQ(doc.mainVideoTrack(false), tracks.first());
    EXPECT_TRUE(doc.libraryLoaded());
    EXPECT_TRUE(doc.timelineLoaded());
    EXPECT_EQ(doc.docType(), DocType::Simple);
    EXPECT_DOUBLE_EQ(doc.aspectRatio(), 4.0 / 3.0);
    EXPECT_FALSE(QUuid(doc.uuid()).isNull());
    EXPECT_TRUE(doc.uuid().startsWith(QLatin1Char('{')));
    EXPECT_EQ(doc.createdTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(doc.createdTime(), doc.modifiedTime());
    EXPECT_EQ(doc.totalDuration(), Time());
    EXPECT_EQ(doc.thumbnailParams().clipType, Enums::UndefinedClip);
    ASSERT_NE(doc.undoStack(), nullptr);
    EXPECT_EQ(doc.undoStack()->count(), 0);
    ASSERT_NE(doc.libraryModel(), nullptr);
    // The cast selects QObject::parent() whatever parent() the model class declares itself. The
    // document being the parent means that Qt deletes the model together with it.
    EXPECT_EQ(static_cast<QObject *>(doc.libraryModel())->parent(), &doc);
    // Filled from the fixed project content: the silent item is always there.
    EXPECT_EQ(doc.libraryModel()->itemByUuid(MediaItemsUuids::SilenceItem).clipType, Enums::AudioClip);
    // Filling the library while the project is being made does not count as a change to it.
    EXPECT_FALSE(doc.libraryChanged());
}

TEST(Document, EmptyDocumentWaitsForTheReader)
{
    // The default constructor makes no track and marks neither library nor timeline as loaded. The
    // type and the ratio already have values, while the uuid stays empty.
    Document doc;
    EXPECT_TRUE(doc.trackUuids().isEmpty());
    EXPECT_FALSE(doc.libraryLoaded());
    EXPECT_FALSE(doc.timelineLoaded());
    EXPECT_FALSE(doc.fullSaveRequired());
    EXPECT_EQ(doc.docType(), DocType::Pro);
    EXPECT_DOUBLE_EQ(doc.aspectRatio(), 16.0 / 9.0);
    EXPECT_TRUE(doc.uuid().isEmpty());
    EXPECT_TRUE(doc.storagePath().isEmpty());
    // Passing false only looks for the track and answers an empty uuid when there is none; other
    // cases pass true to have a missing track made.
    EXPECT_EQ(doc.mainVideoTrack(false), QString());
    EXPECT_TRUE(doc.trackUuids().isEmpty()) << "a plain query adds nothing";
}

TEST(Document, UnknownUuidsGiveEmptyAnswers)
{
    // Made with a track, so that a known but empty track can be asked as well as a uuid the
    // document has never seen.
    Document doc(DocType::Pro, 16.0 / 9.0);
    const QString unknown = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(doc.trackIndex(unknown), -1);
    EXPECT_EQ(doc.trackType(unknown), Enums::UndefinedTrack);
    EXPECT_FALSE(doc.trackProperty(unknown, PK::Muted).isValid());
    EXPECT_EQ(doc.clipType(unknown), Enums::UndefinedClip);
    EXPECT_TRUE(doc.clip(unknown).isNull());
    EXPECT_FALSE(doc.clipProperty(unknown, PK::ClipPos).isValid());
    EXPECT_TRUE(doc.trackOfClip(unknown).isEmpty());
    EXPECT_TRUE(doc.clipsOfTrack(doc.mainVideoTrack(false)).isEmpty());
    EXPECT_TRUE(doc.clipsOfTrackByPos(unknown).isEmpty());
    // With no clips there is no media to measure, and an odd argument such as -1 gives 0 too.
    EXPECT_EQ(doc.mediaSizeForExport(2), 0);
    EXPECT_EQ(doc.mediaSizeForExport(-1), 0);

    // Edits of unknown clips change no clip.
    QSignalSpy changed(&doc, &Document::clipPropertyChanged);
    QSignalSpy modified(&doc, &Document::modifiedTimeChanged);
    doc.setClipProperty(unknown, PK::Volume, 50, Enums::DontMerge);
    doc.deleteClip(unknown);
    // An unknown clip puts no command on the stack, and so the modified time stays as well. This
    // differs from setting a known clip to the value it already has, which does push a command.
    EXPECT_EQ(doc.undoStack()->count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(modified.count(), 0);
}

TEST(Document, MetadataSettersChangeOnlyOnADifference)
{
    Document doc;
    QSignalSpy title(&doc, &Document::titleChanged);
    QSignalSpy path(&doc, &Document::lastExportedPathChanged);

    // These are the values a fresh document already holds, so each setter finds no difference,
    // sends no signal and leaves the changed flag down.
    doc.setTitle(QString());
    doc.setLastExportedPath(QString());
    doc.setSize(QSize());
    EXPECT_FALSE(doc.metaChanged());
    EXPECT_EQ(title.count() + path.count(), 0);

    doc.setTitle(QStringLiteral("Отпуск"));
    ASSERT_EQ(title.count(), 1);
    EXPECT_EQ(title.at(0).at(0).toString(), QStringLiteral("Отпуск"));
    EXPECT_TRUE(doc.metaChanged());
    // The same title a second time must not be announced again: the count stays at 1.
    doc.setTitle(QStringLiteral("Отпуск"));
    EXPECT_EQ(title.count(), 1);

    doc.setLastExportedPath(QStringLiteral("/tmp/out.mp4"));
    EXPECT_EQ(path.count(), 1);
    doc.setSize(QSize(1280, 720));
    EXPECT_EQ(doc.size(), QSize(1280, 720));
}

TEST(Document, EveryStackStepRenewsTheModifiedTime)
{
    // Declared before the document because the document reads the clock while it is being made. It
    // is also destroyed after it, so the clock stays in place for the document's whole life.
    const ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    Document doc(DocType::Pro, 16.0 / 9.0);
    QSignalSpy modified(&doc, &Document::modifiedTimeChanged);
    EXPECT_EQ(doc.createdTime(), ManualClock::time);
    EXPECT_EQ(doc.modifiedTime(), ManualClock::time);

    ManualClock::advance(2);
    doc.setAspectRatio(1.0);
    ASSERT_EQ(modified.count(), 1);
    EXPECT_EQ(doc.modifiedTime(), ManualClock::time);
    EXPECT_EQ(doc.modifiedTime().timeSpec(), Qt::UTC);
    // The clock stands 2 ms past the start by now, so taking 2 ms off gives the start again: an
    // edit moves the modified time and leaves the created time alone.
    EXPECT_EQ(doc.createdTime(), ManualClock::time.addMSecs(-2));

    ManualClock::advance(2);
    doc.undoStack()->undo();
    ManualClock::advance(2);
    doc.undoStack()->redo();
    // One announcement each for the edit at 2 ms, the undo at 4 ms and the redo at 6 ms.
    EXPECT_EQ(modified.count(), 3);
    EXPECT_EQ(doc.modifiedTime(), ManualClock::time);

    // A step in the same millisecond as the last one has nothing new to announce.
    doc.undoStack()->undo();
    EXPECT_EQ(modified.count(), 3);
}

TEST_F(DocumentFixture, CreateClipKeepsTheSameObjectAcrossUndoAndRedo)
{
    QSignalSpy added(doc.get(), &Document::clipAdded);
    QSignalSpy deleted(doc.get(), &Document::clipDeleted);
    QSignalSpy total(doc.get(), &Document::totalDurationChanged);

    // Before.
    EXPECT_TRUE(doc->clips().isEmpty());
    EXPECT_EQ(doc->totalDuration(), Time());

    // After.
    const QString uuid = addVideo(secs(2));
    ASSERT_FALSE(uuid.isEmpty());
    // Holding a strong pointer through the undo matters for the comparison after the redo: the
    // object cannot be freed, so an equal address cannot belong to a new clip that reused the
    // memory.
    const DocClipPtr clip = doc->clip(uuid);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->clipPos(), secs(2));
    EXPECT_EQ(doc->trackOfClip(uuid), videoTrack);
    EXPECT_EQ(doc->clipsOfTrack(videoTrack), QStringList{uuid});
    // The clip starts at 2 s and runs for the video's 10 s, so the project ends at 12 s.
    EXPECT_EQ(doc->graphicalDuration(), secs(12));
    EXPECT_EQ(doc->totalDuration(), secs(12));
    EXPECT_EQ(doc->undoStack()->count(), 1);
    EXPECT_EQ(doc->undoStack()->text(0), QStringLiteral("Добавление сцены"));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0), (QList<QVariant>{uuid, videoTrack}));

    // After undo.
    doc->undoStack()->undo();
    EXPECT_TRUE(doc->clip(uuid).isNull());
    EXPECT_TRUE(doc->trackOfClip(uuid).isEmpty());
    EXPECT_TRUE(doc->clipsOfTrack(videoTrack).isEmpty());
    EXPECT_EQ(doc->totalDuration(), Time());
    EXPECT_EQ(doc->graphicalDuration(), Time());
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0), (QList<QVariant>{uuid, videoTrack}));

    // After redo: the very same object and uuid.
    doc->undoStack()->redo();
    EXPECT_EQ(doc->clip(uuid), clip);
    EXPECT_EQ(doc->trackOfClip(uuid), videoTrack);
    EXPECT_EQ(doc->totalDuration(), secs(12));
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(added.at(1), (QList<QVariant>{uuid, videoTrack}));
    // The total went from 0 to 12 s, back to 0 and to 12 s again, with one signal for each change.
    EXPECT_EQ(total.count(), 3);
}

TEST_F(DocumentFixture, CreateClipAppliesInitialPropertiesAfterTheDefaults)
{
    // An empty duration asks for the item's own length. The given properties go on top of the
    // defaults: a left trim of 3 s leaves 7 s of the 10 s video, and from position 1 s the clip
    // ends at 8 s.
    const QString uuid = doc->createClip(Enums::VideoClip, videoTrack, video.uuid, secs(1), Time(),
                                         {{PK::Volume, 40}, {PK::LeftTrimSize, tv(secs(3))}});
    const DocClipPtr clip = doc->clip(uuid);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->property(PK::Volume), QVariant(40));
    EXPECT_EQ(clip->leftTrimSize(), secs(3));
    EXPECT_EQ(clip->clipDuration(), secs(7));
    EXPECT_EQ(doc->totalDuration(), secs(8));
}

TEST_F(DocumentFixture, CreateClipOfAnUnknownItemMakesNothing)
{
    // The empty uuid is how a caller learns that nothing was made. Signals, clips, stack and
    // modified time are all checked, since a half-done creation would show in one of them.
    QSignalSpy added(doc.get(), &Document::clipAdded);
    QSignalSpy modified(doc.get(), &Document::modifiedTimeChanged);
    const int steps = doc->undoStack()->count();
    const QString uuid =
        doc->createClip(Enums::VideoClip, videoTrack, QStringLiteral("{no-such-item}"), Time(), Time());
    EXPECT_TRUE(uuid.isEmpty());
    EXPECT_TRUE(doc->clips().isEmpty());
    EXPECT_EQ(added.count(), 0);
    // An edit that changes nothing leaves no undo step and no new modified time.
    EXPECT_EQ(doc->undoStack()->count(), steps);
    EXPECT_EQ(modified.count(), 0);
}

TEST_F(DocumentFixture, DeleteClipRestoresTheSameObject)
{
    // The video fills 0 to 10 s and the photo 10 to 14 s, so deleting the photo shortens the total
    // from 14 s to 10 s and undoing that must restore both the order and the length.
    const QString first = addVideo(Time());
    const QString second = addPhoto(secs(10), secs(4));
    const DocClipPtr photoClip = doc->clip(second);
    QSignalSpy added(doc.get(), &Document::clipAdded);
    QSignalSpy deleted(doc.get(), &Document::clipDeleted);

    EXPECT_EQ(doc->totalDuration(), secs(14));

    doc->deleteClip(second);
    EXPECT_TRUE(doc->clip(second).isNull());
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), QStringList{first});
    EXPECT_EQ(doc->totalDuration(), secs(10));
    EXPECT_EQ(doc->undoStack()->text(doc->undoStack()->count() - 1), QStringLiteral("Удаление сцены"));
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0), (QList<QVariant>{second, videoTrack}));

    doc->undoStack()->undo();
    // Undo must bring back the same object, not an equal copy, because older commands and outside
    // holders may still refer to it.
    EXPECT_EQ(doc->clip(second), photoClip);
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{first, second}));
    EXPECT_EQ(doc->totalDuration(), secs(14));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0), (QList<QVariant>{second, videoTrack}));

    doc->undoStack()->redo();
    EXPECT_TRUE(doc->clip(second).isNull());
    EXPECT_EQ(doc->totalDuration(), secs(10));
    EXPECT_EQ(deleted.count(), 2);
}

TEST_F(DocumentFixture, RemovedClipIsReleasedWithItsCreatingCommand)
{
    const QString uuid = addVideo(Time());
    // A weak pointer does not keep the clip alive, so it turns null as soon as the last owner lets
    // go. The strong pointer returned by the lookup is a temporary and is gone at the end of this
    // statement.
    QWeakPointer<DocClip> weak = doc->clip(uuid).toWeakRef();
    doc->undoStack()->undo();
    EXPECT_FALSE(weak.isNull()) << "kept for redo";
    // A new push after the undo destroys the creating command.
    doc->setAspectRatio(1.0);
    EXPECT_TRUE(weak.isNull());
}

TEST_F(DocumentFixture, DeletedClipIsReleasedWithItsDeletingCommand)
{
    const QString uuid = addPhoto(Time(), secs(4));
    // The second clip only serves as a target for unrelated edits, whose pushes drop undone or too
    // old commands from the stack.
    const QString other = addPhoto(secs(4), secs(4));
    QWeakPointer<DocClip> weak = doc->clip(uuid).toWeakRef();

    // Deleted again right after the undo: the push of the new deletion drops the undone command,
    // which must leave the clip to the new one.
    doc->deleteClip(uuid);
    doc->undoStack()->undo();
    doc->deleteClip(uuid);
    doc->undoStack()->undo();
    ASSERT_TRUE(doc->clip(uuid)) << "lost by the second deletion's undo";
    // Compared with the first object, so a clip made anew under the same uuid would not pass.
    ASSERT_EQ(doc->clip(uuid), weak.toStrongRef());

    // Undone, and its command dropped by the next push: the clip is back and a later deletion of it
    // is undone as before.
    doc->deleteClip(uuid);
    doc->undoStack()->undo();
    doc->setClipProperty(other, PK::ClipDuration, tv(secs(5)), Enums::DontMerge);
    doc->deleteClip(uuid);
    doc->undoStack()->undo();
    EXPECT_EQ(doc->clip(uuid), weak.toStrongRef());

    // Past the undo limit nothing can bring it back: it goes with its command.
    doc->undoStack()->clear();
    // QUndoStack accepts a new limit only while it is empty, hence the clear before it. With a
    // limit of 1 the length change below pushes the deletion off the stack, and the clip goes with
    // it.
    doc->undoStack()->setUndoLimit(1);
    doc->deleteClip(uuid);
    EXPECT_FALSE(weak.isNull()) << "kept for undo";
    doc->setClipProperty(other, PK::ClipDuration, tv(secs(6)), Enums::DontMerge);
    EXPECT_TRUE(weak.isNull());

    // And with the stack cleared.
    QWeakPointer<DocClip> second = doc->clip(other).toWeakRef();
    doc->deleteClip(other);
    EXPECT_FALSE(second.isNull()) << "kept for undo";
    doc->undoStack()->clear();
    EXPECT_TRUE(second.isNull());

    // A creation dropped past the limit while it stands leaves its clip to the deletion after it.
    const QString kept = addPhoto(Time(), secs(4));
    doc->undoStack()->clear();
    // With a limit of 2 the creation, the deletion and the length change are one command too many,
    // so the creation falls off. The two undos then take back the length change and the deletion,
    // and the clip must return although the command that made it no longer exists.
    doc->undoStack()->setUndoLimit(2);
    const QString made = addPhoto(secs(4), secs(4));
    QWeakPointer<DocClip> third = doc->clip(made).toWeakRef();
    doc->deleteClip(made);
    doc->setClipProperty(kept, PK::ClipDuration, tv(secs(3)), Enums::DontMerge);
    doc->undoStack()->undo();
    doc->undoStack()->undo();
    ASSERT_TRUE(doc->clip(made)) << "lost with its creation's command";
    EXPECT_EQ(doc->clip(made), third.toStrongRef());
}

TEST_F(DocumentFixture, LengthChangeOfAVideoAnnouncesTheTrimFirst)
{
    const QString uuid = addVideo(secs(1));
    QSignalSpy changed(doc.get(), &Document::clipPropertyChanged);
    QSignalSpy graphical(doc.get(), &Document::graphicalDurationChanged);
    QSignalSpy total(doc.get(), &Document::totalDurationChanged);

    // The video has 10 s of source, so a length of 4 s can only come from trimming 6 s off its
    // right end. The trim is announced first and the length that results from it second.
    doc->setClipProperty(uuid, PK::ClipDuration, tv(secs(4)), Enums::DontMerge);
    const auto keys = announced(changed);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).first, QStringLiteral("RightTrimSize"));
    EXPECT_EQ(keys.at(0).second.value<Time>(), secs(6));
    EXPECT_EQ(keys.at(1).first, QStringLiteral("ClipDuration"));
    EXPECT_EQ(keys.at(1).second.value<Time>(), secs(4));
    // The clip starts at 1 s and now lasts 4 s, which gives 5 s; the undo below brings back 1 + 10
    // = 11 s.
    EXPECT_EQ(doc->totalDuration(), secs(5));
    // Graphical before total.
    ASSERT_EQ(graphical.count(), 1);
    ASSERT_EQ(total.count(), 1);

    doc->undoStack()->undo();
    EXPECT_EQ(doc->clip(uuid)->rightTrimSize(), Time());
    EXPECT_EQ(doc->totalDuration(), secs(11));
    doc->undoStack()->redo();
    EXPECT_EQ(doc->totalDuration(), secs(5));
}

TEST_F(DocumentFixture, LengthChangeOfAPhotoAnnouncesOnce)
{
    const QString uuid = addPhoto(Time(), secs(5));
    QSignalSpy changed(doc.get(), &Document::clipPropertyChanged);
    // A photo has no source length to trim, so its new length is set directly and no trim is
    // announced before it.
    doc->setClipProperty(uuid, PK::ClipDuration, tv(secs(3)), Enums::DontMerge);
    const auto keys = announced(changed);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.at(0).first, QStringLiteral("ClipDuration"));
    EXPECT_EQ(doc->totalDuration(), secs(3));
}

TEST_F(DocumentFixture, SettingTheCurrentValueAnnouncesNothingButStandsOnTheStack)
{
    const QString uuid = addVideo(Time());
    QSignalSpy changed(doc.get(), &Document::clipPropertyChanged);
    QSignalSpy total(doc.get(), &Document::totalDurationChanged);
    const int before = doc->undoStack()->count();
    // Position 0 and volume 100 are what this clip already has, so neither call changes a value or
    // the total.
    doc->setClipProperty(uuid, PK::ClipPos, tv(Time()), Enums::DontMerge);
    doc->setClipProperty(uuid, PK::Volume, 100, Enums::DontMerge);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(total.count(), 0);
    // Both commands are on the stack all the same: code that counts undo steps must not take a
    // missing signal for a missing step.
    EXPECT_EQ(doc->undoStack()->count(), before + 2);
}

TEST_F(DocumentFixture, PosTrimTripleUndoSetsPositionThenLeftThenRightTrim)
{
    const QString uuid = addVideo(secs(1));
    // The triple holds the position, the left trim and the right trim. Trims of 2 s and 1 s leave
    // 7 s of the 10 s video, which from 3 s ends at 10 s.
    doc->setClipProperty(uuid, PK::PosTrimTriple, QVariant::fromValue(TimeTriple{secs(3), secs(2), secs(1)}),
                         Enums::DontMerge);
    const DocClipPtr clip = doc->clip(uuid);
    EXPECT_EQ(clip->clipPos(), secs(3));
    EXPECT_EQ(clip->leftTrimSize(), secs(2));
    EXPECT_EQ(clip->rightTrimSize(), secs(1));
    EXPECT_EQ(doc->totalDuration(), secs(10));

    // Attached after the edit, so it records the undo alone.
    QSignalSpy changed(doc.get(), &Document::clipPropertyChanged);
    doc->undoStack()->undo();
    QStringList keys;
    for (const auto &entry : announced(changed))
        keys.append(entry.first);
    // Each trim changes the length, so a length announcement follows each of them: 7 s grows to 9
    // s when the left trim goes and to 10 s when the right one does. Listeners see these steps in
    // this order, the position first.
    EXPECT_EQ(keys, (QStringList{"ClipPos", "LeftTrimSize", "ClipDuration", "RightTrimSize", "ClipDuration"}));
    EXPECT_EQ(clip->clipPos(), secs(1));
    EXPECT_EQ(clip->leftTrimSize(), Time());
    EXPECT_EQ(clip->rightTrimSize(), Time());
    EXPECT_EQ(doc->totalDuration(), secs(11));

    doc->undoStack()->redo();
    EXPECT_EQ(clip->property(PK::PosTrimTriple).value<TimeTriple>(), (TimeTriple{secs(3), secs(2), secs(1)}));
}

TEST_F(DocumentFixture, PosDurationPairMovesAndResizes)
{
    const QString uuid = addPhoto(Time(), secs(5));
    // The pair sets the position to 2 s and the length to 1 s in one command, so the end is at 3 s
    // and a single undo restores both values.
    doc->setClipProperty(uuid, PK::PosDurationPair, QVariant::fromValue(TimePair{secs(2), secs(1)}), Enums::DontMerge);
    EXPECT_EQ(doc->clip(uuid)->property(PK::PosDurationPair).value<TimePair>(), (TimePair{secs(2), secs(1)}));
    EXPECT_EQ(doc->totalDuration(), secs(3));
    doc->undoStack()->undo();
    EXPECT_EQ(doc->clip(uuid)->property(PK::PosDurationPair).value<TimePair>(), (TimePair{Time(), secs(5)}));
}

TEST_F(DocumentFixture, MovingAClipReordersTheTrack)
{
    const QString a = addPhoto(Time(), secs(2));
    const QString b = addPhoto(secs(2), secs(2));
    const QString c = addPhoto(secs(4), secs(2));
    // This query also matters for the steps below: it has the order worked out before the edits,
    // so a stale order left by the move would show.
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{a, b, c}));
    // A length change keeps the cached order; a position change drops it.
    doc->setClipProperty(a, PK::ClipDuration, tv(secs(1)), Enums::DontMerge);
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{a, b, c}));
    // From 9 s the first clip stands behind the others at 2 s and 4 s. The undo moves it back to
    // the front, so the order must be renewed on undo too.
    doc->setClipProperty(a, PK::ClipPos, tv(secs(9)), Enums::DontMerge);
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{b, c, a}));
    doc->undoStack()->undo();
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{a, b, c}));
}

TEST_F(DocumentFixture, EmptiedVoiceoverTrackGoesAndComesBackWithUndo)
{
    // A new track is normally not muted, so the muted flag works as a mark: finding it after the
    // undo shows that the track itself came back, not a fresh one.
    const QString voiceover =
        doc->addTrackWithProperties(Enums::AudioTrack, 3, {{PK::IsVoiceover, true}, {PK::Muted, true}});
    const QString clip = doc->createClip(Enums::AudioClip, voiceover, audio.uuid, secs(1), Time());
    ASSERT_FALSE(clip.isEmpty());
    EXPECT_EQ(doc->totalDuration(), secs(21));

    QSignalSpy trackDeleted(doc.get(), &Document::trackDeleted);
    QSignalSpy trackAdded(doc.get(), &Document::trackAdded);
    QSignalSpy clipAdded(doc.get(), &Document::clipAdded);
    // One list shared by three handlers records the order across different signals, which separate
    // spies cannot show. It is filled from here on, so the earlier creation is not in it.
    QVector<QString> order;
    QObject::connect(doc.get(), &Document::trackIndexChanged, [&] { order.append(QStringLiteral("index")); });
    QObject::connect(doc.get(), &Document::trackAdded, [&] { order.append(QStringLiteral("track")); });
    QObject::connect(doc.get(), &Document::clipAdded, [&] { order.append(QStringLiteral("clip")); });

    // The track is marked as voiceover and this was its last clip, so the track is removed in the
    // same step.
    doc->deleteClip(clip);
    EXPECT_EQ(trackDeleted.count(), 1);
    EXPECT_EQ(doc->trackIndex(voiceover), -1);
    EXPECT_EQ(doc->trackType(voiceover), Enums::UndefinedTrack);
    EXPECT_EQ(doc->totalDuration(), Time());

    doc->undoStack()->undo();
    EXPECT_EQ(doc->trackIndex(voiceover), 3);
    EXPECT_EQ(doc->trackType(voiceover), Enums::AudioTrack);
    EXPECT_EQ(doc->trackProperty(voiceover, PK::Muted), QVariant(true)) << "the same track object";
    EXPECT_EQ(doc->trackOfClip(clip), voiceover);
    // The track has to be in place before its clip is announced, since a listener handling the
    // clip may ask for its track at once. The deletion itself adds none of the three entries.
    EXPECT_EQ(order, (QVector<QString>{"index", "track", "clip"}));
    EXPECT_EQ(doc->totalDuration(), secs(21));

    doc->undoStack()->redo();
    EXPECT_EQ(doc->trackIndex(voiceover), -1);
    EXPECT_EQ(trackDeleted.count(), 2);
}

TEST_F(DocumentFixture, OrdinaryEmptyAudioTrackStays)
{
    // Without the voiceover mark an audio track outlives its last clip. It keeps index 1, next to
    // the video track at 0.
    const QString track = doc->addTrack(Enums::AudioTrack, QString());
    const QString clip = doc->createClip(Enums::AudioClip, track, audio.uuid, Time(), Time());
    doc->deleteClip(clip);
    EXPECT_EQ(doc->trackIndex(track), 1);
}

TEST_F(DocumentFixture, UiSnapshotsAreSavedOnceAndAppliedAfterwards)
{
    // One record per signal; the flag tells a request to save from a request to apply, so one list
    // shows both kinds in the order they came.
    struct Call
    {
        bool save;
        QVariant snapshot;
        Enums::CommandType command;
        Enums::CommandState state;
    };
    QVector<Call> calls;
    int counter = 0;
    QObject::connect(doc.get(), &Document::saveUiSnapshotRequest,
                     [&](QVariant &snapshot, Enums::CommandType command, Enums::CommandState state) {
                         // The variant comes by reference: what the handler writes here is what
                         // the document keeps and hands back later. The counter makes each
                         // snapshot distinct, so a mixed-up one is noticed.
                         snapshot = QStringLiteral("snapshot %1").arg(++counter);
                         calls.append({true, snapshot, command, state});
                     });
    QObject::connect(doc.get(), &Document::applyUiSnapshot,
                     [&](const QVariant &snapshot, Enums::CommandType command, Enums::CommandState state) {
                         calls.append({false, snapshot, command, state});
                     });

    // The first run of a command asks for two snapshots, number 1 before the change and number 2
    // after it.
    const QString uuid = addVideo(Time());
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].save && calls[1].save);
    EXPECT_EQ(calls[0].state, Enums::BeforeRedo);
    EXPECT_EQ(calls[1].state, Enums::AfterRedo);
    EXPECT_EQ(calls[0].command, Enums::CreateClip);

    calls.clear();
    doc->undoStack()->undo();
    // Undo saves nothing new and applies the stored pair backwards: number 2, the state after the
    // edit, and then number 1, the state before it.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_FALSE(calls[0].save || calls[1].save);
    EXPECT_EQ(calls[0].state, Enums::BeforeUndo);
    EXPECT_EQ(calls[0].snapshot.toString(), QStringLiteral("snapshot 2"));
    EXPECT_EQ(calls[1].state, Enums::AfterUndo);
    EXPECT_EQ(calls[1].snapshot.toString(), QStringLiteral("snapshot 1"));

    calls.clear();
    doc->undoStack()->redo();
    // Redo applies the same pair forwards, 1 and then 2. Were snapshots saved again here, the
    // counter would have moved on to 3.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_FALSE(calls[0].save || calls[1].save);
    EXPECT_EQ(calls[0].state, Enums::BeforeRedo);
    EXPECT_EQ(calls[0].snapshot.toString(), QStringLiteral("snapshot 1"));
    EXPECT_EQ(calls[1].state, Enums::AfterRedo);
    EXPECT_EQ(calls[1].snapshot.toString(), QStringLiteral("snapshot 2"));

    calls.clear();
    doc->setClipProperty(uuid, PK::Volume, 10, Enums::DontMerge);
    doc->deleteClip(uuid);
    doc->setAspectRatio(1.0);
    // Three commands with two calls each, so the even entries 0, 2 and 4 are the first calls of
    // the volume, deletion and ratio commands.
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls[0].command, Enums::ClipProperty);
    EXPECT_EQ(calls[2].command, Enums::DeleteClip);
    EXPECT_EQ(calls[4].command, Enums::DocAspect);
}

TEST_F(DocumentFixture, StepsOfOneActionFormOneMacro)
{
    const QString a = addPhoto(Time(), secs(2));
    const QString b = addPhoto(secs(2), secs(2));
    // The count before the macro is also the index at which the macro will stand on the stack.
    const int before = doc->undoStack()->count();
    doc->beginMacro(QStringLiteral("Удаление сцен"));
    doc->deleteClip(a);
    doc->setClipProperty(b, PK::ClipPos, tv(Time()), Enums::DontMerge);
    doc->endMacro();
    ASSERT_EQ(doc->undoStack()->count(), before + 1);
    EXPECT_EQ(doc->undoStack()->text(before), QStringLiteral("Удаление сцен"));
    // The first photo is gone and the second now fills 0 to 2 s. One undo reverts both steps and
    // restores the 4 s.
    EXPECT_EQ(doc->totalDuration(), secs(2));

    doc->undoStack()->undo();
    EXPECT_TRUE(doc->clip(a));
    EXPECT_EQ(doc->clip(b)->clipPos(), secs(2));
    EXPECT_EQ(doc->totalDuration(), secs(4));
}

TEST_F(DocumentFixture, SignalsComeWithNoLockHeld)
{
    // A probe on another thread takes every lock (for writing where a public operation does) while
    // the signal is being delivered; it would wait while the GUI thread held one.
    std::vector<std::future<void>> stuck;
    // Counted so that the end of the test can tell whether the handlers ran at all.
    int probes = 0;
    auto probe = [&] {
        ++probes;
        auto done = std::async(std::launch::async, [&] {
            doc->clips();
            doc->forgetRemovedClip(QStringLiteral("{not-removed}"));
            doc->clipsOfTrackByPos(QStringLiteral("{no-track}"));
            doc->trackUuids();
        });
        // Two seconds is far longer than these calls take with the locks free, so a timeout is
        // read as a lock held by the emitting thread.
        if (done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            ADD_FAILURE() << "a signal was emitted with a document lock held";
            // A future from std::async waits in its destructor. Destroyed here, it would block the
            // handler while the emitting thread still holds the lock, and the test would hang
            // instead of failing; kept in the outer list, it is waited for after the edits have
            // returned.
            stuck.push_back(std::move(done));
        }
    };
    // Qt lets a functor take fewer arguments than the signal has, so one probe without parameters
    // fits signals of different shapes.
    QObject::connect(doc.get(), &Document::clipAdded, probe);
    QObject::connect(doc.get(), &Document::clipDeleted, probe);
    QObject::connect(doc.get(), &Document::clipPropertyChanged, probe);
    QObject::connect(doc.get(), &Document::totalDurationChanged, probe);
    QObject::connect(doc.get(), &Document::graphicalDurationChanged, probe);
    QObject::connect(doc.get(), &Document::trackAdded, probe);
    QObject::connect(doc.get(), &Document::trackDeleted, probe);
    QObject::connect(doc.get(), &Document::trackIndexChanged, probe);
    QObject::connect(doc.get(), &Document::aspectRatioChanged, probe);

    const QString voiceover = doc->addTrackWithProperties(Enums::AudioTrack, 1, {{PK::IsVoiceover, true}});
    const QString sound = doc->createClip(Enums::AudioClip, voiceover, audio.uuid, Time(), Time());
    const QString clip = addVideo(Time());
    doc->setClipProperty(clip, PK::ClipDuration, tv(secs(2)), Enums::DontMerge);
    // This empties the voiceover track, so the deletion takes the track away too, and the undo
    // after it announces the track, its index and the clip.
    doc->deleteClip(sound);
    doc->undoStack()->undo();
    doc->mainAudioTrack(true);
    doc->effectTrackAbove(videoTrack);
    doc->setAspectRatio(1.0);
    // Guards against passing for nothing: with no signals emitted there would be no probe to fail.
    EXPECT_GT(probes, 10);
}

TEST_F(DocumentFixture, ProjectAspectChangeIsOneCommand)
{
    addVideo(Time(), &portrait);
    QSignalSpy ratio(doc.get(), &Document::aspectRatioChanged);
    doc->setAspectRatio(16.0 / 9.0);
    // The single command is the creation of the clip.
    EXPECT_EQ(doc->undoStack()->count(), 1) << "the current ratio pushes nothing";

    doc->setAspectRatio(1.0);
    ASSERT_EQ(doc->undoStack()->count(), 2);
    // No child commands means a lone ratio change and not a macro, although a portrait clip is on
    // the track.
    EXPECT_EQ(doc->undoStack()->command(1)->childCount(), 0);
    EXPECT_EQ(doc->undoStack()->text(1), QStringLiteral("Изменение пропорций"));
    EXPECT_DOUBLE_EQ(doc->aspectRatio(), 1.0);
    EXPECT_TRUE(doc->metaChanged());
    ASSERT_EQ(ratio.count(), 1);
    EXPECT_DOUBLE_EQ(ratio.at(0).at(0).toDouble(), 1.0);

    doc->undoStack()->undo();
    EXPECT_DOUBLE_EQ(doc->aspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(ratio.count(), 2);
}

TEST_F(DocumentFixture, SimpleAspectChangeRefitsBarRemovingCropsInOneMacro)
{
    makeDocument(DocType::Simple);
    // A portrait video with its bars removed, a landscape one with blurred bars, one custom crop.
    const QString removed = addVideo(Time(), &portrait);
    const QString barred = addVideo(secs(10));
    const QString custom = addVideo(secs(20), &portrait);
    Document::applyCropPreset(doc.get(), removed, CropLogic::RemoveBlackBars);
    // This clip gets the same scale strategy as the one with its bars removed, so only its
    // rectangle marks the crop as the user's own.
    doc->setClipProperty(custom, PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop), Enums::DontMerge);
    doc->setClipProperty(custom, PK::CropRect, QRectF(0.1, 0.1, 0.5, 0.5), Enums::DontMerge);
    // A 9:16 picture filling the width of a 16:9 frame shows (9/16) / (16/9) = 81/256 = 0.31640625
    // of its height. Centred, the band starts at (1 - 0.31640625) / 2 = 0.341796875.
    const QRectF band = doc->clip(removed)->property(PK::CropRect).toRectF();
    EXPECT_TRUE(fuzzyCompareRects(band, QRectF(0, 0.341796875, 1, 0.31640625)));
    const int before = doc->undoStack()->count();

    doc->setAspectRatio(9.0 / 16.0);
    ASSERT_EQ(doc->undoStack()->count(), before + 1);
    EXPECT_EQ(doc->undoStack()->text(before), QStringLiteral("Изменение пропорций"));
    // The portrait video now fits the portrait frame: no crop, blurred bars (none visible).
    const DocClipPtr refit = doc->clip(removed);
    EXPECT_EQ(refit->property(PK::FrameScaleStrategy).value<Enums::FrameScaleStrategy>(), Enums::Fit);
    EXPECT_EQ(refit->property(PK::CropRect).toRectF(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(doc->clip(barred)->property(PK::FrameScaleStrategy).value<Enums::FrameScaleStrategy>(), Enums::Fit);
    // The custom rectangle is not the one that removing the bars would give, so the ratio change
    // must leave it alone.
    EXPECT_EQ(doc->clip(custom)->property(PK::CropRect).toRectF(), QRectF(0.1, 0.1, 0.5, 0.5));

    // The ratio and the refitted crop are in one macro, so a single undo restores both; undone
    // apart, the old crop would stand in the new frame for a step.
    doc->undoStack()->undo();
    EXPECT_DOUBLE_EQ(doc->aspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(refit->property(PK::FrameScaleStrategy).value<Enums::FrameScaleStrategy>(), Enums::Crop);
    EXPECT_TRUE(fuzzyCompareRects(refit->property(PK::CropRect).toRectF(), band));

    doc->undoStack()->redo();
    EXPECT_DOUBLE_EQ(doc->aspectRatio(), 9.0 / 16.0);
    EXPECT_EQ(refit->property(PK::CropRect).toRectF(), QRectF(0, 0, 0, 0));
}

TEST_F(DocumentFixture, SimpleAspectChangeWithoutPresetClipsPushesTheCommandAlone)
{
    makeDocument(DocType::Simple);
    // The one clip has a crop of its own, so there is nothing to refit and the ratio command
    // stands on the stack without a macro around it.
    const QString custom = addVideo(Time(), &portrait);
    doc->setClipProperty(custom, PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop), Enums::DontMerge);
    doc->setClipProperty(custom, PK::CropRect, QRectF(0.1, 0.1, 0.5, 0.5), Enums::DontMerge);
    const int before = doc->undoStack()->count();
    doc->setAspectRatio(1.0);
    ASSERT_EQ(doc->undoStack()->count(), before + 1);
    EXPECT_EQ(doc->undoStack()->command(before)->childCount(), 0);
}

TEST_F(DocumentFixture, CropPresetsPushOnlyRealChanges)
{
    const QString clip = addVideo(Time(), &portrait);
    const int before = doc->undoStack()->count();
    // None of these four calls may push: blurred bars are what a new clip already has, Custom and
    // Invalid name no settings to apply, and a null document is ignored.
    Document::applyCropPreset(doc.get(), clip, CropLogic::BlurredBars);
    Document::applyCropPreset(doc.get(), clip, CropLogic::Custom);
    Document::applyCropPreset(doc.get(), clip, CropLogic::Invalid);
    Document::applyCropPreset(nullptr, clip, CropLogic::BlackBars);
    EXPECT_EQ(doc->undoStack()->count(), before);

    // An empty uuid still reaches the clip, the only one in this document.
    Document::applyCropPreset(doc.get(), QString(), CropLogic::BlackBars);
    ASSERT_EQ(doc->undoStack()->count(), before + 1);
    EXPECT_EQ(doc->undoStack()->text(before), QStringLiteral("Изменение кадрирования"));
    EXPECT_EQ(doc->undoStack()->command(before)->childCount(), 1) << "only the blur flag differs";
    EXPECT_EQ(doc->clip(clip)->property(PK::BlurBackground), QVariant(false));
    // The clip already has black bars now, so asking for them by its uuid finds no difference and
    // leaves no empty macro behind.
    Document::applyCropPreset(doc.get(), clip, CropLogic::BlackBars);
    EXPECT_EQ(doc->undoStack()->count(), before + 1);
}

TEST_F(DocumentFixture, EffectClipsWithoutPlaceTakeTheirOwnersPlace)
{
    const QString owner = addVideo(secs(3));
    // A photo of zero length at position 0 plays the part of an effect clip that was never given a
    // place.
    const QString effect = addPhoto(Time(), Time());
    // The second uuid belongs to no clip, and the fix-up has to pass over it.
    doc->setClipProperty(owner, PK::VideoEffects, QStringList{effect, QStringLiteral("{missing}")}, Enums::DontMerge);
    EXPECT_EQ(doc->clip(effect)->clipDuration(), Time());

    // The effect takes its owner's position, 3 s, and length, 10 s. True reports that something
    // changed; the second call finds the place filled and answers false.
    EXPECT_TRUE(doc->fixupEffectClipTimes());
    EXPECT_EQ(doc->clip(effect)->clipPos(), secs(3));
    EXPECT_EQ(doc->clip(effect)->clipDuration(), secs(10));
    EXPECT_FALSE(doc->fixupEffectClipTimes());
}

TEST_F(DocumentFixture, UpdateDurationsOfAnEmptyProjectEmitsNothing)
{
    QSignalSpy graphical(doc.get(), &Document::graphicalDurationChanged);
    QSignalSpy total(doc.get(), &Document::totalDurationChanged);
    // The recount gives zero, which is the stored value, so there is no signal and the project is
    // not marked as changed.
    doc->updateDurations();
    EXPECT_EQ(graphical.count() + total.count(), 0);
    EXPECT_EQ(doc->totalDuration(), Time());
    EXPECT_FALSE(doc->metaChanged());
}

TEST_F(DocumentFixture, TotalDurationCoversEveryTrack)
{
    addPhoto(Time(), secs(4));
    const QString track = doc->addTrack(Enums::AudioTrack, QString());
    doc->createClip(Enums::AudioClip, track, audio.uuid, secs(1), Time());
    // The photo alone decides the graphical duration, 4 s. The sound runs from 1 s for 20 s, so it
    // stretches only the total, to 21 s.
    EXPECT_EQ(doc->graphicalDuration(), secs(4));
    EXPECT_EQ(doc->totalDuration(), secs(21));
}

TEST_F(DocumentFixture, MediaFilesOfTheProject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The mixed case in the name is deliberate: it shows that paths are lower-cased in the set.
    const QString path = dir.filePath(QStringLiteral("Clip.MP4"));
    QFile file(path);
    // The file has to exist on disk, because canonicalFilePath() gives an empty string for a
    // missing one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const MediaLibraryItem present = mediaItem(Enums::VideoClip, secs(2), QSize(320, 180), path);
    doc->libraryModel()->mergeItems({present});

    addVideo(Time()); // its file does not exist
    // Two clips of the same item must yield one path, which the comparison with a one-element set
    // shows.
    addVideo(secs(10), &present);
    addVideo(secs(12), &present);

    const QSet<QString> files = documentMediaFiles(doc.get(), false);
    EXPECT_EQ(files, QSet<QString>{QFileInfo(path).canonicalFilePath().toLower()});
    // Asked in upper case, the path is still found, so the comparison does not depend on the case
    // in which a caller has it.
    EXPECT_TRUE(documentUsesFile(doc.get(), false, QFileInfo(path).canonicalFilePath().toUpper()));
    EXPECT_FALSE(documentUsesFile(doc.get(), false, QStringLiteral("/media/landscape.mp4")));
    EXPECT_TRUE(documentMediaFiles(nullptr, true).isEmpty());
}

TEST_F(DocumentFixture, CropStateOfADocumentClip)
{
    const QString landscape = addVideo(Time());
    const QString still = addPhoto(secs(10), secs(2));
    // A sound has no picture to crop. It gets the same Invalid answer as an unknown uuid or a null
    // document, so callers have one value to test for.
    const QString sound = doc->createClip(Enums::AudioClip, doc->mainAudioTrack(true), audio.uuid, Time(), Time());
    EXPECT_EQ(CropLogic::cropStateOfClip(doc.get(), landscape).preset, CropLogic::BlurredBars);
    EXPECT_EQ(CropLogic::cropStateOfClip(doc.get(), still).imageSize, QSize(640, 480));
    EXPECT_EQ(CropLogic::cropStateOfClip(doc.get(), sound).preset, CropLogic::Invalid);
    EXPECT_EQ(CropLogic::cropStateOfClip(doc.get(), QStringLiteral("{unknown}")).preset, CropLogic::Invalid);
    EXPECT_EQ(CropLogic::cropStateOfClip(nullptr, landscape).preset, CropLogic::Invalid);
}

// Only a video scene can play its source backwards: it alone carries "Reverse" (false when new),
// every other kind answers no value, so the panel hides the check, and a "Reverse" entry given to
// another kind (a hand-edited project, a stray request) leaves it playing forwards.
TEST_F(DocumentFixture, OnlyVideoScenesAnswerReverse)
{
    const MediaLibraryItem colour = mediaItem(Enums::ColorClip, Time(), QSize(), QString());
    doc->libraryModel()->mergeItems({colour});
    // Titles, effects and transitions come from the application's libraries, which the case leaves as
    // it found them (later cases fill an empty one with the shipped items).
    const MediaLibraryItem title = mediaItem(Enums::TextClip, Time(), QSize(), QString());
    const MediaLibraryItem effect = mediaItem(Enums::EffectClip, Time(), QSize(), QString());
    const MediaLibraryItem transition = mediaItem(Enums::TransitionClip, Time(), QSize(), QString());
    struct Lent
    {
        // A reference to the fixture's own pointer, so the destructor below releases the document
        // itself and not a second handle to it.
        std::unique_ptr<Document> &doc;
        QVector<QPair<MediaLibraryModel *, QString>> items;
        // A destructor does the cleaning up because a failed ASSERT returns from the test early.
        // The document goes first, so that no clip still refers to an item when it is taken out of
        // its library.
        ~Lent()
        {
            doc.reset(); // no clip shows the items any more
            for (const auto &item : qAsConst(items))
                item.first->removeItem(item.second);
        }
    } lent{doc, {}};
    for (const MediaLibraryItem &item : {title, effect, transition}) {
        MediaLibraryModel *model = IDocumentHost::instance()->modelByClipType(item.clipType);
        ASSERT_NE(model, nullptr) << item.clipType;
        model->mergeItems({item});
        // Noted right after the merge, so if a later kind fails its check, the items already lent
        // are still removed.
        lent.items.append({model, item.uuid});
    }
    const QString audioTrack = doc->mainAudioTrack(true);
    const struct
    {
        const char *name;
        Enums::ClipType type;
        QString track;
        QString libUuid;
        // The expected result for the kind, true for the video alone; the checks in the loop
        // compare with it instead of branching by type.
        bool answers;
    } cases[] = {
        {"video", Enums::VideoClip, videoTrack, video.uuid, true},
        {"photo", Enums::PhotoClip, videoTrack, photo.uuid, false},
        {"colour", Enums::ColorClip, videoTrack, colour.uuid, false},
        {"sound", Enums::AudioClip, audioTrack, audio.uuid, false},
        {"silence", Enums::AudioClip, audioTrack, QString(MediaItemsUuids::SilenceItem), false},
        {"title", Enums::TextClip, doc->textTrackAbove(videoTrack), title.uuid, false},
        {"effect", Enums::EffectClip, doc->effectTrackAbove(videoTrack), effect.uuid, false},
        {"transition", Enums::TransitionClip, doc->transitionsTrackAbove(videoTrack), transition.uuid, false},
    };
    for (const auto &c : cases) {
        // Adds the kind's name to a failure message, as all kinds share the same checks.
        SCOPED_TRACE(c.name);
        const QString uuid = doc->createClip(c.type, c.track, c.libUuid, secs(30), secs(4));
        ASSERT_FALSE(uuid.isEmpty());
        const DocClipPtr clip = doc->clip(uuid);
        const QVariant answer = clip->property(PK::Reverse);
        EXPECT_EQ(answer.isValid(), c.answers);
        // The document's own query must agree with the clip's: a caller may use either.
        EXPECT_EQ(doc->clipProperty(uuid, PK::Reverse).isValid(), c.answers);
        if (c.answers) {
            // A value that merely converts to false is not enough here; the type itself has to be
            // bool.
            EXPECT_EQ(answer.userType(), QMetaType::Bool);
            EXPECT_FALSE(answer.toBool());
        }

        // The request is made for each kind. For those without the property it must change
        // nothing: the clip goes on playing forwards and still answers no value.
        doc->setClipProperty(uuid, PK::Reverse, true, Enums::DontMerge);
        EXPECT_EQ(clip->isReversed(), c.answers);
        EXPECT_EQ(clip->property(PK::Reverse).isValid(), c.answers);
        // Reversed, the first frame on the timeline is the source's last one (media end minus the right
        // trim); forwards it is the left trim, 0 here.
        EXPECT_EQ(clip->mediaTimeAt(secs(30)), c.answers ? clip->mediaDuration() : Time(0));
        doc->undoStack()->undo();
        EXPECT_FALSE(clip->isReversed());

        // The same from a project's entries.
        const QString read = doc->createClip(c.type, c.track, c.libUuid, secs(60), secs(4), {{PK::Reverse, true}});
        // The second clip starts at 60 s, clear of the first one at 30 to 34 s. Here the entry
        // arrives with the creation and not through an edit, and it has to be dropped for the
        // other kinds in the same way.
        ASSERT_FALSE(read.isEmpty());
        EXPECT_EQ(doc->clip(read)->isReversed(), c.answers);
        EXPECT_EQ(doc->clip(read)->property(PK::Reverse).isValid(), c.answers);
    }
}
