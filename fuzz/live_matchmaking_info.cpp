// A hosted session record as a matchmaking search returns it: the game's record read from a
// typed buffer, the host's address taken from it as a joining player takes it, and the record
// written and read back.
#include "fuzz_harness.h"

#include "Nimbrel/bdCore/bdCore.h"
#include "live/live_matchmaking.h"

// The library's start-up, as the game's online layer runs it: its allocator hooks.
void Fuzz_Init()
{
    bdCore::init(true);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    MatchMakingInfo info;
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(data, static_cast<uint32_t>(size), true));
    if (!info.deserialize(buffer))
        return;
    bdArray<bdAddr> localAddrs;
    localAddrs.pushBack(bdAddr(bdInAddr("127.0.0.1"), 3074));
    const bdReference<bdCommonAddr> local(new bdCommonAddr(localAddrs, bdAddr(), BD_NAT_OPEN));
    bdReference<bdCommonAddr> host;
    info.getHostAddrAsCommonAddr(host, local);
    bdByteBuffer written(1024, true);
    if (info.serialize(written))
        written.getDataSize();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    MatchMakingInfo info;
    info.m_maxPlayers = 18;
    info.m_gameSecurityID = 0x0102030405060708ull;
    info.m_mapHash = MatchMakingInfo_HashName("mp_room");
    bdArray<bdAddr> localAddrs;
    localAddrs.pushBack(bdAddr(bdInAddr("127.0.0.1"), 28960));
    info.setHostAddr(bdReference<bdCommonAddr>(new bdCommonAddr(localAddrs, bdAddr(), BD_NAT_OPEN)));
    // A search result: the base fields as the server sends them (with the session id and the
    // player count), then the game's own.
    bdByteBuffer result(1024, true);
    const uint8_t sessionID[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    result.writeBlob(info.m_hostAddr, info.m_hostAddrSize);
    result.writeBlob(sessionID, sizeof(sessionID));
    result.writeUInt32(0);
    result.writeUInt32(18);
    result.writeUInt32(3);
    result.writeUInt64(info.m_gameSecurityID);
    result.writeBlob(info.m_keyExchangeKey, MatchMakingInfo::KEY_SIZE);
    for (int i = 0; i < 10; ++i)
        result.writeUInt32(static_cast<uint32_t>(i));
    const uint8_t *bytes = result.getData();
    return {FuzzBytes(bytes, bytes + result.getDataSize())};
}
