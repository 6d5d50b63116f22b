#pragma once
// What every client receives about one player: identity, team, attachments and scores.
#include <cstdint>

#include "game/g_match_state.h"

// A 64-bit identifier carried as two 32-bit words.
struct netUInt64_t {
    uint32_t low;
    uint32_t high;
};

struct clientScore_t {
    int32_t ping;
    int32_t status_icon;
    int32_t place;
    int32_t score;
    int32_t kills;
    int32_t assists;
    int32_t deaths;
    int32_t wagerWinnings;
    int32_t scoreboardColumns[MAX_SCOREBOARD_COLUMNS];
    int32_t downs;
    int32_t revives;
    int32_t headshots;
    // A word the net fields leave out: it stays zero on every client.
    int32_t notNetworked;
    int32_t currentStreak;
};
static_assert(sizeof(clientScore_t) == 18 * 4);

enum : int {
    CLIENT_STATE_ATTACHMENTS = 6,
};

struct client_state_t {
    // The client number: the record's key in snapshots.
    int32_t clientIndex;
    int32_t team;
    int32_t ffaTeam;
    int32_t modelindex;
    int32_t attachModelIndex[CLIENT_STATE_ATTACHMENTS];
    int32_t attachTagIndex[CLIENT_STATE_ATTACHMENTS];
    char name[32];
    int32_t rank;
    int32_t prestige;
    netUInt64_t xuid64;
    netUInt64_t leagueTeamID64;
    int32_t leagueDivisionID;
    netUInt64_t leagueSubdivisionID64;
    int32_t leagueSubdivisionRank;
    uint32_t perks[2];
    char clanAbbrev[8];
    int32_t clanAbbrevZV;
    int32_t attachedVehEntNum;
    int32_t attachedVehSeat;
    uint32_t voiceConnectivityBits;
    int32_t clientUIVisibilityFlags;
    int32_t needsRevive;
    int32_t offhandWeaponVisible;
    int32_t beingRevived;
    float maxSprintTimeMultiplier;
    int32_t vehAnimState;
    int32_t lastDamageTime;
    int32_t lastStandStartTime;
    int32_t turnedHumanTime;
    clientScore_t score;
};
static_assert(sizeof(client_state_t) == 276);
