// Menus from fast files are outside input: before a menu is registered its programs, counts and
// lists are checked, so the runtime never runs a handler address or walks past an array.
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"

namespace {

// Lists are followed through stream pointers, which may lead back to an earlier node.
constexpr int kMaxListNodes = 4096;

// The evaluator resolves an operator entry to its handler in place: a menu registered again
// holds such entries, a fast file may not name any other address.
bool Check_IsKnownHandler(ExpressionHandler handler)
{
    for (int op = 0; op < NUM_EXPRESSION_OPERATORS; ++op) {
        if (g_expressionOperatorHandlers[op] == handler)
            return handler != nullptr;
    }
    for (int i = 0; i < EXPRESSION_FUNCTION_COUNT; ++i) {
        if (g_expressionFunctions[i].handler == handler)
            return handler != nullptr;
    }
    return false;
}

bool Check_Statement(const ExpressionStatement *statement)
{
    if (!statement)
        return true;
    if (statement->numEntries == 0)
        return true;
    if (statement->numEntries < 0 || statement->numEntries > MAX_EXPRESSION_ENTRIES || !statement->entries)
        return false;
    for (int i = 0; i < statement->numEntries; ++i) {
        const ExpressionEntry &entry = statement->entries[i];
        if (entry.type == EET_END)
            return true;
        if (entry.type == EET_OPERATOR) {
            const int op = entry.data.op;
            if (op < 0 || op >= static_cast<int>(NUM_EXPRESSION_OPERATORS) + static_cast<int>(EXPRESSION_FUNCTION_COUNT))
                return false;
            continue;
        }
        if (entry.type == EET_RESOLVED) {
            if (!Check_IsKnownHandler(entry.data.handler))
                return false;
            continue;
        }
        if (entry.type != EET_OPERAND)
            return false;
        const int dataType = entry.data.operand.dataType;
        if (dataType != VAL_INT && dataType != VAL_FLOAT && dataType != VAL_STRING)
            return false;
        if (dataType == VAL_STRING && !entry.data.operand.internals.stringVal)
            return false;
    }
    return false;
}

bool Check_Segments(const MenuEventHandler *segment)
{
    for (int n = 0; segment; segment = segment->next) {
        if (++n > kMaxListNodes || !Check_Statement(&segment->exp))
            return false;
        int values = 0;
        for (const MenuValueList *v = segment->values; v; v = v->next) {
            if (++values > kMaxListNodes)
                return false;
        }
    }
    return true;
}

bool Check_HandlerSets(const MenuEventHandlerSet *set)
{
    for (int n = 0; set; set = set->next) {
        if (++n > kMaxListNodes || !Check_Segments(set->eventHandlers))
            return false;
    }
    return true;
}

bool Check_KeyHandlers(const ItemKeyHandler *handler)
{
    for (int n = 0; handler; handler = handler->next) {
        if (++n > kMaxListNodes || !Check_Segments(handler->action))
            return false;
    }
    return true;
}

// Opening, focusing and showing add to a window's run-time flags, which keep run-time bits only.
bool Check_Window(const windowDef &window)
{
    return !(window.dynamicFlags[0] & ~static_cast<uint32_t>(WF_DYNAMIC_MASK));
}

bool Check_TypeData(ItemDef *item)
{
    // The loader laid the type data out by the item's type; for a type whose data it does not
    // read (the decimal field among them) the field still holds the stream's pointer code. A
    // decimal field the menu parser made keeps its data.
    item->dataType = item->type;
    const int type = item->type;
    const bool loaded = (Item_TypeHasTextData(type) && type != ITEM_TYPE_DECIMALFIELD) || type == ITEM_TYPE_IMAGE ||
                        type == ITEM_TYPE_OWNERDRAW || type == ITEM_TYPE_FOCUS_AREA || type == ITEM_TYPE_FOCUS_AREA_2 ||
                        (type == ITEM_TYPE_DECIMALFIELD && Item_IsMadeDecimalData(item->typeData.data));
    if (!loaded)
        item->typeData.data = nullptr;
    if (!item->typeData.data)
        return true;
    if (item->type == ITEM_TYPE_IMAGE || item->type == ITEM_TYPE_OWNERDRAW)
        return Check_Statement(item->typeData.imageDef);
    if (textDef *text = Item_GetTextDef(item)) {
        if (!Check_Statement(text->textExpData))
            return false;
    }
    if (focusItemDef *focus = Item_GetFocusDef(item)) {
        if (!Check_KeyHandlers(focus->onKey))
            return false;
        if (multiDef *multi = Item_GetMultiDef(item) ? Item_GetMultiDef(item) : Item_GetProfileMultiDef(item)) {
            if (multi->count < 0 || multi->count > MAX_MULTI_DVARS)
                return false;
        }
        if (item->dataType == ITEM_TYPE_LISTBOX && focus->focusTypeData.listBox) {
            const listBoxDef *listBox = focus->focusTypeData.listBox;
            if (listBox->numColumns < 0 || listBox->numColumns > MAX_LB_COLUMNS)
                return false;

        }
    }
    return true;
}

bool Check_Item(MenuDef *menu, ItemDef *item)
{
    if (!item)
        return false;
    item->parent = menu;
    if (!Check_Window(item->window) || !Check_TypeData(item) || !Check_Statement(&item->visibleExp) || !Check_Statement(&item->alphaExp) ||
        !Check_HandlerSets(item->onEvent))
        return false;
    if (item->rectExp) {
        for (const ExpressionStatement &statement : item->rectExp->exps) {
            if (!Check_Statement(&statement))
                return false;
        }
    }
    if (animParamsDef *anim = item->animInfo) {
        if (anim->animStateCount < 0 || anim->animStateCount > MAX_ITEM_STATES ||
            (anim->animStateCount && !anim->animStates))
            return false;
        for (int i = 0; i < anim->animStateCount; ++i) {
            if (!anim->animStates[i] || !Check_HandlerSets(anim->animStates[i]->onEvent))
                return false;
        }
    }
    return true;
}

} // namespace

bool Menu_Validate(MenuDef *menu)
{
    if (!menu->window.name || !Check_Window(menu->window) || menu->itemCount < 0 || menu->itemCount > MAX_ITEMDEFS_PER_MENU ||
        (menu->itemCount && !menu->items))
        return false;
    if (!Check_Statement(&menu->visibleExp) || !Check_Statement(&menu->rectXExp) || !Check_Statement(&menu->rectYExp) ||
        !Check_HandlerSets(menu->onEvent) || !Check_KeyHandlers(menu->onKey))
        return false;
    for (int i = 0; i < menu->itemCount; ++i) {
        if (!Check_Item(menu, menu->items[i]))
            return false;
    }
    if (menu->cursorItem[0] < -1 || menu->cursorItem[0] >= menu->itemCount)
        menu->cursorItem[0] = -1;
    return true;
}
