#pragma once
// What the client's breakable glass and destructibles ask of the effects system: oriented one-shot
// effects, effects bolted to an entity, their end, and the removal of impact marks from a brush model.

struct FxEffectDef;

// Spawns an effect for a local client at a time, origin and axis, its creator's reference given
// up at once (fx_lifecycle.cpp); the unique handle, 0 when nothing spawned.
int FX_SpawnOrientedEffect(int localClientNum, const FxEffectDef *def, int time, const float origin[3],
                           const float axis[3][3]);
void FX_RemoveBrushModelMarks(int localClientNum, int brushModel);
// Spawns an effect that follows an entity's bone (0: the entity's origin and angles); the
// handle, 0 when nothing spawned.
int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef *def, int time, int entityIndex, unsigned int bone);
bool FX_IsEffectAlive(int localClientNum, int handle);
void FX_StopEffect(int localClientNum, int handle);
