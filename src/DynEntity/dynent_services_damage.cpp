/*
 * Takes a blast's parameters and returns without reading them.
 */
#include "DynEntity/dynent_services_damage.h"

void DynEntSv_RadiusDamage(const vec3_t, float, float, const vec3_t, float, float)
{
}
