// Impact marks from fragment batches the input describes, as the renderer's fragment query would
// hand them back, mixed with what the client game does to the store: impacts (whose fragments
// replay the input's next batch), entity, model-part and view-model maintenance, grid rebuilds,
// new frames, the three drawing passes into a mark mesh and the marks report. After every input
// the store must hold each live mark in exactly one list, and the effect system's shutdown
// leaves it empty.
#include "fuzz_harness.h"

#include <cstring>
#include <vector>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_profile.h"
#include "gfx_d3d/r_warn.h"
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

struct FuzzMarkMesh {
    FxMarkVertex verts[2048];
    alignas(4) uint16_t indices[8192];
    int usedVerts = 0;
    int usedIndices = 0;
    int surfs = 0;
};

FuzzMarkMesh s_mesh;
Reader *s_reader;
volatile uint32_t s_sink;

// The renderer's answer to a query: the input's next batch.
void ReplayFragments(MarkInfo *, MarkFragmentsCallback callback, void *userData, int triLimit, FxMarkTri *tris,
                     int pointLimit, FxMarkPoint *points)
{
    Reader &in = *s_reader;
    const int triCount = std::min<int>(in.Take<uint8_t>(), triLimit);
    const int pointCount = std::min<int>(in.Take<uint16_t>() % 800, pointLimit);
    for (int i = 0; i < triCount; ++i)
        tris[i] = in.Take<FxMarkTri>();
    for (int i = 0; i < pointCount; ++i)
        points[i] = in.Take<FxMarkPoint>();
    const float origin[3] = {in.Take<float>(), in.Take<float>(), in.Take<float>()};
    const float axis[3] = {in.Take<float>(), in.Take<float>(), in.Take<float>()};
    callback(userData, triCount, tris, pointCount, points, origin, axis);
}

bool ReserveVerts(int count, uint16_t *first)
{
    if (count < 0 || count > 2048 - s_mesh.usedVerts)
        return false;
    *first = static_cast<uint16_t>(s_mesh.usedVerts);
    s_mesh.usedVerts += count;
    return true;
}

bool ReserveIndices(int count, uint16_t **out)
{
    if (count < 0 || count > 8192 - s_mesh.usedIndices)
        return false;
    *out = s_mesh.indices + s_mesh.usedIndices;
    s_mesh.usedIndices += count;
    return true;
}

FxMarkVertex *Verts(uint16_t first)
{
    return s_mesh.verts + first;
}

void EmitSurf(const FxMarkDrawSurf *surf)
{
    ++s_mesh.surfs;
    for (int i = 0; i < surf->indexCount; ++i)
        s_sink = s_sink + surf->indices[i];
}

// Two models of two bones each, posed where they rest.
struct FuzzScene {
    DObjAnimMat basePose[2]{};
    DObjAnimMat pose[4]{};
    XModel models[2]{};
    XModel *modelList[2]{};
    alignas(4) uint8_t block[2 * sizeof(XModel *) + 2]{};
    DObj obj{};
    FxMarkSceneEntity entities[3]{};
    FxMarkSceneLight lights[2] = {{GFX_LIGHT_TYPE_OMNI, {0, 0, 0}, 100.0f}, {GFX_LIGHT_TYPE_SPOT, {50, 0, 0}, 10.0f}};
    uint8_t smodelVisibility[64]{};
    bool smodelInUse[64]{};
    FxMarkScene scene{};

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
        const uint8_t kinds[3] = {FX_MARK_SCENE_POSE, FX_MARK_SCENE_PLACEMENT, FX_MARK_SCENE_BRUSH};
        for (int i = 0; i < 3; ++i) {
            entities[i].entnum = i + 1;
            entities[i].kind = kinds[i];
            entities[i].visible = true;
            entities[i].obj = &obj;
            entities[i].pose = pose;
            entities[i].quat[3] = 1.0f;
        }
        for (int i = 0; i < 64; ++i)
            smodelVisibility[i] = smodelInUse[i] = (i & 1) != 0;
        scene.lights = lights;
        scene.lightCount = 2;
        scene.entities = entities;
        scene.entityCount = 3;
        scene.entityLimit = FX_MARKS_ENT_LIMIT;
        scene.viewModel = &entities[0];
        scene.smodelVisibility = smodelVisibility;
        scene.smodelInUse = smodelInUse;
        scene.smodelCount = 64;
    }
};

FuzzScene *s_scene;

const FxMarkScene *Scene(int)
{
    return &s_scene->scene;
}

// Every entity is valid, odd ones brush models that reach everywhere, all with the scene's DObj.
bool EntityInfo(int, int entnum, FxMarkEntityInfo *out)
{
    *out = {};
    out->nextValid = true;
    out->isBrushModel = (entnum & 1) != 0;
    for (int k = 0; k < 3; ++k) {
        out->brushMins[k] = -1e4f;
        out->brushMaxs[k] = 1e4f;
    }
    out->obj = &s_scene->obj;
    return true;
}

bool ViewModelInfo(int, FxMarkViewModelInfo *out)
{
    *out = {};
    out->obj = &s_scene->obj;
    out->axis[0][0] = out->axis[1][1] = out->axis[2][2] = 1.0f;
    return true;
}

void NoText(const char *, float, float, float)
{
}

const FxMarksServices s_services = {ReplayFragments, ReserveVerts, ReserveIndices, Verts,        EmitSurf,
                                    Scene,           EntityInfo,   ViewModelInfo,  NoText};

void CountLine(const char *text, void *)
{
    s_sink = s_sink + static_cast<uint32_t>(std::strlen(text));
}

void Draw()
{
    s_mesh.usedVerts = 0;
    s_mesh.usedIndices = 0;
    FxMarksDrawCmd cmd{};
    cmd.lights = s_scene->lights;
    cmd.lightCount = 2;
    FX_DrawMarks(&cmd);
}

void RunOp(Reader &in)
{
    const uint8_t op = in.Take<uint8_t>();
    switch (op % 11) {
    case 0: {
        FxImpactMarkPass pass{0, nullptr, in.Take<float>(), {255, 128, 64, 200}, in.Take<int32_t>(),
                              in.Take<int32_t>()};
        ReplayFragments(nullptr, FX_AddMarkFromFragments, &pass, FX_MARK_FRAGMENT_TRI_LIMIT,
                        std::vector<FxMarkTri>(FX_MARK_FRAGMENT_TRI_LIMIT).data(), FX_MARK_FRAGMENT_POINT_LIMIT,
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
        FX_ImpactMark(quat, 0, origin, nullptr, nullptr, in.Take<float>(), color, radius, nullptr, entnum,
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
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    FuzzScene scene;
    s_scene = &scene;
    Reader in(data, size);
    s_reader = &in;
    FX_SetMarksServicesForTest(&s_services);
    FX_InitSystem(0);
    for (int ops = 0; in.More() && ops < 4096; ++ops)
        RunOp(in);
    Draw();
    FX_ShutdownSystem(0);
    FX_SetMarksServicesForTest(nullptr);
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
