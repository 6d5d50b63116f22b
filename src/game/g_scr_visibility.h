#pragma once
// Methods that decide who receives an entity and how clients draw it: hiding and showing, per
// player and per team visibility, demo ghosting, culling, laser sights, aim assist, player
// collision, bot targeting and the model parts a weapon hides.
#include "clientscript/scr_entity.h"

void ScrCmd_Show(scr_entref_t entref);
void ScrCmd_Hide(scr_entref_t entref);
void ScrCmd_Ghost(scr_entref_t entref);
void ScrCmd_GhostInDemo(scr_entref_t entref);
void ScrCmd_ShowInDemo(scr_entref_t entref);
void ScrCmd_SetVisibleToPlayer(scr_entref_t entref);
void ScrCmd_SetInvisibleToPlayer(scr_entref_t entref);
void ScrCmd_SetVisibleToAll(scr_entref_t entref);
void ScrCmd_SetInvisibleToAll(scr_entref_t entref);
void ScrCmd_SetVisibleToTeam(scr_entref_t entref);
void ScrCmd_SetVisibleToAllExceptTeam(scr_entref_t entref);
void ScrCmd_ShowToPlayer(scr_entref_t entref);
void ScrCmd_SetForceNoCull(scr_entref_t entref);
void ScrCmd_RemoveForceNoCull(scr_entref_t entref);
void ScrCmd_LaserOn(scr_entref_t entref);
void ScrCmd_LaserOff(scr_entref_t entref);
void ScrCmd_SetPlayerCollision(scr_entref_t entref);
void ScrCmd_AllowTacticalInsertion(scr_entref_t entref);
void ScrCmd_AllowBotTargetting(scr_entref_t entref);
void ScrCmd_EnableAimAssist(scr_entref_t entref);
void ScrCmd_DisableAimAssist(scr_entref_t entref);
void ScrCmd_StartTanning(scr_entref_t entref);
void ScrCmd_StopBurning(scr_entref_t entref);
void ScrCmd_UseWeaponHideTags(scr_entref_t entref);
