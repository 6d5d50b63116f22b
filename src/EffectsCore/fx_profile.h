#pragma once
// Developer reports of how full the effect pools and the mark store are and which effect
// definitions use them. Each report hands its lines, in order, to the caller's callback (which
// draws the line and keeps its own position). Nothing here changes effect state.

using FxProfileLineCallback = void (*)(const char *text, void *callbackData);

enum : int {
    FX_PROFILE_ENTRY_LIMIT = 1024,
    FX_PROFILE_POOL_ROWS = 30,
    FX_PROFILE_PRIORITY_ROWS = 40,
};

void FX_PrintPoolUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData);
void FX_PrintPriorityUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData);
void FX_PrintOcclusionQueryUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData);
void FX_PrintMarksUsage(int localClientNum, FxProfileLineCallback lineCallback, void *callbackData);

// The client game's debug drawing: the first of fx_mark_profile, fx_profile, fx_priority_debug and
// fx_occlusion_query_profile that is 1 or more runs its report for local client (value - 1).
// False when none is on.
bool FX_PrintSelectedProfile(FxProfileLineCallback lineCallback, void *callbackData);

// Labels effects near the previous camera with their names while fx_show_names_range is above 0.
void FX_ShowEffectNames(int localClientNum);
// The effect bounding boxes (fx_show_bounding_boxes, coloured by the last update's cull result)
// and the bolt axes (fx_debugBolt) as debug lines, from the client thread at frame start.
void FX_DrawDebugBoundsAndBolts(int localClientNum);
