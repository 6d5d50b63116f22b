#include "Nimbrel/bdCore/bdCore.h"

#include <atomic>

#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static std::atomic<bool> s_initialized;

void bdCore::init(bool installDefaultAllocator)
{
    if (s_initialized.exchange(true)) {
        bdLogWarn("core", "init() has been called twice without an intermediate quit()");
        return;
    }
    if (installDefaultAllocator)
        bdMallocMemory::installHooks();
}
