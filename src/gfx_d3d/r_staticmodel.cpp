/*
 * Builds the world's static models from the map's misc_model entities and files them in the cells'
 * AABB trees. The work runs in stages over the parallel arrays smodelDrawInsts and smodelInsts in
 * s_world.dpvs: creation from the entity text, lighting records matched by smid, reflection probes
 * chosen from the lighting origins, then sorting and filing. Each stage reads what the earlier
 * ones stored, so the order matters: light and probe are sort keys, and the trees hold indexes
 * into the sorted arrays. Tree work is done on growable copies, which are written back to hunk
 * memory at the end.
 */
#include "gfx_d3d/r_staticmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_cells.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_model.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

namespace {

// A lighting record as it lies in the map lump; smid ties it to the entity with the same "smid"
// key.
struct DiskStaticModelLighting {
    int32_t smid;
    float lightingOrigin[3];
    uint16_t lightGridEntry;
    uint8_t primaryLightIndex;
    uint8_t lightingByte;
    uint8_t unused[4];
};
// The lump is counted in units of the constant but stepped through by sizeof, so the two must
// agree: 4 + 12 + 2 + 1 + 1 + 4 = 24 bytes with no padding.
static_assert(sizeof(DiskStaticModelLighting) == GFX_STATIC_MODEL_LIGHTING_SIZE);

// A parsed entity: its pairs with the classname in slot 0 (an empty key until one is seen).
struct SpawnEntity {
    std::vector<std::pair<std::string, std::string>> pairs;
    bool hasClassname = false;

    // The result points into this entity's own strings, so the entity must stay alive and
    // unchanged while the view is used.
    std::vector<GfxSpawnPair> View() const
    {
        std::vector<GfxSpawnPair> out;
        for (const auto &[key, value] : pairs)
            out.push_back({key.c_str(), value.c_str()});
        return out;
    }
};

// Starts at 1 because slot 0 is kept for the classname. When a key is repeated the first one wins;
// null means the key is absent.
const char *FindKey(int pairCount, const char *key, const GfxSpawnPair *pairs)
{
    for (int i = 1; i < pairCount; ++i)
        if (!I_stricmp(pairs[i].key, key))
            return pairs[i].value;
    return nullptr;
}

// Takes one entity per turn until the parser hands back null. The final entity is still kept if it
// had pairs, while an empty entity with more text after it is kept without a classname, which
// R_LoadEntities then rejects.
std::vector<SpawnEntity> ParseEntities()
{
    int size = 0;
    const char *text = Com_GetBspEntityString(&size);
    std::vector<SpawnEntity> entities;
    while (text) {
        SpawnEntity entity;
        // Reserves slot 0, so the classname ends up there wherever it stands in the text and the
        // other pairs keep their order.
        entity.pairs.emplace_back("", "");
        size_t pairCount = 0;
        text = R_ParseFirstEntity(text, "R_LoadEntities", [&](const char *key, const char *value) {
            ++pairCount;
            // Storing stops at the limit but counting goes on, so the check after the parse still
            // sees the overflow.
            if (entity.pairs.size() > GFX_MAX_SPAWN_VARS)
                return;
            // Only the first classname takes slot 0; a second one is appended like an ordinary
            // pair.
            if (!I_stricmp(key, "classname") && !entity.hasClassname) {
                entity.pairs[0] = {key, value};
                entity.hasClassname = true;
            } else {
                entity.pairs.emplace_back(key, value);
            }
        });
        if (!pairCount && !text)
            break;
        if (pairCount > GFX_MAX_SPAWN_VARS)
            Com_Error(ERR_DROP, "\x15" "ERROR: R_LoadEntities: MAX_SPAWN_VARS (%i) reached\n", GFX_MAX_SPAWN_VARS);
        entities.push_back(std::move(entity));
    }
    return entities;
}

// Leaves the box inside out, so the first AddBox replaces every bound. Until then mins > maxs
// marks it as empty.
void ClearBox(float *mins, float *maxs)
{
    for (int a = 0; a < 3; ++a) {
        mins[a] = INFINITY;
        maxs[a] = -INFINITY;
    }
}

// Grows the output box in place. fmin and fmax return the other operand when one is NaN, so a NaN
// bound leaves the output bound as it was.
void AddBox(const float *mins, const float *maxs, float *outMins, float *outMaxs)
{
    for (int a = 0; a < 3; ++a) {
        outMins[a] = std::fmin(outMins[a], mins[a]);
        outMaxs[a] = std::fmax(outMaxs[a], maxs[a]);
    }
}

// One material with the 0x40 bit, in any LOD, is enough for false. A model with no LODs, no skins
// or only null materials gives true.
bool ModelCastsNoShadowByMaterial(const XModel *model)
{
    for (int lod = 0; lod < XModelGetNumLods(model) && lod < MAX_LODS; ++lod) {
        Material **skins = XModelGetSkins(model, lod);
        const int count = XModelGetSurfCount(model, lod);
        for (int s = 0; skins && s < count; ++s)
            if (skins[s] && (skins[s]->info.gameFlags & 0x40))
                return false;
    }
    return true;
}

// Fills origin and model for one misc_model entity. False means the entity is to be skipped
// without a message; true guarantees a usable model, if need be the default one. The fatal cases
// rely on ERR_DROP not returning, since name is used right after its null check.
bool R_CheckValidStaticModel(float *origin, const GfxSpawnPair *pairs, int pairCount, XModel **model)
{
    if (!R_GetEntityKeyVec3(origin, "origin", "0 0 0", pairs, pairCount))
        Com_Error(ERR_DROP, "\x15" "ERROR: R_CheckValidStaticModel: no origin specified");
    if (!Vec3IsFinite(origin))
        Com_Error(ERR_DROP, "\x15" "ERROR: R_CheckValidStaticModel: bad origin in misc_model");
    // The key's presence alone decides, so "bake" "0" skips the entity as well.
    if (FindKey(pairCount, "bake", pairs))
        return false;
    const char *name = FindKey(pairCount, "model", pairs);
    if (!name)
        Com_Error(ERR_DROP, "\x15" "ERROR: R_CheckValidStaticModel: no model specified in misc_model at (%.0f %.0f %.0f)",
                  origin[0], origin[1], origin[2]);
    // Drops seven characters, the folder and its separator: "xmodel/crate" becomes "crate", while
    // "xmodels_crate" has no separator at index 6 and stays whole.
    if (!I_strnicmp(name, "xmodel", 6) && (name[6] == '/' || name[6] == '\\'))
        name += 7;
    // A missing id is only reported: the model is still placed, with smid 0.
    const int smid = R_GetEntityKeyInt(pairCount, "smid", 0, pairs);
    if (!smid)
        Com_PrintError(CON_CHANNEL_GFX,
                       "ERROR: R_CheckValidStaticModel: no static model id found for misc_model %s at (%.0f %.0f %.0f)\n",
                       name, origin[0], origin[1], origin[2]);
    char modelName[STATIC_MODEL_NAME_SIZE];
    R_GetStaticModelName(modelName, sizeof(modelName), name, smid);
    *model = R_RegisterModel(modelName);
    // A bad model is replaced so that the entity keeps its place in the world; only a missing
    // default model ends the load.
    if (!*model || XModelBad(*model)) {
        Com_PrintError(CON_CHANNEL_GFX, "bad static model '%s' at (%.0f %.0f %.0f), using default_static_model\n",
                       modelName, origin[0], origin[1], origin[2]);
        *model = R_RegisterModel("default_static_model");
        if (!*model || XModelBad(*model))
            Com_Error(ERR_DROP, "\x15" "ERROR: R_CheckValidStaticModel: could not find xmodel 'default_static_model'");
    }
    return true;
}

// Resets the whole draw instance first, so lighting fields must be written after this call. Of
// inst it fills only the bounds.
void R_InitStaticModelDrawInst(XModel *model, const float *origin, const float (*axis)[3], float scale,
                               GfxStaticModelDrawInst *drawInst, GfxStaticModelInst *inst, bool noShadow)
{
    *drawInst = GfxStaticModelDrawInst{};
    drawInst->model = model;
    std::memcpy(drawInst->origin, origin, sizeof(drawInst->origin));
    std::memcpy(drawInst->axis, axis, sizeof(drawInst->axis));
    drawInst->scale = scale;
    float mins[3], maxs[3];
    R_GetXModelBounds(model, axis, mins, maxs);
    // A model without render vertices has an empty box: it stands at its origin.
    const bool empty = !(mins[0] <= maxs[0] && mins[1] <= maxs[1] && mins[2] <= maxs[2]);
    // The bounds already include the rotation, so the scale comes next and the origin last: a
    // rotated minimum of -8 with scale 2 at origin 100 gives 100 - 16 = 84.
    for (int a = 0; a < 3; ++a) {
        inst->mins[a] = (empty ? 0.0f : mins[a] * scale) + origin[a];
        inst->maxs[a] = (empty ? 0.0f : maxs[a] * scale) + origin[a];
    }
    // The distance grows with the model, so one placed at double size is drawn twice as far out.
    drawInst->cullDist = XModelGetLodOutDist(model) * scale;
    drawInst->reflectionProbeIndex = 0;
    drawInst->flags = noShadow ? GFX_STATIC_MODEL_NO_SHADOW : 0;
}

// Appends one model to both arrays, which R_LoadEntities must have allocated with room for every
// misc_model. Lighting fields get defaults here, and R_LoadStaticModelLighting overwrites them
// where it finds a record.
void R_CreateStaticModel(const GfxSpawnPair *pairs, int pairCount)
{
    float origin[3];
    XModel *model = nullptr;
    if (!R_CheckValidStaticModel(origin, pairs, pairCount, &model))
        return;
    GfxWorldDpvs &dpvs = s_world.dpvs;
    // The slot is claimed only after the entity has passed its checks, so skipped entities leave
    // no gaps.
    const uint32_t index = dpvs.smodelCount++;
    float angles[3];
    // A nonzero "angle" sets the yaw alone and hides "angles". A value of 0 counts as no key, so
    // "angles" is then read, with zeros as its default.
    const float angle = R_GetEntityKeyFloat(pairCount, "angle", 0.0f, pairs);
    if (angle != 0.0f) {
        angles[0] = 0.0f;
        angles[1] = angle;
        angles[2] = 0.0f;
    } else {
        R_GetEntityKeyVec3(angles, "angles", "0 0 0", pairs, pairCount);
    }
    if (!Vec3IsFinite(angles))
        Com_Error(ERR_DROP, "\x15" "ERROR: R_CreateStaticModel: bad angles for misc_model at (%.0f %.0f %.0f)", origin[0],
                  origin[1], origin[2]);
    float axis[3][3];
    AnglesToAxis(angles, axis);
    float scale = R_GetEntityKeyFloat(pairCount, "modelscale", 1.0f, pairs);
    // The negated comparison rejects zero, negative and NaN scales in one test.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        // The model is kept at its own size.
        Com_PrintError(CON_CHANNEL_GFX, "Model %s has negative scale at %g %g %g\n", XModelGetName(model), origin[0],
                       origin[1], origin[2]);
        scale = 1.0f;
    }
    // Bit 2 or the model's own flag turns the shadow off, and bit 4 overrides both: spawnflags 6
    // leaves the shadow on. The material test stands outside that override and can still turn it
    // off.
    const int spawnflags = R_GetEntityKeyInt(pairCount, "spawnflags", 0, pairs);
    const bool noShadow =
        (((spawnflags & 2) || (XModelGetFlags(model) & 0x40000)) && !(spawnflags & 4)) || ModelCastsNoShadowByMaterial(model);
    GfxStaticModelDrawInst &drawInst = dpvs.smodelDrawInsts[index];
    GfxStaticModelInst &inst = dpvs.smodelInsts[index];
    R_InitStaticModelDrawInst(model, origin, axis, scale, &drawInst, &inst, noShadow);
    std::memset(inst.lightingOrigin, 0, sizeof(inst.lightingOrigin));
    drawInst.lightGridEntry = 0;
    drawInst.lightingHandle = 0;
    drawInst.primaryLightIndex = 0;
    // Stays 0xFF for a model that gets no lighting record.
    drawInst.lightingByte = 0xFF;
    drawInst.smid = R_GetEntityKeyInt(pairCount, "smid", 0, pairs);
    // The world box has to enclose its static models too, so it grows with each one.
    AddBox(inst.mins, inst.maxs, s_world.mins, s_world.maxs);
}

// The 24 floats are six planes of four, a normal and an offset. The point must not be behind any
// of them; a result of exactly 0 counts as inside.
bool InsideProbeVolume(const float (*volume)[24], const float *p)
{
    for (int plane = 0; plane < 6; ++plane) {
        const float *c = &(*volume)[plane * 4];
        if (c[0] * p[0] + c[1] * p[1] + c[2] * p[2] + c[3] < 0.0f)
            return false;
    }
    return true;
}

float DistanceSq(const float *a, const float *b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// A cell's tree while static models join it: nodes by index, children listed by index.
struct WorkNode {
    // Bounds and surface data of the node. Its child and model fields go stale while the tree is
    // edited, and WriteTree sets them anew from the two lists below.
    GfxAabbTree record;
    // Positions in WorkTree::nodes, which stay valid when that vector grows and moves its
    // elements.
    std::vector<uint32_t> children;
    // Indexes into smodelInsts, covering every model at or below this node.
    std::vector<uint16_t> models;
};

// Node 0 is the root. An empty node list stands for a cell without a tree.
struct WorkTree {
    std::vector<WorkNode> nodes;
};

// The offset counts bytes from the node itself, and the children lie next to each other from
// there. Use it only when childCount is nonzero, as a leaf's offset is written as 0.
GfxAabbTree *FirstChild(GfxAabbTree *node)
{
    return reinterpret_cast<GfxAabbTree *>(reinterpret_cast<uint8_t *>(node) + node->childrenOffset);
}

// Copies the tree breadth first. order and tree.nodes grow in step, so the size of order before a
// push is the new child's index: a root with two children lists 1 and 2.
WorkTree ReadTree(GfxAabbTree *root)
{
    WorkTree tree;
    std::vector<GfxAabbTree *> order = {root};
    // The model lists start empty; lists already in the source tree are not taken over.
    tree.nodes.push_back({*root, {}, {}});
    for (size_t i = 0; i < order.size(); ++i) {
        GfxAabbTree *node = order[i];
        for (uint16_t c = 0; c < node->childCount; ++c) {
            tree.nodes[i].children.push_back(uint32_t(order.size()));
            order.push_back(FirstChild(node) + c);
            tree.nodes.push_back({*order.back(), {}, {}});
        }
        // This bound also ends the walk when an offset leads back to an ancestor, which would
        // otherwise add nodes forever.
        if (order.size() > 0x1000000)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: an AABB tree is too large in %s", s_world.name);
    }
    return tree;
}

// Touching faces count as inside.
bool Contains(const GfxAabbTree &node, const GfxStaticModelInst &inst)
{
    for (int a = 0; a < 3; ++a)
        if (inst.mins[a] < node.mins[a] || inst.maxs[a] > node.maxs[a])
            return false;
    return true;
}

// Walks from the root to a leaf and enters the model in each node on the way, so an inner node's
// list covers its whole subtree. At each level it takes the first child that contains the model,
// else the first child without surfaces, else a new leaf.
void R_AddStaticModelToAabbTree(WorkTree *tree, uint16_t smodelIndex)
{
    const GfxStaticModelInst &inst = s_world.dpvs.smodelInsts[smodelIndex];
    uint32_t at = 0;
    for (;;) {
        tree->nodes[at].models.push_back(smodelIndex);
        const std::vector<uint32_t> children = tree->nodes[at].children;
        if (children.empty())
            return;
        uint32_t next = UINT32_MAX;
        for (uint32_t c : children)
            if (Contains(tree->nodes[c].record, inst)) {
                next = c;
                break;
            }
        // No child contains the model, so one without surfaces is stretched to take it. Children
        // with surfaces are passed over and do not become a home for outlying models.
        if (next == UINT32_MAX)
            for (uint32_t c : children)
                if (!tree->nodes[c].record.surfaceCount) {
                    next = c;
                    AddBox(inst.mins, inst.maxs, tree->nodes[c].record.mins, tree->nodes[c].record.maxs);
                    break;
                }
        if (next == UINT32_MAX) {
            // WriteTree stores the child count in 16 bits.
            if (children.size() >= 0xFFFF)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: an AABB tree node has too many children in %s", s_world.name);
            // The new child has no surfaces, so later models that fit nowhere else at this level
            // join it instead of adding further children.
            WorkNode child{};
            std::memcpy(child.record.mins, inst.mins, sizeof(inst.mins));
            std::memcpy(child.record.maxs, inst.maxs, sizeof(inst.maxs));
            next = uint32_t(tree->nodes.size());
            tree->nodes.push_back(std::move(child));
            tree->nodes[at].children.push_back(next);
        }
        // A newly made child has no children of its own, so the next turn enters the model there
        // and returns.
        at = next;
    }
}

// Pushes the model's box down the world's plane tree and adds the model to each cell it reaches.
// Where a plane splits the box, the front part waits on the stack while the loop follows the back
// part.
void R_FilterStaticModelIntoCells(std::vector<WorkTree> *trees, uint16_t smodelIndex)
{
    const GfxStaticModelInst &inst = s_world.dpvs.smodelInsts[smodelIndex];
    const uint16_t *nodes = s_world.dpvsPlanes.nodes;
    const int cellCount = s_world.dpvsPlanes.cellCount;
    struct Pending {
        const uint16_t *at;
        float mins[3];
        float maxs[3];
    };
    std::vector<Pending> pending(1);
    pending[0].at = nodes;
    std::memcpy(pending[0].mins, inst.mins, sizeof(inst.mins));
    std::memcpy(pending[0].maxs, inst.maxs, sizeof(inst.maxs));
    while (!pending.empty()) {
        Pending p = pending.back();
        pending.pop_back();
        // A word above cellCount names a plane, 1 to cellCount names a cell, and 0 means no cell.
        // With 10 cells, 11 is plane 0, 3 is cell 2. A plane's front child starts two words on;
        // its second word is the distance to the back child.
        while (*p.at > cellCount) {
            const CollisionPlane *plane = &s_world.dpvsPlanes.planes[*p.at - cellCount - 1];
            const uint16_t *front = p.at + 2;
            const uint16_t *back = p.at + p.at[1];
            const int side = BoxOnPlaneSide(p.mins, p.maxs, plane);
            if (side == 1) {
                p.at = front;
            } else if (side == 2) {
                p.at = back;
            } else if (plane->type < 3) {
                // An axis-aligned plane can cut the box exactly, so each side goes on with its own
                // part and reaches fewer cells. An x range of 0 to 10 cut at 4 gives 4 to 10 in
                // front and 0 to 4 behind. A box that only touches the plane from behind has no
                // front part.
                const int axis = plane->type;
                if (p.maxs[axis] > plane->dist) {
                    Pending f = p;
                    f.at = front;
                    f.mins[axis] = std::fmax(f.mins[axis], plane->dist);
                    pending.push_back(f);
                }
                p.maxs[axis] = std::fmin(p.maxs[axis], plane->dist);
                p.at = back;
            } else {
                // A slanted plane leaves no box when it cuts one, so both sides go on with the
                // whole box and may reach cells the model does not touch.
                Pending f = p;
                f.at = front;
                pending.push_back(f);
                p.at = back;
            }
        }
        const int cell = int(*p.at) - 1;
        if (cell < 0)
            continue;
        WorkTree &tree = (*trees)[size_t(cell)];
        if (tree.nodes.empty())
            continue;
        // Several leaves can name the same cell. Models are filed one after another and each
        // enters the root's list, so looking at the last entry is enough to spot a repeat.
        const std::vector<uint16_t> &rootModels = tree.nodes[0].models;
        if (!rootModels.empty() && rootModels.back() == smodelIndex)
            continue;
        R_AddStaticModelToAabbTree(&tree, smodelIndex);
    }
}

// Height is left out because leaves are split along x and y only.
bool InsideXY(const GfxStaticModelInst &inst, const float *mins, const float *maxs)
{
    for (int a = 0; a < 2; ++a)
        if (inst.mins[a] < mins[a] || inst.maxs[a] > maxs[a])
            return false;
    return true;
}

// Grows each node's bounds by its models', sorts the lists and splits leaves of many models into
// spatial groups.
void R_SortGfxAabbTree(WorkTree *tree)
{
    const GfxStaticModelInst *insts = s_world.dpvs.smodelInsts;
    // Each model is listed in every node on its path, so this single pass also grows the parents
    // and no walk upwards is needed.
    for (WorkNode &node : tree->nodes)
        for (uint16_t m : node.models)
            AddBox(insts[m].mins, insts[m].maxs, node.record.mins, node.record.maxs);
    std::vector<uint32_t> pending = {0};
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        std::sort(tree->nodes[at].models.begin(), tree->nodes[at].models.end());
        // Only leaves are split; an inner node just passes its children on.
        if (!tree->nodes[at].children.empty()) {
            for (uint32_t c : tree->nodes[at].children)
                pending.push_back(c);
            continue;
        }
        std::vector<uint16_t> models = tree->nodes[at].models;
        if (models.empty())
            continue;
        float mins[3], maxs[3];
        ClearBox(mins, maxs);
        for (uint16_t m : models)
            AddBox(insts[m].mins, insts[m].maxs, mins, maxs);
        const bool hasSurfaces = tree->nodes[at].record.surfaceCount != 0;
        // Without surfaces the models alone define the box, so it can shrink to fit them. A leaf
        // with surfaces keeps its box, which must cover those too.
        if (!hasSurfaces) {
            std::memcpy(tree->nodes[at].record.mins, mins, sizeof(mins));
            std::memcpy(tree->nodes[at].record.maxs, maxs, sizeof(maxs));
        }
        if (models.size() < GFX_AABB_SPLIT_MODELS)
            continue;
        const float mid[2] = {(mins[0] + maxs[0]) * 0.5f, (mins[1] + maxs[1]) * 0.5f};
        // The left, right, lower and upper halves of the models' box, tried in that order. For a
        // box from (0, 0) to (100, 60) they are x 0 to 50, x 50 to 100, y 0 to 30 and y 30 to 60.
        // Only a model lying wholly within a half can join its group.
        const float boxes[4][2][2] = {{{mins[0], mins[1]}, {mid[0], maxs[1]}},
                                      {{mid[0], mins[1]}, {maxs[0], maxs[1]}},
                                      {{mins[0], mins[1]}, {maxs[0], mid[1]}},
                                      {{mins[0], mid[1]}, {maxs[0], maxs[1]}}};
        std::vector<size_t> groupSizes;
        size_t grouped = 0;
        for (const auto &box : boxes) {
            // Moves the models of this half to the front of those still ungrouped. The partition
            // must be stable to keep each group in index order.
            auto inside = std::stable_partition(models.begin() + long(grouped), models.end(), [&](uint16_t m) {
                return InsideXY(insts[m], box[0], box[1]);
            });
            const size_t count = size_t(inside - (models.begin() + long(grouped)));
            // A single model makes no group: grouped stays put, so a later half may still take it.
            if (count >= 2) {
                groupSizes.push_back(count);
                grouped += count;
            }
        }
        // A leaf without surfaces whose one group would be all of it would split forever.
        if (groupSizes.empty() || (!hasSurfaces && groupSizes.size() == 1 && grouped == models.size()))
            continue;
        std::vector<WorkNode> children;
        // The leaf is about to become an inner node, so its surfaces go to a first child of their
        // own, without models. Even a lone group holding all models is accepted here, since it
        // moves to a child without surfaces, where the check above stops the next round.
        if (hasSurfaces) {
            WorkNode surfaces{};
            surfaces.record = tree->nodes[at].record;
            surfaces.record.childCount = 0;
            surfaces.record.smodelIndexCount = 0;
            surfaces.record.smodelIndexes = nullptr;
            children.push_back(std::move(surfaces));
        }
        size_t first = 0;
        // The groups lie back to back at the front of models. With sizes 4 and 3 out of 9, they
        // are entries 0 to 3 and 4 to 6, leaving 7 and 8 for the rest node.
        for (size_t size : groupSizes) {
            WorkNode group{};
            group.models.assign(models.begin() + long(first), models.begin() + long(first + size));
            children.push_back(std::move(group));
            first += size;
        }
        if (first < models.size()) {
            WorkNode rest{};
            rest.models.assign(models.begin() + long(first), models.end());
            children.push_back(std::move(rest));
        }
        for (WorkNode &child : children) {
            // Starts group boxes empty for the loop below to fill; the child with the surfaces
            // keeps the box it copied.
            if (!child.record.surfaceCount)
                ClearBox(child.record.mins, child.record.maxs);
            const uint32_t index = uint32_t(tree->nodes.size());
            tree->nodes.push_back(std::move(child));
            tree->nodes[at].children.push_back(index);
            // New groups are queued because they may be large enough to split again. The surfaces
            // child has no models and needs no visit.
            if (!tree->nodes[index].models.empty())
                pending.push_back(index);
        }
        for (uint32_t c : tree->nodes[at].children)
            for (uint16_t m : tree->nodes[c].models)
                AddBox(insts[m].mins, insts[m].maxs, tree->nodes[c].record.mins, tree->nodes[c].record.maxs);
    }
}

// Writes the tree back to the cell: every node's children in one hunk block, the lists on the
// hunk; the fix-up then makes one block of the whole tree.
void WriteTree(GfxCell *cell, const WorkTree &tree)
{
    // The hunk address of each node by its index. A parent sets its children's entries before it
    // queues them, so an entry is filled by the time its node is written.
    std::vector<GfxAabbTree *> dest(tree.nodes.size(), nullptr);
    dest[0] = static_cast<GfxAabbTree *>(R_WorldHunkAlloc(sizeof(GfxAabbTree), "R_AllocStaticModels", 4));
    std::vector<uint32_t> order = {0};
    for (size_t i = 0; i < order.size(); ++i) {
        const WorkNode &node = tree.nodes[order[i]];
        GfxAabbTree *out = dest[order[i]];
        *out = node.record;
        out->childCount = uint16_t(node.children.size());
        out->smodelIndexCount = uint16_t(node.models.size());
        out->smodelIndexes = nullptr;
        if (!node.models.empty()) {
            out->smodelIndexes = static_cast<uint16_t *>(
                R_WorldHunkAlloc(node.models.size() * sizeof(uint16_t), "R_AllocStaticModels", 4));
            std::memcpy(out->smodelIndexes, node.models.data(), node.models.size() * sizeof(uint16_t));
        }
        // Clears the offset copied from the source tree, which would be wrong at the new address.
        out->childrenOffset = 0;
        if (node.children.empty())
            continue;
        auto *block = static_cast<GfxAabbTree *>(
            R_WorldHunkAlloc(node.children.size() * sizeof(GfxAabbTree), "R_AddStaticModelToAabbTree_r", 4));
        // Counted in bytes from this node, as FirstChild reads it.
        out->childrenOffset = int32_t(reinterpret_cast<uint8_t *>(block) - reinterpret_cast<uint8_t *>(out));
        for (size_t c = 0; c < node.children.size(); ++c) {
            dest[node.children[c]] = block + c;
            order.push_back(node.children[c]);
        }
    }
    cell->aabbTree = dest[0];
}

// Keeps both halves of a model together, so one sort reorders the two parallel arrays alike.
struct SortRecord {
    GfxStaticModelDrawInst drawInst;
    GfxStaticModelInst inst;
    // The model's rank by name among the distinct models, which spares the sort from comparing
    // strings.
    int modelSortIndex;
};

} // namespace

// The default covers a missing key and a value that is not finite, such as "inf". Text without a
// number reads as 0, not as the default.
float R_GetEntityKeyFloat(int pairCount, const char *key, float defaultValue, const GfxSpawnPair *pairs)
{
    const char *value = FindKey(pairCount, key, pairs);
    if (!value)
        return defaultValue;
    const float f = float(std::atof(value));
    return std::isfinite(f) ? f : defaultValue;
}

// As with atoi, text that is not a number reads as 0; the default is for a missing key only.
int R_GetEntityKeyInt(int pairCount, const char *key, int defaultValue, const GfxSpawnPair *pairs)
{
    const char *value = FindKey(pairCount, key, pairs);
    return value ? std::atoi(value) : defaultValue;
}

// The result tells whether the key exists, not whether its text could be read. Components that
// fail to parse stay 0, so "1 2" gives 1, 2, 0.
bool R_GetEntityKeyVec3(float *out, const char *key, const char *defaultText, const GfxSpawnPair *pairs,
                        int pairCount)
{
    const char *value = FindKey(pairCount, key, pairs);
    const bool found = value != nullptr;
    out[0] = out[1] = out[2] = 0.0f;
    std::sscanf(found ? value : defaultText, "%f %f %f", &out[0], &out[1], &out[2]);
    return found;
}

// Goes over the parsed entities twice: first to check them and count the misc_models, so the
// arrays can be allocated once, then to create the models.
void R_LoadEntities()
{
    const std::vector<SpawnEntity> entities = ParseEntities();
    uint32_t count = 0;
    for (const SpawnEntity &e : entities) {
        if (!e.hasClassname) {
            for (const auto &[key, value] : e.pairs)
                Com_Printf(CON_CHANNEL_DONT_FILTER, "key: '%s'   value: '%s'\n", key.c_str(), value.c_str());
            Com_Error(ERR_DROP, "\x15" "ERROR: R_LoadEntities: entity without a classname. See output above for list of "
                                "key/value pairs that were found.\n");
        }
        if (!I_stricmp(e.pairs[0].second.c_str(), "misc_model"))
            ++count;
    }
    // The trees store model indexes in 16 bits, so the limit must not exceed what those can hold.
    if (count > GFX_MAX_STATIC_MODELS)
        Com_Error(ERR_DROP, "\x15" "ERROR: R_LoadEntities: %u static models, at most %i", count, GFX_MAX_STATIC_MODELS);
    GfxWorldDpvs &dpvs = s_world.dpvs;
    dpvs.smodelDrawInsts = static_cast<GfxStaticModelDrawInst *>(
        R_WorldHunkAlloc(uint64_t(count) * sizeof(GfxStaticModelDrawInst), "R_LoadEntities"));
    dpvs.smodelInsts =
        static_cast<GfxStaticModelInst *>(R_WorldHunkAlloc(uint64_t(count) * sizeof(GfxStaticModelInst), "R_LoadEntities"));
    // R_CreateStaticModel advances this for each model it keeps, so it can end below the allocated
    // count when entities have a "bake" key.
    dpvs.smodelCount = 0;
    for (const SpawnEntity &e : entities) {
        if (I_stricmp(e.pairs[0].second.c_str(), "misc_model"))
            continue;
        const std::vector<GfxSpawnPair> pairs = e.View();
        R_CreateStaticModel(pairs.data(), int(pairs.size()));
    }
}

// Gives each model the first record with its smid; models that share an id share the record. Needs
// the models to exist already. For older map versions it returns without a message and the
// defaults stay.
void R_LoadStaticModelLighting(uint32_t bspVersion)
{
    if (bspVersion < GFX_STATIC_MODEL_LIGHTING_VERSION)
        return;
    uint32_t count = 0;
    const auto *records = static_cast<const uint8_t *>(
        Com_GetBspLump(LUMP_STATIC_MODEL_LIGHTING, GFX_STATIC_MODEL_LIGHTING_SIZE, &count));
    GfxWorldDpvs &dpvs = s_world.dpvs;
    if (!count) {
        Com_PrintWarning(CON_CHANNEL_GFX, "No static model lighting data found. Static models will have no lighting\n");
        return;
    }
    for (uint32_t i = 0; i < dpvs.smodelCount; ++i) {
        GfxStaticModelDrawInst &drawInst = dpvs.smodelDrawInsts[i];
        bool found = false;
        for (uint32_t r = 0; r < count && !found; ++r) {
            DiskStaticModelLighting disk;
            // Copied out because the lump's bytes need not be aligned for the struct.
            std::memcpy(&disk, records + size_t(r) * sizeof(disk), sizeof(disk));
            if (disk.smid != drawInst.smid)
                continue;
            found = true;
            if (!Vec3IsFinite(disk.lightingOrigin))
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: static model lighting record %u has a bad origin in %s", r,
                          s_world.name);
            // Entry 0 is accepted even when the grid is empty; the primary light check below does
            // the same for light 0.
            if (disk.lightGridEntry >= s_world.lightGrid.entryCount && disk.lightGridEntry != 0)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: static model lighting record %u names light grid entry %u of %u in %s",
                          r, disk.lightGridEntry, s_world.lightGrid.entryCount, s_world.name);
            if (disk.primaryLightIndex >= s_world.primaryLightCount && disk.primaryLightIndex != 0)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: static model lighting record %u names primary light %u of %u in %s",
                          r, disk.primaryLightIndex, s_world.primaryLightCount, s_world.name);
            std::memcpy(dpvs.smodelInsts[i].lightingOrigin, disk.lightingOrigin, sizeof(disk.lightingOrigin));
            drawInst.lightGridEntry = disk.lightGridEntry;
            drawInst.primaryLightIndex = disk.primaryLightIndex;
            drawInst.lightingByte = disk.lightingByte;
        }
        if (!found)
            Com_PrintWarning(CON_CHANNEL_GFX, "Static model %s with id %i failed to find it's lighting data\n",
                             XModelGetName(drawInst.model), drawInst.smid);
    }
}

void R_SetStaticModelsLightmapData()
{
    // Baked vertex colours come from the vertex-lighting table, which nothing fills: no static
    // model has an entry, so none takes colours.
}

// Tries the probe volumes first, where the lowest probe index with a volume around the point wins.
// Otherwise it takes the nearest probe from the list of the point's cell. Probe 0 is the fallback
// when nothing else is found.
int R_ChooseStaticModelReflectionProbe(const float *point, const GfxWorld *world)
{
    const uint32_t probeCount = world->draw.reflectionProbeCount;
    const GfxReflectionProbe *probes = world->draw.reflectionProbes;
    for (uint32_t p = 1; p < probeCount; ++p)
        for (uint32_t v = 0; v < probes[p].probeVolumeCount; ++v)
            if (InsideProbeVolume(&probes[p].probeVolumes[v], point))
                return int(p);
    const int cell = R_CellForPoint(world, point);
    int best = 0;
    float bestDist = INFINITY;
    // Outside all cells there is no list to go by, so every probe except 0 is compared by
    // distance.
    if (cell < 0 || cell >= world->dpvsPlanes.cellCount) {
        for (uint32_t p = 1; p < probeCount; ++p) {
            const float d = DistanceSq(point, probes[p].origin);
            if (d < bestDist) {
                bestDist = d;
                best = int(p);
            }
        }
        return best;
    }
    const GfxCell &c = world->cells[cell];
    for (uint32_t i = 0; i < c.reflectionProbeCount; ++i) {
        const uint32_t p = c.reflectionProbes[i];
        // An index beyond the probe table is skipped, as it would read past the array.
        if (p >= probeCount)
            continue;
        const float d = DistanceSq(point, probes[p].origin);
        if (d < bestDist) {
            bestDist = d;
            best = int(p);
        }
    }
    return best;
}

// Uses the lighting origin, not the model's origin, so it has to run after
// R_LoadStaticModelLighting.
void R_AssignStaticModelReflectionProbes()
{
    GfxWorldDpvs &dpvs = s_world.dpvs;
    for (uint32_t i = 0; i < dpvs.smodelCount; ++i) {
        const int probe = R_ChooseStaticModelReflectionProbe(dpvs.smodelInsts[i].lightingOrigin, &s_world);
        // Draw keys hold five bits of the probe; the default probe stands in for the others.
        dpvs.smodelDrawInsts[i].reflectionProbeIndex = uint8_t(probe < GFX_STATIC_MODEL_PROBE_LIMIT ? probe : 0);
    }
    rgl.staticModelReflectionProbesLoaded = true;
}

// Sorts the models, then files them in the cells' trees. Light and probe must be final before
// this, as they are sort keys. Afterwards the arrays must keep their order, because the trees
// refer to models by index.
void R_PostLoadEntities()
{
    GfxWorldDpvs &dpvs = s_world.dpvs;
    const uint32_t count = dpvs.smodelCount;
    std::vector<XModel *> models;
    for (uint32_t i = 0; i < count; ++i)
        if (std::find(models.begin(), models.end(), dpvs.smodelDrawInsts[i].model) == models.end())
            models.push_back(dpvs.smodelDrawInsts[i].model);
    // Ordering by name keeps the result independent of where the models lie in memory.
    std::stable_sort(models.begin(), models.end(), [](const XModel *a, const XModel *b) {
        return I_stricmp(XModelGetName(a), XModelGetName(b)) < 0;
    });
    std::vector<SortRecord> records(count);
    for (uint32_t i = 0; i < count; ++i) {
        records[i].drawInst = dpvs.smodelDrawInsts[i];
        records[i].inst = dpvs.smodelInsts[i];
        records[i].modelSortIndex =
            int(std::find(models.begin(), models.end(), records[i].drawInst.model) - models.begin());
    }
    // Puts models with the same mesh, primary light and probe next to each other, in that order of
    // importance.
    std::stable_sort(records.begin(), records.end(), [](const SortRecord &a, const SortRecord &b) {
        if (a.modelSortIndex != b.modelSortIndex)
            return a.modelSortIndex < b.modelSortIndex;
        if (a.drawInst.primaryLightIndex != b.drawInst.primaryLightIndex)
            return a.drawInst.primaryLightIndex < b.drawInst.primaryLightIndex;
        return a.drawInst.reflectionProbeIndex < b.drawInst.reflectionProbeIndex;
    });
    auto same = [](const SortRecord &a, const SortRecord &b) {
        return a.modelSortIndex == b.modelSortIndex && a.drawInst.primaryLightIndex == b.drawInst.primaryLightIndex &&
               a.drawInst.reflectionProbeIndex == b.drawInst.reflectionProbeIndex;
    };
    // Steps through the runs of equal records; begin to end is half open, and end always passes
    // begin, so the loop advances.
    for (uint32_t begin = 0; begin < count;) {
        uint32_t end = begin + 1;
        while (end < count && same(records[begin], records[end]))
            ++end;
        if (end - begin >= 3) {
            float mins[2] = {INFINITY, INFINITY}, maxs[2] = {-INFINITY, -INFINITY};
            for (uint32_t i = begin; i < end; ++i)
                for (int a = 0; a < 2; ++a) {
                    mins[a] = std::fmin(mins[a], records[i].drawInst.origin[a]);
                    maxs[a] = std::fmax(maxs[a], records[i].drawInst.origin[a]);
                }
            // Sorts along the axis on which the origins spread further. A spread of 500 in x and
            // 200 in y picks x; a tie picks y.
            const int axis = maxs[0] - mins[0] > maxs[1] - mins[1] ? 0 : 1;
            R_SortSpatially(records.data() + begin, int(end - begin), axis, true,
                            [](const SortRecord &r, int a) { return r.drawInst.origin[a]; });
        }
        begin = end;
    }
    // From here on a model's index is final, which the filing below depends on.
    for (uint32_t i = 0; i < count; ++i) {
        dpvs.smodelDrawInsts[i] = records[i].drawInst;
        dpvs.smodelInsts[i] = records[i].inst;
    }

    const int cellCount = s_world.dpvsPlanes.cellCount;
    // Without a cell tree the sorted arrays are all there is to do.
    if (!s_world.dpvsPlanes.nodes || cellCount <= 0)
        return;
    std::vector<WorkTree> trees(static_cast<size_t>(cellCount));
    for (int c = 0; c < cellCount; ++c)
        if (s_world.cells[c].aabbTree)
            trees[size_t(c)] = ReadTree(s_world.cells[c].aabbTree);
    // One model at a time in rising order, as the repeat check in R_FilterStaticModelIntoCells
    // expects.
    for (uint32_t i = 0; i < count; ++i)
        R_FilterStaticModelIntoCells(&trees, uint16_t(i));
    for (int c = 0; c < cellCount; ++c) {
        if (trees[size_t(c)].nodes.empty())
            continue;
        // The trees can be split only once every model is filed, since a split looks at a leaf's
        // full list.
        R_SortGfxAabbTree(&trees[size_t(c)]);
        WriteTree(&s_world.cells[c], trees[size_t(c)]);
    }
}

// The id parameter is ignored, so models that differ only in smid share one name and one
// registered model. A name longer than the buffer is cut short.
void R_GetStaticModelName(char *out, int size, const char *modelName, int)
{
    I_strlcpy(out, modelName, size);
}
