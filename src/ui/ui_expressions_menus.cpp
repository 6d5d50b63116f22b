// Expression functions over menus and menu items: open menus, an item's rectangle, focus and
// visibility, list feeders, and the widths of images and texts.
#include <cstring>

#include "gfx_d3d/r_material.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_feeders.h"
#include "ui/ui_fonts.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_def.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "cgame_mp/cg_drawtools.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

// Menu expressions take their arguments from the operand stack here and are answered from menus,
// items, fonts and list feeders. An item is found by name in the menu of the item that owns the
// expression, so a missing owner and an unknown name both end in the same null target. The list
// functions first resolve the name to a listbox, then ask its feeder for a row count, for the text
// of a row or for keyed data. No state is kept between two evaluations.
enum : int {
    IMAGE_TRACK_UI = 3,
    // The one column that the by-name searches compare with the wanted text.
    FEEDER_TEXT_COLUMN = 1,
};

EXPRESSION_HANDLER(Expr_MenuIsOpen)
{
    const char *name;
    // A value that is not a string still leaves a 0 on the stack, so the enclosing expression
    // finds a result; only the trace is skipped.
    if (!Expression_PopString(stack, &name, " Must use a string as the name of a menu, not a %s\n")) {
        Expression_PushInt(stack, 0);
        return;
    }
    const int open = UI_IsMenuOpenAndVisible(localClientNum, name) ? 1 : 0;
    Expression_Trace("ismenuopen( %s ) = %i\n", name, open);
    Expression_PushInt(stack, open);
}

// Pops the list of a function that needs at least one value; false after its message.
static bool Expression_PopSomeArguments(OperandStack *stack, OperandList *list, const char *function)
{
    // The list leaves the stack before its count is checked, so a caller that gets false only has
    // to push its fallback value.
    Expression_PopOperandList(stack, list);
    if (list->operandCount >= 1)
        return true;
    Com_PrintError(CON_CHANNEL_UI, "UI Expression Error: Expected at least 1 parameter to %s()\n", function);
    return false;
}

static ItemDef *Expression_Owner(itemDef *item)
{
    // Changes the pointer type and nothing else: a null item stays null, which is why the users of
    // the result test it.
    return reinterpret_cast<ItemDef *>(item);
}

// An item of the owning item's menu by name; null without an owner or a match.
static ItemDef *Expression_SiblingNamed(itemDef *item, const char *name)
{
    ItemDef *owner = Expression_Owner(item);
    return owner ? Menu_FindItemByName(owner->parent, name) : nullptr;
}

// An item that is not found gives 0 before any window is read. Focus is asked for the UI context
// of this local client, hence the translation of the client number to a context index.
EXPRESSION_HANDLER(Expr_HasFocus)
{
    const ItemDef *target = Expression_SiblingNamed(item, Expression_PopText(stack));
    const int contextIndex = Com_LocalClient_GetUIContextIndex(localClientNum);
    Expression_PushInt(stack, target && Window_HasFocus(contextIndex, &target->window) ? 1 : 0);
}

// The window's visible flag alone: the item's own 'visible when' could name this item again.
EXPRESSION_HANDLER(Expr_IsVisible)
{
    const ItemDef *target = Expression_SiblingNamed(item, Expression_PopText(stack));
    const int contextIndex = Com_LocalClient_GetUIContextIndex(localClientNum);
    Expression_PushInt(stack, target && (Window_GetDynamicFlags(contextIndex, &target->window) & WF_VISIBLE) ? 1 : 0);
}

// With one argument the rectangle is that of the owning item, with two or more the first names
// another item of the same menu: getUIRect("w") is the owner's width, getUIRect("list", "w") the
// width of "list". Arguments after the second are ignored.
EXPRESSION_HANDLER(Expr_GetUIRect)
{
    OperandList list;
    if (!Expression_PopSomeArguments(stack, &list, "getUIRect")) {
        Expression_PushFloat(stack, 0.0f);
        return;
    }
    const ItemDef *target = Expression_Owner(item);
    if (list.operandCount >= 2)
        target = Expression_SiblingNamed(item, Expression_OperandAsTempString(&list.operands[0]));
    const Operand &component = list.operands[list.operandCount >= 2 ? 1 : 0];
    float value = 0.0f;
    // The component is matched without regard to case. A missing target, a component that is not a
    // string or an unknown word leaves the value at 0.0.
    if (target && component.dataType == VAL_STRING) {
        const char *which = component.internals.stringVal;
        const rectDef &rect = target->window.rect;
        if (!I_stricmp(which, "x"))
            value = rect.x;
        else if (!I_stricmp(which, "y"))
            value = rect.y;
        else if (!I_stricmp(which, "w"))
            value = rect.w;
        else if (!I_stricmp(which, "h"))
            value = rect.h;
    }
    Expression_PushFloat(stack, value);
}

EXPRESSION_HANDLER(Expr_GetImageWidth)
{
    // The material is obtained by registering the popped name; a null one gives a width of 0.0 and
    // never reaches the width call.
    const Material *material = Material_Register(Expression_PopText(stack), IMAGE_TRACK_UI, false, 0);
    Expression_PushFloat(stack, material ? CG_GetMaterialImageWidth(material) : 0.0f);
}

EXPRESSION_HANDLER(Expr_GetTextWidth)
{
    OperandList list;
    if (!Expression_PopExactList(stack, &list, 3, "Expected 3 parameters to GetTextWidth()\n", 0))
        return;
    const char *text = Expression_OperandAsTempString(&list.operands[0]);
    const int fontNumber = Expression_OperandToInt(&list.operands[1]);
    const float scale = Expression_OperandToFloat(&list.operands[2]);
    // The same scale picks the font and measures the text, so the width belongs to the font that
    // was picked.
    Font *font = UI_GetFontHandle(ScrPlace_GetView(localClientNum), fontNumber, scale);
    Expression_PushInt(stack, UI_TextWidth(localClientNum, text, 0, font, scale));
}

// The named list item of the owning item's menu; null after the message of the function.
static ItemDef *Expression_FindListItem(itemDef *item, const char *name, const char *function)
{
    ItemDef *list = Expression_SiblingNamed(item, name);
    if (!list) {
        Expression_Error("UI Expression Error: Unable to find item %s in %s()\n", name, function);
        return nullptr;
    }
    // The type is tested before the listbox definition is asked for. Callers rely on both tests:
    // they dereference Item_GetListBoxDef of the returned item without checking it again.
    if (list->type != ITEM_TYPE_LISTBOX || !Item_GetListBoxDef(list)) {
        Expression_Error("UI Expression Error: Item %s is not a listbox in %s()\n", name, function);
        return nullptr;
    }
    return list;
}

// The list must come from Expression_FindListItem, since its listbox definition is used unchecked.
static int Expression_FeederRows(int localClientNum, ItemDef *list)
{
    return UI_FeederCount(localClientNum, Com_LocalClient_GetUIContextIndex(localClientNum), Item_GetListBoxDef(list)->feeder, list);
}

EXPRESSION_HANDLER(Expr_GetFeederCount)
{
    ItemDef *list = Expression_FindListItem(item, Expression_PopText(stack), "GetFeederCount");
    // A list that was not found counts 0 rows, the same answer as an empty one.
    Expression_PushInt(stack, list ? Expression_FeederRows(localClientNum, list) : 0);
}

EXPRESSION_HANDLER(Expr_GetFeederData)
{
    OperandList list;
    if (!Expression_PopSomeArguments(stack, &list, "getFeederData")) {
        Expression_PushInt(stack, 0);
        return;
    }
    // The key is the last operand whatever the count: (key) reads the owning item, (item, key) an
    // item of its menu, (menu, item, key) an item of a named menu. With four operands the third is
    // ignored.
    const Operand &key = list.operands[list.operandCount - 1];
    ItemDef *listItem = Expression_Owner(item);
    if (list.operandCount == 2) {
        listItem = Expression_SiblingNamed(item, Expression_OperandAsTempString(&list.operands[0]));
    } else if (list.operandCount >= 3) {
        MenuDef *menu = Menus_FindByName(UI_GetContext(localClientNum), Expression_OperandAsTempString(&list.operands[0]));
        const Operand &itemName = list.operands[1];
        // Unlike the menu name, the item name is not converted to text: a number here means no
        // item, and the result is 0.
        listItem = menu && itemName.dataType == VAL_STRING ? Menu_FindItemByName(menu, itemName.internals.stringVal) : nullptr;
    }
    const char *text = nullptr;
    int number = 0;
    const char *keyText = key.dataType == VAL_STRING ? key.internals.stringVal : "";
    // Text and number start out as null and 0, so a feeder that fills only one of them leaves the
    // other defined.
    if (!listItem || !UI_FeederGetData(localClientNum, listItem, keyText, &text, &number)) {
        Expression_PushInt(stack, 0);
        return;
    }
    // A text wins over the number, which is pushed as a float, whereas the failure result is an
    // integer 0.
    if (text)
        Expression_PushString(stack, Expression_TempText(text));
    else
        Expression_PushFloat(stack, static_cast<float>(number));
}

// The first row of the list whose text column equals the translated name; 0 when none does.
// Both functions print the messages of the map lookup and of the feeder count.
static void Expression_FeederIndexByName(int localClientNum, itemDef *item, OperandStack *stack, bool mapName)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount != 2) {
        Expression_Error("UI Expression Error: Expected 2 parameters to GetMapIndexByName( <feeder name>, <map name> )\n");
        Expression_PushInt(stack, 0);
        return;
    }
    ItemDef *listItem = Expression_FindListItem(item, Expression_OperandAsTempString(&list.operands[0]), "GetFeederCount");
    if (!listItem) {
        Expression_PushInt(stack, 0);
        return;
    }
    const char *name = Expression_OperandAsTempString(&list.operands[1]);
    char wanted[OPERAND_STRING_SIZE];
    // For a map, "foo" is translated through the key "foo_CAPS", otherwise through "foo" itself.
    // The result is copied into a local buffer, so the feeder calls in the loop cannot change it
    // between two comparisons.
    Expression_CopyString(wanted, UI_TranslateString(mapName ? va("%s_CAPS", name) : name), sizeof(wanted));
    const int contextIndex = Com_LocalClient_GetUIContextIndex(localClientNum);
    const float feeder = Item_GetListBoxDef(listItem)->feeder;
    const int rows = Expression_FeederRows(localClientNum, listItem);
    int found = 0;
    for (int row = 0; row < rows; ++row) {
        Material *image = nullptr;
        const char *text = UI_FeederItemText(localClientNum, contextIndex, listItem, feeder, row, FEEDER_TEXT_COLUMN, &image);
        // The comparison is exact, case included, and the first of several equal rows wins. A
        // result of 0 can therefore mean a match in row 0 or no match.
        if (text && !std::strcmp(text, wanted)) {
            found = row;
            break;
        }
    }
    Expression_PushInt(stack, found);
}

EXPRESSION_HANDLER(Expr_GetMapIndexByName)
{
    Expression_FeederIndexByName(localClientNum, item, stack, true);
}

EXPRESSION_HANDLER(Expr_GetGamemodeIndexByName)
{
    Expression_FeederIndexByName(localClientNum, item, stack, false);
}

EXPRESSION_HANDLER(Expr_IsCompositeValid)
{
    // Nothing ever sets the answer, so it is a fixed 0.
    Operand ignored;
    // The argument is popped although it is unused, so that it does not stay on the stack beneath
    // the result.
    Expression_PopOperand(stack, &ignored, nullptr);
    Expression_PushInt(stack, 0);
}
