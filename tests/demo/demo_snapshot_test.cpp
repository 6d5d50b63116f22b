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
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "server/server.h"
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
    Demo_WriteSnapshot();
    ASSERT_EQ(1, demo.footer.connectedPlayerCount);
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

} // namespace
