#include "support/fx_update_doubles.h"

#include <algorithm>

#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_update_elem.h"
#include "qcommon/cm_traceresults.h"

float FxFloorTrace::s_floorZ;
std::atomic<int> FxFloorTrace::s_traces;

FxFloorTrace::FxFloorTrace(float z)
{
    s_floorZ = z;
    s_traces = 0;
    FX_SetElemTraceForTest(Trace);
}

FxFloorTrace::~FxFloorTrace()
{
    FX_SetElemTraceForTest(nullptr);
}

void FxFloorTrace::Trace(TraceResults *results, const float start[3], const float end[3], const float mins[3],
                         const float[3], int)
{
    ++s_traces;
    *results = {};
    results->fraction = 1.0f;
    const float startBottom = start[2] + mins[2];
    const float endBottom = end[2] + mins[2];
    // Like the world trace, a start on the floor (within rounding) is not inside it.
    if (startBottom < s_floorZ - 0.01f) {
        results->startsolid = 1;
        results->allsolid = endBottom < s_floorZ;
        return;
    }
    if (endBottom >= s_floorZ)
        return;
    results->fraction = std::max(0.0f, (startBottom - s_floorZ) / (startBottom - endBottom));
    results->normal[2] = 1.0f;
    results->walkable = 1;
}

FxFakeEntities::FxFakeEntities() = default;
FxFakeEntities::~FxFakeEntities() = default;

void FxFakeEntities::Place(int entnum, float x, float y, float z, float yawDegrees)
{
    const vec3_t origin = {x, y, z};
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
    for (int batch = 0; batch < FX_UPDATE_BATCH_COUNT; ++batch)
        FX_RunUpdateCmd(&whole, batch);
    FX_RunSpotLightUpdateCmd(0);
    FX_EndUpdate(0);
}
