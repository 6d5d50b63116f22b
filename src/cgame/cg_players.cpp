/*
 * Draws players and corpses and keeps their body models and client records in step with the
 * snapshot. The hooks set by CG_BindPlayerModelHooks let the shared game build bodies here, and
 * note in s_bodyPieces which models belong to which weapon; CG_Player and CG_Corpse read those
 * notes to apply weapon looks. CG_Player also refreshes the weapon's hide flags, which
 * CG_UpdatePlayerDObj carries into a rebuild on its next call. Shared game body and animation code
 * is entered only while bgs points at this client's own state.
 */
#include "cgame/cg_players.h"
#include "cgame/cg_ragdoll.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_lerp.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "demo/demo_camera.h"
#include "demo/demo.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_media.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_main.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_player_highlight.h"
#include "cgame/cg_player_turret.h"
#include "cgame/cg_player_weapon.h"
#include "cgame/cg_view_model.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_weapon_utils.h"
#include "cgame/cg_weapons.h"
#include "cgame/cg_fxtest.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_player_sounds.h"
#include "cgame/cscr_triggers.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "DynEntity/dynent_client.h"
#include "gfx_d3d/r_material.h"
#include "physics/phys_assets.h"
#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_lifecycle.h"
#include "gfx_d3d/r_init.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_model.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "sound/snd_queue.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/memtrack.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "xanim/xanim.h"

namespace {

constexpr int kWeaponClassRocketLauncher = 6;
constexpr uint32_t kCentFlagFadeIn = 1u << 8;
constexpr uint32_t kOtherFlagsFirstPerson = (1u << 1) | (1u << 2);
constexpr uint32_t kOtherFlagsEyes = 1u << 1;
constexpr uint8_t kDObjFlagOwnBody = 0x20;
constexpr uint32_t kPlayerRenderFlags = 0x400004;
constexpr uint32_t kCorpseRenderFlags = 0x400000;
// The position in this list is the index into the pose's bones array, so reordering it would hand
// the readers of that array the wrong bones.
constexpr const char *kPlayerBones[6] = {"back_low", "back_mid", "back_up", "neck", "head", "pelvis"};

constexpr const char *kSlideRumble = "slide_rumble";
constexpr int kSlideEffectPeriodMs = 5;
// The slide dust's slot among the client game's registered effects.
constexpr int kSlideDustEffect = 15;
constexpr int kClipDropWindowMs = 100;
constexpr int kClipSurfaceType = 13;
constexpr int kLaserSightEffect = 22;

bool HasFlags(const centity_t *cent, uint32_t bits)
{
    return (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & bits) != 0;
}

bool HasFlags2(const centity_t *cent, uint32_t bits)
{
    return (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & bits) != 0;
}

// The local player's own entity while he sees through his eyes.
bool IsOwnBodySeen(const CgameGlobals *cgameGlob, const centity_t *cent, uint32_t otherFlags)
{
    // nextSnap must not be null here; CG_Player leaves before its first call when there is none.
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    return (static_cast<uint32_t>(ps.otherFlags) & otherFlags) && cent->nextState.number == ps.clientNum;
}

// Brings the predicted player's skeleton up to date for the muzzle effects.
void EvaluateOwnFlash(CgameGlobals *cgameGlob, DObj *obj)
{
    const unsigned int flash = SL_FindString("tag_flash");
    vec3_t origin;
    // The position is not used. The call is made for the bones it works out on the way to the tag.
    if (flash)
        CG_DObjGetWorldTagPos(&cgameGlob->predictedPlayerEntity.pose, obj, flash, origin);
}

// The shared game rebuilds the body when its model list changed; the impact marks on it follow
// the models that stay and go with the models that went.
void RebuildKeepingMarks(int localClientNum, centity_t *cent, clientinfo_t *ci)
{
    const int entnum = cent->nextState.number;
    DObj *obj = Com_GetClientDObj(entnum, localClientNum);
    FxMarkDObjUpdateContext marks;
    // The marks have to be saved while the old instance still exists, since the rebuild may free
    // it. For the same reason the instance is looked up afresh for the check afterwards instead of
    // reusing obj.
    FX_SaveEntityMarkModels(&marks, obj, false, 0);
    BG_UpdatePlayerDObj(localClientNum, obj, &cent->nextState, ci, 0);
    FX_CheckEntityMarkModels(&marks, localClientNum, entnum, Com_GetClientDObj(entnum, localClientNum), false, 0);
}

// The owner's weapon looks on the body's weapon pieces: the held weapon's options, the stowed
// weapon's camouflage packed into them, the melee weapon's camouflage (a corpse shows only the
// stowed weapon's). The renderer's override chain head, -1 for none.
int ApplyBodyRenderOptions(int localClientNum, centity_t *cent, bool corpse)
{
    int head = -1;
    const WeaponDobjInfo *pieces = CG_GetBodyWeaponPieces(cent->nextState.number);
    const entity_state_t &es = cent->nextState;
    const LerpEntityStatePlayer &player = es.lerp.u.player;
    GfxShaderConstantSet *constants = &cent->scriptLooks.shaderConstants;
    const auto options = static_cast<uint32_t>(es.renderOptions);
    // A slot counts as empty when the low byte of its weapon is 0, whatever the upper bits hold.
    // The calls share one head, so what each adds joins the same override chain.
    if (!corpse && (es.weapon.weaponData & 0xFF))
        CG_ApplyWeaponRenderOptions(localClientNum, cent->pose.origin, WEAPON_SLOT_HAND, options, pieces, constants,
                                    &head);
    if (player.stowedWeapon.weaponData & 0xFF)
        CG_ApplyWeaponRenderOptions(localClientNum, cent->pose.origin, WEAPON_SLOT_STOWED,
                                    CG_PackRenderOptions(options, player.stowedWeaponCamo), pieces, constants, &head);
    if (!corpse && (player.meleeWeapon & 0xFF))
        CG_ApplyWeaponCamo(localClientNum, cent->pose.origin, WEAPON_SLOT_MELEE, player.meleeWeaponCamo, pieces, &head);
    // The weapon in hand glows with its heat; the stowed one never does.
    if (pieces)
        CG_SetPlayerWeaponHeatOverrides(localClientNum, &es, pieces, &head);
    return head;
}

void AddToScene(DObj *obj, centity_t *cent, uint32_t renderFlags, int overrideHead)
{
    vec3_t lightingOrigin;
    CG_GetPlayerLightingOrigin(cent, lightingOrigin);
    // The fade is advanced before the scene may refuse the body, so its clock starts and clears on
    // time even in frames where nothing is drawn.
    const float fade = CG_UpdatePlayerFade(cent, CG_GetLocalClientGlobals(cent->pose.localClientNum)->time);
    if (!CG_SceneTakesDObj(cent->nextState.number, obj))
        return;
    R_AddDObjToScene(obj, &cent->pose, cent->nextState.number, renderFlags, lightingOrigin, 0, fade, -1,
                     overrideHead, &cent->scriptLooks.shaderConstants, 0.0f, 1.0f, false);
}

void RunPlayerSpawnedCallback(int localClientNum, centity_t *cent)
{
    // Without an animation tree the callback is only put off: the flag stays clear and the next
    // frame asks again.
    if (!cent->tree || !CG_ScriptsEnabled() || (cent->flags & CENT_FLAG_SPAWN_NOTIFIED))
        return;
    // Raised before the script runs, so that the callback cannot be started a second time from
    // within it.
    cent->flags |= CENT_FLAG_SPAWN_NOTIFIED;
    CG_RunClientCallback(localClientNum, CG_SCRIPT_PLAYERSPAWNED, true, cent->nextState.number);
}

// Dust under a sliding player's ankles every 5 ms and the slide rumble while it lasts.
void UpdateSlide(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent, DObj *obj, const clientinfo_t *ci)
{
    const int entnum = cent->nextState.number;
    // The rumble comes from the server's list: one it did not register is not played (playing
    // an unknown rumble is a drop).
    const bool rumble = CG_GetRumbleIndex(localClientNum, kSlideRumble) > 0;
    // nextSlideEffectTime doubles as the sliding state: 0 means no slide is running, anything else
    // that one has begun. The rumble is therefore started and stopped once per slide and not on
    // each frame.
    if (!BG_IsSlideMoveType(ci)) {
        if (cent->nextSlideEffectTime && rumble)
            CG_StopRumble(localClientNum, kSlideRumble, entnum);
        cent->nextSlideEffectTime = 0;
        return;
    }
    if (!cent->nextSlideEffectTime && rumble)
        CG_PlayRumbleOnEntity(localClientNum, kSlideRumble, entnum);
    // A puff at time 1000 books 1005, and the next one comes in the first frame after 1005. Frames
    // longer than 5 ms thus give one puff each, with no catching up.
    if (cent->nextSlideEffectTime >= cgameGlob->time)
        return;
    // Booked before the effect and the bones are checked: were it left at 0 after a failed check,
    // the rumble would be started again on the next frame.
    cent->nextSlideEffectTime = cgameGlob->time + kSlideEffectPeriodMs;
    const FxEffectDef *dust = cgMedia.effects[kSlideDustEffect];
    const unsigned int left = SL_FindString("j_ankle_le");
    const unsigned int right = SL_FindString("j_ankle_ri");
    vec3_t leftPos, rightPos, axis[3];
    if (!dust || !CG_EffectsRunning(localClientNum) || !CG_DObjGetWorldTagPos(&cent->pose, obj, left, leftPos) ||
        !CG_DObjGetWorldTagMatrix(&cent->pose, obj, right, axis, rightPos))
        return;
    // The dust appears halfway between the ankles but takes its direction from the right ankle
    // alone.
    vec3_t mid;
    for (int i = 0; i < 3; ++i)
        mid[i] = 0.5f * (leftPos[i] + rightPos[i]);
    FX_SpawnOrientedEffect(localClientNum, dust, cgameGlob->time, mid, axis);
}

// The held weapon, its own or one of its attachments, has a laser sight; none for a weapon index
// outside the table (the entity state carries it from the network).
bool WeaponHasLaserSight(Weapon weapon)
{
    if (!BG_IsKnownWeapon(weapon))
        return false;
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def && def->laserSight)
        return true;
    if (!variant || variant->ignoreAttachments)
        return false;
    // The list starts out as nulls, so a slot that is not filled in is passed over below.
    WeaponAttachment *attachments[3] = {};
    BG_GetWeaponAttachments(weapon, attachments);
    for (const WeaponAttachment *attachment : attachments)
        if (attachment && attachment->laserSight)
            return true;
    return false;
}

void UpdateLaserSight(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent, DObj *obj)
{
    // Asked on every drawn frame, so a jammed player or a switch to a weapon without a sight puts
    // the beam out, and it returns by itself once both tests pass again.
    if (HasFlags2(cent, EF2_EMP_JAMMED) || !WeaponHasLaserSight(cent->nextState.weapon)) {
        CG_StopPlayerLaser(localClientNum, cent);
        return;
    }
    // One beam is kept per player. A handle whose effect has ended does not count, and a new beam
    // is spawned in its place.
    if (cent->laserEffect && !FX_IsEffectGone(localClientNum, cent->laserEffect))
        return;
    const FxEffectDef *laser = cgMedia.effects[kLaserSightEffect];
    if (!laser || !CG_EffectsRunning(localClientNum))
        return;
    uint8_t bone = 254;
    // The beam leaves from tag_laser, or from tag_flash on a body without that bone. With neither
    // no handle is stored, so the next frame tries again.
    unsigned int tag = SL_FindString("tag_laser");
    if (!tag || !DObjGetBoneIndex(obj, tag, &bone)) {
        tag = SL_FindString("tag_flash");
        if (!tag || !DObjGetBoneIndex(obj, tag, &bone))
            return;
    }
    cent->laserEffect = FX_SpawnEffectOnTag(localClientNum, laser, cgameGlob->time, cent->nextState.number, bone);
}

// CG_Player calls this before it decides whether the body is drawn, so it also runs for the local
// player looking through his own eyes. The last call depends on the local player alone, not on
// cent.
void RunPlayerFrameServices(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent)
{
    CG_UpdateMinigunSpin(localClientNum, CG_GetLocalClientGlobals(localClientNum), cent);
    CG_UpdateLoopingFireSounds(localClientNum, cent);
    CG_CheckAdsSounds(localClientNum, cent);
    CG_UpdateCombatAwarenessDuck(cgameGlob);
}

} // namespace

// The point is raised above the feet according to stance, with prone tested before crouching: for
// feet at height 100 it lies at 112 prone, 120 crouched and 132 standing. A point at the feet
// would sit right on the ground.
void CG_GetPlayerLightingOrigin(const centity_t *cent, float out[3])
{
    Vec3Copy(cent->pose.origin, out);
    if (HasFlags(cent, EF_PRONE))
        out[2] += 12.0f;
    else if (HasFlags(cent, EF_CROUCHING))
        out[2] += 20.0f;
    else
        out[2] += 32.0f;
}

// The value climbs from 0 to 1 over 2000 ms, so 500 ms after the start it is 0.25. The first call
// with either flag set starts the clock, and a call with neither clears it, so the next fade
// begins from 0 again.
float CG_UpdatePlayerFade(centity_t *cent, int time)
{
    if (!HasFlags2(cent, EF2_TANNING) && !(cent->flags & kCentFlagFadeIn)) {
        cent->fadeInStartTime = 0;
        return 0.0f;
    }
    if (!cent->fadeInStartTime)
        cent->fadeInStartTime = time;
    return std::clamp(static_cast<float>(time - cent->fadeInStartTime) * 0.0005f, 0.0f, 1.0f);
}

int CG_GetCorpseIndex(int entityNum)
{
    // The first corpse entity gives index 0. Numbers below it, such as the players', and those
    // past the last slot give -1, so the result must be checked before it indexes corpseinfo.
    const int index = entityNum - CG_FIRST_CORPSE_ENTITY;
    return index >= 0 && index < CG_CORPSE_ENTITIES ? index : -1;
}

bool CG_ScriptsEnabled()
{
    const dvar_t *loadScripts = CG_FindDvar("g_loadScripts");
    return loadScripts && Dvar_GetBool(loadScripts);
}

// Only answers the question: the caller has to raise CENT_FLAG_SPAWN_NOTIFIED itself, or the
// callback would run every frame. In a zombies game only the primary local client gets a yes, so
// split screen does not run it once per view.
bool CG_ShouldRunSpawnedCallback(int localClientNum, const centity_t *cent)
{
    if (!CG_ScriptsEnabled() || !cent)
        return false;
    if (Com_SessionMode_IsZombiesGame() && !Com_LocalClient_IsPrimary(localClientNum))
        return false;
    return !(cent->flags & CENT_FLAG_SPAWN_NOTIFIED);
}

void CG_UpdatePlayerBoneIndices(DObj *obj, centity_t *cent)
{
    ASSERT(cent->nextState.eType == ET_PLAYER);
    cent->pose.eType = static_cast<uint8_t>(cent->nextState.eType);
    const int clientNum = cent->nextState.clientNum;
    ASSERT(clientNum < CG_MAX_CLIENTS);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(cent->pose.localClientNum);
    clientinfo_t &ci = cgameGlob->bgs.clientinfo[clientNum];
    ClientEntityPosePlayer &player = cent->pose.u.player;
    // A null control marks a pose without usable client data. The bone indices are left as they
    // were, so control is what has to be looked at first.
    if (!ci.infoValid) {
        player.control = nullptr;
        return;
    }
    for (int i = 0; i < 6; ++i) {
        // Set before the lookup, so that a bone whose name is not a known string reads as missing
        // and does not keep its index from an earlier model.
        player.bones[i] = 254;
        const unsigned int name = SL_FindString(kPlayerBones[i]);
        if (name)
            DObjGetBoneIndex(obj, name, &player.bones[i]);
    }
    // The pose points into the client's record and holds no copy, so later changes to the record
    // show through it. CG_ResetPlayerPose clears the pointer first for that reason.
    player.control = &ci.control;
}

namespace {

constexpr int kUserBodyKind = 3;
constexpr int kPerkLoudEnemies = 38;
constexpr int kCombatAwarenessDuckChannel = 7;
constexpr int kUserProneFeetKind = 4;
constexpr int kProneFeetOwnerOffset = 65536;

physObjId ToPhys(int32_t id)
{
    // The pose keeps body ids as 32-bit integers; the step through intptr_t widens them to pointer
    // size before the cast.
    return reinterpret_cast<physObjId>(static_cast<intptr_t>(id));
}

// A body of a physics world already shut down went with it.
void DestroyRigidBody(int32_t *id)
{
    // The id is zeroed whether or not there was a body to destroy, so a repeated call does nothing
    // and PlaceRigidBody knows to create a new one.
    if (*id && Phys_IsInited())
        Phys_ObjDestroy(ToPhys(*id));
    *id = 0;
}

void PlaceRigidBody(int32_t *id, const vec3_t position, int ownerId, int kind)
{
    // The body is created on the first call and only moved on later ones. A failed creation leaves
    // the id at 0, and the next call tries again.
    if (!*id)
        *id = static_cast<int32_t>(reinterpret_cast<intptr_t>(Phys_ObjCreateUserRigidBody(position, ownerId, kind)));
    if (*id)
        Phys_ObjSetUserRigidBodyPosition(ToPhys(*id), position);
}

} // namespace

void CG_UpdateCombatAwarenessDuck(const CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // The perk counts from the player himself or from the weapon he holds. Since this is set
    // afresh on each call, losing both brings the default duck back without a separate reset.
    const bool aware = BG_HasPerk(ps.perks, kPerkLoudEnemies) || BG_WeaponHasPerk(BG_GetViewmodelWeapon(&ps), kPerkLoudEnemies);
    SND_SetDuck(kCombatAwarenessDuckChannel, aware ? "vrn_mpl_combat_awareness" : "default", 1.0f);
}

void CG_UpdatePlayerRigidBodies(int localClientNum, centity_t *cent)
{
    ClientEntityPosePlayer &player = cent->pose.u.player;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const bool wanted = Phys_IsInited() && CG_DvarBool("phys_userRigidBodies", false) && !cent->pose.isRagdoll &&
                        !HasFlags(cent, EF_NODRAW | EF_DEAD) &&
                        Com_GetClientDObj(cent->nextState.number, localClientNum) && !cgameGlob->inKillCam;
    // Raised only where the main body is placed, so the feet body never exists without it.
    bool feetWanted = false;
    // A player riding in a vehicle gets no body of his own, but one who steers a vehicle by remote
    // control still stands in the world and keeps his.
    if ((HasFlags(cent, EF_VEHICLE) && !HasFlags2(cent, EF2_REMOTE_CONTROL)) || !wanted) {
        DestroyRigidBody(&player.bodyRigidBody);
    } else {
        PlaceRigidBody(&player.bodyRigidBody, cent->pose.origin, cent->nextState.number, kUserBodyKind);
        feetWanted = HasFlags(cent, EF_PRONE);
    }
    const int clientNum = cent->nextState.clientNum;
    const clientinfo_t *ci = clientNum < CG_MAX_CLIENTS ? &cgameGlob->bgs.clientinfo[clientNum] : nullptr;
    if (!feetWanted || !ci || !ci->infoValid || !CG_DvarBool("cg_proneFeetCollisionHull", false)) {
        DestroyRigidBody(&player.proneFeetRigidBody);
        return;
    }
    // The feet lie 40 units behind the origin, against the legs' yaw less 10 degrees: at a legs
    // yaw of 10 the forward vector is (1, 0, 0), and an origin of (100, 0, 0) puts them at (60, 0,
    // 0).
    const vec3_t angles = {0.0f, ci->legs.yawAngle - 10.0f, 0.0f};
    vec3_t forward, right, up, feet;
    AnglesToVectors(angles, forward, right, up);
    Vec3Mad(cent->pose.origin, -40.0f, forward, feet);
    // The offset keeps the two bodies' owner ids apart: for entity 3 the main body has owner 3 and
    // the feet 65539.
    PlaceRigidBody(&player.proneFeetRigidBody, feet, cent->nextState.number + kProneFeetOwnerOffset,
                   kUserProneFeetKind);
}

void CG_ReleasePlayerRigidBodies(centity_t *cent)
{
    // The two ids are only meaningful in a player's pose, so the type is checked before they are
    // read.
    if (cent->pose.eType != ET_PLAYER)
        return;
    DestroyRigidBody(&cent->pose.u.player.bodyRigidBody);
    DestroyRigidBody(&cent->pose.u.player.proneFeetRigidBody);
}

// The order of steps matters. Sounds, slide and triggers come before the exits for a body not
// drawn; then the pose is settled by animation and turret, the bones and weapon are worked out
// from that pose, and the body is added to the scene last.
void CG_Player(int localClientNum, centity_t *cent)
{
    // Comes ahead of every exit, so that a player who is now hidden, dead or without a model also
    // loses his physics bodies.
    CG_UpdatePlayerRigidBodies(localClientNum, cent);
    if (HasFlags(cent, EF_NODRAW)) {
        const int clientNum = cent->nextState.clientNum;
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
        if (Com_SessionMode_IsZombiesGame() && clientNum < CG_MAX_CLIENTS && cgameGlob->bgs.clientinfo[clientNum].infoValid)
            CG_UpdateMinigunSpin(localClientNum, CG_GetLocalClientGlobals(localClientNum), cent);
        return;
    }
    // A dead player is not drawn here, as CG_Corpse takes the bodies with EF_DEAD. One still in a
    // vehicle keeps his gun's spin and firing sounds up to date.
    if (HasFlags(cent, EF_DEAD)) {
        if (HasFlags(cent, EF_VEHICLE)) {
            CG_UpdateMinigunSpin(localClientNum, CG_GetLocalClientGlobals(localClientNum), cent);
            CG_UpdateLoopingFireSounds(localClientNum, cent);
        }
        return;
    }
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    const int clientNum = cent->nextState.clientNum;
    if (clientNum >= CG_MAX_CLIENTS) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Player entity %i has client number %i\n", cent->nextState.number,
                         clientNum);
        return;
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    clientinfo_t *ci = &cgameGlob->bgs.clientinfo[clientNum];
    // Has to come before the spawn callback, which waits until cent->tree is set.
    if (cent->tree != ci->pXAnimTree)
        cent->tree = ci->pXAnimTree;
    {
        const PixNamedEventScope event("script");
        RunPlayerSpawnedCallback(localClientNum, cent);
    }
    RunPlayerFrameServices(localClientNum, cgameGlob, cent);
    {
        const PixNamedEventScope event("sliding");
        UpdateSlide(localClientNum, cgameGlob, cent, obj, ci);
    }
    // Only one local client tests the triggers, so in split screen a player does not touch the
    // same one once per view.
    if (Com_LocalClient_IsPrimary(localClientNum)) {
        const PixNamedEventScope event("triggers");
        CG_DoTouchTriggers(cent, localClientNum);
    }
    if (!cgameGlob->nextSnap)
        return;
    // His own body is not drawn in first person, so the beam attached to it is stopped as well.
    // The services, slide and triggers above have already run for him.
    if (IsOwnBodySeen(cgameGlob, cent, kOtherFlagsFirstPerson) && !cgameGlob->renderingThirdPerson) {
        CG_StopPlayerLaser(localClientNum, cent);
        return;
    }
    // The flag lives in the model instance and outlasts the frame, so it has to be taken off
    // bodies that no longer qualify as well as put on the one that does.
    if (cgameGlob->renderingThirdPerson == 2) {
        if (IsOwnBodySeen(cgameGlob, cent, kOtherFlagsFirstPerson))
            obj->flags |= kDObjFlagOwnBody;
        else
            obj->flags &= static_cast<uint8_t>(~kDObjFlagOwnBody);
    }
    if (IsOwnBodySeen(cgameGlob, cent, kOtherFlagsEyes))
        EvaluateOwnFlash(cgameGlob, obj);
    // The instance must already be built on the record's own tree. Until a rebuild has brought the
    // two together the animation is skipped, since it would drive a tree the drawn body does not
    // use.
    if (ci->infoValid && ci->pXAnimTree && DObjGetTree(obj) == ci->pXAnimTree && bgs == &cgameGlob->bgs) {
        const PixNamedEventScope event("animation");
        BG_PlayerAnimation(localClientNum, &cent->nextState, ci, cent->pose.origin, cent->pose.angles);
    }
    cg_client_info_t *cgci = &cgameGlob->clientinfo[clientNum];
    // May move the pose to the gun's mount, so it comes before everything that reads bone
    // positions. On false the body is skipped for this frame.
    if (!CG_PositionPlayerOnTurret(localClientNum, &cent->nextState, cent, cgci))
        return;
    if (HasFlags(cent, EF_TURRET | EF_VEHICLE) && !HasFlags2(cent, EF2_REMOTE_CONTROL))
        CG_UpdatePlayerTurretAnims(localClientNum, cent);
    {
        const PixNamedEventScope event("pre controllers");
        // Indices are looked up again on each drawn frame, because a rebuild may have changed the
        // models and with them the numbering of the bones.
        CG_UpdatePlayerBoneIndices(obj, cent);
    }
    {
        const PixNamedEventScope event("weapon visibility");
        CG_UpdateWeaponVisibility(localClientNum, cent);
    }
    CG_DropPlayerClip(obj, ci, localClientNum, cent, cent->nextState.weapon);
    const int overrideHead = ApplyBodyRenderOptions(localClientNum, cent, false);
    UpdateLaserSight(localClientNum, cgameGlob, cent, obj);
    const uint32_t renderFlags = (CG_PlayerInfraredRenderFlags(localClientNum, cent, cgci, obj, false, clientNum) |
                                  kPlayerRenderFlags) |
                                 CG_PlayerSonarRenderFlags(localClientNum, cgci, cent, false);
    // A demo camera outside the recorded player's eyes still needs his muzzle where it is.
    if (Demo_IsPlaying() && (Demo_IsThirdPersonCamera() || Demo_IsFreeCamera()) &&
        cent->nextState.number == cgameGlob->nextSnap->ps.clientNum)
        EvaluateOwnFlash(cgameGlob, obj);
    {
        const PixNamedEventScope event("R_AddDObjToScene");
        AddToScene(obj, cent, renderFlags, overrideHead);
    }
    if (!HasFlags(cent, EF_DEAD)) {
        const PixNamedEventScope event("CG_AddPlayerWeapon");
        cg_weapon_placement_t placement{};
        AnglesToQuat(cent->pose.angles, placement.quat);
        Vec3Copy(cent->pose.origin, placement.origin);
        placement.scale = 1.0f;
        CG_AddPlayerWeapon(localClientNum, &placement, nullptr, cent, true);
    }
    CG_UpdateEntityWaterRipples(localClientNum, cent);
}

void CG_Corpse(int localClientNum, centity_t *cent)
{
    // The snapshot pipeline hands only dead players' bodies here; anything else is left alone.
    if (!HasFlags(cent, EF_DEAD) || HasFlags(cent, EF_NODRAW) || (cent->flags & CENT_FLAG_RAGDOLL_SETTLED))
        return;
    const int corpseIndex = CG_GetCorpseIndex(cent->nextState.number);
    if (corpseIndex < 0) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Corpse entity %i is outside the corpse slots\n",
                         cent->nextState.number);
        return;
    }
    // A corpse made from a dying player already carries the flag from CG_ResetCorpseInfo, which
    // ran the creating callback for him. Only a corpse that came in some other way is announced
    // here.
    if (CG_ShouldRunSpawnedCallback(localClientNum, cent)) {
        cent->flags |= CENT_FLAG_SPAWN_NOTIFIED;
        CG_RunClientCallback(localClientNum, CG_SCRIPT_ENTITYSPAWNED, true, cent->nextState.number);
    }
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    clientinfo_t *ci = &cgs->corpseinfo[corpseIndex];
    if (ci->infoValid && bgs == &cgameGlob->bgs)
        RebuildKeepingMarks(localClientNum, cent, ci);
    // Fetched after the rebuild above, which may have replaced the instance.
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    if (ci->infoValid && ci->pXAnimTree && DObjGetTree(obj) == ci->pXAnimTree && bgs == &cgameGlob->bgs)
        BG_PlayerAnimation(localClientNum, &cent->nextState, ci, cent->pose.origin, cent->pose.angles);
    // The highlights follow the player the body was: his client's record keeps their state.
    const int overrideHead = ApplyBodyRenderOptions(localClientNum, cent, true);
    uint32_t renderFlags = kCorpseRenderFlags;
    const int owner = cent->nextState.clientNum;
    if (owner >= 0 && owner < CG_MAX_CLIENTS) {
        cg_client_info_t *cgci = &CG_GetLocalClientGlobals(localClientNum)->clientinfo[owner];
        renderFlags |= CG_PlayerInfraredRenderFlags(localClientNum, cent, cgci, obj, true, owner) |
                       CG_PlayerSonarRenderFlags(localClientNum, cgci, cent, true);
    }
    AddToScene(obj, cent, renderFlags, overrideHead);
}

namespace {

constexpr float kRelinkOrigin = 131072.0f;
// Entity numbers index the table directly, for players from 0 and for corpses up to the last
// corpse slot, so it has to reach past the highest corpse number.
constexpr int kBodies = CG_FIRST_CORPSE_ENTITY + CG_CORPSE_ENTITIES;

// The weapon pieces of each player's and corpse's body, for the weapon render options.
WeaponDobjInfo s_bodyPieces[kBodies];

// The model instance of a player or corpse entity; its ragdolls drive the new instance, and the
// next link takes its new bounds.
DObj *CreatePlayerDObj(const DObjModel *models, int count, XAnimTree_s *tree, int handle, int localClientNum,
                       clientinfo_t *)
{
    DObj *obj = Com_ClientDObjCreate(models, count, tree, handle, localClientNum);
    // A failed creation comes back as null and leaves the entity alone.
    if (obj && handle >= 0 && handle < CG_MAX_SNAPSHOT_ENTITIES) {
        centity_t *cent = CG_GetEntity(localClientNum, handle);
        CG_RebindEntityRagdolls(cent);
        // With the last linked place set this far off, an entity standing still also counts as
        // moved, and its new bounds are not missed.
        Vec3Set(cent->lastLinkedOrigin, kRelinkOrigin, kRelinkOrigin, kRelinkOrigin);
    }
    return obj;
}

void FreePlayerDObj(int handle, int localClientNum)
{
    Com_SafeClientDObjFree(handle, localClientNum);
}

// The body a shared-game client record builds: a player's client slot, a corpse's entity; -1
// for a record of neither.
int BodyOfInfo(const clientinfo_t *ci)
{
    // A record is recognised by where it lies in memory: the address of clientinfo[5] gives 5,
    // that of corpseinfo[2] gives CG_FIRST_CORPSE_ENTITY + 2. Both arrays are those of local
    // client 0.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    if (!cgameGlob || !cgs)
        return -1;
    if (ci >= cgameGlob->bgs.clientinfo && ci < cgameGlob->bgs.clientinfo + BG_MAX_CLIENTS)
        return static_cast<int>(ci - cgameGlob->bgs.clientinfo);
    if (ci >= cgs->corpseinfo && ci < cgs->corpseinfo + CG_MAX_CLIENT_CORPSES)
        return CG_FIRST_CORPSE_ENTITY + static_cast<int>(ci - cgs->corpseinfo);
    return -1;
}

// The models [from, to) of the list are the weapon's pieces in that slot.
void PushWeaponPiece(WeaponDobjInfo *info, int slot, Weapon weapon, int from, int to)
{
    // An empty range, a weapon outside the table or a full list adds nothing, so a slot may have
    // no entry at all.
    if (from >= to || !BG_IsKnownWeapon(weapon) || info->numModelMasks >= WEAPON_DOBJ_MODEL_MASKS)
        return;
    // One bit stands for each model: from 3 to 5 sets bits 3 and 4, a mask of 0x18. Models from
    // index 32 on have no bit.
    uint32_t mask = 0;
    for (int i = from; i < to && i < 32; ++i)
        mask |= 1u << i;
    info->modelMasks[info->numModelMasks++] = {slot, true, BG_GetWeaponDef(weapon), mask};
}

// The held weapon's models start every body's list of weapon pieces.
int AddHeldWeaponPieces(DObjModel *models, int count, clientinfo_t *ci, int flag)
{
    // The list's length before and after the call marks off the models this weapon added.
    const int end = CG_AddWeaponModels(models, count, ci, flag);
    const int body = BodyOfInfo(ci);
    if (body >= 0) {
        // Wipes what the previous build noted. AddStowedWeaponPieces only appends, so within a
        // build it must run after this or its entry would be lost.
        s_bodyPieces[body] = WeaponDobjInfo{};
        PushWeaponPiece(&s_bodyPieces[body], WEAPON_SLOT_HAND, ci->weapon, count, end);
    }
    return end;
}

int AddStowedWeaponPieces(DObjModel *models, int count, const entity_state_t *es, riotshield_model_t *shield,
                          Weapon weapon, int *outIndex)
{
    const int end = BG_AttachWeaponModels(models, count, es, shield, weapon, outIndex);
    // The entity number leads to the same entry BodyOfInfo finds from the record, so held and
    // stowed pieces meet in one list.
    if (es->number >= 0 && es->number < kBodies)
        PushWeaponPiece(&s_bodyPieces[es->number], WEAPON_SLOT_STOWED, weapon, count, end);
    return end;
}

} // namespace

void CG_TrackPlayerMemory()
{
    track_static_alloc(s_bodyPieces, sizeof(s_bodyPieces), "s_bodyPieces", TRACK_MISC);
}

const WeaponDobjInfo *CG_GetBodyWeaponPieces(int entnum)
{
    return entnum >= 0 && entnum < kBodies ? &s_bodyPieces[entnum] : nullptr;
}

uint32_t CG_PackRenderOptions(uint32_t options, uint8_t camo)
{
    // Bits 20 to 26 of the options move down to 13 to 19, and the camouflage takes the lowest 7
    // bits. Options of 0x500000 with camouflage 3 give 5 << 13 = 0xA000, and 0xA003 with the
    // camouflage.
    return (((options >> 20) << 13) & 0xFFFFFu) | (camo & 0x7Fu);
}

void CG_BindPlayerModelHooks(bgs_t *state)
{
    state->registerModel = R_RegisterModel;
    state->createDObj = CreatePlayerDObj;
    // These two hooks wrap the functions that add the weapon models. Binding the inner functions
    // directly would still build the bodies but leave s_bodyPieces empty, and weapon looks would
    // find no models to act on.
    state->addHeldWeaponModel = AddHeldWeaponPieces;
    state->addWeaponModels = AddStowedWeaponPieces;
    state->getDObj = Com_GetClientDObj;
    state->freeDObj = FreePlayerDObj;
    state->weaponChanged = CG_PlayerWeaponChanged;
}

void CG_UpdatePlayerDObj(int localClientNum, centity_t *cent)
{
    if (!(cent->flags & CENT_FLAG_NEXT_VALID))
        return;
    const int clientNum = cent->nextState.clientNum;
    // Only an entity that sits in its client's own slot is a live player; a corpse carries its
    // owner's client number under another entity number and is rebuilt by CG_Corpse.
    if (clientNum != cent->nextState.number || clientNum >= CG_MAX_CLIENTS)
        return;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The shared game's model code runs only inside the client game's frame.
    if (bgs != &cgameGlob->bgs)
        return;
    // What the client game found changed (held weapon hidden or shown) rebuilds the body too:
    // the held weapon hidden by the torso animation or in a wall, the offhand drawn in the hand.
    cg_client_info_t &cgci = cgameGlob->clientinfo[clientNum];
    clientinfo_t &ci = cgameGlob->bgs.clientinfo[clientNum];
    ci.usePartBits = cgci.weaponHiddenByAnim || cgci.weaponHiddenByGeometry;
    ci.secondWeaponShown = cgci.offhandShown != 0;
    // The request is consumed only here, past the exits above, so one made while the body could
    // not be rebuilt is kept until it can.
    if (cgci.newModels) {
        ci.dobjDirty = 1;
        cgci.newModels = 0;
    }
    RebuildKeepingMarks(localClientNum, cent, &ci);
}

namespace {

// A body (re)entering the snapshot starts from the torso node alone: every goal weight cleared,
// then "main" off, "torso" on (which raises "main" again as its parent) and "legs" off, at once.
void ResetBodyAnimation(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent,
                        const clientinfo_t &ci)
{
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    XAnimTree_s *tree = ci.pXAnimTree;
    const anim_data_t *data = cgameGlob->bgs.animData;
    // Goal weights are set through the instance, so it must exist and use this tree. Before the
    // first build there is nothing to reset.
    if (!tree || !obj || DObjGetTree(obj) != tree || !data)
        return;
    const int hookArg = cent->nextState.number;
    XAnimClearTreeGoalWeights(tree, 0, 0.0f, hookArg);
    // The root has to go off before the torso goes on. Done the other way round, it would switch
    // off the parent the torso had just raised.
    XAnimSetGoalWeightFull(obj, data->rootAnimIndex, 0.0f, 0.0f, 1.0f, 0, 0, false, hookArg);
    XAnimSetGoalWeightFull(obj, data->torsoAnimIndex, 1.0f, 0.0f, 1.0f, 0, 0, false, hookArg);
    XAnimSetGoalWeightFull(obj, data->legsAnimIndex, 0.0f, 0.0f, 1.0f, 0, 0, false, hookArg);
}

} // namespace

bool CG_ResetPlayerEntity(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent, bool resetAnimation)
{
    const int clientNum = cent->nextState.clientNum;
    ASSERT(clientNum < CG_MAX_CLIENTS);
    clientinfo_t &ci = cgameGlob->bgs.clientinfo[clientNum];
    // A dead player keeps his animation state, so that the pose he died in is not replaced by a
    // fresh one.
    if (!HasFlags(cent, EF_DEAD) && resetAnimation) {
        ResetBodyAnimation(localClientNum, cgameGlob, cent, ci);
        ci.legs = {};
        // The cleared legs and torso are turned to the player's view at once; left at 0 they would
        // have to swing round from there. ci.playerAngles must therefore be up to date, which
        // CG_ResetPlayerPose sees to before its call.
        ci.legs.yawAngle = ci.playerAngles[1];
        ci.torso = {};
        ci.torso.yawAngle = ci.playerAngles[1];
        ci.torso.pitchAngle = ci.playerAngles[0];
    }
    // Clip state is dropped even when the animation is kept, so a clip drop still pending from
    // before the reset does not go off afterwards.
    ci.clipOnLeftHand = false;
    ci.clipAttached = false;
    ci.clipDropTime = 0;
    const dvar_t *debugPosition = CG_FindDvar("cg_debugposition");
    if (debugPosition && Dvar_GetBool(debugPosition))
        Com_Printf(CON_CHANNEL_PLAYERWEAP, "%i ResetPlayerEntity yaw=%f\n", cent->nextState.number,
                   static_cast<double>(ci.torso.yawAngle));
    return false;
}

void CG_StopPlayerLaser(int localClientNum, centity_t *cent)
{
    if (cent->laserEffect)
        FX_ThroughWithEffectHandle(localClientNum, cent->laserEffect, false);
    // A handle of 0 tells UpdateLaserSight that it may spawn a new beam.
    cent->laserEffect = 0;
}

void CG_PlayerWeaponChanged(int localClientNum, clientinfo_t *ci, Weapon weapon)
{
    if (ci->clientNum < 0 || ci->clientNum >= CG_MAX_CLIENTS)
        return;
    centity_t *cent = CG_GetEntity(localClientNum, ci->clientNum);
    // The beam hangs on a bone of the body with the old weapon. If the new weapon has a sight too,
    // UpdateLaserSight starts a beam on the right bone when the player is next drawn.
    CG_StopPlayerLaser(localClientNum, cent);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    // CG_ApplyPendingModelChanges later turns this flag into a rebuild of the body and lowers it.
    if (def && def->weaponClass == kWeaponClassRocketLauncher && HasFlags2(cent, EF2_CLIP_EMPTY))
        ci->clipAttached = true;
}

void CG_ApplyPendingModelChanges(int localClientNum, int clientNum)
{
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return;
    clientinfo_t &ci = CG_GetLocalClientGlobals(localClientNum)->bgs.clientinfo[clientNum];
    if (!ci.clipOnLeftHand && !ci.clipAttached)
        return;
    // The rebuild is only marked here and happens in the next update of the body. Clearing the
    // drop time along with the flags also calls off a clip drop still waiting.
    ci.dobjDirty = 1;
    ci.clipOnLeftHand = false;
    ci.clipAttached = false;
    ci.clipDropTime = 0;
}

void CG_ResetPlayerPose(int localClientNum, CgameGlobals *cgameGlob, centity_t *cent, bool freeModel)
{
    ClientEntityPosePlayer &player = cent->pose.u.player;
    // Cleared before the client number is checked, so that a pose with a bad number is left
    // without a pointer into some earlier client's record.
    player.control = nullptr;
    std::fill(std::begin(player.bones), std::end(player.bones), static_cast<uint8_t>(254));
    const int clientNum = cent->nextState.clientNum;
    if (clientNum >= CG_MAX_CLIENTS) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Player entity %i has client number %i\n", cent->nextState.number,
                         clientNum);
        return;
    }
    clientinfo_t &ci = cgameGlob->bgs.clientinfo[clientNum];
    ci.lerpMoveDir = static_cast<float>(cent->nextState.lerp.u.player.movementDir);
    ci.lerpLean = cent->nextState.lerp.u.player.leanf;
    // The full angles are saved before the pose loses its pitch and roll. From (20, 90, 5) the
    // record keeps all three for the torso, while the body itself stands upright at (0, 90, 0).
    Vec3Copy(cent->pose.angles, ci.playerAngles);
    cent->pose.angles[0] = 0.0f;
    cent->pose.angles[2] = 0.0f;
    CG_ResetPlayerEntity(localClientNum, cgameGlob, cent, freeModel);
    // With no instance yet the bones stay at 254 and control stays null until CG_Player fills them
    // in.
    if (DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum))
        CG_UpdatePlayerBoneIndices(obj, cent);
}

void CG_ResetCorpseInfo(int localClientNum, centity_t *cent)
{
    const int corpseIndex = CG_GetCorpseIndex(cent->nextState.number);
    const int clientNum = cent->nextState.clientNum;
    if (corpseIndex < 0 || clientNum >= CG_MAX_CLIENTS) {
        Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "Corpse entity %i of client %i is outside the corpse slots\n",
                         cent->nextState.number, clientNum);
        return;
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    clientinfo_t &corpse = CG_GetLocalClientStatics(localClientNum)->corpseinfo[corpseIndex];
    const clientinfo_t &player = cgameGlob->bgs.clientinfo[clientNum];
    // Each corpse slot owns its animation tree. Copying a whole record over it would replace that
    // pointer with the player's, and both bodies would then move on one tree, so it is put back
    // after each copy.
    XAnimTree_s *tree = corpse.pXAnimTree;
    const bool creating = (cent->nextState.lerp.eFlags & EF_CORPSE_CREATING) != 0;
    if (creating) {
        cent->flags |= CENT_FLAG_SPAWN_NOTIFIED;
        // The client scripts hear of the body the player leaves: (local client, player) on the corpse.
        if (Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT)) {
            // Arguments go on last first, so the local client, added on the next line, is the
            // script's first parameter. The 2 in the call must match their number.
            Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, clientNum, 0, localClientNum);
            Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
            CG_RunClientCallbackWithArgs(localClientNum, CG_SCRIPT_CREATING_CORPSE, cent->nextState.number, 2);
        }
        corpse = player;
        corpse.pXAnimTree = tree;
        // The animation state is copied between the trees, so the corpse starts in the pose the
        // player had at that moment.
        if (tree && player.pXAnimTree)
            XAnimCloneAnimTree(player.pXAnimTree, tree);
    } else if (!corpse.model[0] || corpse.clientNum != clientNum) {
        // The slot is empty or still holds another client's body, and the moment of death was not
        // seen, so the player's record as it is now stands in. His attached models are left off,
        // and no animation state is copied.
        corpse = player;
        corpse.pXAnimTree = tree;
        for (char *name : corpse.attachModelNames)
            name[0] = 0;
    }
    // Marked for every corpse that gets this far, including one whose record was already right,
    // because the entity's model may have to be built anew.
    corpse.dobjDirty = 1;
}

void CG_GetPlayerSnapshotVelocity(float out[3], int localClientNum, const centity_t *cent)
{
    // Cleared first, so that each early exit below hands back a standstill.
    Vec3Clear(out);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob->snap || !cgameGlob->nextSnap)
        return;
    const int snapTime = cgameGlob->snap->serverTime;
    const int nextTime = cgameGlob->nextSnap->serverTime;
    // Two snapshots of the same time would divide by zero below.
    if (snapTime == nextTime)
        return;
    vec3_t from, to;
    BG_EvaluateTrajectoryFast(&cent->prevState.pos, snapTime, from);
    BG_EvaluateTrajectoryFast(&cent->nextState.lerp.pos, nextTime, to);
    // Turns units per snapshot gap into units per second: 10 units in 50 ms are scaled by 20 to
    // 200.
    const float scale = 1000.0f / static_cast<float>(nextTime - snapTime);
    for (int i = 0; i < 3; ++i)
        out[i] = (to[i] - from[i]) * scale;
    const float length = Vec3Length(out);
    // A broken position in either snapshot would otherwise pass into the physics through
    // CG_DropPlayerClip.
    if (!std::isfinite(length)) {
        Vec3Clear(out);
        return;
    }
    const dvar_t *speedDvar = CG_FindDvar("g_speed");
    if (!speedDvar)
        return;
    const float speed = static_cast<float>(Dvar_GetInt(speedDvar));
    // A jump in position, as after a teleport, looks like a huge speed and is cut to g_speed with
    // its direction kept: at a limit of 200 a length of 800 is scaled by 0.25. A negative limit
    // acts as 0.
    if (length > speed && length > 0.0f)
        Vec3Scale(out, std::max(speed, 0.0f) / length, out);
}

void CG_DropPlayerClip(DObj *obj, clientinfo_t *ci, int localClientNum, centity_t *cent, Weapon weapon)
{
    // A time of 0 means that no drop is waiting.
    if (!ci->clipDropTime)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // A drop marked at 5000 is given up from 5100 on. Until then the failed checks below leave the
    // time in place, so the next frame tries again.
    if (cgameGlob->time - kClipDropWindowMs >= ci->clipDropTime) {
        ci->clipDropTime = 0;
        return;
    }
    XModel *clip = BG_IsKnownWeapon(weapon) ? BG_GetClipModel(weapon) : nullptr;
    if (!clip)
        return;
    vec3_t axis[3], origin;
    const unsigned int tag = SL_FindString("tag_clip");
    if (!tag || !CG_DObjGetWorldTagMatrix(&cent->pose, obj, tag, axis, origin))
        return;
    // The axes must be of unit length to make a valid rotation; a bone scaled up or shrunk away by
    // the animation drops no clip.
    if (std::fabs(Vec3LengthSq(axis[0]) - 1.0f) > 0.001f)
        return;
    float quat[4];
    AxisToQuat(axis, quat);
    if (std::isnan(quat[0]) || std::isnan(quat[1]) || std::isnan(quat[2]) || std::isnan(quat[3]))
        return;
    vec3_t velocity, launch;
    CG_GetPlayerSnapshotVelocity(velocity, localClientNum, cent);
    // The clip gets a fiftieth of the player's speed and a push of one unit against the bone's
    // third axis: at (100, 0, 0) with the bone upright the launch is (2, 0, -1).
    for (int i = 0; i < 3; ++i)
        launch[i] = velocity[i] * 0.02f - axis[2][i];
    // Static, so the preset handed on below still exists after this function returns. The next
    // clip without a preset of its own overwrites it.
    static PhysPreset s_clipPreset;
    PhysPreset *preset = nullptr;
    if (!clip->physPreset && obj->numModels > 0 && obj->models[0]) {
        const XModel *root = obj->models[0];
        vec3_t size;
        for (int i = 0; i < 3; ++i)
            size[i] = root->maxs[i] - root->mins[i];
        const Material *material = clip->numsurfs && clip->surfMaterials ? clip->surfMaterials[0] : nullptr;
        // The surface type is the 6-bit field from bit 20 of the material's flags, so flags of
        // 0x500000 give 5. A clip without a material falls back to the fixed type.
        const int surfaceType = material ? static_cast<int>((material->info.surfaceFlags >> 20) & 0x3F) : kClipSurfaceType;
        s_clipPreset = PhysPreset{};
        Phys_PresetFillDefaults(&s_clipPreset, size, surfaceType);
        preset = &s_clipPreset;
    }
    vec3_t hit;
    Vec3Copy(origin, hit);
    hit[2] -= 70.0f;
    DynEntCl_Create(clip, quat, origin, hit, launch, 0, preset);
    // Cleared once the clip is created, so that one reload drops a single clip although the window
    // spans several frames.
    ci->clipDropTime = 0;
}
