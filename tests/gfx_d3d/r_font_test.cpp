#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "support/files_test_support.h"
#include "support/font_file_writer.h"

namespace {

// A font laid out from a built file, kept in its own block.
struct ParsedFont {
    explicit ParsedFont(const FontFileSpec &spec) : file(FontFile_Build(spec)), block(file.size() + 8)
    {
        ok = R_ParseLooseFont(file.data(), static_cast<int>(file.size()), block.data(), &font);
    }
    std::vector<uint8_t> file;
    std::vector<uint8_t> block;
    Font *font = nullptr;
    bool ok = false;
};

FontFileSpec SpecWithExtras()
{
    FontFileSpec spec;
    spec.extraLetters = {0xE9, 0x20AC};
    spec.kerning = {{65, 66, -1}, {65, 67, -2}, {65, 68, -3}};
    return spec;
}

TEST(FontMeasure, CodesNewlinesLimitsAndMissingLettersMeasureAsTheyShow)
{
    ParsedFont parsed(SpecWithExtras());
    ASSERT_TRUE(parsed.ok);
    const Font *font = parsed.font;
    const int ab = R_TextWidth(0, "ab", 0, font);
    EXPECT_EQ(ab, 20);
    const struct {
        const char *text;
        int maxChars;
        int width;
    } cases[] = {
        {"^1ab", 0, 20},          // colour code
        {"a^Xb", 0, 40},          // not a code: '^' and 'X' are letters
        {"^2abc", 2, 20},         // the limit counts letters only
        {"ab\ncde", 0, 30},       // the wider line
        {"^C5ab^L", 0, 20},       // "^C" and a digit, "^L"
        {"\x14" "a\x15", 0, 10},  // skipped bytes
        {"\xC3\xA9", 0, 12},      // a two-byte letter the font has
        {"\xC3\xA8", 0, 4},       // one it lacks: the '.' glyph
        {"\xE2\x82", 0, 4},       // cut short by the end: one letter the font lacks
    };
    for (const auto &c : cases)
        EXPECT_EQ(R_TextWidth(0, c.text, c.maxChars, font), c.width) << c.text;
    EXPECT_EQ(R_TextHeight(font), 24);
    EXPECT_FLOAT_EQ(R_NormalizedTextScale(font, 1.0f), 2.0f);
    EXPECT_EQ(R_GetKerning(font, 65, 68), -3);
    EXPECT_EQ(R_GetKerning(font, 65, 66), -1);
    EXPECT_EQ(R_GetKerning(font, 66, 65), 0);
    EXPECT_EQ(R_GetCharacterGlyph(font, 0x20AC)->letter, 0x20AC);
    EXPECT_EQ(R_GetCharacterGlyph(font, 0x20AD)->letter, '.');
}

TEST(FontMeasure, TheConsolePoolAndWrappingNeverReadPastTheirText)
{
    ParsedFont parsed(SpecWithExtras());
    ASSERT_TRUE(parsed.ok);
    const Font *font = parsed.font;
    // A run ending in a lead byte: the letter stops at the run's end, not at the pool's next bytes.
    char pool[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', '\xE2'};
    EXPECT_EQ(R_ConsoleTextWidth(pool, 8, 6, 2, font), 10 + 4) << "g and a lone lead byte";
    EXPECT_EQ(R_ConsoleTextWidth(pool, 8, 7, 1, font), 4);
    EXPECT_EQ(R_ConsoleTextWidth(pool, 8, 6, 4, font), 10 + 4) << "the lead byte takes the wrapped a and b";
    EXPECT_EQ(R_ConsoleTextWidth(pool, 8, 0, 100, font), 7 * 10 + 4) << "the count is clamped to the pool";
    // An icon escape cut by the end of the text is letters, and the walk stops at the NUL.
    const char cutIcon[] = "^H\x30";
    EXPECT_EQ(R_TextLineWrapPosition(cutIcon, 0, 1000, font, 1.0f), cutIcon + 3);
    const char icon[] = "ab^H\x30\x20\x03xyzc";
    EXPECT_EQ(R_TextLineWrapPosition(icon, 0, 1000, font, 1.0f), icon + std::strlen(icon));
    const char words[] = "aaa bbb ccc";
    // 10 pixels a letter: past 75 pixels the walk breaks after the last space it has seen.
    EXPECT_EQ(R_TextLineWrapPosition(words, 0, 75, font, 1.0f), words + 8);
    EXPECT_EQ(R_TextLineWrapPosition(words, 0, 65, font, 1.0f), words + 4);
    EXPECT_EQ(R_TextLineWrapPosition(words, 0, 25, font, 1.0f), words + 2) << "no break yet: before the letter";
    const char lines[] = "ab\ncd";
    EXPECT_EQ(R_TextLineWrapPosition(lines, 0, 1000, font, 1.0f), lines + 3);
}

TEST(FontMeasure, ATextOfExactlyTheByteLimitBreaksAtItsLastBreakOrBeforeItsLastLetter)
{
    ParsedFont parsed(SpecWithExtras());
    ASSERT_TRUE(parsed.ok);
    struct Case {
        const char *text;
        int maxChars;
        int offset;
    } const cases[] = {
        {"abcd", 4, 3},   // no break: before the last letter
        {"ab cd", 5, 3},  // the break after the space
        {"abcd", 5, 4},   // shorter than the limit: the end
        {"abcdef", 4, 4}, // longer: the letter that passed the limit
        {"abcd", 0, 4},   // no limit
    };
    for (const Case &c : cases)
        EXPECT_EQ(R_TextLineWrapPosition(c.text, c.maxChars, 1000, parsed.font, 1.0f), c.text + c.offset)
            << c.text << " limit " << c.maxChars;
}

TEST(FontFile, OffsetsCountsAndHeightsOutsideTheFileAreRefused)
{
    const FontFileSpec spec = SpecWithExtras();
    const std::vector<uint8_t> good = FontFile_Build(spec);
    const auto parses = [](std::vector<uint8_t> file) {
        Font *font = nullptr;
        return R_ParseLooseFont(file.data(), static_cast<int>(file.size()), nullptr, &font);
    };
    EXPECT_TRUE(parses(good));
    const struct {
        int offset;
        uint32_t value;
    } broken[] = {
        {FONT_FILE_NAME_OFFSET, static_cast<uint32_t>(good.size())},
        {FONT_FILE_NAME_OFFSET, 4}, // inside the header
        {FONT_FILE_MATERIAL_OFFSET, 0xFFFFFFF0u},
        {FONT_FILE_GLYPH_COUNT, 95},
        {FONT_FILE_GLYPH_COUNT, 0x7FFFFFFF},
        {FONT_FILE_KERNING_BOUND, 0x10000000},
        {FONT_FILE_KERNING_OFFSET, static_cast<uint32_t>(good.size()) - 8},
        {FONT_FILE_KERNING_OFFSET, 30}, // not on a word
        {4, 0},                         // pixel height
    };
    for (const auto &b : broken) {
        std::vector<uint8_t> file = good;
        FontFile_SetWord(&file, b.offset, b.value);
        EXPECT_FALSE(parses(file)) << b.offset << " " << b.value;
    }
    std::vector<uint8_t> unterminated(good.begin(), good.end() - 1);
    unterminated.push_back('x'); // the material name, last in the file, runs to the end
    EXPECT_FALSE(parses(unterminated));
    EXPECT_FALSE(parses(std::vector<uint8_t>(good.begin(), good.begin() + 27)));
    FontFileSpec few = spec;
    few.fixedGlyphs = 90;
    few.extraLetters.clear();
    EXPECT_FALSE(parses(FontFile_Build(few)));
}

// Loose fonts read through the file system by their paths, as R_GetFontPath gives them.
class LooseFonts : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        FilesTestFsOptions options;
        options.looseFiles = true;
        m_fs.Prepare(options);
        m_fs.Start();
        R_ResetRegisteredFonts();
        rg.registered = true;
    }
    void TearDown() override
    {
        R_ResetRegisteredFonts();
        rg.registered = false;
        m_fs.Stop();
        RendererTest::TearDown();
    }
    // The font file's own name is its path.
    void WriteFont(const std::string &path)
    {
        FontFileSpec spec;
        spec.name = path;
        const std::vector<uint8_t> bytes = FontFile_Build(spec);
        m_fs.Write("main_shared/" + path, std::string(bytes.begin(), bytes.end()));
    }
    FilesTestFileSystem m_fs;
};

TEST_F(LooseFonts, ASecondRegistrationInOtherCaseReadsNoFile)
{
    WriteFont("fonts/720/small");
    Font *font = R_RegisterFont("fonts/720/small", 0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->fontName, "fonts/720/small");
    EXPECT_EQ(font->glyphCount, 96);
    EXPECT_EQ(R_TextWidth(0, "ab", 0, font), 20);
    m_fs.Write("main_shared/fonts/720/small", "gone");
    EXPECT_EQ(R_RegisterFont("FONTS/720/SMALL", 0), font);
}

// A button glyph is as wide as the font is high times its width ratio, 1 for a name the icon
// table lacks, whether or not a material stands behind it.
TEST_F(LooseFonts, AButtonIsTheFontHeightTimesItsWidthRatio)
{
    WriteFont("fonts/720/small");
    const Font *font = R_RegisterFont("fonts/720/small", 0);
    ASSERT_NE(font, nullptr);
    const struct {
        const char *text;
        int maxChars;
        int width;
    } cases[] = {
        {"a^BBUTTON_UNKNOWN^b", 0, 10 + 24 + 10},
        {"a^BBUTTON_UNKNOWN", 0, 10 + 24}, // the name runs to the text's end
        {"^BBUTTON_UNKNOWN^ab", 1, 24 + 10}, // the button does not count as a letter
    };
    for (const auto &c : cases)
        EXPECT_EQ(R_TextWidth(0, c.text, c.maxChars, font), c.width) << c.text;
}

TEST_F(LooseFonts, MissingShortAndSeventeenthFontsAreDropErrors)
{
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([] { R_RegisterFont("fonts/720/absent", 0); }));
    EXPECT_EQ(prints.Count("ERROR: Couldn't find font 'fonts/720/absent'\n"), 1) << prints.Text();
    m_fs.Write("main_shared/fonts/720/short", "tiny");
    EXPECT_TRUE(EngineEnv_Raises([] { R_RegisterFont("fonts/720/short", 0); }));
    EXPECT_EQ(prints.Count("ERROR: Font file 'fonts/720/short' too small\n"), 1);
    for (int i = 0; i < FONT_REGISTERED_LIMIT; ++i) {
        const std::string path = "fonts/f" + std::to_string(i);
        WriteFont(path);
        ASSERT_NE(R_RegisterFont(path.c_str(), 0), nullptr);
    }
    WriteFont("fonts/extra");
    EXPECT_TRUE(EngineEnv_Raises([] { R_RegisterFont("fonts/extra", 0); }));
    EXPECT_STREQ(com_errorMessage, "R_RegisterFont: Too many fonts registered already.\n");
}

} // namespace
