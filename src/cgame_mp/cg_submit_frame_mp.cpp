#include "cgame_mp/cg_submit_frame_mp.h"

#include <cmath>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_cgame.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_view.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// Larger rectangles would overflow the renderer's scaling to the scene size.
constexpr int kMaxViewExtent = 16384;

struct SceneRefdef {
    refdef_t refdef;
    const GfxWorld *volumesWorld; // the world the fog and volume state was started in
    bool warned; // the last bad view was reported: one print until a view is good again
};

SceneRefdef s_scene[MAX_LOCAL_CLIENTS];
// The extra camera's view record: its own fog and volume state, apart from the main view's.
SceneRefdef s_extraScene[MAX_LOCAL_CLIENTS];
int s_submittedExtraCamFrames[MAX_LOCAL_CLIENTS];
int s_submittedFrames[MAX_LOCAL_CLIENTS];

bool Finite3(const float *v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool ValidExtent(int origin, int size)
{
    return size > 0 && size <= kMaxViewExtent && origin >= -kMaxViewExtent && origin <= kMaxViewExtent;
}

// Why the view cannot be drawn, or null when it can.
const char *BadViewReason(const cg_refdef_t &view)
{
    if (!ValidExtent(view.x, view.width) || !ValidExtent(view.y, view.height))
        return "rectangle";
    if (!std::isfinite(view.tanHalfFovX) || !std::isfinite(view.tanHalfFovY) || !(view.tanHalfFovX > 0.0f) ||
        !(view.tanHalfFovY > 0.0f))
        return "field of view";
    if (!Finite3(view.vieworg) || !Finite3(view.viewaxis[0]) || !Finite3(view.viewaxis[1]) ||
        !Finite3(view.viewaxis[2]))
        return "placement";
    return nullptr;
}

// A scene is built only inside the renderer's frame, as the scene adds are.
bool RendererDraws()
{
    return rg.registered && rg.inFrame && rgp.world;
}

bool BuildSceneRefdef(int localClientNum, SceneRefdef &kept, const refdef_t **out)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    ASSERT(out);
    *out = nullptr;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const cg_refdef_t &view = cgameGlob->refdef;
    if (const char *reason = BadViewReason(view)) {
        if (!kept.warned)
            Com_PrintWarning(CON_CHANNEL_CLIENT, "The view cannot be drawn: bad %s\n", reason);
        kept.warned = true;
        return false;
    }
    kept.warned = false;
    refdef_t &refdef = kept.refdef;
    refdef.x = view.x;
    refdef.y = view.y;
    refdef.width = view.width;
    refdef.height = view.height;
    refdef.tanHalfFovX = view.tanHalfFovX;
    refdef.tanHalfFovY = view.tanHalfFovY;
    // Both level-of-detail ramp sets follow the view's vertical field.
    refdef.lodTanHalfFov[0] = refdef.lodTanHalfFov[1] = view.tanHalfFovY;
    refdef.fov_x = std::isfinite(view.fov_x) ? view.fov_x : 0.0f;
    Vec3Copy(view.vieworg, refdef.vieworg);
    for (int i = 0; i < 3; ++i)
        Vec3Copy(view.viewaxis[i], refdef.viewaxis[i]);
    refdef.time = view.time;
    refdef.frameTime = view.frameTime;
    refdef.zNear = 0.0f; // the renderer's default near plane
    refdef.blurRadius = std::isfinite(view.blurRadius) && view.blurRadius > 0.0f ? view.blurRadius : 0.0f;
    // The scope overlay's scissor, in display pixels as the overlay placed it.
    refdef.useScissorViewport = view.useScissorViewport && view.scissor[2] > 0 && view.scissor[3] > 0 &&
                                ValidExtent(view.scissor[0], view.scissor[2]) &&
                                ValidExtent(view.scissor[1], view.scissor[3]);
    for (int i = 0; i < 4; ++i)
        refdef.scissor[i] = refdef.useScissorViewport ? view.scissor[i] : 0;
    refdef.localClientNum = localClientNum;
    refdef.lodScaleRigid = 1.0f;
    refdef.lodScaleSkinned =
        std::isfinite(view.skinnedLodScale) && view.skinnedLodScale > 0.0f ? view.skinnedLodScale : 1.0f;
    if (rgp.world && kept.volumesWorld != rgp.world) {
        R_InitRefdefVolumes(&refdef);
        kept.volumesWorld = rgp.world;
    }
    *out = &refdef;
    return true;
}

} // namespace

bool CG_BuildSceneRefdef(int localClientNum, const refdef_t **out)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    return BuildSceneRefdef(localClientNum, s_scene[localClientNum], out);
}

void CG_ResetSceneRefdefs()
{
    for (SceneRefdef &kept : s_scene)
        kept = SceneRefdef{};
    for (SceneRefdef &kept : s_extraScene)
        kept = SceneRefdef{};
}

void CG_BeginSceneFrame(int localClientNum)
{
    if (RendererDraws())
        R_ClearScene(localClientNum, false, false);
}

CgSceneView CG_SetupSceneView(int localClientNum)
{
    CgSceneView view;
    const refdef_t *refdef = nullptr;
    if (!RendererDraws() || !CG_BuildSceneRefdef(localClientNum, &refdef))
        return view;
    R_SetupRefdef(refdef);
    const GfxViewParms *draw = R_SetupViewParms(refdef);
    if (!draw)
        return view; // r_norefresh
    view.draw = draw;
    view.dpvs = Dvar_GetBool(r_lockPvsInCode) ? R_GetLockedViewParms() : draw;
    R_SetupVisibilityEarly(view.dpvs, 0, true);
    return view;
}

void CG_SubmitFrame(int localClientNum, const CgSceneView &view)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    ++s_submittedFrames[localClientNum];
    if (!view.draw || !view.dpvs || !RendererDraws())
        return;
    // The view values, blur and scissor as the frame left them.
    const refdef_t *refdef = nullptr;
    if (!CG_BuildSceneRefdef(localClientNum, &refdef))
        return;
    CL_RenderScene(refdef, view.draw, view.dpvs);
}

int CG_GetSubmittedFrameCount(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    return s_submittedFrames[localClientNum];
}

bool CG_SubmitExtraCamFrame(int localClientNum, const GfxExtraCamParms &parms)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    if (!RendererDraws() || parms.renderMode == R_EXTRACAM_RENDER_NONE)
        return false;
    if (parms.renderMode != R_EXTRACAM_RENDER_FULL &&
        !(parms.renderMode == R_EXTRACAM_RENDER_QUARTER && parms.cameraIndex < R_EXTRACAM_QUARTER_VIEWS))
        return false;
    const refdef_t *refdef = nullptr;
    if (!BuildSceneRefdef(localClientNum, s_extraScene[localClientNum], &refdef))
        return false;
    // The extra camera draws the scene the main view set up this frame; without one, nothing.
    if (!rg.lodParms.valid || scene.def.time != refdef->time)
        return false;
    R_RenderExtraCamScene(refdef, &parms);
    ++s_submittedExtraCamFrames[localClientNum];
    return true;
}

int CG_GetSubmittedExtraCamFrameCount(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    return s_submittedExtraCamFrames[localClientNum];
}
