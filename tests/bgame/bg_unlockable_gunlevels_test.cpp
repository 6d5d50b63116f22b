// Gun levels from "mp/gunlevels.csv", attachment locks by gun XP, weapon mastery, the per-client
// bit masks, and option locks by prestige and challenge.
#include <gtest/gtest.h>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockables_fixture.h"
#include "client/cl_challenges.h"
#include "support/challenge_tables.h"
#include "qcommon/dvar.h"

namespace {

// Positions in the submachine gun's own attachment list, not numbers shared by all weapons. 0
// stands before the list and needs no XP; 5 is past its end.
enum SmgAttachment { SMG_ACOG = 1, SMG_GRIP = 2, SMG_SILENCER = 3, SMG_RF = 4 };

class GunLevelsTest : public UnlockablesTest {};

TEST_F(GunLevelsTest, RowsSortByItemThenLevelAndLinkTheirAttachments)
{
    Load();
    const UnlockableItemTable &table = s_unlockableItems;
    ASSERT_EQ(4, table.gunLevelCount) << "the row of an unknown item is skipped";
    // The gun's three rows come first, ordered by level, and the pistol's single row follows them
    // at index 3.
    EXPECT_EQ(ITEM_SMG, table.gunLevels[0].itemIndex);
    EXPECT_EQ(0, table.gunLevels[0].level);
    EXPECT_EQ(7, table.gunLevels[0].value);
    EXPECT_EQ(2, table.gunLevels[2].level);
    EXPECT_EQ(ITEM_PISTOL, table.gunLevels[3].itemIndex);

    // XP does not follow the attachment order: the acog is number 1 but opens last, at 300, after
    // the grip at 200.
    EXPECT_EQ(300, BG_UnlockablesGetAttachmentXp(ITEM_SMG, SMG_ACOG));
    EXPECT_EQ(200, BG_UnlockablesGetAttachmentXp(ITEM_SMG, SMG_GRIP));
    EXPECT_EQ(120, BG_UnlockablesGetAttachmentXp(ITEM_SMG, SMG_SILENCER)) << "no row: the table's first row";
    EXPECT_EQ(120, BG_UnlockablesGetAttachmentXp(ITEM_PISTOL, 2)) << "the table's first row, not the pistol's";
    EXPECT_EQ(0, BG_UnlockablesGetAttachmentXp(ITEM_SMG, 0));
    EXPECT_EQ(0, BG_UnlockablesGetAttachmentXp(200, 1));

    // The next row is the first one whose XP is above the given value. At 0 that is the row of
    // 120; exactly 120 counts as reached and gives the row of 200; at 300 nothing is left.
    EXPECT_EQ(&table.gunLevels[0], BG_UnlockablesGetNextGunLevelRow(ITEM_SMG, 0));
    EXPECT_EQ(&table.gunLevels[1], BG_UnlockablesGetNextGunLevelRow(ITEM_SMG, 120));
    EXPECT_EQ(nullptr, BG_UnlockablesGetNextGunLevelRow(ITEM_SMG, 300)) << "all reached";
    EXPECT_EQ(&table.gunLevels[3], BG_UnlockablesGetNextGunLevelRow(ITEM_PISTOL, 0));
    EXPECT_EQ(nullptr, BG_UnlockablesGetNextGunLevelRow(ITEM_SMG_TWO, 0)) << "no rows";
}

TEST_F(GunLevelsTest, AnAttachmentWithoutARowStaysLockedUntilTheFirstSortedRow)
{
    Load();
    EXPECT_FALSE(BG_UnlockablesIsItemAttachmentLocked(0, ITEM_SMG, SMG_SILENCER)) << "no stats, no lock";
    GiveStats();
    // Each threshold is tried at its exact value, and 119 is one short of the first. The silencer
    // has no row of its own and so opens at 120, then the grip at 200 and the acog at 300.
    const struct {
        int xp;
        bool silencer, grip, acog;
    } cases[] = {{0, true, true, true}, {119, true, true, true}, {120, false, true, true},
                 {200, false, false, true}, {300, false, false, false}};
    for (const auto &c : cases) {
        BG_UnlockablesSetGunXp(0, ITEM_SMG, c.xp);
        EXPECT_EQ(c.silencer, BG_UnlockablesIsItemAttachmentLocked(0, ITEM_SMG, SMG_SILENCER)) << c.xp;
        EXPECT_EQ(c.grip, BG_UnlockablesIsItemAttachmentLocked(0, ITEM_SMG, SMG_GRIP)) << c.xp;
        EXPECT_EQ(c.acog, BG_UnlockablesIsItemAttachmentLocked(0, ITEM_SMG, SMG_ACOG)) << c.xp;
    }
    EXPECT_TRUE(BG_UnlockablesIsItemAttachmentLocked(0, ITEM_SMG, 5)) << "past the weapon's list";
    // Attachment 0 asks for no XP, so this lock can only come from the weapon itself.
    EXPECT_TRUE(BG_UnlockablesIsItemAttachmentLocked(0, ITEM_GOLD_GUN, 0)) << "a weapon not bought";
}

TEST_F(GunLevelsTest, BadRowsAndAMissingTableArePrintedAndUnlockNothing)
{
    // The first two cells are the level and the XP. Rows have to be added before Load, which
    // builds the table from them.
    m_gunLevels.push_back({"3", "400", "smg_one", "dw", "0"});
    m_gunLevels.push_back({"4", "500", "smg_one", "bogus", "0"});
    EnginePrintCapture print;
    Load();
    EXPECT_TRUE(print.Saw("Gunlevels.csv : Could not find attachment dw on weapon SMG_ONE")) << print.Text();
    EXPECT_TRUE(print.Saw("Gunlevels.csv : Could not find attachment bogus on weapon SMG_ONE"));
    // The four good rows plus these two: a row whose attachment isn't found is still counted.
    EXPECT_EQ(6, s_unlockableItems.gunLevelCount) << "both rows stay in the table";
    // The rapid fire attachment has no row, so it gets the 120 of the first row, untouched by the
    // two bad ones.
    EXPECT_EQ(120, BG_UnlockablesGetAttachmentXp(ITEM_SMG, SMG_RF));
    // Restarts the engine by hand inside one test. The calls stay paired with the framework's own
    // SetUp before and TearDown after, but the fixture object is the same one, so its members are
    // set explicitly for each run.
    TearDown();
    SetUp();

    m_withGunLevels = false;
    EnginePrintCapture missing;
    Load();
    EXPECT_TRUE(missing.Saw("Could not find string table mp/gunlevels.csv"));
    EXPECT_EQ(0, s_unlockableItems.gunLevelCount);
    // With an empty table there is no first row to fall back on, so the answer is 0 and not 120.
    EXPECT_EQ(0, BG_UnlockablesGetAttachmentXp(ITEM_SMG, SMG_SILENCER));
    TearDown();
    SetUp();

    m_withGunLevels = true;
    m_gunLevels.clear();
    // More rows than the table takes. The level wraps to stay within 0 to 255 while the XP keeps
    // rising: row 256 has level 0 and XP 257. The warning must come once, not for each dropped
    // row.
    for (int level = 0; level < 600; ++level)
        m_gunLevels.push_back({std::to_string(level % 256), std::to_string(level + 1), "smg_one", "", "0"});
    EnginePrintCapture many;
    Load();
    EXPECT_EQ(MAX_GUN_LEVEL_ROWS, s_unlockableItems.gunLevelCount);
    EXPECT_EQ(1, many.Count("the rest are ignored")) << many.Text();
}

TEST_F(GunLevelsTest, MasteryAndTheClientBitMasksFollowTheStats)
{
    Load();
    const uint8_t *stats = GiveStats();
    EXPECT_TRUE(BG_UnlockablesIsWeaponMastered(stats, ITEM_SMG_TWO)) << "a weapon without rows";
    EXPECT_TRUE(BG_UnlockablesIsWeaponMastered(stats, 300));
    // Mastery needs both the XP of the gun's highest row, 300, and a prestige of 2. Here the XP is
    // there without the prestige; further down 299 fails although the prestige is there.
    BG_UnlockablesSetGunXp(0, ITEM_SMG, 300);
    EXPECT_FALSE(BG_UnlockablesIsWeaponMastered(stats, ITEM_SMG)) << "prestige below 2";
    SetStat({"itemStats", "1", "pLevel"}, 2);
    EXPECT_TRUE(BG_UnlockablesIsWeaponMastered(stats, ITEM_SMG));
    BG_UnlockablesSetGunXp(0, ITEM_SMG, 299);
    EXPECT_FALSE(BG_UnlockablesIsWeaponMastered(stats, ITEM_SMG));

    BG_UnlockablesSetGunXp(0, ITEM_SMG, 200);
    uint32_t list[80];
    // A marker in every word shows which ones the call writes. The array has 80 words, so 16 lie
    // past the 64 that 256 bytes cover.
    std::fill(std::begin(list), std::end(list), 0xDEADBEEFu);
    BG_UnlockablesGetUnlockedAttachmentBits(stats, list, 256);
    // At 200 XP the grip, the silencer and the rapid fire are open and the acog, at 300, is not.
    // The bits are not SmgAttachment values, which end at 4.
    EXPECT_EQ((1u << 0) | (1u << 12) | (1u << 21) | (1u << 23), list[ITEM_SMG]);
    EXPECT_EQ(0u, list[ITEM_NULL]) << "the null weapon is not available";
    EXPECT_EQ(0u, list[63]);
    EXPECT_EQ(0xDEADBEEFu, list[64]) << "256 bytes cover items 0 to 63";

    // One bit per item: item n is in byte n / 8 at bit n % 8, hence the minus 8 for the gold gun
    // in the second byte.
    uint8_t bits[32] = {};
    BG_UnlockablesGetPurchasedItemBits(stats, bits);
    EXPECT_TRUE(bits[0] & (1 << ITEM_SMG));
    EXPECT_FALSE(bits[0] & (1 << ITEM_NULL));
    EXPECT_FALSE(bits[1] & (1 << (ITEM_GOLD_GUN - 8))) << "costs 3 and is not bought";
}

TEST_F(GunLevelsTest, OptionsLockWithoutStatsByPrestigeAndByChallenge)
{
    // Added before Load so that option 0 carries the name the challenge below hands out as its
    // reward.
    m_attachments.push_back({0, "camo", "camo_gold", "", "weaponoption"});
    Load();
    for (int option = -1; option < 8; ++option) {
        EXPECT_TRUE(BG_UnlockablesItemOptionLocked(0, ITEM_SMG, option)) << option;
        EXPECT_TRUE(BG_UnlockablesItemOptionLocked(0, ITEM_PISTOL, option)) << option;
    }
    SetBool(Dvar_FindVar("tu7_itemOptionLockedResult"), false);
    EXPECT_FALSE(BG_UnlockablesItemOptionLocked(0, ITEM_SMG, 1)) << "without stats the result dvar answers";
    GiveStats();
    EXPECT_FALSE(BG_UnlockablesItemOptionLocked(0, ITEM_SMG, 1));

    // An item challenge on the lifetime kills of the group's guns, unlocking the gold camo.
    ChallengeTables challenges({{1, 5, "weapon_smg", "lifetime_kills", 10, {{MILESTONE_COLUMN_WEAPON, "camo_gold"}}}});
    // One kill short of the challenge's target of 10, so the camo is still locked; the tenth kill
    // below opens it.
    SetStat({"itemStats", "1", "stats", "kills", "statValue"}, 9);
    EXPECT_TRUE(BG_UnlockablesItemOptionLockedByChallenge(0, ITEM_SMG, 0));
    EXPECT_TRUE(BG_UnlockablesItemOptionLocked(0, ITEM_SMG, 0));
    EXPECT_FALSE(BG_UnlockablesItemOptionLockedByChallenge(0, ITEM_SMG, 1)) << "another option has no row";
    EXPECT_FALSE(BG_UnlockablesItemOptionLockedByChallenge(0, ITEM_PISTOL, 0)) << "the pistol is in another group";
    SetStat({"itemStats", "1", "stats", "kills", "statValue"}, 10);
    EXPECT_FALSE(BG_UnlockablesItemOptionLockedByChallenge(0, ITEM_SMG, 0));

    LiveStorage_ClearStats(0);
    EXPECT_TRUE(BG_UnlockablesItemOptionLockedByChallenge(0, ITEM_SMG, 0)) << "the result dvar without stats";
}

} // namespace
