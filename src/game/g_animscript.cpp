#include "game/g_animscript.h"

#include "bgame/bg_animscript.h"
#include "bgame/bg_services_game.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "sound/snd_services_server.h"
#include "universal/assertive.h"

namespace {

uint32_t FindSound(const char *name)
{
    return SND_GetAliasId(name);
}

void PlaySound(int clientNum, uint32_t soundHandle)
{
    G_PlaySoundEvent(&g_entities[clientNum], static_cast<int>(soundHandle), 0, 0);
}

const char *MapName()
{
    const dvar_t *mapname = Dvar_FindByName("mapname");
    return mapname ? Dvar_GetString(mapname) : "";
}

} // namespace

void G_BindAnimScriptSounds(anim_data_t *data)
{
    data->findSound = FindSound;
    data->playSound = PlaySound;
}

void G_LoadPlayerAnimScript()
{
    ASSERT(bgs == &level_bgs);
    const char *mapName = MapName();
    BG_LoadPlayerAnimScript(mapName, true);
    BG_BuildPlayerAnims(mapName);
}
