// Exports of clips of numbered frames (tests/engine/numberedmedia.h), made by the ffmpeg program in
// the kinds that phones, cameras and downloads produce, checked frame by frame against the ffmpeg
// program's decode of the sources: every exported frame at time T must show the source frame whose
// interval holds T's media time, the picture placed where players show it. The files go the user's
// way: imported by the media importer (its recorded length decides each clip's), laid on the main
// track with their trims, speeds and directions, exported through the engine at 30 or 60 frames per
// second, and read back by the ffmpeg program.
//
// One export holds many clips, each where the one before ends, as on the storyboard, so that the cost of an export (its
// render context, its encoder) is paid a few times only. A clip with a flash and a beep opens three of them: its
// picture and sound must keep their distance. The preview (the decoder pool's readers at the preview's positions, the
// reverse store) and the thumbnails must show the same frames.
//
// The expected number of a frame comes from the ffmpeg program's decode of the source (which proves
// the generator too) and the frames' starts (exact for a steady rate, ffprobe's for a variable one);
// the frame's media time is the clip's mapping worked out here in exact arithmetic: leading trim +
// (T - position) x speed, or for a reversed clip the mirrored time.

#include "document/document.h"
#include "engine/compose/cliplayer.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/mfreversereader.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/revvideosource.h"
#include "engine/contextcomposer.h"
#include "engine/encodingcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/export/mediaencoder.h"
#include "engine/framecache.h"
#include "engine/import/mediaimporter.h"
#include "engine/mediaprocessor.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/winevent.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "render/rendertarget.h"
#include "tests/engine/composefixtures.h"
#include "tests/engine/numberedmedia.h"
#include "tests/engine/passwatch.h"
#include "tests/support/glcontext.h"
#include "tests/support/manualclock.h"
#include "tests/support/mediafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace PK = PropertyKeys;

namespace {

constexpr long double SourceTicksPerSecond = 10000000.0L;
const QSize ExportSize(160, 90);
constexpr const char *FlashAndBeep = "flash_and_beep.mp4";
// The flash is frame 30 of the 30 frames a second clip, the beep starts with it.
constexpr int FlashFrame = 30;

QString sourceFolder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// When a file's flash shows and its beep starts, in seconds on the file's clock: the first white
// frame from `fromFrame` at its stream's rate, the first loud sample from `fromSample` after the sound
// stream's start.
struct SyncTimes
{
    int flashFrame = -1;
    double flash = -1.0;
    double beep = -1.0;
};

SyncTimes syncTimes(const QVector<QImage> &frames, double framesPerSecond, double videoStart,
                    const QVector<std::int16_t> &sound, double soundStart, int fromFrame = 0, int fromSample = 0)
{
    SyncTimes times;
    for (int index = std::max(fromFrame, 0); index < frames.size(); ++index) {
        if (numbered::isFlash(frames[index])) {
            times.flashFrame = index;
            times.flash = videoStart + index / framesPerSecond;
            break;
        }
    }
    const int from = std::clamp(fromSample, 0, int(sound.size()));
    const int beep = numbered::beepStart(sound.mid(from));
    if (beep >= 0)
        times.beep = soundStart + (from + beep) / 48000.0;
    return times;
}

// Where the exported file's first picture shows and its first sample is heard, on its clock.
std::pair<double, double> streamStarts(const QString &path)
{
    return {numbered::firstFrameTime(path, "v:0"), numbered::firstFrameTime(path, "a:0")};
}

// One clip of an export.
struct ClipCase
{
    const char *name;
    const char *file;
    double leftTrim = 0.0;
    double rightTrim = 0.0;
    // Speed as a fraction, so that the expected media times stay exact.
    int speedNum = 1;
    int speedDen = 1;
    bool reversed = false;
};

// One export: its file and rate, and its clips in order.
struct ExportCase
{
    const char *name;
    const char *container;
    int framesPerSecond;
    QVector<ClipCase> clips;
};

const ExportCase exportCases[] = {
    {"mp4_at_30",
     "mp4",
     30,
     {
         {"flash_and_beep", FlashAndBeep},
         {"steady_30", "h264_30.mp4"},
         {"steady_29_97", "h264_2997.mp4"},
         {"steady_23_976", "h264_23976.mp4"},
         {"webm_milliseconds", "vp8_30.webm"},
         {"variable_rate", "vfr.mkv"},
         {"mp4_with_an_offset", "late.mp4"},
         {"transport_stream_at_1_4_s", "late.ts"},
         {"camera_program_stream", "camera.mpg"},
         {"picture_after_sound", "latepicture.mkv"},
         {"trimmed", "h264_25.mp4", 0.26, 0.15},
         {"quarter_speed", "h264_30.mp4", 0.75, 0.0, 1, 4},
         {"double_speed", "h264_30.mp4", 0.0, 0.0, 2, 1},
         {"reversed", "h264_30.mp4", 0.0, 0.0, 1, 1, true},
         {"turned_like_a_phone", "turned270.mp4"},
         {"turned_a_quarter", "turned90.mp4"},
         {"turned_half", "turned180.mp4"},
         {"wide_pixels", "wide_pixels.mp4"},
         {"reversed_turned_like_a_phone", "turned270.mp4", 0.0, 0.0, 1, 1, true},
         {"reversed_wide_pixels", "wide_pixels.mp4", 0.0, 0.0, 1, 1, true},
     }},
    {"mp4_at_60",
     "mp4",
     60,
     {
         {"flash_and_beep", FlashAndBeep},
         {"steady_30", "h264_30.mp4"},
         {"steady_24", "h264_24.mp4"},
         {"steady_50", "h264_50.mp4"},
         {"steady_59_94", "h264_5994.mp4"},
         {"steady_60", "h264_60.mp4"},
         {"one_and_a_half_speed", "h264_2997.mp4", 0.0, 0.25, 3, 2},
         {"four_times_speed", "h264_24.mp4", 0.0, 0.0, 4, 1},
         {"reversed_trimmed", "h264_25.mp4", 0.12, 0.2, 1, 1, true},
     }},
    {"webm_at_30",
     "webm",
     30,
     {
         {"flash_and_beep", FlashAndBeep},
         {"steady_25", "h264_25.mp4"},
         {"reversed_at_double_speed", "h264_30.mp4", 0.0, 0.0, 2, 1, true},
     }},
    {"webm_at_60", "webm", 60, {{"webm_milliseconds_29_97", "vp8_2997.webm"}, {"steady_60", "h264_60.mp4"}}},
    // What browsers, phones and download sites write (VP9 with Opus, whose muxer moves the picture by
    // the sound's codec delay), and a camera's program stream that is sought in: as they are, trimmed,
    // at other speeds and reversed. Every clip's length is a whole number of frames at both rates, so
    // that each flash falls on a frame of the export.
    {"vp9_opus_and_program_stream_at_30",
     "mp4",
     30,
     {
         {"flash_and_beep_webm", "flash_and_beep_vp9.webm"},
         {"flash_and_beep_mkv", "flash_and_beep_vp9.mkv"},
         {"flash_and_beep_webm_trimmed", "flash_and_beep_vp9.webm", 0.4, 0.2},
         {"flash_and_beep_mkv_double_speed", "flash_and_beep_vp9.mkv", 0.0, 0.0, 2, 1},
         {"webm", "vp9_opus.webm"},
         {"mkv", "vp9_opus.mkv"},
         {"webm_trimmed", "vp9_opus.webm", 0.2, 0.1},
         {"mkv_half_speed", "vp9_opus.mkv", 0.0, 0.0, 1, 2},
         {"webm_reversed", "vp9_opus.webm", 0.0, 0.0, 1, 1, true},
         {"mkv_reversed_trimmed", "vp9_opus.mkv", 0.1, 0.2, 1, 1, true},
         {"program_stream", "program_stream.mpg"},
         {"program_stream_trimmed", "program_stream.mpg", 1.32, 0.48},
         {"program_stream_double_speed", "program_stream.mpg", 0.0, 0.0, 2, 1},
         {"program_stream_reversed_trimmed", "program_stream.mpg", 1.0, 1.0, 1, 1, true},
         {"dvd", "dvd.vob"},
         {"dvd_reversed", "dvd.vob", 0.0, 0.0, 1, 1, true},
     }},
    {"vp9_opus_and_program_stream_at_60",
     "mp4",
     60,
     {
         {"flash_and_beep_webm", "flash_and_beep_vp9.webm"},
         {"flash_and_beep_mkv_half_speed", "flash_and_beep_vp9.mkv", 0.6, 0.4, 1, 2},
         {"webm_one_and_a_half_speed", "vp9_opus.webm", 0.0, 0.25, 3, 2},
         {"program_stream_half_speed", "program_stream.mpg", 2.2, 1.0, 1, 2},
     }},
};

Time ticksOf(long double seconds)
{
    return Time(std::llround(double(seconds * SourceTicksPerSecond)));
}

// What one clip of the export is, worked out exactly.
struct PlacedClip
{
    ClipCase settings;
    numbered::Reference reference;
    long double position = 0.0L; // on the timeline, seconds
    long double length = 0.0L;   // on the timeline, exactly
    long double end = 0.0L;      // where the document ends the clip: where the next one starts
    long double leftTrim = 0.0L;
    long double rightTrim = 0.0L;
    long double speed = 1.0L;
    bool sync = false;

    bool holds(long double at) const { return at >= position && at < end; }
    // The source frame shown at timeline time `at`.
    int expected(long double at) const
    {
        const long double along = (at - position) * speed;
        const long double mediaTime = settings.reversed ? reference.length - rightTrim - along : leftTrim + along;
        return numbered::expectedNumber(reference, mediaTime, settings.reversed);
    }
};

// Imports the file as the library does and lays its clip on the main track at the position.
bool placeClip(Document &document, PlacedClip &clip, QString &problem)
{
    mediaimporter importer;
    MediaLibraryItem item;
    QString error;
    QString warning;
    if (!importer.importMedia(clip.reference.path, item, error, warning)) {
        problem = error;
        return false;
    }
    // The recorded length is the span the file plays, from its media time 0.
    const Time recorded = item.properties.value(PK::Duration).value<Time>();
    EXPECT_NEAR(double(recorded.ticks()) / double(SourceTicksPerSecond), double(clip.reference.length), 0.0011)
        << clip.settings.name;
    item.uuid = QUuid::createUuid().toString();
    document.libraryModel()->mergeItems({item});
    Document::PropertyHash properties;
    properties.insert(PK::LeftTrimSize, QVariant::fromValue(ticksOf(clip.leftTrim)));
    properties.insert(PK::RightTrimSize, QVariant::fromValue(ticksOf(clip.rightTrim)));
    properties.insert(PK::Speed, double(clip.speed));
    properties.insert(PK::Reverse, clip.settings.reversed);
    properties.insert(PK::BlurBackground, false);
    properties.insert(PK::ClipPos, QVariant::fromValue(ticksOf(clip.position)));
    const QString uuid = document.createClip(Enums::VideoClip, document.mainVideoTrack(true), item.uuid,
                                             ticksOf(clip.position), Time(), properties);
    const DocClipPtr made = document.clip(uuid);
    if (!made) {
        problem = QStringLiteral("no clip of ") + clip.settings.file;
        return false;
    }
    clip.end = (long double)made->clipEnd().ticks() / SourceTicksPerSecond;
    // The document's length of the clip, in whole ticks, is the exact one.
    EXPECT_NEAR(double(clip.end - clip.position), double(clip.length), 1e-6) << clip.settings.name;
    return true;
}

QStringList exportAt(Document &document, const QString &file, int framesPerSecond)
{
    // As the engine root does at start: the title fonts on this (the GUI) thread, the composer.
    rendercontext::registerTextFonts();
    encodingcomposer::registerFactories();
    mediaencoder encoder;
    QStringList errors;
    QObject::connect(
        &encoder, &mediaencoder::error, &encoder, [&errors](const QString &text) { errors << text; },
        Qt::DirectConnection);
    encoder.setOutputSize(ExportSize);
    encoder.setFrameRate(float(framesPerSecond));
    encoder.setQuality(3);
    encoder.setDocument(&document);
    encoder.setOutputPath(file);
    encoder.start();
    if (!encoder.waitUntilEnded(90000))
        errors << QStringLiteral("the export did not end");
    QCoreApplication::processEvents();
    exportsource::setComposerFactory(nullptr);
    return errors;
}

// What one clip's frames came to.
struct ClipResult
{
    int frames = 0;
    int wrong = 0;
    QStringList firstWrong;
};

const ExportCase &exportCase(const char *name)
{
    for (const ExportCase &c : exportCases) {
        if (QLatin1String(c.name) == QLatin1String(name))
            return c;
    }
    return exportCases[0];
}

// Every exported frame shows the source frame of its media time, placed where players show it; the
// gaps are black; the flash and the beep keep their distance.
void checkExport(const ExportCase &c)
{
    Document document(DocType::Simple, 16.0 / 9.0);
    QVector<PlacedClip> clips;
    long double position = 0.0L;
    for (const ClipCase &settings : c.clips) {
        PlacedClip clip;
        clip.settings = settings;
        clip.sync = numbered::source(QString::fromLatin1(settings.file)).flashAndBeep;
        clip.reference = numbered::reference(sourceFolder(), QString::fromLatin1(settings.file));
        ASSERT_TRUE(clip.reference.problem.isEmpty()) << clip.reference.problem.toStdString();
        clip.position = position;
        clip.speed = (long double)settings.speedNum / settings.speedDen;
        // The trims as the document keeps them, in whole ticks.
        clip.leftTrim = (long double)ticksOf(settings.leftTrim).ticks() / SourceTicksPerSecond;
        clip.rightTrim = (long double)ticksOf(settings.rightTrim).ticks() / SourceTicksPerSecond;
        clip.length = (clip.reference.length - clip.leftTrim - clip.rightTrim) / clip.speed;
        QString problem;
        ASSERT_TRUE(placeClip(document, clip, problem)) << settings.name << ": " << problem.toStdString();
        // The next clip where this one ends, as on the storyboard.
        position = clip.end;
        clips.append(clip);
    }

    const QString output = QDir(sourceFolder()).filePath(QStringLiteral("exported_%1.%2").arg(c.name, c.container));
    const QStringList errors = exportAt(document, output, c.framesPerSecond);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();

    // As many frames as the project's length holds at the rate, rounded.
    const long double end = clips.last().end;
    QVector<std::int16_t> sound;
    const QVector<QImage> frames = numbered::decodedFrames(output, ExportSize, &sound);
    EXPECT_EQ(frames.size(), int(std::llround(double(end * c.framesPerSecond))));

    QVector<ClipResult> results(clips.size());
    for (int n = 0; n < frames.size(); ++n) {
        const long double at = (long double)n / c.framesPerSecond;
        int index = 0;
        while (index < clips.size() && !clips[index].holds(at))
            ++index;
        if (index == clips.size())
            continue;
        const PlacedClip &clip = clips[index];
        if (clip.sync)
            continue;
        ClipResult &result = results[index];
        ++result.frames;
        const int expected = clip.expected(at);
        const int shown = numbered::readNumber(frames[n], numbered::placedArea(clip.reference.shown, ExportSize));
        if (shown != expected) {
            ++result.wrong;
            if (result.firstWrong.size() < 4)
                result.firstWrong << QStringLiteral("frame %1 shows %2, not %3").arg(n).arg(shown).arg(expected);
        }
    }

    for (int index = 0; index < clips.size(); ++index) {
        const PlacedClip &clip = clips[index];
        SCOPED_TRACE(clip.settings.name);
        const int middle = int(std::ceil(double((clip.position + clip.length / 2) * c.framesPerSecond)));
        ASSERT_LT(middle, frames.size());
        if (clip.sync) {
            // The flash shows in the frame of its own time, and the beep keeps its distance to it: the
            // source's as players give it (FFmpeg's muxer leaves a WebM's picture 6.5 ms after its
            // sound), within a quarter of a frame.
            const SyncTimes source = syncTimes(clip.reference.frames, 30.0, clip.reference.pictureStart,
                                               clip.reference.sound, clip.reference.soundStart);
            ASSERT_EQ(source.flashFrame, FlashFrame);
            ASSERT_GE(source.beep, 0.0);
            const std::pair<double, double> starts = streamStarts(output);
            const int fromFrame = int(std::llround(double(clip.position * c.framesPerSecond)));
            const int fromSample = int(std::llround((double(clip.position) - starts.second) * 48000.0));
            const SyncTimes exported =
                syncTimes(frames, c.framesPerSecond, starts.first, sound, starts.second, fromFrame, fromSample);
            const long double flashAt = clip.position + (1.0L - clip.leftTrim) / clip.speed;
            EXPECT_EQ(exported.flashFrame, int(std::llround(double(flashAt * c.framesPerSecond))));
            ASSERT_GE(exported.beep, 0.0);
            const double sourceOffset = (source.beep - source.flash) / double(clip.speed);
            const double exportedOffset = exported.beep - exported.flash;
            EXPECT_NEAR(exportedOffset, sourceOffset, 0.25 / c.framesPerSecond);
            std::cout << "[ sync     ] " << c.name << " / " << clip.settings.name << ": the beep follows the flash by "
                      << exportedOffset * 1000.0 << " ms (in the source by " << sourceOffset * 1000.0 << " ms)"
                      << std::endl;
            continue;
        }
        const ClipResult &result = results[index];
        EXPECT_EQ(result.wrong, 0) << result.firstWrong.join("; ").toStdString();
        std::cout << "[ frames   ] " << c.name << " / " << clip.settings.name << ": " << result.frames << " frames, "
                  << result.wrong << " not the source frame of their time" << std::endl;
        // Where the picture lies: fitted into the frame at the shape players show it.
        const QRectF area = numbered::placedArea(clip.reference.shown, ExportSize);
        const QRectF drawn = numbered::drawnExtent(frames[middle], area);
        EXPECT_NEAR(drawn.left(), area.left(), 2.0);
        EXPECT_NEAR(drawn.right(), area.right(), 2.0);
        EXPECT_NEAR(drawn.top(), area.top(), 2.0);
        EXPECT_NEAR(drawn.bottom(), area.bottom(), 2.0);
    }
}

} // namespace

// One suite, so that one test process writes and decodes the sources once for every case.
class SourceFrames : public ::testing::Test
{
};

TEST_F(SourceFrames, ExportToMp4At30)
{
    checkExport(exportCase("mp4_at_30"));
}

TEST_F(SourceFrames, ExportToMp4At60)
{
    checkExport(exportCase("mp4_at_60"));
}

TEST_F(SourceFrames, ExportToWebmAt30)
{
    checkExport(exportCase("webm_at_30"));
}

TEST_F(SourceFrames, ExportToWebmAt60)
{
    checkExport(exportCase("webm_at_60"));
}

TEST_F(SourceFrames, ExportVp9OpusAndProgramStreamAt30)
{
    checkExport(exportCase("vp9_opus_and_program_stream_at_30"));
}

TEST_F(SourceFrames, ExportVp9OpusAndProgramStreamAt60)
{
    checkExport(exportCase("vp9_opus_and_program_stream_at_60"));
}

// The preview and the thumbnails show the frames an export shows. The preview composes each clip
// through its own road: the decoder pool's readers at the preview's positions (30 frames a second
// from 0, computed, not summed) and, for a reversed clip, the reverse store; the thumbnails decode the
// frame at their position.
namespace {

const QSize PreviewFrameSize(160, 90);

struct PreviewCase
{
    const char *name;
    const char *file;
    bool reversed = false;
};

const PreviewCase previewCases[] = {
    {"steady_29_97", "h264_2997.mp4"},
    {"webm_milliseconds", "vp8_30.webm"},
    {"transport_stream_at_1_4_s", "late.ts"},
    {"camera_program_stream", "camera.mpg"},
    {"vp9_opus_webm", "vp9_opus.webm"},
    {"dvd_program_stream", "dvd.vob"},
    {"turned_like_a_phone", "turned270.mp4"},
    {"wide_pixels", "wide_pixels.mp4"},
    {"reversed_from_the_store", "h264_25.mp4", true},
    {"reversed_turned_from_the_store", "turned270.mp4", true},
};

MediaLibraryItem imported(const QString &path)
{
    mediaimporter importer;
    MediaLibraryItem item;
    QString error;
    QString warning;
    EXPECT_TRUE(importer.importMedia(path, item, error, warning)) << error.toStdString();
    return item;
}

TEST_F(SourceFrames, PreviewShowsTheSourceFrameOfEachMediaTime)
{
    auto context = std::make_shared<rendercontext>();
    ASSERT_EQ(context->init(PreviewFrameSize, rendercontext::Play), S_OK);
    const auto wake = WinEvent::create();
    context->setWakeEvent(wake);
    context->setDecoders(std::make_unique<decoderpool>(wake, nullptr, true));
    Document document(DocType::Simple, 16.0 / 9.0);
    context->setDocument(&document);
    contextcomposer composer(context);
    composer.setReverseReaders(mfreversereader::factory(context->device(), context->decoderEngine()));

    for (const PreviewCase &c : previewCases) {
        SCOPED_TRACE(c.name);
        const numbered::Reference ref = numbered::reference(sourceFolder(), QString::fromLatin1(c.file));
        ASSERT_TRUE(ref.problem.isEmpty()) << ref.problem.toStdString();
        const MediaLibraryItem item = imported(ref.path);
        const Time length = item.properties.value(PK::Duration).value<Time>();
        const DocClipPtr clip =
            kvtest::composeClip(Enums::VideoClip, ref.path, Time(0), length,
                                {{PK::Reverse, c.reversed}, {PK::BlurBackground, false}}, item.properties);
        if (c.reversed) {
            ASSERT_EQ(composer.prepareReverse(clip, Time(0), length), 0);
            const std::shared_ptr<revvideosource> store = context->reverseSource(clip);
            ASSERT_TRUE(store);
            store->waitUntilIdle();
        }
        const QRectF area = numbered::placedArea(ref.shown, PreviewFrameSize);
        const int frames = int(std::llround(double(ref.length) * 30));
        int wrong = 0;
        QStringList firstWrong;
        for (int n = 0; n < frames; ++n) {
            const Time at(std::llround(n * 1e7 / 30));
            if (!c.reversed) {
                context->decoders()->update({{clip->uuid(), clip}}, at);
                ASSERT_TRUE(wake->wait(20000)) << n;
            }
            rendertarget *target = nullptr;
            ASSERT_EQ(cliplayer::clipLayer(clip, at, context.get(), &target), S_OK) << n;
            rendertargetptr owned(target);
            const QImage picture = kvtest::uprightPicture(target).convertToFormat(QImage::Format_RGB32);
            const long double mediaTime = c.reversed ? ref.length - (long double)n / 30 : (long double)n / 30;
            const int expected = numbered::expectedNumber(ref, mediaTime, c.reversed);
            const int shown = numbered::readNumber(picture, area);
            if (shown != expected) {
                ++wrong;
                if (firstWrong.size() < 4)
                    firstWrong << QStringLiteral("frame %1 shows %2, not %3").arg(n).arg(shown).arg(expected);
            }
            if (n == frames / 2) {
                const QRectF drawn = numbered::drawnExtent(picture, area);
                EXPECT_NEAR(drawn.left(), area.left(), 2.0);
                EXPECT_NEAR(drawn.right(), area.right(), 2.0);
                EXPECT_NEAR(drawn.top(), area.top(), 2.0);
                EXPECT_NEAR(drawn.bottom(), area.bottom(), 2.0);
            }
        }
        EXPECT_EQ(wrong, 0) << firstWrong.join("; ").toStdString();
        std::cout << "[ preview  ] " << c.name << ": " << frames << " frames, " << wrong
                  << " not the source frame of their time" << std::endl;
        context->decoders()->update({}, Time(0));
        context->dropClipStates({});
    }
}

// Played through the preview's frame queue from a paused seek, as the player page plays: each frame
// presented at its time shows the source frame of its media time, over many more frames than the
// queue holds (each buffer read back into again and again, the next frame decoding while one is
// composed), and a frame a painter still holds keeps its picture meanwhile.
TEST_F(SourceFrames, PreviewPlayedFromASeekPresentsTheSourceFrameOfEachTime)
{
    constexpr int QueueLimit = 6;
    constexpr int FromFrame = 4;
    constexpr double Period = 1e7 / 30;
    const numbered::Reference ref = numbered::reference(sourceFolder(), QStringLiteral("h264_30.mp4"));
    ASSERT_TRUE(ref.problem.isEmpty()) << ref.problem.toStdString();
    const MediaLibraryItem item = [&] {
        MediaLibraryItem made = imported(ref.path);
        made.uuid = QUuid::createUuid().toString();
        return made;
    }();
    Document document(DocType::Simple, 16.0 / 9.0);
    document.libraryModel()->mergeItems({item});
    ASSERT_FALSE(document
                     .createClip(Enums::VideoClip, document.mainVideoTrack(true), item.uuid, Time(0), Time(),
                                 {{PK::BlurBackground, false}})
                     .isEmpty());

    rendercontext::registerTextFonts();
    auto context = std::make_shared<rendercontext>();
    ASSERT_EQ(context->init(PreviewFrameSize, rendercontext::Play), S_OK);
    auto clock = std::make_shared<kvtest::ManualClock>();
    PassWatch watch;
    mediaprocessor processor;
    processor.setPassObserver(watch.observer());
    processor.setClock(clock);
    processor.initialize(context, PreviewFrameSize, QueueLimit, false);
    processor.setFramePeriod(Period);
    processor.setFrameSize(PreviewFrameSize);
    processor.setDocument(&document);
    const auto position = [&](int frame) { return qint64(std::llround(frame * Period)); };
    processor.setCurrentPosition(position(FromFrame));
    ASSERT_TRUE(watch.waitUntil([&] { return processor.firstQueuedPosition() == position(FromFrame); }, 60000));
    processor.play();

    const QRectF area = numbered::placedArea(ref.shown, PreviewFrameSize);
    const int frames = int(std::llround(double(ref.length) * 30));
    std::shared_ptr<QImage> held;
    int heldNumber = -1;
    int wrong = 0;
    QStringList firstWrong;
    for (int frame = FromFrame; frame < frames; ++frame) {
        SCOPED_TRACE(frame);
        qint64 next = framecache::NoPosition;
        ASSERT_TRUE(watch.waitUntil(
            [&] {
                next = processor.firstQueuedPosition();
                return next != framecache::NoPosition;
            },
            60000));
        // One frame after the other on the rate's grid from the position sought.
        ASSERT_NEAR(double(next), position(FromFrame) + (frame - FromFrame) * Period, 1.0);
        processor.presentAt(next + 1);
        ASSERT_EQ(processor.presentedPosition(), next);
        const std::shared_ptr<QImage> front = processor.frontFrame();
        const int shown = front ? numbered::readNumber(front->convertToFormat(QImage::Format_RGB32), area) : -1;
        if (frame == FromFrame + 2) {
            held = front;
            heldNumber = shown;
        }
        processor.releaseFrontFrame();
        // The position is the grid's time in whole ticks: the frame shows the source frame of that time.
        const int expected = numbered::expectedNumber(ref, (long double)frame / 30, false);
        if (shown != expected) {
            ++wrong;
            if (firstWrong.size() < 4)
                firstWrong << QStringLiteral("frame %1 shows %2, not %3").arg(frame).arg(shown).arg(expected);
        }
    }
    EXPECT_EQ(wrong, 0) << firstWrong.join("; ").toStdString();
    ASSERT_TRUE(held);
    EXPECT_EQ(heldNumber, FromFrame + 2);
    EXPECT_EQ(numbered::readNumber(held->convertToFormat(QImage::Format_RGB32), area), heldNumber);
    EXPECT_LE(processor.bufferAllocations(), processor.bufferBound());
    processor.shutdown();
}

// Thumbnails show the frame of their position upright, at the shape players show it.
TEST_F(SourceFrames, ThumbnailsShowTheFrameOfTheirPositionAsPlayersShowIt)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    ThumbGenerator generator(gl.device(), &pool);
    const char *files[] = {"turned270.mp4", "turned90.mp4", "wide_pixels.mp4", "camera.mpg", "late.ts"};
    QHash<QString, numbered::Reference> references;
    for (const char *file : files) {
        const numbered::Reference ref = numbered::reference(sourceFolder(), QString::fromLatin1(file));
        ASSERT_TRUE(ref.problem.isEmpty()) << ref.problem.toStdString();
        references.insert(QString::fromLatin1(file), ref);
        // Half a second into the media.
        generator.requestVideoThumbnail(ref.path, 5000000, QString::fromLatin1(file), QSize(), Qt::KeepAspectRatio);
    }
    ASSERT_TRUE(generator.waitUntilIdle(60000));
    for (const char *file : files) {
        SCOPED_TRACE(file);
        const numbered::Reference &ref = references[QString::fromLatin1(file)];
        const QImage image = generator.image(QString::fromLatin1(file)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_NEAR(double(image.width()) / image.height(), double(ref.shown.width()) / ref.shown.height(), 0.02);
        EXPECT_EQ(numbered::readNumber(image, QRectF(image.rect())), numbered::expectedNumber(ref, 0.5L, false));
    }
    pool.waitForDone();
}

} // namespace
