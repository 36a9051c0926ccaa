#pragma once

#include <mutex>

// Makes the hand-over of a job to a Qt thread pool visible to ThreadSanitizer. The pool queues its
// work behind Qt's own futex lock, which the sanitizer cannot see, so everything the starting thread
// wrote before the start would look unordered with what the job reads. The starter holds `starting`
// around QThreadPool::start and the job passes `arrived` before it reads anything it was given;
// the cost is one uncontended lock per job.
class PoolHandOver
{
public:
    static std::unique_lock<std::mutex> starting();
    static void arrived();

private:
    static std::mutex &lock();
};
