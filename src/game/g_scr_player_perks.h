#pragma once
// Player methods (and a few MP methods that need a player) over per-player state the client
// shows or the movement and weapon code honour: perks, rank and prestige, the HUD status bits,
// the guided-missile camera and control link, the lock-on state of lock-on launchers, the move
// speed scale, stance, the acknowledged snapshot, the league team id and tracker reports.
#include "bgame/bg_entity_state.h"
#include "clientscript/scr_vm.h"

enum : int {
    PLAYER_RANK_LIMIT = 256,
    PLAYER_PRESTIGE_LIMIT = 256,


    WEAP_LOCK_LOCKING = 0x1,
    WEAP_LOCK_LOCKED = 0x2,
    WEAP_LOCK_TOP_ATTACK = 0x4,
    WEAP_LOCK_DIRECT = 0x8,
    WEAP_LOCK_TARGET_TOO_CLOSE = 0x10,
    WEAP_LOCK_NO_CLEARANCE = 0x20,

    PLAYER_CROUCH_VIEW_HEIGHT = 40,
    PLAYER_PRONE_VIEW_HEIGHT = 11,
    // The counters a tracker report may name: column 0 of the tracker table.
    TRACKER_COLUMN_LIMIT = 200,
    CORE_TABLE_TRACKER = 7,
};

void PlayerCmd_GetPerks(scr_entref_t entref);
void PlayerCmd_UnsetPerk(scr_entref_t entref);
void PlayerCmd_ClearPerks(scr_entref_t entref);
void PlayerCmd_SetRank(scr_entref_t entref);
void PlayerCmd_GpsJammerActive(scr_entref_t entref);
void PlayerCmd_GpsJammerInactive(scr_entref_t entref);
void PlayerCmd_DualGrenadesActive(scr_entref_t entref);
void PlayerCmd_DualGrenadesInactive(scr_entref_t entref);
void PlayerCmd_SpawnProtectionActive(scr_entref_t entref);
void PlayerCmd_SpawnProtectionInactive(scr_entref_t entref);
void PlayerCmd_LinkGuidedMissileCamera(scr_entref_t entref);
void PlayerCmd_UnlinkGuidedMissileCamera(scr_entref_t entref);
void PlayerCmd_LinkToMissile(scr_entref_t entref);
void PlayerCmd_UnlinkFromMissile(scr_entref_t entref);
void PlayerCmd_WeaponLockStart(scr_entref_t entref);
void PlayerCmd_WeaponLockFinalize(scr_entref_t entref);
void PlayerCmd_WeaponLockFree(scr_entref_t entref);
void PlayerCmd_WeaponLockTargetTooClose(scr_entref_t entref);
void PlayerCmd_WeaponLockNoClearance(scr_entref_t entref);
void PlayerCmd_GetSnapshotAckIndex(scr_entref_t entref);
void PlayerCmd_GetLeagueTeamID(scr_entref_t entref);
void ScrCmd_SetMoveSpeedScale(scr_entref_t entref);
void ScrCmd_GetMoveSpeedScale(scr_entref_t entref);
void ScrCmd_SetStance(scr_entref_t entref);
void ScrCmd_GetStance(scr_entref_t entref);
void ScrCmd_SetStableMissile(scr_entref_t entref);
void ScrCmd_ReportUser(scr_entref_t entref);
