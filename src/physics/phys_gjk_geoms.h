#pragma once
// The convex geometries the player's convex-shape collision meets, as the game physics layer
// builds them: the player's polygonal cylinder (a 12-sided prism with pyramid ends, or in capsule
// mode a segment, both inside a 0.5 margin), world brushes and world partitions; with the bottom
// test of a contact point on the moving shape, the walkable test of a touched face, the solver
// that finds the move closest to a target against a set of contact planes, and their distance and
// sweep queries, which the physics library's GJK answers.
#include <cstdint>

#include "universal/q_shared.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"

struct CollisionBrush;
struct CollisionPartition;

enum gjk_geom_type_t : int {
    GJK_GEOM_AABB = 1,
    GJK_GEOM_BRUSH = 2,
    GJK_GEOM_PARTITION = 3,
    GJK_GEOM_CAPSULE = 4,
    GJK_GEOM_CYLINDER = 5,
    GJK_GEOM_OBB = 6,
    GJK_GEOM_POLYGON_CYLINDER = 7,
};

enum : int {
    GJK_CONTACT_PLANES_MAX = 128,
    // The player's surface type when the physics layer represents a character by its bounds.
    GJK_SURFACE_TYPE_CHARACTER = 29,
};

constexpr float GJK_CHARACTER_MARGIN = 0.5f;
constexpr float GJK_SKIN = 0.125f;
constexpr float GJK_WALKABLE_UP_DOT = 0.7f;

class gjk_base_t {
public:
    virtual ~gjk_base_t() = default;
    // The point of the core farthest along dir, in the geometry's own frame.
    virtual void support(const vec3_t dir, vec3_t out) const = 0;
    virtual float get_margin() const = 0;
    virtual int get_geom_type() const = 0;
    // Whether a point of the shape, in its own frame, lies at its bottom.
    virtual bool is_bottom_contact(const vec3_t point) const { return false; }
    // Whether the face at a point, both in the geometry's frame, is walkable against up.
    virtual bool is_walkable_face(const vec3_t point, const vec3_t up) const { return false; }
    virtual const CollisionBrush *get_brush_data() const { return nullptr; }

    int32_t stype = 0;
};

class gjk_polygon_cylinder_t : public gjk_base_t {
public:
    enum mode_t : int {
        MODE_POLYGON = 0,
        MODE_CAPSULE = 1,
    };

    void support(const vec3_t dir, vec3_t out) const override;
    float get_margin() const override;
    int get_geom_type() const override { return GJK_GEOM_POLYGON_CYLINDER; }
    bool is_bottom_contact(const vec3_t point) const override;

    vec3_t m_centre = {};
    float m_half_height = 1.0f;
    float m_capsule_radius = 1.0f;
    float m_polygon_cylinder_radius = 1.0f;
    float m_head_offset = 1.0f;
    float m_foot_offset = 1.0f;
    float m_margin = GJK_CHARACTER_MARGIN;
    mode_t m_mode = MODE_POLYGON;
};

class gjk_brush_t : public gjk_base_t {
public:
    explicit gjk_brush_t(const CollisionBrush *brush) : m_brush(brush) {}
    void support(const vec3_t dir, vec3_t out) const override;
    float get_margin() const override { return 0.0f; }
    int get_geom_type() const override { return GJK_GEOM_BRUSH; }
    bool is_walkable_face(const vec3_t point, const vec3_t up) const override;
    const CollisionBrush *get_brush_data() const override { return m_brush; }

    const CollisionBrush *m_brush;
};

class gjk_partition_t : public gjk_base_t {
public:
    explicit gjk_partition_t(const CollisionPartition *partition) : m_partition(partition) {}
    void support(const vec3_t dir, vec3_t out) const override;
    float get_margin() const override { return 0.0f; }
    int get_geom_type() const override { return GJK_GEOM_PARTITION; }
    bool is_walkable_face(const vec3_t point, const vec3_t up) const override;

    const CollisionPartition *m_partition;
};

// Fills the shape from a box: shrunk by the margin less the skin, centred on the owner's origin
// horizontally and lifted by phys_player_collision_adjust_height.
void Phys_GjkBuildPolygonCylinderFromBounds(const vec3_t mins, const vec3_t maxs, float margin,
                                            gjk_polygon_cylinder_t *shape);

// The brush's axial faces (x, y, z, each minimum then maximum) then its side planes.
bool Phys_GjkBrushFaceWalkable(const CollisionBrush *brush, const vec3_t point, const vec3_t up);
// The partition's triangles of the clip map, in order; degenerate ones skipped.
bool Phys_GjkPartitionFaceWalkable(const CollisionPartition *partition, const vec3_t point, const vec3_t up);

// One contact plane of a slide: dot(normal, move) >= gap keeps the shape out.
struct gjk_contact_plane_t {
    vec3_t normal;
    vec3_t point;
    float planeConst;
    float gap;
    uint8_t active;
    uint8_t walkable;
    uint8_t soft;
};

// The planes of one step; once full, further contacts of the step are ignored.
struct gjk_contact_plane_set_t {
    gjk_contact_plane_t planes[GJK_CONTACT_PLANES_MAX];
    int count;

    // The new plane, or null when the set is full.
    gjk_contact_plane_t *Add();
};

// The vector closest to target with dot(normal, x) >= gap for every active plane; false when no
// such vector was found (out then holds the last estimate).
bool Phys_GjkSolvePlanes(const vec3_t target, const gjk_contact_plane_set_t *set, vec3_t out);

// The distance between two convex geometries by the physics library's GJK: a unrotated at its
// origin, b at its origin turned by its axis rows (null: unrotated). The signed distance between
// the shapes with their margins (negative when they overlap), the unit normal pointing from b
// towards a, and the witness points on both (world). False when b lies farther than reach. A pair
// cache record, when given, starts the query where the pair's last one ended.
struct gjk_distance_t {
    float distance;
    vec3_t normal;
    vec3_t pointA;
    vec3_t pointB;
};
bool PhysGjk_Distance(const gjk_base_t *a, const vec3_t originA, const gjk_base_t *b, const vec3_t originB,
                      float reach, gjk_distance_t *out, const vec3_t *axisB = nullptr, gjk_ci *cache = nullptr);

// Sweeps a by translation from originA; true with the fraction of the first approach to within
// skin of b, and the contact there. A sweep that starts within skin reports fraction 0 unless it
// moves along or away from b.
struct gjk_sweep_t {
    float fraction;
    gjk_distance_t contact;
};
bool PhysGjk_Sweep(const gjk_base_t *a, const vec3_t originA, const vec3_t translation, const gjk_base_t *b,
                   const vec3_t originB, float skin, gjk_sweep_t *out, const vec3_t *axisB = nullptr,
                   gjk_ci *cache = nullptr);
