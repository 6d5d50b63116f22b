// Console lines for the unlockables' commands over a small item table and controller 0's stats, as
// an operator types them: each part of the input is one line through the command buffer, its first
// byte choosing the command and the rest its arguments (kept to one command of this module).
#include "fuzz_harness.h"

#include <string>
#include <vector>

#include "bgame/bg_unlockable_items_mp.h"
#include "ddl/livestats_storage.h"
#include "qcommon/cmd.h"
#include "support/ddl_builder.h"
#include "support/unlockables_tables.h"

// Stats contents each input starts from. Fuzz_Init fills it once, and Fuzz_One hands the same
// bytes to LiveStorage_SetStats before running an input's lines.
static std::vector<uint8_t> s_freshStats;

// The order matters to the seeds, which pick a command by its position counted from zero: '\x12'
// is 18, purchaseItem. Add new names at the end, or every seed byte at or after the inserted place
// picks a different command.
static const char *const s_commandNames[] = {
    "equipClass", "equipDefaultClass", "equipDefaultCustomMatchClass", "equipDefaultLeagueClass",
    "equipDefaultClassToProfile", "uiEquipDefaultClass", "equipDefaultItemToSlot", "zeroPublicMatchClassSet",
    "zeroCustomMatchClassSet", "zeroLeagueMatchClassSet", "copyToPublicMatchClassSet", "copyToCustomMatchClassSet",
    "copyToLeagueMatchClassSet", "setPublicMatchClassSetNameFromLocString",
    "setCustomMatchClassSetNameFromLocString", "setLeagueMatchClassSetNameFromLocString", "clearItemNew",
    "clearAllItemsNew", "purchaseItem", "buildItemListForSlotName", "buildItemListForGroup",
    "buildItemListForGroupForWeaponTable", "buildItemListForGroupName", "buildItemListForSlotNameAndGroup",
    "copyclass", "setClanTag", "isBonusCardInSet", "equipBonusCard", "unequipBonusCard", "getBonusCardSet",
    "getUsedAllocation", "validateClass", "setGunXP", "setAllGunXPToMax",
};
static const int COMMAND_COUNT = static_cast<int>(sizeof(s_commandNames) / sizeof(s_commandNames[0]));

void Fuzz_Init()
{
    UnlockablesTables_UseFastFiles();
    const ddlDef_t *ddl = StatsDdlTest_Install();
    // Static because the commands run in Fuzz_One, long after this function has returned, and the
    // rows must still exist then.
    static UnlockablesTables tables;
    tables.Attachments({{1, "top", "acog", "grip"}, {12, "bottom", "grip", "acog"}});
    // The rows, the tables below and the seeds share names and numbers. SMG is item 1 with the
    // attachments acog and grip, CLASS_SMG stands in the rows of both SMG and FRAG, and
    // bonuscard_overkill is what the bonus card seeds ask for. Renaming one here makes those seeds
    // miss their item.
    tables.Stats({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                  {1, "SMG", "smg", "weapon_smg", "primary", "acog grip", "CLASS_SMG acog"},
                  {2, "SMG_DW", "smg_dw", "weapon_smg", "primary", "", "", 2},
                  {3, "OVERKILL", "bonuscard_overkill", "bonuscard", "bonuscard1", "", ""},
                  {4, "FRAG", "frag", "weapon_grenade", "primarygrenade", "", "CLASS_SMG 2"}});
    // Names item 1 by its reference smg and one of the attachments its row lists.
    tables.GunLevels({{"0", "100", "smg", "grip", "0"}});
    // Feature 3 is the one the setClanTag seed asks for.
    tables.ClanTagFeatures({{"3", "tag_gold", "0", "0", "5"}});
    tables.UnlockMapping({{"0", "weapon_smg", "pool", "MPUI_POOL"}});
    LiveStats_Init();
    // Sized from the installed definition and zeroed, then set up by DDL_InitBuffer for that same
    // definition.
    s_freshStats.assign(DDL_GetBufferSize(ddl), 0);
    DDL_InitBuffer(s_freshStats.data(), static_cast<int>(s_freshStats.size()), ddl);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // Set once per input and not once per line, so a later command works on the stats the earlier
    // ones left.
    LiveStorage_SetStats(0, s_freshStats.data(), static_cast<int>(s_freshStats.size()));
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        // Each line is executed before the next is added, so the parts run strictly in input order
        // and don't pile up in the command buffer.
        Cbuf_AddText(0, Fuzz_CommandLine(s_commandNames, COMMAND_COUNT, part).c_str());
        Cbuf_Execute(0, 0);
    }
    LiveStorage_ClearStats(0);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The command byte is a separate one-character string because a hex escape takes in every hex
    // digit after it: "\x1f" followed directly by "0" in one literal would be read as the single
    // escape \x1f0. It also keeps the zero byte of equipClass, which would end a plain C string.
    return {
        Fuzz_Join({
            Fuzz_Bytes(std::string(1, '\x1f') + "0"),
            Fuzz_Bytes(std::string(1, '\x19') + "3"),
            Fuzz_Bytes(std::string(1, '\x18') + "2 5"),
            Fuzz_Bytes(std::string(1, '\x01') + "1 CLASS_SMG"),
            Fuzz_Bytes(std::string(1, '\x12') + "2"),
            Fuzz_Bytes(std::string(1, '\x20') + "1 100"),
            Fuzz_Bytes(std::string(1, '\x1b') + "0 bonuscard_overkill"),
            Fuzz_Bytes(std::string(1, '\x1a') + "1 bonuscard_overkill"),
            Fuzz_Bytes(std::string(1, '\x21') + ""),
        }),
        Fuzz_Join({
            Fuzz_Bytes(std::string(1, '\x18') + "14 12"),
            Fuzz_Bytes(std::string(1, '\x00') + "9 SMG"),
            Fuzz_Bytes(std::string(1, '\x1e') + "4"),
            Fuzz_Bytes(std::string(1, '\x17') + "primary weapon_smg"),
            Fuzz_Bytes(std::string(1, '\x06') + "3 primaryattachment1"),
            Fuzz_Bytes(std::string(1, '\x11') + ""),
        }),
    };
}
