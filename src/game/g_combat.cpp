/*
 * Takes a hit from the moment something lands on an entity to its effect. G_DamageEntity picks the
 * route: players, actors and vehicles have the hit handed to a script callback and lose no health
 * in these functions, while plain entities lose it in ApplyNativeDamage, which notifies scripts
 * and then runs the entity's pain or die handler. Scaling uses either the weapon's own location
 * multipliers or the shared table, which G_LoadHitLocDamageTable fills at game start along with
 * the script string ids of the locations. player_die later turns a living client into a body, in
 * an order its steps depend on.
 */
#include "game/g_vehicle_occupants.h"
#include "game/g_combat.h"
#include "game/g_utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "bgame/bg_weapon_ammo.h"
#include "game/g_csindex.h"
#include "game/g_destructible_damage.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_missile.h"
#include "game/g_weapon.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_callbacks.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "game/g_scr_damage.h"
#include "game/g_scr_matchrecord.h"
#include "game/g_scr_vehicle_damage.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_telemetry.h"
#include "game/sentient.h"
#include "live/live_matchrecord.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_configstrings.h"
#include "universal/com_largelocal.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "turret/turret.h"
#include "turret/turret_use.h"

// Indexed by hit location, and used three ways: as the keys of the multiplier table file, as the
// text given to script callbacks, and as the source of the script string ids. Changing a spelling
// or the order therefore changes all three.
const char *g_HitLocNames[HITLOC_NUM] = {
    "none",           "helmet",          "head",           "neck",           "torso_upper",
    "torso_mid",      "torso_lower",     "right_arm_upper", "left_arm_upper", "right_arm_lower",
    "left_arm_lower", "right_hand",      "left_hand",      "right_leg_upper", "left_leg_upper",
    "right_leg_lower", "left_leg_lower", "right_foot",     "left_foot",      "gun",
    "riotshield",
};
// Script string ids in the same order as g_HitLocNames. They are all 0 until
// G_LoadHitLocDamageTable has run, so name lookups mean nothing before that.
uint16_t g_HitLocConstNames[HITLOC_NUM];
// The parser writes into this array as raw bytes at index times sizeof(float), so it has to stay a
// plain run of floats in the order of g_HitLocNames.
float g_fHitLocDamageMult[HITLOC_NUM];

namespace {

constexpr int kMurderLineMask = 0x280e833;
constexpr int kCorpseContents = 0x4000000;
constexpr const char *kHitLocTableFile = "info/mp_lochit_dmgtable";

// These bits belong to different words: linkFlags, pm_flags, otherFlags and clientFlags, in that
// order of prefix. The values 0x1 and 0x2 occur in two of the groups, so a bit tested against the
// wrong word still compiles and gives a wrong answer.
enum : int {
    PLF_WEAPONVIEW_ONLY = 0x4,
    PMF_ZERO_VELOCITY_ON_DEATH = 0x20000,
    OTHERFLAG_NO_DAMAGE = 0x1,
    OTHERFLAG_NO_DEATH = 0x2,
    CLIENT_FLAG_NOCLIP = 0x1,
    CLIENT_FLAG_UFO = 0x2,
};

void WeaponNameOf(Weapon weapon, char *buffer, int size)
{
    if (BG_IsKnownWeapon(weapon))
        BG_GetWeaponName(weapon, buffer, size);
    else
        snprintf(buffer, size, "%s", "none");
}

// The weapon of whatever delivered the hit, when the caller did not give one.
Weapon ResolveWeapon(Weapon weapon, const game_entity_t *inflictor, const game_entity_t *attacker)
{
    // An index of 0 counts as a given weapon here and is returned as it is; G_DamageRiotShield is
    // stricter and replaces that too.
    if (BG_GetWeaponIndex(weapon) != WEAPON_NOT_GIVEN)
        return weapon;
    // The inflictor is asked first, so a hit delivered by a separate entity carries that entity's
    // weapon and not what the attacker happens to hold.
    if (inflictor)
        return G_GetWeaponForEntity(inflictor);
    if (attacker)
        return G_GetWeaponForEntity(attacker);
    return Weapon{};
}

// Melee keeps its full damage. Other hits are multiplied and cut to a whole number: 35 at 0.5 is
// 17.5, so 17. The result is never below 1, so a location with multiplier 0 still passes on a hit
// of 1.
int ScaledDamage(int damage, int mod, int hitLoc, Weapon weapon)
{
    if (mod != MOD_MELEE)
        damage = static_cast<int>(G_GetHitLocationMultiplier(hitLoc, weapon) * static_cast<float>(damage));
    return damage > 0 ? damage : 1;
}

// hitLoc indexes g_HitLocNames directly, so callers must have it in range already. The weapon name
// they pass sits in their own stack buffer, which is why the struct is built right inside the
// callback call.
GScrDamage CallbackDamage(game_entity_t *inflictor, game_entity_t *attacker, int damage, int dflags, int mod,
                          const char *weaponName, const float *point, const float *dir, int hitLoc, int timeOffset)
{
    return GScrDamage{inflictor, attacker, damage, dflags, mod, weaponName, point, dir, g_HitLocNames[hitLoc],
                      timeOffset};
}

// Players and actors: the weapon resolved, the location's multiplier applied, then their callback.
void StartScaledDamageCallback(void (*callback)(game_entity_t *, const GScrDamage &, int), game_entity_t *target,
                               game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                               const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc,
                               int timeOffset, int boneIndex)
{
    // The weapon has to be settled before scaling, because its type decides which multiplier
    // applies. G_DamageClient has already resolved it, so for players this step normally changes
    // nothing.
    weapon = ResolveWeapon(weapon, inflictor, attacker);
    damage = ScaledDamage(damage, mod, hitLoc, weapon);
    char weaponName[64];
    BG_GetWeaponName(weapon, weaponName, sizeof(weaponName));
    callback(target, CallbackDamage(inflictor, attacker, damage, dflags, mod, weaponName, point, dir, hitLoc, timeOffset),
             boneIndex);
}

// False for anything that is not a client, so it can be asked of any entity. The transition into
// last stand does not count as being down.
bool InLastStand(const game_entity_t *ent)
{
    return ent->client && (ent->client->ps.pm_type == PM_LASTSTAND || ent->client->ps.pm_type == PM_REVIVEE);
}

// Zombies mode: a downed player touched by another player's revive weapon is revived, not hurt.
bool RemoteRevive(game_entity_t *target, game_entity_t *attacker, int mod, Weapon weapon)
{
    // True means the hit has been used up and the caller must drop it. The weapon is tested as the
    // caller passed it, before ResolveWeapon, so a hit that names no weapon is not matched to the
    // one in the attacker's hands. An attacker who is down cannot revive.
    if (!Com_SessionMode_IsZombiesGame() || !InLastStand(target) || !attacker || !attacker->client ||
        InLastStand(attacker) || mod != MOD_IMPACT || !BG_IsKnownWeapon(weapon) ||
        !BG_GetWeaponDef(weapon)->isReviveWeapon)
        return false;
    GScr_AddEntity(attacker);
    GScr_Notify(target, scr_const.remote_revive, 1);
    return true;
}

// A player who just went down takes only melee until its last-stand start time (set by
// finishplayerdamage) has passed.
bool InLastStandGrace(const game_entity_t *target, int mod)
{
    // With a start time of 5000, a bullet at 4999 is ignored and one at 5000 counts. InLastStand
    // comes first because it also proves that the target is a client.
    return InLastStand(target) && mod != MOD_MELEE &&
           level.time < G_GetClientState(target->s.number)->lastStandStartTime;
}

// Reads target->client without a test, so it must be called for clients only.
bool ClientRefusesDamage(const game_entity_t *target)
{
    const game_client_t *client = target->client;
    return (client->clientFlags & (CLIENT_FLAG_NOCLIP | CLIENT_FLAG_UFO)) || client->sess.connected != CON_CONNECTED ||
           client->ps.pm_type == PM_DEAD || (client->ps.otherFlags & OTHERFLAG_NO_DAMAGE);
}

// Expects both inflictor and attacker to be set; G_DamageEntity puts the world entity in place of
// a missing one. The order matters: limits on the damage first, then the destructible pieces, then
// health, then the notify, and last the pain or die handler.
void ApplyNativeDamage(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                       const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc,
                       int modelIndex, unsigned int partName, int timeOffset)
{
    // Touch damage (hurt triggers) comes without a direction: the handlers get a zero one.
    vec3_t normalisedDir = {0.0f, 0.0f, 0.0f};
    if (dir)
        Vec3NormalizeTo(dir, normalisedDir);
    // Leaves before the notify, so neither scripts nor handlers learn of a hit on an entity in god
    // mode.
    if (target->flags & FL_GODMODE)
        return;
    if (damage < 1)
        damage = 1;
    // Keeps the entity at 1 health: at 100 health a hit of 150 would leave -50, so it becomes 99.
    // At 1 health the hit becomes 0 but still goes on to the notify and the pain handler. This has
    // to follow the minimum of 1 above, which would otherwise raise that 0 again.
    if ((target->flags & FL_DEMI_GODMODE) && target->health - damage <= 1)
        damage = target->health - 1;
    G_DebugDamagePrint(target, damage);
    // The pieces take the hit first and say what reaches the entity, unless radius damage already
    // passed it to them.
    if (!(dflags & DAMAGE_RADIUS) && target->destructible) {
        // The pieces are damaged either way; DAMAGE_KEEP_FULL_AMOUNT only decides whether the
        // entity loses the full damage or the amount returned here.
        const int entityDamage =
            Destructible_Damage(target, attacker, dir, point, damage, mod, modelIndex, partName, weapon);
        if (!(dflags & DAMAGE_KEEP_FULL_AMOUNT))
            damage = entityDamage;
    }
    // A damage trigger keeps its health however often it is hit, so it goes on reporting hits
    // instead of dying.
    if (target->classname != scr_const.trigger_damage)
        target->health -= damage;
    char weaponName[64];
    WeaponNameOf(weapon, weaponName, sizeof(weaponName));
    // Sent for the killing hit too, ahead of the death notify. Health is already lowered by now,
    // so a script that reads it sees the value after the hit.
    G_DamageNotify(scr_const.damage, target, attacker, dir, point, damage, mod, dflags, modelIndex, partName,
                   weaponName, nullptr);
    // Picked after the damage notify and kept through the death notify, so the die call below uses
    // the handler the entity had at this point.
    const entityHandler_t &handler = entityHandlers[target->handler];
    if (target->health > 0) {
        if (handler.pain)
            handler.pain(target, attacker, damage, point, mod, weapon, normalisedDir, hitLoc, timeOffset);
        return;
    }
    // Limits only the stored health: 50 health hit for 999999 ends at -999, while the die handler
    // still receives the full damage.
    if (target->health < -999)
        target->health = -999;
    GScr_AddEntity(attacker);
    GScr_Notify(target, scr_const.death, 1);
    if (handler.die)
        handler.die(target, inflictor, attacker, damage, mod, weapon, normalisedDir, hitLoc, timeOffset);
}

} // namespace

// Reports the sizes of the static tables to the memory tracker. For g_HitLocNames that is the
// array of pointers, not the text they point to.
void G_RegisterHitLocStorage()
{
    track_set_source_label("g_combat");
    track_static_alloc(g_HitLocNames, sizeof(g_HitLocNames), "g_HitLocNames", TRACK_MISC);
    track_static_alloc(g_HitLocConstNames, sizeof(g_HitLocConstNames), "g_HitLocConstNames", TRACK_MISC);
    track_static_alloc(g_fHitLocDamageMult, sizeof(g_fHitLocDamageMult), "g_fHitLocDamageMult", TRACK_MISC);
}

namespace {

// The first number after the base field types, so fields of this type go to ParseHitLocMultiplier.
// The parse call passes one more than this as its bound on types, so a second custom type would
// have to raise that bound.
constexpr int kHitLocMultiplierField = CSPFT_NUM_BASE_FIELD_TYPES;

// A multiplier is a decimal number and nothing else: text the number reader would take as 0
// would silently change the table.
bool ParseHitLocMultiplier(uint8_t *record, const char *value, int, int offset)
{
    char *end = nullptr;
    const float multiplier = strtof(value, &end);
    // "0.5" passes. "abc" fails because nothing was read, and so does an empty value; "1.5x" fails
    // because text is left after the number.
    if (end == value || *end)
        return false;
    // The record is a byte pointer, so the float is copied in bytewise rather than written through
    // a cast pointer.
    memcpy(record + offset, &multiplier, sizeof(multiplier));
    return true;
}

} // namespace

bool G_ParseHitLocDamageTable(const char *infoString)
{
    // Ties each location name to the byte offset of its float: "neck" is index 3, so with
    // four-byte floats its value lands at offset 12.
    cspField_t fields[HITLOC_NUM];
    for (int i = 0; i < HITLOC_NUM; ++i)
        fields[i] = cspField_t{g_HitLocNames[i], static_cast<int32_t>(i * sizeof(float)), kHitLocMultiplierField};
    // The defaults must be set before parsing, since a location the table leaves out keeps what is
    // set here: 1 for normal damage and 0 for the gun. This also clears the values of an earlier
    // game.
    for (int i = 0; i < HITLOC_NUM; ++i)
        g_fHitLocDamageMult[i] = 1.0f;
    g_fHitLocDamageMult[HITLOC_GUN] = 0.0f;
    return ParseConfigStringToStruct(reinterpret_cast<uint8_t *>(g_fHitLocDamageMult), fields, HITLOC_NUM,
                                     infoString, kHitLocMultiplierField + 1, ParseHitLocMultiplier, nullptr);
}

void G_LoadHitLocDamageTableFromText(const char *infoString)
{
    // ERR_DROP does not return here, so a game does not go on with a table that failed to parse.
    if (!G_ParseHitLocDamageTable(infoString))
        Com_Error(ERR_DROP, "Error parsing hitloc damage table %s\n", kHitLocTableFile);
}

void G_LoadHitLocDamageTable()
{
    // Interned anew at each load, because G_GetHitLocationIndex compares ids and not text.
    for (int i = 0; i < HITLOC_NUM; ++i)
        g_HitLocConstNames[i] = static_cast<uint16_t>(SL_GetStringForGame(g_HitLocNames[i], SCR_SYS_GAME));
    // Every game start reads the table its map's files hold.
    LargeLocal buffer(INFO_STRING_FILE_BUFFER_SIZE);
    G_LoadHitLocDamageTableFromText(Com_LoadInfoString(kHitLocTableFile, "hitloc damage table", "LOCDMGTABLE",
                                                       static_cast<char *>(buffer.GetBuf())));
}

unsigned int G_GetHitLocationString(int hitLoc)
{
    ASSERT(hitLoc >= 0 && hitLoc < HITLOC_NUM);
    return g_HitLocConstNames[hitLoc];
}

// A name that matches no location gives HITLOC_NONE and no error, so callers that need to tell a
// misspelt name from "none" must check it themselves.
int G_GetHitLocationIndex(unsigned int name)
{
    for (int i = 0; i < HITLOC_NUM; ++i) {
        if (g_HitLocConstNames[i] == name)
            return i;
    }
    return HITLOC_NONE;
}

// Bullet, grenade and projectile weapons bring their own multipliers; other types, and weapon
// index 0, use the shared table. The weapon must be resolved first, because its definition is
// looked up for every index but 0.
float G_GetHitLocationMultiplier(int hitLoc, Weapon weapon)
{
    ASSERT(hitLoc >= 0 && hitLoc < HITLOC_NUM);
    if (BG_GetWeaponIndex(weapon) != 0) {
        const int type = BG_GetWeaponDef(weapon)->weaponType;
        if (type == WEAPTYPE_BULLET || type == WEAPTYPE_GRENADE || type == WEAPTYPE_PROJECTILE)
            return BG_GetLocationDamageMultiplier(weapon, hitLoc);
    }
    return g_fHitLocDamageMult[hitLoc];
}

// A vehicle seat's gun is no weapon of the player's here: the vehicle's hits name their own.
Weapon G_GetWeaponForEntity(const game_entity_t *ent)
{
    if (!ent->client)
        return ent->s.weapon;
    const player_state_t *ps = &ent->client->ps;
    // The number is used as an index into g_entities, so one outside the range, the world's
    // included, falls through to the weapon in the player's view.
    if ((ps->eFlags & EF_TURRET) && ps->viewlocked_entNum >= 0 && ps->viewlocked_entNum < ENTITYNUM_WORLD)
        return g_entities[ps->viewlocked_entNum].s.weapon;
    return BG_GetViewmodelWeapon(ps);
}

// Compares the text exactly, case included, against the name of each means of death. An unknown
// name is reported as an error on that script parameter, so the script's author sees which
// argument was wrong.
int G_MeansOfDeathFromScriptParam(unsigned int paramIndex)
{
    const unsigned int name = Scr_GetConstString(SCRIPTINSTANCE_SERVER, paramIndex);
    for (int mod = 0; mod < MOD_COUNT; ++mod) {
        if (!strcmp(SL_ConvertToString(name), G_MeansOfDeathName(mod)))
            return mod;
    }
    Scr_ParamErrorf(SCRIPTINSTANCE_SERVER, paramIndex, "Unknown means of death \"%s\"\n", SL_ConvertToString(name));
    return MOD_UNKNOWN;
}

// The kinds are tried in order: client, actor, vehicle, then plain entity. The three special ones
// do their own takedamage test and weapon lookup, so they must be sent off before the steps below
// that serve plain entities.
void G_DamageEntity(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc, int modelIndex,
                    unsigned int partName, int timeOffset, int boneIndex)
{
    ASSERT(hitLoc >= 0 && hitLoc < HITLOC_NUM);
    if (target->client) {
        G_DamageClient(target, inflictor, attacker, dir, point, damage, dflags, mod, weapon, hitLoc, modelIndex,
                       partName, timeOffset, boneIndex);
        return;
    }
    // Comes after the client branch on purpose: G_DamageClient must first see whether the hit is a
    // revive and then drops shield hits itself.
    if (hitLoc == HITLOC_RIOTSHIELD)
        return;
    if (target->actor) {
        G_DamageActor(target, inflictor, attacker, dir, point, damage, dflags, mod, weapon, hitLoc, modelIndex,
                      partName, timeOffset, boneIndex);
        return;
    }
    if (target->vehicle) {
        G_DamageVehicle(target, inflictor, attacker, dir, point, damage, dflags, mod, weapon, hitLoc, modelIndex,
                        partName, timeOffset, boneIndex);
        return;
    }
    if (!target->takedamage)
        return;
    if (!inflictor)
        inflictor = &g_entities[ENTITYNUM_WORLD];
    if (!attacker)
        attacker = &g_entities[ENTITYNUM_WORLD];
    // The inflictor is set by now, so the attacker's weapon is not consulted here, unlike in
    // ResolveWeapon. A hit without an inflictor takes the world entity's weapon.
    if (BG_GetWeaponIndex(weapon) == WEAPON_NOT_GIVEN)
        weapon = G_GetWeaponForEntity(inflictor);
    ApplyNativeDamage(target, inflictor, attacker, dir, point, damage, dflags, mod, weapon, hitLoc, modelIndex,
                      partName, timeOffset);
}

void G_DamageClient(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc, int,
                    unsigned int, int timeOffset, int boneIndex)
{
    // Runs before the tests below so that a revive also works with zero damage or on a player who
    // currently takes none.
    if (RemoteRevive(target, attacker, mod, weapon))
        return;
    if (!target->takedamage || damage <= 0 || hitLoc == HITLOC_RIOTSHIELD || ClientRefusesDamage(target))
        return;
    weapon = ResolveWeapon(weapon, inflictor, attacker);
    // The grace test comes before the match record and the callback, so an ignored hit leaves no
    // trace in either.
    if (InLastStandGrace(target, mod))
        return;
    if (G_MatchRecordOnline() && attacker && attacker->client)
        MatchRecorder_AddHitLocation(attacker->s.number, hitLoc);
    StartScaledDamageCallback(GScr_PlayerDamage, target, inflictor, attacker, dir, point, damage, dflags, mod,
                              weapon, hitLoc, timeOffset, boneIndex);
    // The spawn system judges every hit on a player for a bad spawn or a spawn-camping attacker.
    char weaponName[64];
    // Runs after the script callback has returned. The name is fetched again because the helper's
    // buffer was local to it, and an unknown weapon is passed with class 0.
    BG_GetWeaponName(weapon, weaponName, sizeof(weaponName));
    SpawnSystem_CheckBadSpawn(target, attacker, weaponName,
                              BG_IsKnownWeapon(weapon) ? BG_GetWeaponDef(weapon)->weaponClass : 0);
}

// Damage and health are both checked so that a dead actor starts no more callbacks. Model and part
// are ignored here; only the bone index goes on to the script.
void G_DamageActor(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                   const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc, int,
                   unsigned int, int timeOffset, int boneIndex)
{
    if (!target->takedamage || damage <= 0 || target->health <= 0)
        return;
    StartScaledDamageCallback(GScr_ActorDamage, target, inflictor, attacker, dir, point, damage, dflags, mod,
                              weapon, hitLoc, timeOffset, boneIndex);
}

// Unlike players and actors, a vehicle gets the damage without a location multiplier, and its
// callback receives the model and part that were hit instead of the bone.
void G_DamageVehicle(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                     const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc, int modelIndex,
                     unsigned int partName, int timeOffset, int)
{
    if (!target->takedamage || damage <= 0 || target->health <= 0)
        return;
    weapon = ResolveWeapon(weapon, inflictor, attacker);
    // The immunity test takes the weapon into account, so it must follow ResolveWeapon.
    if (VEH_IsImmuneToDamage(target, mod, dflags, weapon))
        return;
    // Starts at 0, so the hit counts as one from above or the side unless the check below sets it.
    int underneath = 0;
    VEH_CheckUnderneathHit(target, attacker, inflictor, point, mod, weapon, &underneath);
    char weaponName[64];
    BG_GetWeaponName(weapon, weaponName, sizeof(weaponName));
    // A hit that names no part is reported as unknown_location, so the script is not handed an
    // empty string id.
    GScr_VehicleDamage(target,
                       CallbackDamage(inflictor, attacker, damage, dflags, mod, weaponName, point, dir, hitLoc,
                                      timeOffset),
                       underneath != 0, modelIndex, partName ? partName : scr_const.unknown_location);
}

// Calls the player callback directly, because G_DamageClient drops hits with the shield location.
// The damage is not scaled and the bone index is always 0.
void G_DamageRiotShield(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                        const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int timeOffset)
{
    const int index = BG_GetWeaponIndex(weapon);
    if (index == 0 || index == WEAPON_NOT_GIVEN)
        weapon = inflictor ? G_GetWeaponForEntity(inflictor) : attacker ? G_GetWeaponForEntity(attacker) : Weapon{};
    char weaponName[64];
    BG_GetWeaponName(weapon, weaponName, sizeof(weaponName));
    GScr_PlayerDamage(target,
                      CallbackDamage(inflictor, attacker, damage, dflags, mod, weaponName, point, dir,
                                     HITLOC_RIOTSHIELD, timeOffset),
                      0);
}

void G_DamageNotify(unsigned int notifyName, game_entity_t *target, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int mod, int dflags, int modelIndex, unsigned int partName,
                    const char *weaponName, game_entity_t *inflictor)
{
    static const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const char *modelName = "";
    const char *tagName = "";
    char modelBuffer[256] = "";
    // modelIndex counts from 1 for attached models and 0 means the entity itself, so 3 is slot 2.
    // A destructible target skips this lookup and reports empty model and tag names.
    if (modelIndex != 0 && !target->destructible) {
        const int slot = modelIndex - 1;
        SV_GetConfigstring(CS_MODELS + target->attachModelNames[slot], modelBuffer, sizeof(modelBuffer));
        modelName = modelBuffer;
        // A vehicle's attachment without a tag is reported with neither model nor tag; on other
        // entities a missing tag trips the assert.
        if (target->attachTagNames[slot])
            tagName = SL_ConvertToString(target->attachTagNames[slot]);
        else if (target->vehicle)
            modelName = "";
        else
            ASSERT(target->attachTagNames[slot]);
    }
    // Pushed last argument first.
    GScr_AddEntityOrUndefined(inflictor ? inflictor : attacker);
    Scr_AddString(SCRIPTINSTANCE_SERVER, weaponName);
    Scr_AddInt(SCRIPTINSTANCE_SERVER, dflags);
    Scr_AddString(SCRIPTINSTANCE_SERVER, partName ? SL_ConvertToString(partName) : "");
    Scr_AddString(SCRIPTINSTANCE_SERVER, tagName);
    Scr_AddString(SCRIPTINSTANCE_SERVER, modelName);
    GScr_AddMeansOfDeath(mod);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, point ? point : zero);
    Scr_AddVector(SCRIPTINSTANCE_SERVER, dir ? dir : zero);
    GScr_AddEntityOrUndefined(attacker);
    Scr_AddInt(SCRIPTINSTANCE_SERVER, damage);
    // The count must equal the pushes above. Scripts receive them in reverse: damage, attacker,
    // direction, point, means of death, model, tag, part, flags, weapon, and last the inflictor,
    // or the attacker when no inflictor was given.
    GScr_Notify(target, notifyName, 11);
}

namespace {

// Lists the living move types, so a client that is already PM_DEAD or PM_DEAD_LINKED fails and a
// second death for the same player stops early.
bool CanDie(const player_state_t &ps)
{
    const int type = ps.pm_type;
    const bool aliveType = type == PM_NORMAL || type == PM_NORMAL_LINKED || type == PM_LASTSTAND ||
                           type == PM_REVIVEE || type == PM_LASTSTAND_TRANSITION;
    return aliveType && !(ps.otherFlags & OTHERFLAG_NO_DEATH);
}

// A turret's kill belongs to whoever placed it.
game_entity_t *KillCredit(game_entity_t *attacker)
{
    // A turret without a defined owner keeps the kill itself, and a null attacker comes back as
    // null.
    if (attacker && attacker->s.eType == ET_TURRET && attacker->r.ownerNum.isDefined())
        return attacker->r.ownerNum.ent();
    return attacker;
}

int DeathEffectType(int mod, Weapon weapon)
{
    // Null for an unknown weapon, so each use below tests it and falls back to the plain value:
    // melee without a known weapon is 3, suicide is 6 and the default is 0. A suicide with a
    // grenade weapon gives the same 5 as the explosive causes.
    const WeaponDef *def = BG_IsKnownWeapon(weapon) ? BG_GetWeaponDef(weapon) : nullptr;
    switch (mod) {
    case MOD_BURNED:
        return 2;
    case MOD_GRENADE:
    case MOD_GRENADE_SPLASH:
    case MOD_PROJECTILE:
    case MOD_PROJECTILE_SPLASH:
    case MOD_EXPLOSIVE:
        return 5;
    case MOD_MELEE:
    case MOD_BAYONET:
        return def && def->weaponType == WEAPTYPE_RIOTSHIELD ? 7 : 3;
    case MOD_HEAD_SHOT:
        return 4;
    case MOD_SUICIDE:
        return def && def->weaponType == WEAPTYPE_GRENADE ? 5 : 6;
    default:
        return def && BG_IsSpreadWeaponClass(def->weaponClass) ? 1 : 0;
    }
}

void LookAtKiller(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker)
{
    // The dying player never counts as the killer, so after a suicide the yaw points to the
    // inflictor if that is another entity, and otherwise stays as it was. The yaw is cut to whole
    // degrees: 87.9 becomes 87.
    const game_entity_t *killer = attacker && attacker != self     ? attacker
                                  : inflictor && inflictor != self ? inflictor
                                                                   : nullptr;
    player_state_t &ps = self->client->ps;
    if (!killer) {
        ps.deathYaw = static_cast<int>(self->r.currentAngles[1]);
        return;
    }
    vec3_t toKiller;
    Vec3Sub(killer->r.currentOrigin, self->r.currentOrigin, toKiller);
    ps.deathYaw = static_cast<int>(Vec3ToYaw(toKiller));
}

// Two notifies, each with its own three values pushed last argument first. The pushes and the
// counts go together, so a value added to one must be counted in that one.
void NotifyDeath(game_entity_t *self, game_entity_t *attacker, int mod, const char *weaponName)
{
    const player_state_t &ps = self->client->ps;
    Scr_AddInt(SCRIPTINSTANCE_SERVER, ps.poisoned);
    Scr_AddBool(SCRIPTINSTANCE_SERVER, ps.visionSetLerpRatio > 0.001f);
    GScr_AddEntityOrUndefined(attacker);
    GScr_Notify(self, scr_const.flared_or_tabuned_death, 3);
    Scr_AddString(SCRIPTINSTANCE_SERVER, weaponName);
    Scr_AddBool(SCRIPTINSTANCE_SERVER, mod == MOD_HEAD_SHOT);
    GScr_AddEntityOrUndefined(attacker);
    GScr_Notify(self, scr_const.death, 3);
}

// The body lies down: a lower box and corpse contents, and the dead player's handler.
void LayDownBody(game_entity_t *self)
{
    // The world's lookup depends on the box, so the entity is taken out before its height changes
    // and put back afterwards. The handler is switched last, so a later die or pain call no longer
    // reaches the living player's handler.
    SV_UnlinkEntity(self);
    self->r.maxs[2] = 30.0f;
    ASSERT(self->r.maxs[2] >= self->r.mins[2]);
    SV_LinkEntity(self);
    self->health = 0;
    self->handler = ENT_HANDLER_CLIENT_DEAD;
}

enum : int {
    STICK_TO_ALL = 1,
    OFFHAND_SLOT_EQUIPMENT = 3,
    WEAPINVENTORY_ITEM = 2,
    WEAPFLAG_OFFHAND_COOKING = 0x2,
};

constexpr float kCookedDropHeight = 40.0f;
constexpr float kCookedDropSpeed = 160.0f;

// The weapon a cooking player holds: the offhand while an offhand is being cooked.
Weapon CookedWeapon(const player_state_t &ps)
{
    return (ps.weapFlags & WEAPFLAG_OFFHAND_COOKING) ? ps.offHandWeapon : ps.weapon;
}

} // namespace

// A player killed while cooking a grenade lets it fall, still live, with the fuse it had left.
void G_DebugDamagePrint(const game_entity_t *target, int damage)
{
    // Called before health is lowered, so it shows the health from before the hit, and the damage
    // before any destructible pieces reduce it.
    if (Dvar_GetBool(g_debugDamage))
        Com_Printf(CON_CHANNEL_SERVER, "target:%i health:%i damage:%i\n", target->s.number, target->health, damage);
}

void G_DropCookedGrenade(game_entity_t *ent)
{
    player_state_t &ps = ent->client->ps;
    // A time left of 0 means nothing is being cooked. Players in a vehicle drop nothing, which is
    // why player_die calls this before it takes them out of the vehicle.
    if (!ps.grenadeTimeLeft || (ps.eFlags & EF_VEHICLE))
        return;
    const Weapon weapon = CookedWeapon(ps);
    if (!BG_GetWeaponIndex(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->offhandSlot == OFFHAND_SLOT_EQUIPMENT ||
        (def->inventoryType == WEAPINVENTORY_ITEM && Dvar_GetBool(tu_dontDropKillstreakOnDeath)))
        return;
    vec3_t velocity;
    for (float &axis : velocity)
        axis = G_CRandomFloat() * kCookedDropSpeed;
    vec3_t origin;
    Vec3Copy(ent->r.currentOrigin, origin);
    // Raised 40 units, so from a height of 100 it starts at 140, except for a grenade that sticks
    // to everything.
    if (def->stickiness != STICK_TO_ALL)
        origin[2] += kCookedDropHeight;
    G_FireGrenade(ent, origin, velocity, weapon, G_GetHeldWeaponCamo(&ps, weapon), true, ps.grenadeTimeLeft);
}

void player_die(game_entity_t *self, game_entity_t *inflictor, game_entity_t *attacker, int damage, int mod,
                Weapon weapon, const float *dir, int hitLoc, int timeOffset)
{
    ASSERT(bgs == &level_bgs);
    player_state_t &ps = self->client->ps;
    // Only the horizontal speed is cleared, so a player killed in the air still falls.
    if (ps.pm_flags & PMF_ZERO_VELOCITY_ON_DEATH) {
        ps.velocity[0] = 0.0f;
        ps.velocity[1] = 0.0f;
    }
    char weaponName[64];
    WeaponNameOf(weapon, weaponName, sizeof(weaponName));
    // Comes before KillCredit, so the recorder gets the attacker as passed in, a turret included.
    if (G_MatchRecordOnline() && attacker)
        MatchRecorder_AddKill(self->s.number, attacker->s.number, weaponName, hitLoc);
    if (!CanDie(ps)) {
        Com_Printf(CON_CHANNEL_ERROR, "Aborting player_die(). Client %d has move type %d\n", self->s.number,
                   ps.pm_type);
        return;
    }
    if ((ps.eFlags & EF_TURRET) && !(ps.eFlags2 & EF2_REMOTE_CONTROL))
        Turret_ReleaseUser(&g_entities[ps.viewlocked_entNum]);
    // Everything after this sees the turret's owner as the attacker: the notifies, the script
    // callback and the direction the body faces.
    attacker = KillCredit(attacker);
    NotifyDeath(self, attacker, mod, weaponName);
    ps.dmgType = DeathEffectType(mod, weapon);
    const int deathAnimDuration =
        G_PlayerAnimScriptEvent(self, ANIM_ET_DEATH, reinterpret_cast<int32_t *>(G_GetRandomSeed()));
    // Set before the callback, so scripts already see a dead player, and a player_die started from
    // inside it stops at CanDie. A linked player stays linked in death.
    ps.pm_type = ps.pm_type == PM_NORMAL_LINKED ? PM_DEAD_LINKED : PM_DEAD;
    GScr_PlayerKilled(self,
                      CallbackDamage(inflictor, attacker, damage, 0, mod, weaponName, nullptr, dir, hitLoc,
                                     timeOffset),
                      deathAnimDuration);
    G_DropCookedGrenade(self);
    // A body can still be hit. These two lines come before the early returns, so they hold for
    // remote-control and weapon-view players too, who keep their box, health and handler.
    self->takedamage = 1;
    self->r.contents = kCorpseContents;
    if (ps.eFlags2 & EF2_REMOTE_CONTROL) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Aborting player_die(). Client %d has EF2_REMOTE_CONTROL\n", self->s.number);
        return;
    }
    if (ps.linkFlags & PLF_WEAPONVIEW_ONLY) {
        Com_Printf(CON_CHANNEL_SYSTEM, "Aborting player_die(). Client %d has PLF_WEAPONVIEW_ONLY\n",
                   self->s.number);
        return;
    }
    // Roll is removed before the angles are copied to the view below, so both end up level.
    self->r.currentAngles[2] = 0.0f;
    LookAtKiller(self, inflictor, attacker);
    Vec3Copy(self->r.currentAngles, ps.viewangles);
    self->s.eventParm = 0;
    self->s.loopSoundFade = 0;
    if (self->sentient)
        Sentient_Died(self->sentient);
    if (ps.eFlags & EF_VEHICLE)
        VEH_PlayerExitVehicle(self, 0, "player_die");
    LayDownBody(self);
}

void G_MurderLine(game_entity_t *self, Weapon weapon, const vec3_t start, const vec3_t end)
{
    // Each entity dies once, and a trace that makes no headway ends the line: overlapping
    // entities would otherwise hand the line back and forth forever.
    bool damaged[MAX_GENTITY_COUNT] = {};
    vec3_t from;
    Vec3Copy(start, from);
    int ignore = self->s.number;
    for (;;) {
        TraceResults trace;
        // Each pass starts at the last hit point and ignores just the entity hit there, so the
        // line goes through one entity after another.
        G_TracePriority(&trace, from, end, ignore, kMurderLineMask, nullptr);
        if (trace.fraction >= 1.0f || trace.hitType != TRACE_HITTYPE_ENTITY)
            return;
        const int hitNum = trace.hitId;
        if (hitNum == ENTITYNUM_WORLD || hitNum == self->s.number || trace.fraction <= 0.0f)
            return;
        vec3_t hitPoint;
        // With x running from 0 to 100 and a fraction of 0.25 the hit is at 25, and the next trace
        // covers 25 to 100.
        for (int i = 0; i < 3; ++i)
            hitPoint[i] = from[i] + trace.fraction * (end[i] - from[i]);
        vec3_t dir;
        Vec3Sub(hitPoint, from, dir);
        game_entity_t *hit = &g_entities[hitNum];
        // An entity that takes no damage, or was already struck, does not stop the line; it is
        // only passed through.
        if (hit->takedamage && !damaged[hitNum]) {
            damaged[hitNum] = true;
            // The trace's part group serves as the hit location, so the usual routing and scaling
            // apply. As MOD_IMPACT, a revive weapon in Zombies mode revives a downed player on the
            // line instead of killing.
            G_DamageEntity(hit, self, self, dir, hitPoint, 999999, 0, MOD_IMPACT, weapon, trace.partGroup,
                           trace.modelIndex, trace.partName, 0, trace.partIndex);
        }
        Vec3Copy(hitPoint, from);
        ignore = hitNum;
    }
}

void PlayerCmd_MurderLine(scr_entref_t entref)
{
    game_entity_t *self = GScr_GetPlayerEntityForMethod(entref);
    vec3_t start, end;
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, start);
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 1, end);
    const char *name = Scr_GetString(SCRIPTINSTANCE_SERVER, 2);
    const Weapon weapon = BG_GetWeaponForName(name, BG_FindWeaponIndexForName);
    // Index 0 means the name matched no weapon, so the error is raised on parameter 2 before any
    // entity is touched.
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_ParamErrorf(SCRIPTINSTANCE_SERVER, 2, "Unknown weapon name \"%s\".\n", name);
        return;
    }
    G_MurderLine(self, weapon, start, end);
}
