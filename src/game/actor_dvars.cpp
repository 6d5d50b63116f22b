// The AI settings: one registration row a line, in the order the game creates them.
#include "game/actor_dvars.h"

#include <cfloat>
#include <climits>

#include "game/g_dvar_rows.h"
#include "qcommon/dvar_table.h"

// These pointers are null until Actor_RegisterDvars runs. The row of a setting carries the address
// of its pointer, which is how registration hands the dvar back, so a pointer declared here
// without a row would stay null for its readers. The pointers are to const, so code reads a value
// through them but does not write it.
const dvar_t *ai_turnRate;
const dvar_t *ai_useFacingTranslation;
const dvar_t *ai_useLeanRunAnimations;
const dvar_t *ai_useBetterLookahead;
// Lower end of the yaw difference for the slowdown, 0 by default, with ai_slowdownMaxYawDiff at 90
// as the upper one. Both accept 0 to 180 on their own, and neither row ties one to the other, so
// the gap between them can be 0 or negative.
const dvar_t *ai_slowdownMinYawDiff;
const dvar_t *ai_slowdownMaxYawDiff;
// Going by its row, this is the animation rate at ai_slowdownMaxYawDiff. The default of 1
// therefore asks for no slowdown even at the far end; 0.5 would ask for half the rate there.
const dvar_t *ai_slowdownMinRate;
const dvar_t *ai_slowdownRateBlendFactor;
const dvar_t *ai_angularYawEnabled;
const dvar_t *ai_angularYawAccelRate;
// A factor on ai_angularYawAccelRate and not a rate: with that at its default 1200, a factor of 1
// gives a deceleration of 1200 and 2.5 gives 3000, by the formula in its row.
const dvar_t *ai_angularYawDecelFactor;
// One of two switches in these tables that start on; ai_friendlySuppression is the other.
const dvar_t *ai_trim_path_zigzags;
// A distance that its row multiplies by the users of the negotiation: the default 300 with two
// users makes a detour of 600 units worth taking.
const dvar_t *ai_pathNegotiationOverlapCost;
// FLT_MAX as the upper bound means that in practice just the lower bound of 0 limits this one.
const dvar_t *ai_pathChokePointCost;
const dvar_t *g_quadrotorFlyHeight;
// Registered ahead of g_quadrotorFlyHeight although declared after it. Creation follows the rows,
// and the order of these declarations has no effect on it.
const dvar_t *ai_pathRandomPercent;
const dvar_t *ai_noDodge;
// The range stops at 0.9, so the setting cannot reach a factor of 1, which would carry the
// previous direction over in full.
const dvar_t *ai_pathMomentum;
// The near pair defaults to 0.5 up to 800 units and the far pair to 0.1 from 2000 on. The four
// values are limited one by one, so the rows also accept a near range above the far range.
const dvar_t *ai_playerNearAccuracy;
const dvar_t *ai_playerNearRange;
const dvar_t *ai_playerFarAccuracy;
const dvar_t *ai_playerFarRange;
// In milliseconds, so the default means twice a second; 0 is accepted as well.
const dvar_t *ai_threatUpdateInterval;
const dvar_t *ai_foliageSeeThroughDist;
const dvar_t *ai_friendlySuppression;
const dvar_t *ai_friendlySuppressionDist;
const dvar_t *ai_meleeRange;
const dvar_t *ai_meleeWidth;
const dvar_t *ai_meleeHeight;
const dvar_t *ai_meleeDamage;
const dvar_t *ai_maxAttackerCount;
const dvar_t *ai_eventDistFootstep;
const dvar_t *ai_eventDistFootstepLite;
const dvar_t *ai_eventDistNewEnemy;
// One of two event distances with no practical upper bound; ai_eventDistBulletRunning is the
// other, and the remaining thirteen stop at 30000.
const dvar_t *ai_eventDistReact;
const dvar_t *ai_eventDistPain;
const dvar_t *ai_eventDistDeath;
const dvar_t *ai_eventDistExplosion;
const dvar_t *ai_eventDistGrenadePing;
const dvar_t *ai_eventDistProjPing;
// The default of 2048 stands against 128 for ai_eventDistSilencedShot, so a silenced shot has one
// sixteenth of the distance.
const dvar_t *ai_eventDistGunShot;
const dvar_t *ai_eventDistSilencedShot;
const dvar_t *ai_eventDistBullet;
const dvar_t *ai_eventDistBulletRunning;
const dvar_t *ai_eventDistProjImpact;
const dvar_t *ai_eventDistBadPlace;
// Holds an entity number. 0 is a number in its range like any other, so -1 is the value that
// matches no entity.
const dvar_t *g_aiEventDump;
const dvar_t *ai_showNodes;
const dvar_t *ai_showNodesDist;
const dvar_t *ai_showNearestNode;
// An index into s_nodeDrawTypeNames, so 1 is "Double Wide".
const dvar_t *ai_showNodeDrawType;
const dvar_t *ai_showVisData;
const dvar_t *ai_showVisDataDist;
const dvar_t *ai_showPaths;
const dvar_t *ai_showPathFindNodes;
// A threshold in milliseconds and not a switch: by its row, the default 1 shows failed searches
// that took longer than one millisecond.
const dvar_t *ai_showFailedPaths;
const dvar_t *ai_debugFindPath;
const dvar_t *ai_debugFindPathDirect;
// Negative widths are accepted, since the range covers the whole float span.
const dvar_t *ai_debugFindPathWidth;
const dvar_t *ai_debugFindPathLock;
const dvar_t *ai_debugClaimedNodes;
// Also the source of mode names for the entity text: OrientModeName indexes its enumeration with
// an actor's orientation mode, whatever the current value of the setting.
const dvar_t *ai_moveOrientMode;
const dvar_t *ai_ShowCanshootChecks;
const dvar_t *ai_showPotentialThreatDir;
const dvar_t *ai_debugCoverEntityNum;
const dvar_t *ai_showBadPlaces;
const dvar_t *ai_showDodge;
const dvar_t *ai_debugMayMove;
// Read by ShowsVolumes. The entity with this number shows its volumes, and a value above 0 also
// turns them on for the one in ai_debugEntIndex; -1 turns both off.
const dvar_t *ai_showVolume;
// Takes effect in DrawGoals, so it needs a display mode that draws goals and an actor whose code
// goal has a volume.
const dvar_t *ai_showGoalVolumeNodes;
// The range starts at 0, unlike that of ai_showVolume or ai_debugEntIndex, so -1 is not available
// here as a value for no entity.
const dvar_t *ai_debugAnimDeltas;
const dvar_t *ai_debugThreatSelection;
const dvar_t *ai_debugMeleeAttackSpots;
// Selects the actor whose animation tree is shown in mode 7 and, while ai_showVolume is above 0,
// one whose volumes are drawn. The default -1 equals no entity number.
const dvar_t *ai_debugEntIndex;
const dvar_t *g_actorAndVehicleAntilagDebug;

namespace {

using namespace dvar_rows;

// The position of a name is the value of the setting, so a new name goes after the existing ones
// and before the nullptr that ends the list; put in earlier, it would shift the meaning of the
// numbers behind it.
const char *s_nodeDrawTypeNames[] = {"Regular", "Double Wide", "Quadrotor", nullptr};
// The order must follow the orientation mode codes, because OrientModeName looks an actor's mode
// up here: 2 reads "motion" and 6 reads "goal". Position 0 bears the same word that the function
// returns for a mode outside the list.
const char *s_orientModeNames[] = {"invalid", "dont_change", "motion", "enemy", "enemy_or_motion",
                                   "enemy_or_motion_sidestep", "goal", nullptr};


// Type, default and domain of a row must agree: a float takes Float and FloatRange, an integer Int
// and IntRange, and a bool has NO_DOMAIN. The default must lie within the domain, as 0.3 does in
// 0.01 to 0.5 for ai_turnRate. The last field must be the address of the pointer with the same
// name as the row, since a mix-up of two pointers would still compile. Rows are created in the
// order they stand, so moving one changes that order.
const EngineDvarRow s_behaviourRows[] = {
    {"ai_turnRate", DVAR_TYPE_FLOAT, Float(0.3f), FloatRange(0.01f, 0.5f), 0x4080, "turn rate for AI", &ai_turnRate},
    {"ai_useFacingTranslation", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x4080, "whether to use facing to determine direction of translation", &ai_useFacingTranslation},
    {"ai_useLeanRunAnimations", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x4080, "whether to use lean run animations instead of strafes", &ai_useLeanRunAnimations},
    {"ai_useBetterLookahead", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x4080, "improved lookahead; not meant for the multiplayer mode", &ai_useBetterLookahead},
    {"ai_slowdownMinYawDiff", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(0.0f, 180.0f), 0x4080, "min yaw diff before slowdown kicks in", &ai_slowdownMinYawDiff},
    {"ai_slowdownMaxYawDiff", DVAR_TYPE_FLOAT, Float(90.0f), FloatRange(0.0f, 180.0f), 0x4080, "max yaw diff used for slowdown cal", &ai_slowdownMaxYawDiff},
    {"ai_slowdownMinRate", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, 1.0f), 0x4080, "anim rate at ai_slowdownMaxYawDiff", &ai_slowdownMinRate},
    {"ai_slowdownRateBlendFactor", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, 1.0f), 0x4080, "percent of desired rate that goes into final rate", &ai_slowdownRateBlendFactor},
    {"ai_angularYawEnabled", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x4080, "turn on velocity based body rotation", &ai_angularYawEnabled},
    {"ai_angularYawAccelRate", DVAR_TYPE_FLOAT, Float(1200.0f), FloatRange(0.0f, 5000.0f), 0x4080, "yaw acceleration rate", &ai_angularYawAccelRate},
    {"ai_angularYawDecelFactor", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, 5.0f), 0x4080, "yaw deceleration factor (decel rate = factor * accel rate)", &ai_angularYawDecelFactor},
    {"ai_trim_path_zigzags", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x80, "enables/disables the goal nodes pickup logic", &ai_trim_path_zigzags},
    {"ai_pathNegotiationOverlapCost", DVAR_TYPE_FLOAT, Float(300.0f), FloatRange(0.0f, 1000.0f), 0x2080, "The distance AI would travel around to avoid going to a negotiation being used. Multiplied by number of users of the negotiation", &ai_pathNegotiationOverlapCost},
    {"ai_pathChokePointCost", DVAR_TYPE_FLOAT, Float(1024.0f), FloatRange(0.0f, FLT_MAX), 0x2080, "The distance AI would travel around to randomly avoid going through a choke point.", &ai_pathChokePointCost},
    {"ai_pathRandomPercent", DVAR_TYPE_INT, Int(50), IntRange(0, 200), 0x2080, "Amount of random cost percent to add to each path node so AI always take slightly different routes", &ai_pathRandomPercent},
    {"g_quadrotorFlyHeight", DVAR_TYPE_FLOAT, Float(150.0f), FloatRange(0.0f, 5000.0f), 0x1000, "Default fly height of the quadrotors", &g_quadrotorFlyHeight},
    {"ai_noDodge", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x2080, "AI won't dodge to the side", &ai_noDodge},
    {"ai_pathMomentum", DVAR_TYPE_FLOAT, Float(0.78f), FloatRange(0.0f, 0.9f), 0x2080, "Momentum factor for continuing motion in previous direction. 0 for no momentum carry over", &ai_pathMomentum},
    {"ai_playerNearAccuracy", DVAR_TYPE_FLOAT, Float(0.5f), FloatRange(0.0f, 1.0f), 0x2000, "Accuracy for an AI near to a player", &ai_playerNearAccuracy},
    {"ai_playerNearRange", DVAR_TYPE_FLOAT, Float(800.0f), FloatRange(0.0f, FLT_MAX), 0x2000, "Maximum range for AI to use 'near' accuracy", &ai_playerNearRange},
    {"ai_playerFarAccuracy", DVAR_TYPE_FLOAT, Float(0.1f), FloatRange(0.0f, 1.0f), 0x2000, "Accuracy for AI far away from the player", &ai_playerFarAccuracy},
    {"ai_playerFarRange", DVAR_TYPE_FLOAT, Float(2000.0f), FloatRange(0.0f, FLT_MAX), 0x2000, "Minimum range for AI to use 'far' accuracy", &ai_playerFarRange},
    {"ai_threatUpdateInterval", DVAR_TYPE_INT, Int(500), IntRange(0, INT_MAX), 0x2080, "AI target threat update interval in milliseconds", &ai_threatUpdateInterval},
    {"ai_foliageSeeThroughDist", DVAR_TYPE_FLOAT, Float(128.0f), FloatRange(0.0f, FLT_MAX), 0x3080, "Maximum distance AI ignore foliage for sight trace to targets", &ai_foliageSeeThroughDist},
    {"ai_friendlySuppression", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x3080, "Whether AI fire will suppression teammates or not.", &ai_friendlySuppression},
    {"ai_friendlySuppressionDist", DVAR_TYPE_FLOAT, Float(128.0f), FloatRange(0.0f, 2048.0f), 0x3080, "Max distance at which AI suppress teammates", &ai_friendlySuppressionDist},
    {"ai_meleeRange", DVAR_TYPE_FLOAT, Float(64.0f), FloatRange(0.0f, 1000.0f), 0x80, "The maximum range of the AI's melee attack", &ai_meleeRange},
    {"ai_meleeWidth", DVAR_TYPE_FLOAT, Float(20.0f), FloatRange(0.0f, 1000.0f), 0x80, "The width of the AI's melee attack", &ai_meleeWidth},
    {"ai_meleeHeight", DVAR_TYPE_FLOAT, Float(10.0f), FloatRange(0.0f, 1000.0f), 0x80, "The height of the AI's melee attack", &ai_meleeHeight},
    {"ai_meleeDamage", DVAR_TYPE_INT, Int(100), IntRange(0, 1000), 0x80, "The amount of damage dealt by AI's melee attack", &ai_meleeDamage},
    {"ai_maxAttackerCount", DVAR_TYPE_INT, Int(2), IntRange(0, 1000), 0x80, "Max number of AI's that will attack one player", &ai_maxAttackerCount},
};

// The rows share one help text, so the name alone tells them apart. A distance of 0 is accepted by
// every row here.
const EngineDvarRow s_eventDistRows[] = {
    {"ai_eventDistFootstep", DVAR_TYPE_FLOAT, Float(512.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistFootstep},
    {"ai_eventDistFootstepLite", DVAR_TYPE_FLOAT, Float(256.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistFootstepLite},
    {"ai_eventDistNewEnemy", DVAR_TYPE_FLOAT, Float(1024.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistNewEnemy},
    {"ai_eventDistReact", DVAR_TYPE_FLOAT, Float(512.0f), FloatRange(0.0f, FLT_MAX), 0x3080, "Distance used for AI event", &ai_eventDistReact},
    {"ai_eventDistPain", DVAR_TYPE_FLOAT, Float(512.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistPain},
    {"ai_eventDistDeath", DVAR_TYPE_FLOAT, Float(1024.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistDeath},
    {"ai_eventDistExplosion", DVAR_TYPE_FLOAT, Float(1024.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistExplosion},
    {"ai_eventDistGrenadePing", DVAR_TYPE_FLOAT, Float(512.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistGrenadePing},
    {"ai_eventDistProjPing", DVAR_TYPE_FLOAT, Float(128.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistProjPing},
    {"ai_eventDistGunShot", DVAR_TYPE_FLOAT, Float(2048.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistGunShot},
    {"ai_eventDistSilencedShot", DVAR_TYPE_FLOAT, Float(128.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistSilencedShot},
    {"ai_eventDistBullet", DVAR_TYPE_FLOAT, Float(96.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistBullet},
    {"ai_eventDistBulletRunning", DVAR_TYPE_FLOAT, Float(200.0f), FloatRange(0.0f, FLT_MAX), 0x3080, "Distance used for AI event", &ai_eventDistBulletRunning},
    {"ai_eventDistProjImpact", DVAR_TYPE_FLOAT, Float(512.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistProjImpact},
    {"ai_eventDistBadPlace", DVAR_TYPE_FLOAT, Float(256.0f), FloatRange(0.0f, 30000.0f), 0x3080, "Distance used for AI event", &ai_eventDistBadPlace},
};

// The four rows that start at -1 hold an entity number, up to 1023, or none. Limits such as
// ai_showNodesDist at 384 and ai_showVisDataDist at 1000 have a working default, so they need no
// setting of their own when the matching display is turned on. The enum rows give their default as
// a position in the name list, here 0.
const EngineDvarRow s_debugRows[] = {
    {"g_aiEventDump", DVAR_TYPE_INT, Int(-1), IntRange(-1, 1023), 0x80, "Print AI events happening for this entity", &g_aiEventDump},
    {"ai_showNodes", DVAR_TYPE_INT, Int(0), IntRange(0, 4), 0x80, "Show AI navigation node debug information", &ai_showNodes},
    {"ai_showNodesDist", DVAR_TYPE_FLOAT, Float(384.0f), FloatRange(0.0f, FLT_MAX), 0x80, "Maximum distance from the camera at which AI nodes are shown", &ai_showNodesDist},
    {"ai_showNearestNode", DVAR_TYPE_INT, Int(0), IntRange(0, 64), 0x80, "Show nodes closest to AI", &ai_showNearestNode},
    {"ai_showNodeDrawType", DVAR_TYPE_ENUM, Int(0), Enum(s_nodeDrawTypeNames), 0x80, "Change ai_showNodes to render double wide or flying nodes", &ai_showNodeDrawType},
    {"ai_showVisData", DVAR_TYPE_INT, Int(0), IntRange(0, 2), 0x80, "Display debug information for visibility data", &ai_showVisData},
    {"ai_showVisDataDist", DVAR_TYPE_FLOAT, Float(1000.0f), FloatRange(0.0f, FLT_MAX), 0x80, "Maximum distance for visibility data debugging information to be shown", &ai_showVisDataDist},
    {"ai_showPaths", DVAR_TYPE_INT, Int(0), IntRange(0, 2), 0x80, "Show AI navigation paths", &ai_showPaths},
    {"ai_showPathFindNodes", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Show nodes consider in latest path find", &ai_showPathFindNodes},
    {"ai_showFailedPaths", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, 10.0f), 0x80, "Shows failed AStar searches that take longer than the dvar value in milliseconds.", &ai_showFailedPaths},
    {"ai_debugFindPath", DVAR_TYPE_INT, Int(0), IntRange(INT_MIN, INT_MAX), 0x80, "Display AI 'find path' debugging information", &ai_debugFindPath},
    {"ai_debugFindPathDirect", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Display AI 'find direct path' debugging information", &ai_debugFindPathDirect},
    {"ai_debugFindPathWidth", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(-FLT_MAX, FLT_MAX), 0x80, "Display paths with the given width", &ai_debugFindPathWidth},
    {"ai_debugFindPathLock", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Find path lock", &ai_debugFindPathLock},
    {"ai_debugClaimedNodes", DVAR_TYPE_INT, Int(0), IntRange(0, 64), 0x80, "Enable debugging information claimed status of nodes", &ai_debugClaimedNodes},
    {"ai_moveOrientMode", DVAR_TYPE_ENUM, Int(0), Enum(s_orientModeNames), 0x80, "Debug AI Orient Mode", &ai_moveOrientMode},
    {"ai_ShowCanshootChecks", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Display debugging information for 'can shoot' checks", &ai_ShowCanshootChecks},
    {"ai_showPotentialThreatDir", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Display AI potential threat direction", &ai_showPotentialThreatDir},
    {"ai_debugCoverEntityNum", DVAR_TYPE_INT, Int(-1), IntRange(-1, 1023), 0x80, "Display debug info for cover", &ai_debugCoverEntityNum},
    {"ai_showBadPlaces", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Display debug information for 'bad places'", &ai_showBadPlaces},
    {"ai_showDodge", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Display debug information for AI dodging", &ai_showDodge},
    {"ai_debugMayMove", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Display debug information for AI 'may move' calculations", &ai_debugMayMove},
    {"ai_showVolume", DVAR_TYPE_INT, Int(-1), IntRange(-1, 1023), 0x80, "Draw the goal volume and fixed node safe volume for an AI", &ai_showVolume},
    // The entity display marks the nodes in a goal volume by this one; no other setting names it.
    {"ai_showGoalVolumeNodes", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Draw the path nodes inside the goal volume of an AI", &ai_showGoalVolumeNodes},
    {"ai_debugAnimDeltas", DVAR_TYPE_INT, Int(0), IntRange(0, 1023), 0x80, "Display animation delta debug information", &ai_debugAnimDeltas},
    {"ai_debugThreatSelection", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Enable debugging information for threat selection", &ai_debugThreatSelection},
    {"ai_debugMeleeAttackSpots", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Enable debugging information for melee attack spots", &ai_debugMeleeAttackSpots},
    {"ai_debugEntIndex", DVAR_TYPE_INT, Int(-1), IntRange(-1, 1023), 0x0, "Entity index of an entity to debug", &ai_debugEntIndex},
    {"g_actorAndVehicleAntilagDebug", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x2080, "Render singleplayer/co-op antilag debugging info", &g_actorAndVehicleAntilagDebug},
};

} // namespace

// Must run before code that reads these settings; the entity display, for one, reads ai_showVolume
// and ai_debugEntIndex without testing the pointers.
void Actor_RegisterDvars()
{
    // The tables carry no end mark and no count is passed, so a new row takes effect by being
    // written into its table. The three calls keep this order, since the order of creation runs on
    // from one table to the next.
    RegisterRows(s_behaviourRows);
    RegisterRows(s_eventDistRows);
    RegisterRows(s_debugRows);
}
