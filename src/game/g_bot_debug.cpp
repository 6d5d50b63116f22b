/*
 * Draws the bots' debug views: node claims, paths with goals, sight cones and danger in the world,
 * and a text column on the screen. The world layers run one after another from a single entry
 * point, and the text overlay has its own. Dvars looked up by name switch each view on and pick a
 * slot or a team; an absent one leaves its view off. Slot views first check that the client is an
 * active bot and store its entity in the bot record, because the drawing that follows reads the
 * position and player state through that pointer. Pulsing colours follow the level time.
 */
#include "game/g_bot_debug.h"

#include <cmath>
#include <cstdio>

#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_sprint.h"
#include "bgame/bg_weapon_ammo.h"
#include "cgame/cg_media.h"
#include "cgame_mp/cg_drawtools.h"
#include "clientscript/scr_stringlist.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_bot.h"
#include "game/g_bot_nav.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/path_find.h"
#include "game/path_debug.h"
#include "game/path_follow.h"
#include "game/pathnode.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_migration.h"
#include "universal/q_shared.h"

namespace {

// Team numbers start at 1 while the colour table starts at 0, so lookups subtract one.
enum : int {
    BOT_TEAMS = 8,
    PULSE_TIME_DIVISOR = 50,
};

// Radians per step of the pulse. The absolute sine repeats every pi radians, about 31 steps.
constexpr float PULSE_RATE = 0.1f;
constexpr float COUNT_TEXT_DROP = 8.0f;
constexpr float GOAL_TEXT_RAISE = 15.0f;
constexpr float DEBUG_TEXT_SCALE = 0.5f;
constexpr float FINAL_POINT_RADIUS = 24.0f;
// Largest distance at which a goal still counts as the path's end; it is squared where it is
// compared with a squared distance.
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
    // With com_maxclients at 18, a value of 18 selects every slot and 3 selects slot 3. Callers
    // have already returned on negative values, which mean off.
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
    // Refreshed on each call, because the path and sight drawing reach the origin and player state
    // through this pointer.
    bot->ent = cl->gentity;
    return bot;
}

// A node in a colour with a count written under it.
void DrawCountedNode(const path_node_t *node, const float *color, int count)
{
    Path_DrawNodeInColour(node, color);
    vec3_t below;
    Vec3Copy(node->constant.origin, below);
    below[2] -= COUNT_TEXT_DROP;
    // Sixteen characters hold the longest 32-bit count, sign and terminator included.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", count);
    G_DebugText(below, color, DEBUG_TEXT_SCALE, text);
}

// The traversal a node starts, by its flags.
void DrawTraversalLabels(const path_node_t *node, const float *color)
{
    static const struct {
        uint32_t flag;
        const char *label;
    } kTraversals[] = {
        {BOT_NODE_LADDER, "LADDER"},
        {BOT_NODE_MANTLE, "MANTLE"},
        {BOT_NODE_JUMP, "JUMP"},
        {BOT_NODE_FALL, "FALL"},
    };
    // The flags are tested independently, so a node that has two of them gets both labels at its
    // origin.
    for (const auto &t : kTraversals) {
        if (node->constant.spawnflags & t.flag)
            G_DebugText(node->constant.origin, color, DEBUG_TEXT_SCALE, t.label);
    }
}

void DrawPathDebug(bot_t *bot)
{
    Path_DebugDraw(&bot->path, bot->ent->r.currentOrigin, true);
    const bool hasPath = Path_Exists(&bot->path);
    // Point 0 is taken as the path's destination. Null without a path, which the tests below rely
    // on.
    const float *finalPoint = hasPath ? bot->path.pts[0].vOrigPoint : nullptr;
    float color[4];
    bool anyGoal = false;
    for (const bot_goal_t &goal : bot->goals) {
        // Skipping empty slots also keeps the colour index from going below zero: priority 1 takes
        // the first row and 4 the last.
        if (goal.priority <= 0)
            continue;
        anyGoal = true;
        const float *base = kPriorityColors[goal.priority - 1];
        // The goal that the current path leads to pulses toward black, while the others keep a
        // steady colour. A goal's position has to match the path's end almost exactly.
        if (finalPoint && Vec3DistanceSq(goal.pos, finalPoint) <= GOAL_POINT_EPSILON * GOAL_POINT_EPSILON)
            Bot_PulseColor(base, kBlack, color);
        else
            Vec4Copy(base, color);
        G_DebugCircle(goal.pos, goal.radius, color, 0, true, 0);
        vec3_t above;
        Vec3Copy(goal.pos, above);
        above[2] += GOAL_TEXT_RAISE;
        char label[64];
        // Name 0 is no string, so it is not converted and the label reads "[]".
        std::snprintf(label, sizeof(label), "[%s]", goal.name ? SL_ConvertToString(goal.name) : "");
        G_DebugText(above, color, DEBUG_TEXT_SCALE, label);
    }
    // A path that belongs to no goal still gets its end marked, in a black and white pulse that
    // differs from the priority colours.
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
    // The dvar holds the full angle, and each edge lies half of it off the centre line. 65 degrees
    // is used while the dvar does not exist.
    const float half = (fov ? Dvar_GetFloat(fov) : 65.0f) * 0.5f;
    // The slanted edges are lengthened so that, in a level view, their ends lie as far forward as
    // the centre line. At 65 degrees and range 1000 they are about 1186 long.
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
    // Joins the left and right ends to the upper and lower ones, closing the cone with a
    // four-sided outline.
    for (int side = 0; side < 2; ++side) {
        G_DebugLine(ends[side], ends[2], kGreen, 0);
        G_DebugLine(ends[side], ends[3], kGreen, 0);
    }
}

} // namespace

// Blends by the absolute sine of the stepped level time, so the colour swings back and forth
// between the two. At time 1000 the step is 20, the angle 2.0 and the fraction about 0.91. The
// colour holds still within a step.
void Bot_PulseColor(const float *first, const float *second, float *out)
{
    const int q = level.time / PULSE_TIME_DIVISOR;
    ColorLerpClamped(out, second, std::fabs(std::sin(static_cast<float>(q) * PULSE_RATE)), first);
}

// The range comes from the weapon in hand: the distance of its minimum damage, scaled for that
// weapon. It changes on a weapon switch and is 0 without a weapon definition. The entity pointer
// must be set beforehand.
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
            // Zero claims draw nothing, so a node shows up just for the teams that hold it.
            if (const int claims = Bot_GetNodeClaimCount(node, team)) {
                DrawCountedNode(node, kTeamColors[team - 1], claims);
                DrawTraversalLabels(node, kTeamColors[team - 1]);
            }
        }
    }
}

void Bot_DrawPaths()
{
    static DvarLookup s_paths{"bot_DebugPaths"};
    // The fallback of -1 means off, because 0 is a valid slot.
    const int selected = Dvar_GetIntOr(Dvar_FindCached(&s_paths), -1);
    if (selected < 0)
        return;
    // Claims are drawn for the whole level, whichever slot is selected.
    Bot_DrawNodeClaims();
    const int maxClients = Dvar_GetInt(com_maxclients);
    // Both limits are needed: com_maxclients may differ from the number of bot records.
    for (int clientNum = 0; clientNum < maxClients && clientNum < MAX_BOTS; ++clientNum) {
        if (!Selected(selected, clientNum))
            continue;
        if (bot_t *bot = LivingBot(clientNum))
            DrawPathDebug(bot);
    }
}

void Bot_DrawThreatDebug()
{
    static DvarLookup s_threat{"bot_DebugThreat"};
    const int selected = Dvar_GetIntOr(Dvar_FindCached(&s_threat), -1);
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
    static DvarLookup s_danger{"bot_DebugDanger"};
    // Unlike the other views, this value is a team and not a slot, so 0 is free to mean off.
    const int team = Dvar_GetIntOr(Dvar_FindCached(&s_danger), 0);
    if (team < 1 || team > BOT_TEAMS)
        return;
    float color[4];
    for (int i = 0; i < static_cast<int>(g_pathData.nodeCount); ++i) {
        const path_node_t *node = &g_pathData.nodes[i];
        // Danger to the chosen team comes first and shows its count in a pulse toward black. The
        // continue keeps the same node from being drawn again for another team.
        if (const int danger = Path_GetDangerCount(node, team); danger > 0) {
            Bot_PulseColor(kTeamColors[team - 1], kBlack, color);
            DrawCountedNode(node, color, danger);
            continue;
        }
        // A node dangerous just to other teams pulses toward green without a count. One such team
        // is enough, since the colour does not depend on which it is.
        for (int other = 1; other <= BOT_TEAMS; ++other) {
            if (other != team && Path_GetDangerCount(node, other) > 0) {
                Bot_PulseColor(kTeamColors[team - 1], kGreen, color);
                Path_DrawNodeInColour(node, color);
                break;
            }
        }
    }
}

void Bot_DrawDebug()
{
    // Nothing is drawn in the world while the server migrates.
    if (SV_IsMigrating())
        return;
    Bot_DrawPaths();
    Bot_DrawThreatDebug();
    Bot_DrawDanger();
}

namespace {

constexpr float OVERLAY_LINE_STEP = 11.0f;
constexpr float OVERLAY_TEXT_SCALE = 0.5f;
const float kOverlayHeader[4] = {0.0f, 0.5f, 0.5f, 1.0f};

// The overlay's column: headers and values one line under the other.
struct OverlayLines {
    int localClientNum;
    const ScreenPlacement *placement;
    const Font *font;
    float x;
    float y;

    void Line(const char *text, const float *color)
    {
        CG_DrawTextAligned(localClientNum, placement, x, y, OVERLAY_TEXT_SCALE, OVERLAY_TEXT_SCALE, text, color,
                           CG_ALIGN_LEFT | CG_ALIGN_TOP, font);
        y += OVERLAY_LINE_STEP;
    }
    void Header(const char *text) { Line(text, kOverlayHeader); }
    template <class... Args> void Value(const char *format, Args... args)
    {
        char text[128];
        // The arguments must match the format as for printf. Text beyond 127 characters is cut
        // off.
        std::snprintf(text, sizeof(text), format, args...);
        Line(text, kWhite);
    }
};

const char *StanceText(const game_entity_t *ent)
{
    // Health is tested first, so a dead bot reads as dead whatever its view height.
    if (ent->health < 1)
        return "STANCE: Dead";
    switch (ent->client->ps.viewHeightTarget) {
    case 60:
        return "STANCE: Standing";
    case 40:
        return "STANCE: Crouched";
    case 11:
        return "STANCE: Prone";
    case 22:
        return "STANCE: Last Stand";
    default:
        return "STANCE: <Unknown>";
    }
}

const char *YesNo(bool yes)
{
    return yes ? "<YES>" : "<NO>";
}

// The bot the overlay shows: bot_Debug's slot when it holds an active test client with an entity.
bot_t *OverlayBot()
{
    const int clientNum = Dvar_GetIntByName("bot_Debug", -1);
    // The slot is checked against each array and limit before it is used as an index.
    if (clientNum < 0 || clientNum >= MAX_BOTS || !svs.clients || clientNum >= svs.clientCount ||
        clientNum >= Dvar_GetInt(com_maxclients))
        return nullptr;
    const server_client_t *cl = &svs.clients[clientNum];
    // Health is not tested here, unlike for the world drawing: the overlay keeps showing a dead
    // bot.
    if (!cl->bIsTestClient || cl->header.state != CS_ACTIVE || !cl->gentity || !cl->gentity->client)
        return nullptr;
    bot_t *bot = Bot_GetRecord(clientNum);
    bot->ent = cl->gentity;
    return bot;
}

} // namespace

void Bot_DrawDebugOverlay(int localClientNum, const ScreenPlacement *placement)
{
    const bot_t *bot = OverlayBot();
    const Font *font = cgMedia.smallDevFont;
    if (!bot || !font || !placement)
        return;
    const game_entity_t *ent = bot->ent;
    const player_state_t *ps = &ent->client->ps;
    // The dvars place the top left corner. From a y of 50, six lines of 11 put the GOAL header at
    // 116.
    OverlayLines lines{localClientNum, placement, font, Dvar_GetFloatByName("bot_DebugX", 630.0f),
                       Dvar_GetFloatByName("bot_DebugY", 50.0f)};
    lines.Header("MOVEMENT");
    lines.Value("%s", StanceText(ent));
    lines.Value("SPRINTING: %s", YesNo(ps->pm_flags & PMF_SPRINTING));
    lines.Value("SPRINT TIME LEFT: %d", PM_GetSprintLeft(ps, level.time));
    lines.Value("ADS: %s", YesNo(ps->fWeaponPosFrac > 0.0f));
    lines.Value("FLAGS: %#x", static_cast<unsigned int>(bot->flags));
    const bool hasPath = Path_Exists(&bot->path);
    lines.Header("GOAL");
    lines.Value("GOAL RADIUS: %.1f", Dvar_GetFloatByName("bot_GoalRadius", 128.0f));
    lines.Value("SIGHT DIST: %.1f", Bot_GetSightRange(bot));
    lines.Value("LOOK AHEAD DIST: %.1f", hasPath ? bot->path.fLookaheadDist : 0.0f);
    // This line appears just with a path, so the sections below it move down by 11 when there is
    // one.
    if (hasPath) {
        const int next = bot->path.lookaheadNextNode;
        // The index is checked before the point is read; outside the array the line shows -1.
        lines.Value("LOOK AHEAD NEXT: %d", next >= 0 && next < PATH_MAX_POINTS ? bot->path.pts[next].iNodeNum : -1);
    }
    lines.Header("THREAT");
    lines.Value("ENEMY: %s", "<None>");
    lines.Header("COMBAT");
    lines.Value("HEALTH: %d", ent->health);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(ps->weapon);
    // An unknown weapon or one without a name prints as empty text, as %s must not get a null
    // pointer.
    lines.Value("WEAPON: %s", variant && variant->szInternalName ? variant->szInternalName : "");
    lines.Value("AMMO: %d/%d", BG_GetAmmoInClip(ps, ps->weapon), BG_GetAmmoNotInClip(ps, ps->weapon));
}
