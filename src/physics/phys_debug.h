#pragma once
// The physics debug displays driven by console variables, run at the start of every physics
// frame: the helicopter height-lock patches on the server, and the displays and one-shot trace
// tools of the local client's view, which need a client game.
#include "universal/q_shared.h"

enum : int {
    PHYS_DEBUG_RENDER_MASKS = 12,
    PHYS_DEBUG_TRACE_LENGTH = 5000,
};

void Phys_DebugFrame();
// The displays of the client game's view from its origin along its forward direction.
void Phys_DebugViewDisplays(const vec3_t start, const vec3_t forward);
unsigned int Phys_DebugRenderMaskToContents(int mask);
// Runs the tool that debug_trace names from the view's start to its end.
void Phys_DebugTraceTool(int tool, const vec3_t start, const vec3_t end);
// Refills the collision store with the brushes and patches around the view, unless the view
// stayed within half the render distance of the last walk with the same settings; with both off
// a change of settings empties it.
void Phys_DebugCollisionRender(const vec3_t view, bool patches, bool brushes);
// The partition the last server or client trace tool hit; -1 for none.
int Phys_DebugLastTracePartition();
// Forgets the last walk and trace, as at start-up.
void Phys_DebugResetCollisionRender();
