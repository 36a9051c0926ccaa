#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// One mixed buffer of sound on its way from the mixer to the output or the export: interleaved samples
// in the mixer's format, stamped with the project time it starts at and the time it lasts (100-ns
// ticks). The memory is 16-byte aligned; length() is the part of it that holds samples, which the
// 16-bit output halves after converting in place.
//
// Passed by shared pointer: the mixer makes it, its queue holds it, and whoever takes it from the queue
// (the output's thread, the export thread) owns it from then on. Not locked: one thread at a time.
class audiosample
{
public:
    // Zeroed memory of capacityBytes; null when the memory cannot be had.
    static std::shared_ptr<audiosample> create(std::int64_t sampleTimeTicks, std::int64_t durationTicks,
                                               std::size_t capacityBytes);
    audiosample(const audiosample &) = delete;
    audiosample &operator=(const audiosample &) = delete;

    std::int64_t sampleTime() const { return m_sampleTimeTicks; }
    void setSampleTime(std::int64_t ticks) { m_sampleTimeTicks = ticks; }
    std::int64_t sampleDuration() const { return m_durationTicks; }
    void setSampleDuration(std::int64_t ticks) { m_durationTicks = ticks; }

    std::uint8_t *data() { return m_data.get(); }
    const std::uint8_t *data() const { return m_data.get(); }
    std::size_t capacity() const { return m_capacityBytes; }
    std::size_t length() const { return m_lengthBytes; }
    // Clamped to the capacity.
    void setLength(std::size_t bytes);

private:
    struct AlignedFree
    {
        void operator()(std::uint8_t *data) const;
    };
    using Memory = std::unique_ptr<std::uint8_t[], AlignedFree>;

    audiosample(std::int64_t sampleTimeTicks, std::int64_t durationTicks, std::size_t capacityBytes, Memory data);

    std::int64_t m_sampleTimeTicks = 0;
    std::int64_t m_durationTicks = 0;
    std::size_t m_capacityBytes = 0;
    std::size_t m_lengthBytes = 0;
    Memory m_data;
};

using audiosamplePtr = std::shared_ptr<audiosample>;
