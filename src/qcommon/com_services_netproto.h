#pragma once
// Engine services the network protocol relies on: its rows of the engine dvar table, the
// zlib helpers, address typing, the migration buffer hand-over and the xenon platform test.
#include <cstdint>

#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"

// The protocol's switches are rows of the engine dvar table; sv_running is a common dvar.
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"

// The zlib helpers, address typing, the migration buffer and the xenon test live in com_utils.
