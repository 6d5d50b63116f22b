/*
 * Runs whole effect frames, an update and then a draw, and checks what reaches the code mesh: how
 * many element setup commands are queued, which surfaces come out and how many vertices and
 * indices are reserved. FxDrawFrames holds the camera, the render frame and the visual samples its
 * tests share; its Draw works on what its Update left behind, so the two run in that order.
 * FxDrawFramesOnWorkers plays the same hundred frames with several processors and with one, and
 * compares checksums of the geometry. The processors come from m_mask, so a change to it is
 * followed by a new SetUp.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_draw.h"
#include "EffectsCore/fx_sprite.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "gfx_d3d/r_workercmds.h"
#include "support/fx_render_frame.h"
#include "support/fx_fixture_set.h"
#include "support/fx_update_doubles.h"
#include "EffectsCore/fx_elem_spawn.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"

namespace {

constexpr int kFrameMsec = 16;

// Steady visual states: half size 2, colour and alpha 200.
struct FxDrawableSamples {
    FxDrawableSamples() { FxTest_SteadySamples(samples, 200, 2.0f, 1.0f); }
    FxElemVisStateSample samples[2];
};

// The samples are kept by pointer, not copied, so the caller's array must outlive the effects that
// use the element. An interval count of 1 goes with the two samples of the array, one at each end
// of the interval.
void MakeDrawable(FxElemDef &elem, Material *material, FxElemVisStateSample *samples)
{
    elem.visualCount = 1;
    elem.visuals.instance.material = material;
    elem.visStateIntervalCount = 1;
    elem.visSamples = samples;
    elem.shape.billboard.topWidth = elem.shape.billboard.bottomWidth = 1.0f;
    elem.atlas.entryCount = 1;
}

class FxDrawFrames : public FxSystemTest {
protected:
    uint32_t ProcessorMask() const override { return m_mask; }
    void SetUp() override
    {
        FxSystemTest::SetUp();
        m_frame = std::make_unique<FxRenderFrame>();
        // Update and draw take separate camera structures, which must agree: both stand at x =
        // -500 with the same axes. An effect at x = 100 is then 600 away and one at x = 50 is 550
        // away, so the larger x is drawn first.
        m_params = {{-500.0f, 0.0f, 0.0f}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f, 1.0f, 0.0f};
        m_view = {{-500.0f, 0.0f, 0.0f}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f, 1.0f};
    }
    void TearDown() override
    {
        // Drawing has to be finished before m_frame, which receives the geometry, is released
        // below.
        FX_WaitForFXDrawWorkers();
        Dvar_SetBool(fx_enable, true);
        // The queued sprites and post lights would be drawn by the next test's vertex job.
        FX_SpriteBegin();
        FX_BeginPostLights();
        m_frame.reset();
        FxSystemTest::TearDown();
    }
    void Update(int msec)
    {
        FX_BeginFrame(0);
        FX_SetNextUpdateTime(0, msec, kFrameMsec);
        FX_SetCamera(0, &m_params);
        const FxUpdateCmd whole = {0, 0, 0};
        // The bound is inclusive: index FX_UPDATE_BATCH_COUNT selects the spot-light command, one
        // more than the numbered batches. Everything is queued before anything is waited for.
        for (int batch = 0; batch <= FX_UPDATE_BATCH_COUNT; ++batch)
            Com_AddWorkerCmd(FX_UpdateWorkerCmd(batch), &whole, nullptr);
        // As the frame waits: the spot-light update first, which the remaining update waits for.
        Com_FinishWorkerCmdsOfType(FX_UpdateWorkerCmd(FX_UPDATE_BATCH_COUNT));
        for (int batch = 0; batch < FX_UPDATE_BATCH_COUNT; ++batch)
            Com_FinishWorkerCmdsOfType(FX_UpdateWorkerCmd(batch));
        FX_EndUpdate(0);
    }
    // Begins a new render frame, so the counts and surfaces read afterwards belong to this draw
    // alone. It returns once the draw workers are done, which lets a test read the buffers
    // directly.
    void Draw()
    {
        m_frame->BeginFrame();
        FX_QueueDrawEffects(0, 0, &m_view);
        FX_WaitForFXDrawWorkers();
    }
    // Counts commands by how far Sequence moves over one update and draw, so the value left by
    // earlier frames does not matter.
    int SetupCommandsQueued(int msec)
    {
        const int before = fx_elemsetupWorkerCmd.Sequence.load();
        Update(msec);
        Draw();
        return fx_elemsetupWorkerCmd.Sequence.load() - before;
    }
    // Seeds the random generator right before the spawn, so that the same seed gives the effect
    // the same random choices in another run.
    FxUniqueHandle SpawnSeededAt(FxEffectDef *def, uint32_t seed, float x)
    {
        I_srand(seed);
        return Spawn(def, 0, x);
    }

    uint32_t m_mask = 1;
    std::unique_ptr<FxRenderFrame> m_frame;
    FxCameraParams m_params;
    FxGenerateView m_view;
    FxDrawableSamples m_samples;
};

TEST_F(FxDrawFrames, AFrameWithoutEffectsQueuesNoSetupAndReservesNothing)
{
    EXPECT_EQ(0, SetupCommandsQueued(kFrameMsec));
    EXPECT_EQ(0, m_frame->UsedVerts());
    EXPECT_EQ(0, m_frame->UsedIndices());
    EXPECT_TRUE(m_frame->Surfs().empty());
}

// A command takes whole effects and closes once its total is above 256. {300, 10, 10} closes at
// 300 and leaves 20 for a second command; {100, 100, 100, 10} closes at 300 with the third effect
// and leaves 10. {100, 100, 56} ends at exactly 256, and {10, 300} closes at 310 with nothing left
// over, so each makes one command.
TEST_F(FxDrawFrames, SetupBatchesCloseWithTheEffectThatPassesTwoHundredFiftySixElements)
{
    struct Case {
        std::vector<int> counts;
        int commands;
    };
    const Case cases[] = {{{300, 10, 10}, 2}, {{100, 100, 100, 10}, 2}, {{100, 100, 56}, 1}, {{10, 300}, 1}};
    int msec = kFrameMsec;
    for (const Case &c : cases) {
        // Held by pointer so that a definition keeps its address while the vector grows; live
        // effects refer to it.
        std::vector<std::unique_ptr<FxTestDef>> defs;
        std::vector<FxUniqueHandle> handles;
        for (int count : c.counts) {
            defs.push_back(std::make_unique<FxTestDef>("test/batch"));
            MakeDrawable(defs.back()->AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, count, 5000), m_frame->MaterialOf(0),
                         m_samples.samples);
            handles.push_back(Spawn(defs.back()->Def(), msec, 10.0f));
        }
        EXPECT_EQ(c.commands, SetupCommandsQueued(msec += kFrameMsec)) << c.counts.size() << " " << c.counts[0];
        // Ends this case's effects so the next case counts just its own elements. It has to come
        // before the definitions they use are destroyed.
        for (FxUniqueHandle handle : handles)
            FX_ThroughWithEffectHandle(0, handle, true);
        defs.clear();
    }
}

// A billboard takes four vertices and six indices, so the 3 + 2 elements give 20 vertices and 30
// indices, all in one surface.
TEST_F(FxDrawFrames, EffectsOfOneMaterialShareADrawSurfaceAndARefusedReservationSkipsOnlyItsEffect)
{
    FxTestDef a("test/a");
    MakeDrawable(a.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 3, 5000), m_frame->MaterialOf(0), m_samples.samples);
    FxTestDef b("test/b");
    MakeDrawable(b.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 2, 5000), m_frame->MaterialOf(0), m_samples.samples);
    Spawn(a.Def(), 0, 100.0f);
    Spawn(b.Def(), 0, 50.0f);
    Update(kFrameMsec);
    Draw();
    std::vector<FxFrameSurf> surfs = m_frame->Surfs();
    ASSERT_EQ(1u, surfs.size());
    EXPECT_EQ(30, surfs[0].indexCount);
    EXPECT_EQ(SF_CODE_MESH, surfs[0].surfType);
    EXPECT_EQ(DRAW_SURF_FX_CAMERA_EMISSIVE, surfs[0].stage);
    EXPECT_EQ(20, m_frame->UsedVerts());

    // The first (farther) effect's twelve vertices are refused: the second's eight are still
    // reserved and drawn.
    m_frame->SetLimits(8, GFX_CODE_MESH_CAPACITY * 6 * 5);
    Update(2 * kFrameMsec);
    Draw();
    // Lifts the limit again for the next draw; the results of the finished one are still there to
    // be read.
    m_frame->SetLimits(GFX_CODE_MESH_CAPACITY * 4 * 3, GFX_CODE_MESH_CAPACITY * 6 * 5);
    surfs = m_frame->Surfs();
    ASSERT_EQ(1u, surfs.size());
    EXPECT_EQ(12, surfs[0].indexCount);
    EXPECT_EQ(8, m_frame->UsedVerts());

    // Another material starts another surface.
    b.Elem(0).visuals.instance.material = m_frame->MaterialOf(1);
    Update(3 * kFrameMsec);
    Draw();
    surfs = m_frame->Surfs();
    ASSERT_EQ(2u, surfs.size());
    // The effect of a is farther and comes first, so the new material of b shows up on the second
    // surface.
    EXPECT_EQ(m_frame->MaterialOf(1), surfs[1].material);
}

TEST_F(FxDrawFrames, WithEffectsOffTheQueuedSpritesAndPostLightsStillGenerate)
{
    FxTestDef a("test/a");
    MakeDrawable(a.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 3, 5000), m_frame->MaterialOf(0), m_samples.samples);
    Spawn(a.Def(), 0, 100.0f);
    Update(kFrameMsec);
    // Switched off only after the update, so a live effect with three billboards is there to be
    // left out. Drawing it would queue setup and add twelve vertices to the twenty expected below.
    Dvar_SetBool(fx_enable, false);
    FxSprite sprite{};
    sprite.pos[0] = 10.0f;
    sprite.radius = 1.0f;
    sprite.material = m_frame->MaterialOf(0);
    FX_SpriteAdd(&sprite);
    const FxPostLight light{{0, 0, 0}, {10, 0, 0}, 1.0f, {1, 1, 1, 1}, m_frame->MaterialOf(2)};
    FX_AddPostLight(&light);
    const int before = fx_elemsetupWorkerCmd.Sequence.load();
    Draw();
    EXPECT_EQ(before, fx_elemsetupWorkerCmd.Sequence.load());
    const std::vector<FxFrameSurf> surfs = m_frame->Surfs();
    ASSERT_EQ(2u, surfs.size());
    EXPECT_EQ(m_frame->MaterialOf(0), surfs[0].material); // the sprite
    EXPECT_EQ(m_frame->MaterialOf(2), surfs[1].material); // the post light
    EXPECT_EQ(4 + 16, m_frame->UsedVerts());
}

// The fixture effect set made drawable, with a two-vertex ribbon for its trail.
struct FxDrawnFixture {
    // The trail definition is pointed at this object's own ribbon arrays, so the object must stay
    // where it was built and outlive the effects spawned from it. Sprite elements take materials 0
    // to 3 in turn: element 5 gets material 1.
    FxDrawnFixture(FxElemVisStateSample *samples, FxRenderFrame *frame)
    {
        const FxEffectDef *def = set.def.Def();
        for (int i = 0; i < FX_EffectElemDefCount(def); ++i) {
            FxElemDef &elem = set.def.Elem(i);
            if (elem.elemType <= FX_ELEM_TYPE_LAST_SPRITE)
                MakeDrawable(elem, frame->MaterialOf(i & 3), samples);
        }
        MakeDrawable(set.child.Elem(0), frame->MaterialOf(1), samples);
        set.trailDef.vertCount = 2;
        set.trailDef.verts = ribbon;
        set.trailDef.indCount = 2;
        set.trailDef.inds = ribbonInds;
        set.trailDef.repeatDist = 10;
    }
    FxFixtureSet set;
    FxTrailVertex ribbon[2] = {{{-1.0f, 0.0f}, {0.0f, 1.0f}, 0.0f}, {{1.0f, 0.0f}, {0.0f, 1.0f}, 1.0f}};
    uint16_t ribbonInds[2] = {0, 1};
};

class FxDrawFramesOnWorkers : public FxDrawFrames {
protected:
    bool GameWorkers() const override { return m_mask != 1; }
    void SetUp() override
    {
        FxDrawFrames::SetUp();
        // The fixture's bouncing elements meet a floor.
        m_floor.emplace();
    }
    void TearDown() override
    {
        // The base tear-down waits for the draw workers and takes the effect system down while the
        // floor still exists; only then is the floor removed.
        FxDrawFrames::TearDown();
        m_floor.reset();
    }
    std::optional<FxFloorWorld> m_floor;

    void RunOne(int msec)
    {
        Update(msec);
        Draw();
        // Far to near: the drawn effects in the order of their entries.
        const FxDrawBuffers *buffers = FX_GetDrawBuffers();
        for (int i = 1; i < buffers->countInfoCount; ++i) {
            const float *camera = m_system->camera.origin;
            EXPECT_GE(Vec3DistanceSq(buffers->elemDraw[i - 1].effect->frameNow.origin, camera),
                      Vec3DistanceSq(buffers->elemDraw[i].effect->frameNow.origin, camera));
        }
    }
    // Checksum of every frame's vertices and indices; each frame checks that nothing was written
    // past the reserved vertices and that every surface indexes reserved vertices only.
    uint64_t Run(std::vector<int> *surfsPerFrame)
    {
        FxDrawnFixture fixture(m_samples.samples, m_frame.get());
        // Both runs have to start alike for their checksums to be comparable: the clock returns to
        // 0 and the four effects use the fixed seeds 30 to 33.
        m_system->msecNow = 0;
        for (int k = 0; k < 4; ++k)
            SpawnSeededAt(fixture.set.def.Def(), 30 + k, 40.0f * static_cast<float>(k));
        uint64_t hash = 1469598103934665603ull;
        // Folds each byte into the running value by xor and multiply, with unsigned wrap-around,
        // so the order of the bytes counts as well as their values.
        const auto mix = [&hash](const void *data, size_t size) {
            const auto *bytes = static_cast<const uint8_t *>(data);
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        };
        FxRenderFrame *frame = m_frame.get();
        const size_t capacity = size_t(R_CODE_MESH_MAX_VERTS) * sizeof(GfxPackedVertex);
        for (int frameIndex = 1; frameIndex <= 100; ++frameIndex) {
            // Fills the whole buffer anew for each frame. A byte beyond the used vertices that no
            // longer holds 0xCD was written outside the reservations; firstWritten stays at
            // capacity when there is none.
            std::memset(frame->Verts(), 0xCD, capacity);
            RunOne(frameIndex * kFrameMsec);
            const auto *bytes = reinterpret_cast<const uint8_t *>(frame->Verts());
            const size_t used = size_t(frame->UsedVerts()) * sizeof(GfxPackedVertex);
            size_t firstWritten = capacity;
            for (size_t i = used; i < capacity && firstWritten == capacity; ++i) {
                if (bytes[i] != 0xCD)
                    firstWritten = i;
            }
            EXPECT_EQ(capacity, firstWritten) << "frame " << frameIndex;
            const std::vector<FxFrameSurf> surfs = frame->Surfs();
            for (const FxFrameSurf &surf : surfs) {
                if (surf.surfType != SF_CODE_MESH)
                    continue;
                EXPECT_LE(surf.firstIndex + surf.indexCount, frame->UsedIndices());
                for (int i = 0; i < surf.indexCount; ++i)
                    EXPECT_LT(frame->Indices()[surf.firstIndex + i], frame->UsedVerts());
            }
            mix(frame->Verts(), used);
            mix(frame->Indices(), size_t(frame->UsedIndices()) * sizeof(uint16_t));
            surfsPerFrame->push_back(int(surfs.size()));
        }
        // The fixture is a local object, so the effects that use its definitions must be gone
        // before the return destroys it.
        FX_WaitForFXDrawWorkers();
        FX_KillAllEffects(0);
        return hash;
    }
};

TEST_F(FxDrawFramesOnWorkers, AHundredFramesOnWorkersWriteOnlyReservedRangesAndMatchOneWorker)
{
    // SetUp has already run with a mask of 1 by now, so the system is taken down and built again
    // for three processors.
    m_mask = 0x7;
    TearDown();
    SetUp();
    std::vector<int> onWorkers;
    const uint64_t workers = Run(&onWorkers);
    EXPECT_GT(m_frame->UsedVerts(), 0);

    TearDown();
    m_mask = 1;
    SetUp();
    std::vector<int> onOne;
    EXPECT_EQ(workers, Run(&onOne));
    EXPECT_EQ(onWorkers, onOne);
    int drawnFrames = 0;
    // Adds one for each frame that has a surface. Without this check, two runs that drew nothing
    // would match as well.
    for (int n : onOne)
        drawnFrames += n > 0;
    EXPECT_GT(drawnFrames, 90);
}

} // namespace
