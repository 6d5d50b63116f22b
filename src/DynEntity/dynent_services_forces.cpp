/*
 * Returns two constants; no console variable is read here.
 */
#include "DynEntity/dynent_services_forces.h"

float DynEnt_BulletForce()
{
    return 0.8f;
}

float DynEnt_ExplodeForce()
{
    return 12.0f;
}
