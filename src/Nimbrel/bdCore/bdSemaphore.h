#pragma once
// A counting semaphore of the library.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class bdSemaphore {
public:
    bdSemaphore(uint32_t initialCount, uint32_t maximumCount) : m_count(initialCount), m_maximum(maximumCount) {}
    bdSemaphore(const bdSemaphore &) = delete;
    bdSemaphore &operator=(const bdSemaphore &) = delete;

    // Adds 1, up to the maximum.
    void release();
    // Waits without time-out; true when the semaphore was obtained.
    bool wait();
    // Releases one waiter; the semaphore is not used afterwards.
    void destroy();

private:
    std::mutex m_lock;
    std::condition_variable m_released;
    uint32_t m_count;
    uint32_t m_maximum;
};
