/*
 * Turns runs of draw-surface keys into indexed draws, with one list function per kind of surface,
 * reached through rb_tessTable at the end. A list function takes the run that starts at its first
 * key, sets the state the run shares, draws its surfaces and returns how many keys it used up,
 * counting those it skipped. Object ids in the keys lead to records in the frame's back-end data,
 * and ids or ranges outside that data are dropped. Placement and constants have to be set before
 * the pass arguments are sent, and a pending merged draw has to be issued before state changes
 * under it.
 */
#include "gfx_d3d/rb_tess_surf.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_marks.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_smodel.h"
#include "gfx_d3d/rb_world.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/rb_tess.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"

namespace {

// The masks apply to the low word of a key while the high word is compared in full. This one lets
// the low 30 bits differ within a run.
constexpr uint32_t kMaskTopBits = 0xC0000000u;
// Compares bits 30 and 31 and bits 16 to 24; the low 16 bits and bits 25 to 29 may differ.
constexpr uint32_t kMaskCustomIndex = 0xC1FF0000u;
// Just the low 16 bits may differ within a run.
constexpr uint32_t kMaskLitRun = 0xFFFF0000u;
// This bit lies inside kMaskCustomIndex but outside kMaskTopBits. Reading it from the first key is
// therefore enough for a run counted with the former, and not for one counted with the latter.
constexpr uint32_t kViewModelBit = 0x10000u;
constexpr uint8_t kSamplerLightmap = 98;
constexpr uint8_t kSamplerLightmapUnfiltered = 97;
constexpr uint8_t kSamplerLitModel = 114;
constexpr int kSamplerSlotLightmap = 13;
constexpr int kSamplerSlotLit = 15;
constexpr int kConstCharacterCharredAmount = 106;

uint32_t Low(GfxDrawSurf key)
{
    return static_cast<uint32_t>(key);
}

uint32_t High(GfxDrawSurf key)
{
    return static_cast<uint32_t>(key >> 32);
}

// The first key speaks for the whole run just in the fields that the run's mask compares.
GfxDrawSurf FirstKey(const GfxDrawSurfListArgs *listArgs)
{
    return listArgs->info->drawSurfs[listArgs->firstDrawSurfIndex];
}

bool IsLit(const GfxDrawSurfListArgs *listArgs)
{
    return listArgs->info->baseTechType == TECHNIQUE_LIT;
}

GfxBackEndData *Data(const GfxDrawSurfListArgs *listArgs)
{
    return listArgs->context.source->input.data;
}

// The depth set-up of a list: view-model depth hack or none.
void SetDepth(GfxCmdBufContext context, bool viewModel)
{
    // The view-model path sets its range without a comparison, while R_SetNormalDepth changes the
    // range when it differs from the one in place.
    if (viewModel) {
        R_SetDepthHackFlags(context.source, GFX_DEPTH_HACK_VIEWMODEL);
        R_ChangeDepthRange(context.state, static_cast<int>(GFX_DEPTH_HACK_VIEWMODEL));
        return;
    }
    R_SetNormalDepth(context.source, context.state);
}

void SetSamplerIfChanged(GfxCmdBufState *state, int slot, uint8_t code)
{
    R_SetSamplerStateIfChanged(state, slot, code);
}

// One running indexed draw of consecutive meshes whose indices follow each other.
struct RunningDraw {
    // First index of the pending draw, or -1 while none is open.
    int baseIndex = -1;
    int triCount = 0;
    // R_TessBModel stores the largest count of its merged surfaces here; the code and mark mesh
    // lists leave it at 0.
    int vertexCount = 0;
    // The caller sets this before it asks Continues. Issue does not clear it.
    bool forceNew = false;

    // Draws what has gathered and empties the run. With nothing gathered it draws nothing, so the
    // loops can call it ahead of their first mesh and again after the last.
    void Issue(GfxCmdBufState *state)
    {
        if (triCount > 0) {
            const GfxDrawPrimArgs args = {vertexCount, triCount, baseIndex};
            R_DrawIndexedPrimitive(state, &args);
        }
        baseIndex = -1;
        triCount = 0;
        vertexCount = 0;
    }
    // A draw from index 30 with 4 triangles covers 30 to 41, so it can take in a mesh that starts
    // at 42 and no other.
    bool Continues(int firstIndex) const { return triCount > 0 && !forceNew && baseIndex + triCount * 3 == firstIndex; }
};

// The index of a mesh's first index in its area; -1 when the mesh's indices do not lie in it.
int MeshBaseIndex(const GfxMeshData *mesh, const uint16_t *indices, uint32_t triCount)
{
    if (!mesh || !mesh->indices || !indices || indices < mesh->indices)
        return -1;
    // The pointer difference counts indices, not bytes. The sum is made in 64 bits so that a large
    // triangle count cannot wrap past the check: a start of 90 with 10 triangles needs a capacity
    // of at least 120.
    const int64_t first = indices - mesh->indices;
    if (first + static_cast<int64_t>(triCount) * 3 > mesh->indexCapacity)
        return -1;
    return static_cast<int>(first);
}

// Selects the key mask, the depth set-up and the source of the lighting in TessCodeMeshes.
enum class CodeMeshKind { Code, Rope, Glass };

// Walks the run once and merges meshes whose indices adjoin into one draw. State is set when a new
// draw opens, so the one before it is issued first, while its own state is still in place. Empty
// or rejected meshes do not break a merge and still count in the result.
int TessCodeMeshes(const GfxDrawSurfListArgs *listArgs, CodeMeshKind kind)
{
    GfxCmdBufContext context = listArgs->context;
    const GfxDrawSurf first = FirstKey(listArgs);
    // Code meshes must also agree on the view-model bit, because depth is set once for the run
    // from the first key.
    const uint32_t mask = kind == CodeMeshKind::Code ? kMaskCustomIndex : kMaskTopBits;
    const int count = R_CountMatchingDrawSurfs(listArgs->info, listArgs->firstDrawSurfIndex, mask, 0xFFFFFFFFu);
    GfxBackEndData *data = Data(listArgs);
    R_TessSetVertexDeclType(context.state, VERTDECL_PACKED);
    R_SetPassStableArgs(context);
    R_SetIdentityPlacement(context.source);
    // Without a mesh area no streams are set, and MeshBaseIndex then turns down every mesh, so
    // nothing draws from streams left by an earlier list.
    if (data && data->codeMeshPtr)
        R_SetBufferStreams(context.state, data->codeMeshPtr);
    SetDepth(context, kind == CodeMeshKind::Code && (Low(first) & kViewModelBit));
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_CODE_MESHES);
    RunningDraw draw;
    bool lastHadArgs = false;
    uint16_t lastLighting = 0;
    int lastProbe = -1;
    for (int i = 0; i < count; ++i) {
        const GfxDrawSurf key = listArgs->info->drawSurfs[listArgs->firstDrawSurfIndex + i];
        const uint32_t objectId = DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
        const GfxCodeMeshRecord *mesh =
            data && data->codeMeshes && static_cast<int>(objectId) < data->codeMeshCount ? &data->codeMeshes[objectId] : nullptr;
        if (!mesh || mesh->triCount == 0)
            continue;
        // A glass mesh with handle 0 has no lighting to set and is left out.
        if (kind == CodeMeshKind::Glass && mesh->lightingHandle == 0)
            continue;
        const int base = MeshBaseIndex(data ? data->codeMeshPtr : nullptr, mesh->indices, mesh->triCount);
        if (base < 0)
            continue;
        const bool hasArgs = kind != CodeMeshKind::Glass && mesh->argCount > 0;
        const int probe = static_cast<int>(DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX));
        // A mesh with arguments needs its own constants, and the mesh after it must not inherit
        // them, so both sides of such a mesh start a new draw.
        bool newState = hasArgs || lastHadArgs;
        // Glass carries its handle and probe in its record; a change in either one ends the merged
        // draw. The starting values 0 and -1 do not matter, since the first mesh opens a draw in
        // any case.
        if (kind == CodeMeshKind::Glass)
            newState = mesh->lightingHandle != lastLighting || mesh->reflectionProbeIndex != lastProbe;
        draw.forceNew = newState;
        if (!draw.Continues(base)) {
            draw.Issue(context.state);
            if (kind == CodeMeshKind::Glass) {
                R_SetModelLightingCoordsForSource(mesh->lightingHandle, context.source);
                R_SetReflectionProbe(context.source, context.state, mesh->reflectionProbeIndex);
            } else if (kind == CodeMeshKind::Rope && IsLit(listArgs)) {
                // A rope keeps its lighting handle where other meshes keep their argument offset.
                R_SetModelLightingCoordsForSource(mesh->argOffset, context.source);
                // A rope takes its probe from the key, whereas glass takes it from the mesh
                // record.
                R_SetReflectionProbe(context.source, context.state, probe);
            }
            if (kind != CodeMeshKind::Rope)
                R_SetCodeMeshArgs(mesh, context.source, data);
            R_SetPassPerPrimArgs(context);
            R_SetPassPerObjArgs(context);
            // The triangles are added below for new and continued draws alike, so just the start
            // is set here.
            draw.baseIndex = base;
        }
        draw.triCount += static_cast<int>(mesh->triCount);
        lastHadArgs = hasArgs;
        lastLighting = mesh->lightingHandle;
        lastProbe = mesh->reflectionProbeIndex;
    }
    draw.forceNew = false;
    // The last merged draw is still pending when the loop ends.
    draw.Issue(context.state);
    RB_EndPrimStatsTarget(&context.state->stats);
    return count;
}

// A lit run gets its lightmap or model lighting and its probe once, from the first key, so its
// marks must agree on the upper 16 bits as well. Other techniques set none of these and can take
// longer runs.
uint32_t MarkMask(const GfxDrawSurfListArgs *listArgs)
{
    return IsLit(listArgs) ? kMaskLitRun : kMaskTopBits;
}

// The world's static model of the index, when it has a lighting record of its own.
const GfxStaticModelDrawInst *WorldStaticModel(uint16_t modelIndex)
{
    const GfxWorld *world = rgp.world;
    if (!world || !world->dpvs.smodelDrawInsts || modelIndex >= world->dpvs.smodelCount)
        return nullptr;
    const GfxStaticModelDrawInst *inst = &world->dpvs.smodelDrawInsts[modelIndex];
    // Handle 0 and handles above the limit give null, on which a lit run of marks is skipped
    // whole.
    return inst->lightingHandle >= 1 && inst->lightingHandle <= MODEL_LIGHTING_STATIC_LIMIT ? inst : nullptr;
}

// Tests the single bit and not the whole type, so a type that includes this bit also takes the
// packed format.
int MarkVertDecl(uint8_t modelTypeAndSurf)
{
    return (modelTypeAndSurf & MARK_MODEL_TYPE_WORLD_MODEL) ? VERTDECL_PACKED : VERTDECL_MARK_BRUSH;
}

} // namespace

// Entity index 0 stands for no record. A null surface and an index past the frame's records give
// null too, which R_ApplyModelRecord and SameModelRecord accept.
const GfxDrawFlags *R_ModelSurfRecord(const GfxModelSkinnedSurface *surf)
{
    const int index = surf ? surf->info.gfxEntIndex : 0;
    return index > 0 && index < R_GetDrawFlagsCount() ? R_GetDrawFlags(index) : nullptr;
}

// Brings depth, texture overrides, charring and material time in line with one surface's record. A
// surface without a record gets the neutral values of kNone, so that the time and charring of the
// model drawn before do not stay on it.
void R_ApplyModelRecord(GfxCmdBufContext context, GfxDrawSurf key, const GfxModelSkinnedSurface *surf)
{
    // The override head is -1 here because 0 is a valid head. These values must match the defaults
    // in SameModelRecord.
    static const GfxDrawFlags kNone = {0, 0, 0.0f, -1, 0.0f};
    const GfxDrawFlags *found = R_ModelSurfRecord(surf);
    const GfxDrawFlags &record = found ? *found : kNone;
    SetDepth(context, (record.renderFlags & GFX_DRAW_FLAG_REGION_SEVEN) != 0);
    if (record.overrideHead >= 0)
        R_ApplyTextureOverrides(context.source, context.state, context.state->techType, record.overrideHead);
    bool changed = false;
    // A key with a shader constant set of its own leaves the charring constant untouched.
    if (!R_DrawSurfHasShaderConstantSet(key))
        changed = R_SetCodeConstantIfChanged(context.source, kConstCharacterCharredAmount, record.charredAmount, 0.0f,
                                             0.0f, 0.0f);
    // The |= still makes the call when charring has already changed; a short-circuiting || would
    // skip setting the time.
    changed |= R_SetMaterialTime(context.source, record.materialTime, 0.0f);
    // The pass sent its stable code constants before the model's time and charring were known.
    R_SetPassStableArgs(context);
    // The vertex constants are sent again just when one of the two values really changed.
    if (changed)
        R_SetPassStableCodeVertexArgs(context);
}

namespace {
// Compares values and not addresses, so surfaces of different entities can share a run, and a
// missing record equals one that holds the defaults. It covers the four fields R_ApplyModelRecord
// reads; a field added there has to be compared here too, or a run could go on with the wrong
// state.
bool SameModelRecord(const GfxDrawFlags *a, const GfxDrawFlags *b)
{
    const auto flags = [](const GfxDrawFlags *r) { return r ? r->renderFlags : 0u; };
    const auto time = [](const GfxDrawFlags *r) { return r ? r->materialTime : 0.0f; };
    const auto charred = [](const GfxDrawFlags *r) { return r ? r->charredAmount : 0.0f; };
    const auto overrides = [](const GfxDrawFlags *r) { return r ? r->overrideHead : -1; };
    return flags(a) == flags(b) && time(a) == time(b) && charred(a) == charred(b) && overrides(a) == overrides(b);
}
} // namespace

void R_SetNormalDepth(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    R_SetDepthHackFlags(source, GFX_DEPTH_HACK_NONE);
    // Camera views use range type 0 and other views use -1. The comparison below saves a range
    // change when the type already holds.
    const int type = source->cameraView ? 0 : -1;
    if (state->depthRangeType != type)
        R_ChangeDepthRange(state, type);
}

// The state array acts as a cache of what the device holds, so samplers set around this function
// would make it skip needed changes. The slot is not checked and must lie inside the array.
void R_SetSamplerStateIfChanged(GfxCmdBufState *state, int slot, uint8_t code)
{
    if (state->samplerState[slot] == code)
        return;
    state->samplerState[slot] = code;
    if (state->prim.device)
        R_HW_SetSamplerState(state->prim.device, slot, code);
}

// Counts the keys from the first on that agree with it under both masks. The first key is read
// before any bound is tested, so it must exist, and the result is at least 1. Under 0xFFFF0000 the
// low words 0xC1FF0005 and 0xC1FF0009 match, while 0xC1FE0005 ends the run.
int R_CountMatchingDrawSurfs(const GfxDrawSurfListInfo *info, int first, uint32_t lowMask, uint32_t highMask)
{
    const GfxDrawSurf key = info->drawSurfs[first];
    int count = 1;
    while (first + count < info->drawSurfCount) {
        const GfxDrawSurf next = info->drawSurfs[first + count];
        if ((Low(next) & lowMask) != (Low(key) & lowMask) || (High(next) & highMask) != (High(key) & highMask))
            break;
        ++count;
    }
    return count;
}

// Replaces the vertex format and shader in place, so a caller with a draw pending must issue it
// first, as R_TessMarkMeshList does.
void R_TessSetVertexDeclType(GfxCmdBufState *state, int vertDeclType)
{
    state->prim.vertDeclType = vertDeclType;
    R_SetVertexDeclAndShader(state);
}

void R_SetWorldVertexDeclType(GfxCmdBufState *state)
{
    int type = VERTDECL_WORLD;
    // Techniques with flag 0x8 take the vertex format of their technique set, counted from
    // VERTDECL_WORLD: a worldVertFormat of 2 gives VERTDECL_WORLD + 2. The world formats must
    // therefore stay consecutive in the enum.
    if (state->technique && (state->technique->flags & 0x8) && state->material && state->material->techniqueSet)
        type += state->material->techniqueSet->worldVertFormat;
    R_TessSetVertexDeclType(state, type);
}

void R_SetModelVertexDeclType(GfxCmdBufState *state)
{
    // Without a pass the material type counts as 0, which gives the plain packed format.
    const int materialType = state->pass ? state->pass->materialType : 0;
    R_TessSetVertexDeclType(state, materialType == 3 ? VERTDECL_PACKED_TYPE3 : VERTDECL_PACKED);
}

void R_SetPackedVertexDeclType(GfxCmdBufState *state)
{
    R_TessSetVertexDeclType(state, VERTDECL_PACKED);
}

void R_SetIdentityPlacement(GfxCmdBufSourceState *source)
{
    // The address of this static object marks the identity matrix as current. Code that sets
    // another world matrix must replace or clear objectPlacement, or the early return below would
    // leave the wrong matrix in place.
    static const GfxScaledPlacement identity = {{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}}, 1.0f};
    if (source->objectPlacement == &identity)
        return;
    source->objectPlacement = &identity;
    R_SetWorldMatrixIdentity(source);
}

void R_SetCodeMeshArgs(const GfxCodeMeshRecord *mesh, GfxCmdBufSourceState *source, const GfxBackEndData *data)
{
    const int limit = CONST_SRC_CODE_CODE_MESH_ARG_LAST - CONST_SRC_CODE_CODE_MESH_ARG_0 + 1;
    // Arguments beyond the constants reserved for them are dropped. The loop also ends at the
    // close of the argument array: offset 98 with 4 arguments in an array of 100 sets two
    // constants, and the others keep their earlier values.
    const int count = mesh->argCount < limit ? mesh->argCount : limit;
    for (int i = 0; i < count && data->codeMeshArgs; ++i) {
        const int entry = mesh->argOffset + i;
        if (entry >= data->codeMeshArgsCount)
            break;
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_CODE_MESH_ARG_0 + i, data->codeMeshArgs[entry]);
    }
}

bool R_SetupBModelPlacement(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement)
{
    // The world matrix is made relative to the eye there, once.
    if (!R_SetPlacementWorldMatrix(source, placement))
        return false;
    // The matrix no longer belongs to a remembered placement, so the next R_SetIdentityPlacement
    // has to set its own again. On failure above, the remembered placement stays.
    source->objectPlacement = nullptr;
    return true;
}

// Offsets below -15 hold a piece count as -16 minus the count: -18 means 2 pieces and -16 means
// none. Other offsets stand for a single piece.
int R_ModelSurfSubSurfaceCount(int32_t skinnedCachedOffset)
{
    return skinnedCachedOffset < -15 ? -skinnedCachedOffset - 16 : 1;
}

namespace {

// R_ModelSurfPieceRange hands out a rigid piece as a GfxScaledPlacement, which works just as long
// as these three members sit at the same offsets in both types.
static_assert(offsetof(GfxModelRigidPiece, quat) == offsetof(GfxScaledPlacement, base.quat));
static_assert(offsetof(GfxModelRigidPiece, trans) == offsetof(GfxScaledPlacement, base.origin));
static_assert(offsetof(GfxModelRigidPiece, scale) == offsetof(GfxScaledPlacement, scale));

// Whether the bytes from a word of the scene-surface area lie inside its used part.
bool InSceneSurfArea(const GfxBackEndData *data, uint32_t word, int64_t bytes)
{
    // The word is an index in units of 4 bytes, and the sum is made in 64 bits so it cannot wrap.
    // Word 10 with 24 bytes ends at byte 64, which needs 16 used words.
    return data && data->modelSurfWords && static_cast<int64_t>(word) * 4 + bytes <= int64_t(data->modelSurfWordCount) * 4;
}

} // namespace

// The object id is a word offset into the scene-surface area. The header and the given number of
// pieces must lie in the used part before a field is read. Hidden surfaces and those without an
// XSurface give null, so callers can use xsurf without a test.
const GfxModelSkinnedSurface *R_GetModelSurfRecord(const GfxBackEndData *data, uint32_t objectId, int pieceCount)
{
    if (pieceCount < 0)
        return nullptr;
    const int64_t bytes = int64_t(sizeof(GfxModelSkinnedSurface)) + int64_t(sizeof(GfxModelRigidPiece)) * pieceCount;
    if (!InSceneSurfArea(data, objectId, bytes))
        return nullptr;
    const auto *surf = reinterpret_cast<const GfxModelSkinnedSurface *>(data->modelSurfWords + objectId);
    if (surf->skinnedCachedOffset == GFX_SKINNED_SURF_HIDDEN || !surf->xsurf)
        return nullptr;
    return surf;
}

// Works in two steps because the piece count stands in the header: the first call makes the header
// readable, the second checks the header with its pieces. Offsets at or below
// RIGID_MODEL_HEADER_LIMIT are turned away before a count is made from them.
const GfxModelSkinnedSurface *R_GetModelSurfRecordWithPieces(const GfxBackEndData *data, uint32_t objectId)
{
    const GfxModelSkinnedSurface *surf = R_GetModelSurfRecord(data, objectId, 0);
    if (!surf || surf->skinnedCachedOffset <= RIGID_MODEL_HEADER_LIMIT)
        return nullptr;
    return R_GetModelSurfRecord(data, objectId, R_ModelSurfSubSurfaceCount(surf->skinnedCachedOffset));
}

// The pieces start right behind the header. Nothing is checked here, so the record should come
// from R_GetModelSurfRecordWithPieces.
const GfxModelRigidPiece *R_ModelSurfPieces(const GfxModelSkinnedSurface *surf)
{
    return reinterpret_cast<const GfxModelRigidPiece *>(surf + 1);
}

// Describes one piece as a range of its surface's triangles, with the piece itself as placement. A
// range that fails the test keeps a triangle count of 0, which R_DrawXModelSkinnedUncached skips.
GfxTessSubSurface R_ModelSurfPieceRange(const GfxModelSkinnedSurface *surf, const GfxModelRigidPiece *piece)
{
    const XSurface *xsurf = surf->xsurf;
    GfxTessSubSurface sub = {};
    sub.placement = reinterpret_cast<const GfxScaledPlacement *>(piece);
    sub.verts = xsurf->verts0;
    sub.vertCount = xsurf->vertCount;
    // A piece draws whole triangles of its own surface.
    if (piece->firstIndex % 3 || piece->firstIndex / 3 + piece->triCount > xsurf->triCount)
        return sub;
    sub.triCount = piece->triCount;
    sub.indexBuffer = static_cast<ID3D11Buffer *>(xsurf->indexBuffer);
    // A surface with an index buffer needs just a start in it. One without hands over a pointer to
    // its own indices, which the draw uploads; if both are missing the pointer stays null and
    // nothing is drawn.
    if (sub.indexBuffer)
        sub.baseIndex = static_cast<int32_t>(xsurf->baseIndex) + piece->firstIndex;
    else if (xsurf->triIndices)
        sub.indices = &xsurf->triIndices[0][0] + piece->firstIndex;
    return sub;
}

// Both pointers are tested here, so callers can follow the surface and the placement of a result
// that is not null.
const GfxBModelSurfRef *R_GetBModelSurfRef(const GfxBackEndData *data, uint32_t objectId)
{
    if (!InSceneSurfArea(data, objectId, sizeof(GfxBModelSurfRef)))
        return nullptr;
    const auto *ref = reinterpret_cast<const GfxBModelSurfRef *>(data->modelSurfWords + objectId);
    return ref->surface && ref->placement ? ref : nullptr;
}

namespace {

constexpr float kShowTessColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A skinned surface's label stands at its first vertex where the draw's world matrix (which is
// relative to the eye) places it.
void ShowSkinnedTess(GfxCmdBufSourceState *source, GfxCmdBufState *state, const void *verts, const char *label)
{
    // Leaves before the vertex is read, so a null vertex pointer is allowed.
    if (!r_showTess || !Dvar_GetInt(r_showTess) || !source || !verts)
        return;
    const float *v = static_cast<const GfxPackedVertex *>(verts)->xyz;
    const float(*world)[4] = source->matrices[0];
    float origin[3];
    for (int k = 0; k < 3; ++k)
        origin[k] = v[0] * world[0][k] + v[1] * world[1][k] + v[2] * world[2][k] + world[3][k] + source->eyeOffset[k];
    R_ShowTess(source, state, origin, label, kShowTessColor);
}

} // namespace

// Copies the surface's vertices into the frame's dynamic vertex buffer and draws from there.
// Indices are copied as well if the surface has no index buffer. The world matrix, vertex format
// and pass arguments are the caller's to set.
void R_DrawXModelSkinnedUncached(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxTessSubSurface *surf)
{
    GfxBackEndData *data = state->backEndData;
    if (!data || !surf->verts || surf->triCount == 0)
        return;
    ShowSkinnedTess(source, state, surf->verts, "XMSkinUn$");
    int baseIndex = surf->baseIndex;
    if (!surf->indexBuffer) {
        if (!surf->indices)
            return;
        const int first = R_UploadDynamicIndices(state, surf->indices, surf->triCount * 3);
        if (first < 0)
            return;
        // The uploaded indices begin at this place in the shared dynamic buffer, so the draw's
        // start moves by it.
        baseIndex += first;
        R_ChangeIndices(&state->prim, data->dynamicIb.buffer);
    } else {
        R_ChangeIndices(&state->prim, surf->indexBuffer);
    }
    const int bytes = surf->vertCount * GFX_SKINNED_VERTEX_BYTES;
    // The surface is left out when its vertices would overflow the buffer or the upload yields no
    // offset.
    if (R_CheckDynamicBufferOverflow(&data->dynamicVb, bytes))
        return;
    const int offset = R_UploadDynamicVertices(state, surf->verts, surf->vertCount, GFX_SKINNED_VERTEX_BYTES);
    if (offset < 0)
        return;
    // The stream starts at the surface's own first vertex, so its indices work without a vertex
    // base.
    R_SetSingleStream(&state->prim, data->dynamicVb.buffer, static_cast<uint32_t>(offset), GFX_SKINNED_VERTEX_BYTES);
    const GfxDrawPrimArgs args = {surf->vertCount, surf->triCount, baseIndex};
    R_DrawIndexedPrimitive(state, &args);
}

// Draws vertices that are already in the skinned cache, so just the indices may need an upload.
// The offset counts bytes and must not be negative; R_DrawXModelSkinnedModelSurf sends negative
// ones down the uncached path.
void R_DrawXModelSkinnedCached(const GfxModelSkinnedSurface *surf, GfxCmdBufSourceState *source,
                               GfxCmdBufState *state)
{
    const XSurface *xsurf = surf->xsurf;
    GfxBackEndData *data = state->backEndData;
    if (!data || !data->skinnedCacheVb || !data->skinnedCacheVb->buffer || !xsurf->triCount)
        return;
    // The surface's vertices must lie inside the cache the front end skinned them into.
    const int64_t end = int64_t(surf->skinnedCachedOffset) + int64_t(xsurf->vertCount) * GFX_SKINNED_VERTEX_BYTES;
    // A surface that ends exactly at the cache's total still draws.
    if (end > data->skinnedCacheVb->total)
        return;
    // The label reads a vertex, which needs the cache's copy in memory; without that copy the
    // surface draws unlabelled.
    if (data->skinnedCacheVb->verts && xsurf->vertCount)
        ShowSkinnedTess(source, state, data->skinnedCacheVb->verts + surf->skinnedCachedOffset, "XMSkin$");
    int baseIndex = 0;
    if (xsurf->indexBuffer) {
        R_ChangeIndices(&state->prim, static_cast<ID3D11Buffer *>(xsurf->indexBuffer));
    } else {
        if (!xsurf->triIndices)
            return;
        baseIndex = R_UploadDynamicIndices(state, &xsurf->triIndices[0][0], xsurf->triCount * 3);
        if (baseIndex < 0)
            return;
    }
    R_TessSetVertexDeclType(state, VERTDECL_PACKED);
    R_SetSingleStream(&state->prim, data->skinnedCacheVb->buffer, static_cast<uint32_t>(surf->skinnedCachedOffset),
                      GFX_SKINNED_VERTEX_BYTES);
    const GfxDrawPrimArgs args = {xsurf->vertCount, xsurf->triCount, baseIndex};
    R_DrawIndexedPrimitive(state, &args);
}

// The sign of the offset picks the path: 0 and above is a place in the skinned cache, below 0
// means the record points at its own vertices.
void R_DrawXModelSkinnedModelSurf(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                  const GfxModelSkinnedSurface *surf)
{
    const PixNamedEventScope event("R_DrawXModelSkinnedModelSurf");
    if (surf->skinnedCachedOffset < 0) {
        // Skinned outside the cache: the record's own vertices.
        const XSurface *xsurf = surf->xsurf;
        GfxTessSubSurface sub = {};
        sub.verts = surf->skinnedVert;
        sub.vertCount = xsurf->vertCount;
        sub.triCount = xsurf->triCount;
        sub.indexBuffer = static_cast<ID3D11Buffer *>(xsurf->indexBuffer);
        sub.indices = xsurf->triIndices ? &xsurf->triIndices[0][0] : nullptr;
        R_DrawXModelSkinnedUncached(source, state, &sub);
        return;
    }
    R_DrawXModelSkinnedCached(surf, source, state);
}

int R_TessCodeMeshList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessCodeMeshList");
    return TessCodeMeshes(listArgs, CodeMeshKind::Code);
}

int R_TessRopeMeshList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessRopeMeshList");
    return TessCodeMeshes(listArgs, CodeMeshKind::Rope);
}

int R_TessGlassMeshList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessGlassMeshList");
    // An empty event: where the glass vertices must be complete.
    PIXBeginNamedEvent(0, "Wait glassGenerateVerts");
    PIXEndNamedEvent();
    return TessCodeMeshes(listArgs, CodeMeshKind::Glass);
}

// Lights the run once from its first mark, then merges marks whose indices adjoin. The vertex
// format depends on the mark's type, so a change of format ends a merged draw too.
int R_TessMarkMeshList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessMarkMeshList");
    GfxCmdBufContext context = listArgs->context;
    const int count = R_CountMatchingDrawSurfs(listArgs->info, listArgs->firstDrawSurfIndex, MarkMask(listArgs), 0xFFFFFFFFu);
    GfxBackEndData *data = Data(listArgs);
    R_SetPassStableArgs(context);
    R_SetIdentityPlacement(context.source);
    SetDepth(context, false);
    // As with code meshes, a missing area leaves the streams alone and MeshBaseIndex then rejects
    // each mark.
    if (data && data->markMeshPtr)
        R_SetBufferStreams(context.state, data->markMeshPtr);
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_CODE_MESHES);
    const GfxDrawSurf first = FirstKey(listArgs);
    // Gives null for an id outside the frame's marks, which the lighting step and the loop both
    // test.
    auto markOf = [data](GfxDrawSurf key) -> const GfxMarkMeshRecord * {
        const uint32_t objectId = DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
        return data && data->markMeshes && static_cast<int>(objectId) < data->markMeshCount ? &data->markMeshes[objectId]
                                                                                            : nullptr;
    };
    if (IsLit(listArgs)) {
        const GfxMarkMeshRecord *mark = markOf(first);
        if (mark && (mark->modelTypeAndSurf & MARK_MODEL_TYPE_MASK) == MARK_MODEL_TYPE_WORLD_MODEL) {
            // A mark on a static model is lit as that model; one without lighting of its own is
            // not drawn.
            const GfxStaticModelDrawInst *inst = WorldStaticModel(mark->modelIndex);
            if (!inst) {
                // The statistics target has to be closed on this way out as well, and the full
                // count is returned so that the whole run is passed over.
                RB_EndPrimStatsTarget(&context.state->stats);
                return count;
            }
            R_SetStaticModelLightingCoords(inst, context.source);
        } else if (mark && (mark->modelTypeAndSurf & MARK_MODEL_TYPE_MASK) == MARK_MODEL_TYPE_ENT_MODEL)
            R_SetModelLightingCoordsForSource(mark->modelIndex, context.source);
        else if (mark && !(mark->modelTypeAndSurf & MARK_MODEL_TYPE_WORLD_MODEL))
            R_SetLightmap(context.source, context.state, static_cast<int>(DrawSurf_Get(first, DRAWSURF_CUSTOM_INDEX)));
        // The probe is part of the key, so it is set for the run whatever kind of surface the
        // marks lie on.
        R_SetReflectionProbe(context.source, context.state,
                             static_cast<int>(DrawSurf_Get(first, DRAWSURF_REFLECTION_PROBE_INDEX)));
    }
    R_SetPassPerObjArgs(context);
    RunningDraw draw;
    // No format has the value -1, so the first mark drawn sets its own.
    int vertDecl = -1;
    for (int i = 0; i < count; ++i) {
        const GfxDrawSurf key = listArgs->info->drawSurfs[listArgs->firstDrawSurfIndex + i];
        const GfxMarkMeshRecord *mark = markOf(key);
        if (!mark || mark->triCount == 0)
            continue;
        const int base = MeshBaseIndex(data ? data->markMeshPtr : nullptr, mark->indices, mark->triCount);
        if (base < 0)
            continue;
        const int decl = MarkVertDecl(mark->modelTypeAndSurf);
        if (decl != vertDecl) {
            // The pending draw belongs to the old format and must go out before the switch. Issue
            // empties the run, so Continues fails next and the per-primitive arguments are sent
            // anew.
            draw.Issue(context.state);
            R_TessSetVertexDeclType(context.state, decl);
            vertDecl = decl;
        }
        draw.forceNew = false;
        if (!draw.Continues(base)) {
            draw.Issue(context.state);
            R_SetPassPerPrimArgs(context);
            draw.baseIndex = base;
        }
        draw.triCount += static_cast<int>(mark->triCount);
    }
    draw.Issue(context.state);
    RB_EndPrimStatsTarget(&context.state->stats);
    return count;
}

// Handles a single cloud and returns 1 even when the record is rejected, so the key is used up
// either way.
int R_TessParticleCloudList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessParticleCloudList");
    GfxCmdBufContext context = listArgs->context;
    const uint32_t objectId = DrawSurf_Get(FirstKey(listArgs), DRAWSURF_OBJECT_ID);
    GfxBackEndData *data = Data(listArgs);
    const GfxParticleCloud *cloud = nullptr;
    GfxScaledPlacement placement = {};
    GfxDrawPrimArgs args = {};
    if (!R_GetParticleCloudDraw(static_cast<int>(objectId), &cloud, &placement, &args))
        return 1;
    // The constants are written before the pass sends its arguments, so that this cloud's values
    // are the ones sent.
    R_SetParticleCloudConstants(context.source, cloud, context.state->technique);
    R_SetPassStableArgs(context);
    SetDepth(context, false);
    R_TessSetVertexDeclType(context.state, VERTDECL_PARTICLE_CLOUD);
    if (data && data->particleCloudIb)
        R_ChangeIndices(&context.state->prim, data->particleCloudIb);
    // The stream starts at 0 for both kinds of cloud; the gaussian half is reached through the
    // first index that R_GetParticleCloudDraw works out.
    if (data && data->particleCloudVb)
        R_SetSingleStream(&context.state->prim, data->particleCloudVb, 0, 8);
    R_SetupBModelPlacement(context.source, &placement);
    R_SetPassPerPrimArgs(context);
    R_SetPassPerObjArgs(context);
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_CODE_MESHES);
    R_DrawIndexedPrimitive(context.state, &args);
    RB_EndPrimStatsTarget(&context.state->stats);
    return 1;
}

// One key stands for a whole record in the primitive draw-surface buffer, so the list uses up one
// key however many surfaces the record holds.
int R_TessTrianglesList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessTrianglesList");
    GfxCmdBufContext context = listArgs->context;
    R_SetPassStableArgs(context);
    R_SetIdentityPlacement(context.source);
    SetDepth(context, false);
    // World surfaces index the world's shared index buffer.
    R_SetWorldIndices(context.state);
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_TRIANGLES);
    R_SetPassPerPrimArgs(context);
    R_SetPassPerObjArgs(context);
    // The object id counts 32-bit words into the buffer.
    const uint32_t *record = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(FirstKey(listArgs), DRAWSURF_OBJECT_ID);
    const int base = listArgs->info->baseTechType;
    // Just these two technique types have the lightmap and lit samplers set. The filter setting is
    // read on each such call, so a change shows with the next list.
    if (base == TECHNIQUE_LIT || base == TECHNIQUE_DEBUG_BUMPMAP) {
        SetSamplerIfChanged(context.state, kSamplerSlotLightmap,
                            Dvar_GetBool(r_lightMapFilterDisable) ? kSamplerLightmapUnfiltered : kSamplerLightmap);
        SetSamplerIfChanged(context.state, kSamplerSlotLit, kSamplerLitModel);
        R_DrawBspDrawSurfsLit(record, context);
    } else {
        R_DrawBspDrawSurfs(record, context);
    }
    RB_EndPrimStatsTarget(&context.state->stats);
    return 1;
}

namespace {

// Shared by the rigid and skinned static model lists, which differ in the game time, the lit
// sampler and the draw function. Like the triangle list, it takes one key per record.
int TessStaticModel(const GfxDrawSurfListArgs *listArgs, bool skinned)
{
    GfxCmdBufContext context = listArgs->context;
    R_SetPassStableArgs(context);
    if (!skinned) {
        // The rigid path puts the game time in the constants and then sends the vertex constants
        // again, since the pass had already sent its stable ones.
        R_SetGameTime(context.source, context.source->sceneDef.floatTime);
        R_SetPassStableCodeVertexArgs(context);
    }
    // Forgetting the placement makes a later R_SetIdentityPlacement set its matrix again instead
    // of trusting one from before these models.
    context.source->objectPlacement = nullptr;
    SetDepth(context, false);
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_STATIC_MODELS);
    const uint32_t *record = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(FirstKey(listArgs), DRAWSURF_OBJECT_ID);
    if (IsLit(listArgs)) {
        if (!skinned)
            SetSamplerIfChanged(context.state, kSamplerSlotLit, kSamplerLitModel);
        (skinned ? R_DrawStaticModelSkinnedSurfLit : R_DrawStaticModelSurfLit)(record, context);
    } else {
        (skinned ? R_DrawStaticModelSkinnedSurf : R_DrawStaticModelSurf)(record, context);
    }
    RB_EndPrimStatsTarget(&context.state->stats);
    return 1;
}

} // namespace

int R_TessStaticModelRigidList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessStaticModelRigidList");
    return TessStaticModel(listArgs, false);
}

int R_TessStaticModelSkinnedList(const GfxDrawSurfListArgs *listArgs)
{
    return TessStaticModel(listArgs, true);
}

namespace {

// A brush surface's draw: its placement, vertex streams and per-primitive arguments.
void BeginBModelDraw(GfxCmdBufContext context, const GfxBModelSurfRef *ref)
{
    // The order matters: the matrix, the vertex format and the streams are in place before the
    // per-primitive arguments are sent.
    R_SetupBModelPlacement(context.source, ref->placement);
    R_SetWorldVertexDeclType(context.state);
    R_SetBspVertexStreams(context.state, ref->surface);
    R_SetPassPerPrimArgs(context);
}

// One draw reads its indices against one pair of vertex offsets, so surfaces that differ in either
// offset cannot be merged.
bool SameVertexData(const GfxSurface *a, const GfxSurface *b)
{
    return a->vertexDataOffset0 == b->vertexDataOffset0 && a->vertexDataOffset1 == b->vertexDataOffset1;
}

} // namespace

void R_SetWorldIndices(GfxCmdBufState *state)
{
    // Without a world index buffer the buffer set before stays in place.
    if (rgp.world && rgp.world->draw.indexBuffer)
        R_ChangeIndices(&state->prim, static_cast<ID3D11Buffer *>(rgp.world->draw.indexBuffer));
}

// Keeps a null pointer away from the %s in R_ShowTess, where it would be undefined.
static const char *NameOrNone(const char *name)
{
    return name ? name : "<NONE>";
}

void R_ShowTess(GfxCmdBufSourceState *, GfxCmdBufState *state, const float *origin, const char *label,
                const float *color)
{
    // The values are those of r_showTess, 0 to 5, so their order is part of the setting's meaning.
    enum { SHOW_OFF, SHOW_TECH, SHOW_TECHSET, SHOW_MATERIAL, SHOW_VERTEX_SHADER, SHOW_PIXEL_SHADER };
    const int mode = r_showTess ? Dvar_GetInt(r_showTess) : SHOW_OFF;
    if (mode == SHOW_OFF)
        return;
    const Material *material = state->material;
    const MaterialTechnique *technique = state->technique;
    // Shader names come from the first pass; a technique with more passes shows none of the
    // others.
    const MtlPass *firstPass = technique && technique->passCount ? &technique->passArray[0] : nullptr;
    // A copy, because the height may change below: technique type 18 raises the label by (18 - 16)
    // * 0.3 = 0.6.
    float at[3] = {origin[0], origin[1], origin[2]};
    const char *prefix = "?";
    const char *name = "?";
    switch (mode) {
    case SHOW_TECH:
        prefix = "T";
        name = NameOrNone(technique ? technique->name : nullptr);
        break;
    case SHOW_TECHSET:
        prefix = "TS";
        name = NameOrNone(material && material->techniqueSet ? material->techniqueSet->name : nullptr);
        break;
    case SHOW_MATERIAL:
        prefix = "M";
        name = NameOrNone(material ? material->info.name : nullptr);
        break;
    case SHOW_VERTEX_SHADER:
        prefix = "VS";
        name = NameOrNone(firstPass && firstPass->vertexShader ? firstPass->vertexShader->name : nullptr);
        break;
    case SHOW_PIXEL_SHADER:
        prefix = "PS";
        name = NameOrNone(firstPass && firstPass->pixelShader ? firstPass->pixelShader->name : nullptr);
        break;
    default:
        // An unknown mode warns and still adds a label, with the question marks as its text.
        Com_PrintWarning(CON_CHANNEL_GFX, "Unknown value for r_showTess: %i\n", mode);
        break;
    }
    // Labels of the per-technique modes stand one above the other, by technique type.
    if (mode == SHOW_TECH || mode == SHOW_VERTEX_SHADER || mode == SHOW_PIXEL_SHADER)
        at[2] += static_cast<float>(state->techType - 16) * 0.3f;
    char text[256];
    // Longer text is cut to 255 characters. A material label reads like "BModel:M=name".
    std::snprintf(text, sizeof(text), "%s:%s=%s", label, prefix, name);
    R_AddDebugString(R_GetFrameDebugGlobals(), at, color, 0.6f, text);
}

// Merges neighbouring brush surfaces that share placement, constant set and vertex data. A surface
// that breaks the merge first issues the pending draw, then swaps the shader constants and sets up
// its own placement and streams.
int R_TessBModel(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessBModel");
    GfxCmdBufContext context = listArgs->context;
    GfxBackEndData *data = Data(listArgs);
    // A lit run shares one lightmap and one probe, both taken from the first key, so it needs the
    // stricter mask.
    const uint32_t mask = IsLit(listArgs) ? kMaskLitRun : kMaskTopBits;
    const int count = R_CountMatchingDrawSurfs(listArgs->info, listArgs->firstDrawSurfIndex, mask, 0xFFFFFFFFu);
    R_SetPassStableArgs(context);
    SetDepth(context, false);
    R_SetWorldIndices(context.state);
    // Unlit runs send the per-object arguments once here; lit runs send them again with each new
    // draw below.
    if (!IsLit(listArgs))
        R_SetPassPerObjArgs(context);
    const GfxDrawSurf first = FirstKey(listArgs);
    if (IsLit(listArgs)) {
        R_SetLightmap(context.source, context.state, static_cast<int>(DrawSurf_Get(first, DRAWSURF_CUSTOM_INDEX)));
        R_SetReflectionProbe(context.source, context.state,
                             static_cast<int>(DrawSurf_Get(first, DRAWSURF_REFLECTION_PROBE_INDEX)));
    }
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_BMODELS);
    RunningDraw draw;
    // Must start zeroed, because the loop restores it before the first save.
    GfxShaderConstantSetScope constants = {};
    const GfxBModelSurfRef *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        const GfxDrawSurf key = listArgs->info->drawSurfs[listArgs->firstDrawSurfIndex + i];
        const GfxBModelSurfRef *ref = R_GetBModelSurfRef(data, DrawSurf_Get(key, DRAWSURF_OBJECT_ID));
        if (!ref || ref->surface->triCount == 0)
            continue;
        const GfxSurface *surf = ref->surface;
        R_ShowTess(context.source, context.state, ref->placement->base.origin, "BModel", kShowTessColor);
        // Placements count as the same when their addresses fall in one block of 32 bytes, the
        // size of a placement's eight floats: 0x1000 and 0x1010 match, 0x1020 does not.
        const bool samePlacement = previous && (reinterpret_cast<uintptr_t>(previous->placement) >> 5) ==
                                                   (reinterpret_cast<uintptr_t>(ref->placement) >> 5);
        // The indices must adjoin as well: a draw from 300 with 20 triangles goes on with a
        // surface that starts at 360.
        const bool continues = previous && draw.baseIndex + draw.triCount * 3 == surf->baseIndex && samePlacement &&
                               previous->constSet == ref->constSet && SameVertexData(previous->surface, surf);
        if (!continues) {
            draw.Issue(context.state);
            // The previous surface's constants go back to their values before its set applies.
            R_RestoreShaderConstantSetState(&constants);
            // The values have to be saved before the set is applied, or the later restore would
            // bring back the set's own values.
            R_SaveShaderConstantSetState(&constants, context.source, ref->constSet);
            const bool constantsChanged = R_ShaderConstantSetApply(context.source, ref->constSet);
            // The stable arguments go out for each new draw, the vertex constants just when the
            // set changed something.
            R_SetPassStableArgs(context);
            if (constantsChanged)
                R_SetPassStableCodeVertexArgs(context);
            BeginBModelDraw(context, ref);
            if (IsLit(listArgs))
                R_SetPassPerObjArgs(context);
            draw.baseIndex = surf->baseIndex;
        }
        draw.triCount += surf->triCount;
        // The largest count is kept, not the sum, because the merged surfaces index the same
        // vertex data.
        if (surf->vertexCount > draw.vertexCount)
            draw.vertexCount = surf->vertexCount;
        // Skipped surfaces do not get here, so they leave the merge unbroken.
        previous = ref;
    }
    draw.Issue(context.state);
    // This comes after the last draw, which still needs the set, and keeps its values out of the
    // lists that follow.
    R_RestoreShaderConstantSetState(&constants);
    RB_EndPrimStatsTarget(&context.state->stats);
    return count;
}

int R_TessXModelRigidDrawSurfList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessXModelRigidDrawSurfList");
    GfxCmdBufContext context = listArgs->context;
    const bool cameraView = listArgs->info->cameraView != 0;
    // Lit lists occur just in camera views, and the sampler set-up below relies on that.
    ASSERT(cameraView || !IsLit(listArgs));
    const int count = R_CountMatchingDrawSurfs(listArgs->info, listArgs->firstDrawSurfIndex,
                                               cameraView ? kMaskCustomIndex : kMaskTopBits, 0xFFFFFFFFu);
    context.source->objectPlacement = nullptr;
    SetDepth(context, false);
    // The first key's record is applied for the whole run. Other views skip it and keep the normal
    // depth set above.
    if (cameraView)
        R_ApplyModelRecord(context, FirstKey(listArgs),
                           R_GetRigidModelRecord(Data(listArgs), static_cast<uint32_t>(FirstKey(listArgs))));
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_RIGID_MODELS);
    if (cameraView && IsLit(listArgs))
        SetSamplerIfChanged(context.state, kSamplerSlotLit, kSamplerLitModel);
    R_SetPassPerObjArgs(context);
    R_SetPassPerPrimArgs(context);
    // The run function reports how many of the counted keys it used, and that number is returned
    // in place of the count.
    const int used = R_DrawXModelRigidSurfRun(listArgs, count);
    RB_EndPrimStatsTarget(&context.state->stats);
    return used;
}

// Draws a surface piece by piece, since each piece has its own world matrix. Lighting and probe
// belong to the surface and are set once ahead of the pieces. The vertex format is left to the
// caller.
void R_DrawRigidSkinnedSurf(GfxCmdBufContext context, const GfxBackEndData *data, GfxDrawSurf key, bool lit)
{
    const GfxModelSkinnedSurface *surf = R_GetModelSurfRecordWithPieces(data, DrawSurf_Get(key, DRAWSURF_OBJECT_ID));
    if (!surf)
        return;
    if (lit) {
        R_SetModelLightingCoordsForSource(surf->info.lightingHandle, context.source);
        R_SetReflectionProbe(context.source, context.state,
                             static_cast<int>(DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX)));
    }
    const GfxModelRigidPiece *pieces = R_ModelSurfPieces(surf);
    // The record was checked with this same count, so the loop stays inside the scene-surface
    // area.
    const int subCount = R_ModelSurfSubSurfaceCount(surf->skinnedCachedOffset);
    for (int s = 0; s < subCount; ++s) {
        const GfxTessSubSurface sub = R_ModelSurfPieceRange(surf, &pieces[s]);
        // A piece whose matrix cannot be set is skipped, so that it does not draw with the matrix
        // of the piece before.
        if (!R_SetPlacementWorldMatrix(context.source, sub.placement))
            continue;
        R_SetPassPerPrimArgs(context);
        R_SetPassPerObjArgs(context);
        R_DrawXModelSkinnedUncached(context.source, context.state, &sub);
    }
}

// Draws one brush surface by itself, with no merging, lighting or shader constant set.
void R_DrawBModelSurfDepth(GfxCmdBufContext context, const GfxBackEndData *data, GfxDrawSurf key)
{
    const GfxBModelSurfRef *ref = R_GetBModelSurfRef(data, DrawSurf_Get(key, DRAWSURF_OBJECT_ID));
    if (!ref || ref->surface->triCount == 0)
        return;
    R_SetWorldIndices(context.state);
    BeginBModelDraw(context, ref);
    const GfxSurface *surf = ref->surface;
    const GfxDrawPrimArgs args = {surf->vertexCount, surf->triCount, surf->baseIndex};
    R_DrawIndexedPrimitive(context.state, &args);
}

// Sets state and draws surface by surface. No surface is merged with the next, so a change of
// model record inside the run does no harm, unlike in R_TessXModelSkinnedDrawSurfList, which stops
// there.
int R_TessXModelRigidSkinnedDrawSurfList(const GfxDrawSurfListArgs *listArgs)
{
    GfxCmdBufContext context = listArgs->context;
    const int count = R_CountMatchingDrawSurfs(listArgs->info, listArgs->firstDrawSurfIndex, kMaskCustomIndex, 0xFFFFFFFFu);
    GfxBackEndData *data = Data(listArgs);
    R_TessSetVertexDeclType(context.state, VERTDECL_PACKED);
    SetDepth(context, false);
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_SKINNED_MODELS);
    for (int i = 0; i < count; ++i) {
        const GfxDrawSurf key = listArgs->info->drawSurfs[listArgs->firstDrawSurfIndex + i];
        // A null record is fine here: R_ApplyModelRecord then sets neutral values, and
        // R_DrawRigidSkinnedSurf skips the surface.
        if (listArgs->info->cameraView)
            R_ApplyModelRecord(context, key, R_GetModelSurfRecordWithPieces(data, DrawSurf_Get(key, DRAWSURF_OBJECT_ID)));
        R_DrawRigidSkinnedSurf(context, data, key, IsLit(listArgs));
    }
    RB_EndPrimStatsTarget(&context.state->stats);
    return count;
}

// Draws the skinned surfaces of a run under one shared placement, with lighting and per-primitive
// arguments set for each. In camera views the run also ends where the model record's values
// change, so the result can be smaller than the number of matching keys.
int R_TessXModelSkinnedDrawSurfList(const GfxDrawSurfListArgs *listArgs)
{
    const PixNamedEventScope event("R_TessXModelSkinnedDrawSurfList");
    GfxCmdBufContext context = listArgs->context;
    int count = R_CountMatchingDrawSurfs(listArgs->info, listArgs->firstDrawSurfIndex, kMaskCustomIndex, 0xFFFFFFFFu);
    GfxBackEndData *data = Data(listArgs);
    // Skinned vertices are relative to the view offset: its placement gives their world matrix.
    R_SetObjectPlacement(context.source, &context.source->viewOffsetPlacement);
    SetDepth(context, false);
    R_SetPassPerObjArgs(context);
    RB_SetPrimStatsTarget(&context.state->stats, GFX_PRIM_STATS_KIND_SKINNED_MODELS);
    const GfxDrawFlags *record = nullptr;
    for (int i = 0; i < count; ++i) {
        const GfxDrawSurf key = listArgs->info->drawSurfs[listArgs->firstDrawSurfIndex + i];
        const GfxModelSkinnedSurface *surf = R_GetModelSurfRecord(data, DrawSurf_Get(key, DRAWSURF_OBJECT_ID), 0);
        // A hidden or invalid surface is passed over but stays in the count.
        if (!surf)
            continue;
        if (listArgs->info->cameraView) {
            // A later surface of another model record ends the run.
            if (i > 0 && !SameModelRecord(R_ModelSurfRecord(surf), record)) {
                // The surface at i has not been drawn, so the count stops short of it and it can
                // open the next run. The test for i > 0 keeps the result at 1 or more, without
                // which a list could make no progress.
                count = i;
                break;
            }
            record = R_ModelSurfRecord(surf);
            R_ApplyModelRecord(context, key, surf);
        }
        if (IsLit(listArgs)) {
            R_SetModelLightingCoordsForSource(surf->info.lightingHandle, context.source);
            R_SetReflectionProbe(context.source, context.state,
                                 static_cast<int>(DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX)));
        }
        // These follow the record, lighting and probe, so that the pass sends this surface's
        // values.
        R_SetPassPerPrimArgs(context);
        R_DrawXModelSkinnedModelSurf(context.source, context.state, surf);
    }
    RB_EndPrimStatsTarget(&context.state->stats);
    return count;
}

// Indexed by surface type, so the order must match the SF_ enum. Several types share a function.
// An entry left out at the end would compile and leave a null pointer, so a new type needs its
// line here at the matching place.
const GfxTessFunc rb_tessTable[SF_TYPE_COUNT] = {
    R_TessTrianglesList,
    R_TessTrianglesList,
    R_TessStaticModelRigidList,
    R_TessStaticModelRigidList,
    R_TessStaticModelSkinnedList,
    R_TessBModel,
    R_TessXModelRigidDrawSurfList,
    R_TessXModelRigidDrawSurfList,
    R_TessXModelRigidSkinnedDrawSurfList,
    R_TessXModelSkinnedDrawSurfList,
    R_TessXModelSkinnedDrawSurfList,
    R_TessCodeMeshList,
    R_TessMarkMeshList,
    R_TessParticleCloudList,
    R_TessRopeMeshList,
    R_TessGlassMeshList,
};
