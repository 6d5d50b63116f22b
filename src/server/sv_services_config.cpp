#include "server/sv_services_config.h"

void SV_Shutdown(const char *reason)
{
}

void SV_ResetMapState()
{
}

void SV_SetConfigValueForKey(int firstIndex, int count, const char *key, const char *value)
{
    // The server's config strings do not exist until the server is built; no client reads them.
}
