#pragma once
// The highlight reel: the film's footer bookmarks grouped per player into timed, scored events
// after two tables that rate the kinds of moments ("highlightReelInfoDefines" and
// "highlightReelStarLevels"), filtered by the viewer's settings and pruned to the best ones in
// time order; generation then records one clip segment per event.
#include <cstdint>

struct DemoHighlightReelDefine;
struct DemoHighlightReelEvent;
struct DemoSegment;

// Information types of the defines table, by index.
enum : int32_t {
    DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_ROUND_RESULT = 4,
    DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_GAME_RESULT = 5,
    DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_ZM_FIRST_PLAYER_GRENADE_SPECIAL_LONG = 30,
};

void Demo_ResetHighlightReel();
void Demo_LoadHighlightReelDefines();
void Demo_LoadHighlightReelStarLevels();
// Null for a type without a row.
const DemoHighlightReelDefine *Demo_GetHighlightReelInformationDefine(int type);
const DemoHighlightReelDefine *Demo_FindHighlightReelDefine(int bookmarkType, int eType);
float Demo_GetStarsForScore(int score);

void Demo_SetupHighlightReelTimeline(int localClientNum);
void Demo_PruneHighlightReelTimeline(int max);
void Demo_RequestHighlightReelStop();
void Demo_ChooseSegmentTransition(int *out);
// A segment the reel saves takes its transition from the transition filter.
void Demo_FillHighlightReelSegment(DemoSegment &segment);
// The per-frame driver while the reel generates.
void Demo_UpdateHighlightReel(int localClientNum);
bool Demo_IsCreatingHighlightReelKillcam();
// The killcam follows the event's entity, looking at its look-at entity, from the free camera.
void Demo_StartHighlightReelKillcam(const DemoHighlightReelEvent &event, int localClientNum);
void Demo_UpdateHighlightReelKillcam(const DemoHighlightReelEvent &event, int localClientNum);
void Demo_EndHighlightReelKillcam(int localClientNum);
// The kill camera's view of this frame (field of view, origin, angles and followed entity) becomes
// the free camera's, so the segment records what the kill camera shows. Nothing while a clip plays
// or previews, and a view that is not finite is not taken.
void Demo_CaptureHighlightKillcam(int localClientNum);
// Missile events fly at 1.3 and slow to 0.5 once their impact has passed; others play at 1.
void Demo_UpdateHighlightReelSpeed(int localClientNum, const DemoHighlightReelEvent &event);
// "demo_regeneratehighlightreel": speed 1, the viewed client chosen, a jump to 1500 ms before the
// first event (or the start), the timeline rebuilt when asked, generation on.
void Demo_RegenerateHighlightReel(bool rebuildTimeline);
void Demo_RebuildHighlightReelTimeline();
