#pragma once
// The script functions and sentient methods that make the level's threat-bias groups, set the
// biases between them and read them back.
#include "clientscript/scr_entity.h"

void GScr_CreateThreatBiasGroup();
void GScr_ThreatBiasGroupExists();
void GScr_GetThreatBias();
void GScr_SetThreatBias();
void GScr_SetThreatBiasAgainstAll();
void GScr_SetIgnoreMeGroup();
void ScrCmd_SetThreatBiasGroup(scr_entref_t entref);
void ScrCmd_GetThreatBiasGroup(scr_entref_t entref);
