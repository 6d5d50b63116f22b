/*
 * Finds the spot and orientation for a turret by sweeping a box down in front of its carrier, then
 * settling it on the ground with four foot traces. The server and client entry points each build
 * an eye position at standing height and run the same test, so both sides work from the same
 * geometry; only the handler index, which picks the trace function, differs. Position and angles
 * are written even when the test refuses the spot, so the return value alone says whether it is
 * acceptable. The server entry also records the outcome in the player's weapon flags, while the
 * client entry only reports it.
 */
#include "turret/turret_placement.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_state.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_gameutils.h"
#include "universal/com_vector.h"

namespace {

// A sweep that stops before this fraction counts as blocked at its very start, even without a
// solid flag.
constexpr float kMinPlacementFraction = 0.0001f;
constexpr int kFeetCount = 4;

// Adapts the server trace to the table's signature by supplying a freshly initialised ignore list,
// which that trace takes as an extra argument.
void G_TurretTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                   int passEntityNum, int contentmask)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(results, start, mins, maxs, end, passEntityNum, contentmask, &params);
}

void TurretTrace(int handler, TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs,
                 const vec3_t end, int passEntityNum)
{
    // The handler indexes the table directly, so it has to be in range before the call below.
    ASSERT((handler >= 0 && handler < TURRET_HANDLER_COUNT));
    *results = {};
    // The result is preset to a full-length sweep, so a field the chosen trace function does not
    // write still has a defined value.
    results->fraction = 1.0f;
    results->partIndex = TRACE_PART_INDEX_NONE;
    turretPlacementTraces[handler](results, start, mins, maxs, end, passEntityNum, TURRET_PLACEMENT_CONTENTS);
}

constexpr float kLeanRoll = 16.0f;
constexpr float kLeanDistance = 20.0f;
constexpr float kDebugTraceColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kDebugFootHitColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kDebugFootHangingColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};

bool IsMicrowave(int flags)
{
    return (flags & TURRET_FLAG_MICROWAVE) != 0;
}

// Feet in order: (+fx, +fy), then the corners (-fx, +fy), (-fx, -fy), (+fx, -fy).
void TurretFootPosition(const vec3_t origin, const vec3_t axis[3], const vec3_t offset, int foot, vec3_t out)
{
    // Opposite feet are two entries apart, which the diagonal arithmetic in BG_TurretPlaceFeet
    // relies on; reordering the rows would break it. With offset (10, 8, 4), foot 2 lies 10 back,
    // 8 to the right and 4 up from the origin, measured along the turret's axes.
    static const float kSigns[kFeetCount][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    Vec3Copy(origin, out);
    Vec3Mad(out, offset[0] * kSigns[foot][0], axis[0], out);
    Vec3Mad(out, offset[1] * kSigns[foot][1], axis[1], out);
    Vec3Mad(out, offset[2], axis[2], out);
}

} // namespace

// The order must match the handler values: entry 0 is the client's trace, entry 1 the server's.
TurretPlacementTraceFn turretPlacementTraces[TURRET_HANDLER_COUNT] = {CG_TraceCapsule, G_TurretTrace};

bool BG_TurretPlacementTest(int handler, int carrierClientNum, const vec3_t carrierOrigin, const vec3_t eye,
                            const vec3_t viewAngles, vec3_t outOrigin, vec3_t outAngles, int flags)
{
    // Set first so that every early refusal still returns an upright turret facing the carrier's
    // yaw.
    Vec3Set(outAngles, 0.0f, viewAngles[1], 0.0f);
    const float traceDist = Dvar_GetFloat(Com_SessionMode_IsZombiesGame() ? turret_placement_trace_dist_zm
                                                                           : turret_placement_trace_dist) +
                            Dvar_GetFloat(turret_placement_trace_radius_canon_safety);
    vec3_t direction;
    // The pitch comes from the dvar, not from the view, so looking up or down does not move the
    // spot; only yaw does.
    BG_GetViewDirection(Dvar_GetFloat(turret_placement_trace_pitch), viewAngles[1], direction, nullptr, nullptr);
    const bool microwave = IsMicrowave(flags);
    vec3_t start;
    Vec3Copy(eye, start);
    if (Dvar_GetBool(turretplacement_useTraceOffset))
        start[2] += Dvar_GetFloat(microwave ? microwave_turretplacement_traceOffset : turretplacement_traceOffset);
    vec3_t top;
    Vec3Mad(start, traceDist, direction, top);
    vec3_t bottom;
    Vec3Copy(top, bottom);
    // The sweep is as long as the start is high above the carrier's origin. With the start 60
    // above it and a direction that falls 10 over the trace distance, the sweep runs from 50 above
    // to 10 below the carrier's origin, so somewhat lower ground is still found.
    bottom[2] -= start[2] - carrierOrigin[2];
    const float boxMin = Dvar_GetFloat(microwave ? microwave_turret_placement_trace_mins : turret_placement_trace_mins);
    const float boxMax = Dvar_GetFloat(microwave ? microwave_turret_placement_trace_maxs : turret_placement_trace_maxs);
    const vec3_t mins = {boxMin, boxMin, boxMin};
    const vec3_t maxs = {boxMax, boxMax, boxMax};
    if (Dvar_GetBool(turret_placement_debug))
        CG_DebugSweptBox(top, bottom, mins, maxs, kDebugTraceColor, 1, 0);
    TraceResults trace;
    TurretTrace(handler, &trace, top, mins, maxs, bottom, carrierClientNum);
    for (int i = 0; i < 3; ++i)
        outOrigin[i] = top[i] + (bottom[i] - top[i]) * trace.fraction;
    if (trace.allsolid || trace.startsolid || trace.fraction < kMinPlacementFraction ||
        trace.normal[2] < Dvar_GetFloat(turret_placement_trace_min_normal)) {
        // A refused spot keeps its horizontal position but takes the carrier's height, since the
        // stopping height of this sweep is not usable.
        outOrigin[2] = carrierOrigin[2];
        return false;
    }
    // The trace gives the box's centre; this lowers it by the upper extent, which reaches the
    // underside when the box is symmetric.
    outOrigin[2] -= boxMax;
    // Only world geometry can carry a turret; on another entity the lowered origin and the
    // yaw-only angles are returned.
    if (trace.hitType != TRACE_HITTYPE_ENTITY || trace.hitId != ENTITYNUM_WORLD)
        return false;
    vec3_t axis[3];
    Vec3Copy(trace.normal, axis[2]);
    // Normal cross direction gives left, and left cross normal gives forward, so the turret faces
    // along the view yaw while tilted to the surface.
    Vec3Cross(axis[2], direction, axis[1]);
    Vec3Cross(axis[1], axis[2], axis[0]);
    const bool settled = BG_TurretPlaceFeet(handler, carrierClientNum, &trace, axis, outOrigin);
    // Must follow the foot placement, which rewrites the axes; the angles are updated even if too
    // many feet hang.
    AxisToAngles(axis, outAngles);
    return settled;
}

bool BG_TurretPlaceFeet(int handler, int carrierClientNum, const TraceResults *trace, vec3_t axis[3], vec3_t origin)
{
    vec3_t offset;
    Dvar_GetVec3(turret_placement_feet_offset, offset);
    const float reach = Dvar_GetFloat(turret_placement_feet_trace_dist_z);
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    vec3_t feet[kFeetCount];
    float drop[kFeetCount];
    bool hanging[kFeetCount];
    int hangingCount = 0;
    const bool debug = Dvar_GetBool(turret_placement_debug);
    for (int foot = 0; foot < kFeetCount; ++foot) {
        TurretFootPosition(origin, axis, offset, foot, feet[foot]);
        vec3_t end;
        Vec3Mad(feet[foot], -reach, axis[2], end);
        TraceResults footTrace;
        TurretTrace(handler, &footTrace, feet[foot], zero, zero, end, carrierClientNum);
        hanging[foot] = footTrace.hitType == TRACE_HITTYPE_NONE;
        if (debug)
            CG_DebugLine(feet[foot], end, hanging[foot] ? kDebugFootHangingColor : kDebugFootHitColor, 1, 0);
        // The foot starts offset[2] above the origin's plane, so that part is subtracted to get
        // the ground's depth below the plane. With reach 30, offset 10 and fraction 0.5 the drop
        // is 5; at fraction 0.2 it is -4, ground above the plane.
        drop[foot] = hanging[foot] ? 0.0f : footTrace.fraction * reach - offset[2];
        hangingCount += hanging[foot];
        Vec3Mad(feet[foot], -drop[foot], axis[2], feet[foot]);
    }
    // A hanging foot borrows the drop of its diagonal partner.
    for (int foot = 0; foot < kFeetCount; ++foot) {
        // This changes only the settling depth below; the foot positions used for the tilt are
        // already fixed. If both feet of a diagonal hang, both drops stay 0.
        if (hanging[foot])
            drop[foot] = drop[(foot + 2) % kFeetCount];
    }
    // The deeper diagonal average wins. Drops of 2, 5, 4 and 3 give averages of 3 and 4, so the
    // origin moves down by 4.
    const float settle = std::max((drop[0] + drop[2]) * 0.5f, (drop[1] + drop[3]) * 0.5f);
    Vec3Mad(origin, -settle, axis[2], origin);
    vec3_t diagonal02;
    vec3_t diagonal13;
    Vec3Sub(feet[0], feet[2], diagonal02);
    Vec3Sub(feet[1], feet[3], diagonal13);
    vec3_t up;
    // The two diagonals span the plane nearest the four feet, and their order makes the cross
    // product point up. The height offset shared by all feet cancels out in the subtractions.
    Vec3Cross(diagonal02, diagonal13, up);
    const float length = Vec3Length(up);
    // Degenerate diagonals give a zero length; dividing by 1 instead avoids a division by zero.
    Vec3Scale(up, 1.0f / (length > 0.0f ? length : 1.0f), axis[2]);
    vec3_t forward;
    Vec3Copy(axis[0], forward);
    Vec3Cross(axis[2], forward, axis[1]);
    Vec3Cross(axis[1], axis[2], axis[0]);
    // Three grounded feet are enough. Origin and axes have been changed by now whatever the
    // result.
    return hangingCount <= 1;
}

bool G_CanPlayerPlaceTurret(player_state_t *ps, vec3_t outOrigin, vec3_t outAngles, const entity_state_t *turretState)
{
    // A player on a turret has no eye of his own to place from.
    if (ps->eFlags & EF_TURRET) {
        // The outputs fall back to the player's own position and view, so they are defined
        // although no test ran.
        Vec3Copy(ps->origin, outOrigin);
        Vec3Copy(ps->viewangles, outAngles);
        ps->weapFlags |= PWF_PLACEMENT_BLOCKED;
        return false;
    }
    vec3_t eye;
    BG_GetPlayerEyePosition(ps, eye, ps->commandTime);
    // The test always starts at standing eye height.
    eye[2] += static_cast<float>(Dvar_GetInt(player_standingViewHeight)) - ps->viewHeightCurrent;
    const bool placed = BG_TurretPlacementTest(TURRET_HANDLER_SERVER, ps->clientNum, ps->origin, eye, ps->viewangles,
                                               outOrigin, outAngles, turretState->lerp.u.turret.flags);
    // Mantling refuses even a good spot, yet the outputs still hold what the test found.
    if ((ps->pm_flags & PMF_MANTLE) || !placed) {
        ps->weapFlags |= PWF_PLACEMENT_BLOCKED;
        return false;
    }
    // The flag is widened to 64 bits before it is inverted, so the mask leaves all other weapon
    // flags alone, including those in the upper half.
    ps->weapFlags &= ~static_cast<uint64_t>(PWF_PLACEMENT_BLOCKED);
    return true;
}

bool CG_TurretPlacementForCarrier(int localClientNum, const entity_state_t *turret, vec3_t outOrigin, vec3_t outAngles)
{
    const int flags = turret->lerp.u.turret.flags;
    const int carrier = turret->otherEntityNum;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Rejects a bad carrier number before it indexes the client info. This return and the
    // invalid-info one below leave both outputs untouched.
    if (!(flags & TURRET_FLAG_CARRIED) || carrier < 0 || carrier >= CG_MAX_CLIENTS || !cgameGlob)
        return false;
    vec3_t origin;
    vec3_t eye;
    vec3_t angles;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (cgameGlob->nextSnap && ps.clientNum == carrier) {
        // The local player: what his prediction says, from standing eye height as on the server.
        Vec3Copy(ps.origin, origin);
        Vec3Copy(ps.viewangles, angles);
        BG_GetPlayerEyePosition(&ps, eye, ps.commandTime);
        // Replaces the current view height with the standing one: at a standing height of 60 and a
        // current height of 40 the eye rises by 20, so crouching does not change the spot.
        eye[2] += static_cast<float>(Dvar_GetInt(player_standingViewHeight)) - ps.viewHeightCurrent;
    } else {
        if (!cgameGlob->clientinfo[carrier].infoValid) {
            Com_PrintWarning(CON_CHANNEL_PLAYERWEAP,
                             "Sentry [%d] isBeingCarried but the client info [%d] is invalid! Script should ensure "
                             "that this doesn't happen.\n",
                             turret->number, carrier);
            return false;
        }
        const centity_t *cent = CG_GetEntity(localClientNum, carrier);
        Vec3Copy(cent->pose.origin, origin);
        Vec3Copy(cent->pose.angles, angles);
        // Another player's eye is rebuilt from his entity's origin, the standing height and his
        // lean, as no player state is used for him here.
        Vec3Copy(origin, eye);
        eye[2] += static_cast<float>(Dvar_GetInt(player_standingViewHeight));
        const float lean = cent->nextState.lerp.u.player.leanf;
        // A lean that is not a finite number counts as none, which keeps it from spoiling the eye
        // position and the traces that start there.
        Com_OffsetPositionByLean(eye, angles[1], std::isfinite(lean) ? lean : 0.0f, kLeanRoll, kLeanDistance);
    }
    return BG_TurretPlacementTest(TURRET_HANDLER_CLIENT, carrier, origin, eye, angles, outOrigin, outAngles, flags);
}
