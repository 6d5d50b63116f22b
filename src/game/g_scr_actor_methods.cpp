/*
 * Handlers for the methods a server script calls on an actor. A handler resolves the entity
 * reference to an actor, reads its arguments by position, then changes fields of the actor, its
 * sentient or its entity, or asks the sight, threat and path code, and pushes a result if it has
 * one. Goal setters write the script goal and raise goalChanged, while goal tests read the code
 * goal. The allowed stances live outside the actor in a table indexed by actor slot, so a slot has
 * to be reset before a new actor uses it.
 */
#include "game/g_scr_actor_methods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/actor_damage.h"
#include "game/actor_exposed_dog.h"
#include "game/actor_goal.h"
#include "game/actor_motion.h"
#include "game/actor_navigation.h"
#include "game/actor_orient.h"
#include "game/actor_senses.h"
#include "game/actor_spawner.h"
#include "game/actor_state.h"
#include "game/actor_threat.h"
#include "game/g_client_view.h"
#include "game/g_local.h"
#include "game/g_tagging.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/path_find.h"
#include "game/path_query.h"
#include "game/pathnode.h"
#include "game/pathnode_script.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// The three bits of kStances together: 1 + 2 + 4.
constexpr int kAllStances = 7;
// Five bits, one more than the four species ActorCmd_SetTalkToSpecies can name, so "all" covers
// more than the names do one by one.
constexpr int kAllSpecies = 0x1F;
constexpr int32_t kFlagNoKnockback = 8;
constexpr int32_t kObstacleFlag = 0x4000000;

// What the methods keep of an actor beyond its record.
struct actor_script_state_t {
    int allowedStances;
};
// Static storage starts at zero, a mask that allows no stance, so Actor_ResetScriptSlot must run
// before a slot's mask is read.
std::array<actor_script_state_t, MAX_ACTORS> s_scriptState;

actor_script_state_t &StateOf(const actor_t *actor)
{
    return s_scriptState[Actor_GetIndex(actor)];
}

// A stance's script name and its mask bit. The bits are tested against the masks from the path
// code, so both must use the same numbering.
struct StanceName {
    const char *name;
    int bit;
};
const StanceName kStances[] = {{"stand", 1}, {"crouch", 2}, {"prone", 4}};

// Zero means the name is unknown; callers test for it, since no real stance has an empty bit. The
// match is case-sensitive.
int StanceBit(const char *name)
{
    for (const StanceName &row : kStances) {
        if (!std::strcmp(name, row.name))
            return row.bit;
    }
    return 0;
}

// Tests the entity's axis-aligned world bounds, not its exact shape. A point lying on a face
// counts as inside.
bool BoxHolds(const game_entity_t *volume, const float *p)
{
    for (int i = 0; i < 3; ++i) {
        if (p[i] < volume->r.absmin[i] || p[i] > volume->r.absmax[i])
            return false;
    }
    return true;
}

// The volume must hold the goal position; a fixed-node actor is reported.
void SetGoalVolume(actor_t *actor, game_entity_t *volume)
{
    // The stored goal position is what gets tested, so a caller that wants a new position must
    // write it before calling.
    const float *p = actor->goal.scriptGoal.pos;
    if (!BoxHolds(volume, p)) {
        Scr_Errorf(kInst, "cannot set goal volume which does not contain goal position (goal pt %f, %f, %f)", p[0],
                   p[1], p[2]);
        return;
    }
    if (actor->goal.fixednode)
        Com_Printf(CON_CHANNEL_AI, "Setting goal volume for fixed node AI: %d\n", actor->ent->s.number);
    actor->goal.scriptGoal.volume = volume;
    // Raised only after the volume is accepted; a refused volume leaves both the old volume and
    // this flag as they were.
    actor->goal.goalChanged = 1;
}


// Names what a move touched. ENTITYNUM_NONE must be answered first, as it stands for no entity;
// anything real without the obstacle flag, other actors included, reads as "world".
const char *HitKind(int entnum)
{
    if (entnum == ENTITYNUM_NONE)
        return "none";
    return (g_entities[entnum].flags & kObstacleFlag) ? "obstacle" : "world";
}

// Moves the entity and the actor's physics origin together and stops the actor. The caller passes
// the squared distance and the linked state because the distance can no longer be measured once
// the origin is set. With null angles the facing is left alone.
void TeleportTo(actor_t *actor, const vec3_t origin, const float *angles, float distSq, bool scriptAngles,
                bool linked)
{
    game_entity_t *ent = actor->ent;
    G_SetEntityOrigin(ent, origin);
    Vec3Copy(origin, actor->Physics.vOrigin);
    Vec3Clear(actor->Physics.vVelocity);
    // The goal is evaluated again when the new place lies outside the code goal or the move
    // exceeds 10 units (10 squared is 100). A shorter hop inside the goal keeps the current plan.
    if (!Actor_PointInGoal(origin, &actor->goal.codeGoal) || distSq > 100.0f)
        actor->goal.goalChanged = 1;
    if (angles) {
        G_SetEntityAngles(ent, angles);
        Actor_SetDesiredAngles(&actor->orientation.codeOrient, angles[0], angles[1]);
        // The script's own orientation follows only in a teleport that was not forced, and only in
        // mode 1; otherwise it keeps the angles it had.
        if (scriptAngles && actor->orientation.scriptOrient.eMode == 1)
            Actor_SetDesiredAngles(&actor->orientation.scriptOrient, angles[0], angles[1]);
        Actor_SetBodyYaw(actor, angles[1]);
    }
    // An actor carried by another entity keeps its path and node.
    if (linked || distSq <= 100.0f)
        return;
    // After more than 10 units the cached nearest node and the path describe the old place, so
    // both are dropped.
    Sentient_InvalidateNearestNode(actor->sentient);
    Actor_ClearPath(actor);
}

// The first player entity's eye, when it has a sentient.
bool PlayerEye(vec3_t eye, int *entnum)
{
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse || ent->classname != scr_const.player)
            continue;
        // The search ends at the first player entity even when it is unusable; later players are
        // not tried. The outputs are written only when the result is true.
        if (!ent->sentient || !ent->client)
            return false;
        G_GetPlayerEyeOrigin(&ent->client->ps, eye);
        *entnum = i;
        return true;
    }
    return false;
}

// Decides whether an unforced teleport may go ahead, and logs the reason when it may not. Moves of
// up to 10 units are judged by the path's stopping time, longer ones by what the player can see.
bool TeleportRefused(actor_t *actor, const vec3_t origin, float distSq)
{
    const int number = actor->ent->s.number;
    if (distSq <= 100.0f) {
        // A short move is refused only while the actor eases to a stop at its path's end.
        if (!Actor_HasPath(actor) || actor->navigation.Path.iPathEndTime <= level.time)
            return false;
        Com_DPrintf(CON_CHANNEL_AI, "Teleport failed because actor (%i) in mid-stopping.\n", number);
        return true;
    }
    vec3_t eye;
    int player = ENTITYNUM_NONE;
    // With no usable player nobody can notice the jump, so it is allowed.
    if (!PlayerEye(eye, &player))
        return false;
    // Both ends are tested: the player must see neither the actor appear here nor, in the next
    // test, vanish from its present origin.
    if (Actor_PlayerCanSeePoint(eye, origin, player, number)) {
        Com_DPrintf(CON_CHANNEL_AI, "Teleport (of actor %i) failed because player could see goal pos.\n", number);
        return true;
    }
    if (Actor_PlayerCanSeePoint(eye, actor->ent->r.currentOrigin, player, number)) {
        Com_DPrintf(CON_CHANNEL_AI, "Teleport failed because player could see actor (%i).\n", number);
        return true;
    }
    return false;
}

// Shared body of the two teleport methods, pushing true when the actor moved and false when the
// move was refused. Forcing skips the refusal test and leaves the script's orientation alone.
void RunTeleport(scr_entref_t entref, bool force)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    vec3_t angles;
    const bool hasAngles = Scr_HasParam(kInst, 1);
    if (hasAngles)
        Scr_GetVector(kInst, 1, angles);
    game_entity_t *ent = actor->ent;
    // Measured before anything moves, as the refusal test, the teleport bit and the path reset all
    // depend on the old origin.
    const float distSq = Vec3DistanceSq(origin, ent->r.currentOrigin);
    const bool linked = G_EntIsLinked(ent);
    // A linked actor skips the refusal test even when not forced, and flips the teleport bit
    // whatever the distance.
    if (linked) {
        // The bit is toggled, not set, so that two teleports in a row each show up as a change.
        ent->s.lerp.eFlags ^= EF_TELEPORT_BIT;
    } else if (!force) {
        if (TeleportRefused(actor, origin, distSq)) {
            Scr_AddBool(kInst, false);
            return;
        }
        // 16384 is 128 squared: an unforced move of 100 units leaves the bit alone, one of 200
        // flips it. A forced move of an unlinked actor does not touch it.
        if (distSq > 16384.0f)
            ent->s.lerp.eFlags ^= EF_TELEPORT_BIT;
    }
    TeleportTo(actor, origin, hasAngles ? angles : nullptr, distSq, !force, linked);
    Scr_AddBool(kInst, true);
}

} // namespace

// Turns a script reference into its actor, or raises a script error and returns null. Callers must
// test the result before using it.
actor_t *Actor_GetSelf(scr_entref_t entref)
{
    // Class 0 is required, and the number is checked against MAX_GENTITIES before it indexes
    // g_entities. An entity without an actor falls through to the error.
    if (entref.classnum == 0 && entref.entnum < MAX_GENTITIES) {
        if (actor_t *actor = g_entities[entref.entnum].actor)
            return actor;
    }
    Scr_ObjectError(kInst, "not an actor");
    return nullptr;
}

void Actor_ResetScriptState()
{
    for (int i = 0; i < MAX_ACTORS; ++i)
        Actor_ResetScriptSlot(i);
    // Custom animation slots are reset only here, not in Actor_ResetScriptSlot, so taking a single
    // slot for a new actor does not clear them.
    Actor_ResetCustomSlots();
}

// Gives the slot all stances and no arrival motion, so a new actor inherits nothing from the
// slot's previous owner.
void Actor_ResetScriptSlot(int index)
{
    s_scriptState[index] = {kAllStances};
    Actor_ResetArrivalMotion(index);
}

int Actor_GetAllowedStances(const actor_t *actor)
{
    return StateOf(actor).allowedStances;
}

void ActorCmd_CanSee(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *ent = GScr_GetEntity(0);
    // Remembered sightings exist only for sentients; other entities get a plain sight test, and
    // the latency argument is not read.
    if (!ent->sentient) {
        Scr_AddBool(kInst, Actor_CanSeeEntity(actor, ent));
        return;
    }
    // The default is the actor's own latency but at least 250: 100 becomes 250, while 600 stays. A
    // value given by the script is used as it is, even below 250.
    const int latency = Scr_GetOptionalInt(kInst, 1, std::max(actor->sight.sightlatency, 250));
    Scr_AddBool(kInst, Actor_CanSeeSentient(actor, ent->sentient, latency));
}

// For a sentient, asks whether it was seen within the given time. Other entities have no sighting
// record, so the time is read but has no effect and the answer is about the present.
void ActorCmd_SeeRecently(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *ent = GScr_GetEntity(0);
    const int msec = Scr_GetMsec(kInst, 1);
    if (ent->sentient)
        Scr_AddBool(kInst, Actor_SawSentientWithin(actor, ent->sentient, msec));
    else
        Scr_AddBool(kInst, Actor_CanSeeEntity(actor, ent));
}

void ActorCmd_LastKnownTime(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *ent = GScr_GetEntity(0);
    // The per-actor record read below is looked up by sentient, so an entity without one gets an
    // error and the answer 0.
    if (!ent->sentient) {
        Scr_Error(kInst, "'LastKnownTime' must be call on sentients\n", false);
        Scr_AddInt(kInst, 0);
        return;
    }
    Scr_AddInt(kInst, Actor_GetSentientInfo(actor, ent->sentient)->lastKnownPosTime);
}

void ActorCmd_LastKnownPos(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t pos;
    Actor_GetBelievedPos(actor, GScr_GetEntity(0), 0, pos);
    Scr_AddVector(kInst, pos);
}

void ActorCmd_Teleport(scr_entref_t entref)
{
    RunTeleport(entref, false);
}

void ActorCmd_ForceTeleport(scr_entref_t entref)
{
    RunTeleport(entref, true);
}

void ActorCmd_IsPathDirect(scr_entref_t entref)
{
    // Pushes 1 only when there is a path and its look-ahead has reached the path's end; an actor
    // without a path gets 0.
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddInt(kInst, Actor_HasPath(actor) && (actor->navigation.Path.flags & PATH_LOOKAHEAD_AT_END) ? 1 : 0);
}

// Builds the mask from as many names as the script passes: "stand" and "crouch" give 1 | 2 = 3. An
// unknown name is printed and adds nothing, while the valid names beside it still count.
void ActorCmd_AllowedStances(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    int stances = 0;
    for (unsigned int i = 0; i < Scr_GetNumParam(kInst); ++i) {
        const char *name = Scr_GetString(kInst, i);
        const int bit = StanceBit(name);
        if (!bit)
            Com_PrintError(CON_CHANNEL_SCRIPT, "invalid stance '%s' in allowedStances()\n", name);
        stances |= bit;
    }
    if (!stances) {
        // An empty mask would leave the actor no stance at all, so all three are restored before
        // the error is raised.
        StateOf(actor).allowedStances = kAllStances;
        Scr_Error(kInst, "no allowed stances given", false);
        return;
    }
    StateOf(actor).allowedStances = stances;
}

// Answers whether a stance is open to the actor now, combining the script's mask with the limits
// of its path, or of its claimed node when it has no path and stands near that node.
void ActorCmd_IsStanceAllowed(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const char *name = Scr_GetString(kInst, 0);
    const int bit = StanceBit(name);
    if (!bit) {
        Scr_Errorf(kInst, "invalid stance '%s' in isStanceAllowed()\n", name);
        return;
    }
    const int allowed = StateOf(actor).allowedStances;
    // With neither a path nor a claimed node nearby, only the script's mask limits the answer.
    int limit = kAllStances;
    const path_node_t *claimed = actor->sentient->pClaimedNode;
    if (Actor_HasPath(actor))
        limit = Path_GetAllowedStances(&actor->navigation.Path);
    else if (claimed && Actor_PointNearNode(actor->ent->r.currentOrigin, claimed))
        limit = Path_GetNodeAllowedStances(claimed);
    const int both = allowed & limit;
    // If the two masks share nothing, the script's mask wins. Allowed 3 with limit 6 leaves 2, so
    // only "crouch" passes; allowed 1 with limit 6 leaves 0, so the test falls back to 1 and
    // "stand" passes.
    Scr_AddInt(kInst, ((both ? both : allowed) & bit) ? 1 : 0);
}

void ActorCmd_TraverseMode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    static const char *const modes[] = {"gravity", "nogravity", "noclip"};
    const char *name = Scr_GetString(kInst, 0);
    for (int i = 0; i < 3; ++i) {
        if (!std::strcmp(name, modes[i])) {
            // Modes are numbered from 1 in the order of the table: "gravity" is 1, "nogravity" 2
            // and "noclip" 3. Reordering the names would change what is stored.
            actor->eTraverseMode = i + 1;
            return;
        }
    }
    Scr_Error(kInst, "traverseMode must be 'gravity', 'nogravity', or 'noclip'\n", false);
}

void ActorCmd_GetHitEntType(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddString(kInst, HitKind(actor->Physics.iHitEntnum));
}

void ActorCmd_GetHitYaw(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // The normal is used only when something was hit; without this test the yaw would come from a
    // normal that belongs to no current hit.
    if (actor->Physics.iHitEntnum == ENTITYNUM_NONE) {
        Scr_Error(kInst, "nothing was hit", false);
        return;
    }
    const float *n = actor->Physics.vHitNormal;
    // The normal is negated to give the yaw that faces into the surface, in degrees from -180 to
    // 180. A normal of (0, -1) gives atan2(1, 0), which is 90.
    Scr_AddFloat(kInst, std::atan2(-n[1], -n[0]) * (180.0f / static_cast<float>(M_PI)));
}

void ActorCmd_GetGroundEntType(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddString(kInst, HitKind(actor->Physics.wGroundEntNum));
}

// The length is the number of path points, not a distance; PathPointNode uses the same field as
// its index limit.
void ActorCmd_GetPathLength(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddInt(kInst, Actor_HasPath(actor) ? actor->navigation.Path.wPathLen : 0);
}

void ActorCmd_PushPlayer(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // Pushing is the absence of a clip bit: a nonzero argument removes the player bit from the
    // actor's clip mask, and zero puts it back.
    if (Scr_GetInt(kInst, 0))
        actor->Physics.iClipMask &= ~static_cast<uint32_t>(ACTOR_CLIP_PLAYER_CLIP);
    else
        actor->Physics.iClipMask |= ACTOR_CLIP_PLAYER_CLIP;
}

// The goal setters keep node, position and entity goals apart: a node goal drops the goal entity,
// a position drops both node and entity, and an entity drops the node.
void ActorCmd_SetGoalNode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    path_node_t *node = Scr_GetPathnode(0);
    actor_goal_t &goal = actor->goal.scriptGoal;
    Vec3Copy(node->constant.origin, goal.pos);
    goal.node = node;
    actor->goal.scriptGoalEnt.setEnt(nullptr);
    actor->goal.goalChanged = 1;
    // A node without links cannot be reached along the path graph, so this is printed as a hint,
    // except for nodes flagged as deliberately unlinked. The goal is set either way.
    if (!node->constant.totalLinkCount && !(node->constant.spawnflags & PNF_DONTLINK)) {
        const float *o = node->constant.origin;
        Com_Printf(CON_CHANNEL_AI, "AI %d's goal node at (%0.f, %0.f, %0.f) does not have any path links\n",
                   actor->ent->s.number, o[0], o[1], o[2]);
    }
}

void ActorCmd_SetGoalPos(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    actor_goal_t &goal = actor->goal.scriptGoal;
    Scr_GetVector(kInst, 0, goal.pos);
    // The angle is optional; when it is left out, the goal keeps the angle it already had.
    if (Scr_HasParam(kInst, 1))
        Scr_GetVector(kInst, 1, goal.angle);
    goal.node = nullptr;
    actor->goal.scriptGoalEnt.setEnt(nullptr);
    actor->goal.goalChanged = 1;
}

void ActorCmd_SetGoalEntity(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // The goal position is not written here; only the entity handle is stored and the goal marked
    // as changed.
    actor->goal.scriptGoalEnt.setEnt(GScr_GetEntity(0));
    actor->goal.scriptGoal.node = nullptr;
    actor->goal.goalChanged = 1;
}

void ActorCmd_SetGoalVolume(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *volume = GScr_GetEntity(0);
    // A goal entity and a goal volume exclude each other here: the script has to replace the
    // entity with a node or position goal first.
    if (actor->goal.scriptGoalEnt.isDefined()) {
        Scr_Error(kInst, "cannot set goal volume when a goal entity is set", false);
        return;
    }
    SetGoalVolume(actor, volume);
}

void ActorCmd_GetGoalVolume(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    // Without a volume nothing is pushed, so the script receives no value.
    if (actor && actor->goal.scriptGoal.volume)
        GScr_AddEntity(actor->goal.scriptGoal.volume);
}

void ActorCmd_ClearGoalVolume(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        actor->goal.scriptGoal.volume = nullptr;
}

void ActorCmd_SetFixedNodeSafeVolume(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *volume = GScr_GetEntity(0);
    // The handle and fixedNodeValue form a pair: both are set here, and
    // ActorCmd_ClearFixedNodeSafeVolume resets both.
    actor->goal.fixedNodeSafeVolume.setEnt(volume);
    // The volume test reads the safe radius squared; the script's "fixednodesaferadius" stays.
    const float dx = std::max(std::fabs(volume->r.mins[0]), std::fabs(volume->r.maxs[0]));
    // The larger extent on each axis is taken, so an off-centre box is still covered, and height
    // is ignored. Mins (-30, -40) with maxs (20, 40) give 30 and 40, and so 900 + 1600 = 2500.
    const float dy = std::max(std::fabs(volume->r.mins[1]), std::fabs(volume->r.maxs[1]));
    actor->goal.fixedNodeValue = dx * dx + dy * dy;
}

void ActorCmd_GetFixedNodeSafeVolume(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (actor && actor->goal.fixedNodeSafeVolume.isDefined())
        GScr_AddEntity(actor->goal.fixedNodeSafeVolume.ent());
}

void ActorCmd_ClearFixedNodeSafeVolume(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    actor->goal.fixedNodeSafeVolume.setEnt(nullptr);
    actor->goal.fixedNodeValue = 0.0f;
}

void ActorCmd_IsInGoal(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    // This reads the code goal, not the script goal the setters write, so a goal set just before
    // may not show in the answer yet.
    Scr_AddBool(kInst, Actor_PointInGoal(point, &actor->goal.codeGoal));
}

void ActorCmd_SetRunToPos(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    // Must be worked out before the copy below overwrites the old point. Setting the same point
    // again while it is pending sends no notify, so a script may repeat the call each frame
    // without waking its waiters.
    const bool changed = !actor->arrivalPending || point[0] != actor->arrivalPos[0] ||
                         point[1] != actor->arrivalPos[1] || point[2] != actor->arrivalPos[2];
    Vec3Copy(point, actor->arrivalPos);
    actor->arrivalPending = 1;
    if (changed)
        GScr_Notify(actor->ent, scr_const.goal_changed, 0);
}

// Only the pending mark is dropped and the point stays stored; the next ActorCmd_SetRunToPos
// notifies even if it names the same point.
void ActorCmd_ClearRunToPos(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        actor->arrivalPending = 0;
}

void ActorCmd_NearNode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    path_node_t *node = Scr_GetPathnode(0);
    Scr_AddBool(kInst, Actor_PointNearNode(actor->ent->r.currentOrigin, node));
}

void ActorCmd_NearClaimNode(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddBool(kInst, Actor_AtClaimedNode(actor));
}

void ActorCmd_AtDangerousNode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const path_node_t *node = actor->sentient->pClaimedNode;
    // All three must hold: a claimed node, the actor being at it, and danger for the actor's own
    // team. The null test comes first because the danger query takes the node.
    Scr_AddBool(kInst, node && Actor_AtClaimedNode(actor) && Path_IsDangerous(node, actor->sentient->eTeam));
}

void ActorCmd_GetEnemyInfo(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // An entity that is not a sentient is passed over silently; ActorCmd_GetPerfectInfo does the
    // same work but raises an error for it.
    if (game_entity_t *ent = GScr_GetEntity(0); ent->sentient)
        Actor_GetPerfectInfo(actor, ent->sentient);
}

void ActorCmd_GetPerfectInfo(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *ent = GScr_GetEntity(0);
    if (!ent->sentient) {
        Scr_Error(kInst, "Entity provided to GetPerfectInfo is not a sentient", false);
        return;
    }
    Actor_GetPerfectInfo(actor, ent->sentient);
}

void ActorCmd_FlagEnemyUnattackable(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_FlagEnemyUnattackable(actor);
}

void ActorCmd_SetFlashbangImmunity(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        actor->combat.flashbangimmunity = Scr_GetInt(kInst, 0) ? 1 : 0;
}

void ActorCmd_SetFlashBanged(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const bool on = Scr_GetInt(kInst, 0) != 0;
    // The strength is optional and defaults to 1.0.
    Actor_SetFlashBanged(actor, on, Scr_GetOptionalFloat(kInst, 1, 1.0f));
}

void ActorCmd_GetFlashBangedStrength(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddFloat(kInst, actor->combat.flashBangStrength);
}

// Replaces the whole set of species the actor talks to; calls do not add up. No argument leaves
// the bits at zero, which clears the set.
void ActorCmd_SetTalkToSpecies(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    int bits = 0;
    if (Scr_GetNumParam(kInst)) {
        static const char *const species[] = {"dog", "bigdog", "zombie", "zombie_dog"};
        const char *name = Scr_GetString(kInst, 0);
        if (!std::strcmp(name, "all"))
            bits = kAllSpecies;
        for (int i = 0; i < 4; ++i) {
            // A species' bit follows its place in the table: "zombie" is third, so it gives 1 << 2
            // = 4. The order must match the flag layout.
            if (!std::strcmp(name, species[i]))
                bits = 1 << i;
        }
    }
    // The old species bits are masked out before the new ones are shifted in, so the actor's other
    // flags survive.
    actor->flags = (actor->flags & ~static_cast<uint32_t>(ACTOR_FLAG_TALK_TO_ALL)) |
                   (static_cast<uint32_t>(bits) << ACTOR_FLAG_TALK_TO_SPECIES_SHIFT);
}

void ActorCmd_AllowPitchAngle(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        actor->orientation.bAllowPitch = Scr_GetInt(kInst, 0) ? 1 : 0;
}

void ActorCmd_Knockback(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // The entity flag means no knockback, so switching knockback on clears it. Only exactly 1
    // switches it on; any other number switches it off.
    if (Scr_GetInt(kInst, 0) == 1)
        actor->ent->flags &= ~kFlagNoKnockback;
    else
        actor->ent->flags |= kFlagNoKnockback;
}

void ActorCmd_GetDeltaTurnYaw(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // A script may ask any actor; only dogs turn by it.
    if (!Actor_IsDogSpecies(actor->species)) {
        Scr_Error(kInst, "getdeltaturnyaw is only for dogs", false);
        return;
    }
    Scr_AddFloat(kInst, Actor_GetDeltaTurnYaw(actor));
}

void ActorCmd_IsInScriptedState(scr_entref_t entref)
{
    // Looks through the whole state stack, so a scripted animation or negotiation lying under
    // another state still counts.
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddBool(kInst, Actor_IsStateOnStack(actor, AIS_SCRIPTEDANIM) || Actor_IsStateOnStack(actor, AIS_NEGOTIATION));
}

void ActorCmd_SetEntityOwner(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *owner = GScr_GetEntity(0);
    // The owner is held twice, on the sentient and on the entity; setting and clearing write both
    // so that they agree.
    actor->sentient->scriptOwner.setEnt(owner);
    actor->ent->r.ownerNum.setEnt(owner);
}

void ActorCmd_ClearEntityOwner(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    actor->sentient->scriptOwner.setEnt(nullptr);
    actor->ent->r.ownerNum.setEnt(nullptr);
}

void ActorCmd_PopAIState(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_PopState(actor);
}

void ActorCmd_SetFreeCameraLockOnAllowed(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        actor->ent->s.lerp.u.actor.freeCameraLockOnAllowed = Scr_GetInt(kInst, 0) ? 1 : 0;
}

namespace {

constexpr int32_t kFlagNoPhysics = 0x2000;

// The index of a name is the mode number stored in the actor, so the order must follow the mode
// enumeration and the length must equal AI_ANIM_MODE_COUNT.
const char *const kAnimModes[] = {"none",  "normal",    "pos deltas",    "angle deltas",   "gravity", "noclip",
                                  "nogravity", "zonly_physics", "nophysics", "point relative", "slide"};

// The path point's node, or null.
path_node_t *PathPointNode(const actor_t *actor, int index)
{
    const path_t &path = actor->navigation.Path;
    // Rejects an index outside the path's points; the node number is then checked too, as a point
    // need not refer to a node.
    if (index < 0 || index >= path.wPathLen)
        return nullptr;
    const int node = path.pts[index].iNodeNum;
    return node >= 0 && static_cast<uint32_t>(node) < g_path.actualNodeCount ? &g_pathData.nodes[node] : nullptr;
}

// Pushes the node at the path's negotiation index plus the offset, or nothing if there is no path,
// no negotiation ahead or no node at that point.
void AddNegotiationNode(scr_entref_t entref, int offset)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor || !Actor_HasPath(actor) || actor->navigation.Path.wNegotiationStartNode <= 0)
        return;
    if (path_node_t *node = PathPointNode(actor, actor->navigation.Path.wNegotiationStartNode + offset))
        Scr_AddPathnode(node);
}

} // namespace

void ActorCmd_AnimMode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const char *name = Scr_GetString(kInst, 0);
    int mode = -1;
    for (int i = 0; i < AI_ANIM_MODE_COUNT; ++i) {
        if (!std::strcmp(name, kAnimModes[i]))
            mode = i;
    }
    // An unknown name is refused before anything changes, so the path and the old mode survive a
    // bad call.
    if (mode < 0) {
        Scr_Error(kInst, "illegal call to animmode()\n", false);
        return;
    }
    // Changing the mode also drops the path unless the script passes 0 as the second argument;
    // AI_ANIM_UNKNOWN keeps the path in either case.
    const bool clearPath = Scr_GetOptionalInt(kInst, 1, 1) != 0;
    if (mode != AI_ANIM_UNKNOWN && clearPath)
        Actor_ClearPath(actor);
    actor->anim.eAnimMode = mode;
    // The entity flag must mirror the mode, so every mode other than nophysics clears it again.
    if (mode == AI_ANIM_NOPHYSICS)
        actor->ent->flags |= kFlagNoPhysics;
    else
        actor->ent->flags &= ~kFlagNoPhysics;
}

void ActorCmd_CalcPathLength(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t goal;
    Scr_GetVector(kInst, 0, goal);
    // The search works on the actor itself and the count is read back from the actor's own path,
    // so this is more than a query. The result is a number of points, or 0 without a path.
    Actor_FindPathToPoint(actor, goal, nullptr, false);
    Scr_AddInt(kInst, Actor_HasPath(actor) ? actor->navigation.Path.wPathLen : 0);
}

void ActorCmd_GetNegotiationStartNode(scr_entref_t entref)
{
    // Path points are stored from the goal backwards, so the start of a negotiation has the higher
    // index. With a negotiation index of 3, the start is point 4 and the end is point 3.
    AddNegotiationNode(entref, 1);
}

void ActorCmd_GetNegotiationEndNode(scr_entref_t entref)
{
    AddNegotiationNode(entref, 0);
}

void ActorCmd_CanSeePathGoal(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // Point 0 is the goal end of the path. If that point has no node, the answer is 0 even though
    // a path exists.
    path_node_t *goal = Actor_HasPath(actor) ? PathPointNode(actor, 0) : nullptr;
    path_node_t *from = Sentient_NearestNode(actor->sentient);
    // Visibility is asked between nodes, with the actor represented by the node nearest to it, so
    // the answer is only as fine as the node graph.
    Scr_AddInt(kInst, goal && from && Path_NodesVisible(from, goal) ? 1 : 0);
}

void ActorCmd_CanAttackEnemyNode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    sentient_t *enemy = Actor_GetTargetSentient(actor);
    path_node_t *mine = Sentient_NearestNode(actor->sentient);
    // Without a current target there is no second node, and the answer is 0.
    path_node_t *theirs = enemy ? Sentient_NearestNode(enemy) : nullptr;
    Scr_AddInt(kInst, mine && theirs && Path_NodesVisible(mine, theirs) ? 1 : 0);
}

// Makes the volume the goal and derives the goal's position, radius and height from its bounds,
// where ActorCmd_SetGoalVolume keeps the goal the script had set.
void ActorCmd_SetGoalVolumeAuto(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *volume = GScr_GetEntity(0);
    if (actor->goal.scriptGoalEnt.isDefined()) {
        Scr_Error(kInst, "cannot set goal volume when a goal entity is set", false);
        return;
    }
    actor_goal_t &goal = actor->goal.scriptGoal;
    const float *o = volume->r.currentOrigin;
    const float *corner = volume->r.absmax;
    // Written before SetGoalVolume is called, because that function tests this position against
    // the volume.
    Vec3Copy(o, goal.pos);
    goal.node = nullptr;
    const float flat = std::sqrt((corner[0] - o[0]) * (corner[0] - o[0]) + (corner[1] - o[1]) * (corner[1] - o[1]));
    // The radius is the flat distance from origin to upper corner plus 15, and at least 64. A
    // corner 30 and 40 away gives 50 + 15 = 65; one 10 and 10 away gives about 29, raised to 64.
    goal.radius = std::max(flat + 15.0f, 64.0f);
    goal.height = corner[2] - o[2] + 24.0f;
    SetGoalVolume(actor, volume);
}

void ActorCmd_NearClaimNodeAndAngle(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const path_node_t *node = actor->sentient->pClaimedNode;
    // Facing matters only at the claimed node; with no claim, or away from it, the answer is false
    // at once.
    if (!node || !Actor_AtClaimedNode(actor)) {
        Scr_AddBool(kInst, false);
        return;
    }
    float facing = actor->anim.usecombatscriptatcover ? node->constant.yaw : Path_GetNodeYawForCover(node);
    // fmod keeps the sign of its input, so a negative yaw needs a full turn added: -90 becomes
    // 270.
    facing = std::fmod(facing, 360.0f);
    if (facing < 0.0f)
        facing += 360.0f;
    Scr_AddBool(kInst, std::fabs(actor->ent->r.currentAngles[1] - facing) < 15.0f);
}

void ActorCmd_ClearEnemy(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    if (sentient_t *enemy = Actor_GetTargetSentient(actor)) {
        // Done while the actor still has its target, since the record is found through that
        // sentient.
        Actor_GetSentientInfo(actor, enemy)->lastKnownPosTime = 0;
        Actor_ClearLikelyEnemyPathNode(actor);
    }
    // The script's target is dropped only when it is also the current target; a script target that
    // differs from it stays in force.
    if (actor->sentient->scriptTargetEnt.isDefined() && actor->sentient->targetEnt.isDefined() &&
        actor->sentient->scriptTargetEnt.ent() == actor->sentient->targetEnt.ent())
        actor->sentient->scriptTargetEnt.setEnt(nullptr);
    Sentient_SetEnemy(actor->sentient, nullptr);
}

void ActorCmd_SetEntityTarget(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    game_entity_t *target = GScr_GetEntity(0);
    // The target becomes the actor's enemy, which is never itself.
    if (target == actor->ent)
        Scr_ParamError(kInst, 0, "an actor cannot target itself");
    const unsigned int args = Scr_GetNumParam(kInst);
    // The weight is limited to 0 through 1 and is 1 when left out. The optional tag name defaults
    // to 0.
    const float weight = args > 1 ? std::clamp(Scr_GetFloat(kInst, 1), 0.0f, 1.0f) : 1.0f;
    const unsigned int tag = args > 2 ? Scr_GetConstLowercaseString(kInst, 2) : 0;
    Sentient_SetScriptTarget(actor->sentient, target, weight, tag);
}

void ActorCmd_ClearEntityTarget(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Sentient_ClearScriptTarget(actor->sentient);
}

void ActorCmd_SetPotentialThreat(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // The argument is a yaw in degrees and is stored as a flat unit vector: 90 becomes (0, 1).
    // Clearing the threat only drops the enabled mark and leaves the vector.
    const float yaw = Scr_GetFloat(kInst, 0) * (static_cast<float>(M_PI) / 180.0f);
    actor->threat.potentialThreatEnabled = 1;
    actor->threat.potentialThreatDir[0] = std::cos(yaw);
    actor->threat.potentialThreatDir[1] = std::sin(yaw);
}

void ActorCmd_ClearPotentialThreat(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        actor->threat.potentialThreatEnabled = 0;
}

void ActorCmd_IsKnownEnemyInRadius(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    Scr_AddInt(kInst, Actor_FindHostileInArea(actor, nullptr, point, Scr_GetFloat(kInst, 1)) ? 0 : 1);
}

void ActorCmd_IsKnownEnemyInVolume(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    Scr_AddInt(kInst, Actor_FindHostileInArea(actor, GScr_GetEntity(0), zero, 0.0f) ? 0 : 1);
}

void ActorCmd_ClearMoveHistory(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_ClearMoveHistory(actor);
}

namespace {

float Yaw(const float *dir)
{
    return std::atan2(dir[1], dir[0]) * (180.0f / static_cast<float>(M_PI));
}

// Folds an angle into -180 up to but not including 180. For 270: 450 modulo 360 is 90, and less
// 180 gives -90. For -190: -10 is raised to 350, giving 170.
float NormalizedDelta(float yaw)
{
    yaw = std::fmod(yaw + 180.0f, 360.0f);
    if (yaw < 0.0f)
        yaw += 360.0f;
    return yaw - 180.0f;
}

} // namespace

// Gives the direction of movement relative to the way the body faces. Velocity is used first, then
// the path's look-ahead direction, and 0 when neither is available.
void ActorCmd_GetMotionAngle(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const float *v = actor->Physics.vVelocity;
    float yaw;
    // Compares squared flat speed, so below 1 unit per second the velocity is taken as too small
    // to give a direction. Vertical speed does not count.
    if (v[0] * v[0] + v[1] * v[1] >= 1.0f)
        yaw = Yaw(v);
    else if (Actor_HasPath(actor))
        yaw = Yaw(actor->navigation.Path.lookaheadDir);
    else {
        Scr_AddFloat(kInst, 0.0f);
        return;
    }
    Scr_AddFloat(kInst, NormalizedDelta(yaw - actor->ent->r.currentAngles[1]));
}

void ActorCmd_LerpPosition(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    // The origin is written directly, so this is allowed only in the mode where physics does not
    // move the actor.
    if (actor->anim.eAnimMode != AI_ANIM_NOPHYSICS) {
        Scr_Error(kInst, "cannot lerp position if animMode is not 'nophysics'", false);
        return;
    }
    vec3_t origin;
    vec3_t angles;
    Scr_GetVector(kInst, 0, origin);
    Scr_GetVector(kInst, 1, angles);
    game_entity_t *ent = actor->ent;
    G_SetEntityAngles(ent, angles);
    Actor_SetDesiredYaw(&actor->orientation.codeOrient, angles[1]);
    // The velocity is taken from the old origin, so this must come before the entity is moved.
    // Moving 3 units along an axis gives 3 * 20 = 60 on it.
    for (int i = 0; i < 3; ++i)
        actor->Physics.vVelocity[i] = (origin[i] - ent->r.currentOrigin[i]) * 20.0f;
    G_SetEntityOrigin(ent, origin);
    Vec3Copy(origin, actor->Physics.vOrigin);
    // The actor was placed without a ground check, so it stands on nothing for now;
    // ActorCmd_GetGroundEntType then answers "none".
    actor->Physics.wGroundEntNum = ENTITYNUM_NONE;
}
