#pragma once
// Resolves one host name to at most four IPv4 addresses on a worker thread, so its owner never
// blocks: the owner polls the status each frame. The time-out only stops the owner waiting;
// the system lookup cannot be interrupted, so quit waits for the thread.
#include <atomic>
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdCore/bdThread.h"

struct bdGetHostByNameConfig {
    float m_timeout = 10.0f;

    // Warns about a time-out outside the recommended range; never changes it.
    void sanityCheckConfig() const;
};

class bdGetHostByName : public bdRunnable, public bdAllocatable {
public:
    enum bdGetHostByNameStatus : int32_t {
        BD_LOOKUP_UNINITIALIZED = 0,
        BD_LOOKUP_PENDING = 1,
        BD_LOOKUP_SUCCEEDED = 2,
        BD_LOOKUP_FAILED = 3,
        BD_LOOKUP_CANCELLED = 4,
        BD_LOOKUP_TIMED_OUT = 5,
        BD_LOOKUP_ERROR = 6,
    };
    static constexpr uint32_t MAX_ADDRESSES = 4;

    // stackSize 0: the platform's default.
    explicit bdGetHostByName(uint32_t stackSize);
    ~bdGetHostByName() override;
    bdGetHostByName(const bdGetHostByName &) = delete;
    bdGetHostByName &operator=(const bdGetHostByName &) = delete;

    bool start(const char *hostName, const bdGetHostByNameConfig &config);
    // The time-out check.
    void pump();
    int32_t getStatus() const;
    // Valid once the status is 2.
    uint32_t getNumAddresses() const { return m_numAddresses; }
    bdInAddr getAddressAt(uint32_t index) const;
    void cancelLookup();
    // Cancels a pending lookup, waits for the thread and returns to status 0.
    void quit();

    uint32_t run(void *argument) override;

private:
    bdStopwatch m_timer;
    std::atomic<int32_t> m_status{BD_LOOKUP_UNINITIALIZED};
    bdThread *m_thread = nullptr;
    bdGetHostByNameConfig m_config;
    bdInAddr m_addresses[MAX_ADDRESSES];
    uint32_t m_numAddresses = 0;
    uint32_t m_stackSize;
};
