// The picture conversion in front of the video encoders: BT.709 in limited range, checked on
// flat colours against the matrix computed by hand, and pictures the encoder still holds left
// alone.

#include "engine/export/videoframeconverter.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
