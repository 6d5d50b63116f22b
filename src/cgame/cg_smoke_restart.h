#pragma once
// The smoke grenades' replay after a jump in time (a film jump, a snapshot reset, the restart
// command, the kill camera).

// Kills the grenade effects and plays again, from its start, the smoke of every grenade of the
// next snapshot that burns at the client game's time.
void CG_RestartSmokeGrenades(int localClientNum);
