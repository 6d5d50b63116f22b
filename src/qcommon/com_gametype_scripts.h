#pragma once
// The game-type scripts a game folder offers, by name: the tokens of a list file (the fast-file
// road's "_gametypes.txt") or the ".gsc" scripts of a folder, names beginning with "_" left out
// and the extension cut. The server game's list and the menus' list both read them this way.
#include <functional>

// add takes each name in turn; false stops the walk.
void Com_ListGameTypeScriptsFromFile(const char *listPath, const std::function<bool(const char *name)> &add);
void Com_ListGameTypeScriptsInFolder(const char *folder, const std::function<bool(const char *name)> &add);
