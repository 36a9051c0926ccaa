#include "engine/import/mediainputfile.h"

#include "foundation/picturebudget.h"

#include <QFile>

#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

MediaInputFile::MediaInputFile(const QString &path)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArray("file:") + QFile::encodeName(path);
    m_error = avformat_open_input(&m_context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (m_error >= 0)
        readStreamFacts();
}

void MediaInputFile::readStreamFacts()
{
    // Reading the facts decodes a frame of each stream, cover pictures too: none over the pixel
    // budget, whatever size the file declares.
    std::vector<AVDictionary *> streamOptions(m_context->nb_streams, nullptr);
    for (AVDictionary *&streamOption : streamOptions)
        av_dict_set_int(&streamOption, "max_pixels", Constants::MaxPicturePixels, 0);
    avformat_find_stream_info(m_context, streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary *&streamOption : streamOptions)
        av_dict_free(&streamOption);
}

MediaInputFile::~MediaInputFile()
{
    if (m_context)
        avformat_close_input(&m_context);
}
