// The stats path walk and the localized-reference check of the built-in functions.
#include "ui/ui_expressions_lookups.h"

#include <cstdio>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "universal/q_shared.h"

static bool Expression_WalkName(ddlState_t *state, const char *name)
{
    if (state->member && state->member->arraySize > 1 && state->arrayIndex == -1) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: array index (integer) expected. Received a string instead.");
        return false;
    }
    ddlState_t next;
    if (!DDL_MoveToName(state, name, &next)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Could not find member name.");
        return false;
    }
    *state = next;
    return true;
}

static bool Expression_WalkIndex(ddlState_t *state, int index)
{
    if (!state->member || state->member->arraySize == 1) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Member name (string) expected. Received an integer instead.");
        return false;
    }
    ddlState_t next;
    char text[16];
    std::snprintf(text, sizeof(text), "%i", index);
    if (index < 0 || index >= state->member->arraySize || state->arrayIndex != -1 ||
        !DDL_MoveToName(state, text, &next)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Could not find member array index number.");
        return false;
    }
    *state = next;
    return true;
}

bool Expression_WalkDDLPath(const OperandList *list, ddlState_t *state, int first)
{
    if (list->operandCount - first > EXPRESSION_DDL_MAX_DEPTH) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: path should be at most %d element deep",
                       static_cast<int>(EXPRESSION_DDL_MAX_DEPTH));
        return false;
    }
    for (int i = first; i < list->operandCount; ++i) {
        const Operand &element = list->operands[i];
        if (element.dataType == VAL_STRING) {
            if (!Expression_WalkName(state, element.internals.stringVal))
                return false;
        } else if (element.dataType == VAL_INT) {
            if (!Expression_WalkIndex(state, element.internals.intVal))
                return false;
        } else {
            Com_PrintError(CON_CHANNEL_DDL, "DDL: Expected strings or integers only.");
            return false;
        }
    }
    return true;
}

void Expression_CheckLocalizedReference(const char *token, int length)
{
    for (int i = 1; i < length; ++i) {
        const char c = token[i];
        if (I_isalnum(static_cast<unsigned char>(c)) || c == '_' || !SEH_Warnings())
            continue;
        char message[1024];
        std::snprintf(message, sizeof(message),
                      "Illegal localized string reference: %s must contain only alpha-numeric characters and "
                      "underscores",
                      token);
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Error: %s", message);
        Com_PrintWarning(CON_CHANNEL_UI, "WARNING: %s\n", message);
    }
}
