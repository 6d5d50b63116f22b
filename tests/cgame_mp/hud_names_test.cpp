// Names over players and the crosshair target scan, through bodies standing in an open map and
// smoke: friend and
// enemy classification with the enemy range, the crosshair client's fade times, the frame's name
// list (full at 18, farthest drawn first) and the size of a name by distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <optional>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame_mp/cg_names_mp.h"
#include "client/client.h"
#include "hud_fixture.h"
#include "names_fixture.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/client_harness.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"
#include "support/rank_tables.h"
#include "ui/ui_fonts.h"
#include "qcommon/com_sessionmode.h"

namespace {

constexpr int kMe = 0;
constexpr int kFriend = 1;
constexpr int kEnemy = 2;

// The current snapshot's client records, where the drawn names come from, for the life of the
// scope: "p<n>" for clients 0 to count - 1, in the local-client records the harness allocates.
class SnapshotNames {
public:
    explicit SnapshotNames(int count)
    {
        m_harness.AllocateLocalClients();
        ClientActive *cl = CL_GetLocalClientGlobals(0);
        if (!cl || !cl->parseClients || cl->parseClientCount < count) {
            ADD_FAILURE() << "no room for " << count << " client records";
            return;
        }
        for (int n = 0; n < count; ++n) {
            client_state_t &client = cl->parseClients[n];
            client = client_state_t{};
            client.clientIndex = n;
            std::snprintf(client.name, sizeof(client.name), "p%d", n);
        }
        cl->snap.valid = 1;
        cl->snap.numClients = count;
        cl->snap.parseClientsNum = 0;
    }

private:
    ClientHarness m_harness;
};

class HudNamesTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        m_world.emplace();
        BG_RegisterDvars();
        CG_RegisterDvars();
        m_first = BG_GetNumWeapons();
        m_variant.szInternalName = "names_rifle_mp";
        m_variant.weapDef = &m_def;
        m_def.enemyCrosshairRange = 600.0f;
        ASSERT_EQ(m_first, BG_RegisterWeaponVariantDef(&m_variant));
        Cg().predictedPlayerState.weapon = BG_MakeWeapon(m_first);
        Cg().predictedPlayerState.viewlocked_entNum = 1023;
        Cg().crosshairClientNum = 1023;
        Player(kMe, 1, 0.0f, 0.0f);
        Player(kFriend, 1, 100.0f, 0.0f);
        Player(kEnemy, 2, 500.0f, 0.0f);
        CG_ClearCrosshairTargets();
        CG_ClearOverheadFade();
        m_savedFonts = g_uiFonts;
        g_uiFonts = UiFonts{&m_font.font, &m_font.font, &m_font.font, &m_font.font,
                            &m_font.font, &m_font.font, &m_font.font, &m_font.font};
    }
    void TearDown() override
    {
        g_uiFonts = m_savedFonts;
        m_world.reset();
        for (int n = 0; n < 20; ++n)
            *CG_GetEntity(0, n) = centity_t{};
        CG_ClearCrosshairTargets();
        bg_weaponVariantDefs[m_first] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        HudTest::TearDown();
    }
    // A valid player entity in the next snapshot, on that team, at (x, y, 0).
    void Player(int clientNum, int team, float x, float y)
    {
        centity_t *cent = CG_GetEntity(0, clientNum);
        *cent = centity_t{};
        cent->flags = CENT_FLAG_NEXT_VALID;
        cent->nextState.number = clientNum;
        cent->nextState.clientNum = static_cast<uint8_t>(clientNum);
        cent->nextState.eType = ET_PLAYER;
        cent->pose.eType = ET_PLAYER;
        cent->pose.origin[0] = x;
        cent->pose.origin[1] = y;
        Cg().clientinfo[clientNum].infoValid = 1;
        Cg().clientinfo[clientNum].team = team;
        Cg().clientinfo[clientNum].attachedVehEntNum = 1023;
        m_world->Stand(clientNum);
        if (clientNum == kMe)
            return;
        for (int i = 0; i < Snap().numEntities; ++i)
            if (Snap().entities[i].number == clientNum)
                return;
        Snap().entities[Snap().numEntities++].number = clientNum;
    }
    void Scan(int time)
    {
        Cg().time = time;
        CG_ScanForCrosshairEntity(0);
    }
    uint64_t Bits() const { return cgArray->predictedPlayerState.weapFlags & 0x18; }

    std::optional<NameWorld> m_world;
    FixedFont m_font;
    UiFonts m_savedFonts{};
    int m_first = 0;
    WeaponVariantDef m_variant{};
    Material m_icon{};
    WeaponDef m_def{};
};

TEST_F(HudNamesTest, ScanClassifiesFriendsAndEnemiesWithinTheWeaponsRangeAndOutOfSmoke)
{
    struct Case {
        int target;
        float distance;
        float visibility;
        uint64_t bits;
        int crosshairClient;
        const char *why;
    };
    // The player stands at the view's origin and is passed through; only the case's target stands
    // in front (the others step aside).
    const Case cases[] = {
        {kFriend, 100.0f, 1.0f, 0x8, kFriend, "a team-mate"},
        {kFriend, 100.0f, 0.0f, 0x8, 1023, "a friend behind smoke keeps its bit but is not taken"},
        {kFriend, 8100.0f, 1.0f, 0x8, kFriend, "a team-mate near the end of the 8192-unit trace"},
        {kFriend, 8300.0f, 1.0f, 0x0, 1023, "a team-mate beyond the trace"},
        {kEnemy, 500.0f, 1.0f, 0x10, kEnemy, "an enemy inside enemyCrosshairRange 600"},
        {kEnemy, 700.0f, 1.0f, 0x0, 1023, "an enemy beyond the range"},
        {kEnemy, 500.0f, 0.00009f, 0x0, 1023, "an enemy behind smoke"},
        {-1, 0.0f, 1.0f, 0x0, 1023, "nothing under the crosshair"},
    };
    // A corpse's body lies outside the scan's contents and is passed.
    constexpr int kCorpse = 41;
    centity_t *corpse = CG_GetEntity(0, kCorpse);
    corpse->nextState.number = kCorpse;
    corpse->nextState.eType = ET_ACTOR_CORPSE;
    corpse->pose.origin[0] = 50.0f;
    m_world->Stand(kCorpse);
    for (const Case &c : cases) {
        Cg().crosshairClientNum = 1023;
        CG_ClearCrosshairTargets();
        Player(kFriend, 1, 100.0f, 300.0f);
        Player(kEnemy, 2, 500.0f, 300.0f);
        if (c.target >= 0)
            Player(c.target, c.target == kFriend ? 1 : 2, c.distance, 0.0f);
        const vec3_t between = {c.distance * 0.5f, 0.0f, 0.0f};
        m_world->Smoke(between, c.visibility);
        Scan(1000);
        EXPECT_EQ(c.bits, Bits()) << c.why;
        EXPECT_EQ(c.crosshairClient, Cg().crosshairClientNum) << c.why;
        const int traced = CG_GetCrosshairTarget(0)->traceDistance;
        if (c.target >= 0 && c.distance < 8192.0f)
            EXPECT_NEAR(c.distance - 1.0f, static_cast<float>(traced), 1.0f) << "up to the body's front: " << c.why;
        else
            EXPECT_EQ(0, traced) << c.why;
        EXPECT_EQ(static_cast<uint32_t>(CG_GetCrosshairTarget(0)->traceDistance),
                  CG_GetAirburstState(0)->rangeFinderDistance)
            << "the range finder reads the scan's distance: " << c.why;
    }
}

// The vehicle the player rides is passed through: the enemy beyond its hull is the target.
TEST_F(HudNamesTest, TheScanLooksThroughTheVehicleThePlayerRides)
{
    constexpr int kVehicle = 40;
    Player(kFriend, 1, 100.0f, 300.0f);
    Player(kEnemy, 2, 500.0f, 0.0f);
    centity_t *hull = CG_GetEntity(0, kVehicle);
    *hull = centity_t{};
    hull->nextState.number = kVehicle;
    hull->pose.origin[0] = 10.0f;
    m_world->Stand(kVehicle);
    Scan(1000);
    EXPECT_EQ(1023, Cg().crosshairClientNum) << "on foot the hull in front hides the enemy";
    EXPECT_NEAR(9.0f, static_cast<float>(CG_GetCrosshairTarget(0)->traceDistance), 1.0f);

    Cg().clientinfo[kMe].attachedVehEntNum = kVehicle;
    Cg().clientinfo[kMe].attachedVehSeat = 1;
    CG_ClearCrosshairTargets();
    Scan(1100);
    EXPECT_EQ(kEnemy, Cg().crosshairClientNum);
    EXPECT_EQ(0x10u, Bits());
}

// In a helicopter-type seat (vehicle type 6) the crosshair name shows only from a quad rotor:
// the view-locked entity must be a vehicle whose definition is one. The locked number comes from
// the snapshot, so one past the entities is refused rather than looked up.
TEST_F(HudNamesTest, InAHelicopterSeatTheCrosshairNameShowsOnlyFromAQuadRotor)
{
    constexpr int kLocked = 40;
    VehicleDef quadRotor{};
    quadRotor.vehHelicopterQuadRotor = 1;
    VehicleDef *savedDef = bg_vehicleDefs[0];
    const int savedCount = bg_numVehicleDefs;
    bg_vehicleDefs[0] = &quadRotor;
    bg_numVehicleDefs = std::max(bg_numVehicleDefs, 1);
    struct Case {
        int eType;
        int lockedEntNum;
        int names;
        const char *why;
    };
    const Case cases[] = {
        {ET_HELICOPTER, kLocked, 1, "a quad rotor"},
        {ET_GENERAL, kLocked, 0, "an entity that is no vehicle has no vehicle definition"},
        {ET_HELICOPTER, 4000, 0, "a locked number past the entities"},
    };
    player_state_t &ps = Cg().predictedPlayerState;
    centity_t *locked = CG_GetEntity(0, kLocked);
    for (const Case &c : cases) {
        ps.eFlags &= ~EF_VEHICLE;
        CG_ClearCrosshairTargets();
        Scan(1000);
        ASSERT_EQ(kFriend, Cg().crosshairClientNum) << c.why;
        *locked = centity_t{};
        locked->nextState.number = kLocked;
        locked->nextState.eType = c.eType;
        locked->nextState.un2.vehicleState.vehicleDefIndex = 0;
        ps.eFlags |= EF_VEHICLE;
        ps.vehicleType = 6;
        ps.viewlocked_entNum = c.lockedEntNum;
        CG_UpdateCrosshairNames(0);
        const cg_draw_name_entity_t *names = nullptr;
        EXPECT_EQ(c.names, CG_GetDrawNameEntities(0, &names)) << c.why;
    }
    ps.eFlags &= ~EF_VEHICLE;
    ps.vehicleType = 0;
    *locked = centity_t{};
    bg_vehicleDefs[0] = savedDef;
    bg_numVehicleDefs = savedCount;
}

TEST_F(HudNamesTest, ATargetKeepsItsStartTimeWhileItStaysAndGetsANewOneAfterTheFadeOut)
{
    Player(kEnemy, 2, 500.0f, 300.0f);
    Scan(1000);
    Scan(1500);
    Scan(3000); // 1500 ms after the last look, within cg_friendlyNameFadeOut 1500
    const cg_crosshair_target_t *target = CG_GetCrosshairTarget(0);
    EXPECT_EQ(1000, target->startTime);
    EXPECT_EQ(3000, target->lastTime);
    m_world->Leave(kFriend);
    Scan(4000);
    m_world->Stand(kFriend);
    Scan(4600); // 1600 ms after the last look
    EXPECT_EQ(4600, target->startTime);

    // The crosshair name fades out over cg_friendlyNameFadeOut after the target leaves.
    Cg().time = 4600 + 750;
    CG_UpdateCrosshairNames(0);
    const cg_draw_name_entity_t *names = nullptr;
    ASSERT_EQ(1, CG_GetDrawNameEntities(0, &names));
    EXPECT_EQ(kFriend, names[0].entityNum);
    EXPECT_FLOAT_EQ(0.5f, names[0].alpha);
}

TEST_F(HudNamesTest, TheListTakesEighteenNamesAndDrawsTheFarthestFirst)
{
    // Seventeen players, the first two added twice: equal distances compare equal and every entry
    // still draws once.
    const float xs[17] = {300, 100, 500, 200, 200, 400, 100, 600, 250, 350, 450, 150, 550, 650, 700, 120, 130};
    const SnapshotNames named(18);
    for (int n = 0; n < 17; ++n)
        Player(n + 1, 1, xs[n], static_cast<float>(n) * 2.0f);
    for (int n = 0; n < 19; ++n)
        CG_AddDrawNameEntity(0, n % 17 + 1, 1.0f, 1);
    CG_AddDrawNameEntity(0, 1, 0.001f, 1);
    const cg_draw_name_entity_t *names = nullptr;
    ASSERT_EQ(18, CG_GetDrawNameEntities(0, &names)) << "the 19th name and a name at alpha 0.001 are dropped";
    EXPECT_EQ(1, names[17].entityNum);
    CG_DrawNames(0);
    // A snapshot origin that is no number would leave the sort without an order.
    CG_GetEntity(0, 5)->pose.origin[0] = std::nanf("");
    for (int n = 0; n < 19; ++n)
        CG_AddDrawNameEntity(0, n % 17 + 1, 1.0f, 1);
    ASSERT_EQ(18, CG_GetDrawNameEntities(0, &names));
    EXPECT_TRUE(std::none_of(names, names + 18, [](const cg_draw_name_entity_t &e) { return e.entityNum == 5; }))
        << "the entity at no position is left out";
    CG_DrawNames(0);
    CG_GetEntity(0, 5)->pose.origin[0] = xs[4];
    for (int n = 0; n < 19; ++n)
        CG_AddDrawNameEntity(0, n % 17 + 1, 1.0f, 1);
    EXPECT_EQ(1, names[17].entityNum);

    Draws().Clear();
    CG_DrawNames(0);
    EXPECT_EQ(0, CG_GetDrawNameEntities(0, &names)) << "the list empties once drawn";
    std::vector<float> drawnDistances;
    for (const RecordedDraw &draw : Draws().Draws()) {
        if (draw.kind != CL_DRAW_TEXT)
            continue;
        // The view looks down +x from the origin and names float above the heads: the farther the
        // name, the nearer it sits to the screen's middle line (y 240), the lower on the screen.
        drawnDistances.push_back(draw.y);
    }
    ASSERT_EQ(18u, drawnDistances.size());
    EXPECT_TRUE(std::is_sorted(drawnDistances.begin(), drawnDistances.end(), std::greater<float>()))
        << "farthest first, nearest last";
    EXPECT_LT(drawnDistances.back(), drawnDistances.front());
}

TEST_F(HudNamesTest, ATeamMatesNameShowsAtOnceAndFadesOutAfterItLeavesView)
{
    Player(kFriend, 1, 300.0f, 0.0f);
    const cg_draw_name_entity_t *names = nullptr;
    Cg().time = 1000;
    CG_DrawFriendlyNames(0);
    ASSERT_EQ(1, CG_GetDrawNameEntities(0, &names)) << "the enemy shows no name without the perk";
    EXPECT_EQ(kFriend, names[0].entityNum);
    EXPECT_FLOAT_EQ(1.0f, names[0].alpha) << "cg_friendlyNameFadeIn 0";
    CG_ClearCrosshairTargets();

    // The zombies factor of a cleared record leaves the name as it is.
    const bool wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    CG_DrawFriendlyNames(0);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);
    ASSERT_EQ(1, CG_GetDrawNameEntities(0, &names)) << "a zombies team-mate shows";
    EXPECT_FLOAT_EQ(1.0f, names[0].alpha);
    CG_ClearCrosshairTargets();

    // A wall between.
    constexpr int kWall = 41;
    centity_t *wall = CG_GetEntity(0, kWall);
    wall->nextState.number = kWall;
    wall->pose.origin[0] = 150.0f;
    m_world->Stand(kWall);
    Cg().time = 1750;
    CG_DrawFriendlyNames(0);
    ASSERT_EQ(1, CG_GetDrawNameEntities(0, &names));
    EXPECT_FLOAT_EQ(0.5f, names[0].alpha) << "half of cg_friendlyNameFadeOut 1500 gone";
    CG_ClearCrosshairTargets();

    // Back in the open but far off to the side: outside the view, so still fading.
    Player(kFriend, 1, 300.0f, 400.0f);
    m_world->Leave(kWall);
    Cg().time = 2200;
    CG_DrawFriendlyNames(0);
    ASSERT_EQ(1, CG_GetDrawNameEntities(0, &names));
    EXPECT_FLOAT_EQ(0.2f, names[0].alpha);
    CG_ClearCrosshairTargets();
    Cg().time = 2500;
    CG_DrawFriendlyNames(0);
    EXPECT_EQ(0, CG_GetDrawNameEntities(0, &names)) << "faded out";
}

TEST_F(HudNamesTest, NamesShrinkFromFullSizeNearToTheFarScale)
{
    struct Case {
        float distance;
        float scale;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{64.0f, 1.0f}, Case{288.0f, 0.85f}, Case{512.0f, 0.7f},
                         Case{4000.0f, 0.7f}})
        EXPECT_NEAR(c.scale, CG_GetOverheadNameScale(c.distance * c.distance), 1e-6f) << c.distance;
}

TEST_F(HudNamesTest, ABadTeamIndicatorIsPrintedAsAnErrorAndDrawsNothing)
{
    EnginePrintCapture prints;
    CG_AddDrawNameEntity(0, kFriend, 1.0f, 7);
    Draws().Clear();
    CG_DrawNames(0);
    EXPECT_TRUE(prints.Saw("Bad Overhead Team Indicator option for client num: 1\n")) << prints.Text();
    EXPECT_EQ(0u, Draws().Draws().size());
}

// The rank text beside the icon is the rank table's column 14; a player at the highest prestige
// shows the icon alone.
TEST_F(HudNamesTest, TheRankTextIsLeftOutAtTheHighestPrestige)
{
    RankTables tables({{0, 0, 100, ""}, {1, 100, 300, "", {{14, "RK7"}}}}, 10);
    Player(kFriend, 1, 300.0f, 0.0f);
    cg_client_info_t &ci = Cg().clientinfo[kFriend];
    ci.rank = 1;
    m_icon.info.name = "rank_icon_test";
    ci.rankIcon = &m_icon;
    struct Case {
        int prestige;
        int texts;
    };
    for (const Case c : {Case{0, 1}, Case{9, 1}, Case{10, 0}}) {
        ci.prestige = c.prestige;
        Draws().Clear();
        // Display mode 2: the full name with the icon.
        CG_DrawOverheadNames(0, CG_GetEntity(0, kFriend), 1.0f, 2);
        EXPECT_EQ(c.texts, Draws().CountText("RK7")) << "prestige " << c.prestige;
        EXPECT_EQ(1, static_cast<int>(std::count_if(Draws().Draws().begin(), Draws().Draws().end(),
                                                    [this](const RecordedDraw &d) { return d.material == &m_icon; })))
            << "the icon draws at every prestige";
    }
}

} // namespace

namespace {

// Through the client game's frame: every drawn frame scans the view, so a team-mate under the
// crosshair (a body in the harness's room as the snapshot says) becomes the crosshair client with the
// friend bit, once, and stays it.
TEST(HudNamesFrame, EachFrameScansTheCrosshairTarget)
{
    CgHarness harness;
    harness.Init(0);
    CgSnapshotFeed feed;
    for (int t = 100; t <= 400; t += 100) {
        CgFedSnapshot &snap = feed.Add(t);
        // Both on foot, as the server sends it.
        feed.AddClient(snap, kMe, 1, 1).attachedVehEntNum = 1023;
        feed.AddClient(snap, kFriend, 1, 2).attachedVehEntNum = 1023;
        feed.AddEntity(snap, kFriend, ET_PLAYER, 100.0f).solid = NameWorld::BodySolid();
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    for (int t = 100; t <= 400; t += 100) {
        ASSERT_EQ(CG_DrawActiveFrame(0, t, 0, 0, 0, 1), 1) << t;
        EXPECT_EQ(kFriend, cgameGlob->crosshairClientNum) << t;
        EXPECT_EQ(0x8u, cgameGlob->predictedPlayerState.weapFlags & 0x18) << t;
    }
    const cg_crosshair_target_t *target = CG_GetCrosshairTarget(0);
    EXPECT_EQ(cgameGlob->time, target->lastTime);
    EXPECT_LT(target->startTime, target->lastTime) << "one start time while the friend stays";
    harness.Shutdown();
}

} // namespace
