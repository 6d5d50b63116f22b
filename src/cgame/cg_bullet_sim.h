#pragma once
// The client's own bullets: each fire event of a bullet weapon is traced again here, with the
// server's seed and penetration rules, for tracers, whizbys, impacts and dynamic-entity
// reactions; and the local player's aim listed hit by hit for the physics debug display.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_weapon_bullets.h"
#include "universal/q_shared.h"

struct centity_t;
struct player_state_t;

// What the fire setup hands to the bullets of one event.
struct BulletFireSetup {
    BulletFireParams params;
    vec3_t muzzle;
    int pelletCount;
    float range;
    vec3_t origin;
    vec3_t axis[3];
    vec3_t tracerStart;
    float spread;
    int ignoreEnt;
};

void CG_SimulateBulletFire(const player_state_t *ps, int localClientNum, centity_t *shooter, const char *flashTag,
                           Weapon weapon, int event, bool local);
// False when no muzzle can be found or the shooter's type fires no bullets.
bool CG_DrawBulletImpacts(int localClientNum, centity_t *shooter, const char *flashTag, const player_state_t *ps,
                          Weapon weapon, int event, bool local, BulletFireSetup *setup);
void CG_SimulateBulletFire_Internal(BulletFireParams *params, centity_t *shooter, int localClientNum, Weapon weapon,
                                    const vec3_t tracerStart, bool drawTracer, bool local,
                                    BulletTraceResults *results);
void CG_SimulateBullet(int *count, BulletFireParams *params, int localClientNum, Weapon weapon, centity_t *shooter,
                       BulletHitInfo *hits, int capacity, int chargeLevel);
bool CG_GetPlayerViewOrigin(int localClientNum, const player_state_t *ps, vec3_t origin);
// The world position and axis of a tag on the entity's model at its pose; false without a model
// or the tag.
bool CG_GetEntityTagOrientation(int localClientNum, const centity_t *cent, const char *tagName, vec3_t origin,
                                vec3_t axis[3]);
bool CG_GetEntityTagOrigin(int localClientNum, const centity_t *cent, const char *tagName, vec3_t out);
// The same on the local client's view model (the model of entity 1792 + local client).
bool CG_GetViewModelTagOrientation(int localClientNum, const char *tagName, vec3_t origin, vec3_t axis[3]);
void CG_ImpactEventIfClientSide(int hitEnt, int localClientNum, const centity_t *shooter, Weapon weapon,
                                const vec3_t start, const vec3_t hitPos, const BulletTraceResults *results,
                                int surfType, int event, int flags, int surfFlags, int bone);

// The server's sv_clientSideBullets: clients simulate bullets and the server sends no impacts
// (on when the server has not registered it).
bool CG_ClientSideBullets();
