// The four milestone tables ("mp/statsmilestones1.csv" to "4") as fast files give them, built
// from the input's parts as comma-separated rows over a fixed item table and read by
// CL_LoadChallengeTables; then every lookup by id, stat, item and slot.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "client/cl_challenges.h"
#include "support/unlockables_tables.h"

// The results are dropped, since the calls matter for the table reads they make.
// CL_LoadChallengeTables must have run first.
static void Fuzz_Lookups()
{
    static const char *const stats[] = {"kills", "lifetime_kills", "headshots", "WINS", "challenge1", ""};
    // Ids run one below zero and up to the limit itself, so both ends of the range are asked for;
    // an id that gives no row is skipped.
    for (int id = -1; id <= MAX_CHALLENGE_ROWS; ++id) {
        const ChallengeEntry *entry = CL_GetChallengeRowById(id);
        if (!entry)
            continue;
        CL_GetChallengeRowData(entry, MILESTONE_COLUMN_STATNAME);
        CL_GetChallengeEntryStatName(entry);
        for (int index = -1; index < 4; ++index)
            CL_GetChallengeStatName(entry, index);
        CL_FindCrossedChallenge(0, 0xFFFFFFFFu, 255, 15, entry, -1);
    }
    // No count is known here, so the walk goes up from 0 until the first null entry.
    for (int i = 0; CL_GetDistinctChallengeRow(i); ++i)
        CL_IsChallengeAhead(CL_GetDistinctChallengeRow(i), 0, 0);
    for (const char *stat : stats) {
        // One hash per name serves every type and item below; the later lookups by index take the
        // text itself.
        const uint32_t hash = Com_HashStringNoCase(stat, 0);
        for (int type = MILESTONE_FIRST; type < MILESTONE_COUNT; ++type) {
            // The item table built in Fuzz_One has rows 0 to 2, so -1 and 3 fall just outside it
            // on either side.
            for (int item = -1; item < 4; ++item) {
                CL_FindChallengeByStat(type, hash, item);
                CL_FindChallengeByStatForItem(type, hash, item);
            }
        }
        for (int index = -1; index < 4; ++index) {
            CL_GetItemChallengeStat(stat, index);
            CL_GetGroupChallengeStat(stat, index);
            CL_GetAttachmentChallengeStat(stat, index);
            CL_GetGametypeChallengeStat(stat, index);
        }
    }
    for (int item = -1; item < 4; ++item)
        CL_FindChallengeForWeapon(item, 0);
}

void Fuzz_Init()
{
    UnlockablesTables_UseFastFiles();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    // Tables of the previous input must be gone before this one builds its own under the same
    // names.
    StringTableTest_ForgetTables();
    UnlockablesTables tables;
    tables.Attachments(
        {{1, "top", "acog", "grip"}, {12, "bottom", "grip", "acog"}, {0, "camo", "camo_gold", "", "weaponoption"}});
    tables.Stats({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                  {1, "SMG", "smg", "weapon_smg", "primary", "acog grip", ""},
                  {2, "PISTOL", "pistol", "weapon_pistol", "secondary", "grip", ""}});
    // Part 0 becomes "mp/statsmilestones1.csv" and so on; with fewer parts the later tables are
    // not built, and surplus parts are ignored.
    for (size_t t = 0; t < parts.size() && t < MILESTONE_TABLE_COUNT; ++t) {
        tables.Table("mp/statsmilestones" + std::to_string(t + 1) + ".csv",
                     UnlockablesTables_CsvRows(std::string(parts[t].begin(), parts[t].end()), 1100, 24));
    }
    BG_LoadAttachmentTable();
    BG_UnlockablesLoadTables();
    CL_LoadChallengeTables();
    Fuzz_Lookups();
    // The second load runs with this input's tables forgotten, so it meets the case of absent
    // tables.
    StringTableTest_ForgetTables();
    CL_LoadChallengeTables();
    // The item table is a global that outlives the call, so it is zeroed for the next input.
    std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // One input of four parts, one per table. Id 1 stands in the first two tables, row 7 names a
    // weapon group absent from the item table, and row 8 has an empty stat name.
    return {
        Fuzz_Join({Fuzz_Bytes("1,,10,global,kills\n2,,9,global,kills,,,,,camo_gold\n3,,5,weapon_smg,headshots,,,,pistol\n"
                              "4,,5,group,lifetime_kills,,,,,,,,,weapon_pistol\n5,,5,attachment,kills,,,,acog,,,,,grip\n"),
                   Fuzz_Bytes("1,,20,global,deaths\n6,,1,gamemode,WINS,,,,,,,,,,2,true,,yes,1,0\n"),
                   Fuzz_Bytes("7,,3,weapon_nothing,kills\n8,,3,global,\n"),
                   Fuzz_Bytes("9,,4,group,kills,,,,a,,,,,b\n1023,,1,weapon_smg,stat1\n")}),
    };
}
