/*
 * Lets a menu item show rows supplied by a feeder and scroll, select and paint them. The state
 * sits in the item's listBoxDef: startPos[0] is the first row shown, cursorPos[0] the selected
 * one, endPos[0] the row after the last painted. Painting leaves endPos and drawPadding for the
 * hover code, and hovering leaves mousePos and the scroll bar part flags for the click code, so a
 * click relies on an earlier mouse move. Most selection changes pass through ListBox_SetCursor,
 * which adjusts the scroll position, tells the feeder and runs the menu events.
 */
#include "ui/ui_listbox.h"

#include <cmath>
#include <cstring>

#include "client/cl_scrplace.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_draw.h"
#include "ui/ui_expressions.h"
#include "ui/ui_feeders.h"
#include "ui/ui_fonts.h"
#include "ui/ui_frame.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_text.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"

namespace {

constexpr float kArrowStart = SCROLLBAR_SIZE + 1.0f; // the track begins after the first arrow
// Measured back from the list's end, this is the thumb's last position. With a SCROLLBAR_SIZE of
// 16 it is 33: 17 for the second arrow with its margin and 16 for the thumb itself.
constexpr float kTrackEnd = 2.0f * SCROLLBAR_SIZE + 1.0f;
constexpr float kThumbHalf = SCROLLBAR_SIZE * 0.5f;
// At most one of these is set at a time: ListBox_MouseOver clears the whole group before it sets
// the part under the cursor, and ListBox_HandleKey tests the group to tell a bar click from a row
// click.
constexpr uint32_t kPartFlags = WF_LB_LEFTARROW | WF_LB_RIGHTARROW | WF_LB_THUMB | WF_LB_PGUP | WF_LB_PGDN;
constexpr int kCellTextSize = 1024;

// Both type fields must say list box before the item's data is read as a listBoxDef. The entry
// points use the null result as their guard; the helpers in this namespace mostly dereference it
// unchecked, so they must be called with a real list.
listBoxDef *ListData(ItemDef *item)
{
    return item && item->type == ITEM_TYPE_LISTBOX && item->dataType == ITEM_TYPE_LISTBOX ? Item_GetListBoxDef(item) : nullptr;
}

bool Horizontal(const ItemDef *item)
{
    return (item->window.staticFlags & WF_HORIZONTALSCROLL) != 0;
}

// Dynamic flags are read and written under index 0 throughout this code, whatever the local
// client, so the bits set on hover are the ones found on a click.
uint32_t Flags(const ItemDef *item)
{
    return Window_GetDynamicFlags(0, &item->window);
}

// The list's largest height: the rectangle, the height expression and the animation states.
float LargestHeight(int localClientNum, ItemDef *item)
{
    float height = item->window.rect.h;
    if (item->rectExp && item->rectExp->exps[3].numEntries > 0) {
        const float value =
            Expression_EvaluateToFloat(localClientNum, reinterpret_cast<itemDef *>(item), &item->rectExp->exps[3]);
        // An expression that yields NaN or infinity is ignored, and a smaller value never reduces
        // the height.
        if (std::isfinite(value) && value > height)
            height = value;
    }
    if (item->animInfo) {
        for (int i = 0; i < item->animInfo->animStateCount; ++i) {
            const ItemAnimState *state = item->animInfo->animStates ? item->animInfo->animStates[i] : nullptr;
            if (state && state->rect.h > height)
                height = state->rect.h;
        }
    }
    return height;
}

float AxisStart(const ItemDef *item)
{
    return Horizontal(item) ? item->window.rect.x : item->window.rect.y;
}

float AxisLength(const ItemDef *item)
{
    return Horizontal(item) ? item->window.rect.w : item->window.rect.h;
}

// The distance the thumb's leading edge can travel. With a SCROLLBAR_SIZE of 16, a list 250 long
// gives 250 - 33 - 1 - 16 = 200, so the edge runs from 17 to 217 and the thumb ends at 233, where
// the second arrow begins. It is zero or negative for short lists, which callers must test before
// dividing.
float UsableTrack(const ItemDef *item)
{
    return AxisLength(item) - kTrackEnd - 1.0f - SCROLLBAR_SIZE;
}

// A point of the cursor's space where the list's own rectangle measures it (the two may be
// placed on the screen by different alignments).
struct ListPoint {
    float x, y;
};

ListPoint ItemPoint(const UiContext *dc, const ItemDef *item, float x, float y)
{
    ListPoint point{};
    Rect_MapPoint(dc->contextIndex, &item->window.rect, x, y, &point.x, &point.y);
    return point;
}

float CursorAlongAxis(const UiContext *dc, const ItemDef *item)
{
    const ListPoint cursor = ItemPoint(dc, item, dc->cursorX, dc->cursorY);
    return Horizontal(item) ? cursor.x : cursor.y;
}

float CursorAcrossAxis(const UiContext *dc, const ItemDef *item)
{
    const ListPoint cursor = ItemPoint(dc, item, dc->cursorX, dc->cursorY);
    return Horizontal(item) ? cursor.y : cursor.x;
}

// The scroll bar lies along the right edge (vertical lists) or under the rows (horizontal).
bool CursorOnScrollBar(const UiContext *dc, const ItemDef *item)
{
    const rectDef &r = item->window.rect;
    const float across = CursorAcrossAxis(dc, item);
    const float from = Horizontal(item) ? r.y + r.h - SCROLLBAR_SIZE : r.x + r.w - SCROLLBAR_SIZE;
    return across >= from && across <= from + SCROLLBAR_SIZE;
}

// Where the rows answer the cursor: a horizontal list with columns in one of its columns (placed
// from the item's corner, less the padding the paint left), a vertical list in its row area (the
// item without the scroll bar).
bool CursorOverRows(const UiContext *dc, ItemDef *item, float x, float y)
{
    listBoxDef *list = ListData(item);
    const rectDef &r = item->window.rect;
    const ListPoint point = ItemPoint(dc, item, x, y);
    if (Horizontal(item)) {
        // Without columns there are no cells to test, so every point is accepted here and the row
        // range checks of the callers decide.
        if (list->numColumns <= 0)
            return true;
        const float padding = static_cast<float>(ListBox_Runtime(list)->drawPadding);
        const int columns = list->numColumns < MAX_LB_COLUMNS ? list->numColumns : MAX_LB_COLUMNS;
        for (int c = 0; c < columns; ++c) {
            const columnInfo_s &column = list->columnInfo[c];
            const float left = r.x + column.pos;
            // A column without a height of its own uses the element's, the same fallback
            // ListBox_PaintRow has for images, so the clickable area matches the picture.
            const float height = column.height > 0.0f ? column.height : list->elementHeight;
            if (point.x >= left && point.x <= left + column.width - padding && point.y >= r.y &&
                point.y <= r.y + height)
                return true;
        }
        return false;
    }
    const float width = r.w - (list->noscrollbars ? 0.0f : SCROLLBAR_SIZE);
    return point.x >= r.x && point.x <= r.x + width && point.y >= r.y && point.y <= r.y + r.h;
}

void TellFeeder(int localClientNum, UiContext *dc, ItemDef *item, int row)
{
    listBoxDef *list = ListData(item);
    UI_FeederSetSelection(localClientNum, dc->contextIndex, list->feeder, row);
}

// The "action" lookup is not given a row, so the selection must be stored and the feeder told
// before this runs, as both callers do for a valid row. The change event is held back while the
// parent menu is closed or hidden.
void RunSelectionEvents(int localClientNum, UiContext *dc, ItemDef *item, int row)
{
    listBoxDef *list = ListData(item);
    if (static_cast<int>(list->feeder) == FEEDER_DYNAMIC) {
        const char *event = nullptr;
        int number = 0;
        if (UI_FeederGetData(localClientNum, item, "action", &event, &number) && event && event[0])
            Item_RunNamedEvent(localClientNum, dc, item, event);
    }
    (void)row;
    if (item->parent && UI_IsMenuOpenAndVisible(localClientNum, item->parent->window.name))
        Item_RunNamedEvent(localClientNum, dc, item, "onListboxSelectionChange");
}

// Moves only the first shown row, clamped to 0..maxStart. The selection stays where it is and may
// go out of view.
void ScrollBy(int localClientNum, UiContext *dc, ItemDef *item, int step)
{
    listBoxDef *list = ListData(item);
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    list->startPos[0] = Clamp(list->startPos[0] + step, 0, maxStart);
}

// A line move: a selectable list moves and wraps its selection, a notselectable one scrolls.
void LineMove(int localClientNum, UiContext *dc, ItemDef *item, int step, int rows, int visible)
{
    listBoxDef *list = ListData(item);
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    const int last = rows > 0 ? rows - 1 : 0;
    if (list->notselectable) {
        const int start = list->startPos[0] + step;
        if (start >= 0 && start <= maxStart)
            list->startPos[0] = start;
        return;
    }
    int row = list->cursorPos[0] + step;
    if (row > last)
        row = 0;
    if (row < 0)
        row = last;
    ListBox_SetCursor(localClientNum, dc, item, last, visible, row);
}

// The view is scrolled before the selection because ListBox_SetCursor by itself shifts the view
// one row at a time. With 30 rows, 10 visible, the first at 0 and the selection on 3, a page down
// gives first row 10 and selection 13, so the selection keeps its place on the screen.
void PageMove(int localClientNum, UiContext *dc, ItemDef *item, int step, int rows, int visible)
{
    listBoxDef *list = ListData(item);
    ScrollBy(localClientNum, dc, item, step);
    if (!list->notselectable) {
        const int last = rows > 0 ? rows - 1 : 0;
        ListBox_SetCursor(localClientNum, dc, item, last, visible, Clamp(list->cursorPos[0] + step, 0, last));
    }
}

// Returns -1 for a key that is no left or right move, which lets ListBox_HandleKey go on to the
// common keys. Unlike the vertical line move, the selection stops at both ends instead of
// wrapping.
int HorizontalKey(int localClientNum, UiContext *dc, ItemDef *item, int key, int rows, int visible)
{
    listBoxDef *list = ListData(item);
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    const int last = rows > 0 ? rows - 1 : 0;
    int direction = 0;
    if (key == K_DPAD_LEFT || key == K_APAD_LEFT || key == K_LEFTARROW || key == K_KP_LEFTARROW)
        direction = -1;
    else if (key == K_DPAD_RIGHT || key == K_APAD_RIGHT || key == K_RIGHTARROW || key == K_KP_RIGHTARROW)
        direction = 1;
    if (!direction)
        return -1;
    // Paging applies to the D-pad alone; the arrow keys and the stick still move one element in a
    // list that uses paging.
    const bool paging = list->usepaging && (key == K_DPAD_LEFT || key == K_DPAD_RIGHT);
    const int step = direction * (paging ? visible : 1);
    if (list->notselectable)
        list->startPos[0] = Clamp(list->startPos[0] + step, 0, maxStart);
    else
        ListBox_SetCursor(localClientNum, dc, item, maxStart, visible, Clamp(list->cursorPos[0] + step, 0, last));
    return 1;
}

int VerticalKey(int localClientNum, UiContext *dc, ItemDef *item, int key, int rows, int visible)
{
    listBoxDef *list = ListData(item);
    // The feeder gets the key first and can take it over entirely, before the list moves anything.
    if (UI_FeederKeyNavigate(localClientNum, dc, item, key))
        return 1;
    // The paging tests must come before the line moves below, which accept the same D-pad keys and
    // would otherwise use them up.
    if (key == K_DPAD_UP && list->usepaging) {
        PageMove(localClientNum, dc, item, -visible, rows, visible);
        return 1;
    }
    if (key == K_DPAD_DOWN && list->usepaging) {
        PageMove(localClientNum, dc, item, visible, rows, visible);
        return 1;
    }
    if (key == K_DPAD_UP || key == K_APAD_UP || key == K_UPARROW || key == K_KP_UPARROW || key == K_MWHEELUP) {
        LineMove(localClientNum, dc, item, -1, rows, visible);
        return 1;
    }
    if (key == K_DPAD_DOWN || key == K_APAD_DOWN || key == K_DOWNARROW || key == K_KP_DOWNARROW ||
        key == K_MWHEELDOWN) {
        LineMove(localClientNum, dc, item, 1, rows, visible);
        return 1;
    }
    return -1;
}

// Acts on the part flag left by the last hover and changes the scroll position only, never the
// selection. A click on the thumb matches no branch but still counts as used, so it does not reach
// the rows.
int ScrollPartClick(int localClientNum, UiContext *dc, ItemDef *item, uint32_t part, int visible)
{
    listBoxDef *list = ListData(item);
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    if (part & WF_LB_LEFTARROW)
        list->startPos[0] = Clamp(list->startPos[0] - 1, 0, maxStart);
    else if (part & WF_LB_RIGHTARROW)
        list->startPos[0] = Clamp(list->startPos[0] + 1, 0, maxStart);
    else if (part & WF_LB_PGUP)
        list->startPos[0] = Clamp(list->startPos[0] - visible, 0, maxStart);
    else if (part & WF_LB_PGDN)
        list->startPos[0] = Clamp(list->startPos[0] + visible, 0, maxStart);
    return 1;
}

int RowClick(int localClientNum, UiContext *dc, ItemDef *item, int key, int rows)
{
    listBoxDef *list = ListData(item);
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    const int visible = ListBox_VisibleRows(localClientNum, dc->contextIndex, item);
    const int row = ListBox_RowAtCursor(dc, item, dc->cursorX, dc->cursorY);
    // A modal list uses the row stored by the last hover and runs "doubleClick" on a single press
    // of the first mouse button. A click outside the item is swallowed without effect.
    if (item->window.modal) {
        if (!Item_ContainsCursor(dc, item))
            return 1;
        const int mousePos = ListBox_Runtime(list)->mousePos;
        if (mousePos >= 0 && mousePos < rows) {
            ListBox_SetCursor(localClientNum, dc, item, maxStart, visible, mousePos);
            if (key == K_MOUSE1)
                Item_RunNamedEvent(localClientNum, dc, item, "doubleClick");
        }
        return 1;
    }
    const int now = Sys_Milliseconds();
    // A double click needs an earlier click (a time of 0 means none), a short enough gap and the
    // row that is already selected. The first click selects the row, so a quick second click on
    // another row only moves the selection. The time is kept in the context, so its lists share
    // it.
    if (key == K_MOUSE1 && dc->lastListClickTime && now - dc->lastListClickTime < LISTBOX_DOUBLE_CLICK_MS &&
        Item_HasNamedEvent(item, "doubleClick") && row == list->cursorPos[0]) {
        Item_RunNamedEvent(localClientNum, dc, item, "doubleClick");
    }
    dc->lastListClickTime = now;
    // The row comes from arithmetic on the cursor and can lie before the first row or past the
    // last; such a click changes no selection.
    if (row >= 0 && row < rows && row != list->cursorPos[0])
        ListBox_SetCursor(localClientNum, dc, item, maxStart, visible, row);
    if (key == K_MOUSE2)
        Item_RunNamedEvent(localClientNum, dc, item, "RightClick");
    return 1;
}

} // namespace

// Views the list's runtime storage as the values that paint and hover leave behind (drawPadding
// and mousePos). It does not check the list, so callers test it first.
ListBoxRuntime *ListBox_Runtime(listBoxDef *list)
{
    return reinterpret_cast<ListBoxRuntime *>(list->runtime);
}

// Counts whole rows after taking 2 units off for the border: a height of 202 with elements of 20
// gives 200 / 20 = 10. The negated comparisons also turn NaN into 0, and the cap keeps the
// conversion to int in range.
int ListBox_VisibleRows(int localClientNum, int, ItemDef *item)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return 0;
    const float size = Horizontal(item) ? list->elementWidth : list->elementHeight;
    const float length = Horizontal(item) ? item->window.rect.w : LargestHeight(localClientNum, item);
    if (!(size > 0.0f))
        return 0;
    const float rows = (length - 2.0f) / size;
    if (!(rows > 0.0f))
        return 0;
    return rows < 65536.0f ? static_cast<int>(rows) : 65536;
}

int ListBox_RowCount(int localClientNum, int contextIndex, ItemDef *item)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return 0;
    const int rows = UI_FeederCount(localClientNum, contextIndex, list->feeder, item);
    return rows > 0 ? rows : 0;
}

// The largest first row that still fills the list: 25 rows with 10 visible give 15. It is 0 when
// everything fits, so it is a valid upper bound for every clamp here.
int ListBox_MaxStart(int localClientNum, int contextIndex, ItemDef *item)
{
    const int start = ListBox_RowCount(localClientNum, contextIndex, item) -
                      ListBox_VisibleRows(localClientNum, contextIndex, item);
    return start > 0 ? start : 0;
}

// Turns a point into a row number, counted from the first shown row. With the item's top at 100,
// elements of 20, a point at 145 and a first row of 5, the offset is 43, floor(43 / 20) is 2 and
// the row is 7. Only unusable numbers give -1 on purpose; the result is not checked against the
// row count, which is left to the callers.
int ListBox_RowAtCursor(const UiContext *dc, ItemDef *item, float x, float y)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return -1;
    const float size = Horizontal(item) ? list->elementWidth : list->elementHeight;
    if (!(size > 0.0f))
        return -1;
    const ListPoint point = ItemPoint(dc, item, x, y);
    const float offset = Horizontal(item) ? point.x - item->window.rect.x : point.y - 2.0f - item->window.rect.y;
    // Floor, not truncation, keeps a point just before the list from counting as its first row.
    const float row = std::floor(offset / size);
    if (!(row > -65536.0f && row < 65536.0f))
        return -1;
    return list->startPos[0] + static_cast<int>(row);
}

float ListBox_ThumbPosition(int localClientNum, const UiContext *dc, ItemDef *item)
{
    const float trackStart = AxisStart(item) + kArrowStart;
    const float usable = UsableTrack(item);
    // While dragged, the thumb is centred on the cursor for smooth movement instead of jumping
    // from row to row. Past either end of the track this falls through to the position given by
    // the scroll value.
    if (UI_IsThumbCaptured(item)) {
        const float cursor = CursorAlongAxis(dc, item);
        const float end = AxisStart(item) + AxisLength(item);
        if (cursor >= trackStart + kThumbHalf && cursor <= end - kTrackEnd + kThumbHalf)
            return cursor - kThumbHalf;
    }
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    // A track of no length (a list 50 long or less) keeps the thumb at its start.
    if (maxStart == 0 || !(usable > 0.0f))
        return trackStart;
    // Spreads the scroll range over the usable track: with 200 usable, a maxStart of 20 and a
    // first row of 10, the thumb is 10 * (200 / 20) = 100 past the track's start.
    return trackStart + static_cast<float>(ListData(item)->startPos[0]) * (usable / static_cast<float>(maxStart));
}

// The point passed in is not used; the position comes from the context's cursor. The parts are
// tested from the arrows inwards, so an arrow wins where a short list makes it overlap the thumb.
// The left and right names also serve the top and bottom arrows of a vertical list, and the track
// on either side of the thumb pages.
uint32_t ListBox_OverLBPart(int localClientNum, const UiContext *dc, ItemDef *item, float, float)
{
    listBoxDef *list = ListData(item);
    if (!list || list->noscrollbars || !CursorOnScrollBar(dc, item))
        return 0;
    const float start = AxisStart(item);
    const float end = start + AxisLength(item);
    const float cursor = CursorAlongAxis(dc, item);
    const float thumb = ListBox_ThumbPosition(localClientNum, dc, item);
    if (cursor >= start + 1.0f && cursor < start + kArrowStart)
        return WF_LB_LEFTARROW;
    if (cursor >= end - kArrowStart && cursor <= end - 1.0f)
        return WF_LB_RIGHTARROW;
    if (cursor >= thumb && cursor < thumb + SCROLLBAR_SIZE)
        return WF_LB_THUMB;
    if (cursor >= start + kArrowStart && cursor < thumb)
        return WF_LB_PGUP;
    if (cursor >= thumb + SCROLLBAR_SIZE && cursor < end - kArrowStart)
        return WF_LB_PGDN;
    return 0;
}

// Central change of selection: stores the row, scrolls to follow it, then publishes it. The limit
// is the last row from the vertical line and page moves, but the largest first row from clicks,
// hovering, horizontal keys and ListBox_Bottom, so reaching it does not always mean the end of the
// list. The row is stored as given, so callers clamp it.
void ListBox_SetCursor(int localClientNum, UiContext *dc, ItemDef *item, int limit, int visible, int row)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    const int previous = list->cursorPos[0];
    list->cursorPos[0] = row;
    int &start = list->startPos[0];
    // A dynamic feeder skips this following rule and relies on the in-view correction below alone.
    if (static_cast<int>(list->feeder) != FEEDER_DYNAMIC) {
        if (row == 0) {
            start = 0;
        } else if (row == limit) {
            // With a limit of 9 and 4 visible rows the first row becomes 9 - 4 + 1 = 6, so rows 6
            // to 9 are shown.
            start = visible > limit ? 0 : limit - visible + 1;
        } else if (row > previous) {
            // The view starts to move once the selection passes its middle: with 8 visible, a
            // limit of 19 and first row 0, moving from 4 to 5 makes the first row 1. The first
            // test stops this near the end of the list.
            if (start + visible <= limit && row > start + visible / 2)
                start += 1;
        } else if (row < previous) {
            // The same idea upwards, with the threshold one lower for an even limit: with 8
            // visible and first row 5, the view moves for rows below 9 when the limit is 19 and
            // below 8 when it is 18.
            if (start > 0 && row < start + visible / 2 - ((limit & 1) == 0 ? 1 : 0))
                start -= 1;
        }
    }
    // The selection stays in view (a move to the last row with the scroll limit at the
    // largest first row would otherwise leave it below the painted rows).
    if (row >= 0 && !Item_ListBoxCursorInView(0, item)) {
        // A row above the view becomes the first one shown, a row below it the last: row 25 with
        // 10 visible gives a first row of 16.
        if (row < start)
            start = row;
        else if (visible > 0)
            start = row - visible + 1;
    }
    static DvarLookup s_listboxIndex{"ui_listboxIndex"};
    // Publishes the selection's place within the view, not its row number, so this has to follow
    // all changes to the first row.
    if (const dvar_t *dvar = Dvar_FindCached(&s_listboxIndex))
        Dvar_SetInt(dvar, row - start);
    if (row >= 0)
        TellFeeder(localClientNum, dc, item, row);
    RunSelectionEvents(localClientNum, dc, item, row);
}

// Returns 0 when the list has no use for the key. Unless forced, the item needs the focus and must
// either be modal or have an active cursor over it. Movement keys are tried first, then the common
// keys, and the item's own key handlers last, so a handler cannot replace a key the list already
// uses.
int ListBox_HandleKey(UiContext *dc, int localClientNum, ItemDef *item, int key, int force)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return 0;
    const bool focused = (Flags(item) & WF_HASFOCUS) != 0;
    if (!force && !(focused && (item->window.modal || (dc->cursorActive && Item_ContainsCursor(dc, item)))))
        return 0;
    const int rows = ListBox_RowCount(localClientNum, dc->contextIndex, item);
    const int visible = ListBox_VisibleRows(localClientNum, dc->contextIndex, item);
    const int used = Horizontal(item) ? HorizontalKey(localClientNum, dc, item, key, rows, visible)
                                      : VerticalKey(localClientNum, dc, item, key, rows, visible);
    if (used >= 0)
        return used;
    switch (key) {
    case K_PGDN:
    case K_KP_PGDN:
        PageMove(localClientNum, dc, item, visible, rows, visible);
        return 1;
    case K_PGUP:
    case K_KP_PGUP:
        PageMove(localClientNum, dc, item, -visible, rows, visible);
        return 1;
    case K_HOME:
    case K_KP_HOME:
        ListBox_Top(localClientNum, dc, item);
        return 1;
    case K_END:
    case K_KP_END:
        ListBox_Bottom(localClientNum, dc, item);
        return 1;
    case K_ENTER:
    case K_SPACE:
        Item_RunNamedEvent(localClientNum, dc, item, "doubleClick");
        return 1;
    case K_BUTTON_A:
    case K_MOUSE1:
    case K_MOUSE2: {
        // These flags date from the last ListBox_MouseOver; they are not worked out again for the
        // click.
        const uint32_t part = Flags(item) & kPartFlags;
        if (part)
            return ScrollPartClick(localClientNum, dc, item, part, visible);
        return RowClick(localClientNum, dc, item, key, rows);
    }
    default:
        break;
    }
    focusItemDef *focus = Item_GetFocusDef(item);
    for (ItemKeyHandler *handler = focus ? focus->onKey : nullptr; handler; handler = handler->next) {
        // The first handler for the key wins; later ones for the same key are not run.
        if (handler->key == key) {
            Item_RunEventList(localClientNum, dc, item, handler->action);
            return 1;
        }
    }
    return 0;
}

// Records what lies under the cursor for the next click. Old part flags are removed first,
// otherwise a click would still act on a part the cursor has left. Over the scroll bar the stored
// row is left unchanged.
void ListBox_MouseOver(ItemDef *item, int localClientNum, UiContext *dc, float x, float y)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    Window_RemoveDynamicFlags(0, &item->window, kPartFlags);
    const uint32_t part = ListBox_OverLBPart(localClientNum, dc, item, x, y);
    if (part) {
        Window_AddDynamicFlags(0, &item->window, part);
        return;
    }
    const int rows = ListBox_RowCount(localClientNum, dc->contextIndex, item);
    // -1 marks a cursor that is over no row, so a modal click or hover then selects nothing.
    int row = CursorOverRows(dc, item, x, y) ? ListBox_RowAtCursor(dc, item, x, y) : -1;
    if (row > list->endPos[0])
        row = list->endPos[0];
    ListBox_Runtime(list)->mousePos = row;
    // In a modal list the selection follows the cursor. The test against the current row keeps the
    // feeder and the events from running again on every move within one row.
    if (item->window.modal && !list->notselectable && row >= 0 && row < rows && row != list->cursorPos[0])
        ListBox_SetCursor(localClientNum, dc, item, ListBox_MaxStart(localClientNum, dc->contextIndex, item),
                          ListBox_VisibleRows(localClientNum, dc->contextIndex, item), row);
}

// The reverse of ListBox_ThumbPosition. With a SCROLLBAR_SIZE of 16, a list 250 long starting at 0
// and a maxStart of 20, a cursor at 125 gives an offset of 125 - 17 - 8 = 100 and a first row of
// 100 * 20 / 200 = 10. The fraction is dropped, and the selection does not change.
void ListBox_DragThumb(int localClientNum, UiContext *dc, ItemDef *item)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    const float usable = UsableTrack(item);
    if (!(usable > 0.0f))
        return;
    const float offset = CursorAlongAxis(dc, item) - AxisStart(item) - kArrowStart - kThumbHalf;
    const float start = offset * static_cast<float>(maxStart) / usable;
    list->startPos[0] = start > 0.0f ? Clamp(static_cast<int>(start < 65536.0f ? start : 65536.0f), 0, maxStart) : 0;
}

// Sets the fields directly and tells the feeder, without ListBox_SetCursor, so no selection events
// run and "ui_listboxIndex" keeps its value.
void ListBox_Top(int localClientNum, UiContext *dc, ItemDef *item)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    list->startPos[0] = 0;
    if (!list->notselectable) {
        list->cursorPos[0] = 0;
        TellFeeder(localClientNum, dc, item, 0);
    }
}

void ListBox_Bottom(int localClientNum, UiContext *dc, ItemDef *item)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    const int maxStart = ListBox_MaxStart(localClientNum, dc->contextIndex, item);
    if (list->notselectable) {
        list->startPos[0] = maxStart;
        return;
    }
    const int rows = ListBox_RowCount(localClientNum, dc->contextIndex, item);
    // The limit passed is the largest first row, so it is usually the in-view correction of
    // ListBox_SetCursor that brings the last row to the bottom of the view.
    ListBox_SetCursor(localClientNum, dc, item, maxStart, ListBox_VisibleRows(localClientNum, dc->contextIndex, item),
                      rows > 0 ? rows - 1 : 0);
}

// Jumps to a row and centres it where possible. With 30 rows and 10 visible, row 12 gives first
// row 12 - 5 = 7, row 4 gives 0 and row 27 gives 20, so no empty space shows at either end. A row
// out of range selects row 0. Here the selection events do run.
void ListBox_MoveTo(int localClientNum, UiContext *dc, ItemDef *item, int row)
{
    listBoxDef *list = ListData(item);
    if (!list || list->notselectable)
        return;
    const int rows = ListBox_RowCount(localClientNum, dc->contextIndex, item);
    const int visible = ListBox_VisibleRows(localClientNum, dc->contextIndex, item);
    if (row < 0 || row >= rows) {
        row = 0;
        list->startPos[0] = 0;
    } else if (rows < visible || visible / 2 >= row) {
        list->startPos[0] = 0;
    } else if (row < rows - visible / 2) {
        list->startPos[0] = row - visible / 2;
    } else {
        list->startPos[0] = rows - visible;
    }
    list->cursorPos[0] = row;
    TellFeeder(localClientNum, dc, item, row);
    RunSelectionEvents(localClientNum, dc, item, row);
}

// The track fills exactly the space between the arrows, and the thumb is drawn after it to lie on
// top. A vertical bar uses the same left and right arrow materials for its top and bottom.
static void ListBox_PaintScrollBar(int localClientNum, UiContext *dc, ItemDef *item, const float *colour)
{
    const rectDef &r = item->window.rect;
    const ScreenPlacement *placement = UI_GetPlacement(dc);
    const float thumb = ListBox_ThumbPosition(localClientNum, dc, item);
    const float s = SCROLLBAR_SIZE;
    if (Horizontal(item)) {
        const float y = r.y + r.h - s;
        UI_DrawHandlePic(placement, r.x + 1.0f, y, s, s, r.horzAlign, r.vertAlign, colour, g_uiAssets.scrollBarArrowLeft);
        UI_DrawHandlePic(placement, r.x + kArrowStart, y, r.w - kTrackEnd - 1.0f, s, r.horzAlign, r.vertAlign, colour,
                         g_uiAssets.scrollBar);
        UI_DrawHandlePic(placement, r.x + r.w - kArrowStart, y, s, s, r.horzAlign, r.vertAlign, colour,
                         g_uiAssets.scrollBarArrowRight);
        const float x = thumb < r.x + r.w - kTrackEnd ? thumb : r.x + r.w - kTrackEnd;
        UI_DrawHandlePic(placement, x, y, s, s, r.horzAlign, r.vertAlign, colour, g_uiAssets.scrollBarThumb);
        return;
    }
    const float x = r.x + r.w - s;
    UI_DrawHandlePic(placement, x, r.y + 1.0f, s, s, r.horzAlign, r.vertAlign, colour, g_uiAssets.scrollBarArrowLeft);
    UI_DrawHandlePic(placement, x, r.y + kArrowStart, s, r.h - kTrackEnd - 1.0f, r.horzAlign, r.vertAlign, colour,
                     g_uiAssets.scrollBar);
    UI_DrawHandlePic(placement, x, r.y + r.h - kArrowStart, s, s, r.horzAlign, r.vertAlign, colour,
                     g_uiAssets.scrollBarArrowRight);
    UI_DrawHandlePic(placement, x, thumb, s, s, r.horzAlign, r.vertAlign, colour, g_uiAssets.scrollBarThumb);
}

// Reduces the text to 85 percent for two particular feeder columns in four languages, for example
// 0.55 to 0.4675; everything else keeps its scale. The caller must measure and draw with the
// returned value, or aligned text would be misplaced.
float ListBox_ColumnScale(const listBoxDef *list, int column, float scale)
{
    const int feeder = static_cast<int>(list->feeder);
    if (!((feeder == 74 && column == 0) || (feeder == 83 && column == 4)))
        return scale;
    const int language = SEH_GetCurrentLanguage();
    return language == 8 || language == 9 || language == 11 || language == 13 ? scale * 0.85f : scale;
}

static void ListBox_PaintRow(int localClientNum, UiContext *dc, ItemDef *item, int row, float x, float y,
                             bool selected)
{
    listBoxDef *list = ListData(item);
    const textDef *text = Item_GetTextDef(item);
    const float scale = text ? text->textScale : 0.55f;
    const Font *font = Item_GetFont(item, dc->contextIndex);
    const rectDef &r = item->window.rect;
    const int columns = list->numColumns < MAX_LB_COLUMNS ? list->numColumns : MAX_LB_COLUMNS;
    // A list without columns still runs once, with the whole element as its single cell.
    for (int column = 0; column < (columns > 0 ? columns : 1); ++column) {
        const columnInfo_s &info = list->columnInfo[column];
        const float cx = x + (columns > 0 ? info.pos : 0.0f);
        const float cw = columns > 0 ? info.width : list->elementWidth;
        Material *image = nullptr;
        const char *cell = UI_FeederItemText(localClientNum, dc->contextIndex, item, list->feeder, row, column, &image);
        float colour[4];
        // Each cell starts again from the item's colour, so a colour the feeder sets for one
        // column does not carry over to the next.
        std::memcpy(colour, item->window.foreColor, sizeof(colour));
        UI_FeederItemColor(Com_LocalClient_GetControllerIndex(localClientNum), dc->contextIndex, item, list->feeder, row,
                           column, colour, selected);
        // A picture takes the place of the cell's text; the two are not drawn together.
        if (image) {
            const float ch = columns > 0 && info.height > 0.0f ? info.height : list->elementHeight;
            UI_DrawHandlePic(UI_GetPlacement(dc), cx, y, cw, ch, r.horzAlign, r.vertAlign, colour, image);
            continue;
        }
        if (!cell || !cell[0])
            continue;
        const float cellScale = ListBox_ColumnScale(list, column, scale);
        const float width = static_cast<float>(UI_TextWidth(localClientNum, cell, 0, font, cellScale));
        float tx = cx;
        // 1 centres and 2 aligns right: a text 30 wide in a cell at 100 that is 80 wide starts at
        // 125 or at 150. Text wider than its cell then starts left of it.
        if (info.alignment == 1)
            tx = cx + (cw - width) * 0.5f;
        else if (info.alignment == 2)
            tx = cx + cw - width;
        UI_DrawTextRounded(UI_GetPlacement(dc), cell, columns > 0 && info.maxChars > 0 ? info.maxChars : kCellTextSize,
                           font, tx, y + list->elementHeight, r.horzAlign, r.vertAlign, cellScale, colour,
                           text ? text->textStyle : 0);
    }
}

// Must be drawn before the row's cells, which it would otherwise cover. The colour pulses unless
// the list forbids it or the parent menu is fading in or out, when the plain colour copied first
// is used.
static void ListBox_PaintHighlight(UiContext *dc, ItemDef *item, float x, float y, float w, float h)
{
    listBoxDef *list = ListData(item);
    const rectDef &r = item->window.rect;
    float colour[4];
    std::memcpy(colour, list->elementHighlightColor, sizeof(colour));
    const bool fading = item->parent && (Window_GetDynamicFlags(0, &item->parent->window) & (WF_OPENFADE | WF_CLOSEFADE));
    if (!list->noBlinkingHighlight && !fading)
        UI_PulseColour(list->elementHighlightColor, dc->realTime, 150.0f, colour);
    if (list->materials[1])
        UI_DrawHandlePic(UI_GetPlacement(dc), x, y, w, h, r.horzAlign, r.vertAlign, colour, list->materials[1]);
    else
        UI_FillRect(UI_GetPlacement(dc), x, y, w, h, r.horzAlign, r.vertAlign, colour);
}

// The 2-D clip rectangle over the item's rectangle on the screen; false for one of no area.
static bool ListBox_ClipTo(const UiContext *dc, const rectDef &r)
{
    float x = r.x, y = r.y, w = r.w, h = r.h;
    ScrPlace_ApplyRect(UI_GetPlacement(dc), &x, &y, &w, &h, r.horzAlign, r.vertAlign);
    // Rejects areas under one pixel and coordinates too large to convert, NaN included. After true
    // the caller has to switch the scissor off again; after false none was set.
    if (!(w >= 1.0f && h >= 1.0f && x > -65536.0f && y > -65536.0f && x + w < 65536.0f && y + h < 65536.0f))
        return false;
    R_AddCmdSetScissor(true, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    return true;
}

// Writes the selected row, counted from 1, and the row count below the list, ending 6 units left
// of its middle. With the last row ending at 200 and elements of 20, the text is placed at 200 +
// 30 + 5 = 235. It reads endPos, so it must follow the paint loop that sets it.
static void ListBox_PaintPosition(int localClientNum, UiContext *dc, ItemDef *item, int rows, float lastRowBottom)
{
    listBoxDef *list = ListData(item);
    const rectDef &r = item->window.rect;
    const int args[2] = {list->cursorPos[0] + 1, rows};
    const char *text = UI_SubstituteIntArgs(UI_TranslateString("MENU_LISTBOX_POS"), 2, args);
    const Font *font = Item_GetFont(item, dc->contextIndex);
    const float middle = r.x + r.w * 0.5f;
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, 0.3f));
    const float y = lastRowBottom + list->elementHeight * 1.5f + 5.0f;
    UI_DrawTextRounded(UI_GetPlacement(dc), text, kCellTextSize, font, middle - 6.0f - width, y, r.horzAlign,
                       r.vertAlign, 0.3f, item->window.foreColor, 0);
    if (!g_uiAssets.arrowMaterial)
        return;
    const bool allPainted = list->endPos[0] >= rows;
    // The first arrow means that rows remain after the painted ones, the second that rows come
    // before them.
    if (!allPainted)
        UI_DrawRotatedPic(UI_GetPlacement(dc), middle, y - 12.0f, 12.0f, 12.0f, r.horzAlign, r.vertAlign, 90.0f,
                          item->window.foreColor, g_uiAssets.arrowMaterial);
    if (list->startPos[0] > 0)
        UI_DrawRotatedPic(UI_GetPlacement(dc), middle + 12.0f, y - 12.0f, 12.0f, 12.0f, r.horzAlign, r.vertAlign,
                          270.0f, item->window.foreColor, g_uiAssets.arrowMaterial);
}

void ListBox_Paint(int localClientNum, UiContext *dc, ItemDef *item)
{
    listBoxDef *list = ListData(item);
    if (!list)
        return;
    // A dynamic feeder is filled before its rows are counted, and the selection is validated
    // before the loop compares rows with it.
    if (static_cast<int>(list->feeder) == FEEDER_DYNAMIC)
        UI_DynamicFeederPopulate(localClientNum, dc, item);
    const int rows = ListBox_RowCount(localClientNum, dc->contextIndex, item);
    UI_FeederValidateSelection(localClientNum, dc->contextIndex, item);
    const rectDef &r = item->window.rect;
    const bool focused = (Flags(item) & WF_HASFOCUS) != 0;
    const bool horizontal = Horizontal(item);
    if (!list->noscrollbars)
        ListBox_PaintScrollBar(localClientNum, dc, item, item->window.foreColor);
    if (list->startPos[0] < 0)
        list->startPos[0] = 0;
    // While a state animation moves or sizes the list its rows may overhang it: they are clipped.
    const bool clipped = !horizontal && Item_IsAnimating(item) && ListBox_ClipTo(dc, r);
    // The padding is this paint's own: rows that fit again leave none.
    ListBox_Runtime(list)->drawPadding = 0;
    int painted = 0;
    float lastRowBottom = r.y;
    for (int row = list->startPos[0]; row < rows; ++row) {
        const int index = row - list->startPos[0];
        const float x = horizontal ? r.x + 1.0f + index * list->elementWidth : r.x + 1.0f;
        const float y = horizontal ? r.y + 1.0f : r.y + 1.0f + index * list->elementHeight;
        const float w = horizontal ? list->elementWidth : r.w - (list->noscrollbars ? 0.0f : SCROLLBAR_SIZE) - 2.0f;
        const float h = list->elementHeight;
        const float overflow = horizontal ? x + w - (r.x + r.w) : y + h - (r.y + r.h);
        // Painting stops at the first row that does not fit whole. In a list 100 high with
        // elements of 30, the rows end at 31, 61 and 91; the fourth would end at 121, so three are
        // painted and the padding becomes 21.
        if (overflow > 0.0f) {
            ListBox_Runtime(list)->drawPadding = static_cast<int>(overflow);
            break;
        }
        const bool selected = row == list->cursorPos[0];
        if (list->elementBackgroundColor[3] != 0.0f)
            UI_FillRect(UI_GetPlacement(dc), x, y, w, h, r.horzAlign, r.vertAlign, list->elementBackgroundColor);
        // A modal list without the focus still knows its selected row but does not highlight it.
        if (selected && !(item->window.modal && !focused))
            ListBox_PaintHighlight(dc, item, x, y, w, h);
        ListBox_PaintRow(localClientNum, dc, item, row, x, y, selected);
        if (horizontal && selected)
            UI_DrawRect(UI_GetPlacement(dc), x, y, w, h, r.horzAlign, r.vertAlign, item->window.borderSize,
                        item->window.borderColor);
        lastRowBottom = y + h;
        ++painted;
    }
    // One past the last painted row: a first row of 4 with 3 painted gives 7. Hovering and the
    // position text both depend on this value.
    list->endPos[0] = list->startPos[0] + painted;
    // The clip ends before the position text, which lies below the rows and could be cut off by
    // it.
    if (clipped)
        R_AddCmdSetScissor(false, 0, 0, 0, 0);
    if (!horizontal && painted < rows)
        ListBox_PaintPosition(localClientNum, dc, item, rows, lastRowBottom);
}
