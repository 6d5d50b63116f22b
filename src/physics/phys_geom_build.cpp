#include "physics/phys_geom_build.h"

#include <cmath>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_coll.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_slidemove.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_entity_record.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "glass/glass_assets.h"
#include "physics/phys_colgeom_visitor.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_dobj.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"

namespace {

enum : int {
    // A collmap piece without a brush is a box when its type has this value; any other type is
    // built as a cylinder.
    COLLMAP_PIECE_BOX = 1,
    // Works out to 1023 + 15360 = 16383, and the capsule handle to 16384. Both are handles rather
    // than models with a brush tree, which is why the permanent walk asserts against them.
    BRUSH_MODEL_TEMP_BOX = (1 << 10) - 1 + 1024 * 15,
    BRUSH_MODEL_TEMP_CAPSULE = BRUSH_MODEL_TEMP_BOX + 1,
};

// Compared with a squared length, so an axis row counts once it is longer than 0.1.
constexpr float GJK_ORIENTED_ROW_MIN = 0.01f;
constexpr float GJK_FLAT_BOUNDS_FALLBACK = 5.0f;
constexpr float GJK_SLOPE_WIDEN = 0.125f;
// The polygonal cylinder's corners reach past its box by the 12-gon's corner factor, 1/cos 15°.
const float GJK_SLOPE_SCALE = 1.0f / std::cos(0.2617994f);
// A client character whose solid says nothing, and how far the raised bottom lifts it.
const vec3_t GJK_DEFAULT_CHARACTER_MINS = {-15.0f, -15.0f, 0.0f};
const vec3_t GJK_DEFAULT_CHARACTER_MAXS = {15.0f, 15.0f, 72.0f};
constexpr float GJK_RAISED_BOTTOM = 15.0f;

// Widens three floats to the physics library's vector; the pointer must reach at least three
// values.
phys_vec3 Vec(const float *v)
{
    return phys_vec3(v[0], v[1], v[2]);
}

// Takes the six bits from bit 20 up of the first collision surface's flags, so flags of 0x00700000
// give type 7. The whole model gets this one type, whatever its other surfaces say.
int Gjk_ModelSurfaceType(const XModel *model)
{
    if (!model->collSurfs || model->collSurfCount <= 0)
        return GJK_SURFACE_TYPE_DEFAULT;
    return (model->collSurfs[0].surfFlags >> 20) & 0x3F;
}

// Reads the same six bits as for a model, here from the first axial side, which stands for the
// whole brush.
int Gjk_BrushSurfaceType(const CollisionBrush *brush)
{
    return (brush->axialSurfaceFlags[0][0] >> 20) & 0x3F;
}

// Last step for shapes that carry their owner's contents. A null geometry, which a create call may
// return, is dropped here so callers can pass the result straight in. Contents, flag and transform
// are set before the push, so the visitor receives a finished geometry.
void Gjk_Deliver(gjk_base_t *geom, int contents, const phys_transform *xform, gjk_collision_visitor *allocator)
{
    if (!geom)
        return;
    geom->m_contents = static_cast<uint32_t>(contents);
    geom->m_flags |= gjk_base_t::FLAG_CONTENTS_VALID;
    if (xform)
        geom->set_xform(xform);
    allocator->push_geom(geom);
}

// Tells a rotated box from an axis-aligned one. An unrotated piece has its axis rows left near
// zero instead of holding an identity matrix, so one row of real length is enough to make it
// oriented.
bool Gjk_Oriented(const CollmapGeom &piece)
{
    for (int row = 0; row < 3; ++row) {
        if (Vec3LengthSq(piece.axis[row]) > GJK_ORIENTED_ROW_MIN)
            return true;
    }
    return false;
}

// Builds an oriented or an axis-aligned box. The bounds given to the visitor are in the piece's
// own space; xform is only applied to the finished geometry.
void Gjk_BoxPiece(const CollmapGeom &piece, int stype, int contents, const phys_transform *xform,
                  gjk_collision_visitor *allocator)
{
    gjk_base_t *geom = nullptr;
    if (Gjk_Oriented(piece)) {
        // Starts inside out, so the first corner replaces both ends whatever its sign.
        phys_vec3 mins(3.4e38f, 3.4e38f, 3.4e38f), maxs(-3.4e38f, -3.4e38f, -3.4e38f);
        for (int corner = 0; corner < 8; ++corner) {
            vec3_t p = {0.0f, 0.0f, 0.0f};
            for (int row = 0; row < 3; ++row) {
                // Each bit of the corner number picks the side along one axis row: corner 5 is
                // binary 101, so it lies at plus row 0, minus row 1 and plus row 2.
                const float sign = (corner >> row) & 1 ? 1.0f : -1.0f;
                Vec3Mad(p, sign * piece.halfLengths[row], piece.axis[row], p);
            }
            mins = phys_vec3(std::fmin(mins.x, p[0]), std::fmin(mins.y, p[1]), std::fmin(mins.z, p[2]));
            maxs = phys_vec3(std::fmax(maxs.x, p[0]), std::fmax(maxs.y, p[1]), std::fmax(maxs.z, p[2]));
        }
        // The corners were summed around zero, so the origin is added only now.
        if (!allocator->test_bounds(mins + Vec(piece.origin), maxs + Vec(piece.origin), &piece))
            return;
        phys_transform box;
        gjk_xform_from_axis(piece.origin, piece.axis, &box);
        geom = gjk_obb_create(&box, piece.halfLengths, stype, allocator);
    } else {
        vec3_t mins, maxs;
        Vec3Sub(piece.origin, piece.halfLengths, mins);
        Vec3Add(piece.origin, piece.halfLengths, maxs);
        if (!allocator->test_bounds(Vec(mins), Vec(maxs), &piece))
            return;
        geom = gjk_aabb_create_from_bounds(mins, maxs, stype, allocator);
    }
    Gjk_Deliver(geom, contents, xform, allocator);
}

// For a cylinder piece halfLengths[0] is the half height and halfLengths[1] the radius; the third
// value is not read.
void Gjk_CylinderPiece(const CollmapGeom &piece, int stype, int contents, const phys_transform *xform,
                       gjk_collision_visitor *allocator)
{
    const float halfHeight = piece.halfLengths[0];
    const float radius = piece.halfLengths[1];
    // The sum is never shorter than the distance to the rim, so a cube of this reach holds the
    // cylinder however its axis points. With half height 3 and radius 4 the rim is 5 away and the
    // reach is 7.
    const float sphere = halfHeight + radius;
    ASSERT_MSG(sphere * sphere >= radius * radius + halfHeight * halfHeight,
               "(bs_radius * bs_radius >= radius * radius + hheight * hheight)");
    const phys_vec3 reach(sphere, sphere, sphere);
    if (!allocator->test_bounds(Vec(piece.origin) - reach, Vec(piece.origin) + reach, &piece))
        return;
    Gjk_Deliver(gjk_cylinder_create_from_axis(piece.axis, piece.origin, radius, halfHeight, stype, allocator),
                contents, xform, allocator);
}

// A brush piece takes the brush's own contents.
void Gjk_BrushPiece(const CollmapGeom &piece, int stype, const phys_transform *xform,
                    gjk_collision_visitor *allocator)
{
    const CollisionBrush *brush = piece.brush;
    if (!allocator->test_bounds(Vec(brush->mins), Vec(brush->maxs), &piece))
        return;
    gjk_base_t *geom = gjk_brush_create(brush, stype, allocator);
    if (!geom)
        return;
    // Does not go through Gjk_Deliver, since that would overwrite the contents with the caller's
    // value.
    if (xform)
        geom->set_xform(xform);
    allocator->push_geom(geom);
}

// Stands in for a model without usable collmap pieces: one axis-aligned box made from the model's
// bounds.
void Gjk_BoundsFallback(const XModel *model, int stype, int contents, const phys_transform *xform,
                        gjk_collision_visitor *allocator)
{
    vec3_t mins, maxs;
    Vec3Copy(model->mins, mins);
    Vec3Copy(model->maxs, maxs);
    // A box flat along even one axis has no volume, so all three axes are replaced by the 10 unit
    // cube around the origin, not just the flat one.
    if (mins[0] == maxs[0] || mins[1] == maxs[1] || mins[2] == maxs[2]) {
        Vec3Set(mins, -GJK_FLAT_BOUNDS_FALLBACK, -GJK_FLAT_BOUNDS_FALLBACK, -GJK_FLAT_BOUNDS_FALLBACK);
        Vec3Set(maxs, GJK_FLAT_BOUNDS_FALLBACK, GJK_FLAT_BOUNDS_FALLBACK, GJK_FLAT_BOUNDS_FALLBACK);
    }
    if (!allocator->test_bounds(Vec(mins), Vec(maxs), model))
        return;
    vec3_t center, half;
    // Bounds of -2 and 6 give centre 2 and half length 4.
    Vec3Add(mins, maxs, center);
    Vec3Scale(center, 0.5f, center);
    Vec3Sub(maxs, center, half);
    Gjk_Deliver(gjk_aabb_create(center, half, stype, allocator), contents, xform, allocator);
}

// Carries the walk's arguments through the untyped context pointer of gjk_brush_tree_visit; it
// lives on the caller's stack for the length of the walk.
struct gjk_brush_model_walk_t {
    int contentsMask;
    gjk_collision_visitor *allocator;
};

// Visits one brush for an allocator that is not temporary. Indices past the brush array and
// brushes sharing no bit with the mask are skipped before the bounds test. The owner's contents
// are not written to the geometry.
void Gjk_PermanentBrush(uint16_t index, void *context)
{
    const auto *walk = static_cast<const gjk_brush_model_walk_t *>(context);
    if (index >= cm.info.numBrushes)
        return;
    const CollisionBrush *brush = &cm.info.brushes[index];
    if (!(brush->contents & walk->contentsMask))
        return;
    if (!walk->allocator->test_bounds(Vec(brush->mins), Vec(brush->maxs), brush))
        return;
    if (gjk_base_t *geom = gjk_brush_create(brush, Gjk_BrushSurfaceType(brush), walk->allocator))
        walk->allocator->push_geom(geom);
}

// Dogs are left out although they are actors, so they take the model route instead of the upright
// character shape.
bool Gjk_IsCharacter(const game_entity_t *ent)
{
    return (ent->s.eType == ET_PLAYER || ent->s.eType == ET_ACTOR) && !G_IsDogEntity(ent);
}

} // namespace

// Returns whether any piece was eligible, not whether a geometry was made. A piece that fails the
// bounds test still counts, which keeps the caller from adding the fallback box for a model that
// merely lies outside the query. A null or empty map gives false.
bool create_gjk_collmap_geoms(const CollmapGeomList *map, int stype, int contentsMask, int contents,
                              const phys_transform *xform, gjk_collision_visitor *allocator)
{
    bool considered = false;
    for (uint32_t i = 0; map && map->geoms && i < map->count; ++i) {
        const CollmapGeom &piece = map->geoms[i];
        if (piece.brush) {
            // The mask filters brush pieces only; boxes and cylinders are built whatever it holds.
            if (!(piece.brush->contents & contentsMask))
                continue;
            considered = true;
            Gjk_BrushPiece(piece, stype, xform, allocator);
        } else if (piece.type == COLLMAP_PIECE_BOX) {
            considered = true;
            Gjk_BoxPiece(piece, stype, contents, xform, allocator);
        } else {
            considered = true;
            Gjk_CylinderPiece(piece, stype, contents, xform, allocator);
        }
    }
    return considered;
}

void create_gjk_geom(const XModel *model, gjk_collision_visitor *allocator, int boneIndex, int contentsMask,
                     bool boundsFallback, int contents, const phys_transform *xform)
{
    ASSERT_MSG((allocator), "(allocator)");
    ASSERT_MSG(boneIndex >= -1 && boneIndex < model->numBones, "%s: %s",
               "bone_index >= -1 && bone_index < model->numBones", "Bad param to create_gjk_geom xmodel version.");
    const int stype = Gjk_ModelSurfaceType(model);
    // Bone index -1 asks for the collmap of the whole model, any other for that of the single
    // bone.
    const CollmapGeomList *map =
        boneIndex < 0 ? XModelGetPhysCollmap(model, 0) : XModelGetBonePhysCollmap(model, boneIndex);
    const bool considered = create_gjk_collmap_geoms(map, stype, contentsMask, contents, xform, allocator);
    // Also reached when a collmap exists but the mask rejected all its pieces, since none of them
    // was considered.
    if (!considered && boundsFallback)
        Gjk_BoundsFallback(model, stype, contents, xform, allocator);
}

// Only the object's first model supplies collision; attached models are ignored. A missing object
// or one without models yields nothing.
void create_gjk_geom(const DObj *obj, gjk_collision_visitor *allocator, int contentsMask, bool boundsFallback,
                     int contents)
{
    ASSERT_MSG((allocator), "(allocator)");
    if (!obj || !obj->numModels)
        return;
    const XModel *model = DObjGetModel(obj, 0);
    if (!model)
        return;
    // With collmaps counted, the model must really deliver one; without them, there is only
    // something to build if the bounds may stand in.
    if (model->collmapCount ? !XModelGetPhysCollmap(model, 0) : !boundsFallback)
        return;
    create_gjk_geom(model, allocator, -1, contentsMask, boundsFallback, contents, nullptr);
}

// Calls visit for the brushes at and below a node. A positive count marks a leaf holding its
// brushes directly. A negative count means that the node has a further subtree right behind it, at
// node + 1, in addition to its two children. Duplicates are not filtered.
void gjk_brush_tree_visit(const LeafBrushNode *node, void (*visit)(uint16_t brush, void *context), void *context)
{
    for (;;) {
        if (node->leafBrushCount > 0) {
            for (int i = 0; i < node->leafBrushCount; ++i)
                visit(node->data.leaf.brushes[i], context);
            return;
        }
        if (node->leafBrushCount < 0)
            gjk_brush_tree_visit(node + 1, visit, context);
        const uint16_t *child = node->data.children.childOffset;
        // Child offsets are relative to the node, so a zero would lead back to the node itself and
        // the walk would not end.
        if (!child[0] || !child[1])
            return;
        gjk_brush_tree_visit(node + child[0], visit, context);
        // The second child continues in the loop, so the stack grows only with first children and
        // the node + 1 subtrees.
        node += child[1];
    }
}

static void gjk_first_brush_surface_type(uint16_t index, void *context)
{
    int *stype = static_cast<int *>(context);
    // The walk cannot be stopped early, so a value that is no longer negative makes the later
    // brushes leave the result alone.
    if (*stype < 0 && index < cm.info.numBrushes)
        *stype = (cm.info.brushes[index].axialSurfaceFlags[0][0] >> 20) & 0x3F;
}

// Gives the type of the first brush in tree order, or -1 when the model index is out of range or
// the leaf has no valid brush. Types fit in six bits, so -1 cannot be mistaken for one.
int gjk_brush_model_surface_type(uint32_t modelIndex)
{
    if (modelIndex >= cm.numSubModels)
        return -1;
    const CollisionLeaf &leaf = cm.cmodels[modelIndex].leaf;
    int stype = -1;
    if (leaf.leafBrushNode > 0 && static_cast<uint32_t>(leaf.leafBrushNode) < cm.info.leafbrushNodesCount)
        gjk_brush_tree_visit(&cm.info.leafbrushNodes[leaf.leafBrushNode], gjk_first_brush_surface_type, &stype);
    return stype;
}

// Adds the brushes of a brush model in one of two ways, depending on the allocator. An index
// outside the loaded models is ignored.
void gjk_brush_model_create(int brushModel, int contentsMask, gjk_collision_visitor *allocator)
{
    ASSERT_MSG((allocator), "(allocator)");
    if (brushModel < 0 || brushModel >= static_cast<int>(cm.numSubModels))
        return;
    const CollisionModel *model = &cm.cmodels[brushModel];
    // A temporary allocator serves a single query, so its bounds are handed to a visitor that
    // gathers from the model's leaf. Otherwise the whole brush tree is walked.
    if (allocator->is_temp_allocator()) {
        ASSERT_MSG((brushModel != BRUSH_MODEL_TEMP_BOX), "(( brushModel != ((((1 << 10) - 1) + (1024 * 15))) ))");
        phys_vec3 mins, maxs;
        allocator->get_query_bounds(&mins, &maxs);
        query_brush_model_gjk_geom_visitor visitor(allocator);
        Vec3Set(visitor.m_mins, mins.x, mins.y, mins.z);
        Vec3Set(visitor.m_maxs, maxs.x, maxs.y, maxs.z);
        visitor.m_contents = contentsMask;
        visitor.visit_leaf(&model->leaf);
        return;
    }
    ASSERT(brushModel != BRUSH_MODEL_TEMP_BOX && brushModel != BRUSH_MODEL_TEMP_CAPSULE);
    // Node 0 means that the model has no brush tree.
    const int root = model->leaf.leafBrushNode;
    if (!root)
        return;
    gjk_brush_model_walk_t walk = {contentsMask, allocator};
    gjk_brush_tree_visit(&cm.info.leafbrushNodes[root], Gjk_PermanentBrush, &walk);
}

// Pads each side by 0.125 and then scales about the origin by 1/cos 15°, about 1.035. Sides at -15
// and 15 become about -15.66 and 15.66. The arrays are changed in place.
void gjk_expand_bounds_for_slope(vec3_t mins, vec3_t maxs)
{
    for (int axis = 0; axis < 3; ++axis) {
        mins[axis] = (mins[axis] - GJK_SLOPE_WIDEN) * GJK_SLOPE_SCALE;
        maxs[axis] = (maxs[axis] + GJK_SLOPE_WIDEN) * GJK_SLOPE_SCALE;
    }
}

// Tests with the expanded bounds but builds the shape from the original ones, so the padding
// affects only the rejection. Without a key, the address of mins serves as one, so such callers
// should pass memory that belongs to the object.
void gjk_character_create(const vec3_t mins, const vec3_t maxs, int contents, gjk_collision_visitor *allocator,
                          const void *key)
{
    vec3_t testMins, testMaxs;
    Vec3Copy(mins, testMins);
    Vec3Copy(maxs, testMaxs);
    gjk_expand_bounds_for_slope(testMins, testMaxs);
    if (!allocator->test_bounds(Vec(testMins), Vec(testMaxs), key ? key : mins))
        return;
    Gjk_Deliver(GjkCollision_CreateCharacterShape(mins, maxs, GJK_SURFACE_TYPE_CHARACTER, allocator),
                contents, nullptr, allocator);
}

// Looks up the cache entry of two geometries by their unique ids, creating it if needed. Both ids
// must have been assigned before; without a cache system the result is null.
gjk_ci *gjk_cache_find_pair(phys_gjk_cache_system *system, const gjk_base_t *a, const gjk_base_t *b)
{
    if (!system)
        return nullptr;
    ASSERT_MSG(b->get_flag(gjk_base_t::FLAG_GEOM_ID_VALID), "get_flag(FLAG_GEOM_ID_VALID)");
    ASSERT_MSG(a->get_flag(gjk_base_t::FLAG_GEOM_ID_VALID), "get_flag(FLAG_GEOM_ID_VALID)");
    return phys_gjk_cache_find_or_create(system, a->m_unique_id, b->m_unique_id);
}

// Server side choice of route: character shape, brush model for script brush models and glass,
// else the entity's model object.
void gjk_gentity_create(const game_entity_t *ent, gjk_collision_visitor *allocator, int contentsMask,
                        bool boundsFallback, bool raisedBottom)
{
    ASSERT_MSG((allocator), "(allocator)");
    const int contents = ent->r.contents;
    if (Gjk_IsCharacter(ent)) {
        vec3_t mins;
        Vec3Copy(ent->r.mins, mins);
        if (raisedBottom)
            mins[2] += GJK_RAISED_BOTTOM;
        // The key is the entity's own mins, not the local copy, whose stack address would say
        // nothing about the entity.
        gjk_character_create(mins, ent->r.maxs, contents, allocator, ent->r.mins);
        return;
    }
    if (ent->classname == scr_const.script_brushmodel || ent->classname == scr_const.glass) {
        gjk_brush_model_create(ent->s.index, contentsMask, allocator);
        return;
    }
    create_gjk_geom(Com_GetServerDObj(ent->s.number), allocator, contentsMask, boundsFallback, contents);
}

// Client counterpart of gjk_gentity_create, working from the entity's next state. The character
// bounds come from the solid value or the default box.
void gjk_centity_create(int localClientNum, const centity_t *cent, gjk_collision_visitor *allocator, int contentsMask,
                        bool boundsFallback, bool raisedBottom)
{
    ASSERT_MSG((allocator), "(allocator)");
    const entity_state_t &state = cent->nextState;
    const DObj *obj = CG_GetEntityDObj(localClientNum, state.number);
    // Without a model object the contents become -1, which has every bit set and so matches any
    // nonzero mask.
    const int contents = obj ? CG_GetDObjEntityContents(cent, obj) : -1;
    // The species word only means a dog for actors; players are never dogs.
    const bool dog = state.eType == ET_ACTOR && G_IsSpeciesDog(state.lerp.u.actor.species);
    if ((state.eType == ET_PLAYER || state.eType == ET_ACTOR) && !dog) {
        vec3_t mins, maxs;
        if (state.solid) {
            CG_GetEntityLocalBounds(cent, mins, maxs, nullptr, nullptr);
            // One unit is added on each side, so a width of 30 becomes 32. The default box is used
            // as it stands.
            for (int i = 0; i < 3; ++i) {
                mins[i] -= 1.0f;
                maxs[i] += 1.0f;
            }
        } else {
            Vec3Copy(GJK_DEFAULT_CHARACTER_MINS, mins);
            Vec3Copy(GJK_DEFAULT_CHARACTER_MAXS, maxs);
        }
        // Lifts only the bottom: the default box then runs from 15 to 72 instead of 0 to 72.
        if (raisedBottom)
            mins[2] += GJK_RAISED_BOTTOM;
        gjk_character_create(mins, maxs, contents, allocator, cent);
        return;
    }
    // Vehicles and their wrecks are kept off the brush model route even with this solid value, and
    // get their geometry from the model object.
    if (static_cast<uint32_t>(state.solid) == CG_SOLID_BMODEL && state.eType != ET_VEHICLE &&
        state.eType != ET_VEHICLE_CORPSE) {
        gjk_brush_model_create(state.index, contentsMask, allocator);
        return;
    }
    create_gjk_geom(obj, allocator, contentsMask, boundsFallback, contents);
}

void gjk_glass_create(const GlassPane *pane, gjk_collision_visitor *allocator, int contentsMask)
{
    ASSERT_MSG((allocator), "(allocator)");
    gjk_brush_model_create(pane->brushModel, contentsMask, allocator);
}

// Tries the sources in order: the model's collmap, then a brush model, then a box from the
// entity's bounds. A definition without a model goes to the brush route in any case.
void gjk_dynent_create(const DynEntityDef *def, gjk_collision_visitor *allocator, int contentsMask)
{
    ASSERT_MSG((allocator), "(allocator)");
    const int contents = def->contents;
    if (def->xModel && def->xModel->collmapCount) {
        create_gjk_geom(def->xModel, allocator, -1, contentsMask, true, contents, nullptr);
        return;
    }
    if (!def->xModel || def->physicsBrushModel) {
        // A physics brush model, where set, takes precedence over the plain one; zero means not
        // set.
        gjk_brush_model_create(def->physicsBrushModel ? def->physicsBrushModel : def->brushModel, contentsMask,
                               allocator);
        return;
    }
    vec3_t mins, maxs;
    DynEnt_GetEntityBounds(def, mins, maxs);
    if (!allocator->test_bounds(Vec(mins), Vec(maxs), def))
        return;
    Gjk_Deliver(gjk_aabb_create_from_bounds(mins, maxs, DynEnt_GetSurfaceType(def), allocator), contents, nullptr,
                allocator);
}

// ---- user boxes ----

static gjk_geom_list s_userBoxes;

// Adds a rotated box to the static list. Position, dims and the first axis row are asserted to
// hold no NaN, and dims are passed on as half lengths.
void gjk_user_obb_add(const vec3_t axis[3], const vec3_t position, const vec3_t dims)
{
    ASSERT_MSG(!std::isnan(position[0]) && !std::isnan(position[1]) && !std::isnan(position[2]),
               "(!IS_NAN((position)[0]) && !IS_NAN((position)[1]) && !IS_NAN((position)[2]))");
    ASSERT_MSG(!std::isnan(dims[0]) && !std::isnan(dims[1]) && !std::isnan(dims[2]),
               "(!IS_NAN((dims)[0]) && !IS_NAN((dims)[1]) && !IS_NAN((dims)[2]))");
    ASSERT_MSG(!std::isnan(axis[0][0]) && !std::isnan(axis[0][1]) && !std::isnan(axis[0][2]),
               "(!IS_NAN((axis[0])[0]) && !IS_NAN((axis[0])[1]) && !IS_NAN((axis[0])[2]))");
    // The visitor is needed only to allocate the box. The box is never pushed to it but linked
    // into the static list by hand, which is why the count is raised here too.
    gjk_geom_list created = {};
    create_gjk_geom_collision_visitor visitor(&created);
    phys_transform xform;
    gjk_xform_from_axis(position, axis, &xform);
    gjk_obb_t *box = gjk_obb_create(&xform, dims, 0, &visitor);
    if (!box)
        return;
    // The query reads the box's stored bounds, so they have to be computed before the box can be
    // found.
    box->update_local_aabb();
    box->m_next = s_userBoxes.m_head;
    s_userBoxes.m_head = box;
    ++s_userBoxes.m_geom_count;
}

void gjk_user_obbs_clear()
{
    gjk_geom_list_clear(&s_userBoxes);
}

// Writes up to maxCount boxes whose bounds the swept query box touches and returns how many,
// newest first since boxes are added at the head. A full result does not tell whether more would
// have matched. The pointers still belong to the list, so they must not be kept past
// gjk_user_obbs_clear.
int gjk_user_obbs_query(const gjk_user_obb_query_t *query, gjk_base_t **out, int maxCount)
{
    ASSERT_MSG(s_userBoxes.m_geom_count >= 0, "m_geom_count >= 0");
    int count = 0;
    float hitTime;
    for (gjk_base_t *box = s_userBoxes.m_head; box && count < maxCount; box = box->m_next) {
        // The test works on the axis-aligned bounds, so a rotated box can be reported although its
        // real shape is missed. The hit time is not used.
        if (phys_swept_box_test(Vec(query->mins), Vec(query->maxs), Vec(query->sweep), box->get_aabb_min(),
                                box->get_aabb_max(), &hitTime))
            out[count++] = box;
    }
    return count;
}
