/*
 * Reports no water for any point, ignoring all three arguments.
 */
#include "qcommon/cm_services_water.h"

float CM_GetWaterHeight(const vec3_t point, float up, float down)
{
    return -131072.0f;
}
