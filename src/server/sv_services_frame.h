#pragma once
// The server thread's ticks, the map spawn and the shutdown reach host migration and the
// effect-visibility blockers through their own headers.
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
