/*
 * The builtins come in two shapes. Plain ones take no C++ parameters and fetch their arguments
 * from the script VM by index, while methods also receive a reference to the entity they were
 * called on. They return void because a result goes back to the script by being pushed on the VM.
 */
#pragma once
// Client script builtins that play and steer sounds: one-shots and loops on positions and
// entities, playback handles, reverb, ducks and futz, music state, emitters and contexts.
#include "clientscript/scr_entity.h"

void CScr_PlaySound();
void CScr_SoundPlaying();
void CScr_StopSound();
void CScr_GetPlaybackTime();
void CScr_GetKnownLength();
void CScr_SetSoundVolume();
void CScr_SetSoundPitch();
void CScr_SetSoundVolumeRate();
void CScr_SetSoundPitchRate();
void CScr_DeactivateReverb();
void CScr_SetReverb();
void CScr_SetGroupSnapshot();
void CScr_SetAmbientSnapshot();
void CScr_SetHealthSnapshot();
void CScr_SetLevelFadeSnapshot();
void CScr_SetAmbientSideChainDuck();
void CScr_SetGlobalFutz();
void CScr_ScaleSpeed();
void CScr_SoundSetMusicState();
void CScr_SoundLoopEmitter();
void CScr_SoundStopLoopEmitter();
void CScr_SoundLineEmitter();
void CScr_SoundStopLineEmitter();
void CScr_SetSoundContext();
void CScr_GetSoundName();
void CScr_GetSoundCount();
void CScr_IsSoundLoop();
void CScr_StopLocalSound();
void CScr_SoundTimeScale();

void CScr_PlaySoundMethod(scr_entref_t entref);
void CScr_PlayLoopSoundMethod(scr_entref_t entref);
// Without a fade argument the loop ends at once and is forgotten; with one it stays set on the
// entity.
void CScr_StopLoopSoundMethod(scr_entref_t entref);
void CScr_IsPlayingLoopSoundMethod(scr_entref_t entref);
void CScr_SetSoundEntContextMethod(scr_entref_t entref);
void CScr_SetLoopStateMethod(scr_entref_t entref);
// The ambient calls are plain functions again and use no entity.
void CScr_SetAmbientPackage();
void CScr_SetAmbientRoomContextEngine();
void CScr_ForceAmbientRoom();
void CScr_ForceAmbientPackage();
