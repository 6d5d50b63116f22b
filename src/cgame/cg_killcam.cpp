#include "cgame/cg_killcam.h"

#include <cmath>
#include <cstdio>

#include "bgame/bg_animscript.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_fx_frame.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_players.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_smoke_restart.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cscr_mp_clientfields.h"
#include "bgame/bg_shellshock.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo_reel.h"
#include "qcommon/com_dobj.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xanim.h"

namespace {

constexpr int kWeapAnimKillCam = 88;
constexpr float kDefaultAimHeight = 50.0f;
constexpr int kWeaponClassRocketLauncher = 6;
constexpr int kWeaponTypeGrenade = 1;
constexpr int kWeaponTypeProjectile = 2;
constexpr int kImpactTypeBlade = 15;
constexpr int kGuidedBallistic = 4;
constexpr int kGuidedDrone = 7;
constexpr int kInventoryOffhand = 1;
constexpr int kTurretKillCam = 0x80;
constexpr int kTurretNotKillCam = 0x20 | 0x08;
constexpr int kTurretMicrowave = 0x80;
constexpr int kLerpTraceMask = 0x811;
constexpr int kClipMask = 0x280b001;
constexpr int kClipFreeMask = 0x2818011;
constexpr int kArtilleryMask = 0x11;
constexpr int kDebugLineMsec = 3000;
const vec3_t kBoxMins = {-4.0f, -4.0f, -4.0f};
const vec3_t kBoxMaxs = {4.0f, 4.0f, 4.0f};
const vec3_t kZero = {0.0f, 0.0f, 0.0f};

CgameGlobals *Globals(int localClientNum)
{
    return CG_GetRunningLocalClientGlobals(localClientNum);
}

// An entity of the snapshots; 1023 names none.
bool ValidEntityNum(int entityNum)
{
    return entityNum >= 0 && entityNum < ENTITYNUM_NONE;
}

bool NextValid(const centity_t *cent)
{
    return (cent->flags & CENT_FLAG_NEXT_VALID) != 0;
}

// A pose the cameras can use: the snapshots' positions and angles are the server's.
bool FinitePose(const centity_t *cent)
{
    return Vec3IsFinite(cent->pose.origin) && Vec3IsFinite(cent->pose.angles);
}

// A field of view the view can take: a stored one above the dvars' range is held to 160, and
// one that is not a positive number leaves the view's own.
float SafeFov(float fov)
{
    if (!(fov > 0.0f))
        return -1.0f;
    return fov > 160.0f ? 160.0f : fov;
}

// The followed entity while it is in the next snapshot; null otherwise.
centity_t *FollowedEntity(int localClientNum, const CgameGlobals *cgameGlob)
{
    const int num = cgameGlob->killCamFollowedEntityNum;
    if (!ValidEntityNum(num))
        return nullptr;
    centity_t *cent = CG_GetEntity(localClientNum, num);
    return NextValid(cent) && FinitePose(cent) ? cent : nullptr;
}

void AssertKillCamRuns(int localClientNum, const CgameGlobals *cgameGlob)
{
    ASSERT_MSG((CG_KillCamRuns(localClientNum)), "(cgameGlob->inKillCam || Demo_IsCreatingHighlightReelKillcam())");
    ASSERT_MSG((cgameGlob->killCamEntityType != KC_NO_ENTITY), "(cgameGlob->killCamEntityType != KC_NO_ENTITY)");
}

void RunKillCamCallback(int localClientNum, const CgameGlobals *cgameGlob, cgScriptCallback_t callback)
{
    const char *handle = cg_scriptHandles.callbacks[callback];
    if (!handle || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, cgameGlob->time);
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 2));
}

void RestartWorldPieces(int localClientNum)
{
    CG_RestartSmokeGrenades(localClientNum);
    // The destructibles' pieces as they stood at the snapshot time.
    CG_ApplyDestructibleHistory(localClientNum);
    CG_RefreshImpactMarks(localClientNum);
}

void StartKillCam(int localClientNum, CgameGlobals *cgameGlob)
{
    snapshot_t *next = cgameGlob->nextSnap;
    cgameGlob->inKillCam = 1;
    next->ps.weapAnimLeft = kWeapAnimKillCam;
    cgameGlob->killCamLerpEndTime = 0;
    cgameGlob->killCamEntityType = KC_NO_ENTITY;
    cgameGlob->killCamGoneEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamLastEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamHeliZDist = 0.0f;
    cgameGlob->killCamHeliDist = 0.0f;
    cgameGlob->killCamHeliZTargetOffset = 0.0f;
    Vec3Clear(cgameGlob->killCamEntityOrigin);
    Vec3Clear(cgameGlob->killCamEntityAngles);
    Vec3Clear(cgameGlob->killCamTargetOrigin);
    cgameGlob->killCamPrevBombOriginValid = 0;
    cgameGlob->killCamStoppedTime = 0;
    cgameGlob->killCamStoppedDecelTime = 0.0f;
    Vec3Clear(cgameGlob->killCamStoppedOrigin);
    Vec3Clear(cgameGlob->killCamStoppedVel);
    cgameGlob->killCamStarted = 1;
    cgameGlob->killCamStartTime = next->ps.weaponIdleTime;
    CG_ClearOffhandSelection(localClientNum);
    RestartWorldPieces(localClientNum);
    RunKillCamCallback(localClientNum, cgameGlob, CG_SCRIPT_KILLCAM_BEGIN);
}

// The entity types whose client fields the level registers.
bool HasClientFields(int eType)
{
    switch (eType) {
    case ET_PLAYER:
    case ET_MISSILE:
    case ET_SCRIPTMOVER:
    case ET_TURRET:
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
    case ET_ZBARRIER:
        return true;
    default:
        return false;
    }
}

// The entity's client fields are announced again as on a reset, so the scripts redo what the
// replay changed.
void ReannounceClientFields(int localClientNum, const centity_t *cent)
{
    if (!bgs || !bgs->clientFields.finalized || !HasClientFields(cent->nextState.eType))
        return;
    const int set = CScr_GetFieldSetForEntityType(cent->nextState.eType);
    if (set < 0)
        return;
    // A full queue would drop the client game: what is queued is handled first.
    if (bgs->clientFields.queueCount + bgs->clientFields.sets[set].fieldCount > CLIENT_FIELD_QUEUE_SIZE)
        BG_ProcessClientFieldCallbacks(localClientNum);
    BG_CompareClientFields(set, localClientNum, cent->nextState.number, &cent->prevState, &cent->nextState.lerp,
                           true, false);
}

// A player corpse whose legs play a one-off animation shows its last pose at once.
void FinishCorpseLegs(const CgameStatic *cgs, const centity_t *cent)
{
    const int index = CG_GetCorpseIndex(cent->nextState.number);
    if (!cgs || index < 0 || cent->nextState.eType != ET_PLAYER_CORPSE)
        return;
    const clientinfo_t &ci = cgs->corpseinfo[index];
    XAnimTree_s *tree = ci.pXAnimTree;
    const int legs = ci.legs.animationNumber & ~ANIM_TOGGLEBIT;
    if (!ci.infoValid || !tree || legs <= 0)
        return;
    const XAnim_s *anims = XAnimGetAnims(tree);
    const unsigned int anim = static_cast<unsigned int>(legs);
    if (!anims || anim >= XAnimGetAnimTreeSize(anims) || !XAnimHasTime(anims, anim) ||
        XAnimIsLooped(anims, anim) || XAnimGetNumChildren(anims, anim) != 0)
        return;
    XAnimSetTime(tree, anim, 1.0f, 0);
}

void EndKillCam(int localClientNum, CgameGlobals *cgameGlob)
{
    cgameGlob->inKillCam = 0;
    RestartWorldPieces(localClientNum);
    const snapshot_t *next = cgameGlob->nextSnap;
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    for (int i = 0; i < next->numEntities; ++i) {
        const int number = next->entities[i].number;
        if (!ValidEntityNum(number))
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        CG_ResetEntity(localClientNum, cent, true, true);
        CG_UpdateClientFlags(cent, cent->prevState.eFlags2, true);
        ReannounceClientFields(localClientNum, cent);
        FinishCorpseLegs(cgs, cent);
        CG_ReposeActorCorpse(localClientNum, cent);
    }
    if (bgs && bgs->clientFields.queueCount > 0)
        BG_ProcessClientFieldCallbacks(localClientNum);
    RunKillCamCallback(localClientNum, cgameGlob, CG_SCRIPT_KILLCAM_END);
}

// The kind of a followed missile and how it rests; false when it is not followed.
bool ClassifyMissile(CgameGlobals *cgameGlob, const centity_t *cent)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(cent->nextState.weapon);
    if (!def)
        return false;
    int kind = KC_EXPLOSIVE;
    if (def->weaponClass == kWeaponClassRocketLauncher)
        kind = def->guidedMissileType == kGuidedDrone ? KC_GUIDED_ROCKET : KC_ROCKET;
    else if (def->weaponType == kWeaponTypeProjectile || def->impactType == kImpactTypeBlade)
        kind = KC_PROJECTILE;
    if (def->guidedMissileType == kGuidedBallistic && def->inventoryType != kInventoryOffhand)
        kind = KC_ARTILLERY;
    cgameGlob->killCamEntityType = kind;
    int rest = KC_ENT_MOVING;
    if (cent->nextState.groundEntityNum != ENTITYNUM_NONE) {
        rest = KC_ENT_ON_ENTITY;
        if (def->stickiness == 1 || def->stickiness == 2)
            rest = KC_ENT_STUCK_WALL;
        else if (def->stickiness == 3 || def->stickiness == 4)
            rest = KC_ENT_STUCK_GROUND;
    }
    cgameGlob->killCamEntityRestState = rest;
    return true;
}

bool LinkedToPlayer(int localClientNum, const centity_t *cent)
{
    if (!cent->linkInfo || !ValidEntityNum(cent->linkInfo->linkEnt))
        return false;
    const centity_t *parent = CG_GetEntity(localClientNum, cent->linkInfo->linkEnt);
    return parent->pose.eType == ET_PLAYER || parent->pose.eType == ET_PLAYER_CORPSE;
}

int RefuseEntity(CgameGlobals *cgameGlob)
{
    cgameGlob->killCamLastEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamGoneEntityNum = ENTITYNUM_NONE;
    cgameGlob->killCamEntityType = KC_NO_ENTITY;
    return ENTITYNUM_NONE;
}

void CopyHeliOffsets(CgameGlobals *cgameGlob, const centity_t *cent)
{
    const VehicleDef *def = BG_GetVehicleDef(CG_GetVehicleDefIndex(cent));
    cgameGlob->killCamHeliZDist = def ? def->killcamZDist : 0.0f;
    cgameGlob->killCamHeliDist = def ? def->killcamDist : 0.0f;
    cgameGlob->killCamHeliZTargetOffset = def ? def->killcamZTargetOffset : 0.0f;
}

// The end of a trace from start to end.
void TraceEnd(const vec3_t start, const vec3_t end, float fraction, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + (end[i] - start[i]) * fraction;
}

void LeftAndUp(const vec3_t forward, vec3_t left, vec3_t up)
{
    left[0] = -forward[1];
    left[1] = forward[0];
    left[2] = 0.0f;
    if (left[0] == 0.0f && left[1] == 0.0f)
        left[0] = 1.0f;
    Vec3Normalize(left);
    Vec3Cross(forward, left, up);
}

// The view axis looking along a direction, and the angles from it.
void SetViewAlong(CgameGlobals *cgameGlob, const vec3_t direction)
{
    vec3_t *axis = cgameGlob->refdef.viewaxis;
    Vec3NormalizeTo(direction, axis[0]);
    LeftAndUp(axis[0], axis[1], axis[2]);
    AxisToAngles(axis, cgameGlob->refdefViewAngles);
}

void DebugLine(bool debug, const vec3_t from, const vec3_t to, float r, float g, float b)
{
    if (!debug)
        return;
    const float color[4] = {r, g, b, 1.0f};
    CG_DebugLine(from, to, color, 0, kDebugLineMsec);
}

void HelicopterCamera(int localClientNum, CgameGlobals *cgameGlob, const vec3_t target, const vec3_t origin)
{
    vec3_t pivot, aim, forward, right, up;
    Vec3Copy(origin, pivot);
    pivot[2] += cgameGlob->killCamHeliZDist;
    Vec3Copy(target, aim);
    aim[2] -= 100.0f;
    Vec3Sub(aim, pivot, forward);
    Vec3Normalize(forward);
    const vec3_t z = {0.0f, 0.0f, 1.0f};
    Vec3Cross(z, forward, right);
    Vec3Normalize(right);
    Vec3Cross(forward, right, up);
    cg_refdef_t &refdef = cgameGlob->refdef;
    for (int i = 0; i < 3; ++i)
        refdef.vieworg[i] = pivot[i] - forward[i] * cgameGlob->killCamHeliDist + up[i] * cgameGlob->killCamHeliZTargetOffset;
    const float d = CG_KillCamLookAtAxis(aim, refdef.vieworg, refdef.viewaxis);
    CG_SetHeliKillCamDof(&refdef.dof, d);
    AxisToAngles(refdef.viewaxis, cgameGlob->refdefViewAngles);
    CG_UpdateViewFov(localClientNum, CG_DvarFloat("cg_heliKillCamFov", 15.0f));
}

void ScriptedCamera(int localClientNum, CgameGlobals *cgameGlob, const vec3_t target, const vec3_t origin,
                    const vec3_t angles)
{
    cg_refdef_t &refdef = cgameGlob->refdef;
    float d;
    if (angles[0] == 0.0f && angles[1] == 0.0f && angles[2] == 0.0f) {
        d = CG_KillCamLookAtAxis(target, origin, refdef.viewaxis);
        AxisToAngles(refdef.viewaxis, cgameGlob->refdefViewAngles);
    } else {
        // A small tremor on the entity's own angles.
        const float s = static_cast<float>(cgameGlob->time) / 600.0f;
        const float phase = static_cast<float>(M_PI) * RandomFloatSigned();
        const float pi = static_cast<float>(M_PI);
        Vec3Copy(angles, cgameGlob->refdefViewAngles);
        cgameGlob->refdefViewAngles[0] += std::sin(8.0f * pi * s + phase) * 1.8f * 0.002f;
        cgameGlob->refdefViewAngles[1] += std::sin(15.0f * pi * s + phase) * 1.6f * 0.002f;
        cgameGlob->refdefViewAngles[2] += std::sin(12.0f * pi * s + phase) * 0.002f;
        AnglesToAxis(cgameGlob->refdefViewAngles, refdef.viewaxis);
        d = Vec3Distance(target, origin);
    }
    const centity_t *cent = FollowedEntity(localClientNum, cgameGlob);
    const int fov = cent ? cent->nextState.un2.moverState.fov : 0;
    CG_UpdateViewFov(localClientNum, SafeFov(fov ? static_cast<float>(fov) : CG_DvarFloat("cg_scriptedKillCamFov", 50.0f)));
    CG_SetScriptedKillCamDof(&refdef.dof, d);
    CG_ApplyViewTilt(cgameGlob);
    Vec3Copy(origin, refdef.vieworg);
}

void DestructibleCamera(int localClientNum, CgameGlobals *cgameGlob, const vec3_t target, const vec3_t origin)
{
    const centity_t *cent = FollowedEntity(localClientNum, cgameGlob);
    vec3_t camera;
    Vec3Copy(origin, camera);
    camera[2] += CG_DvarFloat("cg_destructibleKillCamZIncrease", 15.0f);
    const float height = cent ? cent->pose.absMax[2] - cent->pose.absMin[2] : 0.0f;
    if (std::isfinite(height))
        camera[2] += height;
    vec3_t forward;
    Vec3Sub(target, camera, forward);
    SetViewAlong(cgameGlob, forward);
    CG_UpdateViewFov(localClientNum, CG_DvarFloat("cg_destructibleKillCamFov", 50.0f));
    CG_SetDestructibleKillCamDof(&cgameGlob->refdef.dof, Vec3Distance(target, camera));
    Vec3Copy(camera, cgameGlob->refdef.vieworg);
}

// The explosive's reference point: its origin, or after a stop the point gliding to rest.
void ExplosiveReference(const CgameGlobals *cgameGlob, const vec3_t origin, vec3_t out)
{
    const int stopped = cgameGlob->killCamStoppedTime;
    if (!stopped || stopped >= cgameGlob->time) {
        Vec3Copy(origin, out);
        return;
    }
    const float g = static_cast<float>(cgameGlob->time - stopped);
    const float decel = cgameGlob->killCamStoppedDecelTime;
    const float *vel = cgameGlob->killCamStoppedVel;
    if (g >= decel) {
        Vec3Mad(cgameGlob->killCamStoppedOrigin, decel * 0.5f, vel, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = cgameGlob->killCamStoppedOrigin[i] + vel[i] * g - vel[i] * g * g / (2.0f * decel);
}

// Fast explosives stop their camera short of the target once per kill camera.
void MaybeStopExplosive(CgameGlobals *cgameGlob, const vec3_t origin, const vec3_t target)
{
    if (Vec3Distance(origin, target) >= CG_DvarFloat("cg_explosiveKillCamStopDist", 200.0f) ||
        cgameGlob->killCamStoppedTime || !cgameGlob->killCamPrevBombOriginValid)
        return;
    cgameGlob->killCamStoppedTime = cgameGlob->time;
    Vec3Copy(origin, cgameGlob->killCamStoppedOrigin);
    vec3_t &vel = cgameGlob->killCamStoppedVel;
    if (cgameGlob->frametime > 0) {
        Vec3Sub(origin, cgameGlob->killCamPrevBombOrigin, vel);
        Vec3Scale(vel, 1.0f / static_cast<float>(cgameGlob->frametime), vel);
    } else {
        Vec3Clear(vel);
    }
    vec3_t dir;
    const float speed = Vec3NormalizeTo(vel, dir);
    cgameGlob->killCamStoppedDecelTime = 0.0f;
    if (!(speed > 0.0f) || !std::isfinite(speed))
        return;
    const float decelDist = CG_DvarFloat("cg_explosiveKillCamStopDecelDist", 100.0f);
    vec3_t end;
    Vec3Mad(origin, decelDist, dir, end);
    TraceResults trace;
    CG_TraceCapsule(&trace, origin, kZero, kZero, end, cgameGlob->predictedPlayerState.clientNum, kLerpTraceMask);
    cgameGlob->killCamStoppedDecelTime = trace.fraction * decelDist * 2.0f / speed;
}

void ExplosiveCamera(int localClientNum, CgameGlobals *cgameGlob, int kind, const vec3_t target, const vec3_t origin,
                     float upDist, float backDist)
{
    cg_refdef_t &refdef = cgameGlob->refdef;
    vec3_t ref, delta, left, up, wanted;
    ExplosiveReference(cgameGlob, origin, ref);
    Vec3Sub(target, ref, delta);
    if (delta[2] > -1.0f)
        delta[2] = -1.0f;
    Vec3Normalize(delta);
    LeftAndUp(delta, left, up);
    const int rest = cgameGlob->killCamEntityRestState;
    if (rest == KC_ENT_STUCK_GROUND) {
        upDist = CG_DvarFloat("cg_explosiveKillCamGroundUpDist", 25.0f);
        backDist = CG_DvarFloat("cg_explosiveKillCamGroundBackDist", 50.0f);
    }
    for (int i = 0; i < 3; ++i)
        wanted[i] = ref[i] + up[i] * upDist - delta[i] * backDist;
    if (!CG_KillCamClipCameraPosition(wanted, refdef.vieworg, ref, cgameGlob->killCamFollowedEntityNum) &&
        (rest == KC_ENT_STUCK_GROUND || rest == KC_ENT_STUCK_WALL))
        Vec3Mad(ref, 5.0f, up, refdef.vieworg);
    const float d = CG_KillCamBlendLookAxis(target, origin, refdef.vieworg, refdef.viewaxis);
    if (kind != KC_EXPLOSIVE)
        MaybeStopExplosive(cgameGlob, origin, target);
    CG_SetScriptedKillCamDof(&refdef.dof, d);
    AxisToAngles(refdef.viewaxis, cgameGlob->refdefViewAngles);
    CG_ApplyCameraShake(localClientNum);
    CG_ApplyViewTilt(cgameGlob);
    CG_UpdateViewFov(localClientNum, CG_DvarFloat("cg_scriptedKillCamFov", 50.0f));
}

void DogCamera(int localClientNum, CgameGlobals *cgameGlob, const vec3_t target, const vec3_t origin,
               const vec3_t angles)
{
    vec3_t axis[3], pivot, forward, camera;
    AnglesToAxis(angles, axis);
    const float fwd = CG_DvarFloat("cg_dogKillCamForwardDist", -40.0f);
    const float side = CG_DvarFloat("cg_dogKillCamSideDist", 0.0f);
    const float upDist = CG_DvarFloat("cg_dogKillCamUpDist", 30.0f);
    for (int i = 0; i < 3; ++i)
        pivot[i] = origin[i] + axis[0][i] * fwd + axis[1][i] * side + axis[2][i] * upDist;
    Vec3Sub(target, pivot, forward);
    const float r = Vec3Normalize(forward);
    const float fromTarget = CG_DvarFloat("cg_dogKillCamDistFromEyes", 20.0f) + r;
    Vec3Mad(target, -fromTarget, forward, camera);
    const float minDist = CG_DvarFloat("cg_dogKillMinDistFromTarget", 100.0f);
    if (minDist > fromTarget) {
        Vec3Sub(target, cgameGlob->killCamPrevViewOrigin, forward);
        Vec3Normalize(forward);
        Vec3Mad(target, -minDist, forward, camera);
    }
    SetViewAlong(cgameGlob, forward);
    Vec3Copy(camera, cgameGlob->refdef.vieworg);
    CG_SetScriptedKillCamDof(&cgameGlob->refdef.dof, Vec3Distance(target, camera));
    CG_UpdateViewFov(localClientNum, CG_DvarFloat("cg_dogKillCamFov", 90.0f));
}

void ArtilleryWanted(const CgameGlobals *cgameGlob, const vec3_t origin, const vec3_t forward, const vec3_t up,
                     const vec3_t normal, vec3_t wanted)
{
    switch (cgameGlob->killCamEntityRestState) {
    case KC_ENT_STUCK_WALL: {
        vec3_t along;
        Vec3Mad(forward, -Vec3Dot(forward, normal), normal, along);
        Vec3Normalize(along);
        const float sideDist = CG_DvarFloat("cg_artilleryKillCamWallSideDist", 30.0f);
        const float outDist = CG_DvarFloat("cg_artilleryKillCamWallOutDist", 10.0f);
        for (int i = 0; i < 3; ++i)
            wanted[i] = origin[i] - along[i] * sideDist + normal[i] * outDist;
        return;
    }
    case KC_ENT_STUCK_GROUND:
        for (int i = 0; i < 3; ++i)
            wanted[i] = origin[i] + up[i] * CG_DvarFloat("cg_artilleryKillCamGroundUpDist", 15.0f) -
                        forward[i] * CG_DvarFloat("cg_artilleryKillCamGroundBackDist", 30.0f);
        return;
    default:
        for (int i = 0; i < 3; ++i)
            wanted[i] = origin[i] + up[i] * CG_DvarFloat("cg_artilleryKillCamUpDist", 3.0f) -
                        forward[i] * CG_DvarFloat("cg_artilleryKillCamBackDist", 30.0f);
        return;
    }
}

// Where the artillery camera stands: the wanted point, or as far along it as the box goes.
void ArtilleryPosition(CgameGlobals *cgameGlob, const vec3_t target, const vec3_t origin, const vec3_t normal,
                       const vec3_t wanted, vec3_t out)
{
    const int pass = cgameGlob->predictedPlayerState.clientNum;
    vec3_t start;
    Vec3Copy(origin, start);
    TraceResults trace;
    CG_TraceCapsule(&trace, start, kBoxMins, kBoxMaxs, wanted, pass, kArtilleryMask);
    if (trace.startsolid) {
        switch (cgameGlob->killCamEntityRestState) {
        case KC_ENT_ON_ENTITY:
        case KC_ENT_STUCK_GROUND:
            start[2] += 4.1f;
            break;
        case KC_ENT_STUCK_WALL:
            Vec3Mad(start, 4.1f, normal, start);
            break;
        default: {
            TraceResults back;
            CG_TraceCapsule(&back, target, kBoxMins, kBoxMaxs, start, pass, kArtilleryMask);
            vec3_t end;
            TraceEnd(target, start, back.fraction, end);
            Vec3Copy(end, start);
            break;
        }
        }
        CG_TraceCapsule(&trace, start, kBoxMins, kBoxMaxs, wanted, pass, kArtilleryMask);
        if (trace.startsolid) {
            Vec3Copy(origin, start);
            CG_TraceCapsule(&trace, start, kZero, kZero, wanted, pass, kArtilleryMask);
            if (trace.startsolid) {
                Vec3Copy(origin, out);
                return;
            }
        }
    }
    if (trace.fraction >= 1.0f) {
        Vec3Copy(wanted, out);
        return;
    }
    vec3_t hit, slid, rest;
    TraceEnd(start, wanted, trace.fraction, hit);
    Vec3Sub(wanted, hit, rest);
    Vec3Mad(wanted, -Vec3Dot(rest, trace.normal), trace.normal, slid);
    TraceResults slide;
    CG_TraceCapsule(&slide, hit, kBoxMins, kBoxMaxs, slid, pass, kArtilleryMask);
    TraceEnd(hit, slid, slide.fraction, out);
}

void ArtilleryCamera(int localClientNum, CgameGlobals *cgameGlob, const vec3_t target, const vec3_t origin,
                     const vec3_t angles)
{
    vec3_t forward, left, up, axis[3], wanted;
    Vec3Sub(target, origin, forward);
    Vec3Normalize(forward);
    LeftAndUp(forward, left, up);
    AnglesToAxis(angles, axis);
    ArtilleryWanted(cgameGlob, origin, forward, up, axis[2], wanted);
    cg_refdef_t &refdef = cgameGlob->refdef;
    ArtilleryPosition(cgameGlob, target, origin, axis[2], wanted, refdef.vieworg);
    vec3_t look;
    Vec3Sub(target, refdef.vieworg, look);
    const float d = Vec3Length(look);
    SetViewAlong(cgameGlob, look);
    CG_SetScriptedKillCamDof(&refdef.dof, d);
    CG_ApplyCameraShake(localClientNum);
    CG_ApplyViewTilt(cgameGlob);
    cgameGlob->shellshock.parms = BG_GetShellshockParms(0);
    cgameGlob->shellshock.startTime = 0;
    cgameGlob->shellshock.duration = 0;
    CG_UpdateViewFov(localClientNum, CG_DvarFloat("cg_artilleryKillCamFov", 30.0f));
}

void VehicleCamera(int localClientNum, CgameGlobals *cgameGlob, const vec3_t target, const vec3_t origin)
{
    // A definition index that names none leaves the view as it is.
    const VehicleDef *def = CG_GetKillCamVehicleDef(localClientNum);
    if (!def)
        return;
    vec3_t pivot, aim, forward;
    Vec3Copy(origin, pivot);
    pivot[2] += def->killcamZDist;
    Vec3Copy(target, aim);
    aim[2] += def->killcamZTargetOffset;
    Vec3Sub(aim, pivot, forward);
    float r = Vec3Normalize(forward);
    if (r < def->killcamMinDist) {
        vec3_t prevForward;
        AnglesToVectors(cgameGlob->killCamPrevViewAngles, prevForward, nullptr, nullptr);
        Vec3Mad(cgameGlob->killCamPrevViewOrigin, def->killcamDist, prevForward, pivot);
        Vec3Sub(aim, pivot, forward);
        r = Vec3Normalize(forward);
    }
    if (!(r > 0.0f))
        return;
    cg_refdef_t &refdef = cgameGlob->refdef;
    const vec3_t z = {0.0f, 0.0f, 1.0f};
    Vec3Copy(forward, refdef.viewaxis[0]);
    Vec3Cross(z, forward, refdef.viewaxis[1]);
    Vec3Normalize(refdef.viewaxis[1]);
    Vec3Cross(forward, refdef.viewaxis[1], refdef.viewaxis[2]);
    Vec3Normalize(refdef.viewaxis[2]);
    Vec3Mad(pivot, -def->killcamDist, forward, refdef.vieworg);
    CG_SetVehicleKillCamDof(def, &refdef.dof, r);
    AxisToAngles(refdef.viewaxis, cgameGlob->refdefViewAngles);
    CG_UpdateViewFov(localClientNum, SafeFov(def->killcamFOV));
}

bool MicrowaveTurret(int localClientNum, const CgameGlobals *cgameGlob)
{
    const centity_t *cent = FollowedEntity(localClientNum, cgameGlob);
    return cent && (cent->nextState.lerp.u.turret.flags & kTurretMicrowave);
}

void TurretCamera(int localClientNum, CgameGlobals *cgameGlob, const vec3_t target)
{
    vec3_t origin, angles, wanted, start;
    CG_GetTurretKillCamOriginAndAngles(angles, localClientNum, origin);
    const float back = CG_GetTurretKillCamBackOffset(localClientNum);
    const float height = CG_GetTurretKillCamHeightIncrease(localClientNum);
    const float side = CG_DvarFloat("cg_turretKillCamSideOffset", 0.0f);
    const float yaw = DegToRad(angles[1]);
    const float yawSide = yaw + static_cast<float>(M_PI) * 0.5f;
    wanted[0] = origin[0] + std::cos(yaw) * back + std::cos(yawSide) * side;
    wanted[1] = origin[1] + std::sin(yaw) * back + std::sin(yawSide) * side;
    wanted[2] = origin[2] + height;
    Vec3Copy(origin, start);
    start[2] += height;
    cg_refdef_t &refdef = cgameGlob->refdef;
    CG_KillCamClipCameraPosition(wanted, refdef.vieworg, start, cgameGlob->killCamFollowedEntityNum);
    CG_SetTurretKillCamDof(&refdef.dof, Vec3Distance(target, refdef.vieworg));
    // The camera looks along the barrel, wherever the target is.
    AnglesToAxis(angles, refdef.viewaxis);
    Vec3Copy(angles, cgameGlob->refdefViewAngles);
    CG_UpdateViewFov(localClientNum, CG_GetTurretKillCamFov(localClientNum));
}

} // namespace

bool CG_KillCamRuns(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && (cgameGlob->inKillCam || Demo_IsCreatingHighlightReelKillcam());
}

bool CG_IsKillCamActive(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return CG_KillCamRuns(localClientNum) && cgameGlob->killCamEntityType != KC_NO_ENTITY;
}

void CG_UpdateKillCamState(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    ASSERT(cgameGlob->nextSnap);
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    cgameGlob->wasInKillCam = cgameGlob->inKillCam;
    bool started = false;
    if (!cgameGlob->inKillCam && ps.deltaTime) {
        StartKillCam(localClientNum, cgameGlob);
        started = true;
    } else if (cgameGlob->inKillCam && !ps.deltaTime) {
        EndKillCam(localClientNum, cgameGlob);
    }
    if (!cgameGlob->inKillCam)
        return;
    int e = ps.killCamEntity;
    cgameGlob->killCamLastEntityNum = ENTITYNUM_NONE;
    if (e == ENTITYNUM_NONE || !ValidEntityNum(e)) {
        cgameGlob->killCamEntityType = KC_NO_ENTITY;
        cgameGlob->killCamGoneEntityNum = ENTITYNUM_NONE;
        e = ENTITYNUM_NONE;
    } else if (e == cgameGlob->killCamGoneEntityNum) {
        e = ENTITYNUM_NONE;
    } else {
        e = CG_UpdateKillCamEntity(localClientNum, e);
    }
    if (e != cgameGlob->killCamFollowedEntityNum && e == ps.killCamEntity && !started)
        cgameGlob->killCamLerpEndTime = cgameGlob->time + KC_LERP_MSEC;
    if (cgameGlob->killCamEntityType != KC_NO_ENTITY && ps.clientNum >= 0 && ps.clientNum < CG_MAX_CLIENTS) {
        centity_t *player = CG_GetEntity(localClientNum, ps.clientNum);
        player->nextState.lerp.apos.trBase[0] = 0.0f;
        player->nextState.lerp.apos.trBase[2] = 0.0f;
        BG_EvaluateTrajectoryFast(&player->prevState.apos, cgameGlob->time, player->pose.angles);
    }
    cgameGlob->killCamFollowedEntityNum = e;
    cgameGlob->killCamTargetEntityNum = ps.killCamTargetEntity;
}

int CG_UpdateKillCamEntity(int localClientNum, int entityNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!ValidEntityNum(entityNum))
        return ENTITYNUM_NONE;
    centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    if (!NextValid(cent)) {
        if (entityNum == cgameGlob->killCamFollowedEntityNum)
            cgameGlob->killCamGoneEntityNum = entityNum;
        return ENTITYNUM_NONE;
    }
    cgameGlob->killCamLastEntityNum = entityNum;
    switch (cent->pose.eType) {
    case ET_MISSILE:
        // A missile whose networked weapon has no definition is not followed.
        if (!ClassifyMissile(cgameGlob, cent))
            return RefuseEntity(cgameGlob);
        if (LinkedToPlayer(localClientNum, cent))
            return ENTITYNUM_NONE;
        break;
    case ET_TURRET: {
        const player_state_t &ps = cgameGlob->nextSnap->ps;
        const bool used = (static_cast<uint32_t>(ps.eFlags) & EF_TURRET) && ps.viewlocked_entNum == entityNum;
        cent->pose.u.turret.playerUsing = used;
        const int flags = cent->nextState.lerp.u.turret.flags;
        if (!(flags & kTurretKillCam) && ((flags & kTurretNotKillCam) || used))
            return RefuseEntity(cgameGlob);
        cgameGlob->killCamEntityType = KC_TURRET;
        break;
    }
    case ET_HELICOPTER:
        cgameGlob->killCamEntityType = KC_HELICOPTER;
        CopyHeliOffsets(cgameGlob, cent);
        break;
    case ET_VEHICLE:
        cgameGlob->killCamEntityType = KC_VEHICLE;
        break;
    case ET_ACTOR:
        cgameGlob->killCamEntityType = KC_ACTOR;
        break;
    default: {
        const WeaponDef *def =
            cent->pose.eType == ET_SCRIPTMOVER ? BG_GetKnownWeaponDef(cent->nextState.weapon) : nullptr;
        if (cent->destructible)
            cgameGlob->killCamEntityType = KC_DESTRUCTIBLE;
        else if (def && def->weaponType == kWeaponTypeGrenade)
            cgameGlob->killCamEntityType = KC_EXPLOSIVE;
        else
            cgameGlob->killCamEntityType = KC_SCRIPTED;
        break;
    }
    }
    cgameGlob->killCamGoneEntityNum = ENTITYNUM_NONE;
    return entityNum;
}

void CG_UpdateKillCamTracking(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    if (!CG_KillCamRuns(localClientNum))
        return;
    const int last = cgameGlob->killCamLastEntityNum;
    if (ValidEntityNum(last)) {
        ASSERT_MSG((cgameGlob->killCamEntityType != KC_NO_ENTITY), "(cgameGlob->killCamEntityType != KC_NO_ENTITY)");
        const centity_t *cent = CG_GetEntity(localClientNum, last);
        if (NextValid(cent) && FinitePose(cent)) {
            Vec3Copy(cent->pose.origin, cgameGlob->killCamEntityOrigin);
            Vec3Copy(cent->pose.angles, cgameGlob->killCamEntityAngles);
        }
    }
    const int targetNum = cgameGlob->killCamTargetEntityNum;
    if (!ValidEntityNum(targetNum))
        return;
    centity_t *target = CG_GetEntity(localClientNum, targetNum);
    // The server names the target: anything but a player or an actor is not looked at.
    if (!NextValid(target) || (target->pose.eType != ET_PLAYER && target->pose.eType != ET_ACTOR) ||
        !Vec3IsFinite(target->pose.origin))
        return;
    Vec3Copy(target->pose.origin, cgameGlob->killCamTargetOrigin);
    if (target->pose.eType == ET_PLAYER) {
        target->pose.angles[0] = 0.0f;
        target->pose.angles[2] = 0.0f;
    }
    float height = kDefaultAimHeight;
    DObj *obj = Com_GetClientDObj(targetNum, localClientNum);
    const unsigned int head = SL_FindString("j_head");
    vec3_t headPos;
    if (obj && head && CG_DObjGetWorldTagPos(&target->pose, obj, head, headPos) && std::isfinite(headPos[2]))
        height = std::fabs(headPos[2] - target->pose.origin[2]) * 0.5f;
    cgameGlob->killCamTargetOrigin[2] += height;
}

void CG_UpdateKillCamLerp(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    cg_refdef_t &refdef = cgameGlob->refdef;
    const bool runs = CG_KillCamRuns(localClientNum);
    const int span = cgameGlob->killCamLerpEndTime - cgameGlob->oldTime;
    if (runs && cgameGlob->time < cgameGlob->killCamLerpEndTime && span > 0) {
        const float f = static_cast<float>(cgameGlob->frametime) / static_cast<float>(span);
        vec3_t vel = {0.0f, 0.0f, 0.0f};
        const centity_t *cent = FollowedEntity(localClientNum, cgameGlob);
        if (cent && cgameGlob->killCamPrevBombOriginValid && cgameGlob->frametime >= 1) {
            Vec3Sub(cent->pose.origin, cgameGlob->killCamPrevBombOrigin, vel);
            Vec3Scale(vel, 1.0f / static_cast<float>(cgameGlob->frametime), vel);
        }
        vec3_t predicted, goal;
        Vec3Mad(refdef.vieworg, static_cast<float>(cgameGlob->killCamLerpEndTime - cgameGlob->time), vel, predicted);
        TraceResults trace;
        CG_TraceCapsule(&trace, refdef.vieworg, kBoxMins, kBoxMaxs, predicted,
                        cgameGlob->predictedPlayerState.clientNum, kLerpTraceMask);
        if (trace.startsolid)
            Vec3Copy(refdef.vieworg, goal);
        else
            TraceEnd(refdef.vieworg, predicted, trace.fraction, goal);
        for (int i = 0; i < 3; ++i) {
            const float prev = cgameGlob->killCamPrevViewOrigin[i];
            refdef.vieworg[i] = prev + (goal[i] - prev) * f;
            const float prevAngle = cgameGlob->killCamPrevViewAngles[i];
            cgameGlob->refdefViewAngles[i] =
                prevAngle + AngleNormalize180(cgameGlob->refdefViewAngles[i] - prevAngle) * f;
        }
        AnglesToAxis(cgameGlob->refdefViewAngles, refdef.viewaxis);
        cgameGlob->renderingThirdPerson = 1;
    }
    if (runs && cgameGlob->killCamEntityType != KC_NO_ENTITY) {
        const float *o = cgameGlob->killCamEntityOrigin;
        // A position gone non-finite is not kept as the previous one.
        if (Vec3IsFinite(o)) {
            Vec3Copy(o, cgameGlob->killCamPrevBombOrigin);
            cgameGlob->killCamPrevBombOriginValid = 1;
        }
    }
    // A highlight reel records what the kill camera shows.
    if (Demo_IsCreatingHighlightReelKillcam())
        Demo_CaptureHighlightKillcam(localClientNum);
    Vec3Copy(cgameGlob->refdefViewAngles, cgameGlob->killCamPrevViewAngles);
    Vec3Copy(refdef.vieworg, cgameGlob->killCamPrevViewOrigin);
}

void CG_SetKillCamEarlyViewOrigin(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    Vec3Copy(cgameGlob->killCamEntityOrigin, cgameGlob->refdef.vieworg);
}

void CG_GetKillCamTargetOrigin(int localClientNum, vec3_t origin)
{
    const CgameGlobals *cgameGlob = Globals(localClientNum);
    AssertKillCamRuns(localClientNum, cgameGlob);
    Vec3Copy(cgameGlob->killCamTargetOrigin, origin);
}

void CG_GetKillCamEntityOriginAndAngles(int localClientNum, vec3_t angles, vec3_t origin)
{
    const CgameGlobals *cgameGlob = Globals(localClientNum);
    AssertKillCamRuns(localClientNum, cgameGlob);
    Vec3Copy(cgameGlob->killCamEntityAngles, angles);
    Vec3Copy(cgameGlob->killCamEntityOrigin, origin);
}

float CG_KillCamLookAtAxis(const vec3_t target, const vec3_t camera, vec3_t axis[3])
{
    vec3_t delta;
    Vec3Sub(target, camera, delta);
    const float distance = Vec3NormalizeTo(delta, axis[0]);
    LeftAndUp(axis[0], axis[1], axis[2]);
    return distance;
}

float CG_KillCamBlendLookAxis(const vec3_t target, const vec3_t second, const vec3_t camera, vec3_t axis[3])
{
    vec3_t a, b, h, w;
    Vec3Sub(target, camera, a);
    const float distance = Vec3Normalize(a);
    Vec3Sub(second, camera, b);
    Vec3Normalize(b);
    for (int i = 0; i < 3; ++i)
        h[i] = (a[i] + b[i]) * 0.5f;
    Vec3Normalize(h);
    const float c = Vec3Dot(h, a);
    constexpr float kCos10 = 0.9848078f;
    constexpr float kCos30 = 0.8660254f;
    if (c >= kCos10) {
        Vec3Copy(h, w);
    } else if (c >= kCos30) {
        vec3_t normal, r;
        Vec3Cross(a, b, normal);
        Vec3Normalize(normal);
        RotatePointAroundVector(r, normal, a, 10.0f);
        const float t = (kCos10 - c) * 8.418756f;
        for (int i = 0; i < 3; ++i)
            w[i] = r[i] + (a[i] - r[i]) * t;
    } else {
        Vec3Copy(a, w);
    }
    if (w[2] < -0.95f) {
        if (w[2] < -0.98f) {
            Vec3Copy(a, w);
        } else {
            const float t = (w[2] + 0.98f) * 33.3333f;
            for (int i = 0; i < 3; ++i)
                w[i] = a[i] + (w[i] - a[i]) * t;
        }
    }
    Vec3NormalizeTo(w, axis[0]);
    LeftAndUp(axis[0], axis[1], axis[2]);
    return distance;
}

bool CG_KillCamClipCameraPosition(const vec3_t wanted, vec3_t out, const vec3_t start, int ignoreEntNum)
{
    const bool debug = CG_DvarBool("cg_killcamdebug", false);
    vec3_t s, reached;
    Vec3Copy(start, s);
    Vec3Copy(wanted, out);
    TraceResults trace;
    CG_TraceCapsule(&trace, s, kBoxMins, kBoxMaxs, out, ignoreEntNum, kClipMask);
    for (int tries = 0; tries < 3 && trace.startsolid; ++tries) {
        TraceEnd(s, out, trace.fraction, reached);
        DebugLine(debug, s, reached, 0.25f, 0.25f, 0.25f);
        TraceResults ray;
        CG_TraceCapsule(&ray, s, kZero, kZero, out, ignoreEntNum, kClipFreeMask);
        vec3_t old;
        Vec3Copy(s, old);
        if (ray.fraction < 1.0f)
            Vec3Mad(s, 6.0f, ray.normal, s);
        else
            s[2] += 6.0f;
        CG_TraceCapsule(&trace, s, kBoxMins, kBoxMaxs, out, ignoreEntNum, kClipFreeMask);
        DebugLine(debug, old, s, 0.0f, 0.75f, 0.75f);
    }
    TraceEnd(s, out, trace.fraction, reached);
    DebugLine(debug, s, reached, 1.0f, 1.0f, 1.0f);
    if (trace.startsolid) {
        Vec3Copy(s, out);
        return false;
    }
    if (trace.fraction >= 1.0f)
        return true;
    vec3_t point, normal;
    Vec3Copy(reached, point);
    Vec3Copy(trace.normal, normal);
    for (int slides = 0; slides < 3; ++slides) {
        vec3_t toWanted;
        Vec3Sub(out, point, toWanted);
        const float d = Vec3Dot(toWanted, normal);
        Vec3Mad(out, 0.1f - d, normal, out);
        TraceResults slide;
        CG_TraceCapsule(&slide, point, kBoxMins, kBoxMaxs, out, ignoreEntNum, kClipMask);
        TraceEnd(point, out, slide.fraction, reached);
        DebugLine(debug, point, reached, 0.5f, 0.5f, 0.5f);
        if (slide.fraction >= 1.0f)
            return true;
        Vec3Copy(reached, point);
        Vec3Copy(slide.normal, normal);
    }
    Vec3Copy(point, out);
    return true;
}

void CG_SetHeliKillCamDof(cg_dof_t *dof, float distance)
{
    dof->nearBlur = CG_DvarFloat("cg_heliKillCamNearBlur", 4.0f);
    dof->farBlur = CG_DvarFloat("cg_heliKillCamFarBlur", 2.0f);
    dof->nearStart = CG_DvarFloat("cg_heliKillCamNearBlurStart", 0.0f);
    dof->nearEnd = distance - CG_DvarFloat("cg_heliKillCamNearBlurEnd", 100.0f);
    dof->farStart = distance + CG_DvarFloat("cg_heliKillCamFarBlurStart", 100.0f);
    dof->farEnd = dof->farStart + CG_DvarFloat("cg_heliKillCamFarBlurDist", 300.0f);
}

namespace {

// The scripted, destructible and turret settings differ only in their dvars' prefix.
void SetPrefixedKillCamDof(const char *prefix, float nearEndDefault, cg_dof_t *dof, float distance)
{
    char name[64];
    auto value = [&](const char *suffix, float fallback) {
        snprintf(name, sizeof(name), "cg_%sKillCam%s", prefix, suffix);
        return CG_DvarFloat(name, fallback);
    };
    dof->nearBlur = value("NearBlur", 4.0f);
    dof->farBlur = value("FarBlur", 2.0f);
    dof->nearStart = value("NearBlurStart", 0.0f);
    dof->nearEnd = value("NearBlurEnd", nearEndDefault);
    dof->farStart = distance + value("FarBlurStart", 100.0f);
    dof->farEnd = dof->farStart + value("FarBlurDist", 300.0f);
}

} // namespace

void CG_SetScriptedKillCamDof(cg_dof_t *dof, float distance)
{
    SetPrefixedKillCamDof("scripted", 100.0f, dof, distance);
}

void CG_SetDestructibleKillCamDof(cg_dof_t *dof, float distance)
{
    SetPrefixedKillCamDof("destructible", 100.0f, dof, distance);
}

void CG_SetTurretKillCamDof(cg_dof_t *dof, float distance)
{
    SetPrefixedKillCamDof("turret", 25.0f, dof, distance);
}

void CG_SetVehicleKillCamDof(const VehicleDef *info, cg_dof_t *dof, float distance)
{
    ASSERT_MSG((info), "(info)");
    dof->nearBlur = info->killcamNearBlur;
    dof->farBlur = info->killcamFarBlur;
    dof->nearStart = info->killcamNearBlurStart;
    dof->nearEnd = info->killcamDist + distance - info->killcamNearBlurEnd;
    dof->farStart = info->killcamDist + distance + info->killcamFarBlurStart;
    dof->farEnd = dof->farStart + info->killcamFarBlurEnd;
}

void CG_CalcKillCamView(int kind, int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    vec3_t target, origin, angles;
    CG_GetKillCamTargetOrigin(localClientNum, target);
    CG_GetKillCamEntityOriginAndAngles(localClientNum, angles, origin);
    switch (kind) {
    case KC_HELICOPTER:
        HelicopterCamera(localClientNum, cgameGlob, target, origin);
        break;
    case KC_DESTRUCTIBLE:
        DestructibleCamera(localClientNum, cgameGlob, target, origin);
        break;
    case KC_SCRIPTED:
        ScriptedCamera(localClientNum, cgameGlob, target, origin, angles);
        break;
    case KC_EXPLOSIVE:
    case KC_PROJECTILE:
        ExplosiveCamera(localClientNum, cgameGlob, kind, target, origin, CG_DvarFloat("cg_explosiveKillCamUpDist", 10.0f),
                        CG_DvarFloat("cg_explosiveKillCamBackDist", 150.0f));
        break;
    case KC_ROCKET:
        ExplosiveCamera(localClientNum, cgameGlob, kind, target, origin, CG_DvarFloat("cg_rocketKillCamUpDist", 100.0f),
                        CG_DvarFloat("cg_rocketKillCamBackDist", 350.0f));
        break;
    case KC_GUIDED_ROCKET:
        ExplosiveCamera(localClientNum, cgameGlob, kind, target, origin, CG_DvarFloat("cg_droneKillCamUpDist", 70.0f),
                        CG_DvarFloat("cg_droneKillCamBackDist", 300.0f));
        break;
    case KC_ACTOR:
        DogCamera(localClientNum, cgameGlob, target, origin, angles);
        break;
    case KC_ARTILLERY:
        ArtilleryCamera(localClientNum, cgameGlob, target, origin, angles);
        break;
    case KC_VEHICLE:
        VehicleCamera(localClientNum, cgameGlob, target, origin);
        break;
    case KC_TURRET:
        TurretCamera(localClientNum, cgameGlob, target);
        break;
    default:
        ASSERT_MSG((false), "unreachable");
        break;
    }
}

const VehicleDef *CG_GetKillCamVehicleDef(int localClientNum)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    int index = cgameGlob->killCamVehicleDefIndex;
    if (const centity_t *cent = FollowedEntity(localClientNum, cgameGlob))
        index = CG_GetVehicleDefIndex(cent);
    cgameGlob->killCamVehicleDefIndex = index;
    return BG_GetVehicleDef(index);
}

void CG_GetTurretKillCamOriginAndAngles(vec3_t angles, int localClientNum, vec3_t origin)
{
    const CgameGlobals *cgameGlob = Globals(localClientNum);
    const centity_t *cent = FollowedEntity(localClientNum, cgameGlob);
    if (cent) {
        Vec3Copy(cent->pose.origin, origin);
        Vec3Copy(cent->pose.angles, angles);
        angles[0] += cent->pose.u.turret.aimPitch;
        angles[1] += cent->pose.u.turret.aimYaw;
        if (Vec3IsFinite(angles))
            return;
    }
    Vec3Copy(cgameGlob->killCamEntityOrigin, origin);
    Vec3Copy(cgameGlob->killCamEntityAngles, angles);
}

float CG_GetTurretKillCamHeightIncrease(int localClientNum)
{
    return MicrowaveTurret(localClientNum, Globals(localClientNum))
               ? CG_DvarFloat("cg_microwaveTurretKillCamHeightIncrease", 80.0f)
               : CG_DvarFloat("cg_turretKillCamHeightIncrease", 75.0f);
}

float CG_GetTurretKillCamFov(int localClientNum)
{
    return MicrowaveTurret(localClientNum, Globals(localClientNum)) ? CG_DvarFloat("cg_microwaveTurretKillCamFov", 100.0f)
                                                                    : CG_DvarFloat("cg_turretKillCamFov", 65.0f);
}

float CG_GetTurretKillCamBackOffset(int localClientNum)
{
    return MicrowaveTurret(localClientNum, Globals(localClientNum))
               ? CG_DvarFloat("cg_microwaveTurretKillCamBackOffset", -20.0f)
               : CG_DvarFloat("cg_turretKillCamBackOffset", -75.0f);
}
