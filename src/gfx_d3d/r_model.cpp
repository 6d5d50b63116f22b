/*
 * Ties models to the scene, the skinning code and the debug lines. A scene entity is bounded
 * first, and only the bone matrix this yields leads on to skinning; without it the pose is marked
 * culled. A model's draw info is resolved once and then answers from its stored LOD. The debug
 * path turns a selected bone's quaternion and translation into a BoneFrame, from which box edges
 * or axes become lines in the frame's debug globals. Registration goes through the precache, while
 * lookup of a loaded model depends on whether fast files are in use.
 */
#include "gfx_d3d/r_model.h"

#include "cgame/cg_pose.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_model_pose.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dynent.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_skin_records.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/com_quat.h"
#include "universal/memtrack.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xmodel.h"

namespace {

// Compared with a squared radius, so boxes with a radius below about 0.032 are skipped.
constexpr float kMinBoxSize = 0.001f;
constexpr float kAxisLength = 6.0f;

// The corner selectors (x, y, z; 0 min, 1 max) of the 12 box edges.
const int32_t boxVerts[12][2][3] = {
    {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, 0, 0}}, {{1, 1, 0}, {0, 1, 0}},
    {{0, 0, 1}, {1, 0, 1}}, {{0, 0, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 0, 1}}, {{1, 1, 1}, {0, 1, 1}},
    {{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}}, {{0, 1, 0}, {0, 1, 1}}, {{1, 1, 0}, {1, 1, 1}},
};

// 12 edges x 2 ends x 3 selectors x 4 bytes; R_RegisterModelMemory reports this size to the
// tracker.
static_assert(sizeof(boxVerts) == 288);

struct BoneFrame {
    vec3_t axis[3];
    vec3_t origin;
};

// The axes are the rows of the frame: local (2, 0, 0) lands at origin + 2 * axis[0].
void ToWorld(const BoneFrame &frame, const float local[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = frame.origin[k] + local[0] * frame.axis[0][k] + local[1] * frame.axis[1][k] +
                 local[2] * frame.axis[2][k];
}

void DrawBoneBox(const BoneFrame &frame, const XBoneBounds &bounds)
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (bounds.radiusSquared < kMinBoxSize)
        return;
    for (const auto &edge : boxVerts) {
        float ends[2][3];
        for (int e = 0; e < 2; ++e) {
            // Each selector picks the min or max row for its own component, so {1, 0, 0} gives max
            // x, min y, min z.
            const float local[3] = {bounds.bounds[edge[e][0]][0], bounds.bounds[edge[e][1]][1],
                                    bounds.bounds[edge[e][2]][2]};
            ToWorld(frame, local, ends[e]);
        }
        R_AddDebugLine(R_GetFrameDebugGlobals(), ends[0], ends[1], kWhite, false);
    }
}

void DrawBoneAxes(const BoneFrame &frame)
{
    // Red, green and blue stand for the bone's x, y and z axes.
    static const float kColors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int k = 0; k < 3; ++k) {
        float end[3];
        for (int j = 0; j < 3; ++j)
            end[j] = frame.origin[j] + kAxisLength * frame.axis[k][j];
        R_AddDebugLine(R_GetFrameDebugGlobals(), frame.origin, end, kColors[k], false);
    }
}

} // namespace

void R_RegisterModelMemory()
{
    track_static_alloc(const_cast<int32_t(*)[2][3]>(boxVerts), sizeof(boxVerts), "boxVerts", TRACK_RENDERER_GLOBALS);
}

GfxScene *R_GetScene()
{
    return &scene;
}

bool R_ResolveSceneModelDrawInfo(uint32_t *drawInfo, const XModel *model, DObj *obj, cpose_t *pose,
                                 const GfxPlacement *placement, float scale, uint16_t drawFlagsIndex)
{
    ASSERT_MSG(model, "(model)");
    if (!IsFastFileLoad() && XModelBad(model))
        return false;
    ASSERT_MSG(R_DrawInfoState(*drawInfo) != DRAW_INFO_STATE_PENDING, "(drawInfo->state != DRAW_INFO_STATE_PENDING)");
    // A done draw info may still mean "not drawn": a negative LOD records that, and the model is
    // not skinned again.
    if (R_DrawInfoState(*drawInfo) == DRAW_INFO_STATE_DONE)
        return R_DrawInfoLod(*drawInfo) >= 0;
    return R_SkinSceneModel(drawInfo, model, obj, pose, placement, scale, drawFlagsIndex) != 0;
}

bool R_BoundAndSkinSceneEntity(GfxSceneEntity *sceneEnt)
{
    GfxSceneEntity *localSceneEnt = nullptr;
    DObj *obj = nullptr;
    const DObjAnimMat *boneMatrix = R_UpdateGfxEntityBounds(sceneEnt, &localSceneEnt, &obj, true);
    if (!boneMatrix) {
        // The bounds call can return no matrix with or without a local entity, so the pose is
        // touched only when there is one.
        if (localSceneEnt)
            CG_SetPoseCulled(localSceneEnt->pose);
        return false;
    }
    ASSERT_MSG(localSceneEnt, "(localSceneEnt)");
    CG_SetPoseVisible(localSceneEnt->pose);
    R_SkinGfxEntity(sceneEnt, localSceneEnt, obj, boneMatrix, true);
    return true;
}

void R_ReleaseModelSurfaceBuffers(XSurface *surf)
{
    ASSERT_MSG(surf, "(surf)");
    // Without a device buffer for the vertices the index slot still holds the fast file's bytes.
    if (surf->vertexBuffer) {
        R_FreeStaticVertexBuffer(static_cast<ID3D11Buffer *>(surf->vertexBuffer));
        if (surf->indexBuffer)
            R_FreeStaticIndexBuffer(static_cast<ID3D11Buffer *>(surf->indexBuffer));
    }
    // Cleared on both paths, so a second release finds no vertex buffer and frees nothing.
    surf->vertexBuffer = nullptr;
    surf->indexBuffer = nullptr;
}

void R_AddDebugStringWhite(const float *origin, const char *text)
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_AddDebugString(R_GetFrameDebugGlobals(), origin, kWhite, 0.5f, text);
}

void R_XDebugDraw(const DObj *obj, const uint32_t *partBits)
{
    ASSERT_MSG(obj, "(obj)");
    const int mode = Dvar_GetInt(r_xdebug);
    if (mode != 1 && mode != 2)
        return;
    const DObjAnimMat *mat = DObjGetSkelMat(obj);
    if (!mat)
        return;
    const int boneCount = obj->numBones;
    // The bounds array below is sized by this limit and filled for the whole object.
    ASSERT_MSG(boneCount <= DOBJ_MAX_PARTS, "(boneCount <= DOBJ_MAX_PARTS)");
    const XBoneBounds *bounds[DOBJ_MAX_PARTS];
    DObjGetBoneBoundsList(obj, bounds);
    // Bone 0 is the top bit of word 0. The mask rotates right and wraps to the top bit just as
    // bone >> 5 steps to the next word: bone 33 tests 0x40000000 in partBits[1].
    uint32_t mask = 0x80000000u;
    for (int bone = 0; bone < boneCount; ++bone, mask = mask >> 1 | mask << 31) {
        if (!(partBits[bone >> 5] & mask))
            continue;
        BoneFrame frame;
        QuatToAxisScaled(mat[bone].quat, mat[bone].transWeight, frame.axis);
        Vec3Copy(mat[bone].trans, frame.origin);
        if (mode == 1)
            DrawBoneBox(frame, *bounds[bone]);
        else
            DrawBoneAxes(frame);
    }
}

static void *Hunk_AllocXModelPrecache(int size)
{
    return Hunk_Alloc(size, "Hunk_AllocXModelPrecache", TRACK_RENDERER_MODELS);
}

static void *Hunk_AllocXModelPrecacheColl(int size)
{
    return Hunk_Alloc(size, "Hunk_AllocXModelPrecacheColl", TRACK_COLLISION_MODEL_TRI);
}

XModel *R_RegisterModel(const char *name)
{
    // Two allocators are passed so that render data and collision triangles are counted under
    // separate memory tracks.
    return XModelPrecache(name, Hunk_AllocXModelPrecache, Hunk_AllocXModelPrecacheColl);
}

XModel *R_FindLoadedModel(const char *name)
{
    if (IsFastFileLoad()) {
        // Asking for existence first keeps a missing name from reaching the find call.
        if (!DB_XAssetExists(ASSET_TYPE_XMODEL, name))
            return nullptr;
        return DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, false, 0).model;
    }
    return static_cast<XModel *>(Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, name));
}
