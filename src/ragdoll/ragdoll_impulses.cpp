// What pushes ragdolls after death: explosions and directional blasts on the nearest bodies,
// bullet impulses queued on single bones for the next simulation step, and the entity ties.
#include <cmath>

#include "DynEntity/dynent_client_damage.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_ragdoll_queries.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_dvars.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "zk/physics/include/physics_system.h"

// Turns blasts and hits into forces on the bodies' physics objects. Explosions act at once: the
// event is checked, the nearest bodies are filtered by state and view, frozen ones are woken and
// every bone in range is pushed. Directional blasts, bullets and launches only queue an impulse on
// the body, and Ragdoll_ApplyPendingImpulses later turns the queue into forces. Distances are
// compared as squares throughout.
enum : int {
    RAGDOLL_MAX_CANDIDATES = 4,
    RAGDOLL_GROUND_HISTORY_MSEC = 100,
};

#define RAGDOLL_VIEW_MARGIN -100.0f

// ---------------------------------------------------------------------------------------------
// Candidate selection

struct RagdollCandidate {
    RagdollBody *body;
    // Only meaningful when positioned is true; otherwise it is 0 and must not be compared.
    float distSq;
    bool positioned;
};

// Pushable bodies by distance, nearest first; bodies without a position after all of them.
static bool Ragdoll_CandidateBefore(const RagdollCandidate &a, const RagdollCandidate &b)
{
    // Two bodies without a position compare as equal, so neither is moved ahead of the other.
    if (a.positioned != b.positioned)
        return a.positioned;
    return a.positioned && a.distSq < b.distSq;
}

// The out array needs room for RAGDOLL_MAX_BODIES entries. Bodies without a pose are kept, because
// their orientation buffers must not be read for a distance.
static int Ragdoll_SortedBodies(const vec3_t origin, RagdollCandidate *out)
{
    int count = 0;
    for (RagdollBody *body = Ragdoll_FirstBody(); body && count < RAGDOLL_MAX_BODIES; body = Ragdoll_NextBody(body)) {
        RagdollCandidate &entry = out[count++];
        entry.body = body;
        entry.positioned = Ragdoll_BodyHasPose(body);
        entry.distSq = entry.positioned ? Vec3DistanceSq(Ragdoll_CurrentOrientations(body)[0].origin, origin) : 0.0f;
    }
    // Insertion sort keeps equal keys in list order.
    for (int i = 1; i < count; ++i) {
        const RagdollCandidate moving = out[i];
        int j = i;
        // Larger entries shift up until the moving one fits: squared distances 9, 4, none, 1 end
        // as 1, 4, 9, none.
        for (; j > 0 && Ragdoll_CandidateBefore(moving, out[j - 1]); --j)
            out[j] = out[j - 1];
        out[j] = moving;
    }
    return count;
}

// A body qualifies when it is simulating or frozen and the local viewer is near enough and has it
// in view. The cutoff is measured from the viewer, not from the blast.
static bool Ragdoll_IsCandidate(int localClientNum, RagdollBody *body)
{
    if (body->state != BS_SIMULATING && body->state != BS_FROZEN)
        return false;
    const float *position = Ragdoll_CurrentOrientations(body)[0].origin;
    vec3_t viewOrigin, forward;
    if (!CG_GetViewOriginAndForward(localClientNum, viewOrigin, forward))
        return false;
    const float cutoff = Dvar_GetFloat(ragdoll_reactivation_cutoff);
    // Squaring the cutoff avoids a root: the default of 1200 allows squared distances up to
    // 1440000.
    if (Vec3DistanceSq(position, viewOrigin) > cutoff * cutoff)
        return false;
    return !CG_IsPointOutsideView(localClientNum, position, RAGDOLL_VIEW_MARGIN);
}

// The candidates among the four nearest bodies.
static int Ragdoll_SelectCandidates(int localClientNum, const vec3_t origin, RagdollBody **out)
{
    RagdollCandidate sorted[RAGDOLL_MAX_BODIES];
    const int count = Ragdoll_SortedBodies(origin, sorted);
    int candidates = 0;
    // Filtering follows the cut to four, so if the second nearest is out of view three bodies
    // remain and the fifth is not tried. The out array never needs more than four places.
    for (int i = 0; i < count && i < RAGDOLL_MAX_CANDIDATES; ++i) {
        if (Ragdoll_IsCandidate(localClientNum, sorted[i].body))
            out[candidates++] = sorted[i].body;
    }
    return candidates;
}

// A frozen body simulates again; false when that was refused.
static bool Ragdoll_Wake(RagdollBody *body)
{
    // A body that is not frozen returns true without any state change.
    return body->state != BS_FROZEN || Ragdoll_SetState(body, BS_SIMULATING);
}

// Picks a point up to one unit from the centre of mass on each axis, so that a force applied there
// usually adds some spin.
static void Ragdoll_RandomPoint(physObjId obj, vec3_t point)
{
    Phys_ObjGetCenterOfMass(obj, point);
    for (int c = 0; c < 3; ++c)
        point[c] += RandomFloatRange(-1.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Explosions

struct RagdollExplosion {
    // Set up on the stack by Ragdoll_ExplosionEvent; origin and direction are the caller's
    // pointers and are valid only during that call.
    bool flat;
    const float *origin;
    float innerSq, outerSq, falloff;
    const float *direction;
    float scale;
};

static void Ragdoll_ExplodeBone(const RagdollExplosion &blast, physObjId obj, float perBone)
{
    vec3_t p, e;
    Ragdoll_RandomPoint(obj, p);
    Vec3Sub(p, blast.origin, e);
    const float eSq = Vec3LengthSq(e);
    // Written as a negated comparison so that a NaN distance is also out of range.
    if (!(eSq < blast.outerSq))
        return;
    float amount = blast.scale;
    if (eSq > blast.innerSq) {
        ASSERT(blast.outerSq > blast.innerSq);
        // Full strength inside the inner radius, then linear in the squared distance down to 0 at
        // the outer one. With radii 100 and 200, a point at 150 gets (40000 - 22500) / 30000,
        // about 0.58 of the scale.
        amount = (blast.outerSq - eSq) * blast.falloff * blast.scale;
    }
    vec3_t dir;
    // A missing or zero direction means pushing away from the blast's origin, kept level when the
    // blast is flat.
    if (blast.direction && (blast.direction[0] != 0.0f || blast.direction[1] != 0.0f || blast.direction[2] != 0.0f)) {
        Vec3Copy(blast.direction, dir);
    } else {
        Vec3Copy(e, dir);
        if (blast.flat)
            dir[2] = 0.0f;
        Vec3Normalize(dir);
    }
    // Added to a unit vector and normalised again, so the bias tilts the push without
    // strengthening it: (1, 0, 0) with 0.8 becomes about (0.78, 0, 0.62).
    dir[2] += Dvar_GetFloat(ragdoll_explode_upbias);
    Vec3Normalize(dir);
    vec3_t force;
    Vec3Scale(dir, Dvar_GetFloat(ragdoll_explode_force) * amount * perBone, force);
    Phys_ObjAddForce(obj, p, force, false);
}

// The body takes on the velocity of the entity its character stands on.
static void Ragdoll_TakeGroundVelocity(RagdollBody *body)
{
    const int ground = CG_GetEntityGroundEntity(body->localClientNum, body->dobj);
    // Neither value stands for an entity whose movement could be passed on.
    if (ground == ENTITYNUM_NONE || ground == ENTITYNUM_WORLD)
        return;
    const int time = CG_GetClientTime(body->localClientNum);
    vec3_t now, before;
    // Both positions are needed; if either is missing the bones keep their velocities.
    if (!CG_GetEntityHistoryPosition(body->localClientNum, ground, time, now) ||
        !CG_GetEntityHistoryPosition(body->localClientNum, ground, time - RAGDOLL_GROUND_HISTORY_MSEC, before))
        return;
    vec3_t velocity;
    Vec3Sub(now, before, velocity);
    // Scales the movement over 100 ms to units per second: 5 units give a speed of 50.
    Vec3Scale(velocity, 1000.0f / static_cast<float>(RAGDOLL_GROUND_HISTORY_MSEC), velocity);
    for (int i = 0; i < body->numBones; ++i) {
        if (body->bones[i].physObj)
            Phys_ObjSetVelocity(body->bones[i].physObj, velocity);
    }
}

static void Ragdoll_ExplodeBody(const RagdollExplosion &blast, RagdollBody *body)
{
    vec3_t d;
    const float *position = Ragdoll_CurrentOrientations(body)[0].origin;
    // Only the length of d is used, so its opposite sign in the two branches does not matter. A
    // flat blast ignores the height difference in this test.
    if (blast.flat) {
        Vec3Sub(blast.origin, position, d);
        d[2] = 0.0f;
    } else {
        Vec3Sub(position, blast.origin, d);
    }
    // Range is tested first so that a frozen body outside the blast is not woken.
    if (!(Vec3LengthSq(d) < blast.outerSq) || !Ragdoll_Wake(body))
        return;
    body->stateMsec = 0;
    // Shares the push among the bones, so a body with many bones does not receive more in total
    // than one with few.
    const float perBone = 1.0f / static_cast<float>(body->numBones);
    for (int i = 0; i < body->numBones; ++i) {
        if (body->bones[i].physObj)
            Ragdoll_ExplodeBone(blast, body->bones[i].physObj, perBone);
    }
    Ragdoll_TakeGroundVelocity(body);
}

// The values come with the server's explosion event or a weapon's file: a blast they cannot
// describe pushes nothing.
static bool Ragdoll_ExplosionIsSound(const vec3_t origin, float innerRadius, float outerRadius, const vec3_t direction,
                                     float scale)
{
    // The comparisons are negated so that NaN fails them. A finite outer radius also bounds the
    // inner one, which needs no test of its own.
    if (!(innerRadius >= 0.0f) || !(outerRadius >= innerRadius) || !std::isfinite(outerRadius) ||
        !std::isfinite(scale) || !Vec3IsFinite(origin))
        return false;
    return !direction || Vec3IsFinite(direction);
}

void Ragdoll_ExplosionEvent(int localClientNum, bool flat, const vec3_t origin, float innerRadius, float outerRadius,
                            const vec3_t direction, float scale)
{
    if (!Ragdoll_ExplosionIsSound(origin, innerRadius, outerRadius, direction, scale))
        return;
    ASSERT(innerRadius >= 0.0f);
    ASSERT(outerRadius >= innerRadius);
    // With several local clients only the first active one applies the event, so the shared bodies
    // are not pushed twice.
    if (outerRadius == 0.0f || !CG_IsFirstActiveLocalClient(localClientNum))
        return;
    RagdollExplosion blast = {flat, origin, innerRadius * innerRadius, outerRadius * outerRadius, 0.0f, direction, scale};
    // With equal radii falloff stays 0 and the division is avoided. Ragdoll_ExplodeBone never uses
    // it then, since a point within the outer radius is within the inner one too.
    if (blast.outerSq > blast.innerSq)
        blast.falloff = 1.0f / (blast.outerSq - blast.innerSq);
    RagdollBody *candidates[RAGDOLL_MAX_CANDIDATES];
    const int count = Ragdoll_SelectCandidates(localClientNum, origin, candidates);
    for (int i = 0; i < count; ++i)
        Ragdoll_ExplodeBody(blast, candidates[i]);
}

// ---------------------------------------------------------------------------------------------
// Directional impulses and bullets

static void Ragdoll_QueueImpulse(RagdollBody *body, int hitLocation, const vec3_t impulse)
{
    // A full queue drops the new impulse and keeps the earlier ones.
    if (body->pendingImpulseCount >= RAGDOLL_MAX_PENDING_IMPULSES)
        return;
    body->pendingHitLocations[body->pendingImpulseCount] = hitLocation;
    Vec3Copy(impulse, body->pendingImpulses[body->pendingImpulseCount]);
    ++body->pendingImpulseCount;
}

static void Ragdoll_DirectBody(RagdollBody *body, const vec3_t origin, const vec3_t velocity, float radiusSq,
                               float minCos)
{
    vec3_t d, u;
    Vec3Sub(Ragdoll_CurrentOrientations(body)[0].origin, origin, d);
    const float dSq = Vec3LengthSq(d);
    Vec3Copy(d, u);
    Vec3Normalize(u);
    const float speed = Vec3Length(velocity);
    // Zero speed would divide by zero; dividing by 1 makes the cosine 0 instead.
    const float divisor = speed == 0.0f ? 1.0f : speed;
    const float cosine = (velocity[0] * u[0] + velocity[1] * u[1] + velocity[2] * u[2]) / divisor;
    // The absolute value accepts bodies on either side of the origin along the line of the
    // velocity.
    if (!(std::fabs(cosine) >= minCos && dSq < radiusSq))
        return;
    body->stateMsec = 0;
    const vec3_t biased = {d[0], d[1], d[2] + Dvar_GetFloat(ragdoll_explode_upbias)};
    vec3_t impulse;
    Vec3Scale(biased, Dvar_GetFloat(ragdoll_bullet_force) * (-cosine * speed) / static_cast<float>(body->numBones),
              impulse);
    Ragdoll_QueueImpulse(body, 0, impulse);
}

void Ragdoll_DirectionalImpulse(int localClientNum, const vec3_t origin, const vec3_t velocity, float radius,
                                float minCos)
{
    if (radius == 0.0f || !std::isfinite(radius) || !std::isfinite(minCos) || !Vec3IsFinite(origin) ||
        !Vec3IsFinite(velocity) || !CG_IsFirstActiveLocalClient(localClientNum))
        return;
    RagdollBody *candidates[RAGDOLL_MAX_CANDIDATES];
    const int count = Ragdoll_SelectCandidates(localClientNum, origin, candidates);
    for (int i = 0; i < count; ++i) {
        if (Ragdoll_Wake(candidates[i]))
            Ragdoll_DirectBody(candidates[i], origin, velocity, radius * radius, minCos);
    }
}

// The push scaled, on the bone of the hit location or spread over all bones for location 0.
static void Ragdoll_QueueLocatedImpulse(int localClientNum, RagdollHandle handle, const vec3_t push, float scale,
                                        int hitLocation)
{
    if (!CG_IsFirstActiveLocalClient(localClientNum))
        return;
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    // Location 0 reaches every bone when the queue is applied, so the push is divided first: with
    // 15 bones each gets a fifteenth. A single bone takes it whole, and so does the case without
    // bones, which avoids dividing by zero.
    const float n = hitLocation != 0 || body->numBones <= 0 ? 1.0f : static_cast<float>(body->numBones);
    vec3_t impulse;
    Vec3Scale(push, scale / n, impulse);
    Ragdoll_QueueImpulse(body, hitLocation, impulse);
}

void Ragdoll_BulletImpulse(int localClientNum, RagdollHandle handle, const vec3_t direction, int hitLocation)
{
    Ragdoll_QueueLocatedImpulse(localClientNum, handle, direction, Dvar_GetFloat(ragdoll_bullet_force), hitLocation);
}

void Ragdoll_Launch(int localClientNum, RagdollHandle handle, const vec3_t launch, int hitLocation)
{
    // Goes through the same queue as a bullet, but at scale 1, so ragdoll_bullet_force has no
    // effect on it.
    Ragdoll_QueueLocatedImpulse(localClientNum, handle, launch, 1.0f, hitLocation);
}

void Ragdoll_ApplyPendingImpulses(RagdollBody *body)
{
    // If waking is refused the queue is kept for a later call.
    if (!Ragdoll_Wake(body))
        return;
    const RagdollDef *def = Ragdoll_BodyGetDef(body);
    for (int k = 0; k < body->pendingImpulseCount; ++k) {
        unsigned int tag = 0;
        // An impulse whose location has no bone tag is skipped and then lost when the queue is
        // emptied. Tag 0 stays for location 0 and selects all bones.
        if (body->pendingHitLocations[k] != 0 && !HitLoc_GetBoneTag(body->pendingHitLocations[k], &tag))
            continue;
        for (int i = 0; i < body->numBones; ++i) {
            const physObjId obj = body->bones[i].physObj;
            // The body's bones and the definition's bones share their indices, and the tag is
            // compared with the second of each bone's two names.
            if (!obj || (tag && def->bones[i].animBoneNames[1] != tag))
                continue;
            vec3_t point;
            Ragdoll_RandomPoint(obj, point);
            Phys_ObjAddForce(obj, point, body->pendingImpulses[k], false);
        }
    }
    body->pendingImpulseCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Entity ties and bone lookup

void Ragdoll_TieRequest(int localClientNum, RagdollHandle handle, int entityNum, int parameter)
{
    if (!CG_IsFirstActiveLocalClient(localClientNum))
        return;
    RagdollBody *body = Ragdoll_HandleToBody(handle);
    body->tieRequest.parameter = static_cast<int16_t>(parameter);
    body->tieRequest.entityNum = entityNum;
    body->tieRequest.reserved = 0;
}

void Ragdoll_DetachFromEntity(int entityNum)
{
    for (RagdollBody *body = Ragdoll_FirstBody(); body; body = Ragdoll_NextBody(body)) {
        ASSERT(Ragdoll_BodyInUse(body));
        // tiedEntity holds the entity number plus one, so that 0 in a freshly zeroed body means no
        // tie: entity 0 is stored as 1.
        if (body->tiedEntity != entityNum + 1)
            continue;
        ASSERT(body->rbc_dist);
        // Destroyed before the pointer is cleared. The walk then goes on, as several bodies may be
        // tied to the same entity.
        if (body->rbc_dist)
            phys_destroy_rbc_dist(body->rbc_dist);
        body->tiedEntity = 0;
        body->rbc_dist = nullptr;
        body->stateMsec = 0;
    }
}

// Uses the first listed body of this object and the same second bone name as the impulses. Gives
// PHYS_OBJ_ID_NULL when there is no such body or bone, so callers must test the result.
physObjId Ragdoll_GetBoneObj(int dobj, unsigned int tag)
{
    RagdollBody *found = nullptr;
    for (RagdollBody *body = Ragdoll_FirstBody(); body && !found; body = Ragdoll_NextBody(body)) {
        ASSERT(Ragdoll_BodyInUse(body));
        if (body->dobj == dobj)
            found = body;
    }
    if (!found)
        return PHYS_OBJ_ID_NULL;
    const RagdollDef *def = Ragdoll_BodyGetDef(found);
    for (int i = 0; i < def->numBones && i < RAGDOLL_MAX_BONES; ++i) {
        if (def->bones[i].animBoneNames[1] == tag)
            return found->bones[i].physObj;
    }
    return PHYS_OBJ_ID_NULL;
}
