#pragma once
// Challenges ("milestones"): numbered goals on player stats, reached globally, with an item, an
// item group, an attachment or in a game mode, in tiers. Read once from the four milestone string
// tables into one sorted array that the stats code, the unlockables and the script builtins query
// by challenge id, by stat-name hash and by item. Per-item and per-game-type challenge stats are
// stored under numbered slot names ("challenge1" ...), assigned here.
#include <cstdint>

enum : int {
    MILESTONE_GLOBAL = 0,
    MILESTONE_ITEM = 1,
    MILESTONE_GAMEMODE = 2,
    MILESTONE_GROUP = 3,
    MILESTONE_ATTACHMENT = 4,
    MILESTONE_COUNT = 5,
    MILESTONE_FIRST = MILESTONE_GLOBAL,
    // The type of a row whose stats type cell is missing: the row is skipped.
    MILESTONE_INVALID = MILESTONE_COUNT,

    MILESTONE_TABLE_COUNT = 4,
    MAX_CHALLENGE_ROWS = 1024,
    MAX_CHALLENGE_GAMETYPES = 64,
    ITEM_CHALLENGE_SLOTS = 6,
    GAMETYPE_CHALLENGE_SLOTS = 10,
    CHALLENGE_WEAPON_STAT_COUNT = 11,
    CHALLENGE_GAMETYPE_STAT_COUNT = 18,
};

// Columns of the milestone tables.
enum : int {
    MILESTONE_COLUMN_ID = 0,
    MILESTONE_COLUMN_MAXVAL = 2,
    MILESTONE_COLUMN_STATSTYPE = 3,
    MILESTONE_COLUMN_STATNAME = 4,
    MILESTONE_COLUMN_XP_REWARD = 6,
    MILESTONE_COLUMN_PREREQUISITE = 7,
    MILESTONE_COLUMN_EXCEPTIONS = 8,
    MILESTONE_COLUMN_WEAPON = 9,
    MILESTONE_COLUMN_TEXT = 10,
    MILESTONE_COLUMN_MIN_RANK = 11,
    MILESTONE_COLUMN_SECOND_STATNAME = 12,
    MILESTONE_COLUMN_INCLUSIONS = 13,
    MILESTONE_COLUMN_TIER = 14,
    MILESTONE_COLUMN_XP_GROUP = 22,
};

// Flag bits of an entry.
enum : uint8_t {
    CHALLENGE_FLAG_STAT_VALUE = 1 << 0, // the stat name starts with "lifetime_": the stat itself counts
    CHALLENGE_FLAG_OWN_STAT_NAME = 1 << 1,
    CHALLENGE_FLAG_WEAPON_MASTERED = 1 << 2,
    CHALLENGE_FLAG_PURCHASE = 1 << 3,
    CHALLENGE_FLAG_NO_TIER_LIMIT = 1 << 4,
    CHALLENGE_FLAG_COLUMN_15 = 1 << 5,
    CHALLENGE_FLAG_COLUMN_21 = 1 << 6,
};

enum : uint8_t {
    CHALLENGE_NO_GROUP = 0xFF,
    CHALLENGE_NO_WEAPON = 0xFF,
    CHALLENGE_TIER_MASK = 0x0F,
    CHALLENGE_TABLE_SHIFT = 4,
};

// One challenge tier: a row of one of the milestone tables.
struct ChallengeEntry {
    const char *statText; // column 10; null when empty
    uint32_t statNameHash;
    uint32_t maxVal;
    uint16_t id;
    uint16_t rowIndex;
    uint16_t xpReward;     // column 6
    uint8_t minRank;       // column 11
    uint8_t weaponIndex;   // column 9's weapon option; CHALLENGE_NO_WEAPON without one
    uint8_t tierAndTable;  // bits 0-3 the tier (the prestige it needs), bits 4-6 the table number
    uint8_t type;
    const char *secondStatName; // column 12; null when empty
    uint32_t secondStatNameHash;
    uint32_t xPGroupMask;
    uint16_t prerequisite; // column 7: the id of a challenge that must be met first; 0 for none
    uint8_t group;
    uint8_t flags;
    uint32_t excluded[8]; // indices (items, game types, groups or attachments) the entry skips
};

// Bits of an array of 32-bit words; bitNum must lie below byteSize x 8.
void Com_BitSet(uint32_t *array, int bitNum, int byteSize);
void Com_BitClear(uint32_t *array, int bitNum, int byteSize);
bool Com_BitTest(const uint32_t *array, int bitNum, int byteSize);
// Seed 5381, then hash * 33 + each character lower-cased, up to maxLength characters (0: all);
// 0 for a null text.
uint32_t Com_HashStringNoCase(const char *text, int maxLength);

// Reads the four milestone tables anew (nothing when none is loaded); a bad row is refused with a
// printed error.
void CL_LoadChallengeTables();
int CL_GetChallengeCount();
// The row of the first of the four tables whose column holds value; -1 when none.
int CL_FindChallengeRow(const struct StringTable **table, int *tableNumber, int column, const char *value);
int CL_GetChallengeType(const char *statsType);
const char *CL_GetChallengeRowData(const ChallengeEntry *entry, int column);
const ChallengeEntry *CL_GetChallengeRowById(int id);
const ChallengeEntry *CL_GetDistinctChallengeRow(int index);
// The entry applies to an index (-1: to any).
bool CL_ChallengeAppliesTo(const ChallengeEntry *entry, int index);
const ChallengeEntry *CL_FindChallengeByStat(int type, uint32_t statNameHash, int itemIndex);
const ChallengeEntry *CL_FindChallengeByStatForItem(int type, uint32_t statNameHash, int itemIndex);
// True when a player of that rank and prestige cannot take the entry yet (or there is none).
bool CL_IsChallengeAhead(const ChallengeEntry *entry, int rank, int prestige);
// From entry on, the first tier of its stat the player can take whose target lies in
// (oldValue, newValue].
const ChallengeEntry *CL_FindCrossedChallenge(uint32_t oldValue, uint32_t newValue, int rank, int prestige,
                                              const ChallengeEntry *entry, int itemIndex);
// The first entry naming the weapon option that applies to the item.
const ChallengeEntry *CL_FindChallengeForWeapon(int itemIndex, int weaponIndex);
int CL_GetChallengeTier(const ChallengeEntry *entry);
int CL_GetChallengeTableNumber(const ChallengeEntry *entry);
// The stored stat name of the entry's stat for an item, group, attachment or game type.
const char *CL_GetChallengeStatName(const ChallengeEntry *entry, int index);
// Column 4 without its "lifetime_" prefix.
const char *CL_GetChallengeEntryStatName(const ChallengeEntry *entry);
// The name a stat is stored under for an index: a fixed stat keeps its name, a challenge stat is
// "challenge1" ...; null when the index has no slot for it.
const char *CL_GetItemChallengeStat(const char *statName, int item);
const char *CL_GetGroupChallengeStat(const char *statName, int group);
const char *CL_GetAttachmentChallengeStat(const char *statName, int attachment);
const char *CL_GetGametypeChallengeStat(const char *statName, int gametype);

// Registers the challenge table with memory tracking at start-up.
void CL_Challenges_RegisterStaticBuffers();
