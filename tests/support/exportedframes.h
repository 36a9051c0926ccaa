#pragma once
// Frames of an exported file beside the frames the engine composes for the same document: the
// export through the engine's own path (the composer the engine root registers, the media
// processor in export mode, the real writers), the file's frames decoded by the ffmpeg program,
// and the document's frames composed directly on a render context by the export's composer.
// Header only, so that the tests and the tools share it.

#include "document/document.h"
#include "engine/encodingcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/export/mediaencoder.h"
#include "engine/iframecomposer.h"
#include "engine/playbackscene.h"
#include "engine/winevent.h"

#include <QImage>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kvtest {

constexpr int ExportFramesPerSecond = 30;
constexpr qint64 ExportFramePeriodTicks = 10000000 / ExportFramesPerSecond;

// Exports the document to the file at the size through the engine's composer; the error texts,
// empty when the export completed. Without directFrames every frame is composed, also those the
// export would write from their decoded pictures.
inline QStringList exportDocument(Document &document, const QString &file, const QSize &size, int quality,
                                  bool directFrames = true)
{
    encodingcomposer::registerFactories();
    mediaencoder encoder;
    QStringList errors;
    QObject::connect(
        &encoder, &mediaencoder::error, &encoder, [&errors](const QString &text) { errors << text; },
        Qt::DirectConnection);
    encoder.setSourceFactory(
        [directFrames](bool audioOnly) { return std::make_unique<exportsource>(audioOnly, directFrames); });
    encoder.setOutputSize(size);
    encoder.setFrameRate(float(ExportFramesPerSecond));
    encoder.setQuality(quality);
    encoder.setDocument(&document);
    encoder.setOutputPath(file);
    encoder.start();
    // Only a hang may end the wait: under a sanitizer on a loaded machine an export takes minutes.
    if (!encoder.waitUntilEnded(540000))
        errors << QStringLiteral("the export did not end");
    exportsource::setComposerFactory(nullptr);
    return errors;
}

// Frame number `index` of the file, decoded by the ffmpeg program into full-range RGB with the
// file's BT.709 matrix; null when it cannot be decoded. scratchPng is overwritten.
inline QImage decodedFrame(const QString &file, int index, const QString &scratchPng)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), file,
                  QStringLiteral("-vf"),
                  QStringLiteral("select=eq(n\\,%1),scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24")
                      .arg(index),
                  QStringLiteral("-frames:v"), QStringLiteral("1"), scratchPng});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QImage();
    return QImage(scratchPng).convertToFormat(QImage::Format_RGB32);
}

// The document's frames composed one at a time by the export's composer, each position's decoded
// media waited for through the wake event as the frame-cache thread does.
class ComposedFrames
{
public:
    ComposedFrames(Document &document, const QSize &size)
        : m_size(size)
    {
        IExportSource::ContextSettings settings;
        settings.outputSize = size;
        m_composer = encodingcomposer::create(settings);
        if (!m_composer)
            return;
        m_composer->setExporting(true);
        m_composer->setWakeEvent(m_wake);
        m_composer->setDocument(&document);
        m_scene.setDocument(&document);
    }

    bool isValid() const { return m_composer && m_composer->isValid(); }

    // Frame number `index` at the export's frame rate, upright RGB; null when it cannot be composed.
    QImage frame(int index)
    {
        if (!isValid())
            return QImage();
        m_scene.setPosition(Time(index * ExportFramePeriodTicks));
        m_scene.rebuild();
        m_composer->prepare(m_scene);
        // A generous bound per wake: opening a reader and decoding its first frame under the thread
        // checker on a busy machine has taken more than 5 s. A wake that never comes still fails.
        for (int pass = 0; pass < 100 && !m_composer->framesReady(m_scene, true); ++pass) {
            if (!m_wake->wait(60000))
                return QImage();
        }
        QImage picture(m_size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        if (!m_composer->compose(m_scene, picture))
            return QImage();
        return picture.convertToFormat(QImage::Format_RGB32);
    }

private:
    QSize m_size;
    std::shared_ptr<IFrameComposer> m_composer;
    std::shared_ptr<WinEvent> m_wake = WinEvent::create();
    playbackscene m_scene;
};

// How far two pictures of one size are apart: the mean and the largest difference of any channel,
// and the share of pixels whose largest channel difference exceeds `far`.
struct FrameDifference
{
    double mean = 255.0;
    int worst = 255;
    double farShare = 1.0;
};

inline FrameDifference frameDifference(const QImage &a, const QImage &b, int far)
{
    FrameDifference result;
    if (a.size() != b.size() || a.isNull())
        return result;
    qint64 sum = 0;
    qint64 farPixels = 0;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d =
                std::max({std::abs(qRed(rowA[x]) - qRed(rowB[x])), std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                          std::abs(qBlue(rowA[x]) - qBlue(rowB[x]))});
            sum += std::abs(qRed(rowA[x]) - qRed(rowB[x])) + std::abs(qGreen(rowA[x]) - qGreen(rowB[x])) +
                   std::abs(qBlue(rowA[x]) - qBlue(rowB[x]));
            worst = std::max(worst, d);
            farPixels += d > far ? 1 : 0;
        }
    }
    const double pixels = double(a.width()) * a.height();
    result.mean = double(sum) / (3.0 * pixels);
    result.worst = worst;
    result.farShare = double(farPixels) / pixels;
    return result;
}

// How close two pictures of one size are in BT.709 luma, in decibels of peak signal over the mean
// squared difference (99 for equal pictures, 0 for pictures of different sizes). An exported file
// keeps colour at half resolution (4:2:0), which alone puts a picture with saturated colour edges
// some 30 dB from itself in full colour; its luma is kept at full resolution.
inline double lumaPsnr(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return 0.0;
    const auto luma = [](QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); };
    double squares = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const double d = luma(rowA[x]) - luma(rowB[x]);
            squares += d * d;
        }
    }
    const double mse = squares / (double(a.width()) * a.height());
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace kvtest
