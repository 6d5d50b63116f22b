#pragma once
// The registry of the library's process-wide objects: each registers how it is destroyed, and
// at process exit the registry destroys them, the last registered first, and then itself.
#include "Nimbrel/bdCore/bdLinkedList.h"
#include "Nimbrel/bdCore/bdMemory.h"

class bdSingletonRegistryImpl : public bdAllocatable {
public:
    using DestroyFunc = void (*)();

    // Created on first use; null when it cannot be created or is shutting down.
    static bdSingletonRegistryImpl *getInstance();
    // False once the registry is shutting down.
    bool add(DestroyFunc destroy);
    bool isCleaningUp() const { return m_cleaningUp; }

private:
    bdSingletonRegistryImpl() = default;
    static void cleanUpAtExit();
    void cleanUp();

    bdLinkedList<DestroyFunc> m_destroyFuncs;
    bool m_cleaningUp = false;
};
