#pragma once
// The physics world as the client start-up makes it (Phys_Init), over the job-queue workers of
// an eight-processor machine, with the library's prints captured; Stop takes it all down again.
#include "physics/phys_assets.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
#include "support/phys_geom_ids_reset.h"
#include "support/processors_test_support.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"
#include "zk/zk_test_support.h"

class PhysGameWorld {
public:
    void Start()
    {
        EngineEnv_InitCore();
        m_capture.Install();
        Sys_InitMainThread();
        ProcessorsTest_Use(8);
        Sys_InitWorkerThreads();
        Phys_Init();
    }
    void Stop()
    {
        Phys_Shutdown();
        // No geometry outlives the world: ids start over as in a fresh process.
        GjkIdsTest_SetNext(1);
        Sys_ShutdownWorkerThreads();
        Sys_InitProcessors();
    }
    ZkCapture &Capture() { return m_capture; }

private:
    ZkCapture m_capture;
};

// An object of mass 1 made by Phys_ObjCreate at origin: one box of unit edges whose centre (the
// centre of mass) lies centreOffset from the object's origin.
inline physObjId PhysTest_MakeBodyObject(const phys_vec3 &origin, const phys_vec3 &centreOffset = {0.0f, 0.0f, 0.0f})
{
    PhysPreset preset = {};
    preset.mass = 1.0f;
    gjk_geom_list list = {nullptr, 0};
    create_gjk_geom_collision_visitor builder(&list);
    const vec3_t centre = {centreOffset.x, centreOffset.y, centreOffset.z};
    const vec3_t half = {0.5f, 0.5f, 0.5f};
    builder.push_geom(gjk_aabb_create(centre, half, 0, &builder));
    const vec3_t at = {origin.x, origin.y, origin.z};
    const vec4_t quat = {0.0f, 0.0f, 0.0f, 1.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    return Phys_ObjCreate(at, quat, still, &preset, &list, -1, 0, PHYS_OBJ_TYPE_ENTITY);
}
