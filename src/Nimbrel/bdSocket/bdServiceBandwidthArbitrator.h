#pragma once
// Meters a service's traffic: an allowance of bytes that refills periodically and may go
// negative. An idle arbitrator does not accumulate.
#include <cstdint>

class bdServiceBandwidthArbitrator {
public:
    void reset()
    {
        m_allowance = 0;
        m_sentSinceRefill = false;
    }
    // Grows by amount while below twice the amount, unless it is positive and nothing was sent.
    void refill(int32_t amount)
    {
        if (m_allowance < 2 * amount && (m_allowance <= 0 || m_sentSinceRefill))
            m_allowance += amount;
        m_sentSinceRefill = false;
    }
    bool canSend() const { return m_allowance > 0; }
    void send(int32_t bytes)
    {
        m_allowance -= bytes;
        m_sentSinceRefill = true;
    }
    int32_t getAllowance() const { return m_allowance; }

private:
    int32_t m_allowance = 0;
    bool m_sentSinceRefill = false;
};
