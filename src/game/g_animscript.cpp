#include "game/g_animscript.h"

#include "bgame/bg_animscript.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "sound/snd_services_server.h"

namespace {

uint32_t FindSound(const char *name)
{
    return SND_GetAliasId(name);
}

void PlaySound(int clientNum, uint32_t soundHandle)
{
    G_PlaySoundEvent(&g_entities[clientNum], static_cast<int>(soundHandle), 0, 0);
}

} // namespace

void G_BindAnimScriptSounds(anim_data_t *data)
{
    data->findSound = FindSound;
    data->playSound = PlaySound;
}
