/*
 * Builds the course in three steps the caller runs in order: the materials, the brushes that use
 * them, and the world over the returned brush indices. A caller can add brushes of its own to the
 * list before the last step.
 */
#include "support/pmove_course_map.h"

static constexpr uint32_t kCourseSolid = 1;
static constexpr uint32_t kCourseWater = 0x20;

PmoveCourseMaterials PmoveCourse_AddMaterials(BspMapBuilder &map)
{
    // 20 shifted up by 20 bits is the water surface type, the same value FakeSurfaceType makes for
    // the fake world.
    return {map.AddMaterial("caulk", 0, kCourseSolid), map.AddMaterial("water", 20u << 20, kCourseWater)};
}

std::vector<int> PmoveCourse_AddWorldBrushes(BspMapBuilder &map, const PmoveCourseMaterials &materials)
{
    return {
        map.AddBrush({-1024, -1024, -16}, {1024, 1024, 0}, materials.solid),
        map.AddBrush({200, -1024, 0}, {400, 1024, 16}, materials.solid),
        map.AddBrush({500, -1024, 0}, {560, 1024, 45}, materials.water),
        map.AddBrush({560, -1024, 0}, {620, 1024, 55}, materials.water),
        map.AddBrush({800, -1024, 0}, {1024, 1024, 256}, materials.solid),
        map.AddBrush({-1024, 150, 0}, {800, 1024, 256}, materials.solid),
    };
}

void PmoveCourse_AddWorld(BspMapBuilder &map, const std::vector<int> &brushes)
{
    map.AddOneLeafWorld(brushes, 0, 0, {-1024, -1024, -16}, {1024, 1024, 256});
}
