#include "gfx_d3d/rb_services_sun.h"

void RB_RegisterSunDvars()
{
    // The back end that draws the sun registers its sprite and flare dvars with it.
}
