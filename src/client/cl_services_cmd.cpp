/*
 * Defines the HUD scale, starting at 1, and a constant placement scale factor of 1.
 */
#include "client/cl_services_cmd.h"

float s_scrPlaceHudScale = 1.0f;

float ScrPlace_GetScaleFactor()
{
    return 1.0f;
}
