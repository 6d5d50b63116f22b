#include "DynEntity/dynent_services_hitloc.h"

bool HitLoc_GetBoneTag(int hitLoc, unsigned int *tag)
{
    // No hit-location table is loaded: no location names a bone.
    *tag = 0;
    return false;
}
