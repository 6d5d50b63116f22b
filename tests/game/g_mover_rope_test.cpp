// The ropes hanging from game entities: which rope (counted among ropes only) an entity holds,
// and the detach that drops the first such rope's joint.
#include <gtest/gtest.h>

#include <vector>

#include "DynEntity/dynent_constraints.h"
#include "game/g_mover.h"
#include "qcommon/cm_local.h"

namespace {

class MoverRopeTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedCount = cm.numConstraints;
        m_savedConstraints = cm.constraints;
        m_constraints.resize(5);
        for (DynEntityConstraint &c : m_constraints) {
            c = {};
            c.type = CONSTRAINT_ROPE;
            // With -1 at both ends an entry belongs to no entity until Hang() names one; a zero
            // left here would read as entity 0.
            c.targetIndex1 = c.targetIndex2 = -1;
        }
        // A hinge on entity 40 first, then ropes: world to world, from entity 40 at its second
        // end, from entity 40 at its first end, from entity 41.
        m_constraints[0].type = CONSTRAINT_HINGE;
        Hang(m_constraints[0], 1, 40);
        Hang(m_constraints[2], 2, 40);
        Hang(m_constraints[3], 1, 40);
        Hang(m_constraints[4], 1, 41);
        cm.constraints = m_constraints.data();
        cm.numConstraints = static_cast<uint32_t>(m_constraints.size());
    }
    void TearDown() override
    {
        cm.constraints = m_savedConstraints;
        cm.numConstraints = m_savedCount;
    }
    static void Hang(DynEntityConstraint &c, int end, int entnum)
    {
        (end == 1 ? c.targetKind1 : c.targetKind2) = DYNENT_CONSTRAINT_END_SCRIPT;
        (end == 1 ? c.targetIndex1 : c.targetIndex2) = entnum;
    }

    std::vector<DynEntityConstraint> m_constraints;
    uint32_t m_savedCount = 0;
    DynEntityConstraint *m_savedConstraints = nullptr;
};

TEST_F(MoverRopeTest, AnEntitysRopeIsNumberedAmongTheRopesOnly)
{
    // Entity 40 is first found at array index 2. The hinge at index 0 drops out of the count,
    // which leaves the world rope as 0 and this one as 1.
    EXPECT_EQ(1, G_RopeIndexForEntity(40)) << "the hinge is not counted; the world rope is rope 0";
    EXPECT_EQ(3, G_RopeIndexForEntity(41));
    EXPECT_EQ(-1, G_RopeIndexForEntity(42));
    // The number 40 stays in place and just the kind changes, so the search must go on to array
    // index 3, which is rope 2.
    m_constraints[2].targetKind2 = DYNENT_CONSTRAINT_END_DYNENT;
    EXPECT_EQ(2, G_RopeIndexForEntity(40)) << "a dynent end with the same number is no entity";
}

TEST_F(MoverRopeTest, DetachClearsTheFirstRopeOfTheEntityOnly)
{
    // CONSTRAINT_IN_PROGRESS serves as a non-null marker, so that a cleared handle shows up as
    // nullptr.
    m_constraints[0].handle = CONSTRAINT_IN_PROGRESS;
    m_constraints[2].handle = CONSTRAINT_IN_PROGRESS;
    m_constraints[3].handle = CONSTRAINT_IN_PROGRESS;
    m_constraints[4].handle = CONSTRAINT_IN_PROGRESS;
    G_DetachEntityRopes(40);
    EXPECT_EQ(CONSTRAINT_IN_PROGRESS, m_constraints[0].handle) << "not a rope";
    EXPECT_EQ(nullptr, m_constraints[2].handle);
    EXPECT_EQ(CONSTRAINT_IN_PROGRESS, m_constraints[3].handle) << "only the first rope of the entity";
    EXPECT_EQ(CONSTRAINT_IN_PROGRESS, m_constraints[4].handle);
    // Rope 1 already has a null handle, yet it is still the first match; the call must not move on
    // to the next one.
    G_DetachEntityRopes(40);
    EXPECT_EQ(CONSTRAINT_IN_PROGRESS, m_constraints[3].handle) << "the first rope stays the one detached";
    G_DetachEntityRopes(99);
    EXPECT_EQ(CONSTRAINT_IN_PROGRESS, m_constraints[4].handle);
}

} // namespace
