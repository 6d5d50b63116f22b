#pragma once
// What the streaming, level-zone and game-type-settings code ask of the shared weapons and
// loadouts: the unlockables, the weapon definitions' release and the attachment names are the
// real ones.
#include <cstdint>

#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"

struct ddlState_t;


