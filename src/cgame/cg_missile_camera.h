#pragma once
// Views through something other than the player's eyes: the remote missile camera (steered by
// the player's look input while a guided missile is controlled, jittering otherwise), the view
// linked to a tag of the view-locked entity with a helicopter's speed-scaled shake, and the view
// model's camera tag.
struct CgameGlobals;
struct centity_t;

void CG_CalcMissileCameraView(int localClientNum);
void CG_MissileCameraJitter(int localClientNum);
bool CG_UpdateLinkedView(int localClientNum);
bool CalcLinkedWeaponViewValues(int localClientNum);
void RemoteEyesShake(CgameGlobals *cgameGlob, const centity_t *possessedEnt);
void CG_ApplyViewModelCameraTag(int localClientNum);
