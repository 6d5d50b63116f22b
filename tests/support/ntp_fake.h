#pragma once
// A time server on the loopback address for the NTP query: each request datagram goes to the
// reply function, whose result (when not empty) is sent back as the answer.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class NtpFakeServer {
public:
    explicit NtpFakeServer(std::function<std::string(const std::string &request)> reply);
    ~NtpFakeServer();
    NtpFakeServer(const NtpFakeServer &) = delete;
    NtpFakeServer &operator=(const NtpFakeServer &) = delete;

    int Port() const { return m_port; }
    std::vector<std::string> Requests();

private:
    void Serve();

    std::function<std::string(const std::string &)> m_reply;
    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// The 64-bit timestamp at a byte offset of a wire packet, and the packet with one replaced.
unsigned long long NtpWireTimestamp(const std::string &packet, size_t offset);
void NtpSetWireTimestamp(std::string &packet, size_t offset, unsigned long long value);
