#pragma once
// Moving along a path among others: each think the actor looks at the sentients near its line of
// motion and goes on, waits, side-steps one (dodge) or falls in behind it (pile-up).
struct actor_t;

enum actor_team_move_result_t : int {
    TEAM_MOVE_GO_ON = 0,
    TEAM_MOVE_STOP = 1,
    TEAM_MOVE_NEAR_GOAL = 2,
};

enum : int {
    TEAM_MOVE_WAIT = 500,
};

void Actor_MoveAlongPathWithTeam(actor_t *self, int kind, bool wideSpacing, bool stopAtGoal);
actor_team_move_result_t Actor_TeamMove(actor_t *self, bool wideSpacing, bool stopAtGoal, bool moving);
bool Actor_IsWaitingForTeam(actor_t *self);
bool Actor_FollowPileUp(actor_t *self, actor_t *other);
void Actor_SetTeamMoveWait(actor_t *self);
void Actor_ClearTeamMoveWait(actor_t *self);
