#include "sound/snd_services_server.h"

int SND_GetAliasId(const SndAlias *alias)
{
    return 0;
}
