#include "ui/ui_item_script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/cl_commands.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_expressions.h"
#include "ui/ui_frame.h"
#include "ui/ui_input.h"
#include "ui/ui_listbox.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_values.h"
#include "universal/com_stringtable.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

constexpr int kArgSize = 1024;
constexpr int kLocalVarSize = 256;
constexpr int kMaxScriptDepth = 8;
// The scripts one event may run, nested ones included: within the nesting limit scripts that
// open menus whose scripts open menus still fan out without bound (ten opens eight deep).
constexpr int kEventScriptBudget = 4096;

int s_scriptDepth;
int s_eventDepth;
int s_eventScriptRuns;
bool s_eventBudgetReported;
bool s_eventDepthReported;
bool s_setFocusRefusalReported;

// The outermost of these begins an event and its budget.
struct EventScope {
    EventScope()
    {
        if (s_eventDepth++ == 0) {
            s_eventScriptRuns = 0;
            s_eventBudgetReported = false;
            s_eventDepthReported = false;
            s_setFocusRefusalReported = false;
        }
    }
    ~EventScope() { --s_eventDepth; }
    EventScope(const EventScope &) = delete;
    EventScope &operator=(const EventScope &) = delete;
};

// Counts one script against the event's budget; false (reported once an event) when it is spent.
// Each refusal is printed once an event: a fanning event would print thousands.
bool TakeEventScriptRun(const char *script)
{
    if (++s_eventScriptRuns <= kEventScriptBudget)
        return true;
    if (!s_eventBudgetReported) {
        s_eventBudgetReported = true;
        Com_PrintError(CON_CHANNEL_UI, "Menu event ran more than %i scripts, not running the rest: %s\n",
                       kEventScriptBudget, script);
    }
    return false;
}

typedef void (*ScriptHandler)(int localClientNum, UiContext *dc, ItemDef *item, const char **args);

struct CommandDef {
    const char *name;
    ScriptHandler handler;
};

// Items of the running item's menu whose name or group matches; "abc*" matches a prefix.
bool Script_NameMatches(const char *name, const char *pattern)
{
    if (!name)
        return false;
    const char *star = std::strchr(pattern, '*');
    if (!star)
        return !I_stricmp(name, pattern);
    return !I_strnicmp(name, pattern, static_cast<int>(star - pattern));
}

template <class Fn> void Script_ForMatchingItems(ItemDef *item, const char *pattern, Fn &&fn)
{
    MenuDef *menu = item->parent;
    if (!menu)
        return;
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *other = menu->items[i];
        if (other && (Script_NameMatches(other->window.name, pattern) || Script_NameMatches(other->window.group, pattern)))
            fn(other);
    }
}

void Script_ItemFlags(ItemDef *item, const char **args, uint32_t add, uint32_t remove)
{
    char name[kArgSize];
    if (!String_Parse(args, name, sizeof(name)))
        return;
    Script_ForMatchingItems(item, name, [&](ItemDef *other) {
        Window_RemoveDynamicFlags(0, &other->window, remove);
        Window_AddDynamicFlags(0, &other->window, add);
    });
}

void Script_FadeIn(int, UiContext *, ItemDef *item, const char **args)
{
    Script_ItemFlags(item, args, WF_FADINGIN | WF_VISIBLE, WF_FADINGOUT);
}
void Script_FadeOut(int, UiContext *, ItemDef *item, const char **args)
{
    Script_ItemFlags(item, args, WF_FADINGOUT | WF_VISIBLE, WF_FADINGIN);
}
void Script_Show(int, UiContext *, ItemDef *item, const char **args)
{
    Script_ItemFlags(item, args, WF_VISIBLE, 0);
}
void Script_Hide(int, UiContext *, ItemDef *item, const char **args)
{
    Script_ItemFlags(item, args, 0, WF_VISIBLE);
}

void Script_ShowMenu(int, UiContext *dc, ItemDef *, const char **args)
{
    char name[kArgSize];
    if (String_Parse(args, name, sizeof(name)))
        Menus_ShowByName(dc, name);
}

void Script_HideMenu(int, UiContext *dc, ItemDef *, const char **args)
{
    char name[kArgSize];
    if (String_Parse(args, name, sizeof(name)))
        Menus_HideByName(dc, name);
}

// Reads up to four numbers into colour; stops at the first missing one.
void Script_ReadColor(const char **args, float *colour)
{
    for (int i = 0; i < 4; ++i) {
        if (!UI_ParseFloatOnLine(args, &colour[i]))
            return;
    }
}

void Script_ApplyColor(ItemDef *item, const char *word, const float *colour, int count)
{
    float *target = nullptr;
    if (!I_stricmp(word, "backcolor")) {
        target = item->window.backColor;
        Window_AddDynamicFlags(0, &item->window, WF_BACKCOLORSET);
    } else if (!I_stricmp(word, "forecolor")) {
        target = item->window.foreColor;
        Window_AddDynamicFlags(0, &item->window, WF_FORECOLORSET);
    } else if (!I_stricmp(word, "bordercolor")) {
        target = item->window.borderColor;
    }
    if (target)
        std::memcpy(target, colour, static_cast<size_t>(count) * sizeof(float));
}

void Script_SetColor(int, UiContext *, ItemDef *item, const char **args)
{
    char word[kArgSize];
    if (!String_Parse(args, word, sizeof(word)))
        return;
    float *target = !I_stricmp(word, "backcolor")   ? item->window.backColor
                    : !I_stricmp(word, "forecolor") ? item->window.foreColor
                    : !I_stricmp(word, "bordercolor") ? item->window.borderColor
                                                      : nullptr;
    if (!target)
        return;
    float colour[4];
    std::memcpy(colour, target, sizeof(colour));
    Script_ReadColor(args, colour);
    Script_ApplyColor(item, word, colour, 4);
}

void Script_SetItemColor(int, UiContext *, ItemDef *item, const char **args)
{
    char name[kArgSize];
    char word[kArgSize];
    if (!String_Parse(args, name, sizeof(name)) || !String_Parse(args, word, sizeof(word)))
        return;
    float colour[4] = {0, 0, 0, 0};
    Script_ReadColor(args, colour);
    Script_ForMatchingItems(item, name, [&](ItemDef *other) { Script_ApplyColor(other, word, colour, 4); });
}

// The menu name of "open": a name, or "dvarstring" with "(" and quotes skipped before the dvar.
bool Script_ReadMenuName(const char **args, char *name, int size)
{
    if (!String_Parse(args, name, size))
        return false;
    if (I_stricmp(name, "dvarstring") != 0)
        return true;
    do {
        if (!String_Parse(args, name, size))
            return false;
    } while (!std::strcmp(name, "(") || !std::strcmp(name, "\""));
    const dvar_t *dvar = Dvar_FindByName(name);
    std::snprintf(name, static_cast<size_t>(size), "%s", dvar ? Dvar_DisplayableValue(dvar) : "");
    return true;
}

void Script_Open(int localClientNum, UiContext *dc, ItemDef *, const char **args)
{
    char name[kArgSize];
    if (Script_ReadMenuName(args, name, sizeof(name)))
        Menus_OpenByName(localClientNum, dc, name);
}

void Script_OpenImmediate(int localClientNum, UiContext *dc, ItemDef *, const char **args)
{
    char name[kArgSize];
    if (Script_ReadMenuName(args, name, sizeof(name)))
        Menus_OpenByNameImmediate(localClientNum, dc, name);
}

void Script_CloseWith(int localClientNum, UiContext *dc, ItemDef *item, const char **args, bool transitions)
{
    char name[kArgSize];
    if (!String_Parse(args, name, sizeof(name)))
        return;
    dc->menuTransitions = transitions ? 1 : 0;
    MenuDef *menu = !I_stricmp(name, "self") ? item->parent : Menus_FindByName(dc, name);
    if (menu)
        Menus_Close(localClientNum, dc, menu);
}

void Script_Close(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    Script_CloseWith(localClientNum, dc, item, args, true);
}

void Script_CloseImmediate(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    Script_CloseWith(localClientNum, dc, item, args, false);
}

// "open" and "close" that act only while the local client is in a game; the name is read either way.
void Script_InGameOpen(int localClientNum, UiContext *dc, ItemDef *, const char **args)
{
    char name[kArgSize];
    if (Script_ReadMenuName(args, name, sizeof(name)) && CL_IsLocalClientInGame(localClientNum))
        Menus_OpenByName(localClientNum, dc, name);
}

void Script_InGameClose(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    if (CL_IsLocalClientInGame(localClientNum)) {
        Script_CloseWith(localClientNum, dc, item, args, true);
        return;
    }
    char name[kArgSize];
    String_Parse(args, name, sizeof(name));
}

void Script_SetBackground(int, UiContext *, ItemDef *item, const char **args)
{
    char name[kArgSize];
    if (String_Parse(args, name, sizeof(name)))
        item->window.background = Menu_RegisterMaterial(name, item->imageTrack);
}

void Script_SetDvarFromText(const char *name, const char *value)
{
    if (!Dvar_FindByName(name))
        Dvar_RegisterString(name, value, 0x4000, "External Dvar");
    else
        Dvar_SetFromStringByName(name, value);
}

void Script_SetDvar(int, UiContext *, ItemDef *, const char **args)
{
    char name[kArgSize];
    char value[kArgSize];
    if (!String_Parse(args, name, sizeof(name)) || !String_Parse(args, value, sizeof(value)))
        return;
    if (!I_stricmp(value, "dvarString")) {
        char other[kArgSize];
        if (!String_Parse(args, other, sizeof(other)) || !String_Parse(args, other, sizeof(other)))
            return;
        const dvar_t *source = Dvar_FindByName(other);
        char text[kArgSize];
        std::snprintf(text, sizeof(text), "%s", source ? Dvar_DisplayableValue(source) : "");
        const char *mark = *args;
        char next[kArgSize];
        if (String_Parse(args, next, sizeof(next)) && !std::strcmp(next, "+")) {
            String_Parse(args, next, sizeof(next));
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof(text) - used, "%s", source ? Dvar_DisplayableValue(source) : "");
            String_Parse(args, next, sizeof(next));
        } else {
            *args = mark;
        }
        Script_SetDvarFromText(name, text);
        return;
    }
    if (!I_stricmp(value, "dvarInt")) {
        char other[kArgSize];
        do {
            if (!String_Parse(args, other, sizeof(other)))
                return;
        } while (!std::strcmp(other, "("));
        const dvar_t *source = Dvar_FindByName(other);
        const int v = source ? Dvar_GetInt(source) : 0;
        char skipped[kArgSize];
        String_Parse(args, skipped, sizeof(skipped));
        if (!Dvar_FindByName(name))
            Dvar_RegisterInt(name, v, INT32_MIN, INT32_MAX, 0x4000, "External Dvar");
        else
            Dvar_SetFromStringByName(name, va("%i", v));
        return;
    }
    Script_SetDvarFromText(name, value);
}

void Script_ResetDvar(int, UiContext *, ItemDef *, const char **args)
{
    char name[kArgSize];
    if (!String_Parse(args, name, sizeof(name)))
        return;
    if (const dvar_t *dvar = Dvar_FindByName(name))
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
}

void Script_RunExec(int localClientNum, const char *text)
{
    Cbuf_AddText(localClientNum, va("%s\n", text));
}

void Script_RunExecNow(int localClientNum, ItemDef *item, const char *text)
{
    Cbuf_ExecuteBufferWithItem(localClientNum, Com_LocalClient_GetControllerIndex(localClientNum),
                               reinterpret_cast<itemDef *>(item), va("%s\n", text));
}

void Script_Exec(int localClientNum, UiContext *, ItemDef *, const char **args)
{
    char text[kArgSize];
    if (Script_ReadCommandText(args, text, sizeof(text)))
        Script_RunExec(localClientNum, text);
}

void Script_ExecNow(int localClientNum, UiContext *, ItemDef *item, const char **args)
{
    char text[kArgSize];
    if (Script_ReadCommandText(args, text, sizeof(text)))
        Script_RunExecNow(localClientNum, item, text);
}

void Script_ExecKeyHandler(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    char key[kArgSize];
    if (String_Parse(args, key, sizeof(key)) && item->parent)
        Menu_RunExecKey(dc, item->parent, localClientNum, std::atoi(key));
}

enum DvarTest { TEST_STRING, TEST_INT, TEST_FLOAT };

// Reads the dvar and the value and tells whether the test holds.
bool Script_DvarTest(const char **args, DvarTest test)
{
    char name[kArgSize];
    char value[kArgSize];
    if (!String_Parse(args, name, sizeof(name)) || !String_Parse(args, value, sizeof(value)))
        return false;
    const dvar_t *dvar = Dvar_FindByName(name);
    const char *current = dvar ? Dvar_DisplayableValue(dvar) : "";
    switch (test) {
    case TEST_STRING: return !I_stricmp(current, value);
    case TEST_INT: return std::atoi(current) == std::atoi(value);
    default: return std::fabs(std::atof(current) - std::atof(value)) < 0.00001;
    }
}

template <DvarTest test, bool now> void Script_ExecOnDvar(int localClientNum, UiContext *, ItemDef *item, const char **args)
{
    const bool holds = Script_DvarTest(args, test);
    char text[kArgSize];
    if (!Script_ReadCommandText(args, text, sizeof(text)) || !holds)
        return;
    if (now)
        Script_RunExecNow(localClientNum, item, text);
    else
        Script_RunExec(localClientNum, text);
}

void Script_Play(int, UiContext *, ItemDef *, const char **)
{
}

void Script_SendResponse(int localClientNum, const char *menuName, const char *response)
{
    CL_SendScriptMenuResponse(localClientNum, menuName ? menuName : "", response);
}

void Script_ScriptMenuResponse(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    char response[kArgSize];
    if (!String_Parse(args, response, sizeof(response)) || !dc->scriptPopupFlag)
        return;
    // A split-screen copy of a script menu answers under the script menu's own name.
    char name[64];
    std::snprintf(name, sizeof(name), "%s", item->parent && item->parent->window.name ? item->parent->window.name : "");
    for (char *p = name; *p; ++p) {
        if (!I_strnicmp(p, "_splitscreen", 12)) {
            *p = 0;
            break;
        }
    }
    Script_SendResponse(localClientNum, name, response);
}

template <DvarTest test> void Script_RespondOnDvar(int localClientNum, UiContext *, ItemDef *item, const char **args)
{
    const bool holds = Script_DvarTest(args, test);
    char response[kArgSize];
    if (String_Parse(args, response, sizeof(response)) && holds)
        Script_SendResponse(localClientNum, item->parent ? item->parent->window.name : "", response);
}

UILocalVar *Script_LocalVar(const char **args, char *value)
{
    char name[kLocalVarSize];
    if (!String_Parse(args, name, sizeof(name)) || !String_Parse(args, value, kLocalVarSize))
        return nullptr;
    UILocalVarContext *context = UILocalVars_GetContext(0);
    return context ? UILocalVars_FindOrCreate(context, name) : nullptr;
}

void Script_SetLocalVarBool(int, UiContext *, ItemDef *, const char **args)
{
    char value[kLocalVarSize];
    if (UILocalVar *var = Script_LocalVar(args, value))
        UILocalVars_SetBool(var, std::atoi(value) != 0);
}
void Script_SetLocalVarInt(int, UiContext *, ItemDef *, const char **args)
{
    char value[kLocalVarSize];
    if (UILocalVar *var = Script_LocalVar(args, value))
        UILocalVars_SetInt(var, std::atoi(value));
}
void Script_SetLocalVarFloat(int, UiContext *, ItemDef *, const char **args)
{
    char value[kLocalVarSize];
    if (UILocalVar *var = Script_LocalVar(args, value)) {
        const float f = static_cast<float>(std::atof(value));
        UILocalVars_SetFloat(var, std::isfinite(f) ? f : 0.0f);
    }
}
void Script_SetLocalVarString(int, UiContext *, ItemDef *, const char **args)
{
    char value[kLocalVarSize];
    if (UILocalVar *var = Script_LocalVar(args, value))
        UILocalVars_SetString(var, value);
}

void Script_SetUIVisibilityBit(int localClientNum, UiContext *, ItemDef *, const char **args)
{
    char position[4];
    char value[kArgSize];
    if (!String_Parse(args, position, sizeof(position)) || !String_Parse(args, value, sizeof(value)))
        return;
    UI_SetVisibilityBit(localClientNum, std::atoi(position), std::atoi(value) != 0);
}

void Script_ActivateBlur(int localClientNum, UiContext *dc, ItemDef *item, const char **)
{
    Blur_Activate(localClientNum, dc, item);
}

void Script_DeactivateBlur(int localClientNum, UiContext *dc, ItemDef *item, const char **)
{
    Blur_Deactivate(localClientNum, dc, item);
}

// The list the feeder commands move: the script's own item, else the focused list of its menu.
ItemDef *Script_FeederList(int localClientNum, UiContext *dc, ItemDef *item)
{
    if (item && item->type == ITEM_TYPE_LISTBOX)
        return item;
    ItemDef *focused = item ? Menu_GetFocusedItem(localClientNum, dc, item->parent) : nullptr;
    return focused && focused->type == ITEM_TYPE_LISTBOX ? focused : nullptr;
}

void Script_FeederTop(int localClientNum, UiContext *dc, ItemDef *item, const char **)
{
    if (ItemDef *list = Script_FeederList(localClientNum, dc, item))
        ListBox_Top(localClientNum, dc, list);
}

void Script_FeederBottom(int localClientNum, UiContext *dc, ItemDef *item, const char **)
{
    if (ItemDef *list = Script_FeederList(localClientNum, dc, item))
        ListBox_Bottom(localClientNum, dc, list);
}

template <int mode> void Script_SessionMode(int, UiContext *, ItemDef *, const char **args)
{
    char value[kArgSize];
    if (String_Parse(args, value, sizeof(value)))
        Com_SessionMode_SetMode(mode, std::atoi(value) != 0);
}

void Script_GameModeSetMode(int, UiContext *, ItemDef *, const char **args)
{
    char mode[kArgSize];
    char value[kArgSize];
    if (!String_Parse(args, mode, sizeof(mode)) || !String_Parse(args, value, sizeof(value)))
        return;
    const int m = std::atoi(mode);
    if (m < 0 || m > 8) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "GameMode_SetMode: Invalid mode %s.\n", mode);
        return;
    }
    Com_GameMode_SetMode(m, std::atoi(value) != 0);
}

void Script_SessionModeReset(int, UiContext *, ItemDef *, const char **)
{
    Com_SessionMode_ResetModes();
}

void Script_GameModeReset(int, UiContext *, ItemDef *, const char **)
{
    Com_GameMode_ResetModes();
}

// Focuses the first item of the menu that takes the focus; an edit field enters editing.
void Script_FocusFirstIn(int localClientNum, UiContext *dc, MenuDef *menu)
{
    if (!menu)
        return;
    ItemDef *focused = Menu_SetNextCursorItem(localClientNum, dc, menu, 0);
    if (!focused || !(Window_GetDynamicFlags(0, &focused->window) & WF_HASFOCUS)) {
        focused = nullptr;
        for (int i = 0; i < menu->itemCount && !focused; ++i) {
            Menu_SetCursorItem(0, menu, i);
            if (Item_SetFocus(localClientNum, dc, menu->items[i], dc->cursorX, dc->cursorY))
                focused = menu->items[i];
        }
    }
    if (!focused) {
        Menu_SetCursorItem(0, menu, 0);
        Com_Printf(CON_CHANNEL_UI, "focusFirst: no itemDefs in %s were selectable\n",
                   menu->window.name ? menu->window.name : "itemDef's unnamed menu");
        return;
    }
    if (Item_IsEditFieldType(focused->type))
        Item_StartEditing(localClientNum, dc, focused);
}

void Script_FocusFirst(int localClientNum, UiContext *dc, ItemDef *item, const char **)
{
    Script_FocusFirstIn(localClientNum, dc, item->parent);
}

// The refusal is printed once an event.
void Script_SetFocus(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    char name[kArgSize];
    if (!String_Parse(args, name, sizeof(name)))
        return;
    MenuDef *menu = item->parent;
    ItemDef *target = nullptr;
    for (int i = 0; menu && i < menu->itemCount; ++i) {
        ItemDef *other = menu->items[i];
        if (!other || !other->window.name || I_stricmp(other->window.name, name))
            continue;
        target = other;
        if (Item_IsVisible(localClientNum, dc, other) && !(other->window.staticFlags & WF_DECORATION))
            break;
    }
    if (!target) {
        Com_Printf(CON_CHANNEL_UI, "setFocus: could not find widget named '%s'\n", name);
        return;
    }
    if (Item_SetFocus(localClientNum, dc, target, target->window.rect.x, target->window.rect.y)) {
        if (Item_IsEditFieldType(target->type))
            Item_StartEditing(localClientNum, dc, target);
    } else if (!s_setFocusRefusalReported) {
        s_setFocusRefusalReported = true;
        Com_PrintError(CON_CHANNEL_UI,
                       "setFocus: error focusing widget '%s' (widget was found but could not accept focus)\n", name);
    }
}

constexpr int kFocusDvarFlag = 16;

void Script_SetFocusByDvar(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    char name[kArgSize];
    if (!String_Parse(args, name, sizeof(name)))
        return;
    MenuDef *menu = item->parent;
    for (int i = 0; menu && i < menu->itemCount; ++i) {
        ItemDef *other = menu->items[i];
        if (!other || !other->typeData.data || !(other->dvarFlags & kFocusDvarFlag))
            continue;
        if (!other->dvarTest || !*other->dvarTest)
            Com_Error(ERR_DROP, "\x15Script_SetFocusByDvar: Item's dvarTest field is empty.");
        if (I_stricmp(other->dvarTest, name) || !Item_IsEnabledByDvar(other, kFocusDvarFlag))
            continue;
        if (!Item_SetFocus(localClientNum, dc, other, other->window.rect.x, other->window.rect.y))
            Script_FocusFirstIn(localClientNum, dc, menu);
        return;
    }
}

void Script_ChangeState(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    char state[kArgSize];
    char milliseconds[kArgSize];
    if (!String_Parse(args, state, sizeof(state)) || !String_Parse(args, milliseconds, sizeof(milliseconds)))
        return;
    if (const ItemAnimState *target = Item_FindAnimState(item, state))
        Item_StartStateAnimation(target, localClientNum, dc, item, std::atoi(milliseconds), false);
}

void Script_ExecKeyPress(int localClientNum, UiContext *dc, ItemDef *item, const char **args)
{
    char key[kArgSize];
    if (!String_Parse(args, key, sizeof(key)) || !item->parent)
        return;
    const int number = std::atoi(key);
    Menu_HandleKey(localClientNum, dc, item->parent, number, 1);
    Menu_HandleKey(localClientNum, dc, item->parent, number, 0);
}

// The next argument of a table look-up: the "(", "," (and, where skipKeyword, "tablelookup")
// tokens before it are skipped.
bool Script_NextLookupArg(const char **args, char *out, int size, bool skipKeyword)
{
    do {
        if (!String_Parse(args, out, size))
            return false;
    } while (!std::strcmp(out, "(") || !std::strcmp(out, ",") || (skipKeyword && !I_stricmp(out, "tablelookup")));
    return true;
}

// An optional "+ n" or "- n" and the token after it; a ")" alone ends it.
bool Script_OpParse(const char **args, int *value)
{
    char op[kArgSize];
    if (!String_Parse(args, op, sizeof(op)))
        return false;
    if (!std::strcmp(op, ")"))
        return true;
    if (std::strcmp(op, "+") && std::strcmp(op, "-")) {
        Com_PrintError(CON_CHANNEL_UI, "Script_OpParse cannot handle a '%s'.\n", op);
        return false;
    }
    char number[kArgSize];
    if (!String_Parse(args, number, sizeof(number)))
        return false;
    const int n = std::atoi(number);
    // Wraps as the 32-bit integers of the menu files do, without overflowing.
    *value = static_cast<int>(op[0] == '+' ? static_cast<uint32_t>(*value) + static_cast<uint32_t>(n)
                                           : static_cast<uint32_t>(*value) - static_cast<uint32_t>(n));
    char after[kArgSize];
    String_Parse(args, after, sizeof(after));
    return true;
}

// Drops the ")" tokens that close a look-up.
void Script_SkipClosers(const char **args)
{
    for (;;) {
        const char *mark = *args;
        char token[kArgSize];
        if (!String_Parse(args, token, sizeof(token)))
            return;
        if (std::strcmp(token, ")")) {
            *args = mark;
            return;
        }
    }
}

const char *Script_DvarString(const char *name)
{
    const dvar_t *dvar = Dvar_FindByName(name);
    return dvar ? Dvar_DisplayableValue(dvar) : "";
}

// Nested look-ups a value may hold; a menu file could nest them without end.
constexpr int kMaxNestedLookups = 8;

// table, search column, search value, return column; the found cell into out ("" when none).
bool Script_TableLookup(const char **args, char *out, int size, int depth)
{
    if (depth > kMaxNestedLookups)
        return false;
    char tableName[kArgSize];
    char column[kArgSize];
    char value[kArgSize];
    char returnColumn[kArgSize];
    if (!Script_NextLookupArg(args, tableName, sizeof(tableName), true))
        return false;
    if (!I_stricmp(tableName, "dvarString")) {
        char dvar[kArgSize];
        if (!Script_NextLookupArg(args, dvar, sizeof(dvar), false))
            return false;
        std::snprintf(tableName, sizeof(tableName), "%s", Script_DvarString(dvar));
        Script_SkipClosers(args);
    }
    if (!Script_NextLookupArg(args, column, sizeof(column), false) ||
        !Script_NextLookupArg(args, value, sizeof(value), false))
        return false;
    if (!I_stricmp(value, "dvarInt")) {
        char dvar[kArgSize];
        if (!Script_NextLookupArg(args, dvar, sizeof(dvar), false))
            return false;
        const dvar_t *source = Dvar_FindByName(dvar);
        int v = source ? Dvar_GetInt(source) : 0;
        if (!Script_OpParse(args, &v))
            return false;
        std::snprintf(value, sizeof(value), "%i", v);
    } else if (!I_stricmp(value, "dvarString")) {
        char dvar[kArgSize];
        if (!Script_NextLookupArg(args, dvar, sizeof(dvar), false))
            return false;
        std::snprintf(value, sizeof(value), "%s", Script_DvarString(dvar));
        Script_SkipClosers(args);
    } else if (!I_stricmp(value, "tableLookup")) {
        if (!Script_TableLookup(args, value, sizeof(value), depth + 1))
            return false;
    }
    if (!Script_NextLookupArg(args, returnColumn, sizeof(returnColumn), false))
        return false;
    int valueColumn = std::atoi(returnColumn);
    if (!Script_OpParse(args, &valueColumn))
        return false;
    Script_SkipClosers(args);
    if (!tableName[0]) {
        out[0] = 0;
        return true;
    }
    const StringTable *table = nullptr;
    StringTable_GetAsset(tableName, &table);
    const char *cell = table ? StringTable_Lookup(table, std::atoi(column), value, valueColumn) : "";
    std::snprintf(out, static_cast<size_t>(size), "%s", cell ? cell : "");
    return true;
}

void Script_SetDvarStringUsingTable(int, UiContext *, ItemDef *, const char **args)
{
    char name[kArgSize];
    char text[kArgSize];
    if (String_Parse(args, name, sizeof(name)) && Script_TableLookup(args, text, sizeof(text), 0))
        Script_SetDvarFromText(name, text);
}

const CommandDef commandList[] = {
    {"fadein", Script_FadeIn},
    {"fadeout", Script_FadeOut},
    {"show", Script_Show},
    {"hide", Script_Hide},
    {"showMenu", Script_ShowMenu},
    {"hideMenu", Script_HideMenu},
    {"setcolor", Script_SetColor},
    {"open", Script_Open},
    {"openImmediate", Script_OpenImmediate},
    {"close", Script_Close},
    {"closeImmediate", Script_CloseImmediate},
    {"ingameopen", Script_InGameOpen},
    {"ingameclose", Script_InGameClose},
    {"setbackground", Script_SetBackground},
    {"setitemcolor", Script_SetItemColor},
    {"focusfirst", Script_FocusFirst},
    {"setfocus", Script_SetFocus},
    {"setfocusbydvar", Script_SetFocusByDvar},
    {"changeState", Script_ChangeState},
    {"setdvar", Script_SetDvar},
    {"resetdvar", Script_ResetDvar},
    {"exec", Script_Exec},
    {"execnow", Script_ExecNow},
    {"execkeyhandler", Script_ExecKeyHandler},
    {"execkeypress", Script_ExecKeyPress},
    {"execOnDvarStringValue", Script_ExecOnDvar<TEST_STRING, false>},
    {"execOnDvarIntValue", Script_ExecOnDvar<TEST_INT, false>},
    {"execOnDvarFloatValue", Script_ExecOnDvar<TEST_FLOAT, false>},
    {"execNowOnDvarStringValue", Script_ExecOnDvar<TEST_STRING, true>},
    {"execNowOnDvarIntValue", Script_ExecOnDvar<TEST_INT, true>},
    {"execNowOnDvarFloatValue", Script_ExecOnDvar<TEST_FLOAT, true>},
    {"play", Script_Play},
    {"scriptmenuresponse", Script_ScriptMenuResponse},
    {"scriptMenuRespondOnDvarStringValue", Script_RespondOnDvar<TEST_STRING>},
    {"scriptMenuRespondOnDvarIntValue", Script_RespondOnDvar<TEST_INT>},
    {"scriptMenuRespondOnDvarFloatValue", Script_RespondOnDvar<TEST_FLOAT>},
    {"setLocalVarBool", Script_SetLocalVarBool},
    {"setLocalVarInt", Script_SetLocalVarInt},
    {"setLocalVarFloat", Script_SetLocalVarFloat},
    {"setLocalVarString", Script_SetLocalVarString},
    {"feederTop", Script_FeederTop},
    {"feederBottom", Script_FeederBottom},
    {"setUIVisibilityBit", Script_SetUIVisibilityBit},
    {"setDvarStringUsingTable", Script_SetDvarStringUsingTable},
    {"activateblur", Script_ActivateBlur},
    {"deactivateblur", Script_DeactivateBlur},
    {"SessionMode_SetOnlineGame", Script_SessionMode<2>},
    {"SessionMode_SetPrivate", Script_SessionMode<3>},
    {"SessionMode_SetSystemLink", Script_SessionMode<1>},
    {"GameMode_SetMode", Script_GameModeSetMode},
    {"SessionMode_ResetModes", Script_SessionModeReset},
    {"GameMode_ResetModes", Script_GameModeReset},
};
static_assert(sizeof(commandList) / sizeof(commandList[0]) == 52);

struct ConditionRecord {
    int32_t blockId;
    int32_t chainId;
    bool taken;
};

const ConditionRecord *Script_FindRecord(const ConditionRecord *records, int count, int blockId, int chainId)
{
    for (int i = 0; i < count; ++i) {
        if (records[i].blockId == blockId && records[i].chainId == chainId)
            return &records[i];
    }
    return nullptr;
}

bool Script_SegmentRuns(int localClientNum, ItemDef *item, MenuEventHandler *segment, const ConditionRecord *records,
                        int count)
{
    for (const MenuValueList *v = segment->values; v; v = v->next) {
        const ConditionRecord *r = Script_FindRecord(records, count, v->blockId, v->chainId);
        if (!r || r->taken != (v->wanted != 0))
            return false;
    }
    if (segment->kind == EVENT_SEGMENT_ELSE)
        return true;
    if (const ConditionRecord *earlier = Script_FindRecord(records, count, segment->blockId, segment->chainId))
        return earlier->taken;
    if (segment->exp.numEntries <= 0)
        return false;
    return Expression_EvaluateToBool(localClientNum, reinterpret_cast<itemDef *>(item), &segment->exp) ==
           (segment->wanted != 0);
}

} // namespace

void Script_RegisterStaticMemory()
{
    track_static_alloc(const_cast<CommandDef *>(commandList), sizeof(commandList), "commandList", TRACK_UI);
}

bool String_Parse(const char **cursor, char *out, int size)
{
    if (!*cursor)
        return false;
    const char *token = Com_ParseOnLine(cursor);
    if (!token || !*token)
        return false;
    if (token[0] == '@') {
        if (const char *text = SEH_StringEd_GetString(token + 1)) {
            std::snprintf(out, static_cast<size_t>(size), "%s", text);
            return true;
        }
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Could not translate menu string reference %s", token);
        else if (SEH_Warnings())
            Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Could not translate menu string reference %s\n", token);
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", token);
    return true;
}

bool Script_ReadCommandText(const char **cursor, char *out, int size)
{
    const char *p = *cursor;
    if (!p)
        return false;
    while (*p == ' ' || *p == '\t')
        ++p;
    int len = 0;
    int quotes = 0;
    bool inQuote = false;
    for (; *p; ++p) {
        if (*p == '"' && (p == *cursor || p[-1] != '\\')) {
            inQuote = !inQuote;
            ++quotes;
        }
        if (len >= size - 1)
            return false;
        out[len++] = *p;
        if (*p == ';' && !inQuote) {
            ++p;
            break;
        }
    }
    out[len] = 0;
    *cursor = p;
    if (!len)
        return false;
    if (quotes == 2) {
        int first = 0;
        while (out[first] == ' ')
            ++first;
        int last = len - 1;
        if (out[last] == ';')
            --last;
        while (last > first && out[last] == ' ')
            --last;
        if (out[first] == '"' && last > first && out[last] == '"') {
            out[first] = ' ';
            out[last] = ' ';
        }
    }
    return true;
}

void Item_RunScript(int localClientNum, UiContext *dc, ItemDef *item, const char *script)
{
    if (!item || !script || !*script)
        return;
    // Menus whose events open each other would recurse without end (and overflow the parse
    // sessions, a fatal error).
    const EventScope event;
    if (!TakeEventScriptRun(script))
        return;
    if (s_scriptDepth >= kMaxScriptDepth) {
        if (!s_eventDepthReported)
            Com_PrintError(CON_CHANNEL_UI, "Menu scripts nested too deeply, not running: %s\n", script);
        s_eventDepthReported = true;
        return;
    }
    struct DepthGuard {
        DepthGuard() { ++s_scriptDepth; }
        ~DepthGuard() { --s_scriptDepth; }
    } depthGuard;
    const char *cursor = script;
    Com_BeginParseSession("Item_RunScript");
    struct SessionEnd {
        ~SessionEnd() { Com_EndParseSession(); }
    } sessionEnd;
    // A command may map the local clients anew: the rest of the script follows the controller.
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    char command[kArgSize];
    while (String_Parse(&cursor, command, sizeof(command))) {
        if (!std::strcmp(command, ";"))
            continue;
        bool found = false;
        for (const CommandDef &def : commandList) {
            if (!I_stricmp(command, def.name)) {
                def.handler(localClientNum, dc, item, &cursor);
                found = true;
                break;
            }
        }
        if (!found)
            UI_RunMenuScript(localClientNum, dc, item, &cursor, script, command);
        else if (controller >= 0 && controller < MAX_GPAD_COUNT) {
            if (const int mapped = Com_ControllerIndex_GetLocalClientNum(controller); mapped != INVALID_LOCAL_CLIENT)
                localClientNum = mapped;
        }
    }
}

void Item_RunEventList(int localClientNum, UiContext *dc, ItemDef *item, MenuEventHandler *eventList)
{
    const EventScope event;
    ConditionRecord records[MAX_SCRIPT_CONDITIONS];
    int count = 0;
    for (MenuEventHandler *segment = eventList; segment; segment = segment->next) {
        if (!segment->blockId && !segment->chainId) {
            Item_RunScript(localClientNum, dc, item, segment->text);
            continue;
        }
        const bool runs = Script_SegmentRuns(localClientNum, item, segment, records, count);
        if (runs)
            Item_RunScript(localClientNum, dc, item, segment->text);
        if (count >= MAX_SCRIPT_CONDITIONS) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "If..Else construct stack overflow.\n");
            continue;
        }
        records[count++] = {segment->blockId, segment->chainId, runs};
    }
}

int Item_RunNamedEventInList(int localClientNum, UiContext *dc, ItemDef *item, MenuEventHandlerSet *list,
                             const char *name)
{
    for (MenuEventHandlerSet *set = list; set; set = set->next) {
        if (set->eventName && !I_stricmp(set->eventName, name)) {
            Item_RunEventList(localClientNum, dc, item, set->eventHandlers);
            return 1;
        }
    }
    return 0;
}

int Item_RunNamedEvent(int localClientNum, UiContext *dc, ItemDef *item, const char *name)
{
    if (!item)
        return 0;
    return Item_RunNamedEventInList(localClientNum, dc, item, item->onEvent, name);
}

static bool Handlers_HaveName(const MenuEventHandlerSet *set, const char *name)
{
    for (; set; set = set->next) {
        if (set->eventName && !I_stricmp(set->eventName, name))
            return true;
    }
    return false;
}

bool Item_HasNamedEvent(const ItemDef *item, const char *name)
{
    return item && Handlers_HaveName(item->onEvent, name);
}

bool Menu_HasNamedEvent(const MenuDef *menu, const char *name)
{
    return menu && Handlers_HaveName(menu->onEvent, name);
}

static MenuEventHandler *KeyHandler_Find(ItemKeyHandler *handler, int key)
{
    for (; handler; handler = handler->next) {
        if (handler->key == key)
            return handler->action;
    }
    return nullptr;
}

int Menu_RunExecKey(UiContext *dc, MenuDef *menu, int localClientNum, int key)
{
    if (!menu)
        return 0;
    if (MenuEventHandler *action = KeyHandler_Find(menu->onKey, key)) {
        ItemDef temp{};
        temp.parent = menu;
        Item_RunEventList(localClientNum, dc, &temp, action);
        return 1;
    }
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (!item)
            continue;
        const uint32_t flags = Window_GetDynamicFlags(0, &item->window);
        if (!(flags & (WF_VISIBLE | WF_FORCEVISIBLE)))
            continue;
        if (!(flags & WF_HASFOCUS) && !(item->window.staticFlags & WF_DECORATION))
            continue;
        if (!Item_IsVisible(localClientNum, dc, item) || !Item_IsEnabledByDvar(item, 4))
            continue;
        focusItemDef *focus = Item_GetFocusDef(item);
        if (!focus)
            continue;
        if (MenuEventHandler *action = KeyHandler_Find(focus->onKey, key)) {
            Item_RunEventList(localClientNum, dc, item, action);
            return 1;
        }
    }
    return 0;
}
