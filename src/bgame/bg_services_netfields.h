#pragma once
// Shared-game services the network protocol uses.
#include "bgame/bg_entity_state.h"

// Display name of an entity type; an event entity reads "Event <name> (<event>)".
const char *BG_GetEntityTypeName(int eType);
