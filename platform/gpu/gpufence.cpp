/*
 * Lets the CPU learn when the GPU has finished the commands issued before a given point. The
 * constructor puts a sync object into the command stream; poll() asks for its state without
 * blocking, wait() blocks on it. When creation fails m_sync stays null, and both then report
 * E_FAIL.
 */
#include "platform/gpu/gpufence.h"

#include "platform/gpu/gpudevice.h"

#include <epoxy/gl.h>

#include <QElapsedTimer>

namespace gpu {

Fence::Fence(const std::shared_ptr<Device> &device)
    : m_device(device)
{
    if (m_device && m_device->makeCurrent()) {
        m_sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // poll() passes no flush flag, so without this the fence could sit in the queue and never
        // signal.
        glFlush();
    }
}

Fence::~Fence()
{
    if (m_sync && m_device->makeCurrent())
        glDeleteSync(static_cast<GLsync>(m_sync));
}

HRESULT Fence::poll()
{
    if (!m_sync || !m_device->makeCurrent())
        return E_FAIL;
    const GLenum state = glClientWaitSync(static_cast<GLsync>(m_sync), 0, 0);
    if (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED)
        return S_OK;
    return state == GL_TIMEOUT_EXPIRED ? S_FALSE : E_FAIL;
}

HRESULT Fence::wait(int timeoutMs)
{
    if (!m_sync || !m_device->makeCurrent())
        return E_FAIL;
    // Waited in slices so that a negative time-out never overflows the nanosecond count.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const GLenum state =
            glClientWaitSync(static_cast<GLsync>(m_sync), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(10) * 1000 * 1000);
        if (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED)
            return S_OK;
        if (state != GL_TIMEOUT_EXPIRED)
            return E_FAIL;
        // Checked after each 10 ms slice: a time-out of 25 ends after about 30 ms, and 0 still
        // waits up to one slice.
        if (timeoutMs >= 0 && timer.elapsed() >= timeoutMs)
            return S_FALSE;
    }
}

} // namespace gpu
