// The back end's shading records over the recording null device: code constants and lazily derived
// matrices, render targets, viewports and scissors, sampler codes and vertex streams.
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_error.h"
#include "support/engine_env.h"

namespace {

// Drives the back end's shading records directly and checks both their fields and the device calls
// that result. The source record holds constants, matrices, view and target size, while the state
// record holds what is bound on the device; Context pairs the two for functions that need both.
// Device calls go to a recording null context, so a test can prove that a redundant bind sends
// nothing. Render targets live in a global table, which is emptied before and after each test.
// Most target tests set the size on the source before binding the target on the state.
class BackEndStateTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RendererTest_SetLoadForRenderer(true);
        m_source = std::make_unique<GfxCmdBufSourceState>();
        m_state = std::make_unique<GfxCmdBufState>();
        // A zeroed entry has no width or height, so a target counts as unusable until AddTarget
        // fills it.
        std::memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        // R_InitCmdBufState keeps this pointer: the tests count the state's calls on dx.context.
        m_state->prim.device = dx.context;
        R_InitCmdBufState(m_state.get(), &m_data);
        R_InitCmdBufSourceState(m_source.get(), &gfxCmdBufInput, 0);
    }
    void TearDown() override
    {
        // Several tests leave recording on, and a failed ASSERT returns early, so it is stopped
        // here for them.
        dx.context->StopRecording();
        R_ReleaseSamplerStates();
        // The dvars are global and the tests change them without restoring them, so their values
        // are put back here.
        Dvar_SetFloat(r_scaleViewport, 1.0f);
        Dvar_SetInt(r_texFilterQuality, 1);
        // Entries may hold made-up view pointers or addresses of a test's local images, which must
        // not reach the next test.
        std::memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        RendererTest::TearDown();
    }
    GfxCmdBufContext Context() { return {m_source.get(), m_state.get()}; }
    // A scene whose view sits at an eye position, with arbitrary invertible matrices.
    void SetScene(float originW)
    {
        std::memset(&m_view, 0, sizeof(m_view));
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // The diagonal outweighs the rest of its row, which guarantees an inverse: in row
                // 3 the others are 0.3 + 0.4 + 0.5 = 1.2 against 2.
                m_view.viewMatrix[i][j] = i == j ? 2.0f : 0.1f * static_cast<float>(i + j);
                m_view.projectionMatrix[i][j] = i == j ? 1.0f : 0.0f;
                // The off-diagonal terms change sign across the diagonal, so this matrix differs
                // from its transpose and mixing up the two would show.
                m_view.viewProjectionMatrix[i][j] = i == j ? 3.0f : 0.05f * static_cast<float>(i - j);
            }
        }
        m_view.origin[0] = 100.0f;
        m_view.origin[1] = -50.0f;
        m_view.origin[2] = 10.0f;
        // A w of 1 makes the origin the eye offset, and a w of 0 leaves the offset at zero.
        m_view.origin[3] = originW;
        // The 1.25 is the scene time in seconds, from which the game time constant is derived.
        const GfxSceneDef scene = {1000, 1.25f, {0, 0, 0}};
        R_SetViewParmsForScene(m_source.get(), &scene, &m_view);
    }
    void AddTarget(int id, int width, int height, ID3D11RenderTargetView *color, ID3D11DepthStencilView *depth)
    {
        // The table stores sizes in 16 bits. The views may be null or invented addresses, because
        // the null device does not follow them.
        gfxRenderTargets[id].width = static_cast<uint16_t>(width);
        gfxRenderTargets[id].height = static_cast<uint16_t>(height);
        gfxRenderTargets[id].surface = {color, depth};
    }

    GfxBackEndData m_data = {};
    GfxViewParms m_view = {};
    std::unique_ptr<GfxCmdBufSourceState> m_source;
    std::unique_ptr<GfxCmdBufState> m_state;
};

TEST_F(BackEndStateTest, AFreshSourceMarksEveryConstantNotSetButTheDebugOnes)
{
    // Version 0 means never set. Such a constant holds FLT_MAX in x, y and z and 0 in w, a value
    // that no real setting is likely to match.
    for (int i = 0; i < CONST_SRC_CODE_COUNT_FLOAT4; ++i) {
        const float *c = m_source->input.consts[i];
        const bool debug = i == 44 || i == 45 || (i >= 205 && i <= 210);
        if (debug) {
            EXPECT_EQ(1, m_source->constVersions[i]) << i;
            continue;
        }
        EXPECT_EQ(0, m_source->constVersions[i]) << i;
        EXPECT_TRUE(c[0] == FLT_MAX && c[1] == FLT_MAX && c[2] == FLT_MAX && c[3] == 0.0f) << i;
    }

    // A view's own input keeps its rarely and custom updated constants, at version 1.
    auto input = std::make_unique<GfxCmdBufInput>();
    // A value unlike the unset marker tells constants copied from the input apart from those the
    // init resets.
    for (auto &c : input->consts)
        c[0] = c[1] = c[2] = c[3] = 7.0f;
    auto source = std::make_unique<GfxCmdBufSourceState>();
    // The last argument is the camera view, read back below. Constant 40 survives from the input,
    // while 62 and 69 are reset even though the input had values for them.
    R_InitCmdBufSourceState(source.get(), input.get(), 1);
    EXPECT_EQ(7.0f, source->input.consts[40][0]) << "custom";
    EXPECT_EQ(1, source->constVersions[40]);
    EXPECT_EQ(FLT_MAX, source->input.consts[62][0]) << "per object";
    EXPECT_EQ(0, source->constVersions[69]) << "per primitive";
    EXPECT_EQ(1, source->cameraView);
}

TEST_F(BackEndStateTest, VersionsSkipZeroAndConstantsPastTheTableAreRefused)
{
    // One more than 0xFFFF wraps to 0 in 16 bits, so the next version has to step over it to 1.
    m_source->constVersions[46] = 0xFFFF;
    R_SetCodeConstant(m_source.get(), 46, 1, 1, 1, 1);
    EXPECT_EQ(1, m_source->constVersions[46]) << "0 would read as never set";
    // A copy of the whole version table, so that a refused constant which bumped some other entry
    // would be noticed too.
    uint16_t versions[CONST_SRC_TOTAL_COUNT];
    std::memcpy(versions, m_source->constVersions, sizeof(versions));
    // One below the table, the first index past the float constants, and the first index past the
    // version table as well.
    for (const int constant : {-1, static_cast<int>(CONST_SRC_CODE_COUNT_FLOAT4), static_cast<int>(CONST_SRC_TOTAL_COUNT)})
        R_SetCodeConstant(m_source.get(), constant, 1, 1, 1, 1);
    EXPECT_EQ(0, std::memcmp(versions, m_source->constVersions, sizeof(versions)));
    EXPECT_EQ(nullptr, R_GetCodeConstant(CONST_SRC_CODE_COUNT_FLOAT4, Context()));
}

TEST_F(BackEndStateTest, DerivedMatricesAreComputedWhenReadAndOnlyThen)
{
    // Setting the scene fills the world matrix at once, while the derived ones wait until they are
    // read.
    SetScene(1.0f);
    EXPECT_EQ(100.0f, m_source->eyeOffset[0]);
    EXPECT_TRUE(R_IsMatrixConstantUpToDate(m_source.get(), CONST_SRC_CODE_WORLD_MATRIX));
    EXPECT_EQ(-100.0f, m_source->matrices[0][3][0]) << "the world moves by minus the eye";

    // Inverse transpose with only the base current: the transpose first, then its inverse.
    const int it = CONST_SRC_CODE_INVERSE_TRANSPOSE_WORLD_VIEW_PROJECTION_MATRIX;
    // Reading one row is enough to derive the whole matrix, along with the transpose it is built
    // from.
    const float *row = R_GetCodeMatrix(m_source.get(), it, 0);
    ASSERT_TRUE(row);
    EXPECT_TRUE(R_IsMatrixConstantUpToDate(m_source.get(), it));
    EXPECT_TRUE(R_IsMatrixConstantUpToDate(m_source.get(), it - 1)) << "the transpose";
    EXPECT_FALSE(R_IsMatrixConstantUpToDate(m_source.get(), it - 2)) << "the inverse was not needed";
    // Base times the inverse of its transpose's transpose... checked as transpose x inverse = I.
    const float(*t)[4] = m_source->matrices[it - 211 - 1];
    const float(*inv)[4] = m_source->matrices[it - 211];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += t[i][k] * inv[k][j];
            // The tolerance leaves room for rounding in a single-precision inverse.
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, sum, 1e-4f) << i << " " << j;
        }
    }

    // A world change makes the world-based groups stale, not the view's.
    R_GetCodeMatrix(m_source.get(), CONST_SRC_CODE_VIEW_MATRIX, 0);
    const uint16_t viewVersion = m_source->matrixVersions[MATRIX_GROUP_VIEW];
    // Called for its side effect: handing out the world matrix for writing counts as a change,
    // even though nothing is written here.
    R_GetActiveWorldMatrix(m_source.get());
    EXPECT_FALSE(R_IsMatrixConstantUpToDate(m_source.get(), it));
    EXPECT_TRUE(R_IsMatrixConstantUpToDate(m_source.get(), CONST_SRC_CODE_VIEW_MATRIX));
    EXPECT_EQ(viewVersion, m_source->matrixVersions[MATRIX_GROUP_VIEW]);
    // 243 is not a matrix constant, and row 4 is past the last row, 3. Both give null instead of a
    // stray pointer.
    EXPECT_EQ(nullptr, R_GetCodeMatrix(m_source.get(), 243, 0));
    EXPECT_EQ(nullptr, R_GetCodeMatrix(m_source.get(), 211, 4));
}

TEST_F(BackEndStateTest, ViewModesAndTheDepthHack)
{
    SetScene(0.0f);
    EXPECT_EQ(0.0f, m_source->eyeOffset[0]) << "origin w 0: no eye offset";
    const uint16_t before = m_source->matrixVersions[MATRIX_GROUP_WORLD];
    // SetScene already left the source in 3-D, so the switch must not bump the world version and
    // make derived matrices stale for nothing.
    R_Set3D(m_source.get());
    EXPECT_EQ(before, m_source->matrixVersions[MATRIX_GROUP_WORLD]) << "already 3-D";

    // The 2-D projection is built from the target's size, so the size has to be set before
    // R_Set2D.
    AddTarget(R_RENDERTARGET_FRAME_BUFFER, 1280, 720, nullptr, nullptr);
    ASSERT_TRUE(R_SetRenderTargetSize(m_source.get(), R_RENDERTARGET_FRAME_BUFFER));
    // The origin's w is 1 this time, giving an eye offset of 100 that only the switch to 2-D can
    // bring back to 0.
    SetScene(1.0f);
    R_Set2D(m_source.get());
    EXPECT_EQ(0.0f, m_source->eyeOffset[0]);
    // 1280 pixels span the two units of clip space across. The height's sign is negative because
    // pixel rows count downwards while clip space y points up.
    EXPECT_FLOAT_EQ(2.0f / 1280.0f, m_source->viewParms.projectionMatrix[0][0]);
    EXPECT_FLOAT_EQ(-2.0f / 720.0f, m_source->viewParms.projectionMatrix[1][1]);
    // The 2-D projection has no depth: its inverse is zeros, not a division by zero.
    const float *inverse = R_GetCodeMatrix(m_source.get(), CONST_SRC_CODE_VIEW_PROJECTION_MATRIX + 1, 0);
    ASSERT_TRUE(inverse);
    EXPECT_EQ(0.0f, inverse[0]);

    // The same flags change nothing; new ones flip the depth-from-clip sign.
    m_source->input.consts[CONST_SRC_CODE_DEPTH_FROM_CLIP][3] = 1.0f;
    const uint16_t depthVersion = m_source->constVersions[CONST_SRC_CODE_DEPTH_FROM_CLIP];
    R_SetDepthHackFlags(m_source.get(), 0);
    EXPECT_EQ(depthVersion, m_source->constVersions[CONST_SRC_CODE_DEPTH_FROM_CLIP]);
    R_SetDepthHackFlags(m_source.get(), GFX_DEPTH_HACK_VIEWMODEL);
    EXPECT_EQ(-1.0f, m_source->input.consts[CONST_SRC_CODE_DEPTH_FROM_CLIP][3]);
    EXPECT_NE(depthVersion, m_source->constVersions[CONST_SRC_CODE_DEPTH_FROM_CLIP]);

    // A placement whose rotation is not a unit quaternion is refused and changes nothing.
    const uint16_t world = m_source->matrixVersions[MATRIX_GROUP_WORLD];
    // The squared length is 0.25 + 0.25 = 0.5, where a rotation needs 1.
    const GfxScaledPlacement bad = {{{0.5f, 0, 0, 0.5f}, {1, 2, 3}}, 1.0f};
    EXPECT_FALSE(R_SetPlacementWorldMatrix(m_source.get(), &bad));
    EXPECT_EQ(world, m_source->matrixVersions[MATRIX_GROUP_WORLD]);
    // With no rotation the scale of 2 lands on the diagonal, and the position in row 3 stays
    // unscaled at 1.
    const GfxScaledPlacement good = {{{0, 0, 0, 1}, {1, 2, 3}}, 2.0f};
    EXPECT_TRUE(R_SetPlacementWorldMatrix(m_source.get(), &good));
    EXPECT_EQ(2.0f, m_source->matrices[0][0][0]);
    EXPECT_EQ(1.0f, m_source->matrices[0][3][0]) << "2-D: no eye offset";
}

TEST_F(BackEndStateTest, TheMaterialTimeSetTwiceChangesGameTimeOnce)
{
    SetScene(1.0f);
    // Taken after SetScene, which sets the constant itself. From here on only the one real change
    // may count.
    const uint16_t v0 = m_source->constVersions[CONST_SRC_CODE_GAMETIME];
    EXPECT_FLOAT_EQ(1.25f, m_source->input.consts[CONST_SRC_CODE_GAMETIME][3]);
    // The third component is the fraction of the time in seconds: 1.25 leaves 0.25.
    EXPECT_FLOAT_EQ(0.25f, m_source->input.consts[CONST_SRC_CODE_GAMETIME][2]);
    // No offset gives the time the scene already set, so the call reports no change and leaves the
    // version alone.
    EXPECT_FALSE(R_SetMaterialTime(m_source.get(), 0.0f, 0.0f));
    EXPECT_TRUE(R_SetMaterialTime(m_source.get(), 0.5f, 3.0f));
    EXPECT_FALSE(R_SetMaterialTime(m_source.get(), 0.5f, 3.0f));
    EXPECT_EQ(v0 + 1, m_source->constVersions[CONST_SRC_CODE_GAMETIME]);
    // The offset is subtracted from the scene time: 1.25 - 0.5 = 0.75.
    EXPECT_FLOAT_EQ(0.75f, m_source->input.consts[CONST_SRC_CODE_GAMETIME][3]);
}

TEST_F(BackEndStateTest, RenderTargetsViewportsAndScissors)
{
    // Invented addresses serve as views, since they are only compared and recorded. The two
    // targets share a colour view and differ in depth.
    ID3D11RenderTargetView *color = reinterpret_cast<ID3D11RenderTargetView *>(0x100);
    ID3D11DepthStencilView *depthA = reinterpret_cast<ID3D11DepthStencilView *>(0x200);
    ID3D11DepthStencilView *depthB = reinterpret_cast<ID3D11DepthStencilView *>(0x300);
    AddTarget(R_RENDERTARGET_SCENE, 1280, 720, color, depthA);
    AddTarget(R_RENDERTARGET_FLOAT_Z, 1280, 720, color, depthB);
    dx.context->StartRecording();
    ASSERT_TRUE(R_SetRenderTargetSize(m_source.get(), R_RENDERTARGET_SCENE));
    ASSERT_TRUE(R_SetRenderTarget(Context(), R_RENDERTARGET_SCENE));
    EXPECT_EQ(1, dx.context->RecordedCount("OMSetRenderTargets"));
    EXPECT_TRUE(m_source->viewportIsDirty);

    // The bound target again: nothing, not even the dirty flag.
    m_source->viewportIsDirty = false;
    EXPECT_TRUE(R_SetRenderTarget(Context(), R_RENDERTARGET_SCENE));
    EXPECT_FALSE(m_source->viewportIsDirty);
    EXPECT_EQ(1, dx.context->RecordedCount("OMSetRenderTargets"));

    // Sharing the colour view: the depth view changes, the viewport and depth range stay.
    R_ChangeDepthRange(m_state.get(), 0);
    ASSERT_TRUE(R_SetRenderTarget(Context(), R_RENDERTARGET_FLOAT_Z));
    EXPECT_EQ(2, dx.context->RecordedCount("OMSetRenderTargets"));
    EXPECT_EQ(0, m_state->depthRangeType);
    EXPECT_FLOAT_EQ(0.984375f, m_state->depthRangeFar);

    // Refused without a crash: ids past the table, targets without a size.
    EXPECT_FALSE(R_SetRenderTarget(Context(), 72));
    EXPECT_FALSE(R_SetRenderTargetSize(m_source.get(), 255));
    // This target was never added, so its size is zero. The refused calls leave the source at 1280
    // by 720, which the viewport checks below rely on.
    EXPECT_FALSE(R_SetRenderTargetSize(m_source.get(), R_RENDERTARGET_PINGPONG_0));
    EXPECT_STREQ("R_RENDERTARGET_SHADOWMAP_SPOT_HI_1", R_RenderTargetName(71));

    // The viewport scale applies in 3-D only.
    Dvar_SetFloat(r_scaleViewport, 0.5f);
    GfxViewport viewport;
    m_source->viewMode = VIEW_MODE_3D;
    R_GetViewport(m_source.get(), &viewport);
    EXPECT_EQ(320, viewport.x);
    EXPECT_EQ(180, viewport.y);
    EXPECT_EQ(640, viewport.width);
    EXPECT_EQ(360, viewport.height);
    m_source->viewMode = VIEW_MODE_2D;
    R_GetViewport(m_source.get(), &viewport);
    EXPECT_EQ(1280, viewport.width);

    // Scissors are cut to the target: left of it becomes empty at x 0, too wide is cut.
    struct Row {
        GfxViewport in;
        GfxViewport out;
    };
    // The first row spans x from -50 to -20, all off the target, so its width is 0. The second is
    // cut to 1280 - 1200 = 80 by 720 - 700 = 20.
    for (const Row &row : {Row{{-50, 10, 30, 40}, {0, 10, 0, 40}}, Row{{1200, 700, 500, 500}, {1200, 700, 80, 20}},
                           Row{{2000, -5, 10, 10}, {1280, 0, 0, 5}}}) {
        // The limits come from the target bound on the state, not from the size set on the source.
        R_HW_SetScissor(m_state.get(), &row.in);
        EXPECT_EQ(row.out.x, m_state->scissor.x);
        EXPECT_EQ(row.out.y, m_state->scissor.y);
        EXPECT_EQ(row.out.width, m_state->scissor.width);
        EXPECT_EQ(row.out.height, m_state->scissor.height);
    }
    const int scissors = dx.context->RecordedCount("RSSetScissorRects");
    // This repeats the last row as asked for, before cutting, and still must not send a call.
    const GfxViewport same = {2000, -5, 10, 10};
    R_HW_SetScissor(m_state.get(), &same);
    EXPECT_EQ(scissors, dx.context->RecordedCount("RSSetScissorRects")) << "the same rectangle again";

    // Viewport constants of a viewport inside the target.
    m_source->viewMode = VIEW_MODE_3D;
    // Half the target's width gives a scale of 0.25, and its centre at 640 + 320 = 960 gives an
    // offset of 960 / 1280 = 0.75. Clip x from -1 to 1 thus maps to 0.5 to 1, the right half.
    const GfxViewport inner = {640, 0, 640, 360};
    R_SetupViewportConstants(m_source.get(), &inner);
    EXPECT_FLOAT_EQ(0.25f, m_source->input.consts[CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE][0]);
    EXPECT_FLOAT_EQ(0.75f, m_source->input.consts[CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET][0]);
    EXPECT_FALSE(m_source->viewportIsDirty);
}

TEST_F(BackEndStateTest, ADrawCallDrawsOnItsDeferredContextWithAStateOfItsOwn)
{
    ID3D11DeviceContext *deferred = nullptr;
    ASSERT_EQ(S_OK, dx.device->CreateDeferredContext(0, &deferred));
    GfxImage ui3d = {};
    GfxImage missileCam = {};
    // These images are locals, and TearDown empties the table before another test can read the
    // stale pointers.
    gfxRenderTargets[R_RENDERTARGET_UI3D].image = &ui3d;
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image = &missileCam;
    // What the callback saw is copied out here, so that the checks can run after the draw call has
    // returned.
    struct Seen {
        ID3D11DeviceContext *device;
        int depthRangeType;
        const GfxImage *ui3d;
        const GfxImage *missileCam;
        GfxViewMode viewMode;
    } seen = {};
    const GfxDrawCallback look = [](const void *user, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                    const void *) {
        *static_cast<Seen *>(const_cast<void *>(user)) = {state->prim.device, state->depthRangeType,
                                                          source->input.codeImages[33],
                                                          source->input.codeImages[TEXTURE_SRC_CODE_MISSILE_CAM],
                                                          source->viewMode};
    };
    SetScene(1.0f);
    // A time other than the one SetScene used, so the draw call works on a scene of its own.
    const GfxSceneDef scene = {2000, 2.0f, {0, 0, 0}};
    deferred->StartRecording();
    R_DrawCall(look, &seen, m_source.get(), &scene, nullptr, &m_view, deferred);
    EXPECT_EQ(deferred, seen.device);
    // The fresh state has no depth range chosen yet, so nothing is carried over from m_state.
    EXPECT_EQ(-1, seen.depthRangeType);
    EXPECT_EQ(&ui3d, seen.ui3d);
    EXPECT_EQ(&missileCam, seen.missileCam) << "the extra camera, as on the main pass";
    EXPECT_EQ(VIEW_MODE_3D, seen.viewMode);
    EXPECT_EQ(1, deferred->RecordedCount("VSSetConstantBuffers"));
    EXPECT_EQ(1, deferred->RecordedCount("IASetVertexBuffers")) << "shut down after the draw";

    // An error raised while drawing leaves through the draw call without leaking its state.
    const GfxDrawCallback fail = [](const void *, GfxCmdBufSourceState *, GfxCmdBufState *, const void *) {
        Com_Error(ERR_DROP, "draw failed");
    };
    // The error must come out to the caller of R_DrawCall and not be swallowed by its clean-up.
    EXPECT_TRUE(EngineEnv_Raises([&] { R_DrawCall(fail, nullptr, m_source.get(), &scene, nullptr, &m_view, deferred); }));
    deferred->StopRecording();
    deferred->Release();
}

TEST_F(BackEndStateTest, ClearsAndTheOnceAClearOfSeveralCards)
{
    ID3D11RenderTargetView *color = reinterpret_cast<ID3D11RenderTargetView *>(0x100);
    AddTarget(R_RENDERTARGET_SCENE, 64, 64, color, nullptr);
    ASSERT_TRUE(R_SetRenderTargetSize(m_source.get(), R_RENDERTARGET_SCENE));
    // Bound before recording starts, so that the counts below contain only what the clears send.
    ASSERT_TRUE(R_SetRenderTarget(Context(), R_RENDERTARGET_SCENE));
    dx.context->StartRecording();
    const float red[4] = {1, 0, 0, 1};
    R_ClearScreen(Context(), R_CLEAR_COLOR | static_cast<int>(D3D11_CLEAR_DEPTH), red, 1.0f, 0);
    EXPECT_EQ(1, dx.context->RecordedCount("ClearRenderTargetView"));
    EXPECT_EQ(0, dx.context->RecordedCount("ClearDepthStencilView")) << "no depth view";
    // Neither of these may clear: the first has a flag that is not a clear bit, the second a depth
    // that is not a number, even though only colour is asked for.
    R_ClearScreen(Context(), 0x8, red, 1.0f, 0);
    R_ClearScreen(Context(), R_CLEAR_COLOR, red, NAN, 0);
    EXPECT_EQ(1, dx.context->RecordedCount("ClearRenderTargetView")) << "bad bits and depths are refused";

    R_ClearRenderTargetOnce(m_state.get(), R_RENDERTARGET_SCENE);
    EXPECT_EQ(1, dx.context->RecordedCount("ClearRenderTargetView")) << "one card: never";
    Dvar_SetBool(r_multiGpu, true);
    EXPECT_EQ(2, R_GetGpuCount()) << "the corona query slots rotate by the same count";
    // With two cards, one of these two calls clears the target and the other finds it done, taking
    // the count from 1 to 2.
    R_ClearRenderTargetOnce(m_state.get(), R_RENDERTARGET_SCENE);
    R_ClearRenderTargetOnce(m_state.get(), R_RENDERTARGET_SCENE);
    // TearDown does not reset this dvar, so the test has to.
    Dvar_SetBool(r_multiGpu, false);
    EXPECT_EQ(2, dx.context->RecordedCount("ClearRenderTargetView"));
}

TEST_F(BackEndStateTest, SamplerCodesAndTexturesBindOnlyWhatChanged)
{
    Dvar_SetInt(r_texFilterQuality, 0);
    // The low bits of 0x62 choose the filter, and the 0x60 part clamps U and V while W keeps
    // wrapping.
    const D3D11_SAMPLER_DESC desc = R_SamplerDescForCode(0x62);
    EXPECT_EQ(D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, desc.Filter);
    EXPECT_EQ(D3D11_TEXTURE_ADDRESS_CLAMP, desc.AddressU);
    EXPECT_EQ(D3D11_TEXTURE_ADDRESS_CLAMP, desc.AddressV);
    EXPECT_EQ(D3D11_TEXTURE_ADDRESS_WRAP, desc.AddressW);
    EXPECT_EQ(1u, desc.MaxAnisotropy);
    EXPECT_EQ(5u, desc.ComparisonFunc) << "greater: depth is reversed";
    struct Row {
        uint8_t code;
        int quality;
        uint32_t filter;
    };
    // The quality matters only for some codes: 0x03 becomes anisotropic at 2, whereas 0x11 keeps
    // point filtering at 2 and 0x05 compares even at 0.
    for (const Row &row : {Row{0x12, 1, D3D11_FILTER_MIN_MAG_MIP_LINEAR}, Row{0x02, 1, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT},
                           Row{0x03, 2, D3D11_FILTER_ANISOTROPIC}, Row{0x05, 0, D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR},
                           Row{0x11, 2, D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR}}) {
        Dvar_SetInt(r_texFilterQuality, row.quality);
        EXPECT_EQ(row.filter, R_SamplerDescForCode(row.code).Filter) << int(row.code);
    }
    // The last row left the quality at 2, which allows four samples here; at quality 0 the limit
    // above was 1.
    EXPECT_EQ(4u, R_SamplerDescForCode(0x03).MaxAnisotropy);
    EXPECT_EQ(R_GetSamplerState(0x62), R_GetSamplerState(0x62)) << "one object per code";
    EXPECT_EQ(nullptr, R_GetSamplerState(0x60)) << "neither filter nor mip bits";

    GfxImage image = {};
    dx.context->StartRecording();
    // The slot remembers the image it holds, so a new code with the same image sends only the
    // sampler.
    EXPECT_TRUE(R_SetSampler(m_source.get(), m_state.get(), 3, 3, 0x62, &image));
    EXPECT_TRUE(R_SetSampler(m_source.get(), m_state.get(), 3, 3, 0x12, &image));
    EXPECT_EQ(1, dx.context->RecordedCount("PSSetShaderResources")) << "the texture is already in its slot";
    EXPECT_EQ(2, dx.context->RecordedCount("PSSetSamplers"));
    // Each call has one fault: slot 16 is past Direct3D 11's last sampler slot, 15; 0x60 names no
    // filter; and the image is null.
    EXPECT_FALSE(R_SetSampler(m_source.get(), m_state.get(), 16, 3, 0x62, &image));
    EXPECT_FALSE(R_SetSampler(m_source.get(), m_state.get(), 3, 3, 0x60, &image));
    EXPECT_FALSE(R_SetSampler(m_source.get(), m_state.get(), 3, 3, 0x62, nullptr));
}

// Draw-list workers meet a sampler code or a blend state for the first time together: each is
// made once and every worker gets that one object.
TEST_F(BackEndStateTest, StatesFirstAskedForOnSeveralThreadsAreMadeOnce)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // Sized before the threads start, and each thread appends only to its own element, so no lock
    // is needed.
    std::vector<std::vector<const void *>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each worker has its own state record; what the threads share is the caches behind
            // these calls.
            GfxCmdBufState state = {};
            ++ready;
            // Spins until every worker is running. Without it the early threads could fill the
            // caches before the late ones start, and nothing would be contended.
            while (ready.load() < kThreads) {
            }
            // Some codes have no sampler and give null, which must also agree between the threads.
            for (int code = 1; code < 256; ++code)
                seen[t].push_back(R_GetSamplerState(static_cast<uint8_t>(code)));
            for (uint32_t bits = 0; bits < 64; ++bits)
                R_SetBlendState(&state, bits << 8);
        });
    }
    // Joined before seen is read, and before the locals the threads refer to go out of scope.
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[0], seen[t]) << t;
    // A new state has no blend state bound, so the call has to reach the device even though the
    // object is already cached.
    GfxCmdBufState state = {};
    state.prim.device = dx.context;
    dx.context->StartRecording();
    R_SetBlendState(&state, 5u << 8);
    EXPECT_EQ(1, dx.context->RecordedCount("OMSetBlendState")) << "the cached state is found";
    R_ReleaseStateObjectCaches();
}

TEST_F(BackEndStateTest, StreamsBindTheChangedRangeOnce)
{
    ID3D11Buffer *a = reinterpret_cast<ID3D11Buffer *>(0x10);
    ID3D11Buffer *b = reinterpret_cast<ID3D11Buffer *>(0x20);
    const GfxStream first[GFX_STREAM_COUNT] = {{a, 0, 32}, {a, 64, 16}, {a, 128, 8}};
    // Bound before recording starts, so that only the difference to the second set is recorded.
    R_SetStreams(&m_state->prim, first);
    dx.context->StartRecording();
    // Only stream 2 differs, so the call should start at 2 and cover one stream, leaving 0 and 1
    // alone.
    const GfxStream second[GFX_STREAM_COUNT] = {{a, 0, 32}, {a, 64, 16}, {b, 0, 8}};
    R_SetStreams(&m_state->prim, second);
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    // Stops the test here if it fails, because the lines below read the first recorded call.
    ASSERT_EQ(1, count);
    EXPECT_STREQ("IASetVertexBuffers", calls[0].name);
    EXPECT_EQ(2u, calls[0].start);
    EXPECT_EQ(1u, calls[0].count);
    EXPECT_EQ(b, calls[0].objects[0]);
    R_SetStreams(&m_state->prim, second);
    EXPECT_EQ(1, dx.context->RecordedCount("IASetVertexBuffers")) << "nothing changed";
    R_ChangeIndices(&m_state->prim, a);
    R_ChangeIndices(&m_state->prim, a);
    EXPECT_EQ(1, dx.context->RecordedCount("IASetIndexBuffer"));

    // Shutting the state down unbinds the index buffer, the streams and the textures.
    R_ShutdownCmdBufState(m_state.get());
    // One bind from the change above and one from the shutdown, which sets the index buffer to
    // null.
    EXPECT_EQ(2, dx.context->RecordedCount("IASetIndexBuffer"));
    EXPECT_EQ(nullptr, m_state->prim.vbs[2]);
    // Constant buffers are marked dirty, so they are uploaded again before anything relies on
    // their contents.
    EXPECT_TRUE(m_state->cbufferDirty[3]);

    // A frame mesh binds its index buffer and its vertex buffer as the only stream.
    const GfxMeshData mesh = {nullptr, nullptr, 0, 0, b, nullptr, 32, {0, 0, a, nullptr}};
    // Fills all three streams first; otherwise the empty streams 1 and 2 below would prove
    // nothing.
    R_SetStreams(&m_state->prim, first);
    R_SetBufferStreams(m_state.get(), &mesh);
    EXPECT_EQ(b, m_state->prim.indexBuffer);
    EXPECT_EQ(a, m_state->prim.vbs[0]);
    EXPECT_EQ(32u, m_state->prim.strides[0]);
    EXPECT_EQ(nullptr, m_state->prim.vbs[1]);
    EXPECT_EQ(nullptr, m_state->prim.vbs[2]);
}

} // namespace
