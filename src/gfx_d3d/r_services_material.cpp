#include "gfx_d3d/r_services_material.h"

#include "universal/q_shared.h"

int Material_OpenFile(const char *materialName, fileHandle_t *handle)
{
    char path[MAX_OSPATH];
    // The path is bounded by MAX_OSPATH; "wood" gives "materials/wood", with no extension added.
    I_snprintf(path, sizeof(path), "materials/%s", materialName);
    return FS_FOpenFileRead(path, handle);
}
