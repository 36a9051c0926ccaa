// Damaged and crafted files against the importer and the engine's other picture and video readers:
// each is refused as unusable, none costs more memory or time than its size on disk. The shapes
// are those of files met in the wild or made to hurt: a video that opens and holds no frame, the
// index of one container over the body of another, broken decoder parameters, every packet damaged,
// a header declaring frames or a picture far over the pixel budget. That no frame of such a video
// decodes is FFmpeg's own decoder's verdict (ffprobe), not the importer's.

#include "engine/compose/mfreadervideo.h"
#include "engine/compose/photocache.h"
#include "engine/core.h"
#include "engine/import/mediaimporter.h"
#include "engine/import/mediainputfile.h"
#include "engine/import/videotestdecode.h"
#include "engine/thumbs/thumbgenerator.h"
#include "library/medialibraryitem.h"
#include "tests/support/hostilefiles.h"
#include "tests/support/mediafiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using kvtest::runFfmpeg;

// The files, each made on first use from the ones before it.
class HostileFiles
{
public:
    QString path(const QString &name) const { return m_dir.path() + "/" + name; }

    // The path of the file, made when missing; empty when it could not be made.
    QString make(const QString &name)
    {
        if (!QFileInfo::exists(path(name)) && !makeFile(name))
            return QString();
        return path(name);
    }

private:
    bool makeFile(const QString &name)
    {
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=4"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        const QString out = path(name);
        // H.264 in MP4 with its index in front, as a camera or a web download has it.
        if (name == "clip.mp4")
            return runFfmpeg(picture +
                             QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", out});
        if (name == "other.mkv")
            return runFfmpeg(tone + QStringList{"-c:a", "libopus", out});
        // Every byte of every packet damaged: 100 packets, none of which decodes.
        if (name == "damaged.mkv")
            return !make("clip.mp4").isEmpty() &&
                   runFfmpeg({"-i", path("clip.mp4"), "-c:v", "copy", "-bsf:v", "noise=amount=1", out});
        if (name == "noframes.mp4")
            return !make("clip.mp4").isEmpty() &&
                   kvtest::writeWholeFile(out, kvtest::mp4WithoutFrames(kvtest::readWholeFile(path("clip.mp4"))));
        if (name == "headeroverbody.mp4")
            return !make("clip.mp4").isEmpty() && !make("other.mkv").isEmpty() &&
                   kvtest::writeWholeFile(out, kvtest::mp4HeaderOverBody(kvtest::readWholeFile(path("clip.mp4")),
                                                                         kvtest::readWholeFile(path("other.mkv"))));
        if (name == "brokenavcc.mp4")
            return !make("clip.mp4").isEmpty() &&
                   kvtest::writeWholeFile(out, kvtest::mp4WithBrokenAvcC(kvtest::readWholeFile(path("clip.mp4"))));
        // 210 megapixels a frame: over the budget, within what FFmpeg itself allows.
        if (name == "huge.y4m")
            return kvtest::writeDeclaredY4m(out, 15000, 14000);
        if (name == "huge.png")
            return kvtest::writeBlackPng(out, 30000, 30000);
        // An animation whose frames are decoded into a canvas of 16000 x 16000, 1 GB each.
        if (name == "small.webp")
            return runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=4:duration=1", "-c:v", "libwebp_anim",
                              "-loop", "0", out});
        if (name == "huge.webp")
            return !make("small.webp").isEmpty() &&
                   kvtest::writeWholeFile(
                       out, kvtest::webpWithCanvas(kvtest::readWholeFile(path("small.webp")), 16000, 16000));
        // 256 megapixels: the largest cover ffmpeg's own muxer takes over the budget.
        if (name == "hugecover.png")
            return kvtest::writeBlackPng(out, 16000, 16000);
        if (name == "hugecover.mp3")
            return !make("hugecover.png").isEmpty() &&
                   runFfmpeg(tone + QStringList{"-i", path("hugecover.png"), "-map", "0", "-map", "1", "-c:a",
                                                "libmp3lame", "-c:v", "copy", "-disposition:v", "attached_pic",
                                                "-id3v2_version", "3", out});
        return false;
    }

    QTemporaryDir m_dir;
};

// How many frames of its first video stream FFmpeg's own decoder gives.
int framesFfmpegDecodes(const QString &path)
{
    const QJsonObject answer =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-count_frames", "-select_streams", "v:0", "-show_entries",
                                                           "stream=nb_read_frames"}))
            .object();
    const QJsonArray streams = answer.value("streams").toArray();
    return streams.isEmpty() ? 0 : streams.first().toObject().value("nb_read_frames").toString().toInt();
}

struct HostileCase
{
    QString file;
    Enums::ClipType type;
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.file.toStdString();
}

// clang-format off
const HostileCase HostileCases[] = {
    {"noframes.mp4", Enums::VideoClip},
    {"headeroverbody.mp4", Enums::VideoClip},
    {"brokenavcc.mp4", Enums::VideoClip},
    {"damaged.mkv", Enums::VideoClip},
    {"huge.y4m", Enums::VideoClip},
    {"huge.png", Enums::PhotoClip},
    {"huge.webp", Enums::PhotoClip},
};
// clang-format on

class ImportHostileFile : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(ImportHostileFile, IsRefusedAsAnUnsupportedFormat)
{
    const HostileCase &c = GetParam();
    HostileFiles files;
    const QString path = files.make(c.file);
    ASSERT_FALSE(path.isEmpty()) << "the test file could not be made";
    if (c.type == Enums::VideoClip) {
        ASSERT_EQ(framesFfmpegDecodes(path), 0) << "the file is not the damaged shape it should be";
    }

    MediaLibraryItem item = newLibraryItem();
    QString error;
    QString warning;
    const long before = kvtest::peakMemoryKb();
    EXPECT_FALSE(core::instance().mediaImporter()->importMedia(path, item, error, warning));
    const long grownKb = kvtest::peakMemoryKb() - before;
    EXPECT_EQ(item.clipType, c.type);
    EXPECT_EQ(error, QDir::toNativeSeparators(path) + QStringLiteral(" (Неподдерживаемый формат)"));
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_LT(grownKb, 32 * 1024) << "peak memory grew by " << grownKb << " KB";
}

INSTANTIATE_TEST_SUITE_P(Files, ImportHostileFile, ::testing::ValuesIn(HostileCases));

// The test decode of the importer reads no more than its limits allow, whatever the file holds.
TEST(VideoTestDecode, StopsAtItsPacketLimitsAndDeadline)
{
    HostileFiles files;
    const QString damaged = files.make("damaged.mkv");
    const QString healthy = files.make("clip.mp4");
    const QString huge = files.make("huge.y4m");
    ASSERT_FALSE(damaged.isEmpty() || healthy.isEmpty() || huge.isEmpty());
    const QJsonObject counted = QJsonDocument::fromJson(kvtest::ffprobeJson(damaged, {"-count_packets", "-show_entries",
                                                                                      "stream=nb_read_packets"}))
                                    .object();
    const int packets =
        counted.value("streams").toArray().first().toObject().value("nb_read_packets").toString().toInt();
    ASSERT_EQ(packets, 100);

    auto run = [](const QString &path, const VideoTestDecodeLimits &limits) {
        MediaInputFile file(path);
        return testDecodeVideo(file.context(),
                               av_find_best_stream(file.context(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0), limits);
    };
    const VideoTestDecodeResult whole = run(damaged, VideoTestDecodeLimits());
    EXPECT_EQ(whole.outcome, VideoTestDecodeResult::NoPicture);
    EXPECT_EQ(whole.packetsRead, packets);

    VideoTestDecodeLimits fewPackets;
    fewPackets.videoPackets = 40;
    const VideoTestDecodeResult capped = run(damaged, fewPackets);
    EXPECT_EQ(capped.outcome, VideoTestDecodeResult::NoPicture);
    EXPECT_EQ(capped.packetsRead, 40);

    VideoTestDecodeLimits fewOfAll;
    fewOfAll.packets = 7;
    EXPECT_EQ(run(damaged, fewOfAll).packetsRead, 7);

    VideoTestDecodeLimits expired;
    expired.deadline = QDeadlineTimer(0);
    const VideoTestDecodeResult late = run(healthy, expired);
    EXPECT_EQ(late.outcome, VideoTestDecodeResult::NoPicture);
    EXPECT_EQ(late.packetsRead, 0);

    EXPECT_EQ(run(healthy, VideoTestDecodeLimits()).outcome, VideoTestDecodeResult::Decoded);
    const VideoTestDecodeResult tooLarge = run(huge, VideoTestDecodeLimits());
    EXPECT_EQ(tooLarge.outcome, VideoTestDecodeResult::TooLarge);
    EXPECT_EQ(tooLarge.packetsRead, 0);
}

// The video reader of previews, thumbnails and exports opens no stream whose frames are over the
// pixel budget.
TEST(VideoReaderOverTheBudget, DoesNotOpen)
{
    HostileFiles files;
    const QString huge = files.make("huge.y4m");
    ASSERT_FALSE(huge.isEmpty());
    mfreadervideo reader(huge, nullptr, -1, true);
    EXPECT_TRUE(FAILED(reader.open()));
    EXPECT_FALSE(reader.canDecode());
    EXPECT_TRUE(reader.errorText().contains(QStringLiteral("invalid media settings")))
        << reader.errorText().toStdString();
}

// The picture readers of the engine's own: the photo cache of the preview, the thumbnail of a photo
// and the cover picture of a sound file. Each refuses a picture over the budget without decoding it.
TEST(PicturesOverTheBudget, AreDecodedByNoReaderOfTheEngine)
{
    HostileFiles files;
    const QString huge = files.make("huge.png");
    const QString song = files.make("hugecover.mp3");
    ASSERT_FALSE(huge.isEmpty() || song.isEmpty());

    const long before = kvtest::peakMemoryKb();
    photocache cache(10);
    cache.setMaxSize(QSize(900, 900));
    EXPECT_TRUE(cache.image(QStringLiteral("clip"), huge, QRectF(0, 0, 1, 1), false).isNull());
    EXPECT_EQ(cache.clipCount(), 0);
    EXPECT_TRUE(ThumbGenerator::photoThumbnail(huge, QSize(160, 90), Qt::KeepAspectRatio).isNull());
    EXPECT_TRUE(ThumbGenerator::audioCoverArt(song).isNull());
    // The sound file itself is fine; reading its facts does not decode its cover either.
    MediaLibraryItem item = newLibraryItem();
    QString error;
    QString warning;
    EXPECT_TRUE(core::instance().mediaImporter()->importMedia(song, item, error, warning)) << error.toStdString();
    EXPECT_EQ(item.clipType, Enums::AudioClip);
    const long grownKb = kvtest::peakMemoryKb() - before;
    EXPECT_LT(grownKb, 16 * 1024) << "peak memory grew by " << grownKb << " KB";
}

// A picture 3000 pixels wide and one high: its thumbnail keeps one row at the asked width instead of
// none (a null picture, reported as a failure).
TEST(LongThinPicture, HasAThumbnailOneRowHigh)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("thin.png"));
    ASSERT_TRUE(kvtest::writeBlackPng(path, 3000, 1));
    EXPECT_EQ(ThumbGenerator::photoThumbnail(path, QSize(160, 90), Qt::KeepAspectRatio).size(), QSize(160, 1));
}

} // namespace
