#pragma once
// What quitting asks of platform modules that are not built yet: the voice devices and the
// mouse. Neither is started in a dedicated server here.

void Voice_Shutdown();
void IN_DeactivateMouse();
