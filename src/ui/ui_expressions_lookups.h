#pragma once
// Lookups that several built-in functions share: a stats path given as values, and the check of a
// localized-text reference.
#include "ddl/ddl_runtime.h"
#include "ui/ui_expressions.h"

enum : int {
    EXPRESSION_DDL_MAX_DEPTH = 8,
};

// Moves the state along the list's values from first on (texts are member names, ints indices);
// false after a message on console channel 32 when a step does not exist.
bool Expression_WalkDDLPath(const OperandList *list, ddlState_t *state, int first);
struct StringTable;
// The bonus of the class's loadout in a class bonus table ("stats" row: loadout fields; "0" row:
// the default); 0 when no row matches or either row is missing.
int Expression_GetClassBonus(const StringTable *table, int localClientNum, const char *className);
// Warns (or raises, with "loc_warningsAsErrors") for each character after the first that is not a
// letter, a digit or '_', while "loc_warnings" is on.
void Expression_CheckLocalizedReference(const char *token, int length);
