// The stats upload over "stats" packets and the changed bytes sent back: replies carry the mask
// of missing chunks, bad counts and damaged streams are refused, and every changed byte reaches
// the client in commands of at most 64 bytes of payload.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "qcommon/msg.h"
#include "server/server.h"
#include "server/sv_client_test_support.h"
#include "server/sv_reliable.h"
#include "server/sv_stats.h"
#include "support/ddl_builder.h"
#include "support/engine_env.h"
#include "support/stats_upload_writer.h"
#include "support/test_client.h"
#include "universal/com_filters.h"

namespace {

// The helpers speak the upload protocol as a client would, and the tests then read the matching
// server slot directly. Slot state is meaningful only once SendChunk has pumped the server.
class StatsTest : public ServerClientTest {
protected:
    static void SetUpTestSuite()
    {
        ServerClientTest::SetUpTestSuite();
        // Installed before any test runs, because the blobs, the member paths and the version
        // number are all taken from this DDL.
        StatsDdlTest_Install();
    }

    server_client_t *Connected(testclient::TestClient &client)
    {
        EXPECT_EQ("connectResponse", ChallengeAndConnect(client));
        return SlotOf(client);
    }

    // One chunk of count with the given bytes (zero-filled to the chunk's size); the reply.
    std::string SendChunk(testclient::TestClient &client, int index, int count, const std::vector<uint8_t> &data = {})
    {
        // The payload is the qport's low byte, its high byte, the chunk index, the chunk count and
        // then the data. A qport of 0x1234 goes out as 0x34, 0x12.
        testclient::Bytes chunk;
        chunk.push_back(static_cast<uint8_t>(client.Qport() & 0xFF));
        chunk.push_back(static_cast<uint8_t>(client.Qport() >> 8));
        chunk.push_back(static_cast<uint8_t>(index));
        chunk.push_back(static_cast<uint8_t>(count));
        // The size follows the index, not the count: the final chunk of a three-chunk upload has
        // index 2 and still goes out at STATS_CHUNK_SIZE.
        const int size = index == SV_STAT_PACKET_COUNT - 1 ? STATS_LAST_CHUNK_SIZE : STATS_CHUNK_SIZE;
        testclient::Bytes bytes(size, 0);
        // Data beyond the chunk's size is cut without notice, so a longer blob must be split by
        // the caller, as Upload does.
        for (size_t i = 0; i < data.size() && i < bytes.size(); ++i)
            bytes[i] = data[i];
        chunk.insert(chunk.end(), bytes.begin(), bytes.end());
        client.SendPayload(testclient::OutOfBandData("stats", chunk));
        Pump();
        // A missing reply becomes "", which the tests read as a chunk the server left unanswered.
        return client.ReceiveText(50).value_or("");
    }

    static std::vector<uint8_t> ZeroBlob() { return StatsUpload_Deflate(std::vector<uint8_t>(SV_STATS_BUFFER_SIZE, 0)); }

    // A blob laid out by the stats DDL whose header carries the given version, deflated.
    static std::vector<uint8_t> BlobOfVersion(int version)
    {
        std::vector<uint8_t> blob(SV_STATS_BUFFER_SIZE, 0);
        DDL_InitBuffer(blob.data(), SV_STATS_BUFFER_SIZE, StatsDdlTest_Install());
        // Written most significant byte first over the first four bytes, and after DDL_InitBuffer
        // so that this version is the one that stays. Version 5 becomes 00 00 00 05.
        for (int i = 0; i < 4; ++i)
            blob[i] = static_cast<uint8_t>(static_cast<uint32_t>(version) >> (24 - 8 * i));
        return StatsUpload_Deflate(blob);
    }

    // Uploads the deflated blob in as many chunks as it takes; the reply to the last one.
    std::string Upload(testclient::TestClient &client, const std::vector<uint8_t> &deflated)
    {
        // Rounds up: exactly STATS_CHUNK_SIZE bytes make one chunk and one byte more makes two. An
        // empty blob sends nothing and returns "".
        const int count = static_cast<int>((deflated.size() + STATS_CHUNK_SIZE - 1) / STATS_CHUNK_SIZE);
        std::string reply;
        for (int index = 0; index < count; ++index) {
            const auto from = deflated.begin() + index * STATS_CHUNK_SIZE;
            // The last chunk stops at the blob's end, since a full step could run past it.
            // SendChunk then pads the rest with zeros behind the deflate stream.
            const auto to = index == count - 1 ? deflated.end() : from + STATS_CHUNK_SIZE;
            reply = SendChunk(client, index, count, std::vector<uint8_t>(from, to));
        }
        return reply;
    }

    // The unlock data the server keeps hold garbage until an upload derives them.
    static void Scribble(server_client_t *cl)
    {
        // The pattern is not zero, so fields the server never wrote cannot match in ExpectDerived
        // even where the derived data are all zero.
        std::memset(cl->unlockedItems, 0xAB, sizeof(cl->unlockedItems));
        std::memset(cl->itemAttachments, 0xAB, sizeof(cl->itemAttachments));
        std::memset(cl->bonusCards, 0xAB, sizeof(cl->bonusCards));
    }

    // The unlock data as the shared game derives them from the client's blob.
    static void ExpectDerived(server_client_t *cl)
    {
        uint8_t items[32] = {};
        BG_UnlockablesGetPurchasedItemBits(cl->statsBuffer, items);
        uint32_t attachments[64];
        BG_UnlockablesGetUnlockedAttachmentBits(cl->statsBuffer, attachments, sizeof(attachments));
        uint8_t cards[10];
        BG_UnlockablesBuildBonusCardUseList(cl->statsBuffer, cards, sizeof(cards));
        // The lengths come from the local arrays, 32, 256 and 10 bytes, so the slot's fields must
        // be at least that large.
        EXPECT_EQ(0, std::memcmp(items, cl->unlockedItems, sizeof(items)));
        EXPECT_EQ(0, std::memcmp(attachments, cl->itemAttachments, sizeof(attachments)));
        EXPECT_EQ(0, std::memcmp(cards, cl->bonusCards, sizeof(cards)));
    }

    // The state of a member of the stats DDL by path.
    static ddlState_t StatState(const char *first, const char *second = nullptr)
    {
        ddlState_t root;
        ddlState_t state = {};
        // EXPECT rather than ASSERT, because gtest's ASSERT needs a function returning void. A
        // failed lookup is recorded and the test runs on with whatever state resulted.
        EXPECT_TRUE(LiveStats_GetStatsDDLState(&root));
        if (second)
            EXPECT_TRUE(DDL_MoveToPath(&root, &state, 2, first, second));
        else
            EXPECT_TRUE(DDL_MoveToPath(&root, &state, 1, first));
        return state;
    }

    static int ModifiedByteCount(const server_client_t *cl)
    {
        int count = 0;
        // One bit stands for one byte of the stats buffer: byte 300 is bit 4 of
        // statModifiedBits[37].
        for (int b = 0; b < SV_STATS_BUFFER_SIZE; ++b)
            count += (cl->statModifiedBits[b >> 3] >> (b & 7)) & 1;
        return count;
    }

    // The runs of every stats-change command queued for the client after `after`.
    static std::vector<std::pair<int, int>> SentRuns(const server_client_t *cl, int after, std::vector<int> *moreFlags)
    {
        std::vector<std::pair<int, int>> runs;
        // Callers note reliableSequence before they send, so only commands queued since then are
        // read. Flags are appended, so a reused moreFlags must be cleared first.
        for (int i = after + 1; i <= cl->reliableSequence; ++i) {
            const std::string text = SV_GetReliableCommandText(cl, i);
            if (text.rfind("e ", 0) != 0)
                continue;
            // Character 2 is the digit saying whether more changes are still waiting; the encoded
            // payload starts at character 5.
            moreFlags->push_back(text[2] - '0');
            // There is room for one byte more than the limit, so that an oversized payload can
            // show up in the size check below.
            uint8_t payload[STATS_CHANGE_PAYLOAD_SIZE + 1];
            const int size = YEncDecode(text.c_str() + 5, payload, sizeof(payload));
            EXPECT_LE(size, STATS_CHANGE_PAYLOAD_SIZE);
            for (int at = 0; at + 3 <= size;) {
                // A run is the offset's low byte, its high byte, a count and then that many
                // values: byte 300 alone is 2C 01 01 plus its value. A run of 61 bytes takes 3 +
                // 61 = 64 and fills the payload.
                const int offset = payload[at] | (payload[at + 1] << 8);
                const int count = payload[at + 2];
                runs.emplace_back(offset, count);
                at += 3 + count;
            }
        }
        return runs;
    }
};

TEST_F(StatsTest, ChunksInReverseOrderCompleteOnTheLastAndRepliesCarryTheMissingMask)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Connected(client);
    ASSERT_NE(nullptr, cl);
    const std::vector<uint8_t> blob = ZeroBlob();
    // These chunks hold only zeros. Chunk 0 comes last with the real stream, so the deflated blob
    // has to fit in that one chunk, and its missing bit keeps every earlier reply from being 0.
    for (int index = SV_STAT_PACKET_COUNT - 1; index > 0; --index)
        EXPECT_NE("statresponse 0", SendChunk(client, index, SV_STAT_PACKET_COUNT)) << index;
    EXPECT_EQ("statresponse 0", SendChunk(client, 0, SV_STAT_PACKET_COUNT, blob));
    EXPECT_EQ(SV_STAT_PACKETS_COMPLETE, cl->statPacketsReceived);
    // A finished upload answers no more chunks of its count.
    EXPECT_EQ("", SendChunk(client, 3, SV_STAT_PACKET_COUNT));

    testclient::TestClient &other = NewClient(0x777);
    server_client_t *partial = Connected(other);
    ASSERT_NE(nullptr, partial);
    // Three chunks give the mask 0b111. With chunk 0 in, 0b110 = 6 is missing; with chunk 2 in as
    // well, only 0b010 = 2 is left.
    EXPECT_EQ("statresponse 6", SendChunk(other, 0, 3));
    EXPECT_EQ("statresponse 2", SendChunk(other, 2, 3));
}

TEST_F(StatsTest, BadCountsAreRefusedAndADamagedStreamDropsTheClient)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Connected(client);
    ASSERT_NE(nullptr, cl);
    // Counts outside 1..41 (42 and 64 would shift the chunk mask past what a count may cover).
    for (int count : {0, 42, 64, 255}) {
        EXPECT_EQ("", SendChunk(client, 0, count)) << count;
        EXPECT_EQ(0u, cl->statPacketsReceived) << count;
    }
    // Here the count is valid but the index lies beyond it, and that too must leave the received
    // mask untouched.
    EXPECT_EQ("", SendChunk(client, 41, 5));
    EXPECT_EQ(0u, cl->statPacketsReceived);

    // One chunk of bytes that are no deflate stream.
    EXPECT_EQ("disconnect EXE_BAD_STATS", SendChunk(client, 0, 1, std::vector<uint8_t>(64, 0xFF)));
    EXPECT_NE(SV_STAT_PACKETS_COMPLETE, cl->statPacketsReceived);
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
}

TEST_F(StatsTest, ANewerStatsVersionDropsTheClientAndTheUnlockDataAreDerivedForEveryUpload)
{
    const int ours = StatsDdlTest_Install()->version;
    testclient::TestClient &current = NewClient();
    server_client_t *fine = Connected(current);
    ASSERT_NE(nullptr, fine);
    Scribble(fine);
    EXPECT_EQ("statresponse 0", Upload(current, BlobOfVersion(ours)));
    EXPECT_EQ(SV_STAT_PACKETS_COMPLETE, fine->statPacketsReceived);
    EXPECT_EQ(CS_CONNECTED, fine->header.state);
    ExpectDerived(fine);

    testclient::TestClient &newer = NewClient(0x778);
    server_client_t *dropped = Connected(newer);
    ASSERT_NE(nullptr, dropped);
    Scribble(dropped);
    EnginePrintCapture prints;
    // One version above the server's own is enough to be refused, while the equal version passed
    // above.
    EXPECT_EQ("disconnect EXE_BAD_STATS", Upload(newer, BlobOfVersion(ours + 1)));
    EXPECT_TRUE(prints.Saw("SV_ReceiveStats: Client tester 1 has stats ddl version " + std::to_string(ours + 1) +
                           ", but we're only " + std::to_string(ours) + "!!  Kicking..\n"))
        << prints.Text();
    // "0 of 1" holds only while the deflated blob fits in a single chunk.
    EXPECT_TRUE(prints.Saw("Client " + std::to_string(dropped - svs.clients) + " Received packet 0 of 1 of stats data"));
    EXPECT_EQ(CS_ZOMBIE, dropped->header.state);
    // The scribbled fields were replaced for the dropped client as well, so the derivation does
    // not depend on the version being accepted.
    ExpectDerived(dropped);
}

TEST_F(StatsTest, ASetMarksTheMembersBytesOnlyWhenTheValueChanges)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    const int clientNum = static_cast<int>(cl - svs.clients);
    // The buffer is laid out in place rather than uploaded, and statsBufferChecked is cleared with
    // it so that no earlier check stands for the new bytes.
    DDL_InitBuffer(cl->statsBuffer, SV_STATS_BUFFER_SIZE, StatsDdlTest_Install());
    cl->statsBufferChecked = 0;
    const ddlState_t unlock = StatState("unlocks", "3");
    const ddlState_t skill = StatState("skill_rating");

    // Storing the value already held succeeds but marks nothing, so nothing would be sent for it.
    EXPECT_TRUE(SV_SetClientStat(clientNum, &unlock, 0));
    EXPECT_TRUE(SV_SetClientStatFloat(clientNum, &skill, 0.0f));
    EXPECT_EQ(0, ModifiedByteCount(cl));
    EXPECT_EQ(0, cl->statsModified);

    EXPECT_TRUE(SV_SetClientStat(clientNum, &unlock, 7));
    EXPECT_EQ(7, SV_GetClientStatInt(clientNum, &unlock));
    EXPECT_EQ(1, ModifiedByteCount(cl));
    // absoluteOffset counts bits. An offset of 2400 is byte 300, whose mark is bit 4 of
    // statModifiedBits[37].
    EXPECT_TRUE((cl->statModifiedBits[(unlock.absoluteOffset / 8) >> 3] >> ((unlock.absoluteOffset / 8) & 7)) & 1);
    EXPECT_EQ(1, cl->statsModified);
    EXPECT_TRUE(SV_SetClientStatFloat(clientNum, &skill, 1.5f));
    EXPECT_EQ(1.5f, SV_GetClientStatFloat(clientNum, &skill));
    // The total is 1 + 4, as the mark from the first set has not been sent yet. All of the
    // member's bytes are marked, not just those that differ: 1.5f is 0x3FC00000, where two bytes
    // are zero as before.
    EXPECT_EQ(5, ModifiedByteCount(cl)) << "a 32-bit member marks its four bytes";

    // Before the upload is complete nothing is read or written.
    cl->statPacketsReceived = 1;
    EXPECT_FALSE(SV_SetClientStat(clientNum, &unlock, 9));
    int64_t value = -1;
    EXPECT_FALSE(SV_GetClientStat(clientNum, &unlock, &value));
    // A failed read overwrites the caller's -1 with 0, and the string getter returns an empty
    // string, not null.
    EXPECT_EQ(0, value);
    EXPECT_STREQ("", SV_GetClientStatString(clientNum, &unlock));
    cl->statPacketsReceived = SV_STAT_PACKETS_COMPLETE;
    // Still 7, so the refused set of 9 never reached the buffer.
    EXPECT_EQ(7, SV_GetClientStatInt(clientNum, &unlock));
}

TEST_F(StatsTest, ChangedBytesGoBackInRunsOfAtMostSixtyOneBytes)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Connected(client);
    ASSERT_NE(nullptr, cl);
    const int clientNum = static_cast<int>(cl - svs.clients);
    std::vector<int> more;

    int before = cl->reliableSequence;
    // Both ends of the range are inclusive, so this marks a single byte.
    SV_MarkClientStatBytesModified(cl, 300, 300);
    SV_SendStatsChanges(clientNum);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{300, 1}}), SentRuns(cl, before, &more));
    EXPECT_EQ(std::vector<int>{0}, more);
    EXPECT_EQ(0, cl->statsModified);

    before = cl->reliableSequence;
    more.clear();
    SV_MarkClientStatBytesModified(cl, 1000, 1099);
    SV_SendStatsChanges(clientNum);
    SV_SendStatsChanges(clientNum);
    // Bytes 1000 to 1099 are 100 bytes: 61 fill the first payload and the other 39 start at 1061.
    // The flags 1 and 0 show that the first command announced the second.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1000, 61}, {1061, 39}}), SentRuns(cl, before, &more));
    EXPECT_EQ((std::vector<int>{1, 0}), more);

    // A scan that starts late wraps to the start within the pass; the last byte is sent too.
    before = cl->reliableSequence;
    more.clear();
    cl->statsSentIndex = 30000;
    SV_MarkClientStatBytesModified(cl, 10, 10);
    SV_MarkClientStatBytesModified(cl, SV_STATS_BUFFER_SIZE - 1, SV_STATS_BUFFER_SIZE - 1);
    SV_SendStatsChanges(clientNum);
    // Starting at 30000 the scan meets the last byte before byte 10. Two runs of 4 bytes each fit
    // in one command, hence the single flag 0.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{SV_STATS_BUFFER_SIZE - 1, 1}, {10, 1}}), SentRuns(cl, before, &more));
    EXPECT_EQ(std::vector<int>{0}, more);
}

TEST_F(StatsTest, APayloadWhoseEncodingDoesNotFitLosesNoChange)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Connected(client);
    ASSERT_NE(nullptr, cl);
    const int clientNum = static_cast<int>(cl - svs.clients);
    // Offset 0x11D6 and bytes of 214: every byte but the count needs an escape.
    const int offset = 0x11D6;
    // yEnc adds 42 to each byte modulo 256, so 214 becomes 0 and the offset's high byte 0x11
    // becomes 59, a semicolon. With 63 of 64 bytes escaped, the full payload would take 127
    // characters.
    for (int i = 0; i < STATS_RUN_MAX_BYTES; ++i)
        cl->statsBuffer[offset + i] = 214;
    const int before = cl->reliableSequence;
    SV_MarkClientStatBytesModified(cl, offset, offset + STATS_RUN_MAX_BYTES - 1);
    // Bounded, so that a change that never gets through fails the checks below instead of looping
    // forever.
    for (int pass = 0; pass < 3 && cl->statsModified; ++pass)
        SV_SendStatsChanges(clientNum);
    std::vector<int> more;
    const std::vector<std::pair<int, int>> runs = SentRuns(cl, before, &more);
    int sent = 0;
    for (const auto &run : runs)
        sent += run.second;
    // How the run is split is left open; only the total matters, so a lost byte or one sent twice
    // changes the sum.
    EXPECT_EQ(STATS_RUN_MAX_BYTES, sent);
    EXPECT_EQ(0, cl->statsModified);
    // This has to stop the test, since front() on an empty vector is undefined.
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(offset, runs.front().first);
}

} // namespace
