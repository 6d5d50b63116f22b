#pragma once
// What the asset registry asks of the model and animation system. Models answer for themselves
// (xmodel.h); no animation system runs yet: an animation is "bad" when the registry holds it as
// a default copy.
#include "database/db_assettypes.h"
#include "xanim/xmodel.h"

bool XAnimIsDefault(const XAnimParts *anim);
