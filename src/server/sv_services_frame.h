#pragma once
// What the server thread's ticks, the map spawn and the shutdown ask of the server's Parts not
// built yet: host migration and the effect-visibility blockers.
#include "qcommon/msg.h"
#include "qcommon/netadr.h"

struct game_entity_t;

bool SV_IsMigrating();
void SV_MigrationInit();
void SV_MigrationReset();
void SV_MigrationFrame();
void SV_MigrationEnd();
// Starts handing the match to another host; reason may be null.
void SV_MigrationStart(const char *reason);
// The connectionless words of host migration and their handler.
bool SV_IsMigrationMessageWord(const char *word);
void SV_HandleMigrationMessage(netadr_t from, msg_t *msg);

// Clears every effect-visibility blocker slot that holds the entity.
void SV_FX_ClearVisBlocker(game_entity_t *ent);
