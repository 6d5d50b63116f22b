#include "support/fx_update_doubles.h"

#include <algorithm>

#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_update_elem.h"
#include "cgame/cg_entity_record.h"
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

namespace {

struct FakeEntity {
    float origin[3];
    float angles[3];
};

std::mutex s_entityMutex;
std::map<int, FakeEntity> s_entities;

bool FakeEntityPose(int, int entityIndex, vec3_t origin, vec3_t angles)
{
    std::lock_guard<std::mutex> lock(s_entityMutex);
    const auto it = s_entities.find(entityIndex);
    if (it == s_entities.end())
        return false;
    for (int k = 0; k < 3; ++k) {
        origin[k] = it->second.origin[k];
        angles[k] = it->second.angles[k];
    }
    return true;
}

bool NoPlayer(int, vec3_t)
{
    return false;
}

int NoAreaEntities(int, const vec3_t, const vec3_t, int *, int, int)
{
    return 0;
}

const CgWorldServices kFakeWorld = {NoPlayer, NoAreaEntities, FakeEntityPose};

} // namespace

FxFakeEntities::FxFakeEntities()
{
    s_entities.clear();
    CG_SetWorldServicesForTest(&kFakeWorld);
}

FxFakeEntities::~FxFakeEntities()
{
    CG_SetWorldServicesForTest(nullptr);
    std::lock_guard<std::mutex> lock(s_entityMutex);
    s_entities.clear();
}

void FxFakeEntities::Place(int entnum, float x, float y, float z, float yawDegrees)
{
    std::lock_guard<std::mutex> lock(s_entityMutex);
    s_entities[entnum] = {{x, y, z}, {0.0f, yawDegrees, 0.0f}};
}

void FxFakeEntities::Remove(int entnum)
{
    std::lock_guard<std::mutex> lock(s_entityMutex);
    s_entities.erase(entnum);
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
