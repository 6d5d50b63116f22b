#pragma once
// Developer drawing of the physics world: the collision brushes gathered around the viewer,
// kept as face windings, and the rotation between two directions that the drawing of joints and
// the physics library share.
#include <cstdint>

#include "universal/q_shared.h"

struct CollisionBrush;
struct CollmapGeomList;
struct XModel;
struct rbc_contact;
struct rbc_ragdoll;
struct phys_user_data;
class gjk_base_t;

enum : int {
    PHYS_DEBUG_MAX_BRUSHES = 5000,
    PHYS_DEBUG_MAX_WINDINGS = 50000,
    PHYS_DEBUG_MAX_INDICES = 360000,
    PHYS_DEBUG_MAX_WINDING_POINTS = 512,
};

struct phys_debug_brush_t {
    const CollisionBrush *brush;
    int32_t firstIndex;
    int32_t firstWinding;
    uint16_t indexCount;
    uint16_t windingCount;
};

struct debug_brush_info {
    phys_debug_brush_t brushes[PHYS_DEBUG_MAX_BRUSHES];
    uint8_t windingSizes[PHYS_DEBUG_MAX_WINDINGS];
    uint8_t indices[PHYS_DEBUG_MAX_INDICES];
    int32_t brushCount;
    int32_t windingCount;
    int32_t indexCount;
};

enum : int {
    PHYS_DEBUG_MAX_PATCHES = 5000,
    PHYS_DEBUG_MAX_PATCH_INDICES = 100000,
};

struct CollisionAabbTree;

struct phys_debug_patch_t {
    const CollisionAabbTree *leaf;
    int32_t firstIndex;
    uint16_t indexCount;
};

struct debug_patch_info {
    phys_debug_patch_t patches[PHYS_DEBUG_MAX_PATCHES];
    uint32_t indices[PHYS_DEBUG_MAX_PATCH_INDICES];
    int32_t patchCount;
    int32_t indexCount;
};

// Allocates the stores on first use and empties them.
void phys_debug_reset_collision_store();
// Adds the brush's face windings; a transformed brush is not drawn.
void phys_debug_add_brush(const CollisionBrush *brush, const float *transform);
// Adds the triangles of the partition leaf's hull, each corner as the partition's nearest vertex.
void phys_debug_add_patch(const CollisionAabbTree *leaf);
// The stores; null before the first reset.
const debug_brush_info *phys_debug_brush_store();
const debug_patch_info *phys_debug_patch_store();
// Releases the stores (the renderer's free of its debug data).
void Phys_FreeDebugGeometry();

struct phys_debug_plane_t {
    vec3_t normal;
    float dist;
};

// The polygon plane i leaves of the convex region of the planes; empty when a later plane
// duplicates it.
int phys_debug_build_face_winding(const phys_debug_plane_t *planes, int planeCount, int i, vec3_t *out);
// Keeps what lies behind the plane.
int phys_debug_clip_winding(vec3_t *points, int count, const phys_debug_plane_t &plane);

// out: four rows of three (axes, then a zero translation).
void phys_rotation_between(float out[4][3], const vec3_t a, const vec3_t b);

void phys_debug_draw_line(const vec3_t start, const vec3_t end, const vec4_t color, int duration, bool depthTest);
// The 12 edges of the box, its corners through the 4-row transform (null: none).
void phys_debug_draw_box(const vec3_t mins, const vec3_t maxs, const float (*transform)[3], const vec4_t color,
                         int duration);
void phys_debug_draw_aabb(const vec3_t mins, const vec3_t maxs, const vec4_t color, int duration);

struct phys_hull_mesh_t;
// The brush's hull mesh moved by the offset (null: none), one triangle at a time as lines.
void phys_debug_draw_hull_wire(const CollisionBrush *brush, const float *offset, const vec4_t color, bool depthTest);

// The brush's hull mesh through the 4-row transform (null: none) as lines.
void phys_debug_draw_hull_wire_xform(const CollisionBrush *brush, const float (*transform)[3], const vec4_t color,
                                     bool depthTest);

// The convenience drawing of the player collision, the collision queries and the vehicle display:
// lines, boxes, stars and text for this frame, a placed geometry and the gathered set of a command.
struct phys_debug_geom_t {
    const gjk_base_t *geom;
    const float *origin;
    const vec3_t *axis; // null: unrotated
};

void PhysDebug_Line(const vec3_t start, const vec3_t end, const vec4_t color);
void PhysDebug_Box(const vec3_t mins, const vec3_t maxs, const vec4_t color);
void PhysDebug_Star(const vec3_t point, const vec4_t color);
void PhysDebug_Sphere(const vec3_t center, float radius, const vec4_t color);
void PhysDebug_Text(const vec3_t point, const vec4_t color, float scale, const char *text);
// A geometry with a brush as its brush's hull, a partition as its triangles' edges, any other as the box
// of its local bounds.
void PhysDebug_DrawGeom(const phys_debug_geom_t *geom);
void PhysDebug_DrawProximitySet(const phys_debug_geom_t *geoms, int count);

// A stable pastel colour of an address.
void phys_debug_color_from_address(const void *address, float alpha, vec4_t out);

void phys_debug_draw_star(const vec3_t point, const vec4_t color);
// Three lines from the transform's origin along its axis rows.
void phys_debug_draw_axes(const float (*transform)[3], float length);
// The box (-7, -3, -3) to (7, 3, 3) times the scale along the transform's axis rows.
void phys_debug_draw_oriented_box(const float (*transform)[3], const vec4_t color, float scale);
void phys_debug_draw_oriented_box_extents(const float (*transform)[3], const vec3_t extents, const vec4_t color);

// The stored patches, then the stored brushes, each store as one batch; brushes that do not fit
// the tessellation buffer are skipped.
void phys_debug_draw_collision_store();

// The brush's hull through the transform (null: none): as lines with wire set, else filled in
// fill (null: translucent cyan) with edge edges; an eye point makes the fill translucent and the
// edges its colour; secondList draws it into the renderer's second list, without depth test.
void phys_debug_draw_hull(const CollisionBrush *brush, const float (*transform)[3], const vec4_t fill, bool wire,
                          const vec3_t eye, bool secondList, bool depthTest, const vec4_t edge);
struct phys_hull_mesh_t;
// Every mesh of a hull chain, filled and depth-tested with edges in the fill colour.
void phys_debug_draw_hull_list(const phys_hull_mesh_t *first, const float (*transform)[3], const vec4_t color);
void phys_debug_draw_model_collmap(const XModel *model, const void *key, const float (*transform)[3],
                                   const vec4_t color);
void phys_debug_draw_brushmodel_collmap(uint32_t clipHandle, const void *key, const float (*transform)[3],
                                        const vec4_t color);

// A node of the clip map's tree: its partition's triangles filled, or each child's.
void phys_debug_draw_partition_filled(const CollisionAabbTree *node, const vec3_t offset);
// The leaf partition's triangle edges, with a small red box at each triangle's centre.
void phys_debug_draw_partition_lines(const CollisionAabbTree *leaf, const vec4_t color);
void phys_debug_draw_partition_hull(const CollisionAabbTree *leaf);

// A geometry under the 4-row transform: a brush's hull, a partition's hull, or a box.
void phys_debug_draw_geom(const gjk_base_t *geom, const float (*transform)[3]);
// The object's centre of mass and every geometry of its list.
void phys_debug_draw_geom_list(const phys_user_data *object);

// Each contact point of the contact with its normal.
void phys_debug_draw_contacts(const rbc_contact *contact);
// A joint's anchors, axes and reference direction.
void phys_debug_draw_constraint(const rbc_ragdoll *joint);
