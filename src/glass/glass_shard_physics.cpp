/*
 * Creates glass shards, hangs or drops them, moves them and gives their memory back. A shard takes
 * a pool slot and a heap block and joins a group; GlassShard_Drop then leaves it hanging, puts it
 * on the delayed list or gives it a body. Larger shards are preferred for the limited number of
 * real physics bodies, and others use a built-in box integrator. GlassShardLife holds the pools,
 * lists and counters these steps share, so GlassLife_Init comes first. Finished shards are queued,
 * and GlassLife_FlushRemovals later takes them out of their groups and frees them.
 */
#include "glass/glass_shard_physics.h"
#include "universal/com_filters.h"

#include <algorithm>
#include <cmath>

#include <cfloat>
#include <cstring>

#include "glass/glass_assets.h"
#include "glass/glass_groups.h"
#include "glass/glass_shard.h"
#include "physics/phys_assets.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"

GlassLifeSettings g_glassLifeSettings;

// Ordered shard lists

void GlassShardList_Init(GlassShardList *list, GlassBlockPool *pool)
{
    list->pool = pool;
    list->head = list->tail = nullptr;
    list->count = 0;
}

// Walks from the tail to the first node that may stand before the new one. With areas 2, 5, 9 in
// ascending order, a 6 passes 9 and stops behind 5. Equal areas keep their order of arrival.
// Returns false, with the list unchanged, when the pool has no node left.
bool GlassShardList_Insert(GlassShardList *list, GlassShard *shard, bool descending)
{
    if (!list->pool->HasFree())
        return false;
    const float area = shard->packedOutline.area;
    GlassShardListNode *after = list->tail;
    while (after && (descending ? after->area < area : after->area > area))
        after = after->prev;
    auto *node = static_cast<GlassShardListNode *>(list->pool->Alloc(sizeof(GlassShardListNode)));
    node->shard = shard;
    // The node keeps its own copy of the area, so the order holds even if the shard's outline
    // changes later.
    node->area = area;
    node->prev = after;
    node->next = after ? after->next : list->head;
    (node->next ? node->next->prev : list->tail) = node;
    (after ? after->next : list->head) = node;
    ++list->count;
    return true;
}

namespace {

void UnlinkNode(GlassShardList *list, GlassShardListNode *node)
{
    (node->prev ? node->prev->next : list->head) = node->next;
    (node->next ? node->next->prev : list->tail) = node->prev;
    list->pool->Free(node, 1);
    --list->count;
}

} // namespace

// Does nothing when the shard is not in the list, so it can be called without checking. next is
// saved because unlinking gives the node back to the pool.
void GlassShardList_Remove(GlassShardList *list, GlassShard *shard)
{
    for (GlassShardListNode *node = list->head; node;) {
        GlassShardListNode *next = node->next;
        if (node->shard == shard)
            UnlinkNode(list, node);
        node = next;
    }
}

void GlassShardList_PopLast(GlassShardList *list)
{
    if (list->tail)
        UnlinkNode(list, list->tail);
}

void GlassShardList_Clear(GlassShardList *list)
{
    while (list->tail)
        UnlinkNode(list, list->tail);
}

namespace {

float RandomRange(float lo, float hi) { return lo + RandomFloat() * (hi - lo); }
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const float a[3], const float b[3], float out[3])
{
    // Worked out in locals so that out may be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Rodrigues rotation of v about the unit axis k by angle.
void RotateAbout(float v[3], const float k[3], float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    float kxv[3];
    Cross(k, v, kxv);
    const float kd = Dot(k, v) * (1.0f - c);
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] * c + kxv[i] * s + k[i] * kd;
}

} // namespace

// Mass grows linearly from 0.001 at a volume of 100 to 0.01 at 1000 and is held at those ends: a
// volume of 550 gives 0.0055. It is never zero, which GlassPhysics::Init needs for its division.
float GlassShard_Mass(float thickness, float area)
{
    const float x = std::fabs(thickness) * area;
    if (x < 100.0f)
        return 0.001f;
    if (x > 1000.0f)
        return 0.01f;
    return 0.001f + (x - 100.0f) * 0.0011111111f * 0.009f;
}

// Shortens an impulse above GLASS_MAX_IMPULSE and keeps its direction. A zero impulse returns
// false and leaves out unwritten, so the caller has to stop there.
bool GlassShard_LimitImpulse(const float impulse[3], float out[3])
{
    const float len = std::sqrt(Dot(impulse, impulse));
    if (len == 0.0f)
        return false;
    const float scale = len > float(GLASS_MAX_IMPULSE) ? float(GLASS_MAX_IMPULSE) / len : 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = impulse[i] * scale;
    return true;
}

// The length of hitDir picks the case. Zero means no direction, and the shard gets a random drift.
// A squared length above 1.01 carries a strength and pushes the shard straight away from hitPos. A
// unit vector pushes it both along hitDir and away from the hit point. The margin of 0.01 keeps a
// rounded unit vector in the last case.
void GlassShard_DropVelocity(const float shardPos[3], const float hitPos[3], const float hitDir[3], float paneSize,
                             float out[3])
{
    const GlassLifeSettings &s = g_glassLifeSettings;
    float r[3] = {shardPos[0] - hitPos[0], shardPos[1] - hitPos[1], shardPos[2] - hitPos[2]};
    const float dist = std::sqrt(Dot(r, r));
    for (int i = 0; i < 3 && dist > 0.0f; ++i)
        r[i] /= dist;
    const float l = Dot(hitDir, hitDir);
    if (l == 0.0f) {
        for (int i = 0; i < 3; ++i)
            out[i] = RandomRange(-s.extraLinVelocity, s.extraLinVelocity);
    } else if (l > 1.01f) {
        // A length of 1.25 gives (1.25 - 1) * 2 = 0.5 of linVelMultiplier; below 1.1 the factor
        // stays at 0.2, and from 1.5 on at 1.
        const float k = std::clamp((std::sqrt(l) - 1.0f) * 2.0f, 0.2f, 1.0f) * s.linVelMultiplier;
        for (int i = 0; i < 3; ++i)
            out[i] = r[i] * k;
    } else {
        // A push of no pane size (the broom's) is the formula's limit: no velocity from the hit.
        const float k = paneSize > 0.0f ? 1.0f - std::clamp(dist * s.forceAttenuation / paneSize, 0.25f, 1.0f) : 0.0f;
        // k falls with distance. With a forceAttenuation of 1 and a pane size of 100, a shard 50
        // away gets 0.5, one within 25 gets 0.75, and one 100 or more away gets no velocity.
        for (int i = 0; i < 3; ++i)
            out[i] = (r[i] * s.forceOriginMult + hitDir[i]) * k * s.linVelMultiplier;
    }
}

void GlassShard_DropSpin(float out[3])
{
    const float a = g_glassLifeSettings.extraAngVelocity;
    for (int i = 0; i < 3; ++i)
        out[i] = RandomRange(-a, a);
}

// While a shard waits, life is its countdown; GlassShard_InitPhysics sets it again as the falling
// time. The flag is cleared here but the list entry is not, so the caller takes that out.
bool GlassShard_DelayedDropTick(GlassShard *shard, float dt)
{
    shard->life -= dt;
    if (shard->life >= 0.0f)
        return false;
    shard->delayedDrop = false;
    return true;
}

// Expects the box in the shard's local frame and a mass above zero. The centre set here is local
// too; CreateBuiltInBody replaces it with the world position.
void GlassPhysics::Init(const float shardAxis[3][3], const float boundsMin[3], const float boundsMax[3], float mass)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            axis[i][j] = shardAxis[i][j];
        centerOfMass[i] = (boundsMin[i] + boundsMax[i]) * 0.5f;
        linVel[i] = angVel[i] = force[i] = torque[i] = 0.0f;
    }
    // A solid box: I = m (b^2 + c^2) / 12 about each axis.
    float ext[3];
    for (int i = 0; i < 3; ++i)
        ext[i] = boundsMax[i] - boundsMin[i];
    for (int i = 0; i < 3; ++i) {
        // b and c are the extents across axis i: for a 2 by 4 by 1 box of mass 12, the inertia
        // about the first axis is 12 * (16 + 1) / 12 = 17.
        const float b = ext[(i + 1) % 3], c = ext[(i + 2) % 3];
        const float inertia = mass * (b * b + c * c) / 12.0f;
        invInertia[i] = inertia > 0.0f ? 1.0f / inertia : 0.0f;
    }
    invMass = 1.0f / mass;
}

// Adds up until the next Step. position and f are in world space; a force whose line misses the
// centre of mass also gives torque.
void GlassPhysics::AddForce(const float position[3], const float f[3])
{
    ASSERT(Dot(f, f) < 100000.0f * 100000.0f);
    const float arm[3] = {position[0] - centerOfMass[0], position[1] - centerOfMass[1], position[2] - centerOfMass[2]};
    float t[3];
    Cross(arm, f, t);
    for (int i = 0; i < 3; ++i) {
        force[i] += f[i];
        torque[i] += t[i];
    }
}

void GlassPhysics::Step(float dt)
{
    const GlassLifeSettings &s = g_glassLifeSettings;
    ASSERT(dt > 0.0f);
    // World inverse inertia times torque: into the local frame, scale, back out.
    float local[3], angAcc[3] = {0.0f, 0.0f, 0.0f};
    // Forces act as impulses: they are divided by dt here and multiplied by it again below, so the
    // change of velocity is force times invMass whatever the frame length. An impulse of 0.5 on a
    // mass of 0.01 adds 50. Velocity is updated before position, so the new velocity already moves
    // the shard in this step.
    for (int i = 0; i < 3; ++i)
        local[i] = Dot(axis[i], torque) / dt * invInertia[i];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            angAcc[j] += axis[i][j] * local[i];
        linVel[i] += (force[i] / dt * invMass + s.gravityDir[i] * s.gravity) * dt;
    }
    // Euler's equations for the box's diagonal inertia: w' = I^-1 (t - w x Iw) in the body frame.
    float body[3], momentum[3], gyro[3];
    for (int i = 0; i < 3; ++i) {
        body[i] = Dot(axis[i], angVel);
        momentum[i] = invInertia[i] > 0.0f ? body[i] / invInertia[i] : 0.0f;
    }
    Cross(body, momentum, gyro);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            angAcc[j] -= axis[i][j] * gyro[i] * invInertia[i];
    }
    for (int i = 0; i < 3; ++i)
        angVel[i] += angAcc[i] * dt;
    // Spin is capped at 16: a speed of 20 has a square of 400, over 256, and is scaled by 0.8.
    // This also bounds the gyroscopic term, which grows with the square of the spin.
    const float w2 = Dot(angVel, angVel);
    if (w2 > 256.0f) {
        const float scale = 16.0f / std::sqrt(w2);
        for (float &w : angVel)
            w *= scale;
    }
    // At least a tenth of the velocity is left: with a drag times dt of 1.5 the factor would be
    // -0.5 without the limit, and the shard would turn back.
    const float linDamp = 1.0f - std::min(s.dragLinear * dt, 0.9f);
    const float angDamp = 1.0f - std::min(s.dragAngular * dt, 0.9f);
    for (int i = 0; i < 3; ++i) {
        linVel[i] *= linDamp;
        angVel[i] *= angDamp;
        centerOfMass[i] += linVel[i] * dt;
        force[i] = torque[i] = 0.0f;
    }
    const float w = std::sqrt(Dot(angVel, angVel));
    if (w > 0.0f) {
        const float k[3] = {angVel[0] / w, angVel[1] / w, angVel[2] / w};
        for (float *a : axis)
            RotateAbout(a, k, w * dt);
    }
}

// Falling glass

namespace {

const float kZero[3] = {0.0f, 0.0f, 0.0f};
// The glass set gives a pane no thickness, texture scale or flip of its own: every pane is one
// unit thick, its texture unscaled and unflipped.
constexpr float kPaneThickness = 1.0f;
constexpr float kPaneTexScale = 1.0f;
constexpr float kPaneFlip = 1.0f;

// The local box centre of a shard, in world space relative to its position.
void CentreOffset(const GlassShard *shard, float out[3])
{
    // position is the outline's origin on the front face, while a body turns about the middle of
    // the box. For a centred outline of thickness 1 the offset is half a unit along axis[2].
    // Creating a built-in body adds it and GlassShard_Update subtracts it.
    float mins[3], maxs[3];
    GlassShard_LocalBounds(shard->packedOutline, shard->thickness, mins, maxs);
    for (int i = 0; i < 3; ++i) {
        out[i] = 0.0f;
        for (int a = 0; a < 3; ++a)
            out[i] += shard->axis[a][i] * (mins[a] + maxs[a]) * 0.5f;
    }
}

float Area(const GlassShard *shard) { return shard->packedOutline.area; }

int ShardSlot(const GlassShardLife *life, const GlassShard *shard) { return int(shard - life->shards); }

// Clears the flag along with the entry. The last entry fills the gap, so the order of the list is
// not kept.
void RemoveFromDelayed(GlassShardLife *life, GlassShard *shard)
{
    if (!shard->delayedDrop)
        return;
    shard->delayedDrop = false;
    for (int i = 0; i < life->numDelayed; ++i) {
        if (life->delayed[i] == shard) {
            life->delayed[i] = life->delayed[--life->numDelayed];
            return;
        }
    }
}

bool AddToDelayed(GlassShardLife *life, GlassShard *shard)
{
    if (life->numDelayed >= GLASS_MAX_DELAYED_SHARDS)
        return false;
    life->delayed[life->numDelayed++] = shard;
    shard->delayedDrop = true;
    return true;
}

void RemoveRealBody(GlassShardLife *life, GlassShard *shard)
{
    GlassShardList_Remove(&life->realBodies, shard);
}

bool CreateBuiltInBody(GlassShardLife *life, GlassShard *shard)
{
    if (int(life->physicsPool.NumUsed()) >= life->physicsCapacity)
        return false;
    float mins[3], maxs[3];
    GlassShard_LocalBounds(shard->packedOutline, shard->thickness, mins, maxs);
    shard->glassPhysics = static_cast<GlassPhysics *>(life->physicsPool.Alloc(sizeof(GlassPhysics)));
    shard->glassPhysics->Init(shard->axis, mins, maxs, GlassShard_Mass(shard->thickness, Area(shard)));
    // The body integrates its centre of mass in the world.
    float offset[3];
    CentreOffset(shard, offset);
    for (int i = 0; i < 3; ++i)
        shard->glassPhysics->centerOfMass[i] = shard->position[i] + offset[i];
    return true;
}

// The engine gets a plain box around the shard, not its outline. When no box can be made, id stays
// null and GlassShard_InitPhysics reports the failure.
physObjId CreateRealBody(GlassShard *shard)
{
    float mins[3], maxs[3];
    GlassShard_LocalBounds(shard->packedOutline, shard->thickness, mins, maxs);
    PhysPreset preset = {};
    preset.mass = GlassShard_Mass(shard->thickness, Area(shard));
    preset.friction = 0.5f;
    vec4_t quat;
    AxisToQuat(shard->axis, quat);
    Phys_Lock();
    gjk_geom_list list = {nullptr, 0};
    create_gjk_geom_collision_visitor builder(&list);
    physObjId id = PHYS_OBJ_ID_NULL;
    if (gjk_aabb_t *box = gjk_aabb_create_from_bounds(mins, maxs, 0, &builder)) {
        builder.push_geom(box);
        id = Phys_ObjCreate(shard->position, quat, kZero, &preset, &list, -1,
                            static_cast<int>(reinterpret_cast<intptr_t>(shard)), PHYS_OBJ_TYPE_PIECE);
    }
    if (id) {
        Phys_ObjRemoveCollisionFlags(id, 0x46);
        Phys_ObjAddCollisionFlags(id, 0x100);
    }
    Phys_Unlock();
    return id;
}

void DestroyRealBody(GlassShard *shard)
{
    Phys_Lock();
    Phys_ObjDestroy(static_cast<physObjId>(shard->physObjId));
    Phys_Unlock();
    shard->physObjId = nullptr;
}

// The smallest real-body shard gives its body up for a built-in one, keeping its motion.
void DemoteToBuiltIn(GlassShardLife *life, GlassShard *shard)
{
    RemoveRealBody(life, shard);
    vec3_t linear, angular;
    Phys_Lock();
    // The velocity has to be read before the body is destroyed.
    Phys_ObjGetVelocity(static_cast<physObjId>(shard->physObjId), linear, angular);
    Phys_Unlock();
    DestroyRealBody(shard);
    if (!CreateBuiltInBody(life, shard)) {
        GlassShard_Remove(life, shard, GLASS_REMOVE_PHYSICS, true);
        return;
    }
    GlassShard_SetVelocity(shard, linear, angular);
}

// The outline moved so its centre is the shard's local origin: position follows along u and v.
void CentreOutline(GlassShard *shard)
{
    GlassPackedOutline &outline = shard->packedOutline;
    float mins[2] = {FLT_MAX, FLT_MAX}, maxs[2] = {-FLT_MAX, -FLT_MAX};
    for (int i = 0; i < outline.NumVerts(); ++i) {
        for (int a = 0; a < 2; ++a) {
            mins[a] = std::min(mins[a], float(outline.verts[i][a]));
            maxs[a] = std::max(maxs[a], float(outline.verts[i][a]));
        }
    }
    // In packed units of 1/128. Points from 0 to 256 give a shift of 128: they become -128 to 128,
    // and position moves one world unit along the axis. Both use the same whole-number shift, so
    // the glass stays where it is in the world.
    const int16_t shift[2] = {int16_t((mins[0] + maxs[0]) * 0.5f), int16_t((mins[1] + maxs[1]) * 0.5f)};
    for (int i = 0; i < outline.NumVerts(); ++i) {
        outline.verts[i][0] = int16_t(outline.verts[i][0] - shift[0]);
        outline.verts[i][1] = int16_t(outline.verts[i][1] - shift[1]);
    }
    for (int a = 0; a < 3; ++a)
        shard->position[a] += (shard->axis[0][a] * shift[0] + shard->axis[1][a] * shift[1]) * (1.0f / 128.0f);
}

// Segment against a box: the box of the segment overlaps it and no axis of the segment's cross
// products with the box axes separates them.
bool SegmentHitsBox(const float start[3], const float end[3], const float mins[3], const float maxs[3])
{
    float centre[3], half[3], mid[3], d[3];
    for (int i = 0; i < 3; ++i) {
        if (std::max(start[i], end[i]) < mins[i] || std::min(start[i], end[i]) > maxs[i])
            return false;
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
        half[i] = (maxs[i] - mins[i]) * 0.5f;
        d[i] = (end[i] - start[i]) * 0.5f;
        mid[i] = start[i] + d[i] - centre[i];
    }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        // r is the box's reach along the cross product of the segment with axis i; the segment
        // misses if its middle lies farther out than that.
        const float r = half[j] * std::fabs(d[k]) + half[k] * std::fabs(d[j]);
        if (std::fabs(mid[j] * d[k] - mid[k] * d[j]) > r)
            return false;
    }
    return true;
}

// Where the segment meets the shard's plane, in the shard's outline units; false when it runs
// parallel, starts past the plane's side it faces or ends short of it.
bool PlaneHit(const GlassShard *shard, const float start[3], const float end[3], float local[2], float world[3])
{
    float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float len = std::sqrt(Dot(dir, dir));
    if (len <= 0.0f)
        return false;
    for (float &c : dir)
        c /= len;
    // denom is how fast the ray closes on the plane. dir has unit length, so t is a distance: a
    // plane 10 away along the normal and a denom of 0.5 give t = 20, which must lie within the
    // segment's length.
    const float denom = Dot(dir, shard->axis[2]);
    if (std::fabs(denom) <= 0.00001f)
        return false;
    const float toPlane[3] = {shard->position[0] - start[0], shard->position[1] - start[1],
                              shard->position[2] - start[2]};
    const float t = Dot(toPlane, shard->axis[2]) / denom;
    if (t < 0.0f || t > len)
        return false;
    float rel[3];
    for (int i = 0; i < 3; ++i) {
        world[i] = start[i] + dir[i] * t;
        rel[i] = world[i] - shard->position[i];
    }
    local[0] = Dot(rel, shard->axis[0]);
    local[1] = Dot(rel, shard->axis[1]);
    return true;
}

// Odd crossings of a ray from the point: inside the packed outline.
bool InsidePacked(const GlassPackedOutline &outline, const float p[2])
{
    bool inside = false;
    const int n = outline.NumVerts();
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float xi = outline.verts[i][0] / 128.0f, yi = outline.verts[i][1] / 128.0f;
        const float xj = outline.verts[j][0] / 128.0f, yj = outline.verts[j][1] / 128.0f;
        // The > on both ends counts a shared corner once and skips level edges, so yj - yi is
        // never zero in the division.
        if ((yi > p[1]) != (yj > p[1]) && p[0] < (xj - xi) * (p[1] - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

GlassShard *AllocShard(GlassShardLife *life)
{
    if (int(life->shardPool.NumUsed()) >= life->shardCapacity)
        return nullptr;
    GlassShard *shard = static_cast<GlassShard *>(life->shardPool.Alloc(sizeof(GlassShard)));
    *shard = GlassShard{};
    // GlassLife_IsUsedShard and GlassLife_Shutdown tell live slots from free ones by this flag.
    // The clearing above matters too: GlassShard_Free fills a slot with 0x29, and such stale
    // pointers would otherwise reach GlassShard_FreeMemory.
    life->shardUsed[ShardSlot(life, shard)] = 1;
    return shard;
}

void ReleaseShard(GlassShardLife *life, GlassShard *shard)
{
    life->shardUsed[ShardSlot(life, shard)] = 0;
    life->shardPool.Free(shard, 1);
}

void QueueRemoval(GlassShardLife *life, GlassShard *shard)
{
    // A shard is queued once however often its removal is asked for, so the queue needs no more
    // room than there are shards, and a flush doesn't free one twice.
    if (shard->removalQueued)
        return;
    shard->removalQueued = true;
    ASSERT(life->numRemovals < life->maxRemovals);
    life->removals[life->numRemovals++] = shard;
}

// A new shard goes into the group of its cell and its pane's type; no group, no shard.
bool JoinGroup(GlassShardLife *life, GlassShard *shard, const GlassType *type)
{
    if (!life->groups)
        return true;
    const uint32_t cell = GlassGroups_CoordKey(life->groups, shard->position);
    ShardGroup *group = GlassGroups_GetGroup(life->groups, cell, type);
    if (!group)
        return false;
    shard->visCell = int(cell);
    ShardGroup_AddShard(life->groups, group, shard);
    return true;
}

// Out of its group and of the group changes, so nothing names the shard once it is freed.
void LeaveGroup(GlassShardLife *life, GlassShard *shard)
{
    if (!life->groups) {
        shard->group = nullptr;
        return;
    }
    GlassGroups_Unqueue(life->groups, shard);
    if (shard->group)
        ShardGroup_RemoveShard(life->groups, shard);
}

// A piece of a hit shard, in the old shard's frame.
GlassShard *CreatePiece(GlassShardLife *life, const GlassShard *old, Outline *outline)
{
    GlassShard *shard = AllocShard(life);
    if (!shard)
        return nullptr;
    float centre[2];
    outline->Centre(centre);
    // The offset moves by the same centre as the position does in GlassShard_Init, so the texture
    // carries on across the cut.
    const float texOffset[2] = {old->texOffset[0] + centre[0], old->texOffset[1] + centre[1]};
    const float frame[4][3] = {{old->axis[0][0], old->axis[0][1], old->axis[0][2]},
                               {old->axis[1][0], old->axis[1][1], old->axis[1][2]},
                               {old->axis[2][0], old->axis[2][1], old->axis[2][2]},
                               {old->position[0], old->position[1], old->position[2]}};
    if (!GlassShard_Init(shard, *outline, centre, old->thickness, old->texScale, texOffset, old->flip, old->paneIndex,
                         frame, frame[3])) {
        GlassShard_FreeMemory(shard);
        ReleaseShard(life, shard);
        return nullptr;
    }
    // The piece starts in the group of the shard it came from and moves to its own cell in the
    // next batch of group changes.
    if (life->groups && old->group) {
        ShardGroup_AddShard(life->groups, old->group, shard);
        shard->visCell = old->visCell;
        const uint32_t cell = GlassGroups_CoordKey(life->groups, shard->position);
        if (cell != uint32_t(shard->visCell)) {
            shard->visCell = int(cell);
            GlassGroups_QueueChange(life->groups, shard);
        }
    }
    return shard;
}

} // namespace

// The buffers belong to the caller and must outlive life. removalBuffer needs room for shardCount
// entries, since each shard can be queued once. groups starts as null, so the caller sets it
// afterwards if shards are to be grouped.
void GlassLife_Init(GlassShardLife *life, GlassShard *shardBuffer, uint8_t *usedFlags, int shardCount,
                    GlassPhysics *physicsBuffer, int physicsCount, GlassShard **removalBuffer, float lowestHeight)
{
    life->shards = shardBuffer;
    life->shardCapacity = shardCount;
    life->shardUsed = usedFlags;
    std::memset(usedFlags, 0, size_t(shardCount));
    life->shardPool.Init(shardBuffer, sizeof(GlassShard), size_t(shardCount));
    life->physicsCapacity = physicsCount;
    life->physicsPool.Init(physicsBuffer, sizeof(GlassPhysics), size_t(physicsCount));
    life->listNodes.Init(life->listNodeBuffer, GLASS_SMALL_BLOCK_SIZE, GLASS_SMALL_BLOCKS);
    GlassShardList_Init(&life->realBodies, &life->listNodes);
    life->numDelayed = 0;
    life->removals = removalBuffer;
    life->numRemovals = 0;
    life->maxRemovals = shardCount;
    std::memset(life->removeCounts, 0, sizeof(life->removeCounts));
    life->lowestHeight = lowestHeight;
    life->groups = nullptr;
}

void GlassLife_FlushRemovals(GlassShardLife *life)
{
    for (int i = 0; i < life->numRemovals; ++i) {
        // GlassShard_Free asserts that the shard has no group, so it leaves the group first.
        LeaveGroup(life, life->removals[i]);
        GlassShard_Free(life, life->removals[i]);
    }
    life->numRemovals = 0;
}

void GlassLife_Shutdown(GlassShardLife *life)
{
    GlassLife_FlushRemovals(life);
    for (int i = 0; i < life->shardCapacity; ++i) {
        GlassShard *shard = &life->shards[i];
        if (!life->shardUsed[i])
            continue;
        RemoveFromDelayed(life, shard);
        shard->group = nullptr;
        GlassShard_Free(life, shard);
    }
}

bool GlassLife_IsUsedShard(const GlassShardLife *life, const GlassShard *shard)
{
    // Any pointer may be asked about (a heap block's owner can be a pane), so it is placed by
    // its address rather than by pointer arithmetic on the array.
    const uintptr_t base = reinterpret_cast<uintptr_t>(life->shards), at = reinterpret_cast<uintptr_t>(shard);
    if (!life->shards || at < base || (at - base) % sizeof(GlassShard) != 0)
        return false;
    const uintptr_t slot = (at - base) / sizeof(GlassShard);
    return slot < uintptr_t(life->shardCapacity) && life->shardUsed[slot];
}

void GlassLife_DelayedDrops(GlassShardLife *life, float dt)
{
    // i stays put after a drop, because the last entry has moved into this place and must be
    // ticked too.
    for (int i = 0; i < life->numDelayed;) {
        GlassShard *shard = life->delayed[i];
        if (!GlassShard_DelayedDropTick(shard, dt)) {
            ++i;
            continue;
        }
        life->delayed[i] = life->delayed[--life->numDelayed];
        // An attach of 0 skips the hanging test, so the shard can't be delayed again, and the zero
        // direction gives it a random drift.
        GlassShard_Drop(life, shard, true, kZero, kZero, 0.0f, 0.0f);
    }
}

// The order matters: the triangles are needed to size and fill the block, the block gives Pack its
// room, and GlassShard_BuildMesh reads the packed points. On false the caller frees the block and
// the slot.
bool GlassShard_Init(GlassShard *shard, const Outline &outline, const float centre[2], float thickness, float texScale,
                     const float texOffset[2], float flip, int paneIndex, const float paneFrame[4][3],
                     const float paneOrigin[3])
{
    GlassTriangles tris;
    if (!Outline_Triangulate(outline, &tris) || !GlassShard_AllocateMemory(shard, outline.numVerts, &tris))
        return false;
    shard->packedOutline.Pack(outline);
    // A shard standing on the frame's bottom edge alone falls with the rest instead of hanging.
    shard->packedOutline.restsOnBottom = Outline_RestsOnBottom(outline, paneFrame[2], paneFrame[0], paneFrame[1]);
    shard->paneIndex = int16_t(paneIndex);
    shard->thickness = thickness;
    shard->texScale = texScale;
    shard->texOffset[0] = texOffset[0];
    shard->texOffset[1] = texOffset[1];
    shard->flip = flip;
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i < 3; ++i)
            shard->axis[a][i] = paneFrame[a][i];
        shard->position[a] = paneOrigin[a] + paneFrame[0][a] * centre[0] + paneFrame[1][a] * centre[1];
    }
    GlassShard_BuildMesh(shard, thickness < 0.0f ? -1.0f : 1.0f);
    GlassShard_UpdateWorldBounds(shard);
    return true;
}

GlassShard *GlassShard_Create(GlassShardLife *life, const GlassPane &pane, const GlassPackedOutline &packed)
{
    GlassShard *shard = AllocShard(life);
    if (!shard)
        return nullptr;
    Outline16 outline;
    packed.Unpack(&outline);
    float centre[2] = {0.0f, 0.0f};
    if (outline.isClosed)
        outline.Centre(centre);
    const float flip = kPaneFlip;
    // JoinGroup comes last, so a shard that fails earlier is in no group when it is given back.
    // centre is passed twice, as the place in the pane and as the texture offset.
    if (!outline.isClosed || !GlassShard_Init(shard, outline, centre, kPaneThickness * flip, kPaneTexScale, centre,
                                              flip, int(pane.index & 0xFFFF), pane.frame, pane.frame[3]) ||
        !JoinGroup(life, shard, pane.type)) {
        GlassShard_FreeMemory(shard);
        ReleaseShard(life, shard);
        return nullptr;
    }
    return shard;
}

bool GlassShard_InitPhysics(GlassShardLife *life, GlassShard *shard, bool wantRealBody)
{
    ASSERT(!shard->delayedDrop);
    shard->life = g_glassLifeSettings.maxShardLife;
    // A shard already moving keeps its body and just gets its full life again.
    if (shard->physObjId || shard->glassPhysics)
        return true;
    // Without a list node left the shard cannot be counted among the real bodies: it takes a
    // built-in one.
    if (wantRealBody && !GlassShardList_Insert(&life->realBodies, shard, false))
        wantRealBody = false;
    if (wantRealBody) {
        // The shard is inserted before the count is checked, so it competes with the others. The
        // list runs from small to large, so head is the one to give way: either the new shard
        // itself, or an older one that is demoted. On equal areas the older one is nearer the head
        // and is demoted.
        if (life->realBodies.count > GLASS_MAX_REAL_BODIES) {
            GlassShard *smallest = life->realBodies.head->shard;
            if (smallest == shard) {
                RemoveRealBody(life, shard);
                wantRealBody = false;
            } else {
                DemoteToBuiltIn(life, smallest);
            }
        }
    }
    if (wantRealBody) {
        shard->physObjId = CreateRealBody(shard);
        if (shard->physObjId)
            return true;
        RemoveRealBody(life, shard);
        return false;
    }
    return CreateBuiltInBody(life, shard);
}

// Ends in one of four ways: the shard keeps hanging, waits on the delayed list, gets a body with a
// velocity, or is queued for removal. Only the last returns false.
bool GlassShard_Drop(GlassShardLife *life, GlassShard *shard, bool wantRealBody, const float hitPos[3],
                     const float hitDir[3], float paneSize, float attach)
{
    if (!shard->packedOutline.HasVerts()) {
        GlassShard_Remove(life, shard, GLASS_REMOVE_SHARD_MEMORY, true);
        return false;
    }
    // An attach above 0 asks for the hanging test; a shard that merely stands on the bottom edge
    // skips it and falls.
    if (shard->packedOutline.onEdgeMask && attach > 0.0f && !shard->packedOutline.restsOnBottom) {
        GlassShard_UpdateWorldBounds(shard);
        Outline16 outline;
        shard->packedOutline.Unpack(&outline);
        if (outline.IsOnEdge() && Outline_Stays(outline, attach))
            return true;
        const float *range = g_glassLifeSettings.timeUntilDropRange;
        shard->life = RandomRange(range[0], range[1]);
        if (AddToDelayed(life, shard))
            return true;
    }
    if (!GlassShard_InitPhysics(life, shard, wantRealBody)) {
        GlassShard_Remove(life, shard, GLASS_REMOVE_PHYSICS, true);
        return false;
    }
    float linear[3], angular[3];
    GlassShard_DropVelocity(shard->position, hitPos, hitDir, paneSize, linear);
    GlassShard_DropSpin(angular);
    GlassShard_SetVelocity(shard, linear, angular);
    // Off the frame now, so a later GlassShard_Drop skips the hanging test.
    shard->packedOutline.onEdgeMask = 0;
    return true;
}

void GlassShard_ApplyImpulse(GlassShard *shard, const float position[3], const float impulse[3])
{
    float limited[3];
    if (!GlassShard_LimitImpulse(impulse, limited))
        return;
    if (shard->physObjId) {
        Phys_Lock();
        Phys_ObjAddForce(static_cast<physObjId>(shard->physObjId), position, limited, false);
        Phys_Unlock();
    } else if (shard->glassPhysics) {
        shard->glassPhysics->AddForce(position, limited);
    }
}

void GlassShard_SetVelocity(GlassShard *shard, const float linear[3], const float angular[3])
{
    if (shard->physObjId) {
        Phys_Lock();
        Phys_ObjSetVelocity(static_cast<physObjId>(shard->physObjId), linear);
        Phys_ObjSetAngularVelocity(static_cast<physObjId>(shard->physObjId), angular);
        Phys_Unlock();
    } else if (shard->glassPhysics) {
        for (int i = 0; i < 3; ++i) {
            shard->glassPhysics->linVel[i] = linear[i];
            shard->glassPhysics->angVel[i] = angular[i];
        }
    }
}

void GlassShard_ReleasePhysics(GlassShardLife *life, GlassShard *shard)
{
    if (shard->physObjId) {
        RemoveRealBody(life, shard);
        DestroyRealBody(shard);
    }
    if (shard->glassPhysics) {
        life->physicsPool.Free(shard->glassPhysics, 1);
        shard->glassPhysics = nullptr;
    }
}

// Deferred removal keeps the shard's slot and memory until GlassLife_FlushRemovals, so a caller
// can go on reading it. Otherwise the slot is free when this returns, and the pointer must not be
// used again.
void GlassShard_Remove(GlassShardLife *life, GlassShard *shard, GlassRemoveReason reason, bool deferred)
{
    ASSERT_MSG(GlassLife_IsUsedShard(life, shard), "(clGlasses->Renderer()->IsValidUsedShardPtr( this ))");
    RemoveFromDelayed(life, shard);
    ++life->removeCounts[reason];
    if (deferred) {
        QueueRemoval(life, shard);
        return;
    }
    LeaveGroup(life, shard);
    GlassShard_Free(life, shard);
}

void GlassShard_Free(GlassShardLife *life, GlassShard *shard)
{
    ASSERT_MSG(!shard->group, "(!group)");
    ASSERT_MSG(!shard->delayedDrop, "(!delayedDrop)");
    // The body and the block are released while the shard still holds their pointers; the fill
    // with 0x29 then makes a stale use easy to spot.
    GlassShard_ReleasePhysics(life, shard);
    GlassShard_FreeMemory(shard);
    std::memset(static_cast<void *>(shard), 0x29, sizeof(*shard));
    ReleaseShard(life, shard);
}

// Needs a shard with a body; hanging and delayed ones must not be passed in.
void GlassShard_Update(GlassShardLife *life, GlassShard *shard, float dt)
{
    ASSERT(shard->physObjId || shard->glassPhysics);
    ASSERT(!shard->delayedDrop);
    bool finished = false, asleep = false;
    if (GlassPhysics *body = shard->glassPhysics) {
        // Step asserts a dt above 0, so a frame without time leaves motion and life alone.
        if (dt > 0.0f) {
            body->Step(dt);
            for (int a = 0; a < 3; ++a) {
                for (int i = 0; i < 3; ++i)
                    shard->axis[a][i] = body->axis[a][i];
            }
            float offset[3];
            // The offset depends on the axes, so they are copied first.
            CentreOffset(shard, offset);
            for (int i = 0; i < 3; ++i)
                shard->position[i] = body->centerOfMass[i] - offset[i];
            shard->life -= dt;
            finished = shard->life < 0.0f;
        }
        finished = finished || shard->position[2] < life->lowestHeight;
    } else {
        const physObjId id = static_cast<physObjId>(shard->physObjId);
        Phys_Lock();
        Phys_ObjGetTransform(id, shard->position, shard->axis);
        asleep = Phys_ObjIsLostOrBroken(id);
        Phys_Unlock();
        finished = shard->position[2] < life->lowestHeight;
    }
    // A finished shard is removed. One that is just asleep loses its body and stays where it lies,
    // so it must not be updated again without a new one.
    if (finished || asleep) {
        GlassShard_ReleasePhysics(life, shard);
        if (finished)
            GlassShard_Remove(life, shard, GLASS_REMOVE_FINISHED, true);
        return;
    }
    GlassShard_UpdateWorldBounds(shard);
}

void GlassShard_Explosion(GlassShardLife *life, GlassShard *shard, const float position[3], float maxForce,
                          float minForce, float radius)
{
    float dir[3] = {shard->position[0] - position[0], shard->position[1] - position[1], shard->position[2] - position[2]};
    const float dist = std::sqrt(Dot(dir, dir));
    if (dist <= radius && radius > 0.0f) {
        // Falls in a straight line from maxForce at the centre to minForce at the radius. With 100
        // and 20, half way out gives 0.5 * 80 + 20 = 60, then 0.6 times forceMultiplier.
        const float strength =
            ((1.0f - dist / radius) * (maxForce - minForce) + minForce) * 0.01f * g_glassLifeSettings.forceMultiplier;
        for (float &d : dir)
            d = dist > 0.0f ? d / dist * strength : 0.0f;
        RemoveFromDelayed(life, shard);
        if (GlassShard_InitPhysics(life, shard, true))
            GlassShard_ApplyImpulse(shard, shard->position, dir);
    }
    shard->packedOutline.onEdgeMask = 0;
}

bool GlassShard_TracePoint(GlassShardLife *life, GlassShard *shard, const GlassType &type, const float start[3],
                           const float end[3])
{
    float local[2], world[3];
    if (!SegmentHitsBox(start, end, shard->boundsMin, shard->boundsMax) || !PlaneHit(shard, start, end, local, world) ||
        !InsidePacked(shard->packedOutline, local))
        return false;
    RemoveFromDelayed(life, shard);
    enum : int { MAX_PIECES = 10 };
    Outline16 storage[MAX_PIECES];
    Outline *pieces[MAX_PIECES];
    for (int i = 0; i < MAX_PIECES; ++i)
        pieces[i] = &storage[i];
    shard->packedOutline.Unpack(pieces[0]);
    float mins[2], maxs[2];
    pieces[0]->Bounds(mins, maxs);
    // The diagonal of the shard's bounds serves as the pane size for the drop velocity: 30 by 40
    // gives 50.
    const float paneSize = std::hypot(maxs[0] - mins[0], maxs[1] - mins[1]);
    // The minimum is scaled down, so a hit shard can break into pieces smaller than minShardSize:
    // at the default 0.2, a minShardSize of 10 becomes 2.
    const int count = Outline_TracePoint(pieces, MAX_PIECES, g_glassShardSettings.shatterSizeLimitScale * type.minShardSize,
                                         type.maxShardSize, local);
    float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float len = std::sqrt(Dot(dir, dir));
    for (float &c : dir)
        c /= len;
    for (int i = 0; i < count; ++i) {
        GlassShard *piece = CreatePiece(life, shard, pieces[i]);
        // With no room for a piece the rest are given up, and the old shard goes all the same.
        if (!piece)
            break;
        if (pieces[i]->IsOnEdge())
            GlassShard_UpdateWorldBounds(piece);
        else if (!g_glassLifeSettings.freezeShards)
            GlassShard_Drop(life, piece, true, world, dir, paneSize, 1.0f);
    }
    QueueRemoval(life, shard);
    return true;
}

void GlassShard_InitShatterPhysics(GlassShardLife *life, GlassShard **shards, int count, float physicsShare,
                                   float paneSize, const float hitPos[3], const float hitDir[3])
{
    const PixNamedEventScope event(PIXEventName("InitPhysics %d", count));
    const bool hasDir = Dot(hitDir, hitDir) != 0.0f;
    // With 40 shards and a share of 0.5, a hit with a direction asks for 20 real bodies and one
    // without asks for 10.
    const int realBodies = int(std::lround(float(count) * physicsShare * (hasDir ? 1.0f : 0.5f)));
    for (int i = 0; i < count; ++i) {
        GlassShard *shard = shards[i];
        // Done before the body is made, because the body's box and centre come from the outline.
        CentreOutline(shard);
        if (g_glassLifeSettings.freezeShards) {
            GlassShard_UpdateWorldBounds(shard);
            continue;
        }
        // The first entries of shards ask for real bodies, so the caller's order decides which
        // pieces get them.
        GlassShard_Drop(life, shard, i < realBodies, hitPos, hitDir, paneSize, 1.0f);
    }
}
