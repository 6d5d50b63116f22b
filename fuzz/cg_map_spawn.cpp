// Map entity text spawned on the client: the text stands as the map's entities while the client
// game starts on the client-script harness (the spawn pass of the start-up), then the client-only
// entities are listed, the gravity volumes asked about and the map's spawn run again as a map
// restart runs it.
#include "fuzz_harness.h"

#include <string>

#include "cgame/cg_spawn.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "support/cscr_harness.h"

void Fuzz_Init()
{
}

namespace {

// The text stands as the map's entities while it lives.
struct MapText {
    explicit MapText(std::string *text) : saved(cm.mapEnts->entityString) { cm.mapEnts->entityString = text->data(); }
    ~MapText() { cm.mapEnts->entityString = saved; }
    char *saved;
};

} // namespace

void Fuzz_One(const uint8_t *input, size_t size)
{
    CScrHarness harness;
    std::string text(reinterpret_cast<const char *>(input), size);
    MapText map(&text);
    // A drop error ends the start-up as it ends the client's.
    if (!Com_RunWithRecovery([&] { harness.Init(); })) {
        com_errorEntered = 0;
        return;
    }
    CG_PrintClientEntities(0);
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    CG_PointInGravityVolume(point);
    if (!Com_RunWithRecovery([] { CG_ResetClientEntities(0, true); }))
        com_errorEntered = 0;
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"script_model\"\n\"clientside\" \"1\"\n"
                   "\"origin\" \"1 2 3\"\n\"targetname\" \"a\"\n\"script_noteworthy\" \"n\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"spawnflags\" \"2\"\n\"model\" \"*1\"\n}\n"),
        Fuzz_Bytes("{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"trigger_multiple\" \"spawnflags\" \"128\" "
                   "\"model\" \"*1\" \"wait\" \"0\" }\n{ \"classname\" \"trigger_once\" \"spawnflags\" \"2048\" "
                   "\"model\" \"*7\" }\n{ \"classname\" \"trigger_radius\" \"spawnflags\" \"128\" \"radius\" \"5\" "
                   "\"height\" \"1e39\" }\n{ \"classname\" \"trigger_box\" \"spawnflags\" \"128\" \"width\" \"1\" "
                   "\"length\" \"2\" \"height\" \"3\" }\n"),
        Fuzz_Bytes("{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"info_volume\" \"model\" \"*1\" \"targetname\" "
                   "\"airlock_1\" \"script_string\" \"gravity\" }\n{ \"classname\" \"undertow_volume\" \"model\" \"*1\" "
                   "\"force\" \"nan 0 0\" }\n{ \"classname\" \"occlusion_override\" \"model\" \"*-1\" }\n"
                   "{ \"classname\" \"heli_height_lock\" \"model\" \"*1\" }\n"),
        Fuzz_Bytes("{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"script_model\" \"destructibledef\" \"x/../y\" "
                   "\"clientside\" \"1\" \"model\" \"nope\" \"angles\" \"inf 0 0\" }\n{ \"origin\" \"1\" }\n"),
    };
}
