/*
 * Gives a script vehicle its sight and its choice of enemy. Vehicle_UpdateSight orders the enemy
 * sentients by how overdue their check is and tests them, and a success writes the time and place
 * into that sentient's sight record. Vehicle_UpdateThreat works from those records, scoring
 * enemies by what the vehicle last knew of them, so a sentient whose position was never learned
 * cannot be picked by score. The choice feeds back into sight: hasAwareEnemy decides which cone
 * the next checks use. The trace counter is shared too, since the sight pass watches it to know
 * when a trace has been spent.
 */
#include "game/g_vehicle_threat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_debug.h"
#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_senses.h"
#include "game/actor_threat.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_enthandle.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

// Sight records are indexed by a sentient's slot in level.sentients, so the two array sizes must
// stay equal.
static_assert(static_cast<int>(VEH_SIGHT_RECORDS) == static_cast<int>(MAX_SENTIENTS));

namespace {

enum : int {
    SIGHT_MASK_FOLIAGE_BLOCKS = 0x2809803,
    // Differs from the blocking mask only in bit 0x2.
    SIGHT_MASK_FOLIAGE_PASSES = 0x2809801,
    SIGHT_STALE_GRACE = 100,
    // The square of 512 units, compared with squared distances.
    SIGHT_LATENCY_DIST_SQ = 262144,
    AWARE_WINDOW = 10000,
    CLOSE_KNOWLEDGE_DIST = 512,
    THREAT_SCALE = 7000,
    // The starting best score, low enough for an ordinary rating to beat it.
    THREAT_NONE = INT_MIN + 1,
    SCORE_VISIBLE = 1000,
    SCORE_SEEN = 500,
    SCORE_KNOWN = 250,
    SCORE_CUR_WOUNDED = 1000,
    SCORE_CUR_SEEN = 500,
    SCORE_CUR_KNOWN = 200,
    SCORE_CUR_UNSEEN = 250,
    FL_NOTARGET = 0x4,
    CLIENT_FLAG_NOCLIP = 0x1,
    DEBUG_FRAME_MSEC = 50,
};

// Turns a signed 16-bit angle into degrees: 32767 becomes 180.
constexpr float GUN_ANGLE_SCALE = 0.0054933317f;
constexpr float DIST_SCORE_RANGE = 2500.0f;
// Makes the distance score peak at 5000, since 0.0008 * 2500 * 2500 = 5000.
constexpr float DIST_SCORE_SCALE = 0.0008f;
constexpr float ENEMY_AT_KNOWN_POS_SQ = 64.0f * 64.0f;
constexpr float WOUNDED_SHARE = 0.8f;

game_entity_t *VEH_Entity(const scr_vehicle_t *veh)
{
    return &g_entities[veh->entNum];
}

game_entity_t *VEH_CurrentEnemy(const scr_vehicle_t *veh)
{
    const sentient_t *sentient = veh->sentient;
    return sentient->targetEnt.isDefined() ? sentient->targetEnt.ent() : nullptr;
}

// The cone the vehicle itself uses for the entity: the narrower one beside an aware enemy.
float VEH_OwnCone(const scr_vehicle_t *veh, const game_entity_t *ent)
{
    // hasAwareEnemy comes from the last threat update. The current enemy keeps the normal cone, so
    // only the other entities are held to the busy one.
    return veh->threat.hasAwareEnemy && VEH_CurrentEnemy(veh) != ent ? veh->fovCosineBusy : veh->fovCosine;
}

// A stamp of 0 means the event never happened. The window's end is exclusive: a stamp of 5000 with
// a window of 10000 holds up to 14999.
bool VEH_Recently(int stamp, int window)
{
    return stamp && level.time - stamp < window;
}

// ---- sight ----

// The turret's direction: the body's angles turned by the networked gun angles.
void VEH_SightAxis(const scr_vehicle_t *veh, vec3_t forward)
{
    const game_entity_t *ent = VEH_Entity(veh);
    const float *angles = veh->phys.angles;
    // A gunYaw of 16384 adds about 90 degrees to the body's yaw. Roll is the body's alone.
    const vec3_t turned = {angles[0] + ent->s.lerp.u.vehicle.gunPitch * GUN_ANGLE_SCALE,
                           angles[1] + ent->s.lerp.u.vehicle.gunYaw * GUN_ANGLE_SCALE, angles[2]};
    vec3_t axis[3];
    AnglesToAxis(turned, axis);
    Vec3Copy(axis[0], forward);
}

// A vehicle target is seen at the surface of its box facing the eye, not at its hidden middle.
void VEH_MoveToNearSurface(const game_entity_t *target, const vec3_t eye, vec3_t point)
{
    vec3_t axis[3], toEye, dir, half;
    AnglesToAxis(target->r.currentAngles, axis);
    Vec3Sub(eye, point, toEye);
    AxisTransformVec3(axis, toEye, dir);
    // Half extents are measured from the point, which is therefore taken as the middle of the box.
    for (int i = 0; i < 3; ++i)
        half[i] = (target->r.maxs[i] - target->r.mins[i]) * 0.5f;
    for (int face = 0; face < 3; ++face) {
        if (dir[face] == 0.0f)
            continue;
        // The fraction of the way to the eye at which the line crosses this face's plane. With a
        // half size of 100 and the eye 400 units straight ahead, t is 0.25 and the point moves 100
        // units.
        const float t = (dir[face] > 0.0f ? half[face] : -half[face]) / dir[face];
        const int a = (face + 1) % 3;
        const int b = (face + 2) % 3;
        // The crossing counts only inside the face's own borders; otherwise the line leaves the
        // box through another face.
        if (std::fabs(dir[a] * t) >= half[a] || std::fabs(dir[b] * t) >= half[b])
            continue;
        // An eye inside the box leaves the point where it is.
        if (t <= 1.0f)
            Vec3Mad(point, t, toEye, point);
        return;
    }
}

bool VEH_TraceClear(const scr_vehicle_t *veh, const vec3_t start, const vec3_t end, int mask, int targetEntNum)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(mask));
    // Both ends are named as entities to ignore, so neither the vehicle's own body nor the
    // target's counts as an obstacle.
    params.entityNum = veh->entNum;
    params.entityNum2 = targetEntNum;
    int hit = 0;
    return SV_SightTracePoint(&hit, start, end, &params);
}

// Range and fog (only with a limit), the cone (without a cosine of 0), then the trace.
bool VEH_CanSeePoint(scr_vehicle_t *veh, const vec3_t eye, const vec3_t target, float fovCosine, float maxDistSqrd,
                     int targetEntNum)
{
    vec3_t delta;
    Vec3Sub(target, eye, delta);
    const float distSq = Vec3LengthSq(delta);
    // Fog is tested only along with a range limit: a limit of 0 also lets the vehicle see past the
    // opaque fog distance.
    if (maxDistSqrd != 0.0f && (distSq > maxDistSqrd || distSq > level.fogOpaqueDistSqrd))
        return false;
    if (fovCosine != 0.0f) {
        vec3_t forward;
        VEH_SightAxis(veh, forward);
        const float f = Vec3Dot(forward, delta);
        // f is the distance times the cosine of the angle off the gun's direction, so comparing
        // squares avoids a root. With a cosine of 0.5 and a distance of 100, f must reach 50,
        // which is 60 degrees. The sign is tested first because squaring would let a target behind
        // the vehicle pass.
        if (f < 0.0f || distSq * fovCosine * fovCosine > f * f)
            return false;
    }
    // The trace comes last, and not only for cost: a target refused by range or cone leaves
    // sightTraceCount alone, which lets Vehicle_UpdateSight go on to its next candidate.
    return Vehicle_SightTrace(veh, target, eye, targetEntNum);
}

// Setting lastKnownPosTime is what makes the sentient eligible as an enemy: VEH_ThreatSkipReason
// refuses it as "unaware" while the time is 0.
void VEH_LearnPosition(scr_vehicle_t *veh, sentient_t *other)
{
    sentient_info_t *info = VEH_GetSightInfo(veh, other);
    info->lastKnownPosTime = level.time;
    Sentient_GetOrigin(other, info->vLastKnownPos);
    info->pLastKnownNode = static_cast<int32_t>(reinterpret_cast<uintptr_t>(other->pNearestNode));
}

void VEH_RecordSight(scr_vehicle_t *veh, sentient_t *other, bool visible)
{
    sentient_info_t *info = VEH_GetSightInfo(veh, other);
    // Read before the cache is updated, or the change from hidden to visible could no longer be
    // told.
    const bool wasVisible = info->VisCache.bVisible != 0;
    VisCache_Update(&info->VisCache, visible);
    // A failed check updates the cache but keeps the last known position, which the threat rating
    // goes on using.
    if (!visible)
        return;
    if (!wasVisible) {
        if (veh->entNum == Dvar_GetInt(g_aiEventDump))
            Com_Printf(CON_CHANNEL_AI, "%d ^3 visible^7:  entity^5 %d ^7at time^5 %d\n", veh->entNum,
                       other->ent->s.number, level.time);
        // Script is notified only when the current enemy comes into view, not on each check that
        // still sees it.
        if (VEH_CurrentEnemy(veh) == other->ent)
            GScr_Notify(VEH_Entity(veh), scr_const.enemy_visible, 0);
    }
    VEH_LearnPosition(veh, other);
}

// The seen actor sees the vehicle back unless the nearer of its own range and the vehicle's
// visible distance says no.
void VEH_ActorSeesVehicleBack(scr_vehicle_t *veh, actor_t *actor, const vec3_t eye, const vec3_t target)
{
    const float visible = veh->sentient->maxVisibleDist;
    // Squared distances, where 0 means no limit. An actor range of 1000000 and a visible distance
    // of 800 give 640000, so at 900 units (810000) the actor is told it does not see the vehicle.
    const float range = std::min(actor->sight.maxsightdistsqrd, visible * visible);
    const bool seen = range == 0.0f || Vec3DistanceSq(eye, target) <= range;
    Actor_SightOfSentient(actor, VEH_Entity(veh), veh->sentient, seen);
}

struct SightCandidate {
    sentient_t *sentient;
    float distSq;
    // Milliseconds overdue per unit of distance; the highest is checked first.
    float key;
};

bool VEH_IsOwner(const scr_vehicle_t *veh, const sentient_t *other)
{
    const EntHandle &owner = veh->sentient->scriptOwner;
    return owner.isDefined() && owner.ent() == other->ent;
}

// Fills out, which needs room for MAX_SENTIENTS entries, and returns the number written.
int VEH_CollectSightCandidates(scr_vehicle_t *veh, SightCandidate *out)
{
    const int mask = Sentient_EnemyTeamMask(veh->sentient->eTeam);
    int count = 0;
    for (sentient_t *s = Sentient_FirstOnTeams(mask); s; s = Sentient_NextOnTeams(s, mask)) {
        if (s == veh->sentient || VEH_IsOwner(veh, s))
            continue;
        vec3_t origin;
        Sentient_GetOrigin(s, origin);
        const float distSq = Vec3DistanceSq(origin, veh->phys.origin);
        // A sentient exactly at the vehicle's origin would make the key below divide by zero.
        if (distSq == 0.0f)
            continue;
        // A check less than 100 ms old counts as age 0. One made 600 ms ago at 250 units gives a
        // key of 500 / 250 = 2, ahead of one made 1100 ms ago at 1000 units, which gives 1. A
        // sentient never checked has a time of 0 and so ages with the level clock.
        const int age = level.time - VEH_GetSightInfo(veh, s)->VisCache.iLastUpdateTime - SIGHT_STALE_GRACE;
        ASSERT(count < MAX_SENTIENTS);
        out[count++] = {s, distSq, static_cast<float>(std::max(age, 0)) / std::sqrt(distSq)};
    }
    return count;
}

// ---- threat ----

bool VEH_ThreatDebugOn(const scr_vehicle_t *veh)
{
    return Dvar_GetBool(ai_debugThreatSelection) && Dvar_GetInt(ai_debugEntIndex) == veh->entNum;
}

// The values index the colour table in VEH_DebugThreatLine, so the two must keep the same order.
enum class ThreatLine { Skipped, Rated, Chosen };

void VEH_DebugThreatLine(const scr_vehicle_t *veh, const game_entity_t *other, const char *text, ThreatLine kind)
{
    static const float colours[][4] = {
        {0.5f, 0.5f, 0.5f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f},
    };
    const float *colour = colours[static_cast<int>(kind)];
    // Keeps the line up until about the next threat update: an interval of 500 ms gives 10 frames.
    // The minimum is 1.
    const int frames = std::max(Dvar_GetInt(ai_threatUpdateInterval) / DEBUG_FRAME_MSEC, 1);
    CG_DebugLine(VEH_Entity(veh)->r.currentOrigin, other->r.currentOrigin, colour, 1, frames);
    G_DebugStarWithText(other->r.currentOrigin, colour, colour, text, 0.5f);
}

// Why the candidate is never the enemy; null when it may be.
const char *VEH_ThreatSkipReason(const scr_vehicle_t *veh, const sentient_t *other, const sentient_info_t &info)
{
    // The tests run in order and the first that applies is the reason shown in the debug text. The
    // later ones rely on the client check above them.
    const game_entity_t *ent = other->ent;
    if (info.lastKnownPosTime <= 0)
        return "unaware";
    if (other->bIgnoreMe || (ent->flags & FL_NOTARGET))
        return "ignoreme";
    const game_client_t *client = ent->client;
    if (client && client->sess.sessionState != SESS_STATE_PLAYING)
        return "client not-playing";
    if (other == veh->sentient)
        return "self";
    if (VEH_IsOwner(veh, other))
        return "client is owner";
    const EntHandle &owner = veh->sentient->scriptOwner;
    // Applies to actors only: one that shares the vehicle's script owner is on its side.
    if (ent->actor && owner.isDefined() && other->scriptOwner.isDefined() && other->scriptOwner.ent() == owner.ent())
        return "same owner so friendly";
    if (!client)
        return nullptr;
    // A riding player is no candidate unless the ridden vehicle is remote controlled. The entity
    // number is checked against the array's range before it is used as an index.
    if (client->ps.eFlags & EF_VEHICLE) {
        const int num = client->ps.viewlocked_entNum;
        const game_entity_t *ridden = num >= 0 && num < MAX_GENTITIES ? &g_entities[num] : nullptr;
        if (!ridden || !ridden->vehicle || !BG_GetVehicleDef(ridden->vehicle->defIndex)->remoteControl)
            return "client in vehicle";
    }
    if (client->clientFlags & CLIENT_FLAG_NOCLIP)
        return "client has no clip";
    return nullptr;
}

// The current enemy still stands where it was last known and the two nodes see each other.
bool VEH_EnemyHeldInSight(scr_vehicle_t *veh, sentient_t *other, const sentient_info_t &info)
{
    if (Vec3DistanceSq(other->ent->r.currentOrigin, info.vLastKnownPos) > ENEMY_AT_KNOWN_POS_SQ)
        return false;
    sentient_t *own = veh->sentient;
    // The node the vehicle has claimed stands for its position; the nearest node serves when there
    // is none. If either side has no node, the enemy is not held in sight.
    path_node_t *ownNode = own->pClaimedNode ? own->pClaimedNode : Sentient_NearestNode(own);
    path_node_t *theirs = Sentient_NearestNode(other);
    if (!ownNode || !theirs || !Path_NodesVisible(theirs, ownNode))
        return false;
    if (VEH_ThreatDebugOn(veh)) {
        static const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        CG_DebugLine(ownNode->constant.origin, theirs->constant.origin, colour, 1, 1);
    }
    return true;
}

// The parts of one score, kept apart so that the debug text can list them. When the bias table
// says ignore, only group has been filled in.
struct ThreatTerms {
    int bias;
    int group;
    int awareness;
    int distance;
    int bonus;
    bool visible;
};

// What the current enemy gains over its rivals, which keeps the vehicle from switching targets
// over small differences.
int VEH_CurrentEnemyBonus(const sentient_t *other, bool seen, bool known)
{
    if (!seen)
        return known ? SCORE_CUR_KNOWN : SCORE_CUR_UNSEEN;
    const game_entity_t *ent = other->ent;
    // Only clients count as wounded: a player with 70 of 100 health is under the mark of 80 and
    // brings 1000 rather than 500.
    const bool wounded =
        ent->client && static_cast<float>(ent->health) < WOUNDED_SHARE * static_cast<float>(ent->maxhealth);
    return wounded ? SCORE_CUR_WOUNDED : SCORE_CUR_SEEN;
}

// THREAT_IGNORE when the bias table says ignore.
int VEH_ThreatOfEnemy(scr_vehicle_t *veh, sentient_t *other, const sentient_info_t &info, float dist,
                      ThreatTerms *terms)
{
    terms->group = Actor_ThreatBias(other->iThreatBiasGroupIndex, veh->sentient->iThreatBiasGroupIndex);
    if (terms->group == THREAT_IGNORE)
        return THREAT_IGNORE;
    const bool current = VEH_CurrentEnemy(veh) == other->ent;
    terms->visible = info.VisCache.bVisible != 0;
    // A recently known position counts as seen for a rival, but the current enemy must be visible
    // or held in sight. Learned 3 seconds ago and now hidden, a rival gets 500 for awareness; the
    // current enemy falls to known and gets 250, plus its bonus of 200.
    const bool seen = terms->visible || (!current && VEH_Recently(info.lastKnownPosTime, AWARE_WINDOW)) ||
                      (current && VEH_EnemyHeldInSight(veh, other, info));
    const bool known = !seen && current && VEH_Recently(info.lastKnownPosTime, AWARE_WINDOW);
    terms->bias = other->iThreatBias;
    terms->awareness = terms->visible ? SCORE_VISIBLE : seen ? SCORE_SEEN : known ? SCORE_KNOWN : 0;
    // Falls off with the square: 5000 at no distance, 1250 at 1250 units, 0 from 2500 on.
    terms->distance =
        dist >= DIST_SCORE_RANGE
            ? 0
            : static_cast<int>(std::lround(DIST_SCORE_SCALE * (DIST_SCORE_RANGE - dist) * (DIST_SCORE_RANGE - dist)));
    terms->bonus = current ? VEH_CurrentEnemyBonus(other, seen, known) : 0;
    // With no bias, a visible current enemy at 1250 units and in full health scores 1000 + 1250 +
    // 500 = 2750.
    return terms->group + terms->bias + terms->awareness + terms->distance + terms->bonus;
}

void VEH_DebugRated(const scr_vehicle_t *veh, const game_entity_t *other, const ThreatTerms &t, float dist,
                    int threat, bool chosen)
{
    if (!VEH_ThreatDebugOn(veh))
        return;
    char awareness[32];
    if (t.visible)
        std::snprintf(awareness, sizeof(awareness), "%d (visible)", t.awareness);
    else
        std::snprintf(awareness, sizeof(awareness), "%d", t.awareness);
    char distance[32];
    std::snprintf(distance, sizeof(distance), "%d (%0.1f)", t.distance, dist);
    char total[32];
    // The total is also shown divided by THREAT_SCALE, the form in which it is compared with the
    // script's target weight.
    std::snprintf(total, sizeof(total), "%d (%0.3f)", threat, static_cast<float>(threat) / static_cast<float>(THREAT_SCALE));
    char text[256];
    std::snprintf(text, sizeof(text), "%s %d\n%s %d\n%s %d\n%s %s\n%s %s\n%s %s", "Bias", t.bias, "BiasGroup",
                  t.group, "CurBonus", t.bonus, "Awareness", awareness, "Dist", distance, "Total:", total);
    VEH_DebugThreatLine(veh, other, text, chosen ? ThreatLine::Chosen : ThreatLine::Rated);
}

// Where the vehicle last knew each enemy to be, the current enemy in a colour of its own, each with
// its entity number.
void VEH_DebugKnownEnemies(scr_vehicle_t *veh)
{
    if (!VEH_ThreatDebugOn(veh))
        return;
    static const float known[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    static const float current[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const game_entity_t *enemy = VEH_CurrentEnemy(veh);
    const int mask = Sentient_EnemyTeamMask(veh->sentient->eTeam);
    for (sentient_t *s = Sentient_FirstOnTeams(mask); s; s = Sentient_NextOnTeams(s, mask)) {
        const sentient_info_t &info = *VEH_GetSightInfo(veh, s);
        if (info.lastKnownPosTime <= 0)
            continue;
        const float *colour = s->ent == enemy ? current : known;
        G_DebugLine(VEH_Entity(veh)->r.currentOrigin, info.vLastKnownPos, colour, 1);
        char number[16];
        std::snprintf(number, sizeof(number), "%d", s->ent->s.number);
        G_DebugStarWithText(info.vLastKnownPos, colour, colour, number, 0.5f);
    }
}

game_entity_t *VEH_ScriptEnemy(const sentient_t *sentient)
{
    if (!sentient->scriptTargetEnt.isDefined())
        return nullptr;
    game_entity_t *enemy = sentient->scriptTargetEnt.ent();
    // A target without a sentient is accepted whatever its health; one with a sentient must be
    // alive.
    return !enemy->sentient || enemy->health > 0 ? enemy : nullptr;
}

// The leader so far while the candidates are rated one by one. Once aware is true, only another
// aware candidate can take the lead.
struct ThreatChoice {
    int best = THREAT_NONE;
    game_entity_t *chosen = nullptr;
    bool aware = false;
};

void VEH_RateCandidate(scr_vehicle_t *veh, sentient_t *other, ThreatChoice *choice)
{
    const sentient_info_t &info = *VEH_GetSightInfo(veh, other);
    if (const char *reason = VEH_ThreatSkipReason(veh, other, info)) {
        if (VEH_ThreatDebugOn(veh))
            VEH_DebugThreatLine(veh, other->ent, reason, ThreatLine::Skipped);
        return;
    }
    // Measured to where the enemy was last known, not to where it is, so an unseen move does not
    // change the score.
    const float dist = Vec3Distance(veh->phys.origin, info.vLastKnownPos);
    // Aware means seen or attacked by it within 10 seconds, or its position learned in that time
    // and lying within 512 units.
    const bool aware = VEH_Recently(info.VisCache.iLastVisTime, AWARE_WINDOW) ||
                       VEH_Recently(info.iLastAttackMeTime, AWARE_WINDOW) ||
                       (dist < static_cast<float>(CLOSE_KNOWLEDGE_DIST) && level.time - info.lastKnownPosTime < AWARE_WINDOW);
    if (choice->aware && !aware) {
        if (VEH_ThreatDebugOn(veh))
            VEH_DebugThreatLine(veh, other->ent, "goodOnly", ThreatLine::Skipped);
        return;
    }
    ThreatTerms terms = {};
    const int threat = VEH_ThreatOfEnemy(veh, other, info, dist, &terms);
    if (threat == THREAT_IGNORE) {
        if (VEH_ThreatDebugOn(veh))
            VEH_DebugThreatLine(veh, other->ent, "ignoreme", ThreatLine::Skipped);
        return;
    }
    // The first aware candidate wins whatever its score: at 1500 it replaces an unaware one at
    // 6000. Otherwise a tie keeps the earlier candidate.
    const bool better = threat > choice->best || (aware && !choice->aware);
    // Drawn while the pass is still running, so each candidate that takes the lead gets the chosen
    // colour, even if a later one overtakes it.
    VEH_DebugRated(veh, other->ent, terms, dist, threat, better);
    if (!better)
        return;
    choice->best = threat;
    choice->chosen = other->ent;
    choice->aware = aware;
}

} // namespace

sentient_info_t *VEH_GetSightInfo(scr_vehicle_t *veh, const sentient_t *other)
{
    // The slot comes from pointer arithmetic, so other must point into level.sentients.
    const int slot = static_cast<int>(other - level.sentients);
    ASSERT(slot >= 0 && slot < VEH_SIGHT_RECORDS);
    return &veh->threat.sightInfo[slot];
}

bool Vehicle_SightTrace(scr_vehicle_t *veh, const vec3_t target, const vec3_t eye, int targetEntNum)
{
    // Counted once per call, whatever the result and even when two traces are made.
    ++veh->threat.sightTraceCount;
    const float s = Dvar_GetFloat(ai_foliageSeeThroughDist);
    // Splits the line at the see-through distance, and foliage blocks only on the far part. With a
    // distance of 200 and a target at 1000, the first 200 units ignore foliage and the other 800
    // do not.
    if (veh->ignoreCloseFoliage) {
        vec3_t dir, beyond;
        Vec3Sub(target, eye, dir);
        Vec3Normalize(dir);
        Vec3Mad(eye, s, dir, beyond);
        return VEH_TraceClear(veh, beyond, target, SIGHT_MASK_FOLIAGE_BLOCKS, targetEntNum) &&
               VEH_TraceClear(veh, eye, beyond, SIGHT_MASK_FOLIAGE_PASSES, targetEntNum);
    }
    // Here one mask covers the whole line: with a distance of 200, a target at 150 is seen through
    // foliage, while at 1000 foliage blocks even close to the eye.
    const int mask = s * s > Vec3DistanceSq(target, eye) ? SIGHT_MASK_FOLIAGE_PASSES : SIGHT_MASK_FOLIAGE_BLOCKS;
    return VEH_TraceClear(veh, eye, target, mask, targetEntNum);
}

// The vehicle must have a sentient, as the eye position comes from it. A target without one is
// tested but leaves no sight record.
bool VEH_CanSeeEntity(scr_vehicle_t *veh, game_entity_t *ent, float fovCosine, float maxDistSqrd)
{
    ASSERT(fovCosine >= 0.0f);
    ASSERT(maxDistSqrd >= 0.0f);
    vec3_t eye, target;
    Sentient_GetEyePosition(veh->sentient, eye);
    sentient_t *other = ent->sentient;
    if (!other) {
        if (!G_DObjGetWorldTagPos(ent, scr_const.tag_eye, target)) {
            G_EntityCentroid(ent, target);
            if (ent->vehicle)
                VEH_MoveToNearSurface(ent, eye, target);
        }
        return VEH_CanSeePoint(veh, eye, target, fovCosine, maxDistSqrd, ent->s.number);
    }
    Sentient_GetEyePosition(other, target);
    if (ent->vehicle)
        VEH_MoveToNearSurface(ent, eye, target);
    const float range = std::min(maxDistSqrd, other->maxVisibleDist * other->maxVisibleDist);
    const bool visible = VEH_CanSeePoint(veh, eye, target, fovCosine, range, ent->s.number);
    const float ownCone = VEH_OwnCone(veh, ent);
    const float ownRange = veh->maxSightDistSqrd;
    // A result is recorded only if it also holds for the vehicle's own cone and range. A higher
    // cosine is a narrower cone, so a success counts when the caller's limits were at least as
    // strict, and a failure when they were at least as loose. With an own cosine of 0.5, a success
    // at 0.2 proves nothing, and neither does a failure at 0.8.
    if (visible ? fovCosine >= ownCone && maxDistSqrd <= ownRange : fovCosine <= ownCone && maxDistSqrd >= ownRange)
        VEH_RecordSight(veh, other, visible);
    if (visible && ent->actor)
        VEH_ActorSeesVehicleBack(veh, ent->actor, eye, target);
    return visible;
}

bool VEH_CanSeeEntityNow(scr_vehicle_t *veh, game_entity_t *ent)
{
    // These are the vehicle's own limits, so for a sentient the result always passes the recording
    // test and refreshes the cache.
    return VEH_CanSeeEntity(veh, ent, VEH_OwnCone(veh, ent), veh->maxSightDistSqrd);
}

bool VEH_CanSeeSentientCached(scr_vehicle_t *veh, sentient_t *other, int latency)
{
    const vis_cache_t &vis = VEH_GetSightInfo(veh, other)->VisCache;
    // A check made at 5000 with a latency of 500 is reused through 5500. A time of 0 means never
    // checked and forces a fresh check.
    if (vis.iLastUpdateTime && vis.iLastUpdateTime + latency >= level.time)
        return vis.bVisible != 0;
    return VEH_CanSeeEntityNow(veh, other->ent);
}

bool VEH_SeenSentientRecently(scr_vehicle_t *veh, sentient_t *other, int windowMs)
{
    const vis_cache_t &vis = VEH_GetSightInfo(veh, other)->VisCache;
    // Can be true although the latest check failed: last seen at 4800 and checked in vain at 5000,
    // a sentient still counts at 5200 with a window of 500.
    if (vis.iLastUpdateTime && vis.iLastUpdateTime + windowMs >= level.time)
        return vis.iLastVisTime && vis.iLastVisTime + windowMs >= level.time;
    return VEH_CanSeeEntityNow(veh, other->ent);
}

void Vehicle_UpdateSight(scr_vehicle_t *veh)
{
    ASSERT(veh->sentient);
    SightCandidate candidates[MAX_SENTIENTS];
    const int count = VEH_CollectSightCandidates(veh, candidates);
    // The stable sort keeps candidates with equal keys in list order.
    if (count >= 2)
        std::stable_sort(candidates, candidates + count,
                         [](const SightCandidate &a, const SightCandidate &b) { return a.key > b.key; });
    const int traces = veh->threat.sightTraceCount;
    // Ends after the first check that used a trace, so a call pays for at most one. Candidates
    // refused by range or cone cost none and the loop passes on to the next.
    for (int i = 0; i < count && veh->threat.sightTraceCount == traces; ++i) {
        // Beyond 512 units a result may age by sightLatency before it is renewed; nearer ones are
        // renewed once the level time has moved on.
        const int latency = candidates[i].distSq > static_cast<float>(SIGHT_LATENCY_DIST_SQ) ? veh->sightLatency : 0;
        const int checked = VEH_GetSightInfo(veh, candidates[i].sentient)->VisCache.iLastUpdateTime;
        if (!checked || checked + latency < level.time)
            VEH_CanSeeEntityNow(veh, candidates[i].sentient->ent);
    }
    const float aware = veh->highlyAwareRadius;
    if (aware == 0.0f)
        return;
    for (int i = 0; i < count && candidates[i].distSq < aware * aware; ++i)
        VEH_LearnPosition(veh, candidates[i].sentient);
}

void Vehicle_UpdateThreat(scr_vehicle_t *veh)
{
    sentient_t *sentient = veh->sentient;
    ASSERT(sentient && sentient->ent == VEH_Entity(veh));
    // Comes before the due check, so the markers are drawn on every call and not just when the
    // enemy is chosen anew.
    VEH_DebugKnownEnemies(veh);
    if (!Threat_UpdateDue(&veh->threat.threatUpdateTime))
        return;
    // Cleared before the early returns below, which therefore leave the vehicle with its normal
    // cone.
    veh->threat.hasAwareEnemy = 0;
    game_entity_t *scriptEnemy = VEH_ScriptEnemy(sentient);
    // A vehicle told to ignore everyone drops its enemy, unless that enemy is the script's own
    // target.
    if (sentient->bIgnoreAll) {
        game_entity_t *enemy = VEH_CurrentEnemy(veh);
        if (enemy && enemy != scriptEnemy)
            Sentient_SetEnemy(sentient, nullptr);
        return;
    }
    // A weight of exactly 1 takes the script's target without rating anyone.
    if (scriptEnemy && sentient->entityTargetThreat == 1.0f) {
        Sentient_SetEnemy(sentient, scriptEnemy, true, true);
        return;
    }
    ThreatChoice choice;
    const int mask = Sentient_EnemyTeamMask(sentient->eTeam);
    for (sentient_t *s = Sentient_FirstOnTeams(mask); s; s = Sentient_NextOnTeams(s, mask))
        VEH_RateCandidate(veh, s, &choice);
    veh->threat.hasAwareEnemy = choice.aware ? 1 : 0;
    game_entity_t *enemy = choice.chosen;
    if (scriptEnemy) {
        const float weight = sentient->entityTargetThreat;
        // A best score of 2750 is about 0.393 on the weight's scale, so a weight of 0.4 wins and
        // 0.3 does not. With no candidate the best is hugely negative, and even a weight of 0
        // wins.
        const bool scripted = weight > static_cast<float>(choice.best) * (1.0f / static_cast<float>(THREAT_SCALE));
        if (scripted)
            enemy = scriptEnemy;
        if (VEH_ThreatDebugOn(veh) && enemy) {
            char text[48];
            std::snprintf(text, sizeof(text), scripted ? "scripted enemy (%0.3f)" : "enemy (%0.3f)", weight);
            VEH_DebugThreatLine(veh, enemy, text, ThreatLine::Chosen);
        }
    }
    // The enemy is null here when no candidate was accepted and the script's target did not step
    // in.
    Sentient_SetEnemy(sentient, enemy, true, true);
}

// Clears the whole record, because it belongs to the slot: a sentient placed there later would
// otherwise inherit the old sight times and position. The entity link of other must still be set,
// as it is compared with the current enemy.
void VEH_ForgetSentient(scr_vehicle_t *veh, const sentient_t *other)
{
    *VEH_GetSightInfo(veh, other) = sentient_info_t{};
    if (veh->sentient && VEH_CurrentEnemy(veh) == other->ent)
        Sentient_SetEnemy(veh->sentient, nullptr);
}
