/*
 * Declares how menu expressions reach their built-in functions. A name's position in the function
 * table goes through one remap to a function id, or -1 if it is not available, and a second remap
 * turns the id into the position that Expression_FunctionHandler looks up. The handler takes its
 * arguments from the operand stack and leaves its result there, returning nothing itself.
 * Expression_InitFunctionTables must fill both remaps before either is read. Table order is the id
 * numbering, so the table and its count have to change together.
 */
#pragma once
// The built-in functions of the expression language: the table of names and handlers in
// function-id order, the remaps between them and the handlers of each family.
#include "ui/ui_menu_def.h"

// Pointers to these types are all that the declarations below need; code that reads their fields
// has to include the full definitions.
struct itemDef;
struct OperandStack;

// The remaps are larger than the table, and the loop that fills them relies on that: positions 445
// to 1023 get -1 in the name remap and 0 in the handler remap.
enum : int {
    // Counts the "INVALID" row but not the closing null row, so valid ids run from 0 to 444. It
    // sizes the table and bounds each lookup, so it must grow with each function added.
    EXPRESSION_FUNCTION_COUNT = 445,
    // Also the loop bound of Expression_InitFunctionTables; it must not fall below the function
    // count, or the last functions would have no remap entry.
    EXPRESSION_REMAP_SIZE = 1024,
};

// A row has no id of its own: its index is the id. Inserting a row in the middle therefore
// renumbers each function after it.
struct ExpressionFunctionDef {
    // Null in the closing row, so a walk over the table can find its end without the count.
    const char *name;
    // Null marks a name that is known but has no function behind it; Expression_InitFunctionTables
    // gives such a row -1, so it is not reachable by name.
    ExpressionHandler handler;
};

// Names and handlers in id order ("INVALID" first), closed by a null row.
extern const ExpressionFunctionDef g_expressionFunctions[EXPRESSION_FUNCTION_COUNT + 1];
// Declared without a size, so sizeof cannot be used on it here and code that indexes it has to
// bring its own bound.
extern const ExpressionHandler g_expressionOperatorHandlers[];
// Name position -> function id (-1: not available); function id -> handler position.
extern int g_expressionNameToFunction[EXPRESSION_REMAP_SIZE];
// Within the table this maps each id to itself. Ids past the table lead to position 0 instead of
// out of bounds, so a bad id ends at the "INVALID" row.
extern int g_expressionFunctionToHandler[EXPRESSION_REMAP_SIZE];

// Fills both remaps: every name but "INVALID" that has a handler reaches it.
void Expression_InitFunctionTables();
// The result is null for a position below 0 or from 445 up, and also for a row without a handler,
// so it has to be checked before it is called.
ExpressionHandler Expression_FunctionHandler(int position);
// Forgets what the functions keep between evaluations (the upload-time estimate).
void Expression_ResetFunctionState();
// Named here for the pointer parameters and results only, which keeps the party headers out of
// each file that includes this one.
struct PartyData;
struct PartyMember;
// The party's host among its present members: the one at the host's address, or the first while
// this machine hosts it; null when none.
const PartyMember *Expression_PartyHost(const PartyData *party);
struct CgameGlobals;
struct cg_client_info_t;
// The client info of a client number, null when the number is out of range or the info is not
// valid.
const cg_client_info_t *Expression_ValidClientInfo(const CgameGlobals *cgameGlob, int clientNum);
// A translated reference with its &&n arguments into a temporary text.
const char *Expression_TranslateWithArgs(const char *reference, int argCount, const char *const *args);

// Gives the handlers one signature, so that they fit the handler column of the function table. It
// serves both declarations, followed by a semicolon, and definitions, followed by a body. The
// parameters are marked as possibly unused because many handlers need only the stack. Nothing is
// returned, so a handler that pushes no result leaves its caller without one.
#define EXPRESSION_HANDLER(name)                                                                            \
    void name([[maybe_unused]] int localClientNum, [[maybe_unused]] itemDef *item,                              \
              [[maybe_unused]] OperandStack *stack)

// Menus
EXPRESSION_HANDLER(Expr_MenuIsOpen);

// Frame: constant answers
EXPRESSION_HANDLER(Expr_Invalid);
// Takes nothing off the stack, so it fits only a function called without arguments; an argument
// would be left beneath the 0.
EXPRESSION_HANDLER(Expr_ConstIntZero);
// The variant for a function called with one argument: it removes exactly one operand, whatever
// its type, and then pushes 0.
EXPRESSION_HANDLER(Expr_ConstIntZeroAfterArgument);
// Pushes a string operand, not the number 0, and pops nothing first.
EXPRESSION_HANDLER(Expr_ConstEmptyText);
// Pops nothing, like Expr_ConstIntZero, and so has the same limit to calls without arguments.
EXPRESSION_HANDLER(Expr_ConstIntOne);
// Neither pops nor pushes, so the stack is the same after the call as before it. It cannot stand
// in for a function whose value is used.
EXPRESSION_HANDLER(Expr_ConstNothing);

// Values and conversions
EXPRESSION_HANDLER(Expr_Sin);
EXPRESSION_HANDLER(Expr_Cos);
EXPRESSION_HANDLER(Expr_Milliseconds);
EXPRESSION_HANDLER(Expr_Dvar);
EXPRESSION_HANDLER(Expr_DvarInt);
EXPRESSION_HANDLER(Expr_DvarBool);
EXPRESSION_HANDLER(Expr_DvarFloat);
EXPRESSION_HANDLER(Expr_DvarString);
EXPRESSION_HANDLER(Expr_ProfileInt);
EXPRESSION_HANDLER(Expr_ProfileFloat);
EXPRESSION_HANDLER(Expr_ProfileString);
EXPRESSION_HANDLER(Expr_ProfileValueAsString);
EXPRESSION_HANDLER(Expr_ProfileArrayString);
EXPRESSION_HANDLER(Expr_LocalVarInt);
EXPRESSION_HANDLER(Expr_LocalVarBool);
EXPRESSION_HANDLER(Expr_LocalVarFloat);
EXPRESSION_HANDLER(Expr_LocalVarString);
EXPRESSION_HANDLER(Expr_Int);
EXPRESSION_HANDLER(Expr_String);
EXPRESSION_HANDLER(Expr_Float);
EXPRESSION_HANDLER(Expr_FormatFloat);
EXPRESSION_HANDLER(Expr_ApproxEquals);
EXPRESSION_HANDLER(Expr_Add64);
EXPRESSION_HANDLER(Expr_Sub64);
EXPRESSION_HANDLER(Expr_Mul64);
EXPRESSION_HANDLER(Expr_Div64);
EXPRESSION_HANDLER(Expr_FileExists);
EXPRESSION_HANDLER(Expr_GetSystemInfo);
EXPRESSION_HANDLER(Expr_GetCounterTotal);

// Math, text and tables
EXPRESSION_HANDLER(Expr_Min);
EXPRESSION_HANDLER(Expr_Max);
EXPRESSION_HANDLER(Expr_Select);
EXPRESSION_HANDLER(Expr_Choose);
EXPRESSION_HANDLER(Expr_RandomIntRange);
EXPRESSION_HANDLER(Expr_ToUpper);
EXPRESSION_HANDLER(Expr_ToOrdinal);
EXPRESSION_HANDLER(Expr_FormatNumberWithCommas);
EXPRESSION_HANDLER(Expr_SecondsAsTime);
EXPRESSION_HANDLER(Expr_SecondsAsCountdown);
EXPRESSION_HANDLER(Expr_GetFloatAsFormattedString);
EXPRESSION_HANDLER(Expr_LocString);
EXPRESSION_HANDLER(Expr_TableLookup);
EXPRESSION_HANDLER(Expr_TableLookupGetColumnValueForRow);
EXPRESSION_HANDLER(Expr_StatsTableLookup);

// Player, team and HUD state
EXPRESSION_HANDLER(Expr_Player);
EXPRESSION_HANDLER(Expr_Team);
EXPRESSION_HANDLER(Expr_OtherTeam);
EXPRESSION_HANDLER(Expr_MarinesField);
EXPRESSION_HANDLER(Expr_OpForField);
EXPRESSION_HANDLER(Expr_Team3Field);
EXPRESSION_HANDLER(Expr_IsDualWield);
EXPRESSION_HANDLER(Expr_IsFuelWeapon);
EXPRESSION_HANDLER(Expr_GetCurrentWeapon);
EXPRESSION_HANDLER(Expr_GetTurretWeapon);
EXPRESSION_HANDLER(Expr_Flashbanged);
EXPRESSION_HANDLER(Expr_Scoped);
EXPRESSION_HANDLER(Expr_InKillCam);
EXPRESSION_HANDLER(Expr_IsInGuidedMissile);
EXPRESSION_HANDLER(Expr_GetCrosshairTraceMeters);
EXPRESSION_HANDLER(Expr_IsAirburstWeapon);
EXPRESSION_HANDLER(Expr_GetAirburstMeters);
EXPRESSION_HANDLER(Expr_IsWeaponLockStarted);
EXPRESSION_HANDLER(Expr_IsWeaponLockSet);
EXPRESSION_HANDLER(Expr_IsSelectingLocationalKillStreak);
EXPRESSION_HANDLER(Expr_IsSelectingArtillery);
EXPRESSION_HANDLER(Expr_IsSelectingAirstrike);
EXPRESSION_HANDLER(Expr_IsSelectingMortar);
EXPRESSION_HANDLER(Expr_IsSelectingNapalm);
EXPRESSION_HANDLER(Expr_IsSelectingComlink);
EXPRESSION_HANDLER(Expr_SelectingLocation);
EXPRESSION_HANDLER(Expr_ScoreboardVisible);
EXPRESSION_HANDLER(Expr_IsIntermission);
EXPRESSION_HANDLER(Expr_SpectatingClient);
EXPRESSION_HANDLER(Expr_CanSpecCycle);
EXPRESSION_HANDLER(Expr_CanSpecFree);
EXPRESSION_HANDLER(Expr_IsExtraCamActive);
EXPRESSION_HANDLER(Expr_IsExtraCamStatic);
EXPRESSION_HANDLER(Expr_InVehicle);
EXPRESSION_HANDLER(Expr_TimeLeft);
EXPRESSION_HANDLER(Expr_GetTime);
EXPRESSION_HANDLER(Expr_GametypeDescription);
EXPRESSION_HANDLER(Expr_GetIndexIntoMatchScoreboard);

// Local clients, session and UI state
EXPRESSION_HANDLER(Expr_GetLocalClientNum);
EXPRESSION_HANDLER(Expr_IsPrimaryLocalClient);
EXPRESSION_HANDLER(Expr_IsSplitscreenHost);
EXPRESSION_HANDLER(Expr_IsSplitscreen);
EXPRESSION_HANDLER(Expr_SplitscreenNum);
EXPRESSION_HANDLER(Expr_IsControllerBeingUsed);
EXPRESSION_HANDLER(Expr_GetUsedControllerCount);
EXPRESSION_HANDLER(Expr_GetNonUsedControllerCount);
EXPRESSION_HANDLER(Expr_GetPrimaryController);
EXPRESSION_HANDLER(Expr_SessionModeIsOnlineGame);
EXPRESSION_HANDLER(Expr_SessionModeIsSystemlinkGame);
EXPRESSION_HANDLER(Expr_SessionModeIsPublicOnlineGame);
EXPRESSION_HANDLER(Expr_SessionModeIsPrivateOnlineGame);
EXPRESSION_HANDLER(Expr_SessionModeIsZombiesGame);
EXPRESSION_HANDLER(Expr_GameModeIsMode);
EXPRESSION_HANDLER(Expr_GetCurrentPlatform);
EXPRESSION_HANDLER(Expr_GetCurrentExe);
EXPRESSION_HANDLER(Expr_GetMachineID);
EXPRESSION_HANDLER(Expr_MaxRecommendedPlayers);
EXPRESSION_HANDLER(Expr_GetTimeUntilNewContracts);
EXPRESSION_HANDLER(Expr_LbVal);
EXPRESSION_HANDLER(Expr_IsCinematicFinished);
EXPRESSION_HANDLER(Expr_IsCinematicWebm);
EXPRESSION_HANDLER(Expr_ShowZombieMap);
EXPRESSION_HANDLER(Expr_IsSuperUser);
EXPRESSION_HANDLER(Expr_GetUserTier);
EXPRESSION_HANDLER(Expr_AcceptingInvite);
EXPRESSION_HANDLER(Expr_UIActive);
EXPRESSION_HANDLER(Expr_IsInGame);
EXPRESSION_HANDLER(Expr_IsViewportLarge);
EXPRESSION_HANDLER(Expr_IsVisibilityBitSet);
EXPRESSION_HANDLER(Expr_MenuHasFocus);
EXPRESSION_HANDLER(Expr_ShowBusyDotsIndicator);

// Party, lobby and online user
EXPRESSION_HANDLER(Expr_InPrivateParty);
EXPRESSION_HANDLER(Expr_PrivatePartyHost);
EXPRESSION_HANDLER(Expr_PrivatePartyHostInLobby);
EXPRESSION_HANDLER(Expr_InLobby);
EXPRESSION_HANDLER(Expr_GameHost);
EXPRESSION_HANDLER(Expr_AloneInParty);
EXPRESSION_HANDLER(Expr_AloneInLobby);
EXPRESSION_HANDLER(Expr_AloneInPartyIgnoreSplitscreen);
EXPRESSION_HANDLER(Expr_AloneInLobbyIgnoreSplitscreen);
EXPRESSION_HANDLER(Expr_IsPartyReady);
EXPRESSION_HANDLER(Expr_HowManyReadiesNeeded);
EXPRESSION_HANDLER(Expr_PartyIsMissingMapPack);
EXPRESSION_HANDLER(Expr_PartyMissingMapPackError);
EXPRESSION_HANDLER(Expr_HostMigrationWaitingForPlayers);
EXPRESSION_HANDLER(Expr_GetCurrentMapTableName);
EXPRESSION_HANDLER(Expr_GetCurrentMapName);
EXPRESSION_HANDLER(Expr_GetCurrentGameType);
EXPRESSION_HANDLER(Expr_GetPreviousMapName);
EXPRESSION_HANDLER(Expr_GetPreviousGameType);
EXPRESSION_HANDLER(Expr_IsCurrentOrPreviousMapEntryAvailable);
EXPRESSION_HANDLER(Expr_GametypeName);
EXPRESSION_HANDLER(Expr_Gametype);
EXPRESSION_HANDLER(Expr_GetXUID);
EXPRESSION_HANDLER(Expr_GetXUID_ull);
EXPRESSION_HANDLER(Expr_GetSelfGamertag);
EXPRESSION_HANDLER(Expr_GetClanName);
EXPRESSION_HANDLER(Expr_GetClanTagAndName);
EXPRESSION_HANDLER(Expr_GetPrestige);
EXPRESSION_HANDLER(Expr_GetRank);
EXPRESSION_HANDLER(Expr_IsProfileSignedIn);
EXPRESSION_HANDLER(Expr_IsStableStatsBufferInitialized);
EXPRESSION_HANDLER(Expr_FriendsOnline);
EXPRESSION_HANDLER(Expr_GetTotalPlayersOnlineString);
EXPRESSION_HANDLER(Expr_GetFileshareRecentGamesCount);
EXPRESSION_HANDLER(Expr_IsPlayerJoinable);
EXPRESSION_HANDLER(Expr_IsPlayerInTitle);

// Demo, theater and file transfers
EXPRESSION_HANDLER(Expr_IsDemoPlaying);
EXPRESSION_HANDLER(Expr_IsDemoClipRecording);
EXPRESSION_HANDLER(Expr_IsDemoClipPlaying);
EXPRESSION_HANDLER(Expr_IsDemoClipPreviewRunning);
EXPRESSION_HANDLER(Expr_IsDemoMovieRendering);
EXPRESSION_HANDLER(Expr_IsDemoThirdPersonCamera);
EXPRESSION_HANDLER(Expr_IsDemoMovieCamera);
EXPRESSION_HANDLER(Expr_IsDisplayingPartyScoreboard);
EXPRESSION_HANDLER(Expr_IsDemoHighlightReelMode);
EXPRESSION_HANDLER(Expr_IsDemoCameraEditMode);
EXPRESSION_HANDLER(Expr_IsDemoDollyCamera);
EXPRESSION_HANDLER(Expr_GetHighlightedCameraMarker);
EXPRESSION_HANDLER(Expr_IsRepositioningCameraMarker);
EXPRESSION_HANDLER(Expr_GetDollyCamMarkerCount);
EXPRESSION_HANDLER(Expr_GetDemoSegmentCount);
EXPRESSION_HANDLER(Expr_IsClipModified);
EXPRESSION_HANDLER(Expr_CanStartDemoPlayback);
EXPRESSION_HANDLER(Expr_GetDemoTitleName);
EXPRESSION_HANDLER(Expr_GetDemoTitleDescription);
EXPRESSION_HANDLER(Expr_GetDemoAuthor);
EXPRESSION_HANDLER(Expr_GetDemoTimeInfo);
EXPRESSION_HANDLER(Expr_GetDemoDuration);
EXPRESSION_HANDLER(Expr_GetDemoFileID);
EXPRESSION_HANDLER(Expr_CanRateFilmInTheater);
EXPRESSION_HANDLER(Expr_GetFileShareTotalVotes);
EXPRESSION_HANDLER(Expr_GetRenderTooltip);
EXPRESSION_HANDLER(Expr_GetDownloadProgress);
EXPRESSION_HANDLER(Expr_GetUploadProgress);
EXPRESSION_HANDLER(Expr_GetUploadTimeRemaining);

// Theater segments, dolly-camera markers and film messages
EXPRESSION_HANDLER(Expr_GetDemoSegmentInformation);
EXPRESSION_HANDLER(Expr_GetDemoSaveScreenName);
EXPRESSION_HANDLER(Expr_GetDemoSaveScreenDescription);
EXPRESSION_HANDLER(Expr_GetDollyCamMarkerInformationForTime);
EXPRESSION_HANDLER(Expr_GetDemoFreeCamModeName);
EXPRESSION_HANDLER(Expr_GetTheaterFilmNotSelectedMessage);
EXPRESSION_HANDLER(Expr_DoAllPlayersHaveMapForDemo);

// Items, attachments, clan tags and emblems
EXPRESSION_HANDLER(Expr_IsItemLocked);
EXPRESSION_HANDLER(Expr_IsItemLockedForAll);
EXPRESSION_HANDLER(Expr_IsItemDualWieldLocked);
EXPRESSION_HANDLER(Expr_IsItemDualWieldPurchased);
EXPRESSION_HANDLER(Expr_IsItemNew);
EXPRESSION_HANDLER(Expr_IsItemGroupNew);
EXPRESSION_HANDLER(Expr_GetNumWeaponUnlocks);
EXPRESSION_HANDLER(Expr_GetNumFeatureUnlocks);
EXPRESSION_HANDLER(Expr_GetAttachmentName);
EXPRESSION_HANDLER(Expr_GetAttachmentImage);
EXPRESSION_HANDLER(Expr_GetAttachmentDesc);
EXPRESSION_HANDLER(Expr_GetAttachmentsFormatted);
EXPRESSION_HANDLER(Expr_IsAttachmentAllowedOnItemIndex);
EXPRESSION_HANDLER(Expr_GetWeaponOptionName);
EXPRESSION_HANDLER(Expr_GetWeaponOptionImage);
EXPRESSION_HANDLER(Expr_GetWeaponOptionGroupIndex);
EXPRESSION_HANDLER(Expr_GetClanTagFeatureName);
EXPRESSION_HANDLER(Expr_GetClanTagFeatureCost);
EXPRESSION_HANDLER(Expr_GetClanTagFeaturePlevel);
EXPRESSION_HANDLER(Expr_IsClanTagFeatureLocked);
EXPRESSION_HANDLER(Expr_IsClanTagFeaturePurchased);
EXPRESSION_HANDLER(Expr_EmblemSelectedLayer);
EXPRESSION_HANDLER(Expr_EmblemSelectedBackground);
EXPRESSION_HANDLER(Expr_EmblemBackgroundCount);
EXPRESSION_HANDLER(Expr_EmblemPurchasedLayerCount);
EXPRESSION_HANDLER(Expr_EmblemIsModified);

// Items, unlocks and loadouts
EXPRESSION_HANDLER(Expr_GetWeaponOptionUnlockLvl);
EXPRESSION_HANDLER(Expr_GetWeaponOptionUnlockPLevel);
EXPRESSION_HANDLER(Expr_GetItemRef);
EXPRESSION_HANDLER(Expr_GetItemName);
EXPRESSION_HANDLER(Expr_GetItemImage);
EXPRESSION_HANDLER(Expr_GetItemDesc);
EXPRESSION_HANDLER(Expr_GetItemUnlockLevel);
EXPRESSION_HANDLER(Expr_GetItemUnlockPLevel);
EXPRESSION_HANDLER(Expr_GetItemMomentumCost);
EXPRESSION_HANDLER(Expr_GetItemAllocationCost);
EXPRESSION_HANDLER(Expr_GetItemCost);
EXPRESSION_HANDLER(Expr_GetItemDualWieldCost);
EXPRESSION_HANDLER(Expr_GetItemCount);
EXPRESSION_HANDLER(Expr_GetItemDualWieldIndex);
EXPRESSION_HANDLER(Expr_GetItemDualWieldBaseIndex);
EXPRESSION_HANDLER(Expr_ItemHasDualWield);
EXPRESSION_HANDLER(Expr_ItemIsDualWield);
EXPRESSION_HANDLER(Expr_GetItemGroup);
EXPRESSION_HANDLER(Expr_GetItemIndex);
EXPRESSION_HANDLER(Expr_GetItemGroupByIndex);
EXPRESSION_HANDLER(Expr_GetUnlockIndexFromGroupName);
EXPRESSION_HANDLER(Expr_GetUnlockLocString);
EXPRESSION_HANDLER(Expr_IsItemPurchased);
EXPRESSION_HANDLER(Expr_HasRecentItemAttachmentsUnlocked);
EXPRESSION_HANDLER(Expr_GetUnlockedWeaponItemIndex);
EXPRESSION_HANDLER(Expr_GetUnlockedFeatureItemIndex);
EXPRESSION_HANDLER(Expr_GetCacFactionNameWithButtons);
EXPRESSION_HANDLER(Expr_GetRecentUnlocks);
EXPRESSION_HANDLER(Expr_GetNumItemGroups);
EXPRESSION_HANDLER(Expr_GetNumBulletWeapons);
EXPRESSION_HANDLER(Expr_GetNumSortedItemsEquipped);
EXPRESSION_HANDLER(Expr_GetItemAttachment);
EXPRESSION_HANDLER(Expr_IsItemAttachmentRecentlyUnlocked);
EXPRESSION_HANDLER(Expr_GetNumItemAttachmentsWithAttachPoint);
EXPRESSION_HANDLER(Expr_GetDefaultClassSlot);
EXPRESSION_HANDLER(Expr_IsItemEquipped);
EXPRESSION_HANDLER(Expr_GetCACItemIndex);
EXPRESSION_HANDLER(Expr_GetClassBonus);

// Player, HUD, weapons and scoreboard
EXPRESSION_HANDLER(Expr_GetNumLives);
EXPRESSION_HANDLER(Expr_PlayersAlive);
EXPRESSION_HANDLER(Expr_GetClientInPlace);
EXPRESSION_HANDLER(Expr_GetPlaceWithTiesForScore);
EXPRESSION_HANDLER(Expr_ScoreAtRank);
EXPRESSION_HANDLER(Expr_GetScoreForClient);
EXPRESSION_HANDLER(Expr_GetClientName);
EXPRESSION_HANDLER(Expr_GetFlagCarrierForTeam);
EXPRESSION_HANDLER(Expr_GetFlagStatusForTeam);
EXPRESSION_HANDLER(Expr_GetBombTime);
EXPRESSION_HANDLER(Expr_GetWagerWinningsFromMatchScoreboard);
EXPRESSION_HANDLER(Expr_GetWagerPlaceForMatchScoreboard);
EXPRESSION_HANDLER(Expr_GetScoreboardColumnHeader);
EXPRESSION_HANDLER(Expr_HudFade);
EXPRESSION_HANDLER(Expr_ActionSlotUsable);
EXPRESSION_HANDLER(Expr_AdsJavelin);
EXPRESSION_HANDLER(Expr_WeapLockBlink);
EXPRESSION_HANDLER(Expr_WeapAttackTop);
EXPRESSION_HANDLER(Expr_WeapAttackDirect);
EXPRESSION_HANDLER(Expr_KeyBinding);
EXPRESSION_HANDLER(Expr_GameMsgWndActive);
EXPRESSION_HANDLER(Expr_IsUsingGamepad);
EXPRESSION_HANDLER(Expr_WritingData);
EXPRESSION_HANDLER(Expr_IsInputLockedByLUI);

// Emblems
EXPRESSION_HANDLER(Expr_EmblemLayerName);
// Takes a layer number and pushes 0 for classified, 1 for locked, 2 for available or 3 for owned.
// The icon on the layer matters only once the layer is purchased.
EXPRESSION_HANDLER(Expr_EmblemLayerState);
// Takes a layer number, not an icon id, and pushes 1 or 0. A layer without an icon gives 0, as
// does an unbound emblem set.
EXPRESSION_HANDLER(Expr_EmblemLayerCanOutline);
// Pushes 1 when the purchased layers include both a filled one to copy from and an empty one to
// copy to. It expects one operand, whose value makes no difference.
EXPRESSION_HANDLER(Expr_EmblemLayerCanDuplicate);
// Pushes 0 for a layer that has no record as well as for one that costs nothing, so a menu cannot
// tell the two apart by this value.
EXPRESSION_HANDLER(Expr_EmblemLayerCost);
// Reads the same record as Expr_EmblemLayerCost, four bytes further on, and shares its answer of 0
// when there is no record.
EXPRESSION_HANDLER(Expr_EmblemLayerUnlockLevel);
// Takes an icon id directly; Expr_EmblemLayerName is the one that goes from a layer to its icon
// first. An id without a name gives an empty text.
EXPRESSION_HANDLER(Expr_EmblemIconName);
// Follows the same path as Expr_EmblemIconName with the lock text in place of the name, so a
// negative id gives an empty text here too.
EXPRESSION_HANDLER(Expr_EmblemIconUnlockDesc);
// Pushes -1 for a negative id or an unbound set, so a menu should test for that before it compares
// the cost with a balance.
EXPRESSION_HANDLER(Expr_EmblemIconCost);
// Uses the numbers of Expr_EmblemLayerState plus 4 for no icon. Here 3 means that the icon itself
// is purchased, while for a layer it means that an icon is placed on it.
EXPRESSION_HANDLER(Expr_EmblemIconState);
// Takes a position in the background list. A position outside the list pushes 1, whereas the
// classified and purchased tests push 0 for it, so this is the one of the three that keeps an
// invalid choice from looking usable.
EXPRESSION_HANDLER(Expr_EmblemBackgroundIsLocked);
// Pushes 0 for a position outside the list, so 0 alone does not show that the background exists.
EXPRESSION_HANDLER(Expr_EmblemBackgroundIsClassified);
// Pushes 0 for a position outside the list, the same answer as for a background that exists but
// was not bought.
EXPRESSION_HANDLER(Expr_EmblemBackgroundIsPurchased);
// Pushes the table's material name as it is, without the temporary copy that the name and unlock
// texts go through; an invalid position gives an empty text.
EXPRESSION_HANDLER(Expr_EmblemBackgroundMaterial);
// Takes a list of operands and looks only at how many there are: two or more give the default
// background material, fewer give an empty text.
EXPRESSION_HANDLER(Expr_EmblemPlayerBackgroundMaterial);
// Takes a list position, which is turned into the background's entry id before the name is looked
// up, so an entry id must not be passed in its place.
EXPRESSION_HANDLER(Expr_EmblemBackgroundName);
// Takes a list position like Expr_EmblemBackgroundName and gives an empty text for an invalid one.
EXPRESSION_HANDLER(Expr_EmblemBackgroundUnlockDesc);
// Pushes -1 for an invalid position, which keeps it apart from a background that costs 0.
EXPRESSION_HANDLER(Expr_EmblemBackgroundCost);
// Takes a filter number, not one of the emblem states: 0 shows the translated MENU_EMBLEM_ALL and
// 2 MENU_EMBLEM_PURCHASED. Numbers outside the table wrap around instead of failing.
EXPRESSION_HANDLER(Expr_EmblemStateDisplay);
// Takes a category number and pushes its translated name followed by its icon count in brackets.
// The count ignores the filter the menu has chosen, so it can differ from Expr_EmblemFilterCount.
EXPRESSION_HANDLER(Expr_EmblemCategoryDisplay);
// Needs exactly two operands, the filter and then the category. Another number of operands pushes
// 0 without an error message, which looks the same as an empty list.
EXPRESSION_HANDLER(Expr_EmblemFilterCount);
// Needs exactly three operands: filter, category and position in the filtered list. The masks are
// built as in Expr_EmblemFilterCount, so the count for the same filter and category gives the
// range of positions.
EXPRESSION_HANDLER(Expr_EmblemFilterIconID);
// The operands are rows, columns, total cells, current cell and direction, in that order. The
// direction is up, down, left, right, page_left or page_right in either case; another word keeps
// the cursor where it is. Left and right move on to the neighbouring page at an edge and wrap
// between the first and last page.
EXPRESSION_HANDLER(Expr_GridMove);

// Sign-in, online services and party
EXPRESSION_HANDLER(Expr_IsSignedIn);
EXPRESSION_HANDLER(Expr_IsSignedInToLive);
EXPRESSION_HANDLER(Expr_AnySignedIn);
EXPRESSION_HANDLER(Expr_AnySignedInToLive);
EXPRESSION_HANDLER(Expr_AnySignedInToLiveAndStatsFetched);
EXPRESSION_HANDLER(Expr_AreStatsFetched);
EXPRESSION_HANDLER(Expr_AreContractsFetched);
EXPRESSION_HANDLER(Expr_IsTimeSynced);
EXPRESSION_HANDLER(Expr_IsNimbrelFetchingDone);
EXPRESSION_HANDLER(Expr_IsFFOTDFetched);
EXPRESSION_HANDLER(Expr_CanRenderClip);
EXPRESSION_HANDLER(Expr_IsAnyControllerMPRestricted);
EXPRESSION_HANDLER(Expr_IsContentRatingAllowed);
EXPRESSION_HANDLER(Expr_IsFacebookLinked);
EXPRESSION_HANDLER(Expr_GetUserTagFromIndex);
EXPRESSION_HANDLER(Expr_GetFileShareFilterList);
EXPRESSION_HANDLER(Expr_CanShowContentFromUser);
EXPRESSION_HANDLER(Expr_GetPlaylistName);
EXPRESSION_HANDLER(Expr_GetPlaylistCategoryName);
EXPRESSION_HANDLER(Expr_GetPlaylistMaxPartySize);
EXPRESSION_HANDLER(Expr_GetRankByXUID);
EXPRESSION_HANDLER(Expr_GetPrestigeByXUID);
EXPRESSION_HANDLER(Expr_GetDisplayLevelByXUID);
EXPRESSION_HANDLER(Expr_IsLocalPlayerXUID);
EXPRESSION_HANDLER(Expr_GetMutedStatus);
EXPRESSION_HANDLER(Expr_IsFriendFromXUID);
EXPRESSION_HANDLER(Expr_IsPlayerInvitable);
EXPRESSION_HANDLER(Expr_GetLiveGroupCount);
EXPRESSION_HANDLER(Expr_IsTaskInProgress);
EXPRESSION_HANDLER(Expr_GetPlayerCardTitle);
EXPRESSION_HANDLER(Expr_CanSwitchToLobby);
EXPRESSION_HANDLER(Expr_GetToastPopupTitle);
EXPRESSION_HANDLER(Expr_GetToastPopupDescription);
EXPRESSION_HANDLER(Expr_GetToastPopupIcon);
EXPRESSION_HANDLER(Expr_GetToastPopupWidth);

// Menu items and feeders
EXPRESSION_HANDLER(Expr_HasFocus);
EXPRESSION_HANDLER(Expr_IsVisible);
EXPRESSION_HANDLER(Expr_GetUIRect);
EXPRESSION_HANDLER(Expr_GetImageWidth);
EXPRESSION_HANDLER(Expr_GetTextWidth);
EXPRESSION_HANDLER(Expr_GetFeederCount);
EXPRESSION_HANDLER(Expr_GetFeederData);
EXPRESSION_HANDLER(Expr_GetMapIndexByName);
EXPRESSION_HANDLER(Expr_GetGamemodeIndexByName);
EXPRESSION_HANDLER(Expr_IsCompositeValid);

// Player stats, contracts and leaderboards
EXPRESSION_HANDLER(Expr_GetDStat);
EXPRESSION_HANDLER(Expr_GetCareerDStat);
EXPRESSION_HANDLER(Expr_GetStatForFriendOrSelf);
EXPRESSION_HANDLER(Expr_GetDStatArrayCount);
EXPRESSION_HANDLER(Expr_LbGetDeltaStat);
EXPRESSION_HANDLER(Expr_GetStatByName);
EXPRESSION_HANDLER(Expr_GetLowestLocalCP);
EXPRESSION_HANDLER(Expr_LbGetCache);
EXPRESSION_HANDLER(Expr_LbGetSBStat);
EXPRESSION_HANDLER(Expr_ConstEmptyTextAfterArgument);
EXPRESSION_HANDLER(Expr_ConstEmptyTextAfterList);
EXPRESSION_HANDLER(Expr_ConstMinusOneAfterArgument);
