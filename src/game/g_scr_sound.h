#pragma once
// Builtins with which scripts make clients play sounds and rumbles and show screen effects: the
// server sends events, entity fields or game commands that the client game turns into them.
#include "clientscript/scr_entity.h"

void GScr_SoundExists();
void GScr_SoundGetPlaybackTime();
void ScrCmd_PlaySound(scr_entref_t entref);
void ScrCmd_PlaySoundWithNotify(scr_entref_t entref);
void ScrCmd_PlaySoundOnTag(scr_entref_t entref);
void ScrCmd_PlaySoundToTeam(scr_entref_t entref);
void ScrCmd_PlayBattleChatterToTeam(scr_entref_t entref);
void ScrCmd_PlayLoopSound(scr_entref_t entref);
void ScrCmd_StopLoopSound(scr_entref_t entref);
void ScrCmd_StopSounds(scr_entref_t entref);
void ScrCmd_PlayRumbleOnEntity(scr_entref_t entref);
void ScrCmd_PlayRumbleLoopOnEntity(scr_entref_t entref);
void ScrCmd_StopRumble(scr_entref_t entref);
void ScrCmd_SetBurn(scr_entref_t entref);
void ScrCmd_SetElectrified(scr_entref_t entref);
void ScrCmd_SetWaterDrops(scr_entref_t entref);
void ScrCmd_SetWorldFogActiveBank(scr_entref_t entref);
void ScrCmd_VisionSetLerpRatio(scr_entref_t entref);
void ScrCmd_IsFlared(scr_entref_t entref);
void ScrCmd_StartPoisoning(scr_entref_t entref);
void ScrCmd_StopPoisoning(scr_entref_t entref);
void ScrCmd_IsPoisoned(scr_entref_t entref);
void ScrCmd_StartBinocs(scr_entref_t entref);
void ScrCmd_StopBinocs(scr_entref_t entref);
void ScrCmd_SetCameraSpikeActive(scr_entref_t entref);
