#pragma once
// Small questions about the local player's view asked every frame (an EMP jamming the view, the
// infrared and TV-guided views, the ceiling above the player), the check of the selected weapon,
// the reset of the view's screen effects and the view module's dvars.
struct CgameGlobals;

bool CG_IsEmpActive(int localClientNum);
bool CG_IsInfraredWeaponInHand(int localClientNum);
bool CG_IsInfraredActive(int localClientNum);
bool CG_IsTvGuidedViewActive(int localClientNum, bool ignoreGuidedMissile);
// The height of the ceiling above the player (the largest float when none is within 1024
// units), traced once per client frame.
float CG_GetCeilingHeight(CgameGlobals *cgameGlob);
void CG_ValidateWeaponSelect(CgameGlobals *cgameGlob);
void CG_SelectDefaultWeapon(CgameGlobals *cgameGlob);
void CG_ResetViewEffects(int localClientNum);
// The held view weapon's sonar (millimetre-scanner) sight, while neither infrared nor a third
// person view is on.
bool CG_IsSonarAttachmentActive(int localClientNum);
// Once a frame from the 2-D pass: the demo camera, sonar, infrared and colour-control settings of
// the view's effects.
void CG_UpdateViewEffectSettings(int localClientNum);
void CG_RegisterViewDvars();
