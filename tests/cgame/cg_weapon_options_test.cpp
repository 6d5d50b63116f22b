// Weapon options: the camo and reticle table read from an in-memory "mp/weaponoptions.csv",
// render-options words checked and printed, the clan-tag values and their distance limits, the
// attach bones and the shader parameters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_weapon_attachments.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_weapon_utils.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/asset_registry_reset.h"
#include "support/console_test_support.h"
#include "support/csv_string_table.h"
#include "support/engine_env.h"
#include "universal/com_stringtable.h"
#include "win32/win_critsect.h"

namespace {

class WeaponOptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        // The registry is emptied before the materials are added, so the names below resolve to
        // this fixture's materials and not to those of an earlier test.
        AssetRegistryTest_Reset();
        CG_ClearWeaponOptions();
        R_ShutdownScene();
        // Distances stand as they are until a test sets the renderer's LOD ramps.
        m_savedLodParms = rg.lodParms;
        rg.lodParms.valid = false;
        for (const char *name : {"ret_base", "ret_5", "ret_rmr", "ret_acog", "ret_second"})
            AddMaterial(name);
    }
    void TearDown() override
    {
        CG_ClearWeaponOptions();
        R_ShutdownScene();
        // Some tests point cgArray at globals they own themselves. Those are gone by the time
        // TearDown runs, so the pointer must not be left for the next test.
        cgArray = nullptr;
        rg.lodParms = m_savedLodParms;
        // The registry is emptied while m_materials still exists, because the fixture's members
        // are destroyed after TearDown.
        AssetRegistryTest_Reset();
    }
    void AddMaterial(const char *name)
    {
        m_materials.push_back(std::make_unique<Material>());
        m_materials.back()->info.name = name;
        XAssetEntry entry = {};
        entry.asset.type = ASSET_TYPE_MATERIAL;
        entry.asset.header.material = m_materials.back().get();
        entry.zoneIndex = 1;
        // The lookup lock is held over both the linking and the write to the returned entry, so
        // the zone number is set before another holder of the lock can see the entry.
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_LinkXAssetEntry(&entry, 0)->zoneIndex = 1;
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    }
    // The registry keeps its own copy of a material: they are told apart by name.
    static std::string NameOf(const Material *material) { return material ? material->info.name : "(none)"; }
    // The options file as the start-up finds it; a camo row numbered 5 is not a reticle row.
    void LoadSampleTable()
    {
        // In a camo row the fourth column tells pattern (0) from material (1) and the fifth is the
        // index. In a reticle row the third column names the sight, followed by its material, a
        // second material and the one for the RMR reflex table. The rows use camo and reticle
        // number 5 both, which shows that the two kinds are numbered apart.
        const CsvStringTable table("mp/weaponoptions.csv", "1,camo,,0,1\n"
                                                            "2,camo,,1,1\n"
                                                            "3,camo,,0,0\n"
                                                            "4,camo,,,2\n"
                                                            "0,reticle,reflex,ret_base,ret_second,ret_rmr\n"
                                                            "5,reticle,reflex,ret_5,,ret_rmr\n"
                                                            "5,reticle,acog,ret_acog\n"
                                                            "5,camo,,1,9\n");
        // The table lives just until the end of this method, so the load has to happen while it is
        // in scope. The tests afterwards work from the parsed options.
        CG_LoadWeaponOptions();
    }

    std::vector<std::unique_ptr<Material>> m_materials;
    GfxLodParms m_savedLodParms{};
};

TEST_F(WeaponOptionsTest, TheTableGivesCamoEntriesAndReticleMaterials)
{
    LoadSampleTable();
    const WeaponOptions *options = CG_GetWeaponOptions();
    struct CamoCase {
        int number;
        int camoIndex;
        bool isMaterial;
    };
    // Entry 4 has an index of 2 in its row but an empty fourth column, so the row is dropped and
    // the entry reads -1, the same as number 6, which has no row. Entry 3 is different: its index
    // of 0 is kept.
    for (const CamoCase &c : {CamoCase{1, 1, false}, {2, 1, true}, {3, 0, false}, {4, -1, false}, {6, -1, false}}) {
        EXPECT_EQ(c.camoIndex, options->camos[c.number].camoIndex) << c.number;
        EXPECT_EQ(c.isMaterial, options->camos[c.number].isMaterial) << c.number;
    }
    EXPECT_EQ("ret_base", NameOf(options->reticles[RETICLE_TABLE_REFLEX][0].material));
    EXPECT_EQ("ret_second", NameOf(options->reticles[RETICLE_TABLE_REFLEX][0].material2));
    // One reflex row fills two tables: its last column goes to the RMR table under the same
    // number, 0.
    EXPECT_EQ("ret_rmr", NameOf(options->reticles[RETICLE_TABLE_REFLEX_RMR][0].material));
    EXPECT_EQ("ret_5", NameOf(options->reticles[RETICLE_TABLE_REFLEX][5].material));
    // An empty column leaves a null material, which NameOf turns into "(none)".
    EXPECT_EQ("(none)", NameOf(options->reticles[RETICLE_TABLE_REFLEX][5].material2));
    // Reflex and acog both have a row numbered 5 and keep their own materials, while the holo
    // table, which has no row, stays empty at that number.
    EXPECT_EQ("ret_acog", NameOf(options->reticles[RETICLE_TABLE_ACOG][5].material));
    EXPECT_EQ("(none)", NameOf(options->reticles[RETICLE_TABLE_HOLO][5].material));
}

TEST_F(WeaponOptionsTest, WordsAreCheckedAgainstTheWeaponsCamoAndPrinted)
{
    LoadSampleTable();
    GfxImage images[2]{};
    WeaponCamoSet pattern{{&images[0], &images[1]}, 0.0f, 0.0f, 1.0f};
    WeaponCamoMaterial materialItem{};
    WeaponCamoMaterialSet materialSet{1, &materialItem};
    // The asset holds one pattern set and one material set. Camo indices count from 1, so index 1
    // is the first set of either kind and index 0 matches none, which is why word 3 is invalid for
    // this weapon.
    WeaponCamo camo{"camo_test", {nullptr, nullptr}, &pattern, 1, &materialSet, 1};
    static WeaponDef withCamo{};
    static WeaponDef plain{};
    static WeaponVariantDef variants[2]{};
    withCamo.camo = &camo;
    // The definitions are static and keep their contents if the test is repeated in one process,
    // so they are cleared before they are filled.
    variants[0] = {};
    variants[0].szInternalName = "camorifle_mp";
    variants[0].weapDef = &withCamo;
    variants[1] = {};
    variants[1].szInternalName = "plainrifle_mp";
    variants[1].weapDef = &plain;
    const Weapon camoRifle = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&variants[0]));
    const Weapon plainRifle = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&variants[1]));
    struct Case {
        uint32_t word;
        Weapon weapon;
        const char *printed; // null: invalid
    };
    // The camo number sits in the low bits of the word and the reticle number starts at bit 7, so
    // 1 | 5u << 7 is 641: camo 1 with reticle 5. Word 4 is refused for the rifle with a camo asset
    // but accepted for the plain one, because without an asset there is nothing to check the entry
    // against.
    const Case cases[] = {
        {0, camoRifle, "[no camo] [reticle none] "},
        {1 | 5u << 7, camoRifle, "[camo: 1 pattern: 1] [reticle 5] "},
        {2, camoRifle, "[camo: 2 material: 1] [reticle none] "},
        {3, camoRifle, nullptr},       // entry 0 exists, but no camo asset has it
        {4, camoRifle, nullptr},       // no usable row
        {4, plainRifle, "[camo: 4 none] [reticle none] "},
        {7u << 7, camoRifle, nullptr}, // reticle 7 has no reflex material
    };
    // The text goes to the client console's game messages.
    FixedFont font;
    Con_InitChannels();
    Con_Shutdown();
    Con_Init();
    Con_SetConsoleFont(&font.font);
    MessageWindow *messages = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    for (const Case &c : cases) {
        EXPECT_EQ(c.printed != nullptr, CG_IsWeaponRenderOptionsValid(c.word, c.weapon)) << c.word;
        // The window is emptied for each row, so an invalid word has to leave no line at all
        // instead of the text of the row before.
        Con_ClearWindow(messages);
        CG_PrintWeaponRenderOptions(c.word, c.weapon);
        // The printed text ends in a space and not in a newline, so it waits as an unfinished line
        // until it is flushed. Without this the window would look empty for the valid words too.
        Con_FlushPendingLine(0);
        EXPECT_EQ(c.printed ? std::vector<std::string>{c.printed} : std::vector<std::string>{},
                  MessageWindowLines(messages))
            << c.word;
    }
    // The font is a local of this test, so the console has to let go of it before the test
    // returns.
    Con_SetConsoleFont(nullptr);
    Con_Shutdown();
    // The static weapon definition points at a camo on this test's stack, so the registered
    // weapons must be dropped before that memory goes away.
    BG_ClearWeaponDefs();
}

TEST_F(WeaponOptionsTest, WithoutALoadedTableNoWordIsValidAndNothingPrints)
{
    Con_InitChannels();
    Con_Shutdown();
    Con_Init();
    MessageWindow *messages = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    // Word 0 asks for no camo and no reticle and is valid once a table is loaded, so its failure
    // shows that the missing table alone is enough to refuse a word.
    for (uint32_t word : {0u, 1u, 5u << 7, 0x2000u | 3u << 15}) {
        EXPECT_FALSE(CG_IsWeaponRenderOptionsValid(word, BG_MakeWeapon(0))) << word;
        Con_ClearWindow(messages);
        CG_PrintWeaponRenderOptions(word, BG_MakeWeapon(0));
        Con_FlushPendingLine(0);
        EXPECT_TRUE(MessageWindowLines(messages).empty()) << word;
    }
    Con_Shutdown();
}

TEST_F(WeaponOptionsTest, ClanTagCharactersBecomeShaderValues)
{
    struct Case {
        const char *tag;
        float values[4];
    };
    // Most characters become their code less 33: 'A' is 65 and gives 32, 'Z' is 90 and gives 57.
    // '!' would give 0 but is moved to 94, since 0 stands for a space or a control character.
    // Places past the end of the tag are filled with 95, characters after the fourth are dropped,
    // and a null tag gives zeros where an empty one gives four times 95.
    const Case cases[] = {
        {"AB", {32, 33, 95, 95}},  {nullptr, {0, 0, 0, 0}}, {"", {95, 95, 95, 95}},
        {"!~ \"", {94, 93, 0, 1}}, {"ABCDE", {32, 33, 34, 35}}, {"\x01Z", {0, 57, 95, 95}},
    };
    for (const Case &c : cases) {
        float values[4];
        CG_GetClanTagShaderValues(c.tag, values);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.values[i], values[i]) << (c.tag ? c.tag : "(none)") << " " << i;
    }
}

TEST_F(WeaponOptionsTest, TheClanTagShowsWithinTheShieldOrWeaponDistance)
{
    auto globals = std::make_unique<CgameGlobals>();
    cgArray = globals.get();
    std::snprintf(globals->clientinfo[2].clanAbbrev, sizeof(globals->clientinfo[2].clanAbbrev), "AB");
    static WeaponDef shield{};
    static WeaponDef rifle{};
    shield.weaponType = 8;
    rifle.weaponType = 0;
    const float origin[3] = {500.0f, 0.0f, 0.0f};
    // The owner is stored as the client number plus one, so the 3 in the word finds the tag of
    // client 2.
    const uint32_t word = RENDER_OPTIONS_CLAN_TAG | 3u << RENDER_OPTIONS_OWNER_SHIFT;
    struct Case {
        const WeaponDef *def;
        uint32_t word;
        bool shown;
    };
    // Owner 19 and above is no owner: the tag values are zeros.
    for (const Case &c : {Case{&shield, word, true}, {&rifle, word, false},
                          {&shield, RENDER_OPTIONS_CLAN_TAG | 19u << RENDER_OPTIONS_OWNER_SHIFT, true}}) {
        R_ShutdownScene();
        WeaponDobjInfo info{};
        info.numModelMasks = 1;
        info.modelMasks[0] = {WEAPON_SLOT_HAND, true, c.def, 0x6};
        GfxShaderConstantSet constSet{};
        // A head of -1 is an empty list, and it stays -1 when the tag is not shown.
        int head = -1;
        CG_ApplyWeaponRenderOptions(0, origin, WEAPON_SLOT_HAND, c.word, &info, &constSet, &head);
        ASSERT_EQ(c.shown, head >= 0);
        if (c.shown) {
            const GfxTextureOverride *record = R_GetTextureOverride(head);
            EXPECT_EQ(180, record->constant);
            // The record has to carry the mask of the weapon's models, 0x6, so that the tag is put
            // on those models and not on the others.
            EXPECT_EQ(0x6u, record->modelMask);
            const bool owned = c.word == word;
            EXPECT_EQ(owned ? 32.0f : 0.0f, record->value[0]);
            EXPECT_EQ(owned ? 95.0f : 0.0f, record->value[3]);
        }
        // The model's own tag and camo constants are zero whatever the word.
        EXPECT_EQ(2, __builtin_popcount(constSet.usedMask));
    }
}

// Distances are measured as the renderer's level of detail scales them (rigid ramp of the main
// view) once a view has set its ramps; before that they stand as they are.
TEST_F(WeaponOptionsTest, TheClanTagDistanceIsTheRenderersLodScaledOne)
{
    auto globals = std::make_unique<CgameGlobals>();
    cgArray = globals.get();
    std::snprintf(globals->clientinfo[2].clanAbbrev, sizeof(globals->clientinfo[2].clanAbbrev), "AB");
    static WeaponDef rifle{};
    const float origin[3] = {200.0f, 0.0f, 0.0f}; // the clan tag shows within 300
    const uint32_t word = RENDER_OPTIONS_CLAN_TAG | 3u << RENDER_OPTIONS_OWNER_SHIFT;
    struct Case {
        bool valid;
        float scale;
        float bias;
        bool shown;
    };
    // The measured distance is 200 * scale + bias against a limit of 300. Without valid ramps it
    // stays 200 and shows; scale 2 makes it 400 and hides it; a bias of -150 brings that back to
    // 250; scale 1 with bias 150 gives 350 and hides it again.
    for (const Case &c : {Case{false, 2.0f, 0.0f, true}, Case{true, 2.0f, 0.0f, false}, Case{true, 2.0f, -150.0f, true},
                          Case{true, 1.0f, 150.0f, false}}) {
        rg.lodParms = GfxLodParms{};
        rg.lodParms.valid = c.valid;
        rg.lodParms.ramp[0].rigid.scale = c.scale;
        rg.lodParms.ramp[0].rigid.bias = c.bias;
        // The skinned ramp would leave the distance at 200, so the second row fails if the wrong
        // ramp is used.
        rg.lodParms.ramp[0].skinned.scale = 1.0f;
        R_ShutdownScene();
        WeaponDobjInfo info{};
        info.numModelMasks = 1;
        info.modelMasks[0] = {WEAPON_SLOT_HAND, true, &rifle, 0x1};
        int head = -1;
        // No constant set is passed, which the call has to accept while still adding the override
        // record.
        CG_ApplyWeaponRenderOptions(0, origin, WEAPON_SLOT_HAND, word, &info, nullptr, &head);
        EXPECT_EQ(c.shown, head >= 0) << c.valid << " " << c.scale << " " << c.bias;
    }
}

TEST_F(WeaponOptionsTest, AttachBonesFollowWeaponAndInventoryType)
{
    const unsigned right = SL_FindString(Dvar_GetString(bg_weaponrightbone));
    const unsigned left = SL_FindString(Dvar_GetString(bg_weaponleftbone));
    const unsigned inHand = SL_FindString("tag_inhand");
    struct Case {
        bool leftHand;
        int weaponType;
        int inventoryType;
        unsigned tag;
    };
    // Inventory type 2 takes the right bone even for the left hand and for weapon type 1. With
    // inventory type 0, weapon types 1 and 6 go to tag_inhand, while weapon type 0 follows the
    // hand, as the last two rows show.
    const Case cases[] = {
        {false, 1, 2, right}, {true, 1, 2, right}, {false, 1, 0, inHand}, {false, 6, 0, inHand},
        {false, 0, 0, right}, {true, 0, 5, left},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.tag, CG_GetWeaponAttachTag(c.leftHand, c.weaponType, c.inventoryType))
            << c.weaponType << " " << c.inventoryType;
}

TEST_F(WeaponOptionsTest, HeatComesFromThePlayerOrTurretAndTheStowedWeaponShowsNone)
{
    entity_state_t player{};
    player.eType = ET_PLAYER;
    // A player's heat is a byte scaled to the range 0 to 1, so 255 reads as 1. A turret's is
    // already a fraction and is taken as it is, and other entity types read as 0.
    player.lerp.u.player.weaponHeat = 255;
    entity_state_t turret{};
    turret.eType = ET_TURRET;
    turret.lerp.u.turret.heatVal = 0.5f;
    entity_state_t other{};
    other.eType = 0;
    EXPECT_FLOAT_EQ(1.0f, CG_GetWeaponHeat(&player));
    EXPECT_FLOAT_EQ(0.5f, CG_GetWeaponHeat(&turret));
    EXPECT_EQ(0.0f, CG_GetWeaponHeat(&other));

    WeaponDobjInfo info{};
    info.numModelMasks = 2;
    info.modelMasks[0] = {WEAPON_SLOT_HAND, true, nullptr, 0x1};
    info.modelMasks[1] = {WEAPON_SLOT_STOWED, true, nullptr, 0x2};
    int head = -1;
    CG_SetPlayerWeaponHeatOverrides(0, &player, &info, &head);
    // New records go to the front of the list, so the stowed weapon, second in the masks, is at
    // the head and the held one follows through next. The stowed record is still needed to give
    // its models a heat of 0 though the player's heat is full.
    const GfxTextureOverride *stowed = R_GetTextureOverride(head);
    const GfxTextureOverride *held = R_GetTextureOverride(stowed->next);
    EXPECT_EQ(0x2u, stowed->modelMask);
    EXPECT_EQ(0.0f, stowed->value[0]);
    EXPECT_EQ(0x1u, held->modelMask);
    EXPECT_FLOAT_EQ(1.0f, held->value[0]);

    GfxShaderConstantSet constSet{};
    CG_SetWeaponStateParams(0, &constSet, 42, 0.75f);
    CG_SetEntityWeaponHeatParam(0, &turret, &constSet);
    // The two state values share slot 0, in its first and last components, and the turret's heat
    // is in slot 1, so the second call must not overwrite what the first one set.
    EXPECT_EQ(42.0f, constSet.values[0][0]);
    EXPECT_EQ(0.75f, constSet.values[0][3]);
    EXPECT_EQ(0.5f, constSet.values[1][0]);
}

} // namespace
