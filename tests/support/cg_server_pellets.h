#pragma once
// The pellet directions the server's weapon code gives one shot, for tests that compare them
// with the client's own simulation of the same shot.
#include <array>
#include <vector>

#include "universal/q_shared.h"

// The shot fired at gameTime from muzzle along the axis (forward, right, up), count pellets.
std::vector<std::array<float, 3>> CgServerPelletDirections(int gameTime, float spreadDegrees, float range,
                                                           const vec3_t muzzle, const vec3_t axis[3], int count);
