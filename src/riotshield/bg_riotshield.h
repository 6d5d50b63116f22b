#pragma once
// The riot shield's shared pieces: its settings, the placement test deciding where a shield would
// be planted and whether it may be, the held model that shows a blocked deployment, and the test
// for a planted shield's entity state.
#include "bgame/bg_weapon_value.h"
#include "universal/q_shared.h"

struct dvar_t;
struct entity_state_t;
struct player_state_t;

extern const dvar_t *shieldBlastDamageProtection_30;
extern const dvar_t *shieldBlastDamageProtection_60;
extern const dvar_t *shieldBlastDamageProtection_120;
extern const dvar_t *shieldBlastDamageProtection_180;
extern const dvar_t *riotshield_deployed_health;
extern const dvar_t *riotshield_deploy_pitch_max;
extern const dvar_t *riotshield_deploy_roll_max;
extern const dvar_t *riotshield_deploy_zdiff_max;

void BG_RegisterRiotShieldDvars();
// Where a shield planted in front of the player would stand; handler 0 traces as the client, 1
// as the server. False when it may not be planted there.
bool BG_RiotShieldPlacementTest(const player_state_t *ps, vec3_t outOrigin, vec3_t outAngles, int handler,
                                bool debug);
// Shows the held shield blocked (variant 1) or plantable.
void BG_SetRiotShieldBlockedModel(player_state_t *ps, bool blocked);
// A script mover flagged as a planted shield.
bool BG_EntityStateIsDeployedRiotshield(const entity_state_t *es);
