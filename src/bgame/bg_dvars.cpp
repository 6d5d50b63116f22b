/*
 * Tuning values for shared player, weapon, shellshock and vehicle behaviour are registered here as
 * dvars, driven by one static table. Each row carries a name, type, default, limits, flags,
 * description and the address of a global handle, and registration stores the resulting pointer
 * through that address. A row may also hold a second default and flag set, which are used when the
 * session is a zombies game. BG_RegisterDvars walks the table in two slices, with the registration
 * calls of sibling modules between them. The small getters at the end read through the handles, so
 * they depend on registration having run first.
 */
#include "bgame/bg_dvars.h"

#include <cfloat>

#include "bgame/bg_dtp.h"
#include "bgame/bg_jump.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_move.h"
#include "bgame/bg_wind.h"
#include "qcommon/com_sessionmode.h"

// The split is a row index, not a name, so it has to move with the table. Index 267
// (bg_useClientDamageKick) is the last row of the first slice and index 268 (zero_idle_movement)
// opens the second. Inserting a row ahead of that point without raising this number to 269 would
// push bg_useClientDamageKick into the second slice, after the sibling modules.
enum : int {
    // Rows registered before the sibling tables; the rest after them.
    BG_DVARS_FIRST_PART = 268,
};

// These handles are plain globals, so they are null until BG_RegisterDvarRows writes them. The
// const applies to the dvar behind the pointer; the pointer itself has to stay writable, because
// registration assigns it. The scale here turns damage into kick: at 0.175, 100 points of damage
// give 17.5.
const dvar_t *bg_viewKickScale;
// The upper bound on kick. With the default scale of 0.175, damage has to pass about 514 before 90
// is reached, so at defaults the cap matters for very large hits.
const dvar_t *bg_viewKickMax;
// The lower bound on kick, which lifts small hits. Two points of damage scale to 0.35, which is
// below the 0.5 default. The row's own limits run up to 90, the same as the maximum, so nothing in
// the table orders the two values; whoever sets them has to keep the minimum below the maximum.
const dvar_t *bg_viewKickMin;
const dvar_t *bg_viewKickRandom;
// A fraction from 0 to 1. At the default of 0 none of a moving platform's pitch is passed to the
// player, and at 1 it is passed in full.
const dvar_t *bg_movingPlatformPitchScale;
// In milliseconds. It has a meaning when automatic discharge is switched on, which by default it
// is not; the matching delay for automatic firing is a separate dvar.
const dvar_t *bg_chargeShotAutoDischargeDelay;
// Off by default, while bg_chargeShotFireWhenQueueReachesMax is on. The two are independent
// booleans, and the table does not stop both from being set at once.
const dvar_t *bg_chargeShotDischargeWhenQueueReachesMax;
// The factor in base + n * factor * base, where n is the number of queued bullets. At the default
// of 0 the extra term vanishes and damage stays at the base. Set to 0.5, a base of 40 with 3
// queued bullets would give 40 + 3 * 0.5 * 40 = 100.
const dvar_t *bg_chargeShotDamageIncreasePerBullet;
// Grows the kick by a share of the base for each extra bullet. At 0.5, a base kick of 10 with four
// extra bullets comes to 10 + 4 * 5 = 30. bg_chargeShotMaxViewKick then bounds the result.
const dvar_t *bg_chargeShotViewKickIncreasePerBullet;
// Milliseconds for one bullet. Together with the default queue limit of 5, a full charge takes 5 *
// 128 = 640 ms, so changing either value changes the total charge time.
const dvar_t *bg_chargeShotQueueTime;
// This value adds to the penetration perk's bonus and does not multiply it, so raising both gives
// the sum of the two effects. The default of 1.0 is near the bottom of a range that runs to 30.
const dvar_t *bg_chargeShotPenetrationMultiplier;
// Sets how far the per-bullet factors can build up. Damage, view kick and recentre speed all scale
// with the queue length, so raising this limit strengthens those effects as well as the number of
// shots.
const dvar_t *bg_chargeShotMaxBulletsInQueue;
const dvar_t *bg_chargeShotFireWhenQueueReachesMax;
// With this on, a full queue of five bullets costs one round from the ammo count. With it off, the
// cost follows the number of bullets fired.
const dvar_t *bg_chargeShotUseOneAmmoForMultipleBullets;
const dvar_t *bg_chargeShotAutoFireDelay;
// Keeps a long queue from throwing the view without limit. It starts at 85, slightly under the 90
// that bounds the ordinary damage kick, and its range has no practical ceiling because it ends at
// FLT_MAX.
const dvar_t *bg_chargeShotMaxViewKick;
// A share of the base recentre speed that is subtracted for each extra bullet. At 0.075, four
// extra bullets remove 30 percent, so a base of 1000 falls to 700. A long enough queue would reach
// zero or below, which is why a separate floor exists.
const dvar_t *bg_chargeShotCenterSpeedReductionPerBullet;
// The floor for the reduction above. A base of 450 with four extra bullets would drop to 315, and
// this value holds it at 350.
const dvar_t *bg_chargeShotMinCenterSpeed;
// Replaces the normal queue limit while the player is under EMP. The default of 1 leaves room for
// a single bullet, so there is no build-up of extra damage or kick.
const dvar_t *bg_chargeShotMaxBulletQueueOnEMP;
// In degrees. The row accepts negative values down to -90, unlike the ADS pair below, whose limits
// start at 0. A negative limit would put the highest allowed view angle below the horizon.
const dvar_t *player_view_pitch_up;
const dvar_t *player_view_pitch_down;
// Separate limits for aiming down sights, so the hip and ADS ranges can be tuned apart. Both pairs
// default to 85, which means aiming does not narrow the view until one of them is changed.
const dvar_t *player_view_pitch_up_ads;
const dvar_t *player_view_pitch_down_ads;
// A two-component vector in which x applies to a left lean and y to a right lean. The limits in
// the row are one minimum and maximum pair shared by both components, so 0 to 20 bounds x and y
// alike; it is not a pair per component.
const dvar_t *player_lean_shift;
const dvar_t *player_lean_shift_crouch;
// Uses the same left and right layout as the shift vectors, but with a tighter range of 0 to 3.
// The crouch version defaults to 1.0 on both sides against 1.25 standing.
const dvar_t *player_lean_rotate;
const dvar_t *player_lean_rotate_crouch;
// Degrees of look freedom on a ladder. The range reaches 360, a full turn, and so does the range
// of the prone cap.
const dvar_t *bg_ladder_yawcap;
// Limits quick looking while prone, with a default of less than half the ladder cap. It bounds how
// far the view can swing quickly, not how far the player can turn in total.
const dvar_t *bg_prone_yawcap;
// The slow end of the foliage noise range. It belongs with bg_foliagesnd_maxspeed and the two
// interval values: 40 goes with the quietest movement and 180 with the loudest. Keep the minimum
// below the maximum, since each row is limited on its own.
const dvar_t *bg_foliagesnd_minspeed;
const dvar_t *bg_foliagesnd_maxspeed;
// In milliseconds. Slow movement has the longer gap, 1500 ms against 500 ms for fast movement, so
// a player who speeds up is heard three times as often.
const dvar_t *bg_foliagesnd_slowinterval;
const dvar_t *bg_foliagesnd_fastinterval;
// Counts from the moment the player stops. Its default equals the fast interval, but the two are
// independent values and tuning one leaves the other alone.
const dvar_t *bg_foliagesnd_resetinterval;
// One of the rows with a mode-dependent default: 0 in ordinary sessions and 1 in a zombies game,
// with the same flags in both. The row's limit runs to the largest int, so code that switches on
// this value can meet numbers outside the cases it knows.
const dvar_t *scr_team_fftype;
// Start of the fall damage band. With the defaults a drop of 100 units is below it, one of 200 is
// inside it and one of 400 is past its end at 300. The lower limit is 1.0, so a height of zero is
// outside the range.
const dvar_t *bg_fallDamageMinHeight;
// End of the band. It has the same limits as the minimum height and no link to it, so raising
// bg_fallDamageMinHeight above 300 needs this value raised too. Readers outside the table can use
// BG_GetFallDamageMaxHeight.
const dvar_t *bg_fallDamageMaxHeight;
// This global has a bare, common name and external linkage, so another global called friction in
// the same program would clash with it. BG_GetFriction offers the same value without naming the
// variable.
const dvar_t *friction;
const dvar_t *stopspeed;
// The range starts at 0.001, so a scale of zero, which would leave the camera unable to move,
// cannot be chosen.
const dvar_t *cg_ufo_scaler;
// Leg swing rate for strafing. The prone rate beside it is about half of this, 0.08 against 0.15,
// so a prone body turns more slowly towards its target.
const dvar_t *bg_swingSpeed;
const dvar_t *bg_proneSwingSpeed;
// Degrees by which the legs may lag behind the torso before they start to follow. The tolerance
// tightens with the stance: 40 standing, 10 crouched and 2 prone. A 15 degree twist therefore
// moves the legs of a crouched player but not those of a standing one.
const dvar_t *bg_legYawTolerance;
const dvar_t *bg_legYawCrouchTolerance;
const dvar_t *bg_legYawProneTolerance;
// Multiplies player speed to get a bob amplitude. At a speed of 200 the defaults give 200 * 0.02 =
// 4.0 and 200 * 0.014 = 2.8. Both are below the bg_bobMax default of 8, which the first component
// would reach at a speed of 400.
const dvar_t *bg_viewBobAmplitudeSprinting;
const dvar_t *bg_viewBobAmplitudeDtp;
// Its defaults of 3 and 2 are hundreds of times the standing multiplier, so this row needs limits
// of 0 to 8. The 0 to 1 limits used for the other two-component view bob rows would not contain
// the default.
const dvar_t *bg_viewBobAmplitudeSwimming;
const dvar_t *bg_viewBobAmplitudeStanding;
// The ADS version has a handle of its own but the same 0.007 defaults as plain standing. Changing
// the standing row does not carry over, so a bob change meant for both has to be made twice.
const dvar_t *bg_viewBobAmplitudeStandingAds;
const dvar_t *bg_viewBobAmplitudeDucked;
const dvar_t *bg_viewBobAmplitudeDuckedAds;
// The largest multiplier among the land stances. At a speed of 100 the first component already
// gives 8.0, which is the bg_bobMax default, so faster crawling adds no further bob on that axis.
const dvar_t *bg_viewBobAmplitudeProne;
// A single float, not a vector, because it acts on one angle. Its range of 0 to 90 is also much
// wider than that of the speed multipliers.
const dvar_t *bg_viewBobAmplitudeRoll;
// The ceiling for view bob. Weapon bob has its own cap in bg_weaponBobMax, with the same default
// of 8 and the same 0 to 36 range, so lowering this one leaves the weapon moving as before.
const dvar_t *bg_bobMax;
// The default of -1 is the lowest value the row allows and the one negative number in its range.
// That keeps 0 available as a real duration, distinct from the default.
const dvar_t *bg_forceDurationOverride;
// Same layout as the duration override: -1 by default, with 0 to 10000 left for actual blend
// times. The two can be set independently.
const dvar_t *bg_blendTimeOverride;
// The weapon bob rows mirror the view bob rows but are separate dvars. For sprinting and diving
// the defaults match the view values; for standing, crouching, prone and swimming they differ, so
// the weapon and the camera do not move in step.
const dvar_t *bg_weaponBobAmplitudeSprinting;
const dvar_t *bg_weaponBobAmplitudeDtp;
const dvar_t *bg_weaponBobAmplitudeSwimming;
// Much stronger than the view multiplier of 0.007 for the same stance. At a speed of 200 it gives
// 11.0 and 5.0, and the first of these is over the bg_weaponBobMax default of 8.
const dvar_t *bg_weaponBobAmplitudeStanding;
const dvar_t *bg_weaponBobAmplitudeDucked;
const dvar_t *bg_weaponBobAmplitudeProne;
const dvar_t *bg_weaponBobAmplitudeRoll;
// Driven by the speed of the vehicle and not of the player, hence the small factors. At a vehicle
// speed of 1000 they come to 2.7 and 5.0.
const dvar_t *bg_weaponBobAmplitudeRiding;
// One float where the stance rows use a pair, so code that reads it must not treat it as a vector.
// Its flags are 0, unlike the roll row that follows, which carries 0x180.
const dvar_t *bg_weaponBobAmplitudeBaseLaser;
const dvar_t *bg_weaponBobAmplitudeRollLaser;
const dvar_t *bg_weaponBobMax;
// May be negative: the range is -1 to 1, so the weapon cycle can be shifted either way relative to
// the bob. The default of 0.25 is a quarter of the positive side.
const dvar_t *bg_weaponBobLag;
const dvar_t *bg_weaponBobFrequencySwimming;
// The lower limit of 1.0 means this scale can leave the bob of a heavy weapon alone or enlarge it,
// but cannot reduce it. At 1.5 an angle of 2 degrees becomes 3.
const dvar_t *bg_weaponBobHeavyWeaponScalar;
const dvar_t *bg_forceExplosiveBullets;
// A multiplier with a ceiling of 1.0, which is also the default. It can shorten the offscreen
// reload time but cannot lengthen it: at 0.5, a reload of 2 seconds would take 1.
const dvar_t *bg_weaponOffscreenReloadScale;
// Below this speed movement does not widen the aim. It is a different threshold from
// player_moveThreshhold, which defaults to 2, so a player moving at 5 counts as moving for bob but
// not for spread.
const dvar_t *bg_aimSpreadMoveSpeedThreshold;
// One speed governs two things, the indicator and whether the grenade can be thrown back. Raising
// it to show faster grenades also makes those grenades throwable.
const dvar_t *bg_maxGrenadeIndicatorSpeed;
const dvar_t *bg_forceAnimOverrideTimerCheck;
// In milliseconds and limited to one second. The movement override waits until this much of a
// stance transition has played, so a larger value shows more of the transition before movement
// takes over.
const dvar_t *bg_playerAnimStanceAllowMovementInteruptTime;
// Inverted switch: true turns the logic off. Ordinary sessions default to true, and a zombies game
// defaults to false, so the look-at logic runs there. This is also the one row whose flags change
// with the mode, 0x80 in the first case and 0x1000 in the second.
const dvar_t *disableLookAtEntityLogic;
// The breath time budget. player_breath_fire_delay is taken from what remains of it: with that
// delay set to 1.0, firing twice would cut the default of 4.5 to 2.5. The delay is 0 by default,
// so firing costs nothing.
const dvar_t *player_breath_hold_time;
// Zero by default, so no time is spent gasping once the breath returns, even though the gasp scale
// and gasp rate have non-zero defaults. Those two come into play when this is raised.
const dvar_t *player_breath_gasp_time;
const dvar_t *player_breath_fire_delay;
const dvar_t *player_breath_gasp_scale;
// An interpolation rate and not a duration, so a larger number reaches the target sooner. Holding
// breath moves at 1.5 and gasping at 4.0, which makes the gasp set in faster than the steadying
// does.
const dvar_t *player_breath_hold_lerp;
const dvar_t *player_breath_gasp_lerp;
const dvar_t *player_breath_snd_lerp;
const dvar_t *player_breath_snd_delay;
const dvar_t *player_scopeExitOnDamage;
// An int with a range of 0 to 1000. The default of 0 adds no delay when leaving the sights.
const dvar_t *player_adsExitDelay;
const dvar_t *player_move_factor_on_torso;
const dvar_t *player_debugHealth;
// Independent of player_debugHealth, so sprint and health information can be switched on one at a
// time. The two rows differ in their flags, 0x80 here and 0x180 there.
const dvar_t *player_debugSprint;
const dvar_t *player_sustainAmmo;
// Applies to weapons that hold more than one bullet, so a single-shot weapon keeps its clip of
// one. At 1.5 a clip of 30 becomes 45. The default of 1.0 changes nothing.
const dvar_t *player_clipSizeMultiplier;
// One of two bleedout lengths. This one defaults to 30 and the variant without revive to 10, so
// the second case leaves a third of the time.
const dvar_t *player_lastStandBleedoutTime;
const dvar_t *player_lastStandBleedoutTimeNoRevive;
// Short compared with both bleedout times: at 1.15, a revive started in the last second of a
// bleedout does not fit into the time that is left.
const dvar_t *revive_time_taken;
// Measured back from the end of last stand. With the 30 second bleedout the overlay starts after
// 22 seconds, and with the 10 second one after 2 seconds. A value above the bleedout time would
// cover the whole period.
const dvar_t *player_lastStandHealthOverlayTime;
// One radius serves both the hint string and the revive itself, so the prompt appears at the
// distance where reviving works. Splitting the two would need a second dvar.
const dvar_t *player_reviveTriggerRadius;
const dvar_t *player_revivePlayerListCycleTime;
const dvar_t *bg_vsmode_hud;
const dvar_t *player_enableShuffleAnims;
// Picks the animation and does not decide whether the player counts as running;
// player_runThreshhold does that at 110. At a speed of 120 a player is running forwards for that
// test but still below the run animation threshold of 140.
const dvar_t *player_animRunThreshhold;
// The lower step of the animation pair. With the defaults, speeds from 30 up to 140 fall into the
// walking band, so this value has to stay below player_animRunThreshhold for a walk to appear.
const dvar_t *player_animWalkThreshhold;
// The backwards counterpart of player_runThreshhold, set lower at 60 against 110. A player moving
// at 80 therefore counts as running when going backwards but not when going forwards.
const dvar_t *player_runbkThreshhold;
// The lower limit is 1e-08, not 0, so a threshold of exactly zero is excluded and a player
// standing still stays below it. The upper limit of 20 keeps it well under the walking and running
// defaults.
const dvar_t *player_moveThreshhold;
// The loud footstep limit of 10 is far below the running threshold of 110, so ordinary walking
// already makes noise. Moving silently means staying under this speed.
const dvar_t *player_footstepsThreshhold;
const dvar_t *player_runThreshhold;
// Higher than the normal threshold of 110, so after knockback a player needs more speed to count
// as running. A shove that brings someone to 130 is then not taken for a run.
const dvar_t *player_knockbackMoveThreshhold;
const dvar_t *player_sprintThreshhold;
const dvar_t *player_waterSpeedScale;
// Used while sliding in place of the general friction value. At 1.5 against 5.5 it slows the
// player far less, which is what lets a slide carry on.
const dvar_t *player_sliding_friction;
const dvar_t *player_sliding_wishspeed;
// The target speed for flat slick ground, a quarter of the 4000 used for sliding. The accel value
// of 0.25 governs how quickly the player gets there.
const dvar_t *player_slick_wishspeed;
const dvar_t *player_slick_invspeed;
const dvar_t *player_slick_accel;
// A velocity threshold of 500, well below the sliding wish speed of 4000. Raising the wish speed
// therefore need not raise the speed at which this threshold is met.
const dvar_t *player_sliding_velocity_cap;
// Sideways movement keeps 80 percent of the speed and backward movement 70 percent: from a speed
// of 200 that gives 160 and 140. Values above 1 are allowed and would make these directions faster
// than running forwards.
const dvar_t *player_strafeSpeedScale;
const dvar_t *player_backSpeedScale;
// Stores a cosine and not an angle. The default of 0.5 corresponds to 60 degrees, and a smaller
// number means a wider angle: 0 would be 90 degrees. Raise it to make strafe animations begin at a
// smaller angle.
const dvar_t *player_strafeAnimCosAngle;
// This one is in degrees, unlike the cosine above. The range of 15 to 80 leaves out nearly flat
// ground, so slope animations cannot be tuned to trigger on it.
const dvar_t *player_slopeAnimAngle;
const dvar_t *player_spectateSpeedScale;
// The lower limit of 1.0 means the perk can leave speed unchanged or raise it, but cannot slow the
// player down. At 1.7 a speed of 200 becomes 340.
const dvar_t *player_enduranceSpeedScale;
// Belongs to a player zombie, with a separate scale for walking and running. From 200 the two give
// 274 when sprinting and 242 otherwise. They are ordinary rows with one default, so the session
// type does not alter them.
const dvar_t *player_zombieSprintSpeedScale;
const dvar_t *player_zombieSpeedScale;
// An integer on a 0 to 255 scale. At 105, about 41 percent of that range has to be held forwards
// to keep a sprint going.
const dvar_t *player_sprintForwardMinimum;
// Multiplies movement speed during a sprint, so 200 becomes 300 at the default. The strafe scale
// for sprinting is a separate dvar, and BG_GetSprintSpeedScale returns this one without combining
// them.
const dvar_t *player_sprintSpeedScale;
const dvar_t *player_sprintUnlimited;
// The base length, limited to 12.8. scr_player_sprinttime also defaults to 4.0 but is a different
// dvar with a handle and range of its own, and nothing here copies one to the other.
const dvar_t *player_sprintTime;
// Has the same 0 to 12.8 range as the sprint time. If it were set above the time a player can
// have, the requirement could not be met, so keep it below player_sprintTime.
const dvar_t *player_sprintMinTime;
// At the default of 0 the meter starts to refill as soon as the sprint ends. A larger value holds
// it still for that long first.
const dvar_t *player_sprintRechargePause;
// Cuts sideways speed during a sprint to about two thirds: 200 becomes roughly 133. It is stricter
// than the ordinary strafe scale of 0.8.
const dvar_t *player_sprintStrafeSpeedScale;
const dvar_t *player_sprintCameraBob;
const dvar_t *player_turnAnims;
const dvar_t *player_bayonetLaunchProof;
// Makes the bayonet charge testable alone, since it no longer needs an enemy. It is a separate
// switch from the launch check above, so both can be on while the check is being exercised.
const dvar_t *player_bayonetLaunchDebugging;
// Limits upward speed during a bayonet charge. The knife lunge has its own vertical limit in
// tu7_clampMeleeChargeJumpingMaxZVel, with a default of 240, so changing one does not affect the
// other.
const dvar_t *player_bayonetLaunchZCap;
// An int, so view height moves in whole units. The range ends at 70, which leaves 10 units above
// the default of 60.
const dvar_t *player_standingViewHeight;
// Zero doubles as off: the shallow water rule applies when the value is greater than 0. Set to 20,
// for example, water up to that height would count as shallow and prone would be refused in it.
const dvar_t *tu6_player_shallowWaterHeight;
const dvar_t *player_disableWeaponsOnVehicle;
const dvar_t *player_lookAtEntityAllowChildren;
const dvar_t *xanim_debug;
const dvar_t *animscript_debug;
const dvar_t *anim_debugSpeeds;
const dvar_t *animScript_listAnims;
// An int and not a switch. The range of -1 to 1024 makes room for entity numbers, and 0 is one of
// them, so the default has to be -1 and not 0.
const dvar_t *bg_debugNotifies;
// Slowdown in milliseconds per point of damage, bounded by player_dmgtimer_maxTime. With the
// defaults 5 points slow the player for 500 ms, while 8 points would give 800 ms and are held at
// 750.
const dvar_t *player_dmgtimer_timePerPoint;
const dvar_t *player_dmgtimer_maxTime;
// The lowest speed scale that damage can impose. The default of 0 permits a complete stop, and 1
// would cancel the slowdown whatever the timer says.
const dvar_t *player_dmgtimer_minScale;
// An upper bound on the stumble animation, separate from the slowdown timer. At 500 it is shorter
// than the longest slowdown of 750, so the player can still be slowed after the stumble has ended.
const dvar_t *player_dmgtimer_stumbleTime;
const dvar_t *player_dmgtimer_flinchTime;
// String rows carry BG_NO_DOMAIN, so the table places no limit on the text. The value is a sound
// alias, and a misspelt one is not caught at this point.
const dvar_t *bg_shock_soundLoop;
const dvar_t *bg_shock_soundLoopSilent;
const dvar_t *bg_shock_soundEnd;
// Used when the shellshock is cut short, in place of the normal end sound. The two aliases are
// separate so that an aborted effect can sound different from one that ran its course.
const dvar_t *bg_shock_soundEndAbort;
// Stored as an index into s_shockScreenTypeNames, so the default of 0 is "blurred", 1 is "flashed"
// and 2 is "none". Reordering those names would change what the default means.
const dvar_t *bg_shock_screenType;
// The range begins at 0.001 seconds, so an instant blend of zero is excluded. The two screen flash
// fades below allow 0, so the lower limits are not interchangeable.
const dvar_t *bg_shock_screenBlurBlendTime;
const dvar_t *bg_shock_screenBlurBlendFadeTime;
// Counts back from the end of the effect. In a 5 second shock, 1.0 starts fading the white layer
// at 4 seconds. The screengrab layer has its own value, so the two layers can leave at different
// moments.
const dvar_t *bg_shock_screenFlashWhiteFadeTime;
const dvar_t *bg_shock_screenFlashShotFadeTime;
// The period of the kick cycle, with zero excluded by the 0.001 lower limit. At 0.75 seconds, a 3
// second stretch holds four full cycles.
const dvar_t *bg_shock_viewKickPeriod;
const dvar_t *bg_shock_viewKickRadius;
const dvar_t *bg_shock_viewKickFadeTime;
// Turns the shock sound on or off. The aliases, fades and levels around it keep their values
// either way, so switching it back on restores the same mix.
const dvar_t *bg_shock_sound;
const dvar_t *bg_shock_soundFadeInTime;
const dvar_t *bg_shock_soundFadeOutTime;
const dvar_t *bg_shock_soundLoopFadeTime;
// An offset from the end of the shock, negative by default. With -3, a 10 second shock has its
// loop end at 7 seconds. The range reaches down to -10 for that reason, where the fade times stop
// at zero or just above.
const dvar_t *bg_shock_soundLoopEndDelay;
const dvar_t *bg_shock_soundRoomType;
const dvar_t *bg_shock_soundDryLevel;
const dvar_t *bg_shock_soundWetLevel;
// Also relative to the end of the shock, but positive by default. In a 10 second shock the sound
// change lasts until 12 seconds, 5 seconds longer than the loop, which by default ends at 7.
const dvar_t *bg_shock_soundModEndDelay;
const dvar_t *bg_shock_soundSnapshot;
// Master switch for the four lookControl values below. They limit turning speed, scale the mouse
// and set the fade of the effect.
const dvar_t *bg_shock_lookControl;
// Degrees per second. At 90, turning from level to straight down takes at least one second while
// shocked. The yaw limit is separate but has the same default, so a half turn needs two seconds.
const dvar_t *bg_shock_lookControl_maxpitchspeed;
const dvar_t *bg_shock_lookControl_maxyawspeed;
const dvar_t *bg_shock_lookControl_mousesensitivityscale;
const dvar_t *bg_shock_lookControl_fadeTime;
// A float from 0 to 1 despite sitting among on/off switches, so it sets the degree to which
// movement is affected. Read it as a float; the row registers it as DVAR_TYPE_FLOAT.
const dvar_t *bg_shock_movement;
const dvar_t *bg_shock_animation;
const dvar_t *bg_shock_visionset_name;
// In seconds, as is the outgoing time. Both default to 0, so the vision set changes at once in
// either direction unless a transition is given here.
const dvar_t *bg_shock_visionset_inTime;
const dvar_t *bg_shock_visionset_outTime;
// The human melee reach. The zombie and bayonet values are separate dvars that exist in every
// session, so the right set has to be picked by the code that makes the attack and not by the mode
// default in the table.
const dvar_t *player_meleeRange;
const dvar_t *player_meleeWidth;
const dvar_t *player_meleeHeight;
// A fraction whose default sits at the top of its range, so tuning can lower it but not raise it.
const dvar_t *player_meleeInterruptFrac;
// A boolean with a default that does not depend on the mode. It shares the 0x20000 flags with the
// other tu5 and tu7 rows in the table.
const dvar_t *tu5_uav_ads_fix;
const dvar_t *tu6_player_jump_blocks_tac_insert;
const dvar_t *tu7_mapbased_killstreaks_fix;
// Mode-dependent: 800 in ordinary sessions and 600 in a zombies game. Both defaults have to fit
// the one shared range of 0 to 2000, because a row has a single set of limits.
const dvar_t *player_meleeChargeMaxSpeed;
// When on, charge speed and friction follow the actual distance to the target. When off, the fixed
// aim assist distance is used, so a close target and a far one get the same figures.
const dvar_t *player_meleeCalcSpeedFromTarget;
// The lower limit of 1.0 keeps zero friction out of the range. The default of 1200 is on a
// different scale from the general friction value of 5.5, so the two cannot be swapped.
const dvar_t *player_meleeChargeFriction;
// On in ordinary sessions and off in a zombies game, with equal flags in both. The horizontal
// clamp below follows the same pattern, so a zombies lunge starts with neither limit.
const dvar_t *tu7_clampMeleeChargeJumping;
const dvar_t *tu7_clampMeleeChargeHorzLaunch;
// The vertical speed used by the jumping clamp, so it has an effect when that clamp is on. This
// row has one default for both modes: a zombies game still registers 240 although the clamp itself
// defaults to off.
const dvar_t *tu7_clampMeleeChargeJumpingMaxZVel;
// Longer than the normal reach, 85 against 55, and paired with a wider and taller swing of 30 by
// 20 against 10 by 10. Adjust the three together to keep the shape of the attack.
const dvar_t *player_zombieMeleeRange;
const dvar_t *player_zombieMeleeWidth;
const dvar_t *player_zombieMeleeHeight;
const dvar_t *player_bayonetRange;
// An int, and shorter than the bayonet range of 85. The charge stops at 65 units, which leaves the
// enemy 20 units inside the reach of the attack.
const dvar_t *player_bayonetTargetDist;
// The lower limit of 1.0 rules out zero and negative gravity. At 800, a body falling from rest
// reaches 400 inches per second and covers 100 inches in half a second.
const dvar_t *bg_gravity;
// Half the normal value, so a fall from the same height takes about 1.4 times as long. It is a
// separate dvar and does not follow changes to bg_gravity.
const dvar_t *bg_lowGravity;
// About 17 percent of the normal 800. It is likewise a fixed number of its own, so changing
// bg_gravity alters the ratio between them.
const dvar_t *bg_moonGravity;
// Works with the damage and interval values below. With the defaults a swimmer has 16 seconds,
// then loses 15 points every second, so 100 points are gone after seven intervals.
const dvar_t *player_swimTime;
const dvar_t *player_swimDamage;
const dvar_t *player_swimDamagerInterval;
// Starts at 0 and cannot go below it, unlike waterbrush_entity and bg_debugNotifies, which use -1
// as their default. Do not write -1 here to mean no entity; the range excludes it.
const dvar_t *player_viewLockEnt;
const dvar_t *player_viewRateScale;
const dvar_t *player_forceRedCrosshair;
// Distance the bullet has to travel after going through a surface before effects are shown. For
// thin gaps under 30 units the effects are skipped.
const dvar_t *bullet_penetrationMinFxDist;
// The ceiling of 0.95 means a ricochet can be made very likely but not certain. At the default of
// 0.5, about half of the shield hits bounce before other factors.
const dvar_t *bullet_ricochetBaseChance;
const dvar_t *cg_cinematicFullscreen;
// An int from 0 to 3, not a switch, so there are three non-zero settings. A test for exactly 1
// would miss two of them.
const dvar_t *cg_debugMounting;
const dvar_t *dog_MeleeDamage;
// Degrees of turn needed for the 90 degree animation. A turn of 100 degrees meets this limit but
// not the one for 180, while 150 meets both, so a check has to consider the larger limit first.
const dvar_t *dog_turn90_angle;
const dvar_t *dog_turn180_angle;
// Close to the goal the turn animations are dropped whatever the angle: at 30 units even a 170
// degree turn plays none. This check takes priority over both angle limits.
const dvar_t *dog_turn_min_goal_dist;
const dvar_t *vehLockTurretToPlayerView;
// When on, the door or side the player enters from decides the seat. When off, the first free seat
// is taken instead.
const dvar_t *vehLocationalVehicleSeatEntry;
// Three components sharing one pair of limits, so x, y and z may each run from -300 to 300. The
// zero default leaves the camera where it is, and aiming has its own vector.
const dvar_t *vehCameraTurretOffset;
const dvar_t *vehCameraTurretOffsetADS;
// False in ordinary sessions and true in a zombies game, so walking on top of vehicles is there
// from the start in that mode. player_disableWeaponsOnVehicle defaults to true in both, and has to
// be looked at together with this.
const dvar_t *vehicle_riding;
const dvar_t *vehicle_selfCollision;
const dvar_t *debugRenderPlayerCollision;
// Here the two components are a low and a high edge, not x and y. The default span of -14 to 14 is
// 28 units over 16 columns, or 1.75 units per column. Keep the first component below the second;
// the limits apply to each alone.
const dvar_t *bg_shieldHitEncodeWidthWorld;
// The height span is not centred: -25 to 20 is 45 units over 8 rows, or 5.625 units per row. With
// the 16 columns this gives 128 cells, so an encoded hit is the position of a cell and not an
// exact point.
const dvar_t *bg_shieldHitEncodeHeightWorld;
// The viewmodel range used when a hit is decoded. Spread over the same 16 columns, -16 to 16 is 2
// units per column, so a column found on the world shield lands on the matching strip of the
// viewmodel.
const dvar_t *bg_shieldHitEncodeWidthVM;
// From -10 to 10 over 8 rows is 2.5 units per row. World and viewmodel spans differ because the
// models differ in size; what the two sides share is the row and column.
const dvar_t *bg_shieldHitEncodeHeightVM;
// On by default. bg_plantInWaterDepth supplies the depth that goes with it, so look at both when
// changing where things can be planted.
const dvar_t *bg_disableWeaponPlantingInWater;
const dvar_t *bg_plantInWaterDepth;
const dvar_t *bg_gunXOffset;
const dvar_t *bg_slopeFrames;
const dvar_t *disable_rope;
const dvar_t *debug_rope;
// Measured from the camera. Footsteps have a cutoff of their own at 1000, so at a distance of 2000
// a vehicle can still be heard while a player's steps cannot.
const dvar_t *vehicle_sounds_cutoff;
const dvar_t *footstep_sounds_cutoff;
// In milliseconds, with -1 permitted as the one negative value. The default of 500 spreads the
// alignment over half a second after a teleport or respawn.
const dvar_t *bg_teleportAlignTime;
// The entity whose brush model stands in for the water surface. The default of -1 lies outside the
// entity numbers, which start at 0, and leaves 0 usable as a real choice.
const dvar_t *waterbrush_entity;
// At the default of 0 nothing is pushed. A positive value sets how strongly the player is moved
// away from AI characters.
const dvar_t *playerPushAmount;
const dvar_t *scr_player_sprinttime;
const dvar_t *scr_dynamic_source_loading;
// A z component of a unit normal, so a smaller number means steeper ground. The default of 0.7 is
// a slope of about 45.6 degrees, and flatter ground counts as drivable.
const dvar_t *bg_vehicle_ground_min_normal;
// Numerically below the minimum because the scale runs backwards: 0.4 is about 66.4 degrees,
// steeper than the 45.6 of the drivable limit. Slopes between the two are neither fully drivable
// nor ruled out.
const dvar_t *bg_vehicle_ground_max_normal;
// Sliding starts at 0.8, about 36.9 degrees, which is before the drivable limit of 45.6. A vehicle
// on a 40 degree slope can therefore still drive but is pulled down by gravity.
const dvar_t *bg_vehicle_slide_min_normal;
// A tracking rate, so a larger value makes the vehicle settle onto a new slope sooner. Pitch and
// roll have separate rates with the same default of 2.0.
const dvar_t *bg_vehicle_pitch_track;
const dvar_t *bg_vehicle_roll_track;
// Caps the tilt of the vehicle at 20 degrees, well under the 45.6 degree slope it may drive on. On
// steep ground the vehicle can therefore tilt less than the surface.
const dvar_t *bg_vehicle_max_pitch;
const dvar_t *bg_vehicle_max_roll;
// The body has a tighter limit of its own, 12 degrees against 20 for the vehicle. Both apply to
// pitch, and roll repeats the same pair.
const dvar_t *bg_vehicle_max_body_pitch;
const dvar_t *bg_vehicle_max_body_roll;
// Separate from bg_gravity and stronger, 985 against 800, so predicted vehicles fall faster than
// players. Its lower limit is 0, so it can be switched off, which the player gravity rows do not
// allow.
const dvar_t *bg_vehicle_gravity;
// Applied both up and down, so the ground trace covers 0.5 units in total at the default. If it
// were too short, small gaps would read as being off the ground.
const dvar_t *bg_vehicle_trace_offset;
// A very small distance that keeps the vehicle just clear of the surface it slides along. At 0,
// the vehicle would end up exactly on the plane.
const dvar_t *bg_vehicle_overclip;
// Scales the part of the velocity that runs along the surface when a move is clipped. A value of 3
// could add speed, so bg_vehicle_tangential_clip_max_scale then clamps it against the current
// velocity.
const dvar_t *bg_vehicle_tangential_clip_vel_scale;
const dvar_t *bg_vehicle_tangential_clip_max_scale;
// Obstacles up to 12 units can be stepped over. Raising it lets vehicles climb higher edges and
// also changes which obstacles stop them.
const dvar_t *bg_vehicle_stepsize;
// One of the few vehicle rows that accept negative values, because the offset may point up or
// down. The default of -9 moves the collision sphere below the origin.
const dvar_t *bg_vehicle_sphere_bounds_offset_z;
const dvar_t *bg_vehicle_placement_debug;
// A single float bounds the placement trace on the positive side. With the mins default of -42 the
// box spans 84 units, and the microwave turret spans 44 with its 22 and -22.
const dvar_t *turret_placement_trace_maxs;
// Stored as a negative number and limited to -100 at the low end. Changing the maxs does not
// mirror it, so both have to be edited to keep the box centred.
const dvar_t *turret_placement_trace_mins;
const dvar_t *microwave_turret_placement_trace_maxs;
const dvar_t *microwave_turret_placement_trace_mins;
// Gates the offsets below. When it is off, the trace starts without them and their values have no
// effect.
const dvar_t *turretplacement_useTraceOffset;
// Accepts 0 to 100, so the ordinary turret offset cannot be negative. The microwave turret allows
// -100 to 100 and defaults to -8, which shifts its trace start in the opposite direction.
const dvar_t *turretplacement_traceOffset;
const dvar_t *microwave_turretplacement_traceOffset;
const dvar_t *tu5_check_unique_attachments_enabled;
// Off by default while bg_useClientDamageKick is on. They are two separate answers to the same
// timing problem: one delays the kick on the server, the other takes the angles the client sent.
const dvar_t *bg_serverDelayDamageKickForPing;
// The last handle filled by the first table slice, at index 267. The rows after it are registered
// once the sibling modules are done.
const dvar_t *bg_useClientDamageKick;
// The first handle of the second slice. It stays null while Jump_RegisterDvars and the other
// sibling calls run, so code reached from those calls must not read it or the handles that follow
// it.
const dvar_t *zero_idle_movement;
const dvar_t *bg_aqs;
const dvar_t *bg_aqsStyle;
const dvar_t *bg_ads;
// Acts when the player is fully aimed, not during the move to the sights. With it on, the spread
// drops to zero at that point and does not decay over time.
const dvar_t *adsZeroSpread;
// On in both modes, since its row has no zombies variant. It closes the gap where switching away
// and back could skip the bolt cycle.
const dvar_t *tu_enforceRechamberOnSwitch;
// With this on, the damage flash has its own variable. With it off, the flash follows the view
// kick pitch, so the kick tuning at the top of the table also changes the overlay.
const dvar_t *tu_isolateDamageFlash;
// With this on, one grenade deals impact damage at its first hit only, and later bounces do not
// add more.
const dvar_t *tu_limitGrenadeImpacts;
const dvar_t *tu_cleanUpTurretOnDisconnect;

// The position of a name is the value the dvar stores, so add new names after the existing ones.
// The table row states a count of 3, which leaves out the closing null pointer; a fourth name
// needs that count raised as well.
static const char *s_shockScreenTypeNames[] = {"blurred", "flashed", "none", nullptr};


// The union member named in each default and domain has to match the type tag, as an int row read
// as a float would give nonsense. Enum rows use the integer member for the index. Rows tie
// themselves to handles by address, so order does not matter for that, but it does matter for the
// split at BG_DVARS_FIRST_PART. Six rows set byMode and add a zombies default and flags; the
// limits are shared by both modes.
static const bgDvarRow_t s_bgDvarRows[] = {
    {"bg_viewKickScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.175f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x80, "The scale to apply to the damage done to caluclate damage view kick", &bg_viewKickScale},
    {"bg_viewKickMax", DVAR_TYPE_FLOAT, DvarValue{.value = 90.0f}, DvarLimits{.value = {0.0f, 90.0f}}, 0x80, "The maximum view kick", &bg_viewKickMax},
    {"bg_viewKickMin", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 90.0f}}, 0x80, "The minimum view kick", &bg_viewKickMin},
    {"bg_viewKickRandom", DVAR_TYPE_FLOAT, DvarValue{.value = 0.4f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "The random direction scale view kick", &bg_viewKickRandom},
    {"bg_movingPlatformPitchScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x1000, "The scale to apply to pitch from the moving platform that should be applied to the player's pitch", &bg_movingPlatformPitchScale},
    {"bg_chargeShotAutoDischargeDelay", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2147483647}}, 0x80, "If the weapon reaches the max bullet queue and is set to auto discharge, it will discharge automatically after these many milliseconds.", &bg_chargeShotAutoDischargeDelay},
    {"bg_chargeShotDischargeWhenQueueReachesMax", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Whether to discharge the charge shot weapon automatically when it reaches max bullet queue.", &bg_chargeShotDischargeWhenQueueReachesMax},
    {"bg_chargeShotDamageIncreasePerBullet", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "This value will be multiplied to the base damage and added to the base damage, for every extra bullet queued up. Final damage will be (base + n*(this value)*base), where n is the number of bullets queued up.", &bg_chargeShotDamageIncreasePerBullet},
    {"bg_chargeShotViewKickIncreasePerBullet", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "This value will be multiplied to the base view kick and added to the base view kick, for every extra bullet queued up.", &bg_chargeShotViewKickIncreasePerBullet},
    {"bg_chargeShotQueueTime", DVAR_TYPE_INT, DvarValue{.integer = 128}, DvarLimits{.integer = {0, 2147483647}}, 0x80, "The time it takes in ms for the player to charge up one bullet in charge shot type weapons.", &bg_chargeShotQueueTime},
    {"bg_chargeShotPenetrationMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x80, "Multiplier for extra bullet penetration for charge shot weapons. This stacks additively with the bullet penetration perk.", &bg_chargeShotPenetrationMultiplier},
    {"bg_chargeShotMaxBulletsInQueue", DVAR_TYPE_INT, DvarValue{.integer = 5}, DvarLimits{.integer = {0, 2147483647}}, 0x80, "Maximum number of bullets that can be queued up in charge shot type weapons.", &bg_chargeShotMaxBulletsInQueue},
    {"bg_chargeShotFireWhenQueueReachesMax", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Whether to fire the charge shot weapon automatically when it reaches max bullet queue.", &bg_chargeShotFireWhenQueueReachesMax},
    {"bg_chargeShotUseOneAmmoForMultipleBullets", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "If set, the ammo count will be reduced only by one, even though multiple bullets are fired.", &bg_chargeShotUseOneAmmoForMultipleBullets},
    {"bg_chargeShotAutoFireDelay", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2147483647}}, 0x80, "If the weapon reaches the max bullet queue and is set to auto fire, it will fire automatically after these many milliseconds.", &bg_chargeShotAutoFireDelay},
    {"bg_chargeShotMaxViewKick", DVAR_TYPE_FLOAT, DvarValue{.value = 85.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "The view kick will not go beyond this value no matter how many bullets are queued up.", &bg_chargeShotMaxViewKick},
    {"bg_chargeShotCenterSpeedReductionPerBullet", DVAR_TYPE_FLOAT, DvarValue{.value = 0.075f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "This value will be multiplied to the base center speed and subtracted from the base center speed, for every extra bullet queued up.", &bg_chargeShotCenterSpeedReductionPerBullet},
    {"bg_chargeShotMinCenterSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 350.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "The recenter speed will never go below this value no matter how many bullets are queued up.", &bg_chargeShotMinCenterSpeed},
    {"bg_chargeShotMaxBulletQueueOnEMP", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 2147483647}}, 0x80, "Max bullets which can be queued if the player is EMPed.", &bg_chargeShotMaxBulletQueueOnEMP},
    {"player_view_pitch_up", DVAR_TYPE_FLOAT, DvarValue{.value = 85.0f}, DvarLimits{.value = {-90.0f, 90.0f}}, 0x1180, "Maximum angle that the player can look up", &player_view_pitch_up},
    {"player_view_pitch_down", DVAR_TYPE_FLOAT, DvarValue{.value = 85.0f}, DvarLimits{.value = {-90.0f, 90.0f}}, 0x1180, "Maximum angle that the player can look down", &player_view_pitch_down},
    {"player_view_pitch_up_ads", DVAR_TYPE_FLOAT, DvarValue{.value = 85.0f}, DvarLimits{.value = {0.0f, 90.0f}}, 0x180, "Maximum angle that the player can look up (ADS)", &player_view_pitch_up_ads},
    {"player_view_pitch_down_ads", DVAR_TYPE_FLOAT, DvarValue{.value = 85.0f}, DvarLimits{.value = {0.0f, 90.0f}}, 0x180, "Maximum angle that the player can look down (ADS", &player_view_pitch_down_ads},
    {"player_lean_shift", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {5.0f, 2.5f}}, DvarLimits{.vector = {0.0f, 20.0f}}, 0x80, "Amount to shift the player 3rd person model when leaning(x:left, y:right)", &player_lean_shift},
    {"player_lean_shift_crouch", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {12.5f, 2.5f}}, DvarLimits{.vector = {0.0f, 20.0f}}, 0x80, "Amount to shift the player 3rd person model when crouch leaning(x:left, y:right)", &player_lean_shift_crouch},
    {"player_lean_rotate", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {1.25f, 1.25f}}, DvarLimits{.vector = {0.0f, 3.0f}}, 0x80, "Amount to rotate the player 3rd person model when leaning(x:left, y:right)", &player_lean_rotate},
    {"player_lean_rotate_crouch", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 3.0f}}, 0x80, "Amount to rotate the player 3rd person model when crouch leaning(x:left, y:right)", &player_lean_rotate_crouch},
    {"bg_ladder_yawcap", DVAR_TYPE_FLOAT, DvarValue{.value = 100.0f}, DvarLimits{.value = {0.0f, 360.0f}}, 0x180, "The maximum angle that a player can look around while on a ladder", &bg_ladder_yawcap},
    {"bg_prone_yawcap", DVAR_TYPE_FLOAT, DvarValue{.value = 45.0f}, DvarLimits{.value = {0.0f, 360.0f}}, 0x180, "The maximum angle that a player can look around quickly while prone", &bg_prone_yawcap},
    {"bg_foliagesnd_minspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 40.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x180, "The speed that a player must be going to make minimum noise while moving through foliage", &bg_foliagesnd_minspeed},
    {"bg_foliagesnd_maxspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 180.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x180, "The speed that a player must be going to make maximum noise while moving through foliage", &bg_foliagesnd_maxspeed},
    {"bg_foliagesnd_slowinterval", DVAR_TYPE_INT, DvarValue{.integer = 1500}, DvarLimits{.integer = {0, 2147483647}}, 0x180, "The time between each foliage sound when moving slowly", &bg_foliagesnd_slowinterval},
    {"bg_foliagesnd_fastinterval", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 2147483647}}, 0x180, "The time between each foliage sound when moving quickly", &bg_foliagesnd_fastinterval},
    {"bg_foliagesnd_resetinterval", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 2147483647}}, 0x180, "The time interval before foliage sounds are reset after the player has stopped moving", &bg_foliagesnd_resetinterval},
    {"scr_team_fftype", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2147483647}}, 0x4, "Friendly fire status", &scr_team_fftype, true, DvarValue{.integer = 1}, 0x4},
    {"bg_fallDamageMinHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 128.0f}, DvarLimits{.value = {1.0f, FLT_MAX}}, 0x180, "The height that a player will start to take minimum damage if they fall", &bg_fallDamageMinHeight},
    {"bg_fallDamageMaxHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 300.0f}, DvarLimits{.value = {1.0f, FLT_MAX}}, 0x180, "The height that a player will take maximum damage when falling", &bg_fallDamageMaxHeight},
    {"friction", DVAR_TYPE_FLOAT, DvarValue{.value = 5.5f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x180, "Player friction", &friction},
    {"stopspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 100.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x180, "The player deceleration", &stopspeed},
    {"cg_ufo_scaler", DVAR_TYPE_FLOAT, DvarValue{.value = 6.0f}, DvarLimits{.value = {0.001f, 1000.0f}}, 0x180, "The speed at which ufo camera moves", &cg_ufo_scaler},
    {"bg_swingSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 0.15f}, DvarLimits{.value = {0.0f, 5.0f}}, 0x80, "The rate at which the player's legs swing around when strafing(multi-player only)", &bg_swingSpeed},
    {"bg_proneSwingSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 0.08f}, DvarLimits{.value = {0.0f, 5.0f}}, 0x80, "The rate at which the player's legs swing around when turning and prone", &bg_proneSwingSpeed},
    {"bg_legYawTolerance", DVAR_TYPE_FLOAT, DvarValue{.value = 40.0f}, DvarLimits{.value = {0.0f, 180.0f}}, 0x80, "The amount the player's leg yaw can differ from his torso before moving to match", &bg_legYawTolerance},
    {"bg_legYawCrouchTolerance", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 180.0f}}, 0x80, "The amount the player's leg yaw can differ from his torso before moving to match", &bg_legYawCrouchTolerance},
    {"bg_legYawProneTolerance", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 180.0f}}, 0x80, "The amount the player's leg yaw can differ from his torso before moving to match while prone", &bg_legYawProneTolerance},
    {"bg_viewBobAmplitudeSprinting", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.02f, 0.014f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the bob amplitude while sprinting", &bg_viewBobAmplitudeSprinting},
    {"bg_viewBobAmplitudeDtp", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.002f, 0.002f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the bob amplitude while diving to prone", &bg_viewBobAmplitudeDtp},
    {"bg_viewBobAmplitudeSwimming", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {3.0f, 2.0f}}, DvarLimits{.vector = {0.0f, 8.0f}}, 0x4080, "The multiplier to apply to the player's speed to get the bob amplitude while swimming", &bg_viewBobAmplitudeSwimming},
    {"bg_viewBobAmplitudeStanding", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.007f, 0.007f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x4080, "The multiplier to apply to the player's speed to get the bob amplitude while standing", &bg_viewBobAmplitudeStanding},
    {"bg_viewBobAmplitudeStandingAds", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.007f, 0.007f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x1180, "The multiplier to apply to the player's speed to get the view bob amplitude while standing and ADS", &bg_viewBobAmplitudeStandingAds},
    {"bg_viewBobAmplitudeDucked", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0075f, 0.0075f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the bob amplitude while ducking", &bg_viewBobAmplitudeDucked},
    {"bg_viewBobAmplitudeDuckedAds", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0075f, 0.0075f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the view bob amplitude while ducking ADS", &bg_viewBobAmplitudeDuckedAds},
    {"bg_viewBobAmplitudeProne", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.08f, 0.04f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the bob amplitude while prone", &bg_viewBobAmplitudeProne},
    {"bg_viewBobAmplitudeRoll", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, 90.0f}}, 0x180, "The amplitude applied to the roll for view bobbing", &bg_viewBobAmplitudeRoll},
    {"bg_bobMax", DVAR_TYPE_FLOAT, DvarValue{.value = 8.0f}, DvarLimits{.value = {0.0f, 36.0f}}, 0x180, "The maximum allowed bob amplitude", &bg_bobMax},
    {"bg_forceDurationOverride", DVAR_TYPE_INT, DvarValue{.integer = -1}, DvarLimits{.integer = {-1, 10000}}, 0x80, "Force all player animations to have this duration", &bg_forceDurationOverride},
    {"bg_blendTimeOverride", DVAR_TYPE_INT, DvarValue{.integer = -1}, DvarLimits{.integer = {-1, 10000}}, 0x80, "Force all player animations to have this blendtime", &bg_blendTimeOverride},
    {"bg_weaponBobAmplitudeSprinting", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.02f, 0.014f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the weapon bob amplitude while sprinting", &bg_weaponBobAmplitudeSprinting},
    {"bg_weaponBobAmplitudeDtp", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.002f, 0.002f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the weapon bob amplitude while diving to prone", &bg_weaponBobAmplitudeDtp},
    {"bg_weaponBobAmplitudeSwimming", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {4.0f, 4.0f}}, DvarLimits{.vector = {0.0f, 8.0f}}, 0x4080, "The multiplier to apply to the player's speed to get the weapon bob amplitude while swimming", &bg_weaponBobAmplitudeSwimming},
    {"bg_weaponBobAmplitudeStanding", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.055f, 0.025f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x4080, "The multiplier to apply to the player's speed to get the weapon bob amplitude while standing", &bg_weaponBobAmplitudeStanding},
    {"bg_weaponBobAmplitudeDucked", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.045f, 0.025f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the weapon bob amplitude while ducking", &bg_weaponBobAmplitudeDucked},
    {"bg_weaponBobAmplitudeProne", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.02f, 0.005f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the player's speed to get the weapon bob amplitude while prone", &bg_weaponBobAmplitudeProne},
    {"bg_weaponBobAmplitudeRoll", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, 90.0f}}, 0x180, "The amplitude applied to the roll for weapon bobbing", &bg_weaponBobAmplitudeRoll},
    {"bg_weaponBobAmplitudeRiding", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0027f, 0.005f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x180, "The multiplier to apply to the vehicle's speed to get the weapon bob amplitude while riding", &bg_weaponBobAmplitudeRiding},
    {"bg_weaponBobAmplitudeBaseLaser", DVAR_TYPE_FLOAT, DvarValue{.value = 0.05f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x0, "The base speed-based weapon bob amplitude while holding a laser sight weapon", &bg_weaponBobAmplitudeBaseLaser},
    {"bg_weaponBobAmplitudeRollLaser", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 90.0f}}, 0x180, "The amplitude applied to the roll for weapon bobbing while holding a laser sight weapon", &bg_weaponBobAmplitudeRollLaser},
    {"bg_weaponBobMax", DVAR_TYPE_FLOAT, DvarValue{.value = 8.0f}, DvarLimits{.value = {0.0f, 36.0f}}, 0x180, "The maximum allowed weapon/viewmodel bob amplitude", &bg_weaponBobMax},
    {"bg_weaponBobLag", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {-1.0f, 1.0f}}, 0x180, "The lag that will be applied the weapon bob cycle", &bg_weaponBobLag},
    {"bg_weaponBobFrequencySwimming", DVAR_TYPE_FLOAT, DvarValue{.value = 0.1f}, DvarLimits{.value = {0.0f, 5.0f}}, 0x4080, "Controls the speed of the camera bob while swimming", &bg_weaponBobFrequencySwimming},
    {"bg_weaponBobHeavyWeaponScalar", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {1.0f, 1000.0f}}, 0x4080, "Scalar applied to bob angles for heavy weapons (minigun)", &bg_weaponBobHeavyWeaponScalar},
    {"bg_forceExplosiveBullets", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x180, "When set, all bullet weapons will fire explosive rounds (Simulates Perk)", &bg_forceExplosiveBullets},
    {"bg_weaponOffscreenReloadScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x4080, "The multiplier to apply to the offscreen reload time", &bg_weaponOffscreenReloadScale},
    {"bg_aimSpreadMoveSpeedThreshold", DVAR_TYPE_FLOAT, DvarValue{.value = 11.0f}, DvarLimits{.value = {0.0f, 300.0f}}, 0x180, "When player is moving faster than this speed, the aim spread will increase", &bg_aimSpreadMoveSpeedThreshold},
    {"bg_maxGrenadeIndicatorSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 100.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x180, "Maximum speed of grenade that will show up in indicator and can be thrown back.", &bg_maxGrenadeIndicatorSpeed},
    {"bg_forceAnimOverrideTimerCheck", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x180, "Enables a change that may fix prone animation 'snaking' issues.", &bg_forceAnimOverrideTimerCheck},
    {"bg_playerAnimStanceAllowMovementInteruptTime", DVAR_TYPE_INT, DvarValue{.integer = 200}, DvarLimits{.integer = {0, 1000}}, 0x180, "When enabled, will force movement override on all stance transition animations, but only after the given time has elapsed on the transition anim.", &bg_playerAnimStanceAllowMovementInteruptTime},
    {"disableLookAtEntityLogic", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Disables the Player_UpdateLookAtEntity logic (expensive)", &disableLookAtEntityLogic, true, DvarValue{.enabled = false}, 0x1000},
    {"player_breath_hold_time", DVAR_TYPE_FLOAT, DvarValue{.value = 4.5f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x180, "The maximum time a player can hold his breath", &player_breath_hold_time},
    {"player_breath_gasp_time", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x180, "The amount of time a player will gasp once they can breath again", &player_breath_gasp_time},
    {"player_breath_fire_delay", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x180, "The amount of time subtracted from the player remaining breath time when a weapon is fired", &player_breath_fire_delay},
    {"player_breath_gasp_scale", DVAR_TYPE_FLOAT, DvarValue{.value = 2.5f}, DvarLimits{.value = {0.0f, 50.0f}}, 0x180, "Scale value to apply to the target waver during a gasp", &player_breath_gasp_scale},
    {"player_breath_hold_lerp", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, 50.0f}}, 0x180, "The interpolation rate for the target waver amplitude when holding breath", &player_breath_hold_lerp},
    {"player_breath_gasp_lerp", DVAR_TYPE_FLOAT, DvarValue{.value = 4.0f}, DvarLimits{.value = {0.0f, 50.0f}}, 0x180, "The interpolation rate for the target waver amplitude when gasping", &player_breath_gasp_lerp},
    {"player_breath_snd_lerp", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x180, "The interpolation rate for the player hold breath sound", &player_breath_snd_lerp},
    {"player_breath_snd_delay", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x180, "The delay before playing the breathe in sound", &player_breath_snd_delay},
    {"player_scopeExitOnDamage", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x180, "Exit the scope if the player takes damage", &player_scopeExitOnDamage},
    {"player_adsExitDelay", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 1000}}, 0x180, "Delay before exiting aim down sight", &player_adsExitDelay},
    {"player_move_factor_on_torso", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "The contribution movement direction has on player torso direction(multi-player only)", &player_move_factor_on_torso},
    {"player_debugHealth", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x180, "Turn on debugging info for player health", &player_debugHealth},
    {"player_debugSprint", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Turn on debugging info for player sprint", &player_debugSprint},
    {"player_sustainAmmo", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Firing weapon will not decrease clip ammo.", &player_sustainAmmo},
    {"player_clipSizeMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Changes the clip size of weapons with more than one bullet in their clip.", &player_clipSizeMultiplier},
    {"player_lastStandBleedoutTime", DVAR_TYPE_FLOAT, DvarValue{.value = 30.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x4080, "The time taken by the player to completely bleedout when in last stand (pro version).", &player_lastStandBleedoutTime},
    {"player_lastStandBleedoutTimeNoRevive", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "The time taken by the player to completely bleedout when in last stand (non-pro version).", &player_lastStandBleedoutTimeNoRevive},
    {"revive_time_taken", DVAR_TYPE_FLOAT, DvarValue{.value = 1.15f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "The time it takes to revive a player in last stand.", &revive_time_taken},
    {"player_lastStandHealthOverlayTime", DVAR_TYPE_FLOAT, DvarValue{.value = 8.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "The time at the end of last stand to apply health (red) overlay", &player_lastStandHealthOverlayTime},
    {"player_reviveTriggerRadius", DVAR_TYPE_FLOAT, DvarValue{.value = 64.0f}, DvarLimits{.value = {0.0f, 256.0f}}, 0x80, "The radius for the hint string and revive radius", &player_reviveTriggerRadius},
    {"player_revivePlayerListCycleTime", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "The time for cycling through the list of players who are in last stand.", &player_revivePlayerListCycleTime},
    {"bg_vsmode_hud", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x180, "Used to control diferences in vsmode hud.", &bg_vsmode_hud},
    {"player_enableShuffleAnims", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Whether players should play shuffle anims at low speeds", &player_enableShuffleAnims},
    {"player_animRunThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 140.0f}, DvarLimits{.value = {0.0f, 50000.0f}}, 0x80, "The speed at which the player will animate as though they are running", &player_animRunThreshhold},
    {"player_animWalkThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 30.0f}, DvarLimits{.value = {0.0f, 50000.0f}}, 0x80, "The speed at which the player will animate as though they are walking", &player_animWalkThreshhold},
    {"player_runbkThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 60.0f}, DvarLimits{.value = {0.0f, 50000.0f}}, 0x180, "The speed threshold before a player is considered to be running backwards", &player_runbkThreshhold},
    {"player_moveThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {1e-08f, 20.0f}}, 0x180, "The speed at which the player is considered to be moving for the purposes of \nview model bob and multiplayer model movement", &player_moveThreshhold},
    {"player_footstepsThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 50000.0f}}, 0x180, "The minimum speed at which the player makes loud footstep noises", &player_footstepsThreshhold},
    {"player_runThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 110.0f}, DvarLimits{.value = {0.0f, 50000.0f}}, 0x180, "The speed threshold before a player is considered to be running forwards", &player_runThreshhold},
    {"player_knockbackMoveThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 160.0f}, DvarLimits{.value = {0.0f, 50000.0f}}, 0x180, "The speed threshold before a player is considered to be running forwards after applying knockback", &player_knockbackMoveThreshhold},
    {"player_sprintThreshhold", DVAR_TYPE_FLOAT, DvarValue{.value = 185.0f}, DvarLimits{.value = {0.0f, 50000.0f}}, 0x180, "The speed threshhold before a player is considered to be sprinting", &player_sprintThreshhold},
    {"player_waterSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.3f}, DvarLimits{.value = {0.0f, 20.0f}}, 0x4080, "Water movement speed scalar.  The larger the value, the faster the movement.", &player_waterSpeedScale},
    {"player_sliding_friction", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x4080, "Controls the friction during slide.", &player_sliding_friction},
    {"player_sliding_wishspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 4000.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x4080, "Controls how fast the player will slide.", &player_sliding_wishspeed},
    {"player_slick_wishspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 1000.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x4080, "Controls how fast the player will slide on a flat slick surface.", &player_slick_wishspeed},
    {"player_slick_invspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 150.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x4080, "Controls how much player speed is used in slick surface acceleration.", &player_slick_invspeed},
    {"player_slick_accel", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x4080, "Controls how fast the player accelerates on a flat slick surface.", &player_slick_accel},
    {"player_sliding_velocity_cap", DVAR_TYPE_FLOAT, DvarValue{.value = 500.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x4080, "Velocity threshold for the player slide.", &player_sliding_velocity_cap},
    {"player_strafeSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.8f}, DvarLimits{.value = {0.0f, 20.0f}}, 0x180, "The scale applied to the player speed when strafing", &player_strafeSpeedScale},
    {"player_backSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.7f}, DvarLimits{.value = {0.0f, 20.0f}}, 0x180, "The scale applied to the player speed when moving backwards", &player_backSpeedScale},
    {"player_strafeAnimCosAngle", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x180, "Cosine of the angle which player starts using strafe animations", &player_strafeAnimCosAngle},
    {"player_slopeAnimAngle", DVAR_TYPE_FLOAT, DvarValue{.value = 30.0f}, DvarLimits{.value = {15.0f, 80.0f}}, 0x80, "Angle at which the player will start animating differently when going up or down slopes", &player_slopeAnimAngle},
    {"player_spectateSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 20.0f}}, 0x180, "The scale applied to the player speed when spectating", &player_spectateSpeedScale},
    {"player_enduranceSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.7f}, DvarLimits{.value = {1.0f, 20.0f}}, 0x180, "The scale applied to the player speed when they have endurance perk", &player_enduranceSpeedScale},
    {"player_zombieSprintSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.37f}, DvarLimits{.value = {0.1f, 20.0f}}, 0x180, "The scale applied to the player speed when they are a sprinting player zombie", &player_zombieSprintSpeedScale},
    {"player_zombieSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.21f}, DvarLimits{.value = {0.1f, 20.0f}}, 0x180, "The scale applied to the player speed when they are a walking or running player zombie", &player_zombieSpeedScale},
    {"player_sprintForwardMinimum", DVAR_TYPE_INT, DvarValue{.integer = 105}, DvarLimits{.integer = {0, 255}}, 0x100, "The minimum forward deflection required to maintain a sprint", &player_sprintForwardMinimum},
    {"player_sprintSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, 5.0f}}, 0x180, "The scale applied to the player speed when sprinting", &player_sprintSpeedScale},
    {"player_sprintUnlimited", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x100, "Whether players can sprint forever or not", &player_sprintUnlimited},
    {"player_sprintTime", DVAR_TYPE_FLOAT, DvarValue{.value = 4.0f}, DvarLimits{.value = {0.0f, 12.8f}}, 0x100, "The base length of time a player can sprint", &player_sprintTime},
    {"player_sprintMinTime", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 12.8f}}, 0x180, "The minimum sprint time needed in order to start sprinting", &player_sprintMinTime},
    {"player_sprintRechargePause", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 9000.0f}}, 0x180, "The length of time the meter will pause before starting to recharge after a player sprints", &player_sprintRechargePause},
    {"player_sprintStrafeSpeedScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.667f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x180, "The speed at which you can strafe while sprinting", &player_sprintStrafeSpeedScale},
    {"player_sprintCameraBob", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x180, "The speed the camera bobs while you sprint", &player_sprintCameraBob},
    {"player_turnAnims", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x180, "Use animations to turn a player's model in multiplayer", &player_turnAnims},
    {"player_bayonetLaunchProof", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Adds extra code to check for bayonet launching, preventing related exploits.", &player_bayonetLaunchProof},
    {"player_bayonetLaunchDebugging", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Simulates bayonet charge without requiring an enemy to do so.", &player_bayonetLaunchDebugging},
    {"player_bayonetLaunchZCap", DVAR_TYPE_FLOAT, DvarValue{.value = 300.0f}, DvarLimits{.value = {0.0f, 500.0f}}, 0x80, "Max Z velocity during bayonet charge.", &player_bayonetLaunchZCap},
    {"player_standingViewHeight", DVAR_TYPE_INT, DvarValue{.integer = 60}, DvarLimits{.integer = {0, 70}}, 0x80, "The height of the camera for the player when standing", &player_standingViewHeight},
    {"tu6_player_shallowWaterHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 70.0f}}, 0x4000, "If greater than 0, water height considered to be shallow - in which prone will be disallowed.", &tu6_player_shallowWaterHeight},
    {"player_disableWeaponsOnVehicle", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x1000, "Disable weapons while riding a vehicle", &player_disableWeaponsOnVehicle},
    {"player_lookAtEntityAllowChildren", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x1000, "Allow's look at entity to detect children during locational trace", &player_lookAtEntityAllowChildren},
    {"xanim_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x0, "Turn on Xanim Debugging information", &xanim_debug},
    {"animscript_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x0, "Turn on animscript debugging information", &animscript_debug},
    {"anim_debugSpeeds", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x0, "Print out animation speed information", &anim_debugSpeeds},
    {"animScript_listAnims", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x0, "Print out animation list", &animScript_listAnims},
    {"bg_debugNotifies", DVAR_TYPE_INT, DvarValue{.integer = -1}, DvarLimits{.integer = {-1, 1024}}, 0x0, "Print out all of the notifies sent to an entity from code", &bg_debugNotifies},
    {"player_dmgtimer_timePerPoint", DVAR_TYPE_FLOAT, DvarValue{.value = 100.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x180, "The time in milliseconds that the player is slowed down per point of damage", &player_dmgtimer_timePerPoint},
    {"player_dmgtimer_maxTime", DVAR_TYPE_FLOAT, DvarValue{.value = 750.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x180, "The maximum time that the player is slowed due to damage", &player_dmgtimer_maxTime},
    {"player_dmgtimer_minScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x180, "The minimum scale value to slow the player by when damaged", &player_dmgtimer_minScale},
    {"player_dmgtimer_stumbleTime", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 2000}}, 0x180, "Maximum time to play stumble animations", &player_dmgtimer_stumbleTime},
    {"player_dmgtimer_flinchTime", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 2000}}, 0x180, "Maximum time to play flinch animations", &player_dmgtimer_flinchTime},
    {"bg_shock_soundLoop", DVAR_TYPE_STRING, DvarValue{.string = "shellshock_loop"}, BG_NO_DOMAIN, 0x80, "Shellshock loop alias", &bg_shock_soundLoop},
    {"bg_shock_soundLoopSilent", DVAR_TYPE_STRING, DvarValue{.string = "shellshock_loop_silent"}, BG_NO_DOMAIN, 0x80, "The sound that gets blended with the shellshock loop alias", &bg_shock_soundLoopSilent},
    {"bg_shock_soundEnd", DVAR_TYPE_STRING, DvarValue{.string = "shellshock_end"}, BG_NO_DOMAIN, 0x80, "Shellshock end sound alias", &bg_shock_soundEnd},
    {"bg_shock_soundEndAbort", DVAR_TYPE_STRING, DvarValue{.string = "shellshock_end_abort"}, BG_NO_DOMAIN, 0x80, "Shellshock aborted end sound alias", &bg_shock_soundEndAbort},
    {"bg_shock_screenType", DVAR_TYPE_ENUM, DvarValue{.integer = 0}, DvarLimits{.enumeration = {3, s_shockScreenTypeNames}}, 0x80, "Shell shock screen effect type", &bg_shock_screenType},
    {"bg_shock_screenBlurBlendTime", DVAR_TYPE_FLOAT, DvarValue{.value = 0.4f}, DvarLimits{.value = {0.001f, 10.0f}}, 0x80, "The amount of time in seconds for the shellshock effect to blend", &bg_shock_screenBlurBlendTime},
    {"bg_shock_screenBlurBlendFadeTime", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.001f, 1000.0f}}, 0x80, "The amount of time in seconds for the shellshock effect to fade", &bg_shock_screenBlurBlendFadeTime},
    {"bg_shock_screenFlashWhiteFadeTime", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "In seconds, how soon from the end of the effect to start blending out the whiteout layer.", &bg_shock_screenFlashWhiteFadeTime},
    {"bg_shock_screenFlashShotFadeTime", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "In seconds, how soon from the end of the effect to start blending out the screengrab layer.", &bg_shock_screenFlashShotFadeTime},
    {"bg_shock_viewKickPeriod", DVAR_TYPE_FLOAT, DvarValue{.value = 0.75f}, DvarLimits{.value = {0.001f, 1000.0f}}, 0x80, "The period of the shellshock view kick effect", &bg_shock_viewKickPeriod},
    {"bg_shock_viewKickRadius", DVAR_TYPE_FLOAT, DvarValue{.value = 0.05f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Shell shock kick radius", &bg_shock_viewKickRadius},
    {"bg_shock_viewKickFadeTime", DVAR_TYPE_FLOAT, DvarValue{.value = 3.0f}, DvarLimits{.value = {0.001f, 1000.0f}}, 0x80, "The time for the shellshock kick effect to fade", &bg_shock_viewKickFadeTime},
    {"bg_shock_sound", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Play shell shock sound", &bg_shock_sound},
    {"bg_shock_soundFadeInTime", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {0.001f, 1000.0f}}, 0x80, "Shell shock sound fade in time in seconds", &bg_shock_soundFadeInTime},
    {"bg_shock_soundFadeOutTime", DVAR_TYPE_FLOAT, DvarValue{.value = 2.5f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "Shell shock sound fade out time in seconds", &bg_shock_soundFadeOutTime},
    {"bg_shock_soundLoopFadeTime", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "Shell shock sound loop fade time in seconds", &bg_shock_soundLoopFadeTime},
    {"bg_shock_soundLoopEndDelay", DVAR_TYPE_FLOAT, DvarValue{.value = -3.0f}, DvarLimits{.value = {-10.0f, 1000.0f}}, 0x80, "Sound loop end offset time from the end of the shellshock in seconds", &bg_shock_soundLoopEndDelay},
    {"bg_shock_soundRoomType", DVAR_TYPE_STRING, DvarValue{.string = "default"}, BG_NO_DOMAIN, 0x80, "sound room", &bg_shock_soundRoomType},
    {"bg_shock_soundDryLevel", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Shell shock sound dry level", &bg_shock_soundDryLevel},
    {"bg_shock_soundWetLevel", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Shell shock sound wet level", &bg_shock_soundWetLevel},
    {"bg_shock_soundModEndDelay", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {-1000.0f, 1000.0f}}, 0x80, "The delay from the end of the shell shock to the end of the sound modification", &bg_shock_soundModEndDelay},
    {"bg_shock_soundSnapshot", DVAR_TYPE_STRING, DvarValue{.string = "default"}, BG_NO_DOMAIN, 0x80, "sound snapshot", &bg_shock_soundSnapshot},
    {"bg_shock_lookControl", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Alter player control during shellshock", &bg_shock_lookControl},
    {"bg_shock_lookControl_maxpitchspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 90.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Maximum pitch movement rate while shellshocked in degrees per second", &bg_shock_lookControl_maxpitchspeed},
    {"bg_shock_lookControl_maxyawspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 90.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x80, "Maximum yaw movement rate while shell shocked in degrees per second", &bg_shock_lookControl_maxyawspeed},
    {"bg_shock_lookControl_mousesensitivityscale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x80, "Sensitivity scale to apply to a shellshocked player", &bg_shock_lookControl_mousesensitivityscale},
    {"bg_shock_lookControl_fadeTime", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.001f, 1000.0f}}, 0x80, "The time for the shellshock player control to fade in seconds", &bg_shock_lookControl_fadeTime},
    {"bg_shock_movement", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x80, "Affect player's movement speed during shellshock", &bg_shock_movement},
    {"bg_shock_animation", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Play the 3rd person animation during shellshock", &bg_shock_animation},
    {"bg_shock_visionset_name", DVAR_TYPE_STRING, DvarValue{.string = ""}, BG_NO_DOMAIN, 0x80, "Vision set that will be transitioned to when this shellshock plays", &bg_shock_visionset_name},
    {"bg_shock_visionset_inTime", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x80, "Vision set in transition time (in seconds)", &bg_shock_visionset_inTime},
    {"bg_shock_visionset_outTime", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x80, "Vision set out transition time (in seconds)", &bg_shock_visionset_outTime},
    {"player_meleeRange", DVAR_TYPE_FLOAT, DvarValue{.value = 55.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x0, "The maximum range of the player's melee attack", &player_meleeRange},
    {"player_meleeWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "The width of the player's melee attack", &player_meleeWidth},
    {"player_meleeHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "The height of the player's melee attack", &player_meleeHeight},
    {"player_meleeInterruptFrac", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x1000, "Scaler allowing melee interrupt", &player_meleeInterruptFrac},
    {"tu5_uav_ads_fix", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "This prevents the bit throw from being the fire button for grenades (and mines) with detonators. ", &tu5_uav_ads_fix},
    {"tu6_player_jump_blocks_tac_insert", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x20000, "If true, the act of the player jumping will cause the tactical insertion plant to fail.", &tu6_player_jump_blocks_tac_insert},
    {"tu7_mapbased_killstreaks_fix", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "If you cancelled a location based killstreak then tried to call it in again within a second it would not show the map", &tu7_mapbased_killstreaks_fix},
    {"player_meleeChargeMaxSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 800.0f}, DvarLimits{.value = {0.0f, 2000.0f}}, 0x80, "Max speed to clamp when doing a charge melee", &player_meleeChargeMaxSpeed, true, DvarValue{.value = 600.0f}, 0x80},
    {"player_meleeCalcSpeedFromTarget", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Whether to calculate speed and friction based on melee target rather than constant aim assist distance", &player_meleeCalcSpeedFromTarget},
    {"player_meleeChargeFriction", DVAR_TYPE_FLOAT, DvarValue{.value = 1200.0f}, DvarLimits{.value = {1.0f, 5000.0f}}, 0x80, "Friction used during melee charge", &player_meleeChargeFriction},
    {"tu7_clampMeleeChargeJumping", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Whether to clamp knife lunge jumping.", &tu7_clampMeleeChargeJumping, true, DvarValue{.enabled = false}, 0x20000},
    {"tu7_clampMeleeChargeHorzLaunch", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Whether to clamp knife lunge launching Horizontally.", &tu7_clampMeleeChargeHorzLaunch, true, DvarValue{.enabled = false}, 0x20000},
    {"tu7_clampMeleeChargeJumpingMaxZVel", DVAR_TYPE_FLOAT, DvarValue{.value = 240.0f}, DvarLimits{.value = {0.0f, 2000.0f}}, 0x20000, "Max speed to clamp on the Z axis if the player is knife lunge jumping.", &tu7_clampMeleeChargeJumpingMaxZVel},
    {"player_zombieMeleeRange", DVAR_TYPE_FLOAT, DvarValue{.value = 85.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x0, "The maximum range of the player's melee attacks when they are a zombie", &player_zombieMeleeRange},
    {"player_zombieMeleeWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 30.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "The width of the player zombie's melee attack", &player_zombieMeleeWidth},
    {"player_zombieMeleeHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "The height of the player zombie's melee attack", &player_zombieMeleeHeight},
    {"player_bayonetRange", DVAR_TYPE_FLOAT, DvarValue{.value = 85.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x80, "The maximum range of the player's bayonet attack", &player_bayonetRange},
    {"player_bayonetTargetDist", DVAR_TYPE_INT, DvarValue{.integer = 65}, DvarLimits{.integer = {0, 1000}}, 0x80, "The distance to the enemy the player's will stop charging", &player_bayonetTargetDist},
    {"bg_gravity", DVAR_TYPE_FLOAT, DvarValue{.value = 800.0f}, DvarLimits{.value = {1.0f, FLT_MAX}}, 0x2000, "Gravity in inches per second per second", &bg_gravity},
    {"bg_lowGravity", DVAR_TYPE_FLOAT, DvarValue{.value = 400.0f}, DvarLimits{.value = {1.0f, FLT_MAX}}, 0x2000, "Low gravity for slow or floaty objects, in inches per second per second", &bg_lowGravity},
    {"bg_moonGravity", DVAR_TYPE_FLOAT, DvarValue{.value = 136.0f}, DvarLimits{.value = {1.0f, FLT_MAX}}, 0x2000, "Gravity on the moon, in inches per second per second", &bg_moonGravity},
    {"player_swimTime", DVAR_TYPE_FLOAT, DvarValue{.value = 16.0f}, DvarLimits{.value = {0.0f, 5000.0f}}, 0x4080, "Set the max time the player can swim underwater before taking damage.", &player_swimTime},
    {"player_swimDamage", DVAR_TYPE_INT, DvarValue{.integer = 15}, DvarLimits{.integer = {0, 5000}}, 0x4080, "Damage the player will take each interval while out of breath in deep water.", &player_swimDamage},
    {"player_swimDamagerInterval", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 5000.0f}}, 0x4080, "Interval in which damage will be dealt while out of breath under water.", &player_swimDamagerInterval},
    {"player_viewLockEnt", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 1024}}, 0x1000, "Set an entity that the player view will be locked too.", &player_viewLockEnt},
    {"player_viewRateScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 300.0f}}, 0x1000, "Player view rate scale modifier when player doesn't have a weapon.", &player_viewRateScale},
    {"player_forceRedCrosshair", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x1000, "Force the player's crosshair to turn red", &player_forceRedCrosshair},
    {"bullet_penetrationMinFxDist", DVAR_TYPE_FLOAT, DvarValue{.value = 30.0f}, DvarLimits{.value = {0.0f, 1024.0f}}, 0x80, "Min distance a penetrated bullet must travel before it'll trigger the effects", &bullet_penetrationMinFxDist},
    {"bullet_ricochetBaseChance", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 0.95f}}, 0x80, "The base chance a bullet has of ricocheting off of a riot shield.", &bullet_ricochetBaseChance},
    {"cg_cinematicFullscreen", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x1000, "Draw ingame cinematics full screen", &cg_cinematicFullscreen},
    {"cg_debugMounting", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 3}}, 0x80, "Render debug lines that show where mountable weapons are trying to be placed", &cg_debugMounting},
    {"dog_MeleeDamage", DVAR_TYPE_INT, DvarValue{.integer = 150}, DvarLimits{.integer = {1, 10000}}, 0x1000, "Controls the damage done when dogs attack.", &dog_MeleeDamage},
    {"dog_turn90_angle", DVAR_TYPE_FLOAT, DvarValue{.value = 70.0f}, DvarLimits{.value = {0.0f, 360.0f}}, 0x80, "If the dog needs to turn at this angle or greater, he'll execute the 90-degree turn animation", &dog_turn90_angle},
    {"dog_turn180_angle", DVAR_TYPE_FLOAT, DvarValue{.value = 135.0f}, DvarLimits{.value = {0.0f, 360.0f}}, 0x80, "If the dog needs to turn at this angle or greater, he'll execute the 180-degree turn animation", &dog_turn180_angle},
    {"dog_turn_min_goal_dist", DVAR_TYPE_FLOAT, DvarValue{.value = 40.0f}, DvarLimits{.value = {0.0f, 1024.0f}}, 0x80, "If the dog is at this distance or less to it's goal, it won't execute any turn animations", &dog_turn_min_goal_dist},
    {"vehLockTurretToPlayerView", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Locks the turret angles to the player angles and sets the players rotation speed to the turrets rotRate", &vehLockTurretToPlayerView},
    {"vehLocationalVehicleSeatEntry", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Assigns the player seat based on the entry location, NOT first in first available position", &vehLocationalVehicleSeatEntry},
    {"vehCameraTurretOffset", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.0f, 0.0f, 0.0f}}, DvarLimits{.vector = {-300.0f, 300.0f}}, 0x80, "Vehicle turret camera offset", &vehCameraTurretOffset},
    {"vehCameraTurretOffsetADS", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.0f, 0.0f, 0.0f}}, DvarLimits{.vector = {-300.0f, 300.0f}}, 0x80, "Vehicle turret camera offset ADS", &vehCameraTurretOffsetADS},
    {"vehicle_riding", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x1000, "Turning this on enables players to walk around on top of vehicles", &vehicle_riding, true, DvarValue{.enabled = true}, 0x1000},
    {"vehicle_selfCollision", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x1000, "Enabled the vehicle to shoot itself with it's own turret.", &vehicle_selfCollision},
    {"debugRenderPlayerCollision", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x0, "Render collision geometry that the player is touching", &debugRenderPlayerCollision},
    {"bg_shieldHitEncodeWidthWorld", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {-14.0f, 14.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x2080, "The encoding range, in width, of a client's world shield.  A hit in this range is encoded into one of 16 collumns.", &bg_shieldHitEncodeWidthWorld},
    {"bg_shieldHitEncodeHeightWorld", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {-25.0f, 20.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x2080, "The encoding range, in height, of a client's world shield.  A hit in this range is encoded into one of 8 rows.", &bg_shieldHitEncodeHeightWorld},
    {"bg_shieldHitEncodeWidthVM", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {-16.0f, 16.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x2080, "The decoding range, in width, of a client's viewmodel shield.", &bg_shieldHitEncodeWidthVM},
    {"bg_shieldHitEncodeHeightVM", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {-10.0f, 10.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x2080, "The decoding range, in height, of a client's viewmodel shield.", &bg_shieldHitEncodeHeightVM},
    {"bg_disableWeaponPlantingInWater", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "Disables being able to plant mines in the water.", &bg_disableWeaponPlantingInWater},
    {"bg_plantInWaterDepth", DVAR_TYPE_FLOAT, DvarValue{.value = 5.0f}, DvarLimits{.value = {0.0f, 1024.0f}}, 0x4000, "Min distance between the water surface and the ground where we can plant", &bg_plantInWaterDepth},
    {"bg_gunXOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-1000.0f, 1000.0f}}, 0x4000, "This will offset where the bullets come out of the gun", &bg_gunXOffset},
    {"bg_slopeFrames", DVAR_TYPE_INT, DvarValue{.integer = 10}, DvarLimits{.integer = {0, 30}}, 0x80, "The number of frames to use to determine slope run animations", &bg_slopeFrames},
    {"disable_rope", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x1080, "Disables the rope system", &disable_rope},
    {"debug_rope", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x0, "Enables the debug rendering for the ropes", &debug_rope},
    {"vehicle_sounds_cutoff", DVAR_TYPE_FLOAT, DvarValue{.value = 3000.0f}, DvarLimits{.value = {0.0f, 300000.0f}}, 0x1000, "Use to turn of the vehicle sounds if the distance between the camera and the vehicle is more than this value", &vehicle_sounds_cutoff},
    {"footstep_sounds_cutoff", DVAR_TYPE_FLOAT, DvarValue{.value = 1000.0f}, DvarLimits{.value = {0.0f, 30000.0f}}, 0x4000, "Footstep sounds distance cuttoff", &footstep_sounds_cutoff},
    {"bg_teleportAlignTime", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {-1, 2000}}, 0x80, "How long to align the player body after teleporting/respawning", &bg_teleportAlignTime},
    {"waterbrush_entity", DVAR_TYPE_INT, DvarValue{.integer = -1}, DvarLimits{.integer = {-1, 1024}}, 0x80, "CM_GetWaterHeight function will test against this enitty. Can be used on brushmodels to move the water level", &waterbrush_entity},
    {"playerPushAmount", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x1000, "If this value is set the player will get pushed away from AIs by the amount specified.", &playerPushAmount},
    {"scr_player_sprinttime", DVAR_TYPE_FLOAT, DvarValue{.value = 4.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x0, "", &scr_player_sprinttime},
    {"scr_dynamic_source_loading", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x0, "Load and then free source when reporting errors.  If false, keep source loaded.", &scr_dynamic_source_loading},
    {"bg_vehicle_ground_min_normal", DVAR_TYPE_FLOAT, DvarValue{.value = 0.7f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x2080, "Minimum z-value of the normal of what is considered a drivable ground surface", &bg_vehicle_ground_min_normal},
    {"bg_vehicle_ground_max_normal", DVAR_TYPE_FLOAT, DvarValue{.value = 0.4f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x2080, "The z-value of the normal for ground surfaces that a vehicle cannot be on", &bg_vehicle_ground_max_normal},
    {"bg_vehicle_slide_min_normal", DVAR_TYPE_FLOAT, DvarValue{.value = 0.8f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x2080, "Minimum z-value of the normal of the ground at which the vehicle begins to slide with gravity", &bg_vehicle_slide_min_normal},
    {"bg_vehicle_pitch_track", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The rate at which the vehicle's plane tracks the ground plane in pitch", &bg_vehicle_pitch_track},
    {"bg_vehicle_roll_track", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The rate at which the vehicle's plane tracks the ground plane in roll", &bg_vehicle_roll_track},
    {"bg_vehicle_max_pitch", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The maximum angle of the vehicle's pitch", &bg_vehicle_max_pitch},
    {"bg_vehicle_max_roll", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The maximum angle of the vehicle's roll", &bg_vehicle_max_roll},
    {"bg_vehicle_max_body_pitch", DVAR_TYPE_FLOAT, DvarValue{.value = 12.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The maximum angle of the vehicle's body pitch", &bg_vehicle_max_body_pitch},
    {"bg_vehicle_max_body_roll", DVAR_TYPE_FLOAT, DvarValue{.value = 12.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The maximum angle of the vehicle's body roll", &bg_vehicle_max_body_roll},
    {"bg_vehicle_gravity", DVAR_TYPE_FLOAT, DvarValue{.value = 985.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "Gravity applied to client predicted vehicles", &bg_vehicle_gravity},
    {"bg_vehicle_trace_offset", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The length, up and down, of the vehicle's capsule trace when finding the ground", &bg_vehicle_trace_offset},
    {"bg_vehicle_overclip", DVAR_TYPE_FLOAT, DvarValue{.value = 0.001f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The amount to pull back from the clip plane when moving a vehicle across it", &bg_vehicle_overclip},
    {"bg_vehicle_tangential_clip_vel_scale", DVAR_TYPE_FLOAT, DvarValue{.value = 3.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The amount by which the tangential velocity is scaled when movement is clipped.", &bg_vehicle_tangential_clip_vel_scale},
    {"bg_vehicle_tangential_clip_max_scale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The amount by which the current velocity is scaled when clamping tangential clip velocity.", &bg_vehicle_tangential_clip_max_scale},
    {"bg_vehicle_stepsize", DVAR_TYPE_FLOAT, DvarValue{.value = 12.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x2080, "The height of the step the vehicle makes when trying to move over obstacles", &bg_vehicle_stepsize},
    {"bg_vehicle_sphere_bounds_offset_z", DVAR_TYPE_FLOAT, DvarValue{.value = -9.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x2080, "Helicopter collision Z offset amount. Move to GDT alongside vehHelicopterBoundsRadius post ship.", &bg_vehicle_sphere_bounds_offset_z},
    {"bg_vehicle_placement_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Show vehicle placement debug drawing.", &bg_vehicle_placement_debug},
    {"turret_placement_trace_maxs", DVAR_TYPE_FLOAT, DvarValue{.value = 42.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x20000, "maxs of the bound used for the placement trace", &turret_placement_trace_maxs},
    {"turret_placement_trace_mins", DVAR_TYPE_FLOAT, DvarValue{.value = -42.0f}, DvarLimits{.value = {-100.0f, FLT_MAX}}, 0x20000, "mins of the bound used for the placement trace", &turret_placement_trace_mins},
    {"microwave_turret_placement_trace_maxs", DVAR_TYPE_FLOAT, DvarValue{.value = 22.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x20000, "maxs of the bound used for the placement trace", &microwave_turret_placement_trace_maxs},
    {"microwave_turret_placement_trace_mins", DVAR_TYPE_FLOAT, DvarValue{.value = -22.0f}, DvarLimits{.value = {-100.0f, FLT_MAX}}, 0x20000, "mins of the bound used for the placement trace", &microwave_turret_placement_trace_mins},
    {"turretplacement_useTraceOffset", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Use the offset in turret placement", &turretplacement_useTraceOffset},
    {"turretplacement_traceOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 12.0f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x20000, "The amount to offset the trace start used in turret placement.", &turretplacement_traceOffset},
    {"microwave_turretplacement_traceOffset", DVAR_TYPE_FLOAT, DvarValue{.value = -8.0f}, DvarLimits{.value = {-100.0f, 100.0f}}, 0x20000, "The amount to offset the trace start used in turret placement.", &microwave_turretplacement_traceOffset},
    {"tu5_check_unique_attachments_enabled", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Use the check for unique attachments function", &tu5_check_unique_attachments_enabled},
    {"bg_serverDelayDamageKickForPing", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x0, "Turn on delayed damage kick on server to allow for client ping", &bg_serverDelayDamageKickForPing},
    {"bg_useClientDamageKick", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x0, "Turn on to make the server use the damage kick angles from the client usercmd", &bg_useClientDamageKick},
    {"zero_idle_movement", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, BG_NO_DOMAIN, 0x80, "Turn the ADS idle movement off.", &zero_idle_movement},
    {"bg_aqs", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "", &bg_aqs},
    {"bg_aqsStyle", DVAR_TYPE_INT, DvarValue{.integer = 2}, DvarLimits{.integer = {0, 2}}, 0x80, "", &bg_aqsStyle},
    {"bg_ads", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x80, "", &bg_ads},
    {"adsZeroSpread", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Immediately zero spreadAmount when fully ADS", &adsZeroSpread},
    {"tu_enforceRechamberOnSwitch", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Forces a bolt action weapon to rechamber if not enough time has passed between switching weapons", &tu_enforceRechamberOnSwitch},
    {"tu_isolateDamageFlash", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Drive damage flash overlay from isolated variable instead of view kick pitch", &tu_isolateDamageFlash},
    {"tu_limitGrenadeImpacts", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Use missileTargetEnt to limit impact damage to the first impact", &tu_limitGrenadeImpacts},
    {"tu_cleanUpTurretOnDisconnect", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, BG_NO_DOMAIN, 0x20000, "Tell the turret to stop being used if the player disconnects", &tu_cleanUpTurretOnDisconnect},
};
// Stops the build when a row is added or lost without this number being updated. It checks the
// count alone: a row with the wrong handle, two swapped rows or a stale BG_DVARS_FIRST_PART still
// compile. A new dvar needs a handle, a row, this number and, if it goes into the first slice, the
// split index.
static_assert(ARRAY_COUNT(s_bgDvarRows) == 277);

// Registers count consecutive rows starting at rows and stores each returned dvar through the
// row's handle pointer. The caller has to make sure that many rows exist and that each has a valid
// handle address. A count of zero or less registers nothing. The table itself is left unchanged,
// so the same slice can be passed again, and the handles are then overwritten with the new
// results.
void BG_RegisterDvarRows(const bgDvarRow_t *rows, int count)
{
    // Asked once per call, so every row in the slice sees the same mode. The session mode must
    // therefore be settled before registration; a later change does not revisit the defaults
    // chosen here.
    const bool zombies = Com_SessionMode_IsZombiesGame();
    // Rows are handled in table order, which makes the position of a row its place in the
    // registration sequence.
    for (int i = 0; i < count; ++i) {
        const bgDvarRow_t &row = rows[i];
        // Both conditions are needed. A row without byMode keeps its ordinary default even in a
        // zombies game, and a byMode row keeps it in other sessions. vehicle_riding has byMode
        // set, so it is registered as true in zombies and false elsewhere.
        const bool useZombies = row.byMode && zombies;
        // Takes the whole value, whatever its type. For player_meleeChargeMaxSpeed this is 600 or
        // 800. The domain passed below is the same in both cases, so a zombies default has to lie
        // within the ordinary limits.
        const DvarValue value = useZombies ? row.zombiesValue : row.value;
        // Flags switch together with the value, so a byMode row has to repeat its flags even when
        // they are the same. disableLookAtEntityLogic shows why both exist: 0x1000 in zombies and
        // 0x80 otherwise.
        const uint32_t flags = useZombies ? row.zombiesFlags : row.flags;
        *row.handle = Dvar_RegisterVariant(row.name, row.type, flags, value, row.domain, row.description);
    }
}

// Fills every handle declared above, in a fixed sequence: 268 rows, six sibling modules, the
// remaining nine rows and then wind. It has to run before any getter below or other reader of the
// handles, which are null until then. The mode is looked up separately for each slice, so it must
// not change while this function runs.
void BG_RegisterDvars()
{
    // Covers indices 0 to 267. These handles are ready by the time the sibling modules run.
    BG_RegisterDvarRows(s_bgDvarRows, BG_DVARS_FIRST_PART);
    Jump_RegisterDvars();
    Mantle_RegisterDvars();
    BG_RegisterDtpDvars();
    BG_RegisterRiotShieldDvars();
    BG_RegisterVehicleAnimDvars();
    BG_RegisterPerkDvars();
    // Starts at index 268 and passes 277 - 268 = 9 rows. Because the count is derived from the
    // table size, rows added at the end are picked up without touching this call. The cast comes
    // before the subtraction so that it is done in signed int, the type the parameter takes.
    BG_RegisterDvarRows(s_bgDvarRows + BG_DVARS_FIRST_PART,
                        static_cast<int>(ARRAY_COUNT(s_bgDvarRows)) - BG_DVARS_FIRST_PART);
    // Comes after the second slice, so all 277 handles of this table are set when the wind dvars
    // are registered.
    BG_RegisterWindDvars();
}

// Hands the handle to Dvar_GetFloat on each call and keeps no copy, so callers should not cache
// the result if they want to follow changes. Registration has to have run first. The default is
// 300.
float BG_GetFallDamageMaxHeight()
{
    return Dvar_GetFloat(bg_fallDamageMaxHeight);
}

// Companion to the getter above, with a default of 128. The two values are read independently, so
// a caller that divides by their difference has to consider that they may be equal.
float BG_GetFallDamageMinHeight()
{
    return Dvar_GetFloat(bg_fallDamageMinHeight);
}

// Returns the bare multiplier, 1.5 by default, and not a speed. The range includes 0, so callers
// should not divide by it without a check.
float BG_GetSprintSpeedScale()
{
    return Dvar_GetFloat(player_sprintSpeedScale);
}

// A true result means the sprint time limit does not apply. The sprint length and minimum keep
// their own values, so the caller has to test this before using them.
bool BG_GetSprintUnlimited()
{
    return Dvar_GetBool(player_sprintUnlimited);
}

// Returns the value as stored, with no unit conversion; the default is 1.0, a quarter of the
// default sprint time. Code that counts in milliseconds has to convert it.
float BG_GetSprintMinTime()
{
    return Dvar_GetFloat(player_sprintMinTime);
}

// Returns the sideways multiplier for sprinting, 0.667 by default. The sprint speed scale is not
// included, so a caller that wants both effects has to apply both.
float BG_GetSprintStrafeSpeedScale()
{
    return Dvar_GetFloat(player_sprintStrafeSpeedScale);
}

// Returns the general friction value, 5.5 by default. Sliding and melee charges have friction
// dvars of their own, which this does not take into account.
float BG_GetFriction()
{
    return Dvar_GetFloat(friction);
}

// Returns the raw setting, 0 by default or 1 when registered in a zombies game. Nothing narrows it
// to known modes, so a switch over the result should handle other non-negative numbers.
int BG_GetFriendlyFireType()
{
    return Dvar_GetInt(scr_team_fftype);
}
