#include "engine/compose/aheadconverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

aheadconverter::Frame owned(AVFrame *frame)
{
    return aheadconverter::Frame(frame, [](AVFrame *made) { av_frame_free(&made); });
}

} // namespace

aheadconverter::~aheadconverter()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void aheadconverter::start(const Frame &source, const QSize &size)
{
    if (!source || size.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_source == source && m_size == size)
            return;
        m_source = source;
        m_size = size;
        m_result.reset();
        m_pending = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

aheadconverter::Frame aheadconverter::take(const Frame &source, const QSize &size)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (!source || m_source != source || m_size != size)
        return Frame();
    // The conversion runs already; waiting for it costs less than converting again beside it.
    m_changed.wait(guard, [this] { return !m_pending || m_stopping; });
    return m_pending ? Frame() : m_result;
}

void aheadconverter::run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (true) {
        m_changed.wait(guard, [this] { return m_pending || m_stopping; });
        if (m_stopping)
            return;
        const Frame source = m_source;
        const QSize size = m_size;
        guard.unlock();
        AVFrame *made = m_converter.convert(source.get(), size);
        Frame result = made ? owned(made) : Frame();
        guard.lock();
        if (m_source == source && m_size == size) {
            m_result = std::move(result);
            m_pending = false;
            m_changed.notify_all();
        }
        // Otherwise a newer frame waits: it is converted on the next turn.
    }
}
