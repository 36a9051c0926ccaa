#pragma once

#include <QString>

struct AVFormatContext;

// One media file opened with FFmpeg for reading its streams. Only local files are opened: the path
// is never taken for a URL or a protocol ("concat:", "http:"), and a playlist inside the file may not
// reach beyond local files either; anything but a regular file (a pipe, a device, a folder) is refused
// before it is opened. The stream facts are read (avformat_find_stream_info) on opening, decoding no
// frame over the pixel budget; a reader that opens the same file again and again (the engine's
// picture and sound readers, the export's media check) may take them from StreamFactsCache instead.
// One object per thread; it closes the file when it goes.
class MediaInputFile
{
public:
    enum class Facts {
        Read,   // read from the file
        Shared, // as read by an earlier opening of this version of the file, else read and kept;
                // read every time for a file without an index (raw AAC, MP3)
        Header  // not read: only what the container's header says, which for some containers
                // (MPEG-TS, raw streams) lacks even the picture size
    };
    explicit MediaInputFile(const QString &path, Facts facts = Facts::Read);
    ~MediaInputFile();
    MediaInputFile(const MediaInputFile &) = delete;
    MediaInputFile &operator=(const MediaInputFile &) = delete;

    // Null when the file could not be opened.
    AVFormatContext *context() const { return m_error >= 0 ? m_context : nullptr; }
    // FFmpeg's error code of the opening, 0 when it worked.
    int error() const { return m_error; }
    // How many times the facts were read from a file in this process.
    static long long factsReads();
    // How many files were opened in this process.
    static long long opens();

private:
    bool readStreamFacts();

    AVFormatContext *m_context = nullptr;
    int m_error = 0;
};
