// End to end on the sample map: the main loop's frames run the server thread's 50 ms steps and
// then the physics world to the server time; an object the server thread makes under the
// physics lock falls under the world's gravity in the post-step updates.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "game/g_local.h"
#include "bgame/bg_trajectory.h"
#include "game/g_mover.h"
#include "game/g_utils.h"
#include "bgame/bg_weapons.h"
#include "universal/com_vector.h"
#include "game/g_scr_const.h"
#include "physics/phys_auto_rigid_body.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/common.h"
#include "server/sv_main.h"
#include "server/sv_thread_test_support.h"
#include "physics/phys_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/phys_game_world.h"
#include "support/game_test_weapons.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"

namespace {

// The sample map's one script brush model.
game_entity_t *SampleMapCrate()
{
    for (int i = 0; i < level.num_entities; ++i) {
        if (g_entities[i].r.inuse && g_entities[i].classname == scr_const.script_brushmodel)
            return &g_entities[i];
    }
    return nullptr;
}

} // namespace

TEST(PhysWorldEndToEnd, MainLoopFramesStepTheWorldToTheServerTime)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);

        // Made off the main thread, as game code on the server thread makes objects.
        physObjId box = PHYS_OBJ_ID_NULL;
        std::thread maker([&box] {
            Phys_Lock();
            box = PhysTest_MakeBodyObject({0.0f, 0.0f, 1000.0f}); // by Phys_ObjCreate
            Phys_Unlock();
        });
        maker.join();
        ASSERT_NE(box, PHYS_OBJ_ID_NULL);

        // A main-loop frame may end before the server thread's tick has moved the server time,
        // so frames run until the server has gone 500 ms (bounded). The world may then take two
        // ticks in one step: what counts is that it keeps up, not how many steps it took.
        const int serverStart = SV_GetServerTime();
        int stepsSeen = 0;
        for (int frame = 0; frame < 40 && (frame < 8 || SV_GetServerTime() - serverStart < 500); ++frame) {
            EngineEnv_SetNow(EngineEnv_Now() + 50);
            const int before = Phys_GetTime();
            Com_Frame();
            SV_WaitServer();
            EXPECT_LE(Phys_GetTime(), SV_GetServerTime());
            stepsSeen += Phys_GetTime() != before;
        }
        EXPECT_GE(stepsSeen, 3);
        EXPECT_GE(Phys_GetTime(), 300);

        vec3_t origin, axis[3], velocity, angular;
        Phys_ObjGetTransform(box, origin, axis);
        Phys_ObjGetVelocity(box, velocity, angular);
        EXPECT_LT(origin[2], 950.0f);
        EXPECT_LT(velocity[2], -200.0f);
        EXPECT_EQ(origin[0], 0.0f);
    });
}

TEST(PhysWorldEndToEnd, ABoxDroppedAboveTheFloorComesToRestOnIt)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);

        Phys_Lock();
        const physObjId box = PhysTest_MakeBodyObject({-100.0f, 100.0f, 40.0f});
        Phys_Unlock();
        ASSERT_NE(box, PHYS_OBJ_ID_NULL);

        // The floor's top face is z = 0: the unit box rests with its centre half a unit above it,
        // plus the collision margins the two shapes keep apart.
        const int serverStart = SV_GetServerTime();
        for (int frame = 0; frame < 200 && SV_GetServerTime() - serverStart < 4000; ++frame) {
            EngineEnv_SetNow(EngineEnv_Now() + 50);
            Com_Frame();
            SV_WaitServer();
        }
        vec3_t origin, axis[3], velocity, angular;
        Phys_ObjGetTransform(box, origin, axis);
        Phys_ObjGetVelocity(box, velocity, angular);
        EXPECT_GT(origin[2], 0.5f);
        EXPECT_LT(origin[2], 1.5f);
        EXPECT_LT(std::fabs(velocity[2]), 5.0f);
    });
}

TEST(PhysWorldEndToEnd, TheCrateTakesABodyFromItsBrushModelAndSettlesOnTheFloor)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);
        const game_entity_t *crate = SampleMapCrate();
        ASSERT_NE(crate, nullptr);

        // The brush model's brush spans z 0..32 in its own frame; the body starts 40 units up,
        // clear of the ramp that begins at x = 16.
        const vec3_t start = {-60.0f, 0.0f, 40.0f};
        const vec4_t quat = {0.0f, 0.0f, 0.0f, 1.0f};
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        Phys_Lock();
        const physObjId body = G_CreateEntityBody(crate, start, quat, still);
        Phys_Unlock();
        ASSERT_NE(body, PHYS_OBJ_ID_NULL);

        const int serverStart = SV_GetServerTime();
        for (int frame = 0; frame < 200 && SV_GetServerTime() - serverStart < 4000; ++frame) {
            EngineEnv_SetNow(EngineEnv_Now() + 50);
            Com_Frame();
            SV_WaitServer();
        }
        vec3_t origin, axis[3];
        Phys_ObjGetTransform(body, origin, axis);
        EXPECT_GT(origin[2], -0.5f);
        EXPECT_LT(origin[2], 2.0f);
        EXPECT_TRUE(Phys_ObjIsLostOrAtRest(body));
        Phys_Lock();
        Phys_ObjDestroy(body);
        Phys_Unlock();
    });
}

TEST(PhysWorldEndToEnd, APhysicsGrenadeStopsTwoSecondsAfterItsLaunch)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);
        game_entity_t *grenade = SampleMapCrate();
        ASSERT_NE(grenade, nullptr);
        // The crate's brush model thrown as a missile in physics, 40 units up and clear of the ramp.
        SV_WaitServer();
        grenade->s.eType = ET_MISSILE;
        grenade->s.lerp.pos.trType = TR_PHYSICS;
        grenade->s.lerp.apos.trType = TR_PHYSICS;
        const vec3_t start = {-60.0f, 0.0f, 40.0f};
        Vec3Copy(start, grenade->s.lerp.pos.trBase);
        Vec3Set(grenade->s.lerp.pos.trDelta, 0.0f, 0.0f, 0.0f);
        const int launch = level.time;
        grenade->s.lerp.u.missile.launchTime = launch;

        // The game frame's missile think keeps it in physics until 2000 ms have passed; the first
        // frame after that stops it.
        int stoppedAt = 0;
        for (int frame = 0; frame < 200 && !stoppedAt && level.time - launch < 4000; ++frame) {
            EngineEnv_SetNow(EngineEnv_Now() + 50);
            Com_Frame();
            SV_WaitServer();
            if (grenade->s.lerp.pos.trType != TR_PHYSICS)
                stoppedAt = level.time;
        }
        EXPECT_GT(stoppedAt - launch, 2000);
        EXPECT_LE(stoppedAt - launch, 2100);
        EXPECT_EQ(grenade->s.lerp.pos.trType, TR_STATIONARY);
        EXPECT_EQ(G_EntityPhysObj(grenade), PHYS_OBJ_ID_NULL);
        // It fell from where it was thrown.
        EXPECT_LT(grenade->r.currentOrigin[2], start[2]);
    });
}


// A rigid-body grenade that lands on the crate hurts it once, by impact, from the grenade's
// body's first contact; a grenade of a weapon without damage hurts nothing.
TEST(PhysWorldEndToEnd, ARigidBodyGrenadeHurtsWhatItLandsOnOnce)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);
        game_entity_t *crate = SampleMapCrate();
        ASSERT_NE(crate, nullptr);
        SV_WaitServer();
        GameTestWeapons weapons(false);
        for (const bool harmful : {true, false}) {
            const int weapon = weapons.Register(harmful ? "test_contact_frag_mp" : "test_harmless_frag_mp",
                                                {{"weaponType", "grenade"}, {"weaponClass", "grenade"},
                                                 {"damage", harmful ? "40" : "0"}});
            crate->takedamage = 1;
            crate->health = 1000;
            game_entity_t *grenade = G_Spawn();
            grenade->s.eType = ET_MISSILE;
            grenade->s.weapon = BG_MakeWeapon(weapon);
            grenade->s.lerp.pos.trType = TR_PHYSICS;
            grenade->s.lerp.apos.trType = TR_PHYSICS;
            grenade->s.lerp.u.missile.launchTime = level.time;
            // A small box dropped on the crate's top (at 32) as the grenade's body.
            Phys_Lock();
            const physObjId body = PhysTest_MakeBodyObject({0.0f, 0.0f, 60.0f});
            body->owner = grenade->s.number;
            Phys_Unlock();
            ASSERT_NE(body, PHYS_OBJ_ID_NULL);
            grenade->physObjId = static_cast<int32_t>(reinterpret_cast<intptr_t>(body));
            const int launch = level.time;
            for (int frame = 0; frame < 40 && level.time - launch < 1500; ++frame) {
                EngineEnv_SetNow(EngineEnv_Now() + 50);
                Com_Frame();
                SV_WaitServer();
            }
            EXPECT_EQ(harmful ? 960 : 1000, crate->health) << harmful;
            EXPECT_GT(grenade->r.currentOrigin[2], 32.0f) << "it rests on the crate";
            G_FreeEntity(grenade);
        }
    });
}

// The crate moves by script and has no physics object: a box dropped on it meets it through its
// auto rigid body and rests on its top instead of falling through to the floor.
TEST(PhysWorldEndToEnd, ABoxDroppedOnTheScriptCrateRestsOnItsAutoBody)
{
    InChild([] {
        FilesTestFileSystem fs;
        PhysTest_StartMainLoopWithSampleMap(fs);
        Phys_Lock();
        const physObjId box = PhysTest_MakeBodyObject({0.0f, 0.0f, 60.0f});
        Phys_Unlock();
        ASSERT_NE(box, PHYS_OBJ_ID_NULL);
        const int serverStart = SV_GetServerTime();
        for (int frame = 0; frame < 200 && SV_GetServerTime() - serverStart < 3000; ++frame) {
            EngineEnv_SetNow(EngineEnv_Now() + 50);
            Com_Frame();
            SV_WaitServer();
        }
        vec3_t origin, axis[3];
        Phys_ObjGetTransform(box, origin, axis);
        EXPECT_GT(origin[2], 32.0f);
        EXPECT_LT(origin[2], 35.0f); // half the unit box and the two shapes' margins above the top
        EXPECT_EQ(phys_auto_rigid_body_count(), 1);
    });
}
