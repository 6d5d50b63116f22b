/*
 * Declares handlers that share one shape: the entity reference names the object the method is
 * called on, while arguments and results travel through the script system and not through C++
 * parameters. Apart from the type test, each one reports a script error for an entity that is not
 * a barrier.
 */
#pragma once
// The zombie barrier methods: pieces' states, display flags and animation lengths, the
// collision model, and the settings of the barrier's type.
#include "clientscript/scr_entity.h"

void ScrCmd_IsZBarrier(scr_entref_t entref);
void ScrCmd_GetNumZBarrierPieces(scr_entref_t entref);
void ScrCmd_GetZBarrierPieceState(scr_entref_t entref);
// Takes piece, state name and an optional rate, which is 1 when left out.
void ScrCmd_SetZBarrierPieceState(scr_entref_t entref);
void ScrCmd_IsZBarrierOpen(scr_entref_t entref);
void ScrCmd_IsZBarrierClosed(scr_entref_t entref);
void ScrCmd_SetZBarrierColModel(scr_entref_t entref);
void ScrCmd_HideZBarrierPiece(scr_entref_t entref);
// Undoes the hide call by clearing the same flag; the piece's state is untouched.
void ScrCmd_ShowZBarrierPiece(scr_entref_t entref);
void ScrCmd_ZBarrierPieceUseDefaultModel(scr_entref_t entref);
void ScrCmd_ZBarrierPieceUseAlternateModel(scr_entref_t entref);
void ScrCmd_ZBarrierPieceUseUpgradedModel(scr_entref_t entref);
void ScrCmd_ZBarrierPieceUseBoxRiseLogic(scr_entref_t entref);
void ScrCmd_GetUpgradedPieceNumLives(scr_entref_t entref);
void ScrCmd_GetZBarrierPieceIndicesInState(scr_entref_t entref);
void ScrCmd_GetZBarrierPieceAnimLengthForState(scr_entref_t entref);
void ScrCmd_GetZBarrierPieceAnimState(scr_entref_t entref);
void ScrCmd_GetZBarrierPieceAnimSubState(scr_entref_t entref);
void ScrCmd_ZBarrierSupportsZombieTaunts(scr_entref_t entref);
void ScrCmd_ZBarrierSupportsZombieReachThroughAttacks(scr_entref_t entref);
void ScrCmd_GetZBarrierTauntAnimState(scr_entref_t entref);
void ScrCmd_GetZBarrierReachThroughAttackAnimState(scr_entref_t entref);
void ScrCmd_GetZBarrierNumAttackSlots(scr_entref_t entref);
void ScrCmd_GetZBarrierAttackSlotHorzOffset(scr_entref_t entref);
