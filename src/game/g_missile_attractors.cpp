/*
 * Bends missiles in flight toward or away from points that scripts place in a fixed table. A
 * script call fills a free entry with a fixed origin or a carrier entity, and gets back its index,
 * which is also the handle for deleting it. Applying the table to a missile sums the pushes of the
 * entries in use, turns the velocity by one frame of that sum and restores the weapon's speed.
 * Creation, deletion, steering and debug drawing share this one table, where a zeroed entry is a
 * free one.
 */
#include "game/g_missile_attractors.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_weapons.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_debug_draw.h"
#include "game/g_missile.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr float kFrameSeconds = 0.05f;
// Scales the angle off the flight line so that a right angle gives 1.
constexpr float kRightAngleScale = 0.6366203f;

missileAttractor_t attrGlob[MAX_MISSILE_ATTRACTORS];

// Returns the lowest free index or -1 when the table is full, so the index of a deleted entry is
// handed out again.
int FirstFree()
{
    for (int i = 0; i < MAX_MISSILE_ATTRACTORS; ++i) {
        if (!attrGlob[i].inUse)
            return i;
    }
    return -1;
}

// Reads (carrier, strength, maxDist) into the first free entry and marks it in use; a script
// error leaves the table as it was.
void Create(bool attractor, bool onEntity)
{
    const int index = FirstFree();
    if (index < 0) {
        Scr_Errorf(kInst, "Ran out of attractor/repulsors.  Max allowed: %i", MAX_MISSILE_ATTRACTORS);
        return;
    }
    missileAttractor_t entry = {};
    entry.isAttractor = attractor ? 1 : 0;
    // Zero would be read as an entity number, so an entry without a carrier needs this explicit
    // mark for EntryPoint to use its origin.
    entry.entnum = ENTITYNUM_NONE;
    game_entity_t *carrier = nullptr;
    if (onEntity)
        carrier = GScr_GetEntity(0);
    else
        Scr_GetVector(kInst, 0, entry.origin);
    entry.strength = Scr_GetFloat(kInst, 1);
    entry.maxDist = Scr_GetFloat(kInst, 2);
    // Push divides by maxDist; written as a negated test, this also rejects NaN.
    if (!(entry.maxDist > 0.0f)) {
        Scr_ParamError(kInst, 2, "maxDist must be greater than zero");
        return;
    }
    // The carrier is flagged only after the parameters have passed, so a rejected call leaves the
    // entity unmarked.
    if (carrier) {
        ASSERT(carrier->s.number < MAX_GENTITY_COUNT);
        entry.entnum = carrier->s.number;
        carrier->flags |= FL_MISSILE_TARGET;
    }
    entry.inUse = 1;
    attrGlob[index] = entry;
    Scr_AddInt(kInst, index);
}

// A carried entry is looked up on each call, so its point follows the entity as it moves.
void EntryPoint(const missileAttractor_t &entry, vec3_t point)
{
    if (entry.entnum == ENTITYNUM_NONE)
        Vec3Copy(entry.origin, point);
    else
        Vec3Copy(g_entities[entry.entnum].r.currentOrigin, point);
}

// The push of one entry on a missile at base flying along dir; false when it does not act.
bool Push(const missileAttractor_t &entry, const float *base, const vec3_t dir, float speed, vec3_t push)
{
    vec3_t point;
    EntryPoint(entry, point);
    vec3_t toPoint;
    Vec3Sub(point, base, toPoint);
    // Distance ahead along the flight line; points beside or behind the missile do not act, which
    // also keeps the divisions by along valid.
    const float along = Vec3Dot(toPoint, dir);
    if (along <= 0.0f)
        return false;
    vec3_t perp;
    Vec3Mad(toPoint, -along, dir, perp);
    float l = Vec3Length(perp);
    vec3_t pdir;
    Vec3Scale(perp, 1.0f / (l != 0.0f ? l : 1.0f), pdir);
    const bool attractor = entry.isAttractor != 0;
    // Dead ahead there is no sideways direction: an attractor needs no turn, while a repulsor
    // takes straight down, which its negative acc turns into a push up.
    if (l < 0.00001f) {
        if (attractor)
            return false;
        Vec3Set(pdir, 0.0f, 0.0f, -1.0f);
    }
    // A repulsor never pushes down.
    if (!attractor && pdir[2] > 0.0f) {
        // With l at 0 the angle term becomes -1, so this upward push has the full angular weight.
        Vec3Set(pdir, 0.0f, 0.0f, -1.0f);
        l = 0.0f;
    }
    const float d = Vec3Length(toPoint);
    if (d > entry.maxDist)
        return false;
    // At 45 degrees off the line a is 0.5 for an attractor and -0.5 for a repulsor; with strength
    // 1000 at half of maxDist, acc is 250 or -250 before the cap. Attraction thus grows with the
    // angle, repulsion is strongest dead ahead.
    float a = std::atan(l / along) * kRightAngleScale;
    if (!attractor)
        a -= 1.0f;
    float acc = a * (1.0f - d / entry.maxDist) * entry.strength;
    // The factor 20 cancels the 0.05 s frame, limiting one frame's sideways change to speed * l /
    // along, the amount that aims the missile at the point instead of past it.
    if (attractor)
        acc = std::fmin(acc, speed * l / along * 20.0f);
    Vec3Scale(pdir, acc, push);
    return true;
}

} // namespace

void Missile_RegisterAttractorStorage()
{
    track_static_alloc(attrGlob, sizeof(attrGlob), "attrGlob", TRACK_MISC);
}

void Missile_InitAttractors()
{
    std::memset(attrGlob, 0, sizeof(attrGlob));
}

const missileAttractor_t *Missile_GetAttractor(int index)
{
    ASSERT(index >= 0 && index < MAX_MISSILE_ATTRACTORS);
    return &attrGlob[index];
}

// Clears all entries the entity carries, since several may name the same one; otherwise they would
// go on reading its slot in g_entities.
void G_MissileDropTarget(game_entity_t *ent)
{
    for (missileAttractor_t &entry : attrGlob) {
        if (entry.inUse && entry.entnum == ent->s.number)
            std::memset(&entry, 0, sizeof(entry));
    }
}

void Missile_ApplyAttractors(game_entity_t *missile)
{
    float *velocity = missile->s.lerp.pos.trDelta;
    vec3_t dir;
    const float length = Vec3NormalizeTo(velocity, dir);
    if (length < 0.00001f)
        return;
    const float speed = static_cast<float>(G_MissileWeaponDef(missile)->projectileSpeed);
    vec3_t sum = {0.0f, 0.0f, 0.0f};
    for (const missileAttractor_t &entry : attrGlob) {
        vec3_t push;
        if (entry.inUse && Push(entry, missile->s.lerp.pos.trBase, dir, speed, push))
            Vec3Add(sum, push, sum);
    }
    // Without a net push the velocity keeps its present length, which may differ from the weapon's
    // projectileSpeed.
    if (sum[0] == 0.0f && sum[1] == 0.0f && sum[2] == 0.0f)
        return;
    Vec3Mad(velocity, kFrameSeconds, sum, velocity);
    // Pushes only steer: the new direction also sets the missile's angles, then is scaled back to
    // the weapon's speed.
    Vec3Normalize(velocity);
    Vec3ToAngles(velocity, missile->s.lerp.apos.trBase);
    Vec3Scale(velocity, speed, velocity);
}

void Missile_DrawAttractors()
{
    if (!missileDebugAttractors || !Dvar_GetBool(missileDebugAttractors))
        return;
    const vec3_t axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const vec4_t green = {0.0f, 1.0f, 0.0f, 1.0f};
    const vec4_t yellow = {1.0f, 1.0f, 0.0f, 1.0f};
    for (const missileAttractor_t &entry : attrGlob) {
        if (!entry.inUse)
            continue;
        vec3_t point;
        EntryPoint(entry, point);
        for (const vec3_t &normal : axes)
            G_DebugCircleEx(point, 10.0f, normal, entry.isAttractor ? green : yellow, false, 1);
    }
}

void Scr_MissileCreateAttractorEnt()
{
    Create(true, true);
}

void Scr_MissileCreateAttractorOrigin()
{
    Create(true, false);
}

void Scr_MissileCreateRepulsorEnt()
{
    Create(false, true);
}

void Scr_MissileCreateRepulsorOrigin()
{
    Create(false, false);
}

void Scr_MissileDeleteAttractor()
{
    const int index = Scr_GetInt(kInst, 0);
    // The unsigned cast lets one comparison reject negative indices too, as -1 becomes a huge
    // value.
    if (static_cast<unsigned int>(index) >= MAX_MISSILE_ATTRACTORS) {
        Scr_ParamError(kInst, 0, "Invalid attractor or repulsor");
        return;
    }
    std::memset(&attrGlob[index], 0, sizeof(attrGlob[index]));
}
