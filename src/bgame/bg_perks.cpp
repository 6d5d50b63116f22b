/*
 * Maps perk names to indexes and back, registers the perk dvars, and converts the text of special
 * vehicle fields into bytes inside a VehicleDef. Name lookups go through a hash table that is
 * built once, either at dvar registration or by the first lookup, and a hash match is then
 * confirmed against the name. The vehicle half is independent of the perks:
 * BG_ParseVehicleFieldKind picks a converter by field kind, and the converters write through one
 * raw store helper. Name tables in both halves give a name its number by position, so their order
 * is part of the data format.
 */
#include "bgame/bg_perks.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_namehash.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "vehicle/vehicle_def.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

// A name's position is its perk index, so inserting or reordering entries renumbers perks for
// whatever holds an index. The list isn't strictly alphabetical ("nottargetedbyairsupport" comes
// before "nokillstreakreticle"), which rules out a binary search. PERK_COUNT must match the number
// of names: a larger count would leave null pointers at the end, and the hash builder reads each
// entry without a null check.
const char *const bg_perkNames[PERK_COUNT] = {
    "specialty_additionalprimaryweapon",
    "specialty_armorpiercing",
    "specialty_armorvest",
    "specialty_bulletaccuracy",
    "specialty_bulletdamage",
    "specialty_bulletflinch",
    "specialty_bulletpenetration",
    "specialty_deadshot",
    "specialty_delayexplosive",
    "specialty_detectexplosive",
    "specialty_disarmexplosive",
    "specialty_earnmoremomentum",
    "specialty_explosivedamage",
    "specialty_extraammo",
    "specialty_fallheight",
    "specialty_fastads",
    "specialty_fastequipmentuse",
    "specialty_fastladderclimb",
    "specialty_fastmantle",
    "specialty_fastmeleerecovery",
    "specialty_fastreload",
    "specialty_fasttoss",
    "specialty_fastweaponswitch",
    "specialty_finalstand",
    "specialty_fireproof",
    "specialty_flakjacket",
    "specialty_flashprotection",
    "specialty_gpsjammer",
    "specialty_grenadepulldeath",
    "specialty_healthregen",
    "specialty_holdbreath",
    "specialty_immunecounteruav",
    "specialty_immuneemp",
    "specialty_immunemms",
    "specialty_immunenvthermal",
    "specialty_immunerangefinder",
    "specialty_killstreak",
    "specialty_longersprint",
    "specialty_loudenemies",
    "specialty_marksman",
    "specialty_movefaster",
    "specialty_nomotionsensor",
    "specialty_noname",
    "specialty_nottargetedbyairsupport",
    "specialty_nokillstreakreticle",
    "specialty_nottargettedbysentry",
    "specialty_pin_back",
    "specialty_pistoldeath",
    "specialty_proximityprotection",
    "specialty_quickrevive",
    "specialty_quieter",
    "specialty_reconnaissance",
    "specialty_rof",
    "specialty_scavenger",
    "specialty_showenemyequipment",
    "specialty_stunprotection",
    "specialty_shellshock",
    "specialty_sprintrecovery",
    "specialty_showonradar",
    "specialty_stalker",
    "specialty_twogrenades",
    "specialty_twoprimaries",
    "specialty_unlimitedsprint",
};

// These pointers are null at start-up. Their addresses sit in s_perkDvarRows, so
// BG_RegisterPerkDvars has to run before code reads a perk dvar through them.
const dvar_t *perk_weapSwitchMultiplier;
const dvar_t *perk_weapSpreadMultiplier;
const dvar_t *perk_weapReloadMultiplier;
const dvar_t *perk_weapRateMultiplier;
const dvar_t *perk_weapAdsMultiplier;
const dvar_t *perk_weapMeleeMultiplier;
const dvar_t *perk_weapTossMultiplier;
const dvar_t *perk_weapEquipmentUseMultiplier;
const dvar_t *perk_extraBreath;
const dvar_t *perk_bulletPenetrationMultiplier;
const dvar_t *perk_grenadeDeath;
const dvar_t *perk_sprintMultiplier;
const dvar_t *perk_grenadeTossBackTimer;
const dvar_t *perk_killstreakReduction;
const dvar_t *perk_killstreakMomentumMultiplier;
const dvar_t *perk_killstreakDeathPenaltyMultiplier;
// Held in seconds as a float, default 0.9, like the disarm time below; the marksman fades and the
// gpsjammer times are integer milliseconds, so the two groups can't be mixed without a factor of
// 1000.
const dvar_t *perk_delayExplosiveTime;
const dvar_t *perk_disarmExplosiveTime;
const dvar_t *perk_speedMultiplier;
const dvar_t *perk_deathStreakCountRequired;
const dvar_t *perk_sprintRecoveryMultiplier;
const dvar_t *perk_healthRegenMultiplier;
// By its registered text this is the share taken away: 0.25 removes a quarter of the kick.
// perk_sprintRecoveryMultiplier is the opposite kind, the share of the time that remains, so its
// 0.3 leaves 30 percent.
const dvar_t *perk_damageKickReduction;
const dvar_t *perk_shellShockReduction;
const dvar_t *perk_mantleReduction;
const dvar_t *perk_interactSpeedMultiplier;
const dvar_t *perk_throwbackInnerRadius;
// Registered as whole percents rather than fractions: 35 means 35 percent of explosive damage
// still applies. perk_fireproof below uses the same scale but describes the part removed, so its
// 95 leaves 5 percent.
const dvar_t *perk_flakJacket;
const dvar_t *perk_flakJacket_hardcore;
const dvar_t *perk_fireproof;
const dvar_t *perk_armorPiercing;
const dvar_t *perk_dogsAttackGhost;
const dvar_t *perk_blackbirdShowsGpsJammer;
const dvar_t *perk_fastLadderClimbMultiplier;
const dvar_t *perk_marksmanEnemyNameFadeIn;
const dvar_t *perk_marksmanEnemyNameFadeOut;
const dvar_t *perk_gpsjammer_min_speed;
const dvar_t *perk_gpsjammer_min_distance;
const dvar_t *perk_gpsjammer_time_period;
const dvar_t *perk_gpsjammer_graceperiods;
const dvar_t *perk_gpsjammer_alpha;
const dvar_t *perk_gpsjammer_fade_time;
const dvar_t *perk_nottargetedbyai_min_speed;
const dvar_t *perk_nottargetedbyai_graceperiod;
const dvar_t *perk_scavenger_clip_multiplier;
// Counts pickups per grenade, so 3 means one lethal for three bags. The registered range starts at
// 0, so code that divides by it or takes a remainder has to handle zero first.
const dvar_t *perk_scavenger_lethal_proc;
const dvar_t *perk_scavenger_tactical_proc;

// Fills the limits column for the string and bool rows, which have no numeric range to give.
static constexpr DvarLimits NO_DOMAIN = {.integer = {0, 0}};

// Each row ties a dvar's name, type, default, limits, flags and help text to the pointer that will
// refer to it. The type and the union member must agree: float rows set .value, int rows .integer,
// the bool rows .enabled and the string row .string, because a mismatch would reinterpret the
// bits. Limits differ between similar rows: weapon switch, ADS, melee and toss stop at 0.01, while
// spread, reload and firing rate may be 0, so a reader that divides by one of those must allow for
// zero.
static const bgDvarRow_t s_perkDvarRows[] = {
    {"perk_weapSwitchMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.01f, 1.0f}}, 0x80, "Percentage of weapon switching rate to use", &perk_weapSwitchMultiplier},
    {"perk_weapSpreadMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.65f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Percentage of weapon spread to use", &perk_weapSpreadMultiplier},
    {"perk_weapReloadMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Percentage of weapon reload time to use", &perk_weapReloadMultiplier},
    {"perk_weapRateMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.75f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Percentage of weapon firing rate to use", &perk_weapRateMultiplier},
    {"perk_weapAdsMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.01f, 1.0f}}, 0x80, "Percentage of weapon ADS rate to use", &perk_weapAdsMultiplier},
    {"perk_weapMeleeMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.01f, 1.0f}}, 0x80, "Percentage of weapon melee recovery rate to use", &perk_weapMeleeMultiplier},
    {"perk_weapTossMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.01f, 1.0f}}, 0x80, "Percentage of grenade toss rate to use", &perk_weapTossMultiplier},
    {"perk_weapEquipmentUseMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.6f}, DvarLimits{.value = {0.01f, 1.0f}}, 0x80, "Percentage of equipment use rate to use", &perk_weapEquipmentUseMultiplier},
    {"perk_extraBreath", DVAR_TYPE_FLOAT, DvarValue{.value = 5.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Number of extra seconds a player can hold his breath", &perk_extraBreath},
    {"perk_bulletPenetrationMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x80, "Multiplier for extra bullet penetration", &perk_bulletPenetrationMultiplier},
    {"perk_grenadeDeath", DVAR_TYPE_STRING, DvarValue{.string = "frag_grenade_short_mp"}, NO_DOMAIN, 0x80, "Name of the grenade weapon to drop", &perk_grenadeDeath},
    {"perk_sprintMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 3.0f}}, 0x80, "Multiplier for player_sprinttime", &perk_sprintMultiplier},
    {"perk_grenadeTossBackTimer", DVAR_TYPE_INT, DvarValue{.integer = 2500}, DvarLimits{.integer = {0, 6000}}, 0x80, "Minimum timer for a grenade.  If the time left is less than this it will be bumped up.  Tossback Perk", &perk_grenadeTossBackTimer},
    {"perk_killstreakReduction", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 5}}, 0x80, "Reduced number of kills required to obtain a killstreak.", &perk_killstreakReduction},
    {"perk_killstreakMomentumMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.2f}, DvarLimits{.value = {1.0f, 2.0f}}, 0x80, "Multiplies the amount of momentum received by the player", &perk_killstreakMomentumMultiplier},
    {"perk_killstreakDeathPenaltyMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Multiplies the amount of death penalty received by the player", &perk_killstreakDeathPenaltyMultiplier},
    {"perk_delayExplosiveTime", DVAR_TYPE_FLOAT, DvarValue{.value = 0.9f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x80, "Time in seconds to delay a proximity explosive", &perk_delayExplosiveTime},
    {"perk_disarmExplosiveTime", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 20.0f}}, 0x80, "Time in seconds to disarm a proximity explosive", &perk_disarmExplosiveTime},
    {"perk_speedMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.07f}, DvarLimits{.value = {0.0f, 5.0f}}, 0x80, "Player speed multiplier", &perk_speedMultiplier},
    {"perk_deathStreakCountRequired", DVAR_TYPE_INT, DvarValue{.integer = 3}, DvarLimits{.integer = {1, 10}}, 0x80, "Number of deaths required to obtain a deathstreak.", &perk_deathStreakCountRequired},
    {"perk_sprintRecoveryMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.3f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Percent of sprint recovery time to use.", &perk_sprintRecoveryMultiplier},
    {"perk_healthRegenMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {1.0f, 5.0f}}, 0x80, "Multiplier to the time which the player starts to regenerate health after damage", &perk_healthRegenMultiplier},
    {"perk_damageKickReduction", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "The percentage decrease of view kick flinch when the player takes damage", &perk_damageKickReduction},
    {"perk_shellShockReduction", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "The percentage decrease of shellshock time", &perk_shellShockReduction},
    {"perk_mantleReduction", DVAR_TYPE_FLOAT, DvarValue{.value = 0.4f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "The percentage decrease of mantle up time", &perk_mantleReduction},
    {"perk_interactSpeedMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.15f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x80, "Multiplier for increasing use timers.", &perk_interactSpeedMultiplier},
    {"perk_throwbackInnerRadius", DVAR_TYPE_FLOAT, DvarValue{.value = 120.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "The radius to a live grenade player must be within initially to do a throwback with the toss back perk on", &perk_throwbackInnerRadius},
    {"perk_flakJacket", DVAR_TYPE_FLOAT, DvarValue{.value = 35.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Percent of explosive damage done that will apply to player.", &perk_flakJacket},
    {"perk_flakJacket_hardcore", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Percent of explosive damage done that will apply to player in hardcore.", &perk_flakJacket_hardcore},
    {"perk_fireproof", DVAR_TYPE_FLOAT, DvarValue{.value = 95.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Percent to reduce flame damage done to the player.", &perk_fireproof},
    {"perk_armorPiercing", DVAR_TYPE_FLOAT, DvarValue{.value = 95.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Percent bullet damage is increased for helicopters, spy planes, and turrets.", &perk_armorPiercing},
    {"perk_dogsAttackGhost", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x80, "Set to true if the dogs should attack players with 'specialty_nottargetedbyai'", &perk_dogsAttackGhost},
    {"perk_blackbirdShowsGpsJammer", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x80, "Set to true if the blackbird should show players with 'specialty_gpsjammer'", &perk_blackbirdShowsGpsJammer},
    {"perk_fastLadderClimbMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.75f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Multiplier for ladder climbing speed.", &perk_fastLadderClimbMultiplier},
    {"perk_marksmanEnemyNameFadeIn", DVAR_TYPE_INT, DvarValue{.integer = 5}, DvarLimits{.integer = {0, 2147483647}}, 0x80, "Time in milliseconds to fade in enemy names for the marksman perk.", &perk_marksmanEnemyNameFadeIn},
    {"perk_marksmanEnemyNameFadeOut", DVAR_TYPE_INT, DvarValue{.integer = 5}, DvarLimits{.integer = {0, 2147483647}}, 0x80, "Time in milliseconds to fade out enemy names for the marksman perk.", &perk_marksmanEnemyNameFadeOut},
    {"perk_gpsjammer_min_speed", DVAR_TYPE_INT, DvarValue{.integer = 100}, DvarLimits{.integer = {0, 300}}, 0x80, "Minimum speed a player must be moving for gpsjammer to protect them from UAV sweeps.  Based on player speed used in g_speed (I believe this is units/sec).  If 0, player will always be protected from UAV sweeps with this specialty.", &perk_gpsjammer_min_speed},
    {"perk_gpsjammer_min_distance", DVAR_TYPE_INT, DvarValue{.integer = 100}, DvarLimits{.integer = {0, 10000}}, 0x80, "Minimum distance a player must have moved in a time period for gpsjammer to protect them from UAV sweeps.  If 0, player will always be protected from UAV sweeps with this specialty.", &perk_gpsjammer_min_distance},
    {"perk_gpsjammer_time_period", DVAR_TYPE_INT, DvarValue{.integer = 150}, DvarLimits{.integer = {50, 10000}}, 0x80, "Time period inbetween checks, in MSec. Please use multiples of 50 msec as that is the period of server script ", &perk_gpsjammer_time_period},
    {"perk_gpsjammer_graceperiods", DVAR_TYPE_INT, DvarValue{.integer = 10}, DvarLimits{.integer = {0, 30}}, 0x80, "Number of time period a player can be below the required velocity before removing protection.", &perk_gpsjammer_graceperiods},
    {"perk_gpsjammer_alpha", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "The alpha of the player material on the minimap when being protected", &perk_gpsjammer_alpha},
    {"perk_gpsjammer_fade_time", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 60000}}, 0x80, "The time ( in MSec ) for the player indicator to fade when being protected", &perk_gpsjammer_fade_time},
    {"perk_nottargetedbyai_min_speed", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 300}}, 0x80, "Minimum speed a player must be moving for nottargetedbyai to protect them from AI controlled killstreaks. If 0, player will always be protected from AI controlled killstreaks with this specialty.", &perk_nottargetedbyai_min_speed},
    {"perk_nottargetedbyai_graceperiod", DVAR_TYPE_INT, DvarValue{.integer = 2000}, DvarLimits{.integer = {0, 10000}}, 0x80, "Time after which the player drops below min_gpsjammer_speed that they are still protected from ai support targetting.  0-10000 int (in milliseconds), 0 default. ", &perk_nottargetedbyai_graceperiod},
    {"perk_scavenger_clip_multiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x80, "On every scavenger pickup the player gets this many clips of ammunition for every carried weapon, a clip being the weapon's clip size; 0 to 10, fractional values rounded to whole bullets", &perk_scavenger_clip_multiplier},
    {"perk_scavenger_lethal_proc", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 10}}, 0x80, "On every (scavenger_lethal_proc) scavenger pickups, the player receives +1 lethal.  I.e. if this were 3, the player would need to pick up 3 scavenger bags to refill 1 frag grenade.", &perk_scavenger_lethal_proc},
    {"perk_scavenger_tactical_proc", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 10}}, 0x80, "- On every (scavenger_tactical_proc) scavenger pickups, the player receives +1 tactical.  0-10 int, 2 default.", &perk_scavenger_tactical_proc},
};
// Matches the 47 pointers declared above, so a row dropped or added by accident stops the build.
// It checks the number alone; pairing a name with the right pointer is up to the row itself.
static_assert(ARRAY_COUNT(s_perkDvarRows) == 47);

// The position is the value stored in the vehicle definition: "4 wheel" is 0 and "helicopter" is
// 6. New names belong at the end, since an insertion would shift the stored numbers of those after
// it.
static const char *s_vehicleClassNames[] = {"4 wheel", "motorcycle", "tank", "plane", "boat", "artillery", "helicopter"};
// Stored by position too, so "first" is 0 and "vtol" is 7.
static const char *const s_vehicleCameraModeNames[] = {"first", "chase", "view",  "strafe",
                                                       "horse", "oldtank", "hover", "vtol"};
// Stored by position, front 0, back 1 and all-wheel 2, but in a 32-bit field, unlike the two
// tables above.
static const char *const s_tractionTypeNames[] = {"TRACTION_TYPE_FRONT", "TRACTION_TYPE_BACK", "TRACTION_TYPE_ALL_WD"};

// Runs parallel to bg_perkNames: slot i holds the hash of name i, so a matching slot number is
// already the perk index.
static int32_t s_perkHashes[PERK_COUNT];
static bool s_perkHashesBuilt;

// Reports and carries on, because a collision doesn't break lookups: BG_GetPerkIndexForName
// compares the names as well. It needs the complete hash table, so it has to run after the last
// hash is stored.
static void BG_ReportPerkHashCollisions()
{
    for (int i = 0; i < PERK_COUNT; ++i) {
        // Starting at i + 1 visits each pair once and keeps a perk from being compared with
        // itself; the 63 names make 1953 pairs.
        for (int j = i + 1; j < PERK_COUNT; ++j) {
            if (s_perkHashes[i] == s_perkHashes[j])
                Com_PrintError(CON_CHANNEL_ERROR, "Hash collision between %s and %s.\n", bg_perkNames[i],
                               bg_perkNames[j]);
        }
    }
}

// Idempotent, so registration and lookups can both call it without caring which comes first. The
// first call does the hashing and reports collisions; later calls return at the flag.
static void BG_BuildPerkHashTable()
{
    if (s_perkHashesBuilt)
        return;
    for (int i = 0; i < PERK_COUNT; ++i) {
        // The sizeof counts the terminator, so subtracting 1 compares exactly the 10 characters of
        // the prefix and lets the rest of the name differ.
        ASSERT_MSG(0 == I_strncmp(bg_perkNames[i], "specialty_", (sizeof("specialty_") - 1)),
                   "(0 == I_strncmp(bg_perkNames[i], \"specialty_\", (sizeof(\"specialty_\")-1)))");
        // The hash folds ASCII case, which lets it agree with the case-insensitive comparison used
        // in the lookup.
        s_perkHashes[i] = BG_AnimNameHash(bg_perkNames[i]);
    }
    BG_ReportPerkHashCollisions();
    // Memory accounting for the vehicle class names, unrelated to the hashes. It sits here because
    // this body runs once, so the table is reported a single time.
    track_static_alloc(s_vehicleClassNames, sizeof(s_vehicleClassNames), "s_vehicleClassNames", TRACK_MISC);
    // Set last, once the hashes are filled, so the flag doesn't vouch for a half-built table.
    s_perkHashesBuilt = true;
}

void BG_RegisterPerkDvars()
{
    BG_RegisterDvarRows(s_perkDvarRows, static_cast<int>(ARRAY_COUNT(s_perkDvarRows)));
    // Builds the hashes up front, so that collisions are printed at registration instead of during
    // some later lookup.
    BG_BuildPerkHashTable();
}

// Hashes the name once, scans the stored hashes and confirms a match by comparing the text. Case
// is ignored, so "SPECIALTY_ROF" finds the same perk as "specialty_rof". The full name with its
// prefix is required: "rof" alone gives PERK_NONE, as do a null pointer and an unknown name.
int BG_GetPerkIndexForName(const char *name)
{
    if (!name)
        return PERK_NONE;
    // Lets a lookup work even before the dvars are registered; without it the zeroed hashes would
    // make the names unfindable.
    BG_BuildPerkHashTable();
    const int32_t hash = BG_AnimNameHash(name);
    // A hash match is confirmed by the name, so a text that only shares a perk's hash finds none.
    for (int i = 0; i < PERK_COUNT; ++i) {
        // The integer test comes first, so the slower string comparison runs just for slots whose
        // hash already agrees.
        if (s_perkHashes[i] == hash && !I_stricmp(name, bg_perkNames[i]))
            return i;
    }
    return PERK_NONE;
}

// Gives an empty string rather than null for an index outside the table, so the result can be
// printed or compared without a null check.
const char *BG_GetPerkNameForIndex(int perkIndex)
{
    ASSERT_MSG(static_cast<unsigned>(perkIndex) < static_cast<unsigned>(PERK_COUNT),
               "(unsigned)(perkIndex) < (unsigned)(PERK_COUNT)");
    // Repeats the assertion's test so that a bad index is still turned away where the assertion
    // doesn't stop execution. The unsigned cast folds both bounds into one comparison: -1 becomes
    // 4294967295 and fails it.
    if (static_cast<unsigned>(perkIndex) >= static_cast<unsigned>(PERK_COUNT))
        return "";
    return bg_perkNames[perkIndex];
}

// Copies the weapon's perk set into a local mask and tests one index in it. An index out of range
// counts as a perk the weapon doesn't have.
bool BG_WeaponHasPerk(Weapon weapon, int perkIndex)
{
    ASSERT_MSG(static_cast<unsigned>(perkIndex) < static_cast<unsigned>(PERK_COUNT),
               "(unsigned)(perkIndex) < (unsigned)(PERK_COUNT)");
    if (static_cast<unsigned>(perkIndex) >= static_cast<unsigned>(PERK_COUNT))
        return false;
    // Two 32-bit words give 64 bits, room for the 63 perk names. They are cleared first so that
    // the test below can't read leftover stack contents in a word the call leaves alone.
    uint32_t perks[2] = {0, 0};
    BG_GetWeaponPerks(weapon, perks);
    return BG_HasPerk(perks, perkIndex);
}

// The index of text in names ignoring case, -1 when it is none of them.
static int BG_FindNameIndex(const char *text, const char *const *names, int count)
{
    // Scans from the front, so if a table ever held the same name twice, the lower index would
    // win.
    for (int i = 0; i < count; ++i) {
        if (!I_stricmp(text, names[i]))
            return i;
    }
    return -1;
}

// Copies raw bytes to an offset inside the definition, which avoids casting to a typed pointer and
// any alignment demand on the offset. The caller must pass an offset and size that together
// describe one member: a size too large would spill into the member that follows.
static void BG_StoreVehicleField(VehicleDef *vehicleDef, int fieldOffset, const void *value, size_t size)
{
    memcpy(reinterpret_cast<uint8_t *>(vehicleDef) + fieldOffset, value, size);
}

// Kinds stored as the index of a name: 16 bits for the type and the camera mode, 32 for traction.
static bool BG_ParseVehicleNamedKind(VehicleDef *vehicleDef, const char *text, int kind, int fieldOffset)
{
    // The two kinds share a branch because both are 16 bits wide; they differ in the name table
    // and in the error text.
    if (kind == VFT_TYPE || kind == VFT_CAMERAMODE) {
        const bool isType = kind == VFT_TYPE;
        // For example "tank" gives 2 as a vehicle type, and "oldtank" gives 5 as a camera mode.
        // The whole name has to match, so "tank" isn't a camera mode.
        const int index = isType ? BG_FindNameIndex(text, s_vehicleClassNames, ARRAY_COUNT(s_vehicleClassNames))
                                 : BG_FindNameIndex(text, s_vehicleCameraModeNames, ARRAY_COUNT(s_vehicleCameraModeNames));
        // An unknown name raises the error and leaves before the store, so the definition keeps
        // the value it had.
        if (index < 0) {
            Com_Error(ERR_DROP, isType ? "\x15Unknown vehicle type [%s]\n" : "\x15Unknown vehicle camera mode [%s]\n",
                      text);
            return false;
        }
        // Narrowed before storing because the copy takes its size from this variable: copying the
        // 32-bit index would also overwrite the two bytes after the field. The largest index, 7,
        // fits easily.
        const int16_t stored = static_cast<int16_t>(index);
        BG_StoreVehicleField(vehicleDef, fieldOffset, &stored, sizeof(stored));
        return true;
    }
    // Reached for whatever kind isn't a type or camera mode, so it relies on the caller sending
    // just the traction kind here. A new named kind needs its own branch above, or its text would
    // be looked up among the traction names.
    const int32_t index = BG_FindNameIndex(text, s_tractionTypeNames, ARRAY_COUNT(s_tractionTypeNames));
    if (index < 0) {
        Com_Error(ERR_DROP, "\x15Unknown traction type [%s]\n", text);
        return false;
    }
    // Stored at full width, so "TRACTION_TYPE_ALL_WD" writes a four-byte 2.
    BG_StoreVehicleField(vehicleDef, fieldOffset, &index, sizeof(index));
    return true;
}

// Accepts two words, ignoring case, and stores the matching team constant as 32 bits. Other text,
// an empty string included, is an error and leaves the field untouched.
static bool BG_ParseVehicleTeam(VehicleDef *vehicleDef, const char *text, int fieldOffset)
{
    // Left unset here because both accepted words assign it and the remaining branch returns
    // before the store.
    int32_t team;
    if (!I_stricmp(text, "axis")) {
        team = VEH_TEAM_AXIS;
    } else if (!I_stricmp(text, "allies")) {
        team = VEH_TEAM_ALLIES;
    } else {
        Com_Error(ERR_DROP, "unknown team '%s', should be axis or allies\n", text);
        return false;
    }
    BG_StoreVehicleField(vehicleDef, fieldOffset, &team, sizeof(team));
    return true;
}

// Reads the text as a number, scales it to game units and stores a float. Text that doesn't begin
// with a number becomes 0 without an error, since atof has no way to report one; trailing
// characters after a number are ignored.
static void BG_StoreVehicleScaledFloat(VehicleDef *vehicleDef, const char *text, float scale, int fieldOffset)
{
    const float value = static_cast<float>(atof(text)) * scale;
    BG_StoreVehicleField(vehicleDef, fieldOffset, &value, sizeof(value));
}

// Entry point for vehicle fields whose text needs more than a plain copy. True means the text was
// accepted, false that it was unknown or the kind itself was. fieldOffset is in bytes from the
// start of the definition and must belong to a member of the width the kind writes: 16 bits for
// type and camera mode, 32 for the other stored kinds.
bool BG_ParseVehicleFieldKind(VehicleDef *vehicleDef, const char *text, int kind, int fieldOffset)
{
    switch (kind) {
    case VFT_TYPE:
    case VFT_CAMERAMODE:
    case VFT_TRACTION_TYPE:
        return BG_ParseVehicleNamedKind(vehicleDef, text, kind, fieldOffset);
    // A mile is 63360 inches and an hour 3600 seconds, so the factor is 63360 / 3600 = 17.6; "60"
    // is stored as 1056.
    case VFT_MPH_TO_INCHES_PER_SEC:
        BG_StoreVehicleScaledFloat(vehicleDef, text, 17.6f, fieldOffset);
        return true;
    // One unit of game mass stands for a thousand pounds, so "3000" is stored as 3.
    case VFT_POUNDS_TO_GAME_MASS:
        BG_StoreVehicleScaledFloat(vehicleDef, text, 0.001f, fieldOffset);
        return true;
    case VFT_TEAM:
        return BG_ParseVehicleTeam(vehicleDef, text, fieldOffset);
    // Counts as parsed although nothing is written, so a definition may still contain the key
    // without failing.
    case VFT_IGNORED:
        return true;
    // A kind without a case points to a wrong field table rather than bad text, so the message
    // carries the kind's number and the text is left out.
    default:
        ASSERT_MSG(false, "Bad vehicle field type %i\n", kind);
        Com_Error(ERR_DROP, "\x15" "Bad vehicle field type %i\n", kind);
        return false;
    }
}
