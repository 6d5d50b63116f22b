/*
 * Turns visible geometry into 64-bit draw-surface keys and gathers them for the back end. World
 * and static-model runs go through the caller's delayed buffer into the shared prim buffer;
 * effect, rope, glass and mark meshes take a record and a stage slot; the stages are then merged
 * by primary sort key into the frame's array. Producers share atomic counters, and geometry whose
 * reservation is refused is dropped. R_ResetDrawSurfFrame zeroes the counters for a new frame, and
 * R_AttachFrameMeshes decides whether vertices go to a device buffer or to CPU memory.
 */
#include "gfx_d3d/r_drawsurf.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_dynmesh.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_marks.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shadow_geom.h"
#include "gfx_d3d/r_warn.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

GfxSceneDrawSurfs g_sceneDrawSurfs;

namespace {

struct FieldLayout {
    uint8_t shift;
    uint8_t width;
};
// Shift and width of each key field, indexed by GfxDrawSurfField. The nine fields fill the 64 bits
// without a gap, and the last one, at bit 58, decides first when keys are compared as integers.
constexpr FieldLayout s_fields[DRAWSURF_FIELD_COUNT] = {
    {0, 16}, {16, 9}, {25, 5}, {30, 2}, {32, 12}, {44, 8}, {52, 4}, {56, 2}, {58, 6},
};

constexpr GfxFrameMeshLimits s_buildLimits = {GFX_CODE_MESH_LIMIT,      GFX_CODE_MESH_INDEX_LIMIT,
                                              GFX_CODE_MESH_VERT_LIMIT, GFX_MARK_MESH_LIMIT,
                                              GFX_MARK_MESH_INDEX_LIMIT, GFX_MARK_MESH_VERT_LIMIT};
constexpr int MESH_INDEX_CAPACITY = GFX_CODE_MESH_CAPACITY * 6 * 5;
constexpr int MESH_VERT_CAPACITY = GFX_CODE_MESH_CAPACITY * 4 * 3;

// One frame's worth; the dedicated configuration never has two frames in flight.
struct FrameMeshes {
    // Next free dword of primDrawSurfBuffer. It moves in whole chunks and is not moved back after
    // a refused one, so it may pass the buffer's size.
    std::atomic<int> primDrawSurfPos;
    // Counts slots asked for, not slots filled, so it can exceed the limit; readers go through
    // R_GetCodeMeshCount.
    std::atomic<int> codeMeshCount;
    std::atomic<int> codeMeshArgsCount;
    std::atomic<int> codeMeshIndexCount;
    std::atomic<int> codeMeshVertCount;
    std::atomic<int> markMeshCount;
    std::atomic<int> markMeshIndexCount;
    std::atomic<int> markMeshVertCount;
    GfxCodeMeshRecord codeMeshes[GFX_CODE_MESH_CAPACITY];
    GfxMarkMeshRecord markMeshes[GFX_MARK_MESH_CAPACITY];
    float codeMeshArgs[GFX_CODE_MESH_ARGS_LIMIT][4];
    uint32_t primDrawSurfBuffer[PRIM_DRAW_SURF_BUFFER_SIZE];
};
FrameMeshes s_frame;

// The code mesh (effects, ropes, glass) and the mark mesh of each SMP frame: the CPU index
// blocks, and the vertex blocks the meshes write while no device buffer holds their vertices.
struct FrameMeshStorage {
    uint16_t codeIndices[R_CODE_MESH_MAX_INDICES];
    alignas(16) uint8_t codeVerts[static_cast<int>(R_CODE_MESH_MAX_VERTS) * GFX_MESH_VERT_BYTES];
    uint16_t markIndices[MESH_INDEX_CAPACITY];
    alignas(16) uint8_t markVerts[MESH_VERT_CAPACITY * GFX_MARK_MESH_VERT_BYTES];
};
FrameMeshStorage s_meshStorage[GFX_SMP_FRAMES];

// Describes an empty mesh over the static blocks. The vertex buffer's total is in bytes,
// vertCapacity * vertSize, while the index capacity is a count.
constexpr GfxMeshData MeshOver(GfxMeshData *self, uint16_t *indices, int indexCapacity, uint8_t *verts,
                               int vertSize, int vertCapacity)
{
    return GfxMeshData{self, self, indexCapacity, 0, nullptr, indices, vertSize,
                       GfxDynamicVertexBuffer{0, vertCapacity * vertSize, nullptr, verts}};
}

GfxMeshData s_codeMeshes[GFX_SMP_FRAMES] = {
    MeshOver(&s_codeMeshes[0], s_meshStorage[0].codeIndices, R_CODE_MESH_MAX_INDICES, s_meshStorage[0].codeVerts,
             GFX_MESH_VERT_BYTES, R_CODE_MESH_MAX_VERTS),
    MeshOver(&s_codeMeshes[1], s_meshStorage[1].codeIndices, R_CODE_MESH_MAX_INDICES, s_meshStorage[1].codeVerts,
             GFX_MESH_VERT_BYTES, R_CODE_MESH_MAX_VERTS),
};
GfxMeshData s_markMeshes[GFX_SMP_FRAMES] = {
    MeshOver(&s_markMeshes[0], s_meshStorage[0].markIndices, MESH_INDEX_CAPACITY, s_meshStorage[0].markVerts,
             GFX_MARK_MESH_VERT_BYTES, MESH_VERT_CAPACITY),
    MeshOver(&s_markMeshes[1], s_meshStorage[1].markIndices, MESH_INDEX_CAPACITY, s_meshStorage[1].markVerts,
             GFX_MARK_MESH_VERT_BYTES, MESH_VERT_CAPACITY),
};

// The low bit of g_smpFrame picks the mesh, so reservations go to the current frame's mesh and
// leave the other one alone.
GfxMeshData *CodeMesh()
{
    return &s_codeMeshes[g_smpFrame & 1];
}

GfxMeshData *MarkMesh()
{
    return &s_markMeshes[g_smpFrame & 1];
}

// Finds the CPU vertex block by the mesh's address, so it works only for the four meshes above;
// another pointer gives null.
uint8_t *CpuVerts(const GfxMeshData *mesh)
{
    for (int frame = 0; frame < GFX_SMP_FRAMES; ++frame) {
        if (mesh == &s_codeMeshes[frame])
            return s_meshStorage[frame].codeVerts;
        if (mesh == &s_markMeshes[frame])
            return s_meshStorage[frame].markVerts;
    }
    return nullptr;
}

// Both halves of a delayed buffer's key at this value mean that no draw surface is open.
constexpr uint32_t NO_KEY = 0xFFFFFFFFu;

// Compares the caller's whole key, not the emitted entry, whose low 16 bits are replaced by a
// buffer position.
bool KeyIsCurrent(const GfxDelayedCmdBuf *buf, GfxDrawSurf key)
{
    return buf->drawSurfKey[0] == static_cast<uint32_t>(key) && buf->drawSurfKey[1] == static_cast<uint32_t>(key >> 32);
}

bool HasTechnique(const Material *material, int type)
{
    // A type outside the table counts as missing, so draw-method values can be passed in without a
    // check.
    return type >= 0 && type < TECHNIQUE_COUNT && material->techniqueSet && material->techniqueSet->techniques[type];
}

// The technique an effect stage is chosen by: emissive for a material flagged emissive, else lit.
// A material from a fast file may lack it; it is refused before a stage is chosen.
bool HasFxRegionTechnique(const Material *material)
{
    return HasTechnique(material, (material->info.gameFlags & 0x100) ? TECHNIQUE_EMISSIVE : TECHNIQUE_LIT);
}

void AssertSortedMaterial(const Material *material)
{
    const uint32_t index = DrawSurf_Get(material->info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX);
    ASSERT_MSG(rgp.sortedMaterials[index] == material, "index = 0x%08x, sortedMaterials = 0x%08x, material = 0x%08x\n",
               index, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rgp.sortedMaterials[index])),
               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(material)));
}

// A count read back by anyone: refused adds leave it above its limit.
int ClampedCount(const std::atomic<int> &count, int limit)
{
    return std::min(count.load(std::memory_order_acquire), limit);
}

// Fetch-add reservation of a per-frame range; refused totals are given back.
bool ReserveRange(std::atomic<int> &total, int count, int limit, int *first)
{
    // Adds first and checks afterwards. With limit 100 and 96 taken, a request for 8 reads 96,
    // exceeds the limit at 104, takes its 8 back and fails; first is written only on success.
    const int old = total.fetch_add(count);
    if (old + count > limit) {
        total.fetch_sub(count);
        return false;
    }
    *first = old;
    return true;
}

// Indices are reserved in pairs (a mesh's index block stays 4-byte aligned): an odd count takes
// one more.
int EvenIndexCount(int indexCount)
{
    // 5 becomes 6 and 4 stays 4.
    return (indexCount + 1) & ~1;
}

// The effects' share of a frame mesh: the frame's limit first, then the mesh itself. A limit
// taken for a reservation the mesh refuses is given back.
bool ReserveLimitedIndices(std::atomic<int> &total, int limit, GfxMeshData *mesh, int indexCount, uint16_t **indicesOut)
{
    int first;
    // A negative count is refused before the total is touched.
    if (indexCount < 0 || !ReserveRange(total, EvenIndexCount(indexCount), limit, &first))
        return false;
    if (R_ReserveMeshIndices(mesh, EvenIndexCount(indexCount), indicesOut))
        return true;
    // Gives back the rounded count, the same amount that was reserved; the unrounded one would let
    // the total creep up with each refused odd request.
    total.fetch_sub(EvenIndexCount(indexCount));
    return false;
}

bool ReserveLimitedVerts(std::atomic<int> &total, int limit, GfxMeshData *mesh, int vertCount, uint16_t *baseVertex)
{
    int first;
    if (vertCount < 0 || !ReserveRange(total, vertCount, limit, &first))
        return false;
    if (R_ReserveMeshVerts(mesh, vertCount, baseVertex))
        return true;
    total.fetch_sub(vertCount);
    return false;
}
GfxFrameMeshLimits s_limits = s_buildLimits;
// Set between the begin and end calls for code meshes. The reservation and effect functions assert
// on it; it is a phase mark, not a lock.
bool g_processCodeMesh;
bool g_processMarkMesh;

// Effect stages of one base keep their surfaces ordered by primary sort key.
void AssertStageOrder(int stage, const GfxDrawSurf *drawSurf)
{
    // Compares with the neighbour in front, which the first entry does not have. The check reads
    // drawSurf[-1], so that entry must already be written.
    GfxDrawSurf *base = g_sceneDrawSurfs.drawSurfs[stage];
    ASSERT_MSG(drawSurf == base || DrawSurf_Get(drawSurf[-1], DRAWSURF_PRIMARY_SORT_KEY) <=
                                       DrawSurf_Get(drawSurf[0], DRAWSURF_PRIMARY_SORT_KEY),
               "stage %i (DRAW_SURF_FX_CAMERA_EMISSIVE_AUTO, DRAW_SURF_FX_CAMERA_EMISSIVE_DECAL) out of order", stage);
}

// Takes a code-mesh slot; -1 after warning 16 (the count is not given back).
int AllocCodeMesh()
{
    const int index = s_frame.codeMeshCount.fetch_add(1);
    if (index >= s_limits.codeMeshes) {
        R_WarnOncePerFrame(R_WARN_GFX_CODE_MESH_LIMIT);
        return -1;
    }
    return index;
}

// Fills a slot taken with AllocCodeMesh. The index pointer is stored, not copied, so the indices
// must stay valid as long as the record is read. The triangle count rounds down: 7 indices would
// count as 2 triangles.
GfxCodeMeshRecord *FillCodeMesh(int index, const uint16_t *indices, int indexCount, int argOffset, int argCount)
{
    GfxCodeMeshRecord *mesh = &s_frame.codeMeshes[index];
    mesh->triCount = static_cast<uint32_t>(indexCount / 3);
    mesh->indices = indices;
    ASSERT(argCount != 0 || argOffset == 0);
    ASSERT((argOffset >= 0 && argOffset < 256));
    mesh->argOffset = static_cast<uint16_t>(argOffset);
    mesh->argCount = static_cast<uint16_t>(argCount);
    ASSERT(mesh->argCount == argCount);
    ASSERT(mesh->argOffset == argOffset);
    mesh->primaryLightIndex = mesh->reflectionProbeIndex = 0;
    mesh->lightingHandle = 0;
    return mesh;
}

void StoreCodeMeshKey(GfxDrawSurf *drawSurf, const Material *material, int meshIndex, int surfType, int customIndex)
{
    ASSERT(meshIndex < 65536);
    // The material's own key is the template, so its sort key and sorted index carry over; only
    // the three mesh fields are replaced.
    GfxDrawSurf key = material->info.drawSurf;
    DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, static_cast<uint32_t>(meshIndex));
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, static_cast<uint32_t>(surfType));
    DrawSurf_Set(&key, DRAWSURF_CUSTOM_INDEX, static_cast<uint32_t>(customIndex));
    *drawSurf = key;
}

// Effects draw with the draw method's emissive technique; world materials never.
bool IsNonEffectMaterial(const Material *material)
{
    return !HasTechnique(material, gfxDrawMethod.emissiveTechType) || (material->info.gameFlags & 2) ||
           !HasFxRegionTechnique(material);
}

// Common path of the effect meshes: check the material, take a mesh slot, choose the stage, take a
// stage slot, write the key. With stageFromRegion set, the stage argument is ignored and
// R_GetFxRegion picks one from the material.
void AddFxCodeMesh(const Material *material, const uint16_t *indices, int indexCount, int argOffset, int argCount,
                   const char *name, int stage, int customIndex, bool stageFromRegion, int baseRegion)
{
    ASSERT(indexCount);
    ASSERT(g_processCodeMesh);
    AssertSortedMaterial(material);
    if (IsNonEffectMaterial(material)) {
        // The debug modes stay quiet; the mesh is dropped either way.
        if (!Dvar_GetBool(r_fullbright) && !Dvar_GetInt(r_debugPerformance))
            R_WarnOncePerFrame(R_WARN_NONEMISSIVE_FX_MATERIAL, material->info.name, name);
        return;
    }
    const int meshIndex = AllocCodeMesh();
    if (meshIndex < 0)
        return;
    FillCodeMesh(meshIndex, indices, indexCount, argOffset, argCount);
    if (stageFromRegion)
        stage = R_GetFxRegion(material, baseRegion);
    // A full stage drops the mesh here, but its code-mesh slot stays used for the frame.
    GfxDrawSurf *drawSurf = R_AllocFxDrawSurf(stage);
    if (!drawSurf)
        return;
    StoreCodeMeshKey(drawSurf, material, meshIndex, SF_CODE_MESH, customIndex);
    ASSERT(DrawSurf_Get(*drawSurf, DRAWSURF_PREPASS) == MTL_PREPASS_NONE);
    if (stage == DRAW_SURF_FX_CAMERA_EMISSIVE_AUTO || stage == DRAW_SURF_FX_CAMERA_EMISSIVE_DECAL)
        AssertStageOrder(stage, drawSurf);
}

} // namespace

uint32_t DrawSurf_Get(GfxDrawSurf key, GfxDrawSurfField field)
{
    const FieldLayout f = s_fields[field];
    // A field at shift 16 with width 9 reads key 0x02050000 as 0x205 masked with 0x1FF, which is
    // 5.
    return static_cast<uint32_t>((key >> f.shift) & ((1ull << f.width) - 1));
}

void DrawSurf_Set(GfxDrawSurf *key, GfxDrawSurfField field, uint32_t value)
{
    const FieldLayout f = s_fields[field];
    // The mask cuts a value that is too wide instead of letting it spill into the next field: 513
    // in a 9-bit field is stored as 1.
    const uint64_t mask = ((1ull << f.width) - 1) << f.shift;
    *key = (*key & ~mask) | ((static_cast<uint64_t>(value) << f.shift) & mask);
}

GfxFrameMeshLimits R_BuildFrameMeshLimits()
{
    return s_buildLimits;
}

void R_SetFrameMeshLimits(const GfxFrameMeshLimits &limits)
{
    // Records live in fixed arrays, so a limit above the capacity would let writes run past their
    // end.
    ASSERT(limits.codeMeshes <= GFX_CODE_MESH_CAPACITY && limits.markMeshes <= GFX_MARK_MESH_CAPACITY);
    ASSERT(limits.codeMeshIndices <= MESH_INDEX_CAPACITY && limits.markMeshIndices <= MESH_INDEX_CAPACITY);
    ASSERT(limits.codeMeshVerts <= MESH_VERT_CAPACITY && limits.markMeshVerts <= MESH_VERT_CAPACITY);
    s_limits = limits;
}

// ---- prim buffer ----

void R_InitDelayedCmdBuf(GfxDelayedCmdBuf *delayedCmdBuf, const GfxViewParms *viewParms)
{
    ASSERT(viewParms);
    // A size of 0 makes the first R_AllocDrawSurf take a chunk, and the -1 position is replaced
    // there before anything is written.
    delayedCmdBuf->primDrawSurfPos = -1;
    delayedCmdBuf->primDrawSurfSize = 0;
    delayedCmdBuf->drawSurfKey[0] = delayedCmdBuf->drawSurfKey[1] = NO_KEY;
}

// Closes the open draw surface with a zero dword, which ends its sequence of runs. It does nothing
// when no surface is open, so a repeated call does no harm. It also has to follow the last run, or
// that surface gets no end mark.
void R_FlushDelayedDrawSurf(GfxDelayedCmdBuf *delayedCmdBuf)
{
    if (delayedCmdBuf->drawSurfKey[0] == NO_KEY && delayedCmdBuf->drawSurfKey[1] == NO_KEY)
        return;
    ASSERT((delayedCmdBuf->primDrawSurfSize > 0));
    s_frame.primDrawSurfBuffer[delayedCmdBuf->primDrawSurfPos] = 0;
    ++delayedCmdBuf->primDrawSurfPos;
    --delayedCmdBuf->primDrawSurfSize;
    delayedCmdBuf->drawSurfKey[0] = delayedCmdBuf->drawSurfKey[1] = NO_KEY;
}

// Makes room for size dwords under a key. Runs with the same key follow each other under one draw
// surface; a new key or a new chunk starts another. After false the caller must not write its run.
bool R_AllocDrawSurf(GfxDelayedCmdBuf *delayedCmdBuf, GfxDrawSurf key, GfxDrawSurfList *list, int size)
{
    ASSERT_MSG((size < (128 * 512)), "(size) = %i", size);
    if (!KeyIsCurrent(delayedCmdBuf, key))
        R_FlushDelayedDrawSurf(delayedCmdBuf);
    // Exactly size dwords left is too little: after the run one more is needed for the closing
    // zero. A run of 10 therefore needs at least 11 left.
    if (delayedCmdBuf->primDrawSurfSize <= size) {
        // Clears the key as well, so that a run with the same key gets its own draw surface in the
        // new chunk.
        R_FlushDelayedDrawSurf(delayedCmdBuf);
        const int old = s_frame.primDrawSurfPos.fetch_add(PRIM_DRAW_SURF_CHUNK_SIZE);
        if (old + PRIM_DRAW_SURF_CHUNK_SIZE > PRIM_DRAW_SURF_BUFFER_SIZE) {
            // Size 0 sends the next call here again instead of to a chunk that was not granted.
            delayedCmdBuf->primDrawSurfSize = 0;
            R_WarnOncePerFrame(R_WARN_PRIM_DRAW_SURF_BUFFER_SIZE);
            return false;
        }
        delayedCmdBuf->primDrawSurfPos = old;
        delayedCmdBuf->primDrawSurfSize = PRIM_DRAW_SURF_CHUNK_SIZE;
    }
    // Same key and enough room: the open surface already covers the run.
    if (KeyIsCurrent(delayedCmdBuf, key))
        return true;
    if (list->current >= list->end) {
        R_WarnOncePerFrame(R_WARN_MAX_SCENE_DRAWSURFS, "R_AllocDrawSurf", 0);
        return false;
    }
    // The full key is kept for later comparison, because the list entry gives its low 16 bits to
    // the start position. That position must therefore stay below 65536.
    delayedCmdBuf->drawSurfKey[0] = static_cast<uint32_t>(key);
    delayedCmdBuf->drawSurfKey[1] = static_cast<uint32_t>(key >> 32);
    ASSERT(static_cast<unsigned>(delayedCmdBuf->primDrawSurfPos) < static_cast<unsigned>(1 << 16));
    *list->current++ = (key & ~0xFFFFull) | static_cast<uint32_t>(delayedCmdBuf->primDrawSurfPos);
    return true;
}

void R_WriteDelayedCmdBufInt(GfxDelayedCmdBuf *delayedCmdBuf, uint32_t value)
{
    ASSERT(delayedCmdBuf->primDrawSurfSize);
    ASSERT((delayedCmdBuf->primDrawSurfPos >= 0));
    s_frame.primDrawSurfBuffer[delayedCmdBuf->primDrawSurfPos++] = value;
    --delayedCmdBuf->primDrawSurfSize;
}

void R_WriteDelayedCmdBufData(GfxDelayedCmdBuf *delayedCmdBuf, const void *data, int count)
{
    ASSERT((delayedCmdBuf->primDrawSurfSize >= count));
    ASSERT(delayedCmdBuf->primDrawSurfPos >= 0);
    std::memcpy(&s_frame.primDrawSurfBuffer[delayedCmdBuf->primDrawSurfPos], data, static_cast<size_t>(count) * 4);
    delayedCmdBuf->primDrawSurfPos += count;
    delayedCmdBuf->primDrawSurfSize -= count;
}

// Packs u16 indices two per dword, low half first; an odd count leaves the spare half as zero.
static void WritePackedIndices(GfxDelayedCmdBuf *delayedCmdBuf, const uint16_t *indices, int count)
{
    // Indices 1, 2, 3 become 0x00020001 and 0x00000003.
    for (int i = 0; i < count; i += 2) {
        const uint32_t high = i + 1 < count ? indices[i + 1] : 0;
        R_WriteDelayedCmdBufInt(delayedCmdBuf, indices[i] | high << 16);
    }
}

// Appends one world run: the index count, a filler dword, then the packed indices. If no room is
// granted, the run is left out.
void R_AddBspDrawSurfRun(GfxDrawSurf key, const uint16_t *indices, int count, GfxDelayedCmdBuf *delayedCmdBuf,
                         GfxDrawSurfList *list)
{
    const uint32_t type = DrawSurf_Get(key, DRAWSURF_SURF_TYPE);
    ASSERT(type == SF_TRIANGLES || type == SF_TRIANGLES_NO_SUN_SHADOW);
    // Two header dwords plus the packed indices: 5 indices take 3 dwords, so the size is 5.
    const int size = (count + 1) / 2 + 2;
    if (!R_AllocDrawSurf(delayedCmdBuf, key, list, size))
        return;
    R_WriteDelayedCmdBufInt(delayedCmdBuf, static_cast<uint32_t>(count));
    // This dword stands where a static-model run keeps its surface address, so both kinds of run
    // have the same layout.
    R_WriteDelayedCmdBufInt(delayedCmdBuf, 0xDEADBEEFu);
    WritePackedIndices(delayedCmdBuf, indices, count);
}

// Unlike the world version it does not reserve: the caller must first have had R_AllocDrawSurf
// return true for at least this size.
void R_AddStaticModelDrawSurfRun(GfxDelayedCmdBuf *delayedCmdBuf, const void *modelSurf, const uint16_t *indices,
                                 int count, int allocSize)
{
    const int size = (count + 1) / 2 + 2;
    ASSERT(allocSize >= (size - delayedCmdBuf->primDrawSurfSize));
    R_WriteDelayedCmdBufInt(delayedCmdBuf, static_cast<uint32_t>(count));
    R_WriteDelayedCmdBufInt(delayedCmdBuf, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(modelSurf)));
    WritePackedIndices(delayedCmdBuf, indices, count);
}

const uint32_t *R_GetPrimDrawSurfBuffer()
{
    return s_frame.primDrawSurfBuffer;
}

// ---- effect stages ----

GfxDrawSurf *R_AllocFxDrawSurf(int stage)
{
    ASSERT(static_cast<unsigned>(stage) < DRAW_SURF_TYPE_COUNT);
    // The returned slot still holds old data, so the caller has to write a key. A refused add is
    // taken back, which brings the count back to the slots handed out.
    const int old = g_sceneDrawSurfs.drawSurfCount[stage].fetch_add(1);
    if (old < g_sceneDrawSurfs.maxDrawSurfCount[stage])
        return g_sceneDrawSurfs.drawSurfs[stage] + old;
    g_sceneDrawSurfs.drawSurfCount[stage].fetch_sub(1);
    R_WarnOncePerFrame(R_WARN_MAX_FX_DRAWSURFS, g_sceneDrawSurfs.maxDrawSurfCount[stage], stage);
    return nullptr;
}

// Picks one of three neighbouring stages: sort key 48 gives the base plus 1, sort key 24 the base
// plus 2, anything else the base itself. The base must match the material's emissive flag.
int R_GetFxRegion(const Material *material, int baseRegion)
{
    if (material->info.gameFlags & 0x100) {
        ASSERT(HasTechnique(material, TECHNIQUE_EMISSIVE));
        ASSERT(baseRegion == DRAW_SURF_FX_CAMERA_EMISSIVE);
    } else {
        ASSERT(HasTechnique(material, TECHNIQUE_LIT));
        ASSERT(baseRegion == DRAW_SURF_FX_CAMERA_LIT);
    }
    if (material->info.sortKey == 48)
        return baseRegion + 1;
    if (material->info.sortKey == 24)
        return baseRegion + 2;
    return baseRegion;
}

// ---- code and mark meshes ----

void R_BeginCodeMeshVerts()
{
    // Begin calls do not nest; an end call must come before the next begin.
    ASSERT(!g_processCodeMesh);
    g_processCodeMesh = true;
}

void R_EndCodeMeshVerts()
{
    g_processCodeMesh = false;
}

void R_BeginMarkMeshVerts()
{
    ASSERT(!g_processMarkMesh);
    g_processMarkMesh = true;
}

void R_EndMarkMeshVerts()
{
    g_processMarkMesh = false;
}

// Takes from the frame's limit and from the current mesh together, and warns if either refuses.
// The returned block is sized for an even count.
bool R_ReserveCodeMeshIndices(int indexCount, uint16_t **indicesOut)
{
    ASSERT(g_processCodeMesh);
    if (!ReserveLimitedIndices(s_frame.codeMeshIndexCount, s_limits.codeMeshIndices, CodeMesh(), indexCount,
                               indicesOut)) {
        R_WarnOncePerFrame(R_WARN_MAX_CODE_MESH_INDICES);
        return false;
    }
    return true;
}

bool R_ReserveCodeMeshVerts(int vertCount, uint16_t *baseVertex)
{
    ASSERT(g_processCodeMesh);
    if (!ReserveLimitedVerts(s_frame.codeMeshVertCount, s_limits.codeMeshVerts, CodeMesh(), vertCount, baseVertex)) {
        R_WarnOncePerFrame(R_WARN_MAX_CODE_MESH_VERTS);
        return false;
    }
    return true;
}

bool R_ReserveCodeMeshArgs(int argCount, int *argOffsetOut)
{
    ASSERT((argCount >= 0));
    ASSERT(argOffsetOut);
    // The compare-exchange loop writes the total only when the request fits, so unlike the
    // fetch-add counters it does not pass its limit. A failed exchange reloads total and the check
    // is repeated.
    int total = s_frame.codeMeshArgsCount.load();
    do {
        if (total + argCount > GFX_CODE_MESH_ARGS_LIMIT) {
            R_WarnOncePerFrame(R_WARN_MAX_CODE_MESH_ARGS);
            return false;
        }
    } while (!s_frame.codeMeshArgsCount.compare_exchange_weak(total, total + argCount));
    *argOffsetOut = total;
    return true;
}

// Points at rows of four floats to be filled after R_ReserveCodeMeshArgs; the caller must stay
// within the count it reserved.
float (*R_GetCodeMeshArgs(int argOffset))[4]
{
    ASSERT(static_cast<unsigned>(argOffset) < GFX_CODE_MESH_ARGS_LIMIT);
    return &s_frame.codeMeshArgs[argOffset];
}

bool R_ReserveMarkMeshIndices(int indexCount, uint16_t **indicesOut)
{
    ASSERT(g_processMarkMesh);
    if (!ReserveLimitedIndices(s_frame.markMeshIndexCount, s_limits.markMeshIndices, MarkMesh(), indexCount,
                               indicesOut)) {
        R_WarnOncePerFrame(R_WARN_MAX_MARK_MESH_INDICES);
        return false;
    }
    return true;
}

bool R_ReserveMarkMeshVerts(int vertCount, uint16_t *baseVertex)
{
    ASSERT(g_processMarkMesh);
    if (!ReserveLimitedVerts(s_frame.markMeshVertCount, s_limits.markMeshVerts, MarkMesh(), vertCount, baseVertex)) {
        R_WarnOncePerFrame(R_WARN_MAX_MARK_MESH_VERTS);
        return false;
    }
    return true;
}

void *R_GetMarkMeshVerts(uint16_t baseVertex)
{
    ASSERT(baseVertex < MESH_VERT_CAPACITY);
    return R_GetMeshVerts(MarkMesh(), baseVertex);
}

// Auto meshes carry custom index 1 and a fixed stage: the emissive base maps to the emissive code
// stage, another base is used as it is. The rest get custom index 0 and a stage chosen by the
// material.
void R_AddEffectCodeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount, int argOffset,
                                 int argCount, const char *fxName, int baseRegion, bool isAuto)
{
    if (isAuto)
        AddFxCodeMesh(material, indices, indexCount, argOffset, argCount, fxName,
                      baseRegion == DRAW_SURF_FX_CAMERA_EMISSIVE ? DRAW_SURF_FX_CAMERA_EMISSIVE_CODE : baseRegion, 1,
                      false, baseRegion);
    else
        AddFxCodeMesh(material, indices, indexCount, argOffset, argCount, fxName, 0, 0, true, baseRegion);
}

// emissiveCode wins over superflare, and superflare counts only while r_superflare_drawlist is not
// 0; otherwise the material's region decides.
void R_AddCodeGeomDrawSurf(const Material *material, const uint16_t *indices, int indexCount, int argOffset,
                           int argCount, const char *name, int baseRegion, bool emissiveCode, bool superflare)
{
    if (emissiveCode)
        AddFxCodeMesh(material, indices, indexCount, argOffset, argCount, name, DRAW_SURF_FX_CAMERA_EMISSIVE_CODE, 1,
                      false, baseRegion);
    else if (superflare && Dvar_GetInt(r_superflare_drawlist) != 0)
        AddFxCodeMesh(material, indices, indexCount, argOffset, argCount, name, DRAW_SURF_FX_SUPERFLARE, 0, false,
                      baseRegion);
    else
        AddFxCodeMesh(material, indices, indexCount, argOffset, argCount, name, 0, 0, true, baseRegion);
}

// Ropes skip the effect material check and bring their own stage, light and probe; the last two
// are written into the key after the common fields.
void R_AddRopeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount, int argOffset,
                           int argCount, int primaryLightIndex, int reflectionProbeIndex, int stage)
{
    ASSERT(indexCount);
    ASSERT(g_processCodeMesh);
    AssertSortedMaterial(material);
    const int meshIndex = AllocCodeMesh();
    if (meshIndex < 0)
        return;
    FillCodeMesh(meshIndex, indices, indexCount, argOffset, argCount);
    GfxDrawSurf *drawSurf = R_AllocFxDrawSurf(stage);
    if (!drawSurf)
        return;
    StoreCodeMeshKey(drawSurf, material, meshIndex, SF_ROPE_MESH, 0);
    DrawSurf_Set(drawSurf, DRAWSURF_PREPASS, MTL_PREPASS_NONE);
    DrawSurf_Set(drawSurf, DRAWSURF_PRIMARY_LIGHT_INDEX, static_cast<uint32_t>(primaryLightIndex));
    DrawSurf_Set(drawSurf, DRAWSURF_REFLECTION_PROBE_INDEX, static_cast<uint32_t>(reflectionProbeIndex));
}

// Hands back both the record and the key slot, so the caller can adjust them; null means that the
// mesh slot or the stage slot was refused.
GfxCodeMeshRecord *R_AddCodeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount,
                                         GfxDrawSurf **drawSurf)
{
    ASSERT(indexCount);
    AssertSortedMaterial(material);
    *drawSurf = nullptr;
    const int meshIndex = AllocCodeMesh();
    if (meshIndex < 0)
        return nullptr;
    GfxCodeMeshRecord *mesh = FillCodeMesh(meshIndex, indices, indexCount, 0, 0);
    GfxDrawSurf *slot = R_AllocFxDrawSurf(DRAW_SURF_GLASS);
    if (!slot)
        return nullptr;
    GfxDrawSurf key = material->info.drawSurf;
    DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, static_cast<uint32_t>(meshIndex));
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_GLASS_MESH);
    DrawSurf_Set(&key, DRAWSURF_PREPASS, MTL_PREPASS_NONE);
    // Starting values for light and probe; the caller holds the slot and can replace them.
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, 255);
    DrawSurf_Set(&key, DRAWSURF_REFLECTION_PROBE_INDEX, 31);
    *slot = key;
    *drawSurf = slot;
    return mesh;
}

// Refuses unsuitable materials and probes before taking a mark slot, then writes the record and a
// key that joins the material's template with the context's lightmap, probe and light and the
// given spot-light mask.
void R_AddMarkMeshDrawSurf(const Material *material, const GfxMarkContext *context, const uint16_t *indices,
                           int indexCount, int spotLightMask)
{
    ASSERT(g_processMarkMesh);
    AssertSortedMaterial(material);
    // Marks draw with the lit technique of the first effect stage; an emissive-flagged material has
    // no lit effect stage to go to.
    const int litTechType = gfxDrawMethod.litTechType[DRAW_SURF_FX_CAMERA_LIT][0];
    // Four conditions must hold: the draw method's lit technique is present, the camera region is
    // 1 or 4, the emissive flag is clear, and the technique R_GetFxRegion asserts on exists.
    if (!HasTechnique(material, litTechType) || (material->cameraRegion != 1 && material->cameraRegion != 4) ||
        (material->info.gameFlags & 0x100) || !HasFxRegionTechnique(material)) {
        R_WarnOncePerFrame(R_WARN_NONLIGHTMAP_MARK_MATERIAL, material->info.name);
        return;
    }
    // A map may number more reflection probes than the sort key holds: such a mark could not be
    // sorted and lit with its probe, so it is not drawn.
    if (context->reflectionProbeIndex >= (1u << MTL_SORT_ENVMAP_BITS))
        return;
    // The count is not given back when it passes the limit, so R_GetMarkMeshCount clamps it.
    const int index = s_frame.markMeshCount.fetch_add(1);
    if (index >= s_limits.markMeshes) {
        R_WarnOncePerFrame(R_WARN_GFX_MARK_MESH_LIMIT);
        return;
    }
    GfxMarkMeshRecord *mesh = &s_frame.markMeshes[index];
    mesh->triCount = static_cast<uint32_t>(indexCount / 3);
    mesh->indices = indices;
    mesh->modelIndex = context->modelIndex;
    mesh->modelTypeAndSurf = context->modelTypeAndSurf;
    const int stage = R_GetFxRegion(material, DRAW_SURF_FX_CAMERA_LIT);
    GfxDrawSurf *drawSurf = R_AllocFxDrawSurf(stage);
    if (!drawSurf)
        return;
    GfxDrawSurf key = material->info.drawSurf;
    DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, static_cast<uint32_t>(index));
    DrawSurf_Set(&key, DRAWSURF_CUSTOM_INDEX, context->lmapIndex);
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_MARK_MESH);
    DrawSurf_Set(&key, DRAWSURF_PREPASS, MTL_PREPASS_NONE);
    DrawSurf_Set(&key, DRAWSURF_REFLECTION_PROBE_INDEX, context->reflectionProbeIndex);
    ASSERT_MSG(DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX) == context->reflectionProbeIndex,
               "drawSurf->fields.reflectionProbeIndex == context->reflectionProbeIndex\n\t%i, %i",
               DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX), context->reflectionProbeIndex);
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, context->primaryLightIndex);
    DrawSurf_Set(&key, DRAWSURF_SPOT_LIGHT_MASK, static_cast<uint32_t>(spotLightMask));
    *drawSurf = key;
    if (stage != DRAW_SURF_FX_CAMERA_LIT)
        AssertStageOrder(stage, drawSurf);
}

// A cloud needs no mesh record: the object id is the cloud's own index. False means that the
// material was refused or the stage was full.
bool R_AddParticleCloudDrawSurf(int cloudIndex, const Material *material)
{
    ASSERT(static_cast<unsigned>(cloudIndex) < static_cast<unsigned>(R_GetParticleCloudCount()));
    AssertSortedMaterial(material);
    if (!HasTechnique(material, gfxDrawMethod.emissiveTechType) || !HasFxRegionTechnique(material)) {
        R_WarnOncePerFrame(R_WARN_NONEMISSIVE_FX_MATERIAL, material->info.name, "UNKNOWN-FX");
        return false;
    }
    const int stage = R_GetFxRegion(material, DRAW_SURF_FX_CAMERA_EMISSIVE);
    GfxDrawSurf *drawSurf = R_AllocFxDrawSurf(stage);
    if (!drawSurf)
        return false;
    GfxDrawSurf key = material->info.drawSurf;
    DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, static_cast<uint32_t>(cloudIndex));
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_PARTICLE_CLOUD);
    *drawSurf = key;
    ASSERT(DrawSurf_Get(key, DRAWSURF_PREPASS) == MTL_PREPASS_NONE);
    if (stage != DRAW_SURF_FX_CAMERA_EMISSIVE)
        AssertStageOrder(stage, drawSurf);
    return true;
}

void R_SetMarkContextDObjModel(GfxMarkContext *context, int dobjModelIndex, bool isViewModel)
{
    ASSERT(context);
    // The low bits hold the model index and the top bits the type, so the index must not reach
    // into them. Index 3 gives 0xC3, or 0xE3 for a view model.
    ASSERT(dobjModelIndex <= MARK_MODEL_MASK_ENTMDL_INDEX);
    context->modelTypeAndSurf = static_cast<uint8_t>(dobjModelIndex | (isViewModel ? 0xE0 : 0xC0));
    // Bit 0x20 tells view models apart and lies outside the type mask, so both forms pass this
    // check.
    ASSERT((context->modelTypeAndSurf & MARK_MODEL_TYPE_MASK) == MARK_MODEL_TYPE_ENT_MODEL);
}

int R_GetCodeMeshCount()
{
    return ClampedCount(s_frame.codeMeshCount, s_limits.codeMeshes);
}

int R_GetMarkMeshCount()
{
    return ClampedCount(s_frame.markMeshCount, s_limits.markMeshes);
}

int R_GetCodeMeshArgsCount()
{
    return s_frame.codeMeshArgsCount.load(std::memory_order_acquire);
}

// Hands over pointers into the frame's arrays, not copies, with counts held to their limits. It
// belongs after the last mesh was added, since later ones would not be counted, and before the
// next R_ResetDrawSurfFrame.
void R_SetBackEndMeshes(GfxBackEndData *data)
{
    data->codeMeshPtr = CodeMesh();
    data->markMeshPtr = MarkMesh();
    data->codeMeshes = s_frame.codeMeshes;
    data->codeMeshCount = R_GetCodeMeshCount();
    data->codeMeshArgs = s_frame.codeMeshArgs;
    data->codeMeshArgsCount = std::min(R_GetCodeMeshArgsCount(), static_cast<int>(GFX_CODE_MESH_ARGS_LIMIT));
    data->markMeshes = s_frame.markMeshes;
    data->markMeshCount = R_GetMarkMeshCount();
    data->modelSurfWords = static_cast<const uint32_t *>(R_SceneSurfsBase());
    data->modelSurfWordCount = R_GetSceneSurfsUsed() / 4;
}

const GfxCodeMeshRecord *R_GetCodeMesh(int index)
{
    ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(R_GetCodeMeshCount()));
    return &s_frame.codeMeshes[index];
}

const GfxMarkMeshRecord *R_GetMarkMesh(int index)
{
    ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(R_GetMarkMeshCount()));
    return &s_frame.markMeshes[index];
}

// Resets counts, not contents: old records and keys stay in memory but are no longer reachable by
// count. The meshes reset are those g_smpFrame selects at this moment.
void R_ResetDrawSurfFrame()
{
    for (std::atomic<int> *count :
         {&s_frame.primDrawSurfPos, &s_frame.codeMeshCount, &s_frame.codeMeshArgsCount, &s_frame.codeMeshIndexCount,
          &s_frame.codeMeshVertCount, &s_frame.markMeshCount, &s_frame.markMeshIndexCount, &s_frame.markMeshVertCount})
        count->store(0);
    R_BeginCodeMeshFrame();
    for (std::atomic<int> &count : g_sceneDrawSurfs.drawSurfCount)
        count.store(0);
}

// ---- world surface keys ----

namespace {

enum : uint8_t {
    GFX_SURFACE_CASTS_SUN_SHADOW_BIT = 0x01,
};

// Model 0 is taken as the world; the smaller of the two counts wins, so a loop over it stays
// within both.
uint32_t StaticSurfaceCount(const GfxWorld *world)
{
    if (world->modelCount <= 0 || !world->models)
        return 0;
    return std::min(world->models[0].surfaceCount, world->dpvs.staticSurfaceCount);
}

} // namespace

GfxDrawSurf R_GetWorldSurfDrawSurf(const GfxSurface *worldSurf)
{
    // A surface without a material uses the default one, and with neither the key starts from 0.
    const Material *material = worldSurf->material ? worldSurf->material : rgp.defaultMaterial;
    GfxDrawSurf key = material ? material->info.drawSurf : 0;
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, worldSurf->primaryLightIndex);
    DrawSurf_Set(&key, DRAWSURF_CUSTOM_INDEX, 0);
    // World runs are triangle lists whatever a loaded template's type bits say.
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_TRIANGLES);
    ASSERT_MSG(DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX) == worldSurf->primaryLightIndex,
               "drawSurf.fields.primaryLightIndex == worldSurf->primaryLightIndex\n\t%i, %i",
               int(DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX)), int(worldSurf->primaryLightIndex));
    return key;
}

// Builds the keys and shadow flags of the static surfaces. It returns early, leaving the tables as
// they were, when the surface or key table is missing or the list is empty.
void R_InitWorldDrawSurfs()
{
    GfxWorld *world = rgp.world;
    ASSERT(world);
    GfxWorldDpvs &dpvs = world->dpvs;
    const uint32_t count = StaticSurfaceCount(world);
    // A world whose model 0 does not start at surface 0 has no static list to key.
    if (world->modelCount > 0 && world->models && world->models[0].startSurfIndex != 0)
        return;
    if (!count || !dpvs.surfaces || !dpvs.surfaceMaterials)
        return;
    if (dpvs.surfaceCastsShadow)
        std::memset(dpvs.surfaceCastsShadow, 0, count);
    if (dpvs.surfaceCastsSunShadow)
        std::memset(dpvs.surfaceCastsSunShadow, 0, count);
    for (uint32_t i = 0; i < count; ++i) {
        const GfxSurface &surface = dpvs.surfaces[i];
        const GfxDrawSurf key = R_GetWorldSurfDrawSurf(&surface);
        // Keys are kept as 8 raw bytes each and moved with memcpy; R_WorldSurfKey reads them the
        // same way, so the table needs no particular alignment.
        std::memcpy(dpvs.surfaceMaterials + 8 * i, &key, 8);
        // The material decides; a map's own surface flag may disagree and is not trusted.
        const bool casts = surface.material && (surface.material->info.gameFlags & 0x40);
        if (dpvs.surfaceCastsShadow)
            dpvs.surfaceCastsShadow[i] = casts ? 1 : 0;
        // The sun needs both a material that casts and the surface's own flag, so a sun caster is
        // also a caster in surfaceCastsShadow when both tables exist.
        if (dpvs.surfaceCastsSunShadow)
            dpvs.surfaceCastsSunShadow[i] = casts && (surface.flags & GFX_SURFACE_CASTS_SUN_SHADOW_BIT) ? 1 : 0;
    }
    R_ResetWorldSurfaceLists();
}

GfxDrawSurf R_WorldSurfKey(uint32_t surfaceIndex)
{
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    ASSERT(surfaceIndex < dpvs.staticSurfaceCount);
    GfxDrawSurf key;
    std::memcpy(&key, dpvs.surfaceMaterials + 8 * surfaceIndex, 8);
    return key;
}

// ---- the frame's merged draw list ----

namespace {
// May be set below the array's capacity at run time; emission obeys this value, not the capacity.
int s_maxDrawSurfs = MAX_DRAWSURFS;

struct DrawSurfSource {
    const GfxDrawSurf *drawSurfs;
    int count;
};
} // namespace

int R_GetMaxDrawSurfs()
{
    return s_maxDrawSurfs;
}

void R_SetMaxDrawSurfs(int count)
{
    ASSERT(count >= 0 && count <= GFX_DRAWSURF_CAPACITY);
    s_maxDrawSurfs = count;
}

// Returns 0 when the first key differs. count must not be 0, which the merge ensures by keeping
// only sources with surfaces left.
int R_CountLeadingDrawSurfs(const GfxDrawSurf *drawSurfs, uint32_t primarySortKey, int count)
{
    ASSERT(drawSurfs);
    ASSERT(count);
    int n = 0;
    while (n < count && DrawSurf_Get(drawSurfs[n], DRAWSURF_PRIMARY_SORT_KEY) == primarySortKey)
        ++n;
    return n;
}

void R_EmitDrawSurfList(const GfxDrawSurf *drawSurfs, int count, GfxBackEndData *data)
{
    ASSERT(drawSurfs);
    if (count <= 0)
        return;
    // All or nothing: with room for 8, a list of 10 adds none.
    if (data->drawSurfCount + count > s_maxDrawSurfs) {
        R_WarnOncePerFrame(R_WARN_MAX_DRAWSURFS);
        return;
    }
    std::memcpy(data->drawSurfs + data->drawSurfCount, drawSurfs, sizeof(GfxDrawSurf) * static_cast<size_t>(count));
    data->drawSurfCount += count;
}

// Merges stages that are each sorted already. Each round finds the smallest primary sort key at
// the fronts and copies its surfaces stage by stage, so within one key the stage order decides,
// not the lower key fields.
void R_MergeAndEmitDrawSurfLists(int firstStage, int stageCount, GfxBackEndData *data)
{
    const PixNamedEventScope event("R_MergeAndEmitDrawSurfLists");
    ASSERT_MSG(stageCount >= 1 && stageCount <= DRAW_SURF_TYPE_COUNT,
               "stageCount not in [1, DRAW_SURF_TYPE_COUNT]\n\t%i not in [%i, %i]", stageCount, 1,
               int(DRAW_SURF_TYPE_COUNT));
    ASSERT(firstStage >= 0 && firstStage + stageCount <= DRAW_SURF_TYPE_COUNT);
    int room = s_maxDrawSurfs - data->drawSurfCount;
    if (room <= 0)
        return;
    DrawSurfSource sources[DRAW_SURF_TYPE_COUNT];
    int sourceCount = 0;
    for (int stage = firstStage; stage < firstStage + stageCount; ++stage) {
        int count = g_sceneDrawSurfs.drawSurfCount[stage].load(std::memory_order_acquire);
        if (room < count) {
            count = room;
            // The cut count is stored back, so later readers of the stage see the reduced number.
            // Earlier stages are served first: with room 10 and counts 7 and 6, the second is cut
            // to 3.
            g_sceneDrawSurfs.drawSurfCount[stage].store(count, std::memory_order_release);
            R_WarnOncePerFrame(R_WARN_MAX_DRAWSURFS);
        }
        if (count > 0)
            sources[sourceCount++] = {g_sceneDrawSurfs.drawSurfs[stage], count};
        room -= count;
    }
    while (sourceCount > 1) {
        // With keys 4, 4, 9 and 4, 7, the first round copies 4, 4 and then 4, and the second
        // copies 7; one source is left and its 9 goes out in one copy after the loop.
        uint32_t key = DrawSurf_Get(sources[0].drawSurfs[0], DRAWSURF_PRIMARY_SORT_KEY);
        for (int i = 1; i < sourceCount; ++i)
            key = std::min(key, DrawSurf_Get(sources[i].drawSurfs[0], DRAWSURF_PRIMARY_SORT_KEY));
        int kept = 0;
        for (int i = 0; i < sourceCount; ++i) {
            DrawSurfSource source = sources[i];
            const int k = R_CountLeadingDrawSurfs(source.drawSurfs, key, source.count);
            R_EmitDrawSurfList(source.drawSurfs, k, data);
            source.drawSurfs += k;
            source.count -= k;
            // Sources are packed in place; kept does not run ahead of i, so no unread entry is
            // overwritten.
            if (source.count > 0)
                sources[kept++] = source;
        }
        sourceCount = kept;
    }
    if (sourceCount == 1)
        R_EmitDrawSurfList(sources[0].drawSurfs, sources[0].count, data);
}

// ---- the view's stage lists ----

namespace {

// The capacity each stage's emitter is built for (the scene objects' stages 2, 5, 6, 9, 11, 18,
// 21, 23, 49, their sun stages 31 and 35, the spot-shadow tiles 37 to 48 and the effects' lit and
// emissive stages 12 to 14 and 24 to 28 included).
constexpr int s_stageCapacities[DRAW_SURF_TYPE_COUNT] = {
    4608, 4608, 2048, 3584, 3584, 1024, 1024, 512,  512,  1024, 2048, 1024, 512,  512,  512,  1024, 1024,
    1024, 1024, 1024, 1024, 1024, 0,    1024, 512,  512,  512,  512,  512,  4096, 4096, 1024, 0,    8192,
    8192, 1024, 0,    1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024,
};

// Evaluated at compile time to size the one storage array that the stages share.
constexpr int StageStorageTotal()
{
    int total = 0;
    for (int capacity : s_stageCapacities)
        total += capacity;
    return total;
}

GfxDrawSurf s_stageStorage[StageStorageTotal()];

} // namespace

int R_StageCapacity(int stage)
{
    ASSERT(static_cast<unsigned>(stage) < DRAW_SURF_TYPE_COUNT);
    return s_stageCapacities[stage];
}

void R_InitSceneDrawSurfStages()
{
    int offset = 0;
    for (int stage = 0; stage < DRAW_SURF_TYPE_COUNT; ++stage) {
        // A stage without capacity gets no pointer; R_AllocFxDrawSurf refuses it, as its count of
        // 0 is not below a maximum of 0.
        g_sceneDrawSurfs.drawSurfs[stage] = s_stageCapacities[stage] ? s_stageStorage + offset : nullptr;
        g_sceneDrawSurfs.maxDrawSurfCount[stage] = s_stageCapacities[stage];
        g_sceneDrawSurfs.drawSurfCount[stage].store(0);
        offset += s_stageCapacities[stage];
    }
}

namespace {

float s_viewOrigin[R_MAX_LOCAL_CLIENTS][3];
float s_viewForward[R_MAX_LOCAL_CLIENTS][3] = {{1.0f, 0.0f, 0.0f}};

void GetViewVector(const float (*table)[3], int localClientNum, float out[3], const float fallback[3])
{
    // A client number outside the table reads the fallback instead.
    const bool known = localClientNum >= 0 && localClientNum < R_MAX_LOCAL_CLIENTS;
    for (int i = 0; i < 3; ++i)
        out[i] = known ? table[localClientNum][i] : fallback[i];
}

} // namespace

void R_BeginCodeMeshFrame()
{
    R_ResetMeshData(CodeMesh());
    R_ResetMeshData(MarkMesh());
}

bool R_AllocCodeMeshVerts(int count, uint16_t *baseVertex)
{
    // Goes straight to the mesh, without the effects' frame limit and without a warning here.
    return count >= 0 && R_ReserveMeshVerts(CodeMesh(), count, baseVertex);
}

bool R_AllocCodeMeshIndices(int count, uint16_t **indices)
{
    return count >= 0 && R_ReserveMeshIndices(CodeMesh(), EvenIndexCount(count), indices);
}

void *R_GetCodeMeshVerts(uint16_t baseVertex)
{
    return R_GetMeshVerts(CodeMesh(), baseVertex);
}

// The meshes' vertices go where the device reads them: a buffer of the device, locked for the
// frame's writes, while loading for the renderer; the CPU block without one.
static void R_FitMeshToDevice(GfxMeshData *mesh)
{
    // With a device buffer, a set vertex pointer means the buffer is locked; it has to be unlocked
    // before a release or a new lock.
    if (mesh->vb.buffer && mesh->vb.verts)
        R_UnlockMeshVerts(mesh);
    if (!R_LoadForRendererActive()) {
        R_ReleaseMeshBuffers(mesh);
        // Without a buffer the pointer must lead to the CPU block, or later vertex writes would
        // have no target.
        mesh->vb.verts = CpuVerts(mesh);
        return;
    }
    // Buffers are made on first need and kept over frames. Each index takes 2 bytes.
    if (!mesh->vb.buffer) {
        R_CreateDynamicIndexBuffer(&mesh->indexBuffer, 2 * mesh->indexCapacity, "R_InitDynamicMesh");
        R_CreateDynamicVertexBuffer(&mesh->vb.buffer, mesh->vb.total, "Dynamic Vertex Buffer");
    }
    mesh->vb.verts = nullptr;
    R_LockMeshVerts(mesh);
}

void R_AttachFrameMeshes(GfxBackEndData *data)
{
    for (GfxMeshData *mesh : {CodeMesh(), MarkMesh()}) {
        R_ResetMeshData(mesh);
        R_FitMeshToDevice(mesh);
    }
    data->codeMeshPtr = CodeMesh();
    data->markMeshPtr = MarkMesh();
}

void R_FinishFrameMeshes()
{
    R_FinishMeshData(CodeMesh());
    R_FinishMeshData(MarkMesh());
}

void R_ReleaseFrameMeshBuffers()
{
    // Covers the meshes of both frames, not just the current one, and leaves each on its CPU block
    // so that writes still have a target.
    for (GfxMeshData *mesh : {&s_codeMeshes[0], &s_codeMeshes[1], &s_markMeshes[0], &s_markMeshes[1]}) {
        if (mesh->vb.buffer && mesh->vb.verts)
            R_UnlockMeshVerts(mesh);
        R_ReleaseMeshBuffers(mesh);
        mesh->vb.verts = CpuVerts(mesh);
    }
}

void R_SetView(int localClientNum, const float origin[3], const float forward[3])
{
    if (localClientNum < 0 || localClientNum >= R_MAX_LOCAL_CLIENTS)
        return;
    for (int i = 0; i < 3; ++i) {
        s_viewOrigin[localClientNum][i] = origin[i];
        s_viewForward[localClientNum][i] = forward[i];
    }
}

void R_GetViewOrigin(int localClientNum, float out[3])
{
    static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    GetViewVector(s_viewOrigin, localClientNum, out, kOrigin);
}

void R_GetViewForward(int localClientNum, float out[3])
{
    static const float kForward[3] = {1.0f, 0.0f, 0.0f};
    GetViewVector(s_viewForward, localClientNum, out, kForward);
}

// False means not culled: an invalid view index or scene keeps the box visible.
bool R_BoxCulledByView(int viewIndex, int scene, const float mins[3], const float maxs[3])
{
    // The visibility view's planes of that client and scene view; a view never set up has none.
    if (viewIndex < 0 || viewIndex >= GFX_MAX_CLIENT_VIEWS_DPVS || scene < 0 || scene >= SCENE_VIEW_COUNT)
        return false;
    return R_DpvsBoxCulledInView(mins, maxs, viewIndex, scene);
}



// Sorts by the whole 64-bit key, ascending. std::sort does not keep equal elements in order, but
// equal keys are identical, so the result is the same.
void R_SortStageDrawSurfKeys(GfxDrawSurf *drawSurfs, int count)
{
    if (count > 1)
        std::sort(drawSurfs, drawSurfs + count);
}
