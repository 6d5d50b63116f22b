// The client entity collision tree and the area query over it: sectors split only boxes longer
// than 512 units, a full pool leaves entities where they are, emptied branches return to the
// pool, and area queries meet exactly the entities a brute-force scan finds, in walk order.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "support/bsp_writer.h"
#include "support/engine_test_env.h"
#include "universal/com_vector.h"

namespace {

class CgCollTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
    }
    void TearDown() override
    {
        CG_FreeLocalClientRecords();
        m_scope.reset();
    }
    // The room map with its world model given as mins..maxs (the collision load widens it by 1).
    void Load(const BspVec3 &mins, const BspVec3 &maxs)
    {
        BspMapBuilder map = BspMapBuilder::Room();
        Vec3Copy(mins.data(), map.models[0].mins);
        Vec3Copy(maxs.data(), map.models[0].maxs);
        m_scope.emplace();
        m_scope->LoadMap(map.Write());
        CG_ClearEntityCollWorld(0);
    }
    // A brush entity of the crate's contents with the given world box, filed in the tree.
    static void Link(int entityNum, const vec3_t mins, const vec3_t maxs)
    {
        centity_t *cent = CG_GetEntity(0, entityNum);
        cent->nextState.number = entityNum;
        cent->nextState.solid = CG_SOLID_BMODEL;
        cent->nextState.index = 1;
        Vec3Copy(mins, cent->pose.absMin);
        Vec3Copy(maxs, cent->pose.absMax);
        CG_LinkEntityColl(0, entityNum, mins, maxs);
    }
    static void LinkAt(int entityNum, float x, float y, float half = 4.0f)
    {
        const vec3_t mins = {x - half, y - half, 0.0f};
        const vec3_t maxs = {x + half, y + half, 8.0f};
        Link(entityNum, mins, maxs);
    }
    static int SectorOf(int entityNum) { return CG_GetCollNode(0, entityNum)->sector; }
    static int SectorsInUse()
    {
        int free = 0;
        for (int s = CG_GetCollWorld(0)->freeHead; s; s = CG_GetCollSector(0, s)->tree.parent)
            ++free;
        return CG_COLL_SECTORS - 2 - free;
    }
    // Every filed entity is in its sector's list once, lists ascend, and sectors in use hang
    // under the root.
    static void ExpectConsistent()
    {
        std::vector<int> seen(CG_COLL_NODES, 0);
        std::vector<int> stack = {CG_COLL_ROOT_SECTOR};
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            const CgEntCollSector *sector = CG_GetCollSector(0, s);
            int last = -1;
            for (int link = sector->entListHead; link; link = CG_GetCollNode(0, link - 1)->nextEntInSector) {
                ASSERT_GT(link - 1, last) << "sector " << s;
                last = link - 1;
                EXPECT_EQ(SectorOf(last), s);
                ++seen[last];
            }
            for (int side = 0; side < 2; ++side) {
                if (const int child = sector->tree.child[side]) {
                    EXPECT_EQ(CG_GetCollSector(0, child)->tree.parent, s);
                    stack.push_back(child);
                }
            }
        }
        for (int e = 0; e < CG_COLL_NODES; ++e)
            EXPECT_EQ(seen[e], SectorOf(e) ? 1 : 0) << "entity " << e;
    }
    static std::vector<int> BruteForce(const vec3_t mins, const vec3_t maxs, int mask)
    {
        std::vector<int> found;
        for (int e = 0; e < CG_COLL_NODES; ++e) {
            if (!SectorOf(e))
                continue;
            const centity_t *cent = CG_GetEntity(0, e);
            if (!(CG_GetEntityContents(cent) & mask))
                continue;
            bool touches = true;
            for (int i = 0; i < 3; ++i)
                touches = touches && mins[i] <= cent->pose.absMax[i] && cent->pose.absMin[i] <= maxs[i];
            if (touches)
                found.push_back(e);
        }
        return found;
    }

    std::optional<BspLoadScope> m_scope;
};

} // namespace

TEST_F(CgCollTreeTest, TheRootSplitsTheLongerSideAndYOnEqualSides)
{
    struct Case {
        BspVec3 mins, maxs;
        int axis;
        float dist;
    } cases[] = {
        {{-1023, -99, 0}, {1023, 99, 10}, 0, 0.0f},
        {{-99, -1023, 0}, {99, 1023, 10}, 1, 0.0f},
        {{-1023, -1023, 0}, {1023, 1023, 10}, 1, 0.0f},
        {{0, 99, 0}, {2046, 299, 10}, 0, 1023.0f},
    };
    for (const Case &c : cases) {
        Load(c.mins, c.maxs);
        const CgEntCollTree &root = CG_GetCollSector(0, CG_COLL_ROOT_SECTOR)->tree;
        EXPECT_EQ(root.axis, c.axis);
        EXPECT_EQ(root.dist, c.dist);
        EXPECT_EQ(CG_GetCollWorld(0)->freeHead, 2);
        m_scope.reset();
    }
}

// The half of the map above the root plane is 512 units long or a little more.
TEST_F(CgCollTreeTest, ABoxOf512UnitsIsNotSplitAndOneOf5120001Is)
{
    Load({-511, -99, 0}, {511, 99, 10});
    LinkAt(7, 100.0f, 0.0f);
    EXPECT_EQ(SectorOf(7), CG_COLL_ROOT_SECTOR);
    EXPECT_EQ(SectorsInUse(), 0);
    m_scope.reset();

    Load({-511.0001f, -99, 0}, {511.0001f, 99, 10});
    LinkAt(7, 100.0f, 0.0f);
    EXPECT_EQ(SectorOf(7), 2);
    const CgEntCollTree &child = CG_GetCollSector(0, 2)->tree;
    EXPECT_EQ(child.axis, 0);
    EXPECT_NEAR(child.dist, 256.0f, 1e-3f);
    EXPECT_EQ(CG_GetCollSector(0, CG_COLL_ROOT_SECTOR)->tree.child[0], 2);
    ExpectConsistent();
}

TEST_F(CgCollTreeTest, EntitiesOnAPlaneStayAndMovedEntitiesLeaveEmptyBranchesToThePool)
{
    Load({-4095, -1023, 0}, {4095, 1023, 10});
    // Touching the root plane x = 0 from either side straddles it.
    const vec3_t touchMins = {0.0f, 0.0f, 0.0f}, touchMaxs = {8.0f, 8.0f, 8.0f};
    Link(3, touchMins, touchMaxs);
    const vec3_t belowMins = {-8.0f, 0.0f, 0.0f}, belowMaxs = {0.0f, 8.0f, 8.0f};
    Link(2, belowMins, belowMaxs);
    EXPECT_EQ(SectorOf(3), CG_COLL_ROOT_SECTOR);
    EXPECT_EQ(SectorOf(2), CG_COLL_ROOT_SECTOR);
    // Linked in descending order, met in ascending order.
    EXPECT_EQ(CG_GetCollSector(0, CG_COLL_ROOT_SECTOR)->entListHead, 3);

    LinkAt(9, 3000.0f, 500.0f);
    LinkAt(9, 3000.0f, 600.0f);
    LinkAt(9, 3100.0f, 700.0f);
    const int deep = SectorOf(9);
    EXPECT_NE(deep, CG_COLL_ROOT_SECTOR);
    EXPECT_GT(SectorsInUse(), 0);
    ExpectConsistent();
    // Into the other half of the map: its old chain is freed and the descent starts again.
    LinkAt(9, -3000.0f, -500.0f);
    EXPECT_NE(SectorOf(9), CG_COLL_ROOT_SECTOR);
    EXPECT_EQ(CG_GetCollSector(0, CG_COLL_ROOT_SECTOR)->tree.child[0], 0);
    EXPECT_EQ(SectorsInUse(), 1);
    ExpectConsistent();

    CG_UnlinkEntityColl(0, 9);
    CG_UnlinkEntityColl(0, 9);
    EXPECT_EQ(SectorOf(9), 0);
    EXPECT_EQ(SectorsInUse(), 0);
    const CgEntCollTree &root = CG_GetCollSector(0, CG_COLL_ROOT_SECTOR)->tree;
    EXPECT_EQ(root.child[0] | root.child[1], 0);
    ExpectConsistent();
}

TEST_F(CgCollTreeTest, WithThePoolUsedUpEntitiesStayPutAndQueriesStayExact)
{
    Load({-131071, -131071, 0}, {131071, 131071, 10});
    BspRandom random(7);
    int entity = 0;
    while (CG_GetCollWorld(0)->freeHead && entity < CG_COLL_NODES)
        LinkAt(entity++, random.Range(-130000.0f, 130000.0f), random.Range(-130000.0f, 130000.0f));
    ASSERT_EQ(CG_GetCollWorld(0)->freeHead, 0) << "after " << entity << " entities";
    EXPECT_EQ(SectorsInUse(), CG_COLL_SECTORS - 2);
    std::vector<int> before(CG_COLL_NODES);
    for (int e = 0; e < CG_COLL_NODES; ++e)
        before[e] = SectorOf(e);
    // Linking again where they are, and adding more, moves nobody and takes no sector.
    for (int e = 0; e < entity; ++e)
        Link(e, CG_GetEntity(0, e)->pose.absMin, CG_GetEntity(0, e)->pose.absMax);
    for (int e = entity; e < std::min(entity + 50, static_cast<int>(CG_COLL_NODES)); ++e)
        LinkAt(e, random.Range(-130000.0f, 130000.0f), random.Range(-130000.0f, 130000.0f));
    for (int e = 0; e < entity; ++e)
        EXPECT_EQ(SectorOf(e), before[e]) << e;
    ExpectConsistent();

    for (int i = 0; i < 200; ++i) {
        vec3_t mins = {random.Range(-131072.0f, 131072.0f), random.Range(-131072.0f, 131072.0f), -4.0f};
        vec3_t maxs = {mins[0] + random.Range(0.0f, 40000.0f), mins[1] + random.Range(0.0f, 40000.0f), 4.0f};
        std::vector<int> list(CG_COLL_NODES);
        const int count = CG_AreaEntities(mins, maxs, list.data(), CG_COLL_NODES, 1);
        std::vector<int> sorted(list.begin(), list.begin() + count);
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, BruteForce(mins, maxs, 1)) << "box " << i;
        EXPECT_EQ(CG_AreaEntities(mins, maxs, list.data(), CG_COLL_NODES, 2), 0);
    }
}

TEST_F(CgCollTreeTest, AFullListKeepsTheFirstEntitiesInWalkOrder)
{
    Load({-8191, -8191, 0}, {8191, 8191, 10});
    BspRandom random(11);
    for (int e = 0; e < 400; ++e)
        LinkAt(e, random.Range(-8000.0f, 8000.0f), random.Range(-8000.0f, 8000.0f), random.Range(1.0f, 600.0f));
    const vec3_t mins = {-6000.0f, -6000.0f, 0.0f}, maxs = {6000.0f, 6000.0f, 0.0f};
    std::vector<int> all(CG_COLL_NODES);
    const int total = CG_AreaEntities(mins, maxs, all.data(), CG_COLL_NODES, -1);
    ASSERT_GT(total, 100);
    EXPECT_EQ(static_cast<size_t>(total), BruteForce(mins, maxs, -1).size());
    // The walk: a sector's own entities ascending, then its upper side, then its lower side.
    for (int limit : {1, 17, total - 1}) {
        std::vector<int> part(limit);
        ASSERT_EQ(CG_AreaEntities(mins, maxs, part.data(), limit, -1), limit);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin())) << limit;
    }
    const std::set<int> distinct(all.begin(), all.begin() + total);
    EXPECT_EQ(static_cast<int>(distinct.size()), total);
}

// A flat box on a split plane walks only the path down to that sector.
TEST_F(CgCollTreeTest, AFlatQueryOnASplitPlaneWalksNeitherChild)
{
    Load({-4095, -1023, 0}, {4095, 1023, 10});
    LinkAt(1, 1000.0f, 0.0f);
    LinkAt(2, -1000.0f, 0.0f);
    const vec3_t touchMins = {-4.0f, -4.0f, 0.0f}, touchMaxs = {4.0f, 4.0f, 8.0f};
    Link(5, touchMins, touchMaxs);
    ASSERT_NE(SectorOf(1), CG_COLL_ROOT_SECTOR);
    ASSERT_NE(SectorOf(2), CG_COLL_ROOT_SECTOR);
    const vec3_t mins = {0.0f, -5000.0f, -5000.0f}, maxs = {0.0f, 5000.0f, 5000.0f};
    int list[8];
    ASSERT_EQ(CG_AreaEntities(mins, maxs, list, 8, -1), 1);
    EXPECT_EQ(list[0], 5);
}
