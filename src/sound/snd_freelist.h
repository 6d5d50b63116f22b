#pragma once
// Lock-free free lists of fixed records: the head carries a tag that every change advances, so a
// pop never takes a record on the strength of a head that was popped and pushed back meanwhile.
// The record type links through its own `next` member.
#include <atomic>
#include <cstdint>

template <class T> struct alignas(8) SndTaggedHead {
    T *record;
    uint32_t tag;
};

template <class T> struct SndFreeList {
    std::atomic<SndTaggedHead<T>> head;
};

// Pushes the chain first..last (linked through `next`).
template <class T> void SND_FreeListPush(SndFreeList<T> *list, T *first, T *last)
{
    SndTaggedHead<T> head = list->head.load(std::memory_order_acquire);
    for (;;) {
        std::atomic_ref<T *>(last->next).store(head.record, std::memory_order_relaxed);
        const SndTaggedHead<T> next{first, head.tag + 1};
        if (list->head.compare_exchange_weak(head, next, std::memory_order_release, std::memory_order_acquire))
            return;
    }
}

// Null when the list is empty.
template <class T> T *SND_FreeListPop(SndFreeList<T> *list)
{
    SndTaggedHead<T> head = list->head.load(std::memory_order_acquire);
    while (head.record) {
        // The record may be taken meanwhile; its link is then stale, and the tag refuses it.
        T *next = std::atomic_ref<T *>(head.record->next).load(std::memory_order_relaxed);
        const SndTaggedHead<T> popped{next, head.tag + 1};
        if (list->head.compare_exchange_weak(head, popped, std::memory_order_acq_rel, std::memory_order_acquire))
            return head.record;
    }
    return nullptr;
}

// Links every record of the pool, in order, as the whole list.
template <class T> void SND_LinkPool(SndFreeList<T> *list, T *records, int count)
{
    for (int i = 0; i < count; ++i)
        records[i].next = i + 1 < count ? &records[i + 1] : nullptr;
    list->head.store(SndTaggedHead<T>{records, 0});
}
