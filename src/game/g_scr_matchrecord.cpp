/*
 * Passes match events from scripts to the match record. A player method resolves its player,
 * checks through the shared session tests that this machine is running an online game of the right
 * kind, and hands the client number and arguments to a MatchRecord function. When the test fails
 * the event is dropped without a script error. Names are turned into item numbers or hashes on the
 * way where the record wants a number.
 */
#include "game/g_scr_matchrecord.h"

#include <cctype>

#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"
#include "client/cl_challenges.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "game/g_weapon.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"

namespace {

const scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

const char kSupplyDrop[] = "killstreak_supply_drop";

// Methods call this before testing the session, so the player lookup happens offline too and a
// script meets the same entity checks in each kind of game.
int ClientNumOf(scr_entref_t entref)
{
    return GScr_GetPlayerEntityForMethod(entref)->s.number;
}

// The stat weapon index of a weapon name: its parent's or base weapon's item; 0 when unknown.
int WeaponItemIndex(const char *name, int *attachments)
{
    // Starts at 0 so that a lookup which finds no attachment reports none. Callers with no use for
    // attachments, such as those for grenades, pass null.
    int attachmentItem = 0;
    int index = 0;
    const int item = G_GetWeaponItemIndex(name, &attachmentItem, &index);
    if (attachments)
        *attachments = attachmentItem;
    return item > 0 ? item : 0;
}

} // namespace

bool G_MatchRecordOnline()
{
    // Being in an online game is not enough: the server must run on this machine, so a client that
    // merely joined records nothing.
    return Com_SessionMode_IsOnlineGame() && Dvar_GetBool(sv_running);
}

bool G_MatchRecordOnlineMP()
{
    return G_MatchRecordOnline() && !Com_SessionMode_IsZombiesGame();
}

bool G_MatchRecordOnlineZombies()
{
    return G_MatchRecordOnline() && Com_SessionMode_IsZombiesGame();
}

uint32_t G_MatchRecordReasonHash(const char *text)
{
    if (!text)
        return 0;
    // Each step works modulo 2^32, and letters are lowered first, so "A" and "a" both give 5381 *
    // 33 + 97 = 177670. The cast to unsigned char is needed because tolower is undefined for
    // negative values. Null gives 0, which stands for no reason.
    uint32_t hash = 5381;
    for (const char *c = text; *c; ++c)
        hash = hash * 33 + static_cast<uint32_t>(tolower(static_cast<unsigned char>(*c)));
    return hash;
}

void PlayerCmd_RecordKillstreakEvent(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (!G_MatchRecordOnlineMP())
        return;
    const int item = Scr_GetInt(kInst, 0);
    // Supply drops are kept out of the record. The item number is looked up by name on each call,
    // so it follows the item table.
    if (item == BG_UnlockablesGetItemIndexFromRef(kSupplyDrop))
        return;
    MatchRecord_RecordKillstreakEvent(clientNum, item);
}

void PlayerCmd_RecordKillstreakEndEvent(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (G_MatchRecordOnlineMP())
        MatchRecord_RecordKillstreakEndEvent(clientNum, Scr_GetInt(kInst, 0));
}

void PlayerCmd_RecordGameEvent(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (G_MatchRecordOnlineMP())
        MatchRecord_RecordGameEvent(clientNum, Scr_GetString(kInst, 0));
}

void PlayerCmd_RecordKillModifier(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (G_MatchRecordOnlineMP())
        MatchRecord_RecordKillModifier(clientNum, Scr_GetString(kInst, 0));
}

void PlayerCmd_RecordMedal(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (G_MatchRecordOnlineMP())
        MatchRecord_RecordMedal(clientNum, Scr_GetString(kInst, 0));
}

void PlayerCmd_RecordLoadoutPerksAndKillstreaks(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    MatchRecordLoadout loadout = {};
    // Arguments 0 to 3 are weapon names and 4 to 6 killstreak numbers. They are read before the
    // session test, so a bad argument is noticed offline as well. Unknown weapons are recorded as
    // 0.
    loadout.primary = WeaponItemIndex(Scr_GetString(kInst, 0), &loadout.primaryAttachments);
    loadout.secondary = WeaponItemIndex(Scr_GetString(kInst, 1), &loadout.secondaryAttachments);
    loadout.primaryGrenade = WeaponItemIndex(Scr_GetString(kInst, 2), nullptr);
    loadout.secondaryGrenade = WeaponItemIndex(Scr_GetString(kInst, 3), nullptr);
    for (int i = 0; i < 3; ++i)
        loadout.killstreaks[i] = Scr_GetInt(kInst, 4 + static_cast<unsigned int>(i));
    // A loadout counts only for someone actually playing, so calls for spectators or dead players
    // are dropped.
    if (!G_MatchRecordOnline() || ent->client->sess.sessionState != SESS_STATE_PLAYING ||
        Com_SessionMode_IsZombiesGame())
        return;
    // The perks come from the player's current state, not from the script, so they must already be
    // set when the script calls this.
    loadout.perks[0] = ent->client->ps.perks[0];
    loadout.perks[1] = ent->client->ps.perks[1];
    MatchRecord_RecordLoadout(ent->s.number, loadout);
}

void PlayerCmd_RecordMultikill(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (G_MatchRecordOnlineMP())
        MatchRecord_RecordMultikill(clientNum, Scr_GetInt(kInst, 0));
}

void PlayerCmd_IncrementPlayerStat(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    // Open to both multiplayer and zombies, unlike the event methods above.
    if (G_MatchRecordOnline())
        MatchRecord_IncrementPlayerStat(clientNum, Scr_GetString(kInst, 0), Scr_GetInt(kInst, 1));
}

void PlayerCmd_RecordZombieZone(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (!G_MatchRecordOnline())
        return;
    const char *counter = Scr_GetString(kInst, 0);
    // The zone's name is stored as a hash that ignores case. The stat takes an int, so a hash of
    // 2^31 or more shows up there as a negative number with the same bits.
    const uint32_t zone = Com_HashStringNoCase(Scr_GetString(kInst, 1), 0);
    MatchRecord_IncrementPlayerStat(clientNum, counter, static_cast<int>(zone));
}

void PlayerCmd_RecordPlayerDeathZombies(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    if (G_MatchRecordOnlineZombies())
        MatchRecord_RecordPlayerDeathZombies(clientNum);
}

void PlayerCmd_RecordPlayerDownZombies(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    // The reason is optional, and without it the hash is 0. The argument count is tested first so
    // that a missing argument is not read.
    const uint32_t hash = G_MatchRecordReasonHash(Scr_GetNumParam(kInst) ? Scr_GetString(kInst, 0) : nullptr);
    if (G_MatchRecordOnlineZombies())
        MatchRecord_RecordPlayerDownZombies(clientNum, hash);
}

void PlayerCmd_RecordPlayerReviveZombies(scr_entref_t entref)
{
    const int clientNum = ClientNumOf(entref);
    const game_entity_t *reviver = GScr_GetEntity(0);
    // A reviver that is not a player leaves no entry. A revive goes in as a spawn of the revived
    // player, together with the reviver's number.
    if (reviver->client && G_MatchRecordOnlineZombies())
        MatchRecord_RecordPlayerSpawn(clientNum, reviver->s.number);
}
