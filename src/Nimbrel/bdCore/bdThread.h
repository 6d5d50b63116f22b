#pragma once
// Worker threads of the library: a runnable (the work) run once per start of its thread. The
// owner asks the work to finish early with stop() and waits for it with join().
#include <atomic>
#include <cstdint>

#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdPlatform/bdPlatformThread.h"

class bdRunnable {
public:
    virtual ~bdRunnable() = default;
    virtual uint32_t run(void *argument) = 0;
    // Sets the flag the running work polls.
    virtual void stop() { m_stopRequested.store(true); }
    bool isStopRequested() const { return m_stopRequested.load(); }

private:
    friend class bdThread;
    std::atomic<bool> m_stopRequested{false};
};

class bdThread : public bdAllocatable {
public:
    // The runnable is not owned; the priority is kept but not applied.
    bdThread(bdRunnable *runnable, int32_t priority, uint32_t stackSize);
    ~bdThread();
    bdThread(const bdThread &) = delete;
    bdThread &operator=(const bdThread &) = delete;

    // Runs the work on a new thread with a copy of the argument (null when length is 0);
    // refused while the work still runs.
    bool start(const void *argument, uint32_t length);
    void setName(const char *name);
    // Waits without time-out for the work to end, then frees the argument copy.
    void join();
    // Frees the argument copy, closes the thread and forgets the runnable.
    void cleanup();
    bool isRunning() const { return m_running.load(); }

private:
    struct EntryBlock {
        void *argument;
        bdRunnable *runnable;
        bdThread *thread;
    };
    static uint32_t threadEntry(void *block);
    void releaseThread();

    bdRunnable *m_runnable;
    void *m_argument = nullptr;
    EntryBlock m_entryBlock = {};
    bdPlatformThreadHandle m_handle = nullptr;
    std::atomic<bool> m_running{false};
    uint32_t m_stackSize;
    int32_t m_priority;
    char m_name[16] = {};
};
