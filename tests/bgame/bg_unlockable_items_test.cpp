// The unlockable item table from its stats-table rows, default loadouts, classes in the stats
// buffer's class lists, class sets, unlock tokens, locks and purchases.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_test_support.h"
#include "bgame/bg_unlockables_fixture.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "ddl/livestats_storage.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/ddl_builder.h"
#include "support/gametype_settings_ddl.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"
#include "support/unlockables_tables.h"
#include "universal/com_hunk.h"

namespace {

// Repeats one token so that a row can overflow the attachment list: ManyAcogs(2) gives "acog acog
// ". The space after the last token adds no token of its own.
std::string ManyAcogs(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += "acog ";
    return list;
}

// Each row sets up one edge of the load. Index 100 follows 12, so the highest index and the row
// count differ. Row 3 has no name, LONE_DW has no base weapon, and MANY carries one token more
// than its list can take. The trailing numbers are price, rank and prestige, as in 1, 10, -1 for
// LOCKED_P. Many tests below use these indices as plain numbers, so renumbering a row breaks them.
const std::vector<StatsItemRow> kItems = {
    {0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
    {1, "SMG_ONE", "smg_one", "weapon_smg", "primary", "acog grip 2 silencer rf", "CLASS_SMG acog grip silencer",
     3},
    {2, "SMG_ONE_DW", "smg_one_dw", "weapon_smg", "primary", "", "", 2},
    {3, "", "no_name", "weapon_smg", "primary", "", ""},
    {4, "LONE_DW", "lone_dw", "weapon_smg", "primary", "", "", 1},
    {5, "PERK_A", "specialty_movefaster", "specialty", "specialty1", "", "CLASS_SMG"},
    {6, "PERK_B", "specialty_longersprint", "specialty", "specialty1", "", "CLASS_SMG"},
    {7, "SMG", "smg", "weapon_smg", "primary", "", "", 5},
    {8, "LOCKED_P", "locked_p", "weapon_pistol", "secondary", "", "", 1, 10, -1},
    {9, "FREE_ONE", "free_one", "weapon_pistol", "secondary", "", "", 0, 0},
    {10, "LEVEL5_FREE", "level5_free", "weapon_pistol", "secondary", "", "", 0, 5},
    {11, "killstreak_null", "killstreak_null", "killstreak", "killstreak1", "", ""},
    {12, "MANY", "many", "weapon_lmg", "primary", ManyAcogs(31), ""},
    {100, "FAR_ITEM", "far_item", "weapon_smg", "primary", "", "", 2},
};

// Runs the shared fixture with this file's own item rows. Its Load hides the base class's Load, so
// a test here gets kItems from this file and no gun level or clan tag table.
class BgUnlockablesTest : public UnlockablesTest {
protected:
    void SetUp() override
    {
        UnlockablesTest::SetUp();
        m_ddl = StatsDdlTest_Install();
    }
    // The tables must be in place before BG_UnlockablesInit, which builds the item table from
    // them. SetUp doesn't call this, so a test that needs items has to do so itself, and may pass
    // other rows.
    void Load(const std::vector<StatsItemRow> &items = kItems)
    {
        m_tables.Attachments(kUnlockablesTestAttachments);
        m_tables.Stats(items);
        m_tables.UnlockMapping({{"0", "weapon_smg weapon_pistol", "pool_guns", "MPUI_GUNS"}});
        BG_UnlockablesInit();
    }

    const ddlDef_t *m_ddl = nullptr;
};

// ---- the item table ---------------------------------------------------------------------------

TEST_F(BgUnlockablesTest, RowsBecomeItemsWithTheirLinksAndLists)
{
    // The capture has to exist before Load, because the dual-wield warning checked further down is
    // printed while the table is built.
    EnginePrintCapture print;
    Load();
    // maxItem is the highest index seen, not a count: the 14 rows reach index 100. A loop over
    // items must therefore expect gaps.
    EXPECT_EQ(100, s_unlockableItems.maxItem);
    EXPECT_EQ(static_cast<int>(kItems.size()), s_unlockableItems.rowCount);
    EXPECT_EQ(nullptr, BG_UnlockablesGetItemInfo(3)) << "a row without a name raises maxItem but stays invalid";

    uint8_t slot[32];
    const int count = BG_UnlockablesGetItemsForSlot(LOADOUTSLOT_PRIMARY, slot, sizeof(slot));
    ASSERT_GT(count, 0);
    EXPECT_EQ(1, slot[0]) << "item 0 is never listed";
    // Dual-wield items 2 and 4 are listed for the slot although their cost is -1. Row 3 is missing
    // because it is invalid, and 5 and 6 because they belong to the perk slot.
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 4, 7, 12, 100}), std::vector<uint8_t>(slot, slot + count));

    // SMG_ONE_DW is paired with SMG_ONE by its suffix. Its price of 2 moves to item 1 as
    // dualWieldCost, and item 2 keeps -1. LONE_DW finds no LONE to pair with, so it is reported,
    // and its own price of 1 is also replaced by -1.
    EXPECT_EQ(2, BG_UnlockablesGetItemDualWieldIndex(1));
    EXPECT_EQ(2, s_unlockableItems.itemTable[1].dualWieldCost);
    EXPECT_EQ(1, BG_UnlockablesGetItemDualWieldBaseIndex(2));
    EXPECT_EQ(-1, BG_UnlockablesGetItemRawCost(2)) << "the dual-wield price moves to the base";
    EXPECT_TRUE(print.Saw("WARNING: Dual Wield ONLY weapon: LONE_DW was added to the unlockable items.\n"));
    EXPECT_EQ(-1, BG_UnlockablesGetItemRawCost(4));

    // The build leaves its result in the shared itemsInSlot array, so the indices are copied out
    // before the next build is requested.
    const int groupItems = BG_UnlockablesBuildItemListForGroup(0);
    std::vector<int> listed;
    for (int n = 0; n < groupItems; ++n)
        listed.push_back(s_unlockableItems.itemsInSlot[n]->itemIndex);
    EXPECT_EQ(std::vector<int>({0, 1, 7, 100}), listed) << "negative costs stay out of menu lists";
    // The weapon table variant keeps the negative costs, so 2 and 4 join 0, 1, 7 and 100, which
    // makes 6.
    EXPECT_EQ(6, BG_UnlockablesBuildItemListForGroupForWeaponTable(0));

    // The whole name has to match: "smg" gives item 7, not the lower item 1 whose name merely
    // starts with it. The lookup by reference ignores case.
    EXPECT_EQ(7, BG_UnlockablesGetItemIndexFromName("smg"));
    EXPECT_EQ(1, BG_UnlockablesGetItemIndexFromRef("SMG_one"));
    EXPECT_EQ(-1, BG_UnlockablesGetItemIndexFromName(""));
}

TEST_F(BgUnlockablesTest, AttachmentListsCountPointsSkipNumbersAndStopAtThirty)
{
    EnginePrintCapture print;
    Load();
    // none, acog, grip ("2" goes with it), silencer, rf.
    EXPECT_EQ(5, BG_UnlockablesGetNumItemAttachments(1));
    // An attachment number is a position in the weapon's own list, not an attachment id. For item
    // 1 the numbers run 0 none, 1 acog, 2 grip, 3 silencer, 4 rf, and the stray "2" in the row
    // takes no position.
    EXPECT_EQ(ATTACHMENT_GRIP, BG_UnlockablesGetItemAttachment(1, 2));
    EXPECT_EQ(ATTACHMENT_SILENCER, BG_UnlockablesGetItemAttachment(1, 3));
    // Acog is the one top attachment in the list; the empty entry 0 is counted with it, hence 2.
    EXPECT_EQ(2, BG_UnlockablesGetNumItemAttachmentsWithAttachPoint(1, ATTACHMENT_POINT_TOP));
    EXPECT_EQ(3, BG_UnlockablesGetItemAttachmentNumber(1, ATTACHMENT_SILENCER));
    // Five entries mean numbers 0 to 4, so 5 is the first one out of range. It is reported and
    // answered with 0, the same value as no attachment.
    EXPECT_EQ(0, BG_UnlockablesGetItemAttachment(1, 5));
    EXPECT_TRUE(print.Saw("Item SMG_ONE does not have attachment number 5 it only has 5 attachments\n"));

    // The 31 tokens of item 12 fill the list to its limit and no further, which keeps the count
    // usable as a loop bound over the array.
    EXPECT_EQ(UNLOCKABLE_MAX_ATTACHMENTS, BG_UnlockablesGetNumItemAttachments(12));
    EXPECT_TRUE(print.Saw("does not fit the attachment list")) << "the 31st token is reported, not written";
}

TEST_F(BgUnlockablesTest, OfTwoReferencesPrefixingAWeaponTheLowerItemWins)
{
    Load();
    // Fast files are off only while BG_InitWeaponDefs runs. The inner block keeps animTypes alive
    // for that call and ends it before fast files come back on.
    LocTest_SetFastFiles(false);
    {
        const PlayerAnimTypesFileSystem animTypes;
        BG_InitWeaponDefs();
    }
    LocTest_SetFastFiles(true);
    // The mark is taken after the weapon system has started, so the clear at the end gives back
    // only the high hunk memory used from here on.
    const int mark = Hunk_GetMarkHigh();
    WeaponFullDef one;
    WeaponFullDef two;
    BG_InitWeaponFullDef(&one);
    BG_InitWeaponFullDef(&two);
    // Both "smg_one" and "smg" are prefixes of smg_one_acog_mp, so it matches items 1 and 7 and
    // the lower index has to win. For smg_two_mp only "smg" fits, which leaves 7.
    one.weapVariantDef.szInternalName = "smg_one_acog_mp";
    two.weapVariantDef.szInternalName = "smg_two_mp";
    const int first = BG_RegisterWeaponVariantDef(&one.weapVariantDef);
    const int second = BG_RegisterWeaponVariantDef(&two.weapVariantDef);
    EXPECT_EQ(1, BG_UnlockablesGetItemIndexForWeapon(BG_MakeWeapon(first))) << "smg_one (1) before smg (7)";
    EXPECT_EQ(7, BG_UnlockablesGetItemIndexForWeapon(BG_MakeWeapon(second)));
    EXPECT_EQ(-1, BG_UnlockablesGetItemIndexForWeapon(BG_MakeWeapon(0)));
    // The registered variants are locals of this test, handed over by address, so the weapon table
    // is cleared before they go out of scope.
    BG_ClearWeaponDefs();
    Hunk_ClearToMarkHigh(mark);
}

// ---- default classes and class slots ----------------------------------------------------------

TEST_F(BgUnlockablesTest, DefaultClassesTakeWeaponsAttachmentsAndPerksInTheirSlots)
{
    Load();
    // The class name is found whatever its case; the rows spell it CLASS_SMG.
    const int smg = BG_UnlockablesGetClassFromName("class_smg");
    EXPECT_EQ(1, BG_UnlockablesGetDefaultLoadoutItem(smg, LOADOUTSLOT_PRIMARY));
    // Slots 1 to 3 hold positions in the attachment list of the class's primary, not item indices.
    // The row's "acog grip silencer" becomes 1, 2, 3 because those are their places in SMG_ONE's
    // list.
    EXPECT_EQ(1, BG_UnlockablesGetDefaultLoadoutItem(smg, 1)) << "acog";
    EXPECT_EQ(2, BG_UnlockablesGetDefaultLoadoutItem(smg, 2)) << "grip";
    EXPECT_EQ(3, BG_UnlockablesGetDefaultLoadoutItem(smg, 3)) << "silencer";
    // Both perk rows name specialty1, which is slot 21. The first row takes it, and the second
    // moves on to 24 instead of overwriting it.
    EXPECT_EQ(5, BG_UnlockablesGetDefaultLoadoutItem(smg, 21));
    EXPECT_EQ(6, BG_UnlockablesGetDefaultLoadoutItem(smg, 24)) << "a perk for a taken slot 21 goes to 24";
    EXPECT_EQ(0, BG_UnlockablesGetDefaultSlotItem(LOADOUTSLOT_PRIMARY)) << "weapon_null";
    EXPECT_EQ(11, BG_UnlockablesGetDefaultSlotItem(40)) << "killstreak_null";
    EXPECT_EQ(0, BG_UnlockablesGetDefaultSlotItem(22));
    EXPECT_EQ(0, BG_UnlockablesGetDefaultClassSlot("CLASS_SNIPER", "primary")) << "the slot's default item";
}

TEST_F(BgUnlockablesTest, ClassSlotsReadPresetClassesAndRefuseUnknownClasses)
{
    Load();
    GiveStats();
    cacRoot root;
    LiveStats_GetCACRoot(&root, 0, STATS_LOCATION_NORMAL);
    ASSERT_NE(nullptr, root.buffer);
    // Class 12 is read as class 12 - 10 = 2, so a value stored through class 2 comes back under
    // both numbers.
    BG_UnlockablesSetLoadoutItem(&root, 2, 3, 7);
    EXPECT_EQ(7, BG_UnlockablesGetLoadoutItem(&root, 12, 3)) << "class 12 slot 3 is class 2 slot 3";
    // The value goes in through class 0 and is read through class 5, which works because slot 41
    // is stored once per root and not per class.
    BG_UnlockablesSetLoadoutItem(&root, 0, 41, 9);
    EXPECT_EQ(9, BG_UnlockablesGetLoadoutItem(&root, 5, 41)) << "killstreaks are shared by the root's classes";

    EnginePrintCapture print;
    // Only reading maps class 12 to class 2. A write to 12 is refused with a message, so class 2
    // must still hold 7 afterwards.
    BG_UnlockablesSetLoadoutItem(&root, 12, 3, 1);
    EXPECT_TRUE(print.Saw("Unknown class '12' passed to BG_UnlockablesSetLoadoutItem\n"));
    EXPECT_EQ(7, BG_UnlockablesGetLoadoutItem(&root, 2, 3));
    EXPECT_EQ(-1, BG_UnlockablesGetLoadoutItem(&root, 0, 44));
    EXPECT_TRUE(print.Saw("Unknown loadout slot '44' passed to BG_UnlockablesGetLoadoutItem\n"));
    // A zeroed root has no buffer; the getter answers -1 for it, as it does for an unknown slot.
    const cacRoot empty = {};
    EXPECT_EQ(-1, BG_UnlockablesGetLoadoutItem(&empty, 0, 0));
}

TEST_F(BgUnlockablesTest, ANewPrimaryClearsItsAttachmentsAndOptions)
{
    Load();
    GiveStats();
    cacRoot root;
    LiveStats_GetCACRoot(&root, 0, STATS_LOCATION_NORMAL);
    // The slots whose values only make sense for the current primary. An attachment number kept
    // from the old weapon would point into the new weapon's list and mean something else.
    const char *const dependents[] = {"primaryattachment1", "primaryattachment2", "primaryattachment3",
                                      "primarycamo",        "primaryreticle",     "primaryreticlecolor",
                                      "primarylens",        "primarytag",         "primaryemblem"};
    // The primary goes in before the dependent slots are filled, because setting it is itself a
    // change that clears them.
    BG_UnlockablesSetLoadoutItemIfChanged(&root, 0, 1, "primary");
    for (const char *slot : dependents)
        BG_UnlockablesSetLoadoutItem(&root, 0, BG_UnlockablesGetLoadoutSlotFromName(slot), 2);
    // The secondary serves as a control: it has to survive the change of primary below.
    BG_UnlockablesSetLoadoutItem(&root, 0, LOADOUTSLOT_SECONDARY, 9);

    BG_UnlockablesSetLoadoutItemIfChanged(&root, 0, 1, "PRIMARY");
    EXPECT_EQ(2, BG_UnlockablesGetLoadoutItem(&root, 0, 1)) << "the same weapon again changes nothing";

    // Item 7 differs from the stored 1, so this call replaces the weapon and sets the nine
    // dependent slots to 0.
    BG_UnlockablesSetLoadoutItemIfChanged(&root, 0, 7, "primary");
    EXPECT_EQ(7, BG_UnlockablesGetLoadoutItem(&root, 0, LOADOUTSLOT_PRIMARY));
    for (const char *slot : dependents)
        EXPECT_EQ(0, BG_UnlockablesGetLoadoutItem(&root, 0, BG_UnlockablesGetLoadoutSlotFromName(slot))) << slot;
    EXPECT_EQ(9, BG_UnlockablesGetLoadoutItem(&root, 0, LOADOUTSLOT_SECONDARY));
}

TEST_F(BgUnlockablesTest, DefaultClassesEquipIntoARootAndCountTheirAllocation)
{
    Load();
    GiveStats();
    cacRoot root;
    LiveStats_GetCACRoot(&root, 0, STATS_LOCATION_NORMAL);
    BG_UnlockablesEquipDefaultClass(&root, 4, BG_UnlockablesGetClassFromName("CLASS_SMG"), true);
    EXPECT_EQ(1, BG_UnlockablesGetLoadoutItem(&root, 4, LOADOUTSLOT_PRIMARY));
    EXPECT_EQ(3, BG_UnlockablesGetLoadoutItem(&root, 4, 3));
    // CLASS_SMG names nothing for slot 40, so equipping writes that slot's default,
    // killstreak_null. Such null items fill slots but add nothing to the allocation counted next.
    EXPECT_EQ(11, BG_UnlockablesGetLoadoutItem(&root, 4, 40));
    // The weapon, its three attachments and the two perks, one point each.
    EXPECT_EQ(6, BG_UnlockablesGetUsedAllocation(&root, 4));
}

TEST_F(BgUnlockablesTest, SlotReferencesNameWhatTheSlotsHold)
{
    Load();
    GiveStats();
    cacRoot root;
    LiveStats_GetCACRoot(&root, 0, STATS_LOCATION_NORMAL);
    BG_UnlockablesEquipDefaultClass(&root, 1, BG_UnlockablesGetClassFromName("CLASS_SMG"), false);
    // What the reference means depends on the slot: a weapon slot gives the item's reference, an
    // attachment slot the attachment's name, and a perk slot the item's image rather than
    // specialty_longersprint.
    EXPECT_STREQ("smg_one", BG_UnlockablesGetClassSlotRef(&root, 1, LOADOUTSLOT_PRIMARY));
    EXPECT_STREQ("grip", BG_UnlockablesGetClassSlotRef(&root, 1, 2));
    EXPECT_STREQ("image_PERK_B", BG_UnlockablesGetClassSlotRef(&root, 1, 24));
    EXPECT_EQ(nullptr, BG_UnlockablesGetClassSlotRef(&root, 1, 25)) << "an empty perk slot";
    EXPECT_EQ(nullptr, BG_UnlockablesGetClassSlotRef(&root, 1, LOADOUTSLOT_SECONDARY)) << "weapon_null holds nothing";
    EnginePrintCapture print;
    // The setter stores 9 without checking it against the weapon. The mismatch shows only when the
    // reference is looked up, which prints a message and gives null.
    BG_UnlockablesSetLoadoutItem(&root, 1, 3, 9);
    EXPECT_EQ(nullptr, BG_UnlockablesGetClassSlotRef(&root, 1, 3));
    EXPECT_TRUE(print.Saw("Item SMG_ONE does not have attachment number 9 it only has 5 attachments\n"));
}

TEST_F(BgUnlockablesTest, ClassSetsOutsideTheTenAreRefused)
{
    Load();
    GiveStats();
    // The class sets definition is installed before LiveStats_Init, and the dvar is looked up only
    // after that call.
    ClassSetsDdlTest_Install();
    LiveStats_Init();
    SetBool(Dvar_FindVar("tu8_useClassSets"), true);
    ddlState_t sets;
    ASSERT_TRUE(BG_UnlockablesGetClassSetsState(&sets, GAMEMODE_PUBLIC_MATCH));
    EXPECT_FALSE(BG_UnlockablesGetClassSetsState(&sets, GAMEMODE_WAGER_MATCH));
    // The refused wager match call was handed the same state, so it is filled again before being
    // used.
    ASSERT_TRUE(BG_UnlockablesGetClassSetsState(&sets, GAMEMODE_PUBLIC_MATCH));
    cacRoot root;
    LiveStats_GetCACRoot(&root, 0, STATS_LOCATION_NORMAL);
    BG_UnlockablesSetLoadoutItem(&root, 3, LOADOUTSLOT_PRIMARY, 7);

    EnginePrintCapture print;
    // Sets are numbered 0 to 9, so 10 and -1 are the nearest values outside on either side. Each
    // prints one message and must not mark the class sets as changed.
    copyToClassSet(10, &sets, &root, 0);
    copyToClassSet(-1, &sets, &root, 0);
    EXPECT_EQ(2, print.Count("Class set")) << print.Text();
    EXPECT_FALSE(LiveStats_AreClassSetsChanged(0));

    copyToClassSet(9, &sets, &root, 0);
    EXPECT_TRUE(LiveStats_AreClassSetsChanged(0));
    ddlState_t copied;
    // The 4 is the number of names that follow. The path shows that class 3 of the root arrived as
    // class 3 of set 9, with its primary intact.
    ASSERT_TRUE(DDL_MoveToPath(&sets, &copied, 4, "9", "customclass", "3", "primary"));
    EXPECT_EQ(7u, DDL_GetUInt(&copied, LiveStats_GetClassSetsBuffer(0)));
    LiveStorage_ClearStats(0);
}

// ---- tokens, locks and purchases --------------------------------------------------------------

TEST_F(BgUnlockablesTest, LocksFollowRankAndPrestige)
{
    Load();
    // The arguments are prestige, rank and item. Item 8 asks for rank 10: rank 9 is too low and
    // rank 10 is enough, while prestige 1 opens it even at rank 0.
    EXPECT_FALSE(BG_UnlockablesIsItemLockedForRankAndPrestige(1, 0, 8)) << "prestige 1 at any rank";
    EXPECT_TRUE(BG_UnlockablesIsItemLockedForRankAndPrestige(0, 9, 8));
    EXPECT_FALSE(BG_UnlockablesIsItemLockedForRankAndPrestige(0, 10, 8)) << "prestige 0 >= -1 at its rank";
    EXPECT_TRUE(BG_UnlockablesIsItemLockedForRankAndPrestige(5, 50, 3)) << "an invalid item is locked";

    const uint8_t *stats = GiveStats();
    EXPECT_TRUE(BG_UnlockablesIsItemPurchasedForStats(9, stats)) << "cost 0 counts as bought at its rank";
    EXPECT_FALSE(BG_UnlockablesIsItemPurchasedForStats(10, stats)) << "rank 0 is below its level 5";
    // Item 1 has a price of 3, so being unlocked is not enough; it needs its own purchased flag,
    // set on the next line.
    EXPECT_FALSE(BG_UnlockablesIsItemPurchasedForStats(1, stats));
    SetStat({"itemStats", "1", "purchased"}, 1);
    EXPECT_TRUE(BG_UnlockablesIsItemPurchasedForStats(1, stats));

    // The token is stored under the prestige level it belongs to, here 2. The rank is still 0, so
    // only the token can unlock item 10. Its price is 0, so once unlocked it also counts as
    // bought, without a purchased flag.
    SetStat({"PlayerStatsList", "PLEVEL", "statValue"}, 2);
    SetStat({"prestigeTokens", "2", "itemUnlocked"}, 10);
    EXPECT_FALSE(BG_UnlockablesIsItemLockedForStats(stats, 10)) << "a prestige token unlocked it";
    EXPECT_TRUE(BG_UnlockablesIsItemPurchasedForStats(10, stats));
}

TEST_F(BgUnlockablesTest, PurchasesSpendTheirPoolsPriceOnlyForAWrittenFlag)
{
    Load();
    GiveStats();
    // Pool 0 pays for weapon_smg and weapon_pistol items, as the unlock mapping in Load sets out.
    // Three tokens match the price of SMG_ONE exactly.
    SetStat({"unlocks", "0"}, 3);
    EXPECT_TRUE(BG_UnlockablesPurchaseItem(0, 1, 3));
    EXPECT_EQ(0u, Stat({"unlocks", "0"})) << "exactly the price leaves 0";
    EXPECT_EQ(1u, Stat({"itemStats", "1", "purchased"}));
    EXPECT_EQ(3u, Stat({"PlayerStatsList", "CURRENCYSPENT", "statValue"}));

    EnginePrintCapture print;
    // The purchased flag is checked before the balance: the pool is empty by now, yet the message
    // is about the earlier purchase, not the price.
    EXPECT_FALSE(BG_UnlockablesPurchaseItem(0, 1, 3));
    EXPECT_TRUE(print.Saw("Item SMG_ONE is already purchased.\n"));
    EXPECT_FALSE(BG_UnlockablesPurchaseItem(0, 7, 5));
    EXPECT_TRUE(print.Saw("Item SMG costs 5 and you only have 0\n"));

    // Four tokens cover the price of 2, so the purchase of item 100 can fail only at its flag. The
    // balance must then be 4 again, not 2.
    SetStat({"unlocks", "0"}, 4);
    EXPECT_FALSE(BG_UnlockablesPurchaseItem(0, 100, 2)) << "item 100 has no purchased flag in these stats";
    EXPECT_TRUE(print.Saw("DDL: Error could not find item 100\n"));
    EXPECT_EQ(4u, Stat({"unlocks", "0"})) << "the tokens are given back";

    BG_UnlockablesSpendUnlocks(0, 0, -5);
    EXPECT_EQ(4u, Stat({"unlocks", "0"})) << "a negative price spends nothing";
    // Spending 9 from 4 has to stop at 0. The counter is unsigned, so a plain subtraction would
    // wrap to a huge balance.
    BG_UnlockablesSpendUnlocks(0, 0, 9);
    EXPECT_EQ(0u, Stat({"unlocks", "0"})) << "a spend stops at 0";
    // A group that the mapping places in a pool gives that pool's index; a group without a pool
    // gives -1, which must not be used as an index.
    EXPECT_EQ(0, BG_UnlockablesGetUnlockIndexForGroup(5));
    EXPECT_EQ(-1, BG_UnlockablesGetUnlockIndexForGroup(14));
}

TEST_F(BgUnlockablesTest, SystemLinkCountsEverythingBoughtAndUnlocked)
{
    Load();
    GiveStats();
    // The two checks before the mode change show that the later results come from system link and
    // not from the stats, which stay the same throughout.
    EXPECT_FALSE(BG_UnlockablesAllItemsPurchased());
    EXPECT_TRUE(BG_UnlockablesIsItemLocked(0, 8));
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, true);
    EXPECT_TRUE(BG_UnlockablesAllItemsPurchased());
    EXPECT_TRUE(BG_UnlockablesAllItemsUnlocked());
    EXPECT_FALSE(BG_UnlockablesIsItemLocked(0, 8));
    EXPECT_TRUE(BG_UnlockablesIsItemPurchased(0, 7));
    // The row gives item 7 a price of 5; in system link mode the cost is reported as 0.
    EXPECT_EQ(0, BG_UnlockablesGetItemCost(7));
    // The session mode is not held by this test's objects, so it is switched back to keep it from
    // reaching later tests.
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, false);
}

TEST_F(BgUnlockablesTest, NewFlagsClearOnceSeen)
{
    Load();
    GiveStats();
    // An item is new while it is unlocked and its markedOld flag is 0. Item 9 needs no rank, so
    // fresh stats already show it as new.
    EXPECT_TRUE(BG_UnlockablesIsItemNew(0, 9));
    EXPECT_FALSE(BG_UnlockablesIsItemNew(0, 8)) << "a locked item is not new";
    // A group is new as soon as one of its items in the given slot is. The pistols are
    // secondaries, so asking for primaries in the same group finds none.
    EXPECT_TRUE(BG_UnlockablesIsItemGroupNew(0, "weapon_pistol", "secondary"));
    EXPECT_FALSE(BG_UnlockablesIsItemGroupNew(0, "weapon_pistol", "primary"));
    BG_UnlockablesClearItemNew(0, 9);
    EXPECT_EQ(1u, Stat({"itemStats", "9", "markedOld"}));
    EXPECT_FALSE(BG_UnlockablesIsItemNew(0, 9));
    EnginePrintCapture print;
    EXPECT_FALSE(BG_UnlockablesIsItemGroupNew(0, "weapon_nothing", ""));
    EXPECT_TRUE(print.Saw("Item Group weapon_nothing not found\n"));
}

TEST_F(BgUnlockablesTest, PrestigeTokensAreSpentOncePerLevel)
{
    Load();
    uint8_t *stats = GiveStats();
    EXPECT_FALSE(BG_UnlockablesSpendPrestigeToken(stats, 2)) << "prestige 0 has no token";
    SetStat({"PlayerStatsList", "PLEVEL", "statValue"}, 1);
    EXPECT_TRUE(BG_UnlockablesSpendPrestigeToken(stats, 2));
    // The token of prestige level 1 went to type 2 just above. Asking for a different type does
    // not help, because the limit is one token per level.
    EXPECT_FALSE(BG_UnlockablesSpendPrestigeToken(stats, 0));
    EXPECT_EQ(2, BG_UnlockablesGetPrestigeTokenType(stats, 1));
    EXPECT_EQ(6, BG_UnlockablesGetNumCustomClasses(stats));
}

} // namespace

// Load is not called here: preset classes come from the gametype settings, not from the item
// table.
TEST_F(BgUnlockablesTest, PresetClassesOfATeamGameComeFromTheLocalClientsTeam)
{
    GametypeSettingsTest_Install();
    GametypeSettingsTest_Reset();
    Com_GametypeSettings_SetValueByName("teamCount", 2);
    Com_GametypeSettings_SetValueByName("presetClassesPerTeam", 1);
    ddlState_t team0;
    ddlState_t team2;
    uint8_t *buffer = nullptr;
    // The expected places are taken straight from the settings, one root per team. Only the
    // offsets are compared, so both calls can share buffer.
    Com_GametypeSettings_GetCACRoot(0, &team0, &buffer);
    Com_GametypeSettings_GetCACRoot(2, &team2, &buffer);
    cacRoot root;
    BG_UnlockablesGetCACRoot(&root, 0, 12);
    EXPECT_EQ(team0.absoluteOffset, root.rootState.absoluteOffset) << "no client game: team 0";
    CG_AllocLocalClientRecords();
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    // The team is found through the client's own number: clientNum 3 selects clientinfo[3], whose
    // team is 2.
    cg.clientNum = 3;
    cg.clientinfo[3].team = 2;
    BG_UnlockablesGetCACRoot(&root, 0, 12);
    EXPECT_EQ(team2.absoluteOffset, root.rootState.absoluteOffset);
    // The client is still on team 2, so the return to team 0's root comes from the setting alone.
    Com_GametypeSettings_SetValueByName("presetClassesPerTeam", 0);
    BG_UnlockablesGetCACRoot(&root, 0, 12);
    EXPECT_EQ(team0.absoluteOffset, root.rootState.absoluteOffset) << "one preset set for every team";
    CG_FreeLocalClientRecords();
    GametypeSettingsTest_Reset();
}
