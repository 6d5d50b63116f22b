#pragma once
// The turret animation of a player on a turret holds one row per height of the gun above him,
// each row one yaw step per share of the gun's turn. Rows are tried from the last; the first at
// or above the height ends the walk and shares the weight with the row tried before it, each
// row with its own two nearest steps. A walk that ends at once or runs past the first row weighs
// its last row fully. The children's goal weights are cleared first; a row or animation without
// children is a drop error naming it. rotateInc (degrees per step) must not be 0.
struct DObj;

void BG_WeighTurretRows(DObj *obj, unsigned int anim, float height, float yaw, float rotateInc);
