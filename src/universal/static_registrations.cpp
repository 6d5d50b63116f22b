#include "universal/static_registrations.h"

#include <cctype>

#include "EffectsCore/fx_system.h"
#include "client/client.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/net_queue.h"
#include "universal/assertive.h"
#include "universal/com_largelocal.h"
#include "universal/com_stream.h"
#include "win32/win_gamepad.h"
#include "win32/win_events.h"

int32_t g_hashUIBlur;
int32_t g_hashMenuToastPopup;
int32_t g_hashSubtitles;
int32_t g_hashCinematicSubtitles;
FileshareCategoryInfo g_fileshareCategories[FILESHARE_CATEGORY_COUNT];

static bool s_staticRegistrationsDone;

int32_t StaticRegistrations_HashName(const char *name)
{
    if (!name)
        return 0;
    int32_t hash = 5381;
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

    static const FileshareCategoryInfo s_categories[FILESHARE_CATEGORY_COUNT] = {
        {"film", 1}, {"clip", 2}, {"screenshot", 3}, {"customgame", 5}, {"emblem", 6}, {"ingamestore", 100},
    };
    for (int i = 0; i < FILESHARE_CATEGORY_COUNT; ++i)
        g_fileshareCategories[i] = s_categories[i];
}

void StaticRegistrations_Run()
{
    if (s_staticRegistrationsDone)
        return;
    s_staticRegistrationsDone = true;

    // The first registration starts memory tracking, which leaves the source label empty.
    LargeLocal_RegisterStaticBuffers();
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

    StaticRegistrations_FillTables();
}

namespace {
// Runs the registrations when the program's static objects are constructed, before WinMain.
struct StaticRegistrationsAtStartup {
    StaticRegistrationsAtStartup() { StaticRegistrations_Run(); }
};
} // namespace

static StaticRegistrationsAtStartup s_staticRegistrationsAtStartup;
