// Snapshots as a client decodes them with the protocol's readers: the first one is a baseline
// snapshot, acknowledged ones become delta bases, entities attached to a player are filtered for
// that player, a client too far behind gets a full snapshot, and the interval backs off; the
// packet analysis counts what each message carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "game/g_local.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_chan.h"
#include "server/server.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_client_test_support.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "server/sv_send.h"
#include "server/sv_snapshot.h"
#include "support/engine_env.h"
#include "support/test_client.h"

namespace {

class SnapshotTest : public ServerClientTest {
protected:
    void SetUp() override
    {
        ServerClientTest::SetUp();
        if (!band_dedicated)
            band_dedicated = Dvar_RegisterInt("band_dedicated", 2048000, 0, INT_MAX, 0, "test");
    }

    server_client_t *Active(testclient::TestClient &client)
    {
        server_client_t *cl = ActivateClient(client);
        if (!cl)
            return nullptr;
        // The game state's last fragment goes once more in the next pass; the client takes it.
        SendPass();
        testclient::Bytes repeat;
        EXPECT_TRUE(client.ReceiveMessage(&repeat, kReplyTimeoutMs));
        return cl;
    }

    // One send pass a frame later, every client due.
    void SendPass()
    {
        svs.time += SV_FRAME_MSEC;
        for (int i = 0; i < svs.clientCount; ++i)
            svs.clients[i].nextSnapshotTime = 0;
        SV_SendClientMessages();
    }

    // The client acknowledges the last message it got.
    static void Acknowledge(server_client_t *cl)
    {
        cl->messageAcknowledge = cl->netchan.outgoingSequence - 1;
        cl->deltaMessage = cl->messageAcknowledge;
    }

    // Passes whose snapshots the client receives and acknowledges; false when one did not arrive.
    bool ReceiveAndAcknowledge(testclient::TestClient &client, server_client_t *cl, int passes)
    {
        testclient::Snapshot snapshot;
        for (int pass = 0; pass < passes; ++pass) {
            SendPass();
            if (!client.ReceiveSnapshot(&snapshot, kReplyTimeoutMs))
                return false;
            Acknowledge(cl);
        }
        return true;
    }

    // An entity of the map attached to a player.
    static void Attach(int number, int eType, int parent)
    {
        game_entity_t *ent = &g_entities[number];
        ent->s.number = number;
        ent->s.eType = static_cast<int16_t>(eType);
        ent->s.clientLinkInfo = parent + 1;
        ent->r.linked = 1;
        sv.num_entities = std::max(sv.num_entities, number + 1);
    }

    static void Detach(int number)
    {
        g_entities[number].r.linked = 0;
        g_entities[number].s.clientLinkInfo = 0;
    }

    static bool Has(const std::vector<int> &list, int number)
    {
        return std::find(list.begin(), list.end(), number) != list.end();
    }
};

TEST_F(SnapshotTest, TheFirstSnapshotIsABaselineThenAcknowledgedFramesBecomeDeltaBases)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Active(client);
    ASSERT_NE(nullptr, cl);
    SendPass();
    testclient::Snapshot first;
    ASSERT_TRUE(client.ReceiveSnapshot(&first, kReplyTimeoutMs));
    EXPECT_TRUE(first.flags & SNAPFLAG_BASELINE);
    EXPECT_EQ(0, first.deltaNum);
    EXPECT_TRUE(first.clients.empty());
    EXPECT_TRUE(first.actors.empty());
    EXPECT_EQ(svs.time, first.serverTime);

    // Acknowledging the baseline: a full snapshot coded against the baseline entities.
    Acknowledge(cl);
    SendPass();
    testclient::Snapshot second;
    ASSERT_TRUE(client.ReceiveSnapshot(&second, kReplyTimeoutMs));
    EXPECT_FALSE(second.flags & SNAPFLAG_BASELINE);
    EXPECT_EQ(0, second.deltaNum);
    EXPECT_TRUE(Has(second.clients, static_cast<int>(cl - svs.clients)));
    EXPECT_EQ(1, cl->hasAckedBaselineData);

    Acknowledge(cl);
    SendPass();
    testclient::Snapshot third;
    ASSERT_TRUE(client.ReceiveSnapshot(&third, kReplyTimeoutMs));
    EXPECT_EQ(1, third.deltaNum);
    EXPECT_EQ(second.clients, third.clients);
    EXPECT_EQ(second.entities, third.entities);
    EXPECT_STREQ("", SV_GetNoDeltaReason(static_cast<int>(cl - svs.clients)));
}

TEST_F(SnapshotTest, AWeaponModelOnPlayerThreeIsHiddenFromPlayerThreeAndAGrenadeOnItIsNot)
{
    std::vector<testclient::TestClient *> clients;
    std::vector<server_client_t *> slots;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(&NewClient(0x100 + i));
        slots.push_back(Active(*clients.back()));
        ASSERT_NE(nullptr, slots.back());
    }
    ASSERT_EQ(3, slots[3] - svs.clients);
    Attach(40, ET_GENERAL, 3);
    Attach(41, ET_MISSILE, 3);
    // The snapshots the first ones got while the others joined.
    for (testclient::TestClient *client : clients) {
        testclient::Snapshot earlier;
        while (client->ReceiveSnapshot(&earlier, 0)) {
        }
    }
    // The first snapshots hold the map's baseline, taken before the two were attached; the
    // live frames after it carry them through each player's filter.
    for (int pass = 0; pass < 3; ++pass) {
        SendPass();
        for (int i = 0; i < 4; ++i) {
            testclient::Snapshot snapshot;
            ASSERT_TRUE(clients[i]->ReceiveSnapshot(&snapshot, kReplyTimeoutMs)) << i;
            const bool baseline = (snapshot.flags & SNAPFLAG_BASELINE) != 0;
            EXPECT_EQ(pass == 0, baseline) << i;
            EXPECT_EQ(!baseline && i != 3, Has(snapshot.entities, 40)) << i << " pass " << pass;
            EXPECT_EQ(!baseline, Has(snapshot.entities, 41)) << i << " pass " << pass;
            EXPECT_FALSE(Has(snapshot.entities, i)) << i;
            Acknowledge(slots[i]);
        }
    }
    Detach(40);
    Detach(41);
}

TEST_F(SnapshotTest, FifteenUnacknowledgedMessagesGiveAFullSnapshotOutOfBackup)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Active(client);
    ASSERT_NE(nullptr, cl);
    const int clientNum = static_cast<int>(cl - svs.clients);
    SendPass();
    testclient::Snapshot snapshot;
    ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, kReplyTimeoutMs));
    Acknowledge(cl);
    SendPass();
    ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, kReplyTimeoutMs));
    const int acknowledged = cl->netchan.outgoingSequence - 1;
    for (int i = 0; i < 14; ++i) {
        SendPass();
        ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, kReplyTimeoutMs));
        cl->deltaMessage = acknowledged;
        cl->messageAcknowledge = acknowledged;
    }
    EXPECT_EQ(cl->netchan.outgoingSequence - acknowledged, 15);
    SendPass();
    ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, kReplyTimeoutMs));
    EXPECT_EQ(0, snapshot.deltaNum);
    EXPECT_STREQ("out_of_backup", SV_GetNoDeltaReason(clientNum));
}

TEST_F(SnapshotTest, ABaseClientListOutOfOrderDropsTheClientWithTheListsReport)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Active(client);
    ASSERT_NE(nullptr, cl);
    ASSERT_TRUE(ReceiveAndAcknowledge(client, cl, 2));
    // The acknowledged frame's client list, pointed at older ring slots that hold clients 5 then 3.
    client_snapshot_t *base = &cl->frames[cl->deltaMessage & svs.packetBackupMask];
    const int first = svs.nextSnapshotClients - 10;
    for (int i = 0; i < 2; ++i) {
        client_state_t *state = &svs.snapshotClients[(first + i) % svs.numSnapshotClients];
        *state = {};
        state->clientIndex = i == 0 ? 5 : 3;
    }
    base->firstClientIndex = first;
    base->clientCount = 2;
    EnginePrintCapture prints;
    SendPass();
    EXPECT_TRUE(prints.Saw("** Client index LE msg->lastEntityRef:\n**   lastEntityRef is 5  clientIndex is 3\n**   "
                           "newnum 9999  oldnum 3  from_num_clients 2  to_num_clients 1\n**   from_first_client " +
                           std::to_string(first) + "  to_first_client "))
        << prints.Text();
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
}

TEST_F(SnapshotTest, TheIntervalBacksOffPastSevenUnacknowledgedMessages)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Active(client);
    ASSERT_NE(nullptr, cl);
    cl->netchan.outgoingSequence = 100;
    const int outgoing = cl->netchan.outgoingSequence;
    struct Case {
        int unacknowledged;
        int msec;
    };
    const Case cases[] = {{0, 100}, {7, 100}, {8, 150}, {12, 350}, {25, 1000}, {40, 1000}};
    for (const Case &c : cases) {
        cl->deltaMessage = outgoing - c.unacknowledged;
        EXPECT_EQ(c.msec, SV_GetClientSnapshotMsec(cl, -1)) << c.unacknowledged;
    }
    cl->deltaMessage = -1;
    EXPECT_EQ(100, SV_GetClientSnapshotMsec(cl, -1));
    cl->header.state = CS_CONNECTED;
    EXPECT_EQ(1000, SV_GetClientSnapshotMsec(cl, -1));
    cl->header.state = CS_ACTIVE;
}

TEST_F(SnapshotTest, BoostingNeedsAnUploadMeasureAboveTheBudgetAndSystemLinkClientsAreDueEveryFrame)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Active(client);
    ASSERT_NE(nullptr, cl);
    cl->deltaMessage = cl->netchan.outgoingSequence;
    // No bandwidth test has measured the upload: everyone stays at 10 snapshots a second.
    EngineEnv_SetDvar(sv_rateBoostingEnabled, 1);
    EXPECT_EQ(100, SV_GetRateBoostMsec());
    EXPECT_EQ(100, SV_GetClientSnapshotMsec(cl, -1));
    EXPECT_FALSE(SV_IsRateBoosting());
    EngineEnv_SetDvar(sv_rateBoostingEnabled, 0);
    cl->rateDelayed = 1;
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, true);
    EXPECT_EQ(-1, SV_GetClientSnapshotMsec(cl, -1));
    EXPECT_EQ(0, cl->rateDelayed);
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, false);
    EXPECT_EQ(100, SV_GetClientSnapshotMsec(cl, -1));
}

TEST_F(SnapshotTest, OnTheBoostedRateAnOnlineSnapshotMayBeCodedAgainstTheOneJustBefore)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = Active(client);
    ASSERT_NE(nullptr, cl);
    testclient::Snapshot snapshot;
    ASSERT_TRUE(ReceiveAndAcknowledge(client, cl, 2));
    Com_SessionMode_SetOnlineGame(true);
    EngineEnv_SetDvar(sv_rateBoostingEnabled, 1);
    // Nothing more is acknowledged. A snapshot 50 ms after the previous one is coded against that
    // one, at most every 100 ms; the one between goes against the acknowledged message.
    const int acknowledged = cl->deltaMessage;
    const int deltaNums[] = {1, 2, 1};
    for (int expected : deltaNums) {
        SendPass();
        ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, kReplyTimeoutMs));
        EXPECT_EQ(expected, snapshot.deltaNum);
        EXPECT_EQ(acknowledged, cl->deltaMessage);
    }
    EngineEnv_SetDvar(sv_rateBoostingEnabled, 0);
    Com_SessionMode_SetOnlineGame(false);
}

TEST_F(SnapshotTest, TheOneShotDebugDvarsPrintTheNextSnapshotOnly)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    const dvar_t *once = Dvar_FindVar("sv_debugPacketContentsForClientThisFrame");
    ASSERT_NE(nullptr, once);
    Dvar_SetBool(once, true);
    EnginePrintCapture prints;
    SendPass();
    EXPECT_EQ(1, prints.Count("Starting snapshot for tester"));
    EXPECT_EQ(1, prints.Count("Snapshot finished for tester"));
    EXPECT_FALSE(Dvar_GetBool(once));
    EXPECT_FALSE(Dvar_GetBool(sv_debugPacketContents));
    SendPass();
    EXPECT_EQ(1, prints.Count("Starting snapshot for tester"));
    // The Huffman table is printed with the next message only.
    const dvar_t *huffman = Dvar_FindVar("sv_showHuffmanData");
    ASSERT_NE(nullptr, huffman);
    Dvar_SetBool(huffman, true);
    SendPass();
    EXPECT_FALSE(Dvar_GetBool(huffman));
    EXPECT_TRUE(prints.Saw("\t\t// 255\n"));
}

// The analysed bits of each message line (">>> MESSAGE: ... analysed/uncompressed-bits <<<").
std::vector<int> AnalysedBits(const std::string &prints)
{
    std::vector<int> bits;
    for (size_t at = prints.find(">>> MESSAGE:"); at != std::string::npos; at = prints.find(">>> MESSAGE:", at + 1)) {
        const size_t end = prints.find(" <<<", at);
        const size_t slash = prints.rfind('/', end);
        const size_t space = prints.rfind(' ', slash);
        bits.push_back(std::stoi(prints.substr(space + 1, slash - space - 1)));
    }
    return bits;
}

int SumOfEntityDeltaBits(const std::string &prints)
{
    int sum = 0;
    for (size_t at = prints.find("Entity "); at != std::string::npos; at = prints.find("Entity ", at + 1)) {
        int number = 0;
        int bits = 0;
        if (std::sscanf(prints.c_str() + at, "Entity %d delta %d bits\n", &number, &bits) == 2)
            sum += bits;
    }
    return sum;
}

// Packet analysis: every message's reliable commands count towards its analysed bits; under
// quick inspection each changed entity is printed with its bits, which count as well; a new
// baseline snapshot is announced even to a client that acknowledged nothing yet.
TEST_F(SnapshotTest, AnalysedBitsCountTheCommandsAlwaysAndEachChangedEntityUnderQuickInspection)
{
    testclient::TestClient &client = NewClient();
    const dvar_t *developerDvar = Dvar_FindVar("developer");
    ASSERT_NE(nullptr, developerDvar);
    EngineEnv_SetDvar(developerDvar, 1);
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    EngineEnv_SetDvar(sv_printMessageSize, 1);
    {
        EnginePrintCapture prints;
        SendPass();
        EXPECT_TRUE(prints.Saw("tester: Sending baseline snapshot\n")) << prints.Text();
    }
    // Without quick inspection only the command block is analysed.
    SV_SendServerCommand(cl, SV_CMD_RELIABLE, "%c \"%s\"", 'e', "a command to analyse");
    {
        EnginePrintCapture prints;
        SendPass();
        const std::vector<int> bits = AnalysedBits(prints.Text());
        ASSERT_EQ(1u, bits.size()) << prints.Text();
        EXPECT_GT(bits[0], 0) << prints.Text();
        EXPECT_FALSE(prints.Saw("delta ")) << prints.Text();
    }
    const dvar_t *quick = Dvar_FindVar("sv_debugPacketContentsQuick");
    ASSERT_NE(nullptr, quick);
    EngineEnv_SetDvar(quick, 1);
    {
        EnginePrintCapture prints;
        cl->deltaMessage = -1;
        SendPass();
        const std::string text = prints.Text();
        const int entityBits = SumOfEntityDeltaBits(text);
        EXPECT_GT(entityBits, 0) << text;
        const std::vector<int> bits = AnalysedBits(text);
        ASSERT_EQ(1u, bits.size()) << text;
        EXPECT_GE(bits[0], entityBits) << text;
    }
    EngineEnv_SetDvar(quick, 0);
    EngineEnv_SetDvar(sv_printMessageSize, 0);
    EngineEnv_SetDvar(developerDvar, 0);
}

} // namespace
