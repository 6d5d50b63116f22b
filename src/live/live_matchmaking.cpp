/*
 * Turns a hosted session's record into bytes and back. Both directions run the base class first,
 * then handle the security id, the key and ten 32-bit values reached through one ordered table,
 * which keeps writer and reader in step. Each chain stops at its first failed step and reports
 * false.
 */
#include "live/live_matchmaking.h"

#include <cstring>

#include "client/cl_challenges.h"

static constexpr uint32_t MATCHMAKING_VALUE_COUNT = 10;

MatchMakingInfo::MatchMakingInfo()
    : m_gameSecurityID(0), m_protocolVersion(0), m_netFieldChecksum(0), m_sessionMode(0), m_gameMode(0),
      m_playlistID(0), m_playlistVersion(0), m_mapHash(0), m_gametypeHash(0), m_privateSlots(0), m_publicSlots(0)
{
    std::memset(m_keyExchangeKey, 0, sizeof(m_keyExchangeKey));
}

uint32_t *MatchMakingInfo::values(uint32_t index)
{
    // The order here is the wire order, so moving an entry changes the format both ways. The index
    // must be below 10.
    uint32_t *const table[MATCHMAKING_VALUE_COUNT] = {
        &m_protocolVersion, &m_netFieldChecksum, &m_sessionMode, &m_gameMode,     &m_playlistID,
        &m_playlistVersion, &m_mapHash,          &m_gametypeHash, &m_privateSlots, &m_publicSlots,
    };
    return table[index];
}

bool MatchMakingInfo::serialize(bdByteBuffer &buffer) const
{
    bool written = bdMatchMakingInfo::serialize(buffer) && buffer.writeUInt64(m_gameSecurityID) &&
                   buffer.writeBlob(m_keyExchangeKey, KEY_SIZE);
    for (uint32_t i = 0; written && i < MATCHMAKING_VALUE_COUNT; ++i)
        written = buffer.writeUInt32(*values(i));
    return written;
}

// A key shorter than its 16 bytes is no key: the record does not read.
bool MatchMakingInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    if (!bdMatchMakingInfo::deserialize(buffer))
        return false;
    uint32_t keySize = KEY_SIZE;
    bool read = buffer->readUInt64(m_gameSecurityID) && buffer->readBlob(m_keyExchangeKey, &keySize) &&
                keySize == KEY_SIZE;
    for (uint32_t i = 0; read && i < MATCHMAKING_VALUE_COUNT; ++i)
        read = buffer->readUInt32(*values(i));
    // A count of 19 passes and 20 rejects the record, but the fields are already filled by then.
    return read && m_maxPlayers <= MAX_PLAYERS && m_numPlayers <= MAX_PLAYERS;
}

uint32_t MatchMakingInfo_HashName(const char *name)
{
    return Com_HashStringNoCase(name, 0);
}
