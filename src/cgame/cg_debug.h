#pragma once
// The client game's debug lines and stars live with the other debug-draw calls.
#include "cgame/cg_draw_debug.h"
