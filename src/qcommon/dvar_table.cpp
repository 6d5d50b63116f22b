// The rows of the engine dvar table. Values of rows that only the client game, the renderer,
// sound, effects and menus read (idle in a dedicated server) are neutral: zero, full domains.
#include "qcommon/dvar_table.h"

#include <cfloat>
#include <climits>

#include "qcommon/dvar_cmds.h"

// Defines one handle pointer per engine dvar and a constant table that ties each handle to a name,
// type, default, domain, flags and description. Dvar_RegisterEngineDvars walks the table in row
// order and passes each row to Dvar_RegisterRow, which registers it and stores the returned
// pointer through the row's handle field. The handles have static storage and start out null, so
// code that reads a dvar through one of them must run after that walk. The handles are listed by
// name while the rows are mostly grouped by value type, so a new dvar needs an entry in both lists
// and a matching ENGINE_DVAR_COUNT.
const dvar_t *ai_accu_player_lateral_speed;
// A bool that starts off, like ai_debug_dynamic_nodes, ai_debugEntLock and ai_ShowCanSeeChecks.
// The ai_ switches that start on are ai_enableBadPlaces and ai_secondaryThreats.
const dvar_t *ai_badPathSpam;
const dvar_t *ai_debug_dynamic_nodes;
const dvar_t *ai_debugEntLock;
// Starts on and switches the whole badplaces system, so turning it off changes AI behaviour and
// not just debug output.
const dvar_t *ai_enableBadPlaces;
// On by default. With it off, the row's text implies that an AI is held to its primary target.
const dvar_t *ai_secondaryThreats;
const dvar_t *ai_ShowCanSeeChecks;
// Last row of the table, so it is registered last. It has its own flags value, 0x20000, where
// nearly all other rows use 0x84000, and it starts false, so a host does not get to set all client
// dvars until somebody turns it on.
const dvar_t *allClientDvarsEnabled;
// A multiplier, not an acceleration. The default 0.45 would turn a gravity of 800 into 360, 1
// would leave it unchanged, and the domain runs from 0 (no gravity) to 10.
const dvar_t *bg_afterLifeGravityScale;
const dvar_t *bg_drawGrenadeInHand;
// Debug drawing of nearby collision surfaces, hence off by default, unlike bg_drawGrenadeInHand
// above, which starts on.
const dvar_t *bg_drawProximity;
// A switch that starts on, as does bg_freeCamClipToHeliPatch below. Turning either off selects the
// behaviour without that change, so the default state is the one to test against.
const dvar_t *bg_enableIKActiveFix;
const dvar_t *bg_freeCamClipToHeliPatch;
// Bounds how far weapon timers may rescale player animation playback. It starts at 0.66 in a
// domain of 0 to 3, and it is a ratio, so it carries no time unit.
const dvar_t *bg_maxWeaponAnimScale;
const dvar_t *bg_playStandToCrouchAnims;
// Base amplitude of the speed-based weapon bob, 0.16 in a domain of 0 to 1. At 0 the base
// contributes no bob.
const dvar_t *bg_weaponBobAmplitudeBase;
// Holds a bone name as text, tag_weapon_left at first. String rows carry NO_DOMAIN, so the table
// does nothing to catch a name that is absent from the model; change it together with the model's
// skeleton.
const dvar_t *bg_weaponleftbone;
// Right-hand partner of bg_weaponleftbone, tag_weapon_right at first. The two are independent
// rows, so renaming one bone does not touch the other.
const dvar_t *bg_weaponrightbone;
// An int used as a two-way choice: 0 oscillates and 1 rotates. The domain of 0 to 1 leaves no
// third style, so adding one means widening the row's limits as well.
const dvar_t *cg_adsZoomToggleStyle;
const dvar_t *cg_ai_useServerAnims;
// A two-component vector. The row gives one minimum and one maximum, which serve both components,
// so x and y cannot be limited separately in this table.
const dvar_t *cg_animInfoCornerOffset;
const dvar_t *cg_argus_datastack;
// An int with a full domain, as is cg_bloodLimitMsec. Neither row limits the other, so a count and
// a time window can be set in any combination.
const dvar_t *cg_bloodLimit;
const dvar_t *cg_bloodLimitMsec;
// Starts on, so turning the effect off takes an explicit change of the dvar.
const dvar_t *cg_brass;
const dvar_t *cg_cameraVzoomToggleTime;
// The default of 8 is also the top of the domain, so the chat font can be made smaller from here
// but not larger. The bottom of the domain is 0.
const dvar_t *cg_chatHeight;
// The row's text states no unit. Read as milliseconds, the default 12000 keeps a message for 12
// seconds and the upper limit of 60000 for one minute.
const dvar_t *cg_chatTime;
const dvar_t *cg_connectionIconSize;
// An int with the full int domain, like cg_deathScreenFadeOutTime. Fade-in and fade-out are
// separate rows, so changing one leaves the other as it was.
const dvar_t *cg_deathScreenFadeInTime;
const dvar_t *cg_deathScreenFadeOutTime;
// Separate from the plain debug_triggers dvar further down. Both are bools that start off, and
// setting one does not set the other.
const dvar_t *cg_debug_triggers;
const dvar_t *cg_debugDrawSafeAreas;
// Two floats sharing one pair of limits, the same layout as cg_debugInfoCornerOffset. Both vectors
// start at the origin.
const dvar_t *cg_debugEllipsesOffset;
const dvar_t *cg_debugInfoCornerOffset;
// A bool, although the name reads like a duration. It starts true and must be read as a switch;
// there is no delay length stored here.
const dvar_t *cg_defensive_anim_delay;
const dvar_t *cg_descriptiveText;
// Starts on, and pairs with cg_drawFPSScale below, which is a float. The two have different types,
// so they must be read through different value members.
const dvar_t *cg_drawFPSLabels;
const dvar_t *cg_drawFPSScale;
// Starts on. It governs the key hint for mantling, which is a drawing matter, so turning it off
// does not by itself say anything about whether mantling is possible.
const dvar_t *cg_drawMantleHint;
const dvar_t *cg_drawScriptUsage;
const dvar_t *cg_drawSnapshot;
// Off at first, unlike the neighbouring cg_drawTurretCrosshair, cg_drawMantleHint and
// cg_drawVersion, which start on.
const dvar_t *cg_drawSpectatorMessages;
const dvar_t *cg_drawTurretCrosshair;
// The switch for the version text. Its position lives in the two floats below, cg_drawVersionX and
// cg_drawVersionY, and not in one two-component vector as with ui_buildLocation.
const dvar_t *cg_drawVersion;
const dvar_t *cg_drawVersionX;
const dvar_t *cg_drawVersionY;
const dvar_t *cg_drawWaypointsPostBloom;
const dvar_t *cg_drawYouInKillCamAsWaypoint;
// Starts at 100 and has 0 as its lower limit, since a negative decay would make a prediction error
// grow rather than fade. There is no practical upper limit.
const dvar_t *cg_errorDecay;
const dvar_t *cg_forceEmp;
// Upper field of view, in degrees, for gun placement compensation. It works with
// cg_fov_default_nocomp, the angle at which no compensation is needed; together they describe the
// two ends of the compensated span.
const dvar_t *cg_fov_comp_max;
const dvar_t *cg_fov_default;
// Lower end of the compensated span, in degrees. The row does not tie it to cg_fov_comp_max, so
// code that divides by the difference has to allow for the two being equal, as they are with the
// defaults of 0 and 0.
const dvar_t *cg_fov_default_nocomp;
// A separate third-person angle, so changing cg_fov_default alone leaves this view untouched.
const dvar_t *cg_fov_default_thirdperson;
// Starts on. It is a bool, so it chooses between two presentations and holds no size.
const dvar_t *cg_fullscreenFinalKillcam;
// An int, as is cg_gameMessageWidth, while cg_gamemessageiconscale between them is a float. Code
// that reads the three must pick the value member by type and not by neighbourhood.
const dvar_t *cg_gameBoldMessageWidth;
const dvar_t *cg_gamemessageiconscale;
const dvar_t *cg_gameMessageWidth;
// The viewmodel offset is held in three separate floats, x, y and z, and not in one
// three-component vector. A change of all axes therefore takes three sets, and a reader between
// them can see a mixed offset. Zero on an axis means no offset there.
const dvar_t *cg_gun_fovcomp_x;
const dvar_t *cg_gun_fovcomp_y;
const dvar_t *cg_gun_fovcomp_z;
// Milliseconds, so the default of 100 fades the cursor hint in a tenth of a second. The domain is
// the full int range, which means that the row itself does not exclude negative times.
const dvar_t *cg_hintFadeTime;
// The chat position during intermission is stored apart from cg_hudChatPosition, so moving the
// chat for normal play does not move it on the intermission screen.
const dvar_t *cg_hudChatIntermissionPosition;
const dvar_t *cg_hudChatPosition;
// How long the directional damage icon stays after damage, 1000 at first. It is independent of
// cg_hudDamageIconTime, which has its own row and starts at 0.
const dvar_t *cg_hudDamageDirectionalIconTime;
// Height, offset and width of the damage icon are three floats without mutual limits. Keeping the
// icon's proportions means changing height and width together.
const dvar_t *cg_hudDamageIconHeight;
// Off by default, as is cg_hudGrenadeIconInScope, so neither icon is asked for in a scoped view
// until its own switch is turned on.
const dvar_t *cg_hudDamageIconInScope;
const dvar_t *cg_hudDamageIconOffset;
const dvar_t *cg_hudDamageIconTime;
const dvar_t *cg_hudDamageIconWidth;
const dvar_t *cg_hudFriendlyIndicatorHeight;
const dvar_t *cg_hudFriendlyIndicatorWidth;
const dvar_t *cg_hudGrenadeIconEnabledFlash;
// This handle belongs to the first row of the table, which makes it the first one that
// Dvar_RegisterEngineDvars fills in.
const dvar_t *cg_hudGrenadeIconInScope;
const dvar_t *cg_hudGrenadeIconMaxHeight;
const dvar_t *cg_hudGrenadeIndicatorFadeUp;
// Four floats, all 1 by default and limited to the range 0 to 1. It equals
// cg_hudGrenadeIndicatorTargetColor at first, so a blend from start to target shows no change
// until one of the two is altered.
const dvar_t *cg_hudGrenadeIndicatorStartColor;
const dvar_t *cg_hudGrenadeIndicatorTargetColor;
// Frequency, maximum and minimum of the pulse are three separate floats. No row compares them, so
// a maximum below the minimum can be stored and has to be handled where the wave is computed.
const dvar_t *cg_hudGrenadePointerPulseFreq;
const dvar_t *cg_hudGrenadePointerPulseMax;
const dvar_t *cg_hudGrenadePointerPulseMin;
const dvar_t *cg_hudLegacySplitscreenScale;
// Given in virtual screen units, not pixels. The default of -160 is negative and the domain runs
// from -10000 to 10000, so a reader must keep the sign.
const dvar_t *cg_hudProneY;
const dvar_t *cg_hudSayPosition;
// One of several splitscreen scales. The compass and stance scales start at 1, which leaves the
// size unchanged, whereas this one and the other scoreboard and compass element scales start at 0.
const dvar_t *cg_hudSplitscreenBannerScoreboardScale;
const dvar_t *cg_hudSplitscreenCompassElementScale;
const dvar_t *cg_hudSplitscreenCompassScale;
// Decides whether the splitscreen scales apply to element offsets as well as to the elements. It
// starts on, so shrinking an element also pulls its offset in by the same scaling.
const dvar_t *cg_hudSplitscreenOffsetsUseScale;
const dvar_t *cg_hudSplitscreenScoreboardScale;
// Starts at 1, so the stance element keeps its size in splitscreen until this is lowered. It is
// separate from cg_hudSplitscreenCompassScale; matching sizes need both to be set.
const dvar_t *cg_hudSplitscreenStanceScale;
// Starts off, so the text hint on how to change stance has to be asked for. The stance element
// itself has no switch in this row.
const dvar_t *cg_hudStanceHintPrints;
const dvar_t *cg_hudVotePosition;
const dvar_t *cg_infraredHighlightOffset;
const dvar_t *cg_infraredHighlightScale;
// Works with cg_invalidCmdHintDuration. With the defaults, a hint lasting 1800 at an interval of
// 600 has room for three intervals.
const dvar_t *cg_invalidCmdHintBlinkInterval;
// Total life of the invalid-command hint. If it is set below cg_invalidCmdHintBlinkInterval, the
// hint ends before the first interval has passed.
const dvar_t *cg_invalidCmdHintDuration;
// Covers the light that the laser casts, not the beam. Turning it off should therefore not be
// expected to hide the laser.
const dvar_t *cg_laserLight;
// Starts at 0.6 within 0.001 to 1. The lower limit sits just above zero, so a selection cursor
// cannot be slowed to a complete stop by a value inside the domain.
const dvar_t *cg_mapLocationSelectionCursorSpeed;
// Starts at 3 within 1 to 10. Its scale differs from cg_mapLocationSelectionCursorSpeed, where 1
// is the maximum, so one number cannot serve both.
const dvar_t *cg_mapLocationSelectionRotationSpeed;
const dvar_t *cg_marks_ents_player_only;
const dvar_t *cg_marqueeTimeScale;
const dvar_t *cg_maxExplosionRadius;
const dvar_t *cg_minicon;
// The sense is inverted: true switches prediction off. Code must negate it before treating it as a
// prediction-enabled flag, unlike cg_predictItems, where true means that prediction is on.
const dvar_t *cg_nopredict;
// Wrap counts for standard and widescreen are two ints, so a layout change for one aspect ratio
// has to be repeated in the other row.
const dvar_t *cg_objectiveListWrapCountStandard;
const dvar_t *cg_objectiveListWrapCountWidescreen;
// Off by default. Going by its name and type it is a plain choice and not a trace count, so a
// value like 2 has no meaning here.
const dvar_t *cg_oneFriendlyHeadTracePerFrame;
// Fonts are chosen by int here, as in cg_scoreboardFont. The domain is the full int range, so the
// row does not check that the number denotes an existing font.
const dvar_t *cg_overheadNamesFont;
const dvar_t *cg_playersInViewMinDot;
// Covers item pickup prediction alone. It starts on and is separate from cg_nopredict, so code has
// to consider both switches when it decides whether a pickup may be predicted.
const dvar_t *cg_predictItems;
const dvar_t *cg_profile_physics;
// An index with a full int domain, like cg_rangeFinderDefaultReticleIndex. The row does not keep
// it inside the reticle list, so a reader that indexes an array with it needs its own bounds
// check.
const dvar_t *cg_rangeFinderActiveReticleIndex;
const dvar_t *cg_rangeFinderColorChangeDelay;
// Text shown while the range finder is not active. The default is four dashes, a placeholder that
// cannot be mistaken for a distance.
const dvar_t *cg_rangeFinderDefaultDisplayStr;
const dvar_t *cg_rangeFinderDefaultReticleIndex;
// Starts at 8, a third of the 24 held by cg_rangefinderIndicatorSize. Scaling the indicator in
// proportion means changing both, since neither row depends on the other.
const dvar_t *cg_rangefinderIndicatorGap;
const dvar_t *cg_rangefinderIndicatorSize;
// An int, like cg_scoreboardItemHeight and cg_scoreboardFont, whereas cg_scoreboardHeight and
// cg_scoreboardWidth are floats. Mixed arithmetic between them needs a conversion.
const dvar_t *cg_scoreboardBannerHeight;
const dvar_t *cg_scoreboardFont;
// A float, as are the width, text offset and ping sizes of the scoreboard. The row sets no lower
// bound above zero, so a layout that divides by it has to consider 0.
const dvar_t *cg_scoreboardHeight;
const dvar_t *cg_scoreboardItemHeight;
// Off at first while cg_scoreboardPingText is on, so ping appears as a number by default. The two
// bools are not exclusive: the table allows both or neither.
const dvar_t *cg_scoreboardPingGraph;
const dvar_t *cg_scoreboardPingHeight;
const dvar_t *cg_scoreboardPingText;
const dvar_t *cg_scoreboardPingWidth;
// Quarter-screen, splitscreen and full-size widths are three separate floats. Changing
// cg_scoreboardWidth does not rescale the other two.
const dvar_t *cg_scoreboardQuarterscreenWidth;
const dvar_t *cg_scoreboardRankFontScale;
// An int step. With the default of 0 a scroll by this amount moves nowhere, so a client that uses
// the scoreboard needs a value above zero.
const dvar_t *cg_scoreboardScrollStep;
const dvar_t *cg_scoreboardSplitscreenWidth;
const dvar_t *cg_scoreboardTextOffset;
const dvar_t *cg_scoreboardWidth;
// Milliseconds of ping per bar. At the default of 100, a ping of 250 spans two and a half bars.
// The lower limit of 1 keeps zero out of the domain, which matters because a bar count comes from
// dividing by this value.
const dvar_t *cg_ScoresPing_Interval;
// Caps the number of bars derived with cg_ScoresPing_Interval. With 100 ms per bar, a cap of 4
// would represent pings up to 400 in full.
const dvar_t *cg_ScoresPing_MaxBars;
const dvar_t *cg_scriptIconSize;
const dvar_t *cg_scriptmover_useServerAnims;
// Milliseconds. The default of 2000 keeps the seat hint fading for two seconds, twenty times as
// long as the 100 of cg_hintFadeTime.
const dvar_t *cg_seatHintFadeTime;
// Trace height for a crouched target. The defaults step down with the stance: 35 for
// cg_sensorGrenadeZOffset, 25 here and 5 for prone. Keep that order, or a trace can pass over a
// target that has lowered itself.
const dvar_t *cg_sensorGrenadeCrouchZOffset;
// The Ms suffix gives the unit. Unlike the active time and pulse period beside it, which have 0 as
// the lower limit, this row takes the full int domain.
const dvar_t *cg_sensorGrenadeExplosionTrackTimeMs;
// Lasers are drawn for this long after a pulse. With 400 here and 800 in
// cg_sensorGrenadePulsePeriodMs they show for half of each cycle; a value at or above the period
// would keep them on without a gap.
const dvar_t *cg_sensorGrenadeLaserActiveTimeMs;
// Starts at 1.4. The lower limit of 0.001 instead of 0 keeps the laser from having no thickness at
// all.
const dvar_t *cg_sensorGrenadeLaserRadius;
// Trace height for a prone target, 30 units below the normal 35 and 20 below the crouched 25.
const dvar_t *cg_sensorGrenadeProneZOffset;
// Milliseconds between pulses, 800 at first, which gives 1.25 pulses per second. A period of 0
// lies inside the domain, so timing code must not assume a positive number.
const dvar_t *cg_sensorGrenadePulsePeriodMs;
// A float with an open domain, although the row's text describes a fade that one might expect to
// be a switch. Read it through the float member.
const dvar_t *cg_sensorGrenadeRampAlpha;
// Reach of the laser, 1000 units at first. The lower limit of 0 rules out negative lengths, which
// would turn the trace around.
const dvar_t *cg_sensorGrenadeRange;
// The general trace height, 35. The crouch and prone rows replace it for those stances, so
// changing the standing height alone does not shift the other two.
const dvar_t *cg_sensorGrenadeZOffset;
// An int level from 0 to 2, not a bool. The default 0 shows nothing, and code that distinguishes
// the two upper levels must compare numbers, not test for non-zero.
const dvar_t *cg_showmiss;
const dvar_t *cg_showZombieMap;
const dvar_t *cg_splitscreenLetterboxSize;
const dvar_t *cg_splitscreenSpectatorScaleIncrease;
// The three sprint meter colours are four-component float vectors with 0 to 1 limits, not
// DVAR_TYPE_COLOR rows, so they keep fractions that a byte colour would round. This one has 0.2 as
// its last component against 0.8 in the other two.
const dvar_t *cg_sprintMeterDisabledColor;
// Used when the meter is empty. If the meter blends between this and cg_sprintMeterFullColor,
// halfway between the defaults gives 0.75, 0.65, 0.5, 0.8.
const dvar_t *cg_sprintMeterEmptyColor;
// All four components are 0.8, so the full meter is a neutral grey with the same last component as
// the empty one; a blend between those two keeps that component constant.
const dvar_t *cg_sprintMeterFullColor;
const dvar_t *cg_subtitleMinTime;
// Starts off, so chat is not restricted to the team until this is turned on.
const dvar_t *cg_teamChatsOnly;
// Starts off. As a bool it picks one of two sources for third-person footsteps, so changing it
// swaps the source and does not add a second one.
const dvar_t *cg_thirdPersonFootstepsFromNotetracks;
const dvar_t *cg_voiceIconSize;
// Frequency and variance of the ripple are separate floats with open domains.
// phys_buoyancyRippleFrequency and phys_buoyancyRippleVariance form a second such pair, and
// nothing in the table keeps the drawn ripple and the physical one in step.
const dvar_t *cg_waterTrailRippleFrequency;
const dvar_t *cg_waterTrailRippleVariance;
const dvar_t *cg_weaponCycleDelay;
const dvar_t *cg_youInKillCamSize;
// There is a second bool, noCheapSpawns, with the opposite name. Both start false and no row links
// them, so the state where both are true can occur and code has to decide which one wins.
const dvar_t *cheapSpawns;
const dvar_t *cl_analog_attack_threshold;
// Starts at 1.5 with 0 as its lower limit. The related cl_pitchspeed and cl_yawspeed, both 140,
// have open domains and can be negative.
const dvar_t *cl_anglespeedkey;
// An int, while cl_forceavidemo is a bool. The two are independent rows, so the force switch can
// be set while this one is still 0.
const dvar_t *cl_avidemo;
// Milliseconds allowed between two presses for a double tap. A press pair must also satisfy
// cl_dblTapMaxHoldTime: with both at 500, a gap of 300 passes, but holding a press for 700 spoils
// it.
const dvar_t *cl_dblTapMaxDelayTime;
// Milliseconds for which a press may be held and still count towards a double tap. Lowering it
// makes slow presses read as holds instead, without affecting the allowed gap between presses.
const dvar_t *cl_dblTapMaxHoldTime;
// Applies while sprinting. The default of 200 is shorter than the 300 of cl_stanceHoldTime, so the
// dive triggers sooner than an ordinary change to prone. Both rows share the domain of 0 to 1000.
const dvar_t *cl_dtpHoldTime;
const dvar_t *cl_forceavidemo;
// Starts true, so the HUD continues to draw when a menu is up. Turning it off hides the HUD for
// that time.
const dvar_t *cl_hudDrawsBehindUI;
// Starts at 30 with limits of 15 and 100. The lower limit means that the client cannot be
// throttled to silence through this dvar.
const dvar_t *cl_maxpackets;
// Inverted sense: true suppresses console output. A false default therefore keeps printing on.
const dvar_t *cl_noprint;
// Described as an enable, but stored as a count from 0 to 5. At the default of 1, each packet
// would carry one repeated command set; higher numbers cost bandwidth to survive longer losses.
const dvar_t *cl_packetdup;
// A speed with an open domain. A negative number is allowed by the row and would reverse the
// direction of the pitch.
const dvar_t *cl_pitchspeed;
// An int with the full domain and a default of 0, so the row alone sets no minimum wait between
// two status requests.
const dvar_t *cl_serverStatusResendTime;
const dvar_t *cl_showMouseRate;
// The domain is -2 to 4, so negative levels exist. A plain test for non-zero would treat -2 as on;
// compare against the level that is meant.
const dvar_t *cl_shownet;
const dvar_t *cl_shownuments;
// Prints about outgoing commands. cl_showServerCommands is the separate switch for the other
// direction, and both start off.
const dvar_t *cl_showSend;
const dvar_t *cl_showServerCommands;
const dvar_t *cl_showTimeDelta;
// The pool is off at first, while cl_socketpool_size already holds 10. The size row is registered
// either way, so code must look at this switch before it acts on the size.
const dvar_t *cl_socketpool_enabled;
// Number of sockets for the server browser, 10 at first and at most 50. Zero is inside the domain,
// so an enabled pool can still be empty.
const dvar_t *cl_socketpool_size;
// Milliseconds-scale hold before the player goes prone, 300 by default. Compare cl_dtpHoldTime,
// which takes over while sprinting.
const dvar_t *cl_stanceHoldTime;
const dvar_t *cl_viewport_lerptime;
const dvar_t *cl_weapNextHoldTime;
// Starts at 140, equal to cl_pitchspeed, so turning and pitching run at the same rate until one of
// them is changed.
const dvar_t *cl_yawspeed;
const dvar_t *com_animCheck;
// Starts on and works with com_attractmodeduration, the idle time that must pass before the mode
// begins. The switch alone does not start it.
const dvar_t *com_attractmode;
// Idle time before attract mode, 90 in a domain of 0 to 120. The row states no unit, and it lies
// on a different scale from the millisecond dvars such as com_maxFrameTime.
const dvar_t *com_attractmodeduration;
// Off at first, so the channel filters, including con_default_console_filter, do not restrict
// console output until this is turned on.
const dvar_t *com_filter_output;
// Cap on the time a single frame may advance the game. With the default of 100, a frame that took
// 250 ms counts as longer than allowed and the game falls behind real time instead of jumping. The
// lower limit of 50 corresponds to 20 frames per second.
const dvar_t *com_maxFrameTime;
// Turning this on runs a test and then ends the program, so it must stay off for a server that is
// meant to keep running.
const dvar_t *com_script_debugger_smoke_test;
// Starts on and enables the limiter that acts on voice traffic at high bandwidth use. The size
// that matters for cutting voice off is held in com_voip_disable_threshold.
const dvar_t *com_voip_bandwidth_restricted;
// Message size at which voice is dropped, 1200 at first. Raising it lets larger messages still
// carry voice; the only upper bound is INT_MAX.
const dvar_t *com_voip_disable_threshold;
// Three unrelated numbers packed in one vector: x is the north-south base 740, y the east-west
// base 3590 and z the scale 400. With that scale, a move of 800 game units changes a coordinate by
// 2. The shared limits have 0 as the minimum for all three.
const dvar_t *compassCoords;
const dvar_t *compassECoordCutoff;
// Width and height of the friendly marker are separate floats, as with the other compass icons
// below. Keeping an icon's shape means changing both.
const dvar_t *compassFriendlyHeight;
const dvar_t *compassFriendlyWidth;
const dvar_t *compassIconOtherVehHeight;
const dvar_t *compassIconOtherVehWidth;
const dvar_t *compassIconTankHeight;
// A factor beside the tank icon's own width and height. All three start at 0, and a size times
// this scale stays 0 until both are raised.
const dvar_t *compassIconTankScale;
const dvar_t *compassIconTankWidth;
const dvar_t *compassObituaryHeight;
const dvar_t *compassObituaryWidth;
const dvar_t *compassObjectiveIconHeight;
// The zombie mode has its own objective icon size, held here and in
// compassObjectiveIconWidthZombie. Changes to the plain compassObjectiveIconHeight and
// compassObjectiveIconWidth do not carry over.
const dvar_t *compassObjectiveIconHeightZombie;
const dvar_t *compassObjectiveIconWidth;
const dvar_t *compassObjectiveIconWidthZombie;
// Read together with compassObjectiveMinAlpha: one gives a distance, the other a transparency
// floor. Neither row is limited to its natural range, so a reader must expect an alpha outside 0
// to 1.
const dvar_t *compassObjectiveMaxRange;
const dvar_t *compassObjectiveMinAlpha;
// An int, as is compassObjectiveRingTime, while compassObjectiveRingSize between them is a float.
// With a default of 0 there are no rings to draw.
const dvar_t *compassObjectiveNumRings;
const dvar_t *compassObjectiveRingSize;
const dvar_t *compassObjectiveRingTime;
// An int that selects a variant. The domain is the full int range, so code that switches on it
// needs a branch for numbers it does not know.
const dvar_t *compassPartialType;
const dvar_t *compassPlayerHeight;
const dvar_t *compassPlayerWidth;
// Starts on. As a bool it states whether the compass turns, and it holds no angle.
const dvar_t *compassRotation;
// Scales the compass as a whole, 1 meaning unchanged. In splitscreen the separate
// cg_hudSplitscreenCompassScale exists as well; with 0.5 in both, applying them one after the
// other would give a quarter of the size.
const dvar_t *compassSize;
// Off at first, which keeps enemy positions away from spectators' compasses unless someone allows
// them.
const dvar_t *compassSpectatorsSeeEnemies;
const dvar_t *compassTickertapeStretch;
// The default is an asterisk, the usual wildcard for everything. com_filter_output is the switch
// for filtering, so a narrower text here matters once that is on.
const dvar_t *con_default_console_filter;
// Seconds, not milliseconds, and a float, so 0.5 is a legal half second. The default of 8 is twice
// the 4 of con_minicontime.
const dvar_t *con_errormessagetime;
// First of the five console window colours. Each is a four-float vector in which 0 and 1 are the
// limits for all components, the last included, so transparency is bounded exactly like the colour
// parts.
const dvar_t *con_inputBoxColor;
const dvar_t *con_inputHintBoxColor;
// Starts on, so a search term is compared with the start of a dvar name. With it on, the term
// maxRate would not list sv_maxRate; with it off, a match in the middle can count.
const dvar_t *con_matchPrefixOnly;
// Starts at 5 with limits of 1 and 100. The lower limit guarantees room for at least one line, so
// hiding the mini console needs some other switch, such as cg_minicon.
const dvar_t *con_miniconlines;
// Starts at 1.4, an enlargement of 40 percent if applied as a factor. The open domain also allows
// values below 1, which would shrink the text.
const dvar_t *con_MiniConSplitscreenScale;
// Seconds as a float, like con_errormessagetime. A value copied from a millisecond dvar would be a
// thousand times too long.
const dvar_t *con_minicontime;
// Last component 0.6, the same as con_outputSliderColor, so the bar and slider start equally
// opaque; con_outputWindowColor starts at 0.75.
const dvar_t *con_outputBarColor;
// Much darker than con_outputBarColor (0.15 against 1.0 in the first component). That contrast is
// what lets the slider stand out on its bar, so adjust the two together.
const dvar_t *con_outputSliderColor;
const dvar_t *con_outputWindowColor;
// Off by default, so console access is not restricted. Code that offers the console has to consult
// it before opening.
const dvar_t *con_restricted;
// First of four glow colours for typewriter messages, one each for checkpoint, completed, failed
// and updated. They differ in their first three components; the last is 1 in all four.
const dvar_t *con_typewriterColorGlowCheckpoint;
const dvar_t *con_typewriterColorGlowCompleted;
// Only the first component is above zero apart from the last, which gives a plain dark red. Being
// a float vector it can be tuned more finely than a byte colour.
const dvar_t *con_typewriterColorGlowFailed;
const dvar_t *con_typewriterColorGlowUpdated;
// Works with con_typewriterDecayStartTime. With decay starting at 4000 and lasting 1000, a message
// is gone at 5000, provided both are counted from the same moment.
const dvar_t *con_typewriterDecayDuration;
// Start of the decay, 4000 at first. A long text printed slowly can still be appearing at that
// point, so raise it when con_typewriterPrintSpeed is made slower.
const dvar_t *con_typewriterDecayStartTime;
// Off by default. It covers the sounds alone; the typewriter colours and timing rows have effect
// independently of it.
const dvar_t *con_typewriterEnabledSounds;
// An int, 40 at first, with no unit in the row. Whether a larger number means faster or slower has
// to be taken from the code that prints, so check there before changing it.
const dvar_t *con_typewriterPrintSpeed;
const dvar_t *dcacheSimulateNoHDD;
const dvar_t *debug_audio;
const dvar_t *debug_mover;
const dvar_t *debug_triggers;
const dvar_t *debugCurves;
// An int from 0 to 4, so it has four levels above off. demo_profiling is a separate int with a
// full domain.
const dvar_t *demo_drawdebuginformation;
const dvar_t *demo_profiling;
// Starts off, which means that demos are not written to the hard disk. Code that expects a file on
// disk has to check this first.
const dvar_t *demo_usefilesystem;
// The switch for the entity count display, with its position in drawEntityCountPos and its size in
// drawEntityCountSize. The same trio exists for killcam data and for server bandwidth.
const dvar_t *drawEntityCount;
const dvar_t *drawEntityCountPos;
// Starts at 32, while drawKillcamDataSize and drawServerBandwidthSize start at 0. Turning on one
// of those two displays therefore also calls for setting its size.
const dvar_t *drawEntityCountSize;
// Turning this on is not enough for readable output, because drawKillcamDataSize starts at 0.
const dvar_t *drawKillcamData;
const dvar_t *drawKillcamDataPos;
const dvar_t *drawKillcamDataSize;
// Display switch only. Its size row starts at 0 and its position at the origin, so set them along
// with it.
const dvar_t *drawServerBandwidth;
const dvar_t *drawServerBandwidthPos;
const dvar_t *drawServerBandwidthSize;
// Time budget in milliseconds for running the callbacks that follow a dvar change, 10 by default.
// At 20 frames per second a frame lasts 50 ms, so the default would take up to a fifth of it.
const dvar_t *dvar_maxCallbackTimeMS;
// Starts on. It is a bool and sets no distance, so the activation range has to come from
// elsewhere.
const dvar_t *dynEnt_sentientAutoActivate;
// Delay before the first repeat while scrolling, 150. Later repeats use emblem_scroll_delay_rest,
// 50, so holding the input for 250 gives steps at 150, 200 and 250.
const dvar_t *emblem_scroll_delay_first;
// Delay between later repeats. It is shorter than emblem_scroll_delay_first by default, which
// speeds up a held scroll after its first step. Both rows accept 0 to 1000.
const dvar_t *emblem_scroll_delay_rest;
const dvar_t *enable_cheap_ents;
// An open domain with 0 as default, unlike the weapon distances near the end of the list, which
// are limited to 10 to 100000.
const dvar_t *facepaintLodDist;
// A string that stands for a table by name. flameVar_lastFlameTable has the same type, so a change
// of the edited table can be noticed by comparing the two texts.
const dvar_t *flameVar_editingFlameTable;
const dvar_t *flameVar_lastFlameTable;
const dvar_t *freeBuffersDelay;
// The first of four name colours: friendly text, friendly glow, hostile text and hostile glow. All
// start with every component at 1, so friend and foe look alike until these are set.
const dvar_t *friendlyNameFontColor;
const dvar_t *friendlyNameFontGlowColor;
const dvar_t *friendlyNameFontObjective;
// An int size that applies to splitscreen. The default 0 is outside any drawable size, and the row
// has no lower limit to prevent it.
const dvar_t *friendlyNameSplitScreenFontSize;
// The fsh, fsSlot and fsStar colours below share one pattern: four floats, all 1, limited to 0 to
// 1. They are separate rows so that each state of a slot can be coloured alone.
const dvar_t *fshOldItemColor;
const dvar_t *fsShowStreamingGraph;
// Hidden, main and shown empty slots have separate colours, and the shown one has a second row for
// its background. With all of them equal at first, the text and its background cannot be told
// apart until one is changed.
const dvar_t *fsSlotEmptyHiddenColor;
const dvar_t *fsSlotEmptyMainColor;
const dvar_t *fsSlotEmptyShowColor;
const dvar_t *fsSlotEmptyShowColorBg;
// Has a companion, fsSlotHighlightedColorNoSel, with its own row. Restyling the highlight means
// changing both.
const dvar_t *fsSlotHighlightedColor;
const dvar_t *fsSlotHighlightedColorNoSel;
const dvar_t *fsSlotMainColor;
const dvar_t *fsSlotNumMainColor;
const dvar_t *fsStarAvgColor;
const dvar_t *fsStarHighlightColor;
const dvar_t *fudgefactor;
// Off, while the element switches fx_cull_elem_draw and fx_cull_elem_spawn are on. Culling
// therefore works on single elements by default, and a whole effect is not dropped at spawn.
const dvar_t *fx_cull_effect_spawn;
// Element culling has two points, at drawing and at spawning. Turning this one off still leaves
// fx_cull_elem_spawn active, so elements may be absent even with draw culling disabled.
const dvar_t *fx_cull_elem_draw;
const dvar_t *fx_cull_elem_spawn;
// The general switch for marks, with fx_marks_ents for entities and fx_marks_smodels for static
// models. All three start on, and each has its own row, so turning this one off does not change
// the stored state of the others.
const dvar_t *fx_marks;
const dvar_t *fx_marks_ents;
const dvar_t *fx_marks_smodels;
// Starts on and applies to weapon hits. Turning it off means that hits are judged without the
// correction for client delay, so players with high ping have to aim ahead.
const dvar_t *g_antilag;
// The g_bDebugRender switches cover brushes, bullet meshes, patches and static model bounds one by
// one and start off. They can be combined, since each is its own bool.
const dvar_t *g_bDebugRenderBrushes;
// Depends on where the player is looking: the row's text tells the user to point at an entity, so
// an empty view is expected when nothing is aimed at.
const dvar_t *g_bDebugRenderBulletMeshes;
const dvar_t *g_bDebugRenderColoredPatches;
// Limited to the entity being looked at, unlike g_bDebugRenderBrushes, whose text names no such
// limit.
const dvar_t *g_bDebugRenderEntityBrushes;
// The one int among the g_bDebugRender dvars in spite of its b prefix. It picks a collision type
// from 0 to 2, so it must not be read as a bool.
const dvar_t *g_bDebugRenderMeshType;
const dvar_t *g_bDebugRenderPatches;
const dvar_t *g_bDebugRenderStaticModelsBounds;
// An int with the full domain, so the row does not reject negative times. g_deathDelay, by
// contrast, has 0 as its lower limit.
const dvar_t *g_changelevel_time;
// The limit applies per axis, not to the overall speed. With 80 on all three axes at once a cloned
// body can still move at about 138.6, which is 80 times the square root of 3.
const dvar_t *g_clonePlayerMaxVelocity;
// Starts off, so chat by the dead is not opened up unless this is set.
const dvar_t *g_deadChat;
// Wait before a level restarts after death, 4000 by default. The lower limit is 0, which restarts
// without a wait, and the upper limit is INT_MAX.
const dvar_t *g_deathDelay;
const dvar_t *g_debugRankXP;
const dvar_t *g_debugRenderGjkTraceGeom;
const dvar_t *g_debugWeaponXP;
// Fixed forward part of a dropped item's velocity. The sideways part comes from
// g_dropHorzSpeedRand, whose default of 100 is ten times larger, so by default the scatter
// outweighs the throw.
const dvar_t *g_dropForwardSpeed;
// Random part of the horizontal speed. Setting it to 0 makes the horizontal launch repeatable,
// which helps when tracing a problem with dropped items.
const dvar_t *g_dropHorzSpeedRand;
// Off by default, and separate from the g_drop speeds, which describe the launch and not the way
// the weapon is simulated afterwards.
const dvar_t *g_droppedWeaponPhysics;
// Fixed part of the vertical launch speed, 10. g_dropUpSpeedRand adds a random part of size 5,
// half of the base, so by default the random part cannot cancel the upward launch.
const dvar_t *g_dropUpSpeedBase;
// Random part of the vertical launch speed. At 0 the item leaves with exactly g_dropUpSpeedBase.
// Both rows allow 0 to 1000, so a random part larger than the base can be stored.
const dvar_t *g_dropUpSpeedRand;
// A bool that prints information when set. As it describes an action more than a state, turn it
// off again after use to avoid repeated output.
const dvar_t *g_dumpStaticModels;
// Time without input before a player is kicked. The default is 0 and the row gives no unit, so
// check the reader for how it treats 0 before relying on it.
const dvar_t *g_inactivity;
const dvar_t *g_oldAnimCmdNetwork;
// Speed at which overlapping players are pushed apart. At 25 units per second, an overlap of 5
// units takes a fifth of a second to clear. A value of 0 would leave them stuck in each other.
const dvar_t *g_playerCollisionEjectSpeed;
// Milliseconds, limited to 20000, so a respawn can be delayed by at most 20 seconds. The default
// of 0 adds no wait.
const dvar_t *g_playerRespawnTime;
const dvar_t *g_smoothClients;
// Hold time for the use button, 250 by default. At 0 a tap is enough; a larger number protects
// against accidental use but makes every use slower.
const dvar_t *g_useholdtime;
// Milliseconds after the last voice packet during which the server still counts a player as
// talking. With 500, a gap of 300 between packets is bridged, while a gap of 700 makes the player
// silent for the last 200.
const dvar_t *g_voiceChatTalkingDuration;
// Weight of an abstention against a vote. At the default of 0.5, four abstentions count as two no
// votes; 0 ignores them and 1 makes staying silent the same as voting no.
const dvar_t *g_voteAbstainWeight;
// A range stored as a vector: the first component is the low end, 1, and the second the high end,
// 10. Both are held against the same limits of 0 and 10000, so the row does not enforce that the
// first is the smaller one.
const dvar_t *glassCrackedDamageRateRange;
// Random extra spin for shards at the moment of shattering. It is independent of
// glassExtraLinVelocity, which belongs to a different event, the time-out of cracked glass.
const dvar_t *glassExtraAngVelocity;
// Random extra linear speed that applies when cracked glass gives way by itself, not when it is
// hit. The force rows below cover the hit.
const dvar_t *glassExtraLinVelocity;
// How strongly the force drops with distance from the hit. At 0 there is no drop, and all shards
// are pushed alike; larger values concentrate the effect around the hit.
const dvar_t *glassForceAttenuation;
// Scales the force on the shards, 0.5 by default. The lower limit of 0.1 means that the force
// cannot be removed entirely through this dvar.
const dvar_t *glassForceMultiplier;
// Places the point from which shards spread. Near the glass, the directions to the shards differ
// widely and they fly sideways; far away, the directions are almost parallel and the shards fly
// together.
const dvar_t *glassForceOriginMult;
// Multiplier for the linear velocity at breaking. Its default of 250 is on a different scale from
// glassForceMultiplier, 0.5, so the two cannot be compared or swapped.
const dvar_t *glassLinVelMultiplier;
// Compared with a distance that has already been corrected for field of view, so the switch does
// not happen at exactly 450 world units when the view is zoomed.
const dvar_t *glassLowLodDist;
// Longest time a shard stays under glass physics, 3 at first. Longer lives mean more shards alive
// at the same moment, so weigh it against maxGlassShatters.
const dvar_t *glassMaxShardLife;
// Delay before the first menu repeat on a gamepad, 420. gpad_menu_scroll_delay_rest, 210, covers
// the following ones, so the steps of a held stick fall at 420, 630 and 840.
const dvar_t *gpad_menu_scroll_delay_first;
// Half of gpad_menu_scroll_delay_first by default. Zero is inside the domain and would leave no
// wait between repeats.
const dvar_t *gpad_menu_scroll_delay_rest;
const dvar_t *grenadeUseRigidBodyPhysics;
// Starts on, unlike phys_verbose, so the extra messages appear without anybody asking for them.
const dvar_t *gump_verbose;
const dvar_t *hostileNameFontColor;
const dvar_t *hostileNameFontGlowColor;
// An int, whereas the hud_fade_ times below are floats in seconds. Do not copy values between them
// without checking the unit.
const dvar_t *hud_deathQuoteFadeTime;
// The hud_fade_ values are seconds, with 30 as the upper limit for all but the compass row. Here
// the default is 0; the health bar has 2 and the sprint meter 1.7.
const dvar_t *hud_fade_ammodisplay;
// The exception in its group: its domain is open on both sides instead of 0 to 30, so the row does
// not exclude a negative time.
const dvar_t *hud_fade_compass;
const dvar_t *hud_fade_healthbar;
const dvar_t *hud_fade_offhand;
const dvar_t *hud_fade_sprint;
const dvar_t *hud_fade_vehiclecontrols;
// Works with hud_flash_time_offhand. A period of 0.5 within a duration of 2 gives four flashes
// after a weapon change. A period of 0 is inside the domain, so code dividing by it has to cover
// that case.
const dvar_t *hud_flash_period_offhand;
// Total flash time, 2 by default. Make it a multiple of hud_flash_period_offhand if the flashing
// should end on a complete cycle.
const dvar_t *hud_flash_time_offhand;
// An acceleration, paired with the drift limit in lastStandSwayMaxDrift. Both start at 0, which
// gives no sway.
const dvar_t *lastStandSwayAccel;
const dvar_t *lastStandSwayMaxDrift;
// Seconds between checks of the connected clients, 15 at first and at most 300, five minutes. A
// longer interval lets an unauthorised client stay connected for longer before it is noticed.
const dvar_t *live_steam_server_client_checks_interval;
// Starts on. Turning it off makes text appear without translation, which helps to spot which
// strings go through the translation step.
const dvar_t *loc_translate;
const dvar_t *lowAmmoWarningPulseFreq;
const dvar_t *lowAmmoWarningPulseMax;
const dvar_t *lowAmmoWarningPulseMin;
const dvar_t *lua_systemTest;
// Starts on. lua_systemTest beside it is the separate test switch and starts off.
const dvar_t *lui_enabled;
const dvar_t *lui_highlightScaledText;
// A count with a default of 2. The upper limit of 255 is the largest number that fits an unsigned
// byte, so keep to it if the count is stored that way.
const dvar_t *maxAttachmentsPerWeapon;
// A limit per frame, not per level. With 2, breaking five panes at once is spread over three
// frames. The lower limit of 1 makes sure that some progress is possible in each frame.
const dvar_t *maxGlassShatters;
// The three missileDebug switches are independent: attractors, drawing and text can be turned on
// in any combination, and all start off.
const dvar_t *missileDebugAttractors;
const dvar_t *missileDebugDraw;
const dvar_t *missileDebugText;
// In and out times are floats, with modPrvUseAnimDump as the switch, which starts off. No row
// requires the out time to lie after the in time.
const dvar_t *modPrvAnimDumpInTime;
const dvar_t *modPrvAnimDumpOutTime;
// One string and not a pair of ints, so code that wants the numbers has to parse the text.
const dvar_t *modPrvCurrAndMaxFrameIndexes;
const dvar_t *modPrvUseAnimDump;
// Debug output about entities in messages, off at first. msg_hudelemspew and msg_printEntityNums
// are separate switches for other output, also off.
const dvar_t *msg_dumpEnts;
const dvar_t *msg_hudelemspew;
const dvar_t *msg_printEntityNums;
// Compression is off by default, as is msg_zlibCompressOutput. The sender and receiver of a
// message have to agree on its format, so consider both ends before turning it on.
const dvar_t *msg_zlibCompress;
const dvar_t *msg_zlibCompressOutput;
// A shard is thrown away when its shape ratio reaches this number. At 3, a box of 12 by 3 has a
// ratio of 4 and is rejected, while 6 by 3 gives 2 and stays. A ratio of long to short side cannot
// fall below 1, which is also the lower limit.
const dvar_t *narrowShardRatio;
const dvar_t *net_broadcast;
const dvar_t *net_debug_server_time_error;
// Logs snapshot timings against network time, so logs from different machines can be compared. It
// is off by default.
const dvar_t *net_logSnapshotTiming;
// A bool display switch. The profiling dvars net_profile and net_showprofile next to it are ints
// with several levels.
const dvar_t *net_minigraph;
// Level of profile gathering, 0 to 2, with 0 as off. Showing the result is a separate matter,
// handled by net_showprofile, so both are needed to see figures on screen.
const dvar_t *net_profile;
// Level of the profile display, 0 to 3. Its range is one larger than that of net_profile, so the
// levels of the two do not correspond one to one.
const dvar_t *net_showprofile;
// The negative counterpart of cheapSpawns, also false at first. False here does not turn cheap
// spawns on; it merely does not forbid them.
const dvar_t *noCheapSpawns;
const dvar_t *packetDebug;
// An int with 0 as its lower limit and no practical maximum, so the row leaves the number of
// levels open.
const dvar_t *party_debug;
// Built like a bit mask: 1 covers writing, 2 covers reading, and 3, their sum, covers both. Test
// the single bits, since a comparison with 1 would miss the value 3.
const dvar_t *party_debugMembers;
// Starts on. As a bool it can be read directly, unlike the int debug levels party_debug and
// party_debugMembers above.
const dvar_t *party_reliableMigrate;
// An int with two values, 0 and 1, starting at 1. phys_player_collision_mode has the same layout
// but is a separate row, so AI and players can use different modes.
const dvar_t *phys_ai_collision_mode;
// Scales how far from the centre of mass a bullet is taken to strike. A larger offset gives more
// torque, so the default of 3 spins objects three times as much as the real offset would. The
// minimum of 0.01 keeps a trace of spin.
const dvar_t *phys_bulletSpinScale;
// Tilts the push of a bullet upwards, 0.5 by default. At 0 the object is pushed along the bullet's
// direction alone.
const dvar_t *phys_bulletUpBias;
const dvar_t *phys_buoyancyFastComputation;
const dvar_t *phys_buoyancyRippleFrequency;
const dvar_t *phys_buoyancyRippleVariance;
// One of several physics debug switches. This one, phys_debugCallback and
// phys_debugDangerousRigidBodies start off, while phys_debugExpensivePushout starts on.
const dvar_t *phys_debugBigQueries;
const dvar_t *phys_debugCallback;
const dvar_t *phys_debugDangerousRigidBodies;
// Starts on, unlike its neighbours, so the debug information for costly pushouts appears without
// being requested. It marks cases where separating a player or AI took the slow path.
const dvar_t *phys_debugExpensivePushout;
// Applied to all physics bodies, so a change reaches far beyond a single object. Being a drag it
// has 0 as its lower limit; a negative drag would add energy on each step.
const dvar_t *phys_dragAngular;
// Linear partner of phys_dragAngular. Its default of 0.03 is far below the angular 0.5, so
// spinning dies down much sooner than travel.
const dvar_t *phys_dragLinear;
// Draws shapes for each physics object, which can be a lot in a busy scene. phys_drawcontacts is
// the lighter choice if contact points are enough.
const dvar_t *phys_drawCollisionObj;
const dvar_t *phys_drawcontacts;
// According to the row's text this prints information, although its name says draw. Look for its
// output as text. phys_drawNitrousVehicleEffects does the same for the wheel effects.
const dvar_t *phys_drawNitrousVehicle;
const dvar_t *phys_drawNitrousVehicleEffects;
// Starts on. With it off, physics objects would no longer be expected to meet entities, so keep it
// on unless isolating a collision problem.
const dvar_t *phys_entityCollision;
const dvar_t *phys_floatTimeVariance;
const dvar_t *phys_fluid;
// A count stored as a float, 10 in a domain of 0 to 50. The limit is per frame and shared by all
// impacts in it, so twelve impacts in one frame leave two without a particle effect.
const dvar_t *phys_impact_max_pfx_per_frame;
// The sound counterpart of phys_impact_max_pfx_per_frame, with the same default and limits.
// phys_impact_silence_window restricts sounds further, per body, so an impact can be silent even
// when this budget is not used up.
const dvar_t *phys_impact_max_sfx_per_frame;
const dvar_t *phys_impact_render;
// Counted per body: after an impact sound, the same body stays quiet for this long. With 0.3, an
// object that rattles ten times a second is heard about every third time at most, while other
// bodies are unaffected.
const dvar_t *phys_impact_silence_window;
// Step length in milliseconds, so 10 would mean 100 steps per second. The default is 0, which is
// not a usable step length in itself; the code that steps the simulation has to treat it as a
// special case.
const dvar_t *phys_msecStep;
// Added height for the player's collision capsule, 0 to 5, starting with no adjustment. The lower
// limit of 0 means that this dvar cannot lower it below its base.
const dvar_t *phys_player_collision_adjust_height;
// Same two values and default as phys_ai_collision_mode, but for players. Change both if players
// and AI are to collide in the same way.
const dvar_t *phys_player_collision_mode;
// Starts on. The row's description merely repeats the name, so the code that reads it is the place
// to look for the exact effect.
const dvar_t *phys_player_step_on_actors;
// Damping for ragdoll joints, 0.04 by default and not below 0. More damping makes bodies stiffer
// and quicker to settle; negative damping would feed motion into the joints.
const dvar_t *phys_ragdoll_joint_damp_scale;
// Concerns how often the priority of a physics object is judged anew. Until the next judgement, an
// object keeps its old priority, so one that has just come near may still lack its effects.
const dvar_t *phys_reeval_frequency;
// Starts on, like phys_entityCollision. phys_fluid, also a bool, starts off.
const dvar_t *phys_userRigidBodies;
// A default for contact with the world and other entities, 0.1 in a domain of 0 to 2. Friction
// above 1 is therefore allowed.
const dvar_t *phys_vehicleFriction;
const dvar_t *phys_verbose;
// The water drags are separate from the global phys_dragAngular and phys_dragLinear. They start at
// 0 with an open domain, so the rows do not exclude the negative values that the global ones do.
const dvar_t *phys_waterDragAngular;
const dvar_t *phys_waterDragLinear;
// The six player_AimBlend vectors describe how the aim is spread over the body, one vector per
// part, each component between -1 and 1. A change in one part shifts the total, so rebalance the
// others when editing one.
const dvar_t *player_AimBlend_Back_Low;
const dvar_t *player_AimBlend_Back_Mid;
// Its third component is -0.6 while the lower and middle back each have 0.5. The upper back thus
// turns against the other two in that component, and the three together give 0.4.
const dvar_t *player_AimBlend_Back_Up;
// All zeros, so by default the head adds no blend of its own. The neck, with 0.3 in its first two
// components, is the nearest part that does.
const dvar_t *player_AimBlend_Head;
const dvar_t *player_AimBlend_Neck;
// The pelvis has 0.4 in its first two components and 0 in the third. It sits below the back and
// neck, so its share carries the parts above it.
const dvar_t *player_AimBlend_Pelvis;
// Starts on, so weapons are unavailable in water. show_reticle_during_swimming, which starts off,
// fits that default; consider both when changing one.
const dvar_t *player_disableWeaponsInWater;
// Upward speed in water, 20 by default. The domain is symmetric, -10000 to 10000, so a negative
// number is allowed and would make the player sink.
const dvar_t *player_floatSpeed;
const dvar_t *player_meleeVRN4ChargeMovement;
// A scale that starts at 0, with an open domain. Code that multiplies by it gets no turning at all
// until it is set to something else, 1 being the neutral factor.
const dvar_t *player_turnRateScale;
const dvar_t *player_useSlopeAnims;
// Multiplies friction in waist-deep water. The default of 1.7 means 70 percent more friction than
// on land; 1 would make no difference and 0 would remove friction altogether.
const dvar_t *player_waistWaterFrictionScale;
const dvar_t *profile_reset;
const dvar_t *ps3_syscacheEnabled;
// An int with a full domain, in contrast to r_cacheModelLighting below, which is a bool. The
// similar names do not mean that they share a type.
const dvar_t *r_cache_shadowable_lights;
// Starts on and trades memory for speed by reusing earlier lighting results. Turn it off to find
// out whether a lighting error comes from an outdated cached result.
const dvar_t *r_cacheModelLighting;
// An int from 0 to 4 with 2 as its default. It selects a mode, so larger does not mean more, and
// the row has no text to explain the single numbers.
const dvar_t *r_clear;
const dvar_t *r_cmdbuf_worker;
// Negative sense and true by default, so the suppression is disabled. The spelling of the name is
// the same in the handle and the row's string, and configuration text has to use it exactly.
const dvar_t *r_disableLightGridSuppresion;
// Full-screen and non-full-screen views have their own radius limits. Set both when tuning,
// otherwise lights change size as the view changes.
const dvar_t *r_dlightMaxFullScreenRadius;
const dvar_t *r_dlightMaxNonFullScreenRadius;
const dvar_t *r_flameFX_enable;
// Thresholds for rigid and skinned models are separate, 1.25 here and 0.4 for skinned. The open
// domain means that neither row prevents a threshold of 0 or below.
const dvar_t *r_fovScaleThresholdRigid;
const dvar_t *r_fovScaleThresholdSkinned;
// A bool, while r_framesyncThreshold next to it is a float. The switch holds no frame rate.
const dvar_t *r_framelock;
const dvar_t *r_framesyncThreshold;
const dvar_t *r_fullHDRrendering;
const dvar_t *r_fxaa;
// Enables one material of the renderer. The flame, super flare and generic filter effects each
// have such a switch; of these the super flare starts on and the other two start off.
const dvar_t *r_genericFilter_enable;
const dvar_t *r_heroLightColorTemp;
const dvar_t *r_heroLightSaturation;
// Hides the static models that cast shadows, with r_hideShadowingSurfaces doing so for surfaces.
// Both are aids for finding the source of a shadow and start off.
const dvar_t *r_hideShadowingSmodels;
const dvar_t *r_hideShadowingSurfaces;
const dvar_t *r_lmcf_override_enable;
const dvar_t *r_pixelShaderGPRReallocation;
// Debug amount for the poison effect. The double vision and warp rows below hold its single parts,
// all floats that start at 0, so each part can be examined alone.
const dvar_t *r_poisonFX_debug_amount;
// An angle, while r_poisonFX_dvisionY is an amount along y. The two have different meanings in
// spite of their matching names and should not be set from one number.
const dvar_t *r_poisonFX_dvisionA;
const dvar_t *r_poisonFX_dvisionY;
// Distortion along x, separate from y. Equal values in both distort evenly, and 0 in one limits
// the effect to the other axis.
const dvar_t *r_poisonFX_warpX;
const dvar_t *r_poisonFX_warpY;
// There is a float bias here and an int bias in r_polygonOffsetBiasInt, with different limits.
// Make sure which one the rendering path in question reads before tuning.
const dvar_t *r_polygonOffsetBiasFloat;
// Limits are -4096 and 0 and the default is -256, so larger in the row's text refers to the size
// of the negative number. Going towards -4096 removes flicker on decals but lets them show through
// walls.
const dvar_t *r_polygonOffsetBiasInt;
const dvar_t *r_polygonOffsetScale;
// A float between 0 and 1, while r_portalBevelsOnly is a bool. The 0.7 is a threshold or weight,
// not a switch, so it cannot be read as on or off.
const dvar_t *r_portalBevels;
const dvar_t *r_portalBevelsOnly;
// Starts at 0.02 in a domain of 0 to 1. If taken as a share of the view, portals covering less
// than a fiftieth of it would fall below the limit; 0 excludes none.
const dvar_t *r_portalMinClipArea;
const dvar_t *r_setFrameBufferAlpha;
const dvar_t *r_skinCache;
const dvar_t *r_smp_backend;
const dvar_t *r_stereo3DShadowOpt;
// The four r_stream rows are independent. Of these, r_streamReflectionProbes starts on, while
// large images and the hash assertions start off.
const dvar_t *r_streamAllowLargeImages;
const dvar_t *r_streamAssertHashes;
const dvar_t *r_streamReflectionProbes;
// Debug aid for an effect that has its own enable row, r_superFlare_enable, which starts on. The
// debug switch is of little use with the effect itself off.
const dvar_t *r_superFlare_debug;
const dvar_t *r_superFlare_enable;
const dvar_t *r_waterSheetingFX_fadeDuration;
// Writes data when a ragdoll fails, not for each death. Leaving it on is therefore quiet as long
// as ragdolls work.
const dvar_t *ragdoll_dump_anims;
// Starts on. With it off there is nothing to limit, so ragdoll_max_simulating matters only while
// this is true.
const dvar_t *ragdoll_enable;
// Upper bound on ragdolls in motion at the same time, 16 by default and 32 at most. At 0 the
// domain still allows ragdolls to be enabled while none may simulate.
const dvar_t *ragdoll_max_simulating;
const dvar_t *rb_drawCullWorkerDebugText;
// Starts on, although it is named as debug text. Its companion rb_drawCullWorkerDebugText starts
// off.
const dvar_t *rb_drawSonarDebugText;
// The collision rendering switches for actors and players are bools. render_bpi_env_collision is
// an int with a domain up to 5000, so the group cannot be handled by one bool loop.
const dvar_t *render_actor_collision;
// An int from 0 to 5000, unlike the bools around it. Treat 0 as off and keep the number itself,
// because a conversion to bool would lose it.
const dvar_t *render_bpi_env_collision;
const dvar_t *render_fake_ents;
const dvar_t *render_player_collision;
const dvar_t *render_script_movers;
// Name of the model for a carried shield. It is separate from riotshield_stowed_model, so a new
// shield needs both names, and the models have to be loaded under exactly these texts.
const dvar_t *riotshield_carry_model;
const dvar_t *riotshield_debug;
// Distance ahead of the player at which the placement trace runs, 20 by default. Increasing it
// plants the shield farther away and can put the trace inside a wall in narrow spaces.
const dvar_t *riotshield_placement_foffset;
// Size of the bound used for the placement trace, 50 by default. A larger bound needs more free
// room, so valid spots become rarer; a smaller one may accept spots where the shield does not fit.
const dvar_t *riotshield_placement_maxs;
// Shown when the shield is put away. The string row has no domain, so a wrong model name is stored
// without complaint by this table.
const dvar_t *riotshield_stowed_model;
// Starts off, so by its name developer blocks are not skipped. Scripts may behave differently in
// the two states, which makes this worth checking when a script fault cannot be reproduced.
const dvar_t *scr_skip_devblock;
// A range of fractions, 0.02 to 0.15, of the summed edge lengths. For a shard whose edges add up
// to 200, a new edge measures between 4 and 30. The upper limit of 0.3 keeps one edge below a
// third of the total.
const dvar_t *shardEdgeSize;
// Applied to both the maximum and the minimum shard size when a shard breaks again. At 0.2, limits
// of 50 and 10 become 10 and 2. The upper limit of 1 means that the pieces cannot be allowed to be
// larger than before.
const dvar_t *shardShatterSizeLimitScale;
// Angle range for the first edge, 30 to 60, in a domain of 0 to 180. The following edges use
// shardSplitDir2 with 10 to 30, so a shard opens with a wide turn and continues with smaller ones.
const dvar_t *shardSplitDir;
// Angle range for the edges after the first. The smaller its angles, the more edges a shard needs
// to close, so low values lead to rounder shards with more corners.
const dvar_t *shardSplitDir2;
// Spacing of effects along a window edge. With 55, an edge of 165 is divided into three sections.
// A smaller number gives a denser effect at a higher cost.
const dvar_t *shatterFxMaxDist;
// Edges shorter than 20 get no effect at all, whatever the spacing in shatterFxMaxDist. This keeps
// small pieces from producing a cloud of effects.
const dvar_t *shatterFxMinEdgeLength;
const dvar_t *show_reticle_during_swimming;
const dvar_t *showdrop;
const dvar_t *showevents;
// An int with levels 0 to 2, unlike packetDebug, which is a bool. Both are off by default.
const dvar_t *showpackets;
// The shrapnel spreads through a full circle with this height, 10 by default. A low height makes a
// flat disc, so targets above or below it can escape.
const dvar_t *shrapnelSpanCylinderHeight;
const dvar_t *sm_enable;
// Distance in front of the camera, 64 by default, from which lights are measured when choosing
// shadows. It favours lights that the player is looking at over those behind; 0 would measure from
// the camera itself.
const dvar_t *sm_lightScore_eyeProjectDist;
// Moves the measuring point along the light's shadow direction by this fraction of its radius. For
// a radius of 800, the default of 0.125 gives a point 100 units along.
const dvar_t *sm_lightScore_spotProjectFrac;
// A general scale, with separate scale and bias rows for spot and sun shadows below. All five are
// floats with open domains, so the signs have to suit the renderer's depth convention.
const dvar_t *sm_polygonOffsetScale;
const dvar_t *sm_spotPolygonOffsetBias;
const dvar_t *sm_spotPolygonOffsetScale;
const dvar_t *sm_sunPolygonOffsetBias;
const dvar_t *sm_sunPolygonOffsetScale;
// The snd_assert_on_ rows are strings and not switches: the text names the alias to stop at. That
// allows a single sound to be caught among many.
const dvar_t *snd_assert_on_animation_prime;
// Matches the name of a duck, while the other rows of this group match an alias. An alias name
// entered here finds nothing.
const dvar_t *snd_assert_on_duck_stop;
// Concerns the moment at which an alias is put in the queue. It is earlier than the playing
// itself, which snd_assert_on_play covers, so use this one to catch sounds that are queued but not
// heard.
const dvar_t *snd_assert_on_enqueue;
const dvar_t *snd_assert_on_play;
const dvar_t *snd_assert_on_stop;
// Works by containment: with the text rain, both rain_light and heavy_rain may trigger while
// others are held back. Clear it after use, because missing sounds are otherwise easy to blame on
// the wrong cause.
const dvar_t *snd_debug_alias_filter;
// Type and value of a context are held in two strings that belong together. Set both, as a value
// means nothing without the type it applies to.
const dvar_t *snd_debug_context_type;
const dvar_t *snd_debug_context_value;
const dvar_t *snd_debug_duck;
// Inverted sense: true switches the ducks off, including those already applied. False is the
// normal state.
const dvar_t *snd_disable_ducks;
const dvar_t *snd_dlpf_attenuation;
// Far end of the distance filter, 3000. Both ends have the limits 100 and 10000, so the rows do
// not stop this from being lower than snd_dlpf_min_distance, and code interpolating between them
// has to expect that.
const dvar_t *snd_dlpf_max_distance;
// Near end of the distance filter, 800. With 3000 at the far end, a source at 1900 lies exactly
// halfway. The filter would start earlier if this were lowered.
const dvar_t *snd_dlpf_min_distance;
const dvar_t *snd_dopplerRate;
// Strength of the doppler shift, 10. The limits are uneven, -200 to 100, and a negative number
// reverses the shift, so that an approaching source sounds lower.
const dvar_t *snd_dopplerScale;
// Level of the unprocessed signal, with snd_wet_scale for the processed one. Both start at 1, the
// maximum, so they can reduce their path but not amplify it. The two need not add up to 1.
const dvar_t *snd_dry_scale;
// Starts on. snd_force_pfutz and snd_futz_force, which extend the effect, start off.
const dvar_t *snd_dsp_futz;
const dvar_t *snd_enable_pitch;
// Separation between 0 and 1, where 1 stands for 180 degrees. The relation is not linear, so the
// default of 0.3 must not be read as 54 degrees.
const dvar_t *snd_flux_separation;
// Lifts the distance condition for aliases that already have pfutz. Aliases without it are not
// covered by the row's text.
const dvar_t *snd_force_pfutz;
const dvar_t *snd_futz_force;
const dvar_t *snd_futz_min;
const dvar_t *snd_gfutz_override;
// Factor for all sounds: 1 leaves the pitch alone, 2 is the upper limit and 0 the lower. Because
// it is global it affects voices and music alike, as far as they pass through it.
const dvar_t *snd_global_pitch;
// Beyond this distance the isbig property no longer matters for occlusion. The default of 1000
// lies below the 2000 of snd_occlusion_cull_distance, so there is a span in which big and small
// sources are occluded alike.
const dvar_t *snd_isbig_distance;
// Milliseconds for the fade-in at level start, 250 by default and 5000 at most. At 0 the sound
// begins at full level at once.
const dvar_t *snd_levelFadeTime;
// Starts on and bases occlusion on line of sight. Without it, a wall between source and listener
// would not be considered in that way.
const dvar_t *snd_losOcclusion;
const dvar_t *snd_master_override;
const dvar_t *snd_mute_alias_substring;
// Given as a negative gain: -35 by default, with limits of -80 and 0. The upper limit of 0 stands
// for no attenuation, so a smaller number means a quieter occluded sound.
const dvar_t *snd_occlusion_attenuation;
// Sources farther away than this skip occlusion when they start, which saves traces for sounds
// that are faint anyway. It is compared at the start, so a source coming nearer later is a
// separate case.
const dvar_t *snd_occlusion_cull_distance;
// How fast occlusion changes, 6 in a domain of 0.01 to 100. The positive minimum makes sure that a
// source leaving cover does become clear again in the end.
const dvar_t *snd_occlusion_rate;
// How far a change of game speed carries over to pitch. At 0 the pitch ignores slow motion; the
// default of 0.25 follows it in part.
const dvar_t *snd_pitch_timescale;
// Named as a boost for sounds already playing and described as a penalty for new ones, which are
// two views of the same comparison. With 3, a new sound has to beat a playing one by more than 3
// to replace it.
const dvar_t *snd_playing_priority_boost;
const dvar_t *snd_reverb_override;
const dvar_t *snd_skip_muted_sounds;
const dvar_t *snd_solo_alias_substring;
// Starts on, as does snd_solo_streams for streamed sounds. Together they cover both ways in which
// a sound can be held, in memory or streamed.
const dvar_t *snd_solo_loaded;
const dvar_t *snd_solo_streams;
// A string that names a sound to start, so setting it acts as a command. snd_start_alias_distance
// gives its distance, so set that first. snd_stop_alias is the counterpart that ends a sound.
const dvar_t *snd_start_alias;
// Distance for the sound started through snd_start_alias, 20 by default, which is close to the
// listener. Use a large value to hear the effect of the distance filters.
const dvar_t *snd_start_alias_distance;
const dvar_t *snd_stop_alias;
const dvar_t *snd_stress;
// A filter coefficient between 0 and 1, not a time. In a simple smoothing filter, 0.07 moves the
// value by 7 percent of the remaining difference on each update, which makes the fade gradual.
const dvar_t *snd_timescale_filter;
const dvar_t *snd_voice_duck_override;
// Level of the processed signal. At 0 the effect path is silent, leaving the part governed by
// snd_dry_scale.
const dvar_t *snd_wet_scale;
// Stores client positions so that SV_GetClientPositionsAtTime can look them up instead of working
// them out again. It starts on; turning it off costs time in that function.
const dvar_t *sv_archiveClientsPositions;
// Starts on. A bool about the attack button alone, so it says nothing about whether bots move or
// aim.
const dvar_t *sv_botsPressAttackBtn;
// Second to last row, and one of two rows without the common flags value: it uses 0x18. It is
// registered as true. Its description is a general text and says nothing about its purpose.
const dvar_t *sv_cheats;
// Starts on. The client archive and sv_archiveClientsPositions are separate rows, so turning off
// one leaves the other working.
const dvar_t *sv_clientArchive;
const dvar_t *sv_clientFrameRateFix;
// One of several sv_ debug switches that start off, with sv_debugReliableCmds, sv_packet_info,
// sv_showAverageBPS and sv_showPingSpam. They are independent, so output can be limited to the
// topic in question.
const dvar_t *sv_debugRate;
const dvar_t *sv_debugReliableCmds;
// Effects nearer than 80 do not block sight traces. Smoke at 50 is looked through, while smoke at
// 120 stops the trace. At 0 nearly all of them would block.
const dvar_t *sv_fx_blockMinDist;
// An int with a full domain. The row has no text and no unit, so take both from the code that
// handles the ban.
const dvar_t *sv_kickBanTime;
// Highest ping that still counts as acceptable when the server judges whether it is overloaded.
// With 400, a client at 350 counts as fine and one at 450 as a sign of trouble. It is not a limit
// for kicking players.
const dvar_t *sv_maxHappyPingTime;
// Bytes per second, 5000 by default, which equals 40000 bits per second. At 20 messages a second,
// that leaves 250 bytes for each. The limits are 1000 and 25000.
const dvar_t *sv_maxRate;
const dvar_t *sv_packet_info;
// Number of filler bytes added to messages, 0 by default. It serves to test larger packets and
// uses up the rate allowed by sv_maxRate without carrying any data.
const dvar_t *sv_padPackets;
// An int although its name reads like a switch. The full domain leaves room for a threshold or a
// level, so do not reduce it to true and false.
const dvar_t *sv_printMessageSize;
const dvar_t *sv_showAverageBPS;
const dvar_t *sv_showPingSpam;
// Starts on, unlike most of the sv_ debug bools above, so take care not to count it among them
// when switching those off.
const dvar_t *sv_SnapshotPeek;
const dvar_t *sv_useAnimCulling;
// Names, choices and map files are held in three strings, while test_levels_selection is an int.
// An index outside the list is not prevented by the row.
const dvar_t *test_levels_bsps;
const dvar_t *test_levels_choices;
const dvar_t *test_levels_names;
const dvar_t *test_levels_selection;
// Standard and widescreen widths of the ticker are two ints, the same split as in the objective
// list wrap counts.
const dvar_t *tickerStandardWidth;
const dvar_t *tickerWidescreenWidth;
// How long a loose glass shard stays in its frame, from 0.25 to 1. A separate time for each shard
// within the range makes a pane fall piece by piece; equal ends would drop all of it at once.
const dvar_t *timeUntilDropRange;
// Explosive tracers have five colours and stopping-power tracers six. All rows are four-float
// vectors within 0 to 1. The first has all components at 0, so the sequence starts out invisible
// or black.
const dvar_t *tracer_explosiveColor1;
const dvar_t *tracer_explosiveColor2;
// Equal to the 4th colour by default, a full red, which makes that part of the sequence constant.
// The second is white and the fifth yellow.
const dvar_t *tracer_explosiveColor3;
const dvar_t *tracer_explosiveColor4;
const dvar_t *tracer_explosiveColor5;
// Off at first, so the explosive tracer colours and width are stored but not put in place of the
// normal ones. Turn it on before judging changes to them.
const dvar_t *tracer_explosiveOverride;
// Width 6 with a lower limit of 1, so an overridden tracer cannot vanish by being too thin. In
// thermal vision, tracer_thermalWidthMult of 2 makes it 12.
const dvar_t *tracer_explosiveWidth;
// A ceiling for the player's own tracers seen through the sights. At 4 it is below the 6 of the
// special tracers, so those appear narrower to the shooter than to others.
const dvar_t *tracer_firstPersonMaxWidth;
// Same defaults as the explosive colours for the first five entries. They are separate rows, so a
// change to one kind of ammunition does not recolour the other.
const dvar_t *tracer_stoppingPowerColor1;
const dvar_t *tracer_stoppingPowerColor2;
const dvar_t *tracer_stoppingPowerColor3;
const dvar_t *tracer_stoppingPowerColor4;
const dvar_t *tracer_stoppingPowerColor5;
// The sixth colour has no counterpart among the explosive tracers and no description in its row.
// It defaults to all ones.
const dvar_t *tracer_stoppingPowerColor6;
// Works like tracer_explosiveOverride, but for the stopping-power colours and width. Each kind has
// its own switch, and both start off.
const dvar_t *tracer_stoppingPowerOverride;
const dvar_t *tracer_stoppingPowerWidth;
// Multiplies the base width in thermal vision. The default of 2 doubles it, and the lower limit of
// 0.1 still leaves a tenth of the width.
const dvar_t *tracer_thermalWidthMult;
// Turns on debug lines for turret placement, which show the traces that the rows below define. Use
// it when changing any of them.
const dvar_t *turret_placement_debug;
// Position of a foot relative to the centre axis as x, y and z, 17, 20 and 10. The limits allow no
// negative components, so the feet on the other side have to be found by mirroring.
const dvar_t *turret_placement_feet_offset;
// A foot counts as standing if the ground is within 20 of it. Raising this accepts rougher ground,
// with feet that visibly hang in the air; lowering it rejects gentle steps.
const dvar_t *turret_placement_feet_trace_dist_z;
// How far along the trace axis the turret is placed, 42. Zombies have their own row,
// turret_placement_trace_dist_zm, with the same default, so adjust both for the same result in the
// two modes.
const dvar_t *turret_placement_trace_dist;
const dvar_t *turret_placement_trace_dist_zm;
const dvar_t *turret_placement_trace_min_normal;
// Tilt of the trace axis, 20 by default. Together with turret_placement_trace_dist it decides
// where the trace meets the ground: a steeper tilt brings the spot closer to the player.
const dvar_t *turret_placement_trace_pitch;
// Extra room ahead of the turret, 5, so that the barrel does not end up in a wall. It applies to
// the forward direction and does not widen the check at the sides.
const dvar_t *turret_placement_trace_radius_canon_safety;
// Amount and darkening are floats, while ui_blurTime is an int. All three start at 0, so there is
// no blur to fade.
const dvar_t *ui_blurAmount;
const dvar_t *ui_blurDarkenAmount;
const dvar_t *ui_blurTime;
// Where the build number is drawn, at -40 and 20. The negative first component is intended by the
// domain of -10000 to 10000, so do not take the absolute value.
const dvar_t *ui_buildLocation;
const dvar_t *ui_buildSize;
const dvar_t *ui_cinematicsTimestamp;
const dvar_t *ui_drawCrosshair;
// Two similar ints, this one and ui_dropdownMax, with separate rows. Make sure which of them a
// menu reads, as changing the wrong one has no visible effect.
const dvar_t *ui_dropdownListMax;
const dvar_t *ui_dropdownMax;
// The font effect is spread over separate floats for falloff, glow, outline and shadow.
// ui_fxFontTweaks adds a four-component vector with an open domain, so it is not a colour limited
// to 0 to 1.
const dvar_t *ui_fxFontFalloff;
const dvar_t *ui_fxFontGlowSize;
const dvar_t *ui_fxFontOutlineSize;
const dvar_t *ui_fxFontShadowOffset;
const dvar_t *ui_fxFontShadowSize;
const dvar_t *ui_fxFontTweaks;
// One of two DVAR_TYPE_COLOR rows, built by COLOR. The components 1, 0.315, 0.35 and 0.5 are
// stored as the bytes 255, 80, 89 and 128, so what is registered is close to the written numbers
// but not identical.
const dvar_t *ui_playerNemesisColor;
// The same four numbers as ui_playerNemesisColor in another order, giving the bytes 80, 89, 255
// and 128: a blue of equal strength and opacity. Keep the last component equal if both should look
// equally solid.
const dvar_t *ui_playerSquadColor;
// An int with the full domain, so the row does not enforce a minimum of 0 for this time.
const dvar_t *ui_saveMessageMinTime;
const dvar_t *ui_showList;
const dvar_t *ui_textPaddingOverride;
// Levels from 0 to 2, where 0 is quiet. The output is plentiful by its own description, so return
// it to 0 after use.
const dvar_t *uiscript_debug;
// Starts on. Without it, data would have to come from sources other than fast files, so an
// installation that has nothing else depends on this being true.
const dvar_t *useFastFile;
const dvar_t *useWalkPathnodesMode;
// An int that chooses a control scheme. Its full domain means that unknown modes can be stored, so
// a reader needs a fallback.
const dvar_t *vehControlMode;
// Starts on and works with vehHelicopterAlwaysFaceCameraRate, which sets how fast the helicopter
// turns. The rate matters only while this is true.
const dvar_t *vehHelicopterAlwaysFaceCamera;
// Turning speed towards the camera, 2 by default. The lower limit of 0.1 keeps the helicopter
// turning, however slowly, so that it does catch up.
const dvar_t *vehHelicopterAlwaysFaceCameraRate;
// A negative in the name: true means that head sway leaves the turret alone. It starts false, so
// the turret does sway with the head.
const dvar_t *vehHelicopterHeadSwayDontSwayTheTurret;
// Higher values make the jitter change more abruptly. The lower limit of 0.0001 rather than 0
// allows an almost smooth motion but keeps the value positive.
const dvar_t *vehHelicopterJitterJerkyness;
const dvar_t *vehHudDrawPipOnStickWhenFreelooking;
const dvar_t *vehHudLineWidth;
// An int, as is vehHudReticleBouncingRadius, while vehHudReticleBouncingSpeed is a float. Read
// each through the member that fits its row.
const dvar_t *vehHudReticleBouncingDiamondSize;
const dvar_t *vehHudReticleBouncingRadius;
const dvar_t *vehHudReticleBouncingSpeed;
// Two circles, centre and moving, each with a size and a buffer in separate floats. The buffer
// belongs to the circle whose name it extends, so change them in pairs.
const dvar_t *vehHudReticlePipOnAStickCenterCircle;
const dvar_t *vehHudReticlePipOnAStickCenterCircleBuffer;
const dvar_t *vehHudReticlePipOnAStickMovingCircle;
const dvar_t *vehHudReticlePipOnAStickMovingCircleBuffer;
// Seconds, as the name says, 0.74 by default. A reader working in milliseconds has to multiply,
// which gives 740.
const dvar_t *vehicle_perk_boost_duration_seconds;
// Inverts pitch for planes only, and starts off. Helicopters and other vehicles are not covered by
// this name.
const dvar_t *vehPlaneInvertPitch;
const dvar_t *vehPlaneJetControls;
// Milliseconds of idle time before the camera centres itself, 2700 by default and at most 10
// seconds. At 0 the camera would return as soon as the player lets go.
const dvar_t *vehRecenterDelay;
// Off by default. Turning it on lowers voice quality on purpose, so check it when voices sound
// poor without a network reason.
const dvar_t *voiceDegrade;
const dvar_t *waypointDebugDraw;
// Distance beyond which camouflage is no longer drawn, 1250. It is much larger than the 300 of
// clan tag and emblem because camouflage covers the whole weapon and its loss is seen from farther
// away.
const dvar_t *weaponCamoLodDist;
// Clan tags vanish at 300 on weapons but at 1000 on the riot shield, where they are larger. The
// shield has its own row, weaponClanTagShieldLodDist, so a general change takes both.
const dvar_t *weaponClanTagLodDist;
const dvar_t *weaponClanTagShieldLodDist;
// Follows the same scheme as the clan tag: 300 here and 1000 for the shield. All five of these
// distances have limits of 10 and 100000, so a detail cannot be hidden at point-blank range by
// setting 0.
const dvar_t *weaponEmblemLodDist;
const dvar_t *weaponEmblemShieldLodDist;
// Entity number to watch, from 0 to 1023, with -1 as the default for none. Check for -1 before
// using it as an index. It counts only when xanim_monitorFilter selects a single entity.
const dvar_t *xanim_monitorEnt;
// Decides what is sent, and so whether xanim_monitorEnt is used at all. The full int domain means
// that a reader should have a branch for unknown filters.
const dvar_t *xanim_monitorFilter;
const dvar_t *xbox_nbMatchmaking;
const dvar_t *xenon_voiceDebug;

// Builds a colour value from four floats in the order red, green, blue, alpha, so rows can be
// written with fractions while the value stores bytes. It is constexpr, so the two rows that use
// it can be evaluated by the compiler. COLOR(1.0f, 0.315f, 0.35f, 0.5f) gives the bytes 255, 80,
// 89 and 128.
static constexpr DvarValue COLOR(float r, float g, float b, float a)
{
    // Turns one component from the range 0 to 1 into a byte from 0 to 255. It captures nothing, so
    // each of the four calls depends on its argument alone.
    auto byte = [](float c) {
        // Clamping comes before scaling because the conversion to uint8_t keeps just the low eight
        // bits: without it, 1.5 would become 383 and wrap to 127 instead of staying at 255. The
        // input must be a number, since NaN fails both comparisons and passes through.
        c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
        // The cast to int cuts off the fraction, so adding 0.5 first turns it into rounding to the
        // nearest byte. The extra 0.001 pushes values that fall just short of a half over it. For
        // 0.5 the sum is 127.5 + 0.501 = 128.001, giving 128; for 1 it is 255.501, giving 255, so
        // the result still fits a byte.
        return static_cast<uint8_t>(static_cast<int>(c * 255.0f + 0.001f + 0.5f));
    };
    // Fills the color member, which is the one that Dvar_RegisterRow reads for DVAR_TYPE_COLOR
    // rows. The order of the four bytes must stay the same as the argument order of
    // Dvar_RegisterColor.
    return DvarValue{.color = {byte(r), byte(g), byte(b), byte(a)}};
}

// Stands in the domain column for bool, colour and string rows, which have no numeric range. It is
// a filler and not a real range of 0 to 0, so do not use it for an int or float row, where it
// would describe a domain containing just 0.
static constexpr DvarLimits NO_DOMAIN = {.integer = {0, 0}};

// Columns are name, type, default, domain, flags, description and handle. The type decides which
// member of the default and domain has to be filled: a float row needs .value in both, an int row
// .integer, a vector row .vector. The array size is fixed by ENGINE_DVAR_COUNT: one row too many
// does not compile, while one too few leaves an empty entry at the end that the registration loop
// would still visit. Each handle should appear in one row, since a second row would overwrite the
// pointer.
const EngineDvarRow g_engineDvarRows[ENGINE_DVAR_COUNT] = {
    {"cg_hudGrenadeIconInScope", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_hudGrenadeIconInScope},
    {"live_steam_server_client_checks_interval", DVAR_TYPE_INT, DvarValue{.integer = 15}, DvarLimits{.integer = {0, 300}}, 0x84000, "timeout(in seconds) between checks for server clients if they are steam authorized", &live_steam_server_client_checks_interval},
    {"cg_ai_useServerAnims", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_ai_useServerAnims},
    {"cg_argus_datastack", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_argus_datastack},
    {"cg_brass", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_brass},
    {"cg_debug_triggers", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_debug_triggers},
    {"cg_debugDrawSafeAreas", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_debugDrawSafeAreas},
    {"cg_defensive_anim_delay", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_defensive_anim_delay},
    {"cg_descriptiveText", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_descriptiveText},
    {"cg_drawFPSLabels", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_drawFPSLabels},
    {"cg_drawMantleHint", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Draw a 'press key to mantle' hint", &cg_drawMantleHint},
    {"cg_drawScriptUsage", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_drawScriptUsage},
    {"cg_drawSnapshot", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_drawSnapshot},
    {"cg_drawSpectatorMessages", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_drawSpectatorMessages},
    {"cg_drawTurretCrosshair", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_drawTurretCrosshair},
    {"cg_drawVersion", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_drawVersion},
    {"cg_drawWaypointsPostBloom", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_drawWaypointsPostBloom},
    {"cg_drawYouInKillCamAsWaypoint", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_drawYouInKillCamAsWaypoint},
    {"cg_forceEmp", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_forceEmp},
    {"cg_fullscreenFinalKillcam", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_fullscreenFinalKillcam},
    {"cg_hudDamageIconInScope", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_hudDamageIconInScope},
    {"cg_hudGrenadeIconEnabledFlash", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_hudGrenadeIconEnabledFlash},
    {"cg_hudSplitscreenOffsetsUseScale", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Use splitscreen scaling for element offsets", &cg_hudSplitscreenOffsetsUseScale},
    {"cg_hudStanceHintPrints", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Draw helpful text to say how to change stances", &cg_hudStanceHintPrints},
    {"cg_laserLight", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Whether to draw the light emitted from a laser (not the laser itself)", &cg_laserLight},
    {"cg_marks_ents_player_only", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_marks_ents_player_only},
    {"cg_minicon", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_minicon},
    {"cg_nopredict", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Don't do client side prediction", &cg_nopredict},
    {"cg_oneFriendlyHeadTracePerFrame", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_oneFriendlyHeadTracePerFrame},
    {"cg_predictItems", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Turn on client side prediction for item pickup", &cg_predictItems},
    {"cg_profile_physics", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_profile_physics},
    {"cg_scoreboardPingGraph", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_scoreboardPingGraph},
    {"cg_scoreboardPingText", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_scoreboardPingText},
    {"cg_scriptmover_useServerAnims", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_scriptmover_useServerAnims},
    {"cg_showZombieMap", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &cg_showZombieMap},
    {"cg_teamChatsOnly", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_teamChatsOnly},
    {"cg_thirdPersonFootstepsFromNotetracks", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cg_thirdPersonFootstepsFromNotetracks},
    {"snd_disable_ducks", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "disable all currently applied ducks", &snd_disable_ducks},
    {"snd_dsp_futz", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "enable dsp futz", &snd_dsp_futz},
    {"snd_enable_pitch", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "use pitch variation", &snd_enable_pitch},
    {"snd_force_pfutz", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "force alias with pfutz to use futz effect at any distance", &snd_force_pfutz},
    {"snd_futz_force", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &snd_futz_force},
    {"snd_losOcclusion", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "occlusion based off of LOS", &snd_losOcclusion},
    {"snd_skip_muted_sounds", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "skip muted sounds", &snd_skip_muted_sounds},
    {"snd_solo_loaded", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "play all RAM sounds at regular volume", &snd_solo_loaded},
    {"snd_solo_streams", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "play all streams at regular volume", &snd_solo_streams},
    {"snd_stress", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "stress", &snd_stress},
    {"r_cacheModelLighting", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Speed up model lighting by caching previous results", &r_cacheModelLighting},
    {"r_cmdbuf_worker", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_cmdbuf_worker},
    {"r_disableLightGridSuppresion", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &r_disableLightGridSuppresion},
    {"r_flameFX_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Enable the flamethrower effect", &r_flameFX_enable},
    {"r_framelock", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_framelock},
    {"r_fullHDRrendering", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_fullHDRrendering},
    {"r_fxaa", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "fxaa", &r_fxaa},
    {"r_genericFilter_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Enable the genericFilter material", &r_genericFilter_enable},
    {"r_hideShadowingSmodels", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_hideShadowingSmodels},
    {"r_hideShadowingSurfaces", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_hideShadowingSurfaces},
    {"r_lmcf_override_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_lmcf_override_enable},
    {"r_portalBevelsOnly", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_portalBevelsOnly},
    {"r_setFrameBufferAlpha", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_setFrameBufferAlpha},
    {"r_skinCache", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &r_skinCache},
    {"r_smp_backend", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &r_smp_backend},
    {"r_stereo3DShadowOpt", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_stereo3DShadowOpt},
    {"r_streamAllowLargeImages", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_streamAllowLargeImages},
    {"r_streamAssertHashes", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_streamAssertHashes},
    {"r_streamReflectionProbes", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &r_streamReflectionProbes},
    {"r_superFlare_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &r_superFlare_debug},
    {"r_superFlare_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &r_superFlare_enable},
    {"phys_buoyancyFastComputation", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &phys_buoyancyFastComputation},
    {"phys_debugBigQueries", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &phys_debugBigQueries},
    {"phys_debugCallback", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &phys_debugCallback},
    {"phys_debugDangerousRigidBodies", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Draws debug line off the origins of dangerous rigid bodies", &phys_debugDangerousRigidBodies},
    {"phys_debugExpensivePushout", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Draw debug info when the engine resort to exensive Player/AI pushouts", &phys_debugExpensivePushout},
    {"phys_drawCollisionObj", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Debug draw collision geometry for each physics object", &phys_drawCollisionObj},
    {"phys_drawcontacts", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Debug draw contact points", &phys_drawcontacts},
    {"phys_drawNitrousVehicle", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Print info about the nitrous vehicles", &phys_drawNitrousVehicle},
    {"phys_drawNitrousVehicleEffects", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Print info about the nitrous vehicle wheel effects", &phys_drawNitrousVehicleEffects},
    {"phys_entityCollision", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &phys_entityCollision},
    {"phys_fluid", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &phys_fluid},
    {"phys_impact_render", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &phys_impact_render},
    {"phys_player_step_on_actors", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "phys_player_step_on_actors", &phys_player_step_on_actors},
    {"phys_userRigidBodies", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &phys_userRigidBodies},
    {"phys_verbose", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Turns on verbose mode", &phys_verbose},
    {"g_antilag", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Turn on antilag checks for weapon hits", &g_antilag},
    {"g_bDebugRenderBrushes", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Render brushes", &g_bDebugRenderBrushes},
    {"g_bDebugRenderBulletMeshes", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Render bullet meshes (point to entity)", &g_bDebugRenderBulletMeshes},
    {"g_bDebugRenderColoredPatches", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &g_bDebugRenderColoredPatches},
    {"g_bDebugRenderEntityBrushes", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Render the brushes associated with the entity you are looking at", &g_bDebugRenderEntityBrushes},
    {"g_bDebugRenderPatches", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Render patches", &g_bDebugRenderPatches},
    {"g_bDebugRenderStaticModelsBounds", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Render the bounds of the nearby static models", &g_bDebugRenderStaticModelsBounds},
    {"g_deadChat", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &g_deadChat},
    {"g_debugRankXP", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &g_debugRankXP},
    {"g_debugRenderGjkTraceGeom", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Render gjk trace meshes", &g_debugRenderGjkTraceGeom},
    {"g_debugWeaponXP", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &g_debugWeaponXP},
    {"g_droppedWeaponPhysics", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &g_droppedWeaponPhysics},
    {"g_dumpStaticModels", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Prints info about the static models", &g_dumpStaticModels},
    {"g_oldAnimCmdNetwork", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &g_oldAnimCmdNetwork},
    {"g_smoothClients", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &g_smoothClients},
    {"compassRotation", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &compassRotation},
    {"compassSpectatorsSeeEnemies", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &compassSpectatorsSeeEnemies},
    {"cl_forceavidemo", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cl_forceavidemo},
    {"cl_hudDrawsBehindUI", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Should the HUD draw when the UI is up?", &cl_hudDrawsBehindUI},
    {"cl_noprint", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Print nothing to the console", &cl_noprint},
    {"cl_showMouseRate", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cl_showMouseRate},
    {"cl_shownuments", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cl_shownuments},
    {"cl_showSend", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Enable debugging information for sent commands", &cl_showSend},
    {"cl_showServerCommands", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cl_showServerCommands},
    {"cl_showTimeDelta", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cl_showTimeDelta},
    {"cl_socketpool_enabled", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "True is socketpool technology is enabled", &cl_socketpool_enabled},
    {"con_matchPrefixOnly", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Only match the prefix when listing matching Dvars", &con_matchPrefixOnly},
    {"con_restricted", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Restrict console access", &con_restricted},
    {"con_typewriterEnabledSounds", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &con_typewriterEnabledSounds},
    {"ui_drawCrosshair", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &ui_drawCrosshair},
    {"ui_showList", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &ui_showList},
    {"sv_archiveClientsPositions", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Archive the client positions to speed up SV_GetClientPositionsAtTime", &sv_archiveClientsPositions},
    {"sv_botsPressAttackBtn", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &sv_botsPressAttackBtn},
    {"sv_clientArchive", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &sv_clientArchive},
    {"sv_clientFrameRateFix", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &sv_clientFrameRateFix},
    {"sv_debugRate", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &sv_debugRate},
    {"sv_debugReliableCmds", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &sv_debugReliableCmds},
    {"sv_packet_info", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &sv_packet_info},
    {"sv_showAverageBPS", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &sv_showAverageBPS},
    {"sv_showPingSpam", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &sv_showPingSpam},
    {"sv_SnapshotPeek", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &sv_SnapshotPeek},
    {"sv_useAnimCulling", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &sv_useAnimCulling},
    {"tracer_explosiveOverride", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &tracer_explosiveOverride},
    {"tracer_stoppingPowerOverride", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &tracer_stoppingPowerOverride},
    {"vehHelicopterAlwaysFaceCamera", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &vehHelicopterAlwaysFaceCamera},
    {"vehHelicopterHeadSwayDontSwayTheTurret", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &vehHelicopterHeadSwayDontSwayTheTurret},
    {"vehHudDrawPipOnStickWhenFreelooking", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &vehHudDrawPipOnStickWhenFreelooking},
    {"vehPlaneInvertPitch", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &vehPlaneInvertPitch},
    {"vehPlaneJetControls", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &vehPlaneJetControls},
    {"fsShowStreamingGraph", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &fsShowStreamingGraph},
    {"player_disableWeaponsInWater", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &player_disableWeaponsInWater},
    {"player_meleeVRN4ChargeMovement", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &player_meleeVRN4ChargeMovement},
    {"player_useSlopeAnims", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &player_useSlopeAnims},
    {"bg_drawGrenadeInHand", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &bg_drawGrenadeInHand},
    {"bg_drawProximity", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Draw the collision surfaces in the proximity of the player", &bg_drawProximity},
    {"bg_enableIKActiveFix", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &bg_enableIKActiveFix},
    {"bg_freeCamClipToHeliPatch", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &bg_freeCamClipToHeliPatch},
    {"bg_playStandToCrouchAnims", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &bg_playStandToCrouchAnims},
    {"drawEntityCount", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &drawEntityCount},
    {"drawKillcamData", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &drawKillcamData},
    {"drawServerBandwidth", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &drawServerBandwidth},
    {"com_animCheck", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Check anim tree", &com_animCheck},
    {"com_attractmode", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &com_attractmode},
    {"com_filter_output", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Use console filters for filtering output.", &com_filter_output},
    {"com_script_debugger_smoke_test", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "perform script debugger smoke test and exit", &com_script_debugger_smoke_test},
    {"com_voip_bandwidth_restricted", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Use VOIP inhibitor during high bandwidth usage", &com_voip_bandwidth_restricted},
    {"sm_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &sm_enable},
    {"turret_placement_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Enables turret placement debug lines", &turret_placement_debug},
    {"ai_badPathSpam", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &ai_badPathSpam},
    {"ai_debug_dynamic_nodes", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &ai_debug_dynamic_nodes},
    {"ai_debugEntLock", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &ai_debugEntLock},
    {"ai_enableBadPlaces", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "toggle badplaces system on/off", &ai_enableBadPlaces},
    {"ai_secondaryThreats", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Allow secondary targets", &ai_secondaryThreats},
    {"ai_ShowCanSeeChecks", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &ai_ShowCanSeeChecks},
    {"fx_cull_effect_spawn", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &fx_cull_effect_spawn},
    {"fx_cull_elem_draw", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &fx_cull_elem_draw},
    {"fx_cull_elem_spawn", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &fx_cull_elem_spawn},
    {"fx_marks", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &fx_marks},
    {"fx_marks_ents", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &fx_marks_ents},
    {"fx_marks_smodels", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &fx_marks_smodels},
    {"net_broadcast", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &net_broadcast},
    {"net_debug_server_time_error", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &net_debug_server_time_error},
    {"net_logSnapshotTiming", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Enable blackbox logging of snapshot timings using NTP", &net_logSnapshotTiming},
    {"net_minigraph", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &net_minigraph},
    {"msg_dumpEnts", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &msg_dumpEnts},
    {"msg_hudelemspew", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &msg_hudelemspew},
    {"msg_printEntityNums", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &msg_printEntityNums},
    {"msg_zlibCompress", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &msg_zlibCompress},
    {"msg_zlibCompressOutput", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &msg_zlibCompressOutput},
    {"render_actor_collision", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "render actor collision", &render_actor_collision},
    {"render_fake_ents", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &render_fake_ents},
    {"render_player_collision", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "render player collision", &render_player_collision},
    {"render_script_movers", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &render_script_movers},
    {"riotshield_debug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Enables riotshield debug info", &riotshield_debug},
    {"friendlyNameFontObjective", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &friendlyNameFontObjective},
    {"modPrvUseAnimDump", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &modPrvUseAnimDump},
    {"debug_audio", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &debug_audio},
    {"debug_mover", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &debug_mover},
    {"debug_triggers", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &debug_triggers},
    {"demo_usefilesystem", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Used to turn HDD write ON or OFF.", &demo_usefilesystem},
    {"party_reliableMigrate", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &party_reliableMigrate},
    {"ragdoll_dump_anims", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Dump animation data when ragdoll fails", &ragdoll_dump_anims},
    {"ragdoll_enable", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Turn on ragdoll death animations", &ragdoll_enable},
    {"cheapSpawns", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &cheapSpawns},
    {"dcacheSimulateNoHDD", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &dcacheSimulateNoHDD},
    {"debugCurves", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &debugCurves},
    {"dynEnt_sentientAutoActivate", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &dynEnt_sentientAutoActivate},
    {"enable_cheap_ents", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &enable_cheap_ents},
    {"grenadeUseRigidBodyPhysics", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &grenadeUseRigidBodyPhysics},
    {"gump_verbose", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Turns on verbose mode for the gump functionality", &gump_verbose},
    {"loc_translate", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Enable translations", &loc_translate},
    {"lua_systemTest", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &lua_systemTest},
    {"lui_enabled", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &lui_enabled},
    {"lui_highlightScaledText", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &lui_highlightScaledText},
    {"missileDebugAttractors", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &missileDebugAttractors},
    {"missileDebugDraw", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &missileDebugDraw},
    {"missileDebugText", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &missileDebugText},
    {"noCheapSpawns", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &noCheapSpawns},
    {"packetDebug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &packetDebug},
    {"profile_reset", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &profile_reset},
    {"ps3_syscacheEnabled", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &ps3_syscacheEnabled},
    {"rb_drawCullWorkerDebugText", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &rb_drawCullWorkerDebugText},
    {"rb_drawSonarDebugText", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Draw the word 'SONAR' on the screen when sonar is used.", &rb_drawSonarDebugText},
    {"scr_skip_devblock", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &scr_skip_devblock},
    {"show_reticle_during_swimming", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &show_reticle_during_swimming},
    {"showdrop", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &showdrop},
    {"showevents", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &showevents},
    {"useFastFile", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "Enables loading data from fast files.", &useFastFile},
    {"useWalkPathnodesMode", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &useWalkPathnodesMode},
    {"voiceDegrade", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Degrade voice quality", &voiceDegrade},
    {"waypointDebugDraw", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "", &waypointDebugDraw},
    {"xbox_nbMatchmaking", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x84000, "", &xbox_nbMatchmaking},
    {"xenon_voiceDebug", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x84000, "Debug voice communication", &xenon_voiceDebug},
    {"ui_playerNemesisColor", DVAR_TYPE_COLOR, COLOR(1.0f, 0.315f, 0.35f, 0.5f), NO_DOMAIN, 0x84000, "Nemesis background colour in lobbies", &ui_playerNemesisColor},
    {"ui_playerSquadColor", DVAR_TYPE_COLOR, COLOR(0.315f, 0.35f, 1.0f, 0.5f), NO_DOMAIN, 0x84000, "Squad Member background colour in lobbies", &ui_playerSquadColor},
    {"cg_connectionIconSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_connectionIconSize},
    {"cg_drawFPSScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_drawFPSScale},
    {"cg_drawVersionX", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_drawVersionX},
    {"cg_drawVersionY", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_drawVersionY},
    {"cg_errorDecay", DVAR_TYPE_FLOAT, DvarValue{.value = 100.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Decay for predicted error", &cg_errorDecay},
    {"cg_fov_comp_max", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "The maximum field of view angle(in degrees) to compensate for gun placement", &cg_fov_comp_max},
    {"cg_fov_default", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_fov_default},
    {"cg_fov_default_nocomp", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "The default field of view angle(in degrees) for which there is no need to compensate for gun placement", &cg_fov_default_nocomp},
    {"cg_fov_default_thirdperson", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_fov_default_thirdperson},
    {"cg_gamemessageiconscale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_gamemessageiconscale},
    {"cg_gun_fovcomp_x", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "x position FOV offset compensation of the viewmodel", &cg_gun_fovcomp_x},
    {"cg_gun_fovcomp_y", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "y position FOV offset compensation of the viewmodel", &cg_gun_fovcomp_y},
    {"cg_gun_fovcomp_z", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "z position FOV offset compensation of the viewmodel", &cg_gun_fovcomp_z},
    {"cg_hudDamageIconHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudDamageIconHeight},
    {"cg_hudDamageIconOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudDamageIconOffset},
    {"cg_hudDamageIconWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudDamageIconWidth},
    {"cg_hudFriendlyIndicatorHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudFriendlyIndicatorHeight},
    {"cg_hudFriendlyIndicatorWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudFriendlyIndicatorWidth},
    {"cg_hudGrenadeIconMaxHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudGrenadeIconMaxHeight},
    {"cg_hudGrenadeIndicatorFadeUp", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudGrenadeIndicatorFadeUp},
    {"cg_hudGrenadePointerPulseFreq", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudGrenadePointerPulseFreq},
    {"cg_hudGrenadePointerPulseMax", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudGrenadePointerPulseMax},
    {"cg_hudGrenadePointerPulseMin", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudGrenadePointerPulseMin},
    {"cg_hudLegacySplitscreenScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudLegacySplitscreenScale},
    {"cg_hudProneY", DVAR_TYPE_FLOAT, DvarValue{.value = -160.0f}, DvarLimits{.value = {-10000.0f, 10000.0f}}, 0x84000, "Virtual screen y coordinate of the prone blocked message", &cg_hudProneY},
    {"cg_hudSplitscreenBannerScoreboardScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudSplitscreenBannerScoreboardScale},
    {"cg_hudSplitscreenCompassElementScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudSplitscreenCompassElementScale},
    {"cg_hudSplitscreenCompassScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Scale value to apply to the compass in splitscreen", &cg_hudSplitscreenCompassScale},
    {"cg_hudSplitscreenScoreboardScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudSplitscreenScoreboardScale},
    {"cg_hudSplitscreenStanceScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Scale value to apply to the stance HUD element in splitscreen", &cg_hudSplitscreenStanceScale},
    {"cg_infraredHighlightOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_infraredHighlightOffset},
    {"cg_infraredHighlightScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_infraredHighlightScale},
    {"cg_mapLocationSelectionCursorSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 0.6f}, DvarLimits{.value = {0.001f, 1.0f}}, 0x84000, "", &cg_mapLocationSelectionCursorSpeed},
    {"cg_mapLocationSelectionRotationSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 3.0f}, DvarLimits{.value = {1.0f, 10.0f}}, 0x84000, "", &cg_mapLocationSelectionRotationSpeed},
    {"cg_marqueeTimeScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_marqueeTimeScale},
    {"cg_maxExplosionRadius", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_maxExplosionRadius},
    {"cg_playersInViewMinDot", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_playersInViewMinDot},
    {"cg_rangefinderIndicatorGap", DVAR_TYPE_FLOAT, DvarValue{.value = 8.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_rangefinderIndicatorGap},
    {"cg_rangefinderIndicatorSize", DVAR_TYPE_FLOAT, DvarValue{.value = 24.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_rangefinderIndicatorSize},
    {"cg_scoreboardHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardHeight},
    {"cg_scoreboardPingHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardPingHeight},
    {"cg_scoreboardPingWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardPingWidth},
    {"cg_scoreboardQuarterscreenWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardQuarterscreenWidth},
    {"cg_scoreboardRankFontScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardRankFontScale},
    {"cg_scoreboardSplitscreenWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardSplitscreenWidth},
    {"cg_scoreboardTextOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardTextOffset},
    {"cg_scoreboardWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scoreboardWidth},
    {"cg_scriptIconSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_scriptIconSize},
    {"cg_sensorGrenadeCrouchZOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 25.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Z offset for sensor grenade trace to use when the target is crouched", &cg_sensorGrenadeCrouchZOffset},
    {"cg_sensorGrenadeLaserRadius", DVAR_TYPE_FLOAT, DvarValue{.value = 1.4f}, DvarLimits{.value = {0.001f, FLT_MAX}}, 0x84000, "Radius for sensor grenade laser", &cg_sensorGrenadeLaserRadius},
    {"cg_sensorGrenadeProneZOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 5.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Z offset for sensor grenade trace to use when the target is prone", &cg_sensorGrenadeProneZOffset},
    {"cg_sensorGrenadeRampAlpha", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Sensor grenade laser alpha fades over time.", &cg_sensorGrenadeRampAlpha},
    {"cg_sensorGrenadeRange", DVAR_TYPE_FLOAT, DvarValue{.value = 1000.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Range of the sensor grenade laser", &cg_sensorGrenadeRange},
    {"cg_sensorGrenadeZOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 35.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Z offset for sensor grenade trace", &cg_sensorGrenadeZOffset},
    {"cg_splitscreenLetterboxSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_splitscreenLetterboxSize},
    {"cg_splitscreenSpectatorScaleIncrease", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_splitscreenSpectatorScaleIncrease},
    {"cg_voiceIconSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_voiceIconSize},
    {"cg_waterTrailRippleFrequency", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_waterTrailRippleFrequency},
    {"cg_waterTrailRippleVariance", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_waterTrailRippleVariance},
    {"cg_youInKillCamSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_youInKillCamSize},
    {"snd_dlpf_attenuation", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &snd_dlpf_attenuation},
    {"snd_dlpf_max_distance", DVAR_TYPE_FLOAT, DvarValue{.value = 3000.0f}, DvarLimits{.value = {100.0f, 10000.0f}}, 0x84000, "max distance for distance lpf", &snd_dlpf_max_distance},
    {"snd_dlpf_min_distance", DVAR_TYPE_FLOAT, DvarValue{.value = 800.0f}, DvarLimits{.value = {100.0f, 10000.0f}}, 0x84000, "min distance for distance lpf", &snd_dlpf_min_distance},
    {"snd_dopplerRate", DVAR_TYPE_FLOAT, DvarValue{.value = 2.75f}, DvarLimits{.value = {0.01f, 20.0f}}, 0x84000, "global doppler lerp rate", &snd_dopplerRate},
    {"snd_dopplerScale", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {-200.0f, 100.0f}}, 0x84000, "global doppler ratio", &snd_dopplerScale},
    {"snd_dry_scale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "scalar value for dry signal path", &snd_dry_scale},
    {"snd_flux_separation", DVAR_TYPE_FLOAT, DvarValue{.value = 0.3f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "separation of L/R flux elements, 0 none, 1 180 deg, not linear in angle", &snd_flux_separation},
    {"snd_futz_min", DVAR_TYPE_FLOAT, DvarValue{.value = 1400.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x84000, "futz min", &snd_futz_min},
    {"snd_global_pitch", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x84000, "global pitch", &snd_global_pitch},
    {"snd_isbig_distance", DVAR_TYPE_FLOAT, DvarValue{.value = 1000.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x84000, "distance where isbig doesn't make a difference in occlusion", &snd_isbig_distance},
    {"snd_occlusion_attenuation", DVAR_TYPE_FLOAT, DvarValue{.value = -35.0f}, DvarLimits{.value = {-80.0f, 0.0f}}, 0x84000, "maximum occlusion attenuation", &snd_occlusion_attenuation},
    {"snd_occlusion_cull_distance", DVAR_TYPE_FLOAT, DvarValue{.value = 2000.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x84000, "distance at which we don't do occlusion at start", &snd_occlusion_cull_distance},
    {"snd_occlusion_rate", DVAR_TYPE_FLOAT, DvarValue{.value = 6.0f}, DvarLimits{.value = {0.01f, 100.0f}}, 0x84000, "snd occlusion rate", &snd_occlusion_rate},
    {"snd_pitch_timescale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x84000, "pitch scalar by timescale", &snd_pitch_timescale},
    {"snd_playing_priority_boost", DVAR_TYPE_FLOAT, DvarValue{.value = 3.0f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x84000, "priority penalty for new sounds", &snd_playing_priority_boost},
    {"snd_start_alias_distance", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x84000, "", &snd_start_alias_distance},
    {"snd_timescale_filter", DVAR_TYPE_FLOAT, DvarValue{.value = 0.07f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "filter coef for timescale fade", &snd_timescale_filter},
    {"snd_wet_scale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "scalar value for wet signal path", &snd_wet_scale},
    {"r_dlightMaxFullScreenRadius", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_dlightMaxFullScreenRadius},
    {"r_dlightMaxNonFullScreenRadius", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_dlightMaxNonFullScreenRadius},
    {"r_fovScaleThresholdRigid", DVAR_TYPE_FLOAT, DvarValue{.value = 1.25f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_fovScaleThresholdRigid},
    {"r_fovScaleThresholdSkinned", DVAR_TYPE_FLOAT, DvarValue{.value = 0.4f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_fovScaleThresholdSkinned},
    {"r_framesyncThreshold", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_framesyncThreshold},
    {"r_heroLightColorTemp", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_heroLightColorTemp},
    {"r_heroLightSaturation", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_heroLightSaturation},
    {"r_poisonFX_debug_amount", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_poisonFX_debug_amount},
    {"r_poisonFX_dvisionA", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "double vision angle", &r_poisonFX_dvisionA},
    {"r_poisonFX_dvisionY", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "amount of double vision y", &r_poisonFX_dvisionY},
    {"r_poisonFX_warpX", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "amount of distortion in x", &r_poisonFX_warpX},
    {"r_poisonFX_warpY", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "amount of distortion in y", &r_poisonFX_warpY},
    {"r_polygonOffsetBiasFloat", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_polygonOffsetBiasFloat},
    {"r_polygonOffsetScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_polygonOffsetScale},
    {"r_portalBevels", DVAR_TYPE_FLOAT, DvarValue{.value = 0.7f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "", &r_portalBevels},
    {"r_portalMinClipArea", DVAR_TYPE_FLOAT, DvarValue{.value = 0.02f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "", &r_portalMinClipArea},
    {"r_waterSheetingFX_fadeDuration", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &r_waterSheetingFX_fadeDuration},
    {"phys_bulletSpinScale", DVAR_TYPE_FLOAT, DvarValue{.value = 3.0f}, DvarLimits{.value = {0.01f, 100.0f}}, 0x84000, "Scale of the effective offset from the center of mass for the bullet impacts.", &phys_bulletSpinScale},
    {"phys_bulletUpBias", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x84000, "Up Bias for the direction of the bullet impact.", &phys_bulletUpBias},
    {"phys_buoyancyRippleFrequency", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &phys_buoyancyRippleFrequency},
    {"phys_buoyancyRippleVariance", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &phys_buoyancyRippleVariance},
    {"phys_dragAngular", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "The amount of angular drag, applied globally", &phys_dragAngular},
    {"phys_dragLinear", DVAR_TYPE_FLOAT, DvarValue{.value = 0.03f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "The amount of linear drag, applied globally", &phys_dragLinear},
    {"phys_floatTimeVariance", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &phys_floatTimeVariance},
    {"phys_impact_max_pfx_per_frame", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 50.0f}}, 0x84000, "Maximum number of particle effects spawned on physics object impact. The value is per frame.", &phys_impact_max_pfx_per_frame},
    {"phys_impact_max_sfx_per_frame", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 50.0f}}, 0x84000, "Maximum number of sound effects spawned on physics objects impact. The value is per frame.", &phys_impact_max_sfx_per_frame},
    {"phys_impact_silence_window", DVAR_TYPE_FLOAT, DvarValue{.value = 0.3f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x84000, "The length of the silence window. When a body triggers an impact sound it will not trigger new sounds for the duration of this silence window.", &phys_impact_silence_window},
    {"phys_player_collision_adjust_height", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 5.0f}}, 0x84000, "adjust the height of the gjk player collision capsule", &phys_player_collision_adjust_height},
    {"phys_ragdoll_joint_damp_scale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.04f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Sets the phys joint damp for ragdolls.", &phys_ragdoll_joint_damp_scale},
    {"phys_reeval_frequency", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Controls how often the engine reevalutes the piority of the physics object. If the object has low priority /its too far or smth/ we dont play effect.", &phys_reeval_frequency},
    {"phys_vehicleFriction", DVAR_TYPE_FLOAT, DvarValue{.value = 0.1f}, DvarLimits{.value = {0.0f, 2.0f}}, 0x84000, "Default vehicle friction with the world and other ents.", &phys_vehicleFriction},
    {"phys_waterDragAngular", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &phys_waterDragAngular},
    {"phys_waterDragLinear", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &phys_waterDragLinear},
    {"g_clonePlayerMaxVelocity", DVAR_TYPE_FLOAT, DvarValue{.value = 80.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Maximum velocity in each axis of a cloned player\n(for death animations)", &g_clonePlayerMaxVelocity},
    {"g_dropForwardSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x84000, "Forward speed of a dropped item", &g_dropForwardSpeed},
    {"g_dropHorzSpeedRand", DVAR_TYPE_FLOAT, DvarValue{.value = 100.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x84000, "Random component of the initial horizontal speed of a dropped item", &g_dropHorzSpeedRand},
    {"g_dropUpSpeedBase", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x84000, "Base component of the initial vertical speed of a dropped item", &g_dropUpSpeedBase},
    {"g_dropUpSpeedRand", DVAR_TYPE_FLOAT, DvarValue{.value = 5.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x84000, "Random component of the initial vertical speed of a dropped item", &g_dropUpSpeedRand},
    {"g_playerCollisionEjectSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 25.0f}, DvarLimits{.value = {0.0f, 32000.0f}}, 0x84000, "Speed at which to push intersecting players away from each other", &g_playerCollisionEjectSpeed},
    {"g_voteAbstainWeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "How much an abstained vote counts as a 'no' vote", &g_voteAbstainWeight},
    {"compassECoordCutoff", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassECoordCutoff},
    {"compassFriendlyHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassFriendlyHeight},
    {"compassFriendlyWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassFriendlyWidth},
    {"compassIconOtherVehHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassIconOtherVehHeight},
    {"compassIconOtherVehWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassIconOtherVehWidth},
    {"compassIconTankHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassIconTankHeight},
    {"compassIconTankScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassIconTankScale},
    {"compassIconTankWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassIconTankWidth},
    {"compassObituaryHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObituaryHeight},
    {"compassObituaryWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObituaryWidth},
    {"compassObjectiveIconHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObjectiveIconHeight},
    {"compassObjectiveIconHeightZombie", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObjectiveIconHeightZombie},
    {"compassObjectiveIconWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObjectiveIconWidth},
    {"compassObjectiveIconWidthZombie", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObjectiveIconWidthZombie},
    {"compassObjectiveMaxRange", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObjectiveMaxRange},
    {"compassObjectiveMinAlpha", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObjectiveMinAlpha},
    {"compassObjectiveRingSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassObjectiveRingSize},
    {"compassPlayerHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassPlayerHeight},
    {"compassPlayerWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassPlayerWidth},
    {"compassSize", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Scale the compass", &compassSize},
    {"compassTickertapeStretch", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &compassTickertapeStretch},
    {"cl_analog_attack_threshold", DVAR_TYPE_FLOAT, DvarValue{.value = 0.8f}, DvarLimits{.value = {0.0001f, 1.0f}}, 0x84000, "The threshold before firing", &cl_analog_attack_threshold},
    {"cl_anglespeedkey", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "", &cl_anglespeedkey},
    {"cl_pitchspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 140.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cl_pitchspeed},
    {"cl_yawspeed", DVAR_TYPE_FLOAT, DvarValue{.value = 140.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cl_yawspeed},
    {"con_errormessagetime", DVAR_TYPE_FLOAT, DvarValue{.value = 8.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Onscreen time for error messages in seconds", &con_errormessagetime},
    {"con_MiniConSplitscreenScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.4f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &con_MiniConSplitscreenScale},
    {"con_minicontime", DVAR_TYPE_FLOAT, DvarValue{.value = 4.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "Onscreen time for minicon messages in seconds", &con_minicontime},
    {"ui_blurAmount", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_blurAmount},
    {"ui_blurDarkenAmount", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_blurDarkenAmount},
    {"ui_fxFontFalloff", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_fxFontFalloff},
    {"ui_fxFontGlowSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_fxFontGlowSize},
    {"ui_fxFontOutlineSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_fxFontOutlineSize},
    {"ui_fxFontShadowOffset", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_fxFontShadowOffset},
    {"ui_fxFontShadowSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_fxFontShadowSize},
    {"ui_textPaddingOverride", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_textPaddingOverride},
    {"sv_fx_blockMinDist", DVAR_TYPE_FLOAT, DvarValue{.value = 80.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x84000, "FX greater than this distance will block sight traces", &sv_fx_blockMinDist},
    {"tracer_explosiveWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 6.0f}, DvarLimits{.value = {1.0f, FLT_MAX}}, 0x84000, "The width of a bullet tracer when using explosive bullets", &tracer_explosiveWidth},
    {"tracer_firstPersonMaxWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 4.0f}, DvarLimits{.value = {0.1f, FLT_MAX}}, 0x84000, "The maximum width our OWN tracers can be when looking through our ADS", &tracer_firstPersonMaxWidth},
    {"tracer_stoppingPowerWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 6.0f}, DvarLimits{.value = {1.0f, FLT_MAX}}, 0x84000, "The width of a bullet tracer when using StoppingPower bullets", &tracer_stoppingPowerWidth},
    {"tracer_thermalWidthMult", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.1f, FLT_MAX}}, 0x84000, "The multiplier applied to the base width when viewed in thermal vision", &tracer_thermalWidthMult},
    {"vehHelicopterAlwaysFaceCameraRate", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.1f, FLT_MAX}}, 0x84000, "How quickly the helicopter catches up to the camera.", &vehHelicopterAlwaysFaceCameraRate},
    {"vehHelicopterJitterJerkyness", DVAR_TYPE_FLOAT, DvarValue{.value = 0.3f}, DvarLimits{.value = {0.0001f, FLT_MAX}}, 0x84000, "Specifies how jerky the tilt jitter should be", &vehHelicopterJitterJerkyness},
    {"vehHudLineWidth", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &vehHudLineWidth},
    {"vehHudReticleBouncingSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &vehHudReticleBouncingSpeed},
    {"vehHudReticlePipOnAStickCenterCircle", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &vehHudReticlePipOnAStickCenterCircle},
    {"vehHudReticlePipOnAStickCenterCircleBuffer", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &vehHudReticlePipOnAStickCenterCircleBuffer},
    {"vehHudReticlePipOnAStickMovingCircle", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &vehHudReticlePipOnAStickMovingCircle},
    {"vehHudReticlePipOnAStickMovingCircleBuffer", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &vehHudReticlePipOnAStickMovingCircleBuffer},
    {"player_floatSpeed", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {-10000.0f, 10000.0f}}, 0x84000, "The speed at which the player will float up to the top of the water", &player_floatSpeed},
    {"player_turnRateScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &player_turnRateScale},
    {"player_waistWaterFrictionScale", DVAR_TYPE_FLOAT, DvarValue{.value = 1.7f}, DvarLimits{.value = {0.0f, 5.0f}}, 0x84000, "Scales the player's friction in waist deep water.", &player_waistWaterFrictionScale},
    {"bg_afterLifeGravityScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.45f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x84000, "Zombies DLC2 afterlife gravity scale", &bg_afterLifeGravityScale},
    {"bg_maxWeaponAnimScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.66f}, DvarLimits{.value = {0.0f, 3.0f}}, 0x84000, "The amount which weapon timers can cause player animations to scale their playback speed by", &bg_maxWeaponAnimScale},
    {"bg_weaponBobAmplitudeBase", DVAR_TYPE_FLOAT, DvarValue{.value = 0.16f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "The base speed-based weapon bob amplitude", &bg_weaponBobAmplitudeBase},
    {"drawEntityCountSize", DVAR_TYPE_FLOAT, DvarValue{.value = 32.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &drawEntityCountSize},
    {"drawKillcamDataSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &drawKillcamDataSize},
    {"drawServerBandwidthSize", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &drawServerBandwidthSize},
    {"glassExtraAngVelocity", DVAR_TYPE_FLOAT, DvarValue{.value = 4.0f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x84000, "Additional random extra angular velocity to the shards when shattering.", &glassExtraAngVelocity},
    {"glassExtraLinVelocity", DVAR_TYPE_FLOAT, DvarValue{.value = 4.0f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x84000, "Additional random extra linear velocity when cracked glass times out.", &glassExtraLinVelocity},
    {"glassForceAttenuation", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x84000, "Attenuation of the force as the shard is farther from the hit position.", &glassForceAttenuation},
    {"glassForceMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.1f, 100.0f}}, 0x84000, "Multiplier of the force to apply to shards.", &glassForceMultiplier},
    {"glassForceOriginMult", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 10.0f}}, 0x84000, "Multiplier of the distance of the origin of the shards spread point - the smaller it is, closer to the glass then the shards will spread to the sides. The farther it is the shards will fly in the same direction.", &glassForceOriginMult},
    {"glassLinVelMultiplier", DVAR_TYPE_FLOAT, DvarValue{.value = 250.0f}, DvarLimits{.value = {0.0f, 10000.0f}}, 0x84000, "Multiplier of the linear velocity to apply to shards when breaking.", &glassLinVelMultiplier},
    {"glassLowLodDist", DVAR_TYPE_FLOAT, DvarValue{.value = 450.0f}, DvarLimits{.value = {10.0f, 100000.0f}}, 0x84000, "Adjusted (by fov) distance to switch to low glass lod", &glassLowLodDist},
    {"glassMaxShardLife", DVAR_TYPE_FLOAT, DvarValue{.value = 3.0f}, DvarLimits{.value = {0.0f, 1000.0f}}, 0x84000, "Maximum life time of a shard that is contolled by the glass physics", &glassMaxShardLife},
    {"hud_fade_ammodisplay", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x84000, "The time for the ammo display to fade in seconds", &hud_fade_ammodisplay},
    {"hud_fade_compass", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &hud_fade_compass},
    {"hud_fade_healthbar", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x84000, "The time for the health bar to fade in seconds", &hud_fade_healthbar},
    {"hud_fade_offhand", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x84000, "The time for the offhand weapons to fade in seconds", &hud_fade_offhand},
    {"hud_fade_sprint", DVAR_TYPE_FLOAT, DvarValue{.value = 1.7f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x84000, "The time for the sprint meter to fade in seconds", &hud_fade_sprint},
    {"hud_fade_vehiclecontrols", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x84000, "The time for the vehicle controls to fade in seconds", &hud_fade_vehiclecontrols},
    {"hud_flash_period_offhand", DVAR_TYPE_FLOAT, DvarValue{.value = 0.5f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x84000, "Offhand weapons flash period on changing weapon", &hud_flash_period_offhand},
    {"hud_flash_time_offhand", DVAR_TYPE_FLOAT, DvarValue{.value = 2.0f}, DvarLimits{.value = {0.0f, 30.0f}}, 0x84000, "Offhand weapons flash duration on changing weapon", &hud_flash_time_offhand},
    {"sm_lightScore_eyeProjectDist", DVAR_TYPE_FLOAT, DvarValue{.value = 64.0f}, DvarLimits{.value = {0.0f, 1024.0f}}, 0x84000, "When picking shadows for primary lights, measure distance from a point this far in front of the camera.", &sm_lightScore_eyeProjectDist},
    {"sm_lightScore_spotProjectFrac", DVAR_TYPE_FLOAT, DvarValue{.value = 0.125f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x84000, "When picking shadows for primary lights, measure distance to a point this fraction of the light's radius along it's shadow direction.", &sm_lightScore_spotProjectFrac},
    {"sm_polygonOffsetScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &sm_polygonOffsetScale},
    {"sm_spotPolygonOffsetBias", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &sm_spotPolygonOffsetBias},
    {"sm_spotPolygonOffsetScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &sm_spotPolygonOffsetScale},
    {"sm_sunPolygonOffsetBias", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &sm_sunPolygonOffsetBias},
    {"sm_sunPolygonOffsetScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &sm_sunPolygonOffsetScale},
    {"turret_placement_feet_trace_dist_z", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Max distance for a foot to be considered touching the ground", &turret_placement_feet_trace_dist_z},
    {"turret_placement_trace_dist", DVAR_TYPE_FLOAT, DvarValue{.value = 42.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Distance along the trace axis where the turret will attempt to position itself", &turret_placement_trace_dist},
    {"turret_placement_trace_dist_zm", DVAR_TYPE_FLOAT, DvarValue{.value = 42.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Distance along the trace axis where the turret will attempt to position itself (zombies)", &turret_placement_trace_dist_zm},
    {"turret_placement_trace_min_normal", DVAR_TYPE_FLOAT, DvarValue{.value = 0.7f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Minimum normal to accept a turret position", &turret_placement_trace_min_normal},
    {"turret_placement_trace_pitch", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Pitch used for the trace axis", &turret_placement_trace_pitch},
    {"turret_placement_trace_radius_canon_safety", DVAR_TYPE_FLOAT, DvarValue{.value = 5.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Extra radius used in the forward direction to compensate for the canon length", &turret_placement_trace_radius_canon_safety},
    {"ai_accu_player_lateral_speed", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ai_accu_player_lateral_speed},
    {"riotshield_placement_foffset", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Forward offset of riotshield placeament.  Scales how far infront of player origin to trace and place", &riotshield_placement_foffset},
    {"riotshield_placement_maxs", DVAR_TYPE_FLOAT, DvarValue{.value = 50.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "maxs of the bound used for the placement trace", &riotshield_placement_maxs},
    {"weaponCamoLodDist", DVAR_TYPE_FLOAT, DvarValue{.value = 1250.0f}, DvarLimits{.value = {10.0f, 100000.0f}}, 0x84000, "Distance to stop drawing the weapon camo.", &weaponCamoLodDist},
    {"weaponClanTagLodDist", DVAR_TYPE_FLOAT, DvarValue{.value = 300.0f}, DvarLimits{.value = {10.0f, 100000.0f}}, 0x84000, "Distance to stop drawing the weapon clan tag.", &weaponClanTagLodDist},
    {"weaponClanTagShieldLodDist", DVAR_TYPE_FLOAT, DvarValue{.value = 1000.0f}, DvarLimits{.value = {10.0f, 100000.0f}}, 0x84000, "Distance to stop drawing the weapon clan tag for the riot shield.", &weaponClanTagShieldLodDist},
    {"weaponEmblemLodDist", DVAR_TYPE_FLOAT, DvarValue{.value = 300.0f}, DvarLimits{.value = {10.0f, 100000.0f}}, 0x84000, "Distance to stop drawing the weapon emblem.", &weaponEmblemLodDist},
    {"weaponEmblemShieldLodDist", DVAR_TYPE_FLOAT, DvarValue{.value = 1000.0f}, DvarLimits{.value = {10.0f, 100000.0f}}, 0x84000, "Distance to stop drawing the weapon emblem for the riot shield.", &weaponEmblemShieldLodDist},
    {"modPrvAnimDumpInTime", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &modPrvAnimDumpInTime},
    {"modPrvAnimDumpOutTime", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &modPrvAnimDumpOutTime},
    {"shardShatterSizeLimitScale", DVAR_TYPE_FLOAT, DvarValue{.value = 0.2f}, DvarLimits{.value = {0.01f, 1.0f}}, 0x84000, "Scale of maxShardSize & minShardSize when shattering a shard.", &shardShatterSizeLimitScale},
    {"lowAmmoWarningPulseFreq", DVAR_TYPE_FLOAT, DvarValue{.value = 1.7f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Frequency of the pulse (oscilation between the 2 colors)", &lowAmmoWarningPulseFreq},
    {"lowAmmoWarningPulseMax", DVAR_TYPE_FLOAT, DvarValue{.value = 1.5f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Min of oscilation range: 0 is color1 and 1.0 is color2.  Can be < 0, and the wave will clip at 0.", &lowAmmoWarningPulseMax},
    {"lowAmmoWarningPulseMin", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, 1.0f}}, 0x84000, "Max of oscilation range: 0 is color1 and 1.0 is color2.  Can be > 1.0, and the wave will clip at 1.0.", &lowAmmoWarningPulseMin},
    {"facepaintLodDist", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &facepaintLodDist},
    {"fudgefactor", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &fudgefactor},
    {"lastStandSwayAccel", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &lastStandSwayAccel},
    {"lastStandSwayMaxDrift", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &lastStandSwayMaxDrift},
    {"narrowShardRatio", DVAR_TYPE_FLOAT, DvarValue{.value = 3.0f}, DvarLimits{.value = {1.0f, 1000.0f}}, 0x84000, "minimum ratio between a shard's local bbox edges or between the shard's bbox area vs the shard's area to cause the shard to be rejected", &narrowShardRatio},
    {"shatterFxMaxDist", DVAR_TYPE_FLOAT, DvarValue{.value = 55.0f}, DvarLimits{.value = {1.0f, 1000.0f}}, 0x84000, "Distance between FX spawning points along the window edges", &shatterFxMaxDist},
    {"shatterFxMinEdgeLength", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {1.0f, 1000.0f}}, 0x84000, "Minimum length that the window edge has to be to have a shatter fx spawned on it.", &shatterFxMinEdgeLength},
    {"shrapnelSpanCylinderHeight", DVAR_TYPE_FLOAT, DvarValue{.value = 10.0f}, DvarLimits{.value = {1.0f, 1000.0f}}, 0x84000, "Height of the 360 degree span for shrapnel radius explosion type (bouncing betty).", &shrapnelSpanCylinderHeight},
    {"vehicle_perk_boost_duration_seconds", DVAR_TYPE_FLOAT, DvarValue{.value = 0.74f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x84000, "Vehicle perk boost duration in seconds.", &vehicle_perk_boost_duration_seconds},
    {"cg_adsZoomToggleStyle", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 1}}, 0x84000, "Style of zoom toggle - 0=oscillate, 1=rotate", &cg_adsZoomToggleStyle},
    {"cg_bloodLimit", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_bloodLimit},
    {"cg_bloodLimitMsec", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_bloodLimitMsec},
    {"cg_cameraVzoomToggleTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_cameraVzoomToggleTime},
    {"cg_chatHeight", DVAR_TYPE_INT, DvarValue{.integer = 8}, DvarLimits{.integer = {0, 8}}, 0x84000, "The font height of a chat message", &cg_chatHeight},
    {"cg_chatTime", DVAR_TYPE_INT, DvarValue{.integer = 12000}, DvarLimits{.integer = {0, 60000}}, 0x84000, "The amount of time that a chat message is visible", &cg_chatTime},
    {"cg_deathScreenFadeInTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_deathScreenFadeInTime},
    {"cg_deathScreenFadeOutTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_deathScreenFadeOutTime},
    {"cg_gameBoldMessageWidth", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_gameBoldMessageWidth},
    {"cg_gameMessageWidth", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_gameMessageWidth},
    {"cg_hintFadeTime", DVAR_TYPE_INT, DvarValue{.integer = 100}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "Time in milliseconds for the cursor hint to fade", &cg_hintFadeTime},
    {"cg_hudDamageDirectionalIconTime", DVAR_TYPE_INT, DvarValue{.integer = 1000}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "The amount of time for the damage icon to stay on screen after damage is taken", &cg_hudDamageDirectionalIconTime},
    {"cg_hudDamageIconTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_hudDamageIconTime},
    {"cg_invalidCmdHintBlinkInterval", DVAR_TYPE_INT, DvarValue{.integer = 600}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "Blink rate of an invalid command hint", &cg_invalidCmdHintBlinkInterval},
    {"cg_invalidCmdHintDuration", DVAR_TYPE_INT, DvarValue{.integer = 1800}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "Duration of an invalid command hint", &cg_invalidCmdHintDuration},
    {"cg_objectiveListWrapCountStandard", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_objectiveListWrapCountStandard},
    {"cg_objectiveListWrapCountWidescreen", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_objectiveListWrapCountWidescreen},
    {"cg_overheadNamesFont", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_overheadNamesFont},
    {"cg_rangeFinderActiveReticleIndex", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_rangeFinderActiveReticleIndex},
    {"cg_rangeFinderColorChangeDelay", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_rangeFinderColorChangeDelay},
    {"cg_rangeFinderDefaultReticleIndex", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_rangeFinderDefaultReticleIndex},
    {"cg_scoreboardBannerHeight", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_scoreboardBannerHeight},
    {"cg_scoreboardFont", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_scoreboardFont},
    {"cg_scoreboardItemHeight", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_scoreboardItemHeight},
    {"cg_scoreboardScrollStep", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_scoreboardScrollStep},
    {"cg_ScoresPing_Interval", DVAR_TYPE_INT, DvarValue{.integer = 100}, DvarLimits{.integer = {1, 500}}, 0x84000, "Number of milliseconds each bar represents", &cg_ScoresPing_Interval},
    {"cg_ScoresPing_MaxBars", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_ScoresPing_MaxBars},
    {"cg_seatHintFadeTime", DVAR_TYPE_INT, DvarValue{.integer = 2000}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "Time in milliseconds for the seat hint to fade", &cg_seatHintFadeTime},
    {"cg_sensorGrenadeExplosionTrackTimeMs", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_sensorGrenadeExplosionTrackTimeMs},
    {"cg_sensorGrenadeLaserActiveTimeMs", DVAR_TYPE_INT, DvarValue{.integer = 400}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "Duration (ms) for lasers to draw after a pulse", &cg_sensorGrenadeLaserActiveTimeMs},
    {"cg_sensorGrenadePulsePeriodMs", DVAR_TYPE_INT, DvarValue{.integer = 800}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "How often (ms) sensor grenade pulses to trigger its targeting lasers (LASERS!)", &cg_sensorGrenadePulsePeriodMs},
    {"cg_showmiss", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2}}, 0x84000, "Show prediction errors", &cg_showmiss},
    {"cg_subtitleMinTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_subtitleMinTime},
    {"cg_weaponCycleDelay", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cg_weaponCycleDelay},
    {"snd_levelFadeTime", DVAR_TYPE_INT, DvarValue{.integer = 250}, DvarLimits{.integer = {0, 5000}}, 0x84000, "The amount of time in milliseconds for all audio to fade in at the start of a level", &snd_levelFadeTime},
    {"r_cache_shadowable_lights", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &r_cache_shadowable_lights},
    {"r_clear", DVAR_TYPE_INT, DvarValue{.integer = 2}, DvarLimits{.integer = {0, 4}}, 0x84000, "", &r_clear},
    {"r_pixelShaderGPRReallocation", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &r_pixelShaderGPRReallocation},
    {"r_polygonOffsetBiasInt", DVAR_TYPE_INT, DvarValue{.integer = -256}, DvarLimits{.integer = {-4096, 0}}, 0x84000, "Offset bias for decal polygons; bigger values z-fight less but poke through walls more", &r_polygonOffsetBiasInt},
    {"phys_ai_collision_mode", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 1}}, 0x84000, "phys ai collision mode", &phys_ai_collision_mode},
    {"phys_msecStep", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 1000}}, 0x84000, "Physics simulation update increment in milliseconds", &phys_msecStep},
    {"phys_player_collision_mode", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 1}}, 0x84000, "phys player collision mode", &phys_player_collision_mode},
    {"g_bDebugRenderMeshType", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2}}, 0x84000, "Render bullet collision type", &g_bDebugRenderMeshType},
    {"g_changelevel_time", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &g_changelevel_time},
    {"g_deathDelay", DVAR_TYPE_INT, DvarValue{.integer = 4000}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "Delay a level restart on death", &g_deathDelay},
    {"g_inactivity", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "Time delay before player is kicked for inactivity", &g_inactivity},
    {"g_playerRespawnTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 20000}}, 0x84000, "Time for player to respawn in milliseconds", &g_playerRespawnTime},
    {"g_useholdtime", DVAR_TYPE_INT, DvarValue{.integer = 250}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "The time to hold down the 'use' button to activate a 'use' command", &g_useholdtime},
    {"g_voiceChatTalkingDuration", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 10000}}, 0x84000, "Time after the last talk packet was received that the player is considered by the\nserver to still be talking in milliseconds", &g_voiceChatTalkingDuration},
    {"compassObjectiveNumRings", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &compassObjectiveNumRings},
    {"compassObjectiveRingTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &compassObjectiveRingTime},
    {"compassPartialType", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &compassPartialType},
    {"cl_avidemo", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cl_avidemo},
    {"cl_dblTapMaxDelayTime", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 5000}}, 0x84000, "The maximum amount of time (ms) between button presses to be considered a double tap", &cl_dblTapMaxDelayTime},
    {"cl_dblTapMaxHoldTime", DVAR_TYPE_INT, DvarValue{.integer = 500}, DvarLimits{.integer = {0, 5000}}, 0x84000, "The maximum amount of time (ms) the player can hold the button to be considered a double tap", &cl_dblTapMaxHoldTime},
    {"cl_dtpHoldTime", DVAR_TYPE_INT, DvarValue{.integer = 200}, DvarLimits{.integer = {0, 1000}}, 0x84000, "The time to hold the stance button while sprinting before the player dives to prone", &cl_dtpHoldTime},
    {"cl_maxpackets", DVAR_TYPE_INT, DvarValue{.integer = 30}, DvarLimits{.integer = {15, 100}}, 0x84000, "Maximum number of packets sent per frame", &cl_maxpackets},
    {"cl_packetdup", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {0, 5}}, 0x84000, "Enable packet duplication", &cl_packetdup},
    {"cl_serverStatusResendTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cl_serverStatusResendTime},
    {"cl_shownet", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {-2, 4}}, 0x84000, "Display network debugging information", &cl_shownet},
    {"cl_socketpool_size", DVAR_TYPE_INT, DvarValue{.integer = 10}, DvarLimits{.integer = {0, 50}}, 0x84000, "Number of sockets to use for server browser socket pool", &cl_socketpool_size},
    {"cl_stanceHoldTime", DVAR_TYPE_INT, DvarValue{.integer = 300}, DvarLimits{.integer = {0, 1000}}, 0x84000, "The time to hold the stance button before the player goes prone", &cl_stanceHoldTime},
    {"cl_viewport_lerptime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cl_viewport_lerptime},
    {"cl_weapNextHoldTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &cl_weapNextHoldTime},
    {"con_miniconlines", DVAR_TYPE_INT, DvarValue{.integer = 5}, DvarLimits{.integer = {1, 100}}, 0x84000, "", &con_miniconlines},
    {"con_typewriterDecayDuration", DVAR_TYPE_INT, DvarValue{.integer = 1000}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &con_typewriterDecayDuration},
    {"con_typewriterDecayStartTime", DVAR_TYPE_INT, DvarValue{.integer = 4000}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &con_typewriterDecayStartTime},
    {"con_typewriterPrintSpeed", DVAR_TYPE_INT, DvarValue{.integer = 40}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &con_typewriterPrintSpeed},
    {"ui_blurTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &ui_blurTime},
    {"ui_buildSize", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &ui_buildSize},
    {"ui_cinematicsTimestamp", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &ui_cinematicsTimestamp},
    {"ui_dropdownListMax", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &ui_dropdownListMax},
    {"ui_dropdownMax", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &ui_dropdownMax},
    {"ui_saveMessageMinTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &ui_saveMessageMinTime},
    {"sv_kickBanTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &sv_kickBanTime},
    {"sv_maxHappyPingTime", DVAR_TYPE_INT, DvarValue{.integer = 400}, DvarLimits{.integer = {0, 999}}, 0x84000, "Max ping that a player can have that we consider acceptable when calculating if the server is swamped", &sv_maxHappyPingTime},
    {"sv_maxRate", DVAR_TYPE_INT, DvarValue{.integer = 5000}, DvarLimits{.integer = {1000, 25000}}, 0x84000, "Maximum byte rate (per second)", &sv_maxRate},
    {"sv_padPackets", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "add nop bytes to messages", &sv_padPackets},
    {"sv_printMessageSize", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &sv_printMessageSize},
    {"vehControlMode", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &vehControlMode},
    {"vehHudReticleBouncingDiamondSize", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &vehHudReticleBouncingDiamondSize},
    {"vehHudReticleBouncingRadius", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &vehHudReticleBouncingRadius},
    {"vehRecenterDelay", DVAR_TYPE_INT, DvarValue{.integer = 2700}, DvarLimits{.integer = {0, 10000}}, 0x84000, "Specifies a delay in msec, before triggering the camera auto-centering functionality in idle mode", &vehRecenterDelay},
    {"hud_deathQuoteFadeTime", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &hud_deathQuoteFadeTime},
    {"com_attractmodeduration", DVAR_TYPE_INT, DvarValue{.integer = 90}, DvarLimits{.integer = {0, 120}}, 0x84000, "Time when controller is unused before attract mode is enabled", &com_attractmodeduration},
    {"com_maxFrameTime", DVAR_TYPE_INT, DvarValue{.integer = 100}, DvarLimits{.integer = {50, 5000}}, 0x84000, "Time slows down if a frame takes longer than this many milliseconds", &com_maxFrameTime},
    {"com_voip_disable_threshold", DVAR_TYPE_INT, DvarValue{.integer = 1200}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "Message size at which voip becomes disabled", &com_voip_disable_threshold},
    {"net_profile", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2}}, 0x84000, "Profile network performance", &net_profile},
    {"net_showprofile", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 3}}, 0x84000, "Show network profiling display", &net_showprofile},
    {"render_bpi_env_collision", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 5000}}, 0x84000, "render bpi_env collision", &render_bpi_env_collision},
    {"friendlyNameSplitScreenFontSize", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &friendlyNameSplitScreenFontSize},
    {"test_levels_selection", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &test_levels_selection},
    {"demo_drawdebuginformation", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 4}}, 0x84000, "Used to draw debug information.", &demo_drawdebuginformation},
    {"demo_profiling", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &demo_profiling},
    {"party_debug", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "Debug party functionality", &party_debug},
    {"party_debugMembers", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 3}}, 0x84000, "Display debug data about member reading and writing, 1 - writing, 2 - reading, 3 - both", &party_debugMembers},
    {"ragdoll_max_simulating", DVAR_TYPE_INT, DvarValue{.integer = 16}, DvarLimits{.integer = {0, 32}}, 0x84000, "Max number of simultaneous active ragdolls", &ragdoll_max_simulating},
    {"dvar_maxCallbackTimeMS", DVAR_TYPE_INT, DvarValue{.integer = 10}, DvarLimits{.integer = {0, INT_MAX}}, 0x84000, "Max ms to spend doing dvar modified callbacks", &dvar_maxCallbackTimeMS},
    {"emblem_scroll_delay_first", DVAR_TYPE_INT, DvarValue{.integer = 150}, DvarLimits{.integer = {0, 1000}}, 0x84000, "", &emblem_scroll_delay_first},
    {"emblem_scroll_delay_rest", DVAR_TYPE_INT, DvarValue{.integer = 50}, DvarLimits{.integer = {0, 1000}}, 0x84000, "", &emblem_scroll_delay_rest},
    {"freeBuffersDelay", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &freeBuffersDelay},
    {"gpad_menu_scroll_delay_first", DVAR_TYPE_INT, DvarValue{.integer = 420}, DvarLimits{.integer = {0, 1000}}, 0x84000, "", &gpad_menu_scroll_delay_first},
    {"gpad_menu_scroll_delay_rest", DVAR_TYPE_INT, DvarValue{.integer = 210}, DvarLimits{.integer = {0, 1000}}, 0x84000, "", &gpad_menu_scroll_delay_rest},
    {"maxAttachmentsPerWeapon", DVAR_TYPE_INT, DvarValue{.integer = 2}, DvarLimits{.integer = {0, 255}}, 0x84000, "Max attachments allowed for a weapon", &maxAttachmentsPerWeapon},
    {"maxGlassShatters", DVAR_TYPE_INT, DvarValue{.integer = 2}, DvarLimits{.integer = {1, 999}}, 0x84000, "Max number of glass shatters that can happen in a single frame", &maxGlassShatters},
    {"showpackets", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2}}, 0x84000, "Show packets", &showpackets},
    {"tickerStandardWidth", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &tickerStandardWidth},
    {"tickerWidescreenWidth", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &tickerWidescreenWidth},
    {"uiscript_debug", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 2}}, 0x84000, "spam debug info for the ui script", &uiscript_debug},
    {"xanim_monitorEnt", DVAR_TYPE_INT, DvarValue{.integer = -1}, DvarLimits{.integer = {-1, 1023}}, 0x84000, "If filter is set to send a single entity, this defines the entity number to send", &xanim_monitorEnt},
    {"xanim_monitorFilter", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {INT_MIN, INT_MAX}}, 0x84000, "", &xanim_monitorFilter},
    {"cg_rangeFinderDefaultDisplayStr", DVAR_TYPE_STRING, DvarValue{.string = "----"}, NO_DOMAIN, 0x84000, "Default string to display on the range finder attachment when it is not active.", &cg_rangeFinderDefaultDisplayStr},
    {"snd_assert_on_animation_prime", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "assert if animation primes this alias", &snd_assert_on_animation_prime},
    {"snd_assert_on_duck_stop", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "assert when duck stopped which matches this name", &snd_assert_on_duck_stop},
    {"snd_assert_on_enqueue", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "assert if played alias is put into q", &snd_assert_on_enqueue},
    {"snd_assert_on_play", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "assert if played alias", &snd_assert_on_play},
    {"snd_assert_on_stop", DVAR_TYPE_STRING, DvarValue{.string = " "}, NO_DOMAIN, 0x84000, "assert if stopped alias", &snd_assert_on_stop},
    {"snd_debug_alias_filter", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "only allow aliases containing this string to trigger", &snd_debug_alias_filter},
    {"snd_debug_context_type", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "enable debug context type", &snd_debug_context_type},
    {"snd_debug_context_value", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "enable debug context value", &snd_debug_context_value},
    {"snd_debug_duck", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "enable debug duck", &snd_debug_duck},
    {"snd_gfutz_override", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "override gfutz", &snd_gfutz_override},
    {"snd_master_override", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "overide current master", &snd_master_override},
    {"snd_mute_alias_substring", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "mute alias with not matching substring", &snd_mute_alias_substring},
    {"snd_reverb_override", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "overide current verb", &snd_reverb_override},
    {"snd_solo_alias_substring", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "mute alias with matching substring", &snd_solo_alias_substring},
    {"snd_start_alias", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "start sound", &snd_start_alias},
    {"snd_stop_alias", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "stop sound", &snd_stop_alias},
    {"snd_voice_duck_override", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "overide current voice duck patch", &snd_voice_duck_override},
    {"con_default_console_filter", DVAR_TYPE_STRING, DvarValue{.string = "*"}, NO_DOMAIN, 0x84000, "Default channel filter for the console destination.", &con_default_console_filter},
    {"bg_weaponleftbone", DVAR_TYPE_STRING, DvarValue{.string = "tag_weapon_left"}, NO_DOMAIN, 0x84000, "Left hand weapon bone name", &bg_weaponleftbone},
    {"bg_weaponrightbone", DVAR_TYPE_STRING, DvarValue{.string = "tag_weapon_right"}, NO_DOMAIN, 0x84000, "Right handed weapon bone name", &bg_weaponrightbone},
    {"riotshield_carry_model", DVAR_TYPE_STRING, DvarValue{.string = "q7_wpn_shield_carry_world"}, NO_DOMAIN, 0x84000, "Riotshield carry model name", &riotshield_carry_model},
    {"riotshield_stowed_model", DVAR_TYPE_STRING, DvarValue{.string = "q7_wpn_shield_stow_world"}, NO_DOMAIN, 0x84000, "Riotshield stowed model name", &riotshield_stowed_model},
    {"modPrvCurrAndMaxFrameIndexes", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "", &modPrvCurrAndMaxFrameIndexes},
    {"test_levels_bsps", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "", &test_levels_bsps},
    {"test_levels_choices", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "", &test_levels_choices},
    {"test_levels_names", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "", &test_levels_names},
    {"flameVar_editingFlameTable", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "", &flameVar_editingFlameTable},
    {"flameVar_lastFlameTable", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x84000, "", &flameVar_lastFlameTable},
    {"cg_animInfoCornerOffset", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_animInfoCornerOffset},
    {"cg_debugEllipsesOffset", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_debugEllipsesOffset},
    {"cg_debugInfoCornerOffset", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_debugInfoCornerOffset},
    {"cg_hudChatIntermissionPosition", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudChatIntermissionPosition},
    {"cg_hudChatPosition", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudChatPosition},
    {"cg_hudSayPosition", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudSayPosition},
    {"cg_hudVotePosition", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &cg_hudVotePosition},
    {"ui_buildLocation", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {-40.0f, 20.0f}}, DvarLimits{.vector = {-10000.0f, 10000.0f}}, 0x84000, "Where to draw the build number", &ui_buildLocation},
    {"drawEntityCountPos", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &drawEntityCountPos},
    {"drawKillcamDataPos", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &drawKillcamDataPos},
    {"drawServerBandwidthPos", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &drawServerBandwidthPos},
    {"glassCrackedDamageRateRange", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {1.0f, 10.0f}}, DvarLimits{.vector = {0.0f, 10000.0f}}, 0x84000, "Range of the rate a cracked glass looses health points", &glassCrackedDamageRateRange},
    {"shardEdgeSize", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.02f, 0.15f}}, DvarLimits{.vector = {0.0f, 0.3f}}, 0x84000, "Range of the new shard edge length as a fraction of the total shard edges lengths", &shardEdgeSize},
    {"shardSplitDir", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {30.0f, 60.0f}}, DvarLimits{.vector = {0.0f, 180.0f}}, 0x84000, "Angle range of the first edge of the shard", &shardSplitDir},
    {"shardSplitDir2", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {10.0f, 30.0f}}, DvarLimits{.vector = {0.0f, 180.0f}}, 0x84000, "Angle range of the next edges of the shard", &shardSplitDir2},
    {"timeUntilDropRange", DVAR_TYPE_FLOAT_2, DvarValue{.vector = {0.25f, 1.0f}}, DvarLimits{.vector = {0.0f, 10.0f}}, 0x84000, "Range of how much time a glass shard will stay on the frame before falling", &timeUntilDropRange},
    {"compassCoords", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {740.0f, 3590.0f, 400.0f}}, DvarLimits{.vector = {0.0f, FLT_MAX}}, 0x84000, "x = North-South coord base value, \ny = East-West coord base value, \nz = scale (game units per coord unit)", &compassCoords},
    {"player_AimBlend_Back_Low", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.0f, 0.3f, 0.5f}}, DvarLimits{.vector = {-1.0f, 1.0f}}, 0x84000, "3rd person player view aim blend - lower back", &player_AimBlend_Back_Low},
    {"player_AimBlend_Back_Mid", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.1f, 0.2f, 0.5f}}, DvarLimits{.vector = {-1.0f, 1.0f}}, 0x84000, "3rd person player view aim blend - mid back", &player_AimBlend_Back_Mid},
    {"player_AimBlend_Back_Up", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.5f, 0.1f, -0.6f}}, DvarLimits{.vector = {-1.0f, 1.0f}}, 0x84000, "3rd person player view aim blend - upper back", &player_AimBlend_Back_Up},
    {"player_AimBlend_Head", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.0f, 0.0f, 0.0f}}, DvarLimits{.vector = {-1.0f, 1.0f}}, 0x84000, "3rd person player view aim blend - head", &player_AimBlend_Head},
    {"player_AimBlend_Neck", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.3f, 0.3f, 0.0f}}, DvarLimits{.vector = {-1.0f, 1.0f}}, 0x84000, "3rd person player view aim blend - neck", &player_AimBlend_Neck},
    {"player_AimBlend_Pelvis", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {0.4f, 0.4f, 0.0f}}, DvarLimits{.vector = {-1.0f, 1.0f}}, 0x84000, "3rd person player view aim blend - pelvis", &player_AimBlend_Pelvis},
    {"turret_placement_feet_offset", DVAR_TYPE_FLOAT_3, DvarValue{.vector = {17.0f, 20.0f, 10.0f}}, DvarLimits{.vector = {0.0f, FLT_MAX}}, 0x84000, "Position of the feet from the center axis.", &turret_placement_feet_offset},
    {"cg_hudGrenadeIndicatorStartColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &cg_hudGrenadeIndicatorStartColor},
    {"cg_hudGrenadeIndicatorTargetColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &cg_hudGrenadeIndicatorTargetColor},
    {"cg_sprintMeterDisabledColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.8f, 0.1f, 0.1f, 0.2f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The color of the sprint meter when the sprint meter is disabled", &cg_sprintMeterDisabledColor},
    {"cg_sprintMeterEmptyColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.7f, 0.5f, 0.2f, 0.8f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The color of the sprint meter when the sprint meter is empty", &cg_sprintMeterEmptyColor},
    {"cg_sprintMeterFullColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.8f, 0.8f, 0.8f, 0.8f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The color of the sprint meter when the sprint meter is full", &cg_sprintMeterFullColor},
    {"con_inputBoxColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.25f, 0.25f, 0.2f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_inputBoxColor},
    {"con_inputHintBoxColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.4f, 0.4f, 0.35f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_inputHintBoxColor},
    {"con_outputBarColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 0.95f, 0.6f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_outputBarColor},
    {"con_outputSliderColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.15f, 0.15f, 0.1f, 0.6f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_outputSliderColor},
    {"con_outputWindowColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.35f, 0.35f, 0.3f, 0.75f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_outputWindowColor},
    {"con_typewriterColorGlowCheckpoint", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.6f, 0.5f, 0.6f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_typewriterColorGlowCheckpoint},
    {"con_typewriterColorGlowCompleted", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.0f, 0.3f, 0.8f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_typewriterColorGlowCompleted},
    {"con_typewriterColorGlowFailed", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.8f, 0.0f, 0.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_typewriterColorGlowFailed},
    {"con_typewriterColorGlowUpdated", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.0f, 0.6f, 0.18f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &con_typewriterColorGlowUpdated},
    {"ui_fxFontTweaks", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.0f, 0.0f, 0.0f, 0.0f}}, DvarLimits{.vector = {-FLT_MAX, FLT_MAX}}, 0x84000, "", &ui_fxFontTweaks},
    {"tracer_explosiveColor1", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.0f, 0.0f, 0.0f, 0.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 1st color of a bullet tracer when using explosive bullets", &tracer_explosiveColor1},
    {"tracer_explosiveColor2", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 2nd color of a bullet tracer when using explosive bullets", &tracer_explosiveColor2},
    {"tracer_explosiveColor3", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 0.0f, 0.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 3rd color of a bullet tracer when using explosive bullets", &tracer_explosiveColor3},
    {"tracer_explosiveColor4", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 0.0f, 0.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 4th color of a bullet tracer when using explosive bullets", &tracer_explosiveColor4},
    {"tracer_explosiveColor5", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 0.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 5th color of a bullet tracer when using explosive bullets", &tracer_explosiveColor5},
    {"tracer_stoppingPowerColor1", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {0.0f, 0.0f, 0.0f, 0.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 1st color of a bullet tracer when using StoppingPower bullets", &tracer_stoppingPowerColor1},
    {"tracer_stoppingPowerColor2", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 2nd color of a bullet tracer when using StoppingPower bullets", &tracer_stoppingPowerColor2},
    {"tracer_stoppingPowerColor3", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 0.0f, 0.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 3rd color of a bullet tracer when using StoppingPower bullets", &tracer_stoppingPowerColor3},
    {"tracer_stoppingPowerColor4", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 0.0f, 0.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 4th color of a bullet tracer when using StoppingPower bullets", &tracer_stoppingPowerColor4},
    {"tracer_stoppingPowerColor5", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 0.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "The 5th color of a bullet tracer when using StoppingPower bullets", &tracer_stoppingPowerColor5},
    {"tracer_stoppingPowerColor6", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &tracer_stoppingPowerColor6},
    {"fshOldItemColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fshOldItemColor},
    {"fsSlotEmptyHiddenColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotEmptyHiddenColor},
    {"fsSlotEmptyMainColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotEmptyMainColor},
    {"fsSlotEmptyShowColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotEmptyShowColor},
    {"fsSlotEmptyShowColorBg", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotEmptyShowColorBg},
    {"fsSlotHighlightedColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotHighlightedColor},
    {"fsSlotHighlightedColorNoSel", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotHighlightedColorNoSel},
    {"fsSlotMainColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotMainColor},
    {"fsSlotNumMainColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsSlotNumMainColor},
    {"fsStarAvgColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsStarAvgColor},
    {"fsStarHighlightColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &fsStarHighlightColor},
    {"friendlyNameFontColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &friendlyNameFontColor},
    {"friendlyNameFontGlowColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &friendlyNameFontGlowColor},
    {"hostileNameFontColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &hostileNameFontColor},
    {"hostileNameFontGlowColor", DVAR_TYPE_FLOAT_4, DvarValue{.vector = {1.0f, 1.0f, 1.0f, 1.0f}}, DvarLimits{.vector = {0.0f, 1.0f}}, 0x84000, "", &hostileNameFontGlowColor},
    {"sv_cheats", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x18, "External Dvar", &sv_cheats},
    {"allClientDvarsEnabled", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x20000, "Allow host to set all client dvars", &allClientDvarsEnabled},
};

// Registers one dvar and stores the returned pointer in the global handle that the row points to.
// The row is const, but the handle it refers to is not, which is how a constant table can fill the
// globals. The handle must not be null because it is written without a check. Running a row again
// assigns the handle again.
void Dvar_RegisterRow(const EngineDvarRow &row)
{
    // Colour rows take a separate path because Dvar_RegisterColor expects four floats while the
    // row holds bytes. Dividing by 255.0f, a float, avoids integer division, which would turn 128
    // into 0. The byte 80 becomes about 0.3137, not the 0.315 written in the table. The row's
    // domain is not passed on here. All other types go to Dvar_RegisterVariant with value and
    // domain unchanged, so the type has to agree with the member that was filled.
    if (row.type == DVAR_TYPE_COLOR) {
        *row.handle = Dvar_RegisterColor(row.name, row.value.color[0] / 255.0f, row.value.color[1] / 255.0f,
                                         row.value.color[2] / 255.0f, row.value.color[3] / 255.0f, row.flags,
                                         row.description);
    } else {
        *row.handle = Dvar_RegisterVariant(row.name, row.type, row.flags, row.value, row.domain, row.description);
    }
}

// Fills all handles in a single pass and has to run before any code reads a dvar through them,
// since they are null until then. It takes no arguments and reports no result, so a failed
// registration would show up only in the handle itself.
void Dvar_RegisterEngineDvars()
{
    // Goes through the table from top to bottom, so registration follows row order and not the
    // order of the handle list above: cg_hudGrenadeIconInScope comes first and
    // allClientDvarsEnabled last. The reference avoids copying each row. The loop covers the full
    // array length, which is why the row count and ENGINE_DVAR_COUNT have to match.
    for (const EngineDvarRow &row : g_engineDvarRows)
        Dvar_RegisterRow(row);
}
