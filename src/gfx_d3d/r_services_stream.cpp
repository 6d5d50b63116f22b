/*
 * Registers models through the precache and starts the level's extra camera; the UI renderer's
 * set-up ignores its arguments.
 */
#include "gfx_d3d/r_services_stream.h"

#include "gfx_d3d/r_extracam.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "xanim/xmodel.h"

// Both allocators take from the hunk and differ in label and memory-tracking category, which keeps
// render and collision data apart in the accounts.
static void *Hunk_AllocXModelPrecache(int size)
{
    return Hunk_Alloc(size, "Hunk_AllocXModelPrecache", TRACK_RENDERER_MODELS);
}

static void *Hunk_AllocXModelPrecacheColl(int size)
{
    return Hunk_Alloc(size, "Hunk_AllocXModelPrecacheColl", TRACK_COLLISION_MODEL_TRI);
}

XModel *R_RegisterModel(const char *name)
{
    // The allocator order matters: both have the same signature, so a swap would compile
    // unnoticed.
    return XModelPrecache(name, Hunk_AllocXModelPrecache, Hunk_AllocXModelPrecacheColl);
}

void R_Ui3dInit(int width, int height, bool uiZoneLoaded, int flags)
{
    (void)width;
    (void)height;
    (void)uiZoneLoaded;
    (void)flags;
}

void R_InitExtraCam(bool uiZoneLoaded)
{
    // The menus' zone has no level and so no extra camera.
    if (!uiZoneLoaded)
        R_ExtraCamInit(PHYS_ALLOC_LOW);
}
