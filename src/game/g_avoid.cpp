/*
 * Steers registered agents around each other in the horizontal plane by turning a wanted velocity
 * into one that a set of half-planes permits. State lives in the fixed table g_avoids, where a
 * handle is an index and an entnum of ENTITYNUM_NONE marks a free slot, so Avoid_Init has to run
 * before the first registration. Avoid_ComputeVelocity stores the caller's position and velocity,
 * gathers wall lines and neighbour lines, solves them one after another and hands back a new goal
 * and speed. Agents moved by other code report through Avoid_UpdateAgent, and neighbour lines are
 * built from what was last reported.
 */
#include "game/g_avoid.h"

#include <cmath>

#include <cstdio>

#include "game/actor_dvars.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "game/g_scr_entity_team.h"
#include "physics/phys_colgeom_visitor.h"
#include "qcommon/cm_brush_point.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_raycast.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

avoid_agent_t g_avoids[MAX_AVOID_AGENTS];
int g_avoidCount;
bool g_avoidStaticObstacles;

namespace {

constexpr int MAX_ORCA_LINES = 32;
constexpr int MAX_STATIC_LINES = 32;
constexpr float NEIGHBOUR_MAX_HEIGHT = 90.0f;
constexpr float STATIC_QUERY_HALF_SIZE = 100.0f;
constexpr float STATIC_QUERY_HEIGHT = 30.0f;
constexpr int STATIC_CONTENTS = 0x211;
constexpr float STATIC_MAX_SLOPE_Z = 0.1f;
constexpr int BOUNDARY_DIRECTIONS = 32;
constexpr float BOUNDARY_STEP = 0.19634955f; // 2 pi / 32
constexpr float DEBUG_HEIGHT = 15.0f;
constexpr float MARKER_HEIGHT = 20.0f;
constexpr float MARKER_RADIUS = 5.0f;
const float kDodgeWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kDodgeRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kDodgeGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kDodgeBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// A half-plane of velocities: its edge runs through point along the unit vector direction, and the
// permitted velocities lie to the left of that direction. With direction (0, 1) and point (70, 0)
// the permitted ones have x at or below 70.
struct orca_line_t {
    vec2_t point;
    vec2_t direction;
};

float Cross2(const float *a, const float *b)
{
    return a[0] * b[1] - a[1] * b[0];
}

float Dot2(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1];
}

float LengthSq2(const float *v)
{
    return Dot2(v, v);
}

bool ShowDodge()
{
    return ai_showDodge && Dvar_GetBool(ai_showDodge);
}

float NeighbourRange(const avoid_agent_t &agent)
{
    // Distance covered within the time horizon at the mean of the wanted speed and the top speed:
    // (100 + 200) * 0.5 * 2 s gives 300 units. preferredVelocity must therefore be set before
    // neighbours are searched.
    return (std::sqrt(LengthSq2(agent.preferredVelocity)) + agent.maxSpeed) * 0.5f * agent.timeHorizon;
}

// The agent of a handle, or null for no handle and for a free slot.
avoid_agent_t *AgentOf(int handle)
{
    if (handle < 0 || handle >= MAX_AVOID_AGENTS)
        return nullptr;
    avoid_agent_t *agent = &g_avoids[handle];
    return agent->entnum == ENTITYNUM_NONE ? nullptr : agent;
}

// A player's team is its client's; an actor's and any other entity's the one it sends.
int TeamOfEntity(int entnum)
{
    const game_entity_t *ent = &g_entities[entnum];
    if (ent->client)
        return ent->client->sess.cs.team;
    if (ent->s.eType == ET_ACTOR)
        return ent->s.lerp.u.actor.team;
    return ent->s.lerp.faction.teamAndOwnerIndex & FACTION_TEAM_MASK;
}

bool IsNeighbour(const avoid_agent_t &agent, const avoid_agent_t &other, int teamFilter, float rangeSq)
{
    if (other.entnum == ENTITYNUM_NONE || (other.flags & AVOID_FLAG_INACTIVE))
        return false;
    if (teamFilter != AVOID_TEAM_ANY && TeamOfEntity(other.entnum) != teamFilter)
        return false;
    const float dx = other.position[0] - agent.position[0];
    const float dy = other.position[1] - agent.position[1];
    // Agents of lower priority are ignored, so an agent of priority 2 keeps its course past one of
    // priority 1, which in turn does avoid it. The range is horizontal; the separate height test
    // keeps out agents on another floor.
    return dx * dx + dy * dy < rangeSq && std::fabs(other.position[2] - agent.position[2]) < NEIGHBOUR_MAX_HEIGHT &&
           other.priority >= agent.priority;
}

int FindNeighbours(const avoid_agent_t &agent, int teamFilter, const avoid_agent_t *neighbours[MAX_ORCA_LINES])
{
    const float range = NeighbourRange(agent);
    int count = 0;
    // Slot order decides, not distance: with more than 32 candidates the ones in the lowest slots
    // are kept, and the break is what holds count inside the array.
    for (const avoid_agent_t &other : g_avoids) {
        if (&other == &agent || !IsNeighbour(agent, other, teamFilter, range * range))
            continue;
        neighbours[count++] = &other;
        if (count == MAX_ORCA_LINES)
            break;
    }
    return count;
}

// Builds the half-plane of velocities with which a avoids b for the time horizon. The colliding
// relative velocities form a cone, cut off by a disc of radius combined / timeHorizon. With its
// sign reversed, u is the smallest change that brings the relative velocity to the border, and a
// takes its share of that change.
orca_line_t OrcaLine(const avoid_agent_t &a, const avoid_agent_t &b)
{
    const float inv = 1.0f / a.timeHorizon;
    const vec2_t r = {b.position[0] - a.position[0], b.position[1] - a.position[1]};
    const vec2_t dv = {b.velocity[0] - a.velocity[0], b.velocity[1] - a.velocity[1]};
    const float combined = a.radius + b.radius;
    // A non-cooperating neighbour makes no correction of its own, so a makes the whole of it;
    // towards a cooperating one it makes half.
    const float share = (b.flags & AVOID_FLAG_NOT_COOPERATING) ? 1.0f : 0.5f;
    const float distSq = LengthSq2(r);
    orca_line_t line;
    if (distSq < combined * combined) {
        float length = std::sqrt(distSq);
        if (length == 0.0f)
            length = 1.0f;
        line.direction[0] = -r[1] / length;
        line.direction[1] = r[0] / length;
        line.point[0] = a.velocity[0] + share * (b.velocity[0] - 3.0f * a.velocity[0]);
        line.point[1] = a.velocity[1] + share * (b.velocity[1] - 3.0f * a.velocity[1]);
        return line;
    }
    const vec2_t w = {dv[0] + r[0] * inv, dv[1] + r[1] * inv};
    const float p = Dot2(r, w);
    vec2_t u;
    // True when the nearest border is the round cap of the cone and not one of its straight sides.
    // A w of zero fails the strict comparison, so wLength can't be zero below.
    if (p >= 0.0f && p * p > combined * combined * LengthSq2(w)) {
        const float wLength = std::sqrt(LengthSq2(w));
        const vec2_t n = {w[0] / wLength, w[1] / wLength};
        line.direction[0] = -n[1];
        line.direction[1] = n[0];
        u[0] = (combined * inv - wLength) * n[0];
        u[1] = (combined * inv - wLength) * n[1];
    } else {
        // Length of the tangent from a to the combined disc. Closer agents have returned above, so
        // the root isn't taken of a negative number.
        const float leg = std::sqrt(distSq - combined * combined);
        // Chooses the side of the cone. Example: b stands still 100 units ahead on x, combined is
        // 30, the horizon 2 s, and a moves at (100, 0). Then w is (-50, 0), the test gives 0 and
        // takes the first branch, leg is 95.4 and the direction (0.954, 0.3). u becomes (9,
        // -28.6), and at a share of a half the point is (95.5, 14.3): a is turned to the left.
        if (r[1] * w[0] - r[0] * w[1] >= 0.0f) {
            line.direction[0] = (r[0] * leg - r[1] * combined) / distSq;
            line.direction[1] = (r[0] * combined + r[1] * leg) / distSq;
        } else {
            line.direction[0] = (-r[0] * leg - r[1] * combined) / distSq;
            line.direction[1] = (r[0] * combined - r[1] * leg) / distSq;
        }
        const float along = Dot2(dv, line.direction);
        u[0] = along * line.direction[0] - dv[0];
        u[1] = along * line.direction[1] - dv[1];
    }
    line.point[0] = a.velocity[0] - share * u[0];
    line.point[1] = a.velocity[1] - share * u[1];
    return line;
}

// The point of a mesh partition nearest to a point, over its triangles.
void PartitionClosestPoint(const vec3_t point, const CollisionAabbTree *leaf, vec3_t out)
{
    const CollisionPartition &partition = cm.partitions[leaf->u.partitionIndex];
    float best = -1.0f;
    for (int k = 0; k < partition.triCount; ++k) {
        const uint16_t *tri = cm.triIndices[partition.firstTri + k];
        vec3_t nearest;
        CM_ClosestPointOnTriangleToPoint(point, cm.verts[tri[0]], cm.verts[tri[1]], cm.verts[tri[2]], nearest);
        const float distSq = Vec3DistanceSq(point, nearest);
        if (best < 0.0f || distSq < best) {
            best = distSq;
            Vec3Copy(nearest, out);
        }
    }
    // A partition without triangles gives the point itself, which StaticLine refuses as a
    // direction of length zero.
    if (best < 0.0f)
        Vec3Copy(point, out);
}

// A wall beside the agent: the half-plane of velocities that keep its edge off the wall within
// the time horizon. Floors and ceilings (a steep direction) give none.
bool StaticLine(const avoid_agent_t &agent, const vec3_t centre, const vec3_t closest, orca_line_t *line)
{
    vec3_t toward;
    Vec3Sub(closest, centre, toward);
    const float length = Vec3Length(toward);
    if (length <= 0.0f)
        return false;
    Vec3Scale(toward, 1.0f / length, toward);
    if (std::fabs(toward[2]) >= STATIC_MAX_SLOPE_Z)
        return false;
    // Can't be zero: a vertical part below 0.1 leaves a horizontal one above 0.99.
    const float flat = std::sqrt(toward[0] * toward[0] + toward[1] * toward[1]);
    const vec2_t normal = {toward[0] / flat, toward[1] / flat};
    const float inv = 1.0f / agent.timeHorizon;
    line->direction[0] = -normal[1];
    line->direction[1] = normal[0];
    // The speed towards the wall is capped at the free distance divided by the horizon. A wall 50
    // units ahead on x at the centre's height, a radius of 15 and a horizon of 0.5 s put the point
    // at (70, 0), since a higher speed would bring the agent's edge into the wall within the half
    // second.
    line->point[0] = (closest[0] - agent.position[0]) * inv - toward[0] * agent.radius * inv;
    line->point[1] = (closest[1] - agent.position[1]) * inv - toward[1] * agent.radius * inv;
    return true;
}

int BuildStaticLines(const avoid_agent_t &agent, orca_line_t *lines)
{
    const vec3_t centre = {agent.position[0], agent.position[1], agent.position[2] + STATIC_QUERY_HEIGHT};
    vec3_t mins, maxs;
    for (int axis = 0; axis < 3; ++axis) {
        mins[axis] = centre[axis] - STATIC_QUERY_HALF_SIZE;
        maxs[axis] = centre[axis] + STATIC_QUERY_HALF_SIZE;
    }
    static_colgeom_visitor_t visitor;
    visitor.clear();
    visitor.intersect_box(mins, maxs, STATIC_CONTENTS);
    int count = 0;
    for (int i = 0; i < visitor.m_brush_count && count < MAX_STATIC_LINES; ++i) {
        vec3_t closest;
        CM_BrushClosestPoint(centre, visitor.m_brushes[i], closest);
        // StaticLine writes its slot just when it returns true, so a refused surface leaves the
        // slot to the next one.
        count += StaticLine(agent, centre, closest, &lines[count]);
    }
    for (int i = 0; i < visitor.m_partition_leaf_count && count < MAX_STATIC_LINES; ++i) {
        vec3_t closest;
        PartitionClosestPoint(centre, visitor.m_partition_leaves[i], closest);
        count += StaticLine(agent, centre, closest, &lines[count]);
    }
    return count;
}

// Moves result onto line i within the speed disc and the lines before it; false when no such
// velocity exists.
bool ProjectOnLine(const orca_line_t *lines, int i, float maxSpeed, const vec2_t preferred, vec2_t result)
{
    const orca_line_t &line = lines[i];
    // Velocities on the line are point + t * direction. The speed disc limits t to an interval
    // around -dotp, and a negative disc value means that the line passes outside it.
    const float dotp = Dot2(line.point, line.direction);
    // Example: point (0, 3), direction (1, 0) and maxSpeed 5 give 16, so t runs from -4 to 4. A
    // preferred velocity of (10, 0) is then cut from t = 10 to t = 4 and yields (4, 3), whose
    // length is 5.
    const float disc = dotp * dotp + maxSpeed * maxSpeed - LengthSq2(line.point);
    if (disc < 0.0f)
        return false;
    float tLeft = -dotp - std::sqrt(disc);
    float tRight = -dotp + std::sqrt(disc);
    for (int j = 0; j < i; ++j) {
        const float denominator = Cross2(line.direction, lines[j].direction);
        const vec2_t between = {line.point[0] - lines[j].point[0], line.point[1] - lines[j].point[1]};
        const float numerator = Cross2(lines[j].direction, between);
        // Nearly parallel lines have no usable crossing: either this line lies on the forbidden
        // side of line j, or line j doesn't limit it.
        if (std::fabs(denominator) <= 0.001f) {
            if (numerator < 0.0f)
                return false;
            continue;
        }
        const float t = numerator / denominator;
        if (denominator >= 0.0f)
            tRight = std::fmin(tRight, t);
        else
            tLeft = std::fmax(tLeft, t);
        if (tLeft > tRight)
            return false;
    }
    const vec2_t toPreferred = {preferred[0] - line.point[0], preferred[1] - line.point[1]};
    float t = Dot2(line.direction, toPreferred);
    // Clamping gives the point of the interval nearest to the preferred velocity. result is
    // written after the last refusal, so on false it keeps the value it came with.
    t = t < tLeft ? tLeft : (t > tRight ? tRight : t);
    result[0] = line.point[0] + t * line.direction[0];
    result[1] = line.point[1] + t * line.direction[1];
    return true;
}

// The reachable velocities 15 units above the agent: in each of 32 directions, the neighbour
// range cut back by the speed disc and by every line.
void DrawReachableBoundary(const orca_line_t *lines, int count, const avoid_agent_t &agent)
{
    vec3_t points[BOUNDARY_DIRECTIONS];
    for (int k = 0; k < BOUNDARY_DIRECTIONS; ++k) {
        const float angle = static_cast<float>(k) * BOUNDARY_STEP;
        const vec2_t dir = {std::cos(angle), std::sin(angle)};
        float reach = std::fmin(NeighbourRange(agent), agent.maxSpeed);
        for (int i = 0; i < count; ++i) {
            const float across = Cross2(lines[i].direction, dir);
            // A direction is limited when it heads for the forbidden side. Where standing still is
            // already forbidden the quotient is negative and the reach drops to 0.
            if (across < 0.0f)
                reach = std::fmin(reach, std::fmax(0.0f, Cross2(lines[i].direction, lines[i].point) / across));
        }
        Vec3Set(points[k], agent.position[0] + dir[0] * reach, agent.position[1] + dir[1] * reach,
                agent.position[2] + DEBUG_HEIGHT);
    }
    for (int k = 0; k < BOUNDARY_DIRECTIONS; ++k)
        G_DebugLine(points[k], points[(k + 1) % BOUNDARY_DIRECTIONS], kDodgeGreen, 0);
}

void DrawInfeasible(const avoid_agent_t &agent)
{
    const vec3_t above = {agent.position[0], agent.position[1], agent.position[2] + DEBUG_HEIGHT};
    G_DebugCircle(above, agent.radius, kDodgeRed, 0, true, 0);
}

// False when the lines leave no velocity; result then holds the last feasible one.
bool SolveVelocity(const orca_line_t *lines, int count, const avoid_agent_t &agent, vec2_t result)
{
    result[0] = agent.preferredVelocity[0];
    result[1] = agent.preferredVelocity[1];
    const float lengthSq = LengthSq2(result);
    // Without this, a wanted velocity that crosses no line would go out faster than maxSpeed.
    if (lengthSq > agent.maxSpeed * agent.maxSpeed) {
        const float scale = agent.maxSpeed / std::sqrt(lengthSq);
        result[0] *= scale;
        result[1] *= scale;
    }
    for (int i = 0; i < count; ++i) {
        const vec2_t toPoint = {lines[i].point[0] - result[0], lines[i].point[1] - result[1]};
        if (Cross2(lines[i].direction, toPoint) > 0.0f &&
            !ProjectOnLine(lines, i, agent.maxSpeed, agent.preferredVelocity, result))
            return false;
    }
    return true;
}

} // namespace

void Avoid_Init()
{
    g_avoidCount = 0;
    for (avoid_agent_t &agent : g_avoids)
        agent.entnum = ENTITYNUM_NONE;
}

int Avoid_Register(int entnum, const vec3_t position, float radius, float timeHorizon, float maxSpeed,
                   bool notCooperating)
{
    ASSERT(entnum >= 0 && entnum < MAX_GENTITY_COUNT);
    if (!Dvar_GetBool(g_avoidEnabled))
        return AVOID_HANDLE_NONE;
    ASSERT(radius > 0.0f && timeHorizon > 0.0f && maxSpeed > 0.0f);
    // A full table leaves the agent without a handle: every later call on it does nothing.
    for (int handle = 0; handle < MAX_AVOID_AGENTS; ++handle) {
        avoid_agent_t &agent = g_avoids[handle];
        if (agent.entnum != ENTITYNUM_NONE)
            continue;
        ++g_avoidCount;
        agent = {};
        agent.entnum = entnum;
        Vec3Copy(position, agent.position);
        agent.radius = radius;
        agent.maxSpeed = maxSpeed;
        agent.timeHorizon = timeHorizon;
        agent.priority = 1;
        agent.flags = notCooperating ? AVOID_FLAG_NOT_COOPERATING : 0;
        return handle;
    }
    return AVOID_HANDLE_NONE;
}

void Avoid_Unregister(int handle)
{
    avoid_agent_t *agent = AgentOf(handle);
    if (!agent)
        return;
    --g_avoidCount;
    // From here on the next registration may take the slot. A second call does nothing while it is
    // free, but once it is taken an old handle addresses the new agent, so the caller has to drop
    // it.
    agent->entnum = ENTITYNUM_NONE;
}

void Avoid_UpdateAgent(int handle, const vec3_t position, const vec2_t velocity)
{
    avoid_agent_t *agent = AgentOf(handle);
    if (!agent)
        return;
    Vec3Copy(position, agent->position);
    agent->velocity[0] = agent->preferredVelocity[0] = velocity[0];
    agent->velocity[1] = agent->preferredVelocity[1] = velocity[1];
    // OrcaLine now charges the neighbours the full correction for this agent. Clearing the other
    // flag brings it back after Avoid_SetInactive.
    agent->flags = (agent->flags | AVOID_FLAG_NOT_COOPERATING) & ~AVOID_FLAG_INACTIVE;
}

void Avoid_UpdateSlot(int slot, const vec3_t position, const vec3_t velocity)
{
    if (slot == AVOID_HANDLE_NONE)
        return;
    ASSERT_MSG(slot >= 0 && slot < MAX_AVOID_AGENTS, "(index >= 0 && index < 96)");
    Avoid_UpdateAgent(slot, position, velocity);
}

void Avoid_SetInactive(int handle)
{
    if (avoid_agent_t *agent = AgentOf(handle))
        agent->flags |= AVOID_FLAG_INACTIVE;
}

void Avoid_SetRadius(int handle, float radius)
{
    if (avoid_agent_t *agent = AgentOf(handle))
        agent->radius = radius;
}

void Avoid_SetPriority(int handle, int priority)
{
    if (avoid_agent_t *agent = AgentOf(handle))
        agent->priority = priority;
}

void Avoid_ComputeVelocity(int handle, const vec3_t position, const vec2_t velocity, vec3_t goal, float *speed,
                           int teamFilter)
{
    avoid_agent_t *agent = AgentOf(handle);
    if (!agent)
        return;
    agent->flags &= ~(AVOID_FLAG_NOT_COOPERATING | AVOID_FLAG_INACTIVE);
    Vec3Copy(position, agent->position);
    vec2_t toGoal = {goal[0] - position[0], goal[1] - position[1]};
    float dist = 0.0f;
    // Within one unit of the goal dist stays 0 and the short offset itself scales the speed: 0.5
    // units away at speed 100, the preferred velocity has length 50.
    if (LengthSq2(toGoal) > 1.0f) {
        dist = std::sqrt(LengthSq2(toGoal));
        toGoal[0] /= dist;
        toGoal[1] /= dist;
    }
    agent->velocity[0] = velocity[0];
    agent->velocity[1] = velocity[1];
    agent->preferredVelocity[0] = toGoal[0] * *speed;
    agent->preferredVelocity[1] = toGoal[1] * *speed;
    orca_line_t lines[MAX_STATIC_LINES + MAX_ORCA_LINES];
    // Wall lines go first. SolveVelocity stops at the first line it can't meet, so when not
    // everything fits, the walls have been honoured before the neighbours.
    int count = g_avoidStaticObstacles ? BuildStaticLines(*agent, lines) : 0;
    const avoid_agent_t *neighbours[MAX_ORCA_LINES];
    const int neighbourCount = FindNeighbours(*agent, teamFilter, neighbours);
    for (int i = 0; i < neighbourCount; ++i)
        lines[count++] = OrcaLine(*agent, *neighbours[i]);
    vec2_t result;
    const bool feasible = SolveVelocity(lines, count, *agent, result);
    if (ShowDodge()) {
        if (!feasible)
            DrawInfeasible(*agent);
        DrawReachableBoundary(lines, count, *agent);
    }
    const float length = std::sqrt(LengthSq2(result));
    *speed = length;
    // The goal keeps its horizontal distance and takes the new direction: a goal 100 units off and
    // a result of (60, 80) give position + (60, 80) and a speed of 100. At 0.01 or less there is
    // no direction to divide out, so the goal stays and just the speed changes. The goal's height
    // isn't touched.
    if (length > 0.01f) {
        goal[0] = position[0] + result[0] / length * dist;
        goal[1] = position[1] + result[1] / length * dist;
    }
    agent->velocity[0] = velocity[0];
    agent->velocity[1] = velocity[1];
}

void Avoid_DebugDraw()
{
    if (!ShowDodge())
        return;
    for (const avoid_agent_t &agent : g_avoids) {
        if (agent.entnum == ENTITYNUM_NONE || (agent.flags & AVOID_FLAG_INACTIVE))
            continue;
        const vec3_t marker = {agent.position[0], agent.position[1], agent.position[2] + MARKER_HEIGHT};
        G_DebugSphere(marker, MARKER_RADIUS, kDodgeWhite, G_DEBUG_SPHERE_SIDES, 0, 0);
        G_DebugCircle(agent.position, agent.radius, kDodgeWhite, 0, true, 0);
        // One second of travel at the present velocity; the wanted velocity is drawn to the same
        // scale.
        const vec3_t moving = {agent.position[0] + agent.velocity[0], agent.position[1] + agent.velocity[1],
                               agent.position[2]};
        G_DebugLine(agent.position, moving, kDodgeBlue, 0);
        const vec3_t wanted = {agent.position[0] + agent.preferredVelocity[0],
                               agent.position[1] + agent.preferredVelocity[1], agent.position[2]};
        G_DebugLine(agent.position, wanted, kDodgeGreen, 0);
        char text[32];
        std::snprintf(text, sizeof(text), "Ent %d, P %d", agent.entnum, agent.priority);
        G_DebugStarWithText(marker, kDodgeWhite, kDodgeWhite, text, 1.0f);
    }
}
