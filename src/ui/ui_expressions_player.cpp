// Built-in functions of the HUD menus: lives, team counts, the score order, flags, bombs, HUD
// fades, weapon lock-on and attack modes, action slots, key bindings and game-message windows.
// They read the client game, which exists only while a local client plays.
#include <algorithm>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_select_alt.h"
#include "cgame_mp/cg_action_slots_mp.h"
#include "cgame_mp/cg_ammo_counter_mp.h"
#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_gamemsg.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "cgame_mp/cg_menu_state_mp.h"
#include "ui/ui_values.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"
#include "win32/win_gamepad.h"

// CLIENT_COUNT bounds the indexes into clientinfo and sortedClients below, so it must not grow
// past the size of either array. Menus count action slots from 1, so ACTION_SLOT_COUNT is itself a
// valid slot.
enum : int {
    CLIENT_COUNT = 18,
    BOMB_TIMER_COUNT = 2,
    ACTION_SLOT_COUNT = 4,
    KEY_BINDING_TEXT_SIZE = 256,
    CLIENT_NAME_SIZE = 64,
};

// Null is an ordinary result here. Handlers either test it before reading a field or pass it on to
// Expression_ValidClientInfo, which accepts it.
static const CgameGlobals *Expression_ClientGame(int localClientNum)
{
    return CG_GetLocalClientGlobals(localClientNum);
}

// Handlers can pass a number straight from a menu, or -1 for no client, because the range is
// tested before the array is read. Null stands for three cases alike: no client game, a number
// outside 0..17, or a slot whose info is not valid. The pointer leads into the client game's own
// array, so the caller does not own it.
const cg_client_info_t *Expression_ValidClientInfo(const CgameGlobals *cgameGlob, int clientNum)
{
    if (!cgameGlob || clientNum < 0 || clientNum >= CLIENT_COUNT || !cgameGlob->clientinfo[clientNum].infoValid)
        return nullptr;
    return &cgameGlob->clientinfo[clientNum];
}

// CA_SENDINGSTATS itself does not count as active; only later states do. The lock-on and
// attack-mode handlers test this first, so that && skips the weapon query for a client that is not
// yet active.
static bool Expression_IsActive(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) > CA_SENDINGSTATS;
}

// The answer is the scr_numLives limit minus the lives used. With a limit of 3, 1 used gives 2, 3
// used gives 0, and 4 used gives -1. The same -1 is pushed when the count is not known, so a menu
// cannot tell the two apart.
EXPRESSION_HANDLER(Expr_GetNumLives)
{
    const CgameGlobals *cgameGlob = Expression_ClientGame(localClientNum);
    // The -1 fails the check on the next line, so CG_GetClientLivesCount is not called when there
    // is no client game.
    const int clientNum = cgameGlob ? cgameGlob->predictedPlayerState.clientNum : -1;
    const int used = Expression_ValidClientInfo(cgameGlob, clientNum) ? CG_GetClientLivesCount(localClientNum, clientNum) : -1;
    int lives = -1;
    if (used >= 0) {
        const dvar_t *numLives = Dvar_FindByName("scr_numLives");
        // A missing dvar counts as a limit of 0: a client that has used none gets 0, and one that
        // has used any gets -1.
        lives = (numLives ? Dvar_GetInt(numLives) : 0) - used;
        lives = lives < 0 ? -1 : lives;
    }
    Expression_PushTracedInt(stack, "GetNumLives() = %d\n", lives);
}

// Team 1 for "TEAM_ALLIES", 2 for "TEAM_AXIS" (any case), 0 for every team.
static int Expression_TeamFromName(const char *name)
{
    if (!I_stricmp(name, "TEAM_ALLIES"))
        return TEAM_ALLIES;
    if (!I_stricmp(name, "TEAM_AXIS"))
        return TEAM_AXIS;
    return 0;
}

// A name that is neither of the two teams, the empty text included, counts the living clients of
// all teams. Without a client game each lookup gives null and the answer is 0.
EXPRESSION_HANDLER(Expr_PlayersAlive)
{
    const int team = Expression_TeamFromName(Expression_PopText(stack));
    const CgameGlobals *cgameGlob = Expression_ClientGame(localClientNum);
    int alive = 0;
    for (int clientNum = 0; clientNum < CLIENT_COUNT; ++clientNum) {
        const cg_client_info_t *info = Expression_ValidClientInfo(cgameGlob, clientNum);
        // The info test has to come first, so that CG_IsClientDead is asked only about slots that
        // hold a valid client.
        if (info && (!team || info->team == team) && !CG_IsClientDead(localClientNum, clientNum))
            ++alive;
    }
    Expression_PushTracedInt(stack, "PlayersAlive() = %d\n", alive);
}

// The client at a place (1..18) of the score order, -1 when there is none.
static int Expression_ClientAtPlace(const CgameGlobals *cgameGlob, int place)
{
    // Places start at 1 while the array starts at 0: place 1 reads sortedClients[0] and place 18
    // reads sortedClients[17].
    if (!cgameGlob || place < 1 || place > CLIENT_COUNT)
        return -1;
    const int clientNum = cgameGlob->sortedClients[place - 1];
    // The stored entry is checked too, so a number outside 0..17 in the array comes back as -1,
    // which Expression_ValidClientInfo turns into null.
    return clientNum >= 0 && clientNum < CLIENT_COUNT ? clientNum : -1;
}

EXPRESSION_HANDLER(Expr_GetClientInPlace)
{
    Expression_PushInt(stack, Expression_ClientAtPlace(Expression_ClientGame(localClientNum), Expression_PopInt(stack)));
}

EXPRESSION_HANDLER(Expr_GetPlaceWithTiesForScore)
{
    Expression_PushInt(stack, CG_ScoreboardGetPlaceForScore(localClientNum, Expression_PopInt(stack)));
}

// The operand is taken whole so that its type can be checked: a float such as 2.0 is refused, not
// converted. Each path pushes exactly one value, and 0 stands for every failure.
EXPRESSION_HANDLER(Expr_ScoreAtRank)
{
    Operand rank;
    Expression_PopOperand(stack, &rank, nullptr);
    if (rank.dataType != VAL_INT) {
        Expression_Error(" Must use an integer for the rank: %s\n", Expression_TypeName(rank.dataType));
        Expression_PushInt(stack, 0);
        return;
    }
    if (rank.internals.intVal <= 0) {
        Expression_Error(" rank must be > 0: %i\n", rank.internals.intVal);
        Expression_PushInt(stack, 0);
        return;
    }
    const CgameGlobals *cgameGlob = Expression_ClientGame(localClientNum);
    // Rank 3 reads sortedClients[2] and then that client's score. A rank above 18 raises no error;
    // it becomes -1, then null, then a score of 0.
    const cg_client_info_t *info =
        Expression_ValidClientInfo(cgameGlob, Expression_ClientAtPlace(cgameGlob, rank.internals.intVal));
    Expression_PushInt(stack, info ? info->score : 0);
}

EXPRESSION_HANDLER(Expr_GetScoreForClient)
{
    const cg_client_info_t *info = Expression_ValidClientInfo(Expression_ClientGame(localClientNum), Expression_PopInt(stack));
    // An invalid client and a client with no points both give 0.
    Expression_PushInt(stack, info ? info->score : 0);
}

EXPRESSION_HANDLER(Expr_GetClientName)
{
    const int clientNum = Expression_PopInt(stack);
    char *name = Expression_GetTempString();
    // Emptied first, so that a number outside the slots pushes an empty text and not what the
    // buffer held before.
    name[0] = 0;
    // Only the 18 client slots have names.
    if (clientNum >= 0 && clientNum < CLIENT_COUNT)
        CL_GetClientName(localClientNum, clientNum, name, OPERAND_STRING_SIZE, true);
    Expression_PushString(stack, name);
}

EXPRESSION_HANDLER(Expr_GetFlagCarrierForTeam)
{
    // Any text other than "TEAM_AXIS" means the allies, unlike in Expression_TeamFromName, where
    // an unknown name means all teams.
    const int team = !I_stricmp(Expression_PopText(stack), "TEAM_AXIS") ? TEAM_AXIS : TEAM_ALLIES;
    const CgameGlobals *cgameGlob = Expression_ClientGame(localClientNum);
    // The dvar pointer may still be null, which gives 0 and skips the loop. The cap keeps the loop
    // inside the client slots: a setting of 24 is cut to 18.
    const int maxClients = std::min(com_maxclients ? Dvar_GetInt(com_maxclients) : 0, static_cast<int>(CLIENT_COUNT));
    char *name = Expression_GetTempString();
    name[0] = 0;
    for (int clientNum = 0; clientNum < maxClients; ++clientNum) {
        const cg_client_info_t *info = Expression_ValidClientInfo(cgameGlob, clientNum);
        // The first carrier in slot order wins and ends the loop. With no carrier the name stays
        // empty.
        if (info && info->team == team && CG_IsClientFlagCarrier(localClientNum, clientNum)) {
            CL_GetClientName(localClientNum, clientNum, name, OPERAND_STRING_SIZE, false);
            break;
        }
    }
    Expression_PushString(stack, name);
}

EXPRESSION_HANDLER(Expr_GetFlagStatusForTeam)
{
    const int team = !I_stricmp(Expression_PopText(stack), "TEAM_AXIS") ? TEAM_AXIS : TEAM_ALLIES;
    // Any nonzero status selects the away text. The reference is translated here, so the menu
    // receives text ready to show.
    const char *reference = CG_GetFlagStatus(localClientNum, team) ? "OBJECTIVES_FLAG_AWAY_CAPS" : "OBJECTIVES_FLAG_HOME_CAPS";
    Expression_PushString(stack, Expression_TempText(UI_TranslateString(reference)));
}

EXPRESSION_HANDLER(Expr_GetBombTime)
{
    const int index = Expression_PopInt(stack);
    // A negative index is refused like one past the timers.
    if (index < 0 || index >= BOMB_TIMER_COUNT) {
        Expression_Error(" The bomb index %d is not less than BOMB_TIMER_COUNT\n", index);
        return;
    }
    const CgameGlobals *cgameGlob = Expression_ClientGame(localClientNum);
    Expression_PushInt(stack, cgameGlob ? cgameGlob->bombTimer[index] : 0);
}

EXPRESSION_HANDLER(Expr_GetWagerWinningsFromMatchScoreboard)
{
    Expression_PushInt(stack, CG_ScoreboardGetRowWagerWinnings(localClientNum, Expression_PopInt(stack), SCOREBOARD_TEAM_ALL,
                                                                SCOREBOARD_ORDER_STORED));
}

EXPRESSION_HANDLER(Expr_GetWagerPlaceForMatchScoreboard)
{
    Expression_PushInt(stack, CG_ScoreboardGetPlaceWithTies(localClientNum, Expression_PopInt(stack)));
}

EXPRESSION_HANDLER(Expr_GetScoreboardColumnHeader)
{
    Expression_PushString(stack, CG_ScoreboardGetColumnHeader(localClientNum, Expression_PopInt(stack)));
}

EXPRESSION_HANDLER(Expr_HudFade)
{
    const char *element;
    if (!Expression_PopString(stack, &element, " Must use a string as HudFade() parameter, not a %s\n")) {
        Expression_PushFloat(stack, 0.0f);
        return;
    }
    // The fade queries read client game state, so this test must stay ahead of them. Until the
    // flag is set every name gives 0.0, even "scoreboard".
    if (!(CL_GetLocalClientState(localClientNum)->flags & LCF_CGAME_INITIALIZED)) {
        Expression_PushFloat(stack, 0.0f);
        return;
    }
    float fade;
    if (!I_stricmp(element, "dpad")) {
        fade = CG_GetDpadFade(localClientNum);
    } else if (!I_stricmp(element, "weapon")) {
        fade = CG_GetWeaponInfoFade(localClientNum);
    } else if (!I_stricmp(element, "compass")) {
        fade = CG_GetHudFadeCompass(localClientNum);
    } else if (!I_stricmp(element, "scoreboard") || CG_IsPopupMenuActive(localClientNum)) {
        // An unknown name also lands here while a popup menu is active, so the error below is
        // raised only without one. The three names tested earlier keep their own fade even then.
        fade = 1.0f;
    } else {
        Expression_Error(" Argument to HudFade() must be \"dpad\", \"compass\", \"scoreboard\", or \"weapon\".\n");
        fade = 0.0f;
    }
    Expression_PushFloat(stack, fade);
}

EXPRESSION_HANDLER(Expr_ActionSlotUsable)
{
    const int slot = Expression_PopInt(stack);
    if (slot < 1 || slot > ACTION_SLOT_COUNT) {
        Expression_Error("UI Expression Error: ActionSlot() slot ID should be in range (1,%i) not %i.\n", ACTION_SLOT_COUNT, slot);
        Expression_PushInt(stack, 0);
        return;
    }
    // Menus number the slots 1..4 and the client game 0..3, so slot 4 is asked about as 3.
    Expression_PushInt(stack, CG_ActionSlotIsUsable(localClientNum, slot - 1) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_AdsJavelin)
{
    const bool on = Expression_IsActive(localClientNum) && CG_IsAdsJavelin(localClientNum);
    Expression_PushTracedInt(stack, "adsjavelin() = %i\n", on ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_WeapLockBlink)
{
    Operand periodValue;
    Expression_PopOperand(stack, &periodValue, nullptr);
    const float period = Expression_OperandToFloat(&periodValue);
    const int on = Expression_IsActive(localClientNum) && CG_WeapLockBlink(localClientNum, period) ? 1 : 0;
    // Traced by hand because the line shows the period as well as the answer.
    Expression_Trace("weaplockblink( %.2f ) = %i\n", period, on);
    Expression_PushInt(stack, on);
}

EXPRESSION_HANDLER(Expr_WeapAttackTop)
{
    const bool on = Expression_IsActive(localClientNum) && CG_WeapAttackTop(localClientNum);
    Expression_PushTracedInt(stack, "weapattacktop() = %i\n", on ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_WeapAttackDirect)
{
    const bool on = Expression_IsActive(localClientNum) && CG_WeapAttackDirect(localClientNum);
    Expression_PushTracedInt(stack, "weapattackdirect() = %i\n", on ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_KeyBinding)
{
    const char *command;
    // A wrong type still pushes an empty text, so the expression around the call has a value to
    // work with.
    if (!Expression_PopString(stack, &command, " Must use a string as KeyBinding() parameter, not a %s\n")) {
        Expression_PushString(stack, "");
        return;
    }
    // One buffer shared by all calls.
    static char s_bindingText[KEY_BINDING_TEXT_SIZE];
    // sizeof gives the full 256 bytes only while s_bindingText is an array; a pointer there would
    // pass its own size.
    UI_GetKeyBindingName(localClientNum, command, s_bindingText, sizeof(s_bindingText));
    Expression_PushString(stack, s_bindingText);
}

EXPRESSION_HANDLER(Expr_GameMsgWndActive)
{
    const int index = Expression_PopInt(stack);
    // The index comes from the menu, so it is checked before the window is looked up. A refused
    // index gives 0, the same answer as an inactive window.
    if (!Con_IsValidGameMessageWindow(index)) {
        Expression_Error("UI Script error: gameMsgWndActive was passed an invalid window index\n");
        Expression_PushInt(stack, 0);
        return;
    }
    Expression_PushInt(stack, Con_IsGameMessageWindowActive(localClientNum, index) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_IsUsingGamepad)
{
    Expression_PushTracedInt(stack, "IsUsingGamepad() = %i\n", GPad_IsActive(localClientNum) ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_WritingData)
{
    Expression_PushTracedInt(stack, "writingdata() = %i\n", 0);
}

EXPRESSION_HANDLER(Expr_IsInputLockedByLUI)
{
    // The trace's text form of the constant answer.
    Expression_Trace("IsInputLockedByLUI() = %s\n", "0");
    Expression_PushInt(stack, 0);
}
