#pragma once
// Bot navigation: paths over the path nodes to the active goal, team claims on the nodes of each
// path, and the steering that turns the path into stick movement, sprint and traversal jumps.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "universal/q_shared.h"

struct bot_t;
struct bot_goal_t;
struct path_node_t;
struct path_t;
struct player_state_t;

// Traversal kinds of a negotiation begin node's spawn flags.
enum : uint32_t {
    BOT_NODE_LADDER = 0x400000,
    BOT_NODE_MANTLE = 0x800000,
    BOT_NODE_JUMP = 0x1000000,
    BOT_NODE_FALL = 0x2000000,
};

enum : int {
    NODE_CLAIM_MAX = 15,
    BOT_REPLAN_DELAY = 500, // ms after a clear before a new plan
};

path_node_t *Bot_GetPathPointNode(const path_t *path, int index);
// The claim counter of a playing team (1 to 8) on a node; 0 for other teams.
int Bot_GetNodeClaimCount(const path_node_t *node, int team);

void Bot_Seek(bot_t *bot, bot_goal_t *goal, user_cmd_t *cmd, const user_cmd_t *last);
bool Bot_GetPathToGoal(bot_t *bot, const float *point, path_node_t *node, bool fromNegotiation);
void Bot_ClearPath(bot_t *bot);
void Bot_ClaimPath(bot_t *bot);
void Bot_ReleasePath(bot_t *bot);
void Bot_ClaimNode(path_node_t *node, int team);
void Bot_UnclaimNode(path_node_t *node, int team);
void Bot_ReleaseNode(path_node_t *node, const bot_t *bot);
void Bot_UpdateLookahead(bot_t *bot);
path_node_t *Bot_GetLookNode(bot_t *bot, bool fromNegotiation);
void Bot_UpdateMovement(bot_t *bot, user_cmd_t *cmd);
int Bot_GetMoveScale(const bot_t *bot);
float Bot_GetYawError(const bot_t *bot);
bool Bot_UpdateAvoidance(bot_t *bot, vec3_t dir);
bool Bot_AvoidTracePassed(const vec3_t adjusted, const bot_t *bot, const vec3_t lookahead);
bool Bot_CanAvoid(const bot_t *bot);
bool Bot_AtNegotiationStart(const bot_t *bot);
bool Bot_NegotiationDone(const bot_t *bot);
void Bot_MantleGlassTrace(const player_state_t *ps, bot_t *bot);
bool Bot_MoveToFailsafeNode(bot_t *bot, const player_state_t *ps, user_cmd_t *cmd);
void Bot_InvalidatePath(bot_t *bot);
// After disconnectpaths: every active bot drops a path across a blocked link.
void Bot_InvalidatePaths();
