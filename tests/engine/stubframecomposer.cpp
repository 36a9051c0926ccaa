/*
 * Turns scene positions into flat colours and back, and records what the composing side asks for,
 * so that a test can steer and check another thread. Counters and simple switches are atomics,
 * while the strings, vectors, event pointers and focus fields share m_lock. A pre-rendered frame
 * passes framesReady(), which looks at the budget, and then compose(), which takes one from it.
 * The readers of recorded lists build fresh copies under the lock.
 */
#include "tests/engine/stubframecomposer.h"

#include "engine/playbackscene.h"
#include "engine/winevent.h"

QRgb StubFrameComposer::colourOf(qint64 positionTicks)
{
    // Plus one, so that no position looks like black.
    const qint64 ms = positionTicks / Time::TicksPerMsec + 1;
    // 1000 ms is stored as 1001, which is 0x0003E9 and gives the colour (0, 3, 233);
    // millisecondsOf() computes 3 * 256 + 233 - 1 = 1000. With 24 bits, positions from 0 to
    // 16777214 ms stay distinct, and fractions of a millisecond are dropped.
    return qRgb(int(ms >> 16) & 0xff, int(ms >> 8) & 0xff, int(ms & 0xff));
}

qint64 StubFrameComposer::millisecondsOf(const QImage &image)
{
    if (image.isNull())
        return -2;
    const QRgb pixel = image.pixel(0, 0);
    return ((qint64(qRed(pixel)) << 16) | (qint64(qGreen(pixel)) << 8) | qBlue(pixel)) - 1;
}

void StubFrameComposer::setPreRenderBudget(int frames)
{
    // Stored before the event is set, so that a thread woken by it finds the new budget. The lock
    // below protects the event pointer, not the budget.
    m_budget.store(frames);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_wakeEvent)
        m_wakeEvent->set();
}

void StubFrameComposer::addPreRenderBudget(int frames)
{
    // Plain addition, also on a negative budget: -1 plus 1 gives 0, which means no frames rather
    // than no limit.
    m_budget.fetch_add(frames);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_wakeEvent)
        m_wakeEvent->set();
}

void StubFrameComposer::setBusyReverseProgress(const QVector<int> &progress)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_busy = progress;
}

QVector<StubFrameComposer::ReverseRequest> StubFrameComposer::reverseRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An unshared copy: a shared one would let the composing thread's next append test the shared
    // count with a relaxed load, which orders nothing with the reader's use of the copy.
    QVector<ReverseRequest> copy;
    copy.reserve(m_reverseRequests.size());
    for (const ReverseRequest &request : m_reverseRequests)
        copy.append(request);
    return copy;
}

void StubFrameComposer::setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_wakeEvent = wakeEvent;
}

QSize StubFrameComposer::frameSize() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frameSize;
}

QSize StubFrameComposer::targetSize() const
{
    // Must not hold m_lock here: frameSize() takes it, and std::mutex is not recursive.
    return frameSize();
}

void StubFrameComposer::resize(const QSize &frameSize)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_frameSize = frameSize;
}

QString StubFrameComposer::focusClipUuid() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_focus;
}

int StubFrameComposer::previewMode() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_previewMode;
}

int StubFrameComposer::modeFlags() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_modeFlags;
}

void StubFrameComposer::setFocus(const QString &clipUuid, int previewMode, int modeFlags)
{
    // One lock for all three, so isFocusedVideoClip() never pairs a new focus with old flags.
    // Separate getter calls can still straddle a change.
    std::lock_guard<std::mutex> lock(m_lock);
    m_focus = clipUuid;
    m_previewMode = previewMode;
    m_modeFlags = modeFlags;
}

void StubFrameComposer::prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries)
{
    QVector<QPair<QString, qint64>> copy;
    for (const QPair<DocClipPtr, Time> &entry : entries)
        copy.append(qMakePair(entry.first->uuid(), entry.second.ticks()));
    std::lock_guard<std::mutex> lock(m_lock);
    m_aheadEntries = copy;
}

QVector<QPair<QString, qint64>> StubFrameComposer::aheadEntries() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A deep copy: the thread's next announcement must not write into a block the test reads.
    QVector<QPair<QString, qint64>> copy;
    // Building the string from its characters allocates a new buffer; copying the QString would
    // only share the old one.
    for (const QPair<QString, qint64> &entry : m_aheadEntries)
        copy.append(qMakePair(QString(entry.first.constData(), entry.first.size()), entry.second));
    return copy;
}

bool StubFrameComposer::framesReady(playbackscene &, bool exact)
{
    if (exact)
        return m_exactReady.load();
    // A negative budget counts as ready too.
    return m_budget.load() != 0;
}

void StubFrameComposer::setComposeGate(const std::shared_ptr<WinEvent> &gate, const std::shared_ptr<WinEvent> &entered)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_gate = gate;
    m_gateEntered = entered;
}

bool StubFrameComposer::compose(playbackscene &scene, QImage &target)
{
    composeCalls.fetch_add(1);
    std::shared_ptr<WinEvent> gate;
    std::shared_ptr<WinEvent> entered;
    {
        // Copied out so that the wait below runs without m_lock; holding it would block the
        // setters and getters meanwhile. The copies also keep both events alive if the gate is
        // replaced.
        std::lock_guard<std::mutex> lock(m_lock);
        gate = m_gate;
        entered = m_gateEntered;
    }
    // A gate needs an entered event with it, as that pointer is used unchecked.
    if (gate && !m_renderNow.load()) {
        entered->set();
        gate->wait(10000);
    }
    // Rendering now starts from 0, so the loop is skipped and no budget is spent. Otherwise a
    // failed exchange reloads the budget and tries again, so a concurrent addition is not lost: 2
    // becomes 1, while 0 and negative values stay. The picture is drawn in every case.
    int budget = m_renderNow.load() ? 0 : m_budget.load();
    while (budget > 0 && !m_budget.compare_exchange_weak(budget, budget - 1)) {
    }
    target.fill(colourOf(scene.position().ticks()));
    return true;
}

bool StubFrameComposer::composeCropSource(playbackscene &scene, QImage &target)
{
    cropSourceCalls.fetch_add(1);
    target.fill(colourOf(scene.position().ticks()));
    return true;
}

bool StubFrameComposer::isFocusedVideoClip() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_focus.isEmpty() && (m_modeFlags & CropFlag);
}

QVector<int> StubFrameComposer::busyReverseProgress()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_busy;
}

void StubFrameComposer::cancelReverse()
{
    cancelCalls.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_lock);
    m_busy.clear();
}

int StubFrameComposer::prepareReverse(const DocClipPtr &clip, Time from, Time to)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Recorded whatever the answer is, in ticks rather than milliseconds.
    m_reverseRequests.append({clip->uuid(), from.ticks(), to.ticks()});
    return m_reverseAnswer.load();
}
