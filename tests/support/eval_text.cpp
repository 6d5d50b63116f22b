/*
 * Splits an expression into numbers and operators, pushes them in text order onto one static
 * evaluation that is zeroed on entry, and turns the result, a refused push or a thrown message
 * into a string.
 */
#include "support/eval_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "universal/com_eval.h"

namespace {

// Eval_ParseOperator gives the operator but not its length, so the caller steps by this answer; a
// two-character operator left out would have its second character parsed again.
bool IsTwoCharacterOperator(EvalOperator op)
{
    switch (op) {
    case EVAL_OP_LSHIFT:
    case EVAL_OP_RSHIFT:
    case EVAL_OP_LOGICAL_AND:
    case EVAL_OP_LOGICAL_OR:
    case EVAL_OP_EQUALS:
    case EVAL_OP_NOT_EQUAL:
    case EVAL_OP_LESS_EQUAL:
    case EVAL_OP_GREATER_EQUAL:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string EvalText_Evaluate(const char *text)
{
    static Eval eval;
    memset(&eval, 0, sizeof(eval));
    try {
        for (const char *p = text; *p;) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            EvalOperator op;
            if (*p >= '0' && *p <= '9') {
                char *end;
                const double number = strtod(p, &end);
                // "12" has neither mark and is pushed as an integer, while "1.5" and "1e3" go in
                // as numbers. A leading '-' is not part of the token, since only a digit starts
                // one.
                const bool isFloat = std::string(p, static_cast<const char *>(end)).find_first_of(".e") != std::string::npos;
                const bool pushed = isFloat ? Eval_PushNumber(&eval, number)
                                            : Eval_PushInteger(&eval, static_cast<int>(strtol(p, nullptr, 10)));
                if (!pushed)
                    return "refused";
                p = end;
            } else if (Eval_ParseOperator(p, &op)) {
                if (!Eval_PushOperator(&eval, op))
                    return "refused";
                p += IsTwoCharacterOperator(op) ? 2 : 1;
            } else {
                return "bad text";
            }
        }
        const EvalValue value = Eval_Finish(&eval);
        if (value.type == EVAL_VALUE_INT)
            return "INT " + std::to_string(value.u.intValue);
        char buffer[64];
        snprintf(buffer, sizeof(buffer), "FLOAT %g", value.u.floatValue);
        return buffer;
    } catch (const char *message) {
        return message;
    }
}
