#pragma once
// What an actor sees and remembers of the other sentients: its eye and muzzle, the cone and range
// tests, the sight trace with its foliage rule, the per-think sight update that spends at most one
// trace, mutual sighting between actors, the surprise at a new enemy and the believed positions.
#include "game/g_local.h"
#include "universal/q_shared.h"

struct actor_t;
struct sentient_t;

enum : int {
    ACTOR_EYE_OFFSET = 64,
    ACTOR_KNOWN_POS_MAX_AGE = 10000,
};

void Actor_UpdateEyeInformation(actor_t *self);
void Actor_GetEyePosition(actor_t *self, vec3_t out);
void Actor_GetEyeDirection(actor_t *self, vec3_t out);
// The cached eye without an update; the origin raised by 56 when the cache lies far outside the body.
void Actor_GetEyePositionSafe(const actor_t *self, vec3_t out);
void Actor_GetEyeOffset(vec3_t out);
// False, the cache untouched, when the model has no "tag_flash"; forward may be null.
bool Actor_GetMuzzleInfo(actor_t *self, vec3_t origin, vec3_t forward);

// A fovDot of 0 drops the cone, a maxDistSqrd of 0 the range; the fog always limits.
bool Actor_PointInFovAndRange(actor_t *self, const vec3_t from, const vec3_t to, float fovDot, float maxDistSqrd);
bool Actor_CanSeePointFrom(actor_t *self, const vec3_t point, float fovDot, float maxDistSqrd, int ignoreEntNum,
                           const vec3_t eye);
bool Actor_CanSeePoint(actor_t *self, const vec3_t point, float fovDot, float maxDistSqrd, int ignoreEntNum);
bool Actor_PointInHorizontalFov(actor_t *self, const vec3_t point);
bool Actor_SightTrace(actor_t *self, const vec3_t eye, const vec3_t target, int ignoreEntNum);
// Range and fog only (when maxDistSqrd is not 0), then the trace; no cone, no cache.
bool Actor_CanSeePointLimited(actor_t *self, const vec3_t eye, const vec3_t target, float maxDistSqrd,
                              int ignoreEntNum);

// The full check of an entity, updating what the actor (and a seen actor) knows.
bool Actor_CheckSight(actor_t *self, game_entity_t *ent, float fovDot, float maxDistSqrd);
bool Actor_CanSeeEntity(actor_t *self, game_entity_t *ent);
// A sighting found by someone else's test (a vehicle that saw the actor sees it back).
void Actor_SightOfSentient(actor_t *self, game_entity_t *ent, sentient_t *other, bool visible);
bool Actor_CanSeeSentient(actor_t *self, sentient_t *other, int latency);
bool Actor_SawSentientWithin(actor_t *self, sentient_t *other, int ms);
bool Actor_CanSeeEnemy(actor_t *self);
bool Actor_SawEnemyRecently(actor_t *self);
bool Actor_SawEnemyOrCheck(actor_t *self);
bool Actor_EnemyPosKnownRecently(actor_t *self);
// The actor's own cone for the entity: the busy one beside a good enemy.
float Actor_FovDotFor(const actor_t *self, const game_entity_t *ent);
bool Actor_ShouldUseFov(const actor_t *self, const sentient_t *other);

void Actor_GetPerfectInfo(actor_t *self, sentient_t *other);
// Knowledge older than 10 s (or none) of the sentient becomes the position, now, at no node.
void Actor_NoteSuspiciousPosition(actor_t *self, sentient_t *other, const vec3_t pos);
void Actor_GetBelievedPos(actor_t *self, game_entity_t *ent, int maxAge, vec3_t out);
void Actor_UpdateLastEnemySightPos(actor_t *self);
bool Actor_CanShootEnemy(actor_t *self, int interval);

// Once a think: the hostile sentients by priority, one sight trace at most.
void Actor_UpdateSight(actor_t *self);
