/*
 * Keeps one script slot per actor: a successful start fills it from the path's negotiation node,
 * and think hands that same slot on as the custom animation, so start has to succeed before think
 * runs. While the script runs, think moves and animates the actor and reports done. Once it has
 * ended, think clears the motion, plans a new path, pops the state and asks for a repeat.
 */
#include "game/actor_negotiation.h"

#include <cmath>

#include "game/actor_animscript.h"
#include "game/actor_goal.h"
#include "game/actor_motion.h"
#include "game/actor_animstate.h"
#include "game/actor_think.h"
#include "game/g_scr_callbacks.h"
#include "game/path_follow.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;

// The traverse script each actor runs, kept as a slot so that the running script is recognised.
scr_animscript_member_t s_traverseScript[MAX_ACTORS];

scr_animscript_member_t *TraverseScript(const actor_t *self)
{
    return &s_traverseScript[Actor_GetIndex(self)];
}

// Copies the handle and the name out of the node, so that think can pass the script on without
// reading the path again.
void RecordTraverseScript(actor_t *self)
{
    const path_t &path = self->navigation.Path;
    const path_node_t *node = Path_ConvertIndexToNode(path.pts[path.wNegotiationStartNode].iNodeNum);
    scr_animscript_member_t *slot = TraverseScript(self);
    slot->func = node->constant.animscriptHandle;
    slot->name = node->constant.animscript;
}

// The traversal ended: the actor stands at the link's far end, still, leaning the way it faces.
void EndTraversal(actor_t *self)
{
    path_t &path = self->navigation.Path;
    if (Path_HasNegotiationNode(&path)) {
        ASSERT(path.wNegotiationStartNode < path.wPathLen);
        ASSERT(path.pts[path.wNegotiationStartNode - 1].iNodeNum >= 0);
        sentient_t *sentient = self->sentient;
        // Points run goal first, so the index one below the start node is the link's far end:
        // start node 3 gives point 2. It is read before the repath below, which may replace the
        // path.
        sentient->pNearestNode = Path_ConvertIndexToNode(path.pts[path.wNegotiationStartNode - 1].iNodeNum);
        sentient->bNearestNodeValid = 1;
    }
    actor_physics_t &phys = self->Physics;
    phys.prevanimdelta[0] = phys.prevanimdelta[1] = phys.prevanimdelta[2] = 0.0f;
    phys.vVelocity[0] = phys.vVelocity[1] = phys.vVelocity[2] = 0.0f;
    // Degrees to radians: a desired yaw of 90 gives a lean of about (0, 1).
    const float yaw = self->orientation.desiredangle * DEG_TO_RAD;
    self->navigation.leanDir[0] = std::cos(yaw);
    self->navigation.leanDir[1] = std::sin(yaw);
    Actor_RepathToGoal(self);
    Actor_PopState(self);
}

} // namespace

int Actor_TraverseAnimMode(int traverseMode)
{
    switch (traverseMode) {
    case 1:
        return AI_ANIM_USE_BOTH_DELTAS;
    case 3:
        return AI_ANIM_USE_BOTH_DELTAS_NOCLIP;
    default:
        // Scripts set the mode: any other value traverses without gravity.
        return AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY;
    }
}

bool Actor_Negotiation_Start(actor_t *self, int)
{
    // On failure the slot keeps its earlier script.
    if (!Actor_BeginNegotiationTraversal(self))
        return false;
    RecordTraverseScript(self);
    return true;
}

actor_think_result_t Actor_Negotiation_Think(actor_t *self)
{
    const PixNamedEventScope event("negotiationthink");
    Actor_AnimCustom(self, TraverseScript(self), Actor_TraverseAnimMode(self->eTraverseMode), true);
    self->flags &= ~ACTOR_FLAG_PUSHABLE;
    self->orientation.facemotion = 1;
    if (Actor_IsAnimScriptRunning(self)) {
        self->debugThinkName = "negotiation";
        Actor_PreThink(self);
        Actor_UpdateOriginAndAngles(self);
        Actor_UpdateAnimState(self, &g_actorInfo[Actor_GetIndex(self)]);
        return ACTOR_THINK_DONE;
    }
    EndTraversal(self);
    return ACTOR_THINK_REPEAT;
}
