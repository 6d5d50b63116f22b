#pragma once
// Free-form geometry of the command list: points and lines in 2-D or 3-D, indexed UI triangles,
// plain triangle lists, textured UI quads with an optional stencil mask, emblem layers and the
// composite stretch. All of it is written into `tess` and drawn by its flush.
#include <cstdint>

#include "gfx_d3d/rb_backend.h"

struct GfxImage;
struct Material;

// One point or line endpoint.
struct GfxPointVertex {
    float xyz[3];
    uint32_t color;
};

// The payloads, after the command header; the arrays follow inside the same command.
struct GfxCmdDrawPoints {
    int16_t count;
    uint8_t size;
    uint8_t dimensions;
    // count GfxPointVertex follow
};
struct GfxCmdDrawLines {
    int16_t count;
    uint8_t width;
    uint8_t dimensions;
    // 2 x count GfxPointVertex follow
};
struct GfxCmdDrawUITriangles {
    const Material *material;
    uint8_t techType;
    uint16_t indexCount;
    int16_t vertexCount;
    // vertexCount positions {x, y, z, w}, normals {x, y, z}, colours, texture coordinates {s, t},
    // then indexCount 16-bit indices follow
};
struct GfxCmdDrawTriangles {
    const Material *material;
    int16_t triCount;
    uint8_t stencilRef;
    uint8_t stencilFlags;
    // 3 x triCount positions {x, y, z}, 3 x triCount texture coordinates, triCount colours follow
};
struct GfxCmdDrawUIQuads {
    const Material *material;
    int16_t quadCount;
    uint8_t stencilRef;
    uint8_t stencilFlags;
    // 4 x quadCount positions {x, y, z}, 4 x quadCount texture coordinates, quadCount colours follow
};
struct GfxCmdDrawUIQuadsReplaceImage {
    const Material *material;
    const Material *replacement;
    int16_t quadCount;
    uint8_t stencilRef;
    uint8_t stencilFlags;
    // the arrays of GfxCmdDrawUIQuads follow
};
struct GfxUIQuad {
    float xyz[4][3];
    float st[4][2];
    uint32_t color;
};
struct GfxCmdDrawEmblemLayer {
    const Material *material;
    const GfxImage *image;
    float a, b;
    uint8_t stencilRef;
    uint8_t stencilFlags;
    GfxUIQuad quad;
};
struct GfxCmdStretchComposite {
    const GfxImage *image;
    GfxUIQuad quad;
    uint8_t stencilRef;
    uint8_t stencilFlags;
};

enum : uint32_t {
    UI_STENCIL_WRITE = 1,
};

void R_SetIdentityViewMode();

void RB_DrawPoints2D(int count, float size, const GfxPointVertex *points);
void RB_DrawPoints3D(int count, float size, const GfxPointVertex *points);
// lines: 2 x count endpoints. In 2-D every line is one unit wide whatever the width.
void RB_DrawLines2D(int count, int width, const GfxPointVertex *lines);
void RB_DrawLines3D(int count, int width, const GfxPointVertex *lines, bool depthTest);
void RB_DrawIndexedTriangles(const Material *material, int techType, int indexCount, const uint16_t *indices,
                             int vertexCount, const float (*positions)[4], const float (*normals)[3],
                             const uint32_t *colors, const float (*texCoords)[2]);
void RB_SetupUIStencil(const uint32_t stateBits[2], bool writeStencil, uint8_t stencilRef);
// positions: 4 x count corners {x, y, z} in the order top-left, top-right, bottom-left, bottom-right.
void RB_DrawUIQuadBatch(const float (*positions)[3], bool writeStencil, uint8_t stencilRef, bool inUI3DWindow,
                        int count, const float (*texCoords)[2], const uint32_t *colors);
// 0x3ffe7f7f style packing: each of x, y, z clamped to [-1, 1], x 511, 10 bits each.
uint32_t RB_PackNormal(const float normal[3]);

// Handlers: each reads its command and advances past it (the UI quads past every one merged).
void RB_DrawPointsCmd(GfxRenderCommandExecState *execState);
void RB_DrawLinesCmd(GfxRenderCommandExecState *execState);
void RB_DrawUITrianglesCmd(GfxRenderCommandExecState *execState);
void RB_DrawTrianglesCmd(GfxRenderCommandExecState *execState);
void RB_DrawUIQuadsCmd(GfxRenderCommandExecState *execState);
void RB_DrawUIQuadsReplaceImageCmd(GfxRenderCommandExecState *execState);
void RB_DrawEmblemLayerCmd(GfxRenderCommandExecState *execState);
void RB_StretchCompositeCmd(GfxRenderCommandExecState *execState);
