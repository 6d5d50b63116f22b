#pragma once
// The game's record of a hosted session for the matchmaking service: the library's base fields,
// then the session's id as the game's 64-bit security id, its 16-byte key-exchange key and the
// 32-bit values a searching player picks a game by.
//
// Written after the base fields: UInt64 security id, Blob of the 16-byte key, then UInt32 each
// of protocol version, net-field checksum, session mode, game mode, playlist, playlist version,
// map hash, game-type hash, private slots and public slots. Read back the same way after the
// base fields of a search result.
#include <cstdint>

#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMakingInfo.h"

class MatchMakingInfo : public bdMatchMakingInfo {
public:
    static constexpr uint32_t KEY_SIZE = 16;
    // The players of a session: 18 and one more.
    static constexpr uint32_t MAX_PLAYERS = 19;

    MatchMakingInfo();

    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_gameSecurityID;
    uint8_t m_keyExchangeKey[KEY_SIZE];
    uint32_t m_protocolVersion;
    uint32_t m_netFieldChecksum;
    uint32_t m_sessionMode;
    uint32_t m_gameMode;
    uint32_t m_playlistID;
    uint32_t m_playlistVersion;
    uint32_t m_mapHash;
    uint32_t m_gametypeHash;
    uint32_t m_privateSlots;
    uint32_t m_publicSlots;

private:
    // The own 32-bit values in their wire order.
    uint32_t *values(uint32_t index);
    const uint32_t *values(uint32_t index) const { return const_cast<MatchMakingInfo *>(this)->values(index); }
};

// The hash of a map or game-type name the record carries (letter case does not count).
uint32_t MatchMakingInfo_HashName(const char *name);
