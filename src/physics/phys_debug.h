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
unsigned int Phys_DebugRenderMaskToContents(int mask);
// Runs the tool that debug_trace names from the view's start to its end.
void Phys_DebugTraceTool(int tool, const vec3_t start, const vec3_t end);
