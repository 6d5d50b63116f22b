/*
 * Applies health changes, damage and explosion effects that scripts ask for, reading the arguments
 * from the script VM. ScrCmd_DoDamage starts a hit by handing it to G_DamageEntity; the finish
 * methods complete one, taking the values back as script arguments and lowering the health. For a
 * player the path runs from the argument struct through the god-mode tests and the feedback in the
 * player state to the health loss, then to pain, last stand or death. An actor takes a shorter
 * path without last stand. Pain and death work specific to the entity type is reached through the
 * entityHandlers table.
 */
#include "game/g_scr_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_animscript.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/g_combat.h"
#include "game/g_items.h"
#include "game/g_main.h"
#include "game/g_means_of_death.h"
#include "game/g_missile_impact.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_scr_player_spawn.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_scr_types.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "glass/glass_server.h"
#include "game/g_destructible_damage.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "turret/turret_use.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int32_t {
    FL_MARTYRDOM = 0x8000,
    OTHERFLAG_INVULNERABLE = 0x1,
    DAMAGE_DESTRUCTIBLE_PASSED = 0x10,
    // Bits combined in the event's un1 byte: 4 alone is a body hit, 5 a head hit, and 2 is added
    // once the hit proves fatal, giving 6 or 7.
    BULLET_HIT_UN1 = 4,
    BULLET_HIT_HEAD = 1,
    BULLET_HIT_FATAL = 0x2,
    SURF_TYPE_FLESH = 7,
    IMPACT_BULLET_LARGE = 2,
    IMPACT_BULLET_XTREME = 4,
    // KillPlayer also gives this value to a player whose health ended at exactly 0.
    HEALTH_FLOOR = -999,
    LASTSTAND_START_DELAY = 500,
    // Inclusive range of weapon states that count as being on a turret, tested beside EF_TURRET
    // when last stand begins.
    WEAPON_STATE_TURRET_FIRST = 44,
    WEAPON_STATE_TURRET_LAST = 46,
    GROUND_TRACE_MASK = 0x811,
};

// Animation script events of last stand.
enum : int {
    ANIM_ET_STAND_TO_LASTSTAND = 28,
    ANIM_ET_CROUCH_TO_LASTSTAND = 29,
    ANIM_ET_PRONE_TO_LASTSTAND = 30,
};

constexpr float kDestructibleInner = 10.0f;
constexpr float kDestructibleRadius = 400.0f;
// Measured from the raised effect origin: with the lift of 1, the trace ends 16 units below the
// point the script gave.
constexpr float kGroundTraceDepth = 17.0f;

// Damage direction classes of dmgDirection: front, back, right and left of the view.
enum : int {
    DMG_DIR_BACK = 1,
    DMG_DIR_FRONT = 2,
    DMG_DIR_LEFT = 3,
    DMG_DIR_RIGHT = 4,
};

// Kinds of dmgType.
enum : int {
    DMG_TYPE_BULLET = 0,
    DMG_TYPE_SPREAD = 1,
    DMG_TYPE_BURNED = 2,
    DMG_TYPE_MELEE = 3,
    DMG_TYPE_HEADSHOT = 4,
    DMG_TYPE_EXPLOSIVE = 5,
    DMG_TYPE_SUICIDE = 6,
    DMG_TYPE_SHIELD_MELEE = 7,
};

// Hands the server's index lookup to the shared name resolver. A caller that must refuse bad names
// tests BG_GetWeaponIndex for 0, as ScrCmd_FakeFire does.
Weapon RegisteredWeapon(const char *name)
{
    return BG_GetWeaponForName(name, G_GetWeaponIndexForName);
}

// finishplayerdamage's eleven arguments, read in order.
struct PlayerDamage : GScrDamageArgs {
    int boneIndex;
};

// Undefined is an accepted value: it zeroes the output, so the vector is always filled, and the
// result of false tells a missing vector from a zero one the script really gave.
bool ReadOptionalVector(unsigned int index, vec3_t out)
{
    if (Scr_GetType(kInst, index) == VAR_UNDEFINED) {
        out[0] = out[1] = out[2] = 0.0f;
        return false;
    }
    Scr_GetVector(kInst, index, out);
    return true;
}

// False when the hit is on the riot shield, which the damage routine already reported.
bool ReadPlayerDamage(PlayerDamage *d)
{
    GScr_ReadDamageArgs(d);
    if (d->hitLoc == HITLOC_RIOTSHIELD)
        return false;
    // Read only after the shield test, so a shield hit leaves boneIndex as the caller initialised
    // it.
    d->boneIndex = Scr_GetInt(kInst, 10);
    return true;
}

// A head shot is a means of its own, so it is listed beside the two bullet kinds; without it head
// hits would spawn no impact event.
bool IsBulletMeans(int mod)
{
    return mod == MOD_PISTOL_BULLET || mod == MOD_RIFLE_BULLET || mod == MOD_HEAD_SHOT;
}

// The bullet impact on a body, placed relative to the body's origin.
game_entity_t *SpawnBodyHitEvent(const game_entity_t *victim, const float *origin, const PlayerDamage &d)
{
    vec3_t bodyPoint;
    // The event position is an offset, not a world point: a hit at (110, 50, 60) on a body at
    // (100, 50, 0) is sent as (10, 0, 60).
    Vec3Sub(d.point, origin, bodyPoint);
    game_entity_t *body = G_SpawnTempEntity(bodyPoint, EV_BULLET_HIT);
    body->s.weapon = d.weapon;
    body->s.eventParm = Vec3ToByteDir(d.dir);
    body->s.surfType = SURF_TYPE_FLESH;
    // Mind the field names: otherEntityNum carries the attacker and attackerEntityNum the body
    // that was hit.
    body->s.otherEntityNum = static_cast<int16_t>(d.attacker->s.number);
    body->s.attackerEntityNum = static_cast<int16_t>(victim->s.number);
    body->s.eventParms[0] = d.boneIndex;
    body->s.un1 = static_cast<uint8_t>(BULLET_HIT_UN1 + (d.hitLoc == HITLOC_HEAD ? BULLET_HIT_HEAD : 0));
    return body;
}

// The two bullet impacts: one on the body for everybody but the victim, one for the victim.
game_entity_t *SpawnBulletHitEvents(const game_entity_t *victim, const PlayerDamage &d, const WeaponDef *def)
{
    game_entity_t *body = SpawnBodyHitEvent(victim, victim->client->ps.origin, d);
    // A set bit keeps the event from that client. The victim's bit is added here, while the
    // victim's own event below sets every bit of the word except that one. The shift needs a
    // client number below 32.
    body->s.clientMask[0] |= 1u << victim->s.number;

    // Impact types 2, 3 and 4 use the large event; anything outside, such as 1 or 5, the small
    // one.
    const bool large = def->impactType >= IMPACT_BULLET_LARGE && def->impactType <= IMPACT_BULLET_XTREME;
    game_entity_t *own = G_SpawnTempEntity(d.point, large ? EV_BULLET_HIT_CLIENT_LARGE : EV_BULLET_HIT_CLIENT_SMALL);
    own->s.weapon = d.weapon;
    own->s.surfType = SURF_TYPE_FLESH;
    own->s.otherEntityNum = static_cast<int16_t>(d.attacker->s.number);
    own->s.clientNum = static_cast<uint8_t>(victim->s.number);
    own->s.clientMask[0] = ~(1u << victim->s.number);
    return body;
}

// Sorts the yaw of the damage direction, taken relative to the view yaw, into quarters of 90
// degrees. With a view yaw of 90, a direction yaw of 180 gives 90 and returns DMG_DIR_RIGHT; a yaw
// of 10 gives 280 and returns DMG_DIR_LEFT. A value on a boundary goes to the quarter above it: 45
// is right, 135 back, 225 left and 315 front. A hit without a direction counts as front.
int DamageDirection(const player_state_t &ps, const PlayerDamage &d)
{
    if (!d.hasDir)
        return DMG_DIR_FRONT;
    const float yaw = AngleNormalize360(Vec3ToYaw(d.dir) - ps.viewangles[1]);
    if (yaw >= 315.0f || yaw < 45.0f)
        return DMG_DIR_FRONT;
    if (yaw >= 135.0f && yaw < 225.0f)
        return DMG_DIR_BACK;
    // Front and back have already returned, so what passes here lies from 45 up to 135.
    if (yaw < 135.0f)
        return DMG_DIR_RIGHT;
    return DMG_DIR_LEFT;
}

// The weapon matters only for melee and for the means not listed, where a spread weapon class is
// told from a plain bullet. A null definition is allowed and ends as plain melee or bullet.
int DamageType(int mod, const WeaponDef *def)
{
    switch (mod) {
    case MOD_GRENADE:
    case MOD_GRENADE_SPLASH:
    case MOD_PROJECTILE:
    case MOD_PROJECTILE_SPLASH:
    case MOD_EXPLOSIVE:
        return DMG_TYPE_EXPLOSIVE;
    case MOD_MELEE:
    case MOD_BAYONET:
        return def && def->weaponType == WEAPTYPE_RIOTSHIELD ? DMG_TYPE_SHIELD_MELEE : DMG_TYPE_MELEE;
    case MOD_HEAD_SHOT:
        return DMG_TYPE_HEADSHOT;
    case MOD_SUICIDE:
        return DMG_TYPE_SUICIDE;
    case MOD_BURNED:
        return DMG_TYPE_BURNED;
    default:
        return def && BG_IsSpreadWeaponClass(def->weaponClass)
                   ? DMG_TYPE_SPREAD
                   : DMG_TYPE_BULLET;
    }
}

// The frame's damage count takes the hit as the script gave it, before a demi-god cuts it.
void RecordDamageTaken(game_entity_t *player, const PlayerDamage &d, int damage)
{
    game_client_t *client = player->client;
    client->damageCount += damage;
    if (d.hasDir) {
        Vec3Copy(d.dir, client->damageDir);
        client->damageFromWorld = 0;
    } else {
        // Without a direction, damageDir holds the player's own origin, and damageFromWorld is
        // what tells a reader not to take it as a direction.
        Vec3Copy(client->ps.origin, client->damageDir);
        client->damageFromWorld = 1;
    }
}

// Works on the damage left after the demi-god cut. With 10 per point and a maximum of 750, a hit
// of 100 adds min(1000, 750) = 750; on top of 300 still running, the sum of 1050 is cut back to
// 750. The duration restarts from that new total.
void RecordDamageFeedback(game_entity_t *player, const PlayerDamage &d, int damage, const WeaponDef *def)
{
    player_state_t &ps = player->client->ps;
    // The script's damage may be any int: the slow-down is capped before it becomes an int.
    const float maxTime = Dvar_GetFloat(player_dmgtimer_maxTime);
    const float slowdown = static_cast<float>(damage) * Dvar_GetFloat(player_dmgtimer_timePerPoint);
    ps.damageTimer += static_cast<int>(std::min(slowdown, maxTime));
    ps.damageTimer = std::min(ps.damageTimer, static_cast<int>(maxTime));
    ps.damageDuration = ps.damageTimer;
    ps.dmgDirection = DamageDirection(ps, d);
    ps.dmgType = DamageType(d.mod, def);
}

// Prone is tested before ducked, so a player with both flags set gets the prone event.
int LastStandEvent(const player_state_t &ps)
{
    if (ps.pm_flags & PMF_PRONE)
        return ANIM_ET_PRONE_TO_LASTSTAND;
    if (ps.pm_flags & PMF_DUCKED)
        return ANIM_ET_CROUCH_TO_LASTSTAND;
    return ANIM_ET_STAND_TO_LASTSTAND;
}

// The result points into d for the point and direction, so d must outlive it. Missing vectors
// become null. The damage is passed separately because it may have been scaled or cut since the
// script gave it.
GScrDamage CallbackValues(const PlayerDamage &d, int damage)
{
    return GScrDamage{d.inflictor, d.attacker, damage, d.dflags, d.mod, d.weaponName,
                      d.hasPoint ? d.point : nullptr, d.hasDir ? d.dir : nullptr,
                      SL_ConvertToString(G_GetHitLocationString(d.hitLoc)), d.timeOffset};
}

// ApplyPlayerDamage comes here only while lastStandFlag is clear, and the flag is set before the
// script callback. The event and the saved stance bits both come from the movement flags. The
// callback runs last, when the player is already marked as in last stand and has left any turret.
void EnterLastStand(game_entity_t *player, const PlayerDamage &d, int damage)
{
    game_client_t *client = player->client;
    player_state_t &ps = client->ps;
    G_PlayerAnimScriptEvent(player, LastStandEvent(ps), nullptr);
    client->lastStandFlag = 1;
    client->lastStandStanceFlags = ps.pm_flags & (PMF_PRONE | PMF_DUCKED);
    // The stored start lies 500 ahead of the level time: a hit at 12000 stores 12500.
    G_GetClientState(player->s.number)->lastStandStartTime = level.time + LASTSTAND_START_DELAY;
    const bool onTurret = (ps.eFlags & EF_TURRET) ||
                          (ps.weaponstate >= WEAPON_STATE_TURRET_FIRST && ps.weaponstate <= WEAPON_STATE_TURRET_LAST);
    if (onTurret) {
        // The number indexes g_entities, so ENTITYNUM_NONE must be ruled out first; the type test
        // keeps other view-lock targets away from Turret_StopUse. The weapon state is cleared even
        // when no turret is found.
        if (ps.viewlocked_entNum != ENTITYNUM_NONE && g_entities[ps.viewlocked_entNum].s.eType == ET_TURRET)
            Turret_StopUse(&g_entities[ps.viewlocked_entNum]);
        ps.weaponstate = 0;
    }
    G_ForceOffhandHold(&ps);
    GScr_PlayerLastStand(player, CallbackValues(d, damage));
}

// The player dies: the fatal mark on the body impact, the health floor, the push and death.
void KillPlayer(game_entity_t *player, const PlayerDamage &d, int damage, game_entity_t *bodyHit)
{
    // The impact was spawned before the outcome was known, so the fatal bit is added afterwards.
    // Null means the hit spawned none.
    if (bodyHit)
        bodyHit->s.un1 |= BULLET_HIT_FATAL;
    // A health of -40 is kept, while 0 and anything below -999 become -999, so the die handler
    // gets a player with negative health.
    if (player->health < HEALTH_FLOOR || player->health >= 0)
        player->health = HEALTH_FLOOR;
    G_ApplyDamageKnockback(player, damage, d.dir, d.dflags, true);
    const entityHandler_t &handler = entityHandlers[player->handler];
    const ServerSharedGameScope shared;
    if (handler.die)
        handler.die(player, d.inflictor, d.attacker, damage, d.mod, d.weapon, d.hasDir ? d.dir : nullptr, d.hitLoc,
                    d.timeOffset);
}

// The order of steps matters. Vehicle scaling comes first so that every later step sees it; the
// damage count is taken before the demi-god cut, the feedback and health loss after it. The damage
// notify follows the health loss and precedes pain, last stand and death.
void ApplyPlayerDamage(game_entity_t *player, PlayerDamage &d, int damage)
{
    game_client_t *client = player->client;
    player_state_t &ps = client->ps;
    const WeaponDef *def = BG_GetKnownWeaponDef(d.weapon);
    // Covers splash damage to players in vehicle positions 1 to 4 who are not on remote control. A
    // scale of 0.5 turns 75 into 37, since the cast drops the fraction.
    if ((ps.eFlags & EF_VEHICLE) && !(ps.eFlags2 & EF2_REMOTE_CONTROL) && ps.vehiclePos >= 1 && ps.vehiclePos <= 4 &&
        (d.mod == MOD_GRENADE_SPLASH || d.mod == MOD_PROJECTILE_SPLASH)) {
        const dvar_t *scale = Dvar_FindVar("vehGunnerSplashDamage");
        if (scale)
            damage = static_cast<int>(static_cast<float>(damage) * Dvar_GetFloat(scale));
    }
    game_entity_t *bodyHit = nullptr;
    if (d.hasPoint && def && def->weaponType == WEAPTYPE_BULLET && IsBulletMeans(d.mod))
        bodyHit = SpawnBulletHitEvents(player, d, def);
    RecordDamageTaken(player, d, damage);
    // Stops a living player at 1 health: at 30 health a hit of 50 is cut to 29, and at 1 health to
    // 0. The max keeps the damage from turning negative, which would heal, when health is already
    // 0 or less.
    if ((player->flags & FL_DEMI_GODMODE) && player->health - damage < 1)
        damage = std::max(player->health - 1, 0);
    RecordDamageFeedback(player, d, damage, def);

    player->health -= damage;
    G_DamageNotify(scr_const.damage, player, d.attacker, d.hasDir ? d.dir : nullptr, d.hasPoint ? d.point : nullptr,
                   damage, d.mod, d.dflags, 0, 0, d.weaponName, d.inflictor);
    const entityHandler_t &handler = entityHandlers[player->handler];
    if (!handler.die)
        Com_Printf(CON_CHANNEL_SCRIPT, "No die handler for player entity type %i\n", player->handler);
    if (player->health > 0) {
        G_ApplyDamageKnockback(player, damage, d.dir, d.dflags, false);
        if (handler.pain)
            handler.pain(player, d.attacker, damage, d.hasPoint ? d.point : nullptr, d.mod, d.weapon,
                         d.hasDir ? d.dir : nullptr, d.hitLoc, d.timeOffset);
    } else if (!client->lastStandFlag && G_CheckLastStandCondition(player) && ps.waterLevel == 0) {
        // Reached only on a first fall with waterLevel 0; in water, or when already in last stand,
        // the player goes straight to KillPlayer.
        EnterLastStand(player, d, damage);
    }
    // The last-stand callback may have raised the health again.
    if (player->health <= 0) {
        KillPlayer(player, d, damage, bodyHit);
        // Covers an entity released during death, whose player state must not be written any more.
        if (!player->r.inuse)
            return;
    }
    // Copied last, so that the player state shows the health left by the pain handler, the
    // last-stand callback or KillPlayer's floor.
    ps.stats[PS_STAT_HEALTH] = player->health;
}

// The destructible pieces of a target take the hit first, as from a blast.
void HitDestructible(game_entity_t *target, const vec3_t point, float damage, int mod, game_entity_t *attacker,
                     Weapon weapon, int *dflags)
{
    // Vehicles are left out even when they have destructible pieces; the damage flags then go on
    // unchanged.
    if (!target->destructible || target->s.eType == ET_VEHICLE)
        return;
    Destructible_RadiusDamage(target, point, damage, kDestructibleInner, kDestructibleRadius,
                              mod ? mod : MOD_EXPLOSIVE, attacker, weapon);
    *dflags |= DAMAGE_DESTRUCTIBLE_PASSED;
}

} // namespace

game_entity_t *GScr_GetEntityOrWorld(unsigned int index)
{
    game_entity_t *ent = GScr_GetEntityValue(index);
    return ent ? ent : &g_entities[ENTITYNUM_WORLD];
}

void GScr_ReadDamageArgs(GScrDamageArgs *d)
{
    d->inflictor = GScr_GetEntityOrWorld(0);
    d->attacker = GScr_GetEntityOrWorld(1);
    d->dflags = Scr_GetInt(kInst, 3);
    d->mod = G_MeansOfDeathFromScriptParam(4);
    d->weaponName = Scr_GetString(kInst, 5);
    d->weapon = RegisteredWeapon(d->weaponName);
    d->hasPoint = ReadOptionalVector(6, d->point);
    d->hasDir = ReadOptionalVector(7, d->dir);
    d->hitLoc = G_GetHitLocationIndex(Scr_GetConstString(kInst, 8));
    d->timeOffset = Scr_GetInt(kInst, 9);
    Vec3Normalize(d->dir);
}

// Builds a temporary movement record for the event. It points at the live player state, so changes
// the event makes there persist, while the two commands are copies from the session. The seed may
// be null, as last stand passes it.
int G_PlayerAnimScriptEvent(game_entity_t *player, int event, int32_t *seed)
{
    const ServerSharedGameScope shared;
    pmove_t pm = {};
    pm.ps = &player->client->ps;
    pm.cmd = player->client->sess.cmd;
    pm.oldcmd = player->client->sess.oldcmd;
    return BG_RunAnimScriptEvent(&pm, event, 0, 1, seed);
}

// Players give a fraction and other entities their raw health: a player at 50 of 200 returns 0.25,
// another entity with 50 health returns 50. For a player, zero health or a zero maximum returns 0,
// which also avoids dividing by zero.
void ScrCmd_GetNormalHealth(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client) {
        Scr_AddFloat(kInst, static_cast<float>(ent->health));
        return;
    }
    const int maxHealth = ent->client->sess.maxHealth;
    Scr_AddFloat(kInst, ent->health && maxHealth ? static_cast<float>(ent->health) / static_cast<float>(maxHealth)
                                                 : 0.0f);
}

// Fractions above 1 count as 1. A player's share of the session maximum is rounded, so 0.256 of
// 100 becomes 26. Other entities scale maxhealth, or use the fraction itself when they have none.
// A result of 0 or less is refused and the old health stays.
void ScrCmd_SetNormalHealth(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const float fraction = std::min(Scr_GetFloat(kInst, 0), 1.0f);
    int health;
    if (ent->client) {
        SV_SendGameCommandToClient(ent->s.number, SV_CMD_CAN_IGNORE, va("%c \"%i\"", 63, 0));
        health = Scr_FloatToInt(kInst, 0, std::round(static_cast<float>(ent->client->sess.maxHealth) * fraction));
    } else if (ent->maxhealth) {
        health = Scr_FloatToInt(kInst, 0, static_cast<float>(ent->maxhealth) * fraction);
    } else {
        health = Scr_FloatToInt(kInst, 0, fraction);
    }
    if (health <= 0) {
        Com_PrintError(CON_CHANNEL_SCRIPT, "ERROR: Cannot setnormalhealth to 0 or below.\n");
        return;
    }
    ent->health = health;
}

// Sets current and maximum health together, so the entity stands at full health afterwards. For
// players the session maximum must follow, because the normal-health methods work from it.
void ScrCmd_SetMaxHealth(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const int health = Scr_GetInt(kInst, 0);
    ent->health = health;
    ent->maxhealth = health;
    if (ent->client) {
        ent->client->sess.maxHealth = health;
        ent->client->ps.stats[PS_STAT_HEALTH] = health;
    }
}

// Arguments in order are damage, source point, attacker, inflictor, hit location, means of death,
// damage flags and weapon. The first two are read in every call, the others only when given;
// without a hit location the hit counts as one to the head.
void ScrCmd_DoDamage(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_DoDamage");
    game_entity_t *target = GScr_GetEntityForMethod(entref);
    const unsigned int argc = Scr_GetNumParam(kInst);
    const float damage = Scr_GetFloat(kInst, 0);
    const int wholeDamage = Scr_FloatToInt(kInst, 0, damage);
    game_entity_t *attacker = argc >= 3 ? GScr_GetEntityValue(2) : nullptr;
    game_entity_t *inflictor = argc >= 4 ? GScr_GetEntityValue(3) : nullptr;
    const int hitLoc = argc >= 5 ? G_GetHitLocationIndex(Scr_GetConstString(kInst, 4)) : HITLOC_HEAD;
    const int mod = argc >= 6 ? G_MeansOfDeathFromScriptParam(5) : MOD_UNKNOWN;
    int dflags = Scr_GetOptionalInt(kInst, 6, 0);
    const Weapon weapon = argc >= 8 ? RegisteredWeapon(Scr_GetString(kInst, 7)) : BG_MakeWeapon(WEAPON_NOT_GIVEN);
    // The point is refused with the builtin's own text rather than the reader's.
    vec3_t point;
    Scr_GetRawVector(kInst, 1, point);
    if (!Scr_IsFiniteVector(point)) {
        Scr_Errorf(kInst, "Source Damage vector is invalid : %f %f %f", point[0], point[1], point[2]);
        return;
    }
    vec3_t dir;
    // Points from the source to the target: a source at (0, 0, 0) and a target at (100, 0, 0) give
    // (1, 0, 0). Players are measured from the player state's origin.
    Vec3Sub(target->client ? target->client->ps.origin : target->r.currentOrigin, point, dir);
    Vec3Normalize(dir);
    // Must come before G_DamageEntity, because it may add a flag to dflags that the entity's
    // damage has to carry. The pieces get the fractional damage, the entity the whole number.
    HitDestructible(target, point, damage, mod, attacker, weapon, &dflags);
    G_DamageEntity(target, inflictor, attacker, dir, point, wholeDamage, dflags, mod, weapon, hitLoc);
}

void GScr_GlassRadiusDamage()
{
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    const float range = Scr_GetFloat(kInst, 1);
    const float inner = Scr_GetFloat(kInst, 2);
    const float outer = Scr_GetFloat(kInst, 3);
    // With four arguments the damage counts as explosive; a fifth names another means of death.
    const int mod = Scr_GetNumParam(kInst) >= 5 ? G_MeansOfDeathFromScriptParam(4) : MOD_EXPLOSIVE;
    GlassSv_RadiusDamage(origin, range, 1.0f, nullptr, inner, outer, mod);
}

// The argument decides the owner: none keeps the present one, undefined makes it the world, and a
// player becomes the new owner. The owner must be set before G_MissileExplode, which takes only
// the missile.
void ScrCmd_Detonate(scr_entref_t entref)
{
    game_entity_t *missile = GScr_GetEntityForMethod(entref);
    // The weapon is looked up only for missiles, so any other entity type gives a null definition
    // and ends in the same error as a wrong weapon type.
    const WeaponDef *def = missile->s.eType == ET_MISSILE ? BG_GetKnownWeaponDef(missile->s.weapon) : nullptr;
    if (!def || (def->weaponType != WEAPTYPE_GRENADE && def->weaponType != WEAPTYPE_PROJECTILE)) {
        Scr_ObjectError(kInst, "entity is not a grenade or projectile");
        return;
    }
    if (Scr_GetNumParam(kInst) >= 1) {
        game_entity_t *owner = &g_entities[ENTITYNUM_WORLD];
        if (Scr_GetType(kInst, 0) != VAR_UNDEFINED) {
            owner = GScr_GetEntity(0);
            if (!owner->client) {
                Scr_ParamError(kInst, 0, "Entity is not a player");
                return;
            }
        }
        missile->r.ownerNum.setEnt(owner);
    }
    G_MissileExplode(missile);
}

void GScr_GrenadeExplosionEffect()
{
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    // The lift lets the trace start above a point that lies on the ground. At height 64 the effect
    // sits at 65 and the trace runs down to 48.
    origin[2] += 1.0f;
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    game_entity_t *tent = G_SpawnTempEntity(origin, EV_GRENADE_EXPLODE);
    tent->s.eventParm = Vec3ToByteDir(up);
    const vec3_t below = {origin[0], origin[1], origin[2] - kGroundTraceDepth};
    TraceResults trace;
    G_TraceFiltered(&trace, origin, below, ENTITYNUM_NONE, GROUND_TRACE_MASK, nullptr, nullptr);
    // The surface type is a bit field within the trace's surface flags, so it is shifted down and
    // masked before it fits the event's byte.
    tent->s.surfType = static_cast<uint8_t>((trace.sflags >> SURF_TYPE_SHIFT) & SURF_TYPE_MASK);
}

// A hit is dropped before anything changes when the damage is 0 or less, the client info is not
// valid, the shield took it or the player is dead. God mode still gets the push of the full
// damage, but no health loss, feedback or notify.
void PlayerCmd_FinishPlayerDamage(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    const int damage = Scr_GetInt(kInst, 2);
    if (damage <= 0 || !level_bgs.clientinfo[player->s.number].infoValid)
        return;
    PlayerDamage d = {};
    if (!ReadPlayerDamage(&d))
        return;
    if (player->client->ps.pm_type == PM_DEAD) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Trying to do damage to a client that is already dead\n");
        return;
    }
    if (player->flags & FL_GODMODE) {
        G_ApplyDamageKnockback(player, damage, d.dir, d.dflags, true);
        return;
    }
    ApplyPlayerDamage(player, d, damage);
}

// Follows the player path without the victim's own impact event, the knockback calls, the feedback
// or last stand. A god-mode actor returns before any event or notify.
void ActorCmd_FinishActorDamage(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *ent = actor->ent;
    int damage = Scr_GetInt(kInst, 2);
    if (damage <= 0)
        return;
    if (!actor->Physics.bIsAlive) {
        Scr_Error(kInst, "Trying to do damage to a actor that is already dead", false);
        return;
    }
    PlayerDamage d = {};
    // The result is not used: an actor goes on to take a shield hit, with boneIndex left at 0.
    ReadPlayerDamage(&d);
    if (ent->flags & FL_GODMODE)
        return;
    const WeaponDef *def = BG_GetKnownWeaponDef(d.weapon);
    if (d.hasPoint && def && def->weaponType == WEAPTYPE_BULLET && IsBulletMeans(d.mod))
        SpawnBodyHitEvent(ent, ent->r.currentOrigin, d);
    // At 20 health a hit of 25 is cut to 19, leaving 1.
    if ((ent->flags & FL_DEMI_GODMODE) && ent->health - damage < 1)
        damage = std::max(ent->health - 1, 0);
    G_DebugDamagePrint(ent, damage);
    ent->health -= damage;
    G_DamageNotify(scr_const.damage, ent, d.attacker, d.hasDir ? d.dir : nullptr, d.hasPoint ? d.point : nullptr,
                   damage, d.mod, d.dflags, 0, 0, d.weaponName, d.inflictor);
    // The actor's callbacks take a direction always: zero when the script gave none.
    const entityHandler_t &handler = entityHandlers[ent->handler];
    if (ent->health > 0) {
        if (handler.pain)
            handler.pain(ent, d.attacker, damage, d.hasPoint ? d.point : nullptr, d.mod, d.weapon, d.dir, d.hitLoc,
                         d.timeOffset);
        return;
    }
    // Unlike in KillPlayer, a health of exactly 0 stays 0.
    if (ent->health < -999)
        ent->health = -999;
    // The attacker is pushed first because the notify is told to take one value. The death notify
    // is issued before the die handler runs.
    GScr_AddEntity(d.attacker);
    GScr_Notify(ent, scr_const.death, 1);
    if (handler.die)
        handler.die(ent, d.inflictor, d.attacker, damage, d.mod, d.weapon, d.dir, d.hitLoc, d.timeOffset);
}

// Changes a single bit of the player state; health and the god-mode bits in the entity flags stay
// as they are.
void PlayerCmd_EnableInvulnerability(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref)->client->ps.otherFlags |= OTHERFLAG_INVULNERABLE;
}

void PlayerCmd_DisableInvulnerability(scr_entref_t entref)
{
    GScr_GetPlayerEntityForMethod(entref)->client->ps.otherFlags &= ~OTHERFLAG_INVULNERABLE;
}

// A player as self gets a temporary entity at the given origin to carry the event; any other
// entity carries it itself, and the origin goes unused. The owner must be a player in both cases.
void ScrCmd_FakeFire(scr_entref_t entref)
{
    game_entity_t *self = GScr_GetEntityForMethod(entref);
    game_entity_t *owner = GScr_GetEntity(0);
    if (!owner->client) {
        Scr_ParamError(kInst, 0, "Owner entity is not a player");
        return;
    }
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    const char *name = Scr_GetString(kInst, 2);
    const Weapon weapon = RegisteredWeapon(name);
    // Checked before self is touched, so a refused weapon leaves no firing flag behind.
    if (!BG_GetWeaponIndex(weapon)) {
        if (name[0])
            Scr_ParamErrorf(kInst, 0, "Invalid weapon name %s", name);
        else
            Scr_ParamError(kInst, 0, "Invalid weapon name");
        return;
    }
    const int value = Scr_GetInt(kInst, 3);
    self->s.lerp.eFlags |= EF_FIRING;
    game_entity_t *carrier = self;
    if (self->client)
        carrier = G_SpawnTempEntity(origin, EV_FAKE_FIRE);
    else
        G_AddEntityEvent(self, EV_FAKE_FIRE, weapon.weaponData);
    // Only the temporary entity needs this, as G_AddEntityEvent was already given the weapon data.
    if (self->client)
        carrier->s.eventParm = static_cast<int32_t>(weapon.weaponData);
    carrier->s.otherEntityNum = static_cast<int16_t>(owner->s.number);
    // Only the low byte is kept, so 300 is sent as 44.
    carrier->s.un1 = static_cast<uint8_t>(value);
}

void ScrCmd_IsMartyrdomGrenade(scr_entref_t entref)
{
    Scr_AddBool(kInst, (GScr_GetEntityForMethod(entref)->flags & FL_MARTYRDOM) != 0);
}
