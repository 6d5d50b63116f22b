#pragma once
// Developer drawing of the physics world: the collision brushes gathered around the viewer,
// kept as face windings, and the rotation between two directions that the drawing of joints and
// the physics library share.
#include <cstdint>

#include "universal/q_shared.h"

struct CollisionBrush;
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
// Releases the stores.
void phys_debug_free_collision_store();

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
void PhysDebug_Text(const vec3_t point, const vec4_t color, float scale, const char *text);
// A geometry with a brush as its brush's hull, any other as the box of its local bounds.
void PhysDebug_DrawGeom(const phys_debug_geom_t *geom);
void PhysDebug_DrawProximitySet(const phys_debug_geom_t *geoms, int count);
