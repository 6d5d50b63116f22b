/*
 * Gives AI code shared handles to its tunable settings, so a reader fetches the current value
 * through the dvar functions at the moment of use instead of keeping a copy. The handles have to
 * be registered before anything reads them, since the event code goes straight through these
 * pointers. The event distances are reached indirectly: the event table holds the address of each
 * handle, and a broadcast looks the value up when its caller gives no radius.
 */
#pragma once
// The AI settings registered with the game's dvars: behaviour and movement, the AI event
// distances, and the debug displays and dumps. g_ai, g_spawnai, ai_corpseCount, ai_disableSpawn,
// g_actorAndVehicleAntilag, g_dumpAnims and g_dumpAnimsCommands are among the game's own rows.
#include "qcommon/dvar.h"

extern const dvar_t *ai_turnRate;
extern const dvar_t *ai_useFacingTranslation;
extern const dvar_t *ai_useLeanRunAnimations;
extern const dvar_t *ai_useBetterLookahead;
extern const dvar_t *ai_slowdownMinYawDiff;
extern const dvar_t *ai_slowdownMaxYawDiff;
extern const dvar_t *ai_slowdownMinRate;
extern const dvar_t *ai_slowdownRateBlendFactor;
extern const dvar_t *ai_angularYawEnabled;
extern const dvar_t *ai_angularYawAccelRate;
extern const dvar_t *ai_angularYawDecelFactor;
extern const dvar_t *ai_trim_path_zigzags;
extern const dvar_t *ai_pathNegotiationOverlapCost;
extern const dvar_t *ai_pathChokePointCost;
extern const dvar_t *ai_pathRandomPercent;
extern const dvar_t *g_quadrotorFlyHeight;
extern const dvar_t *ai_noDodge;
extern const dvar_t *ai_pathMomentum;
extern const dvar_t *ai_playerNearAccuracy;
extern const dvar_t *ai_playerNearRange;
extern const dvar_t *ai_playerFarAccuracy;
extern const dvar_t *ai_playerFarRange;
extern const dvar_t *ai_threatUpdateInterval;
extern const dvar_t *ai_foliageSeeThroughDist;
// When on, a bullet's line event goes to a fixed mask of teams whatever side the shooter is on.
// When off, it goes to the shooter's enemies, and also to the shooter's own team if the shooter is
// a client.
extern const dvar_t *ai_friendlySuppression;
extern const dvar_t *ai_friendlySuppressionDist;
extern const dvar_t *ai_meleeRange;
extern const dvar_t *ai_meleeWidth;
extern const dvar_t *ai_meleeHeight;
extern const dvar_t *ai_meleeDamage;
extern const dvar_t *ai_maxAttackerCount;

// These are plain distances, squared on each lookup: a value of 100 is compared as 10000.
extern const dvar_t *ai_eventDistFootstep;
extern const dvar_t *ai_eventDistFootstepLite;
extern const dvar_t *ai_eventDistNewEnemy;
extern const dvar_t *ai_eventDistReact;
extern const dvar_t *ai_eventDistPain;
extern const dvar_t *ai_eventDistDeath;
extern const dvar_t *ai_eventDistExplosion;
extern const dvar_t *ai_eventDistGrenadePing;
extern const dvar_t *ai_eventDistProjPing;
extern const dvar_t *ai_eventDistGunShot;
extern const dvar_t *ai_eventDistSilencedShot;
// Two bullet rows of the event table share this handle, so one change moves both.
extern const dvar_t *ai_eventDistBullet;
extern const dvar_t *ai_eventDistBulletRunning;
extern const dvar_t *ai_eventDistProjImpact;
// Shared by the three arc rows and the volume row of the event table.
extern const dvar_t *ai_eventDistBadPlace;

// Holds an entity number, not an on/off flag: events are printed for the one actor whose number
// equals it.
extern const dvar_t *g_aiEventDump;
extern const dvar_t *ai_showNodes;
extern const dvar_t *ai_showNodesDist;
extern const dvar_t *ai_showNearestNode;
extern const dvar_t *ai_showNodeDrawType;
extern const dvar_t *ai_showVisData;
extern const dvar_t *ai_showVisDataDist;
extern const dvar_t *ai_showPaths;
extern const dvar_t *ai_showPathFindNodes;
extern const dvar_t *ai_showFailedPaths;
extern const dvar_t *ai_debugFindPath;
extern const dvar_t *ai_debugFindPathDirect;
extern const dvar_t *ai_debugFindPathWidth;
extern const dvar_t *ai_debugFindPathLock;
extern const dvar_t *ai_debugClaimedNodes;
extern const dvar_t *ai_moveOrientMode;
extern const dvar_t *ai_ShowCanshootChecks;
extern const dvar_t *ai_showPotentialThreatDir;
extern const dvar_t *ai_debugCoverEntityNum;
extern const dvar_t *ai_showBadPlaces;
extern const dvar_t *ai_showDodge;
extern const dvar_t *ai_debugMayMove;
extern const dvar_t *ai_showVolume;
extern const dvar_t *ai_showGoalVolumeNodes;
extern const dvar_t *ai_debugAnimDeltas;
extern const dvar_t *ai_debugThreatSelection;
extern const dvar_t *ai_debugMeleeAttackSpots;
extern const dvar_t *ai_debugEntIndex;
extern const dvar_t *g_actorAndVehicleAntilagDebug;

// Registers the rows above; part of the game's dvar registration.
void Actor_RegisterDvars();
