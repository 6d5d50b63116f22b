#pragma once
// Key and character events of a local client and who receives them: the console, the chat line,
// the menus, the client game's control mode or the key bindings, chosen by the key catchers.
#include <cstdint>

enum : uint32_t {
    CATCH_CONSOLE = 1,
    CATCH_CGAME = 4,
    CATCH_UI = 8,
    CATCH_UI_ALT = 16,
    CATCH_CHAT = 32,
    CATCH_UI_OVERLAY = 64,
    CATCH_EMBLEM = 128,
};

bool Key_IsCatcherActive(int localClientNum, uint32_t mask);
void Key_AddCatcher(int localClientNum, uint32_t bits);
// andMask is the complement of the bits to drop.
void Key_RemoveCatcher(int localClientNum, uint32_t andMask);
// The console bit survives.
void Key_SetCatcher(int localClientNum, uint32_t bits);

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time);
void CL_CharEvent(int localClientNum, int key);
void CL_ChatKeyEvent(int localClientNum, int key);
void CL_DrawChatLine(int localClientNum, int x, int y);
// Registers "chatmodepublic" and "chatmodeteam" (the console start-up runs it).
void CL_AddChatCommands();
void CL_RemoveChatCommands();

// The number of set bits of a word.
int Com_CountBits32(uint32_t value);
