#pragma once
// What the asset registry asks of the model and animation system. No model system runs in the
// dedicated server: a model or animation is "bad" when the registry holds it as a default copy.
#include "database/db_assettypes.h"

bool XModelBad(const XModel *model);
const char *XModelGetName(const XModel *model);
void XModel_Unload(XModel *model);
bool XAnimIsDefault(const XAnimParts *anim);
