#pragma once
// Stand-in for the lobby result records not built yet: the records that push messages, the
// stats, event-log, title-utility, key-archive and teams calls pass, each with its wire form
// and no more. Reads are chained: a field is read only when every earlier one was.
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

class bdEventLogID : public bdTaskResult {
public:
    bool serialize(bdByteBuffer &buffer) const override { return buffer.writeUInt64(m_id); }
    bool deserialize(bdReference<bdByteBuffer> buffer) override;
    uint32_t sizeOf() const override { return sizeof(*this); }

    uint64_t m_id = 0;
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
