#pragma once
// The unlockables over a small item table, the gun levels and clan tag features, with controller
// 0's stats as an empty buffer of the stats DDL fixture; everything is put back afterwards.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bgame/bg_test_support.h"
#include "ddl/livestats_storage.h"
#include "support/unlockables_tables.h"

enum FixtureItem : int {
    ITEM_NULL = 0,
    ITEM_SMG = 1,
    ITEM_PISTOL = 2,
    ITEM_PISTOL_DW = 3,
    ITEM_GUNFIGHTER = 4,
    ITEM_OVERKILL = 5,
    ITEM_DANGER_CLOSE = 6,
    ITEM_TWO_TACTICALS = 7,
    ITEM_SMG_TWO = 8,
    ITEM_KILLSTREAK_NULL = 9,
    ITEM_FRAG = 10,
    ITEM_GOLD_GUN = 11,
};

// acog, dw, grip, rapid fire and silencer; a silencer and rapid fire do not go together.
extern const std::vector<AttachmentTableRow> kUnlockablesTestAttachments;

class UnlockablesTest : public BgTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Links the fixture tables and, unless told otherwise, runs the unlockables' start-up.
    void Load(bool start = true);
    // Controller 0's stats: an empty buffer (class version 0 is current).
    uint8_t *GiveStats();
    static bool At(std::initializer_list<const char *> path, ddlState_t *state);
    static void SetStat(std::initializer_list<const char *> path, uint32_t value);
    static uint32_t Stat(std::initializer_list<const char *> path);
    // Slot of a class in the stats' "CacLoadouts".
    static void SetSlot(int classIndex, int slot, int value);
    static int Slot(int classIndex, int slot);

    UnlockablesTables m_tables;
    std::vector<std::vector<std::string>> m_gunLevels;
    bool m_withGunLevels = true;
    std::vector<AttachmentTableRow> m_attachments = kUnlockablesTestAttachments;
    std::vector<uint8_t> m_stats;
};
