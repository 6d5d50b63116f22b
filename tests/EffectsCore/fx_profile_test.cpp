/*
 * Runs the effect system's text reports and compares what they print with exact lines. A report
 * hands its text line by line to a callback, which stores it in a vector; the tests then check
 * fixed lines by index and count the rows after the line of dashes. Effects come from definitions
 * built in the test, so the expected totals follow from the loops that spawn them. The last test
 * drives the dvars that choose between reports.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_marks_test_support.h"
#include "EffectsCore/fx_profile.h"

namespace {

// The data argument must be a vector of strings. Storing a std::string copies the text, so a line
// stays valid after the report reuses or releases its buffer.
void Collect(const char *text, void *data)
{
    static_cast<std::vector<std::string> *>(data)->push_back(text);
}

const char kDashes[] = "-------------------------------------------------------------------";

class FxProfile : public FxMarksTest {
protected:
    using Report = void (*)(int, FxProfileLineCallback, void *);
    std::vector<std::string> Run(Report report)
    {
        std::vector<std::string> lines;
        report(0, Collect, &lines);
        return lines;
    }
    // Rows follow the line of dashes.
    static int Rows(const std::vector<std::string> &lines)
    {
        // The first line equal to the dashes ends the header. Without such a line the result is
        // -1, so a report that printed no table cannot pass for one with zero rows.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == kDashes)
                return static_cast<int>(lines.size() - i - 1);
        }
        return -1;
    }
};

TEST_F(FxProfile, AnEmptySystemPrintsItsPoolsWholeAndNoRows)
{
    const std::vector<std::string> lines = Run(FX_PrintPoolUsage);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "   0 of 1024 effect objects in use (0%; 1024 free)");
    EXPECT_EQ(lines[1], "   0 of  128 trails in use (0%; 128 free)");
    EXPECT_EQ(lines[2], "   0 of    1 spot lights in use (0%; 1 free)");
    EXPECT_EQ(lines[3], "   0 of 2048 effect elements in use (0%; 2048 free)");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "Effects are sorted by percent of available resources used");
    EXPECT_EQ(lines[9], "objs  elem (actv/pend)  trls  telm (actv/pend)  effectname");
    EXPECT_EQ(Rows(lines), 0);
}

TEST_F(FxProfile, FiftyDefinitionsPrintThirtyPoolRowsAndFortyPriorityRows)
{
    std::vector<std::unique_ptr<FxTestDef>> defs;
    std::vector<std::string> names;
    // The names are complete before a c_str() is taken from them. Growing the vector later could
    // move the strings and leave earlier pointers dangling.
    for (int i = 0; i < 50; ++i)
        names.push_back("fx/def" + std::to_string(i));
    for (int i = 0; i < 50; ++i) {
        defs.push_back(std::make_unique<FxTestDef>(names[i].c_str()));
        defs.back()->AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1 + i % 3, 100000);
        FxEffectDef *def = defs.back()->Def();
        def->priority = static_cast<uint8_t>(i % 5);
        // An even i spawns one effect and an odd i two, so the 50 definitions give 25 * 1 + 25 * 2
        // = 75 effects.
        for (int n = 0; n <= i % 2; ++n)
            Spawn(def, 0, static_cast<float>(i));
    }
    const std::vector<std::string> pool = Run(FX_PrintPoolUsage);
    EXPECT_EQ(Rows(pool), 30);
    // 75 of 1024 is 7.3 percent, printed as 7, and 1024 - 75 leaves 949 free.
    EXPECT_EQ(pool[0], "  75 of 1024 effect objects in use (7%; 949 free)");
    const std::vector<std::string> priority = Run(FX_PrintPriorityUsage);
    EXPECT_EQ(Rows(priority), 40);
    // Highest priority first, then the larger count.
    const size_t first = priority.size() - 40;
    // Priority 4 belongs to i = 4, 9, 14 and so on. The odd ones among them have two effects, so a
    // row with count 2 leads.
    EXPECT_EQ(priority[first].substr(0, 13), "   4      2  ");
    // Five priorities have ten definitions apiece. Forty rows hold priorities 4 to 1, so the last
    // row shows 1 and priority 0 is cut off.
    EXPECT_EQ(priority[first + 40 - 1].substr(0, 4), "   1");
    const std::vector<std::string> queries = Run(FX_PrintOcclusionQueryUsage);
    EXPECT_EQ(Rows(queries), 0) << "no effect holds a query";
    EXPECT_EQ(queries[3], "   0 query effects");
    // Every effect holding a query: the query report prints 40 of its 50 rows, largest count first.
    FxSystemShared *shared = m_system->shared;
    std::vector<FxEffect *> live;
    // The ring's indices run on without wrapping; the mask turns them into slots, which works
    // because the limit is a power of two.
    for (int32_t i = shared->firstActiveEffect.load(); i != shared->firstNewEffect.load(); ++i)
        live.push_back(FX_EffectFromHandle(m_system, shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]));
    // Handle 0 counts as a held query and -1 as none. The loop after the report puts -1 back, so
    // the made-up handles do not outlast the check.
    for (FxEffect *effect : live)
        effect->occlusionQueryHandle = 0;
    const std::vector<std::string> held = Run(FX_PrintOcclusionQueryUsage);
    for (FxEffect *effect : live)
        effect->occlusionQueryHandle = -1;
    EXPECT_EQ(held[3], "  75 query effects");
    ASSERT_EQ(Rows(held), 40);
    EXPECT_EQ(held[held.size() - 40].substr(0, 13), "   1      2  ");
    for (auto &def : defs)
        def.reset();
}

TEST_F(FxProfile, TheMarksReportCountsMarksGroupsAndLists)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0));
    FxTest_AddMark(2, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_MODEL, 17));
    FxTest_AddMark(3, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL, 44));
    // The three marks have 1, 2 and 3 triangles and 3, 4 and 5 points. With two to a group that
    // takes 1 + 1 + 2 = 4 triangle groups with room for 8, so 2 are wasted, and 2 + 2 + 3 = 7
    // point groups with room for 14 against 12 points, so 2 again.
    const std::vector<std::string> lines = Run(FX_PrintMarksUsage);
    const std::vector<std::string> expected = {
        "   3 of  256 marks in use (3 alloced, 0 freed)",
        "   4 of 1024 triGroups in use (   2 wasted)",
        "   7 of 1536 pointGroups in use (   2 wasted)",
        " ",
        "   1 World Brush Marks",
        "   1 World Model Marks",
        "   0 Ent Brush Marks",
        "   1 Ent Model",
        "world    0 wbrush 1 (3 pts, 1 tris)",
        "ent   44 emodel 1 (5 pts, 3 tris)",
        "sm   17 wmodel 1 (4 pts, 2 tris)",
    };
    EXPECT_EQ(lines, expected);

    // An entity's brush and model marks share its list: one line, named by its first mark.
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_BRUSH, 44));
    const std::vector<std::string> mixed = Run(FX_PrintMarksUsage);
    ASSERT_EQ(mixed.size(), expected.size());
    EXPECT_EQ(mixed[6], "   1 Ent Brush Marks");
    // The new mark adds 3 points and 1 triangle to the 5 and 3 already on entity 44. It now heads
    // the list, so the line says ebrush.
    EXPECT_EQ(mixed[9], "ent   44 ebrush 2 (8 pts, 4 tris)");
}

TEST_F(FxProfile, TheFirstProfileDvarThatIsOnPicksTheReport)
{
    std::vector<std::string> lines;
    EXPECT_FALSE(FX_PrintSelectedProfile(Collect, &lines));
    Dvar_SetInt(fx_profile, 1);
    Dvar_SetInt(fx_mark_profile, 1);
    // With both dvars on, the marks report wins; the pool report appears once the marks dvar is
    // back at 0.
    EXPECT_TRUE(FX_PrintSelectedProfile(Collect, &lines));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "   0 of  256 marks in use (0 alloced, 0 freed)");
    Dvar_SetInt(fx_mark_profile, 0);
    lines.clear();
    EXPECT_TRUE(FX_PrintSelectedProfile(Collect, &lines));
    EXPECT_EQ(lines[0], "   0 of 1024 effect objects in use (0%; 1024 free)");
    Dvar_SetInt(fx_profile, 0);

    // A client with no effect system gets no report from any of them.
    lines.clear();
    for (Report report : {FX_PrintPoolUsage, FX_PrintPriorityUsage, FX_PrintOcclusionQueryUsage, FX_PrintMarksUsage})
        report(1, Collect, &lines);
    EXPECT_TRUE(lines.empty());
}

} // namespace
