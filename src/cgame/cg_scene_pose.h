#pragma once
// The client game's view record and what the renderer's scene adds read of the client game's
// poses: placement, the pending skeleton or skinning work of an added entity, and its skeleton.
#include <cstdint>

#include "cgame/cg_screen_effects.h"
#include "cgame/cscr_filters.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_volumes.h"

struct DObj;
struct DObjAnimMat;
struct cpose_t;
struct GfxSceneEntity;

// The view flags the client game shares with the renderer's scene each frame.
struct CgSceneViewFlags {
    bool noBlood;     // the profile's blood setting is off
    bool splitscreen; // more than one local client plays
    bool zombies;     // a zombies game, unless dual play splits the screen
    bool dualPlay;    // r_dualPlayEnable
    bool aimed;       // the weapon is more than three quarters down the sights
};

// The client game's view record as the renderer reads it: the rectangle in display pixels, the
// half-field tangents, LOD tangents and scales, placement, time and near plane, blur and scissor.
struct refdef_t {
    int x;
    int y;
    int width;
    int height;
    float tanHalfFovX;
    float tanHalfFovY;
    float lodTanHalfFov[2];
    float fov_x;
    float vieworg[3];
    float viewaxis[3][3];
    int time;
    float zNear;
    float blurRadius;
    int scissor[4];
    bool useScissorViewport;
    bool cameraCut;
    int localClientNum;
    float lodScaleRigid;
    float lodScaleSkinned;
    // Static models are drawn past their cull distance (a helicopter's or the forced view).
    bool noCullLodOut;
    // The extra cameras that also count as views for level of detail: their origins and a bit each.
    float extraCamOrigins[4][3];
    uint32_t extraCamMask;
    // The view-model projections: tangents of the first and second sets (0: keep the view's),
    // and the second set's zoom of the view's projection when it has no tangents (0: none).
    float viewModelTanHalfFov[2][2];
    float viewModelZoom[2];
    int frameTime; // ms since the view's last frame
    float adsZScale; // the view model's depth scale while aiming down the sights (1: none)
    float stereoConvergence; // non-zero: the stereo convergence the view asks for
    // The post-effect blocks and the scripted water wave (ten values, then its start time in ms).
    GfxPostFxBlocks postFx;
    float scriptWave[10];
    int scriptWaveStartTime;
    CgSceneViewFlags viewFlags;
    // The frame's saved-screen requests of the shell shock and flash (rectangles in display
    // pixels), and the client scripts' filters: a flag word and four passes each.
    cg_screen_effect_requests_t screenEffects;
    uint32_t filterFlags[CSCR_FILTERS];
    CScrFilterPass filterPasses[CSCR_FILTERS][CSCR_FILTER_PASSES];
    // The renderer's per-view fog, exposure and vision state, carried from frame to frame with
    // the record (R_InitRefdefVolumes resets it); the renderer updates it through a const view.
    mutable GfxFogVolumeState fogVolumes;
    mutable GfxViewVolumeState volumes;
};

void CG_GetPoseOrigin(const cpose_t *pose, float out[3]);
// The pose's world bounds.
void CG_GetPoseBounds(const cpose_t *pose, float mins[3], float maxs[3]);
// The rotation quaternion of the pose's angles.
void CG_GetPoseQuat(const cpose_t *pose, float out[4]);
// The pose's pending work for the scene entity: a skin request (1) queues its skeleton and bounds,
// a done skin (2) its skinning; either way the request is taken.
void CG_QueueScenePoseWork(cpose_t *pose, GfxSceneEntity *sceneEnt);

// The instance's skeleton for the bones of the set, placed at the pose (CG_DObjCalcPose); null
// when the frame's skeleton memory is used up.
const DObjAnimMat *CG_DObjCalcScenePose(const cpose_t *pose, DObj *obj, const uint32_t *partBits);
