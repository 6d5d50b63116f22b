// Recorded snapshots on a started game: when one is due, the reliable commands of all clients
// listed once with the mask of those that got them, the footer's connected players across a
// reconnect, and the file size limit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "demo/demo_record.h"
#include "demo/demo_snapshot.h"
#include "demo/demo_stream.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "support/demo_content_server.h"
#include "support/demo_file_writer.h"
#include "support/demo_test_env.h"
#include "support/engine_test_env.h"

namespace {

constexpr int kClients = 4;
constexpr int kGamestateSequence = 7;

class DemoSnapshotTest : public GameTest {
protected:
    // The demo's string dvars keep their texts in the script strings: registered before the
    // tests' fresh pool.
    static void SetUpTestSuite()
    {
        GameTest::SetUpTestSuite();
        DemoTestEnv_Init();
    }
    void SetUp() override
    {
        GameTest::SetUp();
        m_clients = std::make_unique<server_client_t[]>(kClients);
        std::memset(m_clients.get(), 0, sizeof(server_client_t) * kClients);
        m_savedClients = svs.clients;
        m_savedClientCount = svs.clientCount;
        m_savedTime = svs.time;
        svs.clients = m_clients.get();
        svs.clientCount = kClients;
        svs.time = 5000;
        Dvar_SetBool(demo_usefilesystem, true);
        Demo_StartRecording();
        ASSERT_TRUE(Demo_IsRecording());
        uint8_t gamestate[] = {1, 2, 3};
        msg_t msg;
        MSG_InitReadOnly(&msg, gamestate, sizeof(gamestate));
        Demo_WriteGamestate(0, &msg, kGamestateSequence);
        ASSERT_TRUE(Demo_IsGamestateRecorded());
    }
    void TearDown() override
    {
        Demo_Stop(0);
        DemoTestEnv_Reset();
        svs.clients = m_savedClients;
        svs.clientCount = m_savedClientCount;
        svs.time = m_savedTime;
        GameTest::TearDown();
        m_clients.reset();
    }

    void SetActive(int clientNum, bool active)
    {
        m_clients[clientNum].header.state = active ? CS_ACTIVE : CS_FREE;
    }
    // The client's next reliable command.
    void AddCommand(int clientNum, const char *text)
    {
        server_client_t &cl = m_clients[clientNum];
        ++cl.reliableSequence;
        cl.reliableCommandInfo[cl.reliableSequence & (MAX_RELIABLE_COMMANDS - 1)].cmd = const_cast<char *>(text);
    }

    struct ListedCommand {
        uint32_t mask;
        std::string text;
        bool operator==(const ListedCommand &) const = default;
    };
    // The commands of the snapshot that starts the message buffer in use.
    static std::vector<ListedCommand> CommandsOfSnapshot(int sequence = kGamestateSequence + 1)
    {
        msg_t msg;
        MSG_InitReadOnly(&msg, demo.msg.data, demo.msg.cursize);
        EXPECT_EQ(DEMO_MSG_SERVER_MESSAGE, MSG_ReadBits(&msg, DEMO_MSG_TYPE_BITS));
        EXPECT_EQ(sequence, MSG_ReadLong(&msg));
        EXPECT_EQ(0, MSG_ReadLong(&msg));
        std::vector<ListedCommand> commands;
        for (int kind = MSG_ReadByte(&msg); kind == 10 && !msg.overflowed; kind = MSG_ReadByte(&msg)) {
            const uint32_t mask = static_cast<uint32_t>(MSG_ReadLong(&msg));
            char text[1024];
            MSG_ReadString(&msg, text, sizeof(text));
            commands.push_back({mask, text});
        }
        EXPECT_FALSE(msg.overflowed);
        return commands;
    }

    std::unique_ptr<server_client_t[]> m_clients;
    server_client_t *m_savedClients = nullptr;
    int m_savedClientCount = 0;
    int m_savedTime = 0;
};

TEST_F(DemoSnapshotTest, ASnapshotIsDueOnlyWithAnActiveClientAndAtTheRecordingRate)
{
    EXPECT_FALSE(Demo_ShouldWriteSnapshot()) << "no client is active";
    SetActive(1, true);
    EXPECT_TRUE(Demo_ShouldWriteSnapshot()) << "the first snapshot";
    Demo_WriteSnapshot();
    EXPECT_EQ(5000, demo.footer.startTime);
    svs.time += Dvar_GetInt(demo_recordingrate) - 1;
    EXPECT_FALSE(Demo_ShouldWriteSnapshot());
    svs.time += 1;
    EXPECT_TRUE(Demo_ShouldWriteSnapshot());
}

TEST_F(DemoSnapshotTest, ACommandTwoClientsGotIsListedOnceWithBothBits)
{
    SetActive(0, true);
    SetActive(2, true);
    AddCommand(0, "c \"hello\"");
    AddCommand(0, "V 5");
    AddCommand(2, "C \"HELLO\"");
    AddCommand(2, "e \"effect\"");
    AddCommand(2, "print \"two\"");
    Demo_WriteSnapshot();
    const std::vector<ListedCommand> expected = {{0b101, "c \"hello\""}, {0b001, "V 5"}, {0b100, "print \"two\""}};
    EXPECT_EQ(expected, CommandsOfSnapshot());

    // Recorded commands are not listed again.
    Demo_FlushBlock(false);
    svs.time += 100;
    Demo_WriteSnapshot();
    EXPECT_TRUE(CommandsOfSnapshot(kGamestateSequence + 2).empty());
}

TEST_F(DemoSnapshotTest, CommandsAreFilteredByTypeAndForSpectatorsByConfigString)
{
    const struct {
        int sessionState;
        const char *text;
        bool filtered;
    } cases[] = {
        {SESS_STATE_PLAYING, "e 12", true},       {SESS_STATE_PLAYING, "# x", true},
        {SESS_STATE_PLAYING, "n 1", true},        {SESS_STATE_PLAYING, "V x", false},
        {SESS_STATE_PLAYING, "2 14 x", true},     {SESS_STATE_PLAYING, "2 1060 x", true},
        {SESS_STATE_PLAYING, "2 15 x", false},    {SESS_STATE_PLAYING, "print x", false},
        {SESS_STATE_DEAD, "print x", false},      {SESS_STATE_SPECTATOR, "print x", true},
        {SESS_STATE_SPECTATOR, "V x", false},     {SESS_STATE_SPECTATOR, "2 12 x", false},
        {SESS_STATE_SPECTATOR, "2 330 x", false}, {SESS_STATE_SPECTATOR, "2 341 x", true},
        {SESS_STATE_INTERMISSION, "2 2688 x", false}, {SESS_STATE_INTERMISSION, "2 2689 x", true},
        {SESS_STATE_INTERMISSION, "e x", true},
    };
    for (const auto &c : cases) {
        Demo_SetClientSessionState(1, c.sessionState);
        EXPECT_EQ(c.filtered, Demo_FilterServerCommand(1, c.text)) << c.sessionState << " " << c.text;
    }
}

TEST_F(DemoSnapshotTest, AReconnectInTheSameSlotAddsASecondPlayerAndTheFirstKeepsItsDisconnect)
{
    SetActive(3, true);
    m_clients[3].xuid = 0x1100000000000042ull;
    // The league values the upload's tags carry are the ones the player had when it came.
    client_state_t *state = G_GetClientState(3);
    state->leagueTeamID64 = {0x11223344u, 0x55667788u};
    state->leagueSubdivisionID64 = {7u, 9u};
    Demo_WriteSnapshot();
    state->leagueTeamID64 = {};
    state->leagueSubdivisionID64 = {};
    ASSERT_EQ(1, demo.footer.connectedPlayerCount);
    const int32_t expectedValues[4] = {0x11223344, 0x55667788, 7, 9};
    EXPECT_EQ(0, std::memcmp(expectedValues, demo.footer.connectedPlayers[0].clientStateValues, sizeof(expectedValues)));
    EXPECT_EQ(3, demo.footer.connectedPlayers[0].clientNum);
    EXPECT_EQ(0x1100000000000042ull, demo.footer.connectedPlayers[0].xuid);
    EXPECT_EQ(5000, demo.footer.connectedPlayers[0].connectTime);

    SetActive(0, true);
    SetActive(3, false);
    svs.time = 6000;
    Demo_WriteSnapshot();
    SetActive(3, true);
    svs.time = 7000;
    Demo_WriteSnapshot();
    svs.time = 9000;
    Demo_Stop(0);

    ASSERT_EQ(3, demo.footer.connectedPlayerCount);
    const DemoConnectedPlayer &first = demo.footer.connectedPlayers[0];
    EXPECT_EQ(6000, first.disconnectTime);
    const DemoConnectedPlayer &stayed = demo.footer.connectedPlayers[1];
    EXPECT_EQ(0, stayed.clientNum);
    EXPECT_EQ(6000, stayed.connectTime);
    EXPECT_EQ(9000, stayed.disconnectTime);
    const DemoConnectedPlayer &again = demo.footer.connectedPlayers[2];
    EXPECT_EQ(3, again.clientNum);
    EXPECT_EQ(2, again.playerIndex);
    EXPECT_EQ(7000, again.connectTime);
    EXPECT_EQ(9000, again.disconnectTime);
}

TEST_F(DemoSnapshotTest, TheFileSizeLimitStopsAtTheFirstSnapshotPastItWithFooterAndTrailer)
{
    DemoTestEnv_SetFloat(demo_filesizeLimit, 0.1f);
    SetActive(0, true);
    const std::string name = demo.name;
    Demo_SetFileSize(104857);
    Demo_WriteSnapshot();
    EXPECT_TRUE(Demo_IsRecording());
    Demo_SetFileSize(104858);
    svs.time += 100;
    Demo_WriteSnapshot();
    EXPECT_TRUE(Demo_IsIdle());

    const std::string text = GameFiles().Read("demos/" + name + ".demo");
    const DemoTestParsedFile file = DemoTest_SplitFile(std::vector<uint8_t>(text.begin(), text.end()), false);
    EXPECT_TRUE(file.complete);
    ASSERT_EQ(3u, file.blocks.size()) << "the gamestate's block, the snapshot and the end, the footer";
    EXPECT_EQ(static_cast<uint32_t>(DEMO_VERSION), file.trailerVersion);
}

// An entity carries the mask of the active clients it was sent to (not its own client, not the
// ones the server hides it from) and is written as removed once it leaves the world.
TEST_F(DemoSnapshotTest, EntitiesCarryTheMaskOfTheClientsTheyWereSentToAndLeaveAsRemoved)
{
    for (int i = 0; i < 3; ++i)
        SetActive(i, true);
    game_entity_t *ent = G_Spawn();
    ent->r.linked = 1;
    ent->s.clientMask[0] = 1u << 1;
    const std::string sent = "Writing ClientMask (5) for entity " + std::to_string(ent->s.number) + "\n";
    const std::string removed = "NewNum (9999) > OldNum (" + std::to_string(ent->s.number) + "). Entity is removed\n";
    DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_ENTITIES);
    {
        StdoutCapture prints;
        Demo_WriteSnapshot();
        EXPECT_NE(std::string::npos, prints.Text().find(sent));
    }
    ent->r.linked = 0;
    svs.time += 100;
    {
        StdoutCapture prints;
        Demo_WriteSnapshot();
        const std::string text = prints.Text();
        EXPECT_NE(std::string::npos, text.find(removed)) << text;
    }
    G_FreeEntity(ent);
}

// A hidden entity (SVF_NOCLIENT) is left out of the film unless the server broadcasts it to
// some clients through r.clientMask; a linked visible one is always taken.
TEST_F(DemoSnapshotTest, AHiddenEntityIsRecordedOnlyWhileItIsBroadcast)
{
    SetActive(0, true);
    DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_ENTITIES);
    const struct {
        uint8_t svFlags;
        uint32_t broadcast;
        bool recorded;
    } cases[] = {{0, 0, true}, {SVF_NOCLIENT, 0, false}, {SVF_NOCLIENT, 1u << 0, true}};
    for (const auto &c : cases) {
        game_entity_t *ent = G_Spawn();
        ent->r.linked = 1;
        ent->r.svFlags = c.svFlags;
        ent->r.clientMask = c.broadcast;
        const std::string added = "EntityState: NewNum (" + std::to_string(ent->s.number) + ") < OldNum";
        {
            StdoutCapture prints;
            svs.time += 100;
            Demo_WriteSnapshot();
            EXPECT_EQ(c.recorded, prints.Text().find(added) != std::string::npos)
                << int(c.svFlags) << " " << c.broadcast;
        }
        ent->r.linked = 0;
        svs.time += 100;
        {
            StdoutCapture quiet;
            Demo_WriteSnapshot();
        }
        G_FreeEntity(ent);
    }
}

} // namespace

namespace {

// With extra profile data each snapshot lists, per client, the packets sent on its channel (at
// most 8, the rest counted with its extra bytes), then clears them.
TEST_F(DemoSnapshotTest, TheProfileBlockListsEachClientsPacketsAndExtraBytesOnce)
{
    using Pairs = std::vector<std::pair<int, int>>;
    struct Lists {
        Pairs packets;
        Pairs extra;
    };
    const auto writeAndRead = [] {
        uint8_t bytes[512];
        msg_t msg;
        MSG_Init(&msg, bytes, sizeof(bytes));
        Demo_WriteProfileBlock(&msg);
        MSG_InitReadOnly(&msg, bytes, msg.cursize);
        Lists lists;
        EXPECT_EQ(0, MSG_ReadBits(&msg, 1)) << "voice";
        EXPECT_EQ(0, MSG_ReadBits(&msg, 1)) << "upload";
        EXPECT_EQ(0, MSG_ReadBits(&msg, 1)) << "received";
        EXPECT_EQ(1, MSG_ReadBits(&msg, 1)) << "the active client's snapshot size";
        EXPECT_EQ(1, MSG_ReadBits(&msg, 5));
        MSG_ReadShort(&msg);
        EXPECT_EQ(0, MSG_ReadBits(&msg, 1));
        while (MSG_ReadBits(&msg, 1) && !msg.overflowed) {
            EXPECT_EQ(1, MSG_ReadBits(&msg, 5));
            while (MSG_ReadBits(&msg, 1) && !msg.overflowed) {
                const int size = MSG_ReadLong(&msg);
                lists.packets.emplace_back(size, MSG_ReadBits(&msg, 1));
            }
        }
        while (MSG_ReadBits(&msg, 1) && !msg.overflowed) {
            const int clientNum = MSG_ReadBits(&msg, 5);
            lists.extra.emplace_back(clientNum, MSG_ReadLong(&msg));
        }
        EXPECT_FALSE(msg.overflowed);
        return lists;
    };
    const auto count = [this] {
        for (int i = 0; i < 10; ++i)
            Demo_AddPacketProfile(&m_clients[1].netchan, 100 + i, i == 2);
        Demo_AddClientProfileBytes(3, 40);
        Demo_AddClientProfileBytes(DEMO_MAX_CLIENTS, 40);
    };
    SetActive(1, true);
    count();
    Lists lists = writeAndRead();
    EXPECT_TRUE(lists.packets.empty() && lists.extra.empty()) << "nothing is counted without the header's flag";

    demo.header.hasExtraProfileData = 1;
    count();
    lists = writeAndRead();
    EXPECT_EQ((Pairs{{100, 0}, {101, 0}, {102, 1}, {103, 0}, {104, 0}, {105, 0}, {106, 0}, {107, 0}}), lists.packets);
    EXPECT_EQ((Pairs{{1, 108 + 109}, {3, 40}}), lists.extra);
    lists = writeAndRead();
    EXPECT_TRUE(lists.packets.empty() && lists.extra.empty()) << "the totals were cleared";
}

} // namespace

namespace {

// Once the pooled storage names the film being uploaded, config string 2805 tells the clients.
TEST_F(DemoSnapshotTest, TheUploadsFileIdIsPublishedInConfigString2805)
{
    DemoContentServer server;
    server.SetPullUploads(false);
    server.SetUploadFileId(0x0110000000001234ull);
    Dvar_SetBool(demo_usefilesystem, false);
    Demo_StartUploadStream(0, "film");
    ASSERT_TRUE(Demo_IsStreamActive());
    char text[64];
    Demo_PublishStreamFileId();
    EXPECT_EQ(0u, Demo_GetStreamFileId()) << "no id yet";
    server.SetAnnounceFileId(true);
    Demo_PublishStreamFileId();
    EXPECT_EQ(0x0110000000001234ull, Demo_GetStreamFileId());
    SV_GetConfigstring(2805, text, sizeof(text));
    EXPECT_STREQ("76561193665303092", text) << "the id as %lld";
    Demo_StopStream();
    Dvar_SetBool(demo_usefilesystem, true);
}

} // namespace

namespace {

// A match's recording carries no animation times, in zombies games too: its snapshot ends with a
// 0 bit before the end byte.
TEST_F(DemoSnapshotTest, AMatchsSnapshotEndsWithoutAnimationTimes)
{
    for (const bool zombies : {false, true}) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
        SetActive(0, true);
        Demo_WriteSnapshot();
        // Bits go into bit bytes of their own between the whole bytes: the end byte is the last
        // byte and the animation-time bit the last bit written.
        const msg_t &msg = demo.msg;
        ASSERT_GT(msg.bit, 0) << zombies;
        EXPECT_EQ(14, msg.data[msg.cursize - 1]) << zombies;
        const int last = msg.bit - 1;
        EXPECT_EQ(0, (msg.data[last >> 3] >> (last & 7)) & 1) << "the animation-time bit, zombies " << zombies;
        svs.time += 100;
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

} // namespace
