#pragma once
// What the barrel and dial bones of spinning weapons read of a client's spin: its barrel angle
// (degrees) and spin (0 .. 1). The minigun spin keeps them in the client info; until it is built
// these stand-ins keep them here, a barrel at rest unless a test turns it.

float CG_GetClientBarrelAngle(int localClientNum, int clientNum);
float CG_GetClientWeaponSpin(int localClientNum, int clientNum);
void CG_SetClientWeaponSpinForTest(int clientNum, float barrelAngle, float spin);
