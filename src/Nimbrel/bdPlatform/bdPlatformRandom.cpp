/*
 * Draws random bytes from the kernel's source through one object made on demand. A static object
 * runs startUp while the process initialises, which probes the source and records the outcome in
 * an atomic flag; getRandomBytes refuses to draw unless that flag is set, and the exit hook clears
 * it. The object's pointer is guarded by a mutex, and its deletion is left to the singleton
 * registry through destroyInstance.
 */
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/random.h>

#include "Nimbrel/bdCore/bdSingletonRegistry.h"

// The provider slot: the kernel's random source needs no handle, so the slot records whether
// it answered when the process started.
static std::atomic<bool> s_providerAcquired;
static std::mutex s_instanceLock;
static bdPlatformRandom *s_instance;

static bool bdPlatformRandom_Draw(uint8_t *buffer, uint32_t length)
{
    // getrandom may deliver less than asked: if 300 bytes are wanted and 256 arrive, the next turn
    // asks for the remaining 44. A length of 0 succeeds without a call.
    while (length > 0) {
        const ssize_t drawn = getrandom(buffer, length, 0);
        if (drawn < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        buffer += drawn;
        length -= static_cast<uint32_t>(drawn);
    }
    return true;
}

void bdPlatformRandom::startUp()
{
    static std::once_flag s_exitRegistered;
    // Repeated startUp calls probe again but register the exit hook once.
    std::call_once(s_exitRegistered, [] { std::atexit(shutDown); });
    uint8_t probe;
    s_providerAcquired.store(bdPlatformRandom_Draw(&probe, 1));
}

void bdPlatformRandom::shutDown()
{
    s_providerAcquired.store(false);
}

namespace {
// Acquires the provider while the process starts.
struct bdPlatformRandomStartUp {
    bdPlatformRandomStartUp() { bdPlatformRandom::startUp(); }
} s_platformRandomStartUp;
} // namespace

bdPlatformRandom *bdPlatformRandom::getInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceLock);
    if (s_instance)
        return s_instance;
    bdPlatformRandom *instance = new bdPlatformRandom();
    if (!instance)
        return nullptr;
    bdSingletonRegistryImpl *registry = bdSingletonRegistryImpl::getInstance();
    // add runs with s_instanceLock held and destroyInstance takes that same non-recursive mutex,
    // so add must not call it back on this thread.
    if (!registry || !registry->add(destroyInstance)) {
        delete instance;
        return nullptr;
    }
    s_instance = instance;
    return s_instance;
}

void bdPlatformRandom::destroyInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceLock);
    delete s_instance;
    s_instance = nullptr;
}

bool bdPlatformRandom::getRandomBytes(void *buffer, uint32_t length)
{
    if (!s_providerAcquired.load())
        return false;
    return bdPlatformRandom_Draw(static_cast<uint8_t *>(buffer), length);
}
