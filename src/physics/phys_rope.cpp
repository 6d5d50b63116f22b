/*
 * Simulates ropes as chains of particles and prepares them for drawing. Rope_InitAll adopts the
 * map's rope array, Rope_Create lays out a chain, and anchors then tie particles to world points,
 * dynamic entities or game entities. Each Rope_Update moves the particles, relaxes constraints and
 * contacts, and fills one of two render buffers that Rope_Render hands to the renderer. Bullets
 * and explosions act by shifting particles, which changes their implied velocity. The contact list
 * is shared between ropes and cleared for each step, so ropes must be stepped one at a time.
 */
#include "physics/phys_rope.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_constraints.h"
#include "bgame/bg_wind.h"
#include "cgame/cg_debug.h"
#include "cgame/cg_entity_record.h"
#include "DynEntity/dynent_client_ropes.h"
#include "client/client.h"
#include "gfx_d3d/r_rope_render.h"
#include "gfx_d3d/r_xsurface.h"
#include "physics/phys_rope_collide.h"
#include "qcommon/cmd.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/dvar.h"
#include "game/g_local.h"
#include "game/g_mover.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "universal/curve.h"

int32_t g_ropeCounters[ROPE_COUNTER_COUNT];

#define ROPE_SEGMENT_PER_PARTICLE 25.0f
// A fixed step: each Rope_Step advances a rope by this much, whatever time passed between frames.
#define ROPE_TIME_STEP 0.017f
#define ROPE_GRAVITY -800.0f
// Dampings are the share of velocity lost per step: a particle in the air keeps 99%, one touching
// something 80%, one on the floor 10%.
#define ROPE_DAMP_AIR 0.01f
#define ROPE_DAMP_FLOOR 0.9f
#define ROPE_DAMP_TOUCH 0.2f
#define ROPE_WIND_SCALE 0.5f
#define ROPE_NEAR_WIND_SCALE 0.3f
#define ROPE_NEAR_WIND_SPREAD 0.4f
#define ROPE_STRONG_WIND_SQ (150.0f * 150.0f)
#define ROPE_RELAX_PASSES 6
// A quarter of a unit, squared. Gravity alone moves a particle at rest 0.2312 in a step, about
// 0.053 squared, so a pinned particle in still air counts as unmoved.
#define ROPE_MOVED_SQ 0.0625f
#define ROPE_QUIET_UPDATES 30
#define ROPE_SETTLE_UPDATES 1000
#define ROPE_BULLET_RADIUS 5.0f
#define ROPE_BULLET_IMPULSE 14.0f
// Intervals, not points: a curve cut into 49 intervals has 50 points.
#define ROPE_MAX_RENDER_INTERVALS 49
#define ROPE_UPDATE_DISTANCE_SQ (8000.0f * 8000.0f)
#define ROPE_NEAR_DISTANCE_SQ (1600.0f * 1600.0f)
#define ROPE_FRUSTUM_MARGIN 100.0f
#define ROPE_MIN_RENDER_INTERVALS 6
#define ROPE_MATERIAL_TYPE 8

// Points into the collision map's array; the ropes are not allocated here.
static Rope *s_ropes;
static int s_ropeMax;
// One past the highest index created so far, not a count of live ropes. Slots below it may be
// cleared, which is why the loops also test inUse.
static int s_ropesInUse;
// Indices of ropes with at least one entity anchor, packed and in no particular order; a rope
// appears once however many such anchors it has.
static int s_entityAnchorRopes[ROPE_MAX_ENTITY_ANCHOR_ROPES];
static int s_entityAnchorRopeCount;
static int s_lastUpdateTime;
static const dvar_t *disable_rope;
static const dvar_t *debug_rope;

// The dvars exist once the game's dvars are registered; a client frame before that runs ropes
// as the defaults say (enabled, no debug drawing): Dvar_GetBool reads a missing one as off.
static Material *s_defaultMaterial;
// Integrations since the last update's profile label.
static int s_integrations;
static const float s_debugColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};

bool Rope_IsValid(int index)
{
    // Tests the array's bounds only; a valid index may name a cleared rope.
    return index >= 0 && index < s_ropeMax;
}

Rope *Rope_Get(int index)
{
    ASSERT(Rope_IsValid(index));
    return &s_ropes[index];
}

int Rope_GetInUseCount()
{
    return s_ropesInUse;
}

void Rope_RegisterDvars()
{
    disable_rope = Dvar_RegisterBool("disable_rope", false, 0, "Disables the rope system");
    debug_rope = Dvar_RegisterBool("debug_rope", false, 0, "Enables the debug rendering for the ropes");
}

void Rope_InitAll()
{
    // Lets the first update after a map load pass the test for advancing time.
    s_lastUpdateTime = 0;
    // The renderer's list points into the rope array being replaced.
    R_ResetRopes();
    s_ropes = cm.ropes;
    s_ropeMax = static_cast<int>(cm.ropeCount);
    // Rope indices left in the map's constraints are dropped, so that each rope has to be created
    // anew.
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        DynEntityConstraint *constraint = &cm.constraints[i];
        if (constraint->type != CONSTRAINT_ROPE || constraint->ropeIndex < 0)
            continue;
        if (Rope_IsValid(constraint->ropeIndex))
            Rope_Clear(constraint->ropeIndex);
        constraint->ropeIndex = -1;
    }
    s_ropesInUse = 0;
    s_entityAnchorRopeCount = 0;
    Rope_ResetCollision();
    s_defaultMaterial = Material_Register("mc/rope", ROPE_MATERIAL_TYPE, true, -1);
}

int Rope_ParticleCountForLength(float length)
{
    // Clamp before the conversion: a map's length can be far past what an int holds, or not a number.
    const float count = length / ROPE_SEGMENT_PER_PARTICLE;
    // The negated comparison also catches NaN, which would otherwise reach the integer conversion.
    // A length of 60 gives 2.4 and is raised to 4; a length of 250 gives 10.
    if (!(count >= 4.0f))
        return 4;
    if (count >= static_cast<float>(ROPE_MAX_PARTICLES))
        return static_cast<int>(ROPE_MAX_PARTICLES);
    return static_cast<int>(count);
}

// ---------------------------------------------------------------------------------------------
// The entity-anchor rope list

static void Rope_LeaveAnchorList(int index)
{
    for (int i = 0; i < s_entityAnchorRopeCount; ++i) {
        if (s_entityAnchorRopes[i] == index) {
            // The last entry fills the gap, so the order changes. An index that isn't listed
            // leaves the list as it was, which lets callers invoke this without checking.
            s_entityAnchorRopes[i] = s_entityAnchorRopes[--s_entityAnchorRopeCount];
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Creation

void Rope_Create(int index, const vec3_t start, const vec3_t end, float length, float slack, float width,
                 float forceScale, int userValue)
{
    // An index below the mark reuses its slot and skips the capacity check; a higher one raises
    // the mark to just past itself.
    if (index >= s_ropesInUse) {
        if (s_ropesInUse == s_ropeMax) {
            Com_PrintWarning(CON_CHANNEL_PHYS, "WARNING: Ran out of ropes. Max is %d\n", s_ropeMax);
            return;
        }
        ASSERT(Rope_IsValid(index));
        s_ropesInUse = index + 1;
    }
    // Only creation starts over at buffer 0; calling Rope_Setup directly keeps the buffer in use.
    s_ropes[index].currentRenderBuffer = 0;
    Rope_Setup(index, start, end, length, slack, width, forceScale, userValue, Rope_ParticleCountForLength(length));
}

static void Rope_LineDirection(const vec3_t start, const vec3_t end, vec3_t dir)
{
    vec3_t delta = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    // Ends that coincide give no direction, and normalizing would divide by almost nothing; the
    // rope is then laid out straight down.
    if (Vec3Length(delta) < 0.001f) {
        dir[0] = 0.0f;
        dir[1] = 0.0f;
        dir[2] = -1.0f;
        return;
    }
    Vec3NormalizeTo(delta, dir);
}

void Rope_Setup(int index, const vec3_t start, const vec3_t end, float length, float slack, float width,
                float forceScale, int userValue, int numParticles)
{
    Rope *rope = Rope_Get(index);
    // Carried across the memset so that the next build flips away from the buffer last filled, not
    // from buffer 0.
    const int renderBuffer = rope->currentRenderBuffer;
    // The memset alone would leave the index in the entity-anchor list, so the rope is cleared
    // first.
    Rope_Clear(index);
    memset(rope, 0, sizeof(*rope));
    rope->currentRenderBuffer = renderBuffer;
    Vec3Copy(start, rope->start);
    Vec3Copy(end, rope->end);
    rope->length = length;
    rope->width = width;
    rope->slack = slack;
    rope->forceScale = forceScale;
    rope->userValue = userValue;
    Material *worldMaterial = R_GetWorldRopeMaterial();
    rope->m_material = worldMaterial ? worldMaterial : s_defaultMaterial;
    rope->inUse = 1;
    // The slackened length is shared out over the gaps, one fewer than the particles: length 250,
    // slack 1.1 and 10 particles give 275 / 9, about 30.6 each. At least two particles are
    // required.
    rope->segmentLength = length * slack / static_cast<float>(numParticles - 1);
    vec3_t dir;
    Rope_LineDirection(start, end, dir);
    // The chain is laid out straight from start towards end at full segment length, so a rope
    // longer than the span runs past end until its anchors and the relaxation pull it in.
    for (int i = 0; i < numParticles; ++i) {
        const float along = rope->segmentLength * static_cast<float>(i);
        const vec3_t position = {start[0] + dir[0] * along, start[1] + dir[1] * along, start[2] + dir[2] * along};
        Rope_AddParticle(index, position);
    }
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    // These distance constraints occupy indices 0 to numParticles - 2, ahead of any anchor;
    // Rope_Snap relies on that layout. No anchor is made here, that is left to the caller.
    for (int i = 0; i + 1 < numParticles; ++i) {
        RopeConstraint *constraint = &rope->constraints[rope->m_num_constraints++];
        memset(constraint, 0, sizeof(*constraint));
        Vec3Copy(origin, constraint->point);
        constraint->type = ROPE_CONSTRAINT_DISTANCE;
        constraint->particleA = static_cast<uint8_t>(i);
        constraint->particleB = static_cast<uint8_t>(i + 1);
    }
}

void Rope_AddParticle(int index, const vec3_t position)
{
    Rope *rope = Rope_Get(index);
    ASSERT(rope->m_num_particles < 25);
    RopeParticle *particle = &rope->particles[rope->m_num_particles++];
    Vec3Copy(position, particle->position);
    // Equal current and previous positions mean zero velocity.
    Vec3Copy(position, particle->previous);
    Vec3Copy(position, particle->lastFree);
    particle->flags = 0;
}

int Rope_GetNumParticles(int index)
{
    return Rope_Get(index)->m_num_particles;
}

void Rope_AddConstraint(int index, int particle, const vec3_t point, int id, int tag, int type)
{
    Rope *rope = Rope_Get(index);
    // A rope of 25 particles already uses 24 distance constraints, which leaves six for anchors.
    ASSERT(rope->m_num_constraints < 30);
    RopeConstraint *constraint = &rope->constraints[rope->m_num_constraints++];
    Vec3Copy(point, constraint->point);
    constraint->type = type;
    constraint->id = id;
    constraint->tag = tag;
    constraint->particleA = static_cast<uint8_t>(particle);
    // Both ends naming one particle is what marks an anchor; Rope_RemoveAnchors tells anchors from
    // distance constraints by it.
    constraint->particleB = static_cast<uint8_t>(particle);
    Rope_Wake(index);
}

void Rope_AddDynEntAnchor(int index, int particle, const vec3_t offset, int dynEntId)
{
    Rope_AddConstraint(index, particle, offset, dynEntId, 0, ROPE_CONSTRAINT_DYNENT);
}

void Rope_AddEntityAnchor(int index, int particle, const vec3_t offset, int entnum, int tag)
{
    Rope *rope = Rope_Get(index);
    if (rope->entityAnchorCount >= ROPE_MAX_ENTITY_ANCHORS) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "WARNING: Max number of entity nachors exeeded. (%d)\n",
                         ROPE_MAX_ENTITY_ANCHORS);
        return;
    }
    // The first entity anchor also claims a place in the shared list; when that is full, the
    // anchor is refused as well.
    if (rope->entityAnchorCount == 0) {
        if (s_entityAnchorRopeCount >= ROPE_MAX_ENTITY_ANCHOR_ROPES) {
            Com_PrintWarning(CON_CHANNEL_PHYS, "WARNING: Max number of ropes with ent anchors exceeded. (%d)\n",
                             ROPE_MAX_ENTITY_ANCHOR_ROPES);
            return;
        }
        s_entityAnchorRopes[s_entityAnchorRopeCount++] = index;
    }
    // Takes the index the new constraint is about to get, so it must run before Rope_AddConstraint
    // raises the count.
    rope->entityAnchors[rope->entityAnchorCount++] = rope->m_num_constraints;
    Rope_AddConstraint(index, particle, offset, entnum, tag, ROPE_CONSTRAINT_ENTITY);
}

static void Rope_RemoveConstraint(Rope *rope, int constraint)
{
    // The last constraint moves into the gap. Callers remove anchors, which lie behind the
    // distance constraints, so the distance ones keep their places.
    rope->constraints[constraint] = rope->constraints[--rope->m_num_constraints];
    // The entity anchor that pointed at the moved last constraint follows it.
    for (int i = 0; i < rope->entityAnchorCount; ++i) {
        // After the decrement above, the count equals the old index of the moved constraint.
        if (rope->entityAnchors[i] == rope->m_num_constraints)
            rope->entityAnchors[i] = constraint;
    }
}

void Rope_RemoveAnchors(int index, int particle)
{
    Rope *rope = Rope_Get(index);
    // Runs backwards because a removal pulls the last constraint into slot i, and that one has
    // been looked at already.
    for (int i = rope->m_num_constraints - 1; i >= 0; --i) {
        const RopeConstraint &c = rope->constraints[i];
        // Entity anchors are left to the second loop, as their entry in entityAnchors has to go
        // together with the constraint.
        if (c.type != ROPE_CONSTRAINT_ENTITY && c.particleA == particle && c.particleB == particle)
            Rope_RemoveConstraint(rope, i);
    }
    for (int i = rope->entityAnchorCount - 1; i >= 0; --i) {
        const int constraint = rope->entityAnchors[i];
        if (rope->constraints[constraint].particleA != particle)
            continue;
        // The entry goes before its constraint, so that the index correction in
        // Rope_RemoveConstraint only touches entries that stay.
        rope->entityAnchors[i] = rope->entityAnchors[--rope->entityAnchorCount];
        Rope_RemoveConstraint(rope, constraint);
    }
    if (rope->entityAnchorCount == 0)
        Rope_LeaveAnchorList(index);
    Rope_Wake(index);
}

void Rope_Clear(int index)
{
    Rope *rope = Rope_Get(index);
    rope->m_num_particles = 0;
    rope->m_num_constraints = 0;
    rope->entityAnchorCount = 0;
    rope->renderCount = 0;
    // Nothing is freed: particles, flags and material stay in the slot until Rope_Setup wipes it.
    rope->inUse = 0;
    Rope_LeaveAnchorList(index);
}

void Rope_Wake(int index)
{
    Rope *rope = Rope_Get(index);
    // Asking for a settle does more than end the sleep: the next update skips the visibility check
    // and, once a snapshot is there, runs many steps at once.
    rope->m_flags = (rope->m_flags & ~ROPE_FLAG_ASLEEP) | ROPE_FLAG_SETTLE;
    rope->restCount = 0;
}

void Rope_SetFlags(int index, uint32_t bits, bool on)
{
    Rope *rope = Rope_Get(index);
    rope->m_flags = on ? (rope->m_flags | bits) : (rope->m_flags & ~bits);
}

void Rope_SetMaterial(int index, Material *material)
{
    Rope_Get(index)->m_material = material;
}

// ---------------------------------------------------------------------------------------------
// Simulation

static float Rope_ParticleDamping(const RopeParticle &particle)
{
    // The floor takes precedence when a particle carries both flags.
    if (particle.flags & ROPE_PARTICLE_ON_FLOOR)
        return ROPE_DAMP_FLOOR;
    if (particle.flags & ROPE_PARTICLE_TOUCHING)
        return ROPE_DAMP_TOUCH;
    return ROPE_DAMP_AIR;
}

static void Rope_Wind(Rope *rope, int index, vec3_t wind)
{
    // Ropes whose indices differ by a multiple of 16 share one wind.
    BG_GetWind(index % 16, wind);
    // Judged on the unscaled horizontal wind, against 150 units. Rope_CheckVisible later uses the
    // flag to keep nearby ropes moving.
    const bool strong = wind[0] * wind[0] + wind[1] * wind[1] > ROPE_STRONG_WIND_SQ;
    rope->m_flags = strong ? (rope->m_flags | ROPE_FLAG_STRONG_WIND) : (rope->m_flags & ~ROPE_FLAG_STRONG_WIND);
    // Near a viewer the wind tugs unevenly.
    const float share = (rope->m_flags & ROPE_FLAG_NEAR_VIEWER)
                            ? ROPE_NEAR_WIND_SCALE + ROPE_NEAR_WIND_SPREAD * static_cast<float>(I_rand() % 101) / 100.0f
                            : ROPE_WIND_SCALE;
    // Near a viewer the share varies from 0.3 to 0.7 with each step, around the steady 0.5 used
    // elsewhere. The random number is drawn once per rope, so its particles are tugged alike.
    const float scale = (rope->m_flags & ROPE_FLAG_NO_WIND) ? 0.0f : share * rope->forceScale;
    for (int i = 0; i < 3; ++i)
        wind[i] *= scale;
}

static void Rope_Integrate(Rope *rope, int index)
{
    vec3_t wind;
    Rope_Wind(rope, index, wind);
    const float dt2 = ROPE_TIME_STEP * ROPE_TIME_STEP;
    // Accelerations are turned into displacement per step: gravity becomes -800 * 0.000289 =
    // -0.2312. The wind's vertical part is left out.
    const vec3_t accel = {wind[0] * dt2, wind[1] * dt2, ROPE_GRAVITY * dt2};
    for (int i = 0; i < rope->m_num_particles; ++i) {
        RopeParticle *p = &rope->particles[i];
        const float k = Rope_ParticleDamping(*p);
        for (int j = 0; j < 3; ++j) {
            const float old = p->position[j];
            // Verlet step: the old position, plus the last displacement less its damping, plus the
            // acceleration. From 9 to 10 in the air (k = 0.01) gives 19.9 - 8.91 = 10.99 before
            // acceleration. Anchored particles move too and are put back by the relaxation.
            p->position[j] = old * (2.0f - k) - p->previous[j] * (1.0f - k) + accel[j];
            p->previous[j] = old;
        }
    }
    ++s_integrations;
}

static void Rope_UpdateBounds(Rope *rope)
{
    // Starts inverted, so the first particle sets both corners; a rope without particles keeps an
    // inverted box.
    for (int j = 0; j < 3; ++j) {
        rope->mins[j] = FLT_MAX;
        rope->maxs[j] = -FLT_MAX;
    }
    for (int i = 0; i < rope->m_num_particles; ++i) {
        const RopeParticle &p = rope->particles[i];
        for (int j = 0; j < 3; ++j) {
            // The box takes in lastFree as well as the current position, so it covers both places
            // of each particle.
            rope->mins[j] = std::min({rope->mins[j], p.position[j], p.lastFree[j]});
            rope->maxs[j] = std::max({rope->maxs[j], p.position[j], p.lastFree[j]});
        }
    }
}

// Two particles at one place have no direction between them: they are left for the next pass.
static void Rope_SatisfyDistance(Rope *rope, const RopeConstraint &c)
{
    float *pa = rope->particles[c.particleA].position;
    float *pb = rope->particles[c.particleB].position;
    const vec3_t delta = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const float d = Vec3Length(delta);
    if (d <= 0.0f)
        return;
    // Putting each particle this far from the other's old place restores the segment length in one
    // go. With particles at 0 and 30 and a segment length of 20, m is 25: they move to 5 and 25,
    // which are 20 apart.
    const float m = (rope->segmentLength + d) * 0.5f;
    // The loop overwrites pb before pa is worked out from it, so the old value is kept.
    const vec3_t oldB = {pb[0], pb[1], pb[2]};
    for (int j = 0; j < 3; ++j) {
        const float u = delta[j] / d;
        pb[j] = pa[j] + u * m;
        pa[j] = oldB[j] - u * m;
    }
}

static void Rope_PinParticle(Rope *rope, int particle, const vec3_t point)
{
    RopeParticle *p = &rope->particles[particle];
    Vec3Copy(point, p->position);
    // Resetting the previous position too takes away the velocity that the jump would otherwise
    // give the particle in the next step.
    Vec3Copy(point, p->previous);
}

static void Rope_SatisfyWorldAnchor(Rope *rope, const RopeConstraint &c)
{
    Rope_PinParticle(rope, c.particleA, c.point);
}

// The ropes are simulated for the primary local client, in whose snapshot anchors are looked up.
#define ROPE_LOCAL_CLIENT 0

// Where a dynent or game-entity anchor holds its particle: the offset through the dynent's pose,
// or through the entity's tag (its pose without a tag); false while the entity is not in the
// snapshot.
static bool Rope_MovingAnchorPoint(const RopeConstraint &c, vec3_t point)
{
    vec3_t axis[3];
    vec3_t origin;
    if (c.type == ROPE_CONSTRAINT_DYNENT) {
        const DynEntityPose *pose = DynEnt_GetClientPoseFromAbsId(c.id);
        // QuatToAxis gives a pure rotation for a unit quaternion, so the pose's is normalized in a
        // local copy.
        vec4_t quat = {pose->quat[0], pose->quat[1], pose->quat[2], pose->quat[3]};
        Vec4Normalize(quat);
        QuatToAxis(quat, axis);
        Vec3Copy(pose->origin, origin);
    } else if (c.tag) {
        if (!CG_DObjGetWorldTagMatrix(ROPE_LOCAL_CLIENT, c.id, static_cast<unsigned int>(c.tag), axis, origin))
            return false;
    } else {
        vec3_t angles;
        if (!CG_GetEntityOriginAndAngles(ROPE_LOCAL_CLIENT, c.id, origin, angles))
            return false;
        AnglesToAxis(angles, axis);
    }
    // The offset is rotated by the axes and added to the origin: identity axes at (10,0,0) with an
    // offset of (0,0,5) give (10,0,5).
    for (int j = 0; j < 3; ++j)
        point[j] = origin[j] + axis[0][j] * c.point[0] + axis[1][j] * c.point[1] + axis[2][j] * c.point[2];
    return true;
}

// A moving anchor keeps the rope awake; one whose entity is away leaves its particle and has the
// rope settled again once it is back.
static void Rope_SatisfyMovingAnchor(Rope *rope, const RopeConstraint &c)
{
    // Relaxation runs after Rope_RestCheck in a step, so the count climbs to 1 at most before it
    // is reset here.
    rope->restCount = 0;
    vec3_t point;
    if (!Rope_MovingAnchorPoint(c, point)) {
        // Rope_Step clears this flag at its start, before the relaxation, so setting it here lasts
        // until the next update.
        rope->m_flags |= ROPE_FLAG_SETTLE;
        return;
    }
    Rope_PinParticle(rope, c.particleA, point);
}

static void Rope_SatisfyConstraint(Rope *rope, const RopeConstraint &c)
{
    switch (c.type) {
    case ROPE_CONSTRAINT_DISTANCE:
        Rope_SatisfyDistance(rope, c);
        break;
    case ROPE_CONSTRAINT_WORLD:
        Rope_SatisfyWorldAnchor(rope, c);
        break;
    // Covers both the dynamic-entity and the entity anchor; Rope_MovingAnchorPoint tells them
    // apart.
    default:
        Rope_SatisfyMovingAnchor(rope, c);
        break;
    }
}

// One pass: the constraints, then the contacts; a backward pass takes the same list from its end.
static void Rope_RelaxPass(Rope *rope, bool forward)
{
    const int constraints = rope->m_num_constraints;
    const int total = constraints + Rope_GetContactCount();
    for (int n = 0; n < total; ++n) {
        // With five items, a backward pass takes 4, 3, 2, 1, 0, so the contacts come before the
        // constraints there.
        const int item = forward ? n : total - 1 - n;
        if (item < constraints)
            Rope_SatisfyConstraint(rope, rope->constraints[item]);
        else
            Rope_SatisfyContact(rope, *Rope_GetContact(item - constraints));
    }
}

static void Rope_Relax(Rope *rope)
{
    for (int pass = 0; pass < ROPE_RELAX_PASSES; ++pass)
        Rope_RelaxPass(rope, (pass & 1) == 0);
}

static bool Rope_AnyParticleMoved(const Rope *rope)
{
    for (int i = 0; i < rope->m_num_particles; ++i) {
        // Called between integration and relaxation, when the difference is exactly the movement
        // of this step.
        if (Vec3DistanceSq(rope->particles[i].position, rope->particles[i].previous) > ROPE_MOVED_SQ)
            return true;
    }
    return false;
}

static void Rope_RestCheck(Rope *rope)
{
    if (Rope_AnyParticleMoved(rope)) {
        rope->restCount = 0;
        return;
    }
    // Sleep comes with the 31st quiet update in a row, and only for a rope that
    // Rope_BuildRenderPoints has allowed to sleep.
    if (++rope->restCount > ROPE_QUIET_UPDATES && (rope->m_flags & ROPE_FLAG_MAY_SLEEP))
        rope->m_flags |= ROPE_FLAG_ASLEEP;
}

// One simulation update; a rope that meets the world also meets the people of the view's client.
static void Rope_Step(Rope *rope, int index, const RopeView *collideFor)
{
    // Cleared before the work, because a moving anchor whose entity is away sets it again during
    // the relaxation.
    rope->m_flags &= ~ROPE_FLAG_SETTLE;
    Rope_ClearContacts();
    Rope_Integrate(rope, index);
    Rope_UpdateBounds(rope);
    Rope_RestCheck(rope);
    // Without a view the contact list stays empty, and the relaxation works on constraints alone.
    if (collideFor) {
        Rope_Collide(rope);
        Rope_PushByEntities(rope, collideFor->localClientNum);
    }
    Rope_Relax(rope);
    ++rope->updateCount;
}

void Rope_Settle(int index)
{
    Rope *rope = Rope_Get(index);
    // Ends at 30 quiet updates, one short of falling asleep, or after 1000. A rope with a moving
    // anchor has its count reset in each step, so it runs to the limit.
    for (int n = 0; n < ROPE_SETTLE_UPDATES && rope->restCount <= ROPE_QUIET_UPDATES - 1; ++n) {
        if (!rope->m_num_constraints || (rope->m_flags & ROPE_FLAG_ASLEEP))
            break;
        rope->visible = 1;
        // Settling passes no view, so these steps do not collide.
        Rope_Step(rope, index, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Render points and the curve

static void Rope_ParticleCurve(const Rope *rope, Curve *curve)
{
    Curve_Reset(curve);
    Curve_Init(curve);
    curve->mType = CURVE_TYPE_BEZIER;
    for (int i = 0; i < rope->m_num_particles; ++i)
        Curve_AddNode(curve, rope->particles[i].position);
    Curve_Finalize(curve);
}

void Rope_GetPosition(int index, float t, vec3_t out)
{
    const Rope *rope = Rope_Get(index);
    // A rope without particles leaves out untouched, so the caller should have given it a value.
    if (!rope->m_num_particles)
        return;
    // Static and therefore shared by all calls: two threads must not evaluate ropes here at the
    // same time.
    static Curve curve;
    Rope_ParticleCurve(rope, &curve);
    Curve_Evaluate(&curve, t, out);
}

// The distance between the two ends as the view sees them (across it, per unit of depth); negative
// when one end lies behind the view and the other in front.
static float Rope_ScreenDistance(const Rope *rope, const RopeView &view)
{
    float screen[2][2];
    float depth[2];
    const float *ends[2] = {rope->particles[0].position, rope->particles[rope->m_num_particles - 1].position};
    for (int e = 0; e < 2; ++e) {
        const vec3_t offset = {ends[e][0] - view.origin[0], ends[e][1] - view.origin[1], ends[e][2] - view.origin[2]};
        // Depth is the distance along the view's forward axis. Dividing by it gives the
        // perspective: an end 10 to the side at depth 100 lies at 0.1.
        depth[e] = Vec3Dot(offset, view.axis[0]);
        // An end level with the viewer would divide by zero; the negative result makes the caller
        // use the full count.
        if (depth[e] == 0.0f)
            return -1.0f;
        screen[e][0] = Vec3Dot(offset, view.axis[1]) / depth[e];
        screen[e][1] = Vec3Dot(offset, view.axis[2]) / depth[e];
    }
    if ((depth[0] > 0.0f) != (depth[1] > 0.0f))
        return -1.0f;
    const float dx = screen[1][0] - screen[0][0];
    const float dy = screen[1][1] - screen[0][1];
    return std::sqrt(dx * dx + dy * dy);
}

static int Rope_RenderCount(const Rope *rope, const RopeView *view)
{
    // Three intervals per particle up to the cap: 10 particles give 30, and 20 give 49 instead of
    // 60.
    const int count = std::min(rope->m_num_particles * 3, ROPE_MAX_RENDER_INTERVALS);
    if ((rope->m_flags & ROPE_FLAG_FIXED_RENDER_COUNT) || !view || !view->hasView || !rope->m_num_particles)
        return count;
    const float screen = Rope_ScreenDistance(rope, *view);
    if (screen < 0.0f)
        return count;
    // Ends that appear half a unit or more apart get the full count, closer ones proportionally
    // less: 0.25 with a count of 30 gives 15. The result doesn't fall below 6, or below the count
    // where that is smaller.
    const float wanted = std::min(screen * 2.0f * static_cast<float>(count), static_cast<float>(count));
    return std::max(static_cast<int>(wanted), std::min(ROPE_MIN_RENDER_INTERVALS, count));
}

void Rope_BuildRenderPoints(Rope *rope, const RopeView *view)
{
    const int count = Rope_RenderCount(rope, view);
    // A sleeping rope keeps its points, unless the viewer has moved enough to change the number of
    // intervals.
    if ((rope->m_flags & ROPE_FLAG_ASLEEP) && count == rope->renderCount)
        return;
    // Fills the other buffer, so the points published by the last build stay intact meanwhile.
    rope->currentRenderBuffer ^= 1;
    RopeRenderBuffer *buffer = &rope->renderBuffers[rope->currentRenderBuffer];
    buffer->count = count;
    static Curve curve;
    Rope_ParticleCurve(rope, &curve);
    for (int i = 0; i < count; ++i)
        Curve_Evaluate(&curve, static_cast<float>(i) / static_cast<float>(count), buffer->points[i]);
    // The count is of intervals, so one more point closes the curve at its very end.
    Curve_Evaluate(&curve, 1.0f, buffer->points[count]);
    rope->renderCount = count;
    // Rope_TraceRope reads buffer 0 only, so a rope may not fall asleep before that buffer has
    // been built once.
    if (rope->currentRenderBuffer == 0)
        rope->m_flags |= ROPE_FLAG_MAY_SLEEP;
    if (Dvar_GetBool(debug_rope)) {
        for (int i = 0; i <= count; ++i)
            CG_DebugStar(buffer->points[i], s_debugColour, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Bullets

static bool Rope_BoundsTouchSegment(const Rope *rope, const vec3_t start, const vec3_t end)
{
    // Compares the segment's own box with the rope's, so a diagonal shot may pass this test and
    // still miss.
    for (int j = 0; j < 3; ++j) {
        if (std::max(start[j], end[j]) < rope->mins[j] || std::min(start[j], end[j]) > rope->maxs[j])
            return false;
    }
    return true;
}

// The ray from start along the unit dir over length meets the sphere at centre.
static bool Rope_RayHitsSphere(const vec3_t start, const vec3_t dir, float length, const vec3_t centre)
{
    const vec3_t toStart = {start[0] - centre[0], start[1] - centre[1], start[2] - centre[2]};
    const float c = Vec3Dot(toStart, toStart) - ROPE_BULLET_RADIUS * ROPE_BULLET_RADIUS;
    const float b = Vec3Dot(toStart, dir);
    // A start outside the sphere with the centre behind it cannot hit.
    if (c > 0.0f && b > 0.0f)
        return false;
    const float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    // Starting 20 before the centre on a straight line, c is 375, b is -20 and the discriminant
    // 25, so the entry lies at 15. A start inside the sphere gives 0.
    const float entry = std::max(-b - std::sqrt(disc), 0.0f);
    return entry < length;
}

void Rope_PushParticle(Rope *rope, int particle, const vec3_t impulse)
{
    RopeParticle *p = &rope->particles[particle];
    for (int j = 0; j < 3; ++j) {
        const float old = p->position[j];
        // An undamped step with the impulse added as displacement: a particle that went from 9 to
        // 10 and gets 2 lands at 13, and the 3 it moved becomes its new velocity.
        p->position[j] = 2.0f * old - p->previous[j] + impulse[j];
        p->previous[j] = old;
    }
}

// Its dynamic entity lets go of the rope first; then the anchors after the distance constraints: a
// world point first frees particle 0, else a world point second frees the last particle.
static void Rope_Snap(int index)
{
    G_RopeDynEntSnapped(index);
    Rope *rope = Rope_Get(index);
    // n particles have n - 1 distance constraints, so this is the index of the first anchor: with
    // 10 particles, 0 to 8 are distances, 9 is the first anchor and 10 the second.
    const int first = rope->m_num_particles - 1;
    if (first < rope->m_num_constraints && rope->constraints[first].type == ROPE_CONSTRAINT_WORLD)
        Rope_RemoveAnchors(index, 0);
    else if (first + 1 < rope->m_num_constraints && rope->constraints[first + 1].type == ROPE_CONSTRAINT_WORLD)
        Rope_RemoveAnchors(index, rope->m_num_particles - 1);
}

static void Rope_TraceRope(int index, const vec3_t start, const vec3_t dir, float length)
{
    Rope *rope = &s_ropes[index];
    const RopeRenderBuffer &buffer = rope->renderBuffers[0];
    // Points past the last one built are no part of the rope.
    const int points = std::min({rope->m_num_particles * 3, buffer.count + 1, static_cast<int>(ROPE_RENDER_POINTS)});
    for (int i = 0; i < points; ++i) {
        if (!Rope_RayHitsSphere(start, dir, length, buffer.points[i]))
            continue;
        Rope_Wake(index);
        const float scale = ROPE_BULLET_IMPULSE * rope->forceScale;
        const vec3_t impulse = {dir[0] * scale, dir[1] * scale, dir[2] * scale};
        // Point 14 pushes particle 4; the clamp keeps the last points on the last particle. The
        // loop goes on after a hit, so one bullet may push several particles.
        Rope_PushParticle(rope, std::min(i / 3, rope->m_num_particles - 1), impulse);
        // Each point hit uses up one break hit. A count of zero from the start means the rope
        // doesn't break, and the test above zero makes it snap once.
        if (rope->breakHits > 0 && --rope->breakHits == 0)
            Rope_Snap(index);
    }
}

void Rope_Trace(const vec3_t start, const vec3_t end)
{
    const vec3_t delta = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float length = Vec3Length(delta);
    // Too short a trace has no usable direction, and the division below needs a real length.
    if (length < 0.01f)
        return;
    PIXBeginNamedEvent(0xFFFFFFFF, "Rope_Trace");
    const vec3_t dir = {delta[0] / length, delta[1] / length, delta[2] / length};
    for (int index = 0; index < s_ropesInUse; ++index) {
        if (s_ropes[index].inUse && Rope_BoundsTouchSegment(&s_ropes[index], start, end))
            Rope_TraceRope(index, start, dir, length);
    }
    PIXEndNamedEvent();
}

// ---------------------------------------------------------------------------------------------
// Explosions

#define ROPE_EXPLOSION_REACH 1.5f
#define ROPE_EXPLOSION_IMPULSE 0.075f

static float Rope_BoxDistanceSq(const Rope *rope, const vec3_t origin)
{
    float distSq = 0.0f;
    for (int j = 0; j < 3; ++j) {
        // At most one of the two differences is positive, and inside the box neither is, so an
        // explosion within the bounds has distance zero.
        const float outside = std::max({rope->mins[j] - origin[j], 0.0f, origin[j] - rope->maxs[j]});
        distSq += outside * outside;
    }
    return distSq;
}

static void Rope_PushFromExplosion(Rope *rope, const vec3_t origin, float innerRadius, float reach,
                                   float innerDamage, float outerDamage)
{
    for (int i = 0; i < rope->m_num_particles; ++i) {
        const float *position = rope->particles[i].position;
        const vec3_t away = {position[0] - origin[0], position[1] - origin[1], position[2] - origin[2]};
        const float d = Vec3Length(away);
        if (d > reach)
            continue;
        // Full strength within the inner radius, then a linear fall to zero at the reach. With an
        // inner radius of 100 and a reach of 300, a distance of 200 gives 0.5. Rope_RadiusImpulse
        // turns away a reach that doesn't exceed the inner radius, so the divisor isn't zero.
        const float scale = d <= innerRadius ? 1.0f : (d - reach) / (innerRadius - reach);
        // The falloff blends between the two damages, so the edge of the reach still gets the
        // outer one. Damages 100 and 20 at a scale of 0.5 give 1.5 + 3 = 4.5, times the rope's
        // force scale.
        const float strength = (outerDamage * ROPE_EXPLOSION_IMPULSE +
                                scale * (innerDamage - outerDamage) * ROPE_EXPLOSION_IMPULSE) *
                               rope->forceScale;
        // A particle at the centre has no direction away from it.
        const float perUnit = d > 0.0f ? strength / d : 0.0f;
        const vec3_t impulse = {away[0] * perUnit, away[1] * perUnit, away[2] * perUnit};
        Rope_PushParticle(rope, i, impulse);
    }
}

void Rope_RadiusImpulse(const vec3_t origin, float innerRadius, float outerRadius, float innerDamage,
                        float outerDamage)
{
    const float reach = outerRadius * ROPE_EXPLOSION_REACH;
    // Radii come from scripts too: a reach inside the inner radius has no falloff to apply.
    if (reach * reach <= innerRadius * innerRadius)
        return;
    for (int index = 0; index < s_ropesInUse; ++index) {
        Rope *rope = &s_ropes[index];
        // Uses the visibility and bounds of the rope's last update.
        if (!rope->inUse || !rope->visible || Rope_BoxDistanceSq(rope, origin) > reach * reach)
            continue;
        // Unlike Rope_Wake, this doesn't ask for a settle, so the swing plays out over the
        // following frames.
        rope->m_flags &= ~ROPE_FLAG_ASLEEP;
        rope->restCount = 0;
        Rope_PushFromExplosion(rope, origin, innerRadius, reach, innerDamage, outerDamage);
    }
}

// ---------------------------------------------------------------------------------------------
// The game-state block

static int Rope_AnchorEntity(uint16_t name)
{
    for (int i = 0; i < level.num_entities; ++i) {
        // The first live entity with the name wins; a name without a match gives -1.
        if (g_entities[i].r.inuse && g_entities[i].targetname == name)
            return i;
    }
    return -1;
}

// Each end of a rope of the map that hangs from a game entity, in the game state's order: the
// end's anchor entity number slot and its target name.
template <class Fn> static void Rope_ForEachScriptEnd(Fn &&fn)
{
    // Writers and reader share this walk because the message holds bare numbers without ids: each
    // is matched to its rope end by position alone. Changing the order or the conditions for one
    // side would shift all later anchors.
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        DynEntityConstraint &rope = cm.constraints[i];
        if (rope.type != CONSTRAINT_ROPE)
            continue;
        if (rope.targetKind1 == DYNENT_CONSTRAINT_END_SCRIPT)
            fn(rope.targetIndex1, rope.targetEnt1);
        if (rope.targetKind2 == DYNENT_CONSTRAINT_END_SCRIPT)
            fn(rope.targetIndex2, rope.targetEnt2);
    }
}

void Rope_WriteGameState(msg_t *msg)
{
    // Looks the entity numbers up anew from the target names, whereas the demo writer sends the
    // numbers already stored in the slots.
    Rope_ForEachScriptEnd([msg](auto &, auto targetEnt) { MSG_WriteLong(msg, Rope_AnchorEntity(targetEnt)); });
}

void Rope_WriteDemoStates(msg_t *msg)
{
    Rope_ForEachScriptEnd([msg](auto &anchor, auto) { MSG_WriteLong(msg, anchor); });
}

// The numbers come from the server: each is checked before it names an entity.
static int32_t Rope_ReadAnchorEntity(msg_t *msg)
{
    const int entnum = MSG_ReadLong(msg);
    // A message that ran out, a negative number and one past the entity limit all become -1, the
    // value for no entity.
    if (msg->overflowed || entnum < 0 || entnum >= MAX_GENTITIES)
        return -1;
    return entnum;
}

void Rope_ParseGameState(msg_t *msg, int localClientNum)
{
    Rope_ForEachScriptEnd([msg](auto &anchor, auto) { anchor = Rope_ReadAnchorEntity(msg); });
    // Runs after the walk, when the anchor slot of each such end has been filled.
    DynEntCl_InitRopes(localClientNum);
}

// ---------------------------------------------------------------------------------------------
// The frame

static float Rope_SegmentDistanceSq(const vec3_t a, const vec3_t b, const vec3_t point)
{
    const vec3_t ab = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const vec3_t ap = {point[0] - a[0], point[1] - a[1], point[2] - a[2]};
    const float lengthSq = Vec3Dot(ab, ab);
    // The clamp keeps the nearest point on the segment: for one from 0 to 10 and a point at 15, t
    // goes from 1.5 to 1. Ends that coincide use a.
    const float t = lengthSq > 0.0f ? std::clamp(Vec3Dot(ap, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
    const vec3_t closest = {a[0] + ab[0] * t, a[1] + ab[1] * t, a[2] + ab[2] * t};
    return Vec3DistanceSq(closest, point);
}

void Rope_CheckVisible(Rope *rope)
{
    // Both results are worked out afresh and gathered over the local clients: one client that sees
    // the rope is enough.
    rope->m_flags &= ~ROPE_FLAG_NEAR_VIEWER;
    rope->visible = 0;
    if (!rope->m_num_particles)
        return;
    const float *first = rope->particles[0].position;
    const float *last = rope->particles[rope->m_num_particles - 1].position;
    for (int client = 0; client < MAX_LOCAL_CLIENTS; ++client) {
        vec3_t origin, forward;
        if (!CL_LocalClient_IsActive(client) || !CG_GetViewOriginAndForward(client, origin, forward))
            continue;
        // Measured to the straight line between the ends; the frustum margin of 100 units leaves
        // some room for the sag.
        const float distSq = Rope_SegmentDistanceSq(first, last, origin);
        if (distSq >= ROPE_UPDATE_DISTANCE_SQ || R_CullSegmentByFrustum(client, first, last, ROPE_FRUSTUM_MARGIN))
            continue;
        rope->visible = 1;
        if (distSq < ROPE_NEAR_DISTANCE_SQ) {
            rope->m_flags |= ROPE_FLAG_NEAR_VIEWER;
            // The flag dates from the rope's last integration, so a rope that fell asleep in
            // strong wind is woken when a viewer comes near.
            if (rope->m_flags & ROPE_FLAG_STRONG_WIND) {
                rope->m_flags &= ~ROPE_FLAG_ASLEEP;
                rope->restCount = 0;
            }
        }
    }
}

static bool Rope_LocalClientHasSnapshot()
{
    return CG_GetSnapshotTimeOffset(0) >= 0;
}

void Rope_UpdateInternal(int index, const RopeView &view)
{
    Rope *rope = Rope_Get(index);
    rope->visible = 1;
    if (!(rope->m_flags & ROPE_FLAG_ALWAYS_UPDATE)) {
        // A rope waiting to settle skips the visibility check, so it comes to rest even where
        // nobody looks.
        if (!(rope->m_flags & ROPE_FLAG_SETTLE))
            Rope_CheckVisible(rope);
        if (!rope->visible)
            return;
    }
    if (!(rope->m_flags & ROPE_FLAG_ASLEEP)) {
        // The masked comparison asks for the settle flag with the always-update flag off. Settling
        // waits for a snapshot, because entity anchors are looked up in it.
        if ((rope->m_flags & (ROPE_FLAG_SETTLE | ROPE_FLAG_ALWAYS_UPDATE)) == ROPE_FLAG_SETTLE &&
            Rope_LocalClientHasSnapshot())
            Rope_Settle(index);
        // Likewise asks for two things at once: an always-updated rope doesn't collide, even with
        // the collide flag set.
        const bool collides = (rope->m_flags & (ROPE_FLAG_ALWAYS_UPDATE | ROPE_FLAG_COLLIDE)) == ROPE_FLAG_COLLIDE;
        Rope_Step(rope, index, collides ? &view : nullptr);
    }
    // Reached by sleeping ropes too, since the distance to the viewer may call for another number
    // of intervals.
    Rope_BuildRenderPoints(rope, &view);
}

static int Rope_FirstActiveLocalClient()
{
    for (int client = 0; client < MAX_LOCAL_CLIENTS; ++client) {
        if (CL_LocalClient_IsActive(client))
            return client;
    }
    return -1;
}

void Rope_Update(int localClientNum, int time)
{
    if (Com_IsUIZone(nullptr) || Dvar_GetBool(disable_rope))
        return;
    // The label shows the integrations counted since the previous label, so the counter is reset
    // only after it.
    PIXBeginNamedEvent(0xFFFFFFFF, va("Rope_Update %i/%i", s_integrations, s_ropesInUse));
    s_integrations = 0;
    // With several local clients, only the first active one moves the ropes; otherwise a frame
    // would step them once per client.
    if (time > s_lastUpdateTime && localClientNum == Rope_FirstActiveLocalClient()) {
        RopeView view = {localClientNum, false, {}, {}};
        // Without a view the ropes are still updated, with their full number of intervals.
        view.hasView = CG_GetViewOriginAndForward(localClientNum, view.origin, view.axis[0]);
        if (view.hasView)
            Vec3MakeOrthoBasis(view.axis[0], view.axis[1], view.axis[2]);
        for (int index = 0; index < s_ropesInUse; ++index) {
            if (s_ropes[index].inUse && s_ropes[index].m_num_constraints)
                Rope_UpdateInternal(index, view);
        }
    }
    // Stored even when nothing was stepped: if time jumps back, as on a restart, the next later
    // call moves the ropes again.
    s_lastUpdateTime = time;
    PIXEndNamedEvent();
}

static void Rope_DrawDebug(const Rope *rope)
{
    for (int i = 0; i < rope->m_num_particles; ++i) {
        CG_DebugStar(rope->particles[i].position, s_debugColour, 0);
        if (i > 0)
            CG_DebugLine(rope->particles[i - 1].position, rope->particles[i].position, s_debugColour, 0, 0);
    }
}

#define ROPE_DEBUG_NORMAL_LENGTH 20.0f

// The contacts of the last rope that moved: each normal from its point.
static void Rope_DrawDebugContacts()
{
    for (int i = 0; i < Rope_GetContactCount(); ++i) {
        const RopeContact *contact = Rope_GetContact(i);
        vec3_t tip;
        Vec3Mad(contact->point, ROPE_DEBUG_NORMAL_LENGTH, contact->normal, tip);
        CG_DebugLine(contact->point, tip, s_debugColour, 0, 0);
    }
}

void Rope_Render(int localClientNum)
{
    if (Dvar_GetBool(disable_rope))
        return;
    PIXBeginNamedEvent(0xFFFFFFFF, "Rope_Render");
    for (int index = 0; index < s_ropesInUse; ++index) {
        Rope *rope = &s_ropes[index];
        if (!rope->inUse || !rope->m_num_particles || !rope->visible)
            continue;
        // One bit per view that sees the rope's box; a rope outside all of them is not submitted.
        const uint32_t viewBits = R_BoxVisibleInViews(rope->mins, rope->maxs, localClientNum);
        if (!viewBits)
            continue;
        ASSERT(rope->m_material);
        // The scene entry gets the address of these points. The next build writes the other
        // buffer, so they stay unchanged until the build after that.
        const RopeRenderBuffer &buffer = rope->renderBuffers[rope->currentRenderBuffer];
        const float halfWidth = rope->width * 0.5f;
        R_AddRopeToScene({{halfWidth, halfWidth}, rope->m_material, buffer.count, buffer.points,
                          &rope->lightingHandle, viewBits});
        if (Dvar_GetBool(debug_rope))
            Rope_DrawDebug(rope);
    }
    if (Dvar_GetBool(debug_rope))
        Rope_DrawDebugContacts();
    PIXEndNamedEvent();
}
