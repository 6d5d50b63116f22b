#include "game/g_services_stream.h"

const cspField_t *ZBarrier_GetFieldTable(int *count)
{
    // The barrier definition's layout belongs to the game code, which is not built yet: no field
    // of it is known here.
    *count = 0;
    return nullptr;
}
