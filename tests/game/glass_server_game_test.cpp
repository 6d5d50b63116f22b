// The server's glass in a started game: damage by means of death, the crack decay of the frame,
// radius damage, touches of players, bots and vehicles, the prediction of fast movers, the
// traces that panes stop, the two console commands and the host-migration restore.
#include <gtest/gtest.h>

#include "bgame/bg_trajectory.h"
#include "game/g_mover.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_callback_game_test.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "game/g_missile.h"
#include "game/g_missile_impact.h"
#include "bgame/bg_weapons.h"
#include "support/game_test_weapons.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "glass/glass_assets.h"
#include "glass/glass_server.h"
#include "glass/glass_server_local.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"

namespace {

// Runs the server's glass over panes built by hand instead of loaded from a map. A test calls Bind
// for fresh panes, changes them through Hit, a touch, a trace or a command, moves the clock with
// RunFrames where time matters, and then reads the outcome with Pane and State. Script notifies
// sent on the way are collected in s_notifies, which the tests share.
class GlassGameTest : public CallbackGameTest {
protected:
    // The room with its crate as brush model 1 and nothing else placed.
    std::vector<uint8_t> BuildMap() const override
    {
        BspMapBuilder map = BspMapBuilder::Room();
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        return map.Write();
    }
    void SetUp() override
    {
        CallbackGameTest::SetUp();
        // The list is static and outlives each fixture, so what an earlier test or the game start
        // above left in it must go before listening begins.
        s_notifies.clear();
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, Listen);
    }
    void TearDown() override
    {
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        // Done before the base class takes the game down and before m_panes and m_set, which the
        // binding was given, are destroyed with the fixture.
        GlassSv_Shutdown();
        CallbackGameTest::TearDown();
    }

    // Two panes of the crate's brush model placed apart: pane 0 at (60, 60, 0), pane 1 at
    // (-60, 60, 0); the box of each is 32 wide around its origin.
    void Bind(int count = 2, int maxHealth = 100)
    {
        // A test may bind several times. The old binding has to end first, because assign below
        // can move the storage that m_set.glasses points into. Binding again is also how a test
        // gets its panes back to pristine with full health.
        GlassSv_Shutdown();
        m_type.maxHealth = maxHealth;
        m_panes.assign(count, GlassPane{});
        for (int i = 0; i < count; ++i) {
            GlassPane &pane = m_panes[i];
            pane.type = &m_type;
            pane.index = static_cast<uint32_t>(i);
            pane.brushModel = 1;
            // Any index above 0 lands on pane 1's spot, so a count above 2 would stack panes
            // there.
            Vec3Set(pane.origin, i == 0 ? 60.0f : -60.0f, 60.0f, 0.0f);
            for (int a = 0; a < 3; ++a) {
                // The box is centred on the origin in x and y but stands on it in z. Pane 0
                // therefore spans 44 to 76 in x and y and 0 to 32 in z, and its near face for
                // something coming from y 0 is at y 44.
                pane.absmin[a] = pane.origin[a] + (a == 2 ? 0.0f : -16.0f);
                pane.absmax[a] = pane.origin[a] + (a == 2 ? 32.0f : 16.0f);
            }
            // The pane's plane faces along y.
            Vec3Set(pane.frame[0], 1.0f, 0.0f, 0.0f);
            Vec3Set(pane.frame[1], 0.0f, 0.0f, 1.0f);
            Vec3Set(pane.frame[2], 0.0f, 1.0f, 0.0f);
            // The first three rows are the axes, with the normal in row 2; the fourth is the
            // position.
            Vec3Copy(pane.origin, pane.frame[3]);
        }
        m_set.numGlasses = static_cast<uint32_t>(count);
        m_set.glasses = m_panes.data();
        GlassSv_Init();
        GlassSv_BindPanes(&m_set);
    }

    void ReleaseTestData() override
    {
        // The weapons go before the base class releases its own data. For tests that never filled
        // the optional this does nothing.
        m_weapons.reset();
        CallbackGameTest::ReleaseTestData();
    }
    std::optional<GameTestWeapons> m_weapons;

    static void SetMultiplier(float value) { Dvar_SetFloat(Dvar_FindVar("glassDamageMultiplier"), value); }
    static GlassServer *Pane(int i) { return GlassSv_GetPane(static_cast<uint32_t>(i)); }
    static GlassState State(int i) { return GlassSv_GetState(Pane(i)); }
    static void Hit(int i, int damage, int mod)
    {
        // Fixed, easily recognised values: a pane that kept this hit has 2 in impactPos[1] and 1
        // in impactDir[1].
        const vec3_t pos = {1.0f, 2.0f, 3.0f}, dir = {0.0f, 1.0f, 0.0f};
        GlassSv_Damage(i, damage, mod, pos, dir);
    }
    static void RunFrames(int count, int msec)
    {
        for (int n = 0; n < count; ++n) {
            // The three level times move together, as in a real frame. With msec 0 the update
            // still runs while level time stands still, which suits the interval shattering that
            // goes by svs.time.
            level.previousTime = level.time;
            level.time += msec;
            level.frametime = msec;
            GlassSv_Update();
        }
    }

    struct Notify {
        unsigned int objectId, name;
        vec3_t param;
    };
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        Notify n = {objectId, stringValue, {}};
        // Only this notify is read as carrying a vector on top of the script stack. Reading
        // vectorValue for another name could follow a union member that holds something else, so
        // param stays zero for those.
        if (stringValue == scr_const.glass)
            Vec3Copy(gScrVmPub[SCRIPTINSTANCE_SERVER].top->u.vectorValue, n.param);
        s_notifies.push_back(n);
    }
    // A vehicle box beside pane 0, moving towards it at the speed.
    static game_entity_t *VehicleTowardsPane(scr_vehicle_t *vehicle, float speed)
    {
        game_entity_t *ent = G_Spawn();
        Vec3Set(vehicle->velocity, 0.0f, speed, 0.0f);
        ent->vehicle = vehicle;
        ent->s.eType = ET_VEHICLE;
        // The resulting box spans y 32 to 48 and so already reaches 4 units into pane 0, whose
        // near face is at y 44. Whether the pane breaks is then decided by the speed, not by the
        // distance.
        const vec3_t origin = {60.0f, 40.0f, 16.0f}, mins = {-8, -8, -8}, maxs = {8, 8, 8};
        Vec3Copy(origin, ent->r.currentOrigin);
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        // The absolute bounds are worked out by hand, since the entity is not linked into the
        // world here.
        Vec3Add(origin, mins, ent->r.absmin);
        Vec3Add(origin, maxs, ent->r.absmax);
        return ent;
    }
    static int Count(unsigned int name)
    {
        int count = 0;
        for (const Notify &n : s_notifies)
            count += n.name == name;
        return count;
    }

    GlassType m_type = {};
    std::vector<GlassPane> m_panes;
    Glasses m_set = {};
    // Static because Listen is registered as a plain function and has no fixture to write to.
    static inline std::vector<Notify> s_notifies;
};

// At multiplier 1 a bullet's damage of 4 is ignored and 5 counts, taking health from 100 to 95 and
// starting the crack. The level time is moved between hits so that a changed crack time would
// show.
TEST_F(GlassGameTest, DamageCracksByTheMultiplierAndTheShatteringKindsBreakAtOnce)
{
    Bind();
    Hit(0, 4, MOD_RIFLE_BULLET);
    EXPECT_EQ(GLASS_PRISTINE, State(0));
    EXPECT_EQ(100.0f, Pane(0)->health);
    level.time += 50;
    Hit(0, 5, MOD_PISTOL_BULLET);
    EXPECT_EQ(95.0f, Pane(0)->health);
    EXPECT_EQ(GLASS_CRACKED, State(0));
    const int crackTime = Pane(0)->changeTime;
    const float rate = Pane(0)->crackDamageRate;
    EXPECT_EQ(level.time, crackTime);
    // The rate is not a fixed number, so only its range is checked: from 1 up to but not including
    // 10.
    EXPECT_GE(rate, 1.0f);
    EXPECT_LT(rate, 10.0f);
    // Hit again without breaking: the first crack stays.
    level.time += 50;
    Hit(0, 20, MOD_RIFLE_BULLET);
    EXPECT_EQ(75.0f, Pane(0)->health);
    EXPECT_EQ(crackTime, Pane(0)->changeTime);
    EXPECT_EQ(rate, Pane(0)->crackDamageRate);
    // A blow of 1 breaks any pane; the hit is kept.
    Hit(1, 1, MOD_MELEE);
    EXPECT_EQ(GLASS_SHATTERED, State(1));
    EXPECT_EQ(2.0f, Pane(1)->impactPos[1]);
    EXPECT_EQ(1.0f, Pane(1)->impactDir[1]);
    // The multiplier scales the threshold and the damage.
    SetMultiplier(2.0f);
    // With the multiplier at 2 the threshold is 10, so 9 is ignored. The hit of 10 then costs 20,
    // from 75 to 55.
    Hit(0, 9, MOD_RIFLE_BULLET);
    EXPECT_EQ(75.0f, Pane(0)->health);
    Hit(0, 10, MOD_RIFLE_BULLET);
    EXPECT_EQ(55.0f, Pane(0)->health);
    SetMultiplier(1.0f);
}

TEST_F(GlassGameTest, ACrackedPaneShattersAfterItsHealthRunsOutWithNoHit)
{
    Bind();
    Hit(0, 5, MOD_RIFLE_BULLET);
    GlassServer *glass = Pane(0);
    // Health and rate are overwritten because the hit left 95 and a rate that varies. At 10 health
    // a second, a frame of 50 ms takes 0.5, so 200 frames bring 100 to exactly 0 and the next one
    // goes below it.
    glass->health = 100.0f;
    glass->crackDamageRate = 10.0f;
    // 200 frames of 50 ms take exactly 100: not yet below zero.
    RunFrames(200, 50);
    EXPECT_EQ(GLASS_CRACKED, State(0));
    RunFrames(1, 50);
    EXPECT_EQ(GLASS_SHATTERED, State(0));
    EXPECT_EQ(level.time, glass->changeTime);
    // A pane that gives way by itself has no blow behind it, so position and direction are zero
    // even though the hit that cracked it had both.
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(0.0f, glass->impactPos[a]);
        EXPECT_EQ(0.0f, glass->impactDir[a]);
    }
    EXPECT_EQ(GLASS_PRISTINE, State(1));
}

TEST_F(GlassGameTest, RadiusDamageFallsOffToNothingAtTheRadius)
{
    Bind();
    // At the pane's origin: straight up, scaled by damage / max health + 1.
    GlassSv_RadiusDamage(Pane(1)->pane->origin, 50.0f, 0.0f, nullptr, 50.0f, 10.0f, MOD_GRENADE_SPLASH);
    EXPECT_EQ(GLASS_CRACKED, State(1));
    // The distance is 0, so the full inner damage of 50 applies. Pane 0 is 120 units away, well
    // beyond the radius of 50, and stays pristine for the next step.
    EXPECT_EQ(50.0f, Pane(1)->health);
    // Exactly the radius away: nothing.
    const vec3_t edge = {60.0f, 10.0f, 0.0f};
    // The distance counts to the pane's origin at y 60, not to its box: from y 10 that is exactly
    // 50, though the near face is only 34 away. Inner and outer damage are both 500, so falloff
    // cannot hide a hit.
    GlassSv_RadiusDamage(edge, 50.0f, 0.0f, nullptr, 500.0f, 500.0f, MOD_GRENADE_SPLASH);
    EXPECT_EQ(GLASS_PRISTINE, State(0));
    // Just inside it shatters, the direction scaled by 500 / 100 + 1.
    const vec3_t near = {60.0f, 10.5f, 0.0f};
    GlassSv_RadiusDamage(near, 50.0f, 0.0f, nullptr, 500.0f, 500.0f, MOD_GRENADE_SPLASH);
    EXPECT_EQ(GLASS_SHATTERED, State(0));
    EXPECT_FLOAT_EQ(6.0f, Pane(0)->impactDir[1]);
    // Outside the cone: spared.
    Bind();
    const vec3_t away = {0.0f, -1.0f, 0.0f};
    // The cone points along negative y while the pane lies along positive y. The same blast
    // without a cone shattered it above, so only the cone can spare it here.
    GlassSv_RadiusDamage(near, 50.0f, 0.5f, away, 500.0f, 500.0f, MOD_GRENADE_SPLASH);
    EXPECT_EQ(GLASS_PRISTINE, State(0));
}

TEST_F(GlassGameTest, DivingPlayersBreakThroughAndBotsAreToldTheyMetGlass)
{
    Bind();
    game_entity_t *ent = &g_entities[0];
    ent->client = &g_clients[0];
    ent->s.number = 0;
    ent->s.eType = ET_PLAYER;
    ent->r.inuse = 1;
    GetEntityId(SCRIPTINSTANCE_SERVER, 0, 0, 0);
    Vec3Set(ent->client->ps.velocity, 0.0f, 200.0f, 0.0f);
    server_client_t *savedClients = svs.clients;
    static server_client_t clients[1];
    // The array is static and keeps its contents if the test runs again in the same process, hence
    // the reset. One element is enough because the entity's number is 0.
    clients[0] = server_client_t{};
    svs.clients = clients;

    // Walking in, not a bot: nothing.
    GlassSv_EntityTouch(0, ent);
    EXPECT_TRUE(s_notifies.empty());
    // A bot walking in is told, with the pane origin; the pane stands.
    clients[0].bIsTestClient = true;
    GlassSv_EntityTouch(0, ent);
    ASSERT_EQ(1, Count(scr_const.glass));
    // 60 is the x of pane 0's origin, which tells it from pane 1 at -60.
    EXPECT_EQ(60.0f, s_notifies[0].param[0]);
    EXPECT_EQ(GLASS_PRISTINE, State(0));
    // Diving to prone breaks through.
    ent->client->ps.pm_flags = PMF_DIVING;
    GlassSv_EntityTouch(0, ent);
    EXPECT_EQ(GLASS_SHATTERED, State(0));
    // The player moves along positive y, and the pane keeps that direction for its impact.
    EXPECT_EQ(1.0f, Pane(0)->impactDir[1]);
    EXPECT_EQ(1, Count(scr_const.dtp_through_glass));

    // The server's client list must not go on pointing at the test's array. The entity was set up
    // by hand rather than by G_Spawn, so its fields are also undone by hand.
    svs.clients = savedClients;
    std::memset(ent->client, 0, sizeof(*ent->client));
    ent->client = nullptr;
    ent->r.inuse = 0;
}

TEST_F(GlassGameTest, OnlyAMoverFasterThanAHundredAlongTheNormalIsPredicted)
{
    struct Case {
        float speed;
        GlassState want;
    };
    for (const Case &c : {Case{90.0f, GLASS_PRISTINE}, Case{101.0f, GLASS_SHATTERED}}) {
        SCOPED_TRACE(c.speed);
        // Binding inside the loop gives each speed an untouched pane.
        Bind();
        scr_vehicle_t vehicle = {};
        game_entity_t *ent = VehicleTowardsPane(&vehicle, c.speed);
        GlassSv_PredictTouch(ent);
        EXPECT_EQ(c.want, State(0));
        // The vehicle record lives on this function's stack, so it is detached before the entity
        // is freed.
        ent->vehicle = nullptr;
        G_FreeEntity(ent);
    }
}

TEST_F(GlassGameTest, APhysicsMoverStepPredictsItsGlassAndAFailedBodyPredictsNothing)
{
    Bind();
    scr_vehicle_t vehicle = {};
    game_entity_t *ent = VehicleTowardsPane(&vehicle, 101.0f);
    // A body that could not be made leaves no velocity to predict with.
    ent->physObjId = -1;
    ent->vehicle = nullptr;
    GlassSv_PredictTouch(ent);
    EXPECT_EQ(GLASS_PRISTINE, State(0));
    // The physics step predicts before it runs the body (which this model-less entity cannot get).
    ent->physObjId = 0;
    ent->vehicle = &vehicle;
    ent->s.lerp.pos.trType = TR_PHYSICS;
    ent->s.lerp.apos.trType = TR_PHYSICS;
    G_MoverStep(ent, nullptr);
    // The pane is broken although the body was never made, which shows that the prediction came
    // first. The step then leaves the entity stationary.
    EXPECT_EQ(GLASS_SHATTERED, State(0));
    EXPECT_EQ(TR_STATIONARY, ent->s.lerp.pos.trType);
    ent->vehicle = nullptr;
    G_FreeEntity(ent);
}

TEST_F(GlassGameTest, StandingPanesStopTracesWithTheGlassContentsOnly)
{
    Bind();
    // Over the ramp, which rises to z 30 only past the pane's near face (y 44).
    const vec3_t start = {60.0f, 0.0f, 30.0f}, end = {60.0f, 120.0f, 30.0f};
    const vec3_t box = {2.0f, 2.0f, 2.0f}, negBox = {-2.0f, -2.0f, -2.0f};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    struct Case {
        uint32_t mask;
        bool shattered;
        bool stops;
    };
    // The masks differ in bit 0x10, the contents a pane reports when hit. With that bit a standing
    // pane stops the trace; without it, or once the pane is shattered, the trace does not end on
    // glass.
    for (const Case &c : {Case{0x11, false, true}, Case{0x01, false, false}, Case{0x11, true, false}}) {
        SCOPED_TRACE(c.mask);
        Bind();
        if (c.shattered)
            Hit(0, 1, MOD_MELEE);
        TraceResults capsule;
        G_TraceCapsule(&capsule, start, negBox, box, end, ENTITYNUM_NONE, static_cast<int>(c.mask), &params);
        // The capsule trace takes its mask as an argument, while the point trace reads it from the
        // params, so it has to be set here.
        params.contentmask = c.mask;
        IgnoreEntity pass = {ENTITYNUM_NONE, -1, 0, 0, 0, 0};
        params.ignoreEntity = &pass;
        TraceResults traced;
        SV_TracePoint(&traced, start, end, &params);
        // The params outlive this pass of the loop but the pass entity does not. A pointer left in
        // place would dangle during the next case's capsule trace.
        params.ignoreEntity = nullptr;
        for (const TraceResults *r : {&capsule, &traced}) {
            EXPECT_EQ(c.stops, r->hitType == TRACE_HITTYPE_GLASS);
            if (c.stops) {
                EXPECT_EQ(0, Trace_GetGlassHitId(r));
                // The near face is 44 of 120 units along, a fraction of about 0.37. The capsule
                // reaches it about 2 units sooner, near 0.35.
                EXPECT_LT(r->fraction, 0.4f);
            }
        }
        if (c.stops) {
            EXPECT_EQ(0x10u, traced.contents);
        }
    }
}

TEST_F(GlassGameTest, TheConsoleCommandsShatterEveryPaneAndPutThemBack)
{
    Bind();
    Cmd_ExecuteLineNoItem(0, 0, "shatterAllGlass");
    EXPECT_EQ(GLASS_SHATTERED, State(0));
    EXPECT_EQ(GLASS_SHATTERED, State(1));
    // Moves the clock so that the reset's change time differs from that of the shattering.
    level.time += 50;
    Cmd_ExecuteLineNoItem(0, 0, "resetGlass");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GLASS_PRISTINE, State(i));
        EXPECT_EQ(100.0f, Pane(i)->health);
        EXPECT_EQ(level.time, Pane(i)->changeTime);
    }
    // With an interval, every frame breaks one pane per interval passed; 5 ms is raised to 10.
    const int savedTime = svs.time;
    // The interval shattering runs on the server's time, and the command takes the current value
    // as its first due time, so this is set before the command.
    svs.time = 5000;
    Cmd_ExecuteLineNoItem(0, 0, "shatterAllGlass 5");
    EXPECT_EQ(10, g_glassesServer.shatterInterval);
    EXPECT_EQ(5000, g_glassesServer.nextShatterTime);
    svs.time = 5025;
    RunFrames(1, 0);
    // The due time goes up in steps of 10 from 5000 until it is past the clock: 5010, 5020, then
    // 5030, the first beyond 5025.
    EXPECT_EQ(5030, g_glassesServer.nextShatterTime);
    // Once every pane is gone the shattering stops.
    Hit(0, 1, MOD_MELEE);
    // Both panes are hit by hand so that none is left, whichever the interval has already broken.
    // The clock is then put past 5030 so that the next frame has a turn due and finds nothing to
    // break.
    Hit(1, 1, MOD_MELEE);
    svs.time = 5040;
    RunFrames(1, 0);
    EXPECT_EQ(0, g_glassesServer.nextShatterTime);
    svs.time = savedTime;
}

TEST_F(GlassGameTest, TheMigrationRestoreTakesOnlyDataOfTheRightSizeAndStates)
{
    Bind();
    // Builds a saved image: a 4-byte pane count, then one state byte for each pane. Only a
    // shattered pane's byte is followed by six floats, its impact position and direction, so the
    // size depends on the states. For states 0 and 2 that is 4 + 1 + 1 + 24 = 30 bytes.
    auto image = [](uint32_t count, std::vector<uint8_t> states) {
        std::vector<uint8_t> data(4);
        std::memcpy(data.data(), &count, 4);
        for (uint8_t s : states) {
            data.push_back(s);
            if ((s & 0xF) == GLASS_SHATTERED) {
                const float impact[6] = {1, 2, 3, 0, 0, 1};
                const uint8_t *bytes = reinterpret_cast<const uint8_t *>(impact);
                data.insert(data.end(), bytes, bytes + sizeof(impact));
            }
        }
        return data;
    };
    struct Case {
        std::vector<uint8_t> data;
        bool loads;
    };
    std::vector<uint8_t> shortImage = image(2, {0, 2});
    shortImage.pop_back();
    std::vector<uint8_t> longImage = image(2, {0, 1});
    longImage.push_back(0);
    // Impact data the snapshots would carry to every client must be finite.
    std::vector<uint8_t> infiniteImpact = image(2, {0, 2});
    const float inf = INFINITY;
    // Skips the count (4), the two state bytes (2) and the first float (4), so the infinity
    // replaces the y of pane 1's impact position.
    std::memcpy(infiniteImpact.data() + 4 + 2 + 4, &inf, sizeof(inf));
    // In order: a count that differs from the two bound panes, a state that is not accepted, one
    // byte too few, one too many, data shorter than the count itself, and an infinite impact. The
    // last image loads: the state is the low four bits, so 0x21 reads as 1, cracked.
    const Case cases[] = {
        {image(3, {0, 0, 0}), false}, {image(2, {0, 3}), false}, {shortImage, false},
        {longImage, false},           {{1, 0}, false},           {infiniteImpact, false},
        {image(2, {0x21, 2}), true},
    };
    // The panes are bound once for all cases, so a refused image must leave both untouched, even
    // when its first pane was valid. The image that loads has to stay last, since it changes the
    // panes.
    for (const Case &c : cases) {
        EXPECT_EQ(c.loads, GlassSv_Load(c.data.data(), static_cast<int>(c.data.size())));
        EXPECT_EQ(c.loads ? GLASS_CRACKED : GLASS_PRISTINE, State(0));
        EXPECT_EQ(c.loads ? GLASS_SHATTERED : GLASS_PRISTINE, State(1));
    }
    EXPECT_EQ(3.0f, Pane(1)->impactPos[2]);
    EXPECT_EQ(1.0f, Pane(1)->impactDir[2]);
}

// The impact is called directly with a trace made by hand, so the missile has not flown to the
// pane. Its own origin and the point of impact therefore differ, which lets the test tell which of
// them the pane keeps.
TEST_F(GlassGameTest, AMissileThatHitsAPaneDamagesItFromWhereItIsAndFliesOn)
{
    Bind();
    m_weapons.emplace(false);
    const Weapon rocket = BG_MakeWeapon(m_weapons->Register(
        "glass_rocket_mp", {{"weaponType", "projectile"}, {"inventoryType", "primary"}, {"projExplosionType", "rocket"},
                            {"projImpactExplode", "1"}, {"projectileSpeed", "1000"}, {"projectileLifetime", "10"},
                            {"damage", "500"}}));
    game_entity_t *shooter = G_Spawn();
    const vec3_t start = {60.0f, 0.0f, 16.0f};
    const vec3_t dir = {0.0f, 1.0f, 0.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    game_entity_t *missile = G_FireRocket(shooter, rocket, start, dir, still, nullptr, nullptr);
    ASSERT_TRUE(missile);
    TraceResults trace{};
    trace.fraction = 0.5f;
    trace.hitType = TRACE_HITTYPE_GLASS;
    // Glass hits name the pane by its index, here pane 0. The normal below faces back against the
    // flight.
    trace.hitId = 0;
    Vec3Set(trace.normal, 0.0f, -1.0f, 0.0f);
    const vec3_t point = {60.0f, 44.0f, 16.0f};
    MissileImpact(missile, &trace, point, dir);
    EXPECT_NE(GLASS_PRISTINE, State(0));
    EXPECT_EQ(GLASS_PRISTINE, State(1));
    EXPECT_EQ(missile->r.currentOrigin[1], Pane(0)->impactPos[1]) << "from the missile's origin";
    EXPECT_EQ(1.0f, Pane(0)->impactDir[1]) << "along its flight";
    // The weapon is defined to explode on impact, yet after hitting glass the entity is still a
    // live missile.
    EXPECT_TRUE(missile->r.inuse && missile->s.eType == ET_MISSILE) << "the missile flies on";
    G_FreeEntity(missile);
    G_FreeEntity(shooter);
}

} // namespace
