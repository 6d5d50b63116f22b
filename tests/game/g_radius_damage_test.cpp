/*
 * Blasts, riot shields and flashbangs are tried on crates, players and vehicles placed by hand on
 * the slide course map, whose walls provide the cover. Damage shows in a crate's health; what
 * players and vehicles receive is read from level fields such as damage_amount and radius_damage.
 * Flashes arrive by another path: a notify listener copies their two values off the script stack
 * into a static list, which the tests clear between measurements. Players live in the fixed slots
 * 0 and 1 and hold global client state, so the fixture releases them before the base teardown
 * runs.
 */
#include "game/g_radius_damage.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_callback_game_test.h"
#include "game/g_combat.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_dvars.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "game/g_vehicle_seats.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "support/game_test_model.h"
#include "support/slide_course_map.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kBodyContents = 0x2000000;

class RadiusDamageTest : public CallbackGameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SlideCourseMap_Build(); }
    void SetUp() override
    {
        CallbackGameTest::SetUp();
        // The list is static and outlives the fixture, so flashes of an earlier test would be
        // counted here.
        s_flashes.clear();
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, Listen);
    }
    void TearDown() override
    {
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        // Slots 0 and 1 are the two the tests put players in; ReleasePlayer passes over one
        // without a client.
        for (int i = 0; i < 2; ++i)
            ReleasePlayer(&g_entities[i]);
        CallbackGameTest::TearDown();
    }

    struct Flash {
        int entnum;
        float amount, facing;
    };
    // A flashbang notify's first two values lie on top of the stack while it is raised.
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        if (stringValue != scr_const.flashbang)
            return;
        const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
        // The notify carries a script object id and not an entity number, so the slots are
        // searched for the one whose object has that id.
        for (int i = 0; i < MAX_GENTITY_COUNT; ++i) {
            if (FindEntityId(SCRIPTINSTANCE_SERVER, i, 0, 0) == objectId)
                s_flashes.push_back({i, top[0].u.floatValue, top[-1].u.floatValue});
        }
    }

    static void Place(game_entity_t *ent, const vec3_t origin, const vec3_t mins, const vec3_t maxs)
    {
        Vec3Copy(origin, ent->r.currentOrigin);
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        ent->r.contents = kBodyContents;
        // Linking comes last so that the world files the entity under the new position and bounds.
        // Callers that move an entity go through Place() for this reason.
        SV_LinkEntity(ent);
    }
    static game_entity_t *Crate(float x, float y, float z)
    {
        game_entity_t *ent = G_Spawn();
        ent->takedamage = 1;
        ent->health = 1000;
        ent->handler = ENT_HANDLER_SCRIPT_MODEL;
        Scr_SetString(&ent->classname, scr_const.script_model);
        const vec3_t origin = {x, y, z}, mins = {-8, -8, -8}, maxs = {8, 8, 8};
        Place(ent, origin, mins, maxs);
        return ent;
    }
    static void Remove(game_entity_t *ent)
    {
        SV_UnlinkEntity(ent);
        G_FreeEntity(ent);
    }
    // A standing player of a team, the eye 60 above the origin.
    static game_entity_t *Player(int num, float x, float y, float z, int team = 1)
    {
        // A fixed slot is used rather than G_Spawn, because entity, client and clientNum must
        // share one number.
        game_entity_t *ent = &g_entities[num];
        ent->client = &g_clients[num];
        ent->s.number = num;
        ent->client->sess.connected = CON_CONNECTED;
        ent->client->sess.cs.team = team;
        ent->client->ps.pm_type = PM_NORMAL;
        ent->client->ps.viewHeightCurrent = 60.0f;
        ent->client->ps.clientNum = num;
        ent->takedamage = 1;
        ent->r.inuse = 1;
        const vec3_t origin = {x, y, z}, mins = {-15, -15, 0}, maxs = {15, 15, 70};
        Vec3Copy(origin, ent->client->ps.origin);
        Place(ent, origin, mins, maxs);
        // Notifies reach only entities the scripts have an object for.
        GetEntityId(SCRIPTINSTANCE_SERVER, num, 0, 0);
        return ent;
    }
    static void Move(game_entity_t *player, float x, float y, float z)
    {
        const vec3_t origin = {x, y, z};
        // The origin is held twice, in the player state and in the entity, and the two must agree.
        // Place() then copies the bounds onto themselves.
        Vec3Copy(origin, player->client->ps.origin);
        Place(player, origin, player->r.mins, player->r.maxs);
    }
    static void ReleasePlayer(game_entity_t *ent)
    {
        if (!ent->client)
            return;
        SV_UnlinkEntity(ent);
        G_FreeEntityDObj(ent);
        // The client is zeroed so that the next Player() on this slot starts from blank state.
        std::memset(ent->client, 0, sizeof(*ent->client));
        ent->client = nullptr;
        ent->takedamage = 0;
        ent->r.inuse = 0;
        ent->model = 0;
    }
    // With a cone cosine of -1 and no direction, the blast goes out at every angle. The result
    // tells whether an enemy of the attacker was hit.
    static bool Blast(const vec3_t origin, float inner, float outer, float radius, game_entity_t *attacker)
    {
        return G_RadiusDamage(origin, nullptr, attacker, inner, outer, radius, -1.0f, nullptr, nullptr,
                              MOD_GRENADE_SPLASH, Weapon{});
    }
    static game_entity_t *World() { return &g_entities[ENTITYNUM_WORLD]; }

    static inline std::vector<Flash> s_flashes;
};

// Damage falls off from the centre to the edge; the edge itself is outside.
TEST_F(RadiusDamageTest, DamageFallsOffWithDistanceAndTheRadiusItselfIsOutside)
{
    struct Case {
        float distance;
        int wantHealth;
    };
    // Between 100 and 20 points the fall is linear: at 150 of 200 it is 20 + 80 * 0.25 = 40,
    // leaving 960. At 199 the 20.4 points lose their fraction, leaving 980. At 200 nothing is
    // done.
    const Case cases[] = {{0.0f, 900}, {100.0f, 940}, {150.0f, 960}, {199.0f, 980}, {200.0f, 1000}};
    const vec3_t origin = {-300.0f, -100.0f, 40.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        // Distance counts to the crate's origin: in the last case its near face is at 192, within
        // the radius, and it is still spared.
        game_entity_t *crate = Crate(origin[0] + c.distance, origin[1], origin[2]);
        EXPECT_FALSE(Blast(origin, 100.0f, 20.0f, 200.0f, World()));
        EXPECT_EQ(c.wantHealth, crate->health);
        Remove(crate);
    }
}

// The debug display: the query box in green, then a line to each test point, red when clear,
// white when blocked, orange outside the cone; all kept for 300.
TEST_F(RadiusDamageTest, TheDebugDisplayDrawsTheBoxAndEachTestedPoint)
{
    Dvar_SetBool(radius_damage_debug, true);
    const vec3_t origin = {-300.0f, -100.0f, 40.0f};
    game_entity_t *crate = Crate(-250.0f, -100.0f, 40.0f);
    struct Case {
        const char *what;
        vec3_t blast;
        float coneCos;
        vec3_t coneDir;
        int wantPoints;
        float wantRed, wantGreen, wantBlue;
    };
    // One clear point settles the first case, so the testing of points stops there. In the other
    // two no point counts, so all five are tried and drawn.
    const Case cases[] = {
        {"seen at once", {origin[0], origin[1], origin[2]}, -1.0f, {0, 0, 0}, 1, 1.0f, 0.0f, 0.0f},
        {"outside the cone", {origin[0], origin[1], origin[2]}, 0.9f, {-1, 0, 0}, 5, 1.0f, 0.7f, 0.0f},
        {"behind the wall", {50.0f, kCourseThinWallLaneY, 40.0f}, -1.0f, {0, 0, 0}, 5, 1.0f, 1.0f, 1.0f},
    };
    const vec3_t behindWall = {150.0f, kCourseThinWallLaneY, 40.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The wall lane marks the case that needs the crate elsewhere. The crate is not moved
        // back, so this case must stay last.
        if (c.blast[1] == kCourseThinWallLaneY)
            Place(crate, behindWall, crate->r.mins, crate->r.maxs);
        TestDebug_ClearLines();
        G_RadiusDamage(c.blast, nullptr, World(), 10.0f, 10.0f, 200.0f, c.coneCos, c.coneCos > -1.0f ? c.coneDir : nullptr,
                       nullptr, MOD_GRENADE_SPLASH, Weapon{});
        ASSERT_EQ(12 + c.wantPoints, TestDebug_LineCount());
        const TestDebugLine *lines = TestDebug_Lines();
        for (int i = 0; i < TestDebug_LineCount(); ++i) {
            EXPECT_EQ(300, lines[i].duration) << i;
            EXPECT_EQ(1, lines[i].depthTest) << i;
        }
        EXPECT_EQ(1.0f, lines[0].color[1]) << "the box is green";
        const TestDebugLine &point = lines[12];
        EXPECT_EQ(c.wantRed, point.color[0]);
        EXPECT_FLOAT_EQ(c.wantGreen, point.color[1]);
        EXPECT_EQ(c.wantBlue, point.color[2]);
        EXPECT_EQ(c.blast[0], point.start[0]);
    }
    Dvar_SetBool(radius_damage_debug, false);
    Remove(crate);
}

// Behind the wooden wall a crate is spared, but a vehicle is handed its undiminished points.
TEST_F(RadiusDamageTest, AVehicleBehindAWallGetsItsCallbackUndiminished)
{
    const vec3_t origin = {50.0f, kCourseThinWallLaneY, 40.0f};
    game_entity_t *crate = Crate(150.0f, kCourseThinWallLaneY, 40.0f);
    Blast(origin, 100.0f, 20.0f, 200.0f, World());
    EXPECT_EQ(1000, crate->health);

    scr_vehicle_t record = {};
    crate->vehicle = &record;
    // Same spot and same wall as before; just the vehicle record differs. Halfway to the radius
    // the points are 20 + 80 * 0.5 = 60, reported to the callback while the health stays
    // untouched.
    Blast(origin, 100.0f, 20.0f, 200.0f, World());
    EXPECT_EQ(1000, crate->health);
    EXPECT_EQ(60, FieldInt("radius_damage"));
    EXPECT_EQ(200.0f, LevelField("radius_radius").u.floatValue);
    EXPECT_EQ("MOD_GRENADE_SPLASH", LevelString("radius_mod"));
    // record is a local, so the entity must let go of it before it is freed.
    crate->vehicle = nullptr;
    Remove(crate);
}

// Five points on the body: three seen count as all of it, one as a third; the damage follows.
TEST_F(RadiusDamageTest, APlayerSeenAtThreeOfFivePointsTakesAllAndAtOneAThird)
{
    // The low wall hides the two points at the feet.
    game_entity_t *player = Player(0, 100.0f, kCourseWallLaneY, 0.0f);
    const vec3_t lowWallBlast = {0.0f, kCourseWallLaneY, 5.0f};
    EXPECT_FLOAT_EQ(1.0f, G_RadiusDamageVisibility(player, nullptr, lowWallBlast, -1.0f, nullptr,
                                                   RADIUS_DAMAGE_CONTENTS));
    // Past the wooden wall's end only one side shows, and the feet are in the floor.
    Move(player, 200.0f, kCourseThinWallLaneY + 64.0f, -1.0f);
    const vec3_t edgeBlast = {0.0f, kCourseThinWallLaneY + 50.0f, 50.0f};
    EXPECT_FLOAT_EQ(0.33333334f,
                    G_RadiusDamageVisibility(player, nullptr, edgeBlast, -1.0f, nullptr, RADIUS_DAMAGE_CONTENTS));

    // The attacker of the other team is its enemy: 90 points seen a third do 30.
    game_entity_t *attacker = Player(1, -400.0f, 0.0f, 0.0f, 2);
    // Equal inner and outer damage removes the falloff, so visibility alone scales the 90.
    EXPECT_TRUE(Blast(edgeBlast, 90.0f, 90.0f, 400.0f, attacker));
    EXPECT_EQ(30, FieldInt("damage_amount"));
    EXPECT_EQ(5, FieldInt("damage_dflags"));
    EXPECT_EQ("none", LevelString("damage_hitloc"));
    // A teammate, or the attacker itself, is no enemy.
    attacker->client->sess.cs.team = 1;
    EXPECT_FALSE(Blast(edgeBlast, 90.0f, 90.0f, 400.0f, attacker));
    EXPECT_FALSE(Blast(edgeBlast, 90.0f, 90.0f, 400.0f, player));
}

// Adds a model to the blast fixture, since the shield's direction is read from a tag of the
// player's model.
class RiotShieldBlastTest : public RadiusDamageTest {
protected:
    void SetUp() override
    {
        RadiusDamageTest::SetUp();
        m_model.emplace();
        m_tag = SL_GetString("tag_origin", 0);
    }
    void TearDown() override
    {
        SL_RemoveRefToString(m_tag);
        RadiusDamageTest::TearDown();
    }
    // The model must outlast the start of TearDown, where ReleasePlayer still frees a player's
    // instance of it.
    void ReleaseTestData() override { m_model.reset(); }
    // A player holding a raised shield on the model's root tag, facing +x.
    game_entity_t *ShieldBearer(float x, float y)
    {
        game_entity_t *player = Player(0, x, y, 0.0f);
        GameTestModel_Give(player, GameTestModel::kName);
        player->client->riotShieldTagName = static_cast<uint16_t>(m_tag);
        // The 0x80 bit marks the shield as raised; clearing it in the test below lowers the
        // shield.
        player->client->ps.otherFlags |= 0x80;
        return player;
    }

    std::optional<GameTestModelScope> m_model;
    unsigned int m_tag = 0;
};

// The shield's arcs by the cosine between its forward axis and the blast.
TEST_F(RiotShieldBlastTest, TheShieldStopsItsArcsShareAndTheRestGoesToTheShield)
{
    game_entity_t *player = ShieldBearer(-300.0f, -100.0f);
    struct Case {
        float yaw; // of the blast around the shield, degrees
        float want;
    };
    // By cosine: 10 degrees is 0.98 and stops 0.4, 25 degrees is 0.91 and stops 0.2, 50 degrees is
    // 0.64 and stops 0.1. At 80 degrees, 0.17, nothing is stopped any more.
    const Case cases[] = {{10.0f, 0.4f}, {25.0f, 0.2f}, {50.0f, 0.1f}, {80.0f, 0.0f}, {120.0f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.yaw);
        const float rad = c.yaw * 0.017453292f;
        // The points lie on a circle of 100 at the player's own height, so the yaw is the one
        // thing that varies.
        const vec3_t point = {-300.0f + 100.0f * std::cos(rad), -100.0f + 100.0f * std::sin(rad), 0.0f};
        EXPECT_FLOAT_EQ(c.want, G_RiotShieldBlastProtection(player, point));
    }
    // A lowered shield, or the flak jacket, protects nothing.
    const vec3_t ahead = {-200.0f, -100.0f, 0.0f};
    player->client->ps.otherFlags &= ~0x80;
    EXPECT_EQ(0.0f, G_RiotShieldBlastProtection(player, ahead));
    player->client->ps.otherFlags |= 0x80;

    // Squarely ahead: 40% is stopped, the splash event carries what would have been done, and
    // the rest reaches the shield's location with the absorbed flags.
    const vec3_t blast = {-250.0f, -100.0f, 1.0f};
    // The events are kept in a ring of four, so the new one lands in the slot given by the old
    // sequence & 3.
    const int sequence = player->client->ps.predictableEventSequence;
    Blast(blast, 100.0f, 100.0f, 200.0f, World());
    EXPECT_EQ(sequence + 1, player->client->ps.predictableEventSequence);
    EXPECT_EQ(EV_EXPLOSIVE_SPLASH_ON_SHIELD, player->client->ps.predictableEvents[sequence & 3]);
    EXPECT_EQ(100u, player->client->ps.predictableEventParms[sequence & 3]);
    // Of 100 points 0.4 is stopped and 60 arrive, while the event above carries the full 100.
    EXPECT_EQ(60, FieldInt("damage_amount"));
    // An ordinary hit on a player gives 5 in the visibility test; the shield adds 0x80.
    EXPECT_EQ(0x85, FieldInt("damage_dflags"));
    EXPECT_EQ("riotshield", LevelString("damage_hitloc"));
}

TEST_F(RiotShieldBlastTest, AMissingShieldTagWarnsAndFacesNowhere)
{
    game_entity_t *player = ShieldBearer(-300.0f, -100.0f);
    player->client->riotShieldTagName = static_cast<uint16_t>(scr_const.tag_weapon);
    EnginePrintCapture capture;
    const vec3_t ahead = {-200.0f, -100.0f, 0.0f};
    // -1 is the cosine of a blast straight behind, so a shield without its tag lies in no
    // protecting arc.
    EXPECT_EQ(-1.0f, G_RiotShieldFacing(player, ahead));
    EXPECT_TRUE(capture.Saw("Couldn't get matrix for tag \"tag_weapon\" on ent 0.\n"));
    vec3_t forward;
    // forward starts uninitialised, so the upward 1 must have been written by the call in spite of
    // the missing tag.
    G_GetRiotShieldForward(player, forward);
    EXPECT_EQ(1.0f, forward[2]);
}

// Amount by distance past the inner radius, facing by the view; a wall hides the flash.
TEST_F(RadiusDamageTest, AFlashbangAtTheInnerRadiusGivesOneAndFacingFollowsTheView)
{
    // The eye at the origin, so that the distance and the facing are measured from one point.
    game_entity_t *player = Player(0, -300.0f, -100.0f, 60.0f);
    player->client->ps.viewHeightCurrent = 0.0f;
    const vec3_t eye = {-300.0f, -100.0f, 60.0f};
    struct Case {
        float distance, yaw;
        float wantAmount, wantFacing;
    };
    // Amount is 1 - (distance - 100) / 200, so 200 gives 0.5 and 300 gives 0. Facing is (1 +
    // cosine) / 2: looking at the flash gives 1, sideways 0.5, away 0.
    const Case cases[] = {{100.0f, 0.0f, 1.0f, 1.0f}, {200.0f, 180.0f, 0.5f, 0.0f}, {300.0f, 90.0f, 0.0f, 0.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        s_flashes.clear();
        player->client->ps.viewangles[1] = c.yaw;
        const vec3_t origin = {eye[0] + c.distance, eye[1], eye[2]};
        G_FlashbangEntities(origin, 300.0f, 100.0f, nullptr, 1);
        ASSERT_EQ(1u, s_flashes.size());
        EXPECT_NEAR(c.wantAmount, s_flashes[0].amount, 1e-5f);
        EXPECT_NEAR(c.wantFacing, s_flashes[0].facing, 1e-5f);
    }
    // Beyond the radius, or behind the wooden wall, nothing is flashed.
    s_flashes.clear();
    const vec3_t far = {eye[0] + 301.0f, eye[1], eye[2]};
    G_FlashbangEntities(far, 300.0f, 100.0f, nullptr, 1);
    Move(player, 150.0f, kCourseThinWallLaneY, 60.0f);
    const vec3_t hidden = {50.0f, kCourseThinWallLaneY, 60.0f};
    // The distance is 100 here, which would give the full amount, so it is the wall that keeps the
    // list empty.
    G_FlashbangEntities(hidden, 300.0f, 100.0f, nullptr, 1);
    EXPECT_TRUE(s_flashes.empty());
}

// A vehicle is flashed once someone rides it, facing as its driver looks.
TEST_F(RadiusDamageTest, AnOccupiedVehicleIsFlashedAsItsDriverLooks)
{
    VehicleDef def = {};
    def.name = "flash_test_vehicle";
    def.isDrivable = 1;
    bg_vehicleDefs[0] = &def;
    bg_numVehicleDefs = 1;
    scr_vehicle_t record = {};
    // 0 is a real entity number, the driver's slot below, so empty seats are named explicitly.
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat)
        VEH_SetSeatOccupantEntNum(&record, seat, ENTITYNUM_NONE);
    game_entity_t *vehicle = Crate(-200.0f, -100.0f, 60.0f);
    vehicle->s.eType = ET_VEHICLE;
    vehicle->vehicle = &record;
    // Player() makes the script object for players; a crate has to be given its own here, or
    // Listen would find no match.
    GetEntityId(SCRIPTINSTANCE_SERVER, vehicle->s.number, 0, 0);
    const vec3_t origin = {-100.0f, -100.0f, 60.0f};
    G_FlashbangEntities(origin, 300.0f, 100.0f, nullptr, 1);
    EXPECT_TRUE(s_flashes.empty()) << "nobody aboard";
    // The driver stands some 566 units from the flash, outside the 300 radius, so the single flash
    // recorded is the vehicle's.
    game_entity_t *driver = Player(0, -500.0f, -500.0f, 0.0f);
    driver->client->ps.viewangles[1] = 180.0f;
    VEH_SetSeatOccupantEntNum(&record, VEH_POS_DRIVER, driver->s.number);
    G_FlashbangEntities(origin, 300.0f, 100.0f, nullptr, 1);
    ASSERT_EQ(1u, s_flashes.size());
    EXPECT_EQ(vehicle->s.number, s_flashes[0].entnum);
    EXPECT_NEAR(1.0f, s_flashes[0].amount, 1e-5f);
    EXPECT_NEAR(0.0f, s_flashes[0].facing, 1e-5f) << "the driver looks away";
    vehicle->vehicle = nullptr;
    Remove(vehicle);
    BG_ClearVehicleDefs();
}

TEST_F(RadiusDamageTest, TeamNamesAndTheSensorGrenadesEvent)
{
    EnginePrintCapture capture;
    const VariableValue *before = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
    AddScrTeamName(9);
    EXPECT_EQ(scr_const.spectator, gScrVmPub[SCRIPTINSTANCE_SERVER].top->u.stringValue);
    AddScrTeamName(5);
    EXPECT_EQ(VAR_UNDEFINED, gScrVmPub[SCRIPTINSTANCE_SERVER].top->type);
    EXPECT_TRUE(capture.Saw("AddScrTeamName(): Unhandled team name 5.\n"));
    scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
    // The two pushed values are released one by one and the parameter count is reset, so that the
    // next script call starts from the stack as it was.
    while (vm.top != before)
        Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, vm.top--);
    vm.inparamcount = 0;
    EXPECT_EQ(before, gScrVmPub[SCRIPTINSTANCE_SERVER].top);

    game_entity_t *grenade = Crate(-300.0f, -100.0f, 10.0f);
    // Without an owner the call must give up with a message and not touch the null pointer.
    G_SensorGrenadeDetonate(grenade, nullptr, nullptr);
    EXPECT_TRUE(capture.Saw(
        "G_SensorGrenadeDetonate: FIXME: Early out because grenadeOwnerEnt is NULL. This used to be a crash!\n"));
    game_entity_t *owner = Player(1, 0.0f, 0.0f, 0.0f);
    G_SensorGrenadeDetonate(grenade, nullptr, owner);
    game_entity_t *event = nullptr;
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_EVENTS + static_cast<int>(EV_SENSOR_GRENADE_EXPLODE))
            event = &g_entities[i];
    }
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(1, event->s.clientNum);
    // Bit 1 is the owner's client number; the mask has each bit set but that one.
    EXPECT_EQ(~2u, event->r.clientMask);
    Remove(grenade);
}

} // namespace

namespace {

// The script face: radiusdamage skips players only while the script's setting asks, and a cone
// trace with only a point ignores nothing and uses no cone.
TEST_F(RadiusDamageTest, TheBuiltinsReadTheirDefaultsAndThePlayerSetting)
{
    game_entity_t *crate = Crate(-300.0f, -60.0f, 40.0f);
    Player(0, -300.0f, -140.0f, 0.0f);
    // The first script argument lies on top and later ones below it. Both damage values are 100,
    // so the crate's distance does not matter.
    const auto radiusDamage = [&] {
        BeginBuiltinCall(kServer, 4);
        VariableValue *top = gScrVmPub[kServer].top;
        top[0] = Vec(kServer, -300.0f, -100.0f, 40.0f);
        top[-1] = Float(200.0f);
        top[-2] = Float(100.0f);
        top[-3] = Float(100.0f);
        GScr_RadiusDamage();
        for (VariableValue &value : TakeReturned(kServer))
            Scr_RemoveRefToValue(kServer, &value);
    };
    const auto ignorePlayers = [&](int setting) {
        BeginBuiltinCall(kServer, 1);
        *gScrVmPub[kServer].top = Int(setting);
        GScr_SetPlayerIgnoreRadiusDamage();
        TakeReturned(kServer);
    };
    // Crate and player stand 40 units either side of the blast, so the setting alone decides who
    // is hit.
    ignorePlayers(1);
    radiusDamage();
    EXPECT_EQ(900, crate->health);
    EXPECT_EQ(VAR_UNDEFINED, LevelField("damage_amount").type);
    ignorePlayers(0);
    radiusDamage();
    // The second blast adds to the first, 1000 - 2 * 100, and now the player's callback has run as
    // well.
    EXPECT_EQ(800, crate->health);
    EXPECT_EQ(100, FieldInt("damage_amount"));
    EXPECT_EQ("MOD_EXPLOSIVE", LevelString("damage_mod"));

    BeginBuiltinCall(kServer, 1);
    *gScrVmPub[kServer].top = Vec(kServer, -300.0f, 0.0f, 40.0f);
    ScrCmd_DamageConeTrace(scr_entref_t{static_cast<uint16_t>(crate->s.number), 0, 0});
    std::vector<VariableValue> returned = TakeReturned(kServer);
    ASSERT_EQ(1u, returned.size());
    // 1 is full visibility: nothing stands between the point and the crate, and the omitted
    // arguments narrow nothing.
    EXPECT_EQ(1.0f, returned[0].u.floatValue);
    Remove(crate);
}

} // namespace
