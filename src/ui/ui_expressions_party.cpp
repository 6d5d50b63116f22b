// Built-in functions about the private party and the game lobby, the chosen map and game type,
// and the signed-in user.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "bgame/bg_unlockable_clantags.h"
#include "client/cl_gamestate.h"
#include "client/cl_rank.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_members.h"
#include "ddl/livestats_storage.h"
#include "game/g_gamerprofile.h"
#include "live/live_base.h"
#include "live/live_fileshare.h"
#include "live/live_friends.h"
#include "live/live_win.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_mapnames.h"
#include "live/live_menu_state.h"
#include "ddl/livestats_unlocks.h"
#include "client_mp/party_menu_state.h"
#include "server/sv_query.h"
#include "ui/ui_text.h"
#include "universal/info_string.h"
#include "qcommon/net_oob.h"
#include "universal/q_shared.h"

// Expressions about the private party (g_partyData), the game lobby (g_lobbyData) and the user of
// the evaluating client are answered here. Party questions scan the member slots or read the flags
// of one of the two parties. Map and game type texts depend on the situation: the lobby's playlist
// entry serves a public online party, while game types can also come from the server info or the
// ui_gametype dvar. User questions go through the client's controller, and being signed out gives
// a neutral value such as 0 or an empty text.
enum : int {
    // Marks a missing previous playlist entry; a missing current entry is -1 instead.
    PLAYLIST_NONE = 255,
    RANK_DISPLAY_NAME_COLUMN = 5,
    // The ready values are single bits of one flag byte, tested by masking, so both can be set
    // together.
    READY_FLAG_PUBLIC = 0x10,
    READY_FLAG_ANY = 0x4,
    FRIEND_JOINABLE = 0x1,
    FRIEND_IN_TITLE = 0x2,
    // Colour digit for a clan name whose equipped tag feature index is 0.
    CLAN_COLOUR_DEFAULT = 7,
    SERVER_INFO_SIZE = 1024,
};

// Present members: status above 2, whether or not the party is active.
static int Expression_PresentMembers(const PartyData *party)
{
    int count = 0;
    // A member who is still joining does not count: one present and one joining member make 1.
    for (const PartyMember &member : party->members)
        count += member.status > PARTY_MEMBER_JOINING ? 1 : 0;
    return count;
}

static bool Expression_LobbyPublicParty()
{
    // Being in a lobby is not enough; the session must also be a public online game. Otherwise the
    // lobby's playlist index is not used for map and game type texts.
    return g_lobbyData.inParty && Com_SessionMode_IsPublicOnlineGame();
}

// The user's own id, 0 while it is not signed in.
static uint64_t Expression_OwnXuid(int controller)
{
    return Live_IsSignedIn(controller) ? Live_GetXuid(controller) : 0;
}

EXPRESSION_HANDLER(Expr_InPrivateParty)
{
    Expression_PushTracedInt(stack, "InPrivateParty() = %i\n", g_partyData.inParty ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_PrivatePartyHost)
{
    Expression_PushTracedInt(stack, "PrivatePartyHost() = %i\n", g_partyData.areWeHost ? 1 : 0);
}

// While we host, the first present member is returned without comparing addresses, which relies on
// the host's slot coming before those of other present members. Otherwise the host is the present
// member whose address equals the party's host address. The result points into the party's own
// member array and is null when nobody qualifies.
const PartyMember *Expression_PartyHost(const PartyData *party)
{
    for (const PartyMember &member : party->members) {
        if (member.status <= PARTY_MEMBER_JOINING)
            continue;
        if (party->areWeHost || NET_CompareAdr(member.address, party->hostAddress))
            return &member;
    }
    return nullptr;
}

EXPRESSION_HANDLER(Expr_PrivatePartyHostInLobby)
{
    const PartyMember *hostMember = g_partyData.inParty ? Expression_PartyHost(&g_partyData) : nullptr;
    const uint64_t host = hostMember ? hostMember->xuid : 0;
    // The host is carried over by user id, because a slot in one party says nothing about a slot
    // in the other. A host with id 0 counts as not found.
    const int found = host && Party_FindMemberInPartyByXuid(&g_lobbyData, host) >= 0 ? 1 : 0;
    Expression_PushTracedInt(stack, "PrivatePartyHostInLobby() = %i\n", found);
}

EXPRESSION_HANDLER(Expr_InLobby)
{
    Expression_PushTracedInt(stack, "InLobby() = %i\n", g_lobbyData.inParty ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GameHost)
{
    Expression_PushTracedInt(stack, "GameHost() = %i\n", g_lobbyData.areWeHost ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_AloneInParty)
{
    // Fewer than 2 includes 0, so a party with no present member also counts as alone.
    Expression_PushTracedInt(stack, "AloneInPrivateParty() = %i\n", Expression_PresentMembers(&g_partyData) < 2 ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_AloneInLobby)
{
    Expression_PushTracedInt(stack, "AloneInLobby() = %i\n", Expression_PresentMembers(&g_lobbyData) < 2 ? 1 : 0);
}

// With the flag set, alone means that every present member is local: 2 present and 2 local give 1,
// while 2 present and 1 local give 0. Without it, a second present member is enough for 0, local
// or not.
static int Expression_AloneIgnoringSplitscreen(const PartyData *party, bool ignoreSplitscreen)
{
    const int present = Expression_PresentMembers(party);
    if (ignoreSplitscreen)
        return present == Party_CountLocalMembers(party) ? 1 : 0;
    return present <= 1 ? 1 : 0;
}

EXPRESSION_HANDLER(Expr_AloneInPartyIgnoreSplitscreen)
{
    // The popped argument is the flag itself; any value other than 0 means that local players are
    // ignored.
    const int alone = Expression_AloneIgnoringSplitscreen(&g_partyData, Expression_PopInt(stack) != 0);
    Expression_PushTracedInt(stack, "AloneInPartyIgnoreSplitscreen() = %i\n", alone);
}

EXPRESSION_HANDLER(Expr_AloneInLobbyIgnoreSplitscreen)
{
    const int alone = Expression_AloneIgnoringSplitscreen(&g_lobbyData, Expression_PopInt(stack) != 0);
    Expression_PushTracedInt(stack, "AloneInLobbyIgnoreSplitscreen() = %i\n", alone);
}

// There are two separate ways to be ready. Bit 0x10 counts only in a public online party. Bit 0x4
// counts when the lobby is inactive, even outside a public game, or when the lobby's status byte
// is 0 in a public game.
EXPRESSION_HANDLER(Expr_IsPartyReady)
{
    const uint8_t flags = Party_GetReadyFlags(&g_lobbyData);
    const bool publicOnline = Com_SessionMode_IsPublicOnlineGame();
    bool ready = g_lobbyData.inParty && publicOnline && (flags & READY_FLAG_PUBLIC);
    if ((flags & READY_FLAG_ANY) &&
        (!Party_IsActive(&g_lobbyData) || (Party_GetStatusByte(&g_lobbyData) == 0 && publicOnline)))
        ready = true;
    Expression_PushInt(stack, ready ? 1 : 0);
}

// For 5 players, a required share of 0.5 and 1 ready member: 2.5 is rounded up to 3, and 3 - 1
// leaves 2. The difference is not clamped, so 4 ready members give -1, which is also the answer
// outside a lobby.
EXPRESSION_HANDLER(Expr_HowManyReadiesNeeded)
{
    if (!g_lobbyData.inParty) {
        Expression_PushInt(stack, -1);
        return;
    }
    // The minimum party size replaces a smaller head count: 2 present members with a minimum of 6
    // are treated as 6 players.
    const int players = std::max(Expression_PresentMembers(&g_lobbyData), Dvar_GetIntByName("party_minplayers"));
    const float wanted = std::ceil(Dvar_GetFloatByName("party_readyPercentRequired") * static_cast<float>(players));
    Expression_PushInt(stack, static_cast<int>(wanted) - Party_CountReadyMembers(&g_lobbyData));
}

EXPRESSION_HANDLER(Expr_PartyIsMissingMapPack)
{
    Expression_PushInt(stack, Party_IsMissingMapPack() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_PartyMissingMapPackError)
{
    // The text is a constant; whether a map pack is missing is answered by
    // Expr_PartyIsMissingMapPack.
    Expression_PushString(stack, "");
}

EXPRESSION_HANDLER(Expr_HostMigrationWaitingForPlayers)
{
    const dvar_t *running = Dvar_FindByName("sv_running");
    // Tested from left to right: an unregistered dvar or a server that is not running gives 0
    // before the server is asked about waiting players.
    Expression_PushInt(stack, running && Dvar_GetBool(running) && SV_IsWaitingForPlayers() ? 1 : 0);
}

// Maps and game types

EXPRESSION_HANDLER(Expr_GetCurrentMapTableName)
{
    Expression_PushString(stack, UI_GetMapsTableName());
}

// A text of the lobby's current or previous playlist entry while in a public online party.
static const char *Expression_LobbyEntryText(int localClientNum, bool previous,
                                             const char *(*entryText)(int controller, int entry))
{
    // Outside a public online party the text is empty and the playlist callback is not called with
    // the lobby's index.
    if (!Expression_LobbyPublicParty())
        return "";
    // The caller chooses the text by the function it passes, map name or game type name; the flag
    // chooses only which of the two indices goes into it.
    const int entry = previous ? Party_GetPreviousPlaylistIndex(&g_lobbyData) : Party_GetCurrentPlaylistIndex(&g_lobbyData);
    return entryText(Expression_Controller(localClientNum), entry);
}

EXPRESSION_HANDLER(Expr_GetCurrentMapName)
{
    Expression_PushString(stack, Expression_LobbyEntryText(localClientNum, false, Playlist_GetEntryMapName));
}

EXPRESSION_HANDLER(Expr_GetCurrentGameType)
{
    Expression_PushString(stack, Expression_LobbyEntryText(localClientNum, false, Playlist_GetEntryGameTypeName));
}

EXPRESSION_HANDLER(Expr_GetPreviousMapName)
{
    Expression_PushString(stack, Expression_LobbyEntryText(localClientNum, true, Playlist_GetEntryMapName));
}

EXPRESSION_HANDLER(Expr_GetPreviousGameType)
{
    Expression_PushString(stack, Expression_LobbyEntryText(localClientNum, true, Playlist_GetEntryGameTypeName));
}

EXPRESSION_HANDLER(Expr_IsCurrentOrPreviousMapEntryAvailable)
{
    // Both entries must exist, and each index has its own value for none: -1 for the current one,
    // 255 for the previous one.
    const bool available = Expression_LobbyPublicParty() && Party_GetCurrentPlaylistIndex(&g_lobbyData) != -1 &&
                           Party_GetPreviousPlaylistIndex(&g_lobbyData) != PLAYLIST_NONE;
    Expression_PushInt(stack, available ? 1 : 0);
}

// The game type of the server the client plays on, from its server info.
static const char *Expression_ServerGameType()
{
    char info[SERVER_INFO_SIZE];
    CL_GetConfigString(0, info, sizeof(info));
    // The info buffer ends with this function, so the value goes through Expression_TempText
    // rather than being returned as a pointer into it.
    return Expression_TempText(Info_ValueForKey(info, "g_gametype"));
}

static const char *Expression_UiGameType()
{
    const dvar_t *gametype = Dvar_FindByName("ui_gametype");
    // An unregistered dvar reads as an empty game type.
    return gametype ? Dvar_GetString(gametype) : "";
}

EXPRESSION_HANDLER(Expr_GametypeName)
{
    const bool active = CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE;
    const bool publicOnline = Com_SessionMode_IsPublicOnlineGame();
    const char *name;
    // An active client needs only a public online game for the playlist's name; one that is not
    // active must also be in the lobby party. In the remaining cases the game type, from the
    // server info when active and from ui_gametype when not, is turned into its display name.
    if (active ? publicOnline : Expression_LobbyPublicParty())
        name = Playlist_GetDisplayName(Expression_Controller(localClientNum), Party_GetCurrentPlaylistIndex(&g_lobbyData));
    else
        name = UI_GetGameTypeDisplayName(active ? Expression_ServerGameType() : Expression_UiGameType());
    Expression_PushString(stack, name);
}

// Pushes the game type itself, not its display name. An active client reads the server info even
// in a public online game, where Expr_GametypeName uses the playlist.
EXPRESSION_HANDLER(Expr_Gametype)
{
    const char *name;
    if (CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE)
        name = Expression_ServerGameType();
    else if (Expression_LobbyPublicParty())
        name = Playlist_GetEntryGameTypeName(Expression_Controller(localClientNum), Party_GetCurrentPlaylistIndex(&g_lobbyData));
    else
        name = Expression_UiGameType();
    Expression_PushString(stack, name);
}

// The signed-in user

static void Expression_PushXuid(OperandStack *stack, int controller, const char *format)
{
    // The text is pushed as a pointer, so it is built in a temporary string and not in a local
    // array. The format must consume exactly one 64-bit integer. A signed-out user gets "0".
    char *text = Expression_GetTempString();
    if (Live_IsSignedIn(controller))
        std::snprintf(text, OPERAND_STRING_SIZE, format, Live_GetXuid(controller));
    else
        Expression_CopyString(text, "0", OPERAND_STRING_SIZE);
    Expression_PushString(stack, text);
}

// Prints the id as a signed number, so one with its top bit set comes out negative: all 64 bits
// set reads -1 here and 18446744073709551615 in Expr_GetXUID_ull.
EXPRESSION_HANDLER(Expr_GetXUID)
{
    Expression_PushXuid(stack, Expression_Controller(localClientNum), "%" PRId64);
}

EXPRESSION_HANDLER(Expr_GetXUID_ull)
{
    Expression_PushXuid(stack, Expression_Controller(localClientNum), "%" PRIu64);
}

static const char *Expression_Gamertag(int controller)
{
    // Controller data is requested only while signed in and may still be null; both cases give an
    // empty name.
    const LiveControllerData *data = Live_IsSignedIn(controller) ? LiveWin_GetControllerData(controller) : nullptr;
    return data ? data->gamertag : "";
}

EXPRESSION_HANDLER(Expr_GetSelfGamertag)
{
    Expression_PushString(stack, Expression_Gamertag(Expression_Controller(localClientNum)));
}

EXPRESSION_HANDLER(Expr_GetClanName)
{
    const int controller = Expression_Controller(localClientNum);
    const char *clanName = LiveZuvan_GetClanName(controller);
    // Checked before formatting, so a user without a clan name gets an empty text and not a pair
    // of empty brackets.
    if (!clanName || !clanName[0]) {
        Expression_PushString(stack, "");
        return;
    }
    const int feature = BG_UnlockablesGetEquippedClanTagFeatureIndex(controller);
    char *text = Expression_GetTempString();
    // The digit after the first ^ is the feature index, or 7 when that is 0, and the closing ^7
    // switches back to colour 7. "ABC" becomes "[^3ABC^7]" for index 3 and "[^7ABC^7]" for index
    // 0.
    std::snprintf(text, OPERAND_STRING_SIZE, "[^%i%s^7]", feature ? feature : CLAN_COLOUR_DEFAULT, clanName);
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_GetClanTagAndName)
{
    const int controller = Expression_Controller(localClientNum);
    const char *formatted =
        PartyUI_FormatClanTagAndName(0, LiveZuvan_GetClanName(controller), Expression_Gamertag(controller), false);
    Expression_PushString(stack, Expression_TempText(formatted));
}

EXPRESSION_HANDLER(Expr_GetPrestige)
{
    Expression_PushInt(stack, LiveStats_GetPrestigeLevel(Expression_Controller(localClientNum)));
}

EXPRESSION_HANDLER(Expr_GetRank)
{
    // The rank table is keyed by rank, so the XP becomes its rank first.
    const uint8_t *stats = LiveStorage_GetStatsBuffer(Expression_Controller(localClientNum), STATS_LOCATION_NORMAL);
    // Without a stats buffer the XP is taken as 0, so the name pushed is that of the rank for 0
    // XP.
    const int rank = CL_GetRankForXp(stats ? LiveStats_GetIntStat(STAT_RANKXP, stats) : 0);
    Expression_PushString(stack, CL_GetRankData(rank, RANK_DISPLAY_NAME_COLUMN));
}

EXPRESSION_HANDLER(Expr_IsProfileSignedIn)
{
    const int controller = Expression_Controller(localClientNum);
    // A negative controller never reaches the profile query: -1 gives 0 and any other negative
    // value gives 1.
    const bool loaded = controller < 0 ? controller != -1 : GamerProfile_IsProfileLoggedIn(controller);
    Expression_PushInt(stack, loaded ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsStableStatsBufferInitialized)
{
    Expression_PushInt(stack, LiveStats_IsStableBufferReady(Expression_Controller(localClientNum)) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_FriendsOnline)
{
    Expression_PushInt(stack, 0);
}

EXPRESSION_HANDLER(Expr_GetTotalPlayersOnlineString)
{
    // Large enough for any 64-bit count: at most 20 digits, 6 commas and the terminator, 27
    // characters.
    char count[32];
    // The number is grouped before it goes into the translated sentence, so 1234567 appears as
    // 1,234,567.
    UI_FormatNumberWithCommas(count, sizeof(count), static_cast<uint64_t>(LiveGroups_GetUserCount("online")));
    const char *text = UI_FormatWithStringArg(UI_TranslateString("XBOXLIVE_TOTALUSERCOUNT"), count);
    Expression_PushString(stack, Expression_TempText(text));
}

EXPRESSION_HANDLER(Expr_GetFileshareRecentGamesCount)
{
    Com_TaskIsInProgress("LiveFileShareSearch", Expression_Controller(localClientNum));
    Expression_PushInt(stack, 0);
}

// The friend's presence flags while the friends list is open, else 0.
static uint32_t Expression_FriendPresenceFlags(int controller, uint64_t xuid)
{
    const dvar_t *friendsOpen = Dvar_FindByName("ui_friendsListOpen");
    LiveFriendInfo info;
    // The friend record is read only after a successful lookup. While the friends list is closed
    // the flags are 0, and so Expr_IsPlayerJoinable and Expr_IsPlayerInTitle both answer 0 for
    // every user.
    if (!friendsOpen || !Dvar_GetBool(friendsOpen) || !LiveFriends_GetInfo(controller, xuid, &info))
        return 0;
    return info.presenceFlags;
}

EXPRESSION_HANDLER(Expr_IsPlayerJoinable)
{
    const uint64_t xuid = Expression_PopXuid(stack);
    const int controller = Expression_Controller(localClientNum);
    // Besides the presence bit, the user must be in neither the private party nor the lobby. The
    // user's own id and id 0 are rejected first, before any friend lookup.
    const bool joinable = xuid && xuid != Expression_OwnXuid(controller) &&
                          (Expression_FriendPresenceFlags(controller, xuid) & FRIEND_JOINABLE) &&
                          Party_FindMemberInPartyByXuid(&g_partyData, xuid) < 0 &&
                          Party_FindMemberInPartyByXuid(&g_lobbyData, xuid) < 0;
    Expression_PushInt(stack, joinable ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsPlayerInTitle)
{
    const uint64_t xuid = Expression_PopXuid(stack);
    const int controller = Expression_Controller(localClientNum);
    // Party membership plays no part here, so a friend who is already in the lobby can still be in
    // the title. Presence flags of 0x2 alone give 1 here and 0 for joinable.
    const bool inTitle = xuid && xuid != Expression_OwnXuid(controller) &&
                         (Expression_FriendPresenceFlags(controller, xuid) & FRIEND_IN_TITLE);
    Expression_PushInt(stack, inTitle ? 1 : 0);
}
