/*
 * Checks how a layered collision material, named by the indices of its layers as in "*0_1n",
 * becomes one technique set name, and what a bad one does to the map load. A plain material's file
 * gives its technique set, the lookup table splits that into prefix and code, and the codes are
 * joined bottom layer first with their digits changed to the layer number. The fixture writes such
 * files into a loose-file system, and Names runs a map's materials through the joining.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qcommon/cm_load_obj.h"
#include "qcommon/com_error.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

TEST(CmLayeredMaterials, TechniqueTableLookup)
{
    // The longer prefix has to win: "lit_" also starts this name, but would leave "sm_b0c0n0s0" as
    // the code.
    const LitTechniqueRow *row = CMod_FindLitTechnique("lit_sm_b0c0n0s0");
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ("lit_sm_", row->prefix);
    EXPECT_STREQ("b0c0n0s0", row->code);
    row = CMod_FindLitTechnique("lit_t0c0s0");
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ("lit_", row->prefix);
    row = CMod_FindLitTechnique("unlitdecalblend_multiply");
    ASSERT_NE(nullptr, row);
    // This set is found by its whole name: the row has no prefix and gives the code directly, so a
    // caller must expect a null prefix.
    EXPECT_EQ(nullptr, row->prefix);
    EXPECT_STREQ("m0c0", row->code);
    EXPECT_STREQ("t0c0", CMod_FindLitTechnique("unlit_alphatest")->code);
    for (const char *missing : {"lit_zz", "LIT_B0C0", "", "unlit"})
        EXPECT_EQ(nullptr, CMod_FindLitTechnique(missing)) << missing;
}

namespace {

// A material file naming its technique set at the offset its word at byte 56 holds.
std::string MaterialFile(const char *techniqueSet)
{
    // The word at byte 56 is 64, so the name starts right after these bytes; the '\0' added behind
    // it keeps the name's end inside the file.
    std::string file(64, '\0');
    const uint32_t offset = 64;
    std::memcpy(&file[56], &offset, 4);
    return file + techniqueSet + std::string(1, '\0');
}

class LayeredMaterialTest : public ::testing::Test {
protected:
    void SetUp() override { m_fs.Begin({.looseFiles = true}); }
    void TearDown() override { m_fs.Stop(); }

    void WriteMaterial(const char *name, const std::string &file)
    {
        m_fs.Write(std::string("main_shared/materials/") + name, file);
    }
    // The joined names of a map whose materials are these.
    std::string Names(const std::vector<std::string> &materials)
    {
        BspMapBuilder map;
        for (const std::string &name : materials)
            map.AddMaterial(name, 0, 1);
        BspLoadScope scope;
        scope.LoadImage(map.Write());
        char *names = CMod_LayeredTechniqueNames();
        // Copied first, because the joined names are allocated memory that the caller has to free.
        const std::string text = names;
        Z_Free(names, TRACK_COLLISION_MISC);
        return text;
    }
    bool NamesRaise(const std::vector<std::string> &materials)
    {
        return EngineEnv_Raises([&] { Names(materials); });
    }

    FilesTestFileSystem m_fs;
};

} // namespace

TEST_F(LayeredMaterialTest, LayersJoinTheirCodesWithTheLayerDigits)
{
    WriteMaterial("base", MaterialFile("lit_b0c0"));
    WriteMaterial("bumpy", MaterialFile("lit_b0c0n0"));
    WriteMaterial("sm", MaterialFile("lit_sm_r0c0"));
    WriteMaterial("add", MaterialFile("unlit_add"));
    WriteMaterial("odd", MaterialFile("lit_x0c0"));
    // At 40 bytes this file ends before the word at byte 56, so it can give no technique set.
    WriteMaterial("short", std::string(40, '\0'));
    WriteMaterial("long", MaterialFile("lit_b0c0n0s0o0v0"));
    // Materials 0..6 as written above; the layered ones refer to them by index.
    const std::vector<std::string> base = {"base", "bumpy", "sm", "add", "odd", "short", "long"};
    auto with = [&](std::vector<std::string> layered) {
        std::vector<std::string> all = base;
        all.insert(all.end(), layered.begin(), layered.end());
        return all;
    };
    // In "*0_1n" material 0 is the bottom layer and material 1 lies on it; the n says that this
    // layer has a normal map. lit_b0c0 starts the name, and the b0c0n0 of layer 1 becomes _b1c1n1.
    EXPECT_EQ("lit_b0c0_b1c1n1", Names(with({"*0_1n"})));
    EXPECT_EQ("lit_b0c0_b1c1n1|lit_sm_r0c0_b1c1_b2c2", Names(with({"*2_0_0", "*0_1n", "*0_1n"})))
        << "sorted, each once";
    EXPECT_EQ("lit_b0c0_a1c1", Names(with({"*_3"}))) << "a missing index is material 0";
    EXPECT_EQ("", Names(with({"*0_4", "*5_0", "*0_1x", "*0n"}))) << "unknown sets and malformed names add nothing";
    {
        // An n that disagrees with the layer's code, in either direction, prints a line and leaves
        // the name out without raising an error.
        EnginePrintCapture prints;
        EXPECT_EQ("", Names(with({"*0_1", "*1n_0n"})));
        EXPECT_TRUE(prints.Saw("material '*0_1' was not expected to have a normal map... recompile the bsp to fix"));
        EXPECT_TRUE(prints.Saw("material '*1n_0n' was expected to have a normal map"));
    }

    // With one layered material added the valid indices are 0 to 7, so 9 is refused. The layer
    // digit is '0' plus the layer number and runs on through the character table: layer 10 is ':'
    // and layer 17 is 'A'. The name quoted in the last row has 20 layers, 4 + 20 * 12 + 19 = 263
    // characters.
    const struct {
        const char *layered;
        const char *error;
    } errors[] = {
        {"*3_0", "material 'add' uses an invalid blend for the bottom layer of a layered material... recompile the bsp "
                 "to fix\n"},
        {"*0_2",
         "opaque material 'sm' is not the bottom-most layer in a layered material... recompile the bsp to fix\n"},
        {"*0_9", "\x15" "CMod_ConvertLayeredMaterials: bad material index 9 in '*0_9'"},
        {"*6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n_6n",
         "technique set name lit_b0c0n0s0o0v0_b1c1n1s1o1v1_b2c2n2s2o2v2_b3c3n3s3o3v3_b4c4n4s4o4v4_b5c5n5s5o5v5_"
         "b6c6n6s6o6v6_b7c7n7s7o7v7_b8c8n8s8o8v8_b9c9n9s9o9v9_b:c:n:s:o:v:_b;c;n;s;o;v;_b<c<n<s<o<v<_b=c=n=s=o=v=_"
         "b>c>n>s>o>v>_b?c?n?s?o?v?_b@c@n@s@o@v@_bAcAnAsAoAvA_bBcBnBsBoBvB_bCcCnCsCoCvC is too long"},
    };
    // The layers come from the map's material lump and files: each error drops the map load.
    for (const auto &e : errors) {
        EXPECT_TRUE(NamesRaise(with({e.layered}))) << e.layered;
        EXPECT_STREQ(e.error, com_errorMessage);
        EXPECT_EQ(ERR_DROP, Com_GetErrorCode()) << e.layered;
    }
    // A material file that is absent raises an error, while the 40-byte one above only adds no
    // name.
    EXPECT_TRUE(NamesRaise({"missing", "*0"}));
    EXPECT_STREQ("missing material 'missing'\n", com_errorMessage);
    EXPECT_EQ(ERR_DROP, Com_GetErrorCode());
}

TEST_F(LayeredMaterialTest, ABadLayeredMaterialDropsTheMapLoad)
{
    WriteMaterial("add", MaterialFile("unlit_add"));
    BspMapBuilder map = BspMapBuilder::Room();
    // Clearing the entry wipes what a shorter name would leave of the old one, but the contents
    // too, so they are set again below.
    map.materials[0] = {};
    std::strcpy(map.materials[0].material, "add");
    map.materials[0].contentFlags = 1;
    map.AddMaterial("*0_0", 0, 0);
    BspLoadScope scope;
    EXPECT_TRUE(EngineEnv_Raises([&] { scope.LoadMap(map.Write()); }));
    EXPECT_STREQ("material 'add' uses an invalid blend for the bottom layer of a layered material... recompile the "
                 "bsp to fix\n",
                 com_errorMessage);
    EXPECT_EQ(ERR_DROP, Com_GetErrorCode());
    EXPECT_EQ(0, cm.isInUse);
}

TEST(CmLayeredMaterials, LibraryOnlyFromAnAbsoluteDevelopmentFolder)
{
    char path[256] = "untouched";
    EXPECT_FALSE(CMod_ConversionLibraryPath(nullptr, path, sizeof(path)));
    EXPECT_FALSE(CMod_ConversionLibraryPath("..", path, sizeof(path)));
    EXPECT_FALSE(CMod_ConversionLibraryPath("game", path, sizeof(path)));
    EXPECT_FALSE(CMod_ConversionLibraryPath("", path, sizeof(path)));
    ASSERT_TRUE(CMod_ConversionLibraryPath("/dev/game", path, sizeof(path)));
    EXPECT_STREQ("/dev/game/deffiles/vorm.dll", path);
}

TEST_F(LayeredMaterialTest, WithoutTheLibraryTheLoadGoesOn)
{
    WriteMaterial("base", MaterialFile("lit_b0c0"));
    BspMapBuilder map = BspMapBuilder::Room();
    map.materials[0] = {};
    std::strcpy(map.materials[0].material, "base");
    map.materials[0].contentFlags = 1;
    map.AddMaterial("*0_0", 0, 0);
    BspLoadScope scope;
    StdoutCapture out;
    scope.LoadMap(map.Write());
    // The message includes the folder, so with the variable set only its start can be compared.
    const std::string expected = std::getenv("XQ_PROJECT_GAMEDIR")
                                     ? "ERROR: Can't load"
                                     : "ERROR: Can't load <XQ_PROJECT_GAMEDIR not set>/deffiles/vorm.dll";
    EXPECT_NE(std::string::npos, out.Text().find(expected));
    EXPECT_EQ(1, cm.isInUse);
}
