#pragma once
// A development tool on the debug monitor's wire protocol: command requests with their text
// replies, continuation requests with their chunks, and uploads.
#include <cstdint>
#include <string>
#include <vector>

#include "support/loopback_tcp.h"

struct DmTestReply {
    uint32_t status = 0;
    uint32_t length = 0;
    std::string text;
    bool received = false;
};

struct DmTestChunk {
    uint32_t status;
    std::string bytes;
};

// The request bytes: header {continue flag, count, reply limit} and, for a command, its text
// with the terminating zero.
std::string DmCommandRequest(const std::string &command, uint32_t replyLimit = 2048);
std::string DmContinuationRequest(uint32_t count);

class DmTestClient : public LoopbackTcpClient {
public:
    explicit DmTestClient(int port, const char *address = "127.0.0.1") : LoopbackTcpClient(port, address) {}
    DmTestReply Command(const std::string &command, uint32_t replyLimit = 2048);
    // The chunks of one continuation request: until `count` bytes came or a failure header.
    std::vector<DmTestChunk> Continue(uint32_t count);
    // Sends the bytes of a pending upload in one continuation request; its reply header.
    DmTestReply Upload(const std::string &bytes);

private:
    DmTestReply ReadTextReply();
};
