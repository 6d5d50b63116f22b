/*
 * Converts session records and performance values to and from byte buffers, and a host address to
 * and from its serialized bytes. For a session the two directions differ: serialize sends what a
 * host registers, while deserialize also expects a session id and a player count. The length kept
 * beside the address bytes decides whether getHostAddrAsCommonAddr will rebuild an address from
 * them.
 */
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMakingInfo.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "match making info";

bdMatchMakingInfo::bdMatchMakingInfo() : m_hostAddrSize(0), m_maxPlayers(0), m_numPlayers(0), m_sessionValue(0)
{
    std::memset(m_hostAddr, 0, sizeof(m_hostAddr));
}

bool bdMatchMakingInfo::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeBlob(m_hostAddr, m_hostAddrSize) && buffer.writeUInt32(m_sessionValue) &&
           buffer.writeUInt32(m_maxPlayers);
}

bool bdMatchMakingInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    // Holds the array's capacity going in and the blob's length coming out. A reported length of
    // 300 would be stored as 255, so m_hostAddrSize cannot exceed the array.
    uint32_t hostAddrSize = sizeof(m_hostAddr);
    uint32_t sessionIDSize = sizeof(m_sessionID.ab);
    uint32_t counters[3] = {};
    bool read = buffer.notNull() && buffer->readBlob(m_hostAddr, &hostAddrSize);
    // A blob that was not read stored nothing, whatever length the reader left behind.
    if (buffer.notNull())
        m_hostAddrSize = !read ? 0 : hostAddrSize < sizeof(m_hostAddr) ? hostAddrSize : sizeof(m_hostAddr);
    read = read && buffer->readBlob(m_sessionID.ab, &sessionIDSize);
    for (uint32_t &counter : counters)
        read = read && buffer->readUInt32(counter);
    // Assigned even after a failure, so a reused record does not keep its old counts. Counters
    // whose reads were skipped are 0.
    m_sessionValue = counters[0];
    m_maxPlayers = counters[1];
    m_numPlayers = counters[2];
    if (!read)
        bdLogError(LOG_CHANNEL, "Deserialization failed");
    return read;
}

void bdMatchMakingInfo::setHostAddr(bdReference<bdCommonAddr> address)
{
    std::memset(m_hostAddr, 0, sizeof(m_hostAddr));
    m_hostAddrSize = 0;
    if (address.notNull() && address->serialize(m_hostAddr))
        m_hostAddrSize = bdCommonAddr::SERIALIZED_SIZE;
}

void bdMatchMakingInfo::getHostAddrAsCommonAddr(bdReference<bdCommonAddr> &out,
                                                bdReference<bdCommonAddr> localCommonAddr) const
{
    out.release();
    // The deserialize call below is given no length, so this check is what guarantees that a full
    // address is there to read.
    if (m_hostAddrSize != bdCommonAddr::SERIALIZED_SIZE) {
        bdLogError(LOG_CHANNEL, "m_hostAddrSize != BD_COMMON_ADDR_SERIALIZED_SIZE, ");
        return;
    }
    out = bdReference<bdCommonAddr>(new bdCommonAddr());
    if (out.notNull())
        out->deserialize(localCommonAddr, m_hostAddr);
    if (localCommonAddr.isNull())
        bdLogWarn(LOG_CHANNEL, "localCommonAddr not set. ");
}

bool bdPerformanceValue::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeUInt64(m_entityID) && buffer.writeInt64(m_performanceValue);
}

bool bdPerformanceValue::deserialize(bdReference<bdByteBuffer> buffer)
{
    // The reads stop at the first failure, so m_entityID may already be new when false is
    // returned.
    const bool read = buffer.notNull() && buffer->readUInt64(m_entityID) && buffer->readInt64(m_performanceValue);
    if (!read)
        bdLogError("err", "Deserialization failed");
    return read;
}
