#pragma once
// Player methods that talk to one player's client: script menus, chat as the player, local
// sounds, the client values the HUD and menus read, gamer-profile values, UI visibility flags,
// the map location selector, and the airstrike and napalm effects on every client. Nearly all
// only compose a game command whose first character selects it on the client.
#include "clientscript/scr_vm.h"

enum : int {
    // The client values sent with '^'; indices 11 and 13 are sent by no method.
    CLIENT_VALUE_AIM_LOCKON_PITCH_STRENGTH = 0,
    CLIENT_VALUE_AMMO_COUNTER_HIDE = 1,
    CLIENT_VALUE_CG_OBJECTIVE_TEXT = 2,
    CLIENT_VALUE_COMPASS = 3,
    CLIENT_VALUE_DRAW_TALK = 4,
    CLIENT_VALUE_FOV = 5,
    CLIENT_VALUE_HUD_HARDCORE = 6,
    CLIENT_VALUE_PLAYER_SPRINT_TIME = 7,
    CLIENT_VALUE_MINI_SCOREBOARD_HIDE = 8,
    CLIENT_VALUE_NUM_LIVES = 9,
    CLIENT_VALUE_PLAYER_PUSH_AMOUNT = 10,
    CLIENT_VALUE_SCRIPT_MAIN_MENU = 12,
    CLIENT_VALUE_THIRD_PERSON_ANGLE = 14,

    // Kinds of location selection (locationSelectionType).
    LOCATION_SELECT_PLAIN = 0,
    LOCATION_SELECT_ARTILLERY = 1,
    LOCATION_SELECT_AIRSTRIKE = 2,
    LOCATION_SELECT_MORTAR = 3,
    LOCATION_SELECT_NAPALM = 4,
    LOCATION_SELECT_COMLINK = 5,
};

// Text for a value the client reads inside double quotes: at most 1,023 characters, and the
// double quote and the typographic apostrophe (0x92) become an apostrophe.
void G_CleanQuotedValue(const char *text, char *out, int size);

void PlayerCmd_OpenMenu(scr_entref_t entref);
void PlayerCmd_OpenMenuNoMouse(scr_entref_t entref);
void PlayerCmd_CloseMenu(scr_entref_t entref);
void PlayerCmd_CloseInGameMenu(scr_entref_t entref);
void PlayerCmd_SayAll(scr_entref_t entref);
void PlayerCmd_SayTeam(scr_entref_t entref);
void PlayerCmd_PlayLocalSound(scr_entref_t entref);
void PlayerCmd_StopLocalSound(scr_entref_t entref);
// One handler per client value: the method's index is its template argument.
template <int Index> void PlayerCmd_SetClientValue(scr_entref_t entref);
void PlayerCmd_SetClientFlag(scr_entref_t entref);
void PlayerCmd_SetClientProfileVar(scr_entref_t entref);
void PlayerCmd_SetOffhandVisible(scr_entref_t entref);
template <int Type> void PlayerCmd_BeginLocationSelection(scr_entref_t entref);
void PlayerCmd_EndLocationSelection(scr_entref_t entref);
void PlayerCmd_PlayClientAirstrike(scr_entref_t entref);
void PlayerCmd_PlayClientNapalm(scr_entref_t entref);

void PlayerCmd_SendClientValue(scr_entref_t entref, int index);
void PlayerCmd_BeginLocationSelectionOfType(scr_entref_t entref, int type);

template <int Index> void PlayerCmd_SetClientValue(scr_entref_t entref)
{
    PlayerCmd_SendClientValue(entref, Index);
}

template <int Type> void PlayerCmd_BeginLocationSelection(scr_entref_t entref)
{
    PlayerCmd_BeginLocationSelectionOfType(entref, Type);
}
