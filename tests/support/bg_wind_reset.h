#pragma once
// The wind back to the state of a fresh start: no slot seeded, no vector remembered.
#include "bgame/bg_wind.h"

inline void BgTest_ResetWind()
{
    bg_wind = BgWind{};
}
