#pragma once
// What the films ask of the client, the client game, the renderer, effects, sound and the menus:
// a jump's resets, the theater's menus and killcam, the view request.
#include <cstdint>

// Clears the view and feedback state a snapshot cannot rebuild, unfiles the local client's
// entities from the renderer's cells and clears the client's message windows.
void Demo_ResetClientView(int localClientNum);
// The client game's effect reset: queued spawns waited for, looping entity effects spawned
// again, the effects system rewound to time.
void Demo_RewindEffects(int localClientNum, int time);
// The HUD's damage markers and the compass times after the time, burning and electrified views,
// the IK timing and every physics vehicle.
void Demo_ResetClientWorld(int localClientNum, int serverTime);
// The client entities' moved primary lights and their own physics vehicles.
void Demo_ResetClientEntities(int localClientNum);
// The client game's snapshot times and clock, and the snapshot it processed last (the next one it
// reads follows it).
void Demo_ResetClientGameTimes(int localClientNum, int serverTime);
void Demo_SetClientGameProcessedSnapshot(int localClientNum, int snapshotNum);
// Every sound stopped.
void Demo_StopAllSounds();
// The client scripts' "demo_jump" callback, run by every world reset.
void Demo_RunClientScriptJumpCallback(int localClientNum, int serverTime);
// The duck-clearing level notify after a jump.
void Demo_NotifyClientScriptsOfJump(int localClientNum);

// The theater's error popup with the error title; a notice is printed.
void Demo_ShowMenuError(const char *text);
void Demo_ShowMenuNotice(const char *title, const char *text);

// The theater's menus, opened by name through the menus.
void Demo_OpenTheaterMenu(int localClientNum, const char *menuName);
// Whether the client's entity is valid this frame and in the local client's view.
bool Demo_IsClientVisibleToView(int localClientNum, int clientNum);
// The theater's text-entry block of the keyboard menu: none is open here.
bool Demo_IsTextEntryOpen();

// The client game's killcam: reset to follow nothing, and pointed at an entity to follow and
// another to look at (a negative entity stops it). The client game classifies the followed
// entity as for its own killcam.
void Demo_ResetClientGameKillcam(int localClientNum);
void Demo_SetClientGameKillcam(int localClientNum, int entityNum, int lookAtEntity);
// The client game's view-update request and its view flag byte (changed marks a new value), kept
// here: the client game's record has no members for them.
struct DemoClientGameView {
    bool updateRequested;
    uint8_t viewFlag;
    bool viewFlagChanged;
};
DemoClientGameView *Demo_GetClientGameView(int localClientNum);

// The menus' game information as the file information of a new clip or screenshot needs it: a
// game type's description on a map (its map-specific display name) and a start location's name
// from the menus' start-location list.
const char *Demo_GetGameTypeDescriptionForMap(const char *gameType, const char *mapName);
const char *Demo_GetStartLocationName(const char *startLocation);
