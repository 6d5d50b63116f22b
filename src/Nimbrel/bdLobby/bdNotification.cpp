/*
 * Fills a notification record from a byte buffer, header fields first and then the pairs.
 */
#include "Nimbrel/bdLobby/bdNotification.h"

#include <cstring>

bdNotification::bdNotification() : m_type(0), m_value(0), m_id(0)
{
    std::memset(m_pairs, 0, sizeof(m_pairs));
}

bool bdNotification::deserialize(bdReference<bdByteBuffer> buffer)
{
    if (buffer.isNull())
        return false;
    // A failed read skips the rest of the header, so m_id can keep its earlier value.
    if (buffer->readUInt32(m_type) && buffer->readUInt32(m_value))
        buffer->readUInt64(m_id);
    bool lastPairRead = false;
    for (Pair &pair : m_pairs)
        lastPairRead = buffer->readUInt64(pair.m_id) && buffer->readString(pair.m_text, sizeof(pair.m_text));
    return lastPairRead;
}
