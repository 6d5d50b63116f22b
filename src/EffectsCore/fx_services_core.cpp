/*
 * Keeps a static 2568-byte table that starts zeroed and can be zeroed again.
 */
#include "EffectsCore/fx_services_core.h"

#include <cstring>

static char s_fxLooseFileTable[2568];

void FX_ClearLooseFileTable()
{
    std::memset(s_fxLooseFileTable, 0, sizeof(s_fxLooseFileTable));
}
