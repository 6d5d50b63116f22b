/*
 * Keeps two stacks of behaviour states per actor: the real one, whose states have been started,
 * and a simulated one showing what the real one should be once the queue is applied. Setting,
 * pushing and popping change only the simulated stack and queue a command, which is merged at once
 * with the one before it where a rule allows. The think then applies the queue in order through
 * the start, suspend, resume and finish callbacks in AIFuncTable. Starts and resumes may fail, so
 * the real stack can end up different, and the think closes by copying it over the simulated one.
 */
#include "game/actor_state.h"

#include "game/actor.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

namespace {

enum : int {
    // Negative, so it can't be mistaken for a transition; RULE_CANCEL can use 0 because no pair
    // merges into AIS_TRANSITION_NONE.
    RULE_STOP = -1,
    RULE_CANCEL = 0,
};

// How the last two queued transitions merge, by the earlier and the later command.
const int g_eSimplificationRules[4][4] = {
    {RULE_STOP, RULE_STOP, RULE_STOP, RULE_STOP},
    {RULE_STOP, AIS_TRANSITION_SET, RULE_STOP, AIS_TRANSITION_POP},
    {RULE_STOP, AIS_TRANSITION_SET, RULE_STOP, RULE_CANCEL},
    {RULE_STOP, RULE_STOP, AIS_TRANSITION_SET, RULE_STOP},
};

const AIStateFuncs &Actor_StateFuncs(const actor_t *self, int state)
{
    ASSERT(self->species >= 0 && self->species < MAX_AI_SPECIES);
    ASSERT(Actor_IsValidState(state));
    return AIFuncTable[self->species][state];
}

// Looks only at the last two commands. A pop followed by a push of state 7 reads rule [3][2], a
// set, so the pair becomes one set of 7 at the level that would have been popped. A push followed
// by its pop vanishes.
void Actor_MergeTransitions(actor_t *self)
{
    ai_state_stack_t &st = self->state;
    while (st.transitionCount >= 2) {
        // A dead actor keeps just its oldest command. After Actor_KillState that is the set of the
        // death state, so nothing queued behind it takes effect.
        if (!self->Physics.bIsAlive) {
            Com_Printf(CON_CHANNEL_AI, "WARNING: ignoring AI state transition on entnum %d (actor is dead)\n",
                       self->ent->s.number);
            st.transitionCount = 1;
            return;
        }
        ai_transition_cmd_t &earlier = st.StateTransitions[st.transitionCount - 2];
        const ai_transition_cmd_t &later = st.StateTransitions[st.transitionCount - 1];
        ASSERT(earlier.eCmd >= 0 && earlier.eCmd < 4 && later.eCmd >= 0 && later.eCmd < 4);
        const int rule = g_eSimplificationRules[earlier.eCmd][later.eCmd];
        if (rule == RULE_STOP)
            return;
        if (rule == RULE_CANCEL) {
            st.transitionCount -= 2;
            continue;
        }
        earlier.eCmd = rule;
        earlier.eState = later.eState;
        --st.transitionCount;
    }
}

void Actor_QueueTransition(actor_t *self, int cmd, int state)
{
    ai_state_stack_t &st = self->state;
    ASSERT_MSG(st.transitionCount >= 0 && st.transitionCount < AI_STATE_TRANSITIONS,
               "self->state.transitionCount doesn't index ARRAY_COUNT( self->state.StateTransitions )\n\t%i not in "
               "[0, %i)",
               st.transitionCount, static_cast<int>(AI_STATE_TRANSITIONS));
    st.StateTransitions[st.transitionCount].eCmd = cmd;
    st.StateTransitions[st.transitionCount].eState = state;
    ++st.transitionCount;
    Actor_MergeTransitions(self);
}

// States a push of the state is refused over, and the states it replaces.
bool Actor_PushRefusedOver(int pushed, int onStack)
{
    switch (pushed) {
    case AIS_PAIN:
        return onStack == AIS_SCRIPTEDANIM || onStack == AIS_NEGOTIATION;
    case AIS_CUSTOMANIM:
        return onStack == AIS_NEGOTIATION;
    case AIS_NEGOTIATION:
        return onStack == AIS_SCRIPTEDANIM;
    default:
        return false;
    }
}

// The pushable states that pain does not replace, scripted animation and negotiation, are the ones
// its push is refused over, so pain never lands on top of another pushed state.
bool Actor_PushReplaces(int pushed, int onStack)
{
    if (pushed == AIS_PAIN)
        return onStack == AIS_PAIN || onStack == 8 || onStack == AIS_CUSTOMANIM;
    return true;
}

bool Actor_CanPushState(const actor_t *self, int state)
{
    for (int level = 1; level <= self->state.simulatedStateLevel; ++level) {
        if (Actor_PushRefusedOver(state, self->state.eSimulatedState[level]))
            return false;
    }
    return true;
}

// Finds the lowest replaced level and pops everything from the top down to it, including levels
// above that would not be replaced themselves. Counting starts at 1, so the base state stays.
void Actor_PopReplacedStates(actor_t *self, int state)
{
    for (int level = 1; level <= self->state.simulatedStateLevel; ++level) {
        if (!Actor_PushReplaces(state, self->state.eSimulatedState[level]))
            continue;
        while (self->state.simulatedStateLevel >= level)
            Actor_PopState(self);
        return;
    }
}

// A state without a start callback cannot start.
bool Actor_StartState(actor_t *self, int state)
{
    // The start time belongs to the base state; a state started at a pushed level leaves it alone.
    if (!self->state.stateLevel)
        self->state.stateStartTime = level.time;
    self->state.eState[self->state.stateLevel] = state;
    const AIStateFuncs &funcs = Actor_StateFuncs(self, state);
    return funcs.pfnStart && funcs.pfnStart(self, state);
}

void Actor_StartExposed(actor_t *self)
{
    const bool started = Actor_StartState(self, AIS_EXPOSED);
    ASSERT(started);
}

void Actor_Finish(actor_t *self, int state, int next)
{
    if (const auto finish = Actor_StateFuncs(self, state).pfnFinish)
        finish(self, next);
}

// Expects the top state to be finished already, or never to have started. Each state below is
// offered a resume; one that has no callback or declines is finished and becomes the popped state
// for the next. When level 0 declines too, exposed is started there as the last resort.
void Actor_Unwind(actor_t *self, int popped)
{
    ai_state_stack_t &st = self->state;
    while (st.stateLevel > 0) {
        --st.stateLevel;
        const int state = st.eState[st.stateLevel];
        const auto resume = Actor_StateFuncs(self, state).pfnResume;
        if (resume && resume(self, popped))
            return;
        Actor_Finish(self, state, st.stateLevel ? st.eState[st.stateLevel - 1] : AIS_EXPOSED);
        popped = state;
    }
    Actor_StartExposed(self);
}

void Actor_ApplyTransition(actor_t *self, const ai_transition_cmd_t &cmd)
{
    ai_state_stack_t &st = self->state;
    const int current = st.eState[st.stateLevel];
    switch (cmd.eCmd) {
    case AIS_TRANSITION_SET:
        Actor_Finish(self, current, cmd.eState);
        if (Actor_StartState(self, cmd.eState))
            break;
        // A merged pop and push sets a pushed level: a failed start there unwinds as a failed
        // push does, since only level 0 may hold a base state.
        if (st.stateLevel)
            Actor_Unwind(self, cmd.eState);
        else
            Actor_StartExposed(self);
        break;
    case AIS_TRANSITION_PUSH:
        ASSERT(st.stateLevel + 1 < AI_STATE_LEVELS);
        // The suspend callback runs before the level rises, so it still sees its own level as the
        // current one.
        if (const auto suspend = Actor_StateFuncs(self, current).pfnSuspend)
            suspend(self, cmd.eState);
        ++st.stateLevel;
        if (!Actor_StartState(self, cmd.eState))
            Actor_Unwind(self, cmd.eState);
        break;
    case AIS_TRANSITION_POP:
        ASSERT(st.stateLevel > 0);
        Actor_Finish(self, current, st.eState[st.stateLevel - 1]);
        Actor_Unwind(self, current);
        break;
    default:
        ASSERT_MSG(false, "invalid state transition %i", cmd.eCmd);
        break;
    }
}

} // namespace

bool Actor_IsValidState(int state)
{
    return state > AIS_INVALID && state < AIS_COUNT;
}

void Actor_InitStateStack(actor_t *self)
{
    ai_state_stack_t &st = self->state;
    ASSERT(!st.stateLevel && !st.simulatedStateLevel && !st.transitionCount);
    st.eState[0] = AIS_EXPOSED;
    st.eSimulatedState[0] = AIS_EXPOSED;
}

void Actor_SetState(actor_t *self, int state)
{
    ai_state_stack_t &st = self->state;
    ASSERT(Actor_IsValidState(state));
    // Script methods reach here too: a set over a pushed state is refused with the stacks printed.
    if (st.simulatedStateLevel) {
        Com_Printf(CON_CHANNEL_AI, "s level %i stack %i %i %i %i %i %i, level %i stack %i %i %i %i %i %i\n",
                   st.simulatedStateLevel, st.eSimulatedState[0], st.eSimulatedState[1], st.eSimulatedState[2],
                   st.eSimulatedState[3], st.eSimulatedState[4], st.eSimulatedState[5], st.stateLevel, st.eState[0],
                   st.eState[1], st.eState[2], st.eState[3], st.eState[4], st.eState[5]);
        return;
    }
    Actor_QueueTransition(self, AIS_TRANSITION_SET, state);
    st.eSimulatedState[st.simulatedStateLevel] = state;
    Actor_ClearArrivalRequest(self);
}

bool Actor_PushState(actor_t *self, int state)
{
    ASSERT(state >= AIS_PUSHABLE_FIRST && state <= AIS_PUSHABLE_LAST);
    // Tested before anything is popped, so a refused push leaves both the queue and the simulated
    // stack as they were.
    if (!Actor_CanPushState(self, state))
        return false;
    Actor_PopReplacedStates(self, state);
    ai_state_stack_t &st = self->state;
    ASSERT(st.simulatedStateLevel < AI_STATE_LEVELS - 1);
    Actor_QueueTransition(self, AIS_TRANSITION_PUSH, state);
    ++st.simulatedStateLevel;
    st.eSimulatedState[st.simulatedStateLevel] = state;
    Actor_ClearArrivalRequest(self);
    return true;
}

void Actor_PopState(actor_t *self)
{
    // A script pop with nothing pushed has nothing to undo.
    if (self->state.simulatedStateLevel <= 0)
        return;
    Actor_QueueTransition(self, AIS_TRANSITION_POP, AIS_INVALID);
    --self->state.simulatedStateLevel;
}

// Finishes the real pushed states at once, top down, without waiting for a think. The base state
// is left for the queued set to finish.
void Actor_KillState(actor_t *self, int state)
{
    ai_state_stack_t &st = self->state;
    for (; st.stateLevel > 0; --st.stateLevel)
        Actor_Finish(self, st.eState[st.stateLevel], state);
    st.transitionCount = 0;
    // Must be zero before Actor_SetState, which refuses to set over a pushed state.
    st.simulatedStateLevel = 0;
    Actor_SetState(self, state);
}

// Reads the simulated stack, so a state counts from the moment its push is queued, before it has
// started.
bool Actor_IsStateOnStack(const actor_t *self, int state)
{
    for (int level = 0; level <= self->state.simulatedStateLevel; ++level) {
        if (self->state.eSimulatedState[level] == state)
            return true;
    }
    return false;
}

// Writes at the real level, so a push still in the queue does not redirect it.
void Actor_SetSubState(actor_t *self, int value)
{
    self->state.eSubState[self->state.stateLevel] = value;
}

void Actor_ThinkStateTransitions(actor_t *self)
{
    ai_state_stack_t &st = self->state;
    for (int i = 0; i < st.transitionCount; ++i)
        Actor_ApplyTransition(self, st.StateTransitions[i]);
    // A failed start or a declined resume may have left other states than the queue asked for, so
    // the real stack is taken as the truth for the next requests.
    st.simulatedStateLevel = st.stateLevel;
    st.transitionCount = 0;
    for (int level = 0; level <= st.stateLevel; ++level)
        st.eSimulatedState[level] = st.eState[level];
}
