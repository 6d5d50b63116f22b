/*
 * Runs a small HTTP server on its own thread. The constructor opens the socket and starts the
 * thread, which accepts one connection at a time, reads a request, stores it under the mutex,
 * sends the fixed reply and closes. Test threads wait on the condition variable or copy the stored
 * requests under the same mutex. The destructor stops the thread before closing the socket.
 */
#include "support/http_loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/e2e_wait.h"

namespace {

// Bounds how long an idle server takes to notice the stop flag.
const int POLL_MS = 50;

// Reads what is there within the deadline; false at the end or when the time is up.
bool ReadSome(int fd, std::string *into, const E2eDeadline &deadline)
{
    // The time left is taken anew for each read, so a client sending in small pieces cannot
    // stretch the deadline.
    const int left = deadline.Left();
    pollfd p = {fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0)
        return false;
    char buffer[65536];
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0)
        return false;
    into->append(buffer, static_cast<size_t>(got));
    return true;
}

size_t ContentLength(const std::string &head)
{
    // The search starts behind the first line break, which skips the request line. The name is
    // matched in any case, and a head without the header gives 0, meaning no body.
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (!strncasecmp(head.c_str() + at, "Content-Length:", 15))
            return static_cast<size_t>(std::strtoul(head.c_str() + at + 15, nullptr, 10));
    }
    return 0;
}

} // namespace

HttpLoopbackServer::HttpLoopbackServer(std::string reply) : m_reply(std::move(reply))
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one and getsockname() reports which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // On failure m_port stays 0, so Listening() is false and no thread is started.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

HttpLoopbackServer::~HttpLoopbackServer()
{
    // The thread is joined before the socket is closed, so Serve() never polls a closed
    // descriptor. A connection being served is finished first.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        close(m_listen);
}

void HttpLoopbackServer::Serve()
{
    while (!m_stop.load()) {
        pollfd p = {m_listen, POLLIN, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ServeConnection(fd);
        close(fd);
    }
}

void HttpLoopbackServer::ServeConnection(int fd)
{
    // One deadline covers head and body together.
    const E2eDeadline deadline(E2E_REPLY_TIMEOUT_MS);
    std::string data;
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        // Anything but a request in plain text (a TLS greeting, say) is not served.
        if (data.size() >= 4 && data.compare(0, 4, "POST") != 0 && data.compare(0, 4, "GET ") != 0)
            return;
        if (!ReadSome(fd, &data, deadline))
            return;
    }
    HttpLoopbackRequest request;
    // The head keeps the line break of its last line; the body starts behind the empty line. For
    // "GET / HTTP/1.0\r\n\r\n" headEnd is 14, the head has 16 characters and the body starts at
    // 18.
    request.head = data.substr(0, headEnd + 2);
    const size_t bodyLength = ContentLength(request.head);
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < bodyLength && ReadSome(fd, &request.body, deadline)) {
    }
    {
        // Kept before the reply, so that a client that has its answer finds its request here.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
        m_cond.notify_all();
    }
    // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE, which would end
    // the test process.
    send(fd, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
}

bool HttpLoopbackServer::WaitForRequests(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // count is the total since the start, so requests that came before the call are included and
    // may satisfy it at once.
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

std::vector<HttpLoopbackRequest> HttpLoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}
