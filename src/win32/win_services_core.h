#pragma once
// The remote debug socket as the error path and the script system ask for it (connected test
// and reset); it lives in win_debugsocket.h.
#include "win32/win_debugsocket.h"
