/*
 * Supplies the views beside the player's own: script slots that follow entities, the dolly or
 * weapon camera, the server's scripted camera and debug views kept from earlier frames.
 * CG_UpdateScriptExtraCams refreshes the slots and moves curCameraIndex on; the position, mode,
 * fov and view functions then read that index, so it has to run before them. CgViewSaveScope keeps
 * the client's view and visibility data while another view takes their place. The rest adjusts a
 * placed view: the capture offset and the trace that keeps a camera out of solid geometry.
 */
#include "cgame/cg_camera_extra.h"

#include <cstdio>

#include "bgame/bg_pmove.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trace.h"
#include "client/cl_debug.h"
#include "client/client.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_extracam.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

// The value of r_missile_cam_debug_display that brings in the stored debug views. Other non-zero
// values still draw the slot markers and count as a reason to draw the extra camera.
constexpr int kCameraDebugExtraCams = 3;
constexpr float kDebugAxisSize = 40.0f;

struct CgDebugView {
    vec3_t origin;
    vec3_t angles;
};
// The debug views keep their contents for the whole process.
CgDebugView s_debugExtraCamSlots[MAX_NUM_SCRIPT_EXTRA_CAMS];
// Filled by CG_SaveMultiExtraCamDebugView with the view just placed and copied into a slot by
// CG_ApplyMultiExtraCamDebugView when a capture is asked for.
CgDebugView s_debugCurrentView;

int MissileCamDebugDisplay()
{
    return CG_DvarInt("r_missile_cam_debug_display", 0);
}

// The client entity a camera follows, when it is in the next snapshot.
const centity_t *PresentEntity(int localClientNum, int entityNum)
{
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
        return nullptr;
    const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    return (cent->flags & CENT_FLAG_NEXT_VALID) ? cent : nullptr;
}

// Says only that a number was set, and that number may still be out of range. Use SlotValid before
// a slot is chosen or its entity looked up.
bool SlotInUse(const cg_script_extra_cams_t &cams, int slot)
{
    return cams.entityNums[slot] != ENTITYNUM_NONE;
}

bool SlotValid(const cg_script_extra_cams_t &cams, int slot)
{
    return SlotInUse(cams, slot) && cams.entityNums[slot] >= 0 && cams.entityNums[slot] < CG_MAX_ENTITIES;
}

void DrawSlotDebug(const cg_script_extra_cams_t &cams)
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < MAX_NUM_SCRIPT_EXTRA_CAMS; ++i) {
        char text[8];
        std::snprintf(text, sizeof(text), "%d", i);
        CL_AddDebugString(cams.origins[i], kWhite, 1.0f, text, 1);
        vec3_t axis[3];
        AnglesToAxis(cams.angles[i], axis);
        CL_AddDebugAxis(cams.origins[i], axis, kDebugAxisSize, 0, 1);
    }
}

// The next slot in use after the current one, cyclically; -1 when none is.
int NextSlot(const cg_script_extra_cams_t &cams)
{
    // Without a current slot the search begins after the last one, so slot 0 is tried first. The
    // loop runs a full circle and ends on the current slot, so a single slot in use is chosen
    // again each time. With slots 0 and 2 in use, 0 leads to 2 and 2 leads back to 0.
    const int current = cams.curCameraIndex >= 0 && cams.curCameraIndex < MAX_NUM_SCRIPT_EXTRA_CAMS
                            ? cams.curCameraIndex
                            : MAX_NUM_SCRIPT_EXTRA_CAMS - 1;
    for (int step = 1; step <= MAX_NUM_SCRIPT_EXTRA_CAMS; ++step) {
        const int slot = (current + step) % MAX_NUM_SCRIPT_EXTRA_CAMS;
        if (SlotValid(cams, slot))
            return slot;
    }
    return -1;
}

// Writes the axis alone; the caller's view angles keep their old values.
void LookAt(const vec3_t from, const vec3_t to, vec3_t axis[3])
{
    vec3_t dir, angles;
    Vec3Sub(to, from, dir);
    Vec3ToAngles(dir, angles);
    AnglesToAxis(angles, axis);
}

} // namespace

// Has to run before the slots are read: a slot left at zero would name entity 0 instead of none.
// Index -1 keeps CG_ScriptedExtraCamActive false until an update finds a usable slot.
void CG_InitScriptExtraCams(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    cg_script_extra_cams_t &cams = cgameGlob->scriptExtraCam;
    for (int i = 0; i < MAX_NUM_SCRIPT_EXTRA_CAMS; ++i) {
        cams.entityNums[i] = ENTITYNUM_NONE;
        cams.fovs[i] = 65.0f;
    }
    cams.curCameraIndex = -1;
    cams.active = 0;
    cams.requested = 0;
}

// Needs both dvars: a slot number of 0 or more, and the display set to the extra camera mode. The
// default of -1 keeps it off.
bool CG_MultiExtraCamDebugActive()
{
    return CG_DvarInt("r_multi_extracam_debug", -1) >= 0 && MissileCamDebugDisplay() == kCameraDebugExtraCams;
}

// Each call moves to the next slot, so the slots take turns. A second call in the same frame would
// skip one.
void CG_UpdateScriptExtraCams(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    cg_script_extra_cams_t &cams = cgameGlob->scriptExtraCam;
    if (CG_MultiExtraCamDebugActive()) {
        // The debug views replace the slots' positions but leave their entity numbers alone, so
        // the normal branch can fill them again later. All slots take part here, in use or not.
        for (int i = 0; i < MAX_NUM_SCRIPT_EXTRA_CAMS; ++i) {
            Vec3Copy(s_debugExtraCamSlots[i].origin, cams.origins[i]);
            Vec3Copy(s_debugExtraCamSlots[i].angles, cams.angles[i]);
        }
        const int next = cams.curCameraIndex + 1;
        cams.curCameraIndex = next >= MAX_NUM_SCRIPT_EXTRA_CAMS || next < 0 ? 0 : next;
        cams.active = 1;
    } else {
        // The active flag is overwritten from requested on each normal update, which also ends the
        // value forced on by the debug branch. A lasting change has to go into requested.
        cams.active = cams.requested;
        for (int i = 0; i < MAX_NUM_SCRIPT_EXTRA_CAMS; ++i) {
            // Client scripts set the numbers: one that names no client entity is left out.
            const int entityNum = cams.entityNums[i];
            if (!SlotInUse(cams, i) || entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
                continue;
            const centity_t *cent = CG_GetEntity(localClientNum, entityNum);
            Vec3Copy(cent->pose.origin, cams.origins[i]);
            Vec3Copy(cent->pose.angles, cams.angles[i]);
        }
        // Gives -1 when no slot names a valid entity. The active flag may then still be set, but
        // CG_ScriptedExtraCamActive reports false.
        cams.curCameraIndex = NextSlot(cams);
    }
    if (MissileCamDebugDisplay() != 0)
        DrawSlotDebug(cams);
}

// Leaves out untouched when there is nothing to report, so the caller has to set validMask
// beforehand. Missile and dolly cameras use position 0 alone; script cameras fill one entry and
// one bit per slot, so slots 0 and 2 give a mask of 5.
void CG_GetExtraCamPositions(int localClientNum, ExtraCamPositions *out)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    if (CG_IsMissileCameraActive(localClientNum)) {
        CG_GetViewlockedEntityOrigin(localClientNum, out->positions[0]);
        out->validMask = 1;
        return;
    }
    if (CG_IsDollyExtraCamActive(localClientNum)) {
        Vec3Copy(cgameGlob->extraCamOrigin, out->positions[0]);
        out->validMask = 1;
        return;
    }
    const cg_script_extra_cams_t &cams = cgameGlob->scriptExtraCam;
    // Tests the flag rather than the current index, because all slots are reported and not just
    // the one whose turn it is. With no slot in use it returns without falling through to the
    // debug view.
    if (cams.active) {
        const bool debug = CG_MultiExtraCamDebugActive();
        int mask = 0;
        vec3_t positions[MAX_NUM_SCRIPT_EXTRA_CAMS];
        for (int i = 0; i < MAX_NUM_SCRIPT_EXTRA_CAMS; ++i) {
            if (debug || SlotInUse(cams, i)) {
                Vec3Copy(cams.origins[i], positions[i]);
                mask |= 1 << i;
            }
        }
        if (mask) {
            for (int i = 0; i < MAX_NUM_SCRIPT_EXTRA_CAMS; ++i)
                if (mask & (1 << i))
                    Vec3Copy(positions[i], out->positions[i]);
            out->validMask = mask;
        }
        return;
    }
    if (MissileCamDebugDisplay() == kCameraDebugExtraCams) {
        Vec3Copy(s_debugExtraCamSlots[0].origin, out->positions[0]);
        out->validMask = 1;
    }
}

bool CG_ShouldDrawExtraCam(int localClientNum)
{
    if (!R_ExtraCamIsAvailable() || !CL_IsLocalClientInGame(localClientNum))
        return false;
    if (CG_IsDollyExtraCamActive(localClientNum) || CG_ScriptedExtraCamActive(localClientNum))
        return true;
    // A debug display keeps the extra camera drawn even when no camera is up. In the extra camera
    // mode, CG_GetExtraCamPositions then answers with debug slot 0.
    return MissileCamDebugDisplay() != 0;
}

// Goes by the active flag, so it can be true while the index is -1. Code that reads a slot needs
// CG_ScriptedExtraCamActive instead.
bool CG_IsScriptExtraCamRendering(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    return !CG_IsMissileCameraActive(localClientNum) && !CG_IsDollyExtraCamActive(localClientNum) &&
           cgameGlob->scriptExtraCam.active;
}

// The camera index is written for the quarter mode alone; in full mode the field keeps whatever
// the caller put there.
void CG_GetExtraCamRenderMode(int localClientNum, ExtraCamRenderMode *out)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    if (!CG_IsMissileCameraActive(localClientNum) && !CG_IsDollyExtraCamActive(localClientNum) &&
        CG_ScriptedExtraCamActive(localClientNum)) {
        out->cameraIndex = cgameGlob->scriptExtraCam.curCameraIndex;
        out->mode = R_EXTRACAM_RENDER_QUARTER;
        return;
    }
    out->mode = R_EXTRACAM_RENDER_FULL;
}

// Call it only while CG_ScriptedExtraCamActive is true: an index of -1 would read in front of the
// fov array.
float CG_GetScriptExtraCamFov(int localClientNum)
{
    ASSERT_MSG((CG_ScriptedExtraCamActive(localClientNum)), "(CG_ScriptedExtraCamActive(localClientNum))");
    const cg_script_extra_cams_t &cams = CG_GetRunningLocalClientGlobals(localClientNum)->scriptExtraCam;
    return cams.fovs[cams.curCameraIndex];
}

// Sets position and angles but not viewaxis, which has to be built from the angles before the view
// is used. CG_CalcExtraCamView leaves the axis in the same state.
void CG_CalcScriptExtraCamView(int localClientNum)
{
    ASSERT_MSG((CG_ScriptedExtraCamActive(localClientNum)), "(CG_ScriptedExtraCamActive( localClientNum ))");
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const cg_script_extra_cams_t &cams = cgameGlob->scriptExtraCam;
    const int index = cams.curCameraIndex;
    ASSERT_MSG((index >= 0 && index < MAX_NUM_SCRIPT_EXTRA_CAMS),
               "scriptExtraCam->curCameraIndex doesn't index MAX_NUM_SCRIPT_EXTRA_CAMS\n\t%i not in [0, %i)", index,
               MAX_NUM_SCRIPT_EXTRA_CAMS);
    Vec3Copy(cams.origins[index], cgameGlob->refdef.vieworg);
    Vec3Copy(cams.angles[index], cgameGlob->refdefViewAngles);
}

void CG_CalcExtraCamView(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    Vec3Copy(cgameGlob->extraCamOrigin, cgameGlob->refdef.vieworg);
    Vec3Copy(cgameGlob->extraCamAngles, cgameGlob->refdefViewAngles);
}

void CG_GetExtraCamOrigin(int localClientNum, vec3_t origin)
{
    Vec3Copy(CG_GetRunningLocalClientGlobals(localClientNum)->extraCamOrigin, origin);
}

// Writes a position in every case: an entity number out of range gives the predicted player's own
// origin.
void CG_GetViewlockedEntityOrigin(int localClientNum, vec3_t origin)
{
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const int entityNum = cgameGlob->predictedPlayerState.viewlocked_entNum;
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES) {
        Vec3Copy(cgameGlob->predictedPlayerState.origin, origin);
        return;
    }
    Vec3Copy(CG_GetEntity(localClientNum, entityNum)->pose.origin, origin);
}

// Has to run after the frame's view is placed and before CG_ApplyMultiExtraCamDebugView, which may
// overwrite that view. There is one set of debug views for the process, so the primary local
// client alone may write it.
void CG_SaveMultiExtraCamDebugView(int localClientNum)
{
    if (!Com_LocalClient_IsPrimary(localClientNum) || MissileCamDebugDisplay() != kCameraDebugExtraCams)
        return;
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    Vec3Copy(cgameGlob->refdef.vieworg, s_debugCurrentView.origin);
    Vec3Copy(cgameGlob->refdefViewAngles, s_debugCurrentView.angles);
}

void CG_ApplyMultiExtraCamDebugView(int localClientNum)
{
    if (!Com_LocalClient_IsPrimary(localClientNum) || MissileCamDebugDisplay() != kCameraDebugExtraCams)
        return;
    const int wanted = CG_DvarInt("r_multi_extracam_debug", -1);
    // Clamps to slots 0 to 3: -1 gives 0 and 7 gives 3.
    const int slot = wanted < 0 ? 0 : (wanted > 3 ? 3 : wanted);
    const dvar_t *display = CG_FindDvar("r_missile_cam_debug_display");
    // The dvar's modified flag serves as the capture trigger. Clearing it at once makes the
    // capture happen a single time; otherwise the slot would follow the moving view on every call.
    if (display && Dvar_GetModified(display)) {
        Dvar_ClearModified(display);
        s_debugExtraCamSlots[slot] = s_debugCurrentView;
    }
    // With a slot number chosen, CG_UpdateScriptExtraCams shows the stored views through the
    // script slots and the view here stays put. A negative number moves this view itself to slot
    // 0.
    if (wanted >= 0)
        return;
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    Vec3Copy(s_debugExtraCamSlots[slot].origin, cgameGlob->refdef.vieworg);
    Vec3Copy(s_debugExtraCamSlots[slot].angles, cgameGlob->refdefViewAngles);
    vec3_t axis[3];
    AnglesToAxis(cgameGlob->refdefViewAngles, axis);
    CL_AddDebugAxis(cgameGlob->refdef.vieworg, axis, kDebugAxisSize, 0, 1);
}

bool CG_ScrCamActive(int localClientNum)
{
    return (CG_GetRunningLocalClientGlobals(localClientNum)->scrCam.flags & CG_SCRCAM_ACTIVE) != 0;
}

void CG_CalcScrCamView(int localClientNum)
{
    ASSERT_MSG((CG_ScrCamActive(localClientNum)), "(CG_ScrCamActive( localClientNum ))");
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_scr_cam_t &cam = cgameGlob->scrCam;
    cg_refdef_t &refdef = cgameGlob->refdef;
    // The server named the entities when it set the camera; one may have left the snapshot since,
    // and the camera then ends.
    const bool needsPosEntity = (cam.flags & CG_SCRCAM_ENTITY) ||
                                ((cam.flags & CG_SCRCAM_ENTITY_ANGLES) &&
                                 !(cam.flags & (CG_SCRCAM_LOOK_ENTITY | CG_SCRCAM_LOOK_POINT)));
    // The position entity is needed for its place, or for its angles when no look target overrides
    // them. Entity angles together with a look-at point and a fixed origin need no entity.
    const centity_t *posEntity = needsPosEntity ? PresentEntity(localClientNum, cam.posEntityNum) : nullptr;
    const centity_t *lookAtEntity =
        (cam.flags & CG_SCRCAM_LOOK_ENTITY) ? PresentEntity(localClientNum, cam.lookAtEntityNum) : nullptr;
    // Ends the camera before refdef is touched, so the view placed earlier stays whole for this
    // frame.
    if ((needsPosEntity && !posEntity) || ((cam.flags & CG_SCRCAM_LOOK_ENTITY) && !lookAtEntity)) {
        cam.flags &= ~CG_SCRCAM_ACTIVE;
        return;
    }
    // A camera riding an entity gets no axis here. Unless a look-at or entity angles flag sets one
    // below, the axis already in refdef remains.
    if (cam.flags & CG_SCRCAM_ENTITY) {
        Vec3Copy(posEntity->pose.origin, refdef.vieworg);
    } else {
        Vec3Copy(cam.origin, refdef.vieworg);
        AnglesToAxis(cam.angles, refdef.viewaxis);
    }
    // These come after the position because the direction is measured from it. A look-at entity
    // wins over a point, and either wins over the entity's angles.
    if (cam.flags & CG_SCRCAM_LOOK_ENTITY)
        LookAt(refdef.vieworg, lookAtEntity->pose.origin, refdef.viewaxis);
    else if (cam.flags & CG_SCRCAM_LOOK_POINT)
        LookAt(refdef.vieworg, cam.lookAtPoint, refdef.viewaxis);
    else if (cam.flags & CG_SCRCAM_ENTITY_ANGLES)
        AnglesToAxis(posEntity->pose.angles, refdef.viewaxis);
}

void CG_ApplyCaptureCamera(int localClientNum)
{
    const dvar_t *enable = CG_FindDvar("cg_captureCameraEnable");
    if (!enable || !Dvar_GetBool(enable))
        return;
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    cg_refdef_t &refdef = cgameGlob->refdef;
    vec3_t p = {0.0f, 0.0f, 0.0f}, r = {0.0f, 0.0f, 0.0f};
    if (const dvar_t *position = CG_FindDvar("cg_captureCameraPositionOffset"))
        Dvar_GetVec3(position, p);
    if (const dvar_t *rotation = CG_FindDvar("cg_captureCameraRotationOffset"))
        Dvar_GetVec3(rotation, r);
    // The offset runs along the view's own axes, so 10 in the first component moves the camera 10
    // units forward wherever it looks. It is applied before the rotation below and so follows the
    // unturned view.
    for (int i = 0; i < 3; ++i)
        refdef.vieworg[i] += p[0] * refdef.viewaxis[0][i] + p[1] * refdef.viewaxis[1][i] + p[2] * refdef.viewaxis[2][i];
    // The second and third components trade places: r.y is the roll, r.z the yaw.
    const vec3_t offsetAngles = {r[0], r[2], r[1]};
    vec3_t offset[3], turned[3];
    AnglesToAxis(offsetAngles, offset);
    // The offset is the left factor, which turns the view about its own axes instead of the
    // world's. The angles are then rebuilt so that both forms agree.
    AxisMultiply(offset, refdef.viewaxis, turned);
    AxisCopy(turned, refdef.viewaxis);
    AxisToAngles(refdef.viewaxis, cgameGlob->refdefViewAngles);
}

// Moves a capsule of radius 6 from start toward end, writes the place it reaches and returns the
// fraction covered. With slideUp, a blocked camera is raised and traced again, and the fraction
// then belongs to that second path.
float CG_CameraTrace(CgameGlobals *cgameGlob, const vec3_t start, const vec3_t end, int contentmask, vec3_t out,
                     bool slideUp, bool ignoreStartSolid)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool inVehicle = static_cast<uint32_t>(ps.eFlags) & EF_VEHICLE;
    const int rider = inVehicle ? ps.viewlocked_entNum : ps.clientNum;
    const int pass = ps.vehicleState.entity != ENTITYNUM_NONE ? ps.vehicleState.entity : rider;
    const vec3_t mins = {-6.0f, -6.0f, -6.0f}, maxs = {6.0f, 6.0f, 6.0f};
    TraceResults trace{};
    CG_TraceCapsule(&trace, start, mins, maxs, end, pass, contentmask);
    vec3_t delta;
    Vec3Sub(end, start, delta);
    // Starting in solid leaves no usable path, so the result is a point one unit toward the end
    // and a fraction of 0. With ignoreStartSolid the trace's own fraction is used instead.
    if (!ignoreStartSolid && trace.startsolid) {
        vec3_t dir;
        Vec3Copy(delta, dir);
        Vec3Normalize(dir);
        Vec3Add(start, dir, out);
        return 0.0f;
    }
    const float f = trace.fraction;
    if (f == 1.0f) {
        Vec3Copy(end, out);
        return 1.0f;
    }
    vec3_t point;
    if (f > 0.001f)
        Vec3Mad(start, f, delta, point);
    else
        Vec3Copy(start, point);
    if (!slideUp) {
        Vec3Copy(point, out);
        return f;
    }
    // The shorter the first path, the higher the new target: a fraction of 0.25 raises it by 24
    // units, and a block right at the start by the full 32. The second trace begins at start again
    // so that the raised point is not reached through a wall.
    point[2] += (1.0f - f) * 32.0f;
    TraceResults second{};
    CG_TraceCapsule(&second, start, mins, maxs, point, rider, contentmask);
    const float g = second.fraction;
    if (g > 0.001f) {
        Vec3Sub(point, start, delta);
        Vec3Mad(start, g, delta, out);
    } else {
        Vec3Copy(start, out);
    }
    return g;
}

// Create it before another view is written for the same client, and let it go once that view is
// finished. The client's globals must exist at both ends.
CgViewSaveScope::CgViewSaveScope(int localClientNum) : m_localClientNum(localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    m_refdef = cgameGlob->refdef;
    Vec3Copy(cgameGlob->refdefViewAngles, m_viewAngles);
    // The buffer is first made large enough for one client's view set, then cut to the size
    // R_DpvsSaveViews reports as kept.
    m_visibility.resize(sizeof(dpvsGlob.views[0]));
    const uint32_t kept = R_DpvsSaveViews(localClientNum, m_visibility.data(), uint32_t(m_visibility.size()));
    m_visibility.resize(kept);
}

// Restores refdef, angles and visibility together, since a view drawn with another camera's
// visibility data would lack parts of the scene. Scopes for one client have to end in reverse
// order.
CgViewSaveScope::~CgViewSaveScope()
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(m_localClientNum);
    cgameGlob->refdef = m_refdef;
    Vec3Copy(m_viewAngles, cgameGlob->refdefViewAngles);
    R_DpvsRestoreViews(m_localClientNum, m_visibility.data());
}
