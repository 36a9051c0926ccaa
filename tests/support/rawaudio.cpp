/*
 * Runs ffmpeg to get sound as floats in memory and measures how far two stretches of such samples
 * differ.
 */
#include "tests/support/rawaudio.h"

#include <QProcess>

#include <cmath>
#include <cstring>
#include <limits>

namespace kvtest {

QVector<float> ffmpegFloatSamples(const QStringList &inputArguments, const QString &filter, int channels, int rate)
{
    QStringList arguments{"-hide_banner", "-nostdin", "-loglevel", "error"};
    arguments += inputArguments;
    if (!filter.isEmpty())
        arguments += QStringList{"-af", filter};
    if (channels > 0)
        arguments += QStringList{"-ac", QString::number(channels)};
    if (rate > 0)
        arguments += QStringList{"-ar", QString::number(rate)};
    arguments += QStringList{"-f", "f32le", "-"};
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), arguments);
    // A program that cannot start, runs past 120 seconds, crashes or returns an error ends in the
    // same empty result.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QByteArray bytes = process.readAllStandardOutput();
    // Whole samples only: 10 bytes give 2 floats, and the last 2 bytes are dropped.
    QVector<float> samples(bytes.size() / int(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

float maxAbsDifference(const QVector<float> &a, int aStart, const QVector<float> &b, int bStart, int count)
{
    // With 10 samples, start 8 and count 3 would reach 11, so the huge value is returned before an
    // index leaves the array.
    if (aStart < 0 || bStart < 0 || aStart + count > a.size() || bStart + count > b.size())
        return std::numeric_limits<float>::max();
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, std::fabs(a[aStart + i] - b[bStart + i]));
    return largest;
}

} // namespace kvtest
