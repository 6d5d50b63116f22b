#pragma once
// The library's lock object over the platform mutex; usable with std::lock_guard.
#include "Nimbrel/bdPlatform/bdPlatformMutex.h"

class bdMutex {
public:
    bdMutex() : m_handle(bdPlatformMutex::create()) {}
    ~bdMutex() { bdPlatformMutex::destroy(m_handle); }
    bdMutex(const bdMutex &) = delete;
    bdMutex &operator=(const bdMutex &) = delete;

    void lock() { bdPlatformMutex::lock(m_handle); }
    void unlock() { bdPlatformMutex::unlock(m_handle); }

private:
    bdPlatformMutexHandle m_handle;
};
