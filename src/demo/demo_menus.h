#pragma once
// What the theater's menus and HUD read of the film (names, times, the bookmark timeline with its
// colours, segments, camera texts), the theater menus they open and test, the player tagging of
// clips and screenshots. All of it is for local client 0 during playback; texts are localized.
#include <cstdint>

struct DemoConnectedPlayer;
struct DemoFileInfo;
struct Material;
struct ScreenPlacement;

enum : int32_t {
    DEMO_TIME_TEXT_SIZE = 16,
    DEMO_MENU_TEXT_SIZE = 256,
};

// Film information.
const char *Demo_GetFilmName();
const char *Demo_GetFilmDescription();
const char *Demo_GetFilmAuthor();
void Demo_GetFooterTimes(int *outStart, int *outEnd);
const char *Demo_GetFilmCreationDateText();
const char *Demo_GetFilmDurationText();
// "%02i:%02i" of the minutes and seconds.
void Demo_FormatTime(char *out, int size, int ms);

// The name or description of the clip ("clip") or screenshot ("screenshot") being saved.
const char *Demo_GetItemName(const char *kind);
const char *Demo_GetItemDescription(const char *kind);
// The file information records a new clip and a new screenshot start from.
DemoFileInfo *Demo_GetClipFileInfo();
DemoFileInfo *Demo_GetScreenshotFileInfo();

// Players.
int Demo_FindPlayerIndex(int clientNum, int time);
void Demo_GetViewedPlayerTimes(int localClientNum, int *outConnect, int *outDisconnect);

// Timeline.
int Demo_FindNextBookmark(int playerIndex, int clientNum, int from);
int Demo_GetNextTimelineBookmark(int localClientNum, int from, int *outType, int *outTime, float outColor[4],
                                 bool *outHasIcon, float outIconColor[4]);
const char *Demo_GetBookmarkTypeName(int type);
int Demo_GetNextDollyMarker(int index, int *outTime, float outColor[4]);

// Segments.
const char *Demo_GetSegmentColumn(int row, const char *column);
const char *Demo_GetSegmentTransitionName(int row);

// Camera texts.
const char *Demo_GetFreeCameraModeName();
const char *Demo_GetDollySpeedSettingName(int marker);

// Menus; each opening sets the theater key catcher first.
void Demo_OpenMenu(int localClientNum, const char *menuName);
void Demo_OpenDollyMarkerOptions(int localClientNum);
void Demo_OpenSaveMenu(int localClientNum, int kind);
void Demo_ShowError(int localClientNum, const char *titleKey, const char *messageKey);
bool Demo_IsDollyMarkerMenuOpen();
bool Demo_IsSaveMenuOpen();
bool Demo_IsErrorMenuOpen();
bool Demo_IsTheaterMenuOpen();
bool Demo_AreTheaterMenusClosed(int localClientNum);
void Demo_GetButtonColor(int button, float outColor[4]);

void Demo_ToggleScoreboardMode();
bool Demo_IsScoreboardModeSet();

// Adds the player index to a tagged-players list unless it is listed or the 30 slots are full.
void Demo_AddTaggedPlayer(int32_t *list, int32_t *count, int playerIndex);
// The footer's player entry; null outside the list.
const DemoConnectedPlayer *Demo_GetFooterPlayer(int index);
// The client's newest snapshot time (0 without the client's records).
int Demo_GetSnapshotTime(int localClientNum);

// The viewed player and every client the view sees, each player index once, at most 30.
void Demo_TagPlayers(DemoFileInfo *info, int localClientNum);
// The same over any list of 30 slots (a clip segment's).
void Demo_TagPlayersInList(int32_t *list, int32_t *count, int localClientNum);

// The file information a new clip or screenshot starts with: a default name and description made
// from the map, game type and start location, the four match strings, the creation time.
void Demo_FillFileInfo(DemoFileInfo *info, const char *gameType, const char *mapName, const char *gameModeGroup,
                       const char *startLocation);
void Demo_FillFileInfoFromFooter(DemoFileInfo *info);
// demo_screenshot: the screenshot's information and tagged players; the capture is not part of
// this program, so its error is shown.
void Demo_PrepareScreenshot(int localClientNum);
// The demo_screenshot command at a height: the capture at that height is not part of this
// program, so only the information is prepared.
void Demo_TakeScreenshot(int height);

// The client game's view helpers for the cameras.
void Demo_RequestCGameViewUpdate(int localClientNum);
void Demo_SetCGameViewFlag(int localClientNum, uint8_t value);
// The server's delta writers and readers code origins around its map centre: while a film plays
// they take the film's (its config string 13, as the playback last read it).
void Demo_ApplyMapCenter();
// A picture placed on the screen, at a whole-pixel x.
void Demo_DrawPicAligned(const ScreenPlacement *placement, float x, float y, float w, float h, int horzAlign,
                         int vertAlign, const float *color, const Material *material);
// The demo_drawdebuginformation view: 1 the film's entities near the camera, 2 the client-side
// entities near it, 3 the highlight reel's timeline.
void Demo_DrawDebugInfo(int localClientNum);
// The upload stream's debug overlay while demo_profiling is set: the lobby host, the demo state,
// the stream's state and fill, the server frame's bandwidth and the throttle.
void Demo_DrawStreamingInfo();

// The client game's UI start: the playback UI keeps nothing of its own before a film plays (the
// menus read the playback record), so nothing is prepared.
void Demo_InitPlaybackUi(bool uiZoneLoaded);
