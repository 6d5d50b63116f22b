/*
 * Declares two parallel groups of calls, one over each of two global integers. Within a group, a
 * single mode is tested or switched by its enum value, one call resets the whole group, and a
 * write and read pair works on a msg_t.
 */
#pragma once
// The session-mode word (how the session is reached, which game is played) and the
// game-mode word (what kind of online match), both process-wide.
#include <cstdint>

struct msg_t;

// Modes are numbered from 0 without gaps, so the COUNT entry is one past the last mode and an
// exclusive upper bound.
enum sessionMode_t : int32_t {
    SESSIONMODE_OFFLINE = 0,
    SESSIONMODE_SYSTEMLINK = 1,
    SESSIONMODE_ONLINE = 2,
    SESSIONMODE_PRIVATE = 3,
    SESSIONMODE_ZOMBIES = 4,
    SESSIONMODE_COUNT = 5,
};

enum gameMode_t : int32_t {
    GAMEMODE_PUBLIC_MATCH = 0,
    GAMEMODE_PRIVATE_MATCH = 1,
    GAMEMODE_LOCAL_SPLITSCREEN = 2,
    GAMEMODE_WAGER_MATCH = 3,
    GAMEMODE_BASIC_TRAINING = 4,
    GAMEMODE_THEATER = 5,
    GAMEMODE_LEAGUE_MATCH = 6,
    GAMEMODE_RTS = 7,
    GAMEMODE_COUNT = 8,
};

// Plain globals, so code that includes this header can also reach them without the calls below.
extern int32_t sSessionModeState;
extern int32_t sGameModeState;

// Session modes
bool Com_SessionMode_IsMode(int mode);
void Com_SessionMode_SetMode(int mode, bool set);
void Com_SessionMode_ResetModes();
bool Com_SessionMode_IsOnlineGame();
void Com_SessionMode_SetOnlineGame(bool set);
bool Com_SessionMode_IsPrivateOnlineGame();
bool Com_SessionMode_IsPublicOnlineGame();
bool Com_SessionMode_IsZombiesGame();
bool Com_IsLocalZombiesGame();
bool Com_IsPublicOnlineBotGame();
void Com_SessionMode_WriteState(msg_t *msg);
bool Com_SessionMode_ReadState(msg_t *msg);

// Game modes
bool Com_GameMode_IsMode(int mode);
void Com_GameMode_SetMode(int mode, bool set);
void Com_GameMode_ResetModes();
bool Com_GameMode_IsAnyModeSet();
bool Com_GameMode_IsUsingXP();
bool Com_GameMode_IsUsingStats();
const char *Com_GameMode_GetModeName();
void Com_GameMode_WriteState(msg_t *msg);
bool Com_GameMode_ReadState(msg_t *msg);
