#pragma once
// The theater queries the menu expressions ask of the demo system that it does not answer yet:
// the record time, the party scoreboard, the highlight-reel mode, segment counts, dolly-camera
// markers, the save screen and the uploader (the film's texts, times, clip state and segment
// columns are the demo system's own). The record below holds the answers; its reset gives a theater with no film, no clip
// and no marker.
#include <cstdint>

#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"

struct UiTheaterStandIn {
    const char *recordTimeText;
    bool partyScoreboard;
    bool highlightReel;
    int32_t highlightedMarker;
    int32_t segmentCount;
    const char *saveName;
    const char *saveDescription;
    int32_t markerCount;
    int32_t markerTimes[4];
    float markerTimeScale[4];
    float markerInterpolatedTimeScale;
    const char *timeScaleModeName;
    int32_t uploadTotal;
};
extern UiTheaterStandIn g_uiTheaterStandIn;
void UI_ResetTheaterStandIn();

bool Demo_IsDisplayingPartyScoreboard();
bool Demo_IsHighlightReelMode();
int Demo_GetHighlightedDollyMarker();
int Demo_GetClipSegmentCount();
const char *Demo_GetFilmRecordTimeText();
const char *Demo_GetSaveScreenName(const char *kind);
const char *Demo_GetSaveScreenDescription(const char *kind);
int Demo_GetMarkerForTime(int time);
float Demo_GetMarkerTimeScale(int marker);
float Demo_GetMarkerInterpolatedTimeScale(int localClientNum, int marker);
const char *Demo_GetTimeScaleModeName(int marker);
int Demo_GetUploadTotal();
// Shows or hides the lobby's members in place of the film's players on the scoreboard.
void Demo_ToggleTheaterPartyList();
