#include "gfx_d3d/rb_services_scene.h"

void RB_Draw3DInternal(const GfxViewInfo *)
{
}
