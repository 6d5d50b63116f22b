/*
 * Gives the sound telemetry an empty literal, never null, which the caller must not free.
 */
#include "cgame/cg_services_sound.h"

const char *CG_SoundTelemetryText()
{
    return "";
}
