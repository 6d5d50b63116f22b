/*
 * Turns a floor height and wall bounds into a real collision map and loads it through a
 * BspLoadScope held in s_scope. Installing again replaces the loaded map, and removing it ends the
 * scope.
 */
#include "support/snd_test_world.h"

#include <optional>

#include "support/bsp_writer.h"

namespace {

// The loaded world while one is installed.
std::optional<BspLoadScope> s_scope;

constexpr float kWorldExtent = 16384.0f;

BspVec3 Vec(const float v[3])
{
    return {v[0], v[1], v[2]};
}

} // namespace

void SndWorld_Install(const SndTestWorld &world)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("snd_world_solid", 0, 1);
    std::vector<int> brushes = {
        map.AddBrush({-kWorldExtent, -kWorldExtent, -kWorldExtent}, {kWorldExtent, kWorldExtent, world.floorZ}, solid)};
    // The wall needs a positive extent on all three axes, so the default bounds, all zero, give a
    // floor only.
    const bool hasWall = world.wallMins[0] < world.wallMaxs[0] && world.wallMins[1] < world.wallMaxs[1] &&
                         world.wallMins[2] < world.wallMaxs[2];
    if (hasWall)
        brushes.push_back(map.AddBrush(Vec(world.wallMins), Vec(world.wallMaxs), solid));
    map.AddOneLeafWorld(brushes, 0, 0, {-kWorldExtent, -kWorldExtent, -kWorldExtent},
                        {kWorldExtent, kWorldExtent, kWorldExtent});
    s_scope.reset();
    s_scope.emplace();
    s_scope->LoadMap(map.Write());
}

void SndWorld_Remove()
{
    s_scope.reset();
}
