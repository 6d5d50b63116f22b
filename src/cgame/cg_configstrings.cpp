#include "cgame/cg_configstrings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "client/cl_services_config.h"
#include "demo/demo.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

constexpr int CS_SERVERINFO = 0;
constexpr int CS_12 = 12;
constexpr int CS_22 = 22;
constexpr int kDvarNameSize = 64;
constexpr int kDvarValueSize = 1024;

bool InRange(int value, int first, int count)
{
    return value >= first && value < first + count;
}

struct ConfigStringRange {
    int first;
    int count;
};
// Known config strings whose readers take them where they are used, or whose subsystems apply
// them on their own: not reported as unsupported.
constexpr ConfigStringRange s_appliedElsewhere[] = {
    {7, 1},      // renderer value
    {10, 1},     // fog
    {13, 1},     // client connection's three floats
    {360, 32},   // vehicle HUD
    {1058, 2},   // HUD draw tools
    {CS_VISION_NAKED, 2},
    {CS_MODELS, MAX_MODELS},
    {CS_EFFECT_NAMES, MAX_EFFECT_NAMES},
    {CS_SHELLSHOCKS, MAX_SHELLSHOCKS},
    {CS_SCRIPT_MENUS, CS_SCRIPT_MENU_COUNT},
    {CS_SERVER_MATERIALS, MAX_SERVER_MATERIALS},
    {2602, 23},  // materials
    {2689, 1},   // weapon-index check
    {2802, 1},   // vision set
    {2804, 1},   // record nothing here uses
};

} // namespace

int CG_TimescaleRampElapsed(int start, int duration, float s0, float s1, int now)
{
    if (duration <= 0 || now <= start)
        return 0;
    const double d = duration;
    const double a = (static_cast<double>(s1) - s0) / d;
    const double end = start + s0 * d + a * d * d / 2.0;
    if (!(end > now))
        return duration;
    double t;
    if (a == 0.0) {
        // No acceleration: the scale stays s0 and elapsed client time is (now - start) / s0.
        t = s0 > 0.0f ? (now - static_cast<double>(start)) / s0 : d;
    } else {
        // A negative radicand would be a ramp that never reaches now: counted as 0.
        const double radicand = std::max(0.0, static_cast<double>(s0) * s0 - 2.0 * a * (start - static_cast<double>(now)));
        t = (std::sqrt(radicand) - s0) / a;
    }
    if (!std::isfinite(t) || t < 0.0)
        return 0;
    if (t > d)
        return duration;
    return static_cast<int>(t);
}

void CG_ParseServerinfo(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs)
        return;
    const dvar_t *localMax = Dvar_FindByName("com_maxclients");
    cgs->maxclients = std::clamp(localMax ? Dvar_GetInt(localMax) : static_cast<int>(CG_MAX_CLIENTS), 1,
                                 static_cast<int>(CG_MAX_CLIENTS));
    char info[1024];
    CL_GetConfigString(CS_SERVERINFO, info, sizeof(info));
    if (!Info_PairsFit(info)) {
        Com_PrintWarning(20, "CG_ParseServerinfo: malformed server information\n");
        return;
    }
    I_strlcpy(cgs->hostName, Info_ValueForKey(info, "sv_hostname"), sizeof(cgs->hostName));
    I_strlcpy(cgs->gametype, Info_ValueForKey(info, "g_gametype"), sizeof(cgs->gametype));
    if (!cgs->localServer && cgs->gametype[0] && CG_IsSafeServerFileName(cgs->gametype))
        Dvar_SetFromStringByNameFromSource("g_gametype", cgs->gametype, DVAR_SOURCE_EXTERNAL, 0);
    const char *maxClients = Info_ValueForKey(info, "com_maxclients");
    if (maxClients[0]) {
        const int count = std::atoi(maxClients);
        if (count < 1 || count > CG_MAX_CLIENTS)
            Com_Error(ERR_DROP, "\x15" "CG_ParseServerinfo: the server has %i clients", count);
        cgs->maxclients = count;
    }
    const int privateClients = std::atoi(Info_ValueForKey(info, "sv_privateClientsForClients"));
    cgs->privateClients = std::clamp(privateClients, 0, cgs->maxclients);
    const char *mapName = Info_ValueForKey(info, "mapname");
    I_strlcpy(cgs->mapname, mapName, sizeof(cgs->mapname));
    if (mapName[0] && CG_IsSafeServerFileName(mapName) && !std::strpbrk(mapName, "/\\")) {
        I_snprintf(cgs->mappath, sizeof(cgs->mappath), "maps/mp/%s.d3dbsp", mapName);
        I_strlcpy(cgs->secondPath, cgs->mappath, sizeof(cgs->secondPath));
    }
}

namespace {

// The next space-separated token into out; false when none is left or it does not fit.
bool NextToken(const char **text, char *out, size_t size)
{
    const char *p = *text;
    while (*p == ' ')
        ++p;
    size_t length = 0;
    while (p[length] && p[length] != ' ')
        ++length;
    *text = p + length;
    if (!length || length >= size)
        return false;
    std::memcpy(out, p, length);
    out[length] = 0;
    return true;
}

bool AllZero(const char *text)
{
    for (; *text; ++text) {
        if (*text != '0')
            return false;
    }
    return true;
}

// One entry of the player list; false for a malformed one, printed.
bool ParsePlayerInfo(int clientNum, const char *text, cg_player_info_t *info)
{
    const char *p = text;
    char xuid[32];
    char nat[16];
    if (!NextToken(&p, xuid, sizeof(xuid)) || !NextToken(&p, info->address, sizeof(info->address)) ||
        !NextToken(&p, nat, sizeof(nat)) || !NextToken(&p, info->networkId, sizeof(info->networkId)) ||
        !NextToken(&p, info->platformId, sizeof(info->platformId))) {
        Com_PrintWarning(25, "Malformed player information for client %i: %s\n", clientNum, text);
        return false;
    }
    char *end = nullptr;
    info->xuid = std::strtoull(xuid, &end, 16);
    info->natType = std::atoi(nat);
    if (*end) {
        Com_PrintWarning(25, "Malformed player information for client %i: %s\n", clientNum, text);
        return false;
    }
    if (!info->natType) {
        Com_PrintWarning(25, "0 natType, but the config string is %s\n", text);
        return false;
    }
    if (Com_SessionMode_IsOnlineGame() && AllZero(info->address)) {
        Com_PrintWarning(25, "clientNum %i has a 0 xnaddr\n", clientNum);
        return false;
    }
    return true;
}

} // namespace

void CG_ParsePlayerInfos(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // The session and the lobby of this process are the server's own with a local server.
    if (!cgs || Demo_IsPlaying() || cgs->localServer)
        return;
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        char text[256];
        CL_GetConfigString(CS_PLAYER_INFOS + i, text, sizeof(text));
        cg_player_info_t info = {};
        if (text[0] && ParsePlayerInfo(i, text, &info))
            info.valid = 1;
        cgs->playerInfos[i] = info;
    }
}

void CG_SetTimescale(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    char text[256];
    CL_GetConfigString(CS_TIMESCALE, text, sizeof(text));
    int start = 0;
    int duration = 0;
    float s0 = 1.0f;
    float s1 = 1.0f;
    std::sscanf(text, "%i %i %g %g", &start, &duration, &s0, &s1);
    Com_Printf(10, "CS_TIMESCALE: %s\n", text);
    cgameGlob->timescaleChanged = 1;
    if (!std::isfinite(s0) || !std::isfinite(s1)) {
        Com_PrintWarning(20, "CS_TIMESCALE: scales are not finite\n");
        return;
    }
    if (duration <= 0) {
        Com_SetTimeScaleRamp(s0, s1, 0);
        return;
    }
    const int t = CG_TimescaleRampElapsed(start, duration, s0, s1, cgameGlob->time);
    const float f = static_cast<float>(t) / static_cast<float>(duration);
    Com_SetTimeScaleRamp((1.0f - f) * s0 + f * s1, s1, duration - t);
}

void CG_SetServerDvars(int localClientNum)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // The in-process server's dvars are the very ones pushed.
    if (!cgs || cgs->localServer)
        return;
    for (int i = 0; i < CS_SERVER_DVARS; ++i) {
        char name[kDvarNameSize];
        CL_GetConfigString(CS_SERVER_DVAR_NAMES + i, name, sizeof(name));
        if (!name[0])
            return;
        char value[kDvarValueSize];
        CL_GetConfigString(CS_SERVER_DVAR_VALUES + i, value, sizeof(value));
        // External: protected dvars keep their values; a created one is not archived.
        Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_EXTERNAL, 0);
    }
}

void CG_ConfigStringModified(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs)
        return;
    const char *arg = Cmd_Argv(1);
    char *end = nullptr;
    const long num = std::strtol(arg, &end, 10);
    if (end == arg || num < 0 || num >= CG_CONFIG_STRINGS) {
        Com_PrintWarning(20, "CG_ConfigStringModified: bad config string number '%s'\n", arg);
        return;
    }
    const int n = static_cast<int>(num);
    if (InRange(n, CS_WEAPON_FILES, CS_WEAPON_FILE_COUNT)) {
        Com_PrintError(20, "CG_ConfigStringModified:  We do not support modified weapon files\n");
        return;
    }
    if (InRange(n, CS_SERVER_DVAR_NAMES, 2 * CS_SERVER_DVARS)) {
        CG_SetServerDvars(localClientNum);
        return;
    }
    if (InRange(n, CS_PLAYER_INFOS, CG_MAX_CLIENTS)) {
        CG_ParsePlayerInfos(localClientNum);
        return;
    }
    switch (n) {
    case CS_SERVERINFO:
        CG_ParseServerinfo(localClientNum);
        return;
    case CS_TIMESCALE:
        CG_SetTimescale(localClientNum);
        return;
    case CS_VOTE_TIME:
    case CS_VOTE_STRING:
    case CS_VOTE_YES:
    case CS_VOTE_NO:
        CG_ParseVoteState(localClientNum);
        return;
    case CS_12:
        cgs->configString12 = CG_ConfigStringInt(CS_12);
        return;
    case CS_22:
        cgs->configString22 = CG_ConfigStringInt(CS_22);
        return;
    default:
        break;
    }
    for (const ConfigStringRange &range : s_appliedElsewhere) {
        if (InRange(n, range.first, range.count))
            return;
    }
    Com_Printf(0, "CG_ConfigStringModified: Unsupported config string type: %d\n", n);
}
