#pragma once
// What the asset registry asks of the renderer's world loading before it exists: the render
// world record is the gfx_map pool's single record.
#include "database/db_assettypes.h"

extern GfxWorld s_world;
