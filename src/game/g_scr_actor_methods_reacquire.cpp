// The actor methods that steer the exposed behaviour's reacquire of a lost enemy: the step out of
// cover, the candidate nodes, the direct and proximate reacquire paths, their trim and the move.
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_goal.h"
#include "game/g_scr_actor_methods.h"
#include "game/pathnode_script.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// A reacquire path is one a find left: the path with its trim record set.
bool HasReacquirePath(const actor_t *actor)
{
    const PathTrim &trim = actor->goal.pathTrim;
    return Actor_HasPath(actor) && (trim.iIndex || trim.iDelta);
}

// The actor of a method that needs a reacquire path; null after the error that names the method.
actor_t *ReacquirePathActor(scr_entref_t entref, const char *method)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (actor && !HasReacquirePath(actor)) {
        Scr_Errorf(kInst, "%s may only called after calling FindReacquireDirectPath or FindReacquireProximatePath",
                   method);
        return nullptr;
    }
    return actor;
}

bool OptionalFlag()
{
    return Scr_GetNumParam(kInst) && Scr_GetInt(kInst, 0) != 0;
}

} // namespace

void ActorCmd_ReacquireStep(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddBool(kInst, Actor_Exposed_ReacquireStep(actor, Scr_GetFloat(kInst, 0)));
}

void ActorCmd_FindReacquireNode(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_Exposed_FindReacquireNode(actor);
}

void ActorCmd_GetReacquireNode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    if (const path_node_t *node = Actor_Exposed_GetReacquireNode(actor))
        Scr_AddPathnode(node);
}

void ActorCmd_UseReacquireNode(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    path_node_t *node = Scr_GetPathnode(0);
    if (Actor_KeepClaimedNode(actor)) {
        Scr_Error(kInst, "cannot change node when keepclaimednode is set", false);
        return;
    }
    Scr_AddBool(kInst, Actor_Exposed_UseReacquireNode(actor, node));
}

void ActorCmd_FindReacquireDirectPath(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_Exposed_FindReacquireDirectPath(actor, OptionalFlag());
}

void ActorCmd_FindReacquireProximatePath(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_Exposed_FindReacquireProximatePath(actor, OptionalFlag());
}

void ActorCmd_TrimPathToAttack(scr_entref_t entref)
{
    actor_t *actor = ReacquirePathActor(entref, "TrimPathToAttack");
    if (!actor)
        return;
    // One trim step toward where the enemy can be shot from; true once the trim is done.
    if (Actor_GetTargetEntity(actor))
        Actor_TrimPathToTarget(actor);
    Scr_AddBool(kInst, Actor_IsPathTrimDone(actor));
}

void ActorCmd_ReacquireMove(scr_entref_t entref)
{
    if (actor_t *actor = ReacquirePathActor(entref, "ReacquireMove"))
        Scr_AddBool(kInst, Actor_Exposed_ReacquireMove(actor));
}
