#pragma once
// The developer console command "ai": lists, prints, sets and deletes actors chosen by entity
// number, name, class or team ("ai (!)target field (value)", "ai (!)target list|delete").
#include <cstdint>

#include "game/actor_fields.h"

// The actor-side sentient table (12 rows) and entity table (6 rows) the command also offers.
extern const actor_field_t aiSentientFields[];
extern const actor_field_t aiEntityFields[];

// The record a table's offsets refer to: the actor for aifields, its sentient or its entity.
uint8_t *BaseForFields(actor_t *actor, const actor_field_t *table);

// Runs on the server thread from the server's command table; reads SV_Cmd_Argv.
void Cmd_AI_f();
