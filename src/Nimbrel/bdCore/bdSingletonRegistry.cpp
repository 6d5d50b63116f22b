/*
 * Keeps one lazily created registry whose list of destroy functions is run by an atexit handler.
 * One lock guards the registry pointer and the shutdown flag, but not the list itself.
 */
#include "Nimbrel/bdCore/bdSingletonRegistry.h"

#include <cstdlib>
#include <mutex>

static std::mutex s_registryLock;
static bdSingletonRegistryImpl *s_registry;
static bool s_registryShutDown;

bdSingletonRegistryImpl *bdSingletonRegistryImpl::getInstance()
{
    std::lock_guard<std::mutex> lock(s_registryLock);
    // The flag stops a destroy function, or later exit code, from creating a second registry.
    // After a failed creation the next call tries again.
    if (!s_registry && !s_registryShutDown) {
        s_registry = new bdSingletonRegistryImpl();
        if (s_registry)
            std::atexit(cleanUpAtExit);
    }
    return s_registry;
}

bool bdSingletonRegistryImpl::add(DestroyFunc destroy)
{
    if (m_cleaningUp)
        return false;
    // Newest first, so the exit walk destroys in reverse order of creation.
    return m_destroyFuncs.insertAfter(nullptr, destroy);
}

void bdSingletonRegistryImpl::cleanUp()
{
    m_cleaningUp = true;
    while (const auto *node = m_destroyFuncs.getHead()) {
        // Copied first because removeHead frees the node.
        const DestroyFunc destroy = node->value;
        m_destroyFuncs.removeHead();
        destroy();
    }
}

void bdSingletonRegistryImpl::cleanUpAtExit()
{
    bdSingletonRegistryImpl *registry;
    {
        std::lock_guard<std::mutex> lock(s_registryLock);
        registry = s_registry;
        s_registryShutDown = true;
    }
    if (!registry)
        return;
    // Runs without the lock, which is not recursive, so destroy functions may call getInstance;
    // until the last one returns they still get this registry, whose add refuses them.
    registry->cleanUp();
    std::lock_guard<std::mutex> lock(s_registryLock);
    s_registry = nullptr;
    delete registry;
}
