#pragma once
// What a key login yields and the lobby service presents to the lobby server.
#include <cstdint>
#include <cstring>

struct bdLobbyCredentials {
    static constexpr uint32_t TICKET_SIZE = 128;
    static constexpr uint32_t SESSION_KEY_SIZE = 24;

    uint32_t m_titleID;
    uint32_t m_IVSeed;
    uint8_t m_lsgTicket[TICKET_SIZE];
    uint8_t m_sessionKey[SESSION_KEY_SIZE];

    bdLobbyCredentials() { clear(); }
    void clear() { std::memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(bdLobbyCredentials) == 160);
