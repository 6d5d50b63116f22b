#pragma once
// What the client's breakable glass asks of the effects system: oriented one-shot effects and
// the removal of impact marks from a brush model.

struct FxEffectDef;

// Spawns an effect for a local client at a time, origin and axis; the handle, 0 when nothing
// spawned (always on a dedicated server).
int FX_SpawnOrientedEffect(int localClientNum, const FxEffectDef *def, int time, const float origin[3],
                           const float axis[3][3]);
void FX_RemoveBrushModelMarks(int localClientNum, int brushModel);
