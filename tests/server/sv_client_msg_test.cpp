// A connected client's packets: reliable commands under flood protection, the move block with its
// count checks, commands from the future, the user info's rules, and the game's command run
// (clamping and the inactivity timer) on an active client.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "game/g_client_think.h"
#include "game/g_cmds.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/msg_usercmd.h"
#include "universal/com_filters.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_client_msg.h"
#include "server/sv_client_test_support.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/test_client.h"
#include "universal/info_string.h"
#include "win32/win_net_addr.h"

namespace {

class ClientMessageTest : public ServerClientTest {
protected:
    void TearDown() override
    {
        EngineEnv_SetDvar(sv_floodprotect, 4);
        EngineEnv_SetDvar(g_inactivity, 0);
        ServerClientTest::TearDown();
    }

    // One packet of reliable commands read as the server reads them.
    void SendCommands(server_client_t *cl, const std::vector<std::string> &texts)
    {
        uint8_t data[4096];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        for (const std::string &text : texts) {
            MSG_WriteBits(&msg, CLC_CLIENTCOMMAND, CLC_OP_BITS);
            // The numbers start at 1 and go on from one packet to the next; one left out would
            // read as a lost command and drop the client.
            MSG_WriteBits(&msg, ++m_sequence, 32);
            MSG_WriteString(&msg, text.c_str());
        }
        MSG_WriteBits(&msg, CLC_EOF, CLC_OP_BITS);
        msg_t read = msg;
        MSG_BeginReading(&read);
        int op = -1;
        EXPECT_TRUE(SV_ReadClientCommands(&read, cl, false, &op));
        EXPECT_EQ(CLC_EOF, op);
    }

    // The command the game last answered as unknown: the game saw it.
    static std::string LastGameCommand(const server_client_t *cl)
    {
        const std::string key = "GAME_UNKNOWNCLIENTCOMMAND\x15";
        // Goes from the newest command back, so the latest answer wins. The command's name stands
        // between the key and the closing quote: for an answer about c4 the text after the key is
        // c4 and a quote, and c4 is returned. An empty string means that no such answer was found.
        for (int seq = cl->reliableSequence; seq > 0; --seq) {
            const std::string text = SV_GetReliableCommandText(cl, seq);
            const size_t at = text.find(key);
            if (at != std::string::npos)
                return text.substr(at + key.size(), text.find('"', at) - at - key.size());
        }
        return "";
    }

    // An active client whose last command ran at 7,000 ms, on a server at 8,000 ms.
    server_client_t *ActiveMover()
    {
        server_client_t *cl = ActivateClient(NewClient());
        if (cl) {
            svs.time = 8000;
            // A move at 7,000 or before is old to the server; the tests send 7,050 and later as
            // new ones.
            cl->lastUsercmd.serverTime = 7000;
        }
        return cl;
    }

    int m_sequence = 0;
};

TEST_F(ClientMessageTest, AFifthCommandWithinTheFloodWindowIsNotGivenToTheGameButTeamCommandsAre)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    EngineEnv_SetDvar(sv_floodprotect, 4);
    svs.time = 10000;
    SendCommands(cl, {"c1", "c2", "c3", "c4"});
    EXPECT_EQ("c4", LastGameCommand(cl));
    // c1 to c4 have used up the budget at this same server time. c5 is still read and kept as the
    // last command string, so the sequence stays whole, but it does not reach the game.
    SendCommands(cl, {"c5"});
    EXPECT_EQ("c4", LastGameCommand(cl));
    EXPECT_EQ("c5", std::string(cl->lastClientCommandString));
    SendCommands(cl, {"team axis"});
    EXPECT_EQ("team", LastGameCommand(cl));
    // The team command got through without giving the budget back: c6 is refused as c5 was.
    SendCommands(cl, {"c6"});
    EXPECT_EQ("team", LastGameCommand(cl));
    // 800 ms later the budget is whole again.
    svs.time += FLOOD_WINDOW_MSEC;
    SendCommands(cl, {"c7"});
    EXPECT_EQ("c7", LastGameCommand(cl));

    // The server's own table still runs a flooded command.
    SendCommands(cl, {"c8", "c9", "c10", "c11"});
    // c7 to c10 fill the window and c11 goes over it, so userinfo arrives flooded too. It takes
    // effect all the same, with the rate of 200000 held to 90000.
    SendCommands(cl, {"userinfo \"\\name\\renamed player\\rate\\200000\""});
    EXPECT_STREQ("renamed player", cl->name);
    EXPECT_EQ(90000, cl->rate);
}

TEST_F(ClientMessageTest, ACommandGapDropsTheClient)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    m_sequence = 5;
    uint8_t data[256];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteBits(&msg, CLC_CLIENTCOMMAND, CLC_OP_BITS);
    // The client's last command is number 0, so 3 skips 1 and 2, the two reported as lost.
    MSG_WriteBits(&msg, 3, 32);
    MSG_WriteString(&msg, "score");
    MSG_BeginReading(&msg);
    int op = 0;
    EnginePrintCapture prints;
    EXPECT_FALSE(SV_ReadClientCommands(&msg, cl, false, &op));
    EXPECT_TRUE(prints.Saw("Client tester lost 2 clientCommands"));
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
}

TEST_F(ClientMessageTest, AMoveBlockOutsideOneToThirtyTwoCommandsIsIgnoredWhole)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    struct Case {
        int count;
        const char *print;
    };
    const Case cases[] = {{33, "cmdCount > MAX_PACKET_USERCMDS\n"}, {0, "cmdCount < 1\n"}};
    for (const Case &c : cases) {
        uint8_t data[256];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        // The packet holds nothing past the count byte, so the count has to be refused before a
        // command is read. 33 is one above the limit and 0 one below the least allowed.
        MSG_WriteByte(&msg, c.count);
        MSG_BeginReading(&msg);
        const int before = cl->lastUsercmd.serverTime;
        EnginePrintCapture prints;
        SV_UserMove(cl, &msg, true);
        EXPECT_TRUE(prints.Saw(c.print)) << c.count;
        EXPECT_EQ(before, cl->lastUsercmd.serverTime);
    }
}

// The prediction block after the commands: the predicted origin and its time, then for a rider
// the predicted vehicle origin (without the detail block).
struct MovePrediction {
    vec3_t origin;
    int time;
    bool riding;
    vec3_t vehicleOrigin;
};

static void WritePrediction(msg_t *msg, const MovePrediction &prediction)
{
    // The float's bits go out as they are, with no rounding, so the server reads back the
    // identical value.
    for (float value : prediction.origin)
        MSG_WriteLong(msg, std::bit_cast<int32_t>(value));
    MSG_WriteLong(msg, prediction.time);
    // One bit says whether a vehicle follows. A walker's block ends there; a rider's goes on with
    // the vehicle origin and a last zero bit that stands for no detail block.
    if (!prediction.riding) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    for (float value : prediction.vehicleOrigin)
        MSG_WriteLong(msg, std::bit_cast<int32_t>(value));
    MSG_WriteBit0(msg);
}

// A move block of commands at the given times, keyed as the client keys it; a weapon given
// replaces the player state's in every command.
static void WriteMoveBlock(server_client_t *cl, msg_t *msg, const std::vector<int> &times,
                           const Weapon *weapon = nullptr, const MovePrediction &prediction = {})
{
    MSG_WriteByte(msg, static_cast<int>(times.size()));
    const char *acknowledged = cl->reliableCommandInfo[cl->reliableAcknowledge & 127].cmd;
    // The reader has to arrive at the same key, so the checksum, the acknowledged message and the
    // acknowledged command's text are taken from the client's slot as it stands now. The commands
    // sit in a ring of 128, hence the mask of 127, and a slot with no text hashes as an empty
    // string.
    const int key = sv.checksumFeed ^ cl->messageAcknowledge ^ Com_HashKey(acknowledged ? acknowledged : "", 32);
    user_cmd_t previous = {};
    // The deltas start from a command made out of the player state, which the reader can build for
    // itself, so this base is not sent.
    MSG_PlayerStateToUsercmd(G_GetPlayerState(static_cast<int>(cl - svs.clients)), &previous);
    for (int time : times) {
        user_cmd_t cmd = previous;
        cmd.serverTime = time;
        if (weapon)
            cmd.weapon = *weapon;
        MSG_WriteDeltaUsercmdKey(msg, key, &previous, &cmd, false);
        // Each command is the base for the next one, so they can be read back just in the order
        // written.
        previous = cmd;
    }
    WritePrediction(msg, prediction);
}

// The block read as the server reads a client's moves.
static void SendMoves(server_client_t *cl, const std::vector<int> &times, const Weapon *weapon = nullptr,
                      const MovePrediction &prediction = {})
{
    uint8_t data[1024];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    WriteMoveBlock(cl, &msg, times, weapon, prediction);
    MSG_BeginReading(&msg);
    SV_UserMove(cl, &msg, true);
}

TEST_F(ClientMessageTest, NewerMovesRunInOrderAndACommandFromTheFutureIsNot)
{
    server_client_t *cl = ActiveMover();
    ASSERT_NE(nullptr, cl);
    // 6900 lies before the last command at 7000 and is passed over; 7050 and 7100 are new and
    // leave 7100 as the last.
    SendMoves(cl, {6900, 7050, 7100});
    EXPECT_EQ(7100, cl->lastUsercmd.serverTime);
    EXPECT_EQ(cl->messageAcknowledge, cl->deltaMessage);

    EnginePrintCapture prints;
    user_cmd_t future = {};
    // One millisecond past the furthest time the server takes; the refusal leaves 7100 in place.
    future.serverTime = svs.time + MAX_USERCMD_AHEAD_MSEC + 1;
    SV_ClientThink(cl, &future);
    EXPECT_EQ(7100, cl->lastUsercmd.serverTime);
    EXPECT_TRUE(prints.Saw("Invalid command time"));
}

// The two prediction bits that begin the rider's player state in a snapshot written for him.
static std::string PredictionBitsFor(server_client_t *cl, const player_state_t &ps)
{
    static uint8_t data[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    SnapshotWriteInfo info = {};
    info.client = cl;
    info.clientNum = static_cast<int>(cl - svs.clients);
    info.hasDeltaBase = true;
    // The state is written as a delta against itself, so no changed field comes into it and the
    // first two bits read back are the prediction bits.
    MSG_WriteDeltaPlayerstate(&info, &msg, svs.time, &ps, &ps);
    EXPECT_FALSE(msg.overflowed);
    MSG_BeginReading(&msg);
    std::string bits;
    // A 0 means that the client's own prediction stands and the value is left out, a 1 that it is
    // sent. The first bit is for the player's own origin, the second for the vehicle's.
    bits += MSG_ReadBit(&msg) ? '1' : '0';
    bits += MSG_ReadBit(&msg) ? '1' : '0';
    return bits;
}

TEST_F(ClientMessageTest, ARidersVehiclePredictionLeavesTheVehicleOutOfHisSnapshots)
{
    server_client_t *cl = ActiveMover();
    ASSERT_NE(nullptr, cl);
    // A copy: the vehicle goes into the state handed to PredictionBitsFor, while the game's own
    // player state is left alone.
    player_state_t ps = *G_GetPlayerState(static_cast<int>(cl - svs.clients));
    ps.commandTime = 7050;
    ps.vehicleState.entity = 200;
    ps.vehicleState.origin[0] = 512.0f;
    ps.vehicleState.origin[1] = -64.5f;
    ps.vehicleState.origin[2] = 40.0f;

    MovePrediction riding = {};
    std::memcpy(riding.origin, ps.origin, sizeof(riding.origin));
    riding.time = ps.commandTime;
    riding.riding = true;
    std::memcpy(riding.vehicleOrigin, ps.vehicleState.origin, sizeof(riding.vehicleOrigin));
    // The prediction's time is 7050, as is the command time in ps, and both origins are byte
    // copies, so both parts match and the bits are 00.
    SendMoves(cl, {7050}, nullptr, riding);
    EXPECT_EQ(0, std::memcmp(cl->predictedVehicleOrigin, ps.vehicleState.origin, sizeof(cl->predictedVehicleOrigin)));
    EXPECT_EQ(7050, cl->predictedVehicleServerTime);
    EXPECT_EQ("00", PredictionBitsFor(cl, ps));

    // A vehicle prediction for another time, or none at all, sends the vehicle again.
    riding.time = 7000;
    // The prediction is now for 7000 while ps still stands at 7050, so neither part counts,
    // although the origins are unchanged.
    SendMoves(cl, {7100}, nullptr, riding);
    EXPECT_EQ("11", PredictionBitsFor(cl, ps));
    MovePrediction walking = riding;
    walking.time = ps.commandTime;
    walking.riding = false;
    SendMoves(cl, {7150}, nullptr, walking);
    EXPECT_EQ(0, cl->predictedVehicleServerTime);
    // Without riding, the stored vehicle time is 0. The player's own prediction matches again,
    // giving 0 for the first bit, and the vehicle has to be sent, giving 1 for the second.
    EXPECT_EQ("01", PredictionBitsFor(cl, ps));
}

TEST_F(ClientMessageTest, AWeaponNotHeldBecomesTheHeldOneAndAnUnregisteredWeaponDropsTheClient)
{
    server_client_t *cl = ActiveMover();
    ASSERT_NE(nullptr, cl);
    player_state_t *ps = G_GetPlayerState(static_cast<int>(cl - svs.clients));
    const Weapon notHeld = BG_MakeWeapon(7);
    // The command still runs, with its weapon swapped for the one in the player state, so the
    // client is not dropped for it.
    SendMoves(cl, {7050}, &notHeld);
    EXPECT_EQ(7050, cl->lastUsercmd.serverTime);
    EXPECT_EQ(ps->weapon.weaponData, cl->lastUsercmd.weapon.weaponData);

    // A held slot naming a weapon that was never registered: the keys of the two ends disagree.
    const Weapon unregistered = BG_MakeWeapon(BG_GetNumWeapons() + 1);
    // Writing it into a held slot gets the command past the replacement tested above, so it is the
    // missing registration that is caught.
    ps->heldWeapons[0].weapon = unregistered;
    EnginePrintCapture prints;
    SendMoves(cl, {7100}, &unregistered);
    EXPECT_TRUE(prints.Saw("Encountered corrupt user command."));
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
    EXPECT_EQ(7050, cl->lastUsercmd.serverTime);
}

TEST_F(ClientMessageTest, UserInfoNamesRatesAndFallbacks)
{
    testclient::TestClient &first = NewClient();
    server_client_t *a = ActivateClient(first, "Player");
    testclient::TestClient &second = NewClient();
    server_client_t *b = ActivateClient(second, "other");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    const int bNum = static_cast<int>(b - svs.clients);
    struct Case {
        const char *name;
        const char *rate;
        std::string expectName;
        int expectRate;
    };
    // In turn: a name that begins with three blanks is refused for the fallback with the slot
    // number, and the empty rate gives 5000; player clashes with Player regardless of case and
    // gets the slot number added; the last name is kept. Rates of 200000 and 10 end at the limits,
    // 90000 and 1000.
    const Case cases[] = {
        {"   ab", "", "Unknown Soldier " + std::to_string(bNum), 5000},
        {"player", "200000", "player " + std::to_string(bNum), 90000},
        {"Someone", "10", "Someone", 1000},
    };
    for (const Case &c : cases) {
        // Emptied so that nothing from the connect or from the case before remains in the user
        // info.
        std::strcpy(b->userinfo, "");
        Info_SetValueForKey(b->userinfo, "name", c.name);
        Info_SetValueForKey(b->userinfo, "rate", c.rate);
        SV_UserinfoChanged(b);
        EXPECT_EQ(c.expectName, std::string(b->name)) << c.name;
        EXPECT_EQ(c.expectRate, b->rate) << c.name;
    }
}

TEST_F(ClientMessageTest, ACommandFiveSecondsAheadRunsAtLevelTimePlusTwoHundred)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    game_entity_t *ent = &g_entities[cl - svs.clients];
    // bgs points at the level's state for the length of the call and is cleared afterwards, as in
    // the run helper of the next test.
    bgs = &level_bgs;
    user_cmd_t cmd = {};
    cmd.serverTime = level.time + 5000;
    G_RunClientCommand(ent, &cmd);
    bgs = nullptr;
    // The time is cut back in the command itself, from 5,000 ms ahead to 200, and the player state
    // then ends at that time.
    EXPECT_EQ(level.time + CLIENT_COMMAND_AHEAD_MSEC, cmd.serverTime);
    EXPECT_EQ(level.time + CLIENT_COMMAND_AHEAD_MSEC, ent->client->ps.commandTime);
}

TEST_F(ClientMessageTest, AnIdlePlayerIsWarnedAtTwentySecondsAndDroppedAfterThirty)
{
    testclient::TestClient &client = NewClient();
    server_client_t *cl = ActivateClient(client);
    ASSERT_NE(nullptr, cl);
    EngineEnv_SetDvar(g_inactivity, 30);
    game_entity_t *ent = &g_entities[cl - svs.clients];
    ent->client->sess.sessionState = SESS_STATE_PLAYING;
    // Later than both clocks, so the first command is new to the player and the level time does
    // not go back.
    const int start = std::max(level.time, ent->client->ps.commandTime) + 1000;
    const auto run = [&](int time, int forward) {
        level.time = time;
        user_cmd_t cmd = {};
        cmd.serverTime = time;
        cmd.forwardmove = static_cast<int8_t>(forward);
        bgs = &level_bgs;
        G_RunClientCommand(ent, &cmd);
        bgs = nullptr;
    };
    const auto lastCommand = [&] {
        const char *text = cl->reliableCommandInfo[cl->reliableSequence & 127].cmd;
        return std::string(text ? text : "");
    };
    // The one command with movement starts the timer at start + 50. At 20000 the player has been
    // idle for 19,950 ms, with no warning yet; at 20100 it is 20,050 and the warning goes out. At
    // 30050 it is exactly 30,000 and he stays; at 30100 he is dropped.
    run(start + 50, 127);
    run(start + 20000, 0);
    EXPECT_EQ(std::string::npos, lastCommand().find("GAME_INACTIVEDROPWARNING"));
    run(start + 20100, 0);
    EXPECT_EQ(") \"GAME_INACTIVEDROPWARNING\"", lastCommand());
    run(start + 30050, 0);
    EXPECT_EQ(CS_ACTIVE, cl->header.state);
    run(start + 30100, 0);
    EXPECT_EQ(CS_ZOMBIE, cl->header.state);
}

} // namespace

namespace {

std::string ConfigString(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// The server's own address record as the config strings write it.
std::string OwnAddressText()
{
    // Two hex digits for each byte of the address, and the terminator.
    char text[2 * XNADDR_SIZE + 1];
    NET_XNAddrToString(NET_GetLocalXNAddr(false), text);
    return text;
}

} // namespace

// A remote player's user info gives his xuid record and emblem at once, signed in to the online
// service or not; the local player's record carries the server's own address, and the map spawn's
// pass over the slots keeps him.
TEST_F(ClientMessageTest, TheXuidRecordAndEmblemComeWithTheUserInfoAndTheLocalPlayerHasTheOwnAddress)
{
    testclient::TestClient &remote = NewClient();
    ASSERT_EQ("connectResponse", ChallengeAndConnect(remote, "\\xuid\\1234abcd\\natType\\1\\emblem\\7"));
    server_client_t *cl = SlotOf(remote);
    ASSERT_NE(nullptr, cl);
    const int slot = static_cast<int>(cl - svs.clients);
    // rfind with position 0 can match just at the very start, so this checks that the record
    // begins with the xuid and a blank.
    EXPECT_EQ(0, ConfigString(CS_CLIENT_XUIDS + slot).rfind("1234abcd ", 0)) << ConfigString(CS_CLIENT_XUIDS + slot);
    EXPECT_EQ("7", ConfigString(CS_CLIENT_EMBLEMS + slot));

    server_client_t *host = ActivateClient(NewClient(), "host");
    ASSERT_NE(nullptr, host);
    const int hostSlot = static_cast<int>(host - svs.clients);
    host->netchan.remoteAddress = netadr_t{};
    // The client becomes the local player after it has connected; the SV_UserinfoChanged call
    // below then writes the server's own address into its record.
    host->netchan.remoteAddress.type = NA_LOOPBACK;
    Info_SetValueForKey(host->userinfo, "xuid", "abc");
    Info_SetValueForKey(host->userinfo, "natType", "2");
    Info_SetValueForKey(host->userinfo, "emblem", "3");
    SV_UserinfoChanged(host);
    const std::string own = "abc " + OwnAddressText() + " 2 0 0";
    EXPECT_EQ(own, ConfigString(CS_CLIENT_XUIDS + hostSlot));

    EnginePrintCapture prints;
    SV_SetClientXuidConfigStrings();
    EXPECT_FALSE(prints.Saw("EXE_TRANSMITERROR")) << prints.Text();
    EXPECT_EQ(CS_ACTIVE, host->header.state);
    // This pass writes the id as a decimal number, so 0xabc shows as 2748 where the user info path
    // above gave abc; the rest of the record is unchanged.
    EXPECT_EQ(std::to_string(0xabc) + " " + OwnAddressText() + " 2 0 0", ConfigString(CS_CLIENT_XUIDS + hostSlot));
    EXPECT_EQ("3", ConfigString(CS_CLIENT_EMBLEMS + hostSlot));
}
