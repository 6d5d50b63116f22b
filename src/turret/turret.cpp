/*
 * Runs turrets from spawn to removal. Spawning takes a TurretInfo record from a fixed table, fills
 * it from the weapon definition with map keys on top, and ties it to the entity through
 * pTurretInfo. The first think measures the resting pitch and hands over to Turret_think, which on
 * each pass cools the gun, counts down the fire time, updates the sounds and then either aims by
 * itself or goes to rest. Shots enter through Turret_Fire, which sets the timers and flags that
 * later thinks wind down. G_FreeTurret ends the use and gives the record back.
 */
#include "turret/turret.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_threads.h"
#include "game/bullet.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_spawnvars.h"
#include "game/g_tagging.h"
#include "game/g_target.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "game/g_weapon_register.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "sound/snd_banks.h"
#include "turret/turret_aim.h"
#include "turret/turret_use.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "qcommon/com_dobj.h"

const dvar_t *turret_KillstreakTargetTime;
const dvar_t *turret_SentryTargetTime;
const dvar_t *turret_TargetLeadBias;

namespace {

// The drop pitch sweep tries 31 angles 3 degrees apart, so it covers 0 to 90 degrees with both
// ends included.
enum : int {
    DROP_PITCH_STEPS = 31,
    DROP_PITCH_STEP = 3,
    DROP_PITCH_MASK = 0x800811,
    ANGLE_TRAJECTORY_TYPE = 4,
    DEFAULT_TURRET_HEALTH = 100,
};

// Marks a drop pitch that is neither set nor measured. Turret_InitThink compares with it exactly,
// so it must stay a value that a float holds without rounding.
constexpr float kDropPitchUnset = -90.0f;

// The inuse mark alone tells whether a record is taken; the rest of a free record may hold old
// data until G_SpawnTurret wipes it.
TurretInfo s_turretInfo[MAX_TURRETS];

// Spawn keys

// The spawn key's float when the map entity has it, else the fallback.
float SpawnFloatOr(const SpawnVar *spawnVar, const char *key, float fallback)
{
    float value = fallback;
    // A false result leads to the fallback, whatever the call left in value.
    if (spawnVar && SpawnVar_GetFloat(spawnVar, key, "0", &value))
        return value;
    return fallback;
}

bool HasSpawnKey(const SpawnVar *spawnVar, const char *key)
{
    const char *text;
    return spawnVar && SpawnVar_GetString(spawnVar, key, "", &text);
}

// Seconds to whole milliseconds, rounded to nearest; a negative time (or none) is 0 and one
// beyond the int range its largest value.
int SecondsToMs(float seconds)
{
    const float ms = seconds * 1000.0f + 0.5f;
    // The negated test also sends a NaN to 0, which a plain ms < 0 would let through. For example
    // 1.2346 s becomes 1235.1 and is cut to 1235.
    if (!(ms >= 0.0f))
        return 0;
    // 2147483648 is 2 to the power 31, the first float too large for an int; casting it or
    // anything above would be undefined.
    return ms < 2147483648.0f ? static_cast<int>(ms) : INT_MAX;
}

// 0 stands for no sound, and PlayTurretSound skips it.
uint32_t AliasId(const char *name)
{
    return name && *name ? SND_GetAliasId(name) : 0;
}

// Finds a free record but does not mark it: the caller sets inuse, and until then a second call
// would return the same one.
TurretInfo *TakeRecord()
{
    for (TurretInfo &info : s_turretInfo) {
        if (!info.inuse)
            return &info;
    }
    Com_Error(ERR_DROP, "\x15G_SpawnTurret: max number of turrets (%d) exceeded", MAX_TURRETS);
    // The drop error unwinds: no caller sees this.
    return &s_turretInfo[0];
}

// Names are resolved once, at spawn; Turret_UpdateSounds then works with the ids alone.
void ReadSounds(TurretInfo *info, const WeaponDef *def)
{
    info->loopFireSound = AliasId(def->loopFireSound);
    info->loopFireSoundPlayer = AliasId(def->loopFireSoundPlayer);
    info->startFireSound = AliasId(def->startFireSound);
    info->startFireSoundPlayer = AliasId(def->startFireSoundPlayer);
    // The end slots hold the loop's end alias, filled only when the weapon names a stop sound.
    info->endFireSound = def->stopFireSound && *def->stopFireSound ? AliasId(def->loopFireEndSound) : 0;
    info->endFireSoundPlayer =
        def->stopFireSoundPlayer && *def->stopFireSoundPlayer ? AliasId(def->loopFireEndSoundPlayer) : 0;
    info->rotateStopSound = AliasId(def->rotateStopSound);
    info->rotateStopSoundPlayer = AliasId(def->rotateStopSoundPlayer);
}

// The keys and the weapon give each arc as a positive size, and the right and top ones are negated
// into minimums. Clamping against 0 keeps straight ahead inside the range: a rightarc of 45 gives
// a minimum of -45, and one of -10 gives 0.
void ReadArcs(TurretInfo *info, const WeaponDef *def, const SpawnVar *spawnVar)
{
    info->arcMinYaw = std::fmin(-SpawnFloatOr(spawnVar, "rightarc", def->rightArc), 0.0f);
    info->arcMaxYaw = std::fmax(SpawnFloatOr(spawnVar, "leftarc", def->leftArc), 0.0f);
    // The yaw limits are stored twice, the second pair as they were at spawn; the pitch limits
    // have no such copy.
    info->spawnArcMinYaw = info->arcMinYaw;
    info->spawnArcMaxYaw = info->arcMaxYaw;
    info->arcMinPitch = std::fmin(-SpawnFloatOr(spawnVar, "toparc", def->topArc), 0.0f);
    info->arcMaxPitch = std::fmax(SpawnFloatOr(spawnVar, "bottomarc", def->bottomArc), 0.0f);
}

void ReadTimesAndRange(TurretInfo *info, const WeaponDef *def, const SpawnVar *spawnVar)
{
    float yaw = def->yawConvergenceTime;
    // The specific key wins over the general "convergencetime", and the weapon's own time is used
    // when the entity has neither.
    if (HasSpawnKey(spawnVar, "yawconvergencetime"))
        yaw = SpawnFloatOr(spawnVar, "yawconvergencetime", yaw);
    else
        yaw = SpawnFloatOr(spawnVar, "convergencetime", yaw);
    info->yawConvergenceTime = SecondsToMs(yaw);
    info->pitchConvergenceTime = SecondsToMs(SpawnFloatOr(spawnVar, "pitchconvergencetime", def->pitchConvergenceTime));
    info->suppressionTime = SecondsToMs(SpawnFloatOr(spawnVar, "suppressionTime", def->suppressionTime));
    const float range = SpawnFloatOr(spawnVar, "maxrange", def->maxRange);
    // Stored squared, so that it can be held against a squared distance without a root. A range of
    // 0 or less means no limit.
    info->maxRangeSquared = range > 0.0f ? range * range : FLT_MAX;
    const float accuracy = SpawnFloatOr(spawnVar, "accuracy", def->accuracy);
    // Accuracy is a fraction: 1.5 is stored as 1 and -0.2 as 0.
    info->accuracy = std::fmin(std::fmax(accuracy, 0.0f), 1.0f);
    info->aiSpread = std::fmax(SpawnFloatOr(spawnVar, "aiSpread", def->aiSpread), 0.0f);
    info->playerSpread = std::fmax(SpawnFloatOr(spawnVar, "playerSpread", def->playerSpread), 0.0f);
}

// The weapon of the name; an unknown one ends the map, a non-turret or unprecached one is a
// script error.
Weapon TurretWeapon(const char *weaponName)
{
    int index = G_GetWeaponIndexForName(weaponName);
    // A turret spawned once the level runs loads a weapon the level has not met yet.
    if (!index)
        index = BG_GetWeaponIndexForName(weaponName, G_RegisterWeaponItem);
    if (!index)
        Com_Error(ERR_DROP, "\x15" "bad weaponinfo '%s' specified for turret", weaponName);
    const Weapon weapon = BG_MakeWeapon(index);
    // The class can only be checked once the index has been turned into a weapon, so a name that
    // exists but is no turret is refused here and not by the lookups above.
    if (BG_GetWeaponDef(weapon)->weaponClass != WEAPCLASS_TURRET)
        G_SpawnScriptError(Scr_FormatErrorText("Could not load turret '%s'", weaponName).text);
    // Once precaching is closed the weapon must be registered already, whichever of the two
    // lookups found it.
    if (!level.precacheAllowed && !G_IsWeaponRegistered(index))
        G_SpawnScriptError(Scr_FormatErrorText("turret '%s' not precached", weaponName).text);
    return weapon;
}

// Expects r.currentOrigin and r.currentAngles to hold the wanted placement, since both are read
// back here to set the entity's position.
void SetUpEntity(game_entity_t *ent)
{
    static const vec3_t mins = {-32.0f, -32.0f, 0.0f};
    static const vec3_t maxs = {32.0f, 32.0f, 56.0f};
    ent->flags |= FL_SUPPORTS_LINKTO;
    ent->clipmask = 1;
    ent->r.contents = TURRET_CONTENTS;
    ent->r.svFlags = 0;
    ent->s.eType = ET_TURRET;
    G_UpdateEntityDObj(ent);
    Vec3Copy(mins, ent->r.mins);
    Vec3Copy(maxs, ent->r.maxs);
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    G_SetEntityAngles(ent, ent->r.currentAngles);
    Vec3Clear(ent->s.lerp.u.turret.gunAngles);
    // The first think goes to Turret_InitThink, one interval from now; that handler then installs
    // the regular one.
    ent->handler = ENT_HANDLER_TURRET_INIT;
    ent->thinkTime = level.time + TURRET_THINK_INTERVAL;
    ent->s.lerp.apos.trType = static_cast<uint8_t>(ANGLE_TRAJECTORY_TYPE);
    ent->takedamage = 0;
    ASSERT(!ent->r.ownerNum.isDefined());
    // Linking comes last, when bounds, contents and position have their final values.
    SV_LinkEntity(ent);
}

// Model-space position of a bone of the turret's model, false when it has none.
bool LocalTagPos(game_entity_t *ent, unsigned int tag, vec3_t out)
{
    const DObjAnimMat *mat = G_DObjGetLocalTagMatrix(ent, tag);
    if (!mat)
        return false;
    Vec3Copy(mat->trans, out);
    return true;
}

// Turns and moves a model-space point by the entity's current angles and origin: each local
// coordinate scales one row of the axis matrix.
void ModelToWorld(const game_entity_t *ent, const vec3_t local, vec3_t out)
{
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    for (int i = 0; i < 3; ++i)
        out[i] = ent->r.currentOrigin[i] + local[0] * axis[0][i] + local[1] * axis[1][i] + local[2] * axis[2][i];
}

// Turns a vector about the model's origin only; a caller rotating about another point has to add
// that point afterwards, as Turret_ComputeDropPitch does with its pivot.
void RotateByPitch(const vec3_t in, float pitch, vec3_t out)
{
    const vec3_t angles = {pitch, 0.0f, 0.0f};
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    for (int i = 0; i < 3; ++i)
        out[i] = in[0] * axis[0][i] + in[1] * axis[1][i] + in[2] * axis[2][i];
}

// An entity without tagInfo is not attached to anything and is left where it is.
void UpdateLink(game_entity_t *ent)
{
    if (ent->tagInfo)
        G_UpdateAttachedEntity(ent);
}

void PlayTurretSound(game_entity_t *turret, uint32_t alias)
{
    if (alias)
        G_PlaySoundEvent(turret, static_cast<int>(alias), 0, 0);
}

// The player's alias of a player-owned turret when the weapon names one, else the plain alias.
uint32_t OwnedOrPlainAlias(uint32_t playerAlias, uint32_t alias, bool playerOwned)
{
    return playerOwned && playerAlias ? playerAlias : alias;
}

// The rate is in heat units per second, hence the 0.001 on the milliseconds of the frame: 50 ms at
// a rate of 40 adds 2. With cap set the heat stops at 100.
void AddHeat(TurretInfo *info, const WeaponDef *def, bool cap)
{
    info->heat += static_cast<float>(level.time - level.previousTime) * def->overheatRate * 0.001f;
    if (cap && info->heat > 100.0f)
        info->heat = 100.0f;
}

// The shot's aim for a player activator, else from the flash tag itself.
void AimShot(game_entity_t *activator, const mat4x3_t flash, weaponParms *wp)
{
    if (activator->client) {
        G_GetPlayerViewDirection(activator, wp->forward, wp->right, wp->up);
        vec3_t eye;
        G_GetPlayerEyeOrigin(&activator->client->ps, eye);
        // The shot starts on the player's line of sight but as far out as the muzzle, so it
        // follows the view and not the barrel. With the flash tag 40 units from the eye, it starts
        // 40 units ahead of the eye.
        const float dist = Vec3Distance(eye, flash[3]);
        Vec3Mad(eye, dist, wp->forward, wp->muzzleTrace);
    } else {
        // Rows 0 to 2 of the tag matrix are its axes and row 3 is its position.
        Vec3Copy(flash[0], wp->forward);
        Vec3Copy(flash[1], wp->right);
        Vec3Copy(flash[2], wp->up);
        Vec3Copy(flash[3], wp->muzzleTrace);
    }
    Vec3Copy(wp->forward, wp->gunForward);
}

// Drops the lock and turns the gun towards its resting pitch at yaw 0.
void RestTurret(game_entity_t *ent, TurretInfo *info)
{
    Turret_SetLockState(ent, TURRET_LOCK_IDLE);
    Turret_TrackAngles(ent, info->dropPitch, 0.0f, false);
}

} // namespace

void Turret_RegisterDvars()
{
    turret_KillstreakTargetTime = Dvar_RegisterInt(
        "turret_KillstreakTargetTime", 4000, 0, 0x7fffffff, 0x80,
        "Time in milliseconds that a TOW turret will stay locked on a target before verifying line of sight");
    turret_SentryTargetTime = Dvar_RegisterInt(
        "turret_SentryTargetTime", 1000, 0, 0x7fffffff, 0x80,
        "Time in milliseconds that a sentry turret will stay locked on a target before verifying line of sight");
    turret_TargetLeadBias = Dvar_RegisterInt(
        "turret_TargetLeadBias", 1, 0, 25, 0x80,
        "The number of server frames used to predict an entity's position. Used for turret aiming when firing.");
}

// Only the marks are cleared. An entity still pointing at a record would then fail the assertion
// in G_FreeTurret, so this belongs where no turret entity is alive.
void G_InitTurrets()
{
    for (TurretInfo &info : s_turretInfo)
        info.inuse = 0;
}

int G_CountTurrets()
{
    int count = 0;
    for (const TurretInfo &info : s_turretInfo)
        count += info.inuse ? 1 : 0;
    return count;
}

// Save indexes start at 1, which leaves 0 for no turret: 1 is the first record, MAX_TURRETS the
// last, and anything else gives null.
TurretInfo *Turret_FromSaveIndex(int index)
{
    if (index < 1 || index > MAX_TURRETS)
        return nullptr;
    return &s_turretInfo[index - 1];
}

void G_SpawnTurret(game_entity_t *ent, const char *weaponName, const SpawnVar *spawnVar)
{
    TurretInfo *info = TakeRecord();
    // Wiping has to come before inuse is set, or it would clear the mark again. It also gives
    // every field not named below a zero start.
    std::memset(info, 0, sizeof(*info));
    ent->pTurretInfo = info;
    // Marked before TurretWeapon, which can leave by a script error; G_FreeTurret asserts this
    // mark and the pointer when the entity is cleaned up.
    info->inuse = 1;
    ent->s.weapon = TurretWeapon(weaponName);
    ent->s.weaponModel = 0;
    const WeaponDef *def = BG_GetWeaponDef(ent->s.weapon);
    info->stance = def->stance;
    info->prevStance = -1;
    ReadSounds(info, def);
    ReadArcs(info, def, spawnVar);
    ReadTimesAndRange(info, def, spawnVar);
    info->dropPitch = kDropPitchUnset;
    // Health that was set before the call is kept; only 0 is replaced by the default.
    if (!ent->health)
        ent->health = DEFAULT_TURRET_HEALTH;
    info->flags = TURRET_MODE_AUTO_AI | TURRET_USABLE;
    info->lockState = TURRET_LOCK_IDLE;
    info->prevSentTarget = -1;
    // No owner until setturretowner names one; the slot's zero would make client 0 the owner.
    ent->s.otherEntityNum = ENTITYNUM_NONE;
    SetUpEntity(ent);
}

void SP_misc_turret(game_entity_t *ent, const SpawnVar *spawnVar)
{
    const char *weaponName;
    if (!SpawnVar_GetString(spawnVar, "weaponinfo", "", &weaponName))
        Com_Error(ERR_DROP, "\x15no weaponinfo specified for turret");
    G_SpawnTurret(ent, weaponName, spawnVar);
}

// Spawns without map keys: the null spawnVar makes the arcs, times and spreads come from the
// weapon alone.
game_entity_t *G_SpawnTurretEntity(unsigned int classname, const vec3_t origin, const char *weaponName)
{
    game_entity_t *ent = G_SpawnTurretEntity();
    Scr_SetString(&ent->classname, classname);
    // The origin has to be in place before G_SpawnTurret, because SetUpEntity positions the entity
    // from it.
    Vec3Copy(origin, ent->r.currentOrigin);
    try {
        G_SpawnTurret(ent, weaponName, nullptr);
    } catch (const ScrErrorUnwind &) {
        // A refused weapon leaves neither the slot nor the record taken.
        G_FreeEntity(ent);
        throw;
    }
    return ent;
}

void G_FreeTurret(game_entity_t *ent)
{
    TurretInfo *info = ent->pTurretInfo;
    ASSERT(info && info->inuse);
    game_entity_t *user = Turret_GetUser(ent);
    // Turret_GetUser never returns null, so the client is what tells a player from nobody. The use
    // is ended while the record is still attached, as the steps after this one take it apart.
    if (user->client)
        Turret_StopUse(ent, false);
    Turret_Deactivate(ent);
    // Both target handles are released before the record is given back, so a free record refers to
    // no entity.
    info->scriptTarget.setEnt(nullptr);
    info->currentTarget.setEnt(nullptr);
    info->inuse = 0;
    ent->pTurretInfo = nullptr;
}

void Turret_InitThink(game_entity_t *ent)
{
    // Swapping the handler makes this think run once per turret.
    ent->handler = ENT_HANDLER_TURRET;
    ent->thinkTime = level.time + TURRET_THINK_INTERVAL;
    ent->s.lerp.u.turret.gunAngles[2] = 0.0f;
    UpdateLink(ent);
    // A drop pitch set through Turret_SetDropPitch before the first think is kept. The measuring
    // waits until here, after the link has been updated, because it traces from the entity's
    // position in the world.
    if (ent->pTurretInfo->dropPitch == kDropPitchUnset)
        Turret_ComputeDropPitch(ent);
}

void Turret_think(game_entity_t *ent)
{
    const PixNamedEventScope label("Turret_think");
    TurretInfo *info = ent->pTurretInfo;
    // Saved before anything in this think can move the gun, so it holds the angles the think began
    // with.
    Vec3Copy(ent->s.lerp.u.turret.gunAngles, info->prevGunAngles);
    ent->thinkTime = level.time + TURRET_THINK_INTERVAL;
    ent->s.lerp.u.turret.gunAngles[2] = 0.0f;
    UpdateLink(ent);
    Turret_UpdateHeat(ent, Turret_GetUser(ent));
    // Tested before the subtraction, so the firing flag outlasts the timer by a pass: with a fire
    // time of two intervals the first two thinks bring it to 0 and the third clears the flag.
    // Resetting it to 0 keeps an idle turret from counting ever further down.
    if (info->fireTime <= 0) {
        info->fireTime = 0;
        ent->s.lerp.eFlags &= ~EF_FIRING;
    }
    info->fireTime -= TURRET_THINK_INTERVAL;
    // Sounds come before the aiming step, so a STOPPING state left from earlier is heard here
    // before a further step down can turn it into STILL.
    Turret_UpdateSounds(ent);
    // Only the automatic non-AI mode aims from here. In the other modes the gun returns to rest,
    // unless it is under remote control, when its angles are left alone.
    if ((info->flags & TURRET_MODE_MASK) == TURRET_MODE_AUTO_NONAI)
        Turret_AutoThink(ent);
    else if (!(ent->s.lerp.eFlags2 & EF2_REMOTE_CONTROL))
        RestTurret(ent, info);
}

void Turret_UpdateHeat(game_entity_t *turret, game_entity_t *user)
{
    TurretInfo *info = turret->pTurretInfo;
    const WeaponDef *def = Turret_GetWeaponDef(turret);
    // Firing counts only with a player at the gun. A turret without one therefore cools on every
    // pass, even during a burst, and gains heat only shot by shot in Turret_Fire.
    const bool firing = user->client && (turret->s.lerp.eFlags & EF_FIRING);
    if (!firing || def->coolWhileFiring) {
        info->heat -= static_cast<float>(level.time - level.previousTime) * def->cooldownRate * 0.001f;
        if (info->heat < 0.0f)
            info->heat = 0.0f;
        // The overheated state ends at overheatEndVal and not as soon as the heat begins to fall:
        // with an end value of 60 a gun at 61 is still overheated.
        if (def->overheatWeapon && info->heat <= def->overheatEndVal)
            info->overheating = 0;
    }
    if (!user->client) {
        // Heat runs from 0 to 100 here and as a fraction in the networked state, so 75 is sent as
        // 0.75. With a player at the gun these two fields are not written here.
        turret->s.lerp.u.turret.heatVal = info->heat * 0.01f;
        turret->s.lerp.u.turret.overheating = info->overheating;
    }
}

// Handles one shot and its cost. Without a player the shot heats the gun, up to 100. A player in
// the mounted fire state pays with a round from the clip and adds no heat; any other player heats
// the gun if the weapon can overheat, without that limit.
void Turret_Fire(game_entity_t *user, game_entity_t *turret)
{
    TurretInfo *info = turret->pTurretInfo;
    if (info->flags & TURRET_FIRE_DISABLED)
        return;
    const WeaponDef *def = Turret_GetWeaponDef(turret);
    // Three fire times keep the firing loop alive between shots: at 100 ms a shot the delay is 300
    // ms, and each new shot renews it before it runs out.
    info->fireSndDelay = 3 * BG_GetFireTime(turret->s.weapon);
    if (!user->client) {
        turret->s.lerp.u.turret.flags &= ~TURRET_NET_CARRY_ENDED;
        Turret_FireWeapon(user, turret);
        AddHeat(info, def, true);
        return;
    }
    Turret_FireWeapon(user, turret);
    player_state_t *ps = &user->client->ps;
    if (ps->weaponstate == WEAPON_STATE_MOUNTED_FIRE) {
        ps->viewlocked = PLAYER_VIEWLOCK_SHOT;
        BG_AddAmmoToClip(ps, ps->weapon, -1);
        return;
    }
    if (ps->eFlags & (EF_TURRET_PRONE | EF_TURRET_DUCK))
        ps->viewlocked = PLAYER_VIEWLOCK_SHOT;
    if (def->overheatWeapon)
        AddHeat(info, def, false);
}

// A TOW turret fires its missile itself at the script target (else the current one), with that
// target's row of the level's target list as the offset; other projectile turrets fire for the
// activator at no target.
static void FireTurretMissile(game_entity_t *activator, game_entity_t *turret, const weaponParms *wp)
{
    const TurretInfo *info = turret->pTurretInfo;
    const vec3_t noVelocity = {0.0f, 0.0f, 0.0f};
    if (!(info->flags & TURRET_TYPE_TOW)) {
        Weapon_RocketLauncher_Fire(activator, wp->weapon, 0.0f, wp, noVelocity, nullptr, noVelocity, false);
        return;
    }
    game_entity_t *target = info->scriptTarget.isDefined()    ? info->scriptTarget.ent()
                            : info->currentTarget.isDefined() ? info->currentTarget.ent()
                                                              : nullptr;
    vec3_t offset = {0.0f, 0.0f, 0.0f};
    // A target without a row in the target list is dropped, and the missile is then fired with no
    // target.
    if (target && !G_GetTargetOffset(target, offset))
        target = nullptr;
    Weapon_RocketLauncher_Fire(turret, wp->weapon, 0.0f, wp, noVelocity, target, offset, false);
}

void Turret_FireWeapon(game_entity_t *activator, game_entity_t *turret)
{
    // With nobody at the gun the turret counts as its own activator. This must come before the
    // loop, which uses the activator for the aim, the spread and the event.
    if (activator == &g_entities[ENTITYNUM_NONE])
        activator = turret;
    TurretInfo *info = turret->pTurretInfo;
    weaponParms wp = {};
    wp.weapon = turret->s.weapon;
    wp.weapDef = BG_GetWeaponDef(wp.weapon);
    wp.weapVariantDef = BG_GetWeaponVariantDef(wp.weapon);
    int firstBarrel, barrelCount;
    // The range depends on the barrel index left by the last shot, which is why the loop below
    // stores each barrel it fires.
    BG_GetBarrelRange(wp.weapDef, info->barrelIndex, &firstBarrel, &barrelCount);
    // The flag and the time belong together: Turret_think counts the time down and then clears the
    // flag.
    turret->s.lerp.eFlags |= EF_FIRING;
    info->fireTime = BG_GetFireTime(wp.weapon);
    for (int k = firstBarrel; k < firstBarrel + barrelCount; ++k) {
        info->barrelIndex = k;
        mat4x3_t flash;
        // The shot cannot be placed without the flash tag, so a model that lacks it is an error
        // even when a player aims.
        if (!G_DObjGetWorldTagMatrix(turret, scr_const.tag_flash, flash))
            Com_Error(ERR_DROP, "\x15" "Couldn't find %s on turret (entity %d, classname '%s').\n", "tag_flash",
                      turret->s.number, turret->classname ? SL_ConvertToString(turret->classname) : "");
        AimShot(activator, flash, &wp);
        // The spread follows who fires: playerSpread with a client, aiSpread without. A gas weapon
        // launches nothing here but still raises the fire event below.
        if (wp.weapDef->weaponType == WEAPTYPE_BULLET)
            Bullet_Fire(activator, activator->client ? info->playerSpread : info->aiSpread, &wp, turret, level.time);
        else if (wp.weapDef->weaponType != WEAPTYPE_GAS)
            FireTurretMissile(activator, turret, &wp);
        // The first barrel has its own event and all others share the second; the parameter tells
        // who fired.
        G_AddEntityEvent(turret, k == 0 ? EV_FIRE_WEAPON_MOUNTED_TURRET : EV_FIRE_WEAPON_MOUNTED_TURRETA,
                         static_cast<unsigned int>(activator->s.number));
    }
}

void Turret_ShootFromOwner(game_entity_t *turret)
{
    Turret_Fire(Turret_GetUser(turret), turret);
}

void Turret_UpdateSounds(game_entity_t *turret)
{
    TurretInfo *info = turret->pTurretInfo;
    const bool playerOwned = Turret_GetUser(turret)->client != nullptr;
    // The loop is switched off at the start of each pass and set again below while the burst
    // lasts, so it stops by itself once fireSndDelay has run out.
    if (info->loopFireSound || info->loopFireSoundPlayer) {
        turret->s.loopSoundId = 0;
        turret->s.loopSoundFade = 0;
    }
    // fireSndDelay is set by Turret_Fire and counted down here, so a burst ends some passes after
    // its last shot. Miniguns take no part in these burst sounds.
    if (info->fireSndDelay > 0 && BG_GetWeaponFireType(turret->s.weapon) != FIRETYPE_MINIGUN) {
        // The start of a burst has no plain fallback: a player's turret starts only with its own.
        if (!info->fireSoundStarted) {
            PlayTurretSound(turret, playerOwned ? info->startFireSoundPlayer : info->startFireSound);
            info->fireSoundStarted = 1;
        }
        turret->s.loopSoundId =
            static_cast<int32_t>(OwnedOrPlainAlias(info->loopFireSoundPlayer, info->loopFireSound, playerOwned));
        info->fireSndDelay -= TURRET_THINK_INTERVAL;
        if (info->fireSndDelay <= 0 && info->endFireSound) {
            turret->s.loopSoundId = 0;
            PlayTurretSound(turret, OwnedOrPlainAlias(info->endFireSoundPlayer, info->endFireSound, playerOwned));
            info->fireSoundStarted = 0;
        }
    }
    // The state moves on right after the sound, so each stop is heard once.
    if (info->rotationState == TURRET_ROTATION_STOPPING) {
        PlayTurretSound(turret, OwnedOrPlainAlias(info->rotateStopSoundPlayer, info->rotateStopSound, playerOwned));
        info->rotationState = TURRET_ROTATION_STILL;
        turret->s.lerp.u.turret.flags &= ~TURRET_NET_ROTATING;
    }
}

void Turret_SetLockState(game_entity_t *turret, int state)
{
    TurretInfo *info = turret->pTurretInfo;
    // Scripts are notified only when the turret goes from idle to engaged or back. A change from
    // one engaged state to another is stored without a notification.
    if ((info->lockState != 0) != (state != 0))
        GScr_Notify(turret, scr_const.turretstatechange, 0);
    info->lockState = state;
    if (state)
        turret->s.lerp.u.turret.flags |= TURRET_NET_ENGAGED;
    else
        turret->s.lerp.u.turret.flags &= ~TURRET_NET_ENGAGED;
}

bool Turret_IsEngaged(const game_entity_t *turret)
{
    return turret->pTurretInfo->lockState != TURRET_LOCK_IDLE;
}

void Turret_UpdateRotationState(game_entity_t *turret, const float *newAngles, const float *oldAngles,
                                float threshold)
{
    const float dPitch = AngleDelta(newAngles[0], oldAngles[0]);
    const float dYaw = AngleDelta(newAngles[1], oldAngles[1]);
    // Reaching the threshold in either angle counts as turning, so with a threshold of 0 even a
    // gun that did not move is rotating.
    if (std::fabs(dPitch) >= threshold || std::fabs(dYaw) >= threshold) {
        turret->pTurretInfo->rotationState = TURRET_ROTATION_ROTATING;
        turret->s.lerp.u.turret.flags |= TURRET_NET_ROTATING;
        return;
    }
    Turret_StepRotationStateDown(turret);
}

// It takes two calls to go from ROTATING to STILL. The stop between them gives Turret_UpdateSounds
// its chance to play the stop sound, and the networked flag stays on until the gun is still.
void Turret_StepRotationStateDown(game_entity_t *turret)
{
    TurretInfo *info = turret->pTurretInfo;
    if (info->rotationState == TURRET_ROTATION_ROTATING) {
        info->rotationState = TURRET_ROTATION_STOPPING;
    } else if (info->rotationState == TURRET_ROTATION_STOPPING) {
        info->rotationState = TURRET_ROTATION_STILL;
        turret->s.lerp.u.turret.flags &= ~TURRET_NET_ROTATING;
    }
}

// Poses the bones from gunAngles, where 0 is pitch, 1 is yaw and 2 is a part of the pitch that
// only the flash tag shows. Models differ in their bones, so the angles go to whichever of the
// known tags exist.
void Turret_Controller(const game_entity_t *ent, int *partBits)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    const uint32_t *bits = reinterpret_cast<const uint32_t *>(partBits);
    const float *gun = ent->s.lerp.u.turret.gunAngles;
    // The third angle is taken from the gun here and given to the flash tag below: with a pitch of
    // 10 and a third angle of 2 the gun is posed at 8 and the flash tag gets 2.
    float pitch = gun[0] - gun[2];
    const float yaw = gun[1];
    uint8_t bone;
    if (DObjGetBoneIndex(obj, scr_const.tag_aim_pitch, &bone)) {
        const vec3_t angles = {pitch, 0.0f, 0.0f};
        const vec3_t noTrans = {0.0f, 0.0f, 0.0f};
        DObjSetLocalTag(obj, bits, bone, noTrans, angles);
        // A separate pitch bone has taken the whole pitch, so the aim bone must turn by yaw alone
        // or the pitch would be applied twice.
        pitch = 0.0f;
    }
    const vec3_t aim = {pitch, yaw, 0.0f};
    // tag_aim is preferred, and tag_turret is looked up only when it is absent; bone then holds
    // the index of the one found.
    if (DObjGetBoneIndex(obj, scr_const.tag_aim, &bone) || DObjGetBoneIndex(obj, scr_const.tag_turret, &bone)) {
        DObjSetControlTagAngles(obj, bits, bone, aim);
        if (DObjGetBoneIndex(obj, scr_const.tag_aim_animated, &bone))
            DObjSetControlTagAngles(obj, bits, bone, aim);
        const vec3_t flash = {gun[2], 0.0f, 0.0f};
        if (DObjGetBoneIndex(obj, scr_const.tag_flash, &bone))
            DObjSetControlTagAngles(obj, bits, bone, flash);
        return;
    }
    // A model with neither aim bone can only tilt its barrel; the yaw is not shown.
    if (DObjGetBoneIndex(obj, scr_const.tag_barrel, &bone)) {
        const vec3_t barrel = {pitch, 0.0f, 0.0f};
        DObjSetControlTagAngles(obj, bits, bone, barrel);
    }
}

// Called before the first think, this also spares the turret the measuring, unless the pitch is
// exactly kDropPitchUnset.
void Turret_SetDropPitch(game_entity_t *turret, float pitch)
{
    turret->pTurretInfo->dropPitch = pitch;
}

void Turret_SetScanningPitch(game_entity_t *turret, float pitch)
{
    turret->pTurretInfo->scanningPitch = pitch;
}

// Finds the pitch at which the rear of the gun meets something: the line from the pivot to
// tag_butt is turned in steps and traced at each one. Without a model, one of the pivot tags,
// tag_butt or a hit, dropPitch keeps its value.
void Turret_ComputeDropPitch(game_entity_t *turret)
{
    if (!Com_GetServerDObj(turret->s.number))
        return;
    vec3_t pivot, butt;
    // The tags are tried from the most exact pivot to the least; the first one present is used.
    const bool hasPivot = LocalTagPos(turret, scr_const.tag_aim_pitch, pivot) ||
                          LocalTagPos(turret, scr_const.tag_aim, pivot) || LocalTagPos(turret, scr_const.tag_barrel, pivot);
    if (!hasPivot || !LocalTagPos(turret, scr_const.tag_butt, butt))
        return;
    vec3_t worldPivot;
    ModelToWorld(turret, pivot, worldPivot);
    vec3_t arm;
    Vec3Sub(butt, pivot, arm);
    for (int i = 0; i < DROP_PITCH_STEPS; ++i) {
        vec3_t turned, local, end;
        RotateByPitch(arm, static_cast<float>(-DROP_PITCH_STEP * i), turned);
        Vec3Add(pivot, turned, local);
        ModelToWorld(turret, local, end);
        TraceResults trace;
        G_TraceFiltered(&trace, worldPivot, end, turret->s.number, DROP_PITCH_MASK, nullptr, nullptr);
        // A fraction below 1 means the trace was stopped before the end of the arm.
        if (trace.fraction < 1.0f) {
            // The arm was measured with the gun at its present pitch, so the steps count from
            // there: a hit at step 5 with the gun at 0 gives -15.
            turret->pTurretInfo->dropPitch =
                turret->s.lerp.u.turret.gunAngles[0] - static_cast<float>(DROP_PITCH_STEP * i);
            return;
        }
    }
}

void Turret_Deactivate(game_entity_t *turret)
{
    // Scripts hear of it only if the turret was in use and the server script system is running;
    // active is cleared in either case.
    if (turret->active == 1 && Scr_IsSystemActive(SCRIPTINSTANCE_SERVER))
        GScr_Notify(turret, scr_const.turret_deactivate, 0);
    turret->active = 0;
}

const WeaponDef *Turret_GetWeaponDef(const game_entity_t *turret)
{
    return BG_GetWeaponDef(turret->s.weapon);
}

// The classname decides this, not the weapon.
bool Turret_IsMountedWeapon(const game_entity_t *turret)
{
    return turret->classname == scr_const.deployed_turret;
}

// Never null: without an owner the result is the ENTITYNUM_NONE entity, so callers can test
// user->client directly.
game_entity_t *Turret_GetUser(const game_entity_t *turret)
{
    game_entity_t *user = Turret_HandleEnt(turret->r.ownerNum);
    return user ? user : &g_entities[ENTITYNUM_NONE];
}
