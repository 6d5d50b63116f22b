// The skill rating update of a match's players: the better score per second gains skill, the
// worse loses it, every rated variance shrinks but not below its floor, and unrated entries are
// left alone.
#include <gtest/gtest.h>

#include "ddl/skill_rating.h"

namespace {

TEST(SkillRating, TheBetterScoreGainsAndVariancesShrinkToTheirFloor)
{
    SkillRatingEntry entries[SKILL_RATING_ENTRIES] = {};
    entries[0] = {0.0f, 1.0f, 1, 2.0f};
    entries[1] = {0.0f, 1.0f, -1, 1.0f};
    entries[2] = {0.0f, 0.01f, 1, 1.0f};
    entries[3] = {5.0f, 2.0f, 0, 9.0f};
    SkillRating_Update(entries);
    EXPECT_GT(entries[0].skill, 0.0f);
    EXPECT_LT(entries[1].skill, entries[0].skill);
    EXPECT_LT(entries[0].variance, 1.0f);
    EXPECT_FLOAT_EQ(0.01f, entries[2].variance) << "never below the floor";
    EXPECT_EQ(5.0f, entries[3].skill) << "not rated";
    EXPECT_EQ(2.0f, entries[3].variance);

    // A lone rated player has nobody to be compared with.
    SkillRatingEntry alone[SKILL_RATING_ENTRIES] = {};
    alone[4] = {1.5f, 0.5f, 1, 3.0f};
    SkillRating_Update(alone);
    EXPECT_EQ(1.5f, alone[4].skill);
    EXPECT_EQ(0.5f, alone[4].variance);
}

} // namespace
