#include "engine/import/mediainputfile.h"

#include "foundation/mediafilecheck.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

MediaInputFile::MediaInputFile(const QString &path)
{
    // A pipe would block the opening thread until someone writes to it, a device never ends.
    if (!MediaFileCheck::isRegularFile(path)) {
        m_error = AVERROR(EINVAL);
        return;
    }
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArray("file:") + QFile::encodeName(path);
    m_error = avformat_open_input(&m_context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (m_error >= 0)
        avformat_find_stream_info(m_context, nullptr);
}

MediaInputFile::~MediaInputFile()
{
    if (m_context)
        avformat_close_input(&m_context);
}
