#include "win32/win_services_jobs.h"

#include "universal/q_shared.h"

const char *Win_LocalizeText(const char *key)
{
    // No localization table is loaded: the key itself is shown.
    return va("%s", key);
}
