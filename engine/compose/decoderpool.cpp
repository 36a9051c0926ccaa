#include "engine/compose/decoderpool.h"

#include "engine/compose/directframe.h"
#include "engine/compose/picturetime.h"
#include "engine/poolhandover.h"

#include <QFileInfo>
#include <QRunnable>
#include <QThreadPool>
#include <QVector>

#include <algorithm>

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
    m_idle.clear();
    m_prerolls.clear();
    if (m_deviceManager)
        av_buffer_unref(&m_deviceManager);
}

bool decoderpool::update(const QHash<QString, DocClipPtr> &clips, Time position)
{
    QSet<QString> active;
    m_active.clear();
    for (auto it = clips.constBegin(); it != clips.constEnd(); ++it) {
        active.insert(it.key());
        if (it.value())
            m_active.insert(it.key(), it.value());
    }
    releaseInactive(active);
    bool allStarted = true;
    for (auto it = clips.constBegin(); it != clips.constEnd(); ++it) {
        if (!it.value())
            continue;
        // Every clip is prepared, whatever the ones before it answered.
        allStarted = prepareClip(it.value(), pictureMediaTime(*it.value(), position)) && allStarted;
    }
    if (clips.isEmpty()) {
        clearSpare();
    } else {
        rollWaitingOnIdle();
        // A reader whose clip just left, of a file no clip about to enter reads, goes now rather than
        // at the next look-ahead: in an edit of short shots of many files it would be one decoder
        // more, with its threads and pictures, for most of every second.
        releaseIdleNotWanted();
        trimIdle();
    }
    return allStarted;
}

bool decoderpool::fitsDirectSize(const mfreadervideo &reader, const QSize &directSize)
{
    return directSize.isValid() && reader.rotation() == 0 && reader.nativeSize() == directSize;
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

namespace {

// Upcoming clips, the one entering first first.
QVector<QPair<DocClipPtr, Time>> byEntry(const QHash<QString, QPair<DocClipPtr, Time>> &clips)
{
    QVector<QPair<DocClipPtr, Time>> ordered;
    for (auto it = clips.constBegin(); it != clips.constEnd(); ++it) {
        if (it.value().first)
            ordered.append(it.value());
    }
    std::sort(ordered.begin(), ordered.end(), [](const QPair<DocClipPtr, Time> &a, const QPair<DocClipPtr, Time> &b) {
        const Time left = a.first->clipPos();
        const Time right = b.first->clipPos();
        return left < right || (left == right && a.first->uuid() < b.first->uuid());
    });
    return ordered;
}

} // namespace

void decoderpool::preroll(const QHash<QString, QPair<DocClipPtr, Time>> &upcoming)
{
    for (auto it = m_prerolls.begin(); it != m_prerolls.end();) {
        if (upcoming.contains(it.key()))
            ++it;
        else
            it = m_prerolls.erase(it); // a running job keeps its own share of the reader
    }
    // Who waits for which reader is worked out again from the clips active now: every reader held
    // for a clip (active, rolled ahead or waited for) frees at the clip's end.
    m_waiting.clear();
    QVector<ReaderHolder> holders;
    for (auto it = m_active.constBegin(); it != m_active.constEnd(); ++it) {
        if (m_byClip.value(it.key()))
            holders.append({it.value()->filePath(), it.value()->clipEnd(), false});
    }
    for (auto it = m_prerolls.constBegin(); it != m_prerolls.constEnd(); ++it) {
        const DocClipPtr clip = upcoming.value(it.key()).first;
        if (clip)
            holders.append({clip->filePath(), clip->clipEnd(), false});
    }
    const QVector<QPair<DocClipPtr, Time>> entering = byEntry(upcoming);
    // New readers only for the clips entering within OpenedAheadSpanMs of the first one to enter.
    Time openedUntil;
    for (const QPair<DocClipPtr, Time> &entry : entering) {
        if (!m_byClip.contains(entry.first->uuid())) {
            openedUntil = entry.first->clipPos() + Time::fromMsecs(OpenedAheadSpanMs);
            break;
        }
    }
    for (const QPair<DocClipPtr, Time> &entry : entering) {
        const DocClipPtr &clip = entry.first;
        const QString uuid = clip->uuid();
        if (m_byClip.contains(uuid) || m_prerolls.contains(uuid))
            continue;
        const QString path = clip->filePath();
        const ReaderHolder held{path, clip->clipEnd(), false};
        if (std::shared_ptr<mfreadervideo> idle = takeIdle(path)) {
            rollAhead(uuid, idle, entry.second);
            holders.append(held);
            continue;
        }
        if (claimReaderFreedBefore(holders, path, clip->clipPos())) {
            m_waiting.insert(uuid, entry);
            holders.append(held);
            continue;
        }
        holders.append(held);
        // The clips entering later are opened at a later look-ahead, once those before them entered.
        if (clip->clipPos() >= openedUntil || !QFileInfo(path).isFile())
            continue;
        Preroll preroll;
        preroll.reader = std::make_shared<mfreadervideo>(path, m_deviceManager, -1, m_softwareDecoding);
        preroll.reader->setDecodeThreads(m_decodeThreads);
        preroll.finished = WinEvent::create(WinEvent::Reset::Manual);
        ++m_openedReaders;
        m_prerolls.insert(uuid, preroll);
        const std::int64_t mediaTime = entry.second.ticks();
        const std::shared_ptr<WinEvent> wake = m_wakeEvent;
        const QSize drawBound = m_drawBound;
        const QSize directSize = m_directSize;
        const bool untouched = directSize.isValid() && DirectFrame::isUntouched(*clip);
        const auto handOver = PoolHandOver::starting();
        QThreadPool::globalInstance()->start(
            QRunnable::create([preroll, mediaTime, wake, drawBound, directSize, untouched] {
                PoolHandOver::arrived();
                // The decode runs here, in the job, and leaves its frame as the reader's current one, in
                // the form the clip will be drawn or written in (known once the file is open).
                if (SUCCEEDED(preroll.reader->open()) && preroll.reader->canDecode()) {
                    const bool written = untouched && fitsDirectSize(*preroll.reader, directSize);
                    preroll.reader->setDrawBound(written ? QSize() : drawBound);
                    preroll.reader->requestFrame(mediaTime, wake, false);
                }
                preroll.finished->set();
                if (wake)
                    wake->set();
            }));
    }
    releaseIdleNotUpcoming(upcoming);
}

void decoderpool::releaseIdleNotUpcoming(const QHash<QString, QPair<DocClipPtr, Time>> &upcoming)
{
    m_upcomingFiles.clear();
    for (auto it = upcoming.constBegin(); it != upcoming.constEnd(); ++it) {
        if (it.value().first)
            m_upcomingFiles.insert(it.value().first->filePath());
    }
    releaseIdleNotWanted();
}

void decoderpool::releaseIdleNotWanted()
{
    for (int i = m_idle.size() - 1; i >= 0; --i) {
        if (!m_upcomingFiles.contains(m_idle.at(i)->path()))
            m_idle.removeAt(i);
    }
}

void decoderpool::rollAhead(const QString &clipUuid, const std::shared_ptr<mfreadervideo> &reader, Time mediaTime)
{
    // The reader is open already: its own decode job seeks and decodes the frame.
    Preroll preroll;
    preroll.reader = reader;
    preroll.finished = WinEvent::create(WinEvent::Reset::Manual, true);
    reader->setDrawBound(m_drawBound);
    reader->requestFrame(mediaTime.ticks(), m_wakeEvent, true);
    m_prerolls.insert(clipUuid, preroll);
}

bool decoderpool::claimReaderFreedBefore(QVector<ReaderHolder> &holders, const QString &path, Time entry)
{
    // Clips come nearest first and take the reader that frees first, as idle readers are handed out.
    ReaderHolder *best = nullptr;
    for (ReaderHolder &holder : holders) {
        if (holder.claimed || holder.path != path || holder.end > entry - Time::fromMsecs(HandOverMarginMs))
            continue;
        if (!best || holder.end < best->end)
            best = &holder;
    }
    if (!best)
        return false;
    best->claimed = true;
    return true;
}

void decoderpool::rollWaitingOnIdle()
{
    if (m_waiting.isEmpty())
        return;
    const QVector<QPair<DocClipPtr, Time>> waiting = byEntry(m_waiting);
    for (const QPair<DocClipPtr, Time> &entry : waiting) {
        const QString uuid = entry.first->uuid();
        if (m_byClip.contains(uuid)) {
            m_waiting.remove(uuid);
            continue;
        }
        if (std::shared_ptr<mfreadervideo> idle = takeIdle(entry.first->filePath())) {
            rollAhead(uuid, idle, entry.second);
            m_waiting.remove(uuid);
        }
    }
}

std::shared_ptr<mfreadervideo> decoderpool::takeIdle(const QString &path)
{
    for (int i = m_idle.size() - 1; i >= 0; --i) {
        if (m_idle.at(i)->path() == path)
            return m_idle.takeAt(i);
    }
    return nullptr;
}

void decoderpool::trimIdle()
{
    while (m_idle.size() > IdleReaderLimit)
        m_idle.removeFirst();
}

int decoderpool::heldReaders() const
{
    int held = m_idle.size() + m_prerolls.size();
    for (auto it = m_byClip.constBegin(); it != m_byClip.constEnd(); ++it) {
        if (it.value())
            ++held;
    }
    return held;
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
        // A reader that cannot decode is of no use to the next clip of its file.
        if (it.value() && it.value()->canDecode())
            m_idle.append(it.value());
        m_decodedClips.remove(it.key());
        it = m_byClip.erase(it);
    }
}

void decoderpool::clearSpare()
{
    m_idle.clear();
}

bool decoderpool::prepareClip(const DocClipPtr &clip, Time mediaTime)
{
    const QString uuid = clip->uuid();
    auto slot = m_byClip.find(uuid);
    if (slot == m_byClip.end()) {
        const QString path = clip->filePath();
        m_waiting.remove(uuid);
        // A reader rolled ahead has the clip's frame decoded; an idle one of the file (the first half
        // of a split scene) only needs a seek.
        std::shared_ptr<mfreadervideo> reader = takePrerolled(uuid);
        if (!reader)
            reader = takeIdle(path);
        if (!reader && QFileInfo(path).isFile()) {
            reader = std::make_shared<mfreadervideo>(path, m_deviceManager, -1, m_softwareDecoding);
            reader->setDecodeThreads(m_decodeThreads);
            ++m_openedReaders;
            // A failed open stays visible through frame(): the reader keeps its error text.
            reader->open();
        }
        slot = m_byClip.insert(uuid, reader);
    }
    if (!slot.value())
        return false;
    const bool decoded = m_decodedClips.contains(uuid) || (m_directSize.isValid() && DirectFrame::isUntouched(*clip) &&
                                                           fitsDirectSize(*slot.value(), m_directSize));
    slot.value()->setDrawBound(decoded ? QSize() : m_drawBound);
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
