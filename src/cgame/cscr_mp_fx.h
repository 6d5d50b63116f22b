#pragma once
// The multiplayer client builtins of effects on tags and the view model, effect entities and the
// full-screen effects (rim and scene values, water sheeting, blur, burn, electrified, shell shock).
#include "clientscript/scr_entity.h"

void CScr_PlayFxOnTag();
void CScr_PlayViewmodelFx();
void CScr_SpawnFx();
void CScr_DeleteFx();
void CScr_SetRimIntensity();
void CScr_SetGenericSceneValue();
void CScr_StartWaterSheetingFx();
void CScr_StopWaterSheetingFx();
void CScr_SetBlurByLocalClientNum();
void CScr_SetBurn();
void CScr_SetElectrified();

void CScr_OverrideLightingOrigin(scr_entref_t entref);
void CScr_SetRenderInThirdPersonSpectate(scr_entref_t entref);
void CScr_ShellShock(scr_entref_t entref);
void CScr_HasTacticalMaskOverlay(scr_entref_t entref);
void CScr_SetBlur(scr_entref_t entref);

// Render-flag bits of a client entity that client scripts set.
enum : unsigned int {
    CSCR_RENDER_THIRD_PERSON_SPECTATE = 0x40,
    CSCR_RENDER_OVERRIDE_LIGHTING_ORIGIN = 0x80,
};
