/*
 * Gives menu scripts their console commands: UI_AddMenuCommands hooks a table of names and
 * handlers into the command system and UI_RemoveMenuCommands takes the same names out. A handler
 * reads its arguments through Cmd_Argc and Cmd_Argv, finds its target and passes the work to the
 * menu, feeder, local variable or party code. Handlers work for local client 0 and UI context 0.
 * Those that act on an item start from the one the running script belongs to and look up other
 * names in that item's parent menu, so without such an item they do nothing.
 */
#include "ui/ui_commands.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client_mp/party_data.h"
#include "client_mp/party_host.h"
#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"
#include "ui/ui_feeders.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_input.h"
#include "ui/ui_listbox.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_values.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

namespace {

enum : int {
    // Room for the widget name FocusItem_f copies; a longer name is cut to 255 characters before
    // it is compared.
    EDIT_ITEM_NAME_SIZE = 256,
};

UiContext *Context()
{
    return UI_GetContext(0);
}

// The cast holds only while the item stored with the running command is an ItemDef. Callers must
// expect null, which they treat as a command run outside an item.
ItemDef *ContextItem()
{
    return reinterpret_cast<ItemDef *>(Cmd_GetItem());
}

// The item of that name in the context item's menu; null when there is none.
ItemDef *SiblingNamed(ItemDef *item, const char *name)
{
    return Menu_FindItemByName(item ? item->parent : nullptr, name);
}

// Takes the variable name from argument 1 and creates the variable if it does not exist yet. Null
// when the value is missing or there is no context, and the setters below then leave everything as
// it was.
UILocalVar *LocalVarArgument()
{
    if (Cmd_Argc() < 3)
        return nullptr;
    UILocalVarContext *context = UILocalVars_GetContext(0);
    return context ? UILocalVars_FindOrCreate(context, Cmd_Argv(1)) : nullptr;
}

// The value is read as a number: "1" and "-3" store true, while a word such as "true" reads as 0
// and stores false.
void SetLocalVarBool_f()
{
    if (UILocalVar *var = LocalVarArgument())
        UILocalVars_SetBool(var, std::atoi(Cmd_Argv(2)) != 0);
}

void SetLocalVarInt_f()
{
    if (UILocalVar *var = LocalVarArgument())
        UILocalVars_SetInt(var, std::atoi(Cmd_Argv(2)));
}

void SetLocalVarFloat_f()
{
    if (UILocalVar *var = LocalVarArgument()) {
        const float value = static_cast<float>(std::atof(Cmd_Argv(2)));
        // atof also accepts "inf" and "nan"; such values are stored as 0 so that no later
        // arithmetic on the variable meets them.
        UILocalVars_SetFloat(var, std::isfinite(value) ? value : 0.0f);
    }
}

void SetLocalVarString_f()
{
    if (UILocalVar *var = LocalVarArgument())
        UILocalVars_SetString(var, Cmd_Argv(2));
}

// Argument 1 picks the direction: "out" fades out and any other word fades in. Both branches set
// WF_VISIBLE and clear the opposite fade flag, so the command never leaves both fades set on an
// item.
void FadeItem_f()
{
    ItemDef *item = ContextItem();
    if (!item || Cmd_Argc() < 2)
        return;
    // The optional second argument swaps the script's own item for a named one in the same menu;
    // an unknown name ends the command without a message.
    if (Cmd_Argc() > 2 && !(item = SiblingNamed(item, Cmd_Argv(2))))
        return;
    if (!I_stricmp(Cmd_Argv(1), "out")) {
        Window_AddDynamicFlags(0, &item->window, WF_FADINGOUT | WF_VISIBLE);
        Window_RemoveDynamicFlags(0, &item->window, WF_FADINGIN);
    } else {
        Window_AddDynamicFlags(0, &item->window, WF_FADINGIN | WF_VISIBLE);
        Window_RemoveDynamicFlags(0, &item->window, WF_FADINGOUT);
    }
}

// A name counts only when it is the sole argument: "hideitem a" looks for a, while "hideitem" and
// "hideitem a b" both act on the script's own item. Even the named form needs that item, because
// its parent is the menu searched.
ItemDef *ItemOrNamedSibling()
{
    ItemDef *item = ContextItem();
    if (!item)
        return nullptr;
    return Cmd_Argc() == 2 ? SiblingNamed(item, Cmd_Argv(1)) : item;
}

void ShowItem_f()
{
    if (ItemDef *item = ItemOrNamedSibling())
        Window_AddDynamicFlags(0, &item->window, WF_VISIBLE);
}

void HideItem_f()
{
    if (ItemDef *item = ItemOrNamedSibling())
        Window_RemoveDynamicFlags(0, &item->window, WF_VISIBLE);
}

// This and the other commands that take just a menu name ignore a wrong argument count silently.
void ShowMenu_f()
{
    if (Cmd_Argc() == 2)
        Menus_ShowByName(Context(), Cmd_Argv(1));
}

void HideMenu_f()
{
    if (Cmd_Argc() == 2)
        Menus_HideByName(Context(), Cmd_Argv(1));
}

void OpenMenu_f()
{
    if (Cmd_Argc() == 2)
        Menus_OpenByName(0, Context(), Cmd_Argv(1));
}

void CloseMenu_f()
{
    if (Cmd_Argc() == 2)
        Menus_CloseByName(0, Context(), Cmd_Argv(1));
}

void OpenMenuImmediate_f()
{
    if (Cmd_Argc() == 2)
        Menus_OpenByNameImmediate(0, Context(), Cmd_Argv(1));
}

void CloseMenuImmediate_f()
{
    if (Cmd_Argc() != 2)
        return;
    UiContext *dc = Context();
    if (MenuDef *menu = Menus_FindByName(dc, Cmd_Argv(1))) {
        // Zeroed before Menus_Close runs, and for the whole context rather than for this menu
        // alone.
        dc->menuTransitions = 0;
        Menus_Close(0, dc, menu);
    }
}

// Shared by the open and the close command; the flag selects the usage text and the field written.
// The menu must exist and the direction must be 0 to 3 before anything changes.
void ChangeSlideDirection(bool opening)
{
    if (Cmd_Argc() != 3) {
        Com_Printf(CON_CHANNEL_UI, opening ? "Usage: changeMenuOpenSlideDirection <menu name> <new direction>\n"
                                           : "Usage: changeMenuCloseSlideDirection <menu name> <new direction>\n");
        return;
    }
    MenuDef *menu = Menus_FindByName(Context(), Cmd_Argv(1));
    if (!menu) {
        Com_Printf(CON_CHANNEL_UI, "Couldnt find menu: %s \n", Cmd_Argv(1));
        return;
    }
    // Text that is no number reads as 0, which is a valid direction and is stored.
    const int direction = std::atoi(Cmd_Argv(2));
    if (direction < 0 || direction > 3) {
        Com_Printf(CON_CHANNEL_UI, "Invalid open slide direction specified for menu: %s \n", Cmd_Argv(1));
        return;
    }
    (opening ? menu->openSlideDirection : menu->closeSlideDirection) = direction;
}

void ChangeOpenSlideDirection_f()
{
    ChangeSlideDirection(true);
}

void ChangeCloseSlideDirection_f()
{
    ChangeSlideDirection(false);
}

void OpenToastPopup_f()
{
    // UI_ShowToast would return quietly without a popup menu, so the check is repeated here to
    // tell the script author why nothing appears.
    if (!Context()->toastPopupMenu) {
        Com_PrintWarning(CON_CHANNEL_UI, "opentoastpopup: no toast popup menu is loaded\n");
        return;
    }
    // The script's order is icon, title, description, time, but UI_ShowToast wants description,
    // icon, title, time; hence the shuffled indices.
    UI_ShowToast(0, Cmd_Argv(3), Cmd_Argv(1), Cmd_Argv(2), std::atoi(Cmd_Argv(4)));
}

// The first match that is visible and no decoration, else the last match.
ItemDef *FocusTarget(int localClientNum, UiContext *dc, ItemDef *item, const char *name)
{
    ItemDef *last = nullptr;
    MenuDef *menu = item->parent;
    for (int i = 0; menu && i < menu->itemCount; ++i) {
        ItemDef *candidate = menu->items[i];
        if (!candidate || !candidate->window.name || I_stricmp(candidate->window.name, name))
            continue;
        if (Item_IsVisible(localClientNum, dc, candidate) && !(candidate->window.staticFlags & WF_DECORATION))
            return candidate;
        // Remembers a hidden or decorative match as a fallback. With three items of the same name,
        // hidden, visible, visible, the second is returned; if all three are hidden, the third is.
        // The caller can then tell a widget that refuses focus from one that does not exist.
        last = candidate;
    }
    return last;
}

void FocusItem_f()
{
    // Shared by all widgets and never reset: after the first refusal, later ones stay silent for
    // the rest of the run.
    static bool s_refusalPrinted;
    ItemDef *item = ContextItem();
    if (!item)
        return;
    UiContext *dc = Context();
    char name[EDIT_ITEM_NAME_SIZE] = "";
    if (Cmd_Argc() > 1) {
        I_strlcpy(name, Cmd_Argv(1), sizeof(name));
        ItemDef *target = FocusTarget(0, dc, item, name);
        if (!target) {
            Com_Printf(CON_CHANNEL_UI, "setFocus: could not find widget named '%s'\n", name);
            return;
        }
        item = target;
    }
    // No mouse position is involved, so the item's own top left corner is passed as the point of
    // focus.
    const rectDef &r = item->window.rect;
    if (!Item_SetFocus(0, dc, item, r.x, r.y)) {
        if (!s_refusalPrinted) {
            s_refusalPrinted = true;
            Com_Printf(CON_CHANNEL_UI,
                       "setFocus: error focusing widget '%s' (widget was found but could not accept focus)\n", name);
        }
        return;
    }
    // Editing starts only after the focus was accepted; a refused item has already returned above.
    if (Item_IsEditFieldType(item->type))
        Item_StartEditing(0, dc, item);
}

void PlaySound_f()
{
    if (Cmd_Argc() < 2)
        return;
    UI_PlayLocalSound(0, Cmd_Argv(1));
}

// Moves a list box to "top", "bottom" or a row number. The list is the script's own item unless
// argument 2 names another in the same menu. Any other word reads as row 0.
void MoveFeeder_f()
{
    ItemDef *item = ContextItem();
    if (!item || Cmd_Argc() < 2)
        return;
    if (Cmd_Argc() > 2) {
        ItemDef *target = SiblingNamed(item, Cmd_Argv(2));
        if (!target) {
            Com_Printf(CON_CHANNEL_UI, "selectFeeder: could not find widget named '%s'\n", Cmd_Argv(2));
            return;
        }
        item = target;
    }
    if (item->type != ITEM_TYPE_LISTBOX) {
        // Called only for the message the getter prints about an item without list data; its
        // result is not needed.
        Item_GetListBoxDef(item);
        return;
    }
    UiContext *dc = Context();
    const char *where = Cmd_Argv(1);
    if (!I_stricmp(where, "top"))
        ListBox_Top(0, dc, item);
    else if (!I_stricmp(where, "bottom"))
        ListBox_Bottom(0, dc, item);
    else
        ListBox_MoveTo(0, dc, item, std::atoi(where));
}

// Looks in the menu of the script's own item, so a feeder command reaches a list in that menu and
// no other. Null makes the calling commands do nothing.
ItemDef *DynamicFeederOfContext(const char *command)
{
    ItemDef *item = ContextItem();
    return item ? UI_FindDynamicFeederItem(item->parent, command) : nullptr;
}

void AddToFeederRow(const char *command, int firstArg, const char *action, const char *focus, int status)
{
    ItemDef *list = DynamicFeederOfContext(command);
    if (!list)
        return;
    const char *args[FEEDER_MAX_ROW_ARGS];
    int count = 0;
    // Collects the row's columns from firstArg on and drops those beyond FEEDER_MAX_ROW_ARGS. For
    // "addToFeeder ev a b" firstArg is 2 and the row gets a and b, count 2. The pointers refer to
    // the running command's arguments and are good only while it runs.
    for (int i = firstArg; i < Cmd_Argc() && count < FEEDER_MAX_ROW_ARGS; ++i)
        args[count++] = Cmd_Argv(i);
    UI_DynamicFeederAddRow(list, action, focus, status, count, args);
}

void AddToFeeder_f()
{
    if (Cmd_Argc() < 3) {
        Com_Printf(CON_CHANNEL_UI, "Usage: addToFeeder <event index> <args>..\n");
        return;
    }
    AddToFeederRow("addToFeeder", 2, Cmd_Argv(1), nullptr, FEEDER_ROW_NORMAL);
}

void AddToFeederExtended_f()
{
    // Five counts the command itself, two events, the condition and at least one column.
    if (Cmd_Argc() < 5) {
        Com_Printf(CON_CHANNEL_UI,
                   "Usage: addToFeederExtended <onAction event> <onFocus event>  <disable condition> <args>..\n");
        return;
    }
    // The condition says when to disable: 0 gives a normal row, any other number a disabled one.
    const int status = std::atoi(Cmd_Argv(3)) != 0 ? FEEDER_ROW_DISABLED : FEEDER_ROW_NORMAL;
    AddToFeederRow("addToFeederExtended", 4, Cmd_Argv(1), Cmd_Argv(2), status);
}

void ClearFeederWithoutResetCursor_f()
{
    if (Cmd_Argc() != 1) {
        Com_Printf(CON_CHANNEL_UI, "Usage: clearFeederWithoutResetCursor\n");
        return;
    }
    // The false is the one difference from clearFeeder: it asks for the cursor to be left where it
    // is.
    if (ItemDef *list = DynamicFeederOfContext("clearFeederWithoutResetCursor"))
        UI_DynamicFeederClear(list, false);
}

void ClearFeeder_f()
{
    if (Cmd_Argc() != 1) {
        Com_Printf(CON_CHANNEL_UI, "Usage: clearFeeder\n");
        return;
    }
    if (ItemDef *list = DynamicFeederOfContext("clearFeeder"))
        UI_DynamicFeederClear(list, true);
}

void RaiseFeederEvent_f()
{
    if (Cmd_Argc() > 2) {
        Com_Printf(CON_CHANNEL_UI, "Usage: raiseFeederEvent <optional event name>\n");
        return;
    }
    if (ItemDef *list = DynamicFeederOfContext("raiseFeederEvent"))
        UI_DynamicFeederRaiseEvent(0, Context(), list, Cmd_Argc() == 2 ? Cmd_Argv(1) : "");
}

void RefreshFeeder_f()
{
    if (Cmd_Argc() != 2)
        Com_Printf(CON_CHANNEL_UI, "Usage: refreshFeeder <populate event name>\n");
}

void RefreshFeederSelection_f()
{
    UiContext *dc = Context();
    ItemDef *item = ContextItem();
    if (Cmd_Argc() > 1) {
        // Once a name is given the script's own item no longer counts, so a miss reports an error
        // instead of refreshing the wrong list. The search covers the focused menu, not the item's
        // parent, and runs to the end, so the last match wins.
        item = nullptr;
        MenuDef *menu = Menus_GetFocusedMenu(dc);
        for (int i = 0; menu && i < menu->itemCount; ++i) {
            ItemDef *candidate = menu->items[i];
            if (candidate && candidate->window.name && !I_stricmp(candidate->window.name, Cmd_Argv(1)))
                item = candidate;
        }
    }
    if (!item) {
        Com_Printf(CON_CHANNEL_UI, "refreshFeederSelection: Could not find an itemdef.\n");
        return;
    }
    if (item->type != ITEM_TYPE_LISTBOX) {
        Com_Printf(CON_CHANNEL_UI, "refreshFeederSelection: No list box found for itemdef.\n");
        return;
    }
    // A list box a fast file brought may have no list data; the getter has said so.
    listBoxDef *list = Item_GetListBoxDef(item);
    if (!list)
        return;
    const int rows = ListBox_RowCount(0, dc->contextIndex, item);
    // The list may have shrunk since the cursor was set. Cursor 7 with 5 rows becomes row 0, not
    // the last row; an empty list also sends row 0.
    const int row = list->cursorPos[0] >= 0 && list->cursorPos[0] < rows ? list->cursorPos[0] : 0;
    UI_FeederSetSelection(0, dc->contextIndex, list->feeder, row);
}

void ChangeRowStatus_f()
{
    if (Cmd_Argc() != 4) {
        Com_Printf(CON_CHANNEL_UI, "Usage: changeRowStatus <menu name> <row index> <new status>\n");
        return;
    }
    if (ItemDef *list = DynamicFeederOfContext("changeRowStatus"))
        UI_DynamicFeederSetRowStatus(list, std::atoi(Cmd_Argv(2)), std::atoi(Cmd_Argv(3)));
}

// Keeps the current game type if the loaded list has it, compared with exact case, and otherwise
// switches to the first entry. With an empty list the setting stays untouched.
void ValidatePrivateMatchGametype_f()
{
    static DvarLookup s_gametype{"ui_gametype"};
    const dvar_t *dvar = Dvar_FindCached(&s_gametype);
    const char *current = dvar ? Dvar_GetString(dvar) : "";
    // Capped so that the loop stays inside the gameTypes array whatever the stored count says.
    const int count = g_uiGameInfo.gameTypeCount < UI_MAX_GAMETYPES ? g_uiGameInfo.gameTypeCount : UI_MAX_GAMETYPES;
    for (int i = 0; i < count; ++i) {
        if (!std::strcmp(current, g_uiGameInfo.gameTypes[i].name))
            return;
    }
    if (count > 0)
        Com_GametypeSettings_SetGametype(g_uiGameInfo.gameTypes[0].name, true);
}

void SetActiveMenu_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_UI, "Usage: setActiveMenu <menuType>\n");
        return;
    }
    const char *type = Cmd_Argv(1);
    if (!I_stricmp(type, "theater"))
        UI_SetActiveMenu(0, UIMENU_THEATER);
    else if (!I_stricmp(type, "private"))
        UI_SetActiveMenu(0, UIMENU_PRIVATELOBBY);
    else
        Com_Printf(CON_CHANNEL_UI, "Unhandled type %s in setActiveMenu command\n", type);
}

// The party the menus may kick from: the lobby, else a game party that is no public game.
PartyData *KickableParty()
{
    if (Party_IsActive(&g_lobbyData))
        return &g_lobbyData;
    // A game party is refused during a public online game. The null result also covers having no
    // active party, so KickPlayer_f prints the same error for both.
    if (Party_IsActive(&g_partyData) && !Com_SessionMode_IsPublicOnlineGame())
        return &g_partyData;
    return nullptr;
}

bool IsLocalPlayerXuid(uint64_t xuid)
{
    for (int controller = 0; controller < MAX_GPAD_COUNT; ++controller) {
        // Sign-in is tested first, so the xuid of a signed-out controller is never compared.
        if (Live_IsSignedIn(controller) && Live_GetXuid(controller) == xuid)
            return true;
    }
    return false;
}

void KickPlayer_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_UI, "Usage: kickplayer xuid\n");
        return;
    }
    const uint64_t xuid = static_cast<uint64_t>(I_atoi64(Cmd_Argv(1)));
    // Zero is what text without a number yields, so it is dropped as no valid target.
    if (!xuid)
        return;
    PartyData *party = KickableParty();
    if (!party) {
        Com_PrintError(CON_CHANNEL_SERVER, "Attempt to kick a player from a public lobby.\n");
        return;
    }
    // Only the host may kick, and nobody signed in on this machine can be the target, so a host
    // cannot remove themselves or a split-screen partner.
    if (!Party_AreWeHost(party) || IsLocalPlayerXuid(xuid))
        return;
    const int member = Party_FindMemberInPartyByXuid(party, xuid);
    if (member < 0)
        return;
    Com_Printf(CON_CHANNEL_CLIENT, "Kicking client %i in UI_KickPlayer_f()\n", member);
    PartyHost_SendKicked(party, member, "@PLATFORM_KICKEDFROMPARTY");
}

struct MenuCommand {
    const char *name;
    xcommand_t function;
};

const MenuCommand kMenuCommands[] = {
    {"setlocalvarbool", SetLocalVarBool_f},
    {"setlocalvarint", SetLocalVarInt_f},
    {"setlocalvarfloat", SetLocalVarFloat_f},
    {"setlocalvarstring", SetLocalVarString_f},
    {"fadeitem", FadeItem_f},
    {"showitem", ShowItem_f},
    {"hideitem", HideItem_f},
    {"showmenu", ShowMenu_f},
    {"hidemenu", HideMenu_f},
    {"openmenu", OpenMenu_f},
    {"closemenu", CloseMenu_f},
    {"openmenuimmediate", OpenMenuImmediate_f},
    {"closemenuimmediate", CloseMenuImmediate_f},
    {"changeMenuOpenSlideDirection", ChangeOpenSlideDirection_f},
    {"changeMenuCloseSlideDirection", ChangeCloseSlideDirection_f},
    {"opentoastpopup", OpenToastPopup_f},
    {"focusitem", FocusItem_f},
    {"playsound", PlaySound_f},
    {"movefeeder", MoveFeeder_f},
    {"addToFeeder", AddToFeeder_f},
    {"addToFeederExtended", AddToFeederExtended_f},
    {"clearFeederWithoutResetCursor", ClearFeederWithoutResetCursor_f},
    {"clearFeeder", ClearFeeder_f},
    {"raiseFeederEvent", RaiseFeederEvent_f},
    {"refreshFeeder", RefreshFeeder_f},
    {"refreshFeederSelection", RefreshFeederSelection_f},
    {"changeRowStatus", ChangeRowStatus_f},
    {"validatePrivateMatchGametype", ValidatePrivateMatchGametype_f},
    {"setactivemenu", SetActiveMenu_f},
    {"kickplayer", KickPlayer_f},
};
constexpr int kMenuCommandCount = sizeof(kMenuCommands) / sizeof(kMenuCommands[0]);
// Adding or removing a table row breaks the build until this count is changed as well.
static_assert(kMenuCommandCount == 30);

// One record per table row, handed to Cmd_AddCommand by address. They have static storage because
// the command system goes on using them after registration.
cmd_function_t s_menuCommandRecords[kMenuCommandCount];

} // namespace

void UI_AddMenuCommands()
{
    for (int i = 0; i < kMenuCommandCount; ++i)
        Cmd_AddCommand(kMenuCommands[i].name, kMenuCommands[i].function, &s_menuCommandRecords[i]);
}

// Removal goes by name; the records stay in place for a later UI_AddMenuCommands.
void UI_RemoveMenuCommands()
{
    for (int i = 0; i < kMenuCommandCount; ++i)
        Cmd_RemoveCommand(kMenuCommands[i].name);
}
