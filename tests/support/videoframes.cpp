/*
 * Obtains reference frames and time stamps from the ffmpeg and ffprobe programs, and brings frames
 * held in memory into the same layout so that both can be compared byte for byte. ffmpegFrames and
 * packedFrame compute sizes with an alignment of 1, meaning rows without padding. Failures give
 * empty results.
 */
#include "tests/support/videoframes.h"

#include "tests/support/mediafiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace kvtest {

ProbedFrames probeVideoFrames(const QString &path)
{
    const QJsonObject answer =
        QJsonDocument::fromJson(ffprobeJson(path, {"-select_streams", "v:0", "-show_entries",
                                                   "frame=best_effort_timestamp_time:format=start_time"}))
            .object();
    ProbedFrames probed;
    probed.startSeconds = answer.value("format").toObject().value("start_time").toString().toDouble();
    // These stamps are not relative to the start: with a start of 1.4, a frame stamped 1.5 is at
    // 0.1 for ffmpegFrameAt.
    for (const QJsonValue &frame : answer.value("frames").toArray())
        probed.timesSeconds.append(frame.toObject().value("best_effort_timestamp_time").toString().toDouble());
    return probed;
}

QByteArray ffmpegFrameAt(const QString &path, double seconds, const QString &pixelFormat)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {"-hide_banner", "-nostdin", "-loglevel", "error", "-ss", QString::number(seconds, 'f', 6), "-i",
                   path, "-map", "0:v:0", "-frames:v", "1", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                   pixelFormat, "-"});
    // A program that could not be started ends here too, since waitForFinished then returns false.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

QVector<QByteArray> ffmpegFrames(const QString &path, const QString &pixelFormat, int width, int height)
{
    QVector<QByteArray> frames;
    const AVPixelFormat format = av_get_pix_fmt(pixelFormat.toLatin1().constData());
    // For yuv420p at 320x180 this is 57600 + 2 x 14400 = 86400 bytes. An unknown format name gives
    // a negative result, so the loop below never gets a step of zero or less.
    const int frameBytes = av_image_get_buffer_size(format, width, height, 1);
    if (frameBytes <= 0)
        return frames;
    QProcess process;
    // Every decoded frame once: no frame rate conversion may drop or repeat any.
    process.start(QStringLiteral("ffmpeg"),
                  {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
                   "passthrough", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return frames;
    const QByteArray all = process.readAllStandardOutput();
    // The size only cuts the output and is not passed to ffmpeg, so it must be the video's own. A
    // tail shorter than a frame is dropped.
    for (int offset = 0; offset + frameBytes <= all.size(); offset += frameBytes)
        frames.append(all.mid(offset, frameBytes));
    return frames;
}

QByteArray packedFrame(const AVFrame *frame)
{
    const AVPixelFormat format = AVPixelFormat(frame->format);
    const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    if (size <= 0)
        return QByteArray();
    QByteArray bytes(size, Qt::Uninitialized);
    // Copies row by row, leaving out the padding that linesize may include.
    av_image_copy_to_buffer(reinterpret_cast<uint8_t *>(bytes.data()), size, frame->data, frame->linesize, format,
                            frame->width, frame->height, 1);
    return bytes;
}

QString pixelFormatName(const AVFrame *frame)
{
    // FFmpeg returns null for a format it does not know.
    const char *name = av_get_pix_fmt_name(AVPixelFormat(frame->format));
    return name ? QString::fromLatin1(name) : QString();
}

} // namespace kvtest
