#include "support/bd_http_server.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Reply(int status, const std::string &body, const std::string &extraHeaders = "")
{
    return bdTestHTTPServer::reply(status, body, extraHeaders);
}

} // namespace

std::string bdTestHTTPServer::reply(int status, const std::string &body, const std::string &extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Test") + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

namespace {

// Reads until the header block ends and the body (by length or chunks) is complete.
bool ReadRequest(int client, bdTestHTTPServer::Request &request)
{
    std::string data;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    const auto more = [&] {
        pollfd fd = {client, POLLIN, 0};
        if (poll(&fd, 1, 2000) <= 0)
            return false;
        const ssize_t n = recv(client, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        data.append(chunk, static_cast<size_t>(n));
        return true;
    };
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!more())
            return false;
    }
    size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    const size_t space = requestLine.find(' ');
    request.method = requestLine.substr(0, space);
    request.path = requestLine.substr(space + 1, requestLine.find(' ', space + 1) - space - 1);
    while (lineEnd < headerEnd) {
        const size_t next = data.find("\r\n", lineEnd + 2);
        const std::string line = data.substr(lineEnd + 2, next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ')
                ++valueStart;
            request.headers[Lower(line.substr(0, colon))] = line.substr(valueStart);
        }
        lineEnd = next;
    }
    std::string body = data.substr(headerEnd + 4);
    if (Lower(request.headers["transfer-encoding"]) == "chunked") {
        while (data.size() < headerEnd + 9 || data.compare(data.size() - 5, 5, "0\r\n\r\n") != 0) {
            if (!more())
                return false;
        }
        body = data.substr(headerEnd + 4);
        for (size_t at = 0;;) {
            const size_t sizeEnd = body.find("\r\n", at);
            const size_t size = std::stoul(body.substr(at, sizeEnd - at), nullptr, 16);
            if (size == 0)
                return true;
            request.body += body.substr(sizeEnd + 2, size);
            at = sizeEnd + 2 + size + 2;
        }
    }
    const size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    while (body.size() < length) {
        if (!more())
            return false;
        body = data.substr(headerEnd + 4);
    }
    request.body = body.substr(0, length);
    return true;
}

// The path of an absolute URL.
std::string PathOf(const std::string &url)
{
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}
} // namespace

bdTestHTTPServer::bdTestHTTPServer()
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        pipe(m_wakePipe) != 0) {
        if (m_listener >= 0)
            close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

bdTestHTTPServer::~bdTestHTTPServer()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        (void)!write(m_wakePipe[1], &stop, 1);
        m_thread.join();
    }
    if (m_listener >= 0)
        close(m_listener);
    for (int fd : m_wakePipe) {
        if (fd >= 0)
            close(fd);
    }
}

std::string bdTestHTTPServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void bdTestHTTPServer::setHandler(std::function<std::string(const Request &)> handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_handler = std::move(handler);
}

void bdTestHTTPServer::setStatus(const std::string &path, int status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_statuses[path] = status;
}

void bdTestHTTPServer::setRedirect(const std::string &path, const std::string &location)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_redirects[path] = location;
}

void bdTestHTTPServer::putFile(const std::string &path, const std::string &content)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_files[path] = content;
}

bool bdTestHTTPServer::hasFile(const std::string &path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_files.count(path) != 0;
}

std::string bdTestHTTPServer::file(const std::string &path) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_files.find(path);
    return found == m_files.end() ? std::string() : found->second;
}

std::vector<bdTestHTTPServer::Request> bdTestHTTPServer::requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void bdTestHTTPServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        if (fds[0].revents & POLLIN) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client >= 0) {
                handle(client);
                close(client);
            }
        }
    }
}

void bdTestHTTPServer::handle(int client)
{
    Request request;
    if (!ReadRequest(client, request))
        return;
    const std::string reply = respond(request);
    size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::string bdTestHTTPServer::respond(const Request &request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(request);
    if (m_handler) {
        const std::string answer = m_handler(request);
        if (!answer.empty())
            return answer;
    }
    if (m_statuses.count(request.path))
        return Reply(m_statuses[request.path], "");
    if (m_redirects.count(request.path))
        return Reply(302, "", "Location: " + m_redirects[request.path] + "\r\n");
    if (request.method == "PUT") {
        m_files[request.path] = request.body;
        return Reply(201, "");
    }
    const auto found = m_files.find(request.path);
    if (found == m_files.end())
        return Reply(404, "");
    if (request.method == "DELETE") {
        m_files.erase(found);
        return Reply(200, "");
    }
    if (request.method == "COPY") {
        const auto destination = request.headers.find("destination");
        if (destination == request.headers.end())
            return Reply(400, "");
        m_files[PathOf(destination->second)] = found->second;
        return Reply(201, "");
    }
    const auto range = request.headers.find("range");
    if (request.method != "GET")
        return Reply(405, "");
    if (range == request.headers.end())
        return Reply(200, found->second);
    const std::string rangeText = range->second.substr(strlen("bytes="));
    const size_t dash = rangeText.find('-');
    const size_t first = std::stoul(rangeText.substr(0, dash));
    const size_t last = dash + 1 < rangeText.size() ? std::stoul(rangeText.substr(dash + 1)) : found->second.size() - 1;
    if (first >= found->second.size())
        return Reply(416, "");
    return Reply(206, found->second.substr(first, last - first + 1));
}
