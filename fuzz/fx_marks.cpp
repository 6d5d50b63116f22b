// Impact marks on a small render world, mixed with what the client game does to the store: marks
// from fragment batches the input describes (as a fragment search hands them over), impacts the
// renderer's own search cuts from the world's walls (their orientation, place and size from the
// input), entity, model-part and view-model maintenance, grid rebuilds, new frames, the three
// drawing passes into the renderer's mark mesh over a scene of a posed model, a placed model and
// a brush model, and the marks report. After every input the store must hold each live mark in
// exactly one list, and the effect system's shutdown leaves it empty.
#include "fuzz_harness.h"

#include <cstring>
#include <vector>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_profile.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_marks_test_world.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_warn.h"
#include "support/cg_world_fixture.h"
#include "support/fx_render_frame.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    template <typename T>
    T Take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), m_size - m_at);
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

Reader *s_reader;
volatile uint32_t s_sink;

// A batch of fragments the input describes, handed to the store as a search hands one over.
void ReplayFragments(FxImpactMarkPass *pass, FxMarkTri *tris, FxMarkPoint *points)
{
    Reader &in = *s_reader;
    const int triCount = std::min<int>(in.Take<uint8_t>(), FX_MARK_FRAGMENT_TRI_LIMIT);
    const int pointCount = std::min<int>(in.Take<uint16_t>() % 800, FX_MARK_FRAGMENT_POINT_LIMIT);
    for (int i = 0; i < triCount; ++i) {
        tris[i] = in.Take<FxMarkTri>();
        // A search hands over the reflection probe of the surface it cut: below the 32 a mark
        // draw surface's key holds.
        tris[i].context.reflectionProbeIndex &= 31;
    }
    for (int i = 0; i < pointCount; ++i)
        points[i] = in.Take<FxMarkPoint>();
    const float origin[3] = {in.Take<float>(), in.Take<float>(), in.Take<float>()};
    const float axis[3] = {in.Take<float>(), in.Take<float>(), in.Take<float>()};
    FX_AddMarkFromFragments(pass, triCount, tris, pointCount, points, origin, axis);
}

// Two models of two bones each, posed where they rest.
struct FuzzScene {
    DObjAnimMat basePose[2]{};
    DObjAnimMat pose[4]{};
    XModel models[2]{};
    XModel *modelList[2]{};
    alignas(4) uint8_t block[2 * sizeof(XModel *) + 2]{};
    DObj obj{};
    FuzzScene()
    {
        for (DObjAnimMat &mat : basePose)
            mat.quat[3] = 1.0f;
        for (DObjAnimMat &mat : pose)
            mat.quat[3] = 1.0f;
        for (int i = 0; i < 2; ++i) {
            models[i].numBones = 2;
            models[i].basePose = basePose;
            modelList[i] = &models[i];
        }
        obj.numModels = 2;
        obj.models = reinterpret_cast<XModel **>(block);
        std::memcpy(block, modelList, sizeof(modelList));
        block[2 * sizeof(XModel *)] = 255;
        block[2 * sizeof(XModel *) + 1] = 3;
        obj.radius = 64.0f;
        obj.skel.mat = pose;
    }
};

FuzzScene *s_scene;

// The renderer's world: a floor facing up and walls facing +x and -x, of a surface that takes
// marks, a brush model over one more floor, and two static models.
struct FuzzWorld {
    Material surface = MarksTest_Material("fuzz_wall");
    MarksTestWorld world;
    ManySurfaceModel model{2, &surface};
    uint8_t smodelVisibility[2] = {1, 1};
    FuzzWorld()
    {
        const float floorA[3] = {300, -300, 0}, floorB[3] = {-300, -300, 0}, floorC[3] = {-300, 300, 0};
        world.AddTriangle(floorA, floorB, floorC, &surface);
        const float eastA[3] = {50, 300, -300}, eastB[3] = {50, -300, -300}, eastC[3] = {50, -300, 300};
        world.AddTriangle(eastA, eastB, eastC, &surface);
        world.AddTriangle(eastC, eastB, eastA, &surface);
        const float origin[3] = {10, 10, 0}, other[3] = {-20, 5, 0};
        world.AddStaticModel(&model.model, origin, 8.0f);
        world.AddStaticModel(&model.model, other, 8.0f);
        const float padA[3] = {40, -40, 2}, padB[3] = {-40, -40, 2}, padC[3] = {-40, 40, 2};
        const int first = world.AddTriangle(padA, padB, padC, &surface);
        world.AddBrushModel(first, 1);
        world.Finish();
        world.world.dpvs.smodelVisData[0] = smodelVisibility;
    }
};

// Made once and kept for the process.
FuzzWorld *s_world;
FxRenderFrame *s_frame;
CgWorldFixture *s_clientGame;

// The scene of a frame: the posed model as entity 1, the placed one as entity 2 and the brush
// model as entity 3, all seen.
void FillScene()
{
    const int dobj = R_AllocSceneDObj();
    GfxSceneEntity &posed = scene.sceneDObj[dobj];
    posed.entnum = 1;
    posed.obj = &s_scene->obj;
    posed.placement = GfxPlacement{{0, 0, 0, 1}, {0, 0, 0}};
    scene.sceneDObjVisData[0][dobj] = 1;
    const int model = R_AllocSceneModel();
    GfxSceneModel &placed = scene.sceneModel[model];
    placed = GfxSceneModel{};
    placed.obj = &s_scene->obj;
    placed.entnum = 2;
    placed.placement.quat[3] = 1.0f;
    scene.sceneModelVisData[0][model] = 1;
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 30, 0};
    R_AddBrushModelToScene(&s_world->world.models[1], origin, angles, 3, 0);
    scene.sceneBrushVisData[0][0] = 1;
}

void CountLine(const char *text, void *)
{
    s_sink = s_sink + static_cast<uint32_t>(std::strlen(text));
}

void Draw()
{
    static const FxMarkSceneLight lights[2] = {{GFX_LIGHT_TYPE_OMNI, {0, 0, 0}, 100.0f},
                                               {GFX_LIGHT_TYPE_SPOT, {50, 0, 0}, 10.0f}};
    s_frame->BeginFrame();
    FillScene();
    FxMarksDrawCmd cmd{};
    cmd.lights = lights;
    cmd.lightCount = 2;
    FX_DrawMarks(&cmd);
}

void RunOp(Reader &in)
{
    const uint8_t op = in.Take<uint8_t>();
    switch (op % 11) {
    case 0: {
        FxImpactMarkPass pass{0, s_frame->MaterialOf(0, true), in.Take<float>(), {255, 128, 64, 200},
                              in.Take<int32_t>(), in.Take<int32_t>()};
        ReplayFragments(&pass, std::vector<FxMarkTri>(FX_MARK_FRAGMENT_TRI_LIMIT).data(),
                        std::vector<FxMarkPoint>(FX_MARK_FRAGMENT_POINT_LIMIT).data());
        break;
    }
    case 1: {
        const float quat[4] = {in.Take<float>(), in.Take<float>(), in.Take<float>(), in.Take<float>()};
        const float origin[3] = {in.Take<float>(), in.Take<float>(), in.Take<float>()};
        const uint8_t color[4] = {255, 255, 255, 255};
        const float radius = in.Take<float>();
        const int entnum = in.Take<int16_t>();
        const uint8_t flags = in.Take<uint8_t>();
        FX_ImpactMark(quat, 0, origin, s_frame->MaterialOf(0, true), s_frame->MaterialOf(1, true), in.Take<float>(),
                      color, radius, nullptr, entnum,
                      in.Take<int16_t>(), in.Take<int16_t>(), (flags & 1) != 0);
        break;
    }
    case 2:
        FX_FreeEntityMarks(0, in.Take<int16_t>());
        break;
    case 3:
        FX_FreeEntityMarksOfType(0, in.Take<int16_t>(), in.Take<uint8_t>() & MARK_MODEL_TYPE_MASK);
        break;
    case 4: {
        uint32_t oldBits[FX_MARK_PART_BITS_WORDS], newBits[FX_MARK_PART_BITS_WORDS];
        for (uint32_t &word : oldBits)
            word = in.Take<uint32_t>();
        for (uint32_t &word : newBits)
            word = in.Take<uint32_t>();
        FX_MarksPartsHidden(oldBits, newBits, 0, in.Take<int16_t>());
        break;
    }
    case 5: {
        FxMarkDObjUpdateContext record;
        FX_SaveEntityMarkModels(&record, &s_scene->obj, true, in.Take<uint16_t>());
        const uint8_t keep = in.Take<uint8_t>();
        s_scene->obj.numModels = keep % 3;
        FX_CheckEntityMarkModels(&record, 0, in.Take<int16_t>(), (keep & 4) ? nullptr : &s_scene->obj,
                                 (keep & 8) != 0, in.Take<uint16_t>());
        s_scene->obj.numModels = 2;
        break;
    }
    case 6:
        FX_SetMarksFrameTime(0, in.Take<uint16_t>());
        FX_MarksGridUpdate(0);
        FX_DrawMarksGridLoad(0);
        break;
    case 7:
        Draw();
        break;
    case 8:
        FX_NextMarksFrame(0);
        break;
    case 9:
        FX_PrintMarksUsage(0, CountLine, nullptr);
        break;
    default:
        if (in.Take<uint8_t>() & 1)
            FX_FreeViewModelMarks(0);
        else
            FX_FreeViewModelMarkList(0);
        break;
    }
}

void FuzzTriangle(FuzzBytes &out, uint16_t a, uint16_t b, uint16_t c, uint8_t type, uint16_t model, uint8_t bone)
{
    const FxMarkTri tri{{a, b, c}, {bone, 1, 2, type, model}};
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&tri);
    out.insert(out.end(), bytes, bytes + sizeof(tri));
}

template <typename T>
void Put(FuzzBytes &out, T value)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(value));
}

// One batch of a triangle pair of one context, its four points and the origin and axis.
void FuzzBatch(FuzzBytes &out, uint8_t type, uint16_t model, uint8_t bone)
{
    Put<uint8_t>(out, 2);
    Put<uint16_t>(out, 4);
    FuzzTriangle(out, 0, 1, 2, type, model, bone);
    FuzzTriangle(out, 0, 2, 3, type, model, bone);
    for (int i = 0; i < 4; ++i)
        Put(out, FxMarkPoint{{static_cast<float>(i & 1), static_cast<float>(i >> 1), 0}, {0.5f, 0.5f}, {0, 0, 1}});
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        Put(out, v);
}

} // namespace

void Fuzz_Init()
{
    if (!r_warningRepeatDelay)
        R_RegisterWarnDvars();
    Sys_InitMainThread();
    jqInit();
    jqSetProcessorMask(1);
    jqSetBatchPoolSize(16384, 16);
    jqStart();
    RendererTest_EnsureDvars();
    // The renderer's frame, the world and the client game's records for every input; entities 1
    // to 3 are in the snapshot, 3 the brush model.
    s_frame = new FxRenderFrame;
    s_world = new FuzzWorld;
    s_clientGame = new CgWorldFixture;
    for (int entnum = 1; entnum <= 3; ++entnum) {
        const float origin[3] = {0, 0, 0};
        centity_t &cent = s_clientGame->Place(entnum, origin);
        if (entnum == 3) {
            cent.nextState.solid = 0xFFFFFF;
            cent.nextState.index = 1;
        }
    }
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    FuzzScene fuzzScene;
    s_scene = &fuzzScene;
    Reader in(data, size);
    s_reader = &in;
    FX_InitSystem(0);
    for (int ops = 0; in.More() && ops < 4096; ++ops)
        RunOp(in);
    Draw();
    FX_ShutdownSystem(0);
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    if (marks->allocedMarkCount.load() != 0 || marks->firstWorldMarkHandle != FX_MARK_HANDLE_NONE)
        __builtin_trap();
    s_reader = nullptr;
    s_scene = nullptr;
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    const struct {
        uint8_t type;
        uint16_t model;
    } kinds[] = {{MARK_MODEL_TYPE_WORLD_BRUSH, 0}, {MARK_MODEL_TYPE_WORLD_MODEL, 3},
                 {MARK_MODEL_TYPE_ENT_BRUSH, 3},   {MARK_MODEL_TYPE_ENT_MODEL | 1, 1},
                 {MARK_MODEL_TYPE_ENT_MODEL | MARK_MODEL_VIEWMODEL, 0}};
    FuzzBytes all;
    for (const auto &kind : kinds) {
        FuzzBytes seed;
        for (int n = 0; n < 3; ++n) {
            Put<uint8_t>(seed, 0);
            Put(seed, 4.0f);
            Put<int32_t>(seed, n ? 1000 : 0);
            Put<int32_t>(seed, n ? 500 : 0);
            FuzzBatch(seed, kind.type, kind.model, 1);
        }
        for (uint8_t op : {7, 8, 6, 9, 5, 4, 3, 2, 10, 7})
            Put<uint8_t>(seed, op);
        all.insert(all.end(), seed.begin(), seed.end());
        seeds.push_back(seed);
    }
    // An impact whose passes replay two batches, then a draw.
    FuzzBytes impact;
    Put<uint8_t>(impact, 1);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 10.0f, 10.0f, 10.0f, 4.0f})
        Put(impact, v);
    Put<int16_t>(impact, 2);
    Put<uint8_t>(impact, 1);
    Put(impact, 0.5f);
    Put<int16_t>(impact, 0);
    Put<int16_t>(impact, 0);
    FuzzBatch(impact, MARK_MODEL_TYPE_WORLD_BRUSH, 0, 0);
    FuzzBatch(impact, MARK_MODEL_TYPE_ENT_MODEL, 2, 1);
    Put<uint8_t>(impact, 7);
    seeds.push_back(impact);
    seeds.push_back(all);
    return seeds;
}
