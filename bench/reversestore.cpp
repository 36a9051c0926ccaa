// The reverse-video store of a 1080p clip, beside the ffmpeg program doing the same kind of work.
//
// Clips: testsrc2 at 1920x1080, 30 frames/s, H.264 (libx264 ultrafast), 2, 5 and 10 s long.
// Produce/S: a fresh ".rev" file for the whole clip (frames decoded with FFmpeg and scaled to 960 on
// the longer side, as the hardware path hands them over; JPEG writers in parallel), until idle.
// ReadBack/S: every frame of the store asked for from the last to the first, as reverse playback
// does (one JPEG decode each). FfmpegReverse/S: `ffmpeg -i clip -vf scale=960:540,reverse -c:v mjpeg
// -f null -`: decoding, scaling, reversing in memory and JPEG-encoding every frame, process start
// included.
#include "engine/compose/revvideosource.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int MaxSide = 960;

// The clip's frames decoded on the CPU and scaled to fit 960 x 960.
class FfmpegFrames : public IReverseFrameReader
{
public:
    explicit FfmpegFrames(const QString &path)
        : m_path(QFile::encodeName(path))
    {
    }
    ~FfmpegFrames() override
    {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_decoder);
        avformat_close_input(&m_format);
    }
    bool open() override
    {
        if (avformat_open_input(&m_format, m_path.constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(m_format, nullptr) < 0)
            return false;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return false;
        const AVCodecParameters *parameters = m_format->streams[m_stream]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
        m_decoder = avcodec_alloc_context3(codec);
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        return m_decoder && avcodec_parameters_to_context(m_decoder, parameters) >= 0 &&
               avcodec_open2(m_decoder, codec, nullptr) >= 0;
    }
    std::int64_t duration() const override { return m_format->duration * 10; }
    void seek(std::int64_t) override {}
    HRESULT readFrame(QImage &image, std::int64_t &timeStamp) override
    {
        for (;;) {
            const int received = avcodec_receive_frame(m_decoder, m_frame);
            if (received == 0)
                break;
            if (received == AVERROR_EOF)
                return S_FALSE;
            if (av_read_frame(m_format, m_packet) < 0) {
                avcodec_send_packet(m_decoder, nullptr);
                continue;
            }
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_decoder, m_packet);
            av_packet_unref(m_packet);
        }
        const QSize size = QSize(m_frame->width, m_frame->height).scaled(MaxSide, MaxSide, Qt::KeepAspectRatio);
        image = QImage(size, QImage::Format_RGB32);
        m_scaler =
            sws_getCachedContext(m_scaler, m_frame->width, m_frame->height, AVPixelFormat(m_frame->format),
                                 size.width(), size.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t *planes[] = {image.bits()};
        const int strides[] = {int(image.bytesPerLine())};
        sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
        const AVRational base = m_format->streams[m_stream]->time_base;
        timeStamp = av_rescale_q(m_frame->best_effort_timestamp, base, AVRational{1, 10000000});
        return S_OK;
    }

private:
    QByteArray m_path;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_decoder = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_stream = -1;
};

struct Clips
{
    QTemporaryDir dir;
    QString clip(int seconds)
    {
        const QString path = dir.filePath(QStringLiteral("clip-%1s.mp4").arg(seconds));
        if (QFile::exists(path))
            return path;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds), "-c:v", "libx264",
                      "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
            qFatal("the ffmpeg program could not make the clip");
        return path;
    }
};

Clips &clips()
{
    static Clips made;
    return made;
}

const revvideosource::ReaderFactory Readers = [](const QString &path) { return std::make_unique<FfmpegFrames>(path); };

void Produce(benchmark::State &state)
{
    const QString clip = clips().clip(int(state.range(0)));
    const QString store = clips().dir.filePath(QStringLiteral("produce.rev"));
    for (auto _ : state) {
        QFile::remove(store);
        revvideosource source(store);
        if (!source.openFile() || source.start(clip, Readers, 0, -1) != 0)
            state.SkipWithError("the store could not start");
        source.waitUntilIdle();
        state.counters["frames"] = source.frameCount();
    }
}
BENCHMARK(Produce)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void ReadBack(benchmark::State &state)
{
    const QString clip = clips().clip(int(state.range(0)));
    const QString store = clips().dir.filePath(QStringLiteral("read-%1.rev").arg(state.range(0)));
    QFile::remove(store);
    revvideosource source(store);
    source.openFile();
    source.start(clip, Readers, 0, -1);
    source.waitUntilIdle();
    const int frames = source.frameCount();
    const std::int64_t step = 10000000 / 30;
    for (auto _ : state) {
        for (int i = frames - 1; i >= 0; --i)
            benchmark::DoNotOptimize(source.frameAt(i * step, QRectF(0, 0, 1, 1)));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(ReadBack)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void FfmpegReverse(benchmark::State &state)
{
    const QString clip = clips().clip(int(state.range(0)));
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", clip, "-vf",
                                                "scale=960:540,reverse", "-c:v", "mjpeg", "-f", "null", "-"});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(FfmpegReverse)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
