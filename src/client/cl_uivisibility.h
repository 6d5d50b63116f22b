#pragma once
// The UI visibility bits: one 64-bit word per local client that menus and HUD elements test,
// rebuilt once per drawn client-game frame from the match's and the player's visibility flags,
// the bits the menus set themselves, and a table of client-game conditions.
#include <cstdint>

void CL_UpdateUIVisibilityBits(int localClientNum);
// Bits outside 0..63 are never set.
bool CL_IsUIVisibilityBitSet(int localClientNum, int bit);
// The whole word, for testers that compare masks (menus' show and hide bits).
uint64_t CL_GetUIVisibilityBits(int localClientNum);
void CL_ClearUIVisibilityBit(int localClientNum, int bit);
