/*
 * Lets game scripts drive a bot. A method first resolves its self to a test client and refuses
 * other players, then reads its script arguments by index. Goal, grenade, sight and threat
 * requests go on to the Bot_ functions, while the button and aim methods write the bot_t record
 * directly, largely as bits in its flags. The class methods edit one stored loadout through
 * BotClass, with the class slot as script argument 0. They build on what earlier calls left in
 * that loadout, so the order in which a script adds items changes the result.
 */
#include "game/g_scr_bot.h"

#include <cmath>
#include <cstring>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"
#include "game/g_bot.h"
#include "game/g_bot_goals.h"
#include "game/g_bot_nav.h"
#include "game/g_bot_threat.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_loadout.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "game/pathnode_script.h"
#include "server/server.h"
#include "server/sv_client_gamestate.h"
#include "universal/q_shared.h"

namespace {

const scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The priorities are an inclusive range checked by AddGoal. The attack requests are the values
// PressAttackButton accepts as its optional argument.
enum : int {
    GOAL_PRIORITY_LOWEST = 1,
    GOAL_PRIORITY_HIGHEST = 4,
    ATTACK_REQUEST_FRAG = 1,
    ATTACK_REQUEST_SECONDARY_OFFHAND = 2,
};

// The bot check of every method: the self's server client must be a test client. routine is the
// name the error reports, which is not always the method's.
server_client_t *BotClientForMethod(scr_entref_t entref, const char *routine)
{
    // The player's entity number doubles as its client slot, which is why it can index svs.clients
    // directly.
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    server_client_t *cl = &svs.clients[ent->s.number];
    if (!cl->bIsTestClient)
        Scr_Errorf(kInst, "Illegal call to %s(). Player '%s' is not a bot.", routine, cl->name);
    return cl;
}

// For methods that only touch the bot record. Those that call a Bot_ function taking the client
// use BotClientForMethod instead.
bot_t *BotForMethod(scr_entref_t entref, const char *routine)
{
    return Bot_GetClientRecord(BotClientForMethod(entref, routine));
}

// Changes one flag and leaves the others as they are. The complement is computed as an int, so the
// cast brings it back to 16 bits: for flag 0x0004 the mask is 0xFFFB.
void SetFlag(bot_t *bot, uint16_t flag, bool on)
{
    if (on)
        bot->flags |= flag;
    else
        bot->flags &= static_cast<uint16_t>(~flag);
}

// Slot numbers run from 0 to 43. Camo and reticle sit 4 and 5 above their weapon's slot (0, 4, 5
// and 10, 14, 15), and a grenade's count directly follows the grenade. The GROUP_ values are item
// groups, not slots, so they must not be compared with slot numbers.
enum : int {
    LOADOUT_SLOT_COUNT = 44,
    SLOT_PRIMARY = 0,
    SLOT_PRIMARY_CAMO = 4,
    SLOT_PRIMARY_RETICLE = 5,
    SLOT_SECONDARY = 10,
    SLOT_SECONDARY_CAMO = 14,
    SLOT_SECONDARY_RETICLE = 15,
    SLOT_PRIMARY_GRENADE = 27,
    SLOT_PRIMARY_GRENADE_COUNT = 28,
    SLOT_SPECIAL_GRENADE = 32,
    SLOT_SPECIAL_GRENADE_COUNT = 33,
    SLOT_BONUSCARD_FIRST = 37,
    SLOT_BONUSCARD_LAST = 39,
    SLOT_KILLSTREAK_FIRST = 40,
    SLOT_KILLSTREAK_LAST = 43,
    GROUP_SPECIALTY = 14,
    GROUP_BONUSCARD = 18,
    GROUP_KILLSTREAK = 19,
    SPECIALTY_SECOND_SLOT_OFFSET = 3,
};

// The class a bot's class method writes: its slot argument and the loadout behind it.
struct BotClass {
    int classIndex;
    cacRoot root;
    int Get(int slot) const { return BG_UnlockablesGetLoadoutItem(&root, classIndex, slot); }
    void Set(int slot, int value) const { BG_UnlockablesSetLoadoutItem(&root, classIndex, slot, value); }
};

// Takes script argument 0, so the class methods read their own arguments from index 1 on.
BotClass BotClassArg(const server_client_t *cl)
{
    BotClass c;
    c.classIndex = G_ClassSlotArg(0);
    G_GetPlayerClassLoadout(cl->gentity, c.classIndex, &c.root);
    return c;
}

// Scans upwards with both ends included and returns the lowest slot whose held item passes the
// test, or -1 if none does. With slots 37 and 38 holding 5 and 0, the bonus card test picks 38.
int FirstSlot(const BotClass &c, int first, int last, bool (*fits)(int item))
{
    for (int slot = first; slot <= last; ++slot) {
        if (fits(c.Get(slot)))
            return slot;
    }
    return -1;
}

// The slot an item goes to by its group; -1 when none.
int ItemSlot(const BotClass &c, int item)
{
    const int group = BG_UnlockablesGetItemGroup(item);
    const int own = BG_UnlockablesGetItemLoadoutSlot(item);
    if (group == GROUP_BONUSCARD)
        return FirstSlot(c, SLOT_BONUSCARD_FIRST, SLOT_BONUSCARD_LAST, [](int held) { return held <= 0; });
    // The first perk goes to its own slot and the next with the same own slot goes three higher,
    // so own slot 20 leads to 23. The higher slot is not tested: a third such perk replaces the
    // second.
    if (group == GROUP_SPECIALTY)
        return own >= 0 && c.Get(own) > 0 ? own + SPECIALTY_SECOND_SLOT_OFFSET : own;
    // A killstreak slot counts as free when the item it holds is not an available one, a different
    // test from the bonus cards' zero or below.
    if (group == GROUP_KILLSTREAK)
        return FirstSlot(c, SLOT_KILLSTREAK_FIRST, SLOT_KILLSTREAK_LAST,
                         [](int held) { return !BG_UnlockablesIsItemAvailable(held); });
    return own;
}

// An optional goal name: none reads as 0.
unsigned int OptionalGoalName()
{
    return Scr_GetNumParam(kInst) ? Scr_GetConstString(kInst, 0) : 0;
}

} // namespace

void PlayerCmd_AddGoal(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "AddGoal");
    // Either the point or the node carries the goal. With a node the point stays at zero, and with
    // a vector the node stays null.
    vec3_t point = {0.0f, 0.0f, 0.0f};
    path_node_t *node = nullptr;
    if (Scr_GetType(kInst, 0) == VAR_VECTOR)
        Scr_GetVector(kInst, 0, point);
    else
        node = Scr_GetPathnode(0);
    const float radius = Scr_GetFloat(kInst, 1);
    const int priority = Scr_GetInt(kInst, 2);
    // The message spells the range out as text, so it has to be changed together with the two
    // constants.
    if (priority < GOAL_PRIORITY_LOWEST || priority > GOAL_PRIORITY_HIGHEST)
        Scr_ParamErrorf(kInst, 2, "AddGoal(): priority %i is out of range 1 to 4", priority);
    const unsigned int name = Scr_GetConstString(kInst, 3);
    Scr_AddBool(kInst, Bot_AddGoal(cl, point, node, radius, priority, name));
}

void PlayerCmd_CancelGoal(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "CancelGoal");
    Bot_CancelGoal(cl, Scr_GetConstString(kInst, 0));
}

void PlayerCmd_AtGoal(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "AtGoal");
    Scr_AddBool(kInst, Bot_AtGoal(cl, OptionalGoalName()));
}

void PlayerCmd_HasGoal(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "HasGoal");
    Scr_AddBool(kInst, Bot_HasGoal(cl, Scr_GetConstString(kInst, 0)));
}

void PlayerCmd_GetGoal(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "GetGoal");
    vec3_t point;
    // Without such a goal nothing is pushed and the script gets undefined.
    if (Bot_GetGoal(cl, Scr_GetConstString(kInst, 0), point))
        Scr_AddVector(kInst, point);
}

void PlayerCmd_PressUseButton(scr_entref_t entref)
{
    bot_t *bot = BotForMethod(entref, "PressUseButton");
    // Stored as an absolute level time: at 5000 with a duration of 250 the button is held until
    // 5250. A later call replaces the end time instead of adding to it.
    bot->useUntilTime = level.time + Scr_GetMsec(kInst, 0);
}

void PlayerCmd_PressAttackButton(scr_entref_t entref)
{
    bot_t *bot = BotForMethod(entref, "PressAttackButton");
    // No argument means fire the weapon once, 1 asks for the frag and 2 for the secondary offhand.
    // Other numbers set no flag.
    if (!Scr_GetNumParam(kInst)) {
        bot->flags |= BOT_FLAG_FIRE_ONCE;
        return;
    }
    const int request = Scr_GetInt(kInst, 0);
    if (request == ATTACK_REQUEST_FRAG)
        bot->flags |= BOT_FLAG_THROW_FRAG;
    else if (request == ATTACK_REQUEST_SECONDARY_OFFHAND)
        bot->flags |= BOT_FLAG_THROW_SPECIAL;
}

void PlayerCmd_PressDTPButton(scr_entref_t entref)
{
    BotForMethod(entref, "PressDTPButton")->flags |= BOT_FLAG_JUMP;
}

void PlayerCmd_PressMelee(scr_entref_t entref)
{
    BotForMethod(entref, "Melee")->flags |= BOT_FLAG_MELEE;
}

void PlayerCmd_PressAds(scr_entref_t entref)
{
    bot_t *bot = BotForMethod(entref, "AllowAds");
    SetFlag(bot, BOT_FLAG_ADS, Scr_GetInt(kInst, 0) != 0);
}

void PlayerCmd_AllowAttack(scr_entref_t entref)
{
    bot_t *bot = BotForMethod(entref, "AllowAttack");
    SetFlag(bot, BOT_FLAG_ALLOW_ATTACK, Scr_GetInt(kInst, 0) != 0);
}

void PlayerCmd_ThrowGrenade(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "ThrowGrenade");
    // The script passes the weapon name first and the target second, while Bot_ThrowGrenade takes
    // them the other way round.
    const Weapon weapon = Scr_RegisteredWeapon(Scr_GetString(kInst, 0));
    vec3_t target;
    Scr_GetVector(kInst, 1, target);
    Scr_AddBool(kInst, Bot_ThrowGrenade(cl, target, weapon));
}

void PlayerCmd_LookAt(scr_entref_t entref)
{
    bot_t *bot = BotForMethod(entref, "LookAt");
    Scr_GetVector(kInst, 0, bot->lookAt);
    bot->flags |= BOT_FLAG_LOOK_AT;
}

void PlayerCmd_ClearLookAt(scr_entref_t entref)
{
    // Only the flag is dropped; the point last stored by LookAt stays in the record.
    SetFlag(BotForMethod(entref, "ClearLookAt"), BOT_FLAG_LOOK_AT, false);
}

void PlayerCmd_GetLookaheadDist(scr_entref_t entref)
{
    const bot_t *bot = BotForMethod(entref, "GetLookaheadDist");
    Scr_AddFloat(kInst, Path_Exists(&bot->path) ? bot->path.fLookaheadDist : 0.0f);
}

void PlayerCmd_GetLookaheadDir(scr_entref_t entref)
{
    const bot_t *bot = BotForMethod(entref, "GetLookaheadDir");
    // Without a path the direction is undefined in script, whereas GetLookaheadDist answers 0 in
    // the same case.
    if (Path_Exists(&bot->path))
        Scr_AddVector(kInst, bot->path.lookaheadDir);
}

void PlayerCmd_GetThreats(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "FindThreats");
    // The static buffer is shared by all calls and overwritten by each, so its entries are copied
    // into the script array before returning.
    static bot_threat_t threats[BOT_MAX_THREATS];
    const int count = Bot_FindThreats(cl, Scr_GetFloat(kInst, 0), threats, BOT_MAX_THREATS);
    // The array is made before the loop so that finding no threats gives the script an empty
    // array, not undefined.
    Scr_MakeArray(kInst);
    for (int i = 0; i < count; ++i) {
        GScr_AddEntity(threats[i].ent);
        Scr_AddArray(kInst);
    }
}

void PlayerCmd_PredictPosition(scr_entref_t entref)
{
    // Called only for its bot check. The entity predicted is script argument 0, not the self.
    BotClientForMethod(entref, "PredictPosition");
    const game_entity_t *ent = GScr_GetEntity(0);
    vec3_t out;
    Bot_PredictPosition(ent, out, Scr_GetInt(kInst, 1));
    Scr_AddVector(kInst, out);
}

void PlayerCmd_BotSightTracePassed(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "BotSightTracePassed");
    const game_entity_t *target = GScr_GetEntity(0);
    vec3_t point;
    // Picks the point to test: the one the script gave, else a player's view origin, else the
    // centre of any other entity.
    if (Scr_HasParam(kInst, 1))
        Scr_GetVector(kInst, 1, point);
    else if (target->client)
        G_GetPlayerViewOrigin(&target->client->ps, point, true);
    else
        G_EntityCentroid(target, point);
    Scr_AddBool(kInst, Bot_SightTracePassed(cl, target, point));
}

void PlayerCmd_BotSetFailsafeNode(scr_entref_t entref)
{
    bot_t *bot = BotForMethod(entref, "BotSetFailsafeNode");
    // Calling without an argument removes the failsafe node. The bot's path is cleared in both
    // cases.
    bot->failsafeNode = Scr_GetNumParam(kInst) ? Scr_GetPathnode(0) : nullptr;
    Bot_ClearPath(bot);
}

void PlayerCmd_BotLeaveGame(scr_entref_t entref)
{
    SV_DropClientWithReason(BotClientForMethod(entref, "BotLeaveGame"), "EXE_DISCONNECTED", true);
}

void PlayerCmd_BotSetDefaultClass(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "BotSetDefaultClass");
    const BotClass c = BotClassArg(cl);
    const char *name = Scr_GetString(kInst, 1);
    const int defaultClass = BG_UnlockablesGetClassFromName(name);
    if (defaultClass < 0)
        Scr_Errorf(kInst, "BotSetDefaultClass(): unknown class name %s", name);
    for (int slot = 0; slot < LOADOUT_SLOT_COUNT; ++slot) {
        // Slot numbers without a name are gaps in the loadout and are left unwritten.
        if (!BG_UnlockablesGetLoadoutSlotName(slot))
            continue;
        // Only -1 means the class has no default here and falls back to the slot's own default; an
        // item of 0 is stored as it is.
        const int item = BG_UnlockablesGetDefaultLoadoutItem(defaultClass, slot);
        c.Set(slot, item != -1 ? item : BG_UnlockablesGetDefaultSlotItem(slot));
    }
}

void PlayerCmd_BotClassAddItem(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "BotClassAddItem");
    const BotClass c = BotClassArg(cl);
    const char *name = Scr_GetString(kInst, 1);
    const int item = BG_UnlockablesGetItemIndexFromName(name);
    // On class 0, adding anything other than a killstreak empties the four killstreak slots first.
    // A script must therefore add killstreaks last, or the next item wipes them.
    if (c.classIndex == 0 && BG_UnlockablesGetItemGroup(item) != GROUP_KILLSTREAK) {
        for (int slot = SLOT_KILLSTREAK_FIRST; slot <= SLOT_KILLSTREAK_LAST; ++slot)
            c.Set(slot, 0);
    }
    int slot = ItemSlot(c, item);
    if (slot < 0)
        return;
    // A second primary weapon goes to the secondary slot.
    if (slot == SLOT_PRIMARY && c.Get(SLOT_PRIMARY) > 0)
        slot = SLOT_SECONDARY;
    if (slot == SLOT_PRIMARY_GRENADE)
        c.Set(SLOT_PRIMARY_GRENADE_COUNT, 1);
    // The count is worked out before the item is stored below. Done afterwards, the slot would
    // already read as filled and the first grenade would count as 2.
    if (slot == SLOT_SPECIAL_GRENADE)
        c.Set(SLOT_SPECIAL_GRENADE_COUNT, c.Get(SLOT_SPECIAL_GRENADE) > 0 ? 2 : 1);
    c.Set(slot, item);
    // Raises the primary grenade count to 2 whatever was there. A primary grenade added after this
    // card sets it back to 1.
    if (!strcmp(name, "bonuscard_danger_close"))
        c.Set(SLOT_PRIMARY_GRENADE_COUNT, 2);
}

void PlayerCmd_BotClassAddAttachment(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "BotClassAddAttachment");
    const BotClass c = BotClassArg(cl);
    const int weaponItem = BG_UnlockablesGetItemIndexFromName(Scr_GetString(kInst, 1));
    const char *attachment = Scr_GetString(kInst, 2);
    const char *slotName = Scr_GetString(kInst, 3);
    // The attachment is stored as its number on this weapon, not its global index. A negative
    // number leaves the class unchanged.
    const int value = BG_UnlockablesGetItemAttachmentNumber(weaponItem, BG_GetAttachmentIndexFromName(attachment));
    if (value >= 0)
        BG_UnlockablesSetLoadoutItemIfChanged(&c.root, c.classIndex, value, slotName);
}

void PlayerCmd_BotClassSetWeaponOption(scr_entref_t entref)
{
    server_client_t *cl = BotClientForMethod(entref, "BotClassAddItem");
    const BotClass c = BotClassArg(cl);
    // Zero means the primary weapon and any other number the secondary. Option names besides camo
    // and reticle change nothing.
    const bool primary = Scr_GetInt(kInst, 1) == 0;
    const char *option = Scr_GetString(kInst, 2);
    const int value = Scr_GetInt(kInst, 3);
    if (!strcmp(option, "camo"))
        c.Set(primary ? SLOT_PRIMARY_CAMO : SLOT_SECONDARY_CAMO, value);
    else if (!strcmp(option, "reticle"))
        c.Set(primary ? SLOT_PRIMARY_RETICLE : SLOT_SECONDARY_RETICLE, value);
}
