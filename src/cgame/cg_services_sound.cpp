#include "cgame/cg_services_sound.h"

#include <cstring>

void CG_GetSoundEntityOrientation(uint32_t, float origin[3], float axis[3][3], float velocity[3])
{
    memset(origin, 0, sizeof(float) * 3);
    memset(velocity, 0, sizeof(float) * 3);
    memset(axis, 0, sizeof(float) * 9);
    axis[0][0] = axis[1][1] = axis[2][2] = 1.0f;
}

bool CG_IsSoundEntityValid(uint32_t)
{
    return false;
}

int CG_SoundEntSequence(uint32_t)
{
    return 0;
}

void CG_SendSoundLength(int, int)
{
}

void CG_ShowSoundSubtitle(int, const char *)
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
