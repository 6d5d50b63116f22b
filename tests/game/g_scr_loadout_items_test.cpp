// The loadout builtins over a small item table and the game type's restrictions: a connected
// player with uploaded stats holds custom class 0, the game type's settings default class 10.
#include "server/sv_client_test_support.h"

#include <cstring>

#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockables_fixture.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "ddl/ddl_runtime.h"
#include "game/g_builtin_test_support.h"
#include "game/g_scr_loadout.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/dvar.h"
#include "support/ddl_builder.h"
#include "support/game_test_weapons.h"
#include "support/gametype_settings_ddl.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "support/unlockables_tables.h"

namespace {

// Runs the loadout builtins by name for one connected player and compares their results as text.
// Slot writes a class's choice into the storage the builtins read, Restrict switches on one of the
// game type's restrictions, and Call runs the builtin. SetUp links the attachment and item tables
// and loads them afresh for each test, and TearDown clears them together with the settings. Within
// a test, slots and restrictions add up, so the order of its steps matters. The values here are
// the numbers that slots and restrictions store, and they must match the rows and attachment list
// of kItems.
enum : int {
    SMG = 1,
    PISTOL = 2,
    TWIN_PERK = 3,
    OVERKILL = 4,
    GUNFIGHTER = 5,
    GREED = 6,
    LATE_PERK = 7,
    // Attachment numbers of the SMG's list.
    SMG_ACOG = 1,
    SMG_GRIP = 2,
    SMG_DW = 3,
};

// The first column is the item number and the last, where given, the allocation cost: 2 for the
// SMG and 3 for the twin perk. The order of "acog grip dw" gives the SMG's attachment numbers 1 to
// 3, with 0 left for an empty slot. The bar in the twin perk's reference makes it two perks.
const std::vector<StatsItemRow> kItems = {
    {0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", "", 0, 0, 0, 0},
    {SMG, "SMG", "smg", "weapon_smg", "primary", "acog grip dw", "", 0, 0, 0, 2},
    {PISTOL, "PISTOL", "pistol", "weapon_pistol", "secondary", "", ""},
    {TWIN_PERK, "TWIN", "specialty_a|specialty_b", "specialty", "specialty1", "", "", 0, 0, 0, 3},
    {OVERKILL, "OVERKILL", "bonuscard_overkill", "bonuscard", "bonuscard1", "", ""},
    {GUNFIGHTER, "GUNFIGHTER", "bonuscard_primary_gunfighter", "bonuscard", "bonuscard1", "", ""},
    {GREED, "GREED", "bonuscard_perk_1_greed", "bonuscard", "bonuscard1", "", ""},
    {LATE_PERK, "LATE", "specialty_c", "specialty", "specialty4", "", ""},
};

class LoadoutItemsTest : public BuiltinCalls<ServerClientTest> {
protected:
    // The attachments and two camos and three emblems of the weapon-options table.
    static std::vector<AttachmentTableRow> Attachments()
    {
        std::vector<AttachmentTableRow> rows = kUnlockablesTestAttachments;
        // Runs on across both groups: the camos take 0 and 1, the emblems 2 to 4. Class slots
        // count within a group instead, so emblem 2 of a slot is row 4.
        int option = 0;
        for (const char *camo : {"camo_a", "camo_b"})
            rows.push_back({option++, "camo", camo, "", "weaponoption"});
        for (const char *emblem : {"emblem_a", "emblem_b", "emblem_c"})
            rows.push_back({option++, "emblem", emblem, "", "weaponoption"});
        return rows;
    }
    static void SetUpTestSuite()
    {
        BuiltinCalls<ServerClientTest>::SetUpTestSuite();
        StatsDdlTest_Install();
        GametypeSettingsTest_Install();
        // Emptied here, outside the tests' string pool; each test links its tables afresh.
        LocTest_SetFastFiles(false);
        StringTableTest_ForgetTables();
    }
    static void TearDownTestSuite()
    {
        // The suite's tests read without fast files; the process has them on.
        LocTest_SetFastFiles(true);
        BuiltinCalls<ServerClientTest>::TearDownTestSuite();
    }
    void SetUp() override
    {
        BuiltinCalls<ServerClientTest>::SetUp();
        server_client_t *cl = ActivateClient(NewClient());
        ASSERT_TRUE(cl);
        // The client's number is also its entity number, used below both for g_entities and as the
        // self of each call.
        m_num = static_cast<int>(cl - svs.clients);
        // Lays out the client's stats by the test's own definition, so that the custom classes
        // have a place to be written to and read from.
        DDL_InitBuffer(cl->statsBuffer, SV_STATS_BUFFER_SIZE, StatsDdlTest_Install());
        cl->statsBufferChecked = 0;
        GametypeSettingsTest_Reset();
        // The unlockables find their tables in the asset registry as fast files give them.
        LocTest_SetFastFiles(true);
        // Each table is put in the registry before the loader that reads it runs.
        m_tables.Attachments(Attachments());
        BG_LoadAttachmentTable();
        m_tables.Stats(kItems);
        BG_UnlockablesLoadTables();
    }
    void TearDown() override
    {
        // The loaded items are global and would otherwise still be there for tests that expect no
        // item table.
        std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
        GametypeSettingsTest_Reset();
        StringTableTest_ForgetTables();
        LocTest_SetFastFiles(false);
        BuiltinCalls<ServerClientTest>::TearDown();
    }
    // Stores the value without asking whether it suits the slot or exists in a table, which lets
    // tests put an SMG in the secondary slot or ask for a camo that is not there.
    void Slot(int classIndex, const char *slot, int value)
    {
        cacRoot root;
        G_GetPlayerClassLoadout(&g_entities[m_num], classIndex, &root);
        // The game type's classes 10 to 14 are classes 0 to 4 of their root.
        BG_UnlockablesSetLoadoutItem(&root, classIndex % CUSTOM_CLASS_COUNT, BG_UnlockablesGetLoadoutSlotFromName(slot),
                                     value);
    }
    // Sets the flag at list[index] in the game type's settings, for example restrictedItems[1] for
    // the SMG. There is no way to lift it within a test. A failing ASSERT here leaves just this
    // helper, and the test goes on.
    static void Restrict(const char *list, int index)
    {
        ddlState_t root;
        ddlState_t at;
        DDL_GetRootState(&root, GametypeSettingsTest_Def());
        ASSERT_TRUE(DDL_MoveToPath(&root, &at, 2, list, std::to_string(index).c_str()));
        ddlState_t cac;
        uint8_t *buffer = nullptr;
        // Called for the settings buffer alone; the position it also gives is not used, as the
        // flag was already found from the root.
        Com_GametypeSettings_GetCACRoot(0, &cac, &buffer);
        DDL_SetUInt(&at, 1, buffer);
    }
    // Drops any error the call raised; tests of refusals use Method and read its error.
    std::string Call(const char *name, std::vector<Arg> args) { return Method(m_num, name, std::move(args)).value; }

    UnlockablesTables m_tables;
    int m_num = 0;
};

TEST_F(LoadoutItemsTest, ARestrictedCustomClassPrimaryReadsAsTheNullWeaponAndDefaultClassesAreNotRestricted)
{
    Slot(0, "primary", SMG);
    Slot(10, "primary", SMG);
    EXPECT_EQ("\"smg\"", Call("getloadoutitemref", {I(0), S("primary")}));
    Restrict("restrictedItems", SMG);
    EXPECT_EQ("\"weapon_null_mp\"", Call("getloadoutitemref", {I(0), S("primary")}));
    // The item number of a restricted slot reads as -1, while the reference and the weapon name
    // fall back to the null weapon.
    EXPECT_EQ("-1", Call("getloadoutitem", {I(0), S("primary")}));
    EXPECT_EQ("\"weapon_null_mp\"", Call("getloadoutweapon", {I(0), S("primary")}));
    // The restriction is still on, and each of the five default classes still gives its SMG.
    for (int classIndex = 10; classIndex <= 14; ++classIndex) {
        Slot(classIndex, "primary", SMG);
        EXPECT_EQ("\"smg\"", Call("getloadoutitemref", {I(classIndex), S("primary")})) << classIndex;
    }
}

TEST_F(LoadoutItemsTest, WeaponNamesJoinTheSlotsAttachmentsWithTheDualWieldFirst)
{
    Slot(0, "primary", SMG);
    EXPECT_EQ("\"smg_mp\"", Call("getloadoutweapon", {I(0), S("primary")}));
    Slot(0, "primaryattachment1", SMG_ACOG);
    Slot(0, "primaryattachment2", SMG_GRIP);
    EXPECT_EQ("\"smg_acog_grip_mp\"", Call("getloadoutweapon", {I(0), S("primary")}));
    // The dual-wield attachment sits in the last slot but comes right after the weapon's name; the
    // others keep their slot order.
    Slot(0, "primaryattachment3", SMG_DW);
    EXPECT_EQ("\"smg_dw_acog_grip_mp\"", Call("getloadoutweapon", {I(0), S("primary")}));
    // A restricted gunfighter card takes the third attachment, a restricted attachment its own.
    Restrict("restrictedItems", GUNFIGHTER);
    EXPECT_EQ("\"smg_acog_grip_mp\"", Call("getloadoutweapon", {I(0), S("primary")}));
    // Restrictions count by the game's attachment types, slots by the place in the weapon's own
    // list, hence ATTACHMENT_ACOG here and SMG_ACOG above.
    Restrict("restrictedAttachments", ATTACHMENT_ACOG);
    EXPECT_EQ("\"smg_grip_mp\"", Call("getloadoutweapon", {I(0), S("primary")}));
    for (const char *slot : {"primaryattachment1", "primaryattachment2", "primaryattachment3"})
        Slot(0, slot, 0);
    // A primary weapon in the secondary slot needs the overkill card.
    Slot(0, "secondary", SMG);
    EXPECT_EQ("\"smg_mp\"", Call("getloadoutweapon", {I(0), S("secondary")}));
    Restrict("restrictedItems", OVERKILL);
    EXPECT_EQ("\"weapon_null_mp\"", Call("getloadoutweapon", {I(0), S("secondary")}));
    // The overkill card is still restricted, but a pistol is a secondary weapon and does not need
    // it.
    Slot(0, "secondary", PISTOL);
    EXPECT_EQ("\"pistol_mp\"", Call("getloadoutweapon", {I(0), S("secondary")}));
    EXPECT_EQ("\"weapon_null_mp\"", Call("getloadoutweapon", {I(0), S("specialty1")})) << "not a weapon";
    EXPECT_EQ("GetLoadoutWeapon: entity must be a player entity",
              Method(ENTITYNUM_WORLD, "getloadoutweapon", {I(0), S("primary")}).error);
}

TEST_F(LoadoutItemsTest, AWeaponWithAttachmentVariantsTakesThePlusFormInTheWeaponSystemsOrder)
{
    GameTestWeapons weapons(false);
    LocTest_SetFastFiles(true); // the weapons' set-up turns them off
    const int index = weapons.Register("smg_mp", {{"weaponType", "bullet"}});
    ASSERT_GT(index, 0);
    WeaponAttachment base = {};
    WeaponAttachment acog = {};
    WeaponAttachment grip = {};
    // Indexed by attachment type. An entry that is set marks a variant the weapon has; the
    // dual-wield entry stays null.
    WeaponAttachment *variants[ATTACHMENT_TYPE_COUNT] = {};
    variants[ATTACHMENT_NONE] = &base;
    variants[ATTACHMENT_ACOG] = &acog;
    variants[ATTACHMENT_GRIP] = &grip;
    WeaponVariantDef *variant = BG_GetWeaponVariantDef(BG_MakeWeapon(index));
    variant->attachments = variants;
    Slot(0, "primary", SMG);
    // Grip before acog on purpose: the '+' form below puts acog first, so it does not follow the
    // slots.
    Slot(0, "primaryattachment1", SMG_GRIP);
    Slot(0, "primaryattachment2", SMG_ACOG);
    EXPECT_EQ("\"smg_mp+acog+grip\"", Call("getloadoutweapon", {I(0), S("primary")}));
    // The dual-wield attachment keeps the '_' form.
    Slot(0, "primaryattachment3", SMG_DW);
    // Back in the '_' form the slot order returns, grip before acog, behind the dual wield.
    EXPECT_EQ("\"smg_dw_grip_acog_mp\"", Call("getloadoutweapon", {I(0), S("primary")}));
    // The array and its entries are locals of this test, so the weapon must let go of them before
    // they end.
    variant->attachments = nullptr;
}

TEST_F(LoadoutItemsTest, PerksSplitAtBarsAndTheGreedSlotsNeedTheirCard)
{
    Slot(0, "specialty1", TWIN_PERK);
    Slot(0, "specialty4", LATE_PERK);
    // The first slot gives two entries and the fourth the third one, numbered without gaps.
    EXPECT_EQ("{0:\"specialty_a\", 1:\"specialty_b\", 2:\"specialty_c\"}", Call("getloadoutperks", {I(0)}));
    // Without the greed card the perk in specialty4 drops out, although that perk itself is not
    // restricted.
    Restrict("restrictedItems", GREED);
    EXPECT_EQ("{0:\"specialty_a\", 1:\"specialty_b\"}", Call("getloadoutperks", {I(0)}));
    // One restricted item takes both of its perks, and the greed card is still restricted, so
    // nothing is left.
    Restrict("restrictedItems", TWIN_PERK);
    EXPECT_EQ("{}", Call("getloadoutperks", {I(0)}));
    EXPECT_EQ("getloadoutperks: entity must be a player entity",
              Method(ENTITYNUM_WORLD, "getloadoutperks", {I(0)}).error);
}

TEST_F(LoadoutItemsTest, TheAllocationAddsTheItemsAndOnePointAnAttachment)
{
    Slot(0, "primary", SMG);
    Slot(0, "specialty1", TWIN_PERK);
    // SMG 2, the perk 3; the empty attachment slots cost nothing.
    EXPECT_EQ("5", Call("getloadoutallocation", {I(0)}));
    Slot(0, "primaryattachment1", SMG_ACOG);
    Slot(0, "primaryattachment2", SMG_DW);
    // 2 for the SMG, 3 for the perk and 1 for each of the two attachments; dual wield costs no
    // more than the acog.
    EXPECT_EQ("7", Call("getloadoutallocation", {I(0)}));
    EXPECT_EQ("getloadoutallocation: entity must be a player entity",
              Method(ENTITYNUM_WORLD, "getloadoutallocation", {I(0)}).error);
}

TEST_F(LoadoutItemsTest, TheClassChoiceRecordNeedsItsSecondaryNameOnceThePrimaryIsGiven)
{
    Slot(0, "primary", SMG);
    EXPECT_EQ("", Method(m_num, "bbclasschoice", {I(0)}).error);
    EXPECT_EQ("", Method(m_num, "bbclasschoice", {I(0), S("smg_mp"), S("pistol_mp")}).error);
    // The two weapon names are optional as a pair. The wording of the error is left open here.
    EXPECT_NE("", Method(m_num, "bbclasschoice", {I(0), S("smg_mp")}).error);
}

TEST_F(LoadoutItemsTest, AClassesWeaponOptionsPackItsSlotsAndTheTableDecidesKnifeCamoAndEmblem)
{
    ASSERT_EQ(5, BG_GetNumWeaponOptions());
    // The owner is the entity number plus one, above the 15 option bits, so entity 0 gives 0x8000
    // and not zero.
    const int owner = (m_num + 1) << 15;
    // options leaves out the owner bits. Camo starts at bit 0, reticle at bit 7, and tag and
    // emblem are single bits at 13 and 14: reticle 5 is 5 << 7 = 640, which for entity 0 makes
    // 32768 + 640 = 33408. A primary camo of 9 goes through although the table has two camos,
    // while the knife's camo and the emblems must exist there.
    struct Case {
        const char *slot;
        int value;
        int weapon; // 0 primary, 1 secondary, 2 melee
        int options;
    } cases[] = {
        {"primarycamo", 9, 0, 9},
        {"primaryreticle", 5, 0, 5 << 7},
        {"primarytag", 1, 0, 1 << 13},
        {"primaryemblem", 2, 0, 1 << 14}, // the table's third emblem
        {"primaryemblem", 7, 0, 0},       // no such emblem in the table
        {"secondaryemblem", 1, 1, 1 << 14},
        {"secondarycamo", 3, 1, 3},
        {"knifecamo", 1, 2, 1}, // the table's second camo
        {"knifecamo", 5, 2, 0}, // no such camo in the table
    };
    for (const Case &c : cases) {
        // The slots keep their values between cases, so all seven are emptied lest an earlier
        // case's bits show up in this one.
        for (const char *slot : {"primarycamo", "primaryreticle", "primarytag", "primaryemblem", "secondarycamo",
                                 "secondaryemblem", "knifecamo"})
            Slot(0, slot, 0);
        Slot(0, c.slot, c.value);
        EXPECT_EQ(std::to_string(owner | c.options), Call("calcweaponoptions", {I(0), I(c.weapon)}))
            << c.slot << " " << c.value;
    }
}

} // namespace
