#pragma once
// Puts state the multiplayer client game keeps for the whole process back as a fresh process has
// it: the program itself never starts these over.

// Every lagometer ring and counter back to zero.
void CgMpTest_ClearLagSamples();
// The flashlight at full intensity with no flicker step taken.
void CgMpTest_ResetFlashlightFlicker();
// Forgets the kept view records of the main views and the extra cameras.
void CgMpTest_ForgetSceneRefdefs();
