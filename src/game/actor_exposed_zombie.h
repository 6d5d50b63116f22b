#pragma once
// The zombie's base state (AIS_EXPOSED): it chases its enemy along paths, stands and fights at
// its goal, walks non-combat paths without an enemy and reacquires a lost enemy from a spot that
// sees it (the reacquire operations behind the actor script methods).
#include "game/actor.h"

struct path_node_t;

enum : int {
    EXPOSED_COMBAT = 100,
    EXPOSED_NONCOMBAT = 101,
    EXPOSED_REACQUIRE_MOVE = 102,
    EXPOSED_REACQUIRE_DONE = 103,
};

// The pitch alignment of exposed actors.
void Actor_Exposed_PitchOn(actor_t *self);
void Actor_Exposed_PitchOff(actor_t *self);

bool Actor_Exposed_Start(actor_t *self, int prevState);
void Actor_Exposed_Finish(actor_t *self, int nextState);
bool Actor_Exposed_Resume(actor_t *self, int poppedState);
actor_think_result_t Actor_Exposed_Think(actor_t *self);
// The touch of every species' exposed state: whoever touches is known perfectly.
void Actor_Exposed_Touch(actor_t *self, game_entity_t *other);

bool Actor_Exposed_IsReacquiring(const actor_t *self);
// The enemy's last known position is under 10 s old.
bool Actor_EnemyKnownRecently(actor_t *self);
// Stands the actor still near the middle of its goal unless script or a kept node steers it.
void Actor_Exposed_NudgeToGoalCentre(actor_t *self);

// The reacquire operations.
bool Actor_Exposed_ReacquireStep(actor_t *self, float distance);
void Actor_Exposed_FindReacquireNode(actor_t *self);
path_node_t *Actor_Exposed_GetReacquireNode(actor_t *self);
bool Actor_Exposed_UseReacquireNode(actor_t *self, path_node_t *node);
// The flags of the two path searches have no effect here: no search of this system is forced.
void Actor_Exposed_FindReacquireDirectPath(actor_t *self, bool flag);
void Actor_Exposed_FindReacquireProximatePath(actor_t *self, bool flag);
bool Actor_Exposed_ReacquireMove(actor_t *self);
