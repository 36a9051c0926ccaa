#pragma once
// Makes the hand-over through libpulse's loop lock visible to ThreadSanitizer.
//
// A handler on the loop thread writes an answer that the caller, waiting in
// pa_threaded_mainloop_wait, reads once it wakes; libpulse orders the two with the loop's lock. That
// lock lives inside libpulse, which is not built with the sanitizer (and whose calls tsan.supp
// ignores), so the sanitizer would see the answer written on one thread and read on another with
// nothing between them. Every place where a thread comes to hold the lock or gives it up tells the
// sanitizer so, through acquire and release on one token per connection: the lock wrapper, the wait,
// and each handler's entry and exit on the loop thread.
//
// The token is the connection's pa_context: every handler is given it (or a stream of it) by
// libpulse, so a handler reaches the token before it reads anything the caller wrote; a token kept
// in the handler's own data would itself be such a read. Outside a ThreadSanitizer build every
// member is empty.

#include <pulse/context.h>
#include <pulse/stream.h>

#if defined(__SANITIZE_THREAD__)
#define KV_PULSE_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_PULSE_TSAN_ANNOTATE 1
#endif
#endif

#ifdef KV_PULSE_TSAN_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

class PulseLoopHandOver
{
public:
    // The calling thread holds the loop lock of the context's connection: it took it, or came back
    // from waiting in it.
    static void taken(const pa_context *context)
    {
#ifdef KV_PULSE_TSAN_ANNOTATE
        if (context)
            __tsan_acquire(const_cast<pa_context *>(context));
#else
        (void)context;
#endif
    }

    // The calling thread is about to let the loop lock go: it unlocks, or waits in it.
    static void givingUp(const pa_context *context)
    {
#ifdef KV_PULSE_TSAN_ANNOTATE
        if (context)
            __tsan_release(const_cast<pa_context *>(context));
#else
        (void)context;
#endif
    }

    // One handler's run on the loop thread, which libpulse calls with the lock held. The first
    // statement of every handler, before it touches its data.
    class InHandler
    {
    public:
        explicit InHandler(const pa_context *context)
            : m_context(context)
        {
            taken(m_context);
        }
        explicit InHandler(pa_stream *stream)
            : InHandler(stream ? pa_stream_get_context(stream) : nullptr)
        {
        }
        ~InHandler() { givingUp(m_context); }
        InHandler(const InHandler &) = delete;
        InHandler &operator=(const InHandler &) = delete;

    private:
        const pa_context *m_context;
    };
};
