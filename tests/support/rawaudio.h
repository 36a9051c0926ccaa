#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Reference sound for the audio tests: what the ffmpeg program makes of a file, as interleaved 32-bit
// float samples read from its standard output.
namespace kvtest {

// ffmpeg <inputArguments> [-af filter] [-ac channels] [-ar rate] -f f32le -; empty when it failed.
// channels and rate 0 keep the source's.
QVector<float> ffmpegFloatSamples(const QStringList &inputArguments, const QString &filter = QString(),
                                  int channels = 0, int rate = 0);

// The largest absolute difference between a[aStart + i] and b[bStart + i] for i < count, or a huge
// value when either is too short.
float maxAbsDifference(const QVector<float> &a, int aStart, const QVector<float> &b, int bStart, int count);

} // namespace kvtest
