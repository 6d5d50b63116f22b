#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Nimbrel/bdLobby/bdEventLog/bdEventLog.h"
#include "Nimbrel/bdLobby/bdLobbyCommon/bdAuthCommon.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMakingInfo.h"
#include "Nimbrel/bdLobby/bdNotification.h"
#include "Nimbrel/bdLobby/bdSessionID.h"
#include "support/bd_lobby_server.h"
#include "support/bd_test_support.h"

namespace {
class bdLobbyRecordsTest : public bdLibraryTest {
protected:
    bdLogCapture m_log;
};

bdReference<bdByteBuffer> Buffer(const bdTestBytes &bytes)
{
    return bdReference<bdByteBuffer>(new bdByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), true));
}

bdTestBytes Written(const bdByteBuffer &buffer)
{
    return bdTestBytes(buffer.getData(), buffer.getData() + buffer.getDataSize());
}
} // namespace

TEST_F(bdLobbyRecordsTest, SessionIDAndNotificationReadWhatTheyCan)
{
    bdSessionID session;
    bdTestTypedWriter longBlob;
    longBlob.blob(bdTestBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    bdReference<bdByteBuffer> buffer = Buffer(longBlob.bytes());
    EXPECT_TRUE(session.deserialize(buffer));
    EXPECT_EQ(bdTestBytes({1, 2, 3, 4, 5, 6, 7, 8}), bdTestBytes(session.m_sessionID.ab, session.m_sessionID.ab + 8));
    EXPECT_EQ(1, m_log.count("Reading BLOB (12 bytes) buffer too small (8 bytes)."));

    // The type is a null value; the three pairs are still read.
    bdTestTypedWriter notification;
    notification.rawByte(20).u64(1).string("one").u64(2).string("two").u64(3).string("three");
    bdNotification record;
    EXPECT_TRUE(record.deserialize(Buffer(notification.bytes())));
    EXPECT_EQ(0u, record.m_type);
    EXPECT_EQ(3u, record.m_pairs[2].m_id);
    EXPECT_STREQ("three", record.m_pairs[2].m_text);
}

TEST_F(bdLobbyRecordsTest, MatchMakingInfoWritesAndReadsItsForms)
{
    bdMatchMakingInfo empty;
    empty.setHostAddr(bdReference<bdCommonAddr>());
    empty.m_sessionValue = 3;
    empty.m_maxPlayers = 18;
    bdByteBuffer written(64, true);
    ASSERT_TRUE(empty.serialize(written));
    bdTestTypedWriter expected;
    expected.blob(bdTestBytes{}).u32(3).u32(18);
    EXPECT_EQ(expected.bytes(), Written(written));

    // A host blob of 36 bytes is no address.
    bdTestTypedWriter shortHost;
    shortHost.blob(bdTestBytes(36, 1)).blob(bdTestBytes(8, 2)).u32(1).u32(2).u32(3);
    bdMatchMakingInfo read;
    EXPECT_TRUE(read.deserialize(Buffer(shortHost.bytes())));
    EXPECT_EQ(3u, read.m_numPlayers);
    bdReference<bdCommonAddr> host(new bdCommonAddr());
    read.getHostAddrAsCommonAddr(host, bdReference<bdCommonAddr>());
    EXPECT_TRUE(host.isNull());
    EXPECT_EQ(1, m_log.count("m_hostAddrSize != BD_COMMON_ADDR_SERIALIZED_SIZE, "));

    // Without the session id the counters are 0 and the host stays.
    bdReference<bdCommonAddr> address(new bdCommonAddr(bdAddr(bdInAddr("10.1.2.3"), 3074)));
    bdMatchMakingInfo hosted;
    hosted.setHostAddr(address);
    uint8_t wire[bdCommonAddr::SERIALIZED_SIZE];
    ASSERT_TRUE(address->serialize(wire));
    bdTestTypedWriter noSession;
    noSession.blob(wire, sizeof(wire));
    bdMatchMakingInfo partial;
    partial.m_maxPlayers = 9;
    EXPECT_FALSE(partial.deserialize(Buffer(noSession.bytes())));
    EXPECT_EQ(1, m_log.count("Deserialization failed"));
    EXPECT_EQ(0u, partial.m_maxPlayers);
    partial.getHostAddrAsCommonAddr(host, address);
    ASSERT_TRUE(host.notNull());
    EXPECT_TRUE(*host == *address);
    EXPECT_TRUE(host->isLoopback());
}

TEST_F(bdLobbyRecordsTest, MatchMakingInfoStoresNoHostBytesWhenTheHostBlobIsNotRead)
{
    bdReference<bdCommonAddr> address(new bdCommonAddr(bdAddr(bdInAddr("10.1.2.3"), 3074)));
    bdTestTypedWriter wrongType;
    wrongType.u32(37).blob(bdTestBytes(8, 2)).u32(1).u32(2).u32(3);
    bdTestTypedWriter hostOnly;
    hostOnly.blob(bdTestBytes(37, 1));
    bdTestBytes truncated = hostOnly.bytes();
    truncated.resize(truncated.size() - 20);
    const bdTestBytes replies[] = {wrongType.bytes(), truncated};
    for (const bdTestBytes &reply : replies) {
        bdMatchMakingInfo record;
        record.setHostAddr(address);
        EXPECT_FALSE(record.deserialize(Buffer(reply)));
        EXPECT_EQ(0u, record.m_hostAddrSize);
        // A record written back claims no host bytes it never read.
        bdByteBuffer written(512, true);
        ASSERT_TRUE(record.serialize(written));
        bdTestTypedWriter expected;
        expected.blob(bdTestBytes{}).u32(0).u32(0);
        EXPECT_EQ(expected.bytes(), Written(written));
    }
}

TEST_F(bdLobbyRecordsTest, EventInfoNeverTakesMoreThanItsBytesHold)
{
    uint8_t data[4] = {};
    bdEventInfo event(true, 0, data, sizeof(data));
    bdTestTypedWriter reply;
    reply.u32(7).boolean(true).blob(bdTestBytes{9, 9, 9, 9, 9, 9});
    EXPECT_TRUE(event.deserialize(Buffer(reply.bytes())));
    EXPECT_EQ(7u, event.m_category);
    EXPECT_EQ(4u, event.m_dataLength);
    bdByteBuffer written(64, true);
    ASSERT_TRUE(event.serialize(written));
    bdTestTypedWriter expected;
    expected.u32(7).boolean(true).blob(bdTestBytes{9, 9, 9, 9});
    EXPECT_EQ(expected.bytes(), Written(written));
}

TEST_F(bdLobbyRecordsTest, AuthUtilityDerivesIdsAndKeysFromText)
{
    EXPECT_EQ(bdAuthUtility::getUserID("Player"), bdAuthUtility::getUserID("PLAYER"));
    EXPECT_NE(bdAuthUtility::getUserID("Player"), bdAuthUtility::getUserID("Player2"));
    const std::string longName(70, 'n');
    EXPECT_EQ(bdAuthUtility::getUserID(longName.c_str()), bdAuthUtility::getUserID(longName.substr(0, 64).c_str()));

    const bdTestBytes digest = bdTest_Tiger("key", 3);
    uint8_t bytes[8];
    ASSERT_TRUE(bdAuthUtility::userIDToBytes(bdAuthUtility::hashText64("key"), bytes, sizeof(bytes)));
    EXPECT_EQ(bdTestBytes(digest.begin(), digest.begin() + 8), bdTestBytes(bytes, bytes + 8));
    EXPECT_EQ(0u, bdAuthUtility::hashText64(nullptr));
    EXPECT_FALSE(bdAuthUtility::userIDToBytes(1, bytes, 7));

    uint8_t key[bdAuthUtility::KEY_SIZE];
    ASSERT_TRUE(bdAuthUtility::hashText192("key", key));
    EXPECT_EQ(digest, bdTestBytes(key, key + sizeof(key)));
    EXPECT_FALSE(bdAuthUtility::hashText192(nullptr, key)) << "no built-in key stands in";
    EXPECT_EQ(bdTestBytes(sizeof(key), 0), bdTestBytes(key, key + sizeof(key)));
}
