/*
 * Writes animation files in memory, loads them and compares the record's streams, counts and notes
 * value by value. Bytes pass from an XAnimFileWriter through Parse to the loader, and a record
 * that comes back must also satisfy XAnimPartsHoldTogether before the test looks at it. Parse
 * collects these records so that TearDown can release their names. Refused files have to give
 * null, print the right message and leave the allocation counter at 0. The last test skips the
 * file format and damages copies of a finished record to exercise the checker itself.
 */
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "xanim/xanim_load_obj.h"
#include "xanim_test_support.h"

namespace {

// The fixture does not reset this counter, so a test that reads it must set it to 0 before its own
// load.
int s_allocations;

// Counts and then passes the request on to the real allocator, so loads behave as usual while the
// tests can see whether a refused file had already taken memory.
void *CountingAlloc(int size)
{
    ++s_allocations;
    return Hunk_AllocXAnimPrecache(size);
}

class XAnimLoadTest : public XAnimTest {
protected:
    void TearDown() override
    {
        // The names are released first, while the records can still be read, and only then does
        // the base class tear down.
        for (XAnimParts *parts : m_parsed)
            XAnimFreePartsStrings(parts);
        XAnimTest::TearDown();
    }
    // The record of the file's bytes; its names are released at the end.
    XAnimParts *Parse(const std::string &bytes, const char *name = "anim")
    {
        XAnimParts *parts =
            XAnimLoadFileBuffer(name, reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()),
                                CountingAlloc);
        // A refused file gives null, which has no names to release and nothing to check, so it is
        // not kept.
        if (parts) {
            m_parsed.push_back(parts);
            // The checks that fast-file records pass take every record the loader builds.
            EXPECT_TRUE(XAnimPartsHoldTogether(parts)) << name;
        }
        return parts;
    }
    XAnimParts *Parse(const XAnimFileWriter &writer, const char *name = "anim") { return Parse(writer.Bytes(), name); }

    std::vector<XAnimParts *> m_parsed;
};

// Widening to int lets byte and short streams be compared with the same kind of list, and makes a
// failed check print numbers instead of characters.
std::vector<int> Range(const uint8_t *data, int count)
{
    return std::vector<int>(data, data + count);
}

std::vector<int> Range(const int16_t *data, int count)
{
    return std::vector<int>(data, data + count);
}

// Gives z values 0, 10, 20 and so on. The steps are small enough that neighbouring keys stay on
// the same side, so the loader has no cause to negate one. The longest ramp used here, 600 keys,
// ends at 5990, well inside 16 bits.
std::vector<int16_t> ZRamp(int count)
{
    std::vector<int16_t> z;
    for (int i = 0; i < count; ++i)
        z.push_back(static_cast<int16_t>(i * 10));
    return z;
}

// The dataInt stream keeps floats as their raw bits, so they have to be reinterpreted; a numeric
// conversion would give other values.
float IntAsFloat(int32_t bits)
{
    return std::bit_cast<float>(bits);
}

} // namespace

TEST_F(XAnimLoadTest, LoopingAnimationCountsItsLoopFrame)
{
    XAnimFileWriter writer;
    writer.Frames(30).Looping().Framerate(15).KindByte(7).ExtraFlags(8);
    // A looping animation of 30 frames also has frame 30, where it closes, so a key for each frame
    // means 31 keys.
    writer.Part({"tag_spin", XAnimRotKeys::ZOnly(ZRamp(31))});
    const XAnimParts *parts = Parse(writer);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->numframes, 30);
    EXPECT_TRUE(parts->bLoop);
    EXPECT_TRUE(parts->bMarksDObj);
    EXPECT_EQ(parts->kindByte, 7);
    EXPECT_EQ(parts->framerate, 15.0f);
    // The frequency is frame rate over frame count, 15 / 30 = 0.5 loops a second.
    EXPECT_EQ(parts->frequency, 0.5f);
    EXPECT_EQ(parts->boneCount[PART_TYPE_ROT_2D_KEYS], 1);
    EXPECT_EQ(parts->boneCount[PART_TYPE_POS_NONE], 1);
    EXPECT_EQ(parts->boneCount[PART_TYPE_ALL], 1);
    EXPECT_STREQ(SL_ConvertToString(parts->partNames[0]), "tag_spin");
    // 31 keys cover every frame: no table was stored, the record's table counts 0..30.
    ASSERT_EQ(parts->dataByteCount, 31 + 1);
    std::vector<int> frames;
    for (int k = 0; k <= 30; ++k)
        frames.push_back(k);
    EXPECT_EQ(Range(parts->dataByte, 31), frames);
    EXPECT_EQ(parts->dataByte[31], 0) << "the part number of its translation entry";
    ASSERT_EQ(parts->dataShortCount, 1);
    // The stored number is the index of the last key, one less than the 31 keys.
    EXPECT_EQ(parts->dataShort[0], 30);
    // A z-only key takes two shorts, z and the rebuilt w, so 31 keys need 62.
    ASSERT_EQ(parts->randomDataShortCount, 62u);
    EXPECT_EQ(parts->randomDataShort[2], 10) << "z of the second key";
    // The root of 32767 squared minus 10 squared is about 32766.998, which rounds to 32767.
    EXPECT_EQ(parts->randomDataShort[3], 32767) << "its rebuilt w";
    EXPECT_EQ(parts->indexCount, 0u);

    XAnimFileWriter tooLong;
    // One key more than the 31 frames, 0 to 30, can take.
    tooLong.Frames(30).Looping().Part({"tag_spin", XAnimRotKeys::ZOnly(ZRamp(32))});
    EnginePrintCapture prints;
    EXPECT_EQ(Parse(tooLong), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xanim 'anim' has a key list longer than its frames\n"));
}

// What decides the width is the last frame number, which must fit in a byte. Without a loop that
// is frames - 1, so 256 frames still fit. With a loop it is the frame count itself, so 255 is the
// most.
TEST_F(XAnimLoadTest, FrameTablesTurnSixteenBitPast256Frames)
{
    struct Case {
        int frames;
        bool loop;
        int numframes;
        bool eightBit;
    } cases[] = {
        {256, false, 255, true},
        {257, false, 256, false},
        {255, true, 255, true},
        {256, true, 256, false},
    };
    for (const Case &c : cases) {
        XAnimFileWriter writer;
        writer.Frames(c.frames).Looping(c.loop).Part({"tag", XAnimRotKeys::ZOnly({0, 100, 200})});
        const XAnimParts *parts = Parse(writer);
        ASSERT_NE(parts, nullptr) << c.frames;
        EXPECT_EQ(parts->numframes, c.numframes) << c.frames;
        // Three keys are spread evenly from the first frame to the last. For last frame 255 the
        // table is 0, 127, 255, with the middle rounded down.
        const std::vector<int> table = {0, c.numframes / 2, c.numframes};
        if (c.eightBit) {
            // The bytes are the table of three and then the part number of the translation entry.
            ASSERT_EQ(parts->dataByteCount, 3 + 1) << c.frames;
            EXPECT_EQ(Range(parts->dataByte, 3), table) << c.frames;
            EXPECT_EQ(parts->dataShortCount, 1) << c.frames;
        } else {
            EXPECT_EQ(parts->dataByteCount, 1) << c.frames;
            // The frame table moves behind the key count in dataShort, which leaves only the part
            // number among the bytes.
            ASSERT_EQ(parts->dataShortCount, 1 + 3) << c.frames;
            EXPECT_EQ(Range(parts->dataShort + 1, 3), table) << c.frames;
        }
    }
}

TEST_F(XAnimLoadTest, LongSixteenBitKeyListsGetCoarseTables)
{
    XAnimFileWriter writer;
    // The last frame is 699, so the tables of all three parts are 16-bit and only the number of
    // keys decides where each one goes.
    writer.Frames(700);
    writer.Part({"short", XAnimRotKeys::ZOnly(ZRamp(64))});
    writer.Part({"medium", XAnimRotKeys::ZOnly(ZRamp(65))});
    writer.Part({"long", XAnimRotKeys::ZOnly(ZRamp(600))});
    const XAnimParts *parts = Parse(writer);
    ASSERT_NE(parts, nullptr);
    // The frame the writer gives to key k when it spreads the keys evenly, rounded down. For key
    // 256 of 600 this is 256 * 699 / 599 = 298.
    auto frame = [](int k, int count) { return k * 699 / (count - 1); };
    // The first part has 64 keys, so its entry is the last key index, 63, followed by the whole
    // table.
    std::vector<int> expected = {63};
    for (int k = 0; k < 64; ++k)
        expected.push_back(frame(k, 64));
    // With 65 keys only a coarse table follows the last key index. It holds the frame of each
    // 256th key and then the last frame, so here just keys 0 and 64.
    expected.insert(expected.end(), {64, 0, 699});
    // For 600 keys the coarse table has keys 0, 256 and 512, at frames 0, 298 and 597, and then
    // the last frame, 699.
    expected.insert(expected.end(), {599, 0, frame(256, 600), frame(512, 600), 699});
    ASSERT_EQ(parts->dataShortCount, static_cast<int>(expected.size()));
    EXPECT_EQ(Range(parts->dataShort, parts->dataShortCount), expected)
        << "up to 64 keys the table stays in dataShort; from 65 keys it goes to indices with a coarse table";
    // The fine tables lie one after the other in part order, so the table of the long part starts
    // at entry 65.
    ASSERT_EQ(parts->indexCount, 65u + 600u);
    EXPECT_EQ(parts->indices._2[0], 0);
    EXPECT_EQ(parts->indices._2[64], 699);
    EXPECT_EQ(parts->indices._2[65 + 256], frame(256, 600));
    EXPECT_EQ(parts->indices._2[65 + 599], 699);
}

// The file stores no w. It is rebuilt as the root of 32767 squared minus the squares of the other
// components, and is 0 when that difference is negative. A later key is negated if its product
// with the key before it is negative, so blending between two keys takes the short way.
TEST_F(XAnimLoadTest, RotationKeysRebuildWAndKeepOneSide)
{
    // Three squares of 20000 add up to 1.2e9, more than 32767 squared at about 1.07e9, so w
    // becomes 0. Flipping -32768 would give 32768, which a short can't hold, so 32767 is kept. In
    // the last case both w are 0 and the product of the z values is negative, so the second key
    // turns from -32767 to 32767.
    struct Case {
        const char *name;
        XAnimRotKeys keys;
        bool flip;
        std::vector<int> values; // dataShort of the constant, or the keys' randomDataShort
    } cases[] = {
        {"z 32767 gives w 0", XAnimRotKeys::ZOnly({32767}), false, {32767, 0}},
        {"z 0 gives w 32767", XAnimRotKeys::ZOnly({0}), false, {0, 32767}},
        {"z -32768 gives w 0", XAnimRotKeys::ZOnly({-32768}), false, {-32768, 0}},
        {"a negative radicand gives w 0", XAnimRotKeys::Full({{20000, 20000, 20000}}), false, {20000, 20000, 20000, 0}},
        {"a flipped single key", XAnimRotKeys::ZOnly({100}), true, {-100, -32767}},
        {"a flip of -32768 saturates", XAnimRotKeys::Full({{-32768, 0, 0}}), true, {32767, 0, 0, 0}},
        {"flipped keys follow the first", XAnimRotKeys::Full({{0, 0, 0}, {0, 0, 0}}), true,
         {0, 0, 0, -32767, 0, 0, 0, -32767}},
        {"keys on one side stay", XAnimRotKeys::ZOnly({0, 0}), false, {0, 32767, 0, 32767}},
        {"z keys opposite to the one before", XAnimRotKeys::ZOnly({32767, -32767}), false, {32767, 0, 32767, 0}},
    };
    for (const Case &c : cases) {
        XAnimFileWriter writer;
        // Two frames are enough for the cases with two keys. With no translation, nothing but the
        // rotation reaches the stream that is checked.
        writer.Frames(2).Part({"bone", c.keys, XAnimTransKeys::None(), c.flip});
        const XAnimParts *parts = Parse(writer);
        ASSERT_NE(parts, nullptr) << c.name;
        // A single key is a constant and lies in dataShort, while several keys go to
        // randomDataShort.
        const bool keyed = c.keys.values.size() > 1;
        const int16_t *stream = keyed ? parts->randomDataShort : parts->dataShort;
        const int count = keyed ? static_cast<int>(parts->randomDataShortCount) : parts->dataShortCount;
        EXPECT_EQ(Range(stream, count), c.values) << c.name;
    }
}

// The parts are written in an order that differs from the order in the record, so a loader that
// kept file order would fail on the names. Their shapes also differ enough that each stream gets
// values from more than one part.
TEST_F(XAnimLoadTest, PartsAreNumberedByRotationKindAndStreamedByTranslationKind)
{
    XAnimFileWriter writer;
    writer.Frames(3);
    writer.Part({"full_keys", XAnimRotKeys::Full({{0, 0, 0}, {100, 0, 0}}),
                 XAnimTransKeys::Keys(false, {1, 2, 3}, {65535, 0, 131070}, {{0, 0, 0}, {1, 2, 3}})});
    writer.Part({"still", XAnimRotKeys::None(), XAnimTransKeys::Const({4, 5, 6})});
    writer.Part({"z_const", XAnimRotKeys::ZOnly({50}),
                 XAnimTransKeys::Keys(true, {7, 8, 9}, {255, 510, 0}, {{1, 2, 3}, {4, 5, 6}})});
    writer.Part({"full_const", XAnimRotKeys::Full({{0, 300, 0}})});
    const XAnimParts *parts = Parse(writer);
    ASSERT_NE(parts, nullptr);

    // Part numbers follow the rotation kind: none, z keys, full keys, z constant, full constant.
    // No part here has z keys, so full_keys comes right after still.
    const char *names[] = {"still", "full_keys", "z_const", "full_const"};
    for (int p = 0; p < 4; ++p)
        EXPECT_STREQ(SL_ConvertToString(parts->partNames[p]), names[p]) << p;
    // The first five slots count rotation kinds and the next four translation kinds. Each group
    // adds up to the total of 4 in the last slot.
    const int counts[PART_TYPE_COUNT] = {1, 0, 1, 1, 1, 1, 1, 1, 1, 4};
    for (int slot = 0; slot < PART_TYPE_COUNT; ++slot)
        EXPECT_EQ(parts->boneCount[slot], counts[slot]) << slot;

    // Frame tables of 2 keys over 3 frames: 0, 2. Translations: 8-bit keys (part 2), 16-bit
    // keys (part 1), the constant (part 0), none (part 3).
    EXPECT_EQ(Range(parts->dataByte, parts->dataByteCount), (std::vector<int>{0, 2, 2, 0, 2, 1, 0, 2, 0, 3}));
    // In order: the last key index of full_keys, the z and w of z_const, the four components of
    // full_const, and the last key indices of the two keyed translations. The 32766 is the root of
    // 32767 squared minus 300 squared, about 32765.6, rounded.
    EXPECT_EQ(Range(parts->dataShort, parts->dataShortCount),
              (std::vector<int>{1, 50, 32767, 0, 300, 0, 32766, 1, 1}));
    ASSERT_EQ(parts->dataIntCount, 15);
    // Each keyed translation gives its base and then its range divided by the largest key value,
    // 255 for bytes and 65535 for shorts. So 510 becomes 2 for z_const, and 131070 becomes 2 for
    // full_keys. The constant follows as it is.
    const float ints[15] = {7, 8, 9, 1, 2, 0, 1, 2, 3, 1, 0, 2, 4, 5, 6};
    for (int i = 0; i < 15; ++i)
        EXPECT_FLOAT_EQ(IntAsFloat(parts->dataInt[i]), ints[i]) << i;
    EXPECT_EQ(Range(parts->randomDataByte, parts->randomDataByteCount), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The two rotations of full_keys take four shorts each, and its two 16-bit translation keys
    // follow with three each, 14 in all.
    EXPECT_EQ(Range(parts->randomDataShort, static_cast<int>(parts->randomDataShortCount)),
              (std::vector<int>{0, 0, 0, 32767, 100, 0, 0, 32767, 0, 0, 0, 1, 2, 3}));
}

TEST_F(XAnimLoadTest, RootMotionKeepsItsFramesBesideItsRecords)
{
    XAnimFileWriter writer;
    // The rotation has a key on each of the three frames and the translation only two keys, so
    // their frame tables must differ.
    writer.Frames(3).RootMotion(XAnimRotKeys::ZOnly({0, 100, 200}),
                                XAnimTransKeys::Keys(true, {0, 0, 0}, {255, 0, 0}, {{0, 0, 0}, {128, 0, 0}}));
    const XAnimParts *parts = Parse(writer);
    ASSERT_NE(parts, nullptr);
    EXPECT_TRUE(parts->hasRootDelta2D);
    EXPECT_FALSE(parts->hasRootDelta3D);
    ASSERT_NE(parts->rootDelta, nullptr);
    const XAnimDeltaPartQuat2 *rot = parts->rootDelta->rot2D;
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(parts->rootDelta->rot3D, nullptr);
    EXPECT_EQ(rot->lastKey, 2);
    EXPECT_EQ(rot->u.frames.keys[1][0], 100);
    EXPECT_EQ(rot->u.frames.keys[1][1], 32767);
    // Takes the address of the first entry so that Range can read the whole table, which has one
    // entry per key.
    const uint8_t *rotFrames = &rot->u.frames.indices._1[0];
    EXPECT_EQ(Range(rotFrames, 3), (std::vector<int>{0, 1, 2}));
    const XAnimPartTrans *pos = parts->rootDelta->pos;
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->lastKey, 1);
    EXPECT_EQ(pos->bytePacked, 1);
    // The range is stored per key step: 255 / 255 = 1. The key 128 then stands for a shift of 128
    // from the base.
    EXPECT_EQ(pos->u.frames.range[0], 1.0f);
    EXPECT_EQ(pos->u.frames.keys._1[1][0], 128);
    const uint8_t *posFrames = &pos->u.frames.indices._1[0];
    // Two keys over three frames sit on frames 0 and 2.
    EXPECT_EQ(Range(posFrames, 2), (std::vector<int>{0, 2}));

    // Both root-motion bits: the z rotation wins; one full key is a single value.
    XAnimFileWriter both;
    both.Frames(3).RootMotion(XAnimRotKeys::ZOnly({32767}), XAnimTransKeys::Const({1, 2, 3}), true);
    const XAnimParts *zWins = Parse(both);
    ASSERT_NE(zWins, nullptr);
    EXPECT_TRUE(zWins->hasRootDelta2D);
    EXPECT_FALSE(zWins->hasRootDelta3D);
    EXPECT_EQ(zWins->rootDelta->rot3D, nullptr);
    // With z at 32767 nothing is left for w, so the rebuilt value is 0.
    EXPECT_EQ(zWins->rootDelta->rot2D->u.single[1], 0);
    EXPECT_EQ(zWins->rootDelta->pos->u.single[2], 3.0f);

    XAnimFileWriter full;
    full.Frames(300).RootMotion(XAnimRotKeys::Full({{0, 0, 0}, {0, 0, 100}}), XAnimTransKeys::None());
    const XAnimParts *threeD = Parse(full);
    ASSERT_NE(threeD, nullptr);
    EXPECT_TRUE(threeD->hasRootDelta3D);
    EXPECT_EQ(threeD->rootDelta->pos, nullptr);
    // Reads the second 16-bit entry from its two bytes, low byte first. The last of 300 frames is
    // 299, stored as 43 and 1, since 43 + 256 = 299.
    const uint8_t *wide = reinterpret_cast<const uint8_t *>(&threeD->rootDelta->rot3D->u.frames.indices._2[0]);
    EXPECT_EQ(wide[2] | (wide[3] << 8), 299) << "16-bit frame numbers past 256 frames";
}

TEST_F(XAnimLoadTest, NotesGetTimesAndAClosingEnd)
{
    XAnimFileWriter writer;
    // The last of 11 frames is frame 10, so the notes fall at 0 / 10, 5 / 10 and 10 / 10.
    writer.Frames(11).Note("start", 0).Note("loop_begin", 5).Note("fire", 10);
    const XAnimParts *parts = Parse(writer);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->boneCount[PART_TYPE_ALL], 0);
    EXPECT_EQ(parts->dataByte, nullptr) << "no parts, no streams";
    EXPECT_EQ(parts->dataShort, nullptr);
    // Three notes were written; the loader adds "end" at time 1 as the fourth, even though "fire"
    // already lies there.
    ASSERT_EQ(parts->notifyCount, 4);
    const char *names[] = {"start", "loop_begin", "fire", "end"};
    const float times[] = {0.0f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(SL_ConvertToString(parts->notify[i].name), names[i]) << i;
        EXPECT_EQ(parts->notify[i].time, times[i]) << i;
    }
    EXPECT_EQ(parts->loopStartTime, 0.0f) << "only a looping animation has a loop start";

    XAnimFileWriter looping;
    // A looping animation divides by its full frame count: 2 / 8 = 0.25. The upper-case name shows
    // that the loop note is found whatever its case.
    looping.Frames(8).Looping().Note("LOOP_BEGIN", 2);
    const XAnimParts *loop = Parse(looping);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->loopStartTime, 0.25f);

    XAnimFileWriter atEnd;
    // Frame 8 is still a valid place for a note because of the loop frame, so the file loads. Only
    // its time of 8 / 8 = 1 is refused as a loop start.
    atEnd.Frames(8).Looping().Note("loop_begin", 8);
    const XAnimParts *noLength = Parse(atEnd);
    ASSERT_NE(noLength, nullptr);
    EXPECT_EQ(noLength->loopStartTime, 0.0f) << "a loop beginning at the end would have nothing to wrap by";
}

TEST_F(XAnimLoadTest, RefusedFilesPrintAnErrorAndAllocateNothing)
{
    // Builds four keys with frame numbers given outright, so the cases below can break the rule of
    // rising from 0 to the last frame in one place each.
    auto frames = [](const std::vector<int> &list) { return XAnimRotKeys::ZOnly({0, 1, 2, 3}, list); };
    // The count is raised to 4 while three keys are written. The file using it has three frames,
    // so the count alone already exceeds what they allow.
    XAnimRotKeys longCount = XAnimRotKeys::ZOnly({0, 1, 2});
    longCount.count = 4;
    std::string unterminated = XAnimFileWriter().Frames(2).PartCount(1).Bytes().substr(0, 10);
    // The explicit length keeps the two leading zero bytes, where a plain C string would end. The
    // name that follows has no closing zero.
    unterminated += std::string("\0\0tag", 5);
    const std::string valid = XAnimFileWriter().Frames(2).Bytes();
    std::vector<XAnimPartDesc> bigTables;
    // Each part has 255 keys on 256 frames and so needs a frame table of 255 bytes. Seventy of
    // them come to 17850 bytes, over the limit of 16384.
    for (int i = 0; i < 70; ++i)
        bigTables.push_back({"p" + std::to_string(i), XAnimRotKeys::ZOnly(ZRamp(255))});
    XAnimFileWriter oversized;
    oversized.Frames(256);
    for (const XAnimPartDesc &part : bigTables)
        oversized.Part(part);
    // As many keys as the file has frames, so the key list itself is allowed. At three bytes a key
    // they make 90000 bytes of key data.
    std::vector<std::array<uint16_t, 3>> manyKeys(30000, {1, 2, 3});

    // Each file is meant to trip one check, and the exact message tells which one did. Several sit
    // right at a limit: 161 parts where 160 are allowed, a note on frame 11 when the last frame is
    // 10, a frame table that ends at 8 instead of 9.
    struct Case {
        const char *what;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"version 18", XAnimFileWriter().Version(18).Bytes(),
         "ERROR: xanim 'bad' out of date (version 18, expecting 19)\n"},
        {"a short header", valid.substr(0, 7), "ERROR: xanim 'bad' is truncated\n"},
        {"one byte", valid.substr(0, 1), "ERROR: xanim 'bad' is truncated\n"},
        {"a byte too many", XAnimFileWriter().Trailer("x").Bytes(), "ERROR: xanim 'bad' has bytes past its end\n"},
        {"161 parts", XAnimFileWriter().PartCount(161).Bytes(), "ERROR: xanim 'bad' has more than 160 parts\n"},
        {"0 frames", XAnimFileWriter().Frames(0).Bytes(), "ERROR: xanim 'bad' has 0 frames\n"},
        {"a negative frame rate", XAnimFileWriter().Framerate(-30).Bytes(),
         "ERROR: xanim 'bad' has a negative frame rate\n"},
        {"a key list longer than the frames", XAnimFileWriter().Frames(3).Part({"tag", longCount}).Bytes(),
         "ERROR: xanim 'bad' has a key list longer than its frames\n"},
        {"a full part without keys", XAnimFileWriter().Part({"tag", XAnimRotKeys::Full({})}).Bytes(),
         "ERROR: xanim 'bad' has a part with full rotations but no rotation keys\n"},
        {"an unterminated name", unterminated, "ERROR: xanim 'bad' is truncated\n"},
        {"frames not starting at 0", XAnimFileWriter().Frames(10).Part({"tag", frames({1, 2, 3, 9})}).Bytes(),
         "ERROR: xanim 'bad' has frame numbers that do not rise strictly from 0 to its last frame\n"},
        {"frames not rising", XAnimFileWriter().Frames(10).Part({"tag", frames({0, 5, 5, 9})}).Bytes(),
         "ERROR: xanim 'bad' has frame numbers that do not rise strictly from 0 to its last frame\n"},
        {"frames stopping short", XAnimFileWriter().Frames(10).Part({"tag", frames({0, 1, 2, 8})}).Bytes(),
         "ERROR: xanim 'bad' has frame numbers that do not rise strictly from 0 to its last frame\n"},
        {"a note past the end", XAnimFileWriter().Frames(11).Note("late", 11).Bytes(),
         "ERROR: xanim 'bad' has a note outside its frames\n"},
        {"255 notes", XAnimFileWriter().NoteCount(255).Bytes(), "ERROR: xanim 'bad' has too many notes\n"},
        {"a translation that is not a number",
         XAnimFileWriter().Part({"tag", XAnimRotKeys::None(), XAnimTransKeys::Const({0, std::numeric_limits<float>::infinity(), 0})}).Bytes(),
         "ERROR: xanim 'bad' has a translation out of range\n"},
        {"a translation range no skeleton sums",
         XAnimFileWriter()
             .Frames(4)
             .Part({"tag", XAnimRotKeys::None(), XAnimTransKeys::Keys(false, {0, 0, 0}, {3e38f, 0, 0}, {{0, 0, 0}, {65535, 0, 0}}, {0, 3})})
             .Bytes(),
         "ERROR: xanim 'bad' has a translation out of range\n"},
        {"oversized tables", oversized.Bytes(), "ERROR: xanim 'bad' has a key stream larger than 16384 bytes\n"},
        {"more keys than a count holds",
         XAnimFileWriter()
             .Frames(30000)
             .Part({"tag", XAnimRotKeys::None(), XAnimTransKeys::Keys(true, {0, 0, 0}, {1, 1, 1}, manyKeys)})
             .Bytes(),
         "ERROR: xanim 'bad' has more key data than an animation holds\n"},
    };
    for (const Case &c : cases) {
        s_allocations = 0;
        // A new capture for each case, so a message printed by an earlier file can't satisfy this
        // one.
        EnginePrintCapture prints;
        EXPECT_EQ(Parse(c.bytes, "bad"), nullptr) << c.what;
        EXPECT_TRUE(prints.Saw(c.message)) << c.what << ": " << prints.Text();
        // Files have to be checked to the end before the first allocation, because a refusal must
        // not leave memory taken.
        EXPECT_EQ(s_allocations, 0) << c.what;
    }

    // A movie animation may exceed the limits, with a warning on the standard output.
    StdoutCapture out;
    // These are the same bytes that were refused as "bad", so the name alone makes the difference.
    EXPECT_NE(Parse(oversized.Bytes(), "MOV_big"), nullptr);
    EXPECT_NE(out.Text().find("WARNING: Animation 'MOV_big' would not play on the PS3."), std::string::npos);
}

TEST_F(XAnimLoadTest, EveryTruncationOfAFileIsRefused)
{
    // The file has root motion, z and full rotations, byte, short and constant translations and a
    // note, so the cuts below fall inside many kinds of data.
    XAnimFileWriter writer;
    writer.Frames(5).Looping().RootMotion(XAnimRotKeys::Full({{0, 0, 0}, {0, 10, 0}}),
                                          XAnimTransKeys::Keys(false, {0, 0, 0}, {1, 1, 1}, {{0, 0, 0}, {9, 9, 9}}));
    writer.Part({"a", XAnimRotKeys::ZOnly({1, 2, 3}), XAnimTransKeys::Const({1, 2, 3})});
    writer.Part({"b", XAnimRotKeys::Full({{1, 2, 3}}), XAnimTransKeys::Keys(true, {0, 0, 0}, {1, 1, 1}, {{1, 1, 1}, {2, 2, 2}})});
    writer.Note("n", 3);
    const std::string bytes = writer.Bytes();
    EnginePrintCapture quiet;
    // The whole file must load first; otherwise the refusals below would say nothing about the
    // missing bytes.
    ASSERT_NE(Parse(bytes), nullptr);
    // Runs over each proper prefix, starting with an empty buffer and ending one byte short of the
    // file.
    for (size_t len = 0; len < bytes.size(); ++len) {
        s_allocations = 0;
        EXPECT_EQ(Parse(bytes.substr(0, len)), nullptr) << len;
        EXPECT_EQ(s_allocations, 0) << len;
    }
}

TEST_F(XAnimLoadTest, FilesAreReadFromTheAnimationFolders)
{
    // Two files share the name walk but have different lengths, so the frame count tells which
    // folder was read: 4 frames end at 3, and 9 end at 8.
    Write("xanim/walk", XAnimFileWriter().Frames(4).Bytes());
    Write("xanim/streamed/walk.ahi", XAnimFileWriter().Frames(9).Bytes());
    Write("xanim/empty", "");
    XAnimParts *walk = XAnimLoadFile("walk", Hunk_AllocXAnimPrecache, false);
    ASSERT_NE(walk, nullptr);
    // XAnimLoadFile is called without Parse here, so the record has to be added by hand for its
    // names to be released.
    m_parsed.push_back(walk);
    EXPECT_EQ(walk->numframes, 3);
    XAnimParts *streamed = XAnimLoadFile("walk", Hunk_AllocXAnimPrecache, true);
    ASSERT_NE(streamed, nullptr);
    m_parsed.push_back(streamed);
    EXPECT_EQ(streamed->numframes, 8);

    EnginePrintCapture prints;
    EXPECT_EQ(XAnimLoadFile("missing", Hunk_AllocXAnimPrecache, false), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xanim 'missing' not found\n"));
    EXPECT_EQ(XAnimLoadFile("empty", Hunk_AllocXAnimPrecache, false), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: xanim 'empty' has 0 length\n"));
    const std::string longName(130, 'n');
    EXPECT_EQ(XAnimLoadFile(longName.c_str(), Hunk_AllocXAnimPrecache, false), nullptr);
    // Only the start and the end of the message are checked, not how much of the long name it
    // repeats.
    EXPECT_TRUE(prints.Saw("ERROR: filename 'xanim/nnnn"));
    EXPECT_TRUE(prints.Saw("' too long\n"));
}

// The checks a fast-file record must pass, on a record the loader built (looping, 16-bit tables
// with a coarse level, keyed and constant translations) and on copies of it with one fault each.
TEST_F(XAnimLoadTest, RecordsTheEvaluationCannotStepThroughAreRefused)
{
    XAnimFileWriter writer;
    // The loop makes 700 the last frame, which needs 16-bit tables, and the 600 keys are enough
    // for a coarse table.
    writer.Frames(700).Looping().Note("hit", 350);
    writer.Part({"keys", XAnimRotKeys::ZOnly(ZRamp(600)),
                 XAnimTransKeys::Keys(false, {1, 2, 3}, {65535, 0, 131070}, {{0, 0, 0}, {1, 2, 3}})});
    writer.Part({"still", XAnimRotKeys::None(), XAnimTransKeys::Const({4, 5, 6})});
    const XAnimParts *built = Parse(writer);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->dataIntCount, 9) << "base and range of the keys, then the constant";
    ASSERT_EQ(built->dataShort[0], 599) << "the rotation's key count heads its coarse table";

    // Owns the streams that the faults write to, while the record inside points into these
    // vectors. Copying a Copy would leave the new record pointing into the old one's vectors,
    // which is why it is handed around by unique_ptr.
    struct Copy {
        XAnimParts parts;
        std::vector<int16_t> dataShort;
        std::vector<int32_t> dataInt;
        std::vector<uint16_t> indices;
        std::vector<XAnimNotify> notify;
    };
    const auto copyOf = [&] {
        auto copy = std::make_unique<Copy>();
        // This copies the pointers too. Streams that are not replaced below, such as dataByte and
        // randomDataShort, stay shared with the loaded record, so a fault may change their counts
        // but must not write into them.
        copy->parts = *built;
        copy->dataShort.assign(built->dataShort, built->dataShort + built->dataShortCount);
        copy->dataInt.assign(built->dataInt, built->dataInt + built->dataIntCount);
        copy->indices.assign(built->indices._2, built->indices._2 + built->indexCount);
        copy->notify.assign(built->notify, built->notify + built->notifyCount);
        // The pointers are set only after the vectors are filled, since filling them can move
        // their storage.
        copy->parts.dataShort = copy->dataShort.data();
        copy->parts.dataInt = copy->dataInt.data();
        copy->parts.indices._2 = copy->indices.data();
        copy->parts.notify = copy->notify.data();
        return copy;
    };
    // The count faults lower a stream's length by one and leave the data alone, so the checker has
    // to add up what the parts will read. The changed coarse entry belongs to key 256, and it no
    // longer agrees with the fine table in indices. Entry 8 of dataInt is the last component of
    // the constant, after three values of base and three of range.
    const struct {
        const char *what;
        void (*fault)(Copy *);
    } faults[] = {
        {"a short stream one value short", [](Copy *c) { --c->parts.dataShortCount; }},
        {"a float stream one value short", [](Copy *c) { --c->parts.dataIntCount; }},
        {"an index stream one value short", [](Copy *c) { --c->parts.indexCount; }},
        {"a key stream one value short", [](Copy *c) { --c->parts.randomDataShortCount; }},
        {"a counted stream without its data", [](Copy *c) { c->parts.dataInt = nullptr; }},
        {"a key table that stands still", [](Copy *c) { c->indices[5] = c->indices[4]; }},
        {"a coarse entry that names another frame", [](Copy *c) { ++c->dataShort[2]; }},
        {"a base that is no number",
         [](Copy *c) { c->dataInt[0] = std::bit_cast<int32_t>(std::numeric_limits<float>::quiet_NaN()); }},
        {"a constant past the coordinate bound", [](Copy *c) { c->dataInt[8] = std::bit_cast<int32_t>(2.0e6f); }},
        {"a loop that starts at its end", [](Copy *c) { c->parts.loopStartTime = 1.0f; }},
        {"a frequency that is no number",
         [](Copy *c) { c->parts.frequency = std::numeric_limits<float>::quiet_NaN(); }},
        {"a note time that is no number",
         [](Copy *c) { c->notify[0].time = std::numeric_limits<float>::quiet_NaN(); }},
        {"a looping animation without frames",
         [](Copy *c) {
             // Clears the rest of the record as well, so no part, note or stream can be the reason
             // for the refusal; only the loop over 0 frames is left.
             c->parts = {};
             c->parts.bLoop = 1;
         }},
    };
    // An unchanged copy has to pass, or the refusals below could come from the copying and not
    // from the faults.
    EXPECT_TRUE(XAnimPartsHoldTogether(&copyOf()->parts));
    for (const auto &f : faults) {
        // Each fault gets its own copy, so they do not add up and each must be found by itself.
        const std::unique_ptr<Copy> copy = copyOf();
        f.fault(copy.get());
        EXPECT_FALSE(XAnimPartsHoldTogether(&copy->parts)) << f.what;
    }
}
