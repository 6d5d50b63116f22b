#pragma once
// The common functions with which scripts print to the console and to players, draw debug
// geometry, stop on assertions and talk to developer tools.

enum : int {
    SCRIPT_PRINT_CHANNEL_DEFAULT = 29, // "fromscript"
    GAME_COMMAND_PRINT = 59,           // ';' a line in the players' message area
    GAME_COMMAND_PRINT_BOLD = 60,      // '<' a line in the middle of the screen
};

// Builds the message from every argument of the running call and sends it to one client (or
// every client for -1) as "%s \"%s\"" with the command character; the functions send it
// reliably, the player methods as a command the server may drop.
void GScr_SendMessageToClient(int clientNum, int commandChar, int type);

void GScr_Throw();
void GScr_CreatePrintChannel();
void GScr_SetPrintChannel();
void GScr_Print();
void GScr_PrintLn();
void GScr_IPrintLn();
void GScr_IPrintLnBold();
void GScr_Print3D();
void GScr_Line();
// Lines between pairs of the points of an array (at most 256 points).
void GScr_LineList();
void GScr_Box();
void GScr_DebugStar();
void GScr_Circle();
void GScr_Sphere();
void GScr_GetReflectionLocs();
void GScr_GetReflectionOrigin();
void GScr_Assert();
void GScr_AssertMsg();
void GScr_DebugBreak();
void GScr_AddDebugCommand();
void GScr_SendAIScriptKeys();
void GScr_ShouldMonitorAI();
void GScr_BBPostDemoStreamStatsForRound();

struct scr_entref_t;
void PlayerCmd_IPrintLn(scr_entref_t entref);
void PlayerCmd_IPrintLnBold(scr_entref_t entref);
