/*
 * Reads the drawable world of a BSP into s_world and turns it from the map's disk layout into the
 * renderer's sorted, packed form. R_LoadWorldInternal drives the work: it clears the load state,
 * calls one loader per kind of data and returns the finished world. Temporary vertices, layer
 * bytes and lump pointers live in rgl between the steps, while lasting results come from the hunk.
 * Surfaces pass through two stages: R_LoadSurfaces checks and decodes them in map order, then
 * R_SortSurfaces reorders them, packs their vertices and marks the draw ranges. Materials, lights,
 * lightmap merges and submodels have to be loaded before the surfaces, and materials have to be
 * sorted before the surface sort reads their keys.
 */
#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/rb_backend.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "DynEntity/dynent.h"
#include "client/cl_scrn.h"
#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_cells.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_shadow_geom.h"
#include "gfx_d3d/r_outdoor.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_reflection_probe.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light_grid.h"
#include "gfx_d3d/r_lightmap.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_staticmodel.h"
#include "gfx_d3d/r_sun.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "universal/com_hunk.h"
#include "universal/com_pack.h"
#include "universal/memtrack.h"

// Scratch state of one load. Its vertex, layer and portal arrays are owned through new[] and
// released by R_ClearLoadGlobals, so nothing that outlives the load may point into them.
GfxLoadGlobals rgl;

namespace {

// The four tables share one index, the world vertex format, and must agree. Texture pairs counted
// here are those beyond the base pair held in the vertex itself, so format 0 has no layer data at
// all.
constexpr int kUvSets[GFX_WORLD_VERTEX_FORMATS] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
constexpr int kColorSets[GFX_WORLD_VERTEX_FORMATS] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2};
// Bytes per vertex in the map's layer lump: 8 for each extra texture pair (two floats) and 4 for
// each colour. Format 5 has two of each, so 2 * 8 + 2 * 4 = 24.
constexpr int kStrideDisk[GFX_WORLD_VERTEX_FORMATS] = {0, 8, 12, 16, 20, 24, 24, 28, 32, 32, 36, 40};
// Bytes per vertex after R_ConvertVertexLayers, where a texture pair shrinks to 4 bytes and a
// colour keeps its 4. Format 5 gives 2 * 4 + 2 * 4 = 16.
constexpr int kStride[GFX_WORLD_VERTEX_FORMATS] = {0, 4, 8, 8, 12, 16, 12, 16, 20, 16, 20, 24};

// Guards each index into the format tables, since the format comes from a technique set and not
// from a value this code has chosen.
bool ValidFormat(int format)
{
    return format >= 0 && format < GFX_WORLD_VERTEX_FORMATS;
}

bool FiniteVec(const float *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

void Cross(const float *a, const float *b, float *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Old disk surfaces in the current form: primary light 1 and no flags below version 13.
std::vector<GfxDiskSurface> R_UpdateDiskSurfaces(uint32_t version, const uint8_t *data, uint32_t count)
{
    // The elements start out zeroed, so fields that the older records lack, such as the two flags,
    // read as zero later on.
    std::vector<GfxDiskSurface> out(count);
    const uint32_t size = R_DiskSurfaceSize(version);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *in = data + size_t(i) * size;
        GfxDiskSurface &s = out[i];
        if (size == sizeof(GfxDiskSurface)) {
            std::memcpy(&s, in, sizeof(s));
            // Versions 13 and 14 number their lights one lower, with 255 for none. Adding one
            // makes room for 0 as none: 255 becomes 0, 0 becomes 1 and 4 becomes 5.
            if (version <= 14)
                s.primaryLightIndex = s.primaryLightIndex == 255 ? 0 : uint8_t(s.primaryLightIndex + 1);
            continue;
        }
        std::memcpy(&s.materialIndex, in, 2);
        s.lightmapIndex = in[2];
        s.reflectionProbeIndex = in[3];
        s.primaryLightIndex = 1;
        int at = 4;
        // The 20-byte record has a layer offset wedged in at byte 4, which pushes the remaining
        // fields back by four. In the 16-byte record firstVertex sits at byte 4 and the layer
        // offset stays 0.
        if (size == 20) {
            std::memcpy(&s.vertexLayerOffset, in + at, 4);
            at += 4;
        }
        std::memcpy(&s.firstVertex, in + at, 4);
        std::memcpy(&s.vertexCount, in + at + 4, 2);
        std::memcpy(&s.indexCount, in + at + 6, 2);
        std::memcpy(&s.firstIndex, in + at + 8, 4);
    }
    return out;
}

// Turns a disk vertex into the load form. A value that is not finite drops the load here, before
// it can spread into bounds, texture centres or packed vectors.
void R_ConvertVertex(const GfxDiskVertex &in, GfxLoadVertex *out)
{
    if (!FiniteVec(in.xyz, 3) || !FiniteVec(in.normal, 3) || !FiniteVec(in.texCoord, 2) ||
        !FiniteVec(in.lmapCoord, 2) || !FiniteVec(in.tangent, 3) || !FiniteVec(in.binormal, 3))
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: vertex with a value that is not a number in %s", s_world.name);
    std::memcpy(out->xyz, in.xyz, sizeof(out->xyz));
    float cross[3];
    Cross(in.normal, in.tangent, cross);
    // The binormal itself is not kept, just the side it lies on relative to normal x tangent. With
    // normal (0,0,1) and tangent (1,0,0) the cross product is (0,1,0), so a binormal of (0,-1,0)
    // gives -1. A dot product of zero counts as +1.
    const float dot = cross[0] * in.binormal[0] + cross[1] * in.binormal[1] + cross[2] * in.binormal[2];
    out->binormalSign = dot >= 0.0f ? 1.0f : -1.0f;
    std::memcpy(out->color, in.color, 4);
    out->texCoord[0] = in.texCoord[0];
    out->texCoord[1] = in.texCoord[1];
    out->normal = Com_PackUnitVec3(in.normal);
    out->tangent = Com_PackUnitVec3(in.tangent);
    out->lmapCoord[0] = in.lmapCoord[0];
    out->lmapCoord[1] = in.lmapCoord[1];
}

// Two material entries with different indices can carry the same name, so names are compared,
// ignoring case. The length limit is needed because a name may fill its field without a
// terminator.
bool SameBspMaterial(const GfxBspLoad *load, int a, int b)
{
    return a == b || !strncasecmp(load->materials[a].material, load->materials[b].material,
                                  sizeof(load->materials[a].material));
}

// Triangles that share a vertex form one island; each island's texture coordinates move by the
// integer part of their centre, which keeps them near zero without changing the mapping.
void R_RecenterTexCoords(GfxSurface *surface, const uint16_t *indices, int uvSets, int strideDisk)
{
    const int vertexCount = surface->vertexCount;
    std::vector<int> parent(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        parent[i] = i;
    // Union-find lookup of a vertex's island. Each step also hangs the vertex on its grandparent,
    // which keeps the chains short over many triangles.
    auto find = [&](int v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    const int indexCount = surface->triCount * 3;
    for (int t = 0; t < indexCount; t += 3) {
        // Joining both other corners to the first corner's root makes the triangle one set. The
        // root stays valid after the first join because that join changes the parent of the other
        // set's root.
        const int root = find(indices[t]);
        parent[find(indices[t + 1])] = root;
        parent[find(indices[t + 2])] = root;
    }
    // Vertices of the range that no triangle of this surface refers to are left out, so they
    // neither widen an island nor get moved.
    std::vector<uint8_t> used(vertexCount);
    for (int i = 0; i < indexCount; ++i)
        used[indices[i]] = 1;
    GfxLoadVertex *verts = rgl.vertices + surface->firstVertex;
    uint8_t *layers = rgl.vertexLayerData + surface->vertexDataOffset1;
    // Set 0 is the base pair inside the load vertex, and sets 1 to uvSets lie in the layer bytes,
    // 8 bytes apart at the start of each vertex's record. Every set is centred separately, with
    // the same islands.
    for (int set = 0; set <= uvSets; ++set) {
        auto coord = [&](int v) -> float * {
            if (!set)
                return verts[v].texCoord;
            return reinterpret_cast<float *>(layers + size_t(v) * strideDisk + size_t(set - 1) * 8);
        };
        // Bounds are gathered in the slot of the island's root, as root * 2 + axis. The other
        // slots keep their empty bounds and are not read.
        std::vector<float> lo(size_t(vertexCount) * 2, INFINITY), hi(size_t(vertexCount) * 2, -INFINITY);
        for (int v = 0; v < vertexCount; ++v) {
            if (!used[v])
                continue;
            const int r = find(v);
            float uv[2];
            std::memcpy(uv, coord(v), sizeof(uv));
            for (int k = 0; k < 2; ++k) {
                lo[r * 2 + k] = std::fmin(lo[r * 2 + k], uv[k]);
                hi[r * 2 + k] = std::fmax(hi[r * 2 + k], uv[k]);
            }
        }
        for (int v = 0; v < vertexCount; ++v) {
            if (!used[v])
                continue;
            const int r = find(v);
            float uv[2];
            std::memcpy(uv, coord(v), sizeof(uv));
            // Subtracting a whole number leaves a repeating texture where it was. An island
            // spanning 5.2 to 6.4 has its centre at 5.8, so 5 is taken off and it spans 0.2 to
            // 1.4. The same amount has to go to the entire island, or triangles would stretch
            // between vertices.
            for (int k = 0; k < 2; ++k)
                uv[k] -= std::floor((lo[r * 2 + k] + hi[r * 2 + k]) * 0.5f);
            std::memcpy(coord(v), uv, sizeof(uv));
        }
    }
}

// The material's 12-bit sorted index, from its draw-surface key.
uint32_t SortedMaterialIndex(const Material *material)
{
    // The index sits in bits 32 to 43 of the key. A missing material gives 0, the same value a
    // real material may have, so callers can't use it to tell the two apart.
    return material ? uint32_t(material->info.drawSurf >> 32) & 0xFFF : 0;
}

// The order that R_SortSurfaces gives the world surfaces: technique presence, primary light,
// sorted material, probe, lightmap, first vertex and finally the earlier slot. Technique presence
// has to lead because R_SetSurfaceRanges cuts the result into ranges by technique. The slot breaks
// every remaining tie, so the result is the same on each load.
bool R_CompareSurfaces(const GfxSurface &a, int slotA, const GfxSurface &b, int slotB)
{
    // A surface whose material could not be registered (no default material to stand in) has
    // no techniques to compare: such surfaces sort first.
    if (!a.material || !b.material) {
        // With one material missing that surface goes first. With both missing neither is less
        // here, and the comparison falls through to the remaining keys.
        if (!a.material != !b.material)
            return !a.material;
    } else if (const int c = Material_CompareTechniquePresence(a.material, b.material)) {
        return c < 0;
    }
    if (a.primaryLightIndex != b.primaryLightIndex)
        return a.primaryLightIndex < b.primaryLightIndex;
    const uint32_t ia = SortedMaterialIndex(a.material);
    const uint32_t ib = SortedMaterialIndex(b.material);
    if (ia != ib)
        return ia < ib;
    if (a.reflectionProbeIndex != b.reflectionProbeIndex)
        return a.reflectionProbeIndex < b.reflectionProbeIndex;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.firstVertex != b.firstVertex)
        return a.firstVertex < b.firstVertex;
    return slotA < slotB;
}

// A copy of a surface paired with the index it had before sorting, from which R_SortSurfaces
// builds its old-to-new table.
struct SortEntry {
    GfxSurface surface;
    int slot;
};

float Centre(const GfxSurface &s, int axis)
{
    return (s.mins[axis] + s.maxs[axis]) * 0.5f;
}

// Equality of everything that ranks above the first vertex in R_CompareSurfaces. Surfaces that
// match can therefore trade places inside their run without breaking the order of the runs.
bool SameDrawState(const GfxSurface &a, const GfxSurface &b)
{
    return a.material == b.material && a.lightmapIndex == b.lightmapIndex &&
           a.reflectionProbeIndex == b.reflectionProbeIndex && a.primaryLightIndex == b.primaryLightIndex;
}

// Falls back to format 0 for a surface without a usable technique set. Both strides are then 0, so
// such a surface takes part in the vertex conversion without reading or writing layer bytes.
int SurfaceVertexFormat(const GfxSurface &s)
{
    const MaterialTechniqueSet *techSet = s.material ? s.material->techniqueSet : nullptr;
    return techSet && ValidFormat(techSet->worldVertFormat) ? techSet->worldVertFormat : 0;
}

void R_ConvertWorldVertex(const GfxLoadVertex &in, GfxWorldVertex *out)
{
    std::memcpy(out->xyz, in.xyz, sizeof(out->xyz));
    out->binormalSign = in.binormalSign;
    std::memcpy(out->color, in.color, sizeof(out->color));
    out->texCoord = Com_PackHalfFloat2(in.texCoord);
    out->normal = in.normal;
    out->tangent = in.tangent;
    // Lightmap coordinates come from the map: the packed form holds [0, 1] only.
    vec2_t lmapCoord;
    // The comparisons are arranged so that each value ends in range: -0.1 becomes 0, 1.2 becomes
    // 1, and a value that is not a number fails the first test and becomes 0.
    for (int i = 0; i < 2; ++i)
        lmapCoord[i] = in.lmapCoord[i] >= 0.0f ? (in.lmapCoord[i] <= 1.0f ? in.lmapCoord[i] : 1.0f) : 0.0f;
    out->lmapCoord = Com_PackUnitVec2(lmapCoord);
}

// Extra pairs become half floats, colours turn their bytes (3, 0, 1, 2).
void R_ConvertVertexLayers(const uint8_t *in, int format, uint8_t *out)
{
    // Input and output advance at different rates, 8 bytes against 4, so the colour loop below
    // starts right behind the pairs in both layouts. The totals per vertex equal kStrideDisk and
    // kStride for the format.
    for (int i = 0; i < kUvSets[format]; ++i, in += 8, out += 4) {
        float uv[2];
        std::memcpy(uv, in, sizeof(uv));
        const uint32_t packed = Com_PackHalfFloat2(uv);
        std::memcpy(out, &packed, 4);
    }
    for (int i = 0; i < kColorSets[format]; ++i, in += 4, out += 4) {
        out[0] = in[3];
        out[1] = in[0];
        out[2] = in[1];
        out[3] = in[2];
    }
}

void R_CreateWorldVertexBuffer(void **slot, const void *data, uint32_t size)
{
    // Stands in for the contents when there is no data, because a buffer can't be created with a
    // size of zero. Without an active renderer the slot stays null, which R_FreeWorldVertexBuffers
    // accepts.
    static const uint8_t zero[4] = {};
    *slot = nullptr;
    if (!R_LoadForRendererActive())
        return;
    ID3D11Buffer *buffer = nullptr;
    if (size)
        R_CreateStaticVertexBuffer(&buffer, int(size), data, "R_SortSurfaces");
    else
        R_CreateStaticVertexBuffer(&buffer, 4, zero, "R_SortSurfaces");
    *slot = buffer;
}

// A profile scope of the world load, also closed when a step drops.
class LoadScope {
public:
    explicit LoadScope(const char *label) { Com_ProfileMapLoad_BeginScope(label); }
    ~LoadScope() { Com_ProfileMapLoad_EndScope(); }
    // A copy would close the same profile scope a second time from its own destructor.
    LoadScope(const LoadScope &) = delete;
    LoadScope &operator=(const LoadScope &) = delete;
};

void R_LoadingItem(const char *item)
{
    Com_Printf(CON_CHANNEL_GFX, "Loading %s...\n", item);
    CL_UpdateScreenIfEnabled();
}

// Running total of the bytes of surface data that use one material, gathered while surfaces load.
struct MaterialUsage {
    Material *material = nullptr;
    int memory = 0;
};

// Indexed by the material's hash slot. R_LoadSurfaces fills it and R_CreateMaterialList turns it
// into the world's list and empties it; R_ClearLoadGlobals empties it as well, for a load that
// stopped in between.
std::vector<MaterialUsage> s_materialUsage;

} // namespace

// Size of one surface record for a map version: 16 bytes up to version 8, 20 for 9 to 12, and the
// current structure after that. The lump reader and R_UpdateDiskSurfaces both step by this value,
// so a new layout has to be handled in both places.
uint32_t R_DiskSurfaceSize(uint32_t bspVersion)
{
    if (bspVersion <= 8)
        return 16;
    if (bspVersion <= 12)
        return 20;
    return sizeof(GfxDiskSurface);
}

// These lookups answer 0 for a format outside the tables, so a caller can use the result as a loop
// count or a stride without testing the format first.
int R_WorldVertexFormatUvSets(int format)
{
    return ValidFormat(format) ? kUvSets[format] : 0;
}

int R_WorldVertexFormatColorSets(int format)
{
    return ValidFormat(format) ? kColorSets[format] : 0;
}

int R_WorldVertexLayerStrideDisk(int format)
{
    return ValidFormat(format) ? kStrideDisk[format] : 0;
}

int R_WorldVertexLayerStride(int format)
{
    return ValidFormat(format) ? kStride[format] : 0;
}

int R_GetWorldVertexLayerStrideDisk(const GfxSurface *surface)
{
    const MaterialTechniqueSet *techSet = surface->material ? surface->material->techniqueSet : nullptr;
    return techSet ? R_WorldVertexLayerStrideDisk(techSet->worldVertFormat) : 0;
}

// The count is checked before anything is converted, so an oversized lump drops the load without a
// large allocation.
std::vector<GfxDiskSurface> R_ReadDiskSurfaces(uint32_t bspVersion)
{
    uint32_t count = 0;
    const auto *data =
        static_cast<const uint8_t *>(Com_GetBspLump(GFX_LUMP_SURFACES, R_DiskSurfaceSize(bspVersion), &count));
    if (count > GFX_MAX_SURFACES)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %u surfaces in %s, at most %i", count, s_world.name,
                  GFX_MAX_SURFACES);
    return R_UpdateDiskSurfaces(bspVersion, data, count);
}

// Maps each lightmap to itself with no shift and a scale of one. It has to run before
// R_LoadLightmaps, so that an entry left alone there changes neither the index nor the coordinates
// in R_LoadSurfaces.
void R_InitLmapMergeIdentity(GfxBspLoad *load)
{
    for (int i = 0; i < GFX_LMAP_MERGE_ENTRIES; ++i)
        load->lmapMergeInfo[i] = {uint8_t(i), {}, {0.0f, 0.0f}, {1.0f, 1.0f}};
}

// Keeps a pointer to the lump's data and makes no copy, so the lump has to stay in memory for as
// long as rgl.load is used.
void R_LoadWorldMaterials(GfxBspLoad *load)
{
    load->materials = static_cast<const dmaterial_t *>(
        Com_GetBspLump(LUMP_MATERIALS, sizeof(dmaterial_t), &load->materialCount));
}

// Fills the brush models, of which number 0 is the world itself. The surface ranges can't be
// checked yet, because the surfaces are loaded afterwards; R_LoadSurfaces does that.
void R_LoadSubmodels()
{
    uint32_t count = 0;
    const auto *disk = static_cast<const dmodel_t *>(Com_GetBspLump(LUMP_MODELS, sizeof(dmodel_t), &count));
    if (!count)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: no submodels in %s", s_world.name);
    s_world.modelCount = int32_t(count);
    s_world.models = static_cast<GfxBrushModel *>(
        Hunk_Alloc(int(count * sizeof(GfxBrushModel)), "R_LoadSubmodels", TRACK_RENDERER_WORLD));
    for (uint32_t i = 0; i < count; ++i) {
        GfxBrushModel &model = s_world.models[i];
        dmodel_t in;
        std::memcpy(&in, &disk[i], sizeof(in));
        if (!FiniteVec(in.mins, 3) || !FiniteVec(in.maxs, 3))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: submodel %u has bad bounds in %s", i, s_world.name);
        std::memcpy(model.mins, in.mins, sizeof(model.mins));
        std::memcpy(model.maxs, in.maxs, sizeof(model.maxs));
        // The renderer's two words: first surface, surface count.
        model.surfaceCount = in.rendererData[1];
        // An empty submodel gets -1 instead of whatever start the map holds. For the world model
        // this also means that a map without world surfaces is refused later, where its start must
        // be 0.
        model.startSurfIndex = in.rendererData[1] ? in.rendererData[0] : -1;
    }
}

// Maps a disk material name to a registered one: "brick" becomes "wpc/brick", "$default" becomes
// "wpc/$default3d", and a name that starts with '*' is passed on unchanged. Empty names and
// "noshader" drop the load. The result may be null, and the callers here allow for that.
Material *R_RegisterWorldMaterial(const GfxBspLoad *load, int materialIndex)
{
    if (materialIndex < 0 || materialIndex >= GFX_MAX_MAP_MATERIALS || uint32_t(materialIndex) >= load->materialCount)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: material index %i not in [0, %u) in %s", materialIndex,
                  load->materialCount, s_world.name);
    // One byte longer than the disk field and zeroed, so a name that fills the whole field still
    // ends in a terminator.
    char diskName[sizeof(load->materials[0].material) + 1] = {};
    std::memcpy(diskName, load->materials[materialIndex].material, sizeof(load->materials[0].material));
    if (!diskName[0] || !strcasecmp(diskName, "noshader"))
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: world surface without a material in %s", s_world.name);
    char name[256] = {};
    if (diskName[0] == '*')
        std::snprintf(name, sizeof(name), "%s", diskName);
    else if (!std::strcmp(diskName, "$default"))
        std::snprintf(name, sizeof(name), "wpc/$default3d");
    else
        std::snprintf(name, sizeof(name), "wpc/%s", diskName);
    return Material_Register(name, 9, true, -1);
}

// The code samplers that read a surface's lightmap pair.
constexpr uint32_t kCodeSamplerLightmapPrimary = 4;
constexpr uint32_t kCodeSamplerLightmapSecondary = 5;

static bool R_PassUsesLightmap(const MtlPass &pass)
{
    // The per-primitive, per-object and rarely changed arguments lie behind each other in one
    // array, so the sum of the three counts walks them all.
    const int count = pass.argCountPerPrim + pass.argCountPerObject + pass.argCountRarely;
    for (int i = 0; pass.args && i < count; ++i) {
        const MtlShaderArg &arg = pass.args[i];
        if (arg.type == MTL_ARG_CODE_PIXEL_SAMPLER && (arg.u.codeSampler == kCodeSamplerLightmapPrimary ||
                                                       arg.u.codeSampler == kCodeSamplerLightmapSecondary))
            return true;
    }
    return false;
}

// Drops the load when a surface without a lightmap has a material that would sample one in any
// pass of any technique. It reads the final lightmap index, so it has to run after the merge has
// been applied.
void R_CheckSurfaceLightmap(const GfxSurface *surface)
{
    if (surface->lightmapIndex != GFX_LIGHTMAP_NONE || R_IsServerOnlyRenderer())
        return;
    // Without a technique set nothing draws the surface, so nothing reads a lightmap.
    const Material *material = surface->material;
    const MaterialTechniqueSet *techSet = material ? material->techniqueSet : nullptr;
    if (!techSet)
        return;
    for (const MaterialTechnique *technique : techSet->techniques) {
        if (!technique)
            continue;
        for (int p = 0; p < technique->passCount; ++p) {
            if (R_PassUsesLightmap(technique->passArray[p]))
                Com_Error(ERR_DROP,
                          "\x15" "ERROR: World surface using material '%s' doesn't have a lightmap.  This usually means the "
                          "map was compiled with a different version of this material than you have locally.",
                          material->info.name);
        }
    }
}

// Checks and decodes the surfaces in map order. It relies on the materials, the lightmap merge
// table, the primary lights and the submodels being loaded already. All ranges are tested in a
// first pass, because the later passes index vertices and indices without further checks. The
// surfaces stay parallel to the disk array until R_SortSurfaces moves them.
void R_LoadSurfaces(GfxBspLoad *load)
{
    const uint32_t version = load->bspVersion;
    if (version < BSP_VERSION)
        Com_PrintWarning(CON_CHANNEL_GFX, "WARNING: Bsp compiled with old version of vrn2map.\n");

    const std::vector<GfxDiskSurface> disk = R_ReadDiskSurfaces(version);
    const uint32_t surfCount = uint32_t(disk.size());
    if (!surfCount)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: no surfaces in %s", s_world.name);

    uint32_t vertCount = 0;
    const auto *diskVerts =
        static_cast<const GfxDiskVertex *>(Com_GetBspLump(GFX_LUMP_VERTICES, sizeof(GfxDiskVertex), &vertCount));
    if (!vertCount)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: no vertices in %s", s_world.name);
    s_world.draw.vertexCount = vertCount;

    uint32_t layerSize = 0;
    const void *layers = Com_GetBspLump(GFX_LUMP_VERTEX_LAYERS, 1, &layerSize);
    // An empty layer lump still gets four zero bytes, so the pointer is valid and the range checks
    // have a size to compare with. This is a private copy because R_RecenterTexCoords writes into
    // it.
    rgl.vertexLayerDataSize = layerSize ? layerSize : 4;
    rgl.vertexLayerData = new uint8_t[rgl.vertexLayerDataSize]();
    if (layerSize)
        std::memcpy(rgl.vertexLayerData, layers, layerSize);

    rgl.vertices = new GfxLoadVertex[vertCount];
    for (uint32_t i = 0; i < vertCount; ++i) {
        GfxDiskVertex in;
        std::memcpy(&in, &diskVerts[i], sizeof(in));
        R_ConvertVertex(in, &rgl.vertices[i]);
    }

    uint32_t diskIndexCount = 0;
    const auto *diskIndices = static_cast<const uint16_t *>(Com_GetBspLump(GFX_LUMP_INDICES, 2, &diskIndexCount));

    // Every range of the map is checked before anything reads through it.
    uint64_t totalIndices = 0;
    for (uint32_t i = 0; i < surfCount; ++i) {
        const GfxDiskSurface &s = disk[i];
        if (s.materialIndex >= load->materialCount || s.materialIndex >= GFX_MAX_MAP_MATERIALS)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u material %u not in [0, %u) in %s", i,
                      s.materialIndex, load->materialCount, s_world.name);
        // The sign is tested first and the sum is formed in 64 bits, so neither a negative start
        // nor a wrapped sum can pass.
        if (s.firstVertex < 0 || uint64_t(s.firstVertex) + s.vertexCount > vertCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u vertices %i..%i not in [0, %u) in %s", i,
                      s.firstVertex, s.firstVertex + s.vertexCount, vertCount, s_world.name);
        // Besides whole triangles this ensures at least one triangle per surface, without which
        // the bounds computed below would stay inverted and infinite.
        if (!s.indexCount || s.indexCount % 3)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u has %u indices in %s", i, s.indexCount,
                      s_world.name);
        if (s.firstIndex < 0 || uint64_t(s.firstIndex) + s.indexCount > diskIndexCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u indices %i..%i not in [0, %u) in %s", i,
                      s.firstIndex, s.firstIndex + s.indexCount, diskIndexCount, s_world.name);
        // Indices count from the surface's own first vertex, so they are compared with its vertex
        // count and not with that of the map.
        for (uint32_t k = 0; k < s.indexCount; ++k)
            if (diskIndices[s.firstIndex + k] >= s.vertexCount)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u index %u not in [0, %u) in %s", i,
                          diskIndices[s.firstIndex + k], s.vertexCount, s_world.name);
        if (s.lightmapIndex >= GFX_MAX_LIGHTMAPS && s.lightmapIndex != GFX_LIGHTMAP_NONE)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u lightmap %u in %s", i, s.lightmapIndex,
                      s_world.name);
        if (s.reflectionProbeIndex == 0xFF)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u reflection probe 255 in %s", i, s_world.name);
        // A map without primary lights skips this test, since its surfaces can still carry an
        // index such as the 1 given to old records.
        if (s_world.primaryLightCount && s.primaryLightIndex >= s_world.primaryLightCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u primary light %u not in [0, %u) in %s", i,
                      s.primaryLightIndex, s_world.primaryLightCount, s_world.name);
        totalIndices += s.indexCount;
    }
    if (s_world.modelCount <= 0 || s_world.models[0].startSurfIndex != 0)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: the world model does not start at surface 0 in %s", s_world.name);
    for (int m = 0; m < s_world.modelCount; ++m) {
        const GfxBrushModel &model = s_world.models[m];
        if (model.surfaceCount && uint64_t(model.startSurfIndex) + model.surfaceCount > surfCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: submodel %i surfaces %i..%u not in [0, %u) in %s", m,
                      model.startSurfIndex, model.startSurfIndex + model.surfaceCount, surfCount, s_world.name);
    }

    s_world.surfaceCount = int32_t(surfCount);
    s_world.dpvs.surfaces = static_cast<GfxSurface *>(
        Hunk_Alloc(int(surfCount * sizeof(GfxSurface)), "R_LoadSurfaces", TRACK_RENDERER_WORLD));
    s_world.draw.indexCount = uint32_t(totalIndices);
    s_world.draw.indices = static_cast<uint16_t *>(
        Hunk_Alloc(int(totalIndices * sizeof(uint16_t)), "R_LoadSurfaces", TRACK_RENDERER_WORLD));
    GfxSurface *surfaces = s_world.dpvs.surfaces;
    // -1 marks a surface whose indices have not been placed yet. The grouping loop below tests it
    // to leave out surfaces that an earlier group has taken.
    for (uint32_t i = 0; i < surfCount; ++i)
        surfaces[i].baseIndex = -1;

    // Indices grouped by material, lightmap and probe, in the order the groups first appear.
    uint32_t indexEnd = 0;
    // Each surface still unplaced opens a group and pulls in every later one that matches it. With
    // keys A, B, A the indices are laid out for surfaces 0, 2, 1, while the surface array itself
    // keeps its order. Each surface gets its own copy of its indices, even where disk ranges
    // overlap.
    for (uint32_t i = 0; i < surfCount; ++i) {
        if (surfaces[i].baseIndex >= 0)
            continue;
        for (uint32_t j = i; j < surfCount; ++j) {
            const GfxDiskSurface &sj = disk[j];
            if (surfaces[j].baseIndex >= 0 || !SameBspMaterial(load, disk[i].materialIndex, sj.materialIndex) ||
                sj.reflectionProbeIndex != disk[i].reflectionProbeIndex || sj.lightmapIndex != disk[i].lightmapIndex)
                continue;
            GfxSurface &surf = surfaces[j];
            surf.baseIndex = int32_t(indexEnd);
            // Maps before version 20 have bit 0x01 set on every surface. From version 20 on it
            // follows flagA, and 0x02 follows flagB.
            surf.flags = uint8_t((version < 20 ? 0x01 : 0) | (sj.flagA ? 0x01 : 0) | (sj.flagB ? 0x02 : 0));
            surf.triCount = uint16_t(sj.indexCount / 3);
            std::memcpy(s_world.draw.indices + indexEnd, diskIndices + sj.firstIndex, sj.indexCount * sizeof(uint16_t));
            indexEnd += sj.indexCount;
        }
    }

    s_materialUsage.assign(GFX_MATERIAL_USAGE_SLOTS, MaterialUsage{});
    // Pairs of material slot and first vertex whose vertices have been counted, so surfaces that
    // share a vertex range don't add its size to the same material again.
    std::set<std::pair<int, int32_t>> countedRanges;
    for (uint32_t i = 0; i < surfCount; ++i) {
        const GfxDiskSurface &s = disk[i];
        GfxSurface &surf = surfaces[i];
        // For now this holds the offset into the disk layer data. R_SortSurfaces reads it there
        // and then replaces it with the offset into the packed stream.
        surf.vertexDataOffset1 = s.vertexLayerOffset;
        surf.firstVertex = s.firstVertex;
        surf.vertexCount = s.vertexCount;
        const uint16_t *indices = s_world.draw.indices + surf.baseIndex;
        // The bounds start inverted so that the first vertex sets both ends. They grow by the
        // vertices the triangles refer to, not by the whole vertex range.
        for (int k = 0; k < 3; ++k) {
            surf.mins[k] = INFINITY;
            surf.maxs[k] = -INFINITY;
        }
        for (int k = 0; k < surf.triCount * 3; ++k) {
            const float *xyz = rgl.vertices[s.firstVertex + indices[k]].xyz;
            for (int a = 0; a < 3; ++a) {
                surf.mins[a] = std::fmin(surf.mins[a], xyz[a]);
                surf.maxs[a] = std::fmax(surf.maxs[a], xyz[a]);
            }
        }
        surf.material = R_RegisterWorldMaterial(load, s.materialIndex);
        // Looked up by the disk index; the merged index replaces it further down, after the
        // coordinates have been moved with the same entry.
        const GfxLmapMergeInfo &merge = load->lmapMergeInfo[s.lightmapIndex];
        if (merge.index >= GFX_MAX_LIGHTMAPS && merge.index != GFX_LIGHTMAP_NONE)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u merged lightmap %u in %s", i, merge.index,
                      s_world.name);

        const MaterialTechniqueSet *techSet = surf.material ? surf.material->techniqueSet : nullptr;
        if (techSet) {
            if (!ValidFormat(techSet->worldVertFormat))
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: material '%s' has world vertex format %u", 
                          surf.material->info.name, techSet->worldVertFormat);
            const int strideDisk = kStrideDisk[techSet->worldVertFormat];
            // Has to come before the recentring, which reads and writes layer bytes for the
            // vertices in use. The product is formed in 64 bits, so a large vertex count can't
            // wrap past the test.
            if (s.vertexLayerOffset < 0 ||
                uint64_t(s.vertexLayerOffset) + uint64_t(s.vertexCount) * strideDisk > rgl.vertexLayerDataSize)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: surface %u vertex layers at %i not inside %u bytes in %s",
                          i, s.vertexLayerOffset, rgl.vertexLayerDataSize, s_world.name);
            R_RecenterTexCoords(&surf, indices, kUvSets[techSet->worldVertFormat], strideDisk);
        }
        // Marks the vertices already moved, because triangles of the surface share them. With
        // scale 0.5 and shift 0.5 a coordinate of 0.4 becomes 0.7; moving it again for the next
        // triangle would give 0.85.
        std::vector<uint8_t> remapped(s.vertexCount);
        for (int k = 0; k < surf.triCount * 3; ++k) {
            if (remapped[indices[k]])
                continue;
            remapped[indices[k]] = 1;
            float *lmap = rgl.vertices[s.firstVertex + indices[k]].lmapCoord;
            for (int a = 0; a < 2; ++a)
                lmap[a] = lmap[a] * merge.scale[a] + merge.shift[a];
        }
        surf.lightmapIndex = merge.index;
        surf.reflectionProbeIndex = s.reflectionProbeIndex;
        surf.primaryLightIndex = s.primaryLightIndex;

        int slot = -1;
        if (surf.material && surf.material->info.name && Material_FindHashIndex(surf.material->info.name, &slot) &&
            slot >= 0 && slot < GFX_MATERIAL_USAGE_SLOTS) {
            MaterialUsage &usage = s_materialUsage[slot];
            usage.material = surf.material;
            // Six bytes per triangle are its three 16-bit indices, to which each surface adds a
            // flat 128. Ten triangles come to 60 + 128 = 188 bytes before any vertices.
            usage.memory += surf.triCount * 6 + 128;
            if (countedRanges.emplace(slot, s.firstVertex).second)
                usage.memory += s.vertexCount * int(sizeof(GfxLoadVertex));
        }

        const uint32_t gameFlags = surf.material ? surf.material->info.gameFlags : 0;
        if (gameFlags & 0x08) {
            const uint32_t sun = s_world.sunPrimaryLightIndex;
            // A sun-lit material accepts no light, the sun, or light 1 in maps up to version 12,
            // where R_UpdateDiskSurfaces has put 1 on every surface. Whichever it was, the surface
            // then gets the sun's index.
            if (surf.primaryLightIndex != 0 && surf.primaryLightIndex != sun &&
                !(surf.primaryLightIndex == 1 && version <= 12))
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: sun-lit surface %u has primary light %u in %s", i,
                          surf.primaryLightIndex, s_world.name);
            surf.flags |= 0x04;
            surf.primaryLightIndex = uint8_t(sun);
        }
        if (gameFlags & 0x40)
            surf.flags |= 0x10;
        if (gameFlags & 0x01)
            surf.flags |= 0x08;
        R_CheckSurfaceLightmap(&surf);
    }

    // The world bounds can start from surface 0 because an empty map was refused above. The
    // outdoor bounds start inverted, and stay so if no surface qualifies.
    for (int a = 0; a < 3; ++a) {
        s_world.mins[a] = surfaces[0].mins[a];
        s_world.maxs[a] = surfaces[0].maxs[a];
        load->outdoorMins[a] = OUTDOOR_EMPTY_BOUND;
        load->outdoorMaxs[a] = -OUTDOOR_EMPTY_BOUND;
    }
    for (uint32_t i = 1; i < surfCount; ++i)
        for (int a = 0; a < 3; ++a) {
            s_world.mins[a] = std::fmin(s_world.mins[a], surfaces[i].mins[a]);
            s_world.maxs[a] = std::fmax(s_world.maxs[a], surfaces[i].maxs[a]);
        }
    // Outdoor bounds come from the world model alone, without submodels. Disk entry i still
    // describes surface i here, which no longer holds once the surfaces are sorted.
    for (uint32_t i = 0; i < s_world.models[0].surfaceCount; ++i) {
        const GfxSurface &surf = surfaces[i];
        if ((surf.material && (surf.material->info.gameFlags & 0x08)) ||
            !(load->materials[disk[i].materialIndex].contentFlags & 0x2001))
            continue;
        for (int a = 0; a < 3; ++a) {
            load->outdoorMins[a] = std::fmin(load->outdoorMins[a], surf.mins[a]);
            load->outdoorMaxs[a] = std::fmax(load->outdoorMaxs[a], surf.maxs[a]);
        }
    }
    R_CreateMaterialList();
}

// Counts the materials in use, then writes exactly that many entries in hash slot order. A list
// without entries is a null pointer with a count of 0. The gathered table is released at the end,
// so a second call would produce an empty list.
void R_CreateMaterialList()
{
    int count = 0;
    for (const MaterialUsage &usage : s_materialUsage)
        count += usage.memory != 0;
    s_world.materialMemoryCount = count;
    s_world.materialMemory = count ? static_cast<GfxMaterialMemory *>(Hunk_Alloc(
                                         int(count * sizeof(GfxMaterialMemory)), "R_CreateMaterialList",
                                         TRACK_RENDERER_WORLD))
                                   : nullptr;
    int at = 0;
    for (const MaterialUsage &usage : s_materialUsage)
        if (usage.memory)
            s_world.materialMemory[at++] = {usage.material, usage.memory};
    s_materialUsage.clear();
    s_materialUsage.shrink_to_fit();
}

namespace {

// One of the four draw ranges of the sorted static surfaces: which technique and camera regions
// it takes, and where it ends.
struct SurfaceRange {
    int technique;
    uint32_t regionMask; // camera regions accepted
    bool lit;            // names a shadow-cast-only material in its refusal
    bool stopAtDecal;
    bool needsLightmap;  // a lit surface reads its lightmap...
    bool lightmapAlways; // ...even where its surface type would go without one
};

// Surface types that the plain lit range accepts without a lightmap; the lit decal range demands
// one from them too, through lightmapAlways.
constexpr uint32_t kNoLightmapSurfaceTypes = 0x1400000;

void R_UnsupportedWorldMaterial(const SurfaceRange &range, const Material *material)
{
    // Picks the more specific message for a lit material in the region for none; every other
    // mismatch gets the general one.
    if (range.lit && material->cameraRegion == CAMERA_REGION_NONE)
        Com_Error(ERR_DROP,
                  "\x15" "ERROR: World surface uses a lit material %s with shadow-cast-only which is not supported. "
                  "Use unlit material instead.",
                  material->info.name);
    Com_Error(ERR_DROP,
              "\x15" "ERROR: World surface has an unsupported material %s applied. Make sure the material type is a "
              "world type.",
              material->info.name);
}

// The end of the range that starts at begin.
uint32_t R_SurfaceRangeEnd(const GfxSurface *surfaces, uint32_t begin, uint32_t count, const SurfaceRange &range)
{
    // The materials' sort keys need not rise along a range: the technique order comes first, and
    // the materials are the map's.
    uint32_t i = begin;
    for (; i < count; ++i) {
        const GfxSurface &surface = surfaces[i];
        const Material *material = surface.material;
        // A surface that lacks the range's technique ends the range and is not an error. It is
        // simply the first candidate for the next one.
        if (!material || !material->techniqueSet || !material->techniqueSet->techniques[range.technique])
            break;
        if (range.stopAtDecal && (material->stateSummary & 0x04))
            break;
        // Sun-only materials sort after every other one and belong to no range.
        if (material->info.gameFlags & 0x08)
            break;
        // The region is compared with 32 first, because shifting a 32-bit one by 32 or more is
        // undefined.
        if (material->cameraRegion >= 32 || !(range.regionMask & (1u << material->cameraRegion)))
            R_UnsupportedWorldMaterial(range, material);
        // A surface passes when its material has flag 0x02 and it also has a lightmap index;
        // missing either one drops the load.
        if (range.needsLightmap &&
            (range.lightmapAlways || !(material->info.surfaceTypeMask & kNoLightmapSurfaceTypes)) &&
            (!(material->info.gameFlags & 0x02) || surface.lightmapIndex == GFX_LIGHTMAP_NONE))
            Com_Error(ERR_DROP,
                      "\x15" "ERROR: Material %s has no lightmap. Make sure it's a world material and re-BSP the map.",
                      material->info.name);
    }
    return i;
}

// Lit, lit decal, unlit and unlit decal surfaces follow each other in the sorted order.
void R_SetSurfaceRanges(const GfxSurface *surfaces, uint32_t count)
{
    static const SurfaceRange kLit = {TECHNIQUE_LIT, (1u << 0) | (1u << 1), true, true, true, false};
    static const SurfaceRange kLitDecal = {TECHNIQUE_LIT, 1u << 1, true, false, true, true};
    static const SurfaceRange kUnlit = {TECHNIQUE_EMISSIVE, (1u << 3) | (1u << 4) | (1u << CAMERA_REGION_NONE),
                                        false, true, false, false};
    static const SurfaceRange kUnlitDecal = {TECHNIQUE_EMISSIVE, (1u << 4) | (1u << CAMERA_REGION_NONE), false,
                                             false, false, false};
    // Each range starts where the one before ended, so the four are adjacent and an empty one has
    // equal begin and end. Surfaces behind the last range, such as those with sun-only materials,
    // are in none of them.
    GfxWorldDpvs &dpvs = s_world.dpvs;
    dpvs.litSurfsBegin = 0;
    dpvs.litSurfsEnd = R_SurfaceRangeEnd(surfaces, dpvs.litSurfsBegin, count, kLit);
    dpvs.litDecalSurfsBegin = dpvs.litSurfsEnd;
    dpvs.litDecalSurfsEnd = R_SurfaceRangeEnd(surfaces, dpvs.litDecalSurfsBegin, count, kLitDecal);
    dpvs.unlitSurfsBegin = dpvs.litDecalSurfsEnd;
    dpvs.unlitSurfsEnd = R_SurfaceRangeEnd(surfaces, dpvs.unlitSurfsBegin, count, kUnlit);
    dpvs.unlitDecalSurfsBegin = dpvs.unlitSurfsEnd;
    dpvs.unlitDecalSurfsEnd = R_SurfaceRangeEnd(surfaces, dpvs.unlitDecalSurfsBegin, count, kUnlitDecal);
}

} // namespace

// Brings the world surfaces into draw order, then rebuilds vertices and indices to match it.
// R_SortAllMaterials has to run first, since the comparison reads the materials' sorted indices.
// It also needs the load vertices and layer bytes still in rgl.
void R_SortSurfaces()
{
    if (s_world.modelCount <= 0 || s_world.models[0].startSurfIndex != 0)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: the world model does not start at surface 0 in %s", s_world.name);
    const int surfCount = s_world.surfaceCount;
    const int staticCount = int(s_world.models[0].surfaceCount);
    // Sorted positions are stored as 16-bit values, so the world model may not have more surfaces
    // than that can number.
    if (staticCount > 0xFFFF || staticCount > surfCount)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %i world surfaces in %s", staticCount, s_world.name);
    GfxSurface *surfaces = s_world.dpvs.surfaces;

    std::vector<SortEntry> order(static_cast<size_t>(surfCount));
    for (int i = 0; i < surfCount; ++i)
        order[i] = {surfaces[i], i};
    // The sort covers the world model's surfaces alone. Those of the other submodels keep their
    // places, because each submodel finds them by its start index and count.
    std::stable_sort(order.begin(), order.begin() + staticCount, [](const SortEntry &a, const SortEntry &b) {
        return R_CompareSurfaces(a.surface, a.slot, b.surface, b.slot);
    });
    for (int begin = 0; begin < staticCount;) {
        int end = begin + 1;
        while (end < staticCount && SameDrawState(order[begin].surface, order[end].surface))
            ++end;
        // Runs of three or more surfaces with the same draw state are reordered by position.
        // Shorter runs keep the order of the comparison.
        if (end - begin >= 3) {
            float mins[2] = {INFINITY, INFINITY}, maxs[2] = {-INFINITY, -INFINITY};
            for (int i = begin; i < end; ++i)
                for (int a = 0; a < 2; ++a) {
                    mins[a] = std::fmin(mins[a], order[i].surface.mins[a]);
                    maxs[a] = std::fmax(maxs[a], order[i].surface.maxs[a]);
                }
            // Picks the wider horizontal axis of the run: 400 by 100 units takes x, and equal
            // extents take y. Height plays no part.
            const int axis = (maxs[0] - mins[0]) * 0.5f > (maxs[1] - mins[1]) * 0.5f ? 0 : 1;
            R_SortSpatially(order.data() + begin, end - begin, axis, true,
                            [](const SortEntry &e, int a) { return Centre(e.surface, a); });
        }
        begin = end;
    }

    s_world.dpvs.sortedSurfIndex = static_cast<uint16_t *>(
        Hunk_Alloc(int(std::max(staticCount, 1) * sizeof(uint16_t)), "R_InitDynamicData", TRACK_RENDERER_WORLD));
    // The table goes from old index to new. If the surface that was number 7 is now first, entry 7
    // holds 0, so references made in map order can still be translated.
    for (int i = 0; i < staticCount; ++i)
        s_world.dpvs.sortedSurfIndex[order[i].slot] = uint16_t(i);

    // Surfaces sharing a first vertex share one converted range, as long as the longest of them.
    std::map<int32_t, int> rangeLength;
    for (const SortEntry &e : order)
        rangeLength[e.surface.firstVertex] = std::max<int>(rangeLength[e.surface.firstVertex], e.surface.vertexCount);
    uint64_t size0 = 0, size1 = 0;
    std::map<int32_t, std::pair<int32_t, int32_t>> rangeOffsets;
    for (const SortEntry &e : order) {
        const GfxSurface &s = e.surface;
        // The first surface in draw order that uses a first vertex settles where its range goes
        // and which layer format it is converted with. Later surfaces with that first vertex reuse
        // both offsets.
        if (rangeOffsets.count(s.firstVertex))
            continue;
        const int length = rangeLength[s.firstVertex];
        const int format = SurfaceVertexFormat(s);
        // Checked again because the length is that of the longest surface sharing the range, which
        // can be more than this surface's own vertex count covered in R_LoadSurfaces.
        if (uint64_t(s.firstVertex) + length > s_world.draw.vertexCount || s.vertexDataOffset1 < 0 ||
            uint64_t(s.vertexDataOffset1) + uint64_t(length) * kStrideDisk[format] > rgl.vertexLayerDataSize)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: vertices %i..%i of a surface are outside the map in %s",
                      s.firstVertex, s.firstVertex + length, s_world.name);
        rangeOffsets[s.firstVertex] = {int32_t(size0), int32_t(size1)};
        // Each range in the first stream is rounded up to 16 bytes, so every range starts on a
        // 16-byte boundary: 100 bytes take up 112. The second stream is packed without gaps.
        size0 += (uint64_t(length) * sizeof(GfxWorldVertex) + 15) & ~uint64_t(15);
        size1 += uint64_t(length) * kStride[format];
    }
    // The sizes are summed in 64 bits and limited here, because the hunk and buffer calls below
    // take them as int.
    if (size0 > 0x7FFFFFF0u || size1 > 0x7FFFFFF0u)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: too much vertex data in %s", s_world.name);
    s_world.draw.vertexDataSize0 = uint32_t(size0);
    s_world.draw.vertexDataSize1 = uint32_t(std::max<uint64_t>(size1, 4));
    s_world.draw.vertexData0 = static_cast<uint8_t *>(
        Hunk_AllocAlign(int(std::max<uint64_t>(size0, 16)), 16, "R_SortSurfaces", TRACK_RENDERER_WORLD));
    s_world.draw.vertexData1 = static_cast<uint8_t *>(
        Hunk_Alloc(int(s_world.draw.vertexDataSize1), "R_SortSurfaces", TRACK_RENDERER_WORLD));
    std::map<int32_t, bool> converted;
    for (SortEntry &e : order) {
        GfxSurface &s = e.surface;
        const auto &[offset0, offset1] = rangeOffsets[s.firstVertex];
        s.vertexDataOffset0 = offset0;
        // Saved before the field is overwritten, since the conversion below still has to find the
        // source bytes in the disk layout.
        const int32_t diskLayerOffset = s.vertexDataOffset1;
        s.vertexDataOffset1 = offset1;
        // Every surface gets its offsets, but a shared range is converted once, by the first
        // surface that reaches it.
        if (converted[s.firstVertex])
            continue;
        converted[s.firstVertex] = true;
        const int length = rangeLength[s.firstVertex];
        const int format = SurfaceVertexFormat(s);
        auto *out0 = reinterpret_cast<GfxWorldVertex *>(s_world.draw.vertexData0 + offset0);
        for (int v = 0; v < length; ++v) {
            GfxWorldVertex vertex;
            R_ConvertWorldVertex(rgl.vertices[s.firstVertex + v], &vertex);
            std::memcpy(&out0[v], &vertex, sizeof(vertex));
            R_ConvertVertexLayers(rgl.vertexLayerData + diskLayerOffset + size_t(v) * kStrideDisk[format], format,
                                  s_world.draw.vertexData1 + offset1 + size_t(v) * kStride[format]);
        }
    }
    R_CreateWorldVertexBuffer(&s_world.draw.vertexBuffer0, s_world.draw.vertexData0, s_world.draw.vertexDataSize0);
    R_CreateWorldVertexBuffer(&s_world.draw.vertexBuffer1, s_world.draw.vertexData1, s_world.draw.vertexDataSize1);

    // A second index array in the final surface order, so neighbouring surfaces have neighbouring
    // indices. It has to be separate: the copies read from the old array through the old base
    // index, which is replaced right after.
    auto *indices = static_cast<uint16_t *>(Hunk_Alloc(int(std::max<uint32_t>(s_world.draw.indexCount, 1) * 2),
                                                       "R_SortSurfaces", TRACK_RENDERER_WORLD));
    uint32_t indexEnd = 0;
    for (SortEntry &e : order) {
        GfxSurface &s = e.surface;
        const uint32_t count = uint32_t(s.triCount) * 3;
        std::memcpy(indices + indexEnd, s_world.draw.indices + s.baseIndex, count * sizeof(uint16_t));
        s.baseIndex = int32_t(indexEnd);
        indexEnd += count;
        // The count grows to that of the whole shared range, so surfaces with the same first
        // vertex also agree on their vertex count.
        s.vertexCount = uint16_t(rangeLength[s.firstVertex]);
    }
    s_world.draw.indices = indices;
    for (int i = 0; i < surfCount; ++i)
        surfaces[i] = order[i].surface;
    // Has to follow the copy back, since the ranges are found by walking the surfaces in their
    // final order. Submodel surfaces are outside the count and belong to no range.
    R_SetSurfaceRanges(surfaces, uint32_t(staticCount));
}

// Clears each slot after releasing it, so a second call does nothing, and neither does a call for
// a world whose buffers were not created.
void R_FreeWorldVertexBuffers()
{
    for (void **slot : {&s_world.draw.vertexBuffer0, &s_world.draw.vertexBuffer1}) {
        if (*slot)
            R_FreeStaticVertexBuffer(static_cast<ID3D11Buffer *>(*slot));
        *slot = nullptr;
    }
}

// Called at both ends of a load. The call at the start releases what a dropped load left behind,
// and the reset of rgl keeps the deleted pointers from being deleted again.
void R_ClearLoadGlobals()
{
    delete[] rgl.vertices;
    delete[] rgl.vertexLayerData;
    delete[] rgl.cellFirstPortals;
    s_materialUsage.clear();
    s_materialUsage.shrink_to_fit();
    rgl = GfxLoadGlobals{};
}

GfxWorld *R_LoadWorldInternal(const char *name)
{
    R_ClearLoadGlobals();
    // Overwrites the old world's pointers without releasing anything, so vertex buffers of an
    // earlier world must have gone through R_FreeWorldVertexBuffers before this point.
    s_world = GfxWorld{};

    {
        LoadScope scope("Load world initialization");
        rgl.load.bspVersion = Com_GetBspVersion();
        // The names are copied to the hunk because the caller's string and the local base name
        // buffer need not outlast this call.
        const size_t nameSize = std::strlen(name) + 1;
        char *worldName =
            static_cast<char *>(Hunk_Alloc(int(nameSize), "R_LoadWorldInternal", TRACK_RENDERER_WORLD));
        std::memcpy(worldName, name, nameSize);
        s_world.name = worldName;
        char baseName[64];
        R_GetWorldBaseName(name, baseName, sizeof(baseName));
        const size_t baseSize = std::strlen(baseName) + 1;
        char *worldBase =
            static_cast<char *>(Hunk_Alloc(int(baseSize), "R_LoadWorldInternal", TRACK_RENDERER_WORLD));
        std::memcpy(worldBase, baseName, baseSize);
        s_world.baseName = worldBase;
    }
    // A server-only renderer ends with a world that holds its two names and otherwise its reset
    // values. Users of the other fields have to allow for that.
    if (R_IsServerOnlyRenderer())
        return &s_world;

    s_world.dpvsPlanes.planes = cm.info.planes;
    s_world.planeCount = int32_t(cm.info.planeCount);
    for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind) {
        // The count is cut to its low 16 bits, then rounded up to whole 32-bit words: 32 slots
        // need one word, 33 need two and 0 need none.
        const uint32_t slots = uint32_t(DynEnt_GetEntityCount(DynEntGetClientCollType(kind))) & 0xFFFF;
        s_world.dynEntClientCount[kind] = slots;
        s_world.dynEntClientWordCount[kind] = (slots + 31) >> 5;
    }

    const uint32_t version = rgl.load.bspVersion;
    {
        LoadScope scope("Load world materials");
        R_LoadingItem("materials");
        R_LoadWorldMaterials(&rgl.load);
    }
    {
        // Lighting comes before the surfaces, because R_LoadSurfaces checks light indices against
        // the primary light count, gives sun-lit surfaces the sun's index and applies the lightmap
        // merge table.
        LoadScope scope("Load lighting");
        R_LoadingItem("sun settings");
        R_LoadSunSettings();
        R_LoadingItem("primary lights");
        R_LoadPrimaryLights(version);
        R_LoadingItem("light regions");
        R_LoadLightRegions();
        R_LoadingItem("lightmaps");
        R_InitLmapMergeIdentity(&rgl.load);
        R_LoadLightmaps(&rgl.load);
    }
    {
        LoadScope scope("Load light grid");
        R_LoadingItem("lightgrid colors");
        R_LoadLightGridColors(version);
        R_LoadingItem("lightgrid row data");
        R_LoadLightGridRowData();
        R_LoadingItem("lightgrid entries");
        R_LoadLightGridPoints();
        R_LoadingItem("lightgrid header");
        R_LoadLightGridHeader();
    }
    ASSERT_MSG(!s_world.shadowGeom, "(s_world.shadowGeom == 0)");
    // Just the per-light headers are allocated here. Without primary lights the pointer stays
    // null.
    if (s_world.primaryLightCount)
        s_world.shadowGeom = static_cast<GfxShadowGeometry *>(
            Hunk_Alloc(int(s_world.primaryLightCount * sizeof(GfxShadowGeometry)), "R_AllocShadowGeometryHeaderMemory",
                       TRACK_RENDERER_WORLD));
    {
        LoadScope scope("Load world submodels");
        R_LoadingItem("submodels");
        // R_LoadSurfaces tests the submodels' ranges and takes the outdoor bounds from model 0, so
        // the submodels have to be in place first.
        R_LoadSubmodels();
    }
    {
        LoadScope scope("Load world surfaces");
        R_LoadingItem("surfaces");
        R_LoadSurfaces(&rgl.load);
    }
    {
        LoadScope scope("Load portals");
        R_LoadingItem("portal vertices");
        R_LoadPortalVerts();
        R_LoadingItem("AABB trees");
        R_LoadAabbTrees();
        R_LoadingItem("cells");
        R_LoadCells(version);
        R_LoadingItem("portals");
        R_LoadPortals();
        R_LoadingItem("nodes and leafs");
        R_LoadNodesAndLeafs(version);
    }
    {
        LoadScope scope("Sort materials & surfaces");
        // The order of these two calls matters: the surface comparison uses the sorted index found
        // in each material's key.
        R_SortAllMaterials();
        R_SortSurfaces();
    }
    {
        LoadScope scope("Load renderer entities");
        R_LoadingItem("entities");
        R_LoadEntities();
        R_LoadingItem("static model data");
        R_LoadStaticModelLighting(version);
        R_LoadingItem("static model lightmap data");
        R_SetStaticModelsLightmapData();
    }
    {
        LoadScope scope("Load sky grid volumes");
        R_LoadingItem("sky grid volumes");
        R_LoadSkyGridVolumes(version);
    }
    {
        LoadScope scope("Load reflection probes");
        R_LoadingItem("reflection probes");
        R_LoadReflectionProbes();
    }
    R_LoadCoronas();
    R_LoadShadowMapVolumes();
    R_LoadExposureVolumes();
    R_LoadWorldFogVolumes();
    R_LoadWorldFogModifierVolumes();
    R_LoadLutVolumes();
    R_LoadOccluders();
    R_AssignStaticModelReflectionProbes();
    R_LoadHeroOnlyLights(version);
    R_LoadExtraLumpWords(version);
    R_PostLoadEntities();
    // Each cell's tree, static models included, goes into one block.
    for (int c = 0; c < s_world.dpvsPlanes.cellCount; ++c)
        R_FixupGfxAabbTrees(&s_world.cells[c]);
    R_AllocShadowGeometryArrayMemory();
    {
        LoadScope scope("Load sun");
        R_LoadSun(name, &s_world.sun);
    }
    {
        LoadScope scope("Register outdoor image");
        R_LoadOutdoorBounds();
        // Uses the bounds that R_LoadSurfaces left in the load state, so it must come before
        // R_ClearLoadGlobals wipes them.
        R_SetupOutdoor(&s_world, rgl.load.outdoorMins, rgl.load.outdoorMaxs);
    }
    R_InitDynamicData();
    s_world.extraFactors[0] = 0.0f;
    s_world.extraFactors[1] = 0.0f;
    s_world.extraFactors[2] = 1.0f;
    s_world.extraFactors[3] = 1.0f;
    // Handles of the last world name its models and samples of its grid.
    R_ClearStaticModelLightingAssignments();
    R_ResetModelLighting();
    // Comes last because the loaders above may still use rgl. What remains is s_world, whose
    // surface, vertex and index arrays are on the hunk.
    R_ClearLoadGlobals();
    return &s_world;
}
