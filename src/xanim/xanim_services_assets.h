#pragma once
// What the asset registry asks of the model and animation systems: their own interfaces.
#include "database/db_assettypes.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"
