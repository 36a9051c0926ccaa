/*
 * Hands out render targets and takes them back, reusing those of the standard size set by
 * setSize(). A target enters m_live when first handed out and stays there while it waits in
 * m_free, so the free list is a subset of the live set. clear() moves targets that are still held
 * to m_orphans, and releaseTarget() then decides between reuse and deletion.
 */
#include "render/rendertargetpool.h"

#include "platform/gpu/gpudevice.h"

#include <QDebug>

rendertargetpool::rendertargetpool(const std::shared_ptr<gpu::Device> &device)
    : m_device(device)
{
}

rendertargetpool::~rendertargetpool()
{
    // Runs first because it turns held targets into orphans; the loop below then finds them and
    // cuts their pointer to this pool.
    clear();
    // Whoever still holds a target keeps a working texture; its last release destroys it.
    for (rendertarget *orphan : qAsConst(m_orphans))
        orphan->m_pool = nullptr;
    m_orphans.clear();
}

rendertarget *rendertargetpool::newTarget(int width, int height, int kind, HRESULT &result)
{
    auto *target = new rendertarget(this);
    result = target->create(m_device, width, height, kind);
    if (FAILED(result)) {
        // It has not entered m_live yet, so a plain delete leaves no stale pointer.
        delete target;
        return nullptr;
    }
    target->setRect(QRect(0, 0, width, height));
    return target;
}

void rendertargetpool::deleteTarget(rendertarget *target)
{
    delete target;
}

HRESULT rendertargetpool::acquire(rendertarget **target, int kind)
{
    if (!target)
        return E_POINTER;
    *target = nullptr;
    rendertarget *found = nullptr;
    for (int i = 0; i < m_free.size(); ++i) {
        rendertarget *candidate = m_free.at(i);
        // The free list mixes kinds, so the kind is compared as well as the size.
        if (candidate->m_kind == kind && candidate->m_width == m_width && candidate->m_height == m_height) {
            found = candidate;
            m_free.removeAt(i);
            break;
        }
    }
    if (!found) {
        HRESULT hr = S_OK;
        found = newTarget(m_width, m_height, kind, hr);
        if (!found)
            return hr;
    }
    // Changes nothing for a reused target, which never left the set.
    m_live.insert(found);
    found->addRef();
    m_handedOut = true;
    *target = found;
    return S_OK;
}

HRESULT rendertargetpool::createTarget(rendertarget **target, int width, int height)
{
    if (!target)
        return E_POINTER;
    *target = nullptr;
    HRESULT hr = S_OK;
    rendertarget *created = newTarget(width, height, rendertarget::RenderTarget, hr);
    if (!created)
        return hr;
    // Nothing marks this target as made for one use: releaseTarget() goes by size, so one of the
    // standard size joins the free list.
    m_live.insert(created);
    created->addRef();
    m_handedOut = true;
    *target = created;
    return S_OK;
}

void rendertargetpool::releaseTarget(rendertarget *target)
{
    if (!target)
        return;
    // fetch_sub returns the count before the subtraction: with two holders it gives 2, left is 1
    // and the target stays out.
    const int left = target->m_refs.fetch_sub(1) - 1;
    if (left > 0)
        return;
    if (left < 0) {
        // Released once too often: keep it where it is rather than pool it twice.
        qWarning("rendertargetpool: a target was released more often than it was acquired");
        target->m_refs.store(0);
        return;
    }
    // Tested before the size, because the standard size may have gone from 1920x1080 to 1280x720
    // and back: the orphan would match again, yet it is no longer in m_live.
    if (target->m_orphaned) {
        m_orphans.remove(target);
        deleteTarget(target);
        return;
    }
    if (target->m_width == m_width && target->m_height == m_height) {
        m_free.append(target);
        return;
    }
    m_free.removeAll(target);
    m_live.remove(target);
    deleteTarget(target);
}

void rendertargetpool::destroyTarget(rendertarget *target)
{
    if (!target)
        return;
    // The pointer leaves the three containers before the delete, so no later loop reads freed
    // memory.
    m_free.removeAll(target);
    m_live.remove(target);
    m_orphans.remove(target);
    deleteTarget(target);
}

void rendertargetpool::setSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    clear();
    m_width = width;
    m_height = height;
}

void rendertargetpool::clear()
{
    for (rendertarget *target : qAsConst(m_live)) {
        if (target->m_refs.load() > 0) {
            // Still held (a blur's half-size copy, a clip's kept picture): the holder keeps using
            // it and its last release destroys it.
            target->m_orphaned = true;
            m_orphans.insert(target);
        } else {
            // Free targets are deleted here through m_live, which is why m_free is only emptied
            // afterwards.
            deleteTarget(target);
        }
    }
    m_live.clear();
    m_free.clear();
    if (m_device) {
        m_device->clearState();
        m_device->flush();
    }
}

void rendertargetpool::updateUsage()
{
    if (!m_handedOut)
        return;
    m_handedOut = false;
    qint64 total = 0;
    // Counts 4 bytes per texel, free targets included and orphans not: one 1920x1080 target adds
    // 8,294,400. The cast comes first so that the product is computed in 64 bits.
    for (const rendertarget *target : qAsConst(m_live))
        total += qint64(target->m_width) * target->m_height * 4;
    m_usageBytes = total;
}
