// Built-in functions for math, text formats, localized messages and string-table lookups.
#include <cstdio>
#include <cstring>

#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_expressions_lookups.h"
#include "ui/ui_text.h"
#include "universal/com_random.h"
#include "universal/com_stringtable.h"
#include "universal/q_shared.h"

// Implements expression built-ins that take their arguments from the operand stack and push one
// result back, also when the argument count is refused, so the surrounding expression still finds
// a value. Text results are mostly built in temporary strings, while the two time formatters share
// one static buffer. The localized message function gathers its pieces in a local buffer and
// translates the whole at the end. The table functions pass through a common gate that pops the
// arguments and checks fast-file loading and the count before any lookup.
enum : int {
    SHARED_TEXT_SIZE = 128,
    LOC_STRING_SIZE = 1024,
    FORMATTED_FLOAT_MAX_DECIMALS = 100,
};

// One buffer for "SecondsAsTime" and "SecondsAsCountdown", as all their calls share it.
static char s_timeText[SHARED_TEXT_SIZE];

// Shared body of min() and max(). Operands are compared as floats and the result is pushed as a
// float, even when all the arguments were integers. For max(3, 7, 5), best starts at 3, becomes 7
// and stays there; on a tie the earlier value is kept.
static void Expression_MinMax(OperandStack *stack, bool wantMax, const char *message)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount < 1) {
        Expression_Error("%s", message);
        Expression_PushFloat(stack, 0.0f);
        return;
    }
    float best = Expression_OperandToFloat(&list.operands[0]);
    for (int i = 1; i < list.operandCount; ++i) {
        const float value = Expression_OperandToFloat(&list.operands[i]);
        if (wantMax ? value > best : value < best)
            best = value;
    }
    Expression_PushFloat(stack, best);
}

EXPRESSION_HANDLER(Expr_Min)
{
    Expression_MinMax(stack, false, "UI Expression Error: Expected at least 1 parameter to min()\n");
}

EXPRESSION_HANDLER(Expr_Max)
{
    Expression_MinMax(stack, true, "UI Expression Error: Expected at least 1 parameter to max()\n");
}

// Hands over the whole operand rather than a converted number or text, so Select and Choose can
// return values of differing types.
static void Expression_PushValue(OperandStack *stack, const Operand *value)
{
    Expression_PushOperand(stack, value, nullptr);
}

EXPRESSION_HANDLER(Expr_Select)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount != 3) {
        Expression_Error("Expected 3 parameters to Select()\n");
        Expression_PushInt(stack, 0);
        return;
    }
    // Operand 0 is the condition: nonzero picks operand 1, zero picks operand 2. Both were
    // evaluated before this handler ran, so the choice does not skip any work.
    Expression_PushValue(stack, &list.operands[Expression_OperandToInt(&list.operands[0]) ? 1 : 2]);
}

// Operand 0 is a zero-based index into the operands after it. At least two operands are needed, so
// that there is one value to choose.
EXPRESSION_HANDLER(Expr_Choose)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount < 2) {
        Expression_Error("Expected 3 parameters to Select()\n");
        Expression_PushInt(stack, 0);
        return;
    }
    int index = Expression_OperandToInt(&list.operands[0]);
    if (index < 0)
        index = 0;
    // The last valid index is the count minus 2, as one operand is the index itself. With an index
    // of 5 and three values the count is 4, so 5 is lowered to 2 and operand 3, the last value, is
    // pushed.
    if (index > list.operandCount - 2)
        index = list.operandCount - 2;
    Expression_PushValue(stack, &list.operands[index + 1]);
}

EXPRESSION_HANDLER(Expr_RandomIntRange)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount != 2) {
        Expression_Error("UI Expression Error: Expected at 2 parameters to RandomIntRange()\n");
        Expression_PushInt(stack, 0);
        return;
    }
    Expression_PushInt(stack,
                       RandomIntRange(Expression_OperandToInt(&list.operands[0]), Expression_OperandToInt(&list.operands[1])));
}

EXPRESSION_HANDLER(Expr_ToUpper)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    // The converted text is copied to a temporary string of the expression code, bounded by
    // OPERAND_STRING_SIZE, so the result does not depend on the buffer the converter returned.
    char *text = Expression_GetTempString();
    Expression_CopyString(text, UI_ToUpperUtf8(Expression_OperandAsTempString(&value)), OPERAND_STRING_SIZE);
    Expression_Trace("toUpper() = %s\n", text);
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_ToOrdinal)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    char *text = Expression_GetTempString();
    Expression_CopyString(text, UI_GetOrdinalText(Expression_OperandToInt(&value)), OPERAND_STRING_SIZE);
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_FormatNumberWithCommas)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    char *text = Expression_GetTempString();
    // Zero and positive values pass through the casts unchanged. A negative one is sign-extended
    // first, so -1 reaches the formatter with all 64 bits set.
    UI_FormatNumberWithCommas(text, OPERAND_STRING_SIZE,
                              static_cast<uint64_t>(static_cast<int64_t>(Expression_OperandToInt(&value))));
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_SecondsAsTime)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    // Writes to the buffer shared with Expr_SecondsAsCountdown, so a pointer kept to either
    // function's earlier text would see the new one.
    UI_FormatTimeDisplay(Expression_OperandToInt(&value), s_timeText, sizeof(s_timeText));
    Expression_Trace("secondsToTime() = %s\n", s_timeText);
    Expression_PushString(stack, s_timeText);
}

EXPRESSION_HANDLER(Expr_SecondsAsCountdown)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount > 2) {
        Expression_Error("Expected 1 or 2 parameters to secondsAsCountdown()\n");
        Expression_PushString(stack, "");
        return;
    }
    // The first operand counts milliseconds, unlike the one of Expr_SecondsAsTime. Negative times
    // are shown as zero.
    int ms = Expression_OperandToInt(&list.operands[0]);
    if (ms < 0)
        ms = 0;
    const int minutes = ms / 60000;
    // For 83450 ms, minutes is 1 and seconds is 83 - 60 = 23. There is no hours field, so an hour
    // shows as 60 minutes.
    const int seconds = ms / 1000 - minutes * 60;
    // A nonzero second operand adds tenths, cut off rather than rounded: 83450 % 1000 / 100 is 4,
    // giving " 1:23.4". Minutes are padded with a space, seconds with a zero.
    if (list.operandCount == 2 && Expression_OperandToInt(&list.operands[1]))
        std::snprintf(s_timeText, sizeof(s_timeText), "%2i:%02i.%i", minutes, seconds, ms % 1000 / 100);
    else
        std::snprintf(s_timeText, sizeof(s_timeText), "%2i:%02i", minutes, seconds);
    Expression_Trace("secondsToCountdown() = %s\n", s_timeText);
    Expression_PushString(stack, s_timeText);
}

EXPRESSION_HANDLER(Expr_GetFloatAsFormattedString)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount < 2) {
        Com_PrintError(CON_CHANNEL_UI, "UI Expression Error: Expected 2 parameters to GetFloatAsFormattedString()\n");
        Expression_PushString(stack, "");
        return;
    }
    int decimals = Expression_OperandToInt(&list.operands[1]);
    // A negative precision would make printf fall back to six decimals, so it is raised to 0 here;
    // the upper bound limits the length of the text.
    decimals = decimals < 0 ? 0 : decimals > FORMATTED_FLOAT_MAX_DECIMALS ? FORMATTED_FLOAT_MAX_DECIMALS : decimals;
    // With 3.14159 and 2 decimals this pushes "3.14". Operands after the second are ignored.
    Expression_PushString(stack, va("%.*f", decimals, Expression_OperandToFloat(&list.operands[0])));
}

// "LocString": references joined by 0x14, numbers after 0x15, translated at the end.

static void Expression_LocWarning(const char *message)
{
    if (!SEH_Warnings())
        return;
    if (SEH_WarningsAsErrors())
        Com_Error(ERR_LOCALIZATION, "Error: %s", message);
    Com_PrintWarning(CON_CHANNEL_UI, "WARNING: %s\n", message);
}

// A piece of the message: its own separator bytes become '.'; the separator itself goes in as
// it is, before the piece.
static void Expression_LocAppend(char *buffer, int *length, char separator, const char *piece)
{
    const int pieceLength = static_cast<int>(std::strlen(piece));
    // Checked before anything is written, with one byte kept for the terminator. At length 1000 a
    // separator and a 22-character piece end at 1023 and still fit; 23 characters raise the error.
    if (*length + (separator ? 1 : 0) + pieceLength > LOC_STRING_SIZE - 1)
        Com_Error(ERR_LOCALIZATION, "Error: %s is too long. Max length is %i\n", piece, static_cast<int>(LOC_STRING_SIZE));
    if (separator)
        buffer[(*length)++] = separator;
    for (int i = 0; i < pieceLength; ++i) {
        const char c = piece[i];
        // These bytes have a meaning in the assembled message, so one inside a piece would be read
        // as structure if it were copied unchanged.
        buffer[(*length)++] = c == 0x14 || c == 0x15 || c == 0x16 ? '.' : c;
    }
    buffer[*length] = 0;
}

// Adds a value that is not a reference. The checks only warn: unless warnings are raised as
// errors, the text is still appended after them.
static void Expression_LocAddNumber(char *buffer, int *length, const char *text)
{
    for (const char *p = text; *p; ++p) {
        if (*p == 0x14 || *p == 0x15 || *p == 0x16) {
            char message[64];
            std::snprintf(message, sizeof(message), " bad escape character (%i) present in string", *p);
            Expression_LocWarning(message);
        } else if (I_isupper(static_cast<unsigned char>(*p)) || I_islower(static_cast<unsigned char>(*p))) {
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Non-localized UI strings are not allowed to have letters in them: \"%s\"", text);
            Expression_LocWarning(message);
            // One letter is enough for the warning, which quotes the whole text, so the scan ends
            // here. The escape-byte branch goes on and reports each such byte.
            break;
        }
    }
    if (!text[0])
        return;
    // The 0x15 goes in front even when the message is still empty, unlike the 0x14 between
    // references. Empty text has returned above and leaves no lone separator.
    Expression_LocAppend(buffer, length, '\x15', text);
}

// Builds one message from all its operands and translates it in a single call. For "@MENU_SCORE"
// and 5 the buffer holds MENU_SCORE, the byte 0x15, then 5.
EXPRESSION_HANDLER(Expr_LocString)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    char buffer[LOC_STRING_SIZE];
    int length = 0;
    buffer[0] = 0;
    for (int i = 0; i < list.operandCount; ++i) {
        const Operand &value = list.operands[i];
        // The operand's type decides its role: strings are references, and all other types are
        // turned into text and added as numbers. A string "5" is therefore not treated as a
        // number.
        if (value.dataType != VAL_STRING) {
            Expression_LocAddNumber(buffer, &length, Expression_OperandAsTempString(&value));
            continue;
        }
        const char *reference = value.internals.stringVal;
        const int referenceLength = static_cast<int>(std::strlen(reference));
        // Skips an empty string and a lone '@', but also any other single character.
        if (referenceLength < 2)
            continue;
        Expression_CheckLocalizedReference(reference, referenceLength);
        if (reference[0] == '@')
            ++reference;
        // The separator depends on what is already in the buffer, not on the operand's position,
        // so a skipped first operand does not leave a leading 0x14.
        Expression_LocAppend(buffer, &length, length ? '\x14' : 0, reference);
    }
    const char *translated = SEH_TranslateMessage(buffer, "ui string", 0);
    char *text = Expression_GetTempString();
    // A null translation becomes empty text, so a string is pushed in either case.
    Expression_CopyString(text, translated ? translated : "", OPERAND_STRING_SIZE);
    Expression_PushString(stack, text);
}

// String tables (fast files only)

// Pops the arguments of a table function; false (after pushing "") without fast files or, with
// the message, when the count is not one the function takes.
static bool Expression_PopTableArgs(OperandStack *stack, OperandList *list, bool (*countOk)(int), const char *message)
{
    // The operands are popped before the checks, so they are off the stack on the failing paths
    // too. After false the result has already been pushed, and the caller must return without
    // pushing another.
    Expression_PopOperandList(stack, list);
    if (!IsFastFileLoad()) {
        Expression_PushString(stack, "");
        return false;
    }
    if (!countOk(list->operandCount)) {
        // The message serves as the format string, so each caller's text needs exactly one %i for
        // the count found.
        Expression_Error(message, list->operandCount);
        Expression_PushString(stack, "");
        return false;
    }
    return true;
}

static bool Expression_IsThree(int count)
{
    return count == 3;
}

// A lookup takes the table, one to three pairs of column and value, and the column to return: 2 +
// 2 * pairs gives 4, 6 or 8.
static bool Expression_IsLookupCount(int count)
{
    return count == 4 || count == 6 || count == 8;
}

// Copies a cell into a temporary string, with null as "", so the handlers can trace and push the
// result without a check of their own.
static const char *Expression_TableCell(const char *cell)
{
    char *text = Expression_GetTempString();
    Expression_CopyString(text, cell ? cell : "", OPERAND_STRING_SIZE);
    return text;
}

EXPRESSION_HANDLER(Expr_TableLookup)
{
    OperandList list;
    if (!Expression_PopTableArgs(stack, &list, Expression_IsLookupCount,
                                 "UI Expression Error: Expected 4 params to function StringTableLookup, found %i\n"))
        return;
    const int count = list.operandCount;
    const StringTable *table = nullptr;
    StringTable_GetAsset(Expression_OperandAsTempString(&list.operands[0]), &table);
    int columns[3] = {};
    const char *values[3] = {"", "", ""};
    // With 6 operands there are (6 - 2) / 2 = 2 pairs: columns from operands 1 and 3, values from
    // 2 and 4. Operand 5, the last, is the column to return.
    for (int i = 0; i < (count - 2) / 2; ++i) {
        columns[i] = Expression_OperandToInt(&list.operands[1 + 2 * i]);
        values[i] = Expression_OperandAsTempString(&list.operands[2 + 2 * i]);
    }
    const int valueColumn = Expression_OperandToInt(&list.operands[count - 1]);
    const char *cell;
    if (count == 4)
        cell = StringTable_Lookup(table, columns[0], values[0], valueColumn);
    else if (count == 6)
        cell = StringTable_LookupByTwoValues(table, columns[0], values[0], columns[1], values[1], valueColumn);
    else
        cell = StringTable_LookupByThreeValues(table, columns[0], values[0], columns[1], values[1], columns[2],
                                               values[2], valueColumn);
    const char *text = Expression_TableCell(cell);
    Expression_Trace("tablelookup( %s, %i, %s, %i ) == %s\n", Expression_OperandAsTempString(&list.operands[0]),
                     columns[0], values[0], Expression_OperandToInt(&list.operands[3]), text);
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_TableLookupGetColumnValueForRow)
{
    OperandList list;
    if (!Expression_PopTableArgs(stack, &list, Expression_IsThree,
                                 "UI Expression Error: Expected 3 params to function TableLookup_GetColumnValueForRow "
                                 "( <table>, <row>, <column>), found %i\n"))
        return;
    const char *name = Expression_OperandAsTempString(&list.operands[0]);
    const StringTable *table = nullptr;
    StringTable_GetAsset(name, &table);
    const int row = Expression_OperandToInt(&list.operands[1]);
    const int column = Expression_OperandToInt(&list.operands[2]);
    // The row and column address the cell directly, without a search. A table still null after the
    // asset request gives "".
    const char *text = Expression_TableCell(table ? StringTable_GetColumnValueForRow(table, row, column) : "");
    Expression_Trace("TableLookup_GetColumnValueForRow( %s, %i, %i ) == %s\n", name, row, column, text);
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_StatsTableLookup)
{
    OperandList list;
    if (!Expression_PopTableArgs(stack, &list, Expression_IsThree,
                                 "UI Expression Error: Expected 3 params to function StringTableLookup, found %i\n"))
        return;
    const StringTable *table = nullptr;
    // The table is the core table 0 rather than one named by an operand, so the three operands are
    // the search column, the value to find and the column to return.
    StringTable_GetCoreTable(0, &table);
    const int column = Expression_OperandToInt(&list.operands[0]);
    const char *value = Expression_OperandAsTempString(&list.operands[1]);
    const int valueColumn = Expression_OperandToInt(&list.operands[2]);
    const char *text = Expression_TableCell(StringTable_Lookup(table, column, value, valueColumn));
    Expression_Trace("statstablelookup( %i, %s, %i ) == %s\n", column, value, valueColumn, text);
    Expression_PushString(stack, text);
}
