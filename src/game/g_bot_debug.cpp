#include "game/g_bot_debug.h"

#include <cmath>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_bot.h"
#include "game/g_bot_nav.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/pathnode.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_migration.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    BOT_TEAMS = 8,
    PULSE_TIME_DIVISOR = 50,
};

constexpr float PULSE_RATE = 0.1f;
constexpr float NODE_POST_HEIGHT = 16.0f;
constexpr float FINAL_POINT_RADIUS = 24.0f;
constexpr float GOAL_POINT_EPSILON = 0.001f;

const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// Colours of the goal priorities 1 to 4.
const float kPriorityColors[4][4] = {
    {0.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 0.0f, 1.0f},
};

// Colours of the playing teams 1 to 8.
const float kTeamColors[BOT_TEAMS][4] = {
    {0.0f, 0.5f, 1.0f, 1.0f},
    {1.0f, 0.3f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.5f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 1.0f, 1.0f},
    {0.5f, 0.0f, 1.0f, 1.0f},
    {1.0f, 0.5f, 0.5f, 1.0f},
};

// The bot slots a client-number dvar selects: one slot, or every one from com_maxclients up.
bool Selected(int value, int clientNum)
{
    return value >= Dvar_GetInt(com_maxclients) || value == clientNum;
}

// The active, living bot of a slot, or null.
bot_t *LivingBot(int clientNum)
{
    const server_client_t *cl = &svs.clients[clientNum];
    if (!cl->bIsTestClient || cl->header.state != CS_ACTIVE || !cl->gentity || !cl->gentity->client ||
        cl->gentity->health < 1)
        return nullptr;
    bot_t *bot = Bot_GetRecord(clientNum);
    bot->ent = cl->gentity;
    return bot;
}

// A node as a post standing on its origin.
void DrawNode(const path_node_t *node, const float *color)
{
    vec3_t top;
    Vec3Copy(node->constant.origin, top);
    top[2] += NODE_POST_HEIGHT;
    G_DebugLine(node->constant.origin, top, color, 0);
}

void DrawPathDebug(bot_t *bot)
{
    Path_DebugDraw(&bot->path, bot->ent->r.currentOrigin, true);
    const bool hasPath = Path_Exists(&bot->path);
    const float *finalPoint = hasPath ? bot->path.pts[0].vOrigPoint : nullptr;
    float color[4];
    bool anyGoal = false;
    for (const bot_goal_t &goal : bot->goals) {
        if (goal.priority <= 0)
            continue;
        anyGoal = true;
        const float *base = kPriorityColors[goal.priority - 1];
        if (finalPoint && Vec3DistanceSq(goal.pos, finalPoint) <= GOAL_POINT_EPSILON * GOAL_POINT_EPSILON)
            Bot_PulseColor(base, kBlack, color);
        else
            Vec4Copy(base, color);
        G_DebugCircle(goal.pos, goal.radius, color, 0, true, 0);
    }
    if (!anyGoal && finalPoint) {
        Bot_PulseColor(kBlack, kWhite, color);
        G_DebugCircle(finalPoint, FINAL_POINT_RADIUS, color, 0, true, 0);
    }
}

// The end of a direction of the view turned by yaw and pitch degrees, at length from the eye.
void ConeEnd(const vec3_t eye, const vec3_t angles, float pitch, float yaw, float length, vec3_t out)
{
    const vec3_t turned = {angles[0] + pitch, angles[1] + yaw, 0.0f};
    vec3_t dir;
    AnglesToVectors(turned, dir, nullptr, nullptr);
    Vec3Mad(eye, length, dir, out);
}

void DrawThreatDebug(const bot_t *bot)
{
    const player_state_t *ps = &bot->ent->client->ps;
    vec3_t eye;
    Vec3Copy(bot->ent->r.currentOrigin, eye);
    eye[2] += ps->viewHeightCurrent;
    const float range = Bot_GetSightRange(bot);
    const dvar_t *fov = Dvar_FindVar("bot_Fov");
    const float half = (fov ? Dvar_GetFloat(fov) : 65.0f) * 0.5f;
    const float length = range / std::cos(DegToRad(half));
    vec3_t sight;
    ConeEnd(eye, ps->viewangles, 0.0f, 0.0f, range, sight);
    G_DebugLine(eye, sight, kGreen, 0);
    vec3_t ends[4];
    ConeEnd(eye, ps->viewangles, 0.0f, half, length, ends[0]);
    ConeEnd(eye, ps->viewangles, 0.0f, -half, length, ends[1]);
    ConeEnd(eye, ps->viewangles, half, 0.0f, length, ends[2]);
    ConeEnd(eye, ps->viewangles, -half, 0.0f, length, ends[3]);
    for (const vec3_t &end : ends)
        G_DebugLine(eye, end, kGreen, 0);
    for (int side = 0; side < 2; ++side) {
        G_DebugLine(ends[side], ends[2], kGreen, 0);
        G_DebugLine(ends[side], ends[3], kGreen, 0);
    }
}

int s_lastDrawTime = -1;

} // namespace

void Bot_PulseColor(const float *first, const float *second, float *out)
{
    const int q = level.time / PULSE_TIME_DIVISOR;
    const float p = std::fabs(std::sin(static_cast<float>(q) * PULSE_RATE));
    for (int i = 0; i < 4; ++i) {
        const float mixed = (1.0f - p) * first[i] + p * second[i];
        out[i] = mixed < 0.0f ? 0.0f : mixed > 1.0f ? 1.0f : mixed;
    }
}

float Bot_GetSightRange(const bot_t *bot)
{
    const Weapon weapon = bot->ent->client->ps.weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    return def ? def->minDamageRange * BG_GetDamageRangeScale(weapon) : 0.0f;
}

void Bot_DrawNodeClaims()
{
    for (int i = 0; i < static_cast<int>(g_pathData.nodeCount); ++i) {
        const path_node_t *node = &g_pathData.nodes[i];
        for (int team = 1; team <= BOT_TEAMS; ++team) {
            if (Bot_GetNodeClaimCount(node, team))
                DrawNode(node, kTeamColors[team - 1]);
        }
    }
}

void Bot_DrawPaths()
{
    const int selected = Dvar_GetIntByName("bot_DebugPaths", -1);
    if (selected < 0)
        return;
    Bot_DrawNodeClaims();
    const int maxClients = Dvar_GetInt(com_maxclients);
    for (int clientNum = 0; clientNum < maxClients && clientNum < MAX_BOTS; ++clientNum) {
        if (!Selected(selected, clientNum))
            continue;
        if (bot_t *bot = LivingBot(clientNum))
            DrawPathDebug(bot);
    }
}

void Bot_DrawThreatDebug()
{
    const int selected = Dvar_GetIntByName("bot_DebugThreat", -1);
    if (selected < 0)
        return;
    const int maxClients = Dvar_GetInt(com_maxclients);
    for (int clientNum = 0; clientNum < maxClients && clientNum < MAX_BOTS; ++clientNum) {
        if (!Selected(selected, clientNum))
            continue;
        if (const bot_t *bot = LivingBot(clientNum))
            DrawThreatDebug(bot);
    }
}

void Bot_DrawDanger()
{
    const int team = Dvar_GetIntByName("bot_DebugDanger", 0);
    if (team < 1 || team > BOT_TEAMS)
        return;
    float color[4];
    for (int i = 0; i < static_cast<int>(g_pathData.nodeCount); ++i) {
        const path_node_t *node = &g_pathData.nodes[i];
        if (Path_GetDangerCount(node, team) > 0) {
            Bot_PulseColor(kTeamColors[team - 1], kBlack, color);
            DrawNode(node, color);
            continue;
        }
        for (int other = 1; other <= BOT_TEAMS; ++other) {
            if (other != team && Path_GetDangerCount(node, other) > 0) {
                Bot_PulseColor(kTeamColors[team - 1], kGreen, color);
                DrawNode(node, color);
                break;
            }
        }
    }
}

void Bot_DrawDebug()
{
    if (SV_IsMigrating())
        return;
    Bot_DrawPaths();
    Bot_DrawThreatDebug();
    Bot_DrawDanger();
}

void Bot_DrawDebugOnce()
{
    if (level.time == s_lastDrawTime)
        return;
    s_lastDrawTime = level.time;
    Bot_DrawDebug();
}
