#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/g_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dobj.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "xanim/dobj_utils.h"
#include "xanim/xmodel_utils.h"
#include "xanim_pose_test_support.h"

namespace {

// Bones of the "man" model, all boxes of +-4 but tiny's, along x: mitten -60 (under hand), tiny
// -40, hand -20, shield 0, head 20 (turned 90 degrees about z).
enum : int { kRoot, kHand, kShield, kHead, kTiny, kMitten, kBones };
enum : uint8_t { kHandClass = 1, kShieldClass, kHeadClass, kTinyClass, kMittenClass, kGunClass };

constexpr float kStart[3] = {-100.0f, 0.0f, 0.0f};
constexpr float kEnd[3] = {100.0f, 0.0f, 0.0f};

// Entry fraction of a box of +-4 centred at x on the segment from -100 to 100.
constexpr float EntryAt(float x)
{
    return (x - 4.0f + 100.0f) / 200.0f;
}

class DObjTraceTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        m_man.NameBones({"root", "hand", "shield", "head", "tiny", "mitten"}, 1, {0, 0, 0, 0, 1});
        m_man.Local(kHand, {0, 0, 0, 32767}, {-20, 0, 0});
        m_man.Local(kShield, {0, 0, 0, 32767}, {0, 0, 0});
        m_man.Local(kHead, {0, 0, 23170, 23170}, {20, 0, 0});
        m_man.Local(kTiny, {0, 0, 0, 32767}, {-40, 0, 0});
        m_man.Local(kMitten, {0, 0, 0, 32767}, {-40, 0, 0});
        m_man.Box(kRoot, {-4, -4, -4}, {4, 4, 4});
        m_man.Box(kHand, {-4, -4, -4}, {4, 4, 4}, kHandClass);
        m_man.Box(kShield, {-4, -4, -4}, {4, 4, 4}, kShieldClass);
        m_man.Box(kHead, {-4, -4, -4}, {4, 4, 4}, kHeadClass);
        const float h = std::sqrt(1.3f); // radius squared 3.9
        m_man.Box(kTiny, {-h, -h, -h}, {h, h, h}, kTinyClass);
        m_man.Box(kMitten, {-4, -4, -4}, {4, 4, 4}, kMittenClass);
        // The shield's triangles face -x at its box's near face.
        m_man.Surface(XModelQuadSurface({-4, 4, -4}, {-4, -4, -4}, {-4, -4, 4}, {-4, 4, 4}, kShield), 1, 0x40);
    }
    void TearDown() override
    {
        m_man.ReleaseNames();
        m_gun.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    static DObjModel Entry(InMemoryModel &model)
    {
        DObjModel entry = {};
        entry.model = model.Get();
        return entry;
    }
    // The entity layer's steps: the bones the test reads, their skeleton, the trace.
    DObjTrace Trace(DObj *obj, const uint8_t *map, const float *start = kStart, const float *end = kEnd,
                    float fraction = 1.0f)
    {
        PartBits bits;
        DObjTracelinePartBits(obj, bits.data());
        Skel(obj, ++m_time);
        DObjCalcSkel(obj, bits.data());
        DObjTrace trace;
        memset(&trace, 0x55, sizeof(trace));
        trace.fraction = fraction;
        DObjTraceline(obj, start, end, map, &trace);
        return trace;
    }

    InMemoryModel m_man{kBones, "man"};
    InMemoryModel m_gun{1, "gun"};
    int m_time = 0;
};

void ExpectHit(const DObjTrace &trace, int partIndex, float fraction, uint16_t partGroup, const float *normal)
{
    EXPECT_EQ(trace.partIndex, partIndex);
    EXPECT_NEAR(trace.fraction, fraction, 1e-5f);
    EXPECT_EQ(trace.partGroup, partGroup);
    EXPECT_EQ(trace.sflags, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(trace.normal[i], normal[i], 1e-5f) << i;
}

const float kFacingStart[3] = {-1.0f, 0.0f, 0.0f};

} // namespace

TEST_F(DObjTraceTest, PrioritiesRankTheBonesOnTheSegment)
{
    struct Case {
        const char *name;
        uint8_t hand, shield, head, tiny, mitten;
        bool triangles;
        int hidden; // a bone hidden in the instance, -1 none
        int expectBone;
        float expectFraction;
        uint8_t expectGroup;
    } cases[] = {
        {"a head behind a hand wins", 3, 0, 5, 0, 0, true, -1, kHead, EntryAt(20), kHeadClass},
        {"equal priorities: the nearer", 5, 0, 5, 0, 0, true, -1, kHand, EntryAt(-20), kHandClass},
        {"a blocking part in front of the head", 0, 102, 5, 0, 0, true, -1, kShield, EntryAt(0), kShieldClass},
        {"a blocking part confirmed by triangles", 0, 101, 5, 0, 0, true, -1, kShield, EntryAt(0), kShieldClass},
        {"a blocking part whose triangles miss", 0, 101, 5, 0, 0, false, -1, kHead, EntryAt(20), kHeadClass},
        {"a bone of radius below 2", 0, 0, 0, 9, 0, true, -1, TRACE_PART_INDEX_NONE, 1.0f, 0},
        {"a hidden head", 3, 0, 5, 0, 0, true, kHead, kHand, EntryAt(-20), kHandClass},
        {"a bone inheriting its parent's class", 4, 0, 0, 0, 1, true, -1, kMitten, EntryAt(-60), kHandClass},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t map[256] = {};
        map[kHandClass] = c.hand;
        map[kShieldClass] = c.shield;
        map[kHeadClass] = c.head;
        map[kTinyClass] = c.tiny;
        map[kMittenClass] = c.mitten;
        m_man.Get()->collLod = c.triangles ? 0 : -1;
        DObj *obj = Compose({Entry(m_man)});
        PartBits hidden = c.hidden >= 0 ? Bits({c.hidden}) : PartBits{};
        DObjSetHidePartBits(obj, hidden.data());
        const DObjTrace trace = Trace(obj, map);
        if (c.expectBone == TRACE_PART_INDEX_NONE) {
            const float none[3] = {0, 0, 0};
            ExpectHit(trace, TRACE_PART_INDEX_NONE, 1.0f, 0, none);
            continue;
        }
        // Every box is entered through the face toward the start, the turned head's too.
        ExpectHit(trace, c.expectBone, c.expectFraction, c.expectGroup, kFacingStart);
        EXPECT_EQ(trace.modelIndex, 0);
        EXPECT_EQ(trace.partName, m_man.Names()[c.expectBone]);
    }
}

TEST_F(DObjTraceTest, SegmentsInsideABoxOrOfNoLength)
{
    uint8_t map[256] = {};
    map[kHeadClass] = 5;
    DObj *obj = Compose({Entry(m_man)});
    // Inside the head's box heading toward the origin: fraction 0 and a horizontal normal.
    const float inside[3] = {22.0f, 1.0f, 0.0f};
    const float toward[3] = {21.0f, 1.0f, 1.0f};
    const DObjTrace in = Trace(obj, map, inside, toward);
    const float outward[3] = {22.0f / std::sqrt(485.0f), 1.0f / std::sqrt(485.0f), 0.0f};
    ExpectHit(in, kHead, 0.0f, kHeadClass, outward);
    const DObjTrace away = Trace(obj, map, toward, inside);
    const float none[3] = {0, 0, 0};
    ExpectHit(away, TRACE_PART_INDEX_NONE, 1.0f, 0, none);
    // A zero-length segment clears the part fields and keeps the fraction.
    const DObjTrace still = Trace(obj, map, inside, inside, 0.7f);
    EXPECT_EQ(still.fraction, 0.7f);
    EXPECT_EQ(still.partIndex, TRACE_PART_INDEX_NONE);
    EXPECT_EQ(still.modelIndex, 0);
    EXPECT_EQ(still.partName, 0);
}

TEST_F(DObjTraceTest, ModelsThatIgnoreCollisionStillPassTheirClasses)
{
    // The gun hangs on the hand and takes the hand's class; the man takes no traces.
    m_gun.NameBones({"gun_root"});
    m_gun.Box(0, {-4, -4, -4}, {4, 4, 4}, kGunClass);
    DObjModel man = Entry(m_man);
    man.ignoreCollision = 1;
    DObjModel gun = Entry(m_gun);
    gun.boneName = static_cast<uint16_t>(Intern("hand"));
    DObj *obj = Compose({man, gun});
    uint8_t map[256] = {};
    map[kHandClass] = 3;
    map[kHeadClass] = 5;
    map[kGunClass] = 1;
    PartBits bits;
    DObjTracelinePartBits(obj, bits.data());
    EXPECT_EQ(bits, Bits({kRoot, kHand, kBones})) << "the gun and its ancestors";
    const DObjTrace trace = Trace(obj, map);
    ExpectHit(trace, 0, EntryAt(-20), kHandClass, kFacingStart);
    EXPECT_EQ(trace.modelIndex, 1);
}

TEST_F(DObjTraceTest, GeometryTracesHitTheTrianglesOfPosedBones)
{
    DObj *obj = Compose({Entry(m_man)});
    EXPECT_TRUE(DObjHasContents(obj, 1));
    EXPECT_FALSE(DObjHasContents(obj, 2));
    EXPECT_EQ(DObjGetContents(obj), 1);
    EXPECT_FALSE(DObjHasPhysCollmap(obj));
    EXPECT_EQ(DObjGetPhysCollmap(obj), nullptr);
    PartBits bits;
    DObjGeomTracelinePartBits(obj, 1, bits.data());
    EXPECT_EQ(bits, Bits({kRoot, kShield}));
    Skel(obj);
    DObjCalcSkel(obj, bits.data());
    DObjTrace trace;
    memset(&trace, 0x55, sizeof(trace));
    trace.fraction = 1.0f;
    DObjGeomTraceline(obj, kStart, kEnd, 1, &trace);
    EXPECT_EQ(trace.partIndex, kShield);
    EXPECT_EQ(trace.partName, m_man.Names()[kShield]);
    EXPECT_EQ(trace.partGroup, 0);
    EXPECT_EQ(trace.sflags, 0x40);
    // The triangles' fraction stops 0.125 short of the plane.
    EXPECT_NEAR(trace.fraction, (96.0f - 0.125f) / 200.0f, 1e-5f);
    EXPECT_EQ(trace.normal[0], -1.0f);
}

namespace {

// The fixture model from files: tag_upper (class 1) 32 above tag_origin, boxes of +-8; an
// animation slides tag_upper 40 along y over one second. The instance is the server's model
// instance of a linked entity at (100, 0, 0) whose hit locations come from its hit boxes.
class DObjTraceFilesTest : public XAnimPoseTest {
protected:
    static constexpr int kEntity = 5;

    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        Write("xmodelparts/twobone_parts",
              XModelPartsWriter().Root("tag_origin").Bone("tag_upper", 0, {0, 0, 32}, {0, 0, 0}, 1).Bytes());
        Write("xmodel/twobone", XModelFixture::TwoBoneModel().Bytes());
        std::vector<std::array<uint16_t, 3>> keys;
        for (int k = 0; k <= 10; ++k)
            keys.push_back({0, static_cast<uint16_t>(4 * k), 0});
        Load("sway", XAnimFileWriter().Frames(11).Framerate(10).Part(
                         {"tag_upper", XAnimRotKeys::None(), XAnimTransKeys::Keys(true, {0, 0, 0}, {0, 255, 0}, keys)}));
        Com_InitDObj();
        m_savedEntities = sv.gentities;
        m_savedEntitySize = sv.gentitySize;
        sv.gentities = m_entities;
        sv.gentitySize = sizeof(game_entity_t);
        game_entity_t *ent = &m_entities[kEntity];
        ent->s.number = kEntity;
        ent->r.inuse = 1;
        ent->r.svFlags = 0x2;
        ent->r.contents = 0x2000001;
        ent->r.currentOrigin[0] = 100.0f;
        m_map[1] = 5;
    }
    void TearDown() override
    {
        Com_SafeServerDObjFree(kEntity);
        Com_ShutdownDObj();
        sv.gentities = m_savedEntities;
        sv.gentitySize = m_savedEntitySize;
        for (XAnimTree *tree : m_trees)
            XAnimFreeTree(tree, XAnimTestTreeFree);
        XAnimPoseTest::TearDown();
    }
    DObj *ServerObject(XModel *model, XAnim_s *anims)
    {
        m_trees.push_back(XAnimCreateTree(anims, XAnimTestTreeAlloc));
        DObjModel dobjModel = {};
        dobjModel.model = model;
        return Com_ServerDObjCreate(&dobjModel, 1, m_trees.back(), kEntity);
    }
    // A bullet along x at the height of tag_upper through the linked entity.
    TraceResults Bullet(float y, float z = 32.0f, int contentmask = 0x2000000)
    {
        pointtrace_t clip = {};
        const float start[3] = {50.0f, y, z};
        const float end[3] = {150.0f, y, z};
        memcpy(clip.extents.start, start, sizeof(start));
        memcpy(clip.extents.end, end, sizeof(end));
        CM_CalcTraceExtents(&clip.extents);
        clip.contentmask = contentmask;
        clip.hitLocations = 1;
        clip.priorityMap = m_map;
        TraceResults results = {};
        results.fraction = 1.0f;
        results.partIndex = TRACE_PART_INDEX_NONE;
        SV_PointTraceToEntity(&clip, &sv.svEntities[kEntity], &results);
        return results;
    }

    game_entity_t m_entities[8] = {};
    game_entity_t *m_savedEntities = nullptr;
    int32_t m_savedEntitySize = 0;
    std::vector<XAnimTree *> m_trees;
    uint8_t m_map[256] = {};
};

} // namespace

TEST_F(DObjTraceFilesTest, ABulletHitsTheBoneWhereTheAnimationPutsIt)
{
    XModel *model = XModelPrecache("twobone", XModelTestAlloc, XModelTestAllocColl);
    ASSERT_FALSE(XModelBad(model));
    DObj *obj = ServerObject(model, FlatList({"sway"}));
    XAnimSetGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    // A server frame: the skeletons of the last one go, the animation advances 0.05 s.
    const auto serverFrame = [&] {
        SV_ResetSkelCache();
        XAnimUpdateWeightsObj(obj, 0.05f);
        XAnimUpdateTimeObj(obj, 0.05f, false);
    };

    SV_ResetSkelCache();
    TraceResults hit = Bullet(0.0f);
    EXPECT_EQ(hit.partIndex, 1);
    EXPECT_NEAR(hit.fraction, 0.42f, 1e-5f);
    EXPECT_EQ(hit.normal[0], -1.0f);
    EXPECT_EQ(hit.hitType, TRACE_HITTYPE_ENTITY);
    EXPECT_EQ(hit.hitId, kEntity);
    EXPECT_EQ(hit.contents, 0x2000001u);
    EXPECT_EQ(Bullet(12.0f).partIndex, TRACE_PART_INDEX_NONE) << "the bone has not moved yet";
    for (int i = 0; i < 6; ++i)
        serverFrame();
    // Six frames of 0.05 s: 0.3 of the animation, 12 units along y.
    EXPECT_NEAR(XAnimGetTime(obj->tree, 1), 0.3f, 1e-6f);
    hit = Bullet(12.0f);
    EXPECT_EQ(hit.partIndex, 1);
    EXPECT_EQ(hit.partName, model->boneNames[1]);
    EXPECT_EQ(hit.partGroup, 1);
    EXPECT_EQ(Bullet(-6.0f).partIndex, TRACE_PART_INDEX_NONE) << "the old place is empty";
    EXPECT_EQ(Bullet(19.0f).partIndex, 1);

    // Turned a quarter about z, the entity holds tag_upper 12 units along -x of the world: the
    // normal comes back into the world.
    m_entities[kEntity].r.currentAngles[1] = 90.0f;
    SV_ResetSkelCache();
    hit = Bullet(0.0f);
    EXPECT_EQ(hit.partIndex, 1);
    EXPECT_NEAR(hit.normal[0], -1.0f, 1e-6f);
    EXPECT_NEAR(hit.fraction, (88.0f - 8.0f - 50.0f) / 100.0f, 1e-5f);

    // Hit locations from the triangles, for a mask the models' contents meet: each bone's quad
    // 8 units before it along x, tag_upper's where the animation has moved it (12 along y).
    m_entities[kEntity].r.svFlags = 0x4;
    m_entities[kEntity].r.currentAngles[1] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        m_entities[kEntity].r.absmin[i] = m_entities[kEntity].r.currentOrigin[i] - 64.0f;
        m_entities[kEntity].r.absmax[i] = m_entities[kEntity].r.currentOrigin[i] + 64.0f;
    }
    SV_ResetSkelCache();
    EXPECT_EQ(Bullet(0.0f, 8.0f).partIndex, TRACE_PART_INDEX_NONE) << "the models hold no such contents";
    hit = Bullet(0.0f, 8.0f, 1);
    EXPECT_EQ(hit.partIndex, 0);
    // The triangles stop 0.125 short of their plane.
    EXPECT_NEAR(hit.fraction, (42.0f - 0.125f) / 100.0f, 1e-5f);
    EXPECT_EQ(hit.normal[0], -1.0f);
    EXPECT_EQ(hit.partGroup, 0);
    EXPECT_EQ(Bullet(12.0f, 40.0f, 1).partIndex, 1);
    EXPECT_EQ(Bullet(0.0f, 40.0f, 1).partIndex, TRACE_PART_INDEX_NONE);
}
