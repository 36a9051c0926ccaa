/*
 * Reads, saves and unloads project files through DocumentSerializer and checks the Document that
 * results, with its library, timeline, undo stack and the serializer's error text. Many cases take
 * a JSON fixture, change one part of it with the helpers below, write it into the case's temporary
 * folder and load that copy. Comparisons of whole projects go through text dumps, so a difference
 * is readable in the failure. Cases about threads start the read with onWorker and then either run
 * the GUI thread's events until it is done or block on purpose. Whoever collects a worker's result
 * must call takeOver first, which waitSpinning does itself.
 */
#include "tests/storage/projectfixture.h"

#include "document/annotatedlocker.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QUndoStack>
#include <QtConcurrent>

#include <atomic>
#include <sys/stat.h>

using namespace kvtest;

namespace PK = PropertyKeys;

namespace {

// What a title's library uuid is expected to become when the preset it names is not installed.
const QString FallbackPreset = QStringLiteral("{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}");

// GoogleTest builds a new object for each case, so files written by one case are not seen by
// another.
class DocumentSerializerTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the body of the case from running, so the cases can use the
    // folder without checking it.
    void SetUp() override
    {
        fillPresetLibraries();
        ASSERT_TRUE(dir.isValid());
    }

    // A copy of a fixture with some of its content changed.
    QString writeProject(const QString &name, const QJsonObject &top)
    {
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(writeBytes(path, toBytes(top)));
        return path;
    }

    // Deletes the folder and what was written to it when the case ends.
    QTemporaryDir dir;
};

// Qt starts a worker and hands its result back through locks inside libQt5Core, which
// ThreadSanitizer cannot see; a TSan build is told of both hand-overs, so that what it reports is
// about the code under test.
#ifdef KV_TSAN_ANNOTATE
int workerToken = 0;
#endif

// Called by the side that has finished its writes, before the other side can read them. Without
// KV_TSAN_ANNOTATE it does nothing.
void handOver()
{
#ifdef KV_TSAN_ANNOTATE
    __tsan_release(&workerToken);
#endif
}

// The counterpart of handOver, called by the receiving side before it touches what was handed to
// it.
void takeOver()
{
#ifdef KV_TSAN_ANNOTATE
    __tsan_acquire(&workerToken);
#endif
}

// Runs a copy of the function in Qt's global thread pool. It must return a value, since the result
// is held in a variable across the second hand-over. Whatever it captures by reference has to live
// until the future is finished.
template<typename Function> auto onWorker(Function function)
{
    // Comes before run, because the worker may start before run has returned.
    handOver();
    return QtConcurrent::run([function] {
        takeOver();
        auto result = function();
        handOver();
        return result;
    });
}

// Spins the GUI thread's event loop until the worker is done, as the storage does while it loads.
template<typename T> T waitSpinning(QFuture<T> future)
{
    // A load on a worker has its changes to GUI objects made on this thread, so a plain wait could
    // leave it without an answer. The 10 is a limit in milliseconds for one round of events.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    takeOver();
    return future.result();
}

// The clip objects of one track of a current-layout top object.
QJsonArray trackClips(const QJsonObject &top, int track)
{
    // A missing key or an index past the end yields an empty array, because Qt's JSON conversions
    // fall back to empty values.
    return top["Timeline"].toObject()["Tracks"].toArray().at(track).toObject()["Clips"].toArray();
}

// Qt's JSON types are values: each level read out is a copy, so the change has to be stored back
// level by level up to top. The caller's own object stays as it was. The track must exist.
QJsonObject withTrackClips(QJsonObject top, int track, const QJsonArray &clips)
{
    QJsonObject timeline = top["Timeline"].toObject();
    QJsonArray tracks = timeline["Tracks"].toArray();
    QJsonObject object = tracks.at(track).toObject();
    object["Clips"] = clips;
    tracks[track] = object;
    timeline["Tracks"] = tracks;
    top["Timeline"] = timeline;
    return top;
}

// An undefined value removes the key, so a table of cases can list "not stored" beside real
// values. The track and the clip must exist.
QJsonObject withClipProperty(QJsonObject top, int track, int clip, const QString &key, const QJsonValue &value)
{
    QJsonArray clips = trackClips(top, track);
    QJsonObject object = clips.at(clip).toObject();
    QJsonObject properties = object["Properties"].toObject();
    if (value.isUndefined())
        properties.remove(key);
    else
        properties[key] = value;
    object["Properties"] = properties;
    clips[clip] = object;
    return withTrackClips(top, track, clips);
}

} // namespace

// Loads the same project from the two file layouts and expects equal timelines, then runs one set
// of checks over both documents.
TEST_F(DocumentSerializerTest, BothTimelineLayoutsLoadIntoTheSameProject)
{
    const auto current = loadProject(fixturePath("current-layout.json"));
    const auto older = loadProject(fixturePath("older-layout.json"));
    ASSERT_TRUE(current && older);

    EXPECT_EQ(timelineText(older.get()).toStdString(), timelineText(current.get()).toStdString());
    EXPECT_EQ(current->trackUuids(),
              QStringList({"{71000000-0000-4000-8000-000000000001}", "{72000000-0000-4000-8000-000000000002}"}));
    EXPECT_EQ(current->clips().size(), 3);
    // The older layout's unplaced clip and the track-level clip it ignores are not created.
    EXPECT_FALSE(older->clip("{c4000000-0000-4000-8000-000000000004}"));
    EXPECT_FALSE(older->clip("{c9000000-0000-4000-8000-000000000009}"));
    // The title names a preset that is not installed and shows the "no preset" title instead.
    EXPECT_EQ(current->clip("{c3000000-0000-4000-8000-000000000003}")->libUuid(), FallbackPreset);
    // Only the library uuid falls back; the property still holds the name that was stored in the
    // file.
    EXPECT_EQ(current->clipProperty("{c3000000-0000-4000-8000-000000000003}", PK::TextPreset).toString(),
              "{missing-text-preset}");

    // Neither layout may leave a trace of the reading: nothing to undo and no full save asked for.
    for (Document *doc : {current.get(), older.get()}) {
        EXPECT_TRUE(doc->libraryLoaded() && doc->timelineLoaded());
        EXPECT_TRUE(doc->undoStack()->isClean());
        EXPECT_FALSE(doc->fullSaveRequired());
        EXPECT_TRUE(doc->libraryModel()
                        ->dataByUuid("{0f3a1c55-7a6b-4e0e-8a3c-2b9d4e5f6a01}", MediaLibraryModel::IsUsedRole)
                        .toBool());
        EXPECT_DOUBLE_EQ(doc->aspectRatio(), 16.0 / 9.0);
        // Two five-second scenes, the second starting at three seconds.
        EXPECT_EQ(doc->graphicalDuration().ticks(), 80000000);
        EXPECT_TRUE(doc->storagePath().endsWith("-layout.json"));
    }
}

// Checks one value of each kind in its typed form, so a property that is read but left as raw JSON
// shows up as a difference.
TEST_F(DocumentSerializerTest, HandWrittenProjectLoadsEveryKind)
{
    DocumentSerializer reader;
    // The reader is passed in so that its count of skipped clips can be asked for after the load.
    const auto doc = loadProject(fixturePath("handwritten.json"), false, &reader);
    ASSERT_TRUE(doc);
    EXPECT_EQ(reader.skippedClipCount(), 0);
    EXPECT_EQ(doc->docType(), DocType::Simple);
    EXPECT_EQ(doc->title(), "Отпуск, вручную");
    EXPECT_EQ(doc->lastExportedPath(), "/home/user/Videos/holiday-export.mp4");
    EXPECT_EQ(doc->size(), QSize(960, 720));
    EXPECT_DOUBLE_EQ(doc->aspectRatio(), 4.0 / 3.0);
    EXPECT_EQ(doc->modifiedTime().toMSecsSinceEpoch(), 1690000999000);
    EXPECT_EQ(doc->graphicalDuration().ticks(), 130000000);
    EXPECT_FALSE(doc->metaChanged());
    const ThumbnailParams thumbnail = doc->thumbnailParams();
    EXPECT_EQ(thumbnail.title, "<p>Лето</p>");
    EXPECT_EQ(thumbnail.point.ticks(), 10000000);
    EXPECT_EQ(thumbnail.clipType, Enums::VideoClip);
    // The stored transition path differs from the computed one only in letter case: no repair.
    EXPECT_FALSE(doc->fullSaveRequired());

    const QString video = "{c1000000-0000-4000-8000-0000000000c1}";
    const QString effect = "{c3000000-0000-4000-8000-0000000000c3}";
    const QString title = "{c4000000-0000-4000-8000-0000000000c4}";
    const QString pip = "{ca000000-0000-4000-8000-0000000000ca}";
    // The expected value carries its type in the QVariant: times, enums, rectangles and structs
    // are compared as such and not as their stored text.
    struct Case
    {
        QString clip;
        QString key;
        QVariant expected;
    } cases[] = {
        {video, PK::Speed, 1.5},
        {video, PK::Volume, 80},
        {video, PK::LeftTrimSize, QVariant::fromValue(Time(10000000))},
        {video, PK::ClipDuration, QVariant::fromValue(Time(40000000))},
        {video, PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop)},
        {video, PK::CropRect, QRectF(0.25, 0.25, 0.5, 0.5)},
        {video, PK::RotateFlip, QVariant::fromValue(ClipProperties::RotateFlipStruct{90, true, false})},
        {video, PK::RightTransition,
         QVariant::fromValue(TransitionInfo{Time(10000000), "{c2000000-0000-4000-8000-0000000000c2}",
                                            "{c7000000-0000-4000-8000-0000000000c7}"})},
        {video, PK::TextEffects, QStringList{title}},
        {title, PK::TextColor, QColor(255, 0, 0)},
        {title, PK::BackColor, QColor(0, 0, 0, 128)},
        {title, PK::TextPosition, QVariant::fromValue(ClipProperties::Position_LeftTop)},
        {title, PK::TextSize, 1.25},
        {title, PK::Html, "<p>Лето</p>"},
        {"{c6000000-0000-4000-8000-0000000000c6}", "UnknownKey", QVariant()},
        {pip, PK::Opacity, 70},
        {"{c8000000-0000-4000-8000-0000000000c8}", PK::Volume, 150},
    };
    for (const Case &c : cases)
        EXPECT_EQ(doc->clipProperty(c.clip, c.key), c.expected) << c.clip.toStdString() << " " << c.key.toStdString();
    // The table expects an invalid value for this key, which a missing property could give as
    // well; this line shows that the key itself was kept.
    EXPECT_TRUE(doc->clip("{c6000000-0000-4000-8000-0000000000c6}")->hasProperty("UnknownKey"));
    EXPECT_EQ(doc->clip(title)->libUuid(), "{E039B817-954F-4CFA-8849-C75E3960653C}");
    const auto geometry = doc->clipProperty(pip, PK::PiPGeometry).value<ClipProperties::PiPGeometryStruct>();
    EXPECT_EQ(geometry.shapeType, Enums::Circle);
    EXPECT_EQ(geometry.effectType, Enums::Pulsation);
    const QVariantHash parameters = doc->clipProperty(effect, PK::EffectProperties).toHash();
    EXPECT_EQ(parameters.value("{487F6BE5-FD33-4B94-9488-753DD498CF25}"), QVariant(7));
    EXPECT_EQ(parameters.value("{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}"), QVariant(QColor(0, 255, 0)));
    // A parameter that is not converted stays in the hash as the JSON value it was, nested array
    // included.
    EXPECT_EQ(parameters.value("{F0000000-0000-4000-8000-00000000F000}").value<QJsonValue>(),
              QJsonValue(QJsonObject{{"kept", QJsonArray{true, 2}}}));

    EXPECT_EQ(doc->trackProperty("{75000000-0000-4000-8000-000000000075}", PK::IsPiP), QVariant(true));
    EXPECT_EQ(doc->trackIndex("{74000000-0000-4000-8000-000000000074}"), 4);
    EXPECT_EQ(doc->mainVideoTrack(false), "{70000000-0000-4000-8000-000000000070}");

    MediaLibraryModel *library = doc->libraryModel();
    const MediaLibraryItem holiday = library->itemByUuid("{a1000000-0000-4000-8000-0000000000a1}");
    // The media file named by the fixture does not exist, which marks the item but does not keep
    // it from loading.
    EXPECT_TRUE(holiday.fileMissing);
    EXPECT_TRUE(holiday.isUsed);
    EXPECT_EQ(holiday.properties.value("Notes").toList().size(), 3);
    EXPECT_EQ(library->itemByUuid("{a2000000-0000-4000-8000-0000000000a2}").properties.value(PK::Rotation), 90);
    // "IsUsed" of the file is recomputed: nothing shows this item.
    EXPECT_FALSE(library->itemByUuid("{a5000000-0000-4000-8000-0000000000a5}").isUsed);
    EXPECT_TRUE(library->itemByUuid("{311198a8-0ebe-4f96-8211-c5430ec65f41}").isUsed);
}

// Loads each file twice, once as stored and once with new clip uuids, and shows that the two
// differ in nothing but those uuids.
TEST_F(DocumentSerializerTest, RenewedIdentitiesKeepEveryCrossReference)
{
    // Identities are exact texts: a transition path spelled in other letters than its clips' uuids is
    // renewed apart from them (and then repaired), so this copy spells them alike.
    const QString handwritten =
        writeProject("handwritten.json",
                     withClipProperty(readObject(fixturePath("handwritten.json")), 3, 0, PK::TransitionPath,
                                      "{c1000000-0000-4000-8000-0000000000c1}_{c2000000-0000-4000-8000-0000000000c2}"));
    for (const QString &path : {fixturePath("current-layout.json"), fixturePath("older-layout.json"), handwritten}) {
        SCOPED_TRACE(path.toStdString());
        const auto plain = loadProject(path);
        const auto renewed = loadProject(path, true);
        ASSERT_TRUE(plain && renewed);
        ASSERT_EQ(renewed->clips().size(), plain->clips().size());

        // Each renewed clip is found again by what it shows and where; its text with the old uuids put
        // back must be the plain read's, references inside the properties included.
        QString text = timelineText(renewed.get());
        const QList<DocClipPtr> originals = plain->clips();
        for (const DocClipPtr &clip : renewed->clips()) {
            EXPECT_FALSE(plain->clip(clip->uuid()));
            // Library item, position, type and track together identify the clip. The track can be
            // compared directly because tracks keep their uuids, as checked below.
            const auto original = std::find_if(originals.cbegin(), originals.cend(), [&](const DocClipPtr &c) {
                return c->libUuid() == clip->libUuid() && c->clipPos() == clip->clipPos() &&
                       c->type() == clip->type() && plain->trackOfClip(c->uuid()) == renewed->trackOfClip(clip->uuid());
            });
            ASSERT_NE(original, originals.cend());
            // Replaces every occurrence in the whole dump, so references to this clip from the
            // properties of others are put back too. A reference that was not renewed along with
            // its clip would remain as a difference or be missed by the comparison's other side.
            text.replace(clip->uuid(), (*original)->uuid());
        }
        QStringList lines = text.split(QLatin1Char('\n'));
        // Sorting both dumps makes the comparison independent of the order in which the clips are
        // listed.
        lines.sort();
        QStringList plainLines = timelineText(plain.get()).split(QLatin1Char('\n'));
        plainLines.sort();
        EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), plainLines.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(renewed->trackUuids(), plain->trackUuids());
        // The transition paths were renewed together with their clips, so there was nothing to
        // repair.
        EXPECT_FALSE(renewed->fullSaveRequired());
    }
}

// Puts clips that cannot be created into both layouts and expects them to be reported while the
// three good ones load.
TEST_F(DocumentSerializerTest, ClipWithoutLibraryItemIsSkippedAndTheRestLoads)
{
    QJsonObject current = readObject(fixturePath("current-layout.json"));
    QJsonArray clips = trackClips(current, 0);
    QJsonObject lost = clips.at(0).toObject();
    lost["LibUuid"] = "{deleted-item}";
    lost["Uuid"] = "{c0000000-0000-4000-8000-00000000dead}";
    // Placed first, so a reader that gave up at the bad clip would lose the good ones after it.
    clips.insert(0, lost);
    const QString currentPath = writeProject("current.json", withTrackClips(current, 0, clips));

    QJsonObject older = readObject(fixturePath("older-layout.json"));
    QJsonObject timeline = older["Timeline"].toObject();
    QJsonArray loose = timeline["Clips"].toArray();
    loose.insert(0, lost);
    // And a clip that the placements put on a track the file does not hold.
    QJsonObject orphan = clips.at(1).toObject();
    // clips already has the lost clip in front, so index 1 is the fixture's first clip. Its
    // library item exists, and the missing track is the one reason to skip it.
    orphan["Uuid"] = "{c0000000-0000-4000-8000-0000000000af}";
    loose.append(orphan);
    QJsonArray placement = timeline["ClipTracks"].toArray();
    // Each entry maps a clip's uuid to a track's. The lost clip gets a track that exists, so only
    // its library item can rule it out.
    placement.append(QJsonObject{{lost["Uuid"].toString(), "{71000000-0000-4000-8000-000000000001}"},
                                 {orphan["Uuid"].toString(), "{7f000000-0000-4000-8000-00000000007f}"}});
    timeline["Clips"] = loose;
    timeline["ClipTracks"] = placement;
    older["Timeline"] = timeline;
    const QString olderPath = writeProject("older.json", older);

    const QStringList skipped{"{c0000000-0000-4000-8000-00000000dead}", "{c0000000-0000-4000-8000-0000000000af}"};
    for (const QString &path : {currentPath, olderPath}) {
        DocumentSerializer reader;
        const auto doc = loadProject(path, false, &reader);
        ASSERT_TRUE(doc);
        // The current layout holds just the lost clip; the older one reports both, in file order.
        EXPECT_EQ(reader.skippedClips(), path == currentPath ? QStringList(skipped.mid(0, 1)) : skipped);
        EXPECT_EQ(doc->clips().size(), 3);
        EXPECT_TRUE(doc->trackOfClip("{c0000000-0000-4000-8000-00000000dead}").isEmpty());
        EXPECT_EQ(doc->clipsOfTrack("{71000000-0000-4000-8000-000000000001}").size(), 2);
    }
}

// Stores the path as computed, in upper case, with the two clips swapped and not at all. The first
// two must be left alone, the last two repaired.
TEST_F(DocumentSerializerTest, TransitionPathsAreRepairedOnlyWhenTheyDisagree)
{
    const QJsonObject top = readObject(fixturePath("handwritten.json"));
    const QString computed = "{c1000000-0000-4000-8000-0000000000c1}_{c2000000-0000-4000-8000-0000000000c2}";
    struct Case
    {
        QJsonValue stored;
        bool repaired;
    } cases[] = {{computed, false},
                 {computed.toUpper(), false},
                 {QString("{c2000000-0000-4000-8000-0000000000c2}_{c1000000-0000-4000-8000-0000000000c1}"), true},
                 {QJsonValue(QJsonValue::Undefined), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(compactJson(c.stored).toStdString());
        const QString path = writeProject("transition.json", withClipProperty(top, 3, 0, PK::TransitionPath, c.stored));
        const auto doc = loadProject(path);
        ASSERT_TRUE(doc);
        // A repair shows as a request for a full save, since the file on disk no longer matches
        // the document.
        EXPECT_EQ(doc->fullSaveRequired(), c.repaired);
        const QString path2 =
            doc->clipProperty("{c7000000-0000-4000-8000-0000000000c7}", PK::TransitionPath).toString();
        // Ignores case because an upper-case path counts as agreeing and is kept as spelled.
        EXPECT_EQ(path2.compare(computed, Qt::CaseInsensitive), 0);
        // The repair must not appear as a change made by the user.
        EXPECT_TRUE(doc->undoStack()->isClean());
    }
}

// Sets the position and duration of an effect clip to zero and expects three and four seconds
// after the load, taken from the clip it belongs to.
TEST_F(DocumentSerializerTest, EffectClipsSavedWithoutPlaceTakeTheirOwnersPlace)
{
    QJsonObject top = readObject(fixturePath("handwritten.json"));
    top = withClipProperty(top, 1, 1, PK::ClipPos, "0");
    top = withClipProperty(top, 1, 1, PK::ClipDuration, "0");
    const auto doc = loadProject(writeProject("effects.json", top));
    ASSERT_TRUE(doc);
    const DocClipPtr motion = doc->clip("{c9000000-0000-4000-8000-0000000000c9}");
    EXPECT_EQ(motion->clipPos().ticks(), 30000000);
    EXPECT_EQ(motion->clipDuration().ticks(), 40000000);
    EXPECT_TRUE(doc->fullSaveRequired());
    // The correction is made outside the undo stack, so the user cannot undo back to the zero
    // values.
    EXPECT_EQ(doc->undoStack()->count(), 0);
}

// Removes the stored index from all tracks, so the place has to follow from the type alone, and
// adds two tracks to test a clash and an incomplete entry.
TEST_F(DocumentSerializerTest, CurrentLayoutTrackPlacesByIndexOrType)
{
    // Without "Index" a title track goes to 4 and a second video track takes the first one's place 1.
    QJsonObject top = readObject(fixturePath("current-layout.json"));
    QJsonObject timeline = top["Timeline"].toObject();
    QJsonArray tracks = timeline["Tracks"].toArray();
    for (int i = 0; i < tracks.size(); ++i) {
        QJsonObject track = tracks.at(i).toObject();
        track.remove("Index");
        tracks[i] = track;
    }
    tracks.append(QJsonObject{
        {"Uuid", "{79000000-0000-4000-8000-000000000009}"}, {"Type", "VideoTrack"}, {"Properties", QJsonObject{}}});
    tracks.append(QJsonObject{{"Uuid", "{7a000000-0000-4000-8000-00000000000a}"}, {"Type", "AudioTrack"}});
    timeline["Tracks"] = tracks;
    top["Timeline"] = timeline;
    const auto doc = loadProject(writeProject("indexes.json", top));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->trackIndex("{72000000-0000-4000-8000-000000000002}"), 4);
    EXPECT_EQ(doc->trackIndex("{79000000-0000-4000-8000-000000000009}"), 1);
    // The first video track lost its place to the later one and is no longer in the order, hence
    // -1.
    EXPECT_EQ(doc->trackIndex("{71000000-0000-4000-8000-000000000001}"), -1);
    // A track without "Properties" is not read at all.
    EXPECT_EQ(doc->trackType("{7a000000-0000-4000-8000-00000000000a}"), Enums::UndefinedTrack);
}

// Feeds damaged, mistyped and extreme input to both ways of reading bytes. What is refused must
// leave the document unloaded; what is accepted must be consistent enough to be saved and read
// again.
TEST_F(DocumentSerializerTest, DamagedOrHostileFilesFailCleanly)
{
    const QByteArray good = readBytes(fixturePath("handwritten.json"));
    QByteArray deep(5000, '[');
    // The arrays are closed and lie below five other levels, the top object, Library, Clips, the
    // clip and Properties. That makes 1005 levels, still within the parser's 1,024, so this one
    // loads.
    QByteArray deepObject =
        "{\"Meta\":{\"DocType\":\"Pro\",\"Uuid\":\"{x}\"},\"Library\":{\"Clips\":[{\"Properties\":{\"N\":" +
        QByteArray(1000, '[') + QByteArray(1000, ']') + "}}]}}";
    struct Case
    {
        const char *what;
        // Holds arbitrary bytes. The row that starts with a zero byte states its length, because a
        // plain literal would end there.
        QByteArray bytes;
        bool loads;
        // The exact text expected from errorText; it is empty for files that load and also for
        // some that are refused.
        const char *error;
    } cases[] = {
        {"empty", QByteArray(), false, ""},
        {"array", "[1,2]", false, ""},
        {"empty object", "{}", false, ""},
        {"truncated", good.left(good.size() / 2), false, ""},
        {"binary", QByteArray("\x00\xff\xfe{\"Meta\"", 10), false, ""},
        {"deep nesting", deep, false, ""},
        {"no meta", "{\"Library\":{}}", false, "Invalid json: no doc meta"},
        {"meta not an object", "{\"Meta\":[1]}", false, "JSON error:DocTypenot found"},
        {"meta without uuid", "{\"Meta\":{\"DocType\":\"Pro\"}}", false, "JSON error:Uuidnot found"},
        {"nested values", deepObject, true, ""},
        {"wrong types", R"({"Meta":{"DocType":5,"Uuid":[],"Title":{},"CreatedTimestamp":7,"Size":"big",
            "AspectRatioV2":"wide","Thumbnail":[]},"Library":{"Clips":[5,"x",null,{"Type":3,"Folders":[],
            "Properties":[1]}]},"Timeline":{"Tracks":[1,{"Uuid":5,"Type":"VideoTrack","Properties":[],"Index":"0",
            "Clips":{"a":1}},{"Uuid":"{t}","Type":"VideoTrack","Properties":{},"Clips":[1,{"Uuid":null,
            "Type":"VideoClip","LibUuid":"{311198a8-0ebe-4f96-8211-c5430ec65f41}","Properties":5}]}]}})",
         true, ""},
        {"huge numbers", R"({"Meta":{"DocType":"Pro","Uuid":"{u}","AspectRatioV2":1e308,"Size":{"Width":1e300,
            "Height":-1e300},"GraphicalDuration":"99999999999999999999999"},"Timeline":{"TrackIndexes":[
            {"2147483647":"{t}","-5":"{t}","1e9":"{t}"}],"ClipTracks":[{"{c}":"{t}"}],"Tracks":[{"Uuid":"{t}",
            "Type":"VideoTrack","Properties":{},"Index":1e300}],"Clips":[{"Uuid":"{c}","Type":"ColorClip",
            "LibUuid":"{311198a8-0ebe-4f96-8211-c5430ec65f41}","Properties":{"ClipPos":"9223372036854775807",
            "ClipDuration":"9223372036854775807","Speed":1e308,"Volume":1e300,"TextSize":-1e308}}]}})",
         true, ""},
        {"duplicates", R"({"Meta":{"DocType":"Pro","Uuid":"{u}"},"Timeline":{"Tracks":[
            {"Uuid":"{t}","Type":"VideoTrack","Properties":{},"Index":0,"Clips":[{"Uuid":"{c}","Type":"ColorClip",
            "LibUuid":"{311198a8-0ebe-4f96-8211-c5430ec65f41}"}]},{"Uuid":"{t}","Type":"VideoTrack","Properties":{},
            "Index":3,"Clips":[{"Uuid":"{c}","Type":"ColorClip","LibUuid":"{311198a8-0ebe-4f96-8211-c5430ec65f41}"}]}]}})",
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        DocumentSerializer reader;
        EXPECT_EQ(reader.loadFromBytes(&doc, c.bytes), c.loads);
        EXPECT_EQ(reader.errorText().toStdString(), c.error);
        DocumentSerializer creator;
        // createFromBytes makes the document itself and the caller owns it. It must accept and
        // refuse the same input as loadFromBytes.
        std::unique_ptr<Document> created(creator.createFromBytes(c.bytes));
        EXPECT_EQ(created != nullptr, c.loads);
        if (!c.loads) {
            EXPECT_FALSE(doc.libraryLoaded() || doc.timelineLoaded());
            continue;
        }
        // What loaded is a consistent project: every track in the order exists once, every clip sits
        // on a track, and it survives being written and read again.
        QSet<QString> seen;
        // The row with duplicates lists the same track uuid twice; it may enter the order once.
        for (const QString &track : doc.trackUuids()) {
            EXPECT_NE(doc.trackType(track), Enums::UndefinedTrack);
            EXPECT_FALSE(seen.contains(track));
            seen.insert(track);
        }
        for (const DocClipPtr &clip : doc.clips())
            EXPECT_FALSE(doc.trackOfClip(clip->uuid()).isEmpty());
        const QString path = dir.filePath("hostile.json");
        // Removes the file of the previous row, so that the reload below cannot succeed on an old
        // copy.
        QFile::remove(path);
        DocumentSerializer writer;
        EXPECT_TRUE(writer.save(&doc, path)) << writer.errorText().toStdString();
        EXPECT_TRUE(loadProject(path));
    }
    // Every truncation of a real project fails without a crash.
    for (int length = 0; length < good.size(); length += 97) {
        Document doc;
        DocumentSerializer reader;
        EXPECT_FALSE(reader.loadFromBytes(&doc, good.left(length))) << length;
    }
}

// Goes through the reasons for which a listing refuses a path, then checks that a good file yields
// its Meta part alone, on the GUI thread and on a worker.
TEST_F(DocumentSerializerTest, LoadMetaReadsOnlyMetaOrSaysWhy)
{
    const QString garbage = dir.filePath("garbage.json");
    writeBytes(garbage, "not json at all");
    const QString noMeta = writeProject("nometa.json", QJsonObject{{"Library", QJsonObject{}}});
    const QString noType = writeProject("notype.json", QJsonObject{{"Meta", QJsonObject{{"Title", "x"}}}});
    const QString pipe = dir.filePath("pipe.json");
    // Nothing ever writes to this pipe. An ordinary open for reading would wait for a writer and
    // hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = dir.filePath("link.json");
    // The link leads to a good project, so the refusal concerns the link and not the content.
    ASSERT_TRUE(QFile::link(fixturePath("handwritten.json"), link));
    // Past the limit (128 MiB, twenty times the largest real project): refused before any byte is
    // read. The file is sparse, so it costs no disk.
    const QString huge = dir.filePath("huge.json");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(DocumentSerializer::MaxProjectFileBytes + 1));
    }
    const QString cut = dir.filePath("cut.json");
    // Almost the whole file is intact, yet the missing end must be noticed when listing, too.
    writeBytes(cut, readBytes(fixturePath("handwritten.json")).chopped(2));
    struct Case
    {
        QString path;
        const char *error;
    } cases[] = {{dir.filePath("missing.json"), "File not found"},
                 {dir.path(), "Can't open file for reading: Not a regular file"},
                 {pipe, "Can't open file for reading: Not a regular file"},
                 {link, "Can't open file for reading: Too many levels of symbolic links"},
                 {huge, "Can't open file for reading: File too large"},
                 {cut, "Invalid json: can't init json doc"},
                 {garbage, "Invalid json: can't init json doc"},
                 {noMeta, "Invalid json: no doc meta"},
                 {noType, "JSON error:DocTypenot found"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        DocumentSerializer reader;
        // A reader of its own for each row, so the error text cannot be left over from the row
        // before.
        EXPECT_EQ(reader.loadMeta(c.path, nullptr), nullptr);
        EXPECT_EQ(reader.errorText().toStdString(), c.error);
    }

    QObject parent;
    DocumentSerializer reader;
    // The parent owns the returned document, so it is not deleted here.
    Document *doc = reader.loadMeta(fixturePath("handwritten.json"), &parent);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->parent(), &parent);
    EXPECT_EQ(doc->storagePath(), fixturePath("handwritten.json"));
    EXPECT_EQ(doc->uuid(), "{d0c00000-0000-4000-8000-00000000d0c0}");
    EXPECT_FALSE(doc->libraryLoaded() || doc->timelineLoaded() || doc->metaChanged());
    EXPECT_TRUE(doc->trackUuids().isEmpty());
    // The item is in the file's library, but that part was not read: an unknown uuid gives an item
    // of undefined type.
    EXPECT_EQ(doc->libraryModel()->itemByUuid("{a1000000-0000-4000-8000-0000000000a1}").clipType, Enums::UndefinedClip);

    // Listing from a worker: the document still belongs where its parent lives.
    Document *listed = waitSpinning(onWorker([&parent] {
        // A QObject belongs to the thread that creates it and cannot take a parent from another
        // thread. The document therefore has to end up on the parent's thread, which the checks
        // below confirm.
        DocumentSerializer worker;
        return worker.loadMeta(fixturePath("current-layout.json"), &parent);
    }));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->thread(), parent.thread());
    EXPECT_EQ(listed->parent(), &parent);
}

// Loads a large project on a worker into a document that lives on the GUI thread and records the
// thread on which each signal is sent.
TEST_F(DocumentSerializerTest, WorkerLoadChangesGuiObjectsOnlyOnTheGuiThread)
{
    const QString path = writeProject("big.json", generatedProject(300, 20));
    DocumentSerializer lister;
    std::unique_ptr<Document> doc(lister.loadMeta(path, nullptr));
    ASSERT_TRUE(doc);

    QSet<QThread *> threads;
    // Connected without a context object, the lambda is called directly in the thread that emits
    // the signal. With a receiver on the GUI thread the call could be queued, and the recorded
    // thread would always look right.
    auto note = [&threads] { threads.insert(QThread::currentThread()); };
    QObject::connect(doc.get(), &Document::trackAdded, note);
    QObject::connect(doc.get(), &Document::clipAdded, note);
    QObject::connect(doc.get(), &Document::graphicalDurationChanged, note);
    QObject::connect(doc->libraryModel(), &QAbstractItemModel::modelReset, note);
    QObject::connect(doc->undoStack(), &QUndoStack::cleanChanged, note);
    QObject::connect(doc->undoStack(), &QUndoStack::indexChanged, note);

    DocumentSerializer reader;
    // The lambda uses reader, doc and path by reference; that holds because waitSpinning returns
    // only after the worker is done.
    const bool loaded = waitSpinning(onWorker([&] { return reader.load(doc.get(), path); }));
    ASSERT_TRUE(loaded) << reader.errorText().toStdString();
    EXPECT_EQ(doc->clips().size(), 600);
    // Equality also rules out an empty set, so at least one signal must have been seen.
    EXPECT_EQ(threads, QSet<QThread *>{QThread::currentThread()});
    // Clips created during the load must belong to the document's thread, not to the worker that
    // read them.
    for (const DocClipPtr &clip : doc->clips())
        ASSERT_EQ(clip->thread(), doc->thread());
    for (QObject *child : doc->children())
        EXPECT_EQ(child->thread(), doc->thread());
    EXPECT_EQ(doc->storagePath(), path);
}

// Small files are read from the allocator's heap, large ones (megabytes) into memory of their own
// advised for huge pages; either way the text read is the file's, to its last byte.
// The start-up listing scans each file for its Meta part; opening parses the whole file. A file is
// listed exactly when it can be opened, and a file that is not listed says why by the reading rules:
// nothing for an array or an object without members, "can't init" for what no parser takes (brackets
// that do not match, nesting deeper than the parser allows: 1,024 levels, the top value one of them).
TEST_F(DocumentSerializerTest, ListingAndOpeningAgreeOnEveryFile)
{
    // The Meta object is left open on purpose. A case closes it with a brace of its own and can
    // add members before that, as the one with "Deep" does.
    const QByteArray meta = R"("Meta":{"DocType":"Pro","Uuid":"{d0c00000-0000-4000-8000-00000000d0c0}")";
    // levels of arrays (or objects) below a member, the member's own value being the first
    const auto arrays = [](int levels) -> QByteArray { return QByteArray(levels, '[') + QByteArray(levels, ']'); };
    // Each level is an object with one member, and the innermost holds 0: two levels give
    // {"k":{"k":0}}.
    const auto objects = [](int levels) -> QByteArray {
        QByteArray text;
        for (int i = 0; i < levels; ++i)
            text += "{\"k\":";
        return text + "0" + QByteArray(levels, '}');
    };
    // The nesting in each row counts the levels around the helper's text: 1023 arrays under a top
    // member make 1,024, while inside Meta 1022 are enough. listingError is what loadMeta leaves;
    // the error of load is not compared.
    struct Case
    {
        const char *what;
        QByteArray file;
        bool opens;
        const char *listingError;
    } cases[] = {
        {"a project", "{" + meta + "}}", true, ""},
        {"1,024 levels beside Meta", "{" + meta + "},\"Extra\":" + arrays(1023) + "}", true, ""},
        {"1,025 levels beside Meta", "{" + meta + "},\"Extra\":" + arrays(1024) + "}", false,
         "Invalid json: can't init json doc"},
        {"1,025 levels of objects after Meta", "{" + meta + "},\"Timeline\":{\"x\":" + objects(1023) + "}}", false,
         "Invalid json: can't init json doc"},
        {"1,024 levels inside Meta", "{" + meta + ",\"Deep\":" + arrays(1022) + "}}", true, ""},
        {"1,025 levels inside Meta", "{" + meta + ",\"Deep\":" + arrays(1023) + "}}", false,
         "Invalid json: can't init json doc"},
        {"1,025 levels before Meta", "{\"Library\":" + arrays(1024) + "," + meta + "}}", false,
         "Invalid json: can't init json doc"},
        {"brackets that do not match", "{" + meta + "},\"Extra\":[{]}}", false, "Invalid json: can't init json doc"},
        {"a value run into a bracket", "{" + meta + "},\"Extra\":1[]}", false, "Invalid json: can't init json doc"},
        {"an array holding a project", "[{" + meta + "}}]", false, ""},
        {"an empty array", "[ ]", false, ""},
        {"an empty object", "{ }", false, ""},
        {"a deep array", arrays(1025), false, "Invalid json: can't init json doc"},
        {"no Meta", "{\"Library\":{}}", false, "Invalid json: no doc meta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("agree.json"));
        ASSERT_TRUE(writeBytes(path, c.file));
        DocumentSerializer lister;
        std::unique_ptr<Document> listed(lister.loadMeta(path, nullptr));
        Document opened;
        DocumentSerializer opener;
        EXPECT_EQ(opener.load(&opened, path), c.opens);
        // The same flag is expected of both readers, which is the agreement this case is about.
        EXPECT_EQ(listed != nullptr, c.opens);
        EXPECT_EQ(lister.errorText().toStdString(), c.listingError);
    }
}

// Writes three sizes in turn under one name and checks the clip count after each load.
TEST_F(DocumentSerializerTest, SmallAndLargeFilesLoadWhole)
{
    for (const int clipCount : {1, 40, 4000}) {
        SCOPED_TRACE(clipCount);
        const QString path = writeProject(QStringLiteral("sized.json"), SyntheticProject(clipCount, 10).toJson());
        const auto doc = loadProject(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->clips().size(), clipCount);
        // Looks up the clip with the last number, so that a reading that lost some of the clips
        // does not pass unnoticed.
        EXPECT_TRUE(doc->clip(SyntheticProject::clipUuid(clipCount - 1)));
    }
    // The file left on disk is the one with 4000 clips. This makes sure it is over 4 MiB, so the
    // case really covers a large file.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("sized.json"))).size(), qint64(4) << 20);
}

// Changes both the title and the clips on disk, then loads the file into a document that is
// already loaded. The new title arrives, the changed timeline does not.
TEST_F(DocumentSerializerTest, SecondLoadRereadsOnlyMeta)
{
    QJsonObject top = readObject(fixturePath("current-layout.json"));
    const QString path = writeProject("twice.json", top);
    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    const QString before = timelineText(doc.get()) + libraryText(doc.get());

    QJsonObject meta = top["Meta"].toObject();
    meta["Title"] = "Новое имя";
    top["Meta"] = meta;
    // Empties the first track in the file, so reading the timeline again would change the dump
    // taken before.
    writeProject("twice.json", withTrackClips(top, 0, QJsonArray()));
    QSignalSpy added(doc.get(), &Document::clipAdded);
    DocumentSerializer reader;
    ASSERT_TRUE(reader.load(doc.get(), path));
    EXPECT_EQ(doc->title(), "Новое имя");
    // Shows that the clips were not removed and created anew, which comparing the dumps alone
    // could miss.
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(QString(timelineText(doc.get()) + libraryText(doc.get())).toStdString(), before.toStdString());
}

// Unloads a full project, checks what is left and loads it into the same document again.
TEST_F(DocumentSerializerTest, UnloadReturnsToMetaOnlyAndLoadsAgain)
{
    const auto doc = loadProject(fixturePath("handwritten.json"));
    ASSERT_TRUE(doc);
    const QString loaded = projectText(doc.get());
    // Counted before unloading, because the colour samples are expected to outlive it while the
    // user's and the removed items go.
    const int colourSamples = doc->libraryModel()->itemCountInFolder(MediaItemsUuids::ColorSamplesFolder);

    DocumentSerializer serializer;
    serializer.unload(doc.get());
    EXPECT_FALSE(doc->libraryLoaded() || doc->timelineLoaded() || doc->libraryChanged());
    EXPECT_TRUE(doc->trackUuids().isEmpty());
    EXPECT_TRUE(doc->clips().isEmpty());
    EXPECT_TRUE(doc->mainVideoTrack(false).isEmpty());
    EXPECT_EQ(doc->libraryModel()->itemCountInFolder(MediaItemsUuids::UsersFolder), 0);
    EXPECT_EQ(doc->libraryModel()->itemCountInFolder(MediaItemsUuids::RemovedFolder), 0);
    EXPECT_EQ(doc->libraryModel()->itemCountInFolder(MediaItemsUuids::ColorSamplesFolder), colourSamples);
    EXPECT_EQ(doc->title(), "Отпуск, вручную");

    ASSERT_TRUE(serializer.load(doc.get(), fixturePath("handwritten.json")));
    // Anything the unload had left behind would show here as an addition to the first dump.
    EXPECT_EQ(projectText(doc.get()).toStdString(), loaded.toStdString());
}

TEST_F(DocumentSerializerTest, WorkerReadingItsOwnDocumentNeedsNoAnswerFromABusyGuiThread)
{
    // A thumbnail job reads a project into a document of its own while the GUI thread may be busy
    // (waiting for the job's pool at exit): the read finishes instead of waiting for it forever.
    const QString path = writeProject("own.json", generatedProject(20, 5));
    // The path is captured by value and the document is created inside the lambda, so the read
    // shares no document with the GUI thread.
    QFuture<int> read = onWorker([path] {
        DocumentSerializer reader;
        std::unique_ptr<Document> doc(reader.loadMeta(path, nullptr));
        // -1 stands for a failed read, which cannot be mistaken for a number of clips.
        return doc && reader.load(doc.get(), path) ? doc->clips().size() : -1;
    });
    // Blocks without running events, unlike waitSpinning: this plays the busy GUI thread.
    read.waitForFinished();
    // Needed by hand here, because the result was not collected through waitSpinning.
    takeOver();
    EXPECT_EQ(read.result(), 40);
    // The questions it left behind are answered harmlessly once the GUI thread gets to them.
    QCoreApplication::processEvents();
}
