#pragma once
// Impact-mark tests on the renderer's and the client game's own state: the renderer's frame (its
// mark mesh, draw surfaces and scene lists), walls of a render world built in memory for the
// renderer's fragment search, the client game's entities, and what a draw left in the mark mesh
// read back from there.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_system_test_support.h"
#include "gfx_d3d/r_marks_test_world.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar_table.h"
#include "support/cg_world_fixture.h"
#include "support/fx_render_frame.h"
#include "xanim/dobj.h"

// One mark draw surface of the frame, as the renderer filed it.
struct FxFrameMarkSurf {
    const Material *material;
    GfxMarkContext context; // lmapIndex: the surface's custom index
    int firstIndex;         // into the frame's mark-mesh indices
    int indexCount;
    uint32_t lightBits;
    uint8_t reflectionProbeIndex;
};

// A DObj of up to four models with their parent bones, for attached-model record tests.
struct FxTestDObj {
    DObj obj{};
    alignas(4) uint8_t block[4 * sizeof(XModel *) + 4]{};
    void Set(XModel *const *models, const uint8_t *parents, int count, float radius);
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

// The effect system in the renderer's frame with the client game's records, marks and both
// model passes on, no camera. The mark materials are the frame's lit sorted ones.
class FxMarksTest : public FxSystemTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Walls facing +x at each x (one triangle each, covering y and z from -400 to 400, a surface
    // that takes marks), made the renderer's world. Called once, before the first impact.
    void Walls(std::initializer_list<float> xs);

    void Impact(const float origin[3], float radius = 4.0f, int entnum = ENTITYNUM_NONE, bool viewModel = false)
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

    // Empties the frame; the mark mesh's reservations start again at its first slot.
    void BeginFrame();
    // Mark-mesh vertices and indices a frame takes; reservations past them fail.
    void SetMarkMeshLimits(int verts, int indices);
    std::vector<FxFrameMarkSurf> Surfs() const;
    std::vector<uint16_t> Indices() const;
    int UsedVerts() const;
    const FxMarkVertex *Verts() const;

    std::unique_ptr<FxRenderFrame> m_frame;
    std::unique_ptr<MarksTestWorld> m_world;
    std::optional<CgWorldFixture> m_cg;
    Material m_wallSurface = MarksTest_Material("wall");
    FxMarksSystem *m_marks = nullptr;
    Material *m_brushMaterial = nullptr;
    Material *m_modelMaterial = nullptr;

private:
    uint16_t *m_indexBase = nullptr;
    uint16_t m_vertexBase = 0;
};
