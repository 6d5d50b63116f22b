/*
 * Keeps a bot's goals in the slots of its record, where priority 0 alone marks a slot as empty.
 * Script requests arrive with a connection, which Bot_GetClientRecord turns into the record before
 * the slots are searched by name. The active goal is picked afresh from priority and age on each
 * request, so a change to a slot takes effect at once. Outcomes go back to script as notifies on
 * the bot's entity, and cancelling the active goal also drops the path that led to it.
 */
#include "game/g_bot_goals.h"

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_bot.h"
#include "game/g_bot_nav.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/pathnode.h"
#include "qcommon/com_dvars.h"
#include "server/server.h"
#include "universal/com_vector.h"

namespace {

bool IsEmpty(const bot_goal_t &goal)
{
    return goal.priority == 0;
}

bot_goal_t *FindNamed(bot_t *bot, unsigned int name)
{
    for (bot_goal_t &goal : bot->goals) {
        if (!IsEmpty(goal) && goal.name == name)
            return &goal;
    }
    return nullptr;
}

void NotifyGoalName(bot_t *bot, unsigned int name, unsigned int result)
{
    if (!bot->ent)
        return;
    Scr_AddConstString(SCRIPTINSTANCE_SERVER, result);
    GScr_Notify(bot->ent, static_cast<uint16_t>(name), 1);
}

void FillSlot(bot_goal_t *goal, const float *pos, path_node_t *node, float radius, int priority, unsigned int name)
{
    Vec3Copy(pos, goal->pos);
    goal->node = node;
    goal->radius = radius;
    goal->priority = priority;
    goal->name = static_cast<uint16_t>(name);
    goal->time = level.time;
}

} // namespace

// The slot number comes from the connection's place in svs.clients. The record's entity is
// refreshed on each call, so later code can rely on bot->ent matching the connection.
bot_t *Bot_GetClientRecord(server_client_t *cl)
{
    const int clientNum = static_cast<int>(cl - svs.clients);
    ASSERT(cl->bIsTestClient);
    ASSERT(clientNum < Dvar_GetInt(com_maxclients));
    bot_t *bot = Bot_GetRecord(clientNum);
    bot->ent = cl->gentity;
    return bot;
}

bool Bot_SetGoal(bot_t *bot, const float *point, path_node_t *node, float radius, int priority, unsigned int name)
{
    // The slots hold 0 (empty) to 4; scripts hand their priority on unchecked.
    if (priority < 0 || priority >= GOAL_PRIORITY_MAX)
        return false;
    const float *pos = node ? node->constant.origin : point;
    for (bot_goal_t &goal : bot->goals) {
        if (goal.name != name)
            continue;
        // A goal set again under its name is changed in place. Its time stays as it was, so it
        // keeps its age when priorities tie.
        Vec3Copy(pos, goal.pos);
        goal.node = node;
        goal.priority = priority;
        goal.radius = radius;
        return true;
    }
    for (bot_goal_t &goal : bot->goals) {
        if (IsEmpty(goal)) {
            FillSlot(&goal, pos, node, radius, priority, name);
            return true;
        }
    }
    for (bot_goal_t &goal : bot->goals) {
        // The first slot with a lower priority is taken, not the lowest one: with 3, 1, 2, 4 and a
        // new 4, the 3 goes. Its name is notified before FillSlot overwrites it.
        if (goal.priority >= priority)
            continue;
        if (goal.priority > 0 && goal.name)
            NotifyGoalName(bot, goal.name, scr_const.failed);
        FillSlot(&goal, pos, node, radius, priority, name);
        return true;
    }
    return false;
}

bool Bot_AddGoal(server_client_t *cl, const float *point, path_node_t *node, float radius, int priority,
                 unsigned int name)
{
    return Bot_SetGoal(Bot_GetClientRecord(cl), point, node, radius, priority, name);
}

bot_goal_t *Bot_GetActiveGoal(bot_t *bot)
{
    bot_goal_t *best = nullptr;
    for (bot_goal_t &goal : bot->goals) {
        if (IsEmpty(goal))
            continue;
        // On equal priority the older goal wins: of two goals at 2, set at 1000 and 3000, the
        // first stays active.
        if (!best || goal.priority > best->priority || (goal.priority == best->priority && goal.time < best->time))
            best = &goal;
    }
    return best;
}

void Bot_CancelGoalSlot(bot_t *bot, bot_goal_t *goal)
{
    if (IsEmpty(*goal))
        return;
    // This must come before the priority is zeroed, since Bot_GetActiveGoal skips empty slots and
    // would no longer find this one.
    if (goal == Bot_GetActiveGoal(bot))
        Bot_ClearPath(bot);
    if (goal->name)
        NotifyGoalName(bot, goal->name, scr_const.failed);
    goal->priority = 0;
}

void Bot_CancelGoal(server_client_t *cl, unsigned int name)
{
    bot_t *bot = Bot_GetClientRecord(cl);
    for (bot_goal_t &goal : bot->goals) {
        if (!IsEmpty(goal) && goal.name == name)
            Bot_CancelGoalSlot(bot, &goal);
    }
}

void Bot_NotifyGoal(bot_t *bot, const bot_goal_t *goal)
{
    if (!IsEmpty(*goal) && goal->name)
        NotifyGoalName(bot, goal->name, scr_const.goal);
}

bool Bot_AtGoal(server_client_t *cl, unsigned int name)
{
    bot_t *bot = Bot_GetClientRecord(cl);
    // Name 0 asks about the active goal instead of a named one.
    const bot_goal_t *goal = name ? FindNamed(bot, name) : Bot_GetActiveGoal(bot);
    if (!goal)
        return false;
    return Vec3DistanceSq(bot->ent->r.currentOrigin, goal->pos) < goal->radius * goal->radius;
}

bool Bot_HasGoal(server_client_t *cl, unsigned int name)
{
    return FindNamed(Bot_GetClientRecord(cl), name) != nullptr;
}

bool Bot_GetGoal(server_client_t *cl, unsigned int name, vec3_t out)
{
    const bot_goal_t *goal = FindNamed(Bot_GetClientRecord(cl), name);
    if (!goal)
        return false;
    Vec3Copy(goal->pos, out);
    return true;
}

bool Bot_HasLookOverride(const bot_t *bot)
{
    if (bot->flags & BOT_FLAG_LOOK_AT)
        return true;
    const path_t *path = &bot->path;
    // This holds only while the traversal's start is the point being steered for; Bot_Seek then
    // leaves the view update out.
    if (!Path_HasNegotiationNode(path) || path->lookaheadNextNode != path->wNegotiationStartNode)
        return false;
    const path_node_t *node = Bot_GetPathPointNode(path, path->wNegotiationStartNode);
    return node && (node->constant.spawnflags & (BOT_NODE_LADDER | BOT_NODE_MANTLE));
}
