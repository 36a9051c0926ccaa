#include "engine/import/mediainputfile.h"

#include "engine/import/streamfactscache.h"

#include "foundation/mediafilecheck.h"
#include "foundation/picturebudget.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

std::atomic<long long> factsRead{0};
std::atomic<long long> opened{0};

} // namespace

MediaInputFile::MediaInputFile(const QString &path, Facts facts)
{
    // A pipe would block the opening thread until someone writes to it, a device never ends. What is
    // refused keeps the system's reason where there is one (a missing file is ENOENT, as FFmpeg says).
    switch (MediaFileCheck::problem(path)) {
    case MediaFileCheck::Missing:
        m_error = AVERROR(ENOENT);
        return;
    case MediaFileCheck::NoAccess:
        m_error = AVERROR(EACCES);
        return;
    case MediaFileCheck::Folder:
        m_error = AVERROR(EISDIR);
        return;
    case MediaFileCheck::NotRegularFile:
        m_error = AVERROR(EINVAL);
        return;
    case MediaFileCheck::Empty:
    case MediaFileCheck::None:
        break;
    }
    // Taken before the file is opened: a file replaced meanwhile has its facts read again next
    // time rather than kept under the new version's name.
    StreamFactsCache::FileIdentity identity;
    if (facts == Facts::Shared)
        identity = StreamFactsCache::identityOf(path);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArray("file:") + QFile::encodeName(path);
    opened.fetch_add(1);
    m_error = avformat_open_input(&m_context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (m_error < 0)
        return;
    // A stream without an index of its own (raw AAC, MP3) is timed by the reading of its facts, and
    // its seeks depend on what that reading found: such files are read every time.
    if (facts == Facts::Header)
        return;
    if (facts == Facts::Read || (m_context->iformat->flags & AVFMT_GENERIC_INDEX))
        readStreamFacts();
    else if (!StreamFactsCache::apply(path, identity, m_context) && readStreamFacts())
        StreamFactsCache::keep(path, identity, m_context);
}

long long MediaInputFile::factsReads()
{
    return factsRead.load();
}

long long MediaInputFile::opens()
{
    return opened.load();
}

bool MediaInputFile::readStreamFacts()
{
    factsRead.fetch_add(1);
    // Reading the facts decodes a frame of each stream, cover pictures too: none over the pixel
    // budget, whatever size the file declares.
    std::vector<AVDictionary *> streamOptions(m_context->nb_streams, nullptr);
    for (AVDictionary *&streamOption : streamOptions) {
        av_dict_set_int(&streamOption, "max_pixels", Constants::MaxPicturePixels, 0);
        // The frame tells the stream's facts and is thrown away: its pixels are not smoothed first.
        av_dict_set(&streamOption, "skip_loop_filter", "all", 0);
    }
    const int result = avformat_find_stream_info(m_context, streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary *&streamOption : streamOptions)
        av_dict_free(&streamOption);
    return result >= 0;
}

MediaInputFile::~MediaInputFile()
{
    if (m_context)
        avformat_close_input(&m_context);
}
