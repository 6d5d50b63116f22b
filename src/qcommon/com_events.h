#pragma once
// The main thread's event loop and the client and server packet passes.
#include "win32/win_events.h"

sysEvent_t Com_GetEvent();
void *Com_AllocEvent(int size);
void Com_EventLoop();
void Com_ClientPacketEvent();
void Com_ServerPacketEvent();
