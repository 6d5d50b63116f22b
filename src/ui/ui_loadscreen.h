#pragma once
// The load screen: the map and game type the UI remembers for it, the "ls_" dvars it fills from
// them (names, location, the film's title, length and author) and the connection status text.

// Remembers the map and the game type (63 characters each); without fast files a map name loads
// the map's key file.
void UI_SetMapInfo(const char *mapName, const char *gameType);
// Loads "maps/mp/<remembered map>.csv" as a menu list while fast files are off.
void UI_LoadMapKeyFile();
const char *UI_GetRememberedMapName();
const char *UI_GetRememberedGameType();
// True when a map name is remembered and the server is not connecting paths.
bool UI_IsMapLoaded();

// Fills the "ls_" dvars for the local client, then draws the client game's load screen.
void UI_UpdateLoadScreen(int localClientNum);
// The status text of a connection state while loading has finished ("" for the others); a primed
// client whose textures are in waits for the host.
const char *UI_GetConnectionStatusText(int state, int connectCount, bool texturesLoaded);

// While set the loading progress reads full (the zombies intro holds the load screen).
void UI_SetLoadingProgressOverride(bool on);
bool UI_IsLoadingProgressOverridden();
