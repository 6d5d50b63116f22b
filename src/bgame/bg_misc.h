#pragma once
// Small shared functions: the path hash of file streaming and the shared-game stamp.
#include <cstdint>

enum : int32_t {
    SHARED_GAME_STAMP = 3188211,
};

// lookup2 (initial value 0) over the path in lower case with '\' read as '/': one key for every
// spelling of a path.
uint32_t Com_HashPathName(const char *path);
// The number the game state and demos carry so both ends know they run the same shared game.
int32_t BG_GetSharedGameStamp();
