/*
 * Keeps a hurt actor in its pain script until the script ends, then pops the state. Start stamps
 * the time, drops the path and starts the script; a think that does not pop runs it again between
 * the pre- and post-think. Think and finish share one report of the attacker.
 */
#include "game/actor_pain.h"

#include "game/actor_animscript.h"
#include "game/actor_events.h"
#include "game/actor_orient.h"
#include "game/actor_think.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/sentient.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

// An attacker seen in pain is reported this long after the pain began, or when it ends.
constexpr int PAIN_REPORT_DELAY = 500;

void RunPainScript(actor_t *self)
{
    SetAnimScript(self, Actor_GetAnimSlot(self, &scr_animscript_t::pain), AI_MOVE_STOP, AI_ANIM_USE_BOTH_DELTAS);
}

// Clearing lastAttacker after the broadcast makes further calls do nothing until an attacker is
// set again.
void ReportAttacker(actor_t *self)
{
    sentient_t *sentient = self->sentient;
    if (!sentient->lastAttacker.isDefined())
        return;
    Actor_BroadcastTeamEvent(sentient, AI_EV_PAIN);
    sentient->lastAttacker.setEnt(nullptr);
}

} // namespace

bool Actor_IsInPain(const actor_t *self)
{
    ASSERT(self);
    return self->state.eState[self->state.stateLevel] == AIS_PAIN;
}

bool Actor_Pain_Start(actor_t *self, int)
{
    ASSERT(self);
    self->damage.painTime = level.time;
    Actor_ClearPath(self);
    RunPainScript(self);
    GScr_Notify(self->ent, scr_const.pain, 0);
    return true;
}

void Actor_Pain_Finish(actor_t *self, int)
{
    ASSERT(self);
    ASSERT(self->ent);
    ReportAttacker(self);
}

actor_think_result_t Actor_Pain_Think(actor_t *self)
{
    const PixNamedEventScope event("painthink");
    ASSERT(self);
    ASSERT(self->ent);
    self->debugThinkName = "pain";
    // The strict test holds the state through the frame it began in, even with no script running.
    if (level.time > self->damage.painTime && !Actor_IsAnimScriptRunning(self)) {
        Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    // With painTime 1000 the think reports from 1500 on; a script ending sooner leaves it to the
    // finish.
    if (level.time - self->damage.painTime >= PAIN_REPORT_DELAY)
        ReportAttacker(self);
    Actor_PreThink(self);
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
    RunPainScript(self);
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}
