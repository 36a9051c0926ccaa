/*
 * Checks how a Document describes the picture of its first visual scene, and how audio clips get
 * waveform peaks from a file kept beside their recording. Edits leave a thumbnail update pending;
 * it runs either when thumbnailParams() is called or when the document's timer fires, and
 * thumbnailChanged carries the new value. The tests therefore count signals around such calls, and
 * one drives the edits from a second thread while a message log listens for Qt warnings. The
 * waveform test works through the clips' temporary "waveform" property, first by loading peaks
 * directly and then by reading a whole project.
 */
#include "tests/document/documentfixture.h"

#include "document/clipshiftcommand.h"
#include "document/idocumenthost.h"
#include "library/mediaitemsuuids.h"
#include "storage/documentserializer.h"
#include "storage/textpresetsrepository.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSequentialIterable>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace kvtest;
namespace PK = PropertyKeys;

namespace {

const QString RedSample = QStringLiteral("{311198a8-0ebe-4f96-8211-c5430ec65f41}");
const QString NoPreset = QStringLiteral("{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}");

// The spy must hold at least one emission, because last() on an empty list is not allowed. Only
// the newest emission is looked at, so callers that care how many there were check count() as
// well.
ThumbnailParams lastAnnounced(const QSignalSpy &spy)
{
    return spy.last().at(0).value<ThumbnailParams>();
}

// The text model belongs to the shared document host and outlives a single test, so the row count
// decides whether it still needs filling.
void fillTextPresets()
{
    MediaLibraryModel *texts = IDocumentHost::instance()->modelByClipType(Enums::TextClip);
    if (texts->rowCount() == 0) {
        TextPresetsRepository repository(false);
        texts->setRepository(&repository);
    }
}

// A missing property also comes back as an empty vector here. To tell "no peaks" from "empty
// peaks", check isValid() on the property itself, as the voice-over test does.
QVector<signed char> waveformOf(const DocClipPtr &clip)
{
    return clip->tempProperty(QStringLiteral("waveform")).value<QVector<signed char>>();
}

} // namespace

TEST_F(DocumentFixture, ThumbnailFollowsTheFirstVisualSceneOfTheMainTrack)
{
    fillTextPresets();
    QSignalSpy changed(doc.get(), &Document::thumbnailChanged);
    const QString later = addVideo(secs(5));
    const QString colour = doc->createClip(Enums::ColorClip, videoTrack, RedSample, Time(), secs(5));

    // Edits of the first scene postpone the update; asking for the value runs it at once, once.
    ThumbnailParams params = doc->thumbnailParams();
    // Two clips were created, yet one announcement is expected: pending edits collapse into a
    // single update, which the call to thumbnailParams() runs.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(params.clipType, Enums::ColorClip);
    EXPECT_EQ(params.libUuid, RedSample);
    EXPECT_TRUE(params.filePath.isEmpty());
    EXPECT_EQ(params.point, Time());
    EXPECT_EQ(params.brush, doc->clipProperty(colour, PK::Brush).value<QBrush>());
    // With no edit since the last call nothing is pending, so reading again must not announce
    // again.
    doc->thumbnailParams();
    EXPECT_EQ(changed.count(), 1);

    const QString textTrack = doc->textTrackAbove(videoTrack);
    const QString title = doc->createClip(Enums::TextClip, textTrack, NoPreset, Time(), secs(5),
                                          {{PK::Html, QStringLiteral("<p>Море</p>")}});
    // The title reaches the thumbnail through this link: the colour clip lists the text clip's
    // uuid, and the thumbnail then shows that clip's Html. Creating the text clip and linking it
    // are two edits, but the count below rises only from 1 to 2.
    doc->setClipProperty(colour, PK::TextEffects, QStringList{title}, Enums::DontMerge);
    EXPECT_EQ(doc->thumbnailParams().title, "<p>Море</p>");
    EXPECT_EQ(changed.count(), 2);

    // With the colour gone the video is first: its file, its left trim, no title.
    doc->deleteClip(colour);
    doc->setClipProperty(later, PK::ClipPos, tv(Time()), Enums::DontMerge);
    params = doc->thumbnailParams();
    EXPECT_EQ(params.clipType, Enums::VideoClip);
    EXPECT_EQ(params.filePath, video.file.absoluteFilePath());
    EXPECT_EQ(params.mediaDuration, secs(10));
    EXPECT_TRUE(params.title.isEmpty());

    // Without visual scenes the empty value is announced.
    doc->deleteClip(later);
    // This call runs the update left pending by the deletion, so the spy may be read only after
    // it; before that its last entry still describes the earlier scene.
    params = doc->thumbnailParams();
    EXPECT_EQ(params.clipType, Enums::UndefinedClip);
    EXPECT_TRUE(params.filePath.isEmpty());
    EXPECT_EQ(lastAnnounced(changed).clipType, Enums::UndefinedClip);
}

TEST(DocumentThumbnail, WaitsForBothPartsAndIgnoresTheBrushOfOtherKinds)
{
    Document unloaded;
    QSignalSpy quiet(&unloaded, &Document::thumbnailChanged);
    // Nothing has been loaded into this document, so even a direct request for the update has to
    // stay silent.
    unloaded.updateThumbnail();
    EXPECT_EQ(quiet.count(), 0);

    // A stored description that differs from the computed one only by the brush of a video scene.
    const QJsonObject project{
        {"Meta", QJsonObject{{"DocType", "Pro"},
                             {"Uuid", "{d0000000-0000-4000-8000-000000000001}"},
                             {"Thumbnail", QJsonObject{{"FilePath", "/media/a.mp4"},
                                                       {"TotalDuration", "100000000"},
                                                       {"Point", "0"},
                                                       {"LibUuid", "{a0000000-0000-4000-8000-000000000001}"},
                                                       {"Type", "VideoClip"},
                                                       {"Title", ""},
                                                       {"Brush", QJsonObject{{"Solid", "#ffff0000"}}}}}}},
        {"Library",
         QJsonObject{{"Clips", QJsonArray{QJsonObject{{"Type", "VideoClip"},
                                                      {"Uuid", "{a0000000-0000-4000-8000-000000000001}"},
                                                      {"FilePath", "/media/a.mp4"},
                                                      {"Folders", QString(MediaItemsUuids::UsersFolder)},
                                                      {"Properties", QJsonObject{{"Duration", "100000000"}}}}}}}},
        {"Timeline",
         QJsonObject{
             {"Tracks", QJsonArray{QJsonObject{
                            {"Uuid", "{70000000-0000-4000-8000-000000000001}"},
                            {"Type", "VideoTrack"},
                            {"Properties", QJsonObject{}},
                            {"Clips", QJsonArray{QJsonObject{{"Type", "VideoClip"},
                                                             {"Uuid", "{c0000000-0000-4000-8000-000000000001}"},
                                                             {"LibUuid", "{a0000000-0000-4000-8000-000000000001}"},
                                                             {"Properties", QJsonObject{{"ClipPos", "0"}}}}}}}}}}}};
    Document doc;
    DocumentSerializer reader;
    ASSERT_TRUE(reader.loadFromBytes(&doc, QJsonDocument(project).toJson()));
    // The spy is attached after loading, so only what updateThumbnail() itself announces is
    // counted.
    QSignalSpy changed(&doc, &Document::thumbnailChanged);
    doc.updateThumbnail();
    EXPECT_EQ(changed.count(), 0);
    // The brush from the stored description is still there, which shows that the computed value
    // did not replace it: a difference in the brush alone does not count as a change for a video
    // scene.
    EXPECT_EQ(doc.thumbnailParams().brush.color(), QColor(Qt::red));
}

namespace {

// Every message Qt gives while it is installed, from whichever thread.
class MessageLog
{
public:
    // s_log is set before the handler is installed because record() follows it without a null
    // check, and a message may arrive from another thread at once. Only one log may exist at a
    // time, since a second would take over s_log and clear it when destroyed.
    MessageLog()
    {
        s_log = this;
        m_previous = qInstallMessageHandler(&MessageLog::record);
    }
    // The order mirrors the constructor: the earlier handler goes back first, so that no new
    // message is sent to record() once s_log is null.
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    QStringList messages() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_messages;
    }

private:
    // Qt takes a plain function pointer as its handler, so this is static and finds the log
    // through s_log. The earlier handler is not called, which means messages are collected here
    // instead of being printed.
    static void record(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        std::lock_guard<std::mutex> guard(s_log->m_mutex);
        s_log->m_messages.append(message);
    }

    static MessageLog *s_log;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_messages;
};

MessageLog *MessageLog::s_log = nullptr;

} // namespace

// The storyboard may drive edits from its placement worker. Each edit that changes the first scene
// asks for the thumbnail update after a delay; a timer of the GUI thread cannot be started from the
// worker, so the start is handed over and the update still comes, on the GUI thread.
TEST(DocumentThumbnail, AnEditOnAWorkerThreadStillUpdatesTheThumbnailOnTheGuiThread)
{
    struct Case
    {
        const char *edit;
        // Runs on the worker; the scene at 0 afterwards is the one that shows `expectedPath`.
        std::function<void(Document &, const QString &track, const QString &photoItem, const QString &placed)> run;
        const char *expectedPath;
    };
    const std::vector<Case> cases = {
        {"a scene created at the start",
         [](Document &doc, const QString &track, const QString &photoItem, const QString &) {
             doc.createClip(Enums::PhotoClip, track, photoItem, Time(), secs(3));
         },
         "/media/photo.jpg"},
        {"a scene moved to the start",
         [](Document &doc, const QString &, const QString &, const QString &placed) {
             doc.setClipProperty(placed, PK::ClipPos, tv(Time()), Enums::DontMerge);
         },
         "/media/landscape.mp4"},
        {"a scene shifted to the start with the rest",
         [](Document &doc, const QString &, const QString &, const QString &placed) {
             // push() runs the command's redo at once, so the shift from 4 s to 0 happens on the
             // worker. The undo stack owns the command from then on.
             doc.undoStack()->push(new ClipShiftCommand(&doc, {{placed, secs(4), Time()}}));
         },
         "/media/landscape.mp4"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.edit);
        Document doc(DocType::Simple, 16.0 / 9.0);
        const MediaLibraryItem video =
            mediaItem(Enums::VideoClip, secs(10), QSize(1920, 1080), QStringLiteral("/media/landscape.mp4"));
        const MediaLibraryItem photo =
            mediaItem(Enums::PhotoClip, Time(), QSize(640, 480), QStringLiteral("/media/photo.jpg"));
        doc.libraryModel()->mergeItems({video, photo});
        const QString track = doc.mainVideoTrack(false);
        const QString placed = doc.createClip(Enums::VideoClip, track, video.uuid, secs(4), Time());
        doc.thumbnailParams(); // nothing stands at the start yet: no update is pending after this
        // The document's delay is seconds; the update is seen here without waiting for them.
        const QList<QTimer *> timers = doc.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        // The interval below is changed on whichever timer is found, so the document must have
        // exactly one as a direct child. Giving Document another child timer breaks this check,
        // and the test then needs another way to pick the right one.
        ASSERT_EQ(timers.size(), 1);
        timers.first()->setInterval(0);
        QSignalSpy announced(&doc, &Document::thumbnailChanged);

        MessageLog log;
        // A plain thread, whose join the thread sanitizer sees as the hand-back.
        std::thread worker([&] { test.run(doc, track, photo.uuid, placed); });
        // Joining before the event loop runs keeps the two threads from using the document at the
        // same time. It also means an edit that waited for the GUI thread to answer would hang
        // here, as no events are handled during the join.
        worker.join();

        // wait() runs the event loop and returns true only for an emission that happens during the
        // wait. An announcement made directly inside the edit on the worker would come too early
        // and fail here.
        ASSERT_TRUE(announced.wait(30000));
        EXPECT_EQ(announced.count(), 1);
        EXPECT_EQ(lastAnnounced(announced).filePath,
                  QFileInfo(QString::fromLatin1(test.expectedPath)).absoluteFilePath());
        EXPECT_EQ(doc.thumbnailParams().filePath, lastAnnounced(announced).filePath);
        // Qt only prints this warning and leaves the timer unstarted, so the log is searched for
        // it in addition to checking that the update arrived.
        for (const QString &message : log.messages())
            EXPECT_FALSE(message.contains(QLatin1String("Timers cannot be started from another thread")))
                << qPrintable(message);
    }
}

TEST_F(DocumentFixture, VoiceOverClipsCarryThePeaksStoredBesideTheirRecording)
{
    QTemporaryDir folder;
    const QString recording = folder.filePath("voice.wav");
    // Creates an empty file; the peaks come from its neighbour with ".peak" added to the name, so
    // the recording needs no sound in it.
    QFile(recording).open(QIODevice::WriteOnly);
    MediaLibraryItem voice = mediaItem(Enums::AudioClip, secs(3), QSize(), recording);
    MediaLibraryItem silent = mediaItem(Enums::AudioClip, secs(3), QSize(), folder.filePath("silent.wav"));
    doc->libraryModel()->mergeItems({voice, silent});
    const QString track = doc->mainAudioTrack(true);
    const QString spoken =
        doc->createClip(Enums::AudioClip, track, voice.uuid, Time(), Time(), {{PK::Voiceover, true}});
    // Uses the same recording as the spoken clip, so a peak file does exist for it; only the
    // absent Voiceover property sets the two apart.
    const QString plain = doc->createClip(Enums::AudioClip, track, voice.uuid, secs(4), Time());
    const QString missing =
        doc->createClip(Enums::AudioClip, track, silent.uuid, secs(8), Time(), {{PK::Voiceover, true}});

    // Each call replaces the whole file, and the local QFile closes on return, so the bytes are on
    // disk before anything reads them.
    auto writePeaks = [&](const QByteArray &bytes) {
        QFile peaks(recording + ".peak");
        ASSERT_TRUE(peaks.open(QIODevice::WriteOnly | QIODevice::Truncate));
        peaks.write(bytes);
    };
    // The length is passed explicitly because the first byte is zero and would otherwise end the
    // string. Each byte is one signed peak: 0x7f is 127, 0x80 is -128 and 0xff is -1.
    writePeaks(QByteArray("\x00\x7f\x80\xff", 4));
    const QVector<signed char> expected{0, 127, -128, -1};
    for (const QString &uuid : {spoken, plain, missing})
        doc->clip(uuid)->setTempProperty("waveform", QVariant::fromValue(QVector<signed char>{5}));
    for (const QString &uuid : {spoken, plain, missing})
        doc->loadWaveformPeaks(uuid);
    EXPECT_EQ(waveformOf(doc->clip(spoken)), expected);
    // All three clips were given the stale peak 5 beforehand, so an invalid property proves that
    // loading removed it, both for a clip that is no voice-over and for one without a peak file.
    EXPECT_FALSE(doc->clip(plain)->tempProperty("waveform").isValid());
    EXPECT_FALSE(doc->clip(missing)->tempProperty("waveform").isValid());

    // Views walk the peaks as a sequence of numbers.
    const QVariant stored = doc->clip(spoken)->tempProperty("waveform");
    ASSERT_TRUE(stored.canConvert<QVariantList>());
    QVariantList walked;
    for (const QVariant &value : stored.value<QSequentialIterable>())
        walked << value.toInt();
    EXPECT_EQ(walked, QVariantList({0, 127, -128, -1}));

    // An empty peak file keeps what the clip had.
    writePeaks(QByteArray());
    doc->loadWaveformPeaks(spoken);
    // An empty peak file differs from a missing one: the missing file cleared the old peaks above,
    // while the empty one leaves them in place.
    EXPECT_EQ(waveformOf(doc->clip(spoken)), expected);

    // The project reader attaches them to every voice-over clip it loads.
    writePeaks(QByteArray("\x10\x20", 2));
    // The timeline clip holds no path of its own; its LibUuid leads to the library entry, whose
    // FilePath leads to the peak file.
    const QJsonObject project{
        {"Meta", QJsonObject{{"DocType", "Pro"}, {"Uuid", "{d0000000-0000-4000-8000-000000000002}"}}},
        {"Library",
         QJsonObject{{"Clips", QJsonArray{QJsonObject{{"Type", "AudioClip"},
                                                      {"Uuid", voice.uuid},
                                                      {"FilePath", recording},
                                                      {"Folders", QString(MediaItemsUuids::UsersFolder)}}}}}},
        {"Timeline",
         QJsonObject{
             {"Tracks", QJsonArray{QJsonObject{
                            {"Uuid", "{70000000-0000-4000-8000-000000000002}"},
                            {"Type", "AudioTrack"},
                            {"Properties", QJsonObject{{"IsVoiceover", true}}},
                            {"Clips", QJsonArray{QJsonObject{{"Type", "AudioClip"},
                                                             {"Uuid", "{c0000000-0000-4000-8000-000000000002}"},
                                                             {"LibUuid", voice.uuid},
                                                             {"Properties", QJsonObject{{"Voiceover", true}}}}}}}}}}}};
    Document loaded;
    DocumentSerializer reader;
    ASSERT_TRUE(reader.loadFromBytes(&loaded, QJsonDocument(project).toJson()));
    // The file now holds 0x10 and 0x20, read as 16 and 32, so these values cannot be left over
    // from the four peaks used earlier. The test never calls loadWaveformPeaks() on this document;
    // reading the project has to do it.
    EXPECT_EQ(waveformOf(loaded.clip("{c0000000-0000-4000-8000-000000000002}")), QVector<signed char>({16, 32}));
}
