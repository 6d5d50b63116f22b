#pragma once
// A TCP client on the loopback address for tests that play a developer tool. Every wait is on
// the socket's own readiness, bounded so that a fault fails the test instead of hanging it.
#include <cstddef>
#include <cstdint>
#include <string>

class LoopbackTcpClient {
public:
    // Connects to 127.0.0.1 (or the given loopback address) at the port.
    explicit LoopbackTcpClient(int port, const char *address = "127.0.0.1");
    ~LoopbackTcpClient();
    LoopbackTcpClient(const LoopbackTcpClient &) = delete;
    LoopbackTcpClient &operator=(const LoopbackTcpClient &) = delete;

    bool Connected() const { return m_socket >= 0; }
    bool Send(const std::string &bytes);
    // Ends the sending half: the peer reads the end of the stream, and may still answer.
    void ShutdownSend();
    // Exactly `length` bytes; false when the connection ends or nothing comes within waitMs.
    bool Receive(void *buffer, size_t length, int waitMs = 5000);
    std::string Receive(size_t length, int waitMs = 5000);
    bool Readable(int waitMs);
    // True when the peer has closed the connection (within waitMs).
    bool PeerClosed(int waitMs = 5000);

private:
    int m_socket = -1;
};

// Big-endian words for request headers.
std::string BigEndian32(uint32_t value);
uint32_t ReadBigEndian32(const std::string &bytes, size_t offset);
uint32_t ReadLittleEndian32(const std::string &bytes, size_t offset);
