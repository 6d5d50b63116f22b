#pragma once
// A flat course for box moves, shots and spawns: a floor with an 18-unit and a 19-unit ledge in
// two lanes, a 10-unit and a 20-unit wall, a slope, two wooden walls to shoot through, spawn points
// and a radius trigger in its entity text.
#include <cstdint>
#include <vector>

inline constexpr float kCourseLedgeX = 64.0f;  // both ledges start here along +x
inline constexpr float kCourseLowLaneY = 0.0f; // lane of the 18-unit ledge
inline constexpr float kCourseHighLaneY = 200.0f; // lane of the 19-unit ledge
inline constexpr float kCourseWallLaneY = 400.0f; // lane of the 10-unit wall, then the 20-unit one
inline constexpr float kCourseLowWallX = 64.0f;
inline constexpr float kCourseHighWallX = 192.0f;

// Two wooden walls 100 units high, 10 and 20 units thick, their near faces at x = 100, in lanes
// of their own.
inline constexpr float kCourseThinWallLaneY = -400.0f;
inline constexpr float kCourseThickWallLaneY = -600.0f;
inline constexpr float kCourseWoodWallX = 100.0f;
inline constexpr int kCourseWoodSurfaceType = 21;

// A ramp rising along +x from the floor at x = 64 (rise 3 in 4, normal (-0.6, 0, 0.8)) to 96 units
// at x = 192, in a lane of its own.
inline constexpr float kCourseSlopeLaneY = 560.0f;
inline constexpr float kCourseSlopeX = 64.0f;
inline constexpr float kCourseSlopeRise = 0.75f;

std::vector<uint8_t> SlideCourseMap_Build();
