/*
 * Registers large static buffers with memory tracking and fills a few lookup tables while the
 * program's static objects are being constructed. The static object at the end of the file starts
 * this from its constructor, and a flag turns later calls into no-ops. The run registers the
 * large-local buffers first, then the table of buffers listed here, then those of the other
 * subsystems, and fills the name hashes and file-share categories last.
 */
#include "universal/static_registrations.h"

#include <cctype>

#include "EffectsCore/fx_system.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_rumble.h"
#include "cgame_mp/cg_waypoints.h"
#include "client/cl_challenges.h"
#include "client/client.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "database/ipak.h"
#include "demo/demo.h"
#include "game/actor.h"
#include "game/g_bot.h"
#include "game/g_destructible.h"
#include "game/g_main.h"
#include "game/g_scr_scoreinfo.h"
#include "game/g_spawnsystem_mp.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/net_queue.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_largelocal.h"
#include "universal/com_stream.h"
#include "universal/memtrack.h"
#include "win32/win_gamepad.h"
#include "win32/win_events.h"
#include "xanim/xanim.h"

// These hold 0 until StaticRegistrations_FillTables has run. C++ leaves the order of static
// construction between source files open, so a static constructor elsewhere may still read the
// zeros.
int32_t g_hashUIBlur;
int32_t g_hashMenuToastPopup;
int32_t g_hashSubtitles;
int32_t g_hashCinematicSubtitles;
FileshareCategoryInfo g_fileshareCategories[FILESHARE_CATEGORY_COUNT];

// Zero-initialised before any constructor runs, so the test in StaticRegistrations_Run holds even
// for a call made early in static construction.
static bool s_staticRegistrationsDone;

int32_t StaticRegistrations_HashName(const char *name)
{
    if (!name)
        return 0;
    int32_t hash = 5381;
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
    // undefined. For "a" the result is 5381 * 33 + 97 = 177670, and "A" gives the same.
    for (const char *c = name; *c; ++c)
        hash = hash * 33 + tolower(static_cast<unsigned char>(*c));
    return hash;
}

static void StaticRegistrations_FillTables()
{
    g_hashUIBlur = StaticRegistrations_HashName("UIBlur");
    g_hashMenuToastPopup = StaticRegistrations_HashName("menu_toast_popup");
    g_hashSubtitles = StaticRegistrations_HashName("subtitles");
    g_hashCinematicSubtitles = StaticRegistrations_HashName("cinematicsubtitles");

    // The ids have gaps, as 3 is followed by 5 and 6 by 100, so an id cannot serve as an index
    // into the table; "customgame" has index 3 and id 5.
    static const FileshareCategoryInfo s_categories[FILESHARE_CATEGORY_COUNT] = {
        {"film", 1}, {"clip", 2}, {"screenshot", 3}, {"customgame", 5}, {"emblem", 6}, {"ingamestore", 100},
    };
    for (int i = 0; i < FILESHARE_CATEGORY_COUNT; ++i)
        g_fileshareCategories[i] = s_categories[i];
}

namespace {
struct StartupBuffer {
    void *buffer;
    int size;
    const char *name;
    int type;
};
} // namespace

// Takes the address and the size of the object itself, so it must be given an array or record, not
// a pointer to one; a pointer would register just its own few bytes.
#define STARTUP_BUFFER(buffer, name, type) {&(buffer), static_cast<int>(sizeof(buffer)), name, type}

// The large records whose owners register nothing themselves, with their names and categories.
static void StaticRegistrations_RegisterBuffers()
{
    // The level_bgs row is shortened by the size of its clientFields, which the
    // level_bgsClientFields row adds back, so the two together count the record once. Leaving out
    // the subtraction would count the registry twice.
    const StartupBuffer buffers[] = {
        STARTUP_BUFFER(gScrMemTreeDebugGlob, "gScrMemTreeDebugGlob", TRACK_DEBUG),
        STARTUP_BUFFER(g_actors, "g_actors", TRACK_AI),
        // The client-field registry inside level_bgs has a row of its own.
        {&level_bgs, static_cast<int>(sizeof(level_bgs) - sizeof(level_bgs.clientFields)), "level_bgs",
         TRACK_NETWORK_ENTITY},
        STARTUP_BUFFER(*BG_GetServerAnimData(), "level_bgsAnim", TRACK_NETWORK_ENTITY),
        STARTUP_BUFFER(level_bgs.clientFields, "level_bgsClientFields", TRACK_NETWORK_ENTITY),
        STARTUP_BUFFER(g_entities, "g_entities", TRACK_NETWORK_ENTITY),
        STARTUP_BUFFER(svs, "svs", TRACK_NETWORK_ENTITY),
        STARTUP_BUFFER(sv, "sv", TRACK_NETWORK_ENTITY),
        STARTUP_BUFFER(demo, "demo", TRACK_NETWORK_ENTITY),
        STARTUP_BUFFER(g_fileBuf, "g_fileBuf", TRACK_MISC),
        STARTUP_BUFFER(g_assetEntryPool, "g_assetEntryPool", TRACK_MISC),
        STARTUP_BUFFER(spawnSystem, "spawnSystem", TRACK_MISC),
        STARTUP_BUFFER(g_xAnimInfo, "g_xAnimInfo", TRACK_ANIMATION),
        STARTUP_BUFFER(scene, "scene", TRACK_RENDERER_GLOBALS),
        STARTUP_BUFFER(smodelLightGlob, "smodelLightGlob", TRACK_RENDERER_MODELS),
        STARTUP_BUFFER(s_loadedPackfiles, "s_loadedPackfiles", TRACK_RSTREAM),
        STARTUP_BUFFER(s_unlockableItems, "s_unlockableItems", TRACK_ONLINE),
    };
    for (const StartupBuffer &row : buffers)
        track_static_alloc(row.buffer, row.size, row.name, row.type);
}

#undef STARTUP_BUFFER

void StaticRegistrations_Run()
{
    if (s_staticRegistrationsDone)
        return;
    // Set before the work starts, so a call that comes back here from one of the registrations
    // returns at once instead of registering everything again.
    s_staticRegistrationsDone = true;

    // The first registration starts memory tracking, which leaves the source label empty.
    LargeLocal_RegisterStaticBuffers();
    StaticRegistrations_RegisterBuffers();
    DB_RegisterStaticBuffers();
    SL_RegisterDebugStaticBuffers();
    Scr_RegisterVarDebugStaticBuffers();
    SV_Game_RegisterStaticBuffers();
    R_RenderCmds_RegisterStaticBuffers();
    BG_AnimScript_RegisterStaticBuffers();
    BG_TrackVehicleFields();
    BG_UnlockableItems_RegisterStaticBuffers();
    CG_Waypoints_RegisterStaticBuffers();
    G_Destructible_RegisterStaticBuffers();
    CL_Challenges_RegisterStaticBuffers();
    G_ScoreInfo_RegisterStaticBuffers();
    Bot_RegisterStaticBuffers();
    CG_Rumble_RegisterStaticBuffers();
    Stream_RegisterStaticBuffers();
    NET_RegisterPacketQueueStaticBuffers();
    Sys_RegisterEventStaticBuffers();
    Com_LocalClients_RegisterStaticBuffers();
    CL_RegisterStaticBuffers();
    Com_DObj_RegisterStaticBuffers();
    GPad_RegisterStaticBuffers();
    Com_BuildInfo_RegisterStaticBuffers();
    Assert_RegisterStaticBuffers();
    Com_ProfileMapLoad_RegisterStaticBuffers();
    FX_RegisterSystemPools();

    // Filled after the registrations, so none of the calls above can rely on the hashes or the
    // category table.
    StaticRegistrations_FillTables();
}

namespace {
// Runs the registrations when the program's static objects are constructed, before WinMain.
struct StaticRegistrationsAtStartup {
    StaticRegistrationsAtStartup() { StaticRegistrations_Run(); }
};
} // namespace

// Nothing reads this object; its construction is what triggers the run.
static StaticRegistrationsAtStartup s_staticRegistrationsAtStartup;
