#pragma once
// The effects of the client game's frame: begun with the frame, given the frame's time and
// camera, and updated by the renderer's worker commands at their points of the frame. Nothing
// runs unless the renderer draws a world this frame and the client's effects system is running
// (the dedicated server, a frame without a map).
#include "EffectsCore/fx_update.h"

bool CG_FxFrameRuns(int localClientNum);
// The effects frame begins with the scene's.
void CG_FxBeginFrame(int localClientNum);
// With the view set-up: the frame's time, the frame's update command (cmd; its system is null
// when nothing runs) and the updates that depend on nothing.
void CG_FxStartUpdate(int localClientNum, FxCmd *cmd);
// The effects camera of the final view: the locked visibility origin and axis while
// r_lockPvsInCode is on, else the view's; the view's half-angle tangents and far plane.
void CG_FxSetFrameCamera(int localClientNum, const FxCmd *cmd);
// The first view of a map: the effects take the client game's time with no frame time and the
// view's camera, whether or not a renderer frame runs.
void CG_FxSetInitialCamera(int localClientNum);
void CG_FxUpdateSpotLight(const FxCmd *cmd);
// The updates that wait for the entities and the view.
void CG_FxUpdateRemaining(const FxCmd *cmd);
// The sprite chunks and the effects' draw for the view; submitted once the frame has queued all
// its sprites, which the draw reads from its worker.
void CG_FxUpdateSprites(int localClientNum, const FxCmd *cmd);
// The extra camera's effects for the client game's view (the extra camera's), into the scene
// that keeps the main view's entities.
void CG_FxDrawExtraCam(int localClientNum);

// The frame's first step: the effect spawns of the last frame finish and the impact-marks grid
// is brought up to date.
void CG_FxFrameOpen(int localClientNum);
// Asks the next frame to empty the client's impact marks (the kill camera's start and end, a
// film's jump); the frame does it before anything adds new ones.
void CG_RefreshImpactMarks(int localClientNum);
void CG_FxApplyMarksReset(int localClientNum);
// Before a migrated game is restored: waits for the effects workers, kills every effect of the
// local client, clears its marks and the effect handles of the snapshot's effect entities.
void CG_KillEffectsForRestart(int localClientNum);
// A frame whose clock went back takes the effects back to its time (not in film playback, whose
// jumps rewind the effects themselves).
void CG_FxRewindTo(int localClientNum, int time);
// The impact marks' clock moves on by the frame's time.
void CG_FxAdvanceMarksClock(int localClientNum, int frameTime);
