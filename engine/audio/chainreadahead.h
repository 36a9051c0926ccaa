#pragma once

#include "engine/audio/clipchain.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Fills the mixer's clip chains ahead of the mix, each on whichever of a few long-lived threads is
// free, so that the chains of one mix are decoded, stretched and filtered side by side and the mix
// waits only for its slowest chain.
//
// Each chain has up to Ahead buffers filled before the mixer asks for them; once it is down to
// RefillAt a worker fills it up again, so a worker wakes once for several buffers. A chain's buffers
// are made one after the other from the chain's own state, in the order the mixer takes them, so
// what the mixer gets never depends on which thread filled a buffer or when. When no buffer is
// ready and no worker is filling the chain, the mixer fills it itself; when one is, the mixer waits
// for RefillAt of them, so that it too wakes once for several.
//
// A chain changes only while held: hold waits for a fill in progress to end and keeps the workers
// off it, and what was filled ahead is dropped, its graph input kept to be fed again (Replay) when
// the reader and the stretcher keep their place, or forgotten (Drop) when they start elsewhere.
//
// Threads: one owner (the mixing thread) calls every member; the workers run fills. Which thread
// uses a chain, and the queues of filled buffers, change under one lock; a chain is used by one
// thread at a time, the one that marked it filling or held under that lock. stop (also on
// destruction) joins the workers.
class chainreadahead
{
public:
    static constexpr int Ahead = 16;
    static constexpr int RefillAt = 8;
    static constexpr int MaxWorkers = 4;

    struct Buffer
    {
        std::vector<float> samples; // FramesPerBuffer frames
        clipchain::Blocks fed;      // what went into the graph for them
    };
    enum class FilledAhead { Replay, Drop };
    struct Slot;

    chainreadahead();
    ~chainreadahead();
    chainreadahead(const chainreadahead &) = delete;
    chainreadahead &operator=(const chainreadahead &) = delete;

    // The workers fill the chain from now on; channels is the mixing format's.
    Slot *add(std::unique_ptr<clipchain> chain, int channels);
    // The chain, for the owner alone until release.
    clipchain &hold(Slot *slot, FilledAhead filledAhead);
    void release(Slot *slot);
    // Takes the chain out of the read-ahead (what was filled ahead is dropped).
    std::unique_ptr<clipchain> remove(Slot *slot);

    // The chain's next buffer; given back once mixed.
    Buffer take(Slot *slot);
    void giveBack(Slot *slot, Buffer buffer);

    // Joins the workers and drops every chain.
    void stop();
    int workerCount() const { return static_cast<int>(m_workers.size()); }
    // Waits until the workers have nothing to fill: every chain as far ahead as they take it.
    void waitUntilIdle();

private:
    void run();
    Slot *nextToFillLocked() const;
    // Fills one buffer of the slot, marked filling, with the lock released meanwhile.
    void fillOne(Slot &slot, std::unique_lock<std::mutex> &lock);
    void waitUntilIdleLocked(Slot &slot, std::unique_lock<std::mutex> &lock);
    bool anyFillingLocked() const;
    void clearAheadLocked(Slot &slot, clipchain::Blocks *again);

    std::mutex m_lock;
    std::condition_variable m_work;   // a chain wants filling, or the workers stop
    std::condition_variable m_filled; // a fill ended
    std::vector<std::unique_ptr<Slot>> m_slots;
    bool m_stopping = false;
    // The owner waits on m_filled: a fill that ends tells it only then.
    bool m_ownerWaits = false;
    // Started and joined by the owner.
    std::vector<std::thread> m_workers;
};
