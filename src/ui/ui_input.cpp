/*
 * Turns key, mouse-button and cursor events into focus changes, item scripts and value edits for
 * the open menus. A key enters through UI_KeyEvent, which picks the menu and hands it to
 * Menu_HandleKey; that offers the key to a bind or edit in progress, then to the focused item, and
 * last to the menu's default actions. Cursor moves go from the top menu downwards and set the
 * hover and focus flags that the key path later reads, so a click acts on the state left by the
 * last move. Edit, bind and mouse capture live in the single s_input, while focus and hover live
 * in the windows' dynamic flags. Menu_RunCaptureCallback has to be called repeatedly for a held
 * scroll arrow, thumb or slider to go on working.
 */
#include "ui/ui_input.h"

#include <cmath>
#include <cstring>

#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "ui/ui_active.h"
#include "ui/ui_feeders.h"
#include "ui/ui_frame.h"
#include "ui/ui_item_script.h"
#include "ui/ui_listbox.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_runtime_dvars.h"
#include "ui/ui_values.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

// A scroll capture repeats a key on a timer; a thumb or slider capture follows the cursor on each
// callback instead and uses no timing.
enum CaptureKind { CAPTURE_NONE, CAPTURE_SCROLL, CAPTURE_THUMB, CAPTURE_SLIDER };

// Times are absolute Sys_Milliseconds values and interval is the current gap between repeats. The
// item is borrowed, so it must outlive the capture.
struct ScrollCapture {
    int nextRepeatTime;
    int nextSpeedUpTime;
    int interval;
    int key;
    float cursorX;
    float cursorY;
    ItemDef *item;
};

// One state shared by every local client. The item pointers are not owned, and null or
// CAPTURE_NONE means that mode is off.
struct InputState {
    ItemDef *editItem;
    ItemDef *bindItem;
    CaptureKind captureKind;
    ScrollCapture capture;
    // Set while Menu_HandleOutOfBoundsClick runs. That function replays the key through
    // Menu_HandleKey, which without this guard could start another out-of-bounds click and
    // recurse.
    bool outOfBoundsClickRuns;
};

InputState s_input;

// While a menu has one of these flags, Menu_HandleKey drops its keys, so nothing is activated
// halfway through a slide or fade.
constexpr uint32_t kTransitionFlags = WF_OPENSLIDE | WF_CLOSESLIDE | WF_OPENFADE | WF_CLOSEFADE;

// Reads slot 0 whichever client is being served. The writes here use slot 0 too, and the two must
// stay in step.
uint32_t Flags(const windowDef *window)
{
    return Window_GetDynamicFlags(0, window);
}

bool IsMouseButton(int key)
{
    return key == K_MOUSE1 || key == K_MOUSE2 || key == K_MOUSE3;
}

bool IsCharacter(int key)
{
    return (key & UI_KEY_CHAR_BIT) != 0;
}

// Looks at type 0 items alone. While one of them animates, the menu takes neither keys nor cursor
// moves.
bool AnyDecorationItemAnimates(const MenuDef *menu)
{
    for (int i = 0; i < menu->itemCount; ++i) {
        const ItemDef *item = menu->items[i];
        if (item && item->type == 0 && Item_IsAnimating(item))
            return true;
    }
    return false;
}

bool IsDecoration(const ItemDef *item)
{
    return (item->window.staticFlags & WF_DECORATION) != 0;
}

// The cursor over the item; a type-1 item with text only inside its text rectangle.
bool CursorOverItem(UiContext *dc, ItemDef *item)
{
    if (item->type == ITEM_TYPE_TEXT) {
        const textDef *text = Item_GetTextDef(item);
        if (text && text->text) {
            const rectDef *r = Item_GetTextRect(item, dc->contextIndex);
            if (!r)
                return false;
            rectDef box = *r;
            // The text rectangle's y is its bottom edge, so the box is moved up by its height
            // before the test: y 100 with h 20 covers 80 to 100.
            box.y -= box.h;
            return Rect_ContainsPoint(dc->contextIndex, &box, dc->cursorX, dc->cursorY);
        }
    }
    return Rect_ContainsPoint(dc->contextIndex, &item->window.rect, dc->cursorX, dc->cursorY);
}

// Bits 1 and 2 of dvarFlags ask for the enable test, bits 4 and 8 for the show test. Flags of 5
// therefore need both to pass, while an item with no dvar or no test string passes at once.
bool PassesEnableAndShow(ItemDef *item)
{
    if (!item->enableDvar || !item->dvarTest)
        return true;
    if ((item->dvarFlags & 3) && !Item_IsEnabledByDvar(item, 1))
        return false;
    if ((item->dvarFlags & 12) && !Item_IsEnabledByDvar(item, 4))
        return false;
    return true;
}

// Checks the enable bits and ignores the show bits, which is why the callers pair it with
// Item_IsVisible.
bool PassesEnable(ItemDef *item)
{
    return !(item->enableDvar && item->dvarTest && (item->dvarFlags & 3)) || Item_IsEnabledByDvar(item, 1);
}

// The member pointer selects which of the focus definition's scripts runs. An item without a focus
// definition, or without that script, is passed over quietly.
void RunFocusScript(int localClientNum, UiContext *dc, ItemDef *item, const char *focusItemDef::*field)
{
    if (focusItemDef *focus = Item_GetFocusDef(item)) {
        if (const char *script = focus->*field)
            Item_RunScript(localClientNum, dc, item, script);
    }
}

// The first repeat waits SCROLL_REPEAT_FIRST, and the first speed-up comes one full period after
// that. All fields are set afresh, so nothing of an earlier capture carries over.
void StartCapture(UiContext *dc, ItemDef *item, CaptureKind kind, int key)
{
    const int now = Sys_Milliseconds();
    s_input.captureKind = kind;
    s_input.capture.item = item;
    s_input.capture.key = key;
    s_input.capture.cursorX = dc->cursorX;
    s_input.capture.cursorY = dc->cursorY;
    s_input.capture.interval = SCROLL_REPEAT_FIRST;
    s_input.capture.nextRepeatTime = now + SCROLL_REPEAT_FIRST;
    s_input.capture.nextSpeedUpTime = now + SCROLL_REPEAT_FIRST + SCROLL_SPEEDUP_PERIOD;
}

// For a list box this goes by the part flags already on the window, not by a new hit test, so the
// hover state must be current when the button goes down. An arrow wins over the thumb when both
// are flagged.
void MaybeStartCapture(ItemDef *item, UiContext *dc, int key)
{
    if (!IsMouseButton(key))
        return;
    if (item->type == ITEM_TYPE_LISTBOX) {
        const uint32_t flags = Flags(&item->window);
        if (flags & (WF_LB_LEFTARROW | WF_LB_RIGHTARROW))
            StartCapture(dc, item, CAPTURE_SCROLL, key);
        else if (flags & WF_LB_THUMB)
            StartCapture(dc, item, CAPTURE_THUMB, key);
    } else if (item->type == ITEM_TYPE_SLIDER && Item_Slider_OverThumb(dc, item, dc->cursorX, dc->cursorY)) {
        StartCapture(dc, item, CAPTURE_SLIDER, key);
    }
}

enum KeyAction { ACTION_NONE, ACTION_ACCEPT, ACTION_ESCAPE, ACTION_NEXT, ACTION_PREVIOUS, ACTION_DEBUG,
                 ACTION_SCREENSHOT, ACTION_CLICK };

// K_MOUSE3 is an accept key and acts on the focused item wherever the cursor is, whereas the other
// two buttons go through HandleClick and its hit tests.
KeyAction ActionOfKey(int key)
{
    switch (key) {
    case K_BUTTON_A:
    case K_ENTER:
    case K_BUTTON_START:
    case K_KP_ENTER:
    case K_MOUSE3:
        return ACTION_ACCEPT;
    case K_BUTTON_B:
    case K_BUTTON_BACK:
    case K_ESCAPE:
        return ACTION_ESCAPE;
    case K_TAB:
    case K_DOWNARROW:
    case K_RIGHTARROW:
    case K_KP_DOWNARROW:
    case K_MWHEELDOWN:
        return ACTION_NEXT;
    case K_UPARROW:
    case K_LEFTARROW:
    case K_KP_UPARROW:
    case K_MWHEELUP:
        return ACTION_PREVIOUS;
    case K_F11:
        return ACTION_DEBUG;
    case K_F12:
        return ACTION_SCREENSHOT;
    case K_MOUSE1:
    case K_MOUSE2:
        return ACTION_CLICK;
    default:
        return ACTION_NONE;
    }
}

// The last visible, non-decoration item under the cursor with the mouse over it.
ItemDef *ModalClickTarget(int localClientNum, UiContext *dc, MenuDef *menu)
{
    // The loop does not stop at a match, so of overlapping items the one with the highest index
    // wins.
    ItemDef *target = nullptr;
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (item && Item_IsVisible(localClientNum, dc, item) && (Flags(&item->window) & WF_MOUSEOVER) &&
            !IsDecoration(item))
            target = item;
    }
    return target;
}

// An empty or missing group matches nothing, not even another empty one. Testing the first
// character of one side is enough, since equal names are then both non-empty.
bool SameGroup(const ItemDef *a, const ItemDef *b)
{
    return a->window.group && b->window.group && a->window.group[0] && !I_stricmp(a->window.group, b->window.group);
}

// Acts on the focused item when the click lands on it. A click elsewhere matters only for a modal
// item, because cursor moves cannot take the focus from that one and the click has to do it. A
// text item never gets that far: a click off its text is ignored.
void HandleClick(int localClientNum, UiContext *dc, MenuDef *menu, ItemDef *focused, int key)
{
    if (focused->type == ITEM_TYPE_TEXT) {
        if (CursorOverItem(dc, focused))
            Item_RunAction(localClientNum, dc, focused);
        return;
    }
    if (Rect_ContainsPoint(dc->contextIndex, &focused->window.rect, dc->cursorX, dc->cursorY)) {
        if (Item_IsEditFieldType(focused->type))
            Item_StartEditing(localClientNum, dc, focused);
        else
            Item_RunAction(localClientNum, dc, focused);
        return;
    }
    if (!focused->window.modal)
        return;
    ItemDef *target = ModalClickTarget(localClientNum, dc, menu);
    if (!target) {
        // The click hit no usable item, so the modal item gives up the focus here and its
        // leaveFocus event runs, with no successor chosen.
        Window_RemoveDynamicFlags(0, &focused->window, WF_HASFOCUS);
        Item_RunNamedEvent(localClientNum, dc, focused, "leaveFocus");
        return;
    }
    // A list box needs the key itself to work out what was clicked, so it gets the key after the
    // focus rather than a plain action.
    if (target->type == ITEM_TYPE_LISTBOX) {
        Item_SetFocus(localClientNum, dc, target, dc->cursorX, dc->cursorY);
        ListBox_HandleKey(dc, localClientNum, target, key, 0);
    } else if (SameGroup(target, focused)) {
        // A click on another member of the focused item's group runs the focused item's action and
        // leaves the focus where it is.
        Item_RunAction(localClientNum, dc, focused);
    } else {
        Item_SetFocus(localClientNum, dc, target, dc->cursorX, dc->cursorY);
        Item_RunAction(localClientNum, dc, target);
    }
}

void RunKeyAction(int localClientNum, UiContext *dc, MenuDef *menu, ItemDef *focused, int key)
{
    switch (ActionOfKey(key)) {
    case ACTION_ACCEPT:
        if (!focused)
            break;
        if (Item_IsEditFieldType(focused->type))
            Item_StartEditing(localClientNum, dc, focused);
        else
            Item_RunAction(localClientNum, dc, focused);
        break;
    case ACTION_ESCAPE:
        if (!s_input.bindItem)
            Menu_RunNamedEvent(localClientNum, dc, menu, "onESC");
        break;
    case ACTION_NEXT:
        Menu_SetNextCursorItem(localClientNum, dc, menu, 0);
        break;
    case ACTION_PREVIOUS:
        Menu_SetPrevCursorItem(localClientNum, dc, menu);
        break;
    case ACTION_DEBUG:
        if (ui_dvars::Developer())
            dc->debugMode = !dc->debugMode;
        break;
    case ACTION_SCREENSHOT:
        if (ui_dvars::Developer())
            Cbuf_AddText(localClientNum, "screenshot\n");
        break;
    case ACTION_CLICK:
        if (focused)
            HandleClick(localClientNum, dc, menu, focused, key);
        break;
    case ACTION_NONE:
        break;
    }
}

// Steps the cursor through the items once, wrapping once; the first item that takes the focus.
ItemDef *StepCursor(int localClientNum, UiContext *dc, MenuDef *menu, int start, int step, bool stopAtEnd,
                    bool editTargetsOnly)
{
    const int count = menu->itemCount;
    if (count <= 0) {
        // An empty menu has nothing to step to; its cursor is parked at 0.
        Menu_SetCursorItem(0, menu, 0);
        return nullptr;
    }
    int cursor = start;
    // Each slot is tried at most once, so the loop ends even when no item accepts the focus. With
    // 5 items, start 4 and step 1, the order is 0, 1, 2, 3, 4. A start of -1 going forward, or of
    // the item count going back, tries the end item first without wrapping.
    for (int tried = 0; tried < count; ++tried) {
        cursor += step;
        if (cursor >= count || cursor < 0) {
            // Running off the end gives back the starting item instead of wrapping, or null when
            // the start was no valid index.
            if (stopAtEnd)
                return start >= 0 && start < count ? menu->items[start] : nullptr;
            cursor = step > 0 ? 0 : count - 1;
        }
        ItemDef *item = menu->items[cursor];
        if (!item)
            continue;
        if (editTargetsOnly) {
            // In this mode the cursor stops just at edit fields that have maxCharsGotoNext set;
            // other items are stepped over without being offered the focus.
            const editFieldDef *edit = Item_IsEditFieldType(item->type) ? Item_GetEditFieldDef(item) : nullptr;
            if (!edit || !edit->maxCharsGotoNext)
                continue;
        }
        if (Item_SetFocus(localClientNum, dc, item, dc->cursorX, dc->cursorY)) {
            // Item_SetFocus returns early for an item that already has the focus and then leaves
            // the cursor alone, so the cursor is set here as well.
            Menu_SetCursorItem(0, menu, cursor);
            return item;
        }
    }
    // No item took the focus: the cursor stays as it was and the starting item is returned, so a
    // non-null result does not prove that the focus moved.
    return start >= 0 && start < count ? menu->items[start] : nullptr;
}

const dvar_t *PrevTextEntryBox()
{
    static DvarLookup s_lookup{"ui_prevTextEntryBox"};
    return ui_dvars::Find(&s_lookup);
}

} // namespace

void Menu_ResetInputState()
{
    // Drops the edit, the bind, the capture and the click guard together, without running any
    // item's leave or exit scripts.
    s_input = InputState{};
}

void Menu_RegisterInputStaticMemory()
{
    track_static_alloc(&s_input.capture, sizeof(s_input.capture), "scrollInfo", TRACK_UI);
}

// A plain test on the type number. Item_SetFocus does not consult it; that goes by the decoration
// flag, visibility and the enable dvar.
bool Item_IsFocusableType(int type)
{
    switch (type) {
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 19:
    case 20:
    case 21:
    case 22:
    case 30:
        return true;
    default:
        return false;
    }
}

namespace {

// The rectangle placed on the screen by its alignment, and the point placed as the cursor is.
struct PlacedPoint {
    float rx, ry, rw, rh;
    float px, py;
};

// The rectangle is placed by its own alignment but the point by a fixed one, so the two can be
// compared only after both are on the screen. Comparing the raw virtual values would be wrong for
// a rectangle aligned differently from the cursor.
PlacedPoint Rect_PlacePoint(int contextIndex, const rectDef *rect, float x, float y)
{
    const ScreenPlacement *placement = ScrPlace_GetContextView(contextIndex);
    PlacedPoint placed{rect->x, rect->y, rect->w, rect->h, 0.0f, 0.0f};
    ScrPlace_ApplyRect(placement, &placed.rx, &placed.ry, &placed.rw, &placed.rh, rect->horzAlign, rect->vertAlign);
    placed.px = ScrPlace_ApplyX(placement, x, 4);
    placed.py = ScrPlace_ApplyY(placement, y, 4);
    return placed;
}

// One axis of a placed point back in the rectangle's own virtual space.
float Rect_UnplaceAxis(float start, float length, float placedStart, float placedLength, float placed, float virt)
{
    // Scales the distance from the placed start back to virtual units. With start 100, length 200,
    // placed start 150 and placed length 300, a placed 300 gives 100 + 150 * 200 / 300 = 200. A
    // rectangle of no size returns the virtual value unchanged, which avoids a division by zero.
    return placedLength > 0.0f ? start + (placed - placedStart) * (length / placedLength) : virt;
}

} // namespace

bool Rect_ContainsPoint(int contextIndex, const rectDef *rect, float x, float y)
{
    if (!rect)
        return false;
    const PlacedPoint p = Rect_PlacePoint(contextIndex, rect, x, y);
    // The edges count as inside, so two rectangles that touch both contain a point on their common
    // edge.
    return p.px >= p.rx && p.px <= p.rx + p.rw && p.py >= p.ry && p.py <= p.ry + p.rh;
}

// The result is not clamped: a point outside the rectangle maps to a value outside its range.
// Unlike Rect_ContainsPoint, this needs a non-null rectangle.
void Rect_MapPoint(int contextIndex, const rectDef *rect, float x, float y, float *outX, float *outY)
{
    const PlacedPoint p = Rect_PlacePoint(contextIndex, rect, x, y);
    *outX = Rect_UnplaceAxis(rect->x, rect->w, p.rx, p.rw, p.px, x);
    *outY = Rect_UnplaceAxis(rect->y, rect->h, p.ry, p.rh, p.py, y);
}

bool Item_ContainsCursor(const UiContext *dc, ItemDef *item)
{
    return Rect_ContainsPoint(dc->contextIndex, &item->window.rect, dc->cursorX, dc->cursorY);
}

// A hidden item is skipped even when it still carries the focus flag. Should several visible items
// carry it, the last one counts.
ItemDef *Menu_GetFocusedItem(int localClientNum, UiContext *dc, MenuDef *menu)
{
    ItemDef *focused = nullptr;
    for (int i = 0; menu && i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (item && (Flags(&item->window) & WF_HASFOCUS) && Item_IsVisible(localClientNum, dc, item))
            focused = item;
    }
    return focused;
}

void Item_RunAction(int localClientNum, UiContext *dc, ItemDef *item)
{
    if (item)
        Item_RunNamedEvent(localClientNum, dc, item, "action");
}

// The order of the checks decides who owns a key: a bind in progress, then an edit, an allowed
// game binding, a click outside the menu, the focused item, the menu's own key scripts, and last
// the default action. The menu may be null; a bind or edit still gets its keys then.
void Menu_HandleKey(int localClientNum, UiContext *dc, MenuDef *menu, int key, int down)
{
    if (menu && ((Flags(&menu->window) & kTransitionFlags) || AnyDecorationItemAnimates(menu)))
        return;
    // While a key is being bound, presses go to that item alone and releases are swallowed, so no
    // menu action fires from the key being assigned.
    if (s_input.bindItem) {
        if (down)
            Item_Bind_HandleKey(s_input.bindItem, localClientNum, dc, key, down);
        return;
    }
    if (s_input.editItem && down) {
        // A mouse button ends the edit and then carries on as a normal click. The hover and focus
        // are refreshed first, so the click acts on what is under the cursor now. Other keys stop
        // here even when the field answers 0, which ends the edit.
        if (IsMouseButton(key)) {
            s_input.editItem = nullptr;
            Menus_HandleMouseMove(localClientNum, dc);
        } else {
            if (!Item_TextField_HandleKey(localClientNum, dc, s_input.editItem, key))
                s_input.editItem = nullptr;
            return;
        }
    }
    if (!menu)
        return;
    // A key bound to the menu's allowed command, or to screenshotJpeg, runs that command and is
    // hidden from the menu. Character events are left out because they are typed text, not key
    // presses.
    if (down && !IsCharacter(key)) {
        const char *binding = Key_GetBindingText(localClientNum, key);
        if (binding && ((menu->allowedBinding && !I_stricmp(binding, menu->allowedBinding)) ||
                        !I_stricmp(binding, "screenshotJpeg"))) {
            CL_ButtonCommand(localClientNum, binding, key, 1.0f);
            return;
        }
    }
    // Popups and fullscreen menus are exempt: for them a click outside the rectangle is handled
    // like any other click.
    if (down && IsMouseButton(key) && !(menu->window.staticFlags & WF_POPUP) && !menu->fullscreen &&
        !Rect_ContainsPoint(dc->contextIndex, &menu->window.rect, dc->cursorX, dc->cursorY) &&
        !s_input.outOfBoundsClickRuns) {
        s_input.outOfBoundsClickRuns = true;
        Menu_HandleOutOfBoundsClick(menu, localClientNum, dc, key, down);
        s_input.outOfBoundsClickRuns = false;
        return;
    }
    ItemDef *focused = Menu_GetFocusedItem(localClientNum, dc, menu);
    // Releases are passed on too, since Item_HandleKey ends a mouse capture on them. A press that
    // the item used also runs its action script, unless ChoiceNoAction is set.
    if (focused && Item_HandleKey(focused, localClientNum, dc, key, down)) {
        if (down && !ui_dvars::ChoiceNoAction())
            Item_RunAction(localClientNum, dc, focused);
        return;
    }
    if (!down)
        return;
    if (key >= 1 && key <= 255 && Menu_RunExecKey(dc, menu, localClientNum, key))
        return;
    // The wheel would otherwise count as next or previous and move the focus; it gets through only
    // when a list box is focused.
    if ((key == K_MWHEELDOWN || key == K_MWHEELUP) && (!focused || focused->type != ITEM_TYPE_LISTBOX))
        return;
    RunKeyAction(localClientNum, dc, menu, focused, key);
}

// Returns nonzero when the item used the key. A release is never used; it serves only to end a
// capture.
int Item_HandleKey(ItemDef *item, int localClientNum, UiContext *dc, int key, int down)
{
    // Any key event, press or release, ends a running capture, and a press that does so starts no
    // new one. The edit, the bind and the click guard are carried over, as this can run inside an
    // out-of-bounds click.
    if (s_input.captureKind != CAPTURE_NONE)
        s_input = InputState{s_input.editItem, s_input.bindItem, CAPTURE_NONE, {}, s_input.outOfBoundsClickRuns};
    else if (down)
        MaybeStartCapture(item, dc, key);
    if (!down)
        return 0;
    switch (item->type) {
    case ITEM_TYPE_LISTBOX:
        return ListBox_HandleKey(dc, localClientNum, item, key, 0);
    case ITEM_TYPE_SLIDER:
        return Item_Slider_HandleKey(item, dc, key);
    case ITEM_TYPE_YESNO:
        return Item_YesNo_HandleKey(item, dc, key);
    case ITEM_TYPE_MULTI:
    case ITEM_TYPE_PROFILE_MULTI:
        return Item_Multi_HandleKey(item, dc, key);
    case ITEM_TYPE_DVARENUM:
        return Item_Enum_HandleKey(item, dc, key);
    case ITEM_TYPE_BIND:
    case 16:
        return Item_Bind_HandleKey(item, localClientNum, dc, key, down);
    default:
        return 0;
    }
}

// Returns 1 once an item holds or takes the focus, which tells Menus_HandleMouseMove to leave the
// menus below alone. Nothing changes during a capture or a bind, so dragging a thumb across other
// items does not move the focus.
int Menu_HandleMouseMove(int localClientNum, UiContext *dc, MenuDef *menu)
{
    if (!menu || !dc->cursorActive || !(Flags(&menu->window) & (WF_VISIBLE | WF_FORCEVISIBLE)) ||
        menu->ui3dWindowId >= 0 || s_input.captureKind != CAPTURE_NONE || s_input.bindItem ||
        AnyDecorationItemAnimates(menu))
        return 0;
    bool settled = false;
    ItemDef *focusedItem = nullptr;
    // The first pass leaves the items the cursor has left and finds the focused one; the second
    // enters those under it. Exit scripts therefore run before enter scripts. Going from the last
    // item down offers the focus to the highest index first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = menu->itemCount - 1; i >= 0; --i) {
            ItemDef *item = menu->items[i];
            if (!item || !(Flags(&item->window) & WF_VISIBLE) || !PassesEnableAndShow(item) ||
                !Item_IsVisible(localClientNum, dc, item))
                continue;
            if (pass == 0) {
                if (!focusedItem && (Flags(&item->window) & WF_HASFOCUS)) {
                    focusedItem = item;
                    // A modal item counts as settled from the start, so the second pass still
                    // updates hovers but gives the focus to no other item.
                    settled = item->window.modal != 0;
                }
                if (!CursorOverItem(dc, item) && (Flags(&item->window) & WF_MOUSEOVER)) {
                    Item_MouseLeave(item, localClientNum, dc);
                    Window_RemoveDynamicFlags(0, &item->window, WF_MOUSEOVER);
                }
                continue;
            }
            if (!CursorOverItem(dc, item) || (Flags(&item->window) & WF_FADINGOUT))
                continue;
            Item_MouseEnter(item, localClientNum, dc, dc->cursorX, dc->cursorY);
            Window_AddDynamicFlags(0, &item->window, WF_MOUSEOVER);
            // After one item has settled the focus, further items under the cursor still get their
            // hover flag but are not offered the focus.
            if (!settled && Item_SetFocus(localClientNum, dc, item, dc->cursorX, dc->cursorY))
                settled = true;
        }
    }
    if (settled)
        return 1;
    // The cursor left the focused item and nothing replaced it, so the focus is cleared rather
    // than left on an item the cursor is no longer over.
    if (focusedItem && !CursorOverItem(dc, focusedItem))
        Menu_ClearItemFocus(menu, localClientNum, dc);
    return 0;
}

// A focused popup takes the move alone. Otherwise the stack is walked from the top until a menu
// settles the focus or a fullscreen menu ends the walk.
void Menus_HandleMouseMove(int localClientNum, UiContext *dc)
{
    MenuDef *focused = Menus_GetFocusedMenu(dc);
    if (focused && (focused->window.staticFlags & WF_POPUP)) {
        Menu_HandleMouseMove(localClientNum, dc, focused);
        return;
    }
    for (int i = dc->openMenuCount - 1; i >= 0; --i) {
        MenuDef *menu = dc->menuStack[i].menu;
        if (Menu_HandleMouseMove(localClientNum, dc, menu) || menu->fullscreen)
            break;
    }
}

// Returns 1 when the item has the focus afterwards, including when it had it already; in that case
// no script runs again. Refusals return 0 and leave the old focus in place.
int Item_SetFocus(int localClientNum, UiContext *dc, ItemDef *item, float x, float y)
{
    if (!item || IsDecoration(item) || !(Flags(&item->window) & WF_VISIBLE))
        return 0;
    if ((Flags(&item->window) & WF_HASFOCUS) && Item_IsVisible(localClientNum, dc, item))
        return 1;
    MenuDef *menu = item->parent;
    if (!menu)
        return 0;
    MenuDef *focusedMenu = Menus_GetFocusedMenu(dc);
    // Where an unfocused menu and the focused one both cover the point, the focused menu wins and
    // the item is refused.
    if (focusedMenu && focusedMenu != menu && !(Flags(&menu->window) & WF_HASFOCUS) &&
        Rect_ContainsPoint(dc->contextIndex, &menu->window.rect, x, y) &&
        Rect_ContainsPoint(dc->contextIndex, &focusedMenu->window.rect, x, y))
        return 0;
    if (!PassesEnable(item) || !Item_IsVisible(localClientNum, dc, item))
        return 0;
    // The old focus goes before the new flag is added, so the menu does not end up with two
    // focused items. The flag is set before onFocus runs, so that script already sees the item as
    // focused.
    Menu_ClearItemFocus(menu, localClientNum, dc);
    Window_AddDynamicFlags(0, &item->window, WF_HASFOCUS);
    Item_RunNamedEvent(localClientNum, dc, item, "onFocus");
    for (int i = 0; i < menu->itemCount; ++i) {
        if (menu->items[i] == item)
            Menu_SetCursorItem(0, menu, i);
    }
    if (item->type == ITEM_TYPE_LISTBOX) {
        listBoxDef *list = Item_GetListBoxDef(item);
        if (list) {
            if (UI_IsMenuOpenAndVisible(localClientNum, menu->window.name))
                Item_RunNamedEvent(localClientNum, dc, item, "onListboxSelectionChange");
            // A list with no selection yet has a negative cursor; the feeder is given row 0
            // instead, so -1 becomes 0 and 7 stays 7.
            UI_FeederSetSelection(localClientNum, dc->contextIndex, list->feeder,
                                  list->cursorPos[0] >= 0 ? list->cursorPos[0] : 0);
        }
    }
    return 1;
}

// Hovering has two levels, the text box and the whole item, each with its own flag. The flags make
// the enter scripts run once per entry although this is called on each move.
void Item_MouseEnter(ItemDef *item, int localClientNum, UiContext *dc, float x, float y)
{
    if (!item)
        return;
    const rectDef *textRect = Item_GetTextRect(item, dc->contextIndex);
    const textDef *text = Item_GetTextDef(item);
    if (text && text->text && textRect && PassesEnable(item) && Item_IsVisible(localClientNum, dc, item)) {
        rectDef box = *textRect;
        box.y -= box.h;
        if (Rect_ContainsPoint(dc->contextIndex, &box, x, y)) {
            if (!(Flags(&item->window) & WF_MOUSEOVERTEXT)) {
                RunFocusScript(localClientNum, dc, item, &focusItemDef::mouseEnterText);
                Window_AddDynamicFlags(0, &item->window, WF_MOUSEOVERTEXT);
            }
        } else if (Flags(&item->window) & WF_MOUSEOVERTEXT) {
            // The cursor can leave the text and still be over the item, so the text's exit script
            // has to run here and not just in Item_MouseLeave.
            RunFocusScript(localClientNum, dc, item, &focusItemDef::mouseExitText);
            Window_RemoveDynamicFlags(0, &item->window, WF_MOUSEOVERTEXT);
        }
    }
    if (!(Flags(&item->window) & WF_MOUSEOVER)) {
        RunFocusScript(localClientNum, dc, item, &focusItemDef::mouseEnter);
        Window_AddDynamicFlags(0, &item->window, WF_MOUSEOVER);
    }
    if (item->type == ITEM_TYPE_LISTBOX)
        ListBox_MouseOver(item, localClientNum, dc, x, y);
}

// Closes the text hover before the item hover, the inner level first. WF_MOUSEOVER stays set;
// Menu_HandleMouseMove removes it right after the call.
void Item_MouseLeave(ItemDef *item, int localClientNum, UiContext *dc)
{
    if (!item)
        return;
    if (Flags(&item->window) & WF_MOUSEOVERTEXT) {
        RunFocusScript(localClientNum, dc, item, &focusItemDef::mouseExitText);
        Window_RemoveDynamicFlags(0, &item->window, WF_MOUSEOVERTEXT);
    }
    RunFocusScript(localClientNum, dc, item, &focusItemDef::mouseExit);
    Window_RemoveDynamicFlags(0, &item->window, WF_LB_LEFTARROW | WF_LB_RIGHTARROW);
}

ItemDef *Menu_SetNextCursorItem(int localClientNum, UiContext *dc, MenuDef *menu, int stopAtEnd)
{
    if (!menu)
        return nullptr;
    if (ui_dvars::IgnoreMousePos()) {
        const dvar_t *prev = PrevTextEntryBox();
        // A missing dvar is treated like -1, meaning no earlier text box is recorded, and the
        // menu's own cursor is used.
        int cursor = prev ? Dvar_GetInt(prev) : -1;
        if (cursor == -1)
            cursor = menu->cursorItem[0] != -1 ? menu->cursorItem[0] : 0;
        return StepCursor(localClientNum, dc, menu, cursor, 1, stopAtEnd != 0, true);
    }
    return StepCursor(localClientNum, dc, menu, menu->cursorItem[0], 1, stopAtEnd != 0, false);
}

ItemDef *Menu_SetPrevCursorItem(int localClientNum, UiContext *dc, MenuDef *menu)
{
    if (!menu)
        return nullptr;
    // With no cursor yet the start is one past the end: with 5 items, 5 steps back to 4, the last
    // item.
    const int start = menu->cursorItem[0] == -1 ? menu->itemCount : menu->cursorItem[0];
    return StepCursor(localClientNum, dc, menu, start, -1, false, false);
}

// Closes the clicked-out-of menu if it asks for that, then looks for another open menu under the
// cursor and replays the click there, so one click both leaves the old menu and acts in the new
// one.
void Menu_HandleOutOfBoundsClick(MenuDef *menu, int localClientNum, UiContext *dc, int key, int down)
{
    if (!menu)
        return;
    if (down && (menu->window.staticFlags & WF_OUTOFBOUNDSCLICK)) {
        dc->menuTransitions = 1;
        Menus_Close(localClientNum, dc, menu);
    }
    Menu_ClearItemFocus(menu, localClientNum, dc);
    MenuDef *target = nullptr;
    for (int i = dc->openMenuCount - 1; i >= 0 && !target; --i) {
        MenuDef *candidate = dc->menuStack[i].menu;
        if (!Menu_IsVisible(localClientNum, dc, candidate) ||
            !Rect_ContainsPoint(dc->contextIndex, &candidate->window.rect, dc->cursorX, dc->cursorY))
            continue;
        // Covering the cursor is not enough: a menu becomes the target only if a visible,
        // non-decoration item lies there. Otherwise the search goes on further down the stack.
        for (int j = 0; j < candidate->itemCount; ++j) {
            ItemDef *item = candidate->items[j];
            if (item && Item_IsVisible(localClientNum, dc, item) && !IsDecoration(item) && CursorOverItem(dc, item)) {
                target = candidate;
                break;
            }
        }
    }
    if (target) {
        // Focus is taken from the whole stack first so that the target is the one open menu
        // holding it when the key is replayed.
        for (int i = 0; i < dc->openMenuCount; ++i)
            Window_RemoveDynamicFlags(0, &dc->menuStack[i].menu->window, WF_HASFOCUS);
        Window_AddDynamicFlags(0, &target->window, WF_VISIBLE | WF_HASFOCUS);
        Menus_HandleMouseMove(localClientNum, dc);
        // The walk over the stack may stop at a menu above the target, so the target gets its own
        // move; its item focus must be current before the key arrives.
        Menu_HandleMouseMove(localClientNum, dc, target);
        Menu_HandleKey(localClientNum, dc, target, key, down);
    }
    if (!Menus_CountVisible(dc)) {
        if (LocalClientState *client = CL_GetLocalClientState(localClientNum))
            client->keyCatchers &= ~8u;
    }
}

// Does nothing without a capture. A scroll capture sends at most one key per call, however late
// the call comes.
void Menu_RunCaptureCallback(int localClientNum, UiContext *dc)
{
    ItemDef *item = s_input.capture.item;
    if (s_input.captureKind == CAPTURE_NONE || !item)
        return;
    if (s_input.captureKind == CAPTURE_THUMB) {
        ListBox_DragThumb(localClientNum, dc, item);
        return;
    }
    if (s_input.captureKind == CAPTURE_SLIDER) {
        Item_Slider_SetFromCursor(dc, item);
        return;
    }
    const int now = Sys_Milliseconds();
    // The repeat speeds up every period once the first repeat is due, down to the floor.
    while (now >= s_input.capture.nextSpeedUpTime && s_input.capture.interval > SCROLL_INTERVAL_FLOOR) {
        s_input.capture.interval -= SCROLL_SPEEDUP_STEP;
        // Advances from the old due time, not from now, so a late call catches up: three periods
        // late means three steps at once, as long as the floor is not reached.
        s_input.capture.nextSpeedUpTime += SCROLL_SPEEDUP_PERIOD;
    }
    // The last step can overshoot the floor, so the interval is brought back up to it.
    if (s_input.capture.interval < SCROLL_INTERVAL_FLOOR)
        s_input.capture.interval = SCROLL_INTERVAL_FLOOR;
    if (now < s_input.capture.nextRepeatTime)
        return;
    ListBox_HandleKey(dc, localClientNum, item, s_input.capture.key, 1);
    // The next repeat is counted from now, so repeats missed during a long frame are dropped and
    // the list does not jump.
    s_input.capture.nextRepeatTime = now + s_input.capture.interval;
}

ItemDef *UI_GetEditingItem()
{
    return s_input.editItem;
}

void UI_StartEditingItem(ItemDef *item)
{
    s_input.editItem = item;
}

void UI_StopEditing()
{
    s_input.editItem = nullptr;
}

ItemDef *UI_GetBindingItem()
{
    return s_input.bindItem;
}

// Null ends the binding. While an item is set, Menu_HandleKey sends it every press that gets past
// the transition check.
void UI_SetBindingItem(ItemDef *item)
{
    s_input.bindItem = item;
}

bool UI_IsThumbCaptured(const ItemDef *item)
{
    // The kind must be checked as well, since the same item field also serves scroll and slider
    // captures.
    return s_input.captureKind == CAPTURE_THUMB && s_input.capture.item == item;
}

// Returns 1 when a menu still has the focus after the key was handled, not whether the key was
// used.
int UI_KeyEvent(int localClientNum, int key, bool down)
{
    UiContext *dc = UI_GetContext(localClientNum);
    if (!dc->menuCount)
        return 0;
    MenuDef *focused = Menus_GetFocusedMenu(dc);
    LocalClientState *client = CL_GetLocalClientState(localClientNum);
    // With no focused menu, edit or bind there is no receiver for the key, so the menu keys are
    // released and the event is refused.
    if (!focused && !s_input.editItem && !s_input.bindItem) {
        UI_ReleaseMenuKeys(localClientNum);
        return 0;
    }
    if (focused) {
        if (!UI_MenuAllowsClient(localClientNum, dc, focused))
            return 0;
        // Escape on a menu without its own onESC closes the whole stack, but not while a
        // fullscreen menu is visible. A menu with onESC gets the key through Menu_HandleKey and
        // decides for itself.
        if (down && (key == K_ESCAPE || key == K_BUTTON_B) && !Menu_HasNamedEvent(focused, "onESC") &&
            !Menus_AnyFullscreenVisible(dc)) {
            Menus_CloseAll(localClientNum, dc);
            return 0;
        }
    }
    if (!client || !(client->keyCatchers & UI_KEYCATCH_MENU_MASK))
        return 0;
    // A menu that lost its focus during a transition still takes the keys of its edit field.
    MenuDef *menu = focused;
    if (!menu && dc->openMenuCount)
        menu = dc->menuStack[dc->openMenuCount - 1].menu;
    Menu_HandleKey(localClientNum, dc, menu, key, down ? 1 : 0);
    // Asked again because the key's scripts may have closed or changed the menus; the pointer from
    // before the call can be out of date.
    return Menus_GetFocusedMenu(dc) ? 1 : 0;
}

