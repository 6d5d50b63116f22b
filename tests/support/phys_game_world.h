#pragma once
// The physics world as the client start-up makes it (Phys_Init), over the job-queue workers of
// an eight-processor machine, with the library's prints captured; Stop takes it all down again.
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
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
        Sys_SetTestLogicalCpuCount(8);
        Sys_InitProcessors();
        Sys_InitWorkerThreads();
        Phys_Init();
    }
    void Stop()
    {
        Phys_Shutdown();
        Sys_ShutdownWorkerThreads();
        Sys_SetTestLogicalCpuCount(0);
        Sys_InitProcessors();
    }
    ZkCapture &Capture() { return m_capture; }

private:
    ZkCapture m_capture;
};

// An object of mass 1 whose origin lies centreOffset from its centre of mass, placed at origin
// with the world's gravity, as a creation leaves it: a record of the object list over a body
// of the library.
inline physObjId PhysTest_MakeBodyObject(const phys_vec3 &origin, const phys_vec3 &centreOffset = {0.0f, 0.0f, 0.0f})
{
    phys_user_data *userData = Phys_ObjListAdd();
    rigid_body *body = phys_create_rigid_body(true);
    phys_transform identity;
    phys_transform_identity(&identity);
    userData->centerOfMassOffset = identity;
    userData->centerOfMassOffset.m_origin = -centreOffset;
    userData->objectTransform = identity;
    userData->objectTransform.m_origin = origin;
    phys_transform pose = identity;
    pose.m_origin = origin + centreOffset;
    rigid_body_init(body, 1.0f, phys_vec3(1.0f, 1.0f, 1.0f), pose, phys_vec3(0.0f, 0.0f, 0.0f),
                    phys_vec3(0.0f, 0.0f, 0.0f), 3);
    float dir[3];
    Dvar_GetVec3(phys_gravity_dir, dir);
    const float g = Dvar_GetFloat(phys_gravity);
    body->m_gravity = phys_vec3(dir[0] * g, dir[1] * g, dir[2] * g);
    body->m_user_data = userData;
    userData->body = body;
    userData->refCount = 1;
    userData->sharedId = -1;
    return userData;
}

inline void PhysTest_DestroyBodyObject(physObjId id)
{
    phys_destroy_rigid_body(id->body);
    Phys_ObjListRemove(id);
}
