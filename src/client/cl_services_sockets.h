#pragma once
// The client's input handlers, as the engine's event loop uses them. In the dedicated
// server no local client is ever active and no connection records are allocated.
#include <cstdint>

#include "client/cl_keyevents.h"
#include "client/cl_packets.h"
#include "client/client.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"


// Rebuilds the key bindings of a local client for its current input device.
void CL_RebuildKeyBindings(int localClientNum);
