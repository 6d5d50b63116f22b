#include "cgame/cg_event_tags.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_event.h"
#include "cgame/cg_riotshield_fx.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_footsteps.h"
#include "cgame/cg_notetracks.h"
#include "cgame/cg_impact_effects.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_ragdoll.h"
#include "cgame/cg_weapon_fire_events.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cscr_entities.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_entities.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cscr_footsteps.h"
#include "cgame_mp/cg_compass_icons.h"
#include "client/cl_cgame.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_controls.h"
#include "client/client.h"
#include "ui/ui_active.h"
#include "EffectsCore/fx_lifecycle.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "DynEntity/dynent_client_damage.h"
#include "sound/snd_queue.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_client_damage.h"
#include "glass/glass_client.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "ragdoll/ragdoll.h"
#include "riotshield/bg_riotshield.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kPrintChannel = 20;
constexpr int kDynEntChannel = 21;
// The physics object's flag that turns the depth adjustment of its buoyancy off.
constexpr uint32_t kPhysFlagNoDepthBuoyancy = 8;

bool FiniteVec3(const float *v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
constexpr int kScriptChannel = 14;
constexpr int kEntityWorld = 1022;
constexpr uint32_t kLateJoinFlag = 1u << 14;
constexpr int kTagConfigStrings = 2625;
constexpr int kRumbleConfigStrings = 1010;
constexpr int kSurfaceFlesh = 7;
constexpr int kPerkLoudEnemies = 38;
constexpr int kPerkQuieter = 50;
constexpr int kFaceEvents = 12;
constexpr int kDtpSurfaceClasses = 9;
constexpr int kMaxFxOwnerShift = 4;

bool DvarBool(DvarLookup *lookup)
{
    const dvar_t *dvar = Dvar_FindCached(lookup);
    return dvar && Dvar_GetBool(dvar);
}

int DvarInt(DvarLookup *lookup, int fallback)
{
    const dvar_t *dvar = Dvar_FindCached(lookup);
    return dvar ? Dvar_GetInt(dvar) : fallback;
}

float DvarFloat(DvarLookup *lookup, float fallback)
{
    const dvar_t *dvar = Dvar_FindCached(lookup);
    return dvar ? Dvar_GetFloat(dvar) : fallback;
}

bool ScriptsRunning()
{
    return Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT);
}

// Everything one event reads, worked out once.
struct EventContext {
    int localClientNum;
    CgameGlobals *cgameGlob;
    centity_t *cent;
    entity_state_t *es;
    int event;
    int parm;
    bool localView;
    int clientNum;
    Weapon weapon;
    Weapon meleeWeapon;
    const WeaponVariantDef *variant;
    const WeaponDef *weapDef;
    const WeaponDef *meleeDef;
    bool quiet;
};

centity_t *EntityOrNull(int localClientNum, int entnum)
{
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return nullptr;
    return CG_GetEntity(localClientNum, entnum);
}

// A turret or vehicle fired: the compass reveals the turret, or the vehicle's driver.
void CompassEntityFired(const EventContext &c, int entityNum)
{
    const centity_t *cent = EntityOrNull(c.localClientNum, entityNum);
    if (!cent)
        return;
    if (cent->nextState.eType == ET_TURRET)
        CG_CompassTurretFired(c.localClientNum, cent, cent->pose.origin, 50);
    else
        CG_CompassVehicleFired(c.localClientNum, cent, cent->pose.origin, 50);
}

void PlayOnEntity(const EventContext &c, const char *alias)
{
    if (alias && *alias)
        CG_PlaySoundAliasByName(c.localClientNum, c.es->number, nullptr, false, 0, 1.0f, alias);
}

void PlayOnEntityNum(const EventContext &c, int entnum, const char *alias)
{
    if (alias && *alias && entnum >= 0 && entnum < CG_MAX_ENTITIES)
        CG_PlaySoundAliasByName(c.localClientNum, entnum, nullptr, false, 0, 1.0f, alias);
}

void PlayAtPosition(const EventContext &c, const float *position, const char *alias)
{
    if (alias && *alias)
        CG_PlaySoundAliasByName(c.localClientNum, kEntityWorld, position, false, 0, 1.0f, alias);
}

// A weapon sound with a variant for the player whose view is shown.
void PlayPair(const EventContext &c, const char *sound, const char *playerSound)
{
    PlayOnEntity(c, c.localView ? playerSound : sound);
}

// By surface: the name, "_" and the surface's name.
void PlayPerSurface(const EventContext &c, const float *position, const char *name, int surfType)
{
    char alias[128];
    snprintf(alias, sizeof(alias), "%s_%s", name, Com_SurfaceTypeToName(surfType));
    PlayAtPosition(c, position, alias);
}

// By dive-to-prone surface class; a class outside 0 .. 8 plays the default one.
void PlayOnEntityPerClass(const EventContext &c, const char *name, int surfaceClass, bool byName)
{
    static const char *const kClasses[kDtpSurfaceClasses] = {"default", "metal", "concrete", "wood", "snow",
                                                              "dirt",    "gravel", "grass",    "mud"};
    if (surfaceClass < 0 || surfaceClass >= kDtpSurfaceClasses)
        surfaceClass = 0;
    char alias[128];
    snprintf(alias, sizeof(alias), "%s_%s", name, kClasses[surfaceClass]);
    (void)byName;
    PlayOnEntity(c, alias);
}

void EntityNotify(const EventContext &c, const char *name)
{
    if (ScriptsRunning())
        Scr_NotifyNumClient(c.localClientNum, c.es->number, 0, SL_GetString(name, 0), 0);
}

void FaceNotify(const EventContext &c, const char *name)
{
    if (!ScriptsRunning() || !CG_IsEntityInNextSnapshot(c.cgameGlob, c.es->number))
        return;
    const bool zombies = Com_SessionMode_IsZombiesGame();
    if ((c.es->eType == ET_ACTOR && !zombies) || c.es->eType == ET_PLAYER) {
        Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString(name, 0));
        CScr_NotifyEntity(c.localClientNum, c.cent, SL_GetString("face", 0), 1);
    }
}

// Events for the own client only; others hear of them by mistake.
bool OwnClientOnly(const EventContext &c)
{
    if (c.clientNum == c.cgameGlob->predictedPlayerState.clientNum)
        return true;
    Com_DPrintf(static_cast<conChannel_t>(kPrintChannel), "Event %s just for client %i was sent to other clients\n",
                BG_GetEventName(c.event), c.clientNum);
    return false;
}

void Hint(const EventContext &c, int hint)
{
    if (CG_IsLocalViewEntity(c.cgameGlob, c.cent))
        CG_SetInvalidCmdHint(c.cgameGlob, hint);
}

void DirAndAxis(int parm, vec3_t axis[3])
{
    ByteDirToVec3(parm, axis[0]);
    Vec3MakeOrthoBasis(axis[0], axis[1], axis[2]);
}

void SpawnOriented(const EventContext &c, const FxEffectDef *fx, const float *position, const vec3_t axis[3], int time)
{
    if (fx)
        FX_SpawnOrientedEffect(c.localClientNum, fx, time, position, axis);
}

bool SurfaceOk(const EventContext &c)
{
    if (c.es->surfType < CG_SURFACE_TYPES)
        return true;
    Com_PrintError(kPrintChannel, "Event %s with surface type %i ignored\n", BG_GetEventName(c.event), c.es->surfType);
    return false;
}

void Landing(const EventContext &c, int surfType, bool pain)
{
    CG_PlayerLandEvent(c.localClientNum, c.cent, c.localView, surfType, c.quiet, pain);
    if (c.clientNum != c.cgameGlob->predictedPlayerState.clientNum)
        return;
    if (!pain) {
        c.cgameGlob->landChange = -static_cast<float>(c.parm);
        c.cgameGlob->landTime = c.cgameGlob->time;
        return;
    }
    static DvarLookup s_min{"bg_fallDamageMinHeight"};
    static DvarLookup s_max{"bg_fallDamageMaxHeight"};
    const float minHeight = DvarFloat(&s_min, 0.0f);
    const float maxHeight = DvarFloat(&s_max, 0.0f);
    const float fallHeight = minHeight + (maxHeight - minHeight) * static_cast<float>(c.parm) * 0.01f;
    if (!(fallHeight > 12.0f))
        return;
    const float scaled = ((fallHeight - 12.0f) / 26.0f + 1.0f) * 4.0f;
    // A fall too large to count is the largest dip.
    int delta = scaled >= 24.0f ? 24 : static_cast<int>(scaled);
    if (delta <= 0)
        return;
    c.cgameGlob->landChange = -static_cast<float>(delta);
    c.cgameGlob->landTime = c.cgameGlob->time;
}

void NoAmmo(const EventContext &c, const WeaponDef *def)
{
    if (!def->clipOnly && !def->cancelAutoHolsterWhenEmpty)
        PlayPair(c, def->emptyFireSound, def->emptyFireSoundPlayer);
    if (!c.localView)
        return;
    if (c.weapDef->dualWield && CG_WeaponHasAmmoInAnyClip(&c.cgameGlob->predictedPlayerState, c.weapon))
        return;
    CG_SwitchFromEmptyWeapon(c.localClientNum);
}

void SoundAlias(const EventContext &c, bool notify)
{
    vec3_t origin;
    Vec3Copy(c.es->lerp.pos.trBase, origin);
    const int owner = c.es->otherEntityNum;
    if (c.es->un3) {
        const int index = kTagConfigStrings + c.es->un3;
        char tag[256] = {};
        if (index < CG_CONFIG_STRINGS)
            CL_GetConfigString(index, tag, sizeof(tag));
        bool noDobj = false;
        vec3_t tagOrigin;
        if (CG_GetEntityTagPosition(c.localClientNum, owner, tag, tagOrigin, &noDobj))
            Vec3Copy(tagOrigin, origin);
        else if (noDobj)
            Com_Printf(kScriptChannel, "playsoundontag could not find dobj for ent %d\n", owner);
        else
            Com_Printf(kScriptChannel, "playsoundontag could not find tag %s on ent %d\n", tag, owner);
    }
    if (owner < 0 || owner >= CG_MAX_ENTITIES)
        return;
    CG_PlaySoundAlias(c.localClientNum, owner, origin, notify, 0, 1.0f, static_cast<uint32_t>(c.es->loopSoundId));
}

void MeleeHit(const EventContext &c)
{
    const int target = c.es->otherEntityNum;
    if (c.parm & 4) {
        PlayOnEntityNum(c, target, "chr_melee_dog_hit");
        // The biter's hit bone travels in un1.
        CG_MeleeBiteEffect(c.localClientNum, target, c.cent->pose.origin, c.es->un1);
        return;
    }
    const centity_t *victim = EntityOrNull(c.localClientNum, target);
    const bool shield = victim && (victim->flags & CENT_FLAG_NEXT_VALID) &&
                        BG_EntityStateIsDeployedRiotshield(&victim->nextState);
    if (shield || (c.parm & 2)) {
        if (c.parm & 1)
            PlayOnEntityNum(c, target, "fly_riotshield_impact_knife");
        if (ScriptsRunning() && target >= 0 && target < CG_MAX_ENTITIES) {
            Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString("back", 0));
            Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString("MOD_MELEE", 0));
            Scr_NotifyNumClient(c.localClientNum, target, 0, SL_GetString("damage", 0), 2);
        }
        return;
    }
    const char *hit = c.meleeDef->meleeHitSound;
    PlayOnEntityNum(c, target, hit && *hit ? hit : (c.parm & 1) ? "wpn_melee_knife_hit_body" : "wpn_melee_hit");
}

void MeleeMiss(const EventContext &c)
{
    const char *miss = (c.parm & 4)                                         ? "chr_melee_dog_hit_other"
                       : c.meleeDef->meleeMissSound && *c.meleeDef->meleeMissSound ? c.meleeDef->meleeMissSound
                       : (c.parm & 1)                                       ? "wpn_melee_knife_hit_other"
                                                                            : "wpn_melee_hit_other";
    if (*miss)
        CG_PlaySoundAliasByName(c.localClientNum, kEntityWorld, c.cent->pose.origin, false, 0, 1.0f, miss);
}

void MountedTurretFire(const EventContext &c, const char *tag)
{
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, tag, Weapon{0}, &c.cgameGlob->nextSnap->ps, false);
    const int ownerNum = c.parm;
    if (!CG_IsEntityInNextSnapshot(c.cgameGlob, ownerNum))
        return;
    const centity_t *owner = CG_GetEntity(c.localClientNum, ownerNum);
    const player_state_t &ps = c.cgameGlob->nextSnap->ps;
    const bool turretLinked = (static_cast<uint32_t>(c.es->lerp.eFlags2) & CG_EFLAGS2_LINK_ANGLES) != 0;
    const bool ownerLinked = (static_cast<uint32_t>(owner->nextState.lerp.eFlags2) & CG_EFLAGS2_LINK_ANGLES) != 0;
    if (owner->nextState.eType == ET_PLAYER && ownerNum != ps.viewlocked_entNum && !turretLinked)
        CG_CompassPlayerFired(c.localClientNum, owner, owner->pose.origin, 50, false);
    if (owner->nextState.eType == ET_TURRET || ownerLinked)
        CompassEntityFired(c, turretLinked ? c.es->number : ownerNum);
}

void BulletHit(const EventContext &c, bool relative)
{
    if (c.es->index >= CG_BONE_LIMIT || !SurfaceOk(c)) {
        Com_PrintError(kPrintChannel, "Event %s with bone %i ignored\n", BG_GetEventName(c.event), c.es->index);
        return;
    }
    vec3_t position;
    Vec3Copy(c.cent->pose.origin, position);
    if (relative) {
        const centity_t *hit = EntityOrNull(c.localClientNum, c.es->groundEntityNum);
        if (hit)
            Vec3Add(position, hit->pose.origin, position);
    }
    vec3_t dir;
    ByteDirToVec3(c.parm, dir);
    CG_BulletHitEvent(c.localClientNum, c.es->otherEntityNum, c.es->groundEntityNum, c.weapon,
                      reinterpret_cast<const float *>(c.es->lerp.u.anonymous.data), position, dir, c.es->surfType,
                      c.event, c.es->un1, c.es->index);
}

void CustomExplode(const EventContext &c)
{
    const float *position = c.cent->pose.origin;
    const WeaponDef *def = c.weapDef;
    if (c.event == EV_CUSTOM_EXPLODE_NOMARKS)
        c.cgameGlob->noExplosionMarks = 1;
    const float radius = static_cast<float>(def->explosionRadius);
    Ragdoll_ExplosionEvent(c.localClientNum, false, position, 0.0f, radius, nullptr, 1.0f);
    DynEntCl_ExplosionEvent(c.localClientNum, false, position, 0.0f, radius, nullptr, 1.0f,
                            def->explosionInnerDamage, def->explosionOuterDamage, false);
    CG_RadiusDamageEvent(c.cent, position, c.localClientNum, static_cast<float>(def->explosionInnerDamage),
                         static_cast<float>(def->explosionOuterDamage), radius, MOD_EXPLOSIVE,
                         c.variant->szInternalName);
    vec3_t axis[3];
    DirAndAxis(c.parm, axis);
    if (c.es->surfType < CG_SURFACE_TYPES) {
        const FxEffectDef *fx = nullptr;
        const char *sound = nullptr;
        CG_GetImpactEffectAndSound(c.weapon, c.es->surfType, 0, &fx, &sound);
        if (!def->isLaserSensor)
            SpawnOriented(c, fx, position, axis, c.cgameGlob->time);
        PlayAtPosition(c, position, sound);
    }
    const int32_t *data = c.es->lerp.u.anonymous.data;
    if (def->projExplosionEffect) {
        const FxEffectDef *fx = def->projExplosionEffect;
        if (def->isLaserSensor) {
            bool own;
            if (!c.es->un1) {
                own = (c.es->lerp.faction.teamAndOwnerIndex >> kMaxFxOwnerShift) == c.cgameGlob->clientNum;
            } else {
                const int self = c.cgameGlob->clientNum;
                own = self >= 0 && self < CG_MAX_CLIENTS && c.es->un1 == c.cgameGlob->bgs.clientinfo[self].team;
            }
            fx = own ? def->projExplosionEffect : def->projExplosionEffect2;
        } else {
            Com_Printf(25, "Playing smoke grenade at %i at ( %f, %f, %f )\n", data[0], c.es->lerp.pos.trBase[0],
                       c.es->lerp.pos.trBase[1], c.es->lerp.pos.trBase[2]);
            switch (data[1]) {
            case 49: fx = def->projExplosionEffect2; break;
            case 50: fx = def->projExplosionEffect3; break;
            case 51: fx = def->projExplosionEffect4; break;
            case 52: fx = def->projExplosionEffect5; break;
            default: break;
            }
        }
        // Spawned as of when it began, so a late viewer sees its later state.
        SpawnOriented(c, fx, c.es->lerp.pos.trBase, axis, data[0]);
    }
    if (def->projExplosionSound) {
        const bool old = (static_cast<uint32_t>(c.es->lerp.eFlags) & kLateJoinFlag) &&
                         c.cgameGlob->time - data[0] >= 200;
        if (!old)
            PlayAtPosition(c, position, def->projExplosionSound);
    }
    c.cgameGlob->noExplosionMarks = 0;
}

void SensorGrenade(const EventContext &c)
{
    if (!c.weapDef->isLaserSensor) {
        Com_PrintError(kPrintChannel, "Sensor grenade event without a sensor weapon ignored\n");
        return;
    }
    if (c.es->otherEntityNum != c.cgameGlob->predictedPlayerState.clientNum)
        return;
    const int self = c.cgameGlob->predictedPlayerState.clientNum;
    const int selfTeam = self >= 0 && self < CG_MAX_CLIENTS ? c.cgameGlob->bgs.clientinfo[self].team : 0;
    const float radius = static_cast<float>(c.weapDef->explosionRadius);
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        if (!CG_IsEntityInNextSnapshot(c.cgameGlob, i))
            continue;
        const centity_t *target = CG_GetEntity(c.localClientNum, i);
        if (static_cast<uint32_t>(target->nextState.lerp.eFlags) & (1u << 18))
            continue;
        const int targetClient = target->nextState.clientNum;
        if (targetClient >= CG_MAX_CLIENTS)
            continue;
        const int team = c.cgameGlob->bgs.clientinfo[targetClient].team;
        if (team && team == selfTeam)
            continue;
        if (!(Vec3DistanceSq(target->pose.origin, c.es->lerp.pos.trBase) < radius * radius))
            continue;
        // Without client traces nothing is in the way.
        CG_CompassSensorGrenadePing(c.localClientNum, targetClient, c.cgameGlob->time, false);
    }
}

void PhysicsEvent(const EventContext &c)
{
    const float *position = c.cent->pose.origin;
    const int32_t *data = c.es->lerp.u.anonymous.data;
    const float *fdata = reinterpret_cast<const float *>(data);
    const float outer = static_cast<float>(static_cast<uint32_t>(c.parm));
    switch (c.event) {
    case EV_PHYS_EXPLOSION_SPHERE: {
        Ragdoll_ExplosionEvent(c.localClientNum, false, position, fdata[0], outer, nullptr, fdata[1]);
        const bool bullet = c.weapon.weaponData && c.weapDef->weaponType == 0;
        DynEntCl_ExplosionEvent(c.localClientNum, false, position, fdata[0], outer, nullptr, fdata[1],
                                static_cast<int>(fdata[2]), static_cast<int>(fdata[4]), bullet);
        CG_RadiusDamageEvent(c.cent, position, c.localClientNum, fdata[2], fdata[4], outer, MOD_EXPLOSIVE,
                             c.variant->szInternalName);
        break;
    }
    case EV_PHYS_EXPLOSION_CYLINDER:
        Ragdoll_ExplosionEvent(c.localClientNum, true, position, fdata[0], outer, nullptr, fdata[1]);
        DynEntCl_ExplosionEvent(c.localClientNum, true, position, fdata[0], outer, nullptr, fdata[1], 0, 0, false);
        break;
    case EV_PHYS_EXPLOSION_JOLT:
        Ragdoll_ExplosionEvent(c.localClientNum, true, position, fdata[0], outer, &fdata[1], 1.0f);
        DynEntCl_ExplosionEvent(c.localClientNum, true, position, fdata[0], outer, &fdata[1], 1.0f, 0, 0, false);
        break;
    default:
        Ragdoll_DirectionalImpulse(c.localClientNum, position, fdata, outer, fdata[4]);
        DynEntCl_DirectionalImpulse(c.localClientNum, position, fdata, outer, fdata[4]);
        break;
    }
}

void CreateDynEnt(const EventContext &c)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(c.localClientNum);
    const int modelIndex = c.es->index;
    if (modelIndex >= CG_GAME_MODELS || !cgs->gameModels[modelIndex]) {
        Com_PrintError(kPrintChannel, "Dyn ent event with model index %i ignored\n", modelIndex);
        return;
    }
    static DvarLookup s_language{"loc_language"};
    const int language = DvarInt(&s_language, 0);
    XModel *model = cgs->gameModels[modelIndex];
    if (!model->physPreset) {
        Com_Printf(kDynEntChannel, "Script spawning dyn ent with model with no physPreset %s\n",
                   model->name ? model->name : "");
        return;
    }
    // Such pieces are not made in the Japanese languages.
    if (c.es->lerp.u.anonymous.data[2] && !Com_SessionMode_IsZombiesGame() && (language == 11 || language == 13))
        return;
    const FxEffectDef *fx = nullptr;
    if (c.es->un1) {
        if (c.es->un1 >= CG_FX_INDEX_LIMIT || !cgs->fxs[c.es->un1]) {
            Com_PrintError(kPrintChannel, "Dyn ent event with effect %i ignored\n", c.es->un1);
            return;
        }
        fx = cgs->fxs[c.es->un1];
    }
    const float *velocity = c.es->lerp.pos.trDelta;
    if (!FiniteVec3(c.es->lerp.pos.trBase) || !FiniteVec3(velocity) || !FiniteVec3(c.es->lerp.apos.trBase)) {
        Com_PrintError(kPrintChannel, "Dyn ent event with a position that is not a number ignored\n");
        return;
    }
    vec4_t quat;
    AnglesToQuat(c.es->lerp.apos.trBase, quat);
    // The body is launched with the event's velocity; its spin is not taken.
    const int id = DynEntCl_Create(model, quat, c.es->lerp.pos.trBase, nullptr, velocity, 0, nullptr);
    if (id >= 0 && fx)
        DynEntCl_PlayFxOnDynEnt(fx, DynEnt_GetAbsIdFromIdAndDrawType(id, DYNENT_DRAW_MODEL));
}

void BloodImpacts(const EventContext &c)
{
    centity_t *target = EntityOrNull(c.localClientNum, c.es->lerp.pos.trTime);
    if (!target) {
        Com_PrintError(kPrintChannel, "Blood impacts event for entity %i ignored\n", c.es->lerp.pos.trTime);
        return;
    }
    target->flags &= ~(0x200u | 0x400u);
    if (c.parm == 0)
        target->flags |= 0x200u;
    if (c.parm == 2)
        target->flags |= 0x400u;
}

// The rumble named by a config string of the event; null when the index is out of range.
const char *RumbleName(const EventContext &c)
{
    if (c.parm < 1 || c.parm > CG_EVENT_RUMBLE_STRINGS) {
        Com_PrintError(kPrintChannel, "Event %s with rumble %i ignored\n", BG_GetEventName(c.event), c.parm);
        return nullptr;
    }
    static char name[256];
    CL_GetConfigString(kRumbleConfigStrings + c.parm, name, sizeof(name));
    return name;
}

void NightVision(const EventContext &c, bool wear)
{
    const WeaponDef *def = c.weapDef;
    if (!c.localView) {
        PlayOnEntity(c, wear ? def->nightVisionWearSound : def->nightVisionRemoveSound);
        return;
    }
    const uint32_t eFlags = static_cast<uint32_t>(c.cgameGlob->nextSnap->ps.eFlags);
    const char *own = wear ? def->nightVisionWearSoundPlayer : def->nightVisionRemoveSoundPlayer;
    if ((eFlags & ((1u << 8) | (1u << 9))) || !own || !*own)
        PlayOnEntity(c, wear ? "fly_nightvision_on" : "fly_nightvision_off");
    PlayOnEntity(c, own);
}

void VehicleGunner(const EventContext &c)
{
    static const char *const kTags[8] = {"tag_flash_gunner1",  "tag_flash_gunner2",  "tag_flash_gunner3",
                                         "tag_flash_gunner4",  "tag_flash_gunner1a", "tag_flash_gunner2a",
                                         "tag_flash_gunner3a", "tag_flash_gunner4a"};
    const int index = c.event - EV_FIRE_GUNNER_1;
    const int slot = index % 4;
    const VehicleDef *vehicle = CG_GetVehicleDef(c.cent);
    const int gunner = vehicle ? vehicle->gunnerWeaponIndex[slot] : 0;
    if (gunner < 1 || gunner > 254) {
        Com_PrintError(kPrintChannel, "Gunner event %s without a gunner weapon ignored\n", BG_GetEventName(c.event));
        return;
    }
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, kTags[index], BG_MakeWeapon(gunner),
                  &c.cgameGlob->nextSnap->ps, false);
    CG_ShakeCamera(c.localClientNum, 0.05f, 100, c.cent->pose.origin, 100.0f);
    if (CG_IsEntityInNextSnapshot(c.cgameGlob, c.parm)) {
        const centity_t *owner = CG_GetEntity(c.localClientNum, c.parm);
        if (owner->nextState.eType == ET_PLAYER && c.parm != c.cgameGlob->nextSnap->ps.viewlocked_entNum)
            CG_CompassPlayerFired(c.localClientNum, owner, owner->pose.origin, 50, false);
    }
    CompassEntityFired(c, c.es->number);
}

void DiveToProneLand(const EventContext &c)
{
    if (!CG_ClientHasPerk(c.localClientNum, c.clientNum, kPerkLoudEnemies)) {
        if (c.localView && Com_SessionMode_IsZombiesGame()) {
            if (ScriptsRunning()) {
                Scr_AddInt(SCRIPTINSTANCE_CLIENT, c.parm);
                CScr_NotifyEntity(c.localClientNum, &c.cgameGlob->predictedPlayerEntity,
                                  SL_GetString("dtplandsoundplayer", 0), 1);
            }
        } else if (c.localView)
            PlayOnEntityPerClass(c, "fly_dtp_land_plr", c.parm, false);
        else
            PlayOnEntityPerClass(c, "fly_dtp_land_npc", c.parm, false);
        PlayOnEntityPerClass(c, c.localView ? "fly_dtp_slide_loop_plr" : "fly_dtp_slide_loop_npc", c.parm, true);
    }
    CG_PlayRumbleOnEntity(c.localClientNum, "dtp_rumble", c.es->number);
    if (c.localView) {
        // The view model's pose handle follows the client entities.
        const int viewModel = CG_MAX_ENTITIES + c.localClientNum;
        CG_PlayBoltedEffect(c.localClientNum, nullptr, viewModel, "j_elbow_le");
        CG_PlayBoltedEffect(c.localClientNum, nullptr, viewModel, "j_wrist_le");
    } else {
        CG_PlayBoltedEffect(c.localClientNum, nullptr, c.es->number, "j_elbow_le");
    }
    if (ScriptsRunning()) {
        Scr_AddInt(SCRIPTINSTANCE_CLIENT, c.localClientNum);
        Scr_NotifyNumClient(c.localClientNum, c.es->number, 0, SL_GetString("dtp_land", 0), 1);
    }
}

void SlideStart(const EventContext &c)
{
    CgameGlobals *cgameGlob = c.cgameGlob;
    if (!cgameGlob->slideEntity)
        cgameGlob->slideEntity = CG_AllocFakeEntity(c.localClientNum);
    if (centity_t *slide = cgameGlob->slideEntity) {
        CG_SetEntityOrigin(slide, c.cent->pose.origin);
        static const char *const kClasses[kDtpSurfaceClasses] = {"default", "metal", "concrete", "wood", "snow",
                                                                  "dirt",    "gravel", "grass",    "mud"};
        const int surfaceClass = c.parm >= 0 && c.parm < kDtpSurfaceClasses ? c.parm : 0;
        char alias[128];
        snprintf(alias, sizeof(alias), "%s_%s", c.localView ? "fly_dtp_slide_loop_plr" : "fly_dtp_slide_loop_npc",
                 kClasses[surfaceClass]);
        slide->nextState.loopSoundId = static_cast<int32_t>(SND_GetAliasId(alias));
        slide->nextState.loopSoundFade = 0;
        CG_AddEntityLoopSound(c.localClientNum, slide);
    }
    PlayOnEntity(c, c.localView ? "fly_pslide_loop_plr" : "fly_pslide_loop_npc");
}

void SlideStop(const EventContext &c)
{
    CgameGlobals *cgameGlob = c.cgameGlob;
    centity_t *slide = cgameGlob->slideEntity;
    if (!slide)
        return;
    const int fake = static_cast<int>(slide->nextState.number) - CG_MAX_SNAPSHOT_ENTITIES;
    if (fake >= 0 && fake < CG_MAX_FAKE_ENTITIES && CG_FakeEntInUse(c.localClientNum, fake)) {
        slide->nextState.loopSoundId = 0;
        CG_FreeFakeEntity(c.localClientNum, fake);
    }
    cgameGlob->slideEntity = nullptr;
    PlayOnEntity(c, c.localView ? "fly_pslide_stop_plr" : "fly_pslide_stop_npc");
}

void ImmediateRagdoll(int localClientNum, centity_t *cent)
{
    if (!cent->pose.isRagdoll && CG_IsRagdollTrajectory(&cent->nextState.lerp.pos) && !cent->pose.ragdollHandle)
        CG_StartRagdoll(localClientNum, cent);
    if (cent->pose.isRagdoll && cent->pose.ragdollHandle != 0 && cent->pose.ragdollHandle != -1)
        Ragdoll_SetFlags(cent->pose.ragdollHandle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
}

void Bolt(const EventContext &c)
{
    const float *position = c.cent->pose.origin;
    vec3_t axis[3];
    DirAndAxis(c.parm, axis);
    const bool impale = c.event == EV_BOLT_IMPALE;
    if (!impale && !SurfaceOk(c))
        return;
    const FxEffectDef *fx = nullptr;
    const char *sound = nullptr;
    CG_GetImpactEffectAndSound(c.weapon, impale ? kSurfaceFlesh : c.es->surfType, 0, &fx, &sound);
    if (!impale) {
        bool bolted = false;
        if (fx && CG_IsEntityInNextSnapshot(c.cgameGlob, c.es->groundEntityNum)) {
            const int type = CG_GetEntity(c.localClientNum, c.es->groundEntityNum)->nextState.eType;
            unsigned int tag = 0;
            if ((type == ET_PLAYER || type == ET_PLAYER_CORPSE || type == ET_ACTOR || type == ET_ACTOR_CORPSE) &&
                HitLoc_GetBoneTag(c.es->index, &tag)) {
                CG_PlayBoltedEffect(c.localClientNum, fx, c.es->groundEntityNum, SL_ConvertToString(tag));
                bolted = true;
            }
        }
        if (!bolted)
            SpawnOriented(c, fx, c.es->lerp.pos.trBase, axis, c.cgameGlob->time);
        PlayAtPosition(c, position, sound);
        return;
    }
    SpawnOriented(c, fx, position, axis, c.cgameGlob->time);
    PlayAtPosition(c, position, sound);
    if (!Com_LocalClient_IsPrimary(c.localClientNum))
        return;
    centity_t *victim = EntityOrNull(c.localClientNum, c.es->otherEntityNum);
    if (!victim || victim->pose.eType != ET_ACTOR)
        return;
    ImmediateRagdoll(c.localClientNum, victim);
    if (victim->pose.ragdollHandle != 0 && victim->pose.ragdollHandle != -1) {
        if (c.es->index >= CG_BONE_LIMIT) {
            Com_PrintError(kPrintChannel, "Bolt impale with bone %i ignored\n", c.es->index);
            return;
        }
        // The bolt pins that bone of the body to the bolt's entity.
        Ragdoll_TieRequest(c.localClientNum, victim->pose.ragdollHandle, c.es->number, c.es->index);
    }
}

// The physics object an event on entity otherEntityNum acts on: its physics vehicle's body, else
// its own object; null for none.
phys_user_data *EventPhysObj(const EventContext &c)
{
    const centity_t *target = EntityOrNull(c.localClientNum, c.es->otherEntityNum);
    if (!target)
        return nullptr;
    if (target->nitrousVeh)
        return target->nitrousVeh->m_phys_user_data;
    const int32_t id = target->pose.physObjId;
    if (id == 0 || id == -1)
        return nullptr;
    return reinterpret_cast<phys_user_data *>(static_cast<intptr_t>(id));
}

// The buoyancy value scaled by the event's thousandths; a result outside the integers keeps
// the nearest one.
int32_t ScaledFloatRate(int32_t rate, int parm)
{
    const double scaled = static_cast<double>(rate) * static_cast<double>(parm) * 0.001;
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// The prone switch away from a carried killstreak weapon: the remembered primary, else the next
// weapon.
void SwitchFromProneBlockingWeapon(int localClientNum)
{
    const cg_weapon_switch_t *state = CG_GetWeaponSwitchState(localClientNum);
    if (state && BG_GetWeaponIndex(state->lastPrimaryWeapon))
        CG_SelectWeapon(localClientNum, state->lastPrimaryWeapon);
    else
        CG_CycleWeapon(localClientNum, true, false);
}

void FaceEvent(const EventContext &c)
{
    static const char *const kFaces[kFaceEvents] = {
        "face_casual",       "face_alert",       "face_cqb",   "face_running", "face_shoot_single", "face_shoot_burst",
        "face_melee",        "face_react",       "face_talk",  "face_talk_long", "face_pain",       "face_death"};
    if (!ScriptsRunning() || !CG_IsEntityInNextSnapshot(c.cgameGlob, c.es->number))
        return;
    const char *face = c.parm >= 0 && c.parm < kFaceEvents ? kFaces[c.parm] : "none";
    Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString(face, 0));
    CScr_NotifyEntity(c.localClientNum, c.cent, SL_GetString("face", 0), 1);
}

void VehicleNotify(const EventContext &c, const char *name)
{
    if (!ScriptsRunning() || c.parm < 0 || c.parm >= CG_MAX_ENTITIES)
        return;
    Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, c.parm, 0, c.localClientNum);
    Scr_NotifyNumClient(c.localClientNum, c.es->number, 0, SL_GetString(name, 0), 1);
}

// In the local view the zombies mode lets the scripts play the player's sound.
void ZombiesOrPlay(const EventContext &c, const char *notify, const char *playerAlias, const char *npcAlias)
{
    if (c.localView && Com_SessionMode_IsZombiesGame()) {
        if (ScriptsRunning())
            CScr_NotifyEntity(c.localClientNum, &c.cgameGlob->predictedPlayerEntity, SL_GetString(notify, 0), 0);
        return;
    }
    PlayOnEntity(c, c.localView ? playerAlias : npcAlias);
}

void Dispatch(const EventContext &c)
{
    const WeaponDef *def = c.weapDef;
    CgameGlobals *cgameGlob = c.cgameGlob;
    entity_state_t *es = c.es;
    vec3_t axis[3];
    switch (c.event) {
    case EV_FOLIAGE_SOUND: {
        const int values[2] = {c.localView, c.quiet};
        CScr_ShortEventCallback(c.localClientNum, CG_SCRIPT_PLAYER_FOLIAGE, c.cent, values);
        break;
    }
    case EV_STOP_WEAPON_SOUND: CG_StopWeaponSound(c.parm, c.localView, es->number, c.localClientNum, def); break;
    case EV_STOP_SOUND_ALIAS:
        if (es->otherEntityNum >= 0 && es->otherEntityNum < CG_MAX_ENTITIES)
            SND_StopSoundAliasOnEnt(CG_MakeSoundEntHandle(c.localClientNum, es->otherEntityNum),
                                    static_cast<uint32_t>(es->loopSoundId));
        break;
    case EV_SOUND_ALIAS: SoundAlias(c, false); break;
    case EV_SOUND_ALIAS_NOTIFY: SoundAlias(c, true); break;
    case EV_SOUND_BATTLECHAT_ALIAS:
        CG_PlaySoundAlias(c.localClientNum, es->number, es->lerp.pos.trBase, false, 0, 1.0f,
                          static_cast<uint32_t>(es->loopSoundId));
        break;
    case EV_STOPSOUNDS: {
        const uint32_t handle = CG_MakeSoundEntHandle(c.localClientNum, es->number);
        SND_StopSoundsOnEnt(handle);
        // The weapon code's looping sounds of that handle are its automatic-fire simulations.
        CG_StopAutoSims(handle);
        break;
    }
    case EV_STANCE_FORCE_STAND:
    case EV_STANCE_FORCE_CROUCH:
    case EV_STANCE_FORCE_PRONE:
        if (!OwnClientOnly(c))
            break;
        CL_SetStance(c.localClientNum, c.event - EV_STANCE_FORCE_STAND);
        if (c.event == EV_STANCE_FORCE_PRONE) {
            const WeaponDef *current = BG_GetWeaponDef(cgameGlob->nextSnap->ps.weapon);
            if (current->blocksProne && current->isCarriedKillstreakWeapon)
                SwitchFromProneBlockingWeapon(c.localClientNum);
        }
        break;
    case EV_ITEM_PICKUP:
    case EV_AMMO_PICKUP: CG_PickupEvent(c.localClientNum, es->number, c.event, c.weapon, c.localView); break;
    case EV_NOAMMO: NoAmmo(c, def); break;
    case EV_NOAMMO_LEFT: NoAmmo(c, BG_GetWeaponDef(BG_GetDualWieldWeapon(c.weapon))); break;
    case EV_EMPTYCLIP:
    case EV_RELOAD_START_NOTIFY:
    case EV_RELOAD_ADDAMMO:
    case EV_WEAPON_SWITCH_STARTED:
    case EV_PREP_RIOTSHIELD:
    case EV_LOWER_RIOTSHIELD:
    case EV_GRENADE_DROP:
    case EV_GRENADE_SUICIDE:
    case EV_KILLSTREAK_DAMAGE:
    case EV_JAM_WEAPON:
    case EV_SETLOCALWIND:
    case EV_ALLOWPITCH: break;
    case EV_EMPTY_OFFHAND:
        if (OwnClientOnly(c) && c.localView) {
            CG_MenuShowNotify(c.localClientNum, 5);
            // The empty off-hand gives way to a weapon of its slot that has ammunition.
            CG_UpdateOffhandSelection(c.localClientNum);
        }
        break;
    case EV_RESET_ADS:
        if (OwnClientOnly(c) && c.localView)
            CL_SetADSToggled(c.localClientNum, false);
        break;
    case EV_RELOAD: PlayPair(c, def->reloadSound, def->reloadSoundPlayer); break;
    case EV_RELOAD_FROM_EMPTY: PlayPair(c, def->reloadEmptySound, def->reloadEmptySoundPlayer); break;
    case EV_RELOAD_START: PlayPair(c, def->reloadStartSound, def->reloadStartSoundPlayer); break;
    case EV_RELOAD_END: PlayPair(c, def->reloadEndSound, def->reloadEndSoundPlayer); break;
    case EV_RAISE_WEAPON:
    case EV_FIRST_RAISE_WEAPON:
        Vec3Clear(cgameGlob->viewModelSway[0]);
        Vec3Clear(cgameGlob->viewModelSway[1]);
        if (c.event == EV_RAISE_WEAPON)
            PlayPair(c, def->raiseSound, def->raiseSoundPlayer);
        else
            PlayPair(c, def->firstRaiseSound, def->firstRaiseSoundPlayer);
        cgameGlob->weaponRaised = 0;
        CG_ClearWeaponSwitchPending(c.localClientNum);
        break;
    case EV_RAISE_PICKUP_WEAPON:
        CG_ClearAirburstDistanceIfNone(c.localClientNum, &cgameGlob->nextSnap->ps);
        break;
    case EV_PUTAWAY_WEAPON: PlayPair(c, def->putawaySound, def->putawaySoundPlayer); break;
    case EV_WEAPON_ALT: PlayPair(c, def->altSwitchSound, def->altSwitchSoundPlayer); break;
    case EV_PULLBACK_WEAPON:
        if (es->eType == ET_PLAYER)
            CG_PlayOffhandPullbackSound(c.localClientNum, c.cent, Weapon{static_cast<uint32_t>(c.parm)}, c.localView);
        else
            PlayPair(c, def->pullbackSound, def->pullbackSoundPlayer);
        CG_PullbackWeaponEffects(c.localClientNum, c.cent, c.weapon, c.localView);
        break;
    case EV_FIRE_WEAPON_SCRIPTED:
    case EV_FIRE_WEAPON:
    case EV_FIRE_WEAPON_LASTSHOT:
        FaceNotify(c, "face_shoot_single");
        EntityNotify(c, "weapon_fired");
        CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash", Weapon{0},
                      &cgameGlob->predictedPlayerState, false);
        break;
    case EV_FIRE_WEAPON_LEFT:
    case EV_FIRE_WEAPON_LASTSHOT_LEFT:
        FaceNotify(c, "face_shoot_single");
        EntityNotify(c, "face_shoot_single");
        CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash1", BG_GetDualWieldWeapon(es->weapon),
                      &cgameGlob->predictedPlayerState, true);
        break;
    case EV_FIRE_RICOCHET:
        CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash", Weapon{0},
                      &cgameGlob->predictedPlayerState, false);
        break;
    case EV_RECHAMBER_WEAPON: PlayPair(c, def->rechamberSound, def->rechamberSoundPlayer); break;
    case EV_EJECT_BRASS:
        if (es->eType == ET_PLAYER)
            c.cent->flags |= 0x20u;
        else
            CG_EjectWeaponBrass(c.localClientNum, c.cent, es->weapon, "tag_brass", false, false);
        break;
    case EV_MELEE_SWIPE:
        FaceNotify(c, "face_melee");
        EntityNotify(c, "face_melee");
        ZombiesOrPlay(c, "meleeswipesoundplayer", c.meleeDef->meleeSwipeSoundPlayer, c.meleeDef->meleeSwipeSound);
        if (c.localView)
            CG_MeleeSwipeEffect(c.localClientNum, c.cent);
        break;
    case EV_FIRE_MELEE:
        FaceNotify(c, "face_melee");
        EntityNotify(c, "face_melee");
        DynEntCl_MeleeHit(c.localClientNum, es->number);
        GlassCl_MeleeEvent(c.localClientNum, es->number, c.meleeDef && c.meleeDef->bayonet == 1);
        break;
    case EV_WEAPON_DEPLOYING: PlayPair(c, def->deploySound, def->deploySoundPlayer); break;
    case EV_WEAPON_FINISH_DEPLOYING: PlayPair(c, def->finishDeploySound, def->finishDeploySoundPlayer); break;
    case EV_WEAPON_BREAKING_DOWN: PlayPair(c, def->breakdownSound, def->breakdownSoundPlayer); break;
    case EV_WEAPON_FINISH_BREAKING_DOWN: PlayPair(c, def->finishBreakdownSound, def->finishBreakdownSoundPlayer); break;
    case EV_INC_CHARGESHOT_LEVEL:
        if (c.localView && !CG_IsEmpActive(c.localClientNum)) {
            // The level names one of five aliases; anything else has no sound.
            if (c.parm < 0 || c.parm >= CG_EVENT_CHARGE_LEVELS) {
                Com_PrintError(kPrintChannel, "Charge shot level %i ignored\n", c.parm);
                break;
            }
            char alias[64];
            snprintf(alias, sizeof(alias), "wpn_metalstormsnp_charge_plr_%i", c.parm + 1);
            PlayOnEntity(c, alias);
        }
        break;
    case EV_CHARGESHOT_DISCHARGEWEAPON:
        if (c.localView && !CG_IsEmpActive(c.localClientNum))
            PlayOnEntity(c, "wpn_metalstormsnp_power_down");
        break;
    case EV_PREP_OFFHAND:
        CG_PlayOffhandPullbackSound(c.localClientNum, c.cent, Weapon{static_cast<uint32_t>(c.parm)}, c.localView);
        break;
    case EV_USE_OFFHAND:
        CG_PlayOffhandThrowEvent(c.localClientNum, c.cent, Weapon{static_cast<uint32_t>(c.parm)}, c.localView);
        break;
    case EV_SWITCH_OFFHAND:
        if (OwnClientOnly(c) && c.localView)
            CG_SetOffhandSelection(c.localClientNum, Weapon{static_cast<uint32_t>(c.parm)});
        break;
    case EV_DEPLOY_RIOTSHIELD:
        if (c.localView)
            CG_RiotShieldDeployShake(c.localClientNum);
        break;
    case EV_MELEE_HIT: MeleeHit(c); break;
    case EV_MELEE_MISS: MeleeMiss(c); break;
    case EV_MELEE_BLOOD:
        if (OwnClientOnly(c) && c.localView)
            CG_MeleeImpactEffect(c.localClientNum, c.cent, c.parm);
        break;
    case EV_FIRE_WEAPON_MOUNTED_TURRET: MountedTurretFire(c, "tag_flash"); break;
    case EV_FIRE_WEAPON_MOUNTED_TURRETA: MountedTurretFire(c, "tag_flash2"); break;
    case EV_FIRE_BARREL_1:
    case EV_FIRE_VEHICLE_TURRET:
        CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash", Weapon{0}, &cgameGlob->nextSnap->ps, false);
        break;
    case EV_FIRE_BARREL_2:
    case EV_FIRE_BARREL_3:
    case EV_FIRE_BARREL_4: {
        static const char *const kTags[3] = {"tag_flash2", "tag_flash3", "tag_flash4"};
        CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, kTags[c.event - EV_FIRE_BARREL_2], Weapon{0},
                      &cgameGlob->nextSnap->ps, false);
        break;
    }
    case EV_BULLET_HIT: BulletHit(c, true); break;
    case EV_BULLET_HIT_SHIELD: BulletHit(c, false); break;
    case EV_BULLET_HIT_CLIENT_SHIELD:
        if (SurfaceOk(c))
            CG_BulletHitClientShield(c.localClientNum, es->otherEntityNum, c.weapon, es->surfType, c.event, c.parm);
        break;
    case EV_EXPLOSIVE_IMPACT_ON_SHIELD:
    case EV_EXPLOSIVE_SPLASH_ON_SHIELD:
        if (c.localView && c.event == EV_EXPLOSIVE_SPLASH_ON_SHIELD)
            CG_ExplosiveSplashOnShield(c.localClientNum, c.parm);
        else if (c.localView)
            CG_ExplosiveImpactOnShield(c.localClientNum);
        break;
    case EV_BULLET_HIT_CLIENT_SMALL:
    case EV_BULLET_HIT_CLIENT_LARGE: {
        if (!SurfaceOk(c))
            break;
        vec3_t position;
        Vec3Copy(c.cent->pose.origin, position);
        if (const centity_t *hit = EntityOrNull(c.localClientNum, es->groundEntityNum))
            Vec3Add(position, hit->pose.origin, position);
        CG_BulletHitClientEvent(c.localClientNum, position, es->otherEntityNum, es->groundEntityNum, c.weapon,
                                reinterpret_cast<const float *>(es->lerp.u.anonymous.data), es->surfType, c.event);
        break;
    }
    case EV_DESTRUCTIBLE_BULLET_HIT:
    case EV_DESTRUCTIBLE_EXPLOSION_HIT: CG_DestructibleHitEvent(c.localClientNum, c.event, es, true); break;
    case EV_GRENADE_BOUNCE: {
        if (!SurfaceOk(c))
            break;
        if (def->bounceSound)
            PlayAtPosition(c, c.cent->pose.origin, def->bounceSound[es->surfType]);
        const FxEffectDef *fx = CG_GetImpactEffect(IMPACT_GRENADE_BOUNCE, es->surfType);
        if (fx) {
            DirAndAxis(c.parm, axis);
            SpawnOriented(c, fx, c.cent->pose.origin, axis, cgameGlob->time);
        }
        break;
    }
    case EV_GRENADE_EXPLODE:
        CG_ExplosionEvent(c.cent->pose.origin, c.localClientNum, c.cent, c.weapon, MOD_GRENADE_SPLASH);
        break;
    case EV_ROCKET_EXPLODE:
        CG_ExplosionEvent(c.cent->pose.origin, c.localClientNum, c.cent, c.weapon, MOD_PROJECTILE_SPLASH);
        break;
    case EV_ROCKET_EXPLODE_NOMARKS:
        cgameGlob->noExplosionMarks = 1;
        CG_ExplosionEvent(c.cent->pose.origin, c.localClientNum, c.cent, c.weapon, MOD_PROJECTILE_SPLASH);
        cgameGlob->noExplosionMarks = 0;
        break;
    case EV_FLASHBANG_EXPLODE:
        DirAndAxis(c.parm, axis);
        SpawnOriented(c, def->projExplosionEffect, c.cent->pose.origin, axis, cgameGlob->time);
        PlayAtPosition(c, c.cent->pose.origin, def->projExplosionSound);
        break;
    case EV_CUSTOM_EXPLODE:
    case EV_CUSTOM_EXPLODE_NOMARKS: CustomExplode(c); break;
    case EV_SENSOR_GRENADE_EXPLODE: SensorGrenade(c); break;
    case EV_CHANGE_TO_DUD:
        cgameGlob->noExplosionMarks = 1;
        DirAndAxis(c.parm, axis);
        SpawnOriented(c, CG_GetImpactEffect(IMPACT_PROJECTILE_DUD, 0), c.cent->pose.origin, axis, cgameGlob->time);
        cgameGlob->noExplosionMarks = 0;
        break;
    case EV_DUD_EXPLODE:
    case EV_DUD_IMPACT: {
        if (!SurfaceOk(c))
            break;
        const float *position = c.cent->pose.origin;
        DirAndAxis(c.parm, axis);
        PlayPerSurface(c, position, "prj_bullet_impact_large", es->surfType);
        SpawnOriented(c, CG_GetImpactEffect(IMPACT_PROJECTILE_DUD, es->surfType), position, axis, cgameGlob->time);
        if (c.event == EV_DUD_EXPLODE) {
            SpawnOriented(c, def->projExplosionEffect, position, axis, cgameGlob->time);
            PlayAtPosition(c, position, def->projExplosionSound);
        }
        SpawnOriented(c, def->projDudEffect, position, axis, cgameGlob->time);
        PlayAtPosition(c, position, def->projDudSound);
        break;
    }
    case EV_FIRE_EXPLODE: {
        const float *position = c.cent->pose.origin;
        if (es->lerp.eFlags2 & 1)
            AnglesToAxis(c.cent->pose.angles, axis);
        else
            DirAndAxis(c.parm, axis);
        SpawnOriented(c, def->projExplosionEffect, position, axis, cgameGlob->time);
        const float radius = static_cast<float>(def->explosionRadius);
        Ragdoll_ExplosionEvent(c.localClientNum, false, position, radius, radius, nullptr, 1.0f);
        DynEntCl_ExplosionEvent(c.localClientNum, false, position, radius, radius, nullptr, 1.0f,
                                def->explosionInnerDamage, def->explosionOuterDamage, false);
        CG_RadiusDamageEvent(c.cent, position, c.localClientNum, static_cast<float>(def->explosionInnerDamage),
                             static_cast<float>(def->explosionOuterDamage), radius, MOD_EXPLOSIVE,
                             c.variant->szInternalName);
        PlayAtPosition(c, position, def->weaponType == 2 ? def->projExplosionSound : def->detonateSound);
        break;
    }
    case EV_TIMED_FX:
        DirAndAxis(c.parm, axis);
        SpawnOriented(c, def->projExplosionEffect, c.cent->pose.origin, axis, cgameGlob->time);
        break;
    case EV_MOLOTOV_FLOAT: CG_MolotovFloat(c.localClientNum, c.cent, es); break;
    case EV_FAKE_FIRE: CG_FakeFireWeapon(c.localClientNum, c.cent, c.parm, c.cent->pose.origin, es->un1); break;
    case EV_PLAY_FX: CG_PlayFx(c.localClientNum, c.cent, es->lerp.apos.trBase); break;
    case EV_PLAY_FX_ON_TAG: CG_PlayFxOnTag(c.localClientNum, c.cent, c.parm); break;
    case EV_PHYS_EXPLOSION_SPHERE:
    case EV_PHYS_EXPLOSION_CYLINDER:
    case EV_PHYS_EXPLOSION_JOLT:
    case EV_PHYS_JET_THRUST: PhysicsEvent(c); break;
    case EV_PHYS_LAUNCH:
        if (Com_LocalClient_IsPrimary(c.localClientNum)) {
            if (centity_t *target = EntityOrNull(c.localClientNum, es->otherEntityNum))
                CG_PhysLaunchEvent(c.localClientNum, target, es);
        }
        break;
    case EV_CREATE_DYNENT: CreateDynEnt(c); break;
    case EV_BLOOD_IMPACTS: BloodImpacts(c); break;
    case EV_SETWETNESS:
        CG_SetWetness(c.localClientNum, es->otherEntityNum, static_cast<float>(c.parm & 127) * 0.007874016f,
                      (c.parm & 128) != 0);
        break;
    case EV_EARTHQUAKE: {
        const float *fdata = reinterpret_cast<const float *>(es->lerp.u.anonymous.data);
        CG_ShakeCamera(c.localClientNum, fdata[0], es->lerp.u.anonymous.data[2], c.cent->pose.origin, fdata[1]);
        break;
    }
    case EV_DETONATE: PlayPair(c, def->detonateSound, def->detonateSoundPlayer); break;
    case EV_NIGHTVISION_WEAR: NightVision(c, true); break;
    case EV_NIGHTVISION_REMOVE: NightVision(c, false); break;
    case EV_MISSILE_REMOTE_BOOST: CG_MissileBoostShake(c.localClientNum); break;
    case EV_PLAY_RUMBLE_ON_ENT:
        if (const char *name = RumbleName(c))
            CG_PlayRumbleOnEntity(c.localClientNum, name, c.clientNum);
        break;
    case EV_PLAY_RUMBLE_ON_POS:
        if (const char *name = RumbleName(c))
            CG_PlayRumbleOnPosition(c.localClientNum, name, c.cent->pose.origin);
        break;
    case EV_PLAY_RUMBLELOOP_ON_ENT:
        if (const char *name = RumbleName(c))
            CG_PlayRumbleLoopOnEntity(c.localClientNum, name, c.clientNum);
        break;
    case EV_PLAY_RUMBLELOOP_ON_POS:
        if (const char *name = RumbleName(c))
            CG_PlayRumbleLoopOnPosition(c.localClientNum, name, c.cent->pose.origin);
        break;
    case EV_STOP_RUMBLE:
        if (const char *name = RumbleName(c))
            CG_StopRumble(c.localClientNum, name, c.clientNum);
        break;
    case EV_STOP_ALL_RUMBLES: CG_StopAllRumbles(c.localClientNum); break;
    case EV_OBITUARY: CG_Obituary(c.localClientNum, es); break;
    case EV_REVIVE_OBITUARY: CG_ReviveObituary(es, c.localClientNum); break;
    case EV_DIRECTIONAL_HIT_INDICATOR: CG_AddHitIndicators(es, c.localClientNum); break;
    case EV_NO_FRAG_GRENADE_HINT: Hint(c, INVALID_CMD_NO_FRAG_GRENADE); break;
    case EV_NO_SPECIAL_GRENADE_HINT: Hint(c, INVALID_CMD_NO_SPECIAL_GRENADE); break;
    case EV_TARGET_TOO_CLOSE_HINT: Hint(c, INVALID_CMD_TARGET_TOO_CLOSE); break;
    case EV_TARGET_NOT_ENOUGH_CLEARANCE: Hint(c, INVALID_CMD_NOT_ENOUGH_CLEARANCE); break;
    case EV_LOCKON_REQUIRED_HINT: Hint(c, INVALID_CMD_LOCKON_REQUIRED); break;
    case EV_FOOTSTEP_SPRINT:
    case EV_FOOTSTEP_RUN:
    case EV_FOOTSTEP_WALK:
    case EV_FOOTSTEP_CROUCHRUN:
    case EV_FOOTSTEP_CROUCHWALK:
    case EV_FOOTSTEP_PRONE:
    case EV_LADDER_HAND_GRAB:
        CG_AddPlayerFootstepEvent(c.localClientNum, c.cent, c.localView, c.event - EV_FOOTSTEP_SPRINT, c.parm,
                                  c.quiet, true);
        break;
    case EV_MANTLE: ZombiesOrPlay(c, "mantlesoundplayer", "chr_launch_exert_plr", "chr_launch_exert_npc"); break;
    case EV_JUMP: CG_PlayerJumpEvent(c.localClientNum, c.cent, c.localView, c.parm, c.quiet); break;
    case EV_FIRE_GUNNER_1:
    case EV_FIRE_GUNNER_2:
    case EV_FIRE_GUNNER_3:
    case EV_FIRE_GUNNER_4:
    case EV_FIRE_GUNNER_1A:
    case EV_FIRE_GUNNER_2A:
    case EV_FIRE_GUNNER_3A:
    case EV_FIRE_GUNNER_4A: VehicleGunner(c); break;
    case EV_START_CAMERA_TWEEN: CG_StartCameraTween(c.localClientNum, static_cast<float>(c.parm) * 0.001f); break;
    case EV_DESTRUCTIBLE_DISABLE_PIECES:
        // The parameter is the pieces' label; 0 enables every piece again.
        if (c.parm)
            CG_DestructibleDisablePieceLabel(c.localClientNum, static_cast<unsigned int>(c.parm));
        else
            CG_DestructibleEnableAllPieces(c.localClientNum);
        break;
    case EV_CANNOTPLANT:
        Hint(c, INVALID_CMD_CANT_PLANT);
        PlayPair(c, def->emptyFireSound, def->emptyFireSoundPlayer);
        break;
    case EV_CANT_EQUIP_PRONE: Hint(c, INVALID_CMD_CANT_EQUIP_PRONE); break;
    case EV_DTP_LAUNCH:
        if (!CG_ClientHasPerk(c.localClientNum, c.clientNum, kPerkLoudEnemies))
            PlayOnEntity(c, c.localView ? "fly_dtp_launch_plr" : "fly_dtp_launch_npc");
        break;
    case EV_DTP_LAND: DiveToProneLand(c); break;
    case EV_SLIDE_START: SlideStart(c); break;
    case EV_SLIDE_STOP: SlideStop(c); break;
    case EV_SCOPE_ZOOM:
        if (c.localView)
            PlayOnEntity(c, def->adsZoomSound);
        break;
    case EV_STACKFIRE:
        if (c.localView)
            PlayOnEntity(c, def->stackSound);
        break;
    case EV_BOLT_IMPACT:
    case EV_BOLT_IMPALE: Bolt(c); break;
    case EV_FACE_EVENT: FaceEvent(c); break;
    case EV_FLOAT_LONGER:
    case EV_FORCE_BUOYANCY:
        if (centity_t *target = EntityOrNull(c.localClientNum, es->otherEntityNum))
            target->flags |= c.event == EV_FLOAT_LONGER ? 0x800000u : 0x1000000u;
        break;
    case EV_DISABLE_DEPTH_BUOYANCY_ADJUSTMENTS:
        if (phys_user_data *physObj = EventPhysObj(c))
            physObj->flags |= kPhysFlagNoDepthBuoyancy;
        break;
    case EV_SCALE_BUOYANCY:
        if (phys_user_data *physObj = EventPhysObj(c))
            physObj->floatRate = ScaledFloatRate(physObj->floatRate, c.parm);
        break;
    case EV_GIB:
        if (c.localClientNum == 0)
            CG_GibEvent(c.localClientNum, c.cent, c.parm);
        break;
    case EV_STANCE_INVALID:
        if (OwnClientOnly(c) && c.localView && !(cgameGlob->nextSnap->ps.pm_flags & (1 << 2)))
            CG_SetStanceHint(cgameGlob, c.parm);
        break;
    case EV_ENTER_VEHICLE: VehicleNotify(c, "enter_vehicle"); break;
    case EV_EXIT_VEHICLE: VehicleNotify(c, "exit_vehicle"); break;
    case EV_IMMEDIATE_RAGDOLL: ImmediateRagdoll(c.localClientNum, c.cent); break;
    default: Com_Error(ERR_DROP, "\x15Unknown event: '%s'", BG_GetEventName(c.event)); break;
    }
}

} // namespace

bool CG_IsEntityInNextSnapshot(const CgameGlobals *cgameGlob, int entnum)
{
    if (entnum < 0 || entnum >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    return (cgameGlob->nextSnapEntityBits[entnum >> 5] >> (entnum & 31)) & 1;
}

bool CG_IsLocalViewEntity(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    return CG_IsFollowingClient(cgameGlob->nextSnap, cent->nextState.number);
}

void CG_EntityEvent(int localClientNum, centity_t *cent, int event)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    static DvarLookup s_debugEvents{"cg_debugevents"};
    const bool debug = DvarBool(&s_debugEvents);
    if (event == EV_NONE) {
        if (debug)
            Com_Printf(kPrintChannel, "CG_EntityEvent:ZERO EVENT\n");
        return;
    }
    if (event == EV_ENT_SPAWNED_SENTINEL)
        return;
    entity_state_t *es = &cent->nextState;
    if (debug)
        Com_Printf(kPrintChannel, "ent:%3i  event:%3i ", es->number, event);
    // Event numbers come from the network: one past the table has no name and no reaction.
    if (event < 0 || event >= EV_MAX_EVENTS) {
        Com_PrintError(kPrintChannel, "CG_EntityEvent: event %i of entity %i is not an event\n", event, es->number);
        return;
    }
    if (debug)
        Com_Printf(kPrintChannel, "CG_EntityEvent:%s\n", BG_GetEventName(event));
    if (!cgameGlob->nextSnap) {
        Com_PrintError(kPrintChannel, "CG_EntityEvent: event %s without a snapshot ignored\n", BG_GetEventName(event));
        return;
    }

    EventContext c{};
    c.localClientNum = localClientNum;
    c.cgameGlob = cgameGlob;
    c.cent = cent;
    c.es = es;
    c.event = event;
    c.parm = es->eventParm;
    c.localView = CG_IsLocalViewEntity(cgameGlob, cent);
    if (c.localView) {
        c.weapon = cgameGlob->predictedPlayerState.weapon;
        c.meleeWeapon = BG_WeaponIsMeleeCapable(c.weapon) ? es->weapon : cgameGlob->predictedPlayerState.meleeWeapon;
    } else {
        c.weapon = es->weapon;
        c.meleeWeapon = es->eType == ET_PLAYER && !BG_WeaponIsMeleeCapable(c.weapon)
                            ? Weapon{static_cast<uint32_t>(es->lerp.u.player.meleeWeapon)}
                            : es->weapon;
    }
    if (Demo_IsPlaying() && Demo_IsFreeCamera())
        c.localView = false;
    static DvarLookup s_maxClients{"com_maxclients"};
    c.clientNum = es->clientNum;
    if (c.clientNum >= DvarInt(&s_maxClients, CG_MAX_CLIENTS))
        c.clientNum = 0;
    c.variant = BG_GetWeaponVariantDef(c.weapon);
    c.weapDef = BG_GetWeaponDef(c.weapon);
    c.meleeDef = BG_GetWeaponDef(c.meleeWeapon);
    c.quiet = CG_ClientHasPerk(localClientNum, c.clientNum, kPerkQuieter);

    if (event >= EV_LANDING_DEFAULT && event <= EV_LANDING_RIOTSHIELD) {
        Landing(c, event - EV_LANDING_DEFAULT, false);
        return;
    }
    if (event >= EV_LANDING_PAIN_DEFAULT && event <= EV_LANDING_PAIN_RIOTSHIELD) {
        Landing(c, event - EV_LANDING_PAIN_DEFAULT, true);
        return;
    }
    Dispatch(c);
}

void CG_HandleEventEntity(int localClientNum, centity_t *cent)
{
    // An event entity carries one event and no ring.
    if (cent->nextState.eventSequence) {
        Com_PrintError(kPrintChannel, "Event entity %i with an event ring ignored\n", cent->nextState.number);
        return;
    }
    if (CG_GetPreviousEventSequence(cent))
        return;
    CG_SetPreviousEventSequenceValue(cent, 1);
    CG_CalcEntityLerpPositions(localClientNum, cent);
    CG_EntityEvent(localClientNum, cent, cent->nextState.eType - ET_EVENTS);
}

void CG_CheckEvents(int localClientNum, centity_t *cent)
{
    entity_state_t &es = cent->nextState;
    if (!es.eventSequence) {
        CG_SetPreviousEventSequenceValue(cent, 0);
        return;
    }
    int prev = CG_GetPreviousEventSequence(cent);
    const int sequence = es.eventSequence;
    if (sequence + 64 < prev)
        prev -= 256;
    if (sequence - prev > EVENT_RING_SIZE)
        prev = sequence - EVENT_RING_SIZE;
    if (prev < sequence) {
        if (es.eType != ET_ACTOR)
            CG_CalcEntityLerpPositions(localClientNum, cent);
        const int savedParm = es.eventParm;
        for (int i = prev; i < sequence; ++i) {
            es.eventParm = es.eventParms[i & 3];
            CG_EntityEvent(localClientNum, cent, es.events[i & 3]);
        }
        es.eventParm = savedParm;
    }
    CG_SetPreviousEventSequenceValue(cent, static_cast<int16_t>(sequence));
}

void CG_ProcessSnapshotEvents(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->nextSnap);
    const snapshot_t *next = cgameGlob->nextSnap;
    for (int i = 0; i < next->numEntities; ++i) {
        const int number = next->entities[i].number;
        if (number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        const int type = cent->nextState.eType;
        if (type == ET_FX || type == ET_LOOP_FX)
            continue;
        // Its events run once it is placed, after the player.
        if (CG_IsPostPlayerStateEntity(cent, localClientNum))
            continue;
        if (CG_IsRecordedPlayerSeenFromEyes(localClientNum, number))
            continue;
        if (type < ET_EVENTS)
            CG_CheckEvents(localClientNum, cent);
        else
            CG_HandleEventEntity(localClientNum, cent);
    }
}

void CG_ClearEventState(int localClientNum)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        cgameGlob->slideEntity = nullptr;
    CG_ClearFootsteps(localClientNum);
    CG_ClearNoteTrackHands();
}

bool CG_ShouldProcessGameInput(int localClientNum)
{
    if (Demo_IsPlaying())
        return Demo_IsTheaterInputAllowed(localClientNum);
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    return !state || !state->keyCatchers || UI_GetActiveMenu(localClientNum) == 8;
}
