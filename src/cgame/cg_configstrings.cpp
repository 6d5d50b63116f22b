/*
 * Applies the text of the server's config strings to the client game's state, the renderer, the
 * session and the lobby. CG_SetConfigValues makes the start-up pass, while CG_ConfigStringModified
 * checks the number of a changed string and hands it to CG_ApplyConfigString, which picks the
 * handler. Handlers read the current text again through CL_GetConfigString, so a change to one
 * string of a group can simply re-run the whole group. Server information must be applied before
 * the player list, because the player list takes the private slot count from it. Texts come from
 * the server, so names, counts and numbers are checked before they reach files, slots or the fog.
 */
#include "cgame/cg_configstrings.h"

#include "cgame/cg_dvars.h"
#include "client/cl_gamestate.h"
#include "client/client.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgame/cg_weapons.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_script_fog.h"
#include "live/live_leaderboard.h"
#include "live/live_players.h"
#include "live/live_session.h"
#include "client_mp/party_data.h"
#include "nb/nb_net.h"
#include "qcommon/net_oob.h"
#include "cgame/cg_visionsets.h"
#include "cgame/cg_scripts.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_vehicle_hud.h"
#include "demo/demo.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/common.h"
#include "qcommon/files.h"
#include "qcommon/dvar.h"
#include "ui/ui_main.h"
#include "universal/assertive.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

constexpr int CS_SERVERINFO = 0;
constexpr int CS_12 = 12;
// The client connection's three floats.
constexpr int CS_CONFIG_VECTOR = 13;
constexpr int CS_22 = 22;
constexpr int kDvarNameSize = 64;
constexpr int kDvarValueSize = 1024;

// The range is half open: with first 23 and count 300, 322 is inside and 323 is not. Adjoining
// blocks of config strings therefore never both claim a number.
bool InRange(int value, int first, int count)
{
    return value >= first && value < first + count;
}

// A run of config string numbers, from first up to but not including first + count, as InRange
// takes it.
struct ConfigStringRange {
    int first;
    int count;
};
// Known config strings whose readers take them where they are used, or whose subsystems apply
// them on their own: not reported as unsupported.
constexpr ConfigStringRange s_appliedElsewhere[] = {
    {13, 1},     // client connection's three floats
    {CS_SCRIPT_MENUS, CS_SCRIPT_MENU_COUNT},
    {2804, 1},   // record nothing here uses
};

constexpr int kMaterialImageTrack = 7;
constexpr int kScriptMenuFlags = 7;

} // namespace

void CG_ParseConfigString7()
{
    char text[64];
    CL_GetConfigString(CS_SERVER_RENDER_FLOAT, text, sizeof(text));
    // An empty or non-numeric text becomes 0 here and is passed on as such.
    const float value = static_cast<float>(std::atof(text));
    R_DpvsSetDefaultFarDist(value);
}

namespace {

// A material the server names; one whose name could leave the material folder is refused.
void RegisterMaterial(int configStringIndex)
{
    char name[MAX_QPATH];
    CL_GetConfigString(configStringIndex, name, sizeof(name));
    if (name[0] && !CG_IsSafeServerFileName(name)) {
        Com_PrintWarning(20, "The server's material %i has a bad name\n", configStringIndex);
        return;
    }
    Material_Register(name, kMaterialImageTrack, true, -1);
}

// An empty entry is skipped rather than ending the list, so menus may sit at scattered indices. A
// bad name costs only that menu, while a well-named one that fails to load is an ERR_DROP.
void LoadScriptMenus(int localClientNum)
{
    for (int i = 0; i < CS_SCRIPT_MENU_COUNT; ++i) {
        char name[MAX_QPATH];
        CL_GetConfigString(CS_SCRIPT_MENUS + i, name, sizeof(name));
        if (!name[0])
            continue;
        // A name that could leave the menu folder is never opened: no menu of this name.
        if (!CG_IsSafeServerFileName(name)) {
            Com_PrintWarning(20, "Script menu %i has a bad file name\n", i);
            continue;
        }
        if (!UI_LoadScriptMenu(localClientNum, name, kScriptMenuFlags))
            Com_Error(ERR_DROP, "\x15" "Could not load script menu file '%s'\n", name);
    }
}

} // namespace

// The scale runs linearly over client time t, so server time gone since start is its integral, s0
// * t + a * t * t / 2 with a = (s1 - s0) / duration. The function solves that for t. With start
// 1000, duration 1000, scales 1 to 0.5 and now 1400, a is -0.0005, the radicand is 0.6 and the
// result is 450. Callers must pass finite scales to get a meaningful position.
int CG_TimescaleRampElapsed(int start, int duration, float s0, float s1, int now)
{
    if (duration <= 0 || now <= start)
        return 0;
    const double d = duration;
    const double a = (static_cast<double>(s1) - s0) / d;
    // The time on now's clock at which the ramp is complete: start plus duration times the mean
    // scale. For 1000 ms from 1 to 0.5 started at 1000 that is 1750, not 2000.
    const double end = start + s0 * d + a * d * d / 2.0;
    // Written as a negation so that an end that is not a number also counts as a finished ramp.
    if (!(end > now))
        return duration;
    // Constant scale needs its own branch, since the quadratic solution divides by a.
    double t;
    if (a == 0.0) {
        // No acceleration: the scale stays s0 and elapsed client time is (now - start) / s0.
        t = s0 > 0.0f ? (now - static_cast<double>(start)) / s0 : d;
    } else {
        // A negative radicand would be a ramp that never reaches now: counted as 0.
        const double radicand = std::max(0.0, static_cast<double>(s0) * s0 - 2.0 * a * (start - static_cast<double>(now)));
        t = (std::sqrt(radicand) - s0) / a;
    }
    // Rounding or extreme scales can push t out of range. The result is forced into 0 .. duration
    // because CG_SetTimescale uses it as a blend weight and subtracts it from the duration.
    if (!std::isfinite(t) || t < 0.0)
        return 0;
    if (t > d)
        return duration;
    return static_cast<int>(t);
}

// Values are applied in dependency order: the player count first, then the private slots limited
// by it, then the session's slots computed from both. Malformed information returns early with the
// local player count already in place, and the other fields keep what they held.
void CG_ParseServerinfo(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs)
        return;
    const dvar_t *localMax = CG_FindDvar("com_maxclients");
    // The fallback for information that is malformed or names no count. Clamping keeps it within 1
    // .. CG_MAX_CLIENTS even when the dvar is missing or out of range.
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
    // Only a remote server's game type is pushed into the dvar, and only when it passes the file
    // name check. The copy in cgs->gametype is kept either way.
    if (!cgs->localServer && cgs->gametype[0] && CG_IsSafeServerFileName(cgs->gametype))
        Dvar_SetFromStringByNameFromSource("g_gametype", cgs->gametype, DVAR_SOURCE_EXTERNAL, 0);
    const char *maxClients = Info_ValueForKey(info, "com_maxclients");
    if (maxClients[0]) {
        // Text that is not a number reads as 0 and so takes the same drop as a count that is too
        // small. An absent key skips the block and leaves the local count.
        const int count = std::atoi(maxClients);
        if (count < 1 || count > CG_MAX_CLIENTS)
            Com_Error(ERR_DROP, "\x15" "CG_ParseServerinfo: the server has %i clients", count);
        cgs->maxclients = count;
    }
    // The server's count is this client's too.
    if (localMax && Dvar_GetInt(localMax) != cgs->maxclients)
        Dvar_SetFromStringByNameFromSource("com_maxclients", va("%i", cgs->maxclients), DVAR_SOURCE_INTERNAL, 0);
    const int privateClients = std::atoi(Info_ValueForKey(info, "sv_privateClientsForClients"));
    // Keeps the public count, maxclients - privateClients, from going negative. With 18 clients
    // and 4 private slots 14 are public; a server naming 20 private slots gets 18 private and none
    // public.
    cgs->privateClients = std::clamp(privateClients, 0, cgs->maxclients);
    // A client that does not host the lobby keeps its session's slots as the server has them.
    if (!Demo_IsPlaying() && Com_SessionMode_IsOnlineGame() && !Party_AreWeHost(&g_lobbyData) &&
        Session_IsModifyNeeded(&g_serverSession, cgs->maxclients - cgs->privateClients, cgs->privateClients))
        Session_Modify(&g_serverSession, g_serverSession.dyn.flags, cgs->maxclients - cgs->privateClients,
                       cgs->privateClients);
    const char *mapName = Info_ValueForKey(info, "mapname");
    I_strlcpy(cgs->mapname, mapName, sizeof(cgs->mapname));
    // Slashes are refused on top of the file name check because the name must be one path
    // component. For "mp_test" both paths become "maps/mp/mp_test.d3dbsp"; a refused name leaves
    // them as they were, though cgs->mapname already has the text.
    if (mapName[0] && CG_IsSafeServerFileName(mapName) && !std::strpbrk(mapName, "/\\")) {
        I_snprintf(cgs->mappath, sizeof(cgs->mappath), "maps/mp/%s.d3dbsp", mapName);
        I_strlcpy(cgs->secondPath, cgs->mappath, sizeof(cgs->secondPath));
    }
}

namespace {

// The next space-separated token into out; false when none is left or it does not fit.
bool NextToken(const char **text, char *out, size_t size)
{
    // The cursor moves past the token even when the call fails because it is too long, so a later
    // call goes on with the following token. On failure out is not written. The terminator needs a
    // byte, so a 32-byte buffer takes at most 31 characters.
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

// An empty text also counts as all zero.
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
    // Five tokens are needed, in this order: hexadecimal xuid, address, NAT type, network id,
    // platform id. Text after the fifth is ignored. On failure info may be partly filled, so only
    // its valid field, which the caller sets, tells whether the entry can be used.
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
    // The whole token must be hexadecimal: strtoull stops at the first other character, and
    // whatever remains there refuses the entry.
    if (*end) {
        Com_PrintWarning(25, "Malformed player information for client %i: %s\n", clientNum, text);
        return false;
    }
    // A NAT type that is not a number reads as 0 and is refused here as well.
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

namespace {

// Lobby members are read and written only while this holds; the session is updated regardless.
bool LobbyActive()
{
    return Party_IsActive(&g_lobbyData);
}

void RemoveLobbyMember(int slot)
{
    if (LobbyActive() && slot >= 0 && slot < PARTY_MAX_MEMBERS)
        g_lobbyData.members[slot] = PartyMember{};
}

// The session's address of a player: his own machine's for a local player.
netadr_t PlayerNetAddress(const cg_player_info_t &info, const XNADDR &xnaddr)
{
    netadr_t address = {};
    // A failed conversion may leave the address half written, so it is zeroed. The type is set
    // afterwards in both cases.
    if (!nbXNAddrToNetAdr(&xnaddr, g_serverSession.dyn.sessionID, &address))
        address = netadr_t{};
    address.type = Live_XUIDIsLocalPlayer(info.xuid) ? NA_LOOPBACK : NA_IP;
    return address;
}

// A player the server lists in a slot the session does not hold him in: he moves there or joins.
void RegisterPlayer(const CgameStatic *cgs, int slot, const cg_player_info_t &info, const XNADDR &xnaddr,
                    int registeredSlot)
{
    char natText[16];
    std::snprintf(natText, sizeof(natText), "%d", info.natType);
    if (registeredSlot >= 0) {
        if (LobbyActive())
            Com_DPrintf(CON_CHANNEL_CLIENT, "Moving client %i to %i with xuid %llx, xnaddr %s, nat type %s, npId %s\n", registeredSlot,
                        slot, static_cast<unsigned long long>(info.xuid), info.address, natText, info.platformId);
        RemoveLobbyMember(registeredSlot);
    } else {
        Com_DPrintf(CON_CHANNEL_CLIENT, "Adding client %i with xuid %llx, xnaddr %s, nat type %s, npId %s\n", slot,
                    static_cast<unsigned long long>(info.xuid), info.address, natText, info.platformId);
    }
    const netadr_t address = PlayerNetAddress(info, xnaddr);
    // Whoever held the slot leaves the session first. If two players swap slots 2 and 5, the pass
    // at slot 2 removes its old holder, who is registered again when the loop reaches slot 5.
    Session_UnregisterUser(slot);
    if (LobbyActive()) {
        PartyMember &member = g_lobbyData.members[slot];
        // Reset first so that nothing of the slot's previous member survives in fields not set
        // below.
        member = PartyMember{};
        member.address = address;
        member.platformAddress = xnaddr;
        member.xuid = info.xuid;
        member.natType = info.natType;
        member.localNetworkId = std::atoi(info.networkId);
        member.status = PARTY_MEMBER_PRESENT;
    }
    // The lowest slots are the private ones: with privateClients 2, slots 0 and 1 register as
    // private. This is why the server information has to be applied first.
    Session_RegisterUser(slot, info.xuid, slot < cgs->privateClients, info.natType, address);
}

// A player already registered in his slot: the lobby must hold him there as the server lists him.
void CheckLobbyMember(int slot, const cg_player_info_t &info, const XNADDR &xnaddr)
{
    if (!LobbyActive())
        return;
    // Mismatches are only printed; neither the lobby nor the session is corrected. When the slot
    // holds someone else the remaining checks are skipped, as they would compare two different
    // players.
    const PartyMember &member = g_lobbyData.members[slot];
    if (member.status < PARTY_MEMBER_PRESENT || member.xuid != info.xuid) {
        Com_PrintWarning(25, "Client %i is not the lobby member of its slot\n", slot);
        return;
    }
    if (member.natType != info.natType)
        Com_PrintWarning(25, "member->natType != nat type of client %i, %d != %d\n", slot, member.natType, info.natType);
    if (!NET_CompareXNAddr(&member.platformAddress, &xnaddr)) {
        char ours[80];
        NET_XNAddrToString(&member.platformAddress, ours);
        Com_PrintWarning(25, "member->xnaddr != cls.xnaddrs[%i], %s != %s\n", slot, ours, info.address);
    }
}

// Registered players the server no longer lists leave the session and the lobby.
void DropUnlistedPlayers(const CgameStatic *cgs, const uint64_t registered[SESSION_MAX_USERS])
{
    // Works from the xuids taken before the list was applied; 0 marks a slot that was free. Only
    // valid entries count as listed, so a registered player whose new entry is malformed is
    // dropped too.
    for (int slot = 0; slot < SESSION_MAX_USERS; ++slot) {
        const uint64_t xuid = registered[slot];
        if (!xuid)
            continue;
        bool listed = false;
        for (const cg_player_info_t &info : cgs->playerInfos)
            listed = listed || (info.valid && info.xuid == xuid);
        if (listed)
            continue;
        // Looked up again because the player may have changed slots or already been removed since
        // the snapshot was taken.
        const int current = Session_FindRegisteredUser(xuid);
        if (current < 0)
            continue;
        Session_UnregisterUser(current);
        RemoveLobbyMember(current);
    }
}

} // namespace

void CG_ParsePlayerInfos(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs)
        return;
    // Addresses of an earlier server are none of this one's.
    std::memset(cls.xnaddrs, 0, sizeof(cls.xnaddrs));
    // The session and the lobby of this process are the server's own with a local server.
    if (Demo_IsPlaying() || cgs->localServer)
        return;
    // The snapshot must precede the loop below, which moves and replaces registrations as it goes.
    uint64_t registered[SESSION_MAX_USERS] = {};
    for (int slot = 0; slot < SESSION_MAX_USERS; ++slot)
        registered[slot] = Session_IsClientRegistered(slot) ? Session_GetXuid(slot) : 0;
    for (int i = 0; i < CG_MAX_CLIENTS; ++i) {
        char text[256];
        CL_GetConfigString(CS_PLAYER_INFOS + i, text, sizeof(text));
        cg_player_info_t info = {};
        XNADDR xnaddr = {};
        if (text[0] && ParsePlayerInfo(i, text, &info)) {
            if (NET_StringToXNAddr(info.address, &xnaddr))
                info.valid = 1;
            else
                Com_PrintWarning(25, "Malformed player information for client %i: %s\n", i, text);
        }
        // Stored even when empty or malformed, so that a stale player does not stay in the slot;
        // valid is then 0.
        cgs->playerInfos[i] = info;
        if (!info.valid)
            continue;
        // The same index is used for the client game's player list and for the connection's
        // addresses, so both limits must agree.
        static_assert(static_cast<int>(CG_MAX_CLIENTS) == static_cast<int>(CLIENT_MAX_CLIENTS));
        cls.xnaddrs[i] = xnaddr;
        const int registeredSlot = Session_FindRegisteredUser(info.xuid);
        if (registeredSlot == i)
            CheckLobbyMember(i, info, xnaddr);
        else
            RegisterPlayer(cgs, i, info, xnaddr, registeredSlot);
    }
    DropUnlistedPlayers(cgs, registered);
}

void CG_SetTimescale(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    char text[256];
    CL_GetConfigString(CS_TIMESCALE, text, sizeof(text));
    // These defaults stand for whatever sscanf does not find. An empty string thus gives a ramp
    // from 1 to 1 with no duration, which is normal speed.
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
    // Returning here also keeps the division by duration below from dividing by zero.
    if (duration <= 0) {
        Com_SetTimeScaleRamp(s0, s1, 0);
        return;
    }
    // A client that joins or hears of the ramp late enters it midway. For 1000 ms from 1 to 0.5
    // with 450 ms gone, the ramp is set from 0.775 to 0.5 over the remaining 550 ms.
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
        // The first empty name ends the list, so names after a gap are not applied. Entry i pairs
        // string 23 + i with string 173 + i.
        if (!name[0])
            return;
        char value[kDvarValueSize];
        CL_GetConfigString(CS_SERVER_DVAR_VALUES + i, value, sizeof(value));
        // External: protected dvars keep their values; a created one is not archived.
        Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_EXTERNAL, 0);
    }
}

void CG_ParseFog(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    char text[1024];
    CL_GetConfigString(CS_FOG, text, sizeof(text));
    // Seventeen values plus the transition time make 18 tokens. The time sits among the values at
    // index 7, so tokens 0 to 6 fill values 0 to 6 and tokens 8 to 17 fill values 7 to 16.
    constexpr int kTokens = CG_FOG_VALUES + 1;
    constexpr int kTimeToken = 7;
    char tokens[kTokens][32];
    const char *p = text;
    int count = 0;
    while (count < kTokens && NextToken(&p, tokens[count], sizeof(tokens[count])))
        ++count;
    char extra[32];
    // Looks for one token too many, so that an overlong string is refused rather than cut to fit.
    const bool trailing = NextToken(&p, extra, sizeof(extra));
    // No fog string: the fog stays as the start-up left it.
    if (!text[0])
        return;
    if (count == 1 && !trailing) {
        R_SwitchFog(localClientNum, FOG_NONE, cgameGlob->time, std::max(0, std::atoi(tokens[0])));
        return;
    }
    float values[CG_FOG_VALUES];
    bool ok = count == kTokens && !trailing;
    for (int i = 0, v = 0; ok && i < kTokens; ++i) {
        if (i == kTimeToken)
            continue;
        values[v] = static_cast<float>(std::atof(tokens[i]));
        // Checked after narrowing to float, so a number such as 1e39, finite as a double, is
        // refused too. Nothing reaches the renderer until every value has passed.
        ok = std::isfinite(values[v++]);
    }
    if (!ok) {
        Com_PrintWarning(20, "CG_ParseFog: malformed fog '%s'\n", text);
        return;
    }
    R_SetScriptFog(localClientNum, values);
    // A negative transition time is taken as 0.
    R_SwitchFog(localClientNum, FOG_SCRIPT, cgameGlob->time, std::max(0, std::atoi(tokens[kTimeToken])));
    std::memcpy(cgameGlob->fog, values, sizeof(cgameGlob->fog));
}

void CG_SetConfigValues(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgs || !cgameGlob)
        return;
    CL_ReadConfigVector();
    CG_ParseConfigString7();
    R_SwitchFog(localClientNum, FOG_NONE, cgameGlob->time, 0);
    LoadScriptMenus(localClientNum);
    for (int i = 0; i < CS_MATERIAL_COUNT; ++i)
        RegisterMaterial(CS_MATERIALS + i);
    // The first server material is not one the start-up registers.
    for (int i = 1; i < MAX_SERVER_MATERIALS; ++i)
        CG_RegisterServerMaterial(CS_SERVER_MATERIALS + i);
    cgs->configString12 = CG_ConfigStringInt(CS_12);
    // The same three strings that ApplyMediaConfigString accepts as vision sets when they change.
    const int visionSets[] = {CS_VISION_NAKED, CS_VISION_NAKED + 1, CS_VISION_LAST_STAND};
    for (int visionSet : visionSets)
        CG_VisionSetConfigStringModified(localClientNum, visionSet);
    CG_ParseAllTargetConfigStrings(localClientNum);
    char text[1024];
    CL_GetConfigString(CS_PRECACHED_LEADERBOARDS, text, sizeof(text));
    LiveLeaderboard_SetLeaderboardDefs(localClientNum, text);
}

void CG_RegisterServerMaterial(int configStringIndex)
{
    ASSERT_MSG((configStringIndex >= CS_SERVER_MATERIALS && configStringIndex < CS_SERVER_MATERIALS + 256),
               "((configStringIndex >= CS_SERVER_MATERIALS && configStringIndex < CS_SERVER_MATERIALS + 256))");
    char name[MAX_QPATH];
    CL_GetConfigString(configStringIndex, name, sizeof(name));
    // Unnamed entries stop here because RegisterMaterial lets an empty name through to
    // Material_Register.
    if (name[0])
        RegisterMaterial(configStringIndex);
}

namespace {

// The config strings that name media or belong to a neighbour; false for none of them.
bool ApplyMediaConfigString(int localClientNum, CgameStatic *cgs, int n)
{
    if (InRange(n, CS_MODELS, MAX_MODELS)) {
        CG_RegisterConfigStringModel(cgs, n - CS_MODELS);
    } else if (InRange(n, CS_EFFECT_NAMES, MAX_EFFECT_NAMES)) {
        CG_RegisterConfigStringEffect(cgs, n - CS_EFFECT_NAMES);
    } else if (InRange(n, CS_SHELLSHOCKS, MAX_SHELLSHOCKS)) {
        if (!CG_LoadConfigStringShock(n - CS_SHELLSHOCKS))
            Com_PrintWarning(20, "CG_ConfigStringModified: shell shock %i did not load\n", n - CS_SHELLSHOCKS);
    } else if (InRange(n, CS_MATERIALS, CS_MATERIAL_COUNT)) {
        RegisterMaterial(n);
    } else if (InRange(n, CS_SERVER_MATERIALS, MAX_SERVER_MATERIALS)) {
        CG_RegisterServerMaterial(n);
    } else if (InRange(n, CS_HUD_DRAW_TOOLS, 2)) {
        CG_ParseHudDrawTools(localClientNum, n);
    } else if (InRange(n, CS_VISION_NAKED, 2) || n == CS_VISION_LAST_STAND) {
        CG_VisionSetConfigStringModified(localClientNum, n);
    } else if (InRange(n, CS_VEHICLE_HUD, CS_VEHICLE_HUD_COUNT)) {
        CG_ParseTargetConfigString(localClientNum, n);
    } else {
        return false;
    }
    return true;
}

} // namespace

void CG_ConfigStringModified(int localClientNum)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs)
        return;
    const char *arg = Cmd_Argv(1);
    char *end = nullptr;
    const long num = std::strtol(arg, &end, 10);
    // The range is tested on the long before it is narrowed, so a huge number cannot wrap into a
    // valid one. Text without leading digits leaves end at arg and is refused, while "12x" is read
    // as 12.
    if (end == arg || num < 0 || num >= CG_CONFIG_STRINGS) {
        Com_PrintWarning(20, "CG_ConfigStringModified: bad config string number '%s'\n", arg);
        return;
    }
    CG_ApplyConfigString(localClientNum, static_cast<int>(num));
}

void CG_ApplyConfigString(int localClientNum, int n)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs || n < 0 || n >= CG_CONFIG_STRINGS)
        return;
    if (InRange(n, CS_WEAPON_FILES, CS_WEAPON_FILE_COUNT)) {
        Com_PrintError(20, "CG_ConfigStringModified:  We do not support modified weapon files\n");
        return;
    }
    // Names and values are adjoining blocks of 150, so one test covers 23 to 322. A change to any
    // of them applies the whole list again.
    if (InRange(n, CS_SERVER_DVAR_NAMES, 2 * CS_SERVER_DVARS)) {
        CG_SetServerDvars(localClientNum);
        return;
    }
    // The list is handled as a whole because one changed entry can move a player between slots or
    // remove him.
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
    // The four vote strings describe one state, so a change to any of them parses it anew.
    case CS_VOTE_TIME:
    case CS_VOTE_STRING:
    case CS_VOTE_YES:
    case CS_VOTE_NO:
        CG_ParseVoteState(localClientNum);
        return;
    case CS_12:
        cgs->configString12 = CG_ConfigStringInt(CS_12);
        return;
    case CS_CONFIG_VECTOR:
        CL_ReadConfigVector();
        return;
    case CS_22:
        cgs->configString22 = CG_ConfigStringInt(CS_22);
        return;
    case CS_SERVER_RENDER_FLOAT:
        CG_ParseConfigString7();
        return;
    case CS_FOG:
        CG_ParseFog(localClientNum);
        return;
    case CS_WEAPON_INDEX_CHECK:
        CG_RegisterWeaponsFromConfigString(localClientNum);
        return;
    default:
        break;
    }
    // Reached only by numbers that no range or case above has claimed. What this refuses as well
    // is either passed over silently through s_appliedElsewhere or reported as unsupported.
    if (ApplyMediaConfigString(localClientNum, cgs, n))
        return;
    for (const ConfigStringRange &range : s_appliedElsewhere) {
        if (InRange(n, range.first, range.count))
            return;
    }
    // The effects editor sends strings of its own.
    if (!CG_IsCreateFxEnabled())
        Com_Printf(0, "CG_ConfigStringModified: Unsupported config string type: %d\n", n);
}
