// The player life-cycle methods: spawning, spectate masks, the revive states, perks, knockback
// and the damage feedback without damage.
#include "game/g_scr_player_test_support.h"

#include "bgame/bg_perks.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons_def.h"
#include "support/game_test_weapons.h"
#include "game/g_corpse.h"
#include "game/g_scr_player_spawn.h"
#include "game/g_spawnsystem_telemetry.h"
#include "game/g_tagging.h"

namespace {

using PlayerLifeTest = PlayerBuiltinTest;

TEST_F(PlayerLifeTest, SpawnPlacesThePlayerAndEnterTimeIsKept)
{
    EXPECT_EQ(Method(0, "spawn", {V(16, 32, 8), V(0, 90, 0), S("initial")}).error, "");
    EXPECT_EQ(Ps(0).origin[0], 16.0f);
    EXPECT_EQ(Ps(0).origin[1], 32.0f);
    EXPECT_EQ(Ps(0).viewangles[1], 90.0f);
    Method(0, "setentertime", {I(1234)});
    EXPECT_EQ(Client(0)->enterTime, 1234);
    // A plain entity is no player.
    g_entities[30].r.inuse = 1;
    EXPECT_EQ(Method(30, "spawn", {V(0, 0, 0), V(0, 0, 0)}).error, "entity 30 is not a player");
    // The slot was filled by hand rather than by G_Spawn, so it is emptied by hand too.
    g_entities[30] = game_entity_t{};
}

TEST_F(PlayerLifeTest, APlayerIsNotSpawnedWhereNoPositionCanBeSent)
{
    // 1e30 is a valid finite float, so it is the range check that has to refuse it.
    const std::string error = Method(0, "spawn", {V(0, 0, 1e30f), V(0, 0, 0), S("far")}).error;
    // A position of 0 means that the error starts with this text. The height is left out because
    // 1e30 prints as a long row of digits.
    EXPECT_EQ(0u, error.find("Trying to spawn player at position (0.00, 0.00, ")) << error;
    // Join placed the player at height 0, so the refusal came before the origin was written.
    EXPECT_EQ(Ps(0).origin[2], 0.0f);
    EXPECT_EQ(Method(0, "spawn", {V(16000, 0, 32000), V(0, 0, 0)}).error, "") << "the far edge of the range";
}

// A spawn reason starts a new spawn instance for the telemetry; an undefined one does not.
TEST_F(PlayerLifeTest, OnlyASpawnWithAReasonIsRecorded)
{
    // The id is copied as a number and the instance fetched anew after each spawn, so the
    // comparison does not read the same live record twice.
    const int before = SpawnSystem_GetSpawnInstance(0)->instanceId;
    // The third argument is present but undefined, which is a different case from leaving it out.
    Method(0, "spawn", {V(16, 32, 8), V(0, 90, 0), [] { Scr_AddUndefined(kInst); }});
    EXPECT_EQ(SpawnSystem_GetSpawnInstance(0)->instanceId, before);
    Method(0, "spawn", {V(16, 32, 8), V(0, 90, 0), S("respawn")});
    EXPECT_NE(SpawnSystem_GetSpawnInstance(0)->instanceId, before);
    // Masking with the flag before comparing leaves the instance free to carry other flags.
    EXPECT_EQ(SpawnSystem_GetSpawnInstance(0)->flags & SPAWN_INSTANCE_MANUAL, SPAWN_INSTANCE_MANUAL);
}

TEST_F(PlayerLifeTest, SpectateMaskBits)
{
    // The mask holds what is forbidden, so passing 0 sets a bit and passing 1 clears it.
    Method(0, "allowspectateteam", {S("freelook"), I(0)});
    EXPECT_EQ(Client(0)->sess.noSpectate, 0x400);
    Method(0, "allowspectateteam", {S("localplayers"), I(0)});
    Method(0, "allowspectateteam", {S("freelook"), I(1)});
    // Both bits together were 0x400 | 0x800 = 0xC00; allowing freelook again takes away 0x400 and
    // leaves the other bit alone.
    EXPECT_EQ(Client(0)->sess.noSpectate, 0x800);
    Method(0, "allowspectateteam", {S("axis"), I(0)});
    // Teams use the bit of their own number, below the bits of the two named modes.
    EXPECT_EQ(Client(0)->sess.noSpectate, 0x800 | (1 << TEAM_AXIS));
    Method(0, "setcurrentspectatorclient", {E(1)});
    EXPECT_EQ(Client(0)->currentSpectatingClient, 1);
}

TEST_F(PlayerLifeTest, ReviveStates)
{
    client_state_t *cs = G_GetClientState(0);
    // The method is called on the player being revived, and the other player is its argument.
    Method(0, "startrevive", {E(1)});
    EXPECT_EQ(Ps(0).pm_type, PM_REVIVEE);
    EXPECT_EQ(cs->beingRevived, 1);
    // The revive is recorded both in the client state and in the game client, so a change to one
    // has to keep the other in step.
    EXPECT_EQ(Client(0)->reviveeFlag, 1);
    Method(0, "stoprevive", {E(1)});
    // A stopped revive returns the player to last stand, not to normal movement.
    EXPECT_EQ(Ps(0).pm_type, PM_LASTSTAND);
    EXPECT_EQ(cs->beingRevived, 0);
    // The test never downs the player, so the last-stand values are put in by hand to give
    // undolaststand something to clear.
    Client(0)->lastStandFlag = 1;
    cs->lastStandStartTime = 500;
    Method(0, "undolaststand", {});
    EXPECT_EQ(Client(0)->lastStandFlag, 0);
    EXPECT_EQ(cs->lastStandStartTime, 0);
    // Undoing last stand clears the flag and the start time only; the movement type stays as it
    // was.
    EXPECT_EQ(Ps(0).pm_type, PM_LASTSTAND);
    Method(0, "turnedhuman", {});
    EXPECT_EQ(cs->turnedHumanTime, level.time);
}

TEST_F(PlayerLifeTest, PerksByName)
{
    EXPECT_EQ(Method(0, "setperk", {S("specialty_nosuch")}).error, "Unknown perk: specialty_nosuch\n");
    EXPECT_EQ(Ps(0).perks[0] | Ps(0).perks[1], 0u);
    EXPECT_EQ(Method(0, "hasperk", {S("specialty_pistoldeath")}).value, "0");
    Method(0, "setperk", {S("specialty_pistoldeath")});
    const int perk = BG_GetPerkIndexForName("specialty_pistoldeath");
    EXPECT_TRUE(BG_HasPerk(Ps(0).perks, perk));
    // setperk writes the perk into the client state as well as the player state, and both copies
    // must agree.
    EXPECT_TRUE(BG_HasPerk(G_GetClientState(0)->perks, perk));
    EXPECT_EQ(Method(0, "hasperk", {S("specialty_pistoldeath")}).value, "1");
    EXPECT_EQ(Method(0, "hasperk", {S("bogus")}).error, "Unknown perk: bogus\n");
    EXPECT_EQ(Method(0, "deathstreakactive", {}).value, "0");
}

// A perk of the weapon in the player's hands counts, the thrown grenade's while he throws it,
// not that of the gun he holds meanwhile.
TEST_F(PlayerLifeTest, TheWeaponInViewGrantsItsPerks)
{
    GameTestWeapons weapons(false);
    const int grenade = weapons.Register("fixture_perk_grenade_mp", {{"weaponType", "grenade"}});
    ASSERT_GT(grenade, 0);
    const int pistolDeath = BG_GetPerkIndexForName("specialty_pistoldeath");
    // perks0 starts at perk 32. A smaller index would make the shift below negative, so the test
    // stops here in that case.
    ASSERT_GE(pistolDeath, 32);
    bg_weaponVariantDefs[grenade]->perks0 |= 1u << (pistolDeath - 32);
    // The shellshock calls further down pass this name and expect no error, so it is entered
    // before them.
    SV_SetConfigstring(2043, "fixture_shock");
    // The grenade sits in the off-hand slot in both passes. Only the flag and the weapon state
    // differ, so merely carrying it must not grant the perk.
    for (const bool throwing : {false, true}) {
        Ps(0).offHandWeapon = BG_MakeWeapon(grenade);
        Ps(0).weapFlags = throwing ? static_cast<int>(PWF_USING_OFFHAND) : 0;
        Ps(0).weaponstate = throwing ? static_cast<int>(WEAPON_OFFHAND_INIT) : 0;
        EXPECT_EQ(Method(0, "hasperk", {S("specialty_pistoldeath")}).value, throwing ? "1" : "0");
        // The last-stand condition depends on the same perk, so it must change together with
        // hasperk.
        EXPECT_EQ(G_CheckLastStandCondition(&g_entities[0]), throwing);
    }
    // Shell shock is shortened by the grenade's perk while it is thrown.
    const int shockPerk = 56;
    // Perk 56 is bit 56 - 32 = 24 of perks0.
    bg_weaponVariantDefs[grenade]->perks0 |= 1u << (shockPerk - 32);
    for (const bool throwing : {false, true}) {
        Ps(0).weapFlags = throwing ? static_cast<int>(PWF_USING_OFFHAND) : 0;
        Ps(0).weaponstate = throwing ? static_cast<int>(WEAPON_OFFHAND_INIT) : 0;
        ASSERT_EQ(Method(0, "shellshock", {S("fixture_shock"), F(4)}).error, "");
        // The 4 seconds passed are 4000 ms. Without the throw the duration must be exactly that,
        // and during the throw anything else, so one comparison serves both passes.
        EXPECT_EQ(Ps(0).shellshockDuration == 4000, !throwing) << throwing;
    }
    Ps(0).weapFlags = 0;
    Ps(0).weaponstate = 0;
}

TEST_F(PlayerLifeTest, KnockbackByStance)
{
    Ps(0).pm_flags |= PMF_PRONE;
    // A single point of damage gives a prone player neither speed nor a knockback time.
    Method(0, "applyknockback", {I(1), V(1, 0, 0)});
    EXPECT_EQ(Ps(0).velocity[0], 0.0f);
    EXPECT_EQ(Ps(0).pm_time, 0);
    Ps(0).pm_flags &= ~PMF_PRONE;
    // Standing, 50 points push 45 of the 60 possible and hold the push for 90 ms.
    Method(0, "applyknockback", {I(50), V(2, 0, 0)});
    // This comes to 1000 * 45 * 0.004 = 180. The direction passed has length 2 and the speed is
    // not doubled, so only its heading counts.
    EXPECT_FLOAT_EQ(Ps(0).velocity[0], 1000.0f * 45.0f * 0.004f);
    EXPECT_EQ(Ps(0).pm_time, 90);
    EXPECT_TRUE(Ps(0).pm_flags & PMF_TIME_KNOCKBACK);
    // Damage alone still reads the direction.
    EXPECT_NE(Method(0, "applyknockback", {I(5)}).error, "");
    Method(0, "playerknockback", {I(0)});
    // The bit has the opposite sense of the argument: 0 sets it and 1 clears it.
    EXPECT_EQ(g_entities[0].flags & 0x8, 0x8);
    Method(0, "playerknockback", {I(1)});
    EXPECT_EQ(g_entities[0].flags & 0x8, 0);
}

TEST_F(PlayerLifeTest, FakeDamageFeedback)
{
    // The event is a counter, so the test compares it with its earlier value.
    const int event = Ps(0).damageEvent;
    Method(0, "fakedamagefrom", {V(0, 10, 0)});
    EXPECT_EQ(Ps(0).damageEvent, event + 1);
    // The direction along y is a yaw of 90 degrees, held in 256 steps to the turn: 90 * 256 / 360
    // = 64.
    EXPECT_EQ(Ps(0).damageYaw, 64);
    // The script passes no amount, so the count of 50 is the method's own.
    EXPECT_EQ(Ps(0).damageCount, 50);
    EXPECT_EQ(Client(0)->kickTime, level.time - 20);
}

TEST_F(PlayerLifeTest, SuicideKillsThroughTheDeathHandler)
{
    // Both bits are set beforehand, so the suicide has to clear them and still kill.
    g_entities[0].flags |= 0x3;
    Method(0, "suicide", {});
    EXPECT_EQ(g_entities[0].flags & 0x3, 0);
    EXPECT_EQ(Ps(0).pm_type, PM_DEAD);
    EXPECT_EQ(g_entities[0].health, 0);
}

// A falling, running player's clone keeps the fall but not more forward speed than the cap.
TEST_F(PlayerLifeTest, CloneFallsLikeThePlayerWithCappedHorizontalSpeed)
{
    Ps(1).velocity[0] = 300.0f;
    Ps(1).velocity[1] = -300.0f;
    Ps(1).velocity[2] = -250.0f;
    const Result result = Method(1, "cloneplayer", {I(5000)});
    EXPECT_EQ(result.error, "");
    const game_entity_t *body = nullptr;
    for (int i = PLAYER_CLONE_FIRST; i < PLAYER_CLONE_FIRST + PLAYER_CLONE_COUNT; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].s.eType == ET_PLAYER_CORPSE)
            body = &g_entities[i];
    }
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(result.value, "entity");
    EXPECT_EQ(body->s.clientNum, 1);
    // The cap of 80 bounds the value from above only: 300 is cut to 80, while the -300 on the
    // other axis is already below it and stays.
    EXPECT_EQ(body->s.lerp.pos.trDelta[0], 80.0f);
    EXPECT_EQ(body->s.lerp.pos.trDelta[1], -300.0f);
    EXPECT_EQ(body->s.lerp.pos.trDelta[2], -250.0f);
    // Both bits must be set on a fresh clone; 0x10 goes once its time is up.
    EXPECT_EQ(body->s.lerp.eFlags & 0x40010, 0x40010);
    EXPECT_EQ(body->thinkTime, level.time + 5000);
    // The player state's corpseIndex leads to the corpse record, and its entnum leads back to the
    // body.
    const player_corpse_info_t &info = g_playerCorpseInfo[Ps(1).corpseIndex];
    EXPECT_EQ(info.entnum, body->s.number);
    EXPECT_EQ(info.time, level.time);
    // The slot takes the player's looks.
    EXPECT_TRUE(info.clientInfo.infoValid);
    EXPECT_STREQ(info.clientInfo.name, level_bgs.clientinfo[1].name);
}

// The entities linked to the player are linked to its body after the clone, all of them.
TEST_F(PlayerLifeTest, WhatWasLinkedToThePlayerFollowsTheBody)
{
    game_entity_t *player = &g_entities[1];
    game_entity_t *first = G_Spawn();
    game_entity_t *second = G_Spawn();
    for (game_entity_t *child : {first, second}) {
        child->flags |= FL_SUPPORTS_LINKTO;
        ASSERT_TRUE(G_AttachEntity(child, player, 0));
    }
    ASSERT_EQ(Method(1, "cloneplayer", {I(5000)}).error, "");
    game_entity_t *body = &g_entities[g_playerCorpseInfo[Ps(1).corpseIndex].entnum];
    EXPECT_EQ(nullptr, player->tagChildren);
    for (game_entity_t *child : {first, second}) {
        // tagInfo exists only while an entity is linked, so it is checked before its parent is
        // read.
        ASSERT_NE(nullptr, child->tagInfo);
        EXPECT_EQ(body, child->tagInfo->parent);
        EXPECT_EQ(-1, child->tagInfo->index) << "no tag: the body's origin";
    }
    int children = 0;
    // The children form a chain: the parent holds the first, and each child's tagInfo holds the
    // next. Counting two shows that relinking the first did not lose the second.
    for (game_entity_t *child = body->tagChildren; child; child = child->tagInfo->next)
        ++children;
    EXPECT_EQ(2, children);
    G_FreeEntity(first);
    G_FreeEntity(second);
}

// Once its time is up the clone is a made corpse, solid as corpses are, and stays.
TEST_F(PlayerLifeTest, ACloneStaysAsACorpseAfterItsTime)
{
    const Result result = Method(1, "cloneplayer", {I(100)});
    ASSERT_EQ(result.error, "");
    const game_entity_t *body = &g_entities[g_playerCorpseInfo[Ps(1).corpseIndex].entnum];
    ASSERT_EQ(body->s.eType, ET_PLAYER_CORPSE);
    // The fixture keeps bgs on level_bgs for builtin calls. The frames run with it null, and it is
    // put back right after them.
    bgs = nullptr;
    // Four frames of 50 ms make 200 ms, well past the clone's 100. level.time is read anew on each
    // pass because running a frame moves it on.
    for (int frame = 0; frame < 4; ++frame)
        G_RunFrame(level.time + 50);
    bgs = &level_bgs;
    EXPECT_TRUE(body->r.inuse);
    EXPECT_EQ(body->s.eType, ET_PLAYER_CORPSE);
    EXPECT_EQ(body->r.contents, 0x4000000);
    EXPECT_EQ(body->s.lerp.eFlags & 0x10, 0) << "no longer being made";
}

TEST_F(PlayerLifeTest, AMeleeHitWithoutAnAttackerComesFromTheWorld)
{
    Method(1, "finishmeleehit", {I(0), S("defaultweapon_mp"), V(8, 0, 40), V(1, 0, 0), I(300), I(1), I(0)});
    const game_entity_t *hit = TempEvent(EV_MELEE_HIT);
    ASSERT_NE(hit, nullptr);
    // The event names the player the method was called on.
    EXPECT_EQ(hit->s.otherEntityNum, 1);
    // Only two arguments differ from the first call, 3 for 300 and 0 for 1, and the result is a
    // miss instead of a hit.
    Method(1, "finishmeleehit", {I(0), S("defaultweapon_mp"), V(8, 0, 40), V(1, 0, 0), I(3), I(0), I(0)});
    EXPECT_NE(TempEvent(EV_MELEE_MISS), nullptr);
}

} // namespace
