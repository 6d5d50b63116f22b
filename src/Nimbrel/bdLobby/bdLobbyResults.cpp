#include "Nimbrel/bdLobby/bdLobbyResults.h"

#include <cstring>

#include "Nimbrel/bdCore/bdCypher.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *UCD_CHANNEL = "bdUCDAccountInfo";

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
    uint32_t attachmentLength = sizeof(m_attachment);
    const bool read = buffer.notNull() && buffer->readUInt64(m_senderID) &&
                      buffer->readString(m_senderName, sizeof(m_senderName)) &&
                      buffer->readBlob(m_sessionID.m_sessionID.ab, &idLength) &&
                      buffer->readBlob(m_attachment, &attachmentLength);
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

bool bdFileID::deserialize(bdReference<bdByteBuffer> buffer)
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
    if (m_flag != 0)
        return buffer->readUInt64(m_entityID);
    m_statsInfo->m_leaderboardID = m_leaderboardID;
    if (!m_statsInfo->deserialize(buffer))
        return false;
    m_entityID = m_statsInfo->m_entityID;
    return true;
}

// Blobs the records keep in fixed areas: the stored length is kept, at most the area is read.
static bool readBlobInto(bdByteBuffer &buffer, uint8_t *area, uint32_t capacity, uint32_t *size)
{
    uint32_t length = capacity;
    if (!buffer.readBlob(area, &length))
        return false;
    *size = length < capacity ? length : capacity;
    return true;
}

bool bdTeamMember::deserialize(bdReference<bdByteBuffer> buffer)
{
    if (buffer.isNull())
        return false;
    // The first id's read does not decide the outcome; the later reads do.
    buffer->readUInt64(m_userID);
    return buffer->readUInt64(m_teamID) && buffer->readString(m_userName, sizeof(m_userName)) &&
           buffer->readBool(m_flag) && buffer->readUInt8(m_state);
}

void bdUCDAccountInfo::setKey(const uint8_t key[KEY_SIZE])
{
    memcpy(m_key, key, KEY_SIZE);
}

bool bdUCDAccountInfo::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeUInt64(m_userID) && buffer.writeString(m_email, sizeof(m_email)) &&
           buffer.writeString(m_firstName, sizeof(m_firstName)) && buffer.writeString(m_lastName, sizeof(m_lastName)) &&
           buffer.writeString(m_userName, sizeof(m_userName)) && buffer.writeBool(m_optIn) &&
           buffer.writeString(m_dateOfBirth, sizeof(m_dateOfBirth)) &&
           buffer.writeString(m_countryCode, sizeof(m_countryCode)) && buffer.writeString(m_locale, sizeof(m_locale));
}

bool bdUCDAccountInfo::readPlainFields(bdByteBuffer &plain)
{
    return plain.readUInt64(m_userID) && plain.readString(m_email, sizeof(m_email)) &&
           plain.readString(m_firstName, sizeof(m_firstName)) && plain.readString(m_lastName, sizeof(m_lastName)) &&
           plain.readString(m_userName, sizeof(m_userName)) && plain.readBool(m_optIn) &&
           plain.readString(m_dateOfBirth, sizeof(m_dateOfBirth)) &&
           plain.readString(m_countryCode, sizeof(m_countryCode)) && plain.readString(m_locale, sizeof(m_locale));
}

// The padding is 1 to 16 bytes, each holding its length; anything else is a wrong key or a
// damaged payload.
static uint32_t ucdPaddingLength(const uint8_t *plain, uint32_t length)
{
    const uint8_t padding = plain[length - 1];
    if (padding == 0 || padding > bdUCDAccountInfo::IV_SIZE || padding > length)
        return 0;
    for (uint32_t i = length - padding; i < length; ++i) {
        if (plain[i] != padding)
            return 0;
    }
    return padding;
}

// Deciphers the payload in place with the record's key (zeros until the deployment sets one) and
// reads the plain fields from it; each refusal logs its reason. A reply under another key fails
// on its padding or its typed fields.
bool bdUCDAccountInfo::readEnciphered(bdByteBuffer &buffer)
{
    uint8_t iv[IV_SIZE] = {};
    uint32_t ivLength = IV_SIZE;
    uint8_t *payload = nullptr;
    uint32_t length = 0;
    const bool read = buffer.readBlob(iv, &ivLength) && ivLength == IV_SIZE && buffer.readBlob(&payload, &length);
    if (!read || length > MAX_PAYLOAD_SIZE || length == 0 || length % IV_SIZE != 0) {
        bdLogError(UCD_CHANNEL, "Payload size error - Decryption failed");
        bdMemory::deallocate(payload);
        return false;
    }
    bool ok = bdCryptoUtils::decryptAES(m_key, iv, payload, payload, length);
    const uint32_t padding = ok ? ucdPaddingLength(payload, length) : 0;
    if (ok && padding == 0) {
        bdLogError(UCD_CHANNEL, "Error decrypting the padding of the bdUCDAccountInfo response");
        ok = false;
    }
    if (ok) {
        bdByteBuffer plain(payload, length - padding, true);
        ok = readPlainFields(plain);
    }
    bdMemory::deallocate(payload);
    return ok;
}

bool bdUCDAccountInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    const bool ok = buffer.notNull() && readEnciphered(*buffer);
    if (!ok)
        bdLogError(UCD_CHANNEL, "Deserialization failed");
    return ok;
}

bool bdVoteRankStatsInfo::serialize(bdByteBuffer &buffer) const
{
    return bdStatsInfo::serialize(buffer) && buffer.writeUInt64(m_ratedEntityID) &&
           buffer.writeString(m_ratedEntityName, sizeof(m_ratedEntityName)) && buffer.writeUInt32(m_numVotes) &&
           buffer.writeUInt32(m_rating);
}

bool bdVoteRankStatsInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return bdStatsInfo::deserialize(buffer) && buffer->readUInt64(m_ratedEntityID) &&
           buffer->readString(m_ratedEntityName, sizeof(m_ratedEntityName)) && buffer->readUInt32(m_numVotes) &&
           buffer->readUInt32(m_rating) && buffer->readUInt32(m_rank2);
}

bool bdTwitterAccount::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_userID) && buffer->readString(m_screenName, sizeof(m_screenName));
}

bool bdTwitterUserAttribute::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeUInt32(m_attribute) && buffer.writeString(m_value, sizeof(m_value));
}

bool bdTwitterUserAttribute::deserialize(bdReference<bdByteBuffer> buffer)
{
    m_value[0] = '\0';
    return buffer.notNull() && buffer->readUInt32(m_attribute) && buffer->readString(m_value, sizeof(m_value));
}

bool bdTwitterSearchResult::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeString(m_text, sizeof(m_text)) && buffer.writeString(m_userName, sizeof(m_userName)) &&
           buffer.writeString(m_screenName, sizeof(m_screenName)) && buffer.writeUInt32(m_time);
}

bool bdTwitterSearchResult::deserialize(bdReference<bdByteBuffer> buffer)
{
    memset(m_text, 0, sizeof(m_text));
    memset(m_userName, 0, sizeof(m_userName));
    memset(m_screenName, 0, sizeof(m_screenName));
    return buffer.notNull() && buffer->readString(m_text, sizeof(m_text)) &&
           buffer->readString(m_userName, sizeof(m_userName)) &&
           buffer->readString(m_screenName, sizeof(m_screenName)) && buffer->readUInt32(m_time);
}

bool bdURL::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readString(m_url, sizeof(m_url)) && buffer->readUInt16(m_serverType) &&
           buffer->readString(m_serverIndex, sizeof(m_serverIndex)) && buffer->readUInt64(m_fileID);
}

bool bdPreCopyResult::deserialize(bdReference<bdByteBuffer> buffer)
{
    m_destinationURL[0] = '\0';
    m_value = 0;
    if (!m_nestedResult || buffer.isNull())
        return false;
    return m_nestedResult->deserialize(buffer) && buffer->readString(m_destinationURL, sizeof(m_destinationURL)) &&
           buffer->readUInt32(m_value);
}

bool bdDMLInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readString(m_countryCode, sizeof(m_countryCode)) &&
           buffer->readString(m_country, sizeof(m_country)) && buffer->readString(m_region, sizeof(m_region)) &&
           buffer->readString(m_city, sizeof(m_city)) && buffer->readFloat32(m_latitude) &&
           buffer->readFloat32(m_longitude);
}

bool bdDMLHierarchicalInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    bool read = bdDMLInfo::deserialize(buffer);
    for (uint32_t i = 0; read && i < NUM_LEVELS; ++i)
        read = buffer->readUInt32(m_levelIDs[i]);
    return read;
}

bool bdRatingInfo::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeUInt64(m_entityID) && buffer.writeUInt8(m_rating);
}

bool bdCategorizedRatingInfo::serialize(bdByteBuffer &buffer) const
{
    return bdRatingInfo::serialize(buffer) && buffer.writeUInt16(m_category);
}

bool bdCategorizedRatingInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    const bool read = buffer.notNull() && buffer->readUInt64(m_entityID) && buffer->readUInt8(m_rating) &&
                      buffer->readUInt16(m_category);
    if (!read)
        bdLogError("rating info", "Deserialization failed");
    return read;
}

bool bdTeamProfile::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_id);
}

bool bdFileInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt32(m_createTime) && buffer->readUInt64(m_fileID) &&
           buffer->readUInt32(m_modifiedTime) && buffer->readUInt32(m_fileSize) && buffer->readBool(m_visible) &&
           buffer->readUInt64(m_ownerID) && buffer->readString(m_fileName, sizeof(m_fileName));
}

bool bdFileData::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && readBlobInto(*buffer, static_cast<uint8_t *>(m_buffer), m_capacity, &m_fileSize);
}

bool bdLeagueTeamMemberInfo::readMemberIDs(bdByteBuffer &buffer, uint32_t *count)
{
    if (!buffer.readArrayStart(BD_DT_UINT64, count) || *count > MAX_MEMBERS)
        return false;
    bool read = true;
    for (uint32_t i = 0; read && i < *count; ++i)
        read = buffer.readUInt64(m_memberIDs[i]);
    buffer.readArrayEnd();
    return read;
}

bool bdLeagueTeamMemberInfo::readMemberNames(bdByteBuffer &buffer, uint32_t count)
{
    uint32_t names = 0;
    if (!buffer.readArrayStart(BD_DT_STRING, &names) || names > MAX_MEMBERS || names != count)
        return false;
    bool read = true;
    for (uint32_t i = 0; read && i < names; ++i)
        read = buffer.readString(m_memberNames[i], NAME_SIZE);
    buffer.readArrayEnd();
    return read;
}

bool bdLeagueTeamMemberInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    uint32_t count = 0;
    const bool read = buffer.notNull() && buffer->readUInt64(m_teamID) && readMemberIDs(*buffer, &count) &&
                      readMemberNames(*buffer, count);
    // A count the arrays did not bear out would index past what was read.
    if (read)
        m_numMembers = count;
    return read;
}

bdLeagueStatsInfo::bdLeagueStatsInfo()
{
    for (int32_t &value : m_intStats)
        value = INT32_MAX;
    for (float &value : m_floatStats)
        value = 2147483648.0f;
}

bool bdLeagueStatsInfo::serialize(bdByteBuffer &buffer) const
{
    bool written = buffer.writeUInt64(m_subdivisionID) && buffer.writeUInt64(m_teamID) &&
                   buffer.writeUInt8(m_writeType) && buffer.writeUInt64(static_cast<uint64_t>(m_value));
    for (uint32_t i = 0; written && i < NUM_INT_STATS; ++i)
        written = buffer.writeInt32(m_intStats[i]);
    for (uint32_t i = 0; written && i < NUM_FLOAT_STATS; ++i)
        written = buffer.writeFloat32(m_floatStats[i]);
    return written;
}

bool bdLeagueStatsInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    bool read = buffer.notNull() && buffer->readUInt64(m_subdivisionID) && buffer->readUInt64(m_teamID) &&
                buffer->readString(m_teamName, sizeof(m_teamName)) && buffer->readUInt32(m_rank) &&
                buffer->readUInt32(m_value2) && buffer->readInt64(m_value);
    for (uint32_t i = 0; read && i < NUM_INT_STATS; ++i)
        read = buffer->readInt32(m_intStats[i]);
    for (uint32_t i = 0; read && i < NUM_FLOAT_STATS; ++i)
        read = buffer->readFloat32(m_floatStats[i]);
    return read;
}

bool bdLeagueSubdivisionResult::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_subdivisionID) && buffer->readUInt64(m_leagueID) &&
           buffer->readUInt64(m_seasonID) && readBlobInto(*buffer, m_data, DATA_SIZE, &m_dataSize);
}

bool bdLeagueSubdivisionHistoryResult::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_subdivisionID) && buffer->readUInt64(m_seasonID);
}

bool bdLeagueTeamInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_teamID) && buffer->readString(m_teamName, sizeof(m_teamName)) &&
           readBlobInto(*buffer, m_data, DATA_SIZE, &m_dataSize) && buffer->readUInt32(m_value);
}

bool bdLeagueSubdivisionInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_subdivisionID) && buffer->readUInt64(m_leagueID) &&
           buffer->readUInt64(m_seasonID) && buffer->readBool(m_flag) && buffer->readUInt32(m_value) &&
           readBlobInto(*buffer, m_data, DATA_SIZE, &m_dataSize);
}

bool bdTwitchUserInfo::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readString(m_userName, sizeof(m_userName)) &&
           buffer->readString(m_channel, sizeof(m_channel));
}

bool bdBoolResult::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readBool(m_value);
}

bool bdYouTubeUserToken::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readString(m_userName, sizeof(m_userName)) &&
           buffer->readString(m_accessToken, sizeof(m_accessToken)) &&
           buffer->readString(m_refreshToken, sizeof(m_refreshToken)) &&
           buffer->readString(m_tokenType, sizeof(m_tokenType)) && buffer->readUInt32(m_expiresIn) &&
           buffer->readUInt32(m_value);
}

bool bdYouTubeAuthorizationCode::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readString(m_userCode, sizeof(m_userCode) - 1) &&
           buffer->readString(m_verificationURL, sizeof(m_verificationURL) - 1);
}

bool bdTag::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeUInt64(m_type) && buffer.writeUInt64(m_value);
}

bool bdTag::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt64(m_type) && buffer->readUInt64(m_value);
}

bool bdGroupCount::serialize(bdByteBuffer &buffer) const
{
    return buffer.writeUInt32(m_groupID) && buffer.writeUInt32(m_count);
}

bool bdGroupCount::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readUInt32(m_groupID) && buffer->readUInt32(m_count);
}

void bdFileMetaData::reset()
{
    m_fileID = 0;
    m_createTime = m_modifiedTime = m_fileSize = 0;
    m_ownerID = 0;
    memset(m_ownerName, 0, sizeof(m_ownerName));
    m_category = 0;
    memset(m_fileName, 0, sizeof(m_fileName));
    memset(m_url, 0, sizeof(m_url));
    m_fileSlot = 0;
    m_numTags = 0;
    memset(m_summary, 0, sizeof(m_summary));
    m_summarySize = 0;
    m_value1 = m_value2 = 0;
    m_value3 = 0;
    for (bdTag &tag : m_tags)
        tag = bdTag();
}

// The tags come as an array of UInt64, two per tag; an odd count would leave half a tag.
bool bdFileMetaData::readTags(bdReference<bdByteBuffer> &buffer)
{
    uint32_t values = 0;
    if (!buffer->readArrayStart(BD_DT_UINT64, &values) || values % 2 != 0 || values / 2 > MAX_TAGS)
        return false;
    m_numTags = values / 2;
    bool read = true;
    for (uint32_t i = 0; read && i < m_numTags; ++i)
        read = m_tags[i].deserialize(buffer);
    buffer->readArrayEnd();
    return read;
}

bool bdFileMetaData::deserialize(bdReference<bdByteBuffer> buffer)
{
    reset();
    return buffer.notNull() && buffer->readUInt64(m_fileID) && buffer->readUInt32(m_createTime) &&
           buffer->readUInt32(m_modifiedTime) && buffer->readUInt32(m_fileSize) && buffer->readUInt64(m_ownerID) &&
           buffer->readString(m_ownerName, sizeof(m_ownerName)) && buffer->readUInt16(m_category) &&
           buffer->readString(m_fileName, sizeof(m_fileName)) && buffer->readString(m_url, sizeof(m_url)) &&
           buffer->readUInt16(m_fileSlot) && readBlobInto(*buffer, m_summary, SUMMARY_SIZE, &m_summarySize) &&
           buffer->readUInt32(m_value1) && readTags(buffer) && buffer->readUInt32(m_value2) &&
           buffer->readUInt64(m_value3);
}

bool bdSummaryMetaHandler::deserialize(bdReference<bdByteBuffer> buffer)
{
    return buffer.notNull() && buffer->readString(m_url, sizeof(m_url)) && buffer->readUInt32(m_fileSize);
}

bool bdUCDAccountStatus::deserialize(bdReference<bdByteBuffer> buffer)
{
    bool read = buffer.notNull();
    for (uint32_t i = 0; read && i < NUM_FLAGS; ++i)
        read = buffer->readBool(m_flags[i]);
    read = read && buffer->readInt32(m_value);
    if (!read)
        bdLogError("bdUCDAccountStatus", "Deserialization failed");
    return read;
}
