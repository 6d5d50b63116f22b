#pragma once
// Script links: an entity linked to a tag of another follows it; a player linked to an entity
// follows it with its view turned by a fraction, locked, blended into place or clamped to arcs.
#include "clientscript/scr_vm.h"

void ScrCmd_Unlink(scr_entref_t entref);
void ScrCmd_LinkTo(scr_entref_t entref);
void ScrCmd_LinkToBlendToTag(scr_entref_t entref);
void ScrCmd_EnableLinkTo(scr_entref_t entref);
void ScrCmd_LinkToUpdateOffset(scr_entref_t entref);
void ScrCmd_PlayerLinkTo(scr_entref_t entref);
void ScrCmd_PlayerLinkToDelta(scr_entref_t entref);
void ScrCmd_PlayerLinkWeaponViewToDelta(scr_entref_t entref);
void ScrCmd_PlayerLinkToBlend(scr_entref_t entref);
void ScrCmd_PlayerLinkToAbsolute(scr_entref_t entref);
void ScrCmd_PlayerCamLinkTo(scr_entref_t entref);
void ScrCmd_PlayerCamUnlink(scr_entref_t entref);
void ScrCmd_LerpViewAngleClamp(scr_entref_t entref);
void ScrCmd_PlayerLinkedOffsetEnable(scr_entref_t entref);
void ScrCmd_PlayerLinkedOffsetDisable(scr_entref_t entref);
void ScrCmd_PlayerLinkedSetUseBaseAngleForViewClamp(scr_entref_t entref);
