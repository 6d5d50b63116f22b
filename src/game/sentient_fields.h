#pragma once
// The sentient's script fields ("aiteam", "threatbias", "enemy", ...): one table of members of the
// sentient record, reached as entity fields whose id carries SENTIENT_FIELD_ID_BITS.
#include "game/g_local.h"

enum : unsigned int {
    SENTIENT_FIELD_COUNT = 20,
    SENTIENT_FIELD_ID_BITS = 0x2000,
};

// The team's script name: "free", "axis", "allies", "team3" to "team8", "spectator".
const char *Sentient_NameForTeam(int team);
// Registers every row as a field of the entity class (script start).
void GScr_AddSentientFields();
// Argument 0 into the field row of the entity's sentient; a read pushes the value.
void Scr_SetSentientField(sentient_t *sentient, int row);
void Scr_GetSentientField(sentient_t *sentient, int row);
