/*
 * Collects 2-D pictures, full-screen passes and other small primitives into one shared batch,
 * `tess`, and draws it through the frame's dynamic buffers. A writer first reserves room through
 * RB_BeginTessPrimitive, which flushes the pending batch if the material, technique or remaining
 * room demands it, then writes vertices and indices past the current counts and advances the
 * counts last. RB_EndTessSurface ends a batch: the indices are uploaded, then the vertices once,
 * and the technique's passes draw from them. The chosen material and technique live in
 * gfxCmdBufState, so a batch belongs to whatever is selected there until it is flushed.
 */
#include "gfx_d3d/rb_tess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "qcommon/com_print.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

// Only the entries below vertexCount and indexCount belong to the pending batch; anything past
// them is left over from earlier batches.
GfxTess tess;

namespace {

// Until RB_SetTessCapacity raises these, a quad of 4 vertices exceeds the capacity of 2 and
// RB_CheckTessOverflow refuses it.
int s_vertexCapacity = TESS_DEDICATED_CAPACITY;
int s_indexCapacity = TESS_DEDICATED_CAPACITY;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kPi = 3.14159265358979f;

// Counts from the batch's end, which stays put while a primitive is written, so a writer fills
// slots 0 to 3 and only then adds 4 to vertexCount.
GfxVertex *NextVertex(int i)
{
    return &tess.verts[tess.vertexCount + i];
}

void SetVertex(GfxVertex *vertex, float x, float y, float z, float w, float s, float t, uint32_t color)
{
    RB_SetTessVertex(vertex, x, y, z, w, s, t, color);
}

// Technique type 2 is TECHNIQUE_UNLIT; the pictures and passes written here share it, so
// successive ones with the same material join one batch.
bool BeginPrimitive(const Material *material, int statCategory, int vertexCount, int indexCount)
{
    return RB_BeginTessPrimitive(material, 2, statCategory, vertexCount, indexCount);
}

void Quad(const float xy[4][2], float z, float w, const float st[4][2], uint32_t color)
{
    // The indices go first because they take the present vertexCount as their base; once it
    // advances, they would point past this quad.
    RB_AddQuadIndices(tess.vertexCount);
    for (int i = 0; i < 4; ++i)
        SetVertex(NextVertex(i), xy[i][0], xy[i][1], z, w, st[i][0], st[i][1], color);
    tess.vertexCount += 4;
}

void StretchPic(const Material *material, float x, float y, float z, float w, float width, float height, float s0,
                float t0, float s1, float t1, uint32_t color, int statCategory)
{
    if (!BeginPrimitive(material, statCategory, 4, 6))
        return;
    // Corners run from (x, y) along the width, then down the height and back, the order
    // RB_AddQuadIndices relies on; texture corners follow the same order.
    const float xy[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    Quad(xy, z, w, st, color);
}

// A batch without indices has nothing to draw, so it is left alone here.
void FlushPending()
{
    if (tess.indexCount)
        RB_EndTessSurface();
}

} // namespace

void RB_SetTessVertex(GfxVertex *vertex, float x, float y, float z, float w, float s, float t, uint32_t color)
{
    vertex->xyzw[0] = x;
    vertex->xyzw[1] = y;
    vertex->xyzw[2] = z;
    vertex->xyzw[3] = w;
    vertex->color = color;
    vertex->texCoord[0] = s;
    vertex->texCoord[1] = t;
    vertex->normal = GFX_PACKED_NORMAL_2D;
}

// On true, the caller may write exactly the reserved counts at the end of the batch. On false it
// must write nothing.
bool RB_BeginTessPrimitive(const Material *material, int techType, int statCategory, int vertexCount, int indexCount)
{
    if (!material)
        return false;
    // Must come before the technique test and the room check: it may flush the old batch, and it
    // is what sets gfxCmdBufState.technique for this material.
    RB_SetTessTechnique(material, techType);
    if (!gfxCmdBufState.technique)
        return false;
    RB_SetPrimStatsTarget(&gfxCmdBufState.stats, statCategory);
    return RB_CheckTessOverflow(vertexCount, indexCount);
}

void RB_SetTessCapacity(int vertexCapacity, int indexCapacity)
{
    // The clamp keeps writers inside the arrays of `tess`: a request for 6000 vertices becomes
    // 5450, a negative one 0. It also keeps vertex numbers well within 16-bit indices.
    s_vertexCapacity = std::clamp(vertexCapacity, 0, static_cast<int>(TESS_VERTEX_LIMIT));
    s_indexCapacity = std::clamp(indexCapacity, 0, static_cast<int>(TESS_INDEX_LIMIT));
}

int RB_TessVertexCapacity()
{
    return s_vertexCapacity;
}

int RB_TessIndexCapacity()
{
    return s_indexCapacity;
}

// ---- batches ------------------------------------------------------------------------------------

void RB_BeginSurface(const Material *material, int techType, int extra)
{
    // A pending batch blocks a new one, since changing the material under it would draw its
    // vertices with the wrong technique. Callers flush and zero the counts first.
    if (!material || tess.indexCount || tess.vertexCount)
        return;
    tess.extra = extra;
    tess.firstVertex = 0;
    tess.lastVertex = 0;
    gfxCmdBufState.material = material;
    gfxCmdBufState.techType = techType;
    gfxCmdBufState.prim.vertDeclType = VERTDECL_GENERIC;
    // A material without a technique set, or a type out of range, leaves the technique null;
    // RB_BeginTessPrimitive then turns the primitive down.
    gfxCmdBufState.technique = material->techniqueSet && techType >= 0 && techType < TECHNIQUE_COUNT
                                   ? material->techniqueSet->techniques[techType]
                                   : nullptr;
}

void RB_SetTessTechnique(const Material *material, int techType)
{
    if (!material)
        return;
    // The same material and type keep adding to the current batch, which is what lets many
    // pictures share one draw.
    if (material == gfxCmdBufState.material && techType == gfxCmdBufState.techType)
        return;
    FlushPending();
    // FlushPending skips a batch that has vertices but no indices, so the counts are cleared here;
    // otherwise RB_BeginSurface would refuse to start.
    tess.indexCount = tess.vertexCount = 0;
    RB_BeginSurface(material, techType, 4);
}

void RB_EndTessSurface()
{
    if (!gfxCmdBufState.material)
        return;
    tess.flushing = true;
    // Recorded before the draw, because RB_DrawTessSurface sets the counts to zero.
    RB_TrackPrimUpload1(&gfxCmdBufState.stats, tess.indexCount, tess.vertexCount);
    RB_DrawTessSurface();
    // RB_DrawTessSurface returns early when there are no indices and leaves vertexCount as it was,
    // so both are cleared here as well.
    tess.indexCount = tess.vertexCount = 0;
    tess.flushing = false;
}

// Draws what is pending and reopens an empty batch with the same material, technique type and
// extra value, so the writer that ran out of room can carry on unaware of the split.
void RB_TessOverflow()
{
    const Material *material = gfxCmdBufState.material;
    const int techType = gfxCmdBufState.techType;
    const int extra = tess.extra;
    RB_EndTessSurface();
    RB_BeginSurface(material, techType, extra);
}

bool RB_CheckTessOverflow(int vertexCount, int indexCount)
{
    // A primitive larger than an empty batch can hold is refused outright, since flushing would
    // not help.
    if (vertexCount < 0 || indexCount < 0 || vertexCount > s_vertexCapacity || indexCount > s_indexCapacity)
        return false;
    // With a capacity of 5450 and 5448 vertices pending, a quad would reach 5452, so the batch is
    // drawn and the quad starts the next one at vertex 0.
    if (tess.vertexCount + vertexCount > s_vertexCapacity || tess.indexCount + indexCount > s_indexCapacity)
        RB_TessOverflow();
    return true;
}

void RB_DrawTessSurface()
{
    if (!tess.indexCount)
        return;
    R_UpdateViewport(RB_GlobalContext());
    // Three indices make a triangle, so a quad's 6 indices count as 2 primitives. The base index
    // is filled in once the upload has placed the indices.
    GfxDrawPrimArgs args = {tess.vertexCount, tess.indexCount / 3, 0};
    args.baseIndex = R_UploadDynamicIndices(&gfxCmdBufState, tess.indices, tess.indexCount);
    // A negative base means the upload had no buffer or no room for the batch, so there is nothing
    // valid to draw from.
    if (args.baseIndex >= 0 && gfxCmdBufState.prim.vertDeclType == VERTDECL_GENERIC)
        R_DrawTessTechnique(&gfxCmdBufSourceState, &gfxCmdBufState, &args);
    // The batch is dropped even when the draw was skipped; it is not kept for another try.
    tess.indexCount = tess.vertexCount = 0;
}

void R_DrawTessTechnique(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawPrimArgs *args)
{
    // A missing device, material, technique or back-end data makes the draw a no-op, before any
    // label is opened.
    if (!state->prim.device || !state->material || !state->technique || !state->backEndData)
        return;
    RB_BeginPixMaterial(state);
    GfxDynamicBufferState &vb = state->backEndData->dynamicVb;
    // A vertex is 32 bytes, so a single quad needs 128.
    const int bytes = args->vertexCount * static_cast<int>(sizeof(GfxVertex));
    // A batch that does not fit what is left of the buffer is dropped, never written past it.
    if (!R_CheckDynamicBufferOverflow(&vb, bytes)) {
        // Uploaded once, outside the pass loop: the passes share the same vertices and differ only
        // in state, shaders and constants.
        const int base = R_UploadDynamicVertices(state, tess.verts, args->vertexCount, sizeof(GfxVertex));
        GfxCmdBufContext context = {source, state};
        for (int p = 0; base >= 0 && p < state->technique->passCount; ++p) {
            // A pass that cannot be set up ends the loop, so the later passes of the technique are
            // not drawn either.
            if (!R_SetupPass(context, p))
                break;
            R_SetVertexDeclAndShader(state);
            R_SetPassStableArgs(context);
            // The stream starts at this batch's byte offset, which is why the indices can count
            // from 0 within the batch wherever it lies in the buffer.
            R_SetSingleStream(&state->prim, vb.buffer, static_cast<uint32_t>(base), sizeof(GfxVertex));
            R_SetPassPerObjArgs(context);
            R_SetPassPerPrimArgs(context);
            R_DrawIndexedPrimitive(state, args);
        }
    }
    // Outside a combine each draw closes the events it opened; clearing the records alone would
    // leave them open and nest every later draw one level deeper.
    RB_EndPixMaterial(state);
}

// True means the data must not be uploaded. With a total of 1024 bytes and 960 used, a 128-byte
// quad would end at 1088 and is reported; an empty or negative size counts as overflow too.
bool R_CheckDynamicBufferOverflow(const GfxDynamicBufferState *bufferState, int dataSize)
{
    if (dataSize <= 0 || dataSize > bufferState->total || bufferState->used + dataSize > bufferState->total) {
        R_WarnOncePerFrame(R_WARN_DYNAMIC_VERTEX_BUFFER_OVERFLOW);
        return true;
    }
    return false;
}

// Returns the byte offset of the copied vertices, or -1 when nothing was copied. Unlike the index
// upload it does not wrap to the start when full.
int R_UploadDynamicVertices(GfxCmdBufState *state, const void *data, int vertexCount, int stride)
{
    // Static, so the mark is registered once, on the first call, and later calls only update it.
    static const int highWater = Blackbox_RegisterHighWater("vertexbuf");
    GfxDynamicBufferState &vb = state->backEndData->dynamicVb;
    const int size = vertexCount * stride;
    if (vertexCount <= 0 || stride <= 0 || size > vb.total || vb.used + size > vb.total || !vb.buffer)
        return -1;
    // The lock covers both the copy and the update of `used`, so two uploads cannot be given the
    // same range.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    int base = -1;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    ID3D11DeviceContext *context = dx.context ? dx.context : state->prim.device;
    // The first write discards the old contents and gets fresh memory. Later ones promise not to
    // touch data the GPU may still be reading, which holds because they only append after `used`.
    const D3D11_MAP mode = vb.used ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD;
    if (context && !FAILED(context->Map(vb.buffer, 0, mode, 0, &mapped)) && mapped.pData) {
        std::memcpy(static_cast<uint8_t *>(mapped.pData) + vb.used, data, static_cast<size_t>(size));
        context->Unmap(vb.buffer, 0);
        // The offset is taken before `used` advances. When mapping fails neither changes, so -1 is
        // returned and no room is lost.
        base = vb.used;
        vb.used += size;
        Blackbox_UpdateHighWater(highWater, static_cast<uint32_t>(vb.used));
    }
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    return base;
}

// Returns the position of the first index, for use as the draw's base index. Here `used` and
// `total` count 16-bit indices, not bytes as in the vertex buffer.
int R_UploadDynamicIndices(GfxCmdBufState *state, const uint16_t *indices, int indexCount)
{
    if (!state->backEndData)
        return -1;
    GfxDynamicBufferState &ib = state->backEndData->dynamicIb;
    if (indexCount <= 0 || indexCount > ib.total || !ib.buffer)
        return -1;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // Starts over when the batch does not fit: with a total of 100 and 98 used, 6 more indices
    // would need 104. Setting `used` to 0 also selects the discard mode below, so draws already
    // issued keep their old indices.
    if (ib.used + indexCount > ib.total)
        ib.used = 0;
    const int base = ib.used;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    ID3D11DeviceContext *context = dx.context ? dx.context : state->prim.device;
    const D3D11_MAP mode = ib.used ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD;
    const bool mappedOk = context && !FAILED(context->Map(ib.buffer, 0, mode, 0, &mapped)) && mapped.pData;
    if (mappedOk) {
        // The cast to uint16_t comes before the offset is added, so `used` steps by indices; on a
        // byte pointer it would land at half the distance.
        std::memcpy(static_cast<uint16_t *>(mapped.pData) + ib.used, indices, sizeof(uint16_t) * indexCount);
        context->Unmap(ib.buffer, 0);
    }
    R_ChangeIndices(&state->prim, ib.buffer);
    if (mappedOk)
        ib.used += indexCount;
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    return base;
}

// ---- profiler labels ----------------------------------------------------------------------------

namespace {

// Ends the technique and material events the state holds open and forgets them; a record is set
// only while its event is open.
void EndPixEvents(GfxCmdBufState *state)
{
    // Each end call closes the innermost open event, so the number of calls has to match the
    // events open: none, one or two.
    if (state->pixTechnique)
        PIXEndNamedEvent();
    if (state->pixMaterial)
        PIXEndNamedEvent();
    state->pixMaterial = nullptr;
    state->pixTechnique = nullptr;
}

} // namespace

void RB_BeginPixMaterial(GfxCmdBufState *state)
{
    // Turning the setting off in the middle of a frame still closes events opened earlier, so the
    // nesting stays balanced.
    if (!r_pix_material || !Dvar_GetBool(r_pix_material)) {
        EndPixEvents(state);
        return;
    }
    const char *material = state->material ? state->material->info.name : nullptr;
    const char *technique = state->technique ? state->technique->name : nullptr;
    // Names are compared by address, not by text. A new material also closes the technique event
    // nested inside it, and the cleared record makes the test below open the technique again.
    if (material != state->pixMaterial) {
        EndPixEvents(state);
        if (material)
            PIXBeginNamedEvent(0, material);
        state->pixMaterial = material;
    }
    if (technique != state->pixTechnique) {
        // Only the inner event is replaced when the technique alone changes; the material's event
        // stays open around it.
        if (state->pixTechnique)
            PIXEndNamedEvent();
        if (technique)
            PIXBeginNamedEvent(0, technique);
        state->pixTechnique = technique;
    }
}

void RB_EndPixMaterial(GfxCmdBufState *state)
{
    // Within a combine the events stay open between draws, so consecutive draws with one material
    // and technique share a single label.
    if (state->pixCombine)
        return;
    EndPixEvents(state);
}

void RB_SetPixKey(GfxCmdBufState *state, int key)
{
    if (key == state->pixKey)
        return;
    // Open events are closed first so that the marker for the new key does not land inside the
    // previous material's label.
    EndPixEvents(state);
    state->pixKey = key;
    Prof_SetMarker(0, PIXEventName("key: %d", key));
}

void RB_BeginPixCombine(GfxCmdBufState *state)
{
    if (state->pixCombine)
        return;
    state->pixCombine = true;
    // Forgets the last key, so that the first key of this combine, 0 included, differs from the
    // record and gets its marker.
    state->pixKey = -1;
}

void RB_EndPixCombine(GfxCmdBufState *state)
{
    if (!state->pixCombine)
        return;
    EndPixEvents(state);
    state->pixCombine = false;
}

void R_ClearPixelShader()
{
    // The device is called only if the record names an actual shader, not null or the invalid-bind
    // marker; the record ends up null in either case.
    if (gfxCmdBufState.pixelShader && gfxCmdBufState.pixelShader != GFX_INVALID_BIND(ID3D11PixelShader) &&
        gfxCmdBufState.prim.device)
        gfxCmdBufState.prim.device->PSSetShader(nullptr, nullptr, 0);
    gfxCmdBufState.pixelShader = nullptr;
}

void R_ClearVertexShader()
{
    if (gfxCmdBufState.vertexShader && gfxCmdBufState.prim.device)
        gfxCmdBufState.prim.device->VSSetShader(nullptr, nullptr, 0);
    gfxCmdBufState.vertexShader = nullptr;
}

void R_ClearVertexDecl()
{
    if (gfxCmdBufState.prim.vertexDecl && gfxCmdBufState.prim.vertexDecl != GFX_INVALID_BIND(ID3D11InputLayout) &&
        gfxCmdBufState.prim.device)
        gfxCmdBufState.prim.device->IASetInputLayout(nullptr);
    gfxCmdBufState.prim.vertexDecl = nullptr;
}

// ---- writers ------------------------------------------------------------------------------------

void R_SetVertex2D(GfxVertex *vertex, float x, float y, float s, float t, uint32_t color)
{
    SetVertex(vertex, x, y, 0.0f, 1.0f, s, t, color);
}

// Writes two triangles sharing the diagonal from corner 0 to corner 2: base 8 gives 11, 8, 10 and
// 10, 8, 9. The caller must have reserved 6 indices, and must add the four vertices itself.
void RB_AddQuadIndices(int base)
{
    uint16_t *out = &tess.indices[tess.indexCount];
    const uint16_t b = static_cast<uint16_t>(base);
    out[0] = static_cast<uint16_t>(b + 3);
    out[1] = b;
    out[2] = static_cast<uint16_t>(b + 2);
    out[3] = static_cast<uint16_t>(b + 2);
    out[4] = b;
    out[5] = static_cast<uint16_t>(b + 1);
    tess.indexCount += 6;
}

void RB_DrawStretchPic(const Material *material, float x, float y, float width, float height, float s0, float t0,
                       float s1, float t1, uint32_t color, int statCategory)
{
    StretchPic(material, x, y, 0.0f, 1.0f, width, height, s0, t0, s1, t1, color, statCategory);
}

void RB_DrawStretchPicWithW(const Material *material, float x, float y, float w, float width, float height, float s0,
                            float t0, float s1, float t1, uint32_t color, int statCategory)
{
    StretchPic(material, x, y, 0.0f, w, width, height, s0, t0, s1, t1, color, statCategory);
}

void RB_DrawStretchPicWithDepth(const Material *material, float x, float y, float z, float width, float height,
                                float s0, float t0, float s1, float t1, uint32_t color, int statCategory)
{
    StretchPic(material, x, y, z, 1.0f, width, height, s0, t0, s1, t1, color, statCategory);
}

void RB_DrawStretchPicFlipST(uint32_t color, const Material *material, float x, float y, float width, float height,
                             float s0, float t0, float s1, float t1, int statCategory)
{
    if (!BeginPrimitive(material, statCategory, 4, 6))
        return;
    const float xy[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    // Swaps the roles of s and t: the corner along the width gets (s0, t1) instead of (s1, t0), so
    // t changes across the picture and s changes down it.
    const float st[4][2] = {{s0, t0}, {s0, t1}, {s1, t1}, {s1, t0}};
    Quad(xy, 0.0f, 1.0f, st, color);
}

void RB_DrawRotatedPic(const Material *material, float x, float y, float w, float width, float height, float s0,
                       float t0, float s1, float t1, float sinAngle, float cosAngle, uint32_t color, int statCategory)
{
    if (!BeginPrimitive(material, statCategory, 4, 6))
        return;
    // The picture turns about its corner (x, y), not its centre. At 0, 0 with width 10, height 4,
    // sine 1 and cosine 0, the corners are (0, 0), (0, 10), (-4, 10) and (-4, 0).
    const float v1[2] = {x + width * cosAngle, y + width * sinAngle};
    const float xy[4][2] = {{x, y},
                            {v1[0], v1[1]},
                            {v1[0] - height * sinAngle, v1[1] + height * cosAngle},
                            {x - height * sinAngle, y + height * cosAngle}};
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    Quad(xy, 0.0f, w, st, color);
}

void RB_DrawQuad3D(const Material *material, const float origin[3], const float xAxis[3],
                   const GfxGlyphTexCoords *glyph, const float yAxis[3], uint32_t color)
{
    if (!BeginPrimitive(material, TESS_STATS_LINES, 4, 6))
        return;
    RB_AddQuadIndices(tess.vertexCount);
    const float st[4][2] = {{glyph->s0, glyph->t0}, {glyph->s1, glyph->t0}, {glyph->s1, glyph->t1}, {glyph->s0, glyph->t1}};
    for (int i = 0; i < 4; ++i) {
        // Corners 0 to 3 take (0, 0), (1, 0), (1, 1) and (0, 1) of the two axes, so xAxis and
        // yAxis must be the full edges of the quad, length included.
        const float ax = (i == 1 || i == 2) ? 1.0f : 0.0f;
        const float ay = i >= 2 ? 1.0f : 0.0f;
        SetVertex(NextVertex(i), origin[0] + ax * xAxis[0] + ay * yAxis[0], origin[1] + ax * xAxis[1] + ay * yAxis[1],
                  origin[2] + ax * xAxis[2] + ay * yAxis[2], 1.0f, st[i][0], st[i][1], color);
    }
    tess.vertexCount += 4;
}

void RB_DrawFullScreenTriangle(const Material *material, int renderTargetId)
{
    // The id is tested before it indexes gfxRenderTargets, and before room is reserved or the
    // batch is touched.
    if (renderTargetId < 0 || renderTargetId >= R_RENDERTARGET_COUNT || !BeginPrimitive(material, TESS_STATS_FULLSCREEN, 3, 3))
        return;
    const float W = gfxRenderTargets[renderTargetId].width;
    const float H = gfxRenderTargets[renderTargetId].height;
    const int b = tess.vertexCount;
    for (int i = 0; i < 3; ++i)
        tess.indices[tess.indexCount + i] = static_cast<uint16_t>(b + i);
    tess.indexCount += 3;
    // One triangle twice the target's size covers it whole: for 1280 by 720 the corners are (0,
    // 0), (2560, 0) and (0, 1440). The long edge passes through (1280, 720), where the texture
    // coordinates are exactly 1, 1.
    SetVertex(NextVertex(0), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, kWhite);
    SetVertex(NextVertex(1), 2.0f * W, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, kWhite);
    SetVertex(NextVertex(2), 0.0f, 2.0f * H, 0.0f, 1.0f, 0.0f, 2.0f, kWhite);
    tess.vertexCount += 3;
}

void RB_DrawInstanceQuads(const Material *material, int count)
{
    // Comparing count with a quarter of the capacity first keeps 4 * count and 6 * count from
    // overflowing.
    if (count <= 0 || count > s_vertexCapacity / 4 || !BeginPrimitive(material, TESS_STATS_FULLSCREEN, 4 * count, 6 * count))
        return;
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < count; ++i) {
        RB_AddQuadIndices(tess.vertexCount);
        // The four vertices of a quad share one position, whose x is the quad's number; only the
        // texture coordinates tell them apart, so the vertex shader has to spread them out.
        for (int c = 0; c < 4; ++c)
            SetVertex(NextVertex(c), static_cast<float>(i), 0.0f, 0.0f, 1.0f, st[c][0], st[c][1], kWhite);
        tess.vertexCount += 4;
    }
    RB_EndTessSurface();
}

void RB_FullScreenColoredQuad(const Material *material, float s0, float t0, float s1, float t1, uint32_t color)
{
    // Pending geometry has to be drawn before R_Set2D changes the source state it would be drawn
    // with. The flush at the end likewise draws this quad before the caller changes anything.
    FlushPending();
    R_Set2D(&gfxCmdBufSourceState);
    RB_DrawStretchPic(material, 0.0f, 0.0f, static_cast<float>(gfxCmdBufSourceState.renderTargetWidth),
                      static_cast<float>(gfxCmdBufSourceState.renderTargetHeight), s0, t0, s1, t1, color,
                      TESS_STATS_FULLSCREEN);
    FlushPending();
}

void RB_FullScreenQuad(const Material *material, uint32_t color)
{
    RB_FullScreenColoredQuad(material, 0.0f, 0.0f, 1.0f, 1.0f, color);
}

void RB_FullScreenFilter(const Material *material)
{
    // Holds the origin and inverse size of the sampled rectangle, as RB_DrawViewportQuad computes
    // it; for the whole texture that is 0, 0, 1, 1.
    R_SetCodeConstantIfChanged(&gfxCmdBufSourceState, 85, 0.0f, 0.0f, 1.0f, 1.0f);
    RB_FullScreenQuad(material, kWhite);
}

void RB_FullScreenFilterFlags(const Material *material, uint32_t)
{
    RB_FullScreenFilter(material);
}

void RB_ViewportTexCoords(int x, int y, int width, int height, float *s0, float *t0, float *s1, float *t1)
{
    const float W = static_cast<float>(gfxCmdBufSourceState.renderTargetWidth);
    const float H = static_cast<float>(gfxCmdBufSourceState.renderTargetHeight);
    // A target without size would mean dividing by zero, so the whole texture is used instead.
    // Normally a viewport at 320, 180 of 640 by 360 in a 1280 by 720 target gives 0.25, 0.25 to
    // 0.75, 0.75.
    if (W <= 0.0f || H <= 0.0f) {
        *s0 = *t0 = 0.0f;
        *s1 = *t1 = 1.0f;
        return;
    }
    *s0 = static_cast<float>(x) / W;
    *t0 = static_cast<float>(y) / H;
    *s1 = static_cast<float>(x + width) / W;
    *t1 = static_cast<float>(y + height) / H;
}

void RB_DrawViewportQuad(const Material *material, const GfxViewport *sceneViewport)
{
    FlushPending();
    R_Set2D(&gfxCmdBufSourceState);
    float s0, t0, s1, t1;
    RB_ViewportTexCoords(sceneViewport->x, sceneViewport->y, sceneViewport->width, sceneViewport->height, &s0, &t0,
                         &s1, &t1);
    // An empty viewport would divide by zero, so the constant keeps its earlier value. For a range
    // of 0.25 to 0.75 the scale is 2, which maps the viewport back to 0 to 1.
    if (s1 > s0 && t1 > t0)
        R_SetCodeConstantIfChanged(&gfxCmdBufSourceState, 85, s0, t0, 1.0f / (s1 - s0), 1.0f / (t1 - t0));
    // The quad is placed at 0, 0 with the viewport's size; the viewport's own x and y enter only
    // through the texture coordinates.
    RB_DrawStretchPic(material, 0.0f, 0.0f, static_cast<float>(sceneViewport->width),
                      static_cast<float>(sceneViewport->height), s0, t0, s1, t1, kWhite, TESS_STATS_FULLSCREEN);
    FlushPending();
}

void RB_DrawViewFilter(const Material *material, const GfxViewport *sceneViewport, bool coversWholeTarget)
{
    if (coversWholeTarget)
        RB_FullScreenFilter(material);
    else
        RB_DrawViewportQuad(material, sceneViewport);
}

// ---- commands -----------------------------------------------------------------------------------

void RB_StretchPicCmd(const GfxCmdStretchPic *cmd)
{
    // The label spans this handler only. The picture usually stays in the batch and is drawn by a
    // later flush, while a flush of the previous batch may fall inside the label.
    const PixNamedEventScope event(cmd->material && cmd->material->info.name ? cmd->material->info.name : "noname");
    RB_DrawStretchPicWithW(cmd->material, cmd->x, cmd->y, cmd->w, cmd->width, cmd->height, cmd->s0, cmd->t0, cmd->s1,
                           cmd->t1, cmd->color, TESS_STATS_2D);
}

void RB_StretchPicFlipStCmd(const GfxCmdStretchPic *cmd)
{
    RB_DrawStretchPicFlipST(cmd->color, cmd->material, cmd->x, cmd->y, cmd->width, cmd->height, cmd->s0, cmd->t0,
                            cmd->s1, cmd->t1, TESS_STATS_2D);
}

void RB_StretchPicRotateXYCmd(const GfxCmdStretchPicRotateXY *cmd)
{
    if (!BeginPrimitive(cmd->material, TESS_STATS_2D, 4, 6))
        return;
    const float hw = cmd->width * 0.5f;
    const float hh = cmd->height * 0.5f;
    // Rotation is about the picture's centre, so corners are taken relative to it, turned, and
    // moved back. At 90 degrees the first corner, (-hw, -hh), ends at (cx + hh, cy - hw).
    const float cx = cmd->x + hw;
    const float cy = cmd->y + hh;
    const float angle = cmd->rotation * kPi / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    float xy[4][2];
    for (int i = 0; i < 4; ++i) {
        xy[i][0] = cx + corners[i][0] * c - corners[i][1] * s;
        xy[i][1] = cy + corners[i][0] * s + corners[i][1] * c;
    }
    const float st[4][2] = {{cmd->s0, cmd->t0}, {cmd->s1, cmd->t0}, {cmd->s1, cmd->t1}, {cmd->s0, cmd->t1}};
    Quad(xy, 0.0f, cmd->w, st, cmd->color);
}

void RB_StretchPicRotateSTCmd(const GfxCmdStretchPicRotateST *cmd)
{
    if (!BeginPrimitive(cmd->material, TESS_STATS_2D, 4, 6))
        return;
    const float x = cmd->x, y = cmd->y, w = cmd->width, h = cmd->height;
    const float xy[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    const float angle = cmd->rotation * kPi / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float st[4][2];
    for (int i = 0; i < 4; ++i) {
        const float a = corners[i][0];
        const float b = corners[i][1];
        // The rectangle stays still and the texture turns about its centre point. With centre 0.5,
        // radius 0.5, scale 1 and no rotation the coordinates run from 0 to 1. Scaling follows the
        // rotation, so it stretches along s and t themselves.
        st[i][0] = cmd->centerS + cmd->scaleFinalS * cmd->radiusST * (a * c - b * s);
        st[i][1] = cmd->centerT + cmd->scaleFinalT * cmd->radiusST * (a * s + b * c);
    }
    Quad(xy, 0.0f, 1.0f, st, cmd->color);
}

void RB_DrawQuadPicCmd(const GfxCmdDrawQuadPic *cmd)
{
    if (!BeginPrimitive(cmd->material, TESS_STATS_2D, 4, 6))
        return;
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The four points are used as given, so they must come in the corner order the quad indices
    // expect; the whole texture is stretched over them.
    Quad(cmd->verts, 0.0f, cmd->w, st, cmd->color);
}

void RB_DrawFullScreenColoredQuadCmd(const GfxCmdDrawFullScreenColoredQuad *cmd)
{
    RB_FullScreenColoredQuad(cmd->material, cmd->s0, cmd->t0, cmd->s1, cmd->t1, cmd->color);
}

void RB_DrawQuadList2DCmd(const GfxCmdDrawQuadList2D *cmd, int bytes)
{
    const int n = cmd->quadCount;
    // The list's quads must lie inside the command and fit an empty batch.
    const int room = (bytes - static_cast<int>(sizeof(*cmd))) / static_cast<int>(4 * sizeof(GfxQuadVertex2D));
    // The division rounds down, so a partly present quad does not count. Testing n against room
    // first also bounds it before the multiplications by 4 and 6.
    if (n <= 0 || n > room || 4 * n > s_vertexCapacity || 6 * n > s_indexCapacity)
        return;
    if (!BeginPrimitive(cmd->material, TESS_STATS_2D, 4 * n, 6 * n))
        return;
    const auto *quads = reinterpret_cast<const GfxQuadVertex2D *>(cmd + 1);
    for (int q = 0; q < n; ++q) {
        RB_AddQuadIndices(tess.vertexCount);
        for (int c = 0; c < 4; ++c) {
            const GfxQuadVertex2D &v = quads[4 * q + c];
            SetVertex(NextVertex(c), v.x, v.y, 0.0f, 1.0f, v.s, v.t, v.color);
        }
        tess.vertexCount += 4;
    }
}

void RB_DrawFramedCmd(const GfxCmdDrawFramed *cmd)
{
    // Reserves the most a frame can need: a grid of 4 by 4 vertices and 9 cells of 6 indices.
    // Cells skipped below simply leave reserved indices unused.
    if (!BeginPrimitive(cmd->material, TESS_STATS_2D, 16, 54))
        return;
    const uint32_t flags = cmd->flags;
    // Flags 1, 2, 4 and 8 turn on the left, right, top and bottom borders. A missing border moves
    // its inner line to the outer edge: x 100, width 200, borderX 16 and flags 1 give 100, 116,
    // 300, 300.
    const float xs[4] = {cmd->x, (flags & 1) ? cmd->x + cmd->borderX : cmd->x,
                         (flags & 2) ? cmd->x + cmd->width - cmd->borderX : cmd->x + cmd->width, cmd->x + cmd->width};
    const float ys[4] = {cmd->y, (flags & 4) ? cmd->y + cmd->borderY : cmd->y,
                         (flags & 8) ? cmd->y + cmd->height - cmd->borderY : cmd->y + cmd->height, cmd->y + cmd->height};
    // Texture lines ignore the flags, so the middle cell samples the same part of the texture
    // whichever borders are present; a borderST of 0.25 gives 0, 0.25, 0.75, 1.
    const float st[4] = {0.0f, cmd->borderST, 1.0f - cmd->borderST, 1.0f};
    const int base = tess.vertexCount;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            SetVertex(NextVertex(4 * r + c), xs[c], ys[r], 0.0f, 1.0f, st[c], st[r], cmd->color);
    }
    for (int r = 0; r < 3; ++r) {
        // Rows and columns of a missing border have no size, so their cells are left out. The
        // middle cell passes both tests, so with flags 0 it alone is drawn and fills the whole
        // rectangle.
        if ((r == 0 && !(flags & 4)) || (r == 2 && !(flags & 8)))
            continue;
        for (int c = 0; c < 3; ++c) {
            if ((c == 0 && !(flags & 1)) || (c == 2 && !(flags & 2)))
                continue;
            // The cell's first corner; a row holds 4 vertices, so v + 4 lies below it and v + 5
            // diagonally across. With base 0 the middle cell has v = 5 and the triangles 5, 6, 10
            // and 5, 10, 9.
            const uint16_t v = static_cast<uint16_t>(base + 4 * r + c);
            uint16_t *out = &tess.indices[tess.indexCount];
            out[0] = v;
            out[1] = static_cast<uint16_t>(v + 1);
            out[2] = static_cast<uint16_t>(v + 5);
            out[3] = v;
            out[4] = static_cast<uint16_t>(v + 5);
            out[5] = static_cast<uint16_t>(v + 4);
            tess.indexCount += 6;
        }
    }
    // The full grid is counted even when cells were skipped, since the indices assume 4 vertices
    // in each row.
    tess.vertexCount += 16;
}
