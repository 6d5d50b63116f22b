/*
 * Answers UDP requests on the loopback address from a background thread, with the reply chosen by
 * the test's callback. The constructor readies the socket and the wake pipe before starting the
 * thread, which records each request and then answers it. The mutex guards the request list shared
 * with the test's thread. Two helpers read and write 64-bit timestamps in network byte order.
 */
#include "support/ntp_fake.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

NtpFakeServer::NtpFakeServer(std::function<std::string(const std::string &request)> reply) : m_reply(std::move(reply))
{
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one and getsockname reads it back.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread(&NtpFakeServer::Serve, this);
}

NtpFakeServer::~NtpFakeServer()
{
    const char wake = 1;
    // The byte ends the poll in Serve; joining before the descriptors are closed keeps them valid
    // while the thread uses them.
    if (write(m_wake[1], &wake, 1) == 1)
        m_thread.join();
    else
        m_thread.detach();
    close(m_socket);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::vector<std::string> NtpFakeServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void NtpFakeServer::Serve()
{
    for (;;) {
        // Waits without a timeout. The wake pipe is checked first, so a request arriving together
        // with it stays unread.
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        char buffer[512];
        sockaddr_in from = {};
        socklen_t fromLength = sizeof(from);
        const ssize_t n = recvfrom(m_socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0)
            continue;
        const std::string request(buffer, static_cast<size_t>(n));
        {
            // Held for the push alone, so the callback may call Requests() itself. Recording comes
            // before the answer, so a client that has its reply will find its request listed.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        const std::string answer = m_reply(request);
        // An empty answer sends nothing, which lets a test play a silent server.
        if (!answer.empty())
            sendto(m_socket, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr *>(&from), fromLength);
    }
}

// Needs eight bytes from offset on. The first is the most significant: six zeros, 01, 02 read as
// 258. The unsigned cast stops a byte such as 0xFF from spreading its sign over the higher bits.
unsigned long long NtpWireTimestamp(const std::string &packet, size_t offset)
{
    unsigned long long value = 0;
    for (size_t i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<unsigned char>(packet[offset + i]);
    return value;
}

// The inverse: shifts run from 56 for the first byte to 0 for the eighth, and the packet must
// already be long enough.
void NtpSetWireTimestamp(std::string &packet, size_t offset, unsigned long long value)
{
    for (size_t i = 0; i < 8; ++i)
        packet[offset + i] = static_cast<char>(value >> (56 - 8 * i));
}
