/*
 * Works out how the view and the gun in hand move with stance, speed, aiming, damage, lean and
 * idle sway. BG_CalcViewAngleOffset clears an angle vector and lets each view effect add to it.
 * BG_UpdateWeaponView first advances the state kept in weaponViewState_t (smoothed targets, sway,
 * gun-kick spring, bob) and then combines it into the gun's angles and origin, so the steps must
 * keep that order. Both paths blend by fWeaponPosFrac, 0 at the hip and 1 at full aim. For a
 * weapon with an overlay reticle, bob and idle sway fade out of the gun and into the view as that
 * fraction rises. PM_AdvanceIdleTime moves the clock that both idle sways read.
 */
#include "bgame/bg_weapon_view.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

constexpr int kPitch = 0;
constexpr int kYaw = 1;
constexpr int kRoll = 2;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
// Longest gun-kick sub-step in seconds. A 16 ms frame is run as 5, 5, 5 and 1 ms, so the spring
// behaves much the same at different frame rates.
constexpr float kGunKickStep = 0.005f;
constexpr float kGunKickSettledAngle = 0.25f;
constexpr float kGunKickSettledSpeed = 1.0f;
// Stands in for a zero hip idle amount in BG_CalcIdleSwayOffset when an overlay weapon has no
// aimDownSight.
constexpr float kNoIdleAmountDefault = 80.0f;
constexpr int kWaterDeep = 4;
constexpr int kViewHeightProne = 11;
constexpr int kViewHeightCrouch = 40;

// The damage kick's rise and fall.
float Ease(float x)
{
    // Climbs steeply from 0 and flattens out at 1: 0.5 gives 0.75 and 1 gives 1. The absolute
    // value makes the curve odd, so a lean to the other side keeps its sign. Inputs should stay
    // within -1..1, because beyond that the result turns back toward zero.
    return x * (2.0f - std::fabs(x));
}

bool IsProne(const player_state_t *ps)
{
    return (ps->eFlags & EF_PRONE) != 0;
}

bool IsCrouched(const player_state_t *ps)
{
    return (ps->eFlags & EF_CROUCHING) != 0;
}

bool HasOverlay(Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) && BG_GetAdsOverlayReticle(weapon) != 0;
}

// The idle stance factor moves toward the stance's value by at most half the frame time.
void ApproachIdleStanceFactor(const player_state_t *ps, const WeaponDef *def, float frametime, float *factor)
{
    // Standing counts as 1. A dive with the prone flag set skips the prone factor and falls
    // through to the crouch test.
    float target = 1.0f;
    if (IsProne(ps) && !(ps->pm_flags & PMF_DIVING))
        target = def->idleProneFactor;
    else if (IsCrouched(ps))
        target = def->idleCrouchFactor;
    // Half a unit per second: going from 1.0 to 0.4 takes 1.2 seconds. The min and max below stop
    // the factor on the target instead of stepping past it.
    const float step = frametime * 0.5f;
    if (*factor < target)
        *factor = std::min(*factor + step, target);
    else
        *factor = std::max(*factor - step, target);
}

// Idle amount of the weapon at the current aim fraction.
float IdleAmount(const player_state_t *ps, Weapon weapon, const WeaponDef *def)
{
    const float hip = BG_GetHipIdleAmount(weapon);
    // Returns before the dvar is read, so zero_idle_movement has no effect on a weapon without
    // aimDownSight.
    if (!def->aimDownSight)
        return hip;
    if (Dvar_GetBool(zero_idle_movement))
        return 0.0f;
    return Lerp(hip, BG_GetAdsIdleAmount(weapon), ps->fWeaponPosFrac);
}

// Steps 1 to 3 of the weapon bob: the bob angles at a horizontal speed.
void BobAngles(const player_state_t *ps, Weapon weapon, float xyspeed, vec3_t out)
{
    const bool laser = BG_GetWeaponIndex(weapon) && BG_WeaponHasLaserSight(weapon);
    // The low eight bits of bobCycle span one full turn, so 255 lands on the same angle as 0. The
    // lag dvar shifts the phase in half turns, and the two extra whole turns leave a sine of it
    // unchanged.
    const float phase = Dvar_GetFloat(bg_weaponBobLag) * kPi +
                        static_cast<float>(ps->bobCycle & 255) * kTwoPi / 255.0f + 2.0f * kTwoPi;
    const float amplitude =
        xyspeed * Dvar_GetFloat(laser ? bg_weaponBobAmplitudeBaseLaser : bg_weaponBobAmplitudeBase);
    out[0] = -BG_GetVerticalBob(ps, phase, amplitude);
    out[1] = -BG_GetHorizontalBob(ps, phase, amplitude);
    const float rollScale = Dvar_GetFloat(laser ? bg_weaponBobAmplitudeRollLaser : bg_weaponBobAmplitudeRoll);
    // Roll uses the horizontal bob 0.15 pi behind the yaw, with its own amplitude scale.
    const float roll = BG_GetHorizontalBob(ps, phase - 0.47123894f, rollScale * amplitude);
    // Positive roll is cut to zero, so the bob tilts the gun to one side and back to level, not
    // across to the other side.
    out[2] = roll <= 0.0f ? roll : 0.0f;
}

float AimedBobScale(const player_state_t *ps, const WeaponDef *def)
{
    // Goes from 1 at the hip to adsBobFactor at full aim. With a factor of 0.25 and a fraction of
    // 0.5 it gives 1 - 0.75 * 0.5 = 0.625.
    return 1.0f - (1.0f - def->adsBobFactor) * ps->fWeaponPosFrac;
}

// The view bob amplitude pair while aiming; false for deep water, whose pair is not scaled by speed.
bool AimViewBobAmplitude(const player_state_t *ps, vec2_t amplitude)
{
    const float fraction = ps->fWeaponPosFrac;
    // The order of these tests decides which pair applies: deep water beats a dive, a dive beats
    // prone, and a crouched view height beats sprinting. The ducked and standing pairs have a
    // separate aimed pair to blend with; the others are used as they are. Element 0 is the yaw
    // amplitude and element 1 the pitch amplitude.
    if (ps->waterLevel >= kWaterDeep) {
        Dvar_GetVec2(bg_viewBobAmplitudeSwimming, amplitude);
        return false;
    }
    if (ps->pm_flags & PMF_DIVING) {
        Dvar_GetVec2(bg_viewBobAmplitudeDtp, amplitude);
    } else if (ps->viewHeightTarget == kViewHeightProne) {
        Dvar_GetVec2(bg_viewBobAmplitudeProne, amplitude);
    } else if (ps->viewHeightTarget == kViewHeightCrouch) {
        vec2_t hip, aimed;
        Dvar_GetVec2(bg_viewBobAmplitudeDucked, hip);
        Dvar_GetVec2(bg_viewBobAmplitudeDuckedAds, aimed);
        amplitude[0] = Lerp(hip[0], aimed[0], fraction);
        amplitude[1] = Lerp(hip[1], aimed[1], fraction);
    } else if (ps->pm_flags & PMF_SPRINTING) {
        Dvar_GetVec2(bg_viewBobAmplitudeSprinting, amplitude);
    } else {
        vec2_t hip, aimed;
        Dvar_GetVec2(bg_viewBobAmplitudeStanding, hip);
        Dvar_GetVec2(bg_viewBobAmplitudeStandingAds, aimed);
        amplitude[0] = Lerp(hip[0], aimed[0], fraction);
        amplitude[1] = Lerp(hip[1], aimed[1], fraction);
    }
    return true;
}

// Adds scale times three offsets and three angles that a definition stores one after the other.
void AddPose(const float *offsetsThenAngles, float scale, vec3_t origin, vec3_t angles)
{
    // Reads six floats in a row from the pointer, so the three offsets and three angles of each
    // pose must stay adjacent and in this order in WeaponDef.
    for (int i = 0; i < 3; ++i) {
        origin[i] += offsetsThenAngles[i] * scale;
        angles[i] += offsetsThenAngles[3 + i] * scale;
    }
}

// Position and rotation rates for one command; a rate outside 0..1 in a definition is held there.
float SmoothingRate(float rate, float frametime)
{
    // The upper bound stops overshoot on long frames: a rate of 20 over 0.1 s gives 2, which is
    // held at 1 and lands exactly on the target.
    return std::clamp(rate * frametime, 0.0f, 1.0f);
}

// One axis of the gun-kick spring for one sub-step; true once it has settled.
struct GunKickSpring {
    // Constant pull back toward the centre, whatever the distance.
    float accel;
    float speedMax;
    // Damping in proportion to the speed, unlike staticDecay, which takes off a fixed amount per
    // second.
    float speedDecay;
    float staticDecay;
};

bool StepGunKickAxis(const GunKickSpring &spring, float limit, float dt, float *angle, float *velocity)
{
    // Both tests are needed: a fast pass through the centre has a small angle, and the turning
    // point of a swing has a small speed. Snapping to zero ends the motion; otherwise the constant
    // pull would keep tipping the angle from one side of the centre to the other.
    if (std::fabs(*angle) < kGunKickSettledAngle && std::fabs(*velocity) < kGunKickSettledSpeed) {
        *angle = 0.0f;
        *velocity = 0.0f;
        return true;
    }
    *angle += dt * *velocity;
    // At a limit just the outward speed is removed, so a gun already on its way back keeps its
    // speed.
    if (*angle > limit) {
        *angle = limit;
        if (*velocity > 0.0f)
            *velocity = 0.0f;
    } else if (*angle < -limit) {
        *angle = -limit;
        if (*velocity < 0.0f)
            *velocity = 0.0f;
    }
    // The pull depends on the side alone, not on how far out the gun is. At exactly zero there is
    // none.
    if (*angle > 0.0f)
        *velocity -= dt * spring.accel;
    else if (*angle < 0.0f)
        *velocity += dt * spring.accel;
    *velocity -= dt * *velocity * spring.speedDecay;
    // Acts like friction: it brings the speed to zero but never reverses it, hence the max and min
    // against zero.
    const float decay = dt * spring.staticDecay;
    if (*velocity > 0.0f)
        *velocity = std::max(*velocity - decay, 0.0f);
    else
        *velocity = std::min(*velocity + decay, 0.0f);
    *velocity = std::clamp(*velocity, -spring.speedMax, spring.speedMax);
    return false;
}

// The weapon's idle speed between its hip and its sights speeds.
float WeaponIdleSpeed(const WeaponDef *def, float fraction)
{
    // Without aimDownSight the hip speed holds at every aim fraction.
    float speed = def->hipIdleSpeed;
    if (def->aimDownSight)
        speed += (def->adsIdleSpeed - def->hipIdleSpeed) * fraction;
    return speed;
}

} // namespace

// Advances a caller-owned float clock in milliseconds, scaled by the weapon's idle speed and the
// breath scale. Unlike PM_AdvanceIdleTime it also runs at the hip, and it leaves the player state
// alone.
void BG_AdvanceWeaponIdleTime(const player_state_t *ps, float frameSeconds, float *idleTime)
{
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (!BG_GetWeaponIndex(weapon) || !BG_GetWeaponDef(weapon))
        return;
    *idleTime += frameSeconds * 1000.0f * WeaponIdleSpeed(BG_GetWeaponDef(weapon), ps->fWeaponPosFrac) *
                 ps->holdBreathScale;
}

void PM_AdvanceIdleTime(player_state_t *ps, float stepSeconds)
{
    const float fraction = ps->fWeaponPosFrac;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    // At the hip the player state's idle clock stands still. The index test also comes before the
    // definition is fetched and read.
    if (fraction == 0.0f || !BG_GetWeaponIndex(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float speed = WeaponIdleSpeed(def, fraction);
    const float scale = ps->holdBreathScale;
    const float ms = stepSeconds * 1000.0f * speed;
    if (BG_GetAdsOverlayReticle(weapon))
        ps->weaponIdleTime += static_cast<int>(scale * ms);
    // A breath scale above 1 counts for half its excess, so 2.0 becomes 1.5. At 1 or below it is
    // used unchanged.
    const float slowed = scale <= 1.0f ? scale : 1.0f + (scale - 1.0f) * 0.5f;
    ps->weaponIdleTime += static_cast<int>(slowed * ms);
}

float BG_GetViewBobPitch(float phase, float amplitude)
{
    // The main wave runs at twice the phase, so pitch dips twice for each side-to-side swing of
    // the yaw. The smaller wave at four times the phase makes the swing uneven: the result runs
    // from -0.9 to 0.6 of the amplitude.
    return (std::sin(phase * 4.0f + 1.5707964f) * 0.2f + std::sin(phase * 2.0f)) * 0.75f * amplitude;
}

float BG_GetViewBobYaw(float phase, float amplitude)
{
    return std::sin(phase) * amplitude;
}

void BG_CalcDamageKickOffset(const viewOffsetInput_t *input, vec3_t angles)
{
    // A damage time of zero means that there is no kick to show.
    if (!input->damageTime)
        return;
    const player_state_t *ps = input->ps;
    const float fraction = ps->fWeaponPosFrac;
    // Full aim halves the kick. An overlay weapon gets part of it back: 0.5 * 1.5 = 0.75 at full
    // aim.
    float scale = 1.0f - 0.5f * fraction;
    if (fraction > 0.0f && HasOverlay(BG_GetViewmodelWeapon(ps)))
        scale *= 1.0f + 0.5f * fraction;
    const int elapsed = input->time - input->damageTime;
    // A kick that starts later (delayed for the client's ping) has not begun yet.
    if (elapsed < 0)
        return;
    float ease;
    // The kick rises for 100 ms and falls for 400 ms. At 50 ms the ease is 0.75, at 100 ms both
    // branches give 1, at 300 ms it is down to 0.25, and from 500 ms nothing is added.
    if (elapsed < 100) {
        ease = Ease(static_cast<float>(elapsed) * 0.01f);
    } else {
        const float left = 1.0f - static_cast<float>(elapsed - 100) * 0.0025f;
        if (left <= 0.0f)
            return;
        ease = 1.0f - Ease(1.0f - left);
    }
    angles[kPitch] += ease * scale * input->damagePitch;
    angles[kRoll] += ease * scale * input->damageRoll;
}

void BG_CalcIdleSwayOffset(const viewOffsetInput_t *input, vec3_t angles)
{
    const player_state_t *ps = input->ps;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    const float fraction = ps->fWeaponPosFrac;
    // Sways the view for overlay weapons while aiming. BG_ApplyIdleSway takes the same share off
    // the gun, so a change to one fade needs a matching change in the other.
    if (!HasOverlay(weapon) || fraction <= 0.0f)
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    float amount = IdleAmount(ps, weapon, def);
    if (!def->aimDownSight && amount == 0.0f)
        amount = kNoIdleAmountDefault;
    // Writes through the caller's pointer, so the factor must persist between frames. It does not
    // move on frames that returned above.
    ApproachIdleStanceFactor(ps, def, input->frametime, input->idleStanceFactor);
    const bool aqs = Dvar_GetBool(bg_aqs);
    const int style = Dvar_GetInt(bg_aqsStyle);
    float offset = *input->idleStanceFactor * amount * fraction * ps->holdBreathScale;
    // Style 1 scales the whole sway by quickScopeScale; style 2 adds a separate term below.
    if (aqs && style == 1)
        offset *= ps->quickScopeScale;
    const float time = static_cast<float>(ps->weaponIdleTime);
    // Yaw and pitch run at different rates, so the aim wanders along a curve instead of a straight
    // line. With the other factors at 1, an amount of 80 peaks at 0.8 degrees.
    angles[kYaw] += std::sin(time * 0.0007f) * offset * 0.01f;
    angles[kPitch] += std::sin(time * 0.001f) * offset * 0.01f;
    if (aqs && style == 2) {
        // A quickScopeScale of 1 makes this term zero, so style 2 then changes nothing.
        const float quickScope = (ps->quickScopeScale - 1.0f) * def->antiQuickScopeSwayFactor;
        angles[kYaw] -= quickScope * std::sin(time * 0.0007f) * 0.01f;
        angles[kPitch] += quickScope * 0.01f;
    }
}

void BG_CalcScopedBobOffset(const viewOffsetInput_t *input, vec3_t angles)
{
    const player_state_t *ps = input->ps;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (!HasOverlay(weapon))
        return;
    vec3_t bob;
    BobAngles(ps, weapon, input->xyspeed, bob);
    // The aim fraction fades the bob in, and BG_CalcWeaponAngles fades the gun's own bob out by
    // the remainder. At the hip the scale is zero, so no separate test for aiming is needed.
    const float scale = AimedBobScale(ps, BG_GetWeaponDef(weapon)) * ps->fWeaponPosFrac;
    for (int i = 0; i < 3; ++i)
        angles[i] += bob[i] * scale;
}

void BG_CalcAimViewBob(const viewOffsetInput_t *input, vec3_t angles)
{
    const player_state_t *ps = input->ps;
    const float fraction = ps->fWeaponPosFrac;
    if (fraction <= 0.0f || (ps->eFlags & EF_TURRET))
        return;
    const WeaponDef *def = BG_GetWeaponDef(BG_GetViewmodelWeapon(ps));
    if (def->adsViewBobMult <= 0.0f)
        return;
    vec2_t amplitude;
    // False means deep water, where the amplitudes are taken as given instead of per unit of
    // speed.
    const bool bySpeed = AimViewBobAmplitude(ps, amplitude);
    const float bobMax = Dvar_GetFloat(bg_bobMax);
    float pitchAmplitude = amplitude[1];
    float yawAmplitude = amplitude[0];
    if (bySpeed) {
        pitchAmplitude *= input->xyspeed;
        yawAmplitude *= input->xyspeed;
    }
    // The cap comes after the speed factor, so it limits the final swing: 0.02 at speed 200 gives
    // 4, and a bg_bobMax of 3 holds it at 3. The swimming pair is capped too.
    pitchAmplitude = std::min(pitchAmplitude, bobMax);
    yawAmplitude = std::min(yawAmplitude, bobMax);
    const float phase = BG_GetBobPhase(ps);
    const float scale = fraction * def->adsViewBobMult;
    angles[kPitch] -= BG_GetViewBobPitch(phase, pitchAmplitude) * scale;
    angles[kYaw] -= BG_GetViewBobYaw(phase, yawAmplitude) * scale;
}

void BG_CalcViewAngleOffset(const viewOffsetInput_t *input, vec3_t angles, bool noIdleSway)
{
    // The steps below add to the vector, so it has to start at zero.
    Vec3Clear(angles);
    BG_CalcDamageKickOffset(input, angles);
    // Skipping the sway also leaves the caller's idle stance factor where it was.
    if (!noIdleSway)
        BG_CalcIdleSwayOffset(input, angles);
    BG_CalcScopedBobOffset(input, angles);
    BG_CalcAimViewBob(input, angles);
}

namespace {

float MoveMinSpeed(const player_state_t *ps, const WeaponDef *def)
{
    float minSpeed = def->standMoveMinSpeed;
    if (IsProne(ps))
        minSpeed = def->proneMoveMinSpeed;
    else if (IsCrouched(ps))
        minSpeed = def->duckedMoveMinSpeed;
    // A negative minimum in a definition counts as none.
    return std::max(minSpeed, 0.0f);
}

void BG_AddStanceOffsets(const weaponViewState_t *ws, const WeaponDef *def, vec3_t origin, vec3_t angles)
{
    const player_state_t *ps = ws->ps;
    const bool prone = IsProne(ps);
    // Standing is the neutral pose and adds nothing, so adsAimPitch applies just to prone and
    // crouched players.
    if (!prone && !IsCrouched(ps))
        return;
    // During melee states the stance offset is left out, while the aim pitch below still applies.
    if (!BG_IsWeaponStateIn(ps->weaponstate, WEAPON_MELEE_INIT, WEAPON_MELEE_END)) {
        // The pointer is read as three consecutive floats, so the fields after proneOfsF and
        // duckedOfsF must keep their place.
        const float *offset = prone ? &def->proneOfsF : &def->duckedOfsF;
        for (int i = 0; i < 3; ++i)
            origin[i] += offset[i];
    }
    if (def->aimDownSight)
        angles[kPitch] += def->adsAimPitch * ps->fWeaponPosFrac;
}

void BG_AddMoveOffsets(const weaponViewState_t *ws, Weapon weapon, const WeaponDef *def, float minSpeed,
                       vec3_t origin, vec3_t angles)
{
    const player_state_t *ps = ws->ps;
    const float speed = static_cast<float>(ps->speed);
    // Requiring both speeds to exceed the minimum keeps the divisor speed - minSpeed positive. As
    // the minimum is never negative, xyspeed is above zero as well, which the strafe division
    // below depends on.
    if (!(ws->xyspeed > minSpeed && speed > minSpeed) || (ps->pm_flags & PMF_LADDER) ||
        ps->weaponstate == WEAPON_RELOADING || ps->weaponstateLeft == WEAPON_RELOADING)
        return;
    // Share of the way from the minimum to the player's speed: with a minimum of 40, a speed of
    // 190 and a movement of 115 it is 75 / 150 = 0.5. Moving faster than ps->speed counts as 1.
    const float speedFrac = std::min((ws->xyspeed - minSpeed) / (speed - minSpeed), 1.0f);
    // Rotations fade with aiming here; the offsets are not weighted until BG_CalcWeaponOrigin
    // scales the whole target.
    const float angleWeight = 1.0f - ps->fWeaponPosFrac;
    vec3_t move;
    vec3_t rotation;
    // A dive with the prone flag set takes the crouched or standing movement values instead.
    if (IsProne(ps) && !(ps->pm_flags & PMF_DIVING)) {
        Vec3Copy(&def->proneMoveF, move);
        Vec3Copy(&def->proneRotP, rotation);
    } else if (IsCrouched(ps)) {
        Vec3Copy(&def->duckedMoveF, move);
        Vec3Copy(&def->duckedRotP, rotation);
    } else {
        BG_GetStandMove(weapon, move, rotation);
    }
    for (int i = 0; i < 3; ++i) {
        origin[i] += move[i] * speedFrac;
        angles[i] += rotation[i] * speedFrac * angleWeight;
    }
    vec3_t right;
    AnglesToVectors(ps->viewangles, nullptr, right, nullptr);
    // Horizontal velocity along the view's right vector, negative when moving left. Dividing by
    // xyspeed leaves the direction: a pure right strafe at speedFrac 0.5 gives 0.5, a left one
    // -0.5, and running straight ahead 0.
    const float side = ps->velocity[0] * right[0] + ps->velocity[1] * right[1];
    const float strafeFrac = side * speedFrac / ws->xyspeed;
    vec3_t strafeRotation;
    BG_GetStrafeRot(weapon, strafeRotation);
    const float *strafeMove = &def->strafeMoveF;
    for (int i = 0; i < 3; ++i) {
        origin[i] += strafeMove[i] * strafeFrac;
        angles[i] += strafeRotation[i] * strafeFrac * angleWeight;
    }
}

void BG_AddPoseOffsets(const weaponViewState_t *ws, const WeaponDef *def, vec3_t origin, vec3_t angles)
{
    const player_state_t *ps = ws->ps;
    const int state = ps->weaponstate;
    const float *pose = nullptr;
    float amount = 0.0f;
    // The first match wins, so being allowed weapons in a vehicle overrides sprint, dive, slide
    // and mantle poses. Each pointer names the first of the six floats that AddPose reads.
    if (BG_WeaponsAllowedInVehicle(ps)) {
        pose = &def->rideOfsF;
        amount = 1.0f;
    } else if (BG_IsWeaponStateIn(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP)) {
        pose = &def->sprintOfsF;
        amount = BG_GetSprintFraction(ps);
    } else if (BG_IsWeaponStateIn(state, WEAPON_DTP_IN, WEAPON_DTP_OUT)) {
        pose = &def->dtpOfsF;
        amount = BG_GetDtpFraction(ps);
    } else if (state == WEAPON_SLIDE_IN) {
        pose = &def->slideOfsF;
        // weaponTime is taken as the time left, so the pose grows as it runs down: 75 left of 300
        // gives 0.75. A zero slideInTime goes straight to the full pose and avoids dividing by
        // zero.
        amount = def->slideInTime ? 1.0f - static_cast<float>(ps->weaponTime) / static_cast<float>(def->slideInTime)
                                  : 1.0f;
    } else if (Mantle_IsWeaponUsable(ps)) {
        pose = &def->mantleOfsF;
        amount = Mantle_GetFraction(ps);
    }
    if (pose && amount > 0.0f)
        AddPose(pose, amount, origin, angles);
}

void BG_SmoothWeaponTargets(weaponViewState_t *ws, const WeaponDef *def, const vec3_t origin, const vec3_t angles)
{
    const bool prone = IsProne(ws->ps);
    const float originRate = SmoothingRate(prone ? def->posProneMoveRate : def->posMoveRate, ws->frametime);
    const float angleRate = SmoothingRate(prone ? def->posProneRotRate : def->posRotRate, ws->frametime);
    for (int i = 0; i < 3; ++i) {
        // Moves the stored target by a share of the remaining distance, so a change of stance or
        // pose eases in over several frames instead of jumping.
        ws->targetOrigin[i] += (origin[i] - ws->targetOrigin[i]) * originRate;
        ws->targetAngles[i] += (angles[i] - ws->targetAngles[i]) * angleRate;
    }
}

} // namespace

void BG_CalcWeaponTargets(weaponViewState_t *ws)
{
    const Weapon weapon = BG_GetViewmodelWeapon(ws->ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The wanted pose is rebuilt from zero on each call; what carries over between frames is the
    // smoothed copy in ws.
    vec3_t origin = {};
    vec3_t angles = {};
    const float minSpeed = MoveMinSpeed(ws->ps, def);
    BG_AddStanceOffsets(ws, def, origin, angles);
    BG_AddMoveOffsets(ws, weapon, def, minSpeed, origin, angles);
    BG_AddPoseOffsets(ws, def, origin, angles);
    BG_SmoothWeaponTargets(ws, def, origin, angles);
}

void BG_UpdateWeaponSway(weaponViewState_t *ws)
{
    // Prevents a division by zero below. lastViewAngles is left alone, so any turn is picked up by
    // the next frame that has a duration.
    if (ws->frametime == 0.0f)
        return;
    const player_state_t *ps = ws->ps;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float fraction = ps->fWeaponPosFrac;
    // Max angle, lerp speed, pitch, yaw, horizontal and vertical scale.
    float sway[6];
    BG_GetHipSway(weapon, sway);
    if (def->aimDownSight) {
        float aimed[6];
        BG_GetAdsSway(weapon, aimed);
        for (int i = 0; i < 6; ++i)
            sway[i] = Lerp(sway[i], aimed[i], fraction);
    }
    // While aiming through an overlay the sway holds its last values. The view angles are still
    // recorded, so leaving the aim does not produce one large delta from all the turning in
    // between.
    if (fraction > 0.0f && HasOverlay(weapon)) {
        Vec3Copy(ps->viewangles, ws->lastViewAngles);
        return;
    }
    const int shockLeft = ws->shellshockTime + ws->shellshockDuration - ws->time;
    if (shockLeft > 0 && ws->shellshockFadeTime > 0) {
        // The shock scale holds until the last shellshockFadeTime milliseconds and then eases back
        // to 1. With a swayShellShockScale of 3 and half the fade left, l = 0.5 gives 2 * 0.5 + 1
        // = 2.
        const float l = std::min(static_cast<float>(shockLeft) / static_cast<float>(ws->shellshockFadeTime), 1.0f);
        const float scale = (def->swayShellShockScale - 1.0f) * (3.0f - 2.0f * l) * l * l + 1.0f;
        // Starts at 2 so that the maximum angle and the lerp speed stay as they are.
        for (int i = 2; i < 6; ++i)
            sway[i] *= scale;
    }
    vec3_t delta;
    AnglesSubtract(ps->viewangles, ws->lastViewAngles, delta);
    // Converts the turn to degrees per sixtieth of a second, making the sway independent of the
    // frame rate: 4 degrees in a 1/30 s frame count as 2.
    const float perFrame = 1.0f / (ws->frametime * 60.0f);
    const float maxAngle = sway[0];
    const float pitchRate = std::clamp(delta[kPitch] * perFrame, -maxAngle, maxAngle);
    const float yawRate = std::clamp(delta[kYaw] * perFrame, -maxAngle, maxAngle);
    const float lerpSpeed = sway[1];
    const float dt = ws->frametime;
    // Turning sideways shifts the gun along axis 1 and turning up or down along axis 2; element 0
    // is not written here. The angles below use the angle version of the approach.
    ws->swayOffset[1] = ProportionalApproach(yawRate * sway[4], ws->swayOffset[1], lerpSpeed, dt);
    ws->swayOffset[2] = ProportionalApproach(pitchRate * sway[5], ws->swayOffset[2], lerpSpeed, dt);
    ws->swayAngles[kPitch] = ProportionalApproachAngle(pitchRate * sway[2], ws->swayAngles[kPitch], lerpSpeed, dt);
    ws->swayAngles[kYaw] = ProportionalApproachAngle(yawRate * sway[3], ws->swayAngles[kYaw], lerpSpeed, dt);
    Vec3Copy(ps->viewangles, ws->lastViewAngles);
}

void BG_UpdateGunKick(weaponViewState_t *ws)
{
    const player_state_t *ps = ws->ps;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (!BG_GetWeaponIndex(weapon) || !BG_WeaponCanAimDownSight(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float fraction = ps->fWeaponPosFrac;
    const GunKickSpring spring = {
        Lerp(def->hipGunKickAccel, def->adsGunKickAccel, fraction),
        Lerp(def->hipGunKickSpeedMax, def->adsGunKickSpeedMax, fraction),
        Lerp(def->hipGunKickSpeedDecay, def->adsGunKickSpeedDecay, fraction),
        Lerp(def->hipGunKickStaticDecay, def->adsGunKickStaticDecay, fraction),
    };
    const float limits[2] = {def->gunMaxPitch, def->gunMaxYaw};
    // The last sub-step takes whatever remains of the frame, so the steps add up to the full frame
    // time.
    for (float left = ws->frametime; left > 0.0f; left -= kGunKickStep) {
        const float dt = std::min(left, kGunKickStep);
        // The &= below has no short circuit, so both axes are stepped each time. With && a pitch
        // axis still in motion would keep the yaw from being stepped.
        bool settled = true;
        for (int axis = 0; axis < 2; ++axis)
            settled &= StepGunKickAxis(spring, limits[axis], dt, &ws->gunKickAngles[axis],
                                       &ws->gunKickVelocities[axis]);
        if (settled)
            break;
    }
}

void BG_CalcWeaponBob(weaponViewState_t *ws)
{
    const player_state_t *ps = ws->ps;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    // Kept in ws because the gun's angles add this bob and its origin is rotated by it.
    BobAngles(ps, weapon, ws->xyspeed, ws->bobAngles);
    const float scale = AimedBobScale(ps, BG_GetWeaponDef(weapon));
    for (int i = 0; i < 3; ++i)
        ws->bobAngles[i] *= scale;
}

void BG_ApplyIdleSway(weaponViewState_t *ws, vec3_t angles)
{
    const player_state_t *ps = ws->ps;
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Moves the stored factor by one frame, so a second call in the same frame would advance it
    // twice.
    ApproachIdleStanceFactor(ps, def, ws->frametime, &ws->idleStanceFactor);
    float amount = IdleAmount(ps, weapon, def) * ws->idleStanceFactor;
    // The share removed here is what BG_CalcIdleSwayOffset gives to the view; at full aim an
    // overlay gun has no idle sway left.
    if (HasOverlay(weapon))
        amount *= 1.0f - ps->fWeaponPosFrac;
    const float time = static_cast<float>(ps->weaponIdleTime);
    angles[2] += std::sin(time * 0.0005f) * amount * 0.01f;
    angles[1] += std::sin(time * 0.0007f) * amount * 0.01f;
    angles[0] += std::sin(time * 0.001f) * amount * 0.01f;
}

void BG_ApplyDamageKick(weaponViewState_t *ws, vec3_t angles)
{
    // With the dvar on, nonzero gun angles are added as they stand. The kick computed below is
    // stored in the same fields, so a value still there on the next call is reused instead of
    // recomputed.
    if (Dvar_GetBool(bg_useClientDamageKick) &&
        (ws->cmdGunAngles[0] != 0.0f || ws->cmdGunAngles[1] != 0.0f || ws->cmdGunAngles[2] != 0.0f)) {
        Vec3Add(angles, ws->cmdGunAngles, angles);
        return;
    }
    if (!ws->damageTime)
        return;
    const player_state_t *ps = ws->ps;
    const float fraction = ps->fWeaponPosFrac;
    // Scales both the size and the length of the kick. At the hip it is 0.5, for a 50 ms rise and
    // a 200 ms fall; at full aim it is 1, for 100 and 400 ms. It is never near zero in that range,
    // so the divisions below hold.
    const float e = (fraction + 1.0f) * 0.5f;
    float f = e;
    // At full aim an overlay weapon keeps a quarter of the kick.
    if (fraction != 0.0f && HasOverlay(BG_GetViewmodelWeapon(ps)))
        f *= 1.0f - 0.75f * fraction;
    const float elapsed = static_cast<float>(ws->time - ws->damageTime);
    // A kick delayed for the client's ping has not begun yet.
    if (elapsed < 0.0f)
        return;
    float v = 0.0f;
    if (elapsed < 100.0f * e) {
        v = Ease(elapsed / (100.0f * e));
    } else {
        // Hip example at 150 ms: q = 1 - 100 / 200 = 0.5, so v is 0.25. Once q reaches zero v
        // stays 0, and the writes below clear the stored angles.
        const float q = 1.0f - (elapsed - 100.0f * e) / (400.0f * e);
        if (q > 0.0f)
            v = 1.0f - Ease(1.0f - q);
    }
    ws->cmdGunAngles[0] = ws->damagePitch * v * f * 0.5f;
    // The roll damage also turns the gun sideways, at twice the weight it has on the roll axis.
    ws->cmdGunAngles[1] = -ws->damageRoll * v * f;
    ws->cmdGunAngles[2] = ws->damageRoll * v * f * 0.5f;
    Vec3Add(angles, ws->cmdGunAngles, angles);
}

void BG_ApplyLeanOffset(const weaponViewState_t *ws, vec3_t origin)
{
    const player_state_t *ps = ws->ps;
    const float lean = ps->leanf;
    if (lean == 0.0f || ps->fWeaponPosFrac >= 1.0f)
        return;
    // A lean of 0.5 eases to 0.75, which at the hip moves the gun 1.2 units along a right vector
    // rolled by -1.5 degrees. BG_CalcWeaponAngles subtracts the same roll from the gun, so the two
    // should change together.
    const float e = Ease(lean);
    const vec3_t roll = {0.0f, 0.0f, -2.0f * e};
    vec3_t right;
    AnglesToVectors(roll, nullptr, right, nullptr);
    Vec3Mad(origin, e * (1.0f - ps->fWeaponPosFrac) * 1.6f, right, origin);
}

void BG_CalcWeaponAngles(vec3_t angles, weaponViewState_t *ws)
{
    const player_state_t *ps = ws->ps;
    const float fraction = ps->fWeaponPosFrac;
    Vec3Clear(angles);
    // Stance and movement angles are gone by half aim: a fraction of 0.25 leaves half of them, and
    // 0.5 or more leaves none. BG_CalcWeaponOrigin uses the same fade.
    const float targetScale = 1.0f - 2.0f * fraction;
    if (targetScale > 0.0f)
        Vec3Mad(angles, targetScale, ws->targetAngles, angles);
    // Subtracting the sway makes the gun trail behind the turn. The difference is brought back
    // within 180 degrees of zero before the other effects are added.
    angles[kPitch] = AngleNormalize180(angles[kPitch] - ws->swayAngles[kPitch]);
    angles[kYaw] = AngleNormalize180(angles[kYaw] - ws->swayAngles[kYaw]);
    angles[kRoll] -= 2.0f * Ease(ps->leanf);
    angles[kPitch] += ws->gunKickAngles[kPitch];
    angles[kYaw] += ws->gunKickAngles[kYaw];
    // Counterpart of the fade in BG_CalcScopedBobOffset. Without an overlay the gun keeps its bob,
    // already reduced by AimedBobScale.
    const float bobScale = HasOverlay(BG_GetViewmodelWeapon(ps)) ? 1.0f - fraction : 1.0f;
    Vec3Mad(angles, bobScale, ws->bobAngles, angles);
    BG_ApplyIdleSway(ws, angles);
    BG_ApplyDamageKick(ws, angles);
}

static void BG_CalcWeaponOrigin(const weaponViewState_t *ws, vec3_t origin)
{
    const float fraction = ws->ps->fWeaponPosFrac;
    vec3_t offset = {};
    const float targetScale = 1.0f - 2.0f * fraction;
    if (targetScale > 0.0f)
        Vec3Scale(ws->targetOrigin, targetScale, offset);
    offset[1] -= ws->swayOffset[1];
    offset[2] += ws->swayOffset[2];
    // Lean has to go into the offset before the rotation below, so that it swings with the bob
    // like the rest.
    BG_ApplyLeanOffset(ws, offset);
    vec3_t axis[3];
    AnglesToAxis(ws->bobAngles, axis);
    AxisTransformVector(axis, offset, origin);
}

void BG_UpdateWeaponView(weaponViewState_t *ws, vec3_t origin, vec3_t angles)
{
    // These four steps run even when both outputs are null, so the stored state keeps up with the
    // frame. Bob must be ready before the angles and the origin, which both read it.
    BG_CalcWeaponTargets(ws);
    BG_UpdateWeaponSway(ws);
    BG_UpdateGunKick(ws);
    BG_CalcWeaponBob(ws);
    // Without an angles output the idle stance factor and the stored damage kick are not updated
    // either.
    if (angles)
        BG_CalcWeaponAngles(angles, ws);
    if (origin)
        BG_CalcWeaponOrigin(ws, origin);
}

void BG_CalcWeaponStanceOffset(float lerpAngle, const WeaponDef *def, vec3_t offset)
{
    // Turns 0..1 into a smooth 0..1 with flat ends: 0.25 gives about 0.15, 0.5 gives 0.5. The
    // result is never negative, which the fractional power below requires.
    const float f = (std::sin(lerpAngle * kPi - kPi * 0.5f) + 1.0f) * 0.5f;
    vec3_t hip;
    vec3_t aimed;
    Dvar_GetVec3(vehCameraTurretOffset, hip);
    // An all-zero dvar means unset and falls back to the weapon's prone offset; the aimed dvar
    // falls back to the ducked offset in the same way.
    if (hip[0] == 0.0f && hip[1] == 0.0f && hip[2] == 0.0f)
        Vec3Copy(&def->proneOfsF, hip);
    Dvar_GetVec3(vehCameraTurretOffsetADS, aimed);
    if (aimed[0] == 0.0f && aimed[1] == 0.0f && aimed[2] == 0.0f)
        Vec3Copy(&def->duckedOfsF, aimed);
    offset[0] = Lerp(hip[0], aimed[0], f);
    offset[1] = Lerp(hip[1], aimed[1], f);
    // Keeps the height nearer the higher end on the way. Halfway from 10 down to 0 it is still
    // about 9.7, and halfway from 0 up to 10 it is already about 8.7.
    const float power = aimed[2] < hip[2] ? 5.0f : 0.2f;
    offset[2] = hip[2] + (aimed[2] - hip[2]) * std::pow(f, power);
}
