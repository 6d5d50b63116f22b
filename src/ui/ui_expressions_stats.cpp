// Built-in functions that read the signed-in player's stats by path, leaderboard values, and the
// contract and clan texts this program answers with constants.
#include <cinttypes>

#include "ddl/ddl_runtime.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "ddl/livestats_storage.h"
#include "live/live_base.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_expressions_lookups.h"
#include "live/live_menu_state.h"
#include "universal/q_shared.h"

// One path state can be read at any of these locations, which lets Expr_LbGetDeltaStat walk the
// path once and read the stat twice.
enum : int {
    STATS_OWN = 0,
    STATS_MATCH_START = 3,
    STATS_FRIEND = 4,
};

// The stats member the list's path reaches from the start state; false when a step fails.
static bool Expression_WalkStats(const OperandList *list, int first, const char *startMember, ddlState_t *state)
{
    ddlState_t root;
    if (!LiveStats_GetStatsDDLState(&root))
        return false;
    // With a start member the list's path is relative to it, so career stats are named without
    // repeating "PlayerCareerStats". Without one the path begins at the root of the stats.
    if (startMember) {
        if (!DDL_MoveToPath(&root, state, 1, startMember))
            return false;
    } else {
        *state = root;
    }
    // Operands before first are not part of the path; Expr_GetStatForFriendOrSelf passes 1 because
    // its list begins with a flag.
    return Expression_WalkDDLPath(list, state, first);
}

// The member's value as its type reads: a text, a 64-bit number as text, or an int.
static void Expression_PushStat(OperandStack *stack, int controller, const ddlState_t *state, int statsLocation)
{
    switch (DDL_GetType(state)) {
    case DDL_STRING_TYPE:
        Expression_PushString(stack, Expression_TempText(LiveStats_GetStatString(controller, state, statsLocation)));
        break;
    case DDL_INT64_TYPE:
        // An int operand cannot hold a value such as 5000000000, so 64-bit stats travel as decimal
        // text.
        Expression_PushString(stack, va("%" PRIu64, LiveStats_GetStat64(controller, state, statsLocation)));
        break;
    default:
        Expression_PushInt(stack, LiveStats_GetStatOrZero(controller, state, statsLocation));
        break;
    }
}

// Shared by the plain and career lookups, which differ only in where the path starts. A path that
// fails pushes the int 0, even where the stat would have been a text.
static void Expression_PushStatByPath(int localClientNum, OperandStack *stack, const char *startMember)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    ddlState_t state;
    if (!Expression_WalkStats(&list, 0, startMember, &state)) {
        Expression_PushInt(stack, 0);
        return;
    }
    Expression_PushStat(stack, Expression_Controller(localClientNum), &state, STATS_OWN);
}

EXPRESSION_HANDLER(Expr_GetDStat)
{
    Expression_PushStatByPath(localClientNum, stack, nullptr);
}

EXPRESSION_HANDLER(Expr_GetCareerDStat)
{
    Expression_PushStatByPath(localClientNum, stack, "PlayerCareerStats");
}

EXPRESSION_HANDLER(Expr_GetStatForFriendOrSelf)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    ddlState_t state;
    // The count is tested first because operands[0] is read below and the path starts at operand
    // 1. An empty list therefore gives 0.
    if (list.operandCount < 1 || !Expression_WalkStats(&list, 1, nullptr, &state)) {
        Expression_PushInt(stack, 0);
        return;
    }
    // The first operand is a flag: (1, "a", "b") walks a, then b, and reads the friend's value,
    // while 0 in front reads the player's own.
    const int statsLocation = Expression_OperandToInt(&list.operands[0]) ? STATS_FRIEND : STATS_OWN;
    Expression_PushStat(stack, Expression_Controller(localClientNum), &state, statsLocation);
}

EXPRESSION_HANDLER(Expr_GetDStatArrayCount)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    ddlState_t state;
    // The order matters: state is sure to be filled only when the walk succeeds, so its member may
    // be looked at only after that.
    const bool found = Expression_WalkStats(&list, 0, nullptr, &state) && state.member;
    Expression_PushInt(stack, found ? state.member->arraySize : 0);
}

// The result is the player's current value minus the one at match start, in the form
// Expression_PushStat uses for the type. A path that fails gives -1, which an int stat that fell
// by one gives as well.
EXPRESSION_HANDLER(Expr_LbGetDeltaStat)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    ddlState_t state;
    if (!Expression_WalkStats(&list, 0, nullptr, &state)) {
        Expression_PushInt(stack, -1);
        return;
    }
    const int controller = Expression_Controller(localClientNum);
    switch (DDL_GetType(&state)) {
    case DDL_STRING_TYPE:
        // Texts cannot be subtracted, so the answer is a fixed "-1", pushed as text to keep the
        // stat's type.
        Expression_PushString(stack, "-1");
        break;
    case DDL_INT64_TYPE: {
        // Unsigned, so a delta below zero wraps.
        const uint64_t delta = LiveStats_GetStat64(controller, &state, STATS_OWN) -
                               LiveStats_GetStat64(controller, &state, STATS_MATCH_START);
        Expression_PushString(stack, va("%" PRIu64, delta));
        break;
    }
    default:
        // Subtracting as unsigned avoids signed overflow, which is undefined. The cast back
        // restores the sign: 10 now against 15 at the start wraps to 4294967291 and is pushed as
        // -5.
        Expression_PushInt(stack, static_cast<int>(static_cast<uint32_t>(LiveStats_GetStatOrZero(controller, &state, STATS_OWN)) -
                                                   static_cast<uint32_t>(LiveStats_GetStatOrZero(controller, &state, STATS_MATCH_START))));
        break;
    }
}

EXPRESSION_HANDLER(Expr_GetStatByName)
{
    const char *name = Expression_PopText(stack);
    const int value = LiveStats_GetIntPlayerStat(Expression_Controller(localClientNum), name);
    Expression_Trace("getstatbyname( %s ) = %i\n", name, value);
    Expression_PushInt(stack, value);
}

// The value is that of the asking client's controller alone; no other local player is compared.
EXPRESSION_HANDLER(Expr_GetLowestLocalCP)
{
    Expression_PushTracedInt(stack, "getlowestlocalcp() = %i\n",
                             LiveStats_GetIntPlayerStat(Expression_Controller(localClientNum), "VRNPOINTS"));
}

EXPRESSION_HANDLER(Expr_LbGetCache)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 1, "Expected 1 parameters to lbGetCache( colIndex )\n", -1))
        return;
    const int column = Expression_OperandToInt(&list.operands[0]);
    Expression_PushInt(stack, Live_GetLeaderboardCacheValue(Expression_Controller(localClientNum), column));
}

EXPRESSION_HANDLER(Expr_LbGetSBStat)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 1, "Expected 1 parameters to lbGetSBStat( const char *sbColumns )\n", -1))
        return;
    const int controller = Expression_Controller(localClientNum);
    // An xuid of 0 stands for nobody. It is used when the controller is not signed in, and it
    // makes the last line push -1 without searching the scoreboard.
    const uint64_t xuid = Live_IsSignedIn(controller) ? Live_GetXuid(controller) : 0;
    const char *columns = Expression_OperandAsTempString(&list.operands[0]);
    Expression_PushInt(stack, xuid ? CG_ScoreboardGetStatByName(localClientNum, xuid, columns) : -1);
}

// Contracts and clan texts: constant answers after one argument (or a list)

EXPRESSION_HANDLER(Expr_ConstEmptyTextAfterArgument)
{
    Operand ignored;
    // The argument is popped although it is not used; left on the stack, it would lie beneath the
    // result.
    Expression_PopOperand(stack, &ignored, nullptr);
    Expression_PushString(stack, "");
}

EXPRESSION_HANDLER(Expr_ConstEmptyTextAfterList)
{
    OperandList ignored;
    // The list form takes off however many arguments the call was given, so one handler serves
    // functions with different argument counts.
    Expression_PopOperandList(stack, &ignored);
    Expression_PushString(stack, "");
}

EXPRESSION_HANDLER(Expr_ConstMinusOneAfterArgument)
{
    Operand ignored;
    Expression_PopOperand(stack, &ignored, nullptr);
    Expression_PushInt(stack, -1);
}
