#pragma once

#include <cstdint>

// Result codes of the text drawing classes. They keep the values of the HRESULTs their callers
// compare against (success is 0 or 1, failure is negative), so the animated text effects can pass
// them on unchanged wherever an engine result is expected.
namespace TextResult {
constexpr int32_t Ok = 0;
constexpr int32_t False = 1;
constexpr int32_t NotImplemented = int32_t(0x80004001u);
constexpr int32_t Fail = int32_t(0x80004005u);
constexpr int32_t OutOfMemory = int32_t(0x8007000Eu);
constexpr int32_t InvalidArgument = int32_t(0x80070057u);

constexpr bool succeeded(int32_t result)
{
    return result >= 0;
}
} // namespace TextResult
