// End to end over the sample map on the server thread: the map's weapon loads its tracer, and a
// tracer file of 20,480 bytes of text is refused for its size while the map goes on loading; and
// the client code over the breakables map with a destruct crate that names a pieces set:
// the client finds it with its own trace, and the server's break makes a body for each piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "DynEntity/dynent_client_damage.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_pieces.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_test_support.h"
#include "physics/phys_assets.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "qcommon/com_print.h"
#include "ragdoll/tracer.h"
#include "support/material_writer.h"
#include "support/sample_map.h"
#include "support/xmodel_writer.h"
#include "win32/win_critsect.h"
#include "xanim/xmodel.h"

namespace {

TEST(DynEntClientEndToEnd, TheMapsWeaponLoadsItsTracerAndRefusesOneOfTwentyThousandFourHundredEightyBytesOfText)
{
    InChild([] {
        FilesTestFileSystem fs;
        const std::string weapon =
            SampleMap_DefaultWeaponFile() + "\\tracerType\\fixture_tracer\\enemyTracerType\\oversized_tracer";
        std::string text = "\\type\\laser";
        text += std::string(20480 - text.size(), 'y');
        const std::string good = "TRACER\\type\\laser\\material\\tracer_fixture_material\\drawInterval\\2"
                                 "\\speed\\7500\\screwDist\\10";
        StartServerWithMapAndFiles(fs, SampleMap_Build(),
                                   {{kDefaultWeaponPath, weapon},
                                    {"main_shared/tracer/fixture_tracer", good},
                                    {"main_shared/tracer/oversized_tracer", "TRACER" + text},
                                    {"main_shared/materials/tracer_fixture_material",
                                     MaterialFileWriter().Name("tracer_fixture_material").Bytes()}},
                                   [] {});
        EXPECT_EQ(SS_GAME, sv.state);
        Com_CloseLogFile();
        const std::string prints = fs.Exists("main/console_mp.log") ? fs.Read("main/console_mp.log") : "";
        EXPECT_NE(std::string::npos,
                  prints.find("WARNING: \"tracer/oversized_tracer\" has an invalid size (fileLength = 20486 "
                              "identifierLength = 6 bufferSize = 20480).\n"))
            << prints;
        const WeaponDef *def = nullptr;
        for (int i = 1; i < BG_GetNumWeapons() && !def; ++i) {
            if (BG_GetWeaponDef(BG_MakeWeapon(i))->tracerType)
                def = BG_GetWeaponDef(BG_MakeWeapon(i));
        }
        ASSERT_NE(nullptr, def);
        EXPECT_STREQ("fixture_tracer", def->tracerType->name);
        EXPECT_EQ(2, def->tracerType->drawInterval);
        EXPECT_EQ(nullptr, def->enemyTracerType);
        // The asset editor's live update finds it by the weapon that names it.
        EXPECT_TRUE(Tracer_UpdateFromString("fixture_tracer", "\\speed\\100"));
        EXPECT_EQ(100.0f, def->tracerType->speed);
        EXPECT_FALSE(Tracer_UpdateFromString("oversized_tracer", "\\speed\\100"));
    });
}

TEST(DynEntClientEndToEnd, AShotDestructCrateBreaksIntoItsPiecesOnTheClientAndItsPiecesGetBodies)
{
    InChild([] {
        FilesTestFileSystem fs;
        const std::string crate = "{\n\"classname\" \"dyn_brushmodel\"\n\"model\" \"*1\"\n\"type\" \"destruct\"\n"
                                  "\"health\" \"100\"\n\"origin\" \"0 -60 0\"\n\"destroyPieces\" \"crate_pieces\"\n}\n";
        XModelPiecesWriter pieces;
        pieces.Piece(XModelFixture::kModel, {0.0f, 0.0f, 8.0f}).Piece(XModelFixture::kModel, {0.0f, 0.0f, 24.0f});
        StartServerWithMapAndFiles(fs, SampleMap_Build(crate), {{"main_shared/xmodelpieces/crate_pieces", pieces.Bytes()}},
                                   [&fs] { XModelFixture::WriteTwoBoneModel(fs, "main_shared/"); });
        ASSERT_EQ(SS_GAME, sv.state);
        ASSERT_EQ(1, DynEnt_GetEntityCount(DYNENT_COLL_CLIENT_BRUSH));
        const DynEntityDef *def = DynEnt_GetEntityDef(0, DYNENT_DRAW_BRUSH);
        ASSERT_NE(nullptr, def->destroyPieces);
        ASSERT_EQ(2, def->destroyPieces->numPieces);
        // The loose piece model names no preset file: the test gives it one.
        static PhysPreset preset = {};
        preset.name = "piece";
        preset.mass = 5.0f;
        preset.piecesUpwardVelocity = 50.0f;
        def->destroyPieces->pieces[0].model->physPreset = &preset;

        CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        DynEntCl_InitEntities(0);
        const vec3_t start = {0.0f, -60.0f, 100.0f};
        const vec3_t end = {0.0f, -60.0f, 10.0f};
        vec3_t hitPos;
        vec3_t dir;
        uint16_t id;
        int drawType;
        ASSERT_TRUE(DynEntCl_DynEntImpactEvent(end, hitPos, 0, 0, start, false, dir, &id, &drawType));
        EXPECT_EQ(0, id);
        EXPECT_EQ(DYNENT_DRAW_BRUSH, drawType);

        // The server destroyed it and tells the client to break it: the client's copy, out of its
        // collision by then, leaves the scene and its pieces fly.
        DynEntityClient *client = DynEnt_GetClientEntity(0, DYNENT_DRAW_BRUSH);
        client->flags &= ~DYNENT_CL_SOLID;
        DynEntCl_Unlink(0, DYNENT_DRAW_BRUSH);
        DynEntCl_BreakIntoPieces(0, 0, DYNENT_DRAW_BRUSH, hitPos, dir);
        EXPECT_FALSE(client->flags & DYNENT_CL_VISIBLE);
        EXPECT_FALSE(DynEntCl_DynEntImpactEvent(end, hitPos, 0, 0, start, false, dir, &id, &drawType));
        ASSERT_EQ(2, DynEntPieces_Count());
        // Each piece is a body of its own at its offset from the crate.
        vec3_t axis[3];
        vec3_t origin;
        Phys_ObjGetTransform(DynEntPieces_Get(1)->body, origin, axis);
        EXPECT_NEAR(24.0f, origin[2], 0.5f);
        EXPECT_NE(DynEntPieces_Get(0)->body, DynEntPieces_Get(1)->body);
        // The renderer's scene pass: both pieces reach the scene's models at their bodies.
        RendererTest_EnsureDvars();
        R_SetConfig(&GFX_DEDICATED_CONFIG);
        R_InitSceneBuffers();
        R_ShutdownScene();
        rg.registered = rg.inFrame = true;
        DynEntPieces_AddDrawSurfs();
        ASSERT_EQ(2u, scene.sceneModelCount.load());
        for (int i = 0; i < 2; ++i) {
            const DynEntPiece *piece = DynEntPieces_Get(i);
            const GfxSceneModel &model = scene.sceneModel[i];
            EXPECT_EQ(piece->model, model.model);
            EXPECT_EQ(&piece->lightingHandle, model.lightingHandle);
            EXPECT_EQ(1.0f, model.scale);
            Phys_ObjGetTransform(piece->body, origin, axis);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(origin[k], model.placement.origin[k], 0.01f) << i;
            EXPECT_EQ(1, scene.sceneModelVisData[SCENE_VIEW_CAMERA][i]);
        }
        DynEntPieces_Clear();
        DynEntCl_Shutdown(0);
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
    });
}

} // namespace
