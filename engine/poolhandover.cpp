/*
 * One process-wide mutex, taken by starter and job in turn, orders their memory accesses.
 */
#include "engine/poolhandover.h"

std::unique_lock<std::mutex> PoolHandOver::starting()
{
    return std::unique_lock<std::mutex>(lock());
}

void PoolHandOver::arrived()
{
    std::lock_guard<std::mutex> seen(lock());
}

std::mutex &PoolHandOver::lock()
{
    static std::mutex handOver;
    return handOver;
}
