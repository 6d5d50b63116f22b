#pragma once
// The server's config strings as the client game applies them: at start-up and whenever the
// server names one that changed. The numbers and texts come from the server and are checked
// before use.
#include "game/g_csindex.h"

// The config strings the client game reads beside those the game names.
enum : int {
    CS_TIMESCALE = CS_SLOW_MOTION,
    CS_SERVER_DVAR_NAMES = 23,
    CS_SERVER_DVAR_VALUES = 173,
    CS_SERVER_DVARS = 150,
    CS_STATE_INFOS = 1000,
    CS_PLAYER_INFOS = 323,
    CS_SCRIPT_MENU_COUNT = 32,
    CS_WEAPON_FILES = 2346,
    CS_WEAPON_FILE_COUNT = 256,
    CS_SERVER_RENDER_FLOAT = 7,
    CS_FOG = 10,
    CS_VEHICLE_HUD = 360,
    CS_VEHICLE_HUD_COUNT = 32,
    CS_HUD_DRAW_TOOLS = 1058,
    CS_MATERIALS = 2602,
    CS_MATERIAL_COUNT = 23,
    CS_WEAPON_INDEX_CHECK = 2689,
    CS_VISION_LAST_STAND = 2802,
    CG_FOG_VALUES = 17,
};

// argv(1) names the config string that changed; the client already holds its new text.
void CG_ConfigStringModified(int localClientNum);
// Runs the handler of config string n over the text the client holds; n outside the table is
// ignored.
void CG_ApplyConfigString(int localClientNum, int n);
void CG_SetServerDvars(int localClientNum);
// The server information: host name, game type, player count and map. A player count outside
// 1 .. 18 drops the connection; a map name that is no plain name leaves the map path empty.
void CG_ParseServerinfo(int localClientNum);
// The server's player list; a malformed entry is skipped with a print.
void CG_ParsePlayerInfos(int localClientNum);
void CG_SetTimescale(int localClientNum);
// The world fog: one token turns it off over that many milliseconds; else 17 values with the
// transition time as the eighth token. A malformed fog is printed and left as it was.
void CG_ParseFog(int localClientNum);
// The start-up pass over the config strings: renderer value, fog off, script menus (one that
// does not load drops the connection), materials, vision sets and leaderboard definitions.
void CG_SetConfigValues(int localClientNum);
// The level's cull distance (config string 7) becomes the camera's default far distance.
void CG_ParseConfigString7();
// Registers server material configStringIndex (CS_SERVER_MATERIALS ..) when it is named.
void CG_RegisterServerMaterial(int configStringIndex);

// How far into a timescale ramp from s0 to s1 over duration milliseconds, started at start,
// the client time now is: 0 .. duration.
int CG_TimescaleRampElapsed(int start, int duration, float s0, float s1, int now);
