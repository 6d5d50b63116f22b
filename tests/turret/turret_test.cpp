// Turrets: the spawn's keys over the weapon's values, the pool's limit, refused weapons, the
// thinks' fire time and heat, a shot's events, the scan limits, locking and the sentry's choice.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <vector>

#include "game/sentient.h"
#include "game/g_utils.h"
#include "bgame/bg_weapons.h"
#include "game/g_weapon_register.h"
#include "turret/turret.h"
#include "turret/turret_aim.h"
#include "turret/turret_support.h"
#include "support/turret_weapon.h"
#include "support/weapon_def_writer.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

using TurretTest = TurretGameTest;

// With yaw 0 a turret here faces along +x, so any point with y = -80 lies straight ahead: {40,
// -80, 0} is 120 units in front. A larger y is to the left, which is positive yaw.
const vec3_t kTurretSpot = {-80.0f, -80.0f, 0.0f};

TEST_F(TurretTest, SpawnKeysWinOverTheWeaponAndAreClamped)
{
    struct Case {
        Keys keys;
        float minYaw, maxYaw, minPitch;
        int yawConvergence;
    };
    // Arc keys are sizes, while the limits are signed: the right arc becomes a negative minimum
    // yaw and the top arc a negative minimum pitch. A size of -10 is clamped to 0 instead of
    // turning the arc inside out. Times go from seconds to the nearest millisecond: 0.0004 is 0.4
    // ms and gives 0, 0.0005 is 0.5 ms and gives 1. The yaw key wins over the general one, so 2
    // gives 2000 although convergencetime is there too.
    const Case cases[] = {
        {{{"rightarc", "45"}}, -45.0f, 45.0f, -30.0f, 0},
        {{{"rightarc", "-10"}, {"leftarc", "-10"}}, 0.0f, 0.0f, -30.0f, 0},
        {{{"toparc", "30"}, {"convergencetime", "0.0004"}}, -45.0f, 45.0f, -30.0f, 0},
        {{{"convergencetime", "0.0005"}}, -45.0f, 45.0f, -30.0f, 1},
        {{{"yawconvergencetime", "2"}, {"convergencetime", "0.0005"}}, -45.0f, 45.0f, -30.0f, 2000},
        {{{"convergencetime", "-3"}}, -45.0f, 45.0f, -30.0f, 0},
    };
    for (const Case &c : cases) {
        game_entity_t *turret = Turret(kWeapon, kTurretSpot, 0.0f, c.keys);
        const TurretInfo *info = turret->pTurretInfo;
        EXPECT_EQ(c.minYaw, info->arcMinYaw);
        EXPECT_EQ(c.maxYaw, info->arcMaxYaw);
        EXPECT_EQ(c.minPitch, info->arcMinPitch);
        EXPECT_EQ(c.yawConvergence, info->yawConvergenceTime);
        EXPECT_EQ(0x1003u, info->flags);
        EXPECT_EQ(100, turret->health);
        EXPECT_EQ(ET_TURRET, turret->s.eType);
        EXPECT_EQ(ENT_HANDLER_TURRET_INIT, turret->handler);
        G_FreeEntity(turret);
    }
    // Spawned without map keys and with a health set beforehand: the 5 has to survive, whereas the
    // turrets above, which came without health, were given 100.
    game_entity_t *tough = G_SpawnTurretEntity();
    tough->health = 5;
    G_SpawnTurret(tough, kWeapon, nullptr);
    EXPECT_EQ(5, tough->health);
    EXPECT_EQ(FLT_MAX, tough->pTurretInfo->maxRangeSquared) << "no range: everything is in range";
    G_FreeEntity(tough);
    EXPECT_EQ(0, G_CountTurrets());
}

TEST_F(TurretTest, UnknownAndUnprecachedWeaponsAreRefused)
{
    // Loose files give an unknown name the default weapon, which is no turret's; with fast files
    // the name is no weapon at all ("bad weaponinfo").
    game_entity_t *ent = G_SpawnTurretEntity();
    // The literal is split after the escape because C is a hex digit: written in one piece, \x15C
    // would be read as a single, longer escape.
    EXPECT_EQ("\x15" "Could not load turret 'no_such_turret'",
              DropErrorOf([&] { G_SpawnTurret(ent, "no_such_turret", nullptr); }));
    G_FreeEntity(ent);

    // SetUp has registered the weapon, so the registry is emptied and precaching closed to make
    // the same name count as not precached. The refusal is a script error here, not a drop, and
    // must leave no turret in the pool.
    G_ResetItemRegistry();
    level.precacheAllowed = 0;
    EXPECT_EQ("turret 'test_turret_mp' not precached", Function("spawnturret", {S("misc_turret"), V(0, 0, 0), S(kWeapon)}));
    EXPECT_EQ(0, G_CountTurrets());
}

// A turret spawned while the level runs loads a turret weapon the level has not met yet.
TEST_F(TurretTest, ALateTurretLoadsItsWeapon)
{
    // The weapon exists only as a file and is not registered through the fixture, so its index
    // stays 0 until the spawn looks it up.
    GameFiles().Write("main_shared/weapons/mp/late_turret_mp", WeaponDef_WeaponFile(TurretWeapon_Fields()));
    ASSERT_EQ(0, level.initializing);
    ASSERT_EQ(0, BG_FindWeaponIndexForName("late_turret_mp"));
    // G_SpawnTurret is called directly because Turret() raises level.initializing for the spawn,
    // which would hide the late load this test is about.
    game_entity_t *ent = G_SpawnTurretEntity();
    EXPECT_EQ("", DropErrorOf([&] { G_SpawnTurret(ent, "late_turret_mp", nullptr); }));
    const int index = BG_FindWeaponIndexForName("late_turret_mp");
    ASSERT_NE(0, index);
    EXPECT_EQ(index, BG_GetWeaponIndex(ent->s.weapon));
    EXPECT_TRUE(G_IsWeaponRegistered(index));
    G_FreeEntity(ent);
}

// Seconds become milliseconds in an int, and converting a float beyond the int range is undefined
// in C++, so the clamp has to come first. For example 2147484 s is 2147484000 ms, only 353 above
// INT_MAX, while 1000000 s is 1000000000 ms and passes unchanged. Negative times end at 0.
TEST_F(TurretTest, TimesBeyondTheIntRangeAreClampedBeforeConversion)
{
    Assert_SetHandler(nullptr);
    struct Case {
        Keys keys;
        int yaw, pitch, suppression;
    };
    // The general convergencetime key sets the yaw time alone: the first case expects a pitch time
    // of 0.
    const Case cases[] = {
        {{{"convergencetime", "1e10"}}, INT_MAX, 0, 0},
        {{{"yawconvergencetime", "-1e10"}, {"pitchconvergencetime", "2147484"}}, 0, INT_MAX, 0},
        {{{"suppressionTime", "3e38"}}, 0, 0, INT_MAX},
        {{{"pitchconvergencetime", "1000000"}}, 0, 1000000000, 0},
    };
    for (const Case &c : cases) {
        game_entity_t *turret = Turret(kWeapon, kTurretSpot, 0.0f, c.keys);
        EXPECT_EQ(c.yaw, turret->pTurretInfo->yawConvergenceTime);
        EXPECT_EQ(c.pitch, turret->pTurretInfo->pitchConvergenceTime);
        EXPECT_EQ(c.suppression, turret->pTurretInfo->suppressionTime);
        G_FreeEntity(turret);
    }
    // The expected drop error leaves Turret() before it puts level.initializing back, so the value
    // is saved and restored around the call.
    const int initializing = level.initializing;
    EXPECT_EQ("\x15" "aiSpread \"inf\" of a map block is not finite",
              DropErrorOf([&] { Turret(kWeapon, kTurretSpot, 0.0f, {{"aiSpread", "inf"}}); }));
    level.initializing = initializing;
    // The failed spawn never returned its entity, so there is no pointer to free it by. The
    // turrets' own range of entities is walked instead, and whatever is in use there is freed,
    // which must bring the pool back to 0.
    for (int i = TURRET_ENTITY_FIRST; i < TURRET_ENTITY_FIRST + TURRET_ENTITY_COUNT; ++i) {
        if (g_entities[i].r.inuse)
            G_FreeEntity(&g_entities[i]);
    }
    EXPECT_EQ(0, G_CountTurrets());
}

// The rifle is a weapon the game knows, unlike the unknown name tested earlier, yet it ends in the
// same drop error because it is no turret's weapon.
TEST_F(TurretTest, AMapTurretOfAWeaponThatIsNoTurretEndsItsSpawnWithADropError)
{
    Assert_SetHandler(nullptr);
    game_entity_t *ent = G_SpawnTurretEntity();
    EXPECT_EQ("\x15" "Could not load turret 'test_rifle_mp'",
              DropErrorOf([&] { G_SpawnTurret(ent, "test_rifle_mp", nullptr); }));
    EXPECT_EQ(nullptr, gScrVarPub[SCRIPTINSTANCE_SERVER].error_message) << "nothing left for the next script run";
    G_FreeEntity(ent);
    EXPECT_EQ(0, G_CountTurrets());
}

TEST_F(TurretTest, AnIdleTurretHoldsMinusFiftyAndAShotSetsTheFireTime)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot);
    // The first think is the init think, which only hands over to the running handler. The idle
    // fire time can be read after the second one.
    Think(turret);
    EXPECT_EQ(ENT_HANDLER_TURRET, turret->handler);
    Think(turret);
    EXPECT_EQ(-50, turret->pTurretInfo->fireTime);

    const int before = turret->s.eventSequence;
    // The entity at ENTITYNUM_NONE stands for no user, so the shot is the turret's own.
    Turret_Fire(&g_entities[ENTITYNUM_NONE], turret);
    EXPECT_EQ(100, turret->pTurretInfo->fireTime);
    EXPECT_NE(0, turret->s.lerp.eFlags & EF_FIRING);
    EXPECT_EQ(before + 1, turret->s.eventSequence);
    // The events form a ring of four indexed by the low two bits of the sequence, read before the
    // shot raised it: a sequence of 5 would put the event in slot 1.
    EXPECT_EQ(EV_FIRE_WEAPON_MOUNTED_TURRET, turret->s.events[before & 3]);
    EXPECT_EQ(turret->s.number, turret->s.eventParms[before & 3]) << "a shot without a user comes from the turret";
    // The shot set 100 ms and each think takes 50 ms. After two thinks the time is used up but the
    // flag still stands, and the third think clears it.
    Think(turret);
    Think(turret);
    EXPECT_NE(0, turret->s.lerp.eFlags & EF_FIRING);
    Think(turret);
    EXPECT_EQ(0, turret->s.lerp.eFlags & EF_FIRING) << "cleared once the fire time ran out";
    G_FreeEntity(turret);
}

// The aliases of the sound events the turret played, each event freed once read.
std::vector<int> TakeTurretSounds(const game_entity_t *turret)
{
    std::vector<int> played;
    for (game_entity_t &ent : g_entities) {
        // An event entity carries its event number on top of ET_EVENTS in the type, the entity it
        // belongs to in otherEntityNum and the alias in loopSoundId. Freeing it keeps one case's
        // sounds out of the next. The result is in order of entity number, not of time.
        if (ent.r.inuse && ent.s.eType == ET_EVENTS + static_cast<int>(EV_SOUND_ALIAS) && ent.s.otherEntityNum == turret->s.number) {
            played.push_back(ent.s.loopSoundId);
            G_FreeEntity(&ent);
        }
    }
    return played;
}

TEST_F(TurretTest, APlayersTurretStartsOnlyWithItsOwnSoundButEndsAndStopsWithThePlainOnes)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot);
    Think(turret);
    TurretInfo *info = turret->pTurretInfo;
    const vec3_t spot = {40.0f, -80.0f, 0.0f};
    game_entity_t *player = Player(1, spot);
    struct Case {
        bool playerOwned;
        uint32_t playerAlias; // 0: the weapon names no player sounds
        std::vector<int> played;
    };
    // The plain sounds are 11 to 14 and the player's are the alias plus 1 to 4, so 20 gives 21 to
    // 24. A player's turret without sounds of its own drops the start sound, but falls back to 13
    // and 14 for the end and the rotation stop. Without a player as owner the player sounds are
    // ignored even when the weapon has them. The loops, 12 and 22, are in no list because they are
    // not events.
    const Case cases[] = {
        {false, 0, {11, 13, 14}},
        {true, 0, {13, 14}},
        {true, 20, {21, 23, 24}},
        {false, 20, {11, 13, 14}},
    };
    for (const Case &c : cases) {
        info->startFireSound = 11;
        info->loopFireSound = 12;
        info->endFireSound = 13;
        info->rotateStopSound = 14;
        const uint32_t p = c.playerAlias;
        info->startFireSoundPlayer = p ? p + 1 : 0;
        info->loopFireSoundPlayer = p ? p + 2 : 0;
        info->endFireSoundPlayer = p ? p + 3 : 0;
        info->rotateStopSoundPlayer = p ? p + 4 : 0;
        turret->r.ownerNum.setEnt(c.playerOwned ? player : nullptr);
        // A burst that has not started, with exactly one interval of delay left, and a rotation
        // about to stop: this makes a single update play the start, the end and the stop, so each
        // case needs one call.
        info->fireSoundStarted = 0;
        info->fireSndDelay = TURRET_THINK_INTERVAL;
        info->rotationState = TURRET_ROTATION_STOPPING;
        Turret_UpdateSounds(turret);
        EXPECT_EQ(c.played, TakeTurretSounds(turret)) << c.playerOwned << " " << p;
        EXPECT_EQ(0, turret->s.loopSoundId) << "the loop ends with the burst";
        EXPECT_EQ(TURRET_ROTATION_STILL, info->rotationState);
    }
    // The owner was set by hand for the cases, so it is taken off again before the turret is
    // freed.
    turret->r.ownerNum.setEnt(nullptr);
    G_FreeEntity(turret);

    TurretWeapon("test_minigun_turret_mp", {{"fireType", "Minigun"}});
    game_entity_t *minigun = Turret("test_minigun_turret_mp", kTurretSpot);
    // The same kind of sounds as above, with 150 ms of delay left and a loop already running. The
    // update must play none of them and also switch the running loop off.
    minigun->pTurretInfo->loopFireSound = 12;
    minigun->pTurretInfo->startFireSound = 11;
    minigun->pTurretInfo->fireSndDelay = 150;
    minigun->s.loopSoundId = 12;
    Turret_UpdateSounds(minigun);
    EXPECT_TRUE(TakeTurretSounds(minigun).empty()) << "a minigun's sounds are the client's";
    EXPECT_EQ(0, minigun->s.loopSoundId);
    G_FreeEntity(minigun);
}

// The flag picks the side: false reads the maximum yaw, true the minimum. Both limits move 4
// degrees towards the middle, so -10 gives -6 and 10 gives 6. A maximum of 100 would give 96 and
// is held at 90.
TEST_F(TurretTest, TheScanStopsFourDegreesInsideTheArcAndNeverPastNinety)
{
    TurretInfo info = {};
    info.arcMaxYaw = 100.0f;
    info.arcMinYaw = -10.0f;
    EXPECT_EQ(90.0f, Turret_ScanLimit(&info, false));
    EXPECT_EQ(-6.0f, Turret_ScanLimit(&info, true));
    info.arcMaxYaw = 10.0f;
    EXPECT_EQ(6.0f, Turret_ScanLimit(&info, false));
}

// The convergence time of 1 s counts from targetTime, as does the quarter second. At 249 ms the
// turret is still idle, at 250 it is locking, and 249 + 1 + 751 = 1001 ms is just past the 1000
// needed to be locked on. The gun is never turned towards the wanted 6 degrees, so the state
// depends on time alone.
TEST_F(TurretTest, ATurretLocksAQuarterSecondAfterAcquiringWhateverItsAim)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot, 0.0f, {{"convergencetime", "1"}});
    TurretInfo *info = turret->pTurretInfo;
    info->targetTime = level.time;
    const vec3_t point = {80.0f, -80.0f, 40.0f};
    const vec3_t wanted = {0.0f, 6.0f, 0.0f};
    level.time += 249;
    Turret_SetTargetPosition(turret, point, true, wanted);
    EXPECT_EQ(TURRET_LOCK_IDLE, info->lockState);
    level.time += 1;
    Turret_SetTargetPosition(turret, point, true, wanted);
    EXPECT_EQ(TURRET_LOCK_LOCKING, info->lockState);
    EXPECT_NE(0, turret->s.lerp.u.turret.flags & TURRET_NET_ENGAGED);
    level.time += 751;
    Turret_SetTargetPosition(turret, point, true, wanted);
    EXPECT_EQ(TURRET_LOCK_ON, info->lockState);
    G_FreeEntity(turret);
}

TEST_F(TurretTest, PlayersAreAimedBelowTheirViewByStance)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot);
    const vec3_t spot = {40.0f, -80.0f, 0.0f};
    game_entity_t *player = Player(1, spot);
    struct Case {
        int viewHeight;
        float below;
    };
    // The player stands at height 0, so the aim point's z is the view height less the stance's
    // share: 60 - 10 = 50 standing, 40 - 5 = 35 at the middle height and 11 - 0 = 11 at the
    // lowest. Both the target and the current height are set, so the player is not caught between
    // two stances.
    for (const Case c : {Case{60, 10.0f}, Case{40, 5.0f}, Case{11, 0.0f}}) {
        player->client->ps.viewHeightTarget = c.viewHeight;
        player->client->ps.viewHeightCurrent = static_cast<float>(c.viewHeight);
        vec3_t aim, tag, angles;
        ASSERT_TRUE(Turret_GetAimPointForSentient(turret, player->sentient, aim, tag, angles)) << c.viewHeight;
        EXPECT_FLOAT_EQ(static_cast<float>(c.viewHeight) - c.below, aim[2]) << c.viewHeight;
    }
    G_FreeEntity(turret);
}

TEST_F(TurretTest, ASentrySwitchesOnlyToAStrictlyNearerEnemy)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot);
    TurretInfo *info = turret->pTurretInfo;
    info->team = 1;
    const vec3_t farSpot = {60.0f, -80.0f, 0.0f};
    const vec3_t nearSpot = {0.0f, -80.0f, 0.0f};
    game_entity_t *kept = Player(1, farSpot, 2);
    game_entity_t *other = Player(2, farSpot, 2);
    // Puts the turret back to holding the first player, acquired 5 seconds ago so that the time it
    // must keep a target is over and a search may switch. The index of -1 lets the round robin
    // start at the first sentient.
    auto keep = [&] {
        info->currentTarget.setEnt(kept);
        info->flags |= TURRET_HAS_TARGET_POS;
        info->targetTime = level.time - 5000;
        info->prevSentTarget = -1;
    };
    keep();
    EXPECT_EQ(kept->sentient, Turret_FindSentryEnemy(turret)) << "the first of the round robin is the kept one";
    keep();
    // With the kept player's own index as the last one looked at, the search goes on with the
    // sentients after it and so meets the other player first. Both stand 140 units away, and an
    // equal distance must not cause a switch.
    info->prevSentTarget = static_cast<int>(kept->sentient - g_sentients);
    EXPECT_EQ(kept->sentient, Turret_FindSentryEnemy(turret)) << "as near: kept";
    // Now 80 units away against 140. The position is written to the entity and to the player
    // state, as Player() does, so the two do not disagree.
    Vec3Copy(nearSpot, other->r.currentOrigin);
    Vec3Copy(nearSpot, other->client->ps.origin);
    keep();
    info->prevSentTarget = static_cast<int>(kept->sentient - g_sentients);
    EXPECT_EQ(other->sentient, Turret_FindSentryEnemy(turret)) << "nearer: taken";
    info->currentTarget.setEnt(nullptr);
    G_FreeEntity(turret);
}

TEST_F(TurretTest, ASentryPassesOverIgnoredSentientsAndThoseItsOwnerHolds)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot);
    TurretInfo *info = turret->pTurretInfo;
    info->team = 1;
    const vec3_t spot = {40.0f, -80.0f, 0.0f};
    game_entity_t *owner = Player(5, spot, 1);
    // The turret knows its owner by entity number. The owner is on the turret's team, so only the
    // enemy can be found by the searches below.
    turret->s.otherEntityNum = owner->s.number;
    game_entity_t *enemy = Player(1, spot, 2);
    sentient_t *s = enemy->sentient;
    // Each search starts again from the first sentient. Otherwise the index left by the previous
    // search would decide where the next one begins.
    const auto search = [&] {
        info->prevSentTarget = -1;
        return Turret_FindSentryEnemy(turret);
    };
    // The enemy has to be found once first, or the refusals below would prove nothing. Each of
    // them changes one field and puts it back.
    ASSERT_EQ(s, search());
    s->bIgnoreMe = 1;
    EXPECT_EQ(nullptr, search()) << "ignoreme";
    s->bIgnoreMe = 0;
    s->scriptOwner.setEnt(owner);
    EXPECT_EQ(nullptr, search()) << "held by the turret's owner";
    s->scriptOwner.setEnt(nullptr);

    // A kept enemy past its keep time is confirmed again, and an ignored one is dropped.
    info->currentTarget.setEnt(enemy);
    info->flags |= TURRET_HAS_TARGET_POS;
    info->targetTime = level.time - 5000;
    // The last index makes the round robin wrap around to the first sentient, so the search covers
    // the list from its start.
    info->prevSentTarget = static_cast<int>(MAX_SENTIENTS) - 1;
    EXPECT_EQ(s, Turret_FindSentryEnemy(turret));
    s->bIgnoreMe = 1;
    info->prevSentTarget = static_cast<int>(MAX_SENTIENTS) - 1;
    EXPECT_EQ(nullptr, Turret_FindSentryEnemy(turret));
    s->bIgnoreMe = 0;
    info->currentTarget.setEnt(nullptr);
    G_FreeEntity(turret);
}

} // namespace

#include "game/g_target.h"

namespace {

TEST_F(TurretTest, ATowTurretTakesListTargetsByTeamOwnerAndAcquireFlag)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot);
    TurretInfo *info = turret->pTurretInfo;
    info->flags |= TURRET_TYPE_TOW;
    info->team = 1;
    // Only the number of an owner is needed here, so no player is placed for it.
    turret->s.otherEntityNum = 5;
    const auto target = [&](float x, int team, int owner) {
        game_entity_t *ent = Spawned("script_model");
        const vec3_t at = {x, -80.0f, 30.0f};
        G_SetEntityOrigin(ent, at);
        Vec3Copy(at, ent->r.currentOrigin);
        // Team and owner share one field, with the team in the low four bits and the owner above
        // them: team 2 with owner 5 is 2 + 5 * 16 = 82.
        ent->s.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(team | (owner << 4));
        EXPECT_TRUE(G_SetTarget(ent, nullptr));
        return ent;
    };
    game_entity_t *ownTeam = target(40.0f, 1, 0);
    // This one is on an enemy team, so nothing but its owner number, the same as the turret's, can
    // rule it out.
    game_entity_t *owned = target(50.0f, 2, 5);
    EXPECT_EQ(nullptr, Turret_FindTowTarget(turret)) << "its own team and its owner's are never taken";
    game_entity_t *enemy = target(60.0f, 2, 0);
    // The enemy could be taken but for its acquire flag. The flag is cleared and set again through
    // the script function, so the same target is first refused and then found.
    ASSERT_EQ("", Function("target_setturretaquire", {E(enemy), I(0)}));
    EXPECT_EQ(nullptr, Turret_FindTowTarget(turret)) << "a row turrets may not acquire";
    ASSERT_EQ("", Function("target_setturretaquire", {E(enemy), I(1)}));
    ASSERT_EQ(enemy, Turret_FindTowTarget(turret));
    EXPECT_EQ(enemy, Turret_HandleEnt(info->currentTarget));
    // The turret lets go of its target before the targets leave the level's list and their
    // entities are freed.
    Turret_ClearTarget(turret);
    for (game_entity_t *ent : {ownTeam, owned, enemy}) {
        G_RemoveTarget(ent);
        G_FreeEntity(ent);
    }
    G_FreeEntity(turret);
}

// The missiles a shot launched: entities of the missile type owned by the shooter.
static std::vector<game_entity_t *> MissilesOf(const game_entity_t *owner)
{
    std::vector<game_entity_t *> found;
    for (game_entity_t &ent : g_entities) {
        // The owner handle is asked whether it is defined before it is followed, because a missile
        // may have no owner.
        if (ent.r.inuse && ent.s.eType == ET_MISSILE && ent.r.ownerNum.isDefined() && ent.r.ownerNum.ent() == owner)
            found.push_back(&ent);
    }
    return found;
}

TEST_F(TurretTest, AProjectileTurretLaunchesARocketAndATowTurretAimsItAtItsTarget)
{
    TurretWeapon("test_rocket_turret_mp", {{"weaponType", "projectile"}, {"projectileSpeed", "1000"}});
    game_entity_t *turret = Turret("test_rocket_turret_mp", kTurretSpot);
    Think(turret);
    Turret_Fire(&g_entities[ENTITYNUM_NONE], turret);
    std::vector<game_entity_t *> rockets = MissilesOf(turret);
    ASSERT_EQ(1u, rockets.size()) << "a shot without a user fires for the turret";
    EXPECT_FALSE(rockets[0]->missileTargetEnt.isDefined());
    // The first rocket is removed so that the count after the second shot covers that shot alone.
    G_FreeEntity(rockets[0]);

    TurretInfo *info = turret->pTurretInfo;
    // The same turret becomes a TOW turret only now, so the first shot shows a rocket without a
    // target and the second one with it.
    info->flags |= TURRET_TYPE_TOW;
    game_entity_t *target = Spawned("script_model");
    const vec3_t at = {200.0f, 0.0f, 30.0f};
    G_SetEntityOrigin(target, at);
    // The offset is given to the target list, not to the turret. Finding 12 on the rocket
    // therefore shows that the shot looked up the target's row.
    const vec3_t offset = {0.0f, 0.0f, 12.0f};
    ASSERT_TRUE(G_SetTarget(target, offset));
    info->scriptTarget.setEnt(target);
    turret->s.eventSequence = 0;
    Turret_Fire(&g_entities[ENTITYNUM_NONE], turret);
    rockets = MissilesOf(turret);
    ASSERT_EQ(1u, rockets.size());
    EXPECT_EQ(target, rockets[0]->missileTargetEnt.ent());
    EXPECT_FLOAT_EQ(12.0f, rockets[0]->missile.targetOffset[2]) << "the target's row of the level's list";
    G_FreeEntity(rockets[0]);
    info->scriptTarget.setEnt(nullptr);
    G_RemoveTarget(target);
    G_FreeEntity(target);
    G_FreeEntity(turret);
}

// Both rates are far above the range of 100, so three shots have to stop at exactly 100 and the
// cooling at exactly 0, in the turret and in the heat sent with the entity.
TEST_F(TurretTest, HeatWithoutAPlayerStaysWithinZeroAndAHundred)
{
    TurretWeapon("test_hot_turret_mp", {{"overheatWeapon", "1"}, {"overheatRate", "5000"}, {"cooldownRate", "5000"}});
    game_entity_t *turret = Turret("test_hot_turret_mp", kTurretSpot);
    // The shots come before any Think has set the previous time, so a frame of 50 ms is set up by
    // hand.
    level.previousTime = level.time - 50;
    for (int shot = 0; shot < 3; ++shot)
        Turret_Fire(&g_entities[ENTITYNUM_NONE], turret);
    EXPECT_EQ(100.0f, turret->pTurretInfo->heat);
    for (int frame = 0; frame < 4; ++frame)
        Think(turret);
    EXPECT_EQ(0.0f, turret->pTurretInfo->heat);
    EXPECT_EQ(0.0f, turret->s.lerp.u.turret.heatVal);
    G_FreeEntity(turret);
}

} // namespace

namespace {

TEST_F(TurretTest, AnAutomaticSentryTurnsOntoAnEnemyAndLocks)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot, 0.0f, {{"convergencetime", "0.5"}});
    TurretInfo *info = turret->pTurretInfo;
    // The mode is one value within the flags, so its old bits are masked out before the new mode
    // goes in. The sentry type is simply added.
    info->flags = (info->flags & ~TURRET_MODE_MASK) | TURRET_MODE_AUTO_NONAI | TURRET_TYPE_SENTRY;
    info->team = 1;
    // Seen from the turret the enemy is 120 ahead and 40 to the left, a yaw of about 18.4 degrees.
    // A gun yaw below 0 can therefore only be the miss point, and one above 10 shows it has come
    // round to the enemy.
    const vec3_t ahead = {40.0f, -40.0f, 0.0f};
    game_entity_t *enemy = Player(1, ahead, 2);
    Think(turret); // the init think
    for (int frame = 0; frame < 4; ++frame)
        Think(turret);
    EXPECT_EQ(enemy, Turret_HandleEnt(info->currentTarget));
    EXPECT_NE(0u, info->flags & TURRET_MISS_DIR_CHOSEN) << "converging on a point beside the enemy";
    EXPECT_LT(turret->s.lerp.u.turret.gunAngles[1], 0.0f) << "the miss point lies right of the line of fire";
    EXPECT_NE(TURRET_LOCK_IDLE, info->lockState) << "locking once a quarter second has passed";
    // Twelve frames are 600 ms, longer than the convergence time of 500 ms.
    for (int frame = 0; frame < 12; ++frame)
        Think(turret);
    EXPECT_EQ(TURRET_LOCK_ON, info->lockState) << "locked on after the convergence time";
    EXPECT_GT(turret->s.lerp.u.turret.gunAngles[1], 10.0f) << "then on the enemy itself, on the left";
    // The movement type alone has to mark the player as dead, as his health is not touched here.
    enemy->client->ps.pm_type = 10;
    for (int frame = 0; frame < 2; ++frame)
        Think(turret);
    EXPECT_FALSE(info->currentTarget.isDefined()) << "a dead enemy is dropped";
    EXPECT_EQ(TURRET_LOCK_IDLE, info->lockState);
    G_FreeEntity(turret);
}

} // namespace

#include "bgame/bg_vehicle_defs.h"
#include "vehicle/vehicle_record.h"

namespace {

TEST_F(TurretTest, ASentryTakesGroundVehiclesAndSparesRidersTheirVehicleProtects)
{
    game_entity_t *turret = Turret(kWeapon, kTurretSpot);
    TurretInfo *info = turret->pTurretInfo;
    info->flags |= TURRET_TYPE_SENTRY;
    info->team = 1;
    turret->s.otherEntityNum = 5;
    // A vehicle entity of the vehicles' own range with a definition of the type under test.
    static VehicleDef def = {};
    // The list keeps the pointer and no copy, which is why def is static and why changing def.type
    // below changes the registered vehicle.
    const int defIndex = BG_AddVehicleDef(&def);
    game_entity_t *vehicle = &g_entities[VEHICLE_ENTITY_FIRST];
    // The entity is borrowed straight from the vehicles' range without a spawn, so it has to be
    // unused. Everything set on it is put back by hand at the end.
    ASSERT_FALSE(vehicle->r.inuse);
    vehicle->r.inuse = 1;
    vehicle->s.eType = ET_VEHICLE;
    vehicle->vehicle = &g_vehicles[0];
    vehicle->s.un2.vehicleState.vehicleDefIndex = static_cast<int16_t>(defIndex);
    vehicle->s.lerp.faction.teamAndOwnerIndex = 2;
    const vec3_t at = {60.0f, -80.0f, 30.0f};
    Vec3Copy(at, vehicle->r.currentOrigin);
    const struct {
        int type;
        bool taken;
    } cases[] = {{VEH_TYPE_4_WHEEL, true}, {VEH_TYPE_TANK, true}, {VEH_TYPE_PLANE, false},
                 {VEH_TYPE_HELICOPTER, false}};
    for (const auto &c : cases) {
        def.type = static_cast<int16_t>(c.type);
        // A target held over from the previous type would blur the result, so each type starts
        // without one.
        Turret_ClearTarget(turret);
        EXPECT_EQ(c.taken ? vehicle : nullptr, Turret_FindSentryEntityTarget(turret)) << c.type;
    }
    // A tank was taken a moment ago, so now only the team can be what rules it out.
    def.type = VEH_TYPE_TANK;
    vehicle->s.lerp.faction.teamAndOwnerIndex = 1;
    Turret_ClearTarget(turret);
    EXPECT_EQ(nullptr, Turret_FindSentryEntityTarget(turret)) << "a vehicle of the turret's own team";

    // A rider is out of reach inside any vehicle but an open artillery piece.
    const vec3_t spot = {0.0f, -80.0f, 0.0f};
    game_entity_t *rider = Player(1, spot, 2);
    // The rider can be targeted on foot from this spot, so the refusals that follow come from the
    // vehicle and not from range or sight.
    EXPECT_TRUE(Turret_CanTarget(turret, rider, nullptr));
    rider->client->ps.eFlags |= 0x4000;
    rider->client->ps.vehicleType = VEH_TYPE_4_WHEEL;
    EXPECT_FALSE(Turret_CanTarget(turret, rider, nullptr));
    rider->client->ps.vehicleType = VEH_TYPE_ARTILLERY;
    EXPECT_TRUE(Turret_CanTarget(turret, rider, nullptr));
    // A vehicle that drives itself to a goal or along a path protects nobody.
    rider->client->ps.vehicleType = VEH_TYPE_4_WHEEL;
    // The rider's owner leads to the vehicle entity and from there to g_vehicles[0], whose flags
    // are changed below. Either flag by itself is enough to lift the protection, and with both
    // cleared it returns.
    rider->r.ownerNum.setEnt(vehicle);
    for (const uint32_t flag : {VEH_FLAG_MOVING_TO_GOAL, VEH_FLAG_ON_PATH}) {
        g_vehicles[0].flags = flag;
        EXPECT_TRUE(Turret_CanTarget(turret, rider, nullptr)) << flag;
    }
    g_vehicles[0].flags = 0;
    EXPECT_FALSE(Turret_CanTarget(turret, rider, nullptr));
    rider->r.ownerNum.setEnt(nullptr);
    rider->client->ps.eFlags &= ~0x4000;

    Turret_ClearTarget(turret);
    vehicle->vehicle = nullptr;
    vehicle->s.eType = ET_GENERAL;
    vehicle->s.lerp.faction.teamAndOwnerIndex = 0;
    vehicle->r.inuse = 0;
    // Emptying the slot and lowering the count undoes the registration only because this
    // definition was the last one added. Another one added after it would need to be removed
    // first.
    bg_vehicleDefs[defIndex] = nullptr;
    --bg_numVehicleDefs;
    G_FreeEntity(turret);
}

} // namespace

#include "support/engine_env.h"

namespace {

// A script's turret has no owner until setturretowner names one: its sentry search takes client 0
// like any other enemy, and the first owner set replaces no one.
TEST_F(TurretTest, AScriptTurretHasNoOwnerUntilOneIsSet)
{
    ASSERT_EQ("", Function("spawnturret", {S("misc_turret"), V(-80, -80, 0), S(kWeapon)}));
    game_entity_t *turret = ResultEntity();
    ASSERT_NE(nullptr, turret);
    // The empty owner must be ENTITYNUM_NONE and not 0, since 0 is the number of a real client.
    EXPECT_EQ(ENTITYNUM_NONE, turret->s.otherEntityNum);
    game_entity_t *mapTurret = Turret(kWeapon, kTurretSpot);
    EXPECT_EQ(ENTITYNUM_NONE, mapTurret->s.otherEntityNum) << "a map turret";
    G_FreeEntity(mapTurret);

    const int initializing = level.initializing;
    // The script's setmodel runs under the loading flag, just as Turret() sets its model.
    level.initializing = 1;
    ASSERT_EQ("", Method(turret, "setmodel", {S(TurretTestModel::kName)}));
    level.initializing = initializing;
    ASSERT_EQ("", Method(turret, "setturrettype", {S("sentry")}));
    ASSERT_EQ("", Method(turret, "setmode", {S("auto_nonai")}));
    ASSERT_EQ("", Method(turret, "setturretteam", {S("allies")}));
    const vec3_t ahead = {40.0f, -40.0f, 0.0f};
    // Client 0 on purpose: an owner field left at 0 would make this player the turret's owner, and
    // the search would pass him over.
    game_entity_t *enemy = Player(0, ahead, 2);
    for (int frame = 0; frame < 5; ++frame)
        Think(turret);
    EXPECT_EQ(enemy, Turret_HandleEnt(turret->pTurretInfo->currentTarget)) << "client 0 is acquired";

    // The capture starts before the first owner is set, so that the absence of the message there
    // means something.
    EnginePrintCapture prints;
    game_entity_t *owner = Player(1, kTurretSpot, 1);
    ASSERT_EQ("", Method(turret, "setturretowner", {E(owner)}));
    EXPECT_EQ(owner->s.number, turret->s.otherEntityNum);
    EXPECT_FALSE(prints.Saw("there was already another owner")) << prints.Text();
    ASSERT_EQ("", Method(turret, "setturretowner", {E(enemy)}));
    // The message names the old and the new owner by number: player 1 gives way to client 0.
    EXPECT_TRUE(prints.Saw("( 1 => 0 )")) << "a second owner replaces the first";
    Turret_ClearTarget(turret);
    G_FreeEntity(turret);
}

} // namespace
