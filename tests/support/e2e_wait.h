#pragma once
// The deadlines of the end-to-end tests' waits (tests that start the built server or run the
// server thread) and the deadline they are measured with. A wait ends as soon as what it waits
// for has come, so a deadline only bounds a failing test: each is minutes long, for a machine at
// full load (several builds and test runs side by side, where a step that takes a fraction of a
// second alone can take half a minute). ctest gives the end-to-end tests ten minutes each
// (cmake/test_locks.cmake).
#include <chrono>

// A server process from its start up to its game or common start.
inline constexpr int E2E_STARTUP_TIMEOUT_MS = 180000;
// What a typed command, a frame or a signal brings about: a print, a listing, a quit.
inline constexpr int E2E_STEP_TIMEOUT_MS = 120000;
// A reply datagram or message from the server.
inline constexpr int E2E_REPLY_TIMEOUT_MS = 60000;

// A point on the steady clock that a wait must not pass.
class E2eDeadline {
public:
    explicit E2eDeadline(int timeoutMs) : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }
    // Milliseconds left, 0 once the deadline has passed.
    int Left() const
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    bool Passed() const { return Left() == 0; }

private:
    std::chrono::steady_clock::time_point m_end;
};
