/*
 * Registers two telemetry dvars that start at false and 0.0, the second a probability whose range
 * runs from 0.0 to 1.0.
 */
#include "universal/com_services_startup.h"

#include "qcommon/dvar.h"

void Blackbox_RegisterCommands()
{
    Dvar_RegisterBool("blackboxBandwidthLimited", false, DVAR_CONFIG,
                      "When true, limits blackbox sending so that it only occurs when not in game");
    Dvar_RegisterFloat("blackboxHighVolumeProbability", 0.0f, 0.0f, 1.0f, DVAR_CONFIG,
                       "Probability of sending high volume blackbox data");
}
