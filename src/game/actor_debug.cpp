#include "game/actor_debug.h"

#include <cmath>

#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_goal.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "game/sentient.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
constexpr float kOrange[4] = {1.0f, 0.7f, 0.0f, 1.0f};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kSafeVolume[4] = {0.0f, 1.0f, 0.0f, 0.75f};
constexpr float kGoalVolume[4] = {1.0f, 1.0f, 1.0f, 0.75f};

constexpr int kBlinkPeriod = 1000;
constexpr int kFreshSight = 250;
constexpr float kDirectionLength = 48.0f;
constexpr float kHeadLineLength = 20.0f;
constexpr float kHeadArcRadius = 16.0f;
constexpr float kLookAtDrop = 2.0f;
constexpr float kGoalRaise = 16.0f;
constexpr int kGoalSourceEntity = 1;
constexpr int kGoalSourceEnemy = 2;

// The level's goal blink.
struct Blink {
    bool toggle;
    int nextSwitch;
};
Blink s_blink;

bool IsLineMode(int mode)
{
    return mode == ENTINFO_ALL_LINES || mode == ENTINFO_SELECTED_LINES || mode == ENTINFO_SCRIPT_MODELS;
}

bool IsGoalMode(int mode)
{
    return IsLineMode(mode) || mode == ENTINFO_ALL_GOALS || mode == ENTINFO_SELECTED_GOALS;
}

void EyeOf(const sentient_t *sentient, vec3_t out)
{
    if (sentient->ent->actor || sentient->ent->client)
        Sentient_GetDebugEyePosition(sentient, out);
    else
        Sentient_GetEyePosition(sentient, out);
}

void LineFrom(const float *from, const float *dir, float length, const float *color)
{
    vec3_t end;
    Vec3Mad(from, length, dir, end);
    G_DebugLine(from, end, color, 1);
}

// A horizontal direction of the given length from the anchor; nothing for a vertical or zero one.
void HorizontalLine(const float *anchor, float x, float y, const float *color)
{
    const float len = std::sqrt(x * x + y * y);
    if (len == 0.0f)
        return;
    const vec3_t dir = {x / len, y / len, 0.0f};
    LineFrom(anchor, dir, kDirectionLength, color);
}

void YawLine(const float *anchor, float yaw, float length, const float *color)
{
    const float rad = yaw * 0.017453292f;
    const vec3_t dir = {std::cos(rad), std::sin(rad), 0.0f};
    LineFrom(anchor, dir, length, color);
}

void DrawTargetLine(actor_t *self, const float *anchor)
{
    if (sentient_t *target = Actor_GetTargetSentient(self)) {
        const vis_cache_t &cache = Actor_GetSentientInfo(self, target)->VisCache;
        const float *color = !cache.bVisible ? kRed
                             : level.time - cache.iLastUpdateTime <= kFreshSight ? kGreen
                                                                                 : kYellow;
        vec3_t eye;
        EyeOf(target, eye);
        G_DebugLine(anchor, eye, color, 1);
    } else if (const game_entity_t *ent = Actor_GetTargetEntity(self)) {
        G_DebugLine(anchor, ent->r.currentOrigin, kBlue, 1);
    }
}

void DrawHeadLookAt(const actor_t *self, const float *anchor)
{
    const actor_lookat_t &look = self->lookAt;
    if (!look.active && look.yawOffset == 0.0f)
        return;
    vec3_t target;
    Vec3Copy(look.target, target);
    target[2] -= kLookAtDrop;
    G_DebugLine(anchor, target, kWhite, 1);
    const float bodyYaw = self->ent->r.currentAngles[1];
    YawLine(anchor, bodyYaw + look.yawOffset, kHeadLineLength, kYellow);
    YawLine(anchor, bodyYaw + look.yawLimit[0], kHeadLineLength, kWhite);
    YawLine(anchor, bodyYaw + look.yawLimit[1], kHeadLineLength, kWhite);
    G_DebugArc(anchor, kHeadArcRadius, bodyYaw + look.yawLimit[0], bodyYaw + look.yawLimit[1], kWhite, 1, 0);
}

// What the actor perceives: target, bounds, look, lookahead and lean, head look-at.
void DrawPerception(actor_t *self, const float *anchor)
{
    const game_entity_t *ent = self->ent;
    DrawTargetLine(self, anchor);
    G_DebugBox(ent->r.currentOrigin, ent->r.mins, ent->r.maxs, ent->r.currentAngles[1], kMagenta, 1, 0);
    LineFrom(anchor, self->orientation.vLookForward, kDirectionLength, kBlue);
    const float *lookahead = self->navigation.Path.lookaheadDir;
    HorizontalLine(anchor, lookahead[0], lookahead[1], kMagenta);
    HorizontalLine(anchor, self->navigation.leanDir[0], self->navigation.leanDir[1], kOrange);
    DrawHeadLookAt(self, anchor);
}

// Volumes are drawn for the entity "ai_showVolume" names, or for the debugged one while it is set.
bool ShowsVolumes(int entnum)
{
    const int show = Dvar_GetInt(ai_showVolume);
    return show == entnum || (show > 0 && entnum == Dvar_GetInt(ai_debugEntIndex));
}

void DrawGoalMarker(const float *anchor, const float *pos, float radius, const float *lineColor,
                    const float *circleColor)
{
    vec3_t raised;
    Vec3Copy(pos, raised);
    raised[2] += kGoalRaise;
    G_DebugLine(anchor, raised, lineColor, 0);
    G_DebugCircle(raised, radius, circleColor, 1, true, 0);
}

// Where the actor wants to go: the script goal, the fixed node's safe area, the code goal.
void DrawGoals(const actor_t *self, const float *anchor)
{
    const actor_goals_t &g = self->goal;
    const int entnum = self->ent->s.number;
    const float grey = Actor_DebugBlinkValue(level.time);
    const float blink[4] = {grey, grey, grey, 1.0f};
    if (!g.scriptGoalEnt.isDefined())
        DrawGoalMarker(anchor, g.scriptGoal.pos, g.scriptGoal.radius, blink, blink);
    if (g.fixednode) {
        const float safe[4] = {0.0f, grey, 0.0f, 1.0f};
        DrawGoalMarker(anchor, g.scriptGoal.pos, g.fixednodesaferadius, blink, safe);
        if (g.fixedNodeSafeVolume.isDefined() && ShowsVolumes(entnum))
            G_DebugBrush(g.fixedNodeSafeVolume.ent(), kSafeVolume, 1, 0);
    }
    if (Actor_IsCodeGoalDifferent(self)) {
        const float *color = g.goalSource == kGoalSourceEntity  ? kBlue
                             : g.goalSource == kGoalSourceEnemy ? kMagenta
                                                                : kBlack;
        G_DebugLine(anchor, g.codeGoal.pos, kMagenta, 0);
        G_DebugCircle(g.codeGoal.pos, g.codeGoal.radius, color, 1, true, 0);
    }
    if (g.codeGoal.volume && ShowsVolumes(entnum))
        G_DebugBrush(g.codeGoal.volume, kGoalVolume, 1, 0);
}

} // namespace

float Actor_DebugBlinkValue(int time)
{
    if (s_blink.nextSwitch - time > kBlinkPeriod)
        s_blink.nextSwitch = 0;
    if (time > s_blink.nextSwitch) {
        s_blink.toggle = !s_blink.toggle;
        s_blink.nextSwitch = time + kBlinkPeriod;
    }
    const float g = static_cast<float>(s_blink.nextSwitch - time) / static_cast<float>(kBlinkPeriod);
    return s_blink.toggle ? g : 1.0f - g;
}

void Actor_EntInfo(game_entity_t *self, const float *viewerOrigin)
{
    actor_t *actor = self->actor;
    ASSERT(actor);
    if (!Com_GetServerDObj(self->s.number))
        return;
    const float maxDist = Dvar_GetFloat(g_entinfo_maxdist);
    if (maxDist > 0.0f && Vec3Distance(viewerOrigin, self->r.currentOrigin) > maxDist)
        return;
    const int mode = Dvar_GetInt(g_entinfo);
    vec3_t anchor;
    EyeOf(actor->sentient, anchor);
    if (IsLineMode(mode))
        DrawPerception(actor, anchor);
    if (IsGoalMode(mode))
        DrawGoals(actor, anchor);
}
