// The server game's dvars: one registration row a line, in registration order.
#include "game/g_dvars.h"
#include "game/g_vehicle_occupants.h"

#include "game/g_scr_league.h"

#include <cfloat>
#include <climits>

#include "DynEntity/dynent_dvars.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_state.h"
#include "game/actor_dvars.h"
#include "game/g_cmds.h"
#include "game/g_destructible_damage.h"
#include "game/g_dobj.h"
#include "game/g_dvar_rows.h"
#include "game/g_heli_flight.h"
#include "game/g_missile.h"
#include "game/g_spawnsystem_mp.h"
#include "physics/phys_rope.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "turret/turret.h"

// These handles have static storage and so start out null. Most are filled through the address in
// the last column of their row; g_avoidEnabled and the path dvars take the return value of their
// register call instead. Code that reads one before G_RegisterDvars has run would follow a null
// pointer, so registration has to come first. The order of the declarations carries no meaning:
// registration order is set by the row tables and by the calls in G_RegisterDvars.
const dvar_t *g_erroronpathsnotconnected;
// The default ends in the octal escape \256, a single byte of value 174 and not part of the UTF-8
// encoding of a character, so code that prints or compares the name must treat it as a one-byte
// character set.
const dvar_t *g_gamename;
const dvar_t *g_gamedate;
const dvar_t *g_gametype;
const dvar_t *g_synchronousClients;
const dvar_t *g_log;
const dvar_t *g_logTimeStampInSeconds;
const dvar_t *g_logSync;
const dvar_t *g_password;
const dvar_t *g_banIPs;
// The domain is the whole int range, so zero and negative speeds are accepted at registration; a
// reader that needs a positive speed has to check for it. g_knockback is equally open over the
// finite floats.
const dvar_t *g_speed;
const dvar_t *g_knockback;
// The domain of 2 to 32 keeps the limit from reaching zero, so dropping can't be turned off
// through this dvar. Code that sizes storage by the limit has to allow for 32, not just for the
// default of 16.
const dvar_t *g_maxDroppedWeapons;
const dvar_t *g_debugDamage;
const dvar_t *g_debugBullets;
const dvar_t *pickupPrints;
const dvar_t *g_ai;
const dvar_t *g_spawnai;
// The default of 8 is also the upper bound, so the setting can only lower the number of corpses,
// down to none at 0. Raising it means changing the row's domain as well as its default.
const dvar_t *ai_corpseCount;
const dvar_t *ai_disableSpawn;
// Holds an index into s_entinfoNames, not a text: 0 is "off" and 7 the animation tree view.
// g_entinfo_type and g_entinfo_AItext index their own name lists in the same way.
const dvar_t *g_entinfo;
const dvar_t *g_entinfo_type;
const dvar_t *g_entinfo_AItext;
const dvar_t *g_entinfo_maxdist;
const dvar_t *g_entinfo_scale;
const dvar_t *g_motd;
const dvar_t *g_allowVote;
const dvar_t *g_listEntity;
// An index into g_listEntityCountsNames, with 0 for "off" and 7 as the highest level. That array
// is visible outside this file, so its order is shared with the code that tests the levels.
const dvar_t *g_listEntityCounts;
const dvar_t *g_entsInSnapshot;
const dvar_t *g_maxEntsInSnapshot;
// Only the allied and axis icons have handles of their own. The rows for the free and spectator
// icons, like those for the custom team names, point at s_unreadDvar; code that needs one of them
// must find it by name or give its row a handle here.
const dvar_t *g_TeamIcon_Allies;
const dvar_t *g_TeamIcon_Axis;
const dvar_t *g_TeamName_Allies;
const dvar_t *g_TeamName_Axis;
const dvar_t *g_TeamName_Three;
const dvar_t *g_useholdspawndelay;
const dvar_t *g_redCrosshairs;
const dvar_t *g_mantleBlockTimeBuffer;
// The domain is -1 to 1023. Since 0 is a valid number, the default -1 is what stands for no
// character, and a reader must test for it before using the value as an index. g_dumpAnimsCommands
// has the same range and default.
const dvar_t *g_dumpAnims;
const dvar_t *g_dumpAnimsCommands;
// The inner radius starts the chance to throw back and the outer one keeps it. With the defaults
// of 90 and 160, a player 120 units away can't begin, but one who has already been within 90 still
// can at 120. The two domains are independent, so nothing in the rows stops the inner radius from
// being set larger than the outer.
const dvar_t *player_throwbackInnerRadius;
const dvar_t *player_throwbackOuterRadius;
// Registered in every session mode beside the ordinary outer radius, with 192 against 160.
// Registration doesn't choose between them; the code that reads the radius has to pick the one for
// the current mode.
const dvar_t *player_throwbackOuterRadius_zm;
// Also one of a pair: 128 units here against 72 in player_useRadius_zm. Both dvars exist whatever
// the mode, so a change to the use distance may need to be made in both rows.
const dvar_t *player_useRadius;
const dvar_t *player_useRadius_zm;
const dvar_t *player_MGUseRadius;
const dvar_t *vehicle_useRadius;
// Has no row because its default depends on the session mode, which is known only at run time,
// while the row tables hold constants. G_RegisterDvars assigns it between two of the tables.
const dvar_t *g_avoidEnabled;
const dvar_t *g_actorAndVehicleAntilag;
const dvar_t *g_broadcastLocalSound;
const dvar_t *g_lagged_damage_threshold;
const dvar_t *g_vehicleDrawPath;
const dvar_t *g_vehicleDrawSplines;
// Takes a client number from 0 to BG_MAX_CLIENTS - 1. The default -1 matches no client, so it must
// not be used as an index unchecked.
const dvar_t *g_debugPlayerAnimScript;
const dvar_t *g_debugLocDamage;
// The upper bound is ENTITYNUM_NONE - 1, which keeps the "no entity" number itself out of the
// domain; the default -1 fills the role of no selection.
const dvar_t *g_debugLocDamageEntity;
const dvar_t *g_debugLocHit;
const dvar_t *g_debugLocHitTime;
const dvar_t *g_no_script_spam;
const dvar_t *vehGunnerSplashDamage;
const dvar_t *g_vehiclePlaneCurveTime;
const dvar_t *anim_deltas_debug;
const dvar_t *g_friendlyfireDist;
// The default of 15000 is also the maximum, so the range can only be shortened. g_friendlyfireDist
// has the same maximum but starts at 256.
const dvar_t *g_friendlyNameDist;
const dvar_t *melee_debug;
const dvar_t *radius_damage_debug;
const dvar_t *g_debugServerAiming;
const dvar_t *tu_dontDropKillstreakOnDeath;
// The colour default is given as bytes, {255, 0, 0, 255}, which is opaque red. The colour dvars in
// s_gameColorDvars are given as floats from 0 to 1 instead, so values can't be copied between the
// two without scaling by 255.
const dvar_t *g_fogColorReadOnly;
const dvar_t *g_fogStartDistReadOnly;
// Starts at 0.1 rather than 0, but the domain still includes 0. A reader that divides by the
// distance can't rely on the default to keep it away from zero.
const dvar_t *g_fogHalfDistReadOnly;

// A mode from 0 to 3, not a switch. Modes 2 and 3 count as connecting paths in
// G_IsConnectingPaths, and they differ in which error codes G_IsPathConnectErrorFatal reports as
// fatal. Modes 0 and 1 give false in both functions.
const dvar_t *g_connectpaths;
const dvar_t *g_removeRedundantLinks;
const dvar_t *g_ignoreVisData;
const dvar_t *g_loadScripts;

// The levels of g_listEntityCounts; the client game draws the snapshot ones.
const char *g_listEntityCountsNames[] = {"off",
                                         "basic entity statistics",
                                         "client entities by type",
                                         "all server entities",
                                         "entities in server snapshot (NO_CLIENT unset)",
                                         "entities considered for delta (NO_CLIENT and CLIENT_ONCE unset)",
                                         "delta compared script_model breakdown",
                                         "entities in server snapshot by eType",
                                         nullptr};

namespace {

using namespace dvar_rows;

// Dvars whose handle nothing keeps: no server code reads them, or it finds them by name.
const dvar_t *s_unreadDvar;

// The position of a name is the value of the dvar, so inserting or reordering entries changes what
// a stored number means. The closing nullptr has to stay, because Enum leaves the last element out
// of the count. The pointers themselves are not const since Enum takes a reference to an array of
// plain const char *. The domain keeps the array's address, so the array needs static lifetime.
const char *s_entinfoNames[] = {"off",
                                "all ents / draw lines / draw info",
                                "selected ent / draw lines / draw info",
                                "selected ent / draw info",
                                "all ents / draw goal lines and radii",
                                "selected ent / draw goal lines and radii",
                                "script models considered for network",
                                "selected ent / animation tree",
                                nullptr};
// The row's default of 1 selects "AI only", not the first entry; a new name placed before it would
// silently change the default.
const char *s_entinfoTypeNames[] = {"all", "AI only", "vehicle only", nullptr};
// Five names, so values run from 0 to 4; the default 1 is "brief".
const char *s_entinfoAITextNames[] = {"all", "brief", "combat", "movement", "state", nullptr};


// Up to g_avoidEnabled, whose default depends on the session mode.
const EngineDvarRow s_gameDvarRows[] = {
    {"g_erroronpathsnotconnected", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x80, "Errors out during load if paths are not connected.", &g_erroronpathsnotconnected},
    {"gamename", DVAR_TYPE_STRING, String("Varnholt\256"), NO_DOMAIN, 0x44, "The name of the game", &g_gamename},
    {"gamedate", DVAR_TYPE_STRING, String("Mar 11 2013"), NO_DOMAIN, 0x40, "The date compiled", &g_gamedate},
    {"g_gametype", DVAR_TYPE_STRING, String("tdm"), NO_DOMAIN, 0x24, "The current campaign", &g_gametype},
    {"g_disableNimbrelSubscriptionRefresh", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &s_unreadDvar},
    {"g_disableZuvanButton", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &s_unreadDvar},
    {"g_disableZuvanEmblemUploads", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &s_unreadDvar},
    {"g_disableZuvanRegistrationPopup", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &s_unreadDvar},
    {"g_disablePlatformAutofill", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &s_unreadDvar},
    {"g_minNumLogins_Before_ZRegPopup", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0, "", &s_unreadDvar},
    {"g_minElapsedTime_Before_ZRegPopup", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0, "", &s_unreadDvar},
    {"g_maxElapsedTime_Before_ZRegPopup", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0, "", &s_unreadDvar},
    {"g_maxZRegPopupsShown", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0, "", &s_unreadDvar},
    {"g_minElapsedTime_Before_RefreshUCDAccountStatus", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0, "", &s_unreadDvar},
    {"ui_scrollSpeed", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, FLT_MAX), 0, "", &s_unreadDvar},
    {"ui_scrollFontScale", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, FLT_MAX), 0, "", &s_unreadDvar},
    {"ui_scrollMinUpdateInterval", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0, "", &s_unreadDvar},
    {"ui_scrollEmptySpaceHeightPercentage", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(0.0f, 100.0f), 0, "", &s_unreadDvar},
    {"ui_scrollBarWidth", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(0.0f, FLT_MAX), 0, "", &s_unreadDvar},
    {"ui_scrollByRow", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &s_unreadDvar},
    {"ui_scrollOverrideLanguage", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &s_unreadDvar},
    {"g_synchronousClients", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x100, "Call 'client think' exactly once for each server frame to make smooth demos", &g_synchronousClients},
    {"g_log", DVAR_TYPE_STRING, String("games_mp.log"), NO_DOMAIN, 0x1, "Log file name", &g_log},
    {"g_logTimeStampInSeconds", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x1, "Enable logging with time stamps in seconds since UTC 1/1/1970", &g_logTimeStampInSeconds},
    {"g_logSync", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x1, "Enable synchronous logging", &g_logSync},
    {"g_password", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "Password", &g_password},
    {"g_banIPs", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x1, "IP addresses to ban from playing", &g_banIPs},
    {"g_speed", DVAR_TYPE_INT, Int(190), IntRange(INT_MIN, INT_MAX), 0, "Player speed", &g_speed},
    {"g_knockback", DVAR_TYPE_FLOAT, Float(1000.0f), FloatRange(-FLT_MAX, FLT_MAX), 0, "Maximum knockback", &g_knockback},
    {"g_maxDroppedWeapons", DVAR_TYPE_INT, Int(16), IntRange(2, 32), 0, "Maximum number of dropped weapons", &g_maxDroppedWeapons},
    {"g_debugDamage", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "Show debug information for damage", &g_debugDamage},
    {"g_debugBullets", DVAR_TYPE_INT, Int(0), IntRange(INT_MIN, INT_MAX), 0, "Show debug lines of bullet traces; 5 and up also of missile paths and plant checks", &g_debugBullets},
    {"g_vehicleDrawPath", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "", &g_vehicleDrawPath},
    {"g_vehicleDrawSplines", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &g_vehicleDrawSplines},
    {"g_ai", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x2080, "Enable AI", &g_ai},
    {"g_spawnai", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x20A0, "Enable AI spawning", &g_spawnai},
    {"ai_corpseCount", DVAR_TYPE_INT, Int(8), IntRange(0, 8), 0x2001, "Maximum number of AI corpses", &ai_corpseCount},
    {"ai_disableSpawn", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x2080, "Do not spawn AI", &ai_disableSpawn},
    {"bullet_penetrationEnabled", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x80, "", &s_unreadDvar},
    {"g_entinfo", DVAR_TYPE_ENUM, Int(0), Enum(s_entinfoNames), 0x80, "Display entity information", &g_entinfo},
    {"g_entinfo_type", DVAR_TYPE_ENUM, Int(1), Enum(s_entinfoTypeNames), 0x80, "Type of entities to display information", &g_entinfo_type},
    {"g_entinfo_AItext", DVAR_TYPE_ENUM, Int(1), Enum(s_entinfoAITextNames), 0x80, "Type of text information for AI entinfo", &g_entinfo_AItext},
    {"g_entinfo_maxdist", DVAR_TYPE_FLOAT, Float(2048.0f), FloatRange(0.0f, FLT_MAX), 0x80, "Maximum distance of an entity from the camera at which to show entity information", &g_entinfo_maxdist},
    {"g_entinfo_scale", DVAR_TYPE_FLOAT, Float(1.2f), FloatRange(0.0f, 10.0f), 0x80, "Scale of the entity information text", &g_entinfo_scale},
    {"g_debugPlayerAnimScript", DVAR_TYPE_INT, Int(-1), IntRange(-1, BG_MAX_CLIENTS - 1), 0, "", &g_debugPlayerAnimScript},
    {"g_motd", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0, "The message of the day", &g_motd},
    {"g_allowVote", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0, "Enable voting on this server", &g_allowVote},
    {"g_listEntity", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "List the entities", &g_listEntity},
    {"g_listEntityCounts", DVAR_TYPE_ENUM, Int(0), Enum(g_listEntityCountsNames), 0x80, "list all of the current entities counts", &g_listEntityCounts},
    {"g_entsInSnapshot", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0x80, "the number of ents in the snapshot (read only)", &g_entsInSnapshot},
    {"g_maxEntsInSnapshot", DVAR_TYPE_INT, Int(0), IntRange(0, INT_MAX), 0x80, "the high water mark number of ents in all snapshots (read only)", &g_maxEntsInSnapshot},
    {"g_TeamIcon_Allies", DVAR_TYPE_STRING, String("faction_128_usmc"), NO_DOMAIN, 0x100, "Shader name for the allied scores banner", &g_TeamIcon_Allies},
    {"g_TeamIcon_Axis", DVAR_TYPE_STRING, String("faction_128_arab"), NO_DOMAIN, 0x100, "Shader name for the axis scores banner", &g_TeamIcon_Axis},
    {"g_TeamIcon_Free", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x100, "", &s_unreadDvar},
    {"g_TeamIcon_Spectator", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x100, "", &s_unreadDvar},
    {"g_customTeamName_Allies", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x100, "", &s_unreadDvar},
    {"g_customTeamName_Axis", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x100, "", &s_unreadDvar},
    {"g_customTeamName_Three", DVAR_TYPE_STRING, String(""), NO_DOMAIN, 0x80, "", &s_unreadDvar},
    {"g_TeamName_Allies", DVAR_TYPE_STRING, String("GAME_ALLIES"), NO_DOMAIN, 0x100, "Allied team name", &g_TeamName_Allies},
    {"g_TeamName_Axis", DVAR_TYPE_STRING, String("GAME_AXIS"), NO_DOMAIN, 0x100, "Axis team name", &g_TeamName_Axis},
    {"g_TeamName_Three", DVAR_TYPE_STRING, String("GAME_THREE"), NO_DOMAIN, 0x80, "Three team name", &g_TeamName_Three},
    {"player_throwbackInnerRadius", DVAR_TYPE_FLOAT, Float(90.0f), FloatRange(0.0f, FLT_MAX), 0x80, "The radius to a live grenade player must be within initially to do a throwback", &player_throwbackInnerRadius},
    {"player_throwbackOuterRadius", DVAR_TYPE_FLOAT, Float(160.0f), FloatRange(0.0f, FLT_MAX), 0x80, "The radius player is allow to throwback a grenade once the player has been in the inner radius", &player_throwbackOuterRadius},
    {"player_throwbackOuterRadius_zm", DVAR_TYPE_FLOAT, Float(192.0f), FloatRange(0.0f, FLT_MAX), 0x80, "The radius player is allow to throwback a grenade once the player has been in the inner radius in zombiemode", &player_throwbackOuterRadius_zm},
    {"player_useRadius", DVAR_TYPE_FLOAT, Float(128.0f), FloatRange(0.0f, FLT_MAX), 0x3080, "The radius within which a player can use things", &player_useRadius},
    {"player_useRadius_zm", DVAR_TYPE_FLOAT, Float(72.0f), FloatRange(0.0f, FLT_MAX), 0x3080, "The radius within which a player can use things in zombiemode", &player_useRadius_zm},
    {"player_MGUseRadius", DVAR_TYPE_FLOAT, Float(128.0f), FloatRange(0.0f, FLT_MAX), 0x80, "The radius within which a player can mount a machine gun", &player_MGUseRadius},
    {"vehicle_useRadius", DVAR_TYPE_FLOAT, Float(256.0f), FloatRange(0.0f, FLT_MAX), 0x80, "The radius within which a player can enter a vehicle", &vehicle_useRadius},
    {"pickupPrints", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "Print a message to the game window when picking up ammo, etc.", &pickupPrints},
    {"g_dumpAnims", DVAR_TYPE_INT, Int(-1), IntRange(-1, 1023), 0x80, "Animation debugging info for the given character number", &g_dumpAnims},
    {"g_dumpAnimsCommands", DVAR_TYPE_INT, Int(-1), IntRange(-1, 1023), 0x4080, "Write animation commands debug info for this entity", &g_dumpAnimsCommands},
    {"g_useholdspawndelay", DVAR_TYPE_INT, Int(500), IntRange(0, 1000), 0x80, "Time in milliseconds that the player is unable to 'use' after spawning", &g_useholdspawndelay},
    {"g_redCrosshairs", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x21, "Whether red crosshairs are enabled", &g_redCrosshairs},
    {"g_mantleBlockTimeBuffer", DVAR_TYPE_INT, Int(500), IntRange(0, 60000), 0x80, "Time that the client think is delayed after mantling", &g_mantleBlockTimeBuffer},
    {"vehGunnerSplashDamage", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, FLT_MAX), 0, "", &vehGunnerSplashDamage},
    {"g_debugLocDamage", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &g_debugLocDamage},
    {"g_debugLocDamageEntity", DVAR_TYPE_INT, Int(-1), IntRange(-1, ENTITYNUM_NONE - 1), 0, "", &g_debugLocDamageEntity},
    {"g_debugLocHit", DVAR_TYPE_INT, Int(0), IntRange(0, 2), 0x80, "Show the hit locations of damaged entities", &g_debugLocHit},
    {"g_debugLocHitTime", DVAR_TYPE_INT, Int(500), IntRange(0, INT_MAX), 0x80, "How long hit locations are shown, in milliseconds", &g_debugLocHitTime},
    {"g_no_script_spam", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "Turn off script debugging info", &g_no_script_spam},
    {"g_friendlyfireDist", DVAR_TYPE_FLOAT, Float(256.0f), FloatRange(0.0f, 15000.0f), 0x80, "Maximum range for disabling fire at a friendly", &g_friendlyfireDist},
    {"g_friendlyNameDist", DVAR_TYPE_FLOAT, Float(15000.0f), FloatRange(0.0f, 15000.0f), 0x80, "Maximum range for seeing a friendly's name", &g_friendlyNameDist},
    {"melee_debug", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Turn on debug lines for melee traces", &melee_debug},
    {"radius_damage_debug", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "Enable debug display for radius damage", &radius_damage_debug},
    {"g_debugServerAiming", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &g_debugServerAiming},
};

// From g_avoidEnabled on.
const EngineDvarRow s_gameDvarRowsAfterAvoid[] = {
    {"turretPlayerAvoidScale", DVAR_TYPE_FLOAT, Float(1.0f), FloatRange(0.0f, FLT_MAX), 0x80, "", &s_unreadDvar},
    {"g_vehiclePlaneCurveTime", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(0.0f, FLT_MAX), 0, "", &g_vehiclePlaneCurveTime},
    {"anim_deltas_debug", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0, "", &anim_deltas_debug},
    {"g_actorAndVehicleAntilag", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x2080, "Enable singleplayer/co-op antilag", &g_actorAndVehicleAntilag},
    {"g_broadcastLocalSound", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x20000, "Broadcast local sound commands to spectators", &g_broadcastLocalSound},
};

// After the sub-sets of the other modules.
const EngineDvarRow s_gameDvarRowsLast[] = {
    {"g_fogColorReadOnly", DVAR_TYPE_COLOR, {.color = {255, 0, 0, 255}}, NO_DOMAIN, 0x10C0, "Fog color that was set in the most recent call to \"setexpfog\"", &g_fogColorReadOnly},
    {"g_fogStartDistReadOnly", DVAR_TYPE_FLOAT, Float(0.0f), FloatRange(0.0f, FLT_MAX), 0x10C0, "Fog start distance that was set in the most recent call to \"setexpfog\"", &g_fogStartDistReadOnly},
    {"g_fogHalfDistReadOnly", DVAR_TYPE_FLOAT, Float(0.1f), FloatRange(0.0f, FLT_MAX), 0x10C0, "Fog start distance that was set in the most recent call to \"setexpfog\"", &g_fogHalfDistReadOnly},
    {"tu_dontDropKillstreakOnDeath", DVAR_TYPE_BOOL, Bool(true), NO_DOMAIN, 0x20000, "", &tu_dontDropKillstreakOnDeath},
    {"g_lagged_damage_threshold", DVAR_TYPE_INT, Int(500), IntRange(0, INT_MAX), 0x20000, "Threshold (ms) beyond which we will report a damaged lagged client to the tracker leaderboards.", &g_lagged_damage_threshold},
    {"vehicle_infinite_boost", DVAR_TYPE_BOOL, Bool(false), NO_DOMAIN, 0x80, "", &s_unreadDvar},
    {"g_turretServerPitchMin", DVAR_TYPE_FLOAT, Float(-90.0f), FloatRange(-90.0f, 90.0f), 0x80, "", &s_unreadDvar},
    {"g_turretServerPitchMax", DVAR_TYPE_FLOAT, Float(90.0f), FloatRange(-90.0f, 90.0f), 0x80, "", &s_unreadDvar},
    {"g_turretBipodOffset", DVAR_TYPE_FLOAT, Float(17.0f), FloatRange(-50.0f, 50.0f), 0x80, "", &s_unreadDvar},
};


// The scoreboard and team colours, which the client game reads.
struct GameColorDvar {
    const char *name;
    // Red, green, blue and alpha in that order, each from 0 to 1, as they are passed on to
    // Dvar_RegisterColor.
    float rgba[4];
};

// These are not EngineDvarRow entries and have no handle column: the loop in G_RegisterDvars drops
// the returned handle, so a reader has to look the dvar up by its name. Renaming an entry
// therefore breaks its readers without a compile error. Some entries are relative to the viewer
// (MyTeam, EnemyTeam) and others fixed to a side (Allies, Axis), and equal colours such as those
// of the enemy and axis scores are still separate settings.
const GameColorDvar s_gameColorDvars[] = {
    {"g_ScoresColor_MyTeam", {0.25f, 0.72f, 0.25f, 1.0f}},
    {"g_ScoresColor_EnemyTeam", {0.69f, 0.07f, 0.05f, 1.0f}},
    {"g_ScoresColor_Spectator", {0.25f, 0.25f, 0.25f, 1.0f}},
    {"g_ScoresColor_Free", {0.76f, 0.78f, 0.1f, 1.0f}},
    {"g_ScoresColor_Allies", {0.09f, 0.46f, 0.07f, 1.0f}},
    {"g_ScoresColor_Axis", {0.69f, 0.07f, 0.05f, 1.0f}},
    {"g_TeamColor_Allies", {0.6f, 0.64f, 0.69f, 1.0f}},
    {"g_TeamColor_Axis", {0.65f, 0.57f, 0.41f, 1.0f}},
    {"g_TeamColor_MyTeam", {0.4f, 0.7f, 0.4f, 1.0f}},
    {"g_TeamColor_EnemyTeam", {1.0f, 0.315f, 0.35f, 1.0f}},
    {"g_TeamColor_MyTeamAlt", {0.313726f, 0.929412f, 0.976471f, 1.0f}},
    {"g_TeamColor_EnemyTeamAlt", {1.0f, 0.5f, 0.0f, 1.0f}},
    {"g_TeamColor_Party", {0.270588f, 0.713726f, 0.839216f, 1.0f}},
    {"g_TeamColor_Spectator", {0.25f, 0.25f, 0.25f, 1.0f}},
    {"g_TeamColor_Free", {0.75f, 0.25f, 0.25f, 1.0f}},
};

} // namespace

// Registers the server game's dvars: the constant rows in three tables, with the colours, the one
// default that is computed and the dvars of other modules in between. The session mode must be
// settled before the call, since the default of g_avoidEnabled is taken from it here. A new dvar
// with a constant default belongs in the table at the wanted place; one whose default has to be
// computed needs its own call between tables.
void G_RegisterDvars()
{
    // Several rows in these tables share s_unreadDvar as their target, each overwriting the one
    // before, so its content says nothing about a particular dvar and must not be read.
    RegisterRows(s_gameDvarRows);
    // The colours share the flags 0x80 and an empty description, which is why the table holds only
    // names and components.
    for (const GameColorDvar &row : s_gameColorDvars)
        Dvar_RegisterColor(row.name, row.rgba[0], row.rgba[1], row.rgba[2], row.rgba[3], 0x80, "");
    // The default is false in a zombies game and true in other modes. It is evaluated once, at
    // this call; a later change of session mode doesn't recompute it.
    g_avoidEnabled = Dvar_RegisterBool("g_avoidEnabled", !Com_SessionMode_IsZombiesGame(), 0x80,
                                       "Disable the vehicle avoidance");
    // A separate table only because the call above has to fall between the two groups to keep the
    // registration order.
    RegisterRows(s_gameDvarRowsAfterAvoid);
    GScr_League_RegisterDvars();
    G_RegisterVehicleCollisionDvar();
    G_RegisterVehicleDvars();
    Destructible_RegisterDvars();
    Rope_RegisterDvars();
    HELI_RegisterDvars();
    Turret_RegisterDvars();
    // Until this call g_connectpaths may still be null, and G_IsConnectingPaths then answers false
    // whatever mode is wanted. A module registered above this line therefore can't base a default
    // on it, while those below can.
    G_RegisterPathDvars();
    Actor_RegisterDvars();
    BG_RegisterDvars();
    SpawnSystem_RegisterDvars();
    G_RegisterMissileDvars();
    // Last among the tables but not the end of registration: the client command and dynamic entity
    // dvars still follow.
    RegisterRows(s_gameDvarRowsLast);
    G_RegisterClientCommandDvars();
    DynEntSv_RegisterDvars();
}

// g_connectpaths has to be registered first, because the default of g_loadScripts is worked out
// from its value. Moving the g_loadScripts call to the top would read a null handle on the first
// run, and the default would come out true in every mode.
void G_RegisterPathDvars()
{
    // Default 0 within 0 to 3. The upper bound matches the highest mode that the two functions
    // below tell apart, so a new mode needs a wider domain here as well as a case there.
    g_connectpaths = Dvar_RegisterInt("g_connectpaths", 0, 0, 3, DVAR_NOFLAG, "Connect paths");
    g_removeRedundantLinks =
        Dvar_RegisterBool("g_removeRedundantLinks", true, DVAR_NOFLAG, "Remove redundant links from path graph");
    g_ignoreVisData =
        Dvar_RegisterBool("g_ignoreVisData", false, DVAR_NOFLAG, "Do not generate or save the vis data on the nodes");
    // True in modes 0 and 1, false in modes 2 and 3, so scripts are left out by default while
    // paths are being connected. Only the default follows the mode, and only at this moment:
    // setting g_connectpaths afterwards leaves g_loadScripts as it is.
    g_loadScripts = Dvar_RegisterBool("g_loadScripts", !G_IsConnectingPaths(), DVAR_NOFLAG, "Disable scripts from loading");
}

// Can be called at any time, even before registration, when it answers false.
bool G_IsConnectingPaths()
{
    // The null test comes first so that Dvar_GetInt isn't reached without a handle. The comparison
    // takes in 2 and 3; mode 1 doesn't count as connecting.
    return g_connectpaths && Dvar_GetInt(g_connectpaths) >= 2;
}

// Decides from the mode and the error code whether a path error should stop the run. Mode 3 is the
// stricter one: it makes codes 0 and 1 fatal, while mode 2 does so for code 1 alone. Any other
// code, and any code in modes 0 and 1, gives false.
bool G_IsPathConnectErrorFatal(int code)
{
    // Without a registered dvar there is no mode to judge by, so the error counts as not fatal.
    if (!g_connectpaths)
        return false;
    // Read once, so that both halves of the test below judge the same mode.
    const int mode = Dvar_GetInt(g_connectpaths);
    // Code 0 in mode 2 fails both halves and gives false; the same code in mode 3 gives true. Code
    // 2 is false in either mode, so a new error code stays non-fatal until it is added here.
    return (mode == 3 && (code == 0 || code == 1)) || (mode == 2 && code == 1);
}
