/*
 * Answers archive queries with no frame, offset 0 and time 0.
 */
#include "server/sv_services_archive.h"

const cachedSnapshot_t *SV_GetCachedSnapshot(int *offsetMs)
{
    *offsetMs = 0;
    return nullptr;
}

int SV_GetEarliestArchivedClientInfoTime()
{
    return 0;
}
