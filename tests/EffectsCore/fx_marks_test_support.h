#pragma once
// Impact-mark tests: a mark mesh with counted reservations that can be made to fail, records of
// every draw surface, a canned fragment query (a fan of triangles around the impact whose context
// follows what the query was clipped against), client entities and a view model, and the scene
// lists mark drawing reads. Installed while an instance lives.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_system_test_support.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar_table.h"
#include "xanim/dobj.h"

struct FxFakeMarkSurf {
    Material *material;
    GfxMarkContext context;
    int firstIndex; // offset into the fake's index buffer
    int indexCount;
    uint32_t lightBits;
    uint16_t lightHandle;
    uint8_t reflectionProbeIndex;
};

// A DObj of up to four models with their parent bones, for attached-model and pose tests.
struct FxFakeDObj {
    DObj obj{};
    alignas(4) uint8_t block[4 * sizeof(XModel *) + 4]{};
    void Set(XModel *const *models, const uint8_t *parents, int count, float radius);
};

class FxFakeMarks {
public:
    static constexpr int kVertexCapacity = 8192;
    static constexpr int kIndexCapacity = 32768;

    FxFakeMarks();
    ~FxFakeMarks();
    FxFakeMarks(const FxFakeMarks &) = delete;
    FxFakeMarks &operator=(const FxFakeMarks &) = delete;

    // Forgets the frame's reservations and surfaces.
    void BeginFrame();

    // Mark mesh. Reservations past these totals fail.
    int vertexLimit = kVertexCapacity;
    int indexLimit = kIndexCapacity;
    int usedVerts = 0;
    int usedIndices = 0;
    std::vector<FxFakeMarkSurf> surfs;
    FxMarkVertex verts[kVertexCapacity];
    alignas(4) uint16_t indices[kIndexCapacity];

    // Canned fragments: triCount triangles in a fan of triCount + 2 points on the impact plane.
    int triCount = 2;
    bool brushesMakeWorldMarks = true;
    int staticModel = -1;   // >= 0: the models pass without a target clips this static model
    uint8_t modelIndex = 0; // entity model marks: the model part
    uint8_t boneIndex = 0;
    uint8_t surfByte = 0;
    std::atomic<int> queries{0};
    // Work buffers handed to two generations at once.
    std::atomic<int> sharedBuffers{0};

    // Client entities and the view model.
    std::map<int, FxMarkEntityInfo> entities;
    bool hasViewModel = false;
    FxMarkViewModelInfo viewModel{};

    FxMarkScene scene{};
    std::vector<FxMarkSceneEntity> sceneEntities;
    std::vector<FxMarkSceneLight> lights;
    // Points scene and lights at the vectors above.
    void PublishScene();

    static FxFakeMarks *s_current;

private:
    std::mutex m_lock;
    std::set<const FxMarkPoint *> m_buffersInUse;
    friend struct FxFakeMarksAccess;
};

// A decal element definition of one visual with steady samples of a size and colour.
struct FxTestDecal {
    FxElemVisStateSample samples[2]{};
    FxElemMarkVisuals visuals{};
    FxElemDef elem{};
    FxTestDecal(float size, uint8_t color, Material *modelMaterial, Material *brushMaterial, int lifeMsec,
                int fadeMsec);
};

// One mark made straight from fragments: n triangles in a fan around origin, of one context.
void FxTest_AddMark(int triCount, const float origin[3], float radius, const GfxMarkContext &context,
                    Material *material = nullptr, int lifetime = 0, int fadeStart = 0);
GfxMarkContext FxTest_Context(uint8_t modelTypeAndSurf, uint16_t modelIndex, uint8_t bone = 0);
int FxTest_LiveMarks();
// Every list walked both ways; every live mark in exactly one list; free chain and groups whole.
::testing::AssertionResult FxTest_MarksConsistent();
// Handles of a list from its head.
std::vector<uint16_t> FxTest_MarkList(uint16_t head);

// The effect system with the fake marks services, marks and both model passes on, no camera.
class FxMarksTest : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        m_fake = std::make_unique<FxFakeMarks>();
        Dvar_SetBool(fx_marks, true);
        Dvar_SetBool(fx_marks_ents, true);
        Dvar_SetBool(fx_marks_smodels, true);
        Dvar_SetBool(fx_marks_grid_enable, true);
        m_system->camera.isValid = 0;
        m_marks = FX_GetMarksSystem(0);
    }
    void TearDown() override
    {
        FxSystemTest::TearDown();
        m_fake.reset();
        Dvar_SetBool(fx_marks, true);
        Dvar_SetBool(fx_marks_ents, true);
        Dvar_SetBool(fx_marks_smodels, true);
    }

    void Impact(const float origin[3], float radius = 4.0f, int entnum = FX_MARK_ENTNUM_NONE, bool viewModel = false)
    {
        static const float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        static const uint8_t color[4] = {255, 255, 255, 255};
        FX_ImpactMark(quat, 0, origin, m_brushMaterial, m_modelMaterial, 0.0f, color, radius, nullptr, entnum, 0, 0,
                      viewModel);
    }
    void RebuildGrid()
    {
        FX_SetMarksFrameTime(0, 501);
        FX_MarksGridUpdate(0);
    }

    std::unique_ptr<FxFakeMarks> m_fake;
    FxMarksSystem *m_marks = nullptr;
    // The renderer's search reads the mark materials' flags.
    Material m_materials[2]{};
    Material *m_brushMaterial = &m_materials[0];
    Material *m_modelMaterial = &m_materials[1];
};
