/*
 * Exercises the text commands that change assets of a running game, along with the float graphs
 * kept beside them. A command is routed by its first word to the code for that asset type, which
 * answers with a printed line, so many checks compare captured output. The fixture starts a file
 * system over loose files and empties the pending commands and the graph registry, because both
 * are process-wide and would carry over between tests. The material test works on renderer globals
 * and must undo its own changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_gdt.h"
#include "qcommon/com_graph_float.h"
#include "support/files_test_support.h"
#include "support/xmodel_writer.h"
#include "xanim/xmodel.h"

namespace {

class GdtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fs.Begin({.looseFiles = true});
        GDT_ClearPendingCommands();
        GraphFloat_Shutdown();
    }
    void TearDown() override
    {
        // Graphs registered by a test count toward the registry's limit until this call, so
        // leaving them would make a later test run out of room early.
        GraphFloat_Shutdown();
        m_fs.Stop();
    }
    void WriteGraph(const std::string &name, const std::string &text) { m_fs.Write("main_shared/" + name, text); }

    FilesTestFileSystem m_fs;
};

} // namespace

TEST_F(GdtTest, CommandsGoToTheOwnerOfTheirAssetType)
{
    struct Case {
        const char *command;
        const char *print;
    };
    // The asset type is cut off before the rest is echoed: "physpreset crate mass 5" reports
    // "crate mass 5". It is matched ignoring case, as RUMBLE shows, and an unknown type gets a
    // message of its own.
    const Case cases[] = {
        {"flametable fire_a", "GDT CMD: fire_a Failed!\n"},
        {"physpreset crate mass 5", "GDT CMD: crate mass 5 OK!\n"},
        {"RUMBLE heavy", "GDT CMD: heavy OK!\n"},
        {"zbarrier window_a", "GDT CMD: window_a OK!\n"},
        {"bulletweapon ak47_mp damage 5", "GDT CMD: ak47_mp damage 5 Failed!\n"}, // no weapon is loaded
        {"material mc/none\\LM4_Float_tint_x\\1", "GDT CMD: mc/none\\LM4_Float_tint_x\\1 Failed!\n"},
        {"nosuch thing 1", "Unknown GDT CMD: thing 1 for asset type nosuch\n"},
    };
    for (const Case &c : cases) {
        // A fresh capture per case keeps Text() down to the output of one command, which the exact
        // comparison needs.
        FilesPrintCapture prints;
        GDT_RunCommand(c.command);
        EXPECT_EQ(c.print, prints.Text()) << c.command;
    }
}

TEST_F(GdtTest, PendingCommandsRunOnceInOrder)
{
    for (int i = 0; i < GDT_PENDING_MAX; ++i)
        EXPECT_TRUE(GDT_QueueCommand(("rumble r" + std::to_string(i)).c_str()));
    EXPECT_FALSE(GDT_QueueCommand("rumble extra")) << "the list holds four";
    FilesPrintCapture prints;
    EXPECT_TRUE(GDT_RunPendingCommands());
    EXPECT_EQ("GDT CMD: r0 OK!\nGDT CMD: r1 OK!\nGDT CMD: r2 OK!\nGDT CMD: r3 OK!\n", prints.Text());
    // The capture still holds the first run's four lines, so a count of 4 rather than 8 proves
    // that the first run emptied the list.
    GDT_RunPendingCommands();
    EXPECT_EQ(4, prints.Count("OK!"));
}

TEST_F(GdtTest, ModelLodDistances)
{
    XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/");
    XModel *model = R_RegisterModel(XModelFixture::kModel);
    ASSERT_FALSE(XModelBad(model));
    ASSERT_EQ(1, model->numLods);
    // The argument is split at backslashes into model, key and value. Spaces around the parts are
    // dropped and the key is matched ignoring case.
    EXPECT_TRUE(GDT_UpdateModelLod("twobone \\ HIGHlodDIST \\ 512.5"));
    EXPECT_EQ(512.5f, model->lodInfo[0].dist);
    // The result says whether the model and level were found, not whether the distance changed: -3
    // returns true and leaves 512.5 in place.
    EXPECT_TRUE(GDT_UpdateModelLod("twobone\\highLodDist\\-3")) << "a level that exists succeeds";
    EXPECT_EQ(512.5f, model->lodInfo[0].dist) << "only positive distances are taken";
    EXPECT_FALSE(GDT_UpdateModelLod("twobone\\mediumLodDist\\100")) << "the model has one level";
    EXPECT_FALSE(GDT_UpdateModelLod("twobone\\farLodDist\\100"));
    EXPECT_FALSE(GDT_UpdateModelLod("unloaded\\highLodDist\\100"));
    // Exactly three parts are accepted, so both two and four are refused.
    EXPECT_FALSE(GDT_UpdateModelLod("twobone\\highLodDist"));
    EXPECT_FALSE(GDT_UpdateModelLod("twobone\\highLodDist\\1\\2"));
}

TEST_F(GdtTest, AMaterialConstantChangeReachesTheRegisteredMaterialsThatNameIt)
{
    struct Entry {
        const char *name;
        const char *constants[2];
        Material material{};
        MtlConstantEntry table[2]{};
        int slot = -1;
    };
    const bool needSort = rg.needSortMaterials;
    // In a blend, the first part uses the plain constant name and a later part adds its position.
    // For "*(mc/moss:mc/rock)", moss owns "tint" and rock owns "tint1".
    Entry entries[] = {{"mc/rock", {"tint", "gloss"}}, {"*(mc/moss:mc/rock)", {"tint", "tint1"}},
                       {"mc/sand", {"tint", nullptr}}};
    for (Entry &e : entries) {
        e.material.info.name = e.name;
        for (const char *constant : e.constants) {
            if (!constant)
                continue;
            // constantCount serves as both the next free index and the final length, so mc/sand,
            // whose second name is null, ends with a count of 1.
            MtlConstantEntry &entry = e.table[e.material.constantCount++];
            std::strncpy(entry.name, constant, sizeof(entry.name));
            entry.nameHash = R_HashStringNoCase(constant, 0);
        }
        e.material.constantTable = e.table;
        // Finding no material is the expected result here; the slot handed back is where the
        // material goes, and it is kept for the cleanup.
        ASSERT_FALSE(Material_FindHashIndex(e.name, &e.slot));
        Material_AddToHash(&e.material, e.slot);
    }
    // The suffix of LM4_Float_tint_y selects the component: y is literal[1]. The checks below read
    // that element in each table to see which constants were touched.
    EXPECT_TRUE(GDT_UpdateMaterialConstant("rock\\LM4_Float_tint_y\\0.25"));
    EXPECT_FALSE(GDT_UpdateMaterialConstant("grass\\LM4_Float_tint_y\\0.5")) << "no material names it";
    EXPECT_EQ(entries[0].table[0].literal[1], 0.25f) << "its own tint";
    EXPECT_EQ(entries[0].table[1].literal[1], 0.0f) << "another constant";
    EXPECT_EQ(entries[1].table[0].literal[1], 0.0f) << "the blend's first part is moss";
    EXPECT_EQ(entries[1].table[1].literal[1], 0.25f) << "rock is the blend's second part";
    EXPECT_EQ(entries[2].table[0].literal[1], 0.0f);
    // The materials live on this function's stack, so the globals must drop their pointers before
    // it returns. Going backwards matches the sorted list, where the count shrinks from the end.
    for (int i = 2; i >= 0; --i) {
        rg.materialHashTable[entries[i].slot] = nullptr;
        rgp.sortedMaterials[--rgp.materialCount] = nullptr;
    }
    rg.needSortMaterials = needSort;
}

// The wanted name must equal a whole part without its "mc/" prefix, so "rock" does not select
// "mc/rocky". The index of the matching part is appended unless it is 0: sand, at index 2 of its
// blend, turns "tint" into "tint2".
TEST(GdtMaterial, ConstantNameFollowsTheNamePart)
{
    struct Case {
        const char *material;
        const char *wanted;
        const char *selected; // null: no part names it
    };
    const Case cases[] = {
        {"mc/rock", "rock", "tint"},
        {"mc/rocky", "rock", nullptr},
        {"*(mc/rock:mc/moss)", "moss", "tint1"},
        {"*(mc/rock:mc/moss)", "rock", "tint"},
        {"*blend(mc/rock:mc/moss:mc/sand)", "sand", "tint2"},
        {"mc/rock", "grass", nullptr},
    };
    for (const Case &c : cases) {
        char selected[128] = {};
        const bool found = GDT_SelectMaterialConstantName(c.material, c.wanted, "tint", selected, sizeof(selected));
        EXPECT_EQ(c.selected != nullptr, found) << c.material << " " << c.wanted;
        if (c.selected) {
            EXPECT_STREQ(c.selected, selected) << c.material << " " << c.wanted;
        }
    }
}

TEST_F(GdtTest, GraphsLoadEvaluateAndSave)
{
    WriteGraph("graphs/ramp", "GRAPH_FLOAT_FILE\n\n3\n0 0\n0.5 1\n1 0\n");
    GraphFloat *graph = GraphFloat_Register("graphs/ramp");
    ASSERT_NE(nullptr, graph);
    EXPECT_EQ(3, graph->knotCount);
    // 0.75 lies halfway between the knots (0.5, 1) and (1, 0), so linear interpolation gives 0.5.
    EXPECT_EQ(0.5f, GraphFloat_GetValue(graph, 0.75f));
    EXPECT_EQ(graph, GraphFloat_Register("GRAPHS/Ramp")) << "found again ignoring case";
    // An empty or null name yields null quietly, whereas a named file that does not exist raises
    // an error.
    EXPECT_EQ(nullptr, GraphFloat_Register(""));
    EXPECT_EQ(nullptr, GraphFloat_Register(nullptr));

    GraphFloat scaled;
    // Line breaks are not required between the tokens, and the brace after the last announced knot
    // does no harm.
    WriteGraph("graphs/line", "GRAPH_FLOAT_FILE 2 0 0 1 1 }");
    GraphFloat_Load(&scaled, "graphs/line", 3.0f);
    // The scale multiplies the result: 0.5 on the line times 3 is 1.5. It stays out of the saved
    // file, whose last knot is still 1.0000.
    EXPECT_EQ(1.5f, GraphFloat_GetValue(&scaled, 0.5f));

    FilesPrintCapture prints;
    GraphFloat_SaveToFile(&scaled);
    // Written to the game folder of the home path.
    EXPECT_EQ("GRAPH_FLOAT_FILE\n\n2\n0.0000 0.0000\n1.0000 1.0000\n", m_fs.Read("main/graphs/line"));
    EXPECT_TRUE(prints.Saw("GraphFloat_SaveToFile: Successfully saved file ["));
}

TEST_F(GdtTest, MalformedGraphFilesAreDropErrors)
{
    std::string many = "GRAPH_FLOAT_FILE\n33\n";
    for (int i = 0; i < 33; ++i)
        many += "0 0\n";
    struct Case {
        const char *name;
        std::string text;
        const char *error;
    };
    // One rule is broken per file, such as three knots announced with two present, a value of 2, a
    // last position of 0.5, or positions running backwards. In the expected texts the \x15 escape
    // ends at G, which is no hex digit; a letter from A to F there would be absorbed into it.
    const Case cases[] = {
        {"graphs/short", "GRAPH_FLOAT_FILE\n3\n0 0\n1 1\n", "\x15GraphFloat_ParseBuffer: Error parsing graph file [graphs/short]"},
        {"graphs/many", many, "\x15GraphFloat_ParseBuffer: File [graphs/many] has too many knots.  Max is [32]\n"},
        // Knots outside what the evaluator takes are refused here, not asserted on later.
        {"graphs/high", "GRAPH_FLOAT_FILE\n2\n0 0\n1 2\n", "\x15GraphFloat_ParseBuffer: Error parsing graph file [graphs/high]"},
        {"graphs/open", "GRAPH_FLOAT_FILE\n2\n0 0\n0.5 1\n", "\x15GraphFloat_ParseBuffer: Error parsing graph file [graphs/open]"},
        {"graphs/back", "GRAPH_FLOAT_FILE\n3\n0.6 0\n0.2 1\n1 1\n", "\x15GraphFloat_ParseBuffer: Error parsing graph file [graphs/back]"},
        {"graphs/one", "GRAPH_FLOAT_FILE\n1\n1 1\n", "\x15GraphFloat_ParseBuffer: Error parsing graph file [graphs/one]"},
    };
    for (const Case &c : cases) {
        WriteGraph(c.name, c.text);
        GraphFloat graph;
        EXPECT_TRUE(FilesRaises([&] { GraphFloat_Load(&graph, c.name, 1.0f); })) << c.name;
        EXPECT_STREQ(c.error, com_errorMessage) << c.name;
    }
    EXPECT_TRUE(FilesRaises([] { GraphFloat_Register("graphs/missing"); }));
}

TEST_F(GdtTest, EightGraphsAtMost)
{
    for (int i = 0; i < GRAPH_FLOAT_MAX_REGISTERED; ++i) {
        const std::string name = "graphs/g" + std::to_string(i);
        WriteGraph(name, "GRAPH_FLOAT_FILE\n2\n0 0\n1 1\n");
        EXPECT_NE(nullptr, GraphFloat_Register(name.c_str())) << name;
    }
    // This file is as well formed as the other eight, so the null result can only come from the
    // full registry.
    WriteGraph("graphs/ninth", "GRAPH_FLOAT_FILE\n2\n0 0\n1 1\n");
    EXPECT_EQ(nullptr, GraphFloat_Register("graphs/ninth"));
    EXPECT_NE(nullptr, GraphFloat_Register("graphs/g3")) << "registered ones are still found";
}
