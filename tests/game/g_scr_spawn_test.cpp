// The spawning builtins: refused classes free what they took, the static turret slots end the
// map when full, gib parameters, and deleting players.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "turret/turret.h"
#include "turret/turret_support.h"
#include "universal/assertive.h"

namespace {

using ScrSpawnTest = TurretGameTest;

// Tests compare this number before and after a refused spawn; an equal count shows that the entity
// taken for the attempt was given back.
int EntitiesInUse()
{
    int count = 0;
    for (const game_entity_t &ent : g_entities)
        count += ent.r.inuse ? 1 : 0;
    return count;
}

TEST_F(ScrSpawnTest, AClassThatCannotSpawnIsRefusedAndItsEntityFreed)
{
    const int before = EntitiesInUse();
    // The entity is taken before its class is known to be spawnable, so the refusal also has to
    // free it. The count is compared straight after the error for that reason.
    EXPECT_EQ("unable to spawn \"no_such_class\" entity", Function("spawn", {S("no_such_class"), V(0, 0, 0)}));
    EXPECT_EQ(before, EntitiesInUse());
    EXPECT_EQ("", Function("spawn", {S("script_origin"), V(1, 2, 3)}));
    game_entity_t *ent = ResultEntity();
    ASSERT_TRUE(ent);
    // The call gave no spawnflags argument, so the field must be 0 and not a leftover of the
    // slot's earlier use.
    EXPECT_EQ(0, ent->spawnflags);
    EXPECT_EQ(2.0f, ent->r.currentOrigin[1]);
    EXPECT_EQ("", Method(ent, "delete", {}));
    EXPECT_FALSE(ent->r.inuse);
    EXPECT_EQ(before, EntitiesInUse());
}

TEST_F(ScrSpawnTest, AScriptModelSpawnsWithoutAModelAndTakesOneLater)
{
    Assert_SetHandler(nullptr);
    ASSERT_EQ("", Function("spawn", {S("script_model"), V(1, 2, 3)}));
    game_entity_t *ent = ResultEntity();
    ASSERT_TRUE(ent);
    EXPECT_EQ(ET_SCRIPTMOVER, ent->s.eType);
    EXPECT_EQ(0, ent->model);
    // Even with model 0 the entity is linked into the world, so a script can place it first and
    // give it a model later.
    EXPECT_TRUE(ent->r.linked);
    G_FreeEntity(ent);
}

TEST_F(ScrSpawnTest, TriggerSizesOfScriptsMustNotBeBelowZero)
{
    Assert_SetHandler(nullptr);
    const int before = EntitiesInUse();
    const std::string radiusUsage = "USAGE: spawn( \"trigger_radius\", <origin>, <spawnflags>, <radius>, <height> )";
    const std::string boxUsage =
        "USAGE: spawn( \"trigger_box\", <origin>, <spawnflags>, <width>, <length>, <height> )";
    // Each size is checked on its own: here the radius is negative, in the next call the height,
    // and in the box the length. Zero is allowed, as the radius of 0 at the end shows.
    EXPECT_EQ(radiusUsage, Function("spawn", {S("trigger_radius"), V(0, 0, 0), I(0), F(-5), F(10)}));
    EXPECT_EQ(radiusUsage, Function("spawn", {S("trigger_radius"), V(0, 0, 0), I(0), F(5), F(-0.5f)}));
    EXPECT_EQ(boxUsage, Function("spawn", {S("trigger_box"), V(0, 0, 0), I(0), F(8), F(-1e30f), F(8)}));
    // Infinity is not below zero, so the size check would not catch it. It is stopped earlier,
    // when the argument is read, and so the message is a different one.
    EXPECT_EQ("float inf is not a finite number",
              Function("spawn", {S("trigger_damage"), V(0, 0, 0), I(0), F(8), F(std::numeric_limits<float>::infinity())}))
        << "the float reader refuses what is not finite";
    EXPECT_EQ(before, EntitiesInUse()) << "a refused trigger is freed";
    ASSERT_EQ("", Function("spawn", {S("trigger_radius"), V(0, 0, 0), I(0), F(0), F(10)}));
    G_FreeEntity(ResultEntity());
}

TEST_F(ScrSpawnTest, TheThirtyThirdLiveTurretEndsTheMap)
{
    level.precacheAllowed = 1;
    // Fills every turret slot. The loop index is printed on failure to show how many turrets had
    // fitted.
    for (int i = 0; i < MAX_TURRETS; ++i)
        ASSERT_EQ("", Function("spawnturret", {S("misc_turret"), V(0, 0, 0), S(kWeapon)})) << i;
    game_entity_t *last = ResultEntity();
    ASSERT_TRUE(last);
    EXPECT_EQ(0x04, last->r.svFlags);
    EXPECT_EQ(1, last->takedamage);
    // This is a drop error that ends the map and not a script error returned as text, so it has to
    // be caught with DropErrorOf instead of compared with the result of Function.
    EXPECT_EQ("\x15G_SpawnStaticEntity: no free turret entities\n",
              DropErrorOf([&] { Function("spawnturret", {S("misc_turret"), V(0, 0, 0), S(kWeapon)}); }));
    G_FreeEntity(last);
    EXPECT_EQ("", Function("spawnturret", {S("misc_turret"), V(0, 0, 0), S(kWeapon)})) << "a freed slot serves again";
    // The loop above kept no pointer but the last, so the turrets are freed by walking the whole
    // range of entity numbers set aside for them.
    for (int i = TURRET_ENTITY_FIRST; i < TURRET_ENTITY_FIRST + TURRET_ENTITY_COUNT; ++i)
        G_FreeEntity(&g_entities[i]);
    EXPECT_EQ(0, G_CountTurrets());
}

TEST_F(ScrSpawnTest, GibSendsItsTypeAndTagBits)
{
    game_entity_t *ent = Spawned("script_model");
    struct Case {
        const char *type;
        std::vector<int> tags;
        unsigned int parm;
    };
    // The low eight bits hold the tags, one bit for each index, and the type sits above them. Tags
    // 0 and 7 give 1 + 128 = 129 for torso, whose type adds nothing; tag 1 with type up gives 2 +
    // 512 = 514; freeze without tags gives 256.
    for (const Case &c : {Case{"freeze", {}, 256u}, Case{"torso", {0, 7}, 129u}, Case{"up", {1}, 514u}}) {
        // Events go into a ring of four slots picked by the low two bits of the sequence, so
        // sequence 5 uses slot 1. The slot is worked out before the call because adding the event
        // moves the sequence on.
        const int slot = ent->s.eventSequence & 3;
        ASSERT_EQ("", Method(ent, "gib", {S(c.type), Ints(c.tags)})) << c.type;
        EXPECT_EQ(EV_GIB, ent->s.events[slot]) << c.type;
        EXPECT_EQ(c.parm, static_cast<unsigned int>(ent->s.eventParms[slot])) << c.type;
    }
    // Tag 8 would set bit 8, where the type begins, so the range ends at 7.
    EXPECT_EQ("Gib tag array passed to 'Gib' contains value out of range 0 -> 7",
              Method(ent, "gib", {S("x"), Ints({8})}));
    EXPECT_EQ("Parameter (int) must be an array", Method(ent, "gib", {S("x"), I(3)}));
    G_FreeEntity(ent);
}

// Shares one helper between the tests with the effect-placing tool off and on, so that both start
// from the same point and differ only in the origin they expect.
class ScrTimedFxTest : public ScrSpawnTest {
protected:
    // The timed effect spawned at a point off whole units: its origin's x and y.
    std::pair<float, float> TimedFxOrigin()
    {
        EXPECT_EQ("", Function("spawntimedfx", {S(kWeapon), V(1.75f, -2.5f, 3.25f)}));
        game_entity_t *fx = ResultEntity();
        // Returns zeros instead of reading a null entity. Neither caller expects zeros, so the
        // test still fails.
        if (!fx)
            return {0.0f, 0.0f};
        EXPECT_EQ(level.time + 10000, fx->s.time2) << "ten seconds by default";
        EXPECT_EQ(0x08, fx->r.svFlags);
        const std::pair<float, float> origin = {fx->r.currentOrigin[0], fx->r.currentOrigin[1]};
        G_FreeEntity(fx);
        return origin;
    }
};

// The effect-placing tool is on for the whole suite: string values are interned, so they are set
// outside the tests' string counts.
class ScrTimedFxPlacingTest : public ScrTimedFxTest {
public:
    // Runs once for the suite, after the base has set up. The dvar is registered just when it does
    // not exist yet, and its old text is copied, since setting it would replace the string.
    static void SetUpTestSuite()
    {
        ScrTimedFxTest::SetUpTestSuite();
        const dvar_t *createfx = Dvar_FindByName("createfx");
        if (!createfx)
            createfx = Dvar_RegisterString("createfx", "", 0, "test");
        s_before = Dvar_GetString(createfx);
        Dvar_SetString(createfx, "1");
    }
    static void TearDownTestSuite()
    {
        // The old value goes back before the base suite is torn down, so that the tool is not left
        // on for other suites in the same process.
        Dvar_SetString(Dvar_FindByName("createfx"), s_before.c_str());
        ScrTimedFxTest::TearDownTestSuite();
    }

private:
    static inline std::string s_before;
};

TEST_F(ScrTimedFxTest, ATimedEffectStandsOnWholeUnits)
{
    // The fraction is cut off, not rounded down: 1.75 becomes 1 and -2.5 becomes -2, where
    // rounding down would give -3.
    EXPECT_EQ((std::pair{1.0f, -2.0f}), TimedFxOrigin()) << "toward zero";
}

TEST_F(ScrTimedFxTest, ATimedEffectDropsItsStartBitAfterItsFirstFrame)
{
    ASSERT_EQ("", Function("spawntimedfx", {S(kWeapon), V(0, 0, 0)}));
    game_entity_t *fx = ResultEntity();
    ASSERT_TRUE(fx);
    EXPECT_EQ(EF_NODRAW | EF_TIMED | EF_FX_STARTING, fx->s.lerp.eFlags);
    const int before = level.time;
    // Moves the clock to the moment the think is due so that G_RunThink runs it. The old time is
    // restored right after, since the level time is shared.
    level.time = fx->thinkTime;
    G_RunThink(fx);
    level.time = before;
    EXPECT_EQ(EF_NODRAW | EF_TIMED, fx->s.lerp.eFlags) << "the start bit lasts one frame";
    G_FreeEntity(fx);
}

TEST_F(ScrTimedFxPlacingTest, ATimedEffectKeepsItsPlaceWhileEffectsArePlaced)
{
    // The same point as in the test with the tool off, but here the fractions must survive.
    EXPECT_EQ((std::pair{1.75f, -2.5f}), TimedFxOrigin());
}

TEST_F(ScrSpawnTest, ASpawnPointTakesItsYawAsAWholeNumber)
{
    ASSERT_EQ("", Function("spawn", {S("mp_tdm_spawn"), V(0, 0, 0), I(0), I(90)}));
    game_entity_t *point = ResultEntity();
    ASSERT_TRUE(point);
    // The whole number 90 arrives as a float yaw, which is the second of the three angles.
    EXPECT_EQ(90.0f, point->r.currentAngles[1]);
    G_FreeEntity(point);
    ASSERT_EQ("", Function("spawn", {S("mp_tdm_spawn"), V(0, 0, 0), I(0)}));
    EXPECT_EQ(0.0f, ResultEntity()->r.currentAngles[1]) << "no yaw without a fourth argument";
    G_FreeEntity(ResultEntity());
    // A fractional yaw is refused with a type error and not cut to 90.
    EXPECT_EQ("type float is not an int", Function("spawn", {S("mp_tdm_spawn"), V(0, 0, 0), I(0), F(90.5f)}));
}

TEST_F(ScrSpawnTest, APlayerCannotBeDeleted)
{
    const vec3_t spot = {0, 0, 0};
    game_entity_t *player = Player(3, spot);
    EXPECT_EQ("Cannot delete a client entity", Method(player, "delete", {}));
    EXPECT_TRUE(player->r.inuse);
}

TEST_F(ScrSpawnTest, TheWorldCannotBeDeleted)
{
    // getgroundent of a player on the floor hands scripts the world.
    game_entity_t *world = &g_entities[ENTITYNUM_WORLD];
    EXPECT_EQ("Cannot delete the world entity", Method(world, "delete", {}));
    EXPECT_TRUE(world->r.inuse);
}

} // namespace

#include "game/g_spawn.h"
#include "server/sv_init.h"
#include "support/turret_test_model.h"
#include "vehicle/vehicle_record.h"
#include "game/g_vehicle_defs.h"

namespace {

// Running out of destructible names must not stop the spawn: the vehicle still appears and can be
// used, but with index 0 and without the flag bit that goes with a destructible.
TEST_F(ScrSpawnTest, ASixtyFifthDestructibleNameLeavesTheVehicleWithoutOne)
{
    VehicleDef def = {};
    def.name = "test_jeep";
    // The global table points at a local variable from here on, so the entry has to be cleared
    // again before the test returns.
    bg_vehicleDefs[0] = &def;
    bg_numVehicleDefs = 1;
    level.initializing = 1;
    game_entity_t *holder = Spawned("script_origin");
    // One entity is enough to use up the range: each new name takes a place of its own, and the
    // places stay taken when the holder moves to the next name or is freed.
    for (int i = 0; i < MAX_DESTRUCTIBLES; ++i)
        G_SetDestructibleIndex(holder, ("dest_" + std::to_string(i)).c_str());
    G_FreeEntity(holder);
    ASSERT_EQ("", Function("spawnvehicle", {S(TurretTestModel::kName), S("jeep"), S("test_jeep"), V(0, 0, 0), V(0, 90, 0),
                                            S("one_too_many")}));
    game_entity_t *vehicle = ResultEntity();
    ASSERT_TRUE(vehicle);
    EXPECT_EQ(0, vehicle->s.un1);
    EXPECT_EQ(0, vehicle->s.lerp.eFlags & 0x20000);
    char text[64];
    // Reads the string just past the range counted from CS_DESTRUCTIBLES, where an unchecked extra
    // name would have been written.
    SV_GetConfigstring(CS_DESTRUCTIBLES + MAX_DESTRUCTIBLES, text, sizeof(text));
    EXPECT_STRNE("one_too_many", text) << "nothing past the range";
    EXPECT_EQ(1, vehicle->spawnflags & 1) << "usable";
    G_FreeEntity(vehicle);
    // The empty model name is printed in the message, which is why it has two spaces in a row.
    EXPECT_EQ("SpawnVehicle: Vehicle model name  is not valid.",
              Function("spawnvehicle", {S(""), S("jeep"), S("test_jeep"), V(0, 0, 0), V(0, 0, 0)}));
    level.initializing = 0;
    bg_vehicleDefs[0] = nullptr;
    bg_numVehicleDefs = 0;
}

} // namespace

namespace {

TEST_F(ScrSpawnTest, ACollisionWithoutAModelIsRefusedAndFreed)
{
    int before = 0;
    for (const game_entity_t &ent : g_entities)
        before += ent.r.inuse ? 1 : 0;
    // The name is empty, so the message again shows a double space. The counts on either side show
    // that the entity taken for the attempt is given back.
    EXPECT_EQ("SpawnCollision: Collision model name  is not valid.",
              Function("spawncollision", {S(""), S("wall"), V(0, 0, 0), V(0, 0, 0)}));
    int after = 0;
    for (const game_entity_t &ent : g_entities)
        after += ent.r.inuse ? 1 : 0;
    EXPECT_EQ(before, after);
}

TEST_F(ScrSpawnTest, UseByRunsTheTurretsUseAndMountsThePlayer)
{
    const vec3_t origin = {-40.0f, -80.0f, 0.0f};
    game_entity_t *turret = Turret(kWeapon, origin);
    // Stands the player 30 units back along x from the turret, at -70, with the same y and height.
    const vec3_t behind = {origin[0] - 30.0f, origin[1], 0.0f};
    game_entity_t *player = Player(1, behind);
    EXPECT_EQ("", Method(turret, "useby", {E(player)}));
    EXPECT_EQ(1, turret->active);
    // Mounting is recorded on both sides: the turret becomes active and the player's view is
    // locked to the turret's entity number.
    EXPECT_EQ(turret->s.number, player->client->ps.viewlocked_entNum);
    // Freed while still in use on purpose: the player must be released with it, or the view would
    // stay locked to an entity that no longer exists.
    G_FreeEntity(turret);
    EXPECT_EQ(0, player->active) << "freeing a used turret takes its user off";
    EXPECT_EQ(ENTITYNUM_NONE, player->client->ps.viewlocked_entNum);
}

} // namespace
