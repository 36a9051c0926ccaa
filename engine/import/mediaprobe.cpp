/*
 * Answers questions about a media file from its stream list alone, without decoding a picture or
 * sound itself. Each call given a path opens the file through a MediaInputFile of its own, which
 * closes it on return, so calls share no state. Cover art is left out by one test that both the
 * stream count and the codec names use.
 */
#include "engine/import/mediaprobe.h"

#include "engine/import/mediainputfile.h"

#include <cerrno>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

bool isAttachedPicture(const AVStream *stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

} // namespace

HRESULT probeMediaStreams(const QString &path, std::uint32_t *streamCount, bool *hasAudio, bool *hasVideo,
                          std::int64_t *duration)
{
    if (!streamCount)
        return E_POINTER;
    MediaInputFile file(path);
    AVFormatContext *context = file.context();
    // Failures leave before any output is written, so the caller's values stay as they were. A
    // missing file and a denied one have their own codes; the rest become E_FAIL.
    if (!context) {
        if (file.error() == AVERROR(ENOENT))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        return file.error() == AVERROR(EACCES) ? E_ACCESSDENIED : E_FAIL;
    }
    // FFmpeg counts in microseconds, so 2,500,000 (2.5 s) becomes 25,000,000. The upper limit is
    // tested first because the multiplication by 10 could overflow.
    if (duration) {
        // In 100-ns units; a length that is negative or does not fit them is as good as none.
        const bool told = context->duration != AV_NOPTS_VALUE && context->duration > 0 &&
                          context->duration <= std::numeric_limits<std::int64_t>::max() / 10;
        *duration = told ? context->duration * 10 : 0;
    }
    std::uint32_t count = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (isAttachedPicture(stream))
            continue;
        ++count;
        if (!hasVideo)
            continue;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            *hasVideo = true;
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && hasAudio)
            *hasAudio = true;
    }
    *streamCount = count;
    return S_OK;
}

QString mediaCodecNames(const QString &path, bool video)
{
    MediaInputFile file(path);
    return mediaCodecNames(file.context(), video);
}

QString mediaCodecNames(const AVFormatContext *context, bool video)
{
    if (!context)
        return QString();
    const AVMediaType wanted = video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    QString names;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type != wanted || isAttachedPicture(stream))
            continue;
        // Equal names are not merged: two AAC tracks give "aac;aac".
        if (!names.isEmpty())
            names += QLatin1Char(';');
        names += QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
    }
    return names;
}
