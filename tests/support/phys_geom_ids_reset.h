#pragma once
// Puts the process's geometry id counter where it goes on, with no wrap pending; 1 is where a
// fresh process starts.
#include <cstdint>

#include "physics/phys_geom_ids.h"

inline void GjkIdsTest_SetNext(uint32_t id)
{
    g_gjkNextUniqueId.store(id);
    g_gjkUniqueIdWrapped.store(false);
}
