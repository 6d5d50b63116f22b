/*
 * Starts pthreads that wait at a gate until their handle is resumed or closed. create passes a
 * heap record to the new thread and keeps the gate in the handle as well; shared ownership lets
 * either side finish first. After resume, a thread can be joined once, and close must come last
 * because it frees the handle.
 */
#include "Nimbrel/bdPlatform/bdPlatformThread.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace {
// Holds a created thread until it is resumed or abandoned; shared by the handle and the thread.
// The state changes and their notifications happen under the lock.
struct bdThreadGate {
    enum State { SUSPENDED, RESUMED, ABANDONED };
    std::mutex lock;
    std::condition_variable changed;
    State state = SUSPENDED;
};

struct bdThreadStart {
    bdPlatformThread::EntryRoutine entry;
    void *entryBlock;
    std::shared_ptr<bdThreadGate> gate;
    char name[16];
};
} // namespace

// resumed and joined are plain fields outside the gate's lock, so calls on one handle must not
// overlap.
struct bdPlatformThreadData {
    pthread_t thread;
    std::shared_ptr<bdThreadGate> gate;
    bool resumed;
    bool joined;
};

static void *bdPlatformThread_Run(void *argument)
{
    // Takes ownership at once, so the record is freed on the abandoned path too.
    std::unique_ptr<bdThreadStart> start(static_cast<bdThreadStart *>(argument));
    {
        std::unique_lock<std::mutex> lock(start->gate->lock);
        // The condition looks at the state itself, so a resume that comes before this wait is not
        // missed and a spurious wake-up does not start the thread.
        start->gate->changed.wait(lock, [&] { return start->gate->state != bdThreadGate::SUSPENDED; });
        if (start->gate->state == bdThreadGate::ABANDONED)
            return nullptr;
    }
    if (start->name[0])
        pthread_setname_np(pthread_self(), start->name);
    // Copied out because the record is freed before the entry routine runs, which may last as long
    // as the process.
    const bdPlatformThread::EntryRoutine entry = start->entry;
    void *entryBlock = start->entryBlock;
    start.reset();
    return reinterpret_cast<void *>(static_cast<uintptr_t>(entry(entryBlock)));
}

bool bdPlatformThread::create(EntryRoutine entry, void *entryBlock, bdPlatformThreadHandle &handle, int32_t priority,
                              uint32_t stackSize, const char *name)
{
    handle = nullptr;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool configured = stackSize == 0 || pthread_attr_setstacksize(&attributes, stackSize) == 0;
    auto gate = std::make_shared<bdThreadGate>();
    // The empty braces zero the name. As strncpy copies at most 15 of its 16 bytes, the last stays
    // 0: a name of 20 characters keeps its first 15.
    auto *start = new bdThreadStart{entry, entryBlock, gate, {}};
    if (name)
        std::strncpy(start->name, name, sizeof(start->name) - 1);
    pthread_t thread;
    if (!configured || pthread_create(&thread, &attributes, bdPlatformThread_Run, start) != 0) {
        // No thread took the record over, so it still belongs to this function.
        delete start;
        pthread_attr_destroy(&attributes);
        return false;
    }
    pthread_attr_destroy(&attributes);
    handle = new bdPlatformThreadData{thread, gate, false, false};
    return true;
}

bool bdPlatformThread::resume(bdPlatformThreadHandle handle)
{
    if (!handle || handle->resumed)
        return false;
    {
        std::lock_guard<std::mutex> lock(handle->gate->lock);
        handle->gate->state = bdThreadGate::RESUMED;
        handle->gate->changed.notify_all();
    }
    handle->resumed = true;
    return true;
}

bool bdPlatformThread::join(bdPlatformThreadHandle handle)
{
    // Joining a thread that was not resumed would wait forever at the gate, and joining twice is
    // undefined, so both are refused.
    if (!handle || !handle->resumed || handle->joined)
        return false;
    handle->joined = pthread_join(handle->thread, nullptr) == 0;
    return handle->joined;
}

void bdPlatformThread::close(bdPlatformThreadHandle &handle)
{
    if (!handle)
        return;
    if (!handle->resumed) {
        {
            std::lock_guard<std::mutex> lock(handle->gate->lock);
            handle->gate->state = bdThreadGate::ABANDONED;
            handle->gate->changed.notify_all();
        }
        // The abandoned thread leaves the gate without calling its entry routine, so this wait is
        // short.
        pthread_join(handle->thread, nullptr);
    } else if (!handle->joined) {
        // Detaching lets the system reclaim the thread's resources when it ends, as no one can
        // join it any more.
        pthread_detach(handle->thread);
    }
    delete handle;
    handle = nullptr;
}
