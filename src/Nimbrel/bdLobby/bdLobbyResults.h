#pragma once
// The records remote tasks and push messages read from replies, and the few that requests
// carry. Reads are chained: a field is read only when every earlier one was; values read
// before a failure keep their new contents.
#include <cstdint>

#include "Nimbrel/bdLobby/bdSessionID.h"
#include "Nimbrel/bdLobby/bdTaskResult.h"

class bdChannelInfo : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_channelID = 0;
    uint32_t m_value1 = 0;
    uint32_t m_value2 = 0;
};

class bdChannelMember : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 64;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_userID = 0;
    char m_userName[NAME_SIZE] = {};
    // Set by the push-message handling, not on the record's wire.
    uint32_t m_value = 0;
};

class bdSessionInvite : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 64;
    static constexpr uint32_t ATTACHMENT_SIZE = 1024;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_senderID = 0;
    char m_senderName[NAME_SIZE] = {};
    bdSessionID m_sessionID;
    uint8_t m_attachment[ATTACHMENT_SIZE] = {};
    uint32_t m_attachmentSize = 0;
};

class bdFeatureBanInfo : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_userID = 0;
    uint32_t m_feature = 0;
};

class bdTencentAASRecord : public bdTaskResult {
public:
    // Records of another version fail without being read further.
    static constexpr uint8_t VERSION = 1;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint8_t m_version = 0;
    uint64_t m_userID = 0;
    uint8_t m_state = 0;
    uint32_t m_value1 = 0;
    uint32_t m_value2 = 0;
};

class bdYouTubeRegistrationResult : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_value = 0;
};

// One 64-bit id the server assigned: a stored file or a recorded event.
class bdFileID : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override { return buffer.writeUInt64(m_id); }
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_id = 0;
};

class bdEventLogID : public bdFileID {
public:
    uint32_t sizeOf() const override { return sizeof(*this); }
};

class bdTimeStamp : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_timeStamp = 0;
};

class bdKeyValuePair : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint16_t m_key = 0;
    int64_t m_value = 0;
    bool m_flag = true;
};

class bdTeamInfo : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 64;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_teamID = 0;
    char m_teamName[NAME_SIZE] = {};
    uint64_t m_value = 0;
    uint8_t m_state = 0;
};

// A leaderboard row: written as leaderboard id, entity id, write type and value; read back as
// entity id, value, a UInt64, the entity name and a UInt32.
class bdStatsInfo : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 64;
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_leaderboardID = 0;
    uint64_t m_entityID = 0;
    uint8_t m_writeType = 1;
    int64_t m_value = 0;
    uint64_t m_rank = 0;
    char m_entityName[NAME_SIZE + 1] = {};
    uint32_t m_value2 = 0;
};

// A row of a read over several leaderboards, received into the caller's stats record.
class bdStatsInfoEx : public bdTaskResult {
public:
    explicit bdStatsInfoEx(bdStatsInfo *statsInfo = nullptr) : m_statsInfo(statsInfo) {}
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }
    bdStatsInfo *getStatsInfo() const { return m_statsInfo; }

    uint32_t m_leaderboardID = 0;
    uint32_t m_flag = 0;
    uint64_t m_entityID = 0;

private:
    bdStatsInfo *m_statsInfo;
};

class bdTeamMember : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 64;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_userID = 0;
    uint64_t m_teamID = 0;
    char m_userName[NAME_SIZE] = {};
    bool m_flag = false;
    uint8_t m_state = 0;
};

// Account details sent enciphered: a 16-byte IV blob, then an AES-192-CBC blob whose last plain
// byte is the padding length. The key is the deployment's, set before the reply is read; the
// record starts with a key of zeros.
class bdUCDAccountInfo : public bdTaskResult {
public:
    static constexpr uint32_t KEY_SIZE = 24;
    static constexpr uint32_t IV_SIZE = 16;
    static constexpr uint32_t MAX_PAYLOAD_SIZE = 1017;
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }
    void setKey(const uint8_t key[KEY_SIZE]);

    uint64_t m_userID = 0;
    char m_email[256] = {};
    char m_firstName[256] = {};
    char m_lastName[256] = {};
    char m_userName[128] = {};
    bool m_optIn = false;
    char m_dateOfBirth[12] = {};
    char m_countryCode[4] = {};
    char m_locale[64] = {};

private:
    bool readPlainFields(bdByteBuffer &plain);
    bool readEnciphered(bdByteBuffer &buffer);

    uint8_t m_key[KEY_SIZE] = {};
};

// A rating record: its own fields written by the stats row, then the entity, its name and the
// vote count and rating in thousandths; the third value comes only from the server.
class bdVoteRankStatsInfo : public bdStatsInfo {
public:
    static constexpr uint32_t ENTITY_NAME_SIZE = 65;
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_ratedEntityID = 0;
    char m_ratedEntityName[ENTITY_NAME_SIZE] = {};
    uint32_t m_numVotes = 0;
    uint32_t m_rating = 0;
    uint32_t m_rank2 = 0;
};

class bdTwitterAccount : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_userID = 0;
    char m_screenName[128] = {};
};

class bdTwitterUserAttribute : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_attribute = 0;
    char m_value[512] = {};
};

class bdTwitterSearchResult : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    char m_text[1024] = {};
    char m_userName[560] = {};
    char m_screenName[560] = {};
    uint32_t m_time = 0;
};

// A location a storage service hands out.
class bdURL : public bdTaskResult {
public:
    static constexpr uint32_t URL_SIZE = 384;
    static constexpr uint32_t TEXT_SIZE = 128;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    char m_url[URL_SIZE] = {};
    uint16_t m_serverType = 0;
    char m_serverIndex[TEXT_SIZE] = {};
    uint64_t m_fileID = 0;
};

// A copy's destination: the source location is read by the nested result first.
class bdPreCopyResult : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }
    void setNestedResult(bdTaskResult *nested) { m_nestedResult = nested; }

    char m_destinationURL[bdURL::URL_SIZE] = {};
    uint32_t m_value = 0;

private:
    bdTaskResult *m_nestedResult = nullptr;
};

class bdDMLInfo : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    char m_countryCode[3] = {};
    char m_country[65] = {};
    char m_region[65] = {};
    char m_city[129] = {};
    float m_latitude = 0.0f;
    float m_longitude = 0.0f;
};

class bdDMLHierarchicalInfo : public bdDMLInfo {
public:
    static constexpr uint32_t NUM_LEVELS = 4;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_levelIDs[NUM_LEVELS] = {};
};

// The vote record sent by the vote-rank service.
class bdRatingInfo : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer>) override { return true; }
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_entityID = 0;
    uint8_t m_rating = 0;
};

class bdCategorizedRatingInfo : public bdRatingInfo {
public:
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint16_t m_category = 0;
};

// One 64-bit id: the base of the game's team profiles, and a league team id.
class bdTeamProfile : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_id = 0;
};

class bdGenericLeagueID : public bdTeamProfile {
public:
    uint32_t sizeOf() const override { return sizeof(*this); }
};

class bdFileInfo : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 128;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_createTime = 0;
    uint64_t m_fileID = 0;
    uint32_t m_modifiedTime = 0;
    uint32_t m_fileSize = 0;
    bool m_visible = false;
    uint64_t m_ownerID = 0;
    char m_fileName[NAME_SIZE] = {};
};

// A file's bytes, received into the caller's buffer.
class bdFileData : public bdTaskResult {
public:
    bdFileData(void *buffer = nullptr, uint32_t capacity = 0) : m_buffer(buffer), m_capacity(capacity) {}
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    void *m_buffer;
    uint32_t m_capacity;
    uint32_t m_fileSize = 0;
};

class bdLeagueTeamMemberInfo : public bdTaskResult {
public:
    static constexpr uint32_t MAX_MEMBERS = 15;
    static constexpr uint32_t NAME_SIZE = 65;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_teamID = 0;
    uint64_t m_memberIDs[MAX_MEMBERS] = {};
    char m_memberNames[MAX_MEMBERS][NAME_SIZE] = {};
    uint32_t m_numMembers = 0;

private:
    bool readMemberIDs(bdByteBuffer &buffer, uint32_t *count);
    bool readMemberNames(bdByteBuffer &buffer, uint32_t count);
};

class bdLeagueStatsInfo : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 65;
    static constexpr uint32_t NUM_INT_STATS = 8;
    static constexpr uint32_t NUM_FLOAT_STATS = 3;
    bdLeagueStatsInfo();
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_subdivisionID = 0;
    uint64_t m_teamID = 0;
    char m_teamName[NAME_SIZE] = {};
    uint32_t m_rank = 0;
    uint32_t m_value2 = 0;
    uint8_t m_writeType = 0;
    int64_t m_value = 0;
    int32_t m_intStats[NUM_INT_STATS];
    float m_floatStats[NUM_FLOAT_STATS];
};

class bdLeagueSubdivisionResult : public bdTaskResult {
public:
    static constexpr uint32_t DATA_SIZE = 64;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_subdivisionID = 0;
    uint64_t m_leagueID = 0;
    uint64_t m_seasonID = 0;
    uint8_t m_data[DATA_SIZE] = {};
    uint32_t m_dataSize = 0;
};

class bdLeagueSubdivisionHistoryResult : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_subdivisionID = 0;
    uint64_t m_seasonID = 0;
};

// A league team: its id, name, opaque data and a UInt32.
class bdLeagueTeamInfo : public bdTaskResult {
public:
    static constexpr uint32_t NAME_SIZE = 65;
    static constexpr uint32_t DATA_SIZE = 1024;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_teamID = 0;
    char m_teamName[NAME_SIZE] = {};
    uint8_t m_data[DATA_SIZE] = {};
    uint32_t m_dataSize = 0;
    uint32_t m_value = 0;
};

class bdLeagueUserTeamResult : public bdLeagueTeamInfo {
public:
    uint32_t sizeOf() const override { return sizeof(*this); }
};

class bdLeagueSubdivisionInfo : public bdTaskResult {
public:
    static constexpr uint32_t DATA_SIZE = 64;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_subdivisionID = 0;
    uint64_t m_leagueID = 0;
    uint64_t m_seasonID = 0;
    bool m_flag = false;
    uint32_t m_value = 0;
    uint8_t m_data[DATA_SIZE] = {};
    uint32_t m_dataSize = 0;
};

class bdTwitchUserInfo : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    char m_userName[1025] = {};
    char m_channel[257] = {};
};

class bdBoolResult : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override { return buffer.writeBool(m_value); }
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    bool m_value = false;
};

class bdYouTubeUserToken : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    char m_userName[129] = {};
    char m_accessToken[4097] = {};
    char m_refreshToken[1025] = {};
    char m_tokenType[513] = {};
    uint32_t m_expiresIn = 0;
    uint32_t m_value = 0;
};

class bdYouTubeAuthorizationCode : public bdTaskResult {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    char m_userCode[33] = {};
    char m_verificationURL[513] = {};
};

class bdTag : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }
    // All ones in either value marks an unset tag.
    virtual bool isValid() const { return m_type != UINT64_MAX && m_value != UINT64_MAX; }

    uint64_t m_type = 0;
    uint64_t m_value = 0;
};

class bdGroupCount : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint32_t m_groupID = 0;
    uint32_t m_count = 0;
};

// The description of a file kept by the file-share services.
class bdFileMetaData : public bdTaskResult {
public:
    static constexpr uint32_t OWNER_NAME_SIZE = 64;
    static constexpr uint32_t FILE_NAME_SIZE = 128;
    static constexpr uint32_t URL_SIZE = 384;
    static constexpr uint32_t SUMMARY_SIZE = 512;
    static constexpr uint32_t MAX_TAGS = 60;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }
    void reset();

    uint64_t m_fileID = 0;
    uint32_t m_createTime = 0;
    uint32_t m_modifiedTime = 0;
    uint32_t m_fileSize = 0;
    uint64_t m_ownerID = 0;
    char m_ownerName[OWNER_NAME_SIZE] = {};
    uint16_t m_category = 0;
    char m_fileName[FILE_NAME_SIZE] = {};
    char m_url[URL_SIZE] = {};
    uint16_t m_fileSlot = 0;
    uint32_t m_numTags = 0;
    uint8_t m_summary[SUMMARY_SIZE] = {};
    uint32_t m_summarySize = 0;
    uint32_t m_value1 = 0;
    bdTag m_tags[MAX_TAGS];
    uint32_t m_value2 = 0;
    uint64_t m_value3 = 0;

private:
    bool readTags(bdReference<bdByteBuffer> &buffer);
};

// Reads a summary's location and size into its metadata.
class bdSummaryMetaHandler : public bdFileMetaData {
public:
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }
};

class bdUCDAccountStatus : public bdTaskResult {
public:
    static constexpr uint32_t NUM_FLAGS = 5;
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    bool m_flags[NUM_FLAGS] = {};
    int32_t m_value = 0;
};
