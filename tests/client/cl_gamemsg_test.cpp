// The game message windows: how a message fades and scrolls, the icon escape of an obituary,
// the obituary and revive lines as the console's windows take them, the layouts and the typing
// sounds' clock.
#include "client/cl_gamemsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/cl_console.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_text.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/console_test_support.h"
#include "ui/ui_text.h"

namespace {

// A line's text command as the frame's list holds it.
struct TextDraw {
    float y;
    int alpha;
    std::string text;
    int renderFlags;
    uint32_t glowColor = 0;
};

void ClearTextDraws()
{
    s_frontEndCmds.usedTotal = 0;
    s_frontEndCmds.usedCritical = 0;
    s_frontEndCmds.lastCmd = nullptr;
}

std::vector<TextDraw> TextDraws()
{
    std::vector<TextDraw> out;
    for (int at = 0; at < s_frontEndCmds.usedTotal;) {
        const auto *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
        if (header->id == RC_DRAW_TEXT_2D) {
            const auto *cmd = reinterpret_cast<const GfxCmdDrawText2D *>(header + 1);
            out.push_back({cmd->y, static_cast<int>(cmd->color >> 24), reinterpret_cast<const char *>(cmd + 1),
                           cmd->renderFlags, cmd->glowColor});
        }
        at += header->byteCount;
    }
    return out;
}

TEST(GameMessageAlpha, MessagesFadeAndScrollInAndFadeOut)
{
    const Message message = {1000, 6000};
    const struct {
        int scrollTime, fadeIn, fadeOut;
        int now;
        bool scrollsIn;
        float alpha;
    } cases[] = {
        // A fade-in as long as the scroll or longer ignores the scroll: 750 ms over 250 ms of scroll.
        {250, 750, 500, 1375, true, 0.5f},
        {250, 750, 500, 1750, true, 1.0f},
        {250, 250, 500, 1125, true, 0.5f},
        // A shorter fade-in waits for the end of the scroll.
        {250, 100, 500, 1100, true, 0.0f},
        {250, 100, 500, 1200, true, 0.5f},
        {250, 100, 500, 1300, true, 1.0f},
        {250, 100, 500, 1050, false, 0.5f},
        // The fade-out before the end, and nothing after it.
        {250, 100, 500, 5750, false, 0.5f},
        {250, 100, 500, 6100, false, 0.0f},
        {250, 0, 500, 1000, false, 1.0f},
    };
    for (const auto &c : cases) {
        MessageWindow window = {};
        window.scrollTime = c.scrollTime;
        window.fadeIn = c.fadeIn;
        window.fadeOut = c.fadeOut;
        EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&message, &window, c.now, c.scrollsIn), c.alpha)
            << c.scrollTime << " " << c.fadeIn << " at " << c.now << (c.scrollsIn ? " scrolling" : "");
    }
}

Material MakeMaterial(const char *name)
{
    Material material = {};
    material.info.name = name;
    return material;
}

TEST(GameMessageIcon, TheEscapeCarriesTheSizesAsBytesAndTheName)
{
    const Material icon = MakeMaterial("hud_gun");
    const struct {
        float width, height;
        bool flip;
        char letter;
        unsigned char widthByte, heightByte;
    } cases[] = {
        {4.0f, 0.25f, false, 'H', 143, 32},
        {1.0f, 2.0f, true, 'I', 48, 80},
        {0.5f, 3.96875f, false, 'H', 32, 143},
    };
    for (const auto &c : cases) {
        char text[64] = "x";
        ASSERT_TRUE(CL_AppendIconEscape(text, sizeof(text), &icon, c.width, c.height, c.flip));
        const std::string expected = std::string("x^") + c.letter + static_cast<char>(c.widthByte) +
                                     static_cast<char>(c.heightByte) + '\7' + "hud_gun";
        EXPECT_EQ(std::string(text), expected) << c.width << " " << c.height;
    }
    char text[8] = "";
    EXPECT_FALSE(CL_AppendIconEscape(text, sizeof(text), &icon, 1.0f, 1.0f, false)) << "does not fit";
    char roomy[64] = "";
    EXPECT_FALSE(CL_AppendIconEscape(roomy, sizeof(roomy), &icon, 0.0f, 1.0f, false));
    EXPECT_FALSE(CL_AppendIconEscape(roomy, sizeof(roomy), &icon, 1.0f, std::nanf(""), false));
    EXPECT_FALSE(CL_AppendIconEscape(roomy, sizeof(roomy), nullptr, 1.0f, 1.0f, false));
    EXPECT_STREQ(roomy, "");
}

class GameMessageTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ConsoleTest_StartDrawing(m_harness, m_font);
    }
    void TearDown() override
    {
        CL_GetLocalClientGlobals(0)->serverTime = 0;
        rg.inFrame = false;
        rg.registered = false;
        ClearTextDraws();
        Con_SetConsoleFont(nullptr);
        Con_Shutdown();
        Key_Shutdown();
        Cbuf_Init();
    }
    static std::vector<std::string> Lines(const MessageWindow *wnd) { return MessageWindowLines(wnd); }
    static std::string Icon(const Material &material, float width, float height)
    {
        char text[64] = "";
        CL_AppendIconEscape(text, sizeof(text), &material, width, height, false);
        return text;
    }

    FixedFont m_font;
    ClientHarness m_harness;
};

TEST_F(GameMessageTest, ObituaryAndReviveLinesReachTheObituaryWindow)
{
    const Material icon = MakeMaterial("hud_gun");
    MessageWindow *wnd = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    CL_ObituaryMessage(0, "Killer", '1', "Victim", '2', &icon, 1.0f, 1.0f, false);
    CL_ObituaryMessage(0, "", '7', "Self", '3', &icon, 1.0f, 1.0f, false);
    // Colours that are no colour code are plain white.
    CL_ObituaryMessage(0, "a", '^', "b", 'x', nullptr, 1.0f, 1.0f, false);
    CL_ReviveMessage(0, "Medic needed", &icon, 1.4f, 1.4f, false);
    const std::vector<std::string> lines = Lines(wnd);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "^1Killer^7 " + Icon(icon, 1.0f, 1.0f) + " ^2Victim");
    EXPECT_EQ(lines[1], Icon(icon, 1.0f, 1.0f) + " ^3Self " + UI_TranslateString("CGAME_QUAKE_SUICIDE"));
    EXPECT_EQ(lines[2], "^7a^7  ^7b");
    EXPECT_EQ(lines[3], Icon(icon, 1.4f, 1.4f) + "Medic needed");
    EXPECT_TRUE(Con_IsGameMessageWindowActive(0, 0));
    EXPECT_FALSE(Con_IsGameMessageWindowActive(0, 3));
    EXPECT_FALSE(Con_IsGameMessageWindowActive(0, 4));
    EXPECT_FALSE(Con_IsValidGameMessageWindow(-1));
}

TEST_F(GameMessageTest, LayoutsStackOldToNewOrNewToOldAndSlideOutBeforeTheEnd)
{
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "first\n", 0, 0, 0);
    CL_GetLocalClientGlobals(0)->serverTime = 1500;
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "second\n", 0, 0, 0);
    MessageWindow *wnd = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    ASSERT_EQ(wnd->activeLineCount, 2);
    const float white[4] = {1, 1, 1, 1};
    const auto draw = [&](int mode) {
        ClearTextDraws();
        Con_DrawMessageWindow(wnd, 0, 100, 200, 20, 0, 0, &m_font.font, white, 0, 1.0f, mode, 0);
        return TextDraws();
    };
    // Long after both began: no scroll, full alpha.
    CL_GetLocalClientGlobals(0)->serverTime = 3000;
    const struct {
        int mode;
        bool firstAbove;
    } cases[] = {{0, true}, {3, false}, {1, true}, {2, false}};
    for (const auto &c : cases) {
        const std::vector<TextDraw> draws = draw(c.mode);
        ASSERT_EQ(draws.size(), 2u) << c.mode;
        // Old to new draws the oldest first; new to old the newest first.
        const TextDraw &first = c.mode == 0 || c.mode == 3 ? draws[0] : draws[1];
        const TextDraw &second = c.mode == 0 || c.mode == 3 ? draws[1] : draws[0];
        EXPECT_EQ(first.y < second.y, c.firstAbove) << c.mode;
        EXPECT_EQ(first.alpha, 255) << c.mode;
        EXPECT_NE(first.text.find("first"), std::string::npos) << c.mode << " " << first.text;
    }
    const std::vector<TextDraw> settled = draw(0);
    // Within the scroll time of its end the oldest line slides up, and the next with it.
    const Message &oldest = wnd->messages[wnd->lines[wnd->firstLineIndex].messageIndex];
    CL_GetLocalClientGlobals(0)->serverTime = oldest.endTime - wnd->scrollTime / 2;
    const std::vector<TextDraw> sliding = draw(0);
    ASSERT_EQ(sliding.size(), 2u);
    EXPECT_LT(sliding[0].y, settled[0].y);
    EXPECT_LT(sliding[1].y, settled[1].y);
    // Past its end the oldest is dropped before drawing.
    CL_GetLocalClientGlobals(0)->serverTime = oldest.endTime;
    EXPECT_EQ(draw(0).size(), 1u);
    EXPECT_EQ(wnd->activeLineCount, 1);
    EXPECT_EQ(draw(7).size(), 0u) << "a mode the windows do not have";
}

TEST_F(GameMessageTest, AGlowingLineTakesTheGlowVariantOfTheRingText)
{
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "^2lit^7 up\n", 0, 0, 32);
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "plain\n", 0, 0, 0);
    CL_GetLocalClientGlobals(0)->serverTime = 2000;
    const float white[4] = {1, 1, 1, 1};
    ClearTextDraws();
    Con_DrawMessageWindow(Con_GetWindow(CON_DEST_GAME_FIRST, 0), 0, 100, 200, 20, 0, 0, &m_font.font, white, 0, 1.0f,
                          0, 0);
    const std::vector<TextDraw> draws = TextDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].text, "^2lit^7 up");
    // The highlight of "^2" letters, without a glow colour of its own (no 0x30).
    EXPECT_EQ(draws[0].renderFlags & 0x130, TEXT_RENDERFLAG_CODE2_HIGHLIGHT);
    EXPECT_EQ(draws[1].renderFlags & 0x130, 0);
}

// A glowing typewriter line glows in the colour of its kind: checkpoint before completed before
// failed, else updated; without the glow flag it has none.
TEST_F(GameMessageTest, AGlowingTypewriterLineTakesTheGlowColourOfItsKind)
{
    const float white[4] = {1, 1, 1, 1};
    auto Draw = [&](int flags) {
        Con_ClearWindow(Con_GetWindow(CON_DEST_GAME_FIRST, 0));
        CL_GetLocalClientGlobals(0)->serverTime = 1000;
        Con_PrintText(0, CON_CHANNEL_OBITUARY, "typed\n", 0, 0, flags);
        CL_GetLocalClientGlobals(0)->serverTime = 1400;
        ClearTextDraws();
        Con_DrawMessageWindow(Con_GetWindow(CON_DEST_GAME_FIRST, 0), 0, 100, 200, 20, 0, 0, &m_font.font, white, 0,
                              1.0f, 0, 0);
        const std::vector<TextDraw> draws = TextDraws();
        EXPECT_EQ(1u, draws.size()) << flags;
        return draws.empty() ? TextDraw{} : draws[0];
    };
    const TextDraw plain = Draw(1);
    EXPECT_EQ(0, plain.renderFlags & TEXT_RENDERFLAG_GLOW);
    const TextDraw checkpoint = Draw(1 | 64 | 16 | 4);
    const TextDraw completed = Draw(1 | 64 | 4 | 8);
    const TextDraw failed = Draw(1 | 64 | 8);
    const TextDraw updated = Draw(1 | 64);
    for (const TextDraw &draw : {checkpoint, completed, failed, updated})
        EXPECT_NE(0, draw.renderFlags & TEXT_RENDERFLAG_GLOW);
    const std::vector<uint32_t> colours = {checkpoint.glowColor, completed.glowColor, failed.glowColor,
                                           updated.glowColor};
    for (size_t i = 0; i < colours.size(); ++i) {
        for (size_t k = i + 1; k < colours.size(); ++k)
            EXPECT_NE(colours[i], colours[k]) << i << " " << k;
    }
    EXPECT_EQ(checkpoint.glowColor, Draw(1 | 64 | 16).glowColor) << "the checkpoint kind wins";
}

// A typing sound goes with each new letter while the line types; a letter is one character, so
// the two-byte letters of "\xc3\xa9\xc3\xa9" are typed after two print-speed steps, not four.
TEST_F(GameMessageTest, TypingSoundsCountTheLettersOfATypewriterLine)
{
    ASSERT_NE(con_typewriterEnabledSounds, nullptr);
    Dvar_SetBool(con_typewriterEnabledSounds, true);
    const int speed = Dvar_GetInt(con_typewriterPrintSpeed);
    CL_GetLocalClientGlobals(0)->serverTime = 1000;
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "\xc3\xa9\xc3\xa9\n", 0, 0, 1);
    MessageWindow *wnd = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    ASSERT_EQ(wnd->activeLineCount, 1);
    MessageLine &line = wnd->lines[wnd->firstLineIndex];
    ASSERT_EQ(line.typingStartTime, 1250);
    const float white[4] = {1, 1, 1, 1};
    const struct {
        int elapsed;
        int lastSoundAfter;
    } steps[] = {
        {speed + speed / 2, 1250 + speed + speed / 2}, // the second letter shows
        {3 * speed, 1250 + speed + speed / 2},         // past both letters: no more typing
    };
    for (const auto &step : steps) {
        CL_GetLocalClientGlobals(0)->serverTime = 1250 + step.elapsed;
        Con_DrawMessageWindow(wnd, 0, 100, 200, 20, 0, 0, &m_font.font, white, 0, 1.0f, 0, 0);
        EXPECT_EQ(line.lastTypingSoundTime, step.lastSoundAfter) << step.elapsed;
    }
    Dvar_SetBool(con_typewriterEnabledSounds, false);
}

TEST(GameMessagePulseSound, TypingSoundsFollowTheLettersAndTheDeleteSoundPlaysOnce)
{
    const int start = 1000;
    int last = start;
    const struct {
        int now;
        int lastAfter;
    } steps[] = {
        {990, start},       // before the start
        {1040, start},      // no letter yet
        {1060, 1060},       // the second letter
        {1080, 1060},       // still the second
        {1110, 1110},       // the third
        {1500, 1110},       // typed, not yet decaying
        {2100, 2100},       // past the decay start: the delete sound
        {2200, 2100},       // only once
    };
    for (const auto &step : steps) {
        CL_TypewriterPulseSound(0, step.now, 4, start, 50, 1000, &last);
        EXPECT_EQ(last, step.lastAfter) << step.now;
    }

    // A text shown whole at once (no letter time) types nothing but is still deleted.
    last = start;
    CL_TypewriterPulseSound(0, 1500, 4, start, 0, 1000, &last);
    EXPECT_EQ(last, start);
    CL_TypewriterPulseSound(0, 2100, 4, start, 0, 1000, &last);
    EXPECT_EQ(last, 2100);
}

} // namespace
