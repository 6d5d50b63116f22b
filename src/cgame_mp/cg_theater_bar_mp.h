#pragma once
// The theater's control bar: the film's timeline with the play position, bookmarks and dolly
// markers, the elapsed and total time, the camera mode and the playback buttons with their
// prompts. Everything it shows comes from demo playback.
struct rectDef_s;

void CG_DrawDemoControlBar(int localClientNum, const rectDef_s *rect, const float *colour);
// The play position on the timeline, 0 .. 1: 1 once playback is at its end or past it, 0 for an
// empty or reversed range.
float CG_DemoTimelineFraction(int startTime, int endTime, int currentTime, bool atEnd);
// The width on the timeline of recordedMsec of clip time for a film of duration ms, at most
// limit (the bar's width, or the room left of the play head); 0 for nothing recorded.
float CG_DemoRecordedWidth(int recordedMsec, int duration, float limit);
