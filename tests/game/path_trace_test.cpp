// The prediction trace on the path test map: the step of a wide box, a start in solid beside the
// west wall, and the listed entities tested before the world.
#include <gtest/gtest.h>

#include <cmath>

#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/path_search_test_support.h"
#include "game/path_trace.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

namespace {

class PathTraceTest : public PathSearchTest {
protected:
    PathGraphSpec Graph() const override { return PathGraph_Chain(4, -800.0f, 64.0f); }
};

TEST_F(PathTraceTest, AWideBoxStepsHigher)
{
    EXPECT_FLOAT_EQ(18.0f, Path_StepHeightForWidth(15.0f));
    EXPECT_FLOAT_EQ(27.0f, Path_StepHeightForWidth(30.0f));
}

TEST_F(PathTraceTest, AStartInSolidShrinksTheBoxWhileItIsWiderThanTen)
{
    // 20 units from the west wall's face at x = -1024: a box of half-width 30 starts in it, one
    // shrunk to 15 does not.
    const vec3_t start = {-1004.0f, 0.0f, 1.0f};
    const vec3_t end = {-900.0f, 0.0f, 1.0f};
    vec3_t out;
    EXPECT_TRUE(pathpredictiontrace(start, end, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out, 18.0f, true, 30.0f, 100.0f,
                                    false, false));
    EXPECT_NEAR(-900.0f, out[0], 0.01f);
    EXPECT_FALSE(pathpredictiontrace(start, end, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out, 18.0f, false, 30.0f,
                                     100.0f, false, false))
        << "no shrinking allowed";
    const vec3_t clear = {-990.0f, 0.0f, 1.0f};
    EXPECT_TRUE(pathpredictiontrace(clear, end, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out, 18.0f, false, 30.0f,
                                    100.0f, false, false));
    // A unit shorter than a shrink step keeps a box of no height while it shrinks.
    const vec3_t inWall = {-1030.0f, 0.0f, 1.0f};
    EXPECT_FALSE(pathpredictiontrace(inWall, end, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out, 18.0f, true, 30.0f, 3.0f,
                                     false, false));
}

// A unit's size from a script may be no size at all, or too short for its width's step: the walk
// along the open lane is traced all the same.
TEST_F(PathTraceTest, EveryUnitSizeTracesItsWalk)
{
    const struct {
        float width;
        float height;
    } sizes[] = {{20.0f, 0.0f}, {100.0f, 60.0f}, {20.0f, std::nanf("")}, {INFINITY, 60.0f}, {3e38f, 3e38f}, {30.0f, 100.0f}};
    const vec3_t start = {-800.0f, 0.0f, 1.0f};
    const vec3_t end = {-700.0f, 0.0f, 1.0f};
    for (const auto &size : sizes) {
        vec3_t out;
        EXPECT_TRUE(pathpredictiontrace(start, end, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out, 18.0f, false,
                                        size.width, size.height, false, false))
            << size.width << " " << size.height;
        EXPECT_NEAR(end[0], out[0], 0.01f);
    }
}

TEST_F(PathTraceTest, ListedEntitiesAreTestedBeforeTheWorld)
{
    game_entity_t *ent = SolidBox(-700.0f, 0.0f, 8.0f);
    const int listed[1] = {ent->s.number};
    // Beyond the entity the east wall stops the box as well.
    const vec3_t start = {-800.0f, 0.0f, 0.0f};
    const vec3_t end = {1100.0f, 0.0f, 0.0f};
    vec3_t out;
    EXPECT_EQ(PATH_TRACE_BLOCKED_ENTITY,
              Path_TraceAgainstEntities(start, end, listed, 1, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out));
    EXPECT_EQ(start[0], out[0]) << "out is the start";
    EXPECT_EQ(PATH_TRACE_BLOCKED_WORLD,
              Path_TraceAgainstEntities(start, end, nullptr, 0, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out));
    const vec3_t near = {-750.0f, 60.0f, 0.0f};
    EXPECT_EQ(PATH_TRACE_CLEAR,
              Path_TraceAgainstEntities(start, near, listed, 1, ENTITYNUM_NONE, PATH_TRACE_CONTENTS, out));
}

} // namespace
