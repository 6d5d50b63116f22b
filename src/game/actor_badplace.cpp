/*
 * Keeps a fixed table of areas that actors should leave or path around, and runs the state in
 * which an actor flees from one. Making a place adds its counts to the path links, marks the
 * actors inside it and trims paths that cross it; removing it takes the same counts off again.
 * Removal is mostly deferred: a place is flagged first, and BadPlace_Frame frees it on its next
 * run. The flee state looks for a claimable node outside the places, first along the current path
 * and then around the actor. Clearing inBadPlace is what ends that state and sends the actor to
 * AIS_EXPOSED.
 */
#include "game/actor_badplace.h"
#include "game/actor_events.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "game/actor_dvars.h"
#include "game/actor_animscript.h"
#include "game/actor_damage.h"
#include "game/actor_goal.h"
#include "game/actor_orient.h"
#include "game/actor_team_move.h"
#include "game/actor_think.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/path_claims.h"
#include "game/path_query.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

badplace_t g_badplaces[MAX_BADPLACES];

namespace {

// The arguments of a BadPlace_Create call held until the next BadPlace_Frame. A nonzero name
// carries its own string reference for that time.
struct pending_badplace_t {
    badplace_shape_t shape;
    unsigned int name;
    int duration;
    int teamflags;
    int type;
};

// Parallel to g_badplaces by index. A flagged place still counts as in use, for links and for
// queries alike, until BadPlace_Frame removes it.
uint8_t s_removeFlags[MAX_BADPLACES];
// One past the last record a place was made in since the table was cleared: the frame's passes
// stop there (an idle level has none).
int s_usedEnd;
pending_badplace_t s_pending[BADPLACE_MAX_PENDING];
int s_pendingCount;

constexpr float BADPLACE_POINT_RADIUS = 15.0f;
constexpr float BADPLACE_SEGMENT_MARGIN = 30.0f;
constexpr float BADPLACE_FLEE_MARGIN = 100.0f;
constexpr float BADPLACE_FLEE_HEIGHT = 80.0f;
constexpr int BADPLACE_FLEE_CANDIDATES = 256;
constexpr float BADPLACE_NEAR_NODE = 32.0f;
constexpr float COMBAT_NODE_FACTOR = 0.9f;
constexpr int RANDOM_MAX = 32767;

bool InUse(const badplace_t &place)
{
    return place.type != BADPLACE_FREE;
}

bool IsArcType(int type)
{
    return type == BADPLACE_ARC || type == BADPLACE_REALLY_BAD || type == BADPLACE_LIMITED_ARC;
}

void UnhandledType(int type)
{
    ASSERT_MSG(false, "unhandled bad place type %i", type);
}


bool IsFullCylinder(const path_badplace_arc_t &arc)
{
    // An exact comparison: only the pair 0 and 360 is a full cylinder, and other spans are handled
    // as arcs.
    return arc.angle0 == 0.0f && arc.angle1 == 360.0f;
}

// Zeroing the name makes a second call harmless, which lets BadPlace_Shutdown call this on every
// record, free ones included.
void ReleaseName(badplace_t *place)
{
    if (place->name)
        SL_RemoveRefToString(place->name);
    place->name = 0;
}

void RemovePlace(badplace_t *place)
{
    // Must come before the type is cleared, because BadPlace_UpdateLinks picks the path function
    // by type and takes off the counts for the stored shape.
    BadPlace_UpdateLinks(place, -1);
    place->type = BADPLACE_FREE;
    ReleaseName(place);
}

// A flagged record that is taken again loses its old shape's counts first, so no link keeps a
// count of a place that is gone.
void EvictForReuse(badplace_t *place)
{
    if (InUse(*place))
        RemovePlace(place);
    // A flag left over from the old place would make the next BadPlace_Frame remove the new one.
    s_removeFlags[place - g_badplaces] = 0;
}

badplace_t *FindNamed(unsigned int name)
{
    for (badplace_t &place : g_badplaces) {
        if (InUse(place) && place.name == name)
            return &place;
    }
    return nullptr;
}

// Chooses the record to give up when the table is full: the really bad place that ends soonest, or
// record 0 if there is none of that type.
badplace_t *ReallyBadNearestExpiry()
{
    badplace_t *best = nullptr;
    for (badplace_t &place : g_badplaces) {
        if (place.type == BADPLACE_REALLY_BAD && (!best || place.endtime - level.time < best->endtime - level.time))
            best = &place;
    }
    return best ? best : &g_badplaces[0];
}

// Passes with a chance that grows with awareness: at 0.5 the draw must not exceed 16383.5. Each
// call draws anew, so two tests in the same think can disagree.
bool AwarenessDraw(const actor_t *self)
{
    return static_cast<float>(G_Random()) <= self->badplaceawareness * static_cast<float>(RANDOM_MAX);
}

bool PlaceHoldsActor(const badplace_t &place, const actor_t *self)
{
    if (place.type == BADPLACE_BRUSH)
        return SV_EntityTouchesBox(self->ent->r.absmin, self->ent->r.absmax, place.shape.brush.ent);
    const path_badplace_arc_t &a = place.shape.arc;
    return Actor_IsPointInArc(self, a.origin, a.radius, a.angle0, a.angle1, a.halfHeight);
}

bool PlaceHoldsPoint(const badplace_t &place, const vec3_t point)
{
    if (place.type == BADPLACE_BRUSH)
        return SV_EntityTouchesBox(point, point, place.shape.brush.ent);
    const path_badplace_arc_t &a = place.shape.arc;
    // For arcs the point is given a radius of 15, while the brush test above uses a box of no
    // size.
    return Vec3InArc(point, BADPLACE_POINT_RADIUS, a.origin, a.radius, a.angle0, a.angle1, a.halfHeight);
}

bool PlaceHoldsNode(const badplace_t &place, const path_node_t *node)
{
    if (place.type == BADPLACE_BRUSH)
        return SV_EntityTouchesBox(node->constant.origin, node->constant.origin, place.shape.brush.ent);
    const path_badplace_arc_t &a = place.shape.arc;
    return Path_NodeInArc(node, a.origin, a.radius, a.angle0, a.angle1, a.halfHeight);
}

bool InAnyPlace(const actor_t *self)
{
    for (const badplace_t &place : g_badplaces) {
        if (InUse(place) && PlaceHoldsActor(place, self))
            return true;
    }
    return false;
}

bool OnPlaceTeams(const badplace_t &place, const actor_t *self)
{
    // One bit per team number: team 2 tests bit 4, so flags of 6 cover teams 1 and 2.
    return (place.teamflags & (1 << self->sentient->eTeam)) != 0;
}

// A new place marks the actors of its teams that it holds, weighed by their awareness.
void MarkActorsInside(const badplace_t &place)
{
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        // The awareness draw comes last, so a random number is used up only for living actors on
        // the place's teams.
        if (Actor_IsDying(actor) || !OnPlaceTeams(place, actor) || !AwarenessDraw(actor))
            continue;
        if (PlaceHoldsActor(place, actor))
            actor->inBadPlace = place.type == BADPLACE_REALLY_BAD ? ACTOR_BADPLACE_REALLY_BAD : ACTOR_BADPLACE_NORMAL;
    }
}

// Paths that now cross a bad place of the actor's team end before it.
void TrimActorPaths()
{
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        if (Actor_HasPath(actor) && actor->species != AI_SPECIES_BIGDOG && !Actor_IsDying(actor))
            Path_TrimAtBadPlace(&actor->navigation.Path, actor->sentient->eTeam);
    }
}

// After a removal, a fleeing actor that fails its draw or stands in no place loses its mark, and
// Actor_BadPlace_FleeThink then moves it to AIS_EXPOSED. Teams are not considered here.
void RecheckFleeingActors()
{
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        if (actor->state.eState[actor->state.stateLevel] != AIS_BADPLACE)
            continue;
        if (!AwarenessDraw(actor) || !InAnyPlace(actor))
            actor->inBadPlace = ACTOR_BADPLACE_NONE;
    }
}

void DrawArcPlace(const path_badplace_arc_t &arc)
{
    const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    const vec4_t orange = {0.75f, 0.525f, 0.0f, 1.0f};
    // An arc stored with radius 0 is drawn with the default radius of the bad place event, which
    // is kept squared.
    const float radius = arc.radius != 0.0f ? arc.radius : std::sqrt(Actor_EventDefaultRadiusSqrd(AI_EV_BADPLACE_ARC));
    if (IsFullCylinder(arc)) {
        vec3_t at = {arc.origin[0], arc.origin[1], arc.origin[2]};
        G_DebugCircle(at, radius, red, 0, true, 1);
        for (const float side : {-1.0f, 1.0f}) {
            at[2] = arc.origin[2] + side * arc.halfHeight;
            G_DebugCircle(at, radius, orange, 0, true, 1);
        }
        return;
    }
    const float bottom = arc.origin[2] - arc.halfHeight;
    for (const float z : {bottom, bottom + 2.0f * arc.halfHeight}) {
        const vec3_t centre = {arc.origin[0], arc.origin[1], z};
        G_DebugArc(centre, radius, arc.angle0, arc.angle1, red, 0, 1);
        for (const float yaw : {arc.angle0, arc.angle1}) {
            const float a = yaw * (static_cast<float>(M_PI) / 180.0f);
            const vec3_t end = {centre[0] + std::cos(a) * radius, centre[1] + std::sin(a) * radius, z};
            G_DebugLine(centre, end, red, 0);
        }
    }
}

void DrawBrushPlace(const game_entity_t *brush)
{
    const vec4_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    G_DebugBrush(brush, red, 0, 1);
}

} // namespace

void BadPlace_RegisterStatics()
{
    track_static_alloc(g_badplaces, sizeof(g_badplaces), "g_badplaces", TRACK_AI);
}

// Drops the records without releasing names or taking counts off the links. BadPlace_Shutdown
// therefore gives back the string references of both the table and the pending list before it
// calls this.
void BadPlace_Clear()
{
    std::memset(g_badplaces, 0, sizeof(g_badplaces));
    std::memset(s_removeFlags, 0, sizeof(s_removeFlags));
    s_pendingCount = 0;
    s_usedEnd = 0;
}

void BadPlace_Shutdown()
{
    for (badplace_t &place : g_badplaces)
        ReleaseName(&place);
    for (int i = 0; i < s_pendingCount; ++i) {
        if (s_pending[i].name)
            SL_RemoveRefToString(s_pending[i].name);
    }
    BadPlace_Clear();
}

// Reserves a record and fills in only its name and end time. The record still reads as free until
// BadPlace_Create sets the type, so the caller must finish it before another allocation.
badplace_t *BadPlace_Alloc(int duration, unsigned int name)
{
    if (name) {
        if (badplace_t *old = FindNamed(name))
            s_removeFlags[old - g_badplaces] = 1;
    }
    // A named place with no positive duration keeps this value and does not expire, since no level
    // time can exceed it. It lasts until it is removed by name, replaced or evicted.
    int endtime = INT_MAX;
    if (duration > 0) {
        endtime = level.time + duration;
        if (duration < BADPLACE_PING_MS) {
            Com_Printf(CON_CHANNEL_AI,
                       "WARNING: A badplace was created with duration [%.2f second], which is less than the ping "
                       "time [%.2f second]\n",
                       static_cast<double>(duration) / 1000.0, static_cast<double>(BADPLACE_PING_MS) / 1000.0);
        }
    } else if (!name) {
        Scr_Error(SCRIPTINSTANCE_SERVER, "anonymous bad places must have a duration", false);
        return nullptr;
    }
    badplace_t *place = nullptr;
    for (badplace_t &candidate : g_badplaces) {
        if (!InUse(candidate) && !s_removeFlags[&candidate - g_badplaces]) {
            place = &candidate;
            break;
        }
    }
    if (!place) {
        place = ReallyBadNearestExpiry();
        EvictForReuse(place);
    }
    // Grows to cover the record: taking index 4 raises it to at least 5. It does not shrink when
    // places go, only when the table is cleared.
    s_usedEnd = std::max(s_usedEnd, static_cast<int>(place - g_badplaces) + 1);
    // This reference belongs to the record and is given back by ReleaseName.
    if (name)
        SL_AddRefToString(name);
    place->name = static_cast<uint16_t>(name);
    place->endtime = endtime;
    return place;
}

// Returns null when bad places are switched off or the allocation is refused, so callers must be
// ready for no place. The shape is copied into the record.
badplace_t *BadPlace_Create(const badplace_shape_t *shape, unsigned int name, int duration, int teamflags, int type)
{
    if (!Dvar_GetBool(ai_enableBadPlaces))
        return nullptr;
    ASSERT(teamflags > 0 && teamflags < 32);
    ASSERT(type > BADPLACE_FREE && type <= BADPLACE_LIMITED_ARC);
    badplace_t *place = BadPlace_Alloc(duration, name);
    if (!place)
        return nullptr;
    place->type = static_cast<uint8_t>(type);
    place->teamflags = static_cast<uint8_t>(teamflags);
    place->shape = *shape;
    place->starttime = level.time;
    place->linkLimit = BADPLACE_LINK_LIMIT;
    // Needs type, teams, shape and linkLimit already stored. Removal reads the same fields to
    // subtract the counts, so they must not change while the place is in use.
    BadPlace_UpdateLinks(place, 1);
    MarkActorsInside(*place);
    TrimActorPaths();
    return place;
}

// True means the place was found and flagged, not that it is gone; it keeps its effect until the
// next BadPlace_Frame.
bool BadPlace_Remove(unsigned int name)
{
    badplace_t *place = FindNamed(name);
    if (!place)
        return false;
    s_removeFlags[place - g_badplaces] = 1;
    return true;
}

void BadPlace_Pend(const badplace_shape_t *shape, unsigned int name, int duration, int teamflags, int type)
{
    ASSERT(type == BADPLACE_REALLY_BAD);
    ASSERT(duration > 0 || name); // the frame that makes it runs no script to raise an error in
    ASSERT(s_pendingCount < BADPLACE_MAX_PENDING);
    // Keeps the string alive while the request waits. BadPlace_Frame releases it after
    // BadPlace_Create has taken a reference of its own.
    if (name)
        SL_AddRefToString(name);
    s_pending[s_pendingCount++] = {*shape, name, duration, teamflags, type};
}

// A delta of 1 adds the place to the path links and -1 takes it off, so each place needs exactly
// one call of each kind for the counts to balance.
void BadPlace_UpdateLinks(const badplace_t *place, int delta)
{
    switch (place->type) {
    case BADPLACE_ARC:
    case BADPLACE_REALLY_BAD:
        Path_BadPlaceArcSweep(&place->shape.arc, place->teamflags, delta);
        break;
    case BADPLACE_BRUSH:
        Path_BadPlaceBrush(place->shape.brush.ent, place->teamflags, delta);
        break;
    case BADPLACE_LIMITED_ARC:
        Path_BadPlaceArcFlood(&place->shape.arc, place->teamflags, delta, place->linkLimit);
        break;
    default:
        UnhandledType(place->type);
    }
}

// Frees the places flagged since the last run, then makes the pending ones, then flags those that
// have expired. An expired place thus survives one more run: with an end time of 5000 it is
// flagged by a run at 5050 and removed by the one after.
void BadPlace_Frame()
{
    bool removed = false;
    for (int i = 0; i < s_usedEnd; ++i) {
        if (s_removeFlags[i] && InUse(g_badplaces[i])) {
            RemovePlace(&g_badplaces[i]);
            removed = true;
        }
    }
    // Cleared before the pending places are made, because making one can flag an older place of
    // the same name, and that flag must last until the next run.
    std::memset(s_removeFlags, 0, sizeof(s_removeFlags));
    const int pending = s_pendingCount;
    for (int i = 0; i < pending; ++i) {
        const pending_badplace_t &p = s_pending[i];
        BadPlace_Create(&p.shape, p.name, p.duration, p.teamflags, p.type);
        if (p.name)
            SL_RemoveRefToString(p.name);
    }
    s_pendingCount = 0;
    // s_usedEnd is read again here, since the places just made may have raised it.
    for (int i = 0; i < s_usedEnd; ++i) {
        if (InUse(g_badplaces[i]) && g_badplaces[i].endtime < level.time)
            s_removeFlags[i] = 1;
    }
    // Done after the pending places exist, so an actor standing in a new one can keep its mark.
    if (removed)
        RecheckFleeingActors();
}

// Considers only full cylinders of the plain arc type on the given teams. A segment with no
// horizontal length is reported as not crossing.
bool BadPlace_SegmentCrossesCylinder(const vec3_t start, const vec3_t end, int teamFlags)
{
    if (start[0] == end[0] && start[1] == end[1])
        return false;
    for (const badplace_t &place : g_badplaces) {
        if (place.type != BADPLACE_ARC || !(place.teamflags & teamFlags) || !IsFullCylinder(place.shape.arc))
            continue;
        const path_badplace_arc_t &a = place.shape.arc;
        const float top = a.origin[2] + a.halfHeight;
        const float bottom = a.origin[2] - a.halfHeight;
        // Skips a place only if both ends lie above it or both below. With origin height 100 and
        // half height 40, ends at 150 and 160 are skipped, while ends at 150 and 50 go on to the
        // flat distance test.
        if ((start[2] > top && end[2] > top) || (start[2] < bottom && end[2] < bottom))
            continue;
        // The margin widens the cylinder: a radius of 100 gives a reach of 130, compared as 16900
        // against the squared distance.
        const float reach = a.radius + BADPLACE_SEGMENT_MARGIN;
        if (Path_SegmentDistSq2D(start, end, a.origin) < reach * reach)
            return true;
    }
    return false;
}

bool BadPlace_PointInAny(const vec3_t point)
{
    for (const badplace_t &place : g_badplaces) {
        if (InUse(place) && PlaceHoldsPoint(place, point))
            return true;
    }
    return false;
}

bool BadPlace_NodeInAny(const path_node_t *node)
{
    for (const badplace_t &place : g_badplaces) {
        if (InUse(place) && PlaceHoldsNode(place, node))
            return true;
    }
    return false;
}

// Returns -1 when no place is in use, which FindFleeNode takes as nothing to flee from.
float BadPlace_LargestRadius()
{
    float largest = -1.0f;
    for (const badplace_t &place : g_badplaces) {
        if (InUse(place))
            largest = std::max(largest, place.type == BADPLACE_BRUSH ? place.shape.brush.radius : place.shape.arc.radius);
    }
    return largest;
}

void BadPlace_DebugDraw()
{
    for (const badplace_t &place : g_badplaces) {
        if (!InUse(place))
            continue;
        if (IsArcType(place.type))
            DrawArcPlace(place.shape.arc);
        else if (place.type == BADPLACE_BRUSH)
            DrawBrushPlace(place.shape.brush.ent);
        else
            UnhandledType(place.type);
    }
}

bool Actor_InBadPlace(actor_t *self)
{
    return AwarenessDraw(self) && InAnyPlace(self);
}

namespace {

// The cost is a weighted squared distance in a straight line, not the length of a path.
struct flee_candidate_t {
    path_node_t *node;
    float cost;
};

bool IsFleeNode(actor_t *self, path_node_t *node)
{
    return !BadPlace_NodeInAny(node) && Path_CanClaimNode(node, self->sentient);
}

bool TakeFleeNode(actor_t *self, path_node_t *node)
{
    // The path is found before anything is claimed, so a failure leaves the actor's claim and keep
    // flags as they were here.
    if (!Actor_FindPathToNode(self, node))
        return false;
    self->keepclaimednode = 0;
    self->keepclaimednodeifvalid = 0;
    Sentient_ClaimNode(self->sentient, node);
    return true;
}

// The first safe node still ahead on the path, from the point being walked to toward the goal.
bool FleeAlongPath(actor_t *self)
{
    const path_t &path = self->navigation.Path;
    for (int n = path.wPathLen - 1; n >= 0; --n) {
        // A negative number marks a path point that is not a node, so it cannot be claimed.
        if (path.pts[n].iNodeNum < 0)
            continue;
        path_node_t *node = Path_ConvertIndexToNode(path.pts[n].iNodeNum);
        // The first suitable node decides. If no path to it is found, the rest of the path is not
        // tried and FindFleeNode goes on to the nodes around the actor.
        if (IsFleeNode(self, node))
            return TakeFleeNode(self, node);
    }
    return false;
}

// Fills out with distinct claimable nodes, cheapest first, and returns their count. The caller's
// array needs room for BADPLACE_FLEE_CANDIDATES entries, as the query can return that many.
int CollectFleeNodes(actor_t *self, float distance, flee_candidate_t *out)
{
    static path_query_result_t found[BADPLACE_FLEE_CANDIDATES];
    const float *origin = self->ent->r.currentOrigin;
    const int count = Path_NodesInCylinder(origin, nullptr, distance, BADPLACE_FLEE_HEIGHT, found,
                                           BADPLACE_FLEE_CANDIDATES, -2, 0);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        path_node_t *node = found[i].node;
        const bool seen = std::any_of(out, out + kept, [node](const flee_candidate_t &c) { return c.node == node; });
        if (seen || !IsFleeNode(self, node))
            continue;
        const float distSq = Vec3DistanceSq(node->constant.origin, origin);
        // Combat nodes get a small advantage. The factor applies to squared distance, so one at
        // 100 units costs 9000 and beats a plain node at 95 units, which costs 9025.
        out[kept++] = {node, Path_IsCombatNode(node) ? distSq * COMBAT_NODE_FACTOR : distSq};
    }
    std::sort(out, out + kept, [](const flee_candidate_t &a, const flee_candidate_t &b) { return a.cost < b.cost; });
    return kept;
}

bool FindFleeNode(actor_t *self)
{
    const float largest = BadPlace_LargestRadius();
    if (largest < 0.0f)
        return false;
    // The search widens with the largest place in the table, wherever that place is: a radius of
    // 200 searches 300 units around the actor.
    const float distance = largest + BADPLACE_FLEE_MARGIN;
    ASSERT(distance > 0.0f);
    if (Actor_HasPath(self) && FleeAlongPath(self))
        return true;
    static flee_candidate_t candidates[BADPLACE_FLEE_CANDIDATES];
    const int count = CollectFleeNodes(self, distance, candidates);
    // Tried in order of cost, so path finding stops at the first node that can be reached.
    for (int i = 0; i < count; ++i) {
        if (TakeFleeNode(self, candidates[i].node))
            return true;
    }
    return false;
}

} // namespace

// Enters the state even if no node is found. The cleared mark then makes Actor_BadPlace_FleeThink
// leave for AIS_EXPOSED.
bool Actor_BadPlace_Flee_Start(actor_t *self, int)
{
    if (!FindFleeNode(self))
        self->inBadPlace = ACTOR_BADPLACE_NONE;
    return true;
}

// While the actor is marked and has a path, it keeps moving. Once the path is gone it tests its
// position again and either picks another node or clears the mark and leaves the state.
actor_think_result_t Actor_BadPlace_FleeThink(actor_t *self)
{
    const PixNamedEventScope event("fleethink");
    if (self->inBadPlace) {
        Actor_PreThink(self);
        self->debugThinkName = "badplace_flee";
        if (Actor_HasPath(self)) {
            Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
            self->navigation.teammovewaittime = 0;
            Actor_MoveAlongPathWithTeam(self, -1, false, false);
            // Blocked by a close actor or a pile-up, the actor gives up this path, so the next
            // think goes on to the position test and a new search.
            if (self->navigation.pCloseEnt.isDefined() || self->navigation.pPileUpActor)
                Actor_ClearPath(self);
            Actor_PostThink(self);
            return ACTOR_THINK_DONE;
        }
        if (Actor_InBadPlace(self)) {
            // The actor reached its claimed node, within 32 units, and is still in a bad place.
            // The node is ruled out for its team for a time before the search below runs.
            if (Actor_IsNearClaimedNode(self, BADPLACE_NEAR_NODE))
                Path_MarkNodeInvalidForTeam(self->sentient->pClaimedNode, self->sentient->eTeam, ACTOR_BAD_NODE_TIME);
            if (FindFleeNode(self)) {
                // The new path is only set up in this think; the actor starts along it in the next
                // one, through the branch above.
                Actor_AnimCombatOrStop(self);
                Actor_PostThink(self);
                return ACTOR_THINK_DONE;
            }
        }
        // Reached when the actor is out of the places, fails its awareness draw or finds no node
        // to flee to.
        self->inBadPlace = ACTOR_BADPLACE_NONE;
    }
    Actor_SetState(self, AIS_EXPOSED);
    // Unlike the two exits above, this one runs no Actor_PostThink and asks for the think to be
    // repeated in the new state.
    return ACTOR_THINK_REPEAT;
}
