/*
 * Sets up what the effect update runs against, a floor as collision map and entities placed by
 * number, and steps that update through one complete frame on the calling thread.
 */
#include "support/fx_update_doubles.h"

#include "EffectsCore/fx_update.h"
#include "qcommon/cm_local.h"
#include "support/snd_test_world.h"

FxFloorWorld::FxFloorWorld(float z)
{
    SndTestWorld world;
    world.floorZ = z;
    SndWorld_Install(world);
}

FxFloorWorld::~FxFloorWorld()
{
    SndWorld_Remove();
}

int FxFloorWorld::MainTraceStamp()
{
    return g_traceThreadInfo[THREAD_CONTEXT_MAIN].checkcount.global;
}

FxFakeEntities::FxFakeEntities() = default;
FxFakeEntities::~FxFakeEntities() = default;

void FxFakeEntities::Place(int entnum, float x, float y, float z, float yawDegrees)
{
    const vec3_t origin = {x, y, z};
    // The yaw is the middle angle, between pitch and roll.
    const vec3_t angles = {0.0f, yawDegrees, 0.0f};
    m_world.Place(entnum, origin, angles);
}

void FxFakeEntities::Remove(int entnum)
{
    m_world.Remove(entnum);
}

void FxTest_RunFrame(int msec)
{
    FX_BeginFrame(0);
    FX_SetNextUpdateTime(0, msec, msec);
    const FxUpdateCmd whole = {0, 0, 0};
    // Every batch runs here, after the time is set and before the spot light and FX_EndUpdate.
    for (int batch = 0; batch < FX_UPDATE_BATCH_COUNT; ++batch)
        FX_RunUpdateCmd(&whole, batch);
    FX_RunSpotLightUpdateCmd(0);
    FX_EndUpdate(0);
}
