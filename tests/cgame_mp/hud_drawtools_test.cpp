// The 2-D drawing tools: rotated pictures, fades, team colours and the compass map placement.
#include <gtest/gtest.h>

#include "client_mp/party_data.h"

#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_local_mp.h"
#include "hud_fixture.h"
#include "qcommon/dvar.h"

namespace {

using HudDrawToolsTest = HudTest;

// Calls the 2-D drawing helpers and checks the quads the fixture's recorder caught, the fraction
// and colour they return, or the HUD globals they fill. The colour and compass tests first put
// their input into shared state (dvars, client records, party data or config strings) and only
// then make the call that reads it. SetDvar notes the old value each time and HudClient::End puts
// the values back in reverse order, so a dvar set twice ends at its first value. The party data is
// put back by the test that changes it.
TEST_F(HudDrawToolsTest, ARotatedPictureTurnsClockwiseAboutItsCentre)
{
    const ScreenPlacement *placement = ScrPlace_GetView(0);
    const float white[4] = {1, 1, 1, 1};
    CG_DrawRotatedPicPhysical(placement, 100, 50, 40, 20, 0, white, nullptr);
    CG_DrawRotatedPicPhysicalW(placement, 100, 50, 0.5f, 40, 20, 90, white, nullptr);
    ASSERT_EQ(2u, Draws().Draws().size());
    EXPECT_EQ(1.0f, Draws().Draws()[0].extra) << "the quad's w";
    EXPECT_EQ(0.5f, Draws().Draws()[1].extra);
    const float upright[4][2] = {{100, 50}, {140, 50}, {140, 70}, {100, 70}};
    // A quarter turn about (120, 60): the top-left corner goes to the top right of a 20 x 40 box.
    const float turned[4][2] = {{130, 40}, {130, 80}, {110, 80}, {110, 40}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_NEAR(upright[corner][axis], Draws().Draws()[0].quad[corner][axis], 1e-4f) << corner;
            EXPECT_NEAR(turned[corner][axis], Draws().Draws()[1].quad[corner][axis], 1e-4f) << corner;
        }
    }
}

TEST_F(HudDrawToolsTest, FadesRunOutOverTheirLastMilliseconds)
{
    struct Case {
        int now, start, total, fade;
        float fraction;
        float alpha; // -1: no colour
    };
    // The fraction is (start + total - now) / fade, with a ceiling of 1 and no floor: at 5500 it
    // is (1000 + 5000 - 5500) / 1000 = 0.5, at 7000 it is -1. The first row's 4000 / 500 = 8 is
    // held to 1; only the colour call takes a start of 0 as no fade at all.
    const Case cases[] = {
        {1000, 0, 5000, 500, 1.0f, -1.0f},       // never started: no colour
        {1000, 1000, 5000, 0, 1.0f, 1.0f},       // no fade: full until the end
        {5500, 1000, 5000, 1000, 0.5f, 0.5f},    // half way through the fade
        {6000, 1000, 5000, 1000, 0.0f, -1.0f},   // at the end
        {7000, 1000, 5000, 1000, -1.0f, -1.0f},  // past the end the fraction keeps falling
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(c.fraction, CG_FadeOutFraction(c.now, c.start, c.total, c.fade)) << c.now;
        const float *colour = CG_FadeOutColor(c.now, c.start, c.total, c.fade);
        if (c.alpha < 0.0f) {
            EXPECT_EQ(nullptr, colour) << c.now;
        } else {
            ASSERT_NE(nullptr, colour) << c.now;
            EXPECT_FLOAT_EQ(c.alpha, colour[3]);
            EXPECT_FLOAT_EQ(1.0f, colour[0]);
        }
    }
    // By the same formula this is -94000 / 700, about -134; only the sign is checked.
    EXPECT_LE(CG_FadeOutFraction(100000, 1000, 5000, 700), 0.0f);
}

TEST_F(HudDrawToolsTest, TheViewerIsHisOwnTeamAndAFreePlayerIsAnEnemy)
{
    // Registered as the client game registers them.
    Dvar_RegisterColor("g_TeamColor_MyTeam", 0.4f, 0.7f, 0.4f, 1.0f, 0, "");
    // Both colours must exist before SetDvar names them, because SetDvar registers a float for a
    // name it cannot find.
    Dvar_RegisterColor("g_TeamColor_EnemyTeam", 1.0f, 0.315f, 0.35f, 1.0f, 0, "");
    SetDvar("g_TeamColor_MyTeam", "0.4 0.7 0.4 1");
    SetDvar("g_TeamColor_EnemyTeam", "0.75 0.25 0.25 1");
    Cg().clientNum = 0;
    // Team 0 on both clients: equal team numbers do not make two free players friends.
    Cg().clientinfo[0].team = 0;
    Cg().clientinfo[1].team = 0;
    float mine[4] = {0, 0, 0, 0.5f};
    float other[4] = {0, 0, 0, 0.25f};
    CG_GetClientTeamColor(0, mine, 0);
    CG_GetClientTeamColor(1, other, 0);
    EXPECT_NEAR(0.7f, mine[1], 0.005f);
    EXPECT_FLOAT_EQ(0.5f, mine[3]) << "the alpha is kept";
    EXPECT_NEAR(0.75f, other[0], 0.005f);
    EXPECT_FLOAT_EQ(0.25f, other[3]);
}

TEST_F(HudDrawToolsTest, ATeammateInTheLocalPartyTakesThePartyColour)
{
    Dvar_RegisterColor("g_TeamColor_MyTeam", 0.4f, 0.7f, 0.4f, 1.0f, 0, "");
    Dvar_RegisterColor("g_TeamColor_EnemyTeam", 1.0f, 0.315f, 0.35f, 1.0f, 0, "");
    Dvar_RegisterColor("g_TeamColor_Party", 0.270588f, 0.713726f, 0.839216f, 1.0f, 0, "");
    SetDvar("g_TeamColor_Party", "0.2 0.3 0.9 1");
    SetDvar("g_TeamColor_MyTeam", "0.4 0.7 0.4 1");
    SetDvar("g_TeamColor_EnemyTeam", "0.75 0.25 0.25 1");
    // The party data is a global that the fixture does not reset. The checks from here to the
    // restore are EXPECTs, which carry on after a failure, so the last line is still reached.
    const PartyData saved = g_partyData;
    g_partyData.active = true;
    g_partyData.inParty = true;
    g_partyData.members[0].status = 2;
    g_partyData.members[0].xuid = 1111;
    g_partyData.members[1].status = 2;
    g_partyData.members[1].xuid = 2222;
    g_partyData.members[2].status = 1; // joining: not a member yet
    g_partyData.members[2].xuid = 3333;
    Cg().clientNum = 0;
    const uint64_t xuids[] = {1111, 2222, 3333, 2222, 0};
    // Client 3 has the id of party member 1 but plays on team 2, so the team has to outrank the
    // party.
    const int teams[] = {1, 1, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
        Cg().clientinfo[i].xuid = xuids[i];
        Cg().clientinfo[i].team = teams[i];
    }
    struct Case {
        int client;
        float green;
    };
    const Case cases[] = {
        {0, 0.7f},  // the viewer keeps his own team's colour
        {1, 0.3f},  // a party member on the viewer's team
        {2, 0.7f},  // not yet a party member
        {3, 0.25f}, // a party member on the other team is an enemy
        {4, 0.7f},  // no id
    };
    for (const Case &c : cases) {
        float colour[4] = {0, 0, 0, 1};
        CG_GetClientTeamColor(c.client, colour, 0);
        // Green alone tells the three colours apart: 0.7 own team, 0.3 party, 0.25 enemy. The
        // closest two differ by 0.05, ten times the tolerance.
        EXPECT_NEAR(c.green, colour[1], 0.005f) << c.client;
    }
    // The member list still holds client 1's id, so this flag alone must turn the party colour
    // off.
    g_partyData.inParty = false;
    float colour[4] = {0, 0, 0, 1};
    CG_GetClientTeamColor(1, colour, 0);
    EXPECT_NEAR(0.7f, colour[1], 0.005f) << "outside a party";
    g_partyData = saved;
}

TEST_F(HudDrawToolsTest, CompassMapSizeFollowsNorthAndIsNeverZero)
{
    struct Case {
        const char *yaw;
        const char *info;
        float size[2];
    };
    // The four numbers are two opposite corners. Equal corners span nothing, an empty string gives
    // no corners, and 1e38 to -3e38 is a span of 4e38, beyond the largest float (about 3.4e38);
    // all three fall back to 1000 by 1000. At yaw 90 the span (1000, -500) gives the positive size
    // 1000 by 500.
    const Case cases[] = {
        {"0", "\"compass_map_room\" 100 200 100 200", {1000.0f, 1000.0f}},
        {"90", "\"compass_map_room\" 0 0 1000 -500", {1000.0f, 500.0f}},
        {"", "", {1000.0f, 1000.0f}},
        {"0", "\"m\" 1e38 0 -3e38 0", {1000.0f, 1000.0f}},
    };
    for (const Case &c : cases) {
        SetConfigString(CS_COMPASS_NORTH_YAW, c.yaw);
        SetConfigString(CS_COMPASS_MAP_INFO, c.info);
        // Fills the map size as well as the yaw, so both config strings must be set before it
        // runs.
        CG_ParseCompassNorthYaw(0);
        const CgHudGlobals *hud = CG_GetHudGlobals(0);
        EXPECT_NEAR(c.size[0], hud->compassMapWorldSize[0], 1e-2f) << c.info;
        EXPECT_NEAR(c.size[1], hud->compassMapWorldSize[1], 1e-2f) << c.info;
    }
}

} // namespace
