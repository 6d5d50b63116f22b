#pragma once
// A lobby session's id as tasks and push messages carry it: an 8-byte Blob.
#include "Nimbrel/bdCore/bdSecurityID.h"
#include "Nimbrel/bdLobby/bdTaskResult.h"

class bdSessionID : public bdTaskResult {
public:
    bdSessionID() { std::memset(m_sessionID.ab, 0, sizeof(m_sessionID.ab)); }
    bdSessionID(const bdSessionID &other) : bdTaskResult(), m_sessionID(other.m_sessionID) {}
    bdSessionID &operator=(const bdSessionID &other)
    {
        m_sessionID = other.m_sessionID;
        return *this;
    }

    bool serialize(bdByteBuffer &buffer) const override;
    // At most 8 bytes are stored.
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    bdSecurityID m_sessionID;
};
