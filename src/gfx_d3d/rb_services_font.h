#pragma once
// What text drawing asks of the renderer core before the core has it: the colours of the text
// codes "^8" and "^9", and the redaction bars' materials.
#include <cstdint>

#include "gfx_d3d/r_font.h"

struct Material;
// One of the renderer's three redaction materials (0 to 2).
const Material *R_GetRedactionMaterial(int index);
// The colour (little-endian R, G, B bytes, alpha 255) of "^8" or "^9".
uint32_t R_TextCodeColor(int code);
