/*
 * Builds the bytes of a small collision map from boxes laid out in parallel lanes along x.
 * Materials come first because each brush names one by index; the brush indices then go into a
 * single-leaf world, and the entity text is added before writing.
 */
#include "support/slide_course_map.h"

#include "support/bsp_writer.h"

std::vector<uint8_t> SlideCourseMap_Build()
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, 1);
    // The surface type sits in the flags from bit 20 up: 21 << 20 is 0x01500000.
    const int wood = map.AddMaterial("wood", static_cast<uint32_t>(kCourseWoodSurfaceType) << 20, 1);
    const float low = kCourseLowLaneY, high = kCourseHighLaneY, walls = kCourseWallLaneY;
    // Lanes are 128 units wide, 64 to each side of their y, and must neither overlap nor leave the
    // floor, whose top is z = 0.
    std::vector<int> brushes = {
        map.AddBrush({-512, -768, -64}, {512, 640, 0}, solid),
        map.AddBrush({kCourseLedgeX, low - 64, 0}, {kCourseLedgeX + 128, low + 64, 18}, solid),
        map.AddBrush({kCourseLedgeX, high - 64, 0}, {kCourseLedgeX + 128, high + 64, 19}, solid),
        map.AddBrush({kCourseLowWallX, walls - 64, 0}, {kCourseLowWallX + 8, walls + 64, 10}, solid),
        map.AddBrush({kCourseHighWallX, walls - 64, 0}, {kCourseHighWallX + 8, walls + 64, 20}, solid),
        map.AddBrush({kCourseWoodWallX, kCourseThinWallLaneY - 64, 0}, {kCourseWoodWallX + 10, kCourseThinWallLaneY + 64, 100},
                     wood),
        map.AddBrush({kCourseWoodWallX, kCourseThickWallLaneY - 64, 0},
                     {kCourseWoodWallX + 20, kCourseThickWallLaneY + 64, 100}, wood),
        // The ramp: its box cut by the sloped top through the foot at x = kCourseSlopeX.
        map.AddBrush({kCourseSlopeX, kCourseSlopeLaneY - 64, 0},
                     {kCourseSlopeX + 128, kCourseSlopeLaneY + 64, 128 * kCourseSlopeRise}, solid,
                     {map.AddPlane({-0.6f, 0, 0.8f}, -0.6f * kCourseSlopeX)}),
    };
    map.AddOneLeafWorld(brushes);
    // These origins are literal text, so they do not follow the lane constants: the spawns stand
    // in the ledge lanes (y 0 and 200), the trigger in the wall lane (y 400).
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"mp_tdm_spawn\"\n\"origin\" \"-256 0 0\"\n\"angles\" \"0 0 0\"\n}\n"
                   "{\n\"classname\" \"mp_tdm_spawn\"\n\"origin\" \"-256 200 0\"\n\"angles\" \"0 0 0\"\n}\n"
                   "{\n\"classname\" \"trigger_radius\"\n\"origin\" \"-256 400 0\"\n\"radius\" \"64\"\n"
                   "\"height\" \"128\"\n\"targetname\" \"course_trigger\"\n}\n";
    return map.Write();
}
