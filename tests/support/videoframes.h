#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct AVFrame;

// Reference frames for the video decoding tests, from the ffmpeg and ffprobe programs.
namespace kvtest {

struct ProbedFrames
{
    double startSeconds = 0;      // the file's start time, which `-ss` counts from
    QVector<double> timesSeconds; // every frame's best-effort time stamp, in display order
};

// The frames of the file's first video stream.
ProbedFrames probeVideoFrames(const QString &path);

// The first frame at or after `seconds` (counted from the file's start), as
// `ffmpeg -ss seconds -i path -frames:v 1 -f rawvideo -pix_fmt pixelFormat -` writes it; empty on
// failure.
QByteArray ffmpegFrameAt(const QString &path, double seconds, const QString &pixelFormat);

// Every frame of the file's first video stream, decoded by `ffmpeg -i path -f rawvideo` in the
// pixel format at the size, in display order, each as ffmpegFrameAt gives it.
QVector<QByteArray> ffmpegFrames(const QString &path, const QString &pixelFormat, int width, int height);

// The planes of a frame in memory, packed without padding as the rawvideo format lays them out.
QByteArray packedFrame(const AVFrame *frame);

// The name FFmpeg gives the frame's pixel format ("yuv420p").
QString pixelFormatName(const AVFrame *frame);

} // namespace kvtest
