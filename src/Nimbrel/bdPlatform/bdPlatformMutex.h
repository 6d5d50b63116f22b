#pragma once
// The platform's lock: re-entrant for the thread that holds it, like the system mutex the
// library was written for.
#include <mutex>

using bdPlatformMutexHandle = std::recursive_mutex *;

class bdPlatformMutex {
public:
    static bdPlatformMutexHandle create();
    // Waits without time-out.
    static void lock(bdPlatformMutexHandle handle);
    static void unlock(bdPlatformMutexHandle handle);
    static void destroy(bdPlatformMutexHandle &handle);
};
