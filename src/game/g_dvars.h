/*
 * Declares the server game's settings as extern pointers to dvar_t, shared by the files that
 * include it, with two registration calls and two tests for path-connection runs. Only what the
 * pointers address is const here, so a value is changed through the dvar functions and not by
 * writing through a pointer. Code that uses a pointer directly relies on its registration having
 * run first.
 */
#pragma once
// The server game's dvars, the path-connection dvars the engine registers at start-up, and the
// path-connection mode tests.
#include "qcommon/dvar.h"

extern const dvar_t *g_erroronpathsnotconnected;
extern const dvar_t *g_gamename;
extern const dvar_t *g_gamedate;
extern const dvar_t *g_gametype;
extern const dvar_t *g_synchronousClients;
extern const dvar_t *g_log;
extern const dvar_t *g_logTimeStampInSeconds;
extern const dvar_t *g_logSync;
extern const dvar_t *g_password;
extern const dvar_t *g_banIPs;
extern const dvar_t *g_speed;
extern const dvar_t *g_knockback;
extern const dvar_t *g_maxDroppedWeapons;
extern const dvar_t *g_debugDamage;
extern const dvar_t *g_debugBullets;
extern const dvar_t *pickupPrints;
extern const dvar_t *g_ai;
extern const dvar_t *g_spawnai;
extern const dvar_t *ai_corpseCount;
extern const dvar_t *ai_disableSpawn;
// Picks the mode G_DrawEntityInfo draws in; ENTINFO_OFF ends that call before anything else is
// read.
extern const dvar_t *g_entinfo;
extern const dvar_t *g_entinfo_type;
extern const dvar_t *g_entinfo_AItext;
// The range limit of the modes that walk the entity array, measured from the view origin; at 0 or
// below there is no limit.
extern const dvar_t *g_entinfo_maxdist;
extern const dvar_t *g_entinfo_scale;
extern const dvar_t *g_motd;
extern const dvar_t *g_allowVote;
// Works as a one-shot request: the game frame sets it back to false and then lists the entity
// slots.
extern const dvar_t *g_listEntity;
extern const dvar_t *g_listEntityCounts;
// Its levels, null-terminated.
extern const char *g_listEntityCountsNames[];
extern const dvar_t *g_entsInSnapshot;
extern const dvar_t *g_maxEntsInSnapshot;
extern const dvar_t *g_TeamIcon_Allies;
extern const dvar_t *g_TeamIcon_Axis;
extern const dvar_t *g_TeamName_Allies;
extern const dvar_t *g_TeamName_Axis;
extern const dvar_t *g_TeamName_Three;
extern const dvar_t *g_useholdspawndelay;
extern const dvar_t *g_redCrosshairs;
extern const dvar_t *g_mantleBlockTimeBuffer;
// An entity number below 1024 whose anim tree is printed, or a negative value for none. The frame
// does not reset it, so the print repeats until the value is changed.
extern const dvar_t *g_dumpAnims;
extern const dvar_t *g_dumpAnimsCommands;
extern const dvar_t *player_throwbackInnerRadius;
extern const dvar_t *player_throwbackOuterRadius;
extern const dvar_t *player_throwbackOuterRadius_zm;
extern const dvar_t *player_useRadius;
extern const dvar_t *player_useRadius_zm;
extern const dvar_t *player_MGUseRadius;
extern const dvar_t *vehicle_useRadius;
extern const dvar_t *g_avoidEnabled;
extern const dvar_t *g_actorAndVehicleAntilag;
extern const dvar_t *g_broadcastLocalSound;
extern const dvar_t *g_lagged_damage_threshold;
extern const dvar_t *tu_dontDropKillstreakOnDeath;
extern const dvar_t *g_fogColorReadOnly;
extern const dvar_t *g_fogStartDistReadOnly;
extern const dvar_t *g_fogHalfDistReadOnly;

extern const dvar_t *g_connectpaths;
extern const dvar_t *g_removeRedundantLinks;
extern const dvar_t *g_ignoreVisData;
extern const dvar_t *g_loadScripts;
extern const dvar_t *g_vehicleDrawPath;
extern const dvar_t *g_vehicleDrawSplines;
extern const dvar_t *g_debugPlayerAnimScript;
extern const dvar_t *g_debugLocDamage;
extern const dvar_t *g_debugLocDamageEntity;
extern const dvar_t *g_debugLocHit;
extern const dvar_t *g_debugLocHitTime;
extern const dvar_t *g_no_script_spam;
extern const dvar_t *vehGunnerSplashDamage;
extern const dvar_t *g_vehiclePlaneCurveTime;
extern const dvar_t *anim_deltas_debug;
extern const dvar_t *g_friendlyfireDist;
extern const dvar_t *g_friendlyNameDist;
extern const dvar_t *melee_debug;
extern const dvar_t *radius_damage_debug;
extern const dvar_t *g_debugServerAiming;

// G_DrawEntityInfo passes g_entinfo and g_entinfo_maxdist on without a null test, so the dvars
// have to be registered before the first game frame.
void G_RegisterDvars();
void G_RegisterPathDvars();
// An offline path-connection run: g_connectpaths is 2 or more.
bool G_IsConnectingPaths();
// Whether an error of this code ends a path-connection run.
bool G_IsPathConnectErrorFatal(int code);
