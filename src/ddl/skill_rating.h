#pragma once
// The players' skill ratings: one update of every rated player of a match together, each rated
// player compared with every other by score per second.
#include "qcommon/dvar.h"

enum : int { SKILL_RATING_ENTRIES = 18 };

struct SkillRatingEntry {
    float skill;
    float variance;
    int rated; // 0 not rated; otherwise the side the player played on (1 or -1)
    float scorePerSecond;
};

void SkillRating_RegisterDvars();
// Updates skill and variance of the rated entries in place; the others are left alone.
void SkillRating_Update(SkillRatingEntry entries[SKILL_RATING_ENTRIES]);
