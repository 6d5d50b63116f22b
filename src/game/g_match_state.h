#pragma once
// The networked state of the match that every client receives.
#include <cstdint>

#include "game/g_team.h"

enum : int {
    MAX_SCOREBOARD_COLUMNS = 5,
    MAX_WORLD_FIELDS = 8,
};

// Kept in the killcam archive with the snapshots.
struct match_state_archived_t {
    int32_t matchUIVisibilityFlags;
    int32_t bombTimer[2];
    int32_t roundsPlayed;
    uint32_t worldFields[MAX_WORLD_FIELDS];
};

struct match_state_unarchived_t {
    int32_t teamScores[TEAM_NUM_TEAMS];
    int32_t matchUIVisibilityFlags;
    int32_t scoreboardColumnTypes[MAX_SCOREBOARD_COLUMNS];
    uint8_t sideHasMeat;
    uint8_t initialPlayersConnected;
    int32_t talkFlags;
};

struct match_state_t {
    match_state_archived_t archivedState;
    match_state_unarchived_t unarchivedState;
};
static_assert(sizeof(match_state_t) == 120);
