/*
 * Answers theater questions from one shared record, several of them only while a demo is playing
 * and with false, 0, -1 or "" otherwise. The marker time scales, the upload total and the party
 * list toggle use the record whether or not one plays.
 */
#include "ui/ui_services_theater.h"

#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "universal/q_shared.h"

UiTheaterStandIn g_uiTheaterStandIn;

void UI_ResetTheaterStandIn()
{
    g_uiTheaterStandIn = UiTheaterStandIn{};
    // 0 would name the first marker, so "none" is set after the clear.
    g_uiTheaterStandIn.highlightedMarker = -1;
}

static const bool s_reset = (UI_ResetTheaterStandIn(), true);

static const char *Demo_PlayingText(const char *text)
{
    return Demo_IsPlaying() && text ? text : "";
}



bool Demo_IsDisplayingPartyScoreboard()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.partyScoreboard;
}

bool Demo_IsHighlightReelMode()
{
    return Demo_IsPlaying() && g_uiTheaterStandIn.highlightReel;
}




int Demo_GetHighlightedDollyMarker()
{
    return Demo_IsPlaying() && Demo_IsDollyCameraMode() ? g_uiTheaterStandIn.highlightedMarker : -1;
}

int Demo_GetClipSegmentCount()
{
    return Demo_IsPlaying() ? g_uiTheaterStandIn.segmentCount : 0;
}




const char *Demo_GetFilmRecordTimeText()
{
    return Demo_PlayingText(g_uiTheaterStandIn.recordTimeText);
}




const char *Demo_GetSaveScreenName(const char *)
{
    return Demo_PlayingText(g_uiTheaterStandIn.saveName);
}

const char *Demo_GetSaveScreenDescription(const char *)
{
    return Demo_PlayingText(g_uiTheaterStandIn.saveDescription);
}


int Demo_GetMarkerForTime(int time)
{
    if (!Demo_IsPlaying())
        return -1;
    int marker = -1;
    // Keeps the last marker that lies strictly before the time, which relies on ascending marker
    // times. With markers at 100, 200 and 300, time 250 gives 1 and time 200 gives 0. The limit of
    // 4 is the array's length.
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
    // One value serves all markers; only a negative index is refused.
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

void Demo_ToggleTheaterPartyList()
{
    g_uiTheaterStandIn.partyScoreboard = !g_uiTheaterStandIn.partyScoreboard;
}
