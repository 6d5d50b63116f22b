#pragma once
// Seeds the client's general generator (the C run time's, which the glass draws from) with the
// first seed whose next draws the predicate accepts, so that a test can name the draws the code
// under test will take.
#include <cstdint>
#include <vector>

#include "universal/com_random.h"

// The draws (0 to 32767 each) the seed gives, the generator left at that seed; empty when no
// seed below 2^24 gives draws the predicate accepts.
template <class Pred> std::vector<int> SeedClientRandomFor(int draws, Pred &&accepts)
{
    std::vector<int> next(static_cast<size_t>(draws));
    for (uint32_t seed = 0; seed < (1u << 24); ++seed) {
        I_srand(seed);
        for (int &draw : next)
            draw = I_rand();
        if (accepts(next)) {
            I_srand(seed);
            return next;
        }
    }
    return {};
}
