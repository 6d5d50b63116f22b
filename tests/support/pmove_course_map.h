#pragma once
// The movement course of the end-to-end tests, as BSP brushes: the floor, the stair from x 200 to
// 400 (16 high), water 45 deep from x 500 to 560 and 55 deep from 560 to 620, and the walls
// x >= 800 and y >= 150 meeting in a corner.
#include <vector>

#include "support/bsp_writer.h"

struct PmoveCourseMaterials {
    int solid;
    int water;
};

PmoveCourseMaterials PmoveCourse_AddMaterials(BspMapBuilder &map);
// The course's world brushes; the caller makes them the world.
std::vector<int> PmoveCourse_AddWorldBrushes(BspMapBuilder &map, const PmoveCourseMaterials &materials);
// The world over the course's brushes, one leaf of the course's bounds.
void PmoveCourse_AddWorld(BspMapBuilder &map, const std::vector<int> &brushes);
