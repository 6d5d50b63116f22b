#pragma once
// The reference-marking walk over loaded assets, before its per-type walks exist: the records
// this build loads (text and data assets) reference no other asset that marking must keep.
#include "database/db_assettypes.h"

void Mark_XAsset(XAsset *asset);
