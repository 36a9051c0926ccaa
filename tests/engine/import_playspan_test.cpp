// The length the media importer records for a file is the span the file really plays, from its
// media time 0 to the end of its last whole frame or sample, whatever its header says; a file of
// which nothing can be read is refused with the unsupported-format text. The files are written by
// one run of the ffmpeg program; each file's reference length is what ffprobe decodes of it.

#include "engine/import/mediaimporter.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"
#include "tests/support/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace {

const QString Picture = QStringLiteral("testsrc2=size=160x90:rate=30:duration=2");

struct LengthCase
{
    const char *name;
    const char *file;
    QStringList input;  // the ffmpeg program's input
    QStringList output; // and its options for this file
    bool audio;         // the length is the sound's (an audio file)
    // What the header says, to show that the case is one: -1 nothing at all, NaN a guess from the
    // bit rate, whatever it comes to.
    double headerClaims;
    double keep = 1.0; // the share of the written file kept, as a download cut short keeps it
};

const LengthCase lengthCases[] = {
    // An MP4 cut with an offset: its streams start at 1.4 s and its header counts the offset in.
    {"offset_mp4",
     "offset.mp4",
     {"-f", "lavfi", "-i", Picture},
     {"-c:v", "libx264", "-preset", "ultrafast", "-output_ts_offset", "1.4"},
     false,
     3.4},
    // A transport stream begins at 1.4 s.
    {"transport_stream",
     "stream.ts",
     {"-f", "lavfi", "-i", Picture},
     {"-c:v", "libx264", "-preset", "ultrafast"},
     false,
     2.0},
    // A camera's program stream at 0.54 s, whose header length is guessed from its bit rate.
    {"program_stream",
     "camera.mpg",
     {"-f", "lavfi", "-i", Picture},
     {"-c:v", "mpeg2video", "-q:v", "3", "-f", "mpeg"},
     false,
     std::nan("")},
    // A live WebM: no length in its header at all.
    {"live_webm",
     "live.webm",
     {"-f", "lavfi", "-i", Picture},
     {"-c:v", "libvpx", "-b:v", "300k", "-deadline", "realtime", "-live", "1", "-f", "webm"},
     false,
     -1.0},
    // An MP3 with the encoder's delay before and its padding after the 1 s of sound.
    {"mp3_delay_and_padding",
     "tone.mp3",
     {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100"},
     {"-c:a", "libmp3lame", "-b:a", "128k"},
     true,
     1.045},
    // A download cut short: its index names two seconds of frames, the file holds about one.
    {"cut_download",
     "cut.mp4",
     {"-f", "lavfi", "-i", Picture},
     {"-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-movflags", "+faststart"},
     false,
     2.0,
     0.55},
};

// Every case's file, written by one run of the ffmpeg program (a cut file is its whole file cut).
bool writeSpanFile(const QDir &folder)
{
    QStringList inputs;
    QStringList outputs;
    int index = 0;
    for (const LengthCase &c : lengthCases) {
        inputs << c.input;
        outputs << "-map" << QString::number(index++) << c.output << folder.filePath(QStringLiteral("whole_") + c.file);
    }
    if (!kvtest::runFfmpeg(inputs + outputs))
        return false;
    for (const LengthCase &c : lengthCases) {
        const QString path = folder.filePath(c.file);
        if (!QFile::rename(folder.filePath(QStringLiteral("whole_") + c.file), path))
            return false;
        QFile kept(path);
        if (c.keep < 1.0 && !kept.resize(qint64(kept.size() * c.keep)))
            return false;
    }
    return true;
}

// What ffprobe tells of the file: the header's length (NaN when it has none) and the span the
// program decodes, from the file's start to the end of the last decoded frame or sample of the
// stream (frames and samples of a steady stream run back to back from the first one).
struct Probed
{
    double header = std::nan("");
    double played = -1.0;
};

Probed probedSpan(const QString &path, bool audio)
{
    const QJsonObject answer =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-select_streams", audio ? "a:0" : "v:0", "-show_format",
                                                           "-show_streams", "-show_frames", "-show_entries",
                                                           "format=start_time,duration:stream=sample_rate,r_frame_rate:"
                                                           "frame=best_effort_timestamp_time,nb_samples"}))
            .object();
    Probed result;
    const QJsonObject format = answer.value("format").toObject();
    if (format.contains("duration"))
        result.header = format.value("duration").toString().toDouble();
    const QJsonArray frames = answer.value("frames").toArray();
    const QJsonObject stream = answer.value("streams").toArray().first().toObject();
    if (frames.isEmpty())
        return result;
    const double first = frames.first().toObject().value("best_effort_timestamp_time").toString().toDouble();
    double units = 0;
    double rate = 0;
    if (audio) {
        rate = stream.value("sample_rate").toString().toDouble();
        for (const QJsonValue &frame : frames)
            units += frame.toObject().value("nb_samples").toInt();
    } else {
        const QStringList fraction = stream.value("r_frame_rate").toString().split('/');
        rate = fraction.value(0).toDouble() / fraction.value(1, "1").toDouble();
        units = frames.size();
    }
    if (rate > 0)
        result.played = first - format.value("start_time").toString().toDouble() + units / rate;
    return result;
}

double recordedSeconds(const MediaLibraryItem &item)
{
    return double(item.properties.value(PropertyKeys::Duration).value<Time>().ticks()) / Time::TicksPerSecond;
}

TEST(ImportedLength, IsTheSpanTheFilePlays)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    ASSERT_TRUE(writeSpanFile(folder));
    mediaimporter importer;
    for (const LengthCase &c : lengthCases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.file);
        const Probed reference = probedSpan(path, c.audio);
        if (c.headerClaims < 0) {
            EXPECT_TRUE(std::isnan(reference.header));
        } else if (!std::isnan(c.headerClaims)) {
            EXPECT_NEAR(reference.header, c.headerClaims, 0.03);
        }
        ASSERT_GT(reference.played, 0.0);

        MediaLibraryItem item;
        QString error;
        QString warning;
        ASSERT_TRUE(importer.importMedia(path, item, error, warning)) << error.toStdString();
        // To the sample for sound; within one frame for a picture (the last frame of a cut file may be
        // whole in the file and still not decode).
        EXPECT_NEAR(recordedSeconds(item), reference.played, c.audio ? 0.0001 : 1.0 / 30 + 0.0001);
        std::cout << "[ length   ] " << c.name << ": header " << reference.header << " s, plays " << reference.played
                  << " s, recorded " << recordedSeconds(item) << " s" << std::endl;
    }
}

// A download cut before its first frame holds a header and no picture: it is refused with the text
// every unusable file gets.
TEST(ImportedLength, AFileCutBeforeItsFirstFrameIsRefused)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    ASSERT_TRUE(kvtest::runFfmpeg(
        {"-f", "lavfi", "-i", Picture, "-c:v", "libx264", "-preset", "ultrafast", "-movflags", "+faststart", whole}));
    // The header of a faststart file is at its front; the frames' data follows the "mdat" box's name.
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const int mdat = bytes.indexOf("mdat");
    ASSERT_GT(mdat, 0);
    const QString path = dir.filePath(QStringLiteral("nothing.mp4"));
    QFile cut(path);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(bytes.left(mdat + 4)), mdat + 4);
    cut.close();

    mediaimporter importer;
    MediaLibraryItem item;
    QString error;
    QString warning;
    EXPECT_FALSE(importer.importMedia(path, item, error, warning));
    EXPECT_EQ(error, QStringLiteral("%1 (Неподдерживаемый формат)")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

} // namespace
