/*
 * Draws world surfaces and rigid models from prepared lists, joining neighbours where their state
 * allows. World lists are walked group by group: a surface either extends the pending index range
 * or issues it and starts another, and streams, light map and reflection probe are bound in
 * between. Rigid models come as 64-bit keys; each key leads to a model record whose pieces are
 * drawn one at a time, and a batch goes on while later keys match its first. The batch functions
 * return how many keys they took, so the caller can step past them. World draws do nothing until
 * rgp.world is set.
 */
#include "gfx_d3d/rb_world.h"

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/rb_smodel.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess_surf.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

// Bytes per vertex in each of the two streams; a stream1 of 0 means the format needs only the
// first.
struct WorldStrides {
    uint8_t stream0;
    uint8_t stream1;
};
// Vertex-declaration types 3 to 15.
constexpr int kFirstWorldDecl = 3;
// The row is the type less 3, so type 8 reads row 5: 36 bytes in the first stream and 12 in the
// second. The rows must stay in type order.
constexpr WorldStrides s_worldStrides[] = {
    {44, 0},  {36, 0},  {36, 4},  {36, 8},  {36, 8},  {36, 12}, {36, 16},
    {36, 12}, {36, 16}, {36, 20}, {36, 16}, {36, 20}, {36, 24},
};
constexpr int kWorldDeclCount = sizeof(s_worldStrides) / sizeof(s_worldStrides[0]);

constexpr int kLightConflictPeriodFrames = 4;
constexpr int kLightConflictImages[2] = {1, 2};
constexpr uint8_t kSurfaceFlagLightConflict = 0x02;
// The dvar value that leaves each surface its own secondary light map; other values choose an
// override image.
constexpr int kLightmapSecondaryUnchanged = 1;
constexpr int kSlotLightmap = 13;
constexpr uint8_t kSamplerLightmap = 0x62;

// Rigid-model batch masks of the first and second key words.
constexpr uint32_t kRigidLowMask = 0xC1FF0000u;
// The mask above drops the low 16 bits, which hold the object id, and bits 25 to 29, so keys of
// different objects can join. This one keeps only bits 30 and 31.
constexpr uint32_t kDepthLowMask = 0xC0000000u;
// Leaves the low 12 bits of the high word out of the comparison.
constexpr uint32_t kDepthHighMask = 0xFFFFF000u;
constexpr uint32_t kDepthKindShift = 24;
constexpr uint32_t kDepthKindMask = 3;
constexpr uint32_t kRigidVertexStride = 32;

// An index range gathered from touching surfaces but not yet drawn. A triangle count of 0 means
// that nothing is pending.
struct PendingDraw {
    int firstIndex = 0;
    int triCount = 0;
    int vertexCount = 0;

    void Issue(GfxCmdBufState *state)
    {
        if (triCount > 0) {
            const GfxDrawPrimArgs args = {vertexCount, triCount, firstIndex};
            R_DrawIndexedPrimitive(state, &args);
        }
        // firstIndex may stay as it is, because BeginSurfaceDraw sets it before new triangles are
        // added.
        triCount = 0;
        vertexCount = 0;
    }
};

// Lit draws use the surfaces' own material; depth draws may use the shared depth material.
const GfxSurface *WorldSurface(uint32_t index, const GfxCmdBufState *state, bool lit)
{
    const GfxWorld *world = rgp.world;
    if (!world || !world->dpvs.surfaces)
        return nullptr;
    ASSERT_MSG(static_cast<int>(index) < world->surfaceCount,
               "_surfIndex doesn't index rgp.world->surfaceCount\n\t%i not in [0, %i)", static_cast<int>(index),
               world->surfaceCount);
    // Repeats the assert's bound, so an index out of range is skipped even where the assert does
    // not stop the program.
    if (static_cast<int>(index) >= world->surfaceCount)
        return nullptr;
    const GfxSurface *surf = &world->dpvs.surfaces[index];
    ASSERT(!lit || surf->material == state->material);
    return surf;
}

bool PassSamples(const GfxCmdBufState *state, int customSampler)
{
    // customSampler is a bit number, not a mask. With no pass bound the answer is false.
    return state->pass && (state->pass->customSamplerFlags & (1u << customSampler));
}

// Calls visit(surface) for every surface of every group; the stream's own checks are ours.
template <typename Visit>
void WalkGroups(const uint32_t *groups, const GfxCmdBufState *state, bool lit, Visit visit)
{
    // A group is a count word, a marker word and then count 16-bit surface indices. A count of 0
    // ends the list, and a null list counts as empty.
    for (const uint32_t *at = groups; at && *at;) {
        const uint32_t count = at[0];
        const uint32_t deafbeef = at[1];
        ASSERT(deafbeef == 0xDEADBEEF);
        const auto *indices = reinterpret_cast<const uint16_t *>(at + 2);
        for (uint32_t i = 0; i < count; ++i) {
            if (const GfxSurface *surf = WorldSurface(indices[i], state, lit))
                visit(surf);
        }
        // Indices are padded to whole words. Five of them take (5 + 1) / 2 = 3 words, so the next
        // group starts 5 words on; four take 2 words and it starts 4 on.
        at += 2 + (count + 1) / 2;
    }
}

// Starts a draw at the surface, binding its streams when its vertex data differs.
void BeginSurfaceDraw(GfxCmdBufState *state, const GfxSurface *surf, int *vertexOffset, PendingDraw *draw)
{
    // The pending range goes out first, while its own streams and samplers are still bound.
    // Rebinding before this would draw it with the next surface's state.
    draw->Issue(state);
    draw->firstIndex = surf->baseIndex;
    // Only the first stream's offset is compared, so surfaces that share it are taken to share the
    // second stream's offset too.
    if (surf->vertexDataOffset0 != *vertexOffset) {
        *vertexOffset = surf->vertexDataOffset0;
        // R_SetBspVertexStreams looks up its strides by the declaration type in the state, so the
        // type has to be set before it runs.
        R_SetWorldVertexDeclType(state);
        R_SetBspVertexStreams(state, surf);
    }
}

bool RunsOn(const PendingDraw &draw, const GfxSurface *surf, int vertexOffset)
{
    // The index ranges must touch: a draw from index 300 with 20 triangles is continued only by a
    // surface that starts at 300 + 3 * 20 = 360. The vertex offset must match too, because one
    // draw has one set of stream offsets.
    return draw.triCount > 0 && surf->vertexDataOffset0 == vertexOffset &&
           surf->baseIndex == draw.firstIndex + 3 * draw.triCount;
}

void AddSurface(PendingDraw *draw, const GfxSurface *surf)
{
    draw->triCount += surf->triCount;
    draw->vertexCount += surf->vertexCount;
}

const GfxImage *SecondaryLightmap(const GfxSurface *surf, const GfxImage *conflictImage)
{
    // Sources in order of precedence: the conflict image, the dvar's override, then the world's
    // own light map. A null result tells the caller to keep what is bound.
    if (conflictImage && (surf->flags & kSurfaceFlagLightConflict))
        return conflictImage;
    // A missing dvar acts like the value 1, no override.
    const int override = r_lightMapSecondary ? Dvar_GetInt(r_lightMapSecondary) : kLightmapSecondaryUnchanged;
    if (override != kLightmapSecondaryUnchanged)
        return R_GetLightmapOverrideImage(override);
    const GfxWorldDraw &draw = rgp.world->draw;
    if (draw.lightmapCount <= 0 || !draw.lightmaps)
        return R_GetBuiltinImage(3);
    // The index comes from the map: one past the world's light maps keeps the one bound.
    return surf->lightmapIndex < draw.lightmapCount ? draw.lightmaps[surf->lightmapIndex].secondary : nullptr;
}

void BindSurfaceLighting(GfxCmdBufContext context, const GfxSurface *surf, const GfxImage *conflictImage)
{
    GfxCmdBufState *state = context.state;
    // Each binding is made only when the current pass samples it, so the same surface may bind
    // both, one or neither.
    if (PassSamples(state, CUSTOM_SAMPLER_REFLECTION_PROBE))
        R_SetReflectionProbe(context.source, state, surf->reflectionProbeIndex);
    if (!PassSamples(state, CUSTOM_SAMPLER_LIGHTMAP_SECONDARY))
        return;
    // A map may put a material that samples the secondary light map on a surface without one: it
    // keeps the light map bound.
    if (surf->lightmapIndex == GFX_LIGHTMAP_NONE)
        return;
    if (const GfxImage *image = SecondaryLightmap(surf, conflictImage))
        R_SetSampler(context.source, state, kSlotLightmap, kSlotLightmap, kSamplerLightmap, image);
}

} // namespace

void R_GetBspVertexStrides(int vertDeclType, uint32_t *stride0, uint32_t *stride1)
{
    const int row = vertDeclType - kFirstWorldDecl;
    // A type outside 3 to 15 yields 0 for both strides instead of reading past the table.
    if (row < 0 || row >= kWorldDeclCount) {
        *stride0 = *stride1 = 0;
        return;
    }
    *stride0 = s_worldStrides[row].stream0;
    *stride1 = s_worldStrides[row].stream1;
}

void R_SetVertexStreams2(GfxCmdBufState *state, ID3D11Buffer *vb0, uint32_t offset0, uint32_t stride0,
                         ID3D11Buffer *vb1, uint32_t offset1, uint32_t stride1)
{
    GfxCmdBufPrimState *prim = &state->prim;
    const GfxStream wanted[2] = {{vb0, offset0, stride0}, {vb1, offset1, stride1}};
    for (int s = 0; s < 2; ++s) {
        // The state remembers what each slot holds, so a stream whose buffer, offset and stride
        // are unchanged is not sent again.
        if (prim->vbs[s] == wanted[s].vb && prim->offsets[s] == wanted[s].offset && prim->strides[s] == wanted[s].stride)
            continue;
        R_ChangeStream(prim, s, wanted[s].vb, wanted[s].offset, wanted[s].stride);
        R_HW_SetVertexBuffers(prim, s, s);
    }
    // A third stream left from an earlier draw is unbound, because this layout has only two.
    if (prim->vbs[2]) {
        R_ChangeStream(prim, 2, nullptr, 0, 0);
        R_HW_SetVertexBuffers(prim, 2, 2);
    }
}

void R_SetBspVertexStreams(GfxCmdBufState *state, const GfxSurface *surf)
{
    if (!rgp.world)
        return;
    const GfxWorldDraw &draw = rgp.world->draw;
    uint32_t stride0 = 0;
    uint32_t stride1 = 0;
    R_GetBspVertexStrides(state->prim.vertDeclType, &stride0, &stride1);
    auto *vb0 = static_cast<ID3D11Buffer *>(draw.vertexBuffer0);
    const auto offset0 = static_cast<uint32_t>(surf->vertexDataOffset0);
    // Formats with no second stride take the single-stream path and never look at vertexBuffer1 or
    // the second offset.
    if (stride1 == 0) {
        R_SetSingleStream(&state->prim, vb0, offset0, stride0);
        return;
    }
    R_SetVertexStreams2(state, vb0, offset0, stride0, static_cast<ID3D11Buffer *>(draw.vertexBuffer1),
                        static_cast<uint32_t>(surf->vertexDataOffset1), stride1);
}

void R_DrawBspDrawSurfsLit(const uint32_t *groups, GfxCmdBufContext context)
{
    if (!rgp.world)
        return;
    const PixNamedEventScope event("R_DrawBspDrawSurfsLit");
    const bool showConflicts = Dvar_GetBool(r_lightConflicts);
    // The image changes every 4 frames: frame 9 gives 9 / 4 = 2, whose low bit is 0, so the first
    // one; frame 12 gives 3 and the second. Null turns the conflict display off in
    // SecondaryLightmap.
    const GfxImage *conflictImage =
        showConflicts ? R_GetBuiltinImage(kLightConflictImages[(rg.frontEndFrameCount / kLightConflictPeriodFrames) & 1])
                      : nullptr;
    PendingDraw draw;
    // Stands for no streams bound yet, so that the first surface binds its own.
    int vertexOffset = -1;
    // A first surface with neither light map nor probe equals these start values, so it binds no
    // lighting unless conflicts are shown.
    int lightmap = GFX_LIGHTMAP_NONE;
    int probe = GFX_REFLECTION_PROBE_NONE;
    WalkGroups(groups, context.state, true, [&](const GfxSurface *surf) {
        // While conflicts are shown each surface gets a draw of its own, since its image depends
        // on a surface flag that is not compared here.
        const bool sameLighting = !showConflicts && surf->lightmapIndex == lightmap && surf->reflectionProbeIndex == probe;
        // Has to come before the lighting is bound below: it issues the pending range, which still
        // needs the previous light map and probe.
        if (!RunsOn(draw, surf, vertexOffset) || !sameLighting)
            BeginSurfaceDraw(context.state, surf, &vertexOffset, &draw);
        if (surf->lightmapIndex != lightmap || surf->reflectionProbeIndex != probe || showConflicts) {
            lightmap = surf->lightmapIndex;
            probe = surf->reflectionProbeIndex;
            BindSurfaceLighting(context, surf, conflictImage);
        }
        AddSurface(&draw, surf);
    });
    // A range is issued only when the next one begins, so the last is still waiting when the walk
    // ends.
    draw.Issue(context.state);
}

void R_DrawBspDrawSurfs(const uint32_t *groups, GfxCmdBufContext context)
{
    if (!rgp.world)
        return;
    const PixNamedEventScope event("R_DrawBspDrawSurfs");
    PendingDraw draw;
    int vertexOffset = -1;
    // Light map and probe are not compared, so touching surfaces join here that the lit form would
    // split.
    WalkGroups(groups, context.state, false, [&](const GfxSurface *surf) {
        if (!RunsOn(draw, surf, vertexOffset))
            BeginSurfaceDraw(context.state, surf, &vertexOffset, &draw);
        AddSurface(&draw, surf);
    });
    draw.Issue(context.state);
}

// ---- rigid models ----

const GfxModelSkinnedSurface *R_GetRigidModelRecord(const GfxBackEndData *data, uint32_t firstWord)
{
    const uint32_t objectId = firstWord & 0xFFFFu;
    // The record is found in two steps. This look-up with a count of 0 reads the header, whose
    // value gives the instance count; the second look-up uses that count to reach the record
    // itself.
    const GfxModelSkinnedSurface *record = R_GetModelSurfRecord(data, objectId, 0);
    if (!record)
        return nullptr;
    // A header of -256 or below would count more instances than a record holds.
    ASSERT(record->skinnedCachedOffset > RIGID_MODEL_HEADER_LIMIT);
    // Tests the assert's limit again and also turns away headers above GFX_SKINNED_SURF_RIGID, so
    // callers get either a rigid record or null.
    if (record->skinnedCachedOffset <= RIGID_MODEL_HEADER_LIMIT || record->skinnedCachedOffset > GFX_SKINNED_SURF_RIGID)
        return nullptr;
    return R_GetModelSurfRecord(data, objectId, R_ModelSurfSubSurfaceCount(record->skinnedCachedOffset));
}

namespace {

constexpr float kRigidShowTessColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

uint32_t LowWord(GfxDrawSurf key)
{
    return static_cast<uint32_t>(key);
}

uint32_t HighWord(GfxDrawSurf key)
{
    return static_cast<uint32_t>(key >> 32);
}

// One instance: the surface's own buffers at the piece's placement; a surface without them has
// its indices and vertices copied into the dynamic buffers.
void DrawRigidInstance(GfxCmdBufContext context, const GfxModelSkinnedSurface *record, const GfxModelRigidPiece *piece,
                       bool lit)
{
    const GfxTessSubSurface sub = R_ModelSurfPieceRange(record, piece);
    // An empty piece, or one whose world matrix cannot be set, is skipped and the other instances
    // still draw.
    if (!sub.triCount || !R_SetPlacementWorldMatrix(context.source, sub.placement))
        return;
    if (lit)
        R_SetModelVertexDeclType(context.state);
    else
        R_SetPackedVertexDeclType(context.state);
    auto *vb = static_cast<ID3D11Buffer *>(record->xsurf->vertexBuffer);
    if (!sub.indexBuffer || !vb) {
        // The matrix set above belongs to this instance, so the per-primitive arguments are sent
        // after it and before the draw, on this path and on the buffered one below.
        R_SetPassPerPrimArgs(context);
        R_DrawXModelSkinnedUncached(context.source, context.state, &sub);
        return;
    }
    R_ChangeIndices(&context.state->prim, sub.indexBuffer);
    R_SetSingleStream(&context.state->prim, vb, 0, kRigidVertexStride);
    R_SetPassPerPrimArgs(context);
    const GfxDrawPrimArgs args = {piece->vertCount, sub.triCount, sub.baseIndex};
    R_DrawIndexedPrimitive(context.state, &args);
    R_ShowTess(context.source, context.state, sub.placement->base.origin, "XMRigid", kRigidShowTessColor);
}

void DrawRigidKey(GfxCmdBufContext context, GfxDrawSurf key, bool lit)
{
    const GfxModelSkinnedSurface *record = R_GetRigidModelRecord(context.source->input.data, LowWord(key));
    // DrawRigidBatch still counts such a key as drawn, so a missing record does not hold up the
    // list.
    if (!record)
        return;
    if (lit) {
        // Lighting coordinates come from the record and the probe from the key. Keys in a batch
        // may belong to different objects, so both are set again for each key.
        R_SetModelLightingCoordsForSource(record->info.lightingHandle, context.source);
        R_SetReflectionProbe(context.source, context.state,
                             static_cast<int>(DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX)));
    }
    const GfxModelRigidPiece *pieces = R_ModelSurfPieces(record);
    const int instances = R_ModelSurfSubSurfaceCount(record->skinnedCachedOffset);
    for (int i = 0; i < instances; ++i)
        DrawRigidInstance(context, record, &pieces[i], lit);
}

// Keys without a shader-time entry join while the source has no material time of its own.
bool SourceHasNoMaterialTime(const GfxCmdBufSourceState *source)
{
    return source->materialTime == 0.0f && source->materialParm == 0.0f;
}

// Whether the next key of a rigid batch draws with the shader time the source holds: the same
// model record as the first key, or one whose material time, value and view-model flag are the
// source's current ones (a key without a record: while the source has none of them set).
// The two keys' surface records, and whether they share one shader-time handle.
struct RigidPair {
    const GfxModelSkinnedSurface *first;
    const GfxModelSkinnedSurface *next;
    bool sameHandle;
};

RigidPair RigidRecords(const GfxCmdBufSourceState *source, GfxDrawSurf first, GfxDrawSurf next)
{
    const GfxBackEndData *data = source->input.data;
    RigidPair pair = {R_GetRigidModelRecord(data, LowWord(first)), R_GetRigidModelRecord(data, LowWord(next)), false};
    const int firstHandle = pair.first ? pair.first->info.gfxEntIndex : 0;
    const int nextHandle = pair.next ? pair.next->info.gfxEntIndex : 0;
    // Handle 0 stands for no entry, so two keys without one are not called the same and go on to
    // the field tests.
    pair.sameHandle = nextHandle && nextHandle == firstHandle;
    return pair;
}

bool ShaderTimeJoins(const GfxCmdBufSourceState *source, GfxDrawSurf first, GfxDrawSurf next)
{
    const RigidPair pair = RigidRecords(source, first, next);
    if (pair.sameHandle)
        return true;
    const bool sourceViewModel = (source->depthHackFlags & GFX_DEPTH_HACK_VIEWMODEL) != 0;
    const GfxDrawFlags *record = R_ModelSurfRecord(pair.next);
    if (!record)
        return SourceHasNoMaterialTime(source) && !sourceViewModel;
    // materialParm is compared with 0, not with a field of the entry: while the source holds
    // another value, only keys with the first key's own handle can join.
    return record->materialTime == source->materialTime && source->materialParm == 0.0f &&
           ((record->renderFlags & GFX_DRAW_FLAG_REGION_SEVEN) != 0) == sourceViewModel;
}

// The unlit form: the entry's view-model flag must be clear and bit 0 of its override word (the
// entry's fourth word) must match the first key's, which counts 1 when the first has no entry.
bool UnlitShaderTimeJoins(const GfxCmdBufSourceState *source, GfxDrawSurf first, GfxDrawSurf next)
{
    const RigidPair pair = RigidRecords(source, first, next);
    if (pair.sameHandle)
        return true;
    const GfxDrawFlags *firstRecord = R_ModelSurfRecord(pair.first);
    // When the first key has no entry, a next entry with an overrideHead of 3 passes the bit test
    // and one with 2 does not.
    const uint32_t firstBit = firstRecord ? static_cast<uint32_t>(firstRecord->overrideHead) & 1u : 1u;
    const GfxDrawFlags *record = R_ModelSurfRecord(pair.next);
    // A next key without an entry counts as 1 as well, so it joins only a first key whose bit is
    // 1.
    if (!record)
        return SourceHasNoMaterialTime(source) && firstBit == 1u;
    return record->materialTime == source->materialTime && source->materialParm == 0.0f &&
           !(record->renderFlags & GFX_DRAW_FLAG_REGION_SEVEN) &&
           (static_cast<uint32_t>(record->overrideHead) & 1u) == firstBit;
}

template <typename Joins>
int DrawRigidBatch(const GfxDrawSurf *drawSurfs, int count, GfxCmdBufContext context, bool lit, Joins joins)
{
    // The result is at least 1 even for an empty run, so a caller that steps by it keeps moving.
    if (count <= 0)
        return 1;
    int drawn = 0;
    // The first key is drawn without a test. Later keys are compared with the first, not with
    // their neighbour, so the batch keeps to the state it was started with.
    do {
        DrawRigidKey(context, drawSurfs[drawn], lit);
        ++drawn;
    } while (drawn < count && joins(drawSurfs[0], drawSurfs[drawn]));
    return drawn;
}

bool SharesDepthMaterial(GfxDrawSurf first, const GfxDrawSurfListInfo *info)
{
    // Bits 24 and 25 of the high word must both be 0, and the list must be for one of the two
    // depth techniques. A null info means no sharing.
    const uint32_t kind = (HighWord(first) >> kDepthKindShift) & kDepthKindMask;
    return kind == 0 && info &&
           (info->baseTechType == TECHNIQUE_DEPTH_PREPASS || info->baseTechType == TECHNIQUE_BUILD_SHADOWMAP_DEPTH);
}

bool DepthJoins(GfxDrawSurf first, GfxDrawSurf next)
{
    // High words 0x00001005 and 0x00001FFF agree under the mask, while 0x00002005 differs from
    // both and ends the batch.
    return (LowWord(first) & kDepthLowMask) == (LowWord(next) & kDepthLowMask) &&
           (HighWord(first) & kDepthHighMask) == (HighWord(next) & kDepthHighMask);
}

bool KeyJoins(GfxDrawSurf first, GfxDrawSurf next)
{
    // Low words 0x01230005 and 0x01230009 differ only in the object id and can join; 0x01240005
    // cannot join them. The high words must be equal in full.
    return (LowWord(first) & kRigidLowMask) == (LowWord(next) & kRigidLowMask) && HighWord(first) == HighWord(next);
}

} // namespace

int R_DrawXModelRigidSurfsLit(const GfxDrawSurf *drawSurfs, int count, GfxCmdBufSourceState *source,
                              GfxCmdBufState *state)
{
    const GfxCmdBufContext context = {source, state};
    return DrawRigidBatch(drawSurfs, count, context, true, [&](GfxDrawSurf first, GfxDrawSurf next) {
        // The key test runs first and spares the record look-ups of the shader-time test for keys
        // that differ anyway.
        return KeyJoins(first, next) && ShaderTimeJoins(source, first, next);
    });
}

int R_DrawXModelRigidSurfs(const GfxDrawSurf *drawSurfs, int count, GfxCmdBufSourceState *source,
                           GfxCmdBufState *state, const GfxDrawSurfListInfo *info)
{
    const GfxCmdBufContext context = {source, state};
    // With the shared depth material, shader times are not compared, so keys join here that the
    // path below would split.
    if (count > 0 && SharesDepthMaterial(drawSurfs[0], info))
        return DrawRigidBatch(drawSurfs, count, context, false, DepthJoins);
    return DrawRigidBatch(drawSurfs, count, context, false, [&](GfxDrawSurf first, GfxDrawSurf next) {
        return KeyJoins(first, next) && UnlitShaderTimeJoins(source, first, next);
    });
}

int R_DrawXModelRigidSurfsDepth(const GfxDrawSurf *drawSurfs, int count, GfxCmdBufSourceState *source,
                                GfxCmdBufState *state, const GfxDrawSurfListInfo *info)
{
    const GfxCmdBufContext context = {source, state};
    if (count > 0 && SharesDepthMaterial(drawSurfs[0], info))
        return DrawRigidBatch(drawSurfs, count, context, false, DepthJoins);
    // Without the shared material the whole high word must match, where DepthJoins lets its low 12
    // bits differ. Shader times play no part in either case.
    return DrawRigidBatch(drawSurfs, count, context, false, [](GfxDrawSurf first, GfxDrawSurf next) {
        return (LowWord(first) & kDepthLowMask) == (LowWord(next) & kDepthLowMask) && HighWord(first) == HighWord(next);
    });
}

int R_DrawXModelRigidSurfRun(const GfxDrawSurfListArgs *listArgs, int runLength)
{
    const GfxDrawSurfListInfo *info = listArgs->info;
    const int first = listArgs->firstDrawSurfIndex;
    const GfxDrawSurf *keys = info->drawSurfs + first;
    GfxCmdBufContext context = listArgs->context;
    const int base = info->baseTechType;
    // The shared depth material lets a depth batch run past the keys of one material.
    const int available = info->drawSurfCount - first;
    if (base == TECHNIQUE_LIT)
        return R_DrawXModelRigidSurfsLit(keys, runLength, context.source, context.state);
    // Depth batches get all the keys left in the list: with 100 keys and a first index of 40 they
    // may take up to 60, even if runLength is 10. The join tests decide where they stop, so the
    // returned count can be larger than runLength.
    if (base == TECHNIQUE_DEPTH_PREPASS || base == TECHNIQUE_BUILD_SHADOWMAP_DEPTH)
        return R_DrawXModelRigidSurfsDepth(keys, available, context.source, context.state, info);
    // The shared-depth case inside cannot apply from here, as both depth techniques were dealt
    // with above.
    return R_DrawXModelRigidSurfs(keys, runLength, context.source, context.state, info);
}
