// The media importer on files the test makes with the ffmpeg program: what kind of clip each file
// makes, what it tells the user about the files it cannot use, and the facts it records (checked
// against ffprobe).

#include "engine/core.h"
#include "engine/import/mediaimporter.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"
#include "tests/support/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace {

using kvtest::runFfmpeg;

// A name a careless command line would split or misquote.
const QString AwkwardImportName = QStringLiteral("клип с \"кавычками\" и 'апострофом'.mp4");

bool writeImportedFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readImportedFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The JPEG with an Exif block saying "turn 90 degrees clockwise to show" (orientation 6), put right
// after the start-of-image marker.
QByteArray withExifRotation90(const QByteArray &jpeg)
{
    const QByteArray tiff = QByteArray("MM\0\x2a\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = payload.size() + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The JPEG with its first colour component pointing at a quantisation table the file does not have:
// the header and the size read fine, the picture cannot be decoded.
QByteArray withBrokenQuantTable(QByteArray jpeg)
{
    const int sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (sof >= 0)
        jpeg[sof + 2 + 2 + 1 + 2 + 2 + 1 + 2] = 3;
    return jpeg;
}

// The files of the table, each made on first use by the ffmpeg program, from a file before it or by
// hand. The cases of a process share one set (importing only reads a file), so a file several rows
// start from (the clip, the VP9 file, the voice, the photos) is made once, whatever the order.
class TestFiles
{
public:
    TestFiles() { m_made = m_dir.isValid(); }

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
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        const QString out = path(name);
        if (name == "clip.mp4")
            return runFfmpeg(picture + tone + h264 + QStringList{"-c:a", "aac", out});
        if (name == "vp9.mkv")
            return runFfmpeg(
                picture + tone +
                QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus", out});
        if (name == "short.mp4") // three frames: less than the 0.2 s the end is measured over
            return runFfmpeg(picture + h264 + QStringList{"-frames:v", "3", out});
        if (name == "phone.mov") // a phone's portrait video: turned a quarter clockwise for display
            return !make("clip.mp4").isEmpty() &&
                   runFfmpeg({"-i", path("clip.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=270", "-metadata",
                              "com.apple.quicktime.model=iPhone", out});
        if (name == "song.mp3") // with its cover picture
            return runFfmpeg(tone + picture +
                             QStringList{"-map", "0", "-map", "1", "-frames:v", "1", "-c:a", "libmp3lame", "-c:v",
                                         "png", "-disposition:v", "attached_pic", "-id3v2_version", "3", out});
        if (name == "voice.mka")
            return runFfmpeg(tone + QStringList{"-c:a", "libopus", out});
        if (name == "tone.wav")
            return runFfmpeg(tone + QStringList{out});
        if (name == "photo.png" || name == "plain.jpg")
            return runFfmpeg(
                picture + QStringList{"-frames:v", "1", "-pix_fmt", name.endsWith("jpg") ? "yuvj420p" : "rgb24", out});
        if (name.startsWith("anim."))
            return runFfmpeg(picture + QStringList{"-vf", "fps=4,scale=64:36", "-loop", "0"} +
                             (name.endsWith("webp") ? QStringList{"-c:v", "libwebp_anim"} : QStringList()) +
                             QStringList{out});
        // Codecs no decoder knows: the names in the Matroska headers changed by one letter.
        if (name == "mutedaudio.mkv")
            return !make("vp9.mkv").isEmpty() && kvtest::writePatchedCopy(path("vp9.mkv"), out, "A_OPUS", "A_OPUX");
        if (name == "novideo.mkv")
            return !make("vp9.mkv").isEmpty() && kvtest::writePatchedCopy(path("vp9.mkv"), out, "V_VP9", "V_VPX");
        if (name == "badvoice.mka")
            return !make("voice.mka").isEmpty() && kvtest::writePatchedCopy(path("voice.mka"), out, "A_OPUS", "A_OPUX");
        if (name == "turned.jpg")
            return !make("plain.jpg").isEmpty() &&
                   writeImportedFile(out, withExifRotation90(readImportedFile(path("plain.jpg"))));
        if (name == "broken.jpg")
            return !make("plain.jpg").isEmpty() &&
                   writeImportedFile(out, withBrokenQuantTable(readImportedFile(path("plain.jpg"))));
        if (name == "really-png.jpg")
            return !make("photo.png").isEmpty() && QFile::copy(path("photo.png"), out);
        if (name == AwkwardImportName)
            return !make("clip.mp4").isEmpty() && QFile::copy(path("clip.mp4"), out);
        if (name == "fake.png")
            return writeImportedFile(out, "not a picture at all");
        if (name == "notes.txt")
            return writeImportedFile(out, "Shopping list: bread, milk.\n");
        if (name.startsWith("empty."))
            return writeImportedFile(out, QByteArray());
        return name == "missing.mp4";
    }

    QTemporaryDir m_dir;
    bool m_made = false;
};

double importSeconds(const QVariant &time)
{
    return double(time.value<Time>().ticks()) / Time::TicksPerSecond;
}

// What ffprobe says of a file: its streams, its container and the times of its first video
// stream's packets, in one run.
struct Probe
{
    explicit Probe(const QString &path)
    {
        const QJsonObject answer =
            QJsonDocument::fromJson(
                kvtest::ffprobeJson(path, {"-show_format", "-show_streams", "-show_frames", "-show_entries",
                                           "packet=stream_index,pts_time,duration_time:frame=stream_index,media_type,"
                                           "best_effort_timestamp_time,nb_samples"}))
                .object();
        format = answer.value("format").toObject();
        for (const QJsonValue &value : answer.value("streams").toArray()) {
            const QJsonObject s = value.toObject();
            const bool cover = s.value("disposition").toObject().value("attached_pic").toInt() != 0;
            if (s.value("codec_type") == "video" && !cover && video.isEmpty())
                video = s;
            if (s.value("codec_type") == "audio") {
                audioCodecs << s.value("codec_name").toString();
                sampleRates.insert(s.value("index").toInt(), s.value("sample_rate").toString().toDouble());
            }
        }
        const QStringList rate = video.value("avg_frame_rate").toString().split('/');
        if (rate.size() == 2 && rate.at(0).toDouble() > 0)
            frameSeconds = rate.at(1).toDouble() / rate.at(0).toDouble();
        // Asked for packets and frames together, ffprobe lists them in one array, each with its type.
        const QJsonArray listed = answer.value("packets_and_frames").toArray();
        double end = 0;
        for (const QJsonValue &value : listed) {
            const QJsonObject p = value.toObject();
            if (p.value("type") == "packet" && !video.isEmpty() &&
                p.value("stream_index").toInt() == video.value("index").toInt())
                end = std::max(end, p.value("pts_time").toString().toDouble() +
                                        p.value("duration_time").toString().toDouble());
        }
        videoEnd = end - video.value("start_time").toString().toDouble();
        // What the file plays, as decoded: to the end of its last picture or of its last sample (the
        // decoder drops an encoder's delay and padding), from the file's start.
        double soundEnd = 0;
        for (const QJsonValue &value : listed) {
            const QJsonObject f = value.toObject();
            const double rate = sampleRates.value(f.value("stream_index").toInt());
            if (f.value("type") != "frame" || f.value("media_type") != "audio" || rate <= 0)
                continue;
            soundEnd = std::max(soundEnd, f.value("best_effort_timestamp_time").toString().toDouble() +
                                              f.value("nb_samples").toDouble() / rate);
        }
        playedEnd = std::max(end, soundEnd) - format.value("start_time").toString().toDouble();
    }

    QHash<QString, QString> videoTags() const
    {
        QHash<QString, QString> tags;
        const QJsonObject probed = video.value("tags").toObject();
        for (auto it = probed.begin(); it != probed.end(); ++it)
            tags.insert(it.key(), it.value().toString());
        return tags;
    }

    QJsonObject format;
    QJsonObject video; // the first that is not a cover picture
    QStringList audioCodecs;
    QHash<int, double> sampleRates; // by stream index
    double frameSeconds = 0;
    double videoEnd = 0;  // the end of the last picture, from the stream's start
    double playedEnd = 0; // the end of what the file plays, from the file's start
};

enum Facts { None = 0, Video = 1, Sound = 2, Animated = 4 };

struct ImportCase
{
    QString file;
    bool usable;
    Enums::ClipType type;
    QString error;   // suffix after the path; empty: none
    QString warning; // the same
    int facts;
    int rotation;      // clockwise degrees for display; -1: not recorded
    QSize size;        // empty: not recorded
    QByteArray format; // the picture format found in the content
};

void PrintTo(const ImportCase &c, std::ostream *os)
{
    *os << c.file.toStdString();
}

const QString Unsupported = QStringLiteral(" (Неподдерживаемый формат)");
const QString NoAudioDecoder = QStringLiteral(" (Аудиодекодер не найден)");
const QString NotFound = QStringLiteral(" (Файл не найден)");
const QSize Frame(320, 180);

const ImportCase Cases[] = {
    {"clip.mp4", true, Enums::VideoClip, {}, {}, Video | Sound, 0, Frame, {}},
    {"vp9.mkv", true, Enums::VideoClip, {}, {}, Video | Sound, 0, Frame, {}},
    {"phone.mov", true, Enums::VideoClip, {}, {}, Video | Sound, 90, Frame, {}}, // the size as stored
    {"short.mp4", true, Enums::VideoClip, {}, {}, Video, 0, Frame, {}},
    {AwkwardImportName, true, Enums::VideoClip, {}, {}, Video | Sound, 0, Frame, {}},
    {"song.mp3", true, Enums::AudioClip, {}, {}, Sound, -1, {}, {}}, // its cover does not make it a video
    {"tone.wav", true, Enums::AudioClip, {}, {}, Sound, -1, {}, {}},
    {"photo.png", true, Enums::PhotoClip, {}, {}, None, -1, Frame, "png"},
    {"plain.jpg", true, Enums::PhotoClip, {}, {}, None, -1, Frame, "jpeg"},
    {"turned.jpg", true, Enums::PhotoClip, {}, {}, None, 90, Frame, "jpeg"},
    {"really-png.jpg", true, Enums::PhotoClip, {}, {}, None, -1, Frame, "png"}, // the content decides
    {"anim.gif", true, Enums::PhotoClip, {}, {}, Animated, -1, QSize(64, 36), "gif"},
    {"anim.webp", true, Enums::PhotoClip, {}, {}, Animated, -1, QSize(64, 36), "webp"},
    {"mutedaudio.mkv", true, Enums::VideoClip, {}, NoAudioDecoder, Video, 0, Frame, {}}, // used without sound
    {"badvoice.mka", false, Enums::AudioClip, {}, NoAudioDecoder, None, -1, {}, {}},
    {"novideo.mkv", false, Enums::VideoClip, Unsupported, {}, Sound, -1, {}, {}},
    {"fake.png", false, Enums::PhotoClip, Unsupported, {}, None, -1, {}, {}},
    {"broken.jpg", false, Enums::PhotoClip, Unsupported, {}, None, -1, Frame, "jpeg"},
    {"notes.txt", false, Enums::UndefinedClip, Unsupported, {}, None, -1, {}, {}},
    {"empty.mp4", false, Enums::UndefinedClip, Unsupported, {}, None, -1, {}, {}},
    {"empty.jpg", false, Enums::PhotoClip, Unsupported, {}, None, -1, {}, {}},
    {"missing.mp4", false, Enums::UndefinedClip, NotFound, {}, None, -1, {}, {}},
};

class ImportMediaImporter : public ::testing::TestWithParam<ImportCase>
{
};

TEST_P(ImportMediaImporter, GivesTheFileItsStateTextsAndFacts)
{
    const ImportCase &c = GetParam();
    static TestFiles files;
    const QString path = files.make(c.file);
    ASSERT_FALSE(path.isEmpty()) << "the test file could not be made";
    MediaLibraryItem item = newLibraryItem();
    QString error;
    QString warning;
    const bool usable = core::instance().mediaImporter()->importMedia(files.path(c.file), item, error, warning);

    const auto &p = item.properties;
    const QString native = QDir::toNativeSeparators(files.path(c.file));
    EXPECT_EQ(usable, c.usable);
    EXPECT_EQ(item.clipType, c.type);
    EXPECT_EQ(error, c.error.isEmpty() ? QString() : native + c.error);
    EXPECT_EQ(warning, c.warning.isEmpty() ? QString() : native + c.warning);
    EXPECT_EQ(item.file.absoluteFilePath(), files.path(c.file));
    EXPECT_EQ(item.title, QFileInfo(c.file).completeBaseName());
    EXPECT_TRUE(item.aliasFilePath.isEmpty());
    EXPECT_EQ(p.value(PropertyKeys::Rotation, -1).toInt(), c.rotation);
    EXPECT_EQ(p.value(PropertyKeys::ImageSize).toSize(), c.size);
    EXPECT_EQ(p.value(PropertyKeys::ImageAnimationSupport).toBool(), bool(c.facts & Animated));
    EXPECT_EQ(p.value(PropertyKeys::ActualFormat).toByteArray(), c.format);
    EXPECT_EQ(p.value(PropertyKeys::HasAudioSubtrack).toBool(), bool(c.facts & Sound));
    EXPECT_EQ(p.contains(PropertyKeys::VideoCodec), bool(c.facts & Video));
    EXPECT_EQ(p.contains(PropertyKeys::ActualDuration), bool(c.facts & Video));

    // What FFmpeg's own tool says of the same file.
    const Probe probe(files.path(c.file));
    bool found = false;
    EXPECT_EQ(mediaimporter::streamMetadata(files.path(c.file), &found), probe.videoTags());
    EXPECT_EQ(found, !probe.video.isEmpty());
    if (c.facts & Sound) {
        EXPECT_EQ(p.value(PropertyKeys::AudioCodec).toString(), probe.audioCodecs.join(';'));
    }
    // The length is what the file plays, whatever its header says (an MP3's header counts the
    // encoder's delay and padding in).
    if (c.usable && c.type != Enums::PhotoClip) {
        EXPECT_NEAR(importSeconds(p.value(PropertyKeys::Duration)), probe.playedEnd,
                    c.type == Enums::AudioClip ? 0.001 : std::max(probe.frameSeconds, 0.001));
    }
    if (c.facts & Video) {
        EXPECT_EQ(p.value(PropertyKeys::VideoCodec).toString(), probe.video.value("codec_name").toString());
        EXPECT_NEAR(importSeconds(p.value(PropertyKeys::ActualDuration)), probe.videoEnd, probe.frameSeconds);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImportMediaImporter, ::testing::ValuesIn(Cases));

// The player core hands over its hardware decoding device; only a VA-API device is taken.
TEST(ImportDeviceManager, AcceptsOnlyAVaapiDevice)
{
    mediaimporter importer;
    AVBufferRef *vaapi = av_hwdevice_ctx_alloc(AV_HWDEVICE_TYPE_VAAPI);
    AVBufferRef *drm = av_hwdevice_ctx_alloc(AV_HWDEVICE_TYPE_DRM);
    ASSERT_TRUE(vaapi && drm);
    EXPECT_EQ(importer.setDeviceManager(drm), E_INVALIDARG);
    EXPECT_EQ(importer.setDeviceManager(vaapi), S_OK);
    EXPECT_EQ(importer.setDeviceManager(vaapi), S_OK);
    // The importer holds a reference of its own.
    EXPECT_EQ(av_buffer_get_ref_count(vaapi), 2);
    EXPECT_EQ(importer.setDeviceManager(nullptr), S_OK);
    EXPECT_EQ(av_buffer_get_ref_count(vaapi), 1);
    av_buffer_unref(&vaapi);
    av_buffer_unref(&drm);
}

} // namespace
