// Stream probing and codec names on files the test makes with the ffmpeg program, checked against
// what ffprobe says of the same files.

#include "engine/import/mediaprobe.h"
#include "tests/support/mediafiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kvtest::runFfmpeg;

// Gathers what ffprobe says of a file in a form that can be held against probeMediaStreams and
// mediaCodecNames. The fixture makes a few small files once, and the first test compares them with
// this record. The later tests state fixed expectations for rules ffprobe cannot show, such as
// which output arguments are left untouched.
struct ProbedStreams
{
    QStringList videoCodecs; // attached pictures left out
    QStringList audioCodecs;
    int streams = 0; // attached pictures left out
    double durationSeconds = 0.0;
};

// Runs the program and folds its JSON into the record. If it cannot start or takes longer than 30
// seconds, the result may be empty with a stream count of 0, which the caller has to rule out.
ProbedStreams ffprobe(const QString &path)
{
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-show_entries",
                              "stream=codec_name,codec_type:stream_disposition=attached_pic:format=duration", "-of",
                              "json", path});
    process.waitForFinished(30000);
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    ProbedStreams probed;
    for (const QJsonValue &value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        // Skipped before anything is counted: song.mp3 has an mp3 and a png stream, but counts as
        // one stream with no video codec.
        if (stream.value("disposition").toObject().value("attached_pic").toInt() == 1)
            continue;
        // Streams of other kinds, such as subtitles, would count here without adding a codec name.
        ++probed.streams;
        if (stream.value("codec_type").toString() == "video")
            probed.videoCodecs << stream.value("codec_name").toString();
        else if (stream.value("codec_type").toString() == "audio")
            probed.audioCodecs << stream.value("codec_name").toString();
    }
    // The duration is a JSON string and belongs to the whole file, not to a stream; a missing one
    // becomes 0.
    probed.durationSeconds = root.value("format").toObject().value("duration").toString().toDouble();
    return probed;
}

// Holds the media for the suite. Unlike a fixture that checks in SetUp, this one leaves it to each
// test to assert s_made first.
class MediaProbe : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString dir = s_dir->path();
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1"};
        // cover.png has to be made before song.mp3, which embeds it. A failed run ends the chain
        // and leaves s_made false.
        s_made =
            runFfmpeg(picture + tone +
                      QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", dir + "/clip.mp4"}) &&
            runFfmpeg(tone + QStringList{"-c:a", "aac", dir + "/voice.m4a"}) &&
            runFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", dir + "/cover.png"}) &&
            runFfmpeg(tone + QStringList{"-i", dir + "/cover.png", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                                         "-c:v", "png", "-disposition:v", "attached_pic", "-id3v2_version", "3",
                                         dir + "/song.mp3"}) &&
            runFfmpeg(
                tone + tone +
                QStringList{"-map", "0", "-map", "1", "-c:a:0", "aac", "-c:a:1", "libmp3lame", dir + "/twotracks.mkv"});
        // An .mp4 by name whose 4096 bytes are the same value throughout, so the file exists but
        // has no structure a demuxer could read.
        QFile junk(dir + "/junk.mp4");
        junk.open(QIODevice::WriteOnly);
        junk.write(QByteArray(4096, '\x5a'));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const char *name) { return s_dir->path() + "/" + name; }

    static QTemporaryDir *s_dir;
    static bool s_made;
};

QTemporaryDir *MediaProbe::s_dir = nullptr;
bool MediaProbe::s_made = false;

} // namespace

TEST_F(MediaProbe, AgreesWithFfprobe)
{
    ASSERT_TRUE(s_made);
    for (const char *name : {"clip.mp4", "voice.m4a", "cover.png", "song.mp3", "twotracks.mkv"}) {
        SCOPED_TRACE(name);
        const ProbedStreams expected = ffprobe(path(name));
        // Without this, a failed ffprobe run would supply zeros and empty lists as the expected
        // values.
        ASSERT_GT(expected.streams, 0);
        std::uint32_t count = 0;
        bool hasAudio = false;
        bool hasVideo = false;
        std::int64_t duration = -1;
        ASSERT_EQ(probeMediaStreams(path(name), &count, &hasAudio, &hasVideo, &duration), S_OK);
        EXPECT_EQ(int(count), expected.streams);
        EXPECT_EQ(hasVideo, !expected.videoCodecs.isEmpty());
        EXPECT_EQ(hasAudio, !expected.audioCodecs.isEmpty());
        // The duration comes in units of 100 ns: 10,000,000 is one second.
        EXPECT_NEAR(duration / 1e7, expected.durationSeconds, 0.001);
        // The flag chooses video names (true) or audio names (false). Several names are joined by
        // semicolons in stream order, and no stream of that kind gives an empty string.
        EXPECT_EQ(mediaCodecNames(path(name), true), expected.videoCodecs.join(';'));
        EXPECT_EQ(mediaCodecNames(path(name), false), expected.audioCodecs.join(';'));
    }
}

// States the cover art rule with fixed values, so it holds even if the ffprobe helper were to
// change. It also shows that the duration pointer may be null.
TEST_F(MediaProbe, CoverArtIsNotVideo)
{
    ASSERT_TRUE(s_made);
    std::uint32_t count = 0;
    bool hasAudio = false;
    bool hasVideo = false;
    ASSERT_EQ(probeMediaStreams(path("song.mp3"), &count, &hasAudio, &hasVideo, nullptr), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(hasAudio);
    EXPECT_FALSE(hasVideo);
    EXPECT_EQ(mediaCodecNames(path("song.mp3"), true), "");
    EXPECT_EQ(mediaCodecNames(path("song.mp3"), false), "mp3");
    EXPECT_EQ(mediaCodecNames(path("twotracks.mkv"), false), "aac;mp3");
}

TEST_F(MediaProbe, KindsAreReadOnlyWhenVideoIsAskedAndFlagsAreNeverCleared)
{
    ASSERT_TRUE(s_made);
    std::uint32_t count = 0;
    bool hasAudio = false;
    ASSERT_EQ(probeMediaStreams(path("clip.mp4"), &count, &hasAudio, nullptr, nullptr), S_OK);
    EXPECT_EQ(count, 2u);
    // clip.mp4 does have sound, but the null video pointer keeps the audio flag from being set. A
    // caller that wants to know about audio must ask for both.
    EXPECT_FALSE(hasAudio);
    // Set beforehand to show that a file without video leaves it true. Flags are raised but not
    // lowered, so callers must start them at false.
    bool hasVideo = true;
    hasAudio = false;
    ASSERT_EQ(probeMediaStreams(path("voice.m4a"), &count, &hasAudio, &hasVideo, nullptr), S_OK);
    EXPECT_TRUE(hasVideo);
    EXPECT_TRUE(hasAudio);
}

TEST_F(MediaProbe, UnreadableFilesFailAndHaveNoCodecs)
{
    // Any value other than a likely stream count would do; it must still be there after the failed
    // calls, since failure leaves the output alone.
    std::uint32_t count = 7;
    EXPECT_EQ(probeMediaStreams(path("missing.mp4"), &count, nullptr, nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // For a file that exists but cannot be read, some failure code is enough; the missing file
    // above must give the specific one.
    EXPECT_TRUE(FAILED(probeMediaStreams(path("junk.mp4"), &count, nullptr, nullptr, nullptr)));
    EXPECT_EQ(count, 7u);
    // The codec names have no error result: an unreadable file looks the same as one without
    // streams of that kind.
    EXPECT_EQ(mediaCodecNames(path("missing.mp4"), true), "");
    EXPECT_EQ(mediaCodecNames(path("junk.mp4"), false), "");
    // A path is a local file, never a protocol.
    EXPECT_TRUE(FAILED(probeMediaStreams("concat:" + path("clip.mp4"), &count, nullptr, nullptr, nullptr)));
}
