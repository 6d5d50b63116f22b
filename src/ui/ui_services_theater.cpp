#include "ui/ui_services_theater.h"

#include "demo/demo.h"
#include "universal/q_shared.h"

UiTheaterStandIn g_uiTheaterStandIn;

void UI_ResetTheaterStandIn()
{
    g_uiTheaterStandIn = UiTheaterStandIn{};
    g_uiTheaterStandIn.highlightedMarker = -1;
}

static const bool s_reset = (UI_ResetTheaterStandIn(), true);

static const char *Demo_PlayingText(const char *text)
{
    return Demo_IsPlaying() && text ? text : "";
}

bool Demo_IsClipRecording()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.clipRecording;
}

bool Demo_IsClipPreviewRunning()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.clipPreviewRunning;
}

bool Demo_IsDisplayingPartyScoreboard()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.partyScoreboard;
}

bool Demo_IsHighlightReelMode()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.highlightReel;
}

bool Demo_IsDollyCamera()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.dollyCamera;
}

bool Demo_IsClipModified()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.clipModified && g_uiTheaterStandIn.segmentCount > 0;
}

bool Demo_CanRenderClip()
{
    return g_uiTheaterStandIn.canRenderClip;
}

int Demo_GetHighlightedDollyMarker()
{
    return Demo_IsDollyCamera() ? g_uiTheaterStandIn.highlightedMarker : -1;
}

int Demo_GetClipSegmentCount()
{
    return Demo_IsPlaying() ? g_uiTheaterStandIn.segmentCount : 0;
}

const char *Demo_GetFilmTitle()
{
    return Demo_PlayingText(g_uiTheaterStandIn.title);
}

const char *Demo_GetFilmDescription()
{
    return Demo_PlayingText(g_uiTheaterStandIn.description);
}

const char *Demo_GetFilmAuthor()
{
    return Demo_PlayingText(g_uiTheaterStandIn.author);
}

const char *Demo_GetFilmRecordTimeText()
{
    return Demo_PlayingText(g_uiTheaterStandIn.recordTimeText);
}

void Demo_GetStartEndTimes(int *startTime, int *endTime)
{
    *startTime = g_uiTheaterStandIn.startTime;
    *endTime = g_uiTheaterStandIn.endTime;
}

const char *Demo_GetFilmDurationText()
{
    int startTime;
    int endTime;
    Demo_GetStartEndTimes(&startTime, &endTime);
    const int seconds = (endTime - startTime) / 1000;
    return va("%02i:%02i", seconds / 60, seconds % 60);
}

const char *Demo_GetSegmentInformation(int segment, const char *)
{
    if (segment < 0 || segment >= Demo_GetClipSegmentCount())
        return "";
    return Demo_PlayingText(g_uiTheaterStandIn.segmentField);
}

const char *Demo_GetSaveScreenName(const char *)
{
    return Demo_PlayingText(g_uiTheaterStandIn.saveName);
}

const char *Demo_GetSaveScreenDescription(const char *)
{
    return Demo_PlayingText(g_uiTheaterStandIn.saveDescription);
}

const char *Demo_GetFreeCamModeName()
{
    return Demo_PlayingText(g_uiTheaterStandIn.freeCamModeName);
}

int Demo_GetMarkerForTime(int time)
{
    if (!Demo_IsPlaying())
        return -1;
    int marker = -1;
    for (int i = 0; i < g_uiTheaterStandIn.markerCount && i < 4; ++i) {
        if (g_uiTheaterStandIn.markerTimes[i] < time)
            marker = i;
    }
    return marker;
}

float Demo_GetMarkerTimeScale(int marker)
{
    return marker >= 0 && marker < 4 ? g_uiTheaterStandIn.markerTimeScale[marker] : 0.0f;
}

float Demo_GetMarkerInterpolatedTimeScale(int, int marker)
{
    return marker >= 0 ? g_uiTheaterStandIn.markerInterpolatedTimeScale : 0.0f;
}

const char *Demo_GetTimeScaleModeName(int)
{
    return Demo_PlayingText(g_uiTheaterStandIn.timeScaleModeName);
}

int Demo_GetUploadTotal()
{
    return g_uiTheaterStandIn.uploadTotal;
}
