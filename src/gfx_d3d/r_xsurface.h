#pragma once
// The render surface record of models, with its collision trees, vertex data and blend weights,
// and the reads of a surface's vertices.
#include <cstddef>
#include <cstdint>

#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "gfx_d3d/r_model.h"

struct Material;

// Cell box, then either child nodes or, with bit 0x8000 in childCount, a range of
// childCount - 0x8000 leaves starting at childBeginIndex.
struct XSurfaceCollNode {
    uint16_t mins[3];
    uint16_t maxs[3];
    uint16_t childBeginIndex;
    uint16_t childCount;
};
static_assert(sizeof(XSurfaceCollNode) == 16);

// A triangle index, or with bit 0x8000 the first of two consecutive triangles.
struct XSurfaceCollLeaf {
    uint16_t triangleBeginIndex;
};
static_assert(sizeof(XSurfaceCollLeaf) == 2);

// Positions map to 16-bit cells as (p + trans) * scale.
struct XSurfaceCollTree {
    float trans[3];
    float scale[3];
    uint32_t nodeCount;
    XSurfaceCollNode *nodes;
    uint32_t leafCount;
    XSurfaceCollLeaf *leafs;
};
static_assert(sizeof(XSurfaceCollTree) == 40);

struct XSurfaceVertList {
    uint16_t boneOffset; // bone index * 64
    uint16_t vertCount;
    uint16_t triOffset;
    uint16_t triCount;
    XSurfaceCollTree *collTree;
};
static_assert(sizeof(XSurfaceVertList) == 12);

// A model vertex: normal and tangent are packed unit vectors; with tension data the skinned
// copy's binormalSign carries the sign times the vertex's stretch.
struct GfxPackedVertex {
    float xyz[3];
    float binormalSign;
    uint32_t color;
    uint32_t texCoord;
    uint32_t normal;
    uint32_t tangent;
};
static_assert(sizeof(GfxPackedVertex) == 32);

// The blend weights of a skinned surface: counts of vertices blended from one to four bones,
// their bone and weight data, and one tension value per vertex.
struct XSurfaceVertexInfo {
    uint16_t vertCount[4];
    uint16_t *vertsBlend;
    float *tensionData;
};
static_assert(sizeof(XSurfaceVertexInfo) == 16);

// Surface flag bits: the vertices are not carried with the surface; some vertices blend bones.
enum : uint16_t {
    XSURFACE_FLAG_NO_VERTS0 = 0x1,
    XSURFACE_FLAG_SKINNED = 0x80,
};

struct XSurface {
    uint8_t tileMode;
    uint8_t vertListCount;
    uint16_t flags;
    uint16_t vertCount;
    uint16_t triCount;
    uint32_t baseIndex;
    uint16_t (*triIndices)[3];
    XSurfaceVertexInfo vertInfo;
    GfxPackedVertex *verts0;
    void *vertexBuffer;
    XSurfaceVertList *vertList;
    void *indexBuffer;
    uint32_t partBits[5]; // the bones the vertex lists use, in the model's numbering
    uint8_t tail[12];
};
static_assert(sizeof(XSurface) == 80);
static_assert(offsetof(XSurface, triIndices) == 12 && offsetof(XSurface, vertInfo) == 16);
static_assert(offsetof(XSurface, verts0) == 32 && offsetof(XSurface, indexBuffer) == 44);
static_assert(offsetof(XSurface, partBits) == 48);

uint16_t XSurfaceGetVertCount(const XSurface *surface);
// The positions (three floats each), unpacked texture coordinates (two) and unpacked normals
// (three) of every vertex; each output may be null.
void XSurfaceGetVerts(const XSurface *surface, float *positions, float *texcoords, float *normals);
