// Where the reflection probes are: the list leaves out the default probe 0 and is cut to the
// room given; without a world there are no probes to read.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_reflection_probe_query.h"

namespace {

class ReflectionProbeQuery : public testing::Test {
protected:
    void TearDown() override { rgp.world = m_saved; }

    // A world of count probes, probe i at (i, 2i, -i); probe 0 is the default at the origin.
    void UseProbes(int count)
    {
        m_probes.assign(size_t(count), GfxReflectionProbe{});
        for (int i = 0; i < count; ++i) {
            m_probes[i].origin[0] = float(i);
            m_probes[i].origin[1] = float(2 * i);
            m_probes[i].origin[2] = float(-i);
        }
        m_world.draw.reflectionProbes = m_probes.data();
        m_world.draw.reflectionProbeCount = uint32_t(count);
        rgp.world = &m_world;
    }

    GfxWorld m_world{};
    std::vector<GfxReflectionProbe> m_probes;
    GfxWorld *m_saved = rgp.world;
};

TEST_F(ReflectionProbeQuery, WithoutAWorldOrProbesNothingIsListedAndEveryOriginIsZero)
{
    float origins[4][3];
    for (auto &o : origins)
        o[0] = o[1] = o[2] = 7.0f;
    rgp.world = nullptr;
    EXPECT_EQ(R_GetReflectionProbeOrigins(origins, 4), 0);
    // A world whose probe array is missing (count 0) does not wrap to a huge count.
    rgp.world = &m_world;
    EXPECT_EQ(R_GetReflectionProbeOrigins(origins, 4), 0);
    EXPECT_EQ(origins[0][0], 7.0f) << "nothing written";
    for (GfxWorld *world : {static_cast<GfxWorld *>(nullptr), &m_world}) {
        rgp.world = world;
        float origin[3] = {7.0f, 7.0f, 7.0f};
        R_GetReflectionProbeOrigin(3, origin);
        EXPECT_EQ(origin[0], 0.0f);
        EXPECT_EQ(origin[1], 0.0f);
        EXPECT_EQ(origin[2], 0.0f);
    }
}

TEST_F(ReflectionProbeQuery, TheListLeavesOutTheDefaultProbeAndIsCutToTheRoom)
{
    struct Case {
        int probes, room, count;
    };
    const Case cases[] = {{1, 255, 0}, {2, 255, 1}, {300, 255, 255}, {300, 10, 10}, {300, 0, 0}};
    std::vector<float> room(3 * 300, -1.0f);
    auto *origins = reinterpret_cast<float(*)[3]>(room.data());
    for (const Case &c : cases) {
        UseProbes(c.probes);
        ASSERT_EQ(R_GetReflectionProbeOrigins(origins, c.room), c.count) << c.probes << " " << c.room;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(origins[i][0], float(i + 1));
            EXPECT_EQ(origins[i][1], float(2 * (i + 1)));
            EXPECT_EQ(origins[i][2], float(-(i + 1)));
        }
    }
}

TEST_F(ReflectionProbeQuery, AProbesOriginIsItsOwnAndTheDefaultProbeIsAtTheOrigin)
{
    UseProbes(3);
    float origin[3] = {7.0f, 7.0f, 7.0f};
    R_GetReflectionProbeOrigin(0, origin);
    EXPECT_EQ(origin[0], 0.0f);
    EXPECT_EQ(origin[1], 0.0f);
    EXPECT_EQ(origin[2], 0.0f);
    R_GetReflectionProbeOrigin(2, origin);
    EXPECT_EQ(origin[0], 2.0f);
    EXPECT_EQ(origin[1], 4.0f);
    EXPECT_EQ(origin[2], -2.0f);
}

} // namespace
