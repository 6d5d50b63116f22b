#pragma once
// The back end's immediate geometry: one small vertex and index buffer, `tess`, that 2-D
// pictures, full-screen passes and text are written into with one material technique, and its
// flush, which uploads into the frame's dynamic buffers and draws every pass of the technique.
#include <cstdint>

#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_state.h"

struct GfxVertex {
    float xyzw[4];
    uint32_t color;
    float texCoord[2];
    uint32_t normal;
};
static_assert(sizeof(GfxVertex) == 32);

enum : int {
    TESS_VERTEX_LIMIT = 5450,
    TESS_INDEX_LIMIT = 16384,
    // The dedicated server's configuration: nothing fits, nothing is drawn.
    TESS_DEDICATED_CAPACITY = 2,
    VERTDECL_GENERIC = 0,
    GFX_PACKED_NORMAL_2D = 0x3ffe7f7f,
    TESS_STATS_2D = 7,
    TESS_STATS_LINES = 8,
    TESS_STATS_FULLSCREEN = 9,
};

struct GfxTess {
    GfxVertex verts[TESS_VERTEX_LIMIT];
    uint16_t indices[TESS_INDEX_LIMIT];
    int indexCount;
    int vertexCount;
    int firstVertex;
    int lastVertex;
    bool flushing;
    int extra;
};
extern GfxTess tess;

// The capacities a configuration draws with, held to the buffer's size; the dedicated
// configuration's are 2 and 2.
void RB_SetTessCapacity(int vertexCapacity, int indexCapacity);
int RB_TessVertexCapacity();
int RB_TessIndexCapacity();

// Batches.
void RB_BeginSurface(const Material *material, int techType, int extra);
void RB_SetTessTechnique(const Material *material, int techType);
void RB_EndTessSurface();
void RB_TessOverflow();
void RB_DrawTessSurface();
// False (nothing written) when the primitive could never fit.
bool RB_CheckTessOverflow(int vertexCount, int indexCount);
void R_DrawTessTechnique(GfxCmdBufSourceState *source, GfxCmdBufState *state, const struct GfxDrawPrimArgs *args);
int R_UploadDynamicVertices(GfxCmdBufState *state, const void *data, int vertexCount, int stride);
int R_UploadDynamicIndices(GfxCmdBufState *state, const uint16_t *indices, int indexCount);
bool R_CheckDynamicBufferOverflow(const GfxDynamicBufferState *bufferState, int dataSize);

// Profiler labels of draws (the records only: this program has no capture to label).
void RB_BeginPixMaterial(GfxCmdBufState *state);
void RB_EndPixMaterial(GfxCmdBufState *state);
void RB_SetPixKey(GfxCmdBufState *state, int key);
void RB_BeginPixCombine(GfxCmdBufState *state);
void RB_EndPixCombine(GfxCmdBufState *state);
void R_ClearPixelShader();
void R_ClearVertexShader();
void R_ClearVertexDecl();

// Writers.
// Selects the material's technique, counts the primitive in the category and makes room for it;
// false (nothing to write) when the material has no such technique or the counts can never fit.
bool RB_BeginTessPrimitive(const Material *material, int techType, int statCategory, int vertexCount, int indexCount);
// A vertex with the flat 2-D normal.
void RB_SetTessVertex(GfxVertex *vertex, float x, float y, float z, float w, float s, float t, uint32_t color);
void R_SetVertex2D(GfxVertex *vertex, float x, float y, float s, float t, uint32_t color);
void RB_AddQuadIndices(int base);
void RB_DrawStretchPic(const Material *material, float x, float y, float width, float height, float s0, float t0,
                       float s1, float t1, uint32_t color, int statCategory);
void RB_DrawStretchPicWithW(const Material *material, float x, float y, float w, float width, float height, float s0,
                            float t0, float s1, float t1, uint32_t color, int statCategory);
void RB_DrawStretchPicWithDepth(const Material *material, float x, float y, float z, float width, float height,
                                float s0, float t0, float s1, float t1, uint32_t color, int statCategory);
void RB_DrawStretchPicFlipST(uint32_t color, const Material *material, float x, float y, float width, float height,
                             float s0, float t0, float s1, float t1, int statCategory);
void RB_DrawRotatedPic(const Material *material, float x, float y, float w, float width, float height, float s0,
                       float t0, float s1, float t1, float sinAngle, float cosAngle, uint32_t color, int statCategory);
struct GfxGlyphTexCoords {
    float s0, t0, s1, t1;
};
void RB_DrawQuad3D(const Material *material, const float origin[3], const float xAxis[3],
                   const GfxGlyphTexCoords *glyph, const float yAxis[3], uint32_t color);
void RB_DrawFullScreenTriangle(const Material *material, int renderTargetId);
void RB_DrawInstanceQuads(const Material *material, int count);
void RB_FullScreenColoredQuad(const Material *material, float s0, float t0, float s1, float t1, uint32_t color);
void RB_FullScreenQuad(const Material *material, uint32_t color);
void RB_FullScreenFilter(const Material *material);
void RB_FullScreenFilterFlags(const Material *material, uint32_t flags);
void RB_ViewportTexCoords(int x, int y, int width, int height, float *s0, float *t0, float *s1, float *t1);
void RB_DrawViewportQuad(const Material *material, const GfxViewport *sceneViewport);
void RB_DrawViewFilter(const Material *material, const GfxViewport *sceneViewport, bool coversWholeTarget);

// The payloads of the picture commands, after the command header.
struct GfxCmdStretchPic {
    const Material *material;
    float x, y, w, width, height, s0, t0, s1, t1;
    uint32_t color;
};
struct GfxCmdStretchPicRotateXY {
    const Material *material;
    float x, y, w, width, height, s0, t0, s1, t1;
    uint32_t color;
    float rotation;
};
struct GfxCmdStretchPicRotateST {
    const Material *material;
    float x, y, width, height, centerS, centerT, radiusST, scaleFinalS, scaleFinalT;
    uint32_t color;
    float rotation;
};
struct GfxCmdDrawQuadPic {
    const Material *material;
    float verts[4][2];
    float w;
    uint32_t color;
};
struct GfxCmdDrawFullScreenColoredQuad {
    const Material *material;
    float s0, t0, s1, t1;
    uint32_t color;
};
struct GfxQuadVertex2D {
    float x, y, s, t;
    uint32_t color;
};
struct GfxCmdDrawQuadList2D {
    const Material *material;
    int quadCount;
    // quadCount x 4 GfxQuadVertex2D follow
};
struct GfxCmdDrawFramed {
    float x, y, width, height, borderX, borderY, borderST;
    uint32_t flags;
    uint32_t color;
    const Material *material;
};

// Command handlers: each reads its payload; false when the payload does not fit its size.
void RB_StretchPicCmd(const GfxCmdStretchPic *cmd);
void RB_StretchPicFlipStCmd(const GfxCmdStretchPic *cmd);
void RB_StretchPicRotateXYCmd(const GfxCmdStretchPicRotateXY *cmd);
void RB_StretchPicRotateSTCmd(const GfxCmdStretchPicRotateST *cmd);
void RB_DrawQuadPicCmd(const GfxCmdDrawQuadPic *cmd);
void RB_DrawFullScreenColoredQuadCmd(const GfxCmdDrawFullScreenColoredQuad *cmd);
// The quads follow the header in the same command of `bytes` bytes.
void RB_DrawQuadList2DCmd(const GfxCmdDrawQuadList2D *cmd, int bytes);
void RB_DrawFramedCmd(const GfxCmdDrawFramed *cmd);
