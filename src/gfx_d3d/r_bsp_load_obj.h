#pragma once
// Reading the render world out of the loaded BSP: the load record shared by the world loaders,
// brush models and the world surfaces with their vertices and indices. Every count, index and
// offset of the map is checked before it is used; a bad one drops the load.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx_d3d/r_gfxworld.h"
#include "qcommon/com_bsp_load_obj.h"

enum : int {
    GFX_LUMP_SURFACES = LUMP_TRIANGLE_SOUPS,
    GFX_LUMP_VERTICES = LUMP_DRAW_SURFACES,
    GFX_LUMP_INDICES = LUMP_DRAW_INDICES,
    GFX_LUMP_VERTEX_LAYERS = LUMP_DRAW_VERTS,
    GFX_MAX_SURFACES = 65536,
    GFX_MAX_MAP_MATERIALS = 2048,
    GFX_MAX_LIGHTMAPS = 30,
    GFX_LMAP_MERGE_ENTRIES = 32,
    GFX_WORLD_VERTEX_FORMATS = 12,
    GFX_MATERIAL_USAGE_SLOTS = 4736,
};

// Where a source lightmap landed in the merged lightmaps.
struct GfxLmapMergeInfo {
    uint8_t index;
    uint8_t pad[3];
    float shift[2];
    float scale[2];
};
static_assert(sizeof(GfxLmapMergeInfo) == 20);

struct GfxBspLoad {
    uint32_t bspVersion;
    const dmaterial_t *materials;
    uint32_t materialCount;
    float outdoorMins[3];
    float outdoorMaxs[3];
    GfxLmapMergeInfo lmapMergeInfo[GFX_LMAP_MERGE_ENTRIES];
};

// The vertex of a surface while loading; replaced by GfxWorldVertex when surfaces are sorted.
struct GfxLoadVertex {
    float xyz[3];
    float binormalSign;
    uint8_t color[4];
    float texCoord[2];
    uint32_t normal;
    uint32_t tangent;
    float lmapCoord[2];
};
static_assert(sizeof(GfxLoadVertex) == 44);

// The current disk surface; older versions are converted to it.
struct GfxDiskSurface {
    uint16_t materialIndex;
    uint8_t lightmapIndex;
    uint8_t reflectionProbeIndex;
    uint8_t primaryLightIndex;
    uint8_t flagB;
    uint8_t flagA;
    uint8_t unused[5];
    int32_t vertexLayerOffset;
    int32_t firstVertex;
    uint16_t vertexCount;
    uint16_t indexCount;
    int32_t firstIndex;
};
static_assert(sizeof(GfxDiskSurface) == 28);

struct GfxDiskVertex {
    float xyz[3];
    float normal[3];
    uint8_t color[4];
    float texCoord[2];
    float lmapCoord[2];
    float tangent[3];
    float binormal[3];
};
static_assert(sizeof(GfxDiskVertex) == 68);

// The loaders' globals, cleared at the start and the end of a load. The load-time vertices and
// the layer data live here between loading the surfaces and sorting them.
struct GfxLoadGlobals {
    GfxBspLoad load;
    GfxLoadVertex *vertices;
    uint8_t *vertexLayerData;
    uint32_t vertexLayerDataSize;
    float (*portalVerts)[3]; // on the hunk
    uint32_t portalVertCount;
    GfxAabbTree *aabbTrees; // on the hunk
    uint32_t aabbTreeCount;
    int32_t *cellFirstPortals; // per cell until the portals exist
    bool reflectionProbesLoaded;
    bool staticModelReflectionProbesLoaded;
};
extern GfxLoadGlobals rgl;

// Neighbours in space end up near each other: sort along one axis, then each half along the
// other, the second half in the opposite direction. centre(entry, axis) gives the position.
template <class T, class Centre>
void R_SortSpatially(T *entries, int count, int axis, bool descending, const Centre &centre)
{
    while (count > 1) {
        std::stable_sort(entries, entries + count, [axis, descending, &centre](const T &a, const T &b) {
            return descending ? centre(a, axis) > centre(b, axis) : centre(a, axis) < centre(b, axis);
        });
        const int half = count / 2;
        R_SortSpatially(entries, half, axis ^ 1, descending, centre);
        entries += half;
        count -= half;
        axis ^= 1;
        descending = !descending;
    }
}

// The disk surface size of a BSP version.
uint32_t R_DiskSurfaceSize(uint32_t bspVersion);
// Extra texture-coordinate pairs and colours per vertex, disk and memory strides of a format.
int R_WorldVertexFormatUvSets(int format);
int R_WorldVertexFormatColorSets(int format);
int R_WorldVertexLayerStrideDisk(int format);
int R_WorldVertexLayerStride(int format);
int R_GetWorldVertexLayerStrideDisk(const GfxSurface *surface);

// The map's disk surfaces in the current form (at most 65,536).
std::vector<GfxDiskSurface> R_ReadDiskSurfaces(uint32_t bspVersion);
// Every merge entry maps a lightmap to itself, the state before the lightmaps merge.
void R_InitLmapMergeIdentity(GfxBspLoad *load);
void R_LoadWorldMaterials(GfxBspLoad *load);
void R_LoadSubmodels();
Material *R_RegisterWorldMaterial(const GfxBspLoad *load, int materialIndex);
void R_LoadSurfaces(GfxBspLoad *load);
// Refuses, with the map load, a surface without a lightmap whose material reads one.
void R_CheckSurfaceLightmap(const GfxSurface *surface);
void R_CreateMaterialList();
// Orders the world model's surfaces for drawing, then repacks the vertices and indices of every
// surface in that order and creates the vertex buffers.
void R_SortSurfaces();
// Gives the device back the world's two vertex buffers, when the world goes.
void R_FreeWorldVertexBuffers();
// Frees what the loaders keep between steps and clears rgl (also after a drop error).
void R_ClearLoadGlobals();
// The world of the loaded BSP in s_world, its steps in a fixed order since later ones read what
// earlier ones stored; the server-only renderer stops after the names.
GfxWorld *R_LoadWorldInternal(const char *name);
