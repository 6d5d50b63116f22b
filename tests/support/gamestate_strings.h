#pragma once
// The client's game-state store filled by hand, as the game-state parse leaves it, for fixtures
// and fuzz targets that run the client game without a server.
#include <string>

// Appends text as config string index (offset 0 stays the empty text every unset string reads);
// false, leaving the store alone, when the store has no room for it.
bool TestGameState_SetConfigString(int index, const std::string &text);
