/*
 * Decides which scene entities and dynamic entities the camera and sun-shadow views see, and
 * readies the visible ones for drawing. Linking walks an entity's box down the cell tree and sets
 * its bit in the row of each cell reached. In a frame R_InitialEntityCulling runs first and writes
 * 2 for what lies outside a view; the cell jobs then write 1 for linked entities that pass the
 * planes of a visible cell, skipping bytes already set. The two finish functions come last: they
 * turn these bytes into record visibility, pose what is still unposed, and reserve brush surfaces
 * in a shared pool.
 */
#include "gfx_d3d/r_dpvs_entity.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "cgame/cg_pose.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_static.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "xanim/xmodel.h"
#include "xanim/dobj.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_model_pose.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_dynent.h"
#include "gfx_d3d/r_warn.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"

namespace {

// Nothing here says which member is set; the row kind does. An entity found in a brush row has
// bmodel, one found in a sphere row has radius. Both link functions unlink first, so an entity
// does not sit in both kinds of row at once.
union EntLinkValue {
    float radius;
    const GfxBrushModel *bmodel;
};
EntLinkValue s_linkValue[GFX_MAX_CLIENT_VIEWS_DPVS][DPVS_SCENE_ENT_CAPACITY];

GfxDynEntModelDraw s_dynModelDraws[GFX_DYNENT_DRAW_LIST_LIMIT];
int s_dynModelDrawCount;
GfxDynEntBrushDraw s_dynBrushDraws[GFX_DYNENT_DRAW_LIST_LIMIT];
int s_dynBrushDrawCount;

// A pool handed out from the front by R_ReserveSceneSurfs and emptied as a whole by
// R_ResetSceneSurfs; single blocks are not given back. The atomic counter lets several threads
// reserve without a lock.
alignas(16) uint8_t s_sceneSurfs[SCENE_SURFS_CAPACITY];
std::atomic<int> s_sceneSurfsUsed;
int s_maxSceneSurfsSize = MAX_SCENE_SURFS_SIZE;

// Rows 0 to cellCount - 1 hold the entities linked by sphere, the next cellCount rows the brush
// models. The local clients share each row, every one in its own range of words.
uint32_t *EntRow(int row)
{
    return reinterpret_cast<uint32_t *>(rgp.world->dpvsPlanes.sceneEntCellBits) + size_t(row) * ENT_CELL_ROW_WORDS;
}

int ClientWordOffset(int localClientNum)
{
    // With 2048 entities a client takes 64 words, so client 1 starts at word 64. The entity count
    // has to be a multiple of 32 for the ranges to cover every entity.
    const int offset = localClientNum * (gfxCfg.entCount / 32);
    ASSERT(offset < ENT_CELL_ROW_WORDS);
    return offset;
}

void AssertEntLink(int localClientNum, int entnum)
{
    ASSERT(entnum != gfxCfg.entnumNone);
    ASSERT(static_cast<unsigned>(localClientNum) < static_cast<unsigned>(gfxCfg.maxClientViews));
    ASSERT(static_cast<unsigned>(entnum) < static_cast<unsigned>(gfxCfg.entCount));
}

struct FilterTarget {
    bool dynEnt;
    int localClientNum;
    int entnum; // or dynamic-entity id
    int rowBase; // entities: 0 sphere rows, cellCount brush rows; dynamic entities: the kind
    EntLinkValue value;
};

void LinkInCell(const FilterTarget &target, int cell)
{
    GfxWorld *world = rgp.world;
    // Bits count from the top of the word, so that counting leading zeros gives the index back.
    // Entity 35 is word 1, bit 0x10000000.
    const uint32_t bit = 0x80000000u >> (target.entnum & 31);
    // Dynamic entities get only their bit. They have no link byte and no stored value, because the
    // cell jobs ask for their current pose instead.
    if (target.dynEnt) {
        const uint32_t words = world->dynEntClientWordCount[target.rowBase];
        world->dynEntCellBits[target.rowBase][size_t(cell) * words + uint32_t(target.entnum) / 32] |= bit;
        return;
    }
    // The words are changed by a plain read and write and neighbouring entities share them, so
    // linking stays on the main thread.
    ASSERT(Sys_IsMainThread());
    ASSERT(gfxCfg.maxClientViews * gfxCfg.entCount <= MAX_TOTAL_ENT_COUNT);
    ASSERT(!(gfxCfg.entCount & 7));
    EntRow(target.rowBase + cell)[ClientWordOffset(target.localClientNum) + target.entnum / 32] |= bit;
    if (dpvsGlob.entityLinked[target.localClientNum])
        dpvsGlob.entityLinked[target.localClientNum][target.entnum] = 1;
    s_linkValue[target.localClientNum][target.entnum] = target.value;
}

// Walks the box down the cell tree; an axial split cuts the box so each child gets its own part.
void FilterBox(const FilterTarget &target, const uint16_t *node, const float mins[3], const float maxs[3])
{
    // A node value of 0 is a leaf outside every cell, 1 to cellCount is the leaf of cell value -
    // 1, and anything larger is a split by plane value - cellCount - 1. With 10 cells, 3 is cell 2
    // and 11 is plane 0. The front child follows two entries on; the back child is node[1] entries
    // on.
    const GfxWorld *world = rgp.world;
    const int cellCount = world->dpvsPlanes.cellCount;
    float localMins[3];
    float localMaxs[3];
    Vec3Copy(mins, localMins);
    Vec3Copy(maxs, localMaxs);
    while (*node > cellCount) {
        const int planeIndex = *node - cellCount - 1;
        // A plane index past the world's planes ends this branch of the walk without a link.
        if (planeIndex >= world->planeCount)
            return;
        const CollisionPlane *plane = &world->dpvsPlanes.planes[planeIndex];
        const int side = BoxOnPlaneSide(localMins, localMaxs, plane);
        if (side == 2) {
            node += node[1];
            continue;
        }
        if (side != 3) {
            node += 2;
            continue;
        }
        // An axial split gives each child only its part: a box from 0 to 10 cut at 4 goes on as 4
        // to 10 in front and 0 to 4 behind. This keeps later splits from linking it into cells it
        // does not touch. The front part is skipped when the box merely reaches the plane.
        if (plane->type < 3) {
            const int axis = plane->type;
            const float d = plane->dist;
            if (d < localMaxs[axis]) {
                float frontMins[3];
                Vec3Copy(localMins, frontMins);
                frontMins[axis] = d;
                FilterBox(target, node + 2, frontMins, localMaxs);
            }
            localMaxs[axis] = d;
        } else {
            // A slanted plane cannot cut an axial box into boxes, so both children get the whole
            // box. That may link an entity into a cell it only comes near, which costs a test but
            // does not lose it.
            FilterBox(target, node + 2, localMins, localMaxs);
        }
        node += node[1];
    }
    // Several branches may end in the same cell; setting a bit twice changes nothing.
    if (*node)
        LinkInCell(target, *node - 1);
}

void Filter(const FilterTarget &target, const float mins[3], const float maxs[3])
{
    const GfxWorld *world = rgp.world;
    ASSERT(world);
    // Without a cell tree, or below without the bit rows, nothing gets linked. FillRecordBytes
    // then shows such scene entities unless the initial pass found them outside.
    if (!world->dpvsPlanes.nodes || world->dpvsPlanes.cellCount <= 0)
        return;
    if (!target.dynEnt && !world->dpvsPlanes.sceneEntCellBits)
        return;
    FilterBox(target, world->dpvsPlanes.nodes, mins, maxs);
}

const float kForceNoCullColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};

void SphereBox(DebugGlobals *debug, const float origin[3], float radius, const float *color)
{
    const float mins[3] = {origin[0] - radius, origin[1] - radius, origin[2] - radius};
    const float maxs[3] = {origin[0] + radius, origin[1] + radius, origin[2] + radius};
    R_AddDebugBox(debug, mins, maxs, color);
}

bool EntityLinked(int localClientNum, int entnum)
{
    return dpvsGlob.entityLinked[localClientNum] && dpvsGlob.entityLinked[localClientNum][entnum];
}

// Index 0 means the record has no draw flags and is not excluded. The sun-shadow views are set up
// with exclude mask 1, so an entity with bit 0 in its render flags is left out of both, whatever
// its byte says.
bool Excluded(int localClientNum, int view, uint16_t drawFlagsIndex)
{
    if (!drawFlagsIndex)
        return false;
    const GfxDrawFlags *flags = R_GetDrawFlags(drawFlagsIndex);
    return flags && (flags->renderFlags & dpvsGlob.views[localClientNum][view].excludeFlags);
}

const GfxDrawFlags *DrawFlagsOf(uint16_t index)
{
    return index ? R_GetDrawFlags(index) : nullptr;
}

// Views 0-2 of a record from the entity bytes (a never-linked entity counts as seen unless the
// initial pass culled it); views 3-6 are the shadow views' bytes as they are.
template <typename Rows>
bool FillRecordBytes(Rows &rows, int index, int entnum, uint16_t drawFlagsIndex, int lc, bool keepPlacementBytes)
{
    bool any = false;
    const bool none = entnum == gfxCfg.entnumNone;
    const bool linked = !none && EntityLinked(lc, entnum);
    for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
        uint8_t byte;
        // A record without an entity number has no entity byte to read. Scene models keep what
        // already stands in their own rows; other records count as seen.
        if (none)
            byte = keepPlacementBytes ? rows[v][index] : 1;
        else {
            byte = scene.dpvs.entVisData[v][entnum];
            // No cell job visits an unlinked entity, so its byte would stay 0 and it would vanish.
            // A 0 becomes 1 here, while the 2 of the initial pass is kept.
            if (!linked && !byte)
                byte = 1;
        }
        if (Excluded(lc, v, drawFlagsIndex))
            byte = 0;
        rows[v][index] = byte;
        // Only bit 0 means visible: 1 counts, 2 (tested and outside) does not.
        any = any || (byte & 1);
    }
    for (int v = SCENE_VIEW_COUNT; v < GFX_SCENE_VIEW_BYTES_ROWS; ++v) {
        rows[v][index] = none ? 0 : scene.dpvs.entVisData[v][entnum];
        any = any || (rows[v][index] & 1);
    }
    return any;
}

template <typename Rows>
void ClearRecordBytes(Rows &rows, int index, int rowCount)
{
    for (int v = 0; v < rowCount; ++v)
        rows[v][index] = 0;
}

bool SphereOutside(const float centre[3], float radius, const DpvsClipPlane *planes, int count)
{
    return R_DpvsSphereCulledByPlanes(centre, radius, planes, count);
}

// Bounds the entity and takes it when its box is inside the planes (no planes: always).
void CullSceneDObj(GfxSceneEntity *ent, const DpvsClipPlane *planes, int count, uint8_t *bytes)
{
    GfxSceneEntity *localSceneEnt = nullptr;
    DObj *obj = nullptr;
    // This fills ent->cull.mins and maxs, so it has to come before the box test. A null result
    // leaves no pose to test or skin, and the entity's byte stays as it was.
    const DObjAnimMat *boneMatrix = R_UpdateGfxEntityBounds(ent, &localSceneEnt, &obj, true);
    if (!boneMatrix) {
        CG_SetPoseCulled(ent->pose);
        return;
    }
    if (R_DpvsBoxCulledByPlanes(ent->cull.mins, ent->cull.maxs, planes, count)) {
        CG_SetPoseCulled(ent->pose);
        return;
    }
    // Reached only with a box inside the planes. The byte is written after the skinning call, and
    // later cell jobs of this view then skip the entity, so it is not posed once for each cell it
    // spans.
    CG_SetPoseVisible(ent->pose);
    R_SkinGfxEntity(ent, localSceneEnt, obj, boneMatrix, false);
    ASSERT((ent->entnum != gfxCfg.entnumNone));
    bytes[ent->entnum] = 1;
}

void CullCellEntities(int lc, int cell, const DpvsClipPlane *planes, int planeCount, int frustumPlaneCount,
                      int viewIndex)
{
    ASSERT((frustumPlaneCount <= planeCount));
    const int cellCount = rgp.world->dpvsPlanes.cellCount;
    uint8_t *bytes = scene.dpvs.entVisData[viewIndex];
    // The frustum planes come first in the list and the initial pass has already tested them, so
    // only the ones after them are tested here. With 9 planes of which 5 are frustum planes, these
    // are planes 5 to 8. An entry without frustum planes has all of its planes tested.
    const DpvsClipPlane *extra = planes + frustumPlaneCount;
    const int extraCount = planeCount - frustumPlaneCount;
    const int offset = ClientWordOffset(lc);
    const int words = gfxCfg.entCount / 32;
    const uint32_t *sphereRow = EntRow(cell) + offset;
    for (int w = 0; w < words; ++w) {
        // Takes the highest set bit and clears it, so the loop runs once per linked entity. For
        // 0x28000000 in word 0 it yields entities 2 and 4.
        for (uint32_t bits = sphereRow[w]; bits;) {
            const int bit = __builtin_clz(bits);
            bits &= ~(0x80000000u >> bit);
            const int entnum = w * 32 + bit;
            // A nonzero byte is final for this view: 1 was accepted through another cell, 2 was
            // outside in the initial pass.
            if (bytes[entnum])
                continue;
            const uint16_t dobjIndex = scene.dpvs.sceneDObjIndex[entnum];
            if (dobjIndex != 0xFFFF && dobjIndex < GFX_SCENE_ENTITY_LIMIT) {
                GfxSceneEntity *ent = &scene.sceneDObj[dobjIndex];
                // The sphere serves until the entity's box has been computed; after that the
                // tighter box is used. The state is read atomically because jobs for other cells
                // may be bounding the same entity.
                const bool outside = ent->cull.state.load() < CULL_STATE_BOUNDED
                                         ? SphereOutside(ent->placement.origin, ent->radius, extra, extraCount)
                                         : R_DpvsBoxCulledByPlanes(ent->cull.mins, ent->cull.maxs, extra, extraCount);
                if (outside) {
                    // The byte stays 0 here, not 2, so that another cell holding the same entity
                    // can still accept it through its own planes.
                    CG_SetPoseCulled(ent->pose);
                    continue;
                }
                // The full plane list is passed, frustum planes included: the initial pass may
                // have had only the sphere, and the box can fail a plane that the sphere passed.
                CullSceneDObj(ent, planes, planeCount, bytes);
                continue;
            }
            const uint16_t modelIndex = scene.dpvs.sceneXModelIndex[entnum];
            if (modelIndex != 0xFFFF && modelIndex < GFX_SCENE_ENTITY_LIMIT) {
                const GfxSceneModel &model = scene.sceneModel[modelIndex];
                if (!SphereOutside(model.placement.origin, model.radius, extra, extraCount))
                    bytes[entnum] = 1;
            }
        }
    }
    const uint32_t *brushRow = EntRow(cellCount + cell) + offset;
    for (int w = 0; w < words; ++w) {
        for (uint32_t bits = brushRow[w]; bits;) {
            const int bit = __builtin_clz(bits);
            bits &= ~(0x80000000u >> bit);
            const int entnum = w * 32 + bit;
            if (bytes[entnum])
                continue;
            // A brush row guarantees that the stored value is a brush model. The bounds are read
            // from the model at test time, not from the link, so they are as current as its
            // writable part.
            const GfxBrushModel *bmodel = s_linkValue[lc][entnum].bmodel;
            if (!bmodel)
                continue;
            const GfxBrushModelWritable *bounds = R_BrushModelWritable(bmodel);
            if (!R_DpvsBoxCulledByPlanes(bounds->mins, bounds->maxs, extra, extraCount))
                bytes[entnum] = 1;
        }
    }
}

// The planes of a cached entry: the view's frustum planes when the entry has any, else its own.
const DpvsClipPlane *EntryPlanes(const DpvsCellCmd *cmd, uint32_t entry)
{
    return DpvsCachedCell_FrustumPlaneCount(entry) ? cmd->planes
                                                   : dpvsGlob.childPlanes + DpvsCachedCell_PlaneStart(entry);
}

// Calls fn for the linked entities of a cell whose byte is still 0. Words cover 32 ids each, so
// the last may hold more than exist: with 40 entities there are two words, and ids 40 to 63 are
// passed over.
template <typename Fn>
void ForEachDynEntInCell(int kind, int cell, const uint8_t *bytes, Fn fn)
{
    const GfxWorld *world = rgp.world;
    const uint32_t words = world->dynEntClientWordCount[kind];
    if (!world->dynEntCellBits[kind])
        return;
    const uint32_t *row = world->dynEntCellBits[kind] + size_t(cell) * words;
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t bits = row[w]; bits;) {
            const int bit = __builtin_clz(bits);
            bits &= ~(0x80000000u >> bit);
            const int id = int(w * 32) + bit;
            if (static_cast<uint32_t>(id) < world->dynEntClientCount[kind] && !bytes[id])
                fn(id);
        }
    }
}

bool DynEntVisible(int kind, int id)
{
    const GfxWorld *world = rgp.world;
    bool visible = false;
    for (int v = 0; v < SCENE_VIEW_COUNT; ++v)
        visible = visible || (world->dynEntVisData[kind][v] && world->dynEntVisData[kind][v][id]);
    return visible;
}

void ClearDynEntBytes(int kind, int id)
{
    for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
        if (rgp.world->dynEntVisData[kind][v])
            rgp.world->dynEntVisData[kind][v][id] = 0;
    }
}

} // namespace

// Overlays the view of the bounds on raw storage inside the brush model; the static assert keeps
// the two the same size. Writing through the result changes the model for everyone who shares it.
GfxBrushModelWritable *R_BrushModelWritable(GfxBrushModel *bmodel)
{
    static_assert(sizeof(GfxBrushModelWritable) == sizeof(bmodel->writable));
    return reinterpret_cast<GfxBrushModelWritable *>(bmodel->writable);
}

const GfxBrushModelWritable *R_BrushModelWritable(const GfxBrushModel *bmodel)
{
    return reinterpret_cast<const GfxBrushModelWritable *>(bmodel->writable);
}

// Links by the box around the sphere. The old links go first, because the new walk only adds bits
// and a moved entity would otherwise stay in the cells it left.
void R_DpvsLinkDObjEntity(int localClientNum, int entnum, const float origin[3], float radius)
{
    AssertEntLink(localClientNum, entnum);
    R_DpvsUnlinkEntity(localClientNum, entnum);
    float mins[3];
    float maxs[3];
    for (int k = 0; k < 3; ++k) {
        mins[k] = origin[k] - radius;
        maxs[k] = origin[k] + radius;
    }
    FilterTarget target{false, localClientNum, entnum, 0, {}};
    target.value.radius = radius;
    Filter(target, mins, maxs);
}

// Takes the bounds from the model's writable part, so these have to be brought up to date before
// linking. The row base of cellCount puts the bits into the brush rows.
void R_DpvsLinkBModelEntity(int localClientNum, int entnum, const GfxBrushModel *bmodel)
{
    AssertEntLink(localClientNum, entnum);
    ASSERT(bmodel);
    R_DpvsUnlinkEntity(localClientNum, entnum);
    FilterTarget target{false, localClientNum, entnum, rgp.world->dpvsPlanes.cellCount, {}};
    target.value.bmodel = bmodel;
    const GfxBrushModelWritable *bounds = R_BrushModelWritable(bmodel);
    Filter(target, bounds->mins, bounds->maxs);
}

// The cells of an entity are not recorded, so its bit is cleared in every row of both kinds, at a
// cost of two passes over the cells. The stored link value stays behind, which does no harm
// because it is read only through a set bit.
void R_DpvsUnlinkEntity(int localClientNum, int entnum)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(rgp.world);
    AssertEntLink(localClientNum, entnum);
    if (dpvsGlob.entityLinked[localClientNum])
        dpvsGlob.entityLinked[localClientNum][entnum] = 0;
    if (!rgp.world->dpvsPlanes.sceneEntCellBits)
        return;
    const uint32_t mask = ~(0x80000000u >> (entnum & 31));
    const int word = ClientWordOffset(localClientNum) + entnum / 32;
    for (int row = 0; row < 2 * rgp.world->dpvsPlanes.cellCount; ++row)
        EntRow(row)[word] &= mask;
}

// Clears this client's range of words in every row and leaves the other clients' ranges alone.
void R_DpvsUnlinkAllEntities(int localClientNum)
{
    ASSERT(rgp.world);
    ASSERT(static_cast<unsigned>(localClientNum) < static_cast<unsigned>(gfxCfg.maxClientViews));
    const int offset = ClientWordOffset(localClientNum);
    const int words = gfxCfg.entCount / 32;
    if (rgp.world->dpvsPlanes.sceneEntCellBits) {
        for (int row = 0; row < 2 * rgp.world->dpvsPlanes.cellCount; ++row)
            std::memset(EntRow(row) + offset, 0, size_t(words) * sizeof(uint32_t));
    }
    if (dpvsGlob.entityLinked[localClientNum])
        std::memset(dpvsGlob.entityLinked[localClientNum], 0, size_t(gfxCfg.entCount));
    std::memset(s_linkValue[localClientNum], 0, sizeof(s_linkValue[localClientNum]));
}

// Ids beyond the bits of the world's words are ignored: with 2 words, id 64 links nowhere. Such an
// entity has no byte either, since the byte arrays are sized from the same word count.
void R_DpvsLinkDynEnt(int dynEntId, int kind, const float mins[3], const float maxs[3])
{
    ASSERT(static_cast<unsigned>(kind) < GFX_DYNENT_KINDS);
    R_DpvsUnlinkDynEnt(dynEntId, kind);
    const GfxWorld *world = rgp.world;
    if (!world->dynEntCellBits[kind] || static_cast<uint32_t>(dynEntId) >= world->dynEntClientWordCount[kind] * 32)
        return;
    FilterTarget target{true, 0, dynEntId, kind, {}};
    Filter(target, mins, maxs);
}

void R_DpvsUnlinkDynEnt(int dynEntId, int kind)
{
    ASSERT(static_cast<unsigned>(kind) < GFX_DYNENT_KINDS);
    const GfxWorld *world = rgp.world;
    ASSERT(world);
    const uint32_t words = world->dynEntClientWordCount[kind];
    if (!world->dynEntCellBits[kind] || static_cast<uint32_t>(dynEntId) >= words * 32)
        return;
    const uint32_t mask = ~(0x80000000u >> (dynEntId & 31));
    for (int cell = 0; cell < world->dpvsPlanes.cellCount; ++cell)
        world->dynEntCellBits[kind][size_t(cell) * words + uint32_t(dynEntId) / 32] &= mask;
}

bool R_DpvsEntityLinkedInCell(int localClientNum, int entnum, int cellIndex, bool brushRow)
{
    if (!rgp.world->dpvsPlanes.sceneEntCellBits)
        return false;
    const int row = (brushRow ? rgp.world->dpvsPlanes.cellCount : 0) + cellIndex;
    return EntRow(row)[ClientWordOffset(localClientNum) + entnum / 32] & (0x80000000u >> (entnum & 31));
}

bool R_DpvsDynEntLinkedInCell(int dynEntId, int kind, int cellIndex)
{
    const GfxWorld *world = rgp.world;
    const uint32_t words = world->dynEntClientWordCount[kind];
    return world->dynEntCellBits[kind][size_t(cellIndex) * words + uint32_t(dynEntId) / 32] &
           (0x80000000u >> (dynEntId & 31));
}

// Tests a bare placement against the three views and writes the codes used for entity bytes, 1
// inside and 2 outside. Because 0 is not written, no cell job is needed to settle the result. A
// view without planes counts as inside; the return value tells whether at least one view may see
// the sphere.
bool R_DpvsCullXModelPlacement(const float origin[3], float radius, uint8_t outBytes[3])
{
    const int lc = scene.dpvs.localClientNum;
    bool anyInside = false;
    for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
        const DpvsViewState &view = dpvsGlob.views[lc][v];
        const bool outside = R_DpvsSphereCulledByPlanes(origin, radius, view.frustumPlanes, view.frustumPlaneCount);
        outBytes[v] = outside ? 2 : 1;
        anyInside = anyInside || !outside;
    }
    return anyInside;
}

// Compares each record with the whole frustum of each view before the cell jobs run. It mostly
// writes 2 for outside and leaves 0, undecided, for the cells to settle; only records exempt from
// culling get their 1 here. Running it after the jobs would overwrite what they accepted.
void R_InitialEntityCulling()
{
    const PixNamedEventScope event("R_InitialEntityCulling");
    ASSERT(Sys_IsMainThread());
    const int lc = scene.dpvs.localClientNum;
    const uint32_t dobjCount = std::min<uint32_t>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < dobjCount; ++i) {
        GfxSceneEntity *ent = &scene.sceneDObj[i];
        // Without a valid entity number there is no byte to write; R_DpvsFinishSceneEnts deals
        // with these records.
        if (ent->entnum == gfxCfg.entnumNone || ent->entnum >= gfxCfg.entCount)
            continue;
        const GfxDrawFlags *flags = DrawFlagsOf(ent->drawFlagsIndex);
        const uint32_t renderFlags = flags ? flags->renderFlags : 0;
        const bool noCull = (renderFlags & GFX_RENDER_FLAG_NO_CULL) != 0;
        if (noCull && Dvar_GetBool(r_showForceNoCull))
            SphereBox(R_GetFrameDebugGlobals(), ent->placement.origin, ent->radius, kForceNoCullColor);
        bool special = false;
        bool allCulled = true;
        for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
            uint8_t *bytes = scene.dpvs.entVisData[v];
            const DpvsViewState &view = dpvsGlob.views[lc][v];
            // With no planes the box test cannot fail, so the entity is bounded, skinned and
            // marked for the camera at once, even if no visible cell holds it. The sun views below
            // still cull it normally.
            if (v == SCENE_VIEW_CAMERA && noCull) {
                special = true;
                CullSceneDObj(ent, nullptr, 0, bytes);
                continue;
            }
            // Here only the sphere against the camera frustum decides. The planes of the cells are
            // bypassed, because the byte ends up nonzero either way unless there is no pose.
            if (v == SCENE_VIEW_CAMERA && (renderFlags & GFX_RENDER_FLAG_SPHERE_CULL_CAMERA)) {
                special = true;
                if (SphereOutside(ent->placement.origin, ent->radius, view.frustumPlanes, view.frustumPlaneCount))
                    bytes[ent->entnum] = 2;
                else
                    CullSceneDObj(ent, nullptr, 0, bytes);
                continue;
            }
            // Read again for each view, since the camera step above may have computed the box in
            // the meantime and the sun views can then use it.
            const int state = ent->cull.state.load();
            bool outside;
            if (state == CULL_STATE_DONE)
                outside = true;
            else if (state < CULL_STATE_BOUNDED)
                outside = SphereOutside(ent->placement.origin, ent->radius, view.frustumPlanes, view.frustumPlaneCount);
            else
                outside = R_DpvsBoxCulledByPlanes(ent->cull.mins, ent->cull.maxs, view.frustumPlanes,
                                                  view.frustumPlaneCount);
            if (outside)
                bytes[ent->entnum] = 2;
            else
                allCulled = false;
        }
        // In the special cases CullSceneDObj may already have marked the pose visible, and that
        // has to stand.
        if (allCulled && !special)
            CG_SetPoseCulled(ent->pose);
    }
    const uint32_t modelCount = std::min<uint32_t>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < modelCount; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if (model.entnum == gfxCfg.entnumNone || model.entnum >= gfxCfg.entCount)
            continue;
        const GfxDrawFlags *flags = DrawFlagsOf(model.drawFlagsIndex);
        // Only the camera byte is forced to 1. The sun-shadow bytes stay 0, so for those views the
        // cell jobs decide.
        if (flags && (flags->renderFlags & GFX_RENDER_FLAG_NO_CULL)) {
            scene.dpvs.entVisData[SCENE_VIEW_CAMERA][model.entnum] = 1;
            continue;
        }
        for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
            const DpvsViewState &view = dpvsGlob.views[lc][v];
            if (SphereOutside(model.placement.origin, model.radius, view.frustumPlanes, view.frustumPlaneCount))
                scene.dpvs.entVisData[v][model.entnum] = 2;
        }
    }
    const uint32_t brushCount = std::min<uint32_t>(scene.sceneBrushCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < brushCount; ++i) {
        const GfxSceneBrush &brush = scene.sceneBrush[i];
        if (!brush.bmodel || brush.entnum >= gfxCfg.entCount)
            continue;
        const GfxBrushModelWritable *bounds = R_BrushModelWritable(brush.bmodel);
        for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
            const DpvsViewState &view = dpvsGlob.views[lc][v];
            if (R_DpvsBoxCulledByPlanes(bounds->mins, bounds->maxs, view.frustumPlanes, view.frustumPlaneCount))
                scene.dpvs.entVisData[v][brush.entnum] = 2;
        }
    }
    const int glassCount = std::min(scene.sceneGlassBrushCount, static_cast<int>(GFX_SCENE_ENTITY_LIMIT));
    // Glass brushes get no view test: each starts as seen, and the finish pass clears those whose
    // surfaces it cannot reserve.
    for (int i = 0; i < glassCount; ++i)
        scene.sceneGlassBrushVisData[i] = 1;
}

// One job covers a run of cached cell entries for one view. Jobs for different cells may meet the
// same entity, which then already has its byte or gets the same 1 once more.
void R_DpvsSceneEntCellsCmd(void *data)
{
    const DpvsCellCmd *cmd = static_cast<const DpvsCellCmd *>(data);
    const int lc = scene.dpvs.localClientNum;
    ASSERT(lc < gfxCfg.maxClientViews && lc < GFX_MAX_CLIENT_VIEWS_DPVS);
    if (!rgp.world->dpvsPlanes.sceneEntCellBits)
        return;
    for (int i = 0; i < cmd->cachedCellCount; ++i) {
        const uint32_t entry = dpvsGlob.cachedCells[cmd->first + i];
        const int cell = DpvsCachedCell_Cell(entry);
        if (cell >= rgp.world->dpvsPlanes.cellCount)
            continue;
        CullCellEntities(lc, cell, EntryPlanes(cmd, entry), DpvsCachedCell_PlaneCount(entry),
                         DpvsCachedCell_FrustumPlaneCount(entry), cmd->viewIndex);
    }
}

void R_DpvsDynModelCellsCmd(void *data)
{
    if (!Dvar_GetBool(r_drawDynEnts))
        return;
    const DpvsCellCmd *cmd = static_cast<const DpvsCellCmd *>(data);
    ASSERT(cmd->type == 1);
    ASSERT((cmd->cachedCellCount));
    uint8_t *bytes = rgp.world->dynEntVisData[0][cmd->viewIndex];
    if (!bytes)
        return;
    for (int i = 0; i < cmd->cachedCellCount; ++i) {
        const uint32_t entry = dpvsGlob.cachedCells[cmd->first + i];
        const int cell = DpvsCachedCell_Cell(entry);
        ASSERT(cell < rgp.world->dpvsPlanes.cellCount);
        const DpvsClipPlane *planes = EntryPlanes(cmd, entry);
        const int planeCount = DpvsCachedCell_PlaneCount(entry);
        ForEachDynEntInCell(0, cell, bytes, [&](int id) {
            // An entry without planes shows the whole cell, so what is linked there is taken
            // without asking for its pose.
            if (!planeCount) {
                bytes[id] = 1;
                return;
            }
            float centre[3];
            float radius;
            // An entity without a pose sphere keeps its 0 and is not drawn through this cell.
            if (!R_DynEntPoseSphere(id, 0, centre, &radius))
                return;
            if (!R_DpvsSphereCulledByPlanes(centre, radius, planes, planeCount))
                bytes[id] = 1;
        });
    }
}

void R_DpvsDynBrushCellsCmd(void *data)
{
    if (!Dvar_GetBool(r_drawDynEnts))
        return;
    const DpvsCellCmd *cmd = static_cast<const DpvsCellCmd *>(data);
    ASSERT(cmd->type == 1);
    uint8_t *bytes = rgp.world->dynEntVisData[1][cmd->viewIndex];
    if (!bytes)
        return;
    // The job sets its own view on the thread that runs it and puts the old one back at the end,
    // because the thread may be in the middle of other work for another view. An early return
    // added to the loop would have to restore it too.
    const unsigned savedView = g_viewIndex;
    DpvsViewState *savedState = g_dpvsView;
    R_DpvsSetViewContext(scene.dpvs.localClientNum, cmd->viewIndex);
    for (int i = 0; i < cmd->cachedCellCount; ++i) {
        const uint32_t entry = dpvsGlob.cachedCells[cmd->first + i];
        const int cell = DpvsCachedCell_Cell(entry);
        if (cell >= rgp.world->dpvsPlanes.cellCount)
            continue;
        const DpvsClipPlane *planes = EntryPlanes(cmd, entry);
        const int planeCount = DpvsCachedCell_PlaneCount(entry);
        ForEachDynEntInCell(1, cell, bytes, [&](int id) {
            // The brush sits where its client pose puts it.
            float mins[3];
            float maxs[3];
            if (!R_DynEntBrushBounds(id, R_DynEntBrushModel(id), mins, maxs))
                return;
            if (!R_DpvsBoxCulledByPlanes(mins, maxs, planes, planeCount))
                bytes[id] = 1;
        });
    }
    g_viewIndex = savedView;
    g_dpvsView = savedState;
}

// Reserves one block: the optional 120 source bytes, the placement with a scale of 1, then one
// reference per surface. The references point back into the block and out names where they begin.
// On failure it returns false, leaves out as it was, and the callers drop the record.
bool R_DpvsReserveBModelSurfs(const void *source, uint16_t *out, const GfxBrushModel *bmodel,
                              const GfxPlacement *placement)
{
    ASSERT((bmodel->surfaceCount));
    // A map's brush model naming surfaces past the world's draws nothing.
    const int64_t end = int64_t(bmodel->startSurfIndex) + int64_t(bmodel->surfaceCount);
    // The end was summed in 64 bits, so a large start and count cannot wrap around and slip under
    // the surface count.
    if (bmodel->startSurfIndex < 0 || end > rgp.world->surfaceCount || !rgp.world->dpvs.surfaces)
        return false;
    // The 32 bytes are the placement, seven floats, plus the scale. The sum has to match the
    // copies below byte for byte, since nothing checks the writes against the block's end.
    const int size = int(bmodel->surfaceCount) * int(sizeof(GfxBModelSurfRef)) + 32 + (source ? 120 : 0);
    uint8_t *at = R_ReserveSceneSurfs(size, nullptr);
    if (!at) {
        R_WarnOncePerFrame(R_WARN_MAX_SCENE_SURFS_SIZE, MAX_SCENE_SURFS_SIZE);
        return false;
    }
    const uint8_t *copiedSource = nullptr;
    if (source) {
        std::memcpy(at, source, 120);
        copiedSource = at;
        at += 120;
    }
    const uint8_t *placementAt = at;
    std::memcpy(at, placement, sizeof(GfxPlacement));
    at += sizeof(GfxPlacement);
    // The scale has to follow the placement directly, because the surface references read the two
    // together as one GfxScaledPlacement.
    const float one = 1.0f;
    std::memcpy(at, &one, 4);
    at += 4;
    // The id is taken after the header, so it leads to the first reference. A block starting at
    // byte 64 without a source has its references at 96, giving id 24; with a source they start at
    // 216, giving 54. Counting in units of 4 bytes lets a 16-bit id reach byte 262140.
    const int surfId = static_cast<int>(at - s_sceneSurfs);
    ASSERT((!(surfId & 3)));
    *out = static_cast<uint16_t>(surfId / 4);
    const GfxSurface *surfaces = rgp.world->dpvs.surfaces;
    for (uint32_t i = 0; i < bmodel->surfaceCount; ++i) {
        // The pointers lead into the pool and the world's surface array, so a reference is good
        // only until the pool is reset and used again.
        const GfxBModelSurfRef entry = {reinterpret_cast<const GfxScaledPlacement *>(placementAt),
                                        surfaces + bmodel->startSurfIndex + int(i),
                                        reinterpret_cast<const GfxShaderConstantSet *>(copiedSource)};
        std::memcpy(at, &entry, sizeof(entry));
        at += sizeof(entry);
    }
    return true;
}

// Claims the range first and checks afterwards, which is what makes it work from several threads.
// A failed claim is not taken back: with a limit of 1000 and 960 used, a request for 64 gets null
// and leaves the counter at 1024, so later requests fail as well until the reset. Sizes in
// multiples of 4 keep every start aligned for the ids.
uint8_t *R_ReserveSceneSurfs(int size, int *startOut)
{
    ASSERT(size > 0 && !(size & 3));
    const int start = s_sceneSurfsUsed.fetch_add(size);
    if (start > s_maxSceneSurfsSize - size)
        return nullptr;
    ASSERT((!(start & 3)));
    if (startOut)
        *startOut = start;
    return s_sceneSurfs + start;
}

const void *R_SceneSurfsBase()
{
    return s_sceneSurfs;
}

// Negative values become 0, at which every request fails, and the pool's real capacity is the
// upper bound.
void R_SetMaxSceneSurfsSize(int bytes)
{
    s_maxSceneSurfsSize = std::min(std::max(bytes, 0), static_cast<int>(SCENE_SURFS_CAPACITY));
}

// Overwrites the used part of the pool with one byte value. It has to run when no reference is
// read any more, and before R_ResetSceneSurfs, after which the used size is 0.
void R_MarkConsumedSceneSurfs(uint8_t mark)
{
    std::memset(s_sceneSurfs, mark, static_cast<size_t>(R_GetSceneSurfsUsed()));
}

// The brush draw list holds ids into the pool, so it is emptied together with it.
void R_ResetSceneSurfs()
{
    s_sceneSurfsUsed.store(0);
    R_DpvsClearDynEntDrawLists();
}

void R_DpvsClearDynEntDrawLists()
{
    s_dynModelDrawCount = 0;
    s_dynBrushDrawCount = 0;
}

int R_GetSceneSurfsUsed()
{
    // Failed reservations push the counter past the limit, so it is cut back to the part that can
    // hold data.
    return std::min(s_sceneSurfsUsed.load(), s_maxSceneSurfsSize);
}

// Runs after the cell jobs and rebuilds both draw lists from their bytes. An entity gets one entry
// however many views see it; the bytes still tell which views those are.
void R_DpvsFinishDynEnts(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("draw all dyn ent");
    GfxWorld *world = rgp.world;
    ASSERT(world);
    R_DpvsClearDynEntDrawLists();
    for (int kind = 0; kind < GFX_DYNENT_KINDS; ++kind) {
        if (!world->dynEntVisData[kind][SCENE_VIEW_CAMERA])
            continue;
        // The bytes cover 32 entities per word, so the smaller of the two counts keeps the loop
        // inside both.
        const uint32_t count = std::min<uint32_t>(world->dynEntClientCount[kind], world->dynEntClientWordCount[kind] * 32);
        for (uint32_t id = 0; id < count; ++id) {
            bool visible = DynEntVisible(kind, int(id));
            if (R_DynEntCastsSpotShadow(viewInfo, int(id), kind)) {
                // Bit 2 marks a caster for the spot shadow without claiming that the camera sees
                // it: an unseen caster has 4, a seen one 5. Either way it needs a draw entry.
                world->dynEntVisData[kind][SCENE_VIEW_CAMERA][id] |= 4;
                visible = true;
            }
            if (!visible)
                continue;
            if (kind == 0) {
                const XModel *model = R_DynEntModel(int(id));
                GfxDynEntModelDraw draw{0, static_cast<uint16_t>(id), 0xFF00};
                // With no model, no room or no draw info the bytes are cleared as well, so that
                // later readers do not take the entity for visible when it has no entry in the
                // list.
                if (!model || s_dynModelDrawCount >= GFX_DYNENT_DRAW_LIST_LIMIT ||
                    !R_ResolveDynEntModelDrawInfo(int(id), model, &draw.drawInfo)) {
                    ClearDynEntBytes(0, int(id));
                    continue;
                }
                s_dynModelDraws[s_dynModelDrawCount++] = draw;
            } else {
                const GfxBrushModel *bmodel = R_DynEntBrushModel(int(id));
                if (!bmodel || !bmodel->surfaceCount)
                    continue;
                GfxDynEntBrushDraw draw{0, static_cast<uint16_t>(id)};
                GfxPlacement placement{{0, 0, 0, 1}, {0, 0, 0}};
                // The placement starts as the identity and is filled from the entity's pose. The
                // list's limit is checked before the reservation, so a full list does not use up
                // pool space.
                if (!R_DynEntBrushPlacement(int(id), &placement) || s_dynBrushDrawCount >= GFX_DYNENT_DRAW_LIST_LIMIT ||
                    !R_DpvsReserveBModelSurfs(nullptr, &draw.surfId, bmodel, &placement)) {
                    ClearDynEntBytes(1, int(id));
                    continue;
                }
                s_dynBrushDraws[s_dynBrushDrawCount++] = draw;
            }
        }
    }
    // The frame's copies of the switches, so that the lists agree with the frame's other passes.
    if (!g_frameDraw.drawXModels)
        s_dynModelDrawCount = 0;
    if (!g_frameDraw.drawBModels)
        s_dynBrushDrawCount = 0;
}

// Runs after the cell jobs, when the entity bytes are final. It copies them into rows indexed by
// scene record, finishes the pose or draw data of visible records, and clears a record whose data
// cannot be made, so that visible comes to mean ready to draw.
void R_DpvsFinishSceneEnts(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("draw all scene ent");
    const int lc = scene.dpvs.localClientNum;
    ASSERT((scene.dpvs.localClientNum == viewInfo->localClientNum));
    ASSERT(lc < GFX_MAX_CLIENT_VIEWS);
    const uint32_t dobjCount = std::min<uint32_t>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < dobjCount; ++i) {
        GfxSceneEntity *ent = &scene.sceneDObj[i];
        // A number that is out of range has no entity bytes, so the record is hidden in every row.
        // The special number for none goes on, since FillRecordBytes handles it.
        if (ent->entnum != gfxCfg.entnumNone && ent->entnum >= gfxCfg.entCount) {
            ClearRecordBytes(scene.sceneDObjVisData, int(i), GFX_SCENE_VIEW_BYTES_ROWS);
            continue;
        }
        const bool any = FillRecordBytes(scene.sceneDObjVisData, int(i), ent->entnum, ent->drawFlagsIndex, lc, false);
        // Catches visible entities that no cell job has posed, such as those never linked or
        // without an entity number.
        if (any && ent->cull.state.load() < CULL_STATE_DONE) {
            if (!R_BoundAndSkinSceneEntity(ent))
                ClearRecordBytes(scene.sceneDObjVisData, int(i), GFX_SCENE_VIEW_BYTES_ROWS);
            else
                ASSERT_MSG((ent->cull.state.load()) >= (CULL_STATE_BOUNDED),
                           "sceneEnt->cull.state >= CULL_STATE_BOUNDED\n\t%i, %i", ent->cull.state.load(),
                           int(CULL_STATE_BOUNDED));
        }
    }
    const uint32_t modelCount = std::min<uint32_t>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < modelCount; ++i) {
        GfxSceneModel *model = &scene.sceneModel[i];
        if (model->entnum != gfxCfg.entnumNone && model->entnum >= gfxCfg.entCount) {
            ClearRecordBytes(scene.sceneModelVisData, int(i), GFX_SCENE_VIEW_BYTES_ROWS);
            continue;
        }
        // The last argument keeps the bytes already in the rows for models without an entity
        // number; DObjs above pass false and count as seen in that case.
        const bool any =
            FillRecordBytes(scene.sceneModelVisData, int(i), model->entnum, model->drawFlagsIndex, lc, true);
        if (any && !R_ResolveSceneModelDrawInfo(&model->info, model->model, model->obj, model->pose, &model->placement,
                                                model->scale, model->drawFlagsIndex))
            ClearRecordBytes(scene.sceneModelVisData, int(i), GFX_SCENE_VIEW_BYTES_ROWS);
    }
    const uint32_t brushCount = std::min<uint32_t>(scene.sceneBrushCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < brushCount; ++i) {
        GfxSceneBrush *brush = &scene.sceneBrush[i];
        const int entnum = brush->entnum;
        // Unlike the other two kinds, a brush without an entity number is hidden, not shown.
        if (entnum == gfxCfg.entnumNone || entnum >= gfxCfg.entCount || !brush->bmodel) {
            ClearRecordBytes(scene.sceneBrushVisData, int(i), GFX_SCENE_BRUSH_VIS_ROWS);
            continue;
        }
        const bool linked = EntityLinked(lc, entnum);
        bool visible = false;
        for (int v = 0; v < SCENE_VIEW_COUNT; ++v) {
            uint8_t byte = scene.dpvs.entVisData[v][entnum];
            // The same rule as for other records: never linked and not found outside counts as
            // seen.
            if (!linked && !byte)
                byte = 1;
            scene.sceneBrushVisData[v][i] = byte;
            visible = visible || (byte & 1);
        }
        // A brush that only casts the spot shadow gets bit 2 in its camera byte and still needs
        // its surfaces, hence visible is set.
        if (R_EntityCastsSpotShadow(viewInfo, entnum)) {
            scene.sceneBrushVisData[SCENE_VIEW_CAMERA][i] |= 4;
            visible = true;
        }
        // Surfaces are reserved once for all views. Since visState receives the pool id only on
        // success, a brush that fails has its rows cleared and the old id is not used.
        if (visible && (!brush->bmodel->surfaceCount ||
                        !R_DpvsReserveBModelSurfs(nullptr, &brush->visState, brush->bmodel, &brush->placement)))
            ClearRecordBytes(scene.sceneBrushVisData, int(i), GFX_SCENE_BRUSH_VIS_ROWS);
    }
    const int glassCount = std::min(scene.sceneGlassBrushCount, static_cast<int>(GFX_SCENE_ENTITY_LIMIT));
    for (int i = 0; i < glassCount; ++i) {
        GfxSceneGlassBrush *glass = &scene.sceneGlassBrush[i];
        if (!(scene.sceneGlassBrushVisData[i] & 1))
            continue;
        // A glass brush stores its rotation and origin apart, so a placement is put together for
        // the copy into the pool.
        GfxPlacement placement;
        std::memcpy(placement.quat, glass->quat, sizeof(placement.quat));
        Vec3Copy(glass->origin, placement.origin);
        if (!glass->bmodel || !glass->bmodel->surfaceCount ||
            !R_DpvsReserveBModelSurfs(nullptr, &glass->surfId, glass->bmodel, &placement))
            scene.sceneGlassBrushVisData[i] = 0;
    }
}

// Hands out the static list itself, not a copy; it holds until the next clear or
// R_DpvsFinishDynEnts.
int R_GetDynEntModelDraws(const GfxDynEntModelDraw **out)
{
    *out = s_dynModelDraws;
    return s_dynModelDrawCount;
}

int R_GetDynEntBrushDraws(const GfxDynEntBrushDraw **out)
{
    *out = s_dynBrushDraws;
    return s_dynBrushDrawCount;
}

namespace {

const float kSeenColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kCulledColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kNameScale = 0.25f;

bool WithinDistance(const float a[3], const float b[3], float distance)
{
    float d[3];
    Vec3Sub(a, b, d);
    return Vec3Dot(d, d) <= distance * distance;
}

// Compares the whole byte with 1, so both an untouched 0 and a culled 2 come out red.
const float *VisibilityColor(uint8_t visible)
{
    return visible == 1 ? kSeenColor : kCulledColor;
}

void ShowModelNames(DebugGlobals *debug, const float viewOrigin[3])
{
    char text[256];
    const float entDist = Dvar_GetFloat(r_showDObjModelNamesDist);
    const int entCount = std::min<int>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    // The distance is part of the loop condition, so a value of 0 or less turns the names off. The
    // text gives record index, entity number, model count and root model name.
    for (int i = 0; entDist > 0.0f && i < entCount; ++i) {
        const GfxSceneEntity &ent = scene.sceneDObj[i];
        if (!ent.obj || !ent.obj->numModels || !WithinDistance(ent.placement.origin, viewOrigin, entDist))
            continue;
        std::snprintf(text, sizeof(text), "%d:%d:%d:%s", i, ent.entnum, ent.obj->numModels,
                      DObjGetRootModelName(ent.obj));
        R_AddDebugString(debug, ent.placement.origin, VisibilityColor(scene.sceneDObjVisData[SCENE_VIEW_CAMERA][i]),
                         kNameScale, text);
    }
    const float modelDist = Dvar_GetFloat(r_showEntModelNamesDist);
    const int modelCount = std::min<int>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (int i = 0; modelDist > 0.0f && i < modelCount; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if (!model.model || !WithinDistance(model.placement.origin, viewOrigin, modelDist))
            continue;
        std::snprintf(text, sizeof(text), "%d:%d:%s", i, model.entnum, model.model->name ? model.model->name : "");
        R_AddDebugString(debug, model.placement.origin,
                         VisibilityColor(scene.sceneModelVisData[SCENE_VIEW_CAMERA][i]), kNameScale, text);
    }
}

void ShowCulledModels(DebugGlobals *debug, int view)
{
    // A negative entity number shows every record; any other limits both loops to that one entity.
    const int only = Dvar_GetInt(r_showCullXmodelsEntNum);
    const int entCount = std::min<int>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (int i = 0; i < entCount; ++i) {
        const GfxSceneEntity &ent = scene.sceneDObj[i];
        if (only >= 0 && ent.entnum != only)
            continue;
        const float *color = VisibilityColor(scene.sceneDObjVisData[view][i]);
        SphereBox(debug, ent.placement.origin, ent.radius, color);
        // The box is drawn on top of the sphere only once the cull state shows that it has been
        // computed; before that its values mean nothing.
        if (ent.cull.state.load() > CULL_STATE_BOUNDED_PENDING)
            R_AddDebugBox(debug, ent.cull.mins, ent.cull.maxs, color);
    }
    const int modelCount = std::min<int>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (int i = 0; i < modelCount; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if (only >= 0 && model.entnum != only)
            continue;
        SphereBox(debug, model.placement.origin, model.radius, VisibilityColor(scene.sceneModelVisData[view][i]));
    }
}

void ShowCulledBrushes(DebugGlobals *debug, int view)
{
    const int count = std::min<int>(scene.sceneBrushCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (int i = 0; i < count; ++i) {
        const GfxSceneBrush &brush = scene.sceneBrush[i];
        if (!brush.bmodel)
            continue;
        const GfxBrushModelWritable *bounds = R_BrushModelWritable(brush.bmodel);
        R_AddDebugBox(debug, bounds->mins, bounds->maxs, VisibilityColor(scene.sceneBrushVisData[view][i]));
    }
}

} // namespace

// Draws from the record rows, so it shows this frame's result only after R_DpvsFinishSceneEnts.
// The two view dvars count from 1: 0 is off, 1 shows row 0, the camera, and 2 and 3 show the
// sun-shadow views. Values past the rows a brush record has are ignored for models too.
void R_DpvsShowEntityCulling(const float viewOrigin[3])
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    ShowModelNames(debug, viewOrigin);
    const int modelView = Dvar_GetInt(r_showCullXModels);
    if (modelView >= 1 && modelView <= GFX_SCENE_BRUSH_VIS_ROWS)
        ShowCulledModels(debug, modelView - 1);
    const int brushView = Dvar_GetInt(r_showCullBModels);
    if (brushView >= 1 && brushView <= GFX_SCENE_BRUSH_VIS_ROWS)
        ShowCulledBrushes(debug, brushView - 1);
}
