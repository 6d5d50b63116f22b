#include "EffectsCore/fx_marks_test_support.h"

#include <cmath>
#include <cstring>
#include <thread>

#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"

FxFakeMarks *FxFakeMarks::s_current;

struct FxFakeMarksAccess {
    static bool Claim(FxFakeMarks &fake, const FxMarkPoint *buffer)
    {
        std::lock_guard<std::mutex> lock(fake.m_lock);
        return fake.m_buffersInUse.insert(buffer).second;
    }
    static void Release(FxFakeMarks &fake, const FxMarkPoint *buffer)
    {
        std::lock_guard<std::mutex> lock(fake.m_lock);
        fake.m_buffersInUse.erase(buffer);
    }
};

namespace {

FxFakeMarks &Fake()
{
    return *FxFakeMarks::s_current;
}

// The context of the canned triangles: what the query was clipped against decides the type.
bool CannedContext(const MarkInfo *query, GfxMarkContext *out)
{
    FxFakeMarks &fake = Fake();
    if (query->markAgainst == MARK_FRAGMENTS_AGAINST_BRUSHES && query->brushModelCount) {
        *out = FxTest_Context(MARK_MODEL_TYPE_ENT_BRUSH | fake.surfByte, query->brushModels[0].entityNumber);
        return true;
    }
    if (query->markAgainst == MARK_FRAGMENTS_AGAINST_MODELS && query->sceneDObjCount) {
        *out = FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL | fake.modelIndex, query->sceneDObjs[0].entityNumber,
                              fake.boneIndex);
        return true;
    }
    if (query->markAgainst == MARK_FRAGMENTS_AGAINST_MODELS && query->viewmodelDObjCount) {
        *out = FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL | MARK_MODEL_VIEWMODEL | fake.modelIndex, 0, fake.boneIndex);
        return true;
    }
    if (query->markAgainst == MARK_FRAGMENTS_AGAINST_BRUSHES && fake.brushesMakeWorldMarks) {
        *out = FxTest_Context(MARK_MODEL_TYPE_WORLD_BRUSH | fake.surfByte, 0);
        return true;
    }
    if (query->markAgainst == MARK_FRAGMENTS_AGAINST_MODELS && fake.staticModel >= 0) {
        *out = FxTest_Context(MARK_MODEL_TYPE_WORLD_MODEL | fake.surfByte, static_cast<uint16_t>(fake.staticModel));
        return true;
    }
    return false;
}

void FanFragments(int triCount, const float origin[3], const float axis[3][3], float radius,
                  const GfxMarkContext &context, FxMarkTri *tris, FxMarkPoint *points)
{
    const int pointCount = triCount + 2;
    for (int i = 0; i < pointCount; ++i) {
        FxMarkPoint &point = points[i];
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(pointCount);
        for (int k = 0; k < 3; ++k) {
            point.xyz[k] = origin[k] + radius * (std::cos(angle) * axis[1][k] + std::sin(angle) * axis[2][k]);
            point.normal[k] = axis[0][k];
        }
        point.lmapCoord[0] = 0.25f + 0.01f * static_cast<float>(i);
        point.lmapCoord[1] = 0.75f;
    }
    for (int i = 0; i < triCount; ++i) {
        tris[i].indices[0] = 0;
        tris[i].indices[1] = static_cast<uint16_t>(i + 1);
        tris[i].indices[2] = static_cast<uint16_t>(i + 2);
        tris[i].context = context;
    }
}

void CannedFragments(MarkInfo *query, MarkFragmentsCallback callback, void *userData, int triLimit, FxMarkTri *tris,
                     int pointLimit, FxMarkPoint *points)
{
    FxFakeMarks &fake = Fake();
    fake.queries.fetch_add(1);
    GfxMarkContext context;
    if (!CannedContext(query, &context))
        return;
    const int triCount = std::min(fake.triCount, triLimit);
    if (triCount + 2 > pointLimit)
        return;
    if (!FxFakeMarksAccess::Claim(fake, points))
        fake.sharedBuffers.fetch_add(1);
    FanFragments(triCount, query->origin, query->axis, query->radius, context, tris, points);
    // Give another generation the chance to write the same buffer if it were shared.
    std::this_thread::yield();
    callback(userData, triCount, tris, triCount + 2, points, query->origin, query->axis[1]);
    FxFakeMarksAccess::Release(fake, points);
}

bool ReserveVerts(int count, uint16_t *outFirst)
{
    FxFakeMarks &m = Fake();
    if (count > m.vertexLimit - m.usedVerts)
        return false;
    *outFirst = static_cast<uint16_t>(m.usedVerts);
    m.usedVerts += count;
    return true;
}

bool ReserveIndices(int count, uint16_t **outIndices)
{
    FxFakeMarks &m = Fake();
    if (count > m.indexLimit - m.usedIndices)
        return false;
    *outIndices = m.indices + m.usedIndices;
    m.usedIndices += count;
    return true;
}

FxMarkVertex *Verts(uint16_t first)
{
    return Fake().verts + first;
}

void EmitSurf(const FxMarkDrawSurf *surf)
{
    FxFakeMarks &m = Fake();
    m.surfs.push_back({surf->material, surf->context, static_cast<int>(surf->indices - m.indices), surf->indexCount,
                       surf->lightBits, surf->lightHandle, surf->reflectionProbeIndex});
}

const FxMarkScene *Scene(int)
{
    return &Fake().scene;
}

bool EntityInfo(int, int entnum, FxMarkEntityInfo *out)
{
    FxFakeMarks &m = Fake();
    const auto found = m.entities.find(entnum);
    if (found == m.entities.end())
        return false;
    *out = found->second;
    return true;
}

bool ViewModelInfo(int, FxMarkViewModelInfo *out)
{
    if (!Fake().hasViewModel)
        return false;
    *out = Fake().viewModel;
    return true;
}

void NoText(const char *, float, float, float)
{
}

const FxMarksServices s_fakeServices = {CannedFragments, ReserveVerts, ReserveIndices, Verts,        EmitSurf,
                                        Scene,           EntityInfo,   ViewModelInfo,  NoText};

} // namespace

void FxFakeDObj::Set(XModel *const *models, const uint8_t *parents, int count, float radius)
{
    std::memset(block, 0, sizeof(block));
    obj.numModels = static_cast<uint8_t>(count);
    obj.models = reinterpret_cast<XModel **>(block);
    for (int i = 0; i < count; ++i) {
        obj.models[i] = models[i];
        block[count * sizeof(XModel *) + i] = parents[i];
    }
    obj.radius = radius;
}

FxFakeMarks::FxFakeMarks()
{
    s_current = this;
    FX_SetMarksServicesForTest(&s_fakeServices);
}

FxFakeMarks::~FxFakeMarks()
{
    FX_SetMarksServicesForTest(nullptr);
    s_current = nullptr;
}

void FxFakeMarks::BeginFrame()
{
    usedVerts = 0;
    usedIndices = 0;
    surfs.clear();
}

void FxFakeMarks::PublishScene()
{
    scene.entities = sceneEntities.data();
    scene.entityCount = static_cast<int32_t>(sceneEntities.size());
    scene.lights = lights.data();
    scene.lightCount = static_cast<int32_t>(lights.size());
    if (!scene.entityLimit)
        scene.entityLimit = FX_MARKS_ENT_LIMIT;
}

FxTestDecal::FxTestDecal(float size, uint8_t color, Material *modelMaterial, Material *brushMaterial, int lifeMsec,
                         int fadeMsec)
{
    for (FxElemVisStateSample &s : samples) {
        s.base.size[0] = size;
        for (int c = 0; c < 4; ++c)
            s.base.color[c] = s.amplitude.color[c] = color;
    }
    visuals.materials[0] = modelMaterial;
    visuals.materials[1] = brushMaterial;
    elem.elemType = FX_ELEM_TYPE_DECAL;
    elem.visualCount = 1;
    elem.visuals.markArray = &visuals;
    elem.visStateIntervalCount = 1;
    elem.visSamples = samples;
    elem.lifeSpanMsec = {lifeMsec, 0};
    elem.alphaFadeTimeMsec = static_cast<int16_t>(fadeMsec);
}

GfxMarkContext FxTest_Context(uint8_t modelTypeAndSurf, uint16_t modelIndex, uint8_t bone)
{
    GfxMarkContext context{};
    context.lmapIndex = bone;
    context.modelTypeAndSurf = modelTypeAndSurf;
    context.modelIndex = modelIndex;
    return context;
}

void FxTest_AddMark(int triCount, const float origin[3], float radius, const GfxMarkContext &context, Material *material,
                    int lifetime, int fadeStart)
{
    static const float axis[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    std::vector<FxMarkTri> tris(static_cast<size_t>(triCount));
    std::vector<FxMarkPoint> points(static_cast<size_t>(triCount + 2));
    FanFragments(triCount, origin, axis, radius, context, tris.data(), points.data());
    FxImpactMarkPass pass{};
    pass.localClientNum = 0;
    pass.material = material;
    pass.radius = radius;
    pass.color[0] = pass.color[1] = pass.color[2] = 200;
    pass.color[3] = 255;
    pass.lifetime = lifetime;
    pass.fadeStart = fadeStart;
    FX_AddMarkFromFragments(&pass, triCount, tris.data(), triCount + 2, points.data(), origin, axis[1]);
}

int FxTest_LiveMarks()
{
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    return static_cast<int>(marks->allocedMarkCount.load() - marks->freedMarkCount.load());
}

std::vector<uint16_t> FxTest_MarkList(uint16_t head)
{
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    std::vector<uint16_t> list;
    for (uint16_t h = head; h != FX_MARK_HANDLE_NONE && list.size() <= FX_MARKS_LIMIT; h = marks->marks[h].nextMark)
        list.push_back(h);
    return list;
}

namespace {

::testing::AssertionResult CheckList(const FxMarksSystem *marks, uint16_t head, std::vector<int> &seen,
                                     const char *what, int index)
{
    uint16_t prev = FX_MARK_HANDLE_NONE;
    int steps = 0;
    for (uint16_t h = head; h != FX_MARK_HANDLE_NONE; h = marks->marks[h].nextMark) {
        if (h >= FX_MARKS_LIMIT || ++steps > FX_MARKS_LIMIT)
            return ::testing::AssertionFailure() << what << " " << index << " runs away";
        const FxMark &mark = marks->marks[h];
        if (mark.frameCountDrawn == FX_MARK_FREE)
            return ::testing::AssertionFailure() << what << " " << index << " holds free mark " << h;
        if (mark.prevMark != prev)
            return ::testing::AssertionFailure() << what << " " << index << ": mark " << h << " prev " << mark.prevMark
                                                 << " not " << prev;
        ++seen[h];
        prev = h;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult FxTest_MarksConsistent()
{
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    std::vector<int> seen(FX_MARKS_LIMIT, 0);
    ::testing::AssertionResult result = CheckList(marks, marks->firstWorldMarkHandle, seen, "world", 0);
    if (!result)
        return result;
    result = CheckList(marks, marks->firstViewModelMarkHandle, seen, "viewmodel", 0);
    if (!result)
        return result;
    for (int e = 0; e < FX_MARKS_ENT_LIMIT; ++e) {
        result = CheckList(marks, marks->entFirstMarkHandles[e], seen, "ent", e);
        if (!result)
            return result;
    }
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        if (FX_MarkHeadsStaticModelList(marks, static_cast<uint16_t>(i))) {
            result = CheckList(marks, static_cast<uint16_t>(i), seen, "sm", i);
            if (!result)
                return result;
        }
    }
    int live = 0, freeCount = 0;
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        const bool isFree = marks->marks[i].frameCountDrawn == FX_MARK_FREE;
        live += !isFree;
        if (!isFree && seen[i] != 1)
            return ::testing::AssertionFailure() << "mark " << i << " is in " << seen[i] << " lists";
    }
    for (uint16_t h = marks->firstFreeMarkHandle; h != FX_MARK_HANDLE_NONE; h = marks->marks[h].nextMark) {
        if (h >= FX_MARKS_LIMIT || marks->marks[h].frameCountDrawn != FX_MARK_FREE || ++freeCount > FX_MARKS_LIMIT)
            return ::testing::AssertionFailure() << "free chain broken at " << h;
    }
    if (live + freeCount != FX_MARKS_LIMIT)
        return ::testing::AssertionFailure() << live << " live and " << freeCount << " free marks";
    if (live != static_cast<int>(marks->allocedMarkCount.load() - marks->freedMarkCount.load()))
        return ::testing::AssertionFailure() << "live count " << live << " disagrees with the counters";
    int triGroups = 0, pointGroups = 0;
    for (const FxMark &mark : marks->marks) {
        if (mark.frameCountDrawn == FX_MARK_FREE)
            continue;
        int tris = 0, groups = 0;
        for (uint16_t g = static_cast<uint16_t>(mark.tris); g != FX_MARK_HANDLE_NONE; g = marks->triGroups[g].next) {
            tris += marks->triGroups[g].triCount;
            ++triGroups;
        }
        for (uint16_t g = static_cast<uint16_t>(mark.points); g != FX_MARK_HANDLE_NONE;
             g = marks->pointGroups[g].next) {
            ++groups;
            ++pointGroups;
        }
        if (tris != mark.triCount || groups != (mark.pointCount + 1) / 2)
            return ::testing::AssertionFailure() << "a mark's groups do not hold its triangles and points";
    }
    for (uint16_t g = marks->firstFreeTriGroup; g != FX_MARK_HANDLE_NONE; g = marks->triGroups[g].indices[0][0])
        ++triGroups;
    for (uint16_t g = marks->firstFreePointGroup; g != FX_MARK_HANDLE_NONE;) {
        ++pointGroups;
        uint32_t link;
        std::memcpy(&link, &marks->pointGroups[g].points[0], sizeof(link));
        g = static_cast<uint16_t>(link);
    }
    if (triGroups != FX_TRI_GROUP_LIMIT || pointGroups != FX_POINT_GROUP_LIMIT)
        return ::testing::AssertionFailure() << triGroups << " triangle groups and " << pointGroups
                                             << " point groups accounted for";
    return ::testing::AssertionSuccess();
}
