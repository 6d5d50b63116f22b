/*
 * Serves script calls for a player's perks, rank, status flags, missile links, weapon lock, stance
 * and move speed. Methods resolve the entity, check script arguments where a wrong one would do
 * harm, and then write to the player state, the session data or the entity's flags. Perks are held
 * twice, in the player state and in the session's client state, and both copies are changed
 * together. The missile and camera links share EF2_REMOTE_CONTROL, so one affects the other. A
 * weapon lock runs from start through finalize to free, all working on the same flag word and
 * target number.
 */
#include "game/g_scr_player_perks.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_bot.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_missile_guidance.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "game/g_target.h"
#include "game/g_utils.h"
#include "live/live_eventlog.h"
#include "live/live_steam.h"
#include "live/live_session.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr int kReportUserClientLimit = 18;

player_state_t *PlayerState(scr_entref_t entref)
{
    return &GScr_GetPlayerEntityForMethod(entref)->client->ps;
}

// The bits may be a combination, in which case all of them are switched together; other bits in
// the word stay as they are.
void SetEFlags2(scr_entref_t entref, int bits, bool on)
{
    player_state_t *ps = PlayerState(entref);
    if (on)
        ps->eFlags2 |= bits;
    else
        ps->eFlags2 &= ~bits;
}

// A nonzero script argument sets the bit and zero clears it. The target number and the other lock
// flags are left alone.
void SetLockFlag(scr_entref_t entref, int bit)
{
    player_state_t *ps = PlayerState(entref);
    if (Scr_GetInt(kInst, 0))
        ps->weapLockFlags |= bit;
    else
        ps->weapLockFlags &= ~bit;
}

void ClearPerkBit(uint32_t *perks, int perk)
{
    // Each word holds 32 perks: perk 37 lies in word 1 (37 >> 5) at bit 5 (37 & 31).
    perks[perk >> 5] &= ~(1u << (perk & 31));
}

// The self of the MP stance methods: any entity, but one without a game client is refused.
game_entity_t *StanceSelf(scr_entref_t entref, const char *error)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_Error(kInst, error, false);
    return ent;
}

void ForceStance(game_entity_t *ent, int clear, int set, int viewHeight, int event)
{
    player_state_t &ps = ent->client->ps;
    // Clearing comes before setting, so the new stance bit survives and the opposing one goes.
    // Only the target view height is changed here, not the current one.
    ps.pm_flags = (ps.pm_flags & ~clear) | set;
    ps.viewHeightTarget = viewHeight;
    G_AddEntityEvent(ent, event, 0);
}

// The missile argument of linktomissile, checked in the order scripts see the errors.
game_entity_t *LinkableMissile(const game_entity_t *player)
{
    if (!Scr_GetNumParam(kInst))
        Scr_Error(kInst, "LinkToMissile(): invalid arguments", false);
    // The argument count is tested first, as there is no entity to fetch without an argument. The
    // owner must likewise be known to be defined before it is resolved and compared with the
    // player.
    game_entity_t *missile = GScr_GetEntity(0);
    if (!missile->r.inuse)
        Scr_Error(kInst, "LinkToMissile(): entity is invalid", false);
    if (missile->s.eType != ET_MISSILE)
        Scr_Error(kInst, "LinkToMissile(): entity is not a missile", false);
    if (!missile->r.ownerNum.isDefined())
        Scr_Error(kInst, "LinkToMissile(): missile entity has no owner", false);
    if (missile->r.ownerNum.ent() != player)
        Scr_Error(kInst, "LinkToMissile(): missile entity owner is not this player", false);
    // This bit is also set by PlayerCmd_LinkGuidedMissileCamera, so a player with that camera
    // linked is refused until it is unlinked.
    if (player->client->ps.eFlags2 & EF2_REMOTE_CONTROL)
        Scr_Error(kInst, "LinkToMissile(): player's controls are already linked", false);
    // The definition can be null, so it is tested before its guidance type is read.
    const WeaponDef *def = BG_GetKnownWeaponDef(missile->s.weapon);
    if (!def || def->guidedMissileType != MISSILE_GUIDANCE_HELLFIRE)
        Scr_Error(kInst, "LinkToMissile(): only supported for hellfire missile guidance", false);
    return missile;
}

} // namespace

void PlayerCmd_GetPerks(scr_entref_t entref)
{
    const player_state_t *ps = PlayerState(entref);
    const Weapon viewWeapon = BG_GetViewmodelWeapon(ps);
    // The array is created before the loop, so a player without perks gets an empty array. Each
    // name is pushed and then appended to it.
    Scr_MakeArray(kInst);
    for (int perk = 0; perk < PERK_COUNT; ++perk) {
        // A perk counts if the player or the weapon in view grants it. As the loop goes by index,
        // a perk granted by both is listed once.
        if (!BG_HasPerk(ps->perks, perk) && !BG_WeaponHasPerk(viewWeapon, perk))
            continue;
        Scr_AddString(kInst, BG_GetPerkNameForIndex(perk));
        Scr_AddArray(kInst);
    }
}

void PlayerCmd_UnsetPerk(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const char *name = Scr_GetString(kInst, 0);
    const int perk = BG_GetPerkIndexForName(name);
    // PERK_NONE must not reach ClearPerkBit, where it would be used to compute a word index.
    if (perk == PERK_NONE)
        Scr_Errorf(kInst, "Unknown perk: %s\n", name);
    // Both copies are cleared to keep them in step. A perk that the weapon in view grants is
    // untouched and still shows up in PlayerCmd_GetPerks.
    ClearPerkBit(player->client->ps.perks, perk);
    ClearPerkBit(player->client->sess.cs.perks, perk);
}

void PlayerCmd_ClearPerks(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    std::memset(player->client->ps.perks, 0, sizeof(player->client->ps.perks));
    std::memset(player->client->sess.cs.perks, 0, sizeof(player->client->sess.cs.perks));
}

void PlayerCmd_SetRank(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const int rank = Scr_GetInt(kInst, 0);
    // Valid ranks run from 0 to PLAYER_RANK_LIMIT - 1; the limit itself is refused.
    if (rank < 0 || rank >= PLAYER_RANK_LIMIT)
        Scr_Errorf(kInst, "'%i' is an illegal rank value.  Must be less than %i.\n", rank, PLAYER_RANK_LIMIT);
    player->client->sess.cs.rank = rank;
    // Prestige is an optional second argument; without it the present prestige stays.
    if (Scr_GetNumParam(kInst) < 2)
        return;
    const int prestige = Scr_GetInt(kInst, 1);
    if (prestige < 0 || prestige >= PLAYER_PRESTIGE_LIMIT)
        Scr_Errorf(kInst, "'%i' is an illegal prestige value.  Must be less than %i.\n", prestige,
                   PLAYER_PRESTIGE_LIMIT);
    player->client->sess.cs.prestige = prestige;
}

void PlayerCmd_GpsJammerActive(scr_entref_t entref)
{
    SetEFlags2(entref, EF2_GPS_JAMMER, true);
}

void PlayerCmd_GpsJammerInactive(scr_entref_t entref)
{
    SetEFlags2(entref, EF2_GPS_JAMMER, false);
}

void PlayerCmd_DualGrenadesActive(scr_entref_t entref)
{
    SetEFlags2(entref, EF2_DUAL_GRENADES, true);
}

void PlayerCmd_DualGrenadesInactive(scr_entref_t entref)
{
    SetEFlags2(entref, EF2_DUAL_GRENADES, false);
}

void PlayerCmd_SpawnProtectionActive(scr_entref_t entref)
{
    SetEFlags2(entref, EF2_SPAWN_PROTECTION, true);
}

void PlayerCmd_SpawnProtectionInactive(scr_entref_t entref)
{
    SetEFlags2(entref, EF2_SPAWN_PROTECTION, false);
}

void PlayerCmd_LinkGuidedMissileCamera(scr_entref_t entref)
{
    // Raises the remote control bit along with the camera bit, but leaves viewlocked_entNum as it
    // is, unlike a real missile link, which is undone through that number.
    SetEFlags2(entref, EF2_REMOTE_CONTROL | EF2_GUIDED_MISSILE_CAMERA, true);
}

void PlayerCmd_UnlinkGuidedMissileCamera(scr_entref_t entref)
{
    // Drops the remote control bit too, whichever method had set it.
    SetEFlags2(entref, EF2_REMOTE_CONTROL | EF2_GUIDED_MISSILE_CAMERA, false);
}

void PlayerCmd_LinkToMissile(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    game_entity_t *missile = LinkableMissile(player);
    // The call is given only the missile, not the player, which is why LinkableMissile insists
    // that the missile's owner is this player.
    if (!G_LinkPlayerToMissile(missile))
        Scr_Error(kInst, "LinkToMissile(): unable to link player to missile", false);
    // The optional second argument arms the boost. When it is absent it counts as 0, so the flag
    // is cleared and does not keep an earlier value.
    if (Scr_GetOptionalInt(kInst, 1, 0))
        missile->missile.status |= MISSILE_STATUS_BOOST_ARMED;
    else
        missile->missile.status &= ~MISSILE_STATUS_BOOST_ARMED;
}

void PlayerCmd_UnlinkFromMissile(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    // A lock his vehicle, turret or weapon-view link holds is not a missile's to clear.
    if (ps->viewlocked_entNum == ENTITYNUM_NONE || G_IsViewLockedByUse(ps))
        Scr_Error(kInst, "UnlinkFromMissile(): player is not linked to a missile", false);
    // The remote control bit and the lock number are reset together; with the number at
    // ENTITYNUM_NONE, a second call ends in the error above.
    ps->eFlags2 &= ~EF2_REMOTE_CONTROL;
    ps->viewlocked_entNum = ENTITYNUM_NONE;
}

void PlayerCmd_WeaponLockStart(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    const game_entity_t *target = GScr_GetEntity(0);
    // A new lock starts as locking only: results of an earlier finalize are removed, while the
    // too-close and no-clearance flags are kept.
    ps->weapLockFlags = (ps->weapLockFlags | WEAP_LOCK_LOCKING) &
                        ~(WEAP_LOCK_LOCKED | WEAP_LOCK_TOP_ATTACK | WEAP_LOCK_DIRECT);
    ps->weapLockedEntnum = target->s.number;
}

void PlayerCmd_WeaponLockFinalize(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    const game_entity_t *target = GScr_GetEntity(0);
    // Flags are only added here, so an attack bit from an earlier lock goes away through
    // PlayerCmd_WeaponLockStart or PlayerCmd_WeaponLockFree.
    ps->weapLockFlags |= WEAP_LOCK_LOCKING | WEAP_LOCK_LOCKED;
    ps->weapLockedEntnum = target->s.number;
    // The index must be compared with MAX_TARGETS before the slot is read. A listed target is
    // attacked from the top only if its own flags ask for it.
    const int slot = G_GetTargetIndex(target);
    // An entity not in the target list (index MAX_TARGETS) is locked direct.
    const bool topAttack = slot < MAX_TARGETS && (G_GetTargetSlot(slot)->flags & TARGET_FLAG_TOP_ATTACK);
    ps->weapLockFlags |= topAttack ? WEAP_LOCK_TOP_ATTACK : WEAP_LOCK_DIRECT;
}

void PlayerCmd_WeaponLockFree(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    // The too-close and no-clearance flags are not part of this reset; scripts clear them by
    // passing 0 to their own methods.
    ps->weapLockFlags &= ~(WEAP_LOCK_LOCKING | WEAP_LOCK_LOCKED | WEAP_LOCK_TOP_ATTACK | WEAP_LOCK_DIRECT);
    ps->weapLockedEntnum = ENTITYNUM_NONE;
}

void PlayerCmd_WeaponLockTargetTooClose(scr_entref_t entref)
{
    SetLockFlag(entref, WEAP_LOCK_TARGET_TOO_CLOSE);
}

void PlayerCmd_WeaponLockNoClearance(scr_entref_t entref)
{
    SetLockFlag(entref, WEAP_LOCK_NO_CLEARANCE);
}

void PlayerCmd_GetSnapshotAckIndex(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    // The player's entity number doubles as its index in the server's client array.
    Scr_AddInt(kInst, svs.clients[player->s.number].messageAcknowledge);
}

void PlayerCmd_GetLeagueTeamID(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    // Outside league matches the text "0" is returned, so scripts get a string in either case.
    if (!Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH)) {
        Scr_AddString(kInst, "0");
        return;
    }
    const netUInt64_t &id = player->client->sess.cs.leagueTeamID64;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A high of 1 and a low of 5 give 4294967301. The id goes out as text because a script integer
    // could not hold it.
    const int64_t value = static_cast<int64_t>((static_cast<uint64_t>(id.high) << 32) | id.low);
    Scr_AddString(kInst, va("%" PRId64, value));
}

// The multiplier is kept in the session data, where ScrCmd_GetMoveSpeedScale reads it back.
void ScrCmd_SetMoveSpeedScale(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerForMethod(entref);
    player->client->sess.moveSpeedScaleMultiplier = Scr_GetFloat(kInst, 0);
}

void ScrCmd_GetMoveSpeedScale(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerForMethod(entref);
    Scr_AddFloat(kInst, player->client->sess.moveSpeedScaleMultiplier);
}

void ScrCmd_SetStance(scr_entref_t entref)
{
    game_entity_t *ent = StanceSelf(entref, "SetStance is only defined for players.");
    const unsigned int stance = Scr_GetConstString(kInst, 0);
    // Test clients have their stance handled by the bot code, so the flags are not forced here and
    // the name is passed on unchecked.
    if (SV_IsTestClient(ent->s.number)) {
        Bot_SetStance(ent->s.number, stance);
        return;
    }
    const char *name = SL_ConvertToString(stance);
    player_state_t &ps = ent->client->ps;
    // A name other than these three changes nothing and raises no error. Standing height comes
    // from a dvar, the other two heights from constants.
    if (!std::strcmp(name, "stand")) {
        ForceStance(ent, PMF_PRONE | PMF_DUCKED, 0, Dvar_GetInt(player_standingViewHeight), EV_STANCE_FORCE_STAND);
    } else if (!std::strcmp(name, "crouch")) {
        ForceStance(ent, PMF_PRONE, PMF_DUCKED, PLAYER_CROUCH_VIEW_HEIGHT, EV_STANCE_FORCE_CROUCH);
    } else if (!std::strcmp(name, "prone")) {
        // The prone direction is taken from the view yaw only on going prone; for a player already
        // lying down it stays, so a repeated call does not turn the body.
        if (!(ps.pm_flags & PMF_PRONE))
            ps.proneDirection = ps.viewangles[1];
        ForceStance(ent, PMF_DUCKED, PMF_PRONE, PLAYER_PRONE_VIEW_HEIGHT, EV_STANCE_FORCE_PRONE);
    }
}

void ScrCmd_GetStance(scr_entref_t entref)
{
    const game_entity_t *ent = StanceSelf(entref, "GetStance is only defined for players.");
    const int flags = ent->client->ps.pm_flags;
    // Prone is tested first and wins if both bits are set; with neither set the player stands.
    Scr_AddString(kInst, (flags & PMF_PRONE) ? "prone" : (flags & PMF_DUCKED) ? "crouch" : "stand");
}

void ScrCmd_SetStableMissile(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->s.eType != ET_PLAYER)
        Scr_Error(kInst, "Type should be a player", false);
    if (Scr_GetInt(kInst, 0))
        ent->flags |= FL_STABLE_MISSILES;
    else
        ent->flags &= ~FL_STABLE_MISSILES;
}

void ScrCmd_ReportUser(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerForMethod(entref);
    const char *counter = Scr_GetString(kInst, 0);
    const int value = Scr_GetInt(kInst, 1);
    // Players numbered 18 or higher are skipped without an error.
    if (player->s.number >= kReportUserClientLimit)
        return;
    const StringTable *table = nullptr;
    StringTable_GetCoreTable(CORE_TABLE_TRACKER, &table);
    if (!table)
        return;
    // A name the table does not hold gives the empty cell: no counter.
    const char *cell = StringTable_Lookup(table, 1, counter, 0);
    char *end = nullptr;
    // The cell must be a whole decimal number within the column range: "12" passes if it is below
    // TRACKER_COLUMN_LIMIT, while "12a" leaves text behind and an empty cell yields no digits, so
    // both are dropped. The range test also comes before the value is narrowed to a char.
    const long column = std::strtol(cell, &end, 10);
    if (end == cell || *end || column < 0 || column >= TRACKER_COLUMN_LIMIT)
        return;
    LiveTracker_Update(static_cast<char>(column), Session_GetXuid(player->s.number), value);
}
