/*
 * Draws packed groups of static models, each group being one surface and the indices of the
 * instances that share it. The entry points at the end fill a stream record from the current pass,
 * then walk the groups and pick a draw path by the pass's precompiled vertex shader. Precompiled
 * paths write matrices and lighting straight into a vertex constant buffer, while the generic and
 * skinned paths change the source state and then set the pass's per-primitive arguments. Bound
 * streams and the probe texture are cached in the command buffer state to skip repeated binds, so
 * that record has to follow what is bound.
 */
#include "gfx_d3d/rb_smodel.h"

#include <cstring>

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_tess_surf.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

// Three 16-byte registers, written from byte 128 of the buffer.
constexpr int kProbeLightingBytes = 48;
constexpr int kVertexColorStride = 4;

// Null when no world is loaded or the listed index lies past its models; callers skip such an
// entry and carry on with the group. The position i itself is not checked against the group's
// count.
const GfxStaticModelDrawInst *Instance(const GfxStaticModelDrawStream *stream, uint32_t i)
{
    const GfxWorld *world = rgp.world;
    const uint16_t index = stream->smodelList[i];
    if (!world || !world->dpvs.smodelDrawInsts || index >= world->dpvs.smodelCount)
        return nullptr;
    return &world->dpvs.smodelDrawInsts[index];
}

// Puts a marker in every stream slot that matches no real buffer, so the comparison in
// R_SetStaticModelVertexBuffer fails and the first group binds its buffer anew.
void ForgetStreams(GfxCmdBufState *state)
{
    for (int s = 0; s < GFX_STREAM_COUNT; ++s)
        state->prim.vbs[s] = GFX_INVALID_BIND(ID3D11Buffer);
}

// Takes what stays fixed over the whole walk. Without a pass the shader index becomes
// VERTEX_SHADER_NONE, and without back-end data the view is 0.
void FillStream(GfxStaticModelDrawStream *stream, GfxCmdBufContext context)
{
    const MtlPass *pass = context.state->pass;
    stream->precompiledIndex = pass ? pass->precompiledIndex : static_cast<uint8_t>(VERTEX_SHADER_NONE);
    stream->passFlags = pass ? pass->customSamplerFlags : 0;
    // Starting from the texture already bound lets the first instance skip the bind when its probe
    // is the same.
    stream->reflectionProbeTexture = context.state->samplerTexture[SMODEL_PROBE_SLOT];
    // Kept as a pointer, so the source must outlive the stream record.
    stream->eyeOffset = context.source->eyeOffset;
    const GfxBackEndData *data = context.source->input.data;
    stream->viewIndex = data ? data->viewInfoIndex : 0;
}

void DrawSurface(GfxCmdBufState *state, const XSurface *surf)
{
    const GfxDrawPrimArgs args = {surf->vertCount, surf->triCount, static_cast<int>(surf->baseIndex)};
    R_DrawIndexedPrimitive(state, &args);
}

// Fills bytes 0 to 63 of the buffer; the lighting follows at 64 and the probe at 128, so a larger
// matrix block would run into them.
void WriteWorldMatrix(const GfxStaticModelDrawInst *inst, const GfxStaticModelDrawStream *stream, GfxCmdBufState *state)
{
    float matrix[4][4];
    R_StaticModelWorldMatrix(inst, stream->eyeOffset, matrix);
    R_SetVertexConstants(state, SMODEL_CBUFFER, SMODEL_CBUFFER_WORLD_MATRIX, matrix, sizeof(matrix));
}

// The first three rows are the twelve unpacked lighting values. The fourth holds the lighting
// texture coordinates, a fixed 0.5 and the lighting byte scaled to 0..1, so 51 becomes 0.2.
void WriteLighting(const GfxStaticModelDrawInst *inst, GfxCmdBufState *state)
{
    float lighting[4][4];
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 4; ++i)
            lighting[row][i] = R_UnpackStaticModelLighting(inst->packedLighting[row * 4 + i]);
    }
    lighting[3][0] = lighting[3][1] = 0.0f;
    // A handle the frame did not assign (the map's) reads the first texel block's place.
    if (inst->lightingHandle >= 1 && inst->lightingHandle <= modelLightGlob.totalEntryLimit)
        R_ModelLightingCoordsForHandle(inst->lightingHandle, &lighting[3][0], &lighting[3][1]);
    lighting[3][2] = 0.5f;
    lighting[3][3] = static_cast<float>(inst->lightingByte) / 255.0f;
    R_SetVertexConstants(state, SMODEL_CBUFFER, SMODEL_CBUFFER_LIGHTING, lighting, sizeof(lighting));
}

// Binds the instance's probe only when its texture differs from the one bound.
void SetInstanceProbe(const GfxStaticModelDrawInst *inst, GfxStaticModelDrawStream *stream, GfxCmdBufState *state)
{
    // Passes that do not sample the reflection probe leave both the texture and its constants
    // alone.
    if (!(stream->passFlags & (1u << CUSTOM_SAMPLER_REFLECTION_PROBE)))
        return;
    // The world is not tested here: callers come with an instance from Instance, which returns one
    // only when a world exists.
    const GfxWorldDraw &draw = rgp.world->draw;
    // The index comes from the map: one past the probes draws with the probe bound.
    if (inst->reflectionProbeIndex >= draw.reflectionProbeCount || !draw.reflectionProbes)
        return;
    const GfxReflectionProbe &probe = draw.reflectionProbes[inst->reflectionProbeIndex];
    if (probe.reflectionImage == stream->reflectionProbeTexture)
        return;
    // The stream and the state record the texture together; R_DrawStaticModelSurfLit asserts after
    // its walk that the two agree.
    stream->reflectionProbeTexture = probe.reflectionImage;
    state->samplerTexture[SMODEL_PROBE_SLOT] = probe.reflectionImage;
    // Without a device only the records change. A probe without an image binds a null view, which
    // empties the slot.
    if (state->prim.device) {
        ID3D11ShaderResourceView *view = probe.reflectionImage ? static_cast<ID3D11ShaderResourceView *>(probe.reflectionImage->texture.basemap) : nullptr;
        state->prim.device->PSSetShaderResources(SMODEL_PROBE_SLOT, 1, &view);
    }
    R_SetVertexConstants(state, SMODEL_CBUFFER, SMODEL_CBUFFER_PROBE, probe.lightingCoeffs, kProbeLightingBytes);
}

void WarnUnknownShader(const GfxCmdBufState *state)
{
    R_WarnOncePerFrame(R_WARN_UNKNOWN_STATICMODEL_SHADER,
                       state->material ? state->material->info.name : "<none>");
}

// One stream record serves all groups: reading a group replaces its count, surface and list, while
// the probe texture carries over from group to group. A group without a surface is stepped over,
// not taken as the end.
template <typename DrawGroup> void WalkStream(const uint32_t *groups, GfxStaticModelDrawStream *stream, DrawGroup draw)
{
    const uint32_t *at = groups;
    while (R_ReadStaticModelGroup(&at, stream)) {
        if (stream->localSurf)
            draw(stream);
    }
}

// Copies the surface's indices and vertices into the dynamic buffers once per group, then draws
// that copy for each instance. Only the placement, and for lit draws the probe and lighting
// coordinates, differ between the draws.
void DrawSkinnedGroup(GfxStaticModelDrawStream *stream, GfxCmdBufContext context, bool lit)
{
    const XSurface *surf = stream->localSurf;
    GfxCmdBufState *state = context.state;
    GfxBackEndData *data = state->backEndData;
    if (!data || !surf->verts0 || !surf->triIndices || !surf->triCount || !surf->vertCount)
        return;
    // Three indices per triangle, so 100 triangles upload 300; the returned position replaces the
    // surface's own baseIndex in the draws below.
    const int firstIndex = R_UploadDynamicIndices(state, &surf->triIndices[0][0], surf->triCount * 3);
    const int vertexOffset = R_UploadDynamicVertices(state, surf->verts0, surf->vertCount, SMODEL_VERTEX_STRIDE);
    ASSERT(data->dynamicVb.buffer);
    // A negative position means an upload did not succeed, and the whole group is then left out.
    if (firstIndex < 0 || vertexOffset < 0)
        return;
    R_SetSingleStream(&state->prim, data->dynamicVb.buffer, static_cast<uint32_t>(vertexOffset), SMODEL_VERTEX_STRIDE);
    for (uint32_t i = 0; i < stream->smodelCount; ++i) {
        const GfxStaticModelDrawInst *inst = Instance(stream, i);
        if (!inst)
            continue;
        if (lit)
            R_SetReflectionProbe(context.source, state, inst->reflectionProbeIndex);
        R_SetStaticModelPlacement(inst, context.source);
        // Only handles in the static range are looked up here; 0 and the dynamic handles above the
        // limit are passed over.
        if (lit && inst->lightingHandle >= 1 && inst->lightingHandle <= MODEL_LIGHTING_STATIC_LIMIT)
            R_SetStaticModelLightingCoords(inst, context.source);
        // Has to come after the placement and lighting are in the source and before the draw, or
        // the instance would be drawn with the previous one's arguments.
        R_SetPassPerPrimArgs(context);
        const GfxDrawPrimArgs args = {surf->vertCount, surf->triCount, firstIndex};
        R_DrawIndexedPrimitive(state, &args);
    }
}

} // namespace

// A group is a count word, a surface address in one 32-bit word, then 16-bit model indices; a
// count of 0 ends the stream. Counts of 3 and 4 both advance by 4 words: 2 for the header and 2
// for the indices. The list is not copied, so the stream memory must stay valid while the group is
// drawn.
bool R_ReadStaticModelGroup(const uint32_t **at, GfxStaticModelDrawStream *stream)
{
    const uint32_t *group = *at;
    if (!group || !group[0])
        return false;
    stream->smodelCount = group[0];
    stream->localSurf = reinterpret_cast<const XSurface *>(static_cast<uintptr_t>(group[1]));
    stream->smodelList = reinterpret_cast<const uint16_t *>(group + 2);
    // An odd count leaves a 2-byte pad so the next group starts on 4 bytes.
    *at = group + 2 + (group[0] + 1) / 2;
    return true;
}

// Row j gathers component j of the three scaled axes with the translation in the fourth column,
// the transpose of what R_SetStaticModelPlacement builds. An origin x of 100 with an eye x of 30
// gives 70 when the offset's w is not 0, and 100 when it is.
void R_StaticModelWorldMatrix(const GfxStaticModelDrawInst *inst, const float eyeOffset[4], float out[4][4])
{
    const bool offset = eyeOffset && eyeOffset[3] != 0.0f;
    for (int j = 0; j < 3; ++j) {
        for (int a = 0; a < 3; ++a)
            out[j][a] = inst->axis[a][j] * inst->scale;
        out[j][3] = inst->origin[j] - (offset ? eyeOffset[j] : 0.0f);
    }
    out[3][0] = out[3][1] = out[3][2] = 0.0f;
    out[3][3] = 1.0f;
}

// Writes the scaled axes as rows and the translation as the last row of the source's active world
// matrix. The eye offset is subtracted here whatever its w.
void R_SetStaticModelPlacement(const GfxStaticModelDrawInst *inst, GfxCmdBufSourceState *source)
{
    float (*world)[4] = R_GetActiveWorldMatrix(source);
    for (int a = 0; a < 3; ++a) {
        for (int k = 0; k < 3; ++k)
            world[a][k] = inst->axis[a][k] * inst->scale;
        world[a][3] = 0.0f;
        world[3][a] = inst->origin[a] - source->eyeOffset[a];
    }
    world[3][3] = 1.0f;
}

void R_SetStaticModelIndexBuffer(const XSurface *surf, GfxCmdBufState *state)
{
    R_ChangeIndices(&state->prim, static_cast<ID3D11Buffer *>(surf->indexBuffer));
}

// Neighbouring groups often differ only in their index range, so the bind is skipped when buffer,
// offset and stride all match. The change is recorded first and then sent for stream 0 alone.
void R_SetStaticModelVertexBuffer(const XSurface *surf, GfxCmdBufState *state)
{
    GfxCmdBufPrimState *prim = &state->prim;
    auto *vb = static_cast<ID3D11Buffer *>(surf->vertexBuffer);
    if (prim->vbs[0] == vb && prim->offsets[0] == 0 && prim->strides[0] == SMODEL_VERTEX_STRIDE)
        return;
    R_ChangeStream(prim, 0, vb, 0, SMODEL_VERTEX_STRIDE);
    R_HW_SetVertexBuffers(prim, 0, 0);
}

// Only the world matrix changes between instances. The vertex buffer and declaration must be set
// by the caller; the index buffer is bound here.
void R_DrawStaticModelsPrecompiled(GfxStaticModelDrawStream *stream, GfxCmdBufContext context)
{
    ASSERT_MSG(stream->precompiledIndex != VERTEX_SHADER_NONE, "(drawStream->precompiledIndex) = %i",
               stream->precompiledIndex);
    R_SetStaticModelIndexBuffer(stream->localSurf, context.state);
    for (uint32_t i = 0; i < stream->smodelCount; ++i) {
        if (const GfxStaticModelDrawInst *inst = Instance(stream, i)) {
            WriteWorldMatrix(inst, stream, context.state);
            DrawSurface(context.state, stream->localSurf);
        }
    }
}

// Rewrites probe, lighting and matrix before each draw, since they share one constant buffer and a
// value left out would be the previous instance's.
void R_DrawStaticModelsPrecompiledLit(GfxStaticModelDrawStream *stream, GfxCmdBufContext context)
{
    R_SetStaticModelIndexBuffer(stream->localSurf, context.state);
    for (uint32_t i = 0; i < stream->smodelCount; ++i) {
        const GfxStaticModelDrawInst *inst = Instance(stream, i);
        if (!inst)
            continue;
        SetInstanceProbe(inst, stream, context.state);
        WriteLighting(inst, context.state);
        WriteWorldMatrix(inst, stream, context.state);
        DrawSurface(context.state, stream->localSurf);
    }
}

// As the lit path, but each instance also brings its own vertex colours in a second stream, chosen
// by the level of detail its view uses.
void R_DrawStaticModelsPrecompiledLightmapVC(GfxStaticModelDrawStream *stream, GfxCmdBufContext context)
{
    GfxCmdBufState *state = context.state;
    const GfxBackEndData *data = context.source->input.data;
    // A view index outside the stored slots reads slot 0's levels of detail.
    const int slot = stream->viewIndex >= 0 && stream->viewIndex < GFX_SMODEL_LOD_SLOTS ? stream->viewIndex : 0;
    R_SetStaticModelIndexBuffer(stream->localSurf, state);
    for (uint32_t i = 0; i < stream->smodelCount; ++i) {
        const GfxStaticModelDrawInst *inst = Instance(stream, i);
        if (!inst)
            continue;
        const uint16_t index = stream->smodelList[i];
        // Models past the end of the level table, or a source without back-end data, use level 0.
        const int lod = data && index < GFX_SMODEL_LOD_BYTES ? data->smodelLods[slot][index] : 0;
        if (lod >= GFX_STATIC_MODEL_LIGHTING_LODS)
            continue;
        // The colours come from the map, which may store none for this level of detail: such an
        // instance is left out rather than drawn with another's colours.
        const GfxStaticModelVertexLighting &vertexLighting = inst->vertexLighting[lod];
        if (!vertexLighting.colors)
            continue;
        SetInstanceProbe(inst, stream, state);
        WriteLighting(inst, state);
        R_ChangeStream(&state->prim, SMODEL_VERTEX_COLOR_STREAM, static_cast<ID3D11Buffer *>(vertexLighting.vertexBuffer),
                       0, kVertexColorStride);
        R_HW_SetVertexBuffers(&state->prim, SMODEL_VERTEX_COLOR_STREAM, SMODEL_VERTEX_COLOR_STREAM);
        WriteWorldMatrix(inst, stream, state);
        DrawSurface(state, stream->localSurf);
    }
    // Empties the colour stream after the group, so later draws do not keep the last instance's
    // buffer bound.
    R_ChangeStream(&state->prim, SMODEL_VERTEX_COLOR_STREAM, nullptr, 0, 0);
    R_HW_SetVertexBuffers(&state->prim, SMODEL_VERTEX_COLOR_STREAM, SMODEL_VERTEX_COLOR_STREAM);
}

// Works for passes without a precompiled shader: each placement goes through the source state, and
// R_SetPassPerPrimArgs must run after it and before the draw.
void R_DrawStaticModelsGeneric(GfxStaticModelDrawStream *stream, GfxCmdBufContext context)
{
    R_SetPackedVertexDeclType(context.state);
    R_SetStaticModelIndexBuffer(stream->localSurf, context.state);
    R_SetStaticModelVertexBuffer(stream->localSurf, context.state);
    for (uint32_t i = 0; i < stream->smodelCount; ++i) {
        if (const GfxStaticModelDrawInst *inst = Instance(stream, i)) {
            R_SetStaticModelPlacement(inst, context.source);
            R_SetPassPerPrimArgs(context);
            DrawSurface(context.state, stream->localSurf);
        }
    }
}

// The streams are forgotten before the walk, so the first group binds its vertex buffer whatever
// was drawn earlier. The declaration and vertex buffer are set per group, ahead of the shader
// choice, because the precompiled paths rely on them. A pass with an unknown shader draws nothing
// and only warns.
void R_DrawStaticModelSurfLit(const uint32_t *groups, GfxCmdBufContext context)
{
    const PixNamedEventScope event("R_DrawStaticModelSurfLit");
    GfxStaticModelDrawStream stream = {};
    ForgetStreams(context.state);
    FillStream(&stream, context);
    WalkStream(groups, &stream, [&](GfxStaticModelDrawStream *group) {
        R_SetModelVertexDeclType(context.state);
        R_SetStaticModelVertexBuffer(group->localSurf, context.state);
        switch (group->precompiledIndex) {
        case VERTEX_SHADER_MODEL_LIT_LIGHTMAP_VC: R_DrawStaticModelsPrecompiledLightmapVC(group, context); break;
        case VERTEX_SHADER_MODEL_LIT: R_DrawStaticModelsPrecompiledLit(group, context); break;
        case VERTEX_SHADER_MODEL_UNLIT: R_DrawStaticModelsPrecompiled(group, context); break;
        default: WarnUnknownShader(context.state); break;
        }
    });
    ASSERT(context.state->samplerTexture[SMODEL_PROBE_SLOT] == stream.reflectionProbeTexture);
}

void R_DrawStaticModelSurf(const uint32_t *groups, GfxCmdBufContext context)
{
    const PixNamedEventScope event("R_DrawStaticModelSurf");
    GfxStaticModelDrawStream stream = {};
    FillStream(&stream, context);
    // Solid wireframe draws every group through the generic path, whatever shader the pass names.
    if (context.state->techType == TECHNIQUE_WIREFRAME_SOLID) {
        WalkStream(groups, &stream, [&](GfxStaticModelDrawStream *group) { R_DrawStaticModelsGeneric(group, context); });
        return;
    }
    ForgetStreams(context.state);
    WalkStream(groups, &stream, [&](GfxStaticModelDrawStream *group) {
        R_SetPackedVertexDeclType(context.state);
        R_SetStaticModelVertexBuffer(group->localSurf, context.state);
        // Any precompiled shader, lit ones included, gets only world matrices here; lighting and
        // probes are not written.
        if (group->precompiledIndex != VERTEX_SHADER_NONE)
            R_DrawStaticModelsPrecompiled(group, context);
        else
            WarnUnknownShader(context.state);
    });
}

// Per-object arguments are set once for the whole stream, before the per-instance arguments that
// DrawSkinnedGroup sets for each draw.
void R_DrawStaticModelSkinnedSurfLit(const uint32_t *groups, GfxCmdBufContext context)
{
    GfxStaticModelDrawStream stream = {};
    FillStream(&stream, context);
    R_SetPassPerObjArgs(context);
    WalkStream(groups, &stream, [&](GfxStaticModelDrawStream *group) { DrawSkinnedGroup(group, context, true); });
}

// The same walk without probes or lighting coordinates, so both stay as they were before the call.
void R_DrawStaticModelSkinnedSurf(const uint32_t *groups, GfxCmdBufContext context)
{
    GfxStaticModelDrawStream stream = {};
    FillStream(&stream, context);
    R_SetPassPerObjArgs(context);
    WalkStream(groups, &stream, [&](GfxStaticModelDrawStream *group) { DrawSkinnedGroup(group, context, false); });
}

// Dynamic handles start just above the static limit. If that limit were 100 and xmodelEntryLimit
// 50, handles 101 to 150 would pass as long as totalEntryLimit reached them, while 151 would give
// entry 50 and be refused. Testing against the static limit first keeps the subtraction from going
// below zero.
void R_SetModelLightingCoordsForSource(uint16_t lightingHandle, GfxCmdBufSourceState *source)
{
    if (!modelLightGlob.lightingData || lightingHandle <= MODEL_LIGHTING_STATIC_LIMIT ||
        lightingHandle > modelLightGlob.totalEntryLimit ||
        lightingHandle - 1 - MODEL_LIGHTING_STATIC_LIMIT >= modelLightGlob.xmodelEntryLimit)
        return;
    R_SetModelLightingCoordsForHandle(lightingHandle, source);
}
