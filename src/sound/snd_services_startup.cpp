/*
 * Registers the boat dvars and reads two of them back through getters that also work before
 * registration.
 */
#include "sound/snd_services_startup.h"

#include "qcommon/dvar.h"

static const dvar_t *snd_boat_using_lerp_rpm;
static const dvar_t *snd_boat_lerp_rpm;

void SND_RegisterBoatDvars()
{
    Dvar_RegisterFloat("snd_boat_current_rpm", 2.5f, 0.0f, 10.0f, 0x80, "scalar value for boat engine");
    snd_boat_using_lerp_rpm = Dvar_RegisterBool("snd_boat_using_lerp_rpm", false, 0x80, "scalar value for boat rpm");
    snd_boat_lerp_rpm = Dvar_RegisterFloat("snd_boat_lerp_rpm", 0.8f, 0.0f, 4.0f, 0x80, "scalar value for boat rpm");
}

bool SND_BoatUsingLerpRpm()
{
    return snd_boat_using_lerp_rpm && Dvar_GetBool(snd_boat_using_lerp_rpm);
}

float SND_BoatLerpRpm()
{
    // The literal must equal the default registered above, or the value would shift once the dvar
    // exists.
    return snd_boat_lerp_rpm ? Dvar_GetFloat(snd_boat_lerp_rpm) : 0.8f;
}
