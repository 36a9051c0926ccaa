#pragma once

#include <QMutex>
#include <QReadWriteLock>

#if defined(__SANITIZE_THREAD__)
#define KV_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_TSAN_ANNOTATE 1
#endif
#endif

#ifdef KV_TSAN_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

// A scoped lock over QReadWriteLock (read or write) or QMutex.
//
// Qt's locks are implemented inside libQt5Core, which is not built with ThreadSanitizer: a TSan
// build cannot see the ordering they give and would report every guarded access as a race. In a
// TSan build this locker describes each lock and unlock to the sanitizer through its mutex
// annotations; in every other build it is exactly QReadLocker / QWriteLocker / QMutexLocker.
// Use it wherever data is shared between the GUI thread and engine threads.
class AnnotatedLocker
{
public:
    enum class Access { Read, Write };

    AnnotatedLocker(QReadWriteLock &lock, Access access)
        : m_rwLock(&lock)
        , m_flags(access == Access::Read ? readFlag() : 0u)
    {
        annotatePreLock();
        if (access == Access::Read)
            lock.lockForRead();
        else
            lock.lockForWrite();
        annotatePostLock();
    }

    explicit AnnotatedLocker(QMutex &mutex)
        : m_mutex(&mutex)
    {
        annotatePreLock();
        mutex.lock();
        annotatePostLock();
    }

    ~AnnotatedLocker() { unlock(); }

    // Releases the lock before the end of the scope; the destructor then does nothing.
    void unlock()
    {
        if (!m_locked)
            return;
        m_locked = false;
#ifdef KV_TSAN_ANNOTATE
        __tsan_mutex_pre_unlock(address(), m_flags);
#endif
        if (m_rwLock)
            m_rwLock->unlock();
        else
            m_mutex->unlock();
#ifdef KV_TSAN_ANNOTATE
        __tsan_mutex_post_unlock(address(), m_flags);
#endif
    }

    AnnotatedLocker(const AnnotatedLocker &) = delete;
    AnnotatedLocker &operator=(const AnnotatedLocker &) = delete;

private:
    static constexpr unsigned readFlag()
    {
#ifdef KV_TSAN_ANNOTATE
        return __tsan_mutex_read_lock;
#else
        return 0u;
#endif
    }

    void *address() const
    {
        return m_rwLock ? static_cast<void *>(m_rwLock) : static_cast<void *>(m_mutex);
    }

    void annotatePreLock()
    {
#ifdef KV_TSAN_ANNOTATE
        __tsan_mutex_pre_lock(address(), m_flags);
#endif
    }

    void annotatePostLock()
    {
        m_locked = true;
#ifdef KV_TSAN_ANNOTATE
        __tsan_mutex_post_lock(address(), m_flags, 0);
#endif
    }

    QReadWriteLock *m_rwLock = nullptr;
    QMutex *m_mutex = nullptr;
    unsigned m_flags = 0;
    bool m_locked = false;
};
