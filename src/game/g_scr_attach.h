#pragma once
// What an entity's model looks like to scripts: models attached to tags, hidden bones, the riot
// shield models a player carries, and the adjustable colour, intensity, radius, cone and exponent
// of a map's primary lights.
#include <cstdint>

#include "clientscript/scr_vm.h"
#include "game/g_local.h"

enum : int {
    HIDE_PART_WORDS = 5,
};

void ScrCmd_Attach(scr_entref_t entref);
void ScrCmd_Detach(scr_entref_t entref);
void ScrCmd_DetachAll(scr_entref_t entref);
void ScrCmd_GetAttachSize(scr_entref_t entref);
void ScrCmd_GetAttachModelName(scr_entref_t entref);
void ScrCmd_GetAttachTagName(scr_entref_t entref);
void ScrCmd_GetAttachIgnoreCollision(scr_entref_t entref);
void ScrCmd_HidePart(scr_entref_t entref);
void ScrCmd_ShowPart(scr_entref_t entref);
void ScrCmd_ShowAllParts(scr_entref_t entref);
void ScrCmd_AttachShieldModel(scr_entref_t entref);
void ScrCmd_DetachShieldModel(scr_entref_t entref);
void ScrCmd_RefreshShieldAttachment(scr_entref_t entref);
void ScrCmd_GetLightColor(scr_entref_t entref);
void ScrCmd_SetLightColor(scr_entref_t entref);
void ScrCmd_GetLightIntensity(scr_entref_t entref);
void ScrCmd_SetLightIntensity(scr_entref_t entref);
void ScrCmd_GetLightRadius(scr_entref_t entref);
void ScrCmd_SetLightRadius(scr_entref_t entref);
void ScrCmd_GetLightFovInner(scr_entref_t entref);
void ScrCmd_GetLightFovOuter(scr_entref_t entref);
void ScrCmd_SetLightFovRange(scr_entref_t entref);
void ScrCmd_GetLightExponent(scr_entref_t entref);
void ScrCmd_SetLightExponent(scr_entref_t entref);

// The five hidden-part words of an entity state as one block, and back.
void G_GetEntityHidePartBits(const game_entity_t *ent, uint32_t *partBits);
void G_SetEntityHidePartBits(game_entity_t *ent, const uint32_t *partBits);
