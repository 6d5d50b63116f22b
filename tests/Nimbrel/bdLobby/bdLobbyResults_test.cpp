#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Nimbrel/bdCore/bdCypher.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdVoteRank/bdVoteRank.h"
#include "support/bd_lobby_server.h"
#include "support/bd_test_support.h"

namespace {
class bdLobbyResultsTest : public bdLibraryTest {
protected:
    bdLogCapture m_log;
};

bdReference<bdByteBuffer> Buffer(const bdTestBytes &bytes)
{
    return bdReference<bdByteBuffer>(new bdByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), true));
}

const uint8_t ACCOUNT_KEY[bdUCDAccountInfo::KEY_SIZE] = {1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
const uint8_t ACCOUNT_IV[bdUCDAccountInfo::IV_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

const uint8_t ZERO_KEY[bdUCDAccountInfo::KEY_SIZE] = {};

// The account reply: the IV blob and the plain fields enciphered under the key after the given
// padding bytes.
bdTestBytes AccountReply(const bdTestBytes &padding, const uint8_t *key = ACCOUNT_KEY)
{
    bdUCDAccountInfo plainRecord;
    plainRecord.m_userID = 99;
    strcpy(plainRecord.m_email, "someone@example.tst");
    strcpy(plainRecord.m_locale, "en");
    bdByteBuffer plain(1024, true);
    EXPECT_TRUE(plainRecord.serialize(plain));
    bdTestBytes payload(plain.getData(), plain.getData() + plain.getDataSize());
    payload.insert(payload.end(), padding.begin(), padding.end());
    bdCypherAES aes;
    EXPECT_TRUE(aes.init(key, bdUCDAccountInfo::KEY_SIZE));
    bdTestBytes enciphered(payload.size());
    EXPECT_TRUE(aes.encrypt(ACCOUNT_IV, payload.data(), enciphered.data(), static_cast<uint32_t>(payload.size())));
    bdTestTypedWriter reply;
    reply.blob(ACCOUNT_IV, sizeof(ACCOUNT_IV)).blob(enciphered);
    return reply.bytes();
}

// Padding that brings the plain fields to a whole number of blocks.
bdTestBytes PaddingFor(uint32_t plainLength)
{
    const uint8_t n = static_cast<uint8_t>(16 - plainLength % 16);
    return bdTestBytes(n, n);
}

uint32_t PlainAccountLength()
{
    bdUCDAccountInfo record;
    record.m_userID = 99;
    strcpy(record.m_email, "someone@example.tst");
    strcpy(record.m_locale, "en");
    bdByteBuffer plain(1024, true);
    record.serialize(plain);
    return plain.getDataSize();
}

// The league member reply with the given numbers of ids and names.
bdTestBytes MemberReply(uint32_t ids, uint32_t names)
{
    bdByteBuffer buffer(4096, true);
    buffer.writeUInt64(5);
    buffer.writeArrayStart(BD_DT_UINT64, ids, 8);
    for (uint32_t i = 0; i < ids; ++i)
        buffer.writeUInt64(100 + i);
    buffer.writeArrayEnd();
    buffer.writeArrayStart(BD_DT_STRING, names, 65);
    for (uint32_t i = 0; i < names; ++i)
        buffer.writeString(("member" + std::to_string(i)).c_str(), 65);
    buffer.writeArrayEnd();
    return bdTestBytes(buffer.getData(), buffer.getData() + buffer.getDataSize());
}
} // namespace

TEST_F(bdLobbyResultsTest, AccountInfoIsCheckedBeforeAndAfterDeciphering)
{
    const uint32_t plainLength = PlainAccountLength();

    bdUCDAccountInfo good;
    good.setKey(ACCOUNT_KEY);
    EXPECT_TRUE(good.deserialize(Buffer(AccountReply(PaddingFor(plainLength)))));
    EXPECT_EQ(99u, good.m_userID);
    EXPECT_STREQ("someone@example.tst", good.m_email);
    EXPECT_STREQ("en", good.m_locale);

    // A second blob of 1,018 bytes is refused before anything is deciphered.
    bdTestTypedWriter oversized;
    oversized.blob(ACCOUNT_IV, sizeof(ACCOUNT_IV)).blob(bdTestBytes(1018, 0x10));
    bdUCDAccountInfo tooLong;
    tooLong.setKey(ACCOUNT_KEY);
    EXPECT_FALSE(tooLong.deserialize(Buffer(oversized.bytes())));
    EXPECT_EQ(1, m_log.count("Payload size error - Decryption failed"));
    EXPECT_EQ(0, m_log.count("Error decrypting the padding of the bdUCDAccountInfo response"));

    // A record that kept its key of zeros deciphers nothing the deployment's key enciphered.
    bdUCDAccountInfo keyless;
    EXPECT_FALSE(keyless.deserialize(Buffer(AccountReply(PaddingFor(plainLength)))));
    EXPECT_EQ(0u, keyless.m_userID);
    EXPECT_EQ(1, m_log.count("Error decrypting the padding of the bdUCDAccountInfo response"));

    // A last byte of 17, or padding bytes that disagree, fail after deciphering.
    const bdTestBytes padding = PaddingFor(plainLength);
    ASSERT_GE(padding.size(), 2u);
    bdTestBytes mismatched = padding;
    mismatched.front() ^= 0x40;
    const bdTestBytes badPaddings[] = {bdTestBytes(padding.size(), 17), mismatched};
    for (const bdTestBytes &padding : badPaddings) {
        bdTestBytes reply = AccountReply(padding);
        bdUCDAccountInfo record;
        record.setKey(ACCOUNT_KEY);
        EXPECT_FALSE(record.deserialize(Buffer(reply)));
    }
    EXPECT_EQ(3, m_log.count("Error decrypting the padding of the bdUCDAccountInfo response"));

    // Every refusal, before or after deciphering, is also a failed read.
    EXPECT_EQ(4, m_log.count("Deserialization failed"));
}

// The record starts with a key of zeros and deciphers with it: a reply enciphered under zeros
// reads, until the deployment's key replaces it.
TEST_F(bdLobbyResultsTest, AccountInfoDeciphersWithItsKeyOfZerosUntilOneIsSet)
{
    const bdTestBytes padding = PaddingFor(PlainAccountLength());
    bdUCDAccountInfo record;
    EXPECT_TRUE(record.deserialize(Buffer(AccountReply(padding, ZERO_KEY))));
    EXPECT_EQ(99u, record.m_userID);
    EXPECT_STREQ("someone@example.tst", record.m_email);
    EXPECT_EQ(0, m_log.count("Deserialization failed"));

    bdUCDAccountInfo keyed;
    keyed.setKey(ACCOUNT_KEY);
    EXPECT_FALSE(keyed.deserialize(Buffer(AccountReply(padding, ZERO_KEY))));
    EXPECT_EQ(0u, keyed.m_userID);
    EXPECT_EQ(1, m_log.count("Deserialization failed"));
}

TEST_F(bdLobbyResultsTest, LeagueTeamMembersAreBoundedAndCountedOnlyWhenRead)
{
    bdLeagueTeamMemberInfo full;
    EXPECT_TRUE(full.deserialize(Buffer(MemberReply(15, 15))));
    EXPECT_EQ(15u, full.m_numMembers);
    EXPECT_EQ(114u, full.m_memberIDs[14]);
    EXPECT_STREQ("member14", full.m_memberNames[14]);

    const std::pair<uint32_t, uint32_t> refused[] = {{16, 16}, {3, 2}, {15, 16}};
    for (const auto &[ids, names] : refused) {
        bdLeagueTeamMemberInfo record;
        EXPECT_FALSE(record.deserialize(Buffer(MemberReply(ids, names)))) << ids << " " << names;
        EXPECT_EQ(0u, record.m_numMembers) << ids << " " << names;
    }
}

TEST_F(bdLobbyResultsTest, LikesAndDislikesSplitTheVotesByRating)
{
    bdVoteRankStatsInfo info;
    info.m_numVotes = 3;
    info.m_rating = 500;
    int likes = -1;
    int dislikes = -1;
    ASSERT_TRUE(bdVoteRank::getLikesAndDislikes(&info, &likes, &dislikes));
    EXPECT_EQ(2, likes);
    EXPECT_EQ(1, dislikes);
    EXPECT_FALSE(bdVoteRank::getLikesAndDislikes(nullptr, &likes, &dislikes));

    // Written and read back, the record misses the server's third value.
    bdByteBuffer written(512, true);
    ASSERT_TRUE(info.serialize(written));
    bdVoteRankStatsInfo back;
    EXPECT_FALSE(back.deserialize(
        Buffer(bdTestBytes(written.getData(), written.getData() + written.getDataSize()))));
}

TEST_F(bdLobbyResultsTest, RecordsReadTheirWireForms)
{
    // A location and a copy destination that reads its location first.
    bdTestTypedWriter copy;
    copy.string("http://h/src").u16(2).string("idx").u64(77).string("http://h/dst").u32(9);
    bdURL source;
    bdPreCopyResult result;
    EXPECT_FALSE(result.deserialize(Buffer(copy.bytes())));
    result.setNestedResult(&source);
    ASSERT_TRUE(result.deserialize(Buffer(copy.bytes())));
    EXPECT_STREQ("http://h/src", source.m_url);
    EXPECT_EQ(77u, source.m_fileID);
    EXPECT_STREQ("http://h/dst", result.m_destinationURL);
    EXPECT_EQ(9u, result.m_value);

    // Newer shorter text leaves nothing of the older.
    bdTwitterSearchResult search;
    memset(search.m_userName, 'x', sizeof(search.m_userName) - 1);
    bdTestTypedWriter searchReply;
    searchReply.string("t").string("u").string("s").u32(4);
    ASSERT_TRUE(search.deserialize(Buffer(searchReply.bytes())));
    EXPECT_EQ(0, search.m_userName[2]);

    bdTag unset;
    unset.m_value = UINT64_MAX;
    EXPECT_FALSE(unset.isValid());

    bdTestTypedWriter twitch;
    twitch.string("name").string(std::string(300, 'c'));
    bdTwitchUserInfo user;
    ASSERT_TRUE(user.deserialize(Buffer(twitch.bytes())));
    EXPECT_EQ(256u, strlen(user.m_channel));
}

TEST_F(bdLobbyResultsTest, FileMetaDataReadsItsTagsAndRefusesTooMany)
{
    const auto metaData = [](uint32_t tagValues) {
        bdByteBuffer buffer(4096, true);
        buffer.writeUInt64(1);
        buffer.writeUInt32(2);
        buffer.writeUInt32(3);
        buffer.writeUInt32(4);
        buffer.writeUInt64(5);
        buffer.writeString("owner", 64);
        buffer.writeUInt16(6);
        buffer.writeString("file", 128);
        buffer.writeString("http://h/f", 384);
        buffer.writeUInt16(7);
        buffer.writeBlob("sum", 3);
        buffer.writeUInt32(8);
        buffer.writeArrayStart(BD_DT_UINT64, tagValues, 8);
        for (uint32_t i = 0; i < tagValues; ++i)
            buffer.writeUInt64(i);
        buffer.writeArrayEnd();
        buffer.writeUInt32(9);
        buffer.writeUInt64(10);
        return bdTestBytes(buffer.getData(), buffer.getData() + buffer.getDataSize());
    };
    bdFileMetaData record;
    ASSERT_TRUE(record.deserialize(Buffer(metaData(4))));
    EXPECT_EQ(2u, record.m_numTags);
    EXPECT_EQ(3u, record.m_tags[1].m_value);
    EXPECT_STREQ("http://h/f", record.m_url);
    EXPECT_EQ(3u, record.m_summarySize);
    EXPECT_EQ(10u, record.m_value3);

    EXPECT_TRUE(record.deserialize(Buffer(metaData(120))));
    EXPECT_FALSE(record.deserialize(Buffer(metaData(122))));
    EXPECT_FALSE(record.deserialize(Buffer(metaData(3))));
}
