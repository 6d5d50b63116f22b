/*
 * Keeps a fixed array of score records in ascending hash order, so that a lookup by name can use a
 * binary search. Registration hashes the name, packs the script arguments and two string-table
 * cells into one flag word, and shifts later records up to make room. Restoring replaces the array
 * and its count together, while a reset only drops the count. Every reader is bounded by
 * s_scoreInfoCount.
 */
#include "game/g_scr_scoreinfo.h"

#include <cctype>
#include <cstring>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_stringtable.h"
#include "universal/memfile.h"
#include "universal/memtrack.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

enum : int {
    CORE_TABLE_SCORE_INFO = 10,
    SCORE_INFO_XP_SCALED_COLUMN = 7,
    SCORE_INFO_WEAPON_XP_COLUMN = 8,
    REGISTERXP_MIN_ARGS = 2,
    REGISTERXP_MAX_ARGS = 6,
};

score_info_t s_scoreInfo[MAX_SCORE_INFO];
int s_scoreInfoCount;

// Any text in the cell counts as set, even "0"; only an empty cell or an absent table gives false.
bool HasCell(int row, int column)
{
    return ScoreInfo_GetTableCell(row, column)[0] != 0;
}

// An optional int argument that counts only when it is exactly 1.
bool FlagArg(unsigned int index)
{
    return Scr_GetOptionalInt(INST, index, 0) == 1;
}

uint32_t PackFlags()
{
    const int category = Scr_GetOptionalInt(INST, 4, 0);
    int row = Scr_GetOptionalInt(INST, 5, -1);
    // A row outside 0 to 511 becomes -1, whose low nine bits are 511, the value of
    // SCORE_INFO_NO_ROW.
    if (row < 0 || row > SCORE_INFO_NO_ROW)
        row = -1;
    uint32_t flags = (FlagArg(2) ? uint32_t{SCORE_INFO_FLAG_A} : 0u) | (FlagArg(3) ? uint32_t{SCORE_INFO_MEDAL} : 0u);
    // Category and row are masked before the shift so that neither can spill into its neighbour. A
    // medal with category 3 and row 20 packs to 0x2 | 0x30 | 0xA000 = 0xA032, before the two cell
    // flags.
    flags |= (static_cast<uint32_t>(category) & SCORE_INFO_CATEGORY_MASK) << SCORE_INFO_CATEGORY_SHIFT;
    flags |= (static_cast<uint32_t>(row) & SCORE_INFO_ROW_MASK) << SCORE_INFO_ROW_SHIFT;
    if (HasCell(row, SCORE_INFO_XP_SCALED_COLUMN))
        flags |= SCORE_INFO_XP_SCALED;
    if (HasCell(row, SCORE_INFO_WEAPON_XP_COLUMN))
        flags |= SCORE_INFO_WEAPON_XP;
    return flags;
}

// Before the first record of greater hash; after every equal one.
int InsertPosition(int32_t hash, const char *name)
{
    int at = 0;
    // A duplicate is reported but not refused. It lands after the records it equals, so
    // ScoreInfo_Find goes on returning the earliest one.
    while (at < s_scoreInfoCount && s_scoreInfo[at].hash <= hash) {
        if (s_scoreInfo[at].hash == hash)
            Com_PrintError(CON_CHANNEL_SCRIPT,
                           "RegisterScore %s is already registered or hash collision try changing the name of the "
                           "new score event\n",
                           name);
        ++at;
    }
    return at;
}

} // namespace

const char *ScoreInfo_GetTableCell(int row, int column)
{
    const StringTable *table = nullptr;
    StringTable_GetCoreTable(CORE_TABLE_SCORE_INFO, &table);
    return table ? StringTable_GetColumnValueForRow(table, row, column) : "";
}

int32_t ScoreInfo_HashName(const char *name)
{
    uint32_t hash = 5381;
    for (const char *c = name; *c; ++c)
        hash = hash * 33 + static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*c)));
    // The sum wraps as unsigned, then becomes signed; insertion and search both compare signed
    // values and must stay alike. "A" and "a" both give 5381 * 33 + 97 = 177670.
    return static_cast<int32_t>(hash);
}

void ScoreInfo_Reset()
{
    s_scoreInfoCount = 0;
}

void ScoreInfo_Restore(MemoryFile *memFile)
{
    int32_t count = 0;
    MemFile_ReadData(memFile, sizeof(count), &count);
    // The count is checked before the records are read, since it sets how many bytes go into the
    // fixed array.
    if (count < 0 || count > MAX_SCORE_INFO)
        Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
    // The records are taken in their saved order and not sorted again, so the search relies on
    // them having been written sorted.
    MemFile_ReadData(memFile, count * SCORE_INFO_RECORD_SIZE, s_scoreInfo);
    s_scoreInfoCount = count;
}

const score_info_t *ScoreInfo_Find(const char *name)
{
    const int32_t hash = ScoreInfo_HashName(name);
    int low = 0;
    int high = s_scoreInfoCount;
    while (low < high) {
        const int mid = (low + high) / 2;
        // Narrows to the first record whose hash is not less than the wanted one. That position
        // can equal the count, so the bound is tested before the record is read.
        if (s_scoreInfo[mid].hash < hash)
            low = mid + 1;
        else
            high = mid;
    }
    return low < s_scoreInfoCount && s_scoreInfo[low].hash == hash ? &s_scoreInfo[low] : nullptr;
}

int ScoreInfo_GetCount()
{
    return s_scoreInfoCount;
}

const score_info_t *ScoreInfo_Get(int index)
{
    return index >= 0 && index < s_scoreInfoCount ? &s_scoreInfo[index] : nullptr;
}

void GScr_RegisterXP()
{
    const unsigned int count = Scr_GetNumParam(INST);
    if (count < REGISTERXP_MIN_ARGS || count > REGISTERXP_MAX_ARGS)
        Scr_Error(INST, "RegisterXP: must take between 2 and 6 parameters", false);
    // Once the table is full, further registrations are dropped without an error. This test also
    // leaves the free slot that the shift below needs.
    if (s_scoreInfoCount >= MAX_SCORE_INFO)
        return;
    const char *name = Scr_GetString(INST, 0);
    const score_info_t record = {ScoreInfo_HashName(name), Scr_GetFloat(INST, 1), PackFlags()};
    const int at = InsertPosition(record.hash, name);
    // The ranges overlap, hence memmove. Inserting at 2 among 5 records moves three of them up by
    // one.
    std::memmove(&s_scoreInfo[at + 1], &s_scoreInfo[at], (s_scoreInfoCount - at) * sizeof(score_info_t));
    s_scoreInfo[at] = record;
    ++s_scoreInfoCount;
}

void G_ScoreInfo_RegisterStaticBuffers()
{
    track_static_alloc(s_scoreInfo, sizeof(s_scoreInfo), "s_scoreInfoTable", TRACK_ONLINE);
}
