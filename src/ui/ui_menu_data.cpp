/*
 * Builds and reads the data behind menu items, and holds the UI's strings, game-type script list
 * and material aliases. Item_SetupTypeData allocates the records an item's type needs and notes
 * that type in dataType; the Item_Get functions test dataType before they touch the typeData
 * union, and return null when it does not fit. String_Alloc keeps its strings in the hunk until
 * String_Init forgets them, while UI_StringAlloc uses the zone heap until UI_FreeStringPool. Both
 * string stores belong to the main thread.
 */
#include "ui/ui_menu_data.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "game/g_dvars.h"
#include "gfx_d3d/r_material.h"
#include "database/db_registry.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gametype_scripts.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/files.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ui/ui_listbox.h"
#include "ui/ui_menus.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/com_random.h"
#include "universal/com_stringtable.h"
#include "universal/com_hunk.h"
#include "stringed/stringed_hooks.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {

// Must stay a power of two, because String_Hash masks with the size minus one.
constexpr int kStringHashSize = 2048;

struct StringDef {
    StringDef *next;
    const char *str;
};

StringDef *s_strHandle[kStringHashSize];

enum : int {
    STRING_POOL_HASH_SIZE = 2048,
};

// Link and characters share one block: text is declared with one byte, but UI_StringAlloc
// allocates room for the whole string and its terminator.
struct PooledString {
    PooledString *next;
    char text[1];
};

PooledString *s_stringPool[STRING_POOL_HASH_SIZE];

// Weights each lower-cased character by its position plus 119. "ab" gives 97 * 119 + 98 * 120 =
// 23303, which the masks turn into bucket 775. "AB" shares that bucket, and the exact compare in
// String_Alloc keeps the two apart.
int String_Hash(const char *text)
{
    int hash = 0;
    for (int i = 0; text[i]; ++i)
        hash += std::tolower(static_cast<unsigned char>(text[i])) * (i + 119);
    return (hash & 0xFFFF) & (kStringHashSize - 1);
}

} // namespace

// Nothing here frees such a block on its own; it lives as long as the hunk memory around it.
void *UI_Alloc(int size, int alignment)
{
    return Hunk_AllocLowAlign(size, alignment, "UI_Alloc", TRACK_UI);
}

// Drops the links without freeing anything. It has to run whenever the hunk memory behind the
// strings is released, or the chains would lead into reused memory.
void String_Init()
{
    std::memset(s_strHandle, 0, sizeof(s_strHandle));
}

void String_RegisterStaticMemory()
{
    track_static_alloc(s_strHandle, sizeof(s_strHandle), "g_strHandle", TRACK_UI);
}

// Equal texts share one copy, so callers must not write to the result. Null stays null, and an
// empty text gives a literal that takes no hunk memory.
const char *String_Alloc(const char *text)
{
    ASSERT(Sys_IsMainThread());
    if (!text)
        return nullptr;
    if (!*text)
        return "";
    // Walks the address of each link rather than the nodes, so after a miss it stands at the null
    // end of the chain and the new node is attached there, once it is filled in.
    StringDef **link = &s_strHandle[String_Hash(text)];
    for (; *link; link = &(*link)->next) {
        if (!std::strcmp((*link)->str, text))
            return (*link)->str;
    }
    const size_t length = std::strlen(text) + 1;
    // A full hunk raises a drop; where the error returns to its caller nothing is stored.
    char *copy = static_cast<char *>(UI_Alloc(static_cast<int>(length), 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, length);
    StringDef *node = static_cast<StringDef *>(UI_Alloc(sizeof(StringDef), 4));
    if (!node)
        return nullptr;
    node->next = nullptr;
    node->str = copy;
    *link = node;
    return copy;
}

void Window_SetDynamicFlags(int contextIndex, windowDef *window, uint32_t flags)
{
    ASSERT(contextIndex == 0);
    ASSERT(!(flags & ~WF_DYNAMIC_MASK));
    // The mask repeats the assert's rule for builds without asserts: static bits never enter the
    // dynamic word, which Menu_Validate would reject.
    window->dynamicFlags[0] = flags & WF_DYNAMIC_MASK;
}

void Window_AddDynamicFlags(int contextIndex, windowDef *window, uint32_t flags)
{
    Window_SetDynamicFlags(contextIndex, window, window->dynamicFlags[0] | flags);
}

void Window_RemoveDynamicFlags(int contextIndex, windowDef *window, uint32_t flags)
{
    // A hidden window may not keep the focus, so clearing WF_VISIBLE clears WF_HASFOCUS too.
    // Showing it again does not bring the focus back.
    if (flags & WF_VISIBLE)
        flags |= WF_HASFOCUS;
    Window_SetDynamicFlags(contextIndex, window, window->dynamicFlags[0] & ~flags);
}

uint32_t Window_GetDynamicFlags(int contextIndex, const windowDef *window)
{
    ASSERT(contextIndex == 0);
    return window->dynamicFlags[0];
}

// The focus bit alone is not enough, since Window_AddDynamicFlags can set it on a window that is
// not visible.
bool Window_HasFocus(int contextIndex, const windowDef *window)
{
    const uint32_t flags = Window_GetDynamicFlags(contextIndex, window);
    return (flags & WF_VISIBLE) && (flags & WF_HASFOCUS);
}

void Window_SetStaticFlags(windowDef *window, uint32_t flags)
{
    ASSERT(!(flags & WF_DYNAMIC_MASK));
    window->staticFlags = flags & ~WF_DYNAMIC_MASK;
}

// The index is stored unchecked. Menu_Validate accepts -1 up to itemCount - 1 and resets other
// values to -1.
void Menu_SetCursorItem(int contextIndex, MenuDef *menu, int index)
{
    ASSERT(contextIndex == 0);
    menu->cursorItem[0] = index;
}

// This list and the two below decide how typeData is laid out and read. Item_SetupTypeData, the
// getters and the menu check all rely on them, so a change to one alters the meaning of data
// already built for that type.
bool Item_TypeHasTextData(int type)
{
    return type == 1 || (type >= 3 && type <= 5) || (type >= 7 && type <= 16) || type == 18 || type == 20 ||
           type == 22 || type == 30;
}

// Types 19 and 21 are here but have no text data, so their focus data hangs directly on the item;
// types 1, 15 and 18 have text but no focus data.
bool Item_TypeHasFocusData(int type)
{
    return (type >= 3 && type <= 5) || (type >= 7 && type <= 14) || type == 16 || (type >= 19 && type <= 22) ||
           type == 30;
}

// Each type here must also be in the focus list, because the edit record is reached through the
// focus data.
bool Item_TypeHasEditData(int type)
{
    return type == 5 || (type >= 7 && type <= 9) || (type >= 12 && type <= 14) || type == 16 || type == 30;
}

// Wider than the test in Item_GetOwnerDrawData: of these types only ITEM_TYPE_OWNERDRAW stores an
// expression as its type data.
bool Item_IsOwnerDrawType(int type)
{
    return type == ITEM_TYPE_OWNERDRAW || type == 18 || type == ITEM_TYPE_FOCUS_AREA || type == ITEM_TYPE_OD_BUTTON;
}

bool Item_IsEditFieldType(int type)
{
    return type == ITEM_TYPE_EDITFIELD || type == ITEM_TYPE_NUMERICFIELD || type == ITEM_TYPE_VALIDFILEFIELD ||
           type == ITEM_TYPE_UPREDITFIELD || type == ITEM_TYPE_DECIMALFIELD;
}

// The getters and the menu check read null pointers and zero counts as "not set", so new records
// start zeroed.
static void *Item_AllocZeroed(int size)
{
    void *block = UI_Alloc(size, 4);
    std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

// The record behind the focus data of a type: edit, choice, enum or list box data.
static void *Item_AllocFocusTypeData(int type)
{
    if (Item_TypeHasEditData(type)) {
        editFieldDef *edit = static_cast<editFieldDef *>(Item_AllocZeroed(sizeof(editFieldDef)));
        // Yes/no, bind and slider items use the same record but take no typed text, so their paint
        // limit stays 0.
        if (Item_IsEditFieldType(type))
            edit->maxPaintChars = 256;
        return edit;
    }
    if (type == ITEM_TYPE_MULTI || type == ITEM_TYPE_PROFILE_MULTI)
        return Item_AllocZeroed(sizeof(multiDef));
    if (type == ITEM_TYPE_DVARENUM)
        return Item_AllocZeroed(sizeof(enumDvarDef));
    if (type == ITEM_TYPE_LISTBOX)
        return Item_AllocZeroed(sizeof(listBoxDef));
    return nullptr;
}

namespace {

// The fast-file loader does not read a decimal field's type data: the menu check keeps it only
// when this process made it.
constexpr int kMaxMadeDecimalData = 512;
// These addresses are only compared, never followed.
const void *s_madeDecimalData[kMaxMadeDecimalData];
int s_madeDecimalDataCount = 0;

} // namespace

bool Item_IsMadeDecimalData(const void *data)
{
    for (int i = 0; data && i < s_madeDecimalDataCount; ++i) {
        if (s_madeDecimalData[i] == data)
            return true;
    }
    return false;
}

// Belongs with the release of the menus' memory: an old address left in the list could match
// unrelated data placed there later.
void Item_ResetMadeDecimalData()
{
    s_madeDecimalDataCount = 0;
}

// The first type wins. A second call with the same type does nothing, and one with another type
// prints a message and keeps the existing records. A type with neither text nor focus data leaves
// typeData null, so a later call can still set it up.
void Item_SetupTypeData(ItemDef *item, int type)
{
    if (item->typeData.data) {
        if (type != item->dataType)
            Com_Printf(CON_CHANNEL_UI,
                       "Attempting to change type from %d to %d.\nMove the type definition higher up in the itemDef.\n",
                       item->dataType, type);
        return;
    }
    item->dataType = type;
    if (type == ITEM_TYPE_IMAGE || type == ITEM_TYPE_OWNERDRAW) {
        item->typeData.data = Item_AllocZeroed(sizeof(ExpressionStatement));
        return;
    }
    focusItemDef *focus = nullptr;
    if (Item_TypeHasFocusData(type)) {
        focus = static_cast<focusItemDef *>(Item_AllocZeroed(sizeof(focusItemDef)));
        focus->focusTypeData.data = Item_AllocFocusTypeData(type);
    }
    if (Item_TypeHasTextData(type)) {
        textDef *text = static_cast<textDef *>(Item_AllocZeroed(sizeof(textDef)));
        text->textScale = 0.55f;
        // The message-window record and the focus pointer are alternatives in textTypeData, so the
        // type decides which one is stored. For a text type without focus data the pointer stored
        // is null.
        if (type == ITEM_TYPE_GAME_MESSAGE_WINDOW)
            text->textTypeData.gameMsgDef = Item_AllocZeroed(sizeof(gameMsgWindowDef));
        else
            text->textTypeData.focusItem = focus;
        item->typeData.text = text;
    } else {
        item->typeData.blankButtonDef = focus;
    }
    // Data made after the list is full is still attached to the item, but Item_IsMadeDecimalData
    // then answers false for it.
    if (type == ITEM_TYPE_DECIMALFIELD && s_madeDecimalDataCount < kMaxMadeDecimalData)
        s_madeDecimalData[s_madeDecimalDataCount++] = item->typeData.data;
}

// Trusts dataType, not type: that is the type the records were built for. The menu check sets it
// for items from a fast file.
textDef *Item_GetTextDef(ItemDef *item)
{
    return item && item->typeData.data && Item_TypeHasTextData(item->dataType) ? item->typeData.text : nullptr;
}

focusItemDef *Item_GetFocusDef(ItemDef *item)
{
    if (!item || !item->typeData.data || !Item_TypeHasFocusData(item->dataType))
        return nullptr;
    // Where the focus data hangs depends on the type: for type 20 it lies behind the text data,
    // for type 19 typeData points straight at it.
    if (Item_TypeHasTextData(item->dataType))
        return item->typeData.text->textTypeData.focusItem;
    return item->typeData.blankButtonDef;
}

editFieldDef *Item_GetEditFieldDef(ItemDef *item)
{
    focusItemDef *focus = Item_GetFocusDef(item);
    if (!focus || !Item_TypeHasEditData(item->dataType)) {
        Com_Printf(CON_CHANNEL_UI, "Menu Error: Expecting type: ITEM_TYPE_EDITFIELD, ITEM_TYPE_NUMERICFIELD, "
                                   "ITEM_TYPE_DECIMALFIELD, ITEM_TYPE_VALIDFILEFIELD, ITEM_TYPE_UPREDITFIELD, "
                                   "ITEM_TYPE_YESNO, ITEM_TYPE_BIND, ITEM_TYPE_SLIDER\n");
        return nullptr;
    }
    return static_cast<editFieldDef *>(focus->focusTypeData.editField);
}

// Prints nothing on a mismatch, unlike the getters for edit fields and list boxes, so a caller can
// try one multi type and then the other, as the menu check does.
static multiDef *Item_GetMultiOfType(ItemDef *item, int type)
{
    focusItemDef *focus = Item_GetFocusDef(item);
    return focus && item->dataType == type ? focus->focusTypeData.multi : nullptr;
}

multiDef *Item_GetMultiDef(ItemDef *item)
{
    return Item_GetMultiOfType(item, ITEM_TYPE_MULTI);
}

multiDef *Item_GetProfileMultiDef(ItemDef *item)
{
    return Item_GetMultiOfType(item, ITEM_TYPE_PROFILE_MULTI);
}

listBoxDef *Item_GetListBoxDef(ItemDef *item)
{
    focusItemDef *focus = Item_GetFocusDef(item);
    if (!focus || item->dataType != ITEM_TYPE_LISTBOX) {
        Com_Printf(CON_CHANNEL_UI, "Menu Error: Expecting type: ITEM_TYPE_LISTBOX\n");
        return nullptr;
    }
    return focus->focusTypeData.listBox;
}

// An item that is no list box gives -1 and prints a message, so the result needs a check before it
// is used as a divisor or a size.
float Item_GetListBoxElementHeight(ItemDef *item)
{
    const listBoxDef *list = Item_GetListBoxDef(item);
    return list ? list->elementHeight : -1.0f;
}

// Copies the rectangle into the item's text data and returns that stored copy, or null for an item
// without text data.
rectDef *Item_SetTextRectForContext(int contextIndex, ItemDef *item, const rectDef *rect)
{
    ASSERT(contextIndex == 0);
    ASSERT(rect->horzAlign >= 0 && rect->horzAlign <= 10 && rect->vertAlign >= 0 && rect->vertAlign <= 10);
    textDef *text = Item_GetTextDef(item);
    if (!text)
        return nullptr;
    text->textRect[contextIndex] = *rect;
    return &text->textRect[contextIndex];
}

enumDvarDef *Item_GetEnumDvarDef(ItemDef *item)
{
    focusItemDef *focus = Item_GetFocusDef(item);
    if (!focus || item->dataType != ITEM_TYPE_DVARENUM) {
        Com_Printf(CON_CHANNEL_UI, "Menu Error: Expecting type: ITEM_TYPE_DVARENUM\n");
        return nullptr;
    }
    return focus->focusTypeData.enumDvar;
}

gameMsgWindowDef *Item_GetGameMsgWindowDef(ItemDef *item)
{
    textDef *text = Item_GetTextDef(item);
    if (!text || item->dataType != ITEM_TYPE_GAME_MESSAGE_WINDOW) {
        Com_Printf(CON_CHANNEL_UI, "Menu Error: Expecting type: ITEM_TYPE_GAME_MESSAGE_WINDOW\n");
        return nullptr;
    }
    return static_cast<gameMsgWindowDef *>(text->textTypeData.gameMsgDef);
}

// The expression takes the place of text and focus data in the union, so reading it for another
// type would misinterpret their records.
ExpressionStatement *Item_GetOwnerDrawData(ItemDef *item)
{
    if (!item || !item->typeData.data || item->dataType != ITEM_TYPE_OWNERDRAW) {
        Com_Printf(CON_CHANNEL_UI, "Menu Error: Expecting type: ITEM_TYPE_OWNERDRAW\n");
        return nullptr;
    }
    return item->typeData.ownerDrawDef;
}

// Compares the value of the dvar named by dvarTest with the list in enableDvar, ignoring case. The
// flags under flagMask say whether a match enables or disables the item; without a list or a dvar
// name it is enabled.
bool Item_IsEnabledByDvar(const ItemDef *item, int flagMask)
{
    if (!item->enableDvar || !item->dvarTest || !*item->dvarTest)
        return true;
    const dvar_t *dvar = Dvar_FindByName(item->dvarTest);
    // A missing dvar counts as an empty value, which no token can match because an empty token
    // ends the loop.
    const char *value = dvar ? Dvar_DisplayableValue(dvar) : "";
    const char *cursor = item->enableDvar;
    bool match = false;
    // The loop is left by break only, so the session begun here is closed on every path.
    Com_BeginParseSession("Item_IsEnabledByDvar");
    for (;;) {
        const char *token = Com_ParseOnLine(&cursor);
        if (!token || !*token)
            break;
        if (!std::strcmp(token, ";"))
            continue;
        if (!I_stricmp(token, value)) {
            match = true;
            break;
        }
    }
    Com_EndParseSession();
    // With the list "1 ; 2" and a flag under the mask set, the value "2" gives true and "3" gives
    // false. With no such flag set the answers swap.
    return match ? (item->dvarFlags & flagMask) != 0 : (item->dvarFlags & flagMask) == 0;
}

// Pairs with Item_RestoreState, and both must cover the same fields. For an item without text
// data, state->textScale is left as it was.
void Item_SaveState(ItemDef *item, ItemAnimState *state)
{
    state->rect = item->window.rectClient;
    state->borderSize = item->window.borderSize;
    std::memcpy(state->foreColor, item->window.foreColor, sizeof(state->foreColor));
    std::memcpy(state->backColor, item->window.backColor, sizeof(state->backColor));
    std::memcpy(state->borderColor, item->window.borderColor, sizeof(state->borderColor));
    std::memcpy(state->outlineColor, item->window.outlineColor, sizeof(state->outlineColor));
    state->rotation = item->window.rotation;
    if (textDef *text = Item_GetTextDef(item))
        state->textScale = text->textScale;
}

void Item_RestoreState(ItemDef *item, const ItemAnimState *state)
{
    item->window.rectClient = state->rect;
    item->window.borderSize = state->borderSize;
    std::memcpy(item->window.foreColor, state->foreColor, sizeof(state->foreColor));
    std::memcpy(item->window.backColor, state->backColor, sizeof(state->backColor));
    std::memcpy(item->window.borderColor, state->borderColor, sizeof(state->borderColor));
    std::memcpy(item->window.outlineColor, state->outlineColor, sizeof(state->outlineColor));
    item->window.rotation = state->rotation;
    if (textDef *text = Item_GetTextDef(item))
        text->textScale = state->textScale;
}

// Reading one byte further is within the text: a '^' is not the terminator, so at worst the next
// byte is.
static bool UI_IsColorCodeAt(const char *text, int position)
{
    return text[position] == '^' && std::isdigit(static_cast<unsigned char>(text[position + 1]));
}

// Returns the number of bytes of the letter at the position, and 0 at the end of the text.
int UI_LetterLengthAt(const char *text, int position)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text + position);
    if (!p[0])
        return 0;
    int length = 1;
    // The third byte is read only when the second is not the terminator, so a short text is not
    // overrun.
    SEH_DecodeLetter(p[0], p[1], p[1] ? p[2] : 0, &length);
    // A sequence the text cuts short is its bytes one by one.
    for (int i = 1; i < length; ++i) {
        // The terminator is no continuation byte either, so the check also stops at the end of the
        // text.
        if ((p[i] & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

// Steps back over at most two continuation bytes, then measures forward to confirm. For E2 82 AC
// before position 3, start goes from 2 to 0 and the length is 3, so the result is 0. If the
// lengths disagree, the cursor moves back a single byte.
int UI_LetterStartBefore(const char *text, int position)
{
    if (position <= 0)
        return 0;
    int start = position - 1;
    while (start > 0 && position - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return UI_LetterLengthAt(text, start) == position - start ? start : position - 1;
}

// Positive steps go right, negative ones left; a color code counts as one step. In "^1a" from
// position 0, one step leads to 2 and two steps to 3. Zero steps only bring the stored position
// back into range.
int Item_EditCursorMove(int contextIndex, ItemDef *item, const char *text, int steps)
{
    ASSERT(contextIndex == 0);
    editFieldDef *edit = Item_GetEditFieldDef(item);
    if (!edit || !text)
        return 0;
    const int length = static_cast<int>(std::strlen(text));
    // The text may have become shorter since the position was stored, so it is clamped before it
    // is used as an index.
    int position = edit->cursorPos[0] < 0 ? 0 : (edit->cursorPos[0] > length ? length : edit->cursorPos[0]);
    for (; steps > 0 && position < length; --steps)
        position += UI_IsColorCodeAt(text, position) ? 2 : UI_LetterLengthAt(text, position);
    for (; steps < 0 && position > 0; ++steps)
        position = position >= 2 && UI_IsColorCodeAt(text, position - 2) ? position - 2
                                                                          : UI_LetterStartBefore(text, position);
    edit->cursorPos[0] = position;
    return position;
}

// The view is half open: with start 5 and 10 visible rows, rows 5 to 14 are in view and 15 is not.
bool Item_ListBoxCursorInView(int contextIndex, ItemDef *item)
{
    ASSERT(contextIndex == 0);
    const listBoxDef *list = Item_GetListBoxDef(item);
    if (!list)
        return false;
    const int row = list->cursorPos[0];
    const int start = list->startPos[0];
    return row >= start && row < start + ListBox_VisibleRows(contextIndex, contextIndex, item);
}

UiGameTypeScripts g_uiGameTypeScripts;

namespace {

// The description file: up to three tokens, the display name, the second name and the
// description (the folder listing reads the display name alone); the internal name stands for
// each one it lacks.
void UI_ReadGameTypeDescription(UiGameTypeScript *entry, const char *path, int fieldCount)
{
    const char *text = Com_LoadRawTextFile(path);
    const char *p = text;
    char *fields[] = {entry->displayName, entry->secondName, entry->description};
    const size_t sizes[] = {sizeof(entry->displayName), sizeof(entry->secondName), sizeof(entry->description)};
    for (int i = 0; i < fieldCount; ++i) {
        const char *token = p ? Com_Parse(&p) : "";
        // The token is copied at once because the next Com_Parse reuses its buffer. A missing file
        // leaves p null, so every requested field gets the internal name.
        I_strlcpy(fields[i], token[0] ? token : entry->internalName, static_cast<int>(sizes[i]));
    }
    if (text)
        Com_UnloadRawTextFile(text);
}

bool UI_AddGameTypeScript(const char *name, const char *folder, int fieldCount)
{
    UiGameTypeScripts &list = g_uiGameTypeScripts;
    // Entry 0 is never a script, hence the message names one less than the array size.
    if (list.count >= UI_MAX_GAMETYPE_SCRIPTS) {
        Com_Printf(CON_CHANNEL_UI, "Too many game type scripts found! Only loading the first %i\n",
                   UI_MAX_GAMETYPE_SCRIPTS - 1);
        return false;
    }
    UiGameTypeScript &entry = list.entries[list.count++];
    entry = {};
    I_strlcpy(entry.internalName, name, sizeof(entry.internalName));
    char path[MAX_QPATH];
    I_snprintf(path, sizeof(path), "maps/mp/%s/%s.txt", folder, name);
    UI_ReadGameTypeDescription(&entry, path, fieldCount);
    // Copied only after the description has been read, so both lists hold the finished texts.
    // feederCount starts at 1 like count and grows in step with it.
    list.feederEntries[list.feederCount++] = entry;
    return true;
}

} // namespace

void UI_LoadGameTypeScripts()
{
    UiGameTypeScripts &list = g_uiGameTypeScripts;
    list = {};
    // The scripts start at entry 1 and entry 0 stays blank, so a count of 1 below means that none
    // was found.
    list.count = list.feederCount = 1;
    if (IsFastFileLoad()) {
        const char *folder = Com_SessionMode_IsZombiesGame() ? "gametypes_zm" : "gametypes";
        char listPath[MAX_QPATH];
        I_snprintf(listPath, sizeof(listPath), "maps/mp/%s/_gametypes.txt", folder);
        Com_ListGameTypeScriptsFromFile(listPath, [folder](const char *name) { return UI_AddGameTypeScript(name, folder, 3); });
    } else {
        // From the folder only the display name is read; the second name and the description stay
        // empty.
        Com_ListGameTypeScriptsInFolder("maps/mp/gametypes",
                                        [](const char *name) { return UI_AddGameTypeScript(name, "gametypes", 1); });
    }
    // The scripts are game data: without any the menus show no game type, the client goes on.
    if (list.count <= 1)
        Com_PrintError(CON_CHANNEL_UI, "No game type scripts found in %sgametypes folder\n", "maps/mp/");
}

// False means that the line has no further token, and *out is then untouched. A token that is not
// a number still returns true, with 0 in *out.
bool UI_ParseFloatOnLine(const char **text, float *out)
{
    if (!text || !*text)
        return false;
    const char *token = Com_ParseOnLine(text);
    if (!token || !*token)
        return false;
    // Text that is no number reads as 0, as the C library reads it; so does an infinite one.
    const float value = static_cast<float>(std::atof(token));
    *out = std::isfinite(value) ? value : 0.0f;
    return true;
}

// Accepts printable ASCII without the listed characters, and needs at least one that is not a
// space: "My class" passes, three spaces do not. Reading bytes as unsigned makes those above 127
// fail the range test.
bool UI_IsValidText(const char *text)
{
    if (!text || !*text)
        return false;
    bool content = false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        const unsigned char c = *p;
        if (c < 32 || c >= 127 || c == '"' || c == '%' || c == ';' || c == '@' || c == '\\' || c == '^' || c == '{' ||
            c == '}')
            return false;
        if (c != ' ')
            content = true;
    }
    return content;
}

const char *UI_LoadingDots()
{
    static const char *const kDots[] = {"   ", ".  ", ".. ", "..."};
    // Each picture lasts 500 ms and the cycle 2 seconds: at 1700 ms the index is 3, "...". The
    // unsigned cast keeps the index in range if the millisecond count is negative.
    return kDots[(static_cast<uint32_t>(Sys_Milliseconds()) / 500) % 4];
}

void UI_ListMenus_f()
{
    Menus_PrintLoaded(UI_GetContext(0));
}

// Scales the draw to 0 up to rowCount - 1: with 10 rows the largest draw gives 9. The product is
// taken in 64 bits so that a large table cannot overflow it, and no rows gives 0.
int UI_PickStringTableRow(int random15, int rowCount)
{
    // rand / RAND_MAX would reach the row count itself for the largest draw.
    return static_cast<int>(static_cast<int64_t>(random15) * rowCount / (I_RAND_MAX + 1));
}

void UI_SelectStringTableEntryInDvar_f()
{
    if (G_IsConnectingPaths())
        return;
    // The count includes the command's own name, so 4 means three arguments.
    if (Cmd_Argc() < 4) {
        Com_Printf(CON_CHANNEL_SYSTEM, "usage: selectStringTableEntryInDvar <tableFileName> <columnNum> <dvarName>");
        return;
    }
    const StringTable *table = nullptr;
    StringTable_GetAsset(Cmd_Argv(1), &table);
    const int rows = table ? StringTable_GetRowCount(table) : 0;
    // Seeded from the clock on each call, so two calls within the same millisecond pick the same
    // row.
    I_srand(static_cast<uint32_t>(Sys_Milliseconds()));
    const int row = UI_PickStringTableRow(I_rand(), rows);
    // A missing or empty table stores an empty text in the dvar; row 0 is not read then.
    const char *value = table && rows > 0 ? StringTable_GetColumnValueForRow(table, row, std::atoi(Cmd_Argv(2))) : "";
    const char *name = Cmd_Argv(3);
    // An existing dvar is set from text and so keeps its type; an unknown name becomes a new
    // string dvar.
    if (Dvar_FindByName(name))
        Dvar_SetFromStringByName(name, value ? value : "");
    else
        Dvar_RegisterString(name, value ? value : "", 0x4000, "External Dvar");
}

// Shares equal texts like String_Alloc, but its copies do not depend on the hunk. The hash keeps
// case: "a" gives 5381 * 33 + 97 = 177670, bucket 1542.
const char *UI_StringAlloc(const char *text)
{
    ASSERT(Sys_IsMainThread());
    if (!text)
        return nullptr;
    if (!text[0])
        return "";
    uint32_t hash = 5381;
    for (const char *p = text; *p; ++p)
        hash = hash * 33 + static_cast<unsigned char>(*p);
    PooledString **bucket = &s_stringPool[hash % STRING_POOL_HASH_SIZE];
    for (PooledString *s = *bucket; s; s = s->next) {
        if (!strcmp(s->text, text))
            return s->text;
    }
    const int length = static_cast<int>(strlen(text));
    PooledString *s = static_cast<PooledString *>(
        Z_Malloc(static_cast<int>(offsetof(PooledString, text)) + length + 1, "UI_StringAlloc", TRACK_UI));
    memcpy(s->text, text, static_cast<size_t>(length) + 1);
    s->next = *bucket;
    *bucket = s;
    return s->text;
}

// Every pointer that UI_StringAlloc returned for a non-empty text is invalid afterwards, so
// nothing may still use one.
void UI_FreeStringPool()
{
    ASSERT(Sys_IsMainThread());
    // The loop variable refers to the bucket itself: each node is unlinked before it is freed, and
    // the emptied table can be filled again.
    for (PooledString *&bucket : s_stringPool) {
        while (PooledString *s = bucket) {
            bucket = s->next;
            Z_Free(s, TRACK_UI);
        }
    }
}

namespace {

constexpr int kAliasImageTrack = 3;
constexpr int kAliasNameSize = 64;

// The file buffer and the parse session, released on a drop as well.
struct AliasFileScope {
    void *buffer;
    explicit AliasFileScope(void *fileBuffer, const char *fileName) : buffer(fileBuffer)
    {
        Com_BeginParseSession(fileName);
        Com_SetCSVMode(1);
    }
    ~AliasFileScope()
    {
        // Parsing ends before the buffer it reads from is freed.
        Com_EndParseSession();
        FS_FreeFile(buffer);
    }
    // A copy would end the session and free the buffer a second time.
    AliasFileScope(const AliasFileScope &) = delete;
    AliasFileScope &operator=(const AliasFileScope &) = delete;
};

} // namespace

// Each row names an alias and a material: "Icon,hud_icon" registers hud_icon and makes it known as
// "$icon". A missing file only prints a warning, while a bad row raises a drop.
void UI_LoadMaterialAliases(const char *fileName)
{
    if (!fileName || !fileName[0])
        return;
    void *buffer = nullptr;
    if (FS_ReadFile(fileName, &buffer) < 0 || !buffer) {
        Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Could not find '%s'.\n", fileName);
        return;
    }
    AliasFileScope scope(buffer, fileName);
    const char *text = static_cast<const char *>(buffer);
    // The parser sets text to null at the end of the data, which ends the loop.
    while (text) {
        char key[MAX_TOKEN_CHARS];
        // Copied because reading the value overwrites the parser's token buffer.
        I_strlcpy(key, Com_Parse(&text), sizeof(key));
        if (!key[0]) {
            Com_SkipRestOfLine(&text);
            continue;
        }
        const int keyLength = static_cast<int>(strlen(key));
        if (keyLength >= UI_ALIAS_KEY_LIMIT)
            Com_Error(ERR_DROP, "key '%s' is %i > %i characters long", key, keyLength,
                      static_cast<int>(UI_ALIAS_KEY_LIMIT));
        // Read on the same line only, so a row without a value is reported instead of taking the
        // next row's key.
        const char *value = Com_ParseOnLine(&text);
        if (!value[0])
            Com_Error(ERR_DROP, "key '%s' missing value in '%s'\n", key, fileName);
        Material *material = Material_Register(value, kAliasImageTrack, false, 0);
        char alias[kAliasNameSize];
        I_snprintf(alias, sizeof(alias), "$%s", key);
        I_strlwr(alias);
        Material_RegisterAlias(material, alias);
        // Further cells in the row are ignored, so the next key is read from a new line.
        Com_SkipRestOfLine(&text);
    }
}
