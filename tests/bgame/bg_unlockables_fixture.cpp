/*
 * Gives the unlockables tests a small set of tables and a stats buffer to work on. SetUp forgets
 * earlier tables and installs the stats definition, Load registers the tables and by default
 * starts the unlockables, and GiveStats installs fresh stats for controller 0. The helpers that
 * read or write stats and class slots need GiveStats first, and those that go through the item
 * table need Load. TearDown clears the global item table and the stats so that tests do not see
 * each other's state.
 */
#include "bgame/bg_unlockables_fixture.h"

#include <cstring>

#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "client/cl_challenges.h"
#include "support/ddl_builder.h"
#include "support/loc_test_support.h"

// The last column lists the attachments each one can be combined with, and every pair is entered
// from both sides. Silencer and rf leave each other out, which is the conflict the validation
// tests rely on.
const std::vector<AttachmentTableRow> kUnlockablesTestAttachments = {
    {1, "top", "acog", "grip silencer rf dw"},
    {4, "gunperk", "dw", "acog"},
    {12, "bottom", "grip", "acog silencer rf"},
    {21, "gunperk", "rf", "acog grip"},
    {23, "muzzle", "silencer", "acog grip"},
};

namespace {

// The order inside an attachment list sets the numbers tests store in slots: for SMG_ONE acog is
// 1, grip 2, silencer 3 and rf 4.
const std::vector<StatsItemRow> kItems = {
    {ITEM_NULL, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
    {ITEM_SMG, "SMG_ONE", "smg_one", "weapon_smg", "primary", "acog grip silencer rf", ""},
    {ITEM_PISTOL, "PISTOL", "pistol", "weapon_pistol", "secondary", "acog grip", ""},
    {ITEM_PISTOL_DW, "PISTOL_DW", "pistol_dw", "weapon_pistol", "secondary", "", "", 4},
    {ITEM_GUNFIGHTER, "GUNFIGHTER", "bonuscard_primary_gunfighter", "bonuscard", "bonuscard1", "", ""},
    {ITEM_OVERKILL, "OVERKILL", "bonuscard_overkill", "bonuscard", "bonuscard1", "", ""},
    {ITEM_DANGER_CLOSE, "DANGER_CLOSE", "bonuscard_danger_close", "bonuscard", "bonuscard1", "", ""},
    {ITEM_TWO_TACTICALS, "TWO_TACTICALS", "bonuscard_two_tacticals", "bonuscard", "bonuscard1", "", ""},
    {ITEM_SMG_TWO, "SMG_TWO", "smg_two", "weapon_smg", "primary", "acog", ""},
    {ITEM_KILLSTREAK_NULL, "killstreak_null", "killstreak_null", "killstreak", "killstreak1", "", ""},
    {ITEM_FRAG, "FRAG", "frag", "weapon_grenade", "primarygrenade", "", ""},
    {ITEM_GOLD_GUN, "GOLD_GUN", "gold_gun", "weapon_smg", "primary", "", "", 3},
};

// Out of order on purpose: the load sorts by item, then level. Item 1's level 0 is the first row.
const std::vector<std::vector<std::string>> kGunLevels = {
    {"2", "300", "smg_one", "acog", "9"},
    {"0", "50", "pistol", "", "0"},
    {"1", "200", "smg_one", "grip", "8"},
    {"0", "120", "smg_one", "", "7"},
    {"5", "900", "no_such_item", "acog", "0"},
};

const std::vector<std::vector<std::string>> kClanTagFeatures = {
    {"0", "tag_free", "0", "0", "0"},
    {"3", "tag_gold", "0", "0", "5"},
    {"7", "tag_prestige", "0", "2", "0"},
};

} // namespace

void UnlockablesTest::SetUp()
{
    BgTest::SetUp();
    StringTableTest_ForgetTables();
    LocTest_SetFastFiles(true);
    StatsDdlTest_Install();
    // A copy, so a test can change its gun levels before calling Load without touching the shared
    // rows.
    m_gunLevels = kGunLevels;
}

void UnlockablesTest::TearDown()
{
    // The item table is a global that outlives the fixture, so it is zeroed here; otherwise items
    // of one test would still be found by the next.
    std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
    BG_UnlockablesClearEmblemChallengeLinks();
    LiveStorage_ClearStats(0);
    StringTableTest_ForgetTables();
    // A test may read the tables without fast files; the process has them on.
    LocTest_SetFastFiles(true);
    BgTest::TearDown();
}

// Members such as m_attachments, m_gunLevels and m_withGunLevels must be set before this call to
// have an effect. With start false the tables are registered but BG_UnlockablesInit is left to the
// test.
void UnlockablesTest::Load(bool start)
{
    m_tables.Attachments(m_attachments);
    m_tables.Stats(kItems);
    m_tables.UnlockMapping({{"0", "weapon_smg weapon_pistol", "pool_guns", "MPUI_GUNS"}});
    if (m_withGunLevels)
        m_tables.GunLevels(m_gunLevels);
    m_tables.ClanTagFeatures(kClanTagFeatures);
    if (start)
        BG_UnlockablesInit();
}

// Returns the buffer that LiveStorage hands out, the same one SetStat and Stat use, and not
// m_stats. Calling it again starts over from fresh stats.
uint8_t *UnlockablesTest::GiveStats()
{
    const ddlDef_t *ddl = StatsDdlTest_Install();
    m_stats.assign(DDL_GetBufferSize(ddl), 0);
    DDL_InitBuffer(m_stats.data(), static_cast<int>(m_stats.size()), ddl);
    EXPECT_TRUE(LiveStorage_SetStats(0, m_stats.data(), static_cast<int>(m_stats.size())));
    return LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL);
}

// Walks the definition name by name, as in itemStats, 1, purchased. It stops at the first unknown
// name, and the caller's state is written only when the whole path was found.
bool UnlockablesTest::At(std::initializer_list<const char *> path, ddlState_t *state)
{
    ddlState_t at;
    if (!LiveStats_GetStatsDDLState(&at))
        return false;
    for (const char *name : path) {
        if (!DDL_MoveToName(&at, name, &at))
            return false;
    }
    *state = at;
    return true;
}

// A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test goes
// on.
void UnlockablesTest::SetStat(std::initializer_list<const char *> path, uint32_t value)
{
    ddlState_t state;
    ASSERT_TRUE(At(path, &state));
    ASSERT_TRUE(DDL_SetUInt(&state, value, LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL)));
}

uint32_t UnlockablesTest::Stat(std::initializer_list<const char *> path)
{
    ddlState_t state;
    EXPECT_TRUE(At(path, &state));
    return DDL_GetUInt(&state, LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL));
}

// Writes straight into the root without clearing dependent slots or checking the class rules, so
// tests can store invalid classes on purpose.
void UnlockablesTest::SetSlot(int classIndex, int slot, int value)
{
    cacRoot root;
    LiveStats_GetCACRoot(&root, 0, STATS_LOCATION_NORMAL);
    BG_UnlockablesSetLoadoutItem(&root, classIndex, slot, value);
}

int UnlockablesTest::Slot(int classIndex, int slot)
{
    cacRoot root;
    LiveStats_GetCACRoot(&root, 0, STATS_LOCATION_NORMAL);
    return BG_UnlockablesGetLoadoutItem(&root, classIndex, slot);
}
