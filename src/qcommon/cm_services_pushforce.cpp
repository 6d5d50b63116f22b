/*
 * Answers false for every point and leaves both outputs unwritten.
 */
#include "qcommon/cm_services_pushforce.h"

bool CM_PointPushForce(const vec3_t point, vec3_t outDirection, float *outForce)
{
    return false;
}
