#pragma once
// Posing tests: objects over in-memory models with their weights set at once, a skeleton buffer
// per object filled with a marker value, part bit sets from bone lists, and the quaternion
// product the checks compare with.
#include <array>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <vector>

#include "xanim/dobj_skel.h"
#include "xanim_test_support.h"

using PartBits = std::array<uint32_t, DOBJ_PART_BITS_WORDS>;

inline PartBits Bits(std::initializer_list<int> bones)
{
    PartBits bits = {};
    for (int bone : bones)
        DObjPartBitsSet(bits.data(), bone);
    return bits;
}

inline PartBits AllBits(int numBones)
{
    PartBits bits = {};
    for (int bone = 0; bone < numBones; ++bone)
        DObjPartBitsSet(bits.data(), bone);
    return bits;
}

// Hamilton product a * b (x, y, z, w).
inline std::array<float, 4> QuatMul(const float *a, const float *b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The bytes 0x77 make every float of an unwritten matrix 5.0e33.
inline bool Unwritten(const DObjAnimMat &mat)
{
    DObjAnimMat marker;
    memset(&marker, 0x77, sizeof(marker));
    return !memcmp(&mat, &marker, sizeof(mat));
}

class XAnimPoseTest : public XAnimTest {
protected:
    // Sets the anim's weight (and goal) at once, creating its info.
    static void Weigh(DObj *obj, unsigned int animIndex, float weight)
    {
        XAnimSetGoalWeightNoParents(obj, animIndex, weight, 0.0f, 1.0f, 0, 0, false, -1);
    }
    static XAnimState *StateOf(const DObj *obj, unsigned int animIndex)
    {
        const unsigned int info = XAnimFindInfo(obj->tree, animIndex);
        return info ? &g_xAnimInfo[info].state : nullptr;
    }
    // A fresh skeleton of the time stamp in a buffer of the object's own.
    DObjAnimMat *Skel(DObj *obj, int timeStamp = 1)
    {
        m_buffers.emplace_back(obj->numBones);
        memset(m_buffers.back().data(), 0x77, m_buffers.back().size() * sizeof(DObjAnimMat));
        DObjSkelClearAll(obj);
        EXPECT_FALSE(DObjSkelExists(obj, timeStamp));
        DObjCreateSkel(obj, m_buffers.back().data(), timeStamp);
        return m_buffers.back().data();
    }
    // An object of several models; freed at the end.
    DObj *Compose(const std::vector<DObjModel> &models, XAnim_s *anims = nullptr)
    {
        DObj *obj = new DObj();
        memset(obj, 0, sizeof(*obj));
        XAnimTree *tree = anims ? XAnimCreateTree(anims, XAnimTestTreeAlloc) : nullptr;
        DObjCreate(models.data(), static_cast<int>(models.size()), tree, obj, 1, true, false, -1);
        m_composed.push_back(obj);
        return obj;
    }
    void TearDown() override
    {
        for (DObj *obj : m_composed)
            FreeObject(obj);
        m_composed.clear();
        XAnimTest::TearDown();
    }

    std::deque<std::vector<DObjAnimMat>> m_buffers;
    std::vector<DObj *> m_composed;
};
