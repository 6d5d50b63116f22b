#pragma once
// What the main loop asks of the script system: the server instance's profiling frame and its
// animation-tree check, and the client instance's notify of a local client.
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"

bool Scr_IsSystemActive(int inst);
void Scr_AddInt(int inst, int value);
// Notifies the client instance's level object of a local client.
void Scr_NotifyLevelStringClient(int localClientNum, const char *name);
