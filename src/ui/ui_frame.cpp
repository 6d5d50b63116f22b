/*
 * Runs one frame of the menus: it advances item animations and menu slides and fades, paints the
 * menus and closes those whose closing transition has ended. Menu_PaintAll paints the menus
 * outside the open stack first, then the stack from its topmost fullscreen menu upwards, each
 * through Menu_Paint. A transition reports its end through marker values in the menu's slide and
 * fade start times, which CloseFinishedMenus reads. Item animations keep their end points and
 * clock inside the item's animInfo and are stepped during the paint. A stack of menu names in the
 * context decides which menus lie under the blur.
 */
#include "ui/ui_frame.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/cl_cgame.h"
#include "client/cl_dvars.h"
#include "client/cl_scrn.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "qcommon/com_print.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_expressions.h"
#include "ui/ui_fonts.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_runtime_dvars.h"
#include "universal/com_filters.h"
#include "universal/menu_placement.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

// The animation words of an item: the look it starts from, the state it goes to and its clock.
struct ItemAnimRuntime {
    ItemAnimState from;
    ItemAnimState to;
    int32_t startTime;
    int32_t duration;
};
// AnimRuntime lays the struct over these bytes with a cast, so a struct that outgrew them would
// write over the fields that follow.
static_assert(sizeof(ItemAnimRuntime) <= sizeof(animParamsDef::runtime));

// The ANIM_ values say which clock a running animation reads. The TRANSITION_ values are kept in
// slideStartTime and fadeStartTime in place of a time: DONE is a menu at rest, CLOSED one whose
// closing has ended and that still has to leave the stack.
enum : int32_t {
    ANIM_NONE = 0,
    ANIM_UI_TIME = 1,
    ANIM_SYSTEM_TIME = 2,
    TRANSITION_DONE = -1,
    TRANSITION_CLOSED = -3,
    SHOW_LIST_SIZE = 1024,
    SHOW_LIST_LINE = 80,
    BLUR_FADE_MS = 180,
};

constexpr float kHalfPi = 1.5707f;
constexpr float kDebugColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kShowListColour[4] = {0.75f, 1.0f, 0.5f, 1.0f};

// Menu flags are read from slot 0 whichever client is painting; the calls here that remove flags
// use the same slot and must go on doing so.
uint32_t Flags(const MenuDef *menu)
{
    return Window_GetDynamicFlags(0, &menu->window);
}

// A view into the item's own storage, not a copy. The caller must have checked that animInfo is
// not null.
ItemAnimRuntime *AnimRuntime(const ItemDef *item)
{
    return reinterpret_cast<ItemAnimRuntime *>(item->animInfo->runtime);
}

// Maps elapsed time to 0..1 with a sine inside a sine, fast at first and settling at the end.
// Half-way, t = 0.5 gives sin(0.785) = 0.707 and then sin(1.111) = 0.896. Time past the end is
// held at the duration, and a zero or negative duration counts as finished.
float Ease(int elapsed, int duration)
{
    if (duration <= 0)
        return 1.0f;
    const float t = static_cast<float>(elapsed < duration ? elapsed : duration) / static_cast<float>(duration);
    return std::sin(kHalfPi * std::sin(kHalfPi * t));
}

// A speed scale of 2 turns 500 ms into 250. A quotient too large for an int, or NaN, fails the
// comparison and becomes the largest int, which keeps the cast defined.
int ScaledDuration(int milliseconds)
{
    const float scaled = static_cast<float>(milliseconds) / ui_dvars::AnimSpeedScale();
    return scaled < 2147483647.0f ? static_cast<int>(scaled) : 2147483647;
}

// The count is tested first, so that an empty stack does not index entry -1.
bool IsTopOfStack(const UiContext *dc, const MenuDef *menu)
{
    return dc->openMenuCount && dc->menuStack[dc->openMenuCount - 1].menu == menu;
}

// Moves a menu and its items (with their cached text rectangles) by the same amount.
void Menu_MoveTo(UiContext *dc, MenuDef *menu, float x, float y)
{
    // Item rectangles are in screen coordinates, not relative to the menu, so the menu's shift has
    // to be added to each. A menu moved from x 100 to 40 shifts by -60, and an item at 130 lands
    // on 70, still 30 inside it.
    const float dx = x - menu->window.rect.x;
    const float dy = y - menu->window.rect.y;
    if (dx == 0.0f && dy == 0.0f)
        return;
    menu->window.rect.x = x;
    menu->window.rect.y = y;
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (!item)
            continue;
        item->window.rect.x += dx;
        item->window.rect.y += dy;
        if (rectDef *text = Item_GetTextRect(item, dc->contextIndex)) {
            text->x += dx;
            text->y += dy;
        }
    }
}

// 480 x the display's aspect ratio: the client's screen is 640 x 480.
float ScreenWidth()
{
    // A 1920 x 1080 view gives 480 x 1.778, about 853 virtual units. The height test avoids a
    // division by zero.
    const ScreenPlacement *view = ScrPlace_GetView(0);
    const float aspect = view->viewportSize[1] > 0.0f ? view->viewportSize[0] / view->viewportSize[1] : 0.0f;
    return aspect > 0.0f ? 480.0f * aspect : 480.0f;
}

// Directions 0 and 1 move the menu along x, 2 and 3 along y; the other axis stays at its rest
// position x0 or y0. Opening ends at rest and closing starts there, with e running from 0 to 1.
// For direction 0, a menu 200 wide resting at x 100 opens from -200 and is at -50 when e is 0.5.
// Any other direction leaves it at rest.
void SlidePosition(const MenuDef *menu, int direction, bool opening, float e, float x0, float y0, float *x, float *y)
{
    const float w0 = menu->window.rect.w;
    const float h = menu->window.rect.h;
    const float screen = ScreenWidth();
    *x = x0;
    *y = y0;
    auto lerp = [e](float from, float to) { return from + (to - from) * e; };
    switch (direction) {
    case 0:
        *x = opening ? lerp(-w0, x0) : lerp(x0, screen);
        break;
    case 1:
        *x = opening ? lerp(screen, x0) : lerp(x0, -screen);
        break;
    case 2:
        *y = opening ? lerp(y0 - 480.0f, y0) : lerp(y0, 480.0f);
        break;
    case 3:
        *y = opening ? lerp(480.0f, y0) : lerp(y0, -h);
        break;
    default:
        break;
    }
}

// The fore alpha set here is also the factor that PaintItems multiplies into the items while the
// menu fades.
void SetMenuAlphas(MenuDef *menu, float alpha)
{
    menu->window.foreColor[3] = alpha;
    menu->window.backColor[3] = alpha;
    menu->window.borderColor[3] = alpha;
}

// A menu without items still passes, since its own window is drawn. Otherwise one item is enough:
// one that is no decoration, that has a visible fore colour, or that is animating, because the
// animation may be what raises its alpha from zero.
bool Menu_HasPaintableContent(const MenuDef *menu)
{
    if (menu->itemCount <= 0)
        return true;
    for (int i = 0; i < menu->itemCount; ++i) {
        const ItemDef *item = menu->items[i];
        if (!item)
            continue;
        if (!(item->window.staticFlags & WF_DECORATION) || item->window.foreColor[3] > 0.000001f ||
            Item_IsAnimating(item))
            return true;
    }
    return false;
}

void PaintItems(int localClientNum, UiContext *dc, MenuDef *menu)
{
    const bool fading = (Flags(menu) & (WF_OPENFADE | WF_CLOSEFADE)) != 0;
    const float alpha = menu->window.foreColor[3];
    for (int i = 0; i < menu->itemCount; ++i) {
        // When a closing fade ends, Menu_UpdateTransitions removes WF_CLOSEFADE, so fading is
        // already false here. Without this stop the items would flash up at full alpha in the
        // menu's last frame.
        if (menu->fadeStartTime == TRANSITION_CLOSED)
            break;
        ItemDef *item = menu->items[i];
        if (!item)
            continue;
        if (!fading) {
            Item_Paint(dc, item, localClientNum);
            continue;
        }
        // The menu's alpha is applied for the span of the paint only: an item at 0.8 in a
        // half-faded menu is painted at 0.4 and then set back to 0.8. Without the restore the
        // factor would compound from frame to frame.
        const float saved[3] = {item->window.foreColor[3], item->window.backColor[3], item->window.borderColor[3]};
        item->window.foreColor[3] *= alpha;
        item->window.backColor[3] *= alpha;
        item->window.borderColor[3] *= alpha;
        Item_Paint(dc, item, localClientNum);
        item->window.foreColor[3] = saved[0];
        item->window.backColor[3] = saved[1];
        item->window.borderColor[3] = saved[2];
    }
}

// The client number to act for: the menu's opener when the stack check passes, else the caller's.
int OpenerOf(UiContext *dc, MenuDef *menu, int localClientNum)
{
    return Menus_StackHasControl(dc, menu, 3) ? Menus_GetOpener(dc, menu) : localClientNum;
}

// Menus whose closing transition ended leave the stack.
void CloseFinishedMenus(int localClientNum, UiContext *dc, int from)
{
    // Runs from the top down because Menus_Close shrinks the stack during the loop. Entries below
    // from are left alone, even when their transition has ended.
    for (int i = dc->openMenuCount - 1; i >= from && i >= 0; --i) {
        // Should a close take off more than one entry, i can lie past the new end of the stack.
        if (i >= dc->openMenuCount)
            continue;
        MenuDef *menu = dc->menuStack[i].menu;
        if (menu->slideStartTime != TRANSITION_CLOSED && menu->fadeStartTime != TRANSITION_CLOSED)
            continue;
        Menus_Close(OpenerOf(dc, menu, localClientNum), dc, menu);
        // Both marks are reset once the menu is closed; a CLOSED mark left behind would close the
        // menu again soon after its next opening.
        menu->slideStartTime = TRANSITION_DONE;
        menu->fadeStartTime = TRANSITION_DONE;
    }
}

void AppendShowList(char *list, int *lineLength, const MenuDef *menu)
{
    const char *name = menu->window.name ? menu->window.name : "";
    // The list counts as empty while it equals its heading, so Menu_PaintAll has to start it with
    // exactly this text; otherwise the first name would get a separator in front.
    const bool first = std::strcmp(list, "ui_showlist: ") == 0;
    if (!first) {
        // Once a line has more than 80 characters the separator breaks it and indents by two
        // spaces, so the count restarts at 2. Otherwise the comma and space add 2.
        const char *separator = *lineLength > SHOW_LIST_LINE ? ",\n  " : ", ";
        I_strncat(list, SHOW_LIST_SIZE, separator);
        *lineLength = *lineLength > SHOW_LIST_LINE ? 2 : *lineLength + 2;
    }
    I_strncat(list, SHOW_LIST_SIZE, name);
    *lineLength += static_cast<int>(std::strlen(name));
}

// Style 0 is none of the named text styles, so the font is chosen by scale, and with a null
// placement the scale is taken without the screen's factor.
void DrawDebugText(UiContext *dc, const char *text, float x, float y, float scale)
{
    UI_DrawTextRounded(UI_GetPlacement(dc), text, SHOW_LIST_SIZE, UI_GetFontHandle(nullptr, 0, scale), x, y, 0, 0,
                       scale, kDebugColour, 0);
}

void DrawDebugOverlay(UiContext *dc)
{
    char text[64];
    std::snprintf(text, sizeof(text), "fps: %f", dc->fps);
    DrawDebugText(dc, text, 200.0f, 25.0f, 0.25f);
    const float vx = dc->cursorX, vy = dc->cursorY;
    // Turns the virtual cursor into display pixels: on a display 1920 wide, x 320 becomes 960.
    const float rx = vx * static_cast<float>(dc->screenWidth) / 640.0f;
    const float ry = vy * static_cast<float>(dc->screenHeight) / 480.0f;
    const struct {
        float x, y, px, py;
    } lines[] = {
        {5.0f, 25.0f, vx, vy},
        {5.0f, 45.0f, rx, ry},
        {500.0f, 25.0f, vx - 640.0f, vy},
        {500.0f, 45.0f, rx - 640.0f, ry},
        {500.0f, 445.0f, vx - 640.0f, vy - 480.0f},
        {500.0f, 465.0f, rx - 640.0f, ry - 480.0f},
        {5.0f, 445.0f, vx, vy - 480.0f},
        {5.0f, 465.0f, rx, ry - 480.0f},
    };
    for (const auto &line : lines) {
        std::snprintf(text, sizeof(text), "x: %.0f, y: %.0f", line.px, line.py);
        DrawDebugText(dc, text, line.x, line.y, 0.25f);
    }
}

// The blur stack identifies menus by name in slots of fixed size, so a menu can take part only
// when its name is not empty and fits with its terminator. A name of exactly BLUR_MENU_NAME_SIZE -
// 1 characters still passes.
bool BlurNameValid(const ItemDef *item, const char *emptyMessage)
{
    const char *name = item && item->parent ? item->parent->window.name : nullptr;
    if (!name || !name[0]) {
        Com_PrintWarning(CON_CHANNEL_UI, "%s", emptyMessage);
        return false;
    }
    if (std::strlen(name) > BLUR_MENU_NAME_SIZE - 1) {
        Com_PrintWarning(CON_CHANNEL_UI,
                         "WARNING: Menu name %s is longer than %d characters. Blur will not function for this menu.\n",
                         name, BLUR_MENU_NAME_SIZE - 1);
        return false;
    }
    return true;
}

// Removes the first entry equal to the name; true when one was removed.
bool BlurStackRemove(UiContext *dc, const char *name)
{
    // blurStackTop is the index of the last name, not a count: -1 is the empty stack, for which
    // the loop does not run.
    for (int i = 0; i <= dc->blurStackTop; ++i) {
        if (I_strnicmp(dc->blurStack[i], name, BLUR_MENU_NAME_SIZE) != 0)
            continue;
        // Moves the later names down over the gap: taking B from A, B, C leaves A, C and the top
        // goes from 2 to 1.
        for (int j = i; j < dc->blurStackTop; ++j)
            std::memcpy(dc->blurStack[j], dc->blurStack[j + 1], BLUR_MENU_NAME_SIZE);
        dc->blurStackTop--;
        return true;
    }
    return false;
}

// Does nothing without a named blur menu. The fade runs on the system clock (the last argument),
// so it does not depend on the context's UI time.
void AnimateBlurItem(int localClientNum, UiContext *dc, const char *state)
{
    if (dc->blurMenu && dc->blurMenu->window.name)
        UI_AnimateMenuItems(localClientNum, dc, dc->blurMenu->window.name, "BlurItem", state, BLUR_FADE_MS, true);
}

bool AnyLocalClientInGame()
{
    const LocalClientState *client = CL_GetLocalClientState(0);
    return client && client->connectionState >= 10;
}

} // namespace

// Accepts a null item and one without animInfo; Menu_Paint and Menu_FinishItemAnimations pass
// their entries through this test unchecked.
bool Item_IsAnimating(const ItemDef *item)
{
    return item && item->animInfo && item->animInfo->animating != ANIM_NONE;
}

// Stays true after the animation has ended, because the item's rectangle then still holds what the
// state gave it.
bool Item_HasAnimatedRect(const ItemDef *item)
{
    // Every state has a name: the target's is set from the first animation on.
    return Item_IsAnimating(item) || (item && item->animInfo && AnimRuntime(item)->to.name);
}

// Writes the look at a fraction of the way from the start to the target straight into the item's
// window; 0 is the start and 1 the target.
void Item_ApplyAnimFrame(ItemDef *item, int localClientNum, float fraction)
{
    if (!item->animInfo)
        return;
    const ItemAnimRuntime *anim = AnimRuntime(item);
    const ItemAnimState &from = anim->from;
    const ItemAnimState &to = anim->to;
    auto lerp = [fraction](float a, float b) { return a + (b - a) * fraction; };
    const float menuX = item->parent ? item->parent->window.rect.x : 0.0f;
    const float menuY = item->parent ? item->parent->window.rect.y : 0.0f;
    // A state's x and y are relative to the menu, while the start rectangle was taken from the
    // window in screen coordinates, so the menu's position is added to the target only. A state x
    // of 20 in a menu at 100 aims at 120. As this is worked out in each step, the target follows a
    // menu that moves.
    float target[4] = {to.rect.x + menuX, to.rect.y + menuY, to.rect.w, to.rect.h};
    Item_EvaluateRectExpressions(localClientNum, item, target);
    windowDef &w = item->window;
    w.rect.x = lerp(from.rect.x, target[0]);
    w.rect.y = lerp(from.rect.y, target[1]);
    w.rect.w = lerp(from.rect.w, target[2]);
    w.rect.h = lerp(from.rect.h, target[3]);
    w.borderSize = lerp(from.borderSize, to.borderSize);
    w.rotation = lerp(from.rotation, to.rotation);
    if (textDef *text = Item_GetTextDef(item))
        text->textScale = lerp(from.textScale, to.textScale);
    const float *froms[4] = {from.foreColor, from.backColor, from.borderColor, from.outlineColor};
    const float *tos[4] = {to.foreColor, to.backColor, to.borderColor, to.outlineColor};
    float *colours[4] = {w.foreColor, w.backColor, w.borderColor, w.outlineColor};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 4; ++i) {
            // Colours are held to 0..1, unlike the rectangle and the scales: half-way from 1.0 to
            // 1.4 the value is 1.2 and is stored as 1.
            const float value = lerp(froms[c][i], tos[c][i]);
            colours[c][i] = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        }
    }
}

void Item_AnimateStep(int localClientNum, UiContext *dc, ItemDef *item)
{
    if (!Item_IsAnimating(item))
        return;
    ItemAnimRuntime *anim = AnimRuntime(item);
    // The clock has to be the one that startTime was taken from, or the difference would mean
    // nothing.
    const int now = item->animInfo->animating == ANIM_SYSTEM_TIME ? Sys_Milliseconds() : dc->realTime;
    int elapsed = now - anim->startTime;
    // A clock that was set back gives a negative time. The animation then counts as finished,
    // rather than standing still until the clock has caught up.
    if (elapsed < 0)
        elapsed = anim->duration;
    const float fraction =
        anim->duration > 0 ? (elapsed >= anim->duration ? 1.0f : static_cast<float>(elapsed) / anim->duration) : 1.0f;
    Item_ApplyAnimFrame(item, localClientNum, fraction);
    // The end comes after the frame at fraction 1 has been applied, so the onEnter script finds
    // the item in its final look.
    if (elapsed >= anim->duration)
        Item_EndAnimation(localClientNum, dc, item);
}

void Item_EndAnimation(int localClientNum, UiContext *dc, ItemDef *item)
{
    if (!Item_IsAnimating(item))
        return;
    // Cleared before the event runs: an onEnter script may start the next animation on this same
    // item, and clearing afterwards would cancel it.
    item->animInfo->animating = ANIM_NONE;
    Item_RunNamedEventInList(localClientNum, dc, item, AnimRuntime(item)->to.onEvent, "onEnter");
}

// Jumps the running animations to their targets and runs their onEnter events. If such an event
// starts an animation on an item further on in the list, this pass finishes that one too; on the
// same or an earlier item it keeps running.
void Menu_FinishItemAnimations(int localClientNum, UiContext *dc, MenuDef *menu)
{
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (!Item_IsAnimating(item))
            continue;
        Item_ApplyAnimFrame(item, localClientNum, 1.0f);
        Item_EndAnimation(localClientNum, dc, item);
    }
}

void Item_StartStateAnimation(const ItemAnimState *state, int localClientNum, UiContext *dc, ItemDef *item,
                              int milliseconds, bool useSystemTime)
{
    if (!item->animInfo || !state)
        return;
    ItemAnimRuntime *anim = AnimRuntime(item);
    // Has to be read before the next line clears the animation mark, since the choice of the
    // starting rectangle below depends on it.
    const bool wasRunning = Item_IsAnimating(item);
    item->animInfo->animating = ANIM_NONE;
    Item_SaveState(item, &anim->from);
    // Starts from where the item is now, so an animation that interrupts another goes on from the
    // half-way place without a jump.
    anim->from.rect = item->window.rect;
    // For an item at rest the rectangle expressions have a say in the starting place. During a
    // running animation they are left out, as they could pull the start away from the half-way
    // place.
    if (item->rectExp && !wasRunning) {
        float rect[4] = {anim->from.rect.x, anim->from.rect.y, anim->from.rect.w, anim->from.rect.h};
        Item_EvaluateRectExpressions(localClientNum, item, rect);
        anim->from.rect.x = rect[0], anim->from.rect.y = rect[1], anim->from.rect.w = rect[2], anim->from.rect.h = rect[3];
    }
    anim->to = *state;
    // Negative times count as 0.
    anim->duration = ScaledDuration(milliseconds > 0 ? milliseconds : 0);
    anim->startTime = useSystemTime ? Sys_Milliseconds() : dc->realTime;
    item->animInfo->animating = useSystemTime ? ANIM_SYSTEM_TIME : ANIM_UI_TIME;
    // The first step is taken at once. With a duration of 0 the item reaches its target and its
    // onEnter script runs inside this call, so callers must expect the item or menu to have
    // changed on return.
    Item_AnimateStep(localClientNum, dc, item);
}

// The first state whose name matches, ignoring case, wins; null entries and states without a name
// are passed over.
const ItemAnimState *Item_FindAnimState(const ItemDef *item, const char *stateName)
{
    for (int s = 0; item->animInfo && item->animInfo->animStates && s < item->animInfo->animStateCount; ++s) {
        const ItemAnimState *state = item->animInfo->animStates[s];
        if (state && state->name && !I_stricmp(state->name, stateName))
            return state;
    }
    return nullptr;
}

void UI_AnimateMenuItems(int localClientNum, UiContext *dc, const char *menuName, const char *itemName,
                         const char *stateName, int milliseconds, bool useSystemTime)
{
    MenuDef *menu = Menus_FindByName(dc, menuName);
    if (!menu || !itemName || !stateName)
        return;
    // An item name of * takes in the whole menu; otherwise each item with that name is animated,
    // not just the first.
    const bool all = !std::strcmp(itemName, "*");
    bool matched = false, animated = false;
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (!item || !(all || (item->window.name && !I_stricmp(item->window.name, itemName))))
            continue;
        matched = true;
        if (const ItemAnimState *state = Item_FindAnimState(item, stateName)) {
            Item_StartStateAnimation(state, localClientNum, dc, item, milliseconds, useSystemTime);
            animated = true;
        }
    }
    // Items that lack the state are skipped silently as long as one item was animated. The two
    // warnings tell a missing state from a missing item.
    if (matched && !animated)
        Com_PrintWarning(CON_CHANNEL_UI,
                         "Warning : ui_animate - item \"%s\" in menu \"%s\" does not contain a state named \"%s\".\n",
                         itemName, menuName, stateName);
    else if (!matched)
        Com_PrintWarning(CON_CHANNEL_UI, "Warning : ui_animate - menu \"%s\" does not contain an item named \"%s\".\n",
                         menuName, itemName);
}

void UI_SetVisibilityBit(int localClientNum, int position, bool on)
{
    // Positions run from 0 to 63, one for each bit of a 64-bit word; position 3 has the mask 8.
    // Others are reported and dropped, because a shift by a negative count or by 64 and more is
    // undefined in C++.
    if (position < 0) {
        Com_PrintError(CON_CHANNEL_UI, "Negative bitShift position given for setting UI visibility bit.");
        return;
    }
    if (position > 63) {
        Com_PrintError(CON_CHANNEL_UI, "Trying to set a UI visibility bit at position %d , but max allowed bits are %d",
                       position, 64);
        return;
    }
    UiContext *dc = UI_GetContext(localClientNum);
    if (on)
        dc->visibilityBits |= 1ull << position;
    else
        dc->visibilityBits &= ~(1ull << position);
}

void UI_ClearVisibilityBits(int localClientNum)
{
    UI_GetContext(localClientNum)->visibilityBits = 0;
}

// Takes the slide and the fade one step further on the system clock. The two are independent and
// may both run in one frame; the window's dynamic flags say which is running, and are removed when
// it ends.
void Menu_UpdateTransitions(int localClientNum, UiContext *dc, MenuDef *menu)
{
    const int now = Sys_Milliseconds();
    // This is the rest position, because Menu_Paint moves the menu back after each paint. The
    // slide is therefore computed afresh in each frame and its offsets do not add up.
    const float x0 = menu->window.rect.x;
    const float y0 = menu->window.rect.y;
    uint32_t flags = Flags(menu);
    if (flags & (WF_OPENSLIDE | WF_CLOSESLIDE)) {
        const bool opening = (flags & WF_OPENSLIDE) != 0;
        // Opening wins when both flags are set; the closing flag is dropped so that it does not
        // run once the opening is over.
        Window_RemoveDynamicFlags(0, &menu->window, opening ? WF_CLOSESLIDE : WF_OPENSLIDE);
        const int direction = opening ? menu->openSlideDirection : menu->closeSlideDirection;
        const int duration = ScaledDuration(opening ? menu->openSlideSpeed : menu->closeSlideSpeed);
        const int elapsed = now - menu->slideStartTime;
        // A direction outside 0 to 3 leaves the menu in place, but the test for the end still runs
        // below, so the menu does get its focus or its CLOSED mark.
        if (direction < 0 || direction > 3) {
            Com_PrintError(CON_CHANNEL_UI, "Invalid value for openSlideDirection.");
        } else {
            float x, y;
            SlidePosition(menu, direction, opening, Ease(elapsed, duration), x0, y0, &x, &y);
            Menu_MoveTo(dc, menu, x, y);
        }
        if (elapsed >= duration) {
            if (opening) {
                Window_RemoveDynamicFlags(0, &menu->window, WF_OPENSLIDE);
                // A menu that finishes opening beneath another one must not take the focus from
                // it.
                if (IsTopOfStack(dc, menu))
                    Menu_GainFocus(localClientNum, dc, menu);
                menu->slideStartTime = TRANSITION_DONE;
            } else {
                Window_RemoveDynamicFlags(0, &menu->window, WF_CLOSESLIDE);
                // Only a mark: Menu_PaintAll may be walking the stack at this moment, so the menu
                // is taken off later by CloseFinishedMenus.
                menu->slideStartTime = TRANSITION_CLOSED;
            }
        }
    }
    // Read again, since the slide's end removes flags and Menu_GainFocus may change them.
    flags = Flags(menu);
    if (flags & (WF_OPENFADE | WF_CLOSEFADE)) {
        const bool opening = (flags & WF_OPENFADE) != 0;
        Window_RemoveDynamicFlags(0, &menu->window, opening ? WF_CLOSEFADE : WF_OPENFADE);
        const int duration = ScaledDuration(opening ? menu->openFadingTime : menu->closeFadingTime);
        const int elapsed = now - menu->fadeStartTime;
        const float e = Ease(elapsed, duration);
        // At an eased value of 0.896 an opening menu has alpha 0.896 and a closing one 0.104.
        SetMenuAlphas(menu, opening ? e : 1.0f - e);
        if (elapsed >= duration) {
            if (opening) {
                Window_RemoveDynamicFlags(0, &menu->window, WF_OPENFADE);
                if (IsTopOfStack(dc, menu))
                    Menu_GainFocus(localClientNum, dc, menu);
                menu->fadeStartTime = TRANSITION_DONE;
            } else {
                Window_RemoveDynamicFlags(0, &menu->window, WF_CLOSEFADE);
                menu->fadeStartTime = TRANSITION_CLOSED;
            }
        }
    }
}

namespace {

// The window a menu paints into (its own when it names one, else the caller's; -1 the screen) and
// that window's placement, for the span of one paint.
class MenuWindowScope {
public:
    MenuWindowScope(UiContext *dc, int window)
        : m_dc(dc), m_saved(dc->placement), m_windows(R_UI3D_GetWindowStack()), m_depth(m_windows->size)
    {
        // A window of -1 keeps the context's placement but is pushed all the same, so that the
        // paint does not go to the window of an outer scope.
        if (window >= 0)
            dc->placement = &R_UI3D_GetTextureWindow(window)->scrPlace;
        R_UI3D_PushWindow(m_windows, window);
    }
    ~MenuWindowScope()
    {
        // Pops only if the stack is deeper than it was before the push; if the push added nothing,
        // a pop would take away an outer scope's window.
        if (m_windows->size > m_depth)
            R_UI3D_PopWindow(m_windows);
        m_dc->placement = m_saved;
    }
    // A copy would pop the window and restore the placement a second time.
    MenuWindowScope(const MenuWindowScope &) = delete;
    MenuWindowScope &operator=(const MenuWindowScope &) = delete;

private:
    UiContext *m_dc;
    const ScreenPlacement *m_saved;
    GfxUI3DWindowStack *m_windows;
    int m_depth;
};

// The menu's "exp rect" X and Y give its position for this paint; its items are placed again from
// there. An item whose rectangle a state animation gave keeps it, moved with the menu.
void Menu_PlaceAtExpressions(int localClientNum, UiContext *dc, MenuDef *menu)
{
    // The evaluator is called with an item, so a blank one that has only its parent set carries
    // the menu to it.
    ItemDef context{};
    context.parent = menu;
    float x = menu->window.rect.x, y = menu->window.rect.y;
    if (menu->rectXExp.numEntries > 0) {
        // An infinite or NaN result leaves the coordinate as it is. Menu_MoveTo would otherwise
        // carry it into the items, and moving back could not undo it.
        const float value = Expression_EvaluateToFloat(localClientNum, reinterpret_cast<itemDef *>(&context), &menu->rectXExp);
        if (std::isfinite(value))
            x = value;
    }
    if (menu->rectYExp.numEntries > 0) {
        const float value = Expression_EvaluateToFloat(localClientNum, reinterpret_cast<itemDef *>(&context), &menu->rectYExp);
        if (std::isfinite(value))
            y = value;
    }
    Menu_MoveTo(dc, menu, x, y);
    Menu_PlaceItems(dc->contextIndex, menu);
}

bool IsTextureWindow(int window)
{
    return window >= 0 && window < UI3D_MAX_NUM_TEXTURE_WINDOWS;
}

} // namespace

// Returns true only when the menu was drawn. The order is animations, transitions, expressions,
// drawing, and then the move back to rest. A hidden menu returns before the stepping, so its
// animations and transitions are not advanced here, though their clocks run on.
bool Menu_Paint(int localClientNum, UiContext *dc, MenuDef *menu, int ui3dWindow)
{
    if (!menu)
        return false;
    // A window number from the menu file that names no texture window counts as unset.
    const int window = IsTextureWindow(menu->ui3dWindowId) ? menu->ui3dWindowId
                                                           : (IsTextureWindow(ui3dWindow) ? ui3dWindow : -1);
    // Made before the visibility test, and its destructor puts window and placement back on the
    // early return as well.
    const MenuWindowScope scope(dc, window);
    if (!Menu_IsVisible(localClientNum, dc, menu) || !Menu_HasPaintableContent(menu))
        return false;
    Menu_PlaySoundLoop(localClientNum, menu);
    // Taken before the slide and the expressions move the menu, so that the move back at the end
    // finds the true rest position.
    const float restX = menu->window.rect.x;
    const float restY = menu->window.rect.y;
    // Radii combine as the root of the sum of their squares, as Gaussian blurs applied in turn do:
    // 3 and 4 give 5. One value that is not finite would spoil the sum for the whole frame.
    if (menu->blurRadius > 0.0f && std::isfinite(menu->blurRadius))
        dc->blurRadiusOut = std::sqrt(dc->blurRadiusOut * dc->blurRadiusOut + menu->blurRadius * menu->blurRadius);
    for (int i = 0; i < menu->itemCount; ++i)
        Item_AnimateStep(localClientNum, dc, menu->items[i]);
    Menu_UpdateTransitions(localClientNum, dc, menu);
    // Comes after the transitions, so on an axis with an expression its value replaces the slide's
    // position for this paint.
    if (menu->rectXExp.numEntries > 0 || menu->rectYExp.numEntries > 0)
        Menu_PlaceAtExpressions(localClientNum, dc, menu);
    if (menu->fullscreen && menu->window.background) {
        const PixNamedEventScope event("UI_DrawHandlePic");
        UI_DrawHandlePic(UI_GetPlacement(dc), 0.0f, 0.0f, 640.0f, 480.0f, 0, 0, kDebugColour, menu->window.background);
    }
    Window_Paint(dc, &menu->window, menu->fadeAmount, menu->fadeInAmount, menu->fadeClamp, menu->fadeCycle, 0,
                 nullptr);
    PaintItems(localClientNum, dc, menu);
    // Takes the slide's and the expressions' shift off the menu and its items again; the next
    // frame relies on this.
    Menu_MoveTo(dc, menu, restX, restY);
    if (dc->debugMode)
        UI_DrawRect(UI_GetPlacement(dc), restX, restY, menu->window.rect.w, menu->window.rect.h,
                    menu->window.rect.horzAlign, menu->window.rect.vertAlign, 1.0f, kDebugColour);
    return true;
}

void Menu_PaintAll(int localClientNum, UiContext *dc)
{
    if (!ui_dvars::DrawOldUI())
        return;
    // The caller set the context's clock: the menus' refresh or the client game's frame.
    const bool showList = ui_dvars::ShowList();
    char list[SHOW_LIST_SIZE] = "ui_showlist: ";
    int lineLength = static_cast<int>(std::strlen(list));
    dc->blurRadiusOut = 0.0f;
    Menu_RunCaptureCallback(localClientNum, dc);
    {
        const PixNamedEventScope event("menu paint");
        for (int i = 0; i < dc->menuCount; ++i) {
            MenuDef *menu = dc->Menus[i].menu;
            // Stacked menus are left to the loop further down, which paints them in stack order;
            // painting them here too would draw them twice.
            if (!menu || menu == dc->toastPopupMenu || Menus_IsInStack(dc, menu))
                continue;
            if (Menu_Paint(localClientNum, dc, menu, -1) && showList)
                AppendShowList(list, &lineLength, menu);
        }
    }
    // Finds the highest fullscreen menu, which covers those below it, so painting starts there. In
    // a stack A, B, C with only B fullscreen, start is 1; with none it stays 0.
    int start = 0;
    for (int i = dc->openMenuCount - 1; i >= 0; --i) {
        if (dc->menuStack[i].menu->fullscreen) {
            start = i;
            break;
        }
    }
    {
        const PixNamedEventScope event("blurMenu");
        // Removes menus that were marked CLOSED since the last paint, so that they are not painted
        // once more.
        CloseFinishedMenus(localClientNum, dc, start);
    }
    // The blurred menus' window reads the UI time.
    int blurIndex = -1;
    {
        const PixNamedEventScope event("UI3DOverride");
        blurIndex = Menu_GetBlurIndex(dc);
        if (blurIndex != -1) {
            // Window 0 is current only while the time constant is set. The depth test keeps the
            // pop from removing a window that this push did not add.
            GfxUI3DWindowStack *windows = R_UI3D_GetWindowStack();
            const int depth = windows->size;
            R_UI3D_PushWindow(windows, 0);
            UI_SetTimeConstant(localClientNum);
            if (windows->size > depth)
                R_UI3D_PopWindow(windows);
        }
    }
    // The count is read anew in each round, as scripts run by a paint may change the stack. With a
    // blur index of 2, entries 0 and 1 go into window 0 and the rest onto the screen.
    for (int i = start; i < dc->openMenuCount; ++i) {
        MenuDef *menu = dc->menuStack[i].menu;
        // The menus below the blur paint into the blurred window 0.
        const int window = blurIndex != -1 && i < blurIndex ? 0 : -1;
        if (Menu_Paint(OpenerOf(dc, menu, localClientNum), dc, menu, window) && showList)
            AppendShowList(list, &lineLength, menu);
    }
    // A transition that ended in this frame takes its menu off the stack in the same frame.
    CloseFinishedMenus(localClientNum, dc, start);
    if (dc->debugMode) {
        if (dc->openMenuCount) {
            const MenuDef *top = dc->menuStack[dc->openMenuCount - 1].menu;
            char text[SHOW_LIST_SIZE];
            std::snprintf(text, sizeof(text), "menu: %s", top->window.name ? top->window.name : "");
            DrawDebugText(dc, text, 200.0f, 45.0f, 0.5f);
        }
        DrawDebugOverlay(dc);
    }
    if (showList) {
        const bool splitScreen = Com_GameMode_IsMode(2) ||
                                 (splitscreen_playerCount && Dvar_GetInt(splitscreen_playerCount) >= 2);
        const float y = splitScreen ? 200.0f : (dc->fps == 0.0f ? 320.0f : 400.0f);
        UI_DrawTextRounded(UI_GetPlacement(dc), list, SHOW_LIST_SIZE, UI_GetFontHandle(nullptr, 0, 0.3f), 0.0f, y, 0,
                           0, 0.3f, kShowListColour, 0);
    }
}

bool UI_CursorToRealPixels(const UiContext *dc, float x, float y, int *realX, int *realY)
{
    const ScreenPlacement *placement = ScrPlace_GetContextViewConst(dc->contextIndex);
    const float scale = ScrPlace_GetScaleFactor();
    // Rounds to the nearest pixel: with a scale factor of 1 and a real scale of 2.25, 100.3
    // becomes 225.675 and then 226.
    const float px = std::floor(x * scale * placement->virtualToRealScale[0] + 0.5f);
    const float py = std::floor(y * scale * placement->virtualToRealScale[1] + 0.5f);
    // Beyond the int range a point is no place on any screen.
    constexpr float kLimit = 1.0e9f;
    // Negated so that NaN is refused too. On false the outputs are left unset, so callers must
    // test the result before they read them.
    if (!(std::fabs(px) < kLimit && std::fabs(py) < kLimit))
        return false;
    *realX = static_cast<int>(px);
    *realY = static_cast<int>(py);
    return true;
}

void UI_SetCursorPos(const UiContext *dc, float x, float y)
{
    int realX, realY;
    if (UI_CursorToRealPixels(dc, x, y, &realX, &realY))
        CL_SetCursorPos(realX, realY);
}

void UI_SetTimeConstant(int localClientNum)
{
    float time[4];
    // The clock is in milliseconds and the time vector is made from seconds: 2500 becomes 2.5.
    R_GetTimeVector(static_cast<float>(UI_GetContext(localClientNum)->realTime) / 1000.0f, time);
    CL_SetCustomConstant(CONST_SRC_CODE_GAMETIME, time[0], time[1], time[2], time[3]);
}

int Menu_GetBlurIndex(UiContext *dc)
{
    const MenuDef *blur = dc->blurMenu;
    // The result -1 means no blur. There is one only when the blur menu has exactly one item, that
    // item's fore alpha is above zero and the stack holds a name, so the blur lasts through the
    // fade-out only as long as a name is still listed.
    if (!blur || blur->itemCount != 1 || !blur->items[0] || !(blur->items[0]->window.foreColor[3] > 0.0f) ||
        dc->blurStackTop < 0)
        return -1;
    const int top = dc->blurStackTop < MAX_BLUR_MENUS ? dc->blurStackTop : MAX_BLUR_MENUS - 1;
    const char *name = dc->blurStack[top];
    for (int i = 0; i < dc->openMenuCount; ++i) {
        const MenuDef *menu = dc->menuStack[i].menu;
        if (menu->window.name && !I_strnicmp(menu->window.name, name, BLUR_MENU_NAME_SIZE))
            return i;
    }
    // The name lies inside the stack that BlurStackRemove rewrites, so a copy is handed over. Its
    // menu is no longer open; with the entry gone, the next call looks at the name below it.
    char copy[BLUR_MENU_NAME_SIZE];
    I_strlcpy(copy, name, sizeof(copy));
    BlurStackRemove(dc, copy);
    return 16;
}

void Blur_Activate(int localClientNum, UiContext *dc, ItemDef *item)
{
    if (AnyLocalClientInGame())
        return;
    if (!BlurNameValid(item, "WARNING: Tried to activate blur on an unnamed menu. Blur will not function correctly "
                             "for this menu.\n"))
        return;
    const char *name = item->parent->window.name;
    // Taking out an earlier entry first makes a repeated activation move the menu to the top
    // instead of listing it twice, and frees its slot before the test for a full stack.
    BlurStackRemove(dc, name);
    // top + 1 is the slot about to be written, so it has to stay below MAX_BLUR_MENUS. When it
    // does not, the menu is not listed and no fade starts.
    if (dc->blurStackTop + 1 >= MAX_BLUR_MENUS) {
        Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Tried to activate blur on too many menus simultaneously!\n");
        return;
    }
    dc->blurStackTop++;
    I_strlcpy(dc->blurStack[dc->blurStackTop], name, BLUR_MENU_NAME_SIZE);
    AnimateBlurItem(localClientNum, dc, "FadeIn");
}

void Blur_Deactivate(int localClientNum, UiContext *dc, ItemDef *item)
{
    if (AnyLocalClientInGame())
        return;
    if (!BlurNameValid(item, "WARNING: Tried to remove unnamed menu from blur stack. Blur will not function correctly "
                             "for this menu.\n"))
        return;
    // The blur fades out only when the last name has gone; while others are listed it stays for
    // them. A menu that was not listed changes nothing.
    if (BlurStackRemove(dc, item->parent->window.name) && dc->blurStackTop < 0)
        AnimateBlurItem(localClientNum, dc, "FadeOut");
}

void UI_ClearErrorDvars()
{
    Dvar_SetFromStringByName("ui_errorMessageDebug", "");
    Dvar_SetFromStringByName("ui_errorTitle", "");
    Dvar_SetFromStringByName("ui_errorMessage", "");
}
