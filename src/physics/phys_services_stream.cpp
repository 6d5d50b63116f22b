#include "physics/phys_services_stream.h"

PhysPreset *PhysPresetPrecache(const char *name)
{
    // No zone and no raw preset definition is loaded.
    (void)name;
    return nullptr;
}
