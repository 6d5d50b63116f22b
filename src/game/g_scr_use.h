#pragma once
// The use-trigger methods of scripts: cursor hints, hint strings (shared through the hint-string
// config strings), trigger options and using an entity from script.
#include "clientscript/scr_vm.h"

// The hint-string index of the text, registered on first use; a full registry is the script
// error that names its size.
int G_HintStringIndexOrError(const char *text);

void ScrCmd_SetCursorHint(scr_entref_t entref);
void ScrCmd_SetHintString(scr_entref_t entref);
void ScrCmd_SetHintStringForPerk(scr_entref_t entref);
void ScrCmd_SetHintLowPriority(scr_entref_t entref);
void ScrCmd_UseTriggerRequireLookAt(scr_entref_t entref);
void ScrCmd_TriggerIgnoreTeam(scr_entref_t entref);
void ScrCmd_EnableGrenadeTouchDamage(scr_entref_t entref);
void ScrCmd_DisableGrenadeTouchDamage(scr_entref_t entref);
void ScrCmd_MakeUnusable(scr_entref_t entref);
void ScrCmd_UseBy(scr_entref_t entref);
