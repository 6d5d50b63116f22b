// Using things on the item test map: which candidate the use list puts first, the cursor hint of
// a weapon item, the spawn delay and hold time of the use button, and the hint strings of use
// triggers.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_entity.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/sentient.h"
#include "game/actor.h"
#include "game/g_client_endframe.h"
#include "game/g_builtin_test_support.h"
#include "game/g_client_think.h"
#include "game/g_local.h"
#include "game/g_spawnvars.h"
#include "universal/com_vector.h"
#include "game/g_test_support.h"
#include "game/g_tagging.h"
#include "game/g_use.h"
#include "game/g_utils.h"
#include "game/g_weapon_register.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "support/engine_env.h"
#include "support/game_test_weapons.h"
#include "support/item_test_map.h"
#include "support/live_grenade.h"

namespace {

// The use bit of the 64-bit button word. Bit 26 lies in the low 32 bits, so a test that builds a
// whole command can cast the mask into cmd.buttons[0] without losing it.
constexpr uint64_t kUse = 1ull << 26;

// Fixture with one connected player in slot 0, standing at the origin and looking along +x. A
// typical test places triggers, lets G_UpdateCursorHint write the chosen entity into the player
// state, then drives the use button with Command, which acts on that stored hint. A test that
// moves or frees an entity must therefore update the hint before it presses again.
class UseTest : public BuiltinCalls<GameTest> {
protected:
    std::vector<uint8_t> BuildMap() const override { return ItemTestMap_Build(); }
    void SetUp() override
    {
        BuiltinCalls<GameTest>::SetUp();
        // The optional delays the weapons until the base set-up has run, and ReleaseTestData
        // destroys them when the base class asks rather than in the fixture's destructor.
        m_weapons.emplace();
        m_player = &g_entities[0];
        m_player->r.inuse = 1;
        m_player->client = &g_clients[0];
        m_player->health = 100;
        game_client_t *client = m_player->client;
        client->sess.connected = CON_CONNECTED;
        client->ps.clientNum = 0;
        // With the player's origin at zero this puts the eye at (0, 0, 60), so a trigger at z 60
        // on the x axis lies exactly on the line of sight.
        client->ps.viewHeightCurrent = 60.0f;
        // Zero would name entity 0, which is the player himself, so "no hint" has to be written
        // out.
        client->ps.cursorHintEntIndex = ENTITYNUM_NONE;
        // The delay before the use button works counts from here. Tests that aren't about it
        // either move level.time on by 500 ms or more, or set spawnTime back.
        client->spawnTime = level.time;
    }
    void ReleaseTestData() override { m_weapons.reset(); }

    // A use trigger of the class, a 16-unit box around the point.
    game_entity_t *Trigger(const char *classname, float x, float y, float z)
    {
        game_entity_t *ent = G_Spawn();
        // SL_GetString hands over a reference and Scr_SetString takes one of its own for the
        // field, so the first is dropped again and the entity alone keeps the name.
        const unsigned int name = SL_GetString(classname, 0);
        Scr_SetString(&ent->classname, name);
        SL_RemoveRefToString(name);
        ent->s.eType = ET_GENERAL;
        ent->r.contents = CONTENTS_USE;
        // For a use trigger un3 carries the kind of hint and un1 the index of its hint string.
        ent->s.un3 = HINT_ACTIVATE;
        ent->s.un1 = HINTSTRING_NONE;
        const vec3_t origin = {x, y, z};
        G_SetEntityOrigin(ent, origin);
        for (int i = 0; i < 3; ++i) {
            ent->r.mins[i] = -8.0f;
            ent->r.maxs[i] = 8.0f;
        }
        // Linking comes last because it enters the entity in the world with the box, contents and
        // origin it has now. A test that changes one of these afterwards links again.
        SV_LinkEntity(ent);
        return ent;
    }

    // Runs the use step of one command with these buttons at the level time.
    void Command(uint64_t buttons)
    {
        game_client_t *client = m_player->client;
        // The latched bits are those down now but not in the command before. Two calls with kUse
        // give a press and then a hold (latched is kUse, then 0), so a second press needs a
        // Command(0) in between.
        client->oldbuttons = client->buttons;
        client->buttons = buttons;
        client->latched_button_bits = buttons & ~client->oldbuttons;
        // This runs the use button alone: no move, no new cursor hint and no advance of
        // level.time, which the tests do themselves.
        G_ProcessUseButton(m_player);
    }

    std::optional<GameTestWeapons> m_weapons;
    game_entity_t *m_player = nullptr;
    // Output buffer for G_BuildUseList. The entries are good up to the count the latest call
    // returned.
    useList_t m_list[MAX_USE_LIST];
};

// In the command run the use button is handled after the move: the reload a press with nothing
// to use asks for stays in the player state the client receives, and the next move takes it, on
// the server as in the client's prediction from that state.
TEST_F(UseTest, AUsePressWithNothingToUseAsksTheNextMoveForAReload)
{
    // The command run asks the server about its clients (whether one is a bot).
    SV_AllocClientArrays(MAX_CLIENTS);
    player_state_t *ps = &m_player->client->ps;
    const Weapon rifle = BG_MakeWeapon(m_weapons->rifle);
    // The rifle goes both into the held weapons and into the hand, so that the player really owns
    // the weapon the reload is meant for.
    ps->heldWeapons[0].weapon = rifle;
    ps->weapon = rifle;
    BG_SetAmmoInClip(ps, rifle, 10);
    ps->commandTime = level.time;
    // 600 ms carries the press past the 500 ms spawn delay, and leaves the move a stretch of time
    // between commandTime and the command's serverTime.
    level.time += 600;
    user_cmd_t cmd = {};
    cmd.serverTime = level.time;
    cmd.buttons[0] = static_cast<uint32_t>(kUse);
    G_RunClientCommand(m_player, &cmd);
    // Had the button been handled before the move, this same command's move would have taken the
    // request and the flag would be gone here.
    EXPECT_EQ(static_cast<uint64_t>(PWF_RELOAD_REQUEST), ps->weapFlags & PWF_RELOAD_REQUEST);
    level.time += 50;
    cmd.serverTime = level.time;
    // The button is up in the second command, so no fresh press can ask for another reload and
    // hide whether the move took the first.
    cmd.buttons[0] = 0;
    G_RunClientCommand(m_player, &cmd);
    EXPECT_EQ(0u, ps->weapFlags & PWF_RELOAD_REQUEST) << "the next move took it";
    SV_FreeClientArrays();
    // svs is global, so it is zeroed to keep this test's client arrays from showing in the next
    // one.
    std::memset(&svs, 0, sizeof(svs));
}

TEST_F(UseTest, ATouchTriggerBeatsEverythingAndTheViewDirectionBreaksATie)
{
    // The eye is at (0, 0, 60) looking along +x; both triggers lie 60 units from it.
    game_entity_t *ahead = Trigger("trigger_use", 60, 0, 60);
    // Distance can't separate the two: (60, 0, 60) and (0, 60, 60) are both 60 units from the eye.
    // What differs is the angle to the view, 0 degrees against 90.
    game_entity_t *aside = Trigger("trigger_use", 0, 60, 60);
    ASSERT_EQ(2, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE));
    EXPECT_EQ(ahead, m_list[0].ent);
    EXPECT_EQ(aside, m_list[1].ent);
    // This one is close to the player's body but off the view line, so it can't win by where he
    // looks.
    game_entity_t *touch = Trigger("trigger_use_touch", 0, -10, 20);
    Trigger("trigger_use_touch", 0, 200, 20);
    ASSERT_EQ(3, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE)) << "a touch trigger out of reach is dropped";
    EXPECT_EQ(touch, m_list[0].ent);
    // The touch trigger takes the first place with a negative score, ahead of the trigger the
    // player looks straight at.
    EXPECT_EQ(-256.0f, m_list[0].score);
}

TEST_F(UseTest, UseWaitsForTheSpawnDelayAndAHoldOfAQuarterSecond)
{
    game_entity_t *trigger = Trigger("trigger_use", 60, 0, 60);
    // The press takes its entity from the hint in the player state, so the hint has to be there
    // before the first Command.
    G_UpdateCursorHint(m_player);
    ASSERT_EQ(HINT_ACTIVATE, m_player->client->ps.cursorHint);
    ASSERT_EQ(trigger->s.number, m_player->client->ps.cursorHintEntIndex);
    Command(kUse);
    // The press itself uses nothing yet. It records the entity, and the use comes in a later
    // command that still holds the button.
    EXPECT_EQ(trigger, m_player->client->useHoldEntity.ent());
    // The hold has now lasted 450 ms, more than the 250 it needs, so the spawn delay is the one
    // thing still in the way.
    level.time += 450;
    Command(kUse);
    EXPECT_TRUE(m_player->client->useHoldEntity.isDefined()) << "still within the 500 ms after spawning";
    // 550 ms after spawning both conditions are met. The same hold goes through without a new
    // press, and the held entity is cleared as the sign of it.
    level.time += 100;
    Command(kUse);
    EXPECT_FALSE(m_player->client->useHoldEntity.isDefined()) << "used once the delay and the hold passed";

    // A new press must be held 250 ms.
    Command(0);
    G_UpdateCursorHint(m_player);
    Command(kUse);
    // The spawn delay is long over, so this part measures the hold alone: 200 ms is too short, and
    // the further 50 bring it to exactly 250, which is enough.
    level.time += 200;
    Command(kUse);
    EXPECT_TRUE(m_player->client->useHoldEntity.isDefined());
    level.time += 50;
    Command(kUse);
    EXPECT_FALSE(m_player->client->useHoldEntity.isDefined());
}

TEST_F(UseTest, ASettledWeaponItemIsHintedAndTakenByAHeldUse)
{
    game_entity_t *item = G_Spawn();
    const vec3_t origin = {50, 0, 20};
    G_SetEntityOrigin(item, origin);
    Vec3Copy(origin, item->r.currentOrigin);
    // The flag is up just for the G_SpawnItem call, as if the item came from the map's entity
    // text, and goes down again so that later calls don't see spawn values.
    level.spawnVar.spawnVarsValid = true;
    G_SpawnItem(item, m_weapons->rifle);
    level.spawnVar.spawnVarsValid = false;
    EXPECT_EQ(ENT_HANDLER_ITEM_INIT, item->handler);
    // The item starts under the init handler. G_RunItem then switches it to its normal handler and
    // lowers it from z 20 to the floor, where it comes to rest near z 1.
    level.time += 100;
    G_RunItem(item);
    EXPECT_EQ(ENT_HANDLER_ITEM, item->handler) << "settled 100 ms after spawning";
    EXPECT_NEAR(1.0f, item->r.currentOrigin[2], 0.2f);

    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_WEAPON, m_player->client->ps.cursorHint);
    EXPECT_EQ(item->s.number, m_player->client->ps.cursorHintEntIndex);
    // The hint string depends on the weapon, so the expected index is looked up from the rifle
    // rather than written as a number.
    EXPECT_EQ(G_GetWeaponUseHintStringIndex(m_weapons->rifle), m_player->client->ps.cursorHintString);
    Command(kUse);
    // One step covers both waits: 700 ms since spawning against the 500 required, and 600 ms of
    // holding against 250.
    level.time += 600;
    Command(kUse);
    // Taking the item frees its entity, so the next hint update finds nothing there and falls back
    // to no hint.
    EXPECT_FALSE(item->r.inuse);
    EXPECT_TRUE(BG_PlayerHasWeapon(&m_player->client->ps, BG_MakeWeapon(m_weapons->rifle)));
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_NONE, m_player->client->ps.cursorHint);
}

TEST_F(UseTest, APrimaryItemIsNotHintedWithTwoPrimariesAndNeitherInHand)
{
    game_entity_t *item = G_Spawn();
    const vec3_t origin = {50, 0, 60};
    Vec3Copy(origin, item->r.currentOrigin);
    // Unlike the item of the test before, this one gets spawn flag 1 and no G_RunItem call, and
    // the last checks show it being hinted all the same at z 60.
    item->spawnflags = 1;
    G_SpawnItem(item, m_weapons->keeper);
    player_state_t *ps = &m_player->client->ps;
    ps->heldWeapons[0].weapon = BG_MakeWeapon(m_weapons->rifle);
    ps->heldWeapons[1].weapon = BG_MakeWeapon(m_weapons->smg);
    ps->heldWeapons[2].weapon = BG_MakeWeapon(m_weapons->frag);
    // Both primaries are carried but the grenade is in hand. Taking a third primary means giving
    // up the one held, and there is none to give.
    ps->weapon = BG_MakeWeapon(m_weapons->frag);
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_NONE, ps->cursorHint) << "no primary in hand to give up for it";
    // With the rifle in hand there is something to swap, so the same item at the same place is
    // hinted now.
    ps->weapon = BG_MakeWeapon(m_weapons->rifle);
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_WEAPON, ps->cursorHint);
    EXPECT_EQ(item->s.number, ps->cursorHintEntIndex);
}

TEST_F(UseTest, TheNinetySeventhHintStringOfAUseTriggerEndsTheMap)
{
    // Every slot of the table is filled, so a known string can still be found while a new one has
    // nowhere to go.
    for (int i = 0; i < MAX_HINTSTRINGS; ++i)
        SV_SetConfigstring(CS_HINTSTRINGS + i, ("hint" + std::to_string(i)).c_str());
    EXPECT_EQ(3, G_FindHintStringIndex("hint3"));
    // It is static so that the lambda below can use it without a capture.
    static SpawnVar spawnVar;
    // The first entity names a string already in the table, the second a new one. Each
    // G_ParseSpawnVars call takes the next block, so their order matters.
    G_SetEntityParsePoint("{\n\"classname\" \"trigger_use\"\n\"hintstring\" \"hint7\"\n}\n"
                          "{\n\"classname\" \"trigger_use\"\n\"hintstring\" \"new\"\n\"cursorhint\" \"hint_inherit\"\n}\n");
    ASSERT_TRUE(G_ParseSpawnVars(&spawnVar));
    game_entity_t *reused = G_Spawn();
    reused->s.index = 1;
    SP_trigger_use(reused, &spawnVar);
    // "hint7" is found in slot 7 and shared, so this trigger spawns although the table is full.
    // With no cursorhint key the kind of hint falls back to HINT_ACTIVATE.
    EXPECT_EQ(7, reused->s.un1);
    EXPECT_EQ(HINT_ACTIVATE, reused->s.un3);
    EXPECT_EQ(CONTENTS_USE, reused->r.contents);
    ASSERT_TRUE(G_ParseSpawnVars(&spawnVar));
    // The spawn ends in an engine error instead of returning. EngineEnv_Raises catches it and
    // reports true, and the text is left in com_errorMessage.
    EXPECT_TRUE(EngineEnv_Raises([] {
        game_entity_t *ent = G_Spawn();
        ent->s.index = 1;
        SP_trigger_use(ent, &spawnVar);
    }));
    // The message begins with the byte 0x15. The escape ends by itself there, since the T that
    // follows is not a hex digit.
    EXPECT_STREQ("\x15Too many different hintstring key values on trigger_use entities. Max allowed is 96 different strings",
                 com_errorMessage);
}

// A second connected player at x, standing in the given weapon state.
static game_entity_t *OtherPlayer(float x, int weaponstate)
{
    // The slot is fixed, so a second call changes the same player rather than adding one. Only the
    // x coordinate is written, and the entity gets no box and isn't linked, so a test that traces
    // against it must do that itself.
    game_entity_t *other = &g_entities[1];
    other->r.inuse = 1;
    other->client = &g_clients[1];
    other->client->sess.connected = CON_CONNECTED;
    other->client->ps.origin[0] = x;
    other->client->ps.weaponstate = weaponstate;
    return other;
}

TEST_F(UseTest, ATurretUserWithinOneHundredTwentyEightUnitsMarksThePlayerAndHidesTheHint)
{
    EXPECT_FALSE(G_IsNearTurretUser(m_player));
    // The player keeps state 44 to the end of this test, and the last part relies on it.
    m_player->client->ps.weaponstate = 44;
    EXPECT_FALSE(G_IsNearTurretUser(m_player)) << "the player is no turret user near itself";
    // The limit counts as near: 128 units is still inside, and 128.5 is out.
    game_entity_t *other = OtherPlayer(128.0f, 44);
    EXPECT_TRUE(G_IsNearTurretUser(m_player));
    other->client->ps.origin[0] = 128.5f;
    EXPECT_FALSE(G_IsNearTurretUser(m_player));
    other->client->ps.weaponstate = 0;
    // The second way to count as a turret user is weapon flag 12, tested with the weapon state
    // back at 0 so that the flag alone decides.
    other->client->ps.weapFlags = 1ull << 12;
    other->client->ps.origin[0] = 60.0f;
    EXPECT_TRUE(G_IsNearTurretUser(m_player)) << "placing a turret counts";
    G_UpdateUseBlockFlags(m_player);
    // G_UpdateUseBlockFlags passes the result on as bit 0x200 of the mantle flags. It clears the
    // bit as well as setting it, as the next update shows once the other player has disconnected.
    EXPECT_EQ(0x200, m_player->client->ps.mantleState.flags & 0x200);
    other->client->sess.connected = CON_DISCONNECTED;
    G_UpdateUseBlockFlags(m_player);
    EXPECT_EQ(0, m_player->client->ps.mantleState.flags & 0x200);

    // In weapon state 44 without a turret user near, the hint is cleared to no entity.
    game_entity_t *trigger = Trigger("trigger_use", 60, 0, 60);
    // A hint is put in by hand first. The fixture starts with none, so without this the check
    // could not tell clearing from leaving alone.
    m_player->client->ps.cursorHintEntIndex = trigger->s.number;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_NONE, m_player->client->ps.cursorHint);
    EXPECT_EQ(ENTITYNUM_NONE, m_player->client->ps.cursorHintEntIndex);
}

// A mount spot ahead (the use-alternative byte) takes the use button from the hinted entity: no
// hint, and a quarter-second hold deploys the weapon there unless a turret user stands near.
TEST_F(UseTest, AMountSpotHidesTheHintAndAHeldUseDeploysTheWeaponThere)
{
    Trigger("trigger_use", 60, 0, 60);
    player_state_t *ps = &m_player->client->ps;
    const Weapon rifle = BG_MakeWeapon(m_weapons->rifle);
    ps->heldWeapons[0].weapon = rifle;
    ps->weapon = rifle;
    BG_SetAmmoInClip(ps, rifle, 10);
    // The trigger ahead would be hinted without this byte, as the last check of the test shows
    // once a turret user stops the mount.
    ps->mountAvailable = 1;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_NONE, ps->cursorHint);
    EXPECT_EQ(ENTITYNUM_NONE, ps->cursorHintEntIndex);

    // The spawn delay is used up before the press, so the 250 ms below measure the hold and
    // nothing else.
    level.time += 500;
    // The sequence number before the event is also the slot the next event will take, modulo the
    // ring of four. At 5, for example, the event lands in slot 5 & 3 = 1 and the sequence becomes
    // 6.
    const int sequence = ps->predictableEventSequence;
    Command(kUse);
    EXPECT_FALSE(m_player->client->useHoldEntity.isDefined()) << "the alternative use holds no entity";
    EXPECT_EQ(0u, ps->weapFlags & PWF_DEPLOY_REQUEST) << "not before a quarter second";
    level.time += 250;
    Command(kUse);
    EXPECT_EQ(static_cast<uint64_t>(PWF_DEPLOY_REQUEST), ps->weapFlags & PWF_DEPLOY_REQUEST);
    // Exactly one event was queued, so the press gave none and the finished hold gave one.
    ASSERT_EQ(sequence + 1, ps->predictableEventSequence);
    EXPECT_EQ(EV_WEAPON_DEPLOYING, ps->predictableEvents[sequence & 3]);

    // Letting go of use with the alternative at hand asks for a reload, as for a held entity.
    Command(0);
    EXPECT_EQ(static_cast<uint64_t>(PWF_RELOAD_REQUEST | PWF_RELOAD_REQUEST_LEFT),
              ps->weapFlags & (PWF_RELOAD_REQUEST | PWF_RELOAD_REQUEST_LEFT));

    // Another player placing a turret nearby keeps the weapon from deploying.
    ps->weapFlags = 0;
    // At 60 units and in state 44 this player is well inside the 128 units of a turret user.
    OtherPlayer(60.0f, 44);
    Command(kUse);
    level.time += 250;
    Command(kUse);
    EXPECT_EQ(0u, ps->weapFlags & PWF_DEPLOY_REQUEST);
    // The sequence has not moved since the first deployment, so neither the release nor the second
    // hold queued an event.
    EXPECT_EQ(sequence + 1, ps->predictableEventSequence);
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_ACTIVATE, ps->cursorHint) << "near a turret user the trigger is hinted again";
}

// A press on a turret leaves it, unless the turret is worked from afar; a press in a vehicle (or
// while entering one) blocks the use button.
TEST_F(UseTest, UseLeavesATurretUnlessRemoteControlledAndIsBlockedInAVehicle)
{
    player_state_t *ps = &m_player->client->ps;
    ps->eFlags = 0x300;
    // The remote case runs first and must leave active at 1. The second pass then shows the same
    // press turning it into 2, so it is the eFlags2 bit that makes the difference.
    for (bool remote : {true, false}) {
        m_player->active = 1;
        ps->eFlags2 = remote ? 1 << 28 : 0;
        // Releasing first makes the next call a new press. Without it the second pass would see
        // the button as still held from the first.
        Command(0);
        Command(kUse);
        EXPECT_EQ(remote ? 1 : 2, m_player->active) << remote;
    }
    m_player->active = 0;
    // Bit 0x10000 is not the vehicle bit of the hint test below, which sets 1 << 14.
    ps->eFlags = 0x10000;
    ps->eFlags2 = 0;
    // The flag is cleared so that the 1 expected below must come from this press.
    m_player->client->buttonHoldFlag = 0;
    Command(0);
    Command(kUse);
    EXPECT_EQ(1, m_player->client->buttonHoldFlag);
}

TEST_F(UseTest, MovementAndWeaponStatesHideTheHint)
{
    Trigger("trigger_use", 60, 0, 60);
    struct Case {
        const char *what;
        void (*set)(player_state_t *);
    };
    // Each entry changes a single field of the player state, so a failure points to one condition.
    // The lambdas capture nothing, which lets them turn into the plain function pointers of the
    // struct.
    const Case cases[] = {
        {"mantling", [](player_state_t *ps) { ps->pm_flags = 1 << 2; }},
        {"movement flag 0x8000", [](player_state_t *ps) { ps->pm_flags = 0x8000; }},
        {"eFlags2 bit 28", [](player_state_t *ps) { ps->eFlags2 = 1 << 28; }},
        {"weapon flag 21", [](player_state_t *ps) { ps->weapFlags = 1ull << 21; }},
        {"weapon state 22", [](player_state_t *ps) { ps->weaponstate = 22; }},
        {"weapon state 27", [](player_state_t *ps) { ps->weaponstate = 27; }},
        {"movement type 7", [](player_state_t *ps) { ps->pm_type = 7; }},
        {"weapon flag 24", [](player_state_t *ps) { ps->weapFlags = 1ull << 24; }},
        {"selecting a location", [](player_state_t *ps) { ps->locationSelectionInfo = 3; }},
        {"in a vehicle", [](player_state_t *ps) { ps->eFlags = 1 << 14; }},
    };
    player_state_t *ps = &m_player->client->ps;
    // The hint must be there with nothing set, or every case below would pass for the wrong
    // reason.
    G_UpdateCursorHint(m_player);
    ASSERT_EQ(HINT_ACTIVATE, ps->cursorHint);
    for (const Case &c : cases) {
        // The whole player state is put back after each case, hint fields included, so one case
        // can't hide the hint for the next.
        const player_state_t saved = *ps;
        c.set(ps);
        G_UpdateCursorHint(m_player);
        EXPECT_EQ(HINT_NONE, ps->cursorHint) << c.what;
        *ps = saved;
    }
    // 28 comes right after the blocking state 27, so this pins the upper end of that group.
    ps->weaponstate = 28;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_ACTIVATE, ps->cursorHint) << "weapon state 28 keeps the hint";
}

TEST_F(UseTest, AUseBlockingEntityMarksATacticalInsertionInItsOffHandStates)
{
    // The weapon is registered with a single field set, the one that makes it a tactical
    // insertion.
    const int insertion = m_weapons->Register("test_insertion_mp", {{"isTacticalInsertion", "1"}});
    player_state_t *ps = &m_player->client->ps;
    ps->offHandWeapon = BG_MakeWeapon(insertion);
    ps->weaponstate = 25;
    for (int i = 0; i < 3; ++i) {
        m_player->r.mins[i] = -15.0f;
        m_player->r.maxs[i] = i == 2 ? 70.0f : 15.0f;
    }
    // The player gets a body of 30 by 30 by 70 units and is linked, so that triggers can be tested
    // against the space he fills.
    m_player->r.contents = 0x2000000;
    SV_LinkEntity(m_player);
    // The trigger spans x 2 to 18 and z 12 to 28, which overlaps the player's x -15 to 15 and z 0
    // to 70. He is inside it from the start, and the flag is what changes.
    game_entity_t *blocker = Trigger("trigger_multiple", 10, 0, 20);
    G_UpdateUseBlockFlags(m_player);
    EXPECT_EQ(0u, ps->weapFlags & (1ull << 25)) << "an unflagged trigger blocks nothing";
    blocker->flags |= FL_USE_BLOCKING;
    EXPECT_TRUE(G_IsInUseBlockingTrigger(m_player));
    // The player still stands in the flagged trigger. The mark stays off because of the weapon
    // state alone, and returns when state 25 does.
    ps->weaponstate = 30;
    G_UpdateUseBlockFlags(m_player);
    EXPECT_EQ(0u, ps->weapFlags & (1ull << 25)) << "outside the off-hand states";
    ps->weaponstate = 25;
    G_UpdateUseBlockFlags(m_player);
    EXPECT_NE(0u, ps->weapFlags & (1ull << 25));
}

TEST_F(UseTest, TheCrosshairTargetIsAFriendlyWithinNameRangeOrAnEnemyWithinTheWeaponsRange)
{
    const int gun = m_weapons->Register("test_crosshair_mp", {{"enemyCrosshairRange", "200"}});
    player_state_t *ps = &m_player->client->ps;
    ps->weapon = BG_MakeWeapon(gun);
    m_player->client->sess.cs.team = 1;
    // Bit 30 is a marker: while the logic is off it must survive untouched. In the loop it is set
    // again before each update, and the expected flags lack it because a running update clears it.
    ps->weapFlags = 1ull << 30;
    G_UpdateCrosshairTarget(m_player);
    EXPECT_EQ(1ull << 30, ps->weapFlags) << "switched off by default";
    // The dvar outlives the test, so its value is kept here and put back at the end.
    const bool before = Dvar_GetBool(disableLookAtEntityLogic);
    Dvar_SetBool(disableLookAtEntityLogic, false);
    game_entity_t *other = OtherPlayer(0.0f, 0);
    other->s.eType = ET_PLAYER;
    // This entity is set up by hand and not through G_Spawn, so it needs its number written before
    // it can be found as a target.
    other->s.number = 1;
    other->r.contents = 0x2000000;
    for (int i = 0; i < 3; ++i) {
        // The body reaches from z 0 to 70, so the view line at height 60 meets it.
        other->r.mins[i] = -15.0f;
        other->r.maxs[i] = i == 2 ? 70.0f : 15.0f;
    }
    struct Case {
        float x;
        int team;
        bool target;
        uint64_t flags;
    };
    // The gun's range of 200 separates the two enemy cases, 150 and 300. A friendly at 300 is
    // still a target, so that range does not limit friendlies.
    const Case cases[] = {
        {150.0f, 1, true, 1ull << 3},  // a friendly within the fire-blocking range
        {300.0f, 1, true, 0},          // a friendly whose name shows
        {150.0f, 2, true, 1ull << 4},  // an enemy within the weapon's range
        {300.0f, 2, false, 0},         // an enemy too far
    };
    for (const Case &c : cases) {
        other->client->sess.cs.team = c.team;
        const vec3_t origin = {c.x, 0.0f, 0.0f};
        // The entity is moved and then linked again, since the search works on the linked
        // position. The player state's own origin stays at 0 throughout.
        G_SetEntityOrigin(other, origin);
        SV_LinkEntity(other);
        ps->weapFlags = 1ull << 30;
        G_UpdateCrosshairTarget(m_player);
        EXPECT_EQ(c.target, m_player->client->lookAtEntity.isDefined()) << c.x << " team " << c.team;
        // The scripts ask for the same entity.
        EXPECT_EQ(c.target ? "1" : "0", Method(0, "islookingat", {E(1)}).value) << c.x << " team " << c.team;
        EXPECT_EQ(c.flags, ps->weapFlags) << c.x << " team " << c.team;
    }
    // The body leaves the world before the test ends.
    SV_UnlinkEntity(other);
    Dvar_SetBool(disableLookAtEntityLogic, before);
}

TEST_F(UseTest, TheTeamPerkClaimAndMaskBytesOfAUseTriggerHideItsHint)
{
    game_entity_t *trigger = Trigger("trigger_use", 60, 0, 60);
    m_player->client->sess.cs.team = 1;
    struct Case {
        const char *what;
        void (*set)(game_entity_t *);
        bool hinted;
    };
    // Perk and claimant are stored plus one, so that 0 can mean none: perk 5 is written as 6 and
    // client 3 as 4, while the player, client 0, is 1. The client mask holds a bit for each client
    // instead, so 1 hides the trigger from client 0. The exclude byte turns the team test round.
    const Case cases[] = {
        {"nothing set", [](game_entity_t *) {}, true},
        {"for the player's team", [](game_entity_t *t) { t->triggerTeam = 1; }, true},
        {"for another team", [](game_entity_t *t) { t->triggerTeam = 2; }, false},
        {"excluding the player's team", [](game_entity_t *t) { t->triggerTeam = 1; t->trigger.excludeTeam = 1; }, false},
        {"excluding another team", [](game_entity_t *t) { t->triggerTeam = 2; t->trigger.excludeTeam = 1; }, true},
        {"needing a perk", [](game_entity_t *t) { t->trigger.requiredPerk = 5 + 1; }, false},
        {"claimed by another client", [](game_entity_t *t) { t->trigger.claimant = 3 + 1; }, false},
        {"claimed by the player", [](game_entity_t *t) { t->trigger.claimant = 0 + 1; }, true},
        {"hidden from the player", [](game_entity_t *t) { t->r.clientMask = 1; }, false},
        {"looked past with the look-at byte", [](game_entity_t *t) { t->trigger.requireLookAt = 1; t->r.currentOrigin[1] = 60; }, false},
    };
    for (const Case &c : cases) {
        // The entity is copied whole and restored after the case. It is linked after the change
        // and again after the restore, because the last case moves its origin.
        const game_entity_t saved = *trigger;
        c.set(trigger);
        SV_LinkEntity(trigger);
        G_UpdateCursorHint(m_player);
        EXPECT_EQ(c.hinted ? HINT_ACTIVATE : HINT_NONE, m_player->client->ps.cursorHint) << c.what;
        *trigger = saved;
        SV_LinkEntity(trigger);
    }
    // Bit 5 of the first perk word is the perk that the trigger names as 6.
    m_player->client->ps.perks[0] = 1u << 5;
    trigger->trigger.requiredPerk = 5 + 1;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_ACTIVATE, m_player->client->ps.cursorHint) << "the perk is held";
}

TEST_F(UseTest, AWeaponTriggerShowsItsWeaponAndAMoverItsPerkHintAndTeam)
{
    game_client_t *client = m_player->client;
    client->sess.cs.team = 1;
    game_entity_t *trigger = Trigger("trigger_use", 60, 0, 60);
    trigger->s.weapon = BG_MakeWeapon(m_weapons->rifle);
    trigger->r.svFlags = 1;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_WEAPON, client->ps.cursorHint);
    // The player state carries the weapon as its packed data word, not as an index.
    EXPECT_EQ(static_cast<int>(trigger->s.weapon.weaponData), client->ps.cursorHintWeapon);
    // The mover takes the same spot, so the trigger has to go first or the two would compete for
    // the hint.
    G_FreeEntity(trigger);

    game_entity_t *mover = Trigger("script_model", 60, 0, 60);
    mover->s.eType = ET_SCRIPTMOVER;
    mover->s.un1 = 4;
    // The perk is stored here as it is, without the plus one of a trigger's requiredPerk: 5
    // matches bit 5 below.
    mover->s.un2.moverState.fov = 5;    // the perk
    mover->s.un2.moverState.treeId = 9; // its hint string
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_ACTIVATE, client->ps.cursorHint);
    EXPECT_EQ(4, client->ps.cursorHintString);
    // The weapon left by the trigger's hint is cleared and does not linger beside the mover's
    // hint.
    EXPECT_EQ(0, client->ps.cursorHintWeapon);
    client->ps.perks[0] = 1u << 5;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(9, client->ps.cursorHintString) << "the hint for the perk's holders";
    // The perk is still held, so it is the team, 2 against the player's 1, that takes the hint
    // away.
    mover->triggerTeam = 2;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(HINT_NONE, client->ps.cursorHint) << "a mover for another team";
    client->ps.perks[0] = 0;
}

TEST_F(UseTest, ALowPriorityEntityLinkedToThePlayerIsNotOffered)
{
    game_entity_t *trigger = Trigger("trigger_use", 60, 0, 60);
    trigger->flags |= FL_LOW_PRIORITY_HINT;
    trigger->flags |= FL_SUPPORTS_LINKTO;
    // The low priority flag alone does not drop the trigger. It is still listed until the link to
    // the player is made.
    ASSERT_EQ(1, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE));
    ASSERT_TRUE(G_EntLinkToParent(trigger, m_player, 0));
    EXPECT_EQ(0, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE));
    // The link is undone so that the trigger is not left attached to the player.
    G_DetachEntity(trigger);
}

TEST_F(UseTest, TheSelectorOfARadiusTriggerHonoursItsOverrideAndKeepsEveryoneOutAt255)
{
    game_entity_t *trigger = Trigger("trigger_radius", 0, 0, 0);
    // 255 matches no team a player can be on here, so it keeps team 1 out until the ignore byte
    // switches the whole test off.
    trigger->triggerTeam = 255;
    EXPECT_TRUE(G_TriggerSelectorBlocks(trigger, 1));
    trigger->trigger.ignoreTeam = 1;
    EXPECT_FALSE(G_TriggerSelectorBlocks(trigger, 1));
    trigger->trigger.ignoreTeam = 0;
    trigger->triggerTeam = 2;
    EXPECT_TRUE(G_TriggerSelectorBlocks(trigger, 1));
    EXPECT_FALSE(G_TriggerSelectorBlocks(trigger, 2));
}

TEST_F(UseTest, InTheZombiesModeARadiusTriggerIsATouchTriggerOnceItHasAHint)
{
    game_entity_t *radius = Trigger("trigger_radius", 0, -10, 20);
    // The mode is global. The destructor resets it even when an ASSERT below returns early, which
    // a plain call at the end would not.
    struct ZombiesMode {
        ZombiesMode() { Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true); }
        ~ZombiesMode() { Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false); }
    } zombies;
    radius->s.un3 = 0;
    EXPECT_EQ(0, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE)) << "no hint: dropped";
    radius->s.un3 = HINT_ACTIVATE;
    ASSERT_EQ(1, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE));
    // The trigger_use_touch at this same spot in the earlier test scored -256, so the two kinds do
    // not rank alike.
    EXPECT_EQ(-144.0f, m_list[0].score);
    // The trigger lies beside and below the eye, off the view line, so asking for a look at it is
    // enough to drop it.
    radius->trigger.requireLookAt = 1;
    EXPECT_EQ(0, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE)) << "looked past";
}

// A downed zombies player uses a held trigger only while its weapon is raising (states 1 and 2);
// anyone else never in states 1 to 5.
TEST_F(UseTest, ADownedZombiesPlayerUsesOnlyWhileItsWeaponIsRaising)
{
    struct Row {
        bool zombies;
        int weaponstate;
        bool used;
    };
    // The zombies rows step over both ends of the allowed range: 0 and 3 fail, 1 and 2 pass. The
    // other two rows give the opposite results for states 0 and 1 with the mode off.
    const Row rows[] = {
        {true, 0, false}, {true, 1, true}, {true, 2, true}, {true, 3, false},
        {false, 0, true}, {false, 1, false},
    };
    game_client_t *client = m_player->client;
    client->lastStandFlag = 1;
    // A spawn time one second back puts the delay out of the way, so the weapon state decides each
    // row.
    client->spawnTime = level.time - 1000;
    for (const Row &row : rows) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, row.zombies);
        game_entity_t *trigger = Trigger("trigger_use", 60, 0, 60);
        // Hint and press happen in state 0 in every row. The row's state comes in after the press,
        // so it is tested against the finished hold and can't stop the hint or the press.
        client->ps.weaponstate = 0;
        G_UpdateCursorHint(m_player);
        ASSERT_EQ(trigger->s.number, client->ps.cursorHintEntIndex);
        Command(0);
        Command(kUse);
        client->ps.weaponstate = row.weaponstate;
        level.time += 300;
        Command(kUse);
        EXPECT_EQ(row.used, !client->useHoldEntity.isDefined())
            << "zombies " << row.zombies << " state " << row.weaponstate;
        // In a row where nothing was used the entity is still held, and the next row must not
        // start with it.
        client->useHoldEntity.setEnt(nullptr);
        G_FreeEntity(trigger);
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    client->lastStandFlag = 0;
}

// The double tap reaches the held entity in more states than a use: only a mount in progress, a
// turret or a mantle keeps it back (a weapon still raising does not).
int s_doubleTaps = 0;
// Notify callback that counts one event name and ignores the rest. The callback is a plain
// function pointer, so the count lives outside the fixture.
void CountDoubleTaps(unsigned int, unsigned int stringValue)
{
    s_doubleTaps += !std::strcmp(SL_ConvertToString(stringValue), "trigger_use_doubletap");
}

TEST_F(UseTest, ADoubleTapReachesTheHeldEntityUnlessAMountTurretOrMantleHoldsItBack)
{
    struct Row {
        int weaponstate;
        int pmFlags;
        bool notified;
    };
    // States 1 and 5 are the ones in which a normal use is held back, and both must let the double
    // tap through. State 44 and movement flag 1 << 2 must stop it.
    const Row rows[] = {{1, 0, true}, {5, 0, true}, {44, 0, false}, {0, 1 << 2, false}};
    game_client_t *client = m_player->client;
    client->spawnTime = level.time - 1000;
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = CountDoubleTaps;
    for (const Row &row : rows) {
        game_entity_t *trigger = Trigger("trigger_use", 60, 0, 60);
        const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, trigger->s.number, 0, 0);
        // The reference keeps the trigger's script object alive during the row, so a notify has an
        // object to go to. It is given back before the entity is freed.
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id);
        client->ps.weaponstate = 0;
        client->ps.pm_flags = 0;
        G_UpdateCursorHint(m_player);
        ASSERT_EQ(trigger->s.number, client->ps.cursorHintEntIndex);
        Command(0);
        Command(kUse);
        ASSERT_TRUE(client->useHoldEntity.isDefined());
        client->ps.weaponstate = row.weaponstate;
        client->ps.pm_flags = row.pmFlags;
        s_doubleTaps = 0;
        // Use stays down while bit 45 is added, so only the double tap is newly pressed.
        // level.time has not moved since the press, so the hold can't complete and cause a notify
        // of its own.
        Command(kUse | (1ull << 45));
        EXPECT_EQ(row.notified ? 1 : 0, s_doubleTaps) << "state " << row.weaponstate << " flags " << row.pmFlags;
        client->useHoldEntity.setEnt(nullptr);
        Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, id);
        G_FreeEntity(trigger);
    }
    // The callback belongs to the global script VM state and would go on being called in later
    // tests.
    gScrVmPub[SCRIPTINSTANCE_SERVER].notifyCallback = nullptr;
    client->ps.weaponstate = 0;
    client->ps.pm_flags = 0;
}

TEST_F(UseTest, AUseTriggersTeamSelectorKeepsActorsOfOtherTeamsFromTouchingIt)
{
    static actor_t actor;
    static sentient_t sentient;
    sentient.eTeam = 2;
    // An entity with an actor and a sentient, standing at x 200 and so clear of the player. The
    // trigger's box lies inside its body, which leaves the team selector to decide.
    game_entity_t *ent = G_Spawn();
    ent->actor = &actor;
    ent->sentient = &sentient;
    const vec3_t origin = {200.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(ent, origin);
    const vec3_t mins = {-15.0f, -15.0f, 0.0f}, maxs = {15.0f, 15.0f, 70.0f};
    Vec3Copy(mins, ent->r.mins);
    Vec3Copy(maxs, ent->r.maxs);
    SV_LinkEntity(ent);
    game_entity_t *trigger = Trigger("trigger_radius", 200, 0, 20);
    trigger->r.contents |= 0x40000;
    // The handler makes this a trigger that reacts to touches. A touch that is let through shows
    // up as one entry in the level's pending trigger list.
    trigger->handler = ENT_HANDLER_TRIGGER_MULTIPLE;
    SV_LinkEntity(trigger);
    for (const int team : {1, 2}) {
        trigger->triggerTeam = static_cast<uint8_t>(team);
        // The list is emptied before each check, so its size counts the touches of this call
        // alone.
        level.pendingTriggerListSize = 0;
        G_CheckEntityTouches(ent);
        EXPECT_EQ(team == 2 ? 1 : 0, level.pendingTriggerListSize) << "trigger team " << team;
    }
    // The trigger's team is still 2 from the last pass of the loop, which is the actor's team.
    // Excluding it turns the one match into a miss.
    trigger->trigger.excludeTeam = 1;
    level.pendingTriggerListSize = 0;
    G_CheckEntityTouches(ent);
    EXPECT_EQ(0, level.pendingTriggerListSize) << "the actor's own team excluded";
    level.pendingTriggerListSize = 0;
    // The actor and sentient are static objects of this test, so the entity lets go of them before
    // it is freed.
    ent->actor = nullptr;
    ent->sentient = nullptr;
    G_FreeEntity(ent);
}

} // namespace

// Live grenades the player may throw back: a lethal frag of the slot and a second one whose
// definition names another weapon to come back as.
// A player riding a mover that keeps a history looks at the moment of his command: a use trigger
// that rides the same mover is seen where it was then, not behind the block the mover has since
// carried it into; the movers are put back afterwards.
TEST_F(UseTest, ATriggerRidingThePlayersMoverIsSeenWhereItWasAtHisCommandTime)
{
    game_entity_t *mover = G_Spawn();
    mover->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t now = {100.0f, 0.0f, 0.0f};
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    // The history is written oldest first: x 0 at 50 ms ago and x 100 now. Going back 50 ms
    // therefore moves the mover, and what rides it, by -100.
    BG_MoverHistoryRecord(mover, start, zero, level.time - 50);
    BG_MoverHistoryRecord(mover, now, zero, level.time);
    G_SetEntityOrigin(mover, now);
    SV_LinkEntity(mover);
    // Now inside the block at x 100..200, z 64..96; 50 ms ago 100 units nearer, in the open.
    game_entity_t *trigger = Trigger("trigger_use", 105, 0, 70);
    // Standing on the mover is what ties the trigger to its history. At the command time it is
    // seen at 105 - 100 = 5 on the x axis.
    trigger->s.groundEntityNum = mover->s.number;
    player_state_t *ps = &m_player->client->ps;

    ps->commandTime = level.time;
    EXPECT_EQ(0, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE)) << "at the level time the block hides it";

    // An older command time is not enough by itself. The player must also ride the mover, which
    // the next assignment adds.
    ps->commandTime = level.time - 50;
    EXPECT_EQ(0, G_BuildUseList(m_player, m_list, ENTITYNUM_NONE)) << "a player on no mover sees the present";
    ps->moverEntityNum = mover->s.number;
    G_UpdateCursorHint(m_player);
    EXPECT_EQ(trigger->s.number, ps->cursorHintEntIndex);
    EXPECT_EQ(HINT_ACTIVATE, ps->cursorHint);
    // The search moves the entities back only while it runs. Both origins must be the present ones
    // again, or the rest of the frame would work with old positions.
    EXPECT_EQ(100.0f, mover->r.currentOrigin[0]) << "the mover is put back";
    EXPECT_EQ(105.0f, trigger->r.currentOrigin[0]);

    ps->moverEntityNum = ENTITYNUM_NONE;
    G_FreeEntity(mover);
}

// Adds to the use fixture three frag grenades, a thrower to own them and the perk that eases
// throwing back. The renamed frag names the returned one as its altWeapon, which lets a test tell
// the grenade on the ground from the weapon the player ends up with.
class ThrowbackTest : public UseTest {
protected:
    void SetUp() override
    {
        UseTest::SetUp();
        // The engine's switch, on as the engine registers it.
        EngineEnv_SetBool("throwback_enabled", true);
        m_frag = m_weapons->Register("test_tb_frag_mp", LiveGrenade_FragFields());
        m_returned = m_weapons->Register("test_tb_returned_mp", LiveGrenade_FragFields());
        m_renamed = m_weapons->Register("test_tb_renamed_mp", LiveGrenade_FragFields({{"altWeapon", "test_tb_returned_mp"}}));
        m_thrower = G_Spawn();
        // Zero would name the player as the owner, so a test could not see that nothing had been
        // thrown back.
        m_player->client->ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
        m_pinBack = BG_GetPerkIndexForName("specialty_pin_back");
    }

    void SetPinBack(bool on)
    {
        // The index splits into word and bit: perk 37, for example, is bit 5 of word 1. The whole
        // word is assigned, so other perks in the same word are lost.
        m_player->client->ps.perks[m_pinBack / 32] = on ? 1u << (m_pinBack % 32) : 0;
    }

    // A live grenade of the weapon resting at (x, 0, z), 2000 ms from going off.
    game_entity_t *Grenade(int weapon, float x, float z = 20.0f, float speed = 0.0f)
    {
        const vec3_t origin = {x, 0, z};
        return LiveGrenade_Spawn(weapon, origin, m_thrower, 2000, speed);
    }

    int m_pinBack = 0;
    int m_frag = 0;
    int m_returned = 0;
    int m_renamed = 0;
    game_entity_t *m_thrower = nullptr;
};

TEST_F(ThrowbackTest, AGrenadeMustComeInsideTheInnerRadiusAndStaysUsableOutToTheOuterOne)
{
    // The player stands at the origin with the eye 60 units up; the grenades lie on the +x axis.
    struct Case {
        float x, z, speed;
        bool held, pinBack, listed;
    };
    // The three cases at x 100 differ only in being held and in the perk: 100 is outside 90 but
    // inside both 120 and 160. The last two cases keep the x of the first, which is listed, and
    // change just speed or height.
    const Case cases[] = {
        {80, 20, 0, false, false, true},    // inside the inner 90
        {100, 20, 0, false, false, false},  // between the radii, not yet held
        {100, 20, 0, true, false, true},    // held: the outer 160 holds
        {100, 20, 0, false, true, true},    // the toss-back perk's inner 120
        {170, 20, 0, true, false, false},   // beyond the outer radius
        {80, 20, 150, false, false, false}, // faster than the indicator's 100
        {80, 60, 0, false, false, false},   // 60 above the player's feet
    };
    for (const Case &c : cases) {
        game_entity_t *grenade = Grenade(m_frag, c.x, c.z, c.speed);
        SetPinBack(c.pinBack);
        // The third argument tells the list which entity is already held, and that entity gets the
        // wider radius. ENTITYNUM_NONE means nothing is held.
        const int held = c.held ? grenade->s.number : ENTITYNUM_NONE;
        EXPECT_EQ(c.listed ? 1 : 0, G_BuildUseList(m_player, m_list, held))
            << "x " << c.x << " z " << c.z << " speed " << c.speed << " held " << c.held << " perk " << c.pinBack;
        // Each case counts list entries, so its grenade must be gone before the next is spawned.
        G_FreeEntity(grenade);
    }
}

TEST_F(ThrowbackTest, SwitchingToTheLethalOffhandTakesTheHintedGrenadeWithItsFuseAndOwner)
{
    player_state_t *ps = &m_player->client->ps;
    ps->heldWeapons[0].weapon = BG_MakeWeapon(m_frag);
    SetPinBack(true);
    game_entity_t *grenade = Grenade(m_renamed, 60);
    G_UpdateCursorHint(m_player);
    ASSERT_EQ(HINT_WEAPON, ps->cursorHint);
    ASSERT_EQ(grenade->s.number, ps->cursorHintEntIndex);
    // The hint update also copies the fuse into the player state, where the throw back reads it.
    EXPECT_EQ(2000, ps->throwBackGrenadeTimeLeft);

    // Another off-hand weapon than the slot's does nothing.
    int before = ps->predictableEventSequence;
    // ClientEvents handles the events queued since the sequence number it is given, so the number
    // is taken before the event is added.
    BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, BG_MakeWeapon(m_returned).weaponData, ps);
    ClientEvents(m_player, before);
    ASSERT_TRUE(grenade->r.inuse);

    // The number is taken afresh, so the refused event is not handled a second time.
    before = ps->predictableEventSequence;
    BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, BG_MakeWeapon(m_frag).weaponData, ps);
    ClientEvents(m_player, before);
    EXPECT_FALSE(grenade->r.inuse) << "picked up through its touch";
    EXPECT_EQ(m_thrower->s.number, ps->throwBackGrenadeOwner);
    // The grenade had 2000 ms left. The perk raises that to its minimum of 2500 rather than adding
    // to it.
    EXPECT_EQ(2500, ps->grenadeTimeLeft) << "the toss-back perk's minimum fuse";
    EXPECT_EQ(m_returned, BG_GetWeaponIndex(ps->offHandWeapon)) << "comes back as the weapon its definition names";
    // The sequence points past the newest event, so one is subtracted before masking to the ring.
    const int last = (ps->predictableEventSequence - 1) & (MAX_PS_EVENTS - 1);
    EXPECT_EQ(EV_SWITCH_OFFHAND, ps->predictableEvents[last]);
    // A second switch event follows the one the test queued, now with the weapon that was actually
    // received.
    EXPECT_EQ(BG_MakeWeapon(m_returned).weaponData, ps->predictableEventParms[last]);
}

TEST_F(ThrowbackTest, NothingIsThrownBackWhileThrowbacksAreOffOrWithoutAFuse)
{
    player_state_t *ps = &m_player->client->ps;
    game_entity_t *grenade = Grenade(m_frag, 60);
    // The hint is written by hand, so the fuse can be set to 0 while the grenade itself is still
    // live.
    ps->cursorHintEntIndex = grenade->s.number;
    ps->throwBackGrenadeTimeLeft = 0;
    G_ThrowBackGrenade(m_player);
    EXPECT_TRUE(grenade->r.inuse);
    ps->throwBackGrenadeTimeLeft = 1500;
    // The fuse is good now, so the switch alone refuses. It is turned on again before the checks,
    // which keeps a failure from leaving it off.
    EngineEnv_SetBool("throwback_enabled", false);
    G_ThrowBackGrenade(m_player);
    EngineEnv_SetBool("throwback_enabled", true);
    EXPECT_TRUE(grenade->r.inuse);
    EXPECT_EQ(ENTITYNUM_NONE, ps->throwBackGrenadeOwner);
    // Same grenade and same hint with both conditions met: it goes through, so nothing else had
    // held the earlier calls back.
    G_ThrowBackGrenade(m_player);
    EXPECT_FALSE(grenade->r.inuse);
    // The time comes from the player state's 1500 and not from the 2000 the grenade was spawned
    // with, and without the perk it is not raised.
    EXPECT_EQ(1500, ps->grenadeTimeLeft) << "no perk: the grenade's own fuse";
}
