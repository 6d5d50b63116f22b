/*
 * Accepts the game's wind values and does nothing with them.
 */
#include "EffectsCore/fx_services_wind.h"

void FX_SetWindParams(const vec3_t, float, float, float)
{
}
