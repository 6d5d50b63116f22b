// The conversion of parsed effects: element order and spawn values, units and flipped ranges,
// sample counts and tables, visuals, trails, emission and the layout of the one block.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "EffectsCore/fx_convert.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_test_support.h"
#include "gfx_d3d/r_material.h"
#include "physics/phys_assets.h"
#include "support/efx_writer.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "xanim/xmodel.h"

namespace {

// The allocator handed to FX_ConvertEffect. Its 4-byte alignment matters to Inside(), which tests
// absolute addresses: a part at an offset divisible by 4 passes only because the block itself
// starts on such an address.
void *FxTestAlloc(int size)
{
    return Hunk_AllocAlign(size, 4, "FxConvertTest", TRACK_FX);
}

// The smallest useful segment, a billboard with one material. Tests chain further Field calls onto
// it, so whatever they do not set keeps the value EfxDrawnSegment or the converter gives it.
EfxSegment Sprite(const std::string &name = "sprite", const std::string &material = kEfxPlainMaterial)
{
    return EfxDrawnSegment(name, "billboardSprite", EfxNames({material}));
}

// Runs effect text through both stages. Parse fills m_editor, which FX_ConvertEffect then reads,
// so a conversion says nothing about the text unless that parse succeeded first.
class FxConvertTest : public FxLooseFilesTest {
protected:
    // The text parsed and converted; null when either refuses it.
    const FxEffectDef *Convert(const std::string &text)
    {
        if (!Parse(text))
            return nullptr;
        return FX_ConvertEffect(m_editor.get(), FxTestAlloc);
    }
    const FxEffectDef *ConvertOne(const EfxSegment &segment) { return Convert(EfxOneSegment(segment)); }
};

// True when the whole span of size bytes lies in the effect's block and starts on a 4-byte
// boundary. A null pointer fails the first comparison, so tests can pass an unset part here and
// get a plain failure. The end may coincide with the end of the block.
bool Inside(const FxEffectDef *def, const void *pointer, size_t size)
{
    const uint8_t *begin = reinterpret_cast<const uint8_t *>(def);
    const uint8_t *at = static_cast<const uint8_t *>(pointer);
    return at >= begin && at + size <= begin + def->totalSize && (reinterpret_cast<uintptr_t>(at) & 3) == 0;
}

} // namespace

// The file lists burst, forever, five, but the looping elements move to the front in their own
// file order, giving forever, five, burst. The indices 0, 1 and 2 below follow that order.
TEST_F(FxConvertTest, LoopingElementsComeFirstWithTheirSpawnValues)
{
    const std::string text = EfxFile()
                                 .Segment(Sprite("burst").Field("spawnOneShot", "3 -1").Field("spawnDelayMsec", "200 100"))
                                 .Segment(Sprite("forever").Field("editorFlags", "looping").Field("spawnLooping", "0 0"))
                                 .Segment(Sprite("five").Field("editorFlags", "looping").Field("spawnLooping", "50 5"))
                                 .Text();
    const FxEffectDef *def = Convert(text);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->elemDefCountLooping, 2);
    EXPECT_EQ(def->elemDefCountOneShot, 1);
    EXPECT_EQ(def->elemDefCountEmission, 0);
    // An interval of 0 is raised to 1 ms and a count of 0 means endless, stored as INT_MAX. One
    // endless element is enough to make the looping life of the whole effect INT_MAX, whatever the
    // finite one beside it would give.
    EXPECT_EQ(def->elemDefs[0].spawn.looping.intervalMsec, 1);
    EXPECT_EQ(def->elemDefs[0].spawn.looping.count, INT_MAX);
    EXPECT_EQ(def->elemDefs[1].spawn.looping.count, 5);
    EXPECT_EQ(def->msecLoopingLife, INT_MAX);
    // The one-shot count range keeps its sign.
    EXPECT_EQ(def->elemDefs[2].spawn.countRange.base, 3);
    EXPECT_EQ(def->elemDefs[2].spawn.countRange.amplitude, -1);
    // The longest delay, 200 + 100 ms, plus a life of 1000 ms: the time by which the last one-shot
    // element must be over.
    EXPECT_EQ(def->msecNonLoopingLife, 200 + 100 + 1000);

    const FxEffectDef *finite = ConvertOne(Sprite().Field("editorFlags", "looping").Field("spawnLooping", "50 5"));
    ASSERT_NE(finite, nullptr);
    // Five spawns 50 ms apart have four gaps between them, so the last one comes at 4 * 50 = 200
    // ms. The life of the spawned element is not part of this figure.
    EXPECT_EQ(finite->msecLoopingLife, 200);
    EXPECT_EQ(finite->msecNonLoopingLife, 0);
}

// Some ranges are stored with a non-negative amplitude and the base moved down to the low end,
// while the angles keep the sign they were written with. Both span the same values, so code
// reading a range must not assume that base is the minimum for every field.
TEST_F(FxConvertTest, RangesFlipAndUnitsConvert)
{
    const FxEffectDef *def = ConvertOne(Sprite()
                                            .Field("spawnRange", "100 -50")
                                            .Field("spawnAnglePitch", "10 -5")
                                            .Field("angleVelYaw", "1000 0")
                                            .Field("lifeSpanMsec", "1000 -200")
                                            .Field("gravity", "50 0")
                                            .Field("sortOrder", "300")
                                            .Field("billboardTopWidth", "2"));
    ASSERT_NE(def, nullptr);
    const FxElemDef &elem = def->elemDefs[0];
    // 100 with amplitude -50 covers 50 to 100, which becomes base 50 and amplitude 50.
    EXPECT_EQ(elem.spawnRange.base, 50.0f);
    EXPECT_EQ(elem.spawnRange.amplitude, 50.0f);
    // Degrees become radians without a flip: 10 gives 0.1745 and -5 gives -0.0873.
    EXPECT_FLOAT_EQ(elem.spawnAngles[0].base, 0.17453292f);
    EXPECT_FLOAT_EQ(elem.spawnAngles[0].amplitude, -0.08726646f);
    // Degrees per second become radians per millisecond, a factor of pi / 180 / 1000, so 1000 is
    // stored as about 0.01745.
    EXPECT_FLOAT_EQ(elem.angularVelocity[1].base, 1000.0f * 1.7453294e-5f);
    // The same flip on integers: 1000 with -200 covers 800 to 1000.
    EXPECT_EQ(elem.lifeSpanMsec.base, 800);
    EXPECT_EQ(elem.lifeSpanMsec.amplitude, 200);
    // Gravity is written in percent, so 50 is stored as 0.5, and a non-zero value also raises the
    // flag.
    EXPECT_FLOAT_EQ(elem.gravity.base, 0.5f);
    EXPECT_TRUE(elem.flags & FX_ELEM_HAS_GRAVITY);
    // Values beyond the stored range are clamped rather than wrapped or refused: 300 becomes 255,
    // where a plain cast to a byte would give 44, and a width of 2 becomes 1.
    EXPECT_EQ(elem.sortOrder, 255);
    EXPECT_EQ(elem.shape.billboard.topWidth, 1.0f);
}

// The number of intervals depends on the life and on whether the curves bend between their ends.
// Only the velocity graph varies here, so the visual state must stay at one interval in each case;
// that shows the two counts are worked out separately.
TEST_F(FxConvertTest, SampleCountsFollowLifeAndCurveShape)
{
    // Rises from 0 to 0.5 at mid-life and falls back to 0. Samples at the two ends alone would
    // read 0 and miss the bump entirely, which is why it needs a sample in the middle.
    const std::string bump = EfxGraph(100.0f, EfxCurve({0, 0, 0.5f, 0.5f, 1, 0}), EfxCurve({0, 0, 1, 0}));
    struct Case {
        const char *life;
        bool curved;
        int velIntervals;
    };
    const Case cases[] = {
        {"50 0", true, 1},     // under 100 ms: one interval whatever the curves
        {"1000 0", false, 1},  // straight curves: one interval is exact
        {"2000 0", true, 2},   // a bump at the middle needs two
    };
    for (const Case &c : cases) {
        EfxSegment segment = Sprite().Field("lifeSpanMsec", c.life);
        if (c.curved)
            segment.Field("velGraph0Z", bump);
        const FxEffectDef *def = ConvertOne(segment);
        ASSERT_NE(def, nullptr) << c.life;
        EXPECT_EQ(def->elemDefs[0].velIntervalCount, c.velIntervals) << c.life;
        EXPECT_EQ(def->elemDefs[0].visStateIntervalCount, 1) << c.life;
    }
}

TEST_F(FxConvertTest, VelocitySamplesIntegrateTheirFrameGraphs)
{
    const std::string flat = EfxGraph(1000.0f, EfxCurve({0, 0.5f, 1, 0.5f}), EfxCurve({0, 0.25f, 1, 0.25f}));
    const FxEffectDef *local = ConvertOne(Sprite().Field("velGraph0X", flat).Field("editorFlags", "useRandVel0"));
    ASSERT_NE(local, nullptr);
    const FxElemDef &elem = local->elemDefs[0];
    ASSERT_EQ(elem.velIntervalCount, 1);
    EXPECT_FLOAT_EQ(elem.velSamples[0].local.velocity[0], 0.5f);
    EXPECT_FLOAT_EQ(elem.velSamples[0].local.velocityAmplitude[0], -0.25f);
    // The totals accumulate from the start of life, so sample 0 holds 0 and sample 1 holds the
    // velocity times the one full interval, 0.5 * 1. Time counts here as a fraction of life, not
    // in milliseconds.
    EXPECT_EQ(elem.velSamples[0].local.totalDelta[0], 0.0f);
    EXPECT_FLOAT_EQ(elem.velSamples[1].local.totalDelta[0], 0.5f);
    EXPECT_FLOAT_EQ(elem.velSamples[1].local.totalDeltaAmplitude[0], -0.25f);
    EXPECT_EQ(elem.velSamples[1].world.velocity[0], 0.0f);
    // Masking with both flags checks at once that the local flag is set and the world flag is
    // clear.
    EXPECT_EQ(elem.flags & (FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL | FX_ELEM_HAS_VELOCITY_GRAPH_WORLD),
              FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL);

    // absVel0 moves the same graph from the local to the world frame, and the flag has to follow
    // the samples.
    const FxEffectDef *world = ConvertOne(Sprite().Field("velGraph0X", flat).Field("editorFlags", "absVel0"));
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world->elemDefs[0].velSamples[1].world.velocity[0], 0.5f);
    EXPECT_EQ(world->elemDefs[0].flags & (FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL | FX_ELEM_HAS_VELOCITY_GRAPH_WORLD),
              FX_ELEM_HAS_VELOCITY_GRAPH_WORLD);
}

// Sample 1 is read, the end of the single interval. The two curves of each graph differ on
// purpose, so a value taken from the wrong curve shows up; blue in the second colour curve, for
// instance, would make color[2] non-zero.
TEST_F(FxConvertTest, VisualSamplesPackColourAndHalveSizes)
{
    const FxEffectDef *def =
        ConvertOne(EfxSegment()
                       .Field("lifeSpanMsec", "1000 0")
                       .Field("billboardSprite", EfxNames({kEfxPlainMaterial}))
                       .Field("editorFlags", "modColorByAlpha useRandSize0")
                       .Field("sizeGraph0", EfxGraph(8.0f, EfxCurve({0, 1, 1, 1}), EfxCurve({0, 0.5f, 1, 0.5f})))
                       .Field("colorGraph", EfxGraph(1.0f, EfxCurve({0, 1, 0, 0, 1, 1, 0, 0}), EfxCurve({0, 0, 0, 1, 1, 0, 0, 1})))
                       .Field("alphaGraph", EfxGraph(1.0f, EfxCurve({0, 0.5f, 1, 0.5f}), EfxCurve({0, 1, 1, 1})))
                       .Field("rotGraph", EfxGraph(90.0f, EfxCurve({0, 0.5f, 1, 0.5f}), EfxCurve({0, 0, 1, 0}))));
    ASSERT_NE(def, nullptr);
    const FxElemDef &elem = def->elemDefs[0];
    ASSERT_EQ(elem.visStateIntervalCount, 1);
    const FxElemVisStateSample &sample = elem.visSamples[1];
    // Red times alpha 0.5, alpha 1; the amplitude colour is the first curve again without useRandColor.
    EXPECT_EQ(sample.base.color[0], 128);
    EXPECT_EQ(sample.base.color[2], 0);
    EXPECT_EQ(sample.base.color[3], 255);
    EXPECT_EQ(memcmp(sample.base.color, sample.amplitude.color, 4), 0);
    // Sizes are stored as half extents: 8 * 1 / 2 = 4. The amplitude is the second curve minus the
    // first, (0.5 - 1) * 8 / 2 = -2.
    EXPECT_FLOAT_EQ(sample.base.size[0], 4.0f);
    EXPECT_FLOAT_EQ(sample.amplitude.size[0], -2.0f);
    // A billboard without nonUniformScale samples its second size from the first graph.
    EXPECT_FLOAT_EQ(sample.base.size[1], 4.0f);
    // The scale 90 times 0.5 is 45 degrees per second, stored in radians per millisecond. The
    // total equals it because one interval spans the whole life, counted as 1. No random rotation
    // flag is given, so the amplitude stays 0 although a second curve exists.
    EXPECT_FLOAT_EQ(sample.base.rotationDelta, 45.0f * 0.017453292f / 1000.0f);
    EXPECT_FLOAT_EQ(sample.base.rotationTotal, sample.base.rotationDelta);
    EXPECT_EQ(sample.amplitude.rotationDelta, 0.0f);
}

// Which member of visuals may be read depends on the element type and the number of visuals. A
// single visual sits in the element itself, several sit in an array inside the block, and a decal
// goes through markArray even when it has just one.
TEST_F(FxConvertTest, VisualsAreHeldInPlaceOrThroughTheBlock)
{
    const FxEffectDef *one = ConvertOne(Sprite());
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->elemDefs[0].visuals.instance.material->info.name, kEfxPlainMaterial);

    const FxEffectDef *two =
        ConvertOne(EfxDrawnSegment("pair", "orientedSprite", EfxNames({kEfxPlainMaterial, kEfxSuperflareMaterial})));
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(Inside(two, two->elemDefs[0].visuals.array, 2 * sizeof(FxElemVisuals)));
    EXPECT_STREQ(two->elemDefs[0].visuals.array[1].material->info.name, kEfxSuperflareMaterial);

    const FxEffectDef *decal = ConvertOne(EfxDrawnSegment("mark", "decal", EfxNames({kEfxMark})));
    ASSERT_NE(decal, nullptr);
    ASSERT_TRUE(Inside(decal, decal->elemDefs[0].visuals.markArray, sizeof(FxElemMarkVisuals)));
    EXPECT_STREQ(decal->elemDefs[0].visuals.markArray[0].materials[1]->info.name, "wc/fx_test_mark");

    // The runner's target has to be on disk before the conversion, because the name is resolved to
    // a loaded effect there. A runner draws nothing itself, so it has no intervals and a null
    // visSamples that readers must check for.
    Write("types/billboard", EfxOneSegment(Sprite()));
    const FxEffectDef *runner = ConvertOne(EfxDrawnSegment("run", "runner", EfxNames({"types/billboard"})));
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->elemDefs[0].visStateIntervalCount, 0);
    EXPECT_EQ(runner->elemDefs[0].visSamples, nullptr);
    EXPECT_STREQ(runner->elemDefs[0].visuals.instance.effectDef.handle->name, "types/billboard");
    EXPECT_TRUE(runner->flags & FX_DEF_HAS_RUNNER);

    const FxEffectDef *light = ConvertOne(EfxDrawnSegment("lamp", "light", ""));
    ASSERT_NE(light, nullptr);
    // A light names no visual, yet it counts as having one, with a null pointer in it. Code that
    // treats a count of 0 as nothing to draw therefore still reaches lights.
    EXPECT_EQ(light->elemDefs[0].visualCount, 1);
    EXPECT_EQ(light->elemDefs[0].visuals.instance.anonymous, nullptr);
    EXPECT_TRUE(light->flags & FX_DEF_HAS_OMNI_LIGHT);
}

// Three conditions must hold together: the billboard type, the superflare material, and no other
// visual. The last three cases each break exactly one of them.
TEST_F(FxConvertTest, OnlyALoneSuperflareBillboardIsASuperflare)
{
    struct Case {
        const char *keyword;
        std::string visuals;
        bool superflare;
    };
    const Case cases[] = {
        {"billboardSprite", EfxNames({kEfxSuperflareMaterial}), true},
        {"orientedSprite", EfxNames({kEfxSuperflareMaterial}), false},
        {"billboardSprite", EfxNames({kEfxSuperflareMaterial, kEfxPlainMaterial}), false},
        {"billboardSprite", EfxNames({kEfxPlainMaterial}), false},
    };
    for (const Case &c : cases) {
        const FxEffectDef *def = ConvertOne(EfxDrawnSegment("flare", c.keyword, c.visuals));
        ASSERT_NE(def, nullptr) << c.keyword;
        EXPECT_EQ((def->elemDefs[0].flags & FX_ELEM_IS_SUPERFLARE) != 0, c.superflare) << c.keyword << c.visuals;
    }
}

// Vertices are written as three numbers each and segments as index pairs, so the text holds three
// points and two segments meeting at vertex 1. A corner whose two sides end up with the same
// normal stays one vertex; otherwise it is split and the count rises to four.
TEST_F(FxConvertTest, TrailCornersWeldOnlyWhereTheirNormalsAgree)
{
    struct Case {
        const char *verts;
        int vertCount;
    };
    const Case cases[] = {
        {"0 0 0 1 0 0 2 0.5 0", 3}, // a shallow bend: one shared corner
        {"0 0 0 1 0 0 2 1 0", 3},   // 45 degrees: the corner's normals are averaged and agree
        {"0 0 0 1 0 0 1 1 0", 4},   // a right angle: each side keeps its own normal
    };
    for (const Case &c : cases) {
        EfxSegment segment = EfxDrawnSegment("ribbon", "trail", EfxNames({kEfxPlainMaterial}));
        segment.Field("trailDef", "{ " + std::string(c.verts) + " } { 0 1 1 2 }")
            .Field("trailRepeatDist", "10")
            .Field("trailSplitDist", "5")
            .Field("trailScrollTime", "0.25");
        const FxEffectDef *def = ConvertOne(segment);
        ASSERT_NE(def, nullptr) << c.verts;
        const FxTrailDef *trail = def->elemDefs[0].extended.trailDef;
        ASSERT_TRUE(Inside(def, trail, sizeof(FxTrailDef)));
        // Seconds in the text become milliseconds: 0.25 gives 250.
        EXPECT_EQ(trail->scrollTimeMsec, 250);
        EXPECT_EQ(trail->vertCount, c.vertCount) << c.verts;
        ASSERT_EQ(trail->indCount, 4);
        // Entries 1 and 2 are the end of the first segment and the start of the second. They name
        // the same vertex exactly when the corner was welded.
        EXPECT_EQ(trail->inds[1] == trail->inds[2], c.vertCount == 3) << c.verts;
        EXPECT_TRUE(Inside(def, trail->verts, 4 * sizeof(FxTrailVertex)));
        EXPECT_TRUE(def->flags & FX_DEF_HAS_TRAIL);
    }
}

// Both segments emit the same effect, yet its elements are appended once, giving two emission
// elements rather than four. The looping element of the emitted effect is left out. Emission
// elements follow the two one-shot ones, so they begin at index 2.
TEST_F(FxConvertTest, EmittedOneShotElementsAreCopiedOncePerEffect)
{
    Write("emit/burst", EfxFile()
                            .Segment(Sprite("loop").Field("editorFlags", "looping").Field("spawnLooping", "10 2"))
                            .Segment(Sprite("spark").Field("flags", "runRelToSpawn spawnOffsetSphere"))
                            .Segment(Sprite("smoke").Field("elemSpawnSound", EfxNames({"fx_test_hiss"})))
                            .Text());
    const std::string text = EfxFile()
                                 .Segment(Sprite("a").Field("emission", "\"emit/burst\"").Field("editorFlags", "playOnRun"))
                                 .Segment(Sprite("b").Field("emission", "\"emit/burst\""))
                                 .Text();
    const FxEffectDef *def = Convert(text);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->elemDefCountOneShot, 2);
    ASSERT_EQ(def->elemDefCountEmission, 2);
    const FxElemDef &spark = def->elemDefs[2];
    // The copied spark reads as relative to world although its segment asked for runRelToSpawn,
    // while the sphere offset is carried over unchanged.
    EXPECT_EQ(spark.flags & FX_ELEM_RUN_MASK, FX_ELEM_RUN_RELATIVE_TO_WORLD);
    EXPECT_EQ(spark.flags & FX_ELEM_SPAWN_OFFSET_MASK, FX_ELEM_SPAWN_OFFSET_SPHERE);
    // The samples must lie in this effect's block. A copy that kept the emitted effect's pointers
    // would fail here, and the same goes for the sound name below.
    EXPECT_TRUE(Inside(def, spark.velSamples, sizeof(FxElemVelStateSample)));
    const FxElemDef &smoke = def->elemDefs[3];
    ASSERT_TRUE(Inside(def, smoke.spawnSound, 4));
    EXPECT_STREQ(smoke.spawnSound, "fx_test_hiss");
    // Only the segment with playOnRun keeps the emitted effect; a spawn sound stops culling.
    EXPECT_NE(def->elemDefs[0].effectEmitted.handle, nullptr);
    EXPECT_EQ(def->elemDefs[1].effectEmitted.handle, nullptr);
}

// One element of nearly every kind goes into a single effect to exercise the layout. The only
// looping segment is written first, so the elements keep file order: loop 0, spotlight 1, decal 2,
// sound 3, cloud 4, trail 5. Names of odd length, such as fx_odd with its terminator, would
// misalign what follows unless the layout pads after them.
TEST_F(FxConvertTest, OneBlockHoldsEveryPartAndEndsWithTheName)
{
    const std::string text =
        EfxFile()
            .Field("efFlags", "efUseBoundingBox")
            .Field("efBoundingBoxMin", "-4 -4 0")
            .Field("efBoundingBoxMax", "4 4 16")
            .Segment(Sprite("loop").Field("editorFlags", "looping").Field("spawnLooping", "20 0").Field("lightingFrac", "0.5"))
            .Segment(EfxDrawnSegment("spot", "spotLight", EfxNames({kEfxLightDef})))
            .Segment(EfxDrawnSegment("mark", "decal", EfxNames({kEfxMark, kEfxMark})))
            .Segment(EfxDrawnSegment("hiss", "sound", EfxNames({"fx_a", "fx_b"}))
                         .Field("elemSpawnSound", EfxNames({"fx_odd"})))
            .Segment(EfxDrawnSegment("cloud", "cloud", EfxNames({kEfxAtlas4x2Material, kEfxAtlas4x2Material}))
                         .Field("lifeSpanMsec", "3000 0")
                         .Field("sizeGraph1", EfxGraph(1.0f, EfxCurve({0, 0, 0.5f, 1, 1, 0}), EfxCurve({0, 0, 1, 0})))
                         .Field("atlasIndexRange", "3"))
            .Segment(EfxDrawnSegment("ribbon", "trail", EfxNames({kEfxPlainMaterial}))
                         .Field("trailDef", "{ 0 0 0 1 0 1 2 1 0.5 } { 0 1 1 2 2 }")
                         .Field("trailRepeatDist", "4")
                         .Field("trailSplitDist", "4"))
            .Text();
    const FxEffectDef *def = Convert(text);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->elemDefCountLooping + def->elemDefCountOneShot, 6);
    EXPECT_TRUE(Inside(def, def->elemDefs, 6 * sizeof(FxElemDef)));
    // The name is the last part and its terminator is the last byte of the block, so totalSize is
    // exact and need not be a multiple of 4.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(def->name) + strlen(def->name) + 1,
              reinterpret_cast<const uint8_t *>(def) + def->totalSize);
    EXPECT_STREQ(def->name, "test");
    for (int i = 0; i < 6; ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        // n intervals need n + 1 samples, one at each boundary.
        EXPECT_TRUE(Inside(def, elem.velSamples, (elem.velIntervalCount + 1) * sizeof(FxElemVelStateSample))) << i;
        if (elem.visSamples) {
            EXPECT_TRUE(Inside(def, elem.visSamples, (elem.visStateIntervalCount + 1) * sizeof(FxElemVisStateSample)));
        }
        if (elem.spawnSound) {
            EXPECT_TRUE(Inside(def, elem.spawnSound, 4));
        }
    }
    const FxElemDef &cloud = def->elemDefs[4];
    EXPECT_EQ(cloud.elemType, FX_ELEM_TYPE_CLOUD);
    // The 4 x 2 atlas takes 2 bits for the column and 1 for the row. entryCount packs two numbers:
    // the 8 cells in the low 9 bits and the index range 3 above them, 8 + 1536 = 1544.
    EXPECT_EQ(cloud.atlas.colIndexBits, 2);
    EXPECT_EQ(cloud.atlas.rowIndexBits, 1);
    EXPECT_EQ(cloud.atlas.entryCount, 8 | (3 << 9));
    EXPECT_EQ(cloud.shape.cloudDensity.base, 1024);
    // Its second size bends in the middle: two intervals.
    EXPECT_EQ(cloud.visStateIntervalCount, 2);
    // An odd last index makes no segment.
    const FxTrailDef *trail = def->elemDefs[5].extended.trailDef;
    ASSERT_TRUE(Inside(def, trail, sizeof(FxTrailDef)));
    EXPECT_EQ(trail->indCount, 4);
    const FxSpotLightDef *spot = def->elemDefs[1].extended.spotLightDef;
    ASSERT_TRUE(Inside(def, spot, sizeof(FxSpotLightDef)));
    EXPECT_EQ(spot->endRadius, 196.0f);
    // 0.5 * 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(def->elemDefs[0].lightingFrac, 127);
    const uint16_t expectedFlags = FX_DEF_USE_BOUNDING_BOX | FX_DEF_HAS_LIT_ELEMS | FX_DEF_HAS_SPOT_LIGHT |
                                   FX_DEF_HAS_SOUND | FX_DEF_HAS_TRAIL;
    // Compared as a whole rather than bit by bit, so a flag raised by mistake, say for a runner or
    // an omni light, fails as well as one left out.
    EXPECT_EQ(def->flags, expectedFlags);
    // The box is kept as centre and half extent: z from 0 to 16 gives (0 + 16) / 2 = 8 and (16 -
    // 0) / 2 = 8.
    EXPECT_EQ(def->boundingBoxCentre[2], 8.0f);
    EXPECT_EQ(def->boundingBoxDim[2], 8.0f);
}

TEST_F(FxConvertTest, ARefusedSegmentAllocatesNothing)
{
    // The parser accepts a lighting fraction of 2; it is the converter that refuses it. The two
    // stages are called separately so that the hunk mark is taken between them and memory used by
    // parsing does not count.
    ASSERT_TRUE(Parse(EfxOneSegment(Sprite().Field("lightingFrac", "2"))));
    const int mark = Hunk_GetMarkHigh();
    FilesPrintCapture prints;
    EXPECT_EQ(FX_ConvertEffect(m_editor.get(), FxTestAlloc), nullptr);
    // The mark must not move: a segment has to be checked before the block is allocated, since a
    // failure found later would leave the memory taken.
    EXPECT_EQ(Hunk_GetMarkHigh(), mark);
    EXPECT_TRUE(prints.Saw("effect 'test' segment 'sprite'\nLighting fraction larger than 1.0.\n")) << prints.Text();
}

TEST_F(FxConvertTest, PhysicsModelsGetTheDefaultPreset)
{
    // The preset must exist before the conversion, which looks it up by the name default when the
    // model brings none of its own.
    m_fs.Write("main_shared/physic/default", "PHYSIC\\mass\\10");
    FilesPrintCapture prints;
    const FxEffectDef *def =
        ConvertOne(EfxDrawnSegment("rock", "model", EfxNames({"fx_test_rock"})).Field("flags", "modelUsesPhysics"));
    ASSERT_NE(def, nullptr);
    const XModel *model = def->elemDefs[0].visuals.instance.model;
    ASSERT_NE(model->physPreset, nullptr);
    EXPECT_STREQ(model->physPreset->name, "default");
    // The message names the model [DEFAULT] and not fx_test_rock, the name the segment asked for.
    EXPECT_TRUE(prints.Saw("no physics preset specified for the FX model [DEFAULT]\n"));
    EXPECT_TRUE(def->elemDefs[0].flags & FX_ELEM_USE_MODEL_PHYSICS);
    EXPECT_TRUE(def->flags & FX_DEF_HAS_MODEL);

    // Without a model there is nothing to simulate, so the physics flag is dropped although the
    // segment sets it.
    const FxEffectDef *bare = ConvertOne(EfxDrawnSegment("none", "model", "").Field("flags", "modelUsesPhysics"));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->elemDefs[0].flags & FX_ELEM_USE_MODEL_PHYSICS);
}
