/*
 * Loads maps with hand-made primary lights and checks what ends up in comWorld: cone angles, fade
 * distances, shared names and the conversion between two disk versions. Maps come from
 * RoomWithLights, whose room brings two lights of its own, so a test's first light has index 2.
 * comWorld is global and belongs to the map loaded by the current BspLoadScope, so values needed
 * later are copied out before the scope ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "qcommon/com_bsp.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "support/bsp_writer.h"

namespace {

// The cone and rotation limits are cosines: a smaller number is a wider angle, and -1 is 180
// degrees.
DiskPrimaryLight Spot(const char *defName, float outer, float inner, float rotationLimit)
{
    DiskPrimaryLight light = BspMapBuilder::Light(2, defName);
    light.coneCosOuter = outer;
    light.coneCosInner = inner;
    light.rotationLimit = rotationLimit;
    return light;
}

// The room's two lights followed by these.
BspMapBuilder RoomWithLights(const std::vector<DiskPrimaryLight> &lights)
{
    BspMapBuilder map = BspMapBuilder::Room();
    for (const DiskPrimaryLight &light : lights)
        map.AddPrimaryLight(light);
    return map;
}

const ComPrimaryLight &Light(int index)
{
    return comWorld.primaryLights[index];
}

} // namespace

TEST(ComWorld, PrimaryLightConeAndFade)
{
    // Fade distances run from near to radius, a span of 100: 10 + 0.5 * 100 = 60 for the start and
    // 10 + 0.25 * 100 = 35 for the end.
    DiskPrimaryLight faded = Spot("spot_a", 0.8f, 0.9f, 0.6f);
    faded.nearDistance = 10.0f;
    faded.radius = 110.0f;
    faded.fadeStartFraction = 0.5f;
    faded.fadeEndFraction = 0.25f;
    // The inner cosine is below the outer one, so the inner cone would be wider than the outer.
    // The loaded value is 0.925 instead, a quarter of the way from 0.9 to 1. The fade fractions
    // lie so close to 0 and 1 that they become exactly 10 and 110 and not 10.05 and 109.95.
    DiskPrimaryLight sharp = Spot("spot_b", 0.9f, 0.8f, 1.0f);
    sharp.nearDistance = 10.0f;
    sharp.radius = 110.0f;
    sharp.fadeStartFraction = 0.0005f;
    sharp.fadeEndFraction = 0.9995f;
    BspLoadScope scope;
    scope.LoadMap(RoomWithLights({faded, sharp, Spot("spot_a", 0.5f, 0.6f, -0.6f)}).Write());

    ASSERT_EQ(5u, comWorld.primaryLightCount);
    EXPECT_EQ(1, comWorld.isInUse);
    EXPECT_STREQ(BspLoadScope::kName, comWorld.name);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(nullptr, Light(i).defName) << i;
        EXPECT_EQ(0.5f, Light(i).coneCosExpanded) << "lights of types 0 and 1 keep the outer cosine";
        EXPECT_EQ(0.8f, Light(i).coneCosInner);
    }

    EXPECT_EQ(0.9f, Light(2).coneCosInner) << "inside the outer cone: kept";
    EXPECT_NEAR(0.0f, Light(2).coneCosExpanded, 1e-6f) << "cos(acos 0.8 + acos 0.6) = 0";
    EXPECT_EQ(60.0f, Light(2).fadeStart);
    EXPECT_EQ(35.0f, Light(2).fadeEnd);
    EXPECT_EQ(10.0f, Light(2).nearDistance);
    EXPECT_EQ(110.0f, Light(2).farDistance);

    EXPECT_FLOAT_EQ(0.925f, Light(3).coneCosInner);
    EXPECT_EQ(0.9f, Light(3).coneCosExpanded) << "no rotation: the outer cosine";
    EXPECT_EQ(10.0f, Light(3).fadeStart);
    EXPECT_EQ(110.0f, Light(3).fadeEnd);

    // acos 0.5 + acos -0.6 is about 187 degrees; past 180 the cosine would rise again, so the
    // result stays at -1.
    EXPECT_EQ(-1.0f, Light(4).coneCosExpanded);
    EXPECT_STREQ("spot_a", Light(2).defName);
    // Compares the pointers, not the text: both lights refer to the same stored name.
    EXPECT_EQ(Light(2).defName, Light(4).defName) << "one copy of a definition name";
    EXPECT_NE(Light(2).defName, Light(3).defName);

    Com_ShutdownWorld();
    EXPECT_EQ(0, comWorld.isInUse);
}

TEST(ComWorld, Version55AndVersion56LightsAreEqual)
{
    DiskPrimaryLight light = Spot("spot", 0.7f, 0.75f, 0.9f);
    light.flags1 = 1;
    light.word2 = 0x1234;
    light.flags4 = 4;
    light.flags5 = 5;
    light.flags6 = 6;
    light.exponent = 200;
    // Each element gets its own number, so fields swapped or shifted by the conversion would show.
    for (int i = 0; i < 3; ++i) {
        light.vecA[i] = 1.0f + i;
        light.vecB[i] = 4.0f + i;
        light.vecC[i] = 7.0f + i;
        light.vecD[i] = 10.0f + i;
    }
    light.valueE = 13;
    light.valueF = 14;
    light.valueG = 15;
    light.translationLimit = 16;
    for (int i = 0; i < 16; ++i)
        light.matrix[i] = 20.0f + i;
    const BspMapBuilder map = RoomWithLights({light});

    ComPrimaryLight lights[2][3];
    const uint32_t versions[2] = {55, 56};
    for (int v = 0; v < 2; ++v) {
        BspLoadScope scope;
        scope.LoadMap(map.Write(versions[v]));
        ASSERT_EQ(3u, comWorld.primaryLightCount);
        std::memcpy(lights[v], comWorld.primaryLights, sizeof(lights[v]));
        EXPECT_STREQ("spot", lights[v][2].defName);
        // The name belongs to the map that is about to go, and its address may differ between
        // loads; cleared, it cannot upset the byte comparison.
        lights[v][2].defName = nullptr;
    }
    EXPECT_EQ(0, std::memcmp(lights[0], lights[1], sizeof(lights[0])));
    const ComPrimaryLight &converted = lights[1][2];
    EXPECT_EQ(200, converted.exponent);
    EXPECT_EQ(0x1234, converted.word2);
    EXPECT_EQ(7.0f, converted.vecC4[0]);
    // The three values from disk are widened to four, with 0 in the last.
    EXPECT_EQ(0.0f, converted.vecC4[3]);
    EXPECT_EQ(12.0f, converted.vecD[2]);
    EXPECT_EQ(35.0f, converted.matrix[15]);
}

TEST(ComWorld, LightLumpErrors)
{
    BspMapBuilder one = BspMapBuilder::Room();
    // The room then has one light left, and that is already reported as none.
    one.primaryLights.pop_back();
    DiskPrimaryLight bright = BspMapBuilder::Light(1);
    bright.exponent = 256;
    const struct {
        BspMapBuilder map;
        uint32_t version;
        const char *error;
    } cases[] = {
        {BspMapBuilder::Room(), 54, "Old version of primary lights not supported, please recompile the BSP\n"},
        {one, BSP_VERSION, "no primary lights in bsp\n"},
        {RoomWithLights({bright}), BSP_VERSION, "\x15" "Com_LoadPrimaryLights: exponent exceeded (256 <= 255)"},
    };
    for (const auto &c : cases) {
        BspLoadScope scope;
        EXPECT_TRUE(EngineEnv_Raises([&] { scope.LoadMap(c.map.Write(c.version)); })) << c.error;
        EXPECT_STREQ(c.error, com_errorMessage);
        EXPECT_EQ(0, comWorld.isInUse);
    }
}
