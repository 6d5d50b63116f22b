/*
 * Folds a name into a nonzero 32-bit id, leaving 0 to mean no name.
 */
#include "sound/snd_services_stream.h"

#include <cctype>

uint32_t SND_HashName(const char *name)
{
    if (!name || !*name)
        return 0;
    uint32_t hash = 5381;
    for (const char *c = name; *c; ++c)
        hash = hash * 65599u + static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*c)));
    return hash ? hash : 1u;
}
