#include "engine/compose/decoderpool.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

decoderpool::decoderpool(const std::shared_ptr<WinEvent> &wakeEvent, AVBufferRef *deviceManager, bool softwareDecoding)
    : m_wakeEvent(wakeEvent)
    , m_deviceManager(deviceManager ? av_buffer_ref(deviceManager) : nullptr)
    , m_softwareDecoding(softwareDecoding)
{
}

decoderpool::~decoderpool()
{
    m_byClip.clear();
    m_spare.clear();
    if (m_deviceManager)
        av_buffer_unref(&m_deviceManager);
}

bool decoderpool::update(const QHash<QString, DocClipPtr> &clips, Time position)
{
    QSet<QString> active;
    for (auto it = clips.constBegin(); it != clips.constEnd(); ++it)
        active.insert(it.key());
    releaseInactive(active);
    bool allStarted = true;
    for (auto it = clips.constBegin(); it != clips.constEnd(); ++it) {
        if (!it.value())
            continue;
        // Every clip is prepared, whatever the ones before it answered.
        allStarted = prepareClip(it.value(), it.value()->mediaTimeAt(position)) && allStarted;
    }
    clearSpare();
    return allStarted;
}

void decoderpool::releaseInactive(const QSet<QString> &activeClips)
{
    for (auto it = m_byClip.begin(); it != m_byClip.end();) {
        if (activeClips.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value()) {
            const QString path = it.value()->path();
            if (!m_spare.contains(path))
                m_spare.insert(path, it.value());
        }
        it = m_byClip.erase(it);
    }
}

void decoderpool::clearSpare()
{
    m_spare.clear();
}

bool decoderpool::prepareClip(const DocClipPtr &clip, Time mediaTime)
{
    const QString uuid = clip->uuid();
    auto slot = m_byClip.find(uuid);
    if (slot == m_byClip.end()) {
        const QString path = clip->filePath();
        std::shared_ptr<mfreadervideo> reader = m_spare.take(path);
        if (!reader && QFileInfo(path).isFile()) {
            reader = std::make_shared<mfreadervideo>(path, m_deviceManager, -1, m_softwareDecoding);
            ++m_openedReaders;
            // A failed open stays visible through frame(): the reader keeps its error text.
            reader->open();
        }
        slot = m_byClip.insert(uuid, reader);
    }
    if (!slot.value())
        return false;
    slot.value()->setDrawBound(m_drawBound);
    return slot.value()->requestFrame(mediaTime.ticks(), m_wakeEvent, true) == 0;
}

bool decoderpool::frame(const QString &clipUuid, Time time, VideoSample *sample, int *status, QSize *nativeSize,
                        int *rotation)
{
    if (sample)
        sample->reset();
    const auto slot = m_byClip.constFind(clipUuid);
    if (slot == m_byClip.constEnd())
        return false;
    const std::shared_ptr<mfreadervideo> &reader = slot.value();
    if (!reader) {
        if (status)
            *status = FileMissing;
        return false;
    }
    if (!reader->opened())
        reader->open();
    if (!reader->canDecode()) {
        if (status)
            *status = CannotDecode;
        return false;
    }
    VideoSample current;
    std::int64_t delivered = 0;
    if (FAILED(reader->currentSample(current, &delivered)) || !current) {
        if (status)
            *status = NoFrame;
        return false;
    }
    if (rotation)
        *rotation = int(reader->rotation());
    if (nativeSize)
        *nativeSize = reader->nativeSize();
    if (status)
        *status = FrameReady;
    if (sample)
        *sample = current;
    return delivered == time.ticks() || reader->endOfStream();
}
