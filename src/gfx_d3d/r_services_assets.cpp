/*
 * Gives the one shared render world record its static storage.
 */
#include "gfx_d3d/r_services_assets.h"

GfxWorld s_world;
