/*
 * Collides a rope's particles with the world and lets people push them aside. Rope_Collide gathers
 * the geometry around the rope into one shared query box, sweeps the particles from their last
 * free position to the current one and appends a contact per hit, to be read back by index and
 * applied with Rope_SatisfyContact. A contact holds a particle index but not its rope, so the list
 * has to be emptied before another rope's contacts are gathered.
 */
#include "physics/phys_rope_collide.h"

#include <cmath>

#include "cgame/cg_entity_record.h"
#include "physics/phys_colgeom_visitor.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_trace.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

#define ROPE_QUERY_GROWTH 10.0f
#define ROPE_QUERY_MARGIN 1.0f
#define ROPE_COLLIDE_CONTENTS 0x280ec93
#define ROPE_CONTACT_OFFSET 0.01f
#define ROPE_SLIDE_FRACTION 0.99f
#define ROPE_MIN_MOTION 0.001f
#define ROPE_FLOOR_NORMAL_Z 0.8f
#define ROPE_PUSHER_CONTENTS 0x2008000
#define ROPE_PUSH_LOW 10.0f
#define ROPE_PUSH_HIGH 60.0f
#define ROPE_PUSH_RADIUS 20.0f
#define ROPE_PUSH_IMPULSE 5.0f

static RopeContact s_contacts[ROPE_MAX_CONTACTS];
static int s_contactCount;
// One query box for all ropes: a rope still inside the last one reuses its geometry.
static colgeom_visitor_inlined_t<200> s_geometry;

void Rope_ClearContacts()
{
    s_contactCount = 0;
}

// Unlike Rope_ClearContacts this also drops the gathered geometry, which otherwise carries over
// from rope to rope.
void Rope_ResetCollision()
{
    s_contactCount = 0;
    s_geometry.reset();
}

int Rope_GetContactCount()
{
    return s_contactCount;
}

// The pointer leads into the shared list, so its contents hold only until the list is emptied and
// filled again.
const RopeContact *Rope_GetContact(int index)
{
    ASSERT(index >= 0 && index < s_contactCount);
    return &s_contacts[index];
}

static void Rope_PushOutOfPlane(float *p, const RopeContact &contact)
{
    const vec3_t offset = {p[0] - contact.point[0], p[1] - contact.point[1], p[2] - contact.point[2]};
    // Signed distance from the plane: with a unit normal, a point at d = -2 is moved 2 units along
    // the normal and lands on the plane.
    const float d = Vec3Dot(offset, contact.normal);
    if (d <= 0.0f)
        Vec3Mad(p, -d, contact.normal, p);
}

void Rope_SatisfyContact(Rope *rope, const RopeContact &contact)
{
    RopeParticle *p = &rope->particles[contact.particle];
    Rope_PushOutOfPlane(p->position, contact);
    // Verlet motion is the difference of the two positions, so correcting only the current one
    // would turn the correction into speed.
    Rope_PushOutOfPlane(p->previous, contact);
}

// ---------------------------------------------------------------------------------------------
// The world

static void Rope_TraceGeometry(const vec3_t start, const vec3_t end, TraceResults *results)
{
    // Zero mins and maxs make the box trace a point sweep.
    static const vec3_t point = {0.0f, 0.0f, 0.0f};
    IgnoreEntParams params = {};
    params.contentmask = ROPE_COLLIDE_CONTENTS;
    params.prims = s_geometry.entries;
    params.primCount = s_geometry.count;
    CM_BoxTrace(results, start, end, point, point, ROPE_COLLIDE_CONTENTS, &params);
}

// From the first hit the rest of the motion, pushed back just in front of the plane, is traced
// again; a second surface stops the point and adds its normal.
static void Rope_SlideFromHit(const vec3_t from, const vec3_t to, const TraceResults &hit, vec3_t point,
                              vec3_t normal)
{
    const vec3_t motion = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // Stops a little short of the surface: a motion of 10 units hit at fraction 0.5 ends at 4.95,
    // not 5.
    Vec3Mad(from, hit.fraction * ROPE_SLIDE_FRACTION, motion, point);
    Vec3Copy(hit.normal, normal);
    const vec3_t remaining = {to[0] - point[0], to[1] - point[1], to[2] - point[2]};
    const float h = Vec3Dot(remaining, hit.normal);
    vec3_t slideEnd;
    Vec3Add(point, remaining, slideEnd);
    // Removes the part of the motion that goes into the surface and 1% more: with h = -2 the end
    // moves 2.02 along the normal, leaving it 0.02 in front of the point's own level.
    Vec3Mad(slideEnd, -(h - std::fabs(h) * ROPE_CONTACT_OFFSET), hit.normal, slideEnd);
    TraceResults second;
    Rope_TraceGeometry(point, slideEnd, &second);
    if (second.fraction >= 1.0f)
        return;
    const vec3_t slide = {slideEnd[0] - point[0], slideEnd[1] - point[1], slideEnd[2] - point[2]};
    Vec3Mad(point, second.fraction, slide, point);
    Vec3Add(normal, second.normal, normal);
}

static void Rope_CollideParticle(Rope *rope, int index)
{
    RopeParticle *p = &rope->particles[index];
    // Numbers of a map or a script too large to simulate can leave a particle nowhere: such a
    // particle is not traced.
    if (!Vec3IsFinite(p->position) || !Vec3IsFinite(p->lastFree))
        return;
    // lastFree stays as it is here, so slow creep adds up over updates until it is long enough to
    // trace.
    if (Vec3DistanceSq(p->position, p->lastFree) < ROPE_MIN_MOTION * ROPE_MIN_MOTION)
        return;
    TraceResults hit;
    Rope_TraceGeometry(p->lastFree, p->position, &hit);
    if (hit.fraction >= 1.0f) {
        Vec3Copy(p->position, p->lastFree);
        return;
    }
    vec3_t point, normal;
    Rope_SlideFromHit(p->lastFree, p->position, hit, point, normal);
    // Rope_Collide checks for room before each call and a call adds at most one contact, so the
    // index stays inside the array.
    RopeContact *contact = &s_contacts[s_contactCount++];
    Vec3Mad(point, ROPE_CONTACT_OFFSET, normal, contact->point);
    Vec3Copy(normal, contact->normal);
    contact->particle = index;
    // The next sweep starts a normal's length off the surface instead of in it.
    Vec3Add(point, normal, p->lastFree);
    // The normal may be the sum of two: floor (0,0,1) plus wall (1,0,0) keeps z at 1 and still
    // counts as floor.
    p->flags |= normal[2] > ROPE_FLOOR_NORMAL_Z ? ROPE_PARTICLE_ON_FLOOR : ROPE_PARTICLE_TOUCHING;
}

void Rope_Collide(Rope *rope)
{
    // The flags describe this update only, so they are cleared even if the query below overflows.
    for (int i = 0; i < rope->m_num_particles; ++i)
        rope->particles[i].flags &= ~(ROPE_PARTICLE_ON_FLOOR | ROPE_PARTICLE_TOUCHING);
    const vec3_t growth = {ROPE_QUERY_GROWTH, ROPE_QUERY_GROWTH, ROPE_QUERY_GROWTH};
    const vec3_t margin = {ROPE_QUERY_MARGIN, ROPE_QUERY_MARGIN, ROPE_QUERY_MARGIN};
    vec3_t mins, maxs;
    Vec3Sub(rope->mins, growth, mins);
    Vec3Add(rope->maxs, growth, maxs);
    s_geometry.update_box(mins, maxs, ROPE_COLLIDE_CONTENTS, margin);
    // An overflowed query holds no geometry: the rope meets nothing this update.
    if (s_geometry.overflowed)
        return;
    // Once the list is full, the remaining particles go untraced this update.
    for (int i = 0; i < rope->m_num_particles && s_contactCount < ROPE_MAX_CONTACTS; ++i)
        Rope_CollideParticle(rope, i);
}

// ---------------------------------------------------------------------------------------------
// Walking through

static void Rope_PushFrom(Rope *rope, const vec3_t pusher)
{
    for (int i = 0; i < rope->m_num_particles; ++i) {
        const float *position = rope->particles[i].position;
        const float height = position[2] - pusher[2];
        if (height < ROPE_PUSH_LOW || height > ROPE_PUSH_HIGH)
            continue;
        const float away[2] = {position[0] - pusher[0], position[1] - pusher[1]};
        const float d = std::sqrt(away[0] * away[0] + away[1] * away[1]);
        if (d >= ROPE_PUSH_RADIUS)
            continue;
        // A particle straight above the pusher has no way aside: it only keeps its motion.
        const float perUnit = d > 0.0f ? (1.0f - d / ROPE_PUSH_RADIUS) * ROPE_PUSH_IMPULSE / d : 0.0f;
        // The push is level and fades with distance: at d = 10 perUnit is 0.5 * 5 / 10 = 0.25, an
        // impulse 2.5 long, and it reaches zero at 20 units.
        const vec3_t impulse = {away[0] * perUnit, away[1] * perUnit, 0.0f};
        Rope_PushParticle(rope, i, impulse);
    }
}

void Rope_PushByEntities(Rope *rope, int localClientNum)
{
    vec3_t origin;
    if (CG_GetLocalPlayerOrigin(localClientNum, origin))
        Rope_PushFrom(rope, origin);
    int entities[ROPE_MAX_PUSHERS];
    const int count =
        CG_AreaEntities(localClientNum, rope->mins, rope->maxs, entities, ROPE_MAX_PUSHERS, ROPE_PUSHER_CONTENTS);
    // The second bound keeps the reads inside the array whatever count is reported.
    for (int i = 0; i < count && i < ROPE_MAX_PUSHERS; ++i) {
        vec3_t angles;
        if (CG_GetEntityOriginAndAngles(localClientNum, entities[i], origin, angles))
            Rope_PushFrom(rope, origin);
    }
}
