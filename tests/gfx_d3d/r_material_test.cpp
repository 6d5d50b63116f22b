/*
 * Checks the run-time material table and what hangs on it: lookup by name, copies of the default
 * material, layered names, aliases, draw order, the constant tweak and the table's limit.
 * Insertion takes two steps: Material_FindHashIndex reports that a name is absent and gives the
 * slot for it, and Material_AddToHash then fills that slot. The table keeps pointers to the
 * records, so a record has to outlive its use there. The last fixture adds technique information
 * files and checks how a material's type and name lead to a technique set.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_techinfo.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"
#include "support/files_test_support.h"

namespace {

// Run-time materials (no fast files) over a default material with one texture entry.
class MaterialRegistry : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_fs.Begin({.looseFiles = true});
        // The record is a plain member without an initialiser, so it holds arbitrary bytes until
        // this call. It has to come before the fields are set, and before the record is copied for
        // other materials.
        std::memset(&m_default, 0, sizeof(m_default));
        m_default.info.name = "$default";
        m_default.textureCount = 1;
        m_default.textureTable = &m_defaultTexture;
        int slot;
        // The slot is valid only for this name and only until something else goes into the table,
        // so the insertion follows at once. The default material counts as an entry, which is why
        // later counts are one higher than the materials a test adds.
        ASSERT_FALSE(Material_FindHashIndex("$default", &slot));
        Material_AddToHash(&m_default, slot);
        rgp.defaultMaterial = &m_default;
    }
    void TearDown() override
    {
        RendererTest::TearDown();
        m_fs.Stop();
    }

    FilesTestFileSystem m_fs;
    // The registry points at this record, and the record at the texture entry below. As members
    // they stay in place until TearDown has run.
    Material m_default;
    MtlTextureEntry m_defaultTexture = {};
};

TEST_F(MaterialRegistry, MissingMaterialGetsAWarningAndADefaultCopy)
{
    EnginePrintCapture prints;
    Material *material = Material_Register("mc/missing", 0, true, -1);
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(prints.Saw("WARNING: Could not find material 'mc/missing'\n")) << prints.Text();
    EXPECT_STREQ(material->info.name, "mc/missing");
    // The copy has the default's contents but a name and a record of its own, so it does not count
    // as the default. That also lets the second registration find it by name without printing the
    // warning again.
    EXPECT_FALSE(Material_IsDefault(material));
    EXPECT_EQ(Material_Register("mc/missing", 0, true, -1), material);
    EXPECT_EQ(prints.Count("Could not find material"), 1);
    EXPECT_EQ(Material_Register("", 0, true, -1), &m_default);
    // Forcing the default comes before the lookup by name: even "mc/missing", which has its own
    // record by now, gives the default itself.
    Material_SetForceDefault(true);
    EXPECT_EQ(Material_Register("mc/missing", 0, true, -1), &m_default);
}

TEST_F(MaterialRegistry, DuplicateOverAnExistingMaterialKeepsItsPlaces)
{
    Material *first = Material_Duplicate(&m_default, "first");
    Material *second = Material_Duplicate(&m_default, "second");
    const uint16_t hashIndex = first->info.hashIndex;
    // Bits 32 to 43 of the draw-surface key hold the material's place in the sorted list. Together
    // with the hash index and the name pointer, they tie the record to the tables, so copying over
    // it must leave all three alone.
    const uint64_t sortedIndex = first->info.drawSurf & (0xFFFull << 32);
    const char *name = first->info.name;
    // The source still has the name and places of "second". If they came across with the rest,
    // "first" would sit in its old slot under another name. Only the sort key 7 should arrive. The
    // count of 3 is the default, "first" and "second".
    Material source = *second;
    source.info.sortKey = 7;
    EXPECT_EQ(Material_Duplicate(&source, "first"), first);
    EXPECT_EQ(first->info.name, name);
    EXPECT_EQ(first->info.hashIndex, hashIndex);
    EXPECT_EQ(first->info.drawSurf & (0xFFFull << 32), sortedIndex);
    EXPECT_EQ(first->info.sortKey, 7);
    EXPECT_EQ(rgp.materialCount, 3);
}

TEST_F(MaterialRegistry, LayeredNamesAreFoundWithoutTheirLayerList)
{
    // A layered material goes in at the slot of its plain name and keeps its layer list.
    Material layered = m_default;
    layered.info.name = "*layered(a,b)";
    int slot;
    // The slot is looked up with the part before the parenthesis, because a layered name is
    // compared that far. Searching with the whole "*layered(a,b)" finds nothing, as the last check
    // shows.
    ASSERT_FALSE(Material_FindHashIndex("*layered", &slot));
    Material_AddToHash(&layered, slot);
    int found;
    EXPECT_TRUE(Material_FindHashIndex("*layered", &found));
    EXPECT_EQ(found, slot);
    EXPECT_FALSE(Material_FindHashIndex("*layered(a,b)", &found));
}

// A name from data with a parenthesis in it is registered once and found again as it stands.
TEST_F(MaterialRegistry, ANameWithAParenthesisIsRegisteredOnce)
{
    EnginePrintCapture prints;
    Material *first = Material_Register("mc/odd(name", 0, true, -1);
    ASSERT_NE(first, nullptr);
    // Taken after the first registration. If the lookup cut this name at the parenthesis, as it
    // does for layered ones, each turn of the loop would add another copy and raise the count.
    const int count = rgp.materialCount;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Material_Register("mc/odd(name", 0, true, -1), first);
    EXPECT_EQ(rgp.materialCount, count);
    EXPECT_EQ(prints.Count("Could not find material"), 1);
}

// An alias finds its material in any letter case until it names another one or the registry is
// emptied; a layered material is found through its plain name.
TEST_F(MaterialRegistry, AliasesFindTheirMaterialUntilTheRegistryEmpties)
{
    Material *panel = Material_Duplicate(&m_default, "ui/panel");
    Material *button = Material_Duplicate(&m_default, "ui/button");
    Material layered = m_default;
    layered.info.name = "*layered(a,b)";
    int slot;
    ASSERT_FALSE(Material_FindHashIndex("*layered", &slot));
    Material_AddToHash(&layered, slot);
    Material_RegisterAlias(panel, "$Panel");
    Material_RegisterAlias(&layered, "$layers");
    // Three of these calls have to leave the alias table alone: the one without a material, the
    // one whose material has nothing before its parenthesis, and the one that would hide the
    // built-in "$default" in another letter case.
    Material_RegisterAlias(nullptr, "$nothing");
    Material *bare = Material_Duplicate(&m_default, "(only_layers)");
    Material_RegisterAlias(bare, "$bare");
    Material_RegisterAlias(panel, "$Default");
    EXPECT_EQ(Material_Register("$panel", 3, false, 0), panel);
    EXPECT_EQ(Material_RegisterHandle("$PANEL", 3, false, 0), panel);
    EXPECT_EQ(Material_Register("ui/panel", 3, false, 0), panel) << "the own name still counts";
    EXPECT_EQ(Material_Register("$layers", 3, false, 0), &layered);
    // Reuses the entry of "$Panel" in spite of the different case, so the alias moves to the new
    // material and takes no second slot.
    Material_RegisterAlias(button, "$panel");
    EXPECT_EQ(Material_Register("$panel", 3, false, 0), button);

    EnginePrintCapture prints;
    EXPECT_STREQ(Material_Register("$nothing", 3, false, 0)->info.name, "$nothing") << "a default copy";
    EXPECT_STREQ(Material_Register("$bare", 3, false, 0)->info.name, "$bare") << "no name to find it by";
    EXPECT_EQ(Material_Register("$default", 3, false, 0), &m_default) << "built-in names are no aliases";
    // Two slots are in use by now, for "$panel" and "$layers", so the last two of these aliases
    // find no room. More than two warnings would mean that one of the ignored aliases had taken a
    // slot.
    for (int i = 0; i < MATERIAL_ALIAS_SLOTS; ++i)
        Material_RegisterAlias(panel, ("$a" + std::to_string(i)).c_str());
    EXPECT_EQ(prints.Count("WARNING: No room for the material alias"), 2) << prints.Text();
    EXPECT_EQ(Material_Register("$a0", 3, false, 0), panel);

    Material_ResetRegistry();
    EXPECT_EQ(Material_Register("$a0", 3, false, 0), nullptr) << "no alias and no default left";
}

TEST_F(MaterialRegistry, SortedTemplatesHoldTheirFieldsOnly)
{
    std::vector<Material> materials(5);
    std::vector<Material *> sorted;
    const char *const names[5] = {"e", "d", "c", "b", "a"};
    for (int i = 0; i < 5; ++i) {
        std::memset(&materials[i], 0, sizeof(Material));
        materials[i].info.name = names[i];
        // The keys for e, d, c, b, a come to 10, 11, 63, 11, 10. The sorted order is therefore a,
        // e, b, d, c: equal keys go by name, and 63, the highest key that six bits can hold, comes
        // last.
        materials[i].info.sortKey = static_cast<uint8_t>(i == 2 ? 63 : 10 + (i % 2));
        materials[i].info.drawSurf = ~0ull; // every bit set before the sort
        sorted.push_back(&materials[i]);
    }
    R_ResortMaterials(sorted.data(), 5);
    for (int i = 0; i < 5; ++i) {
        const uint64_t key = sorted[i]->info.drawSurf;
        EXPECT_EQ((key >> 32) & 0xFFF, static_cast<uint64_t>(i));
        EXPECT_EQ(key >> 58, sorted[i]->info.sortKey);
        // The mask leaves out the place in bits 32 to 43, the sort key in bits 58 to 63 and the
        // two bits between 56 and 57. Everything else was set before the sort and has to be zero
        // now, so the key is built anew and not patched.
        EXPECT_EQ(key & ~((0xFFFull << 32) | (0x3Full << 58) | (0x3ull << 56)), 0u);
        if (i > 0) {
            EXPECT_LE(sorted[i - 1]->info.sortKey, sorted[i]->info.sortKey);
        }
    }
    // Equal keys fall back to the names.
    EXPECT_STREQ(sorted[0]->info.name, "a");
    EXPECT_STREQ(sorted[1]->info.name, "e");
    EXPECT_STREQ(sorted[4]->info.name, "c");
}

// The 4,735th material registers; the 4,736th is fatal before any slot is written.
// A tweak target takes the dvar's four floats once per change, and only while its entry still
// holds the constant it was taken for.
TEST_F(MaterialRegistry, TheConstantTweakFollowsItsDvarWhileTheTargetKeepsItsName)
{
    MtlConstantEntry entry = {};
    entry.nameHash = 77;
    Dvar_SetVec4(r_MaterialParameterTweak, 1.0f, 2.0f, 3.0f, 4.0f);
    // Without a target the change has to stay pending, so the dvar keeps its modified flag. The
    // same goes for the target with the wrong hash below: the copy that follows works only because
    // the flag is still set.
    Material_ApplyConstantTweak(); // no target
    EXPECT_TRUE(r_MaterialParameterTweak->modified);
    rg.tweakConstant = &entry;
    rg.tweakConstantHash = 78;
    Material_ApplyConstantTweak();
    EXPECT_EQ(entry.literal[0], 0.0f) << "the entry holds another constant";
    rg.tweakConstantHash = 77;
    Material_ApplyConstantTweak();
    EXPECT_EQ(entry.literal[3], 4.0f);
    EXPECT_FALSE(r_MaterialParameterTweak->modified);
    entry.literal[3] = 0.0f;
    Material_ApplyConstantTweak();
    EXPECT_EQ(entry.literal[3], 0.0f) << "unchanged: not copied again";
    // The entry is a local variable, so the global pointer to it has to go before the test ends.
    // The dvar also lives on. Its flag is cleared after the reset, so a change made by the reset
    // itself does not stay pending.
    rg.tweakConstant = nullptr;
    Dvar_Reset(r_MaterialParameterTweak, DVAR_SOURCE_INTERNAL);
    Dvar_ClearModified(r_MaterialParameterTweak);
}

TEST_F(MaterialRegistry, TheTableHoldsOneMaterialLessThanItsSlots)
{
    // Static, because the table keeps pointers to the records and names, and because arrays of
    // this size do not belong on the stack.
    static Material records[MAX_MATERIAL_POOL_SIZE];
    static char names[MAX_MATERIAL_POOL_SIZE][16];
    // The default material already holds one place, so the loop adds 4736 - 2 = 4734 records and
    // the total is 4735, the most the table takes.
    for (int i = 1; i < MAX_MATERIAL_POOL_SIZE - 1; ++i) {
        snprintf(names[i], sizeof(names[i]), "m%d", i);
        records[i] = m_default;
        records[i].info.name = names[i];
        int slot;
        ASSERT_FALSE(Material_FindHashIndex(names[i], &slot));
        Material_AddToHash(&records[i], slot);
    }
    EXPECT_EQ(rgp.materialCount, MAX_MATERIAL_POOL_SIZE - 1);
    Material last = m_default;
    last.info.name = "last";
    int slot;
    Material_FindHashIndex("last", &slot);
    // Remembers the contents of the slot the extra material would get. The limit has to be checked
    // before anything is written, or the error would leave a pointer to a local record in the
    // table.
    Material *const before = rg.materialHashTable[slot];
    EXPECT_TRUE(EngineEnv_Raises([&] { Material_AddToHash(&last, slot); }));
    EXPECT_STREQ(Com_GetErrorMessage(), "Too many unique materials (4736 or more)\n");
    EXPECT_EQ(rg.materialHashTable[slot], before);
    EXPECT_EQ(rgp.materialCount, MAX_MATERIAL_POOL_SIZE - 1);
    EXPECT_EQ(rgp.sortedMaterials[MAX_MATERIAL_POOL_SIZE - 1], nullptr);
}

} // namespace

namespace {

// Technique-information files in a development game folder of the test's own.
class TechniqueSetNames : public MaterialRegistry {
protected:
    void SetUp() override
    {
        MaterialRegistry::SetUp();
        // The value is copied into a string because setenv may invalidate the pointer from getenv.
        // The separate flag keeps a variable that was not set apart from one set to nothing, so
        // TearDown can put back exactly what was there.
        const char *saved = getenv("XQ_PROJECT_GAMEDIR");
        m_saved = saved ? saved : "";
        m_hadSaved = saved != nullptr;
        setenv("XQ_PROJECT_GAMEDIR", m_dir.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadSaved)
            setenv("XQ_PROJECT_GAMEDIR", m_saved.c_str(), 1);
        else
            unsetenv("XQ_PROJECT_GAMEDIR");
        MaterialRegistry::TearDown();
    }
    void WriteTechInfo(const std::string &file, const std::string &text)
    {
        m_dir.Write("share/raw/materialtechinfo/" + file + ".materialtechinfo", text);
    }

    FilesTempDir m_dir;
    std::string m_saved;
    bool m_hadSaved = false;
};

TEST_F(TechniqueSetNames, TheTypeLinePicksTheSetAndAnEmptyLineFallsBackToTheFirst)
{
    // After the header, the first line is the general set and the second the one for "mc/". The
    // line for "wc/" is empty, so that type falls back to "base_set". The type argument picks the
    // line, and the material name only picks the file.
    WriteTechInfo("pc@mc~brick", "header\nbase_set\nmc_lit_brick\n\n\n\n\n\n");
    char name[TECHINFO_NAME_SIZE] = "asked";
    EXPECT_TRUE(Com_RemapTechniqueSetName("mc/", "mc/brick", name, "english", false));
    EXPECT_STREQ(name, "mc_lit_brick");
    EXPECT_TRUE(Com_RemapTechniqueSetName("wc/", "mc/brick", name, "english", false));
    EXPECT_STREQ(name, "base_set");
    // The buffer is both input and output, so it gets a known value first. A name starting with
    // '*' needs no file: the call succeeds and leaves the requested set as it is.
    I_strlcpy(name, "kept", sizeof(name));
    EXPECT_TRUE(Com_RemapTechniqueSetName("mc/", "*layered", name, "english", false));
    EXPECT_STREQ(name, "kept");
    EnginePrintCapture prints;
    EXPECT_FALSE(Com_RemapTechniqueSetName("mc/", "mc/missing", name, "english", false));
    EXPECT_TRUE(prints.Saw("ERROR: Couldn't open materialTechInfo file 'mc~missing'\n"));
}

TEST_F(TechniqueSetNames, RegistrationFindsTheRemappedSetInTheRunTimeTable)
{
    WriteTechInfo("mc~wall", "header\nbase\nmc_wall_set\n");
    // Static, so the pointer that the technique set table keeps does not refer to a dead local
    // after the test.
    static MaterialTechniqueSet set = {};
    set.name = "mc_wall_set";
    Material_AddTechniqueSetToHash("mc_wall_set", &set);
    // The requested name "asked" is in no table. The set is found only because the information
    // file turns the request into "mc_wall_set" before the lookup. The lookup by name then ignores
    // letter case.
    EXPECT_EQ(Material_RegisterTechniqueSet("mc/", "mc/wall", "asked", false), &set);
    EXPECT_EQ(Material_FindTechniqueSet("MC_WALL_SET", false), &set);
    // No file: no set; a set that no table holds and no text gives loads as none.
    EXPECT_EQ(Material_RegisterTechniqueSet("mc/", "mc/none", "asked", false), nullptr);
    EXPECT_EQ(Material_RegisterTechniqueSet("mc/", "mc/wall2", "unknown_set", true), nullptr);
}

} // namespace
