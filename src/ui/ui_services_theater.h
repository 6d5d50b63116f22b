#pragma once
// The theater queries the menu expressions ask of the demo system that it does not answer yet:
// the film's texts and times, clip segments, dolly-camera markers, the save screen and the
// uploader. The record below holds the answers; its reset gives a theater with no film, no clip
// and no marker.
#include <cstdint>

struct UiTheaterStandIn {
    const char *title;
    const char *description;
    const char *author;
    const char *recordTimeText;
    int32_t startTime;
    int32_t endTime;
    bool clipRecording;
    bool clipPreviewRunning;
    bool partyScoreboard;
    bool highlightReel;
    bool dollyCamera;
    bool clipModified;
    bool canRenderClip;
    int32_t highlightedMarker;
    int32_t segmentCount;
    const char *segmentField; // the answer of every segment field
    const char *saveName;
    const char *saveDescription;
    const char *freeCamModeName;
    int32_t markerCount;
    int32_t markerTimes[4];
    float markerTimeScale[4];
    float markerInterpolatedTimeScale;
    const char *timeScaleModeName;
    int32_t uploadTotal;
};
extern UiTheaterStandIn g_uiTheaterStandIn;
void UI_ResetTheaterStandIn();

bool Demo_IsClipRecording();
bool Demo_IsClipPreviewRunning();
bool Demo_IsDisplayingPartyScoreboard();
bool Demo_IsHighlightReelMode();
bool Demo_IsDollyCamera();
bool Demo_IsClipModified();
bool Demo_CanRenderClip();
int Demo_GetHighlightedDollyMarker();
int Demo_GetClipSegmentCount();
const char *Demo_GetFilmTitle();
const char *Demo_GetFilmDescription();
const char *Demo_GetFilmAuthor();
const char *Demo_GetFilmRecordTimeText();
void Demo_GetStartEndTimes(int *startTime, int *endTime);
const char *Demo_GetFilmDurationText();
const char *Demo_GetSegmentInformation(int segment, const char *fieldName);
const char *Demo_GetSaveScreenName(const char *kind);
const char *Demo_GetSaveScreenDescription(const char *kind);
const char *Demo_GetFreeCamModeName();
int Demo_GetMarkerForTime(int time);
float Demo_GetMarkerTimeScale(int marker);
float Demo_GetMarkerInterpolatedTimeScale(int localClientNum, int marker);
const char *Demo_GetTimeScaleModeName(int marker);
int Demo_GetUploadTotal();
