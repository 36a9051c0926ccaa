/*
 * Pairs a zeroed block of memory with the object that owns it and gives both out under one shared
 * pointer. Either allocation failing gives null. A new sample has length 0 until setLength is
 * called.
 */
#include "engine/audio/audiosample.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t Alignment = 16;

} // namespace

std::shared_ptr<audiosample> audiosample::create(std::int64_t sampleTimeTicks, std::int64_t durationTicks,
                                                 std::size_t capacityBytes)
{
    // aligned_alloc wants a multiple of the alignment, and one block at least so that data() is never
    // null.
    const std::size_t rounded =
        capacityBytes == 0 ? Alignment : (capacityBytes + Alignment - 1) / Alignment * Alignment;
    // For 20 bytes asked, (20 + 15) / 16 * 16 = 32 are allocated, while capacity() still says 20.
    Memory memory(static_cast<std::uint8_t *>(std::aligned_alloc(Alignment, rounded)));
    if (!memory)
        return nullptr;
    std::memset(memory.get(), 0, rounded);
    audiosample *sample =
        new (std::nothrow) audiosample(sampleTimeTicks, durationTicks, capacityBytes, std::move(memory));
    if (!sample)
        return nullptr;
    return std::shared_ptr<audiosample>(sample);
}

audiosample::audiosample(std::int64_t sampleTimeTicks, std::int64_t durationTicks, std::size_t capacityBytes,
                         Memory data)
    : m_sampleTimeTicks(sampleTimeTicks)
    , m_durationTicks(durationTicks)
    , m_capacityBytes(capacityBytes)
    , m_data(std::move(data))
{
}

void audiosample::setLength(std::size_t bytes)
{
    m_lengthBytes = bytes < m_capacityBytes ? bytes : m_capacityBytes;
}

void audiosample::AlignedFree::operator()(std::uint8_t *data) const
{
    // Memory from aligned_alloc goes back through free; the default delete[] would not match it.
    std::free(data);
}
