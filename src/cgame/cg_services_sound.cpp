#include "cgame/cg_services_sound.h"

// The length of a sound the scripts asked for goes to the script notifies, not built yet.
void CG_SendSoundLength(int, int)
{
}

bool CG_WorldTraceHinted(uint32_t *hint, const float *, const float *, int, float *fraction)
{
    *hint = 0;
    *fraction = 1.0f;
    return false;
}

const char *CG_SoundTelemetryText()
{
    return "";
}
