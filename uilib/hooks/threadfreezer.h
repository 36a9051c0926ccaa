#pragma once

#include <cstdint>

// Stops every other thread of the process while the hook engine rewrites code, and lets each one
// move its instruction pointer before it runs on.
//
// Why a signal and not one atomic store: the five bytes of a patch can cross an 8-byte boundary
// and cannot be written in one store, and even an atomic patch leaves a thread that was already
// past the first instruction (or parked in a system call there) resuming in the middle of the new
// jump. So each thread is sent a signal whose handler reports in and waits; while all of them wait
// the bytes are changed; then each handler passes the interrupted instruction pointer through the
// engine's fix-up (into the trampoline when hooking, back into the function when unhooking) and
// returns. A system call interrupted this way is restarted by the kernel (SA_RESTART), from the
// relocated copy of the instruction.
//
// Threads that block the signal are left running, as are threads created after the stop began.
// Only one stop runs at a time: the engine's lock serialises its callers.
class ThreadFreezer
{
public:
    using Fixup = uintptr_t (*)(uintptr_t instructionPointer);

    // Returns once every other thread that can take the signal waits in its handler (or after a
    // second, should one not answer). False when the signal handler could not be installed.
    static bool stopOtherThreads();
    // Lets the stopped threads run on, each through fixup first (null leaves them where they were).
    static void resumeOtherThreads(Fixup fixup);

    // The number of threads held by the last stop, for tests.
    static int lastStoppedCount();
};
