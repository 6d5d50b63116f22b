#pragma once
// What the error path asks of the remote debug socket: no debugger connects here.

bool Sys_IsRemoteDebuggerConnected();
void Sys_ResetRemoteDebugSocket();
