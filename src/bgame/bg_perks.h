#pragma once
// Perks: the 63 named abilities a player has through the loadout, script, or the weapon and its
// attachments in hand, found by name through a hash table; the perk tunables; and the special
// field kinds of vehicle definitions, parsed in the same module.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "qcommon/dvar.h"

struct VehicleDef;

enum : int {
    PERK_COUNT = 63,
    // BG_GetPerkIndexForName's answer for no perk.
    PERK_NONE = 63,
    PERK_BULLETACCURACY = 3,
    PERK_DEADSHOT = 7,
    PERK_FASTADS = 15,
    PERK_FASTEQUIPMENTUSE = 16,
    PERK_FASTMELEERECOVERY = 19,
    PERK_FASTRELOAD = 20,
    PERK_FASTTOSS = 21,
    PERK_FASTWEAPONSWITCH = 22,
    PERK_HOLDBREATH = 30,
    PERK_LONGERSPRINT = 37,
    PERK_MOVEFASTER = 40,
    PERK_NONAME = 42,
    PERK_ROF = 52,
    PERK_SPRINTRECOVERY = 57,
    PERK_STALKER = 59,
};

// Vehicle-definition field kinds parsed here.
enum : int {
    VFT_TYPE = 18,
    VFT_CAMERAMODE = 19,
    VFT_TRACTION_TYPE = 20,
    VFT_MPH_TO_INCHES_PER_SEC = 21,
    VFT_POUNDS_TO_GAME_MASS = 22,
    VFT_TEAM = 23,
    VFT_IGNORED = 26,
};

extern const char *const bg_perkNames[PERK_COUNT];

// A perk set: perk n is bit n % 32 of word n / 32.
inline bool BG_HasPerk(const uint32_t *perks, int perkIndex)
{
    return (perks[perkIndex >> 5] >> (perkIndex & 31)) & 1;
}

// Registers the perk dvars, then builds the perk hash table (once per process).
void BG_RegisterPerkDvars();
// The perk of that name in any case; PERK_NONE for null or an unknown name.
int BG_GetPerkIndexForName(const char *name);
const char *BG_GetPerkNameForIndex(int perkIndex);
// Whether the weapon's variant or one of its attachments grants the perk.
bool BG_WeaponHasPerk(Weapon weapon, int perkIndex);
// Parses the text of a vehicle-definition field of a special kind into the definition being
// loaded, at the field's place. Unknown texts raise ERR_DROP.
bool BG_ParseVehicleFieldKind(VehicleDef *vehicleDef, const char *text, int kind, int fieldOffset);

extern const dvar_t *perk_weapSwitchMultiplier;
extern const dvar_t *perk_weapSpreadMultiplier;
extern const dvar_t *perk_weapReloadMultiplier;
extern const dvar_t *perk_weapRateMultiplier;
extern const dvar_t *perk_weapAdsMultiplier;
extern const dvar_t *perk_weapMeleeMultiplier;
extern const dvar_t *perk_weapTossMultiplier;
extern const dvar_t *perk_weapEquipmentUseMultiplier;
extern const dvar_t *perk_extraBreath;
extern const dvar_t *perk_bulletPenetrationMultiplier;
extern const dvar_t *perk_grenadeDeath;
extern const dvar_t *perk_sprintMultiplier;
extern const dvar_t *perk_grenadeTossBackTimer;
extern const dvar_t *perk_killstreakReduction;
extern const dvar_t *perk_killstreakMomentumMultiplier;
extern const dvar_t *perk_killstreakDeathPenaltyMultiplier;
extern const dvar_t *perk_delayExplosiveTime;
extern const dvar_t *perk_disarmExplosiveTime;
extern const dvar_t *perk_speedMultiplier;
extern const dvar_t *perk_deathStreakCountRequired;
extern const dvar_t *perk_sprintRecoveryMultiplier;
extern const dvar_t *perk_healthRegenMultiplier;
extern const dvar_t *perk_damageKickReduction;
extern const dvar_t *perk_shellShockReduction;
extern const dvar_t *perk_mantleReduction;
extern const dvar_t *perk_interactSpeedMultiplier;
extern const dvar_t *perk_throwbackInnerRadius;
extern const dvar_t *perk_flakJacket;
extern const dvar_t *perk_flakJacket_hardcore;
extern const dvar_t *perk_fireproof;
extern const dvar_t *perk_armorPiercing;
extern const dvar_t *perk_dogsAttackGhost;
extern const dvar_t *perk_blackbirdShowsGpsJammer;
extern const dvar_t *perk_fastLadderClimbMultiplier;
extern const dvar_t *perk_marksmanEnemyNameFadeIn;
extern const dvar_t *perk_marksmanEnemyNameFadeOut;
extern const dvar_t *perk_gpsjammer_min_speed;
extern const dvar_t *perk_gpsjammer_min_distance;
extern const dvar_t *perk_gpsjammer_time_period;
extern const dvar_t *perk_gpsjammer_graceperiods;
extern const dvar_t *perk_gpsjammer_alpha;
extern const dvar_t *perk_gpsjammer_fade_time;
extern const dvar_t *perk_nottargetedbyai_min_speed;
extern const dvar_t *perk_nottargetedbyai_graceperiod;
extern const dvar_t *perk_scavenger_clip_multiplier;
extern const dvar_t *perk_scavenger_lethal_proc;
extern const dvar_t *perk_scavenger_tactical_proc;
