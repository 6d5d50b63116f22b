#include "sound/snd_core.h"

#include <cstring>

#include "sound/snd_asset_bank.h"
#include "sound/snd_services_startup.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_threads.h"

SndGlobals g_snd;

SndProfileScope::SndProfileScope(const char *label)
{
    PIXBeginNamedEvent(0, label);
}

SndProfileScope::~SndProfileScope()
{
    PIXEndNamedEvent();
}

bool SND_Active()
{
    return g_snd.init != 0;
}

bool SND_IsInitialized()
{
    return g_snd.init != 0;
}

bool SND_IsEnabled()
{
    return g_snd.init != 0;
}

void SND_InitGlobals()
{
    ASSERT((Sys_IsMainThread()));
    memset(&g_snd, 0, sizeof(g_snd));
    g_snd.magic = SND_GLOBALS_MAGIC;
    g_snd.defaultId = SND_HashName("default");
    g_snd.sideChainDuck = g_snd.defaultId;
    SND_InitBankGlobals();
    SND_RegisterDvars();
    SND_RegisterBoatDvars();
}
