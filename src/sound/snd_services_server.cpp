#include "sound/snd_services_server.h"

#include "sound/snd_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_services_stream.h"

int SND_GetAliasId(const SndAlias *alias)
{
    return alias ? static_cast<int>(alias->id) : 0;
}

uint32_t SND_GetAliasId(const char *name)
{
    return SND_HashName(name);
}

bool SND_AliasExists(const char *name)
{
    return SND_FindAliasListByName(name) != nullptr;
}

int SND_GetPlaybackTime(const char *name)
{
    return SND_GetAliasKnownLength(name);
}
