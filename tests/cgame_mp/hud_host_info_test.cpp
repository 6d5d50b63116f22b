// The lobby's host line, the lobby and party lines and the host in the debug column's frame-rate
// block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cgame/cg_dvars.h"
#include "cgame/cg_weapon_vehicle.h"
#include "cgame/cg_media.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "cgame_mp/cg_frame_stats_mp.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_stats.h"
#include "hud_fixture.h"
#include "live/live_session.h"
#include "nb/nb_net.h"
#include "physics/phys_world.h"
#include "ragdoll/ragdoll.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/client_harness.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"
#include "ui/ui_fonts.h"
#include "universal/memtrack.h"
#include "win32/win_identity.h"

namespace {

// Runs the host, lobby and debug column drawing against global state that the tests set directly:
// lobby and party records, server session slots, session modes, dvars and fonts. SetUp stores the
// old values where they are not simply reset, and TearDown puts them back, so a new global touched
// by a test needs an entry in both or must be restored by that test.
class HudHostInfoTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_RegisterDvars();
        m_savedFonts = g_uiFonts;
        m_savedDevFont = cgMedia.smallDevFont;
        // The font handles now point at a member of this fixture, so TearDown must restore them
        // before the fixture is destroyed.
        g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = g_uiFonts.console = &m_font.font;
        cgMedia.smallDevFont = &m_font.font;
        m_sessionModes = sSessionModeState;
        // These dvars may already be registered by the engine. The existing one is used when there
        // is one, and it is registered here only when it is missing, so the tests write to the
        // same dvar that the drawing code reads.
        m_running = Dvar_FindVar("sv_running");
        if (!m_running)
            m_running = Dvar_RegisterBool("sv_running", false, DVAR_NOFLAG, "");
        m_wasRunning = Dvar_GetBool(m_running);
        m_hostName = Dvar_FindVar("party_hostname");
        if (!m_hostName)
            m_hostName = Dvar_RegisterString("party_hostname", "", DVAR_NOFLAG, "");
        m_connectPaths = Dvar_FindVar("g_connectpaths");
        if (!m_connectPaths)
            m_connectPaths = Dvar_RegisterInt("g_connectpaths", 0, 0, 3, DVAR_NOFLAG, "");
        // The game's handle, as its registration leaves it.
        m_savedConnectPaths = g_connectpaths;
        g_connectpaths = m_connectPaths;
        {
            // The block limits the print capture to the identity call; output after it is handled
            // as usual again.
            EnginePrintCapture quiet;
            // The env part of this string is what the host line shows after the slot, which is why
            // the expected labels end in "cert".
            Sys_InitDedicatedIdentity("license:k env:cert clientPlatform:pc serverid:s");
        }
        Party_ResetLobbies();
        m_harness.AllocateLocalClients();
        // Both settings are fixed so that the recorded lines do not depend on what they held
        // before the test.
        SetBoolDvar("com_statmon", false);
        SetDvar("debug_show_viewpos", "0");
    }
    // Dvars changed through SetDvar are put back by the base fixture, but those written directly
    // with Dvar_SetString, Dvar_SetInt or EngineEnv_SetDvar are not recorded there and are reset
    // here by hand. The base teardown runs last because it ends the client.
    void TearDown() override
    {
        CL_SetLocalClientMigrationState(0, 0);
        Party_ResetLobbies();
        std::memset(g_serverSession.users, 0, sizeof(g_serverSession.users));
        Dvar_SetString(m_hostName, "");
        Dvar_SetInt(m_connectPaths, 0);
        g_connectpaths = m_savedConnectPaths;
        EngineEnv_SetDvar(m_running, m_wasRunning);
        sSessionModeState = m_sessionModes;
        g_uiFonts = m_savedFonts;
        cgMedia.smallDevFont = m_savedDevFont;
        HudTest::TearDown();
    }
    // The labels of the lines drawn, in order.
    std::vector<std::string> Texts() const
    {
        // A value and its label are separate draws, so a line such as "hosty host<0> cert" gives
        // two entries, the value first. The tests rely on that order when they look at the entry
        // just before a label.
        std::vector<std::string> texts;
        for (const RecordedDraw &d : m_recorder->Draws())
            texts.push_back(d.text);
        return texts;
    }
    // Matches the whole text and returns the first such draw, or null when there is none. The
    // pointer leads into the recorder's own list, so it must not be kept across a Clear or another
    // draw.
    const RecordedDraw *Find(const std::string &text) const
    {
        for (const RecordedDraw &d : m_recorder->Draws())
            if (d.text == text)
                return &d;
        return nullptr;
    }
    // The game lobby's host at an address that session slot 3 holds.
    void HostInSlot3()
    {
        netadr_t host{};
        host.type = NA_IP;
        host.ip[0] = 10;
        host.ip[3] = 7;
        host.port = 28960;
        g_lobbyData.active = true;
        // The slot is found by comparing addresses, so the lobby's host and session user 3 get the
        // same one. Without a match the host line shows slot 0.
        g_lobbyData.hostAddress = host;
        g_serverSession.users[3].registered = true;
        g_serverSession.users[3].address = host;
    }

    FixedFont m_font;
    UiFonts m_savedFonts = {};
    Font *m_savedDevFont = nullptr;
    int32_t m_sessionModes = 0;
    const dvar_t *m_running = nullptr;
    bool m_wasRunning = false;
    const dvar_t *m_hostName = nullptr;
    const dvar_t *m_connectPaths = nullptr;
    // This is the handle the global held before SetUp, kept apart from m_connectPaths because the
    // two may differ; TearDown must put back this one.
    const dvar_t *m_savedConnectPaths = nullptr;
    ClientHarness m_harness;
};

TEST_F(HudHostInfoTest, TheHostLineNamesTheHostSlotTheEnvironmentAndTheSession)
{
    // The suffix is expected only with a running server and an online game that is not private. It
    // is built from the live state number, so the test does not depend on what that number is.
    const std::string nb = " nb(" + std::to_string(nbGetNetStartState()) + ")";
    // The first two cases are given a host name, a running server and a migration and still expect
    // no text, which shows that connecting paths and a frame rate display of "Off" suppress the
    // whole line. A migration adds its own line even when there is no host name to show.
    struct Case {
        const char *name;
        int connectPaths;
        const char *fps;
        const char *hostName;
        bool running;
        bool online, privateGame, systemLink;
        bool hostInSlot3;
        int migration;
        std::vector<std::string> texts; // value then label, line by line; an empty value draws nothing
    } cases[] = {
        {"connecting paths", 2, "Simple", "hosty", true, true, false, false, false, 1, {}},
        {"frame rate off", 0, "Off", "hosty", true, true, false, false, false, 1, {}},
        {"no host name", 0, "Simple", "", true, true, false, false, false, 0, {}},
        {"no server, not hosting", 0, "Simple", "hosty", false, true, false, false, false, 0,
         {"hosty", " host<0> cert"}},
        {"public online", 0, "Simple", "hosty", true, true, false, false, false, 0, {"hosty", " host<0> cert" + nb}},
        {"private online", 0, "Simple", "hosty", true, true, true, false, false, 0, {"hosty", " host<0> cert"}},
        {"system link", 0, "Simple", "hosty", true, false, false, true, false, 0, {"hosty", " host<0> cert"}},
        {"host in slot 3", 0, "SimpleRanges", "hosty", true, true, false, false, true, 0,
         {"hosty", " host<3> cert" + nb}},
        {"migrating", 0, "Simple", "hosty", false, true, false, false, false, 1,
         {"hosty", " host<0> cert", " host extra hack"}},
        {"migrating without a host name", 0, "Simple", "", false, true, false, false, false, 3,
         {" host extra hack"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty lobbies and slots, or the host that one case puts in slot 3
        // would still be found by the next.
        Party_ResetLobbies();
        std::memset(g_serverSession.users, 0, sizeof(g_serverSession.users));
        if (c.hostInSlot3)
            HostInSlot3();
        Dvar_SetInt(m_connectPaths, c.connectPaths);
        SetDvar("cg_drawFPS", c.fps);
        Dvar_SetString(m_hostName, c.hostName);
        EngineEnv_SetDvar(m_running, c.running);
        // The modes are cleared before the case's own are set, so nothing carries over from the
        // previous case.
        Com_SessionMode_ResetModes();
        Com_SessionMode_SetOnlineGame(c.online);
        Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, c.privateGame);
        Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, c.systemLink);
        CL_SetLocalClientMigrationState(0, c.migration);
        Draws().Clear();
        CG_DrawHostInfo(0);
        // The whole list is compared, so an extra line or a changed order fails as well as a
        // missing line.
        EXPECT_EQ(Texts(), c.texts);
    }
}

TEST_F(HudHostInfoTest, TheLobbyAndThePartyEachShowTheChangelistInRedUnderTheHostLine)
{
    // The expected value uses the changelist of the running build, so the test need not change
    // with it.
    const std::string changelist = "c: " + std::to_string(Com_GetChangelist());
    SetDvar("cg_drawFPS", "Simple");
    Dvar_SetString(m_hostName, "hosty");
    struct Case {
        const char *name;
        int connectPaths;
        bool lobby, party;
        std::vector<std::string> lines;
    } cases[] = {
        {"neither active", 0, false, false, {}},
        {"the lobby", 0, true, false, {" LOBBY"}},
        {"the party", 0, false, true, {" PARTY"}},
        {"both", 0, true, true, {" LOBBY", " PARTY"}},
        {"connecting paths", 2, true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dvar_SetInt(m_connectPaths, c.connectPaths);
        g_lobbyData.active = c.lobby;
        g_partyData.active = c.party;
        Draws().Clear();
        // The host line is drawn into the same recording first, because the lobby lines are
        // checked to lie below it.
        CG_DrawHostInfo(0);
        CG_DrawLobbyInfo(0);
        std::vector<std::string> lines;
        const std::vector<RecordedDraw> &draws = Draws().Draws();
        // The loop starts at 1 because the value belonging to a label is the draw before it, and
        // the first draw has none.
        for (size_t i = 1; i < draws.size(); ++i) {
            if (draws[i].text != " LOBBY" && draws[i].text != " PARTY")
                continue;
            lines.push_back(draws[i].text);
            const RecordedDraw &value = draws[i - 1];
            EXPECT_EQ(value.text, changelist);
            EXPECT_EQ(value.colour[0], 1.0f);
            EXPECT_EQ(value.colour[1], 0.0f) << "red";
            // Below the host line.
            const RecordedDraw *host = Find("hosty");
            // An ASSERT and not an EXPECT, since the next line reads through the pointer.
            ASSERT_NE(host, nullptr);
            EXPECT_GT(value.y, host->y);
        }
        // The order counts too: when both are active the lobby comes before the party.
        EXPECT_EQ(lines, c.lines);
    }
}

// The host goes in slot 3 so that the label must be " host<3>", which the fallback slot 0 could
// not produce. The host line needs a frame rate display and a host name; the session line also
// needs the game not to be private, so the last case keeps the host and loses the session.
TEST_F(HudHostInfoTest, InAGameTheFrameRateBlockCarriesTheHostAndTheSession)
{
    CG_UpdateFrameStats();
    HostInSlot3();
    EngineEnv_SetDvar(m_running, 1);
    Com_SessionMode_ResetModes();
    Com_SessionMode_SetOnlineGame(true);
    struct Case {
        const char *fps;
        const char *hostName;
        bool privateGame;
        bool host, session;
    } cases[] = {{"Off", "hosty", false, false, false},
                 {"Simple", "", false, false, false},
                 {"Simple", "hosty", false, true, true},
                 {"Simple", "hosty", true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " '" << c.hostName << "' " << c.privateGame);
        SetDvar("cg_drawFPS", c.fps);
        Dvar_SetString(m_hostName, c.hostName);
        Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, c.privateGame);
        Draws().Clear();
        CG_DrawDebugInfo(0);
        EXPECT_EQ(Draws().CountText(" host<3>"), c.host ? 1 : 0);
        EXPECT_EQ(Draws().CountText(" session"), c.session ? 1 : 0);
        if (c.session) {
            const std::vector<std::string> texts = Texts();
            // The session's state number must appear exactly once, as a text of its own.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), " nb(" + std::to_string(nbGetNetStartState()) + ")"),
                      1);
        }
    }
}

} // namespace

namespace {

// CL_DrawScreen picks the lines by connection state. Disconnected, it draws the stand-alone host
// line; in an active game that line is left out, as the frame-rate block carries the host there.
// The lobby line appears once in both states.
TEST_F(HudHostInfoTest, TheScreenDrawsTheHostLineOutsideAGameAndTheLobbyLineInEveryState)
{
    SetDvar("cg_drawFPS", "Simple");
    Dvar_SetString(m_hostName, "hosty");
    g_lobbyData.active = true;
    for (const connstate_t state : {CA_DISCONNECTED, CA_ACTIVE}) {
        SCOPED_TRACE(state);
        CL_SetLocalClientConnectionState(0, state);
        Draws().Clear();
        CL_DrawScreen(0);
        EXPECT_EQ(Draws().CountText(" host<0> cert"), state == CA_ACTIVE ? 0 : 1);
        EXPECT_EQ(Draws().CountText(" LOBBY"), 1);
    }
    // The connection state goes back to disconnected, so the teardown does not start from an
    // active client.
    CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
}

} // namespace

namespace {

constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kYellow[4] = {1, 1, 0, 1};
constexpr float kRed[4] = {1, 0, 0, 1};

// From the ranges level each script instance's time per frame shows as (least-most) average,
// coloured by its own limits: the server's yellow from 20 ms and red from 25, the client's from
// 40 and 50.
TEST_F(HudHostInfoTest, TheScriptTimesShowTheirRangeAndAverageInTheirInstancesColours)
{
    CG_UpdateFrameStats();
    struct Case {
        int serverMs, clientMs;
        const float *serverColour, *clientColour;
    } cases[] = {{10, 10, kWhite, kWhite}, {22, 45, kYellow, kYellow}, {30, 60, kRed, kRed}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.serverMs << " " << c.clientMs);
        SetDvar("cg_drawFPS", "Simple");
        // The value 99 is a probe. Reading the script time also clears it, so finding 99 untouched
        // after the draw shows that the simple level did not sample it at all.
        g_vmScriptTime[SCRIPTINSTANCE_SERVER] = 99;
        Draws().Clear();
        CG_DrawDebugInfo(0);
        EXPECT_EQ(Draws().CountText(" script ms/frame"), 0) << "not at the simple level";
        EXPECT_EQ(g_vmScriptTime[SCRIPTINSTANCE_SERVER], 99) << "nor sampled";
        SetDvar("cg_drawFPS", "SimpleRanges");
        // A full window of frames at those times.
        for (int frame = 0; frame < 32; ++frame) {
            // The times are set again for each frame because drawing the block reads them and
            // resets them to 0; set only once, the other 31 frames would count as 0 ms.
            g_vmScriptTime[SCRIPTINSTANCE_SERVER] = c.serverMs;
            g_vmScriptTime[SCRIPTINSTANCE_CLIENT] = c.clientMs;
            Draws().Clear();
            CG_DrawDebugInfo(0);
        }
        EXPECT_EQ(g_vmScriptTime[SCRIPTINSTANCE_SERVER], 0) << "read and cleared";
        char server[48], client[48];
        std::snprintf(server, sizeof(server), "(%2i-%2i) %1.2f", c.serverMs, c.serverMs, static_cast<float>(c.serverMs));
        std::snprintf(client, sizeof(client), "(%2i-%2i) %1.2f", c.clientMs, c.clientMs, static_cast<float>(c.clientMs));
        ASSERT_EQ(Draws().CountText(" script ms/frame"), 1);
        ASSERT_EQ(Draws().CountText(" cscript ms/frame"), 1);
        const RecordedDraw *serverLine = Find(server);
        const RecordedDraw *clientLine = Find(client);
        ASSERT_NE(nullptr, serverLine);
        ASSERT_NE(nullptr, clientLine);
        // The limits differ between the instances: 22 ms is past the server's 20 and 45 ms past
        // the client's 40, so both are yellow, while 30 and 60 ms are past 25 and 50, so both are
        // red.
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(serverLine->colour[i], c.serverColour[i]);
            EXPECT_FLOAT_EQ(clientLine->colour[i], c.clientColour[i]);
        }
    }
    // The script times are engine globals, so they are cleared for the tests that follow.
    g_vmScriptTime[SCRIPTINSTANCE_SERVER] = g_vmScriptTime[SCRIPTINSTANCE_CLIENT] = 0;
}

// From level 2 the physics objects and the ragdolls listed now and at most, after the frame-rate
// extras and before the host.
TEST_F(HudHostInfoTest, TheRangesLevelCountsPhysicsObjectsAndRagdolls)
{
    SetDvar("cg_drawFPS", "Simple");
    Draws().Clear();
    CG_DrawDebugInfo(0);
    EXPECT_EQ(Draws().CountText(" phys objects"), 0);
    EXPECT_EQ(Draws().CountText(" ragdolls"), 0);
    SetDvar("cg_drawFPS", "SimpleRanges");
    // The host name is set only for this draw, to have a line whose place after the ragdolls can
    // be checked.
    Dvar_SetString(m_hostName, "hostbox");
    Draws().Clear();
    CG_DrawDebugInfo(0);
    Dvar_SetString(m_hostName, "");
    const std::vector<std::string> texts = Texts();
    // Returns a position in the list and not just whether the text is there, so that the order of
    // two lines can be compared.
    const auto at = [&texts](const std::string &text) { return std::find(texts.begin(), texts.end(), text); };
    char phys[32], ragdolls[32];
    // The expected numbers are read from the live counters, so the test does not assume that no
    // physics objects or ragdolls exist.
    std::snprintf(phys, sizeof(phys), "%d/%d", Phys_ObjListCount(), Phys_ObjListPeak());
    std::snprintf(ragdolls, sizeof(ragdolls), "%d/%d", Ragdoll_CountBodies(), Ragdoll_PeakBodies());
    const auto physLabel = at(" phys objects");
    ASSERT_NE(physLabel, texts.end());
    // The value is the draw just before its label.
    EXPECT_EQ(*(physLabel - 1), phys);
    const auto ragdollLabel = at(" ragdolls");
    ASSERT_NE(ragdollLabel, texts.end());
    EXPECT_EQ(*(ragdollLabel - 1), ragdolls);
    EXPECT_LT(physLabel, ragdollLabel);
    EXPECT_LT(at(" lvl free"), physLabel);
    EXPECT_LT(ragdollLabel, at("hostbox"));
}

// From level 2, after the client script's time, the renderer's last frame: the view's and the
// shadow maps' triangles apart, the world geometry's and the effects', the batches, and the texture
// and minimum-spec memory in megabytes, the minimum-spec textures in red over their budget.
TEST_F(HudHostInfoTest, TheRangesLevelShowsTheRenderersFrame)
{
    // The statistics and memory totals are engine globals that this test overwrites, so they are
    // saved here and put back at the end.
    const GfxPrimStats savedStats = g_primStatsShared;
    const int savedCard[2] = {imageGlobals.totalCardMemory[0], imageGlobals.totalCardMemory[1]};
    g_primStatsShared = {};
    // In these counters the last index chooses between batches (0) and triangles (1). The view's
    // triangles are 300 + 40 + 8 = 348, the shadow's 120, the world geometry's 300 + 120 = 420
    // across view and shadow, the effects' 40, and the batches 5 + 2 = 7.
    g_primStatsShared.stages[4].counters[1][1] = 300;  // lit world
    g_primStatsShared.stages[4].counters[6][1] = 40;   // lit effects
    g_primStatsShared.stages[15].counters[7][1] = 8;   // the 2-D pass
    g_primStatsShared.stages[1].counters[2][1] = 120;  // sun shadow of static models
    g_primStatsShared.stages[4].counters[1][0] = 5;
    g_primStatsShared.stages[1].counters[2][0] = 2;
    TrackTotals totals{};
    track_GetInfo(&totals);
    struct Case {
        int cardMb[2];
        bool shadows;
        const char *minSpecText;
        // The budget is 48 MB: at 40 the number stands alone in white, at 60 it turns red with the
        // budget written in front.
        const float *minSpecColour;
    } const cases[] = {{{100, 40}, true, "40", kWhite}, {{100, 60}, false, "(!budget is 48!) 60", kRed}};
    SetDvar("cg_drawFPS", "SimpleRanges");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minSpecText);
        // The totals are kept in bytes and shown in megabytes, so 100 MB goes in as 100 * 1024 *
        // 1024.
        imageGlobals.totalCardMemory[0] = c.cardMb[0] * 1024 * 1024;
        imageGlobals.totalCardMemory[1] = c.cardMb[1] * 1024 * 1024;
        // Without shadow triangles their line is left out and the geometry falls from 420 to 300.
        // The shadow's batch counter is not changed, so the batches stay at 7 in both cases.
        g_primStatsShared.stages[1].counters[2][1] = c.shadows ? 120 : 0;
        Draws().Clear();
        CG_DrawDebugInfo(0);
        const std::vector<std::string> texts = Texts();
        const auto at = [&texts](const std::string &text) { return std::find(texts.begin(), texts.end(), text); };
        // Gives the value drawn before a label, or "(none)" when the label is missing or has
        // nothing before it, so it never steps in front of the list.
        const auto beside = [&](const char *label) {
            const auto it = at(label);
            return it == texts.end() || it == texts.begin() ? std::string("(none)") : *(it - 1);
        };
        EXPECT_EQ(beside(" view tris"), "348");
        EXPECT_EQ(beside(" shadow tris"), c.shadows ? "120" : "(none)");
        EXPECT_EQ(beside(" raw geo tris"), c.shadows ? "420" : "300");
        EXPECT_EQ(beside(" raw fx tris"), "40");
        EXPECT_EQ(beside(" prim"), "7");
        EXPECT_EQ(beside(" tex"), "100");
        EXPECT_EQ(beside(" min pc tex"), c.minSpecText);
        EXPECT_EQ(beside(" min pc mem"), std::to_string(totals.minPcTotal / (1024 * 1024)));
        EXPECT_LT(at(" cscript ms/frame"), at(" view tris"));
        const RecordedDraw *minSpec = Find(c.minSpecText);
        ASSERT_NE(minSpec, nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(minSpec->colour[i], c.minSpecColour[i]);
    }
    SetDvar("cg_drawFPS", "Simple");
    Draws().Clear();
    CG_DrawDebugInfo(0);
    EXPECT_EQ(Draws().CountText(" view tris"), 0) << "not at the simple level";
    g_primStatsShared = savedStats;
    imageGlobals.totalCardMemory[0] = savedCard[0];
    imageGlobals.totalCardMemory[1] = savedCard[1];
}

} // namespace

namespace {

// The attach-tag drawing's legend: each tag in the colour of its sphere, then the eye, after the
// frame-rate block and before the snapshot block.
TEST_F(HudHostInfoTest, TheAttachTagListNamesEachTagInItsSpheresColour)
{
    // With the frame rate display off, the tag list is shown not to depend on it.
    SetDvar("cg_drawFPS", "Off");
    SetBoolDvar("cg_drawAnimAttachTags", false);
    Draws().Clear();
    CG_DrawDebugInfo(0);
    EXPECT_EQ(nullptr, Find("tag_inhand"));
    SetBoolDvar("cg_drawAnimAttachTags", true);
    Draws().Clear();
    CG_DrawDebugInfo(0);
    // Starts above the screen, so the first tag passes the check; after that each line must lie
    // lower than the one before.
    float lastY = -1.0f;
    for (const CgAnimAttachTag &tag : kAnimAttachTags) {
        // The expected names and colours come from kAnimAttachTags itself, so a tag added to that
        // table is checked here without changing the test.
        const RecordedDraw *line = Find(tag.name);
        ASSERT_NE(nullptr, line) << tag.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(DrawnColour(tag.color[i]), line->colour[i]) << tag.name;
        EXPECT_GT(line->y, lastY) << "one line under the other";
        lastY = line->y;
    }
    // The eye is not part of the tag table, so it is looked up separately, with its colour written
    // out here.
    const RecordedDraw *eye = Find("eye");
    ASSERT_NE(nullptr, eye);
    EXPECT_FLOAT_EQ(DrawnColour(0.9f), eye->colour[0]);
    EXPECT_FLOAT_EQ(0.2f, eye->colour[2]);
    SetBoolDvar("cg_drawAnimAttachTags", false);
}

} // namespace
