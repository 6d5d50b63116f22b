/*
 * Picks an actor's enemy out of the sentients on the teams hostile to it. Actor_UpdateThreat runs
 * when Threat_UpdateDue lets it, passes those sentients through Actor_ConsiderCandidate and hands
 * the winner to Sentient_SetEnemy, while a ThreatChoice carries the lead from one candidate to the
 * next. A candidate has to get past the skip reasons, then the test for a good enemy, then the sum
 * of terms in Actor_ScoreThreat, which reads the group table in g_threatBias. The enemy must be
 * set before the secondary targets are worked out, because they are placed relative to it.
 */
#include "game/actor_threat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_senses.h"
#include "cgame/cg_debug.h"
#include "client/cl_debug.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_enthandle.h"
#include "game/path_find.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

// Zeroed at start-up, when not even group 0 counts as valid: Actor_ClearThreatBiasGroups has to
// run before the first Actor_ThreatBias, or the asserts there fail. A cell holds either a number
// added to the score or THREAT_IGNORE.
threat_bias_t g_threatBias;

namespace {

enum : int {
    THREAT_MEMORY = 10000,
    NEAR_DIST = 512,
    // Divided by SCRIPT_ENEMY_SCALE this is about 306783, so a script enemy with a threat below 1
    // can't outbid a favourite. A threat of exactly 1 is handled in Actor_UpdateThreat before any
    // scoring.
    FAVOURITE_SCORE = INT_MAX - 1,
    // Puts script's entityTargetThreat and the scores on one scale: a threat of 0.5 weighs as much
    // as a score of 3500.
    SCRIPT_ENEMY_SCALE = 7000,
    PATH_CHECK_AGE = 1000,
    SCORE_VISIBLE = 1000,
    SCORE_AWARE = 500,
    SCORE_KNOWN_RECENTLY = 250,
    SCORE_NO_COVER = 1000,
    SCORE_ATTACKER_EACH = -150,
    SCORE_ATTACKER_FLOOR = -1000,
    SCORE_OTHERS_TARGET = -10000,
    SCORE_CUR_WOUNDED = 1000,
    SCORE_CUR_AWARE = 500,
    // Less than the 250 of an enemy the actor is unaware of, but a recently known enemy also earns
    // SCORE_KNOWN_RECENTLY, so the two come to 450 against 250.
    SCORE_CUR_KNOWN_RECENTLY = 200,
    SCORE_CUR_UNAWARE = 250,
    SCORE_SUPPRESSED = -3000,
    SUBSTATE_UNATTACKABLE = 101,
    UNATTACKABLE_TIME = 5000,
    ENEMY_POS_FRESH = 2000,
    ALERT_ALERT = 2,
    ALERT_COMBAT = 3,
    PERK_NOT_TARGETED_BY_AI = 43,
    FL_NOTARGET = 0x4,
    CLIENT_FLAG_NOCLIP = 0x1,
};

constexpr float DIST_SCORE_RANGE = 2500.0f;
constexpr float DIST_SCORE_SCALE = 0.0008f;
constexpr float NEAR_GOAL_SQ = 64.0f * 64.0f;
constexpr float AT_NODE_HORIZONTAL_SQ = 37.5f * 37.5f;
constexpr float AT_NODE_HEIGHT = 80.0f;
constexpr float SUPPRESSED_DIST = 256.0f;
constexpr float WOUNDED_SHARE = 0.8f;
constexpr float SECONDARY_MIN_DIST = 15.0f;
constexpr float SECONDARY_MAX_DIST = 2048.0f;
constexpr float SECONDARY_SAME_DIR = 0.866f;
constexpr float SECONDARY_RATIO = 0.7f;

// One considered candidate, kept for the choice of secondary targets. The direction is flat and of
// unit length, or zero when the last known position is straight above, below or at the actor; dist
// is the full distance in three dimensions.
struct potential_target_t {
    game_entity_t *ent;
    int score;
    float dist;
    float dir[2];
    int32_t lastKnownNode;
};

// The values index the colour table in Actor_DrawThreatLine, so a new outcome needs a row there at
// the same place.
enum class ThreatOutcome { Skipped, NotGood, Scored, Chosen, Scripted };

constexpr float POTENTIAL_THREAT_LINE = 32.0f;
constexpr int DEBUG_FRAME_MSEC = 50;
constexpr float DEBUG_TEXT_SCALE = 0.5f;
constexpr float DEBUG_TEXT_LINE_STEP = 10.0f;
// The labels sit along the line near the candidate, so that those of several candidates part.
constexpr float DEBUG_TEXT_ALONG = 0.75f;
constexpr int DEBUG_TEXT_LINES = 10;

// The score's terms as the threat display shows them.
struct ThreatTerms {
    int biasGroup = 0;
    int bias = 0;
    int awareness = 0;
    bool visible = false;
    int noCover = 0;
    int dist = 0;
    int attacker = 0;
    int curBonus = 0;
    int suppressed = 0;
};

bool Actor_ThreatDebugOn(const actor_t *self)
{
    if (!Dvar_GetBool(ai_debugThreatSelection))
        return false;
    const int index = Dvar_GetInt(ai_debugEntIndex);
    // A negative index shows the display for every actor.
    return index < 0 || index == self->ent->s.number;
}

// The display lasts for the threat interval.
int Actor_ThreatDebugFrames()
{
    // An interval of 500 ms gives 10 frames; an interval of 0, or one under 50, still gives 1.
    return std::max(Dvar_GetInt(ai_threatUpdateInterval) / DEBUG_FRAME_MSEC, 1);
}

// One line from the actor to the candidate, coloured by what became of it, kept for the interval.
void Actor_DrawThreatLine(const actor_t *self, const game_entity_t *other, ThreatOutcome outcome)
{
    if (!Actor_ThreatDebugOn(self))
        return;
    static const float colours[][4] = {
        {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f},
    };
    CG_DebugLine(self->ent->r.currentOrigin, other->r.currentOrigin, colours[static_cast<int>(outcome)], 1,
                 Actor_ThreatDebugFrames());
}

// Lines of text along the actor's line to the candidate, one under the other.
struct ThreatText {
    char lines[DEBUG_TEXT_LINES][64];
    int count = 0;

    void add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Lines beyond the tenth are dropped, and vsnprintf cuts a line at 63 characters. The
        // score display uses nine lines, so it has room for one more term before DEBUG_TEXT_LINES
        // must grow.
        if (count == DEBUG_TEXT_LINES)
            return;
        va_list args;
        va_start(args, format);
        std::vsnprintf(lines[count++], sizeof(lines[0]), format, args);
        va_end(args);
    }
};

void Actor_DrawThreatText(const actor_t *self, const game_entity_t *other, const ThreatText &text,
                          float along = DEBUG_TEXT_ALONG)
{
    if (!Actor_ThreatDebugOn(self))
        return;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    vec3_t toOther;
    Vec3Sub(other->r.currentOrigin, self->ent->r.currentOrigin, toOther);
    vec3_t at;
    Vec3Mad(self->ent->r.currentOrigin, along, toOther, at);
    for (int i = 0; i < text.count; ++i) {
        CL_AddDebugString(at, white, DEBUG_TEXT_SCALE, text.lines[i], Actor_ThreatDebugFrames());
        // Steps down 0.5 * 10 = 5 units a line.
        at[2] -= DEBUG_TEXT_SCALE * DEBUG_TEXT_LINE_STEP;
    }
}

void Actor_DrawThreatLabel(const actor_t *self, const game_entity_t *other, const char *label)
{
    ThreatText text;
    text.add("%s", label);
    Actor_DrawThreatText(self, other, text);
}

void Actor_DrawThreatTerms(const actor_t *self, const game_entity_t *other, int score, float dist,
                           const ThreatTerms &t)
{
    if (!Actor_ThreatDebugOn(self))
        return;
    ThreatText text;
    // The figure in brackets is the score as a share of SCRIPT_ENEMY_SCALE, to be held against
    // entityTargetThreat: 4200 shows as 0.600.
    text.add("%s %d (%0.3f)", "Total:", score, static_cast<float>(score) / static_cast<float>(SCRIPT_ENEMY_SCALE));
    text.add("%s %d", "Bias", t.bias);
    text.add("%s %d", "BiasGroup", t.biasGroup);
    if (t.visible)
        text.add("%s %d (visible)", "Awareness", t.awareness);
    else
        text.add("%s %d", "Awareness", t.awareness);
    text.add("%s %d (%0.1f)", "Dist", t.dist, dist);
    text.add("%s %d", "No cover", t.noCover);
    text.add("%s %d", "Attacker", t.attacker);
    text.add("%s %d", "CurBonus", t.curBonus);
    text.add("%s %d", "Suppressed", t.suppressed);
    Actor_DrawThreatText(self, other, text);
}

void Actor_DrawPotentialThreat(const actor_t *self)
{
    if (!Dvar_GetBool(ai_showPotentialThreatDir) || !self->threat.potentialThreatEnabled)
        return;
    static const float colour[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    const float *from = self->ent->r.currentOrigin;
    const vec3_t to = {from[0] + self->threat.potentialThreatDir[0] * POTENTIAL_THREAT_LINE,
                       from[1] + self->threat.potentialThreatDir[1] * POTENTIAL_THREAT_LINE, from[2]};
    G_DebugLine(from, to, colour, 1);
}

bool Actor_RecentlySince(int stamp)
{
    // A stamp of 0 means it never happened. Without that test all such events would count as
    // recent during the level's first ten seconds, as 4000 - 0 is less than 10000.
    return stamp && level.time - stamp < THREAT_MEMORY;
}

path_node_t *Actor_OwnNode(actor_t *self)
{
    // The claimed node comes before the nearest one. The result can be null, which the callers
    // test for.
    return self->sentient->pClaimedNode ? self->sentient->pClaimedNode : Sentient_NearestNode(self->sentient);
}

// Why the candidate is never a choice; null when it may be one.
const char *Actor_ThreatSkipReason(actor_t *self, sentient_t *other, const sentient_info_t &info)
{
    game_entity_t *ent = other->ent;
    // A vehicle may be considered without a known position; anyone else must have been noticed at
    // least once.
    if (info.lastKnownPosTime <= 0 && !ent->vehicle)
        return "unaware";
    if (Actor_IsIgnoredSentient(self->sentient, other))
        return "ignoreme";
    game_client_t *client = ent->client;
    if (client && client->sess.sessionState != SESS_STATE_PLAYING)
        return "client not-playing";
    if (self->sentient->scriptOwner.isDefined() && self->sentient->scriptOwner.ent() == ent)
        return "client is owner";
    if (ent->actor)
        return "same owner so friendly";
    // The tests below read the player state, so a candidate without a client has passed them all
    // here.
    if (!client)
        return nullptr;
    if ((client->ps.eFlags & EF_VEHICLE) && !BG_GetVehicleDef(client->ps.vehicleDefIndex)->remoteControl)
        return "client in vehicle";
    // With perk_dogsAttackGhost on the perk gives no cover from any actor that gets here. With it
    // off the perk counts whether the player or his weapon carries it.
    if (!Dvar_GetBool(perk_dogsAttackGhost) && (BG_HasPerk(client->ps.perks, PERK_NOT_TARGETED_BY_AI) ||
                                               BG_WeaponHasPerk(client->ps.weapon, PERK_NOT_TARGETED_BY_AI)))
        return "client has ghost perk";
    if (client->clientFlags & CLIENT_FLAG_NOCLIP)
        return "client has no clip";
    return nullptr;
}

// Tries the cheapest answer first: the actor's present path ending within 64 units of the target,
// then the stored answer of the last search, and only then a new search.
bool Actor_PathLeadsTo(actor_t *self, sentient_t *other, sentient_info_t *info)
{
    const float *target = other->ent->r.currentOrigin;
    const path_t &path = self->navigation.Path;
    if (Actor_HasPath(self) && Vec3DistanceSq(path.vFinalGoal, target) <= NEAR_GOAL_SQ)
        return true;
    // A stored answer holds for 1000 ms even if either side has moved: one found at 5000 still
    // serves at 6000, and at 6001 the search runs again. A pathCheckTime of 0 means no search was
    // made yet.
    if (info->pathCheckTime && level.time - info->pathCheckTime <= PATH_CHECK_AGE)
        return info->pathExists != 0;
    // The search writes into a scratch path, so the path the actor is following stays as it is.
    // Being static it holds the last search's data and must be cleared before each use.
    static path_t scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    scratch.flags = PATH_SEARCH_ONLY;
    PathFindInput input = {};
    Path_InitFindInputFromActor(&input, self);
    input.pPath = &scratch;
    input.vStartPos = self->ent->r.currentOrigin;
    input.vGoalPos = target;
    input.searchEntNum = ENTITYNUM_NONE;
    input.bAllowNegotiationLinks = 1;
    info->pathCheckTime = level.time;
    info->pathExists = Path_FindPath(&input) ? 1 : 0;
    return info->pathExists != 0;
}

// In the zombies mode nobody is excluded here. Elsewhere a dog leaves out a target that already
// has its full number of attackers, unless that target is its own enemy, and no actor takes a
// target it can't reach.
bool Actor_ExcludedOutsideZombies(actor_t *self, sentient_t *other, sentient_info_t *info, bool isEnemy)
{
    if (Com_SessionMode_IsZombiesGame())
        return false;
    if (Actor_IsDogSpecies(self->species) && !isEnemy && other->attackerCount >= Dvar_GetInt(ai_maxAttackerCount))
        return true;
    return !Actor_PathLeadsTo(self, other, info);
}

bool Actor_StandsAtNode(const actor_t *self, const path_node_t *node)
{
    const float *origin = self->ent->r.currentOrigin;
    const float dx = node->constant.origin[0] - origin[0];
    const float dy = node->constant.origin[1] - origin[1];
    return dx * dx + dy * dy <= AT_NODE_HORIZONTAL_SQ && std::fabs(node->constant.origin[2] - origin[2]) <= AT_NODE_HEIGHT;
}

// Stands in for sight when the current enemy is not visible: the enemy must still be within 64
// units of where the actor last knew him, and the nodes of the two must see each other.
bool Actor_AwareOfEnemy(actor_t *self, sentient_t *other, const sentient_info_t &info)
{
    if (Vec3DistanceSq(other->ent->r.currentOrigin, info.vLastKnownPos) > NEAR_GOAL_SQ)
        return false;
    path_node_t *own = Actor_OwnNode(self);
    path_node_t *theirs = Sentient_NearestNode(other);
    return own && theirs && Path_NodesVisible(theirs, own);
}

int Actor_AttackerTerm(const actor_t *self, const sentient_t *other, bool isEnemy)
{
    // The actor counts among the attackers of its own enemy and must not be put off by itself.
    // With 3 attackers including this actor the term is 2 * -150 = -300.
    const int attackers = other->attackerCount - (isEnemy ? 1 : 0);
    // The larger of two negative numbers is the milder one, so this is a floor: 8 other attackers
    // would give -1200 and are held at -1000. The penalties below come on top of it and may go
    // lower.
    int term = std::max(SCORE_ATTACKER_EACH * attackers, int{SCORE_ATTACKER_FLOOR});
    if (other->syncedMeleeTarget.isDefined() && other->syncedMeleeTarget.ent() != self->ent)
        term += SCORE_OTHERS_TARGET;
    // Outside the zombies mode Actor_ExcludedOutsideZombies has already turned this case away, so
    // the penalty has its effect in that mode, where a crowded target is unattractive but still
    // possible.
    if (Actor_IsDogSpecies(self->species) && !isEnemy && attackers >= Dvar_GetInt(ai_maxAttackerCount))
        term += SCORE_OTHERS_TARGET;
    return term;
}

int Actor_CurrentEnemyBonus(const sentient_t *other, bool aware, bool knownRecently)
{
    if (!aware)
        return knownRecently ? SCORE_CUR_KNOWN_RECENTLY : SCORE_CUR_UNAWARE;
    const game_entity_t *ent = other->ent;
    // Only players count as wounded: 79 of 100 health is below the 0.8 share and earns 1000
    // instead of 500, which keeps the actor on a weakened player.
    const bool wounded = ent->client && static_cast<float>(ent->health) < WOUNDED_SHARE * static_cast<float>(ent->maxhealth);
    return wounded ? SCORE_CUR_WOUNDED : SCORE_CUR_AWARE;
}

int Actor_NoCoverTerm(actor_t *self, sentient_t *other, float dist)
{
    if (dist >= DIST_SCORE_RANGE)
        return 0;
    path_node_t *own = Actor_OwnNode(self);
    path_node_t *theirs = Sentient_NearestNode(other);
    // Cover is judged only when the actor really stands at its node, within 37.5 units sideways
    // and 80 in height. Otherwise the node says nothing about the actor's position.
    if (!own || !theirs || !Actor_StandsAtNode(self, own))
        return 0;
    return Path_NodeCoveredFrom(own, theirs) ? 0 : SCORE_NO_COVER;
}

void Actor_FillPotentialTarget(potential_target_t *target, actor_t *self, sentient_t *other, const sentient_info_t &info,
                               float dist)
{
    target->ent = other->ent;
    target->score = 0;
    target->dist = dist;
    target->dir[0] = info.vLastKnownPos[0] - self->ent->r.currentOrigin[0];
    target->dir[1] = info.vLastKnownPos[1] - self->ent->r.currentOrigin[1];
    const float len = std::sqrt(target->dir[0] * target->dir[0] + target->dir[1] * target->dir[1]);
    // With no flat distance the direction stays zero instead of being divided by zero, and
    // Actor_UpdateSecondaryTargets passes over such a target.
    if (len > 0.0f) {
        target->dir[0] /= len;
        target->dir[1] /= len;
    }
    target->lastKnownNode = info.pLastKnownNode;
}

// Returns THREAT_IGNORE for a candidate that must not be chosen, in which case the terms are only
// partly filled. For an unhurt current enemy in sight at 500 units, with no other attacker, no
// bias and no cover term, the sum is 1000 + 3200 + 500 = 4700.
int Actor_ScoreThreat(actor_t *self, sentient_t *other, float dist, ThreatTerms *t)
{
    sentient_info_t *info = Actor_GetSentientInfo(self, other);
    // A pacifist considers only those who attacked it within the last pacifistwait milliseconds.
    if (self->combat.pacifist &&
        !(info->iLastAttackMeTime && level.time - info->iLastAttackMeTime < self->combat.pacifistwait))
        return THREAT_IGNORE;
    t->biasGroup = Actor_ThreatBias(other->iThreatBiasGroupIndex, self->sentient->iThreatBiasGroupIndex);
    // Must leave before the sum: THREAT_IGNORE is INT_MIN, and adding a negative term to it would
    // overflow.
    if (t->biasGroup == THREAT_IGNORE)
        return THREAT_IGNORE;
    const bool isEnemy = Actor_GetTargetEntity(self) == other->ent;
    if (Actor_ExcludedOutsideZombies(self, other, info, isEnemy))
        return THREAT_IGNORE;
    t->visible = info->VisCache.bVisible != 0;
    // A recent sighting makes the actor aware of a newcomer, but not of its current enemy. For him
    // that alone gives the weaker knownRecently, unless Actor_AwareOfEnemy finds him still near
    // his last known position.
    const bool aware = t->visible || (!isEnemy && Actor_RecentlySince(info->lastKnownPosTime)) ||
                       (isEnemy && Actor_AwareOfEnemy(self, other, *info));
    const bool knownRecently = !aware && isEnemy && Actor_RecentlySince(info->lastKnownPosTime);
    t->bias = other->iThreatBias;
    t->awareness = t->visible ? SCORE_VISIBLE : aware ? SCORE_AWARE : knownRecently ? SCORE_KNOWN_RECENTLY : 0;
    t->noCover = Actor_NoCoverTerm(self, other, dist);
    // The score falls with the square of the distance: 5000 at 0 units, 3200 at 500, 1250 at 1250
    // and nothing from 2500 on.
    if (dist < DIST_SCORE_RANGE)
        t->dist = static_cast<int>(std::lround(DIST_SCORE_SCALE * (DIST_SCORE_RANGE - dist) * (DIST_SCORE_RANGE - dist)));
    t->attacker = Actor_AttackerTerm(self, other, isEnemy);
    if (isEnemy)
        t->curBonus = Actor_CurrentEnemyBonus(other, aware, knownRecently);
    // While the actor gives covering fire, targets beyond 256 units lose 3000, so those close by
    // win more easily.
    if (dist > SUPPRESSED_DIST && self->combat.providecoveringfire != 0.0f && self->anim.movemode <= 1)
        t->suppressed = SCORE_SUPPRESSED;
    return t->biasGroup + t->bias + t->awareness + t->noCover + t->dist + t->attacker + t->curBonus + t->suppressed;
}

// The state of one pass over the candidates. The starting value of best lies just above
// THREAT_IGNORE, so any ordinary score beats it. Once good is set, a candidate that is not good
// can no longer be chosen.
struct ThreatChoice {
    int best = INT_MIN + 1;
    game_entity_t *chosen = nullptr;
    bool good = false;
    potential_target_t targets[MAX_SENTIENTS];
    int targetCount = 0;
};

void Actor_ConsiderCandidate(actor_t *self, sentient_t *other, ThreatChoice *choice)
{
    sentient_info_t *info = Actor_GetSentientInfo(self, other);
    // The pending reaction is used up here even if the candidate is then skipped or loses, so it
    // can't come back at a later update.
    const int reaction = info->reactionPending;
    info->reactionPending = 0;
    if (const char *reason = Actor_ThreatSkipReason(self, other, *info)) {
        Actor_DrawThreatLine(self, other->ent, ThreatOutcome::Skipped);
        Actor_DrawThreatLabel(self, other->ent, reason);
        return;
    }
    const bool seen = Actor_RecentlySince(info->VisCache.iLastVisTime);
    const bool attacked = Actor_RecentlySince(info->iLastAttackMeTime);
    const float dist = Vec3Distance(info->vLastKnownPos, self->ent->r.currentOrigin);
    // Nearness alone makes a candidate good once good ones are required; before that, its position
    // must also have been learned within the last ten seconds.
    const bool near = dist < static_cast<float>(NEAR_DIST) && (choice->good || Actor_RecentlySince(info->lastKnownPosTime));
    // Actor_FlagEnemyUnattackable sets the time before which the candidate is at best a merely
    // known enemy, even in plain sight.
    const bool candidateGood = (seen || attacked || near) && level.time >= info->unattackableUntilTime;
    ASSERT(choice->targetCount < MAX_SENTIENTS);
    // Listed before the tests below, so a candidate that is turned down for the main choice can
    // still become a secondary target. Its score stays 0 if it is never scored.
    potential_target_t *target = &choice->targets[choice->targetCount++];
    Actor_FillPotentialTarget(target, self, other, *info, dist);
    if (choice->good && !candidateGood) {
        Actor_DrawThreatLine(self, other->ent, ThreatOutcome::NotGood);
        Actor_DrawThreatLabel(self, other->ent, "goodOnly");
        return;
    }
    ThreatTerms terms;
    const int score = Actor_ScoreThreat(self, other, dist, &terms);
    target->score = score;
    if (score == THREAT_IGNORE) {
        Actor_DrawThreatLine(self, other->ent, ThreatOutcome::Skipped);
        Actor_DrawThreatLabel(self, other->ent, "ignoreme");
        return;
    }
    Actor_DrawThreatLine(self, other->ent, ThreatOutcome::Scored);
    Actor_DrawThreatTerms(self, other->ent, score, dist, terms);
    const bool favourite = self->combat.favoriteenemy.isDefined() && self->combat.favoriteenemy.ent() == other->ent;
    // The first good candidate takes over from a merely known one whatever their scores; between
    // equals in this respect the higher score wins, and on a tie the earlier candidate stays. A
    // favourite wins over the score, but not over the goodOnly test above.
    if (score <= choice->best && (choice->good || !candidateGood) && !favourite)
        return;
    choice->best = favourite ? FAVOURITE_SCORE : score;
    choice->chosen = other->ent;
    // The bits gather over the pass: a candidate that leads for a while leaves its reaction behind
    // even when another overtakes it.
    self->combat.newEnemyReaction |= static_cast<uint8_t>(reaction);
    choice->good = candidateGood;
}

bool Actor_SecondaryApart(const float *dirA, float distA, const float *dirB, float distB)
{
    const float ratio = distA / distB;
    return dirA[0] * dirB[0] + dirA[1] * dirB[1] < SECONDARY_SAME_DIR || ratio <= SECONDARY_RATIO ||
           ratio >= 1.0f / SECONDARY_RATIO;
}

// Adds the target in a free slot when it is apart from the kept target closest to it in direction.
// Otherwise, or when the slots are full, it competes with that one target and replaces it only
// with a higher score.
void Actor_PlaceSecondary(actor_t *self, const potential_target_t &t, int *slotScores)
{
    actor_threat_t &threat = self->threat;
    int closest = 0;
    // Lower than any dot product of unit directions, so the first slot is always taken as the
    // closest to begin with.
    float closestDot = -2.0f;
    for (int i = 0; i < threat.numSecondaryTarget; ++i) {
        const float dot = threat.secondaryTarget[i].dir[0] * t.dir[0] + threat.secondaryTarget[i].dir[1] * t.dir[1];
        if (dot > closestDot) {
            closestDot = dot;
            closest = i;
        }
    }
    int slot = threat.numSecondaryTarget;
    if (threat.numSecondaryTarget) {
        const actor_secondary_target_t &near = threat.secondaryTarget[closest];
        if (threat.numSecondaryTarget == ACTOR_SECONDARY_TARGETS || !Actor_SecondaryApart(near.dir, near.dist, t.dir, t.dist)) {
            if (t.score <= slotScores[closest])
                return;
            slot = closest;
        }
    }
    if (slot == threat.numSecondaryTarget)
        ++threat.numSecondaryTarget;
    actor_secondary_target_t &st = threat.secondaryTarget[slot];
    st.ent.setEnt(t.ent);
    st.dir[0] = t.dir[0];
    st.dir[1] = t.dir[1];
    st.dist = t.dist;
    st.lastKnownNode = t.lastKnownNode;
    // slotScores runs parallel to secondaryTarget, so a change of slot has to write both.
    slotScores[slot] = t.score;
}

void Actor_UpdateSecondaryTargets(actor_t *self, const ThreatChoice &choice)
{
    actor_threat_t &threat = self->threat;
    // Reset first, so an actor left without an enemy also loses its old secondary targets.
    threat.numSecondaryTarget = 0;
    game_entity_t *enemy = Actor_GetTargetEntity(self);
    float enemyDir[2] = {0.0f, 0.0f};
    float enemyDist = 0.0f;
    if (enemy) {
        enemyDir[0] = enemy->r.currentOrigin[0] - self->ent->r.currentOrigin[0];
        enemyDir[1] = enemy->r.currentOrigin[1] - self->ent->r.currentOrigin[1];
        enemyDist = std::sqrt(enemyDir[0] * enemyDir[0] + enemyDir[1] * enemyDir[1]);
        if (enemyDist > 0.0f) {
            enemyDir[0] /= enemyDist;
            enemyDir[1] /= enemyDist;
        }
        int slotScores[ACTOR_SECONDARY_TARGETS] = {};
        for (int i = 0; i < choice.targetCount; ++i) {
            const potential_target_t &t = choice.targets[i];
            // The lower distance limit also keeps the division in Actor_SecondaryApart away from
            // zero. A target with no flat direction can't be compared by angle.
            if (t.ent == enemy || t.dist < SECONDARY_MIN_DIST || t.dist > SECONDARY_MAX_DIST ||
                (t.dir[0] == 0.0f && t.dir[1] == 0.0f))
                continue;
            if (Actor_SecondaryApart(enemyDir, enemyDist, t.dir, t.dist))
                Actor_PlaceSecondary(self, t, slotScores);
        }
    }
    // Holds until a secondary target lies more than 90 degrees away from the enemy's direction;
    // with no secondary targets it stays 1.
    threat.secondaryTargetsAhead = 1;
    for (int i = 0; i < threat.numSecondaryTarget; ++i) {
        const float *dir = threat.secondaryTarget[i].dir;
        if (dir[0] * enemyDir[0] + dir[1] * enemyDir[1] < 0.0f)
            threat.secondaryTargetsAhead = 0;
    }
}

void Actor_DrawThreatChoice(const actor_t *self, const ThreatChoice &choice, const game_entity_t *scriptEnemy)
{
    const bool scripted = choice.chosen == scriptEnemy;
    Actor_DrawThreatLine(self, choice.chosen, scripted ? ThreatOutcome::Scripted : ThreatOutcome::Chosen);
    ThreatText text;
    if (scripted)
        text.add("scripted enemy (%0.3f)", self->sentient->entityTargetThreat);
    else if (choice.best == FAVOURITE_SCORE)
        text.add("enemy");
    else
        text.add("enemy (%0.3f)", static_cast<float>(choice.best) / static_cast<float>(SCRIPT_ENEMY_SCALE));
    // At the end of the line, clear of the candidate's terms.
    Actor_DrawThreatText(self, choice.chosen, text, 1.0f);
}

} // namespace

bool Threat_UpdateDue(int32_t *nextTime)
{
    const int interval = Dvar_GetInt(ai_threatUpdateInterval);
    // Without an interval the choice is due at every call and the stored time is left alone.
    if (!interval)
        return true;
    int32_t &next = *nextTime;
    if (level.time < next)
        return false;
    next += interval;
    // After a long gap the missed updates are not made up for, but the phase is kept. With an
    // interval of 500, a stored time of 1230 and the level at 3100, next becomes 1730, then 230 +
    // 500 * 7 = 3730.
    if (level.time >= next)
        next = next % interval + interval * (level.time / interval + 1);
    return true;
}

void Actor_ClearThreatBiasGroups()
{
    // Zeroes the whole table, so group 0 has no bias towards itself. The count of 1 is what makes
    // group 0 pass the asserts in Actor_ThreatBias.
    std::memset(&g_threatBias, 0, sizeof(g_threatBias));
    g_threatBias.threatGroupCount = 1;
}

void Actor_ShutdownThreatBiasGroups()
{
    // Group 0 has no name, so the loop starts at 1. The references must be given up before the
    // clearing below wipes the names.
    for (int group = 1; group < g_threatBias.threatGroupCount; ++group) {
        if (g_threatBias.groupName[group])
            SL_RemoveRefToString(g_threatBias.groupName[group]);
    }
    Actor_ClearThreatBiasGroups();
}

int Actor_ThreatBias(int candidateGroup, int actorGroup)
{
    ASSERT(candidateGroup >= 0 && candidateGroup < g_threatBias.threatGroupCount);
    ASSERT(actorGroup >= 0 && actorGroup < g_threatBias.threatGroupCount);
    // The candidate's group picks the row and the actor's the column. Swapping the two reads how
    // the candidate's group regards the actor, which may be another value.
    return g_threatBias.threatTable[candidateGroup][actorGroup];
}

void Actor_InitThreatUpdateTime(actor_t *self)
{
    // Sets the time back by a random part of the interval, which spreads the actors' updates over
    // different frames. At 3100 with an interval of 500 and a draw of 270 it is 2730: the first
    // update is due at once and the next at 3230.
    const int interval = Dvar_GetInt(ai_threatUpdateInterval);
    self->threat.threatUpdateTime =
        interval ? interval * (level.time / interval) - G_RandomIntRange(0, interval) : 0;
}

bool Actor_IsIgnoredSentient(const sentient_t *self, const sentient_t *other)
{
    return other->bIgnoreMe || (other->ent->flags & FL_NOTARGET) ||
           Actor_ThreatBias(other->iThreatBiasGroupIndex, self->iThreatBiasGroupIndex) == THREAT_IGNORE;
}

int Actor_ThreatScore(actor_t *self, sentient_t *other, float dist)
{
    ThreatTerms terms;
    return Actor_ScoreThreat(self, other, dist, &terms);
}

void Actor_UpdateThreat(actor_t *self)
{
    const PixNamedEventScope event("Actor_UpdateThreat");
    if (!Threat_UpdateDue(&self->threat.threatUpdateTime))
        return;
    // Cleared up front, so the early returns below leave the actor without a good enemy on record.
    self->threat.hasGoodEnemy = 0;
    sentient_t *sentient = self->sentient;
    game_entity_t *scriptEnemy = Actor_GetScriptEnemy(self);
    // An actor that ignores everyone drops its enemy, except one that script gave it.
    if (sentient->bIgnoreAll) {
        game_entity_t *enemy = Actor_GetTargetEntity(self);
        if (enemy && enemy != scriptEnemy)
            Sentient_SetEnemy(sentient, nullptr);
        return;
    }
    // A threat of exactly 1 takes the script enemy outright, with no candidate looked at.
    if (scriptEnemy && sentient->entityTargetThreat == 1.0f) {
        Sentient_SetEnemy(sentient, scriptEnemy);
        return;
    }
    static ThreatChoice choice;
    // The static still holds the last actor's choice. Without this reset its chosen entity, best
    // score and target list would leak into this one.
    choice = ThreatChoice{};
    // Starting with good set makes the goodOnly test apply from the first candidate on.
    choice.good = self->combat.goodenemyonly != 0;
    const int mask = Sentient_EnemyTeamMask(sentient->eTeam);
    for (sentient_t *s = Sentient_FirstOnTeams(mask); s; s = Sentient_NextOnTeams(s, mask)) {
        if (s != sentient)
            Actor_ConsiderCandidate(self, s, &choice);
    }
    self->threat.hasGoodEnemy = choice.good ? 1 : 0;
    // With a best score of 3500 the script enemy needs a threat above 0.5. When no candidate was
    // chosen, best is so low that practically any threat is enough.
    if (scriptEnemy && sentient->entityTargetThreat > static_cast<float>(choice.best) / static_cast<float>(SCRIPT_ENEMY_SCALE))
        choice.chosen = scriptEnemy;
    Sentient_SetEnemy(sentient, choice.chosen);
    if (choice.chosen)
        Actor_DrawThreatChoice(self, choice, scriptEnemy);
    Actor_DrawPotentialThreat(self);
    if (Dvar_GetBool(ai_secondaryThreats))
        Actor_UpdateSecondaryTargets(self, choice);
}

void Actor_FlagEnemyUnattackable(actor_t *self)
{
    sentient_t *enemy = Actor_GetTargetSentient(self);
    // Only an actor whose current state is AIS_EXPOSED gives up on its enemy this way.
    if (!enemy || self->state.eState[self->state.stateLevel] != AIS_EXPOSED)
        return;
    // Flagged at 20000, the enemy can't count as good again until 25000. Until then another good
    // candidate takes his place whatever the scores.
    Actor_GetSentientInfo(self, enemy)->unattackableUntilTime = level.time + UNATTACKABLE_TIME;
    Actor_SetSubState(self, SUBSTATE_UNATTACKABLE);
}

// False while the actor's last known position of the other is under 2000 ms old; true once it is
// older, or when there is none.
bool Actor_EnemyPosFreshFor(actor_t *self, const sentient_t *other)
{
    const int known = Actor_GetSentientInfo(self, other)->lastKnownPosTime;
    return !(known > 0 && level.time - known < ENEMY_POS_FRESH);
}

void Actor_RaiseAlertLevel(actor_t *self)
{
    // Only ever raises the level, so an actor already in combat stays there.
    self->combat.alertlevel = std::max(self->combat.alertlevel, int{ALERT_ALERT});
}

void Actor_SetAlertCombat(actor_t *self)
{
    self->combat.alertlevel = ALERT_COMBAT;
}
