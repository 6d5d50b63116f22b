/*
 * Writes material, technique set, technique and image files into the test's game folder, loads
 * them by name and compares the records and the printed text with what the files say. All the
 * files a material needs have to be on disk before the load call.
 * RendererTest_SetLoadForRenderer(true) has to come before it too, or the load stops at flags and
 * contents and builds no set, textures or states. Material_Load reads a file directly, while
 * Material_Register also keeps the record in the run-time tables, which is what the hunk tests at
 * the end depend on.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "database/db_assettypes.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "gfx_d3d/r_material_pass_load_obj.h"
#include "gfx_d3d/r_statemap.h"
#include "gfx_d3d/r_utils.h"
#include "r_material_files_support.h"
#include "support/engine_env.h"
#include "support/xmodel_writer.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "xanim/xmodel.h"

namespace {

class MaterialLoadTest : public MaterialFilesTest {
protected:
    // The file name carries no type prefix: "materials/floor" serves both "wc/floor" and
    // "mc/floor". The prefix in the name given to the loader picks the material type, which then
    // decides flags such as 0x2 and the line read from the technique information.
    void WriteMaterial(const std::string &fileName, const MaterialFileWriter &writer)
    {
        Write("materials/" + fileName, writer.Bytes());
    }
    // A lit world set: "lit" and "unlit" use the simple technique.
    void WriteLitWorldSet()
    {
        // The three files refer to one another by name: the set names this technique, and
        // LitFloor() names the set and the image. A test that loads a lit material calls this
        // before the load.
        WriteSimpleTechnique();
        WriteImage("floor_col");
        WriteTechniqueSet("lit_simple", {{{"lit", "unlit"}, "simple"}});
    }
    // Returns the writer by value, so a test can change single fields before the bytes are made,
    // as the character test does with the name and game flags. The two state words come to 0x4112
    // and 0xD, and the tests expect them unchanged in the state table.
    static MaterialFileWriter LitFloor()
    {
        // Cull None, source One, destination Zero, blend Add; depth write on, depth test LessEqual.
        return MaterialFileWriter()
            .Name("floor")
            .TechniqueSet("lit_simple")
            .GameFlags(0x2)
            .SortKey(7)
            .SurfaceFlags(0x00300000)
            .Contents(0x1)
            .StateBits(0x4000 | 0x2 | 0x10 | 0x100, 0x1 | 0xC)
            .Texture("colorMap", 0x0B, 2, "floor_col")
            .Texture("unusedMap", 0x1, 28, "")
            .Constant("colorTint", 1, 0.5f, 0.25f, 1);
    }
};

// With the renderer switch left off, the loader fills in the info block and leaves textures,
// constants, technique set and states empty. Neither the set "never_read" nor the image
// "crate_col" exists as a file, so a loader that tried to open them would print an error and break
// the last check on the capture.
TEST_F(MaterialLoadTest, TheServerReadsFlagsAndContentsOnly)
{
    WriteMaterial("crate", MaterialFileWriter()
                               .Name("crate")
                               .TechniqueSet("never_read")
                               .GameFlags(0x2 | 0x10)
                               .SortKey(5)
                               .Atlas(2, 3)
                               .SurfaceFlags(0x00500080)
                               .Contents(0x21)
                               .Texture("colorMap", 1, 2, "crate_col")
                               .Constant("colorTint", 1, 1, 1, 1));
    EnginePrintCapture prints;
    Material *material = Material_Load("mc/crate", 0);
    ASSERT_NE(material, nullptr) << prints.Text();
    EXPECT_STREQ(material->info.name, "mc/crate");
    EXPECT_EQ(material->info.surfaceFlags, 0x00500080u);
    EXPECT_EQ(material->info.contents, 0x21u);
    // The surface type sits from bit 20 upward: 0x00500080 >> 20 is 5. The mask sets the bit one
    // below the type, 1 << (5 - 1) = 0x10, and layerSurfaceTypes keeps the 5 itself in its low
    // bits.
    EXPECT_EQ(material->info.surfaceTypeMask, 1u << 4);
    EXPECT_EQ(material->info.layerSurfaceTypes, 5u | (1u << 29));
    EXPECT_EQ(material->info.gameFlags, 0x10u | 0x1u) << "0x2 only for world types; surface flag 0x80 sets 0x1";
    EXPECT_EQ(material->info.atlasRows, 2);
    EXPECT_EQ(material->textureCount, 0);
    EXPECT_EQ(material->constantCount, 0);
    EXPECT_EQ(material->techniqueSet, nullptr);
    // 0xff marks a technique type without a state entry. Zero could not do that, since it is a
    // valid index into the state table.
    for (uint8_t entry : material->stateBitsEntry)
        EXPECT_EQ(entry, 0xff);
    EXPECT_EQ(material->cameraRegion, CAMERA_REGION_NONE);
    EXPECT_FALSE(prints.Saw("ERROR")) << prints.Text();

    EXPECT_EQ(Material_Load("mc/nothere", 0), nullptr);
    EXPECT_TRUE(prints.Saw("^1ERROR: Couldn't find material 'nothere'\n"));
    // The capture still holds the message about 'nothere'. It is emptied so that the comparison
    // with no text at all speaks for "$quiet" alone.
    prints.Clear();
    EXPECT_EQ(Material_Load("$quiet", 0), nullptr);
    EXPECT_EQ(prints.Text(), "") << "a missing '$' material prints nothing";
}

// Most cases start from one well-formed file and change a single header field, so the expected
// message can be traced to that field. The others cut the file short, drop its last byte or leave
// it empty. A refusal is a null return together with a message that names the material without its
// prefix.
TEST_F(MaterialLoadTest, DamagedFilesAreRefusedWithoutReadingPastThem)
{
    RendererTest_SetLoadForRenderer(true);
    const std::string good = MaterialFileWriter().Name("bad").Texture("colorMap", 1, 2, "img").Bytes();
    // Returns a patched copy and leaves the good bytes alone, so the cases do not build on one
    // another.
    auto with = [&](int offset, uint32_t value) {
        std::string bytes = good;
        MaterialFile_PutU32(bytes, offset, value);
        return bytes;
    };
    // The technique-set name is the last text of a file without tables: cut, it runs off the end.
    std::string unterminated = MaterialFileWriter().Name("bad").Bytes();
    unterminated.pop_back();
    std::string sortKey = good;
    // Sort keys run from 0 to 63 because the draw-surface key stores them in six bits, 58 to 63.
    // So 64 is the smallest value that has to be refused.
    sortKey[MATERIAL_FILE_SORT_KEY] = 64;
    // The offsets probe the edges. good.size() points just past the last byte, and good.size() - 4
    // starts inside the file but leaves no room for a whole texture entry. 0xFFFFFFF0 tests for
    // wraparound: adding 0x10 to it in 32 bits gives 0, so a bounds check on a wrapped sum could
    // take the table for one inside the file.
    const struct {
        std::string bytes;
        const char *message;
    } cases[] = {
        {good.substr(0, 0x40), "^1ERROR: material 'bad' is too short for its header\n"},
        {with(MATERIAL_FILE_NAME_OFFSET, 0x7FFFFFFF), "^1ERROR: material 'bad' has a name outside the file\n"},
        {unterminated, "^1ERROR: material 'bad' has a technique set name outside the file\n"},
        {with(MATERIAL_FILE_TECHSET_OFFSET, static_cast<uint32_t>(good.size())),
         "^1ERROR: material 'bad' has a technique set name outside the file\n"},
        {sortKey, "^1ERROR: material 'bad' has a sort key of 64 or more\n"},
        {with(MATERIAL_FILE_TEXTURES_OFFSET, static_cast<uint32_t>(good.size() - 4)),
         "^1ERROR: material 'bad' has a texture table outside the file\n"},
        {with(MATERIAL_FILE_TEXTURES_OFFSET, 0xFFFFFFF0u), "^1ERROR: material 'bad' has a texture table outside the file\n"},
        {with(MATERIAL_FILE_TEXTURE_COUNT, 0x0000FFFFu), "^1ERROR: material 'bad' has more than 255 textures or constants\n"},
        {"", "^1ERROR: material 'bad' has zero length\n"},
    };
    // The same file is overwritten for each case, so the test calls Material_Load:
    // Material_Register would look the name up in its tables first. The capture is made anew in
    // the loop, so a message from an earlier case cannot satisfy a later one.
    for (const auto &c : cases) {
        Write("materials/bad", c.bytes);
        EnginePrintCapture prints;
        EXPECT_EQ(Material_Load("mc/bad", 0), nullptr) << c.message;
        EXPECT_TRUE(prints.Saw(c.message)) << c.message << " / " << prints.Text();
    }
}

TEST_F(MaterialLoadTest, ALitWorldMaterialBuildsItsStatesArgumentsAndDeclaration)
{
    RendererTest_SetLoadForRenderer(true);
    WriteLitWorldSet();
    WriteMaterial("floor", LitFloor());
    // The names stand in order of material type: first the general one, then the one for "mc/",
    // then the one for "wc/". Only the third is filled in, so a loader that read the wrong line
    // for a world material would not find "wc_lit_simple".
    WriteMaterialTechInfo(m_gameDir.Path(), "wc/floor", {"", "", "wc_lit_simple"});
    EnginePrintCapture prints;
    Material *material = Material_Register("wc/floor", 0, true, -1);
    ASSERT_NE(material, nullptr) << prints.Text();
    EXPECT_EQ(Material_Register("wc/floor", 0, true, -1), material) << "registered once";
    EXPECT_EQ(rgp.materialCount, 1);
    ASSERT_NE(material->techniqueSet, nullptr);
    EXPECT_STREQ(material->techniqueSet->name, "wc_lit_simple");
    EXPECT_EQ(material->info.gameFlags & 0x2, 0x2u) << "world types keep 0x2";
    // Lit and unlit share one pass state: the source passed through the default map.
    EXPECT_EQ(material->stateEntryCount, 1);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_LIT], 0);
    EXPECT_EQ(material->stateBitsEntry[2], 0);
    EXPECT_EQ(material->stateBitsEntry[TECHNIQUE_EMISSIVE], 0xff);
    EXPECT_EQ(material->stateTable[0].bits[0], 0x4000u | 0x2 | 0x10 | 0x100);
    EXPECT_EQ(material->stateTable[0].bits[1], 0xDu);
    EXPECT_EQ(material->stateSummary, 0x8 | 0x10);
    EXPECT_EQ(material->cameraRegion, 0);
    // LitFloor() asks for sort key 7, so the 4 shows that the loader replaces the file's value for
    // this kind of material.
    EXPECT_EQ(material->info.sortKey, 4) << "opaque lit materials take sort key 4";
    // Textures: the semantic-28 entry is gone; filter 3 becomes 4 with 0x10 for 0x8.
    ASSERT_EQ(material->textureCount, 1);
    EXPECT_EQ(material->textureTable[0].nameHash, R_HashStringNoCase("colorMap", 0));
    // The file's 0x0B splits into filter 3 and the flag 0x8. The filter turns into 4 and the flag
    // into 0x10, and 4 | 0x10 is 0x14.
    EXPECT_EQ(material->textureTable[0].samplerState, 0x14);
    EXPECT_EQ(material->textureTable[0].nameStart, 'c');
    EXPECT_EQ(material->textureTable[0].nameEnd, 'p');
    ASSERT_EQ(material->constantCount, 1);
    EXPECT_STREQ(material->constantTable[0].name, "colorTint");
    EXPECT_EQ(material->constantTable[0].literal[1], 0.5f);
    // The lit pass: its matrix per primitive, the material's texture and constant rarely.
    const MtlPass &pass = material->techniqueSet->techniques[TECHNIQUE_LIT]->passArray[0];
    // The argument array holds the per-primitive arguments first and the rarely updated ones last.
    // That is why args[0] is the matrix here, with the texture and the constant behind it.
    EXPECT_EQ(pass.argCountPerPrim, 1);
    EXPECT_EQ(pass.argCountRarely, 2);
    EXPECT_EQ(pass.args[0].u.codeConst.index, 233);
    ASSERT_NE(pass.vertexDecl, nullptr);
    EXPECT_EQ(pass.vertexDecl->streamCount, 1);
    EXPECT_EQ(pass.vertexDecl->routing[0], 0);
    EXPECT_EQ(pass.vertexDecl->routing[1], 0);
    for (void *layout : pass.vertexDecl->layouts)
        EXPECT_NE(layout, nullptr) << "every vertex format carries the position";
    EXPECT_NE(pass.vertexShader->prog.vs, nullptr);
    EXPECT_NE(material->techniqueSet->techniques[TECHNIQUE_LIT]->flags & TECHNIQUE_FLAG_USES_DEPTH, 0);
    EXPECT_EQ(Material_GetPrepassClass(material), MTL_PREPASS_NONE);
}

TEST_F(MaterialLoadTest, ACharacterMaterialTakesItsSetFromItsTechniqueInformation)
{
    RendererTest_SetLoadForRenderer(true);
    WriteLitWorldSet();
    // Writes the set file again under the same name, replacing the group of lit and unlit with one
    // for lit alone.
    WriteTechniqueSet("lit_simple", {{{"lit"}, "simple"}});
    MaterialFileWriter writer = LitFloor();
    writer.Name("x").GameFlags(0);
    WriteMaterial("x", writer);
    EnginePrintCapture prints;
    // The first attempt has to fail cleanly: the same name loads a few lines further down, once
    // the technique information exists. The message spells the slash of "mc/x" as '~', as the file
    // name does.
    EXPECT_EQ(Material_Load("mc/x", 0), nullptr) << "no technique information: no set";
    EXPECT_TRUE(prints.Saw("ERROR: Couldn't open materialTechInfo file 'mc~x'\n")) << prints.Text();
    WriteMaterialTechInfo(m_gameDir.Path(), "mc/x", {"", "mc_lit_simple"});
    Material *material = Material_Load("mc/x", 0);
    ASSERT_NE(material, nullptr) << prints.Text();
    EXPECT_STREQ(material->info.name, "mc/x");
    EXPECT_STREQ(material->techniqueSet->name, "mc_lit_simple");
    // Without the constant the pixel shader reads, the material is abandoned.
    writer.Name("y");
    MaterialFileWriter bare = MaterialFileWriter().Name("y").TechniqueSet("lit_simple").Texture("colorMap", 1, 2, "floor_col");
    WriteMaterial("y", bare);
    // Only the first, general line is given. A type whose own line is empty or absent falls back
    // to it, so this "mc/" material still gets its set and the load reaches the check for the
    // constant.
    WriteMaterialTechInfo(m_gameDir.Path(), "mc/y", {"mc_lit_simple"});
    prints.Clear();
    EXPECT_EQ(Material_Load("mc/y", 0), nullptr);
    EXPECT_TRUE(prints.Saw("material 'mc/y' using technique 'simple' from techniqueSet 'mc_lit_simple' doesn't "
                           "expose a 'colorTint' constant\n"))
        << prints.Text();
}

TEST_F(MaterialLoadTest, ClearingTheHunkEmptiesTheRunTimeTables)
{
    WriteMaterial("crate", MaterialFileWriter().Name("crate").Contents(0x21));
    ASSERT_NE(Material_Register("mc/crate", 0, true, -1), nullptr);
    EXPECT_EQ(rgp.materialCount, 1);
    // Registered materials lie on the hunk, so clearing it has to empty the tables that point at
    // them. If an entry stayed behind, the next registration would return a pointer into released
    // memory instead of reading the file again.
    Hunk_Clear();
    Material *again = Material_Register("mc/crate", 0, true, -1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->info.contents, 0x21u);
    EXPECT_EQ(rgp.materialCount, 1) << "the records of the cleared hunk are gone from the tables";

    // Records made after a reset of the tables, while the hunk they lie on stays, go with it too.
    Material_ResetRegistry();
    ASSERT_NE(Material_Register("mc/crate", 0, true, -1), nullptr);
    Hunk_Clear();
    ASSERT_NE(Material_Register("mc/crate", 0, true, -1), nullptr);
    EXPECT_EQ(rgp.materialCount, 1) << "the records made after the reset are gone from the tables";
}

// A walk of the tables (the tool commands' material edits go through it) after the hunk is
// cleared must not hand out the records that lay on it: their pages are gone.
TEST_F(MaterialLoadTest, AWalkAfterAHunkClearFindsNoReleasedRecord)
{
    RendererTest_SetLoadForRenderer(true);
    WriteLitWorldSet();
    WriteMaterial("floor", LitFloor());
    WriteMaterialTechInfo(m_gameDir.Path(), "mc/floor", {"mc_lit_simple"});
    ASSERT_NE(Material_Register("mc/floor", 0, true, -1), nullptr);
    // The inner lambda captures nothing, because it has to convert to the plain function pointer
    // that the walks take. The counter travels through the void pointer instead.
    const auto count = [](void (*walk)(void (*)(XAssetHeader, void *), void *)) {
        int seen = 0;
        walk([](XAssetHeader, void *counter) { ++*static_cast<int *>(counter); }, &seen);
        return seen;
    };
    // Both walks have to find one record before the clear. Without that, the zeros afterwards
    // would prove nothing.
    ASSERT_EQ(count(R_EnumMaterials), 1);
    ASSERT_EQ(count(R_EnumTechniqueSets), 1);
    Hunk_Clear();
    EXPECT_EQ(count(R_EnumMaterials), 0);
    EXPECT_EQ(count(R_EnumTechniqueSets), 0);
}

// A companion is loaded by name in its turn, so a material that names itself would send the loader
// round without end. The link is dropped with an error and the material itself still loads. This
// also holds with the renderer switch off.
TEST_F(MaterialLoadTest, ACompanionNamingItselfEndsTheChain)
{
    WriteMaterial("self", MaterialFileWriter().Name("self").Companion("self").Contents(4));
    EnginePrintCapture prints;
    Material *material = Material_Load("mc/self", 0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->companionMaterial, nullptr);
    EXPECT_TRUE(prints.Saw("^1ERROR: material 'mc/self' is its own companion\n")) << prints.Text();
}

// The name is put together layer by layer. The type prefix and the hash at the end go away, and
// each layer's digit becomes its position: "t0c0" as the second layer turns into "t1c1", and "add"
// as the third into "a2c2". The vertex format follows from the layers and their normal maps: two
// layers with one normal map give 1, three layers with two give 4.
TEST(LayeredMaterials, LayerCodesTakeTheirLayerDigit)
{
    const char *sets[] = {"wc_lit_b0c0n0_1a2b3c4d", "wc_lit_t0c0_1a2b3c4d"};
    char name[64];
    int format = -1;
    ASSERT_TRUE(Material_LayeredTechniqueSetName(sets, 2, name, sizeof(name), &format));
    EXPECT_STREQ(name, "lit_b0c0n0_t1c1");
    EXPECT_EQ(format, 1);
    const char *normals[] = {"wc_lit_sm_b0c0n0_1a2b3c4d", "lit_r0c0n0_1a2b3c4d", "wq_unlit_add_1a2b3c4d"};
    ASSERT_TRUE(Material_LayeredTechniqueSetName(normals, 3, name, sizeof(name), &format));
    EXPECT_STREQ(name, "lit_sm_b0c0n0_r1c1n1_a2c2");
    EXPECT_EQ(format, 3 + 1) << "two layers expect normal maps";
    const char *plain[] = {"wc_lit_q0c0_1a2b3c4d"};
    EXPECT_FALSE(Material_LayeredTechniqueSetName(plain, 1, name, sizeof(name), &format));
}

// The loose model's collision surfaces take flags and contents from their "mc/" materials.
class LooseModelMaterials : public MaterialFilesTest {};

// Fits the hunk to the allocator signature that XModelPrecache takes. The memory belongs to the
// hunk, so the test frees nothing itself.
void *ModelAlloc(int size)
{
    return Hunk_Alloc(size, "LooseModelMaterials", TRACK_RENDERER_MODELS);
}

TEST_F(LooseModelMaterials, CollisionSurfacesReadTheirMaterialFiles)
{
    XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/");
    // The contents add up to 0x22000004. Taking away 0x20000000 and 0x4 leaves the 0x2000000
    // expected of the first surface.
    Write("materials/flesh", MaterialFileWriter().Name("flesh").SurfaceFlags(0x00700000).Contents(0x2000004 | 0x20000000).Bytes());
    XModel *model = XModelPrecache(XModelFixture::kModel, ModelAlloc, ModelAlloc);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(XModelBad(model));
    ASSERT_EQ(model->collSurfCount, 2);
    EXPECT_EQ(model->collSurfs[0].contents, 0x2000000) << "the loader drops 0x20000000 and 0x4";
    EXPECT_EQ(model->collSurfs[1].surfFlags, 0x00700000);
}

TEST(MaterialTechniqueSets, AMaterialWithoutASetIsNamedInTheReport)
{
    // The capture has to exist before the call, which reports the absent set through an assertion
    // and then returns null. The braces on the material zero its technique set pointer, which is
    // the condition under test.
    EngineAssertCapture asserts;
    Material material{};
    material.info.name = "wall_plain";
    EXPECT_EQ(Material_GetTechniqueSet(&material), nullptr);
    EXPECT_TRUE(asserts.Saw("material 'wall_plain' missing techset. If you are building fastfile, check Launcher"))
        << asserts.Text();
}

} // namespace
