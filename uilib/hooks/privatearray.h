#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

// A growable array of plain records in pages of its own, outside the general allocator. The hook
// engine keeps its bookkeeping here because it works while every other thread is stopped at an
// arbitrary instruction: one of them may hold the allocator's lock, and malloc would then never
// return. Starts empty without any constructor running, so globals of it need no start-up order.
template<typename T> class PrivateArray
{
    static_assert(std::is_trivially_copyable<T>::value, "records are moved with memcpy");

public:
    T *data() const { return m_data; }
    size_t size() const { return m_size; }
    T &operator[](size_t index) const { return m_data[index]; }

    // Makes room for at least capacity records; the first growth takes initialCapacity, later ones
    // double. False when the pages could not be mapped (the array is then unchanged).
    bool reserve(size_t capacity, size_t initialCapacity)
    {
        if (capacity <= m_capacity)
            return true;
        size_t grown = m_capacity ? m_capacity * 2 : initialCapacity;
        while (grown < capacity)
            grown *= 2;
        void *pages = mmap(nullptr, grown * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return false;
        if (m_data) {
            std::memcpy(pages, m_data, m_size * sizeof(T));
            munmap(m_data, m_capacity * sizeof(T));
        }
        m_data = static_cast<T *>(pages);
        m_capacity = grown;
        return true;
    }

    bool append(const T &value, size_t initialCapacity)
    {
        if (!reserve(m_size + 1, initialCapacity))
            return false;
        m_data[m_size++] = value;
        return true;
    }

    void removeAt(size_t index)
    {
        std::memmove(m_data + index, m_data + index + 1, (m_size - index - 1) * sizeof(T));
        --m_size;
    }

    void clear() { m_size = 0; }

    void release()
    {
        if (m_data)
            munmap(m_data, m_capacity * sizeof(T));
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

private:
    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
