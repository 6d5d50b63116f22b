#pragma once
// The animation scripts an actor runs: start, replace and stop the script thread of one of its
// species' slots with the move and anim modes that go with it; the starters the behaviours use;
// and the actor's melee attack.
#include "game/actor.h"

struct scr_animscript_member_t;
struct scr_animscript_t;
struct weaponParms;

enum ai_movemode_t : int {
    AI_MOVE_STOP = 0,
    AI_MOVE_STOP_SOON = 1,
    AI_MOVE_WALK = 2,
    AI_MOVE_RUN = 3,
    NUM_AI_MOVE_MODES = 4,
};

// The species' set; null for the big dog, which has none.
const scr_animscript_t *Actor_GetAnimScriptSet(int species);
void SetAnimScript(actor_t *self, const scr_animscript_member_t *slot, int moveMode, int animMode);
void Actor_KillAnimScript(actor_t *self);
bool Actor_IsAnimScriptRunning(const actor_t *self);
void Actor_SetMoveMode(actor_t *self, int mode);
void Actor_AnimAssertClear(const actor_t *self);
// One 50 ms step of the entity's animation, with or without its note-track notifies.
void Actor_AdvanceAnimation(game_entity_t *ent, bool notify = true);

// The slot of the species' set, or the empty slot when the species has no set.
const scr_animscript_member_t *Actor_GetAnimSlot(const actor_t *self, scr_animscript_member_t scr_animscript_t::*slot);
const scr_animscript_member_t *Actor_GetStopSlot(const actor_t *self);
void Actor_AnimCombat(actor_t *self);
void Actor_AnimStop(actor_t *self, const scr_animscript_member_t *slot);
void Actor_AnimMoveOrStay(actor_t *self, const scr_animscript_member_t *slot);
void Actor_AnimCombatOrStop(actor_t *self);
void Actor_AnimWalkPath(actor_t *self);
void Actor_AnimRunPath(actor_t *self);
void Actor_AnimPain(actor_t *self);
void Actor_AnimDeath(actor_t *self);
void Actor_AnimCustom(actor_t *self, const scr_animscript_member_t *slot, int defaultAnimMode, bool scripted);
void Actor_AnimScripted(actor_t *self);

void Actor_GetWeaponParms(actor_t *self, weaponParms *wp);
// The entity the melee hits; none on a second attack in the same level time.
game_entity_t *Actor_MeleeAttack(actor_t *self, const float *dir, const float *muzzleOffset);
