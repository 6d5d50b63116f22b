/*
 * Checks the store of impact marks: which impacts make a mark, where it goes in its list, which
 * mark gives way when the store is full, and what frees marks again. Marks come in through
 * FX_ImpactMark against walls placed by the fixture, through FxTest_AddMark straight into the
 * store, or through FX_AddMarkFromFragments with hand-made triangles. The tests then read the
 * slots and list heads directly, and many finish with FxTest_MarksConsistent, which covers the
 * links they did not look at. FX_InitMarksSystem gives a fresh store between cases.
 */
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_test_support.h"
#include "EffectsCore/fx_system_test_support.h"
#include "qcommon/dvar_table.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

using FxMarks = FxMarksTest;

TEST_F(FxMarks, ARadiusBelowATenthMakesNoMarkAndOneOnAWallMakesOne)
{
    Walls({10.0f, 500.0f});
    const float origin[3] = {10.0f, 20.0f, 30.0f};
    Impact(origin, 0.05f);
    EXPECT_EQ(FxTest_LiveMarks(), 0);
    Impact(origin, 2.0f);
    ASSERT_EQ(FxTest_LiveMarks(), 1);
    const FxMark &mark = m_marks->marks[m_marks->firstWorldMarkHandle];
    EXPECT_EQ(mark.material, m_brushMaterial);
    EXPECT_FLOAT_EQ(mark.radius, 2.0f);
    EXPECT_EQ(mark.triCount, 2);
    EXPECT_EQ(mark.pointCount, 4);
    // A new mark is stamped as drawn in the frame before. It is not taken for one drawn in this
    // frame, nor does it look long undrawn when the store picks a mark to recycle.
    EXPECT_EQ(mark.frameCountDrawn, m_marks->frameCount - 1);

    Dvar_SetBool(fx_marks, false);
    Impact(origin, 2.0f);
    EXPECT_EQ(FxTest_LiveMarks(), 1);
    const float nan[3] = {std::nanf(""), 0.0f, 0.0f};
    // Marks are on again before the NaN calls, so that the refusal is due to the NaN and not to
    // the dvar. NaN compares false with every number, so a plain test for a radius below the limit
    // would let it through.
    Dvar_SetBool(fx_marks, true);
    Impact(nan, 2.0f);
    Impact(origin, std::nanf(""));
    EXPECT_EQ(FxTest_LiveMarks(), 1);
    // A frame quaternion of any length turns as its unit one; one of no length makes nothing.
    const uint8_t color[4] = {255, 255, 255, 255};
    const float longQuat[4] = {0.0f, 0.0f, 0.0f, 2.0f}, zeroQuat[4] = {};
    const float apart[3] = {500.0f, 0.0f, 0.0f};
    FX_ImpactMark(longQuat, 0, apart, m_brushMaterial, m_modelMaterial, 0.0f, color, 2.0f, nullptr,
                  ENTITYNUM_NONE, 0, 0, false);
    FX_ImpactMark(zeroQuat, 0, apart, m_brushMaterial, m_modelMaterial, 0.0f, color, 2.0f, nullptr,
                  ENTITYNUM_NONE, 0, 0, false);
    EXPECT_EQ(FxTest_LiveMarks(), 2);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(FxMarks, AFullStoreRecyclesAnExpiredMarkElseTheLeastRecentlyDrawn)
{
    // Fills the store so that mark i sits in slot i, which the checks below rely on. The slot
    // passed as expired gets a lifetime of 100 and the others 0; passing -1 gives no slot a
    // lifetime. The drawn stamps run from 1000 down to 951 and repeat after 50 slots, so several
    // marks tie for the oldest.
    const auto fill = [&](int expired) {
        FX_InitMarksSystem(0);
        for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
            const float origin[3] = {100.0f * static_cast<float>(i), 0.0f, 0.0f};
            FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0), nullptr,
                           i == expired ? 100 : 0, 0);
            m_marks->marks[i].frameCountDrawn = 1000 - (i % 50);
        }
        ASSERT_EQ(FxTest_LiveMarks(), FX_MARKS_LIMIT);
    };
    const float origin[3] = {-500.0f, 0.0f, 0.0f};

    fill(77);
    // Age 101 is past the lifetime of 100. The slot's stamp is 1000 - 27 = 973, well above the
    // oldest 951, so it is chosen for having expired and not for its stamp.
    m_marks->marks[77].age = 101;
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0));
    EXPECT_EQ(m_marks->marks[77].radius, 2.0f);
    EXPECT_FLOAT_EQ(m_marks->marks[77].origin[0], -500.0f) << "the expired mark was recycled";

    // Marks 49, 99, 149, 199 and 249 were drawn longest ago; 99 was allocated first of them.
    fill(-1);
    for (int i : {49, 149, 199, 249})
        m_marks->marks[i].frameCountAlloced = 5;
    // The five marks tie at the stamp 951, and the lowest frameCountAlloced decides. Slot 99 is
    // neither the first nor the last of the five, so the choice cannot come from slot order.
    m_marks->marks[99].frameCountAlloced = 3;
    FxTest_AddMark(1, origin, 2.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0));
    EXPECT_FLOAT_EQ(m_marks->marks[99].origin[0], -500.0f);
    EXPECT_EQ(FxTest_LiveMarks(), FX_MARKS_LIMIT);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(FxMarks, AnOverlappingMarkGoesToTheHeadAndALikeMarkInFrontOfItsTwin)
{
    // The list order depends on whether two material pointers are equal, so addresses that point
    // at nothing are enough here. They must not be dereferenced.
    Material *other = reinterpret_cast<Material *>(0x3000);
    const GfxMarkContext world = FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0);
    const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {100.0f, 0.0f, 0.0f}, c[3] = {200.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, a, 4.0f, world, m_brushMaterial);
    FxTest_AddMark(1, b, 4.0f, world, m_brushMaterial);
    EXPECT_EQ(FxTest_MarkList(m_marks->firstWorldMarkHandle), (std::vector<uint16_t>{1, 0})) << "in front of its twin";
    // Apart from both, another material: at the end.
    FxTest_AddMark(1, c, 4.0f, world, other);
    EXPECT_EQ(FxTest_MarkList(m_marks->firstWorldMarkHandle), (std::vector<uint16_t>{1, 0, 2}));
    const float d[3] = {-100.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, d, 4.0f, world, m_brushMaterial);
    EXPECT_EQ(FxTest_MarkList(m_marks->firstWorldMarkHandle), (std::vector<uint16_t>{3, 1, 0, 2}));
    // A third material overlapping the last mark of the list: at the head.
    Material *third = reinterpret_cast<Material *>(0x4000);
    // Centres 3 apart with radii of 4 overlap, since 4 + 4 = 8 is more than 3. The marks added
    // before are 100 apart and do not.
    const float nearC[3] = {203.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, nearC, 4.0f, world, third);
    EXPECT_EQ(FxTest_MarkList(m_marks->firstWorldMarkHandle), (std::vector<uint16_t>{4, 3, 1, 0, 2}));
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(FxMarks, TheFrameCountWrapsToOne)
{
    // One below the highest signed 32-bit value. The first call reaches that value, where adding 1
    // more would overflow, so the second call starts again at 1 and the count stays positive.
    m_marks->frameCount = 0x7FFFFFFE;
    FX_NextMarksFrame(0);
    EXPECT_EQ(m_marks->frameCount, 0x7FFFFFFF);
    FX_NextMarksFrame(0);
    EXPECT_EQ(m_marks->frameCount, 1);
}

TEST_F(FxMarks, EightWorldOrStaticModelMarksInACellBlockTheNextImpactThere)
{
    struct Case {
        uint8_t type;
        int count;
        bool blocked;
    };
    // Eight is the first count that blocks; after seven the impact still makes the eighth. Marks
    // on entities, brush, model or view model, do not count towards the limit, so eight of them
    // leave the cell open.
    const Case cases[] = {
        {MARK_MODEL_TYPE_WORLD_BRUSH, 8, true},  {MARK_MODEL_TYPE_WORLD_BRUSH, 7, false},
        {MARK_MODEL_TYPE_WORLD_MODEL, 8, true},  {MARK_MODEL_TYPE_ENT_BRUSH, 8, false},
        {MARK_MODEL_TYPE_ENT_MODEL, 8, false},   {MARK_MODEL_TYPE_ENT_MODEL | MARK_MODEL_VIEWMODEL, 8, false},
    };
    Walls({55.0f, 61.0f});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " count " << c.count);
        FX_InitMarksSystem(0);
        for (int i = 0; i < c.count; ++i) {
            // One 20-unit cell: 40..60 on every axis.
            const float origin[3] = {41.0f + 2.0f * static_cast<float>(i), 45.0f, 59.0f};
            // With i at most 7, x runs from 41 to 55, and a radius of 0.5 keeps the marks inside
            // the cell. The impact at 55 falls in the same cell, while 61 belongs to the next one,
            // 60 to 80.
            FxTest_AddMark(1, origin, 0.5f, FxTest_Context(c.type, 3));
        }
        const float impact[3] = {55.0f, 55.0f, 55.0f};
        // Rebuilt after the marks were added and before the impact, so that the grid holds them
        // when the cell is checked.
        RebuildGrid();
        Impact(impact);
        EXPECT_EQ(FxTest_LiveMarks(), c.count + (c.blocked ? 0 : 1));
        // The next cell is free.
        const float nextCell[3] = {61.0f, 55.0f, 55.0f};
        const int before = FxTest_LiveMarks();
        Impact(nextCell);
        EXPECT_EQ(FxTest_LiveMarks(), before + 1);
    }
}

TEST_F(FxMarks, TheGridRebuildFreesExpiredWorldMarksOnly)
{
    const float origin[3] = {1.0f, 1.0f, 1.0f};
    for (uint8_t type : {MARK_MODEL_TYPE_WORLD_BRUSH, MARK_MODEL_TYPE_WORLD_MODEL, MARK_MODEL_TYPE_ENT_BRUSH})
        FxTest_AddMark(1, origin, 0.5f, FxTest_Context(type, 4), nullptr, 100, 50);
    for (FxMark &mark : m_marks->marks)
        mark.age = 200;
    RebuildGrid();
    EXPECT_EQ(FxTest_LiveMarks(), 1);
    // The entity mark is as far past its lifetime as the two that were freed. It stays in its
    // entity's list and takes no grid entry, which is why gridEntriesUsed is 0.
    EXPECT_EQ(FxTest_MarkList(m_marks->entFirstMarkHandles[4]).size(), 1u);
    EXPECT_EQ(m_marks->gridEntriesUsed, 0);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(FxMarks, RemovingTheSecondOfThreeModelsFreesItsMarksAndMovesTheThirds)
{
    XModel a{}, b{}, c{};
    XModel *three[3] = {&a, &b, &c};
    const uint8_t threeParents[3] = {255, 4, 7};
    FxTestDObj before;
    before.Set(three, threeParents, 3, 50.0f);
    FxMarkDObjUpdateContext record;
    FX_SaveEntityMarkModels(&record, &before.obj, false, 0);
    ASSERT_EQ(record.modelCount, 3);

    const int ent = 12;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The low bits of the type carry the model's index within the entity, so these are two marks
    // on each of the models 0, 1 and 2.
    for (uint8_t model = 0; model < 3; ++model) {
        for (int i = 0; i < 2; ++i)
            FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL | model, ent, 3));
    }
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_BRUSH, ent));

    XModel *two[2] = {&a, &c};
    const uint8_t twoParents[2] = {255, 7};
    FxTestDObj after;
    after.Set(two, twoParents, 2, 50.0f);
    FX_CheckEntityMarkModels(&record, 0, ent, &after.obj, false, 0);

    int onModel[3] = {};
    int brush = 0;
    for (uint16_t h : FxTest_MarkList(m_marks->entFirstMarkHandles[ent])) {
        const FxMark &mark = m_marks->marks[h];
        if (FX_MarkType(&mark) == MARK_MODEL_TYPE_ENT_BRUSH)
            ++brush;
        else
            ++onModel[mark.context.modelTypeAndSurf & MARK_MODEL_MASK_ENTMDL_INDEX];
    }
    // Index 1 has two marks before and after, but not the same ones: b's were freed and c's were
    // renumbered from 2 to 1, which leaves index 2 empty. The brush mark stays, as the record and
    // the check both passed false for the brush model.
    EXPECT_EQ(onModel[0], 2);
    EXPECT_EQ(onModel[1], 2);
    EXPECT_EQ(onModel[2], 0);
    EXPECT_EQ(brush, 1);
    EXPECT_TRUE(FxTest_MarksConsistent());

    // No DObj now: every model mark goes; a brush model that went takes the brush marks.
    FX_SaveEntityMarkModels(&record, &after.obj, true, 3);
    FX_CheckEntityMarkModels(&record, 0, ent, nullptr, false, 0);
    EXPECT_EQ(FxTest_LiveMarks(), 0);
}

TEST_F(FxMarks, NewlyHiddenPartsTakeTheirMarks)
{
    const int ent = 40;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL, ent, 3));  // bone 3
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL, ent, 40)); // bone 40
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL | 1, ent, 0));
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_BRUSH, ent));
    uint32_t oldBits[FX_MARK_PART_BITS_WORDS] = {0x80000000u >> 3, 0, 0, 0, 0};
    // Bone b has its bit in word b / 32, counted down from the top bit. Bone 3 is word 0, shift 3;
    // bone 40 is word 1, shift 40 - 32 = 8.
    uint32_t newBits[FX_MARK_PART_BITS_WORDS] = {0x80000000u >> 3, 0x80000000u >> 8, 0, 0, 0};
    FX_MarksPartsHidden(oldBits, oldBits, 0, ent);
    EXPECT_EQ(FxTest_LiveMarks(), 4) << "nothing newly hidden";
    // What counts is a bit set in the new words and clear in the old ones. Of the four marks, the
    // one on bone 3 and the brush mark remain.
    FX_MarksPartsHidden(oldBits, newBits, 0, ent);
    // Bone 40 is newly hidden, bone 3 was hidden before; marks on later models always go.
    std::vector<uint8_t> bones;
    for (uint16_t h : FxTest_MarkList(m_marks->entFirstMarkHandles[ent]))
        bones.push_back(m_marks->marks[h].context.lmapIndex);
    EXPECT_EQ(FxTest_LiveMarks(), 2);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

TEST_F(FxMarks, AListFoundHoldingAFreeMarkIsCutOff)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_BRUSH, 7));
    // Point entity 8's list at a free mark, as a stale head would.
    m_marks->entFirstMarkHandles[8] = 200;
    // The three functions tried here each start from a head that names a free slot. They must set
    // that head to 0xFFFF and not follow the slot's links, which belong to no list of marks.
    FX_FreeEntityMarksOfType(0, 8, MARK_MODEL_TYPE_ENT_BRUSH);
    EXPECT_EQ(m_marks->entFirstMarkHandles[8], 0xFFFF);
    m_marks->firstWorldMarkHandle = 201;
    FX_FreeWorldMarksOfModel(0, 0);
    EXPECT_EQ(m_marks->firstWorldMarkHandle, 0xFFFF);
    m_marks->entFirstMarkHandles[9] = 202;
    FX_FreeEntityMarks(0, 9);
    EXPECT_EQ(m_marks->entFirstMarkHandles[9], 0xFFFF);
    EXPECT_EQ(FxTest_LiveMarks(), 1);
    EXPECT_TRUE(FxTest_MarksConsistent());
    // Entity numbers from outside the store's range are refused.
    FX_FreeEntityMarks(0, -1);
    // FX_MARKS_ENT_LIMIT is the first number out of range. Nothing is expected after these calls;
    // they have to return without touching a list head.
    FX_FreeEntityMarks(0, FX_MARKS_ENT_LIMIT);
    FX_FreeEntityMarksOfType(0, 70000, MARK_MODEL_TYPE_ENT_BRUSH);
}

TEST_F(FxMarks, FragmentsThatCannotBeStoredWholeAreRefused)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float axis[3] = {1.0f, 0.0f, 0.0f};
    FxMarkPoint points[4] = {};
    FxMarkTri tri{{0, 1, 2}, FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0)};
    FxImpactMarkPass pass{0, nullptr, 2.0f, {255, 255, 255, 255}, 0, 0};
    struct Case {
        const char *what;
        int triCount;
        int pointCount;
        uint16_t index;
        uint8_t type;
        uint16_t modelIndex;
        float pointX;
        float radius;
    };
    // A row differs in one respect from a fragment that can be stored: one triangle on 3 points,
    // highest index 2, finite points and radius 2. A refusal therefore has one cause. In the
    // second row index 3 is the first one past 3 points.
    const Case cases[] = {
        {"no triangle", 0, 3, 2, MARK_MODEL_TYPE_WORLD_BRUSH, 0, 0.0f, 2.0f},
        {"index past the points", 1, 3, 3, MARK_MODEL_TYPE_WORLD_BRUSH, 0, 0.0f, 2.0f},
        {"entity past the store", 1, 3, 2, MARK_MODEL_TYPE_ENT_BRUSH, FX_MARKS_ENT_LIMIT, 0.0f, 2.0f},
        {"point not finite", 1, 3, 2, MARK_MODEL_TYPE_WORLD_BRUSH, 0, std::nanf(""), 2.0f},
        {"too many points", 1, FX_MARK_FRAGMENT_POINT_LIMIT + 1, 2, MARK_MODEL_TYPE_WORLD_BRUSH, 0, 0.0f, 2.0f},
        {"radius too small", 1, 3, 2, MARK_MODEL_TYPE_WORLD_BRUSH, 0, 0.0f, 0.05f},
    };
    std::vector<FxMarkPoint> many(FX_MARK_FRAGMENT_POINT_LIMIT + 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tri.indices[2] = c.index;
        tri.context = FxTest_Context(c.type, c.modelIndex);
        points[1].xyz[0] = c.pointX;
        pass.radius = c.radius;
        // The local array holds 4 points, so the row with more takes the larger one. The count
        // passed must not exceed the storage behind it.
        const FxMarkPoint *used = c.pointCount > 4 ? many.data() : points;
        FX_AddMarkFromFragments(&pass, c.triCount, &tri, c.pointCount, used, origin, axis);
        EXPECT_EQ(FxTest_LiveMarks(), 0);
    }
}

TEST_F(FxMarks, ADecalElementMakesItsMarkWithTheElementsLookAndLife)
{
    Material materials[2]{};
    Material *brushMaterials[2] = {&materials[0], &materials[1]};
    FxTestDecal decal(6.0f, 128, brushMaterials[0], brushMaterials[1], 10000, 2000);
    FxElemDef &elem = decal.elem;
    FxSpatialFrame frame{{0.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 4.0f, 5.0f}};
    Walls({3.0f});
    FX_CreateImpactMark(0, &elem, &frame, 7, ENTITYNUM_NONE, false);
    ASSERT_EQ(FxTest_LiveMarks(), 1);
    const FxMark &mark = m_marks->marks[m_marks->firstWorldMarkHandle];
    EXPECT_EQ(mark.material, brushMaterials[1]) << "brushes take the second material";
    EXPECT_FLOAT_EQ(mark.radius, 6.0f);
    EXPECT_EQ(mark.lifetime, 10000);
    // The fade starts at the lifetime less the fade time: 10000 - 2000 = 8000.
    EXPECT_EQ(mark.fadeStart, 8000);
    EXPECT_EQ(mark.nativeColor[3], 128);

    // A fade as long as the life: the mark never expires. No samples: no mark.
    elem.alphaFadeTimeMsec = 10000;
    FX_InitMarksSystem(0);
    FX_CreateImpactMark(0, &elem, &frame, 7, ENTITYNUM_NONE, false);
    ASSERT_EQ(FxTest_LiveMarks(), 1);
    // Here 10000 - 10000 = 0 would put the start of the fade at the mark's birth. The mark gets
    // lifetime 0 instead, which the store treats as no end.
    EXPECT_EQ(m_marks->marks[m_marks->firstWorldMarkHandle].lifetime, 0);
    elem.visSamples = nullptr;
    FX_CreateImpactMark(0, &elem, &frame, 7, ENTITYNUM_NONE, false);
    EXPECT_EQ(FxTest_LiveMarks(), 1);
}

TEST_F(FxMarks, InitLeavesEveryCountAtZero)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    FxTest_AddMark(3, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_WORLD_MODEL, 2));
    FxTest_AddMark(3, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL | MARK_MODEL_VIEWMODEL, 0));
    // Together with the lines around it, this gives the store marks, counts and a frame time other
    // than zero. The zeros expected below are then the work of FX_InitMarksSystem and not left
    // over from the fixture's start.
    m_marks->viewModelMarkCount = 3;
    FX_SetMarksFrameTime(0, 700);
    RebuildGrid();
    FX_InitMarksSystem(0);
    EXPECT_EQ(m_marks->allocedMarkCount.load(), 0u);
    EXPECT_EQ(m_marks->freedMarkCount.load(), 0u);
    EXPECT_EQ(m_marks->viewModelMarkCount, 0);
    EXPECT_EQ(m_marks->gridEntriesUsed, 0);
    EXPECT_EQ(m_marks->gridTimer, 0);
    EXPECT_EQ(m_marks->frameTime, 0);
    EXPECT_EQ(m_marks->firstWorldMarkHandle, 0xFFFF);
    EXPECT_EQ(m_marks->firstViewModelMarkHandle, 0xFFFF);
    for (uint16_t head : m_marks->entFirstMarkHandles)
        ASSERT_EQ(head, 0xFFFF);
    for (const FxMarksGridEntry *bucket : m_marks->gridBuckets)
        ASSERT_EQ(bucket, nullptr);
    EXPECT_TRUE(FxTest_MarksConsistent());
}

} // namespace
