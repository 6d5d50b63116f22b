#include "Nimbrel/bdPlatform/bdPlatformMutex.h"

// Platform handles come from the system heap: the allocator lock exists before the library's
// allocation hooks are installed.
bdPlatformMutexHandle bdPlatformMutex::create()
{
    return new std::recursive_mutex();
}

void bdPlatformMutex::lock(bdPlatformMutexHandle handle)
{
    handle->lock();
}

void bdPlatformMutex::unlock(bdPlatformMutexHandle handle)
{
    handle->unlock();
}

void bdPlatformMutex::destroy(bdPlatformMutexHandle &handle)
{
    delete handle;
    handle = nullptr;
}
