/*
 * Runs blocks of samples through an FFmpeg filter graph built from text. configure turns the
 * stored formats and the text into a graph, and drops whatever was built if a step fails. push
 * then stamps each block with a running frame count, feeds it to the source and fetches at most
 * one output block, which pull hands out in pieces. m_readPosition ties these together: it is -1
 * while no output block is held and otherwise the next frame to copy. FFmpeg's graph calls go
 * through FilterLibrary, which may be unavailable.
 */
#include "engine/audio/audioeffect.h"

#include "engine/audio/filterlibrary.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace {

// The FFmpeg sample format of a format record: packed float unless the record says integer PCM, whose
// width must then be 32, 16 or 8 bits.
AVSampleFormat sampleFormatOf(const audioformat &format)
{
    // The bit width is not looked at for float records.
    if (format.sampleType != audioformat::IntegerSamples)
        return AV_SAMPLE_FMT_FLT;
    switch (format.bitsPerSample) {
    case 32:
        return AV_SAMPLE_FMT_S32;
    case 16:
        return AV_SAMPLE_FMT_S16;
    case 8:
        return AV_SAMPLE_FMT_U8;
    // A 24-bit integer record, for example, ends here, and buildGraph turns it into EINVAL before
    // it makes a graph.
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

// The layout of a format record: its mask when that names exactly its channels, otherwise channels
// without speaker positions.
void channelLayoutOf(const audioformat &format, AVChannelLayout *layout)
{
    const auto mask = static_cast<std::uint64_t>(static_cast<std::uint32_t>(format.channelLayout));
    // The mask must have one bit per channel: 0x3 fits 2 channels, but with 6 channels it is
    // ignored and the layout carries only the count.
    if (mask != 0 && av_popcount64(mask) == format.channels && av_channel_layout_from_mask(layout, mask) == 0)
        return;
    av_channel_layout_uninit(layout);
    layout->order = AV_CHANNEL_ORDER_UNSPEC;
    layout->nb_channels = format.channels;
}

// FFmpeg reads the numbers of filter options with strtod, which follows the numeric locale: under a
// Russian one "1.50" would stop at the point. The graph is built under the "C" locale on this thread
// only, so other threads keep theirs.
class CNumericLocale
{
public:
    CNumericLocale()
        : m_locale(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr)))
    {
        // If the locale could not be created nothing is switched, and the destructor has nothing
        // to undo.
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~CNumericLocale()
    {
        if (m_locale) {
            // The thread must leave the locale before it is freed, since freeing one still in use
            // is undefined.
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    // A copy would free the same locale twice.
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_locale = static_cast<locale_t>(nullptr);
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

} // namespace

audioeffect::audioeffect(QObject *parent)
    : QObject(parent)
{
}

audioeffect::~audioeffect()
{
    // Goes first because it still unreferences the output frame, which is freed below.
    releaseGraph();
    av_frame_free(&m_inputFrame);
    av_frame_free(&m_outputFrame);
}

void audioeffect::setInputFormat(const audioformat &format)
{
    m_inputFormat = format;
    // Before the first configure there is no frame yet; the record is kept, and configure calls
    // this again once the frame exists.
    if (!m_inputFrame)
        return;
    m_inputFrame->sample_rate = format.sampleRate;
    m_inputFrame->format = sampleFormatOf(format);
    // Released here because channelLayoutOf does so itself only on its fallback path, not when it
    // fills the layout from a mask.
    av_channel_layout_uninit(&m_inputFrame->ch_layout);
    channelLayoutOf(format, &m_inputFrame->ch_layout);
    // FFmpeg 5.1 still checks the old pair of fields against each other when it copies a frame.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    m_inputFrame->channels = format.channels;
    // Zero stands for a layout without speaker positions, matching the order set just above.
    m_inputFrame->channel_layout =
        m_inputFrame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? m_inputFrame->ch_layout.u.mask : 0;
#pragma GCC diagnostic pop
}

void audioeffect::setOutputFormat(const audioformat &format)
{
    m_outputFormat = format;
}

void audioeffect::setStartOffset(std::int64_t sampleFrames)
{
    // Counted at the input rate: for a 48000 Hz clip entered at half a second the value is 24000.
    m_nextInputTimestamp = sampleFrames;
}

int audioeffect::configure(const QString &filterText)
{
    m_filterText = filterText;
    // Stays false until the whole graph is built, so after a failure push answers EINVAL and
    // nothing can be pulled.
    m_configured = false;
    releaseGraph();
    if (!m_inputFrame)
        m_inputFrame = av_frame_alloc();
    if (!m_outputFrame)
        m_outputFrame = av_frame_alloc();
    if (!m_inputFrame || !m_outputFrame)
        return AVERROR(ENOMEM);
    // Fills the frame that may just have been allocated; buildGraph reads its channel layout.
    setInputFormat(m_inputFormat);
    m_readPosition = -1;

    // Held until this function returns, so it covers the parsing of every option and of the filter
    // text.
    const CNumericLocale cLocale;
    const int result = buildGraph();
    if (result < 0) {
        releaseGraph();
        return result;
    }
    m_configured = true;
    return result;
}

// Returns at the first error and leaves the half-built graph in the members; configure releases
// it.
int audioeffect::buildGraph()
{
    const AVSampleFormat inputSampleFormat = sampleFormatOf(m_inputFormat);
    const AVSampleFormat outputSampleFormat = sampleFormatOf(m_outputFormat);
    if (inputSampleFormat == AV_SAMPLE_FMT_NONE || outputSampleFormat == AV_SAMPLE_FMT_NONE ||
        m_inputFormat.channels <= 0 || m_inputFormat.sampleRate <= 0 || m_outputFormat.channels <= 0 ||
        m_outputFormat.sampleRate <= 0)
        return AVERROR(EINVAL);

    const FilterLibrary *filters = FilterLibrary::instance();
    if (!filters) {
        qWarning("audio filters unavailable: %s", FilterLibrary::errorText());
        return AVERROR(ENOSYS);
    }
    m_graph = filters->graphAlloc();
    const AVFilter *bufferFilter = filters->getByName("abuffer");
    const AVFilter *sinkFilter = filters->getByName("abuffersink");
    if (!m_graph || !bufferFilter || !sinkFilter)
        return AVERROR(ENOMEM);
    // A graph's own threads would only add hand-overs for blocks of a thousand frames.
    m_graph->nb_threads = 1;

    // The time base of 1/rate makes a timestamp equal to a frame count: at 48000 Hz, 24000 means
    // 0.5 s. A layout with known positions is passed as a mask, any other as a bare channel count.
    char sourceArguments[256];
    const char *sampleFormatName = av_get_sample_fmt_name(inputSampleFormat);
    if (m_inputFrame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        std::snprintf(sourceArguments, sizeof sourceArguments,
                      "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=0x%llx", 1, m_inputFormat.sampleRate,
                      m_inputFormat.sampleRate, sampleFormatName,
                      static_cast<unsigned long long>(m_inputFrame->ch_layout.u.mask));
    else
        std::snprintf(sourceArguments, sizeof sourceArguments,
                      "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channels=%d", 1, m_inputFormat.sampleRate,
                      m_inputFormat.sampleRate, sampleFormatName, m_inputFormat.channels);
    int result = filters->graphCreateFilter(&m_source, bufferFilter, "in", sourceArguments, nullptr, m_graph);
    if (result < 0)
        return result;
    result = filters->graphCreateFilter(&m_sink, sinkFilter, "out", nullptr, nullptr, m_graph);
    if (result < 0)
        return result;

    // The sink is limited to one format, one layout and one rate. These must be set before
    // graphConfig, which negotiates the formats along the chain. Each list ends with a marker,
    // here AV_SAMPLE_FMT_NONE and for the rates -1.
    const AVSampleFormat sinkFormats[] = {outputSampleFormat, AV_SAMPLE_FMT_NONE};
    result = av_opt_set_int_list(m_sink, "sample_fmts", sinkFormats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (result < 0)
        return result;
    AVChannelLayout outputLayout{};
    channelLayoutOf(m_outputFormat, &outputLayout);
    // The option takes text, so the layout is described by name, such as "stereo", or by its count
    // when it has no positions.
    char layoutName[128] = {};
    av_channel_layout_describe(&outputLayout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&outputLayout);
    result = av_opt_set(m_sink, "ch_layouts", layoutName, AV_OPT_SEARCH_CHILDREN);
    if (result < 0)
        return result;
    const int sinkRates[] = {m_outputFormat.sampleRate, -1};
    result = av_opt_set_int_list(m_sink, "sample_rates", sinkRates, -1, AV_OPT_SEARCH_CHILDREN);
    if (result < 0)
        return result;

    // The names are seen from the chain's outside: the source's output is listed in outputs under
    // "in", and the sink's input in inputs under "out".
    AVFilterInOut *outputs = filters->inOutAlloc();
    AVFilterInOut *inputs = filters->inOutAlloc();
    if (!outputs || !inputs) {
        filters->inOutFree(&outputs);
        filters->inOutFree(&inputs);
        return AVERROR(ENOMEM);
    }
    // The chain's open input is fed by the source, its open output feeds the sink.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    const QByteArray text = m_filterText.toUtf8();
    result = filters->graphParse(m_graph, text.constData(), &inputs, &outputs, nullptr);
    // Both lists are freed whether or not the text parsed, before the result is looked at.
    filters->inOutFree(&outputs);
    filters->inOutFree(&inputs);
    if (result < 0)
        return result;
    return filters->graphConfig(m_graph, nullptr);
}

void audioeffect::releaseGraph()
{
    // A graph exists only once the library was opened.
    if (m_graph)
        FilterLibrary::instance()->graphFree(&m_graph);
    // Both contexts belonged to the graph and went with it. The output frame is only emptied, so
    // the next configure can reuse it.
    m_source = nullptr;
    m_sink = nullptr;
    if (m_outputFrame)
        av_frame_unref(m_outputFrame);
    m_readPosition = -1;
}

int audioeffect::push(const void *samples, int frameCount)
{
    if (!m_configured)
        return AVERROR(EINVAL);
    if (frameCount <= 0 || !samples)
        return AVERROR(EINVAL);
    // The input frame only points at the caller's block while the source copies it.
    m_inputFrame->nb_samples = frameCount;
    // Starting at 48000, a block of 1024 frames is stamped 48000 and the next one 49024. The count
    // moves on even when the write below fails.
    m_inputFrame->pts = m_nextInputTimestamp;
    m_inputFrame->data[0] = static_cast<std::uint8_t *>(const_cast<void *>(samples));
    m_inputFrame->extended_data = m_inputFrame->data;
    // Packed samples lie in a single plane, so its size covers all channels: 1024 frames of 8
    // bytes make 8192.
    m_inputFrame->linesize[0] = frameCount * m_inputFormat.blockAlign;
    m_nextInputTimestamp += frameCount;
    const int written = FilterLibrary::instance()->sourceWriteFrame(m_source, m_inputFrame);
    // Detached at once, as the caller may reuse or free the block after push returns.
    m_inputFrame->data[0] = nullptr;
    m_inputFrame->linesize[0] = 0;
    if (written < 0)
        return written;

    // A block still being taken is not replaced; the new output waits in the sink.
    if (m_readPosition >= 0)
        return available();
    // Also negative when the graph merely needs more input (EAGAIN); m_readPosition then stays -1.
    const int received = FilterLibrary::instance()->sinkGetFrame(m_sink, m_outputFrame);
    if (received < 0)
        return received;
    m_readPosition = 0;
    return m_outputFrame->nb_samples;
}

int audioeffect::available() const
{
    if (m_readPosition < 0 || !m_outputFrame)
        return 0;
    // Counts the held block only, not output still waiting in the sink.
    return m_outputFrame->nb_samples - m_readPosition;
}

int audioeffect::pull(void *destination, int maxFrames)
{
    if (m_readPosition < 0 || !destination || maxFrames <= 0)
        return 0;
    // With 1024 frames held and 1000 already taken, a request for 512 gets 24; the caller must
    // call push before another block can be fetched.
    const int count = std::min(maxFrames, m_outputFrame->nb_samples - m_readPosition);
    const std::size_t frameBytes = static_cast<std::size_t>(m_outputFormat.blockAlign);
    std::memcpy(destination, m_outputFrame->data[0] + static_cast<std::size_t>(m_readPosition) * frameBytes,
                static_cast<std::size_t>(count) * frameBytes);
    m_readPosition += count;
    // Marking the block as used up is what lets the next push fetch a new one.
    if (m_readPosition >= m_outputFrame->nb_samples) {
        av_frame_unref(m_outputFrame);
        m_readPosition = -1;
    }
    return count;
}

void audioeffect::discardOutput()
{
    if (m_readPosition > 0 && m_outputFrame) {
        av_frame_unref(m_outputFrame);
        m_readPosition = -1;
    }
}
