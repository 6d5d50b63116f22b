#pragma once
// A hosted session as the matchmaking service registers it and searches return it, and the
// base of the game's session record (which writes and reads its own fields after these).
//
// Written: Blob host address, UInt32 session value, UInt32 max players. Read: Blob host
// address, Blob session id, UInt32 session value, max players and number of players.
#include <cstdint>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdSecurityID.h"
#include "Nimbrel/bdLobby/bdTaskResult.h"

class bdMatchMakingInfo : public bdTaskResult {
public:
    static constexpr uint32_t HOST_ADDR_CAPACITY = 255;

    bdMatchMakingInfo();

    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    // The address's wire form; a null address clears it.
    void setHostAddr(bdReference<bdCommonAddr> address);
    // The host's address as seen from this machine (local decides the loopback flag); out
    // stays empty unless a whole address is held.
    void getHostAddrAsCommonAddr(bdReference<bdCommonAddr> &out, bdReference<bdCommonAddr> localCommonAddr) const;

    bdSecurityID m_sessionID;
    uint8_t m_hostAddr[HOST_ADDR_CAPACITY];
    uint32_t m_hostAddrSize;
    uint32_t m_maxPlayers;
    uint32_t m_numPlayers;
    uint32_t m_sessionValue;
};

// An entity paired with a 64-bit performance value.
class bdPerformanceValue : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_entityID = 0;
    int64_t m_performanceValue = 0;
};
