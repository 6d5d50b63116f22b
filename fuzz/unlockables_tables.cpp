// The unlockable tables as fast files give them: the stats table's item rows (attachment lists,
// default-class lists, groups, slots, perk references) and the unlock mapping, built from the
// input's two parts as comma-separated rows and read by BG_UnlockablesLoadTables.
#include "fuzz_harness.h"

#include <cstring>

#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "qcommon/dvar.h"
#include "support/unlockables_tables.h"

static std::vector<std::vector<std::string>> Fuzz_Rows(const FuzzBytes &bytes)
{
    return UnlockablesTables_CsvRows(std::string(bytes.begin(), bytes.end()), 300, 24);
}

void Fuzz_Init()
{
    UnlockablesTables_UseFastFiles();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    // Starts the input without tables kept from the one before; the same call at the end drops
    // this input's own.
    StringTableTest_ForgetTables();
    UnlockablesTables tables;
    // Attachments stay fixed so that the input's item rows have known names to refer to: acog,
    // grip and rf.
    tables.Attachments({{1, "top", "acog", "grip"}, {12, "bottom", "grip", "acog"}, {21, "gunperk", "rf", ""}});
    // The rows go in under the file's name and not through the Stats helper, so the input decides
    // every column itself.
    tables.Table("mp/statstable.csv", Fuzz_Rows(parts[0]));
    if (parts.size() > 1)
        tables.Table("mp/unlockmapping.csv", Fuzz_Rows(parts[1]));
    BG_LoadAttachmentTable();
    BG_UnlockablesLoadTables();
    // Runs one past the last group, so the list builder also gets the value ITEMGROUP_COUNT.
    for (int group = 0; group <= ITEMGROUP_COUNT; ++group) {
        // The build call returns the length of the list that
        // BG_UnlockablesGetListItemForWeaponTable then reads by position. The count belongs to
        // this group's list only, so the items are read before the next group is built.
        const int count = BG_UnlockablesBuildItemListForGroupForWeaponTable(group);
        for (int n = 0; n < count; ++n)
            BG_UnlockablesGetItemRef(BG_UnlockablesGetListItemForWeaponTable(n));
    }
    // Looked up whether or not the input has such a row, so the search is also tried on tables
    // without that name.
    BG_UnlockablesGetItemIndexFromName("weapon_null");
    // Clears the item records before the local tables go out of scope.
    std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
    StringTableTest_ForgetTables();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The SMG row mixes names with a number in its attachment list, and the perk row joins two
    // references with a bar. The second mapping row lists specialty, a group used above, next to a
    // word that no item row has.
    return {
        Fuzz_Join({Fuzz_Bytes("0,item,weapon_smg,weapon_null,weapon_null,0,,,,0,0,,0,primary,0,,0,0\n"
                              "1,item,weapon_smg,SMG,smg,0,img,desc,acog grip 2 rf,1,0,CLASS_SMG acog grip all,1,primary,"
                              "0,,5,3,\n"
                              "2,item,weapon_smg,SMG_DW,smg_dw,0,,,,0,0,,0,primary,0,,0,2\n"
                              "3,passive,specialty,PERK,specialty_movefaster|specialty_longersprint,0,,,,0,0,CLASS_SMG,1,"
                              "specialty1,-1,,0,1\n"
                              "4,item,weapon_grenade,FRAG,frag,2,,,,0,0,CLASS_CQB 2,1,primarygrenade,0,,0,0\n"),
                   Fuzz_Bytes("0,weapon_smg weapon_grenade,pool,MPUI_POOL\n1,specialty nothing,perks,MPUI_PERKS\n")}),
    };
}
