#pragma once

#include "platform/base/hresult.h"
#include "render/rendertarget.h"

#include <QList>
#include <QSet>

#include <memory>

namespace gpu {
class Device;
}

// The textures of one engine: targets of the standard (output) size are reused through a free
// list; other sizes are made for one use and destroyed when their last reference goes.
// Not locked: acquire and release stay on the engine's thread (only reference counts are atomic).
class rendertargetpool
{
public:
    explicit rendertargetpool(const std::shared_ptr<gpu::Device> &device);
    ~rendertargetpool();
    rendertargetpool(const rendertargetpool &) = delete;
    rendertargetpool &operator=(const rendertargetpool &) = delete;

    // A target of the standard size and the kind, with one reference for the caller.
    HRESULT acquire(rendertarget **target, int kind = rendertarget::RenderTarget);
    // A render target of any size with one reference, outside the reuse of the free list.
    HRESULT createTarget(rendertarget **target, int width, int height);
    void releaseTarget(rendertarget *target);
    // Destroys at once, whatever its references.
    void destroyTarget(rendertarget *target);

    // A new standard size. Free targets are destroyed; targets still held are orphaned: they stay
    // valid for their holders and are destroyed by their last release.
    void setSize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    void clear();

    // Recomputes usageBytes() when targets were handed out since the last call.
    void updateUsage();
    qint64 usageBytes() const { return m_usageBytes; }

    int liveCount() const { return int(m_live.size()); }
    int freeCount() const { return int(m_free.size()); }
    int orphanCount() const { return int(m_orphans.size()); }

private:
    rendertarget *newTarget(int width, int height, int kind, HRESULT &result);
    void deleteTarget(rendertarget *target);

    std::shared_ptr<gpu::Device> m_device;
    int m_width = 0;
    int m_height = 0;
    QSet<rendertarget *> m_live;
    QList<rendertarget *> m_free;
    QSet<rendertarget *> m_orphans;
    bool m_handedOut = false;
    qint64 m_usageBytes = 0;
};
