#pragma once
// The networked part of a zombies-mode actor (its index is its key in snapshots), and the actor's
// behaviour state stack: a base state with up to five pushed states over it, changed only through
// queued transitions that the actor's next think applies.
#include <cstdint>

enum : int {
    MAX_ACTORS = 32,
    ACTOR_STATE_ATTACHMENTS = 6,
};

struct actorState_t {
    int32_t actorIndex;
    int32_t entityNum;
    int32_t modelindex;
    int32_t attachModelIndex[ACTOR_STATE_ATTACHMENTS];
    int32_t attachTagIndex[ACTOR_STATE_ATTACHMENTS];
    uint32_t attachIgnoreCollision;
    char name[32];
    int32_t animScriptedAnim;
};
static_assert(sizeof(actorState_t) == 100);

enum aistateEnum_t : int32_t {
    AIS_INVALID = 0,
    AIS_EXPOSED = 1,
    AIS_BADPLACE = 4,
    AIS_COVERARRIVAL = 5,
    AIS_DEATH = 6,
    AIS_PAIN = 7,
    AIS_SCRIPTEDANIM = 9,
    AIS_CUSTOMANIM = 10,
    AIS_NEGOTIATION = 11,
    AIS_COUNT = 12,
    AIS_PUSHABLE_FIRST = AIS_PAIN,
    AIS_PUSHABLE_LAST = AIS_NEGOTIATION,
};

enum ai_state_transition_t : int32_t {
    AIS_TRANSITION_NONE = 0,
    AIS_TRANSITION_SET = 1,
    AIS_TRANSITION_PUSH = 2,
    AIS_TRANSITION_POP = 3,
};

enum : int {
    AI_STATE_LEVELS = 6,
    AI_STATE_TRANSITIONS = 13,
};

struct ai_transition_cmd_t {
    int32_t eCmd;
    int32_t eState;
};

struct ai_state_stack_t {
    int32_t eState[AI_STATE_LEVELS];
    int32_t eSubState[AI_STATE_LEVELS];
    int32_t stateLevel;
    int32_t stateStartTime;
    int32_t lastPreThinkTime;
    ai_transition_cmd_t StateTransitions[AI_STATE_TRANSITIONS];
    int32_t transitionCount;
    int32_t eSimulatedState[AI_STATE_LEVELS];
    int32_t simulatedStateLevel;
};

struct actor_t;

bool Actor_IsValidState(int state);
// A new actor's stack: exposed at level 0, nothing queued.
void Actor_InitStateStack(actor_t *self);
void Actor_SetState(actor_t *self, int state);
bool Actor_PushState(actor_t *self, int state);
void Actor_PopState(actor_t *self);
// Finishes every pushed state, drops the queue and sets the state (death).
void Actor_KillState(actor_t *self, int state);
bool Actor_IsStateOnStack(const actor_t *self, int state);
void Actor_SetSubState(actor_t *self, int value);
// Applies the queued transitions.
void Actor_ThinkStateTransitions(actor_t *self);
