#pragma once
// A small HTTP/1.1 storage server on loopback for the transfer tests, on a thread of its own:
// PUT stores a body under its path, GET returns it (or the asked byte range), DELETE removes it,
// COPY copies it to the path of its "Destination" URL; a path can be set to answer with a fixed
// status or to redirect. Every request is recorded with its headers and body.
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class bdTestHTTPServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;
        std::string body;
    };

    bdTestHTTPServer();
    ~bdTestHTTPServer();
    bdTestHTTPServer(const bdTestHTTPServer &) = delete;
    bdTestHTTPServer &operator=(const bdTestHTTPServer &) = delete;

    bool ready() const { return m_listener >= 0; }
    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string &path) const;

    // Answers requests first; an empty answer leaves the request to the storage behaviour.
    void setHandler(std::function<std::string(const Request &)> handler);
    // A whole response with its status, length and "Connection: close".
    static std::string reply(int status, const std::string &body, const std::string &extraHeaders = "");

    void setStatus(const std::string &path, int status);
    void setRedirect(const std::string &path, const std::string &location);
    void putFile(const std::string &path, const std::string &content);
    bool hasFile(const std::string &path) const;
    std::string file(const std::string &path) const;
    std::vector<Request> requests() const;

private:
    void serve();
    void handle(int client);
    std::string respond(const Request &request);

    int m_listener = -1;
    int m_wakePipe[2] = {-1, -1};
    uint16_t m_port = 0;
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_files;
    std::map<std::string, int> m_statuses;
    std::map<std::string, std::string> m_redirects;
    std::vector<Request> m_requests;
    std::function<std::string(const Request &)> m_handler;
    std::thread m_thread;
};
