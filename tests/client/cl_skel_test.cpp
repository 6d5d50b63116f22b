// The per-frame skeleton memory: whole 16-byte blocks from a 262128-byte frame, null once the
// frame is used up, disjoint blocks for concurrent requests, a frame stamp that never reads 0, and
// the skeletons of model instances taken from it.
#include "client/cl_skel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "client/client.h"
#include "support/engine_env.h"
#include "support/skel_memory_scope.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim_test_support.h"

namespace {

class ClSkelTest : public ::testing::Test {
protected:
    SkelMemoryScope scope;
};

} // namespace

TEST_F(ClSkelTest, AFrameHandsOutItsUsableBytesInWholeBlocks)
{
    // A full frame succeeds and leaves nothing, not even one block.
    EXPECT_NE(CL_AllocSkelMemory(CL_SKEL_MEMORY_USABLE), nullptr);
    EXPECT_EQ(CL_AllocSkelMemory(16), nullptr);
    // A new frame starts from the aligned start again; one byte takes a whole block.
    CL_StartSkelFrame(0);
    auto *first = static_cast<uint8_t *>(CL_AllocSkelMemory(1));
    auto *second = static_cast<uint8_t *>(CL_AllocSkelMemory(17));
    auto *third = static_cast<uint8_t *>(CL_AllocSkelMemory(16));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(second - first, 16);
    EXPECT_EQ(third - second, 32);
    EXPECT_EQ(first, clients[0].skelMemoryStart);
    EXPECT_GE(first, clients[0].skelMemory);
    // What is left is exactly usable minus the 64 taken.
    EXPECT_NE(CL_AllocSkelMemory(CL_SKEL_MEMORY_USABLE - 64), nullptr);
    EXPECT_EQ(CL_AllocSkelMemory(1), nullptr);
}

TEST_F(ClSkelTest, TheFrameStampSkipsZeroWhenItWraps)
{
    const int32_t saved = clients[0].skelTimeStamp;
    for (int32_t before : {-2, -1, 0, 41}) {
        clients[0].skelTimeStamp = before;
        CL_StartSkelFrame(0);
        const int32_t expected = before == -1 ? 1 : before + 1;
        EXPECT_EQ(CL_GetSkelTimeStamp(), expected) << before;
    }
    clients[0].skelTimeStamp = saved;
}

TEST_F(ClSkelTest, ConcurrentRequestsGetDisjointRanges)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<uintptr_t> taken[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                taken[t].push_back(reinterpret_cast<uintptr_t>(CL_AllocSkelMemory(32)));
        });
    for (std::thread &thread : threads)
        thread.join();
    std::vector<uintptr_t> all;
    for (const auto &list : taken)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    ASSERT_NE(all.front(), 0u);
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_GE(all[i] - all[i - 1], 32u);
    EXPECT_EQ(all.back() - all.front(), 32u * (kThreads * kPerThread - 1));
}

namespace {

class ClAllocSkeletonTest : public XAnimTest {
protected:
    void SetUp() override
    {
        XAnimTest::SetUp();
        m_model.NameBones({"root", "tip"});
        m_models.push_back({});
        m_models[0].model = m_model.Get();
        DObjCreate(m_models.data(), 1, nullptr, &m_storage, 1, false, false, 0);
        m_obj = &m_storage;
    }
    void TearDown() override
    {
        DObjFree(m_obj);
        m_model.ReleaseNames();
        XAnimTest::TearDown();
    }

    SkelMemoryScope m_scope;
    InMemoryModel m_model{2, "skeleton_model"};
    std::vector<DObjModel> m_models;
    DObj m_storage{};
    DObj *m_obj = nullptr;
};

} // namespace

// The one-bone form: a new frame makes the skeleton (bones to compute), the same frame hands the
// same skeleton back and answers by that bone; with the frame's memory used up it hands out null,
// asks for no calculation and warns once a frame.
TEST_F(ClAllocSkeletonTest, TheFramesSkeletonIsMadeOnceAndAnswersByBone)
{
    DObjAnimMat *skeleton = nullptr;
    EXPECT_EQ(CL_AllocSkeleton(m_obj, 1, &skeleton), 0);
    ASSERT_NE(skeleton, nullptr);
    DObjAnimMat *again = nullptr;
    EXPECT_EQ(CL_AllocSkeleton(m_obj, 1, &again), 0) << "the bone is not computed yet";
    EXPECT_EQ(again, skeleton);
    uint32_t bones[DOBJ_PART_BITS_WORDS] = {};
    DObjPartBitsSet(bones, 1);
    DObjSkelSetBonesUpToDate(m_obj, bones);
    EXPECT_EQ(CL_AllocSkeleton(m_obj, 1, &again), 1);
    EXPECT_EQ(CL_AllocSkeleton(m_obj, 0, &again), 0);

    EnginePrintCapture prints;
    for (int frame = 0; frame < 2; ++frame) {
        CL_StartSkelFrame(0);
        ASSERT_NE(CL_AllocSkelMemory(CL_SKEL_MEMORY_USABLE), nullptr);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(CL_AllocSkeleton(m_obj, 1, &again), 1);
            EXPECT_EQ(again, nullptr);
        }
    }
    EXPECT_EQ(prints.Count("WARNING: CL_SKEL_MEMORY_SIZE exceeded - not calculating skeleton\n"), 2);
}
