/*
 * Checks what the 2D drawing calls append to the front end's command list by reading the queued
 * bytes back, without drawing anything. The fixture notes how full the list is, a test makes its
 * calls, and the commands added since that mark are then compared by id, size and payload. A test
 * that wants to look at one batch of calls alone moves the mark to the current end of the list
 * first. The tests also cover calls that must queue nothing, and they share the global list, the
 * default material and a dvar, so what they change there matters to one another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "qcommon/dvar.h"

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A frame open on the command list, with a default material of its own.
class TwoDimensionalCommands : public RendererFrameTest {
protected:
    void SetUp() override
    {
        RendererFrameTest::SetUp();
        m_default.info.name = "$default";
        m_savedDefault = rgp.defaultMaterial;
        rgp.defaultMaterial = &m_default;
        // Taken after the base class has opened the frame, so commands already in the list are not
        // counted as the test's own.
        m_start = s_frontEndCmds.usedTotal;
    }
    void TearDown() override
    {
        // The global must stop pointing at m_default before this fixture, which owns that
        // material, is destroyed.
        rgp.defaultMaterial = m_savedDefault;
        RendererFrameTest::TearDown();
    }
    std::vector<const GfxCmdHeader *> Commands() const { return RendererTest_CommandsFrom(m_start); }
    // The payload begins right behind the header. Nothing checks T against the command's id, so
    // the caller has to pick the matching struct.
    template <typename T> static const T *Payload(const GfxCmdHeader *header)
    {
        return reinterpret_cast<const T *>(header + 1);
    }
    // The characters follow the fixed text struct directly, and the string ends at the terminator
    // stored in the command.
    static std::string Text(const GfxCmdHeader *header)
    {
        return reinterpret_cast<const char *>(Payload<GfxCmdDrawText2D>(header) + 1);
    }

    Material m_default = {};
    Material *m_savedDefault = nullptr;
    int m_start = 0;
};

TEST_F(TwoDimensionalCommands, TextCommandsReserveTheFixedPartAndTheTerminatedText)
{
    const struct {
        const char *text;
        // The fixed part with its header takes 100 bytes; the text and its terminator follow,
        // rounded up to a multiple of four. "abc" needs 4, giving 104; "abcd" needs 5, so 105
        // becomes 108; "abcdefg" needs 8 and fills 108 exactly.
        int bytes;
    } cases[] = {{"abc", 104}, {"abcd", 108}, {"abcdefg", 108}, {"a", 104}};
    for (const auto &c : cases) {
        // Moves the mark past the previous case, so that Commands() returns this case's single
        // command.
        m_start = s_frontEndCmds.usedTotal;
        R_AddCmdDrawText(c.text, 10, nullptr, 1.0f, 2.0f, 1.0f, 1.0f, 0.0f, kWhite, 3);
        const auto cmds = Commands();
        ASSERT_EQ(cmds.size(), 1u) << c.text;
        EXPECT_EQ(cmds[0]->id, RC_DRAW_TEXT_2D);
        EXPECT_EQ(cmds[0]->byteCount, c.bytes) << c.text;
        EXPECT_EQ(Text(cmds[0]), c.text);
        const auto *cmd = Payload<GfxCmdDrawText2D>(cmds[0]);
        EXPECT_EQ(cmd->renderFlags, TEXT_RENDERFLAG_SHADOW);
        EXPECT_EQ(cmd->w, 1.0f);
        EXPECT_EQ(cmd->color, 0xFFFFFFFFu);
    }
    m_start = s_frontEndCmds.usedTotal;
    // Empty text, a zero horizontal scale and a character limit of zero each queue nothing at all.
    R_AddCmdDrawText("", 10, nullptr, 0, 0, 1, 1, 0, kWhite, 0);
    R_AddCmdDrawText("x", 10, nullptr, 0, 0, 0.0f, 1, 0, kWhite, 0); // a scale a menu got wrong
    R_AddCmdDrawText("x", 0, nullptr, 0, 0, 1, 1, 0, kWhite, 0);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(TwoDimensionalCommands, ATextCommandOverAnEarlierFramesBytesStartsFromZero)
{
    // What an earlier frame left in the list: all bits set reads as NaN padding, a cursor, a glow
    // colour and effect times.
    std::memset(s_frontEndCmds.cmds + m_start, 0xFF, 256);
    // The plain call takes no cursor, glow or effect arguments, so those fields are zero below
    // only if the call clears them over the 0xFF bytes.
    R_AddCmdDrawText("ab", 10, nullptr, 1.0f, 2.0f, 1.0f, 1.0f, 0.0f, kWhite, 0);
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 1u);
    const auto *cmd = Payload<GfxCmdDrawText2D>(cmds[0]);
    EXPECT_EQ(cmd->textPadding, 0.0f) << "a NaN padding made the back end drop the whole text";
    EXPECT_EQ(cmd->cursorPos, 0);
    EXPECT_EQ(cmd->cursorLetter, 0u);
    EXPECT_EQ(cmd->glowColor, 0u);
    EXPECT_EQ(cmd->fxBirthTime, 0);
    EXPECT_EQ(cmd->fxDecayDuration, 0);
    EXPECT_EQ(cmd->fxMaterial, nullptr);
    EXPECT_EQ(cmd->fxMaterialGlow, nullptr);
    EXPECT_EQ(cmd->renderFlags, 0);
    EXPECT_EQ(Text(cmds[0]), "ab");
}

TEST_F(TwoDimensionalCommands, ATextTooLongForASixteenBitSizeIsCut)
{
    const std::string longText(70000, 'x');
    R_AddCmdDrawText(longText.c_str(), 0x7FFFFFFF, nullptr, 0, 0, 1, 1, 0, kWhite, 0);
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 1u);
    // The largest multiple of four that fits in sixteen bits. Less the 100 fixed bytes, 65432
    // remain for the cut text, its terminator and any rounding.
    EXPECT_EQ(cmds[0]->byteCount, 65532);
    EXPECT_EQ(Text(cmds[0]).size(), static_cast<size_t>(TEXT_CMD_MAX_LENGTH));
}

TEST_F(TwoDimensionalCommands, ConsoleTextWrapsThePoolAndClampsTheCount)
{
    // Holds 'a' to 'p' without a terminator, so the command's text can only end correctly if the
    // call adds one.
    char pool[16];
    for (int i = 0; i < 16; ++i)
        pool[i] = static_cast<char>('a' + i);
    // From index 14, four characters are "op" and then, wrapped to the start, "ab". A count of 100
    // is cut to the pool's 16, so starting at 15 gives "p" followed by "a" to "o", with no
    // character read twice.
    const struct {
        int first, count;
        std::string text;
    } cases[] = {{14, 4, "opab"}, {0, 3, "abc"}, {15, 100, std::string("p") + "abcdefghijklmno"}};
    for (const auto &c : cases) {
        m_start = s_frontEndCmds.usedTotal;
        R_AddCmdDrawConsoleText(pool, 16, c.first, c.count, nullptr, 0, 0, 1, 1, kWhite, 0);
        const auto cmds = Commands();
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(Text(cmds[0]), c.text);
        // The count has already been applied while copying, so the command itself carries no
        // further limit.
        EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[0])->maxChars, 0x7FFFFFFF);
    }
    m_start = s_frontEndCmds.usedTotal;
    R_AddCmdDrawConsoleText(pool, 16, 3, 0, nullptr, 0, 0, 1, 1, kWhite, 0);
    EXPECT_TRUE(Commands().empty());
    // The zero-count call added nothing, so the mark is still right and this must be the only
    // command found.
    R_AddCmdDrawConsoleTextWithEffect(pool, 16, 0, 2, nullptr, 0, 0, 1, 1, kWhite, 0, 100, 40, 4000, 1000, nullptr);
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 1u);
    const auto *cmd = Payload<GfxCmdDrawText2D>(cmds[0]);
    EXPECT_EQ(cmd->renderFlags, 0x880);
    EXPECT_EQ(cmd->textPadding, 1.0f);
    EXPECT_EQ(cmd->fxLetterTime, 40);
}

TEST_F(TwoDimensionalCommands, CursorGlowAndEffectVariantsSetTheirFlags)
{
    const float glow[4] = {1.0f, 0.5f, 0.0f, 0.5f};
    const float noGlow[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    Material fx = {};
    fx.info.name = "fx";
    R_AddCmdDrawTextWithCursor("", 5, nullptr, 0, 0, 1, 1, 1, 0, kWhite, 0, -1, '_', 0.0f);
    EXPECT_TRUE(Commands().empty()) << "no text and no cursor";
    // A cursor at position 0 is enough to queue a command even for empty text. This is the first
    // of the seven commands, so the indexes below start here.
    R_AddCmdDrawTextWithCursor("", 5, nullptr, 0, 0, 1, 1, 1, 0, kWhite, 0, 0, '_', 0.0f);
    R_AddCmdDrawTextWithGlow("g", 5, nullptr, 0, 0, 1, 1, 0, kWhite, 0, noGlow, false);
    R_AddCmdDrawTextWithGlow("g", 5, nullptr, 0, 0, 1, 1, 0, kWhite, 0, glow, true);
    R_AddCmdDrawTextWithEffect("e", 5, nullptr, 0, 0, 1, 1, 1, 0, kWhite, 0, noGlow, &fx, &fx, 10, 1, 2, 3);
    R_AddCmdDrawTextWithEffect("e", 5, nullptr, 0, 0, 1, 1, 1, 0, kWhite, 0, noGlow, &fx, nullptr, 10, 1, 2, 3);
    R_AddCmdDrawTextWithEffectA("a", 5, nullptr, 0, 0, 1, 1, 0, kWhite, 0, noGlow, &fx, &fx, 10, 1, 2, 3);
    R_AddCmdDrawTextWithRedact("r", 5, nullptr, 0, 0, 1, 1, 0, kWhite, 0, noGlow, &fx, &fx, 10, 1, 2, 3, 7, 8);
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 7u);
    const auto *cursor = Payload<GfxCmdDrawText2D>(cmds[0]);
    EXPECT_EQ(cursor->renderFlags, TEXT_RENDERFLAG_SHOW_CURSOR);
    EXPECT_EQ(cursor->cursorLetter, static_cast<uint32_t>('_'));
    EXPECT_EQ(Text(cmds[0]), "");
    EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[1])->renderFlags, 0x100) << "alpha 0 glow: requested only";
    const auto *glowing = Payload<GfxCmdDrawText2D>(cmds[2]);
    // This call differs from the previous one in both the glow colour's alpha and the last
    // argument; together they add 0x230 to the 0x100 seen there.
    EXPECT_EQ(glowing->renderFlags, 0x100 | 0x200 | 0x30);
    // rgb at a tenth, the text's alpha times the glow's: (26, 13, 0, 128).
    EXPECT_EQ(glowing->glowColor, 0x80000D1Au);
    EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[3])->renderFlags, 0x880);
    EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[4])->renderFlags, 0) << "one material missing: no effect";
    EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[5])->renderFlags, TEXT_RENDERFLAG_FX_SCRAMBLE);
    const auto *redact = Payload<GfxCmdDrawText2D>(cmds[6]);
    EXPECT_EQ(redact->renderFlags, TEXT_RENDERFLAG_FX_REDACT);
    EXPECT_EQ(redact->fxRedactDecayStartTime, 7);
    EXPECT_EQ(redact->fxRedactDecayDuration, 8);
}

TEST_F(TwoDimensionalCommands, DualPlayHalvesTheTextHeight)
{
    // The dvar is read when the command is added, not when it is drawn, so two calls in one frame
    // can get different heights: 3.0 becomes 1.5 in the first only.
    Dvar_SetBool(r_dualPlayActive, true);
    R_AddCmdDrawText("d", 5, nullptr, 0, 0, 2.0f, 3.0f, 0, kWhite, 0);
    Dvar_SetBool(r_dualPlayActive, false);
    R_AddCmdDrawText("d", 5, nullptr, 0, 0, 2.0f, 3.0f, 0, kWhite, 0);
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[0])->yScale, 1.5f);
    EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[1])->yScale, 3.0f);
    EXPECT_EQ(Payload<GfxCmdDrawText2D>(cmds[1])->xScale, 2.0f);
}

TEST_F(TwoDimensionalCommands, AFogableMaterialDrawsWithTheDefaultAndWarnsEachCall)
{
    MaterialTechniqueSet set = {};
    MaterialTechnique technique = {};
    // One emissive technique in the set is enough for the material to count as fogable.
    set.techniques[TECHNIQUE_EMISSIVE] = &technique;
    Material fogable = {};
    fogable.info.name = "fogable";
    fogable.techniqueSet = &set;
    EnginePrintCapture prints;
    R_AddCmdDrawStretchPic(1, 2, 3, 4, 5, 0, 0, 1, 1, kWhite, &fogable);
    R_AddCmdDrawStretchPic2D(1, 2, 4, 5, 0, 0, 1, 1, kWhite, &fogable);
    // The 2D variant warns under the same function name, so both calls print the identical line
    // and the count is 2.
    EXPECT_EQ(prints.Count("R_AddCmdDrawStretchPic: NOT DRAWING WITH MATERIAL \"fogable\", because it has a "
                           "fogable technique.\n"),
              2);
    Material depth = {};
    depth.info.name = "depth";
    depth.stateSummary = 0x10;
    R_AddCmdDrawStretchPic2D(1, 2, 4, 5, 0, 0, 1, 1, kWhite, &depth);
    EXPECT_EQ(prints.Count("because it uses the depth buffer. Set materialType to 2d.\n"), 1);
    const auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 3u);
    for (const GfxCmdHeader *header : cmds) {
        EXPECT_EQ(header->id, RC_STRETCH_PIC);
        EXPECT_EQ(header->byteCount, 48);
        // A refused material does not lose the picture: the command is still queued, with the
        // default material in its place.
        EXPECT_EQ(Payload<GfxCmdStretchPic>(header)->material, &m_default);
    }
    // The first call passes w as its third argument; the 2D variant has no such argument and
    // stores 1.
    EXPECT_EQ(Payload<GfxCmdStretchPic>(cmds[0])->w, 3.0f);
    EXPECT_EQ(Payload<GfxCmdStretchPic>(cmds[1])->w, 1.0f);
}

TEST_F(TwoDimensionalCommands, StateAndPictureCommandsHaveTheirSizes)
{
    const float quad[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    GfxShaderConstantSet constants = {};
    constants.values[2][1] = 5.0f;
    R_AddCmdDrawStretchPicRotateXY(0, 0, 1, 1, 0, 0, 1, 1, -90.0f, kWhite, nullptr);
    R_AddCmdDrawStretchPicRotateST(0, 0, 1, 1, 0.5f, 0.5f, 1, 1, 1, 370.0f, kWhite, nullptr);
    R_AddCmdDrawQuadPic2D(quad, kWhite, nullptr);
    R_AddCmdSetCustomConstant(5, kWhite);
    R_AddCmdSetViewport(0, 0, 640, 480);
    R_AddCmdSetScissor(true, 1, 2, 3, 4);
    R_AddCmdClearScreen(4 | 1, kWhite, 1.0f, 0);
    R_AddCmdResolveComposite(nullptr);
    R_AddCmdCopyImageGenMip(nullptr, nullptr, nullptr);
    // Returns the vertices' place inside the queued command, for the caller to fill in afterwards.
    GfxQuadVertex2D *quads = R_AddCmdDrawQuadList2D(nullptr, 2);
    R_AddCmdProjectionSet();
    R_AddCmdDrawFramed(0, 0, 1, 1, 1, 1, 1, 7, kWhite, nullptr);
    R_AddCmdConstantSet(&constants);
    ASSERT_NE(quads, nullptr);
    const auto cmds = Commands();
    // Listed in the order of the calls above. The sizes include the 4-byte header and count
    // pointers as four bytes; the two-quad list is 12 bytes plus 80 for each quad, 172 in all.
    const struct {
        int id, bytes;
    } expected[] = {{RC_STRETCH_PIC_ROTATE_XY, 52}, {RC_STRETCH_PIC_ROTATE_ST, 52}, {RC_DRAW_QUAD_PIC, 48},
                    {RC_SET_CUSTOM_CONSTANT, 24},   {RC_SET_VIEWPORT, 20},          {RC_SET_SCISSOR, 24},
                    {RC_CLEAR_SCREEN, 28},          {RC_RESOLVE_COMPOSITE, 8},      {RC_PC_COPY_IMAGE_GEN_MIP, 16},
                    {RC_DRAW_QUADLIST_2D, 172},     {RC_PROJECTION_SET, 8},         {RC_DRAW_FRAMED, 44},
                    {RC_CONSTANT_SET, 124}};
    // Must stop the test on a mismatch, because the loop and the fixed indexes after it rely on
    // equal lengths.
    ASSERT_EQ(cmds.size(), std::size(expected));
    for (size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(cmds[i]->id, expected[i].id) << i;
        EXPECT_EQ(cmds[i]->byteCount, expected[i].bytes) << i;
    }
    // Angles are brought into one turn: -90 is stored as 270, and 370 as 10.
    EXPECT_EQ(Payload<GfxCmdStretchPicRotateXY>(cmds[0])->rotation, 270.0f);
    EXPECT_NEAR(Payload<GfxCmdStretchPicRotateST>(cmds[1])->rotation, 10.0f, 1e-4f);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(quads), reinterpret_cast<const uint8_t *>(cmds[9]) + 12);
    // The constants travel inside the command itself.
    EXPECT_EQ(Payload<GfxShaderConstantSet>(cmds[12])->values[2][1], 5.0f);
}

TEST_F(TwoDimensionalCommands, AFullListOrAClosedFrameDropsSilently)
{
    // With no critical bytes used, the whole 8192-byte reserve is withheld from these calls, which
    // leaves them 40 bytes. The picture needs 48, the text 108 and the single quad 92, so none
    // fits.
    s_frontEndCmds.usedTotal = s_frontEndCmds.byteSize - 8192 - 40;
    s_frontEndCmds.usedCritical = 0;
    m_start = s_frontEndCmds.usedTotal;
    R_AddCmdDrawStretchPic2D(0, 0, 1, 1, 0, 0, 1, 1, kWhite, nullptr);
    R_AddCmdDrawText("dropped", 5, nullptr, 0, 0, 1, 1, 0, kWhite, 0);
    EXPECT_EQ(R_AddCmdDrawQuadList2D(nullptr, 1), nullptr);
    EXPECT_TRUE(Commands().empty());
    rg.inFrame = false;
    // Empties the list, so that only the closed frame can be the reason the next call is dropped.
    s_frontEndCmds.usedTotal = m_start = 0;
    R_AddCmdDrawText("closed", 5, nullptr, 0, 0, 1, 1, 0, kWhite, 0);
    EXPECT_EQ(s_frontEndCmds.usedTotal, 0);
}

} // namespace
