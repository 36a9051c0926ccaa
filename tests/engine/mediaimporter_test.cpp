// The media importer on files the test makes with the ffmpeg program: what kind of clip each file
// makes, which facts it records (checked against ffprobe), and what it tells the user about files it
// cannot use.

#include "engine/core.h"
#include "engine/import/mediaimporter.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"
#include "tests/support/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kvtest::runFfmpeg;

// Builds one folder of sound, damaged and mislabelled media, sends files from it through the
// application's importer, and compares the returned library item, error and warning with a table
// or with ffprobe. The two argument lists here are ffmpeg inputs that the fixture joins with
// output options, so they must come first in a command. Import() starts each time from a new
// library item, so results do not carry over between calls. The picture's 25 frames at 25 a second
// are the basis of the one-second durations expected further down.
const QStringList Picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1"};
const QStringList Tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};

// Fixture whose media folder is made once for the suite. The tests may add files to it but must
// not change those already there, since later tests import them too.
class MediaImporter : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString d = s_dir->path() + "/";
        // Order matters in this chain: turned.mp4 is copied from clip.mp4, song.mp3 takes its
        // cover from photo.png, and the patched copies need opus.mkv and voice.mka. The first
        // failure skips the rest and leaves s_made false, so SetUp fails each test with a plain
        // message instead of odd import results.
        s_made = runFfmpeg(Picture + Tone +
                           QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", d + "clip.mp4"}) &&
                 runFfmpeg({"-i", d + "clip.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", d + "turned.mp4"}) &&
                 runFfmpeg(Picture + QStringList{"-c:v", "libvpx", d + "silent.webm"}) &&
                 runFfmpeg(Picture + Tone + QStringList{"-c:v", "libvpx", "-c:a", "libopus", d + "opus.mkv"}) &&
                 runFfmpeg(Tone + QStringList{"-c:a", "libopus", d + "voice.mka"}) &&
                 runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", d + "photo.jpg"}) &&
                 runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180", "-frames:v", "1", d + "photo.png"}) &&
                 runFfmpeg(Tone + QStringList{"-i", d + "photo.png", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                                              "-c:v", "png", "-disposition:v", "attached_pic", "-id3v2_version", "3",
                                              d + "song.mp3"}) &&
                 runFfmpeg(Tone + QStringList{d + "tone.wav"}) &&
                 runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x36:rate=4:duration=1", d + "anim.gif"})
                 // Codecs no decoder knows: the names in the Matroska headers changed by one letter.
                 && kvtest::writePatchedCopy(d + "opus.mkv", d + "mutedaudio.mkv", "A_OPUS", "A_OPUX") &&
                 kvtest::writePatchedCopy(d + "opus.mkv", d + "novideo.mkv", "V_VP8", "V_VPX") &&
                 kvtest::writePatchedCopy(d + "voice.mka", d + "badvoice.mka", "A_OPUS", "A_OPUX");
        writeFile(d + "notes.txt", "Shopping list: bread, milk.\n");
        // A picture by its suffix, text by its content: the importer is expected to call it a
        // photo and still refuse it.
        writeFile(d + "fake.png", "not a picture at all");
        // A picture whose header is sound but whose data stops after the first rows.
        QFile png(d + "photo.png");
        png.open(QIODevice::ReadOnly);
        // 120 bytes are enough to recognise a PNG and its size but not to decode it, so a check of
        // the header alone would accept this file.
        writeFile(d + "cut.png", png.read(120));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << "the ffmpeg program could not make the test files"; }

    // An existing file is emptied first, and the data is flushed when the QFile closes on return,
    // so the file is complete for whatever reads it next.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
    static QString path(const QString &name) { return s_dir->path() + "/" + name; }

    // What one import gives back. The fields vary independently: a usable file may carry a
    // warning, and a refused one may still have a clip type.
    struct Result
    {
        bool usable = false;
        MediaLibraryItem item;
        QString error;
        QString warning;
    };
    // The importer returns whether the file can be used and fills the item and both messages
    // through references.
    static Result import(const QString &name)
    {
        Result result;
        result.item = newLibraryItem();
        result.usable =
            core::instance().mediaImporter()->importMedia(path(name), result.item, result.error, result.warning);
        return result;
    }
    // The conversion to double comes before the division, so fractions survive: 10,400,000 ticks
    // at ten million a second give 1.04, not 1.
    static double seconds(const QVariant &time) { return double(time.value<Time>().ticks()) / Time::TicksPerSecond; }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline bool s_made = false;
};

// Each row names a file and what the importer must make of it. The clip type is checked for
// refused files too: novideo.mkv is still a video and cut.png still a photo, while notes.txt and a
// missing file stay undefined.
TEST_F(MediaImporter, SortsFilesByKindAndExplainsRefusals)
{
    // These are the importer's exact user-visible texts, so a change of wording there has to be
    // made here as well. The leading space separates them from the path put in front.
    const QString unsupported = QStringLiteral(" (Неподдерживаемый формат)");
    const QString noAudioDecoder = QStringLiteral(" (Аудиодекодер не найден)");
    struct Case
    {
        QString file;
        bool usable;
        Enums::ClipType type;
        QString error;   // suffix after the path; empty: none
        QString warning; // the same
    };
    // A missing audio decoder is reported as a warning in both rows that have one, yet only the
    // file with a picture remains usable; badvoice.mka has nothing else to play and is refused
    // with an empty error.
    const QVector<Case> cases = {
        {"clip.mp4", true, Enums::VideoClip, {}, {}},
        {"silent.webm", true, Enums::VideoClip, {}, {}},
        {"song.mp3", true, Enums::AudioClip, {}, {}}, // its cover picture does not make it a video
        {"tone.wav", true, Enums::AudioClip, {}, {}},
        {"photo.jpg", true, Enums::PhotoClip, {}, {}},
        {"anim.gif", true, Enums::PhotoClip, {}, {}},
        {"mutedaudio.mkv", true, Enums::VideoClip, {}, noAudioDecoder}, // used without its sound
        {"badvoice.mka", false, Enums::AudioClip, {}, noAudioDecoder},
        {"novideo.mkv", false, Enums::VideoClip, unsupported, {}},
        {"notes.txt", false, Enums::UndefinedClip, unsupported, {}},
        {"fake.png", false, Enums::PhotoClip, unsupported, {}},
        {"cut.png", false, Enums::PhotoClip, unsupported, {}},
        {"missing.mp4", false, Enums::UndefinedClip, unsupported, {}},
    };
    for (const Case &c : cases) {
        const Result r = import(c.file);
        // The messages show the path with the platform's separators, whereas the item's own path
        // is compared with Qt's forward slashes.
        const QString native = QDir::toNativeSeparators(path(c.file));
        EXPECT_EQ(r.usable, c.usable) << c.file.toStdString();
        EXPECT_EQ(r.item.clipType, c.type) << c.file.toStdString();
        // An empty suffix means that no message at all is expected, not a message holding just the
        // path.
        EXPECT_EQ(r.error, c.error.isEmpty() ? QString() : native + c.error) << c.file.toStdString();
        EXPECT_EQ(r.warning, c.warning.isEmpty() ? QString() : native + c.warning) << c.file.toStdString();
        // File and title are expected for refused and missing files as well, so the item can be
        // identified whatever the result.
        EXPECT_EQ(r.item.file.absoluteFilePath(), path(c.file));
        EXPECT_EQ(r.item.title, QFileInfo(c.file).completeBaseName());
    }
}

// Compares a plain video with ffprobe, then looks at files that differ from it in one respect: no
// sound, sound without a decoder, and a display rotation.
TEST_F(MediaImporter, VideoFactsMatchFfprobe)
{
    const QJsonObject probe =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path("clip.mp4"), {"-show_streams", "-show_format"})).object();
    const QJsonArray streams = probe.value("streams").toArray();
    // Fatal, because stream 0 is taken as the video below; ffmpeg puts the picture first in this
    // file.
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject video = streams.at(0).toObject();

    const Result r = import("clip.mp4");
    const auto &p = r.item.properties;
    EXPECT_EQ(p.value(PropertyKeys::ImageSize).toSize(),
              QSize(video.value("width").toInt(), video.value("height").toInt()));
    // A missing property would be an invalid QVariant and differ from 0, so this also checks that
    // the rotation is recorded for an unrotated video.
    EXPECT_EQ(p.value(PropertyKeys::Rotation), QVariant(0));
    // This is the container's duration, which may be longer than the pictures when the audio runs
    // past them.
    EXPECT_NEAR(seconds(p.value(PropertyKeys::Duration)),
                probe.value("format").toObject().value("duration").toString().toDouble(), 0.001);
    // The real end of the pictures: 25 frames of 40 ms, whatever the audio adds to the container.
    EXPECT_NEAR(seconds(p.value(PropertyKeys::ActualDuration)), 1.0, 0.001);
    EXPECT_EQ(p.value(PropertyKeys::VideoCodec), QVariant("h264"));
    EXPECT_EQ(p.value(PropertyKeys::AudioCodec), QVariant("aac"));
    EXPECT_EQ(p.value(PropertyKeys::HasAudioSubtrack), QVariant(true));

    // A video without sound says so; its display rotation is the one ffmpeg would apply.
    EXPECT_FALSE(import("silent.webm").item.properties.contains(PropertyKeys::HasAudioSubtrack));
    // The property has three states: true for usable sound, false for a sound track that cannot be
    // decoded, and absent when there is no sound track.
    EXPECT_EQ(import("mutedaudio.mkv").item.properties.value(PropertyKeys::HasAudioSubtrack), QVariant(false));
    const QJsonObject turned = QJsonDocument::fromJson(kvtest::ffprobeJson(path("turned.mp4"), {"-show_streams"}))
                                   .object()
                                   .value("streams")
                                   .toArray()
                                   .at(0)
                                   .toObject();
    // ffprobe gives the rotation counterclockwise and the importer stores it clockwise. A reported
    // 90 becomes (360 - 90) % 360 = 270, and -90 becomes 450 % 360 = 90.
    const int counterClockwise = turned.value("side_data_list").toArray().at(0).toObject().value("rotation").toInt();
    // If the rotation were missing from ffprobe's answer it would read as 0, and the comparison
    // below would then pass for a file that is not turned.
    ASSERT_NE(counterClockwise, 0);
    EXPECT_EQ(import("turned.mp4").item.properties.value(PropertyKeys::Rotation),
              QVariant((360 - counterClockwise) % 360));
}

TEST_F(MediaImporter, AudioAndPhotoFacts)
{
    const Result song = import("song.mp3");
    // The wide tolerance is for MP3, which stores whole frames of 1152 samples, about 26 ms each
    // at 44.1 kHz, so the file's length need not be exactly one second.
    EXPECT_NEAR(seconds(song.item.properties.value(PropertyKeys::Duration)), 1.0, 0.06);
    EXPECT_EQ(song.item.properties.value(PropertyKeys::AudioCodec), QVariant("mp3"));
    EXPECT_EQ(song.item.properties.value(PropertyKeys::HasAudioSubtrack), QVariant(true));
    // The cover is a PNG video stream inside the file; neither its codec nor its size may appear
    // among the facts of an audio clip.
    EXPECT_FALSE(song.item.properties.contains(PropertyKeys::VideoCodec));
    EXPECT_FALSE(song.item.properties.contains(PropertyKeys::ImageSize));

    const Result photo = import("photo.jpg");
    EXPECT_EQ(photo.item.properties.value(PropertyKeys::ImageSize).toSize(), QSize(320, 180));
    // The format is recorded as "jpeg", which is not the file's suffix "jpg".
    EXPECT_EQ(photo.item.properties.value(PropertyKeys::ActualFormat).toByteArray(), QByteArray("jpeg"));
    // For a still picture the key is absent rather than false, so code reading it must treat
    // absence as not animated.
    EXPECT_FALSE(photo.item.properties.contains(PropertyKeys::ImageAnimationSupport));
    EXPECT_FALSE(photo.item.properties.contains(PropertyKeys::Duration));

    const Result gif = import("anim.gif");
    EXPECT_EQ(gif.item.properties.value(PropertyKeys::ImageSize).toSize(), QSize(64, 36));
    // An animated GIF is still a photo clip; this property is what sets it apart from a still one.
    EXPECT_EQ(gif.item.properties.value(PropertyKeys::ImageAnimationSupport), QVariant(true));

    // The content decides the format, not the suffix.
    QFile::copy(path("photo.png"), path("really-png.jpg"));
    EXPECT_EQ(import("really-png.jpg").item.properties.value(PropertyKeys::ActualFormat).toByteArray(),
              QByteArray("png"));
}

} // namespace
