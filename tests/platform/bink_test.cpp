/*
 * Opens movies from memory and checks that a spoiled container is refused with a fixed error text
 * and that a good one is decoded into planes the caller owns. The decoding test follows the order
 * playback needs: ask for the buffer sizes, fill in the plane pointers, register them, then decode
 * and step.
 */
#include "platform/bink/bink.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/bink_container_writer.h"

namespace {

// The bytes are only lent for the call: the decoding test passes a temporary that is destroyed
// before its first BinkDoFrame, so it needs a handle that works without them.
HBINK OpenBytes(const std::vector<uint8_t> &bytes)
{
    BinkSetMemory(nullptr, nullptr);
    const BinkMemorySource source = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    return BinkOpen(&source, BINK_OPEN_FROM_MEMORY);
}

TEST(BinkLayer, RefusesContainersItCannotPlay)
{
    const std::vector<uint8_t> good = BinkContainer_Build({});
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    // BinkContainer_Build takes width, height, frame count, rate, rate divisor and flags; such a
    // row spoils one and keeps the others valid.
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *error;
    } cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 20), "not a movie file"},
        {"magic", badMagic, "not a movie file"},
        {"no width", BinkContainer_Build({0, 8, 3, 30, 1, 0}), "bad movie dimensions"},
        {"too tall", BinkContainer_Build({8, BINK_CONTAINER_MAX_SIDE + 1, 1, 30, 1, 0}), "bad movie dimensions"},
        {"no frames", BinkContainer_Build({8, 8, 0, 30, 1, 0}), "bad frame count or rate"},
        {"no rate", BinkContainer_Build({8, 8, 2, 0, 1, 0}), "bad frame count or rate"},
        {"no divisor", BinkContainer_Build({8, 8, 2, 30, 0, 0}), "bad frame count or rate"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), "movie file is truncated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpenBytes(c.bytes), nullptr);
        EXPECT_STREQ(BinkGetError(), c.error);
    }
    EXPECT_EQ(BinkOpen("/no/such/movie.bik", 0), nullptr);
    EXPECT_STREQ(BinkGetError(), "file not found");
}

TEST(BinkLayer, DecodesEachFrameIntoTheRegisteredBuffersAndWraps)
{
    HBINK bink = OpenBytes(BinkContainer_Build({4, 2, 2, 30, 1, BINK_CONTAINER_FLAG_ALPHA}));
    ASSERT_NE(bink, nullptr);
    EXPECT_STREQ(BinkGetError(), "");
    BinkFrameBuffers buffers = {};
    BinkGetFrameBuffersInfo(bink, &buffers);
    EXPECT_EQ(buffers.TotalFrames, 2);
    EXPECT_EQ(buffers.cRcBBufferWidth, 2u);
    EXPECT_EQ(buffers.cRcBBufferHeight, 1u);
    uint8_t planes[2][4][8] = {};
    for (int frame = 0; frame < 2; ++frame) {
        buffers.Frames[frame].YPlane = {planes[frame][0], 4};
        buffers.Frames[frame].cRPlane = {planes[frame][1], 2};
        buffers.Frames[frame].cBPlane = {planes[frame][2], 2};
        buffers.Frames[frame].APlane = {planes[frame][3], 4};
    }
    BinkRegisterFrameBuffers(bink, &buffers);
    BinkDoFrame(bink);
    EXPECT_EQ(BinkGetRects(bink, 0), 1);
    EXPECT_EQ(BinkGetRects(bink, 0), 0);
    // The bytes checked fit frame + plane + 1: 0 + 0 + 1 = 1 for luma, 0 + 3 + 1 = 4 for alpha
    // and, in frame 1, 1 + 1 + 1 = 3.
    EXPECT_EQ(planes[0][0][7], 1);
    EXPECT_EQ(planes[0][3][7], 4);
    BinkNextFrame(bink);
    BinkDoFrame(bink);
    EXPECT_EQ(planes[1][1][1], 3);
    BinkNextFrame(bink);
    // Frames count from 1, so stepping past the second of two leads back to 1.
    EXPECT_EQ(bink->FrameNum, 1u);
    BinkClose(bink);
}

} // namespace
