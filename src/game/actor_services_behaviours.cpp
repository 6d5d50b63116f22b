/*
 * Runs two kinds of actor state: the plain think renews the path to the goal, then moves along it
 * or stands facing the enemy, and the pain think waits until the animation script has ended before
 * it pops its state.
 */
#include "game/actor_services_behaviours.h"

#include "game/actor_animscript.h"
#include "game/actor_goal.h"
#include "game/actor_orient.h"
#include "game/actor_team_move.h"
#include "game/actor_think.h"

bool Actor_Behaviour_Start(actor_t *, int)
{
    return true;
}

void Actor_Behaviour_Finish(actor_t *, int)
{
}

actor_think_result_t Actor_Behaviour_Think(actor_t *self)
{
    Actor_PreThink(self);
    Actor_FindPathToGoal(self);
    if (Actor_HasPath(self)) {
        Actor_SetOrientMode(self, AI_ORIENT_TO_MOTION);
        Actor_MoveAlongPathWithTeam(self, 0, false, false);
    } else {
        // Without a path there is no motion to face, so the actor turns to its enemy.
        Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
        Actor_AnimStop(self, Actor_GetStopSlot(self));
    }
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}

bool Actor_PainBehaviour_Start(actor_t *self, int)
{
    Actor_AnimPain(self);
    return true;
}

actor_think_result_t Actor_PainBehaviour_Think(actor_t *self)
{
    Actor_PreThink(self);
    if (!Actor_IsAnimScriptRunning(self))
        Actor_PopState(self);
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}
