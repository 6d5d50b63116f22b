#pragma once
// The typed local variables of menus: one hashed table of 256 names per UI context.
#include <cstdint>

enum : int32_t {
    UILOCALVAR_INT = 0,
    UILOCALVAR_FLOAT = 1,
    UILOCALVAR_STRING = 2,
};

enum : int {
    UI_LOCAL_VAR_COUNT = 256,
    UI_LOCAL_VAR_CONTEXTS = 1,
};

struct UILocalVar {
    int32_t type;
    const char *name;
    union {
        int32_t integer;
        float value;
        const char *string;
    } u;
};

struct UILocalVarContext {
    UILocalVar table[UI_LOCAL_VAR_COUNT];
};

// The table of a UI context (null for an index without one).
UILocalVarContext *UILocalVars_GetContext(int contextIndex);
void UILocalVars_Clear(UILocalVarContext *context);
UILocalVar *UILocalVars_Find(UILocalVarContext *context, const char *name);
// Null, after a warning, when the name is new and the table is full.
UILocalVar *UILocalVars_FindOrCreate(UILocalVarContext *context, const char *name);
bool UILocalVars_GetBool(const UILocalVar *var);
int UILocalVars_GetInt(const UILocalVar *var);
float UILocalVars_GetFloat(const UILocalVar *var);
const char *UILocalVars_GetString(const UILocalVar *var, char *buffer, int size);
void UILocalVars_SetBool(UILocalVar *var, bool value);
void UILocalVars_SetInt(UILocalVar *var, int value);
void UILocalVars_SetFloat(UILocalVar *var, float value);
void UILocalVars_SetString(UILocalVar *var, const char *text);
// Clears every context's table (UI shutdown and tests).
void UILocalVars_Shutdown();
