/*
 * Stress test of making, freeing and drawing marks at once. Each frame queues a batch of marks,
 * rebuilds the grid, queues the draw, waits for the draw workers and then checks the pool, while
 * workers adding marks may still be running.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_marks_test_support.h"
#include "universal/com_vector.h"

namespace {

class FxMarksOnWorkers : public FxMarksTest {
protected:
    // Eight set bits, one for each processor the system may use.
    uint32_t ProcessorMask() const override { return 0xFF; }
};

TEST_F(FxMarksOnWorkers, EightWorkersMakeTwoThousandMarksWhileTheyAreDrawnEachFrame)
{
    // Queued commands keep a pointer to this definition, so it must live until
    // FX_FinishAddMarkWorkers returns.
    FxTestDecal decal(3.0f, 255, m_modelMaterial, m_brushMaterial, 400, 100);
    const FxElemDef &elem = decal.elem;

    const int door = 5;
    FxMarkEntityInfo info{};
    info.nextValid = true;
    info.isBrushModel = true;
    Vec3Set(info.brushMins, -1000.0f, -1000.0f, -1000.0f);
    Vec3Set(info.brushMaxs, 1000.0f, 1000.0f, 1000.0f);
    m_fake->entities[door] = info;
    FxMarkSceneEntity entity{};
    entity.entnum = door;
    entity.kind = FX_MARK_SCENE_BRUSH;
    entity.visible = true;
    entity.quat[3] = 1.0f;
    m_fake->sceneEntities.push_back(entity);
    m_fake->PublishScene();
    m_fake->triCount = 3;

    constexpr int kFrames = 20;
    constexpr int kMarksPerFrame = 100;
    int queued = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        m_fake->BeginFrame();
        FX_SetMarksFrameTime(0, 50);
        for (int i = 0; i < kMarksPerFrame; ++i, ++queued) {
            FxAddMarkCmd cmd{};
            cmd.localClientNum = 0;
            cmd.elemDef = &elem;
            cmd.frame.quat[3] = 1.0f;
            // 37 and 91 share no factor with 600, so positions spread out before repeating: mark
            // 20 lands at (140, 20, 180). All lie inside the door's box.
            cmd.frame.origin[0] = static_cast<float>((queued * 37) % 600);
            cmd.frame.origin[1] = static_cast<float>((queued * 91) % 600);
            cmd.frame.origin[2] = static_cast<float>(queued % 7) * 30.0f;
            cmd.randomSeed = queued % 479;
            // Odd marks go on the door and even ones on no entity, so both kinds of list grow
            // together.
            cmd.markEntnum = (queued & 1) ? door : FX_MARK_ENTNUM_NONE;
            FX_QueueImpactMark(&cmd);
        }
        // Comes right after this frame's batch is queued, so freeing the door's marks can overlap
        // with adding new ones.
        if (frame == kFrames / 2)
            FX_FreeEntityMarks(0, door);
        FX_MarksGridUpdate(0);
        FX_QueueMarksDraw(0);
        FX_WaitForMarksDrawWorkers();
        ASSERT_LE(FxTest_LiveMarks(), FX_MARKS_LIMIT) << "frame " << frame;
        ASSERT_TRUE(FxTest_MarksConsistent()) << "frame " << frame;
        EXPECT_FALSE(m_fake->surfs.empty()) << "frame " << frame;
    }
    FX_FinishAddMarkWorkers();
    EXPECT_TRUE(FxTest_MarksConsistent());
    EXPECT_EQ(m_fake->sharedBuffers.load(), 0);
    EXPECT_GE(m_fake->queries.load(), 2000);
    // More marks were made than the pool holds, so slots must have been freed and used again.
    EXPECT_GT(m_marks->allocedMarkCount.load(), static_cast<uint32_t>(FX_MARKS_LIMIT));
    EXPECT_GT(m_marks->freedMarkCount.load(), 0u);
}

} // namespace
