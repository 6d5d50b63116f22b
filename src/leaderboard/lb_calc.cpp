#include "leaderboard/lb_calc.h"

#include <cstdlib>
#include <cstring>

#include "qcommon/com_localclients.h"
#include "ui/ui_expressions.h"

bool Live_EvaluateLeaderboardCalcColumn(int controllerIndex, const char *definition, int *value)
{
    if (!definition || std::strncmp(definition, "#calc", 5) || !std::strncmp(definition, "#delta", 6))
        return false;
    const char *text = definition + 5;
    while (*text == ' ' || *text == '\t')
        ++text;
    alignas(4) char scratch[EXPRESSION_SCRATCH_SIZE];
    *value = std::atoi(Expression_EvaluateRuntimeText(Com_ControllerIndex_GetLocalClientNum(controllerIndex), nullptr,
                                                      &text, scratch, sizeof(scratch)));
    return true;
}
