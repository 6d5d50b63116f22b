// The pieces of broken dynamic entities in a view: the frame adds each active piece as a scene
// model where its body is, and the view's culling keeps those it sees.
#include <gtest/gtest.h>

#include <vector>

#include "DynEntity/dynent_dvars.h"
#include "DynEntity/dynent_pieces.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "physics/phys_assets.h"
#include "qcommon/dvar.h"
#include "support/phys_game_world.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

class DynEntPiecesView : public RenderSceneEndToEnd {
protected:
    PhysGameWorld m_phys;
    PhysPreset m_preset{};
    XModel m_piece{};

    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
        m_phys.Start();
        DynEnt_RegisterDvars();
        Dvar_SetFloat(dynEntPieces_impactForce, 0.0f);
        m_preset.name = "piece_preset";
        m_preset.mass = 1.0f;
        m_piece = m_model.model;
        m_piece.name = "view_piece";
        m_piece.physPreset = &m_preset;
        Vec3Set(m_piece.mins, -2, -2, -2);
        Vec3Set(m_piece.maxs, 2, 2, 2);
    }
    void TearDown() override
    {
        DynEntPieces_Clear();
        Dvar_Reset(dynEntPieces_impactForce, DVAR_SOURCE_INTERNAL);
        m_phys.Stop();
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        RenderSceneEndToEnd::TearDown();
    }
    // The scene models the view added and whether it saw each, by their origins.
    std::vector<std::vector<float>> Added() const
    {
        std::vector<std::vector<float>> out;
        for (uint32_t i = 0; i < scene.sceneModelCount.load(); ++i) {
            const GfxSceneModel &m = scene.sceneModel[i];
            out.push_back({m.placement.origin[0], m.placement.origin[1], float(scene.sceneModelVisData[0][i] & 1)});
        }
        return out;
    }
};

// From cell 0 along +x: a piece on the axis in cell 1 is seen, one behind the camera is added but
// culled; the same on workers and inline, and nothing once the pieces are gone.
TEST_F(DynEntPiecesView, EachPieceIsAddedWhereItsBodyIsAndCulledByTheView)
{
    XModelPiece list[2] = {{&m_piece, {0, 0, 0}}, {&m_piece, {-250, 0, 0}}};
    XModelPieces pieces = {"view_pieces", 2, list};
    const vec3_t origin = {150, 0, 0};
    const vec3_t axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const vec3_t dir = {0, 0, 1};
    DynEntPieces_Spawn(0, &pieces, origin, axis, origin, dir);
    ASSERT_EQ(DynEntPieces_Count(), 2);
    const std::vector<std::vector<float>> expected = {{150, 0, 1}, {-100, 0, 0}};
    for (const uint32_t processors : {0x7u, 1u}) {
        Frame(processors);
        EXPECT_EQ(Added(), expected) << processors;
    }
    DynEntPieces_Clear();
    Frame(1);
    EXPECT_TRUE(Added().empty());
}

} // namespace
