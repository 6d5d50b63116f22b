/*
 * Packs a message as five header bytes followed by the body; a 300-byte body gives the size bytes
 * 1 and 44.
 */
#include "support/devhost_client.h"

std::string DevhostMessage(uint8_t system, uint8_t type, const std::string &body, uint8_t reserved)
{
    const char header[5] = {static_cast<char>(system), static_cast<char>(type), static_cast<char>(reserved),
                            static_cast<char>(body.size() >> 8), static_cast<char>(body.size())};
    return std::string(header, 5) + body;
}
