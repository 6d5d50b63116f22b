/*
 * Writes and reads a session id as one blob.
 */
#include "Nimbrel/bdLobby/bdSessionID.h"

bool bdSessionID::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeBlob(m_sessionID.ab, sizeof(m_sessionID.ab));
}

bool bdSessionID::deserialize(bdReference<bdByteBuffer> buffer)
{
    // Tells readBlob how much room the id has.
    uint32_t length = sizeof(m_sessionID.ab);
    return buffer.notNull() && buffer->readBlob(m_sessionID.ab, &length);
}
