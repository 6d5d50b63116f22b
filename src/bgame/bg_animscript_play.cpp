/*
 * Chooses and starts the animations a player's legs and torso play, by matching animation script
 * rules against per-client condition words. The conditions in bgs->clientinfo are refreshed from
 * the movement state, or rebuilt from an entity state. A rule set is then searched for its first
 * matching rule, one of that rule's commands is picked, and its parts are written into the player
 * state as animation index, duration and timer. The timers decide whether a later request may
 * replace what is playing. Playback rates come from weapon timers and, in zombies games, from
 * per-client rates kept in this code.
 */
#include <array>
#include <cmath>
#include <cstdint>

#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_random.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "demo/demo.h"
#include "game/g_misc.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "vehicle/vehicle_def.h"

namespace {

// The move status and perk state values serve as bit numbers for BG_SetConditionFlag, while
// direction, stance and weapon position are stored as plain numbers. ANIM_LEGS_TIMER_LOCK guards
// the torso as well: a part whose timer is at 50 or more refuses a new animation unless it is
// forced.
enum : int {
    MOVESTATUS_STATIONARY = 0,
    MOVESTATUS_WALK = 1,
    MOVESTATUS_RUN = 2,
    DIR_NONE = 0,
    DIR_FORWARD = 1,
    DIR_BACKWARD = 2,
    DIR_LEFT = 3,
    DIR_RIGHT = 4,
    STANCE_STAND = 0,
    STANCE_CROUCH = 1,
    STANCE_PRONE = 2,
    WEAPPOS_HIP = 0,
    WEAPPOS_ADS = 1,
    WEAPPOS_RAISED = 2,
    PERKSTATE_LASTSTAND = 1,
    PERKSTATE_FASTMANTLE = 3,
    PERKSTATE_TURNED = 4,
    PERKSTATE_FEMALE = 5,
    PERK_FASTMANTLE = 18,
    PERK_GPSJAMMER = 27,
    VEHICLE_NAME_NONE = 255,
    ANIM_LEGS_TIMER_LOCK = 50,
};

using AnimRates = std::array<float, ANIM_SPEED_STORAGE_COUNT>;

// Every rate plays at normal speed until a script sets it, before any script parse too.
constexpr AnimRates UnitAnimRates()
{
    // Value initialisation alone would leave zeros, and a rate of 0 is no neutral factor; the fill
    // gives 1 in every slot.
    AnimRates rates{};
    rates.fill(1.0f);
    return rates;
}

// Both tables are indexed by the handle given to the rate setters. Those setters write only in
// zombies games, so in other modes the contents are neither changed nor read.
AnimRates s_entityAnimRates = UnitAnimRates();
AnimRates s_clientAnimRates = UnitAnimRates();

// Only asserts check the range here, so a caller must already know that bgs is set and that client
// lies in 0 to BG_MAX_CLIENTS - 1. BG_UpdatePlayerConditions tests both before it calls anything
// that ends up here.
clientinfo_t *ClientInfo(int client)
{
    ASSERT(bgs);
    ASSERT(client >= 0 && client < BG_MAX_CLIENTS);
    return &bgs->clientinfo[client];
}

const WeaponDef *AnimWeaponDef(Weapon weapon)
{
    return BG_GetWeaponDef(weapon);
}

// A player being revived uses the special animation type instead of the weapon's, so the held
// weapon does not affect the rules. A negative special type means there is none, and the weapon's
// own type is used.
int PlayerAnimTypeOf(const player_state_t *ps, const WeaponDef *def)
{
    ASSERT(def);
    if (ps->pm_type == PM_REVIVEE) {
        const int revivee = BG_GetSpecialPlayerAnimType(0);
        if (revivee >= 0)
            return revivee;
    }
    return def->playerAnimType;
}

// Weapon types and seats come from data and may fall outside a 32-bit word, where the shift would
// be undefined. Such a value is skipped and the condition keeps its previous word. A bit of 5
// stores 32.
void SetBitCondition(int client, int condition, int bit)
{
    if (bit >= 0 && bit < 32)
        BG_SetConditionFlag(client, condition, bit);
}

// Compares squared horizontal speed with squared thresholds, which saves a square root and leaves
// vertical speed out. The comparisons are strict: with a run threshold of 100, a speed of exactly
// 100 gives 10000 against 10000 and is not yet a run.
int MoveStatusOf(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    const float s2 = ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1];
    const float knockback = Dvar_GetFloat(player_knockbackMoveThreshhold);
    // Tested before the run and walk thresholds, so a player being knocked back below this speed
    // counts as stationary even if the speed would pass as walking.
    if ((ps->pm_flags & PMF_TIME_KNOCKBACK) && s2 < knockback * knockback)
        return MOVESTATUS_STATIONARY;
    const float run = Dvar_GetFloat(player_runThreshhold);
    if (s2 > run * run)
        return MOVESTATUS_RUN;
    const float move = Dvar_GetFloat(player_moveThreshhold);
    return s2 > move * move ? MOVESTATUS_WALK : MOVESTATUS_STATIONARY;
}

// Reads the direction from the command's input, not from the velocity, so a player pushing against
// a wall still has one. Equal forward and right input gives f / n of about 0.707: a cosine limit
// of 0.5 makes that forward, a limit of 0.8 makes it right.
int DirectionOf(const pmove_t *pm)
{
    const float f = static_cast<float>(pm->cmd.forwardmove);
    const float r = static_cast<float>(pm->cmd.rightmove);
    float n = std::sqrt(f * f + r * r);
    // With no input the length is 0; dividing by 1 instead keeps the ratio at 0 rather than NaN,
    // and the result falls through to DIR_NONE.
    if (n == 0.0f)
        n = 1.0f;
    const float cosAngle = Dvar_GetFloat(player_strafeAnimCosAngle);
    if (f / n > cosAngle)
        return DIR_FORWARD;
    if (f / n < -cosAngle)
        return DIR_BACKWARD;
    if (r > 0.0f)
        return DIR_RIGHT;
    return r < 0.0f ? DIR_LEFT : DIR_NONE;
}

// Renumbers the player state's damage type for the condition. The two numberings agree only on 0,
// 1 and 3: a type of 2 becomes 6, for example, and 5 becomes 2. Unlisted types become 0.
int DamageTypeOf(int dmgType)
{
    switch (dmgType) {
    case 1: return 1;
    case 3: return 3;
    case 2: return 6;
    case 4: return 5;
    case 5: return 2;
    case 6: return 7;
    case 7: return 4;
    default: return 0;
    }
}

// The order is a priority, as only one state can be held: last stand hides the perks, and fast
// mantle hides the two zombies states. The result is used as a bit number, so the plain state 0 is
// stored as the word 1, not as an empty word.
int PerkStateOf(const player_state_t *ps)
{
    if (ps->pm_type == PM_LASTSTAND || ps->pm_type == PM_REVIVEE)
        return PERKSTATE_LASTSTAND;
    if (PM_PlayerOrWeaponHasPerk(ps, PERK_FASTMANTLE))
        return PERKSTATE_FASTMANTLE;
    if (Com_SessionMode_IsZombiesGame()) {
        if (PM_PlayerOrWeaponHasPerk(ps, PERK_NONAME))
            return PERKSTATE_TURNED;
        if (PM_PlayerOrWeaponHasPerk(ps, PERK_GPSJAMMER))
            return PERKSTATE_FEMALE;
    }
    return 0;
}

bool RidesVehicle(const player_state_t *ps)
{
    return (ps->eFlags & EF_VEHICLE) && !(ps->eFlags & 0x10000) && !(ps->eFlags2 & EF2_REMOTE_CONTROL);
}

// Gives 1 above the positive angle, 2 below the negative one and 0 between them or with slope
// animations off. With an angle of 10, an average of 12 gives 1, -12 gives 2 and 10 gives 0.
// BG_UpdateConditionsFromEntityState uses the same numbers for up and down.
int SlopeOf(const pmove_t *pm)
{
    if (!Dvar_GetBool(player_useSlopeAnims))
        return 0;
    const float angle = Dvar_GetFloat(player_slopeAnimAngle);
    if (pm->slopeAverage > angle)
        return 1;
    return pm->slopeAverage < -angle ? 2 : 0;
}

// Stores type and class for both the weapon in use and the one the command asks for, so a rule can
// depend on the pair during a switch.
void UpdateWeaponConditions(const pmove_t *pm, int client)
{
    const player_state_t *ps = pm->ps;
    const WeaponDef *def = AnimWeaponDef(BG_GetAnimWeapon(pm));
    SetBitCondition(client, ANIM_COND_PLAYERANIMTYPE, PlayerAnimTypeOf(ps, def));
    SetBitCondition(client, ANIM_COND_WEAPONCLASS, def->weaponClass);
    const WeaponDef *next = AnimWeaponDef(BG_GetNextAnimWeapon(pm));
    SetBitCondition(client, ANIM_COND_NEXTPLAYERANIMTYPE, PlayerAnimTypeOf(ps, next));
    SetBitCondition(client, ANIM_COND_NEXTWEAPONCLASS, next->weaponClass);
    BG_SetConditionValue(client, ANIM_COND_ATTACHMENT, def->bayonet ? 1 : 0);
}

void UpdateMovementConditions(const pmove_t *pm, int client)
{
    const player_state_t *ps = pm->ps;
    BG_SetConditionValue(client, ANIM_COND_MOUNTED, (ps->eFlags & EF_TURRET) && !(ps->eFlags2 & EF2_REMOTE_CONTROL));
    BG_SetConditionFlag(client, ANIM_COND_MOVESTATUS, MoveStatusOf(pm));
    // The old direction must be read before the new one is stored. Standing still does not
    // overwrite the previous direction: going forward, none, left leaves forward there when left
    // is first stored. The next update with left still held copies left into it, so the two then
    // agree.
    const int direction = ClientInfo(client)->conditions[ANIM_COND_DIRECTION];
    if (direction != DIR_NONE)
        BG_SetConditionValue(client, ANIM_COND_PREVDIRECTION, direction);
    BG_SetConditionValue(client, ANIM_COND_DIRECTION, DirectionOf(pm));
    // Only 1 to 4 are directions a rule can name; any other value is stored as 0, no direction.
    BG_SetConditionValue(client, ANIM_COND_DMGDIRECTION, ps->dmgDirection >= 1 && ps->dmgDirection <= 4 ? ps->dmgDirection : 0);
    BG_SetConditionValue(client, ANIM_COND_DMGTYPE, DamageTypeOf(ps->dmgType));
    const int stance = PM_GetEffectiveStance(ps);
    // A dive counts as prone whatever the effective stance says, so the diving flag is tested
    // together with prone and ahead of the crouch test.
    const int stanceValue = stance == PM_EFF_STANCE_PRONE || (ps->pm_flags & PMF_DIVING) ? STANCE_PRONE
                            : stance == PM_EFF_STANCE_DUCKED                           ? STANCE_CROUCH
                                                                                       : STANCE_STAND;
    BG_SetConditionValue(client, ANIM_COND_STANCE, stanceValue);
    BG_SetConditionValue(client, ANIM_COND_UNDERHAND, ps->viewangles[0] > 0.0f);
    BG_SetConditionValue(client, ANIM_COND_FIRING, PM_ButtonDown(&pm->cmd, BUTTON_NUM_ATTACK));
    // Aiming takes priority over a held riot shield; the raised position is used only when the
    // player is not aiming.
    const int position = (ps->pm_flags & PMF_SIGHT_AIMING) ? WEAPPOS_ADS
                         : ps->weaponstate == WEAPON_RIOTSHIELD_HOLD ? WEAPPOS_RAISED
                                                                     : WEAPPOS_HIP;
    BG_SetConditionValue(client, ANIM_COND_WEAPON_POSITION, position);
    BG_SetConditionValue(client, ANIM_COND_SLOPE, SlopeOf(pm));
    BG_SetConditionFlag(client, ANIM_COND_PERK, PerkStateOf(ps));
    BG_SetConditionValue(client, ANIM_COND_RIOTSHIELDNEXT, (ps->weapFlags & PWF_SWITCHING_TO_SHIELD) != 0);
}

// The vehicle's row in the script's vehicle table, from the type its side gives for the entity the
// rider is locked to: none without a type; a type the table does not know leaves the value.
void UpdateVehicleNameCondition(const pmove_t *pm, int client)
{
    const pmoveHandler_t &handler = pmoveHandlers[pm->handler];
    VehicleDef *def = nullptr;
    // The order of these tests matters: the handler may have no vehicle lookup at all, and def is
    // filled only by the call, so the checks on def and its name have to follow it.
    if (!handler.getVehicleInfo || !handler.getVehicleInfo(pm->localClientNum, pm->ps->viewlocked_entNum, &def) ||
        !def || !def->name || !*def->name) {
        BG_SetConditionValue(client, ANIM_COND_VEHICLE_NAME, VEHICLE_NAME_NONE);
        return;
    }
    const int row = BG_AnimVehicleIndexForName(def->name);
    if (row >= 0)
        BG_SetConditionValue(client, ANIM_COND_VEHICLE_NAME, row);
}

void UpdateVehicleAndEventConditions(const pmove_t *pm, int client)
{
    const player_state_t *ps = pm->ps;
    // Leaving a vehicle resets the name condition but not the seat, which keeps its last word. The
    // name condition is therefore the one that tells whether the player is riding.
    if (RidesVehicle(ps)) {
        UpdateVehicleNameCondition(pm, client);
        SetBitCondition(client, ANIM_COND_VEHICLE_SEAT_TO, ps->vehiclePos);
    } else {
        BG_SetConditionValue(client, ANIM_COND_VEHICLE_NAME, VEHICLE_NAME_NONE);
    }
    // An end time of 0 means the scripted animation has no time limit. Otherwise the end is
    // exclusive: with an end time of 5000 the event is still stored at server time 4999, but no
    // longer at 5000.
    if ((ps->pm_flags & PMF_SCRIPTED_ANIM) && (ps->scriptedAnimEndTime == 0 || pm->cmd.serverTime < ps->scriptedAnimEndTime))
        BG_SetConditionValue(client, ANIM_COND_EVENT, ps->scriptedAnim);
}

// Does no range check. An index taken from legsAnim or torsoAnim must have ANIM_TOGGLEBIT masked
// off first, or it would point far outside the table.
const player_anim_t *Animation(unsigned int index)
{
    return &BG_GetAnimData()->animScriptData.animations[index];
}

// The rate divides the duration in StartBodyPart, so it must stay above 0. A forced rate of 0 or
// less counts as unset and becomes 1. In zombies games the client's rate multiplies it: a forced
// 1.5 with a client rate of 2 gives 3.
float BodyPartRate(const player_state_t *ps, const player_anim_t *anim)
{
    float rate = anim->forceAnimRate > 0.0f ? anim->forceAnimRate : 1.0f;
    if (Com_SessionMode_IsZombiesGame())
        rate *= BG_GetClientAnimRate(ps->clientNum);
    return rate;
}

// Never returns null, so the result can go straight to a %s. The vehicle animation stage is not
// looked up and gives empty text.
const char *ConditionTextOf(int value, int condition)
{
    const char *text = condition == ANIM_COND_VEHICLE_ANIM_STAGE ? nullptr : BG_GetConditionString(value, condition);
    return text ? text : "";
}

// A bit flag condition is stored as a mask, while the text lookup takes a value number, so the
// mask is turned into its bit index first: the word 4 is looked up as 2.
const char *ConditionText(const clientinfo_t *ci, int condition)
{
    const bool bits = animConditionsTable[condition].type == ANIM_CONDTYPE_BITFLAGS;
    return ConditionTextOf(bits ? BG_GetConditionFlagIndex(condition, ci) : ci->conditions[condition], condition);
}

// What a started animation prints while xanim_debug is on.
void PrintPlaying(const player_state_t *ps, const player_anim_t *anim, bool legs, const char *part, int animIndex,
                  int isContinue, int force, int setTimer, float rate)
{
    const clientinfo_t *ci = ClientInfo(ps->clientNum);
    // Called after the player state was written, so the timer shown is the new one. When setTimer
    // is 0 it is whatever was left from before.
    Com_Printf(CON_CHANNEL_ANIM, "\n[%s]%i: Playing (client %i) %s on %s (animNum=%d, isContinue=%i, force=%i, setTimer=%i, %s=%i)\n",
               BG_IsServerState() ? "SV" : "CL", bgs->time, ps->clientNum, anim->name, part, animIndex, isContinue, force,
               setTimer, legs ? "legsTimer" : "torsoTimer", legs ? ps->legsTimer : ps->torsoTimer);
    Com_Printf(CON_CHANNEL_ANIM, "     MoveStatus: %s\n", BG_GetMoveStatusName(ps));
    char weaponName[64];
    BG_GetWeaponName(ps->weapon, weaponName, static_cast<int>(sizeof(weaponName)));
    Com_Printf(CON_CHANNEL_ANIM, "     WeaponName: %s\n", weaponName);
    Com_Printf(CON_CHANNEL_ANIM, "     WeaponClass: %s\n", ConditionText(ci, ANIM_COND_WEAPONCLASS));
    Com_Printf(CON_CHANNEL_ANIM, "     PlayerAnimType: %s\n", ConditionText(ci, ANIM_COND_PLAYERANIMTYPE));
    Com_Printf(CON_CHANNEL_ANIM, "     Stance: %s\n", ConditionText(ci, ANIM_COND_STANCE));
    if (legs)
        Com_Printf(CON_CHANNEL_ANIM, "     Prev Direction: %s\n", ConditionText(ci, ANIM_COND_PREVDIRECTION));
    Com_Printf(CON_CHANNEL_ANIM, "     Direction: %s\n", ConditionText(ci, ANIM_COND_DIRECTION));
    Com_Printf(CON_CHANNEL_ANIM, "     DmgDirection: %s\n", ConditionText(ci, ANIM_COND_DMGDIRECTION));
    Com_Printf(CON_CHANNEL_ANIM, "     DmgType: %s\n", ConditionText(ci, ANIM_COND_DMGTYPE));
    Com_Printf(CON_CHANNEL_ANIM, "     Slope: %s\n", ConditionText(ci, ANIM_COND_SLOPE));
    Com_Printf(CON_CHANNEL_ANIM, "     Playback Rate: %.2f\n", rate);
}

// Why continuing the legs animation already playing started nothing, while xanim_debug is on.
void PrintContinueRefusal(const player_state_t *ps, int animIndex, int setTimer)
{
    const player_anim_t *anim = Animation(static_cast<unsigned int>(animIndex));
    const char *playing = Animation(static_cast<unsigned int>(ps->legsAnim & ~ANIM_TOGGLEBIT))->name;
    Com_Printf(CON_CHANNEL_ANIM, "anim failed because");
    Com_Printf(CON_CHANNEL_ANIM, ", isContinue is true");
    Com_Printf(CON_CHANNEL_ANIM, ", legsAnim is %s, asking to play %s", playing, anim->name);
    // A looping animation with setTimer set gets neither reason, as StartLegs has just renewed its
    // timer.
    if (!setTimer)
        Com_Printf(CON_CHANNEL_ANIM, ", setTimer is false");
    else if (!(anim->flags & ANIMFL_LOOPING))
        Com_Printf(CON_CHANNEL_ANIM, ", on a non-looped anim");
    Com_Printf(CON_CHANNEL_ANIM, "\n");
}

// Flips the toggle bit on each start, so the stored value changes even when the same index starts
// again and a restart can be told from an animation that simply goes on. Index must not contain
// the toggle bit itself.
int ToggledAnim(int16_t old, int index)
{
    return ((old & ANIM_TOGGLEBIT) ^ ANIM_TOGGLEBIT) | index;
}

// The legs part; true when a new animation started.
bool StartLegs(player_state_t *ps, int animIndex, int d, int setTimer, int isContinue, int force, float rate, bool body)
{
    // The toggle bit is no part of the index and has to go before comparing; otherwise the same
    // animation would look like a different one after every other start.
    const int current = ps->legsAnim & ~ANIM_TOGGLEBIT;
    const bool same = current == animIndex;
    if (!force && !same) {
        // This check comes before the movement interrupt below, so while the dvar is on, a locked
        // timer also refuses animations that could otherwise have broken in.
        if (Dvar_GetBool(bg_forceAnimOverrideTimerCheck) && ps->legsTimer >= ANIM_LEGS_TIMER_LOCK)
            return false;
        const player_anim_t *playing = Animation(static_cast<unsigned int>(current));
        const player_anim_t *next = Animation(static_cast<unsigned int>(animIndex));
        // An interruptible animation gives way to one that moves or turns the player, but only
        // after its first part has played. With a duration of 1000 and an allow time of 200 the
        // limit is 800: a remaining timer of 900 still refuses, 700 lets the new one in. An allow
        // time of 0 lets it in at once.
        if ((playing->flags & ANIMFL_MOVEMENT_INTERRUPT) && (next->moveSpeed != 0.0f || next->rotSpeed != 0.0f)) {
            const int allow = Dvar_GetInt(bg_playerAnimStanceAllowMovementInteruptTime);
            const int limit = std::max(ps->legsAnimDuration - allow, static_cast<int>(ANIM_LEGS_TIMER_LOCK));
            if (allow == 0 || ps->legsTimer < limit)
                force = 1;
        }
    }
    // This applies to the animation already playing too, so continuing a loop renews its timer
    // only once the timer has fallen below the lock value.
    if (ps->legsTimer >= ANIM_LEGS_TIMER_LOCK && !force)
        return false;
    // Continuing must not flip the toggle bit, or the animation would restart on each call. At
    // most the timer of a loop is renewed, and the result is false because nothing new started.
    if (isContinue && same) {
        if (setTimer && (Animation(static_cast<unsigned int>(animIndex))->flags & ANIMFL_LOOPING))
            ps->legsTimer = d;
        if (Dvar_GetBool(xanim_debug))
            PrintContinueRefusal(ps, animIndex, setTimer);
        return false;
    }
    // The duration is stored even when the timer is not, since the interrupt test above measures
    // from it when the next animation is requested.
    ps->legsAnimDuration = d;
    ps->legsAnim = static_cast<int16_t>(ToggledAnim(ps->legsAnim, animIndex));
    if (setTimer)
        ps->legsTimer = d;
    if (Dvar_GetBool(xanim_debug))
        PrintPlaying(ps, Animation(static_cast<unsigned int>(animIndex)), true, body ? "body" : "legs", animIndex,
                     isContinue, force, setTimer, rate);
    return true;
}

// Follows the same steps as StartLegs, but returns nothing, since only the legs decide the result
// that callers see.
void StartTorso(player_state_t *ps, int animIndex, int bodyPart, int d, int setTimer, int isContinue, int force, float rate)
{
    const int current = ps->torsoAnim & ~ANIM_TOGGLEBIT;
    const bool same = current == animIndex;
    if (!force && !same) {
        if (Dvar_GetBool(bg_forceAnimOverrideTimerCheck) && ps->torsoTimer >= ANIM_LEGS_TIMER_LOCK)
            return;
        // A reload gives way early to an animation marked as able to interrupt it. This holds for
        // torso-only requests; the clearing done for a full body animation gets no such exception.
        if (bodyPart == ANIM_BP_TORSO && (Animation(static_cast<unsigned int>(current))->flags & ANIMFL_RELOAD) &&
            (Animation(static_cast<unsigned int>(animIndex))->flags & ANIMFL_RELOAD_INTERRUPT))
            force = 1;
    }
    if (ps->torsoTimer >= ANIM_LEGS_TIMER_LOCK && !force)
        return;
    if (isContinue && same) {
        if (setTimer && (Animation(static_cast<unsigned int>(animIndex))->flags & ANIMFL_LOOPING))
            ps->torsoTimer = d;
        return;
    }
    ps->torsoAnim = static_cast<int16_t>(ToggledAnim(ps->torsoAnim, animIndex));
    if (setTimer)
        ps->torsoTimer = d;
    ps->torsoAnimDuration = d;
    if (Dvar_GetBool(xanim_debug))
        PrintPlaying(ps, Animation(static_cast<unsigned int>(animIndex)), false, "torso", animIndex, isContinue, force,
                     setTimer, rate);
}

// Returns true only when the legs part started a new animation; a torso request gives false even
// if it was accepted.
bool StartBodyPart(player_state_t *ps, int animIndex, int bodyPart, int duration, int setTimer, int isContinue, int force)
{
    // Movement without a side's animation data plays nothing.
    anim_data_t *data = bgs ? bgs->animData : nullptr;
    if (!data || animIndex < 0 || animIndex >= data->animScriptData.numAnimations)
        return false;
    const player_anim_t *anim = Animation(static_cast<unsigned int>(animIndex));
    const float rate = BodyPartRate(ps, anim);
    // The override replaces the duration before the rate is applied, so a forced length is still
    // shortened or stretched by the rate.
    if (Dvar_GetInt(bg_forceDurationOverride) > 0)
        duration = Dvar_GetInt(bg_forceDurationOverride);
    // A given duration is only divided by the rate: 600 at a rate of 1.5 gives 400. With none
    // given, the animation's own length is used and 50 is added after the division, so 600 gives
    // 450.
    const int d = duration ? static_cast<int>(static_cast<float>(duration) / rate)
                           : static_cast<int>(static_cast<float>(anim->duration) / rate) + 50;
    bool started = false;
    if (bodyPart == ANIM_BP_LEGS || bodyPart == ANIM_BP_BOTH) {
        started = StartLegs(ps, animIndex, d, setTimer, isContinue, force, rate, bodyPart == ANIM_BP_BOTH);
        // A full body animation lives in the legs slot, and the torso slot is set to index 0 for
        // the same time. This is tried whether or not the legs accepted the animation, and the
        // torso's own timer can still refuse it.
        if (bodyPart == ANIM_BP_BOTH)
            StartTorso(ps, 0, ANIM_BP_BOTH, d, setTimer, isContinue, force, rate);
    } else if (bodyPart == ANIM_BP_TORSO) {
        StartTorso(ps, animIndex, bodyPart, d, setTimer, isContinue, force, rate);
    }
    return started;
}

// Makes an animation last as long as the weapon action it belongs to. The rate is written into the
// shared animation entry, not into the player state, and BodyPartRate reads it from there, so this
// has to run before the command does.
void ScaleToWeaponTime(const player_state_t *ps, const anim_rule_cmd_t *command)
{
    anim_data_t *data = BG_GetAnimData();
    for (int part = 0; part < 2; ++part) {
        if (!command->bodyPart[part])
            continue;
        player_anim_t *anim = &data->animScriptData.animations[command->animIndex[part]];
        int weaponTime = 0;
        // With both flags set, the weapon time is used and the delay is ignored. An animation with
        // neither flag keeps the rate it has.
        if (anim->flags & ANIMFL_WEAPON_TIME_SCALE)
            weaponTime = ps->weaponTime;
        else if (anim->flags & ANIMFL_WEAPON_DELAY_SCALE)
            weaponTime = ps->weaponDelay;
        else
            continue;
        // A weapon timer of 0 gives no rate: the animation keeps its own.
        if (weaponTime == 0)
            continue;
        // A 900 long animation over a weapon time of 600 needs a rate of 1.5; with a maximum scale
        // of 0.25 it is held to 1.25. Over 1800 the rate would be 0.5 and is held to 0.75.
        float rate = static_cast<float>(anim->duration) / static_cast<float>(weaponTime);
        const float maxScale = Dvar_GetFloat(bg_maxWeaponAnimScale);
        if (std::fabs(rate - 1.0f) > maxScale)
            rate = rate > 1.0f ? 1.0f + maxScale : 1.0f - maxScale;
        anim->forceAnimRate = rate;
    }
}

// The remainder wraps any choice into the list: a choice of 5 with 3 commands picks index 2.
// Choice must not be negative, since the remainder would then be negative as well.
const anim_rule_cmd_t *PickCommand(const anim_rule_t *rule, int choice)
{
    if (!rule || rule->numCommands <= 0)
        return nullptr;
    return &rule->commands[choice % rule->numCommands];
}

} // namespace

namespace {

// The watched client's condition changes are printed.
void StoreCondition(int client, int condition, int32_t word)
{
    // Both condition setters end here. The comparison has to come before the write, while the text
    // is built afterwards and so shows the new value. G_DebugPrintTimePrefix stands last in the
    // test, so it is called only for a real change.
    clientinfo_t *ci = ClientInfo(client);
    const bool changed = ci->conditions[condition] != word;
    ci->conditions[condition] = word;
    if (changed && condition != ANIM_COND_VEHICLE_ANIM_STAGE && G_DebugPrintTimePrefix(client))
        Com_Printf(CON_CHANNEL_ANIM, "condition: %s: %s\n", animConditionsStr[condition].string, ConditionText(ci, condition));
}

const char *WeaponClassDisplayName(int weaponClass)
{
    switch (weaponClass) {
    case 0: return "Rifle";
    case 1: return "Machine Gun";
    case 2: return "Submachine Gun";
    case 4:
    case 13: return "Pistol";
    case 5: return "Grenade";
    case 6: return "Rocket Launcher";
    case 7: return "Turret";
    case 8: return "Weapon that's not meant for use by the player";
    case 9: return "Flamethrower";
    case 10: return "Item";
    default: return "Unknown";
    }
}

// A rule's mask may hold several bits, and the debug line names only the lowest: a mask of 12 has
// bits 2 and 3 and gives 2. An empty word gives 0, the same as a word with bit 0 set.
int LowestBit(int32_t word)
{
    for (int bit = 0; bit < 32; ++bit)
        if (static_cast<uint32_t>(word) & (1u << bit))
            return bit;
    return 0;
}

// The line animscript_debug prints for one condition of a rule.
void PrintConditionCheck(const anim_rule_cond_t &cond)
{
    const int value = animConditionsTable[cond.index].type == ANIM_CONDTYPE_BITFLAGS ? LowestBit(cond.value) : cond.value;
    // Cases that set text share the print at the end, which fills in the value's name; the others
    // print their own line and return. A condition without a case prints nothing, so the shared
    // print is never reached with a null format.
    const char *text = nullptr;
    switch (cond.index) {
    case ANIM_COND_PLAYERANIMTYPE:
        Com_Printf(CON_CHANNEL_ANIM, "Checking to see if weapon animtype is %s...\n", ConditionTextOf(value, cond.index));
        return;
    case ANIM_COND_WEAPONCLASS:
        Com_Printf(CON_CHANNEL_ANIM, "Checking to see if weapon type is %s...\n", WeaponClassDisplayName(value));
        return;
    case ANIM_COND_MOUNTED: text = "Checking to see if player is mounted status is %s...\n"; break;
    case ANIM_COND_MOVESTATUS: text = "Checking to see if player movestatus is %s...\n"; break;
    case ANIM_COND_DIRECTION: text = "Checking to see if player direction is %s...\n"; break;
    case ANIM_COND_DMGDIRECTION: text = "Checking to see if player damage direction is %s...\n"; break;
    case ANIM_COND_STANCE: text = "Checking to see if player stance is %s...\n"; break;
    case ANIM_COND_UNDERHAND: Com_Printf(CON_CHANNEL_ANIM, "Checking to see if player using underhand...\n"); return;
    case ANIM_COND_FIRING: Com_Printf(CON_CHANNEL_ANIM, "Checking to see if player is firing...\n"); return;
    case ANIM_COND_WEAPON_POSITION: Com_Printf(CON_CHANNEL_ANIM, "Checking weapon position...\n"); return;
    case ANIM_COND_RIOTSHIELDNEXT: Com_Printf(CON_CHANNEL_ANIM, "Checking to see if player is switching to riot shield...\n"); return;
    case ANIM_COND_VEHICLE_NAME: Com_Printf(CON_CHANNEL_ANIM, "Checking for vehicle name...\n"); return;
    case ANIM_COND_VEHICLE_SEAT_TO: Com_Printf(CON_CHANNEL_ANIM, "Checking for vehicle seat to...\n"); return;
    case ANIM_COND_VEHICLE_SEAT_FROM: Com_Printf(CON_CHANNEL_ANIM, "Checking for vehicle seat from...\n"); return;
    case ANIM_COND_EVENT: Com_Printf(CON_CHANNEL_ANIM, "Checking for script event...\n"); return;
    case ANIM_COND_CAC: Com_Printf(CON_CHANNEL_ANIM, "Checking if Crate a Class...\n"); return;
    default: return;
    }
    Com_Printf(CON_CHANNEL_ANIM, text, ConditionTextOf(value, cond.index));
}

const char *BodyPartDebugName(int bodyPart)
{
    switch (bodyPart) {
    case ANIM_BP_LEGS: return "legs";
    case ANIM_BP_TORSO: return "torso";
    case ANIM_BP_BOTH: return "fullbody";
    default: return "unknown body part";
    }
}

// Reads bgs->animData without a test; BG_ConditionsMatch calls it only after checking that the
// data is there.
void PrintRuleHeader(const anim_rule_t *rule)
{
    Com_Printf(CON_CHANNEL_ANIM, "Evaluating whether to play: ");
    const anim_data_t *data = bgs->animData;
    for (int c = 0; c < rule->numCommands; ++c)
        for (int part = 0; part < 2; ++part) {
            const anim_rule_cmd_t &command = rule->commands[c];
            if (!command.bodyPart[part])
                continue;
            if (c || part)
                Com_Printf(CON_CHANNEL_ANIM, ", ");
            Com_Printf(CON_CHANNEL_ANIM, "%s on %s", data->animScriptData.animations[command.animIndex[part]].name,
                       BodyPartDebugName(command.bodyPart[part]));
        }
    Com_Printf(CON_CHANNEL_ANIM, "\n");
}

} // namespace

// Replaces the whole word instead of adding to it, so the client holds exactly one state for the
// condition. Setting bit 2 and then bit 1 leaves 2, not 6. A bit that may be out of range should
// go through SetBitCondition.
void BG_SetConditionFlag(int client, int condition, int bit)
{
    ASSERT(animConditionsTable[condition].type == ANIM_CONDTYPE_BITFLAGS);
    ASSERT(bit < 32);
    StoreCondition(client, condition, static_cast<int32_t>(1u << bit));
}

// Stores the number as it is. For a condition of the bit flag type the value must already be a
// mask, since BG_ConditionsMatch will test it bit by bit.
void BG_SetConditionValue(int client, int condition, int value)
{
    ASSERT(condition < NUM_ANIM_CONDITIONS && condition >= 0);
    StoreCondition(client, condition, value);
}

// For a bit flag condition this is the mask, not the value number; BG_GetConditionFlagIndex gives
// the latter.
int BG_GetConditionRaw(const clientinfo_t *ci, int condition)
{
    return ci->conditions[condition];
}

// A result of 0 can mean either that bit 0 is set or that the word is empty.
int BG_GetConditionFlagIndex(int condition, const clientinfo_t *ci)
{
    const uint32_t word = static_cast<uint32_t>(ci->conditions[condition]);
    for (int bit = 0; bit < 32; ++bit)
        if (word & (1u << bit))
            return bit;
    return 0;
}

// Names the status stored by the last condition update; it does not measure the speed again.
const char *BG_GetMoveStatusName(const player_state_t *ps)
{
    return ConditionText(ClientInfo(ps->clientNum), ANIM_COND_MOVESTATUS);
}

// While the offhand flag is set, the offhand weapon drives the animation instead of the held one,
// and it must then be a real weapon with a non-zero index.
Weapon BG_GetAnimWeapon(const pmove_t *pm)
{
    const player_state_t *ps = pm->ps;
    if (ps->weapFlags & PWF_USING_OFFHAND) {
        ASSERT(BG_GetWeaponIndex(ps->offHandWeapon) != 0);
        return ps->offHandWeapon;
    }
    return ps->weapon;
}

// Taken from the command, so it shows what the player is asking for before the player state has
// changed. The command's offhand weapon counts only while an offhand is in use and the command
// names one.
Weapon BG_GetNextAnimWeapon(const pmove_t *pm)
{
    const Weapon offHand = BG_CommandOffhandWeapon(&pm->cmd);
    if ((pm->ps->weapFlags & PWF_USING_OFFHAND) && BG_GetWeaponIndex(offHand) != 0)
        return offHand;
    return BG_CommandWeapon(&pm->cmd);
}

// Does nothing without bgs or for a client number outside the table. Both functions that search
// the script call it first, so that rules are matched against the current command and not against
// an earlier one.
void BG_UpdatePlayerConditions(pmove_t *pm)
{
    if (!bgs)
        return;
    const int client = pm->ps->clientNum;
    if (client < 0 || client >= BG_MAX_CLIENTS)
        return;
    UpdateWeaponConditions(pm, client);
    UpdateMovementConditions(pm, client);
    UpdateVehicleAndEventConditions(pm, client);
}

// Every condition must hold, and the first failure ends the loop; a rule without conditions always
// matches. A bit flag condition needs only one bit in common: a word of 4 matches a rule mask of 6
// but not 3. Other conditions must be equal.
bool BG_ConditionsMatch(const clientinfo_t *ci, const anim_rule_t *rule)
{
    const bool debug = Dvar_GetBool(animscript_debug) && bgs && bgs->animData;
    if (debug)
        PrintRuleHeader(rule);
    bool match = true;
    for (int i = 0; i < rule->numConditions && match; ++i) {
        const anim_rule_cond_t &cond = rule->conditions[i];
        const int word = ci->conditions[cond.index];
        if (debug)
            PrintConditionCheck(cond);
        match = animConditionsTable[cond.index].type == ANIM_CONDTYPE_BITFLAGS ? (word & cond.value) != 0 : word == cond.value;
    }
    if (debug)
        Com_Printf(CON_CHANNEL_ANIM, match ? "Success\n" : "failed\n");
    return match;
}

// The first match wins, so the order of rules in the set is their priority: a general rule placed
// early hides more specific ones after it.
const anim_rule_t *BG_FindMatchingRule(int client, const anim_rule_set_t *script)
{
    const clientinfo_t *ci = ClientInfo(client);
    for (int i = 0; i < script->numRules; ++i)
        if (BG_ConditionsMatch(ci, script->rules[i]))
            return script->rules[i];
    return nullptr;
}

// Fills in conditions where there is no movement command to read, working backwards from the flags
// of the legs animation being played. The writes go to the client in es->clientNum, while ci
// supplies only the view pitch, so both must mean the same client. Conditions not set here, such
// as the previous direction and the perk state, keep their words.
void BG_UpdateConditionsFromEntityState(const entity_state_t *es, clientinfo_t *ci)
{
    const int client = es->clientNum;
    const WeaponDef *def = AnimWeaponDef(es->weapon);
    if (def) {
        SetBitCondition(client, ANIM_COND_PLAYERANIMTYPE, def->playerAnimType);
        SetBitCondition(client, ANIM_COND_WEAPONCLASS, def->weaponClass);
    }
    const int eFlags = es->lerp.eFlags;
    // A gunner seat of a vehicle counts as mounted too.
    const int seat = es->lerp.u.player.vehicleSeat;
    const bool gunner = (eFlags & EF_VEHICLE) && seat >= 1 && seat <= 4;
    BG_SetConditionValue(client, ANIM_COND_MOUNTED,
                         ((eFlags & EF_TURRET) && !(es->lerp.eFlags2 & EF2_REMOTE_CONTROL)) || gunner);
    const player_anim_t *legs = nullptr;
    const anim_data_t *data = bgs ? bgs->animData : nullptr;
    const int legsIndex = es->un2.anim.legsAnim & ~ANIM_TOGGLEBIT;
    if (data && legsIndex >= 0 && legsIndex < data->animScriptData.numAnimations)
        legs = &data->animScriptData.animations[legsIndex];
    // An unknown legs animation gives no flags at all, which reads as stationary, without
    // direction or damage, and standing.
    const uint32_t flags = legs ? legs->flags : 0;
    BG_SetConditionFlag(client, ANIM_COND_MOVESTATUS,
                        (flags & ANIMFL_RUN) ? MOVESTATUS_RUN : ((flags & ANIMFL_WALK) ? MOVESTATUS_WALK : MOVESTATUS_STATIONARY));
    // The first flag found wins, so an animation marked both as a strafe and as forward or
    // backward counts as the strafe.
    const int direction = (flags & ANIMFL_STRAFE_LEFT)    ? DIR_LEFT
                          : (flags & ANIMFL_STRAFE_RIGHT) ? DIR_RIGHT
                          : (flags & ANIMFL_BACKWARD)     ? DIR_BACKWARD
                          : (flags & ANIMFL_FORWARD)      ? DIR_FORWARD
                                                          : DIR_NONE;
    BG_SetConditionValue(client, ANIM_COND_DIRECTION, direction);
    const int damage = (flags & ANIMFL_DMG_LEFT)    ? 3
                       : (flags & ANIMFL_DMG_RIGHT) ? 4
                       : (flags & ANIMFL_DMG_BACK)  ? 2
                       : (flags & ANIMFL_DMG_FRONT) ? 1
                                                    : 0;
    BG_SetConditionValue(client, ANIM_COND_DMGDIRECTION, damage);
    BG_SetConditionValue(client, ANIM_COND_STANCE,
                         (flags & ANIMFL_PRONE) ? STANCE_PRONE : ((flags & ANIMFL_CROUCH) ? STANCE_CROUCH : STANCE_STAND));
    BG_SetConditionValue(client, ANIM_COND_UNDERHAND, ci->viewPitch > 0.0f);
    BG_SetConditionValue(client, ANIM_COND_FIRING, (eFlags & EF_FIRING) != 0);
    // The raised position is not told apart here; a held riot shield reads as hip unless the
    // player is aiming.
    BG_SetConditionValue(client, ANIM_COND_WEAPON_POSITION, (eFlags & EF_ADS) ? WEAPPOS_ADS : WEAPPOS_HIP);
    BG_SetConditionValue(client, ANIM_COND_SLOPE, (flags & ANIMFL_SLOPE_UP) ? 1 : ((flags & ANIMFL_SLOPE_DOWN) ? 2 : 0));
}

void BG_StartBodyPartAnim(player_state_t *ps, int animIndex, int bodyPart, int duration, int setTimer, int isContinue,
                          int force)
{
    StartBodyPart(ps, animIndex, bodyPart, duration, setTimer, isContinue, force);
}

// Returns the duration of a newly started legs or full body animation, and -1 otherwise, so a
// command that only moves the torso gives -1 even when it plays. The duration returned is the one
// before any rate is applied.
int BG_RunAnimCommand(player_state_t *ps, const anim_rule_cmd_t *command, int setTimer, int isContinue, int force)
{
    anim_data_t *data = bgs ? bgs->animData : nullptr;
    if (Demo_IsPlaying() || !data)
        return -1;
    int result = -1;
    for (int part = 0; part < 2; ++part) {
        const int bodyPart = command->bodyPart[part];
        if (!bodyPart)
            continue;
        const player_anim_t *anim = &data->animScriptData.animations[command->animIndex[part]];
        // The 50 is added before the rate here. A command duration of 500 is passed on and
        // returned as 550, and at a rate of 2 the timer becomes 275.
        const int duration = ((anim->flags & ANIMFL_LONG_DURATION) ? anim->duration : command->duration[part]) + 50;
        const bool started = StartBodyPart(ps, command->animIndex[part], bodyPart, duration, setTimer, isContinue, force);
        if ((bodyPart == ANIM_BP_LEGS || bodyPart == ANIM_BP_BOTH) && started)
            result = duration;
    }
    // The sound depends on neither part having started; it plays even when both were refused by
    // their timers.
    if (command->soundAlias && data->playSound)
        data->playSound(ps->clientNum, command->soundAlias);
    return result;
}

// Returns 1 when a new legs animation started, 0 when a command was found but the legs started
// nothing new, and -1 when there was nothing to play. The 0 is the usual answer while the same
// movement goes on.
int BG_PlayMoveTypeAnim(pmove_t *pm, int state, int moveType, int force)
{
    BG_UpdatePlayerConditions(pm);
    player_state_t *ps = pm->ps;
    if (ps->pm_type >= PM_DEAD || !bgs || !bgs->animData)
        return -1;
    anim_script_data_t &script = bgs->animData->animScriptData;
    // Lower states serve as fallbacks: with a state of 2, the sets for 2, 1 and 0 are tried in
    // turn until one has a matching rule.
    for (int s = state; s >= 0; --s) {
        const anim_rule_set_t *set = &script.scriptAnims[s][moveType];
        if (!set->numRules)
            continue;
        const anim_rule_t *rule = BG_FindMatchingRule(ps->clientNum, set);
        if (!rule)
            continue;
        // A matching rule without commands ends the search; the lower states are not tried after
        // it.
        if (!rule->numCommands) {
            if (Dvar_GetBool(xanim_debug))
                Com_Printf(CON_CHANNEL_ANIM, "Animation has no commands associated, finding new animation\n");
            return -1;
        }
        ps->moveType = moveType;
        // Using the client number keeps the choice the same from call to call, so the running
        // animation is continued and not swapped for another variant. No timer is set, so a
        // movement animation does not lock out the next one.
        const anim_rule_cmd_t *command = PickCommand(rule, ps->clientNum);
        return BG_RunAnimCommand(ps, command, 0, 1, force) != -1 ? 1 : 0;
    }
    if (Dvar_GetBool(xanim_debug))
        Com_Printf(CON_CHANNEL_ANIM, "Failed playing animation, finding new animation\n");
    return -1;
}

// Matches against the conditions as they stand, so the caller must have updated them. A dead
// player gets a command only for the death event. The random number is drawn only after a usable
// rule is found; until then the seed is left alone.
const anim_rule_cmd_t *BG_PickEventCommand(const player_state_t *ps, int event, int32_t *seed)
{
    if (!bgs || !bgs->animData || (event != ANIM_ET_DEATH && ps->pm_type >= PM_DEAD))
        return nullptr;
    if (G_DebugPrintTimePrefix(ps->clientNum))
        Com_Printf(CON_CHANNEL_ANIM, "event: %s\n", animEventTypesStr[event].string);
    const anim_rule_set_t *set = &bgs->animData->animScriptData.scriptEvents[event];
    if (!set->numRules)
        return nullptr;
    const anim_rule_t *rule = BG_FindMatchingRule(ps->clientNum, set);
    if (!rule || !rule->numCommands)
        return nullptr;
    return PickCommand(rule, BG_RandomInt(seed));
}

// Unlike movement, an event sets the timers, so its animation holds its body part until the timer
// runs below the lock value, unless a later one is forced or allowed to interrupt. The weapon time
// scaling must come before the command runs, because the duration is worked out there from the
// stored rate.
int BG_RunAnimScriptEvent(pmove_t *pm, int event, int isContinue, int force, int32_t *seed)
{
    BG_UpdatePlayerConditions(pm);
    player_state_t *ps = pm->ps;
    const anim_rule_cmd_t *command = BG_PickEventCommand(ps, event, seed);
    if (!command)
        return -1;
    ScaleToWeaponTime(ps, command);
    return BG_RunAnimCommand(ps, command, 1, isContinue, force);
}

void BG_SetEntityAnimRate(int handle, float rate)
{
    ASSERT_MSG(handle >= 0 && handle < ANIM_SPEED_STORAGE_COUNT, "handle doesn't index ANIM_SPEED_STORAGE_COUNT");
    if (Com_SessionMode_IsZombiesGame())
        s_entityAnimRates[handle] = rate;
}

// Returns the rate as it was set, including 0 or less, where the client version falls back to 1.
// Outside zombies games it is 1 whatever is stored.
float BG_GetEntityAnimRate(int handle)
{
    ASSERT_MSG(handle >= 0 && handle < ANIM_SPEED_STORAGE_COUNT, "handle doesn't index ANIM_SPEED_STORAGE_COUNT");
    return Com_SessionMode_IsZombiesGame() ? s_entityAnimRates[handle] : 1.0f;
}

// Takes the client number as handle, since BodyPartRate looks the rate up by ps->clientNum. The
// value is stored unchecked; BG_GetClientAnimRate deals with rates of 0 or less when it is read.
void BG_SetClientAnimRate(int handle, float rate)
{
    ASSERT_MSG(handle >= 0 && handle < ANIM_SPEED_STORAGE_COUNT, "handle doesn't index ANIM_SPEED_STORAGE_COUNT");
    if (Com_SessionMode_IsZombiesGame())
        s_clientAnimRates[handle] = rate;
}

float BG_GetClientAnimRate(int handle)
{
    ASSERT_MSG(handle >= 0 && handle < ANIM_SPEED_STORAGE_COUNT, "handle doesn't index ANIM_SPEED_STORAGE_COUNT");
    if (!Com_SessionMode_IsZombiesGame())
        return 1.0f;
    // The script sets the rate: one at or below 0 plays at normal speed.
    return s_clientAnimRates[handle] > 0.0f ? s_clientAnimRates[handle] : 1.0f;
}

// Works in every game mode, unlike the setters, so rates left by a zombies game can be cleared
// after the mode has changed.
void BG_ResetAnimSpeeds()
{
    s_entityAnimRates = UnitAnimRates();
    s_clientAnimRates = UnitAnimRates();
}
