/*
 * Keeps a fixed table of named boxes of which the first num_zero_gravity_volumes are in use:
 * adding fills the next slot, switching walks the used ones, and clearing resets count and
 * contents.
 */
#include "cgame/cg_zero_gravity.h"

#include <cstring>

#include "universal/com_vector.h"

int32_t num_zero_gravity_volumes;
ZeroGravityVolume zero_gravity_volumes[MAX_ZERO_GRAVITY_VOLUMES];

bool CG_AddZeroGravityVolume(const char *name, const vec3_t mins, const vec3_t maxs)
{
    if (num_zero_gravity_volumes >= MAX_ZERO_GRAVITY_VOLUMES)
        return false;
    ZeroGravityVolume *volume = &zero_gravity_volumes[num_zero_gravity_volumes++];
    I_strlcpy(volume->name, name, sizeof(volume->name));
    Vec3Copy(mins, volume->mins);
    Vec3Copy(maxs, volume->maxs);
    volume->on = 0;
    return true;
}

void CG_SetZeroGravityVolumesOn(const char *name, bool on)
{
    // The walk does not stop at a match, since several volumes may share a name.
    for (int i = 0; i < num_zero_gravity_volumes; ++i) {
        if (!I_stricmp(zero_gravity_volumes[i].name, name))
            zero_gravity_volumes[i].on = on;
    }
}

void CG_ClearZeroGravityVolumes()
{
    num_zero_gravity_volumes = 0;
    std::memset(zero_gravity_volumes, 0, sizeof(zero_gravity_volumes));
}
