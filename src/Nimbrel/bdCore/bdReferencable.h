#pragma once
// Intrusive reference counting: objects start at count 0, are owned only through bdReference
// and destroy themselves when the last reference goes. Counts are interlocked, so references
// may be taken and dropped on any thread.
#include <atomic>
#include <cstdint>

#include "Nimbrel/bdCore/bdMemory.h"

class bdReferencable : public bdAllocatable {
public:
    bdReferencable() = default;
    bdReferencable(const bdReferencable &) = delete;
    bdReferencable &operator=(const bdReferencable &) = delete;
    virtual ~bdReferencable() = default;

    void addRef() { m_refCount.fetch_add(1); }
    // The release that reaches 0 destroys the object.
    void releaseRef()
    {
        if (m_refCount.fetch_sub(1) == 1)
            delete this;
    }
    int32_t getRefCount() const { return m_refCount.load(); }

private:
    std::atomic<int32_t> m_refCount{0};
};

template <class T> class bdReference {
public:
    bdReference() = default;
    bdReference(T *object) : m_ptr(object)
    {
        if (m_ptr)
            m_ptr->addRef();
    }
    bdReference(const bdReference &other) : bdReference(other.m_ptr) {}
    template <class U> bdReference(const bdReference<U> &other) : bdReference(other.get()) {}
    ~bdReference() { release(); }

    bdReference &operator=(const bdReference &other)
    {
        // Taken before the release, which clears other too when it is this reference.
        T *object = other.m_ptr;
        if (object)
            object->addRef();
        release();
        m_ptr = object;
        return *this;
    }
    void release()
    {
        T *object = m_ptr;
        m_ptr = nullptr;
        if (object)
            object->releaseRef();
    }

    T *get() const { return m_ptr; }
    T *operator->() const { return m_ptr; }
    T &operator*() const { return *m_ptr; }
    bool isNull() const { return m_ptr == nullptr; }
    bool notNull() const { return m_ptr != nullptr; }
    // References compare and hash by identity.
    bool operator==(const bdReference &other) const { return m_ptr == other.m_ptr; }

private:
    T *m_ptr = nullptr;
};
