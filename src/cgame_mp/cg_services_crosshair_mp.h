#pragma once
// What the crosshair asks of the client game's view code before that code has it.

// The match is played in hardcore mode (the HUD's hardcore setting).
bool CG_IsHardcoreMode(int localClientNum);
