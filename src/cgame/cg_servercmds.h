#pragma once
// The server's reliable commands to the client game: one character selects the command, the
// rest are its arguments. Commands and their arguments come from the server and are checked
// before use.
#include <cstdint>

// Makes command `number` the current command arguments and answers true when it is one for the
// client game; the client connection offers this. Null: no command is available.
using CG_ServerCommandSource = bool (*)(int localClientNum, int number);
void CG_SetServerCommandSource(CG_ServerCommandSource source);

void CG_ExecuteNewServerCommands(int localClientNum, int latestSequence);
// Runs the command whose arguments are current.
void CG_ServerCommand(int localClientNum);
// The server restarted the map: the client game starts the map over, keeping the menus or not.
void CG_MapRestart(int localClientNum, bool keepMenus);
void CG_SetTeamScore(int team, int score, int localClientNum);
void CG_MenuShowNotify(int localClientNum, int kind);
void CG_CheckWaitingScriptMenu(int localClientNum);
// Adds a text to the chat lines, split into lines the chat area holds.
void CG_AddToTeamChat(int localClientNum, const char *text);

struct cg_waiting_script_menu_t {
    char name[64];
    int32_t index;
    uint8_t noResponse;
};
extern cg_waiting_script_menu_t cg_waitingScriptMenu[1];
void CG_ClearWaitingScriptMenu(int localClientNum);
// Forgets the open script menu and the waiting one (the menus themselves go with the session).
void CG_ForgetScriptMenus(int localClientNum);

// The game message windows: the plain one (window 2) and the bold one (window 3, with the
// caller's flags), each at the width its dvar gives.
void CG_GameMessage(int localClientNum, const char *text);
void CG_BoldGameMessage(int localClientNum, const char *text, int flags);
