#pragma once
// The record of calls a client-game stand-in keeps, so a test can see what was asked of a
// service not built yet: the last 64 calls as "Name arg arg", oldest first.
#include <cstddef>
#include <string>
#include <vector>

class CgServiceCallLog
{
public:
    __attribute__((format(printf, 2, 3))) void Note(const char *format, ...);
    const std::vector<std::string> &Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }

private:
    static constexpr size_t kKeptCalls = 64;
    std::vector<std::string> m_calls;
};
