#pragma once
// Where effect sound actions leave the effects system: SND_Play with fade 0, attenuation 1, no
// direction and no length notify, on the local client's world sound entity. The entity handle
// awaits the client game's CG_MakeSoundEntHandle; until it is joined it is packed here.
#include <cstdint>

void FX_PlayActionSound(int localClientNum, const char *aliasName, const float origin[3]);

// The sound entity handle of the world entity (1022) of a local client: entity number, local
// client and the stationary bit.
uint32_t FX_WorldSoundEntHandle(int localClientNum);

// Sees every sound an action plays (tests); null removes it.
typedef void (*FxActionSoundObserver)(int localClientNum, const char *aliasName, const float origin[3]);
void FX_SetActionSoundObserver(FxActionSoundObserver observer);
