/*
 * Keeps deep copies of probed stream facts in a process-wide list, so that a file opened again can
 * be given them without another probe. keep() stores what a context holds under the path and the
 * identity that identityOf() took from the file system. apply() looks for the same pair, checks
 * the entry against the streams of the new context, and only then writes to it. One mutex guards
 * the list and the use counter, whose stamps tell which entry went unused longest.
 */
#include "engine/import/streamfactscache.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct ParametersDeleter
{
    void operator()(AVCodecParameters *parameters) const { avcodec_parameters_free(&parameters); }
};

// Type, codec and time base serve only the comparison in fits(); apply() writes the other fields
// back.
struct KeptStream
{
    std::unique_ptr<AVCodecParameters, ParametersDeleter> parameters;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVRational timeBase{0, 1};
    AVRational averageRate{0, 1};
    AVRational realRate{0, 1};
    AVRational sampleAspect{0, 1};
    std::int64_t startTime = AV_NOPTS_VALUE;
    std::int64_t duration = AV_NOPTS_VALUE;
    std::int64_t frames = 0;
};

struct KeptFile
{
    QString path;
    StreamFactsCache::FileIdentity identity;
    std::vector<KeptStream> streams;
    std::int64_t startTime = AV_NOPTS_VALUE;
    std::int64_t duration = AV_NOPTS_VALUE;
    std::int64_t bitRate = 0;
    // The value of uses at the last keep() or successful apply(); the entry with the smallest one
    // is dropped first.
    std::uint64_t lastUse = 0;
};

std::mutex lock;
std::vector<KeptFile> files;
std::uint64_t uses = 0;

// Compares the terms, not the value: 1/25 and 2/50 count as different.
bool sameRational(AVRational a, AVRational b)
{
    return a.num == b.num && a.den == b.den;
}

// The streams the file opened into are the ones the facts were read for.
bool fits(const KeptFile &kept, const AVFormatContext *context)
{
    if (kept.streams.size() != context->nb_streams)
        return false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const KeptStream &facts = kept.streams[i];
        // The time base must match because a stream's start and duration are counted in it: a
        // duration of 90000 is one second at 1/90000 but ninety at 1/1000.
        if (stream->codecpar->codec_type != facts.type || stream->codecpar->codec_id != facts.codec ||
            !sameRational(stream->time_base, facts.timeBase))
            return false;
    }
    return true;
}

} // namespace

bool StreamFactsCache::FileIdentity::operator==(const FileIdentity &other) const
{
    // An invalid identity equals nothing, not even another invalid one, so two files that could
    // not be examined are never taken for the same.
    return valid && other.valid && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs;
}

StreamFactsCache::FileIdentity StreamFactsCache::identityOf(const QString &path)
{
    FileIdentity identity;
    struct stat status = {};
    // On failure the identity stays invalid, which apply() and keep() both turn away.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return identity;
    identity.valid = true;
    identity.device = std::uint64_t(status.st_dev);
    identity.inode = std::uint64_t(status.st_ino);
    identity.size = std::int64_t(status.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    identity.modifiedNs = std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return identity;
}

bool StreamFactsCache::apply(const QString &path, const FileIdentity &identity, AVFormatContext *context)
{
    if (!identity.valid || !context)
        return false;
    // Held until the facts are copied out: kept points into files, where a keep() on another
    // thread may erase or move entries.
    const std::lock_guard<std::mutex> guard(lock);
    const auto kept = std::find_if(files.begin(), files.end(), [&](const KeptFile &file) {
        return file.path == path && file.identity == identity;
    });
    if (kept == files.end() || !fits(*kept, context))
        return false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream *stream = context->streams[i];
        const KeptStream &facts = kept->streams[i];
        if (avcodec_parameters_copy(stream->codecpar, facts.parameters.get()) < 0)
            return false;
        stream->avg_frame_rate = facts.averageRate;
        stream->r_frame_rate = facts.realRate;
        stream->sample_aspect_ratio = facts.sampleAspect;
        stream->start_time = facts.startTime;
        stream->duration = facts.duration;
        stream->nb_frames = facts.frames;
    }
    context->start_time = kept->startTime;
    context->duration = kept->duration;
    context->bit_rate = kept->bitRate;
    kept->lastUse = ++uses;
    return true;
}

void StreamFactsCache::keep(const QString &path, const FileIdentity &identity, const AVFormatContext *context)
{
    if (!identity.valid || !context)
        return;
    KeptFile kept;
    kept.path = path;
    kept.identity = identity;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        KeptStream facts;
        facts.parameters.reset(avcodec_parameters_alloc());
        if (!facts.parameters || avcodec_parameters_copy(facts.parameters.get(), stream->codecpar) < 0)
            return;
        facts.type = stream->codecpar->codec_type;
        facts.codec = stream->codecpar->codec_id;
        facts.timeBase = stream->time_base;
        facts.averageRate = stream->avg_frame_rate;
        facts.realRate = stream->r_frame_rate;
        facts.sampleAspect = stream->sample_aspect_ratio;
        facts.startTime = stream->start_time;
        facts.duration = stream->duration;
        facts.frames = stream->nb_frames;
        kept.streams.push_back(std::move(facts));
    }
    kept.startTime = context->start_time;
    kept.duration = context->duration;
    kept.bitRate = context->bit_rate;

    // Taken only after the copying, so other threads do not wait for it. A failed copy has
    // returned by now and leaves the list as it was.
    const std::lock_guard<std::mutex> guard(lock);
    kept.lastUse = ++uses;
    // The file's earlier entry goes before the size is checked, so keeping a known file again
    // pushes out no other. With 1024 different files stored, a new one drops one and the list
    // stays at 1024.
    files.erase(std::remove_if(files.begin(), files.end(), [&](const KeptFile &file) { return file.path == path; }),
                files.end());
    if (int(files.size()) >= KeptFiles) {
        const auto oldest = std::min_element(
            files.begin(), files.end(), [](const KeptFile &a, const KeptFile &b) { return a.lastUse < b.lastUse; });
        files.erase(oldest);
    }
    files.push_back(std::move(kept));
}

void StreamFactsCache::clear()
{
    const std::lock_guard<std::mutex> guard(lock);
    files.clear();
}
