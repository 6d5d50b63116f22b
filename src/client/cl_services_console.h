#pragma once
// The console's escapes as its print path reads them.
#include "gfx_d3d/r_font.h"

// The byte length of the escape at text ("^" and a colour code, or a whole icon escape that fits
// within the budget), or 0 when text does not start one.
int Con_EscapeLength(const char *text, int budget);
