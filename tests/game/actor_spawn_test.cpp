// Actors of the zombies test map: the map's actor and spawner, the spawn values, the AI type
// indices of the map's types, the full pool with and without force, g_spawnai 0, and what a freed
// actor leaves behind; a class without type script is refused with a print.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/actor_spawn.h"
#include "game/actor_test_support.h"
#include "game/g_dvars.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "xanim/dobj.h"
#include "xanim/dobj_utils.h"
#include "support/engine_env.h"

namespace {

// The game start has already put one actor into g_actors[0], so the tests begin with a count of 1
// and reach that actor through slot 0.
class ActorSpawnTest : public ZombieGameTest {
protected:
    // Tops the pool up from the current count, so the map's own actor is kept and MAX_ACTORS - 1
    // new ones join it. With one actor present the first spawn has i = 1 and stands at x = -256 +
    // 8 = -248. The spawns are 8 units apart while an actor box is 30 wide, so they overlap;
    // callers that depend on a full pool check the count themselves.
    std::vector<game_entity_t *> FillPool(int spawnflags = 0)
    {
        std::vector<game_entity_t *> ents;
        for (int i = Actor_CountActors(); i < MAX_ACTORS; ++i) {
            const float origin[3] = {-256.0f + 8.0f * i, -256.0f, 0.0f};
            ents.push_back(SpawnActor(origin, spawnflags));
        }
        return ents;
    }
};

TEST_F(ActorSpawnTest, TheMapsActorIsSpawnedStartedAndDroppedOntoTheFloor)
{
    ASSERT_EQ(1, Actor_CountActors());
    actor_t *actor = Actor_FirstActor(-1);
    ASSERT_NE(nullptr, actor);
    EXPECT_EQ(&g_actors[0], actor);
    const game_entity_t *ent = actor->ent;
    EXPECT_EQ(ent, actor->sentient->ent);
    EXPECT_EQ(100, ent->health);
    EXPECT_EQ(100, ent->maxhealth);
    EXPECT_EQ(-15.0f, ent->r.mins[0]);
    EXPECT_EQ(-15.0f, ent->r.mins[1]);
    EXPECT_EQ(0.0f, ent->r.mins[2]);
    EXPECT_EQ(15.0f, ent->r.maxs[0]);
    EXPECT_EQ(15.0f, ent->r.maxs[1]);
    EXPECT_EQ(48.0f, ent->r.maxs[2]);
    EXPECT_EQ(0x8000, ent->r.contents);
    EXPECT_EQ(0x2820011, ent->clipmask);
    EXPECT_EQ(ET_ACTOR, ent->s.eType);
    EXPECT_EQ(ENT_HANDLER_ACTOR, ent->handler);
    EXPECT_EQ(AIS_EXPOSED, actor->state.eState[0]);
    EXPECT_EQ(AI_SPECIES_ZOMBIE, actor->species);
    // Type indices start at 1. An index of 0 is what a refused type is left with.
    EXPECT_EQ(1, ent->s.lerp.u.actor.aiType);
    EXPECT_EQ(level.time, ent->thinkTime) << "started: its first think is this frame's";
    EXPECT_NEAR(0.0f, ent->r.currentOrigin[2], 0.25f) << "dropped from 8 onto the floor";
    // The drop moves the actor straight down, so x is compared exactly while z gets a tolerance.
    EXPECT_EQ(kZombieActorOrigin[0], ent->r.currentOrigin[0]);
    EXPECT_EQ(1022, actor->Physics.wGroundEntNum);
    EXPECT_EQ(ent->s.number, actor->Physics.iEntNum);
    EXPECT_EQ(ent->s.number, actor->navigation.Path.owner);
    EXPECT_EQ(32768.0f, actor->navigation.Path.fLookaheadAmount);

    int spawners = 0;
    // inuse is tested first, so a free slot never counts, whatever type it still holds.
    for (int i = 0; i < level.num_entities; ++i)
        spawners += g_entities[i].r.inuse && g_entities[i].s.eType == ET_ACTOR_SPAWNER ? 1 : 0;
    EXPECT_EQ(1, spawners);
}

TEST_F(ActorSpawnTest, AFreshSpawnThinksFiftyMillisecondsLater)
{
    const float origin[3] = {0.0f, -200.0f, 0.0f};
    // The entity has no actor until Actor_Spawn succeeds, which is why ent->actor is read only
    // after the assertion.
    game_entity_t *ent = NewActorEntity(origin, 0);
    ASSERT_TRUE(Actor_Spawn(ent, nullptr));
    EXPECT_EQ(level.time + 50, ent->thinkTime);
    // level.time is shared by the whole game, so it is put back below. Nothing between the two
    // lines can return early: EXPECT_EQ carries on after a failure.
    const int savedTime = level.time;
    level.time = 0;
    // Init and start are run again on the live actor, so the think time comes from the changed
    // clock: 0 + 50 = 50.
    Actor_Init(ent->actor);
    Actor_Start(ent->actor);
    EXPECT_EQ(50, ent->thinkTime) << "a start at level time 0 thinks at 50";
    level.time = savedTime;
}

// An actor placed facing some way wants to face, and to look, that way from its spawn on.
TEST_F(ActorSpawnTest, ASpawnedActorFacesAndLooksTheWayItWasPlaced)
{
    const float origin[3] = {0.0f, -200.0f, 0.0f};
    game_entity_t *ent = NewActorEntity(origin, 0);
    // The angles are out of range on purpose: the spawn has to bring them into 0 to 360. Pitch -10
    // becomes 350 and yaw 450 becomes 90. They must be set before Actor_Spawn, which takes the
    // wanted directions from the entity.
    vec3_t angles = {-10.0f, 450.0f, 0.0f};
    G_SetEntityAngles(ent, angles);
    ASSERT_TRUE(Actor_Spawn(ent, nullptr));
    const actor_orient_t &orient = ent->actor->orientation;
    EXPECT_FLOAT_EQ(90.0f, orient.codeOrient.fDesiredYaw);
    EXPECT_FLOAT_EQ(90.0f, orient.codeOrient.fDesiredLookYaw);
    EXPECT_FLOAT_EQ(350.0f, orient.codeOrient.fDesiredLookPitch);
    EXPECT_FLOAT_EQ(90.0f, orient.desiredangle);
}

// A big dog ignores bad places and collides as its model: the model's contents join the actor's
// and its bounds replace the actor box.
TEST_F(ActorSpawnTest, ABigDogTakesItsModelsBoundsAndContents)
{
    const float origin[3] = {0.0f, -200.0f, 0.0f};
    // Spawned as an ordinary actor first, so that a model with its server DObj exists to take
    // bounds and contents from.
    game_entity_t *ent = SpawnActor(origin);
    ASSERT_NE(nullptr, ent);
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    ASSERT_NE(nullptr, obj);
    vec3_t mins;
    vec3_t maxs;
    DObjGetBounds(obj, mins, maxs);
    // If the model were also 48 high, the height check below could not tell replaced bounds from
    // the untouched actor box.
    ASSERT_NE(48.0f, maxs[2]) << "the fixture's model differs from the actor box";
    // Worked out before the second init, while r.contents still holds the ordinary actor's value.
    const int contents = ent->r.contents | DObjGetContents(obj);
    // The species is changed in the entity state and takes effect only when Actor_Init runs again.
    ent->s.lerp.u.actor.species = AI_SPECIES_BIGDOG;
    Actor_Init(ent->actor);
    EXPECT_EQ(0.0f, ent->actor->badplaceawareness);
    EXPECT_EQ(contents, ent->r.contents);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mins[i], ent->r.mins[i]) << i;
        EXPECT_EQ(maxs[i], ent->r.maxs[i]) << i;
    }
    // Of the two bits in the mask exactly one may be set, so a leftover 0x2 fails too.
    EXPECT_EQ(0x4, ent->r.svFlags & 0x6);
}

// Adds classes to the map and registers scripts for two of them, so that the indices given at game
// start can be compared with the order of the entities.
class ActorTypesTest : public ZombieGameTest {
protected:
    // The map's own actor already gives the test class index 1, so zombie_b gets 2 even though it
    // is the first one added. The test class is named again in between to show that a repeat takes
    // no new index: otherwise zombie_c would get 4, not 3. The last class has no script and no
    // spawner flag, so it would become an actor if it were accepted.
    std::string MoreEntities() const override
    {
        const float a[3] = {0.0f, -300.0f, 0.0f};
        return ZombieTestMap_ActorEntity("actor_zombie_b", a, ACTOR_SPAWNFLAG_SPAWNER) +
               ZombieTestMap_ActorEntity(kZombieTestClass, a, ACTOR_SPAWNFLAG_SPAWNER) +
               ZombieTestMap_ActorEntity("actor_zombie_c", a, ACTOR_SPAWNFLAG_SPAWNER) +
               ZombieTestMap_ActorEntity("actor_no_such_type", a);
    }
    // Types have to be registered before the entities are spawned. The print mark is set here as
    // well, because the refusal is printed during the game start, before the test body runs.
    void BeforeGameStart() override
    {
        ZombieGameTest::BeforeGameStart();
        m_type->RegisterType("zombie_b");
        m_type->RegisterType("zombie_c");
        MarkPrints();
    }
};

TEST_F(ActorTypesTest, TypesGetIndicesInMapOrderEachPrecachedOnceAndAClassWithoutTypeIsRefused)
{
    // Listed in the expected index order, so entry i must have index i + 1.
    const char *classes[] = {kZombieTestClass, "actor_zombie_b", "actor_zombie_c"};
    for (int i = 0; i < 3; ++i) {
        const actor_type_script_t *type = Actor_FindTypeScript(classes[i]);
        ASSERT_NE(nullptr, type) << classes[i];
        EXPECT_EQ(i + 1, type->aiTypeIndex) << classes[i];
        // A cleared precache pointer is the sign that it ran, and it also keeps a second entity of
        // the class from running it again.
        EXPECT_EQ(nullptr, type->precache) << classes[i] << " ran its precache";
    }
    // The script load keeps a record for every type the map names; with scripts off it has no
    // handles, so the class is refused.
    const actor_type_script_t *unscripted = Actor_FindTypeScript("actor_no_such_type");
    ASSERT_NE(nullptr, unscripted);
    EXPECT_EQ(nullptr, unscripted->main);
    EXPECT_EQ(nullptr, unscripted->spawner);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("actor_no_such_type"));
    // A count of 2 would mean that the refused entity had become an actor beside the map's own.
    EXPECT_EQ(1, Actor_CountActors()) << "the class without type script left no actor";
}

TEST_F(ActorSpawnTest, WithSpawningOffNeitherActorNorSpawnerSurvives)
{
    Dvar_SetBoolFromSource(g_spawnai, false, DVAR_SOURCE_INTERNAL);
    const float origin[3] = {0.0f, -200.0f, 0.0f};
    game_entity_t *actor = NewActorEntity(origin, 0);
    // A refused spawn also frees the entity, so a caller must not go on using it after false is
    // returned.
    EXPECT_FALSE(Actor_Spawn(actor, nullptr));
    EXPECT_FALSE(actor->r.inuse);
    game_entity_t *spawner = NewActorEntity(origin, ACTOR_SPAWNFLAG_SPAWNER);
    SpawnVar vars = {};
    EXPECT_FALSE(Actor_Spawn(spawner, &vars));
    EXPECT_FALSE(spawner->r.inuse);
    // The dvar stops new spawns only; the actor that was there before stays.
    EXPECT_EQ(1, Actor_CountActors());
    Dvar_SetBoolFromSource(g_spawnai, true, DVAR_SOURCE_INTERNAL);
}

TEST_F(ActorSpawnTest, TheThirtyThirdUnforcedSpawnFailsAndFreesItsEntity)
{
    EngineEnv_SetInt("developer", 1);
    FillPool();
    ASSERT_EQ(MAX_ACTORS, Actor_CountActors());
    // Marked after the pool is filled, so the message found below can only come from the refused
    // spawn.
    MarkPrints();
    const float origin[3] = {0.0f, 200.0f, 0.0f};
    game_entity_t *ent = NewActorEntity(origin, 0);
    EXPECT_FALSE(Actor_Spawn(ent, nullptr));
    EXPECT_FALSE(ent->r.inuse);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("Actor allocation failed\n"));
    EngineEnv_SetInt("developer", 0);
}

TEST_F(ActorSpawnTest, AForcedSpawnDeletesTheFarthestDeletableActor)
{
    // The flag goes to the added actors only, which leaves the map's actor as the one candidate
    // for deletion.
    std::vector<game_entity_t *> ents = FillPool(ACTOR_SPAWNFLAG_UNDELETABLE);
    // With no player the distances are measured from the world origin: the map's actor at
    // (-128, 0) is the only deletable one.
    game_entity_t *deletable = g_actors[0].ent;
    WatchNotifies(deletable);
    // The number is kept because the entity is freed by the forced spawn.
    const int number = deletable->s.number;
    const float origin[3] = {0.0f, 200.0f, 0.0f};
    // Allocated while the old actor still exists, so it has a different entity number. That is why
    // the old number can be checked as unused afterwards, although the actor slot is taken again.
    game_entity_t *forced = NewActorEntity(origin, ACTOR_SPAWNFLAG_FORCE);
    ASSERT_TRUE(Actor_Spawn(forced, nullptr));
    EXPECT_EQ(1, NotifyCount("death"));
    EXPECT_FALSE(g_entities[number].r.inuse);
    EXPECT_EQ(&g_actors[0], forced->actor) << "the new actor takes the freed slot";
    EXPECT_EQ(MAX_ACTORS, Actor_CountActors());
}

TEST_F(ActorSpawnTest, AForcedSpawnWithOnlyUndeletableActorsEndsTheMatch)
{
    // The map's actor was spawned without the flag. Left that way it would simply be deleted and
    // no error would be raised.
    g_actors[0].ent->spawnflags |= ACTOR_SPAWNFLAG_UNDELETABLE;
    FillPool(ACTOR_SPAWNFLAG_UNDELETABLE);
    const float origin[3] = {0.0f, 200.0f, 0.0f};
    game_entity_t *forced = NewActorEntity(origin, ACTOR_SPAWNFLAG_FORCE);
    EXPECT_EQ("\x15Tried to force spawning of an AI when all AI slots are used by undeletable AI\n",
              DropErrorOf([&] { Actor_Spawn(forced, nullptr); }));
    // The error leaves the spawn halfway, so the entity is still allocated and has to be freed
    // here.
    G_FreeEntity(forced);
}

TEST_F(ActorSpawnTest, AFreedActorLeavesNoReferenceInTheOthers)
{
    const float origin[3] = {0.0f, -200.0f, 0.0f};
    game_entity_t *other = SpawnActor(origin);
    ASSERT_NE(nullptr, other);
    actor_t *first = &g_actors[0];
    game_entity_t *freed = first->ent;
    actor_t *keeper = other->actor;
    // The freed actor is referred to in each form the others can hold: by entity number, actor
    // pointer, entity pointer and entity handle. Each is cleared in its own way, so each is set
    // and checked separately.
    keeper->navigation.iPileUpEntNum = freed->s.number;
    keeper->navigation.pPileUpActor = first;
    keeper->navigation.pPileUpEnt = freed;
    keeper->Physics.iHitEntnum = freed->s.number;
    keeper->navigation.pCloseEnt.setEnt(freed);
    // Kept in a local because the entity's own sentient pointer is null after the free.
    sentient_t *sentient = first->sentient;
    G_FreeEntity(freed);
    EXPECT_EQ(1023, keeper->navigation.iPileUpEntNum);
    EXPECT_EQ(nullptr, keeper->navigation.pPileUpActor);
    EXPECT_EQ(nullptr, keeper->navigation.pPileUpEnt);
    EXPECT_EQ(1023, keeper->Physics.iHitEntnum);
    EXPECT_FALSE(keeper->navigation.pCloseEnt.isDefined());
    // The slot belongs to the g_actors array, so it can still be read after the actor in it is
    // gone.
    EXPECT_EQ(0u, first->flags);
    EXPECT_FALSE(sentient->inuse);
    EXPECT_EQ(nullptr, freed->actor);
    EXPECT_EQ(nullptr, freed->sentient);
    EXPECT_EQ(1, Actor_CountActors());
}

// Fills the type index range from the map text, with a class without main in front, to reach both
// refusals in one game start.
class ActorTypeRefusalTest : public ZombieGameTest {
protected:
    std::string MoreEntities() const override
    {
        const float a[3] = {0.0f, -300.0f, 0.0f};
        std::string text = ZombieTestMap_ActorEntity("actor_zombie_nomain", a);
        // Types 2 to 255 take the remaining indices; the 256th type is refused.
        for (int i = 2; i <= 256; ++i)
            text += ZombieTestMap_ActorEntity(("actor_zombie_t" + std::to_string(i)).c_str(), a,
                                              ACTOR_SPAWNFLAG_SPAWNER);
        return text;
    }
    void BeforeGameStart() override
    {
        ZombieGameTest::BeforeGameStart();
        // Type 256 gets a script like the others, so its refusal comes from the index limit and
        // not from a missing script.
        for (int i = 2; i <= 256; ++i)
            m_type->RegisterType(("zombie_t" + std::to_string(i)).c_str());
        m_noMain = {nullptr, nullptr, nullptr, 0};
        Actor_RegisterTypeScript("zombie_nomain", &m_noMain);
        MarkPrints();
    }

    // Registered by address, so it is a member and lives as long as the fixture rather than ending
    // with BeforeGameStart.
    actor_type_script_t m_noMain = {};
};

TEST_F(ActorTypeRefusalTest, AClassWithoutMainAndThe256thTypeAreRefusedWithAPrintNamingThem)
{
    const std::string prints = PrintsSinceMark();
    EXPECT_NE(std::string::npos, prints.find("actor_zombie_nomain")) << prints;
    EXPECT_NE(std::string::npos, prints.find("actor_zombie_t256")) << prints;
    // The test type has 1 and t2 to t255 follow with their own numbers. Had the class without main
    // used up an index, t2 would have 3 and t255 would no longer fit.
    EXPECT_EQ(255, Actor_FindTypeScript("actor_zombie_t255")->aiTypeIndex);
    EXPECT_EQ(0, Actor_FindTypeScript("actor_zombie_t256")->aiTypeIndex);
    EXPECT_EQ(1, Actor_CountActors()) << "only the map's actor of the test type";
}

} // namespace
