#pragma once
// Collision geometries built from what the game places in the world: a model's physics collision
// map (brush, box and cylinder pieces, or the model's bounds as fallback), brush models, server
// entities and the characters among them, and the user boxes that game code adds. Each builder
// asks the visitor whether a piece is wanted (test_bounds), creates it through the visitor and
// hands it over (push_geom).
#include <cstdint>

#include "physics/phys_gjk_geoms.h"
#include "universal/q_shared.h"

struct CollmapGeomList;
struct DObj;
struct LeafBrushNode;
struct XModel;
struct phys_gjk_cache_info;
struct phys_gjk_cache_system;
using gjk_ci = phys_gjk_cache_info;
struct game_entity_t;
struct centity_t;
struct GlassPane;
struct DynEntityDef;

enum : int {
    // A model without collision surfaces.
    GJK_SURFACE_TYPE_DEFAULT = 13,
};

// The pieces of a collision map whose contents meet the mask (brush pieces by their brush's
// contents); true when the map had a piece to consider.
bool create_gjk_collmap_geoms(const CollmapGeomList *map, int stype, int contentsMask, int contents,
                              const phys_transform *xform, gjk_collision_visitor *allocator);
// The model's (bone -1) or one bone's collision map pieces whose contents meet the mask; the
// model's bounds when no piece was considered and the fallback is set.
void create_gjk_geom(const XModel *model, gjk_collision_visitor *allocator, int boneIndex, int contentsMask,
                     bool boundsFallback, int contents, const phys_transform *xform);
// The same for an animated model instance's first model.
void create_gjk_geom(const DObj *obj, gjk_collision_visitor *allocator, int contentsMask, bool boundsFallback,
                     int contents);
// The brushes of a brush model: with a temporary allocator only those inside its query box.
void gjk_brush_model_create(int brushModel, int contentsMask, gjk_collision_visitor *allocator);
// Widens a character's box by the skin and the polygonal cylinder's corner factor.
void gjk_expand_bounds_for_slope(vec3_t mins, vec3_t maxs);
// A character as other shapes meet it: a polygonal cylinder from its box. The key names the piece
// to the visitor (the box itself when none is given).
void gjk_character_create(const vec3_t mins, const vec3_t maxs, int contents, gjk_collision_visitor *allocator,
                          const void *key = nullptr);
// A server entity: characters as polygonal cylinders from their box (raised 15 units off the ground
// with raisedBottom), script brush models and glass by their brushes, others by their model
// instance.
void gjk_gentity_create(const game_entity_t *ent, gjk_collision_visitor *allocator, int contentsMask,
                        bool boundsFallback, bool raisedBottom);
// A client entity of a local client: characters as polygonal cylinders from their solid box (the
// default character box for a solid of 0; raised 15 units off the ground with raisedBottom),
// brush models by their brushes, others by their model instance.
void gjk_centity_create(int localClientNum, const centity_t *cent, gjk_collision_visitor *allocator, int contentsMask,
                        bool boundsFallback, bool raisedBottom);
// A glass pane: the brushes of its brush model, in the pane's frame.
void gjk_glass_create(const GlassPane *pane, gjk_collision_visitor *allocator, int contentsMask);

// A dynamic entity in its own frame: its model's collision map, else the brush model (the physics
// one when it has one), else the box of its model's bounds.
void gjk_dynent_create(const DynEntityDef *def, gjk_collision_visitor *allocator, int contentsMask);

// Every brush of a brush tree (a leaf's or a brush model's), in tree order.
void gjk_brush_tree_visit(const LeafBrushNode *node, void (*visit)(uint16_t brush, void *context), void *context);
// The surface type (bits 20 to 25 of the surface flags) of a brush model's first brush; -1 for a
// model with no brush.
int gjk_brush_model_surface_type(uint32_t modelIndex);

// The pair cache entry of two geometries with ids, ordered for (a, b); null without a cache.
gjk_ci *gjk_cache_find_pair(phys_gjk_cache_system *system, const gjk_base_t *a, const gjk_base_t *b);

// The user boxes: permanent oriented boxes game code places (vehicle path planning).
struct gjk_user_obb_query_t {
    vec3_t mins;
    vec3_t maxs;
    vec3_t sweep;
};
void gjk_user_obb_add(const vec3_t axis[3], const vec3_t position, const vec3_t dims);
void gjk_user_obbs_clear();
// The user boxes the swept box touches, at most maxCount of them.
int gjk_user_obbs_query(const gjk_user_obb_query_t *query, gjk_base_t **out, int maxCount);
