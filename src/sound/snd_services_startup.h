#pragma once
// What the start-up asks of the sound system: its globals are cleared and its settings
// registered; the dedicated server never starts sound itself.

void SND_InitGlobals();
void SND_RegisterBoatDvars();

// The boat engine's console variables ("snd_boat_current_rpm" too, for the vehicle debug text),
// registered with the globals; the physics vehicles read their defaults before that.
bool SND_BoatUsingLerpRpm();
float SND_BoatLerpRpm();
