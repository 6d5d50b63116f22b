#pragma once
// An HTTP server on loopback standing in for a web service: it takes requests one at a time,
// keeps each request's head and body, and answers every one with the same reply text.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpLoopbackRequest {
    std::string head; // request line and headers, up to the empty line
    std::string body;
};

class HttpLoopbackServer {
public:
    explicit HttpLoopbackServer(std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    ~HttpLoopbackServer();
    HttpLoopbackServer(const HttpLoopbackServer &) = delete;
    HttpLoopbackServer &operator=(const HttpLoopbackServer &) = delete;

    bool Listening() const { return m_port > 0; }
    int Port() const { return m_port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Waits until count requests have come whole, or the time is up.
    bool WaitForRequests(size_t count, int timeoutMs);
    std::vector<HttpLoopbackRequest> Requests() const;

private:
    void Serve();
    void ServeConnection(int fd);

    std::string m_reply;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<HttpLoopbackRequest> m_requests;
    std::thread m_thread;
};
