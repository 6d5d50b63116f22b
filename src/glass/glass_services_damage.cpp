#include "glass/glass_services_damage.h"

void GlassSv_RadiusDamage(const vec3_t, float, float, const vec3_t, float, float, int)
{
}
