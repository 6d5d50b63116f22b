#pragma once
// The clock of every time-out of the peer transport: performance-counter ticks, 0 when
// stopped.
#include <cstdint>

class bdStopwatch {
public:
    void start();
    void stop() { m_start = 0; }
    bool isStarted() const { return m_start != 0; }
    // 0 while stopped.
    float getElapsedSeconds() const;

private:
    uint64_t m_start = 0;
};
