#pragma once
// The library's growable array. Storage comes from the allocation hooks; elements are
// copy-constructed into place and destroyed explicitly. Indexing is unchecked: callers check
// the size.
#include <cstdint>
#include <new>

#include "Nimbrel/bdCore/bdMemory.h"

template <class T> class bdArray {
public:
    bdArray() = default;
    bdArray(const bdArray &other) { copyFrom(other); }
    bdArray &operator=(const bdArray &other)
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    ~bdArray() { clear(); }

    void clear()
    {
        destroyItems();
        bdMemory::deallocate(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_size = 0;
    }

    // Grows by max(capacity, n), so pushBack from empty gives capacities 1, 2, 4, 8 ...
    void increaseCapacity(uint32_t n)
    {
        const uint32_t growth = m_capacity > n ? m_capacity : n;
        if (growth > MAX_ITEMS - m_capacity)
            return;
        const uint32_t capacity = m_capacity + growth;
        T *items = static_cast<T *>(bdMemory::allocate(capacity * static_cast<uint32_t>(sizeof(T))));
        if (!items)
            return;
        for (uint32_t i = 0; i < m_size; ++i)
            new (&items[i]) T(m_items[i]);
        destroyItems();
        bdMemory::deallocate(m_items);
        m_items = items;
        m_capacity = capacity;
    }

    void pushBack(const T &value)
    {
        if (m_size == m_capacity) {
            // The value may live in this array: keep a copy across the move.
            const T kept(value);
            increaseCapacity(1);
            if (m_size < m_capacity)
                new (&m_items[m_size++]) T(kept);
            return;
        }
        new (&m_items[m_size++]) T(value);
    }

    // Removes one element and closes the gap, keeping the order of the others.
    void removeAt(uint32_t index)
    {
        for (uint32_t i = index; i + 1 < m_size; ++i)
            m_items[i] = m_items[i + 1];
        m_items[--m_size].~T();
    }
    // Removes one element by moving the last one into its place.
    void removeAtUnordered(uint32_t index)
    {
        const uint32_t last = m_size - 1;
        if (index != last)
            m_items[index] = m_items[last];
        m_items[last].~T();
        m_size = last;
    }

    T &operator[](uint32_t index) { return m_items[index]; }
    const T &operator[](uint32_t index) const { return m_items[index]; }
    uint32_t getSize() const { return m_size; }
    uint32_t getCapacity() const { return m_capacity; }
    bool isEmpty() const { return m_size == 0; }

private:
    static constexpr uint32_t MAX_ITEMS = UINT32_MAX / sizeof(T);

    void copyFrom(const bdArray &other)
    {
        if (other.m_capacity == 0)
            return;
        m_items = static_cast<T *>(bdMemory::allocate(other.m_capacity * static_cast<uint32_t>(sizeof(T))));
        if (!m_items)
            return;
        m_capacity = other.m_capacity;
        for (uint32_t i = 0; i < other.m_size; ++i)
            new (&m_items[i]) T(other.m_items[i]);
        m_size = other.m_size;
    }

    void destroyItems()
    {
        for (uint32_t i = 0; i < m_size; ++i)
            m_items[i].~T();
    }

    T *m_items = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
};
