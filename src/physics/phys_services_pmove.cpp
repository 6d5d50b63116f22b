/*
 * Discards the swept box, so a call has no effect.
 */
#include "physics/phys_services_pmove.h"

void Phys_NotifySweptBox(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs, int contentMask)
{
}
