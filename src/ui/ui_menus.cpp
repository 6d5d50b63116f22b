/*
 * Keeps the loaded menus in an array sorted by name hash and the open ones in a stack whose last
 * entry is on top. Names are hashed without regard to case and looked up through a small cache of
 * recent finds, then by binary search in the array. Opening takes the focus from the open menus,
 * places the new one by priority and runs its events; closing reverses this and hands the focus
 * down the stack. Both may run as timed transitions, governed by the shared menuTransitions
 * switch, which keeps its last value until someone sets it again. Menus_Init must run before menus
 * are added, because it computes the hashes that pick out the special menus.
 */
#include "ui/ui_menus.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "client/cl_uivisibility.h"
#include "client/client.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "cgame/cg_main.h"
#include "cgame/cg_shellshock.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "sound/snd_queue.h"
#include "ui/ui_expressions.h"
#include "ui/ui_frame.h"
#include "ui/ui_feeders.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_active.h"
#include "ui/ui_paint.h"
#include "ui/ui_runtime_dvars.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// The one context of the UI. UI_GetContext hands it out for whichever client is asked for, and
// Menus_Remove and UI_RemoveOpenMenu use it directly, without a context argument.
UiContext uiInfoArray;

namespace {

// HasFlags tests for either bit, so a menu that is only forced visible passes as well.
constexpr uint32_t kVisibleMask = WF_VISIBLE | WF_FORCEVISIBLE;
constexpr int kMissingNameSize = 1024;

// The last names that could not be found, one for animated and one for immediate opens.
char s_missingMenuName[2][kMissingNameSize];

uint32_t s_blurHash;
uint32_t s_toastHash;
uint32_t s_subtitlesHash;
uint32_t s_cinematicSubtitlesHash;

uint32_t Flags(const MenuDef *menu)
{
    return Window_GetDynamicFlags(0, &menu->window);
}

bool HasFlags(const MenuDef *menu, uint32_t flags)
{
    return (Flags(menu) & flags) != 0;
}

// Stands in an empty text for a missing name, so that prints and name comparisons never get a null
// pointer.
const char *MenuName(const MenuDef *menu)
{
    return menu->window.name ? menu->window.name : "";
}

// Applied only to menus already on the stack, never to the one being pushed. A stacked priority 1
// counts as 2, so a new menu of priority 2 goes above it instead of below.
int ComparePriority(int priority)
{
    return priority == 1 ? 2 : priority;
}

} // namespace

// Accepts -1 as well as 0. Callers that go on to use the number for per-client data must rule out
// -1 themselves, as UI_IsMenuOpenAndVisible does.
UiContext *UI_GetContext(int localClientNum)
{
    ASSERT(localClientNum == 0 || localClientNum == -1);
    return &uiInfoArray;
}

// Multiplies by 33 and adds each lowercased byte, wrapping at 32 bits. "ab" and "AB" both give
// (5381 * 33 + 97) * 33 + 98 = 5863208. Ignoring case here matches the I_stricmp test that
// Menus_AddMenu uses to tell duplicates from collisions. A null name hashes to 0.
uint32_t Menu_HashName(const char *name)
{
    if (!name)
        return 0;
    uint32_t hash = 5381;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
        hash = hash * 33 + static_cast<uint32_t>(std::tolower(*p));
    return hash;
}

void Menus_Init(UiContext *dc)
{
    std::memset(dc, 0, sizeof(*dc));
    // Has to follow the memset, which would leave 0 here.
    dc->blurStackTop = -1;
    Menu_ResetInputState();
    UI_DynamicFeederReset();
    Item_ResetMadeDecimalData();
    std::memset(s_missingMenuName, 0, sizeof(s_missingMenuName));
    // Computed once, so that Menus_NoteSpecialMenu compares numbers instead of names for each
    // added menu.
    s_blurHash = Menu_HashName("UIBlur");
    s_toastHash = Menu_HashName("menu_toast_popup");
    s_subtitlesHash = Menu_HashName("subtitles");
    s_cinematicSubtitlesHash = Menu_HashName("cinematicsubtitles");
    Menu_InitKeywordHash();
    Item_InitKeywordHash();
}

// Forgets the menus without running their close events. The special name hashes stay as they are,
// since they depend only on constant names.
void Menus_Shutdown(UiContext *dc)
{
    std::memset(dc, 0, sizeof(*dc));
    dc->blurStackTop = -1;
    Menu_ResetInputState();
    UI_DynamicFeederReset();
    Item_ResetMadeDecimalData();
    std::memset(s_missingMenuName, 0, sizeof(s_missingMenuName));
}

// Binary search, which relies on Menus staying in ascending hash order; Menus_AddMenu inserts
// accordingly and keeps hashes unique, so a hit is the only one. With no menus, high starts at -1
// and the loop is skipped.
int Menus_FindIndexByHash(const UiContext *dc, uint32_t hash)
{
    int low = 0;
    int high = dc->menuCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const uint32_t h = dc->Menus[middle].hash;
        if (h == hash)
            return middle;
        if (h < hash)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// Looks through the ring of recent finds first, from the newest backwards, and only then searches
// the array. A find in the array overwrites the oldest slot once the ring is full; a failed search
// is not remembered.
MenuDef *Menus_FindByHash(UiContext *dc, uint32_t hash)
{
    int slot = dc->menuCacheNewest;
    for (int i = 0; i < dc->menuCacheCount; ++i) {
        if (dc->menuCache[slot].hash == hash)
            return dc->menuCache[slot].menu;
        // Adding the size before subtracting one keeps the index from going negative: in a ring of
        // 8, slot 0 steps to (0 + 7) % 8 = 7.
        slot = (slot + MENU_CACHE_SIZE - 1) % MENU_CACHE_SIZE;
    }
    const int index = Menus_FindIndexByHash(dc, hash);
    if (index < 0)
        return nullptr;
    // The newest index moves on even when the cache was just emptied. That works because the walk
    // above starts at this index and visits only menuCacheCount slots, so older leftovers are not
    // read.
    dc->menuCacheNewest = static_cast<uint8_t>((dc->menuCacheNewest + 1) % MENU_CACHE_SIZE);
    dc->menuCache[dc->menuCacheNewest] = dc->Menus[index];
    if (dc->menuCacheCount < MENU_CACHE_SIZE)
        dc->menuCacheCount++;
    return dc->Menus[index].menu;
}

MenuDef *Menus_FindByName(UiContext *dc, const char *name)
{
    const PixNamedEventScope event("Menus_FindByName");
    return Menus_FindByHash(dc, Menu_HashName(name));
}

// Compares pointers, not names, so adding the same record again is passed over silently, while
// another record of the same name is reported as a duplicate.
static bool Menus_IsRegistered(const UiContext *dc, const MenuDef *menu)
{
    for (int i = 0; i < dc->menuCount; ++i) {
        if (dc->Menus[i].menu == menu)
            return true;
    }
    return false;
}

// The first menu registered under a special name keeps the slot. Menus_Remove empties the slot
// again, after which a later menu of that name can take it.
static void Menus_NoteSpecialMenu(UiContext *dc, uint32_t hash, MenuDef *menu)
{
    if (hash == s_blurHash && !dc->blurMenu)
        dc->blurMenu = menu;
    else if (hash == s_toastHash && !dc->toastPopupMenu)
        dc->toastPopupMenu = menu;
    else if (hash == s_subtitlesHash && !dc->subtitlesMenu)
        dc->subtitlesMenu = menu;
    else if (hash == s_cinematicSubtitlesHash && !dc->cinematicSubtitlesMenu)
        dc->cinematicSubtitlesMenu = menu;
}

// Inserts the menu at its place in hash order. A menu whose hash is taken is reported and left
// out, whether it is a true duplicate or a different name. Menus without a name share hash 0, so
// just one of them can be registered.
static void Menus_AddMenu(int localClientNum, UiContext *dc, MenuDef *menu, int closeEach)
{
    if (Menus_IsRegistered(dc, menu))
        return;
    dc->menuCacheCount = 0;
    const uint32_t hash = Menu_HashName(menu->window.name);
    const int existing = Menus_FindIndexByHash(dc, hash);
    if (existing >= 0) {
        const char *registered = MenuName(dc->Menus[existing].menu);
        // Two names of one hash: the second menu cannot be told apart, so it stays out.
        if (I_stricmp(registered, MenuName(menu)) != 0)
            Com_PrintError(CON_CHANNEL_UI, "client[%d] : Menu hash collision. '%s' & '%s' = %08x\n", localClientNum,
                           registered, MenuName(menu), hash);
        else
            Com_Printf(CON_CHANNEL_UI, "client[%d] : Ignoring duplicate menu '%s'\n", localClientNum, MenuName(menu));
        return;
    }
    if (dc->menuCount >= MAX_MENUS)
        Com_Error(ERR_DROP, "\x15UI_AddMenu: \x14%s", "EXE_ERR_OUT_OF_MEMORY");
    // Finds the first entry with a larger hash and shifts the tail up by one. Adding 20 to the
    // hashes 10 and 30 gives at = 1, moves one entry and leaves 10, 20, 30. Appending at the end
    // instead would break the binary search.
    int at = 0;
    while (at < dc->menuCount && dc->Menus[at].hash < hash)
        at++;
    std::memmove(&dc->Menus[at + 1], &dc->Menus[at], (dc->menuCount - at) * sizeof(dc->Menus[0]));
    dc->Menus[at] = {hash, menu};
    dc->menuCount++;
    Menus_NoteSpecialMenu(dc, hash, menu);
    // Has an effect only for a menu that is on the open stack, since Menus_Close returns at once
    // for others.
    if (closeEach)
        Menus_Close(localClientNum, dc, menu);
}

// Null entries and menus that fail Menu_Validate are skipped one by one; the rest of the list is
// still added.
void Menus_AddList(int localClientNum, UiContext *dc, MenuList *menuList, int closeEach)
{
    if (!menuList || !menuList->menus || menuList->menuCount <= 0)
        return;
    for (int i = 0; i < menuList->menuCount; ++i) {
        MenuDef *menu = menuList->menus[i];
        if (!menu)
            continue;
        if (!Menu_Validate(menu)) {
            Com_PrintError(CON_CHANNEL_UI, "client[%d] : Refusing menu '%s': its data is damaged\n", localClientNum,
                           menu->window.name ? menu->window.name : "");
            continue;
        }
        Menus_AddMenu(localClientNum, dc, menu, closeEach);
    }
}

// Takes the menu out of the array, the cache and the special slots, but not off the open stack.
// UI_RemoveOpenMenu does both.
void Menus_Remove(MenuDef *menu)
{
    UiContext *dc = &uiInfoArray;
    // The cache holds copies of array entries, so without this a lookup could still return the
    // removed menu.
    dc->menuCacheCount = 0;
    for (int i = 0; i < dc->menuCount; ++i) {
        if (dc->Menus[i].menu != menu)
            continue;
        std::memmove(&dc->Menus[i], &dc->Menus[i + 1], (dc->menuCount - i - 1) * sizeof(dc->Menus[0]));
        dc->menuCount--;
        break;
    }
    if (dc->blurMenu == menu)
        dc->blurMenu = nullptr;
    if (dc->toastPopupMenu == menu)
        dc->toastPopupMenu = nullptr;
    if (dc->subtitlesMenu == menu)
        dc->subtitlesMenu = nullptr;
    if (dc->cinematicSubtitlesMenu == menu)
        dc->cinematicSubtitlesMenu = nullptr;
}

bool Menus_IsInStack(const UiContext *dc, const MenuDef *menu)
{
    for (int i = 0; i < dc->openMenuCount; ++i) {
        if (dc->menuStack[i].menu == menu)
            return true;
    }
    return false;
}

// Gives the client number that was passed when the menu was pushed, or -1 when the menu is not
// open.
int Menus_GetOpener(const UiContext *dc, const MenuDef *menu)
{
    for (int i = 0; i < dc->openMenuCount; ++i) {
        if (dc->menuStack[i].menu == menu)
            return dc->menuStack[i].openerClient;
    }
    return -1;
}

static void Menus_RemoveFromStack(UiContext *dc, const MenuDef *menu)
{
    for (int i = 0; i < dc->openMenuCount; ++i) {
        if (dc->menuStack[i].menu != menu)
            continue;
        std::memmove(&dc->menuStack[i], &dc->menuStack[i + 1], (dc->openMenuCount - i - 1) * sizeof(dc->menuStack[0]));
        dc->openMenuCount--;
        return;
    }
}

// Inserts the menu so that larger priority values sit lower and equal ones go on top. With
// priorities 5, 0 from bottom to top, a new 2 shifts the 0 up and stops at the 5, giving 5, 2, 0.
static void Menus_PushStack(int localClientNum, UiContext *dc, MenuDef *menu)
{
    // Removing first keeps a reopened menu from being on the stack twice, and frees its slot
    // before the limit is tested.
    Menus_RemoveFromStack(dc, menu);
    if (dc->openMenuCount >= MAX_OPEN_MENUS)
        Com_Error(ERR_DROP, "\x15Too many menus opened");
    const int priority = menu->priority;
    int at = dc->openMenuCount;
    while (at > 0 && ComparePriority(dc->menuStack[at - 1].menu->priority) < priority) {
        dc->menuStack[at] = dc->menuStack[at - 1];
        at--;
    }
    dc->menuStack[at] = {menu, localClientNum};
    dc->openMenuCount++;
}

// Menu events go through the item event runner, which needs an item. A temporary one carries the
// menu as parent and the menu's handlers, and lives only for this call.
void Menu_RunNamedEvent(int localClientNum, UiContext *dc, MenuDef *menu, const char *name)
{
    ItemDef item{};
    item.parent = menu;
    item.onEvent = menu->onEvent;
    Item_RunNamedEvent(localClientNum, dc, &item, name);
}

static bool Item_CanTakeFocus(const ItemDef *item)
{
    return !(item->window.staticFlags & WF_DECORATION) && item->type != ITEM_TYPE_TEXT;
}

// Runs the event on the first visible, focused item that can take focus, then stops, even if
// others carry the focus flag too.
static void Menu_RunItemFocusEvents(int localClientNum, UiContext *dc, MenuDef *menu, const char *name)
{
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (item && (Window_GetDynamicFlags(0, &item->window) & (WF_HASFOCUS | WF_VISIBLE)) == (WF_HASFOCUS | WF_VISIBLE) &&
            Item_CanTakeFocus(item)) {
            Item_RunNamedEvent(localClientNum, dc, item, name);
            return;
        }
    }
}

// Holds the focus events back while the opening slide or fade flag is set, although callers have
// already marked the menu as focused. For the events to run, this must be called again once both
// flags are gone.
void Menu_GainFocus(int localClientNum, UiContext *dc, MenuDef *menu)
{
    if (HasFlags(menu, WF_OPENSLIDE | WF_OPENFADE))
        return;
    Menu_RunNamedEvent(localClientNum, dc, menu, "onFocus");
    Menu_RunItemFocusEvents(localClientNum, dc, menu, "onFocus");
}

void Menu_TakeFocus(UiContext *dc, MenuDef *menu, int localClientNum)
{
    // A menu that already has the focus is left alone, so onFocus does not run twice. The flag is
    // set before the events, which also stops a handler from entering here again.
    if (HasFlags(menu, WF_HASFOCUS))
        return;
    Window_AddDynamicFlags(0, &menu->window, WF_HASFOCUS);
    Menu_GainFocus(localClientNum, dc, menu);
}

// The menu's own handler runs while the menu still counts as focused, the item's handler after the
// flag is gone. The item keeps its own focus flag, so the same item can receive onFocus when the
// menu gets the focus back.
void Menu_LoseFocus(MenuDef *menu, int localClientNum, UiContext *dc)
{
    if (!HasFlags(menu, WF_HASFOCUS))
        return;
    Menu_RunNamedEvent(localClientNum, dc, menu, "leaveFocus");
    Window_RemoveDynamicFlags(0, &menu->window, WF_HASFOCUS);
    Menu_RunItemFocusEvents(localClientNum, dc, menu, "leaveFocus");
}

// Clears the flag on each focused item and returns the last one found, or null if there was none.
// Decorations and text items lose the flag without a leaveFocus event.
ItemDef *Menu_ClearItemFocus(MenuDef *menu, int localClientNum, UiContext *dc)
{
    ItemDef *focused = nullptr;
    for (int i = 0; i < menu->itemCount; ++i) {
        ItemDef *item = menu->items[i];
        if (!item || !(Window_GetDynamicFlags(0, &item->window) & WF_HASFOCUS))
            continue;
        focused = item;
        Window_RemoveDynamicFlags(0, &item->window, WF_HASFOCUS);
        if (Item_CanTakeFocus(item))
            Item_RunNamedEvent(localClientNum, dc, item, "leaveFocus");
    }
    return focused;
}

void UI_PlayLocalSound(int localClientNum, const char *alias)
{
    SND_FadeIn();
    // The low two bits of the client number land in bits 17 and 18, beside the constant bits:
    // client 0 passes 0x80FFF and client 1 passes 0xA0FFF.
    SND_Play(alias, 0, 1.0f, (static_cast<uint32_t>(localClientNum) & 3) << 17 | 0x80FFF, nullptr, nullptr, false);
}

void Menu_PlaySoundLoop(int localClientNum, const MenuDef *menu)
{
    if (menu->soundLoop && *menu->soundLoop)
        UI_PlayLocalSound(localClientNum, menu->soundLoop);
}

// The flags come first because the item focus events, the onOpen script and the mouse handling
// should find the menu visible and focused. Any open transition must have been started before this
// call, otherwise Menu_GainFocus would not hold its events back.
static void Menus_RunOpenEvents(int localClientNum, UiContext *dc, MenuDef *menu)
{
    Window_AddDynamicFlags(0, &menu->window, WF_VISIBLE | WF_HASFOCUS);
    Menu_GainFocus(localClientNum, dc, menu);
    Menu_RunNamedEvent(localClientNum, dc, menu, "onOpen");
    if (dc->cursorActive)
        Menu_HandleMouseMove(localClientNum, dc, menu);
    Menu_PlaySoundLoop(localClientNum, menu);
}

// The slide and fade a menu has for one direction (both then last the longer time).
static void Menu_StartTransition(MenuDef *menu, int now, uint32_t slideFlag, uint32_t fadeFlag, int32_t *slideSpeed,
                                 int32_t slideDirection, int32_t *fadeTime)
{
    // The speed is really a duration in milliseconds, as the closing code compares it with elapsed
    // time. Zero or negative values, or a direction outside 0 to 3, mean no slide.
    const bool slide = *slideSpeed > 0 && slideDirection >= 0 && slideDirection <= 3;
    const bool fade = *fadeTime > 0;
    if (slide) {
        Window_AddDynamicFlags(0, &menu->window, slideFlag);
        menu->slideStartTime = now;
    }
    if (fade) {
        Window_AddDynamicFlags(0, &menu->window, fadeFlag);
        menu->fadeStartTime = now;
    }
    if (slide && fade) {
        // The longer time is written back into the menu itself, so it stays for later transitions.
        // A slide of 200 with a fade of 500 makes both 500 from now on.
        const int longest = *slideSpeed > *fadeTime ? *slideSpeed : *fadeTime;
        *slideSpeed = *fadeTime = longest;
    }
}

void Menu_StartOpenTransition(MenuDef *menu, int now)
{
    Menu_StartTransition(menu, now, WF_OPENSLIDE, WF_OPENFADE, &menu->openSlideSpeed, menu->openSlideDirection,
                         &menu->openFadingTime);
}

void Menu_StartCloseTransition(MenuDef *menu, int now)
{
    Menu_StartTransition(menu, now, WF_CLOSESLIDE, WF_CLOSEFADE, &menu->closeSlideSpeed, menu->closeSlideDirection,
                         &menu->closeFadingTime);
}

// A menu that still holds the focus once the open menus gave it up (a leaveFocus handler may
// have opened it) would keep it beside the new menu: it gives it up too.
static void Menus_ClearStrayFocus(UiContext *dc)
{
    for (int i = 0; i < dc->menuCount; ++i) {
        windowDef *window = &dc->Menus[i].menu->window;
        if (!(Window_GetDynamicFlags(dc->contextIndex, window) & WF_HASFOCUS))
            continue;
        Com_PrintWarning(CON_CHANNEL_UI, "Menu '%s' still has the focus while another menu opens\n",
                         MenuName(dc->Menus[i].menu));
        // Only the flag is dropped here; no leaveFocus event runs.
        Window_RemoveDynamicFlags(dc->contextIndex, window, WF_HASFOCUS);
    }
}

void Menus_Open(int localClientNum, UiContext *dc, MenuDef *menu)
{
    if (!menu)
        return;
    // This is the key catcher bit that Menu_HiddenByGameState tests for menus hidden during UI.
    // Menus_Close does not itself clear it.
    if (LocalClientState *client = CL_GetLocalClientState(localClientNum))
        client->keyCatchers |= 8;
    // The open menus give up the focus before the push, so their leaveFocus handlers run ahead of
    // the new menu's onFocus and onOpen.
    for (int i = dc->openMenuCount - 1; i >= 0; --i)
        Menu_LoseFocus(dc->menuStack[i].menu, localClientNum, dc);
    Menus_ClearStrayFocus(dc);
    Menus_PushStack(localClientNum, dc, menu);
    if (dc->menuTransitions)
        Menu_StartOpenTransition(menu, Sys_Milliseconds());
    Menus_RunOpenEvents(localClientNum, dc, menu);
    MenuDef *top = dc->openMenuCount ? dc->menuStack[dc->openMenuCount - 1].menu : nullptr;
    // A menu of larger priority value lands below others. It has then run its open events, gives
    // the focus straight up, and the menu on top runs its own open events again, including onOpen.
    // Opening priority 5 while a priority 0 menu is up takes this path.
    if (top && top != menu) {
        Menu_LoseFocus(menu, localClientNum, dc);
        Menus_RunOpenEvents(localClientNum, dc, top);
    }
}

// Returns 1 when the name is known and 0 when it is not. A missing name is logged only if it
// differs from the last one missed in the same mode, so repeated requests do not flood the log.
static int Menus_OpenByNameWith(int localClientNum, UiContext *dc, const char *name, bool transitions)
{
    MenuDef *menu = Menus_FindByName(dc, name);
    if (!menu) {
        char *last = s_missingMenuName[transitions ? 0 : 1];
        if (std::strcmp(last, name ? name : "") != 0) {
            std::snprintf(last, kMissingNameSize, "%s", name ? name : "");
            Blackbox_Print(Com_LocalClient_GetControllerIndex(localClientNum), "oldmenus", "menusname %s", last);
            Com_PrintWarning(CON_CHANNEL_UI, "Could not find menu '%s'\n", name ? name : "");
        }
        return 0;
    }
    // Stays set in the context after the open, so a later direct Menus_Open or Menus_Close follows
    // the same mode.
    dc->menuTransitions = transitions ? 1 : 0;
    Menus_Open(localClientNum, dc, menu);
    return 1;
}

int Menus_OpenByName(int localClientNum, UiContext *dc, const char *name)
{
    return Menus_OpenByNameWith(localClientNum, dc, name, true);
}

int Menus_OpenByNameImmediate(int localClientNum, UiContext *dc, const char *name)
{
    return Menus_OpenByNameWith(localClientNum, dc, name, false);
}

// True when a close transition starts or still runs: the painter finishes the close.
static bool Menus_CloseTransitionRuns(UiContext *dc, MenuDef *menu)
{
    const int now = Sys_Milliseconds();
    // The flag test keeps repeated calls from restarting the clock. A start time of -3 bars a new
    // start, and below it makes the close go through at once.
    if (menu->closeSlideSpeed > 0 && menu->closeSlideDirection >= 0 && menu->closeSlideDirection <= 3 &&
        !HasFlags(menu, WF_CLOSESLIDE) && menu->slideStartTime != -3) {
        Window_AddDynamicFlags(0, &menu->window, WF_CLOSESLIDE);
        menu->slideStartTime = now;
    }
    if (menu->closeFadingTime > 0 && !HasFlags(menu, WF_CLOSEFADE) && menu->fadeStartTime != -3) {
        Window_AddDynamicFlags(0, &menu->window, WF_CLOSEFADE);
        menu->fadeStartTime = now;
    }
    const bool slide = HasFlags(menu, WF_CLOSESLIDE);
    const bool fade = HasFlags(menu, WF_CLOSEFADE);
    if (!(slide || fade) || menu->slideStartTime == -3 || menu->fadeStartTime == -3)
        return false;
    if (slide && fade) {
        const int longest = menu->closeSlideSpeed > menu->closeFadingTime ? menu->closeSlideSpeed : menu->closeFadingTime;
        menu->closeSlideSpeed = menu->closeFadingTime = longest;
    }
    // A slide of 300 started at 1000 still runs at 1200 and is over at 1300, where the elapsed 300
    // is no longer less than the duration.
    if (slide && now - menu->slideStartTime < menu->closeSlideSpeed)
        return true;
    if (fade && now - menu->fadeStartTime < menu->closeFadingTime)
        return true;
    return false;
}

// With transitions on, the first call usually only starts them and leaves the menu on the stack. A
// later call, made once the time is up, carries out the actual close. A menu that is not open is
// ignored.
void Menus_Close(int localClientNum, UiContext *dc, MenuDef *menu)
{
    if (!menu || !Menus_IsInStack(dc, menu))
        return;
    Menu_FinishItemAnimations(localClientNum, dc, menu);
    if (dc->menuTransitions && Menus_CloseTransitionRuns(dc, menu))
        return;
    if (HasFlags(menu, WF_VISIBLE))
        Menu_RunNamedEvent(localClientNum, dc, menu, "onClose");
    // Read after onClose, whose script may have changed the focus.
    const bool hadFocus = HasFlags(menu, WF_HASFOCUS);
    // The menu leaves the stack before leaveFocus runs and before the focus is passed on. A
    // handler that closes it again therefore returns early, and the search below cannot pick the
    // menu being closed.
    Menus_RemoveFromStack(dc, menu);
    if (hadFocus) {
        Menu_RunNamedEvent(localClientNum, dc, menu, "leaveFocus");
        // The focus goes to the highest menu that is visible; hidden ones are passed over.
        for (int i = dc->openMenuCount - 1; i >= 0; --i) {
            MenuDef *below = dc->menuStack[i].menu;
            if (HasFlags(below, WF_VISIBLE)) {
                Menu_TakeFocus(dc, below, localClientNum);
                break;
            }
        }
    }
    bool anyFocused = false;
    for (int i = 0; i < dc->openMenuCount; ++i) {
        if ((Flags(dc->menuStack[i].menu) & (WF_VISIBLE | WF_HASFOCUS)) == (WF_VISIBLE | WF_HASFOCUS))
            anyFocused = true;
    }
    // Only a warning that lists the open menus; no focus is assigned here.
    if (dc->openMenuCount && !anyFocused) {
        Com_PrintWarning(CON_CHANNEL_UI, "WARNING: No menu has focus after closing %s.\n Active menus: \n",
                         MenuName(menu));
        for (int i = 0; i < dc->openMenuCount; ++i)
            Com_PrintWarning(CON_CHANNEL_UI, "  %d:  %s\n", i, MenuName(dc->menuStack[i].menu));
    }
    Window_RemoveDynamicFlags(0, &menu->window, WF_VISIBLE | WF_HASFOCUS);
}

// The result says whether the name is known, not whether the menu was open or has finished
// closing.
int Menus_CloseByName(int localClientNum, UiContext *dc, const char *name)
{
    MenuDef *menu = Menus_FindByName(dc, name);
    if (!menu)
        return 0;
    dc->menuTransitions = 1;
    Menus_Close(localClientNum, dc, menu);
    return 1;
}

void Menus_CloseAll(int localClientNum, UiContext *dc)
{
    dc->menuTransitions = 0;
    // Walks the registered menus rather than the stack, because each close shifts the stack
    // entries. Menus that are not open fall through Menus_Close at once.
    for (int i = 0; i < dc->menuCount; ++i)
        Menus_Close(localClientNum, dc, dc->Menus[i].menu);
}

// The menu given must be on the stack, which both callers check first; otherwise the loop would
// close everything.
static void Menus_CloseTopUntil(int localClientNum, UiContext *dc, const MenuDef *menu)
{
    // With transitions on, Menus_Close could return with the menu still on top, and the loop would
    // keep asking for the same one.
    dc->menuTransitions = 0;
    while (dc->openMenuCount && dc->menuStack[dc->openMenuCount - 1].menu != menu)
        Menus_Close(localClientNum, dc, dc->menuStack[dc->openMenuCount - 1].menu);
}

// Does nothing if main is not open, rather than closing the whole stack.
void Menus_CloseAllToMain(int localClientNum, UiContext *dc)
{
    MenuDef *main = Menus_FindByName(dc, "main");
    if (main && Menus_IsInStack(dc, main))
        Menus_CloseTopUntil(localClientNum, dc, main);
}

// Closes the named menu too, unlike Menus_CloseAllToMain, which leaves its target open.
void Menus_CloseDownTo(int localClientNum, UiContext *dc, const char *name)
{
    MenuDef *menu = Menus_FindByName(dc, name);
    if (!menu || !Menus_IsInStack(dc, menu))
        return;
    Menus_CloseTopUntil(localClientNum, dc, menu);
    Menus_Close(localClientNum, dc, menu);
}

// Sets only the visible flag: the menu is not pushed on the stack, gets no focus and runs no
// events.
void Menus_ShowByName(UiContext *dc, const char *name)
{
    if (MenuDef *menu = Menus_FindByName(dc, name))
        Window_AddDynamicFlags(0, &menu->window, WF_VISIBLE);
}

void Menus_HideByName(UiContext *dc, const char *name)
{
    if (MenuDef *menu = Menus_FindByName(dc, name))
        Window_RemoveDynamicFlags(0, &menu->window, WF_VISIBLE);
}

MenuDef *Menus_GetFocusedMenu(UiContext *dc)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i) {
        MenuDef *menu = dc->menuStack[i].menu;
        if ((Flags(menu) & (WF_HASFOCUS | WF_VISIBLE)) == (WF_HASFOCUS | WF_VISIBLE))
            return menu;
    }
    return nullptr;
}

bool Menus_AnyFullscreenVisible(UiContext *dc)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i) {
        const MenuDef *menu = dc->menuStack[i].menu;
        if (HasFlags(menu, WF_VISIBLE) && menu->fullscreen)
            return true;
    }
    return false;
}

// The highest visible menu alone decides; a menu further down that allows sign-in does not count.
bool Menus_TopVisibleAllowsSignIn(UiContext *dc)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i) {
        const MenuDef *menu = dc->menuStack[i].menu;
        if (HasFlags(menu, WF_VISIBLE))
            return (menu->window.staticFlags & WF_ALLOWSIGNIN) != 0;
    }
    return false;
}

// Counts over the registered menus, so one shown by Menus_ShowByName counts without being open.
int Menus_CountVisible(UiContext *dc)
{
    int count = 0;
    for (int i = 0; i < dc->menuCount; ++i) {
        if (HasFlags(dc->Menus[i].menu, kVisibleMask))
            count++;
    }
    return count;
}

// The stack index of an open menu, -1 when it is not open.
static int Menus_StackIndex(const UiContext *dc, const MenuDef *menu)
{
    for (int i = dc->openMenuCount - 1; i >= 0; --i) {
        if (dc->menuStack[i].menu == menu)
            return i;
    }
    return -1;
}

// Searches from the given menu down to the bottom, the menu itself included; menus above it are
// not considered. A menu that is not open gives index -1 and so false.
bool Menus_StackHasControl(UiContext *dc, const MenuDef *menu, int value)
{
    for (int i = Menus_StackIndex(dc, menu); i >= 0; --i) {
        if (dc->menuStack[i].menu->control == value)
            return true;
    }
    return false;
}

// The nearest nonzero control wins. With controls 3, 0, 0 from bottom to top, asking for the top
// menu returns 3. With none set the result is 0.
int Menus_StackControl(UiContext *dc, const MenuDef *menu)
{
    for (int i = Menus_StackIndex(dc, menu); i >= 0; --i) {
        if (dc->menuStack[i].menu->control)
            return dc->menuStack[i].menu->control;
    }
    return 0;
}

void Menus_PrintLoaded(UiContext *dc)
{
    Com_Printf(CON_CHANNEL_UI, "Currently loaded UI menus (CG menus not included):\n");
    for (int i = 0; i < dc->menuCount; ++i)
        Com_Printf(CON_CHANNEL_UI, "%i. %s\n", i, MenuName(dc->Menus[i].menu));
    Com_Printf(CON_CHANNEL_UI, "\n%i menus total\n", dc->menuCount);
}

// Item types whose text rectangle is laid out again after the item moves.
static bool Item_TypeRelaysText(int type)
{
    return type == 1 || (type >= 3 && type <= 5) || (type >= 7 && type <= 16) || type == 18 || type == 20 ||
           type == 22;
}

// Places the item at its parent's offset plus, with a border, the border size. A rectClient.x of
// 10, an x of 100 and a border of 2 give 112.
void Item_SetScreenCoords(int contextIndex, ItemDef *item, float x, float y, int horzAlign, int vertAlign)
{
    ASSERT((item));
    if (!item)
        return;
    windowDef *window = &item->window;
    // Starting again from rectClient keeps repeated calls from adding the offset up.
    window->rect = window->rectClient;
    window->rect.x += x;
    window->rect.y += y;
    if (window->border) {
        window->rect.x += window->borderSize;
        window->rect.y += window->borderSize;
    }
    // The parent's alignment is taken over only if the item has none on either axis; one nonzero
    // value keeps both of its own.
    if (window->rectClient.horzAlign == 0 && window->rectClient.vertAlign == 0) {
        window->rect.horzAlign = horzAlign;
        window->rect.vertAlign = vertAlign;
    }
    if (!Item_TypeRelaysText(item->type))
        return;
    if (rectDef *text = Item_GetTextRect(item, contextIndex)) {
        // Clears the size and alignment worked out for the old position; x and y of the text are
        // left alone.
        text->w = 0.0f;
        text->h = 0.0f;
        text->horzAlign = 0;
        text->vertAlign = 0;
    }
}

// Menus marked to hide while the player scopes, is flashed or has the UI up, while the client game runs.
static bool Menu_HiddenByGameState(int localClientNum, const MenuDef *menu)
{
    const uint32_t flags = menu->window.staticFlags;
    if (!(flags & (WF_HIDDENDURINGSCOPE | WF_HIDDENDURINGFLASH | WF_HIDDENDURINGUI)))
        return false;
    const LocalClientState *client = CL_GetLocalClientState(localClientNum);
    if (!client || !(client->flags & 0x20))
        return false;
    // The connection state and the client globals are checked before the overlay is asked about,
    // so that call is made only for an active client that has them.
    if ((flags & WF_HIDDENDURINGSCOPE) && CL_GetLocalClientConnectionState(localClientNum) >= CA_ACTIVE &&
        CG_GetLocalClientGlobals(localClientNum) && CG_IsAdsOverlayShown(localClientNum))
        return true;
    if ((flags & WF_HIDDENDURINGFLASH) &&
        (CG_IsFlashbanged(localClientNum) || CG_ShouldShowFlashbangEffect(localClientNum)))
        return true;
    return (flags & WF_HIDDENDURINGUI) && (client->keyCatchers & 8);
}

// WF_FORCEVISIBLE satisfies only the first flag test; the game state, the client bits and the
// expression can still hide the menu.
bool Menu_IsVisible(int localClientNum, UiContext *dc, MenuDef *menu)
{
    if (!HasFlags(menu, kVisibleMask) || Menu_HiddenByGameState(localClientNum, menu))
        return false;
    // The client's word, rebuilt each client-game frame from the menus' own bits and the rest.
    const uint64_t bits = CL_GetUIVisibilityBits(localClientNum);
    if ((bits & menu->showBits) != menu->showBits || (bits & ~menu->hideBits) != 0)
        return false;
    // Without an expression nothing is left to decide, and the menu shows.
    if (menu->visibleExp.numEntries <= 0)
        return true;
    // The evaluator takes an item, so a temporary one supplies the menu as its parent.
    ItemDef item{};
    item.parent = menu;
    if (Expression_EvaluateToBool(localClientNum, reinterpret_cast<itemDef *>(&item), &menu->visibleExp))
        return true;
    if (ui_dvars::UiScriptDebug())
        Com_Printf(CON_CHANNEL_UI, "hiding the %s menu becuase the 'visible when' expression was false\n",
                   menu->window.name ? menu->window.name : "unnamed");
    return false;
}

bool UI_IsMenuOpenAndVisible(int localClientNum, const char *menuName)
{
    if (localClientNum == -1)
        return false;
    UiContext *dc = UI_GetContext(localClientNum);
    MenuDef *menu = Menus_FindByName(dc, menuName);
    return menu && Menus_IsInStack(dc, menu) && Menu_IsVisible(localClientNum, dc, menu);
}

// Drops the menu from the stack and the registry without onClose or leaveFocus and without passing
// the focus on. The stack goes first, so no open entry is left pointing at a menu that is no
// longer registered.
void UI_RemoveOpenMenu(MenuDef *menu)
{
    if (!menu)
        return;
    Menus_RemoveFromStack(&uiInfoArray, menu);
    Menus_Remove(menu);
}

ItemDef *Menu_FindItemByName(MenuDef *menu, const char *name)
{
    // A null menu or name ends the loop before the first pass and gives null. Case is ignored, and
    // of several items with one name the first is returned.
    for (int i = 0; menu && name && i < menu->itemCount; ++i) {
        ItemDef *candidate = menu->items[i];
        if (candidate && candidate->window.name && !I_stricmp(candidate->window.name, name))
            return candidate;
    }
    return nullptr;
}
