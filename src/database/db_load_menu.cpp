// The stream layouts of fonts, font icons, menu lists and menus. Menus are trees of windows,
// items, event handlers and expressions; their singly linked lists are walked, not recursed into.
// Every pointer of a menu is plain: a non-zero value means that its data follows.
#include "database/db_load.h"

#include <cmath>

// Rebuilds fonts, font icons, menu lists and menus from a sequential stream by resolving the
// pointer fields of records already read. Load_Asset gets the current item from the variables
// below and a Fields function; for a menu that function leads through windows and items down to
// text, focus data, handlers and expressions. Statement order is stream order and must be kept. An
// item's type is read with the item and passed down to choose between union members. Fonts and
// font icons also have some of their floats checked, and a non-finite one goes to DB_ZoneCorrupt.
Font **varFontPtr;
FontIcon **varFontIconPtr;
MenuList **varMenuListPtr;
MenuDef **varMenuDefPtr;

// ---- fonts ------------------------------------------------------------------------------------

static void Load_FontFields(Font *font)
{
    Load_XStringField(&font->fontName);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &font->material);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &font->glowMaterial);
    Load_FullDataArray(DB_Field(&font->glyphs), 3, font->glyphCount, sizeof(Glyph));
    // The count word is the index of the last pair: a negative one means none.
    const int64_t kerningPairs = font->kerningPairsCount >= 0 ? int64_t{font->kerningPairsCount} + 1 : 0;
    Load_FullDataArray(DB_Field(&font->kerningPairs), 3, kerningPairs, sizeof(KerningPair));
    // The draw hands the glyphs' atlas corners to the device as they are.
    if (font->glyphs) {
        // The check depends on the field being set, not on the loader's result, so it covers the
        // glyphs however the pointer was resolved.
        for (int i = 0; i < font->glyphCount; ++i) {
            const Glyph &glyph = font->glyphs[i];
            // NaN and both infinities fail here. Whether the corners lie inside the atlas is not
            // tested.
            if (!std::isfinite(glyph.s0) || !std::isfinite(glyph.t0) || !std::isfinite(glyph.s1) ||
                !std::isfinite(glyph.t1))
                DB_ZoneCorrupt();
        }
    }
}

void Load_FontPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFontPtr, Load_FontFields, ASSET_TYPE_FONT);
}

static void Load_FontIconFields(FontIcon *icon)
{
    Load_XStringField(&icon->name);
    const int count = icon->numEntries;
    if (Load_FullRecordPtr(DB_Field(&icon->entries), 3, count, sizeof(FontIconEntry), DB_KIND_FONT_ICON_ENTRY)) {
        // Entries are completed one at a time: name 0, material 0, name 1, material 1.
        for (int i = 0; i < count; ++i) {
            Load_XStringField(&icon->entries[i].name);
            Load_AssetRef(ASSET_TYPE_MATERIAL, &icon->entries[i].material);
            // Text and the kill feed size icons by these as they are.
            if (!std::isfinite(icon->entries[i].widthScale) || !std::isfinite(icon->entries[i].heightScale))
                DB_ZoneCorrupt();
        }
    }
    // Stands outside the branch because the aliases have their own pointer and count, independent
    // of the entries.
    Load_FullDataArray(DB_Field(&icon->aliases), 3, icon->numAliasEntries, sizeof(FontIconAlias));
}

void Load_FontIconPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varFontIconPtr, Load_FontIconFields, ASSET_TYPE_FONTICON);
}

// ---- expressions and handler lists ------------------------------------------------------------

static void Load_ExpressionStatement(ExpressionStatement *statement)
{
    // The statement itself must already be in memory, either embedded in its owner or read by
    // Load_ExpressionStatementPtr.
    Load_XStringField(const_cast<const char **>(&statement->filename));
    const int count = statement->numEntries;
    void **field = DB_Field(&statement->entries);
    if (!Load_FullRecordPtr(field, 3, count, sizeof(ExpressionEntry), DB_KIND_EXPRESSION_ENTRY))
        return;
    for (int i = 0; i < count; ++i) {
        ExpressionEntry *entry = &statement->entries[i];
        // Only string operands lead to more data. Treating an operator or a number as a string
        // field would take its value for a pointer and lose the stream position.
        if (entry->type == EET_OPERAND && entry->data.operand.dataType == VAL_STRING)
            Load_XStringField(&entry->data.operand.internals.stringVal);
    }
}

static void Load_ExpressionStatementPtr(ExpressionStatement **field)
{
    if (Load_PlainPtr(DB_Field(field), 3, sizeof(ExpressionStatement)))
        Load_ExpressionStatement(*field);
}

// A singly linked list: each node is read where the previous node's next pointer leads.
template <class Node> static void Load_List(Node **first, void (*members)(Node *node))
{
    // link is the address of the pointer to resolve: the list head first, then each node's next.
    // The condition sees the stored word, and Load_PlainPtr makes it an address before it is
    // followed. For nodes A and B the order is A, A's members, B, B's members, so a node's members
    // must be consumed in full before the loop moves on.
    for (Node **link = first; *link; link = &(*link)->next) {
        if (!Load_PlainPtr(DB_Field(link), 3, sizeof(Node)))
            return;
        members(*link);
    }
}

// Value nodes lead to nothing beyond their own next pointer, but Load_List calls a member function
// for each node and so needs one.
static void Load_MenuValueListNode(MenuValueList *)
{
}

static void Load_MenuEventHandlerNode(MenuEventHandler *handler)
{
    // The value nodes come before the entries of the embedded expression, and the text comes last.
    Load_List(&handler->values, Load_MenuValueListNode);
    Load_ExpressionStatement(&handler->exp);
    Load_XStringField(&handler->text);
}

static void Load_MenuEventHandlerSetNode(MenuEventHandlerSet *set)
{
    Load_XStringField(&set->eventName);
    // Nested Load_List calls go only as deep as the types do, from set to handler to value,
    // however long the lists are.
    Load_List(&set->eventHandlers, Load_MenuEventHandlerNode);
}

static void Load_ItemKeyHandlerNode(ItemKeyHandler *handler)
{
    // Key actions use the same handler nodes as event sets, so both share one member function.
    Load_List(&handler->action, Load_MenuEventHandlerNode);
}

// Items and menus both embed a window and load it before anything else they lead to.
static void Load_WindowDef(windowDef *window)
{
    Load_XStringField(&window->name);
    Load_XStringField(&window->group);
    Load_AssetRef(ASSET_TYPE_MATERIAL, &window->background);
}

// ---- item type data ---------------------------------------------------------------------------

// Which record an item's type leads to, at each level of its type data.
static bool ItemType_HasTextDef(int type)
{
    // Load_ItemTypeData asks this first, so a type accepted here never reaches the other union
    // members.
    return type == 1 || (type >= 3 && type <= 5) || (type >= 7 && type <= 16) || type == 18 || type == 20 ||
           type == 22;
}

static bool ItemType_HasFocusInText(int type)
{
    // Of the types with a text record, 1, 15 and 18 fail this test and get no focus item. Type 16
    // passes all three of these predicates, type 15 only the first.
    return (type >= 3 && type <= 5) || (type >= 7 && type <= 14) || type == 16 || (type >= 20 && type <= 22) ||
           type == 30;
}

static bool ItemType_HasEditField(int type)
{
    // Narrower than the focus test: 3, 4, 10, 11 and 20 to 22 can have a focus item but no edit
    // field.
    return type == 5 || (type >= 7 && type <= 9) || (type >= 12 && type <= 14) || type == 16 || type == 30;
}

static void Load_ListBoxDef(listBoxDef *listBox)
{
    Load_AssetRefs(ASSET_TYPE_MATERIAL, listBox->materials, 3);
    if (!Load_PlainArray(DB_Field(&listBox->columns), 3, listBox->numColumns, sizeof(listBoxColumn)))
        return;
    // Each column is finished before the next one. With 2 columns and 3 rows, column 0 brings its
    // 3 cells, the data of those cells, then first and second; column 1 follows in the same way.
    // The row count is shared by the columns.
    for (int c = 0; c < listBox->numColumns; ++c) {
        listBoxColumn *column = &listBox->columns[c];
        if (Load_PlainArray(DB_Field(&column->cells), 3, listBox->rowCount, sizeof(listBoxCell))) {
            for (int r = 0; r < listBox->rowCount; ++r)
                Load_PlainArray(DB_Field(&column->cells[r].data), 0, column->cells[r].count, 1);
        }
        // Read even when the column brought no cells, since both texts have pointers of their own.
        Load_PlainPtr(DB_Field(&column->first), 0, LIST_BOX_COLUMN_TEXT);
        Load_PlainPtr(DB_Field(&column->second), 0, LIST_BOX_COLUMN_TEXT);
    }
}

static void Load_FocusTypeData(focusDefData *data, int type)
{
    // At most one branch runs, as the members share one union. A type that matches none reads
    // nothing and leaves the union as it was.
    if (type == ITEM_TYPE_LISTBOX) {
        if (Load_PlainPtr(DB_Field(&data->listBox), 3, sizeof(listBoxDef)))
            Load_ListBoxDef(data->listBox);
    } else if (ItemType_HasEditField(type)) {
        Load_PlainPtr(&data->editField, 3, EDIT_FIELD_DEF_BYTES);
    } else if (type == ITEM_TYPE_MULTI || type == ITEM_TYPE_PROFILE_MULTI) {
        if (Load_PlainPtr(DB_Field(&data->multi), 3, sizeof(multiDef))) {
            // The strings are not interleaved: all of dvarList comes before the first of dvarStr.
            Load_XStringFields(data->multi->dvarList, MULTI_DEF_STRINGS);
            Load_XStringFields(data->multi->dvarStr, MULTI_DEF_STRINGS);
        }
    } else if (type == ITEM_TYPE_DVARENUM) {
        if (Load_PlainPtr(DB_Field(&data->enumDvar), 3, sizeof(enumDvarDef)))
            Load_XStringField(&data->enumDvar->enumDvarName);
    }
}

static void Load_FocusItemDefPtr(focusItemDef **field, int type)
{
    if (!Load_PlainPtr(DB_Field(field), 3, sizeof(focusItemDef)))
        return;
    focusItemDef *focus = *field;
    Load_XStringField(&focus->mouseEnterText);
    Load_XStringField(&focus->mouseExitText);
    Load_XStringField(&focus->mouseEnter);
    Load_XStringField(&focus->mouseExit);
    Load_List(&focus->onKey, Load_ItemKeyHandlerNode);
    // The focus record does not choose its own union member; the type handed down from the item
    // does.
    Load_FocusTypeData(&focus->focusTypeData, type);
}

static void Load_TextDefPtr(textDef **field, int type)
{
    if (!Load_PlainPtr(DB_Field(field), 3, sizeof(textDef)))
        return;
    textDef *text = *field;
    Load_XStringField(&text->text);
    Load_ExpressionStatementPtr(&text->textExpData);
    if (ItemType_HasFocusInText(type))
        Load_FocusItemDefPtr(&text->textTypeData.focusItem, type);
    else if (type == ITEM_TYPE_GAME_MESSAGE_WINDOW)
        Load_PlainPtr(&text->textTypeData.gameMsgDef, 3, GAME_MSG_DEF_BYTES);
}

// The union is decided by the item's type field, part of the item already read.
static void Load_ItemTypeData(ItemDef *item)
{
    // Image and owner-draw items share one expression pointer, and both focus-area types go
    // straight to a focus item without a text record. Other types read nothing here.
    const int type = item->type;
    if (ItemType_HasTextDef(type))
        Load_TextDefPtr(&item->typeData.text, type);
    else if (type == ITEM_TYPE_IMAGE || type == ITEM_TYPE_OWNERDRAW)
        Load_ExpressionStatementPtr(&item->typeData.imageDef);
    else if (type == ITEM_TYPE_FOCUS_AREA || type == ITEM_TYPE_FOCUS_AREA_2)
        Load_FocusItemDefPtr(&item->typeData.blankButtonDef, type);
}

static void Load_ItemAnimStates(ItemDef *item)
{
    if (!Load_PlainPtr(DB_Field(&item->animInfo), 3, sizeof(animParamsDef)))
        return;
    animParamsDef *params = item->animInfo;
    if (!Load_PlainArray(DB_Field(&params->animStates), 3, params->animStateCount, 4))
        return;
    for (int i = 0; i < params->animStateCount; ++i) {
        // An empty slot is passed over and the states after it are still loaded.
        if (!Load_PlainPtr(DB_Field(&params->animStates[i]), 3, sizeof(ItemAnimState)))
            continue;
        Load_XStringField(&params->animStates[i]->name);
        Load_List(&params->animStates[i]->onEvent, Load_MenuEventHandlerSetNode);
    }
}

static void Load_ItemDef(ItemDef *item)
{
    Load_WindowDef(&item->window);
    Load_XStringField(&item->dvar);
    Load_XStringField(&item->profileVar);
    Load_XStringField(&item->dvarTest);
    Load_XStringField(&item->enableDvar);
    // Needs item->type, which is available because the whole item record was read before this
    // function was called.
    Load_ItemTypeData(item);
    // The rectangle expressions are embedded in one optional record, so either all of them are
    // loaded or none.
    if (Load_PlainPtr(DB_Field(&item->rectExp), 3, sizeof(rectExpData))) {
        for (ExpressionStatement &statement : item->rectExp->exps)
            Load_ExpressionStatement(&statement);
    }
    Load_ExpressionStatement(&item->visibleExp);
    Load_ExpressionStatement(&item->alphaExp);
    Load_List(&item->onEvent, Load_MenuEventHandlerSetNode);
    Load_ItemAnimStates(item);
}

// ---- menus ------------------------------------------------------------------------------------

static void Load_MenuDefFields(MenuDef *menu)
{
    Load_WindowDef(&menu->window);
    Load_XStringField(&menu->text164);
    Load_List(&menu->onEvent, Load_MenuEventHandlerSetNode);
    Load_List(&menu->onKey, Load_ItemKeyHandlerNode);
    Load_ExpressionStatement(&menu->visibleExp);
    Load_XStringField(&menu->allowedBinding);
    Load_XStringField(&menu->soundLoop);
    Load_ExpressionStatement(&menu->rectXExp);
    Load_ExpressionStatement(&menu->rectYExp);
    // Items must stay last: the early return then skips nothing else of the menu.
    if (!Load_PlainArray(DB_Field(&menu->items), 3, menu->itemCount, 4))
        return;
    // The pointer array comes first, then each item with everything below it before the next item
    // starts.
    for (int i = 0; i < menu->itemCount; ++i) {
        if (Load_PlainPtr(DB_Field(&menu->items[i]), 3, sizeof(ItemDef)))
            Load_ItemDef(menu->items[i]);
    }
}

enum : int {
    // As an alignment mask, 7 stands for multiples of 8: a position of 0x1005 moves up to 0x1008.
    MENU_RECORD_ALIGN_MASK = 7,
};

void Load_MenuDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varMenuDefPtr, Load_MenuDefFields, ASSET_TYPE_MENU, MENU_RECORD_ALIGN_MASK);
}

static void Load_MenuListFields(MenuList *list)
{
    Load_XStringField(&list->name);
    // Menus lead to no menu lists, so varMenuListPtr needs no saving around these nested loads.
    Load_AssetRefArrayPtr(ASSET_TYPE_MENU, &list->menus, list->menuCount, false);
}

void Load_MenuListPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varMenuListPtr, Load_MenuListFields, ASSET_TYPE_MENULIST);
}
