#include "sound/snd_services_server.h"

#include "sound/snd_services_stream.h"

int SND_GetAliasId(const SndAlias *alias)
{
    return 0;
}

uint32_t SND_GetAliasId(const char *name)
{
    return SND_HashName(name);
}

bool SND_AliasExists(const char *)
{
    return false;
}

int SND_GetPlaybackTime(const char *)
{
    return -1;
}
