/*
 * Damages and kills bare entities through the game's combat code, then reads back health, handler
 * state and the script notifies that were raised. The fixture's listener appends server notifies
 * to one static list, and a test counts the entries that match an entity's script object and a
 * notify name. An entity therefore needs its script object before it is hurt, which the helper
 * that builds damageable entities takes care of. Tests that borrow client slot 0 attach its client
 * themselves and detach it before they end, because the entity and client arrays are global.
 */
#include "game/g_combat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "bgame/bg_state.h"
#include "game/g_main.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "game/g_test_support.h"
#include "game/g_dvars.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "support/engine_env.h"
#include "support/sample_map.h"

namespace {

class CombatTest : public GameTest {
protected:
    void SetUp() override
    {
        // The list is static and outlives a test, so it is emptied before the listener goes in.
        // Registering after the base set-up keeps the notifies of the game start out of the
        // counts.
        GameTest::SetUp();
        s_notifies.clear();
        Scr_RegisterNotifyListener(SCRIPTINSTANCE_SERVER, Listen);
    }
    void TearDown() override
    {
        // The hook comes off before the base tear-down, so notifies raised while the game shuts
        // down are not recorded.
        gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
        GameTest::TearDown();
    }
    // Receives no fixture pointer, which is why the record it fills has to be static.
    static void Listen(unsigned int objectId, unsigned int stringValue)
    {
        s_notifies.push_back({objectId, stringValue});
    }
    static int Notifies(const game_entity_t *ent, unsigned int name)
    {
        const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, ent->s.number, 0, 0);
        int count = 0;
        // The comparison is a bool added as 0 or 1: an entry counts when both the object and the
        // name match, so a death notify on the same entity does not raise the damage count.
        for (const auto &[objectId, stringValue] : s_notifies)
            count += objectId == id && stringValue == name;
        return count;
    }
    // Notifies reach only entities the scripts have an object for.
    static void Listened(const game_entity_t *ent) { GetEntityId(SCRIPTINSTANCE_SERVER, ent->s.number, 0, 0); }
    // The caller owns the entity and frees it. Giving it a script object here, before any damage,
    // makes a later count of 0 mean that no notify was sent, not that there was no object to
    // receive one.
    static game_entity_t *Damageable(int health, int flags, const char *classname, int handler)
    {
        game_entity_t *ent = G_Spawn();
        ent->takedamage = 1;
        ent->health = health;
        ent->flags = flags;
        ent->handler = static_cast<uint8_t>(handler);
        Scr_SetString(&ent->classname, SL_FindString(classname));
        Listened(ent);
        return ent;
    }

    static inline std::vector<std::pair<unsigned int, unsigned int>> s_notifies;
};

TEST_F(CombatTest, TheHitLocationTableDefaultsGunToZeroReadsItsKeysAndDropsWhenMalformed)
{
    G_LoadHitLocDamageTableFromText("");
    EXPECT_EQ(0.0f, g_fHitLocDamageMult[HITLOC_GUN]);
    EXPECT_EQ(1.0f, g_fHitLocDamageMult[HITLOC_HEAD]);
    const std::string table = HitLocTable_Text({{"gun", "0.5"}, {"head", "0.5"}});
    // The loader is handed the text from just after the 11 characters of the leading word. The
    // pointer reaches into the string, so the string must outlive the call.
    G_LoadHitLocDamageTableFromText(table.c_str() + std::strlen("LOCDMGTABLE"));
    EXPECT_EQ(0.5f, g_fHitLocDamageMult[HITLOC_GUN]);
    // Without a weapon the table holds, whatever the location.
    EXPECT_EQ(0.5f, G_GetHitLocationMultiplier(HITLOC_HEAD, Weapon{}));
    EXPECT_EQ(1.0f, G_GetHitLocationMultiplier(HITLOC_NECK, Weapon{}));
    // Index to string and back must give the same location, while a string that names no location
    // yields HITLOC_NONE and raises nothing.
    EXPECT_EQ(HITLOC_GUN, G_GetHitLocationIndex(G_GetHitLocationString(HITLOC_GUN)));
    EXPECT_EQ(HITLOC_NONE, G_GetHitLocationIndex(scr_const.damage));

    const std::string bad = HitLocTable_Text({{"gun", "half"}});
    EXPECT_EQ("Error parsing hitloc damage table info/mp_lochit_dmgtable\n",
              RaisedError([&] { G_LoadHitLocDamageTableFromText(bad.c_str() + std::strlen("LOCDMGTABLE")); }));
}

// Each game start reads the table its files hold: a map changed to one with another table
// takes that table's multipliers.
TEST_F(CombatTest, EveryGameStartReadsTheHitLocationTable)
{
    EXPECT_EQ(1.4f, G_GetHitLocationMultiplier(HITLOC_HEAD, Weapon{}));
    GameFiles().Write(kSampleHitLocTablePath, HitLocTable_Text({{"head", "3"}}));
    // A full stop and start is the route under test: the head goes from 1.4 to the 3 in the
    // rewritten file.
    ShutdownGame(1);
    G_InitGame(kStartTime, 1234, 0, 1, 0);
    EXPECT_EQ(3.0f, G_GetHitLocationMultiplier(HITLOC_HEAD, Weapon{}));
    EXPECT_EQ(1.0f, G_GetHitLocationMultiplier(HITLOC_L_FOOT, Weapon{})) << "a key the table lacks";
    // Puts the sample table back so the multiplier of 3 does not stay in the game files.
    GameFiles().Write(kSampleHitLocTablePath, SampleMap_HitLocTable());
}

// Native damage on entities that are neither players, actors nor vehicles.
TEST_F(CombatTest, GodDemiGodTriggerDamageAndTheHealthFloor)
{
    struct Case {
        const char *what;
        int health, flags;
        const char *classname;
        int damage;
        int wantHealth, wantDamageNotifies, wantDeathNotifies;
    };
    // Every row starts from 10 health. The demi-god rule cuts 50 to 9 and leaves 1, a hit of 0 is
    // raised to 1 and leaves 9, and 5010 would give -5000 but is held at -999. The trigger row
    // shows that a damage notify does not imply lost health.
    const Case cases[] = {
        {"god mode takes nothing", 10, 0x1, "script_model", 50, 10, 0, 0},
        {"demi-god keeps one", 10, 0x2, "script_model", 50, 1, 1, 0},
        {"trigger_damage keeps its health", 10, 0, "trigger_damage", 50, 10, 1, 0},
        {"a zero hit still does one", 10, 0, "script_model", 0, 9, 1, 0},
        {"far below zero stops at -999", 10, 0, "script_model", 5010, -999, 1, 1},
    };
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A freed entity's number may come back for the next case, and older entries would then be
        // counted for it.
        s_notifies.clear();
        game_entity_t *ent = Damageable(c.health, c.flags, c.classname, ENT_HANDLER_SCRIPT_MODEL);
        G_DamageEntity(ent, nullptr, nullptr, dir, nullptr, c.damage, 0, MOD_RIFLE_BULLET, Weapon{}, HITLOC_NONE);
        EXPECT_EQ(c.wantHealth, ent->health);
        EXPECT_EQ(c.wantDamageNotifies, Notifies(ent, scr_const.damage));
        EXPECT_EQ(c.wantDeathNotifies, Notifies(ent, scr_const.death));
        G_FreeEntity(ent);
    }
}

TEST_F(CombatTest, ADemiGodRunsItsPainHandlerAndARiotShieldHitMissesOtherEntities)
{
    const vec3_t dir = {0.0f, 1.0f, 0.0f};
    // The damage trigger's handler queues a trigger pass from pain and die alike.
    game_entity_t *ent = Damageable(10, 0x2, "script_model", ENT_HANDLER_TRIGGER_DAMAGE);
    ent->health = 10;
    // The same 50 damage is sent twice with different hit locations. Here neither the health nor
    // the pending trigger list moves, so no pain or die handler has run.
    G_DamageEntity(ent, nullptr, nullptr, dir, nullptr, 50, 0, MOD_RIFLE_BULLET, Weapon{}, HITLOC_RIOTSHIELD);
    EXPECT_EQ(10, ent->health);
    EXPECT_EQ(0, level.pendingTriggerListSize);
    // The damage debug line names the hit as the demi-god rule left it.
    Dvar_SetBool(g_debugDamage, true);
    EnginePrintCapture capture;
    G_DamageEntity(ent, nullptr, nullptr, dir, nullptr, 50, 0, MOD_RIFLE_BULLET, Weapon{}, HITLOC_NONE);
    Dvar_SetBool(g_debugDamage, false);
    EXPECT_TRUE(capture.Saw("target:" + std::to_string(ent->s.number) + " health:10 damage:9\n"));
    // The handler queues an entry for pain and for die alike, so the entry alone does not tell
    // which one ran; the missing death notify below shows it was pain.
    EXPECT_EQ(1, level.pendingTriggerListSize);
    EXPECT_EQ(0, Notifies(ent, scr_const.death));
    // The queued entry belongs to an entity about to be freed, so the list is emptied before a
    // later trigger pass can meet it.
    level.pendingTriggerListSize = 0;
    G_FreeEntity(ent);
}

TEST_F(CombatTest, PlayerDieRefusesAWrongMoveTypeAndLeavesThePlayerAlive)
{
    game_entity_t *player = &g_entities[0];
    player->client = &g_clients[0];
    player->client->ps.pm_type = 4;
    player->health = 20;
    EnginePrintCapture capture;
    // Pointed at the server's state for the call and cleared afterwards, so the pointer does not
    // stay set for later tests.
    bgs = &level_bgs;
    player_die(player, nullptr, nullptr, 100, MOD_RIFLE_BULLET, Weapon{}, nullptr, HITLOC_NONE, 0);
    EXPECT_TRUE(capture.Saw("Aborting player_die(). Client 0 has move type 4\n"));
    EXPECT_EQ(4, player->client->ps.pm_type);
    EXPECT_EQ(20, player->health);
    bgs = nullptr;
    player->client = nullptr;
}

TEST_F(CombatTest, AKillByATurretNamesItsOwnerAndTheBodyLiesDown)
{
    game_entity_t *player = &g_entities[0];
    player->client = &g_clients[0];
    player->client->ps.pm_type = 0;
    player->health = 20;
    Listened(player);
    game_entity_t *owner = G_Spawn();
    game_entity_t *turret = G_Spawn();
    turret->s.eType = ET_TURRET;
    player->r.inuse = 1;
    turret->r.ownerNum.setEnt(owner);
    // The body turns toward whoever is credited: the owner stands north, the turret east.
    owner->r.currentOrigin[1] = 100.0f;
    turret->r.currentOrigin[0] = 100.0f;
    // Nonzero values here make the resets to 0 after the death visible.
    player->s.eventParm = 5;
    player->s.loopSoundFade = 3;
    // The dead player's sentient stops hunting its enemy.
    ASSERT_NE(nullptr, Sentient_Alloc(player));
    ASSERT_NE(nullptr, Sentient_Alloc(owner));
    // Raises the owner's attacker count to 1, so the drop to 0 after the death shows that the
    // enemy link was undone.
    Sentient_SetEnemy(player->sentient, owner);
    ASSERT_EQ(1, owner->sentient->attackerCount);
    bgs = &level_bgs;
    player_die(player, turret, turret, 100, MOD_RIFLE_BULLET, Weapon{}, nullptr, HITLOC_NONE, 0);
    EXPECT_EQ(0, owner->sentient->attackerCount);
    Sentient_Free(player->sentient);
    Sentient_Free(owner->sentient);
    EXPECT_EQ(10, player->client->ps.pm_type);
    EXPECT_EQ(0, player->s.eventParm);
    EXPECT_EQ(0, player->s.loopSoundFade);
    EXPECT_EQ(0x4000000, player->r.contents);
    EXPECT_EQ(30.0f, player->r.maxs[2]);
    EXPECT_EQ(ENT_HANDLER_CLIENT_DEAD, player->handler);
    EXPECT_EQ(1, Notifies(player, scr_const.death));
    // The owner at y 100 lies at yaw 90, where the turret at x 100 would have given 0, so this
    // value tells who was credited.
    EXPECT_EQ(90, player->client->ps.deathYaw);
    bgs = nullptr;
    player->client = nullptr;
    player->handler = 0;
    // Slot 0 was never spawned, so it is unlinked and marked unused by hand, while the turret and
    // owner go through G_FreeEntity.
    SV_UnlinkEntity(player);
    player->r.inuse = 0;
    G_FreeEntity(turret);
    G_FreeEntity(owner);
}

} // namespace

namespace {

// Two overlapping bodies on the line: each takes the lethal hit once and the walk ends.
TEST_F(CombatTest, MurderLineKillsOverlappingBodiesOnceEachAndEnds)
{
    game_entity_t *self = Damageable(100, 0, "script_model", ENT_HANDLER_SCRIPT_MODEL);
    game_entity_t *bodies[2] = {Damageable(100, 0, "script_model", ENT_HANDLER_SCRIPT_MODEL),
                                Damageable(100, 0, "script_model", ENT_HANDLER_SCRIPT_MODEL)};
    for (int i = 0; i < 2; ++i) {
        // The boxes span x -15 to 15 and -5 to 25, so they share -5 to 15 and the line is already
        // inside the second body when it leaves the first. At z 40 it runs through both centres.
        const vec3_t origin = {10.0f * static_cast<float>(i), 0.0f, 40.0f}, mins = {-15, -15, -15},
                     maxs = {15, 15, 15};
        Vec3Copy(origin, bodies[i]->r.currentOrigin);
        Vec3Copy(mins, bodies[i]->r.mins);
        Vec3Copy(maxs, bodies[i]->r.maxs);
        bodies[i]->r.contents = 0x2000000;
        SV_LinkEntity(bodies[i]);
    }
    const vec3_t start = {-100.0f, 0.0f, 40.0f}, end = {100.0f, 0.0f, 40.0f};
    G_MurderLine(self, Weapon{}, start, end);
    for (game_entity_t *body : bodies) {
        // The health floor shows that the hit went far past zero, and the single death notify
        // shows that the overlap did not kill a body twice.
        EXPECT_EQ(-999, body->health);
        EXPECT_EQ(1, Notifies(body, scr_const.death));
        SV_UnlinkEntity(body);
        G_FreeEntity(body);
    }
    EXPECT_EQ(100, self->health);
    G_FreeEntity(self);
}

} // namespace

namespace {

// The script method: a weapon name that names no weapon is the third argument's error.
TEST_F(CombatTest, TheMurderLineMethodRefusesAnUnknownWeapon)
{
    game_entity_t *player = &g_entities[0];
    player->client = &g_clients[0];
    player->r.inuse = 1;
    const std::string error = AsNative({Vec(kServer, 0, 0, 0), Vec(kServer, 1, 0, 0), Str("nope")},
                                       [] { PlayerCmd_MurderLine(scr_entref_t{0, 0, 0}); });
    // Searches for the message within the error, so text around it does not matter.
    EXPECT_NE(std::string::npos, error.find("Unknown weapon name \"nope\".")) << error;
    player->r.inuse = 0;
    player->client = nullptr;
}

// Without a napalm blob weapon in the level nothing spawns and the author is told once a map.
TEST_F(CombatTest, WithoutTheNapalmBlobWeaponNoBlobSpawnsAndTheHintIsPrintedOnce)
{
    game_entity_t *missile = G_Spawn();
    // Taken after the missile is spawned, so a change in the count could come from blobs alone.
    const int before = level.num_entities;
    EnginePrintCapture capture;
    G_SpawnNapalmBlobs(missile, 3);
    G_SpawnNapalmBlobs(missile, 3);
    EXPECT_EQ(1, capture.Count("Did you remember to add the napalmblob to the level csv?\n"));
    EXPECT_EQ(before, level.num_entities);
    G_FreeEntity(missile);
}

} // namespace
