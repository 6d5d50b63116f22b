#pragma once
// The game world record that the game_map_mp pool hands out.
#include "database/db_assettypes.h"

extern GameWorldMp gameWorldMp;
