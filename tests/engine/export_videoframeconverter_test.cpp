// The picture conversion in front of the video encoders: BT.709 in limited range, checked on
// flat colours against the matrix computed by hand, pictures the encoder still holds left alone,
// and two decoded pictures mixed as a dissolve mixes them.

#include "engine/export/videoframeconverter.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

int expectedLuma(QRgb colour)
{
    const double y = 0.2126 * qRed(colour) + 0.7152 * qGreen(colour) + 0.0722 * qBlue(colour);
    return int(std::lround(16.0 + 219.0 * y / 255.0));
}

int expectedCr(QRgb colour)
{
    const double y = 0.2126 * qRed(colour) + 0.7152 * qGreen(colour) + 0.0722 * qBlue(colour);
    return int(std::lround(128.0 + 224.0 * (qRed(colour) - y) / (2.0 * (1.0 - 0.2126)) / 255.0));
}

TEST(ExportVideoFrameConverter, FlatColoursFollowBt709LimitedRange)
{
    videoframeconverter converter;
    ASSERT_TRUE(converter.setOutput(64, 36, AV_PIX_FMT_YUV420P, 4));
    for (QRgb colour :
         {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(200, 120, 40)}) {
        SCOPED_TRACE(QString::number(colour, 16).toStdString());
        // Twice the size: the scaler's path is part of what the encoders get.
        QImage picture(128, 72, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
        const AVFrame *frame = converter.convert(picture.constBits(), 128, 72, picture.bytesPerLine(), AV_PIX_FMT_BGRA);
        ASSERT_NE(frame, nullptr);
        EXPECT_NEAR(frame->data[0][18 * frame->linesize[0] + 32], expectedLuma(colour), 1);
        EXPECT_NEAR(frame->data[2][9 * frame->linesize[2] + 16], expectedCr(colour), 1);
        EXPECT_EQ(frame->color_range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(frame->colorspace, AVCOL_SPC_BT709);
    }
    // The BT.601 matrix would give red a luma of 81, white and black stay 235 and 16.
    EXPECT_EQ(expectedLuma(qRgb(255, 0, 0)), 63);
}

TEST(ExportVideoFrameConverter, APictureTheEncoderStillHoldsIsNotOverwritten)
{
    videoframeconverter converter;
    ASSERT_TRUE(converter.setOutput(32, 32, AV_PIX_FMT_YUV420P, 2));
    QImage white(32, 32, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    QImage black(32, 32, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    AVFrame *held = av_frame_alloc();
    ASSERT_EQ(av_frame_ref(held, converter.convert(white.constBits(), 32, 32, white.bytesPerLine(), AV_PIX_FMT_BGRA)),
              0);
    const AVFrame *next = converter.convert(black.constBits(), 32, 32, black.bytesPerLine(), AV_PIX_FMT_BGRA);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(held->data[0][0], 235);
    EXPECT_EQ(next->data[0][0], 16);
    av_frame_free(&held);
    EXPECT_EQ(converter.convert(nullptr, 32, 32, 128, AV_PIX_FMT_BGRA), nullptr);
    EXPECT_EQ(converter.convert(white.constBits(), 32, 32, white.bytesPerLine(), AV_PIX_FMT_NONE), nullptr);
}

// A decoded 4:2:0 picture of seeded random samples.
AVFrame *randomPicture(int width, int height, std::mt19937 &random)
{
    AVFrame *picture = av_frame_alloc();
    picture->width = width;
    picture->height = height;
    picture->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(picture, 0) < 0)
        return picture;
    std::uniform_int_distribution<int> sample(0, 255);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        const int columns = plane == 0 ? width : (width + 1) / 2;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                picture->data[plane][row * picture->linesize[plane] + column] = quint8(sample(random));
        }
    }
    return picture;
}

int at(const AVFrame &frame, int plane, int column, int row)
{
    return frame.data[plane][row * frame.linesize[plane] + column];
}

// Each sample of the written frame against outgoing + progress (incoming - outgoing) of the two
// pictures' samples at its place, for both planar layouts the writers use; the pictures are odd
// sized and fill the frame, so nothing is scaled and the rows end off any vector width.
TEST(ExportVideoFrameConverter, ADissolveMixesEverySampleOfBothDecodedPicturesByItsProgress)
{
    constexpr int width = 70;
    constexpr int height = 38;
    std::mt19937 random(61);
    AVFrame *outgoing = randomPicture(width, height, random);
    AVFrame *incoming = randomPicture(width, height, random);
    ASSERT_NE(outgoing->data[0], nullptr);
    ASSERT_NE(incoming->data[0], nullptr);
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12}) {
        videoframeconverter converter;
        ASSERT_TRUE(converter.setOutput(width, height, format, 2));
        for (const double progress : {0.0, 1.0 / 15.0, 0.5, 14.0 / 15.0, 1.0}) {
            SCOPED_TRACE(QStringLiteral("format %1, progress %2").arg(int(format)).arg(progress).toStdString());
            DecodedFrame frame;
            frame.picture = outgoing;
            frame.incoming = incoming;
            frame.shown = QRect(0, 0, width, height);
            frame.progress = float(progress);
            const AVFrame *written = converter.convertDecoded(frame);
            ASSERT_NE(written, nullptr);
            const auto expected = [&](int plane, int column, int row) {
                const double a = at(*outgoing, plane, column, row);
                return a + progress * (at(*incoming, plane, column, row) - a);
            };
            double worst = 0.0;
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < width; ++column)
                    worst = std::max(worst, std::abs(at(*written, 0, column, row) - expected(0, column, row)));
            }
            for (int row = 0; row < height / 2; ++row) {
                for (int column = 0; column < width / 2; ++column) {
                    const bool planar = format == AV_PIX_FMT_YUV420P;
                    const int u = planar ? at(*written, 1, column, row) : at(*written, 1, 2 * column, row);
                    const int v = planar ? at(*written, 2, column, row) : at(*written, 1, 2 * column + 1, row);
                    worst = std::max(worst, std::abs(u - expected(1, column, row)));
                    worst = std::max(worst, std::abs(v - expected(2, column, row)));
                }
            }
            // Half a level of rounding, and the progress held to a 256th (half a level more at most).
            EXPECT_LE(worst, 1.0);
        }
    }
    av_frame_free(&outgoing);
    av_frame_free(&incoming);
}

} // namespace
