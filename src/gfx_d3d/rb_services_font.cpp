#include "gfx_d3d/rb_services_font.h"

#include "gfx_d3d/r_material.h"

uint32_t R_TextCodeColor(int code)
{
    return code == 8 ? 0xFF00C0FFu : 0xFFFF8000u;
}

const Material *R_GetRedactionMaterial(int)
{
    // The core's own redaction materials are not registered yet: the bars are plain.
    return Material_RegisterHandle("white", 0, false, -1);
}
