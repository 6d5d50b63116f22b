#pragma once
// The convex collision geometries of the game physics layer: boxes, oriented boxes, brushes,
// world partitions, double spheres, cylinders and the player's polygonal cylinder (a 12-sided
// prism with pyramid ends, or in capsule mode a segment, inside a margin); their creation through
// a collision visitor, unique ids and freeing by type; with the bottom
// test of a contact point on the moving shape, the walkable test of a touched face, the solver
// that finds the move closest to a target against a set of contact planes, and their distance and
// sweep queries, which the physics library's GJK answers.
#include <cstdint>

#include "physics/phys_geom_list.h"
#include "universal/q_shared.h"
#include "zk/physics/include/collision/phys_gjk_geom.h"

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

struct CollisionAabbTree;

// Every convex geometry the physics library and the game's own queries meet: a core shape with a
// margin, a common header, and the library's operations plus the game's own. The first eight
// operations keep the library's names: support, recompute_verts (the vertices of stored ids),
// pack_infos (stores the ids of a simplex), local_centre, visit_verts (contact candidates),
// margin, world_box and ray_test.
class gjk_base_t : public phys_gjk_geom {
public:
    enum : uint32_t {
        FLAG_TEMP_ALLOCATION = 0x01,
        FLAG_AABB_LOC_VALID = 0x02,
        FLAG_GEOM_ID_VALID = 0x04,
        FLAG_XFORM_VALID = 0x08,
        FLAG_CONTENTS_VALID = 0x10,
    };

    bool ray_test(const phys_vec3 &, const phys_vec3 &, float, float *, phys_vec3 *) const override { return false; }
    virtual bool is_polyhedral() const = 0;
    // Computes the local bounds once.
    virtual void update_local_aabb();
    virtual int get_geom_type() const { return 0; }
    // Whether a point of the shape, in its own frame, lies at its bottom.
    virtual bool is_bottom_point(const vec3_t point) const { return false; }
    // Whether the face at a point, both in the geometry's frame, is walkable against up.
    virtual bool is_walkable_contact(const vec3_t point, const vec3_t up) const { return false; }
    virtual const CollisionBrush *get_brush() const { return nullptr; }

    bool get_flag(uint32_t flag) const { return (m_flags & flag) != 0; }
    const phys_vec3 &get_aabb_min() const;
    const phys_vec3 &get_aabb_max() const;
    void set_xform(const phys_transform *xform);
    const phys_transform *get_xform() const;
    uint32_t get_contents() const;
    uint32_t get_unique_id() const;
    float get_margin() const { return margin(); }
    // The core's point farthest along dir, for callers in the game's vectors.
    void support_point(const vec3_t dir, vec3_t out) const;

    phys_vec3 m_aabb_min = {};
    phys_vec3 m_aabb_max = {};
    uint32_t m_unique_id = 0;
    const phys_transform *m_xform = nullptr;
    gjk_base_t *m_next = nullptr;
    uint32_t m_flags = 0;
    int32_t stype = 0;
    uint32_t m_contents = 0;
};

// Contact candidates offered by the polyhedral shapes.
void gjk_offer_points(contact_manifold *manifold, const phys_vec3 *points, int count);

class gjk_aabb_t : public gjk_base_t {
public:
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override;
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override;
    phys_vec3 local_centre() const override { return m_center; }
    void visit_verts(contact_manifold *manifold) const override;
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override;
    bool is_polyhedral() const override { return true; }
    int get_geom_type() const override { return GJK_GEOM_AABB; }
    bool is_walkable_contact(const vec3_t point, const vec3_t up) const override;
    const CollisionBrush *get_brush() const override { return m_brush; }

    phys_vec3 m_center = {};
    phys_vec3 m_half_extents = {};
    const CollisionBrush *m_brush = nullptr;
};

class gjk_obb_t : public gjk_base_t {
public:
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override;
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override;
    phys_vec3 local_centre() const override { return m_position; }
    void visit_verts(contact_manifold *manifold) const override;
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override;
    bool is_polyhedral() const override { return true; }
    int get_geom_type() const override { return GJK_GEOM_OBB; }

    phys_vec3 m_half_extents = {};
    phys_mat33 m_axes = {};
    phys_vec3 m_position = {};
};

class gjk_brush_t : public gjk_base_t {
public:
    gjk_brush_t() = default;
    // Over the brush's own vertices.
    explicit gjk_brush_t(const CollisionBrush *brush);
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override;
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override;
    phys_vec3 local_centre() const override { return {0.0f, 0.0f, 0.0f}; }
    void visit_verts(contact_manifold *manifold) const override;
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override;
    bool is_polyhedral() const override { return true; }
    int get_geom_type() const override { return GJK_GEOM_BRUSH; }
    bool is_walkable_contact(const vec3_t point, const vec3_t up) const override;
    const CollisionBrush *get_brush() const override { return m_brush; }

    int32_t m_num_verts = 0;
    const vec3_t *m_verts = nullptr;
    const CollisionBrush *m_brush = nullptr;
};

class gjk_partition_t : public gjk_base_t {
public:
    gjk_partition_t() = default;
    // Over the partition's unique vertices in the clip map; leaf may be null.
    gjk_partition_t(const CollisionPartition *partition, const CollisionAabbTree *leaf);
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override;
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override;
    phys_vec3 local_centre() const override { return {0.0f, 0.0f, 0.0f}; }
    void visit_verts(contact_manifold *manifold) const override;
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override;
    bool is_polyhedral() const override { return true; }
    int get_geom_type() const override { return GJK_GEOM_PARTITION; }
    bool is_walkable_contact(const vec3_t point, const vec3_t up) const override;

    int32_t m_num_uinds = 0;
    const vec3_t *m_verts = nullptr;
    const uint16_t *m_uinds = nullptr;
    const CollisionPartition *m_partition = nullptr;
    const CollisionAabbTree *m_leaf = nullptr;
};

class gjk_double_sphere_t : public gjk_base_t {
public:
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override;
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override;
    // The direction first, then the selected ids one word each.
    void pack_infos(const phys_gjk_vertex_id *infos, int32_t mask, const phys_vec3 &dir,
                    phys_gjk_vertex_id *dest) const override;
    phys_vec3 local_centre() const override { return m_mid; }
    void visit_verts(contact_manifold *manifold) const override;
    float margin() const override { return m_geom_radius; }
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override;
    bool is_polyhedral() const override { return m_count == 1 || m_radius[1] == 0.0f; }
    int get_geom_type() const override { return GJK_GEOM_CAPSULE; }
    bool is_bottom_point(const vec3_t point) const override;

    phys_vec3 m_center[2] = {};
    phys_vec3 m_mid = {};
    float m_radius[2] = {};
    float m_geom_radius = 0.0f;
    int32_t m_count = 2;
};

class gjk_cylinder_t : public gjk_base_t {
public:
    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override;
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override;
    phys_vec3 local_centre() const override { return m_position; }
    void visit_verts(contact_manifold *manifold) const override;
    float margin() const override { return m_geom_radius; }
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override;
    bool is_polyhedral() const override { return false; }
    int get_geom_type() const override { return GJK_GEOM_CYLINDER; }
    bool is_bottom_point(const vec3_t point) const override;

    int32_t m_axis = 0;
    float m_half_height = 0.0f;
    float m_radius = 0.0f;
    float m_geom_radius = 0.0f;
    phys_mat33 m_axes = {};
    phys_vec3 m_position = {};
};

class gjk_polygon_cylinder_t : public gjk_base_t {
public:
    enum mode_t : int {
        MODE_POLYGON = 0,
        MODE_CAPSULE = 1,
    };

    void support(const phys_vec3 &dir, phys_vec3 *vert, phys_gjk_vertex_id *info) const override;
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out_infos) const override;
    phys_vec3 local_centre() const override { return {m_centre[0], m_centre[1], m_centre[2]}; }
    // A slide-move shape offers no contact candidates.
    void visit_verts(contact_manifold *) const override {}
    float margin() const override;
    void world_box(const phys_transform &xform, phys_vec3 *mins, phys_vec3 *maxs) const override;
    bool is_polyhedral() const override { return true; }
    int get_geom_type() const override { return GJK_GEOM_POLYGON_CYLINDER; }
    bool is_bottom_point(const vec3_t point) const override;

    vec3_t m_centre = {};
    float m_polygon_cylinder_radius = 1.0f;
    float m_capsule_radius = 1.0f;
    float m_half_height = 1.0f;
    float m_margin = GJK_CHARACTER_MARGIN;
    float m_head_offset = 1.0f;
    float m_foot_offset = 1.0f;
    mode_t m_mode = MODE_POLYGON;

private:
    phys_vec3 vertex(uint32_t id) const;
};

// The allocator and sink through which geometries are made and delivered.
class gjk_collision_visitor {
public:
    virtual ~gjk_collision_visitor() = default;
    virtual void *alloc(uint32_t size, uint32_t alignment, bool no_error) = 0;
    virtual bool is_temp_allocator() = 0;
    virtual void get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs) = 0;
    virtual bool begin_geom(const void *key) = 0;
    virtual void add_geom(gjk_base_t *geom) = 0;
    virtual bool test_bounds(const phys_vec3 &mins, const phys_vec3 &maxs, const void *key) = 0;
    virtual void push_geom(gjk_base_t *geom) = 0;
};

// The permanent builder: every geometry from the physics slot pool, with an id, onto a list.
class create_gjk_geom_collision_visitor : public gjk_collision_visitor {
public:
    explicit create_gjk_geom_collision_visitor(gjk_geom_list *list) : m_list(list) {}
    void *alloc(uint32_t size, uint32_t alignment, bool no_error) override;
    bool is_temp_allocator() override { return false; }
    void get_query_bounds(phys_vec3 *mins, phys_vec3 *maxs) override;
    bool begin_geom(const void *) override { return true; }
    void add_geom(gjk_base_t *geom) override;
    bool test_bounds(const phys_vec3 &, const phys_vec3 &, const void *) override { return true; }
    void push_geom(gjk_base_t *geom) override { add_geom(geom); }

    gjk_geom_list *m_list;
};

// 4-row transform from an origin and axis rows.
void gjk_xform_from_axis(const vec3_t origin, const vec3_t axis[3], phys_transform *out);

// Creators; null when the allocator has no memory.
gjk_aabb_t *gjk_aabb_create(const vec3_t center, const vec3_t half_extents, int stype,
                            gjk_collision_visitor *allocator);
gjk_aabb_t *gjk_aabb_create_from_bounds(const vec3_t mins, const vec3_t maxs, int stype,
                                        gjk_collision_visitor *allocator);
gjk_obb_t *gjk_obb_create(const phys_transform *xform, const vec3_t half_extents, int stype,
                          gjk_collision_visitor *allocator);
// A purely axial brush becomes a box.
gjk_base_t *gjk_brush_create(const CollisionBrush *brush, int stype, gjk_collision_visitor *allocator);
gjk_base_t *gjk_brush_create_geom(const CollisionBrush *brush, int stype, gjk_collision_visitor *allocator);
gjk_partition_t *gjk_partition_create(const CollisionAabbTree *leaf, gjk_collision_visitor *allocator);
gjk_double_sphere_t *gjk_double_sphere_create(const vec3_t c0, const vec3_t c1, float radius, int stype,
                                              gjk_collision_visitor *allocator);
gjk_double_sphere_t *gjk_capsule_create(const vec3_t center, float radius, float half_length, int axis, int stype,
                                        gjk_collision_visitor *allocator);
gjk_cylinder_t *gjk_cylinder_create(int axis, float half_height, float radius, const phys_transform *xform,
                                    int stype, gjk_collision_visitor *allocator);
gjk_cylinder_t *gjk_cylinder_create_from_axis(const vec3_t axis[3], const vec3_t position, float radius,
                                              float half_height, int stype, gjk_collision_visitor *allocator);
gjk_polygon_cylinder_t *gjk_polygon_cylinder_create(const vec3_t mins, const vec3_t maxs, float radius_adjust,
                                                    int stype, gjk_collision_visitor *allocator);

// A brush's geometry built in place for a query: over its vertices, or over its bounds when it
// has none.
const gjk_base_t *gjk_brush_setup(const CollisionBrush *brush, gjk_brush_t *as_brush, gjk_aabb_t *as_box);

// Frees a permanent geometry by its type; an unknown type is reported and leaked.
void destroy_gjk_geom(gjk_base_t *geom);
// Destroys every geometry of the list and leaves it empty.
void gjk_geom_list_clear(gjk_geom_list *list);

// Fills the shape from a box: shrunk by the radius adjustment less the skin, centred on the
// owner's origin horizontally and lifted by phys_player_collision_adjust_height.
void gjk_polygon_cylinder_setup(const vec3_t mins, const vec3_t maxs, float radius_adjust,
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
