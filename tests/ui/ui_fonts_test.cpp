// The UI fonts: choice by style and scale, and text measure in virtual pixels.
#include <gtest/gtest.h>

#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"

namespace {

class UiFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Letters 32 to 127 in order, as fonts hold them: 'a' 10 pixels wide, 'b' 5, the rest 0.
        for (int i = 0; i < 96; ++i) {
            m_glyphs[i] = Glyph{};
            m_glyphs[i].letter = static_cast<uint16_t>(32 + i);
        }
        m_glyphs['a' - 32].dx = 10;
        m_glyphs['b' - 32].dx = 5;
        for (Font &font : m_fonts) {
            font = Font{};
            font.pixelHeight = 24;
            font.glyphCount = 96;
            font.glyphs = m_glyphs;
        }
        g_uiFonts = UiFonts{&m_fonts[0], &m_fonts[1], &m_fonts[2], &m_fonts[3],
                            &m_fonts[4], &m_fonts[5], &m_fonts[6], &m_fonts[7]};
    }
    void TearDown() override { g_uiFonts = UiFonts{}; }

    Glyph m_glyphs[96];
    Font m_fonts[8];
};

TEST_F(UiFontsTest, MeasureSkipsColourCodesAndRoundsHalvesUp)
{
    Font *font = g_uiFonts.normal;
    // 25 font pixels; scale 0.5 in a 24-pixel font is a factor of 1.
    EXPECT_EQ(25, UI_TextWidth(-1, "ab^1a", 0, font, 0.5f));
    EXPECT_EQ(15, UI_TextWidth(-1, "ab^1a", 2, font, 0.5f));
    EXPECT_EQ(13, UI_TextWidth(-1, "ab^1a", 0, font, 0.25f)) << "12.5 rounds up";
    EXPECT_EQ(12, UI_TextHeight(font, 0.25f));
    EXPECT_EQ(0, UI_TextWidth(-1, "ab", 0, nullptr, 1.0f));
    EXPECT_EQ(0, UI_TextHeight(nullptr, 1.0f));
    // The game's measure picks the font by its scale; without fonts every text is 0 wide.
    EXPECT_EQ(30, UI_TextWidth(-1, "ab", 0, UI_GetFontForScale(1.0f), 1.0f));
    g_uiFonts = UiFonts{};
    EXPECT_EQ(0, UI_TextWidth(-1, "ab", 0, UI_GetFontForScale(1.0f), 1.0f));
}

TEST_F(UiFontsTest, FontsFollowStyleAndScale)
{
    // The thresholds are "ui_smallFont" 0.563 and "ui_bigFont" 0.688.
    struct ScaleCase {
        float scale;
        Font *font;
    };
    for (const ScaleCase &c : {ScaleCase{0.5f, g_uiFonts.small}, ScaleCase{0.563f, g_uiFonts.small},
                               ScaleCase{0.6f, g_uiFonts.normal}, ScaleCase{0.688f, g_uiFonts.big},
                               ScaleCase{2.0f, g_uiFonts.big}}) {
        EXPECT_EQ(c.font, UI_GetFontForScale(c.scale)) << c.scale;
    }
    ScreenPlacement placement{};
    placement.virtualToRealScale[0] = 2.0f;
    struct StyleCase {
        int style;
        float scale;
        Font *font;
    };
    for (const StyleCase &c :
         {StyleCase{1, 0.1f, g_uiFonts.normal}, StyleCase{2, 0.1f, g_uiFonts.big}, StyleCase{3, 1.0f, g_uiFonts.small},
          StyleCase{5, 0.1f, g_uiFonts.console}, StyleCase{6, 0.1f, g_uiFonts.extraBig},
          StyleCase{7, 0.1f, g_uiFonts.extraSmall}, StyleCase{8, 0.1f, g_uiFonts.distance},
          StyleCase{4, 0.25f, g_uiFonts.small}, StyleCase{4, 0.3f, g_uiFonts.normal}, StyleCase{4, 0.4f, g_uiFonts.bold},
          StyleCase{0, 0.3f, g_uiFonts.normal}, StyleCase{0, 0.4f, g_uiFonts.big}, StyleCase{9, 0.25f, g_uiFonts.small}}) {
        EXPECT_EQ(c.font, UI_GetFontHandle(&placement, c.style, c.scale)) << c.style << " " << c.scale;
    }
}

} // namespace
