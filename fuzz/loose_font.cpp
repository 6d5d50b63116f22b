// Loose font files as the renderer registers them by path: the input's first part is the file,
// the second a text the font that loads is used with (font_use.h).
#include <cstring>
#include <string>

#include "font_use.h"
#include "fuzz_harness.h"
#include "gfx_d3d/r_dvars.h"
#include "support/font_file_writer.h"

namespace {

constexpr char kFont[] = "fonts/720/fuzzfont";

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
    Fuzz_WriteFile(std::string("main_shared/") + kFont, parts[0].data(), parts[0].size());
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
    if (const Font *font = R_RegisterFont(kFont, 0))
        Fuzz_UseFont(font, text);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    FontFileSpec spec;
    spec.name = kFont;
    spec.extraLetters = {0xE9, 0x20AC};
    spec.kerning = {{65, 66, -1}, {65, 67, -2}};
    const std::vector<uint8_t> font = FontFile_Build(spec);
    FontFileSpec bare;
    bare.name = kFont;
    return {Fuzz_Join({font, Fuzz_Bytes("^1ab\ncd ^Bbutton^ ^H\x30\x20\x03icn \xE2\x82\xAC")}),
            Fuzz_Join({FontFile_Build(bare), Fuzz_Bytes("aaa bbb ccc ddd eee fff")})};
}
