/*
 * Answers alias queries by hashing names and searching the registered banks; apart from the ids,
 * results depend on what is loaded.
 */
#include "sound/snd_services_server.h"

#include "sound/snd_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_log.h"
#include "sound/snd_services_stream.h"

int SND_GetAliasId(const SndAlias *alias)
{
    // A null alias shares the result 0 with a null or empty name.
    return alias ? static_cast<int>(alias->id) : 0;
}

uint32_t SND_GetAliasId(const char *name)
{
    const uint32_t id = SND_HashName(name);
    // Remembered so that a play of the missing alias can name it.
    if (id && SND_Active() && !SND_FindAliasListById(id))
        SND_LogAliasName(name, id);
    return id;
}

bool SND_AliasExists(const char *name)
{
    return SND_FindAliasListByName(name) != nullptr;
}

int SND_GetPlaybackTime(const char *name)
{
    return SND_GetAliasKnownLength(name);
}
