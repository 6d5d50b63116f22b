// Entity allocation over the slot map, the free list that delays reuse, the use counter, static
// slots, events, temporary entities and their limits.
#include <gtest/gtest.h>

#include <cstdio>

#include "bgame/bg_weapons_def.h"
#include "game/g_main.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "physics/phys_auto_rigid_body.h"
#include "support/phys_game_world.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "support/engine_test_env.h"

namespace {

class GameEntityTest : public GameTest {
protected:
    // Only a fresh slot raises level.num_entities, so when nothing has been freed yet this leaves
    // exactly the slots below count handed out.
    static void HandOutUntil(int count)
    {
        while (level.num_entities < count)
            G_Spawn();
    }
};

TEST_F(GameEntityTest, YoungFreedHeadWaitsUntilTheSlotsRunOut)
{
    // This leaves one fresh slot, number 1021, so the next G_Spawn has a choice between it and the
    // freed entity.
    HandOutUntil(1021);
    game_entity_t *freed = &g_entities[500];
    G_FreeEntity(freed);
    // 100 ms is well short of the half second a freed slot normally rests, so the fresh slot is
    // preferred while there is one.
    level.time += 100;
    game_entity_t *next = G_Spawn();
    EXPECT_EQ(&g_entities[1021], next);
    EXPECT_EQ(1022, level.num_entities);
    EXPECT_EQ(1022, sv.num_entities);
    // With 1,022 handed out the 100 ms old entity is reused at once.
    EXPECT_EQ(freed, G_Spawn());
    EnginePrintCapture prints;
    // Both sources are used up here: no fresh slot is left, and the one freed entity went to the
    // spawn above.
    EXPECT_TRUE(EngineEnv_Raises([] { G_Spawn(); }));
    EXPECT_STREQ("\x15G_Spawn: no free entities", com_errorMessage);
    EXPECT_TRUE(prints.Saw("1021: Type: 'General', Class: 'noclass', Org:    0.0    0.0    0.0\n"));
}

// A mover's auto body goes with it: the slot's next entity must not inherit a body that follows it.
TEST_F(GameEntityTest, FreeingAMoverRemovesItsAutoBody)
{
    PhysGameWorld physics;
    physics.Start();
    game_entity_t *ent = G_Spawn();
    ent->s.solid = 0xFFFFFF;
    ent->s.eType = ET_SCRIPTMOVER;
    // An assertion, because the zero count below would prove nothing if the mover had not been
    // given a body first.
    ASSERT_NE(phys_auto_rigid_body_collide(ent), nullptr);
    G_FreeEntity(ent);
    // Counted while the physics world still runs, so the zero comes from G_FreeEntity and not from
    // the shutdown.
    EXPECT_EQ(phys_auto_rigid_body_count(), 0);
    physics.Stop();
}

// A player's weapon lock on a freed entity that is no sentient (a missile, a mover) is let go, so
// the entity that takes the slot next is locked onto by nobody.
TEST_F(GameEntityTest, AFreedEntityIsNoLongerAPlayersLockedTarget)
{
    // The player is put together by hand from slot 0 and the first client. Both lie in global
    // arrays, so the end of the test has to undo it.
    game_entity_t *player = &g_entities[0];
    player->r.inuse = 1;
    player->client = &g_clients[0];
    game_entity_t *target = G_Spawn();
    target->s.eType = ET_SCRIPTMOVER;
    player->client->ps.weapLockedEntnum = target->s.number;
    G_FreeEntity(target);
    EXPECT_EQ(ENTITYNUM_NONE, player->client->ps.weapLockedEntnum);
    // The player state is reached through the client pointer, so it is cleared before the pointer
    // is.
    player->client->ps = player_state_t{};
    player->client = nullptr;
    player->r.inuse = 0;
}

TEST_F(GameEntityTest, FreedSlotComesBackAfterHalfASecondWithTheNextUseCount)
{
    // level.num_entities is also the index of the next fresh slot, which is where the first spawn
    // must land.
    const int first = level.num_entities;
    game_entity_t *ent = G_Spawn();
    ASSERT_EQ(&g_entities[first], ent);
    EXPECT_EQ(first, ent->s.number);
    EXPECT_EQ(kStartTime, ent->birthtime);
    EXPECT_EQ(AVOID_HANDLE_NONE, ent->avoidHandle);
    G_FreeEntity(ent);
    EXPECT_FALSE(ent->r.inuse);
    EXPECT_EQ(1, ent->useCount);
    // At 499 ms the freed slot is still resting, so this spawn takes another one. One millisecond
    // later, at exactly 500, the slot is handed out again.
    level.time += 499;
    EXPECT_NE(ent, G_Spawn());
    level.time += 1;
    EXPECT_EQ(ent, G_Spawn());
    // The count goes up when the entity is freed, not when the slot is taken again, so it is still
    // 1 after the respawn.
    EXPECT_EQ(1, ent->useCount);
    EXPECT_EQ(kStartTime + 500, ent->birthtime);
    // The counter runs 0 to 62.
    ent->useCount = 62;
    G_FreeEntity(ent);
    EXPECT_EQ(0, ent->useCount);
}

TEST_F(GameEntityTest, StaticSlotsAreFoundByScanningNotByTheFreeList)
{
    game_entity_t *actor = G_SpawnActorEntity();
    EXPECT_EQ(&g_entities[ACTOR_ENTITY_FIRST], actor);
    G_FreeEntity(actor);
    // A freed static slot does not join the free list. The next actor spawn finds it by its
    // cleared in-use state, at the same level time and so without the half second of rest.
    EXPECT_EQ(nullptr, level.firstFreeEnt);
    EXPECT_EQ(actor, G_SpawnActorEntity());
    // The loop takes every turret slot, so the one further spawn has to raise the error.
    for (int i = 0; i < TURRET_ENTITY_COUNT; ++i)
        G_SpawnTurretEntity();
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([] { G_SpawnTurretEntity(); }));
    EXPECT_STREQ("\x15G_SpawnStaticEntity: no free turret entities\n", com_errorMessage);
}

TEST_F(GameEntityTest, TemporaryEntityIsAStationaryEventAtTheTruncatedOrigin)
{
    // The negative component tells truncation from rounding down: -3.9 becomes -3, where a floor
    // would give -4.
    const vec3_t origin = {10.7f, -3.9f, 0.5f};
    game_entity_t *ent = G_SpawnTempEntity(origin, EV_SOUND_ALIAS);
    // The dummy entity is what a refused spawn returns, so the fields below are worth checking
    // only on another one.
    ASSERT_NE(G_GetDummyEntity(), ent);
    EXPECT_EQ(10.0f, ent->r.currentOrigin[0]);
    EXPECT_EQ(-3.0f, ent->r.currentOrigin[1]);
    EXPECT_EQ(0.0f, ent->r.currentOrigin[2]);
    EXPECT_EQ(-3.0f, ent->s.lerp.pos.trBase[1]);
    // The event is carried in the entity type itself, as an offset from ET_EVENTS.
    EXPECT_EQ(static_cast<int>(ET_EVENTS) + EV_SOUND_ALIAS, ent->s.eType);
    EXPECT_EQ(1, ent->freeOnEventEnd);
    EXPECT_EQ(kStartTime, ent->eventTime);
    EXPECT_EQ(1, ent->r.linked);
}

TEST_F(GameEntityTest, ZombiesModeLimitsLiveBulletHits)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    const vec3_t origin = {0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(G_GetDummyEntity(), G_SpawnTempEntity(origin, EV_BULLET_HIT)) << i;
    // Five live bullet hits are the limit in this mode. The sixth request gets the shared dummy
    // entity instead of null, so callers can still write to the result.
    EXPECT_EQ(G_GetDummyEntity(), G_SpawnTempEntity(origin, EV_BULLET_HIT));
    G_ReleaseTempEntityCount(EV_BULLET_HIT);
    EXPECT_NE(G_GetDummyEntity(), G_SpawnTempEntity(origin, EV_BULLET_HIT));
    // Five hits are counted as live again (five, less one released, plus one spawned). They are
    // given back before the mode is switched off, since the release counts only in zombies mode.
    for (int i = 0; i < 5; ++i)
        G_ReleaseTempEntityCount(EV_BULLET_HIT);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

TEST_F(GameEntityTest, AGameStartedAfterALiveExplosionSphereMayMakeOneAgain)
{
    // The default limit is one live sphere, and outside the zombies mode none is released.
    const vec3_t origin = {0, 0, 0};
    EXPECT_NE(G_GetDummyEntity(), G_SpawnTempEntity(origin, EV_PHYS_EXPLOSION_SPHERE));
    EXPECT_EQ(G_GetDummyEntity(), G_SpawnTempEntity(origin, EV_PHYS_EXPLOSION_SPHERE));
    // Ending and starting the game by hand gives a second game within one test. The count of live
    // spheres must not carry over, or the last spawn would get the dummy.
    TearDown();
    SetUp();
    EXPECT_NE(G_GetDummyEntity(), G_SpawnTempEntity(origin, EV_PHYS_EXPLOSION_SPHERE));
}

TEST_F(GameEntityTest, SoundWithoutAliasSpawnsNothingAndEventsFillTheRing)
{
    game_entity_t *ent = G_Spawn();
    const int count = level.num_entities;
    // Alias 0 stands for no sound, so both calls return null and take no slot, as the unchanged
    // entity count shows.
    EXPECT_EQ(nullptr, G_PlaySoundEvent(ent, 0, 0, 0));
    EXPECT_EQ(nullptr, G_PlaySoundAtPosition(ent->r.currentOrigin, 0));
    EXPECT_EQ(count, level.num_entities);
    game_entity_t *sound = G_PlaySoundEvent(ent, 77, 0, 5);
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(77, sound->s.loopSoundId);
    EXPECT_EQ(ent->s.number, sound->s.otherEntityNum);
    EXPECT_EQ(8, sound->r.svFlags);
    EXPECT_EQ(5, sound->s.un3);

    level.time += 50;
    // The ring has four places, and the running sequence picks the place. The fifth event, added
    // at sequence 4, wraps to place 0 and overwrites the first, while event 4 stays in place 3.
    for (int event = 1; event <= 5; ++event)
        G_AddEntityEvent(ent, event, 100 + event);
    EXPECT_EQ(5, ent->s.eventSequence);
    EXPECT_EQ(5, ent->s.events[0]);
    EXPECT_EQ(105, ent->s.eventParms[0]);
    EXPECT_EQ(4, ent->s.events[3]);
    EXPECT_EQ(kStartTime + 50, ent->eventTime);
    EXPECT_EQ(kStartTime + 50, ent->r.eventTime);

    // The event trace names the level time it was added at.
    EngineEnv_SetBool("showevents", true);
    CmdPrintCapture prints;
    G_AddEntityEvent(ent, 6, 0);
    EngineEnv_SetBool("showevents", false);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "AddEvent [E] | %8d |", level.time);
    EXPECT_TRUE(prints.Saw(expected)) << prints.Text();
}

} // namespace

namespace {

TEST_F(GameEntityTest, RingSlotTakenAgainTogglesItsNewObjectBit)
{
    game_entity_t *clones[4];
    // The loop variable is a reference to the pointer, so the array itself is filled.
    for (game_entity_t *&clone : clones)
        clone = G_SpawnPlayerClone();
    for (game_entity_t *clone : clones) {
        EXPECT_GE(clone->s.number, PLAYER_CLONE_FIRST);
        EXPECT_LT(clone->s.number, PLAYER_CLONE_FIRST + PLAYER_CLONE_COUNT);
    }
    const int flags = clones[0]->s.lerp.eFlags & 4;
    const int useCount = clones[0]->useCount;
    // The ring is full after four clones, so the fifth takes over the oldest slot without waiting
    // for it to be freed.
    EXPECT_EQ(clones[0], G_SpawnPlayerClone());
    // The whole flag word is compared, not just the bit: 0 becomes 4 and 4 becomes 0, with no
    // other flag set.
    EXPECT_EQ(flags ^ 4, clones[0]->s.lerp.eFlags);
    EXPECT_EQ(useCount + 1, clones[0]->useCount);
    // The count in the lerp state runs one ahead of the entity's own: from a use count of 0, the
    // entity holds 1 after the reuse and the lerp state 2.
    EXPECT_EQ(useCount + 2, clones[0]->s.lerp.useCount);
}

} // namespace

TEST_F(GameEntityTest, OnlyAValuableWeaponInZombiesModeCarriesTheZombiesFlag)
{
    WeaponDef def = {};
    // All four pairs of mode and value are tried, and only a valuable weapon with zombies mode on
    // may give the flag.
    for (bool zombies : {false, true}) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
        for (int valuable : {0, 1}) {
            def.isValuable = valuable;
            EXPECT_EQ(zombies && valuable, G_IsZombiesWeaponFlag(&def)) << zombies << valuable;
        }
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}
