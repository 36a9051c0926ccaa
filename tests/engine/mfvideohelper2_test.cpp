// The decoded-video bridge: frames of the common formats, decoded from clips the ffmpeg program
// makes, against swscale conversions of the same frames made here with the colour matrix and range
// the frame's tags call for; the surface arithmetic; the VA-API road where a render node works.
//
// Tolerance of the colour checks: 2 levels of 255 per channel (rounding of the two conversion
// paths). The BT.601 and BT.709 conversions of the test picture differ by far more, so a wrong
// matrix or range cannot pass.

#include "engine/compose/frameconverter.h"
#include "engine/compose/mfvideohelper2.h"
#include "engine/core.h"
#include "platform/gpu/gpu.h"
#include "tests/support/glcontext.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// 1 s clips of the moving colour test pattern, made by one run of the ffmpeg program: each entry
// of outputs is the encoding arguments followed by the file path.
bool makeClips(const QList<QStringList> &outputs)
{
    QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=5:duration=1"};
    for (const QStringList &output : outputs)
        arguments << output;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The first decoded frame of the file, in memory or, with a hardware device, as a hardware frame.
FramePtr decodeFirstFrame(const QString &path, AVBufferRef *hardwareDevice = nullptr)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return nullptr;
    FramePtr result;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    FramePtr frame(av_frame_alloc());
    const AVCodec *decoder = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                           : -1;
    if (stream >= 0 && (codec = avcodec_alloc_context3(decoder)) &&
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0) {
        if (hardwareDevice)
            codec->hw_device_ctx = av_buffer_ref(hardwareDevice);
        if (avcodec_open2(codec, decoder, nullptr) >= 0) {
            bool draining = false;
            while (!result) {
                const int received = avcodec_receive_frame(codec, frame.get());
                if (received >= 0) {
                    result = std::move(frame);
                    break;
                }
                if (received != AVERROR(EAGAIN) || draining)
                    break;
                if (av_read_frame(format, packet) < 0) {
                    avcodec_send_packet(codec, nullptr);
                    draining = true;
                    continue;
                }
                if (packet->stream_index == stream)
                    avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
            }
        }
    }
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return result;
}

// What the frame should look like: swscale at the frame's size with the given matrix and range,
// premultiplied.
QImage reference(const AVFrame *frame, int matrix, bool fullRange)
{
    AVPixelFormat format = AVPixelFormat(frame->format);
    if (format == AV_PIX_FMT_YUVJ420P)
        format = AV_PIX_FMT_YUV420P;
    SwsContext *sws = sws_getContext(frame->width, frame->height, format, frame->width, frame->height, AV_PIX_FMT_BGRA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return QImage();
    const int *coefficients = sws_getCoefficients(matrix);
    sws_setColorspaceDetails(sws, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    QImage image(frame->width, frame->height, QImage::Format_ARGB32);
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class VideoBridge : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString clip(const QString &name, const QStringList &encoding)
    {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(makeClips({encoding + QStringList{path}})) << qPrintable(name);
        return path;
    }

    QTemporaryDir m_folder;
    kvtest::GlContext m_gl{QSize(320, 180)};
};

} // namespace

TEST_F(VideoBridge, CommonFormatsWithTheirColourMatrixAndRange)
{
    ASSERT_TRUE(m_gl.isValid());
    struct Case
    {
        const char *name;
        QStringList encoding;
        AVColorSpace tagSpace; // set on the decoded frame; unspecified: keep what the file says
        AVColorRange tagRange;
        int matrix;
        bool fullRange;
    };
    const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    const QStringList raw{"-c:v", "rawvideo"};
    const Case cases[] = {
        {"bt601-limited.mp4", h264 + QStringList{"-colorspace", "smpte170m", "-color_range", "tv"},
         AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, SWS_CS_ITU601, false},
        {"bt709-limited.mp4", h264 + QStringList{"-colorspace", "bt709", "-color_range", "tv"}, AVCOL_SPC_UNSPECIFIED,
         AVCOL_RANGE_UNSPECIFIED, SWS_CS_ITU709, false},
        {"untagged.nut", raw + QStringList{"-pix_fmt", "yuv420p"}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
         SWS_CS_ITU601, false},
        {"bt709-full.nut", raw + QStringList{"-pix_fmt", "yuv420p"}, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, SWS_CS_ITU709,
         true},
        // yuvj420p: full range by its format, with no range tag (as decoders of JPEG-based video give it).
        {"yuvj420p.nut", raw + QStringList{"-pix_fmt", "yuv420p"}, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED,
         SWS_CS_ITU601, true},
        {"nv12-bt709.nut", raw + QStringList{"-pix_fmt", "nv12"}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, SWS_CS_ITU709,
         false},
        {"nv12-bt601-full.nut", raw + QStringList{"-pix_fmt", "nv12"}, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG,
         SWS_CS_ITU601, true},
        {"yuv420p10-bt709.nut", raw + QStringList{"-pix_fmt", "yuv420p10le"}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG,
         SWS_CS_ITU709, false},
        {"yuv420p10-bt601.nut", raw + QStringList{"-pix_fmt", "yuv420p10le"}, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG,
         SWS_CS_ITU601, false},
        {"rgb24.nut", raw + QStringList{"-pix_fmt", "rgb24"}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0, true},
        {"bgra.nut", raw + QStringList{"-pix_fmt", "bgra"}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 0, true},
    };
    QList<QStringList> outputs;
    for (const Case &c : cases)
        outputs << c.encoding + QStringList{m_folder.filePath(QLatin1String(c.name))};
    ASSERT_TRUE(makeClips(outputs));
    mfvideohelper2 bridge(m_gl.device(), QSize(320, 180));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr frame = decodeFirstFrame(m_folder.filePath(QLatin1String(c.name)));
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width, 320);
        if (c.tagSpace != AVCOL_SPC_UNSPECIFIED)
            frame->colorspace = c.tagSpace;
        if (c.tagRange != AVCOL_RANGE_UNSPECIFIED)
            frame->color_range = c.tagRange;
        if (QByteArray(c.name).startsWith("yuvj420p")) {
            ASSERT_EQ(frame->format, AV_PIX_FMT_YUV420P);
            frame->format = AV_PIX_FMT_YUVJ420P; // the same memory layout
            frame->color_range = AVCOL_RANGE_UNSPECIFIED;
        }
        const QImage expected = reference(frame.get(), c.matrix ? c.matrix : SWS_CS_DEFAULT, c.fullRange);
        const QImage drawn = bridge.sampleToImage(frame.get(), QSize(), true);
        ASSERT_EQ(drawn.size(), QSize(320, 180));
        EXPECT_LE(kvtest::maxChannelDifference(drawn, expected), 2);
        if (c.matrix) {
            // The check can tell the matrices and ranges apart.
            const int other = c.matrix == SWS_CS_ITU709 ? SWS_CS_ITU601 : SWS_CS_ITU709;
            EXPECT_GT(kvtest::maxChannelDifference(drawn, reference(frame.get(), other, c.fullRange)), 8);
            EXPECT_GT(kvtest::maxChannelDifference(drawn, reference(frame.get(), c.matrix, !c.fullRange)), 8);
        }
        // Bottom-up rows on request.
        EXPECT_EQ(bridge.sampleToImage(frame.get(), QSize(), false), drawn.mirrored(false, true));
        // Converted before it reaches the bridge (as a reader does for a requester that names the
        // size it draws into), the frame is uploaded as it is and looks the same.
        frameconverter converter;
        FramePtr converted(converter.convert(frame.get(), QSize(320, 180)));
        ASSERT_TRUE(converted);
        EXPECT_LE(kvtest::maxChannelDifference(bridge.sampleToImage(converted.get(), QSize(320, 180), true), drawn), 1);
    }
}

// Straight alpha becomes premultiplied once, whichever road the frame takes: converted by the
// bridge, converted before (at the surface's size, or larger and scaled down by the bridge).
TEST_F(VideoBridge, AlphaIsPremultipliedOnceOnEveryRoad)
{
    ASSERT_TRUE(m_gl.isValid());
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUVA420P;
    frame->width = 320;
    frame->height = 180;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(16 + (x * 219) / 319);
            frame->data[3][y * frame->linesize[3] + x] = uint8_t((y * 255) / 179);
        }
    }
    for (int y = 0; y < 90; ++y) {
        std::fill_n(frame->data[1] + y * frame->linesize[1], 160, uint8_t(90));
        std::fill_n(frame->data[2] + y * frame->linesize[2], 160, uint8_t(200));
    }
    mfvideohelper2 bridge(m_gl.device(), QSize(320, 180));
    const QImage direct = bridge.sampleToImage(frame.get(), QSize(), true);
    ASSERT_EQ(direct.size(), QSize(320, 180));
    // Half transparent rows are darker than opaque ones of the same colour: premultiplied.
    const QRgb half = direct.pixel(300, 90);
    const QRgb opaque = direct.pixel(300, 179);
    EXPECT_NEAR(qAlpha(half), 128, 2);
    EXPECT_NEAR(qRed(half) * 2, qRed(opaque), 6);

    frameconverter converter;
    FramePtr atSurface(converter.convert(frame.get(), QSize(320, 180)));
    ASSERT_TRUE(atSurface);
    EXPECT_LE(kvtest::maxChannelDifference(bridge.sampleToImage(atSurface.get(), QSize(), true), direct), 1);

    mfvideohelper2 smaller(m_gl.device(), QSize(160, 90));
    const QImage scaledDirect = smaller.sampleToImage(frame.get(), QSize(), true);
    const QImage scaledConverted = smaller.sampleToImage(atSurface.get(), QSize(), true);
    ASSERT_EQ(scaledConverted.size(), QSize(160, 90));
    EXPECT_LE(kvtest::maxChannelDifference(scaledConverted, scaledDirect), 3);
}

TEST_F(VideoBridge, WideFrameIntoSquareSurfaceUsesTheTopBand)
{
    ASSERT_TRUE(m_gl.isValid());
    // A 1920x1080 frame into the thumbnail generator's 900x900 surface.
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 1920;
    frame->height = 1080;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane)
        memset(frame->data[plane], plane ? 128 : 180, size_t(frame->linesize[plane]) * (plane ? 540 : 1080));
    mfvideohelper2 bridge(m_gl.device(), QSize(900, 900));
    std::shared_ptr<gpu::Texture> view;
    QRect used;
    ASSERT_EQ(bridge.copySampleToTexture(frame.get(), QSize(), view, used), S_OK);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSize(900, 900));
    EXPECT_EQ(used, QRect(0, 0, 900, 506));
    const QRectF area = mfvideohelper2::relativeArea(used, QSize(900, 900));
    EXPECT_EQ(area, QRectF(0, 0, 1.0, 505.0 / 900));
    EXPECT_EQ(mfvideohelper2::cropInArea(QRectF(0.5, 0.5, 0.5, 0.5), area),
              QRectF(0.5, 0.5 * 505 / 900, 0.5, 0.5 * 505 / 900));

    // The draw maps the caller's crop into that area and letterboxes the picture.
    auto target = m_gl.createTarget(QSize(320, 320));
    QRect destination;
    QRectF crop;
    ASSERT_EQ(bridge.drawSample(frame.get(), target.get(), destination, QSize(), crop, Qt::KeepAspectRatio), S_OK);
    EXPECT_EQ(crop, area);
    const QImage out = m_gl.readBack(target.get());
    EXPECT_EQ(qAlpha(out.pixel(160, 2)), 0);
    EXPECT_EQ(qAlpha(out.pixel(160, 160)), 255);
    // Y 180 limited range, BT.709 (1080 lines, untagged): grey (180 - 16) * 255 / 219 = 191.
    EXPECT_NEAR(qRed(out.pixel(160, 160)), 191, 2);
    EXPECT_NEAR(qGreen(out.pixel(160, 160)), 191, 2);
    EXPECT_EQ(destination.width(), 320);
    EXPECT_NEAR(destination.height(), 180, 2);

    // The image is the used area.
    EXPECT_EQ(bridge.sampleToImage(frame.get(), QSize(), true).size(), QSize(900, 506));
}

TEST_F(VideoBridge, ReportedFrameSizeNarrowsThePicture)
{
    ASSERT_TRUE(m_gl.isValid());
    FramePtr frame = decodeFirstFrame(clip(QStringLiteral("plain.nut"), {"-c:v", "rawvideo", "-pix_fmt", "yuv420p"}));
    ASSERT_TRUE(frame);
    mfvideohelper2 bridge(m_gl.device(), QSize(320, 180));
    std::shared_ptr<gpu::Texture> view;
    QRect used;
    ASSERT_EQ(bridge.copySampleToTexture(frame.get(), QSize(160, 90), view, used), S_OK);
    EXPECT_EQ(used, QRect(0, 0, 320, 180)); // the 160x90 top-left part scaled into the surface
    // A size past the frame is bounded by the frame.
    ASSERT_EQ(bridge.copySampleToTexture(frame.get(), QSize(4000, 4000), view, used), S_OK);
    EXPECT_EQ(used, QRect(0, 0, 320, 180));
    EXPECT_EQ(bridge.copySampleToTexture(nullptr, QSize(), view, used), E_POINTER);
}

TEST_F(VideoBridge, SurfaceTransferTimeIsRecorded)
{
    ASSERT_TRUE(m_gl.isValid());
    FramePtr frame = decodeFirstFrame(clip(QStringLiteral("timed.nut"), {"-c:v", "rawvideo", "-pix_fmt", "yuv420p"}));
    ASSERT_TRUE(frame);
    core::instance().setTiming(9, -1);
    mfvideohelper2 bridge(m_gl.device(), QSize(320, 180));
    EXPECT_TRUE(bridge.createSharedSurface());
    std::shared_ptr<gpu::Texture> view;
    QRect used;
    ASSERT_EQ(bridge.copySampleToTexture(frame.get(), QSize(), view, used), S_OK);
    EXPECT_GE(core::instance().timing(9), 0);
}

TEST_F(VideoBridge, HardwareFramesGoThroughMemory)
{
    ASSERT_TRUE(m_gl.isValid());
    mfvideohelper2 bridge(m_gl.device(), QSize(320, 180));
    AVBufferRef *device = nullptr;
    if (FAILED(bridge.dxgiDeviceManager(&device)))
        GTEST_SKIP() << "no working VA-API render node";
    const QString path = clip(QStringLiteral("hw.mp4"), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    FramePtr frame = decodeFirstFrame(path, device);
    av_buffer_unref(&device);
    if (!frame || frame->format != AV_PIX_FMT_VAAPI)
        GTEST_SKIP() << "the render node does not decode H.264";
    std::shared_ptr<gpu::Texture> view;
    QRect used;
    ASSERT_EQ(bridge.copySampleToTexture(frame.get(), QSize(), view, used), S_OK);
    EXPECT_EQ(used, QRect(0, 0, 320, 180));
    FramePtr software = decodeFirstFrame(path);
    ASSERT_TRUE(software);
    // Hardware decoders may round differently; the picture must still be the same one.
    EXPECT_LE(kvtest::maxChannelDifference(bridge.sampleToImage(frame.get(), QSize(), true),
                                           bridge.sampleToImage(software.get(), QSize(), true)),
              12);
}
