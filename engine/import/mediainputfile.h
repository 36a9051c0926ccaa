#pragma once

#include <QString>

struct AVFormatContext;

// One media file opened with FFmpeg for reading its streams. Only local files are opened: the path
// is never taken for a URL or a protocol ("concat:", "http:"), and a playlist inside the file may not
// reach beyond local files either. The stream facts are read (avformat_find_stream_info) on opening,
// decoding no frame over the pixel budget.
// One object per thread; it closes the file when it goes.
class MediaInputFile
{
public:
    explicit MediaInputFile(const QString &path);
    ~MediaInputFile();
    MediaInputFile(const MediaInputFile &) = delete;
    MediaInputFile &operator=(const MediaInputFile &) = delete;

    // Null when the file could not be opened.
    AVFormatContext *context() const { return m_error >= 0 ? m_context : nullptr; }
    // FFmpeg's error code of the opening, 0 when it worked.
    int error() const { return m_error; }

private:
    void readStreamFacts();

    AVFormatContext *m_context = nullptr;
    int m_error = 0;
};
