#pragma once
// What a movement step tells the rest of the game about how the player moved: the landing (fall
// damage, slowdown, landing and pain events), the walk bob and its footsteps, the leg animation
// move type and the event animations, and the rustle of foliage.
struct pmove_t;
struct pml_t;
struct player_state_t;
struct clientinfo_t;

enum : int {
    ANIM_MT_IDLE = 1,
    ANIM_MT_SHUFFLE = 2,
    ANIM_MT_WALK = 3,
    ANIM_MT_RUN = 4,
    ANIM_MT_CLIMBUP = 5,
    ANIM_MT_CLIMBDOWN = 6,
    ANIM_MT_SPRINT = 7,
    ANIM_MT_TURNRIGHT = 19,
    ANIM_MT_TURNLEFT = 20,
    ANIM_MT_STUMBLE = 21,
    ANIM_MT_STUMBLE_WALK = 22,
    ANIM_MT_STUMBLE_SPRINT = 23,
    ANIM_MT_SWIM = 24,
    ANIM_MT_DTP_MOVE = 25,
    ANIM_MT_SLIDE_MOVE = 26,
    PM_STANCE_BACKWARD_FIRST = 3,
};

void PM_CrashLand(pmove_t *pm, pml_t *pml);
int PM_DamageLandingForSurface(const player_state_t *ps, const pml_t *pml);
// The fall damage percent of a fall of height units (0 to 100).
int PM_FallDamagePercent(float height);
void PM_Footsteps(pmove_t *pm, pml_t *pml);
void PM_FootstepEvent(pmove_t *pm, pml_t *pml, int oldBob, int newBob, int allowed);
int PM_FootstepEventType(pmove_t *pm);
int PM_FootstepsAudible(pmove_t *pm, pml_t *pml);
int PM_AdvanceBob(pmove_t *pm, pml_t *pml, int oldBob, float rate);
bool PM_LadderBob(pmove_t *pm, pml_t *pml);
void PM_SetIdleAnim(pmove_t *pm, pml_t *pml, int allowFlinch);
void PM_SetMoveAnim(int stance, pmove_t *pm, pml_t *pml, int speedIndex, bool sprint);
int PM_GetMoveAnimType(int stance, const player_state_t *ps, const pml_t *pml, int speedIndex, bool sprint);
void PM_AirAnim(pmove_t *pm, pml_t *pml, int stance);
void PM_StopMoveAnim(pmove_t *pm, pml_t *pml);
int PM_TurnAnim(clientinfo_t *clientInfo, pmove_t *pm);
bool PM_IsFlinching(const player_state_t *ps);
float PM_GroundSlope(const pml_t *pml, const player_state_t *ps);
float PM_GetAnimMoveSpeed(pmove_t *pm, bool walk, bool sprint);
void PM_UpdateScriptedAnim(pmove_t *pm, pml_t *pml);
void PM_UpdateShellshockAnim(pmove_t *pm, pml_t *pml);
void PM_FoliageSounds(pmove_t *pm);
