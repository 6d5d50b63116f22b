#pragma once
// The weapon states that movement or a second action forces on the weapon in hand: the melee
// swing, planting a riot shield, the sprint, dive, slide and prone-crawl poses, deploying a
// mountable weapon, mantling, deep water, and
// whether prone movement may lower the weapon.
struct pmove_t;
struct pml_t;
struct player_state_t;

void PM_CheckMelee(pmove_t *pm, pml_t *pml, bool delayExpired);
void PM_StartMelee(pmove_t *pm, pml_t *pml, bool right, bool left);
void PM_MeleeFire(player_state_t *ps, bool left);
void PM_CompleteMeleeFire(player_state_t *ps, bool left);

void PM_CheckRiotshieldStart(pmove_t *pm);
void PM_StartRiotshieldPrepare(pmove_t *pm);
void PM_RiotshieldHold(player_state_t *ps);
void PM_RiotshieldPlacementStep(pmove_t *pm, pml_t *pml);
void PM_RiotshieldPlant(pmove_t *pm);
// The timeouts of the riot-shield states 30 to 32.
void PM_RiotshieldStateTimeout(pmove_t *pm, pml_t *pml, int state);

void PM_CheckSprint(pmove_t *pm);
void PM_StartSprintRaise(player_state_t *ps);
void PM_SprintLoop(player_state_t *ps);
void PM_StartSprintDrop(player_state_t *ps);

void PM_CheckDtp(pmove_t *pm);
void PM_StartDtpIn(player_state_t *ps);
void PM_DtpLoop(player_state_t *ps);
void PM_StartDtpOut(player_state_t *ps);
void PM_CheckSlide(pmove_t *pm);
void PM_StartSlideIn(player_state_t *ps);
void PM_CheckDeploy(pmove_t *pm);
void PM_StartDeploy(player_state_t *ps);
void PM_StartBreakdown(player_state_t *ps);
void PM_CheckMantleWeapon(pmove_t *pm);

void PM_CheckCrawl(pmove_t *pm);
void PM_StartCrawlIn(player_state_t *ps);
void PM_StartCrawlOut(player_state_t *ps, bool firing);
void PM_CrawlStep(pmove_t *pm, bool delayExpired);
void PM_CrawlMoveStep(pmove_t *pm, bool delayExpired);

// The end of putting night vision on or taking it off (states 42 and 43).
void PM_CompleteNightVision(player_state_t *ps);
void PM_SwimPutAway(player_state_t *ps);
void PM_SwimRaise(player_state_t *ps);

// The timeouts of the melee, sprint, swim and crawl states of the current pass.
void PM_MovementStateTimeout(pmove_t *pm, pml_t *pml, int state, bool delayExpired);
// For the movement step when prone movement starts; may put the weapon back to idle.
bool BG_WeaponAllowsProneMove(player_state_t *ps);
