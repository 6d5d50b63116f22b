#pragma once
// Player methods that give a weapon or swap the current one for its next attachment at an
// attach point, and the button queries.
#include "clientscript/scr_entity.h"

void PlayerCmd_GiveWeapon(scr_entref_t entref);
void PlayerCmd_GiveWeaponNextAttachment(scr_entref_t entref);
void PlayerCmd_UseButtonPressed(scr_entref_t entref);
void PlayerCmd_ChangeSeatButtonPressed(scr_entref_t entref);
void PlayerCmd_AttackButtonPressed(scr_entref_t entref);
void PlayerCmd_ActionSlotOneButtonPressed(scr_entref_t entref);
void PlayerCmd_ActionSlotTwoButtonPressed(scr_entref_t entref);
void PlayerCmd_ActionSlotThreeButtonPressed(scr_entref_t entref);
void PlayerCmd_ActionSlotFourButtonPressed(scr_entref_t entref);
void PlayerCmd_AdsButtonPressed(scr_entref_t entref);
void PlayerCmd_ThrowButtonPressed(scr_entref_t entref);
void PlayerCmd_MeleeButtonPressed(scr_entref_t entref);
void PlayerCmd_SprintButtonPressed(scr_entref_t entref);
void PlayerCmd_JumpButtonPressed(scr_entref_t entref);
void PlayerCmd_StanceButtonPressed(scr_entref_t entref);
void PlayerCmd_FragButtonPressed(scr_entref_t entref);
void PlayerCmd_SecondaryOffhandButtonPressed(scr_entref_t entref);
void PlayerCmd_InventoryButtonPressed(scr_entref_t entref);
