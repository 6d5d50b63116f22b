/*
 * Ignores both strings, so a call changes no constraint.
 */
#include "physics/phys_services_liveupdate.h"

void Phys_LiveUpdateConstraints(const char *assetName, const char *text)
{
}
