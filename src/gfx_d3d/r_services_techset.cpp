/*
 * Returns null for every name, without reading a file.
 */
#include "gfx_d3d/r_services_techset.h"

MaterialTechniqueSet *Material_LoadTechniqueSet(const char *)
{
    return nullptr;
}
