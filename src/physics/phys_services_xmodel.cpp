/*
 * Both loaders require a non-empty name, print an error with it and return null without calling
 * the allocator, so callers must cope with null.
 */
#include "physics/phys_services_xmodel.h"

#include "qcommon/com_print.h"
#include "universal/assertive.h"

PhysPreset *PhysPreset_Load(const char *name, PhysInfoAllocFn alloc)
{
    ASSERT(name && name[0]);
    (void)alloc;
    Com_PrintError(CON_CHANNEL_PHYS, "ERROR: Cannot find physics preset '%s'.\n", name);
    return nullptr;
}

PhysConstraints *PhysConstraints_Load(const char *name, PhysInfoAllocFn alloc)
{
    ASSERT(name && name[0]);
    (void)alloc;
    Com_PrintError(CON_CHANNEL_PHYS, "ERROR: Cannot find physics constraints '%s'.\n", name);
    return nullptr;
}
