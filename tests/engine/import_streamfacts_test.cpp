// Files opened with shared stream facts: the facts are read from a file once, and every later opening
// of the same version of it gets what ffprobe says of the file (and what a reading of its own gives)
// without reading them again; a file written anew is read anew.
#include "engine/import/mediainputfile.h"
#include "engine/import/streamfactscache.h"
#include "tests/support/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

using kvtest::runFfmpeg;

namespace {

// Compares two readings of a file's streams, one from ffprobe's JSON and one from the demuxer
// context that MediaInputFile opened, by bringing both into this plain record. The fixture makes
// the media once for the suite and empties the facts cache before each test. The tests then open
// files and watch the running counter of readings, since matching facts alone cannot show whether
// they came from the cache. A fact that a stream lacks stays zero or empty on both sides, so an
// audio stream's width compares equal as 0.
struct StreamFacts
{
    QString codec;
    QString type;
    int width = 0;
    int height = 0;
    QString pixelFormat;
    int sampleRate = 0;
    int channels = 0;
    QString averageRate;
    double startSeconds = 0.0;
    double durationSeconds = 0.0;
};

// The fraction is written as it stands, unreduced, because ffprobe prints its rates in this form:
// 30/1 gives "30/1", and 60/2 would count as different.
QString rateText(AVRational rate)
{
    return QStringLiteral("%1/%2").arg(rate.num).arg(rate.den);
}

// A time that is not set becomes 0.0, which is also what probedFacts makes of a field ffprobe
// leaves out. Otherwise value times base: 23040 at 1/15360 is 1.5 s.
double factSeconds(std::int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0.0 : double(value) * av_q2d(base);
}

// What ffprobe reads of each stream.
QVector<StreamFacts> probedFacts(const QString &path)
{
    // If ffprobe gives no usable JSON, the root is an empty object and the result an empty vector,
    // so callers must not take an empty result for agreement.
    const QJsonObject root = QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-show_streams"})).object();
    QVector<StreamFacts> streams;
    for (const QJsonValue &value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        StreamFacts facts;
        facts.codec = stream.value("codec_name").toString();
        facts.type = stream.value("codec_type").toString();
        facts.width = stream.value("width").toInt();
        facts.height = stream.value("height").toInt();
        facts.pixelFormat = stream.value("pix_fmt").toString();
        // ffprobe writes the sample rate as a JSON string, unlike width or channels. toInt()
        // directly on the value would give 0, hence the step through toString(). A video stream
        // has no such field and ends at 0 too.
        facts.sampleRate = stream.value("sample_rate").toString().toInt();
        facts.channels = stream.value("channels").toInt();
        facts.averageRate = stream.value("avg_frame_rate").toString();
        // Start and duration are strings of seconds as well; a missing one converts to 0.0.
        facts.startSeconds = stream.value("start_time").toString().toDouble();
        facts.durationSeconds = stream.value("duration").toString().toDouble();
        streams << facts;
    }
    return streams;
}

// The counterpart of probedFacts for an opened file: the same fields in the same stream order, so
// that expectSameFacts can compare by index.
QVector<StreamFacts> factsOf(const AVFormatContext *context)
{
    QVector<StreamFacts> streams;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const AVCodecParameters *codec = stream->codecpar;
        StreamFacts facts;
        facts.codec = QString::fromUtf8(avcodec_get_name(codec->codec_id));
        facts.type = QString::fromUtf8(av_get_media_type_string(codec->codec_type));
        facts.width = codec->width;
        facts.height = codec->height;
        // The format field holds a pixel format for video but a sample format for audio, so
        // without the type check an audio stream would get the name of an unrelated pixel format.
        // A negative value means the format is unknown, and the name stays empty as when ffprobe
        // reports none.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->format >= 0)
            facts.pixelFormat = QString::fromUtf8(av_get_pix_fmt_name(AVPixelFormat(codec->format)));
        facts.sampleRate = codec->sample_rate;
        facts.channels = codec->ch_layout.nb_channels;
        facts.averageRate = rateText(stream->avg_frame_rate);
        facts.startSeconds = factSeconds(stream->start_time, stream->time_base);
        facts.durationSeconds = factSeconds(stream->duration, stream->time_base);
        streams << facts;
    }
    return streams;
}

// The fatal size check leaves this helper alone, not the calling test, and keeps the loop from
// indexing past the shorter vector.
void expectSameFacts(const QVector<StreamFacts> &actual, const QVector<StreamFacts> &expected, const QString &what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what.toStdString();
    for (int i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1, stream %2").arg(what).arg(i).toStdString());
        EXPECT_EQ(actual[i].codec, expected[i].codec);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(actual[i].width, expected[i].width);
        EXPECT_EQ(actual[i].height, expected[i].height);
        EXPECT_EQ(actual[i].pixelFormat, expected[i].pixelFormat);
        EXPECT_EQ(actual[i].sampleRate, expected[i].sampleRate);
        EXPECT_EQ(actual[i].channels, expected[i].channels);
        // The average rate of other streams is collected on both sides but not compared.
        if (actual[i].type == "video") {
            EXPECT_EQ(actual[i].averageRate, expected[i].averageRate);
        }
        // ffprobe prints seconds with six decimals, so the exact value from the time base can
        // differ from it by rounding, up to half a microsecond.
        EXPECT_NEAR(actual[i].startSeconds, expected[i].startSeconds, 1e-6);
        EXPECT_NEAR(actual[i].durationSeconds, expected[i].durationSeconds, 1e-6);
    }
}

// Everything of a stream's codec parameters that a reading of the facts may fill in.
void expectSameParameters(const AVFormatContext *shared, const AVFormatContext *read)
{
    // Streams are paired by index below, so a differing count has to end the comparison here.
    ASSERT_EQ(shared->nb_streams, read->nb_streams);
    // Both are whole numbers in libavformat's own time units, so they are compared exactly,
    // without a tolerance.
    EXPECT_EQ(shared->duration, read->duration);
    EXPECT_EQ(shared->start_time, read->start_time);
    for (unsigned i = 0; i < read->nb_streams; ++i) {
        SCOPED_TRACE(i);
        const AVCodecParameters *a = shared->streams[i]->codecpar;
        const AVCodecParameters *b = read->streams[i]->codecpar;
        EXPECT_EQ(a->format, b->format);
        EXPECT_EQ(a->profile, b->profile);
        EXPECT_EQ(a->level, b->level);
        EXPECT_EQ(a->video_delay, b->video_delay);
        EXPECT_EQ(a->frame_size, b->frame_size);
        EXPECT_EQ(a->bit_rate, b->bit_rate);
        EXPECT_EQ(a->color_range, b->color_range);
        // Cross-multiplied so that equal ratios written differently agree: 1/1 and 2/2 give 2 on
        // both sides.
        EXPECT_EQ(a->sample_aspect_ratio.num * b->sample_aspect_ratio.den,
                  b->sample_aspect_ratio.num * a->sample_aspect_ratio.den);
        // Fatal, because memcmp below reads this many bytes from both blocks.
        ASSERT_EQ(a->extradata_size, b->extradata_size);
        // With no extradata the pointers may be null, and these must not reach memcmp.
        if (a->extradata_size > 0) {
            EXPECT_EQ(0, memcmp(a->extradata, b->extradata, size_t(a->extradata_size)));
        }
        // AVRational has no equality operator in C++; the text form also makes a failure readable.
        EXPECT_EQ(rateText(shared->streams[i]->r_frame_rate), rateText(read->streams[i]->r_frame_rate));
        EXPECT_EQ(shared->streams[i]->nb_frames, read->streams[i]->nb_frames);
    }
}

// The files are made once and shared by the tests, which must leave them unchanged; a test that
// needs to rewrite a file works on a copy under another name.
class StreamFactsSharing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString dir = s_dir->path() + "/";
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1.5"};
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=1.5"};
        // The chain stops at the first ffmpeg run that fails and leaves s_made false, which SetUp
        // turns into a failure of each test. The B-frames asked for in clip.mp4 give the stream a
        // reordering delay, one of the parameters compared later.
        s_made = runFfmpeg(picture + tone +
                           QStringList{"-c:v", "libx264", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                                       dir + "clip.mp4"}) &&
                 runFfmpeg(picture + tone + QStringList{"-c:v", "libvpx", "-c:a", "libopus", dir + "clip.webm"}) &&
                 runFfmpeg(tone + QStringList{"-c:a", "libmp3lame", dir + "music.mp3"}) &&
                 // The same streams and time bases as clip.mp4, another picture size and length: only
                 // the file's identity tells the two apart.
                 runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=1", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-shortest", dir + "other.mp4"});
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the media files in it.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        // The cache outlives a single test. Starting empty makes the expected number of readings
        // independent of which tests ran before.
        StreamFactsCache::clear();
    }
    static QString path(const QString &name) { return s_dir->path() + "/" + name; }

    static QTemporaryDir *s_dir;
    static bool s_made;
};

QTemporaryDir *StreamFactsSharing::s_dir = nullptr;
bool StreamFactsSharing::s_made = false;

// Opens a file three times with shared facts and counts the readings, then once without sharing as
// the reference. For clip.mp4 the counter rises by 1 and then stands at 2; for music.mp3, where no
// opening may rely on an earlier one, it rises by 3 and then stands at 4.
TEST_F(StreamFactsSharing, LaterOpeningsOfAFileTakeWhatItsFirstReadFound)
{
    struct Case
    {
        const char *name;
        int readings; // of three openings
    };
    // MP3 has no index: its seeks depend on what the reading of its facts found.
    for (const Case &file : {Case{"clip.mp4", 1}, Case{"clip.webm", 1}, Case{"music.mp3", 3}}) {
        const QString name = file.name;
        SCOPED_TRACE(name.toStdString());
        const QVector<StreamFacts> expected = probedFacts(path(name));
        ASSERT_FALSE(expected.isEmpty());
        // The counter runs on across files and tests, so only differences from this value mean
        // anything.
        const long long readsBefore = MediaInputFile::factsReads();
        const MediaInputFile first(path(name), MediaInputFile::Facts::Shared);
        const MediaInputFile second(path(name), MediaInputFile::Facts::Shared);
        const MediaInputFile third(path(name), MediaInputFile::Facts::Shared);
        ASSERT_TRUE(first.context() && second.context() && third.context());
        EXPECT_EQ(MediaInputFile::factsReads() - readsBefore, file.readings);
        expectSameFacts(factsOf(first.context()), expected, "first");
        expectSameFacts(factsOf(third.context()), expected, "third");

        // Opened without Facts::Shared, this reads the file itself even though the cache may
        // already hold its facts, which makes it an independent reference for the parameters
        // ffprobe is not asked about.
        const MediaInputFile own(path(name));
        ASSERT_TRUE(own.context());
        EXPECT_EQ(MediaInputFile::factsReads() - readsBefore, file.readings + 1);
        // The third opening is compared because it is the one furthest from the first reading.
        expectSameParameters(third.context(), own.context());
    }
}

// One path receives three contents in turn, with pictures 320, 640 and again 320 wide. Facts kept
// from the step before would show the wrong size. The last step brings back the first content, so
// there the count of readings is what tells a fresh reading from a remembered one.
TEST_F(StreamFactsSharing, AFileWrittenAnewIsReadAnew)
{
    const QString target = path("replaced.mp4");
    struct Step
    {
        const char *source;
        bool inPlace; // written over the same inode, else a new file renamed over it
    };
    for (const Step &step : {Step{"clip.mp4", false}, Step{"other.mp4", false}, Step{"clip.mp4", true}}) {
        SCOPED_TRACE(step.source);
        // QFile::copy refuses to overwrite, and the in-place step leaves its ".new" file behind,
        // whereas a rename uses it up.
        QFile::remove(target + ".new");
        ASSERT_TRUE(QFile::copy(path(step.source), target + ".new"));
        if (step.inPlace) {
            QFile from(target + ".new");
            QFile to(target);
            // Truncating keeps the existing inode and replaces its data, so this step changes the
            // file without changing which inode the path names.
            ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite | QIODevice::Truncate));
            // Both files close at the end of this block, which flushes the written data before the
            // path is opened below.
            ASSERT_EQ(to.write(from.readAll()), from.size());
        } else {
            // The system call replaces an existing target; QFile::rename would refuse to.
            ASSERT_EQ(::rename(QFile::encodeName(target + ".new").constData(), QFile::encodeName(target).constData()),
                      0);
        }
        const long long readsBefore = MediaInputFile::factsReads();
        const MediaInputFile opened(target, MediaInputFile::Facts::Shared);
        ASSERT_TRUE(opened.context());
        EXPECT_EQ(MediaInputFile::factsReads() - readsBefore, 1);
        // The expected facts come from the source file, not from the target, so they do not depend
        // on the path under test.
        expectSameFacts(factsOf(opened.context()), probedFacts(path(step.source)), "after the write");
        const MediaInputFile again(target, MediaInputFile::Facts::Shared);
        // Still 1 in total: the second opening of the unchanged file added no reading.
        EXPECT_EQ(MediaInputFile::factsReads() - readsBefore, 1);
    }
}

} // namespace
