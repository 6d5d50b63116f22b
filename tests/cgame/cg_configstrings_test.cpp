// Config-string changes in the client game on the local-client harness.
#include <gtest/gtest.h>

#include "client/client.h"
#include "qcommon/net_oob.h"

#include "client/cl_gamestate.h"

#include <string>
#include <vector>

#include "cgame/cg_configstrings.h"
#include "cgame/cg_main.h"
#include "client_mp/party_data.h"
#include "live/live_session.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_script_fog.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/script_fog_reset.h"

namespace {

// The wall time since the start has to be covered by the scale summed over the ramp. At a constant
// scale of 2, 500 ms of now minus start are reached after 250 ms of ramp, and a result outside the
// ramp is held between 0 and the duration.
TEST(CgTimescale, ElapsedRampTimeIsClampedToTheDuration)
{
    struct Case {
        int start, duration;
        float s0, s1;
        int now;
        int expected;
    };
    // The decelerating row can be worked by hand: from 1 to 0 over 1000 ms the covered time after
    // e ms is e - e*e/2000. Setting that to 250 gives e = 1000 * (1 - sqrt(0.5)) = 292.9, and the
    // integer result drops the fraction.
    const Case cases[] = {
        {5000, 1000, 1.0f, 0.5f, 4000, 0},      // starts in the future
        {1000, 1000, 1.0f, 0.5f, 1000, 0},      // starts now
        {1000, 1000, 1.0f, 1.0f, 1500, 500},    // constant scale: linear
        {1000, 1000, 2.0f, 2.0f, 1500, 250},    // constant scale 2: half as long
        {1000, 1000, 0.0f, 0.0f, 1500, 1000},   // a stopped clock never ends: the end
        {1000, 1000, 1.0f, 0.5f, 9000, 1000},   // already over
        {1000, 1000, 1.0f, 0.0f, 1250, 292},    // decelerating
        {1000, 0, 1.0f, 0.5f, 1500, 0},         // no duration
        {1000, 1000, -4.0f, -1.0f, 1500, 1000}, // a ramp that ends before it starts
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CG_TimescaleRampElapsed(c.start, c.duration, c.s0, c.s1, c.now), c.expected)
            << c.start << " " << c.duration << " " << c.s0 << " " << c.s1 << " " << c.now;
    }
}

class CgConfigStrings : public ::testing::Test {
protected:
    // The command carries the index but not the new text, so a test stores the text with
    // SetConfigString before calling this.
    void Modified(int number)
    {
        harness.RunServerCommand("2 " + std::to_string(number));
    }
    CgHarness harness{CgHarness::Options{.localServer = false}};
};

// Names 0 and 2 are filled and name 1 is left empty. The gap ends the scan, so cgtest_pushedC is
// not registered although it has both a name and a value.
TEST_F(CgConfigStrings, PushedDvarsStopAtTheFirstEmptyNameAndAreNotArchived)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->localServer = 0;
    harness.SetConfigString(CS_SERVER_DVAR_NAMES + 0, "cgtest_pushedA");
    harness.SetConfigString(CS_SERVER_DVAR_VALUES + 0, "12");
    harness.SetConfigString(CS_SERVER_DVAR_NAMES + 2, "cgtest_pushedC");
    harness.SetConfigString(CS_SERVER_DVAR_VALUES + 2, "34");
    Modified(CS_SERVER_DVAR_VALUES);
    const dvar_t *a = Dvar_FindByName("cgtest_pushedA");
    ASSERT_TRUE(a);
    EXPECT_STREQ(Dvar_GetString(a), "12");
    EXPECT_EQ(Dvar_GetFlags(a) & DVAR_ARCHIVE, 0u);
    EXPECT_EQ(Dvar_FindByName("cgtest_pushedC"), nullptr);

    harness.SetConfigString(CS_SERVER_DVAR_VALUES + 0, "56");
    // With a local server the notice must change nothing: the string already says 56, yet the dvar
    // still reads 12 afterwards.
    cgs->localServer = 1;
    Modified(CS_SERVER_DVAR_NAMES);
    EXPECT_STREQ(Dvar_GetString(a), "12");
    cgs->localServer = 0;
}

TEST_F(CgConfigStrings, PushedDvarsLeaveReadOnlyDvarsAlone)
{
    // The pushed 9 lies inside the registered range 0 to 10, so the range check cannot be what
    // keeps the value at 3. That leaves the read-only flag as the reason.
    const dvar_t *locked = Dvar_RegisterInt("cgtest_locked", 3, 0, 10, DVAR_READONLY, "");
    harness.SetConfigString(CS_SERVER_DVAR_NAMES, "cgtest_locked");
    harness.SetConfigString(CS_SERVER_DVAR_VALUES, "9");
    CG_SetServerDvars(0);
    EXPECT_EQ(Dvar_GetInt(locked), 3);
}

TEST_F(CgConfigStrings, NumbersFromTheServerAreChecked)
{
    struct Case {
        const char *command;
        const char *print;
    };
    // The index 2805 is accepted as a number but has no handler, while 2806 is refused as a
    // number, which fixes the upper end of the range. Text such as abc has to be refused outright,
    // because reading it as 0 would apply the server information string instead.
    const Case cases[] = {
        {"2 abc", "bad config string number 'abc'"},
        {"2 -1", "bad config string number '-1'"},
        {"2 2806", "bad config string number '2806'"},
        {"2", "bad config string number ''"},
        {"2 2400", "We do not support modified weapon files"},
        {"2 999", "Unsupported config string type: 999\n"},
        {"2 2805", "Unsupported config string type: 2805\n"},
    };
    for (const Case &c : cases) {
        // A fresh capture for each command keeps a message printed by an earlier row from
        // satisfying a later one.
        EnginePrintCapture capture;
        CgHarness::RunServerCommand(c.command);
        EXPECT_TRUE(capture.Saw(c.print)) << c.command << ": " << capture.Text();
    }
    // An index that is handled must stay silent, so the whole captured text is compared and not
    // just searched for one message.
    EnginePrintCapture quiet;
    Modified(1100);
    EXPECT_EQ(quiet.Text(), "");
    // The effects editor's strings are its own.
    const dvar_t *createfx = Dvar_FindByName("createfx");
    if (!createfx)
        createfx = Dvar_RegisterString("createfx", "", 0, "test");
    Dvar_SetString(createfx, "on");
    EnginePrintCapture editing;
    CgHarness::RunServerCommand("2 999");
    EXPECT_FALSE(editing.Saw("Unsupported config string type")) << editing.Text();
    // Emptied again so that the editor setting does not go on hiding the unsupported-type message
    // after this test.
    Dvar_SetString(createfx, "");
}

TEST_F(CgConfigStrings, IntegersAndTheTimescaleFollowTheServer)
{
    harness.SetConfigString(12, "42");
    harness.SetConfigString(22, "7");
    Modified(12);
    Modified(22);
    EXPECT_EQ(CG_GetLocalClientStatics(0)->configString12, 42);
    EXPECT_EQ(CG_GetLocalClientStatics(0)->configString22, 7);
    harness.SetConfigString(CS_TIMESCALE, "0 0 1 1");
    EnginePrintCapture capture;
    Modified(CS_TIMESCALE);
    EXPECT_TRUE(capture.Saw("CS_TIMESCALE: 0 0 1 1\n"));
    EXPECT_EQ(CG_GetLocalClientGlobals(0)->timescaleChanged, 1);
    // The ramp string acts on the engine's time scale, which is not part of the client's own
    // records, so it is put back here.
    Com_ResetTimeScale();
}

} // namespace

namespace {

// The rows pin the accepted player counts: 18 passes, while 0 and 19 raise an error that drops the
// command. In the second row the backslash separates keys from values, so the map name is just two
// dots, and no path may be built from it.
TEST_F(CgConfigStrings, ServerInformationNamesTheMapAndAPlayerCountInRange)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->localServer = 1;
    struct Case {
        const char *info;
        bool drops;
        int maxclients;
        const char *mappath;
    } cases[] = {
        {"\\sv_hostname\\box\\com_maxclients\\12\\mapname\\mp_room", false, 12, "maps/mp/mp_room.d3dbsp"},
        {"\\com_maxclients\\18\\mapname\\..\\x", false, 18, ""},
        {"\\com_maxclients\\0", true, 0, ""},
        {"\\com_maxclients\\19", true, 0, ""},
    };
    for (const Case &c : cases) {
        // Cleared for each row, since the path of the first row would otherwise still be there
        // when the second expects an empty one.
        cgs->mappath[0] = 0;
        harness.SetConfigString(0, c.info);
        bool dropped = false;
        try {
            Modified(0);
        } catch (const ComErrorUnwind &) {
            // What the error's clean-up does for this test: the argument stack the dropped
            // command was tokenized on is emptied.
            dropped = true;
            // Two dropping rows follow each other, so the mark left by the first error is removed
            // before the second is raised.
            com_errorEntered = 0;
            Cmd_ResetArgs();
        }
        EXPECT_EQ(dropped, c.drops) << c.info;
        // A dropped row says nothing about the stored values; its 0 and empty path are fillers in
        // the table.
        if (c.drops)
            continue;
        EXPECT_EQ(cgs->maxclients, c.maxclients) << c.info;
        EXPECT_STREQ(cgs->mappath, c.mappath) << c.info;
    }
    cgs->localServer = 0;
}

} // namespace

namespace {

// All rows use slot 3 and the good one comes first. A malformed or empty string therefore also has
// to clear the valid mark left by an earlier record, not merely fail to set it.
TEST_F(CgConfigStrings, MalformedPlayerInformationIsSkippedWithAPrint)
{
    struct Case {
        const char *text;
        bool valid;
        const char *print;
    } cases[] = {
        {"11000010000abcd 0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425 2 1 np_one",
         true, ""},
        // The platform address is the whole 37-byte record in hexadecimal.
        {"11000010000abcd 0a0b0c0d 2 1 np_one", false, "Malformed player information for client 3"},
        {"11000010000abcd 0a0b0c0d 2 1", false, "Malformed player information for client 3"},
        {"11000010000abcd 0a0b0c0d 0 1 np_one", false, "0 natType, but the config string is"},
        {"xyz 0a0b0c0d 2 1 np_one", false, "Malformed player information for client 3"},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        harness.SetConfigString(CS_PLAYER_INFOS + 3, c.text);
        EnginePrintCapture capture;
        Modified(CS_PLAYER_INFOS + 3);
        const cg_player_info_t &info = CG_GetLocalClientStatics(0)->playerInfos[3];
        EXPECT_EQ(info.valid != 0, c.valid) << c.text;
        // An empty print in the table means that no message is checked, not that the output must
        // be empty.
        if (*c.print) {
            EXPECT_TRUE(capture.Saw(c.print)) << c.text;
        }
        if (c.valid) {
            EXPECT_EQ(info.xuid, 0x11000010000abcdull);
            EXPECT_EQ(info.natType, 2);
            EXPECT_STREQ(info.platformId, "np_one");
        }
    }
}

// With a lobby the server's player list fills the member of the player's slot, his NAT type with
// the rest; listed again in the same slot, a member that differs is warned about.
TEST_F(CgConfigStrings, APlayersLobbyMemberFollowsTheServersListAndIsChecked)
{
    const std::string address = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425";
    // Differs from the first address in its leading byte alone, 01 against ff, which is enough to
    // make the comparison fail.
    const std::string other = "ff02030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425";
    // Both globals are set by hand to stand in for a running lobby and session. They are reset at
    // the end, after the player has been unlisted, so that his removal still runs with the lobby
    // active.
    g_lobbyData.active = true;
    g_serverSession.dyn.sessionHandle = true;
    harness.SetConfigString(CS_PLAYER_INFOS + 3, "11000010000abcd " + address + " 2 1 np_one");
    Modified(CS_PLAYER_INFOS + 3);
    const PartyMember &member = g_lobbyData.members[3];
    EXPECT_EQ(member.status, PARTY_MEMBER_PRESENT);
    EXPECT_EQ(member.xuid, 0x11000010000abcdull);
    EXPECT_EQ(member.natType, 2);
    // The client connection keeps the address the server listed for the client.
    char listed[80] = {};
    NET_XNAddrToString(&cls.xnaddrs[3], listed);
    EXPECT_EQ(std::string(listed), address);

    // The member already exists here, so a differing listing is reported and not applied: the
    // second row lists NAT type 3 and the member keeps 2. The third row goes back to 2 so that the
    // address is its one difference.
    struct Case {
        std::string text;
        const char *warning; // null: none
    } cases[] = {
        {"11000010000abcd " + address + " 2 1 np_one", nullptr},
        {"11000010000abcd " + address + " 3 1 np_one", "member->natType != nat type of client 3, 2 != 3"},
        {"11000010000abcd " + other + " 2 1 np_one", "member->xnaddr != cls.xnaddrs[3]"},
    };
    for (const Case &c : cases) {
        harness.SetConfigString(CS_PLAYER_INFOS + 3, c.text);
        EnginePrintCapture capture;
        Modified(CS_PLAYER_INFOS + 3);
        const std::string text = capture.Stop();
        if (c.warning)
            EXPECT_NE(text.find(c.warning), std::string::npos) << c.text << "\n" << text;
        else
            EXPECT_EQ(text.find("member->"), std::string::npos) << text;
        EXPECT_EQ(member.natType, 2) << "the check leaves the member as it was";
    }
    // An empty string is how the server unlists a player. It must undo all three effects of the
    // listing: the lobby member, the stored address and the session registration.
    harness.SetConfigString(CS_PLAYER_INFOS + 3, "");
    Modified(CS_PLAYER_INFOS + 3);
    EXPECT_EQ(member.status, PARTY_MEMBER_FREE) << "an unlisted player leaves the lobby";
    const XNADDR none{};
    EXPECT_TRUE(NET_CompareXNAddr(&cls.xnaddrs[3], &none)) << "nor is his address kept";
    EXPECT_FALSE(Session_IsClientRegistered(3));
    g_serverSession.dyn.sessionHandle = false;
    g_lobbyData.active = false;
}

} // namespace

namespace {

// The config strings a neighbour applies: each change asks for its call, a malformed one for none.
// Config string 13 is the client connection's three floats, read again on a change; what does
// not parse or is not finite reads as 0.
TEST_F(CgConfigStrings, StringThirteenIsReadAgainIntoTheClientsVector)
{
    const struct {
        const char *text;
        float values[3];
    } cases[] = {{"1.5 -2 300", {1.5f, -2.0f, 300.0f}}, {"4", {4.0f, 0.0f, 0.0f}}, {"nan 2 inf", {0.0f, 2.0f, 0.0f}}};
    for (const auto &c : cases) {
        harness.SetConfigString(13, c.text);
        Modified(13);
        // Starting from -1 shows that a 0 was really written. In the row "4" the missing second
        // and third numbers must read 0 and not keep the -2 and 300 of the row before.
        float values[3] = {-1.0f, -1.0f, -1.0f};
        CL_GetConfigVector(values);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(values[i], c.values[i]) << c.text << " " << i;
    }
}

TEST_F(CgConfigStrings, ChangesReachTheRendererHudAndVisionSets)
{
    CG_GetLocalClientGlobals(0)->time = 3000;
    ScriptFogTest_Reset();
    const GfxClientFog &clientFog = rg.clientFogs[0];
    // Each token equals its own position except the eighth, which is 250, so a value found later
    // tells which token it came from.
    const std::string fog = "1 2 3 4 5 6 7 250 9 10 11 12 13 14 15 16 17 18";
    // The renderer float, and the client's fog variable after each change (-1: as it was).
    struct Case {
        int number;
        std::string text;
        float renderFloat;
        int fogVar;
    };
    // The order matters, as state carries over between rows: the render float stays 0 from the
    // third row on. A fog string is accepted with 18 tokens or with one, which turns the fog off.
    // The malformed ones come after that, so a wrongly accepted fog would show as a change from
    // FOG_NONE.
    const Case cases[] = {
        {CS_SERVER_RENDER_FLOAT, "2.5", 2.5f, -1},
        {CS_SERVER_RENDER_FLOAT, "-1", 0.0f, -1},
        {CS_SERVER_RENDER_FLOAT, "nan", 0.0f, -1},
        {CS_FOG, fog, 0.0f, FOG_SCRIPT},
        {CS_FOG, "500", 0.0f, FOG_NONE},
        {CS_FOG, "1 2 3", 0.0f, -1},
        {CS_FOG, fog + " 19", 0.0f, -1},
        {CS_FOG, "1 2 3 4 5 6 7 250 9 10 11 12 13 14 15 16 17 inf", 0.0f, -1},
        {1061, "night 200", 0.0f, -1},
        {2802, "laststand 0", 0.0f, -1},
        {370, "ent\\5", 0.0f, -1},
        {2689, "0", 0.0f, -1},
    };
    for (const Case &c : cases) {
        harness.SetConfigString(c.number, c.text.c_str());
        // Read before the command runs, because -1 in the table stands for no change from this
        // value.
        const int fogVarBefore = clientFog.fogVar;
        EnginePrintCapture capture;
        Modified(c.number);
        EXPECT_EQ(R_GetServerRenderFloat(), c.renderFloat) << c.number << " " << c.text;
        // The cull distance is what the camera's far plane falls back to.
        EXPECT_EQ(dpvsGlob.defaultFarDist, c.renderFloat) << c.number << " " << c.text;
        EXPECT_EQ(clientFog.fogVar, c.fogVar < 0 ? fogVarBefore : c.fogVar) << c.number << " " << c.text;
        EXPECT_FALSE(capture.Saw("Unsupported")) << c.number;
        // The message must appear for exactly those fog rows that leave the variable alone, and
        // for no other row.
        EXPECT_EQ(capture.Saw("malformed fog"), c.number == CS_FOG && c.fogVar < 0) << c.text;
    }
    // The fog's 17 values reached the client's script fog, token 8 being the transition time.
    const GfxFog &scriptFog = clientFog.fogs[FOG_SCRIPT];
    EXPECT_EQ(scriptFog.fogStart, 1.0f);
    EXPECT_EQ(scriptFog.colorScale, 9.0f);
    EXPECT_EQ(scriptFog.sunFogOpacity, 18.0f);
    // The vision-set modes take the names.
    EXPECT_STREQ(CG_GetLocalClientGlobals(0)->visionSets.names[VISIONSETMODE_NIGHT], "night");
    EXPECT_STREQ(CG_GetLocalClientGlobals(0)->visionSets.names[VISIONSETMODE_LASTSTAND], "laststand");
    // The last good fog is kept.
    EXPECT_FLOAT_EQ(CG_GetLocalClientGlobals(0)->fog[6], 7.0f);
    // The stored fog skips the transition time, so index 6 holds token 7 while index 7 already
    // holds token 9.
    EXPECT_FLOAT_EQ(CG_GetLocalClientGlobals(0)->fog[7], 9.0f);
    // The fog lives in the renderer's global state, so it is reset at both ends of the test.
    ScriptFogTest_Reset();
}

} // namespace
