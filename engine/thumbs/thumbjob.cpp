/*
 * Makes one thumbnail for a video, audio or photo item on a pool thread and hands it to the
 * generator that queued the job. The run method picks the path by kind, and each path ends in
 * exactly one storeImage or reportFailure for the uuid. The generator is borrowed, so its counters
 * bracket the work and nothing may touch it after the last one.
 */
#include "engine/thumbs/thumbjob.h"

#include "engine/compose/mfreadervideo.h"
#include "engine/poolhandover.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/thumbs/thumbsampleconverter.h"
#include "foundation/enums.h"

extern "C" {
#include <libavutil/buffer.h>
}

thumbjob::thumbjob(ThumbGenerator *generator, const QString &path, std::int64_t position, const QSize &size,
                   const QString &uuid, int kind, int aspectMode)
    : m_generator(generator)
    , m_path(path)
    , m_position(position)
    , m_size(size)
    , m_uuid(uuid)
    , m_kind(kind)
    , m_aspectMode(aspectMode)
{
}

void thumbjob::run()
{
    PoolHandOver::arrived();
    ThumbGenerator *generator = m_generator;
    generator->jobTaken(this);
    // A job that starts during shutdown makes no picture and announces nothing, but still reaches
    // jobDone, so the destructor's wait can end.
    if (!generator->stopping()) {
        ++generator->m_jobsRunning;
        switch (m_kind) {
        case Enums::VideoClip:
            videoThumbnail();
            break;
        case Enums::AudioClip:
            audioThumbnail();
            break;
        case Enums::PhotoClip:
            photoThumbnailJob();
            break;
        default:
            generator->reportFailure(m_uuid);
            break;
        }
        // Lowered only after the result is stored or reported, so an idle generator has no
        // per-item result outstanding.
        generator->jobStoppedRunning();
    }
    // The generator may be gone once this returns.
    generator->jobDone();
}

void thumbjob::videoThumbnail()
{
    ThumbGenerator *generator = m_generator;
    AVBufferRef *manager = generator->deviceManager();
    bool soft = generator->softDecoding();
    QImage image;
    std::uint32_t rotation = 0;
    // A null picture with soft false leads to another pass with a new reader; with soft true it
    // ends the loop and is reported as failed.
    for (;;) {
        std::unique_ptr<mfreadervideo> reader =
            generator->openReader(m_path, manager, ThumbGenerator::ThumbnailSizeLimit, soft);
        if (!reader)
            break;
        VideoSample sample;
        reader->requestFrame(std::max<std::int64_t>(m_position, 0), nullptr, false);
        if (FAILED(reader->currentSample(sample)) || !sample)
            break;
        // Kept outside the loop because the reader is gone when the picture is turned.
        rotation = reader->rotation();
        thumbsampleconverter converter;
        image = converter.toImage(sample.get(), reader->nativeSize(), reader->topDown());
        reader->close();
        if (!image.isNull() || soft)
            break;
        // A frame the hardware path could not hand over: once more on the CPU.
        soft = true;
    }
    // Every exit from the loop arrives here, so the job's reference is dropped once.
    av_buffer_unref(&manager);
    if (image.isNull()) {
        generator->reportFailure(m_uuid);
        return;
    }
    if (rotation != 0)
        image = ThumbGenerator::rotateImage(image, int(rotation), Qt::FastTransformation);
    generator->storeImage(m_uuid, std::move(image));
}

void thumbjob::audioThumbnail()
{
    QImage image = ThumbGenerator::audioCoverArt(m_path);
    if (image.isNull()) {
        m_generator->reportFailure(m_uuid);
        return;
    }
    // A size such as 0 x 200 leaves the cover at its own size.
    if (m_size.width() > 0 && m_size.height() > 0)
        image = image.scaled(m_size, Qt::AspectRatioMode(m_aspectMode), Qt::SmoothTransformation);
    m_generator->storeImage(m_uuid, std::move(image));
}

void thumbjob::photoThumbnailJob()
{
    QImage image = ThumbGenerator::photoThumbnail(m_path, m_size, Qt::AspectRatioMode(m_aspectMode));
    if (image.isNull())
        m_generator->reportFailure(m_uuid);
    else
        m_generator->storeImage(m_uuid, std::move(image));
}
