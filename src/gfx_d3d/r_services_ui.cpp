#include "gfx_d3d/r_services_ui.h"

#include <cstring>

RendererUiStandIn g_rendererUiStandIn;

void R_ResetUiStandIn()
{
    // Assigning an empty value zeroes the blur and all constants.
    g_rendererUiStandIn = {};
}

void R_SetUIBlur(float amount)
{
    g_rendererUiStandIn.blur = amount;
}

void R_SetCodeShaderConstant(int constant, const float value[4])
{
    // Only indices 0 and 1 are stored; others are ignored without reading value.
    if (constant >= 0 && constant < CODE_SHADER_CONSTANT_UI_COUNT)
        std::memcpy(g_rendererUiStandIn.constants[constant], value, sizeof(g_rendererUiStandIn.constants[constant]));
}
