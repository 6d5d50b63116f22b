/*
 * Takes x and y from the bone but z from the turret, and drops pitch and roll so a tilted turret
 * cannot tilt the player.
 */
#include "bgame/bg_turret_mount.h"

#include "universal/com_vector.h"

void BG_PlacePlayerOnTurret(const vec3_t turretOrigin, const vec3_t turretAngles, const vec3_t boneOrigin,
                            vec3_t outOrigin, vec3_t outAngles)
{
    outOrigin[0] = boneOrigin[0];
    outOrigin[1] = boneOrigin[1];
    outOrigin[2] = turretOrigin[2];
    outAngles[0] = 0.0f;
    outAngles[1] = AngleNormalize360(turretAngles[1]);
    outAngles[2] = 0.0f;
}
