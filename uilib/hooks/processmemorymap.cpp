/*
 * Three address-space queries share one walker: forEachMapping reassembles lines from the chunks
 * it reads, and parseMapping turns each into a range with its protection. Each query opens the
 * file afresh and folds the ranges into local variables, so no state outlives a call. The folding
 * relies on mappings arriving in ascending address order.
 */
#include "uilib/hooks/processmemorymap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace {

struct Mapping
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    int protection = 0;
};

// Parses the start of one maps line: "start-end perms ...".
bool parseMapping(const char *line, size_t length, Mapping &mapping)
{
    size_t i = 0;
    // Both calls share i, so the second number is read from just past the dash: "00400000-0040b000
    // r-xp" gives 0x400000, 0x40b000 and read plus execute.
    auto hex = [&](uintptr_t &value) {
        value = 0;
        size_t digits = 0;
        for (; i < length; ++i, ++digits) {
            const char c = line[i];
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            if (v < 0)
                break;
            value = value * 16 + uintptr_t(v);
        }
        return digits > 0;
    };
    // The last test keeps the space and the permission letters inside the line, so a truncated one
    // is rejected before they are read.
    if (!hex(mapping.start) || i >= length || line[i++] != '-' || !hex(mapping.end) || i + 4 >= length)
        return false;
    ++i; // the space
    mapping.protection =
        (line[i] == 'r' ? PROT_READ : 0) | (line[i + 1] == 'w' ? PROT_WRITE : 0) | (line[i + 2] == 'x' ? PROT_EXEC : 0);
    return true;
}

// Calls visit(mapping) for every mapping in address order until it returns false. Lines are cut
// at 128 characters: everything needed sits at their start.
template<typename Visit> bool forEachMapping(Visit visit)
{
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[4096];
    char line[128];
    // Kept across reads, because a chunk may end in the middle of a line.
    size_t lineLength = 0;
    bool more = true;
    while (more) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        for (ssize_t k = 0; k < got && more; ++k) {
            if (chunk[k] != '\n') {
                if (lineLength < sizeof line)
                    line[lineLength++] = chunk[k];
                continue;
            }
            Mapping mapping;
            if (parseMapping(line, lineLength, mapping))
                more = visit(mapping);
            lineLength = 0;
        }
    }
    close(fd);
    return true;
}

} // namespace

bool ProcessMemoryMap::isExecutable(uintptr_t address, size_t size)
{
    uintptr_t covered = address; // bytes below this are known executable
    const uintptr_t end = address + size;
    forEachMapping([&](const Mapping &m) {
        if (m.end <= covered)
            return true;
        // A gap or a non-executable mapping leaves covered short of end. For 0x20 bytes at 0x1ff0,
        // executable mappings 0x1000-0x2000 and 0x2000-0x3000 move covered to 0x2000, then 0x3000,
        // past the end at 0x2010.
        if (m.start > covered || !(m.protection & PROT_EXEC))
            return false;
        covered = m.end;
        return covered < end;
    });
    return covered >= end;
}

int ProcessMemoryMap::protection(uintptr_t address)
{
    int result = -1;
    forEachMapping([&](const Mapping &m) {
        // A mapping that starts beyond address proves address lies in a hole, so -1 stands.
        if (address < m.start)
            return false;
        if (address < m.end) {
            result = m.protection;
            return false;
        }
        return true;
    });
    return result;
}

ProcessMemoryMap::FreePages ProcessMemoryMap::freePagesNear(uintptr_t target, uintptr_t lowest, uintptr_t highest)
{
    FreePages pages;
    const uintptr_t targetPage = target & ~(kPageSize - 1);
    uintptr_t gapStart = 0;
    auto considerGap = [&](uintptr_t start, uintptr_t end) {
        start = std::max(start, lowest);
        // highest is the last permitted page start, so the page beginning there still counts.
        end = std::min(end, highest + kPageSize);
        if (start >= end || end - start < kPageSize)
            return;
        // The highest page of the gap below the target.
        const uintptr_t belowTop = std::min(end, targetPage);
        // For target 0x405678, the gap 0x400000-0x404000 yields 0x403000; the target's own page is
        // never offered.
        if (belowTop >= start + kPageSize) {
            const uintptr_t candidate = belowTop - kPageSize;
            if (candidate > pages.below)
                pages.below = candidate;
        }
        // The lowest page of the gap above the target.
        const uintptr_t aboveStart = std::max(start, targetPage + kPageSize);
        if (aboveStart + kPageSize <= end && (pages.above == 0 || aboveStart < pages.above))
            pages.above = aboveStart;
    };
    forEachMapping([&](const Mapping &m) {
        if (m.start > gapStart)
            considerGap(gapStart, m.start);
        gapStart = std::max(gapStart, m.end);
        return gapStart <= highest;
    });
    // The space after the last mapping is a gap too; an early stop leaves gapStart above highest
    // and skips this.
    if (gapStart <= highest)
        considerGap(gapStart, highest + kPageSize);
    return pages;
}
