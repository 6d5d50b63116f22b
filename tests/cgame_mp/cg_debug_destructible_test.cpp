// g_destructibleDraw shows the destructible the server damaged last, piece by piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_media.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "game/g_destructible_damage.h"
#include "game/g_destructible_test_support.h"
#include "game/g_means_of_death.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "support/console_test_support.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_fonts.h"

namespace {

class CgDestructibleDebugTest : public DestructibleEntityTest {
protected:
    void SetUp() override
    {
        DestructibleEntityTest::SetUp();
        UseThreeStagedPieces();
        m_savedFonts = g_uiFonts;
        m_savedDevFont = cgMedia.smallDevFont;
        cgMedia.smallDevFont = &m_font.font;
    }
    void TearDown() override
    {
        Dvar_SetBool(Dvar_FindVar("g_destructibleDraw"), false);
        g_uiFonts = m_savedFonts;
        cgMedia.smallDevFont = m_savedDevFont;
        DestructibleEntityTest::TearDown();
    }
    // The overlay's lines and whether each is red, yellow or green ('R', 'Y', 'G', 'g' for the
    // darker green, 'W' white).
    static std::vector<std::string> Lines()
    {
        UiDrawRecorder recorder;
        CG_DrawFullScreenDebugOverlays(0);
        std::vector<std::string> lines;
        for (const RecordedDraw &d : recorder.Draws()) {
            const char colour = d.colour[0] == 1.0f && d.colour[1] == 0.0f   ? 'R'
                                : d.colour[0] == 1.0f && d.colour[1] == 1.0f && d.colour[2] == 0.0f ? 'Y'
                                : d.colour[0] == 0.0f && d.colour[1] == 1.0f  ? 'G'
                                : d.colour[0] == 0.0f && d.colour[1] == DrawnColour(0.75f) ? 'g'
                                                                              : 'W';
            lines.push_back(std::string(1, colour) + " " + d.text);
        }
        return lines;
    }

    FixedFont m_font;
    UiFonts m_savedFonts = {};
    Font *m_savedDevFont = nullptr;
    const vec3_t m_point = {0.0f, 0.0f, 8.0f};
    const vec3_t m_dir = {1.0f, 0.0f, 0.0f};
};

TEST_F(CgDestructibleDebugTest, TheLastDamagedDestructibleShowsEachPiecesHealthStageAndLastHit)
{
    // Piece 2 stays in its first stage down to half health.
    m_pieces[2].stages[0].breakHealth = 0.5f;
    game_entity_t *ent = SpawnCrate();
    ASSERT_NE(ent->destructible, nullptr);
    const std::string head = "W crate Health " + std::to_string(ent->health) + " Entnum " +
                             std::to_string(ent->s.number);
    Destructible_Damage(ent, nullptr, m_dir, m_point, 60, MOD_RIFLE_BULLET, 0, m_upper, Weapon{});
    ent->destructible->pieceArray[2].health = 90;
    EXPECT_TRUE(Lines().empty()) << "only while asked for";
    Dvar_SetBool(Dvar_FindVar("g_destructibleDraw"), true);
    EXPECT_EQ(Lines(), (std::vector<std::string>{head, "G Piece 0: Health 100, Stage 0",
                                                 "Y Piece 1: Health 40, Stage 2 PrevDamage 60 tag_upper",
                                                 "g Piece 2: Health 90, Stage 0"}));
    // A second hit breaks piece 1: only this hit is remembered.
    Destructible_Damage(ent, nullptr, m_dir, m_point, 45, MOD_RIFLE_BULLET, 0, m_upper, Weapon{});
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("R Piece 1: Health ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(", Stage 5 PrevDamage 45"), std::string::npos) << lines[2];
    G_FreeEntity(ent);
    // A record whose entity is gone (or never had a destructible) shows nothing.
    EXPECT_TRUE(Lines().empty());
}

} // namespace
