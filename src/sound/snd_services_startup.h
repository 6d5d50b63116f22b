#pragma once
// What the start-up asks of the sound system; the dedicated server never starts sound.

void SND_InitGlobals();

// The boat engine's console variables the physics vehicles read, registered with the globals;
// their defaults before that.
bool SND_BoatUsingLerpRpm();
float SND_BoatLerpRpm();
float SND_BoatCurrentRpm();
