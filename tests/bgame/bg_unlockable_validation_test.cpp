// Class validation: the expected value of every slot of a stored class against the class rules.
#include <gtest/gtest.h>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockable_validation.h"
#include "bgame/bg_unlockables_fixture.h"

namespace {

// Checks stored classes against the class rules. A test writes slots into the stats, runs Validate
// and compares Expected with what the rules should allow. The validator is kept as a member so
// that its entries and attachment allowances can be read after the call.
class ClassValidationTest : public UnlockablesTest {
protected:
    void SetUp() override
    {
        UnlockablesTest::SetUp();
        Load();
        GiveStats();
        // Gun XP is set after GiveStats has installed the stats. 300 meets the highest level given
        // for smg_one, so no attachment is held back unless a test lowers it.
        BG_UnlockablesSetGunXp(0, ITEM_SMG, 300);
    }
    // Validates class 0 of the stats and keeps the validator.
    bool Validate()
    {
        // The root and the validator are set up anew on each call, so a test can change stats and
        // validate again without results left from the previous run.
        cacRoot root;
        BG_UnlockablesGetCACRoot(&root, 0, 0);
        BG_UnlockablesInitClassValidator(&m_validator, 0, root.buffer, &root.rootState, 0);
        return BG_UnlockablesValidateClass(&m_validator, 0);
    }
    // The value the rules accept for the slot, which is 0 when the stored one is rejected. It is
    // not the stored value; the class fails where the two differ.
    uint32_t Expected(int slot) const { return m_validator.entries[slot].value; }

    ClassValidator m_validator;
};

TEST_F(ClassValidationTest, AnEmptyClassPassesOnlyWithTheCurrentClassVersion)
{
    EnginePrintCapture print;
    EXPECT_TRUE(Validate());
    EXPECT_TRUE(print.Saw("validateCACStatus - Success!\n"));
    EXPECT_FALSE(print.Saw("loadoutVersion")) << "successes are not listed by default";
    for (const ClassValidatorEntry &entry : m_validator.entries)
        EXPECT_EQ(1, entry.ok);

    // A wrong version stops the slot checks, so every slot reads as unchecked with an expected 0.
    // An empty slot still matches that, so a weapon is stored to make one slot differ.
    SetStat({"CacLoadouts", "loadoutVersion"}, 1);
    SetSlot(0, LOADOUTSLOT_PRIMARY, ITEM_SMG);
    print.Clear();
    EXPECT_FALSE(Validate());
    EXPECT_TRUE(print.Saw("validateCACStatus - Failure!\n"));
    EXPECT_TRUE(print.Saw("loadoutVersion ERROR\n"));
    EXPECT_TRUE(print.Saw("[Unchecked] 0 (primary) - src: 1 val: 0 [error]\n")) << print.Text();
    EXPECT_TRUE(print.Saw("[Unchecked] 1 (primaryattachment1) - src: 0 val: 0 [ok]\n"));
}

TEST_F(ClassValidationTest, ThreeSmgAttachmentsNeedPrimaryGunfighter)
{
    SetSlot(0, LOADOUTSLOT_PRIMARY, ITEM_SMG);
    // Slot and attachment numbers happen to coincide here: slot 1 gets 1 (acog), slot 2 gets 2
    // (grip) and slot 3 gets 3 (silencer).
    for (int slot = 1; slot <= 3; ++slot)
        SetSlot(0, slot, slot);
    Validate();
    EXPECT_EQ(static_cast<uint32_t>(ITEM_SMG), Expected(LOADOUTSLOT_PRIMARY));
    // Three attachments against an allowance of 2 reject all three, not just the last one.
    EXPECT_EQ(2u, m_validator.primaryAttachmentAllowance);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(0u, Expected(slot)) << slot;
        EXPECT_EQ(1, m_validator.entries[slot].checked);
    }

    SetSlot(0, LOADOUTSLOT_FIRST_BONUSCARD, ITEM_GUNFIGHTER);
    Validate();
    EXPECT_EQ(static_cast<uint32_t>(ITEM_GUNFIGHTER), Expected(LOADOUTSLOT_FIRST_BONUSCARD));
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(static_cast<uint32_t>(slot), Expected(slot)) << slot;

    // 250 XP is enough for the grip's level at 200 but not for the acog's at 300, so one slot is
    // rejected and the other stands.
    BG_UnlockablesSetGunXp(0, ITEM_SMG, 250);
    Validate();
    EXPECT_EQ(0u, Expected(1)) << "the acog unlocks at 300 gun XP";
    EXPECT_EQ(2u, Expected(2));
}

TEST_F(ClassValidationTest, ConflictingAttachmentsAreRejected)
{
    SetSlot(0, LOADOUTSLOT_PRIMARY, ITEM_SMG);
    // In the SMG's list 3 is the silencer and 4 is rf. Neither names the other in the attachment
    // table, so both slots lose their value; the grip, number 2, is compatible with the silencer.
    SetSlot(0, 1, 3);
    SetSlot(0, 2, 4);
    Validate();
    EXPECT_EQ(0u, Expected(1)) << "a silencer and rapid fire do not go together";
    EXPECT_EQ(0u, Expected(2));
    SetSlot(0, 2, 2);
    Validate();
    EXPECT_EQ(3u, Expected(1));
    EXPECT_EQ(2u, Expected(2));
}

TEST_F(ClassValidationTest, OverkillRejectsAPistolAndItsAttachments)
{
    SetSlot(0, LOADOUTSLOT_PRIMARY, ITEM_SMG);
    SetSlot(0, LOADOUTSLOT_SECONDARY, ITEM_PISTOL);
    SetSlot(0, 11, 1);
    Validate();
    EXPECT_EQ(static_cast<uint32_t>(ITEM_PISTOL), Expected(LOADOUTSLOT_SECONDARY));
    EXPECT_EQ(1u, m_validator.secondaryAttachmentAllowance);

    // With overkill the secondary must come from a primary group. The pistol fails that, and slot
    // 11 falls with it because a rejected weapon earns no allowance.
    SetSlot(0, LOADOUTSLOT_FIRST_BONUSCARD, ITEM_OVERKILL);
    EnginePrintCapture print;
    EXPECT_FALSE(Validate());
    EXPECT_EQ(static_cast<uint32_t>(ITEM_OVERKILL), Expected(LOADOUTSLOT_FIRST_BONUSCARD));
    EXPECT_EQ(0u, Expected(LOADOUTSLOT_SECONDARY)) << "overkill looks in the primary groups only";
    EXPECT_EQ(0u, Expected(11)) << "the secondary allowance stays 0";
    EXPECT_TRUE(print.Saw("[Checked] 10 (secondary) - src: 2 val: 0 [error]\n")) << print.Text();

    SetSlot(0, LOADOUTSLOT_SECONDARY, ITEM_SMG_TWO);
    SetSlot(0, 11, 0);
    Validate();
    EXPECT_EQ(static_cast<uint32_t>(ITEM_SMG_TWO), Expected(LOADOUTSLOT_SECONDARY)) << "a second primary";
    // The primary allowance is 2, so a second primary gets 2 - 1 = 1.
    EXPECT_EQ(1u, m_validator.secondaryAttachmentAllowance) << "the primary allowance less one";

    // The gold gun's row has a price, so a purchased flag is set first. The test then reaches the
    // allowance rule instead of a rejection for an unbought item.
    SetStat({"itemStats", "11", "purchased"}, 1);
    SetSlot(0, LOADOUTSLOT_SECONDARY, ITEM_GOLD_GUN);
    SetSlot(0, 11, 1);
    Validate();
    EXPECT_EQ(static_cast<uint32_t>(ITEM_GOLD_GUN), Expected(LOADOUTSLOT_SECONDARY));
    EXPECT_EQ(0u, m_validator.secondaryAttachmentAllowance) << "a weapon without attachments gets none, not -1";
    EXPECT_EQ(0u, Expected(11));
}

TEST_F(ClassValidationTest, RepeatedAndExclusiveBonusCardsRejectBoth)
{
    // Each case overwrites both card slots, so nothing carries over from the one before. The last
    // pair shows that two different cards are fine unless they exclude each other.
    const struct {
        int first, second;
        bool accepted;
    } cases[] = {
        {ITEM_GUNFIGHTER, ITEM_GUNFIGHTER, false},
        {ITEM_DANGER_CLOSE, ITEM_TWO_TACTICALS, false},
        {ITEM_DANGER_CLOSE, ITEM_OVERKILL, true},
    };
    SetSlot(0, LOADOUTSLOT_PRIMARY, ITEM_SMG);
    for (const auto &c : cases) {
        SetSlot(0, LOADOUTSLOT_FIRST_BONUSCARD, c.first);
        SetSlot(0, LOADOUTSLOT_FIRST_BONUSCARD + 1, c.second);
        Validate();
        EXPECT_EQ(c.accepted ? static_cast<uint32_t>(c.first) : 0u, Expected(LOADOUTSLOT_FIRST_BONUSCARD)) << c.first;
        EXPECT_EQ(c.accepted ? static_cast<uint32_t>(c.second) : 0u, Expected(LOADOUTSLOT_FIRST_BONUSCARD + 1))
            << c.second;
    }
}

TEST_F(ClassValidationTest, GrenadeCountsNeedDangerClose)
{
    SetSlot(0, LOADOUTSLOT_PRIMARYGRENADE, ITEM_FRAG);
    SetSlot(0, LOADOUTSLOT_PRIMARYGRENADECOUNT, 2);
    Validate();
    EXPECT_EQ(0u, Expected(LOADOUTSLOT_PRIMARYGRENADE)) << "two frags need danger close";
    // The count of 2 is itself allowed; it is the grenade that is rejected for lack of the card.
    EXPECT_EQ(2u, Expected(LOADOUTSLOT_PRIMARYGRENADECOUNT));
    SetSlot(0, LOADOUTSLOT_FIRST_BONUSCARD, ITEM_DANGER_CLOSE);
    Validate();
    EXPECT_EQ(static_cast<uint32_t>(ITEM_FRAG), Expected(LOADOUTSLOT_PRIMARYGRENADE));
    SetSlot(0, LOADOUTSLOT_PRIMARYGRENADECOUNT, 3);
    Validate();
    EXPECT_EQ(0u, Expected(LOADOUTSLOT_PRIMARYGRENADECOUNT)) << "at most 2";
    // Danger close is still equipped, so what rejects the frags now is the repeated item, and both
    // slots lose it.
    SetSlot(0, LOADOUTSLOT_SPECIALGRENADE, ITEM_FRAG);
    Validate();
    EXPECT_EQ(0u, Expected(LOADOUTSLOT_PRIMARYGRENADE)) << "the same item in both grenade slots";
    EXPECT_EQ(0u, Expected(LOADOUTSLOT_SPECIALGRENADE));
}

} // namespace
