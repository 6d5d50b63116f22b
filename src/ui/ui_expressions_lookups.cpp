// The stats path walk and the localized-reference check of the built-in functions.
#include "ui/ui_expressions_lookups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_localclients.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

// Walks a DDL stats state along a path given as expression values, checks the characters of
// localized references, and finds a class bonus by matching a player's loadout against a string
// table. The path walk advances the caller's state one element at a time, by name or by index, and
// stops at the first element that does not fit. The bonus search resolves the loadout fields named
// in the "stats" row to item names and narrows a list of candidate rows column by column. Nothing
// is kept between calls.
enum : int {
    CLASS_BONUS_MAX_ROWS = 256,
    CLASS_BONUS_CELL_SIZE = 1024,
    GROUP_FIELD_PREFIX_LENGTH = 7,
};

// Steps into a named member. An array member must get its index first: with arraySize 4 and
// arrayIndex -1, a name is refused. The state is replaced only when the move succeeds.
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

// Picks one element of an array member. With arraySize 4 and no index chosen yet (arrayIndex -1),
// 0 to 3 are accepted; a second index in a row is refused.
static bool Expression_WalkIndex(ddlState_t *state, int index)
{
    if (!state->member || state->member->arraySize == 1) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Member name (string) expected. Received an integer instead.");
        return false;
    }
    ddlState_t next;
    char text[16];
    // The move goes through DDL_MoveToName, so the index is handed over as decimal text; 16 bytes
    // hold every 32-bit int with its sign.
    std::snprintf(text, sizeof(text), "%i", index);
    if (index < 0 || index >= state->member->arraySize || state->arrayIndex != -1 ||
        !DDL_MoveToName(state, text, &next)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL: Could not find member array index number.");
        return false;
    }
    *state = next;
    return true;
}

// Elements before first are not part of the path and do not count towards the depth limit. On
// failure the state stays at the last step that worked, not at its starting point; an empty path
// returns true and moves nothing.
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
    // Starting at 1 lets the '@' of a reference such as "@MENU_OK" through, as Expr_LocString
    // strips it only after this check.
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

// The item a loadout field of the class holds: its group name for a "<group>" field, else its
// reference; "" when the stats have no such field.
static const char *Expression_LoadoutItemName(int controller, const char *className, const char *field)
{
    // For "<group>primary" the seven marker characters are dropped and the member "primary" is
    // read.
    const bool group = std::strstr(field, "<group>") != nullptr;
    const char *member = group && std::strlen(field) >= GROUP_FIELD_PREFIX_LENGTH ? field + GROUP_FIELD_PREFIX_LENGTH
                                                                                  : field;
    ddlState_t root;
    ddlState_t state;
    // The 3 is the number of path names that follow, so it must change along with them.
    if (!LiveStats_GetStatsDDLState(&root) || !DDL_MoveToPath(&root, &state, 3, "cacLoadouts", className, member)) {
        Com_PrintError(CON_CHANNEL_DDL, "DDL:Error getting player stat value for %s.\n", field);
        return "";
    }
    const int item = LiveStats_GetStatOrZero(controller, &state, 0);
    const char *name = group ? BG_UnlockablesGetItemGroupNameForItem(item) : BG_UnlockablesGetItemRef(item);
    return name ? name : "";
}

// An empty cell matches any item, "<none>" an item named "_null", else one of its "|" names.
static bool Expression_ClassBonusCellMatches(const char *cell, const char *item)
{
    if (!cell[0])
        return true;
    if (!std::strcmp(cell, "<none>"))
        return I_stristr(item, "_null") != nullptr;
    // Splitting writes a terminator over each '|', so it works on a copy and leaves the table's
    // cell intact.
    char names[CLASS_BONUS_CELL_SIZE];
    I_strlcpy(names, cell, sizeof(names));
    // For "smg|lmg" and the item "LMG", the first pass compares "smg", the second "lmg", which
    // matches because case is ignored.
    for (char *name = names;;) {
        char *bar = std::strchr(name, '|');
        if (bar)
            *bar = 0;
        if (!I_stricmp(name, item))
            return true;
        if (!bar)
            return false;
        name = bar + 1;
    }
}

int Expression_GetClassBonus(const StringTable *table, int localClientNum, const char *className)
{
    const int statsRow = StringTable_FindRowForValue(table, 0, "stats");
    const int defaultRow = StringTable_FindRowForValue(table, 0, "0");
    if (statsRow < 0 || defaultRow < 0)
        return 0;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    const int rowCount = StringTable_GetRowCount(table);
    int candidates[CLASS_BONUS_MAX_ROWS];
    int candidateCount = 0;
    // Tells the first used column, which fills the candidate list, from later ones, which only
    // shrink it. An empty list alone could not show this.
    bool examined = false;
    for (int column = 1; column < table->columnCount; ++column) {
        const char *field = StringTable_GetColumnValueForRow(table, statsRow, column);
        if (!field[0])
            continue;
        const char *item = Expression_LoadoutItemName(controller, className, field);
        if (!examined) {
            // The default row is left out, so blank cells there cannot make it a match for
            // everything.
            for (int row = 0; row < rowCount && candidateCount < CLASS_BONUS_MAX_ROWS; ++row) {
                if (row != defaultRow &&
                    Expression_ClassBonusCellMatches(StringTable_GetColumnValueForRow(table, row, column), item))
                    candidates[candidateCount++] = row;
            }
            examined = true;
        } else {
            // Compacts in place: kept never passes i, so no unread candidate is overwritten and
            // the rows stay in table order.
            int kept = 0;
            for (int i = 0; i < candidateCount; ++i) {
                if (Expression_ClassBonusCellMatches(StringTable_GetColumnValueForRow(table, candidates[i], column), item))
                    candidates[kept++] = candidates[i];
            }
            candidateCount = kept;
        }
        if (!candidateCount)
            return 0;
    }
    // Column 0 holds the bonus. If rows 5 and 7 both survive all columns, row 5 wins as the
    // earlier one.
    return std::atoi(StringTable_GetColumnValueForRow(table, examined ? candidates[0] : 0, 0));
}
