/*
 * Shows and changes the values behind menu items: choices, yes/no switches, sliders, key bindings
 * and text fields. The key handlers check focus or edit state, read the current value as text,
 * work out the new one and store it in the item's dvar or, for profile items, in the gamer
 * profile. Painting reads the same value again, so these handlers keep no copy between calls. What
 * does persist is the cursor and scroll offset in a field's edit data, and which item is being
 * edited or is waiting for a key. Binding items turn commands into key names or fixed stick texts.
 */
#include "ui/ui_values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/cl_keys.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_runtime_dvars.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "win32/win_gamepad.h"

namespace {

// Size of the working copy of a field's text and of the label buffers, terminator included, so a
// field holds at most 1023 bytes.
constexpr int kEditTextSize = 1024;
// Inserting stops once the text is 255 bytes long. Overstriking has its own bound, the size of the
// working copy.
constexpr int kInsertLimit = 255;
constexpr int kBindTextSize = 256;
// Held both while key names are gathered for display and while a binding item changes its keys, so
// one does not see the other half done.
constexpr int kKeyBindingLock = 26;
// Lit and dim segments share one colour and differ in alpha alone, 1.0 against 0.2.
constexpr float kSegmentLit[4] = {0.96f, 0.58f, 0.11f, 1.0f};
constexpr float kSegmentDim[4] = {0.96f, 0.58f, 0.11f, 0.2f};

// Null when the item names no dvar or the lookup finds none, so callers test the result before
// using it. The lookup is by name on each call.
const dvar_t *ItemDvar(const ItemDef *item)
{
    return item->dvar ? Dvar_FindByName(item->dvar) : nullptr;
}

// The value as text whatever the dvar's type: a menu names any dvar.
const char *ItemDvarText(const ItemDef *item)
{
    const dvar_t *dvar = ItemDvar(item);
    return dvar ? Dvar_DisplayableValue(dvar) : "";
}

// An item with a null or empty dvar name has nowhere to store a value, and the call does nothing.
void SetItemDvar(const ItemDef *item, const char *value)
{
    if (item->dvar && item->dvar[0])
        Dvar_SetFromStringByName(item->dvar, value);
}

// Text without a leading number gives 0. The finite test also turns "nan", "inf" and numbers too
// large for a float, such as "1e99", into 0, which keeps them out of the slider arithmetic.
float TextNumber(const char *text)
{
    const float value = static_cast<float>(std::atof(text));
    return std::isfinite(value) ? value : 0.0f;
}

// Profile settings are read and written for the controller of local client 0, whichever client the
// caller is working for.
int ItemController()
{
    return Com_LocalClient_GetControllerIndex(0);
}

// A profile multi item, and a slider that names a profile setting, show and change the gamer-
// profile setting of the context's controller; the other value items their dvar.
bool UsesProfileSetting(const ItemDef *item)
{
    return (item->type == ITEM_TYPE_PROFILE_MULTI || item->type == ITEM_TYPE_SLIDER) && item->profileVar &&
           item->profileVar[0];
}

// For a profile setting the result lies in one static buffer that the next such call overwrites.
// Item_Multi_Text holds the pointer across Item_Multi_CurrentIndex, which calls this again; that
// works because the item is the same and the same text is written back.
const char *ItemValueText(const ItemDef *item)
{
    if (!UsesProfileSetting(item))
        return ItemDvarText(item);
    static char text[kBindTextSize];
    // A setting that can't be read shows as an empty text instead of the previous call's
    // leftovers.
    if (!GamerProfile_GetAsText(ItemController(), item->profileVar, text, sizeof(text)))
        text[0] = 0;
    return text;
}

// Writes to the same place ItemValueText reads from, so a stored value is what the next paint
// shows.
void SetItemValue(const ItemDef *item, const char *value)
{
    if (UsesProfileSetting(item))
        GamerProfile_SetFromText(value, ItemController(), item->profileVar, -1);
    else
        SetItemDvar(item, value);
}


// An item whose type changed after its type data was made keeps the first data: ask only for
// the data it has.
multiDef *MultiData(ItemDef *item)
{
    if (item->dataType != item->type)
        return nullptr;
    if (item->type == ITEM_TYPE_MULTI)
        return Item_GetMultiDef(item);
    if (item->type == ITEM_TYPE_PROFILE_MULTI)
        return Item_GetProfileMultiDef(item);
    return nullptr;
}

// Both the present type and the type the data was made for must carry edit data, but they need not
// be equal: a field changed from one edit type to another keeps its data. Null tells callers to
// leave the item alone.
editFieldDef *EditData(ItemDef *item)
{
    return Item_TypeHasEditData(item->type) && Item_TypeHasEditData(item->dataType) ? Item_GetEditFieldDef(item)
                                                                                     : nullptr;
}

// The dvar whose list of names supplies the choices. It is named by the type data and may differ
// from item->dvar, which stores the chosen value.
const dvar_t *EnumDvar(ItemDef *item)
{
    const enumDvarDef *def =
        item->type == ITEM_TYPE_DVARENUM && item->dataType == ITEM_TYPE_DVARENUM ? Item_GetEnumDvarDef(item) : nullptr;
    return def && def->enumDvarName ? Dvar_FindByName(def->enumDvarName) : nullptr;
}

// Brings the count into 0..MULTI_DEF_STRINGS, so loops over the choice arrays stay inside them
// whatever the menu data says.
int MultiCount(const multiDef *multi)
{
    return multi->count < 0 ? 0 : (multi->count > MULTI_DEF_STRINGS ? MULTI_DEF_STRINGS : multi->count);
}

// The ends may be given in either order. With minVal 10 and maxVal 0, low is 0 and high is 10, so
// 12 becomes 10 and -3 becomes 0.
float SliderRangeValue(const editFieldDef *edit, float value)
{
    const float low = edit->minVal < edit->maxVal ? edit->minVal : edit->maxVal;
    const float high = edit->minVal < edit->maxVal ? edit->maxVal : edit->minVal;
    return value < low ? low : (value > high ? high : value);
}

// The low two bits of the alignment mode place the bar: 1 adds half of the width left over beside
// it, 2 adds all of it, and other values keep it at the left. Without a text definition it also
// starts at the left edge. Painting, thumb and cursor handling share this position and must agree
// on it.
float SliderBarX(ItemDef *item)
{
    const textDef *text = Item_GetTextDef(item);
    float x = item->window.rect.x + (text ? text->textAlignX : 0.0f);
    const int horizontal = text ? text->textAlignMode & 3 : 0;
    if (horizontal == 1)
        x += (item->window.rect.w - SLIDER_WIDTH) * 0.5f;
    else if (horizontal == 2)
        x += item->window.rect.w - SLIDER_WIDTH;
    return x;
}

// Bits 4 and 8 hold the vertical alignment: 8 centres the bar, 12 puts it at the bottom, and 0 or
// 4 leave it at the top.
float SliderBarY(ItemDef *item)
{
    const textDef *text = Item_GetTextDef(item);
    float y = item->window.rect.y + (text ? text->textAlignY : 0.0f);
    const int vertical = text ? text->textAlignMode & 12 : 0;
    if (vertical == 8)
        y += (item->window.rect.h - SLIDER_HEIGHT) * 0.5f;
    else if (vertical == 12)
        y += item->window.rect.h - SLIDER_HEIGHT;
    return y;
}

// "%g" keeps six significant digits, so 0.1234567 is stored as "0.123457". A value read back may
// therefore differ slightly from the one computed.
void StoreNumber(ItemDef *item, float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    SetItemValue(item, text);
}

// The value text starts after the label's text rectangle.
void PaintValueText(UiContext *dc, ItemDef *item, int localClientNum, const char *value)
{
    float colour[4];
    Item_TextColor(dc, item, colour);
    Item_Text_Paint(dc, item, localClientNum);
    char label[kEditTextSize];
    Item_GetDisplayText(localClientNum, item, label, sizeof(label));
    // The rectangle is measured for this context before it is read, so the value's offset follows
    // the label as it is now, translated text included.
    Item_SetTextRect(item, localClientNum, dc->contextIndex, label);
    const rectDef *r = Item_GetTextRect(item, dc->contextIndex);
    // Eight units separate label and value. With no label the value starts at the item's own text
    // position, without the gap.
    const float offset = label[0] && r ? r->w + 8.0f : 0.0f;
    Item_DrawTextAt(dc, item, localClientNum, value, offset, colour);
}

bool IsWordChar(int c)
{
    return std::isalnum(c) || c == '_';
}

// Moves the menu's cursor and lets editing follow it. Landing on another edit field starts editing
// there; landing on another kind of item, or on none, stops editing. If the cursor comes back to
// the same item, editing simply goes on.
void MoveToNextItem(int localClientNum, UiContext *dc, ItemDef *item, bool forward)
{
    MenuDef *menu = item->parent;
    if (!menu)
        return;
    ItemDef *next = forward ? Menu_SetNextCursorItem(localClientNum, dc, menu, 1)
                            : Menu_SetPrevCursorItem(localClientNum, dc, menu);
    if (next && next != item && Item_IsEditFieldType(next->type))
        Item_StartEditing(localClientNum, dc, next);
    else if (next != item)
        UI_StopEditing();
}

// One character into the text at the cursor; false when the field refuses it.
bool InsertCharacter(int localClientNum, UiContext *dc, ItemDef *item, editFieldDef *edit, char *text, int c)
{
    // Here a refused character is swallowed by returning true, while the numeric and decimal
    // fields return false, which the caller reports as a key not handled.
    if (item->type == ITEM_TYPE_VALIDFILEFIELD && !IsWordChar(c))
        return true;
    if (item->type == ITEM_TYPE_NUMERICFIELD && !std::isdigit(c))
        return false;
    // A decimal field takes the locale's separator and keeps it as '.'.
    if (item->type == ITEM_TYPE_DECIMALFIELD) {
        if (c == Com_GetDecimalSeparator())
            c = '.';
        else if (!std::isdigit(c))
            return false;
    }
    if (item->type == ITEM_TYPE_UPREDITFIELD)
        c = std::toupper(c);
    // While this setting is on, the field's index within its menu is stored in
    // "ui_prevTextEntryBox" as soon as a character passes the filters, even if the length limits
    // below then drop it.
    if (ui_dvars::IgnoreMousePos() && item->parent) {
        for (int i = 0; i < item->parent->itemCount; ++i) {
            if (item->parent->items[i] == item)
                Dvar_SetFromStringByName("ui_prevTextEntryBox", va("%i", i));
        }
    }
    const int length = static_cast<int>(std::strlen(text));
    // A reference into the edit data: changing it moves the field's real cursor, which the
    // scrolling and jump code below relies on.
    int &cursor = edit->cursorPos[0];
    const bool overstrike = Key_GetOverstrikeMode(localClientNum);
    if (overstrike) {
        // The character and the terminator after it must fit the copy whatever maxChars says.
        if (cursor >= kEditTextSize - 1)
            return true;
        // The field is already full at the cursor, so the typed character is dropped; at most it
        // moves editing on to the next item.
        if (edit->maxChars && cursor >= edit->maxChars) {
            if (edit->maxCharsGotoNext)
                MoveToNextItem(localClientNum, dc, item, true);
            return true;
        }
    } else {
        if (length >= kInsertLimit || (edit->maxChars && length >= edit->maxChars))
            return true;
        // The byte count takes in the terminator. With "abcd" and the cursor at 1, the four bytes
        // "bcd" and the zero shift one place right, leaving a gap at 1.
        std::memmove(text + cursor + 1, text + cursor, length - cursor + 1);
    }
    text[cursor] = static_cast<char>(c);
    // Overstriking replaces a byte inside the text but appends at its end, where the old
    // terminator has just been overwritten and a new one is needed.
    if (overstrike && cursor == length)
        text[cursor + 1] = 0;
    SetItemDvar(item, text);
    cursor++;
    EditField_ScrollToCursor(item);
    // The character that fills the field also moves on: with maxChars 4, typing the fourth brings
    // the cursor to 4 and jumps. This comes after the store, so the finished text is in the dvar
    // before editing leaves the item.
    if (edit->maxChars && edit->maxCharsGotoNext && cursor >= edit->maxChars)
        MoveToNextItem(localClientNum, dc, item, true);
    return true;
}

// Handles the keys that move the cursor, delete ahead of it or switch overstrike mode. False means
// the key is none of these, and the caller goes on to its item navigation. The text is the
// caller's working copy, so a deletion has to be stored in the dvar here.
bool HandleEditMovement(ItemDef *item, editFieldDef *edit, char *text, int key, int localClientNum)
{
    const int length = static_cast<int>(std::strlen(text));
    int &cursor = edit->cursorPos[0];
    switch (key) {
    case K_LEFTARROW:
    case K_KP_LEFTARROW:
        Item_EditCursorMove(0, item, text, -1);
        break;
    case K_RIGHTARROW:
    case K_KP_RIGHTARROW:
        Item_EditCursorMove(0, item, text, 1);
        break;
    case K_INS:
    case K_KP_INS:
        Key_SetOverstrikeMode(localClientNum, !Key_GetOverstrikeMode(localClientNum));
        break;
    case K_DEL:
    case K_KP_DEL:
        if (cursor < length) {
            // A letter can take several bytes, and all of them go at once so that no partial
            // letter stays behind. With length 5, cursor 1 and a two-byte letter, 5 - 1 - 2 + 1 =
            // 3 bytes move down: the two that follow and the terminator.
            const int bytes = UI_LetterLengthAt(text, cursor);
            std::memmove(text + cursor, text + cursor + bytes, length - cursor - bytes + 1);
            SetItemDvar(item, text);
        }
        break;
    case K_HOME:
    case K_KP_HOME:
        cursor = 0;
        edit->paintOffset = 0;
        break;
    case K_END:
    case K_KP_END:
        // The paint offset is left to EditField_ScrollToCursor below, which moves it just far
        // enough to show the end.
        cursor = length;
        break;
    default:
        return false;
    }
    EditField_ScrollToCursor(item);
    return true;
}

// A key as the player reads it: the translation of the key's display reference, or the key's own
// name when that reference has no translation.
const char *KeyDisplayName(int localClientNum, int key)
{
    const char *reference = Key_KeynumToString(localClientNum, key, true);
    if (const char *text = reference ? SEH_LookupString(reference) : nullptr)
        return text;
    return Key_KeynumToString(localClientNum, key, false);
}

// The display names of the keys bound to a command in a binding set, two joined by the
// translation of "KEY_OR"; the number of keys, an empty text for none.
int KeyNamesOfCommand(int localClientNum, int bindingSet, const char *command, char *out, int size)
{
    // Cleared first, so a command without keys leaves an empty text, which Item_Bind_Text and
    // CommandKeyNames rely on when they try something else.
    out[0] = 0;
    int keys[2];
    char names[2][kBindTextSize] = {};
    int count;
    {
        // Keys and names are both gathered under the lock, and the names are copied into local
        // buffers so that the joined text can be built after it is released.
        const CriticalSectionScope lock(kKeyBindingLock);
        count = Key_GetKeysForCommand(localClientNum, bindingSet, command, keys);
        for (int i = 0; i < count && i < 2; ++i) {
            const char *name = KeyDisplayName(localClientNum, keys[i]);
            I_strlcpy(names[i], name ? name : "", sizeof(names[i]));
        }
    }
    if (count <= 0)
        return 0;
    if (count == 1)
        I_strlcpy(out, names[0], size);
    else
        I_snprintf(out, size, "%s %s %s", names[0], UI_TranslateString("KEY_OR"), names[1]);
    // The lookup may report more keys than the two that are kept, so the result is capped at the
    // number of names in the text.
    return count < 2 ? count : 2;
}

// Never leaves the text blank for want of a key: an unbound command shows the translation of
// "KEY_UNBOUND".
void CommandKeyNames(int localClientNum, int bindingSet, const char *command, char *out, int size)
{
    if (!KeyNamesOfCommand(localClientNum, bindingSet, command, out, size))
        I_strlcpy(out, UI_TranslateString("KEY_UNBOUND"), size);
}

// The name a command's keys are looked up under first, the other name being tried when nothing is
// bound to it; null when the command has no twin.
const char *BindTwinName(int localClientNum, const char *command)
{
    // On a gamepad the twins are one-way, and the one for "+speed_throw" depends on the button
    // layout: layouts 1, 2 and 8 look under "+toggleads_throw" first, the others have no twin.
    if (GPad_IsActive(localClientNum)) {
        if (!std::strcmp(command, "+activate") || !std::strcmp(command, "+reload"))
            return "+usereload";
        if (!std::strcmp(command, "+melee_breath"))
            return "+holdbreath";
        if (!std::strcmp(command, "gocrouch"))
            return "+stance";
        const int buttons = GamerProfile_GetInt(PROFILE_GPAD_BUTTONS_CONFIG, ItemController());
        if (!std::strcmp(command, "+speed_throw") && (buttons == 1 || buttons == 2 || buttons == 8))
            return "+toggleads_throw";
        return nullptr;
    }
    // Keyboard pairs read from left to right. "gocrouch" and "+stance" are listed both ways, while
    // "+toggleads_throw" and "+scores" have no twin of their own.
    static const char *const kPairs[][2] = {
        {"+speed_throw", "+toggleads_throw"},
        {"gocrouch", "+stance"},
        {"+stance", "gocrouch"},
        {"togglescores", "+scores"},
    };
    for (const auto &pair : kPairs) {
        if (!std::strcmp(command, pair[0]))
            return pair[1];
    }
    return nullptr;
}

// The stick and direction commands a gamepad shows as fixed texts; the keyboard shows the keys of
// the commands they stand for.
struct CompositeBind {
    const char *command;
    const char *leftStick;  // the gamepad text with the default stick layout
    const char *rightStick; // the gamepad text with the swapped layouts (1 and 3)
    const char *keyboard;   // the command whose keys the keyboard shows, or a fixed text
    // True when the keyboard text is copied out as it stands; false when it is a command whose
    // keys must be looked up.
    bool keyboardFixed;
};
// The first four rows follow the stick layout. The "+ls" and "+rs" rows name a particular stick,
// so both gamepad columns hold the same text and the layout makes no difference.
constexpr CompositeBind kCompositeBinds[] = {
    {"+moveleft", "^BBUTTON_LS_ANIM_LEFT^", "^BBUTTON_RS_ANIM_LEFT^", "+moveleft", false},
    {"+moveright", "^BBUTTON_LS_ANIM_RIGHT^", "^BBUTTON_RS_ANIM_RIGHT^", "+moveright", false},
    {"+forward", "^BBUTTON_LS_ANIM_UP^", "^BBUTTON_RS_ANIM_UP^", "+forward", false},
    {"+back", "^BBUTTON_LS_ANIM_DOWN^", "^BBUTTON_RS_ANIM_DOWN^", "+back", false},
    {"+lsleft", "^BBUTTON_LS_ANIM_LEFT^", "^BBUTTON_LS_ANIM_LEFT^", "+moveleft", false},
    {"+lsright", "^BBUTTON_LS_ANIM_RIGHT^", "^BBUTTON_LS_ANIM_RIGHT^", "+moveright", false},
    {"+lsup", "^BBUTTON_LS_ANIM_UP^", "^BBUTTON_LS_ANIM_UP^", "+forward", false},
    {"+lsdown", "^BBUTTON_LS_ANIM_DOWN^", "^BBUTTON_LS_ANIM_DOWN^", "+back", false},
    {"+rsleft", "^BBUTTON_RS_ANIM_LEFT^", "^BBUTTON_RS_ANIM_LEFT^", "^BMOUSE_ANIM_LEFT^", true},
    {"+rsright", "^BBUTTON_RS_ANIM_RIGHT^", "^BBUTTON_RS_ANIM_RIGHT^", "^BMOUSE_ANIM_RIGHT^", true},
    {"+rsup", "^BBUTTON_RS_ANIM_UP^", "^BBUTTON_RS_ANIM_UP^", "^BMOUSE_ANIM_UP^", true},
    {"+rsdown", "^BBUTTON_RS_ANIM_DOWN^", "^BBUTTON_RS_ANIM_DOWN^", "^BMOUSE_ANIM_DOWN^", true},
};

// The keys of several commands joined by ",".
void JoinedKeyNames(int localClientNum, int bindingSet, const char *const *commands, int count, char *out, int size)
{
    out[0] = 0;
    for (int i = 0; i < count; ++i) {
        char keys[kBindTextSize];
        // A command without keys still contributes the "KEY_UNBOUND" text, so the list keeps one
        // entry per command and the positions keep their meaning.
        CommandKeyNames(localClientNum, bindingSet, commands[i], keys, sizeof(keys));
        if (i)
            I_strncat(out, size, ",");
        I_strncat(out, size, keys);
    }
}

// The fixed text of a composite command; false for any other command.
bool CompositeBindText(int localClientNum, int bindingSet, const char *command, char *out, int size)
{
    // Tries the whole-stick and action-slot commands first, then the table of single directions.
    // On true the text is complete; on false the output is untouched and the caller looks up
    // ordinary keys.
    const bool gamepad = GPad_IsActive(localClientNum);
    const int layout = GamerProfile_GetInt(PROFILE_GPAD_STICKS_CONFIG, ItemController());
    const char *stick = nullptr;
    if (!std::strcmp(command, "+movestick") || !std::strcmp(command, "+strafestick")) {
        const bool strafe = command[1] == 's';
        // Layout 0 has both movement and strafing on the left stick and layout 3 has both on the
        // right. Layouts 1 and 2 split them: in 1 movement is left and strafing right, in 2 the
        // reverse.
        const bool left = strafe ? (layout == 0 || layout == 2) : (layout == 0 || layout == 1);
        stick = left ? "PLATFORM_LEFT_STICK" : "PLATFORM_RIGHT_STICK";
        if (!gamepad) {
            static const char *const kMoves[] = {"+forward", "+back", "+moveleft", "+moveright"};
            // Strafing uses the last two entries of the list, "+moveleft" and "+moveright";
            // movement uses all four.
            JoinedKeyNames(localClientNum, bindingSet, strafe ? kMoves + 2 : kMoves, strafe ? 2 : 4, out, size);
            return true;
        }
    } else if (!std::strcmp(command, "+lookstick")) {
        // Looking takes the stick that "+movestick" does not: right for layouts 0 and 1, left
        // otherwise.
        stick = (layout == 0 || layout == 1) ? "PLATFORM_RIGHT_STICK" : "PLATFORM_LEFT_STICK";
        if (!gamepad)
            stick = "MENU_MOUSE_LOOK";
    } else if (!std::strcmp(command, "+actionslots")) {
        if (gamepad) {
            I_strlcpy(out, "^BBUTTON_LUI_DPAD_ALL^", size);
        } else {
            static const char *const kSlots[] = {"+actionslot 1", "+actionslot 2", "+actionslot 4", "+actionslot 3"};
            JoinedKeyNames(localClientNum, bindingSet, kSlots, 4, out, size);
        }
        return true;
    }
    if (stick) {
        I_strlcpy(out, UI_TranslateString(stick), size);
        return true;
    }
    for (const CompositeBind &bind : kCompositeBinds) {
        if (std::strcmp(command, bind.command) != 0)
            continue;
        if (gamepad)
            I_strlcpy(out, layout == 1 || layout == 3 ? bind.rightStick : bind.leftStick, size);
        else if (bind.keyboardFixed)
            I_strlcpy(out, bind.keyboard, size);
        else
            CommandKeyNames(localClientNum, bindingSet, bind.keyboard, out, size);
        return true;
    }
    return false;
}

// Draws ten segments, 9 units wide and 10 apart, lit up to the thumb. With the bar at 100 and the
// thumb at 125, the segments at 100 and 110 are lit, the one at 120 is split into a lit and a dim
// piece of 4 units each, and those from 130 on are dim.
void Item_Slider_Paint(UiContext *dc, ItemDef *item, int localClientNum)
{
    Item_Text_Paint(dc, item, localClientNum);
    const float x = SliderBarX(item);
    const float y = SliderBarY(item);
    const float thumb = Item_Slider_ThumbPosition(dc, item);
    const rectDef &r = item->window.rect;
    const ScreenPlacement *placement = UI_GetPlacement(dc);
    for (int segment = 0; segment < 10; ++segment) {
        const float sx = x + segment * 10.0f;
        if (sx + 9.0f <= thumb) {
            UI_FillRect(placement, sx, y, 9.0f, SLIDER_HEIGHT, r.horzAlign, r.vertAlign, kSegmentLit);
        } else if (sx >= thumb) {
            UI_FillRect(placement, sx, y, 9.0f, SLIDER_HEIGHT, r.horzAlign, r.vertAlign, kSegmentDim);
        } else {
            UI_FillRect(placement, sx, y, 4.0f, SLIDER_HEIGHT, r.horzAlign, r.vertAlign, kSegmentLit);
            UI_FillRect(placement, sx + 4.0f, y, 4.0f, SLIDER_HEIGHT, r.horzAlign, r.vertAlign, kSegmentDim);
        }
    }
    // The thumb picture is optional; without it the change from lit to dim is the sole mark of the
    // value.
    if (g_uiAssets.sliderThumb)
        UI_DrawRotatedPic(placement, thumb - 4.0f, y + 8.0f, 7.0f, 7.0f, r.horzAlign, r.vertAlign, -90.0f, kSegmentLit,
                          g_uiAssets.sliderThumb);
}

// Paints the label, then the part of the dvar's text that starts at the paint offset. Without edit
// data nothing is drawn, and without a text rectangle or text definition the label alone is.
void Item_TextField_Paint(UiContext *dc, ItemDef *item, int localClientNum)
{
    editFieldDef *edit = EditData(item);
    if (!edit)
        return;
    Item_Text_Paint(dc, item, localClientNum);
    char label[kEditTextSize];
    Item_GetDisplayText(localClientNum, item, label, sizeof(label));
    const rectDef *r = Item_GetTextRect(item, dc->contextIndex);
    const textDef *text = Item_GetTextDef(item);
    if (!r || !text)
        return;
    float colour[4];
    // The pulse needs the parent menu's focus colour, so an item without a parent keeps its plain
    // foreground colour even when focused.
    if ((Window_GetDynamicFlags(0, &item->window) & WF_HASFOCUS) && item->parent)
        UI_PulseColour(item->parent->focusColor, dc->realTime, 75.0f, colour);
    else
        std::memcpy(colour, item->window.foreColor, sizeof(colour));
    const char *value = ItemDvarText(item);
    // A decimal field shows a float dvar's number in plain decimals.
    char number[64];
    const dvar_t *dvar = ItemDvar(item);
    if (item->type == ITEM_TYPE_DECIMALFIELD && dvar && Dvar_GetType(dvar) == DVAR_TYPE_FLOAT) {
        Com_FormatNumber(Dvar_GetFloat(dvar), number, sizeof(number), DVAR_TYPE_FLOAT);
        value = number;
    }
    const int length = static_cast<int>(std::strlen(value));
    // The dvar can change outside the field and become shorter than the offset. An offset of 12
    // into a text of 5 bytes would read past its end, so painting starts at 0 instead.
    const int offset = edit->paintOffset > 0 && edit->paintOffset <= length ? edit->paintOffset : 0;
    // Zero or less means no paint limit of the field's own.
    const int maxPaint = edit->maxPaintChars > 0 ? edit->maxPaintChars : kEditTextSize;
    const float x = r->x + (label[0] ? r->w + 8.0f : 0.0f);
    const Font *font = Item_GetFont(item, dc->contextIndex);
    if (UI_GetEditingItem() == item) {
        // The cursor's shape shows the mode: '_' while overstriking, '|' while inserting. Its
        // position is counted from the first painted byte, so cursor 14 with offset 10 is passed
        // as 4.
        const char cursorChar = Key_GetOverstrikeMode(localClientNum) ? '_' : '|';
        UI_DrawTextWithCursor(UI_GetPlacement(dc), value + offset, maxPaint, font, x, r->y, r->horzAlign, r->vertAlign,
                              text->textScale, colour, edit->cursorPos[0] - offset, cursorChar, text->textStyle);
    } else {
        UI_DrawTextRounded(UI_GetPlacement(dc), value + offset, maxPaint, font, x, r->y, r->horzAlign, r->vertAlign,
                           text->textScale, colour, text->textStyle);
    }
}

} // namespace

// Focus is enough for ordinary keys. A mouse button also needs an active cursor over the item, so
// that a click elsewhere does not change the focused item's value.
bool Item_AcceptsKey(ItemDef *item, const UiContext *dc, int key)
{
    if (!(Window_GetDynamicFlags(0, &item->window) & WF_HASFOCUS))
        return false;
    if (key == K_MOUSE1 || key == K_MOUSE2 || key == K_MOUSE3)
        return dc->cursorActive && Item_ContainsCursor(dc, item);
    return true;
}

// Steps one choice with wrap-around; a key that does not step returns the current index, which
// callers take as nothing to do. Adding count before subtracting keeps the sum from going
// negative: with 4 choices, stepping back from 0 gives (0 + 4 - 1) % 4 = 3. An empty list gives 0.
int Item_NextIndex(int count, int key, int current)
{
    if (count <= 0)
        return 0;
    switch (key) {
    case K_ENTER:
    case K_DPAD_RIGHT:
    case K_APAD_RIGHT:
    case K_RIGHTARROW:
    case K_PGDN:
    case K_MOUSE1:
    case K_MOUSE3:
        return (current + 1) % count;
    case K_DPAD_LEFT:
    case K_APAD_LEFT:
    case K_LEFTARROW:
    case K_PGUP:
    case K_MOUSE2:
        return (current + count - 1) % count;
    default:
        return current;
    }
}

// Compares strings without regard to case and numbers by exact equality. A result of 0 can mean
// the first choice, an empty value or no match at all, so Item_Multi_Text checks the match again
// before it shows a choice.
int Item_Multi_CurrentIndex(ItemDef *item)
{
    const multiDef *multi = MultiData(item);
    if (!multi)
        return 0;
    const char *value = ItemValueText(item);
    if (!value[0])
        return 0;
    // Narrowed to float so that both sides have been rounded alike: "0.1" read as a double would
    // not equal a list value held as the float 0.1.
    const float number = static_cast<float>(std::atof(value));
    for (int i = 0; i < MultiCount(multi); ++i) {
        if (multi->strDef) {
            if (multi->dvarStr[i] && !I_stricmp(multi->dvarStr[i], value))
                return i;
        } else if (multi->dvarValue[i] == number) {
            return i;
        }
    }
    return 0;
}

// Missing list data shows as a bracketed message on screen. A value that matches no choice gives
// an empty text, not the first choice, and a choice starting with '@' is translated from the rest
// of its text.
const char *Item_Multi_Text(ItemDef *item)
{
    const multiDef *multi = MultiData(item);
    if (!multi)
        return item->type == ITEM_TYPE_PROFILE_MULTI ? "<profileStrList or profileFloatList not set>"
                                                      : "<dvarStrList or dvarFloatList not set>";
    const char *value = ItemValueText(item);
    if (!value[0] || MultiCount(multi) == 0)
        return "";
    const int index = Item_Multi_CurrentIndex(item);
    const bool matches = multi->strDef ? multi->dvarStr[index] && !I_stricmp(multi->dvarStr[index], value)
                                       : multi->dvarValue[index] == static_cast<float>(std::atof(value));
    if (!matches)
        return "";
    const char *text = multi->dvarList[index] ? multi->dvarList[index] : "";
    return text[0] == '@' ? UI_TranslateString(text + 1) : text;
}

int Item_Multi_HandleKey(ItemDef *item, UiContext *dc, int key)
{
    multiDef *multi = MultiData(item);
    if (!multi || !Item_AcceptsKey(item, dc, key))
        return 0;
    const int count = MultiCount(multi);
    const int current = Item_Multi_CurrentIndex(item);
    int next = Item_NextIndex(count, key, current);
    // Covers keys that do not step and lists with a single choice. Items marked
    // actionOnEnterPressOnly keep their value here and report the key as not handled.
    if (next == current || multi->actionOnEnterPressOnly)
        return 0;
    // Stepping back is written as count - 1 steps forward, which keeps the modulo positive.
    const int step = (next == (current + 1) % count) ? 1 : count - 1;
    // Passes over choices that have no text. With 5 choices and the last one blank, left from 0
    // lands on 4, then (4 + 4) % 5 = 3. The try count ends the loop when every choice is blank.
    for (int tried = 0; tried < count; ++tried, next = (next + step) % count) {
        if (multi->dvarList[next] && multi->dvarList[next][0])
            break;
        if (tried == count - 1)
            return 0;
    }
    // The search may come round to the starting choice when no other has text; nothing is stored
    // then.
    if (next == current)
        return 0;
    if (multi->strDef) {
        SetItemValue(item, multi->dvarStr[next] ? multi->dvarStr[next] : "");
    } else {
        StoreNumber(item, multi->dvarValue[next]);
    }
    return 1;
}

// Zero for a missing dvar or one that is not an enum, so loops bounded by this count do not touch
// the dvar's domain.
int Item_Enum_Count(ItemDef *item)
{
    const dvar_t *dvar = EnumDvar(item);
    return dvar && dvar->type == DVAR_TYPE_ENUM ? dvar->domain.enumeration.stringCount : 0;
}

// The item's dvar may hold either an index or a name. An index in range wins; otherwise names are
// compared without case. In a list of three, the value "16:9" reads as 16, which is out of range,
// and so is matched as a name. No match gives 0. The dvar pointer may be null, but the count is
// then 0 and the loop does not run.
int Item_Enum_CurrentIndex(ItemDef *item)
{
    const dvar_t *dvar = EnumDvar(item);
    const int count = Item_Enum_Count(item);
    const char *value = ItemDvarText(item);
    if (std::isdigit(static_cast<unsigned char>(value[0]))) {
        const int index = std::atoi(value);
        if (index >= 0 && index < count)
            return index;
    }
    for (int i = 0; i < count; ++i) {
        const char *text = dvar->domain.enumeration.strings[i];
        if (text && !I_stricmp(text, value))
            return i;
    }
    return 0;
}

// The two bracketed messages tell a menu that names no enum dvar from one whose name does not lead
// to an enum.
const char *Item_Enum_Text(ItemDef *item)
{
    const enumDvarDef *def = item->dataType == ITEM_TYPE_DVARENUM ? Item_GetEnumDvarDef(item) : nullptr;
    if (!def || !def->enumDvarName)
        return "<dvarEnumList not set>";
    const dvar_t *dvar = EnumDvar(item);
    if (!dvar || dvar->type != DVAR_TYPE_ENUM)
        return "<not an enum dvar>";
    const int count = Item_Enum_Count(item);
    if (count <= 0)
        return "";
    const char *text = dvar->domain.enumeration.strings[Item_Enum_CurrentIndex(item)];
    return text ? text : "";
}

int Item_Enum_HandleKey(ItemDef *item, UiContext *dc, int key)
{
    if (!Item_AcceptsKey(item, dc, key))
        return 0;
    const int count = Item_Enum_Count(item);
    const int current = Item_Enum_CurrentIndex(item);
    const int next = Item_NextIndex(count, key, current);
    if (next == current)
        return 0;
    // Stores the index and not the name; Item_Enum_CurrentIndex accepts both.
    SetItemDvar(item, va("%i", next));
    return 1;
}

// The listed keys all toggle, whatever their direction: 0 becomes 1, and a nonzero integer such as
// 2 becomes 0.
int Item_YesNo_HandleKey(ItemDef *item, UiContext *dc, int key)
{
    if (!item->dvar || !Item_AcceptsKey(item, dc, key))
        return 0;
    switch (key) {
    case K_ENTER:
    case K_LEFTARROW:
    case K_RIGHTARROW:
    case K_PGDN:
    case K_PGUP:
    case K_MOUSE1:
    case K_MOUSE2:
    case K_MOUSE3: {
        char value[25];
        I_strlcpy(value, ItemDvarText(item), sizeof(value));
        SetItemDvar(item, va("%i", !std::atoi(value)));
        return 1;
    }
    default:
        return 0;
    }
}

// Maps the value linearly onto the bar's width after clamping it to the range: with a range of 0
// to 10, the value 5 puts the thumb half of SLIDER_WIDTH along. Reversed ends work too, as the
// difference and the range are then both negative. Missing edit data gives the bar's start.
float Item_Slider_ThumbPosition(UiContext *, ItemDef *item)
{
    const editFieldDef *edit = EditData(item);
    const float x = SliderBarX(item);
    if (!edit)
        return x;
    const float range = edit->maxVal - edit->minVal;
    // A slider without a range keeps its thumb at the start.
    if (!(std::fabs(range) > 0.0f) || !std::isfinite(range))
        return x;
    const float value = SliderRangeValue(edit, TextNumber(ItemValueText(item)));
    return x + SLIDER_WIDTH * (value - edit->minVal) / range;
}

// Tests a box 10 wide and 20 high, centred on the thumb and starting 2 units above the item.
// Copying the item's rectangle first carries over its alignment, which the point test needs.
bool Item_Slider_OverThumb(UiContext *dc, ItemDef *item, float x, float y)
{
    rectDef r = item->window.rect;
    r.x = Item_Slider_ThumbPosition(dc, item) - 5.0f;
    r.y = item->window.rect.y - 2.0f;
    r.w = 10.0f;
    r.h = 20.0f;
    return Rect_ContainsPoint(dc->contextIndex, &r, x, y);
}

void Item_Slider_SetFromCursor(UiContext *dc, ItemDef *item)
{
    const editFieldDef *edit = EditData(item);
    if (!edit)
        return;
    const float trackStart = SliderBarX(item) + SLIDER_TRACK_OFFSET;
    // The track is placed by the item's alignment, the cursor by its own.
    float cursorX = dc->cursorX, cursorY = dc->cursorY;
    Rect_MapPoint(dc->contextIndex, &item->window.rect, dc->cursorX, dc->cursorY, &cursorX, &cursorY);
    // The offset is measured along the track. Up to 5 units left of the start still counts as the
    // minimum, so -3 gives minVal while -6 changes nothing. Past the right end the value stops at
    // maxVal.
    const float offset = cursorX - trackStart;
    if (offset < -5.0f)
        return;
    const float clamped = offset < 0.0f ? 0.0f : (offset > SLIDER_TRACK_LENGTH ? SLIDER_TRACK_LENGTH : offset);
    StoreNumber(item, edit->minVal + (edit->maxVal - edit->minVal) * clamped / SLIDER_TRACK_LENGTH);
}

int Item_Slider_HandleKey(ItemDef *item, UiContext *dc, int key)
{
    const editFieldDef *edit = EditData(item);
    if (!edit || !(item->dvar || item->profileVar) || !Item_AcceptsKey(item, dc, key))
        return 0;
    // A click counts as handled even when it lies too far left of the track to change the value.
    if (key == K_MOUSE1 || key == K_MOUSE2 || key == K_MOUSE3) {
        Item_Slider_SetFromCursor(dc, item);
        return 1;
    }
    // One key press moves a twentieth of the range, 0.5 for a range of 0 to 10, and stops at the
    // ends instead of wrapping.
    const float step = (edit->maxVal - edit->minVal) * 0.05f;
    float value = TextNumber(ItemValueText(item));
    switch (key) {
    case K_DPAD_LEFT:
    case K_APAD_LEFT:
    case K_LEFTARROW:
    case K_PGUP:
        value -= step;
        if (value < edit->minVal)
            value = edit->minVal;
        break;
    case K_DPAD_RIGHT:
    case K_APAD_RIGHT:
    case K_RIGHTARROW:
    case K_PGDN:
        value += step;
        if (value > edit->maxVal)
            value = edit->maxVal;
        break;
    default:
        return 0;
    }
    StoreNumber(item, value);
    return 1;
}

// Works in two phases. Enter or a click on the item marks it as waiting; the next suitable key
// press is then bound and ends the wait. Escape ends it with the bindings unchanged, and backspace
// removes the command's keys.
int Item_Bind_HandleKey(ItemDef *item, int localClientNum, UiContext *dc, int key, int down)
{
    const int bindingSet = item->type == ITEM_TYPE_BIND ? 0 : 1;
    if (UI_GetBindingItem() == item) {
        // While waiting, releases, character events and '`' are swallowed. Otherwise the release
        // of the key that started the wait, or the character that goes with a press, would be
        // taken as the new binding.
        if (!down || (key & UI_KEY_CHAR_BIT) || key == '`')
            return 1;
        if (key != K_ESCAPE && item->dvar) {
            Sys_EnterCriticalSection(kKeyBindingLock);
            int keys[2];
            // A command shows at most two keys, so a third press first drops the present ones and
            // then becomes the sole key. Unbinding must come before binding, or the new key would
            // be lost with the old.
            if (key == K_BACKSPACE || Key_GetKeysForCommand(localClientNum, bindingSet, item->dvar, keys) >= 2)
                Key_UnbindCommand(localClientNum, bindingSet, item->dvar);
            if (key != K_BACKSPACE)
                Key_BindCommand(localClientNum, bindingSet, key, item->dvar);
            Sys_LeaveCriticalSection(kKeyBindingLock);
        }
        UI_SetBindingItem(nullptr);
        return 1;
    }
    if (down && (key == K_ENTER || (key == K_MOUSE1 && dc->cursorActive && Item_ContainsCursor(dc, item))) &&
        Item_AcceptsKey(item, dc, key)) {
        UI_SetBindingItem(item);
        return 1;
    }
    return 0;
}

// Puts the cursor after the last byte and turns overstrike on; at the end of the text overstriking
// appends, so typing extends what is there. The menu's cursor is moved to the item as well, so
// that later moves to the next or previous item start from this one.
void Item_StartEditing(int localClientNum, UiContext *, ItemDef *item)
{
    editFieldDef *edit = EditData(item);
    if (!edit)
        return;
    edit->paintOffset = 0;
    edit->cursorPos[0] = static_cast<int>(std::strlen(ItemDvarText(item)));
    UI_StartEditingItem(item);
    Key_SetOverstrikeMode(localClientNum, true);
    if (MenuDef *menu = item->parent) {
        for (int i = 0; i < menu->itemCount; ++i) {
            if (menu->items[i] == item)
                Menu_SetCursorItem(0, menu, i);
        }
    }
}

// Shifts the painted part by the least amount that brings the cursor into it. With 10 painted
// characters, offset 0 and the cursor at 13, the offset becomes 3. A field without a paint limit
// scrolls left but not right.
void EditField_ScrollToCursor(ItemDef *item)
{
    editFieldDef *edit = EditData(item);
    if (!edit)
        return;
    if (edit->cursorPos[0] < edit->paintOffset)
        edit->paintOffset = edit->cursorPos[0];
    if (edit->maxPaintChars > 0 && edit->cursorPos[0] > edit->paintOffset + edit->maxPaintChars)
        edit->paintOffset = edit->cursorPos[0] - edit->maxPaintChars;
}

// Edits a local copy of the dvar's text and stores it after each change. Returns 1 when the key is
// used up and 0 when the caller may act on it. Character events insert or erase; other keys move
// the cursor, change items or finish the entry.
int Item_TextField_HandleKey(int localClientNum, UiContext *dc, ItemDef *item, int key)
{
    editFieldDef *edit = EditData(item);
    if (!edit)
        return 0;
    char text[kEditTextSize];
    I_strlcpy(text, ItemDvarText(item), sizeof(text));
    int length = static_cast<int>(std::strlen(text));
    // The dvar may hold more than the field allows. The copy is cut to maxChars, but the dvar
    // itself stays as it is until an edit is stored.
    if (edit->maxChars > 0 && edit->maxChars < kEditTextSize && length > edit->maxChars) {
        text[edit->maxChars] = 0;
        length = edit->maxChars;
    }
    int &cursor = edit->cursorPos[0];
    // The text may have been changed elsewhere since the last key, so the cursor is brought back
    // inside it before it is used as an index below.
    cursor = cursor < 0 ? 0 : (cursor > length ? length : cursor);
    if (key & UI_KEY_CHAR_BIT) {
        const int c = key & 0xFF;
        if (c == K_BACKSPACE_CHAR) {
            if (cursor > 0) {
                // Erases the whole letter before the cursor, however many bytes it has, and moves
                // the tail down together with its terminator.
                const int start = UI_LetterStartBefore(text, cursor);
                std::memmove(text + start, text + cursor, length - cursor + 1);
                cursor = start;
                SetItemDvar(item, text);
                EditField_ScrollToCursor(item);
            }
            return 1;
        }
        // Control characters, '@' and '^' are used up without entering the text, as is everything
        // typed into a field with no dvar.
        if (c < 32 || c == '@' || c == '^' || !item->dvar)
            return 1;
        return InsertCharacter(localClientNum, dc, item, edit, text, c) ? 1 : 0;
    }
    if (HandleEditMovement(item, edit, text, key, localClientNum))
        return 1;
    switch (key) {
    case K_TAB:
    case K_DOWNARROW:
    case K_KP_DOWNARROW:
        MoveToNextItem(localClientNum, dc, item, true);
        // The move may have ended editing, when the new item is not an edit field; the key then
        // counts as not handled.
        return UI_GetEditingItem() ? 1 : 0;
    case K_UPARROW:
    case K_KP_UPARROW:
        MoveToNextItem(localClientNum, dc, item, false);
        return UI_GetEditingItem() ? 1 : 0;
    default:
        break;
    }
    // The event runs before the result is decided, with the dvar already holding the text as
    // typed.
    if (key == K_ENTER || key == K_KP_ENTER)
        Item_RunNamedEvent(localClientNum, dc, item, "onAccept");
    // Enter and Escape are passed back as not handled, except in the item named "chat_text_input",
    // which uses them up. Remaining keys are also used up, so they do not reach the menu while a
    // field is edited.
    if ((key == K_ENTER || key == K_ESCAPE || key == K_KP_ENTER) &&
        !(item->window.name && !I_stricmp(item->window.name, "chat_text_input")))
        return 0;
    return 1;
}

void Item_Value_Paint(UiContext *dc, ItemDef *item, int localClientNum)
{
    char text[kBindTextSize];
    switch (item->type) {
    case ITEM_TYPE_SLIDER:
        Item_Slider_Paint(dc, item, localClientNum);
        return;
    case ITEM_TYPE_MULTI:
    case ITEM_TYPE_PROFILE_MULTI:
        PaintValueText(dc, item, localClientNum, Item_Multi_Text(item));
        return;
    case ITEM_TYPE_DVARENUM:
        PaintValueText(dc, item, localClientNum, Item_Enum_Text(item));
        return;
    case ITEM_TYPE_YESNO:
        PaintValueText(dc, item, localClientNum,
                       UI_TranslateString(TextNumber(ItemDvarText(item)) != 0.0f ? "EXE_YES" : "EXE_NO"));
        return;
    case ITEM_TYPE_BIND:
    // Shares the binding path; Item_Bind_Text and Item_Bind_HandleKey use binding set 1 for it, as
    // it is not ITEM_TYPE_BIND.
    case 16:
        Item_Bind_Text(localClientNum, item, text, sizeof(text));
        PaintValueText(dc, item, localClientNum, text);
        return;
    default:
        Item_TextField_Paint(dc, item, localClientNum);
        return;
    }
}

// The first source that applies wins: the prompt while waiting for a key, a fixed or composite
// text, the keys of the command's twin, then its own keys or the unbound text.
void Item_Bind_Text(int localClientNum, ItemDef *item, char *out, int size)
{
    if (UI_GetBindingItem() == item) {
        I_strlcpy(out, UI_TranslateString("MENU_BIND_KEY_PENDING"), size);
        return;
    }
    const int bindingSet = item->type == ITEM_TYPE_BIND ? 0 : 1;
    const char *command = item->dvar ? item->dvar : "";
    if (CompositeBindText(localClientNum, bindingSet, command, out, size))
        return;
    const char *twin = BindTwinName(localClientNum, command);
    // A twin without keys leaves the output empty and returns 0, and the command's own name is
    // tried next.
    if (twin && KeyNamesOfCommand(localClientNum, bindingSet, twin, out, size))
        return;
    CommandKeyNames(localClientNum, bindingSet, command, out, size);
}

// Looks in binding set 0 under the exact command, without twins, composite texts or the unbound
// text. No keys or a null command gives 0 and an empty buffer; a null buffer or a size below 1
// gives 0 and writes nothing.
int UI_GetKeyBindingName(int localClientNum, const char *command, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    return command ? KeyNamesOfCommand(localClientNum, 0, command, buffer, size) : 0;
}
