#pragma once
// What quitting asks of platform modules that are not built yet: the voice devices, the remote
// debug queue and the mouse. None of them is started in a dedicated server here.

void Voice_Shutdown();
void Sys_FlushRemoteDebugQueue();
void IN_DeactivateMouse();
