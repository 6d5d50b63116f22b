// Text drawing: colour codes, icons, the animation timers, fixed advance, rotation, shadow and
// glow, over a small font whose glyphs tell their letters by their texture coordinate.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "client/cl_challenges.h"
#include "gfx_d3d/rb_fonticon.h"
#include "gfx_d3d/rb_text.h"
#include "support/engine_env.h"
#include "support/rb_frame_fixture.h"

namespace {

constexpr uint32_t kColor = 0x80C0C0C0u; // alpha 128

class TextTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        RB_SetTessCapacity(TESS_VERTEX_LIMIT, TESS_INDEX_LIMIT);
        for (int i = 0; i < 96; ++i) {
            Glyph &g = m_glyphs[i];
            const int letter = 32 + i;
            g.letter = static_cast<uint16_t>(letter);
            g.dx = letter == 'i' || letter == 'l' ? 3 : letter == 'm' ? 9 : 6;
            g.pixelWidth = g.dx;
            g.pixelHeight = 10;
            g.y0 = -8;
            g.s0 = static_cast<float>(letter) / 256.0f;
            g.s1 = g.s0 + 1.0f / 256.0f;
            g.t1 = 1.0f;
        }
        m_font.fontName = "fonts/test";
        m_font.pixelHeight = 12;
        m_font.glyphCount = 96;
        m_font.glyphs = m_glyphs;
        m_font.material = Unlit("fonts/test");
        m_font.glowMaterial = Unlit("fonts/test_glow");
        gfxCmdBufSourceState.sceneDef.time = 10000;
    }
    void TearDown() override
    {
        R_ClearFontIconAssets();
        RbFrameTest::TearDown();
    }
    void Draw(const char *text, int flags = 0, float rotation = 0.0f, int birth = 0, int letterTime = 0,
              int decayStart = 0, int decayDuration = 0)
    {
        const float angle = rotation * 3.14159265f / 180.0f;
        RB_LayoutAndDrawText(text, 100, 50, 1, &m_font, 1, 1, std::sin(angle), std::cos(angle), kColor, 0x7fffffff,
                             flags, 0, '|', 0, 0, birth, letterTime, decayStart, decayDuration, 0, 0, nullptr, nullptr);
    }
    int Glyphs() const { return tess.vertexCount / 4; }
    // The letter a drawn glyph shows.
    char Letter(int glyph) const { return static_cast<char>(std::lround(tess.verts[4 * glyph].texCoord[0] * 256.0f)); }
    std::string Letters() const
    {
        std::string out;
        for (int i = 0; i < Glyphs(); ++i)
            out += Letter(i);
        return out;
    }
    uint32_t ColorOf(int glyph) const { return tess.verts[4 * glyph].color; }
    float XOf(int glyph) const { return tess.verts[4 * glyph].xyzw[0]; }
    float YOf(int glyph) const { return tess.verts[4 * glyph].xyzw[1]; }

    Glyph m_glyphs[96] = {};
    Font m_font = {};
};

TEST_F(TextTest, ColourCodesAndCarets)
{
    Draw("^1Red^7Back");
    ASSERT_EQ("RedBack", Letters());
    const uint32_t red = 255 | (51 << 8) | (51 << 16) | (128u << 24);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(red, ColorOf(i)) << i;
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(kColor, ColorOf(i)) << i;
    RB_EndTessSurface();

    struct Case {
        const char *text;
        const char *drawn;
    };
    const Case cases[] = {
        {"a^^b", "a^b"},
        {"^Zx", "Zx"},           // an unknown code drops only the caret
        {"^Bbutton", "^Bbutton"}, // a button name without its closing caret is text
        {"^H\x20\x20\x09" "ab", "^H  \tab"}, // an icon name running past the text is text
        {"a\nb", "ab"},
    };
    for (const Case &c : cases) {
        Draw(c.text);
        // The glyph of '\t' lies outside the font's printable range: it shows as '.'.
        std::string drawn = c.drawn;
        for (char &ch : drawn)
            ch = ch == '\t' ? '.' : ch;
        EXPECT_EQ(drawn, Letters()) << c.text;
        RB_EndTessSurface();
    }
    // The newline moves the pen back and down one line.
    Draw("a\nb");
    EXPECT_EQ(XOf(0), XOf(1));
    EXPECT_EQ(YOf(0) + 12.0f, YOf(1));
}

TEST_F(TextTest, EffectTimers)
{
    // Typed at 100 ms a letter, 250 ms after birth: two letters, the second '_' with the cursor.
    const int birth = 10000 - 250;
    Draw("Hello", TEXT_RENDERFLAG_FX_TYPEWRITER, 0, birth, 100, 1000, 500);
    EXPECT_EQ("He", Letters());
    RB_EndTessSurface();
    Draw("Hello", TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR, 0, birth, 100, 1000, 500);
    EXPECT_EQ("H_", Letters());
    RB_EndTessSurface();
    // A letter time of 0 types every letter at once.
    Draw("Hello", TEXT_RENDERFLAG_FX_TYPEWRITER, 0, birth, 0, 1000, 500);
    EXPECT_EQ("Hello", Letters());
    RB_EndTessSurface();

    // Past the decay's end no effect text draws; plain text has no such end.
    for (int flags : {TEXT_RENDERFLAG_FX_TYPEWRITER, TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR,
                      TEXT_RENDERFLAG_FX_TYPEWRITER_POP, TEXT_RENDERFLAG_FX_DECODE, TEXT_RENDERFLAG_FX_FADE,
                      TEXT_RENDERFLAG_FX_REDACT, TEXT_RENDERFLAG_FX_SCRAMBLE}) {
        Draw("Hello", flags, 0, 10000 - 1600, 100, 1000, 500);
        EXPECT_EQ(0, Glyphs()) << flags;
    }
    Draw("Hello", 0, 0, 10000 - 1600, 100, 1000, 500);
    EXPECT_EQ(5, Glyphs());
    RB_EndTessSurface();

    // Decaying: half way through the alpha is half; a decay under one 30 Hz frame is gone at once.
    Draw("Hi", TEXT_RENDERFLAG_FX_TYPEWRITER, 0, 10000 - 1250, 100, 1000, 500);
    EXPECT_EQ(64u, ColorOf(0) >> 24);
    RB_EndTessSurface();
    Draw("Hi", TEXT_RENDERFLAG_FX_TYPEWRITER, 0, 10000 - 1010, 100, 1000, 20);
    EXPECT_EQ(0u, ColorOf(0) >> 24);
    RB_EndTessSurface();
    Draw("Hi", TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR, 0, 10000 - 1010, 100, 1000, 20);
    EXPECT_EQ(0, Glyphs()) << "vanished";

    // The same command drawn twice gives the same picture.
    Draw("Secret", TEXT_RENDERFLAG_FX_DECODE, 0, 10000 - 250, 100, 5000, 500);
    const std::string once = Letters();
    EXPECT_EQ(3u, once.size());
    EXPECT_EQ("Se", once.substr(0, 2));
    RB_EndTessSurface();
    Draw("Secret", TEXT_RENDERFLAG_FX_DECODE, 0, 10000 - 250, 100, 5000, 500);
    EXPECT_EQ(once, Letters());
}

TEST_F(TextTest, AdvanceRotationShadowAndGlow)
{
    // With the fixed advance every letter takes the advance of 'o'.
    for (bool fixed : {false, true}) {
        Draw("ilo", fixed ? TEXT_RENDERFLAG_FIXED_ADVANCE : 0);
        const float narrow = XOf(2);
        RB_EndTessSurface();
        Draw("mmo", fixed ? TEXT_RENDERFLAG_FIXED_ADVANCE : 0);
        if (fixed)
            EXPECT_EQ(narrow, XOf(2));
        else
            EXPECT_LT(narrow, XOf(2));
        RB_EndTessSurface();
    }

    // Turned 90 degrees the text runs down from its origin.
    Draw("ab", 0, 90.0f);
    EXPECT_NEAR(XOf(0), XOf(1), 1e-3f);
    EXPECT_NEAR(YOf(0) + 6.0f, YOf(1), 1e-3f);
    RB_EndTessSurface();

    // A shadow is drawn first, black with the letter's alpha, one pixel down and right.
    Draw("a", TEXT_RENDERFLAG_SHADOW);
    ASSERT_EQ(2, Glyphs());
    EXPECT_EQ(0x80000000u, ColorOf(0));
    EXPECT_EQ(XOf(1) + 1.0f, XOf(0));
    RB_EndTessSurface();

    // The glow pass is a second batch of four copies a letter.
    const int draws = Draws();
    Draw("ab", TEXT_RENDERFLAG_GLOW);
    EXPECT_EQ(8, Glyphs());
    EXPECT_EQ(m_font.glowMaterial, gfxCmdBufState.material);
    RB_EndTessSurface();
    EXPECT_EQ(draws + 2, Draws());
}

TEST_F(TextTest, IconsAdvanceThePen)
{
    // An icon is its own material: it ends the letters' batch and is drawn as one quad.
    Unlit("hud_skull");
    // Size codes 32 on a 12-pixel font: ((32 - 16) x 12 + 16) / 32 = 6 pixels.
    Draw("^H\x20\x20\x09hud_skullx");
    EXPECT_EQ(std::vector<int>{6}, DrawSizes());
    ASSERT_EQ(1, Glyphs());
    EXPECT_EQ('x', Letter(0));
    EXPECT_EQ(106.0f, XOf(0));
    RB_EndTessSurface();

    // A button icon is sized by the font icon lookup: 12 pixels x width scale 2.
    Material *button = Unlit("button_a");
    FontIconEntry entry = {"button_a", 0, button, 16, 2.0f, 1.0f};
    entry.hash = static_cast<int32_t>(Com_HashStringNoCase("button_a", 0));
    FontIcon icons = {"icons", 1, 0, &entry, nullptr};
    ASSERT_TRUE(R_AddFontIconAsset(&icons));
    dx.context->StartRecording();
    Draw("^Bbutton_a^x");
    EXPECT_EQ(std::vector<int>{6}, DrawSizes());
    ASSERT_EQ(1, Glyphs());
    EXPECT_EQ(124.0f, XOf(0));
}

// Icons keep w 1 under letters of another w; in the off phase of a flashing region a HUD icon is
// only measured while a button icon is still drawn; an icon without width is reported in either
// kind of text.
TEST_F(TextTest, IconsDrawAtW1BlinkOutOnlyAsHudIconsAndReportNoWidth)
{
    Unlit("hud_skull");
    Material *button = Unlit("button_a");
    FontIconEntry entries[2] = {{"button_a", 0, button, 16, 2.0f, 1.0f}, {"button_flat", 0, button, 16, 0.0f, 1.0f}};
    for (FontIconEntry &entry : entries)
        entry.hash = static_cast<int32_t>(Com_HashStringNoCase(entry.name, 0));
    if (entries[1].hash < entries[0].hash)
        std::swap(entries[0], entries[1]);
    FontIcon icons = {"icons", 2, 0, entries, nullptr};
    ASSERT_TRUE(R_AddFontIconAsset(&icons));
    const auto drawAtW = [&](const char *text, float w) {
        RB_LayoutAndDrawText(text, 100, 50, w, &m_font, 1, 1, 0, 1, kColor, 0x7fffffff, 0, 0, '|', 0, 0, 0, 0, 0, 0,
                             0, 0, nullptr, nullptr);
    };
    for (const char *icon : {"^H\x20\x20\x09hud_skull", "^Bbutton_a^"}) {
        drawAtW((std::string("x") + icon).c_str(), 0.5f);
        ASSERT_EQ(1, Glyphs()) << icon;
        EXPECT_EQ(1.0f, tess.verts[0].xyzw[3]) << icon;
        RB_EndTessSurface();
    }
    drawAtW("x", 0.5f);
    EXPECT_EQ(0.5f, tess.verts[0].xyzw[3]) << "the letters keep theirs";
    RB_EndTessSurface();

    // The blink phase is the process's: move the still clock until it is off.
    EngineEnv_InstallFreshClock();
    bool off = false;
    for (int i = 0; i < 2 && !off; ++i) {
        Draw("^Fa");
        off = Glyphs() == 0;
        RB_EndTessSurface();
        EngineEnv_SetNow(EngineEnv_Now() + 176);
    }
    EngineEnv_SetNow(EngineEnv_Now() - 176);
    ASSERT_TRUE(off);
    struct Case {
        const char *text;
        std::vector<int> iconDraws;
        float letterX;
    };
    const Case cases[] = {
        {"^F^H\x20\x20\x09hud_skull^Fx", {}, 106.0f},
        {"^F^Bbutton_a^^Fx", {6}, 124.0f},
    };
    for (const Case &c : cases) {
        dx.context->StartRecording();
        Draw(c.text);
        EXPECT_EQ(c.iconDraws, DrawSizes()) << c.text;
        ASSERT_EQ(1, Glyphs()) << c.text;
        EXPECT_EQ(c.letterX, XOf(0)) << c.text;
        RB_EndTessSurface();
    }
    EngineEnv_RemoveClock();

    EnginePrintCapture capture;
    Draw("^Bbutton_flat^x");
    RB_EndTessSurface();
    EXPECT_TRUE(capture.Saw("Invalid hud icon.  Text: \"^Bbutton_flat^x\"")) << "effect text";
    EnginePrintCapture typed;
    RB_DrawTypedText("^Bbutton_flat^y", 100, 50, 0, &m_font, 1, 1, kColor, 0, 0, '|', 0, 0, 1);
    RB_EndTessSurface();
    EXPECT_TRUE(typed.Saw("Invalid hud icon.  Text: \"^Bbutton_flat^y\"")) << "typed text";
}

TEST_F(TextTest, Redaction)
{
    const Material *white = Unlit("white");
    const auto draw = [&](const char *text, int redactStart, int redactDuration) {
        RB_LayoutAndDrawText(text, 100, 50, 1, &m_font, 1, 1, 0, 1, kColor, 100, TEXT_RENDERFLAG_FX_REDACT, 0, 0, 0, 0,
                             10000 - 50, 0, 5000, 0, redactStart, redactDuration, nullptr, nullptr);
    };
    // Four regions at most: a fifth "^L" is the letter 'L'.
    draw("^La^L^Lb^L^Lc^L^Ld^L^Le", 1000, 100);
    EXPECT_EQ("abcdLe", Letters());
    RB_EndTessSurface();

    // Half way through its growth the bar covers half the region, black at full alpha.
    draw("^Lab^L", 0, 100);
    EXPECT_EQ(white, gfxCmdBufState.material);
    ASSERT_EQ(4, tess.vertexCount);
    EXPECT_FLOAT_EQ(0.5f, tess.verts[1].texCoord[0]);
    EXPECT_FLOAT_EQ(6.0f, tess.verts[1].xyzw[0] - tess.verts[0].xyzw[0]);
    EXPECT_EQ(0xFF000000u, tess.verts[0].color);
    RB_EndTessSurface();

    // With glow the bar still comes last, over the glow of the letters it covers.
    RB_LayoutAndDrawText("^Lab^L", 100, 50, 1, &m_font, 1, 1, 0, 1, kColor, 100,
                         TEXT_RENDERFLAG_FX_REDACT | TEXT_RENDERFLAG_GLOW, 0, 0, 0, 0, 10000 - 50, 0, 5000, 0, 0, 100,
                         nullptr, nullptr);
    EXPECT_EQ(white, gfxCmdBufState.material);
    EXPECT_EQ(4, tess.vertexCount);
    RB_EndTessSurface();

    // A colour region moves from the letter colour to its code's colour.
    draw("^C1x^C", 0, 0);
    EXPECT_EQ(255u | (51u << 8) | (51u << 16) | (128u << 24), ColorOf(0));
}

TEST_F(TextTest, CommandTypesAndBrokenPayloads)
{
    const auto command = [&](int type, const char *text) {
        GfxCmdDrawText2D cmd = {};
        cmd.type = type;
        cmd.font = &m_font;
        cmd.xScale = cmd.yScale = 1.0f;
        cmd.color = kColor;
        cmd.maxChars = 100;
        RbPayload payload;
        payload.Put(cmd).Text(text);
        return payload;
    };
    EnginePrintCapture capture;
    const RbPayload typed = command(1, "typed"), unknown = command(2, "hi");
    RbCommandList list;
    list.Bytes(RC_DRAW_TEXT_2D, typed.Data(), typed.Size()).Bytes(RC_DRAW_TEXT_2D, unknown.Data(), unknown.Size());
    // A text without its terminator inside the command is not read.
    RbPayload open;
    GfxCmdDrawText2D cmd = {};
    cmd.font = &m_font;
    open.Put(cmd).Put(0x41414141u);
    list.Bytes(RC_DRAW_TEXT_2D, open.Data(), open.Size());
    RB_ExecuteRenderCommandsLoop(list.End(), nullptr);
    EXPECT_EQ(std::vector<int>{30}, DrawSizes()) << "the five typed letters";
    EXPECT_TRUE(capture.Saw("RB_DrawText2DCmd: Unknown type (2) text='hi'"));
}

} // namespace
