// The sound voices over the whole screen: playing ones of the chosen kind in the chosen order,
// then the free slots.
#include "sound/snd_running_fixture.h"

#include <string>
#include <vector>

#include "cgame/cg_dvars.h"
#include "cgame/cg_media.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "qcommon/dvar.h"
#include "sound/snd_commands.h"
#include "sound/snd_debug.h"
#include "support/console_test_support.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_fonts.h"

namespace {

// Checks the list of sound voices that CG_DrawFullScreenDebugOverlays draws, as chosen by
// snd_drawInfo (the kind) and snd_drawSort (the order). The fixture loads a bank of three aliases
// and places a listener; a test then starts voices with PlayAt, sets the dvars and reads the rows
// from a UiDrawRecorder. The first test goes through kinds and orders with the same three voices
// playing, and the second plays nothing and looks at the heading. The dvars and the font pointer
// are global, so TearDown puts them back.
constexpr uint32_t kSpatial = 1u << 1;

class CgSoundListTest : public SoundRunningTest {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        CG_RegisterDvars();
        m_savedFonts = g_uiFonts;
        m_savedDevFont = cgMedia.smallDevFont;
        cgMedia.smallDevFont = &m_font.font;
        // All three are loaded sounds, so they take RAM voices and leave the stream voices free
        // for the Stream case. The long path of bird is there for the check of shortened file
        // names.
        AddBank({{"bird", {{"birds/forest/a_very_long_name_of_a_bird_call.wav", SND_STORAGE_LOADED}}},
                 {"wind", {{"wind.wav", SND_STORAGE_LOADED}}},
                 {"click", {{"click.wav", SND_STORAGE_LOADED}}}});
        // The bit puts bird and wind in the 3D list; click goes without it and is listed as 2D.
        Variant("bird")->flags0 |= kSpatial;
        Variant("wind")->flags0 |= kSpatial;
        // Equal bounds pin the priority at 80, which puts wind ahead of bird in the order by
        // priority.
        Variant("wind")->minPriority = Variant("wind")->maxPriority = 80;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        SNDL_SetListener(0, 0, 0, origin, axis);
        SNDL_Update();
    }
    void TearDown() override
    {
        Dvar_SetFromString(Dvar_FindVar("snd_drawInfo"), "None");
        Dvar_SetFromString(Dvar_FindVar("snd_drawSort"), "priority");
        g_uiFonts = m_savedFonts;
        cgMedia.smallDevFont = m_savedDevFont;
        SoundRunningTest::TearDown();
    }
    // Starts the alias 100 units from the listener along its first axis, on behalf of the given
    // entity. The tests take -1 as a failure to start.
    int32_t PlayAt(const char *name, uint32_t ent)
    {
        const float at[3] = {100.0f, 0.0f, 0.0f};
        return SNDL_PlayAliasList(List(name), 1.0f, ent, at, 0, nullptr, nullptr, nullptr, false, false, false,
                                  1.0f, 0.25f, 1.0f, 0.1f);
    }

    FixedFont m_font;
    UiFonts m_savedFonts = {};
    Font *m_savedDevFont = nullptr;
};

TEST_F(CgSoundListTest, PlayingVoicesOfTheKindComeInTheChosenOrderThenTheFreeSlots)
{
    // Bird starts first but has the higher entity number, so the orders by entity and by priority
    // must both turn the starting order round, while the order by alias keeps it.
    ASSERT_NE(-1, PlayAt("bird", 7));
    ASSERT_NE(-1, PlayAt("wind", 3));
    ASSERT_NE(-1, PlayAt("click", 5));
    struct Case {
        const char *kind, *sort;
        std::vector<std::string> aliases; // the playing rows' aliases in order
        // Free slots are counted over the whole pool, not by kind: all three voices are taken off
        // even in the 2D list, which shows one of them.
        int freeRows;
    } cases[] = {
        {"3D", "priority", {"wind", "bird"}, SND_MAX_RAM_VOICES - 3},
        {"3D", "entity", {"wind", "bird"}, SND_MAX_RAM_VOICES - 3},
        {"3D", "alias", {"bird", "wind"}, SND_MAX_RAM_VOICES - 3},
        {"2D", "priority", {"click"}, SND_MAX_RAM_VOICES - 3},
        {"Stream", "priority", {}, SND_MAX_STREAM_VOICES},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " by " << c.sort);
        Dvar_SetFromString(Dvar_FindVar("snd_drawInfo"), c.kind);
        Dvar_SetFromString(Dvar_FindVar("snd_drawSort"), c.sort);
        UiDrawRecorder recorder;
        CG_DrawFullScreenDebugOverlays(0);
        const std::vector<RecordedDraw> &draws = recorder.Draws();
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws[0].text, std::string(c.kind) + " sounds  reverb:   channels in use " +
                                     std::to_string(c.aliases.size()) + "  sort by " + c.sort);
        EXPECT_EQ(draws[0].y, 82.0f);
        // For 3D that is 1 heading, 2 playing rows and SND_MAX_RAM_VOICES - 3 free ones. The click
        // voice is in neither group.
        ASSERT_EQ(draws.size(), 1 + c.aliases.size() + c.freeRows);
        for (size_t i = 0; i < c.aliases.size(); ++i) {
            const std::string &row = draws[1 + i].text;
            EXPECT_EQ(row.substr(3, c.aliases[i].size()), c.aliases[i]) << row;
            EXPECT_NE(row.find(" ^7los^3+00 ^7d/w^3"), std::string::npos) << "no occlusion: " << row;
            // The heading is at 82 and rows follow 10 apart, so the first is at 92 and the second
            // at 102.
            EXPECT_EQ(draws[1 + i].y, 92.0f + 10.0f * static_cast<float>(i));
        }
        for (size_t i = 1 + c.aliases.size(); i < draws.size(); ++i)
            EXPECT_LE(draws[i].text.size(), 2u) << "a free slot shows its number alone";
    }
    // A long file name keeps its last 25 characters.
    Dvar_SetFromString(Dvar_FindVar("snd_drawInfo"), "3D");
    UiDrawRecorder recorder;
    CG_DrawFullScreenDebugOverlays(0);
    // The text looked for has 24 characters, one fewer than the part that is kept, so the cut
    // falls inside "long".
    EXPECT_EQ(recorder.CountText("_name_of_a_bird_call.wav"), 1);
    EXPECT_EQ(recorder.CountText("a_very_long"), 0);
}

// The heading names the reverb the room effect uses.
TEST_F(CgSoundListTest, TheHeadingNamesTheReverbInUse)
{
    SndTestBank *bank = AddBank({});
    bank->AddRadverb("cave");
    const dvar_t *reverbOverride = Dvar_FindVar("snd_reverb_override");
    ASSERT_NE(reverbOverride, nullptr);
    Dvar_SetFromString(reverbOverride, "cave");
    Dvar_SetFromString(Dvar_FindVar("snd_drawInfo"), "3D");
    UiDrawRecorder recorder;
    CG_DrawFullScreenDebugOverlays(0);
    // Put back before the checks, since a failing ASSERT would leave the test with the override
    // still set, and TearDown does not touch it.
    Dvar_SetFromString(reverbOverride, "");
    ASSERT_FALSE(recorder.Draws().empty());
    EXPECT_EQ(recorder.Draws()[0].text, "3D sounds  reverb: cave  channels in use 0  sort by priority");
}

} // namespace
