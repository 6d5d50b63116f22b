/*
 * Reads the lobby's result records from a byte buffer and writes a stats row to one. Each
 * deserialize stops at a null buffer or at the first read that fails and returns false. Fields
 * read before the failure keep their new values, so a caller has to go by the return value and not
 * by the record. bdStatsInfoEx reads its own header first and then passes the same buffer on to
 * bdStatsInfo.
 */
#include "Nimbrel/bdLobby/bdlobby_services_results.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

bool bdChannelInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_channelID) && buffer->readUInt32(m_value1) &&
           buffer->readUInt32(m_value2);
}

bool bdChannelMember::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_userID) && buffer->readString(m_userName, sizeof(m_userName));
}

bool bdSessionInvite::deserialize(bdReference<bdByteBuffer> buffer)
{
    uint32_t idLength = sizeof(m_sessionID.m_sessionID.ab);
    // Goes in as the room available; after the read it holds the blob's length.
    uint32_t attachmentLength = sizeof(m_attachment);
    const bool read = buffer.notNull() && buffer->readUInt64(m_senderID) &&
                      buffer->readString(m_senderName, sizeof(m_senderName)) &&
                      buffer->readBlob(m_sessionID.m_sessionID.ab, &idLength) &&
                      buffer->readBlob(m_attachment, &attachmentLength);
    // The size is set only after a complete read and never exceeds the array: a length of 300 is
    // kept, one of 2000 becomes 1024.
    if (read)
        m_attachmentSize = attachmentLength < sizeof(m_attachment) ? attachmentLength : sizeof(m_attachment);
    else
        bdLogError("session invite", "Deserialization failed");
    return read;
}

bool bdFeatureBanInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_userID) && buffer->readUInt32(m_feature);
}

bool bdTencentAASRecord::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt8(m_version) && m_version == VERSION && buffer->readUInt64(m_userID) &&
           buffer->readUInt8(m_state) && buffer->readUInt32(m_value1) && buffer->readUInt32(m_value2);
}

bool bdYouTubeRegistrationResult::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt32(m_value);
}

bool bdEventLogID::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_id);
}

bool bdTimeStamp::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt32(m_timeStamp);
}

bool bdKeyValuePair::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt16(m_key) && buffer->readInt64(m_value);
}

bool bdTeamInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    const bool read = buffer.notNull() && buffer->readUInt64(m_teamID) &&
                      buffer->readString(m_teamName, sizeof(m_teamName)) && buffer->readUInt64(m_value) &&
                      buffer->readUInt8(m_state);
    if (!read)
        bdLogError("teamInfo", "Deserialization failed");
    return read;
}

bool bdStatsInfo::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeUInt32(m_leaderboardID) && buffer.writeUInt64(m_entityID) && buffer.writeUInt8(m_writeType) &&
           buffer.writeInt64(m_value);
}

bool bdStatsInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    // The leaderboard id is not part of the row, so m_leaderboardID keeps what was set before the
    // call. The name is read with a limit of 64 into an array of 65, which leaves the last byte at
    // its initial zero as a terminator.
    const bool read = buffer.notNull() && buffer->readUInt64(m_entityID) && buffer->readInt64(m_value) &&
                      buffer->readUInt64(m_rank) && buffer->readString(m_entityName, NAME_SIZE) &&
                      buffer->readUInt32(m_value2);
    if (!read)
        bdLogError("statsInfo", "Deserialization failed");
    return read;
}

bool bdStatsInfoEx::deserialize(bdReference<bdByteBuffer> buffer)
{
    if (!m_statsInfo || buffer.isNull() || !buffer->readUInt32(m_leaderboardID) || !buffer->readUInt32(m_flag))
        return false;
    // With a non-zero flag only an entity id follows, and the caller's stats record is left
    // untouched.
    if (m_flag != 0)
        return buffer->readUInt64(m_entityID);
    // Filled in here because the row itself carries no leaderboard id.
    m_statsInfo->m_leaderboardID = m_leaderboardID;
    if (!m_statsInfo->deserialize(buffer))
        return false;
    m_entityID = m_statsInfo->m_entityID;
    return true;
}
