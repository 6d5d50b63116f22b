// The sound-name hash, the speaker maps and panners, curves and alias priority.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/snd_bank.h"
#include "sound/snd_util.h"
#include "support/engine_test_env.h"

namespace {

// Calls the sound helpers directly with small inputs made in each test and compares the results
// with numbers worked out by hand. The tests need no fixture and no running sound. MonoMap
// prepares the output map for the panning tests, and EnginePrintCapture catches the message where
// a helper is given data it rejects. Those rejected cases also check that the result is zero, so
// bad data ends in silence.
struct HashCase {
    const char *name;
    uint32_t expected;
};

TEST(SoundHashName, NamesHashCaseInsensitivelyWithSignedBytesAndZeroReserved)
{
    EXPECT_EQ(0u, SND_HashName(nullptr));
    const HashCase cases[] = {
        {"", 0},
        {"abc", 669497117},
        {"ABC", 669497117},
        {"b4mgy(", 1},           // would hash to 0
        {"\xC9x", 1501877620},  // a byte above 0x7F adds as a negative value and keeps its case
    };
    for (const HashCase &c : cases)
        EXPECT_EQ(c.expected, SND_HashName(c.name)) << c.name;
    // The two bytes differ only by 0x20, as an ASCII capital and its small letter do, yet they are
    // not folded together.
    EXPECT_NE(SND_HashName("\xC9x"), SND_HashName("\xE9x"));
}

// With a single input channel, volumes[o] is simply the gain of output o. The config passed here
// must be the one later given to SND_Pan3d, so that the output count matches its speakers.
SndSpeakerMap MonoMap(uint32_t config)
{
    SndSpeakerMap map{};
    map.inputChannelCount = 1;
    map.outputChannelCount = SND_GetSpeakerCount(config);
    return map;
}

TEST(SoundPan3d, StereoSourceAheadAndAboveAndToTheRight)
{
    const float listener[3] = {0, 0, 0};
    // The listener sits at the origin facing +y, which puts +x on the right.
    const float forward[3] = {0, 1, 0};
    const SndSpeakerConfig *stereo = SND_GetSpeakerConfig(0);
    EXPECT_STREQ("Stereo", stereo->name);

    SndSpeakerMap map = MonoMap(0);
    const float ahead[3] = {0, 5, 0};
    SND_Pan3d(stereo, ahead, forward, listener, 0.0f, 0.0f, 0.0f, &map);
    // Equal power on both sides: 0.7071 squared, twice, is 1.
    EXPECT_NEAR(0.7071f, map.volumes[0], 1e-4f);
    EXPECT_NEAR(0.7071f, map.volumes[1], 1e-4f);

    // Straight above: no direction, every speaker sqrt(1 / 2).
    const float above[3] = {0, 0, 50};
    SND_Pan3d(stereo, above, forward, listener, 0.0f, 0.0f, 0.0f, &map);
    EXPECT_NEAR(std::sqrt(0.5f), map.volumes[0], 1e-6f);
    EXPECT_NEAR(std::sqrt(0.5f), map.volumes[1], 1e-6f);

    const float right[3] = {100, 0, 0};
    SND_Pan3d(stereo, right, forward, listener, 0.0f, 0.0f, 0.0f, &map);
    EXPECT_NEAR(0.0f, map.volumes[0], 1e-5f);
    EXPECT_NEAR(1.0f, map.volumes[1], 1e-5f);
}

TEST(SoundPan3d, CenterOutputTakesTheSendOrThePannedLevelAndLfeTheSend)
{
    const float listener[3] = {0, 0, 0};
    const float forward[3] = {0, 1, 0};
    const float ahead[3] = {0, 100, 0};
    SndSpeakerMap noCenter = MonoMap(2);
    SND_Pan3d(SND_GetSpeakerConfig(2), ahead, forward, listener, 0.25f, 0.5f, 0.0f, &noCenter);
    // In config 2 output 2 takes the 0.25 send and output 3 the 0.5 send, though the source is
    // straight ahead.
    EXPECT_FLOAT_EQ(0.25f, noCenter.volumes[2]);
    EXPECT_FLOAT_EQ(0.5f, noCenter.volumes[3]);

    SndSpeakerMap center = MonoMap(1);
    // The same 0.25 send with config 1: the centre ends at 1.0, so the panned level decides there
    // and not the send.
    SND_Pan3d(SND_GetSpeakerConfig(1), ahead, forward, listener, 0.25f, 0.0f, 0.0f, &center);
    EXPECT_NEAR(1.0f, center.volumes[2], 1e-5f); // panned fully to the centre speaker
    EXPECT_NEAR(0.0f, center.volumes[0], 1e-5f);
}

TEST(SoundSpeakerMapFromPan, TableRowsAndAnUnlistedPairOfCounts)
{
    SndPan pan{};
    pan.front = 1.0f;
    pan.back = 0.5f;
    pan.center = 0.3f;
    pan.lfe = 0.2f;
    pan.left = 0.8f;
    pan.right = 0.6f;
    SndSpeakerMap map{};
    SND_SetSpeakerMapFromPan(1, 2, &pan, 0.0f, &map);
    // Front plus back is 1.5 and clamps to 1, so the left pan of 0.8 comes through unchanged.
    EXPECT_FLOAT_EQ(0.8f, map.volumes[0]); // L * clamp(F + B)
    EXPECT_FLOAT_EQ(0.6f, map.volumes[1]);

    SND_SetSpeakerMapFromPan(2, 6, &pan, 0.9f, &map);
    EXPECT_FLOAT_EQ(0.8f, SND_GetSpeakerMapVolume(&map, 0, 0));
    // Back 0.5 times left 0.8.
    EXPECT_FLOAT_EQ(0.4f, SND_GetSpeakerMapVolume(&map, 0, 4));
    EXPECT_FLOAT_EQ(0.9f * 0.70710677f, SND_GetSpeakerMapVolume(&map, 1, 2)); // the send wins over 0.7*C*R
    EXPECT_FLOAT_EQ(0.0f, SND_GetSpeakerMapVolume(&map, 0, 1));

    EnginePrintCapture prints;
    // A non-zero level put in first, so the loop below can tell a cleared map from an untouched
    // one.
    map.volumes[0] = 0.5f;
    SND_SetSpeakerMapFromPan(1, 4, &pan, 0.0f, &map);
    EXPECT_TRUE(prints.Saw("invalid channel count 1 4\n"));
    for (float volume : map.volumes)
        EXPECT_EQ(0.0f, volume);
}

TEST(SoundSpeakerMap, SplitStereoMovesTheRightInputsOutputs)
{
    SndSpeakerMap map{};
    map.inputChannelCount = 2;
    map.outputChannelCount = 8;
    for (uint32_t o = 0; o < 8; ++o)
        map.volumes[o] = 0.1f * static_cast<float>(o + 1);
    // The right input's row starts at volumes[8]; its flat 0.05 is easy to tell from the left
    // row's rising levels.
    for (uint32_t o = 0; o < 8; ++o)
        map.volumes[8 + o] = 0.05f;
    SND_SplitStereoMap(&map);
    // Outputs 1, 4 and 7 move to the right row with their levels, 0.2, 0.5 and 0.8, and leave
    // zeros behind. Outputs 0, 5 and 6 are silenced in the right row, while 2 and 3 stay in both.
    const float left[8] = {0.1f, 0.0f, 0.3f, 0.4f, 0.0f, 0.6f, 0.7f, 0.0f};
    const float right[8] = {0.0f, 0.2f, 0.05f, 0.05f, 0.5f, 0.0f, 0.0f, 0.8f};
    for (uint32_t o = 0; o < 8; ++o) {
        EXPECT_FLOAT_EQ(left[o], map.volumes[o]) << o;
        EXPECT_FLOAT_EQ(right[o], map.volumes[8 + o]) << o;
    }
}

TEST(SoundCurve, PointsInterpolationEndsAndUnorderedData)
{
    SndCurve curve{};
    strcpy(curve.name, "bent");
    // The x values run from 0.1 to 0.9, so 0 and 1 lie outside and take the level of the nearest
    // end point.
    const float points[8][2] = {{0.1f, 1.0f}, {0.2f, 0.5f}, {0.4f, 0.25f}, {0.5f, 0.2f},
                                {0.6f, 0.1f}, {0.7f, 0.05f}, {0.8f, 0.02f}, {0.9f, 0.0f}};
    memcpy(curve.points, points, sizeof(points));
    EXPECT_FLOAT_EQ(1.0f, SND_EvalCurve(&curve, 0.0f));
    EXPECT_FLOAT_EQ(0.5f, SND_EvalCurve(&curve, 0.2f));
    // Halfway between the points at 0.2 and 0.4: (0.5 + 0.25) / 2.
    EXPECT_FLOAT_EQ(0.375f, SND_EvalCurve(&curve, 0.3f));
    EXPECT_FLOAT_EQ(0.0f, SND_EvalCurve(&curve, 1.0f));
    // Equal distances give the far curve's end instead of a division by zero.
    EXPECT_FLOAT_EQ(0.0f, SND_EvalDistanceCurves(&curve, &curve, 100.0f, 100.0f, 200.0f));
    // 20 is inside the first distance of 100, so the curve is read at 20 / 100 = 0.2, which is the
    // listed point 0.5.
    EXPECT_FLOAT_EQ(0.5f, SND_EvalDistanceCurves(&curve, &curve, 100.0f, 1000.0f, 20.0f));

    // The two end points keep their x, so 0.45 is still inside the curve and is not answered by an
    // end level. Comparisons with NAN are false, so the search finds nothing.
    for (int k = 1; k < 7; ++k)
        curve.points[k][0] = NAN; // no segment holds any x
    EnginePrintCapture prints;
    EXPECT_EQ(0.0f, SND_EvalCurve(&curve, 0.45f));
    EXPECT_TRUE(prints.Saw("invalid curve data in curve 'bent'\n"));
}

TEST(SoundAliasPriority, ThresholdsBlendOrStep)
{
    SndAlias alias{};
    alias.minPriority = 10;
    alias.maxPriority = 50;
    alias.priorityThresholdMin = 51;  // 0.2
    alias.priorityThresholdMax = 153; // 0.6
    // 0.4 is halfway from 0.2 to 0.6, which gives 10 + 0.5 * (50 - 10) = 30.
    EXPECT_NEAR(30.0f, SND_AliasPriorityForVolume(&alias, 0.4f), 1e-4f);
    EXPECT_EQ(10.0f, SND_AliasPriorityForVolume(&alias, 0.1f));
    EXPECT_EQ(50.0f, SND_AliasPriorityForVolume(&alias, 0.9f));
    // With equal thresholds there is no span to blend over. The priority steps instead, and a
    // volume exactly on the threshold still gets the minimum.
    alias.priorityThresholdMax = 51;
    EXPECT_EQ(10.0f, SND_AliasPriorityForVolume(&alias, 0.2f));
    EXPECT_EQ(50.0f, SND_AliasPriorityForVolume(&alias, 0.21f));
}

TEST(SoundConversions, DecibelOffsetAndNearestPoint)
{
    EXPECT_FLOAT_EQ(100.0f, SND_VolumeToDbOffset(1.0f));
    EXPECT_EQ(0.0f, SND_VolumeToDbOffset(0.0f)); // the floor is just above 5, below -95 dB
    // 2e-5 is about -94 dB, which the offset of 100 turns into about 6.
    EXPECT_GT(SND_VolumeToDbOffset(2e-5f), 5.0f);

    const float a[3] = {0, 0, 0};
    const float b[3] = {10, 0, 0};
    const float p[3] = {4, 3, 0};
    float nearPoint[3];
    SND_NearestPointOnSegment(p, a, b, nearPoint);
    EXPECT_FLOAT_EQ(4.0f, nearPoint[0]);
    const float beyond[3] = {20, 1, 0};
    SND_NearestPointOnSegment(beyond, a, b, nearPoint);
    // The projection lands at twice the segment's length and is held at its end b.
    EXPECT_FLOAT_EQ(10.0f, nearPoint[0]);
    // Clamping to this segment would give 0.5, but one this short gives its start point instead.
    const float shortB[3] = {0.5f, 0, 0};
    SND_NearestPointOnSegment(p, a, shortB, nearPoint);
    EXPECT_FLOAT_EQ(0.0f, nearPoint[0]);
}

} // namespace
