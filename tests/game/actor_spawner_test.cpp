// Spawning actors from the zombies test map's spawner through "spawnactor": the refusals with
// their prints, the count and last spawn time, the in-solid check at game start, and the sight
// test of teleports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm.h"
#include "game/actor_spawn.h"
#include "game/actor_spawner.h"
#include "game/actor_test_support.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"

namespace {

// Runs with "developer" on and keeps the map's spawner at hand. Spawning goes through the script
// command, so refusals show up as a return value, a print or a script error.
class ActorSpawnerTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        // The base set-up starts the map and has to come first, because the spawner does not exist
        // before it.
        ZombieGameTest::SetUp();
        EngineEnv_SetInt("developer", 1);
        m_spawner = FindSpawner();
        ASSERT_NE(nullptr, m_spawner);
    }
    void TearDown() override
    {
        EngineEnv_SetInt("developer", 0);
        // Reset here as well as in the test that sets it, since a failed ASSERT there would return
        // before its own reset.
        Dvar_SetBoolFromSource(ai_disableSpawn, false, DVAR_SOURCE_INTERNAL);
        ZombieGameTest::TearDown();
    }
    // Returns the new actor's entity number, or -1 when the spawn is refused. A dropped match is
    // reported through error instead.
    int DoSpawn(std::string *error = nullptr) { return SpawnFromSpawner(m_spawner, error); }
    game_entity_t *m_spawner = nullptr;
};

TEST_F(ActorSpawnerTest, SpawningIsRefusedWhileDisabledAndWhenThePoolIsFull)
{
    // A count above 0 makes a refusal that still uses up a spawn visible: it would leave 1. At 0
    // nothing would show, as 0 is not lowered further.
    m_spawner->kind.count = 2;
    Dvar_SetBoolFromSource(ai_disableSpawn, true, DVAR_SOURCE_INTERNAL);
    MarkPrints();
    EXPECT_EQ(-1, DoSpawn());
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("Attempted spawn prevented by ai_disableSpawn.\n"));
    EXPECT_EQ(2, m_spawner->kind.count);
    EXPECT_EQ(1, Actor_CountActors());
    Dvar_SetBoolFromSource(ai_disableSpawn, false, DVAR_SOURCE_INTERNAL);

    // Filled without the spawner, so its count is still 2 when the second refusal is checked.
    for (int i = Actor_CountActors(); i < MAX_ACTORS; ++i) {
        const float origin[3] = {-256.0f + 8.0f * i, -256.0f, 0.0f};
        ASSERT_NE(nullptr, SpawnActor(origin));
    }
    MarkPrints();
    EXPECT_EQ(-1, DoSpawn());
    // The print names the spawner by its targetname, or by a fixed text when it has none, so the
    // expected text is built the same way.
    const std::string name =
        m_spawner->targetname ? SL_ConvertToString(m_spawner->targetname) : std::string("<unnamed>");
    EXPECT_NE(std::string::npos,
              PrintsSinceMark().find("^3couldn't spawn from " + name + " because there are no free actors\n"))
        << PrintsSinceMark();
    EXPECT_EQ(2, m_spawner->kind.count);
}

TEST_F(ActorSpawnerTest, SpawnedActorsTakeTheActorEntitySlotsAndAForcedSpawnReusesOne)
{
    // Only spawner actors remain, so the pool and the actor entity slots fill together.
    G_FreeEntity(g_actors[0].ent);
    ASSERT_EQ(0, Actor_CountActors());
    std::vector<int> numbers;
    for (int i = 0; i < MAX_ACTORS; ++i) {
        const int spawned = DoSpawn();
        // Scripted spawns must get numbers from the range kept for actors. The upper bound is
        // exclusive: the last valid number is ACTOR_ENTITY_FIRST + ACTOR_ENTITY_COUNT - 1.
        ASSERT_GE(spawned, ACTOR_ENTITY_FIRST) << i;
        ASSERT_LT(spawned, ACTOR_ENTITY_FIRST + ACTOR_ENTITY_COUNT) << i;
        numbers.push_back(spawned);
    }
    // adjacent_find sees only neighbours, so duplicates have to be brought together first: 5, 3, 5
    // becomes 3, 5, 5.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers.end(), std::adjacent_find(numbers.begin(), numbers.end())) << "one slot each";

    std::string error;
    MarkPrints();
    EXPECT_EQ(-1, DoSpawn(&error)) << "refused, not a dropped match: " << error;
    // An empty error tells a plain refusal from a dropped match, which the -1 alone might not.
    EXPECT_EQ("", error);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("Actor allocation failed\n"));
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("because there are no free actors\n"));

    // The flag is set on the spawner and applies to the actors it spawns from now on.
    m_spawner->spawnflags |= ACTOR_SPAWNFLAG_FORCE;
    MarkPrints();
    const int forced = DoSpawn(&error);
    EXPECT_EQ("", error);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("^3deleting entity ")) << PrintsSinceMark();
    // The actor entity slots were all taken, so a number in the range shows that the deleted
    // actor's slot was free again before the new entity asked for one.
    EXPECT_GE(forced, ACTOR_ENTITY_FIRST);
    EXPECT_LT(forced, ACTOR_ENTITY_FIRST + ACTOR_ENTITY_COUNT);
    EXPECT_EQ(MAX_ACTORS, Actor_CountActors());
}

TEST_F(ActorSpawnerTest, ASpawnLowersTheCountAndStampsTheSpawner)
{
    m_spawner->kind.count = 1;
    m_spawner->spawnerTeam = 3;
    // Moves the clock on, so the stamp below has to be the time of this spawn and not that of the
    // game start.
    level.time += 50;
    const int spawned = DoSpawn();
    ASSERT_GE(spawned, 0);
    const game_entity_t *ent = &g_entities[spawned];
    ASSERT_NE(nullptr, ent->actor);
    EXPECT_EQ(0, ent->spawnerTeam) << "the spawner's team stays with the spawner";
    EXPECT_EQ(ET_ACTOR, ent->s.eType);
    // The flag must not reach the new actor, or it would be set up as another spawner.
    EXPECT_EQ(0, ent->spawnflags & ACTOR_SPAWNFLAG_SPAWNER);
    EXPECT_EQ(0, m_spawner->kind.count);
    EXPECT_EQ(level.time, Actor_GetSpawner(m_spawner)->lastSpawnTime);
    // A count of 0 does not stop the spawner. The lowering ends at 0, so the count never becomes
    // -1.
    ASSERT_GE(DoSpawn(), 0);
    EXPECT_EQ(0, m_spawner->kind.count) << "a count of 0 stays 0";
    // Set up again, as at a map's start: no team and no spawn yet.
    ASSERT_TRUE(Actor_InitSpawner(m_spawner, nullptr));
    EXPECT_EQ(0, m_spawner->spawnerTeam);
    EXPECT_EQ(-1, Actor_GetSpawner(m_spawner)->lastSpawnTime);

    std::string error;
    const scr_entref_t world = {ENTITYNUM_WORLD, 0, 0};
    // find must return 0, so the error has to begin with this text; the entity details that follow
    // are left open.
    EXPECT_EQ(0u, AsNative({}, [&] { ScrCmd_DoSpawn(world); })
                      .find("dospawn can only be called on actor spawners\nattempted to call dospawn on entity"));
}

TEST_F(ActorSpawnerTest, ASpawnerInAWallIsReportedAndUnusable)
{
    // Only the height changes: the spawner stays at its place on the map but is sunk into the
    // floor.
    const vec3_t inFloor = {m_spawner->r.currentOrigin[0], m_spawner->r.currentOrigin[1], -32.0f};
    G_SetEntityOrigin(m_spawner, inFloor);
    MarkPrints();
    Actor_CheckSpawnersInSolid();
    const std::string printed = PrintsSinceMark();
    // The print shows whole numbers. The cast drops the fraction towards zero, so -12.7 would read
    // -12.
    const std::string expected = "^3Spawner at (" + std::to_string(static_cast<int>(inFloor[0])) + " " +
                                 std::to_string(static_cast<int>(inFloor[1])) + " -32) is in solid\n";
    EXPECT_NE(std::string::npos, printed.find(expected)) << printed;
    // The first and the last match are the same only when there is one. The check above has
    // already ruled out that both are npos.
    EXPECT_EQ(printed.find("is in solid"), printed.rfind("is in solid")) << "reported once";
    EXPECT_EQ(0, m_spawner->active);
}

TEST_F(ActorSpawnerTest, APlayerSeesAPointOnOpenGround)
{
    const vec3_t eye = {0.0f, -300.0f, 60.0f};
    const vec3_t point = {0.0f, -100.0f, 0.0f};
    EXPECT_TRUE(Actor_PlayerCanSeePoint(eye, point, ENTITYNUM_NONE, ENTITYNUM_NONE));
    // The same spot 200 units lower, so the floor is all that changes between the two sight lines.
    const vec3_t below = {0.0f, -100.0f, -200.0f};
    EXPECT_FALSE(Actor_PlayerCanSeePoint(eye, below, ENTITYNUM_NONE, ENTITYNUM_NONE)) << "under the floor";
}

} // namespace
