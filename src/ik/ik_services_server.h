#pragma once
// What the game frame asks of the inverse kinematics before it is built: no IK state exists.

// Advances the IK states to a time (local client -1 for the server).
void IK_Update(int time, int localClientNum, int flags);
// The IK module's torso pitch switch: false while it has registered no setting.
bool IK_GetPitchSetting();
