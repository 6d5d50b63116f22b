#include "server/sv_game.h"

#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "xanim/xmodel.h"

void *SV_AllocXModelPrecache(int size)
{
    return Hunk_Alloc(size, "SV_AllocXModelPrecache", TRACK_RENDERER_MODELS);
}

void *SV_AllocXModelPrecacheColl(int size)
{
    return Hunk_Alloc(size, "SV_AllocXModelPrecacheColl", TRACK_COLLISION_MODEL_TRI);
}

XModel *SV_XModelGet(const char *name)
{
    return XModelPrecache(name, SV_AllocXModelPrecache, SV_AllocXModelPrecacheColl);
}
