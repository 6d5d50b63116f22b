#pragma once
// Where effect sound actions leave the effects system: awaiting the sound system's public play
// call (SND_Play with fade 0, attenuation 1, no direction, no length notify, on the local
// client's world sound entity 1022). Until it is joined the sound is handed to the observer
// only, if one is set.

void FX_PlayActionSound(int localClientNum, const char *aliasName, const float origin[3]);

// Sees every sound an action plays (tests); null removes it.
typedef void (*FxActionSoundObserver)(int localClientNum, const char *aliasName, const float origin[3]);
void FX_SetActionSoundObserver(FxActionSoundObserver observer);
