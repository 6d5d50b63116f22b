/*
 * Gives weak fallback answers about sound entities, which a strong definition elsewhere in the
 * link replaces: no entity is valid, and its orientation is the world origin, at rest, with
 * identity axes.
 */
#include "sound/snd_services_cgame.h"

#include <cstring>

__attribute__((weak)) void CG_GetSoundEntityOrientation(uint32_t, float origin[3], float axis[3][3], float velocity[3])
{
    memset(origin, 0, sizeof(float) * 3);
    memset(velocity, 0, sizeof(float) * 3);
    memset(axis, 0, sizeof(float) * 9);
    axis[0][0] = axis[1][1] = axis[2][2] = 1.0f;
}

__attribute__((weak)) bool CG_IsSoundEntityValid(uint32_t)
{
    return false;
}

__attribute__((weak)) int CG_SoundEntSequence(uint32_t)
{
    return 0;
}

__attribute__((weak)) void CG_SendSoundLength(int, int)
{
}

__attribute__((weak)) void CG_ShowSoundSubtitle(int, const char *)
{
}
