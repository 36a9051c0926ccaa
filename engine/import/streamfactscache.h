#pragma once

#include <QString>

#include <cstdint>

struct AVFormatContext;

// The stream facts of the files opened last (what avformat_find_stream_info reads: every stream's
// codec parameters, rates, start and length, and the file's), so that the readers of one file read
// them once: an export opens each file for its media check, its picture, its sound and again at
// every clip of it, and reading the facts opens a decoder for each stream and decodes its first
// frames. The facts are taken only for the very file they were read from (the same path, device,
// inode, size and modification time), and only when the file opens into the same streams. Safe on
// any thread; the facts kept are copied, never shared.
class StreamFactsCache
{
public:
    // What tells one version of a file from another.
    struct FileIdentity
    {
        bool valid = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileIdentity &other) const;
    };
    static FileIdentity identityOf(const QString &path);

    // Gives the context just opened the facts kept for the file; false when none are kept for
    // this version of it or they do not fit the streams it opened into.
    static bool apply(const QString &path, const FileIdentity &identity, AVFormatContext *context);
    // Keeps the facts the context has read, replacing the oldest file's beyond KeptFiles.
    static void keep(const QString &path, const FileIdentity &identity, const AVFormatContext *context);
    static void clear();

    // As many files as a long edit of short shots uses: the export's media check reads every file's
    // facts before the first frame, and its readers open the files again one by one as the edit goes
    // on; a smaller store would read the facts of all but its last files twice. The facts of a file
    // take a few hundred bytes a stream.
    static constexpr int KeptFiles = 1024;
};
