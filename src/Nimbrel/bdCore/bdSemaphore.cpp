#include "Nimbrel/bdCore/bdSemaphore.h"

// Waiters are told while the lock is held, so the thread checker sees the hand-over.
void bdSemaphore::release()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_count >= m_maximum)
        return;
    ++m_count;
    m_released.notify_one();
}

bool bdSemaphore::wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_released.wait(lock, [this] { return m_count > 0; });
    --m_count;
    return true;
}

void bdSemaphore::destroy()
{
    release();
}
