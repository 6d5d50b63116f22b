#pragma once
// The renderer's and the effects system's worker-command types.
#include "gfx_d3d/r_workercmds.h"
