// Expressions over the process, party, theater, item, emblem, HUD, menu-item and stats
// functions, evaluated for an item of a menu while the stand-ins hold a lobby, a playing film, a
// client game with scores, a signed-in user and stats, so that each function's arguments reach
// the state it reads.
#include "fuzz_harness.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame_mp/cg_menu_state_mp.h"
#include "client/client.h"
#include "client_mp/party_menu_state.h"
#include "client_mp/party_data.h"
#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "live/live_base.h"
#include "live/live_menu_state.h"
#include "support/ddl_builder.h"
#include "support/emblem_set_builder.h"
#include "support/live_test_support.h"
#include "support/unlockables_tables.h"
#include "ui/ui_expressions.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menu_def.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"
#include "demo/demo_playback.h"
#include "universal/com_filters.h"

namespace {

// Built once by Fuzz_Init and shared by all inputs. s_cgame and s_playback come from new and are
// not freed, since cgArray and demo.playback keep pointing at them.
MenuDef s_menu;
ItemDef s_items[2];
ItemDef *s_itemList[2];
CgameGlobals *s_cgame;
DemoPlayback *s_playback;

// Runs before each input, because evaluating an expression may change what it reads. The resets
// come first, as the values written after them would otherwise be lost.
void SetUpState()
{
    Party_ResetLobbies();
    Party_ResetMenuState();
    CG_ResetMenuState();
    Live_ResetMenuState();
    g_lobbyData.inParty = true;
    g_lobbyData.active = true;
    for (int member = 0; member < 3; ++member) {
        g_lobbyData.members[member].status = PARTY_MEMBER_JOINING + 1;
        // The members get the ids 100, 101 and 102, so a seed asking for "101" names the second
        // member, while "88" matches none of them.
        g_lobbyData.members[member].xuid = 100 + member;
    }
    std::snprintf(demo.footer.info.name, sizeof(demo.footer.info.name), "%s", "film");
    demo.footer.endTime = 125000;
    // The playing film's record: two clip segments and two dolly markers.
    *s_playback = DemoPlayback{};
    s_playback->freeCameraMode = -1;
    s_playback->segmentCount = 2;
    s_playback->dollyCamMarkerCount = 2;
    demo.playback = s_playback;
    demo.playbackInited = 1;
    g_liveMenuState.uploadTotal = 54000;
    g_liveMenuState.uploadRate = 10;
    g_liveMenuState.leaderboardCacheCount = 2;
    // The client game runs, so the HUD is allowed.
    CL_GetLocalClientState(0)->flags &= ~static_cast<uint32_t>(LCF_UI_ACTIVE);
    CL_GetLocalClientState(0)->flags |= LCF_CGAME_INITIALIZED;
    Demo_SetState(DEMO_STATE_PLAYING);
}

// Three icons (free, costly, classified), a free and a costly background, two layers and two
// categories, so the emblem functions reach the emblem tables.
void BindEmblemSet()
{
    // Static, so the tables the builder holds outlive this call while the emblem set stays bound.
    static EmblemSetBuilder s_emblems;
    // Valid icon indexes are 0 to 2. The seeds ask for icon 2, and also for -1 and 40000, which
    // lie outside the table.
    s_emblems.Icons({{1.0f, 0, 0, 0, 0, 3, 0, 0}, {0.0f, 10, 0, 0, 0, 2, 0, 0}, {0.0f, 0, 0, 0, 5, 1, 0, 0}});
    s_emblems.Backgrounds({{0, 0, 0, 0, {0, 0}}, {5, 0, 0, 2, {0, 0}}});
    s_emblems.Layers({{0, 0}, {100, 5}});
    s_emblems.Categories({"people", "shapes"});
    s_emblems.Bind();
}

} // namespace

void Fuzz_Init()
{
    s_items[0].window.name = "owner";
    s_items[1].window.name = "other";
    s_itemList[0] = &s_items[0];
    s_itemList[1] = &s_items[1];
    s_menu.items = s_itemList;
    s_menu.itemCount = 2;
    // Items and menu point at each other, so a function given an item can reach its menu and from
    // there a sibling by name, as the seed with GetUIRect("other") does.
    s_items[0].parent = s_items[1].parent = &s_menu;
    s_cgame = new CgameGlobals();
    s_playback = new DemoPlayback();
    // Clients 0, 1 and 2 get teams 1, 2 and 1 and scores 0, 10 and 20. sortedClients becomes 2, 1,
    // 0, the highest score first, so rank 0 is client 2 with 20. numScores below must match the
    // loop's count.
    for (int client = 0; client < 3; ++client) {
        s_cgame->clientinfo[client].infoValid = 1;
        s_cgame->clientinfo[client].team = 1 + client % 2;
        s_cgame->clientinfo[client].score = 10 * client;
        s_cgame->sortedClients[client] = 2 - client;
    }
    s_cgame->numScores = 3;
    cgArray = s_cgame;
    UnlockablesTables_UseFastFiles();
    const ddlDef_t *ddl = StatsDdlTest_Install();
    // Static, so the tables last for the whole run and not just for this function.
    static UnlockablesTables tables;
    tables.Attachments({{1, "top", "acog", "grip"}, {12, "bottom", "grip", "acog"}});
    // The first column is the item's number, which the seeds pass to the item functions. Item 1
    // lists the attachments acog and grip, so those names must match rows of the attachment table
    // above.
    tables.Stats({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                  {1, "SMG", "smg", "weapon_smg", "primary", "acog grip", "CLASS_SMG acog"},
                  {2, "SMG_DW", "smg_dw", "weapon_smg", "primary", "", "", 2},
                  {3, "OVERKILL", "bonuscard_overkill", "bonuscard", "bonuscard1", "", ""}});
    tables.ClanTagFeatures({{"3", "tag_gold", "0", "0", "5"}});
    tables.UnlockMapping({{"0", "weapon_smg", "pool", "MPUI_POOL"}});
    LiveStats_Init();
    BindEmblemSet();
    // The size comes from the installed stats definition, so that has to be installed before this
    // point. The buffer is zeroed, then initialised for the definition, then handed over as the
    // stats of controller 0.
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size()));
    // Signed in through the login to stand-in online services for the whole run.
    static LiveTestSignIn *const s_signIn = new LiveTestSignIn();
    (void)s_signIn;
}

// Frees the statement however the input ends, and gives every stand-in its state back.
struct FuzzStateGuard {
    ExpressionStatement statement{};
    ~FuzzStateGuard()
    {
        // The name points at a static array in Fuzz_One, not at a heap block, so it is cleared
        // before the record is freed. The record goes before Expression_Shutdown, while the
        // expression system is still up.
        statement.filename = nullptr;
        Com_FreeExpressionRecord(&statement);
        UILocalVars_Shutdown();
        Expression_Shutdown();
    }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(input), size);
    SetUpState();
    FuzzStateGuard guard;
    static char filename[] = "fuzz";
    guard.statement.filename = filename;
    const char *cursor = text.c_str();
    // A text that does not compile ends the input here, and the guard still frees whatever the
    // compiler had put into the statement.
    if (!Expression_Compile(&cursor, &guard.statement, nullptr, 0))
        return;
    itemDef *item = reinterpret_cast<itemDef *>(&s_items[0]);
    // The second pass runs on the state the first one left, with no reset between them. The string
    // result is asked for with the "owner" item and the integer result with no item, so functions
    // that use the item meet both cases.
    for (int pass = 0; pass < 2; ++pass) {
        Expression_EvaluateToString(0, item, &guard.statement);
        Expression_EvaluateToInt(0, nullptr, &guard.statement);
    }
}

// Calls of each family, with right and wrong argument counts and values out of range.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The arguments are chosen against the state above: three clients have scores, but clients 17
    // and 18 are asked for too, and GridMove is given -2147483648, the smallest 32-bit integer,
    // where negating would overflow.
    return {
        Fuzz_Bytes("(IsVisibilityBitSet(63) + GameMode_IsMode(33) + GetMachineID() + MenuHasFocus() + ui_active())"),
        Fuzz_Bytes("(HowManyReadiesNeeded() + GetXUID() + IsPlayerJoinable(\"101\") + AloneInPartyIgnoreSplitscreen(1))"),
        Fuzz_Bytes("(GetUploadTimeRemaining(\"demo\") + GetDemoDuration() + GetDemoSegmentInformation(1, \"name\"))"),
        Fuzz_Bytes("(GetDollyCamMarkerInformationForTime(\"timeScaleModeAndInterpolatedValue\") + GetRenderTooltip())"),
        Fuzz_Bytes("(GetAttachmentName(30) + GetWeaponOptionGroupIndex(0, 6) + GetAttachmentsFormatted(1, 2, 40))"),
        Fuzz_Bytes("(GetItemCount(300) + GetItemImage(0) + GetCACItemIndex(1, \"primary\") + IsItemEquipped(3, 1))"),
        Fuzz_Bytes("(GridMove(2, 3, 10, 9, \"right\") + GridMove(0, -1, 5, -2147483648, \"left\") + EmblemIconState(-1))"),
        Fuzz_Bytes("(ScoreAtRank(0) + GetScoreForClient(18) + GetBombTime(-1) + GetClientName(17) + HudFade(\"dpad\"))"),
        Fuzz_Bytes("(GetMutedStatus(\"0\") + CanSwitchToLobby(1) + IsPlayerInvitable(\"88\") + GetToastPopupWidth())"),
        Fuzz_Bytes("(GetUIRect(\"other\", \"W\") + GetFeederData(\"count\") + GetMapIndexByName(\"other\", \"mp_room\"))"),
        Fuzz_Bytes("(GetDStat(\"PlayerStatsList\", \"VRNPOINTS\", \"statValue\") + lbGetDeltaStat(\"clanTagStats\", \"clanName\"))"),
        Fuzz_Bytes("(GetDStatArrayCount(\"unlocks\", 30) + lbGetCache(65534) + GetStatForFriendOrSelf(1, \"unlocks\", 3))"),
        Fuzz_Bytes("(EmblemIconState(2) + EmblemLayerState(1) + EmblemBackgroundName(1) + EmblemFilterIconID(3, 7, -9))"),
        Fuzz_Bytes("(EmblemCategoryDisplay(-3) + EmblemIconName(40000) + EmblemSelectedBackground() + EmblemLayerCost(1))"),
        Fuzz_Bytes("(IsItemLocked(2) + GetItemName(1) + IsItemEquipped(1, 9) + GetCACItemIndex(-4, \"primary\"))"),
        Fuzz_Bytes("(GetClanTagFeatureName(3) + IsClanTagFeatureLocked(255) + IsItemAttachmentRecentlyUnlocked(1, 99))"),
    };
}
