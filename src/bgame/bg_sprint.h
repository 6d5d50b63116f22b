#pragma once
// Sprint, a timed resource that recovers after the sprint and imposes a cooldown when it runs out,
// and the melee charge (lunge) that carries an attacker toward the target the client picked.
#include <cstdint>

struct pmove_t;
struct pml_t;
struct player_state_t;

void PM_UpdateSprint(pmove_t *pm);
void PM_StartSprint(pmove_t *pm, int length);
void PM_EndSprint(pmove_t *pm);
bool PM_IsSprinting(const player_state_t *ps);
// The sprint time available at time.
int PM_GetSprintLeft(const player_state_t *ps, int time);
// The sprint time left when the last sprint ended (the client's meter).
int PM_GetSprintLeftAtEnd(const player_state_t *ps);
bool PM_SprintStartBlocked(const player_state_t *ps, int forwardmove, const uint32_t *buttons);
bool PM_SprintMustStop(pmove_t *pm);

// Called by the weapon code when a melee attack begins.
void PM_StartMeleeCharge(pmove_t *pm, pml_t *pml);
bool PM_CanStartMeleeCharge(pmove_t *pm, pml_t *pml);
void PM_ClearMeleeCharge(player_state_t *ps);
float PM_MeleeChargeYaw(pmove_t *pm);
// A charge under the default rule (the alternative rule keeps the normal moves).
bool PM_IsMeleeCharging(pmove_t *pm);
bool PM_MeleeChargeValid(pmove_t *pm);
// The default rule: the launch and the move that replaces the normal ones.
void PM_MeleeLungeStart(pmove_t *pm);
void PM_MeleeChargeMove(pmove_t *pm, pml_t *pml);
// The alternative rule, before the per-type moves.
void PM_UpdateMeleeCharge(pmove_t *pm, pml_t *pml);
void PM_MeleeChargeSteer(pmove_t *pm, pml_t *pml);
