#include "Nimbrel/bdCore/bdThread.h"

#include <cstring>

bdThread::bdThread(bdRunnable *runnable, int32_t priority, uint32_t stackSize)
    : m_runnable(runnable), m_stackSize(stackSize), m_priority(priority)
{
}

bdThread::~bdThread()
{
    cleanup();
}

void bdThread::setName(const char *name)
{
    std::strncpy(m_name, name ? name : "", sizeof(m_name) - 1);
}

uint32_t bdThread::threadEntry(void *block)
{
    const EntryBlock *entry = static_cast<const EntryBlock *>(block);
    const uint32_t result = entry->runnable->run(entry->argument);
    // The owner may free this thread object as soon as the flag clears.
    entry->thread->m_running.store(false);
    return result;
}

// Waits for the last run's thread, closes it and frees its argument copy.
void bdThread::releaseThread()
{
    if (m_handle) {
        bdPlatformThread::join(m_handle);
        bdPlatformThread::close(m_handle);
    }
    bdMemory::deallocate(m_argument);
    m_argument = nullptr;
}

bool bdThread::start(const void *argument, uint32_t length)
{
    // Refused before anything is touched: the running work still uses its argument copy.
    if (!m_runnable || m_running.load())
        return false;
    releaseThread();
    if (length > 0) {
        m_argument = bdMemory::allocate(length);
        if (!m_argument)
            return false;
        std::memcpy(m_argument, argument, length);
    }
    m_running.store(true);
    m_runnable->m_stopRequested.store(false);
    m_entryBlock = {m_argument, m_runnable, this};
    if (!bdPlatformThread::create(threadEntry, &m_entryBlock, m_handle, m_priority, m_stackSize, m_name) ||
        !bdPlatformThread::resume(m_handle)) {
        bdPlatformThread::close(m_handle);
        bdMemory::deallocate(m_argument);
        m_argument = nullptr;
        m_running.store(false);
        return false;
    }
    return true;
}

void bdThread::join()
{
    if (m_handle)
        bdPlatformThread::join(m_handle);
    bdMemory::deallocate(m_argument);
    m_argument = nullptr;
}

void bdThread::cleanup()
{
    // A thread still at work holds the argument copy and this object: wait for it first.
    releaseThread();
    m_runnable = nullptr;
}
