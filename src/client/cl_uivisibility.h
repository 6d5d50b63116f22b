#pragma once
// The UI visibility bits: one 64-bit word per local client that menus and HUD elements test,
// rebuilt once per drawn client-game frame from the match's and the player's visibility flags,
// the bits the menus set themselves, and a table of client-game conditions.

void CL_UpdateUIVisibilityBits(int localClientNum);
// Bits outside 0..63 are never set.
bool CL_IsUIVisibilityBitSet(int localClientNum, int bit);
void CL_ClearUIVisibilityBit(int localClientNum, int bit);
