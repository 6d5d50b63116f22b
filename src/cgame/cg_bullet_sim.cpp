/*
 * Simulates bullets on the client: it works out a shot's muzzle, axes, spread, range and pellet
 * count, traces each pellet, and plays tracers, near-miss sounds, impacts and penetration effects.
 * CG_DrawBulletImpacts fills a BulletFireSetup, CG_SimulateBulletFire turns it into pellets, and
 * CG_SimulateBulletFire_Internal traces one pellet and hands a penetrating hit to Penetrate.
 * CG_ComputeLocalPlayerAimTrace uses the same setup but goes through CG_SimulateBullet, which
 * records hits and plays no effects. Both walks share TracePass and rewrite the caller's
 * BulletFireParams and BulletTraceResults as they go, so each bullet needs its own copies.
 */
#include "cgame/cg_bullet_sim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_penetration.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_random.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_bullet_whizby.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_vehicle.h"
#include "cgame/cg_weapons.h"
#include "game/bullet.h"
#include "clientscript/scr_stringlist.h"
#include "DynEntity/dynent_client_damage.h"
#include "gfx_d3d/r_dpvs.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ragdoll/tracer.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"
#include "xanim/dobj.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kMaxClients = 18;
constexpr int kModRifleBullet = 2;
constexpr int kModPistolBullet = 1;
constexpr int kHitLocationHead = 2;
constexpr int kSurfWater = 20;
constexpr int kSurfFlagsNoExitFx = 0x4;
constexpr int kPerkBulletPenetration = 6;
// One budget per bullet, shared by exit effects and further entry effects; the first hit's own
// impact is not counted against it.
constexpr int kMaxExtraEffects = 2;
constexpr int kChargeShotPasses = 5;
// How far the forward walk steps into a surface before tracing on, so that the next trace does not
// begin on the face just hit.
constexpr float kAdvance = 0.135f;
// Serves twice in TracePass: as the step that moves the reverse trace off the forward hit, and as
// the distance by which it overshoots the entry point.
constexpr float kReverseBackoff = 0.01f;
constexpr float kThirdPersonMuzzle = 30.0f;
constexpr float kMissDistance = 10000.0f;
constexpr conChannel_t kClientChannel = static_cast<conChannel_t>(25);
const float kDebugColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Tells CG_ImpactEventIfClientSide which hits to leave alone while sv_clientSideBullets is on.
bool IsCharacter(const centity_t *cent)
{
    return cent->nextState.eType == ET_PLAYER || cent->nextState.eType == ET_ACTOR;
}

// Movement speed over the last two snapshot positions, capped at 255 units a second, as a fraction.
float SpeedFraction(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    // Both snapshots are needed for the time between the two positions; without them the shooter
    // counts as standing still.
    if (!cgameGlob->snap || !cgameGlob->nextSnap)
        return 0.0f;
    vec3_t delta;
    Vec3Sub(cent->nextState.lerp.pos.trBase, cent->prevState.pos.trBase, delta);
    float speed = Vec3Length(delta);
    // Server times are in milliseconds, hence the factor 1000. Moving 10 units over 50 ms gives
    // 200 units a second, and 200 / 255 is a fraction of about 0.78. With equal times the raw
    // distance stands in for the speed, which avoids a division by zero.
    const int dt = cgameGlob->nextSnap->serverTime - cgameGlob->snap->serverTime;
    if (dt != 0)
        speed *= 1000.0f / static_cast<float>(dt);
    // A NaN would pass through std::min and on into the spread, so a broken position gives no
    // movement penalty instead.
    if (!std::isfinite(speed))
        return 0.0f;
    return std::min(speed, 255.0f) / 255.0f;
}

// Puts forward in axis[0] and up in axis[2], the order in which the tracer offsets and
// CG_CalcBulletEnd take them.
void AxisFromAngles(const vec3_t angles, vec3_t axis[3])
{
    AnglesToVectors(angles, axis[0], axis[1], axis[2]);
}

// The muzzle from the flash tag, or false.
bool FlashTag(int localClientNum, const centity_t *cent, const char *tag, BulletFireSetup *setup)
{
    return CG_GetEntityTagOrientation(localClientNum, cent, tag, setup->muzzle, setup->axis);
}

// Fallback muzzle for shooters without a usable flash tag: the entity's posed origin and angles.
void FromEntity(const centity_t *cent, BulletFireSetup *setup)
{
    Vec3Copy(cent->pose.origin, setup->muzzle);
    AxisFromAngles(cent->pose.angles, setup->axis);
}

// The local player's shot from a vehicle: the muzzle moves by the vehicle's tracer offsets along
// its forward and up axes; the driver of a tank aims and sees from his own view.
void LocalVehicleShot(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *vehicle,
                      BulletFireSetup *setup)
{
    // Without a definition the muzzle, axes and tracer start that the caller already set stay as
    // they are.
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    if (!def)
        return;
    vec3_t axis[3];
    AxisFromAngles(vehicle->pose.angles, axis);
    // The offsets come from the vehicle file.
    if (std::isfinite(def->tracerOffsetForward) && std::isfinite(def->tracerOffsetUp)) {
        Vec3Mad(setup->muzzle, def->tracerOffsetForward, axis[0], setup->muzzle);
        Vec3Mad(setup->muzzle, def->tracerOffsetUp, axis[2], setup->muzzle);
    }
    // Replaces the tracer start taken from the bare flash tag, so that the tracer leaves from the
    // shifted muzzle.
    Vec3Copy(setup->muzzle, setup->tracerStart);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // Three things must hold: the player is in a vehicle, it is this one, and he sits in position
    // 0. A gunner in another seat keeps the axes of the flash tag.
    const bool drives = (ps.eFlags & EF_VEHICLE) && ps.viewlocked_entNum == vehicle->nextState.number &&
                        ps.vehiclePos == 0;
    if (!drives || def->type != VEH_TYPE_TANK)
        return;
    vec3_t origin;
    if (!CG_GetPlayerViewOrigin(localClientNum, &ps, origin))
        return;
    // Only the axes and the tracer start change here. The muzzle stays on the vehicle, so the
    // bullet leaves the gun but flies along the driver's aim.
    CG_GetPlayerAimVectors(localClientNum, &ps, nullptr, setup->axis[0], setup->axis[1], setup->axis[2]);
    Vec3Copy(origin, setup->tracerStart);
}

// Decides between LocalShotSetup and RemoteShotSetup. While the demo camera is active even the
// player's own shot is set up like anyone else's, from the entity.
bool IsLocalShot(const CgameGlobals *cgameGlob, const centity_t *shooter)
{
    if (!cgameGlob->nextSnap || cgameGlob->demoCameraActive)
        return false;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    return (ps.otherFlags & 6) && ps.clientNum == shooter->nextState.number;
}

// The local player's own shot: spread from his state, muzzle on the view model or ahead of the
// eye in third person.
bool LocalShotSetup(int localClientNum, CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon,
                    const char *flashTag, float *minSpread, float *maxSpread, float *fraction, bool *aimed,
                    BulletFireSetup *setup)
{
    *fraction = ps->aimSpreadScale / 255.0f;
    *aimed = ps->fWeaponPosFrac == 1.0f;
    // The same spread the server's shot takes for the player's stance and state.
    if (BG_IsKnownWeapon(weapon)) {
        // The bounds stay separate from the aim result here; CG_DrawBulletImpacts blends them with
        // the fraction and swaps in the aimed spread.
        BG_GetWeaponSpread(ps, weapon, minSpread, maxSpread);
    } else {
        *minSpread = 0.0f;
        *maxSpread = 0.0f;
    }
    // The tracer start holds the eye point, which the third-person branch below also uses as the
    // base of its muzzle.
    if (!CG_GetPlayerViewOrigin(localClientNum, ps, setup->tracerStart))
        return false;
    if (cgameGlob->renderingThirdPerson == 1) {
        // The shot leaves ahead of the drawn body, along the angles the entity pass posed it with.
        const int clientNum = ps->clientNum;
        // The range test must come before the clientinfo lookup it guards. A client without valid
        // info falls back to the view angles in the player state.
        const bool posed = clientNum >= 0 && clientNum < CG_MAX_CLIENTS && cgameGlob->clientinfo[clientNum].infoValid;
        AxisFromAngles(posed ? cgameGlob->clientinfo[clientNum].playerAngles : ps->viewangles, setup->axis);
        Vec3Mad(setup->tracerStart, kThirdPersonMuzzle, setup->axis[0], setup->muzzle);
        return true;
    }
    vec3_t tagAxis[3];
    // Only the tag's position is kept. Its axes are thrown away because the shot follows the gun
    // angles below, not the way the animated tag happens to point.
    if (!CG_GetViewModelTagOrientation(localClientNum, flashTag, setup->muzzle, tagAxis))
        return false;
    const vec3_t gunAngles = {cgameGlob->gunPitch, cgameGlob->gunYaw, 0.0f};
    AxisFromAngles(gunAngles, setup->axis);
    return true;
}

// Another shooter: spread, aim fraction and muzzle by entity type; false for a type that fires
// no bullets or a missing flash tag.
bool RemoteShotSetup(int localClientNum, CgameGlobals *cgameGlob, const centity_t *shooter, const WeaponDef *def,
                     const char *flashTag, int event, bool local, float *minSpread, float *maxSpread,
                     float *fraction, bool *aimed, BulletFireSetup *setup)
{
    // Works on the shooter's next snapshot state. Every case must leave spread, muzzle, axes and
    // tracer start filled in before it returns true.
    const entity_state_t &es = shooter->nextState;
    const float actorSpread = BG_IsSpreadWeaponClass(def->weaponClass) ? def->hipSpreadStandMin : 0.0f;
    *fraction = 0.0f;
    *aimed = false;
    // Types from ET_EVENTS upward are event entities, with the event number added to the base:
    // ET_EVENTS + EV_FIRE_WEAPON is a weapon firing. Their muzzle comes from the pose, not from a
    // tag.
    if (es.eType >= ET_EVENTS) {
        const int entityEvent = es.eType - ET_EVENTS;
        if (entityEvent == EV_FIRE_RICOCHET) {
            *minSpread = *maxSpread = def->playerSpread;
            Vec3Copy(shooter->pose.origin, setup->muzzle);
            // The ricochet's direction travels as a single packed byte in eventParm. Only forward
            // is known from it, so the other two axes are made up around it.
            ByteDirToVec3(es.eventParm, setup->axis[0]);
            CG_RandomImpactAxis(setup->axis[0], setup->axis[1], setup->axis[2]);
        } else if (entityEvent == EV_FIRE_WEAPON || entityEvent == EV_FIRE_WEAPON_SCRIPTED) {
            *minSpread = *maxSpread = actorSpread;
            FromEntity(shooter, setup);
        } else {
            return false;
        }
        Vec3Copy(setup->muzzle, setup->tracerStart);
        return true;
    }
    (void)event;
    switch (es.eType) {
    case ET_PLAYER: {
        // The client number is checked before the stance lookup, which asserts on it.
        if (es.number < 0 || es.number >= kMaxClients)
            return false;
        CG_GetHipSpreadRange(localClientNum, shooter, def, minSpread, maxSpread);
        *fraction = SpeedFraction(cgameGlob, shooter);
        // The entity's aiming-down-the-sights flag.
        *aimed = CG_IsEntityFlagged(shooter);
        // The muzzle comes from the drawn weapon, while the tracer start is the player's eye,
        // matching what LocalShotSetup does for the local player.
        if (!FlashTag(localClientNum, shooter, flashTag, setup))
            return false;
        CG_GetEntityEyePosition(localClientNum, es.number, setup->tracerStart);
        return true;
    }
    case ET_TURRET: {
        *minSpread = *maxSpread = def->playerSpread;
        *fraction = 1.0f;
        const player_state_t &ps = cgameGlob->predictedPlayerState;
        // The local player is manning this turret, so the shot starts at his rendered view and
        // follows his view direction. Otherwise the flash tag below the switch is used.
        if (ps.viewlocked_entNum == es.number && (static_cast<uint32_t>(ps.eFlags) & EF_TURRET)) {
            Vec3Copy(cgameGlob->refdef.vieworg, setup->muzzle);
            BG_GetPlayerViewDirection(&ps, setup->axis[0], setup->axis[1], setup->axis[2]);
            Vec3Copy(setup->muzzle, setup->tracerStart);
            return true;
        }
        break;
    }
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        *minSpread = *maxSpread = local ? def->playerSpread : def->aiSpread;
        if (!FlashTag(localClientNum, shooter, flashTag, setup))
            return false;
        // Must come before LocalVehicleShot, which may replace this tracer start and otherwise
        // relies on it.
        Vec3Copy(setup->muzzle, setup->tracerStart);
        if (local)
            LocalVehicleShot(localClientNum, cgameGlob, shooter, setup);
        return true;
    case ET_ACTOR:
        *minSpread = *maxSpread = actorSpread;
        *fraction = SpeedFraction(cgameGlob, shooter);
        break;
    case ET_SCRIPTMOVER:
        *minSpread = *maxSpread = actorSpread;
        // A script mover's model need not have the flash tag, so unlike the other types it falls
        // back to its own origin and angles and still fires.
        if (!FlashTag(localClientNum, shooter, flashTag, setup))
            FromEntity(shooter, setup);
        Vec3Copy(setup->muzzle, setup->tracerStart);
        return true;
    default:
        Com_Printf(kClientChannel, "Unknown eType %i in CG_DrawBulletImpacts()\n", es.eType);
        return false;
    }
    // Reached by actors and by turrets the local player is not manning: both need the flash tag,
    // and without it there is no shot.
    if (!FlashTag(localClientNum, shooter, flashTag, setup))
        return false;
    Vec3Copy(setup->muzzle, setup->tracerStart);
    return true;
}

// Fits the trace's part index into the bone range that CG_BulletImpact accepts: 255 stays 255,
// while 256 and above become 254, the value for no bone.
int BoneOf(const BulletTraceResults *results)
{
    const int part = results->trace.partIndex;
    return part < CG_IMPACT_BONE_LIMIT ? part : static_cast<int>(CG_IMPACT_NO_BONE);
}

// The one place that picks which surface type of the trace counts, so depth lookups, impacts and
// the water test agree.
int SurfaceOf(const BulletTraceResults *results)
{
    return results->depthSurfaceType;
}

// The depth by the shot's penetration type, an attachment's before the weapon's, as the server
// takes it.
float PenetrationDepth(Weapon weapon, int surfType, float scale)
{
    // A result of zero or less means the surface stops the bullet; both walks end on it.
    return BG_GetSurfacePenetrationDepth(BG_GetPenetrateType(weapon), surfType) * scale;
}

// The local player's predicted perks, another player's from his client info.
bool HasPenetrationPerk(int localClientNum, const centity_t *shooter)
{
    if (shooter->nextState.eType != ET_PLAYER)
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The predicted state is compared by client number, so a shot by the player whose view this is
    // uses his own perks rather than the client info.
    if (cgameGlob->predictedPlayerState.clientNum == shooter->nextState.number)
        return BG_HasPerk(cgameGlob->predictedPlayerState.perks, kPerkBulletPenetration);
    return CG_ClientHasPerk(localClientNum, shooter->nextState.number, kPerkBulletPenetration);
}

// Bounds both penetration walks, so a bullet in a stack of thin surfaces comes to an end. Charge
// shots ignore the penetrationCount setting.
int PassLimit(const WeaponDef *def)
{
    return def->fireType == FIRETYPE_CHARGESHOT ? kChargeShotPasses : CG_DvarInt("penetrationCount", 5);
}

// One pass through a surface: the forward trace beyond it and the reverse trace back to where the
// bullet entered.
struct PassResult {
    bool forwardHit;
    bool reverseHit;
    // Set when the way back has no clean face to measure to: the reverse trace started in solid,
    // or both traces stayed in solid throughout.
    bool exitFound;
    BulletTraceResults reverse;
    // Kept because TravelledDistance measures between its ends and an exit impact is drawn with
    // its start and direction.
    BulletFireParams reverseParams;
};

// Expects params already advanced past the entry face. On return results describes the next
// surface ahead, and pass->reverse the far side of the one just entered.
void TracePass(int localClientNum, BulletFireParams *params, BulletTraceResults *results, const WeaponDef *def,
               const centity_t *shooter, const vec3_t entry, PassResult *pass)
{
    // Read before the forward trace overwrites results, since both traces may need the surface
    // that was entered.
    const int entrySurface = SurfaceOf(results);
    pass->forwardHit = CG_BulletTrace(results, localClientNum, params, def, shooter, entrySurface, false);
    pass->reverseParams = *params;
    Vec3Scale(params->dir, -1.0f, pass->reverseParams.dir);
    Vec3Copy(params->end, pass->reverseParams.start);
    // The end lies 0.01 units in front of the entry point, so the reverse trace runs through the
    // whole thickness rather than stopping just short of the entry face.
    Vec3Mad(entry, -kReverseBackoff, params->dir, pass->reverseParams.end);
    if (pass->forwardHit) {
        // The advance helper expects a normal facing the bullet, and the reverse bullet flies the
        // other way. A copy is flipped because the caller still needs the forward hit's own
        // normal.
        BulletTraceResults flipped = *results;
        Vec3Scale(results->trace.normal, -1.0f, flipped.trace.normal);
        BG_AdvanceBulletThroughSurface(&pass->reverseParams, &flipped, kReverseBackoff);
    }
    // Passes the surface the reverse trace begins at: the next one ahead if the forward trace hit
    // something, else the one the bullet is in.
    pass->reverseHit = CG_BulletTrace(&pass->reverse, localClientNum, &pass->reverseParams, def, shooter,
                                      pass->forwardHit ? SurfaceOf(results) : entrySurface, false);
    pass->exitFound = (pass->reverseHit && pass->reverse.trace.startsolid) ||
                      (results->trace.allsolid && pass->reverse.trace.allsolid);
}

// Thickness the bullet went through: the length of the whole reverse path when exitFound is set,
// else from the entry point to the reverse hit. The minimum of 1 makes a 0.2 unit sheet cost as
// much as a 1 unit one.
float TravelledDistance(const PassResult &pass, const vec3_t entry)
{
    const float distance = pass.exitFound
                               ? std::sqrt(Vec3DistanceSq(pass.reverseParams.end, pass.reverseParams.start))
                               : std::sqrt(Vec3DistanceSq(entry, pass.reverse.hitPos));
    return std::max(distance, 1.0f);
}

// The start and normal come from whichever trace is passed in, so an exit effect is made by
// handing over the reverse trace and its params.
void Impact(int localClientNum, const centity_t *shooter, Weapon weapon, const BulletFireParams *params,
            const BulletTraceResults *results, int flags)
{
    const int hitEnt = Trace_GetEntityHitId(&results->trace);
    CG_ImpactEventIfClientSide(hitEnt, localClientNum, shooter, weapon, params->start, results->hitPos, results,
                               SurfaceOf(results), EV_BULLET_HIT, flags, results->trace.sflags, BoneOf(results));
}

// Lets dynamic entities along one stretch of the path react. A walk calls it once per stretch,
// from params->start to the hit; reacted may be null when the caller does not care.
void BulletPath(int localClientNum, const centity_t *shooter, const WeaponDef *def, const vec3_t start,
                const vec3_t end, bool *reacted)
{
    const bool hit = DynEntCl_BulletHit(localClientNum, shooter->nextState.number, start, end, def);
    if (reacted)
        *reacted = hit;
}

void DrawTracer(int localClientNum, centity_t *shooter, Weapon weapon, const WeaponDef *def, bool drawTracer,
                const vec3_t start, const vec3_t end)
{
    if (drawTracer && def->weaponType == WEAPTYPE_BULLET && Tracer_ShouldDraw(localClientNum, weapon, shooter))
        Tracer_Spawn(localClientNum, start, end, shooter, weapon);
}

// Hit-location debugging of a bullet that hit a player or a vehicle: the hit model's collision
// boxes at their bones, the bullet's line and stars at both its ends.
void DrawLocationHit(int localClientNum, const centity_t *hit, const vec3_t start, const vec3_t hitPos)
{
    static const float kBoxColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    static const float kLineColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kStarColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const int eType = hit->nextState.eType;
    // Needs g_debugLocHit at 2 or more, and draws for players and vehicles only.
    if (CG_DvarInt("g_debugLocHit", 0) <= 1 || (eType != ET_PLAYER && eType != ET_VEHICLE))
        return;
    const int duration = 3 * CG_DvarInt("g_debugLocHitTime", 500);
    if (DObj *obj = Com_GetClientDObj(hit->nextState.number, localClientNum)) {
        // Collision surfaces number their bones within their own model, while the DObj numbers
        // them across all its models. If the first model has 80 bones, bone 5 of the second is
        // bone 85 of the object.
        int firstBone = 0;
        for (int m = 0; m < DObjGetNumModels(obj); ++m) {
            const XModel *model = DObjGetModel(obj, m);
            for (int i = 0; model->collSurfs && i < model->collSurfCount; ++i) {
                const XCollSurface &surf = model->collSurfs[i];
                vec3_t axis[3];
                vec3_t origin;
                if (CG_DObjGetWorldBoneMatrix(&hit->pose, obj, firstBone + surf.boneIdx, axis, origin))
                    CG_DebugBox(origin, surf.mins, surf.maxs, axis, kBoxColor, 0, duration);
            }
            // Must run for each model, even one without collision surfaces, or the boxes of later
            // models would land on the wrong bones.
            firstBone += model->numBones;
        }
    }
    CG_DebugLine(start, hitPos, kLineColor, 0, duration);
    CG_DebugStar(start, kStarColor, duration);
    CG_DebugStar(hitPos, kStarColor, duration);
}

// The hit's own effects: dynamic entities, impact, destructible, and the water flag for later hits.
void FirstHitEffects(int localClientNum, centity_t *shooter, Weapon weapon, const WeaponDef *def,
                     const BulletFireParams *params, const BulletTraceResults *results, int *flags)
{
    // Set before the impact so that this hit shows it. The flag stays in *flags and so also marks
    // the impacts of the penetration walk.
    if (results->trace.partGroup == kHitLocationHead)
        *flags |= CG_IMPACT_FLAG_HEAD;
    const int hitEnt = Trace_GetEntityHitId(&results->trace);
    if (hitEnt != ENTITYNUM_WORLD) {
        DynEntCl_EntityImpactEvent(&results->trace, localClientNum, shooter->nextState.number, params->start,
                                   results->hitPos, false);
        if (hitEnt < CG_MAX_ENTITIES)
            DrawLocationHit(localClientNum, CG_GetEntity(localClientNum, hitEnt), params->start, results->hitPos);
    }
    BulletPath(localClientNum, shooter, def, params->start, results->hitPos, nullptr);
    Impact(localClientNum, shooter, weapon, params, results, *flags);
    // The bound is checked before the entity lookup, and the world is left out because it takes no
    // destructible damage.
    if (hitEnt < CG_MAX_ENTITIES && hitEnt != ENTITYNUM_WORLD) {
        centity_t *hit = CG_GetEntity(localClientNum, hitEnt);
        if (hit->destructible)
            CG_DestructibleDamage(hit, shooter, params->dir, results->hitPos, def->damage, params->methodOfDeath,
                                  results->trace.modelIndex, results->trace.partName, true);
    }
    // Comes after Impact on purpose: the splash on the water itself goes without the flag, and
    // only the hits beyond it carry it.
    if (SurfaceOf(results) == kSurfWater)
        *flags |= CG_IMPACT_FLAG_WATER;
}

// The penetration walk with effects.
void Penetrate(int localClientNum, centity_t *shooter, Weapon weapon, const WeaponDef *def, BulletFireParams *params,
              BulletTraceResults *results, int flags)
{
    const bool perk = HasPenetrationPerk(localClientNum, shooter);
    const float scale = perk ? CG_DvarFloat("perk_bulletPenetrationMultiplier", 2.0f) : 1.0f;
    const float minFxDist = bullet_penetrationMinFxDist ? Dvar_GetFloat(bullet_penetrationMinFxDist) : 30.0f;
    const int limit = PassLimit(def);
    int effects = 0;
    int passes = 0;
    while (passes < limit) {
        // Depth belongs to the surface being entered, so it is read before TracePass replaces
        // results with the next hit.
        float depth = PenetrationDepth(weapon, SurfaceOf(results), scale);
        if (depth <= 0.0f)
            break;
        vec3_t entry;
        // The advance and the traces below move params and results, so the entry point has to be
        // saved first.
        Vec3Copy(results->hitPos, entry);
        if (!BG_AdvanceBulletThroughSurface(params, results, kAdvance))
            break;
        PassResult pass;
        TracePass(localClientNum, params, results, def, shooter, entry, &pass);
        if (!CG_ShouldSimulateBullet(localClientNum, params))
            break;
        // Compares squares to spare a root. With the default of 30 the next hit must be more than
        // 30 units past the entry, that is 900 squared, so effects do not pile up on thin layers.
        const bool farEnough = Vec3DistanceSq(entry, results->hitPos) > minFxDist * minFxDist;
        if (pass.reverseHit || pass.exitFound) {
            const float distance = TravelledDistance(pass, entry);
            // Entry and exit face may differ in type; the one that lets the bullet less deep
            // decides.
            if (pass.reverseHit)
                depth = std::min(depth, PenetrationDepth(weapon, SurfaceOf(&pass.reverse), scale));
            if (depth <= 0.0f)
                break;
            // Thickness takes its share of the damage: 5 units through a surface of depth 20 lower
            // the multiplier from 1.0 to 0.75, and at zero the bullet stops. With the perk nothing
            // is taken off, so only the depth test and the pass limit hold it back.
            if (!perk) {
                params->damageMultiplier -= distance / depth;
                if (params->damageMultiplier <= 0.0f)
                    break;
            }
            // No exit face was found, so there is no place to put an exit effect, and the entry
            // effect ahead is skipped with it.
            const bool fullSolid = pass.exitFound && !pass.reverseHit;
            if (!fullSolid && def->weaponType == WEAPTYPE_BULLET && farEnough) {
                // The flag is read from the surface ahead, not from the one being left, so it can
                // only apply when the forward trace hit.
                const bool noExit = pass.forwardHit && (results->trace.sflags & kSurfFlagsNoExitFx);
                if (pass.reverseHit && !noExit && effects < kMaxExtraEffects) {
                    Impact(localClientNum, shooter, weapon, &pass.reverseParams, &pass.reverse,
                           flags | CG_IMPACT_FLAG_EXIT);
                    ++effects;
                }
                // Tested against the budget again because the exit effect may just have used its
                // last slot.
                if (pass.forwardHit && effects < kMaxExtraEffects) {
                    Impact(localClientNum, shooter, weapon, params, results, flags);
                    ++effects;
                }
            }
            // Nothing lies ahead: the exit effect is already drawn and there is no next surface to
            // enter.
            if (!pass.forwardHit)
                break;
            BulletPath(localClientNum, shooter, def, params->start, results->hitPos, nullptr);
        } else if (!results->trace.allsolid && pass.forwardHit && farEnough && effects < kMaxExtraEffects) {
            Impact(localClientNum, shooter, weapon, params, results, flags);
            ++effects;
        }
        ++passes;
        if (!pass.forwardHit)
            break;
    }
}

} // namespace

// Prepares a shot and draws nothing itself. False means there is nothing to fire: an unknown
// weapon, a type that does not shoot, or no muzzle. Callers must then leave setup alone, as it may
// be half filled.
bool CG_DrawBulletImpacts(int localClientNum, centity_t *shooter, const char *flashTag, const player_state_t *ps,
                          Weapon weapon, int event, bool local, BulletFireSetup *setup)
{
    std::memset(setup, 0, sizeof(*setup));
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!cgameGlob || !def || !shooter)
        return false;
    float minSpread = 0.0f;
    float maxSpread = 0.0f;
    float fraction = 0.0f;
    bool aimed = false;
    const bool ok = ps && IsLocalShot(cgameGlob, shooter)
                        ? LocalShotSetup(localClientNum, cgameGlob, ps, weapon, flashTag, &minSpread, &maxSpread,
                                         &fraction, &aimed, setup)
                        : RemoteShotSetup(localClientNum, cgameGlob, shooter, def, flashTag, event, local,
                                          &minSpread, &maxSpread, &fraction, &aimed, setup);
    if (!ok)
        return false;
    // Aiming replaces only the lower bound, and the fraction still widens the shot. From 2 to 6 at
    // fraction 0.5 the spread is 4; aimed with an adsSpread of 1 it is 1 + 5 * 0.5 = 3.5.
    if (aimed)
        minSpread = def->adsSpread;
    setup->spread = minSpread + (maxSpread - minSpread) * fraction;
    if (!std::isfinite(setup->spread))
        setup->spread = 0.0f;
    Vec3Copy(setup->muzzle, setup->origin);
    BulletFireParams &params = setup->params;
    params.weaponEntIndex = ENTITYNUM_WORLD;
    params.damageMultiplier = 1.0f;
    params.methodOfDeath = def->rifleBullet ? kModRifleBullet : kModPistolBullet;
    const bool selfCollision = vehicle_selfCollision && Dvar_GetBool(vehicle_selfCollision);
    // The trace skips this entity. With vehicle_selfCollision on, a vehicle's own number is not
    // passed, so its bullets can hit the vehicle itself.
    setup->ignoreEnt =
        shooter->nextState.eType == ET_VEHICLE && selfCollision ? ENTITYNUM_WORLD : shooter->nextState.number;
    params.ignoreEntIndex = setup->ignoreEnt;
    if (BG_IsSpreadWeaponClass(def->weaponClass)) {
        // A negative shot count becomes zero, so the pellet loop simply does not run.
        setup->pelletCount = std::max(def->shotCount, 0);
        setup->range = def->minDamageRange * BG_GetDamageRangeScale(weapon);
    } else {
        setup->pelletCount = 1;
        setup->range = CG_DvarFloat("bulletrange", 8192.0f);
    }
    // Doubles the pellets of spread and single-shot weapons alike, after either branch has set the
    // count: 8 become 16 and 1 becomes 2.
    if (Com_SessionMode_IsZombiesGame() && shooter->nextState.eType == ET_PLAYER && ps &&
        (BG_HasPerk(ps->perks, PERK_ROF) || BG_WeaponHasPerk(BG_GetViewmodelWeapon(ps), PERK_ROF)))
        setup->pelletCount *= 2;
    Vec3Copy(setup->tracerStart, params.origStart);
    return true;
}

void CG_SimulateBulletFire(const player_state_t *ps, int localClientNum, centity_t *shooter, const char *flashTag,
                           Weapon weapon, int event, bool local)
{
    // Looked up only to name the profiling scope, so an unknown weapon is no error here;
    // CG_DrawBulletImpacts turns it away.
    const WeaponVariantDef *variant = BG_IsKnownWeapon(weapon) ? BG_GetWeaponVariantDef(weapon) : nullptr;
    const PixNamedEventScope profile(PIXEventName(
        "CG_SimulateBulletFire(%s)", variant && variant->szInternalName ? variant->szInternalName : ""));
    BulletFireSetup setup;
    if (!CG_DrawBulletImpacts(localClientNum, shooter, flashTag, ps, weapon, event, local, &setup))
        return;
    // Seeding from the command time gives the same pellet pattern each time the same command is
    // simulated. A shooter without a player state has no such time and uses the clock.
    int32_t seed = ps ? ps->commandTime : Sys_Milliseconds();
    BG_SeedRandom(&seed);
    for (int pellet = 0; pellet < setup.pelletCount; ++pellet) {
        // A fresh copy per pellet, because the penetration walk changes start and damage
        // multiplier and would otherwise leak into the next pellet.
        BulletFireParams params = setup.params;
        Vec3Copy(setup.muzzle, params.start);
        // The seed is passed on from pellet to pellet, so the order of the loop is part of the
        // pattern.
        CG_CalcBulletEnd(&seed, setup.spread, setup.muzzle, params.end, params.dir, setup.axis[0], setup.axis[1],
                         setup.axis[2], setup.range, weapon, pellet, setup.pelletCount);
        params.damageMultiplier = 1.0f;
        params.ignoreEntIndex = setup.ignoreEnt;
        // A local shot skips the test and is simulated regardless.
        if (local || CG_ShouldSimulateBullet(localClientNum, &params)) {
            BulletTraceResults results;
            std::memset(&results, 0, sizeof(results));
            CG_SimulateBulletFire_Internal(&params, shooter, localClientNum, weapon, setup.tracerStart, true, local,
                                           &results);
        }
    }
}

// Runs one pellet from tracer to penetration. The order matters: tracer and near-miss sound come
// before the view test, so a bullet landing off screen is still seen and heard passing.
void CG_SimulateBulletFire_Internal(BulletFireParams *params, centity_t *shooter, int localClientNum, Weapon weapon,
                                    const vec3_t tracerStart, bool drawTracer, bool local,
                                    BulletTraceResults *results)
{
    const PixNamedEventScope profile("CG_SimulateBulletFire_Internal");
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!def)
        return;
    const bool hit = CG_BulletTrace(results, localClientNum, params, def, shooter, 0, false);
    if (CG_DvarInt("g_debugBullets", 0) > 1)
        CG_DebugLine(params->start, hit ? results->hitPos : params->end, kDebugColor, 0, 3000);
    if (!hit) {
        DrawTracer(localClientNum, shooter, weapon, def, drawTracer, tracerStart, params->end);
        bool reacted = false;
        BulletPath(localClientNum, shooter, def, params->start, params->end, &reacted);
        // No near-miss sound for the local shooter, nor when a dynamic entity reacted to the
        // bullet on its way.
        if (!local && !reacted) {
            vec3_t far;
            Vec3Mad(params->start, kMissDistance, params->dir, far);
            CG_BulletWhizby(localClientNum, def, params->dir, params->start, far);
        }
        return;
    }
    DrawTracer(localClientNum, shooter, weapon, def, drawTracer, tracerStart, results->hitPos);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Someone locked to the shooter, such as the player in the vehicle that fires, does not hear
    // its bullets whiz by.
    if (!local && cgameGlob->predictedPlayerState.viewlocked_entNum != shooter->nextState.number)
        CG_BulletWhizby(localClientNum, def, params->dir, params->start, results->hitPos);
    const float cutoff = CG_DvarFloat("fxfrustumCutoff", 1000.0f);
    // A cutoff of 0 turns the test off. Otherwise a hit point it rejects ends the pellet here,
    // with no impact, destructible damage or penetration walk.
    if (cutoff != 0.0f && R_CullPointOutsideFrustum(localClientNum, results->hitPos, cutoff))
        return;
    int flags = 0;
    if (def->weaponType == WEAPTYPE_BULLET ||
        (def->weaponType == WEAPTYPE_PROJECTILE && shooter->pose.eType == ET_VEHICLE))
        FirstHitEffects(localClientNum, shooter, weapon, def, params, results, &flags);
    // Such movers, weapons that do not penetrate and traces that began in solid all end after the
    // first hit's effects.
    const int hitEnt = Trace_GetEntityHitId(&results->trace);
    const centity_t *hitCent = hitEnt < CG_MAX_ENTITIES ? CG_GetEntity(localClientNum, hitEnt) : nullptr;
    if ((hitCent && CG_IsBulletDamageScriptMover(localClientNum, hitCent)) ||
        !Bullet_WeaponPenetrates(weapon) || results->trace.startsolid)
        return;
    Penetrate(localClientNum, shooter, weapon, def, params, results, flags);
}

// Lists where a bullet goes, without effects, in at most capacity records. A record's distance is
// the thickness passed there, or -1 if the bullet did not get through or this was not measured.
void CG_SimulateBullet(int *count, BulletFireParams *params, int localClientNum, Weapon weapon, centity_t *shooter,
                       BulletHitInfo *hits, int capacity, int chargeLevel)
{
    const PixNamedEventScope profile("CG_SimulateBullet");
    *count = 0;
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!def || capacity < 1)
        return;
    BulletTraceResults results;
    // A miss still yields one record, at the end of the range with ENTITYNUM_NONE, so a count of 0
    // means only that there was no usable weapon or no room.
    if (!CG_BulletTrace(&results, localClientNum, params, def, shooter, 0, false)) {
        BulletHitInfo &miss = hits[0];
        std::memset(&miss, 0, sizeof(miss));
        Vec3Copy(params->end, miss.position);
        miss.distance = -1.0f;
        miss.hitEntity = ENTITYNUM_NONE;
        *count = 1;
        return;
    }
    // Does not check the capacity itself; each caller must have a free slot. It returns the record
    // so that its distance can be filled in once the pass is traced.
    auto append = [&](const BulletTraceResults &r) -> BulletHitInfo & {
        BulletHitInfo &info = hits[(*count)++];
        Vec3Copy(r.hitPos, info.position);
        Vec3Copy(r.trace.normal, info.normal);
        info.surfaceType = SurfaceOf(&r);
        info.distance = -1.0f;
        info.hitEntity = Trace_GetEntityHitId(&r.trace);
        return info;
    };
    // The server's path: penetration by the shot's own type, none while it is switched off.
    if (results.trace.startsolid || def->bulletImpactExplode || !Bullet_WeaponPenetrates(weapon)) {
        append(results);
        return;
    }
    float scale = 1.0f;
    // A charge shot goes deeper with its level: at a multiplier of 1, level 3 triples the depth.
    // Level 0 would make each surface solid, so a scale of 0 becomes 1.
    if (def->fireType == FIRETYPE_CHARGESHOT) {
        scale = (bg_chargeShotPenetrationMultiplier ? Dvar_GetFloat(bg_chargeShotPenetrationMultiplier) : 1.0f) *
                static_cast<float>(chargeLevel);
        if (scale == 0.0f)
            scale = 1.0f;
    }
    const int limit = PassLimit(def);
    // Each round records the current hit before trying to pass it, so a limit of 5 gives at most 5
    // records, and the hit found by the last round's trace is not listed.
    for (int pass = 0; pass < limit && *count < capacity; ++pass) {
        BulletHitInfo &info = append(results);
        // Unlike Penetrate, this walk keeps no damage account: the thickness is recorded but does
        // not stop the bullet.
        const float depth = PenetrationDepth(weapon, SurfaceOf(&results), scale);
        if (depth <= 0.0f)
            return;
        vec3_t entry;
        Vec3Copy(results.hitPos, entry);
        if (!BG_AdvanceBulletThroughSurface(params, &results, kAdvance))
            return;
        PassResult step;
        TracePass(localClientNum, params, &results, def, shooter, entry, &step);
        if (!step.reverseHit && !step.exitFound)
            return;
        // Written only now because the thickness is known after both traces. The last surface
        // keeps its -1 when the bullet stays in it.
        info.distance = TravelledDistance(step, entry);
        if (!step.forwardHit)
            return;
    }
}

void CG_ComputeLocalPlayerAimTrace(BulletHitInfo *hits, int capacity, int *count)
{
    *count = 0;
    constexpr int localClientNum = 0;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || capacity < 1)
        return;
    centity_t *shooter = CG_GetEntity(localClientNum, localClientNum);
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    // The first weapon found wins: the vehicle seat's, then the turret's, then the one in hand.
    Weapon weapon = CG_GetVehicleSeatWeapon(ps, localClientNum);
    if (!weapon.weaponData)
        weapon = CG_GetViewTurretWeapon(localClientNum);
    if (!weapon.weaponData)
        weapon = BG_GetViewmodelWeapon(ps);
    BulletFireSetup setup;
    if (!CG_DrawBulletImpacts(localClientNum, shooter, "tag_flash", ps, weapon, EV_FIRE_WEAPON, true, &setup))
        return;
    // The same seed as CG_SimulateBulletFire uses for this player state, so the spread draw starts
    // from the same random sequence.
    int32_t seed = ps->commandTime;
    BG_SeedRandom(&seed);
    BulletFireParams params = setup.params;
    Vec3Copy(setup.muzzle, params.start);
    // Traces just pellet 0 of 1, whatever pellet count the setup holds.
    CG_CalcBulletEnd(&seed, setup.spread, setup.muzzle, params.end, params.dir, setup.axis[0], setup.axis[1],
                     setup.axis[2], setup.range, weapon, 0, 1);
    params.damageMultiplier = 1.0f;
    // Charge level 0 means the plain penetration depth, because CG_SimulateBullet turns a zero
    // scale into 1.
    CG_SimulateBullet(count, &params, localClientNum, weapon, shooter, hits, capacity, 0);
}

// World position and axes of a named tag on an entity's model. False on a bad argument, a missing
// model object or a tag that cannot be found; callers should then not use origin and axis.
bool CG_GetEntityTagOrientation(int localClientNum, const centity_t *cent, const char *tagName, vec3_t origin,
                                vec3_t axis[3])
{
    if (!cent || !tagName || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return false;
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    // Only looks the name up and does not add it. A result of 0 means no such string is known, so
    // no tag can carry it.
    const unsigned int name = SL_FindString(tagName);
    return obj && name && CG_DObjGetWorldTagMatrix(&cent->pose, obj, name, axis, origin);
}

bool CG_GetEntityTagOrigin(int localClientNum, const centity_t *cent, const char *tagName, vec3_t out)
{
    vec3_t axis[3];
    return CG_GetEntityTagOrientation(localClientNum, cent, tagName, out, axis);
}

// Same lookup on the first-person weapon model, which has its own object handle and takes its pose
// from the client globals instead of an entity.
bool CG_GetViewModelTagOrientation(int localClientNum, const char *tagName, vec3_t origin, vec3_t axis[3])
{
    if (!tagName || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return false;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    DObj *obj = Com_GetClientDObj(CG_GetViewModelDObjHandle(localClientNum), localClientNum);
    const unsigned int name = SL_FindString(tagName);
    return cgameGlob && obj && name && CG_DObjGetWorldTagMatrix(&cgameGlob->viewModelPose, obj, name, axis, origin);
}

// The point the player sees and aims from: a turret's player tag, the vehicle's view for its
// driver, else his own eyes. False for a turret number out of range or a vehicle view that cannot
// be had.
bool CG_GetPlayerViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin)
{
    const uint32_t eFlags = static_cast<uint32_t>(ps->eFlags);
    if (eFlags & EF_TURRET) {
        const int turret = ps->viewlocked_entNum;
        // Checked before the number is used to look up the entity.
        if (turret < 0 || turret >= CG_MAX_ENTITIES || turret == ENTITYNUM_NONE)
            return false;
        const centity_t *cent = CG_GetEntity(localClientNum, turret);
        // A manned turret without a model object or a tag_player ends the game session with an
        // error instead of returning false.
        if (!Com_GetClientDObj(turret, localClientNum))
            Com_Error(ERR_DROP, "\x15" "CG_GetPlayerViewOrigin: Unable to get DObj for turret entity %i", turret);
        vec3_t axis[3];
        if (!CG_GetEntityTagOrientation(localClientNum, cent, "tag_player", origin, axis))
            Com_Error(ERR_DROP, "\x15" "CG_GetPlayerViewOrigin: Couldn't find [tag_player] on turret\n");
        const WeaponDef *def = BG_GetKnownWeaponDef(BG_GetViewmodelWeapon(ps));
        if (def) {
            vec3_t offset;
            // Shifts the view from the tag along the player's view axes by an offset that depends
            // on how far he is aiming. Without a known weapon the bare tag position is used.
            BG_CalcWeaponStanceOffset(ps->fWeaponPosFrac, def, offset);
            vec3_t viewAxis[3];
            AnglesToAxis(ps->viewangles, viewAxis);
            for (int i = 0; i < 3; ++i)
                Vec3Mad(origin, offset[i], viewAxis[i], origin);
        }
        return true;
    }
    // Only position 0 takes the vehicle's view; passengers go on to the ordinary eye position
    // below.
    if ((eFlags & EF_VEHICLE) && ps->vehiclePos == 0)
        return CG_GetVehicleViewOrigin(localClientNum, ps, origin);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    BG_GetPlayerEyePosition(ps, origin, cgameGlob ? cgameGlob->time : 0);
    return true;
}

// Last gate before an impact is drawn, for first hits and penetration hits alike. An entity number
// out of range draws nothing.
void CG_ImpactEventIfClientSide(int hitEnt, int localClientNum, const centity_t *shooter, Weapon weapon,
                                const vec3_t start, const vec3_t hitPos, const BulletTraceResults *results,
                                int surfType, int event, int flags, int surfFlags, int bone)
{
    (void)event;
    if (hitEnt < 0 || hitEnt >= CG_MAX_ENTITIES)
        return;
    const centity_t *hit = CG_GetEntity(localClientNum, hitEnt);
    // While client-side bullets are on, hits on players and actors draw no impact from here; world
    // and other entity hits still do.
    if (CG_ClientSideBullets() && IsCharacter(hit))
        return;
    CG_BulletImpact(start, hitPos, localClientNum, shooter->nextState.number, hitEnt, weapon, results->trace.normal,
                    surfType, flags, surfFlags, bone);
}

bool CG_ClientSideBullets()
{
    // If the setting does not exist, client-side bullets count as on.
    const dvar_t *dvar = CG_FindDvar("sv_clientSideBullets");
    return dvar ? Dvar_GetBool(dvar) : true;
}
