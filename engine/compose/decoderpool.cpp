#include "engine/compose/decoderpool.h"

#include "engine/compose/picturetime.h"
#include "engine/poolhandover.h"

#include <QFileInfo>
#include <QRunnable>
#include <QThreadPool>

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
        allStarted = prepareClip(it.value(), pictureMediaTime(*it.value(), position)) && allStarted;
    }
    clearSpare();
    return allStarted;
}

void decoderpool::holdFrames(const QHash<QString, DocClipPtr> &clips, Time position)
{
    m_held.clear();
    for (auto it = clips.constBegin(); it != clips.constEnd(); ++it) {
        if (!it.value())
            continue;
        const Time mediaTime = pictureMediaTime(*it.value(), position);
        HeldFrame held;
        int status = NoFrame;
        if (frame(it.key(), mediaTime, &held.sample, &status, &held.nativeSize, &held.rotation) && held.sample) {
            held.time = mediaTime.ticks();
            m_held.insert(it.key(), held);
        }
    }
}

void decoderpool::preroll(const QHash<QString, QPair<DocClipPtr, Time>> &upcoming)
{
    for (auto it = m_prerolls.begin(); it != m_prerolls.end();) {
        if (upcoming.contains(it.key()))
            ++it;
        else
            it = m_prerolls.erase(it); // a running job keeps its own share of the reader
    }
    for (auto it = upcoming.constBegin(); it != upcoming.constEnd(); ++it) {
        const DocClipPtr &clip = it.value().first;
        if (!clip || m_byClip.contains(it.key()) || m_prerolls.contains(it.key()))
            continue;
        const QString path = clip->filePath();
        if (!QFileInfo(path).isFile())
            continue;
        Preroll preroll;
        preroll.reader = std::make_shared<mfreadervideo>(path, m_deviceManager, -1, m_softwareDecoding);
        // Set before the job starts, so that the frame it decodes ahead comes converted for drawing.
        preroll.reader->setDrawBound(m_drawBound);
        preroll.finished = WinEvent::create(WinEvent::Reset::Manual);
        ++m_openedReaders;
        m_prerolls.insert(it.key(), preroll);
        const std::int64_t mediaTime = it.value().second.ticks();
        const std::shared_ptr<WinEvent> wake = m_wakeEvent;
        const auto handOver = PoolHandOver::starting();
        QThreadPool::globalInstance()->start(QRunnable::create([preroll, mediaTime, wake] {
            PoolHandOver::arrived();
            // The decode runs here, in the job, and leaves its frame as the reader's current one.
            if (SUCCEEDED(preroll.reader->open()) && preroll.reader->canDecode())
                preroll.reader->requestFrame(mediaTime, wake, false);
            preroll.finished->set();
            if (wake)
                wake->set();
        }));
    }
}

std::shared_ptr<mfreadervideo> decoderpool::takePrerolled(const QString &clipUuid)
{
    const auto found = m_prerolls.find(clipUuid);
    if (found == m_prerolls.end())
        return nullptr;
    const Preroll preroll = found.value();
    m_prerolls.erase(found);
    // Usually long finished; otherwise the open is under way and waiting for it costs less than
    // starting another.
    if (!preroll.finished->wait(PrerollWaitMs))
        return nullptr;
    return preroll.reader;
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
        if (!reader)
            reader = takePrerolled(uuid);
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
    const auto held = m_held.constFind(clipUuid);
    if (held != m_held.constEnd() && held->time == time.ticks()) {
        if (status)
            *status = FrameReady;
        if (sample)
            *sample = held->sample;
        if (nativeSize)
            *nativeSize = held->nativeSize;
        if (rotation)
            *rotation = held->rotation;
        return true;
    }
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
    bool deliveredAtEnd = false;
    if (FAILED(reader->currentSample(current, &delivered, &deliveredAtEnd)) || !current) {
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
    // The last frame answers every time after the one it was delivered for; the reader's end-of-stream
    // flag alone would also answer for a reader just handed over from a clip that read to the end.
    return delivered == time.ticks() || (deliveredAtEnd && delivered <= time.ticks());
}
