/*
 * Picks a table row by the path's ending and builds the writer that row stands for. forPath
 * returns a pointer into a static table, so callers may keep it without owning it. The row's
 * makeWriter then turns the export settings into a configured writer, which the caller still has
 * to begin. The mp4 row uses mfencoder; webm and mp3 share one ffmpegencoder factory.
 */
#include "engine/export/exportformat.h"

#include "engine/export/exportjob.h"
#include "engine/export/ffmpegencoder.h"
#include "engine/export/mfencoder.h"

namespace {

std::unique_ptr<IExportWriter> makeMp4Writer(const ExportWriterSettings &settings)
{
    auto writer = std::make_unique<mfencoder>(settings.outputPath);
    // Quality 3 becomes a factor of 8 here, whereas makeFFmpegWriter hands the index on as it is.
    writer->setVideoBitRate(
        h264BitRate(settings.outputSize, settings.frameRate, exportjob::bitRateFactor(settings.quality)));
    writer->setFrameSize(settings.outputSize.width(), settings.outputSize.height());
    writer->setFrameRate(settings.frameRate);
    writer->setUseHardware(settings.useHardwareEncoder);
    // Starts from the format the mix is made in, so that the writer reads the samples as they
    // arrive; only the rate comes from the settings.
    audioformat format = exportjob::exportAudioFormat();
    format.sampleRate = settings.sampleRate;
    writer->setAudioFormat(format);
    return writer;
}

// The container and codecs follow from the path; the row names what that gives.
std::unique_ptr<IExportWriter> makeFFmpegWriter(const ExportWriterSettings &settings, bool withPicture)
{
    auto writer = std::make_unique<ffmpegencoder>();
    writer->setPath(settings.outputPath);
    if (withPicture) {
        writer->setWidth(settings.outputSize.width());
        writer->setHeight(settings.outputSize.height());
        writer->setFrameRate(settings.frameRate);
        writer->setMode(ffmpegencoder::VideoAndAudio);
    } else {
        writer->setMode(ffmpegencoder::AudioOnly);
    }
    writer->setSampleRate(settings.sampleRate);
    writer->setInputSampleFormat(1); // interleaved signed 16-bit
    writer->setQuality(settings.quality);
    return writer;
}

} // namespace

const QVector<ExportFormat> &ExportFormat::all()
{
    static const QVector<ExportFormat> formats{
        {"mp4", "mp4", "libx264", "aac", nullptr, makeMp4Writer},
        {"webm", "webm", "libvpx", "libopus", "open ffmpegencoder error",
         [](const ExportWriterSettings &settings) { return makeFFmpegWriter(settings, true); }},
        {"mp3", "mp3", nullptr, "libmp3lame", "open ffmpegencoder error",
         [](const ExportWriterSettings &settings) { return makeFFmpegWriter(settings, false); }},
    };
    return formats;
}

const ExportFormat *ExportFormat::forPath(const QString &path)
{
    for (const ExportFormat &format : all()) {
        // The suffixes carry no dot and case is ignored, so "clip.MP4" finds the mp4 row.
        if (path.endsWith(QLatin1String(format.suffix), Qt::CaseInsensitive))
            return &format;
    }
    return nullptr;
}
