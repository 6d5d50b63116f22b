#pragma once
// How often the player leans in a match: enough leans (cl_leanCountMin) make it a lean match in
// the player's statistics. Also whether the player may start a lean.

void CG_ResetLeanCount();
// Counts one lean unless cl_leanCountMin is 0 (counting off).
void CG_CountLean();
bool CG_LeanCountReached();
// Standing at full view height with the lean-allowed movement flag.
bool CG_CanLean(int localClientNum);
