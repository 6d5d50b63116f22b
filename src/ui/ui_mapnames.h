#pragma once
// Display names of maps and game types, from the lists and the string tables, and the zombies
// game-mode dvars.

const char *UI_GetPlaylistFileName();
// The translated display name of a listed map; the given name when the list does not hold it.
const char *UI_GetMapDisplayName(const char *mapName);
// The first listed map whose load name begins the text (any case): its display name, with the
// load name's length in *length; null when none.
const char *UI_GetMapDisplayNameByPrefix(const char *text, int *length);
const char *UI_GetMapLoadScreenName(const char *mapName);
const char *UI_GetMapLocationReference(const char *mapName);
// The translated display name of a listed game type (any case); with a map, its map-specific
// name when the language has one. The given text when the list does not hold it.
const char *UI_GetGameTypeDisplayName(const char *gameType, const char *mapName = nullptr);
const char *UI_GetGameTypeLoadScreenName(const char *gameType, const char *mapName = nullptr);
const char *UI_LookupMapName(const char *mapName, bool raw);
const char *UI_LookupGameTypeName(const char *gameType, bool raw, const char *mapName = nullptr);
const char *UI_LookupGameTypeText(const char *name, bool raw);
const char *UI_LookupMapImage(int mapNumber);
void UI_SetZombiesStartLocation(const char *text, bool fromParty);
void UI_SetZombiesGameModeGroup(const char *gameType);
