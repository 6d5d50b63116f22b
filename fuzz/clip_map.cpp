// A level fast file's collision map as a map start with fast files takes it: the zone stream is
// loaded (the record lands on the one clip map), CM_LoadMap checks it, and a map it accepts is
// traced through: boxes, rays, sight lines and points across the world model's bounds and
// through each brush model. The room's clip map and trace data are put back after each input.
#include "clip_map_traces.h"
#include "fastfile_load.h"

#include <algorithm>

#include "qcommon/cm_load.h"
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
            FuzzTraceModel(model);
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
