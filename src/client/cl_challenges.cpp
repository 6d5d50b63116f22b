/*
 * Loads the challenge rows of up to four stats tables into one sorted array and answers lookups by
 * id, stat hash, item, weapon and crossed target. CL_LoadChallengeTables must run first: it finds
 * the tables, turns each accepted row into an entry, hands out the numbered "challengeN" slots and
 * then sorts the entries and builds the ranges the searches use. All of this lives in
 * s_challengeTableInfo, whose entries and slots keep pointers to table text rather than copies, so
 * the tables have to stay loaded as long as the lookups are used. The stat name functions go the
 * other way, from a readable stat name to the name it is stored under: a fixed stat keeps its own,
 * others get the slot registered for that item, group, attachment or game type.
 */
#include "client/cl_challenges.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapon_attachments.h"
#include "ddl/livestats.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/com_stringtable.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// The position in this list is the table number packed into ChallengeEntry::tierAndTable, and
// CL_FindChallengeRow searches in this order, so an id present in two tables is taken from the
// earlier one.
constexpr const char *TABLE_NAMES[MILESTONE_TABLE_COUNT] = {
    "mp/statsmilestones1.csv",
    "mp/statsmilestones2.csv",
    "mp/statsmilestones3.csv",
    "mp/statsmilestones4.csv",
};

// The position of a name matches its hash in weaponStatHash. A stat listed here is stored under
// its own name and takes up no challenge slot.
constexpr const char *WEAPON_STATS[CHALLENGE_WEAPON_STAT_COUNT] = {
    "kills", "deaths", "deathsDuringUse", "shots", "hits", "headshots",
    "timeUsed", "used", "challenges", "assists", "combatRecordStat",
};

constexpr const char *GAMETYPE_STATS[CHALLENGE_GAMETYPE_STAT_COUNT] = {
    "ASSISTS", "CUR_WIN_STREAK", "CRUSH", "DEATHS", "DEFENDS", "KDRATIO", "KILL_STREAK", "LOSSES", "OFFENDS",
    "SCORE", "TIES", "TIME_PLAYED_TOTAL", "TOP3", "TOP3TEAM", "TOPPLAYER", "WINS", "WIN_STREAK", "WLRATIO",
};

// MapStat indexes this with a slot number of any kind, so ITEM_CHALLENGE_SLOTS must not be larger
// than GAMETYPE_CHALLENGE_SLOTS.
constexpr const char *SLOT_NAMES[GAMETYPE_CHALLENGE_SLOTS] = {
    "challenge1", "challenge2", "challenge3", "challenge4", "challenge5",
    "challenge6", "challenge7", "challenge8", "challenge9", "challenge10",
};

constexpr const char LIFETIME_PREFIX[] = "lifetime_";
// Without the terminating zero: 9 characters.
constexpr int LIFETIME_PREFIX_LENGTH = sizeof(LIFETIME_PREFIX) - 1;
constexpr int EXCLUDED_BYTES = sizeof(ChallengeEntry::excluded);

// One stored stat of an item, attachment, group or game type. Its position in the array, not its
// content, gives the "challengeN" name.
struct ChallengeSlot {
    // Zero marks a free slot; RegisterSlot fills from the front, so no used slot follows a free
    // one.
    uint32_t hash;
    // Points to the table's text, past the lifetime prefix where that is dropped. It is kept so
    // that two stats with equal hashes can be told apart.
    const char *name;
};

struct ChallengeTableInfo {
    // In id order while loading, then sorted by BuildIndices. Pointers and indices into it are
    // only meaningful after that sort.
    ChallengeEntry entries[MAX_CHALLENGE_ROWS];
    int count;
    // From challenge id to position in entries, -1 for an id with no accepted row. The 16-bit type
    // limits MAX_CHALLENGE_ROWS to what an int16_t can index.
    int16_t challengeRowIndices[MAX_CHALLENGE_ROWS];
    // Start of the run of entries for a type and item group. Only MILESTONE_ITEM uses the second
    // index; the other types keep their whole range under group 0.
    int16_t firstEntry[MILESTONE_COUNT][ITEMGROUP_COUNT];
    int16_t entryCount[MILESTONE_COUNT][ITEMGROUP_COUNT];
    // Positions of the first entry of each stat, its lowest target, so that a list can show one
    // row per stat instead of one per tier.
    int16_t distinct[MAX_CHALLENGE_ROWS];
    int distinctCount;
    uint32_t weaponStatHash[CHALLENGE_WEAPON_STAT_COUNT];
    uint32_t gametypeStatHash[CHALLENGE_GAMETYPE_STAT_COUNT];
    ChallengeSlot itemSlots[UNLOCKABLE_ITEM_COUNT][ITEM_CHALLENGE_SLOTS];
    ChallengeSlot attachmentSlots[ATTACHMENT_TYPE_COUNT][ITEM_CHALLENGE_SLOTS];
    ChallengeSlot groupSlots[ITEMGROUP_COUNT][ITEM_CHALLENGE_SLOTS];
    ChallengeSlot gametypeSlots[MAX_CHALLENGE_GAMETYPES][GAMETYPE_CHALLENGE_SLOTS];
};

ChallengeTableInfo s_challengeTableInfo;
const StringTable *s_challengeTables[MILESTONE_TABLE_COUNT];

// Where the stored names of one kind of index live.
struct SlotKind {
    ChallengeSlot *slots; // indexCount x slotCount
    int indexCount;
    int slotCount;
    // Points to one of the two hash arrays in s_challengeTableInfo. IsFixedStat compares this
    // pointer to know which list of names belongs to it.
    const uint32_t *fixedHashes;
    int fixedCount;
};

// Names in one list must have different hashes, because later checks see only the hash; each new
// hash is therefore compared with those before it.
void HashStatList(const char *const *names, int count, uint32_t *hashes)
{
    for (int i = 0; i < count; ++i) {
        hashes[i] = Com_HashStringNoCase(names[i], 0);
        for (int j = 0; j < i; ++j)
            ASSERT_MSG(hashes[i] != hashes[j], "fixed challenge stats %s and %s share a hash", names[i], names[j]);
    }
}

// The fixed stat lists are hashed at every load, and before the first one for the lookups.
void HashFixedStats()
{
    HashStatList(WEAPON_STATS, CHALLENGE_WEAPON_STAT_COUNT, s_challengeTableInfo.weaponStatHash);
    HashStatList(GAMETYPE_STATS, CHALLENGE_GAMETYPE_STAT_COUNT, s_challengeTableInfo.gametypeStatHash);
}

SlotKind KindOf(int type)
{
    ChallengeTableInfo &info = s_challengeTableInfo;
    // A zero first hash means the lists have not been hashed yet, which lets name lookups of fixed
    // stats work before any table is loaded.
    if (!info.weaponStatHash[0])
        HashFixedStats();
    switch (type) {
    case MILESTONE_ITEM:
        return {&info.itemSlots[0][0], UNLOCKABLE_ITEM_COUNT, ITEM_CHALLENGE_SLOTS, info.weaponStatHash,
                CHALLENGE_WEAPON_STAT_COUNT};
    case MILESTONE_ATTACHMENT:
        return {&info.attachmentSlots[0][0], ATTACHMENT_TYPE_COUNT, ITEM_CHALLENGE_SLOTS, info.weaponStatHash,
                CHALLENGE_WEAPON_STAT_COUNT};
    case MILESTONE_GROUP:
        return {&info.groupSlots[0][0], ITEMGROUP_COUNT, ITEM_CHALLENGE_SLOTS, info.weaponStatHash,
                CHALLENGE_WEAPON_STAT_COUNT};
    case MILESTONE_GAMEMODE:
        return {&info.gametypeSlots[0][0], MAX_CHALLENGE_GAMETYPES, GAMETYPE_CHALLENGE_SLOTS, info.gametypeStatHash,
                CHALLENGE_GAMETYPE_STAT_COUNT};
    // Types without slots still get the weapon stats as fixed hashes; the index count of 0 makes
    // MapStat return null for any other stat.
    default: return {nullptr, 0, 0, info.weaponStatHash, CHALLENGE_WEAPON_STAT_COUNT};
    }
}

bool IsFixedHash(const SlotKind &kind, uint32_t hash)
{
    return std::find(kind.fixedHashes, kind.fixedHashes + kind.fixedCount, hash) != kind.fixedHashes + kind.fixedCount;
}

const char *WithoutLifetimePrefix(const char *name)
{
    // The length must be greater than the prefix, so a bare "lifetime_" is returned whole instead
    // of as an empty name. "lifetime_kills" becomes "kills", a pointer into the same text.
    if (static_cast<int>(std::strlen(name)) > LIFETIME_PREFIX_LENGTH &&
        !std::strncmp(name, LIFETIME_PREFIX, LIFETIME_PREFIX_LENGTH))
        return name + LIFETIME_PREFIX_LENGTH;
    return name;
}

const char *Cell(int tableNumber, int row, int column)
{
    return StringTable_GetColumnValueForRow(s_challengeTables[tableNumber], row, column);
}

bool CellFlag(const char *cell)
{
    // Besides the two words, any cell that starts with a positive number counts as set: "1" and
    // "2" are true, while "0", "no" and an empty cell are false.
    return !I_stricmp(cell, "true") || !I_stricmp(cell, "yes") || std::atoi(cell) > 0;
}

// ---- one row ------------------------------------------------------------------------------------

// An index of the row's type named in an item list; -1 with the printed error when unknown.
int ListedIndex(int type, const char *name, int id)
{
    int index = -1;
    const char *message = "Item %s not found for challenge %d\n";
    switch (type) {
    case MILESTONE_GAMEMODE:
        index = LiveStats_GetGametypeIndex(name);
        message = "gametype %s not found for challenge %d\n";
        break;
    case MILESTONE_GROUP:
        index = BG_UnlockablesGetItemGroupFromName(name);
        // A group outside the range is treated as unknown, since the caller uses the result as a
        // bit number in the excluded set.
        index = index >= 0 && index < ITEMGROUP_COUNT ? index : -1;
        message = "Itemgroup %s not found for challenge %d\n";
        break;
    case MILESTONE_ATTACHMENT:
        index = BG_GetAttachmentIndexFromName(name);
        index = index < ATTACHMENT_TYPE_COUNT ? index : -1;
        message = "attachment %s not found for challenge %d\n";
        break;
    // Global rows come here as well as item rows: their lists name items.
    default:
        index = BG_UnlockablesGetItemIndexFromRef(name);
        index = index < UNLOCKABLE_ITEM_COUNT ? index : -1;
        break;
    }
    if (index < 0)
        Com_PrintError(CON_CHANNEL_DDL, message, name, id);
    return index;
}

// Exceptions set the bits of the listed indices; inclusions start from all and clear them.
bool ParseItemLists(ChallengeEntry *entry, int tableNumber, int row)
{
    const char *exceptions = Cell(tableNumber, row, MILESTONE_COLUMN_EXCEPTIONS);
    const char *inclusions = Cell(tableNumber, row, MILESTONE_COLUMN_INCLUSIONS);
    // One bit set cannot start both empty and full, so a row with both lists is refused instead of
    // letting one list win.
    if (*exceptions && *inclusions) {
        Com_PrintError(CON_CHANNEL_DDL, "Challenge %d has both an exception and an inclusion list\n", entry->id);
        return false;
    }
    // With no list the bits stay zero from FillEntry, which means the challenge applies to every
    // index.
    if (!*exceptions && !*inclusions)
        return true;
    // Starts with everything excluded; the loop then clears the listed bits. For an inclusion list
    // naming only items 3 and 37, bits 3 and 37 end up clear and the others set.
    if (*inclusions)
        std::memset(entry->excluded, 0xFF, sizeof(entry->excluded));
    Com_BeginParseSession("items");
    Com_SetSpaceDelimited(1);
    const char *p = *exceptions ? exceptions : inclusions;
    // The parser may leave p null at the end of the text, so it is checked before the next call;
    // the empty token then ends the loop.
    for (const char *token = Com_Parse(&p); *token; token = p ? Com_Parse(&p) : "") {
        // An unknown name is reported and skipped; it does not refuse the row.
        const int index = ListedIndex(entry->type, token, entry->id);
        if (index < 0)
            continue;
        if (*exceptions)
            Com_BitSet(entry->excluded, index, EXCLUDED_BYTES);
        else
            Com_BitClear(entry->excluded, index, EXCLUDED_BYTES);
    }
    Com_EndParseSession();
    return true;
}

// Equal stat hashes must name the same stat, or the lookups by hash would mix two stats.
bool StatHashIsUnique(const ChallengeEntry *entry)
{
    const char *name = CL_GetChallengeRowData(entry, MILESTONE_COLUMN_STATNAME);
    // Only the entries before this one are compared. They are the rows accepted so far, as the new
    // entry is always built at the end of the array.
    for (const ChallengeEntry *other = s_challengeTableInfo.entries; other < entry; ++other) {
        if (other->statNameHash != entry->statNameHash)
            continue;
        const char *otherName = CL_GetChallengeRowData(other, MILESTONE_COLUMN_STATNAME);
        // Several rows may share a stat, as tiers do, so equal names are fine. The comparison
        // ignores case because the hash does too.
        if (I_stricmp(name, otherName)) {
            Com_PrintError(CON_CHANNEL_DDL, "Challenge hash collision for %s %s\n", name, otherName);
            return false;
        }
    }
    return true;
}

void FillFlags(ChallengeEntry *entry, int tableNumber, int row, const char *statName)
{
    static const struct {
        int column;
        uint8_t flag;
    } FLAG_COLUMNS[] = {
        {18, CHALLENGE_FLAG_OWN_STAT_NAME}, {17, CHALLENGE_FLAG_WEAPON_MASTERED}, {19, CHALLENGE_FLAG_PURCHASE},
        {20, CHALLENGE_FLAG_NO_TIER_LIMIT}, {15, CHALLENGE_FLAG_COLUMN_15},       {21, CHALLENGE_FLAG_COLUMN_21},
    };
    // The test is case-sensitive, like the one in WithoutLifetimePrefix, so the flag and the
    // removal of the prefix agree.
    if (!std::strncmp(statName, LIFETIME_PREFIX, LIFETIME_PREFIX_LENGTH))
        entry->flags |= CHALLENGE_FLAG_STAT_VALUE;
    for (const auto &column : FLAG_COLUMNS) {
        if (CellFlag(Cell(tableNumber, row, column.column)))
            entry->flags |= column.flag;
    }
}

// Column 9 names a weapon option; a name the weapon table does not hold leaves none.
uint8_t WeaponOfCell(const char *cell)
{
    const int option = *cell ? BG_GetWeaponOptionFromName(cell) : -1;
    return option >= 0 && option < CHALLENGE_NO_WEAPON ? static_cast<uint8_t>(option)
                                                       : static_cast<uint8_t>(CHALLENGE_NO_WEAPON);
}

// The cells of one row; false when the row is refused.
bool FillEntry(ChallengeEntry *entry, int id, int type, int tableNumber, int row)
{
    // The place may still hold a row that was refused before, since a refusal does not advance the
    // count. Clearing also matters for the flags, which are only ever added to, and for the
    // optional second stat.
    std::memset(entry, 0, sizeof(*entry));
    const char *statName = Cell(tableNumber, row, MILESTONE_COLUMN_STATNAME);
    if (!*statName) {
        Com_PrintError(CON_CHANNEL_DDL, "Challenge %d has no stat name\n", id);
        return false;
    }
    entry->id = static_cast<uint16_t>(id);
    entry->rowIndex = static_cast<uint16_t>(row);
    entry->type = static_cast<uint8_t>(type);
    // Tier and table number share one byte: the tier is masked to its low bits and the table
    // number is shifted above them. CL_GetChallengeTier and CL_GetChallengeTableNumber take them
    // apart again.
    entry->tierAndTable = static_cast<uint8_t>((std::atoi(Cell(tableNumber, row, MILESTONE_COLUMN_TIER)) &
                                                CHALLENGE_TIER_MASK) |
                                               (tableNumber << CHALLENGE_TABLE_SHIFT));
    const char *text = Cell(tableNumber, row, MILESTONE_COLUMN_TEXT);
    entry->statText = *text ? text : nullptr;
    entry->statNameHash = Com_HashStringNoCase(statName, 0);
    // Read as unsigned, so a target above the range of a signed int is kept.
    entry->maxVal = static_cast<uint32_t>(std::strtoul(Cell(tableNumber, row, MILESTONE_COLUMN_MAXVAL), nullptr, 10));
    entry->xpReward = static_cast<uint16_t>(std::atoi(Cell(tableNumber, row, MILESTONE_COLUMN_XP_REWARD)));
    entry->prerequisite = static_cast<uint16_t>(std::atoi(Cell(tableNumber, row, MILESTONE_COLUMN_PREREQUISITE)));
    entry->minRank = static_cast<uint8_t>(std::atoi(Cell(tableNumber, row, MILESTONE_COLUMN_MIN_RANK)));
    entry->weaponIndex = WeaponOfCell(Cell(tableNumber, row, MILESTONE_COLUMN_WEAPON));
    const char *second = Cell(tableNumber, row, MILESTONE_COLUMN_SECOND_STATNAME);
    if (*second) {
        entry->secondStatName = second;
        entry->secondStatNameHash = Com_HashStringNoCase(second, 0);
    }
    // Must be set after the clearing above, because 0 is a real group. FillTypeData replaces it
    // for item rows and for global rows with a weapon.
    entry->group = CHALLENGE_NO_GROUP;
    FillFlags(entry, tableNumber, row, statName);
    // Runs last because it reads the row's name through rowIndex and tierAndTable, which have to
    // be filled by then.
    return StatHashIsUnique(entry);
}

// ---- slot names -----------------------------------------------------------------------------------

// Stores the entry's stat under a slot of the index: the one already holding it or the first free.
bool RegisterSlot(const SlotKind &kind, int index, uint32_t hash, const char *name, int id)
{
    ChallengeSlot *slots = kind.slots + index * kind.slotCount;
    // The search can stop at the first free slot because slots are filled without gaps. If an item
    // already holds "a" and "b", a new stat "c" takes the third slot and MapStat later gives
    // "challenge3" for it.
    for (int slot = 0; slot < kind.slotCount; ++slot) {
        if (slots[slot].hash == hash) {
            if (I_stricmp(slots[slot].name, name)) {
                Com_PrintError(CON_CHANNEL_DDL, "Challenge hash collision for %s %s\n", slots[slot].name, name);
                return false;
            }
            // Another tier of the same stat shares the slot, so tiers do not use up more of them.
            return true;
        }
        if (!slots[slot].hash) {
            slots[slot] = {hash, name};
            return true;
        }
    }
    Com_PrintError(CON_CHANNEL_DDL, "Challenge %d: no free challenge stat slot for %s of index %d\n", id, name, index);
    return false;
}

// The stat is a fixed stat of its kind, stored under its own name.
bool IsFixedStat(const SlotKind &kind, const ChallengeEntry *entry, const char *name)
{
    const char *fullName = CL_GetChallengeRowData(entry, MILESTONE_COLUMN_STATNAME);
    const uint32_t hash = Com_HashStringNoCase(name, 0);
    if (!IsFixedHash(kind, hash))
        return false;
    // The pointers are equal only when no lifetime prefix was removed. Only then are the names
    // compared, and a mismatch is printed without changing the result.
    if (name == fullName) {
        for (int i = 0; i < kind.fixedCount; ++i) {
            const char *fixed = kind.fixedHashes == s_challengeTableInfo.gametypeStatHash ? GAMETYPE_STATS[i]
                                                                                         : WEAPON_STATS[i];
            if (kind.fixedHashes[i] == hash && I_stricmp(fixed, name))
                Com_PrintError(CON_CHANNEL_DDL, "Challenge hash collision for %s %s\n", fixed, name);
        }
    }
    return true;
}

bool RegisterSlots(const ChallengeEntry *entry, const int *indices, int count)
{
    // Rows with one of these flags are accepted without a slot, so MapStat finds none through
    // them.
    if (entry->flags & (CHALLENGE_FLAG_OWN_STAT_NAME | CHALLENGE_FLAG_WEAPON_MASTERED | CHALLENGE_FLAG_PURCHASE))
        return true;
    const SlotKind kind = KindOf(entry->type);
    const char *name = CL_GetChallengeEntryStatName(entry);
    if (IsFixedStat(kind, entry, name))
        return true;
    const uint32_t hash = Com_HashStringNoCase(name, 0);
    for (int i = 0; i < count; ++i) {
        // An index the entry excludes gets no slot for it, which keeps the slot free for another
        // stat.
        if (CL_ChallengeAppliesTo(entry, indices[i]) && !RegisterSlot(kind, indices[i], hash, name, entry->id))
            return false;
    }
    return true;
}

// The indices of an entry's kind that get slot names: the items of its group, every defined game
// type, every group or every attachment.
int SlotIndices(const ChallengeEntry *entry, int *indices)
{
    // The caller's array has room for UNLOCKABLE_ITEM_COUNT indices, as the item case can list
    // that many.
    int count = 0;
    switch (entry->type) {
    case MILESTONE_ITEM:
        for (int item = 0; item < UNLOCKABLE_ITEM_COUNT; ++item) {
            if (BG_UnlockablesIsItemAvailable(item) && BG_UnlockablesGetItemGroup(item) == entry->group)
                indices[count++] = item;
        }
        break;
    case MILESTONE_GAMEMODE:
        for (int gametype = 0; gametype < MAX_CHALLENGE_GAMETYPES; ++gametype) {
            if (LiveStats_GetGametypeName(gametype))
                indices[count++] = gametype;
        }
        break;
    case MILESTONE_GROUP:
        for (int group = 0; group < ITEMGROUP_COUNT; ++group)
            indices[count++] = group;
        break;
    case MILESTONE_ATTACHMENT:
        for (int attachment = 0; attachment < ATTACHMENT_TYPE_COUNT; ++attachment)
            indices[count++] = attachment;
        break;
    default: break;
    }
    return count;
}

// The kind's own part of a row: its group, item lists and slot names.
bool FillTypeData(ChallengeEntry *entry, int tableNumber, int row)
{
    if (entry->type == MILESTONE_GLOBAL) {
        // A global row without a weapon keeps CHALLENGE_NO_GROUP and its item lists are not read.
        // One with a weapon gets group 0, which puts it in a separate run after the others when
        // sorted.
        if (entry->weaponIndex == CHALLENGE_NO_WEAPON)
            return true;
        entry->group = 0;
        return ParseItemLists(entry, tableNumber, row);
    }
    if (entry->type == MILESTONE_ITEM) {
        // For item rows the stats type cell is itself the name of the item group, since
        // CL_GetChallengeType returns MILESTONE_ITEM for whatever is not a keyword.
        const char *groupName = Cell(tableNumber, row, MILESTONE_COLUMN_STATSTYPE);
        const int group = BG_UnlockablesGetItemGroupFromName(groupName);
        if (group < 0 || group >= ITEMGROUP_COUNT) {
            Com_PrintError(CON_CHANNEL_DDL, "Itemgroup %s not found for challenge %d\n", groupName, entry->id);
            return false;
        }
        entry->group = static_cast<uint8_t>(group);
    }
    if (!ParseItemLists(entry, tableNumber, row))
        return false;
    int indices[UNLOCKABLE_ITEM_COUNT];
    // SlotIndices is an argument here, so it has filled the array before RegisterSlots reads it.
    // It needs the group set above for item rows.
    return RegisterSlots(entry, indices, SlotIndices(entry, indices));
}

// ---- order and indices ------------------------------------------------------------------------------

// Type, group (255 first), stat hash, excluded set, target: tiers of one stat end up side by side.
bool EntryBefore(const ChallengeEntry &a, const ChallengeEntry &b)
{
    if (a.type != b.type)
        return a.type < b.type;
    // As a signed byte 255 is -1 and so sorts before group 0.
    if (a.group != b.group)
        return static_cast<int8_t>(a.group) < static_cast<int8_t>(b.group);
    // The order is signed: 0x80000000 comes before 0. FindInRange casts the same way, and its
    // binary search would miss entries if only one of the two were changed.
    if (a.statNameHash != b.statNameHash)
        return static_cast<int32_t>(a.statNameHash) < static_cast<int32_t>(b.statNameHash);
    // Comparing the set before the target keeps the tiers with the same set together, as SameStat
    // needs to recognise neighbours. Targets then rise within each set.
    for (int word = 0; word < 8; ++word) {
        if (a.excluded[word] != b.excluded[word])
            return a.excluded[word] < b.excluded[word];
    }
    return a.maxVal < b.maxVal;
}

bool SameStat(const ChallengeEntry &a, const ChallengeEntry &b)
{
    // The target is left out, so tiers that differ only in it count as one stat.
    return a.statNameHash == b.statNameHash && a.type == b.type && a.group == b.group &&
           !std::memcmp(a.excluded, b.excluded, sizeof(a.excluded));
}

void BuildIndices()
{
    ChallengeTableInfo &info = s_challengeTableInfo;
    // Must come before the loop, which records positions in the sorted array. Slots are
    // unaffected, as they point to table text and not to entries.
    std::stable_sort(info.entries, info.entries + info.count, EntryBefore);
    for (int i = 0; i < info.count; ++i) {
        const ChallengeEntry &entry = info.entries[i];
        // Only item entries are divided by group. Other types may carry 255 here, which is not
        // used as an index.
        const int group = entry.type == MILESTONE_ITEM ? entry.group : 0;
        if (!info.entryCount[entry.type][group])
            info.firstEntry[entry.type][group] = static_cast<int16_t>(i);
        ++info.entryCount[entry.type][group];
        ASSERT(info.challengeRowIndices[entry.id] == -1);
        info.challengeRowIndices[entry.id] = static_cast<int16_t>(i);
        // Tiers of one stat are neighbours after the sort, so comparing with the previous entry is
        // enough. With targets 10, 50 and 100 only the entry for 10 is recorded.
        if (!i || !SameStat(entry, info.entries[i - 1]))
            info.distinct[info.distinctCount++] = static_cast<int16_t>(i);
    }
}

// The first entry of the range holding the hash. Type 0 holds two runs sorted apart (entries
// without a weapon, then those with one), so each run of one group is searched on its own.
const ChallengeEntry *FindInRange(int first, int count, uint32_t hash)
{
    const ChallengeEntry *entries = s_challengeTableInfo.entries;
    // Hashes rise only within one group, so a binary search over two groups at once could miss a
    // hit. An empty range skips the loop and gives null.
    for (int runStart = first; runStart < first + count;) {
        int runEnd = runStart;
        while (runEnd < first + count && entries[runEnd].group == entries[runStart].group)
            ++runEnd;
        const ChallengeEntry *found = std::lower_bound(entries + runStart, entries + runEnd, hash,
                                                       [](const ChallengeEntry &e, uint32_t key) {
                                                           return static_cast<int32_t>(e.statNameHash) <
                                                                  static_cast<int32_t>(key);
                                                       });
        // lower_bound gives the first entry not below the key, so the hash still has to be
        // compared; on equal hashes this is the first of them.
        if (found < entries + runEnd && found->statNameHash == hash)
            return found;
        runStart = runEnd;
    }
    return nullptr;
}

const ChallengeEntry *EntriesEnd()
{
    return s_challengeTableInfo.entries + s_challengeTableInfo.count;
}

// From a first hit, the first entry of the same type and hash (stopping at id 0) for the item.
const ChallengeEntry *WalkForItem(const ChallengeEntry *entry, int itemIndex, bool sameGroup)
{
    // A null start, meaning the search found nothing, ends the loop at once and returns null.
    for (const ChallengeEntry *e = entry; e && e < EntriesEnd(); ++e) {
        if (e->type != entry->type || e->statNameHash != entry->statNameHash || (sameGroup && e->group != entry->group) ||
            (e != entry && !e->id))
            break;
        if (CL_ChallengeAppliesTo(e, itemIndex))
            return e;
    }
    return nullptr;
}

const char *MapStat(int type, const char *statName, int index)
{
    // In the zombies mode stats are stored under their own names.
    if (Com_SessionMode_IsZombiesGame())
        return statName;
    const SlotKind kind = KindOf(type);
    const uint32_t hash = Com_HashStringNoCase(statName, 0);
    // Tested before the index, so a fixed stat is returned unchanged even for an index out of
    // range.
    if (IsFixedHash(kind, hash))
        return statName;
    if (index < 0 || index >= kind.indexCount || !statName || !*statName)
        return nullptr;
    const ChallengeSlot *slots = kind.slots + index * kind.slotCount;
    for (int slot = 0; slot < kind.slotCount; ++slot) {
        if (slots[slot].hash == hash)
            return SLOT_NAMES[slot];
    }
    // Null tells the caller that this index has no storage for the stat, either because no row
    // registered it or because the index is excluded.
    return nullptr;
}

} // namespace

static void CheckBit(const uint32_t *array, int bitNum, int byteSize)
{
    ASSERT(array);
    // The cast to unsigned turns a negative bit number into a very large one, so a single
    // comparison covers both ends of the range.
    ASSERT_MSG(static_cast<unsigned>(bitNum) < static_cast<unsigned>(byteSize * 8),
               "bitNum doesn't index size * 8\n\t%i not in [0, %i)", bitNum, byteSize * 8);
}

void Com_BitSet(uint32_t *array, int bitNum, int byteSize)
{
    CheckBit(array, bitNum, byteSize);
    // The upper bits choose the 32-bit word and the low five the bit in it: 37 is word 1, bit 5.
    array[bitNum >> 5] |= 1u << (bitNum & 31);
}

void Com_BitClear(uint32_t *array, int bitNum, int byteSize)
{
    CheckBit(array, bitNum, byteSize);
    array[bitNum >> 5] &= ~(1u << (bitNum & 31));
}

bool Com_BitTest(const uint32_t *array, int bitNum, int byteSize)
{
    CheckBit(array, bitNum, byteSize);
    return (array[bitNum >> 5] >> (bitNum & 31)) & 1u;
}

// Multiplies by 33 and adds each letter in lower case. "A" and "a" both give 5381 * 33 + 97 =
// 177670. A maxLength of 0 means the whole text. Null gives 0, while an empty text gives 5381.
uint32_t Com_HashStringNoCase(const char *text, int maxLength)
{
    if (!text)
        return 0;
    uint32_t hash = 5381;
    for (int i = 0; text[i] && (!maxLength || i < maxLength); ++i) {
        // Bytes above 127 are added as negative numbers; reading them as unsigned would change the
        // hashes of names that contain them.
        int letter = static_cast<signed char>(text[i]);
        if (letter >= 'A' && letter <= 'Z')
            letter += 'a' - 'A';
        hash = hash * 33 + static_cast<uint32_t>(letter);
    }
    return hash;
}

void CL_LoadChallengeTables()
{
    ChallengeTableInfo &info = s_challengeTableInfo;
    // Forgets the earlier load completely. The row indices need -1 afterwards, because 0 is a
    // valid position.
    std::memset(&info, 0, sizeof(info));
    std::fill(std::begin(info.challengeRowIndices), std::end(info.challengeRowIndices), -1);
    // The clearing has wiped these hashes too, and registering slots for the rows needs them.
    HashFixedStats();
    for (int t = 0; t < MILESTONE_TABLE_COUNT; ++t)
        s_challengeTables[t] = BG_UnlockablesFindTable(TABLE_NAMES[t]);
    // Going through the ids, not the table rows, means an id is read once at most and entries come
    // in id order. That order also decides slot numbers, so giving rows other ids can move a stat
    // to a different "challengeN".
    for (int id = 0; id < MAX_CHALLENGE_ROWS; ++id) {
        const StringTable *table = nullptr;
        int tableNumber = 0;
        char idText[16];
        std::snprintf(idText, sizeof(idText), "%d", id);
        const int row = CL_FindChallengeRow(&table, &tableNumber, MILESTONE_COLUMN_ID, idText);
        if (row < 0)
            continue;
        const int type = CL_GetChallengeType(Cell(tableNumber, row, MILESTONE_COLUMN_STATSTYPE));
        ChallengeEntry *entry = &info.entries[info.count];
        // The steps run from left to right and stop at the first refusal. FillTypeData relies on
        // the type, id and weapon that FillEntry has set.
        if (type == MILESTONE_INVALID || !FillEntry(entry, id, type, tableNumber, row) ||
            !FillTypeData(entry, tableNumber, row))
            continue;
        // Only this makes the entry part of the array; after a refusal the next row overwrites the
        // same place.
        ++info.count;
    }
    BuildIndices();
}

int CL_GetChallengeCount()
{
    return s_challengeTableInfo.count;
}

// Returns the row number, or -1 when no table has the value. The table and its number are written
// only on a hit.
int CL_FindChallengeRow(const StringTable **table, int *tableNumber, int column, const char *value)
{
    ASSERT(value);
    for (int t = 0; t < MILESTONE_TABLE_COUNT; ++t) {
        // A table that was not found is skipped, so the rest can still be used.
        if (!s_challengeTables[t])
            continue;
        const int row = StringTable_FindRowForValue(s_challengeTables[t], column, value);
        if (row >= 0) {
            *table = s_challengeTables[t];
            *tableNumber = t;
            return row;
        }
    }
    return -1;
}

int CL_GetChallengeType(const char *statsType)
{
    if (!statsType)
        return MILESTONE_INVALID;
    if (!I_stricmp(statsType, "global"))
        return MILESTONE_GLOBAL;
    if (!I_stricmp(statsType, "group"))
        return MILESTONE_GROUP;
    if (!I_stricmp(statsType, "attachment"))
        return MILESTONE_ATTACHMENT;
    if (!I_stricmp(statsType, "gamemode"))
        return MILESTONE_GAMEMODE;
    // Not checked here: FillTypeData looks the text up as an item group and refuses the row when
    // there is none.
    return MILESTONE_ITEM;
}

const char *CL_GetChallengeRowData(const ChallengeEntry *entry, int column)
{
    return Cell(CL_GetChallengeTableNumber(entry), entry->rowIndex, column);
}

const ChallengeEntry *CL_GetChallengeRowById(int id)
{
    // The range is tested before the array is read; a negative stored index means the id has no
    // entry.
    if (id < 0 || id >= MAX_CHALLENGE_ROWS || s_challengeTableInfo.challengeRowIndices[id] < 0)
        return nullptr;
    return &s_challengeTableInfo.entries[s_challengeTableInfo.challengeRowIndices[id]];
}

const ChallengeEntry *CL_GetDistinctChallengeRow(int index)
{
    if (index < 0 || index >= s_challengeTableInfo.distinctCount)
        return nullptr;
    return &s_challengeTableInfo.entries[s_challengeTableInfo.distinct[index]];
}

bool CL_ChallengeAppliesTo(const ChallengeEntry *entry, int index)
{
    // A negative index stands for "no particular item", which no list can exclude.
    if (index < 0)
        return true;
    // An index beyond the bit set counts as applicable, and testing it first keeps Com_BitTest
    // within its asserted range.
    return index >= EXCLUDED_BYTES * 8 || !Com_BitTest(entry->excluded, index, EXCLUDED_BYTES);
}

const ChallengeEntry *CL_FindChallengeByStat(int type, uint32_t statNameHash, int itemIndex)
{
    if (type < MILESTONE_FIRST || type >= MILESTONE_COUNT)
        return nullptr;
    const ChallengeTableInfo &info = s_challengeTableInfo;
    const ChallengeEntry *entry = nullptr;
    // An item stat may lie in any group's run, so the groups are tried in order until one has it.
    // Other types have a single range under group 0 and leave after the first pass.
    for (int group = 0; group < ITEMGROUP_COUNT && !entry; ++group) {
        if (info.entryCount[type][group])
            entry = FindInRange(info.firstEntry[type][group], info.entryCount[type][group], statNameHash);
        if (type != MILESTONE_ITEM)
            break;
    }
    // With -1 the first hit is returned whatever its excluded set; any other index goes through
    // the list check.
    return itemIndex == -1 ? entry : WalkForItem(entry, itemIndex, false);
}

const ChallengeEntry *CL_FindChallengeByStatForItem(int type, uint32_t statNameHash, int itemIndex)
{
    // Looks only in the run of the item's own group, unlike CL_FindChallengeByStat, so a stat of
    // the same name in another group is not returned.
    const int group = BG_UnlockablesGetItemGroup(itemIndex);
    if (type < MILESTONE_FIRST || type >= MILESTONE_COUNT || group < 0 || group >= ITEMGROUP_COUNT)
        return nullptr;
    const ChallengeTableInfo &info = s_challengeTableInfo;
    const int rangeGroup = type == MILESTONE_ITEM ? group : 0;
    const ChallengeEntry *entry =
        FindInRange(info.firstEntry[type][rangeGroup], info.entryCount[type][rangeGroup], statNameHash);
    return WalkForItem(entry, itemIndex, true);
}

// True while the player has not reached the challenge. For tier 2 and minimum rank 10, prestige 1
// is too early at any rank, prestige 2 is enough from rank 10, and prestige 3 at any rank. No
// entry counts as not reached.
bool CL_IsChallengeAhead(const ChallengeEntry *entry, int rank, int prestige)
{
    if (!entry)
        return true;
    const int tier = CL_GetChallengeTier(entry);
    return tier > prestige || (tier == prestige && rank < entry->minRank);
}

const ChallengeEntry *CL_FindCrossedChallenge(uint32_t oldValue, uint32_t newValue, int rank, int prestige,
                                              const ChallengeEntry *entry, int itemIndex)
{
    // Relies on the entry passed in having the lowest target of its stat, as nothing after it is
    // looked at when the new value is below that target.
    if (!entry || newValue < entry->maxVal)
        return nullptr;
    for (const ChallengeEntry *e = entry; e < EntriesEnd(); ++e) {
        if (e->statNameHash != entry->statNameHash || e->type != entry->type || e->group != entry->group)
            break;
        // The old value must be below the target and the new one at or above it, so a target is
        // crossed once. Going from 40 to 120 with targets 50 and 100 returns the entry for 50;
        // going from 50 to 60 returns none.
        if (!CL_IsChallengeAhead(e, rank, prestige) && CL_ChallengeAppliesTo(e, itemIndex) && oldValue < e->maxVal &&
            e->maxVal <= newValue)
            return e;
    }
    return nullptr;
}

// Weapons have no index, so all entries are scanned in sorted order and the first match wins.
const ChallengeEntry *CL_FindChallengeForWeapon(int itemIndex, int weaponIndex)
{
    const int group = BG_UnlockablesGetItemGroup(itemIndex);
    for (const ChallengeEntry *e = s_challengeTableInfo.entries; e < EntriesEnd(); ++e) {
        if (e->weaponIndex == CHALLENGE_NO_WEAPON || e->weaponIndex != weaponIndex)
            continue;
        bool applies = false;
        switch (e->type) {
        case MILESTONE_GLOBAL:
        case MILESTONE_ATTACHMENT: applies = CL_ChallengeAppliesTo(e, itemIndex); break;
        case MILESTONE_ITEM: applies = group == e->group && CL_ChallengeAppliesTo(e, itemIndex); break;
        // The list of a group row holds group numbers, so the item's group is tested, not the
        // item. A negative group is ruled out first, because CL_ChallengeAppliesTo accepts
        // negative indices.
        case MILESTONE_GROUP: applies = group >= 0 && CL_ChallengeAppliesTo(e, group); break;
        default: break;
        }
        if (applies)
            return e;
    }
    return nullptr;
}

int CL_GetChallengeTier(const ChallengeEntry *entry)
{
    return entry->tierAndTable & CHALLENGE_TIER_MASK;
}

int CL_GetChallengeTableNumber(const ChallengeEntry *entry)
{
    return (entry->tierAndTable >> CHALLENGE_TABLE_SHIFT) & 7;
}

const char *CL_GetChallengeEntryStatName(const ChallengeEntry *entry)
{
    const char *name = CL_GetChallengeRowData(entry, MILESTONE_COLUMN_STATNAME);
    // The prefix is dropped before the name is hashed for a slot, so "lifetime_kills" and "kills"
    // lead to the same stored stat.
    return (entry->flags & CHALLENGE_FLAG_STAT_VALUE) ? WithoutLifetimePrefix(name) : name;
}

const char *CL_GetChallengeStatName(const ChallengeEntry *entry, int index)
{
    const char *name = CL_GetChallengeEntryStatName(entry);
    // Global stats have no slots and keep their names; for other types the result may be null, as
    // in MapStat.
    return entry->type == MILESTONE_GLOBAL ? name : MapStat(entry->type, name, index);
}

const char *CL_GetItemChallengeStat(const char *statName, int item)
{
    return MapStat(MILESTONE_ITEM, statName, item);
}

const char *CL_GetGroupChallengeStat(const char *statName, int group)
{
    return MapStat(MILESTONE_GROUP, statName, group);
}

const char *CL_GetAttachmentChallengeStat(const char *statName, int attachment)
{
    return MapStat(MILESTONE_ATTACHMENT, statName, attachment);
}

const char *CL_GetGametypeChallengeStat(const char *statName, int gametype)
{
    return MapStat(MILESTONE_GAMEMODE, statName, gametype);
}

void CL_Challenges_RegisterStaticBuffers()
{
    // Only reports the size of the table data to the memory tracking; loading does not depend on
    // it.
    track_static_alloc(&s_challengeTableInfo, sizeof(s_challengeTableInfo), "s_challengeTableInfo", TRACK_ONLINE);
}
