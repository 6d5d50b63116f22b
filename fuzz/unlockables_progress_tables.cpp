// The gun levels ("mp/gunlevels.csv") and the clan tag features ("mp/clantagfeatures.csv") as fast
// files give them, built from the input's two parts as comma-separated rows over a fixed item table
// and read by BG_UnlockablesLoadTables; then every gun-level and feature lookup.
#include "fuzz_harness.h"

#include <cstring>

#include "bgame/bg_unlockable_clantags.h"
#include "bgame/bg_unlockable_gunlevels.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "qcommon/dvar.h"
#include "support/unlockables_tables.h"

static std::vector<std::vector<std::string>> Fuzz_Rows(const FuzzBytes &bytes)
{
    return UnlockablesTables_CsvRows(std::string(bytes.begin(), bytes.end()), 700, 8);
}

void Fuzz_Init()
{
    UnlockablesTables_UseFastFiles();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    // An input without parts has no rows to load, so it leaves before the tables are touched.
    if (parts.empty())
        return;
    // Tables remembered from an earlier input must go first, or this input's rows could be passed
    // over for the old ones.
    StringTableTest_ForgetTables();
    UnlockablesTables tables;
    tables.Attachments({{1, "top", "acog", "grip"}, {12, "bottom", "grip", "acog"}});
    tables.Stats({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                  {1, "SMG", "smg", "weapon_smg", "primary", "acog grip", ""},
                  {2, "PISTOL", "pistol", "weapon_pistol", "secondary", "grip", ""}});
    tables.GunLevels(Fuzz_Rows(parts[0]));
    // The second part is optional; with one part the gun levels are loaded without any clan tag
    // rows from the input.
    if (parts.size() > 1)
        tables.ClanTagFeatures(Fuzz_Rows(parts[1]));
    // The item and gun level rows refer to attachments by name, so the attachment table is read
    // before them.
    BG_LoadAttachmentTable();
    BG_UnlockablesLoadTables();
    // The stats table has items 0 to 2, so item 3 tries the lookups on an index without a row.
    for (int item = 0; item < 4; ++item) {
        for (int n = 0; n < 4; ++n)
            BG_UnlockablesGetAttachmentXp(item, n);
        // The last two steps, 65000 and 70000, lie on either side of the largest 16-bit value,
        // 65535.
        for (int xp = 0; xp <= 70000; xp += 5000)
            BG_UnlockablesGetNextGunLevelRow(item, xp);
    }
    // Covers 0 to 255 and one index beyond each end.
    for (int feature = -1; feature <= 256; ++feature) {
        BG_UnlockablesGetClanTagFeatureColumn(feature, CLANTAG_COL_NAME);
        BG_UnlockablesIsClanTagFeaturePurchased(0, feature);
    }
    // The loaded items are zeroed and the tables forgotten while the local rows still exist, so
    // nothing of this input carries over to the next.
    std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
    StringTableTest_ForgetTables();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The smg levels come out of order (2, 0, 1, 3), and one row names an item that the stats
    // table lacks. The features include 255, the last index looked up, and 300, which is beyond
    // the lookups.
    return {
        Fuzz_Join({Fuzz_Bytes("2,300,smg,acog,9\n0,50,pistol,,0\n1,200,smg,grip,8\n0,120,smg,,7\n3,400,smg,dw,0\n"
                              "4,500,nothing,acog,0\n"),
                   Fuzz_Bytes("0,tag_free,0,0,0\n3,tag_gold,4,0,5\n255,tag_last,0,2,0\n300,tag_far,0,0,0\n")}),
    };
}
