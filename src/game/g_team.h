#pragma once
// Team numbers of the game: scores, client states and HUD visibility are indexed by them.

enum team_t : int {
    TEAM_FREE = 0,
    TEAM_ALLIES = 1,
    TEAM_AXIS = 2,
    TEAM_THREE = 3,
    TEAM_FOUR = 4,
    TEAM_FIVE = 5,
    TEAM_SIX = 6,
    TEAM_SEVEN = 7,
    TEAM_EIGHT = 8,
    TEAM_SPECTATOR = 9,
    TEAM_NUM_TEAMS = 10,
};
