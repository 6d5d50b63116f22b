// The unlockables' start-up and console commands, sent through the command buffer.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_unlockable_commands.h"
#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockables_fixture.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"

namespace {

// Sends console lines and then checks their effect in the stats buffer itself. The helpers reach
// the stats by path, not through the commands under test, so a faulty command can't hide its own
// mistake.
class UnlockableCommandsTest : public UnlockablesTest {
protected:
    static void Run(const std::string &line)
    {
        // The newline ends the command, and executing the buffer right away means the effects are
        // there when Run returns.
        Cbuf_AddText(0, (line + "\n").c_str());
        Cbuf_Execute(0, 0);
    }
    static uint32_t GunXp(int item) { return Stat({"itemStats", std::to_string(item).c_str(), "xp"}); }
    static std::string ClassName(int classIndex)
    {
        ddlState_t name;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so can't
        // be used in a function that returns a string.
        EXPECT_TRUE(At({"CacLoadouts", "customClassName"}, &name));
        ddlState_t entry;
        EXPECT_TRUE(DDL_MoveToPath(&name, &entry, 1, std::to_string(classIndex).c_str()));
        return DDL_GetString(&entry, LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL));
    }
    // Being void, this one can use ASSERT, but a failure only leaves the helper; the calling test
    // goes on.
    static void SetClassName(int classIndex, const char *text)
    {
        ddlState_t name;
        ASSERT_TRUE(At({"CacLoadouts", "customClassName"}, &name));
        ddlState_t entry;
        ASSERT_TRUE(DDL_MoveToPath(&name, &entry, 1, std::to_string(classIndex).c_str()));
        DDL_SetString(&entry, text, LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL));
    }
};

TEST_F(UnlockableCommandsTest, ASecondStartRegistersNothingAndKeepsTheItemList)
{
    Load();
    for (const char *name : {"equipClass", "copyclass", "setClanTag", "validateClass", "setAllGunXPToMax"})
        EXPECT_NE(nullptr, Cmd_FindCommand(name)) << name;
    for (const char *name : {"allItemsUnlocked", "printCACValidationErrors", "tu6_perkBonusCardCheck",
                             "tu7_itemOptionLockedResult"})
        EXPECT_NE(nullptr, Dvar_FindVar(name)) << name;
    EXPECT_TRUE(Dvar_GetBool(Dvar_FindVar("printCACValidationErrors")));

    // The list built here is the evidence for the second start: if BG_UnlockablesInit cleared or
    // rebuilt the table, the count or the first pointer would change. More than one item is asked
    // for so that the count means something.
    const int count = BG_UnlockablesBuildItemListForGroup(0);
    ASSERT_GT(count, 1);
    const itemInfo *first = s_unlockableItems.itemsInSlot[0];
    // Capturing begins after Load, so only what the second start prints is searched.
    EnginePrintCapture print;
    BG_UnlockablesInit();
    EXPECT_FALSE(print.Saw("already defined")) << print.Text();
    EXPECT_EQ(count, s_unlockableItems.numItemsInSlot);
    EXPECT_EQ(first, s_unlockableItems.itemsInSlot[0]);
}

TEST_F(UnlockableCommandsTest, SetAllGunXPToMaxWritesItemsBelow64AndTakesNoArgument)
{
    Load();
    GiveStats();
    EnginePrintCapture print;
    Run("setAllGunXPToMax 1");
    EXPECT_TRUE(print.Saw("usage: setAllGunXPToMax\n"));
    EXPECT_EQ(0u, GunXp(0));
    Run("setAllGunXPToMax");
    // 65536 is one more than 16 bits can hold, so it meets any XP threshold stored in a 16-bit
    // row.
    EXPECT_EQ(65536u, GunXp(0));
    EXPECT_EQ(65536u, GunXp(63));
    EXPECT_EQ(0u, GunXp(64));
    EXPECT_FALSE(BG_UnlockablesIsItemAttachmentLocked(0, ITEM_SMG, 1)) << "past every 16-bit row";

    Run("setGunXP 1 250");
    EXPECT_EQ(250u, GunXp(1));
    // Without a value the command prints its usage and the 250 written just before stays.
    Run("setGunXP 1");
    EXPECT_TRUE(print.Saw("usage: setGunXP <itemIndex> <value>\n"));
    EXPECT_EQ(250u, GunXp(1));
}

TEST_F(UnlockableCommandsTest, PurchaseItemChargesTheDualWieldPriceOfTheBase)
{
    Load();
    GiveStats();
    // The dual-wield pistol answers with the 4 of its base, and an item number without a row costs
    // 0.
    EXPECT_EQ(4, BG_UnlockablesGetPurchaseItemPrice(ITEM_PISTOL_DW));
    EXPECT_EQ(3, BG_UnlockablesGetPurchaseItemPrice(ITEM_GOLD_GUN));
    EXPECT_EQ(0, BG_UnlockablesGetPurchaseItemPrice(200));

    // Item 11 costs 3, so 5 points leave 2, and its purchased flag is set in the same step.
    SetStat({"unlocks", "0"}, 5);
    Run("purchaseItem 11");
    EXPECT_EQ(2u, Stat({"unlocks", "0"}));
    EXPECT_EQ(1u, Stat({"itemStats", "11", "purchased"}));
    EnginePrintCapture print;
    Run("purchaseItem -1");
    Run("purchaseItem 300");
    Run("purchaseItem");
    // Three bad lines, but the usage appears only twice: one of them is turned down without it.
    // None of them takes a point from the remaining 2.
    EXPECT_EQ(2, print.Count("purchaseitem usage: purchaseitem <itemindex>\n"));
    EXPECT_EQ(2u, Stat({"unlocks", "0"}));

    // The stat path below spells the item as the text "3"; this stops the build if the enum moves
    // away from it.
    static_assert(ITEM_PISTOL_DW == 3);
    // The dual-wield item is bought at its base's dual-wield price and then counts as purchased.
    SetStat({"unlocks", "0"}, 6);
    // 6 points less the price of 4 leave 2. The flag is stored under the dual-wield item, while
    // the last check asks about it through the base pistol.
    Run("purchaseItem " + std::to_string(ITEM_PISTOL_DW));
    EXPECT_EQ(1u, Stat({"itemStats", "3", "purchased"})) << print.Text();
    EXPECT_EQ(2u, Stat({"unlocks", "0"}));
    EXPECT_TRUE(BG_UnlockablesIsItemDualWieldPurchased(0, ITEM_PISTOL));
}

// The unlockables started as the server starts them, then console lines through the command buffer.
TEST_F(UnlockableCommandsTest, ConsoleLinesValidateTagAndCopyClasses)
{
    Load(false);
    LiveStats_Init();
    // The lines below name items by their table entries, so the test stops here if the table was
    // not filled up to its last item.
    ASSERT_EQ(ITEM_GOLD_GUN, s_unlockableItems.maxItem);
    GiveStats();

    EnginePrintCapture print;
    Run("validateClass 0");
    EXPECT_TRUE(print.Saw("validateCACStatus - Success!\n")) << print.Text();
    // The class that just passed now holds a pistol as secondary together with the overkill card,
    // and the same command reports a failure.
    SetSlot(0, LOADOUTSLOT_SECONDARY, ITEM_PISTOL);
    SetSlot(0, LOADOUTSLOT_FIRST_BONUSCARD, ITEM_OVERKILL);
    print.Clear();
    Run("validateClass 0");
    EXPECT_TRUE(print.Saw("validateCACStatus - Failure!\n"));

    Run("setClanTag 3");
    EXPECT_EQ(3u, Stat({"clanTagStats", "selectedFeature"}));
    Run("setClanTag 3");
    EXPECT_EQ(0u, Stat({"clanTagStats", "selectedFeature"})) << "the equipped feature again takes it off";

    // A class is spread over several places in the stats: its loadout slots, its name and a
    // grenade status array indexed by class. One value is set in each, so a copy that forgets one
    // of them shows.
    SetSlot(2, LOADOUTSLOT_PRIMARY, ITEM_SMG);
    SetSlot(2, 1, 2);
    SetClassName(2, "rusher");
    SetStat({"CacLoadouts", "primarygrenadeStatus", "2"}, 1);
    Run("copyclass 2 5");
    EXPECT_EQ(ITEM_SMG, Slot(5, LOADOUTSLOT_PRIMARY));
    EXPECT_EQ(2, Slot(5, 1));
    EXPECT_EQ("rusher", ClassName(5));
    EXPECT_EQ(1u, Stat({"CacLoadouts", "primarygrenadeStatus", "5"}));
    EXPECT_EQ(ITEM_SMG, Slot(2, LOADOUTSLOT_PRIMARY)) << "the source stays";

    // Classes 2 and 5 are equal after the copy, so the source gets another weapon first; otherwise
    // a copy that should have been refused would leave no trace in class 5.
    SetSlot(2, LOADOUTSLOT_PRIMARY, ITEM_SMG_TWO);
    Run("copyclass -1 5");
    Run("copyclass 2 -1");
    EXPECT_EQ(ITEM_SMG, Slot(5, LOADOUTSLOT_PRIMARY));
}

TEST_F(UnlockableCommandsTest, BadArgumentsPrintTheirUsageAndChangeNothing)
{
    Load();
    GiveStats();
    SetSlot(5, LOADOUTSLOT_PRIMARY, ITEM_SMG);
    // The bytes are copied, since the commands write to this same buffer and a pointer would only
    // compare it with itself. The slot set above is already part of the copy.
    const uint8_t *stats = LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL);
    const std::vector<uint8_t> before(stats, stats + m_stats.size());

    // The validateClass rows cover a missing argument, a class number out of range and a word that
    // is no number, all answered by one usage. Further down, names that can't be found get a
    // message that repeats the name.
    const struct {
        const char *line;
        const char *printed;
    } cases[] = {
        {"validateClass", "usage: validateClass <customclassname>\n"},
        {"validateClass 15", "usage: validateClass <customclassname>\n"},
        {"validateClass two", "usage: validateClass <customclassname>\n"},
        {"setClanTag", "setClanTag usage: setClanTag <clantagFeatureIndex> \n"},
        {"copyclass 2", "copyclass usage: copyclass <classIndexToCopy> <classIndexToReplace>\n"},
        {"copyclass 2 99", "copyclass usage: copyclass <classIndexToCopy> <classIndexToReplace>\n"},
        {"equipDefaultClass 0 CLASS_NOPE", "Default class CLASS_NOPE not found\n"},
        {"equipDefaultClass 0", "equipdefaultclass usage: equipdefaultclass <customclassname> <defaultClass>\n"},
        {"equipDefaultItemToSlot 0 nowhere", "Loadout slot nowhere not found\n"},
        {"equipClass 0 NO_ITEM", "Item NO_ITEM not found\n"},
        {"isBonusCardInSet 1 bonuscard_bogus", "No, bonuscard_bogus is not in card set 1.\n"},
        {"clearItemNew", "clearitemnew usage: clearitemnew <itemname>\n"},
        {"buildItemListForSlotNameAndGroup primary", "buildItemListForSlotNameAndGroup usage: "
                                                     "buildItemListForSlotNameAndGroup <slot name> <group name> \n"},
    };
    for (const auto &c : cases) {
        // A new capture for each line, because several rows expect the same text and an earlier
        // print would otherwise satisfy a later row.
        EnginePrintCapture print;
        Run(c.line);
        EXPECT_TRUE(print.Saw(c.printed)) << c.line << "\n" << print.Text();
    }
    // Compared once after all the lines, so a failure tells that some line wrote to the stats but
    // not which one.
    EXPECT_EQ(0, std::memcmp(before.data(), LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL), before.size()));
}

} // namespace
