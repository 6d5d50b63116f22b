/*
 * Holds one IPv4 stream socket from constructor to destructor, and converts 32-bit words to and
 * from bytes. m_socket is set once connect has succeeded, so a failed connection shows in
 * Connected() rather than as an exception. Receive and PeerClosed wait through Readable before
 * they read, which keeps recv from blocking on a silent peer.
 */
#include "support/loopback_tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackTcpClient::LoopbackTcpClient(int port, const char *address)
{
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = inet_addr(address);
    if (connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) != 0) {
        close(sock);
        return;
    }
    const int on = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    m_socket = sock;
}

LoopbackTcpClient::~LoopbackTcpClient()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool LoopbackTcpClient::Send(const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into
        // an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void LoopbackTcpClient::ShutdownSend()
{
    if (m_socket >= 0)
        shutdown(m_socket, SHUT_WR);
}

bool LoopbackTcpClient::Readable(int waitMs)
{
    pollfd fd = {m_socket, POLLIN, 0};
    // The end of the stream also counts as readable. poll ignores a negative descriptor, so an
    // unconnected client waits out waitMs and gets false.
    return poll(&fd, 1, waitMs) > 0;
}

bool LoopbackTcpClient::Receive(void *buffer, size_t length, int waitMs)
{
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    size_t received = 0;
    while (received < length) {
        if (!Readable(waitMs))
            return false;
        const ssize_t n = recv(m_socket, bytes + received, length - received, 0);
        if (n <= 0)
            return false;
        received += static_cast<size_t>(n);
    }
    return true;
}

std::string LoopbackTcpClient::Receive(size_t length, int waitMs)
{
    std::string bytes(length, '\0');
    if (!Receive(bytes.data(), length, waitMs))
        return std::string();
    return bytes;
}

bool LoopbackTcpClient::PeerClosed(int waitMs)
{
    if (!Readable(waitMs))
        return false;
    char byte;
    // Peeking leaves the byte for a later Receive; unread data gives false, even with the close
    // queued behind it.
    return recv(m_socket, &byte, 1, MSG_PEEK) <= 0;
}

std::string BigEndian32(uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    return std::string(bytes, 4);
}

uint32_t ReadBigEndian32(const std::string &bytes, size_t offset)
{
    uint32_t value = 0;
    // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
    // bits. The caller must have 4 bytes from offset on.
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

uint32_t ReadLittleEndian32(const std::string &bytes, size_t offset)
{
    uint32_t value = 0;
    // The lowest byte comes first: 02 01 00 00 gives 0x102.
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}
