/*
 * Keeps a fixed table of spheres, each tied to an entity, and tells whether the straight line
 * between two points enters one. Setting and freeing find entries by entity pointer. The query
 * reads each entity's current origin, so a sphere moves with its entity without another call. An
 * entry must be freed before its entity's record is used for something else.
 */
#include "server/sv_fx_visblocker.h"

#include "game/g_local.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

fx_vis_blocker_t s_visBlockers[MAX_FX_VIS_BLOCKERS];

float SV_DistanceSquared(const vec3_t a, const vec3_t b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The point of the segment from..to nearest to the given point.
void SV_ClosestPointOnSegment(const vec3_t from, const vec3_t to, const vec3_t point, vec3_t out)
{
    vec3_t dir = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    float lengthSq = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
    // Equal end points give a zero direction; dividing by 1 then yields t = 0 and the start point.
    if (lengthSq == 0.0f)
        lengthSq = 1.0f;
    float t = ((point[0] - from[0]) * dir[0] + (point[1] - from[1]) * dir[1] + (point[2] - from[2]) * dir[2]) / lengthSq;
    // Keeps the result between the ends: on a segment from 0 to 10, a point at 15 gives t = 1.5,
    // cut to 1.
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] + dir[i] * t;
}

} // namespace

void SV_FX_SetVisBlocker(game_entity_t *ent, float radius)
{
    fx_vis_blocker_t *freeEntry = nullptr;
    // The search goes on past the first free entry, because the entity may sit further down and
    // must not get a second one.
    for (fx_vis_blocker_t &blocker : s_visBlockers) {
        if (blocker.ent == ent) {
            blocker.radius = radius;
            return;
        }
        if (!blocker.ent && !freeEntry)
            freeEntry = &blocker;
    }
    if (!freeEntry) {
        Com_PrintWarning(CON_CHANNEL_AI, "SV_FX_SetVisBlocker: no free visibility blockers\n");
        return;
    }
    freeEntry->ent = ent;
    freeEntry->radius = radius;
}

void SV_FX_FreeVisBlocker(game_entity_t *ent)
{
    for (fx_vis_blocker_t &blocker : s_visBlockers) {
        if (blocker.ent == ent)
            blocker = {};
    }
}

float SV_FX_GetVisibility(const vec3_t from, const vec3_t to)
{
    if (Com_SessionMode_IsZombiesGame())
        return 1.0f;
    const float minDist = sv_fx_blockMinDist ? Dvar_GetFloat(sv_fx_blockMinDist) : 0.0f;
    // Points closer than the minimum distance always see each other, even inside a sphere.
    if (SV_DistanceSquared(from, to) < minDist * minDist)
        return 1.0f;
    for (const fx_vis_blocker_t &blocker : s_visBlockers) {
        if (!blocker.ent)
            continue;
        vec3_t nearest;
        SV_ClosestPointOnSegment(from, to, blocker.ent->r.currentOrigin, nearest);
        if (SV_DistanceSquared(nearest, blocker.ent->r.currentOrigin) < blocker.radius * blocker.radius)
            return 0.0f;
    }
    return 1.0f;
}
