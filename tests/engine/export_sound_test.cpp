// The sound of exported files, measured on the files: flash-and-beep clips made by the ffmpeg program
// with their own offsets between sound and picture, surround sources with a tone of their own on every
// speaker, the length of the sound track, and projects of sound alone. Flashes and beeps are found in
// the files by the ffmpeg program's decode and placed by ffprobe's times, as a player places them.

#include "document/document.h"
#include "engine/compose/rendercontext.h"
#include "engine/export/exportjob.h"
#include "engine/export/mediaencoder.h"
#include "engine/import/mediaimporter.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/engine/exportmedia.h"
#include "tests/engine/exportpatternsource.h"
#include "tests/support/audioproject.h"
#include "tests/support/exportedframes.h"
#include "tests/support/mediafiles.h"
#include "tests/support/rawaudio.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>

namespace PK = PropertyKeys;
using kvtest::seconds;

namespace {

constexpr double QuarterFrame = 1.0 / kvtest::ExportFramesPerSecond / 4.0;
constexpr int MeasureRate = 48000;

// What the checks read of one file, from ffprobe and the ffmpeg program: the container's start, the
// first sound stream's start, the presentation times of the first video stream's frames, each of
// those frames as a 4 x 4 grey picture, and the first sound stream as mono samples at the measuring
// rate.
struct FileMarks
{
    double containerStart = 0;
    double pictureStart = 0;
    double soundStart = 0;
    double soundFrame = 0; // the length of the sound's first packet
    std::vector<double> frameTimes;
    QByteArray greyFrames;
    QVector<float> sound;
};

// What the checks read of each file: one run of ffprobe a file, and one run of the ffmpeg program for
// all of them (each input's grey pictures and mono sound written beside it).
std::vector<FileMarks> readMarks(const QStringList &paths)
{
    std::vector<FileMarks> all(std::size_t(paths.size()));
    QStringList inputs;
    QStringList outputs;
    for (int i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        FileMarks &marks = all[std::size_t(i)];
        const QJsonObject probe =
            QJsonDocument::fromJson(
                kvtest::ffprobeJson(path, {"-show_entries", "format=start_time:stream=index,codec_type,start_time:"
                                                            "frame=stream_index,best_effort_timestamp_time"}))
                .object();
        marks.containerStart = probe.value("format").toObject().value("start_time").toString().toDouble();
        int videoIndex = -1;
        bool soundFound = false;
        for (const QJsonValue &value : probe.value("streams").toArray()) {
            const QJsonObject stream = value.toObject();
            if (videoIndex < 0 && stream.value("codec_type").toString() == "video") {
                videoIndex = stream.value("index").toInt();
                marks.pictureStart = stream.value("start_time").toString().toDouble();
            }
            if (!soundFound && stream.value("codec_type").toString() == "audio") {
                marks.soundStart = stream.value("start_time").toString().toDouble();
                soundFound = true;
            }
        }
        const QJsonArray soundPackets =
            QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-select_streams", "a:0", "-show_entries",
                                                               "packet=duration_time", "-read_intervals", "%+#1"}))
                .object()
                .value("packets")
                .toArray();
        if (!soundPackets.isEmpty())
            marks.soundFrame = soundPackets.first().toObject().value("duration_time").toString().toDouble();
        for (const QJsonValue &value : probe.value("frames").toArray()) {
            const QJsonObject frame = value.toObject();
            if (frame.value("stream_index").toInt() == videoIndex)
                marks.frameTimes.push_back(frame.value("best_effort_timestamp_time").toString().toDouble());
        }
        // The grey pictures of the first video stream and the mono sound of the first sound stream.
        const QString input = QString::number(i);
        inputs += QStringList{"-i", path};
        outputs += QStringList{"-map", input + ":v:0", "-vf", "scale=4:4,format=gray", "-vsync", "passthrough"};
        outputs += QStringList{"-f", "rawvideo", path + ".grey", "-map", input + ":a:0", "-ac", "1"};
        outputs += QStringList{"-ar", QString::number(MeasureRate), "-f", "f32le", path + ".f32"};
    }
    if (!kvtest::runFfmpeg(inputs + outputs))
        return all;
    for (int i = 0; i < paths.size(); ++i) {
        FileMarks &marks = all[std::size_t(i)];
        QFile greyFile(paths.at(i) + ".grey");
        if (greyFile.open(QIODevice::ReadOnly))
            marks.greyFrames = greyFile.readAll();
        QFile soundFile(paths.at(i) + ".f32");
        if (soundFile.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = soundFile.readAll();
            marks.sound.resize(bytes.size() / int(sizeof(float)));
            std::memcpy(marks.sound.data(), bytes.constData(), marks.sound.size() * sizeof(float));
        }
    }
    return all;
}

// Presentation times of the frames of the first video stream whose picture is bright, in seconds.
std::vector<double> flashes(const FileMarks &marks)
{
    const QByteArray &pixels = marks.greyFrames;
    std::vector<double> bright;
    bool wasBright = false;
    for (std::size_t i = 0; i < marks.frameTimes.size() && int(i + 1) * 16 <= pixels.size(); ++i) {
        int sum = 0;
        for (int p = 0; p < 16; ++p)
            sum += uchar(pixels[int(i) * 16 + p]);
        const bool isBright = sum / 16 > 128;
        if (isBright && !wasBright)
            bright.push_back(marks.frameTimes[i]);
        wasBright = isBright;
    }
    return bright;
}

// Presentation times at which a beep starts in the first audio stream: the first 1 ms whose level
// passes half the beep's after at least 0.3 s of quiet, placed from the stream's start.
std::vector<double> beeps(const FileMarks &marks)
{
    const QVector<float> &samples = marks.sound;
    const double start = marks.soundStart;
    constexpr int Window = MeasureRate / 1000;
    std::vector<double> found;
    int quietSince = -MeasureRate;
    for (int w = 0; (w + 1) * Window <= samples.size(); ++w) {
        double sum = 0;
        for (int i = w * Window; i < (w + 1) * Window; ++i)
            sum += double(samples[i]) * samples[i];
        if (std::sqrt(sum / Window) < 0.5 * 0.5 / std::sqrt(2.0))
            continue;
        if ((w - quietSince) * Window > MeasureRate * 3 / 10)
            found.push_back(start + double(w) * Window / MeasureRate);
        quietSince = w;
    }
    return found;
}

// A clip of black frames with white flashes and a 1 kHz beep of 0.1 s with each, at 1.0 s and 2.0 s
// of the file's presentation time, the sound stream starting `offset` seconds after the picture: the
// ffmpeg program's inputs (numbered from `first`) and the output's arguments.
struct ClipArguments
{
    QStringList inputs;
    QStringList output;
};

ClipArguments flashAndBeepArguments(const QString &path, int first, const QString &audioCodec, int rate, double offset)
{
    const QString video = "color=c=black:s=160x90:r=30:d=3,drawbox=x=0:y=0:w=160:h=90:color=white:t=fill:"
                          "enable='between(t,0.99,1.05)+between(t,1.99,2.05)'";
    const double start = 1.0 - offset;
    const QString audio = QStringLiteral("aevalsrc='if(between(t,%1,%2)+between(t,%3,%4),0.5*sin(2*PI*1000*t),0)'"
                                         ":s=%5:d=%6")
                              .arg(start, 0, 'f', 3)
                              .arg(start + 0.1, 0, 'f', 3)
                              .arg(start + 1.0, 0, 'f', 3)
                              .arg(start + 1.1, 0, 'f', 3)
                              .arg(rate)
                              .arg(3.0 - offset, 0, 'f', 3);
    const QStringList inputs{"-f", "lavfi", "-i", video, "-itsoffset", QString::number(offset, 'f', 3),
                             "-f", "lavfi", "-i", audio};
    const QStringList output{"-map",     QString::number(first) + ":v",
                             "-map",     QString::number(first + 1) + ":a",
                             "-c:v",     "libx264",
                             "-pix_fmt", "yuv420p",
                             "-c:a",     audioCodec,
                             "-b:a",     "128k",
                             path};
    return {inputs, output};
}

double rmsOfRange(const QVector<float> &mono, double fromSeconds, double toSeconds)
{
    const int from = int(fromSeconds * MeasureRate), to = std::min(int(toSeconds * MeasureRate), mono.size());
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += double(mono[i]) * mono[i];
    return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

// The offsets of each beep from its flash, in seconds; empty when the counts differ.
std::vector<double> beepAfterFlash(const std::vector<double> &f, const std::vector<double> &b)
{
    if (f.size() != b.size() || f.empty())
        return {};
    std::vector<double> offsets;
    for (std::size_t i = 0; i < f.size(); ++i)
        offsets.push_back(b[i] - f[i]);
    return offsets;
}

struct SyncCase
{
    const char *name;
    const char *container;
    const char *audioCodec;
    int rate;
    double offset;   // where the sound stream starts after the picture, in the source file
    double leftTrim; // of the clip, in seconds of media
    double clipPos;  // after a photo of that length, in seconds
};

void PrintTo(const SyncCase &c, std::ostream *out)
{
    *out << c.name;
}

const SyncCase SyncCases[] = {
    {"AacInMp4", "mp4", "aac", 48000, 0.0, 0.0, 0.0},
    {"AacInMp4EightyMillisecondsLate", "mp4", "aac", 44100, 0.08, 0.0, 0.0},
    {"AacInMp4HalfASecondLate", "mp4", "aac", 48000, 0.5, 0.0, 0.0},
    {"AacInMp4HalfASecondEarly", "mp4", "aac", 48000, -0.5, 0.0, 0.0},
    {"Mp3InMatroska", "mkv", "libmp3lame", 44100, 0.0, 0.0, 0.0},
    {"Mp3InMatroskaEightyMillisecondsLate", "mkv", "libmp3lame", 48000, 0.08, 0.0, 0.0},
    {"Mp3InMatroskaHalfASecondLate", "mkv", "libmp3lame", 44100, 0.5, 0.0, 0.0},
    {"Mp3InMatroskaHalfASecondEarly", "mkv", "libmp3lame", 44100, -0.5, 0.0, 0.0},
    {"AacHalfASecondLateTrimmed", "mp4", "aac", 48000, 0.5, 0.4, 0.0},
    {"Mp3HalfASecondEarlyTrimmedAfterAPhoto", "mkv", "libmp3lame", 44100, -0.5, 0.6, 0.5},
};

// A row's source clip and what the checks read of it.
struct SyncSource
{
    QString path;
    FileMarks marks;
};

QString sourceKey(const SyncCase &c)
{
    return QStringLiteral("%1-%2-%3-%4").arg(c.container, c.audioCodec).arg(c.rate).arg(c.offset, 0, 'f', 3);
}

// The rows' source clips, made by one run of the ffmpeg program and read by one more when the first
// case asks (rows that differ only in the project share one). The cases only read them.
const QHash<QString, SyncSource> &syncSources()
{
    static QTemporaryDir dir;
    static const QHash<QString, SyncSource> sources = [] {
        QHash<QString, SyncSource> made;
        QStringList inputs;
        QStringList outputs;
        QStringList paths;
        for (const SyncCase &c : SyncCases) {
            const QString key = sourceKey(c);
            if (made.contains(key))
                continue;
            const QString path = dir.filePath(key + "." + c.container);
            const ClipArguments clip = flashAndBeepArguments(path, 2 * paths.size(), c.audioCodec, c.rate, c.offset);
            inputs += clip.inputs;
            outputs += clip.output;
            paths << path;
            made.insert(key, SyncSource{path, {}});
        }
        if (!dir.isValid() || !kvtest::runFfmpeg(inputs + outputs))
            return QHash<QString, SyncSource>();
        const std::vector<FileMarks> marks = readMarks(paths);
        for (auto it = made.begin(); it != made.end(); ++it)
            it->marks = marks[std::size_t(paths.indexOf(it->path))];
        return made;
    }();
    return sources;
}

class ExportSoundSync : public ::testing::TestWithParam<SyncCase>
{
protected:
    // The case's flash-and-beep clip as the source, the project's export as the output: a
    // flash-and-beep clip on the main track (after a black photo when it does not start at 0),
    // exported to "mp4" at 160x90 through the engine.
    void exportClip()
    {
        const SyncCase &c = GetParam();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(syncSources().contains(sourceKey(c))) << "the source clips could not be made";
        m_source = syncSources().value(sourceKey(c)).path;
        Document document(DocType::Pro, 16.0 / 9.0);
        const QString main = document.mainVideoTrack(true);
        MediaLibraryItem item;
        ASSERT_EQ(mediaimporter().importFile(m_source, item), 0);
        item.uuid = QUuid::createUuid().toString();
        document.libraryModel()->mergeItems({item});
        if (c.clipPos > 0) {
            MediaLibraryItem photo;
            photo.clipType = Enums::PhotoClip;
            photo.uuid = QUuid::createUuid().toString();
            QImage black(160, 90, QImage::Format_RGB32);
            black.fill(Qt::black);
            ASSERT_TRUE(black.save(m_dir.filePath("black.png")));
            photo.file = QFileInfo(m_dir.filePath("black.png"));
            document.libraryModel()->mergeItems({photo});
            ASSERT_FALSE(document
                             .createClip(Enums::PhotoClip, main, photo.uuid, Time(), seconds(c.clipPos),
                                         {{PK::ClipPos, QVariant::fromValue(Time())}})
                             .isEmpty());
        }
        ASSERT_FALSE(document
                         .createClip(Enums::VideoClip, main, item.uuid, seconds(c.clipPos), Time(),
                                     {{PK::ClipPos, QVariant::fromValue(seconds(c.clipPos))},
                                      {PK::LeftTrimSize, QVariant::fromValue(seconds(c.leftTrim))}})
                         .isEmpty());
        rendercontext::registerTextFonts();
        m_output = m_dir.filePath("export.mp4");
        const QStringList errors = kvtest::exportDocument(document, m_output, QSize(160, 90), 0);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    }

    QTemporaryDir m_dir;
    QString m_source;
    QString m_output;
};

// One export per case, watched two ways: each beep of the exported file lies where the clip places
// the beep's media time, counted from the source's media time 0 as a player starts it; and each
// beep starts where its flash shows, as it does in the source. Both within a quarter of a frame.
TEST_P(ExportSoundSync, BeepsLandAtTheirMediaTimeAndStayWithTheirFlashes)
{
    const SyncCase &c = GetParam();
    exportClip();
    if (HasFatalFailure())
        return;
    // Each file is probed once and decoded once, for its beeps and its flashes (the source with the rest).
    const FileMarks source = syncSources().value(sourceKey(c)).marks;
    const FileMarks exported = readMarks({m_output}).front();
    // Media time 0 as players start the file: its container's start, or its picture's when the sound
    // before the picture is shorter than one of its frames (the encoder's delay, which the muxer put
    // before the picture recorded with the sound's first sample).
    const double lead = source.pictureStart - source.soundStart;
    const double origin = lead > 0.0 && lead < source.soundFrame ? source.pictureStart : source.containerStart;
    const std::vector<double> sourceBeeps = beeps(source);
    ASSERT_EQ(sourceBeeps.size(), 2u) << "the source's beeps";
    const std::vector<double> heard = beeps(exported);
    ASSERT_EQ(heard.size(), 2u) << "the exported file's beeps";
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(heard[i], c.clipPos + sourceBeeps[i] - origin - c.leftTrim, QuarterFrame) << "beep " << i;

    const std::vector<double> inSource = beepAfterFlash(flashes(source), sourceBeeps);
    ASSERT_EQ(inSource.size(), 2u) << "the source's flashes and beeps";
    const std::vector<double> inExport = beepAfterFlash(flashes(exported), heard);
    ASSERT_EQ(inExport.size(), 2u) << "the exported file's flashes and beeps";
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(inExport[i], inSource[i], QuarterFrame) << "flash " << i;
}

INSTANTIATE_TEST_SUITE_P(Clips, ExportSoundSync, ::testing::ValuesIn(SyncCases),
                         [](const ::testing::TestParamInfo<SyncCase> &info) { return std::string(info.param.name); });

// Exports of the engine's own sound path with the pattern source standing in for the picture.
class ExportSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_encoder.setSourceFactory(exporttest::patternSourceFactory(m_control));
        m_encoder.setOutputSize(QSize(160, 90));
        m_encoder.setQuality(0);
        QObject::connect(
            &m_encoder, &mediaencoder::error, &m_encoder, [this](const QString &text) { m_errors << text; },
            Qt::DirectConnection);
        QObject::connect(
            &m_encoder, &mediaencoder::completed, &m_encoder, [this] { ++m_completed; }, Qt::DirectConnection);
    }

    void exportTo(Document &document, const QString &output)
    {
        m_errors.clear();
        m_completed = 0;
        m_encoder.setDocument(&document);
        m_encoder.setOutputPath(output);
        m_encoder.start();
        // Only a hang may end the wait: under a sanitizer on a loaded machine an export takes minutes.
        ASSERT_TRUE(m_encoder.waitUntilEnded(540000));
        QCoreApplication::processEvents();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::shared_ptr<exporttest::PatternControl> m_control = std::make_shared<exporttest::PatternControl>();
    mediaencoder m_encoder;
    QStringList m_errors;
    int m_completed = 0;
};

// The amplitude of a sine of that frequency in samples[from, to) of one channel of interleaved stereo.
double toneLevel(const QVector<float> &stereo, int channel, int from, int to, double frequency, int rate)
{
    const double w = 2 * M_PI * frequency / rate;
    double re = 0, im = 0, gain = 0;
    for (int i = from; i < to; ++i) {
        const double hann = 0.5 * (1 - std::cos(2 * M_PI * double(i - from) / (to - from)));
        re += hann * stereo[2 * i + channel] * std::cos(w * i);
        im += hann * stereo[2 * i + channel] * std::sin(w * i);
        gain += hann;
    }
    return 2 * std::sqrt(re * re + im * im) / gain;
}

struct Surround
{
    const char *name;
    const char *file;
    const char *layout;
    QStringList encode;
};

void PrintTo(const Surround &s, std::ostream *out)
{
    *out << s.name;
}

class ExportSoundSurround : public ExportSound, public ::testing::WithParamInterface<Surround>
{
};

// A surround file with a tone of its own on every speaker, alone in a project, exported to "mp3":
// each tone reaches each side of the file at the level of FFmpeg's own downmix of the file to stereo
// (the ffmpeg program's -ac 2), within 0.5 dB, and a tone that side does not get stays 40 dB down.
TEST_P(ExportSoundSurround, EverySpeakerReachesBothSidesAsFfmpegDownmixesIt)
{
    const Surround &surround = GetParam();
    const QString source = path(surround.file);
    const double tones[] = {300, 500, 700, 900, 1100, 1300, 1500, 1700};
    QStringList exprs;
    const int channels = QString(surround.layout).startsWith("7.1") ? 8 : 6;
    for (int k = 0; k < channels; ++k)
        exprs << QStringLiteral("0.2*sin(2*PI*%1*t)").arg(tones[k]);
    ASSERT_TRUE(kvtest::runFfmpeg(
        QStringList{"-f", "lavfi", "-i", "aevalsrc=" + exprs.join('|') + ":s=48000:d=2:c=" + surround.layout} +
        surround.encode + QStringList{source}));
    const QVector<float> reference = kvtest::ffmpegFloatSamples({"-i", source}, QString(), 2, 48000);
    ASSERT_GT(reference.size(), 48000 * 2);

    Document document(DocType::Pro, 16.0 / 9.0);
    const QString track = document.addTrack(Enums::AudioTrack, QString());
    MediaLibraryItem item;
    ASSERT_EQ(mediaimporter().importFile(source, item), 0);
    item.uuid = QUuid::createUuid().toString();
    document.libraryModel()->mergeItems({item});
    ASSERT_FALSE(document
                     .createClip(Enums::AudioClip, track, item.uuid, Time(), Time(),
                                 {{PK::ClipPos, QVariant::fromValue(Time())}})
                     .isEmpty());
    const QString output = path("surround.mp3");
    exportTo(document, output);
    ASSERT_TRUE(m_errors.isEmpty()) << m_errors.join(", ").toStdString();
    const QVector<float> exported = kvtest::ffmpegFloatSamples({"-i", output}, QString(), 2, 48000);
    ASSERT_GT(exported.size(), 48000 * 2);

    for (int k = 0; k < channels; ++k) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(QStringLiteral("tone %1 on side %2").arg(tones[k]).arg(side).toStdString());
            const double want = toneLevel(reference, side, 12000, 84000, tones[k], 48000);
            const double got = toneLevel(exported, side, 12000, 84000, tones[k], 48000);
            if (want > 0.01)
                EXPECT_NEAR(20 * std::log10(got / want), 0.0, 0.5);
            else
                EXPECT_LT(got, 0.2 * 0.01);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ExportSoundSurround,
                         ::testing::Values(Surround{"FiveOneAac", "five.m4a", "5.1", {"-c:a", "aac", "-b:a", "384k"}},
                                           Surround{"FiveOneWav", "five.wav", "5.1(side)", {"-c:a", "pcm_s16le"}},
                                           Surround{"SevenOneAac", "seven.m4a", "7.1", {"-c:a", "aac", "-b:a", "512k"}},
                                           Surround{"SevenOneWav", "seven.wav", "7.1", {"-c:a", "pcm_s16le"}}),
                         [](const ::testing::TestParamInfo<Surround> &info) { return std::string(info.param.name); });

// The "mp4" sound track lasts exactly as long as its picture: as many samples as the frames take at
// 48 kHz, for a length that ends inside a frame and one that ends between buffers of the mix.
TEST_F(ExportSound, Mp4SoundTrackIsAsLongAsItsPicture)
{
    for (const double seconds : {1.01, 0.7}) {
        SCOPED_TRACE(seconds);
        kvtest::AudioProject project(seconds);
        const QString tone = project.dir() + "/tone.wav";
        ASSERT_TRUE(kvtest::writeFloatWav(tone, 44100, 2, 3.0,
                                          [](int, double t) { return float(0.3 * std::sin(2 * M_PI * 440 * t)); }));
        project.addClip(project.addItem(tone, 3.0), project.addAudioTrack(), 0.0);
        const QString output = path(QStringLiteral("length%1.mp4").arg(seconds));
        exportTo(project.document(), output);
        ASSERT_TRUE(m_errors.isEmpty()) << m_errors.join(", ").toStdString();
        const QJsonArray streams = exporttest::probeStreams(output);
        int frames = 0;
        double audioSeconds = 0;
        for (const QJsonValue &stream : streams) {
            const QJsonObject object = stream.toObject();
            if (object.value("codec_type").toString() == "video")
                frames = object.value("nb_read_frames").toString().toInt();
            else
                audioSeconds = object.value("duration").toString().toDouble();
        }
        ASSERT_GE(frames, int(seconds * 30));
        // The track's length in the file (its edit list counts in milliseconds), and what the ffmpeg
        // program decodes of it: every sample of the picture's length, the last AAC frame whole.
        EXPECT_NEAR(audioSeconds, frames / 30.0, 0.0005 + 1e-9);
        const QVector<float> decoded = kvtest::ffmpegFloatSamples({"-i", output}, QString(), 2, 48000);
        EXPECT_GE(decoded.size() / 2, frames * 48000 / 30);
        EXPECT_LT(decoded.size() / 2, frames * 48000 / 30 + 1024);
    }
}

// A project of sound alone (music on the audio track, no picture) exports as "mp3" of the sound's
// full length, and refuses "mp4" and "webm" with a message instead of reporting an empty file as
// done; a project with neither is refused for every format.
TEST_F(ExportSound, SoundOnlyProjectGivesAnMp3OfItsLengthAndRefusesVideo)
{
    Document document(DocType::Pro, 16.0 / 9.0);
    document.mainVideoTrack(true);
    const QString track = document.addTrack(Enums::AudioTrack, QString());
    const QString music = path("music.wav");
    ASSERT_TRUE(kvtest::writeFloatWav(music, 44100, 2, 3.2,
                                      [](int, double t) { return float(0.3 * std::sin(2 * M_PI * 330 * t)); }));
    MediaLibraryItem item;
    ASSERT_EQ(mediaimporter().importFile(music, item), 0);
    item.uuid = QUuid::createUuid().toString();
    document.libraryModel()->mergeItems({item});
    ASSERT_FALSE(document
                     .createClip(Enums::AudioClip, track, item.uuid, seconds(0.5), Time(),
                                 {{PK::ClipPos, QVariant::fromValue(seconds(0.5))}})
                     .isEmpty());
    ASSERT_EQ(document.graphicalDuration().ticks(), 0);

    const QString mp3 = path("music.mp3");
    exportTo(document, mp3);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(", ").toStdString();
    EXPECT_EQ(m_completed, 1);
    // 3.7 s of sound: the clip from 0.5 s; the encoder's own padding may add a frame.
    const double length = exporttest::probeFormat(mp3).value("duration").toString().toDouble();
    EXPECT_GE(length, 3.7 - 0.01);
    EXPECT_LE(length, 3.7 + 0.06);
    const QVector<float> heard = kvtest::ffmpegFloatSamples({"-i", mp3}, QString(), 1, 48000);
    EXPECT_GT(rmsOfRange(heard, 3.5, 3.6), 0.1);
    EXPECT_LT(rmsOfRange(heard, 0.1, 0.4), 0.01);

    for (const char *name : {"music.mp4", "music.webm"}) {
        SCOPED_TRACE(name);
        exportTo(document, path(name));
        EXPECT_EQ(m_errors, QStringList{exportjob::noPictureErrorText()});
        EXPECT_EQ(m_completed, 0);
        EXPECT_FALSE(QFileInfo::exists(path(name)));
    }

    Document empty(DocType::Pro, 16.0 / 9.0);
    for (const char *name : {"empty.mp3", "empty.mp4"}) {
        SCOPED_TRACE(name);
        exportTo(empty, path(name));
        EXPECT_EQ(m_errors, QStringList{exportjob::emptyProjectErrorText()});
        EXPECT_EQ(m_completed, 0);
        EXPECT_FALSE(QFileInfo::exists(path(name)));
    }
}

} // namespace
