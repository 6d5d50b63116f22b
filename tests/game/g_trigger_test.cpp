// Triggers: hurt triggers that switch themselves off, damage thresholds and accumulation, the
// trigger queue and the sizes a map block must give.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_variable.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_test_support.h"
#include "game/g_trigger.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "universal/assertive.h"

namespace {

// Drives triggers through the same handler table the game uses and watches what they leave in the
// level's queue of pending triggers. A touch or a hit goes to the row of the trigger's current
// handler; when the trigger fires, an entry with the trigger and the other entity is queued, and
// handlers, health and level time carry the state between calls. A shot's notify is observed
// through a callback of the script system. Map blocks are parsed and spawned from text, and the
// drop error they raise is the result.
class TriggerTest : public GameTest {
protected:
    // Serves as attacker too; takedamage must be set for a hurt to lower its health from 100.
    game_entity_t *Victim()
    {
        game_entity_t *ent = G_Spawn();
        ent->takedamage = 1;
        ent->health = 100;
        return ent;
    }

    // Health starts at the full mark TRIGGER_HEALTH. Accumulated damage is taken from it, so the
    // distance to the mark is the sum so far.
    game_entity_t *DamageTrigger(int threshold, int accumulate)
    {
        game_entity_t *ent = G_Spawn();
        ent->handler = ENT_HANDLER_TRIGGER_DAMAGE;
        ent->health = TRIGGER_HEALTH;
        ent->trigger.threshold = threshold;
        ent->trigger.accumulate = accumulate;
        return ent;
    }

    void Hit(game_entity_t *trigger, game_entity_t *attacker, int damage)
    {
        // The row is looked up at the time of the hit, from the trigger's present handler. The
        // means of death is always a rifle bullet here.
        entityHandlers[trigger->handler].pain(trigger, attacker, damage, nullptr, MOD_RIFLE_BULLET, Weapon{}, nullptr,
                                              0, 0);
    }

    // The drop error of spawning one block as the map's spawn does (into the level's spawn
    // variables, which the map-only classes need), "" when it spawns.
    std::string SpawnBlockError(const char *text)
    {
        // The parser reads from one shared position, so that is saved, pointed at the block, and
        // put back before the spawn, which may leave by an error.
        const char *saved = G_GetEntityParsePoint();
        G_SetEntityParsePoint(text);
        EXPECT_TRUE(G_ParseSpawnVars(&level.spawnVar));
        G_SetEntityParsePoint(saved);
        std::string message;
        try {
            G_CallSpawn(&level.spawnVar);
        } catch (const ComErrorUnwind &) {
            message = Com_GetErrorMessage();
            // The error was caught here, so its mark is cleared for the next one to be raised
            // normally.
            com_errorEntered = 0;
        }
        // Runs on both outcomes, so that no later code takes this block's values for valid ones.
        level.spawnVar.spawnVarsValid = false;
        return message;
    }
};

TEST_F(TriggerTest, SlowOnceHurtTriggerHurtsOnceUntilUsed)
{
    game_entity_t *trigger = G_Spawn();
    trigger->spawnflags = 0x10 | 0x20;
    trigger->dmg = 7;
    trigger->handler = ENT_HANDLER_TRIGGER_HURT_TOUCH;
    game_entity_t *victim = Victim();
    // A touch hurts at once, 100 - 7 = 93, and also queues the trigger.
    entityHandlers[trigger->handler].touch(trigger, victim, 1);
    EXPECT_EQ(victim->health, 93);
    EXPECT_EQ(level.pendingTriggerListSize, 1);
    // Switched off: the off row has no touch; a use switches it back on.
    EXPECT_EQ(trigger->handler, ENT_HANDLER_TRIGGER_HURT);
    EXPECT_EQ(entityHandlers[trigger->handler].touch, nullptr);
    entityHandlers[trigger->handler].use(trigger, victim, victim);
    ASSERT_EQ(trigger->handler, ENT_HANDLER_TRIGGER_HURT_TOUCH);
    // The slow flag waits a second before the next hurt.
    entityHandlers[trigger->handler].touch(trigger, victim, 1);
    // The level time has not moved since the first hurt, so the touch does no damage; a second
    // later the next one brings 93 down to 86.
    EXPECT_EQ(victim->health, 93);
    level.time += 1000;
    entityHandlers[trigger->handler].touch(trigger, victim, 1);
    EXPECT_EQ(victim->health, 86);
}

// A threshold judges each hit alone: 49 against 50 is ignored and leaves no trace in the health,
// while 50 fires. Accumulation adds hits up: 60 of 100 waits, and 40 more reaches 100, fires and
// puts the health back to full.
TEST_F(TriggerTest, DamageThresholdAndAccumulation)
{
    game_entity_t *attacker = Victim();
    game_entity_t *threshold = DamageTrigger(50, 0);
    Hit(threshold, attacker, 49);
    EXPECT_EQ(level.pendingTriggerListSize, 0);
    EXPECT_EQ(threshold->health, TRIGGER_HEALTH);
    Hit(threshold, attacker, 50);
    EXPECT_EQ(level.pendingTriggerListSize, 1);
    EXPECT_EQ(threshold->health, TRIGGER_HEALTH);

    game_entity_t *gathering = DamageTrigger(0, 100);
    Hit(gathering, attacker, 60);
    EXPECT_EQ(level.pendingTriggerListSize, 1);
    EXPECT_EQ(gathering->health, TRIGGER_HEALTH - 60);
    Hit(gathering, attacker, 40);
    EXPECT_EQ(level.pendingTriggerListSize, 2);
    EXPECT_EQ(gathering->health, TRIGGER_HEALTH);
    // Entry 0 belongs to the threshold trigger above, which is still queued because no frame has
    // run.
    EXPECT_EQ(level.pendingTriggerList[1].entnum, gathering->s.number);
    EXPECT_EQ(level.pendingTriggerList[1].otherEntnum, attacker->s.number);
}

TEST_F(TriggerTest, DamageTriggerRefusesTheMeansItsFlagsExclude)
{
    game_entity_t *attacker = Victim();
    game_entity_t *trigger = DamageTrigger(0, 0);
    // With this flag the trigger ignores the rifle bullet and still takes the pistol bullet.
    trigger->spawnflags = 2;
    Hit(trigger, attacker, 10);
    EXPECT_EQ(level.pendingTriggerListSize, 0);
    // Called directly because Hit has its means of death fixed.
    entityHandlers[trigger->handler].pain(trigger, attacker, 10, nullptr, MOD_PISTOL_BULLET, Weapon{}, nullptr, 0, 0);
    EXPECT_EQ(level.pendingTriggerListSize, 1);
}

// The types of the values a "damage" notify hands its listeners, first script argument first.
constexpr int kDamageTriggerContents = 0x400000;
// File-level, since the notify callback is a plain function and can't carry a fixture with it.
std::vector<int> s_damageArgTypes;
int s_damageArgInt = -1;

// Runs while the notify's arguments still lie on the script stack, and copies what the test needs,
// since they are gone once the shot returns.
void RecordDamageNotify(unsigned int, unsigned int stringValue)
{
    // Other notifies may come through the same callback and must not overwrite the record.
    if (stringValue != scr_const.damage)
        return;
    const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
    s_damageArgTypes.clear();
    // Arguments are pushed last one first, so the first script argument is on top and the others
    // lie below it.
    for (int i = 0; i < 5; ++i)
        s_damageArgTypes.push_back(top[-i].type);
    // The first argument is the damage, an integer, so its value can be read directly.
    s_damageArgInt = top[0].u.intValue;
}

// A shot through a "trigger_damage" notifies it with waittill's order: damage, attacker,
// direction, point, means of death.
TEST_F(TriggerTest, AShotThroughADamageTriggerNotifiesDamageAttackerDirectionPointAndMeans)
{
    game_entity_t *attacker = Victim();
    game_entity_t *trigger = DamageTrigger(0, 0);
    // The map's one brush model (the crate, x and y -16..16, z 0..32) as the trigger's volume.
    Scr_SetString(&trigger->classname, scr_const.trigger_damage);
    trigger->r.contents = kDamageTriggerContents;
    trigger->r.isBrushModel = 1;
    trigger->s.index = 1;
    Vec3Set(trigger->r.mins, -16, -16, 0);
    Vec3Set(trigger->r.maxs, 16, 16, 32);
    const vec3_t origin = {0, 0, 0};
    G_SetEntityOrigin(trigger, origin);
    // Linking enters the entity into the world by its bounds and origin, so it comes after both
    // are set.
    SV_LinkEntity(trigger);
    // Notifies reach entities that scripts know.
    const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, trigger->s.number, 0, 0);
    // The reference holds the script object through the shot and is dropped right after it.
    Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id);
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = RecordDamageNotify;
    s_damageArgTypes.clear();
    // The line runs along x at height 24, inside the crate's 0..32, and crosses it from x -16 to
    // 16.
    const vec3_t start = {-100, 0, 24};
    const vec3_t end = {100, 0, 24};
    G_CheckHitTriggerDamage(start, end, attacker, 37, MOD_RIFLE_BULLET);
    // Removed before any check, so that notifies from the shutdown don't reach the recorder.
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, id);
    const std::vector<int> expected = {VAR_INTEGER, VAR_POINTER, VAR_VECTOR, VAR_VECTOR, VAR_STRING};
    EXPECT_EQ(expected, s_damageArgTypes);
    EXPECT_EQ(37, s_damageArgInt);
}

// A missing size stops the spawn with an error naming the first size not found, the class and the
// origin. In the trigger_box block both length and height are missing, and length is reported. The
// last block gives both sizes and spawns.
TEST_F(TriggerTest, MapBlocksMustGiveTheirSizes)
{
    EXPECT_EQ(SpawnBlockError("{\n\"classname\" \"trigger_radius\"\n\"origin\" \"1 2 3\"\n\"height\" \"8\"\n}\n"),
              "radius not specified for trigger_radius at (1 2 3)");
    EXPECT_EQ(SpawnBlockError("{\n\"classname\" \"trigger_box\"\n\"origin\" \"4 5 6\"\n\"width\" \"8\"\n}\n"),
              "length not specified for trigger_box at (4 5 6)");
    EXPECT_EQ(SpawnBlockError("{\n\"classname\" \"trigger_radius\"\n\"origin\" \"0 0 0\"\n\"radius\" \"32\"\n"
                              "\"height\" \"64\"\n}\n"),
              "");
}

TEST_F(TriggerTest, MapSizesBelowZeroOrNotFiniteAreRefusedLikeMissingOnes)
{
    Assert_SetHandler(nullptr);
    const struct {
        const char *block;
        const char *error;
    } cases[] = {
        {"\"classname\" \"trigger_radius\" \"radius\" \"-5\" \"height\" \"8\"",
         "\x15radius \"-5\" of trigger_radius is below 0"},
        {"\"classname\" \"trigger_radius\" \"radius\" \"5\" \"height\" \"nan\"",
         "\x15height \"nan\" of trigger_radius is not finite"},
        {"\"classname\" \"trigger_disk\" \"radius\" \"-500\"", "\x15radius \"-500\" of trigger_disk is below 0"},
        {"\"classname\" \"trigger_box\" \"width\" \"8\" \"length\" \"-1e39\" \"height\" \"8\"",
         "\x15length \"-1e39\" of trigger_box is not finite"},
        {"\"classname\" \"trigger_box\" \"width\" \"8\" \"length\" \"8\" \"height\" \"-0.5\"",
         "\x15height \"-0.5\" of trigger_box is below 0"},
        {"\"classname\" \"trigger_damage\" \"wait\" \"inf\"", "\x15wait \"inf\" of trigger_damage is not finite"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.error, SpawnBlockError((std::string("{ ") + c.block + " }").c_str())) << c.block;
    // Zero is the lowest size accepted, and is told apart from a size that is not given.
    EXPECT_EQ("", SpawnBlockError("{ \"classname\" \"trigger_radius\" \"radius\" \"0\" \"height\" \"0\" }"))
        << "a size of 0 is a size";
}

} // namespace
