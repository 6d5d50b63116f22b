#pragma once
// Bot goals: four slots of points or path nodes with a radius, a priority and a name that is
// also the notify reporting arrival ("goal") and failure ("failed"); the script requests.
#include "universal/q_shared.h"

struct bot_t;
struct bot_goal_t;
struct path_node_t;
struct server_client_t;

bool Bot_AddGoal(server_client_t *cl, const float *point, path_node_t *node, float radius, int priority,
                 unsigned int name);
bool Bot_SetGoal(bot_t *bot, const float *point, path_node_t *node, float radius, int priority, unsigned int name);
bot_goal_t *Bot_GetActiveGoal(bot_t *bot);
void Bot_CancelGoal(server_client_t *cl, unsigned int name);
void Bot_CancelGoalSlot(bot_t *bot, bot_goal_t *goal);
void Bot_NotifyGoal(bot_t *bot, const bot_goal_t *goal);
bool Bot_AtGoal(server_client_t *cl, unsigned int name);
bool Bot_HasGoal(server_client_t *cl, unsigned int name);
bool Bot_GetGoal(server_client_t *cl, unsigned int name, vec3_t out);
// A look-at point, or a ladder or mantle traversal at the lookahead point, turns the view away
// from the path.
bool Bot_HasLookOverride(const bot_t *bot);
// The record of a bot's connection.
bot_t *Bot_GetClientRecord(server_client_t *cl);
