#pragma once
// The local player's riot shield and melee feedback: shakes, rumble and sounds of hits on his
// shield, the impact effects on the view model's shield (at most two a frame, played after the
// view model is posed), the marks hits leave on deployed shields, and the melee swipe and impact
// effects on the view model.
#include <string>
#include <vector>

#include "bgame/bg_weapon_value.h"
#include "universal/q_shared.h"

struct centity_t;
struct entity_state_t;
struct FxEffectDef;

enum : int {
    CG_MAX_DELAYED_SHIELD_HITS = 2,
    CG_SHIELD_MARKS = 8,
    CG_SHIELD_SURFACE_TYPES = 32,
};

void CG_RiotShieldDeployShake(int localClientNum);
// Event values: the shooter, the surface type (0..31) and the encoded hit (0..255) come from the
// network; anything out of range gives no feedback.
void CG_BulletHitClientShield(int localClientNum, int shooter, Weapon weapon, int surfType, int event, int encodedHit);
void CG_QueueDelayedShieldHit(int localClientNum, int encodedHit);
void CG_ProcessDelayedShieldHits(int localClientNum);
void CG_ClearDelayedShieldHits(int localClientNum);
bool CG_TraceViewModelShield(int localClientNum, int encodedHit, vec3_t position, vec3_t normal);
void CG_ExplosiveImpactOnShield(int localClientNum);
void CG_ExplosiveSplashOnShield(int localClientNum, int damage);
// The bite of a dog on an entity's bone; an entity or bone (0..255) out of range plays nothing.
void CG_MeleeBiteEffect(int localClientNum, int entnum, const vec3_t position, int bone);
void CG_MeleeSwipeEffect(int localClientNum, const centity_t *cent);
void CG_MeleeImpactEffect(int localClientNum, const centity_t *cent, int kind);
// EV_MOLOTOV_FLOAT: a thrown fire bottle landing in water floats on as a physics copy of its
// projectile model, 5 units above the entity, pushed as the event's trajectory gives.
void CG_MolotovFloat(int localClientNum, const centity_t *cent, const entity_state_t *es);

// Records a hit on a deployed shield (riotshield surface 31 only): false when the mark is a
// duplicate or the entity's eight marks are taken, so the impact is not attached to it.
bool CG_AddShieldImpactMark(const vec3_t position, int hitEntity, int localClientNum, int surfType);
void CG_ClearShieldImpactMarks(int localClientNum, int entnum);

// What the feedback did, oldest first: "shake", "rumble", "sound <alias>", "fx <name> [tag]".
const std::vector<std::string> &CG_GetShieldFeedbackLog();
void CG_ClearShieldFeedbackLog();
