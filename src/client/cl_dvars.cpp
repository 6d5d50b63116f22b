/*
 * Defines the client's console variables as one table and hands each row to Dvar_RegisterRow. A
 * row carries the name, type, default, limits, flag bits, help text and the address of the global
 * handle that belongs to it. The handles are the state shared with the rest of the client: they
 * start out null, so CL_RegisterClientDvars has to run before any code reads a setting through
 * them.
 */
#include "client/cl_dvars.h"

#include <climits>

#include "qcommon/dvar_table.h"

// Globals without an initialiser start as null. A new variable needs three matching pieces: the
// extern in the header, the definition here and a table row that holds its address. Without the
// row the program still links, but the handle stays null and the first read through it fails. The
// pointed-to type is const, so readers cannot change a value through the handle.
const dvar_t *killOnlyTrailFX;
const dvar_t *customGameMode;
// The lower limit is 1, so a value of 0, which would stop the pings altogether, is outside the
// range.
const dvar_t *cl_maxppf;
const dvar_t *ui_custom_name;
const dvar_t *cl_splitscreenGamestateHack;
const dvar_t *cl_bspmismatchFatal;
// The four factors m_pitch, m_yaw, m_forward and m_side share the limits -1 to 1. Negative values
// are legal, and a negative factor reverses its axis: -0.022 turns as fast as the default 0.022,
// but the other way.
const dvar_t *m_pitch;
const dvar_t *m_yaw;
const dvar_t *m_forward;
const dvar_t *m_side;
const dvar_t *m_filter;
// The range starts at 0, which is also the default, so unlike the m_ factors this one cannot be
// negative.
const dvar_t *cl_mouseAccel;
const dvar_t *cl_freelook;
const dvar_t *cl_motdString;
const dvar_t *cl_ingame;
const dvar_t *password;
const dvar_t *mortarStrikesLeft;
// The default is a string literal, which lives as long as the program, so the table can refer to
// it without owning any memory.
const dvar_t *player_name;
// Its flags 0x42 combine 0x40, as on player_name, with 0x2, as on password.
const dvar_t *rate;
const dvar_t *systemlink;
const dvar_t *cl_debugMessageKey;
const dvar_t *cl_profileTextHeight;
const dvar_t *cl_profileTextY;
// The limits begin at -1 so that the default is itself a legal value and stays distinct from a
// rank of 0. cl_playerPrestige follows the same pattern.
const dvar_t *cl_playerRank;
const dvar_t *cl_playerPrestige;
const dvar_t *cl_voice;
// INT_MAX as the upper limit leaves only the lower bound of 0 with any effect. The server's
// counterpart below has the same limits but a default of 20 instead of 100.
const dvar_t *xenon_maxVoicePacketsPerSec;
const dvar_t *xenon_maxVoicePacketsPerSecForServer;
// A float, so fractions of a second are possible; the top of the range, 3600, is one hour.
// cl_connectTimeout has the same range but a default of 90 against 20 here.
const dvar_t *cl_timeout;
const dvar_t *cl_connectTimeout;
const dvar_t *cl_connectionAttempts;
const dvar_t *doublescreen;
const dvar_t *splitscreen;
// Both limits are 1, so 1 is the only value in range; a higher count needs a wider range in the
// row first.
const dvar_t *splitscreen_playerCount;
// A fraction, not a pixel count: 0.9 on a display 1280 wide puts 1152 pixels inside the area, and
// the default 1 covers the full width.
const dvar_t *safeArea_horizontal;
const dvar_t *safeArea_vertical;

// Filler for the bool and string rows, which have no numeric range. Int and float rows must give
// their own limits, because read as a range this would be 0 to 0 and admit nothing but 0.
static constexpr DvarLimits NO_DOMAIN = {.integer = {0, 0}};

// In registration order.
static const EngineDvarRow s_clientDvarRows[] = {
    {"killOnlyTrailFX", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x20000, "Kill only trail FX on host migration", &killOnlyTrailFX},
    {"customGameMode", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 3}}, 0, "0 for no custom game mode, 1 if built in, 2 if user created custom game mode.", &customGameMode},
    {"cl_maxppf", DVAR_TYPE_INT, DvarValue{.integer = 5}, DvarLimits{.integer = {1, 10}}, 0x1, "Maximum servers to ping per frame in server browser", &cl_maxppf},
    {"ui_custom_name", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0, "", &ui_custom_name},
    {"cl_splitscreenGamestateHack", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x20000, "If true non-primary local clients wait until the primary local client has parsed the gamestate. See DT#93624", &cl_splitscreenGamestateHack},
    {"cl_bspmismatchFatal", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x20000, "If true client will ERR_DROP if its BSP doesn't match the server's", &cl_bspmismatchFatal},
    {"m_pitch", DVAR_TYPE_FLOAT, DvarValue{.value = 0.022f}, DvarLimits{.value = {-1.0f, 1.0f}}, 0x1, "Default pitch", &m_pitch},
    {"m_yaw", DVAR_TYPE_FLOAT, DvarValue{.value = 0.022f}, DvarLimits{.value = {-1.0f, 1.0f}}, 0x1, "Default yaw", &m_yaw},
    {"m_forward", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {-1.0f, 1.0f}}, 0x1, "Forward speed in units per second", &m_forward},
    {"m_side", DVAR_TYPE_FLOAT, DvarValue{.value = 0.25f}, DvarLimits{.value = {-1.0f, 1.0f}}, 0x1, "Sideways motion in units per second", &m_side},
    {"m_filter", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x1, "Allow mouse movement smoothing", &m_filter},
    {"cl_mouseAccel", DVAR_TYPE_FLOAT, DvarValue{.value = 0.0f}, DvarLimits{.value = {0.0f, 100.0f}}, 0x1, "Mouse acceleration", &cl_mouseAccel},
    {"cl_freelook", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x1, "Enable looking with mouse", &cl_freelook},
    {"cl_motdString", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x40, "Message of the day", &cl_motdString},
    {"cl_ingame", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0x40, "True if the game is active", &cl_ingame},
    {"password", DVAR_TYPE_STRING, DvarValue{.string = ""}, NO_DOMAIN, 0x2, "password", &password},
    {"mortarStrikesLeft", DVAR_TYPE_INT, DvarValue{.integer = 0}, DvarLimits{.integer = {0, 3}}, 0, "Mortar locations not positioned yet", &mortarStrikesLeft},
    {"player_name", DVAR_TYPE_STRING, DvarValue{.string = "Unknown Soldier"}, NO_DOMAIN, 0x40, "Player name", &player_name},
    {"rate", DVAR_TYPE_INT, DvarValue{.integer = 20000}, DvarLimits{.integer = {1000, 25000}}, 0x42, "Player's preferred baud rate", &rate},
    {"systemlink", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0, "Current game is a system link game", &systemlink},
    {"cl_debugMessageKey", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0, "Enable message key debugging information", &cl_debugMessageKey},
    {"cl_profileTextHeight", DVAR_TYPE_INT, DvarValue{.integer = 19}, DvarLimits{.integer = {1, 100}}, 0, "Text size to draw the network profile data", &cl_profileTextHeight},
    {"cl_profileTextY", DVAR_TYPE_INT, DvarValue{.integer = 110}, DvarLimits{.integer = {0, 800}}, 0, "Y position to draw the profile data", &cl_profileTextY},
    {"cl_playerRank", DVAR_TYPE_INT, DvarValue{.integer = -1}, DvarLimits{.integer = {-1, 100}}, 0, "To toggle the rank of the player which is displayed in his overhead name", &cl_playerRank},
    {"cl_playerPrestige", DVAR_TYPE_INT, DvarValue{.integer = -1}, DvarLimits{.integer = {-1, 100}}, 0, "To toggle the prestige of the player which is displayed in his overhead name", &cl_playerPrestige},
    {"cl_voice", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, NO_DOMAIN, 0x3, "Use voice communications", &cl_voice},
    {"xenon_maxVoicePacketsPerSec", DVAR_TYPE_INT, DvarValue{.integer = 100}, DvarLimits{.integer = {0, INT_MAX}}, 0x20000, "Max voice packets per second a client will send", &xenon_maxVoicePacketsPerSec},
    {"xenon_maxVoicePacketsPerSecForServer", DVAR_TYPE_INT, DvarValue{.integer = 20}, DvarLimits{.integer = {0, INT_MAX}}, 0x20000, "Max voice packets per second the server will send", &xenon_maxVoicePacketsPerSecForServer},
    {"cl_timeout", DVAR_TYPE_FLOAT, DvarValue{.value = 20.0f}, DvarLimits{.value = {0.0f, 3600.0f}}, 0, "Seconds with no received packets until a timeout occurs", &cl_timeout},
    {"cl_connectTimeout", DVAR_TYPE_FLOAT, DvarValue{.value = 90.0f}, DvarLimits{.value = {0.0f, 3600.0f}}, 0, "Timeout time in seconds while connecting to a server", &cl_connectTimeout},
    {"cl_connectionAttempts", DVAR_TYPE_INT, DvarValue{.integer = 10}, DvarLimits{.integer = {0, INT_MAX}}, 0, "Maximum number of connection attempts before aborting", &cl_connectionAttempts},
    {"doublescreen", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0, "Command line option to enable double screen", &doublescreen},
    {"splitscreen", DVAR_TYPE_BOOL, DvarValue{.enabled = false}, NO_DOMAIN, 0, "Current game is a splitscreen game", &splitscreen},
    {"splitscreen_playerCount", DVAR_TYPE_INT, DvarValue{.integer = 1}, DvarLimits{.integer = {1, 1}}, 0, "The number of players in a splitscreen game", &splitscreen_playerCount},
    {"safeArea_horizontal", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x1, "Horizontal share of the display inside the safe area", &safeArea_horizontal},
    {"safeArea_vertical", DVAR_TYPE_FLOAT, DvarValue{.value = 1.0f}, DvarLimits{.value = {0.0f, 1.0f}}, 0x1, "Vertical share of the display inside the safe area", &safeArea_vertical},
};

// Walks the table from top to bottom and keeps no record of having run, so a second call passes
// every row to Dvar_RegisterRow again.
void CL_RegisterClientDvars()
{
    // The loop takes its length from the array, so an added row is picked up without a count to
    // update.
    for (const EngineDvarRow &row : s_clientDvarRows)
        Dvar_RegisterRow(row);
}
