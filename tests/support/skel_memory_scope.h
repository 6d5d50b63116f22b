#pragma once
// Gives the client's skeleton memory a local-client record for the length of a test when no
// local-client memory is allocated, and starts a fresh skeleton frame.
#include <memory>

struct ClientActive;

class SkelMemoryScope {
public:
    SkelMemoryScope();
    ~SkelMemoryScope();
    SkelMemoryScope(const SkelMemoryScope &) = delete;
    SkelMemoryScope &operator=(const SkelMemoryScope &) = delete;

private:
    std::unique_ptr<ClientActive> m_own;
    ClientActive *m_savedClients = nullptr;
    int m_savedMaxLocalClients = 0;
};
