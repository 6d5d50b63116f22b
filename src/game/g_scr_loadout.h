#pragma once
// Loadouts of players' classes and the unlockable item lookups of the class scripts, and the
// player methods that pack weapon and render options.
#include <cstdint>

#include "clientscript/scr_entity.h"

struct cacRoot;
struct game_entity_t;

// A player's class slot: custom classes 0 to 9 from the player's stats (the gamer profile in a
// system-link session or with game-mode bit 2), default classes 10 to 14 from the game type's
// settings, for the player's team when its classes are per team.
void G_GetPlayerClassLoadout(const game_entity_t *player, int classIndex, cacRoot *root);
// A class slot argument: outside 0 to 14 it is a script error.
int G_ClassSlotArg(unsigned int arg);

void GScr_GetRefFromItemIndex();
void GScr_GetItemGroupFromItemIndex();
void GScr_GetBaseWeaponItemIndex();
void GScr_GetItemAttachment();
void GScr_GetItemAttachmentAllocationCost();
void GScr_GetDefaultClassSlot();
void ScrCmd_GetLoadoutItem(scr_entref_t entref);
void ScrCmd_GetLoadoutItemRef(scr_entref_t entref);
void ScrCmd_GetLoadoutWeapon(scr_entref_t entref);
void ScrCmd_GetLoadoutPerks(scr_entref_t entref);
void ScrCmd_GetLoadoutAllocation(scr_entref_t entref);
void ScrCmd_IsBonusCardActive(scr_entref_t entref);
void ScrCmd_IsItemLocked(scr_entref_t entref);
void ScrCmd_IsItemPurchased(scr_entref_t entref);
void PlayerCmd_CalcWeaponOptions(scr_entref_t entref);
void PlayerCmd_CalcPlayerOptions(scr_entref_t entref);
void PlayerCmd_SetPlayerRenderOptions(scr_entref_t entref);
void PlayerCmd_SetHighlighted(scr_entref_t entref);
void PlayerCmd_NextPlayerRenderOption(scr_entref_t entref);
void PlayerCmd_BBClassChoice(scr_entref_t entref);
