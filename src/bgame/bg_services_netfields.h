#pragma once
// Shared-game services the network protocol uses: the entity type names (bg_events.h) and the
// weapon queries (bg_weapon_props.h).
#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_services_cmd.h"
#include "bgame/bg_weapon_props.h"

