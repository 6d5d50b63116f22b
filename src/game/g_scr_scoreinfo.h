#pragma once
// The score types the game-type scripts register with their XP values: records sorted by the
// lower-case hash of the name, read by the rank XP awards.
#include <cstdint>

struct MemoryFile;

enum : int {
    MAX_SCORE_INFO = 512,
    SCORE_INFO_RECORD_SIZE = 12,
    SCORE_INFO_NO_ROW = 511,
};

enum : uint32_t {
    SCORE_INFO_FLAG_A = 0x1,
    SCORE_INFO_MEDAL = 0x2,
    SCORE_INFO_XP_SCALED = 0x4,
    SCORE_INFO_WEAPON_XP = 0x8,
    SCORE_INFO_CATEGORY_SHIFT = 4,
    SCORE_INFO_CATEGORY_MASK = 0x7F,
    SCORE_INFO_ROW_SHIFT = 11,
    SCORE_INFO_ROW_MASK = 0x1FF,
};

struct score_info_t {
    int32_t hash;
    float xp;
    uint32_t flags;
};
static_assert(sizeof(score_info_t) == SCORE_INFO_RECORD_SIZE);

// djb2 over the lower-cased name.
int32_t ScoreInfo_HashName(const char *name);
void ScoreInfo_Reset();
// Reads a 4-byte count and that many records; a count above the table's size is refused with the
// drop error "GAME_ERR_SAVEGAME_BAD".
void ScoreInfo_Restore(MemoryFile *memFile);
// The first record of the name's hash, or null.
const score_info_t *ScoreInfo_Find(const char *name);
int ScoreInfo_GetCount();
const score_info_t *ScoreInfo_Get(int index);
// A cell of the score-info string table (core table 10); the empty text outside it.
const char *ScoreInfo_GetTableCell(int row, int column);

// "registerxp"
void GScr_RegisterXP();

// Registers the score info table with memory tracking at start-up.
void G_ScoreInfo_RegisterStaticBuffers();
