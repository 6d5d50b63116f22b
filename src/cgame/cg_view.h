#pragma once
// The client game's frame: the clock, the snapshot pipeline, the entity pass, the view and the
// scene handed to the renderer, in that order.

struct cg_refdef_t;
struct refdef_t;

// Copies where the view lies into the renderer's view record: its rectangle, field of view,
// origin and axes.
void CG_CopyViewPlacement(const cg_refdef_t &view, refdef_t *refdef);

// 1 when a frame was built and submitted; 0 when it stopped early (loading, nothing to render,
// no active snapshot).
int CG_DrawActiveFrame(int localClientNum, int serverTime, int demoType, int cubemapShot, int cubemapSize,
                       int renderScreen);
// The extra camera's scene of the same refresh, after the main frame: placed by the extra camera,
// drawn into its own target, the main view left as it was. 1 when the scene was built; 0 when it
// stopped early (loading, nothing to render, no active snapshot).
int CG_DrawExtraCamFrame(int localClientNum, int serverTime, int demoType, int cubemapShot, int cubemapSize,
                         int renderScreen);
// Keeps the clock, the snapshots and the player state current in a frame that draws nothing;
// 1 when an active next snapshot exists.
int CG_UpdateWithoutDraw(int localClientNum, int serverTime, int demoType, int renderScreen);
// The first view right after the first snapshot.
void CG_CalcInitialView(int localClientNum);
// A first view origin before the entities are placed, for sounds and effects.
// The IK states of the local client take the client game's time for this frame's skeletons.
void CG_UpdateIKTiming(int localClientNum);
void CG_SetEarlyViewOrigin(int localClientNum);
// Every snapshot and client-only entity's animation advances by the frame and its notes are handled.
void CG_UpdateEntInfo(int localClientNum);
// Links the local player's entity into the client world while a vehicle view shows it, and takes
// it out again; acts only when shouldLink changes.
void CG_UpdateLocalPlayerEntityLink(int localClientNum, bool shouldLink);
