#pragma once
// How an actor chooses its enemy: the level's threat-bias groups, the rate of the choice (each
// actor at its own phase), the candidate filters and score, good and merely known enemies, the
// favourite and scripted enemies, and up to two secondary targets beside the enemy.
#include <climits>
#include <cstdint>

struct actor_t;
struct sentient_t;

enum : int {
    THREAT_BIAS_GROUPS = 16,
    THREAT_IGNORE = INT_MIN,
};

struct threat_bias_t {
    uint16_t groupName[THREAT_BIAS_GROUPS];
    int32_t threatTable[THREAT_BIAS_GROUPS][THREAT_BIAS_GROUPS];
    int32_t threatGroupCount;
};

extern threat_bias_t g_threatBias;

// Level start: no named groups, group 0 for everyone.
void Actor_ClearThreatBiasGroups();
// Game end: lets go of the group names script made.
void Actor_ShutdownThreatBiasGroups();
int Actor_ThreatBias(int candidateGroup, int actorGroup);

// Keeps the phase of a threat choice on the threat interval (nothing to wait for without one);
// false while the choice is not due.
bool Threat_UpdateDue(int32_t *nextTime);
void Actor_InitThreatUpdateTime(actor_t *self);
void Actor_UpdateThreat(actor_t *self);
int Actor_ThreatScore(actor_t *self, sentient_t *other, float dist);
bool Actor_IsIgnoredSentient(const sentient_t *self, const sentient_t *other);
void Actor_FlagEnemyUnattackable(actor_t *self);
bool Actor_EnemyPosFreshFor(actor_t *self, const sentient_t *other);
// The alert level at least "alert" (2).
void Actor_RaiseAlertLevel(actor_t *self);
void Actor_SetAlertCombat(actor_t *self);
