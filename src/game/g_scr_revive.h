#pragma once
// Builtins that bring a downed player back, mark who needs reviving, run the last-stand
// animations, and send the one-shot events of the HUD: obituaries, revive notices, directional
// hit indicators and kill-streak damage markers.
#include "clientscript/scr_entity.h"

void PlayerCmd_RevivePlayer(scr_entref_t entref);
void PlayerCmd_Revive(scr_entref_t entref);
void PlayerCmd_SetLastStandPrevWeap(scr_entref_t entref);
void ScrCmd_NeedsRevive(scr_entref_t entref);
void ScrCmd_IsInSecondChance(scr_entref_t entref);
void PlayerCmd_EnableAfterlife(scr_entref_t entref);
void PlayerCmd_DisableAfterlife(scr_entref_t entref);
void ScrCmd_DoCowardsWayAnims(scr_entref_t entref);
void GScr_Obituary();
void GScr_ReviveObituary();
void ScrCmd_DirectionalHitIndicator(scr_entref_t entref);
void ScrCmd_SendKillstreakDamageEvent(scr_entref_t entref);
