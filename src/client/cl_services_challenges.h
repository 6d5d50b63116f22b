#pragma once
// What the shared game asks of the client's challenge table and emblem compositing: the challenge
// rows that lock weapon options and emblems, and the reset of one emblem layer. A dedicated server
// loads no challenge table, so no row exists until one is handed over.
#include <cstdint>

enum : int {
    CHALLENGE_TYPE_PLAYER = 0,
    CHALLENGE_TYPE_ITEM = 1,
    CHALLENGE_TYPE_GAMETYPE = 2,
    CHALLENGE_TYPE_GROUP = 3,
    CHALLENGE_TYPE_ATTACHMENT = 4,
    MAX_CHALLENGE_ROWS = 1024,
};

enum : uint32_t {
    CHALLENGE_FLAG_STAT_VALUE = 1 << 0,
    CHALLENGE_FLAG_OWN_STAT_NAME = 1 << 1,
    CHALLENGE_FLAG_WEAPON_MASTERED = 1 << 2,
    CHALLENGE_FLAG_PURCHASE = 1 << 3,
};

struct challengeTableRow_t {
    int challengeIndex;
    int type;
    uint32_t flags;
    uint32_t targetVal;
    const char *statName;
    // The weapon option the row unlocks on an item; -1 for none.
    int itemIndex;
    int optionIndex;
};

// The rows the client's challenge table holds (copied); an empty list clears them.
void CL_SetChallengeRows(const challengeTableRow_t *rows, int count);
const challengeTableRow_t *CL_GetChallengeRow(int challengeIndex);
const challengeTableRow_t *CL_FindItemOptionChallengeRow(int item, int option);
// The row's stat name, without a "lifetime_" prefix when the row reads "statValue".
const char *CL_GetChallengeStatName(const challengeTableRow_t *row, int item);

// One layer of a composited emblem.
struct CompositeEmblemLayer {
    int16_t iconIndex;
    int16_t colorIndex;
    float position[2];
    float scale[2];
    float angle;
    uint8_t flip;
    uint8_t outline;
    uint8_t pad[2];
};
static_assert(sizeof(CompositeEmblemLayer) == 28);

void CL_Compositing_ResetLayer(CompositeEmblemLayer *layer);
