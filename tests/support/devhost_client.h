#pragma once
// A developer host tool on the host link's framing: a 5-byte header {system, type, reserved,
// size big-endian} and the body.
#include <cstdint>
#include <string>

#include "support/loopback_tcp.h"

std::string DevhostMessage(uint8_t system, uint8_t type, const std::string &body = std::string(), uint8_t reserved = 0);

class DevhostTestClient : public LoopbackTcpClient {
public:
    explicit DevhostTestClient(int port, const char *address = "127.0.0.1") : LoopbackTcpClient(port, address) {}
    bool SendMessage(uint8_t system, uint8_t type, const std::string &body = std::string())
    {
        return Send(DevhostMessage(system, type, body));
    }
};
