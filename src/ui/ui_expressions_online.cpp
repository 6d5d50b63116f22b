// Built-in functions about sign-in and the online services: fetch states, the playlist, party
// members by user id, friends and mutes, invitations and the toast popup.
#include <algorithm>
#include <cstdio>

#include "client/cl_scrplace.h"
#include "client_mp/party_data.h"
#include "client_mp/party_members.h"
#include "ddl/livestats_storage.h"
#include "game/g_gamerprofile.h"
#include "live/live_base.h"
#include "live/live_friends.h"
#include "live/live_storage_ffotd.h"
#include "live/live_players.h"
#include "live/live_session.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_fonts.h"
#include "ui/ui_menus.h"
#include "qcommon/com_localclients.h"
#include "client/cl_rank.h"
#include "live/live_menu_state.h"
#include "client_mp/party_menu_state.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"

// Each handler pushes one answer about sign-in, fetched data, the playlist, a user id or the toast
// popup, read at the moment the expression is evaluated. Handlers that take a user id pop it first
// and then look it up in the current party, the session or the friends and mute lists. Id 0 stands
// for no user throughout. Some functions have a constant answer and consult no service at all.
enum : int {
    // Column of the rank data that holds the text pushed by Expr_GetDisplayLevelByXUID.
    RANK_DISPLAY_LEVEL_COLUMN = 14,
    // Mute status of the user's own id, distinct from the 0 and 1 given for other users.
    MUTED_SELF = 255,
    SESSION_FLAG_NO_INVITES = 0x100,
    PROFILE_SETTING_INVITES = 34,
    // Value of the invite setting at which Expr_IsPlayerInvitable refuses every user.
    PROFILE_INVITES_NOBODY = 3,
};

constexpr float kToastFontScale = 0.315f;

// Gives 0 while signed out. Expr_IsPlayerInvitable rejects id 0 before it compares, so a
// signed-out user never matches a real id.
static uint64_t Expression_OwnId(int controller)
{
    return Live_IsSignedIn(controller) ? Live_GetXuid(controller) : 0;
}

// Both conditions must hold: stats that were fetched do not count while the controller is offline.
static bool Expression_StatsFetched(int controller)
{
    return Live_IsOnline(controller) && LiveStorage_DoWeHaveStats(controller);
}

EXPRESSION_HANDLER(Expr_IsSignedIn)
{
    Expression_PushTracedInt(stack, "IsSignedIn() = %i\n", Live_IsSignedIn(Expression_Controller(localClientNum)) ? 1 : 0);
}

// Makes the same test as Expr_IsSignedIn; being signed in and being signed in to the online
// service are one state here.
EXPRESSION_HANDLER(Expr_IsSignedInToLive)
{
    Expression_PushTracedInt(stack, "IsSignedInToLive() = %i\n", Live_IsSignedIn(Expression_Controller(localClientNum)) ? 1 : 0);
}

// Asks controller 0 and no other, whichever local client evaluates the expression. The other two
// functions with this prefix do the same.
EXPRESSION_HANDLER(Expr_AnySignedIn)
{
    Expression_PushTracedInt(stack, "IsSignedIn() = %i\n", Live_IsSignedIn(0) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_AnySignedInToLive)
{
    Expression_PushTracedInt(stack, "IsSignedInToLive() = %i\n", Live_IsSignedIn(0) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_AnySignedInToLiveAndStatsFetched)
{
    Expression_PushTracedInt(stack, "IsSignedInToLive() = %i\n", Expression_StatsFetched(0) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_AreStatsFetched)
{
    Expression_PushTracedInt(stack, "AreStatsFetched() = %i\n", Expression_StatsFetched(Expression_Controller(localClientNum)) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_AreContractsFetched)
{
    Expression_PushTracedInt(stack, "AreContractsFetched() = %i\n", LiveStorage_AreContractsFetched() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsTimeSynced)
{
    Expression_PushTracedInt(stack, "IsTimeSynced() = %i\n", LiveStorage_IsTimeSynced() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsNimbrelFetchingDone)
{
    Expression_PushTracedInt(stack, "IsNimbrelFetchingDone() = %i\n", Live_IsFetchingDone(Expression_Controller(localClientNum)) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsFFOTDFetched)
{
    // Having the data is not enough; its fetch state must also have reached LIVE_FFOTD_TAKEN.
    Expression_PushTracedInt(stack, "IsFFOTDFetched() = %d\n", LiveStorage_DoWeHaveFFOTD() && LiveStorage_GetFFOTDFetchState() == LIVE_FFOTD_TAKEN ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_CanRenderClip)
{
    Expression_PushTracedInt(stack, "CanRenderClip() = %d\n", Demo_CanRenderClip() ? 1 : 0);
}

// A constant 0: no controller is asked. The content rating and account link functions below are
// constants too, 1 and 0.
EXPRESSION_HANDLER(Expr_IsAnyControllerMPRestricted)
{
    Expression_PushTracedInt(stack, "IsAnyControllerRestricted() = %i\n", 0);
}

EXPRESSION_HANDLER(Expr_IsContentRatingAllowed)
{
    Expression_PushTracedInt(stack, "IsContentRatingAllowed() = %i\n", 1);
}

EXPRESSION_HANDLER(Expr_IsFacebookLinked)
{
    Expression_PushTracedInt(stack, "IsFacebookLinked() = %i\n", 0);
}

EXPRESSION_HANDLER(Expr_GetUserTagFromIndex)
{
    Expression_PushTracedString(stack, "GetUserTagFromIndex() = %s\n", "");
}

EXPRESSION_HANDLER(Expr_GetFileShareFilterList)
{
    Expression_PushTracedString(stack, "GetFileShareFilterList() = %s\n", "");
}

EXPRESSION_HANDLER(Expr_CanShowContentFromUser)
{
    Operand ignored;
    // The user argument is taken off the stack even though the answer is 1 for everyone.
    Expression_PopOperand(stack, &ignored, nullptr);
    Expression_PushTracedInt(stack, "CanShowContentFromUser() = %d\n", 1);
}

// Playlist

EXPRESSION_HANDLER(Expr_GetPlaylistName)
{
    const char *name = Playlist_GetName(Expression_Controller(localClientNum), Playlist_GetCurrentId());
    // A null name becomes an empty text, because the value also goes through the %s of the trace.
    Expression_PushTracedString(stack, "getPlaylistName() = %s\n", name ? name : "");
}

EXPRESSION_HANDLER(Expr_GetPlaylistCategoryName)
{
    const int controller = Expression_Controller(localClientNum);
    // Takes two lookups: the current playlist id gives its category, and the category gives the
    // name.
    const char *name = Playlist_GetCategoryName(controller, Playlist_GetCategory(Playlist_GetCurrentId()));
    Expression_PushTracedString(stack, "getPlaylistCategoryName() = %s\n", name ? name : "");
}

EXPRESSION_HANDLER(Expr_GetPlaylistMaxPartySize)
{
    const int size = Playlist_GetMaxPartySize(Expression_Controller(localClientNum), Playlist_GetCurrentId());
    Expression_PushTracedInt(stack, "GetPlaylistMaxPartySize() = %d\n", size);
}

// Users and party

// The member of the current party with that id, -1 for id 0, no party or no member.
static int Expression_CurrentPartyMember(uint64_t xuid, const PartyData **party)
{
    *party = Party_GetCurrent();
    // The party is written before the id is tested, so it may be null when the result is -1.
    // Callers use it only for an index of 0 or more, which implies a party that is not null.
    return xuid && *party ? Party_FindMemberInPartyByXuid(*party, xuid) : -1;
}

EXPRESSION_HANDLER(Expr_GetRankByXUID)
{
    const PartyData *party;
    const int member = Expression_CurrentPartyMember(Expression_PopXuid(stack), &party);
    const int rank = member >= 0 ? Party_GetMemberRank(party, member) : 0;
    // Negative ranks are raised to 0, so 0 stands for the lowest rank as well as for a user who is
    // not in the party.
    Expression_PushInt(stack, rank > 0 ? rank : 0);
}

EXPRESSION_HANDLER(Expr_GetPrestigeByXUID)
{
    const PartyData *party;
    const int member = Expression_CurrentPartyMember(Expression_PopXuid(stack), &party);
    Expression_PushInt(stack, member >= 0 ? Party_GetMemberPrestige(party, member) : 0);
}

EXPRESSION_HANDLER(Expr_GetDisplayLevelByXUID)
{
    const PartyData *party;
    const int member = Expression_CurrentPartyMember(Expression_PopXuid(stack), &party);
    // The member's rank selects the row of the rank data; someone outside the party gets an empty
    // text instead of the level of rank 0.
    const char *level = member >= 0 ? CL_GetRankData(Party_GetMemberRank(party, member), RANK_DISPLAY_LEVEL_COLUMN) : "";
    Expression_PushString(stack, Expression_TempText(level));
}

EXPRESSION_HANDLER(Expr_IsLocalPlayerXUID)
{
    const uint64_t xuid = Expression_PopXuid(stack);
    Expression_PushInt(stack, xuid && Live_XUIDIsLocalPlayer(xuid) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetMutedStatus)
{
    const uint64_t xuid = Expression_PopXuid(stack);
    const int controller = Expression_Controller(localClientNum);
    int status;
    // The user's own id is recognised only while signed in. Signed out, every id goes to the mute
    // lookup and the result is 0 or 1.
    if (Live_IsSignedIn(controller) && xuid == Live_GetXuid(controller))
        status = MUTED_SELF;
    else
        status = Live_IsUserMuted(Com_LocalClient_GetControllerIndex(localClientNum), xuid) ? 1 : 0;
    Expression_PushInt(stack, status);
}

EXPRESSION_HANDLER(Expr_IsFriendFromXUID)
{
    const uint64_t xuid = Expression_PopXuid(stack);
    LiveFriendInfo info;
    // The friend record is filled only because the lookup needs a place for it; whether the lookup
    // succeeds is the whole answer.
    Expression_PushInt(stack, LiveFriends_GetInfo(Expression_Controller(localClientNum), xuid, &info) ? 1 : 0);
}

// Whether the party's session has the user registered; only the server's own session exists.
static bool Expression_IsRegisteredInSession(const PartyData *party, uint64_t xuid)
{
    // The search takes an id but no session, so the pointer comparison is what ties its result to
    // this party. A party with a null or different session has nobody registered.
    return party->session == &g_serverSession && Session_FindRegisteredUser(xuid) >= 0;
}

// Starts from any id that is neither 0 nor the user's own, after which each check can only
// withdraw the permission. Both the private party and the lobby are examined: a no-invites flag on
// either session, or the user being registered in it, is enough to refuse.
EXPRESSION_HANDLER(Expr_IsPlayerInvitable)
{
    const uint64_t xuid = Expression_PopXuid(stack);
    const int controller = Expression_Controller(localClientNum);
    bool invitable = xuid && xuid != Expression_OwnId(controller);
    for (const PartyData *party : {&g_partyData, &g_lobbyData}) {
        if (party->session && (party->session->dyn.flags & SESSION_FLAG_NO_INVITES))
            invitable = false;
        if (Expression_IsRegisteredInSession(party, xuid))
            invitable = false;
    }
    // The profile setting is read last, and only when the answer is still yes.
    if (invitable && GamerProfile_GetInt(PROFILE_SETTING_INVITES, controller) == PROFILE_INVITES_NOBODY)
        invitable = false;
    Expression_PushInt(stack, invitable ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetLiveGroupCount)
{
    Expression_PushInt(stack, LiveGroups_GetUserCount(Expression_PopText(stack)));
}

EXPRESSION_HANDLER(Expr_IsTaskInProgress)
{
    const char *task = Expression_PopText(stack);
    Expression_PushInt(stack, Com_TaskIsInProgress(task, Expression_Controller(localClientNum)) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetPlayerCardTitle)
{
    char name[OPERAND_STRING_SIZE];
    // The name is copied into a buffer of this call, so building the translation cannot overwrite
    // its own argument.
    Expression_CopyString(name, Expression_PopText(stack), sizeof(name));
    const char *args[] = {name};
    Expression_PushString(stack, Expression_TranslateWithArgs("MENU_PLAYERCARD_TITLE_CAPS", 1, args));
}

EXPRESSION_HANDLER(Expr_CanSwitchToLobby)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 2,
                                 "UI Expression Error: Expected 2 parameters to CanSwitchToLobby( <max players>, <max local players>)\n", 0))
        return;
    const int maxPlayers = Expression_OperandToInt(&list.operands[0]);
    const int maxLocalPlayers = Expression_OperandToInt(&list.operands[1]);
    int canSwitch = 1;
    // Only the first active party decides, the private party before the lobby; with neither active
    // the answer stays 1. For limits of 4 players and 1 local player, a party of 4 with 1 local
    // member gives 1, while 5 members or 2 local ones give 0.
    for (const PartyData *party : {&g_partyData, &g_lobbyData}) {
        if (!Party_IsActive(party))
            continue;
        if (Party_CountLocalMembers(party) > maxLocalPlayers || Party_CountMembers(party) > maxPlayers)
            canSwitch = 0;
        // Ends the search after the first active party, so the lobby's size does not matter while
        // a private party is active.
        break;
    }
    Expression_PushTracedInt(stack, "CanSwitchToLobby() = %d\n", canSwitch);
}

// Toast popup

static const UiToastPopup &Expression_Toast(int localClientNum)
{
    // Returns a reference into the client's UI context, not a copy, so the handlers read whatever
    // the toast holds at that moment.
    return UI_GetContext(localClientNum)->toast;
}

EXPRESSION_HANDLER(Expr_GetToastPopupTitle)
{
    Expression_PushTracedString(stack, "GetToastPopupTitle() = %s\n", Expression_Toast(localClientNum).title);
}

EXPRESSION_HANDLER(Expr_GetToastPopupDescription)
{
    Expression_PushTracedString(stack, "GetToastPopupDescription() = %s\n", Expression_Toast(localClientNum).description);
}

EXPRESSION_HANDLER(Expr_GetToastPopupIcon)
{
    Expression_PushTracedString(stack, "GetToastPopupIcon() = %s\n", Expression_Toast(localClientNum).icon);
}

EXPRESSION_HANDLER(Expr_GetToastPopupWidth)
{
    const UiToastPopup &toast = Expression_Toast(localClientNum);
    const float scale = kToastFontScale;
    Font *font = UI_GetFontHandle(ScrPlace_GetView(localClientNum), 0, scale);
    // The wider of the two texts counts: a title of 120 and a description of 200 give 200. The
    // icon and any margin are not included.
    const int width = std::max(UI_TextWidth(localClientNum, toast.title, 0, font, scale),
                               UI_TextWidth(localClientNum, toast.description, 0, font, scale));
    Expression_PushTracedInt(stack, "GetToastPopupWidth() = %i\n", width);
}
