/*
 * Turns a bot's goal into movement: it plans a path over the nodes, follows it and writes sticks
 * and buttons into the user command. Bot_Seek drives one step, from planning and arrival through
 * traversals such as mantles and falls to lookahead, view and movement. Path points are stored
 * backwards, with the goal end at index 0 and the bot near the last one, so a path shrinks from
 * its tail as the bot advances. Each path also holds per-team claims on its nodes, which must be
 * released while its points can still be read. BOT_FLAG_NEGOTIATION_JUMP carries a traversal's
 * progress from one step to the next.
 */
#include "game/g_bot_nav.h"

#include <cmath>

#include "bgame/bg_mantle.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_sprint.h"
#include "bgame/bg_weapon_state.h"
#include "game/g_avoid.h"
#include "game/g_bot.h"
#include "game/g_bot_aim.h"
#include "game/g_bot_goals.h"
#include "game/g_client_view.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/path_query.h"
#include "qcommon/com_sessionmode.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/pathnode.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

constexpr int kBotTeamFirst = 1;
constexpr int kBotTeamLast = 8;
constexpr uint32_t kBotPathFlags = 0x80380;
constexpr float kNearDistSq = 225.0f; // 15 units
constexpr float kLookNearerDistSq = 36864.0f; // 192 units
constexpr float kAvoidTraceRaise = 18.0f;
constexpr int kAvoidTraceContents = 0x20000;
constexpr int kGlassTraceContents = 0x11;
constexpr float kGlassTraceDist = 64.0f;
constexpr int kSprintHoldMsec = 2999;

bool IsClaimTeam(int team)
{
    return team >= kBotTeamFirst && team <= kBotTeamLast;
}

int BotTeam(const bot_t *bot)
{
    return bot->ent->client->sess.cs.team;
}

// One claim more or less of a playing team on a node; the counter holds 0 to NODE_CLAIM_MAX. In
// zombies sessions the counters' word holds the nodes' danger marks, so bots claim nothing there
// (every count reads 0).
void AddClaim(path_node_t *node, int team, int delta)
{
    if (!IsClaimTeam(team) || Com_SessionMode_IsZombiesGame())
        return;
    const int count = Path_GetBotClaimCount(node, team) + delta;
    ASSERT(count >= 0 && count <= NODE_CLAIM_MAX);
    // A count out of range leaves the counter untouched instead of wrapping it.
    if (count < 0 || count > NODE_CLAIM_MAX)
        return;
    Path_ChangeBotClaimCount(node, team, delta > 0);
}

// Claims on the points from..to-1 of the path.
void ClaimPoints(bot_t *bot, int from, int to, int delta)
{
    const int team = BotTeam(bot);
    if (!IsClaimTeam(team))
        return;
    to = to > PATH_MAX_POINTS ? PATH_MAX_POINTS : to;
    // When from is not below to, nothing happens, so a path that did not shrink releases nothing.
    for (int i = from < 0 ? 0 : from; i < to; ++i) {
        if (path_node_t *node = Bot_GetPathPointNode(&bot->path, i))
            AddClaim(node, team, delta);
    }
}

bool NodeHasFlags(const path_node_t *node, uint32_t flags)
{
    return node && (node->constant.spawnflags & flags);
}

// Whether the path's negotiation starts at the lookahead point.
bool NegotiationAtLookahead(const path_t *path)
{
    return path->wPathLen > 0 && path->wNegotiationStartNode > 0 &&
           path->wNegotiationStartNode == path->lookaheadNextNode;
}

path_node_t *NegotiationStartNode(const path_t *path)
{
    return Bot_GetPathPointNode(path, path->wNegotiationStartNode);
}

// Points run backwards, so the traversal ends one index below its start.
path_node_t *NegotiationEndNode(const path_t *path)
{
    return Bot_GetPathPointNode(path, path->wNegotiationStartNode - 1);
}

// There is no bounds check here: the start index must be above 0, which callers make sure of with
// NegotiationAtLookahead.
const float *NegotiationEndPoint(const path_t *path)
{
    return path->pts[path->wNegotiationStartNode - 1].vOrigPoint;
}

void UnitDirection(const vec3_t from, const vec3_t to, vec3_t out)
{
    Vec3Sub(to, from, out);
    float len = Vec3Length(out);
    // Two equal points would divide by zero; with a length of 1 the result is a zero vector,
    // meaning no movement.
    if (len == 0.0f)
        len = 1.0f;
    Vec3Scale(out, 1.0f / len, out);
}

void ToEntityAxes(const bot_t *bot, const vec3_t dir, vec3_t out)
{
    vec3_t axis[3];
    AnglesToAxis(bot->ent->r.currentAngles, axis);
    AxisTransformVec3(axis, dir, out);
}

// Clamping the components keeps speeds up to 127 within int8_t. The local y axis points left,
// hence the minus: speed 127 with (0.6, 0.8) gives forwardmove 76 and rightmove -101.
void SetStickMove(user_cmd_t *cmd, float speed, const vec3_t local)
{
    const float x = Clamp(local[0], -1.0f, 1.0f);
    const float y = Clamp(local[1], -1.0f, 1.0f);
    cmd->forwardmove = static_cast<int8_t>(static_cast<int>(speed * x));
    cmd->rightmove = static_cast<int8_t>(static_cast<int>(-speed * y));
}

void ViewOrigin(const bot_t *bot, vec3_t out)
{
    G_GetPlayerViewOrigin(Bot_GetPlayerState(bot), out, true);
}

bool OnGround(const player_state_t *ps)
{
    return ps->groundEntityNum != ENTITYNUM_NONE;
}

void UpdateSprint(const bot_t *bot, int speed, user_cmd_t *cmd)
{
    const player_state_t *ps = Bot_GetPlayerState(bot);
    // Slow means standing, looking 5 degrees or more off the target yaw, or having too short a
    // stretch ahead.
    const bool slow = speed == 0 || Bot_GetYawError(bot) >= 5.0f ||
                      bot->path.fLookaheadDist < Dvar_GetFloat(bot_SprintDistance);
    bool sprint;
    // A sprint already running is held for up to 2999 ms after its start even when slow, so a
    // brief turn does not break it off. A new one does not begin here.
    if (slow)
        sprint = PM_IsSprinting(ps) && level.time - ps->sprintState.lastSprintStart <= kSprintHoldMsec;
    else
        sprint = !(ps->weaponstate >= WEAPON_RELOADING && ps->weaponstate <= WEAPON_RELOAD_QUICK_EMPTY) &&
                 PM_GetEffectiveStance(ps) == 0;
    if (sprint)
        cmd->buttons[0] |= BUTTON_SPRINT;
    else
        cmd->buttons[0] &= ~BUTTON_SPRINT;
}

// At a traversal start the steering heads for the traversal's end.
void SteerAtNegotiation(const bot_t *bot, float *speed, vec3_t dir)
{
    const path_t *path = &bot->path;
    if (!NegotiationAtLookahead(path))
        return;
    const float *end = NegotiationEndPoint(path);
    vec3_t world;
    // A fall that has begun is taken at full speed, straight from the bot's origin to the landing
    // point.
    if (NodeHasFlags(NegotiationStartNode(path), BOT_NODE_FALL) && (bot->flags & BOT_FLAG_NEGOTIATION_JUMP)) {
        *speed = 127.0f;
        UnitDirection(bot->ent->r.currentOrigin, end, world);
    } else if (path->fLookaheadDist < 64.0f) {
        *speed = 64.0f;
        // The speed is already down to 64 here, so the bot slows on its approach but keeps the
        // direction from avoidance until it stands at the start.
        if (!Bot_AtNegotiationStart(bot))
            return;
        vec3_t eye;
        ViewOrigin(bot, eye);
        UnitDirection(eye, end, world);
    } else {
        return;
    }
    ToEntityAxes(bot, world, dir);
}

void StartMantle(bot_t *bot, const user_cmd_t *last, user_cmd_t *cmd)
{
    const player_state_t *ps = Bot_GetPlayerState(bot);
    if ((ps->pm_flags & PMF_MANTLE) || !NodeHasFlags(NegotiationStartNode(&bot->path), BOT_NODE_MANTLE))
        return;
    // The first press comes while the jump flag is still clear, as Bot_Seek sets it after this
    // call; later presses need a mantle on offer. Failing that, the jump is retried only if the
    // last command did not hold the button and the level time is a whole second, such as 12000 but
    // not 12050. That retry also looks for glass in the way.
    if (!(bot->flags & BOT_FLAG_NEGOTIATION_JUMP) || (ps->mantleState.flags & MANTLE_FLAG_AVAILABLE)) {
        cmd->buttons[0] |= BOT_BUTTON_JUMP;
    } else if (!(last->buttons[0] & BOT_BUTTON_JUMP) && level.time % 1000 == 0) {
        Bot_MantleGlassTrace(ps, bot);
        cmd->buttons[0] |= BOT_BUTTON_JUMP;
    }
}

void NotifyWithPoint(game_entity_t *ent, unsigned int name, const vec3_t point)
{
    Scr_AddVector(SCRIPTINSTANCE_SERVER, point);
    GScr_Notify(ent, name, 1);
}

// The look direction and its smoothing weight along the path.
void AimAlongPath(bot_t *bot)
{
    const path_t *path = &bot->path;
    path_node_t *lookNode = nullptr;
    bool fromEye = false;
    if (NegotiationAtLookahead(path)) {
        const path_node_t *start = NegotiationStartNode(path);
        // In a fall the view goes to a node further along that is visible from the landing node;
        // other traversals look at their end node.
        lookNode = NodeHasFlags(start, BOT_NODE_FALL) ? Bot_GetLookNode(bot, true) : NegotiationEndNode(path);
        fromEye = NodeHasFlags(start, BOT_NODE_MANTLE);
    } else {
        lookNode = Bot_GetLookNode(bot, false);
    }
    vec3_t dir;
    // Without a node to look at, the view follows the direction of the lookahead.
    if (!lookNode) {
        Vec3Copy(path->lookaheadDir, dir);
    } else if (fromEye) {
        vec3_t eye;
        ViewOrigin(bot, eye);
        UnitDirection(eye, lookNode->constant.origin, dir);
    } else {
        UnitDirection(bot->ent->r.currentOrigin, lookNode->constant.origin, dir);
    }
    // The weight is 1 for a path made this frame or under 64 units of lookahead, 2 under 128 and 4
    // beyond: a lookahead of 100 gives 2.
    float e = 4.0f;
    if (path->iPathTime == level.time || path->fLookaheadDist < 64.0f)
        e = 1.0f;
    else if (path->fLookaheadDist < 128.0f)
        e = 2.0f;
    Bot_SetSmoothedAimTarget(bot, Vec3ToPitch(dir), Vec3ToYaw(dir), e);
}

bool NodeHasBlockedLink(const path_node_t *node)
{
    for (int i = 0; i < node->constant.totalLinkCount; ++i) {
        if (node->constant.Links[i].disconnectCount)
            return true;
    }
    return false;
}

} // namespace

// Returns null for an index outside the array or a point without a valid node, so callers may pass
// len - 2 or start - 1 unchecked. The index is not held against wPathLen, because
// Bot_UpdateLookahead still reads the points that were just cut off the tail.
path_node_t *Bot_GetPathPointNode(const path_t *path, int index)
{
    if (index < 0 || index >= PATH_MAX_POINTS)
        return nullptr;
    const int nodeNum = path->pts[index].iNodeNum;
    if (nodeNum < 0 || static_cast<uint32_t>(nodeNum) >= g_pathData.nodeCount)
        return nullptr;
    return Path_ConvertIndexToNode(nodeNum);
}

int Bot_GetNodeClaimCount(const path_node_t *node, int team)
{
    return IsClaimTeam(team) ? Path_GetBotClaimCount(node, team) : 0;
}

void Bot_ClaimNode(path_node_t *node, int team)
{
    AddClaim(node, team, 1);
}

void Bot_UnclaimNode(path_node_t *node, int team)
{
    AddClaim(node, team, -1);
}

void Bot_ReleaseNode(path_node_t *node, const bot_t *bot)
{
    Bot_UnclaimNode(node, BotTeam(bot));
}

void Bot_ClaimPath(bot_t *bot)
{
    ClaimPoints(bot, 0, bot->path.wPathLen, 1);
}

void Bot_ReleasePath(bot_t *bot)
{
    ClaimPoints(bot, 0, bot->path.wPathLen, -1);
}

void Bot_ClearPath(bot_t *bot)
{
    if (!Path_Exists(&bot->path))
        return;
    // The claims are found through the path's points, so they go before Path_Clear. The team is
    // read from the client, so without one the release is skipped.
    if (bot->ent && bot->ent->client)
        Bot_ReleasePath(bot);
    Path_Clear(&bot->path);
    // Starts the wait that Bot_GetPathToGoal checks before it plans again.
    bot->path.iPathEndTime = level.time;
}

// Plans a path to the node, or to the node nearest the point if none is given. False means that
// the replan delay is still running, that no start or target node was found, or that the search
// left no path. The old path is kept until both ends are known.
bool Bot_GetPathToGoal(bot_t *bot, const float *point, path_node_t *node, bool fromNegotiation)
{
    const PixNamedEventScope label("Bot_GetPathToGoal");
    ASSERT(point || node);
    path_t *path = &bot->path;
    if (level.time - path->iPathEndTime < BOT_REPLAN_DELAY)
        return false;
    game_entity_t *ent = bot->ent;
    path_node_t *target = node ? node : Path_NearestNodeFromRadius(point, ENTITYNUM_NONE, 0.0f, 0.0f, 0);
    if (!target)
        return false;
    path_node_t *start = nullptr;
    if (fromNegotiation) {
        ASSERT(Path_HasNegotiationNode(path));
        // Planning goes on from the far side of the traversal, as the node nearest the bot might
        // still be the one it is leaving. The old path supplies this node, so it must be read
        // before Bot_ClearPath.
        start = NegotiationEndNode(path);
    } else {
        start = Path_NearestNodeFromRadius(ent->r.currentOrigin, ent->s.number, 0.0f, 0.0f, 0);
    }
    if (!start)
        return false;
    vec3_t goalPos;
    Vec3Copy(point ? point : target->constant.origin, goalPos);
    Bot_ClearPath(bot);
    // The time is carried across Path_Init so that the replan delay still counts from when the
    // last path was dropped.
    const int clearTime = path->iPathEndTime;
    Path_Init(path);
    path->iPathEndTime = clearTime;
    bot->pathEntNum = ent->s.number;
    path->owner = ent->s.number;
    path->flags = kBotPathFlags;
    PathFindInput input = {};
    input.pPath = path;
    input.vStartPos = ent->r.currentOrigin;
    input.vGoalPos = goalPos;
    input.pNodeFrom = start;
    input.pNodeTo = target;
    input.searchEntNum = ent->s.number;
    input.eTeam = BotTeam(bot);
    // Only a path that was found is claimed, so every later release has a matching claim.
    if (Bot_FindPath(&input))
        Bot_ClaimPath(bot);
    return Path_Exists(path);
}

// One step towards the goal. The checks run in a fixed order: a usable path, arrival, the start
// and end of a traversal, and only then normal steering. An early return leaves the movement in
// the command as it came in.
void Bot_Seek(bot_t *bot, bot_goal_t *goal, user_cmd_t *cmd, const user_cmd_t *last)
{
    const PixNamedEventScope label("Bot_Seek");
    path_t *path = &bot->path;
    const float radiusSq = goal->radius * goal->radius;
    // A path is reused while its end lies within the goal's radius, so a goal that moves a little
    // does not force a new search.
    if (!Path_Exists(path) || Vec3DistanceSq(path->vFinalGoal, goal->pos) >= radiusSq) {
        // A false for any reason, the replan delay included, fails the goal and empties its slot.
        if (!Bot_GetPathToGoal(bot, goal->pos, goal->node, false)) {
            Bot_CancelGoalSlot(bot, goal);
            return;
        }
    }
    // Arrival is measured to the path's end, not to the goal's own position. The slot is not
    // emptied here, so the notify repeats on each step the bot spends inside the radius.
    if (Vec3DistanceSq(path->vFinalGoal, bot->ent->r.currentOrigin) < radiusSq) {
        Bot_NotifyGoal(bot, goal);
        return;
    }
    if (Bot_AtNegotiationStart(bot)) {
        StartMantle(bot, last, cmd);
        // Set after StartMantle, which takes a clear flag as the sign of the first press.
        bot->flags |= BOT_FLAG_NEGOTIATION_JUMP;
    }
    if (Bot_NegotiationDone(bot)) {
        bot->flags &= ~BOT_FLAG_NEGOTIATION_JUMP;
        Bot_GetPathToGoal(bot, goal->pos, goal->node, true);
        return;
    }
    Bot_UpdateLookahead(bot);
    if (!Bot_HasLookOverride(bot))
        Bot_UpdateView(bot, cmd);
    Bot_UpdateMovement(bot, cmd);
}

void Bot_UpdateLookahead(bot_t *bot)
{
    path_t *path = &bot->path;
    ASSERT(Path_Exists(path));
    // On a mantle or ladder the path and its claims stay as they are until the bot is off it.
    if (Bot_GetPlayerState(bot)->pm_flags & (PMF_MANTLE | PMF_LADDER)) {
        bot->aim.smoothedPitch = 0.0f;
        return;
    }
    const int oldLen = path->wPathLen;
    const bool replan = Path_NeedsRepath(path);
    // A repath may replace any point, so all old claims are released first and the new path is
    // claimed afterwards.
    if (replan)
        Bot_ReleasePath(bot);
    Path_UpdateLookahead(path, bot->ent->r.currentOrigin, false, true, true, false);
    if (replan)
        Bot_ClaimPath(bot);
    else
        ClaimPoints(bot, path->wPathLen, oldLen, -1);
    // The update can lose the path, and Bot_GetLookNode needs one.
    if (!Path_Exists(path) || Bot_HasLookOverride(bot))
        return;
    AimAlongPath(bot);
}

// Finds the node furthest along the path that is visible from a reference node near the bot, or
// from the traversal's end node. Sight is tested between nodes, not from the bot's eye.
path_node_t *Bot_GetLookNode(bot_t *bot, bool fromNegotiation)
{
    const path_t *path = &bot->path;
    ASSERT(Path_Exists(path));
    const int len = path->wPathLen;
    if (len == 0 || !Bot_GetPathPointNode(path, len - 1))
        return nullptr;
    path_node_t *reference = nullptr;
    int last = len - 2;
    if (fromNegotiation) {
        ASSERT(Path_HasNegotiationNode(path));
        reference = NegotiationEndNode(path);
    } else {
        reference = Bot_GetPathPointNode(path, len - 1);
        path_node_t *next = Bot_GetPathPointNode(path, len - 2);
        // Once the second point from the tail is within 192 units it becomes the reference. With 6
        // points that is point 4, and points 0 to 3 are tested.
        if (next && Vec3DistanceSq(path->pts[len - 2].vOrigPoint, bot->ent->r.currentOrigin) < kLookNearerDistSq) {
            reference = next;
            last = len - 3;
        }
    }
    if (reference) {
        // The scan starts at the goal end, so the first hit is the furthest. Point 0 is tested
        // even when the path is too short for last to reach it.
        for (int i = 0; i <= (last < 0 ? 0 : last); ++i) {
            path_node_t *node = Bot_GetPathPointNode(path, i);
            if (node && Path_NodesVisible(reference, node))
                return node;
        }
    }
    return Bot_GetPathPointNode(path, path->lookaheadNextNode);
}

// Wrapping the difference keeps the error within 0 to 180: a target of 170 and a view of -170 give
// 20, not 340.
float Bot_GetYawError(const bot_t *bot)
{
    return std::fabs(AngleNormalize180(bot->aim.targetYaw - bot->aim.viewYaw));
}

// Stick size from 63 to 127, or 0 without a path; the smaller of two limits counts. A lookahead of
// 48 allows 95 and a yaw error of 28 allows 76, so the result is 76. Under a look override the yaw
// limit is dropped, because the view is then meant to point elsewhere.
int Bot_GetMoveScale(const bot_t *bot)
{
    if (!Path_Exists(&bot->path))
        return 0;
    const float a = Clamp(bot->path.fLookaheadDist / 64.0f, 0.5f, 1.0f);
    const int r = static_cast<int>(a * 127.0f);
    if (Bot_HasLookOverride(bot))
        return r;
    const float b = Clamp(1.0f - Bot_GetYawError(bot) / 70.0f, 0.5f, 1.0f);
    const int byYaw = static_cast<int>(b * 127.0f);
    return r < byYaw ? r : byYaw;
}

void Bot_UpdateMovement(bot_t *bot, user_cmd_t *cmd)
{
    const PixNamedEventScope label("Bot_UpdateMovement");
    const player_state_t *ps = Bot_GetPlayerState(bot);
    float speed = static_cast<float>(Bot_GetMoveScale(bot));
    if (ps->pm_flags & PMF_MANTLE) {
        cmd->forwardmove = 0;
        cmd->rightmove = 0;
        return;
    }
    if (ps->pm_flags & PMF_LADDER) {
        cmd->forwardmove = 127;
        cmd->rightmove = 0;
        return;
    }
    vec3_t steer;
    // With the avoiding route blocked the bot stands still for this step.
    if (!Bot_UpdateAvoidance(bot, steer)) {
        cmd->forwardmove = 0;
        cmd->rightmove = 0;
        return;
    }
    vec3_t local;
    ToEntityAxes(bot, steer, local);
    // Runs after avoidance because it may replace both speed and direction at a traversal, and
    // UpdateSprint needs the final speed.
    SteerAtNegotiation(bot, &speed, local);
    SetStickMove(cmd, speed, local);
    UpdateSprint(bot, static_cast<int>(speed), cmd);
}

// A bot about to mantle must go straight at its obstacle, so it may not sidestep; nor may one on a
// mantle or ladder, or on team 0.
bool Bot_CanAvoid(const bot_t *bot)
{
    const path_t *path = &bot->path;
    if (NegotiationAtLookahead(path) && NodeHasFlags(NegotiationStartNode(path), BOT_NODE_MANTLE))
        return false;
    return !(Bot_GetPlayerState(bot)->pm_flags & (PMF_MANTLE | PMF_LADDER)) && BotTeam(bot) != 0;
}

bool Bot_UpdateAvoidance(bot_t *bot, vec3_t dir)
{
    const PixNamedEventScope label("Bot_UpdateAvoidance");
    const player_state_t *ps = Bot_GetPlayerState(bot);
    const path_t *path = &bot->path;
    vec3_t lookahead, adjusted;
    Vec3Mad(ps->origin, path->fLookaheadDist, path->lookaheadDir, lookahead);
    // Without an avoidance agent the adjusted point stays equal to the lookahead point, and the
    // trace check passes at once.
    Vec3Copy(lookahead, adjusted);
    float speed = std::sqrt(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
    const int handle = bot->ent->avoidHandle;
    if (handle != AVOID_HANDLE_NONE) {
        const vec2_t velocity = {ps->velocity[0], ps->velocity[1]};
        // The agent is updated even if the bot may not sidestep now, so its position and velocity
        // stay current.
        Avoid_UpdateAgent(handle, ps->origin, velocity);
        Avoid_ComputeVelocity(handle, ps->origin, velocity, adjusted, &speed, BotTeam(bot));
    }
    if (Bot_CanAvoid(bot))
        UnitDirection(ps->origin, adjusted, dir);
    else
        Vec3Copy(path->lookaheadDir, dir);
    return Bot_AvoidTracePassed(adjusted, bot, lookahead);
}

bool Bot_AvoidTracePassed(const vec3_t adjusted, const bot_t *bot, const vec3_t lookahead)
{
    const PixNamedEventScope label("Bot_AvoidTracePassed");
    const float dx = adjusted[0] - lookahead[0];
    const float dy = adjusted[1] - lookahead[1];
    // A sidestep of 15 units or less counts as being on the path and needs no trace.
    if (dx * dx + dy * dy <= kNearDistSq)
        return true;
    const float *origin = bot->ent->r.currentOrigin;
    const vec3_t start = {origin[0], origin[1], origin[2] + kAvoidTraceRaise};
    const vec3_t end = {adjusted[0], adjusted[1], adjusted[2] + kAvoidTraceRaise};
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    TraceResults trace;
    CM_BoxTrace(&trace, start, end, zero, zero, kAvoidTraceContents, nullptr);
    if (trace.startsolid || trace.allsolid)
        return false;
    if (trace.fraction >= 1.0f)
        return true;
    // Half the way to the hit must exceed 15 units. With the end 100 units off, a fraction of 0.4
    // gives 20 and passes, while 0.25 gives 12.5 and fails.
    const float half = trace.fraction * 0.5f;
    const float hx = start[0] + half * (end[0] - start[0]) - origin[0];
    const float hy = start[1] + half * (end[1] - start[1]) - origin[1];
    return hx * hx + hy * hy > kNearDistSq;
}

bool Bot_NegotiationDone(const bot_t *bot)
{
    const path_t *path = &bot->path;
    // Without the jump flag a bot that merely happens to be in the air would count as having
    // finished.
    if (!NegotiationAtLookahead(path) || !(bot->flags & BOT_FLAG_NEGOTIATION_JUMP))
        return false;
    const player_state_t *ps = Bot_GetPlayerState(bot);
    if (ps->mantleState.flags & MANTLE_FLAG_DONE)
        return true;
    const path_node_t *start = NegotiationStartNode(path);
    // Ladders and falls are done as soon as the bot leaves the ground; the next path then starts
    // at the far node.
    if (NodeHasFlags(start, BOT_NODE_LADDER | BOT_NODE_FALL))
        return !OnGround(ps);
    if (NodeHasFlags(start, BOT_NODE_MANTLE)) {
        // A mantle without the done flag counts only once the bot is back on the ground within 15
        // units of the end node.
        if ((ps->pm_flags & PMF_MANTLE) || !OnGround(ps))
            return false;
        const path_node_t *end = NegotiationEndNode(path);
        return end && Vec3DistanceSq(bot->ent->r.currentOrigin, end->constant.origin) < kNearDistSq;
    }
    return false;
}

bool Bot_AtNegotiationStart(const bot_t *bot)
{
    const path_t *path = &bot->path;
    if (!NegotiationAtLookahead(path) || Bot_NegotiationDone(bot))
        return false;
    const float *end = NegotiationEndPoint(path);
    const float *start = path->pts[path->wNegotiationStartNode].vOrigPoint;
    // The bot counts as at the start when it is no further from the end than the start is, with
    // half a unit to spare. For points 60 apart, 60.4 passes and 61 does not.
    return Vec3Distance(bot->ent->r.currentOrigin, end) < Vec3Distance(start, end) + 0.5f;
}

// Traces 64 units ahead from the eye and, if glass is hit, notifies the bot's entity with the
// point: a fraction of 0.25 reports 16 units ahead.
void Bot_MantleGlassTrace(const player_state_t *ps, bot_t *bot)
{
    const PixNamedEventScope label("Bot_MantleGlassTrace");
    vec3_t start, forward, end;
    G_GetPlayerViewOrigin(ps, start, true);
    AnglesToVectors(bot->ent->r.currentAngles, forward, nullptr, nullptr);
    Vec3Mad(start, kGlassTraceDist, forward, end);
    TraceResults trace;
    G_TraceFiltered(&trace, start, end, ps->clientNum, kGlassTraceContents, nullptr, nullptr);
    if (trace.hitType != TRACE_HITTYPE_GLASS)
        return;
    vec3_t hit;
    for (int i = 0; i < 3; ++i)
        hit[i] = start[i] + trace.fraction * (end[i] - start[i]);
    NotifyWithPoint(bot->ent, scr_const.glass, hit);
}

// Heads straight for the failsafe node without a path. True means that the command's movement has
// been filled in, which includes standing still on arrival.
bool Bot_MoveToFailsafeNode(bot_t *bot, const player_state_t *ps, user_cmd_t *cmd)
{
    path_node_t *node = bot->failsafeNode;
    if (!node)
        return false;
    if (ps->pm_flags & PMF_LADDER) {
        cmd->forwardmove = 127;
        cmd->rightmove = 0;
        return true;
    }
    if (Vec3DistanceSq(bot->ent->r.currentOrigin, node->constant.origin) >= kNearDistSq) {
        vec3_t eye, dir, local;
        ViewOrigin(bot, eye);
        UnitDirection(eye, node->constant.origin, dir);
        ToEntityAxes(bot, dir, local);
        SetStickMove(cmd, 127.0f, local);
        return true;
    }
    cmd->forwardmove = 0;
    cmd->rightmove = 0;
    // The node goes on the script stack first, as the notify's single argument. failsafeNode stays
    // set, so this repeats on each call made within 15 units.
    Scr_AddEntityNum(SCRIPTINSTANCE_SERVER, Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, 0);
    GScr_Notify(bot->ent, scr_const.goal, 1);
    return true;
}

void Bot_InvalidatePath(bot_t *bot)
{
    const PixNamedEventScope label("Bot_InvalidatePath");
    path_t *path = &bot->path;
    if (!Path_Exists(path))
        return;
    for (int i = path->wPathLen - 1; i >= 0; --i) {
        const path_node_t *node = Bot_GetPathPointNode(path, i);
        // Any disconnected link of a node on the path is enough, even one the path does not use.
        // The scan ends there, since clearing has taken the points away.
        if (node && NodeHasBlockedLink(node)) {
            Bot_ClearPath(bot);
            return;
        }
    }
}

void Bot_InvalidatePaths()
{
    // Before the server has its client slots there are no bots.
    if (!svs.clients)
        return;
    const int maxClients = Dvar_GetInt(com_maxclients);
    // Client numbers double as record indices, so the loop stops at the smaller of the two limits.
    for (int i = 0; i < maxClients && i < MAX_BOTS; ++i) {
        const server_client_t *cl = &svs.clients[i];
        if (cl->header.state == CS_ACTIVE && cl->bIsTestClient && cl->gentity)
            Bot_InvalidatePath(Bot_GetRecord(i));
    }
}
