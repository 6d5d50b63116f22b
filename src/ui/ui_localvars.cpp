// Menu local variables: open addressing from the name's slot hash, names and texts interned.
#include "ui/ui_localvars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/q_shared.h"

// Static storage starts zeroed, which is the empty table: a null name marks a free slot.
static UILocalVarContext s_localVars[UI_LOCAL_VAR_CONTEXTS];

UILocalVarContext *UILocalVars_GetContext(int contextIndex)
{
    if (contextIndex < 0 || contextIndex >= UI_LOCAL_VAR_CONTEXTS)
        return nullptr;
    return &s_localVars[contextIndex];
}

// Only a string value holds something to free, and the type tells whether it does. It must
// therefore run while the old type is still in place, before a setter writes the new one.
static void UILocalVars_ReleaseValue(UILocalVar *var)
{
    if (var->type == UILOCALVAR_STRING && var->u.string)
        FreeString(var->u.string);
    var->u.string = nullptr;
}

// Frees values and names before the memset, which wipes the table's pointers to them. A UILocalVar
// pointer kept from before then refers to a nameless free slot.
void UILocalVars_Clear(UILocalVarContext *context)
{
    ASSERT(context);
    if (!context)
        return;
    for (UILocalVar &var : context->table) {
        if (var.name) {
            UILocalVars_ReleaseValue(&var);
            FreeString(var.name);
        }
    }
    std::memset(context, 0, sizeof(*context));
}

void UILocalVars_Shutdown()
{
    for (UILocalVarContext &context : s_localVars)
        UILocalVars_Clear(&context);
}

// Sums each character times 119 plus its position, folds the higher bits in and masks to the table
// size, which must stay a power of two. For "ab": 97 * 119 + 98 * 120 = 23303, plus 23303 >> 8 =
// 91 gives 23394, and the low 8 bits are slot 98. The signed char cast gives characters above 127
// the same slot whether or not plain char is signed.
static int UILocalVars_StartSlot(const char *name)
{
    uint32_t sum = 0;
    for (int i = 0; name[i]; ++i)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])) * (119 + i));
    return static_cast<int>((sum + (sum >> 8)) & (UI_LOCAL_VAR_COUNT - 1));
}

// The slot holding the name, or the free slot where it would go; null when the table is full.
static UILocalVar *UILocalVars_Probe(UILocalVarContext *context, const char *name)
{
    const int start = UILocalVars_StartSlot(name);
    int slot = start;
    do {
        UILocalVar *var = &context->table[slot];
        // A free slot ends the search. That holds because slots are freed together by
        // UILocalVars_Clear, never singly, so no gap can hide a name stored further on. Names are
        // compared with case.
        if (!var->name || !std::strcmp(var->name, name))
            return var;
        // The mask wraps slot 255 to 0.
        slot = (slot + 1) & (UI_LOCAL_VAR_COUNT - 1);
    } while (slot != start);
    return nullptr;
}

UILocalVar *UILocalVars_Find(UILocalVarContext *context, const char *name)
{
    ASSERT(context);
    if (!context || !name)
        return nullptr;
    UILocalVar *var = UILocalVars_Probe(context, name);
    // The probe also returns a free slot, which here means that the name isn't in the table.
    return var && var->name ? var : nullptr;
}

UILocalVar *UILocalVars_FindOrCreate(UILocalVarContext *context, const char *name)
{
    ASSERT(context);
    if (!context || !name)
        return nullptr;
    UILocalVar *var = UILocalVars_Probe(context, name);
    if (!var) {
        Com_PrintWarning(CON_CHANNEL_UI, "Too many menu local variables: '%s' not created (at most %i)\n", name,
                         static_cast<int>(UI_LOCAL_VAR_COUNT));
        return nullptr;
    }
    // A free slot becomes an integer 0. The name goes through CopyString because UILocalVars_Clear
    // hands it to FreeString.
    if (!var->name) {
        var->name = CopyString(name);
        var->type = UILOCALVAR_INT;
        var->u.integer = 0;
    }
    return var;
}

// A type outside the three reads as a string, as the assertion says.
static int32_t UILocalVars_Type(const UILocalVar *var)
{
    if (var->type == UILOCALVAR_INT || var->type == UILOCALVAR_FLOAT)
        return var->type;
    ASSERT_MSG(var->type == UILOCALVAR_STRING, "var->type == UILOCALVAR_STRING\n\t%i, %i", var->type,
               static_cast<int>(UILOCALVAR_STRING));
    return UILOCALVAR_STRING;
}

static const char *UILocalVars_Text(const UILocalVar *var)
{
    return var->u.string ? var->u.string : "";
}

bool UILocalVars_GetBool(const UILocalVar *var)
{
    ASSERT(var);
    switch (UILocalVars_Type(var)) {
    case UILOCALVAR_INT:
        return var->u.integer != 0;
    case UILOCALVAR_FLOAT:
        // A fraction counts as true here, though UILocalVars_GetInt gives 0 for it; 0.5 is an
        // example. NaN is true as well.
        return !(var->u.value == 0.0f);
    default:
        // The text must start with a non-zero whole number to be true: "2x" is, "0.5" and "yes"
        // are not.
        return std::atoi(UILocalVars_Text(var)) != 0;
    }
}

int UILocalVars_GetInt(const UILocalVar *var)
{
    ASSERT(var);
    switch (UILocalVars_Type(var)) {
    case UILOCALVAR_INT:
        return var->u.integer;
    case UILOCALVAR_FLOAT:
        // Truncation with the processor's answer for what no int holds.
        return var->u.value >= -2147483648.0f && var->u.value < 2147483648.0f ? static_cast<int>(var->u.value)
                                                                              : INT32_MIN;
    default:
        return std::atoi(UILocalVars_Text(var));
    }
}

float UILocalVars_GetFloat(const UILocalVar *var)
{
    ASSERT(var);
    switch (UILocalVars_Type(var)) {
    case UILOCALVAR_INT:
        return static_cast<float>(var->u.integer);
    case UILOCALVAR_FLOAT:
        return var->u.value;
    default:
        return static_cast<float>(std::atof(UILocalVars_Text(var)));
    }
}

// Numbers are printed into the caller's buffer, but a string comes back as the variable's own
// pointer with the buffer untouched. That result lasts until the variable is set again or cleared.
const char *UILocalVars_GetString(const UILocalVar *var, char *buffer, int size)
{
    ASSERT(var);
    switch (UILocalVars_Type(var)) {
    case UILOCALVAR_INT:
        std::snprintf(buffer, static_cast<size_t>(size), "%i", var->u.integer);
        return buffer;
    case UILOCALVAR_FLOAT:
        // "%g" keeps six significant digits, so 1234567 reads as 1.23457e+06.
        std::snprintf(buffer, static_cast<size_t>(size), "%g", var->u.value);
        return buffer;
    default:
        return UILocalVars_Text(var);
    }
}

void UILocalVars_SetBool(UILocalVar *var, bool value)
{
    UILocalVars_SetInt(var, value ? 1 : 0);
}

void UILocalVars_SetInt(UILocalVar *var, int value)
{
    ASSERT(var);
    UILocalVars_ReleaseValue(var);
    var->type = UILOCALVAR_INT;
    var->u.integer = value;
}

void UILocalVars_SetFloat(UILocalVar *var, float value)
{
    ASSERT(var);
    UILocalVars_ReleaseValue(var);
    var->type = UILOCALVAR_FLOAT;
    var->u.value = value;
}

void UILocalVars_SetString(UILocalVar *var, const char *text)
{
    ASSERT(var);
    // Copied before the old value is released, since the text may be this variable's own string as
    // UILocalVars_GetString returned it.
    const char *copy = CopyString(text ? text : "");
    UILocalVars_ReleaseValue(var);
    var->type = UILOCALVAR_STRING;
    var->u.string = copy;
}
