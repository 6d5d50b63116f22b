#pragma once
// A font for tests that measure text: every printable character 8 pixels wide, 16 high.
#include <cstdint>

#include "gfx_d3d/r_font.h"

struct FixedFont {
    FixedFont()
    {
        for (int i = 0; i < 95; ++i) {
            glyphs[i] = {};
            glyphs[i].letter = static_cast<uint16_t>(32 + i);
            glyphs[i].dx = 8;
        }
        font = {};
        font.fontName = "fonts/test";
        font.pixelHeight = 16;
        font.glyphCount = 95;
        font.glyphs = glyphs;
    }
    Glyph glyphs[95];
    Font font;
};
