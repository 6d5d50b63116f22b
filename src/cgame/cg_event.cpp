/*
 * Turns entity events into what the local client sees, hears and feels: sounds, effects, rumbles,
 * hints, physics pushes and script notifies. CG_ProcessSnapshotEvents walks the next snapshot and
 * sends an entity either to CG_CheckEvents, which replays its event ring, or to
 * CG_HandleEventEntity, for an entity that is itself one event. Both place the event through
 * CG_EntityEvent, which checks the number, fills an EventContext once and passes it to Landing or
 * Dispatch. Dispatch looks up a small handler in a table built from kEventRows. Handlers read the
 * entity's pose, so its position has to be worked out before the event runs, and a number without
 * a handler ends in a drop error.
 */
#include "bgame/bg_entity_state.h"
#include "cgame/cg_event_tags.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_dvars.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_event.h"
#include "cgame/cg_followup_sounds.h"
#include "cgame/cg_riotshield_fx.h"

#include <array>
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
#include "cgame/cg_media.h"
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
#include "cgame/cg_trace.h"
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
#include "qcommon/com_utils.h"
#include "ui/ui_active.h"
#include "EffectsCore/fx_lifecycle.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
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
constexpr int kScriptChannel = 14;
// An event's tag number is added to this base: 3 reads config string 2628.
constexpr int kTagConfigStrings = 2625;
// Rumble numbers start at 1, so the first one read is config string 1011.
constexpr int kRumbleConfigStrings = 1010;
// The surface a bolt uses when it impales a body, in place of the event's own surface type.
constexpr int kSurfaceFlesh = 7;
// A client with this perk makes no dive launch, landing or slide sounds here.
constexpr int kPerkLoudEnemies = 38;
// Fills EventContext::quiet, which the landing, footstep, jump and foliage code receives.
constexpr int kPerkQuieter = 50;
// Has to match the length of the name table in FaceEvent, whose index it bounds.
constexpr int kFaceEvents = 12;
// What a sensor grenade's sight of a player is blocked by.
constexpr int kSensorGrenadeTraceContents = 0x280E833;
// The media effects of a dive's landing: the arm dust on the view model's elbow and wrist, the
// dust on another player's elbow.
constexpr int kMediaArmDustSlide = 13;
constexpr int kMediaArmDustSlideWrist = 14;
constexpr int kMediaDustInAir = 16;
// Sizes the surface class tables of PlayOnEntityPerClass and SlideStart, which must list the same
// classes in the same order.
constexpr int kDtpSurfaceClasses = 9;
// Shifts the team out of teamAndOwnerIndex and leaves the owner: 0x52 gives 5.
constexpr int kMaxFxOwnerShift = 4;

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
    // Copied from the entity's eventParm, where CG_CheckEvents has put the value of the ring slot
    // being replayed. Its meaning depends on the event: a direction byte, an entity number, a
    // weapon, a percentage and more.
    int parm;
    // The entity is the one the local client plays or follows. A free demo camera turns it off, so
    // the sounds for other listeners are used.
    bool localView;
    // The entity's client number, or 0 when that is not below the client limit, so it can be used
    // as an index.
    int clientNum;
    // In the local view the predicted weapon, which can be ahead of the entity's; otherwise the
    // entity's weapon.
    Weapon weapon;
    Weapon meleeWeapon;
    const WeaponVariantDef *variant;
    const WeaponDef *weapDef;
    const WeaponDef *meleeDef;
    // The client has the perk that quiets its movement.
    bool quiet;
};

// Checks the range and nothing more. An entity found this way need not be in the current snapshot,
// so code that relies on its state has to test that separately.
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
    // Whatever is not a turret is reported as a vehicle.
    if (cent->nextState.eType == ET_TURRET)
        CG_CompassTurretFired(c.localClientNum, cent, cent->pose.origin, 50);
    else
        CG_CompassVehicleFired(c.localClientNum, cent, cent->pose.origin, 50);
}

// Weapon sounds are optional, so a null or empty alias is silent. The sound belongs to the event's
// entity and is given no position.
void PlayOnEntity(const EventContext &c, const char *alias)
{
    if (alias && *alias)
        CG_PlaySoundAliasByName(c.localClientNum, c.es->number, nullptr, false, 0, 1.0f, alias);
}

// The same for an entity number taken from the event; a number outside the table makes no sound.
void PlayOnEntityNum(const EventContext &c, int entnum, const char *alias)
{
    if (alias && *alias && entnum >= 0 && entnum < CG_MAX_ENTITIES)
        CG_PlaySoundAliasByName(c.localClientNum, entnum, nullptr, false, 0, 1.0f, alias);
}

// Played for the world entity, so the position alone decides where it is heard.
void PlayAtPosition(const EventContext &c, const float *position, const char *alias)
{
    if (alias && *alias)
        CG_PlaySoundAliasByName(c.localClientNum, ENTITYNUM_WORLD, position, false, 0, 1.0f, alias);
}

// A weapon sound with a variant for the player whose view is shown.
void PlayPair(const EventContext &c, const char *sound, const char *playerSound)
{
    // The choice is strict: in the local view a weapon without a player sound is silent and does
    // not fall back to the other one.
    PlayOnEntity(c, c.localView ? playerSound : sound);
}

// By surface: the name, "_" and the surface's name.
void PlayPerSurface(const EventContext &c, const float *position, const char *name, int surfType)
{
    char alias[128];
    // A name too long for the buffer is cut off by snprintf and not written past the end.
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
    // Class 2 with "fly_dtp_land_plr" gives "fly_dtp_land_plr_concrete".
    snprintf(alias, sizeof(alias), "%s_%s", name, kClasses[surfaceClass]);
    (void)byName;
    PlayOnEntity(c, alias);
}

// A script notify on the event's entity without arguments; skipped while the client scripts are
// not running.
void EntityNotify(const EventContext &c, const char *name)
{
    if (ScriptsRunning())
        Scr_NotifyNumClient(c.localClientNum, c.es->number, 0, SL_GetString(name, 0), 0);
}

void FaceNotify(const EventContext &c, const char *name)
{
    // The entity must be in the next snapshot, since its type is read and the notify goes to its
    // entity object.
    if (!ScriptsRunning() || !CG_IsEntityInNextSnapshot(c.cgameGlob, c.es->number))
        return;
    const bool zombies = Com_SessionMode_IsZombiesGame();
    // Players send face notifies in every mode, actors just outside the zombies mode.
    if ((c.es->eType == ET_ACTOR && !zombies) || c.es->eType == ET_PLAYER) {
        // Arguments are pushed before the notify, and its last parameter is their number; the two
        // must stay in step or the script stack is left uneven.
        Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString(name, 0));
        CScr_NotifyEntity(c.localClientNum, c.cent, SL_GetString("face", 0), 1);
    }
}

// Events for the own client only; others hear of them by mistake.
bool OwnClientOnly(const EventContext &c)
{
    // Compares with the predicted player, which is not the same as localView; handlers that show
    // something to the viewer test both.
    if (c.clientNum == c.cgameGlob->predictedPlayerState.clientNum)
        return true;
    Com_DPrintf(static_cast<conChannel_t>(kPrintChannel), "Event %s just for client %i was sent to other clients\n",
                BG_GetEventName(c.event), c.clientNum);
    return false;
}

// Asks for the viewed entity again and does not use localView, so a free demo camera does not
// suppress the hint.
void Hint(const EventContext &c, int hint)
{
    if (CG_IsLocalViewEntity(c.cgameGlob, c.cent))
        CG_SetInvalidCmdHint(c.cgameGlob, hint);
}

// The event packs a direction into one byte. It becomes the first axis, and the other two are made
// perpendicular to it, since effects need a full orientation.
void DirAndAxis(int parm, vec3_t axis[3])
{
    ByteDirToVec3(parm, axis[0]);
    Vec3MakeOrthoBasis(axis[0], axis[1], axis[2]);
}

// A null effect is skipped, so callers can pass a weapon's optional effects without testing them.
void SpawnOriented(const EventContext &c, const FxEffectDef *fx, const float *position, const vec3_t axis[3], int time)
{
    if (fx)
        FX_SpawnOrientedEffect(c.localClientNum, fx, time, position, axis);
}

// Handlers call this before using surfType as an index into tables by surface. A value past the
// table is logged and the handler gives up.
bool SurfaceOk(const EventContext &c)
{
    if (c.es->surfType < CG_SURFACE_TYPES)
        return true;
    Com_PrintError(kPrintChannel, "Event %s with surface type %i ignored\n", BG_GetEventName(c.event), c.es->surfType);
    return false;
}

// Plays the landing for whichever client it is, then dips the view if it was the predicted player
// himself.
void Landing(const EventContext &c, int surfType, bool pain)
{
    CG_PlayerLandEvent(c.localClientNum, c.cent, c.localView, surfType, c.quiet, pain);
    if (c.clientNum != c.cgameGlob->predictedPlayerState.clientNum)
        return;
    if (!pain) {
        // For a harmless landing the parameter is the size of the dip itself; the minus sign moves
        // the view down.
        c.cgameGlob->landChange = -static_cast<float>(c.parm);
        c.cgameGlob->landTime = c.cgameGlob->time;
        return;
    }
    const float minHeight = CG_DvarFloat("bg_fallDamageMinHeight", 0.0f);
    const float maxHeight = CG_DvarFloat("bg_fallDamageMaxHeight", 0.0f);
    // For a painful landing the parameter is a percentage between the two damage heights: with 100
    // and 300, a parameter of 50 means a fall of 200.
    const float fallHeight = minHeight + (maxHeight - minHeight) * static_cast<float>(c.parm) * 0.01f;
    // Written as a negated comparison so that a height that is not a number also ends here.
    if (!(fallHeight > 12.0f))
        return;
    // The dip grows by 4 for every 26 units of fall: a height of 38 gives 8. From a height of 142
    // on, the cap of 24 applies.
    const float scaled = ((fallHeight - 12.0f) / 26.0f + 1.0f) * 4.0f;
    // A fall too large to count is the largest dip.
    int delta = scaled >= 24.0f ? 24 : static_cast<int>(scaled);
    if (delta <= 0)
        return;
    c.cgameGlob->landChange = -static_cast<float>(delta);
    c.cgameGlob->landTime = c.cgameGlob->time;
}

// The definition passed in is the hand that ran dry and picks the sound; whether to switch away is
// judged by the main weapon in the context.
void NoAmmo(const EventContext &c, const WeaponDef *def)
{
    if (!def->clipOnly && !def->cancelAutoHolsterWhenEmpty)
        PlayPair(c, def->emptyFireSound, def->emptyFireSoundPlayer);
    if (!c.localView)
        return;
    // A dual-wield weapon stays in hand while one of its clips still has ammunition.
    if (c.weapDef->dualWield && CG_WeaponHasAmmoInAnyClip(&c.cgameGlob->predictedPlayerState, c.weapon))
        return;
    CG_SwitchFromEmptyWeapon(c.localClientNum);
}

void SoundAlias(const EventContext &c, bool notify)
{
    vec3_t origin;
    // The event's own position is used unless the tag lookup below succeeds; a failed lookup is
    // logged and the sound still plays from here.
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
    // The alias travels as an id in the loopSoundId field, although this sound is played once by
    // the event.
    CG_PlaySoundAlias(c.localClientNum, owner, origin, notify, 0, 1.0f, static_cast<uint32_t>(c.es->loopSoundId));
}

// The parameter is a set of bits: 4 is a bite, 2 a hit on a shield and 1 a knife. The bite is
// tested first and ends the event, then the shield, then the ordinary hit.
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
    // Checks that the victim's next state is valid before reading it, as EntityOrNull just checks
    // the range.
    const bool shield = victim && (victim->flags & CENT_FLAG_NEXT_VALID) &&
                        BG_EntityStateIsDeployedRiotshield(&victim->nextState);
    // Either the state of the victim or the event's own bit makes it a shield hit. It sends the
    // scripts a "damage" notify with two arguments in place of a body sound.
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
    // The weapon's own hit sound comes first, then the default for a knife or for a blunt blow.
    PlayOnEntityNum(c, target, hit && *hit ? hit : (c.parm & 1) ? "wpn_melee_knife_hit_body" : "wpn_melee_hit");
}

void MeleeMiss(const EventContext &c)
{
    // The order decides: a bite first, then the weapon's own miss sound, then the knife default,
    // then the general one.
    const char *miss = (c.parm & 4)                                         ? "chr_melee_dog_hit_other"
                       : c.meleeDef->meleeMissSound && *c.meleeDef->meleeMissSound ? c.meleeDef->meleeMissSound
                       : (c.parm & 1)                                       ? "wpn_melee_knife_hit_other"
                                                                            : "wpn_melee_hit_other";
    if (*miss)
        CG_PlaySoundAliasByName(c.localClientNum, ENTITYNUM_WORLD, c.cent->pose.origin, false, 0, 1.0f, miss);
}

// The parameter is the entity number of the turret's owner. The tag names the barrel that fired,
// which is what separates the two events using this function.
void MountedTurretFire(const EventContext &c, const char *tag)
{
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, tag, Weapon{0}, &c.cgameGlob->nextSnap->ps, false);
    const int ownerNum = c.parm;
    // The shot is shown either way, but the compass needs the owner's state, so an owner outside
    // the next snapshot ends it here.
    if (!CG_IsEntityInNextSnapshot(c.cgameGlob, ownerNum))
        return;
    const centity_t *owner = CG_GetEntity(c.localClientNum, ownerNum);
    const player_state_t &ps = c.cgameGlob->nextSnap->ps;
    const bool turretLinked = (static_cast<uint32_t>(c.es->lerp.eFlags2) & EF2_REMOTE_CONTROL) != 0;
    const bool ownerLinked = (static_cast<uint32_t>(owner->nextState.lerp.eFlags2) & EF2_REMOTE_CONTROL) != 0;
    // A player on a turret is revealed himself, unless he is the entity the viewer is locked to or
    // the turret is under remote control.
    if (owner->nextState.eType == ET_PLAYER && ownerNum != ps.viewlocked_entNum && !turretLinked)
        CG_CompassPlayerFired(c.localClientNum, owner, owner->pose.origin, 50, false);
    // A remote-controlled turret is revealed itself; otherwise the mark goes to the owner, which
    // is a turret or is remote-controlled.
    if (owner->nextState.eType == ET_TURRET || ownerLinked)
        CompassEntityFired(c, turretLinked ? c.es->number : ownerNum);
}

// With relative set, the event's position is an offset from the entity that was hit, so that
// entity's origin is added to place the effect on it.
void BulletHit(const EventContext &c, bool relative)
{
    // Bone and surface are used as indexes later on, so a bad value in one of them drops the hit.
    if (c.es->index >= CG_BONE_LIMIT || !SurfaceOk(c)) {
        Com_PrintError(kPrintChannel, "Event %s with bone %i ignored\n", BG_GetEventName(c.event), c.es->index);
        return;
    }
    vec3_t position;
    // A copy, so that adding the hit entity's origin does not move the event's entity.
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

// Pushes ragdolls and loose objects, applies the radius damage event, then shows the impact effect
// and the weapon's own explosion. There is no early return, because noExplosionMarks is set at the
// top and must be cleared at the end.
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
    // A surface outside the table costs just the impact effect and sound; the explosion itself
    // goes on, unlike in the handlers that use SurfaceOk.
    if (c.es->surfType < CG_SURFACE_TYPES) {
        const FxEffectDef *fx = nullptr;
        const char *sound = nullptr;
        CG_GetImpactEffectAndSound(c.weapon, c.es->surfType, 0, &fx, &sound);
        // A laser sensor weapon shows no impact effect but still plays the surface's sound.
        if (!def->isLaserSensor)
            SpawnOriented(c, fx, position, axis, c.cgameGlob->time);
        PlayAtPosition(c, position, sound);
    }
    const int32_t *data = c.es->lerp.u.anonymous.data;
    if (def->projExplosionEffect) {
        const FxEffectDef *fx = def->projExplosionEffect;
        if (def->isLaserSensor) {
            bool own;
            // Without a team in un1 the grenade is the viewer's own if he is its owner; with one,
            // it counts as his if the teams match. The first effect is for his side, the second
            // for the other.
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
            // The second data word picks the effect: 49 to 52 choose the second to the fifth, and
            // other values keep the first.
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
        // On an entity with EF_TIMED the explosion may be long over when the viewer first receives
        // it, so its sound is dropped from 200 ms on. Begun at 1000, it is heard at 1150 but not
        // at 1200.
        const bool old = (static_cast<uint32_t>(c.es->lerp.eFlags) & EF_TIMED) &&
                         c.cgameGlob->time - data[0] >= 200;
        if (!old)
            PlayAtPosition(c, position, def->projExplosionSound);
    }
    // The flag is shared client state; left set, it would take the marks from later explosions
    // too.
    c.cgameGlob->noExplosionMarks = 0;
}

// Shows the grenade's owner which enemies it can see, by pinging them on his compass.
void SensorGrenade(const EventContext &c)
{
    if (!c.weapDef->isLaserSensor) {
        Com_PrintError(kPrintChannel, "Sensor grenade event without a sensor weapon ignored\n");
        return;
    }
    // Other clients receive the same event, but just the client named in otherEntityNum gets the
    // pings.
    if (c.es->otherEntityNum != c.cgameGlob->predictedPlayerState.clientNum)
        return;
    const int self = c.cgameGlob->predictedPlayerState.clientNum;
    const int selfTeam = self >= 0 && self < CG_MAX_CLIENTS ? c.cgameGlob->bgs.clientinfo[self].team : 0;
    const float radius = static_cast<float>(c.weapDef->explosionRadius);
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        // The loop goes over the player entity numbers, and those outside the next snapshot have
        // no current state to judge.
        if (!CG_IsEntityInNextSnapshot(c.cgameGlob, i))
            continue;
        const centity_t *target = CG_GetEntity(c.localClientNum, i);
        if (static_cast<uint32_t>(target->nextState.lerp.eFlags) & EF_DEAD)
            continue;
        const int targetClient = target->nextState.clientNum;
        if (targetClient >= CG_MAX_CLIENTS)
            continue;
        const int team = c.cgameGlob->bgs.clientinfo[targetClient].team;
        // Team 0 is no team, so two players in it are not taken for team mates.
        if (team && team == selfTeam)
            continue;
        // Squares are compared to save the root: a radius of 500 tests against 250000. The negated
        // form also skips a distance that is not a number.
        if (!(Vec3DistanceSq(target->pose.origin, c.es->lerp.pos.trBase) < radius * radius))
            continue;
        // Aimed at the body's middle for its stance; revealed when nothing else is in the way.
        const uint32_t targetFlags = static_cast<uint32_t>(target->nextState.lerp.eFlags);
        const dvar_t *offset = (targetFlags & EF_CROUCHING) ? cg_sensorGrenadeCrouchZOffset
                               : (targetFlags & EF_PRONE)   ? cg_sensorGrenadeProneZOffset
                                                            : cg_sensorGrenadeZOffset;
        const float raise = offset ? Dvar_GetFloat(offset) : 0.0f;
        vec3_t end;
        Vec3Copy(target->pose.origin, end);
        // A dvar value that is not finite counts as no offset, so it cannot spoil the trace.
        end[2] += std::isfinite(raise) ? raise : 0.0f;
        TraceResults trace{};
        CG_TracePointDefaultFilter(&trace, c.es->lerp.pos.trBase, end, c.es->number, kSensorGrenadeTraceContents,
                                   true, nullptr);
        // A trace stopped by the target's own entity still counts as a free view.
        if (trace.fraction < 1.0f && !(trace.hitType == TRACE_HITTYPE_ENTITY && trace.hitId == i))
            continue;
        CG_CompassSensorGrenadePing(c.localClientNum, targetClient, c.cgameGlob->time, true);
    }
}

// One handler for four events that pack their data differently. The parameter is the outer radius,
// and the data words are read as floats: the first is the inner radius for the explosions, the
// second a force scale for sphere and cylinder.
void PhysicsEvent(const EventContext &c)
{
    const float *position = c.cent->pose.origin;
    const int32_t *data = c.es->lerp.u.anonymous.data;
    const float *fdata = reinterpret_cast<const float *>(data);
    const float outer = static_cast<float>(static_cast<uint32_t>(c.parm));
    switch (c.event) {
    case EV_PHYS_EXPLOSION_SPHERE: {
        // The sphere also carries its inner and outer damage in the third and fifth word, so it
        // alone goes on to the radius damage event.
        Ragdoll_ExplosionEvent(c.localClientNum, false, position, fdata[0], outer, nullptr, fdata[1]);
        // The loose objects are told it was a bullet when the event has a weapon and that weapon's
        // type is 0.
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
        // Here the second to fourth words are a direction vector, so the scale is fixed at 1.
        Ragdoll_ExplosionEvent(c.localClientNum, true, position, fdata[0], outer, &fdata[1], 1.0f);
        DynEntCl_ExplosionEvent(c.localClientNum, true, position, fdata[0], outer, &fdata[1], 1.0f, 0, 0, false);
        break;
    // The jet thrust is the event left over: its first words are the direction and the fifth is
    // the strength, and it pushes along a line and not outwards.
    default:
        Ragdoll_DirectionalImpulse(c.localClientNum, position, fdata, outer, fdata[4]);
        DynEntCl_DirectionalImpulse(c.localClientNum, position, fdata, outer, fdata[4]);
        break;
    }
}

// Checks the model, effect and positions before anything is created, because they come as raw
// numbers in the event and are used as indexes or handed to physics.
void CreateDynEnt(const EventContext &c)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(c.localClientNum);
    const int modelIndex = c.es->index;
    if (modelIndex >= CG_GAME_MODELS || !cgs->gameModels[modelIndex]) {
        Com_PrintError(kPrintChannel, "Dyn ent event with model index %i ignored\n", modelIndex);
        return;
    }
    const int language = CG_DvarInt("loc_language", 0);
    XModel *model = cgs->gameModels[modelIndex];
    // The loose object is a physics body, and the preset describes it; a model without one is
    // refused.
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
        // An effect number of 0 means no effect, but a bad one gives up the whole piece and not
        // just its effect.
        if (c.es->un1 >= CG_FX_INDEX_LIMIT || !cgs->fxs[c.es->un1]) {
            Com_PrintError(kPrintChannel, "Dyn ent event with effect %i ignored\n", c.es->un1);
            return;
        }
        fx = cgs->fxs[c.es->un1];
    }
    const float *velocity = c.es->lerp.pos.trDelta;
    // Checked before creation, since one value that is not a number would spread through the
    // body's motion. The spin is checked later, because a bad spin costs only the spin.
    if (!Vec3IsFinite(c.es->lerp.pos.trBase) || !Vec3IsFinite(velocity) || !Vec3IsFinite(c.es->lerp.apos.trBase)) {
        Com_PrintError(kPrintChannel, "Dyn ent event with a position that is not a number ignored\n");
        return;
    }
    vec4_t quat;
    AnglesToQuat(c.es->lerp.apos.trBase, quat);
    // The body is launched with the event's velocity, then given its spin (angle rates).
    const int id = DynEntCl_Create(model, quat, c.es->lerp.pos.trBase, nullptr, velocity, 0, nullptr);
    const float *spin = c.es->lerp.apos.trDelta;
    // A negative id means that no object was made, so neither the spin nor the effect is applied.
    if (id >= 0 && Vec3IsFinite(spin)) {
        const DynEntityClient *client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
        // The client object can exist without a physics body, and then there is nothing to spin.
        if (client && client->physObjId)
            Phys_ObjSetAngularVelocityFromAngles(static_cast<physObjId>(client->physObjId), spin);
    }
    // The effect call wants one absolute id, so the id is combined with its draw type first.
    if (id >= 0 && fx)
        DynEntCl_PlayFxOnDynEnt(fx, DynEnt_GetAbsIdFromIdAndDrawType(id, DYNENT_DRAW_MODEL));
}

// The entity number travels in the trTime field of the event's position, which does not hold a
// time here.
void BloodImpacts(const EventContext &c)
{
    centity_t *target = EntityOrNull(c.localClientNum, c.es->lerp.pos.trTime);
    if (!target) {
        Com_PrintError(kPrintChannel, "Blood impacts event for entity %i ignored\n", c.es->lerp.pos.trTime);
        return;
    }
    // Both bits are cleared first, so the newest event wins: 0 sets the first, 2 sets the second,
    // and another value leaves both clear.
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
    // The buffer is shared by all calls, so the name is good until the next one; the callers use
    // it at once and do not keep it.
    static char name[256];
    CL_GetConfigString(kRumbleConfigStrings + c.parm, name, sizeof(name));
    return name;
}

// The event's rumble for its client, or at its entity's position.
void RumbleOnClient(const EventContext &c, void (*rumble)(int localClientNum, const char *name, int entnum))
{
    // The action comes in as a function, so that playing, looping and stopping share the same
    // check of the rumble number.
    if (const char *name = RumbleName(c))
        rumble(c.localClientNum, name, c.clientNum);
}

void RumbleAtEntity(const EventContext &c, void (*rumble)(int localClientNum, const char *name, const float *position))
{
    if (const char *name = RumbleName(c))
        rumble(c.localClientNum, name, c.cent->pose.origin);
}

// The viewer hears the weapon's player sound. On a turret, or when the weapon has none, the
// general sound is played first; the last call is then silent if the weapon's sound is empty.
void NightVision(const EventContext &c, bool wear)
{
    const WeaponDef *def = c.weapDef;
    if (!c.localView) {
        PlayOnEntity(c, wear ? def->nightVisionWearSound : def->nightVisionRemoveSound);
        return;
    }
    const uint32_t eFlags = static_cast<uint32_t>(c.cgameGlob->nextSnap->ps.eFlags);
    const char *own = wear ? def->nightVisionWearSoundPlayer : def->nightVisionRemoveSoundPlayer;
    if ((eFlags & EF_TURRET) || !own || !*own)
        PlayOnEntity(c, wear ? "fly_nightvision_on" : "fly_nightvision_off");
    PlayOnEntity(c, own);
}

// Fires one of the vehicle's gunner weapons. Eight events share four weapons, the second four
// using the "a" muzzle tags.
void VehicleGunner(const EventContext &c)
{
    static const char *const kTags[8] = {"tag_flash_gunner1",  "tag_flash_gunner2",  "tag_flash_gunner3",
                                         "tag_flash_gunner4",  "tag_flash_gunner1a", "tag_flash_gunner2a",
                                         "tag_flash_gunner3a", "tag_flash_gunner4a"};
    // Counts on the eight event numbers following one another in the order of the tags.
    // EV_FIRE_GUNNER_2A gives index 5, which is tag_flash_gunner2a and weapon slot 1.
    const int index = c.event - EV_FIRE_GUNNER_1;
    const int slot = index % 4;
    const VehicleDef *vehicle = CG_GetVehicleDef(c.cent);
    const int gunner = vehicle ? vehicle->gunnerWeaponIndex[slot] : 0;
    // A vehicle without a definition ends here too, as its gunner weapon was set to 0.
    if (gunner < 1 || gunner > 254) {
        Com_PrintError(kPrintChannel, "Gunner event %s without a gunner weapon ignored\n", BG_GetEventName(c.event));
        return;
    }
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, kTags[index], BG_MakeWeapon(gunner),
                  &c.cgameGlob->nextSnap->ps, false);
    CG_ShakeCamera(c.localClientNum, 0.05f, 100, c.cent->pose.origin, 100.0f);
    if (CG_IsEntityInNextSnapshot(c.cgameGlob, c.parm)) {
        const centity_t *owner = CG_GetEntity(c.localClientNum, c.parm);
        // The parameter is the gunner's entity number. He shows on the compass unless he is the
        // entity the viewer is locked to.
        if (owner->nextState.eType == ET_PLAYER && c.parm != c.cgameGlob->nextSnap->ps.viewlocked_entNum)
            CG_CompassPlayerFired(c.localClientNum, owner, owner->pose.origin, 50, false);
    }
    CompassEntityFired(c, c.es->number);
}

// The perk silences just the sounds; the rumble, the dust and the script notify at the end come
// either way.
void DiveToProneLand(const EventContext &c)
{
    if (!CG_ClientHasPerk(c.localClientNum, c.clientNum, kPerkLoudEnemies)) {
        // In the zombies mode the scripts get the surface class and play the viewer's landing
        // themselves. The slide sound below is played in that case too.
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
    // The viewer sees his own arms, so the dust goes on the view model's elbow and wrist; on
    // another player it is a single effect on the body's elbow.
    if (c.localView) {
        // The view model's pose handle follows the client entities.
        const int viewModel = CG_MAX_ENTITIES + c.localClientNum;
        CG_PlayBoltedEffect(c.localClientNum, cgMedia.effects[kMediaArmDustSlide], viewModel, "j_elbow_le");
        CG_PlayBoltedEffect(c.localClientNum, cgMedia.effects[kMediaArmDustSlideWrist], viewModel, "j_wrist_le");
    } else {
        CG_PlayBoltedEffect(c.localClientNum, cgMedia.effects[kMediaDustInAir], c.es->number, "j_elbow_le");
    }
    if (ScriptsRunning()) {
        // The argument is the local client number, not the surface class.
        Scr_AddInt(SCRIPTINSTANCE_CLIENT, c.localClientNum);
        Scr_NotifyNumClient(c.localClientNum, c.es->number, 0, SL_GetString("dtp_land", 0), 1);
    }
}

// A looping sound needs an entity to hang on, so the slide borrows a fake one and remembers it in
// slideEntity until SlideStop gives it back.
void SlideStart(const EventContext &c)
{
    CgameGlobals *cgameGlob = c.cgameGlob;
    // A second start without a stop uses the same fake entity again, so no more than one is held
    // at a time.
    if (!cgameGlob->slideEntity)
        cgameGlob->slideEntity = CG_AllocFakeEntity(c.localClientNum);
    // With no fake entity to be had the loop is left out, and just the sound at the end is played.
    if (centity_t *slide = cgameGlob->slideEntity) {
        // The origin is set once, so the loop sounds from where the slide began unless something
        // else moves the entity.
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
    // No slide was running, so there is no stop sound either.
    if (!slide)
        return;
    // Fake entities are numbered after the snapshot ones, so the difference is the slot. The slot
    // is freed only if it is in range and still in use, which keeps it from being freed twice.
    const int fake = static_cast<int>(slide->nextState.number) - CG_MAX_SNAPSHOT_ENTITIES;
    if (fake >= 0 && fake < CG_MAX_FAKE_ENTITIES && CG_FakeEntInUse(c.localClientNum, fake)) {
        // The loop is taken off before the entity goes back to the pool, so its next user does not
        // inherit the sound.
        slide->nextState.loopSoundId = 0;
        CG_FreeFakeEntity(c.localClientNum, fake);
    }
    cgameGlob->slideEntity = nullptr;
    PlayOnEntity(c, c.localView ? "fly_pslide_stop_plr" : "fly_pslide_stop_npc");
}

// Starts a ragdoll if the entity has none yet and its trajectory is one for ragdolls. A body that
// exists by then, new or old, is told not to take over an initial velocity.
void ImmediateRagdoll(int localClientNum, centity_t *cent)
{
    if (!cent->pose.isRagdoll && CG_IsRagdollTrajectory(&cent->nextState.lerp.pos) && !cent->pose.ragdollHandle)
        CG_StartRagdoll(localClientNum, cent);
    // Handles 0 and -1 both stand for no body.
    if (cent->pose.isRagdoll && cent->pose.ragdollHandle != 0 && cent->pose.ragdollHandle != -1)
        Ragdoll_SetFlags(cent->pose.ragdollHandle, RAGDOLL_FLAG_NO_INITIAL_VELOCITY, true);
}

// Handles a bolt that strikes a surface and one that impales a body. The strike shows an effect
// and ends; the impale goes on to turn the victim into a ragdoll and pin it.
void Bolt(const EventContext &c)
{
    const float *position = c.cent->pose.origin;
    vec3_t axis[3];
    DirAndAxis(c.parm, axis);
    const bool impale = c.event == EV_BOLT_IMPALE;
    // The surface matters just for the strike, as an impale uses the flesh surface whatever the
    // event says.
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
            // On a player or actor, alive or dead, the effect is fixed to the bone that was hit
            // and moves with it. If the type or the bone does not fit, it is spawned in the world
            // below.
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
    // The ragdoll is changed by the primary local client alone, so a split screen does not tie the
    // same body twice.
    if (!Com_LocalClient_IsPrimary(c.localClientNum))
        return;
    centity_t *victim = EntityOrNull(c.localClientNum, c.es->otherEntityNum);
    // Just actors are pinned; a player hit this way gets the effect and the sound.
    if (!victim || victim->pose.eType != ET_ACTOR)
        return;
    // The body must exist before it can be tied, so the ragdoll is started first and its handle
    // tested after.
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
    // A physics vehicle has its own body, which takes precedence over the entity's.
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
    // The parameter is in thousandths: a rate of 2000 with 500 becomes 1000. The product is made
    // in double, as it can be larger than an integer holds, and converting such a value directly
    // would be undefined.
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
    // A remembered weapon with index 0 is no weapon, so the next one in the cycle is taken.
    if (state && BG_GetWeaponIndex(state->lastPrimaryWeapon))
        CG_SelectWeapon(localClientNum, state->lastPrimaryWeapon);
    else
        CG_CycleWeapon(localClientNum, true, false);
}

// Passes the event's expression to the scripts as the argument of "face": 4 is
// "face_shoot_single", and a number outside the table is "none". Unlike FaceNotify it does not
// look at the entity's type.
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

// The parameter is the other entity involved. It is pushed as the argument, so it must be a valid
// entity number; the notify itself goes to the event's entity.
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
        // If the scripts are not running here there is no sound at all, since the native one is
        // left to them.
        if (ScriptsRunning())
            CScr_NotifyEntity(c.localClientNum, &c.cgameGlob->predictedPlayerEntity, SL_GetString(notify, 0), 0);
        return;
    }
    PlayOnEntity(c, c.localView ? playerAlias : npcAlias);
}

// An event with nothing for the client game to do.
void Ignore(const EventContext &)
{
}

// The callback gets the two values by position: first whether it is the viewer's own, then whether
// he is quiet.
void OnFoliageSound(const EventContext &c)
{
    const int values[2] = {c.localView, c.quiet};
    CScr_ShortEventCallback(c.localClientNum, CG_SCRIPT_PLAYER_FOLIAGE, c.cent, values);
}

void OnStopWeaponSound(const EventContext &c)
{
    CG_StopWeaponSound(c.parm, c.localView, c.es->number, c.localClientNum, c.weapDef);
}

// The sound is on the entity named in the event and not on the event's own, so the handle is made
// from that number.
void OnStopSoundAlias(const EventContext &c)
{
    entity_state_t *es = c.es;
    if (es->otherEntityNum >= 0 && es->otherEntityNum < CG_MAX_ENTITIES)
        SND_StopSoundAliasOnEnt(CG_MakeSoundEntHandle(c.localClientNum, es->otherEntityNum),
                                static_cast<uint32_t>(es->loopSoundId));
}

void OnSoundAlias(const EventContext &c) { SoundAlias(c, false); }
void OnSoundAliasNotify(const EventContext &c) { SoundAlias(c, true); }

// Two sounds in one event: the first id is in loopSoundId and the one that follows it in un3.
void OnSoundBattlechatAlias(const EventContext &c)
{
    entity_state_t *es = c.es;
    CG_PlaySoundWithFollowUp(c.localClientNum, es->number, es->lerp.pos.trBase,
                             static_cast<uint32_t>(es->loopSoundId), static_cast<uint32_t>(es->un3));
}

void OnStopsounds(const EventContext &c)
{
    // One handle serves both calls, so the plain sounds and the simulated automatic fire of the
    // entity stop together.
    const uint32_t handle = CG_MakeSoundEntHandle(c.localClientNum, c.es->number);
    SND_StopSoundsOnEnt(handle);
    // The weapon code's looping sounds of that handle are its automatic-fire simulations.
    CG_StopAutoSims(handle);
}

void OnStanceForceStand(const EventContext &c)
{
    if (!OwnClientOnly(c))
        return;
    // The three events must be numbered in a row, standing, crouching and prone, because the
    // difference is passed on as the stance.
    CL_SetStance(c.localClientNum, c.event - EV_STANCE_FORCE_STAND);
    if (c.event == EV_STANCE_FORCE_PRONE) {
        const WeaponDef *current = BG_GetWeaponDef(c.cgameGlob->nextSnap->ps.weapon);
        // A carried killstreak weapon that cannot be used prone is put away, as the stance is
        // being forced on the player.
        if (current->blocksProne && current->isCarriedKillstreakWeapon)
            SwitchFromProneBlockingWeapon(c.localClientNum);
    }
}

void OnItemPickup(const EventContext &c)
{
    CG_PickupEvent(c.localClientNum, c.es->number, c.event, c.weapon, c.localView);
}

void OnNoammo(const EventContext &c) { NoAmmo(c, c.weapDef); }
// The left hand's definition picks the sound, while NoAmmo still asks the main weapon whether a
// switch is due.
void OnNoammoLeft(const EventContext &c) { NoAmmo(c, BG_GetWeaponDef(BG_GetDualWieldWeapon(c.weapon))); }

void OnEmptyOffhand(const EventContext &c)
{
    // The owner test comes first so that a misdirected event is logged even when this client is
    // not the viewer.
    if (OwnClientOnly(c) && c.localView) {
        CG_MenuShowNotify(c.localClientNum, 5);
        // The empty off-hand gives way to a weapon of its slot that has ammunition.
        CG_UpdateOffhandSelection(c.localClientNum);
    }
}

void OnResetAds(const EventContext &c)
{
    if (OwnClientOnly(c) && c.localView)
        CL_SetADSToggled(c.localClientNum, false);
}

void OnReload(const EventContext &c) { PlayPair(c, c.weapDef->reloadSound, c.weapDef->reloadSoundPlayer); }

void OnReloadFromEmpty(const EventContext &c)
{
    PlayPair(c, c.weapDef->reloadEmptySound, c.weapDef->reloadEmptySoundPlayer);
}

void OnReloadStart(const EventContext &c)
{
    PlayPair(c, c.weapDef->reloadStartSound, c.weapDef->reloadStartSoundPlayer);
}

void OnReloadEnd(const EventContext &c) { PlayPair(c, c.weapDef->reloadEndSound, c.weapDef->reloadEndSoundPlayer); }

// Serves a usual raise and the first raise of a weapon, which differ just in their sound. It also
// clears the sway, so the new weapon does not start with the old one's swing, and ends the pending
// switch.
void OnRaiseWeapon(const EventContext &c)
{
    const WeaponDef *def = c.weapDef;
    CgameGlobals *cgameGlob = c.cgameGlob;
    Vec3Clear(cgameGlob->viewModelSway[0]);
    Vec3Clear(cgameGlob->viewModelSway[1]);
    if (c.event == EV_RAISE_WEAPON)
        PlayPair(c, def->raiseSound, def->raiseSoundPlayer);
    else
        PlayPair(c, def->firstRaiseSound, def->firstRaiseSoundPlayer);
    cgameGlob->weaponRaised = 0;
    CG_ClearWeaponSwitchPending(c.localClientNum);
}

void OnRaisePickupWeapon(const EventContext &c)
{
    CG_ClearAirburstDistanceIfNone(c.localClientNum, &c.cgameGlob->nextSnap->ps);
}

void OnPutawayWeapon(const EventContext &c) { PlayPair(c, c.weapDef->putawaySound, c.weapDef->putawaySoundPlayer); }
void OnWeaponAlt(const EventContext &c) { PlayPair(c, c.weapDef->altSwitchSound, c.weapDef->altSwitchSoundPlayer); }

void OnPullbackWeapon(const EventContext &c)
{
    // The parameter is the weapon pulled back, whatever the prediction holds by now.
    const Weapon pulled{static_cast<uint32_t>(c.parm)};
    // A player's pull-back is voiced from the weapon in the parameter, another entity's from the
    // weapon in the context.
    if (c.es->eType == ET_PLAYER)
        CG_PlayOffhandPullbackSound(c.localClientNum, c.cent, pulled, c.localView);
    else
        PlayPair(c, c.weapDef->pullbackSound, c.weapDef->pullbackSoundPlayer);
    CG_PullbackWeaponEffects(c.localClientNum, c.cent, pulled, c.localView);
}

// Used for a plain, a scripted and a last shot alike. The scripts are notified before the shot is
// shown.
void OnFireWeaponScripted(const EventContext &c)
{
    FaceNotify(c, "face_shoot_single");
    EntityNotify(c, "weapon_fired");
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash", Weapon{0},
                  &c.cgameGlob->predictedPlayerState, false);
}

// The left hand fires from its own muzzle tag and names its weapon, which the right hand leaves as
// 0. The last argument marks the shot as left-handed.
void OnFireWeaponLeft(const EventContext &c)
{
    FaceNotify(c, "face_shoot_single");
    EntityNotify(c, "face_shoot_single");
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash1", BG_GetDualWieldWeapon(c.es->weapon),
                  &c.cgameGlob->predictedPlayerState, true);
}

void OnFireRicochet(const EventContext &c)
{
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash", Weapon{0},
                  &c.cgameGlob->predictedPlayerState, false);
}

void OnRechamberWeapon(const EventContext &c)
{
    PlayPair(c, c.weapDef->rechamberSound, c.weapDef->rechamberSoundPlayer);
}

void OnEjectBrass(const EventContext &c)
{
    if (c.es->eType == ET_PLAYER)
        c.cent->flags |= 0x20u;
    else
        CG_EjectWeaponBrass(c.localClientNum, c.cent, c.es->weapon, "tag_brass", false, false);
}

// The swipe effect comes last and is for the viewer alone; in the zombies mode his sound is left
// to the scripts.
void OnMeleeSwipe(const EventContext &c)
{
    FaceNotify(c, "face_melee");
    EntityNotify(c, "face_melee");
    ZombiesOrPlay(c, "meleeswipesoundplayer", c.meleeDef->meleeSwipeSoundPlayer, c.meleeDef->meleeSwipeSound);
    if (c.localView)
        CG_MeleeSwipeEffect(c.localClientNum, c.cent);
}

// The blow itself: loose objects and glass are hit from the attacker's entity, and the glass is
// also told whether the weapon has a bayonet.
void OnFireMelee(const EventContext &c)
{
    FaceNotify(c, "face_melee");
    EntityNotify(c, "face_melee");
    DynEntCl_MeleeHit(c.localClientNum, c.es->number);
    GlassCl_MeleeEvent(c.localClientNum, c.es->number, c.meleeDef && c.meleeDef->bayonet == 1);
}

void OnWeaponDeploying(const EventContext &c) { PlayPair(c, c.weapDef->deploySound, c.weapDef->deploySoundPlayer); }

void OnWeaponFinishDeploying(const EventContext &c)
{
    PlayPair(c, c.weapDef->finishDeploySound, c.weapDef->finishDeploySoundPlayer);
}

void OnWeaponBreakingDown(const EventContext &c)
{
    PlayPair(c, c.weapDef->breakdownSound, c.weapDef->breakdownSoundPlayer);
}

void OnWeaponFinishBreakingDown(const EventContext &c)
{
    PlayPair(c, c.weapDef->finishBreakdownSound, c.weapDef->finishBreakdownSoundPlayer);
}

void OnIncChargeshotLevel(const EventContext &c)
{
    // An active EMP silences the charge sounds, here and when the charge is let go.
    if (c.localView && !CG_IsEmpActive(c.localClientNum)) {
        // The level names one of five aliases; anything else has no sound.
        if (c.parm < 0 || c.parm >= CG_EVENT_CHARGE_LEVELS) {
            Com_PrintError(kPrintChannel, "Charge shot level %i ignored\n", c.parm);
            return;
        }
        char alias[64];
        // Levels count from 0 and aliases from 1: level 2 plays "wpn_metalstormsnp_charge_plr_3".
        snprintf(alias, sizeof(alias), "wpn_metalstormsnp_charge_plr_%i", c.parm + 1);
        PlayOnEntity(c, alias);
    }
}

void OnChargeshotDischargeweapon(const EventContext &c)
{
    if (c.localView && !CG_IsEmpActive(c.localClientNum))
        PlayOnEntity(c, "wpn_metalstormsnp_power_down");
}

void OnPrepOffhand(const EventContext &c)
{
    // The parameter is the whole value of the off-hand weapon, which need not be the weapon in the
    // context.
    CG_PlayOffhandPullbackSound(c.localClientNum, c.cent, Weapon{static_cast<uint32_t>(c.parm)}, c.localView);
}

void OnUseOffhand(const EventContext &c)
{
    CG_PlayOffhandThrowEvent(c.localClientNum, c.cent, Weapon{static_cast<uint32_t>(c.parm)}, c.localView);
}

void OnSwitchOffhand(const EventContext &c)
{
    if (OwnClientOnly(c) && c.localView)
        CG_SetOffhandSelection(c.localClientNum, Weapon{static_cast<uint32_t>(c.parm)});
}

void OnDeployRiotshield(const EventContext &c)
{
    if (c.localView)
        CG_RiotShieldDeployShake(c.localClientNum);
}

void OnMeleeHit(const EventContext &c) { MeleeHit(c); }
void OnMeleeMiss(const EventContext &c) { MeleeMiss(c); }

void OnMeleeBlood(const EventContext &c)
{
    if (OwnClientOnly(c) && c.localView)
        CG_MeleeImpactEffect(c.localClientNum, c.cent, c.parm);
}

void OnFireWeaponMountedTurret(const EventContext &c) { MountedTurretFire(c, "tag_flash"); }
// The same shot from the turret's second muzzle.
void OnFireWeaponMountedTurreta(const EventContext &c) { MountedTurretFire(c, "tag_flash2"); }

// Also used for the main gun of a vehicle. These shots are given the snapshot's player state,
// where the hand weapons get the predicted one.
void OnFireBarrel1(const EventContext &c)
{
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, "tag_flash", Weapon{0}, &c.cgameGlob->nextSnap->ps, false);
}

void OnFireBarrel2(const EventContext &c)
{
    static const char *const kTags[3] = {"tag_flash2", "tag_flash3", "tag_flash4"};
    // Barrels 2 to 4 must be numbered in a row: EV_FIRE_BARREL_4 gives index 2 and "tag_flash4".
    CG_FireWeapon(c.localClientNum, c.cent, c.event, c.parm, kTags[c.event - EV_FIRE_BARREL_2], Weapon{0},
                  &c.cgameGlob->nextSnap->ps, false);
}

void OnBulletHit(const EventContext &c) { BulletHit(c, true); }
// A shield hit carries its position in full, so the origin of the entity hit is not added.
void OnBulletHitShield(const EventContext &c) { BulletHit(c, false); }

void OnBulletHitClientShield(const EventContext &c)
{
    if (SurfaceOk(c))
        CG_BulletHitClientShield(c.localClientNum, c.es->otherEntityNum, c.weapon, c.es->surfType, c.event, c.parm);
}

// Shown just to the player behind the shield. A splash passes its parameter on; a direct impact
// has nothing to pass.
void OnExplosiveImpactOnShield(const EventContext &c)
{
    if (c.localView && c.event == EV_EXPLOSIVE_SPLASH_ON_SHIELD)
        CG_ExplosiveSplashOnShield(c.localClientNum, c.parm);
    else if (c.localView)
        CG_ExplosiveImpactOnShield(c.localClientNum);
}

void OnBulletHitClientSmall(const EventContext &c)
{
    entity_state_t *es = c.es;
    if (!SurfaceOk(c))
        return;
    vec3_t position;
    Vec3Copy(c.cent->pose.origin, position);
    // The position is an offset from the entity hit, as in BulletHit. No bone is used here, so
    // none is checked.
    if (const centity_t *hit = EntityOrNull(c.localClientNum, es->groundEntityNum))
        Vec3Add(position, hit->pose.origin, position);
    CG_BulletHitClientEvent(c.localClientNum, position, es->otherEntityNum, es->groundEntityNum, c.weapon,
                            reinterpret_cast<const float *>(es->lerp.u.anonymous.data), es->surfType, c.event);
}

void OnDestructibleBulletHit(const EventContext &c) { CG_DestructibleHitEvent(c.localClientNum, c.event, c.es, true); }

void OnGrenadeBounce(const EventContext &c)
{
    vec3_t axis[3];
    if (!SurfaceOk(c))
        return;
    // The weapon's bounce sounds are a table by surface and may be absent, which is why the
    // surface is checked before and the table tested here.
    if (c.weapDef->bounceSound)
        PlayAtPosition(c, c.cent->pose.origin, c.weapDef->bounceSound[c.es->surfType]);
    const FxEffectDef *fx = CG_GetImpactEffect(IMPACT_GRENADE_BOUNCE, c.es->surfType);
    if (fx) {
        DirAndAxis(c.parm, axis);
        SpawnOriented(c, fx, c.cent->pose.origin, axis, c.cgameGlob->time);
    }
}

// Differs from the rocket's handler just in the kind of damage named.
void OnGrenadeExplode(const EventContext &c)
{
    CG_ExplosionEvent(c.cent->pose.origin, c.localClientNum, c.cent, c.weapon, MOD_GRENADE_SPLASH);
}

void OnRocketExplode(const EventContext &c)
{
    CG_ExplosionEvent(c.cent->pose.origin, c.localClientNum, c.cent, c.weapon, MOD_PROJECTILE_SPLASH);
}

void OnRocketExplodeNomarks(const EventContext &c)
{
    // Marks are off for the length of this one call; the reset must follow it directly, as the
    // flag is shared by later explosions.
    c.cgameGlob->noExplosionMarks = 1;
    CG_ExplosionEvent(c.cent->pose.origin, c.localClientNum, c.cent, c.weapon, MOD_PROJECTILE_SPLASH);
    c.cgameGlob->noExplosionMarks = 0;
}

// Effect and sound alone: no push on bodies or objects is made here.
void OnFlashbangExplode(const EventContext &c)
{
    vec3_t axis[3];
    DirAndAxis(c.parm, axis);
    SpawnOriented(c, c.weapDef->projExplosionEffect, c.cent->pose.origin, axis, c.cgameGlob->time);
    PlayAtPosition(c, c.cent->pose.origin, c.weapDef->projExplosionSound);
}

void OnCustomExplode(const EventContext &c) { CustomExplode(c); }
void OnSensorGrenadeExplode(const EventContext &c) { SensorGrenade(c); }

void OnChangeToDud(const EventContext &c)
{
    CgameGlobals *cgameGlob = c.cgameGlob;
    vec3_t axis[3];
    // Turning into a dud is no explosion, so its effect is shown with the marks switched off, and
    // for surface 0 since the event's own surface is not read.
    cgameGlob->noExplosionMarks = 1;
    DirAndAxis(c.parm, axis);
    SpawnOriented(c, CG_GetImpactEffect(IMPACT_PROJECTILE_DUD, 0), c.cent->pose.origin, axis, cgameGlob->time);
    cgameGlob->noExplosionMarks = 0;
}

// Serves a dud that explodes and one that just strikes. Both show the impact for the surface and
// the weapon's dud effect.
void OnDudExplode(const EventContext &c)
{
    const WeaponDef *def = c.weapDef;
    CgameGlobals *cgameGlob = c.cgameGlob;
    vec3_t axis[3];
    if (!SurfaceOk(c))
        return;
    const float *position = c.cent->pose.origin;
    DirAndAxis(c.parm, axis);
    PlayPerSurface(c, position, "prj_bullet_impact_large", c.es->surfType);
    SpawnOriented(c, CG_GetImpactEffect(IMPACT_PROJECTILE_DUD, c.es->surfType), position, axis, cgameGlob->time);
    // The real explosion's effect and sound are added for the exploding dud alone.
    if (c.event == EV_DUD_EXPLODE) {
        SpawnOriented(c, def->projExplosionEffect, position, axis, cgameGlob->time);
        PlayAtPosition(c, position, def->projExplosionSound);
    }
    SpawnOriented(c, def->projDudEffect, position, axis, cgameGlob->time);
    PlayAtPosition(c, position, def->projDudSound);
}

void OnFireExplode(const EventContext &c)
{
    const WeaponDef *def = c.weapDef;
    vec3_t axis[3];
    const float *position = c.cent->pose.origin;
    // Napalm takes its orientation from the entity's angles; other fires use the direction in the
    // parameter.
    if (c.es->lerp.eFlags2 & EF2_NAPALM)
        AnglesToAxis(c.cent->pose.angles, axis);
    else
        DirAndAxis(c.parm, axis);
    SpawnOriented(c, def->projExplosionEffect, position, axis, c.cgameGlob->time);
    const float radius = static_cast<float>(def->explosionRadius);
    // The inner radius equals the outer one here, while CustomExplode passes an inner radius of 0.
    Ragdoll_ExplosionEvent(c.localClientNum, false, position, radius, radius, nullptr, 1.0f);
    DynEntCl_ExplosionEvent(c.localClientNum, false, position, radius, radius, nullptr, 1.0f,
                            def->explosionInnerDamage, def->explosionOuterDamage, false);
    CG_RadiusDamageEvent(c.cent, position, c.localClientNum, static_cast<float>(def->explosionInnerDamage),
                         static_cast<float>(def->explosionOuterDamage), radius, MOD_EXPLOSIVE,
                         c.variant->szInternalName);
    // Weapon type 2 uses the projectile's explosion sound, other types the detonation sound.
    PlayAtPosition(c, position, def->weaponType == 2 ? def->projExplosionSound : def->detonateSound);
}

void OnTimedFx(const EventContext &c)
{
    vec3_t axis[3];
    DirAndAxis(c.parm, axis);
    SpawnOriented(c, c.weapDef->projExplosionEffect, c.cent->pose.origin, axis, c.cgameGlob->time);
}

void OnMolotovFloat(const EventContext &c) { CG_MolotovFloat(c.localClientNum, c.cent, c.es); }

void OnFakeFire(const EventContext &c)
{
    CG_FakeFireWeapon(c.localClientNum, c.cent, c.parm, c.cent->pose.origin, c.es->un1);
}

void OnPlayFx(const EventContext &c) { CG_PlayFx(c.localClientNum, c.cent, c.es->lerp.apos.trBase); }
void OnPlayFxOnTag(const EventContext &c) { CG_PlayFxOnTag(c.localClientNum, c.cent, c.parm); }
// Receives the three explosion shapes and the jet thrust, which PhysicsEvent tells apart by the
// event number.
void OnPhysExplosionSphere(const EventContext &c) { PhysicsEvent(c); }

void OnPhysLaunch(const EventContext &c)
{
    // The launch changes an object shared by the local clients, so just the primary one applies
    // it.
    if (Com_LocalClient_IsPrimary(c.localClientNum)) {
        if (centity_t *target = EntityOrNull(c.localClientNum, c.es->otherEntityNum))
            CG_PhysLaunchEvent(c.localClientNum, target, c.es);
    }
}

void OnCreateDynent(const EventContext &c) { CreateDynEnt(c); }
void OnBloodImpacts(const EventContext &c) { BloodImpacts(c); }

void OnSetwetness(const EventContext &c)
{
    // The low seven bits are the amount and the eighth is a separate switch. The factor is 1/127,
    // so 127 gives 1; a parameter of 191 is 63 with the switch on, an amount of about 0.496.
    CG_SetWetness(c.localClientNum, c.es->otherEntityNum, static_cast<float>(c.parm & 127) * 0.007874016f,
                  (c.parm & 128) != 0);
}

void OnEarthquake(const EventContext &c)
{
    const float *fdata = reinterpret_cast<const float *>(c.es->lerp.u.anonymous.data);
    // The data words are mixed: the first two are floats, the third is an integer and must not be
    // read as a float.
    CG_ShakeCamera(c.localClientNum, fdata[0], c.es->lerp.u.anonymous.data[2], c.cent->pose.origin, fdata[1]);
}

void OnDetonate(const EventContext &c) { PlayPair(c, c.weapDef->detonateSound, c.weapDef->detonateSoundPlayer); }
void OnNightvisionWear(const EventContext &c) { NightVision(c, true); }
void OnNightvisionRemove(const EventContext &c) { NightVision(c, false); }
void OnMissileRemoteBoost(const EventContext &c) { CG_MissileBoostShake(c.localClientNum); }

// The rumble events differ just in the function they pass on and in whether it takes an entity or
// a position.
void OnPlayRumbleOnEnt(const EventContext &c) { RumbleOnClient(c, CG_PlayRumbleOnEntity); }
void OnPlayRumbleOnPos(const EventContext &c) { RumbleAtEntity(c, CG_PlayRumbleOnPosition); }
void OnPlayRumbleloopOnEnt(const EventContext &c) { RumbleOnClient(c, CG_PlayRumbleLoopOnEntity); }
void OnPlayRumbleloopOnPos(const EventContext &c) { RumbleAtEntity(c, CG_PlayRumbleLoopOnPosition); }
void OnStopRumble(const EventContext &c) { RumbleOnClient(c, CG_StopRumble); }
void OnStopAllRumbles(const EventContext &c) { CG_StopAllRumbles(c.localClientNum); }
void OnObituary(const EventContext &c) { CG_Obituary(c.localClientNum, c.es); }
void OnReviveObituary(const EventContext &c) { CG_ReviveObituary(c.es, c.localClientNum); }
void OnDirectionalHitIndicator(const EventContext &c) { CG_AddHitIndicators(c.es, c.localClientNum); }
void OnNoFragGrenadeHint(const EventContext &c) { Hint(c, INVALID_CMD_NO_FRAG_GRENADE); }
void OnNoSpecialGrenadeHint(const EventContext &c) { Hint(c, INVALID_CMD_NO_SPECIAL_GRENADE); }
void OnTargetTooCloseHint(const EventContext &c) { Hint(c, INVALID_CMD_TARGET_TOO_CLOSE); }
void OnTargetNotEnoughClearance(const EventContext &c) { Hint(c, INVALID_CMD_NOT_ENOUGH_CLEARANCE); }
void OnLockonRequiredHint(const EventContext &c) { Hint(c, INVALID_CMD_LOCKON_REQUIRED); }

void OnFootstepSprint(const EventContext &c)
{
    // The kind of step is the distance from EV_FOOTSTEP_SPRINT, so the seven events sharing this
    // handler, ladder grabs included, have to be numbered in a row.
    CG_AddPlayerFootstepEvent(c.localClientNum, c.cent, c.localView, c.event - EV_FOOTSTEP_SPRINT, c.parm,
                              c.quiet, true);
}

void OnMantle(const EventContext &c)
{
    ZombiesOrPlay(c, "mantlesoundplayer", "chr_launch_exert_plr", "chr_launch_exert_npc");
}

void OnJump(const EventContext &c) { CG_PlayerJumpEvent(c.localClientNum, c.cent, c.localView, c.parm, c.quiet); }
void OnFireGunner1(const EventContext &c) { VehicleGunner(c); }

void OnStartCameraTween(const EventContext &c)
{
    // The parameter is in milliseconds and the tween takes seconds: 1500 becomes 1.5.
    CG_StartCameraTween(c.localClientNum, static_cast<float>(c.parm) * 0.001f);
}

void OnDestructibleDisablePieces(const EventContext &c)
{
    // The parameter is the pieces' label; 0 enables every piece again.
    if (c.parm)
        CG_DestructibleDisablePieceLabel(c.localClientNum, static_cast<unsigned int>(c.parm));
    else
        CG_DestructibleEnableAllPieces(c.localClientNum);
}

// The hint goes to the viewer alone, while the empty click is heard by others in its own version.
void OnCannotplant(const EventContext &c)
{
    Hint(c, INVALID_CMD_CANT_PLANT);
    PlayPair(c, c.weapDef->emptyFireSound, c.weapDef->emptyFireSoundPlayer);
}

void OnCantEquipProne(const EventContext &c) { Hint(c, INVALID_CMD_CANT_EQUIP_PRONE); }

void OnDtpLaunch(const EventContext &c)
{
    // The same perk that silences the landing silences the launch, so a dive is either heard at
    // both ends or at neither.
    if (!CG_ClientHasPerk(c.localClientNum, c.clientNum, kPerkLoudEnemies))
        PlayOnEntity(c, c.localView ? "fly_dtp_launch_plr" : "fly_dtp_launch_npc");
}

void OnDtpLand(const EventContext &c) { DiveToProneLand(c); }
void OnSlideStart(const EventContext &c) { SlideStart(c); }
void OnSlideStop(const EventContext &c) { SlideStop(c); }

void OnScopeZoom(const EventContext &c)
{
    if (c.localView)
        PlayOnEntity(c, c.weapDef->adsZoomSound);
}

void OnStackfire(const EventContext &c)
{
    if (c.localView)
        PlayOnEntity(c, c.weapDef->stackSound);
}

void OnBoltImpact(const EventContext &c) { Bolt(c); }
void OnFaceEvent(const EventContext &c) { FaceEvent(c); }

// Each of the two events sets its own bit on the target, and neither is taken back here.
void OnFloatLonger(const EventContext &c)
{
    if (centity_t *target = EntityOrNull(c.localClientNum, c.es->otherEntityNum))
        target->flags |= c.event == EV_FLOAT_LONGER ? 0x800000u : 0x1000000u;
}

void OnDisableDepthBuoyancyAdjustments(const EventContext &c)
{
    // The flag is just set, with no event in this table that clears it again.
    if (phys_user_data *physObj = EventPhysObj(c))
        physObj->flags |= kPhysFlagNoDepthBuoyancy;
}

void OnScaleBuoyancy(const EventContext &c)
{
    // Scales the current rate and not an original one, so events add up: two of 500 leave a
    // quarter.
    if (phys_user_data *physObj = EventPhysObj(c))
        physObj->floatRate = ScaledFloatRate(physObj->floatRate, c.parm);
}

void OnGib(const EventContext &c)
{
    // Runs for the first local client alone, so a split screen does not break the body apart
    // twice.
    if (c.localClientNum == 0)
        CG_GibEvent(c.localClientNum, c.cent, c.parm);
}

void OnStanceInvalid(const EventContext &c)
{
    // A set bit 2 in the snapshot's movement flags suppresses the hint.
    if (OwnClientOnly(c) && c.localView && !(c.cgameGlob->nextSnap->ps.pm_flags & (1 << 2)))
        CG_SetStanceHint(c.cgameGlob, c.parm);
}

void OnEnterVehicle(const EventContext &c) { VehicleNotify(c, "enter_vehicle"); }
void OnExitVehicle(const EventContext &c) { VehicleNotify(c, "exit_vehicle"); }
void OnImmediateRagdoll(const EventContext &c) { ImmediateRagdoll(c.localClientNum, c.cent); }

using EventHandler = void (*)(const EventContext &);
// One line of the table: an event number and the function that reacts to it.
struct EventRow {
    int event;
    EventHandler handler;
};

// Rows may come in any order, as Dispatch sorts them by number; a number listed twice would keep
// its last row. Numbers must lie below EV_ENT_SPAWNED_SENTINEL, the size of the handler array. The
// rows with Ignore are needed, since an event without a row is treated as unknown. Landing events
// are absent because CG_EntityEvent takes them out earlier.
constexpr EventRow kEventRows[] = {
    {EV_FOLIAGE_SOUND, OnFoliageSound},
    {EV_STOP_WEAPON_SOUND, OnStopWeaponSound},
    {EV_STOP_SOUND_ALIAS, OnStopSoundAlias},
    {EV_SOUND_ALIAS, OnSoundAlias},
    {EV_SOUND_ALIAS_NOTIFY, OnSoundAliasNotify},
    {EV_SOUND_BATTLECHAT_ALIAS, OnSoundBattlechatAlias},
    {EV_STOPSOUNDS, OnStopsounds},
    {EV_STANCE_FORCE_STAND, OnStanceForceStand},
    {EV_STANCE_FORCE_CROUCH, OnStanceForceStand},
    {EV_STANCE_FORCE_PRONE, OnStanceForceStand},
    {EV_ITEM_PICKUP, OnItemPickup},
    {EV_AMMO_PICKUP, OnItemPickup},
    {EV_NOAMMO, OnNoammo},
    {EV_NOAMMO_LEFT, OnNoammoLeft},
    {EV_EMPTYCLIP, Ignore},
    {EV_RELOAD_START_NOTIFY, Ignore},
    {EV_RELOAD_ADDAMMO, Ignore},
    {EV_WEAPON_SWITCH_STARTED, Ignore},
    {EV_PREP_RIOTSHIELD, Ignore},
    {EV_LOWER_RIOTSHIELD, Ignore},
    {EV_GRENADE_DROP, Ignore},
    {EV_GRENADE_SUICIDE, Ignore},
    {EV_KILLSTREAK_DAMAGE, Ignore},
    {EV_JAM_WEAPON, Ignore},
    {EV_SETLOCALWIND, Ignore},
    {EV_ALLOWPITCH, Ignore},
    {EV_EMPTY_OFFHAND, OnEmptyOffhand},
    {EV_RESET_ADS, OnResetAds},
    {EV_RELOAD, OnReload},
    {EV_RELOAD_FROM_EMPTY, OnReloadFromEmpty},
    {EV_RELOAD_START, OnReloadStart},
    {EV_RELOAD_END, OnReloadEnd},
    {EV_RAISE_WEAPON, OnRaiseWeapon},
    {EV_FIRST_RAISE_WEAPON, OnRaiseWeapon},
    {EV_RAISE_PICKUP_WEAPON, OnRaisePickupWeapon},
    {EV_PUTAWAY_WEAPON, OnPutawayWeapon},
    {EV_WEAPON_ALT, OnWeaponAlt},
    {EV_PULLBACK_WEAPON, OnPullbackWeapon},
    {EV_FIRE_WEAPON_SCRIPTED, OnFireWeaponScripted},
    {EV_FIRE_WEAPON, OnFireWeaponScripted},
    {EV_FIRE_WEAPON_LASTSHOT, OnFireWeaponScripted},
    {EV_FIRE_WEAPON_LEFT, OnFireWeaponLeft},
    {EV_FIRE_WEAPON_LASTSHOT_LEFT, OnFireWeaponLeft},
    {EV_FIRE_RICOCHET, OnFireRicochet},
    {EV_RECHAMBER_WEAPON, OnRechamberWeapon},
    {EV_EJECT_BRASS, OnEjectBrass},
    {EV_MELEE_SWIPE, OnMeleeSwipe},
    {EV_FIRE_MELEE, OnFireMelee},
    {EV_WEAPON_DEPLOYING, OnWeaponDeploying},
    {EV_WEAPON_FINISH_DEPLOYING, OnWeaponFinishDeploying},
    {EV_WEAPON_BREAKING_DOWN, OnWeaponBreakingDown},
    {EV_WEAPON_FINISH_BREAKING_DOWN, OnWeaponFinishBreakingDown},
    {EV_INC_CHARGESHOT_LEVEL, OnIncChargeshotLevel},
    {EV_CHARGESHOT_DISCHARGEWEAPON, OnChargeshotDischargeweapon},
    {EV_PREP_OFFHAND, OnPrepOffhand},
    {EV_USE_OFFHAND, OnUseOffhand},
    {EV_SWITCH_OFFHAND, OnSwitchOffhand},
    {EV_DEPLOY_RIOTSHIELD, OnDeployRiotshield},
    {EV_MELEE_HIT, OnMeleeHit},
    {EV_MELEE_MISS, OnMeleeMiss},
    {EV_MELEE_BLOOD, OnMeleeBlood},
    {EV_FIRE_WEAPON_MOUNTED_TURRET, OnFireWeaponMountedTurret},
    {EV_FIRE_WEAPON_MOUNTED_TURRETA, OnFireWeaponMountedTurreta},
    {EV_FIRE_BARREL_1, OnFireBarrel1},
    {EV_FIRE_VEHICLE_TURRET, OnFireBarrel1},
    {EV_FIRE_BARREL_2, OnFireBarrel2},
    {EV_FIRE_BARREL_3, OnFireBarrel2},
    {EV_FIRE_BARREL_4, OnFireBarrel2},
    {EV_BULLET_HIT, OnBulletHit},
    {EV_BULLET_HIT_SHIELD, OnBulletHitShield},
    {EV_BULLET_HIT_CLIENT_SHIELD, OnBulletHitClientShield},
    {EV_EXPLOSIVE_IMPACT_ON_SHIELD, OnExplosiveImpactOnShield},
    {EV_EXPLOSIVE_SPLASH_ON_SHIELD, OnExplosiveImpactOnShield},
    {EV_BULLET_HIT_CLIENT_SMALL, OnBulletHitClientSmall},
    {EV_BULLET_HIT_CLIENT_LARGE, OnBulletHitClientSmall},
    {EV_DESTRUCTIBLE_BULLET_HIT, OnDestructibleBulletHit},
    {EV_DESTRUCTIBLE_EXPLOSION_HIT, OnDestructibleBulletHit},
    {EV_GRENADE_BOUNCE, OnGrenadeBounce},
    {EV_GRENADE_EXPLODE, OnGrenadeExplode},
    {EV_ROCKET_EXPLODE, OnRocketExplode},
    {EV_ROCKET_EXPLODE_NOMARKS, OnRocketExplodeNomarks},
    {EV_FLASHBANG_EXPLODE, OnFlashbangExplode},
    {EV_CUSTOM_EXPLODE, OnCustomExplode},
    {EV_CUSTOM_EXPLODE_NOMARKS, OnCustomExplode},
    {EV_SENSOR_GRENADE_EXPLODE, OnSensorGrenadeExplode},
    {EV_CHANGE_TO_DUD, OnChangeToDud},
    {EV_DUD_EXPLODE, OnDudExplode},
    {EV_DUD_IMPACT, OnDudExplode},
    {EV_FIRE_EXPLODE, OnFireExplode},
    {EV_TIMED_FX, OnTimedFx},
    {EV_MOLOTOV_FLOAT, OnMolotovFloat},
    {EV_FAKE_FIRE, OnFakeFire},
    {EV_PLAY_FX, OnPlayFx},
    {EV_PLAY_FX_ON_TAG, OnPlayFxOnTag},
    {EV_PHYS_EXPLOSION_SPHERE, OnPhysExplosionSphere},
    {EV_PHYS_EXPLOSION_CYLINDER, OnPhysExplosionSphere},
    {EV_PHYS_EXPLOSION_JOLT, OnPhysExplosionSphere},
    {EV_PHYS_JET_THRUST, OnPhysExplosionSphere},
    {EV_PHYS_LAUNCH, OnPhysLaunch},
    {EV_CREATE_DYNENT, OnCreateDynent},
    {EV_BLOOD_IMPACTS, OnBloodImpacts},
    {EV_SETWETNESS, OnSetwetness},
    {EV_EARTHQUAKE, OnEarthquake},
    {EV_DETONATE, OnDetonate},
    {EV_NIGHTVISION_WEAR, OnNightvisionWear},
    {EV_NIGHTVISION_REMOVE, OnNightvisionRemove},
    {EV_MISSILE_REMOTE_BOOST, OnMissileRemoteBoost},
    {EV_PLAY_RUMBLE_ON_ENT, OnPlayRumbleOnEnt},
    {EV_PLAY_RUMBLE_ON_POS, OnPlayRumbleOnPos},
    {EV_PLAY_RUMBLELOOP_ON_ENT, OnPlayRumbleloopOnEnt},
    {EV_PLAY_RUMBLELOOP_ON_POS, OnPlayRumbleloopOnPos},
    {EV_STOP_RUMBLE, OnStopRumble},
    {EV_STOP_ALL_RUMBLES, OnStopAllRumbles},
    {EV_OBITUARY, OnObituary},
    {EV_REVIVE_OBITUARY, OnReviveObituary},
    {EV_DIRECTIONAL_HIT_INDICATOR, OnDirectionalHitIndicator},
    {EV_NO_FRAG_GRENADE_HINT, OnNoFragGrenadeHint},
    {EV_NO_SPECIAL_GRENADE_HINT, OnNoSpecialGrenadeHint},
    {EV_TARGET_TOO_CLOSE_HINT, OnTargetTooCloseHint},
    {EV_TARGET_NOT_ENOUGH_CLEARANCE, OnTargetNotEnoughClearance},
    {EV_LOCKON_REQUIRED_HINT, OnLockonRequiredHint},
    {EV_FOOTSTEP_SPRINT, OnFootstepSprint},
    {EV_FOOTSTEP_RUN, OnFootstepSprint},
    {EV_FOOTSTEP_WALK, OnFootstepSprint},
    {EV_FOOTSTEP_CROUCHRUN, OnFootstepSprint},
    {EV_FOOTSTEP_CROUCHWALK, OnFootstepSprint},
    {EV_FOOTSTEP_PRONE, OnFootstepSprint},
    {EV_LADDER_HAND_GRAB, OnFootstepSprint},
    {EV_MANTLE, OnMantle},
    {EV_JUMP, OnJump},
    {EV_FIRE_GUNNER_1, OnFireGunner1},
    {EV_FIRE_GUNNER_2, OnFireGunner1},
    {EV_FIRE_GUNNER_3, OnFireGunner1},
    {EV_FIRE_GUNNER_4, OnFireGunner1},
    {EV_FIRE_GUNNER_1A, OnFireGunner1},
    {EV_FIRE_GUNNER_2A, OnFireGunner1},
    {EV_FIRE_GUNNER_3A, OnFireGunner1},
    {EV_FIRE_GUNNER_4A, OnFireGunner1},
    {EV_START_CAMERA_TWEEN, OnStartCameraTween},
    {EV_DESTRUCTIBLE_DISABLE_PIECES, OnDestructibleDisablePieces},
    {EV_CANNOTPLANT, OnCannotplant},
    {EV_CANT_EQUIP_PRONE, OnCantEquipProne},
    {EV_DTP_LAUNCH, OnDtpLaunch},
    {EV_DTP_LAND, OnDtpLand},
    {EV_SLIDE_START, OnSlideStart},
    {EV_SLIDE_STOP, OnSlideStop},
    {EV_SCOPE_ZOOM, OnScopeZoom},
    {EV_STACKFIRE, OnStackfire},
    {EV_BOLT_IMPACT, OnBoltImpact},
    {EV_BOLT_IMPALE, OnBoltImpact},
    {EV_FACE_EVENT, OnFaceEvent},
    {EV_FLOAT_LONGER, OnFloatLonger},
    {EV_FORCE_BUOYANCY, OnFloatLonger},
    {EV_DISABLE_DEPTH_BUOYANCY_ADJUSTMENTS, OnDisableDepthBuoyancyAdjustments},
    {EV_SCALE_BUOYANCY, OnScaleBuoyancy},
    {EV_GIB, OnGib},
    {EV_STANCE_INVALID, OnStanceInvalid},
    {EV_ENTER_VEHICLE, OnEnterVehicle},
    {EV_EXIT_VEHICLE, OnExitVehicle},
    {EV_IMMEDIATE_RAGDOLL, OnImmediateRagdoll},
};

void Dispatch(const EventContext &c)
{
    // Built once, on the first event, from the rows above; after that an event costs a single
    // array lookup.
    static const std::array<EventHandler, EV_ENT_SPAWNED_SENTINEL> s_handlers = [] {
        std::array<EventHandler, EV_ENT_SPAWNED_SENTINEL> handlers{};
        for (const EventRow &row : kEventRows)
            handlers[row.event] = row.handler;
        return handlers;
    }();
    if (c.event >= 0 && c.event < EV_ENT_SPAWNED_SENTINEL && s_handlers[c.event]) {
        s_handlers[c.event](c);
        return;
    }
    // A number that passed the earlier checks but has no handler drops the game session, so a new
    // event needs a row even if it does nothing here.
    Com_Error(ERR_DROP, "\x15Unknown event: '%s'", BG_GetEventName(c.event));
}

} // namespace

bool CG_IsEntityInNextSnapshot(const CgameGlobals *cgameGlob, int entnum)
{
    // The bits are the snapshot pipeline's, read as it files them.
    return CG_IsEntityInNextSnap(cgameGlob->localClientNum, entnum);
}

// Reads the next snapshot, so one must exist; CG_EntityEvent makes sure of that before it asks.
bool CG_IsLocalViewEntity(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    return CG_IsFollowingClient(cgameGlob->nextSnap, cent->nextState.number);
}

// The way in for a single event: rejects what cannot be handled, works out the context and passes
// it on. The parameter is read from the entity's eventParm, so the caller has to set that first.
void CG_EntityEvent(int localClientNum, centity_t *cent, int event)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const bool debug = CG_DvarBool("cg_debugevents", false);
    if (event == EV_NONE) {
        if (debug)
            Com_Printf(kPrintChannel, "CG_EntityEvent:ZERO EVENT\n");
        return;
    }
    // The sentinel marks the end of the handled numbers and is no event itself; without this
    // return it would reach the error in Dispatch.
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
    // Many handlers read the next snapshot's player state without a test, so events are refused
    // until there is one.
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
        // With a melee-capable weapon in hand the entity's weapon is used for the blow; otherwise
        // it is the separate melee weapon of the predicted player.
        c.meleeWeapon = BG_WeaponIsMeleeCapable(c.weapon) ? es->weapon : cgameGlob->predictedPlayerState.meleeWeapon;
    } else {
        c.weapon = es->weapon;
        // For other players the separate melee weapon travels in the player part of the state;
        // entities that are not players strike with the weapon they hold.
        c.meleeWeapon = es->eType == ET_PLAYER && !BG_WeaponIsMeleeCapable(c.weapon)
                            ? Weapon{static_cast<uint32_t>(es->lerp.u.player.meleeWeapon)}
                            : es->weapon;
    }
    // Comes after the choice of weapons on purpose: the followed player keeps his predicted
    // weapon, but sounds and effects are those for an onlooker.
    if (Demo_IsPlaying() && Demo_IsFreeCamera())
        c.localView = false;
    c.clientNum = es->clientNum;
    if (c.clientNum >= Com_GetMaxClients())
        c.clientNum = 0;
    // Looked up after the weapons are settled, so the definitions match them.
    c.variant = BG_GetWeaponVariantDef(c.weapon);
    c.weapDef = BG_GetWeaponDef(c.weapon);
    c.meleeDef = BG_GetWeaponDef(c.meleeWeapon);
    c.quiet = CG_ClientHasPerk(localClientNum, c.clientNum, kPerkQuieter);

    // A landing carries its surface in the event number itself: the distance from the default
    // landing is the surface type. That makes a range of numbers, which is why it is handled here
    // and not in the table.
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
    // The stored sequence serves as a "done" mark: the entity may stay in several snapshots, but
    // its event runs once.
    if (CG_GetPreviousEventSequence(cent))
        return;
    CG_SetPreviousEventSequenceValue(cent, 1);
    // The entity is placed before its event runs, since the handlers take position and angles from
    // its pose.
    CG_CalcEntityLerpPositions(localClientNum, cent);
    // Such an entity has no real type: ET_EVENTS plus 5 is event 5.
    CG_EntityEvent(localClientNum, cent, cent->nextState.eType - ET_EVENTS);
}

// Replays the events added to the entity's ring since the last call, oldest first, and remembers
// how far it got.
void CG_CheckEvents(int localClientNum, centity_t *cent)
{
    entity_state_t &es = cent->nextState;
    if (!es.eventSequence) {
        // Sequence 0 means no events, so the memory is reset and a later count starts from the
        // beginning.
        CG_SetPreviousEventSequenceValue(cent, 0);
        return;
    }
    int prev = CG_GetPreviousEventSequence(cent);
    const int sequence = es.eventSequence;
    // The sequence wraps at 256. If the last one was 254 and the new one is 2, the old becomes -2
    // and the loop runs four events, -2 to 1.
    if (sequence + 64 < prev)
        prev -= 256;
    // Older events have been overwritten in the ring, so the loop starts no further back than the
    // ring reaches.
    if (sequence - prev > EVENT_RING_SIZE)
        prev = sequence - EVENT_RING_SIZE;
    // A sequence slightly behind the stored one, too little for a wrap, runs nothing; the stored
    // value is then simply set back below.
    if (prev < sequence) {
        if (es.eType != ET_ACTOR)
            CG_CalcEntityLerpPositions(localClientNum, cent);
        // The field is borrowed to hand each event its own parameter and put back afterwards, as
        // the entity's state is still in use.
        const int savedParm = es.eventParm;
        for (int i = prev; i < sequence; ++i) {
            // The mask finds the slot for negative numbers from a wrap too: -2 & 3 is 2, the same
            // slot as 254.
            es.eventParm = es.eventParms[i & 3];
            CG_EntityEvent(localClientNum, cent, es.events[i & 3]);
        }
        es.eventParm = savedParm;
    }
    CG_SetPreviousEventSequenceValue(cent, static_cast<int16_t>(sequence));
}

// Needs a next snapshot, which must already be filed into the entities, as their next states are
// read here.
void CG_ProcessSnapshotEvents(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->nextSnap);
    CG_ForEachSnapshotEntity(localClientNum, *cgameGlob->nextSnap, [&](int number, centity_t *cent) {
        const int type = cent->nextState.eType;
        // Effect entities are left out; their events are not played from here.
        if (type == ET_FX || type == ET_LOOP_FX)
            return;
        // Its events run once it is placed, after the player.
        if (CG_IsPostPlayerStateEntity(cent, localClientNum))
            return;
        // In film playback the recorded player seen through his own eyes is skipped in this pass.
        if (CG_IsRecordedPlayerSeenFromEyes(localClientNum, number))
            return;
        // Types from ET_EVENTS on are events in the form of entities; the ones below are ordinary
        // entities with a ring.
        if (type < ET_EVENTS)
            CG_CheckEvents(localClientNum, cent);
        else
            CG_HandleEventEntity(localClientNum, cent);
    });
}

// Just forgets the slide's fake entity and does not free it, so it suits a reset in which the
// entities are cleared as well.
void CG_ClearEventState(int localClientNum)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        cgameGlob->slideEntity = nullptr;
    CG_ClearFootsteps(localClientNum);
}

// Film playback has its own rule. Otherwise input goes to the game when nothing has caught the
// keys, when the client has no state yet, or when menu 8 is the active one.
bool CG_ShouldProcessGameInput(int localClientNum)
{
    if (Demo_IsPlaying())
        return Demo_IsTheaterInputAllowed(localClientNum);
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    return !state || !state->keyCatchers || UI_GetActiveMenu(localClientNum) == 8;
}
