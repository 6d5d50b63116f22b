#pragma once
// The collision map and the world as the asset registry sees them: the single records that the
// col_map and com_map pools hand out, and whether they are in use. Nothing loads a map here.
#include "database/db_assettypes.h"

extern clipMap_t cm;
extern ComWorld comWorld;

bool CM_IsInUse();
bool Com_IsWorldInUse();
