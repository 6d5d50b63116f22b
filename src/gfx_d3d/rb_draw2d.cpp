/*
 * Turns points, lines, triangles and UI quads into tess vertices and draws them. The functions
 * taking an execState read one render command, check its payload size against its counts and
 * advance past it on every path. Points, lines and indexed triangles start each primitive with
 * RB_BeginTessPrimitive. The UI commands instead set up a single pass, may override its stencil
 * state, emit their vertices, flush, and then drop the cached state objects; that order matters
 * because the override builds on the pass's material. 3D points and lines are projected on the CPU
 * and drawn under an identity view.
 */
#include "gfx_d3d/rb_draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess.h"

namespace {

// The codeImages slot shared by the replacement image of UI quads and the image of an emblem
// layer.
constexpr int kCodeTexture0 = 28;
constexpr int kCompositeResult = 39;
constexpr int kEmblemLutSelector = 204;
constexpr uint8_t kSamplerLinearClamp = 98;
constexpr uint8_t kSamplerComposite = 114;

// The view with identity matrices that clip-space geometry is drawn with.
const GfxViewParms &IdentityViewParms()
{
    // Built once, on the first call; everything apart from the four matrix diagonals stays zero.
    static const GfxViewParms parms = [] {
        GfxViewParms p = {};
        for (int i = 0; i < 4; ++i) {
            p.viewMatrix[i][i] = 1.0f;
            p.projectionMatrix[i][i] = 1.0f;
            p.viewProjectionMatrix[i][i] = 1.0f;
            p.inverseViewProjectionMatrix[i][i] = 1.0f;
        }
        return p;
    }();
    return parms;
}

// Multiplies the point, as a row vector with w = 1, by the 3D view's matrix; row 3 holds the
// translation. It reads viewParms3D because R_SetIdentityViewMode has by then overwritten
// viewParms. The result is not divided by w, and with no 3D view it is simply (x, y, z, 1).
void ToClip(const float xyz[3], float out[4])
{
    const GfxViewParms *view = gfxCmdBufSourceState.viewParms3D;
    const float(*m)[4] = view ? view->viewProjectionMatrix : IdentityViewParms().viewProjectionMatrix;
    for (int c = 0; c < 4; ++c)
        out[c] = xyz[0] * m[0][c] + xyz[1] * m[1][c] + xyz[2] * m[2][c] + m[3][c];
}

// Four corners in quad order 0, 1, 2, 3 (the standard quad indices of RB_AddQuadIndices).
void EmitQuad(const float xyzw[4][4], const float st[4][2], const uint32_t colors[4])
{
    // The indices are based on the vertex count before it grows, so this precedes the increment
    // below. The caller has already made room for 4 vertices and 6 indices.
    RB_AddQuadIndices(tess.vertexCount);
    for (int i = 0; i < 4; ++i) {
        RB_SetTessVertex(&tess.verts[tess.vertexCount + i], xyzw[i][0], xyzw[i][1], xyzw[i][2], xyzw[i][3],
                         st[i][0], st[i][1], colors[i]);
    }
    tess.vertexCount += 4;
}

// Like EmitQuad, but for corners whose triangles need their own order. Entries of order count from
// the quad's first vertex: with b = 8 the order 1, 0, 2, 2, 0, 3 becomes 9, 8, 10, 10, 8, 11.
void EmitQuadWithIndices(const float xyzw[4][4], const float st[4][2], const uint32_t colors[4], const int order[6])
{
    const int b = tess.vertexCount;
    for (int i = 0; i < 6; ++i)
        tess.indices[tess.indexCount + i] = static_cast<uint16_t>(b + order[i]);
    tess.indexCount += 6;
    for (int i = 0; i < 4; ++i) {
        RB_SetTessVertex(&tess.verts[b + i], xyzw[i][0], xyzw[i][1], xyzw[i][2], xyzw[i][3], st[i][0], st[i][1],
                         colors[i]);
    }
    tess.vertexCount += 4;
}

// The pass-0 state words of the current material's technique, or null.
const uint32_t *CurrentStateBits()
{
    const Material *material = gfxCmdBufState.material;
    const int techType = gfxCmdBufState.techType;
    if (!material || !material->stateTable || techType < 0 || techType >= TECHNIQUE_COUNT)
        return nullptr;
    // Techniques map to rows of a shared state table; an entry at or past stateEntryCount names no
    // row and yields null.
    const int entry = material->stateBitsEntry[techType];
    if (entry >= material->stateEntryCount)
        return nullptr;
    return material->stateTable[entry].bits;
}

// Reads the current material and technique, so the pass must be set up first. With no state words
// the pass's own stencil state stays.
void ApplyUIStencil(bool writeStencil, uint8_t stencilRef)
{
    if (const uint32_t *bits = CurrentStateBits())
        RB_SetupUIStencil(bits, writeStencil, stencilRef);
}

// The next draw applies its own blend and depth-stencil objects again.
void DropCachedStencil()
{
    // Needed after a draw with a UI stencil, whose state objects would otherwise still count as
    // current for the draws that follow.
    gfxCmdBufState.blendState = GFX_INVALID_BIND(ID3D11BlendState);
    gfxCmdBufState.depthStencilState = GFX_INVALID_BIND(ID3D11DepthStencilState);
}

// Selects the material's unlit technique and sets up its single pass; false when nothing can draw.
bool SetupSinglePass(const Material *material)
{
    if (!material)
        return false;
    // Sets gfxCmdBufState.technique, which is read next, so the check below sees this material's
    // technique and not the previous one's.
    RB_SetTessTechnique(material, TECHNIQUE_UNLIT);
    const MaterialTechnique *technique = gfxCmdBufState.technique;
    if (!technique || technique->passCount < 1)
        return false;
    return R_SetupPass(RB_GlobalContext(), 0);
}

// Only records the image and its sampler in the source state. Callers do this before
// SetupSinglePass so that the pass is set up with the image in place.
void BindCodeImage(int codeTexture, const GfxImage *image, uint8_t samplerState)
{
    gfxCmdBufSourceState.input.codeImages[codeTexture] = image;
    gfxCmdBufSourceState.input.codeImageSamplerStates[codeTexture] = samplerState;
}

// The UI quads of one command, with the size of the arrays checked against the command.
struct UIQuadArrays {
    // These point into the command's payload and own nothing. Positions and texture coordinates
    // have four entries per quad, colours one.
    const float (*positions)[3];
    const float (*texCoords)[2];
    const uint32_t *colors;
    int count;
};

bool ReadUIQuads(const GfxRenderCommandExecState *execState, uint32_t fixedBytes, int count, UIQuadArrays *out)
{
    // A quad takes 48 bytes of positions, 32 of texture coordinates and 4 of colour, 84 in all.
    const int perQuad = 4 * 3 * 4 + 4 * 2 * 4 + 4;
    // A count of 0 or less, or a payload too short for its count, returns false and leaves out
    // untouched.
    if (count <= 0 || RB_CmdPayloadSize(execState) < static_cast<int>(fixedBytes) + count * perQuad)
        return false;
    const uint8_t *at = static_cast<const uint8_t *>(RB_CmdPayload(execState, fixedBytes)) + fixedBytes;
    out->positions = reinterpret_cast<const float(*)[3]>(at);
    // The arrays lie one after another, not interleaved: with 3 quads the texture coordinates
    // start at byte 144 and the colours at 240.
    out->texCoords = reinterpret_cast<const float(*)[2]>(at + count * 4 * 12);
    out->colors = reinterpret_cast<const uint32_t *>(at + count * (4 * 12 + 4 * 8));
    out->count = count;
    return true;
}

// The quads in batches that fit `tess`; corners 0, 1, 2, 3 of a payload quad become vertices 0, 1,
// 3, 2 of the standard quad.
void EmitUIQuads(const UIQuadArrays &quads)
{
    // The scarcer of vertices and indices sets the batch; if 100 quads fit, 250 are sent as 100,
    // 100 and 50.
    const int batch = std::min(RB_TessVertexCapacity() / 4, RB_TessIndexCapacity() / 6);
    if (batch <= 0)
        return;
    static const int kCorner[4] = {0, 1, 3, 2};
    for (int first = 0; first < quads.count; first += batch) {
        const int k = std::min(batch, quads.count - first);
        // When no room can be made the remaining quads are dropped, while those already emitted
        // stay in tess.
        if (!RB_CheckTessOverflow(4 * k, 6 * k))
            return;
        for (int q = first; q < first + k; ++q) {
            const int b = tess.vertexCount;
            RB_AddQuadIndices(b);
            for (int c = 0; c < 4; ++c) {
                const float *xyz = quads.positions[4 * q + c];
                const float *st = quads.texCoords[4 * q + c];
                RB_SetTessVertex(&tess.verts[b + kCorner[c]], xyz[0], xyz[1], xyz[2], 1.0f, st[0], st[1],
                                 quads.colors[q]);
            }
            tess.vertexCount += 4;
        }
    }
}

void DrawUIQuads(GfxRenderCommandExecState *execState, bool replaceImage)
{
    const GfxCmdHeader *first = RB_CmdHeader(execState);
    // The payload is looked at as both command types, but only the one matching replaceImage is
    // used. A payload too short for it leaves material null, and so not readable.
    const auto *plain = static_cast<const GfxCmdDrawUIQuads *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawUIQuads)));
    const auto *replace = static_cast<const GfxCmdDrawUIQuadsReplaceImage *>(
        RB_CmdPayload(execState, sizeof(GfxCmdDrawUIQuadsReplaceImage)));
    const uint32_t fixed = replaceImage ? sizeof(GfxCmdDrawUIQuadsReplaceImage) : sizeof(GfxCmdDrawUIQuads);
    const Material *material = replaceImage ? (replace ? replace->material : nullptr) : (plain ? plain->material : nullptr);
    const int count = replaceImage ? (replace ? replace->quadCount : 0) : (plain ? plain->quadCount : 0);
    const uint8_t flags = replaceImage ? (replace ? replace->stencilFlags : 0) : (plain ? plain->stencilFlags : 0);
    const uint8_t ref = replaceImage ? (replace ? replace->stencilRef : 0) : (plain ? plain->stencilRef : 0);
    UIQuadArrays quads = {};
    const bool readable = material && ReadUIQuads(execState, fixed, count, &quads);
    const uint8_t window = first->ui3dWindowId;
    const uint8_t id = first->id;
    // Advancing before the early returns keeps a rejected command from being met again. The header
    // and payload pointers taken above are still used afterwards.
    RB_AdvanceCmd(execState);
    const bool inWindow = RB_CmdInUI3DWindow(first);
    // A stencil inside a UI texture window cannot be honoured there: the command is not drawn.
    if (!readable || (inWindow && (flags & UI_STENCIL_WRITE)))
        return;
    if (replaceImage) {
        // A readable command implies a non-null material, which was read through replace, so
        // replace cannot be null here.
        const Material *image = replace->replacement;
        // A replacement without textures leaves the slot with whatever image it held.
        if (image && image->textureTable && image->textureCount)
            BindCodeImage(kCodeTexture0, image->textureTable[0].image, kSamplerLinearClamp);
    }
    if (!SetupSinglePass(material))
        return;
    const bool write = (flags & UI_STENCIL_WRITE) != 0;
    // Inside a UI texture window the quads are drawn alone: no stencil is applied and no later
    // command joins them.
    if (inWindow) {
        RB_DrawUIQuadBatch(quads.positions, write, ref, true, quads.count, quads.texCoords, quads.colors);
        return;
    }
    // Comes after SetupSinglePass, because it alters the state words of the material selected
    // there.
    ApplyUIStencil(write, ref);
    RB_SetPrimStatsTarget(&gfxCmdBufState.stats, TESS_STATS_2D);
    EmitUIQuads(quads);
    // Following commands of the same kind, pass, material and stencil join this draw.
    for (;;) {
        const GfxCmdHeader *next = RB_WalkCmd(execState, false);
        // The size test guarantees the fixed part of the next payload before its fields are read
        // below.
        if (!next || next->id != id || next->ui3dWindowId != window || next->byteCount < sizeof(GfxCmdHeader) + fixed)
            break;
        const void *payload = RB_CmdPayload(execState, fixed);
        const auto *nextPlain = static_cast<const GfxCmdDrawUIQuads *>(payload);
        const auto *nextReplace = static_cast<const GfxCmdDrawUIQuadsReplaceImage *>(payload);
        const Material *nextMaterial = replaceImage ? nextReplace->material : nextPlain->material;
        const uint8_t nextFlags = replaceImage ? nextReplace->stencilFlags : nextPlain->stencilFlags;
        const uint8_t nextRef = replaceImage ? nextReplace->stencilRef : nextPlain->stencilRef;
        // Only the write bit of the flags is compared; differences in other flag bits do not split
        // the draw.
        if (nextMaterial != material || (nextFlags & UI_STENCIL_WRITE) != (flags & UI_STENCIL_WRITE) || nextRef != ref)
            break;
        const int nextCount = replaceImage ? nextReplace->quadCount : nextPlain->quadCount;
        UIQuadArrays more = {};
        // A matching command whose arrays do not fit its payload adds no quads, yet is still
        // consumed, so the loop moves on.
        if (ReadUIQuads(execState, fixed, nextCount, &more))
            EmitUIQuads(more);
        RB_AdvanceCmd(execState);
    }
    RB_FlushTess();
    // The same condition under which RB_SetupUIStencil changes state; otherwise the cached objects
    // still hold.
    if (write || ref)
        DropCachedStencil();
}

// The one-quad commands that draw through RB_DrawUIQuadBatch.
void DrawSingleUIQuad(const GfxCmdHeader *header, const GfxUIQuad &quad, uint8_t stencilRef, uint8_t stencilFlags)
{
    // One quad with one colour passes as arrays of length one, so no copy is made.
    const float(*positions)[3] = quad.xyz;
    RB_DrawUIQuadBatch(positions, (stencilFlags & UI_STENCIL_WRITE) != 0, stencilRef, RB_CmdInUI3DWindow(header), 1,
                       quad.st, &quad.color);
}

} // namespace

// Makes vertex positions count as clip space already. The mode stays until something else sets
// another, as RB_DrawIndexedTriangles does through R_Set3D.
void R_SetIdentityViewMode()
{
    GfxCmdBufSourceState &source = gfxCmdBufSourceState;
    if (source.viewMode == VIEW_MODE_IDENTITY)
        return;
    // Vertices already in tess belong to the old matrices and have to be drawn before these
    // change.
    RB_FlushTess();
    source.viewMode = VIEW_MODE_IDENTITY;
    source.viewParms = IdentityViewParms();
    source.eyeOffset[0] = source.eyeOffset[1] = source.eyeOffset[2] = 0.0f;
    source.eyeOffset[3] = 1.0f;
    R_SetWorldMatrixIdentity(&source);
}

// Packs x, y and z as signed 10-bit fields from the low bits up, leaving the top two bits 0. For
// (0, 0, 1) the result is 511 << 20 = 0x1ff00000.
uint32_t RB_PackNormal(const float normal[3])
{
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i) {
        // NaN and infinity become 0, since rounding them to an integer has no defined value; the
        // clamp keeps the result within plus or minus 511.
        const float n = std::isfinite(normal[i]) ? std::clamp(normal[i], -1.0f, 1.0f) : 0.0f;
        const int v = static_cast<int>(std::lround(n * 511.0f));
        // The mask cuts the sign extension: -1 gives -511, stored as 0x201, and does not spill
        // into the next field.
        packed |= (static_cast<uint32_t>(v) & 0x3ffu) << (10 * i);
    }
    return packed;
}

// Each point becomes a square centred on it, so size 4 at (10, 10) covers 8 to 12 both ways.
// Nothing is flushed here; the squares wait in tess for a later flush.
void RB_DrawPoints2D(int count, float size, const GfxPointVertex *points)
{
    const Material *material = RB_GetMaterial("white");
    const float h = size * 0.5f;
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < count; ++i) {
        if (!RB_BeginTessPrimitive(material, TECHNIQUE_UNLIT, TESS_STATS_LINES, 4, 6))
            return;
        const GfxPointVertex &p = points[i];
        const float x = p.xyz[0], y = p.xyz[1], z = p.xyz[2];
        const float xyzw[4][4] = {{x - h, y - h, z, 1}, {x + h, y - h, z, 1}, {x + h, y + h, z, 1}, {x - h, y + h, z, 1}};
        const uint32_t colors[4] = {p.color, p.color, p.color, p.color};
        EmitQuad(xyzw, st, colors);
    }
}

void RB_DrawPoints3D(int count, float size, const GfxPointVertex *points)
{
    const Material *material = RB_GetMaterial("$point");
    // Held at 1 or more so that an unset target size cannot cause a division by zero.
    const float W = static_cast<float>(std::max(gfxCmdBufSourceState.renderTargetWidth, 1));
    const float H = static_cast<float>(std::max(gfxCmdBufSourceState.renderTargetHeight, 1));
    // Clip space is 2 wide across the target, so size / W is half the point's width: size 8 on a
    // 1920 target reaches 4 pixels to each side.
    const float sx = size / W;
    const float sy = size / H;
    // The corners below are already projected, so the 3D matrices must not be applied to them a
    // second time.
    R_SetIdentityViewMode();
    for (int i = 0; i < count; ++i) {
        float c[4];
        ToClip(points[i].xyz, c);
        // Leaves the loop rather than the function, so points already emitted are still flushed.
        if (!RB_BeginTessPrimitive(material, TECHNIQUE_UNLIT, TESS_STATS_LINES, 4, 6))
            break;
        // Scaling by w makes this a fixed depth offset of 0.001 after the perspective divide; the
        // offsets in x and y use w likewise, to keep the size constant on screen.
        const float z = c[2] + 0.001f * c[3];
        const float xyzw[4][4] = {{c[0] - sx * c[3], c[1] - sy * c[3], z, c[3]},
                                  {c[0] - sx * c[3], c[1] + sy * c[3], z, c[3]},
                                  {c[0] + sx * c[3], c[1] + sy * c[3], z, c[3]},
                                  {c[0] + sx * c[3], c[1] - sy * c[3], z, c[3]}};
        const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const uint32_t color = points[i].color;
        const uint32_t colors[4] = {color, color, color, color};
        EmitQuad(xyzw, st, colors);
    }
    RB_FlushTess();
}

void RB_DrawLines2D(int count, int width, const GfxPointVertex *lines)
{
    (void)width;
    const Material *material = RB_GetMaterial("white");
    static const int kOrder[6] = {1, 0, 2, 2, 0, 3};
    const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < count; ++i) {
        if (!RB_BeginTessPrimitive(material, TECHNIQUE_UNLIT, TESS_STATS_LINES, 4, 6))
            return;
        const GfxPointVertex &p0 = lines[2 * i];
        const GfxPointVertex &p1 = lines[2 * i + 1];
        const float dx = p1.xyz[0] - p0.xyz[0];
        const float dy = p1.xyz[1] - p0.xyz[1];
        float len = std::sqrt(dx * dx + dy * dy);
        // The negated test catches NaN as well as 0. A line of no length then gets a zero normal
        // and a quad without area.
        if (!(len > 0.0f))
            len = 1.0f;
        // The normal is half a unit long, so the quad is one unit thick whatever width says: a
        // line running along x spans 0.5 above and below itself.
        const float nx = dy / len * 0.5f;
        const float ny = -dx / len * 0.5f;
        // The first point's depth and colour serve for both ends.
        const float xyzw[4][4] = {{p0.xyz[0] - nx, p0.xyz[1] - ny, p0.xyz[2], 1},
                                  {p1.xyz[0] - nx, p1.xyz[1] - ny, p0.xyz[2], 1},
                                  {p1.xyz[0] + nx, p1.xyz[1] + ny, p0.xyz[2], 1},
                                  {p0.xyz[0] + nx, p0.xyz[1] + ny, p0.xyz[2], 1}};
        const uint32_t colors[4] = {p0.color, p0.color, p0.color, p0.color};
        EmitQuadWithIndices(xyzw, st, colors, kOrder);
    }
}

// Expands each line into a quad in clip space with a constant width in pixels. It flushes before
// returning, so the caller may reuse its vertex buffer at once.
void RB_DrawLines3D(int count, int width, const GfxPointVertex *lines, bool depthTest)
{
    const Material *material = RB_GetMaterial(depthTest ? "$line" : "$line_nodepth");
    const float W = static_cast<float>(std::max(gfxCmdBufSourceState.renderTargetWidth, 1));
    const float H = static_cast<float>(std::max(gfxCmdBufSourceState.renderTargetHeight, 1));
    static const int kOrder[6] = {3, 0, 2, 2, 0, 1};
    const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    R_SetIdentityViewMode();
    for (int i = 0; i < count; ++i) {
        if (!RB_BeginTessPrimitive(material, TECHNIQUE_UNLIT, TESS_STATS_LINES, 4, 6))
            break;
        float c0[4], c1[4];
        ToClip(lines[2 * i].xyz, c0);
        ToClip(lines[2 * i + 1].xyz, c1);
        // This is the normal of the projected line multiplied by both w values, which avoids
        // dividing by either; the normalisation below removes the scale.
        float a = c1[1] * c0[3] - c1[3] * c0[1];
        float b = c1[3] * c0[0] - c1[0] * c0[3];
        float len = std::sqrt(a * a + b * b);
        if (!(len > 0.0f))
            len = 1.0f;
        // Each side moves by half the width: width 2 on a 1920 target gives 2 / 1920 in clip
        // units, which is one pixel.
        a = a / len * static_cast<float>(width) / W;
        b = b / len * static_cast<float>(width) / H;
        // Each end is offset by its own w, so the perspective divide leaves the line equally wide
        // at both ends.
        const float xyzw[4][4] = {{c0[0] - a * c0[3], c0[1] - b * c0[3], c0[2], c0[3]},
                                  {c1[0] - a * c1[3], c1[1] - b * c1[3], c1[2], c1[3]},
                                  {c1[0] + a * c1[3], c1[1] + b * c1[3], c1[2], c1[3]},
                                  {c0[0] + a * c0[3], c0[1] + b * c0[3], c0[2], c0[3]}};
        // Corners 0 and 3 belong to the first point and 1 and 2 to the second, so the colour
        // blends along the line.
        const uint32_t k0 = lines[2 * i].color, k1 = lines[2 * i + 1].color;
        const uint32_t colors[4] = {k0, k1, k1, k0};
        EmitQuadWithIndices(xyzw, st, colors, kOrder);
    }
    RB_FlushTess();
}

void RB_DrawPointsCmd(GfxRenderCommandExecState *execState)
{
    if (const auto *cmd = static_cast<const GfxCmdDrawPoints *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawPoints)))) {
        // The number of whole points that follow the fixed part. A command claiming 100 points
        // with bytes for 60 draws 60.
        const int room = (RB_CmdPayloadSize(execState) - static_cast<int>(sizeof(*cmd))) /
                         static_cast<int>(sizeof(GfxPointVertex));
        const int count = std::min(static_cast<int>(cmd->count), room);
        const auto *points = reinterpret_cast<const GfxPointVertex *>(cmd + 1);
        if (count > 0) {
            // Every value other than 2 is drawn as 3D.
            if (cmd->dimensions == 2)
                RB_DrawPoints2D(count, cmd->size, points);
            else
                RB_DrawPoints3D(count, cmd->size, points);
        }
    }
    // Runs even when the payload was too short, and only after drawing, since the points are read
    // straight from the command.
    RB_AdvanceCmd(execState);
}

void RB_DrawLinesCmd(GfxRenderCommandExecState *execState)
{
    if (const auto *cmd = static_cast<const GfxCmdDrawLines *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawLines)))) {
        // Each line takes two vertices, so the payload is divided by twice the vertex size.
        const int room = (RB_CmdPayloadSize(execState) - static_cast<int>(sizeof(*cmd))) /
                         static_cast<int>(2 * sizeof(GfxPointVertex));
        const int count = std::min(static_cast<int>(cmd->count), room);
        const auto *lines = reinterpret_cast<const GfxPointVertex *>(cmd + 1);
        if (count > 0) {
            // In 3D, lines from commands are always depth tested; only direct callers of
            // RB_DrawLines3D can turn the test off.
            if (cmd->dimensions == 2)
                RB_DrawLines2D(count, cmd->width, lines);
            else
                RB_DrawLines3D(count, cmd->width, lines, true);
        }
    }
    RB_AdvanceCmd(execState);
}

// Draws an indexed list in the 3D view as a single batch. It is never split, because an index may
// name any vertex of the list; a list that finds no room is not drawn.
void RB_DrawIndexedTriangles(const Material *material, int techType, int indexCount, const uint16_t *indices,
                             int vertexCount, const float (*positions)[4], const float (*normals)[3],
                             const uint32_t *colors, const float (*texCoords)[2])
{
    RB_FlushTess();
    // Comes before the count test, so even an empty list leaves the 3D view set.
    R_Set3D(&gfxCmdBufSourceState);
    if (indexCount <= 0 || vertexCount <= 0)
        return;
    if (!RB_BeginTessPrimitive(material, techType, TESS_STATS_LINES, vertexCount, indexCount))
        return;
    const int base = tess.vertexCount;
    for (int i = 0; i < indexCount; ++i) {
        // An index naming no vertex of the list is drawn as its first.
        const int index = indices[i] < vertexCount ? indices[i] : 0;
        // Indices in the list count from its own first vertex and are moved to where the list
        // starts in tess.
        tess.indices[tess.indexCount + i] = static_cast<uint16_t>(base + index);
    }
    for (int i = 0; i < vertexCount; ++i) {
        GfxVertex *v = &tess.verts[base + i];
        RB_SetTessVertex(v, positions[i][0], positions[i][1], positions[i][2], positions[i][3], texCoords[i][0],
                         texCoords[i][1], colors[i]);
        // RB_SetTessVertex takes no normal, so the list's own is stored after it.
        v->normal = RB_PackNormal(normals[i]);
    }
    tess.indexCount += indexCount;
    tess.vertexCount += vertexCount;
    RB_FlushTess();
}

void RB_DrawUITrianglesCmd(GfxRenderCommandExecState *execState)
{
    const auto *cmd =
        static_cast<const GfxCmdDrawUITriangles *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawUITriangles)));
    if (cmd && cmd->vertexCount > 0) {
        const int n = cmd->vertexCount;
        // Forty bytes per vertex: position, normal, colour and texture coordinates, each in an
        // array of its own with the indices last. With 3 vertices the arrays start at bytes 0, 48,
        // 84 and 96, and the indices at 120.
        const int perVertex = 16 + 12 + 4 + 8;
        const int need = static_cast<int>(sizeof(*cmd)) + n * perVertex + cmd->indexCount * 2;
        // The technique number is checked here, before it is handed on to select one of the
        // material's techniques.
        if (RB_CmdPayloadSize(execState) >= need && cmd->techType < TECHNIQUE_COUNT) {
            const uint8_t *at = reinterpret_cast<const uint8_t *>(cmd + 1);
            RB_DrawIndexedTriangles(cmd->material, cmd->techType, cmd->indexCount,
                                    reinterpret_cast<const uint16_t *>(at + n * perVertex), n,
                                    reinterpret_cast<const float(*)[4]>(at),
                                    reinterpret_cast<const float(*)[3]>(at + n * 16),
                                    reinterpret_cast<const uint32_t *>(at + n * 28),
                                    reinterpret_cast<const float(*)[2]>(at + n * 32));
        }
    }
    RB_AdvanceCmd(execState);
}

void RB_DrawTrianglesCmd(GfxRenderCommandExecState *execState)
{
    const GfxCmdHeader *header = RB_CmdHeader(execState);
    const auto *cmd = static_cast<const GfxCmdDrawTriangles *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawTriangles)));
    // Has to be read before the advance, after which execState no longer stands at this command.
    const int payloadSize = RB_CmdPayloadSize(execState);
    RB_AdvanceCmd(execState);
    if (!cmd || cmd->triCount <= 0)
        return;
    const bool inWindow = RB_CmdInUI3DWindow(header);
    const bool write = (cmd->stencilFlags & UI_STENCIL_WRITE) != 0;
    // The same rule as for UI quads: a stencil write cannot be honoured inside a UI texture
    // window, so nothing is drawn.
    if (inWindow && write)
        return;
    const int n = cmd->triCount;
    // A triangle takes 36 bytes of positions, 24 of texture coordinates and 4 of colour. Two
    // triangles need 128, with texture coordinates at byte 72 and colours at 120.
    if (payloadSize < static_cast<int>(sizeof(*cmd)) + n * (3 * 12 + 3 * 8 + 4))
        return;
    if (!SetupSinglePass(cmd->material))
        return;
    if (!inWindow)
        ApplyUIStencil(write, cmd->stencilRef);
    RB_SetPrimStatsTarget(&gfxCmdBufState.stats, TESS_STATS_2D);
    const uint8_t *at = reinterpret_cast<const uint8_t *>(cmd + 1);
    const auto *positions = reinterpret_cast<const float(*)[3]>(at);
    const auto *texCoords = reinterpret_cast<const float(*)[2]>(at + n * 36);
    const auto *colors = reinterpret_cast<const uint32_t *>(at + n * 60);
    // Triangles share no vertices, so each uses three vertices and three indices; a batch of 0
    // skips the loop.
    const int batch = std::min(RB_TessVertexCapacity() / 3, RB_TessIndexCapacity() / 3);
    for (int first = 0; batch > 0 && first < n; first += batch) {
        const int k = std::min(batch, n - first);
        // Breaks instead of returning, so the flush and the stencil cleanup below still happen.
        if (!RB_CheckTessOverflow(3 * k, 3 * k))
            break;
        for (int t = first; t < first + k; ++t) {
            const int b = tess.vertexCount;
            for (int c = 0; c < 3; ++c) {
                tess.indices[tess.indexCount + c] = static_cast<uint16_t>(b + c);
                const float *xyz = positions[3 * t + c];
                const float *st = texCoords[3 * t + c];
                RB_SetTessVertex(&tess.verts[b + c], xyz[0], xyz[1], xyz[2], 1.0f, st[0], st[1], colors[t]);
            }
            tess.indexCount += 3;
            tess.vertexCount += 3;
        }
    }
    RB_FlushTess();
    if (!inWindow && (write || cmd->stencilRef))
        DropCachedStencil();
}

// Overrides the stencil part of a material's state. Writing also changes the blend state; testing
// against a non-zero reference changes depth-stencil only. With no write and reference 0, nothing
// is touched.
void RB_SetupUIStencil(const uint32_t stateBits[2], bool writeStencil, uint8_t stencilRef)
{
    uint32_t word0 = stateBits[0];
    uint32_t word1 = stateBits[1];
    if (writeStencil) {
        word0 &= ~((1u << 27) | (1u << 28));
        // The low six bits stay the material's own, and everything above them is replaced; the
        // test branch keeps the same six.
        word1 = (word1 & 0x3f) | 0xe92e92c0u;
        R_SetBlendState(&gfxCmdBufState, word0);
        R_SetDepthStencilState(&gfxCmdBufState, word1, stencilRef, 255);
    } else if (stencilRef) {
        word1 = (word1 & 0x3f) | 0x600600c0u;
        R_SetDepthStencilState(&gfxCmdBufState, word1, stencilRef, 0);
    }
}

// Emits and draws quads at once. The caller must have set up the pass, since the stencil is
// derived from the current material and the flush draws with it.
void RB_DrawUIQuadBatch(const float (*positions)[3], bool writeStencil, uint8_t stencilRef, bool inUI3DWindow,
                        int count, const float (*texCoords)[2], const uint32_t *colors)
{
    if (!inUI3DWindow)
        ApplyUIStencil(writeStencil, stencilRef);
    RB_SetPrimStatsTarget(&gfxCmdBufState.stats, TESS_STATS_2D);
    EmitUIQuads({positions, texCoords, colors, count});
    RB_FlushTess();
    // Matches the condition for applying the stencil above, so the cache is dropped only when it
    // was overridden.
    if (!inUI3DWindow && (writeStencil || stencilRef))
        DropCachedStencil();
}

void RB_DrawUIQuadsCmd(GfxRenderCommandExecState *execState)
{
    DrawUIQuads(execState, false);
}

void RB_DrawUIQuadsReplaceImageCmd(GfxRenderCommandExecState *execState)
{
    DrawUIQuads(execState, true);
}

void RB_DrawEmblemLayerCmd(GfxRenderCommandExecState *execState)
{
    const GfxCmdHeader *header = RB_CmdHeader(execState);
    const auto *cmd =
        static_cast<const GfxCmdDrawEmblemLayer *>(RB_CmdPayload(execState, sizeof(GfxCmdDrawEmblemLayer)));
    RB_AdvanceCmd(execState);
    // The advance has already happened, so a command rejected here is simply skipped.
    if (!cmd || (RB_CmdInUI3DWindow(header) && (cmd->stencilFlags & UI_STENCIL_WRITE)))
        return;
    RB_SetTessTechnique(cmd->material, TECHNIQUE_UNLIT);
    BindCodeImage(kCodeTexture0, cmd->image, kSamplerLinearClamp);
    // Like the image, the constant is set before SetupSinglePass, so the pass is prepared with
    // this layer's values.
    R_SetCodeConstantIfChanged(&gfxCmdBufSourceState, kEmblemLutSelector, 0.0f, cmd->b, cmd->a, 0.0f);
    if (SetupSinglePass(cmd->material))
        DrawSingleUIQuad(header, cmd->quad, cmd->stencilRef, cmd->stencilFlags);
}

void RB_StretchCompositeCmd(GfxRenderCommandExecState *execState)
{
    const GfxCmdHeader *header = RB_CmdHeader(execState);
    const auto *cmd =
        static_cast<const GfxCmdStretchComposite *>(RB_CmdPayload(execState, sizeof(GfxCmdStretchComposite)));
    RB_AdvanceCmd(execState);
    if (!cmd || (RB_CmdInUI3DWindow(header) && (cmd->stencilFlags & UI_STENCIL_WRITE)))
        return;
    // Recorded before the material lookup and pass setup; if the pass cannot be set up the image
    // stays bound but no quad is drawn.
    BindCodeImage(kCompositeResult, cmd->image, kSamplerComposite);
    if (SetupSinglePass(RB_GetMaterial("composite_result")))
        DrawSingleUIQuad(header, cmd->quad, cmd->stencilRef, cmd->stencilFlags);
}
