#pragma once
// The system's cryptographic random source. The provider is acquired at process start and
// released at exit; bytes are drawn through the process-wide object of getInstance.
#include <cstdint>

#include "Nimbrel/bdCore/bdMemory.h"

class bdPlatformRandom : public bdAllocatable {
public:
    // Acquires the provider; when that fails every later draw fails.
    static void startUp();
    // Releases the provider (registered for process exit by startUp).
    static void shutDown();
    // Created on first use and registered with the singleton registry; null when it cannot be
    // created or the registry is shutting down.
    static bdPlatformRandom *getInstance();

    bool getRandomBytes(void *buffer, uint32_t length);

private:
    bdPlatformRandom() = default;
    static void destroyInstance();
};
