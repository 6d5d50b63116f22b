/*
 * Draws one actor's perception, goals and text into the world for a viewer. Actor_EntInfo is the
 * way in: it drops actors that have no server DObj or are too far off, takes the eye position as
 * the anchor for lines and text, and lets the mode pick the parts. Text is first collected into
 * the fixed rows of ActorEntInfoText through AddLine and then drawn row by row, while the
 * animation tree goes through one character buffer with colour codes in it. The blink state and
 * the node buffer are static and shared by all actors, so this code expects one caller at a time.
 */
#include "game/actor_debug.h"

#include "bgame/bg_animstate_defs.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_goal.h"
#include "game/actor_badplace.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_scr_callbacks.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "game/path_debug.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "game/path_follow.h"
#include "game/sentient.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
constexpr float kOrange[4] = {1.0f, 0.7f, 0.0f, 1.0f};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kDarkGrey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
constexpr float kLightBlue[4] = {0.0f, 0.5f, 1.0f, 1.0f};
constexpr float kSafeVolume[4] = {0.0f, 1.0f, 0.0f, 0.75f};
constexpr float kGoalVolume[4] = {1.0f, 1.0f, 1.0f, 0.75f};

// Milliseconds, like level.time, for one ramp of the goal colour.
constexpr int kBlinkPeriod = 1000;
// A visibility entry up to this many milliseconds old still counts as current.
constexpr int kFreshSight = 250;
constexpr float kDirectionLength = 48.0f;
constexpr float kHeadLineLength = 20.0f;
constexpr float kHeadArcRadius = 16.0f;
constexpr float kLookAtDrop = 2.0f;
constexpr float kGoalRaise = 16.0f;
constexpr int kGoalSourceEntity = 1;
constexpr int kGoalSourceEnemy = 2;
// Both the size of the result buffer and the limit handed to the node query, so the two cannot
// drift apart.
constexpr int kGoalVolumeNodes = 512;
// tan(40 degrees) x 0.75 x 1.5890048: the view's text size per unit of distance.
constexpr float kTextScale = 0.83909963f * 0.75f * 1.5890048f;

// The level's goal blink.
struct Blink {
    bool toggle;
    int nextSwitch;
};
// One state for all actors: calls with the same time agree, because the first may switch it and
// the later ones then read the same grey.
Blink s_blink;

bool IsLineMode(int mode)
{
    return mode == ENTINFO_ALL_LINES || mode == ENTINFO_SELECTED_LINES || mode == ENTINFO_SCRIPT_MODELS;
}

// Modes 1, 2 and 6 draw goals along with the perception lines, 4 and 5 draw goals without them,
// and 3 is left with text.
bool IsGoalMode(int mode)
{
    return IsLineMode(mode) || mode == ENTINFO_ALL_GOALS || mode == ENTINFO_SELECTED_GOALS;
}

// The length is in world units just when the direction is a unit vector; nothing is normalised
// here.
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
    // This also keeps the division below away from zero.
    if (len == 0.0f)
        return;
    // Input of any length gives the same line: (3, 4) becomes (0.6, 0.8) and ends 48 units from
    // the anchor.
    const vec3_t dir = {x / len, y / len, 0.0f};
    LineFrom(anchor, dir, kDirectionLength, color);
}

void YawLine(const float *anchor, float yaw, float length, const float *color)
{
    // Degrees to radians, so a yaw of 90 points along +Y.
    const float rad = yaw * 0.017453292f;
    const vec3_t dir = {std::cos(rad), std::sin(rad), 0.0f};
    LineFrom(anchor, dir, length, color);
}

void DrawTargetLine(actor_t *self, const float *anchor)
{
    // A sentient target is tried first because it has a visibility entry and an eye position;
    // another entity gets a plain blue line to its origin, and without a target nothing is drawn.
    if (sentient_t *target = Actor_GetTargetSentient(self)) {
        const vis_cache_t &cache = Actor_GetSentientInfo(self, target)->VisCache;
        // Red is a target the cache holds as not visible. A visible one is green while the entry
        // is fresh and yellow after that: updated at 1000, it is green at 1250 and yellow at 1251.
        const float *color = !cache.bVisible ? kRed
                             : level.time - cache.iLastUpdateTime <= kFreshSight ? kGreen
                                                                                 : kYellow;
        vec3_t eye;
        Sentient_GetEyePosition(target, eye);
        G_DebugLine(anchor, eye, color, 1);
    } else if (const game_entity_t *ent = Actor_GetTargetEntity(self)) {
        G_DebugLine(anchor, ent->r.currentOrigin, kBlue, 1);
    }
}

void DrawHeadLookAt(const actor_t *self, const float *anchor)
{
    const actor_lookat_t &look = self->lookAt;
    // With the look-at inactive, drawing still goes on while the yaw offset differs from 0, so a
    // head that is still turned stays visible.
    if (!look.active && look.yawOffset == 0.0f)
        return;
    vec3_t target;
    Vec3Copy(look.target, target);
    target[2] -= kLookAtDrop;
    G_DebugLine(anchor, target, kWhite, 1);
    // The limits open to either side of the body's yaw: the first clockwise, the second the other way.
    const float bodyYaw = self->ent->r.currentAngles[1];
    // A body yaw of 90 with limits 60 and 45 gives an arc from 30 to 135. The sums are not
    // wrapped, so with limits of 0 or more the first end never exceeds the second, even across
    // zero.
    const float from = bodyYaw - look.yawLimit[0];
    const float to = bodyYaw + look.yawLimit[1];
    YawLine(anchor, bodyYaw + look.yawOffset, kHeadLineLength, kYellow);
    YawLine(anchor, from, kHeadLineLength, kWhite);
    YawLine(anchor, to, kHeadLineLength, kWhite);
    G_DebugArc(anchor, kHeadArcRadius, from, to, kWhite, 1, 0);
}

// What the actor perceives: target, bounds, look, lookahead and lean, head look-at.
void DrawPerception(actor_t *self, const float *anchor)
{
    const game_entity_t *ent = self->ent;
    DrawTargetLine(self, anchor);
    G_DebugBox(ent->r.currentOrigin, ent->r.mins, ent->r.maxs, ent->r.currentAngles[1], kMagenta, 1, 0);
    // Used as it stands, so looking up or down tilts this line; the lookahead and lean lines are
    // flattened by HorizontalLine and vanish when zero.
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
    // With ai_showVolume at 5 and ai_debugEntIndex at 40, entities 5 and 40 both show volumes. At
    // -1, the default, none does, and at 0 just entity 0, since the second test needs a value
    // above zero.
    return show == entnum || (show > 0 && entnum == Dvar_GetInt(ai_debugEntIndex));
}

void DrawGoalMarker(const float *anchor, const float *pos, float radius, const float *lineColor,
                    const float *circleColor)
{
    vec3_t raised;
    Vec3Copy(pos, raised);
    // Line end and circle are lifted together, and on a copy, so the stored goal is untouched.
    raised[2] += kGoalRaise;
    G_DebugLine(anchor, raised, lineColor, 0);
    G_DebugCircle(raised, radius, circleColor, 1, true, 0);
}

// Where the actor wants to go: the script goal, the fixed node's safe area, the code goal.
void DrawGoals(const actor_t *self, const float *anchor)
{
    const actor_goals_t &g = self->goal;
    const int entnum = self->ent->s.number;
    // Taken once, so that lines and circles pulse together; alpha stays 1 and just the brightness
    // changes.
    const float grey = Actor_DebugBlinkValue(level.time);
    const float blink[4] = {grey, grey, grey, 1.0f};
    // A script goal tied to an entity gets no marker here.
    if (!g.scriptGoalEnt.isDefined())
        DrawGoalMarker(anchor, g.scriptGoal.pos, g.scriptGoal.radius, blink, blink);
    if (g.fixednode) {
        const float safe[4] = {0.0f, grey, 0.0f, 1.0f};
        // The safe area is centred on the script goal's position, and its green follows the same
        // pulse as the line.
        DrawGoalMarker(anchor, g.scriptGoal.pos, g.fixednodesaferadius, blink, safe);
        if (g.fixedNodeSafeVolume.isDefined() && ShowsVolumes(entnum))
            G_DebugBrush(g.fixedNodeSafeVolume.ent(), kSafeVolume, 1, 0);
    }
    // Drawn when Actor_IsCodeGoalDifferent says so. The circle's colour tells the goal's source:
    // blue for an entity, magenta for an enemy, black for anything else. Line and circle use the
    // position itself, without the raise the other markers get.
    if (Actor_IsCodeGoalDifferent(self)) {
        const float *color = g.goalSource == kGoalSourceEntity  ? kBlue
                             : g.goalSource == kGoalSourceEnemy ? kMagenta
                                                                : kBlack;
        G_DebugLine(anchor, g.codeGoal.pos, kMagenta, 0);
        G_DebugCircle(g.codeGoal.pos, g.codeGoal.radius, color, 1, true, 0);
    }
    // The rest needs a volume, and Actor_DrawGoalVolumeNodes asserts one, so this return must stay
    // ahead of it.
    if (!g.codeGoal.volume)
        return;
    if (ShowsVolumes(entnum))
        G_DebugBrush(g.codeGoal.volume, kGoalVolume, 1, 0);
    // This switch does not depend on ShowsVolumes, so the nodes can be marked without the volume's
    // brush.
    if (Dvar_GetBool(ai_showGoalVolumeNodes))
        Actor_DrawGoalVolumeNodes(self);
}

} // namespace

void Actor_DrawGoalVolumeNodes(const actor_t *self)
{
    const actor_goal_t &goal = self->goal.codeGoal;
    ASSERT(goal.volume);
    // Static, which keeps 512 results off the stack. The next call reuses it, so the contents are
    // good for the loop below and no longer.
    static path_query_result_t s_nodes[kGoalVolumeNodes];
    const int count = Path_NodesInCylinder(goal.pos, nullptr, goal.radius, goal.height, s_nodes, kGoalVolumeNodes,
                                           static_cast<int>(PATH_COMBAT_NODE_TYPES), 0);
    vec3_t view;
    Path_DebugViewPoint(view);
    for (int i = 0; i < count; ++i) {
        const float *origin = s_nodes[i].node->constant.origin;
        // The origin serves as both corners, which makes the box a point: the cylinder query picks
        // candidates, and this test keeps those inside the volume.
        if (SV_EntityTouchesBox(origin, origin, goal.volume))
            Path_DrawNode(view, s_nodes[i].node);
    }
}

namespace {

// AI text

enum : unsigned int {
    // One bit per set, so that a row can belong to several sets by testing a mask such as
    // TEXT_BRIEF | TEXT_MOVEMENT.
    TEXT_BRIEF = 1,
    TEXT_COMBAT = 2,
    TEXT_MOVEMENT = 4,
    TEXT_STATE = 8,
    TEXT_ALL = TEXT_BRIEF | TEXT_COMBAT | TEXT_MOVEMENT | TEXT_STATE,
};

// Names and bits share the index of the text set, so both arrays must grow together and in the
// same order: 2 is "combat" here and TEXT_COMBAT below.
const char *const s_textSetNames[] = {"all", "brief", "combat", "movement", "state"};
const unsigned int s_textSetBits[] = {TEXT_ALL, TEXT_BRIEF, TEXT_COMBAT, TEXT_MOVEMENT, TEXT_STATE};

// Indexed by the animation mode. The size comes from the enum, so a missing name becomes a null
// pointer and a surplus one does not compile.
const char *const animModeNames[AI_ANIM_MODE_COUNT] = {
    "none", "(code)", "(pos deltas)", "angle_deltas", "gravity", "(noclip)",
    "nogravity", "zonly_physics", "(nophysics)", "point_relative", "slide",
};

constexpr float kTextLineStep = 7.0f;
constexpr float kMinDistForceFaceEnemy = 128.0f;
constexpr uint32_t kClipPushPlayer = 0x2000000;

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
void AddLine(ActorEntInfoText *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void AddLine(ActorEntInfoText *out, const char *format, ...)
{
    // Rows past the 32nd are dropped without notice, so what is added last is lost first.
    if (out->count >= ENTINFO_TEXT_MAX_LINES)
        return;
    va_list args;
    va_start(args, format);
    // A long line is cut to 127 characters and its terminator.
    std::vsnprintf(out->lines[out->count++], ENTINFO_TEXT_LINE_SIZE, format, args);
    va_end(args);
}

// Index 0 means no string and is answered with the fallback, without a lookup.
const char *StringOr(unsigned int value, const char *none)
{
    return value ? SL_ConvertToString(value) : none;
}

const char *OrientModeName(int mode)
{
    // The names come from the setting's own list, so Actor_RegisterDvars must have run first;
    // until then ai_moveOrientMode is null. Mode 3 reads "enemy", and a number outside the list
    // reads "invalid", as does mode 0.
    const DvarLimits &names = ai_moveOrientMode->domain;
    return mode >= 0 && mode < names.enumeration.stringCount ? names.enumeration.strings[mode] : "invalid";
}

const char *AnimModeName(int mode)
{
    ASSERT_MSG(mode >= 0 && mode < static_cast<int>(std::size(animModeNames)),
               "actor->anim.eAnimMode doesn't index ARRAY_COUNT( animModeNames )\n\t%i not in [0, %i)", mode,
               static_cast<int>(std::size(animModeNames)));
    return animModeNames[mode];
}

int EntNumOr(const EntHandle &handle, int none)
{
    return handle.isDefined() ? handle.ent()->s.number : none;
}

// Coloured for the debugged entity's text: the script's mode yellow when it rules, red when not.
void AddOrientLine(const actor_t *self, bool coloured, ActorEntInfoText *out)
{
    const actor_orient_t &o = self->orientation;
    const float yaw = self->ent->r.currentAngles[1];
    const char *code = OrientModeName(o.codeOrient.eMode);
    if (o.scriptOrient.eMode != AI_ORIENT_INVALID) {
        // Codes go in just for the animation tree text, where DrawColoredText takes them out
        // again; DrawText passes its rows on as they are.
        const char *colour = !coloured ? "" : o.scriptOrient.eMode == o.codeOrient.eMode ? "^3" : "^1";
        AddLine(out, "%s%sorient: %s (%s <- script) [%3.2f --> %3.2f]", "", colour, code,
                OrientModeName(o.scriptOrient.eMode), yaw, o.desiredangle);
    } else {
        AddLine(out, "%s%sorient: %s [%3.2f --> %3.2f]", "", coloured ? "^2" : "", code, yaw, o.desiredangle);
    }
}

void AddTargetLines(actor_t *self, unsigned int set, const float *eye, ActorEntInfoText *out)
{
    const game_entity_t *target = Actor_GetTargetEntity(self);
    if (!target) {
        AddLine(out, "no target");
        return;
    }
    AddLine(out, "%i : %s", target->s.number, StringOr(target->targetname, "<noname target>"));
    // The brief set stops at who the target is; range and accuracy belong to the combat set.
    if (!(set & TEXT_COMBAT))
        return;
    vec3_t at;
    // Range runs from the eye to the aim point of a sentient target, or to the origin of another
    // entity.
    if (const sentient_t *sentient = Actor_GetTargetSentient(self))
        Sentient_GetAimPoint(sentient, at);
    else
        Vec3Copy(target->r.currentOrigin, at);
    AddLine(out, "range: %.2f ac: %.2f %s %u", Vec3Distance(eye, at), self->accuracy,
            self->finalaccuracy <= 0.0f ? "MISS" : "", static_cast<unsigned int>(self->accuracyCount));
}

void AddStateLines(const actor_t *self, ActorEntInfoText *out)
{
    const ai_state_stack_t &st = self->state;
    AddLine(out, "(%i)%i:%i = %s", st.stateLevel, st.eState[st.stateLevel], st.eSubState[st.stateLevel],
            self->debugThinkName ? self->debugThinkName : "");
}

// The names of the anim state the entity plays (definition, state, sub-state), when its
// definition has it.
struct AnimStateNames {
    const char *aiType;
    const char *state;
    const char *alias;
};

// On false the output is left untouched, so callers must test the result before reading the names.
// A name index of 0 becomes an empty string.
bool GetAnimStateNames(const actor_t *self, AnimStateNames *out)
{
    const entity_state_t *es = &self->ent->s;
    if (!BG_AnimStateDef_IsValidState(es))
        return false;
    unsigned int aiType = 0;
    unsigned int state = 0;
    unsigned int alias = 0;
    BG_AnimStateDef_GetNames(es, &aiType, &state, &alias);
    *out = {StringOr(aiType, ""), StringOr(state, ""), StringOr(alias, "")};
    return true;
}

void AddAnimScriptLine(const actor_t *self, ActorEntInfoText *out)
{
    const scr_animscript_member_t *script = self->anim.pAnimScriptFunc;
    AddLine(out, "%s [%s]", script ? StringOr(script->name, "<none>") : "<none>", StringOr(self->scriptstate, ""));
    AnimStateNames names;
    if (GetAnimStateNames(self, &names))
        AddLine(out, "%s: [%s] [%s]", names.aiType, names.state, names.alias);
}

void AddMovementLines(actor_t *self, ActorEntInfoText *out)
{
    AddOrientLine(self, false, out);
    const path_t &path = self->navigation.Path;
    if (Actor_HasPath(self)) {
        AddLine(out, "has path");
        // With a path in place, a remaining length of 128 units or less adds this note.
        if (!Path_RemainingLongerThan(&path, kMinDistForceFaceEnemy))
            AddLine(out, "minDistForceFaceEnemy");
    }
    const actor_navigation_t &nav = self->navigation;
    AddLine(out, "blockee: %d, blocker: %d", nav.iPileUpEntNum, nav.pPileUpEnt ? nav.pPileUpEnt->s.number : -1);
    AddLine(out, "closeEnt: %d", EntNumOr(nav.pCloseEnt, -1));
    if (nav.dontavoidplayer)
        AddLine(out, "dontavoidplayer");
    // The note appears when the clip bit is missing, not when it is set.
    if (!(self->Physics.iClipMask & kClipPushPlayer))
        AddLine(out, "pushPlayer");
    AddLine(out, "physics %d", self->Physics.ePhysicsType);
}

void AddCombatFlags(const actor_t *self, ActorEntInfoText *out)
{
    if (!self->ent->takedamage)
        AddLine(out, "Invulnerable");
    if (self->combat.providecoveringfire)
        AddLine(out, "Covering fire");
    if (self->ignoresuppression)
        AddLine(out, "Ignore suppression");
}

const char *OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

void AddAlwaysLines(const actor_t *self, ActorEntInfoText *out)
{
    const char *badPlace = self->inBadPlace == ACTOR_BADPLACE_REALLY_BAD ? "Yes-ReallyBad"
                           : self->inBadPlace == ACTOR_BADPLACE_NORMAL   ? "YES-Normal"
                                                                         : "NONE";
    AddLine(out, "IN BADPLACE: %s AWARENESS:%3.2f", badPlace, self->badplaceawareness);
    AddLine(out, "IGNOREALL FLAG: %s", OnOff(self->sentient->bIgnoreAll));
    AddLine(out, "IGNOREME FLAG: %s", OnOff(self->sentient->bIgnoreMe));
    AddLine(out, "PACIFIST FLAG: %s", OnOff(self->combat.pacifist));
    AddLine(out, "GoalRadius: %.0f", self->goal.scriptGoal.radius);
}

// The text hands its lines to the debug text, one step of the scale apart downward.
void DrawText(const ActorEntInfoText &text, const float *anchor, float scale)
{
    vec3_t at;
    Vec3Copy(anchor, at);
    for (int i = 0; i < text.count; ++i) {
        G_DebugText(at, kWhite, scale, text.lines[i]);
        // The step grows with the text: a scale of 1 puts rows 7 units apart and a scale of 2 puts
        // them 14 apart, so the spacing keeps its proportion.
        at[2] -= scale * kTextLineStep;
    }
}


// The colour a code gives its line: grey for 0 and a light blue for 4, else the standard one.
void ColorOfCode(char code, float *out)
{
    static const float standard[10][4] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
    };
    const float *color = code == '0'   ? kDarkGrey
                         : code == '4' ? kLightBlue
                                       : standard[I_ColorIndexOfCode(code)];
    Vec4Copy(color, out);
}

// Each line of the text with its colour codes taken out and turned into the line's colour.
void DrawColoredText(char *text, const float *anchor, float scale)
{
    // The work is done in the given buffer, cutting at newlines and closing the gaps left by the
    // codes, so the text must be writable and is used up afterwards.
    vec3_t at;
    Vec3Copy(anchor, at);
    // An empty line still holds its newline and so does not end the loop; it is drawn as an empty
    // string and keeps its space.
    for (char *line = text; *line;) {
        char *end = std::strchr(line, '\n');
        char *next = end ? end + 1 : line + std::strlen(line);
        if (end)
            *end = 0;
        float color[4];
        // The colour starts white on each line and does not carry over from the line above.
        Vec4Copy(kWhite, color);
        char *to = line;
        // Writing never overtakes reading, so no unread character is lost. The last code wins for
        // the whole line: "^1red ^2green" is drawn as "red green" in green. A lone ^ at the end is
        // kept as text.
        for (const char *from = line; *from; ++from) {
            if (from[0] == '^' && from[1]) {
                ColorOfCode(from[1], color);
                ++from;
                continue;
            }
            *to++ = *from;
        }
        *to = 0;
        G_DebugText(at, color, scale, line);
        at[2] -= scale * kTextLineStep;
        line = next;
    }
}

void DrawAnimTreeText(const actor_t *self, const DObj *obj, const float *anchor, float scale)
{
    // 32 rows of 128 make 4096 bytes, of which the header uses three rows, a blank line and the
    // state block.
    char header[ENTINFO_TEXT_MAX_LINES * ENTINFO_TEXT_LINE_SIZE];
    Actor_BuildAnimTreeHeader(self, header, sizeof(header));
    char text[XANIM_DISPLAY_BUFFER_SIZE];
    XAnimDisplayTree(obj, header, text, sizeof(text));
    DrawColoredText(text, anchor, scale);
}

} // namespace

void Actor_BuildAnimTreeHeader(const actor_t *self, char *header, int size)
{
    // AddLine writes at the count, so it must start at 0; the row limits then apply here as well.
    ActorEntInfoText head = {};
    AddLine(&head, "Entity %d", self->ent->s.number);
    AddOrientLine(self, true, &head);
    AddLine(&head, "%sanimmode %s script: %s", "", AnimModeName(self->anim.eAnimMode),
            AnimModeName(self->anim.eScriptAnimMode));
    // Carried from one append to the next, so the pieces follow one another in the buffer.
    int position = 0;
    header[0] = 0;
    for (int i = 0; i < head.count; ++i)
        I_snprintfAppend(header, size, &position, "%s\n", head.lines[i]);
    I_snprintfAppend(header, size, &position, "\n");
    AnimStateNames names;
    if (GetAnimStateNames(self, &names))
        I_snprintfAppend(header, size, &position, "%s\n%sASD %s:\n%sstate - %s : subState - %s\n", "", "", names.aiType,
                         "", names.state, names.alias);
}

void Actor_BuildEntInfoText(actor_t *self, int mode, int textSet, ActorEntInfoText *out)
{
    // Actor_EntInfo passes an uninitialised struct, so the count is reset before the first
    // AddLine.
    out->count = 0;
    const int entnum = self->ent->s.number;
    if (mode == ENTINFO_ALL_GOALS || mode == ENTINFO_SELECTED_GOALS) {
        AddLine(out, "%i", entnum);
        return;
    }
    ASSERT(textSet >= 0 && textSet < static_cast<int>(std::size(s_textSetBits)));
    const char *name = StringOr(self->ent->targetname, "<noname>");
    unsigned int set = TEXT_ALL;
    // Mode 2 and text set 0 show everything under a plain title. Set 2, in another mode, names
    // itself in the title and gives health, target with range, talkto, the combat flags and the
    // closing rows.
    if (mode != ENTINFO_SELECTED_LINES && textSet != 0) {
        AddLine(out, "%i : %s (%s)", entnum, name, s_textSetNames[textSet]);
        set = s_textSetBits[textSet];
    } else {
        AddLine(out, "%i : %s", entnum, name);
    }
    vec3_t eye;
    Sentient_GetEyePosition(self->sentient, eye);
    if (set & TEXT_COMBAT)
        AddLine(out, "health: %i", self->ent->health);
    if (set & (TEXT_BRIEF | TEXT_COMBAT))
        AddTargetLines(self, set, eye, out);
    // Five bits of the flags, so the number runs from 0 to 31.
    if (set & TEXT_COMBAT)
        AddLine(out, "talkto: %d", static_cast<int>((self->flags >> ACTOR_FLAG_TALK_TO_SPECIES_SHIFT) & 0x1f));
    if (set & TEXT_STATE)
        AddStateLines(self, out);
    if (set & (TEXT_BRIEF | TEXT_STATE))
        AddAnimScriptLine(self, out);
    if (set & TEXT_STATE)
        AddLine(out, "<-  %s [%s]", StringOr(self->lastscriptstate, ""), StringOr(self->statechangereason, ""));
    if (set & TEXT_MOVEMENT)
        AddMovementLines(self, out);
    if (set & (TEXT_BRIEF | TEXT_MOVEMENT))
        AddLine(out, "animmode %s script: %s", AnimModeName(self->anim.eAnimMode),
                AnimModeName(self->anim.eScriptAnimMode));
    if (set & TEXT_COMBAT)
        AddCombatFlags(self, out);
    AddAlwaysLines(self, out);
}

float Actor_DebugBlinkValue(int time)
{
    // A clock that has gone back leaves nextSwitch far ahead: 6000 at time 100 would make g 5.9.
    // Clearing it brings a new switch at once.
    if (s_blink.nextSwitch - time > kBlinkPeriod)
        s_blink.nextSwitch = 0;
    if (time > s_blink.nextSwitch) {
        s_blink.toggle = !s_blink.toggle;
        s_blink.nextSwitch = time + kBlinkPeriod;
    }
    const float g = static_cast<float>(s_blink.nextSwitch - time) / static_cast<float>(kBlinkPeriod);
    // With a switch to true at 5000, nextSwitch is 6000, so 5250 gives 0.75 and 6000 gives 0. A
    // switch at 6050 flips the toggle, and 6300 then gives 1 - 0.75 = 0.25, so the grey falls and
    // rises without a jump.
    return s_blink.toggle ? g : 1.0f - g;
}

void Actor_EntInfo(game_entity_t *self, const float *viewerOrigin)
{
    actor_t *actor = self->actor;
    ASSERT(actor);
    const DObj *obj = Com_GetServerDObj(self->s.number);
    if (!obj)
        return;
    const float maxDist = Dvar_GetFloat(g_entinfo_maxdist);
    // A limit of 0 or less means no limit.
    if (maxDist > 0.0f && Vec3Distance(viewerOrigin, self->r.currentOrigin) > maxDist)
        return;
    const int mode = Dvar_GetInt(g_entinfo);
    vec3_t anchor;
    Sentient_GetEyePosition(actor->sentient, anchor);
    const float dist = Vec3Distance(viewerOrigin, self->r.currentOrigin);
    // The scale grows with distance, which keeps the text about the same size on the viewer's
    // screen. kTextScale comes to about 1, so with g_entinfo_scale at 1 the scale is about 1 at
    // 384 units and 2 at 768.
    const float scale = Dvar_GetFloat(g_entinfo_scale) * kTextScale * dist / 384.0f;
    // The animation tree replaces all other output and is drawn just for the entity in
    // ai_debugEntIndex; any other actor leaves with nothing drawn.
    if (mode == ENTINFO_SELECTED_ANIMTREE) {
        if (self->s.number == Dvar_GetInt(ai_debugEntIndex))
            DrawAnimTreeText(actor, obj, anchor, scale);
        return;
    }
    ActorEntInfoText text;
    if (IsLineMode(mode))
        DrawPerception(actor, anchor);
    if (IsGoalMode(mode))
        DrawGoals(actor, anchor);
    Actor_BuildEntInfoText(actor, mode, Dvar_GetInt(g_entinfo_AItext), &text);
    DrawText(text, anchor, scale);
}
