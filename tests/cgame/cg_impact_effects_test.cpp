// The impact effects table from loose files: include order and overrides, the file limit, the
// flesh fallback, line errors and missing files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_impact_effects.h"
#include "support/cg_harness.h"
#include "support/cg_impact_csv.h"
#include "universal/com_hunk.h"
#include "support/engine_env.h"
#include "support/sample_map.h"
#include "qcommon/com_error.h"

namespace {

constexpr int kMetal = 13;
constexpr int kFlesh = 7;

class CgImpactEffectsTest : public ::testing::Test {
protected:
    void Write(const std::string &name, const std::vector<std::string> &includes,
               const std::vector<CgImpactCsvLine> &lines)
    {
        harness.WriteFile("main_shared/" + name, CgImpactCsv_Write(includes, lines));
    }
    CgHarness harness;
};

TEST_F(CgImpactEffectsTest, FirstIncludeWinsAndTheRootOverridesBoth)
{
    Write("root_a", {"inc_a", "inc_b"}, {});
    Write("inc_a", {}, {{"grenade_bounce", "metal", "fx_first"}});
    Write("inc_b", {}, {{"grenade_bounce", "metal", "fx_second"}, {"bolt", "metal", "fx_second"}});
    std::vector<std::string> files;
    ASSERT_TRUE(CG_BuildImpactFileList("root_a", &files));
    EXPECT_EQ(files, (std::vector<std::string>{"root_a", "inc_a", "inc_b"}));
    ImpactNameTable names;
    ASSERT_TRUE(CG_ParseImpactEffects(files, &names));
    EXPECT_EQ(names.entries[IMPACT_GRENADE_BOUNCE][kMetal].name, "fx_first");
    EXPECT_EQ(names.entries[IMPACT_BOLT][kMetal].name, "fx_second");

    Write("root_a", {"inc_a", "inc_b"}, {{"grenade_bounce", "METAL", "fx_root"}});
    ImpactNameTable again;
    ASSERT_TRUE(CG_ParseImpactEffects(files, &again));
    EXPECT_EQ(again.entries[IMPACT_GRENADE_BOUNCE][kMetal].name, "fx_root");
}

TEST_F(CgImpactEffectsTest, AFifthFileAnywhereFails)
{
    Write("root_b", {"b1", "b2"}, {});
    Write("b1", {"b3"}, {});
    Write("b2", {}, {});
    Write("b3", {"b4"}, {});
    Write("b4", {}, {});
    EnginePrintCapture prints;
    std::vector<std::string> files;
    EXPECT_FALSE(CG_BuildImpactFileList("root_b", &files));
    EXPECT_TRUE(prints.Saw("Error: File limit of 4 reached while adding impact file 'b4' to list.\n"));
}

TEST_F(CgImpactEffectsTest, LinesAreCheckedAndStopTheParse)
{
    struct Case {
        std::string line;
        bool ok;
        std::string message;
    } cases[] = {
        {"bolt,flesh," + std::string(63, 'e'), true, ""},
        {"bolt,flesh," + std::string(64, 'e'), false, "is longer than 63 characters"},
        {"Include,x", false, "unknown effect type 'Include' in first column"},
        {"bolt", false, "missing surface/flesh type in second column"},
        {"bolt,stone,fx", false, "unknown surface/flesh type 'stone'"},
        {"# bolt,stone,fx", true, ""},
        {"include,anything", true, ""},
    };
    for (const Case &c : cases) {
        EnginePrintCapture prints;
        ImpactNameTable names;
        const std::string text = c.line + "\nblade,wood,fx_after\n";
        EXPECT_EQ(CG_ParseImpactEffectsText(text.c_str(), "t.csv", &names), c.ok) << c.line;
        EXPECT_EQ(names.entries[20][21].set, c.ok) << c.line; // lines after an error are not read
        if (!c.ok) {
            EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
        }
    }
}

TEST_F(CgImpactEffectsTest, TableNeedsEveryEntryAndFleshFallsBackToTheFleshSurface)
{
    std::vector<CgImpactCsvLine> lines = CgImpactCsv_AllSurfaces();
    Write("root_c", {}, lines);
    EXPECT_NE(CG_RegisterImpactEffects("root_c"), nullptr);

    // The flesh kinds of one kind left to the flesh surface, which has no line: counted missing.
    for (CgImpactCsvLine &line : lines) {
        if (line.kind == "bolt" && line.target == "flesh")
            line.kind = "#";
    }
    Write("root_d", {}, lines);
    EnginePrintCapture prints;
    EXPECT_EQ(CG_RegisterImpactEffects("root_d"), nullptr);
    EXPECT_TRUE(prints.Saw("no entry for effect type 'bolt' on surface/flesh type 'flesh_head_fatal'"));
    EXPECT_TRUE(prints.Saw("ERROR: 5 missing entries in effect CSV files"));
    (void)kFlesh;
}

// A table whose every entry was read before a line the parse stops at is still the map's table;
// the failure is printed.
TEST_F(CgImpactEffectsTest, ACompleteTableIsKeptAfterALateSyntaxError)
{
    std::vector<CgImpactCsvLine> lines = CgImpactCsv_AllSurfaces();
    lines.push_back({"bolt", "stone", "fx_bad"});
    Write("root_f", {}, lines);
    EnginePrintCapture prints;
    const ImpactFx *table = CG_RegisterImpactEffects("root_f");
    EXPECT_NE(table, nullptr);
    EXPECT_TRUE(prints.Saw("unknown surface/flesh type 'stone'")) << prints.Text();
    EXPECT_TRUE(prints.Saw("Error: Unable to build file list for 'root_f'\n")) << prints.Text();
    EXPECT_FALSE(prints.Saw("missing entries")) << prints.Text();

    // A file not found fails the load even when the others hold every entry.
    lines.pop_back();
    Write("root_g", {"no_such_include"}, lines);
    prints.Clear();
    EXPECT_EQ(CG_RegisterImpactEffects("root_g"), nullptr);
    EXPECT_TRUE(prints.Saw("Error: FX include file 'no_such_include' not found\n")) << prints.Text();
}

TEST_F(CgImpactEffectsTest, MissingFilesFailTheLoadWithoutEndingTheGame)
{
    EnginePrintCapture prints;
    EXPECT_EQ(CG_RegisterImpactEffects(""), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: Missing impact effects csv\n"));
    bool raised = true;
    ImpactFx *table = reinterpret_cast<ImpactFx *>(1);
    raised = EngineEnv_Raises([&] { table = CG_RegisterImpactEffects("no_such_root"); });
    EXPECT_FALSE(raised);
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(prints.Saw("Error: FX include file 'no_such_root' not found\n"));
    Write("root_e", {"no_such_include"}, {});
    EXPECT_EQ(CG_RegisterImpactEffects("root_e"), nullptr);
    EXPECT_TRUE(prints.Saw("Error: Unable to build file list for 'root_e'\n"));
}

// Start-up loads the map's table by the map's base name, shutdown forgets it; a broken table
// drops the start-up.
TEST_F(CgImpactEffectsTest, StartUpLoadsTheMapsTableOrDrops)
{
    const int mark = Hunk_GetMarkHigh();
    harness.Init(0);
    const ImpactFx *table = CG_GetImpactEffects();
    EXPECT_NE(table, nullptr);
    harness.Shutdown();
    EXPECT_EQ(CG_GetImpactEffects(), nullptr);
    // Started again on the map, the client game finds the table it built on the hunk.
    const int used = Hunk_Used();
    harness.Init(0);
    EXPECT_EQ(table, CG_GetImpactEffects());
    harness.Shutdown();
    EXPECT_EQ(used, Hunk_Used());

    // The files are read again once the hunk is cleared, as a map change clears it.
    Hunk_ClearToMarkHigh(mark);
    Write(kSampleMapName, {"no_such_include"}, {});
    EXPECT_TRUE(EngineEnv_Raises([&] { harness.Init(0); }));
    EXPECT_NE(std::string(com_errorMessage).find("Error reading CSV files in the fx directory to identify impact effects"),
              std::string::npos);
    EngineEnv_ClearPendingError();
    harness.Shutdown();
    EXPECT_EQ(CG_GetImpactEffects(), nullptr);
}

} // namespace
