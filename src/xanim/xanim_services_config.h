#pragma once
// What quitting and the common restart ask of the animation and model systems before they exist.

void XAnim_Shutdown();
void DObj_ShutdownStrings();
