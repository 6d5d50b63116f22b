// Loose font files as the renderer registers them from "fonts/720/": the input's first part is
// the file, the second a text. A font that loads measures the text, wraps it, measures it as
// console pool text and queues it as text commands of an open frame.
#include <cstring>
#include <string>

#include "fuzz_harness.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "support/font_file_writer.h"

namespace {

constexpr char kPath[] = "main_shared/fonts/720/fuzzfont";

void UseFont(const Font *font, const std::string &text)
{
    const char *p = text.c_str();
    R_TextWidth(0, p, 0, font);
    R_TextWidth(0, p, 3, font);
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

} // namespace

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
    if (!Dvar_FindByName("r_loadForRenderer"))
        R_RegisterDvars();
    R_Init(&GFX_DEDICATED_CONFIG);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(data, size);
    if (parts.empty())
        return;
    FuzzHunk hunk;
    R_ResetRegisteredFonts();
    Fuzz_WriteFile(kPath, parts[0].data(), parts[0].size());
    const std::string text = parts.size() > 1 ? std::string(parts[1].begin(), parts[1].end()) : "abc";
    rg.registered = true;
    struct Restore {
        ~Restore()
        {
            rg.registered = false;
            rg.inFrame = false;
            R_ResetRegisteredFonts();
        }
    } restore;
    if (const Font *font = R_RegisterFont("fuzzfont", 0))
        UseFont(font, text.c_str());
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    FontFileSpec spec;
    spec.name = "fuzzfont";
    spec.extraLetters = {0xE9, 0x20AC};
    spec.kerning = {{65, 66, -1}, {65, 67, -2}};
    const std::vector<uint8_t> font = FontFile_Build(spec);
    FontFileSpec bare;
    bare.name = "fuzzfont";
    return {Fuzz_Join({font, Fuzz_Bytes("^1ab\ncd ^Bbutton^ ^H\x30\x20\x03icn \xE2\x82\xAC")}),
            Fuzz_Join({FontFile_Build(bare), Fuzz_Bytes("aaa bbb ccc ddd eee fff")})};
}
