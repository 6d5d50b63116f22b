/*
 * Runs at most one animation script thread for an actor, taken from a slot of its species' script
 * set, with the slot, thread handle and modes kept in self->anim. The starters choose a slot, a
 * move mode and an anim mode and pass them to SetAnimScript. That call only refreshes the modes
 * when the slot is already current; otherwise it kills the old thread, resets the per-script state
 * and starts the new one. The starters set bUseGoalWeight after that call, so their value is the
 * one that holds. The melee attack at the end builds its aim from the look axes, the eye position
 * and the current target, then hands the trace to G_MeleeWithAntiLag.
 */
#include "game/actor_animscript.h"

#include <cmath>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "game/actor_close.h"
#include "game/actor_orient.h"
#include "game/actor_senses.h"
#include "game/bullet.h"
#include "game/g_items.h"
#include "game/g_melee.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_weapon.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_game.h"
#include "xanim/xanim.h"
#include "qcommon/dvar.h"
#include "game/actor_dvars.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// ReplaceScript clears this flag before it starts the new thread and tests it afterwards, so only
// what runs in between can hold back the first animation step.
constexpr int FL_NO_ANIM_STEP = 0x2000;
constexpr int EXPOSED_REFRESH_TIME = 2000;
constexpr int PATH_END_STOP_TIME = 200;
constexpr float ZOMBIE_MELEE_RANGE = 64.0f;
constexpr float ZOMBIE_MELEE_WIDTH = 5.0f;
constexpr float ZOMBIE_MELEE_HEIGHT = 30.0f;

// Stands in for a species without a set, so slot pointers stay non-null and comparable. Its null
// func makes ReplaceScript start no thread.
const scr_animscript_member_t s_noSlot = {nullptr, 0};

// A nonzero mode requested by script wins over the caller's choice. ReplaceScript zeroes the
// request, so it must be read before the replacement if it is to carry over.
int RequestedOr(const actor_t *self, int animMode)
{
    return self->anim.eScriptAnimMode ? self->anim.eScriptAnimMode : animMode;
}

// Starters leave the deltas at the current weights.
void Start(actor_t *self, const scr_animscript_member_t *slot, int moveMode, int animMode)
{
    SetAnimScript(self, slot, moveMode, animMode);
    self->anim.bUseGoalWeight = 0;
}

bool IsNan(const float *v)
{
    return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
}

// The end function of the slot being replaced (only the custom slot has one) runs once.
void RunSpecificEnd(actor_t *self)
{
    actor_anim_t &anim = self->anim;
    // Actor_KillAnimScript re-arms specificEndRan when it retires a slot, so the flag limits the
    // end function to one run per retired slot.
    if (!anim.AnimScriptSpecific.func || anim.specificEndRan)
        return;
    Scr_FreeThread(kInst, GScr_ExecEntThread(self->ent, anim.AnimScriptSpecific.func, 0));
    anim.specificEndRan = 1;
}

// The order matters here: the old thread goes first, then the state is reset, then the new slot
// and modes are stored, and the new thread starts last. What the new script sets as it starts is
// therefore not overwritten by the resets.
void ReplaceScript(actor_t *self, const scr_animscript_member_t *slot, int moveMode, int animMode)
{
    actor_anim_t &anim = self->anim;
    game_entity_t *ent = self->ent;
    Actor_KillAnimScript(self);
    // Threads that are due run now, before the orientation, state and claim fields below are
    // reset.
    Scr_RunCurrentThreads(kInst);
    Actor_ClearScriptOrient(self);
    anim.safetochangescript = 1;
    anim.eScriptAnimMode = 0;
    ent->flags &= ~FL_NO_ANIM_STEP;
    // Runs while pAnimScriptFunc is still null, after the kill has saved the end function and
    // before the new slot is stored.
    RunSpecificEnd(self);
    self->scriptstate = 0;
    self->statechangereason = 0;
    self->flags |= ACTOR_FLAG_PUSHABLE;
    // Written directly instead of through Actor_SetMoveMode, so a replacement sends no movemode
    // notify.
    anim.movemode = static_cast<uint8_t>(moveMode);
    anim.pAnimScriptFunc = slot;
    anim.eAnimMode = animMode;
    self->claimedOnPurpose = 0;
    self->keepclaimednode = 0;
    self->keepclaimednodeifvalid = 0;
    Actor_ClearArrivalRequest(self);
    if (slot->func) {
        anim.AnimScriptHandle = GScr_ExecEntThread(ent, slot->func, 0);
        ASSERT(anim.AnimScriptHandle);
    }
    // The script may have released the entity or set the flag while it started, so both are
    // checked again before the animation is stepped.
    if (ent->r.inuse && !(ent->flags & FL_NO_ANIM_STEP))
        Actor_AdvanceAnimation(ent);
}

} // namespace

void Actor_AdvanceAnimation(game_entity_t *ent, bool notify)
{
    // The frame blended the weights already; the think advances the times.
    SV_DObjUpdateServerTime(ent, static_cast<float>(ACTOR_THINK_INTERVAL) * 0.001f, notify ? XANIM_NOTIFY_SERVER : 0);
}

const scr_animscript_t *Actor_GetAnimScriptSet(int species)
{
    switch (species) {
    case AI_SPECIES_DOG:
        return &g_scr_data.dogAnimScripts;
    case AI_SPECIES_ZOMBIE:
        return &g_scr_data.zombieAnimScripts;
    case AI_SPECIES_ZOMBIE_DOG:
        return &g_scr_data.zombieDogAnimScripts;
    default:
        return nullptr;
    }
}

// The member pointer lets a caller name a slot once for all species. The result is an address
// inside the shared set, which is what SetAnimScript compares to tell whether the slot has
// changed.
const scr_animscript_member_t *Actor_GetAnimSlot(const actor_t *self, scr_animscript_member_t scr_animscript_t::*slot)
{
    const scr_animscript_t *set = Actor_GetAnimScriptSet(self->species);
    return set ? &(set->*slot) : &s_noSlot;
}

const scr_animscript_member_t *Actor_GetStopSlot(const actor_t *self)
{
    return Actor_GetAnimSlot(self, &scr_animscript_t::stop);
}

// Notifies scripts on a real change only, so setting the same mode at each think wakes nobody. The
// mode must lie in 0 to 3.
void Actor_SetMoveMode(actor_t *self, int mode)
{
    ASSERT(mode >= 0 && mode < NUM_AI_MOVE_MODES);
    if (self->anim.movemode == mode)
        return;
    self->anim.movemode = static_cast<uint8_t>(mode);
    GScr_Notify(self->ent, scr_const.movemode, 0);
}

// A nonzero handle is not enough: a thread can finish by itself while its handle stays stored
// until Actor_KillAnimScript frees it.
bool Actor_IsAnimScriptRunning(const actor_t *self)
{
    return self->anim.AnimScriptHandle &&
           Scr_IsThreadAlive(kInst, static_cast<unsigned int>(self->anim.AnimScriptHandle));
}

// Retires the current slot and frees its thread. It does not run the custom end function but only
// saves it in AnimScriptSpecific for RunSpecificEnd.
void Actor_KillAnimScript(actor_t *self)
{
    actor_anim_t &anim = self->anim;
    if (anim.pAnimScriptFunc) {
        // The end function is kept only if the outgoing slot had a script to end. customEndFunc is
        // then cleared, so it applies to one slot and does not leak into the next.
        anim.AnimScriptSpecific.func = anim.customEndFunc && anim.pAnimScriptFunc->func ? anim.customEndFunc : nullptr;
        anim.AnimScriptSpecific.name = anim.pAnimScriptFunc->name;
        anim.customEndFunc = nullptr;
        anim.specificEndRan = 0;
    }
    anim.pAnimScriptFunc = nullptr;
    // Without a thread there is nothing to notify or free, and arrivalPending keeps its value.
    if (!anim.AnimScriptHandle)
        return;
    ASSERT(Scr_IsSystemActive(kInst));
    GScr_Notify(self->ent, scr_const.killanimscript, 0);
    Scr_FreeThread(kInst, static_cast<unsigned short>(anim.AnimScriptHandle));
    anim.AnimScriptHandle = 0;
    self->arrivalPending = 0;
}

// Actor_KillAnimScript clears the first two fields but leaves eAnimMode, so the mode must be reset
// separately before this holds.
void Actor_AnimAssertClear(const actor_t *self)
{
    ASSERT(!self->anim.AnimScriptHandle);
    ASSERT(!self->anim.pAnimScriptFunc);
    ASSERT(self->anim.eAnimMode == AI_ANIM_UNKNOWN);
}

void SetAnimScript(actor_t *self, const scr_animscript_member_t *slot, int moveMode, int animMode)
{
    ASSERT(slot);
    ASSERT(moveMode >= 0 && moveMode < NUM_AI_MOVE_MODES);
    const PixNamedEventScope event(
        PIXEventName("SetAnimScript: %s", slot->name ? SL_ConvertToString(slot->name) : ""));
    // Slots are compared by address. A repeated call for the current slot leaves its thread alone,
    // even one that has ended; to restart the same script, call Actor_KillAnimScript first, which
    // nulls the slot.
    if (slot == self->anim.pAnimScriptFunc) {
        self->anim.eAnimMode = RequestedOr(self, animMode);
        Actor_SetMoveMode(self, moveMode);
        return;
    }
    // Scr_DecTime and Scr_IncTime bracket the replacement, so an exit added between them would
    // leave the script time unbalanced.
    Scr_DecTime(kInst);
    ReplaceScript(self, slot, moveMode, animMode);
    Scr_IncTime(kInst);
}

void Actor_AnimCombat(actor_t *self)
{
    Actor_FindCloseActor(self);
    Actor_ClearPileUp(self);
    // With a fixed node the exposed time is renewed once it is 2000 ms old: last set at 10000, it
    // stays at 11999 and is renewed at 12000.
    if (self->goal.fixednode && level.time - self->combat.lastExposedTime >= EXPOSED_REFRESH_TIME)
        self->combat.lastExposedTime = level.time;
    // Depends on the Actor_FindCloseActor call above, which must run first. With an actor close
    // by, code drives the movement instead of the animation's deltas.
    const int mode = self->navigation.pCloseEnt.isDefined() ? AI_ANIM_MOVE_CODE : AI_ANIM_USE_BOTH_DELTAS;
    Start(self, Actor_GetAnimSlot(self, &scr_animscript_t::combat), AI_MOVE_STOP, mode);
}

// The slot passed in is used only when the actor is nearly still; otherwise its move slot plays.
// Only horizontal speed counts: (0.6, 0.6) gives 0.72 and stays, while (0.8, 0.8) gives 1.28 and
// walks.
void Actor_AnimMoveOrStay(actor_t *self, const scr_animscript_member_t *slot)
{
    const float *v = self->Physics.vVelocity;
    if (v[0] * v[0] + v[1] * v[1] < 1.0f)
        Start(self, slot, AI_MOVE_STOP_SOON, AI_ANIM_MOVE_CODE);
    else
        Start(self, Actor_GetAnimSlot(self, &scr_animscript_t::move), AI_MOVE_WALK, AI_ANIM_MOVE_CODE);
}

void Actor_AnimStop(actor_t *self, const scr_animscript_member_t *slot)
{
    Actor_FindCloseActor(self);
    if (self->navigation.pCloseEnt.isDefined())
        Actor_AnimMoveOrStay(self, slot);
    else
        Start(self, slot, AI_MOVE_STOP, AI_ANIM_MOVE_CODE);
}

void Actor_AnimCombatOrStop(actor_t *self)
{
    // Visibility is asked only once a target exists. The big dog has no set, so its stop slot is
    // the empty one and no thread runs.
    if (!Actor_GetTargetEntity(self) || !Actor_CanSeeEnemy(self) || Actor_IsDogSpecies(self->species) ||
        self->species == AI_SPECIES_BIGDOG)
        Actor_AnimStop(self, Actor_GetStopSlot(self));
    else
        Actor_AnimStop(self, Actor_GetAnimSlot(self, &scr_animscript_t::combat));
}

// Uses pCloseEnt as it was last found, without refreshing it. Unless an actor is close, the caller
// must have given the actor a path.
static void AnimAlongPath(actor_t *self, int moveMode)
{
    if (self->navigation.pCloseEnt.isDefined()) {
        Actor_AnimMoveOrStay(self, Actor_GetStopSlot(self));
        return;
    }
    ASSERT(Actor_HasPath(self));
    const int endTime = self->navigation.Path.iPathEndTime;
    const int ahead = endTime - level.time;
    // The stop animation starts shortly before the path ends. With 200 ms left a runner stops and
    // a walker keeps moving; with 199 ms left both stop. An end time at or before the current time
    // does not count as ending, so the move slot plays.
    const bool ending = endTime > level.time &&
                        (moveMode == AI_MOVE_WALK ? ahead < PATH_END_STOP_TIME : ahead <= PATH_END_STOP_TIME);
    if (ending)
        Start(self, Actor_GetStopSlot(self), AI_MOVE_STOP_SOON, AI_ANIM_MOVE_CODE);
    else
        Start(self, Actor_GetAnimSlot(self, &scr_animscript_t::move), moveMode, AI_ANIM_MOVE_CODE);
}

void Actor_AnimWalkPath(actor_t *self)
{
    AnimAlongPath(self, AI_MOVE_WALK);
}

void Actor_AnimRunPath(actor_t *self)
{
    AnimAlongPath(self, AI_MOVE_RUN);
}

void Actor_AnimPain(actor_t *self)
{
    Start(self, Actor_GetAnimSlot(self, &scr_animscript_t::pain), AI_MOVE_STOP, AI_ANIM_USE_BOTH_DELTAS);
}

void Actor_AnimDeath(actor_t *self)
{
    // RequestedOr is evaluated before SetAnimScript runs, so a mode the previous script asked for
    // carries into the death script although the replacement clears the request.
    Start(self, Actor_GetAnimSlot(self, &scr_animscript_t::death), AI_MOVE_STOP,
          RequestedOr(self, AI_ANIM_USE_BOTH_DELTAS));
}

void Actor_AnimCustom(actor_t *self, const scr_animscript_member_t *slot, int defaultAnimMode, bool scripted)
{
    SetAnimScript(self, slot, AI_MOVE_STOP, RequestedOr(self, defaultAnimMode));
    self->anim.bUseGoalWeight = scripted ? 1 : 0;
}

void Actor_AnimScripted(actor_t *self)
{
    // The mode given here holds when the slot is new; if the scripted slot is already current, a
    // mode requested by script still overrides it.
    SetAnimScript(self, Actor_GetAnimSlot(self, &scr_animscript_t::scripted), AI_MOVE_STOP, AI_ANIM_USE_BOTH_DELTAS);
    self->anim.bUseGoalWeight = 1;
}

// After this call forward and gunForward are equal in both branches: the gun's direction if a
// muzzle is found, else the look direction from the eye. right and up stay those of the look axes,
// so they need not be perpendicular to the gun.
void Actor_GetWeaponParms(actor_t *self, weaponParms *wp)
{
    const actor_orient_t &o = self->orientation;
    Vec3Copy(o.vLookForward, wp->forward);
    Vec3Copy(o.vLookRight, wp->right);
    Vec3Copy(o.vLookUp, wp->up);
    ASSERT(!IsNan(wp->forward) && !IsNan(wp->right) && !IsNan(wp->up));
    if (Actor_GetMuzzleInfo(self, wp->muzzleTrace, wp->gunForward)) {
        Vec3Copy(wp->gunForward, wp->forward);
    } else {
        Actor_GetEyePosition(self, wp->muzzleTrace);
        Vec3Copy(wp->forward, wp->gunForward);
    }
    ASSERT(!IsNan(wp->muzzleTrace) && !IsNan(wp->gunForward));
}

game_entity_t *Actor_MeleeAttack(actor_t *self, const float *dir, const float *muzzleOffset)
{
    const char *name = self->aiweapon ? SL_ConvertToString(self->aiweapon) : "";
    const Weapon weapon{static_cast<uint32_t>(G_GetWeaponIndexForName(name))};
    if (self->anim.lastMeleeTime == level.time)
        return nullptr;
    // Stamped before the trace, so a swing that misses also uses up this level time.
    self->anim.lastMeleeTime = level.time;
    weaponParms wp{};
    Actor_GetWeaponParms(self, &wp);
    G_SetupWeaponParms(&wp, weapon);
    // Replaces the muzzle position filled in above: the melee trace starts at the eye, shifted by
    // muzzleOffset if one is given.
    Actor_GetEyePosition(self, wp.muzzleTrace);
    if (muzzleOffset)
        Vec3Add(wp.muzzleTrace, muzzleOffset, wp.muzzleTrace);
    const bool zombieKind = Com_SessionMode_IsZombiesGame() && !Actor_IsDogSpecies(self->species);
    vec3_t aim = {0.0f, 0.0f, 0.0f};
    bool haveAim = false;
    if (sentient_t *target = Actor_GetTargetSentient(self)) {
        vec3_t point;
        if (zombieKind)
            Sentient_GetEyePosition(target, point);
        else
            Sentient_GetAimPoint(target, point);
        Vec3Sub(point, wp.muzzleTrace, aim);
        // A given dir replaces the heading but keeps the height difference to the target. An aim
        // of (30, 40, -20) has a flat length of 50, so dir (1, 0, 0) turns it into (50, 0, -20).
        if (dir) {
            const float flat = std::sqrt(aim[0] * aim[0] + aim[1] * aim[1]);
            aim[0] = dir[0] * flat;
            aim[1] = dir[1] * flat;
        }
        haveAim = true;
    } else if (dir) {
        Vec3Copy(dir, aim);
        haveAim = true;
    }
    // A zero-length aim, such as a target point exactly at the eye, leaves the forward set by the
    // weapon parameters.
    if (haveAim && Vec3Normalize(aim) > 0.0f)
        Vec3Copy(aim, wp.forward);
    self->ent->s.weapon = weapon;
    float range = Dvar_GetFloat(ai_meleeRange);
    float width = Dvar_GetFloat(ai_meleeWidth);
    float height = Dvar_GetFloat(ai_meleeHeight);
    if (zombieKind) {
        range = ZOMBIE_MELEE_RANGE;
        width = ZOMBIE_MELEE_WIDTH;
        height = ZOMBIE_MELEE_HEIGHT;
    }
    return G_MeleeWithAntiLag(self->ent, &wp, range, width, height, level.time);
}
