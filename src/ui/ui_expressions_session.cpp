// Built-in functions about the process itself: local clients and controllers, session and game
// modes, the platform, split screen and the UI's own state.
#include "client/cl_uivisibility.h"
#include "cgame/cg_view_values.h"
#include "client/client.h"
#include "live/live_win.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_main.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"
#include "win32/win_gamepad.h"
#include "live/live_menu_state.h"

// Both game mode limits are inclusive. VISIBILITY_BIT_COUNT must match the width of the uint64_t
// word that Expr_IsVisibilityBitSet shifts.
enum : int {
    GAME_MODE_FIRST = 1,
    GAME_MODE_LAST = 8,
    VISIBILITY_BIT_COUNT = 64,
    MAX_RECOMMENDED_PLAYERS = 18,
    SUPER_USER_TIER = 1,
};

EXPRESSION_HANDLER(Expr_GetLocalClientNum)
{
    Expression_PushInt(stack, localClientNum);
}

EXPRESSION_HANDLER(Expr_IsPrimaryLocalClient)
{
    Expression_PushInt(stack, Com_LocalClient_IsPrimary(localClientNum) ? 1 : 0);
}

// Gives the same answer as Expr_IsPrimaryLocalClient for the same client, and traces it.
EXPRESSION_HANDLER(Expr_IsSplitscreenHost)
{
    Expression_PushTracedInt(stack, "SplitscreenHost() = %i\n", Com_LocalClient_IsPrimary(localClientNum) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsSplitscreen)
{
    Expression_PushTracedInt(stack, "Splitscreen() = %i\n", 0);
}

// The answer is how many local clients are in use, not which of them is asking.
EXPRESSION_HANDLER(Expr_SplitscreenNum)
{
    Expression_PushTracedInt(stack, "SplitscreenNum() = %i\n", Com_LocalClients_GetUsedCount());
}

// The asking local client is what gets tested; no controller index is looked up.
EXPRESSION_HANDLER(Expr_IsControllerBeingUsed)
{
    Expression_PushInt(stack, Com_LocalClient_IsBeingUsed(localClientNum) ? 1 : 0);
}

// Only controller 0 exists, so only its local client is counted.
static bool Expression_IsControllerZeroUsed()
{
    const int client = Com_ControllerIndex_GetLocalClientNum(0);
    // A negative number means that controller 0 has no local client. It is tested first so that it
    // is not passed on as a client number.
    return client >= 0 && Com_LocalClient_IsBeingUsed(client);
}

EXPRESSION_HANDLER(Expr_GetUsedControllerCount)
{
    Expression_PushInt(stack, Expression_IsControllerZeroUsed() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetNonUsedControllerCount)
{
    // This is 1 only for a pad that is connected while its client is not in use. A connected pad
    // with a client in use gives 0, and so does no pad at all.
    Expression_PushInt(stack, GPad_IsConnected(0) && !Expression_IsControllerZeroUsed() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetPrimaryController)
{
    Expression_PushInt(stack, Com_LocalClients_GetPrimaryControllerIndex());
}

EXPRESSION_HANDLER(Expr_SessionModeIsOnlineGame)
{
    Expression_PushInt(stack, Com_SessionMode_IsOnlineGame() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_SessionModeIsSystemlinkGame)
{
    Expression_PushInt(stack, Com_SessionMode_IsMode(1) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_SessionModeIsPublicOnlineGame)
{
    Expression_PushInt(stack, Com_SessionMode_IsPublicOnlineGame() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_SessionModeIsPrivateOnlineGame)
{
    Expression_PushInt(stack, Com_SessionMode_IsPrivateOnlineGame() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_SessionModeIsZombiesGame)
{
    Expression_PushInt(stack, Com_SessionMode_IsZombiesGame() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GameModeIsMode)
{
    Operand mode;
    Expression_PopOperand(stack, &mode, nullptr);
    const int value = Expression_OperandToInt(&mode);
    // The type is checked beside the range, so a float 2.0 is reported although it converts to a
    // mode within 1..8. Reporting does not end the handler.
    if (mode.dataType != VAL_INT || value < GAME_MODE_FIRST || value > GAME_MODE_LAST)
        Expression_Error("GameMode_IsMode needs a valid gamemode passed in.\n");
    // Tested all the same, with the bit number taken modulo 32.
    Expression_PushInt(stack, Com_GameMode_IsMode(static_cast<int>(static_cast<uint32_t>(value) & 31)) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetCurrentPlatform)
{
    Expression_PushString(stack, "pc");
}

EXPRESSION_HANDLER(Expr_GetCurrentExe)
{
    Expression_PushString(stack, "multiplayer");
}

EXPRESSION_HANDLER(Expr_GetMachineID)
{
    Expression_PushString(stack, "????????????????????");
}

EXPRESSION_HANDLER(Expr_MaxRecommendedPlayers)
{
    Expression_PushInt(stack, MAX_RECOMMENDED_PLAYERS);
}

EXPRESSION_HANDLER(Expr_GetTimeUntilNewContracts)
{
    Expression_PushInt(stack, -1);
}

EXPRESSION_HANDLER(Expr_LbVal)
{
    Expression_PushFloat(stack, 0.0f);
}

EXPRESSION_HANDLER(Expr_IsCinematicFinished)
{
    Expression_PushTracedInt(stack, "IsCinematicFinished() = %i\n", 0);
}

EXPRESSION_HANDLER(Expr_IsCinematicWebm)
{
    Expression_PushTracedInt(stack, "IsCinematicWebm() = %i\n", 0);
}

EXPRESSION_HANDLER(Expr_ShowZombieMap)
{
    Expression_PushTracedInt(stack, "ShowZombieMap() = %i\n", 0);
}

EXPRESSION_HANDLER(Expr_IsSuperUser)
{
    const int tier = LiveWin_GetUserTier(Expression_Controller(localClientNum));
    // Only a tier of exactly 1 counts; a higher tier gives 0.
    Expression_PushTracedInt(stack, "issuperuser() = %i\n", tier == SUPER_USER_TIER ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetUserTier)
{
    Expression_PushTracedInt(stack, "GetUserTier() = %i\n", LiveWin_GetUserTier(Expression_Controller(localClientNum)));
}

EXPRESSION_HANDLER(Expr_AcceptingInvite)
{
    Expression_PushInt(stack, Live_IsAcceptingInvite() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_UIActive)
{
    Expression_PushTracedInt(stack, "ui_active() = %i\n", CL_IsUIActive(localClientNum) ? 1 : 0);
}

// CA_CONNECTING and every state after it count, so the answer is already true while a client is
// still joining. The in-use test comes first, so the state of an unused slot is not considered.
static bool Expression_AnyUsedClientConnecting()
{
    for (int client = 0; client < MAX_LOCAL_CLIENTS; ++client) {
        if (Com_LocalClient_IsBeingUsed(client) && CL_GetLocalClientConnectionState(client) >= CA_CONNECTING)
            return true;
    }
    return false;
}

EXPRESSION_HANDLER(Expr_IsInGame)
{
    // Neither half of the answer depends on the asking client. The fullscreen menu is looked up
    // for the primary or first client, while the connection may belong to any client in use.
    const bool fullscreen = UI_IsFullscreenMenuUp(Com_LocalClients_GetPrimaryOrFirst());
    Expression_PushInt(stack, !fullscreen && Expression_AnyUsedClientConnecting() ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsViewportLarge)
{
    Expression_PushTracedInt(stack, "IsViewportLarge() = %i\n", CG_IsViewportLarge(localClientNum) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsVisibilityBitSet)
{
    // The mask keeps the low 8 bits, so 258 reads bit 2, while -1 becomes 255 and falls outside
    // the word.
    const int bit = Expression_PopInt(stack) & 0xFF;
    // The client's word, rebuilt each client-game frame from the menus' own bits and the rest.
    const uint64_t bits = CL_GetUIVisibilityBits(localClientNum);
    // The bound has to be tested before the shift, because shifting a 64-bit value by 64 or more
    // is undefined in C++. Bits 64 to 255 therefore read as not set.
    const int set = bit < VISIBILITY_BIT_COUNT && ((bits >> bit) & 1) ? 1 : 0;
    Expression_PushTracedInt(stack, "IsVisiblityBitSet() = %i\n", set);
}

// The answer comes from the item whose expression is running: its parent menu is the one tested.
// An item without a parent gives 0, as no item does.
EXPRESSION_HANDLER(Expr_MenuHasFocus)
{
    // Command text has no item, and so no menu to ask about.
    const ItemDef *owner = reinterpret_cast<const ItemDef *>(item);
    const MenuDef *menu = owner ? owner->parent : nullptr;
    // The flags are looked up per UI context, so the result holds for the asking client's context
    // only.
    const int focus = menu && (Window_GetDynamicFlags(Com_LocalClient_GetUIContextIndex(localClientNum), &menu->window) & WF_HASFOCUS) ? 1 : 0;
    Expression_PushInt(stack, focus);
}

EXPRESSION_HANDLER(Expr_ShowBusyDotsIndicator)
{
    Expression_PushString(stack, UI_LoadingDots());
}
