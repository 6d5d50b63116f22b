/*
 * Fills and resets the two records a draw works from, and computes shader matrices only when they
 * are fetched. Setters such as R_Set3D, R_SetPlacementWorldMatrix and R_SetDepthHackFlags write
 * inputs and raise the versions of matrix groups. R_GetCodeMatrix compares those versions, has
 * DeriveBase rebuild a stale group's plain matrix, and makes the inverse or transpose from that.
 * World matrices are stored relative to the eye offset, which is put back wherever absolute
 * positions are needed. A source state must be initialised and then given a scene or 2-D view
 * before its matrices are useful; a device state needs its context stored before
 * R_InitCmdBufState.
 */
#include "gfx_d3d/rb_state.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "qcommon/com_print.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"

GfxCmdBufInput gfxCmdBufInput;
GfxCmdBufSourceState gfxCmdBufSourceState;
GfxCmdBufState gfxCmdBufState;

// Bytes per constant buffer. The sum has to equal GFX_CBUFFER_TOTAL_BYTES, because
// R_InitCmdBufState cuts one block of that size into these pieces, and Direct3D 11 wants constant
// buffer sizes in multiples of 16.
const int g_cbufferSizes[R_MAX_CBUFFERS] = {2448, 1040, 512, 192};

namespace {

// Placeholder that ordinary values don't equal, so the first R_SetCodeConstantIfChanged on an
// unset constant stores its value and bumps the version.
constexpr float kNotSet = FLT_MAX;
// Axis lengths from 0.998 to 1.002 pass the check in R_SetPlacementWorldMatrix.
constexpr float kUnitAxisTolerance = 0.002f;

// The groups a world matrix change makes stale.
constexpr int kWorldGroups[] = {MATRIX_GROUP_WORLD, MATRIX_GROUP_WORLD_VIEW, MATRIX_GROUP_WORLD_VIEW_PROJECTION,
                                MATRIX_GROUP_WORLD_OUTDOOR_LOOKUP};

void BumpGroup(GfxCmdBufSourceState *source, int group)
{
    // Version 0 means "never computed", so the counter skips it when it wraps.
    if (++source->matrixVersions[group] == 0)
        source->matrixVersions[group] = 1;
}

void BumpWorldGroups(GfxCmdBufSourceState *source)
{
    for (const int group : kWorldGroups)
        BumpGroup(source, group);
    // The world matrix is written in place, so it is marked current at once and DeriveBase is not
    // asked for it. Its inverse and transposes keep their old version and are rebuilt on the next
    // fetch.
    source->constVersions[CONST_SRC_CODE_WORLD_MATRIX] = source->matrixVersions[MATRIX_GROUP_WORLD];
}

void BumpAllButShadowLookup(GfxCmdBufSourceState *source)
{
    for (int group = 0; group < CODE_MATRIX_GROUP_COUNT; ++group) {
        if (group != MATRIX_GROUP_SHADOW_LOOKUP)
            BumpGroup(source, group);
    }
    source->constVersions[CONST_SRC_CODE_WORLD_MATRIX] = source->matrixVersions[MATRIX_GROUP_WORLD];
}

// Version 0 marks a constant never set, so a wrapping counter skips it as well.
void BumpConst(GfxCmdBufSourceState *source, int constant)
{
    if (++source->constVersions[constant] == 0)
        source->constVersions[constant] = 1;
}

float (*Matrix(GfxCmdBufSourceState *source, int k))[4]
{
    return source->matrices[k];
}

// World = identity moved by minus the eye offset.
void SetWorldIdentity(GfxCmdBufSourceState *source)
{
    float(*world)[4] = Matrix(source, 0);
    Mat4x4Identity(world);
    // With the eye at x = 10 the translation is -10, and WorldWithEye brings it back to 0. The eye
    // offset must therefore be final before this runs.
    world[3][0] = -source->eyeOffset[0];
    world[3][1] = -source->eyeOffset[1];
    world[3][2] = -source->eyeOffset[2];
}

// M premultiplied by a translation by the eye offset: it then applies to camera-relative points.
void ApplyEyeTranslation(const GfxCmdBufSourceState *source, float m[4][4])
{
    const float *e = source->eyeOffset;
    float row[4];
    // Points are row vectors with the translation in row 3, so only that row changes. If an
    // unrotated M moves x by -10 and the eye is at x = 10, row 3 becomes 0 and a camera-relative 2
    // stays 2.
    for (int j = 0; j < 4; ++j)
        row[j] = e[0] * m[0][j] + e[1] * m[1][j] + e[2] * m[2][j] + m[3][j];
    memcpy(m[3], row, sizeof(row));
}

// The world matrix with the eye offset put back into its translation.
void WorldWithEye(const GfxCmdBufSourceState *source, float out[4][4])
{
    memcpy(out, source->matrices[0], sizeof(float) * 16);
    out[3][0] += source->eyeOffset[0];
    out[3][1] += source->eyeOffset[1];
    out[3][2] += source->eyeOffset[2];
}

// Works on 16-byte aligned copies, so callers may pass matrices of any alignment. The result is
// copied out last, so out may be the same matrix as a or b.
void MultiplyUnaligned(const float a[4][4], const float b[4][4], float out[4][4])
{
    alignas(16) float x[4][4];
    alignas(16) float y[4][4];
    alignas(16) float r[4][4];
    memcpy(x, a, sizeof(x));
    memcpy(y, b, sizeof(y));
    Mat4x4Multiply(x, y, r);
    memcpy(out, r, sizeof(r));
}

void DeriveBase(GfxCmdBufSourceState *source, int base);

// The derived projection or view-projection, computed first when stale.
const float (*CurrentBase(GfxCmdBufSourceState *source, int base))[4]
{
    const int group = base >> 2;
    if (source->constVersions[CONST_SRC_FIRST_CODE_MATRIX + base] != source->matrixVersions[group])
        DeriveBase(source, base);
    return source->matrices[base];
}

// Computes the plain matrix of one group and stamps it with the group's version. Combined groups
// may pull in others first: under the depth hack, world-view-projection asks for view-projection,
// which asks for projection. That chain has no cycle, so the recursion ends.
void DeriveBase(GfxCmdBufSourceState *source, int base)
{
    const int group = base >> 2;
    float(*out)[4] = Matrix(source, base);
    const GfxViewParms &vp = source->viewParms;
    const bool depthHack = source->depthHackFlags == GFX_DEPTH_HACK_VIEWMODEL;
    alignas(16) float tmp[4][4];
    switch (group) {
    case MATRIX_GROUP_VIEW:
        memcpy(out, vp.viewMatrix, sizeof(tmp));
        ApplyEyeTranslation(source, out);
        break;
    case MATRIX_GROUP_PROJECTION:
        memcpy(out, vp.projectionMatrix, sizeof(tmp));
        // The depth hack replaces one entry of the projection, which is why R_SetDepthHackFlags
        // bumps the projection, view-projection and world-view-projection groups.
        if (depthHack)
            out[3][2] = vp.depthHackNearClip;
        // Scales the matrix until view depth reaches w with factor 1. All entries shrink or grow
        // alike, so positions after the divide by w don't change: a factor of 2 halves them all.
        // The 2-D projection has a factor of 0 and must skip the division.
        if (out[2][3] != 0.0f && out[2][3] != 1.0f) {
            const float scale = 1.0f / out[2][3];
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j)
                    out[i][j] *= scale;
            }
        }
        break;
    case MATRIX_GROUP_WORLD_VIEW:
        // The view matrix here is the raw one for absolute positions, so an object at x = 12,
        // stored as 2 with the eye at 10, has to become 12 again first.
        WorldWithEye(source, tmp);
        MultiplyUnaligned(tmp, vp.viewMatrix, out);
        break;
    case MATRIX_GROUP_VIEW_PROJECTION:
        // The ready-made product holds the unaltered projection, so the depth hack has to multiply
        // again with the altered one.
        if (depthHack)
            MultiplyUnaligned(vp.viewMatrix, CurrentBase(source, 4 * MATRIX_GROUP_PROJECTION), out);
        else
            memcpy(out, vp.viewProjectionMatrix, sizeof(tmp));
        ApplyEyeTranslation(source, out);
        break;
    case MATRIX_GROUP_WORLD_VIEW_PROJECTION:
        // The eye offset must enter exactly once. The derived view-projection already contains it,
        // so the stored world matrix is used as it is; the raw viewProjectionMatrix does not, so
        // the world matrix gets the offset added.
        if (depthHack) {
            memcpy(tmp, CurrentBase(source, 4 * MATRIX_GROUP_VIEW_PROJECTION), sizeof(tmp));
            MultiplyUnaligned(source->matrices[0], tmp, out);
        } else {
            WorldWithEye(source, tmp);
            MultiplyUnaligned(tmp, vp.viewProjectionMatrix, out);
        }
        break;
    case MATRIX_GROUP_SHADOW_LOOKUP:
        // Works on a copy, so shadowLookupMatrix stays free of the eye translation and a later
        // derivation does not apply it twice.
        memcpy(out, source->shadowLookupMatrix, sizeof(tmp));
        ApplyEyeTranslation(source, out);
        break;
    case MATRIX_GROUP_WORLD_OUTDOOR_LOOKUP: {
        const float(*lookup)[4] = R_GetOutdoorLookupMatrix();
        // Fetching through R_GetCodeMatrix brings the inverse view up to date. Row 0 is requested
        // because the loop below reads all sixteen floats from there.
        const float *inverseView = R_GetCodeMatrix(source, CONST_SRC_CODE_INVERSE_VIEW_MATRIX, 0);
        // A w of 0 makes this a direction, so the rotation applies but the camera position does
        // not. The result is minus the bias times row 2 of the inverse view.
        const float away[4] = {0.0f, 0.0f, -Dvar_GetFloat(r_outdoorAwayBias), 0.0f};
        float dir[4] = {};
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i)
                dir[j] += away[i] * inverseView[i * 4 + j];
        }
        dir[2] += Dvar_GetFloat(r_outdoorDownBias);
        float bias[4] = {};
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i)
                bias[j] += dir[i] * lookup[i][j];
        }
        WorldWithEye(source, tmp);
        MultiplyUnaligned(tmp, lookup, out);
        // Row 3 is added unchanged to points with w = 1, so the bias shifts them all by the same
        // amount.
        for (int j = 0; j < 4; ++j)
            out[3][j] += bias[j];
        break;
    }
    default:
        // The world matrix is always written directly.
        Com_PrintError(CON_CHANNEL_GFX, "unhandled case %i\n", group);
        return;
    }
    source->constVersions[CONST_SRC_FIRST_CODE_MATRIX + base] = source->matrixVersions[group];
}

// The axes of a rotation quaternion taken to be of unit length; callers check what they need.
void PlacementAxes(const float q[4], vec3_t axis[3])
{
    // The order in q is x, y, z, w. A quarter turn about z, (0, 0, 0.7071, 0.7071), has zz = wz =
    // 0.5 and gives axis 0 = (0, 1, 0) and axis 1 = (-1, 0, 0).
    const float xx = q[0] * q[0], yy = q[1] * q[1], zz = q[2] * q[2];
    const float xy = q[0] * q[1], xz = q[0] * q[2], yz = q[1] * q[2];
    const float wx = q[3] * q[0], wy = q[3] * q[1], wz = q[3] * q[2];
    axis[0][0] = 1.0f - 2.0f * (yy + zz);
    axis[0][1] = 2.0f * (xy + wz);
    axis[0][2] = 2.0f * (xz - wy);
    axis[1][0] = 2.0f * (xy - wz);
    axis[1][1] = 1.0f - 2.0f * (xx + zz);
    axis[1][2] = 2.0f * (yz + wx);
    axis[2][0] = 2.0f * (xz + wy);
    axis[2][1] = 2.0f * (yz - wx);
    axis[2][2] = 1.0f - 2.0f * (xx + yy);
}

void Transpose(const float in[4][4], float out[4][4])
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[j][i] = in[i][j];
    }
}

} // namespace

void R_InitCmdBufSourceState(GfxCmdBufSourceState *source, const GfxCmdBufInput *input, int cameraView)
{
    memset(source, 0, sizeof(*source));
    source->input = *input;
    // Compares the address, not the contents. The global input starts with its constants unset;
    // another input keeps the copied constants whose frequency is MTL_UPDATE_RARELY or
    // MTL_UPDATE_CUSTOM, and version 1 marks those as set.
    const bool global = input == &gfxCmdBufInput;
    for (int i = 0; i < CONST_SRC_CODE_COUNT_FLOAT4; ++i) {
        const int freq = g_codeConstUpdateFreq[i];
        if (global || (freq != MTL_UPDATE_RARELY && freq != MTL_UPDATE_CUSTOM)) {
            float *c = source->input.consts[i];
            c[0] = c[1] = c[2] = kNotSet;
            c[3] = 0.0f;
        } else {
            source->constVersions[i] = 1;
        }
    }
    // Makes the placement an identity; the scale of 0 left by the memset would shrink whatever it
    // places to a point.
    source->viewOffsetPlacement.base.quat[3] = 1.0f;
    source->viewOffsetPlacement.scale = 1.0f;
    source->cameraView = cameraView;

    static const float kDebugBumpmap[][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0},
                                             {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
    // A missing dvar or a value outside the table picks row 0, all zeros.
    int row = r_debugShader ? Dvar_GetInt(r_debugShader) : 0;
    if (row < 0 || row >= static_cast<int>(sizeof(kDebugBumpmap) / sizeof(kDebugBumpmap[0])))
        row = 0;
    R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_DEBUG_BUMPMAP, kDebugBumpmap[row]);
    R_SetCodeConstant(source, CONST_SRC_CODE_DEBUG_PERFORMANCE, 0, 0, 0, 0);
    for (int c = CONST_SRC_CODE_DEBUG_COLOR_OVERRIDE; c <= CONST_SRC_CODE_DEBUG_OCCLUSION_OVERRIDE; ++c)
        R_SetCodeConstant(source, c, 0, 0, 0, 0);
}

void R_InitCmdBufState(GfxCmdBufState *state, GfxBackEndData *backEndData)
{
    const PixNamedEventScope event("R_InitCmdBufState");
    // The memset below wipes the whole record, so the context is carried across it. With a null
    // context the record is still filled in and the device calls are skipped.
    ID3D11DeviceContext *device = state->prim.device;
    memset(state, 0, sizeof(*state));
    state->prim.device = device;
    int offset = 0;
    for (int i = 0; i < R_MAX_CBUFFERS; ++i) {
        // Each buffer gets its slice of the block, and its two caches get one entry per 4-byte
        // word. The slices start at bytes 0, 2448, 3488 and 4000, so the cache slices start at
        // entries 0, 612, 872 and 1000.
        state->cbufferPtrs[i] = state->cbufferData + offset;
        state->vertexConstCache[i] = state->vertexConstCacheData + offset / 4;
        state->pixelConstCache[i] = state->pixelConstCacheData + offset / 4;
        offset += g_cbufferSizes[i];
    }
    state->backEndData = backEndData;
    state->depthRangeFar = 1.0f;
    state->depthRangeType = -1;
    state->depthRangeNear = 0.0f;
    state->renderTargetId = 0;
    // Null would read as "nothing bound", which a later compare could take for a match. The marker
    // is for comparing only and must never be dereferenced.
    state->prim.vertexDecl = GFX_INVALID_BIND(ID3D11InputLayout);
    state->pixelShader = GFX_INVALID_BIND(ID3D11PixelShader);
    for (int slot = 0; slot < GFX_SAMPLER_SLOT_COUNT; ++slot) {
        state->samplerState[slot] = 1;
        state->realSamplerState[slot] = 1;
    }
    if (!device)
        return;
    // Brings the device in line with the record: the null blend, depth-stencil and rasterizer
    // states match the pointers the memset cleared, and sampler state 1 matches the two sampler
    // arrays.
    const D3D11_RECT full = {0, 0, 8192, 8192};
    device->RSSetScissorRects(1, &full);
    device->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    device->OMSetDepthStencilState(nullptr, 0);
    device->RSSetState(nullptr);
    ID3D11SamplerState *samplers[GFX_SAMPLER_SLOT_COUNT];
    for (ID3D11SamplerState *&sampler : samplers)
        sampler = R_GetSamplerState(1);
    device->PSSetSamplers(0, GFX_SAMPLER_SLOT_COUNT, samplers);
}

void R_ShutdownCmdBufState(GfxCmdBufState *state)
{
    const PixNamedEventScope event("R_ShutdownCmdBufState");
    ID3D11DeviceContext *device = state->prim.device;
    if (device) {
        if (state->prim.indexBuffer)
            device->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
        ID3D11Buffer *none[GFX_STREAM_COUNT] = {};
        const uint32_t zeros[GFX_STREAM_COUNT] = {};
        // Unbinding makes the context drop its references to these buffers and views; the records
        // are then cleared to agree with it.
        device->IASetVertexBuffers(0, GFX_STREAM_COUNT, none, zeros, zeros);
        ID3D11ShaderResourceView *views[GFX_SAMPLER_SLOT_COUNT] = {};
        device->PSSetShaderResources(0, GFX_SAMPLER_SLOT_COUNT, views);
    }
    state->prim.indexBuffer = nullptr;
    for (int i = 0; i < GFX_STREAM_COUNT; ++i) {
        state->prim.vbs[i] = nullptr;
        state->prim.strides[i] = 0;
        state->prim.offsets[i] = 0;
    }
    for (const GfxImage *&texture : state->samplerTexture)
        texture = nullptr;
    // Zeroes bytes 176 to 183 of the 192-byte buffer 3 and flags it, as its CPU copy has changed.
    // R_InitCmdBufState sets the pointer, so it must have run before.
    memset(state->cbufferPtrs[3] + 176, 0, 8);
    state->cbufferDirty[3] = true;
    // The counters are added, not moved, so a second shutdown without an init in between would
    // count the same draws twice.
    if (state->backEndData)
        RB_MergePrimStats(&g_primStatsShared, &state->stats);
}

void RB_InitBackendCmdBufState(ID3D11DeviceContext *immediate, GfxBackEndData *backEndData)
{
    gfxCmdBufState.prim.device = immediate;
    R_InitCmdBufState(&gfxCmdBufState, backEndData);
}

void R_SetCodeConstant(GfxCmdBufSourceState *source, int constant, float x, float y, float z, float w)
{
    // An index outside the float4 constants is dropped silently and no version moves.
    if (constant < 0 || constant >= CONST_SRC_CODE_COUNT_FLOAT4)
        return;
    float *c = source->input.consts[constant];
    c[0] = x;
    c[1] = y;
    c[2] = z;
    c[3] = w;
    BumpConst(source, constant);
}

void R_SetCodeConstantFromVec4(GfxCmdBufSourceState *source, int constant, const float *value)
{
    R_SetCodeConstant(source, constant, value[0], value[1], value[2], value[3]);
}

bool R_SetCodeConstantIfChanged(GfxCmdBufSourceState *source, int constant, float x, float y, float z, float w)
{
    if (constant < 0 || constant >= CONST_SRC_CODE_COUNT_FLOAT4)
        return false;
    const float *c = source->input.consts[constant];
    // The compare is exact: 0 and -0 count as equal, while a NaN never matches and is stored again
    // on every call.
    if (c[0] == x && c[1] == y && c[2] == z && c[3] == w)
        return false;
    R_SetCodeConstant(source, constant, x, y, z, w);
    return true;
}

bool R_SetCodeConstantIfChanged(GfxCmdBufSourceState *source, int constant, const float *value)
{
    return R_SetCodeConstantIfChanged(source, constant, value[0], value[1], value[2], value[3]);
}

void R_Set3D(GfxCmdBufSourceState *source)
{
    if (!source->viewParms3D || source->viewMode == VIEW_MODE_3D)
        return;
    const PixNamedEventScope event("R_Set3D");
    source->viewMode = VIEW_MODE_3D;
    source->viewParms = *source->viewParms3D;
    const float *origin = source->viewParms.origin;
    // origin[3] acts as a switch: nonzero makes world matrices relative to the eye, zero leaves
    // them absolute.
    if (origin[3] != 0.0f) {
        source->eyeOffset[0] = origin[0];
        source->eyeOffset[1] = origin[1];
        source->eyeOffset[2] = origin[2];
    } else {
        source->eyeOffset[0] = source->eyeOffset[1] = source->eyeOffset[2] = 0.0f;
    }
    source->eyeOffset[3] = 1.0f;
    SetWorldIdentity(source);
    BumpAllButShadowLookup(source);
}

void R_SetViewParmsFor2D(const GfxViewport *viewport, GfxCmdBufSourceState *source)
{
    // An empty viewport would divide by zero, so the matrices and versions stay as they were.
    if (viewport->width <= 0 || viewport->height <= 0)
        return;
    GfxViewParms &vp = source->viewParms;
    memset(vp.viewMatrix, 0, sizeof(vp.viewMatrix));
    for (int i = 0; i < 4; ++i)
        vp.viewMatrix[i][i] = 1.0f;
    memset(vp.projectionMatrix, 0, sizeof(vp.projectionMatrix));
    // Maps pixels to clip space with y pointing down. For 1280 x 720, x = 0 gives -1 and 1280
    // gives 1, while y = 0 gives 1 and 720 gives -1. Column 2 stays zero, so every depth lands on
    // 0.
    vp.projectionMatrix[0][0] = 2.0f / static_cast<float>(viewport->width);
    vp.projectionMatrix[1][1] = -2.0f / static_cast<float>(viewport->height);
    vp.projectionMatrix[3][0] = -1.0f;
    vp.projectionMatrix[3][1] = 1.0f;
    vp.projectionMatrix[3][3] = 1.0f;
    memcpy(vp.viewProjectionMatrix, vp.projectionMatrix, sizeof(vp.projectionMatrix));
    // The flattened depth makes the projection singular, so it has no inverse and zeros take its
    // place.
    memset(vp.inverseViewProjectionMatrix, 0, sizeof(vp.inverseViewProjectionMatrix));
    SetWorldIdentity(source);
    BumpAllButShadowLookup(source);
}

void R_Set2D(GfxCmdBufSourceState *source)
{
    if (source->viewMode == VIEW_MODE_2D)
        return;
    const PixNamedEventScope event("R_Set2D");
    source->viewMode = VIEW_MODE_2D;
    source->viewportIsDirty = true;
    // Cleared before R_SetViewParmsFor2D builds the world matrix from it, which then is a plain
    // identity. viewParms3D is kept, so R_Set3D can switch back.
    source->eyeOffset[0] = source->eyeOffset[1] = source->eyeOffset[2] = 0.0f;
    source->eyeOffset[3] = 1.0f;
    GfxViewport viewport;
    R_GetViewport(source, &viewport);
    R_SetViewParmsFor2D(&viewport, source);
}

void R_SetViewParmsForScene(GfxCmdBufSourceState *source, const GfxSceneDef *sceneDef, const GfxViewParms *viewParms3D)
{
    // R_SetMaterialTime later reads floatTime from this copy. The 3-D view parameters are kept by
    // pointer and must stay valid for as long as R_Set3D may return to them.
    source->sceneDef = *sceneDef;
    memcpy(source->viewOffsetPlacement.base.origin, sceneDef->viewOffset, sizeof(sceneDef->viewOffset));
    source->viewParms3D = viewParms3D;
    // Without this, a state already in 3-D mode would make R_Set3D return early and keep the
    // previous scene's view.
    source->viewMode = VIEW_MODE_NONE;
    R_Set3D(source);
    // Matches the game time set below: a material time of 0 means the constant holds the scene
    // time itself, so R_SetMaterialTime can skip a later request for 0.
    source->materialTime = 0.0f;
    source->materialParm = 0.0f;
    R_SetGameTime(source, sceneDef->floatTime);
}

void R_SetWorldMatrixIdentity(GfxCmdBufSourceState *source)
{
    SetWorldIdentity(source);
    BumpAllButShadowLookup(source);
}

float (*R_GetActiveWorldMatrix(GfxCmdBufSourceState *source))[4]
{
    // The versions move before the caller writes, so the write must be finished before the next
    // matrix fetch; a fetch in between would stamp results of the old world matrix as current.
    BumpWorldGroups(source);
    return source->matrices[0];
}

bool R_SetPlacementWorldMatrix(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement)
{
    vec3_t axis[3];
    PlacementAxes(placement->base.quat, axis);
    for (const vec3_t &a : axis) {
        const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        // Negated so that a NaN length fails too. An unnormalised quaternion such as (0, 0, 1, 1)
        // gives axis 0 = (-1, 2, 0), length 2.236, and is refused before any version moves.
        if (!(std::fabs(length - 1.0f) <= kUnitAxisTolerance)) {
            Com_PrintError(CON_CHANNEL_GFX, "(%g %g %g) len %g\n", a[0], a[1], a[2], length);
            return false;
        }
    }
    float(*world)[4] = R_GetActiveWorldMatrix(source);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            world[i][j] = axis[i][j] * placement->scale;
        world[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        world[3][j] = placement->base.origin[j] - source->eyeOffset[j];
    world[3][3] = 1.0f;
    // Only the pointer is kept, so the placement must outlive its use as the current object.
    source->objectPlacement = placement;
    return true;
}

void R_SetShadowLookupMatrix(GfxCmdBufSourceState *source, const float matrix[4][4])
{
    memcpy(source->shadowLookupMatrix, matrix, sizeof(source->shadowLookupMatrix));
    BumpGroup(source, MATRIX_GROUP_SHADOW_LOOKUP);
}

// Builds the matrix as R_SetPlacementWorldMatrix does, but with the caller's offset, no
// unit-length check and no source state touched.
void R_PlacementToMatrix(float out[4][4], const GfxScaledPlacement *placement, const float offset[3])
{
    vec3_t axis[3];
    PlacementAxes(placement->base.quat, axis);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = axis[i][j] * placement->scale;
        out[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        out[3][j] = placement->base.origin[j] - offset[j];
    out[3][3] = 1.0f;
}

void R_SetDepthHackFlags(GfxCmdBufSourceState *source, uint32_t flags)
{
    // More than a shortcut: w is negated below on each change, so repeating a value must not get
    // that far. With w = 0.5, turning the hack on gives -0.5 and turning it off restores 0.5.
    if (flags == source->depthHackFlags)
        return;
    BumpGroup(source, MATRIX_GROUP_PROJECTION);
    BumpGroup(source, MATRIX_GROUP_VIEW_PROJECTION);
    BumpGroup(source, MATRIX_GROUP_WORLD_VIEW_PROJECTION);
    BumpConst(source, CONST_SRC_CODE_DEPTH_FROM_CLIP);
    float &w = source->input.consts[CONST_SRC_CODE_DEPTH_FROM_CLIP][3];
    w = -w;
    source->depthHackFlags = flags;
}

const float *R_GetCodeMatrix(GfxCmdBufSourceState *source, int sourceIndex, int firstRow)
{
    if (sourceIndex < CONST_SRC_FIRST_CODE_MATRIX || sourceIndex >= CONST_SRC_TOTAL_COUNT || firstRow < 0 ||
        firstRow > 3)
        return nullptr;
    // A group holds four matrices in the order plain, inverse, transpose, inverse transpose, so
    // bit 0 of k means inverted and bit 1 transposed. The view group is k = 4 to 7, and 7 & ~3 = 4
    // is its plain matrix.
    const int k = sourceIndex - CONST_SRC_FIRST_CODE_MATRIX;
    const int group = k >> 2;
    const uint16_t version = source->matrixVersions[group];
    const float *result = source->matrices[k][firstRow];
    if (source->constVersions[sourceIndex] == version)
        return result;
    const int base = k & ~3;
    if (source->constVersions[CONST_SRC_FIRST_CODE_MATRIX + base] != version)
        DeriveBase(source, base);
    if (k == base)
        return result;
    source->constVersions[sourceIndex] = version;
    // Flipping bit 1 names this matrix's transpose, and copying that is cheaper than inverting.
    // For k = 7 it is 5, the inverse. For k = 6 it is the plain matrix 4, current by now, so a
    // transpose is done here.
    const int transposePartner = k ^ 2;
    if (source->constVersions[CONST_SRC_FIRST_CODE_MATRIX + transposePartner] == version) {
        Transpose(source->matrices[transposePartner], source->matrices[k]);
        return result;
    }
    // Reached by the inverse, whose partner is the plain matrix, and by the inverse transpose
    // while the inverse is stale: k = 7 then inverts 6.
    const int inversePartner = k ^ 1;
    if (source->constVersions[CONST_SRC_FIRST_CODE_MATRIX + inversePartner] != version) {
        // Only the inverse transpose gets here: its inverse partner is the transpose.
        Transpose(source->matrices[base], source->matrices[inversePartner]);
        source->constVersions[CONST_SRC_FIRST_CODE_MATRIX + inversePartner] = version;
    }
    // A singular matrix (a 2-D projection has no depth) gives zeros, never a division by zero.
    Mat4x4TryInverse(source->matrices[inversePartner], source->matrices[k]);
    return result;
}

void R_SetDebugOverrideConstants(GfxCmdBufSourceState *source)
{
    struct Rows {
        const dvar_t *dvar;
        const float (*rows)[4];
        int count;
    };
    static const float kColor[][4] = {{0, 0, 0, 1},
                                      {0, 0, 0, 0},
                                      {1, 1, 1, 1},
                                      {0.7059f, 0.7059f, 0.7059f, 1},
                                      {0.502f, 0.502f, 0.502f, 1}};
    static const float kAlpha[][4] = {
        {0, 0, 0, 0}, {1, 1, 1, 1}, {0.7529f, 0.7529f, 0.7529f, 1}, {0.502f, 0.502f, 0.502f, 1}};
    static const float kSpecular[][4] = {{0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    static const float kGloss[][4] = {{0, 0, 0, 1},          {0, 0, 0, 0},          {1, 1, 1, 1},
                                      {0.8f, 0.8f, 0.8f, 1}, {0.6f, 0.6f, 0.6f, 1}, {0.4f, 0.4f, 0.4f, 1},
                                      {0.2f, 0.2f, 0.2f, 1}};
    static const float kOcclusion[][4] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0.502f, 0.502f, 0.502f, 1}};
    // Entry i feeds the constant i places after the color override, so the order matters. The
    // empty entry keeps the place of the normal override, which the loop handles apart.
    const Rows table[] = {
        {r_colorMap, kColor, 5}, {r_alphaMap, kAlpha, 4}, {nullptr, nullptr, 0},
        {r_specularMap, kSpecular, 3}, {r_glossMap, kGloss, 7}, {r_occlusionMap, kOcclusion, 4},
    };
    for (int i = 0; i < 6; ++i) {
        const int constant = CONST_SRC_CODE_DEBUG_COLOR_OVERRIDE + i;
        if (constant == CONST_SRC_CODE_DEBUG_NORMAL_OVERRIDE) {
            const float normal = r_normalMap ? static_cast<float>(Dvar_GetInt(r_normalMap)) : 1.0f;
            R_SetCodeConstant(source, constant, 0, 0, 0, normal);
            continue;
        }
        // A missing dvar or a value outside the table falls back to row 1, which is all ones for
        // alpha and all zeros for the other tables.
        int row = table[i].dvar ? Dvar_GetInt(table[i].dvar) : 1;
        if (row < 0 || row >= table[i].count)
            row = 1;
        R_SetCodeConstantFromVec4(source, constant, table[i].rows[row]);
    }
}

bool R_IsMatrixConstantUpToDate(const GfxCmdBufSourceState *source, int constant)
{
    if (constant < CONST_SRC_FIRST_CODE_MATRIX || constant >= CONST_SRC_TOTAL_COUNT)
        return false;
    const int group = (constant - CONST_SRC_FIRST_CODE_MATRIX) >> 2;
    return source->constVersions[constant] == source->matrixVersions[group];
}

void R_GetTimeVector(float time, float out[4])
{
    // floor keeps the fraction positive for negative times: -0.25 gives 0.75. A time of 2.25 gives
    // about (1, 0, 0.25, 2.25).
    const float f = time - std::floor(time);
    const float angle = 6.2831855f * f;
    out[0] = std::sin(angle);
    out[1] = std::cos(angle);
    out[2] = f;
    out[3] = time;
}

void R_SetGameTime(GfxCmdBufSourceState *source, float gameTime)
{
    float v[4];
    R_GetTimeVector(gameTime, v);
    R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_GAMETIME, v);
}

bool R_SetMaterialTime(GfxCmdBufSourceState *source, float materialTime, float materialParm)
{
    // Stored even when the time is unchanged and the result is false.
    source->materialParm = materialParm;
    if (materialTime == source->materialTime)
        return false;
    source->materialTime = materialTime;
    // With the scene at 10 and a material time of 4, the constant is built from 6.
    R_SetGameTime(source, source->sceneDef.floatTime - materialTime);
    return true;
}
