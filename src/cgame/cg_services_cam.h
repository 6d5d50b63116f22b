#pragma once
// What the third-person, turret, depth-of-field and view-query code asks of the renderer, the
// demo player, the HUD and the vision sets before those are built, each answering as a client
// without them would. The tests read the calls back.

// The renderer's first-person player-shadow flag; kept here until the renderer takes it.
void R_SetFirstPersonPlayerShadow(int localClientNum, bool enabled);
bool R_IsFirstPersonPlayerShadowOn(int localClientNum);
// The demo player's third-person camera step while a clip plays; does nothing yet.
void Demo_ThirdPersonCameraUpdate(int localClientNum);
// The HUD's health overlay back to none, and the burning state off.
void CG_ClearHealthOverlayState(int localClientNum);
// Clears a vision-set mode when a vision set is active in it.
void CG_ClearVisionSetMode(int localClientNum, int mode);
