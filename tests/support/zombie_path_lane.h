#pragma once
// A graph for the zombies test map: a lane of path nodes from the map's actor (-128, 0) south and
// east round the step to (72, -400), 600 units along the nodes, plus an isolated node no link
// reaches. ZombiePathLane_EntityText gives the node entities to append to the map's entities,
// ZombiePathLane_Lump its path lump.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr int kZombieLaneNodes = 7;
inline constexpr float kZombieLane[kZombieLaneNodes][2] = {{-128, 0},   {-128, -100}, {-128, -200}, {-28, -200},
                                                          {72, -200},  {72, -300},   {72, -400}};
inline constexpr float kZombieLaneLength = 600.0f;
inline constexpr int kZombieIsolatedNode = kZombieLaneNodes;
inline constexpr float kZombieIsolated[2] = {-400.0f, 300.0f};

std::string ZombiePathLane_EntityText();
// How near a walk (its x, y each frame) came to each of the lane's corners 1 to lastCorner, each
// taken no earlier in the walk than the one before.
std::vector<float> ZombiePathLane_CornerMisses(const std::vector<std::pair<float, float>> &trail, int lastCorner);
std::vector<uint8_t> ZombiePathLane_Lump();
