#pragma once
// The client's renderer: started when a map loads on a client (or when a running client first
// refreshes), stopped for the next map load (the window stays) and at quit (the window goes).
// While it runs the client keeps its four materials and the console font, and the screen
// placements follow the display the renderer opened.

struct GfxVidConfig;

void CL_StartRenderer();
void CL_StopRendererForMapLoad();
void CL_StopRenderer();
// A refresh outside the frame while a local client runs: the renderer and the hunk users start
// first when they are not running yet.
void CL_UpdateScreenIfRunning();
// The three full-display placements; nothing while the renderer is stopped. Also "setupviewport".
void CL_SetupViewport();
void CL_SetupViewport_f();
// The display size of the renderer's video configuration, when it has one.
void CL_TakeVidConfig(const GfxVidConfig *config);
