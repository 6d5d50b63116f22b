#pragma once
// Script methods that set single bits and fields of an entity's networked state, start a script
// on an entity, launch it ballistically or spawn a grenade by hand, and send one player small
// view effects (fading blur, vision sets, field of view reset).
#include "clientscript/scr_entity.h"

void ScrCmd_RunScriptOnEnt(scr_entref_t entref);
void ScrCmd_SendAIScriptVals(scr_entref_t entref);
void ScrCmd_PlaySoundToPlayer(scr_entref_t entref);
void ScrCmd_SetSpawnerTeam(scr_entref_t entref);
void ScrCmd_Launch(scr_entref_t entref);
void ScrCmd_SetMovingPlatformEnabled(scr_entref_t entref);
void ScrCmd_IsMovingPlatform(scr_entref_t entref);
void ScrCmd_SetViewModelRenderFlag(scr_entref_t entref);
void ScrCmd_SetDrawInfrared(scr_entref_t entref);
void ScrCmd_DontInterpolate(scr_entref_t entref);
void ScrCmd_MagicGrenadeType(scr_entref_t entref);
void ScrCmd_StartFadingBlur(scr_entref_t entref);
void ScrCmd_WorldToLocalCoords(scr_entref_t entref);
void ScrCmd_SetTurretSpinning(scr_entref_t entref);
void ScrCmd_SetScriptMoverFlag(scr_entref_t entref);
void ScrCmd_SetCharacterIndex(scr_entref_t entref);
void ScrCmd_UsePlayerFootstepTable(scr_entref_t entref);
void ScrCmd_SetVisionSetForPlayer(scr_entref_t entref);
void ScrCmd_UseServerVisionSet(scr_entref_t entref);
void ScrCmd_SetInfraredVision(scr_entref_t entref);
void ScrCmd_SetEMPJammed(scr_entref_t entref);
void ScrCmd_IsEMPJammed(scr_entref_t entref);
void ScrCmd_SetActorWeapon(scr_entref_t entref);
void ScrCmd_ResetFov(scr_entref_t entref);

