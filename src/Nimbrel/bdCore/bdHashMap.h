#pragma once
// The library's chained hash map. Bucket counts are powers of two, so a bucket is the hash
// masked; the map doubles when an insertion would pass loadFactor x buckets. An existing
// value is never replaced.
#include <cstdint>
#include <cstring>
#include <new>

#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

// Hashes a key's bytes as they lie in memory: h = h * 31 + byte. A reference hashes by the
// pointer it holds.
class bdHashingClass {
public:
    template <class Key> static uint32_t getHash(const Key &key)
    {
        uint8_t bytes[sizeof(Key)];
        std::memcpy(bytes, &key, sizeof(Key));
        uint32_t hash = 0;
        for (uint8_t byte : bytes)
            hash = hash * 31 + byte;
        return hash;
    }
};

template <class Key, class Value, class Hashing = bdHashingClass> class bdHashMap {
    struct Node {
        Value value;
        Key key;
        Node *next;
    };

public:
    static constexpr float DEFAULT_LOAD_FACTOR = 0.75f;
    using Iterator = Node *;

    explicit bdHashMap(uint32_t capacity = 4, float loadFactor = DEFAULT_LOAD_FACTOR)
    {
        createMap(capacity, loadFactor);
    }
    bdHashMap(const bdHashMap &) = delete;
    bdHashMap &operator=(const bdHashMap &) = delete;
    ~bdHashMap() { destroy(); }

    void createMap(uint32_t capacity, float loadFactor)
    {
        destroy();
        if (!(loadFactor > 0.0f && loadFactor <= 1.0f)) {
            bdLogWarn("hashmap", "Illegal loadFactor. Using default value.");
            loadFactor = DEFAULT_LOAD_FACTOR;
        }
        m_loadFactor = loadFactor;
        m_buckets = allocateBuckets(bucketCountFor(capacity));
        m_capacity = m_buckets ? bucketCountFor(capacity) : 0;
        m_threshold = static_cast<uint32_t>(m_loadFactor * static_cast<float>(m_capacity));
    }

    bool put(const Key &key, const Value &value)
    {
        if (findNode(key) || !m_buckets)
            return false;
        if (m_size + 1 > m_threshold)
            resize(m_capacity * 2);
        void *memory = bdMemory::allocate(sizeof(Node));
        if (!memory)
            return false;
        Node *node = new (memory) Node{value, key, nullptr};
        link(node, m_buckets, m_capacity);
        ++m_size;
        return true;
    }

    bool get(const Key &key, Value &value) const
    {
        if (m_size == 0)
            return false;
        const Node *node = findNode(key);
        if (!node)
            return false;
        value = node->value;
        return true;
    }

    bool remove(const Key &key)
    {
        Node **slot = findSlot(key);
        if (!slot)
            return false;
        unlinkAndFree(slot);
        return true;
    }

    bool remove(const Key &key, Value &value)
    {
        Node **slot = findSlot(key);
        if (!slot)
            return false;
        value = (*slot)->value;
        unlinkAndFree(slot);
        return true;
    }

    // Grows to the smallest power of two >= capacity; never shrinks.
    void resize(uint32_t capacity)
    {
        const uint32_t count = bucketCountFor(capacity);
        if (count <= m_capacity)
            return;
        Node **buckets = allocateBuckets(count);
        if (!buckets)
            return;
        // Walking each old chain from its first node and linking at the front reverses it.
        for (uint32_t i = 0; i < m_capacity; ++i) {
            Node *node = m_buckets[i];
            while (node) {
                Node *next = node->next;
                link(node, buckets, count);
                node = next;
            }
        }
        bdMemory::deallocate(m_buckets);
        m_buckets = buckets;
        m_capacity = count;
        m_threshold = static_cast<uint32_t>(m_loadFactor * static_cast<float>(m_capacity));
    }

    void clear()
    {
        for (uint32_t i = 0; i < m_capacity; ++i) {
            while (m_buckets[i])
                unlinkAndFree(&m_buckets[i]);
        }
    }

    uint32_t getSize() const { return m_size; }
    uint32_t getCapacity() const { return m_capacity; }
    uint32_t getThreshold() const { return m_threshold; }

    // Iteration runs through the buckets in ascending order, each chain from its first node;
    // a null iterator is the end.
    Iterator getIterator() const { return firstNodeFrom(0); }
    void next(Iterator &iterator) const
    {
        if (!iterator)
            return;
        iterator = iterator->next ? iterator->next : firstNodeFrom(bucketOf(iterator->key, m_capacity) + 1);
    }
    const Key &getKey(Iterator iterator) const { return iterator->key; }
    Value &getValue(Iterator iterator) const { return iterator->value; }
    // Advances the iterator, then removes the entry it was on.
    void erase(Iterator &iterator)
    {
        Node *current = iterator;
        next(iterator);
        if (current)
            remove(current->key);
    }

private:
    static constexpr uint32_t MAX_BUCKETS = 0x80000000u;

    static uint32_t bucketCountFor(uint32_t capacity)
    {
        uint32_t count = 1;
        while (count < capacity && count < MAX_BUCKETS)
            count <<= 1;
        return count;
    }

    static Node **allocateBuckets(uint32_t count)
    {
        if (count > UINT32_MAX / sizeof(Node *))
            return nullptr;
        Node **buckets = static_cast<Node **>(bdMemory::allocate(count * static_cast<uint32_t>(sizeof(Node *))));
        if (buckets)
            std::memset(buckets, 0, count * sizeof(Node *));
        return buckets;
    }

    static uint32_t bucketOf(const Key &key, uint32_t capacity) { return Hashing::getHash(key) & (capacity - 1); }

    static void link(Node *node, Node **buckets, uint32_t capacity)
    {
        Node *&bucket = buckets[bucketOf(node->key, capacity)];
        node->next = bucket;
        bucket = node;
    }

    Node *firstNodeFrom(uint32_t bucket) const
    {
        for (uint32_t i = bucket; i < m_capacity; ++i) {
            if (m_buckets[i])
                return m_buckets[i];
        }
        return nullptr;
    }

    Node **findSlot(const Key &key) const
    {
        if (m_capacity == 0)
            return nullptr;
        for (Node **slot = &m_buckets[bucketOf(key, m_capacity)]; *slot; slot = &(*slot)->next) {
            if ((*slot)->key == key)
                return slot;
        }
        return nullptr;
    }

    Node *findNode(const Key &key) const
    {
        Node **slot = findSlot(key);
        return slot ? *slot : nullptr;
    }

    void unlinkAndFree(Node **slot)
    {
        Node *node = *slot;
        *slot = node->next;
        node->~Node();
        bdMemory::deallocate(node);
        --m_size;
    }

    void destroy()
    {
        if (m_buckets) {
            clear();
            bdMemory::deallocate(m_buckets);
        }
        m_buckets = nullptr;
        m_capacity = 0;
        m_threshold = 0;
        m_size = 0;
    }

    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    float m_loadFactor = DEFAULT_LOAD_FACTOR;
    uint32_t m_threshold = 0;
    Node **m_buckets = nullptr;
};
