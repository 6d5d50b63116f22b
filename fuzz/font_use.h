#pragma once
// What the client does with a font it registered, shared by the font targets: measure a text,
// wrap it, measure it as console pool text, look up its glyphs and kerning and queue it as text
// commands of an open frame (emptied again).
#include <cstdint>
#include <string>

#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendercmds_2d.h"

inline void Fuzz_UseFont(const Font *font, const std::string &text)
{
    const char *p = text.c_str();
    R_TextWidth(0, p, 0, font);
    R_TextWidth(0, p, 3, font);
    R_TextHeight(font);
    R_NormalizedTextScale(font, 0.5f);
    for (const char *at = p; *at;) {
        const char *next = R_TextLineWrapPosition(at, 0, 64, font, 1.0f);
        if (next <= at)
            break;
        at = next;
    }
    const int size = static_cast<int>(text.size());
    R_ConsoleTextWidth(p, size, size / 2, size + 3, font);
    for (uint32_t letter = 0; letter < 300; ++letter)
        R_GetKerning(font, letter, R_GetCharacterGlyph(font, letter) ? letter + 1 : 0);
    const float white[4] = {1, 1, 1, 1};
    rg.inFrame = true;
    R_AddCmdDrawText(p, 0x7FFFFFFF, font, 0, 0, 1, 1, 0, white, 0);
    R_AddCmdDrawConsoleText(p, size, 2, 1000, font, 0, 0, 1, 1, white, 3);
    rg.inFrame = false;
    s_frontEndCmds.usedTotal = 0;
    s_frontEndCmds.usedCritical = 0;
    s_frontEndCmds.lastCmd = nullptr;
}
