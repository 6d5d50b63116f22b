/*
 * Rates players by logistic pairwise comparison: each rated entry gathers, over the other rated
 * entries, the gap between its real and its expected result, and the sums are applied once at the
 * end. New values build up in a copy, so the order of the entries has no effect. Until the dvars
 * are registered, the update uses the same numbers as their defaults.
 */
#include "ddl/skill_rating.h"

#include <algorithm>
#include <cmath>

namespace {

// Both sums are multiplied by a player's variance, so one that reached zero would freeze the skill
// for good.
constexpr float kMinVariance = 0.01f;

const dvar_t *skill_performanceSpread;
const dvar_t *skill_min;
const dvar_t *skill_max;

// The result of a against b by score per second: 1 a win, 0.5 a draw, 0 a loss.
float Result(const SkillRatingEntry &a, const SkillRatingEntry &b)
{
    if (a.scorePerSecond > b.scorePerSecond)
        return 1.0f;
    return a.scorePerSecond == b.scorePerSecond ? 0.5f : 0.0f;
}

} // namespace

void SkillRating_RegisterDvars()
{
    skill_performanceSpread = Dvar_RegisterFloat("skill_performanceSpread", 1.0f, 0.01f, 100.0f, DVAR_NOFLAG,
                                                 "Spread of a player's performance around its skill");
    skill_min = Dvar_RegisterFloat("skill_min", -10.0f, -1000.0f, 1000.0f, DVAR_NOFLAG, "Lowest skill rating");
    skill_max = Dvar_RegisterFloat("skill_max", 10.0f, -1000.0f, 1000.0f, DVAR_NOFLAG, "Highest skill rating");
}

void SkillRating_Update(SkillRatingEntry entries[SKILL_RATING_ENTRIES])
{
    const float spread = skill_performanceSpread ? Dvar_GetFloat(skill_performanceSpread) : 1.0f;
    const float lowest = skill_min ? Dvar_GetFloat(skill_min) : -10.0f;
    const float highest = skill_max ? Dvar_GetFloat(skill_max) : 10.0f;
    SkillRatingEntry updated[SKILL_RATING_ENTRIES];
    // Reads below go to entries and writes to this copy, so each pair is compared on its values
    // from before the match; unrated entries pass through unchanged.
    std::copy(entries, entries + SKILL_RATING_ENTRIES, updated);
    for (int i = 0; i < SKILL_RATING_ENTRIES; ++i) {
        const SkillRatingEntry &self = entries[i];
        if (!self.rated)
            continue;
        float shift = 0.0f;
        float information = 0.0f;
        for (int j = 0; j < SKILL_RATING_ENTRIES; ++j) {
            const SkillRatingEntry &other = entries[j];
            if (j == i || !other.rated)
                continue;
            const float scale = std::sqrt(2.0f * spread * spread + self.variance + other.variance);
            // With spread 1 and both variances 1 the scale is sqrt(4) = 2. A skill lead of 2 then
            // expects 1 / (1 + e^-1), about 0.73: winning adds 1 / 2 * 0.27 = 0.13 and losing
            // takes 0.37.
            const float expected = 1.0f / (1.0f + std::exp(-(self.skill - other.skill) / scale));
            shift += self.variance / scale * (Result(self, other) - expected);
            information += self.variance / (scale * scale) * expected * (1.0f - expected);
        }
        updated[i].skill = std::clamp(self.skill + shift, lowest, highest);
        // The inner max keeps the factor from turning negative when the information exceeds 1.
        updated[i].variance = std::max(self.variance * std::max(1.0f - information, 0.0f), kMinVariance);
    }
    std::copy(updated, updated + SKILL_RATING_ENTRIES, entries);
}
