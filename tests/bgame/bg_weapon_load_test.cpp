// Loading the weapon table at map start from the item table: base weapons, their variants by
// attachment point, the default weapon first; merged weapon files and refused names.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_animscript.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_view_model.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "game/g_weapon.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gdt.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"
#include "support/unlockables_tables.h"
#include "support/weapon_asset_link.h"
#include "universal/com_hunk.h"

namespace {

// The last column lists the attachments that each one may be combined with, and the lists mirror
// each other: acog names grip and grip names acog. rf and dw share the gunperk point.
const std::vector<AttachmentTableRow> kAttachments = {
    {1, "top", "acog", "grip rf dw"},
    {4, "gunperk", "dw", "acog"},
    {12, "bottom", "grip", "acog rf"},
    {21, "gunperk", "rf", "acog grip"},
};

class BgWeaponLoadTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        // The mark is taken before anything is loaded, so that TearDown can give back the hunk
        // memory used by the tables and weapons of one test.
        m_hunkMark = Hunk_GetMarkHigh();
        StringTableTest_ForgetTables();
        LocTest_SetFastFiles(true);
        m_tables.Attachments(kAttachments);
        BG_LoadAttachmentTable();
    }
    // Undoes SetUp from the top down: definitions and tables are dropped before the hunk memory
    // above the mark is released, and the base class goes last.
    void TearDown() override
    {
        BG_ClearWeaponDefs();
        std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
        StringTableTest_ForgetTables();
        Hunk_ClearToMarkHigh(m_hunkMark);
        BgTest::TearDown();
    }
    // Writes the rows as the stats table and loads the item table from them. It has to run before
    // G_SetupWeaponDef, which takes its weapons from these items.
    void Items(const std::vector<StatsItemRow> &items)
    {
        m_tables.Stats(items);
        BG_UnlockablesLoadTables();
    }
    // A weapon asset of that name in the registry; runTime gives it a run-time attachment table.
    WeaponFullDef *Asset(const char *name, bool runTime = false, const char *altWeapon = "")
    {
        // The vector owns the definitions through pointers, so their addresses stay put while it
        // grows; the registry and the tests hold on to those addresses. The name is stored as a
        // bare pointer and must outlive the asset, which string literals do.
        m_weapons.push_back(std::make_unique<WeaponFullDef>());
        WeaponFullDef *full = m_weapons.back().get();
        BG_InitWeaponFullDef(full);
        full->weapVariantDef.szInternalName = name;
        full->weapVariantDef.altWeapon = altWeapon;
        // One filled attachment slot is enough to make the weapon count as having run-time
        // attachments. The slot borrows the fixture's own attachment.
        if (runTime)
            full->attachments[0] = &m_attachment;
        WeaponAssetTest_Link(&full->weapVariantDef);
        return full;
    }

    // What every map start asks of the database first: the "none" and default weapons, the
    // default attachment and the player anim type names.
    void DefaultAssets()
    {
        // Static, because the raw file entry points into this string and is itself linked by
        // address. Both must stay valid beyond the test that first builds them.
        static const std::string types = PlayerAnimTypesFile();
        static RawFile animTypes = {"mp/playeranimtypes.txt", static_cast<int32_t>(types.size()), types.c_str()};
        WeaponAssetTest_LinkRawFile(&animTypes);
        m_attachment.szInternalName = "defaultattachment";
        WeaponAssetTest_LinkAttachment(&m_attachment);
        Asset("none");
        Asset("defaultweapon_mp");
    }

    int m_hunkMark = 0;
    UnlockablesTables m_tables;
    // Members are destroyed after TearDown has run, so the definitions still exist while
    // BG_ClearWeaponDefs does its work.
    std::vector<std::unique_ptr<WeaponFullDef>> m_weapons;
    WeaponAttachment m_attachment = {};
};

// Rows 1 and 2 are the weapons to load, one with variant files and one with run-time attachments.
// Row 0 is the null entry and row 3 is no weapon, and neither may add to the count of loaded
// weapons.
const std::vector<StatsItemRow> kWeaponItems = {
    {0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
    {1, "GUN", "gun", "weapon_smg", "primary", "acog grip rf dw", ""},
    {2, "RTGUN", "rtgun", "weapon_assault", "primary", "acog grip", ""},
    {3, "PERK", "specialty_movefaster", "specialty", "specialty1", "", ""},
};

TEST_F(BgWeaponLoadTest, MapStartRegistersTheDefaultWeaponThenTheTablesWeaponsAndVariants)
{
    Items(kWeaponItems);
    DefaultAssets();
    WeaponFullDef *gun = Asset("gun_mp");
    Asset("gun_acog_mp");
    WeaponFullDef *runTime = Asset("rtgun_mp", true);
    Asset("rtgun_acog_mp");
    const dvar_t *developer = Dvar_FindVar("developer");
    // The developer setting is reused if it is already registered and created here otherwise.
    SetInt(developer ? developer : Dvar_RegisterInt("developer", 0, 0, 2, 0, "Developer mode"), 1);

    EnginePrintCapture print;
    G_SetupWeaponDef();
    EXPECT_EQ(1, BG_FindWeaponIndexForName("defaultweapon_mp"));
    ASSERT_STREQ("sniper", BG_GetConditionString(3, ANIM_COND_PLAYERANIMTYPE))
        << "the animation script names the player anim types just read";
    // The three are gun_mp, gun_acog_mp and rtgun_mp. With the default weapon at index 1 they fill
    // 2 to 4, which makes 4 the last index.
    EXPECT_TRUE(print.Saw("BG_LoadWeaponTable: Loaded 3 weapons from table\n")) << print.Text();
    EXPECT_EQ(4, bg_lastParsedWeaponIndex);
    EXPECT_EQ(1, gun->weapDef.itemIndex);
    const int gunIndex = BG_FindWeaponIndexForName("gun_mp");
    // The field has two meanings: on a base it counts the variants, on a variant it is the negated
    // index of the base. With gun_mp at index 2, gun_acog_mp would hold -2.
    EXPECT_EQ(1, bg_weaponVariantDefs[gunIndex]->variantCount);
    EXPECT_EQ(-gunIndex, bg_weaponVariantDefs[BG_FindWeaponIndexForName("gun_acog_mp")]->variantCount)
        << "a variant points at its base";
    EXPECT_EQ(2, runTime->weapDef.itemIndex);
    EXPECT_EQ(0, bg_weaponVariantDefs[BG_FindWeaponIndexForName("rtgun_mp")]->variantCount)
        << "run-time attachments: the base alone";
    // The asset exists, so index 0 shows that no variant of a run-time weapon was registered, not
    // that the file was lacking.
    EXPECT_EQ(0, BG_FindWeaponIndexForName("rtgun_acog_mp"));

    // Top, bottom and gunperk each alone, top with bottom, the perk with either; never three,
    // never the dual-wield attachment.
    for (const char *tried : {"gun_grip", "gun_acog_grip", "gun_rf", "gun_acog_rf", "gun_grip_rf"})
        EXPECT_EQ(1, print.Count(std::string("WARNING: Could not load weapon variant file '") + tried + "_mp'\n"))
            << tried;
    // Three attachments alone and three pairs make six tries. Only gun_acog_mp has an asset, which
    // leaves five warnings.
    EXPECT_EQ(5, print.Count("Could not load weapon variant file"));
    EXPECT_FALSE(print.Saw("_dw")) << print.Text();

    EXPECT_TRUE(BG_LoadWeaponTable("_mp", nullptr)) << "once per map";
    EXPECT_EQ(4, bg_lastParsedWeaponIndex);

    // A live update changes the loaded definition in place and marks the client's view model for
    // rebuilding from it.
    CG_ProcessWeaponDefsReload(0);
    // The call above clears a mark the setup may have left, so the pending state seen later can
    // only come from the update.
    ASSERT_FALSE(CG_WeaponDefsReloadPending());
    EXPECT_TRUE(BG_UpdateWeaponDefFromString("gun_mp", "\\clipSize\\45\\maxAmmo\\200"));
    EXPECT_EQ(45, bg_weaponVariantDefs[gunIndex]->clipSize);
    // Read through the pointer the test linked, which shows that the update wrote into the asset
    // itself and not into a copy.
    EXPECT_EQ(200, gun->weapDef.maxAmmo);
    EXPECT_TRUE(CG_WeaponDefsReloadPending());
    CG_ProcessWeaponDefsReload(0);
    EXPECT_FALSE(BG_UpdateWeaponDefFromString("not_loaded_mp", "\\clipSize\\1"));
    EXPECT_FALSE(BG_UpdateAttachmentFromString("not_an_attachment", "\\clipSize\\1"));
}

// The asset editor's edits of a loaded camouflage: entry values, material constants and map
// flags by key, entries and materials counted from 1, keys out of range printed and skipped.
TEST_F(BgWeaponLoadTest, ACamouflageEditChangesItsEntriesAndMaterialsInPlace)
{
    WeaponCamoSet sets[2] = {};
    WeaponCamoMaterial materials[3] = {};
    WeaponCamoMaterialSet materialSets[1] = {{3, materials}};
    WeaponCamo camo = {"camo_test", {}, sets, 2, materialSets, 1};
    WeaponAssetTest_LinkCamo(&camo);
    // The normal map flag is set beforehand, so that clearing it can be seen: 2 gains the colour
    // map's 1 and loses the 2, which leaves 1.
    materials[1].flags = 2;
    // The pairs given to the command, and what it prints ahead of its closing line.
    struct Case {
        const char *pairs;
        const char *print;
    };
    // Entries are numbered from 1 but constants from 0: material1_3_const_7 is constants[7] of
    // materials[2], and const_8 is the first index out of range.
    const Case cases[] = {
        {"\\camo2_offsetX\\0.5\\camo1_scaleX\\2", ""},
        {"\\camo3_offsetY\\1", "Camo index (3) out of range for camo_test\n"},
        {"\\material1_3_const_7\\4.5\\material1_2_useColorMap\\1\\material1_2_useNormalMap\\0", ""},
        {"\\material2_1_const_0\\1", "WARNING: camo 'camo_test' - key 'material2_1_const_0' is out of range\n"},
        {"\\material1_1_const_8\\1",
         "WARNING: camo 'camo_test' - key 'material1_1_const_8' is out of range (index)\n"},
        {"\\material1_4_useSpecularMap\\1",
         "WARNING: camo 'camo_test' - key 'material1_4_useSpecularMap' is out of range\n"},
    };
    for (const Case &c : cases) {
        FilesPrintCapture prints;
        GDT_RunCommand((std::string("weaponcamo camo_test ") + c.pairs).c_str());
        // A key out of range does not fail the command: the warning is printed and the line still
        // ends in OK.
        EXPECT_EQ(c.print + std::string("GDT CMD: camo_test ") + c.pairs + " OK!\n", prints.Text()) << c.pairs;
    }
    EXPECT_EQ(0.5f, sets[1].offsetX);
    EXPECT_EQ(2.0f, sets[0].scaleX);
    EXPECT_EQ(0.0f, sets[0].offsetY);
    EXPECT_EQ(4.5f, materials[2].constants[7]);
    EXPECT_EQ(1, materials[1].flags) << "the colour map set, the normal map cleared";
    EXPECT_EQ(0, materials[0].constants[0]);

    // A value that is no number is refused; a camouflage not loaded fails.
    FilesPrintCapture prints;
    // The C library reads "inf" as a number, so this case shows that a value must also be finite.
    // The command fails and the offset keeps its 0.
    GDT_RunCommand("weaponcamo camo_test \\camo1_offsetX\\inf");
    GDT_RunCommand("weaponcamo camo_none \\camo1_offsetX\\1");
    EXPECT_EQ("GDT CMD: camo_test \\camo1_offsetX\\inf Failed!\nGDT CMD: camo_none \\camo1_offsetX\\1 Failed!\n",
              prints.Text());
    EXPECT_EQ(0.0f, sets[0].offsetX);
}

// The asset editor's hide tags of a loaded attachment unique replace its tags in place, slot by
// slot; its other slots and its animation names stay.
TEST_F(BgWeaponLoadTest, AnAttachmentUniqueEditWritesItsHideTags)
{
    uint16_t tags[WEAPON_UNIQUE_SCRIPT_STRINGS] = {};
    const char *anims[WEAPON_UNIQUE_STRING_LIST] = {};
    WeaponAttachmentUnique unique = {};
    unique.szInternalName = "unique_test";
    unique.hideTags = tags;
    unique.szXAnims = anims;
    // Slot 2 is filled before the edit. The edit names two tags, so it writes slots 0 and 1 and
    // must leave this one alone.
    tags[2] = static_cast<uint16_t>(SL_GetString("tag_kept", 0));
    WeaponAssetTest_LinkAttachmentUnique(&unique);
    FilesPrintCapture prints;
    // The value is split at the space and stored in lower case, so TAG_A is found as tag_a.
    GDT_RunCommand("attachmentunique unique_test \\hideTags\\TAG_A tag_b");
    EXPECT_EQ("GDT CMD: unique_test \\hideTags\\TAG_A tag_b OK!\n", prints.Text());
    const WeaponAttachmentUnique *linked =
        DB_FindXAssetHeader(ASSET_TYPE_ATTACHMENT_UNIQUE, "unique_test", false, -1).attachmentUnique;
    ASSERT_NE(nullptr, linked);
    EXPECT_EQ(tags, linked->hideTags) << "the unique keeps its own slots";
    EXPECT_STREQ("tag_a", SL_ConvertToString(tags[0]));
    EXPECT_STREQ("tag_b", SL_ConvertToString(tags[1]));
    EXPECT_STREQ("tag_kept", SL_ConvertToString(tags[2]));
    EXPECT_EQ(anims, linked->szXAnims);
}

TEST_F(BgWeaponLoadTest, AnAlternateRingStopsAfterTenSteps)
{
    Items({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
           {1, "GUN", "gun", "weapon_smg", "primary", "acog", ""}});
    DefaultAssets();
    Asset("gun_mp");
    // The chain runs gun_acog_mp, ring_a_mp, ring_b_mp and back to ring_a_mp. Without a limit on
    // the steps the setup would never return.
    Asset("gun_acog_mp", false, "ring_a_mp");
    Asset("ring_a_mp", false, "ring_b_mp");
    Asset("ring_b_mp", false, "ring_a_mp");
    EnginePrintCapture print;
    G_SetupWeaponDef();
    EXPECT_EQ(1, print.Count("Possible infinite loop while processing altweapon variants.\n"));
    const int gun = BG_FindWeaponIndexForName("gun_mp");
    EXPECT_EQ(-gun, bg_weaponVariantDefs[BG_FindWeaponIndexForName("ring_b_mp")]->variantCount);
    // Going round the ring again must not count its weapons again: gun_acog_mp, ring_a_mp and
    // ring_b_mp make 3, however many steps were taken.
    EXPECT_EQ(3, bg_weaponVariantDefs[gun]->variantCount) << "the variant and its two alternates";
}

TEST_F(BgWeaponLoadTest, AMissingBaseWeaponDropsTheMap)
{
    Items({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
           {1, "LOST", "lost_gun", "weapon_smg", "primary", "", ""}});
    DefaultAssets();
    // What the database answers for a weapon no zone has: its default placeholder.
    WeaponFullDef placeholder;
    BG_InitWeaponFullDef(&placeholder);
    placeholder.weapVariantDef.szInternalName = "lost_gun_mp";
    WeaponAssetTest_LinkPlaceholder(&placeholder.weapVariantDef);
    // Setup raises an engine error here, which the helper catches and reports as true. The text
    // remains in com_errorMessage for the next check.
    EXPECT_TRUE(EngineEnv_Raises([] { G_SetupWeaponDef(); }));
    EXPECT_STREQ("Could not load base weapon 'lost_gun_mp' defined in the weapon table", com_errorMessage);

    // In zombies the item is skipped with a warning.
    BG_ClearWeaponDefs();
    // Zombies reads its own table file and loads names ending in _zm, so the rows are written
    // again under that path and the placeholder is linked under the new name. The definitions were
    // cleared first because the weapon table loads once per map.
    m_tables.Stats({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                    {1, "LOST", "lost_gun", "weapon_smg", "primary", "", ""}},
                   "zm/zm_statstable.csv");
    placeholder.weapVariantDef.szInternalName = "lost_gun_zm";
    WeaponAssetTest_LinkPlaceholder(&placeholder.weapVariantDef);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EnginePrintCapture print;
    EXPECT_FALSE(EngineEnv_Raises([] { G_SetupWeaponDef(); }));
    // The mode is set back before the results are checked, so that it does not leak into later
    // tests.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_TRUE(print.Saw("Could not load base weapon 'lost_gun_zm' defined in the weapon table\n")) << print.Text();
}

// Loads weapons from files instead of linked assets. The tests write their files first and start
// the file system afterwards.
class BgWeaponFileTest : public BgWeaponLoadTest {
protected:
    void Write(const std::string &name, const WeaponFields &fields)
    {
        m_fs.Write("main_shared/weapons/mp/" + name, WeaponDef_WeaponFile(fields));
    }
    LocFileSystem m_fs;
};

TEST_F(BgWeaponFileTest, AMergedNameOutOfPointOrderLoadsUnderTheCorrectedName)
{
    // The base against which both attachment files are compared. A value that differs from it
    // counts as that attachment's change: the sight raises maxAmmo from 90 to 120, the grip
    // clipSize from 30 to 40.
    Write("gun_mp", {{"displayName", "Gun"}, {"clipSize", "30"}, {"maxAmmo", "90"}, {"clipName", "clip_gun"}});
    Write("gun_acog_mp",
          {{"displayName", "Gun Acog"}, {"clipSize", "30"}, {"maxAmmo", "120"}, {"clipName", "clip_acog"}});
    Write("gun_grip_mp",
          {{"displayName", "Gun Grip"}, {"clipSize", "40"}, {"maxAmmo", "90"}, {"clipName", "big_gun_grip"}});
    m_fs.Start();
    EnginePrintCapture print;
    // The name asks for the grip before the sight. The top point comes before the bottom one, so
    // the attachments are swapped and the merged weapon carries the corrected name.
    WeaponVariantDef *merged = BG_LoadWeaponVariantDefInternal("mp", "gun_grip_acog_mp", "_mp");
    ASSERT_NE(nullptr, merged) << print.Text();
    EXPECT_EQ(1, print.Count("Weapon gun_grip_acog_mp attachments in the wrong order in name. Changing to "
                             "gun_acog_grip_mp\n"));
    EXPECT_STREQ("gun_acog_grip_mp", merged->szInternalName);
    EXPECT_STREQ("Gun_DUAL_ATTACH", merged->szDisplayName);
    EXPECT_EQ(40, merged->clipSize) << "only the grip changed it";
    EXPECT_EQ(120, merged->weapDef->maxAmmo) << "only the sight changed it";
    // Part by part: each side's changed part, then the base's; parts past the base's are dropped.
    EXPECT_STREQ("big_clip_acog_gun", merged->clipName);

    // acog is a known attachment and goes first. The other parts, mp and x, follow in descending
    // order, so the name looked for ends in x_mp.
    EXPECT_EQ(nullptr, BG_LoadWeaponVariantDefInternal("mp", "gun_acog_mp_x", "_mp"));
    // One attachment alone is no merge; the name is reordered first, the other parts descending.
    EXPECT_TRUE(print.Saw("Can not find weapon gun_acog_x_mp binary file.  Make sure it has been converted.\n"));
}

TEST_F(BgWeaponFileTest, AMapHoldsAtMostEightFlameTables)
{
    // One file more than the limit is written, flame0 to flame8, so the last load is refused for
    // lack of room and not for lack of a file.
    for (int i = 0; i < MAX_FLAME_TABLES + 1; ++i)
        m_fs.Write("main_shared/weapons/mp/flame" + std::to_string(i),
                   WeaponDef_FlameTableFile({{"name", "flame" + std::to_string(i)}}));
    m_fs.Start();
    // The list of loaded tables is global, and tables left from another test would use up places
    // and spoil the counts below.
    BG_ResetWeaponLoadLists();
    EnginePrintCapture print;
    for (int i = 0; i < MAX_FLAME_TABLES; ++i)
        ASSERT_NE(nullptr, BG_LoadFlameTable("mp", ("flame" + std::to_string(i)).c_str())) << i;
    // A table already loaded is found even though the list is full, and without regard to case. It
    // takes no new place, so the count stays at the maximum.
    EXPECT_EQ(BG_LoadFlameTable("mp", "flame0"), BG_LoadFlameTable("mp", "FLAME0")) << "found by name";
    EXPECT_EQ(nullptr, BG_LoadFlameTable("mp", "flame8"));
    EXPECT_TRUE(print.Saw("Too many flame tables, flame8 is not loaded\n"));
    EXPECT_EQ(MAX_FLAME_TABLES, BG_GetNumFlameTables());
}

// A flame weapon's file names its flame tables, which load with it; a weapon that names none has
// none.
TEST_F(BgWeaponFileTest, AWeaponFileResolvesTheFlameTablesItNames)
{
    m_fs.Write("main_shared/weapons/mp/flame_view", WeaponDef_FlameTableFile({{"name", "flame_view"}}));
    m_fs.Write("main_shared/weapons/mp/flame_world", WeaponDef_FlameTableFile({{"name", "flame_world"}}));
    Write("torch_mp", {{"flameTableFirstPerson", "flame_view"}, {"flameTableThirdPerson", "flame_world"}});
    // Names the first weapon's view table in capitals and gives no world table, so it covers both
    // the reuse of a loaded table and a field left empty.
    Write("torch_two_mp", {{"flameTableFirstPerson", "FLAME_VIEW"}});
    Write("plain_mp", {{"clipSize", "1"}});
    m_fs.Start();
    BG_ResetWeaponLoadLists();
    const WeaponVariantDef *torch = BG_LoadWeaponVariantDefInternal("mp", "torch_mp", "_mp");
    ASSERT_NE(nullptr, torch);
    ASSERT_NE(nullptr, torch->weapDef->flameTableFirstPersonDef);
    ASSERT_NE(nullptr, torch->weapDef->flameTableThirdPersonDef);
    EXPECT_STREQ("flame_view", torch->weapDef->flameTableFirstPersonDef->name);
    EXPECT_STREQ("flame_world", torch->weapDef->flameTableThirdPersonDef->name);
    const WeaponVariantDef *second = BG_LoadWeaponVariantDefInternal("mp", "torch_two_mp", "_mp");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(torch->weapDef->flameTableFirstPersonDef, second->weapDef->flameTableFirstPersonDef)
        << "a table already loaded is found by name";
    EXPECT_EQ(nullptr, second->weapDef->flameTableThirdPersonDef);
    // Three references, but two tables: the view table shared by both torches is loaded once.
    EXPECT_EQ(2, BG_GetNumFlameTables());
    const WeaponVariantDef *plain = BG_LoadWeaponVariantDefInternal("mp", "plain_mp", "_mp");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nullptr, plain->weapDef->flameTableFirstPersonDef);
    EXPECT_EQ(2, BG_GetNumFlameTables());
}

TEST_F(BgWeaponFileTest, NamesThatWouldLeaveTheWeaponFolderReadNoFile)
{
    // The file lies one folder above mp, where "../secret" would lead. It exists, so a null result
    // shows that the name was refused and not that nothing was there.
    m_fs.Write("main_shared/weapons/secret", WeaponDef_WeaponFile({{"clipSize", "1"}}));
    m_fs.Start();
    EnginePrintCapture print;
    for (const char *name : {"../secret", "..\\secret", "c:secret", "mp/../../secret"})
        EXPECT_EQ(nullptr, BG_LoadWeaponVariantDefInternal("mp", name, "_mp")) << name;
    // One warning for each of the four names, so a refused name is reported like a file that
    // cannot be loaded.
    EXPECT_EQ(4, print.Count("WARNING: Could not load weapon file '"));
}

TEST_F(BgWeaponFileTest, SurfaceSoundListsAreKeptPerBaseName)
{
    m_fs.Start();
    const char *const *first = BG_RegisterSurfaceTypeSounds("fly_step");
    ASSERT_NE(nullptr, first);
    // The same pointer comes back, so asking twice builds one list, and later code can tell lists
    // apart by address.
    EXPECT_EQ(first, BG_RegisterSurfaceTypeSounds("fly_step"));
    EXPECT_NE(nullptr, std::strstr(first[0], "fly_step_"));
    // An empty base name gives no list at all instead of a list of bare suffixes.
    EXPECT_EQ(nullptr, BG_RegisterSurfaceTypeSounds(""));

    // A weapon's bounce sound is the list of its base name.
    WeaponFullDef grenade;
    BG_InitWeaponFullDef(&grenade);
    // The definition is initialised before the parse, which here fills in a single field.
    ASSERT_TRUE(BG_ParseWeaponDefFromString(&grenade, "frag_mp", WeaponDef_ConfigString({{"bounceSound", "fly_step"}}).c_str()));
    EXPECT_EQ(first, grenade.weapDef.bounceSound);
}

} // namespace
