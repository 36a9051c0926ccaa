// An export through the engine's own path: the composer the engine registers for exports, a media
// processor in export mode and the real writers, on the composition test document.

#include "engine/compose/rendercontext.h"
#include "engine/encodingcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/export/mediaencoder.h"
#include "tests/engine/exportmedia.h"
#include "tests/support/composedocument.h"
#include "tests/support/exportedframes.h"
#include "tests/support/mediafiles.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The frame of the file at the time, as the ffmpeg program decodes it.
QImage frameOfFile(const QString &file, double seconds, const QString &png)
{
    if (!kvtest::runFfmpeg({"-y", "-v", "error", "-ss", QString::number(seconds), "-i", file, "-frames:v", "1", png}))
        return QImage();
    return QImage(png);
}

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(ExportThroughTheEngine, ComposedDocumentBecomesAFileOfItsLengthAndPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kvtest::ComposeDocument media(dir.path());
    ASSERT_TRUE(media.isValid());
    // As the engine root does at start: the title fonts on this (the GUI) thread, the composer.
    rendercontext::registerTextFonts();
    encodingcomposer::registerFactories();

    mediaencoder encoder;
    QStringList errors;
    QObject::connect(
        &encoder, &mediaencoder::error, &encoder, [&](const QString &text) { errors << text; }, Qt::DirectConnection);
    const QString output = dir.filePath("document.mp4");
    encoder.setOutputSize(QSize(320, 180));
    encoder.setQuality(3);
    encoder.setDocument(&media.document());
    encoder.setOutputPath(output);
    encoder.start();
    // Only a hang may end the wait: under a sanitizer on a loaded machine an export takes minutes.
    ASSERT_TRUE(encoder.waitUntilEnded(540000));
    QCoreApplication::processEvents();
    exportsource::setComposerFactory(nullptr);

    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    const double seconds = exporttest::probeFormat(output).value("duration").toString().toDouble();
    EXPECT_NEAR(seconds, kvtest::ComposeDocument::DurationMs / 1000.0, 0.1);

    // At 2.5 s the colour clip fills the frame outside its picture-in-picture box.
    const QImage late = frameOfFile(output, 2.5, dir.filePath("late.png"));
    ASSERT_FALSE(late.isNull());
    EXPECT_LE(distance(late.pixel(20, 160), kvtest::ComposeDocument::colorClipColor()), 12);
}

// Frames of the composition document chosen for what they show: the title over the zoomed black-and-
// white photo, the dissolve half-way, the video alone, the colour with its picture-in-picture box.
struct ExportedFrameCase
{
    const char *what;
    int frame;
};

TEST(ExportThroughTheEngine, FramesOfTheFileMatchTheComposedFramesOfTheDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kvtest::ComposeDocument media(dir.path());
    ASSERT_TRUE(media.isValid());
    rendercontext::registerTextFonts();
    const QSize size(320, 180);
    const QString output = dir.filePath("document.mp4");
    const QStringList errors = kvtest::exportDocument(media.document(), output, size, 3);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    kvtest::ComposedFrames composed(media.document(), size);
    ASSERT_TRUE(composed.isValid());

    const ExportedFrameCase cases[] = {
        {"title over the filtered photo", 6}, {"dissolve", 26}, {"video", 37}, {"colour with its box", 75}};
    QImage previousComposed;
    for (const ExportedFrameCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage fromFile = kvtest::decodedFrame(output, c.frame, dir.filePath("decoded.png"));
        const QImage fromDocument = composed.frame(c.frame);
        ASSERT_FALSE(fromFile.isNull());
        ASSERT_EQ(fromDocument.size(), size);
        // x264 at this rate and 4:2:0 chroma blur the edges a little; the bulk stays close.
        const kvtest::FrameDifference same = kvtest::frameDifference(fromFile, fromDocument, 40);
        EXPECT_LE(same.mean, 3.0);
        EXPECT_LE(same.farShare, 0.01);
        // The comparison tells frames apart: the file's frame is far from the case before it.
        if (!previousComposed.isNull()) {
            const kvtest::FrameDifference other = kvtest::frameDifference(fromFile, previousComposed, 40);
            EXPECT_GT(other.mean, 3 * same.mean + 3.0);
        }
        previousComposed = fromDocument;
    }

    // The file is upright: the box of the last case lies in the upper part of the frame.
    const QImage last = kvtest::decodedFrame(output, 75, dir.filePath("decoded.png"));
    ASSERT_FALSE(last.isNull());
    const int boxX = int(kvtest::ComposeDocument::PipX * size.width());
    EXPECT_LE(distance(last.pixel(boxX, int(kvtest::ComposeDocument::PipY * size.height())),
                       kvtest::ComposeDocument::pipColor()),
              12);
    EXPECT_LE(distance(last.pixel(boxX, int((1.0 - kvtest::ComposeDocument::PipY) * size.height())),
                       kvtest::ComposeDocument::colorClipColor()),
              12);
}
