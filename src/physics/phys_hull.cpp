/*
 * Builds convex hull meshes from point sets and caches them by the address of their source. Points
 * are collected in one static builder, which starts from a flat triangle, grows the hull by the
 * point that adds most volume, and is then copied into a mesh. That builder holds a single hull at
 * a time, so adding points, building and making the mesh must run through before the next hull
 * begins. The lookups return a chain of meshes, one for each convex piece that could be built, and
 * mark it as used. The cache owns these chains, and a sweep frees those not looked up since the
 * sweep before.
 */
#include "physics/phys_hull.h"

#include <cmath>
#include <cstring>
#include <new>

#include "physics/phys_avl_map.h"
#include "physics/phys_geom_build.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "xanim/xmodel.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_mem.h"

namespace {

// The fourth component is set to zero when a point is added and goes unchanged into the mesh's
// four-float vertices.
struct hull_point_t {
    float v[4];
};

struct hull_tri_t {
    // Unit normal, the cross product of v[1] - v[0] and v[2] - v[0]; the order of the vertices
    // therefore decides which side is above.
    float n[3];
    const hull_point_t *v[3];

    // Signed distance from the triangle's plane, positive on the normal's side. With normal (0, 0,
    // 1) and v[0] at height 2, a point at height 5 gives 3.
    float dist(const hull_point_t &p) const
    {
        return n[0] * (p.v[0] - v[0]->v[0]) + n[1] * (p.v[1] - v[0]->v[1]) + n[2] * (p.v[2] - v[0]->v[2]);
    }
};

// Keeps the direction the edge had in its removed triangle; the fan in Hull_AddPoint relies on it
// for the winding.
struct hull_edge_t {
    const hull_point_t *a;
    const hull_point_t *b;
};

// A list of fixed capacity whose append past it fails instead of writing.
template <class T, int N> struct hull_array_t {
    T items[N];
    int count = 0;

    bool add(const T &item)
    {
        if (count >= N)
            return false;
        items[count++] = item;
        return true;
    }
    // The last item moves into the removed one's place.
    void remove_at(int i) { items[i] = items[--count]; }
};

// The pool owns the points, and the other lists hold pointers into it. Vertices are compared by
// address, so the pool must stay untouched from the build until the mesh is made.
struct hull_builder_t {
    hull_array_t<hull_point_t, PHYS_HULL_MAX_POINTS> pool;
    hull_array_t<const hull_point_t *, PHYS_HULL_MAX_POINTS> candidates;
    hull_array_t<const hull_point_t *, PHYS_HULL_MAX_VERTS> verts;
    hull_array_t<hull_tri_t, PHYS_HULL_MAX_OPEN_TRIS> open;
    hull_array_t<hull_edge_t, PHYS_HULL_MAX_EDGES> edges;
    hull_array_t<hull_tri_t, PHYS_HULL_MAX_TRIS> final;
    bool overflowed = false;
};

hull_builder_t s_builder;

// The one line a refused source prints.
bool Hull_Refuse(const char *why)
{
    Com_PrintWarning(CON_CHANNEL_PHYS, "convex hull refused: %s\n", why);
    return false;
}

void Hull_Sub(const hull_point_t &a, const hull_point_t &b, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a.v[i] - b.v[i];
}

void Hull_Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Hull_Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The triangle a, b, c with its unit normal; false when it has no area.
bool Hull_MakeTri(const hull_point_t *a, const hull_point_t *b, const hull_point_t *c, hull_tri_t *tri)
{
    float ab[3], ac[3];
    Hull_Sub(*b, *a, ab);
    Hull_Sub(*c, *a, ac);
    Hull_Cross(ab, ac, tri->n);
    const float len = std::sqrt(Hull_Dot(tri->n, tri->n));
    // The length is twice the triangle's area. Written as a negated comparison, the test also
    // refuses a length that is not a number.
    if (!(len > 0.00001f))
        return false;
    for (float &x : tri->n)
        x /= len;
    tri->v[0] = a;
    tri->v[1] = b;
    tri->v[2] = c;
    return true;
}

bool Hull_AddOpen(const hull_point_t *a, const hull_point_t *b, const hull_point_t *c)
{
    hull_tri_t tri;
    if (!Hull_MakeTri(a, b, c, &tri))
        return Hull_Refuse("a face without area");
    if (!s_builder.open.add(tri))
        return Hull_Refuse("too many open triangles");
    return true;
}

bool Hull_Finish(int openIndex)
{
    if (!s_builder.final.add(s_builder.open.items[openIndex]))
        return Hull_Refuse("too many triangles");
    s_builder.open.remove_at(openIndex);
    return true;
}

bool Hull_MoveToVerts(int candidate)
{
    if (!s_builder.verts.add(s_builder.candidates.items[candidate]))
        return Hull_Refuse("too many vertices");
    s_builder.candidates.remove_at(candidate);
    return true;
}

// The triple of candidates with the largest area, the extra point above its first vertex, and
// the two open triangles of both windings.
bool Hull_Start()
{
    hull_builder_t &b = s_builder;
    const int n = b.candidates.count;
    float best = 0.0f;
    int bi = -1, bj = -1, bk = -1;
    // Tries each triple once, so the work grows with the cube of the count: 10 points make 120
    // triples.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            float e1[3];
            Hull_Sub(*b.candidates.items[j], *b.candidates.items[i], e1);
            for (int k = j + 1; k < n; ++k) {
                float e2[3], c[3];
                Hull_Sub(*b.candidates.items[k], *b.candidates.items[i], e2);
                Hull_Cross(e1, e2, c);
                // The square of twice the area, enough for comparing. For (0,0,0), (3,0,0) and
                // (0,4,0) the cross product is (0,0,12) and the value 144, for an area of 6.
                const float areaSq = Hull_Dot(c, c);
                if (areaSq > best) {
                    best = areaSq;
                    bi = i;
                    bj = j;
                    bk = k;
                }
            }
        }
    }
    // Fewer than three points, or points all on one line, leave best at zero. The second test
    // refuses coordinates so large that the square overflowed.
    if (!(best > 0.0f) || !std::isfinite(best))
        return Hull_Refuse("the points span no area");
    hull_tri_t base;
    if (!Hull_MakeTri(b.candidates.items[bi], b.candidates.items[bj], b.candidates.items[bk], &base))
        return Hull_Refuse("the points span no area");
    // One unit off the base plane, this point gives even a flat input a candidate outside that
    // plane. It competes like the others, so it can end up as a vertex of the hull.
    hull_point_t extra = *b.candidates.items[bi];
    for (int i = 0; i < 3; ++i)
        extra.v[i] += base.n[i];
    if (!b.pool.add(extra) || !b.candidates.add(&b.pool.items[b.pool.count - 1]))
        return Hull_Refuse("too many points");
    // Decreasing candidate positions, so no removal moves another chosen point.
    if (!Hull_MoveToVerts(bk) || !Hull_MoveToVerts(bj) || !Hull_MoveToVerts(bi))
        return false;
    const hull_point_t *v0 = b.verts.items[0], *v1 = b.verts.items[1], *v2 = b.verts.items[2];
    // The start is a flat hull without volume: the same triangle facing both ways, so candidates
    // on either side of the plane are above one of the two.
    return Hull_AddOpen(v0, v1, v2) && Hull_AddOpen(v1, v0, v2);
}

// The volume the point would add: the tetrahedra over every open triangle that sees it.
float Hull_AddedVolume(const hull_point_t &p)
{
    float volume = 0.0f;
    for (int t = 0; t < s_builder.open.count; ++t) {
        const hull_tri_t &tri = s_builder.open.items[t];
        if (tri.dist(p) <= CONVEX_HULL_VERT_ADD_DIST_THRESH)
            continue;
        float a[3], b[3], c[3], bc[3];
        Hull_Sub(*tri.v[0], p, a);
        Hull_Sub(*tri.v[1], p, b);
        Hull_Sub(*tri.v[2], p, c);
        Hull_Cross(b, c, bc);
        // Volume of a tetrahedron from its three edges at p. Edges (3,0,0), (0,3,0) and (0,0,3)
        // give a product of 27 and a volume of 4.5.
        volume += std::fabs(Hull_Dot(a, bc)) / 6.0f;
    }
    return volume;
}

struct hull_pick_t {
    int candidate = -1;
    float volume = 0.0f;
};

// Finishes the open triangles nothing lies above; the candidate adding the most volume.
bool Hull_Pick(hull_pick_t *pick)
{
    hull_builder_t &b = s_builder;
    // The index does not advance after a triangle is finished, because the last open triangle has
    // moved into its place.
    for (int t = 0; t < b.open.count;) {
        const hull_tri_t &tri = b.open.items[t];
        int best = -1;
        float bestDot = -1000000.0f;
        for (int c = 0; c < b.candidates.count; ++c) {
            // The plane's offset is the same for all candidates, so the plain dot product finds
            // the farthest one; the true distance is worked out once, for the winner.
            const float d = Hull_Dot(tri.n, b.candidates.items[c]->v);
            if (d > bestDot) {
                bestDot = d;
                best = c;
            }
        }
        if (best >= 0 && tri.dist(*b.candidates.items[best]) > CONVEX_HULL_VERT_ADD_DIST_THRESH) {
            const float volume = Hull_AddedVolume(*b.candidates.items[best]);
            if (volume > pick->volume) {
                pick->volume = volume;
                pick->candidate = best;
            }
            ++t;
            continue;
        }
        if (!Hull_Finish(t))
            return false;
    }
    return true;
}

// An edge shared by two removed triangles is added by the first and taken out by the second, which
// leaves the horizon. Removing (0,1,2) and (2,1,3) cancels edge 1-2 and keeps 0-1, 2-0, 1-3 and
// 3-2.
void Hull_ToggleEdge(const hull_point_t *a, const hull_point_t *c)
{
    hull_builder_t &b = s_builder;
    for (int e = 0; e < b.edges.count; ++e) {
        const hull_edge_t &edge = b.edges.items[e];
        if ((edge.a == a && edge.b == c) || (edge.a == c && edge.b == a)) {
            b.edges.remove_at(e);
            return;
        }
    }
    if (!b.edges.add({a, c}))
        b.overflowed = true;
}

// Replaces the triangles that see the point by a fan from the point over their horizon.
bool Hull_AddPoint(int candidate)
{
    hull_builder_t &b = s_builder;
    const hull_point_t *p = b.candidates.items[candidate];
    b.edges.count = 0;
    // Only open triangles are searched. A finished one had no candidate above it, and candidates
    // are only dropped after the start, so no later point can see it.
    for (int t = 0; t < b.open.count;) {
        const hull_tri_t tri = b.open.items[t];
        if (tri.dist(*p) <= CONVEX_HULL_VERT_ADD_DIST_THRESH) {
            ++t;
            continue;
        }
        Hull_ToggleEdge(tri.v[0], tri.v[1]);
        Hull_ToggleEdge(tri.v[1], tri.v[2]);
        Hull_ToggleEdge(tri.v[2], tri.v[0]);
        b.open.remove_at(t);
    }
    if (b.overflowed)
        return Hull_Refuse("too many horizon edges");
    // A closed horizon has at least three edges; with fewer, no fan could close the hull again.
    if (b.edges.count < 3)
        return Hull_Refuse("a horizon of fewer than three edges");
    for (int e = 0; e < b.edges.count; ++e) {
        // Each edge keeps the direction of the triangle it came from, so the new triangle faces
        // outwards as the old one did.
        if (!Hull_AddOpen(p, b.edges.items[e].a, b.edges.items[e].b))
            return false;
    }
    if (!Hull_MoveToVerts(candidate))
        return false;
    // A candidate above none of the open triangles can add nothing more and is dropped. This also
    // shortens the searches of the next round.
    for (int c = 0; c < b.candidates.count;) {
        bool seen = false;
        for (int t = 0; t < b.open.count && !seen; ++t)
            seen = b.open.items[t].dist(*b.candidates.items[c]) > CONVEX_HULL_VERT_ADD_DIST_THRESH;
        if (seen)
            ++c;
        else
            b.candidates.remove_at(c);
    }
    return true;
}

bool Hull_Grow(int maxVerts, float volumeRatio)
{
    hull_builder_t &b = s_builder;
    float total = 0.0f;
    while (b.verts.count < maxVerts && b.open.count && b.candidates.count) {
        hull_pick_t pick;
        if (!Hull_Pick(&pick))
            return false;
        // No candidate means that Hull_Pick has finished all the open triangles, so the hull is
        // complete.
        if (pick.candidate < 0)
            break;
        // The flat start has no volume, so the first point gets a ratio that passes any ordinary
        // limit. With a limit of 0.1 and volumes 6, 3 and 0.5, the second gives 3/6 = 0.5 and is
        // added, and the third gives 0.5/9 = 0.056 and stops the growth.
        const float ratio = total <= 0.0001f ? 100000.0f : pick.volume / total;
        if (ratio < volumeRatio)
            break;
        if (!Hull_AddPoint(pick.candidate))
            return false;
        total += pick.volume;
    }
    // After a stop at the vertex or volume limit the open triangles are still faces of the hull,
    // so they are kept. Index 0 serves throughout because each removal refills it.
    while (b.open.count) {
        if (!Hull_Finish(0))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The cache

phys_avl_map s_hullMap;
// Links the first mesh of every cached chain through nextEntry, while next links the meshes inside
// a chain. The map's values are these same first meshes.
phys_hull_mesh_t *s_hullCacheList;

// Every mesh takes slots of the builder's largest sizes, so the meshes share three pools.
constexpr uint32_t HULL_MESH_SLOT = (sizeof(phys_hull_mesh_t) + 15u) & ~15u;
// Arrays are allocated and freed at these full sizes whatever the real counts, so the free calls
// need no stored size.
constexpr uint32_t HULL_VERTS_SLOT = PHYS_HULL_MAX_VERTS * sizeof(float[4]);
constexpr uint32_t HULL_INDICES_SLOT = PHYS_HULL_MAX_TRIS * 3 * sizeof(uint16_t);
static_assert(HULL_INDICES_SLOT % 16 == 0);

// The chain of a key: found, or built by fill (which pushes meshes at the front of the chain).
template <class Fill> phys_hull_mesh_t *Hull_Lookup(const void *key, Fill &&fill)
{
    const uint32_t mapKey = phys_avl_map_key(key);
    phys_hull_mesh_t *chull = nullptr;
    if (phys_avl_map_node *node = s_hullMap.find(mapKey)) {
        chull = static_cast<phys_hull_mesh_t *>(node->value);
    } else {
        // If no mesh could be built, nothing is cached, and the next lookup of the key runs the
        // fill again.
        fill(&chull);
        if (!chull)
            return nullptr;
        // The chain joins the cache list only after the map has accepted it. If the map refuses,
        // no one else holds the meshes, so the whole chain is freed here.
        if (!phys_avl_map_insert(&s_hullMap, chull, mapKey)) {
            while (chull) {
                phys_hull_mesh_t *next = chull->next;
                Phys_HullFreeMesh(chull);
                chull = next;
            }
            return nullptr;
        }
        // Set on the first mesh only; the sweep needs it to work out the map key again.
        chull->key = key;
        chull->nextEntry = s_hullCacheList;
        s_hullCacheList = chull;
    }
    PHYS_ASSERT(chull, "(chull)");
    // Set for found and new chains alike. The pointer returned outlives the next sweep but not the
    // one after, unless the key is looked up again in between.
    chull->inUse = 1;
    return chull;
}

void Hull_Push(phys_hull_mesh_t **chain, const vec3_t *points, int count)
{
    // A refused piece is left out and the rest of the chain stays usable. Pushing at the front
    // puts the meshes in the reverse order of their source.
    phys_hull_mesh_t *mesh = Phys_HullFromPoints(points, count);
    if (!mesh)
        return;
    mesh->next = *chain;
    *chain = mesh;
}

void Hull_PushBrush(phys_hull_mesh_t **chain, const CollisionBrush *brush)
{
    if (brush && brush->verts)
        Hull_Push(chain, brush->verts, static_cast<int>(brush->numverts));
}

struct hull_brush_walk_t {
    phys_hull_mesh_t **chain;
};

void Hull_VisitBrush(uint16_t brush, void *context)
{
    if (brush >= cm.info.numBrushes)
        return;
    Hull_PushBrush(static_cast<hull_brush_walk_t *>(context)->chain, &cm.info.brushes[brush]);
}

} // namespace

void Phys_HullResetPoints()
{
    s_builder.pool.count = 0;
}

bool Phys_HullAddPoint(const vec3_t point)
{
    // A point that does not fit also sets the flag, so a caller that ignores the result still gets
    // no hull from the shortened set.
    if (!s_builder.pool.add({{point[0], point[1], point[2], 0.0f}})) {
        s_builder.overflowed = true;
        return false;
    }
    return true;
}

bool Phys_HullBuild(int maxVerts, float volumeRatio)
{
    PHYS_ASSERT(maxVerts >= 3, "max_verts >= 3");
    hull_builder_t &b = s_builder;
    b.candidates.count = 0;
    b.verts.count = 0;
    b.open.count = 0;
    b.final.count = 0;
    b.edges.count = 0;
    const bool poolOverflowed = b.overflowed;
    b.overflowed = false;
    if (poolOverflowed)
        return Hull_Refuse("too many points");
    // A larger request is cut to what the vertex list can hold.
    if (maxVerts > PHYS_HULL_MAX_VERTS)
        maxVerts = PHYS_HULL_MAX_VERTS;
    for (int i = 0; i < b.pool.count; ++i) {
        for (int k = 0; k < 3; ++k) {
            // One infinite or invalid coordinate would spoil the comparisons that follow, so it
            // refuses the whole set.
            if (!std::isfinite(b.pool.items[i].v[k]))
                return Hull_Refuse("a point that is not a number");
        }
        b.candidates.add(&b.pool.items[i]);
    }
    // Hull_Start adds its extra point to the pool and needs one free place, so a full pool is
    // refused even though every point fitted.
    if (b.pool.count >= PHYS_HULL_MAX_POINTS)
        return Hull_Refuse("too many points");
    return Hull_Start() && Hull_Grow(maxVerts, volumeRatio);
}

phys_hull_mesh_t *Phys_HullMakeMesh()
{
    const hull_builder_t &b = s_builder;
    void *slot = phys_slot_alloc(HULL_MESH_SLOT, 16);
    if (!slot)
        return nullptr;
    // The mesh starts zeroed, so when one of the two arrays below cannot be allocated,
    // Phys_HullFreeMesh sees a null pointer and skips it.
    phys_hull_mesh_t *mesh = new (slot) phys_hull_mesh_t{};
    mesh->vertCount = b.verts.count;
    mesh->indexCount = 3 * b.final.count;
    mesh->verts = static_cast<float(*)[4]>(phys_slot_alloc(HULL_VERTS_SLOT, 16));
    mesh->indices = static_cast<uint16_t *>(phys_slot_alloc(HULL_INDICES_SLOT, 16));
    if (!mesh->verts || !mesh->indices) {
        Phys_HullFreeMesh(mesh);
        return nullptr;
    }
    for (int i = 0; i < b.verts.count; ++i)
        memcpy(mesh->verts[i], b.verts.items[i]->v, sizeof(mesh->verts[i]));
    for (int t = 0; t < b.final.count; ++t) {
        for (int k = 0; k < 3; ++k) {
            // The index is found by comparing addresses, which works because triangles are made
            // only from points that are in the vertex list. A vertex that a later point has
            // covered stays in that list without a triangle using it.
            int index = 0;
            while (index < b.verts.count && b.verts.items[index] != b.final.items[t].v[k])
                ++index;
            mesh->indices[3 * t + k] = static_cast<uint16_t>(index);
        }
    }
    return mesh;
}

phys_hull_mesh_t *Phys_HullFromPoints(const vec3_t *points, int count)
{
    Phys_HullResetPoints();
    for (int i = 0; i < count; ++i) {
        if (!Phys_HullAddPoint(points[i]))
            break;
    }
    // A ratio of zero switches off the volume limit, so growth ends when nothing lies outside or
    // the vertex list is full.
    if (!Phys_HullBuild(PHYS_HULL_MAX_VERTS, 0.0f))
        return nullptr;
    return Phys_HullMakeMesh();
}

// Frees this one mesh and does not follow next. The arrays go first, as their pointers are stored
// in the mesh.
void Phys_HullFreeMesh(phys_hull_mesh_t *mesh)
{
    if (mesh->verts)
        phys_slot_free(mesh->verts, HULL_VERTS_SLOT, 16);
    if (mesh->indices)
        phys_slot_free(mesh->indices, HULL_INDICES_SLOT, 16);
    phys_slot_free(mesh, HULL_MESH_SLOT, 16);
}

phys_hull_mesh_t *Phys_HullForCollmap(const CollmapGeomList *collmap, const void *key)
{
    // The four lookups share one map, so an address used as key for two kinds of source would
    // return whichever chain was built first. A null collision map fills nothing and gives null.
    return Hull_Lookup(key, [collmap](phys_hull_mesh_t **chain) {
        for (uint32_t i = 0; collmap && i < collmap->count; ++i)
            Hull_PushBrush(chain, collmap->geoms[i].brush);
    });
}

phys_hull_mesh_t *Phys_HullForBrushModel(uint32_t clipHandle, const void *key)
{
    return Hull_Lookup(key, [clipHandle](phys_hull_mesh_t **chain) {
        if (clipHandle >= cm.numSubModels)
            return;
        const CollisionLeaf &leaf = cm.cmodels[clipHandle].leaf;
        // Node 0 stands for a model without brushes, so no chain is built and the caller gets
        // null.
        if (!leaf.leafBrushNode)
            return;
        hull_brush_walk_t walk = {chain};
        gjk_brush_tree_visit(&cm.info.leafbrushNodes[leaf.leafBrushNode], Hull_VisitBrush, &walk);
    });
}

phys_hull_mesh_t *Phys_HullForBrush(const CollisionBrush *brush)
{
    return Hull_Lookup(brush, [brush](phys_hull_mesh_t **chain) { Hull_PushBrush(chain, brush); });
}

phys_hull_mesh_t *Phys_HullForPartition(const CollisionAabbTree *leaf)
{
    return Hull_Lookup(leaf, [leaf](phys_hull_mesh_t **chain) {
        const int32_t index = leaf->u.partitionIndex;
        // The partition index is used only for a node without children and within the partition
        // count; in other cases the lookup gives null.
        if (leaf->childCount || index < 0 || static_cast<uint32_t>(index) >= cm.partitionCount)
            return;
        const CollisionPartition &partition = cm.partitions[index];
        Phys_HullResetPoints();
        for (int32_t i = 0; i < partition.uindCount; ++i) {
            // As an unsigned number, a negative index becomes very large and fails the range check
            // below. The first index out of range ends the collecting.
            const uint32_t u = static_cast<uint32_t>(partition.firstUind + i);
            if (u >= cm.info.nuinds || cm.info.uinds[u] >= cm.vertCount || !Phys_HullAddPoint(cm.verts[cm.info.uinds[u]]))
                break;
        }
        if (Phys_HullBuild(PHYS_HULL_MAX_VERTS, 0.0f))
            *chain = Phys_HullMakeMesh();
    });
}

static void Hull_FreeChain(phys_hull_mesh_t *mesh)
{
    while (mesh) {
        phys_hull_mesh_t *next = mesh->next;
        Phys_HullFreeMesh(mesh);
        mesh = next;
    }
}

void Phys_HullCacheSweep()
{
    // link points at the pointer that leads to the entry, so the first entry and later ones are
    // unlinked in the same way.
    for (phys_hull_mesh_t **link = &s_hullCacheList; *link;) {
        phys_hull_mesh_t *entry = *link;
        if (entry->inUse) {
            entry->inUse = 0;
            link = &entry->nextEntry;
            continue;
        }
        *link = entry->nextEntry;
        // The key is stored in the entry, so the map's node has to go before the chain is freed.
        phys_avl_map_remove(&s_hullMap, phys_avl_map_key(entry->key));
        Hull_FreeChain(entry);
    }
}

// With every mark cleared, the sweep below finds no entry in use and frees them all.
void Phys_HullCacheClear()
{
    for (phys_hull_mesh_t *entry = s_hullCacheList; entry; entry = entry->nextEntry)
        entry->inUse = 0;
    Phys_HullCacheSweep();
}

// Counts cached sources and not meshes: a collision map that gave three hulls counts as one.
int Phys_HullCacheCount()
{
    return phys_avl_map_count(&s_hullMap);
}
