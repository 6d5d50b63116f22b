/*
 * Holds the zero-initialised corona slots, one state per client view.
 */
#include "gfx_d3d/rb_services_corona.h"

GfxCoronaState s_coronaStates[GFX_MAX_CLIENT_VIEWS];
