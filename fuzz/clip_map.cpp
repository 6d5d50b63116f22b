// A level fast file's collision map as a map start with fast files takes it: the zone stream is
// loaded (the record lands on the one clip map), CM_LoadMap checks it, and a map it accepts is
// traced through: boxes, rays and points across the world model's bounds and through each brush
// model. The room's clip map and trace data are put back after each input.
#include "fastfile_load.h"

#include <algorithm>

#include "qcommon/cm_load.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_tracequery.h"
#include "support/bsp_writer.h"
#include "support/zone_world_writer.h"

namespace {

// The room's clip map and trace records, as the fixture loaded them.
ClipMap s_room;
TraceThreadInfo s_roomTraces[THREAD_CONTEXT_COUNT];
CollisionBrush s_roomBoxBrushes[THREAD_CONTEXT_TRACE_COUNT];
CollisionModel s_roomBoxModels[THREAD_CONTEXT_TRACE_COUNT];

struct FuzzClipMap {
    FuzzClipMap()
    {
        // A map of the room's name must still get trace data of its own size.
        std::memset(g_traceThreadInfo, 0, sizeof(g_traceThreadInfo));
    }
    ~FuzzClipMap()
    {
        std::memcpy(&cm, &s_room, sizeof(cm));
        std::memcpy(g_traceThreadInfo, s_roomTraces, sizeof(g_traceThreadInfo));
        std::memcpy(g_box_brush, s_roomBoxBrushes, sizeof(g_box_brush));
        std::memcpy(g_box_model, s_roomBoxModels, sizeof(g_box_model));
    }
};

float Coordinate(float value)
{
    return std::clamp(value, -65536.0f, 65536.0f);
}

// Paths between the corners of the model's bounds and through its middle, with a point box and
// a player-sized one.
void TraceModel(clipHandle_t model)
{
    const CollisionModel &bounds = cm.cmodels[model];
    vec3_t lo;
    vec3_t hi;
    vec3_t mid;
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = Coordinate(bounds.mins[axis]);
        hi[axis] = Coordinate(bounds.maxs[axis]);
        mid[axis] = 0.5f * lo[axis] + 0.5f * hi[axis];
    }
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const vec3_t boxMins = {-15.0f, -15.0f, 0.0f};
    const vec3_t boxMaxs = {15.0f, 15.0f, 72.0f};
    const vec3_t angles = {0.0f, 45.0f, 0.0f};
    const float *paths[][2] = {{lo, hi}, {hi, lo}, {lo, mid}, {mid, hi}};
    for (const auto &path : paths) {
        TraceResults results;
        if (!model) {
            CM_BoxTrace(&results, path[0], path[1], zero, zero, -1, nullptr);
            CM_BoxTrace(&results, path[0], path[1], boxMins, boxMaxs, -1, nullptr);
        } else {
            CM_TransformedBoxTrace(&results, path[0], path[1], zero, zero, model, -1, zero, zero);
            CM_TransformedBoxTrace(&results, path[0], path[1], boxMins, boxMaxs, model, -1, mid, angles);
        }
    }
    CM_PointContents(mid, model);
    CM_PointContents(lo, model);
}

} // namespace

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    static BspLoadScope *room = new BspLoadScope;
    room->LoadMap(BspMapBuilder::Room().Write());
    std::memcpy(&s_room, &cm, sizeof(cm));
    std::memcpy(s_roomTraces, g_traceThreadInfo, sizeof(g_traceThreadInfo));
    std::memcpy(s_roomBoxBrushes, g_box_brush, sizeof(g_box_brush));
    std::memcpy(s_roomBoxModels, g_box_model, sizeof(g_box_model));
    Dvar_SetBool(Dvar_FindByName("useFastFile"), true);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunkMarks marks;
    FuzzClipMap restore;
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(FuzzBytes(input, input + size));
    Fuzz_LoadFastFileThen(file.data(), file.size(), [&] {
        if (std::memcmp(&cm, &s_room, sizeof(cm)) == 0)
            return;
        uint32_t checksum = 0;
        CM_LoadMap(cm.name ? cm.name : "", &checksum);
        for (clipHandle_t model = 0; model < std::min<uint32_t>(cm.numSubModels, 8); ++model)
            TraceModel(model);
    });
}

// The room's own collision map as a level zone carries it.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    ClipMap map = s_room;
    map.isInUse = 0;
    const ZoneAsset ents = ZoneAsset_MapEnts(s_room.name, "{\n\"classname\" \"worldspawn\"\n}\n");
    return {ZoneStream_Build({""}, {}, {ZoneAsset_ClipMap(map, ents)})};
}
